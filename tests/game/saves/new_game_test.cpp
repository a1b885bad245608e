// A new game's pieces: campaigns and their start values, the protagonist, the party slots.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <climits>
#include <cstdlib>
#include <memory>
#include <set>
#include <cstring>
#include <vector>
#include <string>

#include "game/game_fixture.h"
#include "core/app/engine_mode.h"
#include "game/saves/game_file_layout.h"
#include "game/object_id_table.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/names/variable_hash.h"
#include "writers/game_file_writer.h"
#include "resources/text/string_table.h"
#include "messages/message_router.h"
#include "rules/duskmantle.h"
#include "rules/item_instance.h"
#include "rules/rule_book.h"
#include "rules/shop.h"
#include "creature/casting/creature_spells.h"
#include "ui/menus/menu_stack.h"
#include "ui/menus/menu_table.h"
#include "script/script_action.h"
#include "world/area/game_area.h"
#include "world/objects/game_container.h"
#include "screens/create_char/screen_create_char.h"
#include "screens/panels/screen_inventory.h"
#include "screens/world/screen_world.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"

namespace {

class NewGameTest : public test::GameTest {
protected:
    // If the lookup finds nothing and leaves the value alone, the placeholder comes back, so a
    // token that was not set can be told from one set to an empty text.
    std::string Token(const char* name) {
        CTextString value("<unset>");
        m_app->GetStringTable().GetTokens().Lookup(name, value);
        return value.c_str();
    }
    // Reads the counter that the test's own buildQuestsTable raises. An undefined global would
    // read as 0, because lua_tointeger gives 0 for nil.
    int Quests() {
        lua_getglobal(L, "quests");
        const int count = int(lua_tointeger(L, -1));
        lua_pop(L, 1);
        return count;
    }
    // Makes an id stale: the object is looked up while the id still resolves, taken out of the
    // table, and then deleted, so that the table is not left with a pointer to freed memory.
    // Pointers to the object held by the caller are dangling afterwards.
    void Forget(int32_t id) {
        CGameEntity* object = FindObjectById(id);
        ASSERT_EQ(GetObjectIdTable().Remove(id), CObjectIdTable::kDone);
        delete object;
    }
    // Asks the rule book which start-area table is in force by reading its area name; the
    // coordinates are dropped.
    std::string StartArea() {
        CResourceName area;
        int32_t x = 0, y = 0;
        Game().GetRuleBook().GetStartArea(area, x, y);
        return area.GetText().c_str();
    }
};

TEST_F(NewGameTest, CampaignsLoadTheirStartValuesAndAnUnknownOrEmptyNameLeavesThem) {
    // The two campaigns name their own start-area tables. "roadstrtmore" is longer than a resource
    // name, and its first eight letters lead to ROADSTRT, whatever the letter case.
    Install("override/CAMPAIGN.2da",
            "2DA V1.0\n*\n         DESCRIPTION STARTARE\nLONGROAD road        roadstrtmore\nTEXTY    texty       TEXTSTRT\n");
    // These are the values without a campaign. They differ from those in the other two tables, so
    // a result shows which table it came from.
    Install("override/STARTARE.2da",
            "2DA V1.0\n0\n                VALUE\nSTART_AREA      HOMEAREA\nSTART_XP        1000\n"
            "START_XP_CAP    2000\nSTART_MP_XP     3000\nSTART_MP_XP_CAP 4000\n");
    Install("override/ROADSTRT.2da",
            "2DA V1.0\n0\n                VALUE\nSTART_AREA      ROADAREA\nSTART_XP        0\n"
            "START_XP_CAP    5000\nSTART_MP_XP     0\nSTART_MP_XP_CAP 99999999999\n");
    Install("override/TEXTSTRT.2da",
            "2DA V1.0\n0\n            VALUE\nSTART_XP    plenty\nSTART_XP_CAP -12\nSTART_MP_XP 7\n");
    Install("override/PARTYSET.2da", "2DA V1.0\n*\n  CHAR\n0 HEROONE\n");
    Start();
    CVelGame& g = Game();
    EXPECT_EQ(g.SetCampaign("LONGROAD"), 1);
    EXPECT_EQ(std::string(g.m_sCampaign.c_str()), "LONGROAD");
    EXPECT_EQ(g.m_bCampaignSet, 1);
    EXPECT_EQ(StartArea(), "ROADAREA") << "the start-area table's name is cut to eight characters";
    EXPECT_EQ(g.m_nStartXP, 0) << "START_XP 0 sets 0";
    EXPECT_EQ(g.m_nStartXPCap, 5000);
    // Neither table holds 2500000: it is what the game had before the call, which a 0 in this row
    // leaves in place.
    EXPECT_EQ(g.m_nStartMPXP, 2500000) << "START_MP_XP 0 keeps the value";
    // 99999999999 does not fit 32 bits and becomes 2147483647.
    EXPECT_EQ(g.m_nStartMPXPCap, INT32_MAX) << "a huge number is held at its limit";

    // A text cell keeps its value; a missing row reads the default "0", which sets 0 or, for the
    // expansion values, keeps.
    EXPECT_EQ(g.SetCampaign("TEXTY"), 1);
    // "plenty" is no number, so the 0 from the previous campaign stays.
    EXPECT_EQ(g.m_nStartXP, 0);
    // A negative number is taken as it stands; just the text cell and the zero expansion values
    // are passed over.
    EXPECT_EQ(g.m_nStartXPCap, -12);
    EXPECT_EQ(g.m_nStartMPXP, 7);
    // TEXTSTRT has no START_MP_XP_CAP row, so the limit set by the previous campaign is carried
    // over.
    EXPECT_EQ(g.m_nStartMPXPCap, INT32_MAX);

    // "" leaves every campaign: the tables and the values are the defaults again.
    EXPECT_EQ(g.SetCampaign(""), 0);
    EXPECT_TRUE(g.m_sCampaign.IsEmpty());
    EXPECT_EQ(g.m_bCampaignSet, 0);
    EXPECT_EQ(StartArea(), "HOMEAREA");
    EXPECT_EQ(g.m_nStartXP, 1000);
    EXPECT_EQ(g.m_nStartMPXPCap, 4000);

    // Enters a campaign again, so that the unknown name has something to leave.
    g.SetCampaign("LONGROAD");
    // The first round leaves LONGROAD, the second begins with no campaign set; both must end in
    // the same default state and return 0.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(g.SetCampaign("NOWHERE"), 0) << round;
        EXPECT_TRUE(g.m_sCampaign.IsEmpty());
        EXPECT_EQ(StartArea(), "HOMEAREA");
    }

    g.LoadStartPartyTable("PARTYSET");
    ASSERT_NE(g.m_startPartyTable, nullptr);
    EXPECT_EQ(std::string(g.m_startPartyTable->GetAt("CHAR", "0").c_str()), "HEROONE");
}

TEST_F(NewGameTest, SetProtagonistSetsTokensAndTheIdOnlyForACreatureThatResolves) {
    // The stub stands in for the script's own builder and counts how often the game calls it.
    Script("quests = 0 function buildQuestsTable() quests = quests + 1 end");
    Start();
    CVelGame& g = Game();
    CGameSprite* hero = NewCreature();
    hero->m_name = "Ondrel";
    // With no string number given, the creature's name comes from m_name, which the test can
    // predict.
    hero->m_storedStats.m_nNameStrRef = 0xFFFFFFFF;
    CGameSprite* gone = NewCreature();
    // The id is saved before Forget deletes the creature, since it could not be read from the
    // object afterwards.
    const int32_t goneId = gone->m_id;
    Forget(goneId);

    g.SetProtagonist(hero->m_id);
    EXPECT_EQ(Token("CHARNAME"), "Ondrel");
    EXPECT_EQ(g.m_nStoredLeaderId, hero->m_id);
    EXPECT_EQ(Quests(), 1) << "the quest table is rebuilt once per call";

    // Replaces the token by a marker, so a call that should change nothing would be caught even if
    // it wrote the same name again.
    g.SetToken("CHARNAME", "kept");
    for (int32_t id : {goneId, -1}) {
        g.SetProtagonist(id);
        EXPECT_EQ(Token("CHARNAME"), "kept") << id;
        EXPECT_EQ(g.m_nStoredLeaderId, hero->m_id) << id;
    }
    // Ids that do not resolve must return before the quest table is rebuilt, so the count stays at
    // one.
    EXPECT_EQ(Quests(), 1);
}

