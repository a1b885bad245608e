// The statistic block's fields: loading from the creature record, clearing, adding bonuses,
// limits, reading by id, the fields part as sent between peers, and assignment.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <span>
#include <sstream>

#include "core/app/engine_mode.h"
#include "rules/creature_stats.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"

namespace {

// A stored statistics record with chosen bytes.
struct SRecord {
    // Zero-filled, so a byte that a test does not set reads as 0. The setters do not check the
    // offset; it must lie within kRecordSize.
    std::vector<uint8_t> bytes = std::vector<uint8_t>(CCreatureStats::kRecordSize, 0);
    SRecord& U8(size_t at, uint8_t v) {
        bytes[at] = v;
        return *this;
    }
    // Writes the low byte first, as the record stores it: 0xFFF6 at 0x1E puts 0xF6 at 0x1E and
    // 0xFF at 0x1F. U32 builds on this with the low half first.
    SRecord& U16(size_t at, uint16_t v) { return U8(at, uint8_t(v)).U8(at + 1, uint8_t(v >> 8)); }
    SRecord& U32(size_t at, uint32_t v) { return U16(at, uint16_t(v)).U16(at + 2, uint16_t(v >> 16)); }
};

class StatsTest : public testing::Test {
protected:
    void SetUp() override { m_nOldMode = g_nEngineMode; }
    void TearDown() override { g_nEngineMode = m_nOldMode; }
    int m_nOldMode = 3;
};

TEST_F(StatsTest, LoadReadsEveryRecordFieldAtItsWidthAndSign) {
    SRecord r;
    // The values have high bits set where sign matters. 0xFFF6 at 0x1E must read as -10 and 0x9C
    // at 0x51 as -100, while 200 at 0x4C stays 200 and 0xBEEF at 0x23A stays positive. The two
    // words at 0x23C and 0x23E join with the first as the high half, giving 0x12345678 for id 152.
    // The flags 0x58 hold the three bits 0x40, 0x10 and 0x08 that set m_bTripleClass.
    r.U32(0x08, 0x58).U32(0x0C, 0xFFFFFFFE).U32(0x10, 123456).U32(0x14, 77).U32(0x18, 0x41)
        .U16(0x1E, 0xFFF6).U16(0x40, 5).U16(0x48, 0xFFFE).U8(0x4A, 0xF0).U8(0x4B, 7).U8(0x4C, 200)
        .U8(0x50, 3).U8(0x51, 0x9C).U8(0x5B, 50).U8(0x5C, 201).U8(0x5D, 202).U8(0x5E, 250).U8(0x5F, 1).U8(0x62, 4)
        .U8(0x63, 90).U8(0x64, 91).U8(0x65, 0xFD).U8(0x76, 240).U8(0x7B, 33).U32(0x7C, 4444).U32(0x80, 1111)
        .U8(0x3C, 200).U8(0x3D, 61).U8(0x22C, 9).U8(0x22D, 8).U8(0x22E, 7).U8(0x22F, 0xFF).U8(0x230, 12)
        .U8(0x231, 13).U8(0x232, 14).U8(0x236, 18).U8(0x238, 17).U8(0x239, 19).U16(0x23A, 0xBEEF)
        .U16(0x23C, 0x1234).U16(0x23E, 0x5678);
    CCreatureStats s;
    s.LoadFromCreature(r.bytes, nullptr, nullptr);
    const std::map<int, int32_t> expected = {
        {1, -10},  {2, 5},    {6, -2},   {7, -16},  {8, 7},     {9, 200},   {13, 3},     {14, -100},
        {24, 50},  {25, 250}, {26, 1},   {29, 4},   {30, 90},   {31, 91},   {32, -3},    {33, 33},
        {34, 9},   {68, 8},   {69, 7},   {35, 255}, {36, 12},   {37, 13},   {38, 14},    {42, 18},
        {43, -2},  {44, 123456}, {45, 77}, {46, 17}, {47, 0xBEEF}, {48, 200}, {49, 19},  {135, 61},
        {136, 201}, {137, 202}, {60, 240}, {152, 0x12345678},
        // Constants.
        {50, 0},   {53, 100}, {54, 100}, {55, 0},   {138, -1},  {141, -1},  {147, 14},   {172, -1},
        {173, -1}, {202, 1},  {58, 0},   {151, 0},
    };
    for (const auto& [id, value] : expected) EXPECT_EQ(s.GetStat(id), value) << "id " << id;
    EXPECT_EQ(s.m_dwStateFlags, 0x41u);
    EXPECT_EQ(s.m_bTripleClass, 1u);
    EXPECT_EQ(s.m_nClass4Experience, 4444u);
    EXPECT_EQ(s.m_nClass1Experience, 1111u);
    EXPECT_EQ(s.m_nValue16, 100);

    // Two of the three flag bits are not enough.
    r.U32(0x08, 0x18);
    // Id 202 follows the engine mode on loading, so in mode 2 it must come back as 0 although the
    // first load left it at 1.
    g_nEngineMode = 2;
    s.LoadFromCreature(r.bytes, nullptr, nullptr);
    EXPECT_EQ(s.m_bTripleClass, 0u);
    EXPECT_EQ(s.GetStat(202), 0);
}

TEST_F(StatsTest, LoadBuildsSpellTablesAndEmptiesEverythingElse) {
    // A spell record is 16 bytes: a 16-bit level, a 16-bit value and three 32-bit values, low byte
    // first. Here the bytes 0x11, 0x22 give 0x2211, and the three values are 1, 2 and 3.
    uint8_t level2[16] = {2, 0, 0x11, 0x22, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0};
    uint8_t level7[16] = {7, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 9, 0, 0, 0};
    // A null entry is allowed: its table gets the level of its place, index + 1, and zero values.
    const uint8_t* nine[9] = {nullptr, level2, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    const uint8_t* seven[7] = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, level7};
    CCreatureStats s;
    // The block is dirtied first, so the checks can tell a field that loading resets from one that
    // was zero already. m_nConstructionValue is the one set here that must survive.
    s.m_nKeptValues[3] = 5;
    s.m_nKeptValues2[2] = 6;
    s.m_nRecord20c[4] = 7;
    s.m_nConstructionValue = 8;
    s.SetStateBit(200);
    s.m_protections.Add(new CProtectionRecord());
    AddValue(s.m_list1, 3);
    s.LoadFromCreature(SRecord().bytes, nine, seven);
    EXPECT_EQ(s.m_nKeptValues[3], 0);
    EXPECT_EQ(s.m_nKeptValues2[2], 0);
    EXPECT_EQ(s.m_nRecord20c[4], 0);
    EXPECT_EQ(s.m_nConstructionValue, 8);
    EXPECT_FALSE(s.TestStateBit(200));
    EXPECT_EQ(s.m_protections.GetCount(), 0);
    EXPECT_EQ(s.m_list1.GetCount(), 0);

    for (int i = 0; i < 9; ++i) EXPECT_EQ(s.m_spellTable9[i].m_nLevel, i + 1);
    EXPECT_EQ(s.m_spellTable9[1].m_nValue, 0x2211);
    EXPECT_EQ(s.m_spellTable9[1].m_nValues[2], 3u);
    EXPECT_EQ(s.m_spellTable9[0].m_nValues[0], 0u);
    EXPECT_EQ(s.m_spellTable7[6].m_nValues[0], 0xFFFFFFFFu);
    EXPECT_EQ(s.m_spellTable7[6].m_nValues[2], 9u);
    EXPECT_EQ(s.m_spellTable7[5].m_nLevel, 6);
}

TEST_F(StatsTest, ClearKeepsOnlyWhatItShould) {
    // Both modes are run because id 202 is cleared to 1 in mode 3 and to 0 in mode 1.
    for (int mode : {1, 3}) {
        g_nEngineMode = mode;
        CCreatureStats s;
        s.LoadFromCreature(SRecord().U16(0x1E, 40).bytes, nullptr, nullptr);
        s.m_nKeptValues[0] = 11;
        s.m_nKeptValues2[0] = 12;
        s.m_nConstructionValue = 13;
        s.m_nRecord10a[9] = 14;
        s.m_resources[0] = CResourceName("SPWI101");
        s.m_spellTable9[3].m_nValues[0] = 99;
        s.m_effects2.Add(new CActiveEffect());
        s.SetStateBit(7);
        s.Clear();
        EXPECT_EQ(s.GetStat(1), 0);
        EXPECT_EQ(s.GetStat(152), 0x4000);
        EXPECT_EQ(s.GetStat(172), -1);
        EXPECT_EQ(s.GetStat(173), -1);
        EXPECT_EQ(s.GetStat(202), mode == 3 ? 1 : 0);
        // Clearing differs from loading: ids 138, 147 and 53 go to 0 here, where a load sets them
        // to -1, 14 and 100.
        EXPECT_EQ(s.GetStat(138), 0);
        EXPECT_EQ(s.GetStat(147), 0);
        EXPECT_EQ(s.GetStat(53), 0);
        EXPECT_EQ(s.m_nValue16, 0);
        EXPECT_FALSE(s.m_resources[0].IsSet());
        // The spell table loses its values but keeps its level number, 4 at index 3.
        EXPECT_EQ(s.m_spellTable9[3].m_nLevel, 4);
        EXPECT_EQ(s.m_spellTable9[3].m_nValues[0], 0u);
        EXPECT_EQ(s.m_effects2.GetCount(), 0);
        EXPECT_FALSE(s.TestStateBit(7));
        EXPECT_EQ(s.m_nRecord10a[9], 0);
        // These three survive Clear. Loading is stricter with the first two, which it resets to 0.
        EXPECT_EQ(s.m_nKeptValues[0], 11);
        EXPECT_EQ(s.m_nKeptValues2[0], 12);
        EXPECT_EQ(s.m_nConstructionValue, 13);
    }
}

// ---- bonuses and limits ----

struct SBonusCase {
    const char* what;
    int mode;
    int id;
    // The statistic's value in the block being changed, in the block added to it, and expected
    // after AddBonuses; the last is compared as GetStat returns it.
    int32_t working;
    int32_t bonus;
    int32_t result;
};

// Sets a statistic through its field (GetStat's inverse for the cases below).
void SetStat(CCreatureStats& s, int id, int32_t v) {
    switch (id) {
    case 1: s.m_nMaxHitPoints = int16_t(v); break;
    case 2: s.m_nArmorClass[0] = int16_t(v); break;
    case 8: s.m_nNumberOfAttacks = int16_t(v); break;
    case 14: s.m_nStats14[0] = int16_t(v); break;
    // Runs of neighbouring ids share an array named after the first id, so the index is the id
    // less that number: 24 is m_nStats14[10], and 40 is m_nStats38[2].
    case 24: s.m_nStats14[10] = int16_t(v); break;
    case 25: s.m_nLore = int16_t(v); break;
    case 26: s.m_nStats26[0] = int16_t(v); break;
    case 34: s.m_nLevel1 = uint16_t(v); break;
    case 69: s.m_nLevel3 = uint16_t(v); break;
    case 36: s.m_nStat36 = int16_t(v); break;
    case 40: s.m_nStats38[2] = int16_t(v); break;
    case 44: s.m_nExperience = uint32_t(v); break;
    case 46: s.m_nMoraleBreak = uint32_t(v); break;
    case 48: s.m_nStat48 = int16_t(v); break;
    case 58: s.m_nStats58[0] = uint32_t(v); break;
    case 60: s.m_nStat60 = int16_t(v); break;
    case 71: s.m_nStat71 = int16_t(v); break;
    case 75: s.m_nStats75[0] = uint32_t(v); break;
    case 84: s.m_nToHitBonusRight = v; break;
    case 135: s.m_nStats135[0] = v; break;
    case 147: s.m_nStat147 = v; break;
    case 152: s.m_nStat152 = uint32_t(v); break;
    case 202: s.m_nEngineMode3 = uint32_t(v); break;
    // FAIL returns from this helper only; the calling test goes on, so a new id in the case table
    // needs a setter here first.
    default: FAIL() << "no setter for " << id;
    }
}

TEST_F(StatsTest, AddBonusesCombinesAndClampsEachField) {
    // Half-step codes add by value: 7 means 1.5, and 1.5 + 1 = 2.5 is code 8. Limited 16-bit
    // fields are summed wide before the limit: 32000 + 32000 cut to 16 bits would be -1536 and end
    // at the low bound instead of 150. Morale break is unsigned, so 3 - 5 becomes a huge number
    // and meets the upper limit, 20. Ids 48 and 60 likewise go to their top, 200 and 255, when the
    // sum is negative, although a small positive value of id 48 is raised to 10.
    const SBonusCase cases[] = {
        {"at least one hit point", 3, 1, 0, 0, 1},
        {"hit points summed", 3, 1, 30, -5, 25},
        {"armour class limited", 3, 2, 15, 10, 20},
        {"half steps 1.5 + 1", 3, 8, 7, 1, 8},
        {"half steps capped at 5", 3, 8, 5, 2, 5},
        {"half step code 11 reads 0", 3, 8, 11, 0, 0},
        {"half steps 0.5 + 0.5", 3, 8, 6, 6, 1},
        {"half steps below zero", 3, 8, 1, -2, 0},
        {"resistance summed at the bound", 3, 14, 100, 100, 150},
        {"resistance summed at the low bound", 3, 14, -100, -100, -150},
        {"no 16-bit wrap for limited sums", 3, 24, 32000, 32000, 150},
        {"lore bounds", 3, 25, -90, -90, -100},
        {"lore bounds above", 3, 25, 200, 200, 255},
        {"limited 0..125", 3, 26, 100, 100, 125},
        {"levels kept up to 127 in mode 3", 3, 34, 100, 20, 120},
        {"levels cut to 127 in mode 3", 3, 34, 120, 20, 127},
        {"levels cut to 50 in mode 1", 1, 34, 40, 20, 50},
        {"levels cut to 50 in mode 2", 2, 69, 60, 0, 50},
        {"id 36 at least 1 with id 202", 3, 36, 0, 0, 1},
        {"id 36 at most 25", 3, 36, 20, 10, 25},
        {"id 36 may be 0 without id 202", 1, 36, 0, 0, 0},
        {"id 40 at least 1 with id 202", 3, 40, -5, 0, 1},
        {"experience summed in 32 bits", 3, 44, 2000000000, 2000000000, int32_t(4000000000u)},
        {"morale break summed", 3, 46, 3, 4, 7},
        {"morale break capped", 3, 46, 15, 15, 20},
        {"morale break wrapped below 0", 3, 46, 3, -5, 20},
        {"id 48 raised to 10", 3, 48, 5, 0, 10},
        {"id 48 below zero becomes 200", 3, 48, 12, -20, 200},
        {"id 48 capped", 3, 48, 190, 20, 200},
        {"id 60 below zero becomes 255", 3, 60, 5, -10, 255},
        {"id 60 kept", 3, 60, 200, 10, 210},
        {"plain 16-bit sums wrap", 3, 71, 32767, 1, -32768},
        {"OR fields", 3, 58, 0x5, 0x12, 0x17},
        {"kept fields", 3, 75, 9, 4, 9},
        {"to-hit limited", 3, 84, 250, 10, 255},
        {"id 135 limited 0..255", 3, 135, 10, -20, 0},
        {"id 147 limited 1..24", 3, 147, 14, 20, 24},
        {"id 152 kept", 3, 152, 0x4000, 7, 0x4000},
        {"id 202 set in mode 3", 3, 202, 0, 0, 1},
        {"id 202 ORed outside mode 3", 1, 202, 0, 1, 1},
        {"id 202 stays 0 outside mode 3", 2, 202, 0, 0, 0},
    };
    for (const SBonusCase& c : cases) {
        g_nEngineMode = c.mode;
        CCreatureStats working;
        CCreatureStats bonus;
        working.Clear();  // id 202 follows the engine mode in both blocks
        bonus.Clear();
        working.m_nMaxHitPoints = 10;  // so that id 1 is not the subject unless asked
        // Set after Clear and after the hit points, so the case's own value wins over both,
        // including in the rows for ids 1 and 202.
        SetStat(working, c.id, c.working);
        SetStat(bonus, c.id, c.bonus);
        working.AddBonuses(bonus);
        EXPECT_EQ(working.GetStat(c.id), c.result) << c.what;
    }
}

TEST_F(StatsTest, StateFlagsAndStateBitsOnAdding) {
    CCreatureStats working;
    CCreatureStats bonus;
    // 0xFFF comes out as 0xFC0, yet 0x7FF below keeps its low six bits through ClampToLimits, so
    // the limit is not a plain mask. State bits, unlike the flags, are taken from both blocks.
    working.m_dwStateFlags = 0xFFF;
    bonus.m_dwStateFlags = 0x1000;  // kept: the bonus block's flags do not count
    working.SetStateBit(3);
    bonus.SetStateBit(250);
    working.AddBonuses(bonus);
    EXPECT_EQ(working.m_dwStateFlags, 0xFC0u);
    EXPECT_TRUE(working.TestStateBit(3));
    EXPECT_TRUE(working.TestStateBit(250));
    working.m_dwStateFlags = 0x7FF;
    working.ClampToLimits();
    EXPECT_EQ(working.m_dwStateFlags, 0x7FFu);
}

TEST(HalfSteps, DecodeAndEncode) {
    // Codes 0 to 5 are whole numbers and 6 to 10 are code - 6 + 0.5, so 10 is 4.5. Negative codes
    // mirror them: -7 is -1.5. Codes outside -10 to 10 read as 0, including -32768, whose negation
    // does not fit in 16 bits.
    const std::pair<int16_t, double> decoded[] = {{0, 0},   {3, 3},    {5, 5},     {6, 0.5}, {10, 4.5},
                                                  {11, 0},  {-7, -1.5}, {-2, -2},  {100, 0}, {-32768, 0}};
    for (const auto& [code, value] : decoded) EXPECT_EQ(DecodeHalfStepValue(code), value) << code;
    // Values past 5 in either direction are cut to code 5 or -5, even 5.5. A value that is neither
    // whole nor a half, such as 1.25, has no code and gives 0.
    const std::pair<double, int16_t> encoded[] = {{0, 0},  {4, 4},   {2.5, 8}, {4.5, 10}, {7, 5},
                                                  {5.5, 5}, {1.25, 0}, {-1.5, -7}, {-9, -5}};
    for (const auto& [value, code] : encoded) EXPECT_EQ(EncodeHalfStepValue(value), code) << value;
}

TEST_F(StatsTest, GetStatWidensByFieldAndIgnoresUnknownIds) {
    CCreatureStats s;
    s.m_nLevel1 = 40000;
    s.m_nMaxHitPoints = -3;
    s.m_nExperience = 0xFFFFFFFF;
    // Widening follows the field's type: the unsigned 16-bit level stays 40000 instead of turning
    // negative, the signed hit points stay -3, and the unsigned 32-bit experience keeps its bits
    // and so reads as -1.
    EXPECT_EQ(s.GetStat(34), 40000);
    EXPECT_EQ(s.GetStat(1), -3);
    EXPECT_EQ(s.GetStat(44), -1);
    EXPECT_EQ(s.GetStat(0x10000 + 34), 40000);  // only the low 16 bits of the id count
    // 0 and 203 lie just outside the known ids, and -1 has the same low 16 bits as 0xFFFF.
    for (int id : {0, 203, 255, -1, 0xFFFF}) EXPECT_EQ(s.GetStat(id), 0) << id;
}

// ---- the fields part ----

// The fields part decoded by the independent script: key -> value text.
std::map<std::string, std::string> Decode(const std::vector<uint8_t>& bytes) {
    test::TempDir dir;
    const std::string file = dir / "fields.bin";
    EXPECT_TRUE(test::WriteFile(file, std::string(bytes.begin(), bytes.end())));
    const std::string command =
        std::string("python3 ") + test::SourceDir() + "/tests/rules/decode_stat_fields.py " + file;
    std::map<std::string, std::string> out;
    FILE* pipe = popen(command.c_str(), "r");
    // An empty map makes the caller stop at the first id it looks up, so a pipe that fails to open
    // still fails the test.
    if (!pipe) return out;
    char line[256];
    while (fgets(line, sizeof line, pipe)) {
        std::istringstream in(line);
        std::string key, value;
        in >> key;
        // Skips the space after the key and takes the rest of the line, so a value may itself
        // contain spaces. getline also drops the newline that fgets kept.
        std::getline(in >> std::ws, value);
        out[key] = value;
    }
    // pclose waits for the script and returns its status, so a script that ends with an error
    // fails the test even if it printed some lines.
    EXPECT_EQ(pclose(pipe), 0);
    return out;
}

// A block with a distinct value in every field.
void FillDistinct(CCreatureStats& s) {
    // The cast to the base picks out the fields part, so the byte writes do not touch the lists
    // that the block also holds.
    auto* bytes = reinterpret_cast<uint8_t*>(static_cast<CCreatureStatFields*>(&s));
    // Neighbouring bytes differ by 7 (3, 10, 17, ...), and since 7 is odd the pattern repeats only
    // after 256 bytes. A field read at a shifted offset or a wrong width therefore shows a
    // different value.
    for (size_t i = 0; i < CCreatureStats::kFieldsSize; ++i) bytes[i] = uint8_t(i * 7 + 3);
    s.m_resources[0] = CResourceName("SPWI304");
    s.m_resources[1] = CResourceName("A");
}

TEST_F(StatsTest, TheFieldsPartDecodesWithTheIndependentLayout) {
    if (std::system("python3 -c '' 2>/dev/null") != 0) GTEST_SKIP() << "python3 missing";
    CCreatureStats s;
    FillDistinct(s);
    std::vector<uint8_t> bytes;
    s.CopyFieldsOut(bytes);
    ASSERT_EQ(bytes.size(), CCreatureStats::kFieldsSize);
    const std::map<std::string, std::string> decoded = Decode(bytes);
    for (int id = 1; id <= CCreatureStats::kMaxStatId; ++id) {
        // Id 146 is summed from the conditional bonus list, so the fields part has no value for
        // it.
        if (id == 146) continue;
        const auto it = decoded.find(std::to_string(id));
        ASSERT_NE(it, decoded.end()) << "id " << id;
        // The script prints unsigned 32-bit fields unsigned; compare at 32 bits.
        EXPECT_EQ(int32_t(std::stoll(it->second)), s.GetStat(id)) << "id " << id;
    }
    // These fields are looked up by the script's names. Its resource numbers start at 1, so
    // resource1 is m_resources[0].
    EXPECT_EQ(decoded.at("state_flags"), std::to_string(s.m_dwStateFlags));
    EXPECT_EQ(decoded.at("triple_class"), std::to_string(s.m_bTripleClass));
    EXPECT_EQ(decoded.at("class4_experience"), std::to_string(s.m_nClass4Experience));
    EXPECT_EQ(decoded.at("class1_experience"), std::to_string(s.m_nClass1Experience));
    EXPECT_EQ(decoded.at("value16"), std::to_string(s.m_nValue16));
    EXPECT_EQ(decoded.at("casting_time_mode"), std::to_string(s.m_nCastingTimeMode));
    EXPECT_EQ(decoded.at("bonus_counter0"), std::to_string(s.m_nBonusCounters[0]));
    EXPECT_EQ(decoded.at("bonus_counter22"), std::to_string(s.m_nBonusCounters[22]));
    EXPECT_EQ(decoded.at("resource1"), "SPWI304");
    EXPECT_EQ(decoded.at("resource2"), "A");
}

TEST_F(StatsTest, FieldsComeBackExactlyAndOnlyFromExactSizes) {
    CCreatureStats source;
    source.LoadFromCreature(SRecord().U16(0x1E, 35).U8(0x22C, 12).U32(0x10, 9000).bytes, nullptr, nullptr);
    source.m_resources[1] = CResourceName("CLERIC1");
    source.m_nStats86[40] = 0xDEADBEEF;
    // CopyFieldsIn applies the limits to what it receives. Limiting the source first lets the
    // bytes match exactly after the round trip; a field out of range would come back changed.
    source.ClampToLimits();
    std::vector<uint8_t> bytes;
    source.CopyFieldsOut(bytes);

    CCreatureStats copy;
    ASSERT_TRUE(copy.CopyFieldsIn(bytes));
    std::vector<uint8_t> again;
    copy.CopyFieldsOut(again);
    EXPECT_EQ(again, bytes);
    EXPECT_EQ(copy.GetStat(1), 35);
    EXPECT_STREQ(copy.m_resources[1].GetText(), "CLERIC1");

    CCreatureStats untouched;
    untouched.m_nMaxHitPoints = 77;
    // The fields part is 760 bytes; the sizes are none, one short, one over and double. A refused
    // copy must leave the block as it was.
    for (size_t size : {size_t(0), size_t(759), size_t(761), size_t(1520)}) {
        std::vector<uint8_t> wrong(size, 0x11);
        EXPECT_FALSE(untouched.CopyFieldsIn(wrong)) << size;
        EXPECT_EQ(untouched.GetStat(1), 77) << size;
    }
}

TEST_F(StatsTest, FieldsFromAPeerAreHeldToTheirLimits) {
    g_nEngineMode = 3;
    CCreatureStats source;
    source.m_nMaxHitPoints = -50;
    source.m_nLevel1 = 400;
    source.m_nStats14[0] = 1000;
    source.m_nStat48 = -1;
    source.m_dwStateFlags = 0xFFFF;
    source.m_nStat147 = 99;
    // Id 202 must be set for the lower limit of id 36 to be 1; without it the 0 below would be
    // valid.
    source.m_nEngineMode3 = 1;
    source.m_nStat36 = 0;
    std::vector<uint8_t> bytes;
    source.CopyFieldsOut(bytes);
    // A name the engine would never write: lower case, with bytes after its end.
    bytes[476] = 'a';
    bytes[477] = 0;
    bytes[478] = 'z';

    CCreatureStats received;
    ASSERT_TRUE(received.CopyFieldsIn(bytes));
    // CopyFieldsIn itself brings each value into range, with no call to ClampToLimits here: -50
    // hit points become 1, level 400 becomes 127 in mode 3, and -1 in id 48 becomes 200.
    EXPECT_EQ(received.GetStat(1), 1);
    EXPECT_EQ(received.GetStat(34), 127);
    EXPECT_EQ(received.GetStat(14), 150);
    EXPECT_EQ(received.GetStat(48), 200);
    EXPECT_EQ(received.GetStat(147), 24);
    EXPECT_EQ(received.GetStat(36), 1);
    EXPECT_EQ(received.m_dwStateFlags, 0xFC0u);
    EXPECT_STREQ(received.m_resources[0].GetText(), "A");
    // The length of 8 makes the comparison run past the terminator, which a plain text comparison
    // would not; it shows that the 'z' was replaced by zero.
    EXPECT_EQ(std::string(received.m_resources[0].Bytes(), 8), std::string("A\0\0\0\0\0\0\0", 8));
}

// ---- assignment ----

TEST_F(StatsTest, AssignCopiesFieldsRecordsAndListsByTheirRules) {
    // Mode 1 lets id 202 be copied as the source's 0; mode 3 would force it to 1.
    g_nEngineMode = 1;
    CCreatureStats source;
    source.LoadFromCreature(SRecord().U16(0x1E, 35).U8(0x22C, 12).bytes, nullptr, nullptr);
    source.m_nEngineMode3 = 0;
    source.m_resources[0] = CResourceName("RES1");
    for (int i = 0; i < 10; ++i) source.m_nRecord10a[i] = source.m_nRecord10b[i] = 100 + i;
    for (int i = 0; i < 20; ++i) source.m_nRecord20a[i] = source.m_nRecord20b[i] = source.m_nRecord20c[i] = 200 + i;
    source.m_nKeptValues[15] = 5;
    source.m_nKeptValues2[1] = 6;
    source.m_nConstructionValue = 7;
    source.SetStateBit(99);
    source.m_spellTable7[2].m_nValues[1] = 42;

    auto* effect = new CActiveEffect();
    effect->m_body.m_nOpcode = 233;
    source.m_effects2.Add(effect);
    auto* withEffect = new CResourceEffectRecord();
    withEffect->m_resource = CResourceName("SPPR101");
    withEffect->m_nValue = 3;
    withEffect->m_pEffect.reset(new CActiveEffect());
    withEffect->m_pEffect->m_body.m_nParam1 = 17;
    source.m_resourceEffects7.Add(withEffect);
    auto* specifier = new CObjectSpecifier();
    specifier->m_race = 4;
    specifier->m_name = "Guard";
    source.m_specifiers.Add(specifier);
    AddValue(source.m_lists13[2], -9);
    source.m_pairLists[3].Add(new CStatPair{5, 6});
    auto* entry = new CContingency();
    entry->m_spells[1] = CResourceName("SPWI112");
    entry->m_pEffect.reset(new CActiveEffect());
    source.m_contingencies.AddEntry(entry);
    source.m_flagRecords.Add(new CFlagRecord());
    auto* attack = new CAttackPropertyRecord();
    attack->m_nLevel = 4;
    source.m_attackProperties.Add(attack);

    CCreatureStats copy;
    // The target starts at -1, a value the source does not use here, so an element that Assign
    // skips stands out.
    for (int32_t* record : {copy.m_nRecord10a, copy.m_nRecord10b}) std::fill_n(record, 10, -1);
    for (int32_t* record : {copy.m_nRecord20a, copy.m_nRecord20b, copy.m_nRecord20c}) std::fill_n(record, 20, -1);
    // The source has no protections, so this one must be gone afterwards: an empty source list
    // empties the target's.
    copy.m_protections.Add(new CProtectionRecord());
    copy.Assign(source);

    EXPECT_EQ(copy.GetStat(1), 35);
    EXPECT_EQ(copy.GetStat(34), 12);
    EXPECT_EQ(copy.GetStat(202), 0);
    EXPECT_STREQ(copy.m_resources[0].GetText(), "RES1");
    // Every per-level record whole: spell level 9's values (the last ones) are copied too.
    const struct {
        const char* what;
        std::span<const int32_t> values;
        int32_t first;
    } records[] = {
        {"level immunity", copy.m_nRecord10a, 100},  {"level rebound", copy.m_nRecord10b, 100},
        {"counted rebound", copy.m_nRecord20a, 200}, {"counted immunity", copy.m_nRecord20b, 200},
        {"record 21", copy.m_nRecord20c, 200},
    };
    // The span takes its length from the array, so the loop covers 10 or 20 values, and the
    // message names the record and index that differ.
    for (const auto& r : records)
        for (size_t i = 0; i < r.values.size(); ++i) EXPECT_EQ(r.values[i], r.first + int32_t(i)) << r.what << " " << i;
    EXPECT_EQ(copy.m_nKeptValues[15], 5);
    EXPECT_EQ(copy.m_nKeptValues2[1], 6);
    // The source holds 7, but Assign leaves this field out and the copy keeps its own 0.
    EXPECT_EQ(copy.m_nConstructionValue, 0);
    EXPECT_TRUE(copy.TestStateBit(99));
    EXPECT_EQ(copy.m_spellTable7[2].m_nValues[1], 42u);

    EXPECT_EQ(copy.m_protections.GetCount(), 0);
    ASSERT_EQ(copy.m_effects2.GetCount(), 1);
    // The addresses must differ because the copy needs records of its own; a shared one would let
    // a change in either block show in the other.
    EXPECT_NE(copy.m_effects2.At(copy.m_effects2.GetHeadPosition()), effect);
    EXPECT_EQ(copy.m_effects2.At(copy.m_effects2.GetHeadPosition())->m_body.m_nOpcode, 233);
    ASSERT_EQ(copy.m_resourceEffects7.GetCount(), 1);
    const CResourceEffectRecord* copied = copy.m_resourceEffects7.At(copy.m_resourceEffects7.GetHeadPosition());
    EXPECT_NE(copied, withEffect);
    ASSERT_NE(copied->m_pEffect, nullptr);
    EXPECT_NE(copied->m_pEffect.get(), withEffect->m_pEffect.get());  // its own clone
    EXPECT_EQ(copied->m_pEffect->m_body.m_nParam1, 17);
    EXPECT_EQ(copied->m_nValue, 3);
    const CObjectSpecifier* copiedSpecifier = copy.m_specifiers.At(copy.m_specifiers.GetHeadPosition());
    EXPECT_NE(copiedSpecifier, specifier);
    EXPECT_EQ(copiedSpecifier->m_race, 4);
    EXPECT_STREQ(copiedSpecifier->m_name, "Guard");
    EXPECT_EQ(ValueAt(copy.m_lists13[2], copy.m_lists13[2].GetHeadPosition()), -9);
    EXPECT_EQ(copy.m_pairLists[3].At(copy.m_pairLists[3].GetHeadPosition())->m_nSecond, 6);
    // GetHead gives a less specific type, so the cast relies on the list holding CContingency
    // entries, as added above.
    const auto* copiedEntry = static_cast<const CContingency*>(copy.m_contingencies.GetHead());
    EXPECT_NE(copiedEntry, entry);
    EXPECT_STREQ(copiedEntry->m_spells[1].GetText(), "SPWI112");
    EXPECT_NE(copiedEntry->m_pEffect.get(), entry->m_pEffect.get());
    EXPECT_EQ(copy.m_flagRecords.At(copy.m_flagRecords.GetHeadPosition())->m_nFirst, 255);
    EXPECT_EQ(copy.m_attackProperties.At(copy.m_attackProperties.GetHeadPosition())->m_nLevel, 4u);

    // In engine mode 3 the copy's id 202 is always set.
    g_nEngineMode = 3;
    // The source still holds 0 in id 202, so the 1 comes from the engine mode and not from the
    // copying.
    copy.Assign(source);
    EXPECT_EQ(copy.GetStat(202), 1);
    // Assigning again replaces the lists rather than adding to them.
    EXPECT_EQ(copy.m_effects2.GetCount(), 1);
    EXPECT_EQ(copy.m_contingencies.GetCount(), 1);
}

}  // namespace
