// The per-frame world update over a real game, real areas and the UI fixture's script state.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "core/app/engine_mode.h"
#include "core/types/random.h"
#include "game/object_id_table.h"
#include "media/video/display_mode.h"
#include "messages/world/message_play_sound.h"
#include "messages/creature/message_action_queue.h"
#include "messages/creature/message_play_creature_sound.h"
#include "messages/display/message_dialogue.h"
#include "net/multiplayer_network.h"
#include "rules/duskmantle.h"
#include "rules/rule_book.h"
#include "game/vel_game.h"
#include "resources/names/variable_hash.h"
#include "rules/creature_stats.h"
#include "world/area/game_area.h"
#include "world/objects/game_door.h"
#include "world/objects/scripted/game_scripted_object.h"
#include "screens/world_fixture.h"

namespace {

// An area's script runner that records the triggers it receives and its script runs.
struct RecordingRunner : CGameScriptedObject {
    RecordingRunner() : CGameScriptedObject(ObjectKind::kAreaScriptRunner) {}
    void AddTrigger(const CScriptTrigger& trigger) override {
        triggers.push_back(trigger.m_triggerID);
        CGameScriptedObject::AddTrigger(trigger);
    }
    void ProcessScripts(bool) override { queueAtRun = int(m_actionQueue.size()), ++runs; }
    std::vector<int> triggers;
    int runs = 0;
    int queueAtRun = -1;
};

// A creature that records the clock jumps handed to it.
struct RecordingCreature : CGameSprite {
    bool PassTime(int32_t ticks) override {
        passed.push_back(ticks);
        return true;
    }
    std::vector<int32_t> passed;
};

template <typename T>
T* Register(T* object) {
    int32_t id = -1;
    EXPECT_EQ(GetObjectIdTable().Add(id, object), CObjectIdTable::kDone);
    return object;
}

}  // namespace

