// What rules, effects, scripts and screens ask of a statistic block beyond a single field: class
// levels and experience, caster levels, casting time, conditional bonuses, weighting, state bits.
#include <algorithm>

#include "core/app/engine_mode.h"
#include "creature/state/stat_weighting.h"
#include "rules/creature_stats.h"
#include "rules/rule_book.h"

namespace {

// Ids listed here split their levels over the first two level fields, and those of IsThreeClass
// over all three. Both sets must agree with the cases in GetClassLevelField, or averages and
// maxima would read fields the class does not use.
bool IsTwoClass(int c) { return c == 7 || c == 8 || c == 9 || c == 13 || c == 14 || c == 15 || c == 16 || c == 18; }
bool IsThreeClass(int c) { return c == 10 || c == 17; }
// State bits by result bit of PackStateBits; the last four repeat bit 0.
constexpr int kPackedStateBits[32] = {12, 13, 14, 15, 48, 49, 50, 51, 52, 53, 54, 39, 35, 33, 40, 255,
                                      37, 38, 41, 42, 43, 44, 34, 45, 46, 47, 116, 36, 0,  0,  0,  0};

}  // namespace

// ---- class levels ----

int CCreatureStats::GetClassLevelField(int classId, int wanted) const {
    // A flag of exactly 1 overrides the caller's class id, so the levels are laid out as for class
    // 10: wanted 1 is in the second field, wanted 4 in the third, anything else in the first.
    if (m_bTripleClass == 1) classId = 10;
    // A wanted id that matches no listed part falls back to the first field, so no failure is
    // reported. For class 8, wanted 3 gives field 1, while wanted 2 and any unrelated id give
    // field 0.
    switch (classId) {
    case 7:
    case 14: return wanted == 1 ? 1 : 0;
    case 8: return wanted == 3 ? 1 : 0;
    case 9:
    case 13:
    case 15: return wanted == 4 ? 1 : 0;
    case 10: return wanted == 1 ? 1 : wanted == 4 ? 2 : 0;
    case 16: return wanted == 3 || wanted == 11 ? 1 : 0;
    case 17: return wanted == 1 ? 1 : wanted == 3 ? 2 : 0;
    case 18: return wanted == 2 || wanted == 12 ? 1 : 0;
    default: return 0;
    }
}

namespace {

uint16_t& LevelField(CCreatureStatFields& s, int field) {
    return field == 2 ? s.m_nLevel3 : field == 1 ? s.m_nLevel2 : s.m_nLevel1;
}

uint16_t LevelField(const CCreatureStatFields& s, int field) {
    return field == 2 ? s.m_nLevel3 : field == 1 ? s.m_nLevel2 : s.m_nLevel1;
}

}  // namespace

uint8_t CCreatureStats::GetClassLevel(int classId, int wanted) const {
    // Only the low byte of the 16-bit field is returned, so a stored 256 reads as 0.
    return uint8_t(LevelField(*this, GetClassLevelField(classId, wanted)));
}

void CCreatureStats::SetClassLevel(int classId, int wanted, int level) {
    // The level is cut to its low byte before it is stored, so 300 becomes 44 and the field's high
    // byte is always cleared.
    LevelField(*this, GetClassLevelField(classId, wanted)) = uint16_t(uint8_t(level));
}

int CCreatureStats::GetAverageLevel(int classId) const {
    // Adding one less than the divisor rounds the average up: levels 5 and 6 give 12 / 2 = 6, and
    // levels 4, 4 and 5 give 15 / 3 = 5.
    if (IsTwoClass(classId)) return (m_nLevel1 + m_nLevel2 + 1) / 2;
    if (IsThreeClass(classId)) return (m_nLevel1 + m_nLevel2 + m_nLevel3 + 2) / 3;
    if (CRuleBook::IsKnownClass(classId)) return m_nLevel1;
    // For an id the rule book does not know, the second level stands in when the first is 0.
    return m_nLevel1 != 0 ? m_nLevel1 : m_nLevel2;
}

