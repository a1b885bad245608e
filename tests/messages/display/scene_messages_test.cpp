// The messages that stage scenes on every player's screen and the area song messages, against the
// independent encoder, and what their runs change where they arrive.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "game_fixture.h"
#include "media/video/display_mode.h"
#include "messages/display/message_shake_screen.h"
#include "messages/display/message_view_interface.h"
#include "messages/element_vectors.h"
#include "messages/remote_actor_test.h"
#include "messages/message_router.h"
#include "messages/world/message_area_music.h"
#include "screens/front_end/screen_chapter.h"
#include "screens/world/screen_world.h"
#include "support/log_capture.h"
#include "world/area/game_area.h"

namespace {

// Checks the scene and song messages in two ways: their bytes against vectors printed by a script,
// and the state that Run changes in the game, the world screen, the area or the display. Build
// makes the message for a vector name, aimed at the fixture's actor or, in one case, at an id that
// is gone. The wire checks go through MessagePacket and Unmarshal, while the behaviour tests call
// Run, mostly on messages they construct directly. Runs within one test share the same game
// objects, so their order matters: each starts from what the one before left.
class SceneMessagesTest : public test::RemoteActorTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        StartWithVectors("scene_message_vectors.py");
        // Sixteen is also the number of names that Build answers, so a vector added to the script
        // needs a case there and a new count here.
        ASSERT_EQ(m_vectors.size(), 16u);
    }
    std::unique_ptr<CEngineMessage> Build(const std::string& name) {
        const int32_t a = m_actor->m_id;
        if (name == "fade_out") return std::make_unique<CMessageFadeScreen>(1, 9, 44, 3, a, a);
        if (name == "fade_in") return std::make_unique<CMessageFadeScreen>(0, 0, 0, 0, a, a);
        if (name == "show_chapter_text") return std::make_unique<CMessageShowChapterText>(CResourceName("VMTXTSCR"), a, a);
        // A gone target does not stop this message: it is still written, with a reference to no
        // object, and reads back as -1. The chatter timer and the battle song write nothing at all
        // in that situation.
        if (name == "show_chapter_text_gone") return std::make_unique<CMessageShowChapterText>(CResourceName(), a, m_nGone);
        if (name == "time_stop") return std::make_unique<CMessageSetTimeStop>(90, 1, a, a);
        if (name == "time_stop_negative") return std::make_unique<CMessageSetTimeStop>(-5, 0, a, a);
        if (name == "shake_screen") return std::make_unique<CMessageShakeScreen>(30, 6, -4, 1, a, a);
        if (name == "chatter_timer") return std::make_unique<CMessageSetChatterTimer>(5, a, a);
        if (name == "chatter_block") return std::make_unique<CMessageSetChatterBlock>(1, a, a);
        if (name == "world_mode_timer") return std::make_unique<CMessageSetWorldModeTimer>(-1, a, a);
        // The flag travels as its low byte.
        if (name == "world_mode") return std::make_unique<CMessageSetWorldMode>(0x1C8, a, a);
        if (name == "interface_hidden") return std::make_unique<CMessageSetInterfaceHidden>(1, a, a);
        if (name == "play_battle_song") return std::make_unique<CMessagePlayBattleSong>(a, a);
        if (name == "set_area_song") return std::make_unique<CMessageSetAreaSong>(CResourceName("SMPLYARD"), 7, 3, a, a);
        // The name has six characters, fewer than the eight a resource name can hold, and slot 9
        // is the last one an area has.
        if (name == "set_area_song_short_name")
            return std::make_unique<CMessageSetAreaSong>(CResourceName("SAMPLE"), -1, 9, a, a);
        if (name == "play_song") return std::make_unique<CMessagePlaySong>(3, 0, a, a);
        return nullptr;
    }
    CScreenWorld& World() { return *m_app->GetEngineWorld(); }

};

