/*
 * Keeps a creature's statistics in a flat block of fields and drives the work on that block from
 * one table, kTable, built at compile time. Each row gives a field's id, place, type, bonus rule,
 * limits and source in the creature record, and clearing, loading, copying, adding bonuses,
 * clamping, access by id and the message format all use those rows. LoadFromCreature fills a
 * block, AddBonuses merges a second one and then clamps, and GetStat reads the result. State
 * outside the table, such as the lists and the spell tables, is handled by hand in Clear,
 * LoadFromCreature and Assign.
 */
#include "rules/creature_stats.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"
#include "core/app/engine_mode.h"

namespace {

// How a field is stored. The signed and unsigned kinds of one width hold the same bits and differ
// only in how ReadField widens them, which decides how limits and sums see a value with its top
// bit set. Name marks an 8-byte resource name, which the numeric paths skip.
enum class EKind : uint8_t { I16, U16, I32, U32, Name };
// What AddBonuses does with the bonus block's value.
enum class EBonus : uint8_t { Sum, SumLimited, Or, Kept, HalfStep, EngineMode };
// What ClampToLimits does.
enum class ELimit : uint8_t {
    None,
    Range,          // signed lo..hi
    UnsignedRange,  // lo..hi with the value taken as unsigned at its width
    Level,          // at most 127 in engine mode 3, else at most 50
    CasterRange,    // 1..25 while id 202 is set, else 0..25
    StateFlags,     // bit 0x800 clears every bit outside 0xFC0
};
// Where LoadFromCreature takes the value from.
enum class ELoad : uint8_t { Const, U8, S8, U16, U32, TripleClass, HighLowWords, EngineMode };

// One row of the table. m_nLow and m_nHigh serve both EBonus::SumLimited and the range limits.
// m_nLoadValue counts only for ELoad::Const, while m_nClearValue is what Clear stores whatever the
// load source, except for names and ELoad::EngineMode.
struct SField {
    int16_t m_nId = 0;  // 0: no id
    uint16_t m_nOffset = 0;
    EKind m_kind = EKind::U32;
    EBonus m_bonus = EBonus::Kept;
    ELimit m_limit = ELimit::None;
    int32_t m_nLow = 0;
    int32_t m_nHigh = 0;
    ELoad m_load = ELoad::Const;
    uint16_t m_nRecordOffset = 0;
    int32_t m_nLoadValue = 0;
    int32_t m_nClearValue = 0;
};

constexpr size_t Size(EKind kind) {
    return kind == EKind::Name ? 8 : (kind == EKind::I16 || kind == EKind::U16) ? 2 : 4;
}

using F = CCreatureStatFields;

// The rows in memory order, with an index from id to row. The 256 places are only a capacity;
// since the table is evaluated as a constant, a row beyond them would stop the build.
struct STable {
    std::array<SField, 256> m_fields{};
    size_t m_nCount = 0;
    std::array<int16_t, CCreatureStats::kMaxStatId + 1> m_byId{};

