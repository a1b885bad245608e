// The sample's kind of frame at scale, in one run on the offscreen driver:
// (1) one frame of a generated 64 x 64-tile area with 100 standing creatures of one generated
//     animation in view and the fog of war on, drawn by the area's own render, against a minimal
//     hand-written OpenGL draw of the same tiles and figure quads (one program, one client array a
//     texture); the two alternate, five times each, and the ratio of their best times is printed;
// (2) one game tick of 100 walking creatures on that area (their scripts due, their path steps
//     and searches, their sight circles moving), printed as its share of the 25 ms frame budget at
//     40 frames a second.
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench_figure.h"
#include "bench_gl.h"
#include "core/app/vastel_hollin.h"
#include "core/settings/script_state.h"
#include "core/types/random.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "media/video/display_mode.h"
#include "media/video/gl_backend.h"
#include "media/video/gl_entry_points.h"
#include "media/video/render.h"
#include "messages/message_router.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/objects/resource.h"
#include "resources/names/resource_name.h"
#include "resources/objects/resource_types.h"
#include "screens/world/screen_world.h"
#include "script/compiled_script.h"
#include "time_reporter.h"
#include "world/area/game_area.h"
#include "world/paths/path_grid.h"
#include "world/paths/path_search.h"
#include "world/paths/sight_map.h"
#include "world/view/tile_set.h"
#include "world/view/tile_texture_cache.h"
#include "world/view/velmora.h"
#include "writers/image_writers.h"
#include "writers/tile_map_writer.h"

extern "C" {
#include <lua.h>
}

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kTilesAcross = 64;
constexpr int kTileKinds = 100;
constexpr int kCreatures = 100;
// 64 tiles of 64 pixels make the area 4,096 pixels wide and high.
constexpr int kAreaPixels = kTilesAcross * 64;
// A search cell covers 16 x 12 pixels, which gives 256 columns and, rounded down, 341 rows.
constexpr int kSearchColumns = kAreaPixels / 16, kSearchRows = kAreaPixels / 12;
// Ticks in one benchmark iteration; main divides the iteration's time by it to get the time of a
// single tick.
constexpr int kTicks = 200;
constexpr double kFrameMs = 25.0;
// 1536 is 24 x 64, so the view starts exactly on a tile's edge.
const CPosition kViewAt{1536, 1536};

SDL_Window* g_window = nullptr;
CDisplayMode g_display;
CTileTextureCache g_cache;
CResourceTileMap g_map;
std::unique_ptr<CGameArea> g_area;
// Owns the standing creatures. The area's layer knows them by id alone, and g_ids keeps those ids
// so that main can take them out of the table again.
std::vector<std::unique_ptr<CGameSprite>> g_figures;
std::vector<int32_t> g_ids;
CRawQuadBatch g_batch;
int g_figureTexture = -1;
std::string g_root;

void NoLog(void*, int, SDL_LogPriority, const char*) {}

// The creatures stand in a 10 x 10 block in the view's middle.
CPosition FigurePoint(int i) { return CPosition{kViewAt.x + 120 + (i % 10) * 80, kViewAt.y + 90 + (i / 10) * 60}; }

