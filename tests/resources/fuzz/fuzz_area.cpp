// The area-file reader over any bytes: whatever it accepts lies inside the input, writes back
// (unless the gathered runs outgrow what a file can hold) and reads again the same.
#include <cstdlib>
#include <string>

#include "core/types/byte_writer.h"
#include "world/area_file/area_file.h"

namespace {

template <class O>
size_t Gathered(const std::vector<O>& objects) {
    size_t n = 0;
    for (const O& o : objects)
        for (const auto& run : o.m_runs) n += run.size();
    return n;
}

template <class R>
std::vector<uint8_t> Bytes(const std::vector<R>& records) {
    CByteWriter w;
    for (const R& r : records) r.Write(w);
    return w.Take();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CAreaFile area;
    if (!ReadAreaFile(std::span<const uint8_t>(data, size), "fuzz.are", area)) return 0;
    const size_t vertices = Gathered(area.m_containers) + Gathered(area.m_doors) + Gathered(area.m_regions) +
                            Gathered(area.m_tiledObjects);
    if (vertices > 0xFFFF || area.m_songs.m_nDayVolume > 100 || area.m_songs.m_nNightVolume > 100) std::abort();
    if (area.m_actors.size() * CAreaActorRecord::kSize > size || area.m_doors.size() * CDoorRecord::kSize > size ||
        area.m_explored.size() > size)
        std::abort();
    std::vector<uint8_t> image;
    if (!WriteAreaFile(area, image)) return 0;
    uint64_t expected = 0;
    if (!ComputeAreaFileSize(area, expected) || expected != image.size()) std::abort();
    CAreaFile again;
    if (!ReadAreaFile(image, "again.are", again)) std::abort();
    if (again.m_actors.size() != area.m_actors.size()) std::abort();
    if (again.m_songs != area.m_songs) std::abort();
    if (again.m_explored != area.m_explored) std::abort();
    if (again.m_header.m_block != area.m_header.m_block) std::abort();
    if (again.m_entrances != area.m_entrances) std::abort();
    // Variables bytewise: a stored double may be NaN, which never equals itself.
    if (Bytes(again.m_variables) != Bytes(area.m_variables)) std::abort();
    for (size_t i = 0; i < area.m_doors.size(); ++i)
        if (again.m_doors[i].m_runs != area.m_doors[i].m_runs) std::abort();
    for (size_t i = 0; i < area.m_containers.size(); ++i)
        if (again.m_containers[i].m_items != area.m_containers[i].m_items) std::abort();
    for (size_t i = 0; i < area.m_actors.size(); ++i)
        if (again.m_actors[i].m_creatureData != area.m_actors[i].m_creatureData) std::abort();
    // What the writer laid out once it lays out the same again.
    std::vector<uint8_t> second;
    if (!WriteAreaFile(again, second) || second != image) std::abort();
    return 0;
}