    // One field per element of a run: ids id, id + 1, ... (0 stays 0), record offsets rec, rec + step.
    constexpr void Add(int id, size_t offset, EKind kind, int count, EBonus bonus, ELimit limit, int32_t lo,
                       int32_t hi, ELoad load, int rec, int recStep, int32_t loadValue, int32_t clearValue) {
        // For the row with id 2, count 5, record offset 0x40 and step 2 this makes ids 2 to 6, at
        // 0, 2, 4, 6 and 8 bytes from the first field, read from 0x40, 0x42, 0x44, 0x46 and 0x48.
        for (int i = 0; i < count; ++i) {
            SField f;
            f.m_nId = int16_t(id == 0 ? 0 : id + i);
            f.m_nOffset = uint16_t(offset + size_t(i) * Size(kind));
            f.m_kind = kind;
            f.m_bonus = bonus;
            f.m_limit = limit;
            f.m_nLow = lo;
            f.m_nHigh = hi;
            f.m_load = load;
            f.m_nRecordOffset = uint16_t(rec + i * recStep);
            f.m_nLoadValue = loadValue;
            f.m_nClearValue = clearValue;
            m_fields[m_nCount++] = f;
        }
    }
    // A field loaded from the record.
    constexpr void Rec(int id, size_t offset, EKind kind, int count, EBonus bonus, ELimit limit, int32_t lo,
                       int32_t hi, ELoad load, int rec, int recStep = 1) {
        Add(id, offset, kind, count, bonus, limit, lo, hi, load, rec, recStep, 0, 0);
    }
    // A field loaded as a constant.
    constexpr void Val(int id, size_t offset, EKind kind, int count, EBonus bonus, ELimit limit = ELimit::None,
                       int32_t lo = 0, int32_t hi = 0, int32_t loadValue = 0, int32_t clearValue = 0) {
        Add(id, offset, kind, count, bonus, limit, lo, hi, ELoad::Const, 0, 0, loadValue, clearValue);
    }
};

constexpr STable BuildTable() {
    using B = EBonus;
    using L = ELimit;
    using K = EKind;
    using D = ELoad;
    // Rows must stay in the order of the members of CCreatureStatFields, since
    // TableCoversTheFields wants each offset to start where the last row ended and CopyFieldsOut
    // writes the message in this order. The ids need not ascend.
    STable t;
    // A row without an id takes part in loading, copying and clamping, but GetStat and SetStat
    // cannot reach it.
    t.Rec(0, offsetof(F, m_dwStateFlags), K::U32, 1, B::Kept, L::StateFlags, 0, 0, D::U32, 0x18);
    t.Rec(1, offsetof(F, m_nMaxHitPoints), K::I16, 1, B::Sum, L::Range, 1, INT16_MAX, D::U16, 0x1E);
    t.Rec(2, offsetof(F, m_nArmorClass), K::I16, 5, B::Sum, L::Range, -20, 20, D::U16, 0x40, 2);
    t.Rec(7, offsetof(F, m_nStat7), K::I16, 1, B::Sum, L::Range, -255, 255, D::S8, 0x4A);
    // The value is a half-step code, not a count, so the limits 0 to 10 apply to the code: 5
    // stands for five and 10 for four and a half.
    t.Rec(8, offsetof(F, m_nNumberOfAttacks), K::I16, 1, B::HalfStep, L::Range, 0, 10, D::U8, 0x4B);
    t.Rec(9, offsetof(F, m_nStats9), K::I16, 5, B::Sum, L::Range, 0, 20, D::U8, 0x4C);
    t.Rec(14, offsetof(F, m_nStats14), K::I16, 11, B::SumLimited, L::Range, -150, 150, D::S8, 0x51);
    t.Rec(25, offsetof(F, m_nLore), K::I16, 1, B::SumLimited, L::Range, -100, 255, D::U8, 0x5E);
    t.Rec(26, offsetof(F, m_nStats26), K::I16, 4, B::SumLimited, L::Range, 0, 125, D::U8, 0x5F);
    t.Rec(30, offsetof(F, m_nStats30), K::I16, 2, B::Sum, L::Range, 0, 100, D::U8, 0x63);
    t.Rec(32, offsetof(F, m_nLuck), K::I16, 1, B::Sum, L::Range, -20, 20, D::S8, 0x65);
    t.Rec(33, offsetof(F, m_nStat33), K::I16, 1, B::Sum, L::Range, 0, 255, D::U8, 0x7B);
    t.Rec(34, offsetof(F, m_nLevel1), K::U16, 1, B::Sum, L::Level, 0, 0, D::U8, 0x22C);
    t.Rec(68, offsetof(F, m_nLevel2), K::U16, 1, B::Sum, L::Level, 0, 0, D::U8, 0x22D);
    t.Rec(69, offsetof(F, m_nLevel3), K::U16, 1, B::Sum, L::Level, 0, 0, D::U8, 0x22E);
    t.Rec(35, offsetof(F, m_nStat35), K::I16, 1, B::Kept, L::None, 0, 0, D::U8, 0x22F);
    t.Rec(36, offsetof(F, m_nStat36), K::I16, 1, B::Sum, L::CasterRange, 0, 25, D::U8, 0x230);
    t.Rec(37, offsetof(F, m_nStat37), K::I16, 1, B::Sum, L::Range, 0, 100, D::U8, 0x231);
    t.Rec(38, offsetof(F, m_nStats38), K::I16, 5, B::Sum, L::CasterRange, 0, 25, D::U8, 0x232);
    t.Rec(43, offsetof(F, m_nStat43), K::I32, 1, B::Sum, L::None, 0, 0, D::U32, 0x0C);
    t.Rec(44, offsetof(F, m_nExperience), K::U32, 1, B::Sum, L::None, 0, 0, D::U32, 0x10);
    t.Rec(0, offsetof(F, m_bTripleClass), K::U32, 1, B::Kept, L::None, 0, 0, D::TripleClass, 0x08);
    t.Rec(0, offsetof(F, m_nClass4Experience), K::U32, 1, B::Sum, L::None, 0, 0, D::U32, 0x7C);
    t.Rec(0, offsetof(F, m_nClass1Experience), K::U32, 1, B::Sum, L::None, 0, 0, D::U32, 0x80);
    t.Rec(45, offsetof(F, m_nStat45), K::U32, 1, B::Sum, L::None, 0, 0, D::U32, 0x14);
    t.Rec(46, offsetof(F, m_nMoraleBreak), K::U32, 1, B::Sum, L::UnsignedRange, 0, 20, D::U8, 0x238);
    t.Rec(47, offsetof(F, m_nStat47), K::U32, 1, B::Sum, L::None, 0, 0, D::U16, 0x23A);
    t.Rec(48, offsetof(F, m_nStat48), K::I16, 1, B::Sum, L::UnsignedRange, 10, 200, D::U8, 0x3C);
    t.Rec(49, offsetof(F, m_nStat49), K::I16, 1, B::Kept, L::None, 0, 0, D::U8, 0x239);
    // One array is filled by two rows, because element 0 comes from 0x3D and elements 1 and 2 from
    // 0x5C and 0x5D.
    t.Rec(135, offsetof(F, m_nStats135[0]), K::I32, 1, B::Sum, L::Range, 0, 255, D::U8, 0x3D);
    t.Rec(136, offsetof(F, m_nStats135[1]), K::I32, 2, B::Sum, L::Range, 0, 255, D::U8, 0x5C);
    t.Val(50, offsetof(F, m_nDamageModifier), K::I16, 1, B::Sum, L::Range, -128, 127);
    t.Val(51, offsetof(F, m_nStats51), K::I16, 2, B::Sum, L::Range, 0, 100);
    // A loaded creature starts at 100 and a cleared block at 0, so a cleared block adds nothing:
    // 100 plus a bonus of 20 gives 120.
    t.Val(53, offsetof(F, m_nStats53), K::I16, 2, B::Sum, L::Range, 0, 32767, 100, 0);
    t.Val(55, offsetof(F, m_nStats55), K::I16, 3, B::Sum, L::Range, 0, 32767);
    t.Val(58, offsetof(F, m_nStats58), K::U32, 2, B::Or);
    t.Val(61, offsetof(F, m_nStats61), K::U32, 7, B::Or);
    // Element 7 of the same array has id 70, since 68 and 69 belong to level fields.
    t.Val(70, offsetof(F, m_nStats61[7]), K::U32, 1, B::Or);
    t.Rec(60, offsetof(F, m_nStat60), K::I16, 1, B::Sum, L::UnsignedRange, 0, 255, D::U8, 0x76);
    t.Val(71, offsetof(F, m_nStat71), K::I16, 1, B::Sum);
    t.Val(72, offsetof(F, m_nStat72), K::I16, 1, B::Sum, L::Range, -255, 255);
    t.Val(73, offsetof(F, m_nStats73), K::I16, 2, B::Sum, L::Range, -150, 150);
    t.Val(0, offsetof(F, m_nValue16), K::I16, 1, B::Sum, L::Range, 0, 32767, 100, 0);
    t.Val(75, offsetof(F, m_nStats75), K::U32, 2, B::Kept);
    t.Val(0, offsetof(F, m_nCastingTimeMode), K::U32, 1, B::Or);
    t.Val(77, offsetof(F, m_nCastingTimeModifier), K::I16, 4, B::Sum);
    t.Val(81, offsetof(F, m_nStats81), K::U32, 2, B::Kept);
    t.Val(83, offsetof(F, m_nStat83), K::U32, 1, B::Sum);
    t.Val(84, offsetof(F, m_nToHitBonusRight), K::I32, 2, B::Sum, L::Range, -255, 255);
    t.Val(86, offsetof(F, m_nStats86), K::U32, 49, B::Sum);
    t.Val(138, offsetof(F, m_nStat138), K::U32, 1, B::Kept, L::None, 0, 0, -1, 0);
    t.Val(139, offsetof(F, m_nStats139), K::U32, 2, B::Kept);
    t.Val(141, offsetof(F, m_nStat141), K::U32, 1, B::Kept, L::None, 0, 0, -1, 0);
    t.Val(142, offsetof(F, m_nStats142), K::U32, 3, B::Kept);
    t.Val(145, offsetof(F, m_nStat145), K::I32, 1, B::Sum, L::Range, -20, 20);
    t.Val(0, offsetof(F, m_resources), K::Name, 2, B::Kept);
    t.Val(147, offsetof(F, m_nStat147), K::I32, 1, B::Sum, L::Range, 1, 24, 14, 0);
    t.Val(148, offsetof(F, m_nStats148), K::U32, 3, B::Kept);
    t.Val(188, offsetof(F, m_nStat188), K::U32, 1, B::Kept);
    t.Val(151, offsetof(F, m_nHitModifier), K::I16, 1, B::Sum, L::Range, -128, 127);
    t.Val(0, offsetof(F, m_nBonusCounters), K::I16, 23, B::Sum);
    // Add is called directly because this row has both a record offset and a clear value; Rec
    // fixes the clear value at 0 and Val has no record offset.
    t.Add(152, offsetof(F, m_nStat152), K::U32, 1, B::Kept, L::None, 0, 0, D::HighLowWords, 0x23C, 0, 0, 0x4000);
    t.Val(153, offsetof(F, m_nStat153), K::U32, 1, B::Kept);
    t.Val(154, offsetof(F, m_nStat154), K::U32, 1, B::Sum);
    t.Val(155, offsetof(F, m_nStat155), K::U32, 1, B::Kept);
    t.Val(156, offsetof(F, m_nStats156), K::U32, 13, B::Sum);
    t.Val(169, offsetof(F, m_nStat169), K::U32, 1, B::Or);
    t.Val(170, offsetof(F, m_nStats170), K::U32, 2, B::Sum);
    t.Val(172, offsetof(F, m_nStats172), K::U32, 2, B::Kept, L::None, 0, 0, -1, -1);
    t.Val(174, offsetof(F, m_nStats174), K::U32, 2, B::Or);
    t.Val(176, offsetof(F, m_nStats176), K::U32, 7, B::Sum);
    t.Val(183, offsetof(F, m_nStat183), K::U32, 1, B::Or);
    t.Val(184, offsetof(F, m_nStat184), K::U32, 1, B::Sum);
    t.Val(185, offsetof(F, m_nStats185), K::U32, 3, B::Or);
    t.Val(189, offsetof(F, m_nStat189), K::U32, 1, B::Sum);
    t.Val(190, offsetof(F, m_nStats190), K::U32, 4, B::Or);
    t.Val(194, offsetof(F, m_nStat194), K::U32, 1, B::Sum);
    t.Val(195, offsetof(F, m_nStats195), K::U32, 4, B::Or);
    t.Val(199, offsetof(F, m_nStats199), K::U32, 2, B::Sum);
    t.Val(201, offsetof(F, m_nStat201), K::U32, 1, B::Or);
    t.Add(202, offsetof(F, m_nEngineMode3), K::U32, 1, B::EngineMode, L::None, 0, 0, D::EngineMode, 0, 0, 0, 0);

    // Zero is a valid row number, so ids without a row need -1 to be told apart.
    for (auto& index : t.m_byId) index = -1;
    for (size_t i = 0; i < t.m_nCount; ++i)
        if (t.m_fields[i].m_nId > 0) t.m_byId[size_t(t.m_fields[i].m_nId)] = int16_t(i);
    return t;
}

constexpr STable kTable = BuildTable();

// The table covers the fields part exactly: every field follows the one before it with no gap, and
// every id from 1 to 202 but 146 has exactly one field.
constexpr bool TableCoversTheFields() {
    // The offset where the coming row has to start. At the end it has to equal kFieldsSize, so a
    // missing row or one of the wrong width stops the build.
    size_t next = 0;
    for (size_t i = 0; i < kTable.m_nCount; ++i) {
        const SField& f = kTable.m_fields[i];
        if (f.m_nOffset != next) return false;
        next += Size(f.m_kind);
    }
    if (next != CCreatureStats::kFieldsSize) return false;
    for (int id = 1; id <= CCreatureStats::kMaxStatId; ++id) {
        int n = 0;
        for (size_t i = 0; i < kTable.m_nCount; ++i) n += kTable.m_fields[i].m_nId == id;
        if (n != (id == 146 ? 0 : 1)) return false;
    }
    return true;
}
static_assert(TableCoversTheFields());

// ---- raw field access ----

int64_t ReadField(const CCreatureStatFields& s, const SField& f) {
    // memcpy avoids reading the bytes through a pointer of another type. The int64_t result holds
    // both ranges exactly: the bits 0xFFFFFFFF give -1 for I32 and 4294967295 for U32.
    const auto* p = reinterpret_cast<const uint8_t*>(&s) + f.m_nOffset;
    switch (f.m_kind) {
    case EKind::I16: { int16_t v; std::memcpy(&v, p, 2); return v; }
    case EKind::U16: { uint16_t v; std::memcpy(&v, p, 2); return v; }
    case EKind::I32: { int32_t v; std::memcpy(&v, p, 4); return v; }
    case EKind::U32: { uint32_t v; std::memcpy(&v, p, 4); return v; }
    case EKind::Name: return 0;
    }
    return 0;
}

// Stores the value at the field's width: 16-bit fields keep the low 16 bits, 32-bit the low 32.
void WriteField(CCreatureStatFields& s, const SField& f, int64_t value) {
    auto* p = reinterpret_cast<uint8_t*>(&s) + f.m_nOffset;
    switch (f.m_kind) {
    case EKind::I16:
    // Converting through unsigned types makes the cut well defined: 70000 is stored as 4464 in 16
    // bits, and -1 becomes 0xFFFF.
    case EKind::U16: { const uint16_t v = uint16_t(uint64_t(value)); std::memcpy(p, &v, 2); break; }
    case EKind::I32:
    case EKind::U32: { const uint32_t v = uint32_t(uint64_t(value)); std::memcpy(p, &v, 4); break; }
    case EKind::Name: break;
    }
}

// The value as an unsigned number of the field's width.
uint64_t Unsigned(const SField& f, int64_t value) {
    // Lets ClampToLimits treat a negative value as a large one: -1 in the 16-bit field of id 48
    // becomes 65535 and is cut to 200, not raised to 10.
    return Size(f.m_kind) == 2 ? uint64_t(uint16_t(uint64_t(value))) : uint64_t(uint32_t(uint64_t(value)));
}

// Only for rows of kind Name: the distance from m_resources divided by the 8 bytes of a name gives
// the element, so 8 bytes past the start is element 1.
CResourceName& NameField(CCreatureStatFields& s, const SField& f) {
    return s.m_resources[(f.m_nOffset - offsetof(F, m_resources)) / 8];
}
const CResourceName& NameField(const CCreatureStatFields& s, const SField& f) {
    return s.m_resources[(f.m_nOffset - offsetof(F, m_resources)) / 8];
}

// Reads the global on each call, so a change of mode shows at the next Clear, load, Assign or
// AddBonuses, not in blocks already filled.
int32_t EngineModeFlag() { return g_nEngineMode == 3 ? 1 : 0; }

}  // namespace

