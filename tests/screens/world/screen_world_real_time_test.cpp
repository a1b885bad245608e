// The game's real-time counter: the world screen's timer update advances it every second frame,
// also while game time stands, so the real-time timer variables of scripts run out in a pause.
#include <gtest/gtest.h>

#include "resources/names/variable_hash.h"
#include "script/compiled_script.h"
#include "world/objects/scripted/game_scripted_object.h"
#include "screens/world_fixture.h"

namespace test {

class RealTimeTest : public WorldTest {
protected:
    // One frame as the application runs it: the frame counter, the timer update, the world update.
    void TimedFrames(int count) {
        for (int i = 0; i < count; ++i) {
            ++m_app->m_nFrameCounter;
            World().UpdateTimers();
            World().UpdateGameWorld(true);
        }
    }
};

TEST_F(RealTimeTest, TheCounterRunsEverySecondFrameAlsoWhileTheClockStands) {
    Member(0, LoadedArea(0, "AR0100"));
    CTimerWorld& clock = Game().m_worldTimer;
    clock.m_gameTime = 100;
    clock.m_bActive = 0;
    Game().m_nRealTime = 10;
    // A real-time timer that runs out three counts from now, and one of the world clock.
    Game().m_globalVariables->SetInt("REALCOOL", 13);
    Game().m_globalVariables->SetInt("COOL", 103);
    CGameScriptedObject asker(ObjectKind::kGameScriptRunner);
    CScriptTrigger realExpired(0x40B6, 0), clockExpired(0x4040, 0);
    realExpired.m_text1 = "REALCOOL";
    clockExpired.m_text1 = "COOL";
    realExpired.m_text2 = clockExpired.m_text2 = "GLOBAL";

    TimedFrames(6);
    EXPECT_EQ(Game().m_nRealTime, 13);
    EXPECT_EQ(clock.m_gameTime, 100u);
    EXPECT_FALSE(asker.EvaluateStatusTrigger(realExpired));
    TimedFrames(2);
    EXPECT_EQ(Game().m_nRealTime, 14);
    EXPECT_TRUE(asker.EvaluateStatusTrigger(realExpired));
    EXPECT_FALSE(asker.EvaluateStatusTrigger(clockExpired));

    // With time running both count, one a second frame each.
    clock.m_bActive = 1;
    TimedFrames(10);
    EXPECT_EQ(Game().m_nRealTime, 19);
    EXPECT_EQ(clock.m_gameTime, 105u);
    EXPECT_TRUE(asker.EvaluateStatusTrigger(clockExpired));
}

// The countdown a cutscene's start sets (45) stands while the cutscene state holds and counts down
// one a frame once the state has gone, never below 0.
TEST_F(RealTimeTest, TheCutsceneCountdownRunsOnlyOutsideTheCutsceneState) {
    Member(0, LoadedArea(0, "AR0100"));
    Game().m_nCutsceneCountdown = 45;
    Game().m_nInterfaceState = CScreenWorld::kStateCutscene;
    TimedFrames(3);
    EXPECT_EQ(Game().m_nCutsceneCountdown, 45);
    Game().m_nInterfaceState = -1;
    TimedFrames(3);
    EXPECT_EQ(Game().m_nCutsceneCountdown, 42);
    TimedFrames(50);
    EXPECT_EQ(Game().m_nCutsceneCountdown, 0);
}

}  // namespace test
