// Weapon proficiencies, read from the statistics and changed only through opcode-233 effects of
// timing 9 so that every machine rebuilds the same derived statistics; and the kit lookups.
#include <algorithm>
#include <vector>

#include "core/app/engine_mode.h"
#include "creature/actions/sprite_action_services.h"
#include "creature/game_sprite.h"
#include "effects/active_effect.h"
#include "effects/opcodes/effect_bonuses_and_locks.h"
#include "messages/creature/message_add_effect.h"
#include "messages/message_router.h"
#include "rules/creature_stats.h"
#include "rules/rule_book.h"
#include "rules/table_values.h"

namespace {

// Both ends belong to the range, so ids 89 to 134 are read from the derived statistics; ids 0 to 7
// are kept in the stored bytes instead.
constexpr int32_t kFirstProficiency = 89;
constexpr int32_t kLastProficiency = 134;
constexpr int32_t kOlderProficiencies = 8;
constexpr int kOpcodeProficiency = 233;
constexpr int32_t kTimingPermanent = 9;
constexpr uint32_t kKitListBit = 0x4000;
constexpr int kKitUsabilityColumn = 6;
constexpr int kKitValueColumn = 8;

bool IsProficiency(int32_t id) { return id >= kFirstProficiency && id <= kLastProficiency; }

// The bit alone is not taken as a list row, so the callers return 0x4000 unchanged. 0x4003 passes,
// and clearing the bit gives row 3.
bool IsKitListKit(uint32_t kit) { return (kit & kKitListBit) != 0 && kit != kKitListBit; }

}  // namespace

int32_t CGameSprite::GetProficiency(int32_t id) const {
    if (IsProficiency(id)) {
        // One statistic packs two levels: bits 0 to 2 hold the first, bits 3 to 5 the second. A
        // value of 0x1A therefore reads as 2 here and as 3 in GetProficiencySecondary.
        int32_t value = GetActiveStats().GetStat(id) & 7;
        // An effect's first parameter is a whole packed statistic: only its proficiency bits count,
        // or a second value kept beside them would read as a level above 7.
        if (m_bProficiencyBoost == 1)
            for (const CActiveEffect* effect : m_timedEffects.GetEffects())
                if (effect->m_body.m_nOpcode == kOpcodeProficiency && effect->m_body.m_nParam2 == id &&
                    (effect->m_body.m_nParam1 & 7) > value)
                    value = effect->m_body.m_nParam1 & 7;
        return value;
    }
    if (id >= 0 && id < kOlderProficiencies) return m_storedStats.m_kept6E[size_t(id)];
    return -1;
}

int32_t CGameSprite::GetProficiencySecondary(int32_t id) const {
    return IsProficiency(id) ? (GetActiveStats().GetStat(id) >> 3) & 7 : -1;
}

namespace {

// The common part of both setters: existing permanent effects take the new value, else a new
// effect carries it (none for a value of 0).
void ChangeProficiency(CGameSprite& creature, int32_t id, int32_t packed, int32_t value, int32_t applyNow,
                       bool breakdown) {
    // A match ends the work here, so changing a level again does not pile up further effects for
    // the same id.
    if (creature.m_timedEffects.SetParameterOfOpcode(kOpcodeProficiency, packed, false, id, true, true)) {
        // Without applyNow the effect already holds the new parameter, but this call leaves the
        // derived statistics unrefreshed, so a getter called straight afterwards can still give
        // the old level.
        if (applyNow) {
            creature.m_bEffectsChanged = 1;
            creature.RefreshState(1);
            if (breakdown) creature.BuildToHitBreakdown();
        }
        return;
    }
    if (value == 0) return;
    // The effect is handed on in both branches below and must not be deleted here.
    auto* effect = new CEffectProficiency();
    effect->m_body.m_nParam1 = packed;
    effect->m_body.m_nParam2 = id;
    effect->m_body.m_nTiming = kTimingPermanent;
    if (applyNow)
        creature.AddEffect(effect, CGameSprite::kTimedEffects, 0, 1);
    else
        SendToRouter(new CMessageAddEffect(effect, creature.m_id, creature.m_id));
}

}  // namespace

