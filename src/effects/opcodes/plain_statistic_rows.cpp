// The plain statistic rows of 130-383: one table, one apply.
#include "effects/opcodes/plain_statistic_rows.h"

#include "creature/game_sprite.h"
#include "effects/active_effect.h"
#include "rules/creature_stats.h"

namespace {

// What a row reads as its amount.
enum class ERowAmount : uint8_t { kWhole, kLow16, kSignedByte, kUnsignedByte, kParam2, kOne };
// kAdd and kSet always add or set; kModes by the second parameter (0 add, 1 set, 2 percentage of
// the row's base); kWhich sets the first statistic for a second parameter of 0, the second for 1.
enum class ERowForm : uint8_t { kAdd, kSet, kModes, kWhich };
// Where mode 2 takes its base from: no percentage, the previous block, the derived block itself.
enum class ERowBase : uint8_t { kNone, kPrevious, kDerived };
// What the row does to the remove flag: nothing, clears it in mode 0, in modes 0-2, in every mode.
enum class ERowDone : uint8_t { kUntouched, kClearedOnAdd, kClearedInModes, kClearedAlways };

struct SStatisticRow {
    uint16_t opcode = 0;
    int32_t stat = 0;
    ERowForm form = ERowForm::kSet;
    ERowAmount amount = ERowAmount::kWhole;
    // An add goes into the bonus block (else into the derived block).
    bool toBonus = false;
    ERowBase base = ERowBase::kNone;
    ERowDone done = ERowDone::kUntouched;
    // kWhich: the statistic of second parameter 1. kModes: the set's own amount when it differs.
    int32_t stat2 = 0;
    ERowAmount setAmount = ERowAmount::kWhole;
    bool ownSetAmount = false;
};

using RowA = ERowAmount;
using RowF = ERowForm;
using RowB = ERowBase;
using RowD = ERowDone;

constexpr SStatisticRow kStatisticRows[] = {
    // Statistics and flags of 130-239: no row touches the remove flag.
    {165, 70, RowF::kSet, RowA::kOne},
    {166, 18, RowF::kModes, RowA::kUnsignedByte},
    {167, 72, RowF::kModes, RowA::kLow16, false, RowB::kPrevious},
    {184, 75, RowF::kSet, RowA::kParam2},
    {188, 76, RowF::kSet, RowA::kParam2},
    {190, 78, RowF::kSet, RowA::kSignedByte},
    {191, 79, RowF::kWhich, RowA::kSignedByte, false, RowB::kNone, RowD::kUntouched, 80},
    {193, 81, RowF::kSet, RowA::kParam2},
    {194, 82, RowF::kSet, RowA::kParam2},
    {208, 83, RowF::kSet, RowA::kWhole},
    // Statistic modifiers of 240-383.
    {250, 145, RowF::kAdd, RowA::kWhole},
    {262, 147, RowF::kModes, RowA::kWhole, true, RowB::kNone, RowD::kClearedOnAdd},
    {263, 56, RowF::kModes, RowA::kLow16, true, RowB::kDerived, RowD::kClearedOnAdd},
    {278, 151, RowF::kModes, RowA::kLow16, true, RowB::kPrevious, RowD::kClearedAlways},
    {280, 153, RowF::kSet, RowA::kParam2, false, RowB::kNone, RowD::kClearedAlways},
    {281, 154, RowF::kModes, RowA::kLow16, true, RowB::kPrevious, RowD::kClearedAlways, 0, RowA::kUnsignedByte, true},
    {284, 166, RowF::kModes, RowA::kWhole, false, RowB::kPrevious},
    {285, 167, RowF::kModes, RowA::kWhole, false, RowB::kPrevious},
    {286, 168, RowF::kModes, RowA::kWhole, false, RowB::kPrevious},
    {288, 170, RowF::kModes, RowA::kWhole, false, RowB::kPrevious},
    {289, 171, RowF::kModes, RowA::kWhole, false, RowB::kPrevious},
    {290, 172, RowF::kWhich, RowA::kWhole, false, RowB::kNone, RowD::kUntouched, 173},
    {305, 85, RowF::kModes, RowA::kWhole, true, RowB::kPrevious, RowD::kClearedInModes},
    {306, 84, RowF::kModes, RowA::kWhole, true, RowB::kPrevious, RowD::kClearedInModes},
};

constexpr SStatisticRow RowOfOpcode(uint16_t opcode) {
    for (const SStatisticRow& row : kStatisticRows)
        if (row.opcode == opcode) return row;
    return SStatisticRow{};
}

template <uint16_t Opcode>
constexpr SStatisticRow kRowOf = RowOfOpcode(Opcode);

int64_t RowAmountOf(const CActiveEffect& effect, ERowAmount kind) {
    const CEffectBody& b = effect.m_body;
    switch (kind) {
    case RowA::kWhole: return b.m_nParam1;
    case RowA::kLow16: return int16_t(b.m_nParam1);
    case RowA::kSignedByte: return int8_t(b.m_nParam1);
    case RowA::kUnsignedByte: return uint8_t(b.m_nParam1);
    case RowA::kParam2: return b.m_nParam2;
    case RowA::kOne: return 1;
    }
    return 0;
}

// A 64-bit result kept at 32 bits; the block's field keeps what its width holds.
int32_t RowLow32(int64_t value) { return int32_t(uint32_t(uint64_t(value))); }

int ApplyStatisticRow(CActiveEffect& effect, CGameSprite* target, const SStatisticRow& row) {
    if (target == nullptr) return 1;
    CCreatureStats& derived = *target->m_derivedStats;
    const int32_t which = effect.m_body.m_nParam2;
    const int64_t amount = RowAmountOf(effect, row.amount);
    if (row.form == RowF::kWhich) {
        if (which == 0 || which == 1) derived.SetStat(which == 0 ? row.stat : row.stat2, RowLow32(amount));
        return 1;
    }
    const int32_t mode = row.form == RowF::kAdd ? 0 : row.form == RowF::kSet ? 1 : which;
    bool applied = true;
    switch (mode) {
    case 0: (row.toBonus ? *target->m_bonusStats : derived).AddStat(row.stat, RowLow32(amount)); break;
    case 1: derived.SetStat(row.stat, RowLow32(row.ownSetAmount ? RowAmountOf(effect, row.setAmount) : amount)); break;
    case 2:
        if (row.base == RowB::kNone) {
            applied = false;
            break;
        }
        derived.SetStat(row.stat,
                        RowLow32(amount * (row.base == RowB::kPrevious ? *target->m_tempStats : derived).GetStat(row.stat) / 100));
        break;
    default: applied = false; break;
    }
    const bool clear = row.done == RowD::kClearedAlways || (row.done == RowD::kClearedInModes && applied) ||
                       (row.done == RowD::kClearedOnAdd && mode == 0);
    if (clear) effect.m_bDone = 0;
    return 1;
}

}  // namespace

