// One frame of 100 doors, containers and regions drawn by their own render under the highlight
// key (every outline filled, and the state icons of the containers and regions), against a plain loop of the view's polygon fill over the same
// outlines, in one run on the offscreen driver. The two alternate, five times each; the ratio of
// their best times is printed.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench_gl.h"
#include "core/app/vastel_hollin.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "media/image/cell_image.h"
#include "media/video/display_mode.h"
#include "media/video/gl_backend.h"
#include "media/video/gl_entry_points.h"
#include "media/video/render.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/objects/resource.h"
#include "screens/world/screen_world.h"
#include "time_reporter.h"
#include "world/area/game_area.h"
#include "world/objects/game_container.h"
#include "world/objects/game_door.h"
#include "world/objects/game_trigger.h"
#include "world/paths/sight_map.h"
#include "world/view/velmora.h"
#include "writers/image_writers.h"

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kObjects = 100;

SDL_Window* g_window = nullptr;
CDisplayMode g_display;
std::unique_ptr<CVastelHollin> g_app;
std::unique_ptr<CGameArea> g_area;
std::vector<std::unique_ptr<CGameEntity>> g_objects;
// The same outlines as the objects hold, in the same order, for the plain loop.
std::vector<std::vector<CPosition>> g_outlines;
// Kept at namespace scope so that the bytes given to the resource outlast Setup.
std::vector<uint8_t> g_iconBytes;

// A 10 x 10 grid of 80 x 56 boxes, each outlined by a slanted quadrilateral.
CRectangle BoxOf(int i) {
    // Box 37 is column 7, row 3: its corner is (40 + 672, 40 + 210) = (712, 250). Steps of 96 and
    // 70 leave gaps of 16 and 14 between the boxes, and box 99 ends at (984, 726), inside the
    // window.
    const int x = 40 + (i % 10) * 96, y = 40 + (i / 10) * 70;
    return CRectangle{x, y, x + 80, y + 56};
}
// Moves the corners 12 across or 8 down or up along the box's edges, so the outline stays within
// the box. Box (40, 40, 120, 96) gives (52, 40), (120, 48), (108, 96), (40, 88).
std::vector<CPosition> OutlineOf(const CRectangle& b) {
    return {{b.left + 12, b.top}, {b.right, b.top + 8}, {b.right - 12, b.bottom}, {b.left, b.bottom - 8}};
}

// The state icons: a 20 x 20 square in each sequence.
bool RegisterStateIcons() {
    CCellAnimationSource s;
    s.m_palette.assign(1024, 0);
    // The palette has four bytes per entry, so bytes 4 to 6 are the colour of entry 1, the index
    // that every pixel of the frame uses.
    s.m_palette[4] = 40, s.m_palette[5] = 200, s.m_palette[6] = 230;
    CCellFrameSource f;
    f.m_nWidth = f.m_nHeight = 20;
    f.m_nCenterX = f.m_nCenterY = 10;
    f.m_pixels.assign(400, 1);
    s.m_frames.push_back(f);
    // All 50 sequences show the one frame, so whichever of them an object asks for, such as the
    // regions' cursor 34, has a picture.
    for (int sequence = 0; sequence < 50; ++sequence) s.m_cycles.push_back({0});
    g_iconBytes = WriteCellAnimation(s);
    CResource* r = dimmFindResource(CResourceName("CURSICON"), 1000, true);
    if (r == nullptr) return false;
    dimmSetResourceData(r, g_iconBytes.data(), int(g_iconBytes.size()), true, false);
    // The objects find it by name, as they find the sample's.
    CCellImage probe{CResourceName("CURSICON")};
    int width = 0, height = 0;
    // Reading the size back through the name proves that the picture registered here is the one
    // found; otherwise Setup fails before anything is measured.
    return probe.GetFrameSize(width, height) && width == 20;
}

