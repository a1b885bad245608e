// A character generation run in the built sample installation: its "CHARBASE" and its thief-skill
// tables.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <map>
#include <memory>
#include <string>

#include "resources/catalog_fixture.h"
#include "core/app/engine_mode.h"
#include "core/types/random.h"
#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "rules/table_values.h"
#include "creature/casting/creature_spells.h"
#include "creature/casting/usable_ability.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "rules/creature_stats.h"
#include "screens/create_char/screen_create_char.h"
#include "messages/message_router.h"
#include "resources/text/string_table.h"
#include "rules/rule_book.h"
#include "screens/create_char/screen_create_party.h"
#include "screens/front_end/screen_start.h"
#include "screens/world/screen_world.h"
#include "ui/bindings/script_package.h"
#include "ui/menus/menu_stack.h"
#include "ui/menus/menu_table.h"
#include "world/area/game_area.h"

namespace {

// Drives character generation, level-up, dual class and biography in process against the sample
// installation's own tables, menus and scripts. The first fixture builds an app with a world
// screen, a game and the creation screen; the second adds the menu stack and the script state.
// Tests either call the screen's handlers directly or run button actions as Lua text, then read
// the screen, the creature and the script's values back. The app, the object id table, the engine
// mode and the menu stack are shared state, so set-up and tear-down nest in opposite orders.
class SampleCreateChar : public test::SampleInstallationTest {
protected:
    // The base fixture comes first, and the object id table is emptied before the app exists, so
    // ids this test looks up cannot come from creatures an earlier test left there.
    void SetUp() override {
        SampleInstallationTest::SetUp();
        GetObjectIdTable().Empty();
        // A writable array, because argv holds plain char pointers and a string literal does not
        // convert to one. The list ends in a null pointer beyond its one argument, as a main
        // function's does.
        char name[] = "velmora";
        char* argv[] = {name, nullptr};
        m_app = std::make_unique<CVastelHollin>(1, argv);
        m_app->m_pEngineWorld = std::make_unique<CScreenWorld>();
        m_app->m_pGame = std::make_unique<CVelGame>();
        m_app->m_pEngineCreateChar = std::make_unique<CScreenCreateChar>();
    }
    // Runs SetUp backwards: the app and all it owns go while the base fixture still stands, then
    // the id table is emptied for the next test.
    void TearDown() override {
        m_app.reset();
        GetObjectIdTable().Empty();
        SampleInstallationTest::TearDown();
    }
    std::unique_ptr<CVastelHollin> m_app;
};

// Writes the step number before each handler instead of pressing through the steps, so race, class
// and skills can be tried apart from the menus. The same creature is first a thief, then a
// fighter.
TEST_F(SampleCreateChar, ANewCharacterOfTheSampleGetsItsThiefSkills) {
    CScreenCreateChar& screen = *m_app->GetEngineCreateChar();
    screen.StartNewCharacter(0, 1);
    CGameSprite* creature = FindCreatureById(screen.m_nCharacterId);
    ASSERT_NE(creature, nullptr);
    EXPECT_EQ(creature->m_objectSpecifier.m_class, 0);
    EXPECT_EQ(creature->GetActiveStats().GetStat(152), 0x4000) << "no kit";
    EXPECT_EQ(creature->m_storedStats.m_nXP, 89000u);

    // An elf thief of dexterity 15: the elf's 10 and dexterity's 28 for pick pockets, all of it;
    // the elf's 5 and dexterity's 18 for detecting illusions.
    screen.m_nCurrentStep = 3;
    screen.OnRaceSelectButtonClick(2);
    screen.m_nCurrentStep = 4;
    screen.OnClassSelectButtonClick(4);
    // Written before the skills step is pressed, since that press works the skills out from the
    // stored dexterity: 10 + 28 = 38 for picking pockets and 5 + 18 = 23 for illusions.
    creature->m_storedStats.m_nDEX = 15;
    screen.m_nCurrentStep = 9;
    screen.OnMenuButtonClick();
    // The press at step 9 leads to step 14, so the skills are read only once the screen has gone
    // through its own calculation.
    EXPECT_EQ(screen.m_nCurrentStep, 14);
    EXPECT_EQ(creature->m_storedStats.m_nPickPockets, 38);
    EXPECT_EQ(creature->m_storedStats.m_nDetectIllusion, 23);

    // A fighter moves silently at a fifth of the elf's 10 and dexterity's 28.
    screen.m_nCurrentStep = 4;
    screen.OnClassSelectButtonClick(2);
    screen.m_nCurrentStep = 9;
    screen.OnMenuButtonClick();
    // 38 divided by 5 is 7.6, and the whole-number result is 7.
    EXPECT_EQ(creature->m_storedStats.m_nMoveSilently, 7);
    // Was 38 for the thief. Going back through class and skills must replace the old values, or a
    // player who changes their mind would keep a thief's skills on a fighter.
    EXPECT_EQ(creature->m_storedStats.m_nPickPockets, 0);
}


// The road from a new game to the world: the sample's menus and UI scripts in the script state,
// and the screen's operations called as the sample menus' buttons call them.
class SampleChargenRoad : public SampleCreateChar {
protected:
    // The base fixture must have built the app before the two further screens are added to it. The
    // engine mode is a global that outlives the app, so its old value is kept for TearDown before
    // it is overwritten.
    void SetUp() override {
        SampleCreateChar::SetUp();
        m_nOldMode = g_nEngineMode;
        g_nEngineMode = 3;
        m_app->m_pEngineCreateParty = std::make_unique<CScreenCreateParty>();
        m_app->m_pEngineStart = std::make_unique<CScreenStart>();
        m_app->LoadStrings();
        m_app->LoadMenus();
        OpenScriptPackage(L);
    }
    // The menu stack and the menus live outside this fixture, so they are emptied here while the
    // app still exists. The loop pops until no menu is left at the top, however many a failed test
    // left open.
    void TearDown() override {
        while (UIGetStackMenu(0) != nullptr) UIPopTop();
        UIClearMenus();
        g_nEngineMode = m_nOldMode;
        SampleCreateChar::TearDown();
    }
    // A button's action as the menu file writes it.
    void Press(const std::string& action) {
        // The height of the Lua stack is restored at the end, so neither a chunk's return values
        // nor its error message pile up over the many presses of one test.
        const int top = lua_gettop(L);
        // The whole action is compiled and run as one chunk, so two calls in one string work, and
        // an error in the first stops the second. Syntax and run-time errors both end here and are
        // recorded without stopping the test.
        if (luaL_dostring(L, action.c_str()) != LUA_OK) {
            ADD_FAILURE() << action << ": " << lua_tostring(L, -1);
        }
        lua_settop(L, top);
    }
    // Read from the screen itself and not through a script, so a broken binding cannot hide a
    // wrong step.
    int Step() { return m_app->GetEngineCreateChar()->m_nCurrentStep; }
    // A script expression's value as text, "(error)" when it fails or gives no string.
    std::string Text(const std::string& expression) {
        const int top = lua_gettop(L);
        std::string result = "(error)";
        // Lua counts a number as a string here, so a counter of 3 reads as "3", while a boolean or
        // nil gives "(error)"; callers wrap those in tostring. The text is copied before the stack
        // is cut back, as Lua owns the original.
        if (luaL_dostring(L, ("return " + expression).c_str()) == LUA_OK && lua_isstring(L, -1)) result = lua_tostring(L, -1);
        lua_settop(L, top);
        return result;
    }
    // A new game's character through gender, portrait, race (human) and the calling, as the step
    // menus' buttons press them.
    void PressToCalling(int gender, int classId) {
        // The menu press opens the current step's menu and Done accepts it. Gender and portrait
        // pop their own menu first; race and class do not. Each literal is wrapped in std::string
        // because a braced list in a range loop needs elements of one type. It ends at step 6 for
        // a class with several kits, or at 7 when there is only one.
        for (const std::string& press :
             {std::string("createCharScreen:OnMenuButtonClick()"),
              "createCharScreen:OnGenderSelectButtonClick(" + std::to_string(gender) + ")",
              std::string("Velmora_PopMenu('CHARGEN_GENDER') createCharScreen:OnDoneButtonClick()"),
              std::string("Velmora_PopMenu('CHARGEN_PORTRAIT') createCharScreen:OnDoneButtonClick()"),
              std::string("createCharScreen:OnMenuButtonClick()"), std::string("createCharScreen:OnRaceSelectButtonClick(1)"),
              std::string("createCharScreen:OnDoneButtonClick()"), std::string("createCharScreen:OnMenuButtonClick()"),
              "createCharScreen:OnClassSelectButtonClick(" + std::to_string(classId) + ")",
              std::string("createCharScreen:OnDoneButtonClick()")})
            Press(press);
    }
    // From the outlook step through the abilities to the skills menu.
    void PressToSkills() {
        // Expects step 7 and ends at step 14. The alignment press also sets the script's own
        // variable, as the menu's button does. The abilities are rolled, so a caller that wants
        // the same scores on each run seeds the generator beforehand.
        for (const char* press :
             {"createCharScreen:OnMenuButtonClick()", "createCharScreen:OnAlignmentSelectButtonClick(17) currentChargenAlignment = true",
              "createCharScreen:OnDoneButtonClick()", "createCharScreen:OnMenuButtonClick()",
              "createCharScreen:OnAbilityReRollButtonClick()", "createCharScreen:OnDoneButtonClick()",
              "createCharScreen:OnMenuButtonClick()"})
            Press(press);
    }
    // From the colours to the accepted character, named.
    void PressToAccepted(const std::string& name) {
        // Expects step 15: menu and Done lead to 16, a bare Done to 17, and the name's Done to 18.
        // The name is set into a single-quoted Lua string, so it must hold no apostrophe.
        for (const std::string& press :
             {std::string("createCharScreen:OnMenuButtonClick()"), std::string("createCharScreen:OnDoneButtonClick()"),
              std::string("createCharScreen:OnDoneButtonClick()"), std::string("createCharScreen:OnMenuButtonClick()"),
              "charNameEdit = '" + name + "'", std::string("createCharScreen:OnDoneButtonClick()")})
            Press(press);
        // A fatal assertion in a helper leaves only the helper. The calling test goes on, so its
        // later checks fail as well when the road stops short.
        ASSERT_EQ(Step(), 18);
        // -1 carries no difficulty and brings up the difficulty menu; the second call, with 3,
        // completes the acceptance.
        Press("createCharScreen:AcceptCharacter(-1)");
        Press("Velmora_PopMenu('CHARGEN_DIFFICULTY') createCharScreen:AcceptCharacter(3)");
        // Handles the messages queued by the acceptance, so that what the caller checks next is
        // the settled state.
        m_app->GetMessageRouter().ProcessMessages();
    }
    int m_nOldMode = 3;
};

// Follows a fighter press by press and checks the step after nearly every Done. The helpers above
// run the same road in larger strides, so a wrong step is easiest to place here.
TEST_F(SampleChargenRoad, ANewCharacterStandsInTheStartAreaWithTheWorldScreenActive) {
    // Looked up before any press, so a menu lacking in the sample is reported by name instead of
    // as a wrong step later on.
    for (const char* menu : {"CHARGEN", "CHARGEN_GENDER", "CHARGEN_PORTRAIT", "CHARGEN_RACE", "CHARGEN_CLASS",
                             "CHARGEN_KIT", "CHARGEN_ALIGNMENT", "CHARGEN_ABILITIES", "CHARGEN_PROFICIENCIES",
                             "CHARACTER_COLOR", "CHARGEN_CUSTOMSOUNDS", "CHARGEN_NAME", "CHARGEN_DIFFICULTY"})
        EXPECT_NE(UIFindMenu(menu, 0, 0), nullptr) << menu;
    CVelGame& game = *m_app->GetGame();
    // The start screen's new game, its welcome page seen already.
    game.m_options.m_bNeverShowNuisanceQRM = 1;
    Press("startEngine:OnNewGameButtonClick()");
    CScreenCreateChar& screen = *m_app->GetEngineCreateChar();
    ASSERT_EQ(m_app->GetActiveEngine(), &screen);
    EXPECT_TRUE(UIIsMenuOnStack("CHARGEN"));
    // The id is kept because the party, the leader and the selection are compared with it after
    // the character is accepted.
    const int32_t id = screen.m_nCharacterId;
    ASSERT_NE(FindCreatureById(id), nullptr);
    // A fixed seed makes the draws that follow repeat from run to run. It comes after the new game
    // has started, so draws made while starting do not shift them.
    EngineSeed(5);

    Press("createCharScreen:OnMenuButtonClick()");
    Press("createCharScreen:OnGenderSelectButtonClick(1)");
    Press("Velmora_PopMenu('CHARGEN_GENDER') createCharScreen:OnDoneButtonClick()");
    ASSERT_EQ(Step(), 1);
    Press("Velmora_PopMenu('CHARGEN_PORTRAIT') createCharScreen:OnDoneButtonClick()");
    // The portrait's Done goes from step 1 straight to 3; no press is made for step 2.
    ASSERT_EQ(Step(), 3);
    CGameSprite* hero = FindCreatureById(id);
    // No portrait was chosen by hand, so these are the ones the screen filled in by itself.
    EXPECT_EQ(hero->m_storedStats.m_resLargePortrait, CResourceName("SMPLDWNL")) << "the generated pair";
    EXPECT_EQ(hero->m_storedStats.m_resSmallPortrait, CResourceName("SMPLDWNM"));

    Press("createCharScreen:OnMenuButtonClick()");
    Press("createCharScreen:OnRaceSelectButtonClick(1)");
    Press("createCharScreen:OnDoneButtonClick()");
    Press("createCharScreen:OnMenuButtonClick()");
    Press("createCharScreen:OnClassSelectButtonClick(2)");
    Press("createCharScreen:OnDoneButtonClick()");
    // Only a class with more than one kit stops at step 6. The cleric's single kit takes it
    // straight to 7.
    ASSERT_EQ(Step(), 6) << "the fighter's two kits";
    Press("createCharScreen:OnKitSelectButtonClick(0)");
    Press("createCharScreen:OnDoneButtonClick()");
    ASSERT_EQ(Step(), 7);
    Press("createCharScreen:OnMenuButtonClick()");
    Press("createCharScreen:OnAlignmentSelectButtonClick(17) currentChargenAlignment = true");
    Press("createCharScreen:OnDoneButtonClick()");
    ASSERT_EQ(Step(), 8);
    Press("createCharScreen:OnMenuButtonClick()");
    Press("createCharScreen:OnAbilityReRollButtonClick()");
    Press("createCharScreen:OnDoneButtonClick()");
    ASSERT_EQ(Step(), 9);
    // Nothing in this test writes hit points, so a value above zero shows that the abilities' Done
    // worked them out.
    EXPECT_GT(hero->m_storedStats.m_nMaxHitPoints, 0);
    Press("createCharScreen:OnMenuButtonClick()");
    // Here the menu press itself moves the step, from 9 to 14, where at other steps it is Done
    // that does so.
    ASSERT_EQ(Step(), 14);
    Press("createCharScreen:OnDoneButtonClick()");
    // Step 14 branches by class: a fighter goes on to 15, a mage to the spell choice at 11 and a
    // cleric to prayers at 13.
    ASSERT_EQ(Step(), 15) << "a fighter has no spells";
    Press("createCharScreen:OnMenuButtonClick()");
    Press("createCharScreen:OnDoneButtonClick()");
    ASSERT_EQ(Step(), 16);
    Press("createCharScreen:OnDoneButtonClick()");
    ASSERT_EQ(Step(), 17);
    Press("createCharScreen:OnMenuButtonClick()");
    // The spaces around the name are deliberate: the stored name is compared without them further
    // down, so the screen has to trim what was typed.
    Press("charNameEdit = ' Ysolde '");
    Press("createCharScreen:OnDoneButtonClick()");
    ASSERT_EQ(Step(), 18);

    // Read before the character is accepted, so the check below measures only what acceptance
    // adds, whatever the party had at the start.
    const int32_t partyGold = game.m_nPartyGold;
    Press("createCharScreen:AcceptCharacter(-1)");
    EXPECT_TRUE(UIIsMenuOnStack("CHARGEN_DIFFICULTY"));
    Press("Velmora_PopMenu('CHARGEN_DIFFICULTY') createCharScreen:AcceptCharacter(3)");
    m_app->GetMessageRouter().ProcessMessages();

    EXPECT_EQ(m_app->GetActiveEngine(), m_app->GetEngineWorld());
    EXPECT_EQ(game.m_aPartyIds[0], id);
    EXPECT_EQ(game.GetCharacterIdBySlot(0), id);
    EXPECT_EQ(game.m_nStoredLeaderId, id);
    // The name is read back through the token table, which is where texts that address the
    // character find it.
    CTextString name;
    ASSERT_TRUE(m_app->GetStringTable().GetTokens().Lookup("CHARNAME", name));
    EXPECT_EQ(std::string(name.c_str()), "Ysolde");
    EXPECT_TRUE(game.m_selectedGroup.Contains(id));
    ASSERT_NE(hero->m_pArea, nullptr);
    EXPECT_EQ(hero->m_pArea->m_resName, CResourceName("SAMPLE"));
    EXPECT_EQ(hero->m_pos.x, 608);
    EXPECT_EQ(hero->m_pos.y, 480);
    // The table's 12 is held as 120, ten times the value.
    EXPECT_EQ(game.m_nReputation, 120) << "repstart L_G 12";
    EXPECT_EQ(game.m_options.m_nDifficultyLevel, 3);
    // The amount is rolled, so only its range is checked, both ends included.
    const uint32_t gold = hero->m_storedStats.m_nGold;
    EXPECT_TRUE(gold >= 50 && gold <= 200) << gold;
    // AcceptCharacter runs twice, with -1 and with 3. If both calls paid out, the party would have
    // twice the character's gold more.
    EXPECT_EQ(game.m_nPartyGold, partyGold + int32_t(gold)) << "added once, with the difficulty";
    EXPECT_EQ(screen.m_nEngineState, 0);
}

// A cleric made through the sample's menus: past the skills the priest memorisation menu opens on
// the first level with the slots of MxSplPrs, the first-level prayers of SPELLS known; its rows
// memorise within those slots, and the accepted cleric holds them ready.
TEST_F(SampleChargenRoad, AClericKnowsTheSamplesPrayersAndMemorisesTheSlotsOfItsLevel) {
    CVelGame& game = *m_app->GetGame();
    game.m_options.m_bNeverShowNuisanceQRM = 1;
    Press("startEngine:OnNewGameButtonClick()");
    CScreenCreateChar& screen = *m_app->GetEngineCreateChar();
    const int32_t id = screen.m_nCharacterId;
    ASSERT_NE(FindCreatureById(id), nullptr);
    EngineSeed(5);
    // Gender 2 and class 3, the cleric.
    PressToCalling(2, 3);
    ASSERT_EQ(Step(), 7) << "the cleric's one kit";
    PressToSkills();
    ASSERT_EQ(Step(), 14);
    CGameSprite* cleric = FindCreatureById(id);
    const CRuleBook& rules = game.GetRuleBook();
    const int level = int(cleric->m_storedStats.m_nLevel1);
    // The sample's cleric starts at level 7 of XPLEVEL: three first-level slots.
    ASSERT_EQ(level, 7);
    Press("createCharScreen:OnDoneButtonClick()");
    ASSERT_EQ(Step(), 13);
    ASSERT_TRUE(UIIsMenuOnStack("CHARGEN_MEMORIZE_PRIEST"));
    // The first key is the spell level and the second the caster's level. The count is read from
    // the table and also compared with 3, so a change to the sample's table shows here and not as
    // a puzzling failure in the presses below.
    const int slots = TextToInt(rules.m_tabMxSplPrs.GetAt(CTextString("1"), CTextString(std::to_string(level).c_str())));
    EXPECT_EQ(slots, 3);
    ASSERT_EQ(TextToInt(rules.m_tabSPELLS.GetAt(CTextString("1"), CTextString("PRIEST"))), 3);
    EXPECT_EQ(screen.m_nMaxSpellLevel, 1) << "no slot above the first level";
    EXPECT_EQ(screen.m_nSpellsToChoose, slots);

    // The prayers SPPR101 to SPPR103 known, in the order of their shown names, the rows naming them
    // from the priest spell book.
    auto known = [&] {
        // Reads the creature's list afresh on each call, so the same helper serves before and
        // after acceptance. Index 0 is the first spell level.
        std::string names;
        // GetNext returns the entry at the position and moves the position on, so the loop needs
        // no step of its own.
        for (CPointerList::Position p = cleric->m_knownPriestSpells[0].GetHeadPosition(); p != nullptr;)
            names += std::string(static_cast<const CCreatureSpell*>(cleric->m_knownPriestSpells[0].GetNext(p))->m_resRef.GetText().c_str()) + " ";
        return names;
    };
    // The order follows the names shown, Brass Hide, Mending Touch, Quickened Step, which happens
    // to reverse the order of the resource names.
    EXPECT_EQ(known(), "SPPR103 SPPR102 SPPR101 ");
    EXPECT_EQ(Text("chargen.title"), "Priest spells to memorise: Level 1");
    EXPECT_EQ(Text("chargenMemorizeText(1)"), "Brass Hide   x 0");
    EXPECT_EQ(Text("chargenMemorizeText(2)"), "Mending Touch   x 0");
    EXPECT_EQ(Text("chargenMemorizeText(3)"), "Quickened Step   x 0");
    // Three prayers fill three rows, so the fourth must be hidden.
    EXPECT_EQ(Text("tostring(chargenMemorizeShown(4))"), "false");
    for (const char* item : {"chargenMemorizePriestPlus1", "chargenMemorizePriestMinus3", "chargenMemorizePriestDone",
                             "chargenMemorizePriestCancel"})
        EXPECT_EQ(Text(std::string("tostring(Velmora_FindUIItemByName('") + item + "') ~= nil)"), "true") << item;

    // Each press as the menu's row buttons make it; a press past the slots changes nothing.
    const struct {
        const char* press;
        // Slots still free after the press; the script's copy of the count must agree with the
        // screen's.
        int left;
        // The script expression for the text of the row pressed, compared with the entry of the
        // same index in the list of texts below.
        const char* row;
        // Whether Done may be pressed afterwards, which holds only when no slot is free.
        bool done;
    } presses[] = {
        {"createCharScreen:OnMemorizePriestSpellButtonClick(1, 1)", 2, "chargenMemorizeText(1)", false},
        {"createCharScreen:OnMemorizePriestSpellButtonClick(1, -1)", 3, "chargenMemorizeText(1)", false},
        {"createCharScreen:OnMemorizePriestSpellButtonClick(1, -1)", 3, "chargenMemorizeText(1)", false},
        {"createCharScreen:OnMemorizePriestSpellButtonClick(2, 1)", 2, "chargenMemorizeText(2)", false},
        {"createCharScreen:OnMemorizePriestSpellButtonClick(2, 1)", 1, "chargenMemorizeText(2)", false},
        {"createCharScreen:OnMemorizePriestSpellButtonClick(3, 1)", 0, "chargenMemorizeText(3)", true},
        {"createCharScreen:OnMemorizePriestSpellButtonClick(1, 1)", 0, "chargenMemorizeText(1)", true},
    };
    // Matched to the presses by index, so the two lists must keep the same length and order. The
    // free slots run 3, 2, 3, 3, 2, 1, 0, 0: the third press takes from a row already at 0 and the
    // last adds with no slot left, and neither changes anything.
    const char* rows[] = {"Brass Hide   x 1", "Brass Hide   x 0", "Brass Hide   x 0", "Mending Touch   x 1",
                          "Mending Touch   x 2", "Quickened Step   x 1", "Brass Hide   x 0"};
    for (size_t i = 0; i < std::size(presses); ++i) {
        SCOPED_TRACE(presses[i].press);
        Press(presses[i].press);
        EXPECT_EQ(screen.m_nSpellsToChoose, presses[i].left);
        EXPECT_EQ(Text("chargen.extraSpells"), std::to_string(presses[i].left));
        EXPECT_EQ(Text(presses[i].row), rows[i]);
        EXPECT_EQ(screen.IsDoneButtonClickable(), presses[i].done);
    }
    Press("createCharScreen:OnDoneButtonClick()");
    EXPECT_FALSE(UIIsMenuOnStack("CHARGEN_MEMORIZE_PRIEST"));
    ASSERT_EQ(Step(), 15);
    PressToAccepted("Ilse");
    EXPECT_EQ(game.m_aPartyIds[0], id);
    // Memorising and accepting must leave the known prayers as they were.
    EXPECT_EQ(known(), "SPPR103 SPPR102 SPPR101 ");
    std::string memorised;
    for (CPointerList::Position p = cleric->m_memorizedPriestSpells[0].GetHeadPosition(); p != nullptr;) {
        const auto* copy = static_cast<const CCreatureMemorizedSpell*>(cleric->m_memorizedPriestSpells[0].GetNext(p));
        // The lowest bit of the flags marks a copy as ready to cast.
        memorised += std::string(copy->m_resRef.GetText().c_str()) + ((copy->m_flags & 1) ? " ready " : " spent ");
    }
    // One entry per copy: row 2 was pressed twice and row 3 once, which gives three entries for
    // three slots.
    EXPECT_EQ(memorised, "SPPR102 ready SPPR102 ready SPPR101 ready ");
    const CCreatureSpellSlots* record = cleric->GetMemorizationRecord(0);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->m_maxSlots, 3);
    EXPECT_EQ(record->m_memorizedCount, 3u);
    // The action bar's spell buttons offer what was memorised, each with its ready copies.
    const std::unique_ptr<CUsableAbilityList> buttons = cleric->GetButtonList(2, false);
    std::string shown;
    for (int i = 0; i < buttons->GetCount(); ++i)
        shown += std::string(buttons->GetAt(i)->m_ref.m_spellResRef.GetText().c_str()) + " " +
                 std::to_string(buttons->GetAt(i)->m_count) + " ";
    EXPECT_EQ(shown, "SPPR102 2 SPPR101 1 ");
}