TEST_F(NewGameTest, AMissingOrFailingQuestTableBuilderIsOnlyLogged) {
    Start();
    CGameSprite* hero = NewCreature();
    test::LogCapture log;
    // No buildQuestsTable exists yet, so the call fails inside Lua; the game has to log the
    // function's name and carry on.
    Game().SetProtagonistTokens(*hero);
    EXPECT_TRUE(log.Contains("buildQuestsTable"));
    // Clears the first message so that the next check can be met by the second failure alone.
    log.Clear();
    Script("function buildQuestsTable() error('no quests here') end");
    Game().SetProtagonistTokens(*hero);
    EXPECT_TRUE(log.Contains("no quests here"));
    EXPECT_NE(Token("PRO_HESHE"), "<unset>") << "the tokens are set before the call";
}

TEST_F(NewGameTest, SetReputationMultipliesByTenAndClampsOnRequest) {
    Start();
    // The value is multiplied first and then held between 10 and 200 if asked: 25 gives 250 and is
    // cut to 200, 0 is raised to 10, and without the clamp both 250 and 0 are stored unchanged.
    const struct {
        int32_t value;
        bool clamp;
        int16_t stored;
    } cases[] = {{25, true, 200}, {0, true, 10}, {0, false, 0}, {12, true, 120}, {25, false, 250}};
    for (const auto& c : cases) {
        Game().SetReputation(c.value, c.clamp);
        EXPECT_EQ(Game().m_nReputation, c.stored) << c.value << " " << c.clamp;
    }
}

TEST_F(NewGameTest, PartyOrderSlotsTakeAnIdOnlyWhenEmpty) {
    Start();
    CVelGame& g = Game();
    EXPECT_EQ(g.SetPartyOrderSlot(2, 41), 1);
    // The second id is refused and the first one kept, so a caller has to look at the result
    // before counting on the slot.
    EXPECT_EQ(g.SetPartyOrderSlot(2, 42), 0);
    EXPECT_EQ(g.m_aPartyIds[2], 41);
    // Slots run from 0 to 5; an index on either side of that range returns 0, the same answer as a
    // taken slot.
    EXPECT_EQ(g.SetPartyOrderSlot(6, 43), 0);
    EXPECT_EQ(g.SetPartyOrderSlot(-1, 43), 0);
}

TEST_F(NewGameTest, RebuildCompactsBothArraysAndAStaleIdCountsAsEmpty) {
    Start();
    CVelGame& g = Game();
    CGameSprite* a = NewCreature();
    CGameSprite* stale = NewCreature();
    CGameSprite* b = NewCreature();
    const int32_t staleId = stale->m_id;
    // Member a is not yet marked as being in the party, so the rebuild stamps this time on it.
    // Member b is marked already and has to keep its join time of 5.
    g.m_worldTimer.m_gameTime = 700;
    b->m_partyStatistics.m_bInParty = 1;
    b->m_partyStatistics.m_nJoinTime = 5;
    // Gaps, a live id, an id about to go stale and a second live id, so that one call shows both
    // the closing of gaps and the dropping of dead ids.
    const int32_t order[] = {-1, a->m_id, staleId, b->m_id, -1, -1};
    for (int slot = 0; slot < 6; ++slot) g.m_aPartyIds[slot] = order[slot];
    // Done after the array is filled, so the rebuild meets an id that looks valid but finds no
    // object.
    Forget(staleId);

    g.RebuildPartySlots();
    // From {-1, a, stale, b, -1, -1} the two live ids move to the front in their old order, and
    // both arrays end up the same.
    const int32_t expected[] = {a->m_id, b->m_id, -1, -1, -1, -1};
    for (int slot = 0; slot < 6; ++slot) {
        EXPECT_EQ(g.m_aPartyIds[slot], expected[slot]) << slot;
        EXPECT_EQ(g.m_aPortraitIds[slot], expected[slot]) << slot;
    }
    EXPECT_EQ(g.m_nCharacterCount, 2);
    EXPECT_EQ(a->m_partyStatistics.m_nJoinTime, 700u) << "the in-party clock starts";
    EXPECT_EQ(b->m_partyStatistics.m_nJoinTime, 5u) << "once";
    // Members belong to the game: placed in an area they become its viewers, and no removal time
    // or area change takes them.
    EXPECT_TRUE(a->m_bGlobal && b->m_bGlobal);
}

TEST_F(NewGameTest, OnAHostOnlyTakenSlotsJoinAndTheirSettingsMoveAlong) {
    Start();
    OpenSession(true);
    CVelGame& g = Game();
    CMultiplayerSettings& s = g.m_multiplayerSettings;
    CGameSprite* waiting = NewCreature();
    CGameSprite* taken = NewCreature();
    g.m_aPartyIds[1] = waiting->m_id;
    g.m_aPartyIds[4] = taken->m_id;
    // Status 2 keeps the creature in slot 1 out of the party although it exists, while status 1
    // lets the one in slot 4 in.
    s.m_characterStatus[1] = 2;
    s.m_characterStatus[4] = 1;
    s.m_characterOwners[4] = 1;  // the host's own player
    // Slot 5 has settings but no creature. The rebuild has to clear them, or a later occupant
    // would inherit another player's settings.
    s.m_characterOwners[5] = 2;
    s.m_characterReady[5] = 1;

    g.RebuildPartySlots();
    EXPECT_EQ(g.m_aPortraitIds[0], taken->m_id);
    EXPECT_EQ(g.m_aPartyIds[0], taken->m_id);
    EXPECT_EQ(g.m_aPartyIds[1], -1) << "a slot whose status is not 1 is left out";
    EXPECT_EQ(g.m_nCharacterCount, 1);
    EXPECT_EQ(s.m_characterOwners[0], 1);
    EXPECT_EQ(s.m_characterStatus[0], 1);
    EXPECT_EQ(s.m_characterReady[0], 1);
    // Places behind the last member are reset, among them slot 4, whose settings have moved to
    // place 0 and must not remain in two places.
    for (int place = 1; place < 6; ++place) {
        EXPECT_EQ(s.m_characterOwners[place], 0) << place;
        EXPECT_EQ(s.m_characterStatus[place], 0) << place;
        EXPECT_EQ(s.m_characterReady[place], 0) << place;
    }
}

}  // namespace