TEST_F(SceneMessagesTest, PayloadsMatchTheIndependentEncoderBothWaysAndTruncationsAreRefused) {
    for (const auto& [name, vector] : m_vectors) {
        SCOPED_TRACE(name);
        std::unique_ptr<CEngineMessage> built = Build(name);
        // A failed ASSERT returns from the whole test, so a vector without a case in Build also
        // ends the checks for the names after it.
        ASSERT_NE(built, nullptr);
        test::ExpectWireForm(vector, *built);
    }
    // What a receiver keeps: the second kind of a time stop stays with its sender, an unknown
    // chapter-text target stays -1, a flag is its byte.
    CMessageSetTimeStop stop;
    ASSERT_TRUE(stop.Unmarshal(test::MessagePacket(m_vectors["time_stop"])));
    EXPECT_EQ(stop.m_nDuration, 90);
    EXPECT_EQ(stop.m_bSecondKind, 0);
    EXPECT_EQ(stop.m_targetId, m_actor->m_id);
    CMessageShowChapterText text;
    ASSERT_TRUE(text.Unmarshal(test::MessagePacket(m_vectors["show_chapter_text_gone"])));
    EXPECT_EQ(text.m_targetId, -1);
    CMessageSetWorldMode mode;
    ASSERT_TRUE(mode.Unmarshal(test::MessagePacket(m_vectors["world_mode"])));
    // The message was built with 0x1C8, which is 456; the low byte 0xC8 is 200, and that is what
    // arrives.
    EXPECT_EQ(mode.m_nValue, 200);
    CMessageShakeScreen shake;
    ASSERT_TRUE(shake.Unmarshal(test::MessagePacket(m_vectors["shake_screen"])));
    // A negative amplitude has to come back with its sign rather than as a large positive number.
    EXPECT_EQ(shake.m_nAmplitudeY, -4);
}

TEST_F(SceneMessagesTest, RefusalsNameTheMessageAndTheOffsetAndUnknownTargetsDropWhereTheyMust) {
    test::LogCapture log;
    const std::vector<uint8_t> fade = test::MessagePacket(m_vectors["fade_out"]);
    CMessageFadeScreen shortFade;
    // Five bytes are the three header bytes and two of the payload. The offset in the log counts
    // from the start of the packet, header included.
    EXPECT_FALSE(shortFade.Unmarshal(std::span(fade).first(5)));
    EXPECT_TRUE(log.Contains("CMessageFadeScreen (subtype 73)"));
    EXPECT_TRUE(log.Contains("at byte offset 5")) << "the offset of the short read";
    // A chapter-text name longer than a resource name.
    std::vector<uint8_t> longName = {0xFF, 'C', 74, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 9};
    // The bytes so far are the header with subtype 74, a reference with owner 0 and object id -1,
    // and a length of 9. All nine characters follow, so the refusal comes from the length being
    // over eight and not from missing bytes.
    for (char c : std::string("VMTXTSCRX")) longName.push_back(uint8_t(c));
    CMessageShowChapterText text;
    EXPECT_FALSE(text.Unmarshal(longName));
    // A reference nobody here knows drops the gate values, the time stop and the battle song.
    for (const char* name : {"time_stop", "chatter_timer", "chatter_block", "world_mode_timer", "world_mode",
                             "interface_hidden", "play_battle_song"}) {
        std::vector<uint8_t> packet = test::MessagePacket(m_vectors[name]);
        // Byte 3 is the first of the payload and the low byte of the owner id: 5 becomes 77, while
        // the object id stays one that is known under the right owner.
        packet[3] = 77;  // an owner with no objects here
        std::unique_ptr<CEngineMessage> received(CreateEngineMessage(packet[2]));
        EXPECT_FALSE(received->Unmarshal(packet)) << name;
    }
    // And the senders send nothing for a gone target.
    std::vector<uint8_t> payload;
    CMessageSetChatterTimer(5, m_nGone, m_nGone).Marshal(payload);
    EXPECT_TRUE(payload.empty());
    CMessagePlayBattleSong(m_nGone, m_nGone).Marshal(payload);
    EXPECT_TRUE(payload.empty());
}