void CGameSprite::SetProficiency(int32_t id, int32_t value, int32_t applyNow) {
    if (!IsProficiency(id)) return;
    // Only the low three bits are replaced, which keeps the second level: 0x1A with a value of 5
    // becomes 0x1D. Values above 7 lose their higher bits, so 9 is stored as 1.
    const int32_t packed = int32_t((uint32_t(GetActiveStats().GetStat(id)) & ~7u) | (uint32_t(value) & 7u));
    ChangeProficiency(*this, id, packed, value, applyNow, true);
}

void CGameSprite::SetProficiencySecondary(int32_t id, int32_t value, int32_t applyNow) {
    if (!IsProficiency(id)) return;
    // The mirror of SetProficiency: bits 3 to 5 are replaced and the first level stays. 0x1A with
    // a value of 1 becomes 0x0A.
    const int32_t packed = int32_t(((uint32_t(value) & 7u) << 3) | (uint32_t(GetActiveStats().GetStat(id)) & ~0x38u));
    ChangeProficiency(*this, id, packed, value, applyNow, false);
}

void CGameSprite::SwapProficiencyValues() {
    for (int32_t id = kFirstProficiency; id <= kLastProficiency; ++id) {
        // The first level must be read before the next call overwrites it.
        const int32_t first = GetProficiency(id);
        // Applied at once because the following setter packs its value from the active statistics;
        // with a delayed change it would write the old first level back. 0x1A goes to 0x1B here
        // and to 0x13 after the second call.
        SetProficiency(id, GetProficiencySecondary(id), 1);
        SetProficiencySecondary(id, first, 1);
    }
}

uint32_t CGameSprite::GetKitUsabilityMask() const {
    if (g_nEngineMode == 3) return 0;
    const uint32_t kit = GetKit();
    const CRuleBook* rules = sprite_actions::GameRuleBook();
    if (!IsKitListKit(kit) || rules == nullptr) return kit;
    // The kit without its flag bit is the row, and the cell's text is parsed as a hexadecimal
    // number.
    return TextToHex(rules->m_tabKitList.GetAtIndex(kKitUsabilityColumn, int(kit & ~kKitListBit)));
}

uint32_t CGameSprite::GetKitTableValue() const {
    const uint32_t kit = GetKit();
    const CRuleBook* rules = sprite_actions::GameRuleBook();
    if (!IsKitListKit(kit) || rules == nullptr) return kit;
    // The flag bit is cleared from the table's value too, so a result from this path cannot pass
    // IsKitListKit.
    return TextToHex(rules->m_tabKitList.GetAtIndex(kKitValueColumn, int(kit & ~kKitListBit))) & ~kKitListBit;
}

void CGameSprite::MergeProficiency(int32_t id) {
    const int32_t value = GetProficiency(id);
    if (!IsProficiency(id)) {
        SetProficiency(id, std::max(value, -1), 0);
        return;
    }
    const uint32_t stat = uint32_t(GetActiveStats().GetStat(id));
    const int32_t second = int32_t((stat >> 3) & 7);
    m_timedEffects.SetParameterOfOpcode(kOpcodeProficiency, int32_t(stat & ~0x38u), false, id, true, false);
    // The larger level wins and the two are not added: 2 and 3 ask for 3.
    SetProficiency(id, std::max(value, second), 0);
}

void CGameSprite::MergeAllProficiencies() {
    for (const int32_t id : {2, 5, 1, 0, 6, 4, 7, 3}) MergeProficiency(id);
    for (int32_t id = kFirstProficiency; id <= kLastProficiency; ++id) MergeProficiency(id);
}