// The sample's level-up tables and texts: a fighter of the campaign's start, given the experience
// of its next level, levelled up as the record screen starts it.
TEST_F(SampleChargenRoad, AFighterOfTheStartGainsItsNextLevelWithTheSampleTexts) {
    CScreenCreateChar& screen = *m_app->GetEngineCreateChar();
    // This test calls the screen without going through the start menu, so it makes sure the script
    // table the menus write to exists.
    Press("chargen = chargen or {}");
    screen.StartNewCharacter(0, 1);
    CGameSprite* hero = FindCreatureById(screen.m_nCharacterId);
    ASSERT_NE(hero, nullptr);
    // The member pointer names the field to set, so one function serves both class and race.
    CScreenCreateChar::SetChosen(*hero, &CObjectSpecifier::m_class, 2);
    CScreenCreateChar::SetChosen(*hero, &CObjectSpecifier::m_race, 1);
    hero->m_storedStats.m_nCON = 14;
    // A known starting figure; the gain is later checked against 50.
    hero->m_storedStats.m_nMaxHitPoints = hero->m_storedStats.m_nHitPoints = 50;
    // Called once class, race and constitution are in place. The level read next is the one it
    // gives the fighter for the start's experience.
    screen.ApplyClass(*hero);
    const int level = hero->m_storedStats.m_nLevel1;
    ASSERT_GT(level, 1) << "the start's experience";
    // Exactly the experience at which the next level begins, which must already be enough. Taking
    // it from the rule tables keeps the test right if the start level changes.
    hero->m_storedStats.m_nXP = uint32_t(m_app->GetGame()->GetRuleBook().GetExperienceForLevel(2, uint8_t(level + 1)));
    // The stored stats were written directly, so the creature is flagged and refreshed before the
    // screen looks at it.
    hero->m_bEffectsChanged = 1;
    hero->RefreshState();
    screen.StartEditCharacter(hero->m_id, CScreenCreateChar::kStepLevelUp);
    // The level rises as the page opens, before Done is pressed; Done only closes the level-up.
    EXPECT_EQ(hero->m_storedStats.m_nLevel1, level + 1);
    EXPECT_GT(hero->m_storedStats.m_nMaxHitPoints, 50);
    // The text is copied within this statement, because the returned object is gone at its end.
    const std::string info = screen.BuildLevelInfoText().c_str();
    EXPECT_NE(info.find("hit points gained"), std::string::npos) << info;
    const std::string summary = screen.BuildCharInfoText(*hero).c_str();
    EXPECT_NE(summary.find("Attacks per round: "), std::string::npos) << summary;
    EXPECT_NE(summary.find("Saving Throws\n"), std::string::npos) << summary;
    EXPECT_TRUE(UIIsMenuOnStack("CHARGEN_PROFICIENCIES"));
    // Nothing to spend in the sample: Done ends the level-up.
    ASSERT_TRUE(screen.IsDoneButtonClickable());
    // Must close the page and also clear the creature's own level-up mark; both are checked.
    screen.OnDoneButtonClick();
    EXPECT_FALSE(UIIsMenuOnStack("CHARGEN_PROFICIENCIES"));
    EXPECT_EQ(hero->m_bLevelUpInProgress, 0);
}

