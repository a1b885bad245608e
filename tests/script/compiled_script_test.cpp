// Compiled scripts: the records, reading the compiled text (by hand-written, truncated and damaged
// texts, and from the catalog), and the writer checked against an independent reader.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "resources/catalog_fixture.h"
#include "resources/catalog/resource_catalog.h"
#include "script/compiled_script.h"
#include "script/script_dump.h"
#include "support/temp_dir.h"
#include "writers/compiled_script_writer.h"
#include "support/test_paths.h"

using namespace std::string_literals;

namespace {

// An object section: twelve numbers and a quoted name.
std::string Ob(const std::string& numbers = "0 0 0 0 0 0 0 0 0 0 0 0", const std::string& name = "") {
    // The numbers go in unchecked, so a case can pass too few of them or an unreadable one. In
    // order they are seven type values and then five object functions. The instance id has no
    // place in the text, which is why the dumps of read objects end in #-1.
    return "OB\n" + numbers + " \"" + name + "\"\nOB\n";
}
// An action section holds three objects in a row, between its id and its line of numbers and
// texts.
std::string Objects3() { return Ob() + Ob() + Ob(); }

// Reading reports no error; whatever could be read is in the dump, so the tests compare whole
// dumps.
std::string Parsed(const std::string& text) {
    CCompiledScript script;
    script.ParseText(text);
    return test::DumpScript(script);
}

TEST(CompiledScriptRead, HandWrittenTextsGiveTheirRecords) {
    struct Case {
        const char* what;
        std::string text;
        std::string expected;
    };
    // In the dumps, B starts a block, T a trigger, S the summed weight, R a response with its
    // weight and A an action; * stands for an object left at its defaults. An unreadable number
    // ends its line's numbers: "1 2 q 4 5" gives 1,2,0,0,0, though the texts behind it are still
    // read. A weight that can't be read stays -1.
    const Case cases[] = {
        {"every section kind; a response without actions keeps its weight",
         "SC\nCR\nCO\nTR\n16521 2 1 3 4 \"a\" \"b\"\n" + Ob("2 3 4 5 6 1 17 1 2 0 0 0", "Nm") + "TR\n" +
             "TR\n-7 0 0 0 0 \"\" \"\"\n" + Ob() + "TR\nCO\nRS\nRE\n40\nAC\n36\n" + Ob() + Ob("0 0 0 0 0 0 0 4") +
             Ob() + "7 8 9 10 11 \"x\" \"y\"\nAC\nAC\n5\n" + Objects3() + "0 0 0 0 0 \"\" \"\"\nAC\nRE\nRE\n60\nRE\n" +
             "RS\nCR\nCR\nCO\nCO\nRS\nRE\n1\nRE\nRS\nCR\nSC\n",
         "B T16521,2,1,3,4,'a','b',O(2.3.4.5.6.1.17/1.2.0.0.0'Nm'#-1) T-7,0,0,0,0,'','',* |S100 R40 "
         "A36,*,O(0.0.0.0.0.0.0/4.0.0.0.0''#-1),*,7,8,9,10,11,'x','y' A5,*,*,*,0,0,0,0,0,'','' R60\n"
         "B |S1 R1"},
        {"a block without a condition", "SC\nCR\nRS\nRE\n5\nRE\nRS\nCR\nSC\n", "B |S5 R5"},
        {"a block without responses", "SC\nCR\nCO\nTR\n1 0 0 0 0 \"\" \"\"\n" + Ob() + "TR\nCO\nCR\nSC\n",
         "B T1,0,0,0,0,'','',* |S0"},
        {"no script section", "CR\nRS\nRE\n5\nRE\nRS\nCR\n", ""},
        {"the script left open", "SC\nCR\nRS\nRE\n5\nRE\nRS\nCR\n", "B |S5 R5"},
        {"a block left open", "SC\nCR\nRS\nRE\n5\nRE\nRS\nSC\n", "B |S5 R5"},
        {"a condition left open takes the responses with it",
         "SC\nCR\nCO\nTR\n1 0 0 0 0\n" + Ob() + "TR\nRS\nRE\n5\nRE\nRS\nCR\nSC\n", "B T1,0,0,0,0,'','',* |S0"},
        {"a trigger left open", "SC\nCR\nCO\nTR\n9 0 0 0 0 \"p\" \"q\"\n" + Ob() + "CO\nCR\nSC\n",
         "B T9,0,0,0,0,'p','q',* |S0"},
        {"a response left open",
         "SC\nCR\nRS\nRE\n3\nAC\n4\n" + Objects3() + "1 2 3 4 5\nAC\nRS\nCR\nSC\n",
         "B |S3 R3 A4,*,*,*,1,2,3,4,5,'',''"},
        {"an action left open", "SC\nCR\nRS\nRE\n3\nAC\n4\n" + Ob() + "RE\nRS\nCR\nSC\n",
         "B |S3 R3 A4,*,*,*,0,0,0,0,0,'',''"},
        {"an object left open", "SC\nCR\nCO\nTR\n2 0 0 0 0 \"\" \"\"\nOB\n5 6\nTR\nCO\nCR\nSC\n",
         "B T2,0,0,0,0,'','',O(5.6.0.0.0.0.0/0.0.0.0.0''#-1) |S0"},
        {"numbers that cannot be read keep their defaults",
         "SC\nCR\nCO\nTR\n12 x 3 \"\" \"\"\n" + Ob("1 2 z 4") + "TR\nCO\nRS\nRE\nw\nAC\nabc\n" + Objects3() +
             "1 2 q 4 5 \"t\" \"u\"\nAC\nRE\nRS\nCR\nSC\n",
         "B T12,0,0,0,0,'','',O(1.2.0.0.0.0.0/0.0.0.0.0''#-1) |S-1 R-1 A0,*,*,*,1,2,0,0,0,'t','u'"},
        {"numbers saturate as 64 bits, then keep their field's low bits",
         "SC\nCR\nCO\nTR\n70000 99999999999999999999 -99999999999999999999 4294967297 -1\n" +
             Ob("300 -1 256 0 0 0 0 0 0 0 0 0") + "TR\nCO\nCR\nSC\n",
         "B T4464,-1,0,1,-1,'','',O(44.255.0.0.0.0.0/0.0.0.0.0''#-1) |S0"},
        {"a script name, empty or not; a zero byte ends the numbers",
         "SC\nCR\nCO\nTR\n3 5\0 6 \"\" \"\"\n"s + Ob("1 0 0 0 0 0 0 0 0 0 0 0", "Guard") + "TR\nTR\n4 0 0 0 0 \"\" \"\"\n" +
             Ob("1 0 0 0 0 0 0 0 0 0 0 0") + "TR\nCO\nCR\nSC\n",
         "B T3,5,0,0,0,'','',O(1.0.0.0.0.0.0/0.0.0.0.0'Guard'#-1) T4,0,0,0,0,'','',O(1.0.0.0.0.0.0/0.0.0.0.0''#-1) |S0"},
        {"an unclosed quote runs to the end of its section",
         "SC\nCR\nRS\nRE\n1\nAC\n2\n" + Objects3() + "1 2 3 4 5 \"openAC\nRE\nRS\nCR\nSC\n",
         "B |S1 R1 A2,*,*,*,1,2,3,4,5,'open',''"},
    };
    // Numbers are cut to their field's width: 70000 becomes 70000 - 65536 = 4464 in 16 bits and
    // 300 becomes 44 in a byte. The huge positive value saturates at the 64-bit maximum, whose low
    // 32 bits are -1, while the huge negative one leaves 0.
    for (const Case& c : cases) EXPECT_EQ(Parsed(c.text), c.expected) << c.what;
}

// Scripts with random ids, parameters, texts and specifiers, as a compiler could build them.
class CScriptMaker {
public:
    // A fixed seed makes a failure repeatable, as the standard defines the sequence of mt19937.
    explicit CScriptMaker(uint32_t seed) : m_random(seed) {}

