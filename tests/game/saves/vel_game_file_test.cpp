/*
 * Checks the saved game file in both directions: a game filled with telling values is written by
 * WriteGam, emptied, and read back by ReadGam, with the image also parsed on its own as a
 * CGameFileLayout. Other cases skip the writer and build a layout by hand, to reach states such as
 * an unsorted journal or an absent familiar block. The rest covers what happens around a read:
 * script hooks, resource requests answered by a host, and damaged images that must leave the game
 * untouched. The interface's hidden state and the script tables lie outside the game object, so
 * the tests set or clear them separately.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

extern "C" {
#include <lua.h>
}

#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "core/app/engine_mode.h"
#include "game/saves/game_file_layout.h"
#include "game/progress/quest_log.h"
#include "game/game_fixture.h"
#include "messages/session/multiplayer_messages.h"
#include "net/multiplayer_network.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/names/variable_hash.h"
#include "screens/world/screen_world.h"
#include "screens/world/screen_world_map.h"
#include "ui/script_calls/game_script_calls.h"
#include "ui/menus/menu_stack.h"
#include "writers/creature_writer.h"
#include "writers/game_file_writer.h"
#include "writers/world_map_writer.h"
#include "support/test_paths.h"

namespace {

class GameFileTest : public test::GameTest {
protected:
    // The engine mode and the three areas are set before Start(). The world map screen is made by
    // hand afterwards because a forced destination and its entrance are kept on it, and the round
    // trip covers both.
    void SetUp() override {
        GameTest::SetUp();
        g_nEngineMode = 1;
        InstallAreas({"AR0100", "AR0200", "AR0300"});
        Start();
        m_app->m_pEngineWorldMap = std::make_unique<CScreenWorldMap>();
        UISetInterfaceHidden(0);
    }
    // One test ends with the interface hidden by the file it read, so the state is put back here
    // as well as in SetUp().
    void TearDown() override {
        UISetInterfaceHidden(0);
        GameTest::TearDown();
    }

    // Makes a creature whose values mostly derive from its slot, so that records exchanged or
    // shifted by the round trip show up: slot 2 gets facing 5, talk count 12 and happiness -40. A
    // slot of -1 makes a creature outside the party, whose id goes into neither party array, and a
    // null area leaves it unplaced.
    CGameSprite* Member(int slot, const char* name, CGameArea* area, CPosition at) {
        CGameSprite* c = NewCreature();
        c->m_resRef = CResourceName(name);
        // The letter is kept apart from the name because the written record puts a star over the
        // name's first character: ELDA goes out as *LDA with E beside it.
        c->m_resRefLetter = uint8_t(name[0]);
        c->m_nFacing = int16_t(slot + 3);
        c->m_talkCount = 10 + slot;
        c->m_scriptName = (std::string("member") + char('a' + slot)).c_str();
        c->m_savedFields.m_nHappiness = int16_t(-20 * slot);
        c->m_scriptCounters[21] = 0xABC000 + slot;
        c->m_quickButtons.m_items[4].m_ref.m_slot = int16_t(30 + slot);  // kept by its slot
        c->m_savedFields.m_soundSet = CResourceName("VOXA");
        c->m_partyStatistics.m_nGameKills = uint32_t(100 + slot);
        c->m_partyStatistics.m_aFavouriteSpells[3] = CResourceName("SPFAV");
        c->SetStoredAnimationId(0x6100);
        if (area != nullptr) c->AddToArea(area, at, 0, 1);
        if (slot >= 0) {
            Game().m_aPartyIds[slot] = c->m_id;
            Game().m_aPortraitIds[slot] = c->m_id;
        }
        return c;
    }

    // A game worth saving: six in the party (one in no area), three outside it (one a familiar,
    // one whose id went stale), variables, journal entries, familiars and both location lists.
    void MakeGame() {
        CVelGame& g = Game();
        CGameArea* town = NewArea(0, "AR0100");
        CGameArea* wood = NewArea(1, "AR0200");
        town->m_cViewport.m_ptViewPosition = CPosition{320, 240};
        // Even slots stand in the town and odd ones in the wood, except slot 5, which has no area.
        // With area 1 visible, slots 1 and 3 are in view, and the later one, 3, is what the header
        // must name.
        for (int i = 0; i < 6; ++i) Member(i, "ELDA", i == 5 ? nullptr : (i % 2 ? wood : town), CPosition{100 + i, 200 + i});
        g.m_nCharacterCount = 6;
        g.m_nVisibleArea = 1;
        FindCreatureById(g.m_aPartyIds[2])->m_bSelected = 1;
        CGameSprite* friendOf = Member(-1, "OTHER", nullptr, CPosition{-1, -1});
        CGameSprite* familiar = Member(-1, "KITTEN", nullptr, CPosition{-1, -1});
        // The read finds one familiar among the creatures outside the party, and this value is
        // what sets the creature apart from the other one. It is set in the current and the stored
        // specifier alike.
        familiar->m_objectSpecifier.m_EA = 3;
        familiar->m_storedSpecifier.m_EA = 3;
        // The list holds ids cast to pointers, not addresses of creatures, so an entry can outlive
        // its creature. The third id below belongs to no creature and stands for that case.
        g.m_lstGlobalCreatures.AddTail(reinterpret_cast<void*>(intptr_t(friendOf->m_id)));
        g.m_lstGlobalCreatures.AddTail(reinterpret_cast<void*>(intptr_t(familiar->m_id)));
        g.m_lstGlobalCreatures.AddTail(reinterpret_cast<void*>(intptr_t(0x7FFF0001)));
        g.m_globalVariables->SetInt("CHAPTER", 2);
        g.m_globalVariables->SetInt("GameDifficulty", 4);
        g.m_globalVariables->SetInt("DOOR_OPENED", 1);
        // The first three numbers of an entry are its text, time and chapter. Two entries share
        // chapter 5 and one sits in chapter 29, which gives the counts checked after the read.
        const gamefile::SJournalEntry entries[] = {{500, 4500, 0, 1, 2, 1}, {501, 9000, 5, 0, 0, 2},
                                                   {502, 100, 29, 2, 1, 1}, {503, 200, 5, 0, 0, 1}};
        g.m_questLog.ReadEntries(entries, g.m_worldTimer);
        for (int a = 0; a < 9; ++a) g.m_aDefaultFamiliars[a] = CResourceName((std::string("FAMD") + char('0' + a)).c_str());
        g.m_aFamiliarLists[2][0].AddTail(new CFamiliarName(CResourceName("FAMX1")));
        g.m_aFamiliarLists[8][8].AddTail(new CFamiliarName(CResourceName("FAMX2")));
        for (int i = 0; i < 2; ++i) {
            auto* l = new CStoredLocation;
            l->m_area = CResourceName(i ? "AR0200" : "AR0100");
            l->m_nX = uint16_t(10 * i);
            l->m_nY = 7;
            (i ? g.m_lstPartyLocations2 : g.m_lstPartyLocations).AddTail(l);
        }
        // The 7 is there to be lost: the file keeps whole seconds, so the clock comes back as
        // 15000.
        g.m_worldTimer.m_gameTime = 15 * 1000 + 7;
        g.m_nPartyGold = 1234;
        g.m_nReputation = -5;
        g.m_nFormation = 4;
        // Formation 4 sits on buttons 1 and 3. The header stores a button and not the formation,
        // so 1 is written, and reading looks button 1 up again to get 4.
        const int16_t buttons[5] = {1, 4, 7, 4, 9};
        std::memcpy(g.m_aQuickFormations, buttons, sizeof buttons);
        g.m_currentAreaResRef = CResourceName("WMTOWN");
        g.m_nCurrentAreaValue = 3;
        m_app->GetEngineWorldMap()->m_forcedDestination = CResourceName("AR0300");
        m_app->GetEngineWorldMap()->m_sForcedEntrance = "EastDoor";
        g.m_worldMap.m_resName = CResourceName("WORLDMAP");
        g.m_sCampaign = "LONGCAMPAIGN";
        g.m_nFamiliarOwner = 2;
        g.m_nRealTime = 777;
        g.m_nZoomValue = 90;
        m_app->GetEngineWorld()->m_weather.SetPackedState(0x1C5);
        g.m_bPartyAI = 0;
        g.m_bMapNotesFlag = 0;
        // With the additions already marked as made, the campaign state is written as 4. Without
        // this flag it would be 3, and the read would add areas to the world map.
        g.m_bWorldMapAdditions = 1;
        // The two sides differ so that a read which mixes them up, or sets both alike, is noticed.
        UISetScriptTableInt("sidebarVisible", "LEFT", 0);
        UISetScriptTableInt("sidebarVisible", "RIGHT", 1);
    }

    std::vector<uint8_t> Written() {
        std::vector<uint8_t> image;
        Game().WriteGam(image, false);
        return image;
    }

    // The game emptied as a load leaves it, then the image read into it.
    bool ReadIntoEmptiedGame(const std::vector<uint8_t>& image) {
        // Values left over from MakeGame() would let a field that is not read pass as restored, so
        // these are cleared by hand in addition to DestroyGame().
        Game().DestroyGame(false, false);
        Game().m_globalVariables->ClearAll();
        Game().m_questLog.Clear();
        for (CResourceName& name : Game().m_aDefaultFamiliars) name = CResourceName();
        Game().m_lstGlobalCreatures.RemoveAll();
        Game().m_worldTimer.m_gameTime = 0;
        return Game().ReadGam(image, false);
    }
};

// Looks at the image first and at the game second. Parsing the image as a layout pins what was
// written, so that a mistake made the same way by writer and reader cannot cancel out.
TEST_F(GameFileTest, ARoundTripRestoresEveryHeaderFieldAndRecord) {
    MakeGame();
    const std::vector<uint8_t> image = Written();
    gamefile::CGameFileLayout written;
    std::string error;
    ASSERT_TRUE(written.Read(image, "VASTEL.GAM", error)) << error;
    EXPECT_EQ(std::string(written.m_header.m_version, 4), "V2.0");
    EXPECT_EQ(written.m_header.m_nReputation, -5) << "sign-extended";
    EXPECT_EQ(written.m_header.m_nCampaignState, 4u);
    EXPECT_EQ(written.m_header.m_nFormation, 1u) << "the lowest button with the formation";
    EXPECT_EQ(written.m_header.m_nVisibleMemberSlot, 3u) << "the last member in the visible area";
    EXPECT_EQ(written.m_header.m_nInterfaceFlags,
              gamefile::kInterfaceAiOff | gamefile::kInterfaceLeftSidebarHidden | gamefile::kInterfaceMapNotesHidden);
    // The count includes the stale id: its record is written all the same and is dropped on
    // reading, which leaves two creatures in the list.
    EXPECT_EQ(written.m_nonParty.size(), 3u);
    EXPECT_EQ(written.m_nonParty[2].m_record.GetCreatureResRef(), "") << "a stale id leaves a zero record";
    EXPECT_EQ(written.m_party[5].m_record.m_area, CResourceName("NO_AREA"));
    EXPECT_EQ(written.m_party[5].m_record.m_wFlags, gamefile::kCharacterInNoArea);
    EXPECT_EQ(written.m_party[0].m_record.GetCreatureResRef(), "*LDA");
    EXPECT_EQ(written.m_party[0].m_record.m_nResRefLetter, 'E');
    // The view position comes from the area the member stands in; member 0 is in the town, whose
    // view was set to 320, 240.
    EXPECT_EQ(written.m_party[0].m_record.m_nViewX, 320u);

    // The script table is removed, so the two sidebar values checked below must be made by the
    // read. Their fallback of -1 tells a missing entry from a stored 0.
    Script("sidebarVisible = nil");
    ASSERT_TRUE(ReadIntoEmptiedGame(image));
    CVelGame& g = Game();
    EXPECT_EQ(g.m_worldTimer.m_gameTime, 15000u) << "the remainder of a second is lost";
    EXPECT_EQ(g.m_nPartyGold, 1234);
    EXPECT_EQ(g.m_nReputation, -5);
    EXPECT_EQ(g.m_nFormation, 4);
    EXPECT_EQ(g.m_aQuickFormations[4], 9);
    EXPECT_EQ(g.m_currentAreaResRef, CResourceName("WMTOWN"));
    EXPECT_EQ(g.m_nCurrentAreaValue, 3);
    EXPECT_EQ(m_app->GetEngineWorldMap()->m_forcedDestination, CResourceName("AR0300"));
    EXPECT_STREQ(m_app->GetEngineWorldMap()->m_sForcedEntrance.c_str(), "EastDoor");
    EXPECT_EQ(g.m_nFamiliarOwner, 2);
    EXPECT_EQ(g.m_nRealTime, 777);
    EXPECT_EQ(g.m_nZoomValue, 90);
    EXPECT_EQ(m_app->GetEngineWorld()->m_weather.GetPackedState(), 0x1C5);
    EXPECT_EQ(g.m_bPartyAI, 0);
    EXPECT_EQ(g.m_bMapNotesFlag, 0);
    EXPECT_EQ(UIGetScriptTableInt("sidebarVisible", "LEFT", -1), 0);
    EXPECT_EQ(UIGetScriptTableInt("sidebarVisible", "RIGHT", -1), 1);
    EXPECT_EQ(g.m_bWorldMapAdditions, 1);
    EXPECT_EQ(g.m_globalVariables->GetInt("DOOR_OPENED", -1), 1);
    EXPECT_EQ(g.m_globalVariables->GetInt("GameDifficulty", -1), 4);
    EXPECT_EQ(g.m_questLog.CountEntries(), 4);
    EXPECT_EQ(g.m_questLog.GetChapter(5).GetCount(), 2);
    EXPECT_EQ(g.m_questLog.GetChapter(29).GetCount(), 1);
    EXPECT_EQ(g.m_aDefaultFamiliars[8], CResourceName("FAMD8"));
    ASSERT_EQ(g.m_aFamiliarLists[8][8].GetCount(), 1);
    EXPECT_EQ(static_cast<CFamiliarName*>(g.m_aFamiliarLists[8][8].GetHead())->m_name, CResourceName("FAMX2"));
    EXPECT_EQ(g.m_lstPartyLocations.GetCount(), 1);
    EXPECT_EQ(g.m_lstPartyLocations2.GetCount(), 1);

    ASSERT_EQ(g.m_nCharacterCount, 6);
    for (int slot = 0; slot < 6; ++slot) {
        SCOPED_TRACE(slot);
        CGameSprite* c = FindCreatureById(g.m_aPartyIds[slot]);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(g.m_aPortraitIds[slot], c->m_id);
        EXPECT_EQ(c->m_nFacing, slot + 3);
        EXPECT_EQ(c->m_talkCount, 10 + slot);
        EXPECT_EQ(c->m_savedFields.m_nHappiness, -20 * slot);
        EXPECT_EQ(c->m_scriptCounters[21], 0xABC000 + slot);
        EXPECT_EQ(c->m_savedFields.m_aQuickItemSlots[4], 30 + slot);
        EXPECT_EQ(c->m_savedFields.m_soundSet, CResourceName("VOXA"));
        EXPECT_EQ(c->m_partyStatistics.m_nGameKills, 100u + uint32_t(slot));
        EXPECT_EQ(c->m_partyStatistics.m_aFavouriteSpells[3], CResourceName("SPFAV"));
        EXPECT_EQ(c->m_resRefLetter, 'E');
        EXPECT_EQ(c->m_bSelected, slot == 2 ? 1 : 0);
        // Built as any creature is: it animates (and so walks) and stands in the pause sequence.
        EXPECT_EQ(c->m_bAnimates, 1);
        EXPECT_EQ(c->m_sequence, 6);
        if (slot == 5) {
            EXPECT_EQ(c->m_pArea, nullptr) << "bit 15: placed in no area";
        } else {
            ASSERT_NE(c->m_pArea, nullptr);
            EXPECT_EQ(c->m_pArea->m_resName, CResourceName(slot % 2 ? "AR0200" : "AR0100"));
            EXPECT_EQ(c->m_pos.x, 100 + slot);
            EXPECT_EQ(c->m_pos.y, 200 + slot);
        }
    }
    // The visible area follows from the member slot in the header: slot 3 stands in AR0200.
    EXPECT_EQ(g.GetVisibleArea()->m_resName, CResourceName("AR0200"));
    EXPECT_EQ(g.m_nStoredLeaderId, g.m_aPartyIds[0]);
    EXPECT_EQ(g.m_selectedGroup.GetFirstId(), g.m_aPartyIds[2]);
    EXPECT_EQ(g.m_lstGlobalCreatures.GetCount(), 2) << "the zero record is skipped";
    EXPECT_EQ(g.m_lstFamiliars.GetCount(), 1);
    // The named creatures map a script name to an id; membera is the name Member() gave to slot 0.
    EXPECT_EQ(g.m_namedCreatures->GetInt("membera", -1), g.m_aPartyIds[0]);
}

// Each row changes one thing in a full game, then checks the image, the game read from it, or
// both. The functions are plain pointers, so a row can capture nothing and works on its arguments
// alone.
TEST_F(GameFileTest, EdgeCasesOfTheFormat) {
    struct SCase {
        const char* what;
        void (*change)(CVelGame&);
        void (*check)(const std::vector<uint8_t>& image, CVelGame& read);
    } cases[] = {
        {"no variables: 0 at 0x38 and 0x3C, later offsets still written",
         [](CVelGame& g) { g.m_globalVariables->ClearAll(); },
         [](const std::vector<uint8_t>& image, CVelGame&) {
             EXPECT_EQ(test::U32At(image, 0x38), 0u);
             EXPECT_EQ(test::U32At(image, 0x3C), 0u);
             EXPECT_NE(test::U32At(image, 0x50), 0u);
             EXPECT_NE(test::U32At(image, 0x68), 0u);
             EXPECT_NE(test::U32At(image, 0x6C), 0u);
         }},
        {"a formation no button has falls back to button 0",
         [](CVelGame& g) { g.m_nFormation = 11; },
         [](const std::vector<uint8_t>& image, CVelGame& read) {
             // No button holds 11, so button 0 is written. That button carries formation 1, which
             // is what the read game ends up with: the 11 is not recoverable from the file.
             EXPECT_EQ(image[0x0C], 0);
             EXPECT_EQ(read.m_nFormation, 1);
         }},
        {"the expansion flag writes V2.1 and is not restored",
         [](CVelGame& g) { g.m_bExpansionActive = 1; },
         [](const std::vector<uint8_t>& image, CVelGame& read) {
             EXPECT_EQ(std::string(reinterpret_cast<const char*>(&image[4]), 4), "V2.1");
             // The flag is cleared between writing and reading, so 0 here means that the read did
             // not set it again from V2.1.
             EXPECT_EQ(read.m_bExpansionActive, 0);
         }},
        {"state 3 adds the expansion's areas once and is written back as 4",
         [](CVelGame& g) { g.m_bWorldMapAdditions = 0; },
         [](const std::vector<uint8_t>& image, CVelGame& read) {
             EXPECT_EQ(test::U32At(image, 0x64), 3u);
             // One area from the installed map and two from the table give 3, and AR0901, the
             // table's second row, lands at index 2. The state is 4 afterwards, so a save made
             // from this game does not ask for the areas again.
             EXPECT_EQ(read.m_worldMap.GetAreaCount(0), 3);
             EXPECT_EQ(read.m_worldMap.FindAreaIndex(0, CResourceName("AR0901")), 2);
             EXPECT_EQ(read.GetCampaignState(), 4u);
         }},
        {"the expansion campaign is state 5 with sixteen variants",
         [](CVelGame& g) { g.m_bExpansionCampaign = 1; },
         [](const std::vector<uint8_t>& image, CVelGame& read) {
             EXPECT_EQ(test::U32At(image, 0x64), 5u);
             EXPECT_EQ(read.m_nAreaVariantCount, 16);
         }},
    };
    Install("override/XNEWAREA.2da",
            "2DA V1.0\n*\n  NAME   LONG  FLAGS VALUE X  Y  STRREF TIP LINKS A D C B EXTRA\n"
            "0 AR0900 Ninth 5     0     10 20 0    0   *     0 0 0 0 0\n"
            "1 AR0901 Tenth 5     0     30 40 0    0   *     0 0 0 0 0\n");
    const std::vector<uint8_t> map = WriteWorldMap({{.m_areas = {{.m_name = "AR0100", .m_nFlags = 5}}}});
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        MakeGame();
        c.change(Game());
        const std::vector<uint8_t> image = Written();
        // The image already holds what these flags stood for. Clearing them means that whatever
        // campaign state the checks find was put there by the read.
        Game().m_bExpansionActive = 0;
        Game().m_bExpansionCampaign = 0;
        Game().m_bWorldMapAdditions = 0;
        std::string error;
        // The map is loaded anew for each row because a read may add areas to it; the expected
        // count of 3 holds for a map that starts with one.
        ASSERT_TRUE(Game().m_worldMap.ReadImage(map, "WORLDMAP.WMP", error)) << error;
        ASSERT_TRUE(ReadIntoEmptiedGame(image));
        c.check(image, Game());
        Game().DestroyGame(false, false);
    }
}

// The first character of a record's name decides the source: a plain name is looked up among the
// installed creatures, a star takes the image carried in the file. The same layout is read twice,
// before and after PLAIN is installed, so the difference comes from the installation alone.
TEST_F(GameFileTest, APlainNameRebuildsFromTheInstalledCreatureAndAStarFromTheEmbeddedImage) {
    gamefile::CGameFileLayout g = MakeFixtureGameFile(11, 2, 0);
    g.m_header.m_visibleArea = CResourceName();
    g.m_party[0].m_record.SetCreatureResRef("PLAIN");
    g.m_party[1].m_record.SetCreatureResRef("*EMBED");
    gamefile::CGameFileLayout missing = g;
    ASSERT_TRUE(ReadIntoEmptiedGame(g.Write()));
    EXPECT_EQ(Game().m_nCharacterCount, 1) << "PLAIN is not installed: skipped, its embedded image ignored";
    // The second member keeps place 1 although the member for place 0 was skipped; the party is
    // not closed up.
    EXPECT_EQ(FindCreatureById(Game().m_aPartyIds[1])->m_resRef, CResourceName("*EMBED"));
    Install("override/PLAIN.cre", test::Text(WriteCreatureFileImage(SCreatureFile().Name(77))));
    // The catalog is built anew so that the lookup finds the creature file just added.
    dimmInit();
    ASSERT_TRUE(ReadIntoEmptiedGame(missing.Write()));
    EXPECT_EQ(Game().m_nCharacterCount, 2);
    EXPECT_EQ(FindCreatureById(Game().m_aPartyIds[0])->m_resRef, CResourceName("PLAIN"));
    EXPECT_EQ(FindCreatureById(Game().m_aPartyIds[0])->m_resRefLetter, missing.m_party[0].m_record.m_nResRefLetter)
        << "the record keeps the real first letter";
}

TEST_F(GameFileTest, WithoutAFamiliarBlockTheDefaultsComeFromTheRuleTable) {
    Install("override/FAMILIAR.2da",
            "2DA V1.0\n*\n     FAMILIAR\nL_G FAMLG\nL_N FAMLN\nL_E FAMLE\nN_G FAMNG\nN_N FAMTN\nN_E FAMNE\n"
            "C_G FAMCG\nC_N FAMCN\nC_E FAMCE\n");
    // SetUp() has already started the application without the table, so it is dropped and started
    // again with the table in place.
    m_app.reset();
    Start();
    gamefile::CGameFileLayout g = MakeFixtureGameFile(12, 0, 0);
    g.m_header.m_visibleArea = CResourceName();
    g.m_bHasFamiliars = false;
    ASSERT_TRUE(ReadIntoEmptiedGame(g.Write()));
    // The index runs through the table's rows in order, three to a law letter: L_G is 0, N_N is 4
    // and C_E is 8. FAMTN at 4 does not follow the naming of its neighbours, so the names must
    // really come from the table.
    const char* expected[9] = {"FAMLG", "FAMLN", "FAMLE", "FAMNG", "FAMTN", "FAMNE", "FAMCG", "FAMCN", "FAMCE"};
    for (int a = 0; a < 9; ++a) {
        SCOPED_TRACE(a);
        EXPECT_EQ(Game().m_aDefaultFamiliars[a], CResourceName(expected[a]));
        for (int l = 0; l < 9; ++l) EXPECT_EQ(Game().m_aFamiliarLists[a][l].GetCount(), 0);
    }
}

TEST_F(GameFileTest, ScriptHooksRunProtectedAndAFailingOneDoesNotStopTheRead) {
    gamefile::CGameFileLayout g = MakeFixtureGameFile(13, 0, 0);
    g.m_header.m_visibleArea = CResourceName();
    // Built in the file's own order, in the form name=value with commas between, so the comparison
    // below covers the number of hook calls and their order as well as the values.
    std::string expected;
    for (const CVariableRecord& v : g.m_variables)
        expected += (expected.empty() ? "" : ",") + std::string(v.GetName()) + "=" + std::to_string(v.m_nValue);
    Script("seen = {} function onSetGlobal(name, value) seen[#seen + 1] = name .. '=' .. value end "
           "function updateJournalEntry(text, time, kind, chapter, timeText) error('journal broke') end");
    test::LogCapture log;
    ASSERT_TRUE(ReadIntoEmptiedGame(g.Write()));
    EXPECT_TRUE(log.Contains("journal broke"));
    EXPECT_TRUE(log.Contains("Error calling updateJournalEntry()"));
    // The journal hook raises an error when called, yet all five entries are in the log: an entry
    // does not depend on its hook succeeding.
    EXPECT_EQ(Game().m_questLog.CountEntries(), 5);
    Script("answer = table.concat(seen, ',')");
    lua_getglobal(L, "answer");
    EXPECT_EQ(std::string(lua_tostring(L, -1)), expected);
    // The answer is taken off the Lua stack here so that the empty stack expected at the end
    // speaks for the read alone.
    lua_pop(L, 1);
    // No function at all is no error either.
    Script("onSetGlobal = nil updateJournalEntry = 5");
    ASSERT_TRUE(ReadIntoEmptiedGame(g.Write()));
    // A missing function and a value that is no function must both leave nothing behind on the
    // stack, or each load would make it grow.
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(GameFileTest, TheJournalComesBackSortedAndAHiddenInterfaceKeepsItsShownView) {
    gamefile::CGameFileLayout g = MakeFixtureGameFile(14, 0, 0);
    g.m_header.m_visibleArea = CResourceName();
    g.m_header.m_nInterfaceFlags |= gamefile::kInterfaceHidden;
    // Chapter 3 in file order; times compare by their signed difference, so 100 is newer than a
    // time just short of the wrap.
    g.m_journal = {{1, 100, 3, 0, 1, 1}, {2, 300, 3, 0, 1, 1}, {3, 300, 3, 0, 1, 1}, {4, 0xFFFFFF00u, 3, 0, 1, 1},
                   {5, 50, 7, 0, 1, 1}};
    CScreenWorld& world = *m_app->GetEngineWorld();
    // Emptied first, so that the rectangle compared at the end must have been stored by the read.
    world.m_rStoredView = CRectangle{};
    ASSERT_TRUE(ReadIntoEmptiedGame(g.Write()));
    std::vector<uint32_t> order;
    for (CPointerList::Position p = Game().m_questLog.GetChapter(3).GetHeadPosition(); p != nullptr;)
        order.push_back(static_cast<const CQuestEntry*>(Game().m_questLog.GetChapter(3).GetNext(p))->m_nText);
    // Entry 2 is newer than 1 and goes before it; 3 has the same time as 2 and, read later, goes
    // before that. Entry 4 differs from 100 by -356 as a signed number, so it counts as older and
    // comes last, although it is the largest unsigned.
    EXPECT_EQ(order, (std::vector<uint32_t>{3, 2, 1, 4})) << "newest first, equal times reversed";
    EXPECT_EQ(Game().m_questLog.GetChapter(7).GetCount(), 1);

    EXPECT_TRUE(UIIsInterfaceHidden());
    const CRectangle shown = world.GetViewRectangle();
    // Guards the comparison below: two empty rectangles would agree without showing anything.
    ASSERT_GT(shown.right, 0);
    EXPECT_EQ(world.m_rStoredView.left, shown.left);
    EXPECT_EQ(world.m_rStoredView.top, shown.top);
    EXPECT_EQ(world.m_rStoredView.right, shown.right);
    EXPECT_EQ(world.m_rStoredView.bottom, shown.bottom);
}

// A long load must not leave guests waiting, so the read serves the network between characters.
// The file has one character and two requests wait, which makes the pace visible: one answer per
// character read.
TEST_F(GameFileTest, AHostAnswersWaitingResourceRequestsWhileItReads) {
    const std::string areaBytes = "AREAV1.0 some area bytes";
    Install("override/SERVED.are", areaBytes);
    dimmInit();
    OpenSession(true, 1, 2);
    CMultiplayerNetwork& n = Network();
    n.m_playerNames[0] = "Host";
    n.m_playerNames[1] = "Guest";
    // Nobody may join: no load notices go out beside the answers.
    Game().m_multiplayerSettings.m_bListenToJoin = 0;
    // A request is 0xFF, R, D, the type as four bytes with the lowest first, then the name up to
    // the packet's end with no length before it. Type 1010 becomes F2 03 00 00.
    const auto request = [](int32_t type, std::string_view name) {
        std::vector<uint8_t> p = {0xFF, 'R', 'D', uint8_t(type), uint8_t(type >> 8), uint8_t(type >> 16), uint8_t(type >> 24)};
        p.insert(p.end(), name.begin(), name.end());
        return p;
    };
    // Packets from player 2 wait in queue 1, the index used for the queues and in the direct calls
    // below.
    ASSERT_TRUE(n.ReceivePacket(2, request(1010, "SERVED")));
    ASSERT_TRUE(n.ReceivePacket(2, request(1010, "SERVED")));

    gamefile::CGameFileLayout g = MakeFixtureGameFile(15, 1, 0);
    g.m_header.m_visibleArea = CResourceName();
    ASSERT_TRUE(ReadIntoEmptiedGame(g.Write()));
    // One character read, one request answered; the other still waits.
    ASSERT_EQ(n.m_queues[1].m_outgoing.size(), 1u);
    EXPECT_EQ(n.m_queues[1].m_incoming.size(), 1u);
    // The answer carries the name with its length in front, the type in the same byte order as the
    // request, the size in four bytes and then the contents. The area text has 24 bytes, so the
    // size fits the first of the four.
    std::vector<uint8_t> expected = {0xFF, 'R', 'R', 6, 'S', 'E', 'R', 'V', 'E', 'D', 0xF2, 0x03, 0, 0, uint8_t(areaBytes.size()), 0, 0, 0};
    expected.insert(expected.end(), areaBytes.begin(), areaBytes.end());
    EXPECT_EQ(n.m_queues[1].m_outgoing[0].m_data, expected);

    // Requests that are answered with nothing.
    CMultiplayerMessages& messages = m_app->GetMultiplayerMessages();
    const std::vector<uint8_t> refused[] = {
        request(1010, ""),           // no name
        request(1010, "NINECHARS"),  // longer than a resource name
        request(1009, "SERVED"),     // a type that is not served
        request(1010, "ABSENT"),     // not in the catalog
        {0xFF, 'R', 'D', 0xF2},      // cut inside the type
    };
    // These go straight to the handler instead of through the queue, so each refusal can be read
    // from its return value.
    for (const std::vector<uint8_t>& packet : refused) EXPECT_FALSE(messages.OnResourceRequest(1, packet));
    EXPECT_FALSE(messages.OnResourceRequest(4, request(1010, "SERVED"))) << "an empty slot";
    // Hosting is switched off last, since every check before it needs a host. The request is one
    // that was served above, so the role is what refuses it.
    n.m_bHosting = 0;
    EXPECT_FALSE(messages.OnResourceRequest(1, request(1010, "SERVED"))) << "only a host serves";
    // Still the one answer from the load: a refused request sends no reply, not even an error.
    EXPECT_EQ(n.m_queues[1].m_outgoing.size(), 1u);
}

TEST_F(GameFileTest, HostileFilesAreRefusedBeforeAnythingIsApplied) {
    if (std::system("python3 -c '' 2>/dev/null") != 0) GTEST_SKIP() << "python3 missing";
    const std::vector<uint8_t> image = WriteGameFile(MakeFixtureGameFile(3, 4, 2));
    test::TempDir dir;
    ASSERT_TRUE(test::WriteFile(dir / "base.gam", std::string(image.begin(), image.end())));
    std::string report;
    // The script writes damaged variants of the base image into the folder and prints a line for
    // each with its name and the byte offset the log must give, or a dash where no offset is
    // expected.
    ASSERT_EQ(test::RunCommand("python3 " + test::SourcePath("/tests/game/game_file.py hostile ") + (dir / "base.gam") +
                                   " " + dir.path(),
                               report),
              0);
    // Gives the game a known, nearly empty state, with 55 gold as a mark. It is set once and not
    // renewed between the cases, so a change made by one refused read would also show in those
    // after it.
    Game().DestroyGame(false, false);
    Game().m_globalVariables->ClearAll();
    Game().m_nPartyGold = 55;
    std::istringstream lines(report);
    std::string name, offset;
    int cases = 0;
    while (lines >> name >> offset) {
        SCOPED_TRACE(name);
        ++cases;
        const std::string bytes = test::ReadFile(dir / (name + ".gam"));
        test::LogCapture log;
        // ReadGam is called directly, because ReadIntoEmptiedGame() would clear the very state
        // that has to be seen unchanged.
        EXPECT_FALSE(Game().ReadGam({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, false));
        EXPECT_TRUE(log.Contains("VASTEL.GAM: "));
        if (offset != "-") {
            EXPECT_TRUE(log.Contains("at byte offset " + offset));
        }
        EXPECT_EQ(Game().m_nPartyGold, 55);
        EXPECT_EQ(Game().m_nCharacterCount, 0);
        EXPECT_EQ(Game().m_worldTimer.m_gameTime, 0u);
        // A variable that the file carries is looked for by name, which would show a read that
        // applied its variables before it came to the damage.
        EXPECT_EQ(Game().m_globalVariables->Find("GLOBAL_MARKA"), nullptr);
    }
    // Without this count an empty or shortened report would pass, as the loop would simply check
    // fewer files.
    EXPECT_EQ(cases, 24);
}

}  // namespace
