// Opcodes 17 and 18: healing and the maximum hit points.
#include <algorithm>
#include <memory>

#include "core/app/engine_mode.h"
#include "core/types/rectangle.h"
#include "creature/game_sprite.h"
#include "effects/effect_block.h"
#include "effects/opcodes/effect_hit_points.h"
#include "effects/effect_classes.h"
#include "effects/effect_services.h"
#include "effects/opcodes/hit_point_services.h"
#include "game/vel_game.h"
#include "rules/creature_stats.h"

namespace {

// Both flags lie above the low 16 bits, which choose the healing mode, so they combine freely with
// it: 0x30004 raises, restores and then heals to the maximum.
constexpr int32_t kFlagRaise = 0x10000;
constexpr int32_t kFlagRestore = 0x20000;
constexpr int16_t kSequenceStandUp = 7;
constexpr int kOpcodeRaiseDead = 32;

// Multiplies in 64 bits before dividing, so large values do not overflow on the way. The division
// drops the fraction toward zero: 50 percent of 33 is 16.
int32_t Percent(int64_t value, int64_t percent) { return int32_t(value * percent / 100); }

}  // namespace

CEffectHealing::CEffectHealing() : CEffectOpcode(EffectDefaultRecord(17), CPosition{-1, -1}, -1, -1, -1, true) {}

int CEffectHealing::ApplyEffect(CGameSprite* target) {
    m_bDone = 1;
    if (target == nullptr) return 1;
    CEffectBody& b = m_body;
    // Kept from before any raising, so the gain shown at the end includes it. If the raise leaves
    // 1 hit point and 8 are healed, the gain from 0 is 9.
    const int16_t before = target->GetStoredHitPoints();
    // Luck raises healing; the roll is added anew on every processing.
    b.m_nParam1 +=
        EffectRollSum(b.m_nDiceCount, b.m_nDiceSides, target->m_tempStats->GetStat(CCreatureStats::kStatLuck));
    const int32_t amount = b.m_nParam1;

    // Without the raise flag a target below 1 hit point is not healed. With it, a temporary opcode
    // 32 effect is applied directly, and the unique_ptr frees it when the block ends.
    if (before < 1) {
        if ((b.m_nParam2 & kFlagRaise) == 0) return 1;
        CEffectBlock record = EffectDefaultRecord(kOpcodeRaiseDead);
        const CPosition none{-1, -1};
        std::unique_ptr<CActiveEffect> raise(CActiveEffect::Create(record, none, -1, none, -1));
        raise->ApplyEffect(target);
    }

    if ((b.m_nParam2 & kFlagRestore) != 0) {
        HitPointClearTimedEffects(*target, this);
        HitPointEndTimers(*target, false);
        // The mask covers 0x4000 and 0x80, cleared in both the derived and the stored flags.
        // Re-equipping comes last, once the timed effects are gone.
        target->m_derivedStats->m_dwStateFlags &= ~0x4080u;
        target->SetStoredStateFlags(target->GetStoredStateFlags() & ~0x4080u);
        target->SetSequence(kSequenceStandUp);
        HitPointReequip(*target);
    }

    const int32_t maximum = target->m_tempStats->GetStat(CCreatureStats::kStatMaxHitPoints);
    // Read again because the raise or the restore may have changed it since the first reading.
    const int32_t current = target->GetStoredHitPoints();
    int32_t hp = current;
    // With a maximum of 40 and 20 current, an amount of 25 gives 40 in mode 0 (45 capped), 25 in
    // mode 1, which sets rather than adds, and 30 in mode 2, a quarter of the maximum on top.
    // Unlisted modes keep the current value.
    switch (b.m_nParam2 & 0xFFFF) {
    case 0: hp = std::min<int32_t>(HitPointClamp16(int64_t(current) + amount), maximum); break;
    case 1: hp = std::min(amount, maximum); break;
    case 2: hp = current + Percent(maximum, amount); break;
    case 4: hp = maximum; break;
    default: break;
    }
    target->SetStoredHitPoints(HitPointClamp16(hp));
    HitPointShowGain(*target, target->GetStoredHitPoints() - before, true);
    return 1;
}