namespace test {

using UpdateTest = WorldTest;

TEST_F(UpdateTest, TheClockTicksEverySecondFrameWhileTimeRuns) {
    CGameArea* area = LoadedArea(0, "AR0100");
    Member(0, area);
    CTimerWorld& clock = Game().m_worldTimer;
    clock.m_gameTime = 1;
    clock.m_bActive = 1;
    Frames(10);
    EXPECT_EQ(clock.m_gameTime, 6u);
    clock.m_bActive = 0;
    Frames(10);
    EXPECT_EQ(clock.m_gameTime, 6u);
}

// The area the party has left gives its script runner trigger 274 with its queue cleared, has its
// exit event, locals and doors handled, and is gone in the same frame; the master area stays.
TEST_F(UpdateTest, AnAreaWithoutThePartyIsLeftInTheSameFrame) {
    CGameArea* home = LoadedArea(0, "AR0100");
    Member(0, home);
    CGameArea* left = LoadedArea(3, "AR0200");
    auto* runner = Register(new RecordingRunner());
    runner->AddAction(CScriptAction());
    left->m_iAreaScript = runner->m_id;
    auto* locked = Register(new CGameDoor());
    locked->m_dwFlags = CGameDoor::kFlagOpen | CGameDoor::kFlagLockOnLeave;
    auto* plain = Register(new CGameDoor());
    plain->m_dwFlags = CGameDoor::kFlagOpen;
    locked->AddToArea(left, CPosition{100, 100}, 0, 0);
    plain->AddToArea(left, CPosition{200, 100}, 0, 1);
    left->UpdateObjectLists();
    left->m_spawnIni.ParseText("[locals]\nBridgeRaised=3\nNotAVariable=9\n");
    CVariableRecord variable;
    variable.SetName("BridgeRaised");
    variable.m_nInteger = 1;
    ASSERT_TRUE(Game().m_globalVariables->Add(variable));
    CGameArea* master = LoadedArea(5, "AR0300");
    Game().m_masterArea = CResourceName("AR0300");

    Frame();
    EXPECT_EQ(Game().m_apAreas[3], nullptr);
    EXPECT_EQ(Game().m_apAreas[5], master);
    EXPECT_EQ(Game().m_apAreas[0], home);
    EXPECT_EQ(runner->triggers, std::vector<int>{274});
    EXPECT_EQ(runner->runs, 1);
    EXPECT_EQ(runner->queueAtRun, 0);
    EXPECT_EQ(Game().m_globalVariables->Find("BridgeRaised")->m_nInteger, 3);
    EXPECT_EQ(locked->m_dwFlags, CGameDoor::kFlagLockOnLeave | CGameDoor::kFlagLocked);
    EXPECT_EQ(plain->m_dwFlags, CGameDoor::kFlagOpen);
}

TEST_F(UpdateTest, UnloadingStoresOnlyAreasThatMayBeStored) {
    CGameArea* area = LoadedArea(1, "AR0200");
    Game().m_worldTimer.m_gameTime = 1000;
    struct Case {
        uint8_t flags;
        uint8_t inTransition;
        uint32_t transitionTime;
        int session;  // 0 none, 1 host, 2 client
        bool stored;
    };
    const Case cases[] = {
        {0, 0, 0, 0, true},   {1, 0, 0, 0, false},  {0, 1, 980, 0, false}, {0, 1, 955, 0, true},
        {0, 1, 956, 0, false}, {0, 0, 0, 1, true},   {0, 0, 0, 2, false},
    };
    for (const Case& c : cases) {
        area->m_nFlagsByte = c.flags;
        area->m_bInTransition = c.inTransition;
        area->m_nTransitionTime = c.transitionTime;
        Network().m_bSessionActive = c.session != 0;
        if (c.session != 0) OpenSession(c.session == 1);
        EXPECT_EQ(World().StoresOnUnload(*area), c.stored)
            << int(c.flags) << " " << int(c.inTransition) << " " << c.transitionTime << " " << c.session;
        Network().m_bSessionActive = 0;
    }
}

TEST_F(UpdateTest, UnloadingTheVisibleAreaShowsTheAreaOfAnotherMember) {
    CGameArea* first = LoadedArea(0, "AR0100");
    CGameArea* second = LoadedArea(4, "AR0200");
    Member(0, first);
    Member(1, second);
    Game().SetVisibleArea(0);
    World().UnloadArea(first);
    EXPECT_EQ(Game().m_apAreas[0], nullptr);
    EXPECT_EQ(Game().GetVisibleArea(), second);
}

TEST_F(UpdateTest, AClockJumpReachesOnlyObjectsThisMachineOwns) {
    CGameArea* area = LoadedArea(0, "AR0100");
    Member(0, area);
    auto* own = Register(new RecordingCreature());
    auto* other = Register(new RecordingCreature());
    own->m_ownerPlayerId = 1;
    other->m_ownerPlayerId = 2;
    own->AddToArea(area, CPosition{50, 50}, 0, 0);
    other->AddToArea(area, CPosition{60, 60}, 0, 0);
    area->UpdateObjectLists();
    Game().m_worldTimer.m_gameTime = 7;

    World().m_nPendingTimeStep = 1200;
    Frame();
    EXPECT_EQ(own->passed, std::vector<int32_t>{1200});
    EXPECT_EQ(other->passed, std::vector<int32_t>{1200});
    EXPECT_EQ(World().m_nPendingTimeStep, 0u);

    OpenSession(true, 1, 2);
    World().m_nPendingTimeStep = 950;
    Frame();
    EXPECT_EQ(own->passed, (std::vector<int32_t>{1200, 950}));
    EXPECT_EQ(other->passed, std::vector<int32_t>{1200});
    Network().m_bSessionActive = 0;
}

// The portrait under the mouse hovers in the visible area; a quick-loot id that no longer
// resolves only skips its highlight, and every area still updates.
TEST_F(UpdateTest, HoverAndLootTablesComeFromTheScriptGlobals) {
    CGameArea* visible = LoadedArea(0, "AR0100");
    CGameSprite* member = Member(0, visible);
    CGameArea* others[3] = {LoadedArea(2, "AR0200"), LoadedArea(7, "AR0300"), LoadedArea(11, "AR0400")};
    for (int i = 0; i < 3; ++i) Member(i + 1, others[i]);
    Game().SetVisibleArea(0);

    Run("mouseOverPortrait = 0 mouseOverQuicklootContainer = 12345");
    Frame();
    EXPECT_EQ(visible->m_iHoverObject, member->m_id);
    EXPECT_EQ(visible->m_bHoverFound, 0);
    EXPECT_EQ(Eval("type(loot.groundItems)"), "table");
    for (CGameArea* area : others) EXPECT_EQ(area->m_nHoverTicks, 1);

    auto* container = Register(new CGameEntity(ObjectKind::kContainer));
    container->AddToArea(visible, CPosition{300, 300}, 0, 1);
    visible->UpdateObjectLists();
    Run("mouseOverQuicklootContainer = " + std::to_string(container->m_id));
    Frame();
    EXPECT_EQ(visible->m_iHoverObject, container->m_id);
    EXPECT_EQ(visible->m_iHoverLinked, container->m_id);
    EXPECT_EQ(visible->m_bHoverFound, 1);

    // Behind another screen the hover is not touched.
    visible->m_iHoverObject = -1;
    Frame(false);
    EXPECT_EQ(visible->m_iHoverObject, -1);
}

TEST_F(UpdateTest, TheBoredCheckDrawsAtMostTwiceThePartySize) {
    CGameArea* area = LoadedArea(0, "AR0100");
    CGameSprite* a = Member(0, area);
    CGameSprite* b = Member(1, area);
    CGameSprite* c = Member(2, area);
    // Members that take no orders: the counter keeps its value after 2 x 3 draws.
    // Their own script passes, which draw too, are held off.
    for (CGameSprite* member : {a, b, c}) {
        // The state refresh takes the live specifier from the stored one.
        member->m_objectSpecifier.m_EA = member->m_storedSpecifier.m_EA = 100;
        member->m_scriptsSuspended = 1;
        // The refresh's first full pass draws dice, and so does its heavy part every fifteenth tick.
        member->RefreshState();
        member->m_bEffectsChanged = 0;
        member->m_scriptTick = uint32_t(member->m_id) + 1;
        // Their heartbeat renews the dice every tick: keep it off these frames' draws (after the
        // refresh, which sets the mask from the creature's state).
        member->m_updateMask = 0xFF;
    }
    // No game runner: id 0 is the first member, whose script step draws from the generator too.
    Game().m_nGameScriptRunnerId = -1;
    Game().m_options.m_nBoredTime = 40;
    Game().m_worldTimer.m_bActive = 1;
    Game().m_worldTimer.m_gameTime = 1;
    // The refresh renews the dice at a member's own tick of every 15: keep the frames off those.
    const auto offOwnTick = [&] {
        for (CGameSprite* member : {a, b, c}) member->m_scriptTick = uint32_t(member->m_id) % 15 + 7;
    };
    Frame();  // the first call starts the counter
    World().m_nBoredCount = 40;
    offOwnTick();
    EngineSeed(7);
    Frame();
    EXPECT_EQ(World().m_nBoredCount, 41);
    EngineSeed(7);
    for (int i = 0; i < 6; ++i) EngineRand();
    const uint32_t afterSix = EngineRandState();
    offOwnTick();
    EngineSeed(7);
    Frame();
    EXPECT_EQ(EngineRandState(), afterSix);

    for (CGameSprite* member : {a, b, c}) member->m_objectSpecifier.m_EA = member->m_storedSpecifier.m_EA = 2;
    Frame();
    EXPECT_EQ(World().m_nBoredCount, 40 - 40 / 4);
}

TEST_F(UpdateTest, AnAutoPauseWaitsForTheFadeReleaseAndIsDroppedInSpecialStates) {
    CGameArea* area = LoadedArea(0, "AR0100");
    CGameSprite* member = Member(0, area);
    World().m_nAutoPauseId = member->m_id;
    World().m_nFadeRelease = 5;
    Frame();
    EXPECT_EQ(Game().m_bPaused, 0);
    EXPECT_EQ(World().m_nAutoPauseId, member->m_id);
    Frame();  // the display is not faded out, so the release ended
    EXPECT_EQ(Game().m_bPaused, 1);
    EXPECT_EQ(World().m_nAutoPauseId, -1);

    Game().m_bPaused = 0;
    for (int32_t state : {CScreenWorld::kStateCutscene, CScreenWorld::kStateCutsceneB}) {
        Game().m_nInterfaceState = state;
        World().m_nAutoPauseId = member->m_id;
        Frame();
        EXPECT_EQ(Game().m_bPaused, 0);
        EXPECT_EQ(World().m_nAutoPauseId, -1);
    }
}

// Faded out, the screen fades back in after 300 frames of running time, at once in the
// conversation states.
TEST_F(UpdateTest, TheFadeReleaseFadesBackInAfter300Frames) {
    CGameArea* area = LoadedArea(0, "AR0100");
    Member(0, area);
    m_app->m_pDisplayMode = std::make_unique<CDisplayMode>();
    CDisplayMode& display = *m_app->m_pDisplayMode;
    const auto fadeOut = [&] {
        display.StartFade(true, 4);
        while (!display.IsFadedOut()) display.UpdateFade();
    };
    fadeOut();
    Game().m_worldTimer.m_bActive = 1;
    Frames(299);
    EXPECT_TRUE(display.IsFadedOut());
    Frame();
    EXPECT_FALSE(display.IsFadedOut());

    display.ResetFade();
    fadeOut();
    Game().m_worldTimer.m_bActive = 0;
    Game().m_nInterfaceState = CScreenWorld::kStateDialog;
    Frame();
    EXPECT_FALSE(display.IsFadedOut());
}

TEST_F(UpdateTest, SpeedAdjustmentReducesFlagsBelowTheirThresholdsAtMultiplesOf30) {
    CGameOptions& options = Game().m_options;
    options.m_bAutomatedSpeedAdjustment = 1;
    const uint8_t* flags = Game().m_aDetailFlags;
    struct Case {
        uint32_t updatesPerSecond;  // at 40 a second
        uint32_t gameTime;
        std::vector<int> reduced;
    };
    const Case cases[] = {
        {40, 30, {}},                                  // 100 %
        {30, 60, {11}},                                // 75 %: below 80 only
        {22, 90, {2, 9, 11, 12}},                      // 55 %: below 60, 70 and 80
        {10, 120, {1, 2, 5, 6, 9, 10, 11, 12}},        // 25 %
        {10, 121, {}},                                 // not a multiple of 30
    };
    for (const Case& c : cases) {
        m_app->m_nUpdatesPerSecond = c.updatesPerSecond;
        Game().m_worldTimer.m_gameTime = c.gameTime;
        World().ApplySpeedAdjustment();
        for (int i = 0; i < CVelGame::kDetailFlags; ++i) {
            const bool reduced = std::find(c.reduced.begin(), c.reduced.end(), i) != c.reduced.end();
            const uint8_t expected = reduced ? uint8_t(1 - CVelGame::kDetailDefaults[i]) : CVelGame::kDetailDefaults[i];
            EXPECT_EQ(flags[i], expected) << "flag " << i << " at " << c.updatesPerSecond << "/s, time " << c.gameTime;
        }
    }
    // Off, nothing is reduced even at a multiple of 30; the next frame restores the defaults.
    m_app->m_nUpdatesPerSecond = 10;
    Game().m_worldTimer.m_gameTime = 150;
    World().ApplySpeedAdjustment();
    Game().m_worldTimer.m_gameTime = 151;
    World().ApplySpeedAdjustment();
    for (int i = 0; i < CVelGame::kDetailFlags; ++i) EXPECT_EQ(flags[i], CVelGame::kDetailDefaults[i]);
    options.m_bAutomatedSpeedAdjustment = 0;
    Game().m_worldTimer.m_gameTime = 150;
    World().ApplySpeedAdjustment();
    for (int i = 0; i < CVelGame::kDetailFlags; ++i) EXPECT_EQ(flags[i], CVelGame::kDetailDefaults[i]);
}

TEST_F(UpdateTest, ThePartyLostStartsTheDeathCountdownAndThenTheDeathScreen) {
    CGameArea* area = LoadedArea(0, "AR0100");
    CGameSprite* member = Member(0, area);
    member->m_bActive = 0;
    g_nEngineMode = 1;
    Frame();
    EXPECT_EQ(Game().m_bPartyLost, 1);
    EXPECT_EQ(Game().m_nDeathCountdown, 90);
    EXPECT_EQ(Game().m_nInterfaceState, CScreenWorld::kStateCutscene);
    // The end comes when the countdown stands at 1.
    Frames(88);
    EXPECT_EQ(World().m_bDeathScreenOpen, 0);
    Frame();
    EXPECT_EQ(World().m_bDeathScreenOpen, 1);
    EXPECT_EQ(Game().m_globalVariables->GetInt("Death", 0), 1);
    EXPECT_EQ(Game().m_nInterfaceState, CScreenWorld::kStateDeath);
}

// The party's reactions to a death (the DEATH table: "1" a line of kind 29, "0" none, else sound
// names) and the reaction list that speaks them in turn after a lead of 36 frames.
TEST_F(UpdateTest, DeathReactionsQueueTheirSpeakersAndAreSpokenInTurn) {
    CGameArea* area = LoadedArea(0, "AR0100");
    CGameSprite* hero = Member(0, area);
    CGameSprite* sevrin = Member(1, area, {520, 500});
    CGameSprite* ilse = Member(2, area, {540, 500});
    hero->m_scriptName = CDuskmantle::GetCompanionScriptName(0);
    sevrin->m_scriptName = CDuskmantle::GetCompanionScriptName(1);
    ilse->m_scriptName = CDuskmantle::GetCompanionScriptName(2);
    const std::string column = CDuskmantle::GetCompanionScriptName(0);
    Game().GetRuleBook().m_tabDeath.ParseText("2DA V1.0\n0\n       " + column + "     HOUND\n" +
                                              sevrin->m_scriptName.c_str() + "  SNDA,SNDB  1\n" +
                                              ilse->m_scriptName.c_str() + "    0           0\n");
    std::vector<CScreenWorld::CReaction>& list = World().m_reactions;
    const auto entries = [&] {
        std::string text;
        for (const CScreenWorld::CReaction& entry : list)
            text += std::to_string(entry.m_nCreatureId) + ":" + std::to_string(entry.m_nStarted) + ":" +
                    entry.m_sound.GetText().c_str() + " ";
        return text;
    };
    const std::string lead = "-1:1: ";
    const std::string s = std::to_string(sevrin->m_id);

    // Mode 3, the protagonist (in any case): the listed sounds play at once and the companion's
    // own reaction is queued for its speaker: banter 9 x 41 >> 15 = 0 of companion 1.
    g_nEngineMode = 3;
    EngineSeed(1);
    World().ReactToDeath(CTextString(("  " + column).c_str() + 2));
    EXPECT_EQ(entries(), lead + s + ":0:SMBT1A ");
    EXPECT_EQ(list.front().m_nTime, 36u);
    // The lead holds the list for its 36 frames and a last one; then the reaction goes out, on
    // channel 7 at its speaker.
    m_app->GetMessageRouter().DeleteQueuedMessages();
    for (int frame = 0; frame < 37; ++frame) World().ProcessRemarkQueue();
    EXPECT_EQ(entries(), s + ":0:SMBT1A ");
    World().ProcessRemarkQueue();
    const std::vector<const CMessagePlaySound*> said = Queued<CMessagePlaySound>();
    ASSERT_EQ(said.size(), 1u);
    EXPECT_TRUE(said[0]->m_sound.EqualsText("SMBT1A"));
    EXPECT_EQ(said[0]->m_targetId, sevrin->m_id);
    EXPECT_EQ(int(said[0]->m_nChannel), 7);
    // The world update speaks the list too: the spoken entry goes when its time has run out.
    g_nEngineMode = 0;
    list.front().m_nTime = 0;
    m_app->SelectEngine(&World());
    Game().m_worldTimer.m_bActive = 1;
    Frame();
    EXPECT_EQ(entries(), "");

    // Other modes: a "1" queues the member's line, and the listed sounds are not the dead one's.
    World().ReactToDeath(CTextString("HOUND"));
    EXPECT_EQ(entries(), lead + s + ":0: ");
    list.clear();
    EngineSeed(1);
    World().ReactToDeath(CTextString(column.c_str()));
    EXPECT_EQ(entries(), lead + s + ":0:SNDA ") << "2 x 41 >> 15";
    list.clear();
    // Nobody reacts: a member other than the dead one says a line of kind 28.
    World().ReactToDeath(CTextString("NOBODY"));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_NE(list[1].m_nCreatureId, -1);
    EXPECT_EQ(list[1].m_sound.IsSet(), false);
    // A speaker who left the party says nothing and still holds the list for its time.
    list.clear();
    CScreenWorld::CReaction gone;
    gone.m_nCreatureId = 0x7FFF0000;
    gone.m_nTime = 2;
    gone.m_sound = CResourceName("SNDA");
    list.push_back(gone);
    m_app->GetMessageRouter().DeleteQueuedMessages();
    World().ProcessRemarkQueue();
    World().ProcessRemarkQueue();
    EXPECT_TRUE(Queued<CMessagePlaySound>().empty());
    EXPECT_EQ(list.size(), 1u);
    EXPECT_EQ(list.front().m_nTime, 1u);
    list.clear();
}


// Gives a creature one line in each sound-set kind: kind k's line is 2 x k.
void GiveEveryKindALine(CVelGame& game, CGameSprite& creature) {
    CRuleBook& rules = game.GetRuleBook();
    for (int kind = 0; kind < 50; ++kind) {
        rules.m_nSpeechFirst[kind] = 2 * kind % 100;
        rules.m_nSpeechSecond[kind] = 1;
        creature.m_storedStats.m_soundSet[2 * kind % 100] = uint32_t(1000 + kind);
    }
}

// A timed remark is a line of the kind the speaker's area gives (mode 3 takes the bits in its own
// order), and the member who spoke last is picked again only about one time in ten.
TEST_F(UpdateTest, PartyRemarksTakeTheirKindFromTheAreaAndRarelyRepeatTheSpeaker) {
    CGameArea* area = LoadedArea(0, "AR0100");
    CGameSprite* a = Member(0, area);
    GiveEveryKindALine(Game(), *a);
    Game().m_worldTimer.m_bActive = 1;
    const auto setFlags = [&](uint16_t flags) {
        area->m_header[CGameArea::kAreaTypeField] = uint8_t(flags);
        area->m_header[CGameArea::kAreaTypeField + 1] = uint8_t(flags >> 8);
    };
    const uint32_t day = 12 * 300 * 15, night = 0;  // noon and midnight in game ticks
    struct Case {
        int mode;
        uint16_t flags;
        uint32_t time;
        int kind;  // -1 no remark
    };
    const Case cases[] = {
        {3, 0x1, night, 18},     {3, 0x401, night, 19},   {3, 0x401, day, 18},   {3, 0x4 | 0x8, day, 16},
        {3, 0x8 | 0x10, day, 46}, {3, 0x10 | 0x20, day, 15}, {3, 0x40 | 0x80, day, 45}, {3, 0x80 | 0x100, day, 42},
        {3, 0x100 | 0x200, day, 44}, {3, 0x200, day, 43}, {3, 0x2, day, -1},      {0, 0x10 | 0x8, day, 15},
        {0, 0x20 | 0x8, day, 17}, {0, 0x8 | 0x2, day, 16}, {0, 0x2, day, 18},      {0, 0x2, night, 19},
        {0, 0x1, day, -1},
    };
    for (const Case& c : cases) {
        g_nEngineMode = c.mode;
        setFlags(c.flags);
        Game().m_worldTimer.m_gameTime = c.time + 1;  // off the 600-tick beat: only a forced remark
        World().m_reactions.clear();
        World().m_nLastRemarkSpeakerId = -1;
        World().m_nBoredCount = 5;
        World().m_bForcedRemark = 1;
        World().CheckPartyRemarks();
        const std::string what = "mode " + std::to_string(c.mode) + " flags " + std::to_string(c.flags);
        EXPECT_EQ(World().m_bForcedRemark, 0) << what;
        EXPECT_EQ(World().m_nBoredCount, 0) << what;
        if (c.kind < 0) {
            EXPECT_TRUE(World().m_reactions.empty()) << what;
            continue;
        }
        ASSERT_EQ(World().m_reactions.size(), 1u) << what;
        const CScreenWorld::CReaction& entry = World().m_reactions.front();
        EXPECT_EQ(entry.m_nLine, 2 * c.kind) << what;
        EXPECT_EQ(entry.m_nCreatureId, a->m_id) << what;
        EXPECT_EQ(entry.m_nStarted, 0) << what;
    }
    // Not forced and off the beat, or with the bored counter at 0: nothing.
    World().m_reactions.clear();
    World().m_nBoredCount = 5;
    World().CheckPartyRemarks();
    World().m_bForcedRemark = 1;
    World().m_nBoredCount = 0;
    World().CheckPartyRemarks();
    EXPECT_TRUE(World().m_reactions.empty());

    // Two members, 400 forced remarks: a repeat of the last speaker is rare.
    g_nEngineMode = 3;
    setFlags(0x4);
    CGameSprite* b = Member(1, area, {540, 500});
    GiveEveryKindALine(Game(), *b);
    World().m_reactions.clear();
    EngineSeed(3);
    for (int i = 0; i < 400; ++i) {
        World().m_nBoredCount = 5;
        World().m_bForcedRemark = 1;
        World().CheckPartyRemarks();
    }
    int repeats = 0;
    const std::vector<CScreenWorld::CReaction>& list = World().m_reactions;
    for (size_t i = 1; i < list.size(); ++i) repeats += list[i].m_nCreatureId == list[i - 1].m_nCreatureId;
    EXPECT_GT(list.size(), 150u);
    EXPECT_LT(repeats * 4, int(list.size())) << repeats << " of " << list.size();
    World().m_reactions.clear();
}

// Banter over the INTERACT table: the speaker's line of kind 25 ("i") or 26 ("c") at its offset,
// the listener's answer 32 / 31 once the line is over; "*" opens the conversation (action 168).
TEST_F(UpdateTest, BanterPlaysTheSpeakersLineAndTheListenersAnswer) {
    CGameArea* area = LoadedArea(0, "AR0100");
    CGameSprite* a = Member(0, area);
    CGameSprite* b = Member(1, area, {540, 500});
    a->m_scriptName = CTextString("SPEAKA");
    b->m_scriptName = CTextString("SPEAKB");
    for (CGameSprite* member : {a, b}) {
        member->m_objectSpecifier.m_EA = member->m_storedSpecifier.m_EA = 2;
        GiveEveryKindALine(Game(), *member);
        // The second lines of the kind 25 and kind 26 groups (offset 1 of the markers "i2", "c2").
        member->m_storedStats.m_soundSet[51] = member->m_storedStats.m_soundSet[53] = 7;
    }
    Game().GetRuleBook().m_tabINTERACT.ParseText("2DA V1.0\nNONE\n        SPEAKA  SPEAKB\nSPEAKA  NONE    i2\n"
                                                 "SPEAKB  c2      NONE\n");
    Game().m_worldTimer.m_bActive = 1;
    Game().m_worldTimer.m_gameTime = 1;
    World().m_nBoredCount = 5;
    const int32_t savedSpecial = g_nBanterSpecialProbability;
    g_nBanterSpecialProbability = 0;
    CMessageRouter& router = m_app->GetMessageRouter();
    // Forced attempts until one starts, with the wanted speaker when one is given.
    const auto force = [&](int32_t wanted = -1) {
        for (uint32_t seed = 1; seed < 40; ++seed) {
            router.DeleteQueuedMessages();
            World().m_nBanterSpeakerId = World().m_nBanterListenerId = -1;
            World().m_nBanterStep = 0;
            World().m_nLastBanterSpeakerId = -1;
            World().m_bForcedBanter = 1;
            World().m_nBoredCount = 5;
            // Seeds far apart: the generator's first draws after small seeds are all small.
            EngineSeed(seed * 100003u);
            World().CheckPartyBanter();
            if (World().m_nBanterSpeakerId != -1 && (wanted == -1 || World().m_nBanterSpeakerId == wanted)) return;
        }
    };

    g_nEngineMode = 3;
    for (CGameSprite* speaker : {a, b}) {
        force(speaker->m_id);
        ASSERT_EQ(World().m_nBanterSpeakerId, speaker->m_id);
        const bool aSpeaks = speaker == a;
        CGameSprite* listener = aSpeaks ? b : a;
        EXPECT_EQ(World().m_nBanterListenerId, listener->m_id);
        EXPECT_STREQ(World().m_banterInterjection.c_str(), aSpeaks ? "i" : "c");
        EXPECT_EQ(World().m_nBanterLineOffset, 1);
        World().UpdateBanterSteps();
        const auto lines = Queued<CMessagePlayCreatureSound>();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0]->m_targetId, speaker->m_id);
        EXPECT_EQ(lines[0]->m_nLine, (aSpeaks ? 2 * 25 : 2 * 26) + 1);
        EXPECT_EQ(World().m_nBanterStep, 1);
        const int target = World().m_nBanterTarget;
        router.DeleteQueuedMessages();
        for (int frame = 1; frame < std::max(1, target); ++frame) World().UpdateBanterSteps();
        EXPECT_TRUE(Queued<CMessagePlaySoundSetEntry>().empty()) << "the answer waits for the line";
        World().UpdateBanterSteps();
        const auto answers = Queued<CMessagePlaySoundSetEntry>();
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0]->m_targetId, listener->m_id);
        EXPECT_EQ(int(answers[0]->m_nLine), aSpeaks ? 32 : 31);
        EXPECT_EQ(answers[0]->m_nExtra, 1);
        EXPECT_EQ(World().m_nBanterSpeakerId, -1);
        EXPECT_EQ(World().m_nBanterStep, 0);
    }

    // The world update runs a forced banter (mode 0: the nearest member listens, the cell "i2" is
    // no marker there, so the speaker's line is of kind 27 and ends the banter at once).
    g_nEngineMode = 0;
    m_app->SelectEngine(&World());
    Game().m_worldTimer.m_gameTime = 1;
    for (uint32_t seed = 1; seed < 40 && Queued<CMessagePlayCreatureSound>().empty(); ++seed) {
        router.DeleteQueuedMessages();
        EngineSeed(seed * 100003u);
        World().m_bForcedBanter = 1;
        World().m_nLastBanterSpeakerId = -1;
        Game().m_worldTimer.m_bActive = 1;
        Frame();
    }
    const auto spoken = Queued<CMessagePlayCreatureSound>();
    ASSERT_EQ(spoken.size(), 1u);
    EXPECT_EQ(spoken[0]->m_nLine, 2 * 27);
    EXPECT_EQ(World().m_nBanterSpeakerId, -1);
    EXPECT_EQ(World().m_nBanterStep, 0);
    g_nEngineMode = 3;

    // The special banter: "*" inserts action 168 toward the listener.
    g_nBanterSpecialProbability = 100;
    force();
    ASSERT_NE(World().m_nBanterSpeakerId, -1);
    EXPECT_STREQ(World().m_banterInterjection.c_str(), "*");
    World().UpdateBanterSteps();
    const auto inserted = Queued<CMessageInsertAction>();
    ASSERT_EQ(inserted.size(), 1u);
    EXPECT_EQ(inserted[0]->m_action.m_actionID, 168);
    EXPECT_EQ(inserted[0]->m_targetId, World().m_nLastBanterSpeakerId);
    EXPECT_EQ(World().m_nBanterSpeakerId, -1);
    g_nBanterSpecialProbability = 0;

    // Never in engine mode 2, on a session client, in the conversation state or with an enemy in
    // sight.
    struct Case {
        const char* what;
        std::function<void(bool)> set;
    };
    CGameSprite* enemy = NewCreature();
    enemy->m_objectSpecifier.m_EA = enemy->m_storedSpecifier.m_EA = 255;
    const Case cases[] = {
        {"engine mode 2", [](bool on) { g_nEngineMode = on ? 2 : 3; }},
        {"client", [&](bool on) {
             m_app->GetNetwork().m_bSessionActive = on;
             m_app->GetNetwork().m_bHosting = 0;
         }},
        {"state 1282", [&](bool on) { Game().m_nInterfaceState = on ? 1282 : -1; }},
        {"enemy", [&](bool on) {
             if (on) enemy->AddToArea(area, {520, 520}, 0, 0);
             else enemy->RemoveFromArea();
             area->UpdateObjectLists();
         }},
    };
    for (const Case& c : cases) {
        c.set(true);
        force();
        EXPECT_EQ(World().m_nBanterSpeakerId, -1) << c.what;
        c.set(false);
        force();
        EXPECT_NE(World().m_nBanterSpeakerId, -1) << c.what << " off";
    }
    World().m_nBanterSpeakerId = World().m_nBanterListenerId = -1;
    g_nBanterSpecialProbability = savedSpecial;
}

}  // namespace test
