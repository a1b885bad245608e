// Party creation over the built sample installation: its preset-party table and the four preset
// characters of the creature writer, the sample's menus and UI scripts in a real script state that
// reads `partyImport`, the screen's operations pressed as the menu's buttons press them.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <cstdlib>
#include <memory>
#include <span>
#include <string>

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "creature/records/creature_file_header.h"
#include "game/object_id_table.h"
#include "game/saves/previous_game_import.h"
#include "game/vel_game.h"
#include "messages/message_router.h"
#include "net/multiplayer_network.h"
#include "resources/catalog_fixture.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/objects/resource.h"
#include "resources/text/text_table.h"
#include "resources/names/variable_hash.h"
#include "rules/rule_book.h"
#include "screens/create_char/screen_create_char.h"
#include "screens/create_char/screen_create_party.h"
#include "screens/front_end/screen_multi_player.h"
#include "support/temp_dir.h"
#include "screens/front_end/screen_start.h"
#include "screens/world/screen_world.h"
#include "ui/bindings/script_package.h"
#include "ui/menus/menu_stack.h"
#include "ui/menus/menu_table.h"
#include "world/area/game_area.h"

namespace {

constexpr const char* kPresets[] = {"Tamsin Reed", "Odo Marrow", "Wren Halloway", "Bastian Coil"};

class SampleCreateParty : public test::SampleInstallationTest {
protected:
    void SetUp() override {
        SampleInstallationTest::SetUp();
        GetObjectIdTable().Empty();
        m_nOldMode = g_nEngineMode;
        g_nEngineMode = 3;
        char name[] = "velmora";
        char* argv[] = {name, nullptr};
        m_app = std::make_unique<CVastelHollin>(1, argv);
        m_app->m_pEngineWorld = std::make_unique<CScreenWorld>();
        m_app->m_pGame = std::make_unique<CVelGame>();
        m_app->m_pEngineCreateChar = std::make_unique<CScreenCreateChar>();
        m_app->m_pEngineCreateParty = std::make_unique<CScreenCreateParty>();
        m_app->m_pEngineStart = std::make_unique<CScreenStart>();
        m_app->LoadStrings();
        m_app->LoadMenus();
        OpenScriptPackage(L);
        Game().m_options.m_bNeverShowNuisanceQRM = 1;
    }
    void TearDown() override {
        while (UIGetStackMenu(0) != nullptr) UIPopTop();
        UIClearMenus();
        m_app.reset();
        GetObjectIdTable().Empty();
        g_nEngineMode = m_nOldMode;
        SampleInstallationTest::TearDown();
    }
    CVelGame& Game() { return *m_app->GetGame(); }
    CScreenCreateParty& Party() { return *m_app->GetEngineCreateParty(); }
    void Press(const std::string& action) {
        const int top = lua_gettop(L);
        if (luaL_dostring(L, action.c_str()) != LUA_OK) ADD_FAILURE() << action << ": " << lua_tostring(L, -1);
        lua_settop(L, top);
    }
    std::string Eval(const std::string& expression) {
        const int top = lua_gettop(L);
        std::string value;
        if (luaL_dostring(L, ("return tostring(" + expression + ")").c_str()) != LUA_OK)
            ADD_FAILURE() << expression << ": " << lua_tostring(L, -1);
        else
            value = lua_tostring(L, -1);
        lua_settop(L, top);
        return value;
    }
    // The names of the party slots as `partyImport` shows them, "-" for an empty slot.
    std::string ShownNames() {
        return Eval("(function() local s = {} for i = 1, 6 do local n = partyImport.character[i].name "
                    "s[i] = n ~= '' and n or '-' end return table.concat(s, ',') end)()");
    }
    CGameSprite* Member(int slot) { return FindCreatureById(Game().GetCharacterIdBySlot(slot)); }
    void PresetTable(const char* rows) {
        Game().GetRuleBook().m_tabKXJPARTY.ParseText(std::string("2DA V1.0\n*\n   CHAR\n") + rows);
    }
    // The start screen's party button over a new game.
    void CreatePartyFromTheStartMenu() {
        Press("startEngine:OnCreatePartyButtonClick()");
        ASSERT_EQ(m_app->GetActiveEngine(), &Party());
    }

