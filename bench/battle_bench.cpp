// A battle of the sample's kind, in one run on the offscreen driver: the sample's two bands (blades
// with swords, bowmen whose arrows fly, casters who throw the mire's grip and the burst, all by
// their own compiled scripts) meet on a meadow of the sample's tiles, at 20, 100 and 400 creatures
// in lines of one density, watched by one member of the party, and are ticked through the world
// screen's update from a fixed start for a fixed number of rounds. Printed after the table: the game
// tick at 100 as its share of the 25 ms frame; the tick time per creature at 400 against that at
// 100; the battle's frame at 100 drawn by the area's own render against the same frame's triangles
// drawn by hand (one program, a client array per texture); and one creature's effect list of 50
// timed effects against a plain loop over the same records. What each fight did (the fallen, the
// arrows and bursts that flew, the creatures the hex held, those that ran) is printed too: a run in
// which nobody falls, shoots, bursts or hexes fails.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "bench_gl.h"
#include "core/app/vastel_hollin.h"
#include "core/settings/script_state.h"
#include "core/types/random.h"
#include "creature/game_sprite.h"
#include "effects/active_effect.h"
#include "effects/effect_block.h"
#include "game/game_options.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "media/video/display_mode.h"
#include "media/video/gl_backend.h"
#include "media/video/render_backend.h"
#include "media/video/gl_entry_points.h"
#include "media/video/render.h"
#include "messages/message_router.h"
#include "projectiles/missile.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/objects/resource.h"
#include "resources/names/resource_name.h"
#include "rules/creature_stats.h"
#include "screens/world/screen_world.h"
#include "time_reporter.h"
#include "world/area/game_area.h"
#include "world/paths/path_search.h"
#include "world/paths/path_search_request.h"
#include "world/paths/sight_map.h"
#include "world/view/velmora.h"
#include "writers/area_writer.h"
#include "writers/sample_area.h"
#include "writers/sample_battle.h"
#include "writers/tile_map_writer.h"

extern "C" {
#include <lua.h>
}

