// The sample creature end to end: its creature file and generated look from the sample
// installation, standing in a generated area, drawn by the creature's own render on the offscreen
// driver, sent a few cells east and driven by its per-tick updates. Every frame read back is told
// apart by the facing and frame numbers its generated cell shows.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "animation/animation_monster_duskmantle.h"
#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "core/types/random.h"
#include "creature/game_sprite.h"
#include "game/game_options.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "media/gl_fixture.h"
#include "media/video/display_mode.h"
#include "messages/message_router.h"
#include "resources/catalog/resource_catalog.h"
#include "screens/world/screen_world.h"
#include "world/area/game_area.h"
#include "world/paths/path_grid.h"
#include "world/paths/path_search.h"
#include "world/paths/sight_map.h"
#include "world/view/velmora.h"
#include "writers/image_writers.h"
#include "writers/sample_creature_look.h"
#include "support/test_paths.h"

namespace {

using Duskmantle = CAnimationMonsterDuskmantle;
namespace look = SampleCreatureLook;

constexpr int kCells = 40;
// Where the view puts the creature's foot.
constexpr int kFootX = 32, kFootY = 58;
// The view, as the GL fixture makes it.
constexpr int kView = 64;

// One picture a drawn frame can be: a slot of the look, the facing its cycle shows, a frame and
// whether it is mirrored.
struct SPicture {
    size_t slot;
    int facing;  // the facing drawn into the cell (0..8)
    int frame;
    bool mirrored;
    // Palette index at each view pixel, -1 outside the frame.
    std::vector<int> indexes;
    // The creature's facing this picture stands for.
    int Facing() const { return mirrored ? 16 - facing : facing; }
};

std::vector<SPicture> AllPictures() {
    std::vector<SPicture> out;
    for (size_t s = 0; s < look::Slots().size(); ++s) {
        const look::SSlot& slot = look::Slots()[s];
        const int cycles = slot.m_nFacings == 16 ? 9 : 5;
        for (int c = 0; c < cycles; ++c)
            for (int f = 0; f < slot.m_nFrames; ++f) {
                const std::vector<uint8_t> pixels = look::FramePixels(s, look::FacingOfCycle(slot, c), f);
                for (const bool mirrored : {false, true}) {
                    SPicture p{s, look::FacingOfCycle(slot, c), f, mirrored, {}};
                    p.indexes.assign(kView * kView, -1);
                    for (int y = 0; y < kView; ++y)
                        for (int x = 0; x < kView; ++x) {
                            // Mirrored around the foot's column, as the draw tests read it.
                            const int sx = mirrored ? 2 * kFootX - 1 - x : x;
                            const int fx = sx - (kFootX - look::kCenterX), fy = y - (kFootY - look::kCenterY);
                            if (fx >= 0 && fy >= 0 && fx < look::kFrameWidth && fy < look::kFrameHeight)
                                p.indexes[size_t(y * kView + x)] = pixels[size_t(fy * look::kFrameWidth + fx)];
                        }
                    out.push_back(std::move(p));
                }
            }
    }
    return out;
}

class SampleCreatureWalk : public test::GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        m_nOldMode = g_nEngineMode;
        m_nOldMirror = g_nSpriteMirror;
        g_nEngineMode = 3;
        // The sample installation's creature and its look, as the build wrote them.
        const std::filesystem::path sample = test::BinaryPath("/sample/override");
        std::error_code error;
        int copied = 0;
        for (const auto& entry : std::filesystem::directory_iterator(sample, error)) {
            const std::string name = entry.path().filename().string();
            if (name == "f100.ini" || name.rfind("SMW", 0) == 0 || name.rfind("pal32", 0) == 0 ||
                name == "SMPLWALK.cre") {
                std::filesystem::copy_file(entry.path(), m_install / ("override/" + name),
                                           std::filesystem::copy_options::overwrite_existing);
                ++copied;
            }
        }
        ASSERT_FALSE(error) << error.message();
        ASSERT_GT(copied, 12);
        // A generated meadow: open ground everywhere.
        CBitmapSource ground;
        ground.m_nBits = 8;
        ground.m_nWidth = ground.m_nHeight = kCells;
        ground.m_palette.assign(256 * 4, 0);
        ground.m_pixels.assign(size_t(kCells) * kCells, uint8_t(1 << 4));
        const std::vector<uint8_t> bytes = WriteBitmap(ground);
        ASSERT_TRUE(test::WriteFile(m_install / "override/TWALKSR.bmp", std::string(bytes.begin(), bytes.end())));
        ASSERT_TRUE(Start());
        MatchPixelLayout();