// ---- half steps ----

double DecodeHalfStepValue(int16_t code) {
    // Codes 0 to 5 are whole numbers and 6 to 10 are the halves 0.5 to 4.5: code 8 gives 8 - 5.5 =
    // 2.5. A larger magnitude decodes to 0. Widening to int first keeps the negation of -32768 in
    // range.
    const int magnitude = code < 0 ? -int(code) : int(code);
    double value = 0;
    if (magnitude <= 5) value = magnitude;
    else if (magnitude <= 10) value = magnitude - 5.5;
    return code < 0 ? -value : value;
}

// The reverse of DecodeHalfStepValue. Magnitudes above 5 become 5, and a fraction other than one
// half encodes as 0. For 2.5 the floor is 2, and 2 + 6 gives code 8; -2.5 gives -8.
int16_t EncodeHalfStepValue(double value) {
    const bool negative = value < 0;
    double magnitude = std::fabs(value);
    if (magnitude > 5) magnitude = 5;
    int16_t code = 0;
    if (magnitude == std::floor(magnitude)) code = int16_t(magnitude);
    else if (magnitude - std::floor(magnitude) == 0.5) code = int16_t(std::floor(magnitude) + 6);
    return negative ? int16_t(-code) : code;
}

// ---- construction, clearing, loading ----

