// The actions that stage scenes, run by real objects of a loaded area in front of a real world
// screen: the view's scroll steps, simulated clicks reaching the screen's mouse operations, fades,
// visual effects where a target stood, cutscene scripts handing their lines to their actors, the
// cutscene state and the chatter countdown of the world update.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "core/settings/options_store.h"
#include "media/video/display_mode.h"
#include "messages/display/message_pan_view.h"
#include "messages/display/message_shake_screen.h"
#include "messages/display/message_view_interface.h"
#include "messages/message_router.h"
#include "messages/world/message_area_music.h"
#include "messages/world/message_game_state.h"
#include "messages/world/message_script_state.h"
#include "screens/world_fixture.h"
#include "screens/front_end/screen_chapter.h"
#include "script/compiled_script.h"
#include "ui/menus/menu_stack.h"
#include "ui/menus/menu_table.h"
#include "world/area/game_area.h"
#include "world/scripting/script_runner.h"
#include "writers/compiled_script_writer.h"
#include "writers/image_writers.h"

namespace {

// The world screen with its mouse operations recorded instead of handled.
class CRecordingWorld : public CScreenWorld {
public:
    void OnLButtonDown(int x, int y) override { Note("LD", x, y); }
    void OnLButtonUp(int x, int y) override { Note("LU", x, y); }
    void OnLButtonDblClk(int x, int y) override { Note("LL", x, y); }
    void OnRButtonDown(int x, int y) override { Note("RD", x, y); }
    void OnRButtonUp(int x, int y) override { Note("RU", x, y); }
    void OnRButtonDblClk(int x, int y) override { Note("RR", x, y); }
    // Appends one entry to the log, with a space in front only when the log already holds
    // something, so a press and a release at 3,4 read "LD@3,4 LU@3,4" and can be compared with a
    // plain string.
    void Note(const char* what, int x, int y) {
        m_events += (m_events.empty() ? "" : " ") + std::string(what) + "@" + std::to_string(x) + "," + std::to_string(y);
    }
    std::string m_events;
};

constexpr uint8_t kKeeperSpecific = 51;
constexpr uint8_t kNobodySpecific = 99;

class SceneActionsTest : public test::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        // A failed ASSERT in the base set-up only returns from that function, so the failure has
        // to be asked for here, before anything it should have prepared is used.
        ASSERT_FALSE(HasFatalFailure());
        // The recording screen takes the world engine's place before the area is loaded.
        // Recorder() casts World() to this type without a check, so the cast is valid only after
        // this line.
        m_app->m_pEngineWorld = std::make_unique<CRecordingWorld>();
        m_area = LoadedArea(0, "SCENES");
        m_area->m_cSightMap.m_nDefaultSightRadius = 40;
        m_area->m_cSearchMap.Initialize(m_area, "SCENESR");
        Game().m_nVisibleArea = 0;
        m_keeper = NewCreature();
        m_keeper->AddToArea(m_area, CPosition{600, 400}, 0, 0);
        m_keeper->m_objectSpecifier.m_specific = kKeeperSpecific;
        m_actor = Member(0, m_area, CPosition{700, 400});
        m_area->UpdateObjectLists();
    }
    void TearDown() override {
        // A test may end with messages still queued, as the last one does with five. They are
        // dropped while the application, the area and the creatures still stand, before the base
        // class takes its own things down.
        Router().DeleteQueuedMessages();
        WorldTest::TearDown();
    }
    void InstallFiles() override {
        InstallOpenSearchMap("SCENESR");
        CCellAnimationSource dust;
        dust.m_palette.assign(256 * 4, 0xFF);
        CCellFrameSource frame;
        frame.m_nWidth = frame.m_nHeight = 4;
        frame.m_nCenterX = frame.m_nCenterY = 2;
        frame.m_pixels.assign(16, 3);
        dust.m_frames.assign(2, frame);
        dust.m_cycles.assign(1, std::vector<uint16_t>{0, 1});
        Install("override/SCDUST.bam", test::Text(WriteCellAnimation(dust)));
        // Block 1 names nobody; block 2 hands the keeper a wait and a second line; block 3's
        // condition never holds (trigger 0 is no trigger).
        CCompiledScript script;
        // Builds one script block: a response whose first action, 0, only carries the actor's
        // number, followed by the lines meant for that actor. A condition without triggers holds,
        // so a trigger is added just for the block that must fail.
        const auto block = [&](uint8_t actor, std::vector<CScriptAction> rest, bool holds) {
            CScriptResponse response;
            CScriptAction naming(0);
            naming.m_actorSpecifier.m_specific = actor;
            response.AddActionCopy(naming);
            for (const CScriptAction& a : rest) response.AddActionCopy(a);
            CScriptResponseSet set;
            set.AddResponseCopy(response);
            CScriptCondition condition;
            if (!holds) condition.AddTriggerCopy(CScriptTrigger(0x7FFF, 0));
            script.AddBlock(condition, set);
        };
        // The parameters 7, 5 and 9 of action 83 differ so that a handed-over response shows which
        // block it came from: 5 means block 2, 9 means block 3, and a 7 would mean that the block
        // for nobody got through.
        block(kNobodySpecific, {CScriptAction(83, 7)}, true);
        block(kKeeperSpecific, {CScriptAction(83, 5), CScriptAction(121)}, true);
        block(kKeeperSpecific, {CScriptAction(83, 9)}, false);
        std::string text;
        ASSERT_TRUE(WriteCompiledScript(script, text));
        Install("override/SCCUT.bcs", text);
    }

    CMessageRouter& Router() { return m_app->GetMessageRouter(); }
    CRecordingWorld& Recorder() { return static_cast<CRecordingWorld&>(World()); }
    int16_t Step(CGameScriptedObject& actor, CScriptAction action) {
        if (actor.m_currentAction.m_actionID != action.m_actionID) actor.SetCurrentAction(action);
        return actor.ExecuteAction();
    }
    CPosition View() const { return m_area->m_cViewport.GetViewPosition(); }

    CGameArea* m_area = nullptr;
    CGameSprite* m_keeper = nullptr;
    CGameSprite* m_actor = nullptr;
};

