// A character generation run in the built sample installation: its "CHARBASE" and its thief-skill
// tables.
#include <gtest/gtest.h>

#include <lua.hpp>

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

class SampleCreateChar : public test::SampleInstallationTest {
protected:
    void SetUp() override {
        SampleInstallationTest::SetUp();
        GetObjectIdTable().Empty();
        char name[] = "velmora";
        char* argv[] = {name, nullptr};
        m_app = std::make_unique<CVastelHollin>(1, argv);
        m_app->m_pEngineWorld = std::make_unique<CScreenWorld>();
        m_app->m_pGame = std::make_unique<CVelGame>();
        m_app->m_pEngineCreateChar = std::make_unique<CScreenCreateChar>();
    }
    void TearDown() override {
        m_app.reset();
        GetObjectIdTable().Empty();
        SampleInstallationTest::TearDown();
    }
    std::unique_ptr<CVastelHollin> m_app;
};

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
    creature->m_storedStats.m_nDEX = 15;
    screen.m_nCurrentStep = 9;
    screen.OnMenuButtonClick();
    EXPECT_EQ(screen.m_nCurrentStep, 14);
    EXPECT_EQ(creature->m_storedStats.m_nPickPockets, 38);
    EXPECT_EQ(creature->m_storedStats.m_nDetectIllusion, 23);

    // A fighter moves silently at a fifth of the elf's 10 and dexterity's 28.
    screen.m_nCurrentStep = 4;
    screen.OnClassSelectButtonClick(2);
    screen.m_nCurrentStep = 9;
    screen.OnMenuButtonClick();
    EXPECT_EQ(creature->m_storedStats.m_nMoveSilently, 7);
    EXPECT_EQ(creature->m_storedStats.m_nPickPockets, 0);
}


// The road from a new game to the world: the sample's menus and UI scripts in the script state,
// and the screen's operations called as the sample menus' buttons call them.
class SampleChargenRoad : public SampleCreateChar {
protected:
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
    void TearDown() override {
        while (UIGetStackMenu(0) != nullptr) UIPopTop();
        UIClearMenus();
        g_nEngineMode = m_nOldMode;
        SampleCreateChar::TearDown();
    }
    // A button's action as the menu file writes it.
    void Press(const std::string& action) {
        const int top = lua_gettop(L);
        if (luaL_dostring(L, action.c_str()) != LUA_OK) {
            ADD_FAILURE() << action << ": " << lua_tostring(L, -1);
        }
        lua_settop(L, top);
    }
    int Step() { return m_app->GetEngineCreateChar()->m_nCurrentStep; }
    int m_nOldMode = 3;
};