CCreatureStats::CCreatureStats() {
    Clear();
    EmptyLists();
}

CCreatureStats::~CCreatureStats() = default;

// Clear and LoadFromCreature both get their empty lists through this. The lists emptied with
// RemoveAll are the same ones that Assign copies with CopyValues; a new list needs a line in both
// places.
void CCreatureStats::EmptyLists() {
    m_list1.RemoveAll();
    m_effects2.DeleteAll();
    m_specifiers.DeleteAll();
    m_protections.DeleteAll();
    m_toHitBonuses.DeleteAll();
    m_damageBonuses.DeleteAll();
    m_resourceEffects7.DeleteAll();
    m_keyedEffects8.DeleteAll();
    m_list9.RemoveAll();
    m_effects10.DeleteAll();
    for (CPointerList& list : m_lists13) list.RemoveAll();
    m_resourceEffects14.DeleteAll();
    m_keyedEffects15.DeleteAll();
    for (auto& list : m_resourceLists) list.DeleteAll();
    for (auto& list : m_pairLists) list.DeleteAll();
    m_contingencies.DeleteAll();
    m_objects19.DeleteAll();
    m_contingencies2.DeleteAll();
    m_colorOverrides.DeleteAll();
    m_colorEffects.DeleteAll();
    m_flagRecords.DeleteAll();
    for (auto& list : m_effects28) list.DeleteAll();
    m_toHitProtections.DeleteAll();
    m_attackProperties.DeleteAll();
    m_conditionalBonuses.DeleteAll();
}

