// Doors, trigger regions and containers built from any record, vertex table and items (with
// "T2" tables from the installation folder), without the loader's checks: whatever a record's
// runs say, the objects read only inside the tables they are given, and what they write back
// builds an object that writes back the same record.
//
// Input: a selector byte (kind 0 door, 1 region, 2 container), the record (200, 196 or 192
// bytes), a vertex count (u16) and the vertices, then 20-byte item records to the end.
#include <SDL_log.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "core/app/vastel_hollin.h"
#include "core/settings/script_state.h"
#include "core/types/byte_reader.h"
#include "game/vel_game.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/fuzz/fuzz_game.h"
#include "world/objects/game_container.h"
#include "world/objects/game_door.h"
#include "world/objects/game_trigger.h"

namespace {

template <class R>
bool ReadRecord(CByteReader& r, R& record) {
    return record.Read(r);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::string root = fuzz::MakeRunFolder("fuzz_world_objects");
    if (mkdir((root + "/override").c_str(), 0700) != 0) std::abort();
    FILE* f = std::fopen((root + "/override/T2SEED.2da").c_str(), "wb");
    const char table[] = "2DA V1.0\n0\n   RES A B C E F\n0  GEMA 5 1 1 0 1\n1  GEMB x\n2\n";
    if (f == nullptr || std::fwrite(table, 1, sizeof table - 1, f) != sizeof table - 1 || std::fclose(f) != 0)
        std::abort();
    fuzz::MakeApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t kind = data[0] % 3;
    CByteReader r(std::span<const uint8_t>(data + 1, size - 1), "world object");
    CDoorRecord door;
    CRegionRecord region;
    CContainerRecord container;
    const bool read = kind == 0 ? ReadRecord(r, door) : kind == 1 ? ReadRecord(r, region) : ReadRecord(r, container);
    uint16_t count = 0;
    if (!read || !r.U16(count)) return 0;
    std::vector<CAreaVertex> vertices;
    for (uint16_t i = 0; i < count; ++i) {
        CAreaVertex v;
        if (!v.Read(r)) return 0;
        vertices.push_back(v);
    }
    std::vector<CStoredItemRecord> items;
    for (CStoredItemRecord item; item.Read(r);) items.push_back(item);

    if (kind == 0) {
        CGameDoor first(nullptr, door, vertices);
        CDoorRecord out, again;
        std::array<std::vector<CAreaVertex>, 4> runs, runsAgain;
        first.Marshal(out, runs);
        std::vector<CAreaVertex> table;
        for (size_t i = 0; i < runs.size(); ++i) {
            out.SetRunFirst(CDoorRecord::kVertexRuns[i], uint32_t(table.size()));
            table.insert(table.end(), runs[i].begin(), runs[i].end());
        }
        CGameDoor second(nullptr, out, table);
        second.Marshal(again, runsAgain);
        for (const SAreaRunField& f : CDoorRecord::kVertexRuns) {
            out.SetRunFirst(f, 0);
            out.SetRunCount(f, 0);
            again.SetRunCount(f, 0);
        }
        if (!(out == again)) std::abort();
    } else if (kind == 1) {
        CGameTrigger first(nullptr, region, vertices);
        CRegionRecord out, again;
        std::vector<CAreaVertex> outline, outlineAgain;
        first.Marshal(out, outline);
        CGameTrigger second(nullptr, out, outline);
        second.Marshal(again, outlineAgain);
        if (outlineAgain.size() > outline.size()) std::abort();
        again.SetRunCount(CRegionRecord::kOutline, uint32_t(outline.size()));
        if (!(out == again)) std::abort();
    } else {
        CGameContainer first(nullptr, container, vertices, items);
        CContainerRecord out, again;
        std::vector<CAreaVertex> outline, outlineAgain;
        std::vector<CStoredItemRecord> stored, storedAgain;
        first.Marshal(out, outline, stored);
        CGameContainer second(nullptr, out, outline, stored);
        second.Marshal(again, outlineAgain, storedAgain);
        if (storedAgain.size() != stored.size()) std::abort();
        again.SetRunCount(CContainerRecord::kOutline, uint32_t(outline.size()));
        if (!(out == again)) std::abort();
        std::vector<uint8_t> network;
        first.MarshalForNetwork(network);
    }
    return 0;
}