// A mage made through the sample's menus: past the skills it chooses three of the four first-level
// wizard spells (MxSplWiz at level 8) in the choice menu, then memorises the slots of its level in
// the wizard memorisation menu; the accepted mage knows what it chose and holds its copies ready.
TEST_F(SampleChargenRoad, AMageChoosesItsSpellsAndMemorisesTheSlotsOfItsLevel) {
    CVelGame& game = *m_app->GetGame();
    game.m_options.m_bNeverShowNuisanceQRM = 1;
    Press("startEngine:OnNewGameButtonClick()");
    CScreenCreateChar& screen = *m_app->GetEngineCreateChar();
    const int32_t id = screen.m_nCharacterId;
    ASSERT_NE(FindCreatureById(id), nullptr);
    EngineSeed(5);
    PressToCalling(1, 1);
    ASSERT_EQ(Step(), 6) << "the mage's two kits";
    // Both calls run as one chunk, so an error in choosing the kit would keep Done from being
    // pressed.
    Press("createCharScreen:OnKitSelectButtonClick(0) createCharScreen:OnDoneButtonClick()");
    PressToSkills();
    ASSERT_EQ(Step(), 14);
    CGameSprite* mage = FindCreatureById(id);
    ASSERT_EQ(int(mage->m_storedStats.m_nLevel1), 8) << "89000 of XPLEVEL's MAGE row";
    Press("createCharScreen:OnDoneButtonClick()");
    // Going from 14 to 11 looks like a step back, but the numbers are names of steps and not their
    // order: a mage goes 14, 11, 12, 15.
    ASSERT_EQ(Step(), 11);
    ASSERT_TRUE(UIIsMenuOnStack("CHARGEN_CHOOSE_SPELLS"));
    EXPECT_EQ(screen.m_nMaxSpellLevel, 1) << "no slot above the first level";
    EXPECT_EQ(screen.m_nSpellsToChoose, 3);

    EXPECT_EQ(Text("chargenSpellTitle()"), "Mage spells to learn: Level 1");
    EXPECT_EQ(Text("chargenChooseLeft()"), "Spells left to choose 3");
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // text begins with the phrase.
    EXPECT_EQ(Text("chargenChooseDescription()").rfind("Pick the spells your mage", 0), 0u) << "the help first";
    // The list also names items of the memorisation menu, which is not open yet: items are found
    // by name in the loaded menus, not just in those on the stack.
    for (const char* item : {"chargenChooseSpell1", "chargenChooseSpell5", "chargenChooseDone", "chargenChooseCancel",
                             "chargenMemorizeMagePlus1", "chargenMemorizeMageMinus5", "chargenMemorizeMageDone"})
        EXPECT_EQ(Text(std::string("tostring(Velmora_FindUIItemByName('") + item + "') ~= nil)"), "true") << item;
    // The rows by spell, as the book's table order lists them; each names its spell.
    const std::map<std::string, std::string> names = {
        {"SPWI101", "Tinder Dart"}, {"SPWI102", "Spark Bolt"}, {"SPWI103", "Glimmer Ward"}, {"SPWI104", "Frost Pinch"}};
    // Spell to row number, counted from 1 as the scripts do. Presses go through this map, so the
    // test does not depend on the order of the rows.
    std::map<std::string, int> row;
    for (int i = 1; i <= 5; ++i) {
        // The empty tables stand in for a missing list or row, so the key becomes nil and Text
        // gives "(error)", which the next line skips.
        const std::string key = Text("((chargen.choose_spell or {})[" + std::to_string(i) + "] or {}).key");
        if (key == "(error)") continue;
        row[key] = i;
        EXPECT_EQ(Text("chargenChooseText(" + std::to_string(i) + ")"), names.count(key) ? names.at(key) : "?") << key;
    }
    // Stops here if a spell is absent, since a later lookup in the map would quietly give row 0.
    ASSERT_EQ(row.size(), 4u);
    EXPECT_EQ(Text("tostring(chargenChooseShown(5))"), "false");

    // Each press as a row's button makes it: a fourth spell waits for a pick to come back.
    const struct {
        const char* key;
        int left;
        // The picture frame of the row's button: "4" for a spell picked, "0" for one that is not.
        const char* frame;
        bool done;
    } presses[] = {
        {"SPWI102", 2, "4", false}, {"SPWI101", 1, "4", false}, {"SPWI102", 2, "0", false},
        {"SPWI104", 1, "4", false}, {"SPWI103", 0, "4", true},  {"SPWI102", 0, "0", true},
    };
    // The count starts at 3 and runs 2, 1, 2, 1, 0, 0. Pressing a picked spell again returns it;
    // the last press asks for a fourth, so its frame stays "0" and Done stays open.
    for (const auto& press : presses) {
        SCOPED_TRACE(press.key);
        const std::string n = std::to_string(row[press.key]);
        Press("chargenChoosePress(" + n + ")");
        EXPECT_EQ(screen.m_nSpellsToChoose, press.left);
        EXPECT_EQ(Text("chargen.extraSpells"), std::to_string(press.left));
        EXPECT_EQ(Text("chargenChooseFrame(" + n + ")"), press.frame);
        EXPECT_EQ(screen.IsDoneButtonClickable(), press.done);
    }
    // The refused press still changes the description, so a player can read about a spell without
    // being able to take it.
    EXPECT_EQ(Text("chargenChooseDescription()").rfind("Spark Bolt\n(Evocation)", 0), 0u) << "the last spell pressed";
    Press("createCharScreen:OnDoneButtonClick()");
    EXPECT_FALSE(UIIsMenuOnStack("CHARGEN_CHOOSE_SPELLS"));
    ASSERT_EQ(Step(), 12);
    ASSERT_TRUE(UIIsMenuOnStack("CHARGEN_MEMORIZE_MAGE"));
    auto known = [&] {
        std::string keys;
        for (CPointerList::Position p = mage->m_knownWizardSpells[0].GetHeadPosition(); p != nullptr;)
            keys += std::string(static_cast<const CCreatureSpell*>(mage->m_knownWizardSpells[0].GetNext(p))->m_resRef.GetText().c_str()) + " ";
        return keys;
    };
    const std::string chosen = known();
    // The three picks that stood at the end. SPWI102 was picked and handed back, so it must not be
    // known.
    for (const char* key : {"SPWI101", "SPWI103", "SPWI104"}) EXPECT_NE(chosen.find(key), std::string::npos) << chosen;
    EXPECT_EQ(chosen.find("SPWI102"), std::string::npos) << chosen;
    EXPECT_EQ(Text("chargen.title"), "Mage spells to memorise: Level 1");
    EXPECT_EQ(Text("chargenMemorizeLeft()"), "Memorisations left 3");
    EXPECT_EQ(Text("tostring(chargenMemorizeShown(4))"), "false");
    std::map<std::string, int> memorizeRow;
    // The memorisation menu fills the same script table anew with only the known spells, so the
    // earlier row numbers no longer hold.
    for (int i = 1; i <= 3; ++i) memorizeRow[Text("chargen.choose_spell[" + std::to_string(i) + "].key")] = i;
    ASSERT_EQ(memorizeRow.size(), 3u);
    const int ward = memorizeRow["SPWI103"], dart = memorizeRow["SPWI101"];
    // A spell missing from the map would read as 0, and rows count from 1.
    ASSERT_GT(ward, 0);
    ASSERT_GT(dart, 0);
    EXPECT_EQ(Text("chargenMemorizeText(" + std::to_string(ward) + ", mageSpells)"), "Glimmer Ward   x 0");
    const std::string add = "createCharScreen:OnMemorizeMageSpellButtonClick(";
    // Four presses for three slots: the first spell takes two, the second takes one, and its
    // second press changes nothing.
    for (const std::string& press : {add + std::to_string(ward) + ", 1)", add + std::to_string(ward) + ", 1)",
                                     add + std::to_string(dart) + ", 1)", add + std::to_string(dart) + ", 1)"})
        Press(press);
    EXPECT_EQ(screen.m_nSpellsToChoose, 0) << "the fourth copy finds no slot";
    EXPECT_EQ(Text("chargenMemorizeText(" + std::to_string(ward) + ", mageSpells)"), "Glimmer Ward   x 2");
    EXPECT_EQ(Text("chargenMemorizeText(" + std::to_string(dart) + ", mageSpells)"), "Tinder Dart   x 1");
    Press("createCharScreen:OnDoneButtonClick()");
    EXPECT_FALSE(UIIsMenuOnStack("CHARGEN_MEMORIZE_MAGE"));
    ASSERT_EQ(Step(), 15);
    PressToAccepted("Orsolya");
    EXPECT_EQ(game.m_aPartyIds[0], id);
    EXPECT_EQ(known(), chosen);
    std::map<std::string, int> ready;
    for (CPointerList::Position p = mage->m_memorizedWizardSpells[0].GetHeadPosition(); p != nullptr;) {
        const auto* copy = static_cast<const CCreatureMemorizedSpell*>(mage->m_memorizedWizardSpells[0].GetNext(p));
        // Only ready copies are counted, so a copy stored as spent would make the comparison below
        // fail.
        if (copy->m_flags & 1) ++ready[copy->m_resRef.GetText().c_str()];
    }
    EXPECT_EQ(ready, (std::map<std::string, int>{{"SPWI101", 1}, {"SPWI103", 2}}));
    // Priest and wizard records share one numbering, the priest levels first, so this index is the
    // first wizard level. The cleric's first level is index 0.
    const CCreatureSpellSlots* record = mage->GetMemorizationRecord(CGameSprite::kPriestLevels);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->m_maxSlots, 3);
    EXPECT_EQ(record->m_memorizedCount, 3u);
}

