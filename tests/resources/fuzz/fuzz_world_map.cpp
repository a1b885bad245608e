// The world-map reader over any bytes: a map it accepts writes back byte for byte, and its routes,
// reveals and additions stay within the checked tables.
#include <cstdlib>
#include <string>

#include "game/world_map/travel_map.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CTravelMap map;
    std::string error;
    if (!map.ReadImage(std::span<const uint8_t>(data, size), "fuzz.wmp", error)) return 0;
    const std::vector<uint8_t> written = map.WriteImage();
    CTravelMap again;
    if (!again.ReadImage(written, "again.wmp", error) || again.WriteImage() != written) std::abort();
    for (int m = 0; m < map.GetMapCount(); ++m) {
        const int areas = map.GetAreaCount(m);
        for (int a = 0; a < areas && a < 8; ++a) {
            for (const int link : map.GetAreaLinkList(m, a))
                if (map.GetLinkEntry(m, link) == nullptr) std::abort();
            map.FindRoute(m, 0, a);
            map.RevealLinkedAreas(m, map.GetAreaEntry(m, a)->GetName(), CTravelMap::kGroupA);
        }
        // Any link of the map added again as an extra link, with a new area that has one link.
        if (areas > 0 && map.GetLinkEntry(m, 0) != nullptr) {
            CTravelMap::SArea area = *map.GetAreaEntry(m, 0);
            area.SetU32(56, area.U32(56) + 1);
            area.SetGroup(CTravelMap::kGroupA, 0, 1);
            area.SetGroup(CTravelMap::kGroupB, 0, 0);
            area.SetGroup(CTravelMap::kGroupC, 0, 0);
            area.SetGroup(CTravelMap::kGroupD, 0, 0);
            const CTravelMap::SLink link = *map.GetLinkEntry(m, 0);
            map.AddArea(m, area, {&link, 1}, {&link, 1}, 1);
        }
    }
    // Additions keep every range and destination inside: the result reads back.
    if (!again.ReadImage(map.WriteImage(), "added.wmp", error)) std::abort();
    return 0;
}
