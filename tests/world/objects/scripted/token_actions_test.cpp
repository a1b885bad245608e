// The token actions, compiled from source: the string table's tokens from a string, a creature's
// name, a variable's value, and the whole set that speaks of a creature.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "world/objects/scripted/script_action_fixture.h"
#include "resources/text/string_table.h"
#include "resources/text/text_table.h"
#include "rules/creature_stats.h"
#include "rules/rule_book.h"
#include "writers/string_table_writer.h"

namespace {

using test::ActionText;

// Engine strings 0xF00000 + n are remapped to n; those the gendered tokens use read "e" and n in
// hexadecimal.
constexpr int kTokenStrings = 0x322;
// The greeting's number is repeated as the literal 100 in the SetTokenFromString statements, so
// the two must change together. The name's number reaches the actions through the creature's
// m_nNameStrRef.
constexpr int32_t kGreeting = 100, kName = 101;

// A statistic against a value, picking the text of column 5 or 6; the row with column 1 set
// belongs to the protagonist's tokens, the short row's texts are empty cells.
constexpr const char* kTokenTable = R"(2DA V1.0
*
        TOKEN       PROTAG STAT VALUE MODE HOLDS OTHERWISE
EQ      LOREEQUAL   0      25   7     0    exact inexact
GT      LUCKABOVE   0      32   2     1    above notabove
PROT    PROTONLY    1      25   7     0    yes   no
SHORT   SHORTROW    0      25   7     0
)";