namespace {

class SelectionTest : public test::GameTest {
protected:
    // Enters a creature in both party arrays, as a rebuild would, and raises the count to cover
    // its place: place 2 makes the count at least 3, and a lower place does not reduce it. The
    // area pointer is set directly, without adding the creature to the area's own lists.
    CGameSprite* Member(int place, CGameArea* area) {
        CGameSprite* creature = NewCreature();
        creature->m_pArea = area;
        Game().m_aPortraitIds[place] = creature->m_id;
        Game().m_aPartyIds[place] = creature->m_id;
        if (place + 1 > Game().m_nCharacterCount) Game().m_nCharacterCount = int16_t(place + 1);
        return creature;
    }
    // The group is asked by id, which is what the selection calls take as well.
    bool Selected(const CGameSprite* creature) { return Game().m_selectedGroup.Contains(creature->m_id); }
};

TEST_F(SelectionTest, SelectCharacterTogglesAndSwitchesTheVisibleArea) {
    Start();
    CVelGame& g = Game();
    CGameArea* here = NewArea(0, "AREAHERE");
    CGameArea* there = NewArea(3, "AREATHER");
    here->m_pGame = there->m_pGame = &g;
    g.SetVisibleArea(0);
    CGameSprite* a = Member(0, here);
    CGameSprite* far = Member(1, there);
    CGameSprite* stranger = NewCreature();
    // The stranger stands in the visible area, so the refusal below comes from its not belonging
    // to the party and not from where it is.
    stranger->m_pArea = here;

    EXPECT_FALSE(g.SelectCharacter(stranger->m_id, false)) << "not in the party, allies or familiars";
    EXPECT_FALSE(g.SelectCharacter(-1, false));

    EXPECT_TRUE(g.SelectCharacter(a->m_id, false));
    EXPECT_TRUE(Selected(a));
    // The result is true although nothing gets selected: it says that the id was accepted, so
    // callers must ask the group whether the creature is in it.
    EXPECT_TRUE(g.SelectCharacter(far->m_id, false));
    EXPECT_FALSE(Selected(far)) << "another area's member needs an empty selection";
    EXPECT_EQ(g.m_nVisibleArea, 0);

    // Unselecting the one selected member empties the group, and that is what allows the next call
    // to move to the other area.
    EXPECT_TRUE(g.SwitchToCharacterArea(a->m_id, false));
    EXPECT_FALSE(Selected(a)) << "a selected creature is unselected";
    EXPECT_TRUE(g.SelectCharacter(far->m_id, true));
    EXPECT_TRUE(Selected(far));
    EXPECT_EQ(g.m_nVisibleArea, 3);

    g.UnselectAll();
    EXPECT_EQ(g.m_selectedGroup.GetCount(), 0);
    // An inactive creature is again accepted but not selected, this time with the right area shown
    // and the selection empty.
    a->m_bActive = 0;
    g.SetVisibleArea(0);
    EXPECT_TRUE(g.SelectCharacter(a->m_id, false));
    EXPECT_FALSE(Selected(a)) << "a creature that takes no orders stays unselected";
}

// Engine mode 3's bar is the rules object's context bar: its mode closes it or gives an empty bar
// the context state; in mode 1 a spell or ability panel with nothing to offer closes the menu.
TEST_F(SelectionTest, TheContextBarOfEngineModeThreeFollowsItsMode) {
    // Has to be set before Start, as the game is brought up for the mode in force at that moment.
    g_nEngineMode = 3;
    Start();
    m_app->m_pGameRules = std::make_unique<CDuskmantle>(&Game().GetRuleBook());
    CVelGame& g = Game();
    CVelButtonArray& bar = g.GetButtonArray();
    CGameSprite* mage = Member(0, nullptr);
    mage->m_objectSpecifier.m_class = 1;
    g.m_selectedGroup.AddMember(*mage);
    // The two functions replace the menu scripts and count calls, so closing the menu and resizing
    // the bar can be told apart.
    Script("popped = 0 resized = 0 "
           "function Velmora_PopMenu(name) assert(name == 'WORLD_CONTEXT_BAR') popped = popped + 1 end "
           "function resizeContextBar() resized = resized + 1 end");
    struct SCase {
        uint8_t mode;
        int32_t before;
        // Gives the mage a memorized spell. It is not taken away again, so the row that depends on
        // an empty spell list stands before the first row that sets this.
        bool spell;
        bool menuShown;
        int32_t after;
        int popped;
        int resized;
    };
    // Mode 0 clears the bar to 0. Mode 1 turns an empty bar into state 115 and keeps other states,
    // but closes the menu for 116 without a spell and for 118 without an ability; with a spell,
    // 116 is resized instead. Mode 2 leaves the state alone. A resize is expected just when the
    // menu is shown and stays open.
    const SCase cases[] = {
        {0, 116, false, false, 0, 0, 0},  {1, 0, false, false, 115, 0, 0},   {1, 0, false, true, 115, 0, 1},
        {1, 116, false, true, 116, 1, 0}, {1, 116, true, true, 116, 0, 1},   {1, 118, true, true, 118, 1, 0},
        {2, 116, false, true, 116, 0, 1}, {2, 5, false, false, 5, 0, 0},
    };
    // Registers a menu under this name, so that pushing and popping it by name in the loop has
    // something to act on.
    g_uiStagingMenu.m_szName = "WORLD_CONTEXT_BAR";
    ASSERT_TRUE(UIFinishMenu());
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.before));
        g.m_nContextBarMode = c.mode;
        bar.m_nCurrentState = c.before;
        // The list takes a node made with new; the emptiness test keeps a second row with this
        // flag from adding another spell.
        if (c.spell && mage->m_memorizedWizardSpells[0].IsEmpty())
            mage->m_memorizedWizardSpells[0].AddTail(new CCreatureMemorizedSpell());
        if (c.menuShown) UIPushMenu("WORLD_CONTEXT_BAR");
        else UIPopMenu("WORLD_CONTEXT_BAR");
        // The counters are reset after the menu has been put in place, so calls caused by that do
        // not count for the update.
        Script("popped = 0 resized = 0");
        g.UpdateActionBarForSelection();
        EXPECT_EQ(bar.m_nCurrentState, c.after);
        // The counters live in Lua, so they are compared there; the second argument of assert
        // makes the value found the error message.
        Script((std::string("assert(popped == ") + std::to_string(c.popped) + ", popped) assert(resized == " +
                std::to_string(c.resized) + ", resized)").c_str());
    }
    UIClearMenus();
}

TEST_F(SelectionTest, SelectAllTakesTheVisibleAreaAndTheBarFollowsTheSelection) {
    g_nEngineMode = 1;
    Start();
    CVelGame& g = Game();
    CGameArea* here = NewArea(0, "AREAHERE");
    CGameArea* there = NewArea(1, "AREATHER");
    g.SetVisibleArea(0);
    CGameSprite* a = Member(0, here);
    CGameSprite* b = Member(1, here);
    CGameSprite* far = Member(2, there);
    CGameSprite* ally = NewCreature();
    ally->m_pArea = here;
    // The list keeps ids packed into pointer-sized values, not pointers to creatures, hence the
    // cast through intptr_t. Reading an entry needs the reverse cast and a lookup.
    g.m_lstAllies.AddTail(reinterpret_cast<void*>(intptr_t(ally->m_id)));

    EXPECT_TRUE(g.SelectAll(false));
    EXPECT_TRUE(Selected(a) && Selected(b) && Selected(ally));
    // SelectAll takes allies as well as members, but leaves out the member standing in the other
    // area.
    EXPECT_FALSE(Selected(far));
    EXPECT_EQ(g.GetButtonArray().m_nCurrentState, 109);
    // The result tells whether the selection grew, so a second call with the same creatures gives
    // false.
    EXPECT_FALSE(g.SelectAll(false)) << "nothing left to select";

    // The bar by what is selected, outside engine mode 3.
    const struct {
        int count;
        uint8_t classId;
        int32_t state;
    } cases[] = {{0, 0, 0}, {1, 5, 5}, {1, 21, 21}, {1, 19, 1}, {1, 210, 0}, {1, 19 + 4, 112}, {2, 5, 109}};
    // For a single creature classes 5 and 21 use their own number as the state, class 19 shares
    // the state 1, class 23 gives 112 and class 210 gives 0. Two creatures give 109 whatever the
    // class of the first, and an empty selection gives 0.
    for (const auto& c : cases) {
        // Empties the group first, as a creature left over from the previous case would turn a
        // case for one into a case for two.
        g.UnselectAll();
        a->m_objectSpecifier.m_class = c.classId;
        if (c.count >= 1) g.m_selectedGroup.AddMember(*a);
        if (c.count >= 2) g.m_selectedGroup.AddMember(*b);
        g.UpdateActionBarForSelection();
        EXPECT_EQ(g.GetButtonArray().m_nCurrentState, c.state) << c.count << " " << int(c.classId);
    }
}

}  // namespace

