// The sample's scenery creatures in the sample area as the game loads it: the lamplighter stands in
// the hall's north-east corner in her own colours, faces the start point and steps through her
// standing frames; the thistlecat pads to the first spot of its script in the hall's north-west
// part over floor only; the brindlewing flies east over the meadow south of the hall.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "animation/animation_ambient.h"
#include "animation/animation_flying.h"
#include "animation/animation_town_static.h"
#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "core/types/random.h"
#include "creature/game_sprite.h"
#include "game/game_options.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "messages/message_router.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/catalog_fixture.h"
#include "resources/objects/resource_types.h"
#include "screens/world/screen_world.h"
#include "world/area/game_area.h"
#include "world/paths/path_search.h"
#include "world/paths/sight_map.h"
#include "writers/sample_area.h"
#include "writers/sample_scenery_looks.h"

namespace {

class SampleAreaScenery : public test::SampleInstallationTest {
protected:
    void SetUp() override {
        SampleInstallationTest::SetUp();
        m_nOldMode = g_nEngineMode;
        g_nEngineMode = 3;
        GetObjectIdTable().Empty();
        char name[] = "velmora";
        char* argv[] = {name, nullptr};
        m_app = std::make_unique<CVastelHollin>(1, argv);
        EngineSeed(5);
        m_app->m_pEngineWorld = std::make_unique<CScreenWorld>();
        m_app->m_pGame = std::make_unique<CVelGame>();
    }
    void TearDown() override {
        m_app->GetMessageRouter().DeleteQueuedMessages();
        m_app.reset();
        GetObjectIdTable().Empty();
        g_nEngineMode = m_nOldMode;
        SampleInstallationTest::TearDown();
    }
    void LoadArea() {
        CVelGame& game = *m_app->GetGame();
        CResource* found = dimmFindResource(CResourceName("SAMPLE"), 1010, false);
        ASSERT_TRUE(found != nullptr && found->Demand());
        auto* resource = dynamic_cast<CResourceArea*>(found);
        ASSERT_NE(resource, nullptr);
        m_area = new CGameArea(0);
        game.m_apAreas[0] = m_area;
        game.m_nVisibleArea = 0;
        m_area->m_resName = CResourceName("SAMPLE");
        ASSERT_TRUE(
            m_area->LoadFromResource(std::span<const uint8_t>(resource->m_pData, size_t(resource->m_nSize)), "SAMPLE"));
        m_area->m_bDormant = 0;
        game.m_worldTimer.m_gameTime = 42550;
        game.m_worldTimer.m_bActive = 1;
    }
    CGameSprite* Named(const char* name) {
        const CVariableRecord* record = m_area->m_cObjectNames.Find(name);
        return record != nullptr ? FindCreatureById(record->m_nValue) : nullptr;
    }
    void Frame() {
        ++m_app->m_nFrameCounter;
        RunPathSearchRequests();
        m_app->GetMessageRouter().ProcessMessages();
        m_area->AIUpdate();
        ++m_app->GetGame()->m_worldTimer.m_gameTime;
    }
    // The current frame's size.
    static CPosition FrameSize(CCreatureAnimation& a) {
        CRectangle rect;
        CPosition centre;
        a.GetFrameExtent(rect, centre, 0);
        return CPosition{rect.right - rect.left, rect.bottom - rect.top};
    }