namespace {

using SampleBattle::ERole;
using SampleBattle::ESide;

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
// The meadow: wide enough for the 400's lines (40 columns of 64 pixels) with room to run.
constexpr int kColumns = 48, kRows = 24;
constexpr int kAreaWidth = kColumns * 64, kAreaHeight = kRows * 64;
// Six letters: the maps are named by the stem and two more.
constexpr const char* kAreaName = "SMFRAY";
// Each side stands in five rows a column: two of blades in front, two of bowmen, a caster behind.
constexpr int kRowsPerSide = 5;
constexpr ERole kRowRoles[kRowsPerSide] = {ERole::kBlade, ERole::kBlade, ERole::kBowman, ERole::kBowman,
                                           ERole::kCaster};
constexpr int kColumnSpacing = 64, kRowSpacing = 40, kFrontGap = 240;
constexpr uint32_t kSeed = 179;
constexpr uint32_t kStartTime = 40000;
// The party's member behind the Reedguard's casters, and its sight in 32-pixel steps.
constexpr uint8_t kPartyAllegiance = 2;
constexpr CPosition kWatcherAt{kAreaWidth / 2, kAreaHeight / 2 - kFrontGap / 2 - 4 * kRowSpacing - 80};
constexpr uint8_t kWatcherSight = 30;
constexpr int kRounds = 6;
constexpr double kFrameMs = 25.0;
// The frame is drawn this many rounds into the battle at 100.
constexpr int kFrameRounds = 2;
constexpr int kEffects = 50;

SDL_Window* g_window = nullptr;
CDisplayMode g_display;
std::unique_ptr<CVastelHollin> g_app;
std::string g_home;

void NoLog(void*, int, SDL_LogPriority, const char*) {}

double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

int TicksPerRound() { return GetRoundLength() > 0 ? GetRoundLength() : 100; }

// ---- the meadow ----

// Grass with flowers here and there and a path along the middle, as the sample's meadow is laid.
SampleArea::ETile TileOf(int column, int row) {
    if (row == kRows / 2) return SampleArea::kPath;
    return SampleArea::Noise(uint32_t(column), uint32_t(row), 179) % 5 == 0 ? SampleArea::kGrassFlowers
                                                                            : SampleArea::kGrass;
}

void Register(const std::string& name, int type, const std::vector<uint8_t>& bytes) {
    CResource* r = dimmFindResource(CResourceName(name.c_str()), type, true);
    dimmSetResourceData(r, const_cast<uint8_t*>(bytes.data()), int(bytes.size()), true, false);
}

// The tile map over the sample's own tile set, its search, light and height maps in memory; the
// area file's bytes for the area to load from.
std::vector<uint8_t> RegisterMeadow() {
    STileMapSource s;
    STileMapOverlaySource base;
    base.m_nWidth = kColumns, base.m_nHeight = kRows;
    base.m_tileSet = "SAMPLE";
    for (int row = 0; row < kRows; ++row)
        for (int column = 0; column < kColumns; ++column) {
            STileMapEntry e;
            e.m_nFirstLookup = uint16_t(base.m_lookup.size());
            base.m_entries.push_back(e);
            base.m_lookup.push_back(TileOf(column, row));
        }
    s.m_overlays = {base};
    Register(kAreaName, 1001, WriteTileMap(s));
    constexpr int searchColumns = kAreaWidth / 16, searchRows = (kAreaHeight + 11) / 12;
    std::vector<uint8_t> search(size_t(searchColumns) * searchRows);
    for (int y = 0; y < searchRows; ++y)
        for (int x = 0; x < searchColumns; ++x)
            search[size_t(y) * searchColumns + x] =
                uint8_t(SampleArea::TerrainClassOf(TileOf(x * 16 / 64, std::min(y * 12 / 64, kRows - 1))) << 4);
    Register(std::string(kAreaName) + "SR", 1, SampleArea::GreyBitmap(searchColumns, searchRows, search));
    const std::vector<uint8_t> lit(size_t(kAreaWidth / 16) * (kAreaHeight / 16), 230);
    Register(std::string(kAreaName) + "LM", 1, SampleArea::GreyBitmap(kAreaWidth / 16, kAreaHeight / 16, lit));
    const std::vector<uint8_t> flat(lit.size(), 128);
    Register(std::string(kAreaName) + "HT", 1, SampleArea::GreyBitmap(kAreaWidth / 16, kAreaHeight / 16, flat));
    CAreaBuilder b(kAreaName);
    b.Area().m_header.m_block[0x48 - 8] = 0x01;  // outdoor
    return b.Write();
}

std::vector<uint8_t> g_areaFile;

// ---- the battle ----

struct SFightCounts {
    int dead[2] = {0, 0};
    std::set<int32_t> arrows, bursts, hexed, fled;
    int64_t strikes = 0;
};

// The battle's area in the game's slot 0 and its creatures, placed by columns from the middle.
class CBattle {
public:
    explicit CBattle(int count) : m_nCount(count) {
        CVelGame& game = *g_app->GetGame();
        // Every battle starts from the same clock, frame, ids and seed: the creatures' staggered
        // steps follow their ids, so each run of a size fights the same fight.
        GetObjectIdTable().Empty();
        game.m_worldTimer.m_gameTime = kStartTime;
        g_app->m_nFrameCounter = 0;
        EngineSeed(kSeed);
        m_area = new CGameArea(0);
        game.m_apAreas[0] = m_area;
        game.SetVisibleArea(0);
        m_area->m_resName = CResourceName(kAreaName);
        m_bLoaded = m_area->LoadFromResource(g_areaFile, kAreaName);
        if (!m_bLoaded) return;
        m_area->m_bDormant = 0;
        m_area->m_cSightMap.ExploreAll();
        if (!PlaceWatcher()) return;
        CVelmora& view = m_area->m_cViewport;
        view.m_pSurface = &g_display;
        view.SetViewPosition(kAreaWidth / 2 - kWidth / 2, kAreaHeight / 2 - kHeight / 2 - 40, true);
        const int columns = count / (2 * kRowsPerSide);
        for (ESide side : {ESide::kReedguard, ESide::kMireRaiders})
            for (int column = 0; column < columns; ++column)
                for (int row = 0; row < kRowsPerSide; ++row) {
                    const int dy = kFrontGap / 2 + row * kRowSpacing;
                    const CPosition at{kAreaWidth / 2 + (2 * column - (columns - 1)) * kColumnSpacing / 2,
                                       kAreaHeight / 2 + (side == ESide::kReedguard ? -dy : dy)};
                    if (!Place(SampleBattle::FileOf(side, kRowRoles[row]), at, side == ESide::kReedguard ? 0 : 8))
                        m_bLoaded = false;
                }
        m_area->UpdateObjectLists();
    }
    // The watcher leaves the party first, so that the area takes it along like the rest; the
    // creatures cancel their own searches as they go, and messages for them are dropped.
    ~CBattle() {
        CVelGame& game = *g_app->GetGame();
        game.m_aPortraitIds[0] = game.m_aPartyIds[0] = -1;
        game.m_nCharacterCount = 0;
        if (CGameSprite* watcher = FindCreatureById(m_watcherId)) watcher->m_bGlobal = 0;
        delete m_area;
        for (CPointerList* queue : {&game.m_lstGroupPathsA, &game.m_lstGroupPathsB})
            while (!queue->IsEmpty()) delete static_cast<CPathSearchRequest*>(queue->RemoveHead());
        g_app->GetMessageRouter().DeleteQueuedMessages();
    }
    bool Ready() const { return m_bLoaded && int(m_ids.size()) == m_nCount; }

