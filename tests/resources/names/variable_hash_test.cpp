/*
 * Exercises two hash tables that keep records by name, one for variables and one for resource
 * names. Both use the same multiplier hash modulo the slot count, so a table that doubles must
 * place its records anew. Variable names are cleaned before they are hashed or compared. The tests
 * also follow a variable record out of the table: as 84 stored bytes, as an entry of an exported
 * array, and as a timed effect on a creature.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"
#include "creature/game_sprite.h"
#include "effects/active_effect.h"
#include "resources/names/resource_name_hash.h"
#include "resources/names/variable_hash.h"

namespace {

CVariableRecord Record(const char* name, int32_t value) {
    CVariableRecord r;
    r.SetName(name);
    r.m_nValue = value;
    return r;
}

}  // namespace

TEST(VariableRecord, StoredFormIs84BytesInFieldOrder) {
    // With all 32 bytes taken there is no room for a terminating zero, so GetName must stop by
    // length.
    CVariableRecord r = Record("ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", -3);  // all 32 name bytes used
    r.m_nType = 0x1234;
    r.m_nField2 = 0xFFFF;
    r.m_nInteger = 77;
    r.m_dValue = 2.5;
    r.SetText("some text");
    CByteWriter w;
    r.Write(w);
    ASSERT_EQ(w.Size(), CVariableRecord::kSize);
    // Numbers are stored low byte first: 0x1234 begins with 0x34 right after the name, and -3
    // begins with 0xFD. The text starts at 52 and its 32 bytes end the record at 84.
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
    // 0xFFFFFFE9 % 47 is 19, so c is 38 and the slot is 76. Read as plain 233 the byte would give
    // 45, then 90 and slot 80, so the check tells the two readings apart.
    EXPECT_EQ(table.Hash("\xE9"), int((c % 100u + c) % 100u));
    // Only the first 32 characters count.
    EXPECT_EQ(table.Hash(std::string(32, 'Q') + "tail"), table.Hash(std::string(32, 'Q')));
}

TEST(VariableHash, NamesAreCleanedOnAddAndFind) {
    CVariableHash table(16);
    // Blanks go wherever they stand, also inside the name, and letters become upper case, so
    // differently typed forms meet at one key.
    CVariableRecord r = Record("  my var ", 5);
    ASSERT_TRUE(table.Add(r));
    EXPECT_EQ(r.GetName(), "MYVAR");  // cleaned in place
    ASSERT_NE(table.Find("myvar"), nullptr);
    EXPECT_EQ(table.Find("MY VAR")->m_nValue, 5);
    EXPECT_EQ(table.Find("MYVA"), nullptr);
    // Three blanks clean to an empty name, which Add refuses and Find does not match, although
    // Hash still gives a number for it.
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
    EXPECT_EQ(table.GetInt("COUNTER", 99), 4);
    table.SetInt("new one", 12);
    EXPECT_EQ(table.Find("NEWONE")->m_nValue, 12);
}

TEST(VariableHash, AFullTableDoublesAndKeepsEveryRecord) {
    CVariableHash table(4);
    // For a single letter, product and sum are equal, so the hash is 4 * (letter % 47) modulo the
    // slots. In 4 slots that is 0 for all five names; in 8 slots A, C and E share 0 while B and D
    // share 4. The lookups below therefore also test collisions, before and after growth.
    const char* names[] = {"A", "B", "C", "D", "E"};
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
    // The values are summed because the exported order is not part of what is tested.
    for (int i = 0; i < count; ++i) sum += records[i].m_nValue;
    EXPECT_EQ(sum, 0 + 1 + 2 + 3 + 4);

    table.ClearAll();
    EXPECT_EQ(table.GetSlotCount(), 8);
    EXPECT_EQ(table.Find("A"), nullptr);
    EXPECT_EQ(table.ExportRecords(records, count), 0);
    // A full table answers a miss after one round instead of probing forever.
    CVariableHash full(2);
    full.SetInt("X", 1);
    full.SetInt("Y", 2);
    EXPECT_EQ(full.Find("Z"), nullptr);
}

TEST(VariableHash, ApplyAsEffectsHandsEveryRecordToTheCreature) {
    CGameSprite creature;
    creature.m_id = 0x20001;
    creature.m_pos = {150, 240};
    // An earlier variable effect goes first; other timed effects stay.
    auto* old = new CActiveEffect();
    // 187 is the opcode ApplyAsEffects gives its own effects, so this one has to go while the one
    // with opcode 12 stays.
    old->m_body.m_nOpcode = 187;
    creature.AddEffect(old, CGameSprite::kTimedEffects, 1, 0);
    auto* other = new CActiveEffect();
    other->m_body.m_nOpcode = 12;
    creature.AddEffect(other, CGameSprite::kTimedEffects, 1, 0);

    CVariableHash locals(8);
    CVariableRecord r = Record("talked", 3);
    r.m_nType = 0x8001;
    r.m_nField2 = 2;
    r.m_nInteger = -9;
    r.m_dValue = 41.9;
    // Three resource names of 8 characters hold 24 of these 26; the last two are dropped and the
    // rest come out in upper case. The 41.9 above is cut to 41, not rounded.
    r.SetText("abcdefghIJKLMNOPqrstuvwxYZ");
    locals.Add(r);
    CVariableRecord s = Record("short", 1);
    s.m_dValue = 1e300;  // far outside int: clamped, not undefined
    s.SetText("ar0100");
    locals.Add(s);
    locals.ApplyAsEffects(&creature);

    ASSERT_EQ(creature.m_timedEffects.GetCount(), 3u);
    const CActiveEffect* talked = nullptr;
    const CActiveEffect* shortOne = nullptr;
    int opcode12 = 0;
    for (const auto& e : creature.m_timedEffects.GetEffects()) {
        if (e->m_body.m_nOpcode == 12) ++opcode12;
        if (std::strncmp(e->m_body.m_variableName, "TALKED", 32) == 0) talked = e;
        if (std::strncmp(e->m_body.m_variableName, "SHORT", 32) == 0) shortOne = e;
    }
    EXPECT_EQ(opcode12, 1);
    ASSERT_NE(talked, nullptr);
    ASSERT_NE(shortOne, nullptr);
    // b refers to an effect that the second ApplyAsEffects replaces, so it must be read before
    // that call.
    const CEffectBody& b = talked->m_body;
    EXPECT_EQ(b.m_nOpcode, 187);
    EXPECT_EQ(b.m_nParam1, 3);
    EXPECT_EQ(b.m_nParam2, -9);
    EXPECT_EQ(b.m_nTiming, 9);
    EXPECT_EQ(b.m_nResistanceFlags, 0x8001);
    EXPECT_EQ(b.m_nParam3, 2);
    EXPECT_EQ(b.m_nParam4, 41);
    EXPECT_EQ(b.m_nSpecial, 1);
    EXPECT_EQ(b.m_resource.View(), "ABCDEFGH");
    EXPECT_EQ(b.m_resource2.View(), "IJKLMNOP");
    EXPECT_EQ(b.m_resource3.View(), "QRSTUVWX");
    EXPECT_EQ(b.m_nSourceX, 150);
    EXPECT_EQ(b.m_nSourceY, 240);
    EXPECT_EQ(talked->m_nSourceId, 0x20001);
    EXPECT_EQ(shortOne->m_body.m_nParam4, INT32_MAX);
    EXPECT_EQ(shortOne->m_body.m_resource.View(), "AR0100");
    EXPECT_FALSE(shortOne->m_body.m_resource2.IsSet());

    // The stored body lays the fields out at the offsets the effect format gives them.
    CByteWriter w;
    b.Write(w);
    ASSERT_EQ(w.Size(), CEffectBody::kSize);
    CByteReader reader(w.Data(), "effect");
    int32_t v;
    // A failed seek or read gives -12345, which no check expects, so it shows as a mismatch
    // instead of comparing a leftover v.
    const auto at = [&](size_t offset) { return reader.Seek(offset) && reader.I32(v) ? v : -12345; };
    EXPECT_EQ(at(20), 3);
    EXPECT_EQ(at(24), -9);
    EXPECT_EQ(at(28), 9);
    EXPECT_EQ(at(64), 1);
    EXPECT_EQ(at(84), 0x8001);
    EXPECT_EQ(at(88), 2);
    EXPECT_EQ(at(92), 41);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(w.Data().data()) + 40, 8), "ABCDEFGH");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(w.Data().data()) + 104, 8), "IJKLMNOP");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(w.Data().data()) + 112, 8), "QRSTUVWX");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(w.Data().data()) + 160, 6), "TALKED");
    CEffectBody back;
    CByteReader again(w.Data(), "effect");
    ASSERT_TRUE(back.Read(again));
    EXPECT_EQ(back.m_nParam4, 41);
    EXPECT_EQ(back.m_resource3.View(), "QRSTUVWX");

    // Applying again replaces the variable effects rather than adding to them.
    locals.ApplyAsEffects(&creature);
    // Two new effects take the place of the two old ones; adding would give 5.
    EXPECT_EQ(creature.m_timedEffects.GetCount(), 3u);
}

TEST(ResourceNameHash, HoldsTheOverlayAnimations) {
    CResourceNameHash table;
    EXPECT_EQ(table.GetSlotCount(), 100);
    const CResourceNameRecord* fire = table.Find(CResourceName("spfiresr"));
    ASSERT_NE(fire, nullptr);
    EXPECT_EQ(fire->m_nLevel, 15);
    EXPECT_EQ(fire->m_nA, 0);
    EXPECT_EQ(fire->m_nB, 1);
    EXPECT_EQ(table.Find(CResourceName("SPARM2"))->m_nLevel, 5);
    EXPECT_EQ(table.Find(CResourceName("SPCONFUS"))->m_nA, 4);
    EXPECT_EQ(table.Find(CResourceName("NOTLISTD")), nullptr);
    EXPECT_EQ(table.Find(CResourceName()), nullptr);
    // Filling past the slot count doubles the table and keeps every record.
    for (int i = 0; i < 120; ++i) {
        char name[9];
        std::snprintf(name, sizeof name, "X%d", i);
        table.Add({CResourceName(name), int16_t(i), i, -i});
    }
    EXPECT_EQ(table.GetSlotCount(), 200);
    EXPECT_EQ(table.Find(CResourceName("X119"))->m_nB, -119);
    EXPECT_EQ(table.Find(CResourceName("DEATHWRD"))->m_nB, 8);
    // The sum 2145 gave slot 45 with 100 slots and gives 145 with 200, which is why growth cannot
    // leave records where they were.
    EXPECT_EQ(table.Hash(CResourceName("AB")), int((36u * 57u + 93u) % 200u));
}
