/*
 * Covers the variable record with its fixed 84-byte stored form, and the hash table that keeps
 * such records by name. Add and Find both clean a name before hashing it, so spelling variants in
 * case and spaces reach the same record. Colliding records are found by probing onward from the
 * hashed slot, and a full table doubles when another record is added.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/byte_reader.h"
#include "core/byte_writer.h"
#include "resources/variable_hash.h"

namespace {

CVariableRecord Record(const char* name, int32_t value) {
    CVariableRecord r;
    r.SetName(name);
    r.m_nValue = value;
    return r;
}

}  // namespace

// The name fills bytes 0 to 31 and needs no terminator at full length. Numbers are stored low byte
// first, so 0x1234 puts 0x34 at 32 and -3 puts 0xFD at 40. The text starts at 52, which leaves it
// 32 bytes.
TEST(VariableRecord, StoredFormIs84BytesInFieldOrder) {
    CVariableRecord r = Record("ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", -3);  // all 32 name bytes used
    r.m_nType = 0x1234;
    r.m_nField2 = 0xFFFF;
    r.m_nInteger = 77;
    r.m_dValue = 2.5;
    r.SetText("some text");
    CByteWriter w;
    r.Write(w);
    ASSERT_EQ(w.Size(), CVariableRecord::kSize);
    EXPECT_EQ(w.Data()[32], 0x34);
    EXPECT_EQ(w.Data()[40], 0xFD);  // the value at 40
    EXPECT_EQ(w.Data()[52], 's');
    CVariableRecord back;
    CByteReader reader(w.Data(), "record");
    ASSERT_TRUE(back.Read(reader));
    EXPECT_EQ(back.GetName(), "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345");
    EXPECT_EQ(back.m_nField2, 0xFFFF);
    EXPECT_EQ(back.m_nInteger, 77);
    EXPECT_EQ(back.m_nValue, -3);
    EXPECT_EQ(back.m_dValue, 2.5);
    EXPECT_EQ(back.GetText(), "some text");
    // One byte short of a whole record, so Read must fail.
    CByteReader cut(std::span(w.Data()).first(83), "record");
    EXPECT_FALSE(back.Read(cut));
}

TEST(VariableHash, HashFollowsTheMultiplierRule) {
    CVariableHash table(100);
    // "AB": terms (65 % 47) * 2 = 36 and (66 % 47) * 3 = 57; product 36 * 57, sum 93.
    EXPECT_EQ(table.Hash("AB"), int((36u * 57u + 93u) % 100u));
    EXPECT_EQ(table.Hash(""), 1);  // product 1, sum 0
    // A byte above 127 counts sign-extended: 0xE9 is 0xFFFFFFE9.
    const uint32_t c = 0xFFFFFFE9u % 47u * 2u;
    // 0xFFFFFFE9 % 47 is 19, so the term is 38 and the slot 76; taken as plain 0xE9 the byte would
    // give slot 80.
    EXPECT_EQ(table.Hash("\xE9"), int((c % 100u + c) % 100u));
    // Only the first 32 characters count.
    EXPECT_EQ(table.Hash(std::string(32, 'Q') + "tail"), table.Hash(std::string(32, 'Q')));
}

TEST(VariableHash, NamesAreCleanedOnAddAndFind) {
    CVariableHash table(16);
    CVariableRecord r = Record("  my var ", 5);
    ASSERT_TRUE(table.Add(r));
    EXPECT_EQ(r.GetName(), "MYVAR");  // cleaned in place
    ASSERT_NE(table.Find("myvar"), nullptr);
    EXPECT_EQ(table.Find("MY VAR")->m_nValue, 5);
    EXPECT_EQ(table.Find("MYVA"), nullptr);
    // Cleaning leaves no name at all, so Add refuses the record.
    CVariableRecord blank = Record("   ", 1);
    EXPECT_FALSE(table.Add(blank));
    EXPECT_EQ(table.Find(""), nullptr);
    // Adding the same name again replaces the record.
    CVariableRecord again = Record("MyVar", 9);
    ASSERT_TRUE(table.Add(again));
    EXPECT_EQ(table.Find("myvar")->m_nValue, 9);
}

TEST(VariableHash, GetIntAddsTheDefaultAndSetIntStores) {
    CVariableHash table(8);
    EXPECT_EQ(table.GetInt("Counter", 3), 3);
    table.SetInt("counter", 4);
    // The name is already stored, so the default 99 is ignored.
    EXPECT_EQ(table.GetInt("COUNTER", 99), 4);
    table.SetInt("new one", 12);
    EXPECT_EQ(table.Find("NEWONE")->m_nValue, 12);
}

TEST(VariableHash, AFullTableDoublesAndKeepsEveryRecord) {
    CVariableHash table(4);
    const char* names[] = {"A", "B", "C", "D", "E"};
    // In four slots these names all hash to 0, so they also test probing: "A" gives 36 + 36 = 72
    // and "B" gives 38 + 38 = 76. With eight slots "B" hashes to 4, so growing has to place the
    // records anew.
    for (int i = 0; i < 5; ++i) {
        CVariableRecord r = Record(names[i], i);
        ASSERT_TRUE(table.Add(r));
        EXPECT_EQ(table.GetSlotCount(), i < 4 ? 4 : 8);
    }
    for (int i = 0; i < 5; ++i) {
        ASSERT_NE(table.Find(names[i]), nullptr) << names[i];
        EXPECT_EQ(table.Find(names[i])->m_nValue, i);
    }
    std::unique_ptr<CVariableRecord[]> records;
    int16_t count = 0;
    EXPECT_EQ(table.ExportRecords(records, count), 5);
    EXPECT_EQ(count, 5);
    int sum = 0;
    // Adding up the values checks the exported records without relying on their order.
    for (int i = 0; i < count; ++i) sum += records[i].m_nValue;
    EXPECT_EQ(sum, 0 + 1 + 2 + 3 + 4);

    table.ClearAll();
    // Clearing removes the records but keeps the grown size.
    EXPECT_EQ(table.GetSlotCount(), 8);
    EXPECT_EQ(table.Find("A"), nullptr);
    EXPECT_EQ(table.ExportRecords(records, count), 0);
    // A full table answers a miss after one round instead of probing forever.
    CVariableHash full(2);
    full.SetInt("X", 1);
    full.SetInt("Y", 2);
    EXPECT_EQ(full.Find("Z"), nullptr);
}