    // One game tick: two frames of the main loop's world part (the game time moves every second).
    void Tick() {
        for (int frame = 0; frame < 2; ++frame) {
            RunPathSearchRequests();
            g_app->GetMessageRouter().ProcessMessages();
            ++g_app->m_nFrameCounter;
            g_app->GetEngineWorld()->UpdateGameWorld(true);
        }
    }
    // What the fight has done so far, read between ticks.
    void Count() {
        for (int layer = 0; layer < CGameArea::kLayers; ++layer)
            for (CPointerList::Position p = m_area->m_lLayer[layer].GetHeadPosition(); p;) {
                const int32_t id = LayerId(m_area->m_lLayer[layer].GetNext(p));
                const auto* missile = dynamic_cast<const CMissile*>(FindObjectById(id));
                if (missile == nullptr) continue;
                // The projectile numbers of the sample's list: the arrow 2, the burst 3.
                if (missile->m_nProjectileId == 2) m_counts.arrows.insert(id);
                if (missile->m_nProjectileId == 3) m_counts.bursts.insert(id);
            }
        for (int32_t id : m_ids) {
            const CGameSprite* c = FindCreatureById(id);
            if (c == nullptr) continue;
            for (const CActiveEffect* e : c->m_timedEffects.GetEffects())
                if (e->m_body.m_nOpcode == 8 && uint32_t(e->m_body.m_nParam1) == SampleBattle::kMireBrown << 8)
                    m_counts.hexed.insert(id);
            if (c->GetCurrentAction().m_actionID == 29) m_counts.fled.insert(id);
        }
    }
    const SFightCounts& Final() {
        m_counts.dead[0] = m_counts.dead[1] = 0;
        m_counts.strikes = 0;
        for (size_t i = 0; i < m_ids.size(); ++i) {
            const CGameSprite* c = FindCreatureById(m_ids[i]);
            if (c == nullptr) continue;
            if (c->IsDead()) ++m_counts.dead[i < m_ids.size() / 2 ? 0 : 1];
            m_counts.strikes += c->m_nStrikes;
        }
        return m_counts;
    }
    CGameArea& Area() { return *m_area; }

private:
    // The party: one member who watches from behind the Reedguard's lines without a script of
    // its own, far-sighted so that its sight covers the fight; what it sees is drawn.
    bool PlaceWatcher() {
        CGameSprite* c = Build(SampleBattle::FileOf(ESide::kReedguard, ERole::kBlade), kWatcherAt, 0);
        if (c == nullptr) return false;
        c->SetScript(CGameSprite::kScriptOverride, nullptr);
        c->m_storedSpecifier.m_EA = c->m_objectSpecifier.m_EA = kPartyAllegiance;
        c->m_visualRangeFactor = kWatcherSight;
        c->m_bGlobal = 1;
        m_watcherId = c->m_id;
        CVelGame& game = *g_app->GetGame();
        game.m_aPortraitIds[0] = game.m_aPartyIds[0] = c->m_id;
        game.m_nCharacterCount = 1;
        return c->AddToArea(m_area, kWatcherAt, 0, c->GetPlacementLayer()) && m_area->m_cSightMap.IsViewer(c->m_id);
    }
    CGameSprite* Build(const char* file, const CPosition& at, int32_t facing) {
        CCreatureFileRef ref;
        ref.SetName(CResourceName(file));
        const uint8_t* bytes = ref.GetData();
        if (bytes == nullptr || ref.GetDataSize() <= 0) return nullptr;
        return CGameSprite::Create(std::span<const uint8_t>(bytes, size_t(ref.GetDataSize())), 0,
                                   CGameSprite::kNeverRemoved, 0, 0, 0x7FFFFFFF, at.x, at.y, facing, 1, file);
    }
    bool Place(const char* file, const CPosition& at, int32_t facing) {
        CGameSprite* c = Build(file, at, facing);
        if (c == nullptr) return false;
        if (!c->AddToArea(m_area, at, 0, c->GetPlacementLayer())) return false;
        m_ids.push_back(c->m_id);
        return true;
    }