// The record's dual class through the sample's pages: a human fighter of high strength and
// intelligence may take up magic alone (its other scores short of the minimums); the class list
// closes into the skills, the new mage chooses two first-level spells, and the page's Done takes
// the class up.
TEST_F(SampleChargenRoad, AFighterTakesUpMagicThroughTheDualClassPages) {
    CScreenCreateChar& screen = *m_app->GetEngineCreateChar();
    Press("chargen = chargen or {}");
    screen.StartNewCharacter(0, 1);
    CGameSprite* hero = FindCreatureById(screen.m_nCharacterId);
    ASSERT_NE(hero, nullptr);
    CScreenCreateChar::SetChosen(*hero, &CObjectSpecifier::m_class, 2);
    CScreenCreateChar::SetChosen(*hero, &CObjectSpecifier::m_race, 1);
    // The same alignment as the 17 pressed in the other tests, written in hexadecimal.
    CScreenCreateChar::SetChosen(*hero, &CObjectSpecifier::m_alignment, 0x11);
    screen.ApplyClass(*hero);
    CCreatureBaseStats& base = hero->m_storedStats;
    // Set after the class has been applied, and chosen so that strength and intelligence alone are
    // high; the offers below depend on these scores.
    base.m_nSTR = 17, base.m_nDEX = 12, base.m_nCON = 14, base.m_nINT = 17, base.m_nWIS = 10, base.m_nCHR = 10;
    hero->m_bEffectsChanged = 1;
    hero->RefreshState();
    // The second argument names the class whose level is asked for, the first the class the
    // creature has. Kept to show later that the fighter's level survives.
    const int fighterLevel = hero->GetActiveStats().GetClassLevel(2, 2);
    ASSERT_GT(fighterLevel, 1);

    screen.StartEditCharacter(hero->m_id, CScreenCreateChar::kStepDualClass);
    ASSERT_TRUE(UIIsMenuOnStack("CHARGEN_DUALCLASS"));
    EXPECT_EQ(Text("chargenDualClassStep()").rfind("Choose the class to take up", 0), 0u);
    EXPECT_EQ(Text("chargenDualClassButton()"), "Choose Class");
    // Step 27 is where the new class is ready, so Done must not be open before a class has been
    // chosen.
    EXPECT_EQ(Text("tostring(createCharScreen:GetCurrentStep() == 27)"), "false") << "Done waits";
    Press("createCharScreen:OnMenuButtonClick()");
    ASSERT_TRUE(UIIsMenuOnStack("CHARGEN_CLASS"));
    const struct {
        int classId;
        // Text, because it is compared with what the script's tostring gives.
        const char* offered;
    } offers[] = {{1, "true"}, {2, "false"}, {3, "false"}, {4, "false"}, {7, "false"}};
    for (const auto& offer : offers)
        EXPECT_EQ(Text("tostring(chargenOffered('class', " + std::to_string(offer.classId) + "))"), offer.offered)
            << offer.classId;
    EXPECT_FALSE(screen.IsDoneButtonClickable());
    // The first call tells the screen and the second marks the row in the script, which the class
    // description is read from.
    Press("createCharScreen:OnClassSelectButtonClick(1) chargenPick('class', 1)");
    EXPECT_EQ(Text("chargenPickedDescription('class', 'class')").rfind("Mage: the character sets", 0), 0u);
    Press("chargenClassDone()");
    EXPECT_FALSE(UIIsMenuOnStack("CHARGEN_CLASS"));
    ASSERT_EQ(Step(), 25);
    ASSERT_TRUE(UIIsMenuOnStack("CHARGEN_PROFICIENCIES"));
    Press("createCharScreen:OnDoneButtonClick()");
    ASSERT_EQ(Step(), 26);
    ASSERT_TRUE(UIIsMenuOnStack("CHARGEN_CHOOSE_SPELLS"));
    EXPECT_FALSE(UIIsMenuOnStack("CHARGEN_PROFICIENCIES"));
    // A mage of level 1 chooses two spells, where the one created at level 8 chose three.
    EXPECT_EQ(screen.m_nSpellsToChoose, 2);
    EXPECT_EQ(Text("chargenSpellTitle()"), "Mage spells to learn: Level 1");
    EXPECT_EQ(Text("chargen.helpText").rfind("Pick the spells your mage", 0), 0u);
    for (int i = 1; i <= 4; ++i) {
        const std::string key = Text("chargen.choose_spell[" + std::to_string(i) + "].key");
        // Rows are matched by spell and not by number, so the order of the list does not matter.
        if (key == "SPWI102" || key == "SPWI103") Press("chargenChoosePress(" + std::to_string(i) + ")");
    }
    EXPECT_EQ(screen.m_nSpellsToChoose, 0);
    Press("createCharScreen:OnDoneButtonClick()");
    ASSERT_EQ(Step(), 27);
    EXPECT_FALSE(UIIsMenuOnStack("CHARGEN_CHOOSE_SPELLS"));
    EXPECT_EQ(Text("chargenDualClassStep()"), "The new class, Mage, is ready: Done takes it up.");
    Press("createCharScreen:OnDoneButtonClick()");
    EXPECT_FALSE(UIIsMenuOnStack("CHARGEN_DUALCLASS"));
    // Class 7 stands for fighter and mage together, the same number the class list refused to
    // offer as a new class.
    EXPECT_EQ(hero->m_objectSpecifier.m_class, 7);
    // Asked of the combined class: the fighter part keeps its level and the mage part starts at 1.
    EXPECT_EQ(hero->GetActiveStats().GetClassLevel(7, 2), fighterLevel);
    EXPECT_EQ(hero->GetActiveStats().GetClassLevel(7, 1), 1);
    std::string known;
    for (CPointerList::Position p = hero->m_knownWizardSpells[0].GetHeadPosition(); p != nullptr;)
        known += std::string(static_cast<const CCreatureSpell*>(hero->m_knownWizardSpells[0].GetNext(p))->m_resRef.GetText().c_str()) + " ";
    EXPECT_NE(known.find("SPWI102"), std::string::npos) << known;
    EXPECT_NE(known.find("SPWI103"), std::string::npos) << known;
    EXPECT_EQ(known.find("SPWI101"), std::string::npos) << known;
}

