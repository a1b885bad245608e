// The sample area run frame by frame as the world update runs it: a creature of the creature
// writer enters by its schedule with its footprint, is seen by a viewer, outlasts its hour while
// seen, leaves when the seen countdown has run out and is removed once its removal time passes.
#include <gtest/gtest.h>

#include <memory>
#include <span>

#include "resources/catalog_fixture.h"
#include "animation/creature_animation.h"
#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "core/types/random.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "messages/message_router.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/objects/resource_types.h"
#include "screens/world/screen_world.h"
#include "world/area_file/area_file.h"
#include "world/area/game_area.h"
#include "writers/creature_writer.h"

namespace {

// The ready stance and the stand of the game's own class: four frames, a frame sound on the
// second.
class CStandAnimation : public CCreatureAnimation {
public:
    CStandAnimation() {
        m_nAnimationId = 0xF100;
        m_nPersonalSpace = 3;
    }
    int32_t SetSequence(uint16_t) override {
        m_nFrame = 0;
        return 0;
    }
    bool IsLastFrame() override { return m_nFrame == 3; }
    void NextFrame() override {
        m_nFrame = (m_nFrame + 1) % 4;
        ++m_nSteps;
    }
    int32_t GetMainFrame() override { return m_nFrame; }
    int32_t GetSoundTriggerFrame() override { return 1; }
    int32_t HasTriggeredSound() override { return 1; }
    void PickRandomResRef(CResourceName& name) override { name = CResourceName("FRAMESND"); }
    uint8_t GetCurrentMoveScale() override { return 9; }
    int m_nFrame = 0;
    int m_nSteps = 0;
};

constexpr uint32_t kStart = 42550;    // hour 9; hour 10 begins at 42,750
constexpr uint32_t kRemoval = 43500;  // in hour 10
constexpr int kViewerGoes = 600;
constexpr int kFrames = 3000;

class SampleAreaRun : public test::SampleInstallationTest {
protected:
    void SetUp() override {
        SampleInstallationTest::SetUp();
        m_nOldMode = g_nEngineMode;
        g_nEngineMode = 3;
        GetObjectIdTable().Empty();
        char name[] = "velmora";
        char* argv[] = {name, nullptr};
        m_app = std::make_unique<CVastelHollin>(1, argv);
        // After the application, which seeds the generator from the clock.
        EngineSeed(3);
        m_app->m_pEngineWorld = std::make_unique<CScreenWorld>();
        m_app->m_pGame = std::make_unique<CVelGame>();
        CVelGame& game = *m_app->GetGame();
        CResource* found = dimmFindResource(CResourceName("SAMPLE"), 1010, false);
        ASSERT_TRUE(found != nullptr && found->Demand());
        auto* resource = dynamic_cast<CResourceArea*>(found);
        ASSERT_NE(resource, nullptr);
        m_area = new CGameArea(0);
        game.m_apAreas[0] = m_area;
        m_area->m_resName = CResourceName("SAMPLE");
        ASSERT_TRUE(m_area->LoadFromResource(std::span<const uint8_t>(resource->m_pData, size_t(resource->m_nSize)), "SAMPLE"));
        m_area->m_bDormant = 0;
        game.m_worldTimer.m_gameTime = kStart;
        game.m_worldTimer.m_bActive = 1;
    }
    void TearDown() override {
        m_app->GetMessageRouter().DeleteQueuedMessages();
        m_app.reset();
        GetObjectIdTable().Empty();
        g_nEngineMode = m_nOldMode;
        SampleInstallationTest::TearDown();
    }
    CGameSprite* Written(uint8_t ea, uint32_t removal, uint32_t hours, const CPosition& at) {
        SCreatureFile file;
        file.HitPoints(10, 10).Animation(0xF100).Identity(ea, 1, 1, 2, 0, 1, 0x22);
        const std::vector<uint8_t> bytes = WriteCreatureFileImage(file);
        CGameSprite* creature = CGameSprite::Create(bytes, 0, removal, 0, 0, hours, -1, -1, 0, 0);
        EXPECT_NE(creature, nullptr);
        if (creature == nullptr) return nullptr;
        creature->m_animation.m_pAnimation = std::make_unique<CStandAnimation>();
        creature->SetSequence(7);
        EXPECT_TRUE(creature->AddToArea(m_area, at, 0, 0));
        return creature;
    }
    uint8_t FootprintAt(const CPosition& point) {
        const uint8_t* flags = m_area->m_cSearchMap.GetFlags(CPathGrid::CellOfPoint(point));
        return flags != nullptr ? uint8_t(*flags & CPathGrid::kFootprints) : 0xFF;
    }

