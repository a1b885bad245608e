// Area loading over any bytes: a game whose installation holds the sample area's tile set, tile map
// and maps builds a live area from each input, loads it a second time over itself and deletes it.
// Whatever the reader accepts must load without touching memory outside what it built.
//
// Input: a selector byte, then the area image. Bits 0-1 pick the area's name (the sample's own, a
// numbered maze room, the hub, the inner room); bit 2 makes the maze active with every exit open
// and every room trapped with the kind in bits 3-4.
#include <SDL_log.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/app/vastel_hollin.h"
#include "core/settings/script_state.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/fuzz/fuzz_game.h"
#include "screens/world/screen_world.h"
#include "world/area/game_area.h"
#include "world/area_file/maze_layout.h"
#include "writers/sample_area.h"

namespace {

CVastelHollin* g_pApp = nullptr;

void Put(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0)
        std::abort();
}

void SetMaze(CMazeLayout& maze, uint8_t selector) {
    maze.Reset();
    if ((selector & 0x04) == 0) return;
    CMazeLayout::SRecord& r = maze.m_record;
    r.m_nColumns = r.m_nRows = 8;
    r.m_bActive = 1;
    for (CMazeLayout::SCell& cell : r.m_cells) {
        cell.m_nExits = 0x0F;
        cell.m_bTrap = 1;
        cell.m_nTrapKind = (selector >> 3) & 3;
    }
    const int32_t positions[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    for (int i = 0; i < 8; ++i) r.m_positions[i] = positions[i];
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::string root = fuzz::MakeRunFolder("fuzz_area_load");
    if (mkdir((root + "/override").c_str(), 0700) != 0) std::abort();
    const SSampleArea sample = MakeSampleArea();
    Put(root + "/override/SAMPLE.tis", sample.m_tileSet);
    Put(root + "/override/SAMPLE.wed", sample.m_tileMap);
    Put(root + "/override/SAMPLELM.bmp", sample.m_lightMap);
    Put(root + "/override/SAMPLEHT.bmp", sample.m_heightMap);
    Put(root + "/override/SAMPLESR.bmp", sample.m_searchMap);
    g_pApp = fuzz::MakeApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static const char* const kNames[] = {"SAMPLE", "AR1305", "AR13FY", "AR13EN"};
    const uint8_t selector = data[0];
    const std::span<const uint8_t> image(data + 1, size - 1);
    CVelGame& game = *g_pApp->GetGame();
    SetMaze(game.m_maze, selector);
    auto* area = new CGameArea();
    area->m_resName = CResourceName(kNames[selector & 3]);
    game.m_apAreas[0] = area;
    if (area->LoadFromResource(image, kNames[selector & 3]) && !area->LoadFromResource(image, kNames[selector & 3]))
        std::abort();  // an image that loaded once loads again
    game.m_apAreas[0] = nullptr;
    delete area;
    game.m_lstAllies.RemoveAll();
    return 0;
}
