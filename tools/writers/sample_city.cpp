/*
 * Puts together the bytes of an outdoor area on the yard's stem, adding songs, one entrance, an
 * empty explored list for the yard's sight grid and the hover cursors before writing.
 */
#include "writers/sample_city.h"

#include "writers/area_writer.h"
#include "writers/sample_area.h"
#include "writers/sample_yard.h"

std::vector<uint8_t> MakeSampleCity() {
    CAreaBuilder b(SampleYard::kStem);
    CAreaFile& a = b.Area();
    a.m_header.m_block[0x48 - 8] = 0x01;  // outdoor
    const int32_t songs[] = {1, 2, -1, 3, -1, -1, -1, -1, -1, -1};
    b.SetSongs(songs, "SMPDAYAM", 70, "SMPNGTAM", 50);
    b.AddEntrance(SampleCity::kEntrance, SampleCity::kEntranceX, SampleCity::kEntranceY, 8);
    b.SetExplored(size_t(SampleYard::kSightColumns) * SampleYard::kSightRows, {});
    SampleArea::GiveHoverCursors(b);
    return b.Write();
}
