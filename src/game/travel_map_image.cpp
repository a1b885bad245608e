// The world-map resource's tables, read into the travel map; the area flags it changes.
#include "core/types/byte_reader.h"
#include "game/travel_map.h"

namespace {

constexpr size_t kNameSize = 8;

// The ninth byte, zeroed here and outside the size given to Text, ends a name that fills all
// eight.
CResourceName ReadName(CByteReader& reader) {
    char text[kNameSize + 1] = {};
    reader.Text(text, kNameSize);
    return CResourceName(text);
}

}  // namespace

// Leaves m_resName alone, so a map emptied by a failed read still carries the name Read gave it.
void CTravelMap::Clear() {
    m_maps.clear();
    m_addedAreas.clear();
}

bool CTravelMap::ReadImage(std::span<const uint8_t> image, std::string_view name, std::string& error) {
    CByteReader reader(image, name);
    uint32_t mapCount = 0, mapOffset = 0;
    reader.Skip(8);
    reader.U32(mapCount);
    reader.U32(mapOffset);
    std::vector<SMap> maps;
    // The count comes from the file, so the table is checked before the count sizes the vector.
    if (!reader.Failed() && reader.CheckTable(mapOffset, mapCount, kMapEntrySize, "map entries")) {
        maps.resize(mapCount);
        for (uint32_t m = 0; m < mapCount && !reader.Failed(); ++m) {
            uint32_t areaCount = 0, areaOffset = 0, linkOffset = 0, linkCount = 0;
            // With the table at offset 16, map 2 seeks to 16 + 2 * 184 + 32 = 416. The size_t cast
            // widens the index before the multiplication.
            reader.Seek(mapOffset + size_t(m) * kMapEntrySize + 32);
            reader.U32(areaCount);
            reader.U32(areaOffset);
            reader.U32(linkOffset);
            reader.U32(linkCount);
            // The break leaves only the loop over maps; the Failed test after it settles the
            // result.
            if (reader.Failed() || !reader.CheckTable(areaOffset, areaCount, kAreaEntrySize, "area entries") ||
                !reader.CheckTable(linkOffset, linkCount, kLinkEntrySize, "link entries"))
                break;
            maps[m].m_areas.resize(areaCount);
            for (uint32_t a = 0; a < areaCount && !reader.Failed(); ++a) {
                SArea& area = maps[m].m_areas[a];
                reader.Seek(areaOffset + size_t(a) * kAreaEntrySize);
                area.m_name = ReadName(reader);
                area.m_secondName = ReadName(reader);
                // Two names of 8 bytes and the 32 skipped put the flags at offset 48 of the area
                // entry.
                reader.Skip(32);
                reader.U32(area.m_nFlags);
            }
        }
    }
    if (reader.Failed()) {
        error = reader.Error();
        // A failed read also drops the map and the added areas held before the call.
        Clear();
        return false;
    }
    m_maps = std::move(maps);
    m_addedAreas.clear();
    return true;
}

int CTravelMap::FindAreaIndex(int map, const CResourceName& area) const {
    // An unset name is turned away here, so it cannot match an area whose second name is blank.
    if (map < 0 || size_t(map) >= m_maps.size() || !area.IsSet()) return -1;
    const std::vector<SArea>& areas = m_maps[size_t(map)].m_areas;
    for (size_t i = 0; i < areas.size(); ++i)
        if (areas[i].m_name == area || areas[i].m_secondName == area) return int(i);
    return -1;
}

bool CTravelMap::SetAreaRevealed(int map, const CResourceName& area, bool on) {
    const int index = FindAreaIndex(map, area);
    if (index < 0) return false;
    uint32_t& flags = m_maps[size_t(map)].m_areas[size_t(index)].m_nFlags;
    // The travel and entered bits are kept: flags 0x9 become 0xB when on, then 0x8 when off.
    if (on) flags |= kAreaVisible | kAreaRevealable;
    else flags &= ~(kAreaVisible | kAreaRevealable);
    return true;
}