// Builds what the two frame benchmarks share: window, tiles, fog, figures and the raw batch. It
// gives up at the first failure, and main then exits without measuring.
bool SetupFrame() {
    g_window = OpenBenchWindow("area frame bench", kWidth, kHeight);
    // The chain stops at the first step that fails. The window comes first because the texture
    // work after it needs an OpenGL context.
    if (g_window == nullptr || !RegisterNoiseTileMap("BENCHRTS", kTilesAcross, kTilesAcross, kTileKinds, g_map) || !g_cache.Create() || !LoadBenchFigure()) return false;
    g_area = std::make_unique<CGameArea>();
    CVelmora& view = g_area->m_cViewport;
    if (!view.LoadTileSet(&g_map, 0, 1) || !view.SetTileTextureCache(&g_cache) ||
        !view.SetInitialScreenRect(CRectangle{0, 0, kWidth, kHeight}))
        return false;
    view.m_pSurface = &g_display;
    view.m_ptViewPosition = kViewAt;
    // The fog: one viewer in the block's middle has explored its circle, the rest is dark.
    CSightMap& sight = g_area->m_cSightMap;
    sight.Initialize(g_area.get());
    // Figure 45 is column 5 of row 4, at 1536 + 120 + 400 = 2056 and 1536 + 90 + 240 = 1866, close
    // to the view's centre at 2048, 1920.
    sight.AddViewer(FigurePoint(45), 1, CPathGrid::kSightTable, 14);
    g_area->m_iHoverObject = -2;
    g_area->m_bLoaded = 1;
    // These creatures are wired in by hand: the area pointer, the position and the layer entry are
    // set directly instead of through AddToArea.
    for (int i = 0; i < kCreatures; ++i) {
        auto c = std::make_unique<CGameSprite>();
        c->m_pArea = g_area.get();
        c->m_pos = FigurePoint(i);
        c->m_nKindTimer = 20;
        c->m_objectSpecifier.m_EA = 2;
        c->m_animation.m_pAnimation = std::make_unique<CBenchFigure>();
        int32_t id = -1;
        if (GetObjectIdTable().Add(id, c.get()) != CObjectIdTable::kDone) return false;
        // FigurePoint's y does not fall as i grows, so appending at the tail leaves the layer
        // ordered from top to bottom.
        g_area->m_lLayer[0].AddTail(LayerEntry(id));
        g_ids.push_back(id);
        // Ownership moves last, because the id table above needed the pointer while c still held
        // it.
        g_figures.push_back(std::move(c));
    }
    const std::vector<uint32_t> pixels = BenchFigurePixels();
    // The hand-written draw gets its own copy of the figure picture, so it can put all figures
    // into one call.
    g_figureTexture = RenderCreateTexture(kRenderNearest, false, kRenderClamp, false);
    RenderBindTexture(g_figureTexture);
    RenderTextureImage(kFigureWidth, kFigureHeight, pixels.data(), false);
    if (!g_batch.Create(kWidth, kHeight)) return false;
    // An untimed first frame, so that one-off work such as filling textures stays out of the
    // measured ones.
    g_area->Render(&g_display);
    return true;
}

// glFinish waits until OpenGL has carried out what was queued. Without it the benchmark would time
// little more than the handing over of commands.
void Finish() {
    RenderPresent();
    GetGLBackend().EntryPoints().glFinish();
}

void BM_AreaFrame(benchmark::State& state) {
    for (auto _ : state) {
        RenderClear();
        g_area->Render(&g_display);
        Finish();
    }
}

// The visible tiles from the area's own cached textures, then the figures from one texture.
void BM_HandWrittenFrame(benchmark::State& state) {
    // The quads are built once, ahead of the timed loop, so the baseline pays for clearing,
    // drawing and presenting but not for deciding what is visible.
    const SGLEntryPoints& gl = GetGLBackend().EntryPoints();
    CVelmora& v = g_area->m_cViewport;
    const CTileSet& set = *v.m_apTileSets[0];
    struct STile {
        int texture;
        std::vector<SRenderVertex> quad;
    };
    std::vector<STile> tiles;
    // Right and bottom name the last visible tile and not the one after it, hence the inclusive
    // comparisons.
    for (int row = v.m_rVisibleTiles.top; row <= v.m_rVisibleTiles.bottom; ++row)
        for (int column = v.m_rVisibleTiles.left; column <= v.m_rVisibleTiles.right; ++column) {
            STile t;
            // Tile 25 of row 24 gives (24 x 64 + 25) x 7 = 10,927, which is kind 27. As 7 and 100
            // share no factor, any 100 tiles in sequence take each kind once. The formula must
            // agree with the generated map, or the two benchmarks draw different tiles.
            t.texture = g_cache.GetTexture(set.m_entries[size_t((row * kTilesAcross + column) * 7 % kTileKinds)].m_nSlot);
            // Area coordinates less the view's origin: column 25 starts at 1600 and lands at x =
            // 64 on the screen.
            CRawQuadBatch::PushQuad(t.quad, column * 64 - kViewAt.x, row * 64 - kViewAt.y, 64, 64, 0, 0);
            tiles.push_back(std::move(t));
        }
    std::vector<SRenderVertex> figures;
    for (int i = 0; i < kCreatures; ++i) {
        const CPosition p = FigurePoint(i);
        // A figure's position is the middle of its width and 4 pixels above its lower edge, so the
        // quad starts half a width to the left and kFigureHeight - 4 higher.
        CRawQuadBatch::PushQuad(figures, p.x - kViewAt.x - kFigureWidth / 2, p.y - kViewAt.y - (kFigureHeight - 4),
                                kFigureWidth, kFigureHeight, 0, 0);
    }
    // Begin and End enclose the whole loop, so the batch's setup is not paid again for each frame.
    g_batch.Begin();
    for (auto _ : state) {
        gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        for (const STile& t : tiles) g_batch.Draw(t.texture, 64, 64, t.quad.data(), int(t.quad.size()));
        g_batch.Draw(g_figureTexture, kFigureWidth, kFigureHeight, figures.data(), int(figures.size()));
        SDL_GL_SwapWindow(g_window);
        // The same wait as in Finish, so both benchmarks count completed frames.
        gl.glFinish();
    }
    g_batch.End();
}