// At speed 2 a straight step is 8 across or 6 up or down, and a diagonal one is 6 across and 4 up
// or down. An axis whose remaining distance is small enough is left alone, which decides between
// straight, diagonal and no move.
TEST_F(SceneActionsTest, ScrollingStepsStraightOrDiagonallyAndSpeedZeroJumps) {
    struct SCase {
        const char* what;
        // dx and dy are offsets from the view's start at 500,300, while expected is an absolute
        // view position: 100 and 10 aim at 600,310, and one diagonal step leads to 506,304.
        int32_t dx, dy, speed;
        CPosition expected;
    };
    const SCase cases[] = {
        {"far across and below: diagonal", 100, 10, 2, {506, 304}},
        {"within the fixed 6 below: straight across", 100, 5, 2, {508, 300}},
        {"within 3s above: straight across", 100, -6, 2, {508, 300}},
        {"further above: diagonal up", 100, -7, 2, {506, 296}},
        {"near across, below: straight down", 8, 50, 2, {500, 306}},
        {"near across, above: straight up", -8, -50, 2, {500, 294}},
        {"within one step: no move", 8, 6, 2, {500, 300}},
        {"speed 0 jumps to the point", 300, 200, 0, {800, 500}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        m_area->m_cViewport.SetViewPosition(500, 300, true);
        CScriptAction scroll(CGameScriptedObject::kActionScrollViewToPoint, CPosition{500 + c.dx, 300 + c.dy}, c.speed, 0);
        m_actor->SetCurrentAction(scroll);
        const int16_t result = m_actor->ExecuteAction();
        // The action returns 1 while it has further to go and -1 when it is done. A target 8 and 6
        // away ends at once with the view left at 500,300, not moved onto the point; speed 0 also
        // ends at once, but with the view on the point.
        const bool moved = c.expected.x != 500 || c.expected.y != 300;
        EXPECT_EQ(result, moved && c.speed != 0 ? 1 : -1);
        EXPECT_EQ(View().x, c.expected.x);
        EXPECT_EQ(View().y, c.expected.y);
    }
}

TEST_F(SceneActionsTest, ClicksScrollFirstThenFeedTheWorldScreenAllTheirButtonEventsInOneStep) {
    m_area->m_cViewport.SetViewPosition(0, 0, true);
    const CScriptAction doubleClick(CGameScriptedObject::kActionLeftDoubleClickAtPoint, CPosition{900, 700}, 10, 0);
    m_actor->SetCurrentAction(doubleClick);
    int steps = 0;
    int16_t result = 1;
    // The log is checked at the top of the loop, before the step, so the events of the last step
    // are not seen here but compared after the loop. The limit of 200 ends the test if the action
    // never finishes.
    while (result == 1 && steps < 200) {
        EXPECT_EQ(Recorder().m_events, "") << "no click while the view moves";
        result = m_actor->ExecuteAction();
        ++steps;
    }
    EXPECT_EQ(result, -1);
    EXPECT_GT(steps, 10);
    // Taken after the loop because the conversion depends on where the view stopped, which may be
    // a little short of the point; the click has to land on the point as seen from there.
    const CPosition at = m_area->m_cViewport.WorldToScreen(CPosition{900, 700});
    const std::string p = "@" + std::to_string(at.x) + "," + std::to_string(at.y);
    EXPECT_EQ(Recorder().m_events, "LD" + p + " LU" + p + " LL" + p + " LU" + p);

    // Speed 0: the view is set and the click goes in the same step.
    Recorder().m_events.clear();
    m_area->m_cViewport.SetViewPosition(0, 0, true);
    m_actor->SetCurrentAction(CScriptAction(CGameScriptedObject::kActionLeftClickAtPoint, CPosition{300, 200}, 0, 0));
    EXPECT_EQ(m_actor->ExecuteAction(), -1);
    EXPECT_EQ(View().x, 300);
    // The view's top left corner is put on the point itself, so 300,200 in the world is 0,0 on the
    // screen and the click is recorded there.
    EXPECT_EQ(Recorder().m_events, "LD@0,0 LU@0,0");

    // A right click on the keeper: hover set, the click on it; with no target nothing moves.
    Recorder().m_events.clear();
    m_area->m_nHoverTicks = 9;
    CObjectSpecifier keeper;
    keeper.m_specific = kKeeperSpecific;
    m_actor->SetCurrentAction(CScriptAction(CGameScriptedObject::kActionRightClickOnObject, keeper, 0, 0, 0));
    EXPECT_EQ(m_actor->ExecuteAction(), -1);
    EXPECT_EQ(m_area->m_iHoverObject, m_keeper->m_id);
    EXPECT_EQ(m_area->m_nHoverTicks, 0);
    const CPosition k = m_area->m_cViewport.WorldToScreen(m_keeper->m_pos);
    EXPECT_EQ(Recorder().m_events, "RD@" + std::to_string(k.x) + "," + std::to_string(k.y) + " RU@" +
                                       std::to_string(k.x) + "," + std::to_string(k.y));
    Recorder().m_events.clear();
    const CPosition before = View();
    CObjectSpecifier nobody;
    nobody.m_specific = kNobodySpecific;
    m_actor->SetCurrentAction(CScriptAction(CGameScriptedObject::kActionRightDoubleClickOnObject, nobody, 5, 0, 0));
    EXPECT_EQ(m_actor->ExecuteAction(), -2);
    EXPECT_EQ(View().x, before.x);
    EXPECT_EQ(Recorder().m_events, "");
}

TEST_F(SceneActionsTest, FadesShakesAndTheCutsceneStateGoToEveryMachine) {
    // The three values are cut to their low bytes on the way into the message: 265 is 0x109 and
    // gives 9, 0x1FF gives 0xFF, and 0x102 gives 2.
    m_actor->SetCurrentAction(CScriptAction(CGameScriptedObject::kActionFadeScreenOut, CPosition{265, 0x1FF}, 0x102, 0));
    EXPECT_EQ(m_actor->ExecuteAction(), -1);
    const auto fades = Queued<CMessageFadeScreen>();
    ASSERT_EQ(fades.size(), 1u);
    EXPECT_EQ(fades[0]->m_nDirection, 1);
    EXPECT_EQ(fades[0]->m_nSteps, 9) << "the low byte of 265";
    EXPECT_EQ(fades[0]->m_nExtraA, 0xFF);
    EXPECT_EQ(fades[0]->m_nExtraB, 2);
    // Queued looks at whatever is still in the queue, so it is emptied between the steps to keep
    // the expected counts at one. Pointers from the earlier result must not be used after this.
    Router().DeleteQueuedMessages();

    m_actor->SetCurrentAction(CScriptAction(CGameScriptedObject::kActionShakeAllViews, CPosition{6, 4}, 20, 0));
    EXPECT_EQ(m_actor->ExecuteAction(), -1);
    const auto shakes = Queued<CMessageShakeScreen>();
    ASSERT_EQ(shakes.size(), 1u);
    EXPECT_EQ(shakes[0]->m_nDuration, 20);
    EXPECT_EQ(shakes[0]->m_bForce, 1);
    Router().DeleteQueuedMessages();

    // 121 forbids skipping and enters the cutscene state; 387 allows it; 122 leaves.
    Game().m_bCutsceneSkip = 1;
    // The skip flag falls as soon as the action runs, while the change of the interface state
    // waits in a message; that is why the flag is checked before the message is run and the state
    // after it.
    m_actor->SetCurrentAction(CScriptAction(CGameScriptedObject::kActionEnterCutsceneMode));
    EXPECT_EQ(m_actor->ExecuteAction(), -1);
    EXPECT_EQ(Game().m_bCutsceneSkip, 0);
    // No frame runs in this test, so the message is executed by hand. Queued gives const pointers,
    // hence the cast; the messages stay in the queue and are deleted with it afterwards.
    for (const auto* m : Queued<CMessageCutsceneMode>()) const_cast<CMessageCutsceneMode*>(m)->Run();
    Router().DeleteQueuedMessages();
    EXPECT_EQ(Game().m_nInterfaceState, CScreenWorld::kStateCutscene);
    m_actor->SetCurrentAction(CScriptAction(CGameScriptedObject::kActionAllowCutsceneSkip, 1));
    // A result of -2 does not mean that nothing happened: the flag was 0 after action 121 and is 1
    // now. The effect has to be checked on its own.
    EXPECT_EQ(m_actor->ExecuteAction(), -2);
    EXPECT_EQ(Game().m_bCutsceneSkip, 1);
    m_area->m_cViewport.m_bUserZoom = 0;
    m_actor->SetCurrentAction(CScriptAction(CGameScriptedObject::kActionLeaveCutsceneMode));
    EXPECT_EQ(m_actor->ExecuteAction(), -1);
    EXPECT_EQ(m_area->m_cViewport.m_bUserZoom, 1);
    const auto modes = Queued<CMessageCutsceneMode>();
    ASSERT_EQ(modes.size(), 1u);
    EXPECT_EQ(modes[0]->m_bEnter, 0);
}

TEST_F(SceneActionsTest, AnEffectOnACreaturePlaysWhereItStoodAndDoesNotFollowIt) {
    // Counts the objects other than creatures whose position is exactly the given point, over
    // every layer of the area. The lists are rebuilt first so that a newly added effect is in
    // them; creatures are left out since the keeper itself stands at the first point.
    const auto effectsAt = [&](const CPosition& point) {
        int found = 0;
        m_area->UpdateObjectLists();
        for (int layer = 0; layer < CGameArea::kLayers; ++layer) {
            const CPointerList& list = m_area->m_lLayer[layer];
            for (CPointerList::Position p = list.GetHeadPosition(); p != nullptr;) {
                const CGameEntity* object = FindObjectById(LayerId(list.GetNext(p)));
                if (object != nullptr && object->GetObjectType() != ObjectKind::kCreature && object->m_pos.x == point.x &&
                    object->m_pos.y == point.y)
                    ++found;
            }
        }
        return found;
    };
    const CPosition stood = m_keeper->m_pos;
    ASSERT_EQ(effectsAt(stood), 0);
    CObjectSpecifier keeper;
    keeper.m_specific = kKeeperSpecific;
    CScriptAction effect(CGameScriptedObject::kActionPlayVisualEffectOnObject, keeper, 0, 0, 0);
    effect.m_text1 = "SCDUST";
    m_actor->SetCurrentAction(effect);
    EXPECT_EQ(m_actor->ExecuteAction(), -1);
    // Only the position is changed, 120 to the side, after the effect was placed. An effect tied
    // to the creature would be counted at the new point and be missing at the old one.
    m_keeper->m_pos = CPosition{stood.x + 120, stood.y};
    EXPECT_GT(effectsAt(stood), 0);
    EXPECT_EQ(effectsAt(m_keeper->m_pos), 0);
    // At a point: through the game's runner, which stands in no area, in the visible area; an
    // actor in no area plays nothing.
    const CPosition doorway{1200, 900};
    CScriptRunner* game = CScriptRunner::CScriptRunnerForGame();
    ASSERT_NE(game, nullptr);
    CScriptAction atPoint(CGameScriptedObject::kActionPlayVisualEffectAtPoint, CPosition{doorway.x, doorway.y}, 0, 0);
    atPoint.m_text1 = "SCDUST";
    game->SetCurrentAction(atPoint);
    EXPECT_EQ(game->ExecuteAction(), -1);
    EXPECT_GT(effectsAt(doorway), 0);
    CGameSprite* outside = NewCreature();
    outside->SetCurrentAction(atPoint);
    EXPECT_EQ(outside->ExecuteAction(), -2);
    // No target: nothing plays.
    CObjectSpecifier nobody;
    nobody.m_specific = kNobodySpecific;
    CScriptAction missed(CGameScriptedObject::kActionPlayVisualEffectOnObject, nobody, 0, 0, 0);
    missed.m_text1 = "SCDUST";
    m_actor->SetCurrentAction(missed);
    EXPECT_EQ(m_actor->ExecuteAction(), -2);
}

TEST_F(SceneActionsTest, CutsceneScriptsHandEachBlocksRestToTheActorItsFirstActionNames) {
    CScriptAction cutscene(CGameScriptedObject::kActionRunCutsceneScript, 1);
    cutscene.m_text1 = "SCCUT";
    m_actor->SetCurrentAction(cutscene);
    EXPECT_EQ(m_actor->ExecuteAction(), -1);
    const auto responses = Queued<CMessageQueueResponse>();
    ASSERT_EQ(responses.size(), 1u) << "the block naming nobody and the failing block send nothing";
    EXPECT_EQ(responses[0]->m_targetId, m_keeper->m_id);
    EXPECT_EQ(responses[0]->m_clearFirst, 0);
    // Block 2 was written with three actions; the first only names the actor and is not handed
    // over, so two remain and the one with parameter 5 comes first.
    ASSERT_EQ(responses[0]->m_response.m_actions.size(), 2u);
    EXPECT_EQ(responses[0]->m_response.m_actions[0]->m_actionID, 83);
    EXPECT_EQ(responses[0]->m_response.m_actions[0]->m_parameter1, 5);
    const auto suspends = Queued<CMessageSuspendScripts>();
    ASSERT_EQ(suspends.size(), 1u);
    EXPECT_EQ(suspends[0]->m_targetId, m_keeper->m_id);
    Router().DeleteQueuedMessages();

    // 459 tests no conditions, clears first and replaces the keeper's current action at once.
    m_keeper->SetCurrentAction(CScriptAction(83, 40));
    CScriptAction now(CGameScriptedObject::kActionRunCutsceneScriptNow, 1);
    now.m_text1 = "SCCUT";
    m_actor->SetCurrentAction(now);
    EXPECT_EQ(m_actor->ExecuteAction(), -1);
    const auto handed = Queued<CMessageQueueResponse>();
    // Blocks 2 and 3 both arrive, the latter although its condition fails, which its parameter 9
    // proves. Block 1 still sends nothing, because its number finds no creature.
    ASSERT_EQ(handed.size(), 2u);
    EXPECT_EQ(handed[0]->m_clearFirst, 1);
    EXPECT_EQ(handed[1]->m_response.m_actions[0]->m_parameter1, 9);
    // The queue has not been run yet, so this change comes from the action itself: the running 83
    // is gone before the new lines arrive by message.
    EXPECT_EQ(m_keeper->m_currentAction.m_actionID, 0) << "the empty action";
    Router().DeleteQueuedMessages();

    CScriptAction none(CGameScriptedObject::kActionRunCutsceneScript);
    m_actor->SetCurrentAction(none);
    EXPECT_EQ(m_actor->ExecuteAction(), -2) << "no script named";
}

TEST_F(SceneActionsTest, AChatterCountdownOfFiveHoldsForTheNextFiveWorldUpdates) {
    // The three messages are run directly, not queued, so the counts begin before the first frame.
    // After four updates the chatter hold reads 1 and after the fifth 0; the world mode, with a
    // count of 2, is already on by the fourth.
    CMessageSetChatterTimer(5, -1, -1).Run();
    CMessageSetWorldModeTimer(2, -1, -1).Run();
    CMessageSetWorldMode(1, -1, -1).Run();
    Frames(4);
    EXPECT_EQ(World().m_nBanterHold, 1);
    EXPECT_TRUE(World().IsWorldModeOn()) << "its countdown ran out first";
    Frame();
    EXPECT_EQ(World().m_nBanterHold, 0);
}

TEST_F(SceneActionsTest, ViewMusicMovieTextScreenAndHelpActionsDoWhatTheirIdsSay) {
    // 49: the pan from the view's centre to the point, from the actor to itself.
    m_area->m_cViewport.SetViewPosition(100, 50, true);
    m_actor->SetCurrentAction(CScriptAction(CGameScriptedObject::kActionPanViewToPoint, CPosition{900, 700}, 0x114, 0));
    EXPECT_EQ(m_actor->ExecuteAction(), -1);
    const auto pans = Queued<CMessagePanView>();
    ASSERT_EQ(pans.size(), 1u);
    EXPECT_EQ(pans[0]->m_view.x, 100 + m_area->m_cViewport.GetViewWidth() / 2);
    EXPECT_EQ(pans[0]->m_view.y, 50 + m_area->m_cViewport.GetViewHeight() / 2);
    EXPECT_EQ(pans[0]->m_scroll.x, 900);
    EXPECT_EQ(pans[0]->m_nSpeed, 0x14) << "the speed is a byte";
    EXPECT_EQ(pans[0]->m_area, CResourceName("SCENES"));
    Router().DeleteQueuedMessages();

    // 136, 412, 463-465.
    World().m_nScrollLockId = m_actor->m_id;
    m_actor->SetCurrentAction(CScriptAction(CGameScriptedObject::kActionReleaseScrollLock));
    EXPECT_EQ(m_actor->ExecuteAction(), -1);
    EXPECT_EQ(World().m_nScrollLockId, -1);
    // The flag works the other way round from the parameter: 1 switches the user's zoom off, so
    // m_bUserZoom becomes 0.
    m_actor->SetCurrentAction(CScriptAction(CGameScriptedObject::kActionSetUserZoom, 1));
    EXPECT_EQ(m_actor->ExecuteAction(), -1);
    EXPECT_EQ(m_area->m_cViewport.m_bUserZoom, 0);
    // Store, fit and restore must run in this order: the fit overwrites m_fZoom, and the restore
    // can bring back 1.25 only because it was stored before.
    m_area->m_cViewport.m_fZoom = 1.25f;
    m_actor->SetCurrentAction(CScriptAction(CGameScriptedObject::kActionStoreZoom));
    EXPECT_EQ(m_actor->ExecuteAction(), -2);
    m_actor->SetCurrentAction(CScriptAction(CGameScriptedObject::kActionZoomToFit, CPosition{2000, 768}, 0, 0));
    EXPECT_EQ(m_actor->ExecuteAction(), -2);
    // The smaller of the two ratios is used. With a logical size of 1024 by 768, for example, they
    // would be about 1.95 and 1.0, and the zoom would be 1.0.
    EXPECT_FLOAT_EQ(m_area->m_cViewport.m_fZoom, std::min(2000.0f / g_nLogicalWidth, 768.0f / g_nLogicalHeight));
    m_actor->SetCurrentAction(CScriptAction(CGameScriptedObject::kActionRestoreZoom));
    EXPECT_EQ(m_actor->ExecuteAction(), -2);
    EXPECT_FLOAT_EQ(m_area->m_cViewport.m_fZoom, 1.25f);

    // 187, 359 and 275: the song kind and the song slot go to every machine; the battle song plays.
    m_actor->SetCurrentAction(CScriptAction(CGameScriptedObject::kActionPlayAreaSongKind, CPosition{0, 0}, 3, 4));
    EXPECT_EQ(m_actor->ExecuteAction(), -1);
    m_actor->SetCurrentAction(CScriptAction(CGameScriptedObject::kActionSetAreaSongSlot, CPosition{0, 0}, 7, 0x203));
    EXPECT_EQ(m_actor->ExecuteAction(), -1);
    const auto kinds = Queued<CMessagePlaySong>();
    ASSERT_EQ(kinds.size(), 1u);
    EXPECT_EQ(kinds[0]->m_nKind, 3);
    EXPECT_EQ(kinds[0]->m_nTransition, 4);
    const auto slots = Queued<CMessageSetAreaSong>();
    ASSERT_EQ(slots.size(), 1u);
    EXPECT_EQ(slots[0]->m_area, CResourceName("SCENES"));
    EXPECT_EQ(slots[0]->m_nValue, 7);
    EXPECT_EQ(slots[0]->m_nSlot, 3) << "the low byte of int2";
    Router().DeleteQueuedMessages();
    m_area->m_nBattleTimer = 0;
    m_actor->SetCurrentAction(CScriptAction(CGameScriptedObject::kActionPlayBattleSong));
    EXPECT_EQ(m_actor->ExecuteAction(), -1);
    EXPECT_EQ(m_area->m_nSongType, CGameArea::kSongBattle);
    m_area->m_bSongCycleStarted = 0;
    m_actor->SetCurrentAction(CScriptAction(CGameScriptedObject::kActionStartSongNumber, 2));
    EXPECT_EQ(m_actor->ExecuteAction(), -1);
    EXPECT_EQ(m_area->m_bSongCycleStarted, 1);
    EXPECT_EQ(m_area->m_nSongDelay, 0);
    Router().DeleteQueuedMessages();

    // 167: no movie of the name plays nothing.
    CScriptAction movie(CGameScriptedObject::kActionPlayGameMovieByName);
    movie.m_text1 = "NOMOVIE";
    m_actor->SetCurrentAction(movie);
    EXPECT_EQ(m_actor->ExecuteAction(), -2);
    EXPECT_FALSE(World().m_pendingMovie.IsSet());

    // 199 alone: the chapter screen comes to the front for the text; an empty name does nothing.
    m_app->m_pEngineChapter = std::make_unique<CScreenChapter>();
    // An empty name also returns -1, so the return value says nothing about whether the screen
    // opened; the active engine is compared before and after a name is set.
    CScriptAction text(CGameScriptedObject::kActionOpenTextScreen);
    m_actor->SetCurrentAction(text);
    EXPECT_EQ(m_actor->ExecuteAction(), -1);
    EXPECT_NE(m_app->GetActiveEngine(), m_app->GetEngineChapter());
    text.m_text1 = "SCTEXT";
    m_actor->SetCurrentAction(text);
    EXPECT_EQ(m_actor->ExecuteAction(), -1);
    EXPECT_EQ(m_app->GetActiveEngine(), m_app->GetEngineChapter());
    EXPECT_EQ(m_app->GetEngineChapter()->m_nEngineState, CScreenChapter::kStateChapter);

    // 468 once: the help for the pointer or for touch is shown and the option stored as "0"; then
    // it stays off.
    for (const char* name : {"WORLD_HELP", "WORLD_HELP_TABLET"}) {
        g_uiStagingMenu.m_szName = name;
        ASSERT_TRUE(UIFinishMenu());
    }
    for (const char* touch : {"0", "1"}) {
        const char* help = touch[0] == '1' ? "WORLD_HELP_TABLET" : "WORLD_HELP";
        const char* other = touch[0] == '1' ? "WORLD_HELP" : "WORLD_HELP_TABLET";
        SetOption("Program Options", "Use Touch Actionbar", touch);
        // Set back to 1 in every pass, since the action in the pass before stored 0 and would
        // otherwise show nothing for touch.
        SetOption("Game Options", "Show Actionbar Help", "1");
        m_actor->SetCurrentAction(CScriptAction(CGameScriptedObject::kActionShowActionBarHelp));
        EXPECT_EQ(m_actor->ExecuteAction(), -2);
        EXPECT_EQ(GetOptionInt("Game Options", "Show Actionbar Help", 1), 0);
        EXPECT_TRUE(UIIsMenuOnStack(help)) << help;
        EXPECT_FALSE(UIIsMenuOnStack(other)) << other;
        UIPopMenu(help);
        m_actor->SetCurrentAction(CScriptAction(CGameScriptedObject::kActionShowActionBarHelp));
        EXPECT_EQ(m_actor->ExecuteAction(), -2);
        EXPECT_FALSE(UIIsMenuOnStack(help)) << "shown twice";
    }
    RemoveOption("Program Options", "Use Touch Actionbar");

    // 286 hides the interface only while the hiding setting is on; 287 shows it again.
    for (const int hiding : {0, 1}) {
        m_app->m_bInterfaceHiding = hiding;
        // Each pass starts from a visible interface. The hiding action returns -1 with the setting
        // on or off, so its effect can only be read from UIIsInterfaceHidden.
        UISetInterfaceHidden(0);
        m_actor->SetCurrentAction(CScriptAction(CGameScriptedObject::kActionHideInterface));
        EXPECT_EQ(m_actor->ExecuteAction(), -1);
        EXPECT_EQ(UIIsInterfaceHidden(), hiding != 0) << hiding;
        m_actor->SetCurrentAction(CScriptAction(CGameScriptedObject::kActionShowInterface));
        EXPECT_EQ(m_actor->ExecuteAction(), -1);
        EXPECT_FALSE(UIIsInterfaceHidden()) << hiding;
    }
    m_app->m_bInterfaceHiding = 0;

    // 299-313 and 338: the gates and the hidden interface go to every machine as messages.
    const int16_t gates[] = {CGameScriptedObject::kActionSetChatterTimer, CGameScriptedObject::kActionSetChatterBlock,
                             CGameScriptedObject::kActionSetWorldModeTimer, CGameScriptedObject::kActionSetWorldMode,
                             CGameScriptedObject::kActionSetInterfaceHidden};
    for (int16_t id : gates) {
        m_actor->SetCurrentAction(CScriptAction(id, 7));
        EXPECT_EQ(m_actor->ExecuteAction(), -1) << id;
    }
    // In the order of gates above: entry i is the subtype of the message that action i queues. A
    // new action has to be added to both lists at the same place, and the count of five raised.
    const uint8_t subTypes[] = {0x68, 0x69, 0x6A, 0x6B, 0x7B};
    // Also shows that the movie, text screen, help and hiding actions queued nothing, as the queue
    // was last emptied before them. The test stops here if the count differs, because the loop
    // below reads five entries.
    ASSERT_EQ(Router().GetQueuedCount(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(Router().GetQueued(i)->GetSubType(), subTypes[i]);
        EXPECT_EQ(Router().GetQueued(i)->m_targetId, m_actor->m_id);
    }
}

}  // namespace