namespace {

class NewGameFileTest : public test::GameTest {
protected:
    // A start game file: a clock, no party, no visible area, one variable.
    void InstallStartFile() {
        // The file is built by the same writer the layout tests use, so it is well formed without
        // a stored binary; fields not set here keep the layout's defaults.
        gamefile::CGameFileLayout layout;
        layout.m_header.m_nGameSeconds = 4321;
        CVariableRecord variable;
        // strncpy stops at the size of the field and fills the rest of it with zeros, so no stray
        // bytes get into the file.
        std::strncpy(variable.m_name, "ROADOPEN", sizeof(variable.m_name));
        variable.m_nValue = 7;
        layout.m_variables.push_back(variable);
        const std::vector<uint8_t> image = WriteGameFile(layout);
        Install("override/VASTEL.GAM", std::string(image.begin(), image.end()));
    }
    // The default of -99 shows a variable that does not exist, which 0 or -1 could not do, since
    // both are values the tests expect.
    int32_t Global(const char* name) { return Game().m_globalVariables->GetInt(name, -99); }
};

TEST_F(NewGameFileTest, ANewGameReadsTheStartFileOverAnEmptiedGame) {
    InstallStartFile();
    Start();
    CVelGame& g = Game();
    // The lines up to NewGame leave traces of an earlier game: an area, a member, a reputation and
    // a save name. Each must be gone or replaced afterwards.
    NewArea(2, "OLDAREA");
    CGameSprite* old = NewCreature();
    g.m_aPartyIds[0] = g.m_aPortraitIds[0] = old->m_id;
    g.m_nCharacterCount = 1;
    g.m_bGameInProgress = 1;
    g.m_nReputation = 120;
    g.m_sSaveName = "EARLIER";

    g.NewGame(true, false);
    EXPECT_EQ(g.m_apAreas[2], nullptr) << "the earlier game's areas are gone";
    EXPECT_EQ(g.m_nCharacterCount, 0);
    EXPECT_EQ(g.m_aPartyIds[0], -1);
    EXPECT_EQ(Global("ROADOPEN"), 7) << "the start file's variables";
    // The start file holds neither CHAPTER nor DREAM, so NewGame itself must have set them.
    EXPECT_EQ(Global("CHAPTER"), 0);
    EXPECT_EQ(Global("DREAM"), 0);
    // -10 marks a reputation that has not been chosen yet; PlacePartyAtStart replaces it once
    // there is a first member.
    EXPECT_EQ(g.m_nReputation, -10);
    EXPECT_EQ(std::string(g.m_sSaveName.c_str()), "default");
    EXPECT_EQ(g.m_bNewGame, 1);
    EXPECT_EQ(g.m_bCreatingGameObjects, 0);
    EXPECT_EQ(m_app->m_waitState.m_nProgressDone, 8000000);
    lua_getglobal(L, "saveOptions");
    ASSERT_TRUE(lua_istable(L, -1));
    // lua_next begins with a nil key, which it pops; on an empty table it returns 0 and pushes
    // nothing, so a single pop below removes the table and balances the stack.
    lua_pushnil(L);
    EXPECT_EQ(lua_next(L, -2), 0) << "saveOptions is a new empty table";
    lua_pop(L, 1);
}

TEST_F(NewGameFileTest, OutsideEngineModeThreeTheChapterStartsAtMinusOneAndAMissingFileIsLogged) {
    g_nEngineMode = 1;
    Start();
    test::LogCapture log;
    // No start file is installed here. NewGame logs its name and goes on, so the variables, the
    // reputation marker and the save name are set as usual.
    Game().NewGame(false, false);
    EXPECT_EQ(Global("CHAPTER"), -1);
    EXPECT_EQ(Global("DREAM"), -1);
    EXPECT_TRUE(log.Contains("VASTEL.GAM"));
    EXPECT_EQ(Game().m_nReputation, -10);
    EXPECT_EQ(std::string(Game().m_sSaveName.c_str()), "default");
}

}  // namespace

namespace {

// Prepares start tables in which the plain, tutorial and multiplayer rows differ in area and
// position, so one coordinate is enough to tell which set of rows was used.
class PlacePartyTest : public test::GameTest {
protected:
    void SetUp() override {
        test::GameTest::SetUp();
        InstallAreas({"PLAINSTA", "TUTORSTA", "MULTISTA"});
        Install("override/STARTARE.2da",
                "2DA V1.0\n*\n                    VALUE\nSTART_AREA          PLAINSTA\nSTART_XPOS          300\n"
                "START_YPOS          320\nSTART_AREA_TUTORIAL TUTORSTA\nSTART_XPOS_TUTORIAL 310\n"
                "START_YPOS_TUTORIAL 330\nSTART_AREA_MP       MULTISTA\nSTART_XPOS_MP       320\nSTART_YPOS_MP       340\n");
        // The sets are shifted by one from each other: the first member starts at x 400 in the
        // plain rows, 401 in the tutorial rows and 402 in the multiplayer rows.
        Install("override/STARTPOS.2da",
                "2DA V1.0\n*\n                    1   2   3   4   5   6\n"
                "START_XPOS          400 416 432 448 464 480\nSTART_YPOS          300 312 324 336 348 360\n"
                "START_XPOS_TUTORIAL 401 417 433 449 465 481\nSTART_YPOS_TUTORIAL 301 313 325 337 349 361\n"
                "START_XPOS_MP       402 418 434 450 466 482\nSTART_YPOS_MP       302 314 326 338 350 362\n");
        // Two alignments lie far apart, 14 and 3, so a reputation taken from the wrong member
        // would stand out as 30 instead of 140.
        Install("override/repstart.2da", "2DA V1.0\n*\n    VALUE\nL_G 14\nC_E 3\n");
    }
    // Fills the party order slot and nothing more. The creature stays in no area, which is the
    // condition under which PlacePartyAtStart places it.
    CGameSprite* Member(int slot, uint8_t alignment) {
        CGameSprite* creature = NewCreature();
        creature->m_objectSpecifier.m_alignment = alignment;
        Game().m_aPartyIds[slot] = creature->m_id;
        return creature;
    }
};

TEST_F(PlacePartyTest, TheStartRowsFollowTheExpansionAndTutorialFlags) {
    Start();
    CVelGame& g = Game();
    // The last case shows the precedence: with both flags set the multiplayer rows win over the
    // tutorial rows.
    const struct {
        int32_t expansion, tutorial;
        const char* area;
        int32_t x;
    } cases[] = {{0, 0, "PLAINSTA", 400}, {0, 1, "TUTORSTA", 401}, {1, 0, "MULTISTA", 402}, {1, 1, "MULTISTA", 402}};
    for (const auto& c : cases) {
        // Each case begins with an emptied game, so neither the previous hero nor its area can
        // satisfy the checks.
        g.DestroyGame(false, false);
        g.m_bNewGame = 1;
        g.m_bExpansionActive = c.expansion;
        g.m_bTutorial = c.tutorial;
        CGameSprite* hero = Member(0, 0x11);
        g.PlacePartyAtStart(false);
        ASSERT_NE(hero->m_pArea, nullptr) << c.area;
        EXPECT_EQ(hero->m_pArea->m_resName, CResourceName(c.area));
        EXPECT_EQ(hero->m_pos.x, c.x) << c.area;
        EXPECT_EQ(g.m_currentAreaResRef, CResourceName(c.area));
        EXPECT_EQ(g.m_nCurrentAreaValue, -1);
    }
}

TEST_F(PlacePartyTest, MembersGoToTheirSlotsStartPositionsAndTheFirstChoosesTheReputation) {
    Script("function buildQuestsTable() end");
    Start();
    CVelGame& g = Game();
    g.m_bNewGame = 1;
    g.m_nReputation = -10;
    CGameSprite* first = Member(0, 0x11);
    first->m_name = "Ondrel";
    first->m_storedStats.m_nNameStrRef = 0xFFFFFFFF;
    // Slot 1 is left empty on purpose: the member in slot 2 must still use column 3, which shows
    // that positions follow the slot and not the order of placing.
    CGameSprite* third = Member(2, 0x33);
    CGameSprite* standing = Member(3, 0x33);
    CGameArea* elsewhere = NewArea(5, "ELSEWHER");
    // Already standing in another area, this member must be left there with its position
    // unchanged.
    ASSERT_TRUE(standing->AddToArea(elsewhere, CPosition{50, 60}, 0, 0));

    g.PlacePartyAtStart(false);
    CGameArea* start = g.GetVisibleArea();
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->m_resName, CResourceName("PLAINSTA"));
    EXPECT_EQ(first->m_pArea, start);
    EXPECT_EQ(first->m_pos.x, 400);
    EXPECT_EQ(first->m_pos.y, 300);
    EXPECT_EQ(third->m_pos.x, 432) << "slot n takes column n + 1";
    EXPECT_EQ(third->m_pos.y, 324);
    EXPECT_EQ(standing->m_pArea, elsewhere) << "a placed creature is not moved";
    EXPECT_EQ(standing->m_pos.x, 50);
    // Alignment 0x11 reads the L_G row, and 14 becomes 140 by the usual factor of ten. The members
    // with 0x33 would have led to 30.
    EXPECT_EQ(g.m_nReputation, 140) << "from slot 0's alignment only";
    EXPECT_EQ(g.m_nStoredLeaderId, first->m_id);
    CScreenWorld* world = m_app->GetEngineWorld();
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(world->m_bPendingCentre, 1);
    // The view is centred on the point from STARTARE, 300 and 320, which is not where the members
    // stand; their places come from STARTPOS.
    EXPECT_EQ(world->m_ptPendingCentre.x, 300);
    EXPECT_EQ(world->m_ptPendingCentre.y, 320);
    CTextString name;
    ASSERT_TRUE(m_app->GetStringTable().GetTokens().Lookup("CHARNAME", name));
    EXPECT_EQ(std::string(name.c_str()), "Ondrel");
}