// ---- the game tick ----

// Three blocks, each a status trigger that does not hold, then a response of two actions.
std::unique_ptr<CCompiledScript> ThreeBlocks() {
    auto script = std::make_unique<CCompiledScript>();
    for (int16_t block = 0; block < 3; ++block) {
        CScriptCondition condition;
        // The blocks get the triggers 0x4010, 0x4011 and 0x4012, so no two test the same one.
        condition.AddTriggerCopy(CScriptTrigger(int16_t(0x4010 + block), 0));
        CScriptResponse response;
        response.m_weight = 100;
        response.AddActionCopy(CScriptAction(5));
        response.AddActionCopy(CScriptAction(6));
        CScriptResponseSet set;
        set.AddResponseCopy(response);
        script->AddBlock(condition, set);
    }
    return script;
}

// Open ground with a wall of pillars every 8 cells, so that the searches turn.
bool MakeInstallation() {
    char pattern[] = "/tmp/area-frame-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return false;
    g_root = pattern;
    setenv("HOME", g_root.c_str(), 1);
    // The stream below can create the file but not its directory.
    std::filesystem::create_directories(g_root + "/override");
    CBitmapSource b;
    b.m_nBits = 8;
    b.m_nWidth = kSearchColumns;
    b.m_nHeight = kSearchRows;
    // Every palette colour is the same, so the terrain is told apart by the pixel values alone.
    b.m_palette.assign(256 * 4, 0);
    // Rows are filled one after another. Column 12 has 12 % 8 = 4, so at row 10, where 10 % 8 = 2,
    // it gets 0, a pillar; at row 13 the remainder is 5 and it gets 1 << 4 = 16, open ground. A
    // pillar is thus five cells high with a gap of three below it.
    for (int y = 0; y < kSearchRows; ++y)
        for (int x = 0; x < kSearchColumns; ++x)
            b.m_pixels.push_back(uint8_t((x % 8 == 4 && y % 8 < 5 ? 0 : 1) << 4));
    const std::vector<uint8_t> bytes = WriteBitmap(b);
    // The name has to match the one CTickFixture passes to the search map. The temporary stream
    // closes with the statement, so the bitmap is complete when it is read.
    std::ofstream(g_root + "/override/BENCHRSR.bmp", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return chdir(g_root.c_str()) == 0;
}

// A small running game around one area of walking creatures. The area and the creatures are kept
// here as plain pointers for quick access; this class does not delete them itself.
class CTickFixture {
public:
    CTickFixture() {
        dimmInit();
        char name[] = "velmora";
        char* argv[] = {name, nullptr};
        CreateScriptState();
        m_app = std::make_unique<CVastelHollin>(1, argv);
        m_app->m_pEngineWorld = std::make_unique<CScreenWorld>();
        m_app->m_pGame = std::make_unique<CVelGame>();
        CVelGame& game = *m_app->GetGame();
        game.m_bGameInProgress = 1;
        game.m_worldTimer.m_bActive = 1;
        game.m_worldTimer.m_gameTime = 40000;
        m_area = new CGameArea(0);
        m_area->m_bLoaded = 1;
        m_area->m_bDormant = 0;
        // No tile map is loaded for this area, so its size is set by hand, before the search and
        // sight maps are initialised.
        m_area->m_cViewport.m_nAreaWidth = kAreaPixels;
        m_area->m_cViewport.m_nAreaHeight = kAreaPixels;
        game.m_apAreas[0] = m_area;
        m_area->m_cSearchMap.Initialize(m_area, "BENCHRSR");
        m_area->m_cSightMap.Initialize(m_area);
        // Reseeding here gives each fixture the same sequence of walking targets.
        EngineSeed(7);
        for (int i = 0; i < kCreatures; ++i) {
            auto* c = new CGameSprite();
            c->m_animation.m_pAnimation = std::make_unique<CBenchFigure>(6);
            std::copy(std::begin(CPathGrid::kWalkTable), std::end(CPathGrid::kWalkTable), c->m_walkTerrain);
            std::copy(std::begin(CPathGrid::kSightTable), std::end(CPathGrid::kSightTable), c->m_sightTerrain);
            c->m_objectSpecifier.m_EA = 128;
            c->m_storedSpecifier.m_EA = 128;
            c->m_scripts[0] = ThreeBlocks();
            int32_t id = -1;
            GetObjectIdTable().Add(id, c);
            c->AddToArea(m_area, FigurePoint(i), 0, 0);
            c->m_bAnimates = 1;
            c->m_bLocal = 1;
            // The x coordinate is held in 1024ths of a pixel: the first figure's 1656 becomes
            // 1,695,744. The y coordinate has its own conversion.
            c->m_fixedPos[0] = c->m_pos.x * 1024;
            c->m_fixedPos[1] = FixedSquareY(c->m_pos.y);
            // Each moves its own sight circle as it walks.
            m_area->m_cSightMap.AddViewer(c->m_pos, c->m_id, c->m_sightTerrain, c->m_visualRangeFactor);
            // Records the point at which the sight circle was just added, so these two must match
            // the position given to AddViewer.
            c->m_viewerPos[0] = c->m_pos.x;
            c->m_viewerPos[1] = c->m_pos.y;
            m_creatures.push_back(c);
        }
        // Runs once after the loop, so that the area's lists hold the full set of creatures before
        // the first tick.
        m_area->UpdateObjectLists();
    }
    ~CTickFixture() {
        // The application goes first, while the id table and the script state still exist for
        // whatever its teardown touches. The state pointer is cleared after closing so that
        // nothing uses it again.
        m_app.reset();
        GetObjectIdTable().Empty();
        if (g_pScriptState != nullptr) lua_close(g_pScriptState);
        g_pScriptState = nullptr;
    }
    // A game tick comes every second frame; a creature that stands is sent on to a new point.
    void Tick() {
        // A creature whose search is still pending has no path yet, so the request is tested too;
        // otherwise it would be sent off again before its answer came. Targets lie within 900 x
        // 700 pixels of the view's corner.
        for (CGameSprite* c : m_creatures)
            if (!c->HasPath() && c->m_pPathRequest == nullptr)
                c->MoveAlongPath(CPosition{kViewAt.x + EngineRand() % 900, kViewAt.y + EngineRand() % 700}, false);
        std::vector<CPosition> before;
        for (CGameSprite* c : m_creatures) before.push_back(c->m_pos);
        // Of two consecutive counter values exactly one is even, so the game time advances by one
        // in each Tick.
        for (int frame = 0; frame < 2; ++frame) {
            ++m_app->m_nFrameCounter;
            if ((m_app->m_nFrameCounter & 1) == 0) ++m_app->GetGame()->m_worldTimer.m_gameTime;
            // Searches and messages run ahead of the area's update, so that their results can be
            // used in the same frame.
            RunPathSearchRequests();
            m_app->GetMessageRouter().ProcessMessages();
            m_area->AIUpdate();
        }
        // Compares the positions before and after both frames: a creature counts once however far
        // it went, and not at all if it ended where it began.
        for (size_t i = 0; i < m_creatures.size(); ++i)
            if (!m_creatures[i]->m_pos.EqualsXY(before[i].x, before[i].y)) ++m_nMoved;
        ++m_nTicks;
    }

    std::unique_ptr<CVastelHollin> m_app;
    CGameArea* m_area = nullptr;
    std::vector<CGameSprite*> m_creatures;
    int64_t m_nMoved = 0, m_nTicks = 0;
};

// Carries the average from the benchmark to main's printout; it stays 0 if the tick benchmark did
// not run.
double g_movedPerTick = 0;

void BM_GameTick(benchmark::State& state) {
    CTickFixture fixture;
    // The first searches and script passes are the area's start, not its steady state.
    for (int i = 0; i < 20; ++i) fixture.Tick();
    // Three iterations of 200 make 600 timed ticks. The fixture is built and warmed up outside the
    // timing.
    for (auto _ : state)
        for (int tick = 0; tick < kTicks; ++tick) fixture.Tick();
    // Both counters include the 20 warm-up ticks, so the average covers 620 ticks.
    g_movedPerTick = double(fixture.m_nMoved) / double(fixture.m_nTicks);
    state.SetItemsProcessed(state.iterations() * kTicks);
}

constexpr int kPairs = 5;
const char kFrame[] = "AreaFrame/64x64tiles_100creatures";
const char kDirect[] = "HandWrittenGL/64x64tiles_100creatures";
const char kTick[] = "GameTick/100creatures";

}  // namespace