// Element i stands for level i + 1, with its other values zero. LoadFromCreature relies on this
// for levels it is given no data for, so it calls this before copying.
void CCreatureStats::ResetSpellTables() {
    for (int i = 0; i < kNineLevels; ++i) m_spellTable9[i] = {uint16_t(i + 1), 0, {0, 0, 0}};
    for (int i = 0; i < kSevenLevels; ++i) m_spellTable7[i] = {uint16_t(i + 1), 0, {0, 0, 0}};
}

// Brings the block to a neutral state, which is not that of a freshly loaded creature: the table's
// clear values leave the fields that are summed or combined by Or at 0. m_nKeptValues and
// m_nKeptValues2 are left as they are; LoadFromCreature zeroes them.
void CCreatureStats::Clear() {
    for (size_t i = 0; i < kTable.m_nCount; ++i) {
        const SField& f = kTable.m_fields[i];
        // WriteField ignores names, so they are reset through NameField. The engine-mode field
        // follows the current mode, not its clear value.
        if (f.m_kind == EKind::Name) NameField(*this, f) = CResourceName();
        else WriteField(*this, f, f.m_load == ELoad::EngineMode ? EngineModeFlag() : f.m_nClearValue);
    }
    ResetSpellTables();
    std::fill(std::begin(m_dwStateBits), std::end(m_dwStateBits), 0u);
    m_bUnselectable = 0;
    m_bAllActionsInstant = 0;
    m_bWizardCastingDisabled = m_bPriestCastingDisabled = m_bInnateCastingDisabled = 0;
    m_nBoredTime = 0;
    m_bAlwaysUpdate = m_bAlwaysSeen = m_bFreezeExempt = m_nUpdateFlags = 0;
    m_bSlowKeepsAttacks = m_bSlowHalvesEvenly = m_bProficiencyAttacks = m_nSightRange = 0;
    m_bardSongSpell = CResourceName();
    m_nBardSongLength = 0;
    std::fill(std::begin(m_nSchoolSaveBonus), std::end(m_nSchoolSaveBonus), int16_t(0));
    EmptyLists();
    std::fill(std::begin(m_nRecord10a), std::end(m_nRecord10a), 0);
    std::fill(std::begin(m_nRecord10b), std::end(m_nRecord10b), 0);
    std::fill(std::begin(m_nRecord20a), std::end(m_nRecord20a), 0);
    std::fill(std::begin(m_nRecord20b), std::end(m_nRecord20b), 0);
    std::fill(std::begin(m_nRecord20c), std::end(m_nRecord20c), 0);
}

// Overwrites the fields from the creature record and empties the lists. Values go in unclamped;
// limits apply only once ClampToLimits runs. nineLevels and sevenLevels may be null, and so may
// their elements, but a given array needs kNineLevels or kSevenLevels elements. The result is
// always 0.
int CCreatureStats::LoadFromCreature(std::span<const uint8_t> record, const uint8_t* const* nineLevels,
                                     const uint8_t* const* sevenLevels) {
    // A record shorter than its size reads as zeros where it ends.
    uint8_t bytes[kRecordSize] = {};
    // Copying into a zeroed buffer of full size lets the rows below read at fixed offsets; bytes
    // beyond kRecordSize are ignored. The emptiness test keeps a possibly null pointer away from
    // memcpy.
    if (!record.empty()) std::memcpy(bytes, record.data(), std::min(record.size(), kRecordSize));
    CByteReader reader(bytes, "creature statistics");
    auto u8 = [&reader](size_t at) { uint8_t v = 0; reader.Seek(at); reader.U8(v); return v; };
    auto u16 = [&reader](size_t at) { uint16_t v = 0; reader.Seek(at); reader.U16(v); return v; };
    auto u32 = [&reader](size_t at) { uint32_t v = 0; reader.Seek(at); reader.U32(v); return v; };

    for (size_t i = 0; i < kTable.m_nCount; ++i) {
        const SField& f = kTable.m_fields[i];
        const size_t at = f.m_nRecordOffset;
        switch (f.m_load) {
        case ELoad::Const:
            if (f.m_kind == EKind::Name) NameField(*this, f) = CResourceName();
            else WriteField(*this, f, f.m_nLoadValue);
            break;
        case ELoad::U8: WriteField(*this, f, u8(at)); break;
        // The cast extends the sign, so byte 0xF6 loads as -10. Two-byte loads need no cast, as
        // 0xFFF6 fills a whole I16 field and reads back as -10.
        case ELoad::S8: WriteField(*this, f, int8_t(u8(at))); break;
        case ELoad::U16: WriteField(*this, f, u16(at)); break;
        case ELoad::U32: WriteField(*this, f, u32(at)); break;
        // Set only when all three bits 0x40, 0x10 and 0x08 are on: 0x58 gives 1, 0x50 gives 0.
        case ELoad::TripleClass: WriteField(*this, f, (u32(at) & 0x58) == 0x58 ? 1 : 0); break;
        // The first word is the high half, unlike in a plain four-byte load: the words 0x0001 and
        // 0x0002 give 0x00010002.
        case ELoad::HighLowWords: WriteField(*this, f, (uint32_t(u16(at)) << 16) | u16(at + 2)); break;
        case ELoad::EngineMode: WriteField(*this, f, EngineModeFlag()); break;
        }
    }

    EmptyLists();
    std::fill(std::begin(m_nRecord10a), std::end(m_nRecord10a), 0);
    std::fill(std::begin(m_nRecord10b), std::end(m_nRecord10b), 0);
    std::fill(std::begin(m_nRecord20a), std::end(m_nRecord20a), 0);
    std::fill(std::begin(m_nRecord20b), std::end(m_nRecord20b), 0);
    std::fill(std::begin(m_nRecord20c), std::end(m_nRecord20c), 0);
    std::fill(std::begin(m_dwStateBits), std::end(m_dwStateBits), 0u);
    std::fill(std::begin(m_nSchoolSaveBonus), std::end(m_nSchoolSaveBonus), int16_t(0));
    std::fill(std::begin(m_nKeptValues), std::end(m_nKeptValues), 0);
    std::fill(std::begin(m_nKeptValues2), std::end(m_nKeptValues2), 0);

    ResetSpellTables();
    auto copyLevels = [](CSpellLevelEntry* table, int count, const uint8_t* const* levels) {
        if (!levels) return;
        for (int i = 0; i < count; ++i) {
            if (!levels[i]) continue;
            // Each pointer that is not null has to lead to at least CSpellLevelEntry::kSize bytes,
            // as no length comes with it.
            CByteReader entry(std::span<const uint8_t>(levels[i], CSpellLevelEntry::kSize), "spell level");
            CSpellLevelEntry& e = table[i];
            entry.U16(e.m_nLevel);
            entry.U16(e.m_nValue);
            for (uint32_t& v : e.m_nValues) entry.U32(v);
        }
    };
    copyLevels(m_spellTable9, kNineLevels, nineLevels);
    copyLevels(m_spellTable7, kSevenLevels, sevenLevels);
    return 0;
}