// Opens the window, registers the icons and builds just enough of the application, game and area
// for objects to render themselves. Gives false at the first failure, and main then measures
// nothing.
bool Setup() {
    g_window = OpenBenchWindow("object outlines bench", kWidth, kHeight);
    if (g_window == nullptr || !RegisterStateIcons()) return false;
    char name[] = "velmora";
    char* argv[] = {name, nullptr};
    g_app = std::make_unique<CVastelHollin>(1, argv);
    g_app->m_pEngineWorld = std::make_unique<CScreenWorld>();
    g_app->m_pGame = std::make_unique<CVelGame>();
    g_area = std::make_unique<CGameArea>();
    CVelmora& view = g_area->m_cViewport;
    view.m_pSurface = &g_display;
    view.m_rView = view.m_rScreen = CRectangle{0, 0, kWidth, kHeight};
    view.m_nAreaWidth = 2048;
    view.m_nAreaHeight = 2048;
    g_area->m_iHoverObject = -2;
    g_area->m_cSightMap.Initialize(g_area.get());
    // The whole map is explored, so that no object lies on unexplored ground.
    g_area->m_cSightMap.ExploreAll();
    for (int i = 0; i < kObjects; ++i) {
        const CRectangle box = BoxOf(i);
        const CPosition middle{(box.left + box.right) / 2, (box.top + box.bottom) / 2};
        std::vector<CPosition> outline = OutlineOf(box);
        std::unique_ptr<CGameEntity> object;
        // The kinds take turns over the grid: 34 doors, 33 containers and 33 regions. Doors and
        // containers with an odd index are locked, so both states are drawn.
        switch (i % 3) {
        case 0: {
            auto door = std::make_unique<CGameDoor>();
            door->m_dwFlags = i % 2 ? CGameDoor::kFlagLocked : 0;
            door->m_closedOutline = outline;
            door->m_rClosedBox = box;
            door->m_ptAccess1 = door->m_ptAccess2 = middle;
            object = std::move(door);
            break;
        }
        case 1: {
            auto chest = std::make_unique<CGameContainer>();
            chest->m_nContainerType = 2;
            chest->m_dwFlags = i % 2 ? CGameContainer::kFlagLocked : 0;
            chest->m_outline = outline;
            chest->m_rBox = box;
            object = std::move(chest);
            break;
        }
        default: {
            auto region = std::make_unique<CGameTrigger>();
            region->m_nKind = CGameTrigger::kKindTravel;
            region->m_nCursor = 34;
            region->m_outline = outline;
            region->m_rBox = box;
            object = std::move(region);
            break;
        }
        }
        // Set for all three kinds alike, after the switch has filled in what differs.
        object->m_pos = middle;
        object->m_pArea = g_area.get();
        int32_t id = -1;
        // An object without an id would make the scene incomplete, so this ends Setup. The ids are
        // given back in main, through m_id, before the objects go.
        if (GetObjectIdTable().Add(id, object.get()) != CObjectIdTable::kDone) return false;
        // Moved from here, so the objects must have taken their copies in the switch above.
        g_outlines.push_back(std::move(outline));
        g_objects.push_back(std::move(object));
    }
    // Set once for the whole run; neither benchmark body renews it.
    g_app->m_pEngineWorld->m_nHighlightCountdown = 3;
    // The regions fill their outlines too, so that both sides fill the same 100.
    g_app->m_pGame->m_bShowAllRegions = 1;
    return true;
}

// Ends a frame for both benchmarks. glFinish waits until the drawing is complete, so the time
// covers the fills themselves and not just the issuing of commands.
void Finish() {
    RenderPresent();
    GetGLBackend().EntryPoints().glFinish();
}

// Clear and Finish are the same as in the plain loop, so the two differ in what lies between them:
// here each object decides for itself what to draw.
void BM_ObjectRender(benchmark::State& state) {
    for (auto _ : state) {
        RenderClear();
        for (auto& object : g_objects) object->Render(g_area.get(), &g_display);
        Finish();
    }
}

// Sends the stored outlines straight to the view's polygon fill in one fixed colour, with no
// object, flag or icon involved.
void BM_PlainPolygons(benchmark::State& state) {
    CVelmora& view = g_area->m_cViewport;
    for (auto _ : state) {
        RenderClear();
        for (const std::vector<CPosition>& outline : g_outlines)
            view.DrawWorldPolygon(outline.data(), int(outline.size()), 0xFF00FF);
        Finish();
    }
}

const char kRender[] = "ObjectRender/100";
const char kPlain[] = "PlainPolygons/100";

}  // namespace

int main(int argc, char** argv) {
    if (!Setup()) {
        std::fprintf(stderr, "object outlines bench: no OpenGL window (%s)\n", SDL_GetError());
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    RunBestTimePairs(kRender, BM_ObjectRender, kPlain, BM_PlainPolygons,
                     "object render / plain polygon fills, best times for 100 objects under the highlight key:");
    // The order matters: ids leave the table while the objects still exist, the objects go before
    // the area they point to, and the area before the application.
    for (const auto& object : g_objects) GetObjectIdTable().Remove(object->m_id);
    g_objects.clear();
    g_area.reset();
    g_app.reset();
    RenderReleaseDeviceTextures();
    benchmark::Shutdown();
    return 0;
}
