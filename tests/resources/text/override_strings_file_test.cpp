/*
 * Tests reading override strings in two stored forms. The current form keeps everything in one
 * file, with an entry table followed by zero-terminated texts. The older form keeps its texts in a
 * second file, the TOT, as chains of 524-byte blocks. Writers make valid data, which some tests
 * then damage byte by byte; a failed read must leave no strings and name the file in its error.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/types/byte_writer.h"
#include "resources/byte_patch.h"
#include "resources/text/override_strings_file.h"
#include "writers/string_table_writer.h"

namespace {

std::vector<COverrideString> SampleStrings() {
    return {{3000000, "first"}, {1000, ""}, {3000007, std::string(1300, 'x') + "end"},
            {0xFFFFFFFF, "minus one"}};
}

// A null tot means that there is no TOT at all, which the reader treats differently from an empty
// one.
bool Read(const std::vector<uint8_t>& toh, const std::vector<uint8_t>* tot,
          std::vector<COverrideString>& out, std::string* error = nullptr) {
    std::span<const uint8_t> totSpan;
    if (tot) totSpan = *tot;
    return ReadOverrideStrings(toh, tot ? &totSpan : nullptr, "default.toh", out, error);
}

}  // namespace

TEST(OverrideStringsFile, CurrentFormRoundTrips) {
    const std::vector<COverrideString> strings = SampleStrings();
    const std::vector<uint8_t> bytes = WriteOverrideStrings(strings);
    // A 20-byte header, 8 bytes per entry, then each text with its zero: 6, 1, 1304 and 10 bytes,
    // 1373 in all.
    ASSERT_EQ(bytes.size(), 20 + 8 * strings.size() + 6 + 1 + 1304 + 10);
    EXPECT_EQ(bytes[4], 2);   // version
    EXPECT_EQ(bytes[16], 20);  // entries offset
    std::vector<COverrideString> out;
    ASSERT_TRUE(Read(bytes, nullptr, out));
    ASSERT_EQ(out.size(), strings.size());
    for (size_t i = 0; i < out.size(); ++i) {
        EXPECT_EQ(out[i].m_nReference, strings[i].m_nReference);
        EXPECT_EQ(out[i].m_text, strings[i].m_text);
    }
}

TEST(OverrideStringsFile, OlderFormRoundTripsThroughItsBlockChains) {
    std::vector<COverrideString> strings = SampleStrings();
    strings[0].m_text = "trailing blanks  \r\n";
    std::vector<uint8_t> toh, tot;
    WriteOverrideStringsV1(strings, toh, tot);
    // A block holds 8 leading bytes, 512 bytes of text and a link at 520. The 1303 characters need
    // three blocks (512 + 512 + 279), and the empty text needs none.
    EXPECT_EQ(tot.size(), 524u * 5);  // 1 + 0 + 3 + 1 blocks
    std::vector<COverrideString> out;
    ASSERT_TRUE(Read(toh, &tot, out));
    ASSERT_EQ(out.size(), strings.size());
    EXPECT_EQ(out[0].m_text, "trailing blanks");
    EXPECT_EQ(out[1].m_text, "");  // no first block
    EXPECT_EQ(out[2].m_text, strings[2].m_text);
    EXPECT_EQ(out[3].m_nReference, 0xFFFFFFFFu);
    // Without its TOT the older form yields nothing, and that is no error.
    ASSERT_TRUE(Read(toh, nullptr, out));
    EXPECT_TRUE(out.empty());
}

TEST(OverrideStringsFile, ChainsEndAtAZeroAtMinusOneOrAtASelfLink) {
    std::vector<COverrideString> strings = {{5, std::string(600, 'a')}};
    std::vector<uint8_t> toh, tot;
    WriteOverrideStringsV1(strings, toh, tot);
    PutU32(tot, 520, 0);  // the first block links to itself
    std::vector<COverrideString> out;
    ASSERT_TRUE(Read(toh, &tot, out));
    // The block that links to itself still gives its own 512 characters; only the remaining 88 are
    // lost.
    EXPECT_EQ(out[0].m_text, std::string(512, 'a'));
    tot[8 + 100] = 0;  // a zero inside the first piece ends the text there
    PutU32(tot, 520, 524);
    // The link is valid again, yet the text stops at 100 characters, so a zero ends it even when
    // another block follows.
    ASSERT_TRUE(Read(toh, &tot, out));
    EXPECT_EQ(out[0].m_text, std::string(100, 'a'));
}

TEST(OverrideStringsFile, CraftedDataIsRefusedWhole) {
    const std::vector<uint8_t> good = WriteOverrideStrings(SampleStrings());
    std::vector<uint8_t> toh, tot;
    const std::vector<COverrideString> two = {{1, std::string(1100, 'b')}, {2, "c"}};
    WriteOverrideStringsV1(two, toh, tot);
    struct Case {
        const char* what;
        std::vector<uint8_t> toh;
        std::vector<uint8_t> tot;
        bool withTot;
        const char* error;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}, {}, false, "offset 0"});
    cases.push_back({"foreign", good, {}, false, "signature"});
    cases.back().toh[0] = 'X';
    cases.push_back({"header cut", {good.begin(), good.begin() + 15}, {}, false, "offset 12"});
    cases.push_back({"count too large", good, {}, false, "entry table"});
    // With 8 bytes per entry this count makes 0x100000000 bytes, which becomes 0 in 32 bits, so a
    // size check done in 32 bits would let it pass.
    PutU32(cases.back().toh, 12, 0x20000000);
    cases.push_back({"text offset outside", good, {}, false, "offset 24"});
    PutU32(cases.back().toh, 24, 0x7FFFFFF0);
    cases.push_back({"no terminator", good, {}, false, "terminator"});
    cases.back().toh.pop_back();
    cases.push_back({"old entry table cut", {toh.begin(), toh.end() - 1}, tot, true, "entry table"});
    cases.push_back({"first block outside", toh, tot, true, "TOT"});
    PutU32(cases.back().toh, 20 + 24, 524 * 4);  // just past the last block
    cases.push_back({"next block cut short", toh, {tot.begin(), tot.end() - 10}, true, "TOT"});
    cases.push_back({"loop of two blocks", toh, tot, true, "loops"});
    // The second block now leads back to the first, so the chain goes 0, 524, 0 and so on. Unlike
    // a self-link, this is an error.
    PutU32(cases.back().tot, 524 + 520, 0);
    for (const Case& c : cases) {
        // A new vector and error for each case keep one result from hiding another.
        std::vector<COverrideString> out;
        std::string error;
        EXPECT_FALSE(Read(c.toh, c.withTot ? &c.tot : nullptr, out, &error)) << c.what;
        EXPECT_TRUE(out.empty()) << c.what;
        EXPECT_NE(error.find("default.toh"), std::string::npos) << c.what << ": " << error;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
    }
}