TEST_F(PlacePartyTest, TheMarkerStaysWithoutAFirstMemberOrOnAHostWhoseFirstSlotIsNotTaken) {
    Start();
    CVelGame& g = Game();
    g.m_bNewGame = 1;
    g.m_nReputation = -10;
    // The party has a member, but slot 0 is empty. The reputation is taken from the first slot,
    // not from the first creature found, so the marker stays.
    Member(1, 0x33);
    g.PlacePartyAtStart(false);
    EXPECT_EQ(g.m_nReputation, -10);

    // The second half repeats the setup for a host, where a creature in slot 0 is not enough: its
    // status must be 1 as well.
    g.DestroyGame(false, false);
    g.m_bNewGame = 1;
    g.m_nReputation = -10;
    OpenSession(true);
    CGameSprite* waiting = Member(0, 0x11);
    g.m_multiplayerSettings.m_characterStatus[0] = 2;
    g.PlacePartyAtStart(false);
    EXPECT_EQ(g.m_nReputation, -10);
    EXPECT_EQ(waiting->m_pArea, nullptr) << "a host places only taken slots";
    Network().m_bSessionActive = 0;
}

}  // namespace

namespace {

class NewGameWorldTest : public test::GameTest {
protected:
    void SetUp() override {
        test::GameTest::SetUp();
        // The campaign exists, but its world map and world script cells hold the default, so the
        // journey has to take its target from the start-area table.
        Install("override/CAMPAIGN.2da",
                "2DA V1.0\n*\n         DESCRIPTION WORLDMAP WORLDSCRIPT\nLONGROAD road        *        *\n");
        Install("override/STARTARE.2da",
                "2DA V1.0\n*\n           VALUE\nSTART_AREA PLAINSTA\nSTART_XPOS 300\nSTART_YPOS 320\n");
        // Rows are looked up by script name: one table gives the new dialogue and the other the
        // interaction dialogue, and just "Wren" has a row in them.
        Install("override/PDIALOG.2da", "2DA V1.0\n*\n      POST_DIALOG_FILE\nWREN  WRENP\n");
        Install("override/INTERDIA.2da", "2DA V1.0\n*\n      FILE\nWREN  WRENI\n");
    }
    // Sets the party count to place + 1 without regard to its earlier value, so members have to be
    // added in rising order. The preset dialogue makes a change, or the lack of one, visible.
    CGameSprite* Member(int place, const char* scriptName) {
        CGameSprite* creature = NewCreature();
        creature->m_scriptName = scriptName;
        creature->m_dialog = CResourceName("OLDDLG");
        Game().m_aPortraitIds[place] = Game().m_aPartyIds[place] = creature->m_id;
        Game().m_nCharacterCount = int16_t(place + 1);
        return creature;
    }
    // Lists the action ids in queue order, which lets a test compare a whole queue in one step.
    static std::vector<int> Actions(const CGameSprite& creature) {
        std::vector<int> ids;
        for (const CScriptAction& action : creature.GetActionQueue()) ids.push_back(action.m_actionID);
        return ids;
    }
    // Returns the first action with id 110, the journey itself, or null if there is none. The
    // pointer leads into the creature's own queue and holds until that queue changes.
    static const CScriptAction* Travel(const CGameSprite& creature) {
        for (const CScriptAction& action : creature.GetActionQueue())
            if (action.m_actionID == 110) return &action;
        return nullptr;
    }
};

TEST_F(NewGameWorldTest, AnUnknownCampaignChangesNothing) {
    Start();
    CVelGame& g = Game();
    CGameSprite* first = Member(0, "Wren");
    g.m_sCampaign = "EARLIER";
    g.m_bCampaignSet = 1;
    g.StartNewGameWorld("NOWHERE");
    // Looks at the router before the messages are processed, so it is clear that nothing was sent
    // at all, and not merely that nothing arrived.
    EXPECT_EQ(m_app->GetMessageRouter().GetQueuedCount(), 0);
    m_app->GetMessageRouter().ProcessMessages();
    EXPECT_TRUE(first->GetActionQueue().empty());
    EXPECT_EQ(first->m_dialog, CResourceName("OLDDLG"));
    // An unknown name stops the journey before the campaign is changed. SetCampaign differs: there
    // an unknown name leaves the current campaign.
    EXPECT_EQ(std::string(g.m_sCampaign.c_str()), "EARLIER");
    EXPECT_EQ(g.m_nAreaVariantCount, 6);
}

TEST_F(NewGameWorldTest, AKnownCampaignQueuesTheJourneyInOrderAndSetsTheDialogues) {
    Start();
    CVelGame& g = Game();
    CGameSprite* first = Member(0, "Wren");
    CGameSprite* second = Member(1, "Nobody");
    g.StartNewGameWorld("LONGROAD");
    // The actions travel as messages and reach the creatures' queues when the router processes
    // them, so looking earlier would find empty queues.
    m_app->GetMessageRouter().ProcessMessages();

    // Both members get 0 and the journey 110, but for the first one the journey is enclosed by 121
    // before and 122 after it. The order matters, as a queue is worked through from the front.
    EXPECT_EQ(Actions(*first), (std::vector<int>{0, 121, 110, 122}));
    EXPECT_EQ(Actions(*second), (std::vector<int>{0, 110}));
    for (const CGameSprite* member : {first, second}) {
        ASSERT_NE(Travel(*member), nullptr);
        const CScriptAction& travel = *Travel(*member);
        EXPECT_EQ(std::string(travel.m_text1.c_str()), "PLAINSTA");
        EXPECT_TRUE(travel.m_text2.IsEmpty());
        EXPECT_EQ(travel.m_point.x, 300);
        EXPECT_EQ(travel.m_point.y, 320);
        // The parameter lies between 0 and 15, which fits the 16 area variants checked below.
        EXPECT_GE(travel.m_parameter1, 0);
        EXPECT_LE(travel.m_parameter1, 15);
    }
    EXPECT_EQ(g.m_nAreaVariantCount, 16);
    // The script name "Wren" finds the row WREN, so the lookup does not depend on letter case.
    EXPECT_EQ(first->m_dialog, CResourceName("WRENP"));
    EXPECT_EQ(first->m_interactionDialog, CResourceName("WRENI"));
    EXPECT_EQ(second->m_dialog, CResourceName("OLDDLG")) << "a default cell changes nothing";
}

}  // namespace

