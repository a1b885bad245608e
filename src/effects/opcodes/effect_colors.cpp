// Opcodes 7, 8 and 9: a range's palette colour, a steady tint and a pulsing tint. Each tells the
// animation and records the change in the derived block, which rebuilds it on every recompute.
#include "animation/creature_animation.h"
#include "creature/game_sprite.h"
#include "effects/opcodes/effect_colors.h"
#include "effects/effect_services.h"
#include "rules/creature_stats.h"
#include "rules/rule_book.h"
#include "rules/stat_lists.h"

namespace {

constexpr int kSlotGroupOffhandLook = 8;
constexpr uint8_t kKindTint = 1;

// An effect of a slot of item-slot group 8 colours the second part of the animation, not the
// first.
uint8_t AdjustRangeForSlot(const CActiveEffect& effect, uint8_t range) {
    // A range 0x10 to 0x1F becomes 0x20 to 0x2F with its low digit kept, so 0x14 turns into 0x24.
    // Without a rule book, with a negative slot or with a slot outside the group, the range passes
    // through unchanged.
    const CRuleBook* rules = GetActiveRuleBook();
    const int32_t slot = effect.m_body.m_nSlot;
    const bool inGroup = rules != nullptr && slot >= 0 && rules->FindItemSlotPosition(kSlotGroupOffhandLook, slot) >= 0;
    return inGroup && (range & 0xF0) == 0x10 ? uint8_t(0x20 | (range & 0x0F)) : range;
}

// Null while the creature has no animation. The callers skip the drawing then but still add their
// records to the derived block.
CCreatureAnimation* AnimationOf(CGameSprite& target) { return target.m_animation.m_pAnimation.get(); }

void AddTint(CActiveEffect& effect, CGameSprite& target, int32_t rangeField, uint8_t amount) {
    // The colour sits in the upper three bytes: 0x11223300 gives 0x112233. The unsigned cast keeps
    // a set top bit from being smeared down by the shift.
    const uint32_t colour = uint32_t(effect.m_body.m_nParam1) >> 8;
    const uint8_t range = uint8_t(rangeField);
    CStatRecordList<CColorEffectRecord>& list = target.m_derivedStats->m_colorEffects;
    CCreatureAnimation* animation = AnimationOf(target);
    if (rangeField == 255) {
        if (animation != nullptr) animation->SetColorEffectAll(kKindTint, colour, amount);
        // 255 stands for every range, so it is spread into one record per range, and the slot
        // adjustment is skipped because both parts are covered anyway.
        for (uint8_t r : kAllColorRanges) list.Add(new CColorEffectRecord{kKindTint, r, colour, amount});
        return;
    }
    const uint8_t adjusted = AdjustRangeForSlot(effect, range);
    if (animation != nullptr) animation->SetColorEffect(kKindTint, adjusted, colour, amount);
    list.Add(new CColorEffectRecord{kKindTint, adjusted, colour, amount});
}

}  // namespace

int CEffectSetColor::ApplyEffect(CGameSprite* target) {
    if (target == nullptr) return 1;
    target->m_bAppearanceChanged = 1;
    const uint8_t colour = uint8_t(m_body.m_nParam1);
    CStatRecordList<CColorOverride>& list = target->m_derivedStats->m_colorOverrides;
    CCreatureAnimation* animation = AnimationOf(*target);
    if (m_body.m_nParam2 == 255) {
        if (animation != nullptr) animation->SetColorRangeAll(colour);
        for (uint8_t r : kAllColorRanges) list.Add(new CColorOverride{r, colour});
        return 1;
    }
    const uint8_t range = AdjustRangeForSlot(*this, uint8_t(m_body.m_nParam2));
    list.Add(new CColorOverride{range, colour});
    if (animation != nullptr) animation->SetColorRange(range, colour);
    return 1;
}

int CEffectColorTint::ApplyEffect(CGameSprite* target) {
    if (target == nullptr) return 1;
    target->m_bVisualUpdate = 1;
    AddTint(*this, *target, m_body.m_nParam2, 1);
    return 1;
}

int CEffectColorTintPulse::ApplyEffect(CGameSprite* target) {
    if (target == nullptr) return 1;
    target->m_bVisualUpdate = 1;
    // The low word is the range and the high word the amount, cut to a byte: 0x00050014 pulses
    // range 0x14 by 5. The mask is needed for the test against 255 in AddTint, which looks at the
    // whole field.
    AddTint(*this, *target, m_body.m_nParam2 & 0xFFFF, uint8_t(uint32_t(m_body.m_nParam2) >> 16));
    return 1;
}
