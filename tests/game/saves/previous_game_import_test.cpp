// The import from a previous game over game files of the game-file writer: the versions taken,
// files whose tables leave the data refused whole, the character list, the built characters and
// the carried variables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/types/text_string_list.h"
#include "effects/active_effect.h"
#include "effects/effect_block.h"
#include "game/game_fixture.h"
#include "game/saves/previous_game_import.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/names/variable_hash.h"
#include "support/log_capture.h"
#include "writers/creature_writer.h"
#include "writers/game_file_writer.h"

namespace {

// Each test gets its own import object, and loads within one test go to that same object, so what
// an earlier load kept is still there for the next. Tests alter the layout from Fixture(), write
// it out through Load() or WriteGameFile(), and then ask the import for lists, creatures or
// variables.
class PreviousGameImportTest : public test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // Three rows are the number of matches after which the import stops reading stored
        // variables. The carry-over test depends on that count, so a fourth row here would change
        // where its reading stops.
        Install("override/VARIMPRT.2da", "2DA V1.0\n*\n VARIABLE\n0 MET_WARDEN\n1 LEDGER_DONE\n2 SAW_FORD\n");
        Start();
    }
    // A party of three and two others; every record's creature from the creature writer.
    static gamefile::CGameFileLayout Fixture() {
        gamefile::CGameFileLayout g = MakeFixtureGameFile(7, 3, 2);
        g.m_header.m_nPartyGold = 1234;
        g.m_header.m_nReputation = 125;
        // The writer's own variables are dropped, so a file holds just those a test adds, and none
        // at all unless it adds some.
        g.m_variables.clear();
        return g;
    }
    static void AddVariable(gamefile::CGameFileLayout& g, const char* name, int32_t value) {
        CVariableRecord v;
        v.SetName(name);
        v.m_nValue = value;
        // The integer and the text are decoys. The carry-over test expects 0 and an empty text in
        // the new game, which shows that m_nValue alone is copied.
        v.m_nInteger = 99;
        v.SetText("kept out");
        g.m_variables.push_back(v);
    }
    // Writes the layout as a game file in a folder under the home path and hands the import the
    // folder, not the file. A second folder name lets a test load another file without overwriting
    // the first.
    bool Load(const gamefile::CGameFileLayout& g, const std::string& folder = "prev") {
        const std::vector<uint8_t> bytes = WriteGameFile(g);
        Home(folder + "/Vastel.gam", std::string(bytes.begin(), bytes.end()));
        return m_import.Load(HomePath(folder).c_str());
    }
    static std::string Names(const std::unique_ptr<CTextStringList>& list) {
        if (!list) return "<none>";
        std::string names;
        // GetNext() moves the position on as it returns the entry, so the loop header has no step
        // of its own.
        for (CTextStringList::Position p = list->GetHeadPosition(); p != nullptr;)
            names += std::string(list->GetNext(p).c_str()) + "|";
        return names;
    }
    // The value -12345 stands for a variable that was not found. It differs from 0 and from the
    // values the tests store, so a missing variable can't pass for a carried one.
    int32_t Global(const char* name) {
        const CVariableRecord* v = Game().m_globalVariables->Find(name);
        return v != nullptr ? v->m_nValue : -12345;
    }
    CPreviousGameImport m_import;
};