int CCreatureStats::GetHighestLevel(int classId) const {
    if (IsTwoClass(classId)) return std::max(m_nLevel1, m_nLevel2);
    if (IsThreeClass(classId)) return std::max({m_nLevel1, m_nLevel2, m_nLevel3});
    return m_nLevel1;
}

uint8_t CCreatureStats::GetWizardLevel(int classId) const {
    // An unknown class counts its first level as a wizard level, and GetPriestLevel does the same.
    // The rogue and fighter versions give 0 for ids they do not list.
    if (!CRuleBook::IsKnownClass(classId)) return uint8_t(m_nLevel1);
    switch (classId) {
    case 1: case 7: case 10: case 13: case 14: case 17: return GetClassLevel(classId, 1);
    case 19: return GetClassLevel(classId, 19);
    default: return 0;
    }
}

uint8_t CCreatureStats::GetPriestLevel(int classId) const {
    if (!CRuleBook::IsKnownClass(classId)) return uint8_t(m_nLevel1);
    // Single classes ask for their own id, which normally lands in the first field; combined ones
    // ask for the part's id. Class 8 therefore reads the second level, class 14 the first.
    switch (classId) {
    case 3: case 11: case 21: return GetClassLevel(classId, classId);
    case 8: case 14: case 15: case 17: case 18: return GetClassLevel(classId, 3);
    case 16: return GetClassLevel(classId, 11);
    default: return 0;
    }
}

uint8_t CCreatureStats::GetRogueLevel(int classId) const {
    switch (classId) {
    // Class 20 is listed here and in GetFighterLevel, so the same level counts for both kinds.
    case 4: case 5: case 20: return GetClassLevel(classId, classId);
    case 9: case 10: case 13: case 15: return GetClassLevel(classId, 4);
    default: return 0;
    }
}

uint8_t CCreatureStats::GetFighterLevel(int classId) const {
    switch (classId) {
    case 2: case 6: case 12: case 20: return GetClassLevel(classId, classId);
    case 7: case 8: case 9: case 10: case 16: case 17: return GetClassLevel(classId, 2);
    case 18: return GetClassLevel(classId, 12);
    default: return 0;
    }
}

uint8_t CCreatureStats::GetLevelByKind(int classId, int kind) const {
    switch (kind) {
    case 1: return GetWizardLevel(classId);
    case 3: return GetPriestLevel(classId);
    case 4: return GetRogueLevel(classId);
    default: return GetFighterLevel(classId);
    }
}

int CCreatureStats::GetArcaneCastingLevel(int classId) const {
    // Unknown ids are treated as class 1 here and as class 3 in GetPriestCasterLevel, so they get
    // the stored level plus the bonus instead of the fixed 1 of non-casters.
    if (!CRuleBook::IsKnownClass(classId)) classId = 1;
    int family = 0;
    switch (classId) {
    case 1: case 7: case 10: case 13: case 14: case 17: case 19: family = 1; break;
    case 5: family = 5; break;
    default: return 1;
    }
    // The sum is taken modulo 256, which lets a negative bonus subtract: level 9 with bonus -2 is
    // 9 + 254 = 263, which leaves 7.
    return (GetClassLevel(classId, family) + (m_nWizardCasterLevelBonus & 0xFF)) & 0xFF;
}

int CCreatureStats::GetPriestCasterLevel(int classId) const {
    if (!CRuleBook::IsKnownClass(classId)) classId = 3;
    int family = 0;
    switch (classId) {
    case 3: case 11: case 21: family = classId; break;
    case 8: case 14: case 15: case 17: case 18: family = 3; break;
    case 16: family = 11; break;
    case 6:
    case 12: {
        // Paladins and rangers cast as priests some levels behind, except in engine mode 2.
        const int behind = g_nEngineMode == 2 ? 0 : classId == 6 ? 8 : 7;
        // The bonus keeps its sign here and the result never drops below 1. With no bonus and 8
        // levels behind, level 10 gives 2 and level 5 gives 1.
        return std::max(1, GetClassLevel(classId, classId) + m_nPriestCasterLevelBonus - behind);
    }
    default: return 1;
    }
    return (GetClassLevel(classId, family) + (m_nPriestCasterLevelBonus & 0xFF)) & 0xFF;
}