TEST_F(SceneMessagesTest, AShortFadeTakesItsFirstTwentyStepsAtOnceAndALongerOneGoesFrameByFrame) {
    m_app->m_pDisplayMode = std::make_unique<CDisplayMode>();
    CDisplayMode& display = *m_app->m_pDisplayMode;
    // Both fields get non-zero values first, so that the zeros after Run show that the fade
    // cleared them.
    World().m_bCursorHidden = 1;
    World().m_nTransitionHold = 12;
    // A step count of 9 and the 10 further down lie on the two sides of the limit between
    // finishing inside Run and going frame by frame.
    CMessageFadeScreen(1, 9, 0, 0, -1, -1).Run();
    EXPECT_EQ(World().m_bCursorHidden, 0);
    EXPECT_EQ(World().m_nTransitionHold, 0);
    EXPECT_TRUE(display.IsFadedOut()) << "nine steps and the hold done at once";
    display.ResetFade();
    CMessageFadeScreen(1, 10, 0, 0, -1, -1).Run();
    EXPECT_EQ(display.m_nFadeStep, 10) << "ten steps go frame by frame";
    display.UpdateFade();
    EXPECT_EQ(display.m_nFadeStep, 9);
    display.ResetFade();
    // Step count 0 keeps the last fade's length.
    CMessageFadeScreen(1, 0, 0, 0, -1, -1).Run();
    // The length is a global that outlives ResetFade: it still holds the 10 of the fade before,
    // and a count of 0 falls back on it.
    EXPECT_EQ(g_nFadeLength, 10);
    display.ResetFade();
}

TEST_F(SceneMessagesTest, ShakesTimeStopsGatesAndTheHiddenInterfaceChangeEveryMachinesState) {
    CGameArea* area = NewArea(0, "SAMPLE");
    Game().m_nVisibleArea = 0;
    area->m_bFixedView = 1;
    CMessageShakeScreen(30, 6, -4, 0, -1, -1).Run();
    EXPECT_EQ(area->m_cViewport.m_bShakeActive, 0) << "a fixed view shakes only when forced";
    CMessageShakeScreen(30, 6, -4, 1, -1, -1).Run();
    EXPECT_EQ(area->m_cViewport.m_bShakeActive, 1);
    // Amplitudes are stored multiplied by 1024, so 6 becomes 6144 and -4 becomes -4096.
    EXPECT_EQ(area->m_cViewport.m_ptShakeAmplitude.x, 6 * 1024);
    EXPECT_EQ(area->m_cViewport.m_ptShakeAmplitude.y, -4 * 1024);

    // The second-kind flag is what sets the draw ticks too, so both counters become 90 here. The
    // stop further down is read from a packet and has no flag: it moves the tick counter to -5 and
    // leaves the draw counter at 90.
    CMessageSetTimeStop(90, 1, -1, m_actor->m_id).Run();
    EXPECT_EQ(Game().m_nTimeStopTicks, 90);
    EXPECT_EQ(Game().m_nTimeStopActorId, m_actor->m_id);
    EXPECT_EQ(Game().m_nTimeStopDrawTicks, 90);
    // Duration 0 ends it; a received stop has no second kind.
    CMessageSetTimeStop ended;
    ASSERT_TRUE(ended.Unmarshal(test::MessagePacket(m_vectors["time_stop_negative"])));
    ended.Run();
    // A negative duration is stored as it is and not raised to zero.
    EXPECT_EQ(Game().m_nTimeStopTicks, -5);
    EXPECT_EQ(Game().m_nTimeStopDrawTicks, 90);
    CMessageSetTimeStop(0, 0, -1, m_actor->m_id).Run();
    EXPECT_EQ(Game().m_nTimeStopTicks, 0);

    CMessageSetChatterTimer(5, -1, -1).Run();
    CMessageSetChatterBlock(1, -1, -1).Run();
    CMessageSetWorldModeTimer(3, -1, -1).Run();
    CMessageSetWorldMode(1, -1, -1).Run();
    EXPECT_EQ(World().m_nBanterHold, 5);
    EXPECT_EQ(World().m_bBanterBlock, 1);
    EXPECT_FALSE(World().IsWorldModeOn()) << "the countdown still runs";
    // The mode needs both its flag and a finished countdown. The flag is already 1, so emptying
    // the counter by hand is enough to turn the mode on.
    World().m_aCounters[CScreenWorld::kWorldModeCounter] = 0;
    EXPECT_TRUE(World().IsWorldModeOn());

    // Showing an interface that is not hidden changes nothing; hiding it is the second cutscene
    // state and input mode 4; 0 brings it back.
    Game().m_nInterfaceState = CScreenWorld::kStateCutscene;
    // Hiding sets kStateCutsceneB, so kStateCutscene does not count as hidden and must stay;
    // otherwise this message could end a cutscene that it did not start.
    CMessageSetInterfaceHidden(0, -1, -1).Run();
    EXPECT_EQ(Game().m_nInterfaceState, CScreenWorld::kStateCutscene);
    Game().m_nInterfaceState = CScreenWorld::kStateFree;
    CMessageSetInterfaceHidden(1, -1, -1).Run();
    EXPECT_EQ(Game().m_nInterfaceState, CScreenWorld::kStateCutsceneB);
    EXPECT_EQ(Game().m_nState, 4);
    EXPECT_EQ(m_app->GetActiveEngine(), &World());
    CMessageSetInterfaceHidden(0, -1, -1).Run();
    EXPECT_EQ(Game().m_nInterfaceState, CScreenWorld::kStateFree);
}