// Fields go by the table and the members outside it one by one, so a member added there needs its
// own line here to reach the copy.
void CCreatureStats::Assign(const CCreatureStats& other) {
    if (this == &other) return;
    for (size_t i = 0; i < kTable.m_nCount; ++i) {
        const SField& f = kTable.m_fields[i];
        if (f.m_kind == EKind::Name) NameField(*this, f) = NameField(other, f);
        else WriteField(*this, f, ReadField(other, f));
    }
    // Runs after the loop, which has already copied the flag: it ends up set if it was set in the
    // source or the current mode is 3.
    m_nEngineMode3 = other.m_nEngineMode3 | uint32_t(EngineModeFlag());

    // Copied whole: the per-level records end with spell level 9, whose protections must survive.
    std::copy(std::begin(other.m_nRecord10a), std::end(other.m_nRecord10a), m_nRecord10a);
    std::copy(std::begin(other.m_nRecord10b), std::end(other.m_nRecord10b), m_nRecord10b);
    std::copy(std::begin(other.m_nRecord20a), std::end(other.m_nRecord20a), m_nRecord20a);
    std::copy(std::begin(other.m_nRecord20b), std::end(other.m_nRecord20b), m_nRecord20b);
    std::copy(std::begin(other.m_nRecord20c), std::end(other.m_nRecord20c), m_nRecord20c);
    std::copy(std::begin(other.m_spellTable9), std::end(other.m_spellTable9), m_spellTable9);
    std::copy(std::begin(other.m_spellTable7), std::end(other.m_spellTable7), m_spellTable7);
    std::copy(std::begin(other.m_nKeptValues), std::end(other.m_nKeptValues), m_nKeptValues);
    std::copy(std::begin(other.m_nKeptValues2), std::end(other.m_nKeptValues2), m_nKeptValues2);
    std::copy(std::begin(other.m_dwStateBits), std::end(other.m_dwStateBits), m_dwStateBits);
    m_bUnselectable = other.m_bUnselectable;
    m_bAllActionsInstant = other.m_bAllActionsInstant;
    m_bWizardCastingDisabled = other.m_bWizardCastingDisabled;
    m_bPriestCastingDisabled = other.m_bPriestCastingDisabled;
    m_bInnateCastingDisabled = other.m_bInnateCastingDisabled;
    m_nBoredTime = other.m_nBoredTime;
    m_bAlwaysUpdate = other.m_bAlwaysUpdate;
    m_bAlwaysSeen = other.m_bAlwaysSeen;
    m_bFreezeExempt = other.m_bFreezeExempt;
    m_nUpdateFlags = other.m_nUpdateFlags;
    m_bSlowKeepsAttacks = other.m_bSlowKeepsAttacks;
    m_bSlowHalvesEvenly = other.m_bSlowHalvesEvenly;
    m_bProficiencyAttacks = other.m_bProficiencyAttacks;
    m_nSightRange = other.m_nSightRange;
    m_bardSongSpell = other.m_bardSongSpell;
    m_nBardSongLength = other.m_nBardSongLength;
    std::copy(std::begin(other.m_nSchoolSaveBonus), std::end(other.m_nSchoolSaveBonus), m_nSchoolSaveBonus);

    CopyValues(m_list1, other.m_list1);
    m_effects2.CopyFrom(other.m_effects2);
    m_specifiers.CopyFrom(other.m_specifiers);
    m_protections.CopyFrom(other.m_protections);
    m_toHitBonuses.CopyFrom(other.m_toHitBonuses);
    m_damageBonuses.CopyFrom(other.m_damageBonuses);
    m_resourceEffects7.CopyFrom(other.m_resourceEffects7);
    m_keyedEffects8.CopyFrom(other.m_keyedEffects8);
    CopyValues(m_list9, other.m_list9);
    m_effects10.CopyFrom(other.m_effects10);
    for (int i = 0; i < 4; ++i) CopyValues(m_lists13[i], other.m_lists13[i]);
    m_resourceEffects14.CopyFrom(other.m_resourceEffects14);
    m_keyedEffects15.CopyFrom(other.m_keyedEffects15);
    for (int i = 0; i < 2; ++i) m_resourceLists[i].CopyFrom(other.m_resourceLists[i]);
    for (int i = 0; i < 4; ++i) m_pairLists[i].CopyFrom(other.m_pairLists[i]);
    m_contingencies.AssignFrom(other.m_contingencies);
    m_objects19.CopyFrom(other.m_objects19);
    m_contingencies2.AssignFrom(other.m_contingencies2);
    m_colorOverrides.CopyFrom(other.m_colorOverrides);
    m_colorEffects.CopyFrom(other.m_colorEffects);
    m_flagRecords.CopyFrom(other.m_flagRecords);
    for (int i = 0; i < 2; ++i) m_effects28[i].CopyFrom(other.m_effects28[i]);
    m_toHitProtections.CopyFrom(other.m_toHitProtections);
    m_attackProperties.CopyFrom(other.m_attackProperties);
    m_conditionalBonuses.CopyFrom(other.m_conditionalBonuses);
}