        char name[] = "velmora";
        char* argv[] = {name, nullptr};
        m_app = std::make_unique<CVastelHollin>(1, argv);
        // After the application, which seeds the generator from the clock.
        EngineSeed(11);
        m_app->m_pEngineWorld = std::make_unique<CScreenWorld>();
        m_app->m_pGame = std::make_unique<CVelGame>();
        CVelGame& game = *m_app->GetGame();
        game.m_worldTimer.m_bActive = 1;
        game.m_worldTimer.m_gameTime = 4;
        // Seen as it is: no fog dimming.
        game.m_bFogSwitch = 0;
        game.m_bSecondSightSwitch = 0;
        m_area = std::make_unique<CGameArea>();
        m_area->m_resName = CResourceName("AR0100");
        game.m_apAreas[0] = m_area.get();
        m_area->m_bLoaded = 1;
        m_area->m_cSearchMap.Initialize(m_area.get(), "TWALKSR");
        m_area->m_cSightMap.Initialize(m_area.get());
        m_area->m_cSightMap.ExploreAll();
        CVelmora& view = m_area->m_cViewport;
        view.m_pSurface = &m_display;
        view.m_rView = CRectangle{0, 0, kWidth, kHeight};
        view.m_nAreaWidth = kCells * 16;
        view.m_nAreaHeight = kCells * 12;
    }
    void TearDown() override {
        if (m_app) {
            m_app->GetMessageRouter().DeleteQueuedMessages();
            m_app->GetGame()->m_apAreas[0] = nullptr;
        }
        if (m_other != nullptr) m_other->RemoveAndDelete();
        if (m_creature != nullptr) m_creature->RemoveAndDelete();
        m_area.reset();
        m_app.reset();
        g_nEngineMode = m_nOldMode;
        g_nSpriteMirror = m_nOldMirror;
        GLTest::TearDown();
    }

    // The picture the frame shows: range pixels lit in any colour (they cycle and pulse), every
    // other pixel its palette colour, black outside the figure. -1 when none fits.
    int Identify(const std::vector<uint32_t>& frame) const {
        for (size_t n = 0; n < m_pictures.size(); ++n) {
            const SPicture& p = m_pictures[n];
            bool fits = true;
            for (size_t i = 0; i < p.indexes.size() && fits; ++i) {
                const uint32_t drawn = frame[i] & 0xFFFFFF;
                const int index = p.indexes[i];
                if (index <= 0) fits = drawn == 0;
                else if (index >= look::kWeaponRangeFirst) fits = drawn != 0;
                else fits = Near(drawn, index);
            }
            if (fits) return int(n);
        }
        return -1;
    }
    // The area's light reaches the creature as a tint a little short of white.
    bool Near(uint32_t drawn, int index) const {
        const uint8_t* colour = &m_palette[size_t(index) * 4];
        return std::abs(test::R(drawn) - colour[2]) <= kLightTolerance &&
               std::abs(test::G(drawn) - colour[1]) <= kLightTolerance &&
               std::abs(test::B(drawn) - colour[0]) <= kLightTolerance;
    }
    static constexpr int kLightTolerance = 6;
    // The creature drawn with its foot at the view's foot point.
    std::vector<uint32_t> Draw() {
        m_area->m_cViewport.m_ptDrawnOrigin = CPosition{m_creature->m_pos.x - kFootX, m_creature->m_pos.y - kFootY};
        m_creature->Render(m_area.get(), &m_display);
        return ReadFrame();
    }
    Duskmantle& Animation() { return static_cast<Duskmantle&>(*m_creature->m_animation.m_pAnimation); }
    // The sample creature from its creature file, placed in the area and standing.
    CGameSprite* Load(const CPosition& at) {
        CResource* resource = dimmFindResource(CResourceName("SMPLWALK"), 1009, false);
        EXPECT_NE(resource, nullptr);
        if (resource == nullptr || resource->Demand() == nullptr) return nullptr;
        CGameSprite* c = CGameSprite::Create({resource->m_pData, size_t(resource->m_nSize)}, 0,
                                             CGameSprite::kNeverRemoved, 0, 0, 0xFFFFFF, -1, -1, 0, 0, "SMPLWALK");
        EXPECT_NE(c, nullptr);
        if (c == nullptr) return nullptr;
        EXPECT_TRUE(c->AddToArea(m_area.get(), at, 0, 0));
        c->m_bAnimates = 1;
        c->m_bLocal = 1;
        c->m_updatePhase = 0;
        c->m_lastSentHitPoints = c->GetStoredHitPoints();
        c->SetSequence(CCreatureAnimation::SEQ_READY);
        return c;
    }
    // One game tick of the walker: the area's lists take in the objects added and let go of those
    // removed, then its path search, its messages and its update.
    void Tick() {
        m_area->UpdateObjectLists();
        RunPathSearchRequests();
        m_app->GetMessageRouter().ProcessMessages();
        m_creature->AIUpdate();
    }
    // The picture drawn now; fails the test when none fits.
    const SPicture* Shown() {
        const int n = Identify(Draw());
        EXPECT_GE(n, 0) << "at " << m_creature->m_pos.x << "," << m_creature->m_pos.y;
        return n >= 0 ? &m_pictures[size_t(n)] : nullptr;
    }

    CDisplayMode m_display;
    std::unique_ptr<CVastelHollin> m_app;
    std::unique_ptr<CGameArea> m_area;
    CGameSprite* m_creature = nullptr;
    CGameSprite* m_other = nullptr;
    const std::vector<SPicture> m_pictures = AllPictures();
    const std::vector<uint8_t> m_palette = look::Palette();
    int m_nOldMode = 3;
    int m_nOldMirror = 0;
};