TEST_F(SampleChargenRoad, ANewCharacterStandsInTheStartAreaWithTheWorldScreenActive) {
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
    const int32_t id = screen.m_nCharacterId;
    ASSERT_NE(FindCreatureById(id), nullptr);
    EngineSeed(5);

    Press("createCharScreen:OnMenuButtonClick()");
    Press("createCharScreen:OnGenderSelectButtonClick(1)");
    Press("Velmora_PopMenu('CHARGEN_GENDER') createCharScreen:OnDoneButtonClick()");
    ASSERT_EQ(Step(), 1);
    Press("Velmora_PopMenu('CHARGEN_PORTRAIT') createCharScreen:OnDoneButtonClick()");
    ASSERT_EQ(Step(), 3);
    CGameSprite* hero = FindCreatureById(id);
    EXPECT_EQ(hero->m_storedStats.m_resLargePortrait, CResourceName("SMPLDWNL")) << "the generated pair";
    EXPECT_EQ(hero->m_storedStats.m_resSmallPortrait, CResourceName("SMPLDWNM"));

    Press("createCharScreen:OnMenuButtonClick()");
    Press("createCharScreen:OnRaceSelectButtonClick(1)");
    Press("createCharScreen:OnDoneButtonClick()");
    Press("createCharScreen:OnMenuButtonClick()");
    Press("createCharScreen:OnClassSelectButtonClick(2)");
    Press("createCharScreen:OnDoneButtonClick()");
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
    EXPECT_GT(hero->m_storedStats.m_nMaxHitPoints, 0);
    Press("createCharScreen:OnMenuButtonClick()");
    ASSERT_EQ(Step(), 14);
    Press("createCharScreen:OnDoneButtonClick()");
    ASSERT_EQ(Step(), 15) << "a fighter has no spells";
    Press("createCharScreen:OnMenuButtonClick()");
    Press("createCharScreen:OnDoneButtonClick()");
    ASSERT_EQ(Step(), 16);
    Press("createCharScreen:OnDoneButtonClick()");
    ASSERT_EQ(Step(), 17);
    Press("createCharScreen:OnMenuButtonClick()");
    Press("charNameEdit = ' Ysolde '");
    Press("createCharScreen:OnDoneButtonClick()");
    ASSERT_EQ(Step(), 18);

    const int32_t partyGold = game.m_nPartyGold;
    Press("createCharScreen:AcceptCharacter(-1)");
    EXPECT_TRUE(UIIsMenuOnStack("CHARGEN_DIFFICULTY"));
    Press("Velmora_PopMenu('CHARGEN_DIFFICULTY') createCharScreen:AcceptCharacter(3)");
    m_app->GetMessageRouter().ProcessMessages();

    EXPECT_EQ(m_app->GetActiveEngine(), m_app->GetEngineWorld());
    EXPECT_EQ(game.m_aPartyIds[0], id);
    EXPECT_EQ(game.GetCharacterIdBySlot(0), id);
    EXPECT_EQ(game.m_nStoredLeaderId, id);
    CTextString name;
    ASSERT_TRUE(m_app->GetStringTable().GetTokens().Lookup("CHARNAME", name));
    EXPECT_EQ(std::string(name.c_str()), "Ysolde");
    EXPECT_TRUE(game.m_selectedGroup.Contains(id));
    ASSERT_NE(hero->m_pArea, nullptr);
    EXPECT_EQ(hero->m_pArea->m_resName, CResourceName("SAMPLE"));
    EXPECT_EQ(hero->m_pos.x, 608);
    EXPECT_EQ(hero->m_pos.y, 480);
    EXPECT_EQ(game.m_nReputation, 120) << "repstart L_G 12";
    EXPECT_EQ(game.m_options.m_nDifficultyLevel, 3);
    const uint32_t gold = hero->m_storedStats.m_nGold;
    EXPECT_TRUE(gold >= 50 && gold <= 200) << gold;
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
    for (const char* press :
         {"createCharScreen:OnMenuButtonClick()", "createCharScreen:OnGenderSelectButtonClick(2)",
          "Velmora_PopMenu('CHARGEN_GENDER') createCharScreen:OnDoneButtonClick()",
          "Velmora_PopMenu('CHARGEN_PORTRAIT') createCharScreen:OnDoneButtonClick()",
          "createCharScreen:OnMenuButtonClick()", "createCharScreen:OnRaceSelectButtonClick(1)",
          "createCharScreen:OnDoneButtonClick()", "createCharScreen:OnMenuButtonClick()",
          "createCharScreen:OnClassSelectButtonClick(3)", "createCharScreen:OnDoneButtonClick()"})
        Press(press);
    ASSERT_EQ(Step(), 7) << "the cleric's one kit";
    for (const char* press :
         {"createCharScreen:OnMenuButtonClick()", "createCharScreen:OnAlignmentSelectButtonClick(17) currentChargenAlignment = true",
          "createCharScreen:OnDoneButtonClick()", "createCharScreen:OnMenuButtonClick()",
          "createCharScreen:OnAbilityReRollButtonClick()", "createCharScreen:OnDoneButtonClick()",
          "createCharScreen:OnMenuButtonClick()"})
        Press(press);
    ASSERT_EQ(Step(), 14);
    CGameSprite* cleric = FindCreatureById(id);
    const CRuleBook& rules = game.GetRuleBook();
    const int level = int(cleric->m_storedStats.m_nLevel1);
    // The sample's cleric starts at level 7 of XPLEVEL: three first-level slots.
    ASSERT_EQ(level, 7);
    Press("createCharScreen:OnDoneButtonClick()");
    ASSERT_EQ(Step(), 13);
    ASSERT_TRUE(UIIsMenuOnStack("CHARGEN_MEMORIZE_PRIEST"));
    const int slots = TextToInt(rules.m_tabMxSplPrs.GetAt(CTextString("1"), CTextString(std::to_string(level).c_str())));
    EXPECT_EQ(slots, 3);
    ASSERT_EQ(TextToInt(rules.m_tabSPELLS.GetAt(CTextString("1"), CTextString("PRIEST"))), 3);
    EXPECT_EQ(screen.m_nMaxSpellLevel, 1) << "no slot above the first level";
    EXPECT_EQ(screen.m_nSpellsToChoose, slots);

    // The prayers SPPR101 to SPPR103 known, in the order of their shown names, the rows naming them
    // from the priest spell book.
    auto known = [&] {
        std::string names;
        for (CPointerList::Position p = cleric->m_knownPriestSpells[0].GetHeadPosition(); p != nullptr;)
            names += std::string(static_cast<const CCreatureSpell*>(cleric->m_knownPriestSpells[0].GetNext(p))->m_resRef.GetText().c_str()) + " ";
        return names;
    };
    EXPECT_EQ(known(), "SPPR103 SPPR102 SPPR101 ");
    auto text = [&](const std::string& expression) {
        const int top = lua_gettop(L);
        std::string result = "(error)";
        if (luaL_dostring(L, ("return " + expression).c_str()) == LUA_OK && lua_isstring(L, -1)) result = lua_tostring(L, -1);
        lua_settop(L, top);
        return result;
    };
    EXPECT_EQ(text("chargen.title"), "Priest spells to memorise: Level 1");
    EXPECT_EQ(text("chargenMemorizeText(1)"), "Brass Hide   x 0");
    EXPECT_EQ(text("chargenMemorizeText(2)"), "Mending Touch   x 0");
    EXPECT_EQ(text("chargenMemorizeText(3)"), "Quickened Step   x 0");
    EXPECT_EQ(text("tostring(chargenMemorizeShown(4))"), "false");
    for (const char* item : {"chargenMemorizePriestPlus1", "chargenMemorizePriestMinus3", "chargenMemorizePriestDone",
                             "chargenMemorizePriestCancel"})
        EXPECT_EQ(text(std::string("tostring(Velmora_FindUIItemByName('") + item + "') ~= nil)"), "true") << item;

    // Each press as the menu's row buttons make it; a press past the slots changes nothing.
    const struct {
        const char* press;
        int left;
        const char* row;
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
    const char* rows[] = {"Brass Hide   x 1", "Brass Hide   x 0", "Brass Hide   x 0", "Mending Touch   x 1",
                          "Mending Touch   x 2", "Quickened Step   x 1", "Brass Hide   x 0"};
    for (size_t i = 0; i < std::size(presses); ++i) {
        SCOPED_TRACE(presses[i].press);
        Press(presses[i].press);
        EXPECT_EQ(screen.m_nSpellsToChoose, presses[i].left);
        EXPECT_EQ(text("chargen.extraSpells"), std::to_string(presses[i].left));
        EXPECT_EQ(text(presses[i].row), rows[i]);
        EXPECT_EQ(screen.IsDoneButtonClickable(), presses[i].done);
    }
    Press("createCharScreen:OnDoneButtonClick()");
    EXPECT_FALSE(UIIsMenuOnStack("CHARGEN_MEMORIZE_PRIEST"));
    ASSERT_EQ(Step(), 15);
    for (const char* press :
         {"createCharScreen:OnMenuButtonClick()", "createCharScreen:OnDoneButtonClick()",
          "createCharScreen:OnDoneButtonClick()", "createCharScreen:OnMenuButtonClick()", "charNameEdit = 'Ilse'",
          "createCharScreen:OnDoneButtonClick()"})
        Press(press);
    ASSERT_EQ(Step(), 18);
    Press("createCharScreen:AcceptCharacter(-1)");
    Press("Velmora_PopMenu('CHARGEN_DIFFICULTY') createCharScreen:AcceptCharacter(3)");
    m_app->GetMessageRouter().ProcessMessages();
    EXPECT_EQ(game.m_aPartyIds[0], id);
    EXPECT_EQ(known(), "SPPR103 SPPR102 SPPR101 ");
    std::string memorised;
    for (CPointerList::Position p = cleric->m_memorizedPriestSpells[0].GetHeadPosition(); p != nullptr;) {
        const auto* copy = static_cast<const CCreatureMemorizedSpell*>(cleric->m_memorizedPriestSpells[0].GetNext(p));
        memorised += std::string(copy->m_resRef.GetText().c_str()) + ((copy->m_flags & 1) ? " ready " : " spent ");
    }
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
    Press("chargen = chargen or {}");
    screen.StartNewCharacter(0, 1);
    CGameSprite* hero = FindCreatureById(screen.m_nCharacterId);
    ASSERT_NE(hero, nullptr);
    CScreenCreateChar::SetChosen(*hero, &CObjectSpecifier::m_class, 2);
    CScreenCreateChar::SetChosen(*hero, &CObjectSpecifier::m_race, 1);
    hero->m_storedStats.m_nCON = 14;
    hero->m_storedStats.m_nMaxHitPoints = hero->m_storedStats.m_nHitPoints = 50;
    screen.ApplyClass(*hero);
    const int level = hero->m_storedStats.m_nLevel1;
    ASSERT_GT(level, 1) << "the start's experience";
    hero->m_storedStats.m_nXP = uint32_t(m_app->GetGame()->GetRuleBook().GetExperienceForLevel(2, uint8_t(level + 1)));
    hero->m_bEffectsChanged = 1;
    hero->RefreshState();
    screen.StartEditCharacter(hero->m_id, CScreenCreateChar::kStepLevelUp);
    EXPECT_EQ(hero->m_storedStats.m_nLevel1, level + 1);
    EXPECT_GT(hero->m_storedStats.m_nMaxHitPoints, 50);
    const std::string info = screen.BuildLevelInfoText().c_str();
    EXPECT_NE(info.find("hit points gained"), std::string::npos) << info;
    const std::string summary = screen.BuildCharInfoText(*hero).c_str();
    EXPECT_NE(summary.find("Attacks per round: "), std::string::npos) << summary;
    EXPECT_NE(summary.find("Saving Throws\n"), std::string::npos) << summary;
    EXPECT_TRUE(UIIsMenuOnStack("CHARGEN_PROFICIENCIES"));
    // Nothing to spend in the sample: Done ends the level-up.
    ASSERT_TRUE(screen.IsDoneButtonClickable());
    screen.OnDoneButtonClick();
    EXPECT_FALSE(UIIsMenuOnStack("CHARGEN_PROFICIENCIES"));
    EXPECT_EQ(hero->m_bLevelUpInProgress, 0);
}

}  // namespace