// Permanent timings write the stored maximum and finish; other timings change the derived maximum
// and stay active, to be applied again. The current hit points follow a timed change on its first
// application alone.
int CEffectMaxHitPoints::ApplyEffect(CGameSprite* target) {
    if (target == nullptr) {
        m_bDone = 1;
        return 1;
    }
    CEffectBody& b = m_body;
    // Any bit from 0x40 to 0x800, or no hit points left, ends the effect before the dice are
    // rolled, even one that was already running.
    if (target->GetStoredHitPoints() <= 0 || (target->m_tempStats->m_dwStateFlags & 0xFC0) != 0) {
        m_bDone = 1;
        return 1;
    }
    // m_nExtraFlags is zeroed at the end, so the roll enters the first parameter once and later
    // passes reuse the sum.
    if (m_nExtraFlags != 0)
        b.m_nParam1 +=
            EffectRollSum(b.m_nDiceCount, b.m_nDiceSides, target->m_tempStats->GetStat(CCreatureStats::kStatLuck));
    const int32_t amount = b.m_nParam1;
    const bool permanent = b.m_nTiming == 1 || b.m_nTiming == 4 || b.m_nTiming == 7 || b.m_nTiming == 9;
    const bool first = m_nExtraFlags != 0 && (b.m_nSpecial & 1) == 0;
    CCreatureStats& derived = *target->m_derivedStats;
    const int32_t stored = target->GetStoredMaxHitPoints();
    const int32_t previous = target->m_tempStats->GetStat(CCreatureStats::kStatMaxHitPoints);
    const int32_t current = target->GetStoredHitPoints();
    const auto setCurrent = [target](int64_t v) { target->SetStoredHitPoints(HitPointClamp16(v)); };
    const auto setStored = [target](int64_t v) { target->SetStoredMaxHitPoints(HitPointClamp16(v)); };
    const auto setDerived = [&derived](int64_t v) {
        derived.SetStat(CCreatureStats::kStatMaxHitPoints, HitPointClamp16(v));
    };
    const auto finishPermanent = [this] {
        m_bRerun = 1;
        m_bDone = 1;
    };
    const int mode = b.m_nParam2;
    // Modes outside 0 to 6 leave m_bDone as it was.
    if (mode >= 0 && mode <= 6 && !permanent) m_bDone = 0;
    switch (mode) {
    case 1:
        if (permanent) {
            setStored(amount);
            // Current hit points move by the same difference: stored 30, amount 40 and current 25
            // give 35. The timed branch also keeps at least 1, so a steep drop does not kill.
            setCurrent(int64_t(current) + amount - stored);
            finishPermanent();
        } else {
            const int32_t old = derived.GetStat(CCreatureStats::kStatMaxHitPoints);
            setDerived(amount);
            if (first) setCurrent(std::max<int64_t>(1, int64_t(current) + amount - old));
        }
        break;
    case 2:
    case 5:
        if (permanent) {
            // Permanently, 150 percent of a stored 40 is 60. The timed branch adds just the 50
            // percent above 100, taken from the stored value, so a derived 45 becomes 65 and
            // several such effects add up instead of multiplying. Mode 5 leaves current hit points
            // alone.
            const int32_t value = std::max(1, Percent(stored, amount));
            setStored(value);
            if (mode == 2 && value > previous) setCurrent(int64_t(current) + value - previous);
            finishPermanent();
        } else {
            const int32_t value = std::max(
                1, derived.GetStat(CCreatureStats::kStatMaxHitPoints) + Percent(int64_t(amount) - 100, stored));
            setDerived(value);
            if (mode == 2 && first && value > previous) setCurrent(int64_t(current) + value - previous);
        }
        break;
    case 3:
        if (permanent) {
            // Moves the maximum without touching current hit points, unlike modes 0 and 6.
            setStored(int64_t(stored) + amount);
            setDerived(int64_t(derived.GetStat(CCreatureStats::kStatMaxHitPoints)) + amount);
            finishPermanent();
        } else {
            setDerived(int64_t(derived.GetStat(CCreatureStats::kStatMaxHitPoints)) + amount);
        }
        break;
    case 4:
        if (permanent) {
            // Only the low byte counts, so an amount of 300 sets 44.
            setStored(amount & 0xFF);
            finishPermanent();
        } else {
            setDerived(amount & 0xFF);
        }
        break;
    case 0:
    case 6:
        if (permanent) {
            setStored(int64_t(stored) + amount);
            setDerived(int64_t(derived.GetStat(CCreatureStats::kStatMaxHitPoints)) + amount);
            setCurrent(int64_t(current) + amount);
            finishPermanent();
        } else {
            setDerived(int64_t(derived.GetStat(CCreatureStats::kStatMaxHitPoints)) + amount);
            if (first) setCurrent(int64_t(current) + amount);
        }
        break;
    default: break;
    }
    // Both marks must follow the switch, since the first-application test and the roll depend on
    // their old values.
    b.m_nSpecial |= 1;
    m_nExtraFlags = 0;
    return 1;
}
