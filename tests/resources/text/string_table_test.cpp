/*
 * Tests CStringTable, which turns a string reference into text and sound, on top of table files
 * installed for a resource catalog. The order matters: a test installs its files, calls dimmInit,
 * opens a table into slot 0 or 1 and only then fetches from it. A fetch can be steered by the
 * selected table, the engine string remap, the overrides and the global g_bStrrefOn, which puts
 * the reference number before the text. The token tests at the end need no catalog and call
 * SubstituteTokens directly.
 */
#include <gtest/gtest.h>

#include "resources/catalog_fixture.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/text/string_table.h"
#include "support/log_capture.h"
#include "writers/string_table_writer.h"

namespace {

using test::CatalogTest;

CStringTableSource Text(const char* text, bool tokens = false) {
    CStringTableSource s;
    s.m_text = text;
    s.m_bTokens = tokens;
    return s;
}

class StringTableTest : public CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        g_bStrrefOn = false;
    }
    void TearDown() override {
        // The flag is global, so a test that left it on would put number prefixes into the texts
        // of later tests.
        g_bStrrefOn = false;
        CatalogTest::TearDown();
    }

    // Writes lang/en_US/<file> with the given strings at references 0.. and starts the catalog.
    void InstallTable(const char* file, std::vector<CStringTableSource> strings) {
        Install(std::string("lang/en_US/") + file, test::Text(WriteStringTable(strings)));
    }

    // Returns the text even when the fetch fails, because a failed fetch may carry a message such
    // as "Invalid: 3"; pass ok to learn whether it succeeded.
    std::string Fetched(int32_t reference, bool noPrefix = false, bool* ok = nullptr) {
        CStringFetchResult result;
        const bool fetched = m_table.Fetch(reference, result, noPrefix);
        if (ok) *ok = fetched;
        return result.m_text.c_str();
    }

    CStringTable m_table;
};

TEST_F(StringTableTest, FetchReadsTheSelectedTableAndRefusesWhatIsOutside) {
    std::vector<CStringTableSource> strings = {Text("zero"), Text("one"), Text("Grüße")};
    strings[1].m_soundName = "VOICE1";
    strings[1].m_nFirstVariation = 3;
    strings[1].m_nSecondVariation = 4;
    InstallTable("dialog.tlk", strings);
    dimmInit();

    bool ok = false;
    // 0 and -1 need no table at all.
    EXPECT_EQ(Fetched(0, false, &ok), "");
    EXPECT_TRUE(ok);
    EXPECT_EQ(Fetched(1, false, &ok), "");
    EXPECT_FALSE(ok);  // nothing open yet

    ASSERT_TRUE(m_table.OpenTable(0, "install:/dialog.tlk"));
    EXPECT_FALSE(m_table.OpenTable(1, "install:/dialogf.tlk"));
    // With its high byte dropped, -1 would read as 0xFFFFFF, far past this table, yet it must
    // succeed with an empty text.
    EXPECT_EQ(Fetched(-1, false, &ok), "");
    EXPECT_TRUE(ok);
    EXPECT_EQ(Fetched(2), "Grüße");
    // The high byte of a reference is ignored.
    EXPECT_EQ(Fetched(0x7F000001), "one");
    EXPECT_EQ(Fetched(3, false, &ok), "Invalid: 3");
    EXPECT_FALSE(ok);

    CStringFetchResult result;
    ASSERT_TRUE(m_table.Fetch(1, result));
    EXPECT_EQ(result.m_sound.m_name.View(), "VOICE1");
    EXPECT_EQ(result.m_sound.m_nFirstVariation, 3u);
    EXPECT_EQ(result.m_sound.m_nSecondVariation, 4u);
    CStringSoundRef sound;
    // An entry without a sound is still a success and leaves the name unset; only a reference past
    // the end fails.
    ASSERT_TRUE(m_table.FetchSound(2, sound));
    EXPECT_FALSE(sound.m_name.IsSet());
    EXPECT_FALSE(m_table.FetchSound(3, sound));

    // Table 1 is missing: the alternative wording falls back to table 0.
    m_table.SetSelectedTable(1);
    EXPECT_EQ(Fetched(1), "one");
}

TEST_F(StringTableTest, TheAlternativeTableAndTheEngineStringRemap) {
    // The size makes 12345, the target of the remap below, the last valid index.
    std::vector<CStringTableSource> strings(12346);
    strings[12345] = Text("remapped");
    strings[7] = Text("default wording");
    InstallTable("dialog.tlk", strings);
    strings[7] = Text("alternative wording");
    // InstallTable takes the strings by value, so the two files differ in entry 7 alone.
    InstallTable("dialogf.tlk", strings);
    dimmInit();
    ASSERT_TRUE(m_table.OpenTable(0, "install:/dialog.tlk"));
    ASSERT_TRUE(m_table.OpenTable(1, "install:/dialogf.tlk"));

    const int32_t remap[] = {1, 2, 3, 4, 5, 12345};
    m_table.SetRemap(CStringTable::kEngineStringBase, 6, remap);
    // The remap starts at 0xF00000, so 0xF00005 picks remap[5], which is 12345, and that entry is
    // then read from the table.
    EXPECT_EQ(Fetched(0xF00005), "remapped");
    bool ok = true;
    EXPECT_EQ(Fetched(0xF00006, false, &ok), "Invalid: 15728646");  // past the remap: 0xF00006
    EXPECT_FALSE(ok);
    EXPECT_EQ(Fetched(7), "default wording");
    m_table.SetSelectedTable(1);
    EXPECT_EQ(Fetched(7), "alternative wording");
}