TEST_F(PreviousGameImportTest, TheVersionsOfTheSeriesAreTakenAndTheSignatureWithoutCase) {
    struct Case {
        // Five characters hold the four of the file and the closing zero. Only the first four are
        // copied into the bytes below.
        const char signature[5];
        const char version[5];
        bool loads;
        // The digits of the version become the two hex digits of the code, so V2.1 gives 0x21. A
        // refused version still leaves its code, as V2.2 leaves 0x22, while a wrong signature
        // leaves 0.
        uint8_t code;
    };
    const Case cases[] = {
        {"GAME", "V1.0", true, 0x10}, {"GAME", "V1.1", true, 0x11}, {"game", "V2.0", true, 0x20},
        {"GaMe", "V2.1", true, 0x21}, {"GAME", "V2.2", false, 0x22}, {"GAME", "V1.2", false, 0x12},
        {"GAMF", "V2.0", false, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.signature) + " " + k.version);
        gamefile::CGameFileLayout g = Fixture();
        std::vector<uint8_t> bytes = WriteGameFile(g);
        // The first eight bytes are patched after writing, signature then version, so the rest of
        // the file has the same layout in every case.
        std::copy(k.signature, k.signature + 4, bytes.begin());
        std::copy(k.version, k.version + 4, bytes.begin() + 4);
        // Cleared for each case because the import object is shared. Otherwise the GAMF case,
        // which must leave 0, would still show the 0x12 of the case before it.
        m_import.m_nVersionCode = 0;
        EXPECT_EQ(m_import.LoadFromData(bytes, "Vastel.gam"), k.loads);
        EXPECT_EQ(m_import.m_nVersionCode, k.code) << "kept as soon as it is read";
    }
    // A folder that was never written has no game file, and the load reports that as false.
    EXPECT_FALSE(m_import.Load(HomePath("nowhere").c_str()));
    ASSERT_TRUE(Load(Fixture()));
    EXPECT_EQ(m_import.m_nPartyGold, 1234u);
    EXPECT_EQ(m_import.m_nReputation, 125u);
    EXPECT_EQ(m_import.m_aPartyCharacters.size(), 3u);
    EXPECT_EQ(m_import.m_aNonPartyCharacters.size(), 2u);
}