int main(int argc, char** argv) {
    SDL_LogSetOutputFunction(NoLog, nullptr);
    if (!MakeInstallation() || !SetupFrame()) {
        std::fprintf(stderr, "area frame bench: no OpenGL window, tiles or figure (%s)\n", SDL_GetError());
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    // Registered alternately, so that a drift in the machine's speed falls on both. Five pairs of
    // 20 iterations give 100 measured frames to each side.
    for (int pair = 1; pair <= kPairs; ++pair) {
        const std::string n = "/" + std::to_string(pair);
        benchmark::RegisterBenchmark((kFrame + n).c_str(), BM_AreaFrame)->Unit(benchmark::kMillisecond)->Iterations(20);
        benchmark::RegisterBenchmark((kDirect + n).c_str(), BM_HandWrittenFrame)->Unit(benchmark::kMillisecond)->Iterations(20);
    }
    // This one has to stay last: its fixture empties the object id table on leaving, and the frame
    // benchmarks need their figures' ids in it.
    benchmark::RegisterBenchmark(kTick, BM_GameTick)->Unit(benchmark::kMillisecond)->Iterations(3);
    CBestTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The results are looked up by the plain names, without the pair's number. The check for times
    // above zero keeps the division defined when a filter on the command line left one side out.
    const double frame = reporter.m_best[kFrame], direct = reporter.m_best[kDirect];
    if (frame > 0 && direct > 0)
        std::printf("area frame / hand-written OpenGL, best frame times: %.2f ms / %.2f ms = %.2fx\n", frame, direct,
                    frame / direct);
    // CPU time in milliseconds for the benchmark's ticks.
    const double tick = reporter.m_bestCpu[kTick] / kTicks;
    if (tick > 0)
        std::printf("game tick of %d creatures (%.0f of them moved a tick): %.3f ms, %.1f %% of the %.0f ms frame budget\n",
                    kCreatures, g_movedPerTick, tick, 100.0 * tick / kFrameMs, kFrameMs);
    // The figures go before the area, because each holds a pointer to it. The textures are
    // released afterwards, while the window's context still exists.
    g_figures.clear();
    for (int32_t id : g_ids) GetObjectIdTable().Remove(id);
    g_area.reset();
    ReleaseBenchFigure();
    g_cache.Destroy();
    RenderReleaseDeviceTextures();
    benchmark::Shutdown();
    // Passing an error code keeps a failed clean-up from throwing at the very end.
    std::error_code ignored;
    std::filesystem::remove_all(g_root, ignored);
    return 0;
}