// ---- experience ----

uint32_t& CCreatureStats::GetExperienceField(int wanted) {
    // The reference lets callers write the chosen counter. While the flag is set, ids 1 and 4 have
    // counters of their own; every other id shares the main one.
    if (m_bTripleClass != 0) {
        if (wanted == 1) return m_nClass1Experience;
        if (wanted == 4) return m_nClass4Experience;
    }
    return m_nExperience;
}

uint32_t CCreatureStats::GetExperienceField(int wanted) const {
    // The cast only reuses the field choice: the other overload modifies nothing, and the value is
    // returned as a copy.
    return const_cast<CCreatureStats*>(this)->GetExperienceField(wanted);
}

uint32_t CCreatureStats::GetClassExperience(int classId, int wanted, int other, int lookup) const {
    if (!CRuleBook::IsKnownClass(classId)) return m_nExperience;
    if (IsThreeClass(classId)) return m_nExperience / 3;
    if (!IsTwoClass(classId)) return GetExperienceField(wanted);
    // The order of these tests matters. Passing the combined class itself as other asks for an
    // equal share, rounded down; otherwise a wanted class equal to other gets the whole total.
    // What remains has no counter, so its experience is derived from the level held for lookup.
    if (classId == other) return m_nExperience / 2;
    if (wanted == other) return m_nExperience;
    const CRuleBook* rules = GetActiveRuleBook();
    return rules ? uint32_t(rules->GetExperienceForLevel(lookup, GetClassLevel(classId, lookup))) : 0;
}

// ---- other derived values ----

int32_t CCreatureStats::ApplyCastingTimeModifier(int32_t time) const {
    // Mode 0 subtracts and stops at 0: time 5 with modifier 2 gives 3, with 9 gives 0, and with -2
    // gives 7. Mode 1 replaces the time, and other modes use the modifier as an upper limit.
    switch (m_nCastingTimeMode) {
    case 0: return std::max(0, time - m_nCastingTimeModifier);
    case 1: return m_nCastingTimeModifier;
    default: return std::min<int32_t>(m_nCastingTimeModifier, time);
    }
}

int32_t CCreatureStats::SumListBonus(int inGroup, int32_t firstKey, int32_t secondKey, int32_t type) const {
    static constexpr int kBonusSlotGroup = 8;
    const CRuleBook* rules = GetActiveRuleBook();
    auto inBonusGroup = [rules](int32_t slot) {
        // Without a rule book no slot belongs to the group, so slot-bound bonuses then count only
        // when inGroup is 0.
        if (!rules) return 0;
        for (int i = 0; i < rules->GetItemSlotCount(kBonusSlotGroup); ++i)
            if (rules->GetItemSlot(kBonusSlotGroup, i) == slot) return 1;
        return 0;
    };
    int32_t sum = 0;
    for (CPointerList::Position p = m_conditionalBonuses.GetHeadPosition(); p;) {
        const CConditionalBonus* b = m_conditionalBonuses.Next(p);
        if (b->m_nType != type || b->m_nAmount == 0) continue;
        // A key of 0 in the record matches any key, and a slot of -1 below matches either value of
        // inGroup.
        if (b->m_nFirstKey != 0 && b->m_nFirstKey != firstKey) continue;
        if (b->m_nSecondKey != 0 && b->m_nSecondKey != secondKey) continue;
        if (b->m_nSlot != -1 && inBonusGroup(b->m_nSlot) != inGroup) continue;
        // Adding as unsigned makes an overflowing sum wrap, where signed addition would be
        // undefined.
        sum = int32_t(uint32_t(sum) + uint32_t(b->m_nAmount));
    }
    return sum;
}

uint8_t CCreatureStats::FindColorOverride(uint8_t range) const {
    for (CPointerList::Position p = m_colorOverrides.GetHeadPosition(); p;) {
        const CColorOverride* c = m_colorOverrides.Next(p);
        // The first record for the range wins, so list order decides between duplicates. The 255
        // returned below means no override, and a stored 255 looks the same to the caller.
        if (c->m_nRange == range) return c->m_nValue;
    }
    return 255;
}