    std::unique_ptr<CVastelHollin> m_app;
    CGameArea* m_area = nullptr;
    int m_nOldMode = 3;
};

TEST_F(SampleAreaRun, ACreatureEntersIsSeenOutlastsItsHourLeavesAndIsRemoved) {
    const CPosition seerAt{160, 900}, subjectAt{320, 900};
    ASSERT_TRUE(m_area->HasLineOfSight(seerAt, subjectAt, CPathGrid::kSightTable, 0)) << "the meadow is open";
    CGameSprite* seer = Written(2, CGameSprite::kNeverRemoved, 0xFFFFFF, seerAt);
    // Hour 9 only: the schedule tests bit h of the mask rotated left by one.
    CGameSprite* subject = Written(128, kRemoval, 1u << 8, subjectAt);
    ASSERT_NE(seer, nullptr);
    ASSERT_NE(subject, nullptr);
    m_area->m_cSightMap.AddViewer(seerAt, seer->m_id, CPathGrid::kSightTable, 14);
    subject->m_bActiveBySchedule = 0;
    const int32_t id = subject->m_id;
    auto& stand = static_cast<CStandAnimation&>(*subject->m_animation.m_pAnimation);

    int entered = -1, seen = -1, countdownOut = -1, left = -1, removed = -1;
    int16_t lastCountdown = 0;
    CVelGame& game = *m_app->GetGame();
    for (int frame = 1; frame <= kFrames && removed < 0; ++frame) {
        ++m_app->m_nFrameCounter;
        if (frame % 2 == 0) ++game.m_worldTimer.m_gameTime;
        if (frame == kViewerGoes) m_area->m_cSightMap.RemoveViewer(seerAt, seer->m_id, 14, true);
        m_area->AIUpdate();
        const uint32_t now = game.m_worldTimer.m_gameTime;
        const uint32_t hour = game.m_worldTimer.GetHourOfDay();
        if (FindCreatureById(id) == nullptr || subject->m_pArea == nullptr) {
            removed = frame;
            EXPECT_GT(now, kRemoval) << "removed before its time, frame " << frame;
            break;
        }
        const int16_t countdown = subject->m_nKindTimer;
        if (entered < 0 && subject->m_bActiveBySchedule) {
            entered = frame;
            EXPECT_EQ(hour, 9u);
        }
        if (seen < 0 && countdown > 0) seen = frame;
        if (entered >= 0 && left < 0 && !subject->m_bActiveBySchedule) {
            left = frame;
            EXPECT_EQ(hour, 10u);
            EXPECT_EQ(countdown, 0) << "it waits for the countdown";
        }
        if (entered >= 0 && left < 0) {
            // Present: its footprint stands on the search map.
            ASSERT_NE(FootprintAt(subjectAt), 0) << "frame " << frame;
            EXPECT_TRUE(subject->m_bFootprintSet);
            if (seen >= 0 && frame < kViewerGoes) ASSERT_GT(countdown, 0) << "the viewer keeps renewing it, frame " << frame;
        }
        if (frame > kViewerGoes) {
            ASSERT_LE(countdown, lastCountdown) << "nobody renews it, frame " << frame;
            if (countdownOut < 0 && countdown == 0) countdownOut = frame;
        }
        if (left >= 0) {
            ASSERT_EQ(FootprintAt(subjectAt), 0) << "gone from the scene, frame " << frame;
            EXPECT_FALSE(subject->m_bActiveBySchedule);
        }
        lastCountdown = countdown;
    }
    // Entered at once, seen at its first sight check, held past the hour (frame 400) by the viewer,
    // gone a countdown after the viewer, removed after its time.
    EXPECT_GE(entered, 1);
    EXPECT_LE(entered, 4);
    EXPECT_GE(seen, entered);
    EXPECT_LT(seen, 60);
    EXPECT_GT(countdownOut, kViewerGoes);
    EXPECT_GE(left, countdownOut);
    EXPECT_LE(left, countdownOut + 2);
    ASSERT_GT(removed, left);
    EXPECT_LE(removed, int(2 * (kRemoval - kStart)) + 6);
    // The stand animated while the creature was in the scene, its frame sound with it.
    EXPECT_GT(stand.m_nSteps, 50);
    EXPECT_GT(subject->m_nFrameSoundsPlayed, 10u);
}

}  // namespace