// Binary mode keeps the line ends as they are in the file. A file that can't be opened yields an
// empty string and no failure here, so the first sign of it would be a wrong RACE or CLASS token.
std::string SampleFile(const char* name) {
    std::ifstream in(test::SourcePath((std::string("/sample/override/") + name).c_str()), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Builds a string table and the rule tables in memory, then lets each test compile a token action
// and read back what it left in the string table's token map.
class TokenActionTest : public test::ScriptActionTest {
protected:
    void SetUp() override {
        ScriptActionTest::SetUp();
        // Entries run from 0 to 0x321, so the last one is the text e321 that MANWOMAN reads for
        // gender 2. A token using a higher number needs a larger kTokenStrings.
        std::vector<CStringTableSource> strings(kTokenStrings);
        for (int n = 0x200; n < kTokenStrings; ++n) {
            char text[8];
            // Each text spells its own index: entry 0x2fd reads e2fd, which lets an expectation
            // show directly which string was fetched. Four characters and the terminator fit the
            // eight bytes.
            std::snprintf(text, sizeof text, "e%x", n);
            strings[size_t(n)].m_text = text;
        }
        // These numbers all lie below 0x200, where the loop above writes nothing, so they don't
        // disturb the numbered texts.
        strings[kGreeting].m_text = "Well met";
        strings[kName].m_text = "Edrin Molt";
        strings[202].m_text = "fighter";
        strings[210].m_text = "shieldwarden";
        strings[220].m_text = "human";
        strings[221].m_text = "elf";
        const std::vector<uint8_t> tlk = WriteStringTable(strings);
        Install("dialog.tlk", std::string(tlk.begin(), tlk.end()));
        dimmInit();
        CStringTable& table = m_app->GetStringTable();
        ASSERT_TRUE(table.OpenTable(0, "install:/dialog.tlk"));
        // Entry n holds n, so engine string 0xF002FD comes out as table string 0x2fd and reads
        // e2fd.
        std::vector<int32_t> identity(kTokenStrings);
        for (int n = 0; n < kTokenStrings; ++n) identity[size_t(n)] = n;
        table.SetRemap(CStringTable::kEngineStringBase, kTokenStrings, identity.data());

        Game().m_pStringTable = &table;  // what the rule book fetches its texts from
        CRuleBook& rules = Game().GetRuleBook();
        rules.m_tabRACETEXT.ParseText(SampleFile("RACETEXT.2da"));
        rules.m_tabCLASTEXT.ParseText(SampleFile("CLASTEXT.2da"));
        rules.m_tabTOKENTXT.ParseText(kTokenTable);

        // The class stays 2 through all the tests, while the race is set again for each case of
        // the creature tokens.
        m_creature->m_storedStats.m_nNameStrRef = kName;
        m_creature->m_objectSpecifier.m_race = 1;
        m_creature->m_objectSpecifier.m_class = 2;
        m_area->m_cObjectNames.SetInt("EDRIN", m_creature->m_id);
    }
    // Keeps a token that was never set (nullopt) apart from one set to an empty text. The checks
    // on PROTONLY and SHORTROW rest on that difference. The name is looked up as given, with no
    // change of case.
    std::optional<std::string> Token(const char* name) {
        CTextString value;
        if (!m_app->GetStringTable().GetTokens().Lookup(name, value)) return std::nullopt;
        return ActionText(value);
    }
};

// Each case runs one statement and looks up one token. The result is -1 even where no creature is
// found and the token stays unset, unlike SetCreatureTokens, which gives -2.
TEST_F(TokenActionTest, OneTokenFromAStringANameOrAVariable) {
    struct Case {
        const char* what;
        test::EActor actor;
        const char* statement;
        const char* token;
        std::optional<std::string> text;
        int16_t result = -1;
    };
    const Case cases[] = {
        {"a string", test::EActor::kDoor, R"(SetTokenFromString("GREETING",100))", "GREETING", "Well met"},
        {"a name kept as written", test::EActor::kDoor, R"(SetTokenFromString("greeting",100))", "greeting",
         "Well met"},
        {"a creature's name", test::EActor::kDoor, R"(SetTokenFromName("WHO","EDRIN",0))", "WHO", "Edrin Molt"},
        {"no creature: nothing set", test::EActor::kDoor, R"(SetTokenFromName("WHO","NOBODY",0))", "WHO",
         std::nullopt},
        {"a door is no creature", test::EActor::kDoor, R"(SetTokenFromName("WHO",Myself,0))", "WHO", std::nullopt},
        {"a game variable", test::EActor::kRunner, R"(SetTokenFromVariable("COUNT","GLOBAL","NUMBER"))", "NUMBER",
         "-12"},
        {"a local variable", test::EActor::kCreature, R"(SetTokenFromVariable("COUNT","LOCALS","NUMBER"))", "NUMBER",
         "3"},
        {"an absent variable", test::EActor::kRunner, R"(SetTokenFromVariable("ABSENT","GLOBAL","NUMBER"))",
         "NUMBER", "0"},
        // The scope is not upper-cased: "global" names an area, and none is loaded.
        {"a scope in lower case", test::EActor::kRunner, R"(SetTokenFromVariable("COUNT","global","NUMBER"))",
         "NUMBER", "0"},
        {"locals of a door", test::EActor::kDoor, R"(SetTokenFromVariable("COUNT","LOCALS","NUMBER"))", "NUMBER",
         "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cases share token names: WHO, set to Edrin Molt by the case of a creature's name, would
        // otherwise still be there when the next case expects nothing.
        m_app->GetStringTable().GetTokens().RemoveAll();
        // COUNT differs between the two scopes, so the text tells which table was read: -12 from
        // the game, 3 from the creature's locals, and 0 where neither was reached.
        Game().m_globalVariables->SetInt("COUNT", -12);
        m_creature->m_localVariables->SetInt("COUNT", 3);
        EXPECT_EQ(Run(Actor(c.actor), c.statement), c.result);
        EXPECT_EQ(Token(c.token), c.text);
        // Setting a token stays on this machine: unlike the variable actions, it queues no
        // message.
        EXPECT_EQ(Router().GetQueuedCount(), 0);
    }
}

TEST_F(TokenActionTest, TheCreatureTokensFollowItsRaceClassKitGenderAndStatistics) {
    // The second text belongs to gender 2, the other to genders 0 and 1 alike.
    struct SGendered {
        const char* token;
        const char* other;
        const char* second;
    };
    const SGendered gendered[] = {
        {"SIRMAAM", "e2fd", "e2aa"},       {"GIRLBOY", "e214", "e261"},   {"BROTHERSISTER", "e215", "e2fe"},
        {"LADYLORD", "e2a9", "e29d"},      {"MALEFEMALE", "e2af", "e252"}, {"HESHE", "e26a", "e2fb"},
        {"HISHER", "e26d", "e26b"},        {"HIMHER", "e26c", "e26b"},    {"MANWOMAN", "e2b0", "e321"},
        {"SONDAUGHTER", "e302", "e22f"},
    };
    struct Case {
        const char* what;
        uint8_t race, gender;
        uint16_t kitHigh, kitLow;
        int lore, luck;
        const char* raceText;
        const char* classText;
        const char* lore_, *luck_;
    };
    // Lore is compared with 7 for equality, so 7 gives exact and 8 inexact. Luck must exceed 2, so
    // 2 gives notabove and 3 above. The kit pair (0, 0x4000) leaves the class title fighter, while
    // (0, 1) replaces it with shieldwarden.
    const Case cases[] = {
        {"gender 1, no kit, equal and not above", 1, 1, 0, 0x4000, 7, 2, "human", "fighter", "exact", "notabove"},
        {"gender 2, the kit's low word, unequal and above", 2, 2, 0, 1, 8, 3, "elf", "shieldwarden", "inexact",
         "above"},
        // The first kit word is the high half: (1, 0) is no kit of the table, and the class's own
        // title stands.
        {"gender 0, the kit in the high word", 1, 0, 1, 0, 7, 3, "human", "fighter", "exact", "above"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_app->GetStringTable().GetTokens().RemoveAll();
        m_creature->m_objectSpecifier.m_race = c.race;
        m_creature->m_objectSpecifier.m_gender = c.gender;
        m_creature->m_nKit[0] = c.kitHigh;
        m_creature->m_nKit[1] = c.kitLow;
        // Statistic 25 is the one the EQ row of kTokenTable tests and 32 the one of the GT row.
        // They go into the active statistics before the action runs, since the texts are picked
        // during the run.
        ASSERT_TRUE(m_creature->GetActiveStats().SetStat(25, c.lore));
        ASSERT_TRUE(m_creature->GetActiveStats().SetStat(32, c.luck));

        // The door runs it, so the race, class and name found below must come from the creature
        // named in the statement and not from the runner.
        EXPECT_EQ(Run(*m_door, R"(SetCreatureTokens("EDRIN"))"), -1);
        EXPECT_EQ(Token("GABBER"), "Edrin Molt");
        EXPECT_EQ(Token("RACE"), c.raceText);
        EXPECT_EQ(Token("CLASS"), c.classText);
        // For SIRMAAM the genders 0 and 1 expect e2fd and gender 2 expects e2aa. HISHER and HIMHER
        // share the text e26b for gender 2.
        for (const SGendered& g : gendered) EXPECT_EQ(Token(g.token), c.gender == 2 ? g.second : g.other) << g.token;
        EXPECT_EQ(Token("LOREEQUAL"), c.lore_);
        EXPECT_EQ(Token("LUCKABOVE"), c.luck_);
        EXPECT_EQ(Token("PROTONLY"), std::nullopt) << "the protagonist's row";
        EXPECT_EQ(Token("SHORTROW"), "") << "a short row sets its token all the same";
    }
}

// The two ways to have no creature: a name that resolves to nothing, and Myself run by a door.
// Counting the whole map also catches a token set before the creature was looked for.
TEST_F(TokenActionTest, WithoutACreatureNoTokenIsSet) {
    for (const char* statement : {R"(SetCreatureTokens("NOBODY"))", R"(SetCreatureTokens(Myself))"}) {
        SCOPED_TRACE(statement);
        m_app->GetStringTable().GetTokens().RemoveAll();
        EXPECT_EQ(Run(*m_door, statement), -2);
        EXPECT_EQ(m_app->GetStringTable().GetTokens().GetCount(), 0);
    }
}

}  // namespace
