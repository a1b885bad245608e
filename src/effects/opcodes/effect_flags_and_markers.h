#pragma once

// Flags, markers and settings of 240-383.

#include "effects/effect_classes.h"

VEL_EFFECT_CLASS_WITH(CEffectStatistic142, 245, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectHitPointBonus15, 246, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectStatistic144AndState2, 247, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectStatsResourceFirst, 251, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectStatistic148Flag, 268, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectStatistic150Flag, 271, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectStatistic169Flag, 287, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectStatistic174, 291, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectStatistic175AndStateBit40, 292, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectStatistic183, 293, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectStatistic184, 294, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectStatistic186, 295, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectStatistic187, 297, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectStatistic189WithIcon, 299, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectStatistic190, 300, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectStatistic191, 302, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectStatistic192, 303, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectStatistic195, 308, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectStatistic197, 310, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectStatistic198, 312, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectStatistic199Recolour, 314, int ApplyEffect(CGameSprite* target) override;
                      void OnRemove(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectStatistic201, 315, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectSetStateBit, 328, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectStatsResourceSecond, 340, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectAnimationOverride, 342, int ApplyEffect(CGameSprite* target) override;
                      void OnRemove(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectSwapHitPoints, 343, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectStateFlagsChange, 357, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectHoldCountdown, 365, int ApplyEffect(CGameSprite* target) override;
                      void OnRemove(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectStatistic202, 367, int ApplyEffect(CGameSprite* target) override;)

// Opcode 377: a marker that stays for its duration and cannot be copied; its end sets the game
// variable "Speak_with_Dead" to 0.
class CEffectMarker377 final : public CEffectOpcode<CEffectMarker377, 377> {
public:
    static constexpr const char* kName = "CEffectMarker377";
    using CEffectOpcode::CEffectOpcode;
    ~CEffectMarker377() override;
    int ApplyEffect(CGameSprite* target) override;
};

VEL_EFFECT_CLASS_WITH(CEffectMarker382, 382, int ApplyEffect(CGameSprite* target) override;)