namespace {

// The built sample installation with a real Lua state: a new game from its start file, a
// character from its "CHARBASE" placed at the start and selected.
class SampleNewGameTest : public test::SampleGameTest {
protected:
    // The base set-up must run first, since it provides m_app; the screen is then handed to the
    // application, which owns it.
    void SetUp() override {
        SampleGameTest::SetUp();
        m_app->m_pEngineCreateChar = std::make_unique<CScreenCreateChar>();
    }
};

TEST_F(SampleNewGameTest, TheSamplesStartFileAndStartAreaTakeANewCharacter) {
    CVelGame& game = *m_app->GetGame();
    game.NewGame(true, false);
    // The default of -1 cannot be mistaken for the stored 1, so this proves that the variable came
    // from the file.
    EXPECT_EQ(game.m_globalVariables->GetInt("SAMPLE_ROAD_OPEN", -1), 1) << "the sample's VASTEL";
    EXPECT_EQ(game.m_nReputation, -10);

    CScreenCreateChar& screen = *m_app->GetEngineCreateChar();
    screen.StartNewCharacter(0, 1);
    const int32_t id = screen.m_nCharacterId;
    CGameSprite* hero = FindCreatureById(id);
    ASSERT_NE(hero, nullptr);
    // The order of these steps matters: the id must be in a slot before the rebuild, which fills
    // the portrait array and the count, and the party must be complete before it is placed.
    ASSERT_EQ(game.SetPartyOrderSlot(0, id), 1);
    game.RebuildPartySlots();
    game.PlacePartyAtStart(true);

    CGameArea* start = game.GetVisibleArea();
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(game.m_apAreas[0], start);
    EXPECT_EQ(start->m_resName, CResourceName("SAMPLE"));
    EXPECT_EQ(hero->m_pArea, start);
    EXPECT_EQ(hero->m_pos.x, 608) << "STARTPOS column 1";
    EXPECT_EQ(hero->m_pos.y, 480);
    EXPECT_EQ(game.m_nCharacterCount, 1);
    // Goes by the rule book instead of a fixed number, so the sample's table may change without
    // breaking the test.
    EXPECT_EQ(game.m_nReputation, game.GetRuleBook().GetStartingReputation(hero->GetAlignment(hero->m_objectSpecifier)) * 10);
    // Guards the comparison above, where both sides would agree if the table could not be read and
    // gave some low default.
    EXPECT_GE(game.m_nReputation, 70) << "a value of the sample's repstart";
    CTextString name;
    ASSERT_TRUE(m_app->GetStringTable().GetTokens().Lookup("CHARNAME", name));
    EXPECT_EQ(std::string(name.c_str()), std::string(hero->GetName().c_str()));

    EXPECT_TRUE(game.SelectCharacter(id, false));
    EXPECT_TRUE(game.m_selectedGroup.Contains(id));
    CScreenWorld& world = *m_app->GetEngineWorld();
    EXPECT_EQ(world.m_bPendingCentre, 1);
    // In the sample the start point and the first member's position are the same, so the view is
    // centred on the hero.
    EXPECT_EQ(world.m_ptPendingCentre.x, 608);
    EXPECT_EQ(world.m_ptPendingCentre.y, 480);
}

}  // namespace

