/*
 * Gives each opcode that switches a condition on or off its own effect class, built from a class
 * name, the opcode and the overrides it declares. The work happens in ApplyEffect, which every
 * class here overrides; opcodes 20 and 74 also hook the moment of adding, and 74 the removal.
 * Several setters are followed directly by the class that undoes them, as with 63 and 64, 69 and
 * 70, or 76 and 77. Cures elsewhere find these effects by number: opcode 2 removes 39, 161 removes
 * 24 and 162 removes 109, so a changed opcode must be changed there too.
 */
#pragma once

// The state flags of 20-129: conditions put on a creature or taken off it.

#include "effects/effect_classes.h"

// Opcode 136 ends this one by number with a mode of 0, so an effect of opcode 20 in mode 1
// outlives that cure.
VEL_EFFECT_CLASS_WITH(CEffectSetFlag10Or400000, 20, void OnAddExtra(CGameSprite* target) override;
                      int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectSetFlag4, 24, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectSetFlag1000, 38, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectSetFlag20WithHelpers, 39, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectFlag8000Or10000, 40, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectSetFlag8, 45, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectClearFlag8, 46, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectClearFlag10, 47, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectClearFlag1000, 48, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectSetFlag20000, 63, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectClearFlag20000, 64, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectSetFlag20000000, 65, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectSetFlag200000, 69, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectClearFlag200000, 70, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectSetFlag40000, 74, void OnAddExtra(CGameSprite* target) override; void OnRemove(CGameSprite* target) override;
                      int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectClearFlag40000, 75, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectSetFlag100000, 76, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectClearFlag100000, 77, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectStateBit38Statistics51And52, 80, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectRemoveOpcode80, 81, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectSetFlag20ByType, 109, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectClearFlag10Variant, 116, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectSetFlag80000000, 128, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectSetFlag8000000, 129, int ApplyEffect(CGameSprite* target) override;)
