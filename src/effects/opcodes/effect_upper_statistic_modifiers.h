#pragma once

// The statistic modifiers of 240-383.

#include "effects/effect_classes.h"

VEL_EFFECT_CLASS(CEffectStatistic145, 250)
VEL_EFFECT_CLASS(CEffectStatistic147, 262)
VEL_EFFECT_CLASS(CEffectStatistic56, 263)
VEL_EFFECT_CLASS(CEffectStatistic135, 275)
VEL_EFFECT_CLASS(CEffectStatistic136, 276)
VEL_EFFECT_CLASS(CEffectStatistic137, 277)
VEL_EFFECT_CLASS(CEffectStatistic151, 278)
VEL_EFFECT_CLASS(CEffectStatistic153, 280)
VEL_EFFECT_CLASS(CEffectStatistic154, 281)
VEL_EFFECT_CLASS(CEffectStatisticRange156, 282)
VEL_EFFECT_CLASS(CEffectStatistic166, 284)
VEL_EFFECT_CLASS(CEffectStatistic167, 285)
VEL_EFFECT_CLASS(CEffectStatistic168, 286)
VEL_EFFECT_CLASS(CEffectStatistic170, 288)
VEL_EFFECT_CLASS(CEffectStatistic171, 289)
VEL_EFFECT_CLASS(CEffectStatistic172Or173, 290)
VEL_EFFECT_CLASS(CEffectStatistic85, 305)
VEL_EFFECT_CLASS(CEffectStatistic84, 306)
VEL_EFFECT_CLASS(CEffectStatistic55Bonus, 323)
VEL_EFFECT_CLASS(CEffectSavingThrowsAll, 325)
VEL_EFFECT_CLASS(CEffectDamagePercentByKind, 332)
VEL_EFFECT_CLASS(CEffectSaveBonusBySchool, 346)
VEL_EFFECT_CLASS(CEffectOnceStatShift, 379)