template <uint16_t Opcode>
int EffectApplyStatisticRow(CActiveEffect& effect, CGameSprite* target) {
    static_assert(kRowOf<Opcode>.opcode == Opcode, "the opcode has no plain statistic row");
    return ApplyStatisticRow(effect, target, kRowOf<Opcode>);
}

#define VEL_PLAIN_STATISTIC_ROW(opcode) template int EffectApplyStatisticRow<opcode>(CActiveEffect&, CGameSprite*);
VEL_PLAIN_STATISTIC_ROW(165)
VEL_PLAIN_STATISTIC_ROW(166)
VEL_PLAIN_STATISTIC_ROW(167)
VEL_PLAIN_STATISTIC_ROW(184)
VEL_PLAIN_STATISTIC_ROW(188)
VEL_PLAIN_STATISTIC_ROW(190)
VEL_PLAIN_STATISTIC_ROW(191)
VEL_PLAIN_STATISTIC_ROW(193)
VEL_PLAIN_STATISTIC_ROW(194)
VEL_PLAIN_STATISTIC_ROW(208)
VEL_PLAIN_STATISTIC_ROW(250)
VEL_PLAIN_STATISTIC_ROW(262)
VEL_PLAIN_STATISTIC_ROW(263)
VEL_PLAIN_STATISTIC_ROW(278)
VEL_PLAIN_STATISTIC_ROW(280)
VEL_PLAIN_STATISTIC_ROW(281)
VEL_PLAIN_STATISTIC_ROW(284)
VEL_PLAIN_STATISTIC_ROW(285)
VEL_PLAIN_STATISTIC_ROW(286)
VEL_PLAIN_STATISTIC_ROW(288)
VEL_PLAIN_STATISTIC_ROW(289)
VEL_PLAIN_STATISTIC_ROW(290)
VEL_PLAIN_STATISTIC_ROW(305)
VEL_PLAIN_STATISTIC_ROW(306)
#undef VEL_PLAIN_STATISTIC_ROW
