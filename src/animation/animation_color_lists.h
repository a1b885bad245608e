#pragma once

#include <cstdint>

#include "rules/stat_lists.h"

class CCreatureAnimation;

// The colour-range list on an animation: first the seven base colours (the creature's stored
// colour bytes), then each record in order, so a later record of a range wins.
void ApplyColorRangeList(CCreatureAnimation& animation, const uint8_t (&baseColors)[7],
                         const CStatRecordList<CColorOverride>& list);
// The colour-effect list on an animation, after its colour effects are cleared.
void ApplyColorEffectList(CCreatureAnimation& animation, const CStatRecordList<CColorEffectRecord>& list);