    std::unique_ptr<CVastelHollin> m_app;
    int m_nOldMode = 3;
};

TEST_F(SampleCreateParty, TheStartMenusPartyButtonFillsThePresetsAndTheTableShowsThem) {
    CreatePartyFromTheStartMenu();
    EXPECT_TRUE(UIIsMenuOnStack("IMPORTPARTY"));
    ASSERT_EQ(Game().m_nCharacterCount, 4);
    EXPECT_EQ(ShownNames(), "Tamsin Reed,Odo Marrow,Wren Halloway,Bastian Coil,-,-");
    EXPECT_EQ(Eval("#partyImport.character"), "6");
    EXPECT_EQ(Eval("partyImport.character[1].portrait"), "SMPLFRNM");
    EXPECT_EQ(Eval("partyImport.character[4].portrait"), "SMPLASHM");
    EXPECT_EQ(Eval("partyImport.character[1].createdelete"), "Delete");
    EXPECT_EQ(Eval("partyImport.character[5].createdelete"), "Create");
    EXPECT_EQ(Eval("partyImport.character[6].portrait"), "");
    // Prepared as new characters, the presets carry the player's mark: the party can set out.
    EXPECT_EQ(Eval("partyImport.playbuttonclickable"), "true");
    for (int slot = 0; slot < 4; ++slot) {
        CGameSprite* member = Member(slot);
        ASSERT_NE(member, nullptr);
        EXPECT_EQ(member->m_objectSpecifier.m_EA, 2) << slot;
        EXPECT_EQ(member->m_secondSpecifier.m_EA, 2) << slot;
        EXPECT_EQ(member->m_storedSpecifier.m_EA, 2) << slot;
        EXPECT_EQ(member->m_storedSpecifier.m_class, member->m_objectSpecifier.m_class) << slot;
        EXPECT_EQ(member->m_bPlayerCharacter, 1) << slot;
        // The biography survives the new-character preparation.
        EXPECT_EQ(member->m_storedStats.m_soundSet[CCreatureBaseStats::kBiographyEntry], uint32_t(3764 + slot)) << slot;
        EXPECT_NE(member->GetStoredFlags() & CScreenCreateParty::kPlayerMadeFlag, 0u) << slot;
    }
    EXPECT_EQ(Member(0)->m_storedStats.m_nReputation, 120) << "finalised: repstart of her alignment";

    // Slot 0 holds someone: the walk stops at once.
    Party().FillPresetParty(false);
    EXPECT_EQ(Game().m_nCharacterCount, 4);
    // A row naming a creature that does not load leaves its slot empty; the walk goes on.
    for (int slot = 3; slot >= 0; --slot) Party().OnCreateDeleteButtonClick(slot);
    ASSERT_EQ(Game().m_nCharacterCount, 0);
    PresetTable("0 SMPLPRT1\n1 SMPLNONE\n2 SMPLPRT3\n");
    Party().FillPresetParty(false);
    EXPECT_EQ(ShownNames(), "Tamsin Reed,Wren Halloway,-,-,-,-");
    // Passing over occupied slots: the two filled ones skipped, the table's later rows taken.
    PresetTable("0 SMPLPRT1\n1 SMPLNONE\n2 SMPLPRT2\n3 SMPLPRT4\n");
    Party().FillPresetParty(true);
    EXPECT_EQ(ShownNames(), "Tamsin Reed,Wren Halloway,Odo Marrow,Bastian Coil,-,-");

    // Engine mode 2 reads the table the start screen loaded instead.
    for (int slot = 3; slot >= 0; --slot) Party().OnCreateDeleteButtonClick(slot);
    g_nEngineMode = 2;
    Game().m_startPartyTable = std::make_unique<CTextTable>();
    Game().m_startPartyTable->ParseText("2DA V1.0\n*\n   CHAR\n0 SMPLPRT4\n1 SMPLPRT3\n");
    Party().FillPresetParty(false);
    EXPECT_EQ(ShownNames(), "Bastian Coil,Wren Halloway,-,-,-,-");
}

TEST_F(SampleCreateParty, DeletingTheLeaderMakesTheFirstPlayerMadeCharacterTheProtagonist) {
    CreatePartyFromTheStartMenu();
    const int32_t tamsin = Game().GetCharacterIdBySlot(0);
    const int32_t wren = Game().GetCharacterIdBySlot(2);
    Game().SetProtagonist(tamsin);
    // Only Wren keeps the player's mark.
    Member(1)->m_storedStats.m_nFlags &= ~CScreenCreateParty::kPlayerMadeFlag;
    Member(3)->m_storedStats.m_nFlags &= ~CScreenCreateParty::kPlayerMadeFlag;
    Press("createPartyScreen:OnCreateDeleteButtonClick(0)");
    EXPECT_EQ(FindCreatureById(tamsin), nullptr) << "out of the game, its id freed";
    EXPECT_EQ(ShownNames(), "Odo Marrow,Wren Halloway,Bastian Coil,-,-,-");
    EXPECT_EQ(Game().m_nStoredLeaderId, wren);
    ASSERT_FALSE(Game().m_recentProtagonists.empty());
    EXPECT_EQ(Game().m_recentProtagonists.front(), tamsin);
    EXPECT_EQ(Eval("partyImport.playbuttonclickable"), "false") << "the leader is a preset";

    // Deleting a member who is not the leader, and then a leader with no player-made one left:
    // nothing but the removal.
    Press("createPartyScreen:OnCreateDeleteButtonClick(1)");
    EXPECT_EQ(ShownNames(), "Odo Marrow,Bastian Coil,-,-,-,-");
    Press("createPartyScreen:OnCreateDeleteButtonClick(0)");
    EXPECT_EQ(ShownNames(), "Bastian Coil,-,-,-,-,-");
    EXPECT_EQ(Game().m_nStoredLeaderId, wren) << "unchanged";
    EXPECT_EQ(Game().m_recentProtagonists.size(), 1u);

    // A player-made leader makes the party playable; a slot outside 0-5 does nothing.
    Member(0)->m_storedStats.m_nFlags |= CScreenCreateParty::kPlayerMadeFlag;
    Party().UpdatePartyImportTable();
    EXPECT_EQ(Eval("partyImport.playbuttonclickable"), "true");
    Press("createPartyScreen:OnCreateDeleteButtonClick(6) createPartyScreen:OnCreateDeleteButtonClick(-1)");
    EXPECT_EQ(Game().m_nCharacterCount, 1);

    // The portrait opens the record: currentID and the record's menu; an empty slot does nothing.
    Press("currentID = nil createPartyScreen:OnPortraitButtonClick(3)");
    EXPECT_EQ(Eval("currentID"), "nil") << "an empty slot does nothing";
    Press("createPartyScreen:OnPortraitButtonClick(0)");
    EXPECT_EQ(Eval("currentID"), std::to_string(Game().GetCharacterIdBySlot(0)));
    EXPECT_EQ(Party().m_nSelectedSlot, 0);

    // An empty slot's button starts a character for that slot in party-creation state.
    Press("createPartyScreen:OnCreateDeleteButtonClick(1)");
    CScreenCreateChar& chargen = *m_app->GetEngineCreateChar();
    EXPECT_EQ(m_app->GetActiveEngine(), &chargen);
    EXPECT_EQ(chargen.m_nEngineState, CScreenCreateChar::kStatePartySlot);
    EXPECT_EQ(chargen.m_nCharacterSlot, 1);
    EXPECT_NE(FindCreatureById(chargen.m_nCharacterId), nullptr);
}

TEST_F(SampleCreateParty, BackEndsTheGameInTheAlternativeModeElseReturnsToCharacterGeneration) {
    CScreenCreateChar& chargen = *m_app->GetEngineCreateChar();
    // Outside the alternative mode with a leader the player did not make: a new character for
    // slot 0.
    CreatePartyFromTheStartMenu();
    const int32_t tamsin = Game().GetCharacterIdBySlot(0);
    Member(0)->m_storedStats.m_nFlags &= ~CScreenCreateParty::kPlayerMadeFlag;
    Press("createPartyScreen:OnBackButtonClick()");
    EXPECT_EQ(m_app->GetActiveEngine(), &chargen);
    EXPECT_EQ(chargen.m_nEngineState, CScreenCreateChar::kStateNewGame);
    EXPECT_EQ(chargen.m_nCharacterSlot, 0);
    EXPECT_EQ(chargen.m_nCurrentStep, 0);
    EXPECT_NE(chargen.m_nCharacterId, tamsin);

    // A player-made leader: back at its last step.
    chargen.AbandonCharacterRun();
    m_app->GetEngineStart()->SelectEngine(&Party());
    Member(0)->m_storedStats.m_nFlags |= CScreenCreateParty::kPlayerMadeFlag;
    Press("createPartyScreen:OnBackButtonClick()");
    EXPECT_EQ(m_app->GetActiveEngine(), &chargen);
    EXPECT_EQ(chargen.m_nCharacterId, tamsin);
    EXPECT_EQ(Eval("chargen.portrait ~= nil"), "true") << "the summary refreshed";
    EXPECT_EQ(chargen.m_nCurrentStep, CScreenCreateChar::kStepComplete);
    EXPECT_EQ(chargen.m_nEngineState, CScreenCreateChar::kStateNewGame);

    // The alternative mode: the game is destroyed, the start screen back.
    chargen.m_nCharacterId = -1;
    chargen.SelectEngine(&Party());
    Game().m_nCampaignFlags = 1;
    Press("createPartyScreen:OnBackButtonClick()");
    EXPECT_EQ(m_app->GetActiveEngine(), m_app->GetEngineStart());
    EXPECT_EQ(Game().m_nCharacterCount, 0);
    EXPECT_EQ(FindCreatureById(tamsin), nullptr);
}

TEST_F(SampleCreateParty, DoneStartsTheGameWithSixMembersAtTheStartPoints) {
    PresetTable("0 SMPLPRT1\n1 SMPLPRT2\n2 SMPLPRT3\n3 SMPLPRT4\n4 SMPLPRT1\n5 SMPLPRT2\n");
    CreatePartyFromTheStartMenu();
    ASSERT_EQ(Game().m_nCharacterCount, 6);
    ASSERT_EQ(Eval("partyImport.playbuttonclickable"), "true");
    Press("createPartyScreen:OnDoneButtonClick()");
    EXPECT_TRUE(UIIsMenuOnStack("CHARGEN_DIFFICULTY")) << "the leader's acceptance asks first";
    Press("Velmora_PopMenu('CHARGEN_DIFFICULTY') createCharScreen:AcceptCharacter(3)");
    m_app->GetMessageRouter().ProcessMessages();
    EXPECT_EQ(m_app->GetActiveEngine(), m_app->GetEngineWorld());
    EXPECT_FALSE(UIIsMenuOnStack("IMPORTPARTY"));
    ASSERT_EQ(Game().m_nCharacterCount, 6) << "the party is not cut to the leader";
    const int32_t xs[] = {608, 640, 576, 608, 640, 576};
    const int32_t ys[] = {480, 480, 480, 504, 504, 504};
    for (int slot = 0; slot < 6; ++slot) {
        CGameSprite* member = Member(slot);
        ASSERT_NE(member, nullptr) << slot;
        ASSERT_NE(member->m_pArea, nullptr) << slot;
        EXPECT_EQ(member->m_pArea->m_resName, CResourceName("SAMPLE")) << slot;
        EXPECT_EQ(member->m_pos.x, xs[slot]) << slot;
        EXPECT_EQ(member->m_pos.y, ys[slot]) << slot;
    }
    EXPECT_EQ(Game().m_nStoredLeaderId, Game().GetCharacterIdBySlot(0));
    EXPECT_EQ(Game().m_options.m_nDifficultyLevel, 3);
    // Set Out and the difficulty each switch to the leader's area: the second must not take back
    // the selection the first made.
    EXPECT_TRUE(Game().m_selectedGroup.Contains(Game().GetLeaderId()));
    EXPECT_EQ(Game().m_selectedGroup.GetCount(), 1);
}

TEST_F(SampleCreateParty, APreviousGamesPartyJoinsWithItsGoldReputationAndImportMark) {
    Press("startEngine:OnCreatePartyButtonClick()");
    for (int slot = 3; slot >= 0; --slot) Party().OnCreateDeleteButtonClick(slot);
    Game().m_bCampaignSet = 1;
    Game().m_sCampaign = CTextString("ASHCRESTLONGCAMPAIGNNAMEOFMANY");
    const int32_t gold = Game().m_nPartyGold;
    Party().ImportPreviousParty(CTextString("install:/previous"));
    EXPECT_EQ(ShownNames(), "Maren Ashby,Corvin Hale,-,-,-,-");
    // Taken over as they were: without the player's mark the party cannot set out yet.
    EXPECT_EQ(Eval("partyImport.playbuttonclickable"), "false");
    EXPECT_EQ(Game().m_nPartyGold, gold + 240);
    EXPECT_EQ(Game().m_nReputation, 120) << "the stored 120 / 10, times ten";
    ASSERT_NE(Game().m_namedCreatures, nullptr);
    EXPECT_EQ(Game().m_namedCreatures->GetInt("Maren Ashby", -1), Game().GetCharacterIdBySlot(0));
    EXPECT_EQ(Member(1)->m_bPlayerCharacter, 1);
    // The campaign's mark, cut to 32 characters.
    ASSERT_NE(Game().m_globalVariables, nullptr);
    EXPECT_EQ(Game().m_globalVariables->GetInt("ASHCRESTLONGCAMPAIGNNAMEOFMANY_f", 0), 1);
    // The variables the import table names.
    EXPECT_EQ(Game().m_globalVariables->GetInt("HELPED_FERRYMAN", 0), 1);
    EXPECT_EQ(Game().m_globalVariables->GetInt("LEDGER_DEBT", 0), 40);
    EXPECT_EQ(Game().m_globalVariables->GetInt("SAW_COMET", 0), 0) << "not named by the table";

    // A folder without a game file changes nothing but the table.
    Party().ImportPreviousParty(CTextString("install:/nothing-here"));
    EXPECT_EQ(Game().m_nCharacterCount, 2);

    // Engine mode 2's Done: each member's own gold goes to the party, once.
    g_nEngineMode = 2;
    Member(0)->m_storedStats.m_nGold = 30;
    Member(1)->m_storedStats.m_nGold = 12;
    const int32_t before = Game().m_nPartyGold;
    Press("createPartyScreen:OnDoneButtonClick()");
    Press("Velmora_PopMenu('CHARGEN_DIFFICULTY') createCharScreen:AcceptCharacter(2)");
    m_app->GetMessageRouter().ProcessMessages();
    EXPECT_EQ(m_app->GetActiveEngine(), m_app->GetEngineWorld());
    EXPECT_EQ(Member(1)->m_storedStats.m_nGold, 0u);
    EXPECT_EQ(Game().m_nPartyGold, before + 42);
}

// The presets as the writer stored them: party creation gives each the campaign's starting
// experience, so each must stand at the level that experience buys its class, with that level's
// hit points, THAC0 and saves from the sample's tables (level 1 with THAC0 0 made the first
// Level Up jump six levels at once).
TEST_F(SampleCreateParty, EachPresetStandsAtTheLevelOfTheStartingExperience) {
    const CRuleBook& rules = Game().GetRuleBook();
    ASSERT_EQ(Game().m_nStartXP, 89000);
    const char* saveRows[5] = {"DEATH", "WANDS", "POLY", "BREATH", "SPELL"};
    for (const char* name : {"SMPLPRT1", "SMPLPRT2", "SMPLPRT3", "SMPLPRT4"}) {
        CCreatureFileRef resource;
        resource.SetName(CResourceName(name));
        ASSERT_GT(resource.GetDataSize(), 0) << name;
        CCreatureFileTables file;
        std::string error;
        ASSERT_TRUE(file.Read(std::span<const uint8_t>(resource.GetData(), size_t(resource.GetDataSize())), name, error))
            << error;
        resource.Release();
        const CCreatureBaseStats& s = file.m_header.m_storedStats;
        const int classId = file.m_header.m_class;
        const CTextString row = rules.GetClassRowName(classId, 0x4000);
        EXPECT_EQ(int64_t(s.m_nXP), Game().m_nStartXP) << name;
        // The level: the highest whose experience the start value reaches.
        int level = 1;
        while (level < 20 && rules.GetExperienceForLevel(classId, uint8_t(level + 1)) <= Game().m_nStartXP) ++level;
        EXPECT_EQ(s.m_nLevel1, level) << name;
        const CTextString column(std::to_string(level).c_str());
        EXPECT_EQ(s.m_nTHAC0, std::atoi(rules.m_tabTHAC0.GetAt(column, row).c_str())) << name;
        const CTextTable* saves = classId == 1 ? &rules.m_tabSaveWiz
                                  : classId == 3 ? &rules.m_tabSavePrs
                                  : classId == 4 ? &rules.m_tabSaveRog
                                                 : &rules.m_tabSaveWar;
        const uint8_t stored[5] = {s.m_nSaveVsDeath, s.m_nSaveVsWands, s.m_nSaveVsPolymorph, s.m_nSaveVsBreath,
                                   s.m_nSaveVsSpell};
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(stored[i], std::atoi(saves->GetAt(column, CTextString(saveRows[i])).c_str())) << name << " " << saveRows[i];
        // Hit points within the dice of every level up to this one.
        CTextTable dice;
        dice.Load(rules.m_tabHPCLASS.GetAt(CTextString("TABLE"), row).c_str());
        int least = 0, most = 0;
        for (int l = 1; l <= level; ++l) {
            const CTextString r(std::to_string(l).c_str());
            const int sides = std::atoi(dice.GetAt("SIDES", r).c_str()), rolls = std::atoi(dice.GetAt("ROLLS", r).c_str());
            const int modifier = std::atoi(dice.GetAt("MODIFIER", r).c_str());
            least += rolls + modifier, most += rolls * sides + modifier;
        }
        EXPECT_GE(s.m_nMaxHitPoints, least) << name;
        EXPECT_LE(s.m_nMaxHitPoints, most) << name;
        EXPECT_EQ(s.m_nHitPoints, s.m_nMaxHitPoints) << name;
        // The cleric knows the mending and has it memorised twice; nobody else has a spell.
        const bool cleric = classId == 3;
        EXPECT_EQ(file.m_knownSpells.size(), cleric ? 1u : 0u) << name;
        EXPECT_EQ(file.m_memorized.size(), cleric ? 2u : 0u) << name;
        for (const CCreatureMemorizedSpell& spell : file.m_memorized) EXPECT_EQ(spell.m_resRef, CResourceName("VMMEND")) << name;
    }
    // In the party they keep their level, and the next one is not yet theirs.
    CreatePartyFromTheStartMenu();
    CGameSprite* tamsin = Member(0);
    ASSERT_NE(tamsin, nullptr);
    EXPECT_EQ(tamsin->m_storedStats.m_nLevel1, 7);
    EXPECT_LT(int32_t(tamsin->m_storedStats.m_nXP), rules.GetExperienceForLevel(2, 8));
    // The cleric's mending is ready to cast in the party.
    int mendings = 0;
    for (int slot = 0; slot < 6; ++slot) {
        CGameSprite* member = Member(slot);
        if (member == nullptr) continue;
        CPointerList& copies = member->m_memorizedPriestSpells[0];
        for (CPointerList::Position p = copies.GetHeadPosition(); p != nullptr;)
            mendings += static_cast<CCreatureMemorizedSpell*>(copies.GetNext(p))->m_resRef == CResourceName("VMMEND");
    }
    EXPECT_EQ(mendings, 2);
}

// Character generation for a lobby slot (engine state 3) importing a saved game's whole party:
// the lobby becomes active with its chat marked viewed and takes the party as it stands, each
// member's slot taken even where another player owns it; nothing is placed or started yet.
TEST_F(SampleCreateParty, TheLobbyTakesAWholeImportedPartyIntoItsSlots) {
    m_app->m_pEngineMultiPlayer = std::make_unique<CScreenMultiPlayer>();
    CScreenMultiPlayer& lobby = *m_app->GetEngineMultiPlayer();
    CScreenCreateChar& chargen = *m_app->GetEngineCreateChar();
    CMultiplayerNetwork& network = m_app->GetNetwork();
    network.m_bSessionActive = 1, network.m_bHosting = 1, network.m_nOwnPlayerId = 1;
    // The session is only marked: it ends with the test, whatever fails on the way.
    struct SSessionEnd {
        CMultiplayerNetwork& m_network;
        ~SSessionEnd() { m_network.m_bSessionActive = 0, m_network.m_bHosting = 0; }
    } sessionEnd{network};
    CMultiplayerSettings& settings = Game().m_multiplayerSettings;
    settings.m_characterOwners[0] = 1;
    settings.m_characterOwners[1] = 2;
    Game().m_bCampaignSet = 1;
    Game().m_sCampaign = CTextString("ASHCREST");
    const int32_t gold = Game().m_nPartyGold;

    chargen.StartNewCharacter(0, CScreenCreateChar::kStateMultiplayerSlot);
    const int32_t made = chargen.m_nCharacterId;
    chargen.m_pPreviousGame = std::make_unique<CPreviousGameImport>();
    ASSERT_TRUE(chargen.m_pPreviousGame->Load("install:/previous"));
    lobby.m_nChatViewed = 0;
    chargen.ImportWholeParty();

    EXPECT_EQ(m_app->GetActiveEngine(), &lobby);
    EXPECT_EQ(lobby.m_nChatViewed, 1);
    EXPECT_EQ(FindCreatureById(made), nullptr) << "the character being made is gone";
    ASSERT_EQ(Game().m_nCharacterCount, 2);
    EXPECT_EQ(Member(0)->GetName(), CTextString("Maren Ashby"));
    EXPECT_EQ(Member(1)->GetName(), CTextString("Corvin Hale"));
    for (int slot = 0; slot < 6; ++slot) EXPECT_EQ(settings.GetCharacterStatus(slot), slot < 2 ? 1 : 0) << slot;
    EXPECT_EQ(Member(1)->m_bPlayerCharacter, 1);
    EXPECT_EQ(Member(0)->m_pArea, nullptr) << "the lobby's start places the party";
    // In a session the gold travels as the router's message, which the host applies too.
    m_app->GetMessageRouter().ProcessMessages();
    EXPECT_EQ(Game().m_nPartyGold, gold + 240);
    EXPECT_EQ(Game().m_nReputation, 120);
    ASSERT_NE(Game().m_namedCreatures, nullptr);
    EXPECT_EQ(Game().m_namedCreatures->GetInt("Corvin Hale", -1), Game().GetCharacterIdBySlot(1));
    ASSERT_NE(Game().m_globalVariables, nullptr);
    EXPECT_EQ(Game().m_globalVariables->GetInt("ASHCREST_fromimport", 0), 1);
    EXPECT_EQ(Game().m_globalVariables->GetInt("LEDGER_DEBT", 0), 40);
}

// Character generation's own-portrait step over the sample's menu scripts: the pictures of the
// user's portraits folder that the carousel offers (the 1025-pixel one is not), a pick, and Done
// giving the picture to the character.
TEST_F(SampleCreateParty, TheOwnPortraitStepGivesAPictureOfThePortraitsFolderToTheCharacter) {
    for (const char* portrait : {"SMPLCUSL", "SMPLWIDL"}) {
        const std::string bytes = test::ReadFile(std::string("custom-portraits/") + portrait + ".bmp");
        ASSERT_FALSE(bytes.empty()) << portrait;
        ASSERT_TRUE(dimmWriteResourceFile("home:/portraits", portrait, 1, bytes.data(), int(bytes.size())));
    }
    CScreenCreateChar& chargen = *m_app->GetEngineCreateChar();
    chargen.StartNewCharacter(0, CScreenCreateChar::kStateNewGame);
    CGameSprite* creature = FindCreatureById(chargen.m_nCharacterId);
    ASSERT_NE(creature, nullptr);
    creature->m_objectSpecifier.m_gender = 2;
    chargen.m_nCurrentStep = CScreenCreateChar::kStepPortrait;
    EXPECT_EQ(Eval("chargenCustomPortraitsOffered()"), "true");
    const std::string first = Eval("createCharScreen:GetCurrentPortrait()");
    Press("chargenCustomPortraitsOpen() createCharScreen:SetCurrentStep(2)");
    EXPECT_EQ(Eval("table.concat(chargenCustomPortraits, ',')"), "SMPLCUSL");
    EXPECT_EQ(Eval("createCharScreen:GetCurrentPortrait()"), first) << "the walk leaves the carousel where it was";
    EXPECT_EQ(Eval("createCharScreen:IsDoneButtonClickable()"), "false") << "nothing chosen yet";
    Press("chargenCustomPortraitPick(2)");
    EXPECT_EQ(Eval("createCharScreen:IsDoneButtonClickable()"), "false") << "no second picture";
    Press("chargenCustomPortraitPick(1)");
    EXPECT_EQ(Eval("chargenCustomPortraitShown()"), "SMPLCUSL");
    EXPECT_EQ(Eval("createCharScreen:IsDoneButtonClickable()"), "true");
    Press("createCharScreen:OnDoneButtonClick()");
    EXPECT_EQ(creature->m_storedStats.m_resLargePortrait, CResourceName("SMPLCUSL"));
    EXPECT_EQ(creature->m_storedStats.m_resSmallPortrait, CResourceName("SMPLCUSL"));
    EXPECT_EQ(chargen.m_nCurrentStep, 3) << "on to the race";
    // The wide picture, were a script to name it, is refused by Done.
    chargen.m_nCurrentStep = 2;
    Press("list_GUICG_18_2, list_GUICG_18_4 = { 'SMPLWIDL' }, { 'SMPLWIDL' }");
    EXPECT_EQ(Eval("createCharScreen:IsDoneButtonClickable()"), "false");
    // Cancel goes back to the carousel.
    Press("Velmora_PushMenu('CHARGEN_CUSTOMPORTRAIT') createCharScreen:OnCancelButtonClick()");
    EXPECT_FALSE(UIIsMenuOnStack("CHARGEN_CUSTOMPORTRAIT"));
    EXPECT_EQ(chargen.m_nCurrentStep, CScreenCreateChar::kStepPortrait);
}

// A character file whose portrait is the leader's (Idris and Tamsin share the ferry portrait)
// takes the sample's replacement picture instead of losing both its portraits to the table's
// default.
TEST_F(SampleCreateParty, AnImportedCharacterWithTheLeadersPortraitTakesItsReplacement) {
    CScreenCreateChar& chargen = *m_app->GetEngineCreateChar();
    CreatePartyFromTheStartMenu();
    ASSERT_EQ(Member(0)->m_storedStats.m_resLargePortrait, CResourceName("SMPLFRNL"));
    Party().OnCreateDeleteButtonClick(4);
    Press("createCharScreen:OnImportCharacterFileButtonClick()");
    ASSERT_EQ(Eval("character_select[2].portrait"), "SMPLDWNL");
    Press("createCharScreen:OnPrerollCharacterPick(character_select[2].id)");
    CGameSprite* idris = FindCreatureById(chargen.m_nCharacterId);
    ASSERT_NE(idris, nullptr);
    EXPECT_EQ(idris->GetName(), CTextString("Idris Fenwood"));
    EXPECT_EQ(idris->m_storedStats.m_resLargePortrait, CResourceName("SMPLDWNL"));
    EXPECT_EQ(idris->m_storedStats.m_resSmallPortrait, CResourceName("SMPLDWNL"));
}

}  // namespace
