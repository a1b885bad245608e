// The world screen's lifecycle, its small virtual operations and its activation on the menu stack.
#include <gtest/gtest.h>

#include "core/app/engine_mode.h"
#include "game/object_id_table.h"
#include "world/area/game_area.h"
#include "screens/world_fixture.h"

namespace test {

using WorldScreenTest = WorldTest;

// A fresh screen shows what construction sets. The fixture's world is then dirtied field by field,
// so that each start value found after OnGameStarted must have been written by that call.
TEST_F(WorldScreenTest, ConstructionAndGameStartGiveTheStartValues) {
    CScreenWorld fresh;
    EXPECT_EQ(fresh.m_nPauseBroadcastCountdown, 90);
    EXPECT_EQ(fresh.m_nPendingChapter, 255);
    EXPECT_EQ(fresh.m_aPendingRest[2], 1);
    EXPECT_EQ(fresh.m_pConversation, &fresh.m_dialogue);
    EXPECT_EQ(fresh.m_nScrollLockId, -1);
    EXPECT_EQ(fresh.m_nAutoPauseId, -1);
    EXPECT_EQ(fresh.GetNumVirtualKeys(), 104);

    CScreenWorld& world = World();
    // The exception among the dirtied fields: game start leaves this countdown alone, so 17
    // survives, and the 90 seen above comes from construction only.
    world.m_nPauseBroadcastCountdown = 17;
    world.m_nPendingChapter = 4;
    world.m_aPendingRest[2] = 9;
    world.m_nScrollLockId = 33;
    world.m_nBoredCount = 500;
    world.m_bHighlight = true;
    world.m_nFadeRelease = 12;
    world.m_pConversation = nullptr;
    world.m_lstRemarks.AddTail(new CObjectBase());
    // The script holds its own copy of the highlight switch, so it is dirtied too; game start has
    // to clear both sides.
    Run("highlightButtonToggle = 1");
    world.OnGameStarted();
    EXPECT_EQ(world.m_nPauseBroadcastCountdown, 17);
    EXPECT_EQ(world.m_nPendingChapter, 255);
    EXPECT_EQ(world.m_aPendingRest[2], 1);
    EXPECT_EQ(world.m_nScrollLockId, -1);
    EXPECT_EQ(world.m_nBoredCount, 0);
    EXPECT_FALSE(world.m_bHighlight);
    EXPECT_EQ(world.m_nFadeRelease, 0);
    EXPECT_EQ(world.m_pConversation, &world.m_dialogue);
    EXPECT_TRUE(world.m_lstRemarks.IsEmpty());
    EXPECT_EQ(Eval("highlightButtonToggle"), "0");
}

TEST_F(WorldScreenTest, TheGameEndWritesTheScriptGlobals) {
    Run("worldMessageBoxText = 'x' worldMessageBoxLength = 3 showJournal = 1 textflashes = {1} dialogTable = {2}");
    for (int mode : {3, 1}) {
        g_nEngineMode = mode;
        World().OnGameEnded();
        // Five values are joined but only four zeros are expected, because the text must be empty.
        // Before the call the same expression would give "x3111". The # operator also needs both
        // names to still hold tables, so nil would not pass.
        EXPECT_EQ(Eval("worldMessageBoxText .. worldMessageBoxLength .. showJournal .. #textflashes .. #dialogTable"),
                  "0000");
        EXPECT_EQ(Calls(), mode == 3 ? "" : "Velmora_SetBackground BACKGROUND");
    }
}

TEST_F(WorldScreenTest, KeyStatesAndArrowRepeat) {
    CScreenWorld& world = World();
    // 0x1FF has nine bits set; only the low eight are kept, which gives 0xFF.
    world.OnCtrl(0x1FF);
    EXPECT_EQ(world.GetCtrl(), 0xFF);
    world.OnShift(5);
    world.OnCapsLock(3);
    EXPECT_EQ(world.GetShift(), 5);
    EXPECT_EQ(world.GetCapsLock(), 3);

    world.SetFastArrowKeyRepeat();
    int arrows = 0;
    for (int i = 0; i < world.GetNumVirtualKeys(); ++i) {
        const CKeyBinding& key = world.GetVirtualKeys()[i];
        // The inclusive range spans four key codes, one for each arrow.
        const bool arrow = key.m_nKey >= 0x4000004F && key.m_nKey <= 0x40000052;
        if (!arrow) continue;
        ++arrows;
        EXPECT_EQ(key.m_nRepeatDelay, 1);
        EXPECT_EQ(key.m_nRepeatRate, 1);
    }
    // Without this count the loop would also pass if no arrow key were bound at all.
    EXPECT_EQ(arrows, 4);
    world.ResetArrowKeyRepeat();
    for (int i = 0; i < world.GetNumVirtualKeys(); ++i) {
        const CKeyBinding& key = world.GetVirtualKeys()[i];
        if (key.m_nKey < 0x4000004F || key.m_nKey > 0x40000052) continue;
        // The reset goes back to the application's current repeat settings, not to fixed numbers.
        EXPECT_EQ(key.m_nRepeatDelay, m_app->m_nKeyRepeatDelay);
        EXPECT_EQ(key.m_nRepeatRate, m_app->m_nKeyRepeatRate);
    }
}

TEST_F(WorldScreenTest, TheSelectedCharacterFallsBackToTheFirstOwnMember) {
    CGameArea* area = LoadedArea(0, "AR0100");
    CGameSprite* first = Member(0, area);
    CGameSprite* second = Member(1, area);
    CGameSprite* third = Member(2, area);
    CScreenWorld& world = World();

    // The list carries the object id itself in a pointer-sized slot, so an entry must never be
    // dereferenced. The result checked next is the party slot, 2, not that id.
    Game().m_selectedGroup.m_lstMembers.AddTail(reinterpret_cast<void*>(intptr_t(third->m_id)));
    EXPECT_EQ(world.GetSelectedCharacter(), 2);
    EXPECT_EQ(world.m_nSelectedCharacter, 2);
    Game().m_selectedGroup.m_lstMembers.RemoveAll();
    EXPECT_EQ(world.GetSelectedCharacter(), 0);

    // The local player is number 2 here. Members 1 and 2 both belong to it and the lower slot
    // wins; once neither does, the answer falls back to slot 0.
    OpenSession(false, 2, 1);
    first->m_ownerPlayerId = 1;
    second->m_ownerPlayerId = 2;
    third->m_ownerPlayerId = 2;
    EXPECT_EQ(world.GetSelectedCharacter(), 1);
    second->m_ownerPlayerId = third->m_ownerPlayerId = 1;
    EXPECT_EQ(world.GetSelectedCharacter(), 0);
    Network().m_bSessionActive = 0;

    // A portrait selects only a member that lives.
    second->SetStoredHitPoints(10);
    // The selection was emptied above, so the id found afterwards can only come from this click.
    world.OnPortraitLClick(1);
    EXPECT_EQ(Game().m_selectedGroup.GetFirstId(), second->m_id);
}

// Activation pushes the menus of the running game; deactivation pops them and stops time only
// outside a session.
TEST_F(WorldScreenTest, ActivationAndDeactivationOnTheMenuStack) {
    CGameArea* area = LoadedArea(0, "AR0100");
    Member(0, area);
    CScreenWorld& world = World();
    for (int mode : {1, 3}) {
        g_nEngineMode = mode;
        // Set again on each pass, because the deactivation that ends the pass stops the clock.
        Game().m_worldTimer.m_bActive = 1;
        world.EngineActivated();
        EXPECT_EQ(Stack(), mode == 3 ? "WORLD_ACTIONBAR" : "textflash,WORLD_ACTIONBAR");
        EXPECT_EQ(Calls(), "Velmora_SetBackground nil");
        EXPECT_EQ(m_app->m_bWorldActive, 1);
        world.EngineDeactivated();
        EXPECT_EQ(Stack(), "");
        // Reading the calls also empties the record, so this shows only what deactivation did.
        EXPECT_EQ(Calls(), "popSidebars");
        EXPECT_EQ(Game().m_worldTimer.m_bActive, 0);
        EXPECT_EQ(m_app->m_bWorldActive, 0);
    }

    OpenSession(true);
    world.EngineActivated();
    // The activated area's first frame lets the clock run again.
    Game().m_worldTimer.m_bActive = 1;
    world.EngineDeactivated();
    EXPECT_EQ(Game().m_worldTimer.m_bActive, 1);
    Network().m_bSessionActive = 0;
    // Drops the calls recorded during the session, so that the empty check below covers only the
    // activation with the death screen open.
    Calls();

    // With the death screen open the action bar stays away and the death menu comes.
    world.m_bDeathScreenOpen = 1;
    world.EngineActivated();
    EXPECT_EQ(Stack(), "WORLD_DEATH");
    EXPECT_EQ(Calls(), "");
    world.EngineDeactivated();
    EXPECT_EQ(Stack(), "");
}

TEST_F(WorldScreenTest, TheHighlightAndTheScrollLockAccessors) {
    CGameArea* area = LoadedArea(0, "AR0100");
    CGameSprite* member = Member(0, area);
    CScreenWorld& world = World();
    world.SetHighlightEnabled(true);
    EXPECT_TRUE(world.HighlightEnabled());
    EXPECT_EQ(Eval("highlightButtonToggle"), "1");

    world.LockScrollSelected();
    EXPECT_EQ(world.m_nScrollLockId, member->m_id);
    EXPECT_TRUE(world.GetScrollLocked());
    // The argument reads backwards: false parks the locked id in m_nSuspendedScrollLockId, and
    // true puts it back and resets the parked id to -1.
    world.SuspendScrollLock(false);
    EXPECT_FALSE(world.GetScrollLocked());
    world.SuspendScrollLock(true);
    EXPECT_EQ(world.m_nScrollLockId, member->m_id);
    EXPECT_EQ(world.m_nSuspendedScrollLockId, -1);
    // The same call works as a toggle: with the lock already held, it releases it.
    world.LockScrollSelected();
    EXPECT_FALSE(world.GetScrollLocked());
}

}  // namespace test