    int m_nCount;
    int32_t m_watcherId = -1;
    bool m_bLoaded = false;
    CGameArea* m_area = nullptr;
    std::vector<int32_t> m_ids;
    SFightCounts m_counts;
};

void PrintCounts(int count, const SFightCounts& c) {
    std::printf("battle of %d over %d rounds: %d Reedguard and %d Mire Raiders fell, %lld strikes, %zu arrows, "
                "%zu bursts flew, %zu creatures fell under the mire's grip, %zu ran\n",
                count, kRounds, c.dead[0], c.dead[1], static_cast<long long>(c.strikes), c.arrows.size(),
                c.bursts.size(), c.hexed.size(), c.fled.size());
}

// Whether the run was a battle: creatures fell, arrows and bursts flew, the hex landed.
bool Fought(const SFightCounts& c) {
    return c.dead[0] + c.dead[1] > 0 && !c.arrows.empty() && !c.bursts.empty() && !c.hexed.empty();
}

std::vector<SFightCounts> g_counts(3);
bool g_fought[3] = {false, false, false};
double g_tickMs[3] = {0, 0, 0};
constexpr int kCounts[3] = {20, 100, 400};

// Each iteration fights the battle anew from the same seed; only the ticks are timed, in the
// thread's CPU time.
void BM_Battle(benchmark::State& state) {
    const int which = int(state.range(0));
    const int count = kCounts[which];
    const int ticks = kRounds * TicksPerRound();
    for (auto _ : state) {
        CBattle battle(count);
        if (!battle.Ready()) {
            state.SkipWithError("the battle could not be set up");
            return;
        }
        double spent = 0;
        for (int tick = 0; tick < ticks; ++tick) {
            const double start = ThreadSeconds();
            battle.Tick();
            spent += ThreadSeconds() - start;
            battle.Count();
        }
        state.SetIterationTime(spent);

        g_counts[size_t(which)] = battle.Final();
        g_fought[which] = true;
        const double perTick = spent * 1000.0 / ticks;
        if (g_tickMs[which] == 0 || perTick < g_tickMs[which]) g_tickMs[which] = perTick;
    }
    state.counters["creatures"] = count;
}

// ---- the frame ----

std::unique_ptr<CBattle> g_frameBattle;
CRawQuadBatch g_batch;

void Finish() {
    RenderPresent();
    GetGLBackend().EntryPoints().glFinish();
}

void BM_BattleFrame(benchmark::State& state) {
    for (auto _ : state) {
        RenderClear();
        g_frameBattle->Area().Render(&g_display);
        Finish();
    }
}

// The same frame's triangles, drawn by hand: what the area's render queued for one frame (its
// tiles, creatures, circles, projectiles, texts), taken from the interface before it reaches the
// device, as runs of triangles per texture, each run one draw of one program from a client array.
struct SRun {
    int slot;
    int width, height;
    std::vector<SRenderVertex> vertices;
};
std::vector<SRun> g_runs;

// False when the frame did not stay within one batch list (a flush in the middle would have taken
// part of it to the device already) or held something other than triangles.
bool CaptureFrame() {
    const CRenderBackend& b = GetGLBackend();
    RenderClear();
    const int flushes = b.FlushCount();
    g_frameBattle->Area().Render(&g_display);
    if (b.FlushCount() != flushes) return false;
    g_runs.clear();
    for (int i = 0; i < b.BatchCount(); ++i) {
        const SRenderBatch& batch = b.Batch(i);
        if (batch.count <= 0) continue;
        const int primitive = render::PrimitiveOf(batch.state);
        const SRenderVertex* v = b.Vertices() + batch.first;
        std::vector<SRenderVertex> triangles;
        if (primitive == kRenderTriangles) {
            triangles.assign(v, v + batch.count);
        } else if (primitive == kRenderTriangleStrip) {
            for (int k = 2; k < batch.count; ++k)
                for (int j : {k - 2 + (k % 2), k - 1 - (k % 2), k}) triangles.push_back(v[j]);
        } else {
            return false;
        }
        const int slot = render::SlotOf(batch.state);
        if (g_runs.empty() || g_runs.back().slot != slot)
            g_runs.push_back({slot, b.Slot(slot).width, b.Slot(slot).height, {}});
        g_runs.back().vertices.insert(g_runs.back().vertices.end(), triangles.begin(), triangles.end());
    }
    Finish();
    return !g_runs.empty();
}

void BM_HandWrittenFrame(benchmark::State& state) {
    const SGLEntryPoints& gl = GetGLBackend().EntryPoints();
    size_t vertices = 0;
    for (const SRun& r : g_runs) vertices += r.vertices.size();
    g_batch.Begin();
    for (auto _ : state) {
        gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        for (const SRun& r : g_runs) g_batch.Draw(r.slot, r.width, r.height, r.vertices.data(), int(r.vertices.size()));
        SDL_GL_SwapWindow(g_window);
        gl.glFinish();
    }
    g_batch.End();
    state.counters["draws"] = double(g_runs.size());
    state.counters["triangles"] = double(vertices / 3);
}

// ---- one creature's effect list ----

// The kinds of timed effect the battle lands: the mire's grip (attacks, armour, tint), the copper
// skin (armour, haste, tint) and the gnawer's rage.
struct SKind {
    uint16_t opcode;
    int32_t param1, param2;
};
constexpr SKind kKinds[] = {{1, 50, 2}, {0, -2, 0}, {8, int32_t(SampleBattle::kMireBrown << 8), 255},
                            {0, 3, 0},  {16, 0, 0}, {8, int32_t(0x3373B8u << 8), 255},          {3, 0, 0}};
// Far longer than the run: every effect applies on every pass and none expires.
constexpr int32_t kLongSeconds = 100000;

CEffectBlock KindRecord(int i) {
    const SKind& k = kKinds[size_t(i) % std::size(kKinds)];
    CEffectBlock record;
    InitEffectRecord(record, k.opcode);
    record.m_nTargetType = 2;
    record.m_nTiming = 0;
    record.m_nDuration = kLongSeconds;
    record.m_nParam1 = k.param1;
    record.m_nParam2 = k.param2;
    return record;
}

CGameSprite* g_holder = nullptr;

// The list's pass as a refresh makes it: the derived block loaded from the stored record, then
// every effect's timing step and apply, its bonuses added.
void BM_EffectList(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(g_holder->RecomputeEffects());
    state.SetItemsProcessed(state.iterations() * kEffects);
}

// The same records in a vector, each stepped and applied to plain fields.
struct SPlainEffect {
    uint16_t opcode;
    uint16_t timing;
    uint32_t duration;
    int32_t param1, param2;
    bool done;
};
struct SPlainStats {
    int32_t armourBonus = 0, attacks = 2, tint = 0, hasted = 0, berserk = 0;
};

void BM_PlainEffectLoop(benchmark::State& state) {
    std::vector<SPlainEffect> effects;
    for (int i = 0; i < kEffects; ++i) {
        const CEffectBlock r = KindRecord(i);
        effects.push_back({r.m_nOpcode, r.m_nTiming, uint32_t(r.m_nDuration), r.m_nParam1, r.m_nParam2, false});
    }
    const uint32_t now = g_app->GetGame()->m_worldTimer.m_gameTime;
    SPlainStats stats;
    for (auto _ : state) {
        stats = SPlainStats();
        for (SPlainEffect& e : effects) {
            if (e.timing == 0) {
                e.timing = 4096;
                e.duration = now + e.duration * 15;
            }
            if (int32_t(now - e.duration) >= 0) {
                e.done = true;
                continue;
            }
            switch (e.opcode) {
            case 0: stats.armourBonus -= e.param1; break;
            case 1: stats.attacks = stats.attacks * e.param1 / 100; break;
            case 3: stats.berserk = 1; break;
            case 8: stats.tint = e.param1; break;
            case 16: stats.hasted = 1; break;
            default: break;
            }
        }
        benchmark::DoNotOptimize(stats);
    }
    state.SetItemsProcessed(state.iterations() * kEffects);
}

bool MakeHolder() {
    CCreatureFileRef ref;
    ref.SetName(CResourceName(SampleBattle::FileOf(ESide::kReedguard, ERole::kBlade)));
    if (ref.GetData() == nullptr) return false;
    g_holder = CGameSprite::Create(std::span<const uint8_t>(ref.GetData(), size_t(ref.GetDataSize())), 0,
                                   CGameSprite::kNeverRemoved, 0, 0, 0x7FFFFFFF, 0, 0, 0, 0, "holder");
    if (g_holder == nullptr) return false;
    for (int i = 0; i < kEffects; ++i)
        g_holder->m_timedEffects.AddTail(
            CActiveEffect::Create(KindRecord(i), CPosition{-1, -1}, -1, CPosition{-1, -1}, -1));
    // The first pass makes the durations absolute; the list holds all of them after it.
    g_holder->RecomputeEffects();
    return g_holder->m_timedEffects.GetCount() == size_t(kEffects);
}

// ---- start-up ----

bool Start() {
    char pattern[] = "/tmp/battle-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return false;
    g_home = pattern;
    setenv("HOME", g_home.c_str(), 1);
    if (chdir(BENCH_SAMPLE_DIR) != 0) return false;
    g_nLogicalWidth = kWidth;
    g_nLogicalHeight = kHeight;
    g_window = OpenBenchWindow("battle bench", kWidth, kHeight);
    if (g_window == nullptr) return false;
    CreateScriptState();
    dimmInitRoots();
    dimmInit();
    char name[] = "velmora";
    char* argv[] = {name, nullptr};
    g_app = std::make_unique<CVastelHollin>(1, argv);
    g_app->m_pEngineWorld = std::make_unique<CScreenWorld>();
    g_app->m_pGame = std::make_unique<CVelGame>();
    g_app->LoadStrings();
    CVelGame& game = *g_app->GetGame();
    game.m_bGameInProgress = 1;
    game.m_worldTimer.m_bActive = 1;
    g_areaFile = RegisterMeadow();
    return !g_areaFile.empty() && g_batch.Create(kWidth, kHeight);
}

const char kFrame[] = "BattleFrame/100creatures";
const char kDirect[] = "HandWrittenGL/100creatures";
const char kList[] = "EffectList/50timed";
const char kPlain[] = "PlainEffectLoop/50records";
constexpr int kPairs = 5;
constexpr int kBattlePairs = 3;

}  // namespace