TEST_F(SceneMessagesTest, AChapterTextComesToTheFrontOnTheChapterScreen) {
    // Run brings the chapter engine to the front, so there has to be one before the message runs.
    m_app->m_pEngineChapter = std::make_unique<CScreenChapter>();
    CMessageShowChapterText text;
    ASSERT_TRUE(text.Unmarshal(test::MessagePacket(m_vectors["show_chapter_text"])));
    EXPECT_EQ(text.m_text, CResourceName("VMTXTSCR"));
    text.Run();
    EXPECT_EQ(m_app->GetActiveEngine(), m_app->GetEngineChapter());
}

TEST_F(SceneMessagesTest, AreaSongSlotsTakeOnlyTheTenSlotsOfALoadedArea) {
    CGameArea* area = NewArea(0, "SMPLYARD");
    CMessageSetAreaSong(CResourceName("SMPLYARD"), 7, 3, -1, -1).Run();
    EXPECT_EQ(area->GetStoredSong(3), 7);
    // Slot 10 is one past the last, so song 8 must land nowhere. The loop then expects 7 in slot 3
    // and 0 in the other nine slots.
    CMessageSetAreaSong(CResourceName("SMPLYARD"), 8, 10, -1, -1).Run();
    for (int slot = 0; slot <= 9; ++slot) EXPECT_EQ(area->GetStoredSong(slot), slot == 3 ? 7 : 0) << slot;
    CMessageSetAreaSong(CResourceName("NOSUCH"), 9, 3, -1, -1).Run();
    EXPECT_EQ(area->GetStoredSong(3), 7) << "an area not loaded here is left alone";
    // The battle song of the kind's slot through the current area, announced to the others.
    Game().m_nVisibleArea = 0;
    // The timer starts at zero so that the 150 checked below has to come from this run.
    area->m_nBattleTimer = 0;
    CMessagePlaySong(3, CGameArea::kSongBattle, -1, -1).Run();
    EXPECT_EQ(area->m_nSongType, CGameArea::kSongBattle);
    EXPECT_EQ(area->m_nBattleTimer, 150) << "the battle timer starts";
}

}  // namespace
