/*
 * Ties effect classes to the opcode numbers they handle, from 245 to 382. Most entries name just a
 * class and a number, while the _WITH form also carries the declaration of one override, which
 * then needs a body in a source file. Opcode 377 is written out as a full class instead.
 */
#pragma once

// Flags, markers and settings of 240-383.

#include "effects/effect_classes.h"

// Entries stand in rising opcode order, with gaps such as 251 to 268; keeping a new one in its
// place makes a number used twice easy to spot.
VEL_EFFECT_CLASS(CEffectStatistic142, 245)
VEL_EFFECT_CLASS(CEffectHitPointBonus15, 246)
VEL_EFFECT_CLASS(CEffectStatistic144AndState2, 247)
VEL_EFFECT_CLASS(CEffectStatsResourceFirst, 251)
VEL_EFFECT_CLASS(CEffectStatistic148Flag, 268)
VEL_EFFECT_CLASS_WITH(CEffectStatistic150Flag, 271, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS(CEffectStatistic169Flag, 287)
VEL_EFFECT_CLASS(CEffectStatistic174, 291)
VEL_EFFECT_CLASS(CEffectStatistic175AndStateBit40, 292)
VEL_EFFECT_CLASS(CEffectStatistic183, 293)
VEL_EFFECT_CLASS(CEffectStatistic184, 294)
VEL_EFFECT_CLASS(CEffectStatistic186, 295)
VEL_EFFECT_CLASS(CEffectStatistic187, 297)
VEL_EFFECT_CLASS(CEffectStatistic189WithIcon, 299)
VEL_EFFECT_CLASS(CEffectStatistic190, 300)
VEL_EFFECT_CLASS(CEffectStatistic191, 302)
VEL_EFFECT_CLASS(CEffectStatistic192, 303)
VEL_EFFECT_CLASS(CEffectStatistic195, 308)
VEL_EFFECT_CLASS(CEffectStatistic197, 310)
VEL_EFFECT_CLASS(CEffectStatistic198, 312)
VEL_EFFECT_CLASS_WITH(CEffectStatistic199Recolour, 314, void OnRemove(CGameSprite* target) override;)
VEL_EFFECT_CLASS(CEffectStatistic201, 315)
VEL_EFFECT_CLASS(CEffectSetStateBit, 328)
VEL_EFFECT_CLASS(CEffectStatsResourceSecond, 340)
VEL_EFFECT_CLASS_WITH(CEffectAnimationOverride, 342, void OnRemove(CGameSprite* target) override;)
VEL_EFFECT_CLASS(CEffectSwapHitPoints, 343)
VEL_EFFECT_CLASS(CEffectStateFlagsChange, 357)
VEL_EFFECT_CLASS_WITH(CEffectHoldCountdown, 365, void OnRemove(CGameSprite* target) override;)
VEL_EFFECT_CLASS(CEffectStatistic202, 367)

// Opcode 377: cannot be copied.
class CEffectMarker377 final : public CEffectOpcode<CEffectMarker377, 377> {
public:
    // No override is declared beside the name and the inherited constructors, so the behaviour
    // comes from the base.
    static constexpr const char* kName = "CEffectMarker377";
    using CEffectOpcode::CEffectOpcode;
};

VEL_EFFECT_CLASS(CEffectMarker382, 382)