namespace {

// The sample's rule files refuse what they are written to: the store's rod to a fighter, its charm
// to a human, the reed sigil to a protagonist the start file swears to the Lamplit, a buckler beside
// the two-handed greatsword, and the second of the oathbound pair; the store lists each of them,
// tinted for the character who may not use it.
TEST_F(SampleNewGameTest, TheSamplesUsabilityTablesAndItemsRefuseWhatTheyShould) {
    CVelGame& game = *m_app->GetGame();
    game.NewGame(true, false);
    game.UpdateFactionFlags();
    // The variables read from the start file are turned into bits by UpdateFactionFlags; just the
    // lowest is set, and a variable holding 0 sets none.
    EXPECT_EQ(game.m_nFactionFlags, 0x1) << "Join_Lamplit 1; Join_Reedmen 0 is no membership";
    CScreenCreateChar& screen = *m_app->GetEngineCreateChar();
    screen.StartNewCharacter(0, 1);
    CGameSprite* hero = FindCreatureById(screen.m_nCharacterId);
    ASSERT_NE(hero, nullptr);
    ASSERT_EQ(game.SetPartyOrderSlot(0, hero->m_id), 1);
    game.RebuildPartySlots();
    // Class 2 and race 1 make the character the fighter and the human whom the rod and the charm
    // refuse.
    hero->m_objectSpecifier.m_class = 2;
    hero->m_objectSpecifier.m_race = 1;
    hero->m_scriptName = CDuskmantle::GetCompanionScriptName(0);  // the protagonist's place

    // Makes a single identified item and hands its ownership to the caller. Being identified
    // matters, as the refusals should come from the usability rules and not from an unknown item.
    const auto make = [](const char* name) {
        auto item = std::make_unique<CItemInstance>();
        item->ConstructFromRecord(CResourceName(name), 1, 0, 0, 0, CItemInstance::kIdentified);
        return item;
    };
    CShop store;
    store.LoadFromResource(CResourceName("STORE01"));
    const struct {
        const char* name;
        bool usable;
    } offers[] = {{"ASHROD01", false}, {"FEYCHRM1", false}, {"REEDSIGL", false}, {"GRTSWD01", true},
                  {"BUCKLR01", true},  {"OATHAMU1", true},  {"OATHHLM1", true},  {"EDGE01", true}};
    for (const auto& o : offers) {
        SCOPED_TRACE(o.name);
        EXPECT_NE(store.FindItemIndex(CResourceName(o.name), false, false), CShop::kNotFound) << "the store lists it";
        auto item = make(o.name);
        ASSERT_TRUE(item->IsValid());
        EXPECT_TRUE(dimmResourceExists(item->GetIconResRef().GetText().c_str(), 1000)) << "its icon is installed";
        // A usable item must leave the -1 untouched, while a refusal overwrites it with the number
        // of the text to show; starting from -1 makes both visible.
        int32_t out = -1;
        EXPECT_EQ(game.CanUseItem(*hero, item.get(), out), o.usable);
        EXPECT_EQ(out, o.usable ? -1 : 0xF00029);
        EXPECT_EQ(std::string(game.GetStoreItemTint(*item).c_str()), o.usable ? "" : "STORTINT");
    }
    hero->m_objectSpecifier.m_class = 1;
    int32_t out = -1;
    EXPECT_TRUE(game.CanUseItem(*hero, make("ASHROD01").get(), out)) << "a mage may wield the rod";
    // The mage could learn the dart from its primer: the learnable tint, while the option shows it;
    // a scroll that teaches nothing keeps the plain row.
    EXPECT_EQ(std::string(game.GetStoreItemTint(*make("VMDARTPR")).c_str()), "STORTIN3");
    EXPECT_EQ(std::string(game.GetStoreItemTint(*make("KINDLE01")).c_str()), "");
    // The tint depends on the option as well as on the class, so the same primer loses it when the
    // option is off. The setting is put back afterwards.
    game.GetOptions().m_bShowLearnableSpells = 0;
    EXPECT_EQ(std::string(game.GetStoreItemTint(*make("VMDARTPR")).c_str()), "");
    game.GetOptions().m_bShowLearnableSpells = 1;

    const CRuleBook& rules = game.GetRuleBook();
    const int weapon = rules.GetItemSlot(14, 0), offHand = rules.GetItemSlot(8, 0);
    const int amulet = rules.GetItemSlot(0, 0), head = rules.GetItemSlot(6, 0);
    // The two-handed sword goes straight into the weapon slot, past the checks, because just the
    // state it creates for the other hand matters here.
    hero->m_inventory[weapon] = make("GRTSWD01");
    auto buckler = make("BUCKLR01");
    // The call takes the address of a plain pointer, while the unique_ptr keeps ownership; asking
    // whether an item fits must not consume it, and the same buckler is offered twice.
    CItemInstance* held = buckler.get();
    EXPECT_FALSE(game.CanPutItemInSlot(*hero, offHand, &held, out));
    EXPECT_EQ(out, 0xF0004A);
    hero->m_inventory[weapon].reset();
    EXPECT_TRUE(game.CanPutItemInSlot(*hero, offHand, &held, out)) << "with the greatsword put away";

    hero->m_inventory[amulet] = make("OATHAMU1");
    auto helm = make("OATHHLM1");
    // The amulet of the pair is already worn, so the helm conflicts although the two go into
    // different slots. The ordinary sword after it shows that the amulet does not block other
    // items.
    EXPECT_TRUE(game.HasExclusiveItemConflict(*hero, head, helm.get(), out));
    EXPECT_EQ(out, 0xF003CF);
    EXPECT_FALSE(game.HasExclusiveItemConflict(*hero, head, make("EDGE01").get(), out));
}

// The drops' own sample rows: every slot of a creature lies in a slot group; the warden's ring
// goes into no backpack but the warden's (its item-use row); the
// thornbound trinket's curse keeps it on once worn; the satchel takes a stack of arrows beside
// the scroll and the warden's token it starts with.
TEST_F(SampleNewGameTest, TheSamplesDropItemsRefuseWhatTheyShould) {
    CVelGame& game = *m_app->GetGame();
    game.NewGame(true, false);
    CScreenCreateChar& screen = *m_app->GetEngineCreateChar();
    screen.StartNewCharacter(0, 1);
    CGameSprite* hero = FindCreatureById(screen.m_nCharacterId);
    ASSERT_NE(hero, nullptr);
    ASSERT_EQ(game.SetPartyOrderSlot(0, hero->m_id), 1);
    game.RebuildPartySlots();
    const CRuleBook& rules = game.GetRuleBook();
    EXPECT_EQ(rules.GetItemSlotCount(23), hero->m_inventory.GetSlotCount()) << "the groups cover every slot";
    // Rings (type 10) are worn in group 7's slot, amulets (type 1) in group 0's.
    const int pack = rules.GetItemSlot(12, 0), ring = rules.GetItemSlot(7, 0), amulet = rules.GetItemSlot(0, 0);
    // Whatever the cursor holds afterwards is the test's to free.
    const auto drop = [&](const char* name, int slot, int32_t& error) {
        CItemInstance* held = nullptr;
        // Without a name the hand is empty, and dropping nothing on a slot is how an item is taken
        // up from it.
        if (name != nullptr) {
            held = new CItemInstance;
            held->ConstructFromRecord(CResourceName(name), 1, 0, 0, 0, CItemInstance::kIdentified);
            EXPECT_TRUE(held->IsValid()) << name;
        }
        const int placed = game.PlaceItemInSlot(0, uint16_t(slot), held, error, 0xFFFF, 0, hero);
        // The placing call may leave another item, or none, in the pointer; deleting null does
        // nothing, so the line covers both outcomes.
        delete held;
        return placed;
    };

    const std::string warden = CDuskmantle::GetCompanionScriptName(0);
    // Into the backpack through the backpack drop, as the inventory screen puts it there; a slot
    // drop asks the row nothing.
    const auto intoPack = [&](int32_t& error) {
        CItemInstance* held = new CItemInstance;
        held->ConstructFromRecord(CResourceName("WARDRING"), 1, 0, 0, 0, CItemInstance::kIdentified);
        const int placed = game.PlaceItemInBackpack(0, held, uint16_t(pack), error, 0xFFFF, 0, 0);
        delete held;
        return placed;
    };
    // The same ring is tried with two owners and two kinds of drop. Just one row fails, another
    // character's backpack drop; the same slot accepts the ring by a slot drop, and so does the
    // finger.
    const struct {
        std::string who;
        int slot;
        bool backpackDrop;
        bool placed;
    } rings[] = {{warden, pack, true, true}, {"SEVRIN", pack, true, false}, {"SEVRIN", pack, false, true},
                 {"SEVRIN", ring, false, true}};
    for (const auto& c : rings) {
        SCOPED_TRACE(c.who + " " + std::to_string(c.slot) + (c.backpackDrop ? " backpack drop" : " slot drop"));
        hero->m_scriptName = CTextString(c.who.c_str());
        // Empties the slot first, so that the later check for an item speaks of this case's drop
        // alone.
        hero->m_inventory[c.slot].reset();
        int32_t error = 0;
        EXPECT_EQ(c.backpackDrop ? intoPack(error) : drop("WARDRING", c.slot, error), c.placed ? 1 : 0);
        // A refusal reports string 922, whose text is fetched below. A slot drop that succeeds
        // sets the error to -1, which replaces the 0 given here.
        if (!c.placed) EXPECT_EQ(error, 922);
        else if (!c.backpackDrop) EXPECT_EQ(error, -1);
        EXPECT_EQ(hero->GetItemInSlot(c.slot) != nullptr, c.placed);
        hero->m_inventory[c.slot].reset();
    }
    CStringFetchResult text;
    m_app->GetStringTable().Fetch(922, text);
    EXPECT_EQ(std::string(text.m_text.c_str()), "That ring is the warden's; it will not stay with anyone else.");

    int32_t error = 0;
    EXPECT_EQ(drop("THRNTRNK", amulet, error), 1) << "a cursed item goes on";
    ASSERT_NE(hero->GetItemInSlot(amulet), nullptr);
    EXPECT_EQ(drop(nullptr, amulet, error), 0) << "and does not come off";
    // A cursed item is refused on the way out, not on the way in, and the next lines make sure
    // that the failed attempt has not removed it.
    EXPECT_EQ(error, 0xF0003D);
    ASSERT_NE(hero->GetItemInSlot(amulet), nullptr);
    EXPECT_EQ(hero->GetItemInSlot(amulet)->GetResRef(), CResourceName("THRNTRNK"));

    const CResourceName satchel("SATCHL01"), token("WARDTOKN");
    // Counts the token before anything is added, so the satchel is known to hold its own contents
    // and to be readable.
    EXPECT_EQ(game.CountItemsInStore(satchel, token, false), 1u);
    CItemInstance arrows;
    arrows.ConstructFromRecord(CResourceName("SHAFT01"), 20, 0, 0, 0, CItemInstance::kIdentified);
    int32_t out = 0;
    EXPECT_TRUE(game.AddItemToBagStore(satchel, arrows, out));
    EXPECT_EQ(out, -1);
    // The count is in pieces and not in stacks: one stack of 20 arrows gives 20.
    EXPECT_EQ(game.CountItemsInStore(satchel, CResourceName("SHAFT01"), false), 20u);
    game.ReleaseStore(satchel);
}

// What the inventory screen works with in the sample: a new character's sword in hand, bow and
// quiver of arrows; the hall chest's tonic to drink, the primer that teaches the dart and the stone
// that talks; the gold
// on the floor by the start point, within the screen's reach; the sounds of moving them, from the
// item-type table or its built-in fallback, each one in the installation; and the screen's texts.
TEST_F(SampleNewGameTest, TheSamplesInventoryItemsSoundsAndTexts) {
    CVelGame& game = *m_app->GetGame();
    game.NewGame(true, false);
    CScreenCreateChar& screen = *m_app->GetEngineCreateChar();
    screen.StartNewCharacter(0, 1);
    CGameSprite* hero = FindCreatureById(screen.m_nCharacterId);
    ASSERT_NE(hero, nullptr);
    ASSERT_EQ(game.SetPartyOrderSlot(0, hero->m_id), 1);
    game.RebuildPartySlots();
    game.PlacePartyAtStart(true);

    const CRuleBook& rules = game.GetRuleBook();
    // Group and entry lead to a slot through the rule book. A null name means that the slot must
    // be empty, and the count is the item's first usage count, 20 for the arrows.
    const struct {
        int group, entry;
        const char* item;
        int count;
    } start[] = {{14, 0, "EDGE01", 0}, {14, 1, "BOW01", 0}, {10, 0, "SHAFT01", 20}, {10, 1, nullptr, 0}, {12, 0, nullptr, 0}};
    for (const auto& c : start) {
        SCOPED_TRACE(std::to_string(c.group) + "/" + std::to_string(c.entry));
        const CItemInstance* item = hero->GetItemInSlot(rules.GetItemSlot(c.group, c.entry));
        // Compares presence with presence, so an item too many fails just as a lacking one does;
        // the dereferences below are then reached for filled slots alone.
        ASSERT_EQ(item != nullptr, c.item != nullptr);
        if (item == nullptr) continue;
        EXPECT_EQ(item->GetResRef(), CResourceName(c.item));
        EXPECT_EQ(item->GetUsageCount(0), c.count);
        EXPECT_TRUE(item->IsIdentified());
    }
    EXPECT_EQ(hero->m_inventory.m_selectedWeaponSlot, rules.GetItemSlot(14, 0)) << "the sword in hand";

    CGameArea* area = hero->m_pArea;
    ASSERT_NE(area, nullptr);
    // Goes from a name to an object in two steps: the area's name table yields an object id, and
    // the id table yields the object. An unknown name or an object of another kind gives null.
    const auto container = [&](const char* name) -> CGameContainer* {
        const CVariableRecord* record = area->m_cObjectNames.Find(name);
        return record != nullptr ? dynamic_cast<CGameContainer*>(FindObjectById(record->m_nValue)) : nullptr;
    };
    // The pointer is borrowed; the container keeps the item, which has to stay there for the sound
    // checks further down.
    const auto find = [](CGameContainer& in, const char* name) -> CItemInstance* {
        for (const auto& item : in.m_items)
            if (item && item->GetResRef() == CResourceName(name)) return item.get();
        return nullptr;
    };
    CGameContainer* chest = container("SampleChest");
    CGameContainer* pile = container("SampleHallPile");
    ASSERT_NE(chest, nullptr);
    ASSERT_NE(pile, nullptr);
    CItemInstance* tonic = find(*chest, "TONIC01");
    CItemInstance* primer = find(*chest, "VMDARTPR");
    CItemInstance* stone = find(*chest, "VMSTONE1");
    CItemInstance* gold = find(*pile, "MISC07");
    ASSERT_NE(stone, nullptr);
    ASSERT_NE(tonic, nullptr);
    ASSERT_NE(primer, nullptr);
    ASSERT_NE(gold, nullptr);
    EXPECT_EQ(gold->GetUsageCount(0), 75);
    EXPECT_EQ(pile->m_nContainerType, 4) << "a pile on the ground";
    // The function takes the distance between the two as x and y differences, not two positions.
    EXPECT_TRUE(CScreenInventory::IsWithinReach(pile->m_pos.x - hero->m_pos.x, pile->m_pos.y - hero->m_pos.y));

    // The screen's use kinds for the member with the two in the backpack: the tonic drunk, the
    // primer learnt by a wizard whom the sample's intelligence table lets learn; at intelligence 8
    // the table leaves no room for a first-level spell.
    m_app->m_pEngineInventory = std::make_unique<CScreenInventory>();
    CScreenInventory& inventory = *m_app->GetEngineInventory();
    inventory.SetSelectedCharacter(0);
    // Engine mode 3 lets every wizard learn by default; the table's limits apply with it off.
    Game()->GetOptions().m_bAllLearnSpellInfo = 0;
    hero->m_objectSpecifier.m_class = 1;
    // Stat 38 is the intelligence that the learning table is asked about; 10 leaves room for a
    // first-level spell.
    hero->GetActiveStats().SetStat(38, 10);
    // The screen numbers its slots differently from the inventory, so the same backpack place
    // needs two values: one for the screen's questions and one for the creature's array.
    const int pack = CScreenInventory::ScreenSlotOf(12, 0);
    const int packSlot = rules.GetItemSlot(12, 0);
    for (const auto& [item, kind] : {std::pair{tonic, 0}, std::pair{primer, 1}, std::pair{stone, 5}}) {
        SCOPED_TRACE(item->GetResRef().GetText().c_str());
        // A fresh copy goes into the backpack and replaces the one from the previous round, so the
        // chest's own items are left where they are.
        hero->m_inventory[packSlot] = std::make_unique<CItemInstance>();
        hero->m_inventory[packSlot]->ConstructFromRecord(item->GetResRef(), 1, 0, 0, 0, CItemInstance::kIdentified);
        EXPECT_EQ(inventory.GetItemUseKind(pack), kind);
    }
    // The stone's row of "itemDial" labels the button and names the conversation.
    EXPECT_STREQ(inventory.GetUseButtonText(pack, 5).c_str(), "Listen");
    // The loop ended with the stone, which still lies in the backpack, so the conversation is
    // found in that slot.
    EXPECT_EQ(hero->FindConversableItemSlot(CResourceName("VMSTONE")), packSlot);
    EXPECT_NE(dimmFindResource(CResourceName("VMSTONE"), 1011, false), nullptr);
    // Rebuilds the item in place as the primer, so that the two refusals that follow concern the
    // spell and not the stone.
    hero->m_inventory[packSlot]->ConstructFromRecord(primer->GetResRef(), 1, 0, 0, 0, CItemInstance::kIdentified);
    hero->GetActiveStats().SetStat(38, 8);
    EXPECT_EQ(inventory.GetItemUseKind(pack), -1) << "no first-level spell at intelligence 8";
    // Intelligence is raised again before the class changes, so the next refusal can come from the
    // class alone.
    hero->GetActiveStats().SetStat(38, 10);
    hero->m_objectSpecifier.m_class = 2;
    EXPECT_EQ(inventory.GetItemUseKind(pack), -1) << "a fighter learns nothing";
    hero->m_inventory[packSlot].reset();

    const struct {
        const CItemInstance* item;
        const char *take, *drop;
    } sounds[] = {
        // Rows of the item-type table.
        {hero->GetItemInSlot(rules.GetItemSlot(14, 0)), "SWRD_T", "SWRD_D"},
        {tonic, "POTN_T", "POTN_D"},
        {primer, "SCRL_T", "SCRL_D"},
        // A row of "0", no row and the table's default fall back to the built-in sounds.
        {hero->GetItemInSlot(rules.GetItemSlot(10, 0)), "GAM_20A", "GAM_20B"},
        {hero->GetItemInSlot(rules.GetItemSlot(14, 1)), "GAM_28A", "GAM_28B"},
        {gold, "INT_12R", "INT_12R1"},
    };
    // The same item gives one sound when taken and another when put down. Both names are checked
    // first and then looked up, because a fallback name is of no use without its sound in the
    // installation.
    for (const auto& c : sounds) {
        ASSERT_NE(c.item, nullptr);
        SCOPED_TRACE(c.item->GetResRef().GetText().c_str());
        const CTextString take = CScreenInventory::GetItemMoveSound(*c.item, true);
        const CTextString drop = CScreenInventory::GetItemMoveSound(*c.item, false);
        EXPECT_STREQ(take.c_str(), c.take);
        EXPECT_STREQ(drop.c_str(), c.drop);
        for (const CTextString& sound : {take, drop})
            EXPECT_NE(dimmFindResource(CResourceName(sound), 4, false), nullptr) << sound.c_str() << " is not installed";
    }

    // Every engine string the screen shows has a text of its own.
    const int32_t texts[] = {CScreenInventory::kTextBackpackFull,   CScreenInventory::kTextRecharging,
                             CScreenInventory::kTextPaused,         CScreenInventory::kTextReceiverDead,
                             CScreenInventory::kTextOutOfReach,     CScreenInventory::kTextItemReturned,
                             CScreenInventory::kTextPileLocked,     CScreenInventory::kTextPileTrapFound,
                             CScreenInventory::kTextPileTrapped,    CScreenInventory::kTextLearnFailedUnknown,
                             CScreenInventory::kTextAlreadyKnown,   CScreenInventory::kTextKitForbids,
                             CScreenInventory::kTextLevelFull,      CScreenInventory::kTextLearned,
                             CScreenInventory::kTextJournalRead,    CScreenInventory::kTextLevelTooHigh,
                             0xF0023B, 0xF00228, 0xF00241, 0xF002CF, 0xF002E8, 0xF00227, 0xF00722,
                             0xF00718, 0xF0070D, 0xF0070E, 0xF0070F};
    // Holds the texts met so far. insert reports false for a text already present, so two
    // references that lead to the same words are caught.
    std::set<std::string> seen;
    for (const int32_t reference : texts) {
        CStringFetchResult text;
        m_app->GetStringTable().Fetch(reference, text);
        // Copied as a string so that the emptiness test, the placeholder test and the set work on
        // the same words.
        const std::string words = text.m_text.c_str();
        EXPECT_FALSE(words.empty() || words == "<NO TEXT>") << std::hex << reference;
        EXPECT_TRUE(seen.insert(words).second) << std::hex << reference << " repeats " << words;
    }
    CStringFetchResult learned;
    m_app->GetStringTable().Fetch(CScreenInventory::kTextLearned, learned);
    EXPECT_EQ(std::string(learned.m_text.c_str()), "You have learned the spell.");
}

TEST_F(SampleNewGameTest, TheSamplesStartFileHoldsAClockVariablesAndNoPartyForAnIndependentReader) {
    if (std::system("python3 -c '' 2>/dev/null") != 0) GTEST_SKIP() << "no python3";
    std::string report;
    // The path of the game file is relative, so the command relies on the built sample being the
    // working directory.
    ASSERT_EQ(test::RunCommand("python3 " + test::SourcePath("/tests/game/game_file.py dump override/VASTEL.GAM"), report), 0);
    // A newline at the end fixes the whole value, so a count of 7 is not met by 70. The variable
    // entries stop at a comma instead: they fix place and name and leave the value open.
    for (const char* line : {"header.game_seconds=2400\n", "header.party_count=0\n", "header.variable_count=7\n",
                             "header.visible_area=\n", "variable0=SAMPLE_ROAD_OPEN,", "variable5=CHAPTER,", "variable6=End_Movie_1,"})
        EXPECT_NE(report.find(line), std::string::npos) << line;
}

}  // namespace
