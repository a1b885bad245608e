/*
 * Changes a creature's animation, facing and colors. A new animation means taking off the items,
 * swapping the footprint on the search map and then rebuilding the equipped look. A creature may
 * have no animation, and the color messages allow for that.
 */
#include "messages/creature/message_creature_appearance.h"

#include "animation/animation_color_lists.h"
#include "animation/creature_animation.h"
#include "creature/game_sprite.h"

namespace {

// List type 2 animations lie on the back layer and hold no place on the search map.
bool HoldsFootprint(CCreatureAnimation* animation) { return animation == nullptr || animation->GetListType() != 2; }

}  // namespace

void CMessageSetAnimation::Run() {
    CGameSprite* creature = FindCreatureById(m_targetId);
    if (creature == nullptr) return;
    creature->UnequipAllItems(true);
    const bool inArea = creature->m_pArea != nullptr;
    // The old footprint goes while the old animation can still give its size; measured after the
    // swap, the cleared area might not match the one that was set.
    if (inArea && HoldsFootprint(creature->m_animation.m_pAnimation.get()))
        creature->ClearSearchMapFootprint(CCreatureAnimation::GetAnimationSizeValue(creature->m_animation));
    creature->ReplaceAnimation(m_nAnimationId);
    // Tested again because the list type may have changed: going from type 2 to another type sets
    // a footprint where none was cleared.
    if (inArea && HoldsFootprint(creature->m_animation.m_pAnimation.get()))
        creature->SetSearchMapFootprint(CCreatureAnimation::GetAnimationSizeValue(creature->m_animation));
    creature->UpdateEquippedAppearance(true);
    creature->JumpToPosition(creature->m_pos);
}

void CMessageSetFacing::Run() {
    if (CGameSprite* creature = FindCreatureById(m_targetId)) creature->TurnToward(m_nFacing);
}

void CMessageSetColors::Run() {
    CGameSprite* creature = FindCreatureById(m_targetId);
    if (creature == nullptr) return;
    CCreatureAnimation* animation = creature->m_animation.m_pAnimation.get();
    for (uint8_t range = 0; range < kColorCount; ++range) {
        creature->m_colors[range] = m_colors[range];
        // The creature's own color is stored either way; without an animation, or with m_bApply at
        // 0, only the live look is left alone.
        if (m_bApply != 0 && animation != nullptr) animation->SetColorRange(range, m_colors[range]);
    }
}

void CMessageColorOverrides::Run() {
    CGameSprite* creature = FindCreatureById(m_targetId);
    // One null test then covers both a missing creature and one without an animation.
    CCreatureAnimation* animation = creature != nullptr ? creature->m_animation.m_pAnimation.get() : nullptr;
    if (animation == nullptr) return;
    ApplyColorRangeList(*animation, creature->m_storedStats.m_colors, m_overrides);
    ApplyColorEffectList(*animation, m_effects);
}