// ---- bonuses and limits ----

void CCreatureStats::AddBonuses(const CCreatureStats& bonus) {
    // Merges the numeric fields and the state bits of the bonus block; its lists are not looked
    // at. Names keep the value they have in this block.
    for (size_t i = 0; i < kTable.m_nCount; ++i) {
        const SField& f = kTable.m_fields[i];
        if (f.m_kind == EKind::Name) continue;
        const int64_t a = ReadField(*this, f);
        const int64_t b = ReadField(bonus, f);
        switch (f.m_bonus) {
        case EBonus::Sum: WriteField(*this, f, a + b); break;  // wraps at the field's width
        // Limiting the exact 64-bit sum before the store keeps it from wrapping: 120 plus 50 in a
        // field limited to -150..150 gives 150.
        case EBonus::SumLimited: WriteField(*this, f, std::clamp<int64_t>(a + b, f.m_nLow, f.m_nHigh)); break;
        case EBonus::Or: WriteField(*this, f, a | b); break;
        case EBonus::Kept: break;
        case EBonus::HalfStep:
            // Codes cannot be added directly: 6 and 6 stand for 0.5 and 0.5, whose sum 1 has code
            // 1, not 12.
            WriteField(*this, f, EncodeHalfStepValue(DecodeHalfStepValue(int16_t(a)) + DecodeHalfStepValue(int16_t(b))));
            break;
        case EBonus::EngineMode: WriteField(*this, f, EngineModeFlag() ? 1 : (a | b)); break;
        }
    }
    for (int w = 0; w < 8; ++w) m_dwStateBits[w] |= bonus.m_dwStateBits[w];
    // Comes after all fields are merged, since the caster limits depend on m_nEngineMode3, which
    // is the last row.
    ClampToLimits();
}

// Brings each field that has a limit into its range. A second run changes nothing more, so it can
// be repeated freely.
void CCreatureStats::ClampToLimits() {
    const int32_t levelCap = g_nEngineMode == 3 ? 127 : 50;
    for (size_t i = 0; i < kTable.m_nCount; ++i) {
        const SField& f = kTable.m_fields[i];
        const int64_t v = ReadField(*this, f);
        switch (f.m_limit) {
        case ELimit::None: break;
        case ELimit::Range: WriteField(*this, f, std::clamp<int64_t>(v, f.m_nLow, f.m_nHigh)); break;
        case ELimit::UnsignedRange:
            WriteField(*this, f, int64_t(std::clamp<uint64_t>(Unsigned(f, v), uint64_t(f.m_nLow), uint64_t(f.m_nHigh))));
            break;
        case ELimit::Level: WriteField(*this, f, std::min<int64_t>(v, levelCap)); break;
        // The lower limit comes from the block's own flag, not from the row's m_nLow or the global
        // mode: a value of 0 becomes 1 while the flag is set.
        case ELimit::CasterRange: WriteField(*this, f, std::clamp<int64_t>(v, m_nEngineMode3 != 0 ? 1 : 0, f.m_nHigh)); break;
        case ELimit::StateFlags:
            // The mask contains 0x800 itself, so that bit survives: 0x8C1 becomes 0x8C0, while
            // 0x4C1 stays as it is.
            if (v & 0x800) WriteField(*this, f, v & 0xFC0);
            break;
        }
    }
}

// ---- reading and sending ----

int32_t CCreatureStats::GetStat(int32_t id) const {
    // Only the low 16 bits select the statistic, so 0x10002 reads id 2; FieldOfId does the same.
    const int index = int(uint32_t(id) & 0xFFFF);
    if (index == 146) return SumListBonus(0, 0, 0, 0);
    if (index < 1 || index > kMaxStatId || kTable.m_byId[size_t(index)] < 0) return 0;
    // A U32 value above the int32_t range comes back negative: 0xFFFFFFFF gives -1.
    return int32_t(ReadField(*this, kTable.m_fields[size_t(kTable.m_byId[size_t(index)])]));
}

namespace {

// Null for id 0, for ids above kMaxStatId and for 146, which has no row. Otherwise the pointer
// leads into kTable, which lasts as long as the program.
const SField* FieldOfId(int32_t id) {
    const int index = int(uint32_t(id) & 0xFFFF);
    if (index < 1 || index > CCreatureStats::kMaxStatId || kTable.m_byId[size_t(index)] < 0) return nullptr;
    return &kTable.m_fields[size_t(kTable.m_byId[size_t(index)])];
}

// The record carries the statistic itself only where the load reads a plain value.
bool InRecord(const SField* f, size_t recordSize) {
    if (f == nullptr) return false;
    size_t width = 0;
    switch (f->m_load) {
    case ELoad::U8:
    case ELoad::S8: width = 1; break;
    case ELoad::U16: width = 2; break;
    case ELoad::U32: width = 4; break;
    default: return false;
    }
    // The value must fit whole: id 2, two bytes at 0x40, needs a record of at least 0x42 bytes.
    return size_t(f->m_nRecordOffset) + width <= recordSize;
}

}  // namespace

// Stores the value at the field's width without applying limits, so an out-of-range value stays
// until ClampToLimits next runs.
bool CCreatureStats::SetStat(int32_t id, int32_t value) {
    const SField* f = FieldOfId(id);
    if (f == nullptr || f->m_kind == EKind::Name || uint32_t(id & 0xFFFF) == 146) return false;
    WriteField(*this, *f, value);
    return true;
}