    std::unique_ptr<CVastelHollin> m_app;
    CGameArea* m_area = nullptr;
    int m_nOldMode = 3;
};

TEST_F(SampleAreaScenery, TheThreeStandWalkAndFlyWhereTheAreaPutsThem) {
    using namespace SampleArea;
    namespace looks = SampleSceneryLooks;
    ASSERT_NO_FATAL_FAILURE(LoadArea());
    CGameSprite* lamp = Named("Lamplighter");
    CGameSprite* cat = Named("Thistlecat");
    CGameSprite* bird = Named("Brindlewing");
    ASSERT_NE(lamp, nullptr);
    ASSERT_NE(cat, nullptr);
    ASSERT_NE(bird, nullptr);
    auto* town = dynamic_cast<CAnimationTownStatic*>(lamp->m_animation.m_pAnimation.get());
    auto* ambient = dynamic_cast<CAnimationAmbient*>(cat->m_animation.m_pAnimation.get());
    auto* flying = dynamic_cast<CAnimationFlying*>(bird->m_animation.m_pAnimation.get());
    ASSERT_NE(town, nullptr);
    ASSERT_NE(ambient, nullptr);
    ASSERT_NE(flying, nullptr);

    // Where the area puts them, with what their creature files say.
    EXPECT_EQ(lamp->m_pos.x, kLamplighterX);
    EXPECT_EQ(lamp->m_pos.y, kLamplighterY);
    EXPECT_EQ(lamp->m_objectSpecifier.m_EA, 128);
    EXPECT_STREQ(lamp->m_dialog.GetText().c_str(), "SMPLLAMP");
    EXPECT_EQ(cat->m_pos.x, kThistlecatX);
    EXPECT_EQ(bird->m_pos.y, kBrindlewingY);
    // Their descriptions and the generated cells, found in the installation.
    EXPECT_STREQ(town->m_body.m_animation.GetName().GetText().c_str(), looks::kLamplighterCells);
    EXPECT_STREQ(ambient->m_resRef.c_str(), looks::kThistlecatPrefix);
    EXPECT_STREQ(flying->m_body.m_animation.GetName().GetText().c_str(), looks::kBrindlewingCells);
    EXPECT_EQ(town->m_body.GetSequenceCount(), looks::kLamplighterGroups * 16);
    EXPECT_EQ(ambient->m_body.GetSequenceCount(), looks::kThistlecatGroups * 8);
    // The game-specific gnawer, made first, turns "Sprite Mirror" on: no east image then.
    EXPECT_EQ(ambient->m_east.GetSequenceCount(), g_nSpriteMirror != 0 ? 0 : looks::kThistlecatGroups * 8);
    EXPECT_EQ(flying->m_body.GetSequenceCount(), looks::kBrindlewingGroups * 9);
    const CPosition lampSize = FrameSize(*town);
    EXPECT_GE(lampSize.x, looks::kLamplighterWidth);
    EXPECT_GE(lampSize.y, looks::kLamplighterHeight);
    EXPECT_GE(FrameSize(*flying).y, looks::kBrindlewingHeight);
    // Her robe's range holds her colour's gradient row, not the black of an empty range.
    ASSERT_EQ(town->HasFalseColor(), 1);
    const uint8_t* robe = town->m_palette.Entry(4 + 2 * 12 + 8);
    EXPECT_NE(robe[0] | robe[1] | robe[2], 0);
    EXPECT_EQ(flying->GetListType(), 2);

    const int lampFrameBefore = town->m_body.GetFrame();
    bool lampStepped = false, catWalked = false, catAtFirstSpot = false;
    int birdEast = bird->m_pos.x;
    int32_t lampCycle = -1, frame = 0;
    for (int tick = 0; tick < 1200; ++tick) {
        Frame();
        lampStepped = lampStepped || town->m_body.GetFrame() != lampFrameBefore;
        catWalked = catWalked || (cat->m_pos.x != kThistlecatX || cat->m_pos.y != kThistlecatY);
        catAtFirstSpot = catAtFirstSpot || (std::abs(cat->m_pos.x - 540) <= 16 && std::abs(cat->m_pos.y - 312) <= 12);
        birdEast = std::max(birdEast, bird->m_pos.x);
        EXPECT_NEAR(bird->m_pos.y, kBrindlewingY, 24) << "tick " << tick;
        // The cat keeps to the hall's floor.
        ASSERT_EQ(TileAt(cat->m_pos.x / 64, cat->m_pos.y / 64), kFloor)
            << "at " << cat->m_pos.x << "," << cat->m_pos.y << ", tick " << tick;
    }
    // She stays where she stands, facing the start point, and her frames step.
    EXPECT_EQ(lamp->m_pos.x, kLamplighterX);
    EXPECT_EQ(lamp->m_pos.y, kLamplighterY);
    EXPECT_TRUE(lampStepped);
    ASSERT_TRUE(town->GetSequenceAndFrame(lampCycle, frame));
    EXPECT_EQ(lampCycle % 16, 2);
    // The cat has been at its script's first spot (within a search cell) and gone on; the bird
    // has flown east across the meadow.
    EXPECT_TRUE(catWalked);
    EXPECT_TRUE(catAtFirstSpot) << "the cat is at " << cat->m_pos.x << "," << cat->m_pos.y;
    EXPECT_GT(birdEast, kBrindlewingX + 600);
}

// The looks carry no debug marks: each figure tells its facing by the way it points, so every
// facing its cells draw looks its own.
TEST(SampleSceneryLooks, EveryDrawnFacingLooksItsOwnWay) {
    namespace looks = SampleSceneryLooks;
    struct SLook {
        const char* m_name;
        std::vector<uint8_t> (*m_pixels)(int, int, int);
        int m_facings, m_step;
    };
    for (const SLook& look : {SLook{"lamplighter", looks::LamplighterPixels, 16, 1},
                              SLook{"thistlecat", looks::ThistlecatPixels, 8, 2},
                              SLook{"brindlewing", looks::BrindlewingPixels, 9, 1}}) {
        std::vector<std::vector<uint8_t>> seen;
        for (int k = 0; k < look.m_facings; ++k) {
            const std::vector<uint8_t> frame = look.m_pixels(0, k * look.m_step, 0);
            EXPECT_EQ(std::count(seen.begin(), seen.end(), frame), 0) << look.m_name << " facing " << k * look.m_step;
            seen.push_back(frame);
        }
    }
}

}  // namespace