// A file whose tables leave it is refused whole, with the file and the offset named; what the last
// good load kept stays, and a good file without variables keeps the earlier file's.
TEST_F(PreviousGameImportTest, AFileWhoseTablesLeaveItIsRefusedAndTheLastGoodLoadStays) {
    gamefile::CGameFileLayout first = Fixture();
    AddVariable(first, "MET_WARDEN", 1);
    ASSERT_TRUE(Load(first));
    // This second good load sets the state the refusals are measured against: one party member and
    // 5 gold from this file, and the variable MET_WARDEN from the first.
    gamefile::CGameFileLayout second = Fixture();
    second.m_party.resize(1);
    second.m_header.m_nPartyGold = 5;
    ASSERT_TRUE(Load(second, "second"));
    EXPECT_EQ(m_import.m_aPartyCharacters.size(), 1u);
    EXPECT_EQ(m_import.m_nPartyGold, 5u);
    ASSERT_EQ(m_import.m_aVariables.size(), 1u) << "a file without variables keeps the ones before";
    EXPECT_EQ(m_import.m_aVariables[0].GetName(), "MET_WARDEN");

    struct Case {
        const char* what;
        // The byte offset in the file to overwrite. Zero marks the one case whose place has to be
        // worked out from the file itself, and a null log means that no message is checked.
        size_t field;
        uint32_t value;
        const char* log;
    };
    // The numbers are chosen so that 32-bit sums would go wrong. 0x40000000 records of 84 bytes
    // come to 21 times 2^32, which wraps to 0 and would seem to fit. The offset 0xFFFFFFF0 plus
    // two records of 352 bytes wraps to 0x2B0, again a small number. The bounds check therefore
    // has to hold the full product and sum.
    const Case cases[] = {
        {"party table past the end", 0x24, 0x01000000, "party record (16777216 records of 352 bytes) lies outside"},
        {"party count 0", 0x24, 0, nullptr},
        {"non-party table past the end", 0x30, 0xFFFFFFF0, "non-party record (2 records of 352 bytes) lies outside"},
        {"variables past the end", 0x3C, 0x40000000, "global variables (1073741824 records of 84 bytes) lies outside"},
        {"creature data past the end", 0, 0xFFFFFF00, "creature data of party record 0"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        gamefile::CGameFileLayout g = Fixture();
        AddVariable(g, "LEDGER_DONE", 2);
        std::vector<uint8_t> bytes = WriteGameFile(g);
        size_t at = k.field;
        if (at == 0) {
            // The word at 0x20 is the offset of the party table, lowest byte first. The creature
            // data case overwrites the word four bytes into the first record there.
            const uint32_t party = uint32_t(bytes[0x20] | bytes[0x21] << 8 | bytes[0x22] << 16 | bytes[0x23] << 24);
            at = party + 4;
        }
        // Written lowest byte first, so 0x01000000 goes in as 00 00 00 01.
        for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = uint8_t(k.value >> (8 * i));
        test::LogCapture log;
        EXPECT_FALSE(m_import.LoadFromData(bytes, "prev/Vastel.gam"));
        if (k.log != nullptr) EXPECT_TRUE(log.Contains(std::string("prev/Vastel.gam: ") + k.log)) << log.Lines().size();
        // The refused file has three party members, 1234 gold and LEDGER_DONE. Any of these
        // showing up here would mean that the load had stored something before all its checks were
        // done.
        EXPECT_EQ(m_import.m_aPartyCharacters.size(), 1u);
        EXPECT_EQ(m_import.m_nPartyGold, 5u);
        ASSERT_EQ(m_import.m_aVariables.size(), 1u);
        EXPECT_EQ(m_import.m_aVariables[0].GetName(), "MET_WARDEN");
    }
}

TEST_F(PreviousGameImportTest, TheCharacterListIsSortedAndLeavesOutHiddenAndNamelessRecords) {
    gamefile::CGameFileLayout g = Fixture();
    const gamefile::SCharacter model = g.m_party[0];
    // The added records are copies of the first one, so each has a creature behind it and differs
    // only in what the loop sets.
    g.m_party.resize(5, model);
    const char* names[] = {"Tamsin", "", "Bram", "Tamsin", "Aster"};
    for (int i = 0; i < 5; ++i) {
        g.m_party[size_t(i)].m_record.SetName(names[i]);
        // Different resource names, *PC0 to *PC4, make it visible which record stands in the list
        // under its resource name for want of a name.
        g.m_party[size_t(i)].m_record.SetCreatureResRef(std::string("*PC") + char('0' + i));
        g.m_party[size_t(i)].m_record.m_wFlags = 0;
    }
    g.m_party[4].m_record.m_wFlags = CPreviousGameImport::kHiddenFromList;
    // The two Tamsin records now differ in content but not in name. Both must stay in the list, so
    // equal names are not merged.
    g.m_party[3].m_record.m_nTalkCount = 77;
    ASSERT_TRUE(Load(g));
    EXPECT_EQ(Names(m_import.GetPreviousGameCharacters(false)), "Bram|Tamsin|Tamsin|");
    // With true the hidden Aster appears, and the nameless record appears under *PC1. That one
    // sorts first because '*' comes before the letters.
    EXPECT_EQ(Names(m_import.GetPreviousGameCharacters(true)), "*PC1|Aster|Bram|Tamsin|Tamsin|");

    // With every party member hidden nothing is left to list, and the result is a null pointer,
    // not an empty list. Callers have to test for it.
    gamefile::CGameFileLayout hidden = Fixture();
    for (gamefile::SCharacter& c : hidden.m_party) c.m_record.m_wFlags = CPreviousGameImport::kHiddenFromList;
    ASSERT_TRUE(Load(hidden, "hidden"));
    EXPECT_EQ(Names(m_import.GetPreviousGameCharacters(false)), "<none>");
}

// A character comes in without its bags and its timed effects (but those of timing 9), with its
// record's name and resource name; an index outside the records gives -1.
TEST_F(PreviousGameImportTest, APartyCharacterIsBuiltWithoutBagsOrTimedEffects) {
    gamefile::CGameFileLayout g = Fixture();
    SCreatureFile creature;
    creature.HitPoints(12, 20);
    // The three effects are the same but for their timing, so the timing alone decides which one
    // stays.
    for (uint16_t timing : {0, 9, 1}) {
        CEffectBody e;
        e.m_nOpcode = 0;
        e.m_nTiming = timing;
        e.m_nDuration = 600;
        creature.m_effects.push_back(e);
    }
    g.m_party[1].m_creatureData = WriteCreatureFileImage(creature);
    g.m_party[1].m_record.SetName("Aster Vell");
    g.m_party[1].m_record.SetCreatureResRef("ASTERV");
    ASSERT_TRUE(Load(g));

    // Three party records make 0 to 2 the valid indexes, and the two others make 0 and 1 valid for
    // the non-party call.
    EXPECT_EQ(m_import.ImportPreviousGameCharacter(3), -1) << "the index equal to the count";
    EXPECT_EQ(m_import.ImportPreviousGameCharacter(-1), -1);
    EXPECT_EQ(m_import.ImportNonPartyCharacter(2), -1);
    EXPECT_EQ(m_import.ImportCharacterByName(CTextString("aster vell")), -1) << "names compare with their case";
    CGameSprite* built = FindCreatureById(m_import.ImportCharacterByName(CTextString("Aster Vell")));
    ASSERT_NE(built, nullptr);
    EXPECT_STREQ(built->m_name.c_str(), "Aster Vell");
    EXPECT_EQ(built->m_resRef, CResourceName("ASTERV"));
    // Asserted before GetHead() is used, so the cast below has an effect to work on.
    ASSERT_EQ(built->m_timedEffects.GetCount(), 1u);
    EXPECT_EQ(static_cast<CActiveEffect*>(built->m_timedEffects.GetHead())->m_body.m_nTiming, 9);
}

// Three VARIMPRT rows: the stored variables are read until three have matched; a name that differs
// only in case is not one of them. With the non-party flag only creatures of flag 0x8000 stay.
TEST_F(PreviousGameImportTest, TheChosenVariablesAndTheMarkedOthersAreCarriedOver) {
    // Read in order, MET_WARDEN 3 is the first match, ledger_done and UNLISTED are passed over,
    // SAW_FORD 5 is the second and LEDGER_DONE 4 the third. Reading ends there, so MET_WARDEN 30
    // is never reached.
    gamefile::CGameFileLayout g = Fixture();
    AddVariable(g, "MET_WARDEN", 3);
    AddVariable(g, "ledger_done", 40);
    AddVariable(g, "UNLISTED", 7);
    AddVariable(g, "SAW_FORD", 5);
    AddVariable(g, "LEDGER_DONE", 4);
    AddVariable(g, "MET_WARDEN", 30);
    for (int i = 0; i < 2; ++i) {
        SCreatureFile creature;
        creature.m_header.SetScriptName(i == 0 ? "KEPT_OWL" : "LEFT_CAT");
        creature.m_header.m_storedStats.m_nFlags = i == 0 ? CPreviousGameImport::kKeptNonParty : 0;
        g.m_nonParty[size_t(i)].m_creatureData = WriteCreatureFileImage(creature);
    }
    ASSERT_TRUE(Load(g));
    // Taken before the first import so that a creature added to the object table without being
    // asked for would show as a higher index.
    const int16_t highest = GetObjectIdTable().GetHighestIndex();
    m_import.ImportPreviousGameVariables(Game(), false);
    EXPECT_EQ(Global("MET_WARDEN"), 3) << "read no further once every row matched";
    EXPECT_EQ(Global("LEDGER_DONE"), 4);
    EXPECT_EQ(Global("SAW_FORD"), 5);
    EXPECT_EQ(Global("UNLISTED"), -12345);
    const CVariableRecord* v = Game().m_globalVariables->Find("SAW_FORD");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->m_nInteger, 0) << "only the value comes over";
    EXPECT_EQ(v->GetText(), "");
    EXPECT_EQ(GetObjectIdTable().GetHighestIndex(), highest) << "no creature without the flag";

    m_import.ImportPreviousGameVariables(Game(), true);
    // A kept creature is entered under its script name, and the value of that entry is the object
    // id by which it is found.
    const CVariableRecord* owl = Game().m_namedCreatures->Find("KEPT_OWL");
    ASSERT_NE(owl, nullptr);
    CGameSprite* kept = FindCreatureById(owl->m_nValue);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(Game().m_namedCreatures->Find("LEFT_CAT"), nullptr);
}

}  // namespace