bool CCreatureStats::AddStat(int32_t id, int32_t amount) {
    const SField* f = FieldOfId(id);
    if (f == nullptr || f->m_kind == EKind::Name || uint32_t(id & 0xFFFF) == 146) return false;
    // A plain sum whatever the field's bonus rule. For id 8 the amount is added to the half-step
    // code, and for flag fields to the bits taken as a number.
    WriteField(*this, *f, ReadField(*this, *f) + amount);
    return true;
}

// Reads from a creature record, not from a loaded block. False for ids whose loaded value is a
// constant or is derived from record or engine data, and when the record ends too soon.
bool CCreatureStats::GetRecordStat(std::span<const uint8_t> record, int32_t id, int32_t& value) {
    const SField* f = FieldOfId(id);
    if (!InRecord(f, record.size())) return false;
    value = DecodeRecordStat(id, record.data() + f->m_nRecordOffset);
    return true;
}

// p points at the statistic's first byte and must have as many bytes behind it as
// GetRecordStatPlace reports. The low byte comes first: 0x2C 0x01 gives 300. Words come out
// unsigned, so 0xF6 0xFF gives 65526. Ids without a plain record value give 0.
int32_t CCreatureStats::DecodeRecordStat(int32_t id, const uint8_t* p) {
    const SField* f = FieldOfId(id);
    switch (f != nullptr ? f->m_load : ELoad::Const) {
    case ELoad::U8: return p[0];
    case ELoad::S8: return int8_t(p[0]);
    case ELoad::U16: return p[0] | (p[1] << 8);
    case ELoad::U32: return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
    default: return 0;
    }
}

// Writes the low bytes of the value, lowest first, and leaves the rest of the record alone. The
// range is not checked: 300 in a one-byte place stores 44. GetRecordStatRange gives the values
// that fit.
bool CCreatureStats::SetRecordStat(std::span<uint8_t> record, int32_t id, int32_t value) {
    const SField* f = FieldOfId(id);
    if (!InRecord(f, record.size())) return false;
    uint8_t* p = record.data() + f->m_nRecordOffset;
    const uint32_t v = uint32_t(value);
    const size_t width = f->m_load == ELoad::U16 ? 2 : f->m_load == ELoad::U32 ? 4 : 1;
    for (size_t i = 0; i < width; ++i) p[i] = uint8_t(v >> (8 * i));
    return true;
}

// The outputs are set only when it returns true. There is no record to check against, so the
// caller has to compare offset plus width with the size of its own record.
bool CCreatureStats::GetRecordStatPlace(int32_t id, size_t& offset, size_t& width, bool& isSigned) {
    const SField* f = FieldOfId(id);
    if (f == nullptr) return false;
    switch (f->m_load) {
    case ELoad::U8: width = 1, isSigned = false; break;
    case ELoad::S8: width = 1, isSigned = true; break;
    case ELoad::U16: width = 2, isSigned = false; break;
    case ELoad::U32: width = 4, isSigned = false; break;
    default: return false;
    }
    offset = f->m_nRecordOffset;
    return true;
}

// Gives the limits of the record's storage, not those ClampToLimits applies: id 9 allows 0 to 255
// here but 0 to 20 there.
bool CCreatureStats::GetRecordStatRange(int32_t id, int64_t& low, int64_t& high) {
    const SField* f = FieldOfId(id);
    if (f == nullptr) return false;
    switch (f->m_load) {
    case ELoad::U8: low = 0, high = UINT8_MAX; return true;
    case ELoad::S8: low = INT8_MIN, high = INT8_MAX; return true;
    case ELoad::U16: low = 0, high = UINT16_MAX; return true;
    // Takes in both readings of the 32 bits, so -1 and 4294967295 both lie in range and stand for
    // the same bytes.
    case ELoad::U32: low = INT32_MIN, high = UINT32_MAX; return true;
    default: return false;
    }
}

// Writes the fields in table order with no gaps, which is the layout CopyFieldsIn expects. Lists,
// spell tables and state bits are not part of it.
void CCreatureStats::CopyFieldsOut(std::vector<uint8_t>& out) const {
    CByteWriter writer;
    for (size_t i = 0; i < kTable.m_nCount; ++i) {
        const SField& f = kTable.m_fields[i];
        const int64_t v = ReadField(*this, f);
        switch (f.m_kind) {
        case EKind::I16:
        case EKind::U16: writer.U16(uint16_t(uint64_t(v))); break;
        case EKind::I32:
        case EKind::U32: writer.U32(uint32_t(uint64_t(v))); break;
        case EKind::Name:
            writer.Bytes(NameField(*this, f).Bytes(), CResourceName::kLength);
            break;
        }
    }
    out = writer.Take();
}

bool CCreatureStats::CopyFieldsIn(std::span<const uint8_t> bytes) {
    if (bytes.size() != kFieldsSize) return false;
    CByteReader reader(bytes, "creature statistics message");
    // Decoding goes into a separate block, so a failed read leaves the statistics as they were.
    CCreatureStatFields fields;
    for (size_t i = 0; i < kTable.m_nCount; ++i) {
        const SField& f = kTable.m_fields[i];
        switch (f.m_kind) {
        case EKind::I16:
        case EKind::U16: { uint16_t v = 0; reader.U16(v); WriteField(fields, f, v); break; }
        case EKind::I32:
        case EKind::U32: { uint32_t v = 0; reader.U32(v); WriteField(fields, f, v); break; }
        case EKind::Name: {
            // The extra byte stays 0 and ends the text when the name uses all its characters.
            char name[CResourceName::kLength + 1] = {};
            reader.Text(name, CResourceName::kLength);
            NameField(fields, f) = CResourceName(name);
            break;
        }
        }
    }
    if (reader.Failed()) return false;
    // Assigns only the base part: the lists, spell tables and state bits keep their values.
    static_cast<CCreatureStatFields&>(*this) = fields;
    // Received values meet the limits too, so they can differ from what was sent.
    ClampToLimits();
    return true;
}
