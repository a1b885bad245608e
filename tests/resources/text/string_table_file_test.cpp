/*
 * Checks the string table reader against tables from the C++ writer, from a Python tool and from
 * the sample installation, so a mistake shared by the project's own reader and writer can still
 * show. A test obtains the bytes, hands them to Open, takes an entry with GetEntry and then its
 * text with GetText; TextOf joins those last two steps. A damaged header or entry table must make
 * Open fail, while a bad text range passes Open and is refused by GetText. The byte patches rely
 * on an 18-byte header, with the entry count at 10 and the text offset at 14, followed by 26 bytes
 * per entry.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/types/byte_writer.h"
#include "resources/text/string_table_file.h"
#include "support/temp_dir.h"
#include "writers/string_table_writer.h"
#include "support/test_paths.h"

namespace {

// The tests depend on the position of each entry: 0 is wholly empty, 1 has text with tokens, 2 has
// multi-byte text with a sound and both variations, and 3 has a sound but no text. Changing one
// means changing the expected flags, the JSON dump and the patched offsets as well.
std::vector<CStringTableSource> SampleEntries() {
    std::vector<CStringTableSource> s(4);
    s[0].m_text = "";
    s[1].m_text = "Hello, <CHARNAME>.";
    s[1].m_bTokens = true;
    s[2].m_text = "Grüße — 北";
    s[2].m_soundName = "VOICE01";
    s[2].m_nFirstVariation = 7;
    s[2].m_nSecondVariation = 9;
    s[3].m_soundName = "EIGHTCHR";
    return s;
}

std::string TextOf(const CStringTableFile& file, uint32_t index) {
    CStringTableEntry entry;
    std::string_view text;
    if (!file.GetEntry(index, entry) || !file.GetText(entry, text)) return "<none>";
    return std::string(text);
}

std::string RunCommand(const std::string& command) {
    std::string out;
    // A non-zero result puts "<failed>" before the output, so a comparison with the expected
    // output fails and still shows what the command printed.
    return test::RunCommand(command, out) == 0 ? out : "<failed>" + out;
}

// The span does not own its bytes: the string must outlive it, so pass a named string and not a
// temporary.
std::span<const uint8_t> Bytes(const std::string& s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

const std::string kTool = std::string("python3 ") + test::SourceDir() + "/tests/resources/text/tlk_tool.py";

}  // namespace

TEST(StringTableFile, ReadsWhatTheWriterWrote) {
    const std::vector<uint8_t> bytes = WriteStringTable(SampleEntries(), 3);
    CStringTableFile file;
    ASSERT_TRUE(file.Open(bytes, "dialog.tlk"));
    EXPECT_EQ(file.GetEntryCount(), 4u);
    EXPECT_EQ(file.GetHeader().m_nLanguage, 3);
    CStringTableEntry entry;
    ASSERT_TRUE(file.GetEntry(2, entry));
    EXPECT_EQ(entry.m_wFlags, CStringTableEntry::kHasText | CStringTableEntry::kHasSound);
    EXPECT_EQ(entry.SoundName(), "VOICE01");
    EXPECT_EQ(entry.m_nFirstVariation, 7u);
    EXPECT_EQ(entry.m_nSecondVariation, 9u);
    EXPECT_EQ(TextOf(file, 2), "Grüße — 北");
    EXPECT_EQ(TextOf(file, 1), "Hello, <CHARNAME>.");
    ASSERT_TRUE(file.GetEntry(3, entry));
    EXPECT_EQ(entry.SoundName(), "EIGHTCHR");  // all eight bytes used, no terminator
    EXPECT_EQ(entry.m_wFlags, CStringTableEntry::kHasSound);
    EXPECT_FALSE(file.GetEntry(4, entry));
}

TEST(StringTableFile, RefusesTruncatedAndCraftedFiles) {
    const std::vector<uint8_t> good = WriteStringTable(SampleEntries());
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* error;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}, "offset 0"});
    cases.push_back({"foreign signature", good, "offset 0"});
    // The damage is at byte 3, but the error names offset 0, where the signature starts.
    cases.back().bytes[3] = 'X';
    // Twelve bytes leave only two of the four count bytes at 10 to 13, so the error names offset
    // 10.
    cases.push_back({"header cut", {good.begin(), good.begin() + 12}, "offset 10"});
    // Keeps 18 + 26 * 3 = 96 bytes, three whole entries where the header still promises four; the
    // error names the start of the table.
    cases.push_back({"entry table cut", {good.begin(), good.begin() + 18 + 26 * 3}, "offset 18"});
    {
        std::vector<uint8_t> huge = good;
        // At 26 bytes an entry this count asks for about 112 GB, so it has to be checked against
        // the file size before the table is used.
        huge[10] = huge[11] = huge[12] = huge[13] = 0xFF;  // 4 billion entries
        cases.push_back({"huge count", huge, "entry table"});
        std::vector<uint8_t> area = good;
        area[14] = area[15] = area[16] = area[17] = 0xF0;
        cases.push_back({"text area past the end", area, "text area offset lies past the end of the file at byte offset 14"});
    }
    for (const Case& c : cases) {
        CStringTableFile file;
        std::string error;
        EXPECT_FALSE(file.Open(c.bytes, "dialog.tlk", &error)) << c.what;
        EXPECT_NE(error.find("dialog.tlk"), std::string::npos) << c.what << ": " << error;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
        EXPECT_FALSE(file.IsOpen());
    }
}

TEST(StringTableFile, TextRangesOutsideTheFileAreRefusedOnRead) {
    std::vector<uint8_t> bytes = WriteStringTable(SampleEntries());
    CStringTableFile file;
    // Entry 2's length (bytes 22..25 of the entry) made to reach past the end; entry 1's offset
    // made huge so that offset + length would wrap in 32 bits.
    const size_t entry2 = 18 + 26 * 2, entry1 = 18 + 26;
    // The two low bytes make the length at least 0x7FFF, or 32767, far more than the whole sample
    // table holds.
    bytes[entry2 + 22] = 0xFF;
    bytes[entry2 + 23] = 0x7F;
    // Entry 1's text has 18 bytes, and 0xFFFFFFFF + 18 wraps to 17 in 32 bits, which would pass a
    // simple check against the file size.
    for (int i = 18; i < 22; ++i) bytes[entry1 + i] = 0xFF;
    // Open must still succeed: text ranges are checked one by one on reading, so a bad entry does
    // not cost the others.
    ASSERT_TRUE(file.Open(bytes, "dialog.tlk"));
    CStringTableEntry entry;
    std::string_view text;
    std::string error;
    ASSERT_TRUE(file.GetEntry(2, entry));
    EXPECT_FALSE(file.GetText(entry, text, &error));
    EXPECT_NE(error.find("outside the file"), std::string::npos) << error;
    ASSERT_TRUE(file.GetEntry(1, entry));
    EXPECT_FALSE(file.GetText(entry, text));
    EXPECT_TRUE(text.empty());
}

TEST(StringTableFile, AnIndependentReaderDecodesOurFiles) {
    test::TempDir dir;
    const std::vector<uint8_t> bytes = WriteStringTable(SampleEntries(), 5);
    ASSERT_TRUE(test::WriteFile(dir / "dialog.tlk", std::string(bytes.begin(), bytes.end())));
    // The slash binds tighter than the plus, so the path is joined before it is added to the
    // command.
    const std::string json = RunCommand(kTool + " dump " + dir / "dialog.tlk");
    // The match is exact, so key order and spacing count too. Flags add up from text 1, sound 2
    // and tokens 4: entry 1 has text and tokens, 1 + 4 = 5, and entry 2 has text and sound, 1 + 2
    // = 3.
    EXPECT_EQ(json,
              "{\"entries\": ["
              "{\"first\": 0, \"flags\": 0, \"second\": 0, \"sound\": \"\", \"text\": \"\"}, "
              "{\"first\": 0, \"flags\": 5, \"second\": 0, \"sound\": \"\", \"text\": \"Hello, <CHARNAME>.\"}, "
              "{\"first\": 7, \"flags\": 3, \"second\": 9, \"sound\": \"VOICE01\", \"text\": \"Grüße — 北\"}, "
              "{\"first\": 0, \"flags\": 2, \"second\": 0, \"sound\": \"EIGHTCHR\", \"text\": \"\"}"
              "], \"language\": 5}");
}

TEST(StringTableFile, ReadsWhatTheIndependentWriterWrote) {
    test::TempDir dir;
    ASSERT_TRUE(test::WriteFile(dir / "in.json",
                                R"([{"text": "shared"}, {"text": "first", "sound": "SND", "first": 1, "second": 2},)"
                                R"( {"text": "shared", "tokens": true}, {"text": ""}])"));
    // The tool prints nothing on success; a failed run would give "<failed>" and stop the test
    // before the output is read.
    ASSERT_EQ(RunCommand(kTool + " write " + dir / "in.json" + " " + dir / "out.tlk"), "");
    const std::string bytes = test::ReadFile(dir / "out.tlk");
    CStringTableFile file;
    ASSERT_TRUE(file.Open(Bytes(bytes), "out.tlk"));
    ASSERT_EQ(file.GetEntryCount(), 4u);
    EXPECT_EQ(TextOf(file, 0), "shared");
    EXPECT_EQ(TextOf(file, 1), "first");
    EXPECT_EQ(TextOf(file, 2), "shared");
    EXPECT_EQ(TextOf(file, 3), "");
    CStringTableEntry entry;
    ASSERT_TRUE(file.GetEntry(1, entry));
    EXPECT_EQ(entry.SoundName(), "SND");
    EXPECT_EQ(entry.m_nFirstVariation, 1u);
    EXPECT_EQ(entry.m_nSecondVariation, 2u);
    ASSERT_TRUE(file.GetEntry(2, entry));
    EXPECT_EQ(entry.m_wFlags, CStringTableEntry::kHasText | CStringTableEntry::kHasTokens);
}

TEST(StringTableSource, ParsesTheSampleFormat) {
    std::vector<CStringTableSource> out;
    std::string error;
    ASSERT_TRUE(ParseStringTableSource("# comment\n\n0 | zero\n3 tokens sound=ABC first=4 second=5 | a\\nb \\\\ \\<x\r\n",
                                       out, error))
        << error;
    // Only indices 0 and 3 are given; the gap is filled with empty entries, which makes four.
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0].m_text, "zero");
    EXPECT_EQ(out[1].m_text, "");
    // The parser turns \n into a line feed and a doubled backslash into one, and drops the
    // carriage return at the line end. It leaves \< alone, since that escape belongs to the later
    // token substitution.
    EXPECT_EQ(out[3].m_text, "a\nb \\ \\<x");
    EXPECT_TRUE(out[3].m_bTokens);
    EXPECT_EQ(out[3].m_soundName, "ABC");
    EXPECT_EQ(out[3].m_nFirstVariation, 4u);
    EXPECT_EQ(out[3].m_nSecondVariation, 5u);
    // In turn: an index that is no number, indices that go down, a missing bar, a sound name of
    // nine characters where the field holds eight, and an unknown option.
    for (const char* bad : {"x | a", "1 | a\n0 | b", "1 a", "1 sound=NINECHARS | a", "1 wat | a"}) {
        EXPECT_FALSE(ParseStringTableSource(bad, out, error)) << bad;
        EXPECT_NE(error.find("line "), std::string::npos);
    }
}

TEST(StringTableFile, TheSampleInstallationsTablesAreRealStringTables) {
    std::string bytes[2];
    CStringTableFile files[2];
    int n = 0;
    for (const char* table : {"dialog.tlk", "dialogf.tlk"}) {
        bytes[n] = test::ReadFile(test::BinaryDir() + "/sample/lang/en_US/" + table);
        // n moves on here, so bytes[n - 1] below is the string that belongs to this file. Both
        // arrays live outside the loop because the tables are read again after it.
        CStringTableFile& file = files[n++];
        ASSERT_TRUE(file.Open(Bytes(bytes[n - 1]), table)) << table;
        EXPECT_EQ(TextOf(file, 1), "Velmora");
        CStringTableEntry entry;
        ASSERT_TRUE(file.GetEntry(11, entry));
        EXPECT_TRUE(entry.m_wFlags & CStringTableEntry::kHasTokens);
    }
    // A female protagonist reads every line from the second table: none of the first's may be
    // missing there.
    for (uint32_t index = 0; index < files[0].GetEntryCount(); ++index) {
        const std::string first = TextOf(files[0], index), second = TextOf(files[1], index);
        if (!first.empty() && first != "<none>") EXPECT_TRUE(!second.empty() && second != "<none>") << "entry " << index;
    }
}

TEST(StringTableFile, TheSampleTablesHoldTheSameTexts) {
    // Table 1 is read for a woman's party: a text it lacks shows empty there.
    const std::string dir = test::BinaryDir() + "/sample/lang/en_US/";
    const std::string male = test::ReadFile(dir + "dialog.tlk"), female = test::ReadFile(dir + "dialogf.tlk");
    CStringTableFile first, second;
    ASSERT_TRUE(first.Open(Bytes(male), "dialog.tlk"));
    ASSERT_TRUE(second.Open(Bytes(female), "dialogf.tlk"));
    EXPECT_EQ(first.GetEntryCount(), second.GetEntryCount());
    for (uint32_t i = 0; i < first.GetEntryCount(); ++i) {
        CStringTableEntry entry;
        // The comparison runs one way: entries without text in the first table are skipped,
        // whatever the second holds there.
        if (!first.GetEntry(i, entry) || !(entry.m_wFlags & CStringTableEntry::kHasText) || entry.m_nTextLength == 0)
            continue;
        CStringTableEntry other;
        ASSERT_TRUE(second.GetEntry(i, other)) << i;
        EXPECT_TRUE((other.m_wFlags & CStringTableEntry::kHasText) && other.m_nTextLength > 0)
            << i << ": " << TextOf(first, i);
    }
}