size_t SlotOfKey(const char* key) {
    for (size_t s = 0; s < look::Slots().size(); ++s)
        if (std::string(look::Slots()[s].m_key) == key) return s;
    return look::Slots().size();
}

TEST_F(SampleCreatureWalk, ItStandsWalksItsCyclesAlongItsStepsAndStandsAgainOnArrival) {
    const size_t stand = SlotOfKey("stand"), walk = SlotOfKey("walk");
    const CPosition start{10 * 16 + 8, 15 * 12 + 6};
    m_creature = Load(start);
    ASSERT_NE(m_creature, nullptr);
    CGameSprite& c = *m_creature;
    ASSERT_NE(dynamic_cast<Duskmantle*>(c.m_animation.m_pAnimation.get()), nullptr);

    // Standing: the stand facing south, as the factory left it.
    int shown = Identify(Draw());
    ASSERT_GE(shown, 0);
    EXPECT_EQ(m_pictures[size_t(shown)].slot, stand);
    EXPECT_EQ(m_pictures[size_t(shown)].Facing(), 0);
    EXPECT_FALSE(m_pictures[size_t(shown)].mirrored);

    const CPosition target{start.x + 5 * 16, start.y};
    c.MoveAlongPath(target, false);
    std::vector<int> walkFacings, walkFrames;
    bool walked = false;
    int ticks = 0;
    for (; ticks < 300; ++ticks) {
        const CPosition before = c.m_pos;
        Tick();
        shown = Identify(Draw());
        ASSERT_GE(shown, 0) << "tick " << ticks << " at " << c.m_pos.x << "," << c.m_pos.y;
        const SPicture& p = m_pictures[size_t(shown)];
        // The picture is the one the animation says it shows.
        ASSERT_EQ(p.Facing(), Animation().m_nFacing) << "tick " << ticks;
        ASSERT_EQ(p.frame, Animation().GetMainFrame()) << "tick " << ticks;
        if (c.m_pos.x != before.x || c.m_pos.y != before.y) {
            // Moving, it shows its walk.
            ASSERT_EQ(p.slot, walk) << "tick " << ticks;
            walkFacings.push_back(p.Facing());
            walkFrames.push_back(p.frame);
        }
        walked = walked || c.HasPath();
        if (walked && !c.HasPath() && c.m_pPathRequest == nullptr) break;
    }
    ASSERT_TRUE(walked);
    ASSERT_LT(ticks, 300);
    EXPECT_EQ(CPathGrid::CellOfPoint(c.m_pos).x, CPathGrid::CellOfPoint(target).x);
    ASSERT_GE(walkFacings.size(), 4u);
    // It turned the short way from south to east and walked east: the last steps face 12, drawn
    // mirrored from the walk's cycle 4.
    for (const int facing : walkFacings) EXPECT_TRUE(facing == 0 || facing >= 12) << facing;
    EXPECT_EQ(walkFacings.back(), 12);
    // The walk's frames run on one a tick, round its eight.
    for (size_t i = 1; i < walkFrames.size(); ++i)
        EXPECT_EQ(walkFrames[i], (walkFrames[i - 1] + 1) % 8) << "step " << i;
    std::set<int> frames(walkFrames.begin(), walkFrames.end());
    EXPECT_GE(frames.size(), std::min<size_t>(8, walkFrames.size()));

    // Arrived, it stands again, still facing east.
    for (int more = 0; more < 3; ++more) Tick();
    shown = Identify(Draw());
    ASSERT_GE(shown, 0);
    EXPECT_EQ(m_pictures[size_t(shown)].slot, stand);
    EXPECT_EQ(m_pictures[size_t(shown)].Facing(), 12);
    EXPECT_TRUE(m_pictures[size_t(shown)].mirrored);
}