double CCreatureStats::GetWeightedValue(CStatWeighting& accumulator) const {
    const CRuleBook* rules = GetActiveRuleBook();
    double sum = 0;
    // The loop runs past kMaxStatId; ids without a field are still passed on, with value 0.
    for (int id = 0; id <= 254; ++id)
        accumulator.Add(sum, rules ? rules->GetStatName(id) : CTextString(), double(GetStat(id)));
    return sum;
}

bool CCreatureStats::TestStateFlag22() const { return g_nEngineMode != 3 && (m_dwStateFlags & 0x400000) != 0; }

// ---- state bits ----

bool CCreatureStats::TestStateBit(int n) const {
    // This check keeps the index within the eight words. Bit 39, for example, is bit 7 of word 1.
    if (n < 0 || n > 255) return false;
    return (m_dwStateBits[n / 32] >> (n % 32)) & 1;
}

bool CCreatureStats::SetStateBit(int n) {
    // True means the bit changed. The range test is needed as well, because TestStateBit also
    // answers false for numbers out of range.
    if (n < 0 || n > 255 || TestStateBit(n)) return false;
    m_dwStateBits[n / 32] |= 1u << (n % 32);
    return true;
}

bool CCreatureStats::ClearStateBit(int n) {
    // This one test covers both a bit already clear and a number out of range.
    if (!TestStateBit(n)) return false;
    m_dwStateBits[n / 32] &= ~(1u << (n % 32));
    return true;
}

uint32_t CCreatureStats::PackStateBits() const {
    uint32_t packed = 0;
    // Result bit i mirrors the state bit named at table position i: state bit 39 appears as result
    // bit 11, and state bit 0 fills bits 28-31.
    for (int i = 0; i < 32; ++i)
        if (TestStateBit(kPackedStateBits[i])) packed |= 1u << i;
    return packed;
}

void CCreatureStats::SetStateBitByIndex(int index) {
    // Indexes 0-13 select the table's tail from position 18: index 0 sets state bit 41, and 10-13
    // all set bit 0. Others are ignored.
    if (index >= 0 && 18 + index < 32) SetStateBit(kPackedStateBits[18 + index]);
}

// ---- protections ----

bool LevelFlagsAllClear(std::span<const int32_t, 10> flags) {
    return std::all_of(flags.begin(), flags.end(), [](int32_t flag) { return flag == 0; });
}

bool CountedLevelFlagsAllClear(std::span<const int32_t, 20> entries) {
    // Flags sit at even positions, so level 3 has its flag at entry 6 and its count at entry 7.
    for (size_t level = 0; level < 10; ++level)
        if (entries[2 * level] != 0) return false;
    return true;
}

bool HasPerLevelEntry(std::span<const int32_t, 10> counters, int32_t n) {
    // The narrowing also keeps negative numbers from indexing the array: -1 becomes 255 and is
    // rejected, while 259 becomes level 3.
    const uint8_t level = uint8_t(n);
    return level <= 9 && counters[level] != 0;
}

bool CCreatureStats::HasAnyImmunity() const {
    // The two list arrays are ordered oppositely: m_lists13 holds its refusing lists at 2 and 3,
    // m_pairLists at 0 and 1. HasAnyRebound reads the other halves, so a reordering must change
    // both methods.
    return !m_list1.IsEmpty() || !m_effects2.IsEmpty() || !LevelFlagsAllClear(m_nRecord10a) ||
           !CountedLevelFlagsAllClear(m_nRecord20b) || !m_lists13[2].IsEmpty() || !m_lists13[3].IsEmpty() ||
           !m_pairLists[0].IsEmpty() || !m_pairLists[1].IsEmpty();
}

bool CCreatureStats::HasAnyRebound() const {
    return !m_list9.IsEmpty() || !m_effects10.IsEmpty() || !LevelFlagsAllClear(m_nRecord10b) ||
           !CountedLevelFlagsAllClear(m_nRecord20a) || !m_lists13[0].IsEmpty() || !m_lists13[1].IsEmpty() ||
           !m_resourceLists[1].IsEmpty() || !m_pairLists[2].IsEmpty() || !m_pairLists[3].IsEmpty();
}