TEST_F(StringTableTest, CraftedFilesAreRefusedAndLeaveTheTableClosed) {
    std::vector<uint8_t> bytes = WriteStringTable(std::vector<CStringTableSource>{Text("a"), Text("b")});
    std::vector<uint8_t> huge = bytes;
    // Byte 13 is the top byte of the count, which goes from 2 to 0x7F000002.
    huge[13] = 0x7F;  // about two billion entries
    Install("lang/en_US/dialog.tlk", test::Text(huge));
    std::vector<uint8_t> badText = bytes;
    // An entry keeps its length in bytes 22 to 25, low byte first, so the length 1 of "b" becomes
    // 0x40000001.
    badText[18 + 26 + 25] = 0x40;  // entry 1's length reaches far past the end
    Install("lang/en_US/dialogf.tlk", test::Text(badText));
    dimmInit();

    test::LogCapture log;
    EXPECT_FALSE(m_table.OpenTable(0, "install:/dialog.tlk"));
    EXPECT_TRUE(log.Contains("dialog.tlk: entry table"));
    EXPECT_FALSE(m_table.IsTableOpen(0));
    bool ok = true;
    EXPECT_EQ(Fetched(1, false, &ok), "");
    EXPECT_FALSE(ok);

    // Slot 0 can be opened again after a refusal. This file opens because its header and entry
    // table are sound; the bad length shows only when entry 1 is fetched.
    ASSERT_TRUE(m_table.OpenTable(0, "install:/dialogf.tlk"));
    EXPECT_EQ(Fetched(0), "");  // 0 is never looked up
    EXPECT_EQ(Fetched(1, false, &ok), "");
    EXPECT_FALSE(ok);
    EXPECT_TRUE(log.Contains("outside the file"));
    EXPECT_FALSE(m_table.OpenTable(1, "install:/nosuch.tlk"));
}

TEST_F(StringTableTest, ReferenceDebugPrefixAndOverrides) {
    std::vector<CStringTableSource> strings(1001);
    strings[5] = Text("five");
    strings[6].m_soundName = "ONLYSND";
    strings[1000] = Text("file text");
    InstallTable("dialog.tlk", strings);
    dimmInit();
    ASSERT_TRUE(m_table.OpenTable(0, "install:/dialog.tlk"));
    m_table.LoadOverrides();
    m_table.GetOverrides().Set(1000, "override text");

    g_bStrrefOn = true;
    EXPECT_EQ(Fetched(5), "5 : five");
    EXPECT_EQ(Fetched(5, true), "five");
    // Entry 6 has a sound but no text, so the debug form shows a placeholder; with the flag off,
    // the same fetch gives an empty string.
    EXPECT_EQ(Fetched(6), "6 : NOTEXT");
    // An override wins over the file's text and gets no number prefix, even with the flag on.
    EXPECT_EQ(Fetched(1000), "override text");
    g_bStrrefOn = false;
    EXPECT_EQ(Fetched(6), "");
    m_table.GetOverrides().Remove(1000);
    EXPECT_EQ(Fetched(1000), "file text");
}

TEST(StringTableTokens, SubstitutionRules) {
    CStringTable table;
    table.GetTokens().GetOrAdd("CHARNAME") = "Wenna";
    // The bit that marks a text as holding tokens; without it SubstituteTokens changes nothing.
    const uint16_t tokens = 4;
    struct Case {
        const char* text;
        const char* expected;
    };
    // A known token is replaced and an unknown one vanishes; a bracketed span is dropped. An
    // unclosed < or [ cuts the rest of the text. A backslash keeps the next character as it is,
    // and a lone one at the end disappears. CR LF becomes LF, and line ends at the very end are
    // removed. A stray UTF-8 continuation byte turns into 0xBF, while a lead byte cut off at the
    // end is dropped.
    const Case cases[] = {
        {"Word<CHARNAME>[a span]\r\n\n", "WordWenna"},
        {"a \\<CHARNAME> b", "a <CHARNAME> b"},
        {"\\[x] \\\\ end\\", "[x] \\ end"},
        {"cut <CHARNAME", "cut "},
        {"cut [span", "cut "},
        {"<charname> is case-sensitive", " is case-sensitive"},
        {"line\r\none\n\n", "line\none"},
        {"Grüße <CHARNAME>", "Grüße Wenna"},
        {"stray \x80 byte", "stray \xBF byte"},
        {"cut short \xC3", "cut short "},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(table.SubstituteTokens(c.text, tokens), c.expected) << c.text;
    // Without the token flag the text is returned as it is.
    EXPECT_STREQ(table.SubstituteTokens("Word<CHARNAME>[a span]\r\n\n", 1), "Word<CHARNAME>[a span]\r\n\n");
    // Starts only now, so the miss on <charname> in the cases above is not captured.
    test::LogCapture log;
    table.SubstituteTokens("<NOSUCH> here", tokens);
    EXPECT_TRUE(log.Contains("Unable to find token: NOSUCH in map. String: <NOSUCH> here"));
}

}  // namespace
