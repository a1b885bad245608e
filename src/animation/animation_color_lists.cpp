/*
 * Replays lists of stored colour records on an animation in list order, so a later record acts on
 * top of the earlier ones.
 */
#include "animation/animation_color_lists.h"

#include "animation/creature_animation.h"

void ApplyColorRangeList(CCreatureAnimation& animation, const uint8_t (&baseColors)[7],
                         const CStatRecordList<CColorOverride>& list) {
    for (uint8_t range = 0; range < 7; ++range) animation.SetColorRange(range, baseColors[range]);
    for (CPointerList::Position p = list.GetHeadPosition(); p;) {
        // Next answers the record at p and moves p on; p turns null after the last record and ends
        // the loop.
        const CColorOverride* r = list.Next(p);
        animation.SetColorRange(r->m_nRange, r->m_nValue);
    }
}

void ApplyColorEffectList(CCreatureAnimation& animation, const CStatRecordList<CColorEffectRecord>& list) {
    animation.ClearAllColorEffects();
    for (CPointerList::Position p = list.GetHeadPosition(); p;) {
        const CColorEffectRecord* r = list.Next(p);
        animation.SetColorEffect(r->m_nKind, r->m_nRange, r->m_dwColor, r->m_nAmount);
    }
}