// The biography opened at any step (as a Biography button of the main page opens it): the menu
// opens on the text the character has, Done keeps what was typed as the slot's own text, Cancel
// keeps the text it had; both go back to the step it was opened at, which the page behind shows.
TEST_F(SampleChargenRoad, TheBiographyIsWrittenAtAnyStepAndTheStepGoesOn) {
    // Two edits run on one character, and the second depends on the first: Cancel must bring back
    // the text that the first edit's Done stored.
    CVelGame& game = *m_app->GetGame();
    game.m_options.m_bNeverShowNuisanceQRM = 1;
    Press("startEngine:OnNewGameButtonClick()");
    CScreenCreateChar& screen = *m_app->GetEngineCreateChar();
    CGameSprite* hero = FindCreatureById(screen.m_nCharacterId);
    ASSERT_NE(hero, nullptr);
    auto biography = [&] {
        CStringFetchResult result;
        // The reference is read on every call, because keeping a new text may give the character a
        // different one.
        const uint32_t reference = hero->m_storedStats.m_soundSet[CCreatureBaseStats::kBiographyEntry];
        return m_app->GetStringTable().Fetch(int32_t(reference), result) ? std::string(result.m_text.c_str()) : "(none)";
    };
    const struct {
        // Empty for the first edit; an empty chunk runs without effect, so that edit happens at
        // the step a new game opens on.
        const char* before;  // pressed at this step's page
        const char* typed;
        const char* close;
        // The biography expected once the menu has closed, which for Cancel is the text from
        // before and not the one typed.
        const char* kept;
    } edits[] = {
        {"", "Raised by the river folk.", "createCharScreen:OnDoneButtonClick()", "Raised by the river folk."},
        {"createCharScreen:OnMenuButtonClick() createCharScreen:OnGenderSelectButtonClick(2) "
         "Velmora_PopMenu('CHARGEN_GENDER') createCharScreen:OnDoneButtonClick() "
         "Velmora_PopMenu('CHARGEN_PORTRAIT') createCharScreen:OnDoneButtonClick()",
         "Lost at sea.", "createCharScreen:OnCancelButtonClick()", "Raised by the river folk."},
    };
    for (const auto& edit : edits) {
        SCOPED_TRACE(edit.typed);
        Press(edit.before);
        // Step, text and label are all taken before the menu opens, to compare with what it shows
        // and with what it returns to.
        const int step = Step();
        const std::string shown = biography();
        const std::string label = Text("chargenMenuLabel()");
        Press("chargenOpenBiography()");  // what a Biography button of the main page calls
        ASSERT_TRUE(UIIsMenuOnStack("CHARGEN_BIO"));
        // The biography has a step of its own, so the screen has to remember the one it came from.
        EXPECT_EQ(Step(), 21);
        EXPECT_EQ(Text("chargenMenuLabel()"), label) << "the page behind shows the step it was at";
        EXPECT_EQ(Text("tostring(chargenComplete())"), "false") << "nor may it be accepted";
        EXPECT_EQ(Text("createBioEdit"), shown) << "the text it has";
        EXPECT_EQ(Text("tostring(Velmora_FindUIItemByName('createBioEditArea') ~= nil)"), "true");
        // Sets the variable behind the edit field, as typing would. The text goes into a
        // single-quoted Lua string and so must hold no apostrophe.
        Press(std::string("createBioEdit = '") + edit.typed + "'");
        Press(edit.close);
        EXPECT_FALSE(UIIsMenuOnStack("CHARGEN_BIO"));
        EXPECT_EQ(Step(), step);
        EXPECT_EQ(biography(), edit.kept);
    }
    // The second edit passed gender and portrait first, which leads to step 3, and closing the
    // biography has not moved it.
    EXPECT_EQ(Step(), 3);
}

}  // namespace