int main(int argc, char** argv) {
    SDL_LogSetOutputFunction(NoLog, nullptr);
    if (!Start()) {
        std::fprintf(stderr, "battle bench: no OpenGL window, sample installation or meadow (%s)\n", SDL_GetError());
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    // A first battle, untimed, loads what the creatures, their items, spells and looks read.
    {
        CBattle warmUp(kCounts[1]);
        for (int tick = 0; tick < TicksPerRound(); ++tick) warmUp.Tick();
    }
    // The sizes take turns, so that a busy moment of the machine hits all of them; the best run
    // of each size counts.
    for (int pair = 1; pair <= kBattlePairs; ++pair)
        for (int which = 0; which < 3; ++which)
            benchmark::RegisterBenchmark(
                ("Battle/" + std::to_string(kCounts[which]) + "creatures/" + std::to_string(pair)).c_str(), BM_Battle)
                ->Arg(which)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1);
    CBestTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::ClearRegisteredBenchmarks();
    // Sizes a filter left out are not judged.
    bool fought = true;
    for (int which = 0; which < 3; ++which) {
        if (!g_fought[which]) continue;
        PrintCounts(kCounts[which], g_counts[size_t(which)]);
        fought = fought && Fought(g_counts[size_t(which)]);
    }

    // The frame: the battle at 100, some rounds in.
    g_frameBattle = std::make_unique<CBattle>(kCounts[1]);
    if (!g_frameBattle->Ready() || !MakeHolder()) {
        std::fprintf(stderr, "battle bench: the frame's battle or the effect holder could not be set up\n");
        return 1;
    }
    for (int tick = 0; tick < kFrameRounds * TicksPerRound(); ++tick) g_frameBattle->Tick();
    // Twice: the first frame uploads what it draws first.
    if (!CaptureFrame() || !CaptureFrame()) {
        std::fprintf(stderr, "battle bench: the battle frame could not be taken from the render interface\n");
        return 1;
    }
    for (int pair = 1; pair <= kPairs; ++pair) {
        const std::string n = "/" + std::to_string(pair);
        benchmark::RegisterBenchmark((kFrame + n).c_str(), BM_BattleFrame)->Unit(benchmark::kMillisecond)->Iterations(20);
        benchmark::RegisterBenchmark((kDirect + n).c_str(), BM_HandWrittenFrame)->Unit(benchmark::kMillisecond)->Iterations(20);
        benchmark::RegisterBenchmark((kList + n).c_str(), BM_EffectList)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((kPlain + n).c_str(), BM_PlainEffectLoop)->Unit(benchmark::kMicrosecond);
    }
    CBestTimeReporter drawn;
    benchmark::RunSpecifiedBenchmarks(&drawn);

    std::printf("\n");
    const double tick100 = g_tickMs[1], tick400 = g_tickMs[2];
    if (tick100 > 0)
        std::printf("game tick of a battle of 100 creatures: %.3f ms, %.1f %% of the %.0f ms frame budget\n", tick100,
                    100.0 * tick100 / kFrameMs, kFrameMs);
    if (tick100 > 0 && tick400 > 0)
        std::printf("tick time per creature at 400 / at 100: %.2f us / %.2f us = %.2f\n", 1000.0 * tick400 / 400,
                    1000.0 * tick100 / 100, (tick400 / 400) / (tick100 / 100));
    const double frame = drawn.m_best[kFrame], direct = drawn.m_best[kDirect];
    if (frame > 0 && direct > 0)
        std::printf("battle frame / hand-written OpenGL, best frame times: %.2f ms / %.2f ms = %.2fx\n", frame, direct,
                    frame / direct);
    const double list = drawn.m_bestCpu[kList], plain = drawn.m_bestCpu[kPlain];
    if (list > 0 && plain > 0)
        std::printf("effect list of 50 timed effects a tick / plain loop over the records: %.3f us / %.3f us = %.1f\n",
                    list, plain, list / plain);

    g_holder->RemoveAndDelete();
    g_frameBattle.reset();
    g_app.reset();
    GetObjectIdTable().Empty();
    RenderReleaseDeviceTextures();
    if (g_pScriptState != nullptr) lua_close(g_pScriptState);
    g_pScriptState = nullptr;
    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(g_home, ignored);
    if (!fought) {
        std::fprintf(stderr, "battle bench: a battle ended without deaths, arrows, bursts or hexes\n");
        return 1;
    }
    return 0;
}
