// Every reader of outside bytes over many damaged copies of well-formed data: each must answer
// (refuse or read what is there) without reading outside the bytes; the sanitizers watch.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "core/types/byte_writer.h"
#include "resources/text/ini_reader.h"
#include "resources/text/override_strings_file.h"
#include "resources/text/random_string_list.h"
#include "resources/text/string_table_file.h"
#include "resources/text/text_table.h"
#include "script/id_table.h"
#include "writers/string_table_writer.h"

namespace {

// Truncations, byte flips and random 32-bit values at random offsets.
std::vector<uint8_t> Damage(const std::vector<uint8_t>& good, std::mt19937& random) {
    // Works on a copy, as the callers damage the same good bytes again every round.
    std::vector<uint8_t> bytes = good;
    switch (random() % 3) {
    case 0:
        // The new length may be anything from zero to the full size, so now and then the data
        // comes through unchanged.
        bytes.resize(random() % (bytes.size() + 1));
        break;
    case 1:
        // One to four single-bit flips; the empty check also keeps the modulo below from dividing
        // by zero.
        for (int i = 0, n = 1 + int(random() % 4); i < n && !bytes.empty(); ++i)
            bytes[random() % bytes.size()] ^= uint8_t(1u << (random() % 8));
        break;
    default:
        if (bytes.size() >= 4) {
            // Stops at size - 4, so the four bytes written below always fit.
            const size_t at = random() % (bytes.size() - 3);
            // Half of the values lie within 63 of the 32-bit maximum. They read as -64 to -1 when
            // signed, and adding a small length to them wraps around, which is what a careless
            // range check would miss.
            const uint32_t v = random() % 2 ? 0xFFFFFFFFu - random() % 64 : random();
            for (int i = 0; i < 4; ++i) bytes[at + i] = uint8_t(v >> (8 * i));
        }
    }
    return bytes;
}

// The view borrows the vector's bytes. A temporary passed in lives only until the end of the
// calling statement, so the view must not be used after it.
std::string_view AsText(const std::vector<uint8_t>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

constexpr int kRounds = 3000;

}  // namespace

TEST(MalformedInput, StringTablesAndOverrideStrings) {
    std::vector<CStringTableSource> strings(6);
    for (size_t i = 0; i < strings.size(); ++i) strings[i].m_text = "text number " + std::to_string(i);
    strings[2].m_soundName = "SOUND";
    const std::vector<uint8_t> tlk = WriteStringTable(strings);
    // An ordinary entry, one with a large number and a long text, and an empty one, so that damage
    // starts from varied records.
    std::vector<COverrideString> overrides = {{1, "a"}, {3000000, std::string(1500, 'b')}, {9, ""}};
    const std::vector<uint8_t> current = WriteOverrideStrings(overrides);
    std::vector<uint8_t> toh, tot;
    WriteOverrideStringsV1(overrides, toh, tot);

    // The fixed seed makes the damage the same on every run, so a failing round can be repeated.
    std::mt19937 random(1234);
    int opened = 0;
    for (int round = 0; round < kRounds; ++round) {
        const std::vector<uint8_t> bytes = Damage(tlk, random);
        CStringTableFile file;
        if (file.Open(bytes, "dialog.tlk")) {
            ++opened;
            // A damaged count may be huge, so at most 64 entries are visited.
            for (uint32_t i = 0; i < std::min(file.GetEntryCount(), 64u); ++i) {
                CStringTableEntry entry;
                std::string_view text;
                // An accepted text has to end no later than the last byte of the file.
                if (file.GetEntry(i, entry) && file.GetText(entry, text))
                    ASSERT_LE(text.data() + text.size(), reinterpret_cast<const char*>(bytes.data() + bytes.size()));
            }
        }
        std::vector<COverrideString> out;
        ReadOverrideStrings(Damage(current, random), nullptr, "default.toh", out);
        const std::vector<uint8_t> damagedToh = Damage(toh, random);
        const std::vector<uint8_t> damagedTot = Damage(tot, random);
        const std::span<const uint8_t> totSpan = damagedTot;
        ReadOverrideStrings(damagedToh, &totSpan, "default.toh", out);
    }
    // Some damaged tables must open and some must be refused; otherwise the rounds would exercise
    // only one of the two paths.
    EXPECT_GT(opened, 0);
    EXPECT_LT(opened, kRounds);
}

// Mostly has no results to compare: each parser only has to survive the damaged text and the
// lookups that follow it. The lookups use names and numbers from the undamaged samples, such as 16
// for the entry written as 0x10, so they can still match when the damage falls elsewhere.
TEST(MalformedInput, TextTablesIniTextsStringListsAndIdLists) {
    const std::string table = "2DA V1.0\n*\nA B C\nR1 1 2 3\nR2 x y z w\n";
    const std::string ini = "[a]\nk=v\n[b]\nx = y\n";
    const std::string ids = "IDS\n0x10 Attack(O:Target*)\n-2 Minus\n7 Seven\n";
    CByteWriter list;
    list.U32(3);
    for (int32_t v : {1, 2, 3, 4, 5, 6}) list.I32(v);

    std::mt19937 random(99);
    const auto asBytes = [](const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); };
    for (int round = 0; round < kRounds; ++round) {
        CTextTable t;
        t.ParseText(AsText(Damage(asBytes(table), random)));
        // Both loops go one step outside the table on either side, so cells at -1 and at the count
        // itself are asked for too.
        for (int c = -1; c <= t.GetColumnCount(); ++c)
            for (int r = -1; r <= t.GetRowCount(); ++r) t.GetIntAt(c, r);
        t.ParseTextVariant(AsText(Damage(asBytes(table), random)));
        t.GetAt("B", "R2");
        CIniReader reader;
        reader.ParseText(AsText(Damage(asBytes(ini), random)));
        reader.FindValueCached("b", "x");
        CIdTable idTable;
        idTable.ParseText(AsText(Damage(asBytes(ids), random)), true);
        idTable.FindById(16);
        CRandomStringList strings;
        strings.ParseData(Damage(list.Data(), random), "list.src");
        // The mask keeps the number between 0 and 32767, so it is never negative.
        strings.PickFor(int(random() & 0x7FFF));
    }
}