    // Gives one to four blocks, each with up to three triggers, two responses and two actions per
    // response. Zero is a possible count for these inner parts, so empty conditions, sets and
    // responses turn up as well.
    CCompiledScript Make() {
        CCompiledScript script;
        for (int b = Below(4) + 1; b > 0; --b) {
            CScriptCondition condition;
            for (int t = Below(4); t > 0; --t) {
                // The order in which a call's arguments are evaluated is unspecified, so the same
                // seed may hand these draws to different fields under another compiler. The tests
                // therefore compare scripts with each other and never with fixed values.
                CScriptTrigger trigger(int16_t(Any()), Object(), int32_t(Any()));
                trigger.m_flags = Below(2) ? 1 : int32_t(Any());
                trigger.m_parameter2 = int32_t(Any());
                trigger.m_parameter3 = int32_t(Any());
                trigger.m_text1 = Text();
                trigger.m_text2 = Text();
                condition.AddTriggerCopy(trigger);
            }
            CScriptResponseSet set;
            for (int r = Below(3); r > 0; --r) {
                CScriptResponse response;
                // The cut to 16 bits lets negative weights through, which the writer and the
                // readers have to carry unchanged.
                response.m_weight = int16_t(Any());
                for (int a = Below(3); a > 0; --a) {
                    CScriptAction action(int16_t(Any()), Object(), int32_t(Any()), int32_t(Any()), int32_t(Any()));
                    action.m_actorSpecifier = Object();
                    action.m_thirdSpecifier = Object();
                    action.m_point = CPosition{int32_t(Any()), int32_t(Any())};
                    action.m_text1 = Text();
                    action.m_text2 = Text();
                    response.AddActionCopy(action);
                }
                set.AddResponseCopy(response);
            }
            script.AddBlock(condition, set);
        }
        return script;
    }

private:
    // Gives 0 to n - 1; n must be above zero, since it is the divisor.
    int Below(int n) { return int(m_random() % uint32_t(n)); }
    // One draw in three is a small number from 0 to 99 and the others use the full 32 bits, so
    // ordinary values and extremes, negative ones after the cast, both occur.
    uint32_t Any() { return Below(3) == 0 ? uint32_t(Below(100)) : m_random(); }
    CTextString Text() {
        // Capitals that form section tokens are in the set, but a quote and a line feed are not.
        // The writer refuses a text with a quote or with a token followed by a line feed, so
        // adding either character could make the round trip fail at its ASSERT.
        static const char kLetters[] = "abcxyzABCORST019 _-.,;:!?()/\\\t";
        std::string s;
        // Subtracting one from the size keeps the string's closing zero out of the choice. Lengths
        // run from 0 to 11, with extra weight on the empty text.
        for (int n = Below(3) == 0 ? 0 : Below(12); n > 0; --n) s += kLetters[Below(sizeof kLetters - 1)];
        return CTextString(s.c_str());
    }
    // The instance id is left at its default on purpose of the round trip: the text has no place
    // for it, so any other value would be lost and the dumps would differ. One object in three is
    // left wholly at its defaults.
    CObjectSpecifier Object() {
        CObjectSpecifier o;
        if (Below(3) == 0) return o;
        for (uint8_t* v : {&o.m_EA, &o.m_general, &o.m_race, &o.m_class, &o.m_specific, &o.m_gender, &o.m_alignment})
            *v = uint8_t(Any());
        for (uint8_t& f : o.m_functions) f = Below(2) ? 0 : uint8_t(Any());
        o.m_name = Text();
        return o;
    }