TEST_F(SampleCreatureWalk, AmongOthersItPassesIntoItsStanceAndAloneAgainBackToItsStand) {
    const size_t stand = SlotOfKey("stand"), stance = SlotOfKey("stance"), toStance = SlotOfKey("stand2stance"),
                 toStand = SlotOfKey("stance2stand"), fidget = SlotOfKey("standfidget1");
    m_creature = Load(CPosition{10 * 16 + 8, 15 * 12 + 6});
    ASSERT_NE(m_creature, nullptr);
    // The slots shown tick by tick, each run of one slot once, and the frames of the runs.
    const auto watch = [&](int ticks, std::vector<size_t>& slots, std::vector<std::vector<int>>& frames) {
        for (int t = 0; t < ticks; ++t) {
            Tick();
            const SPicture* p = Shown();
            ASSERT_NE(p, nullptr) << "tick " << t;
            ASSERT_EQ(p->Facing(), 0) << "tick " << t;
            if (slots.empty() || slots.back() != p->slot) {
                slots.push_back(p->slot);
                frames.emplace_back();
            }
            frames.back().push_back(p->frame);
        }
    };

    // Alone it stands (or fidgets).
    std::vector<size_t> slots;
    std::vector<std::vector<int>> frames;
    watch(12, slots, frames);
    for (const size_t slot : slots) EXPECT_TRUE(slot == stand || slot == fidget) << slot;
    EXPECT_EQ(Animation().GetCombatStance(), 0);

    // Another creature within sight: once the stand ends it plays stand2stance through, then
    // idles in the stance.
    m_other = Load(CPosition{14 * 16 + 8, 15 * 12 + 6});
    ASSERT_NE(m_other, nullptr);
    slots.clear();
    frames.clear();
    watch(30, slots, frames);
    ASSERT_GE(slots.size(), 2u);
    const auto at = std::find(slots.begin(), slots.end(), toStance);
    ASSERT_NE(at, slots.end());
    for (auto s = slots.begin(); s != at; ++s) EXPECT_TRUE(*s == stand || *s == fidget) << *s;
    EXPECT_EQ(frames[size_t(at - slots.begin())], (std::vector<int>{0, 1, 2}));
    ASSERT_EQ(at + 2, slots.end());
    EXPECT_EQ(*(at + 1), stance);
    EXPECT_EQ(Animation().GetCombatStance(), 1);

    // Alone again: stance2stand, then the stand.
    std::exchange(m_other, nullptr)->RemoveAndDelete();
    slots.clear();
    frames.clear();
    watch(30, slots, frames);
    const auto back = std::find(slots.begin(), slots.end(), toStand);
    ASSERT_NE(back, slots.end());
    for (auto s = slots.begin(); s != back; ++s) EXPECT_EQ(*s, stance);
    EXPECT_EQ(frames[size_t(back - slots.begin())], (std::vector<int>{0, 1, 2}));
    ASSERT_NE(back + 1, slots.end());
    EXPECT_EQ(*(back + 1), stand);
    EXPECT_EQ(Animation().GetCombatStance(), 0);
}

}  // namespace