    // One generator feeds all the draws, so adding or removing a draw anywhere changes the rest of
    // the scripts built from that seed.
    std::mt19937 m_random;
};

// Each script goes through memory first: written, read back and compared by dump. The same texts
// then go to files for the Python reader, whose output must equal the collected dumps. A mistake
// shared by the C++ writer and reader would pass the first check but not the second.
TEST(CompiledScriptWriter, WrittenScriptsReadBackAsTheyWereAndAgreeWithAnIndependentReader) {
    CScriptMaker maker(34);
    test::TempDir dir;
    std::string files, expected;
    for (int i = 0; i < 24; ++i) {
        const CCompiledScript script = maker.Make();
        std::string text;
        ASSERT_TRUE(WriteCompiledScript(script, text));
        CCompiledScript read;
        read.ParseText(text);
        const std::string dump = test::DumpScript(read);
        EXPECT_EQ(dump, test::DumpScript(script)) << text;
        const std::string file = dir / ("script" + std::to_string(i) + ".bcs");
        // Binary mode keeps the bytes as written; the line feeds are part of the section tokens
        // and must not be translated.
        FILE* out = std::fopen(file.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fwrite(text.data(), 1, text.size(), out);
        // Buffered bytes may reach the disk only at closing, so a failed write can first show
        // here, before the other process reads the file.
        ASSERT_EQ(std::fclose(out), 0);
        // File names and expected dumps grow in the same order, since the report is compared as
        // one string. The leading blank separates each name from the one before it.
        files += " " + file;
        expected += dump + "\n----\n";
    }
    // The skip comes after the loop, so the round trip in memory is checked on machines without
    // Python too.
    if (std::system("python3 -c '' 2>/dev/null") != 0) GTEST_SKIP() << "python3 missing";
    std::string report;
    EXPECT_EQ(test::RunCommand("python3 " + test::SourcePath("/tests/script/read_compiled_script.py") + files, report), 0);
    EXPECT_EQ(report, expected);
}

// The format has no escapes. A quote inside a text would end it early, and a token with its line
// feed would be taken for a section mark, even in the middle as in "aTR\nb".
TEST(CompiledScriptWriter, RefusesTextsThatWouldNotReadBack) {
    for (const char* bad : {"say \"hi\"", "aTR\nb", "OB\n", "x\"", "SC\n"}) {
        // The five places cover the texts and object names of triggers and of actions, so a check
        // missing from one of those fields shows up with its number.
        for (int place = 0; place < 5; ++place) {
            CScriptTrigger trigger(1, 0);
            CScriptAction action(2);
            switch (place) {
            case 0: trigger.m_text1 = bad; break;
            case 1: trigger.m_specifier.m_name = bad; break;
            case 2: action.m_text2 = bad; break;
            case 3: action.m_targetSpecifier.m_name = bad; break;
            default: action.m_thirdSpecifier.m_name = bad; break;
            }
            CScriptCondition condition;
            condition.AddTriggerCopy(trigger);
            CScriptResponse response;
            response.m_weight = 1;
            response.AddActionCopy(action);
            CScriptResponseSet set;
            set.AddResponseCopy(response);
            CCompiledScript script;
            script.AddBlock(condition, set);
            // The string starts filled so that a refusal can be seen to leave the caller's output
            // alone, with no half-written script in it.
            std::string out = "kept";
            EXPECT_FALSE(WriteCompiledScript(script, out)) << bad << " at " << place;
            EXPECT_EQ(out, "kept");
        }
    }
    // Letters of a token without its line feed, and a line feed alone, are plain text.
    CCompiledScript script;
    CScriptCondition condition;
    CScriptTrigger trigger(1, 0);
    // TR is followed by a blank here and OB by the closing quote, so neither reads as a section
    // mark.
    trigger.m_text1 = "TR OB";
    trigger.m_text2 = "two\nlines";
    condition.AddTriggerCopy(trigger);
    script.AddBlock(condition, CScriptResponseSet());
    std::string out;
    ASSERT_TRUE(WriteCompiledScript(script, out));
    EXPECT_EQ(Parsed(out), test::DumpScript(script));
}

TEST(CompiledScriptRead, TruncatedAndDamagedTextsGivePartialScripts) {
    CScriptMaker maker(7);
    CCompiledScript script = maker.Make();
    while (script.m_blocks.size() < 3) script = maker.Make();
    // At least three blocks are needed so that cuts and damage also fall between blocks. The loop
    // above ends because Make can give up to four.
    std::string text;
    ASSERT_TRUE(WriteCompiledScript(script, text));
    // The lengths start at 0, so the empty text is covered, and stop one short of the whole.
    for (size_t length = 0; length < text.size(); ++length) {
        CCompiledScript read;
        read.ParseText(std::string_view(text.data(), length));
        // A cut text can lose blocks but must never show more than the whole. ASSERT stops at the
        // first bad length instead of reporting each later one.
        ASSERT_LE(read.m_blocks.size(), script.m_blocks.size()) << length;
    }
    // Every byte in turn made into a quote, a line feed, a zero byte or a letter: reading still
    // ends, inside the text.
    const char kDamage[] = {'"', '\n', '\0', 'X', 'C', '-'};
    for (size_t at = 0; at < text.size(); ++at) {
        // A fresh copy for each position means that exactly one byte is damaged at a time.
        std::string damaged = text;
        // The position picks the damage: byte 8 gets kDamage[8 % 6], the zero byte. Each position
        // thus sees one kind of damage, and the kinds take turns along the text.
        damaged[at] = kDamage[at % sizeof kDamage];
        CCompiledScript read;
        read.ParseText(std::string_view(damaged.data(), damaged.size()));
        // One block more than the original is allowed, because a damaged token can change which
        // section marks pair up.
        ASSERT_LE(read.m_blocks.size(), script.m_blocks.size() + 1) << at;
    }
}

TEST(CompiledScriptRecords, ResponseHeadersAndDeepCopies) {
    // The numbers are weight, response index, block number and script slot; -1 marks one that is
    // not set.
    auto response = [](int16_t weight, int16_t index, int16_t block, int16_t slot, std::initializer_list<int16_t> ids) {
        CScriptResponse r;
        r.m_weight = weight;
        r.m_responseIndex = index;
        r.m_blockNumber = block;
        r.m_scriptSlot = slot;
        for (int16_t id : ids) r.AddActionCopy(CScriptAction(id));
        return r;
    };
    auto ids = [](const CScriptResponse& r) {
        std::vector<int> out;
        for (const auto& a : r.m_actions) out.push_back(a->m_actionID);
        return out;
    };
    CScriptResponse result = response(-1, 3, -1, 5, {1});
    const CScriptResponse other = response(7, 8, 9, 10, {2, 36});
    // Header fields holding -1 take the other response's value and the rest stay: (-1, 3, -1, 5)
    // joined with (7, 8, 9, 10) becomes (7, 3, 9, 5).
    result.AppendActions(other);
    EXPECT_EQ(ids(result), (std::vector<int>{1, 2, 36}));
    EXPECT_EQ(result.m_weight, 7);
    EXPECT_EQ(result.m_responseIndex, 3);
    EXPECT_EQ(result.m_blockNumber, 9);
    EXPECT_EQ(result.m_scriptSlot, 5);
    EXPECT_TRUE(result.ContainsAction(36));
    EXPECT_FALSE(result.ContainsAction(3));
    // Appending a response to itself must double its three actions to six and stop there, although
    // the list being read is the one that grows.
    result.AppendActions(result);
    EXPECT_EQ(ids(result), (std::vector<int>{1, 2, 36, 1, 2, 36}));

    CScriptResponse assigned = response(1, 2, 3, 4, {5});
    // Assign replaces the actions and the weight but leaves the index, block and slot, which say
    // where the response came from. This differs from appending, where unset header fields are
    // filled.
    assigned.Assign(other);
    EXPECT_EQ(ids(assigned), (std::vector<int>{2, 36}));
    EXPECT_EQ(assigned.m_weight, 7);
    EXPECT_EQ(assigned.m_responseIndex, 2);
    EXPECT_EQ(assigned.m_blockNumber, 3);
    EXPECT_EQ(assigned.m_scriptSlot, 4);

    CScriptResponseSet set;
    set.AddResponseCopy(response(5, -1, -1, -1, {1}));
    set.AddResponseCopy(response(7, -1, -1, -1, {2}));
    // The total is kept up as responses are added, 5 + 7 = 12, and a copied set carries it along.
    EXPECT_EQ(set.m_totalWeight, 12);
    CScriptResponseSet copy = set;
    // Actions are held through pointers, so a copy sharing them would show 99 below instead of 1.
    set.m_responses[0]->m_actions[0]->m_actionID = 99;
    EXPECT_EQ(copy.m_totalWeight, 12);
    EXPECT_EQ(copy.m_responses[0]->m_actions[0]->m_actionID, 1);

    CScriptCondition condition;
    condition.AddTriggerCopy(CScriptTrigger(0x4001, 3));
    CScriptCondition both;
    both.CopyTriggers(condition);
    // Copying twice gives two triggers, so CopyTriggers adds to what is there and doesn't replace
    // it. The copies are separate objects: the change to 4 in the source doesn't reach them.
    both.CopyTriggers(condition);
    condition.m_triggers[0]->m_parameter1 = 4;
    ASSERT_EQ(both.m_triggers.size(), 2u);
    EXPECT_EQ(both.m_triggers[1]->m_parameter1, 3);
    both.DeleteTriggers();
    EXPECT_TRUE(both.m_triggers.empty());
}

class CompiledScriptResource : public test::CatalogTest {};

TEST_F(CompiledScriptResource, ReadsType1007OrPrefers1017) {
    // The smallest script with a response; its weight acts as a label that tells which file was
    // read.
    auto weighted = [](int weight) { return "SC\nCR\nRS\nRE\n" + std::to_string(weight) + "\nRE\nRS\nCR\nSC\n"; };
    Install("override/ALPHA.bcs", weighted(1));
    Install("override/alpha.bs", weighted(2));
    Install("override/Beta.BCS", weighted(3));
    Install("override/GAMMA.bs", weighted(4));
    // The catalog has to start after the files are installed, or it wouldn't know them.
    dimmInit();
    struct Case {
        const char* name;
        bool prefer1017;
        const char* expected;
    };
    // The fallback goes one way. Preferring 1017 (.bs) still finds BETA's .bcs, but without the
    // preference GAMMA, which has just a .bs, reads as empty.
    const Case cases[] = {
        {"ALPHA", false, "B |S1 R1"}, {"ALPHA", true, "B |S2 R2"}, {"BETA", true, "B |S3 R3"},
        {"GAMMA", false, ""},         {"GAMMA", true, "B |S4 R4"}, {"DELTA", true, ""},
    };
    for (const Case& c : cases) {
        CCompiledScript script;
        script.m_resourceName = CResourceName("KEPT");
        // The old block of weight 9 must be gone afterwards, even when no resource is found, so
        // Read clears the script before it fills it. It leaves the script's own name as it was.
        script.ParseText(weighted(9));
        script.Read(CResourceName(c.name), c.prefer1017);
        EXPECT_EQ(test::DumpScript(script), c.expected) << c.name << " " << c.prefer1017;
        EXPECT_TRUE(script.m_resourceName == CResourceName("KEPT"));
    }
    // Unlike Read, this also sets the resource name. The lower-case request finds the file and
    // compares equal to the upper-case name.
    const std::unique_ptr<CCompiledScript> named = CCompiledScript::CCompiledScriptFromResource(CResourceName("alpha"));
    EXPECT_TRUE(named->m_resourceName == CResourceName("ALPHA"));
    EXPECT_EQ(test::DumpScript(*named), "B |S1 R1");
}

}  // namespace
