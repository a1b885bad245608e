/*
 * Sorts static animation ids into groups by a key from their record; the flags decide whether an
 * id joins the luminance groups, the sync groups, both or neither.
 */
#include "world/objects/static_animation_groups.h"

#include "world/area_file/static_animation_record.h"

void CStaticAnimationGroups::Add(int32_t id, int32_t key, bool second) {
    SGroup* group = nullptr;
    for (SGroup& g : m_groups)
        if (g.m_nKey == key) group = &g;
    if (group == nullptr) {
        m_groups.emplace_back();
        group = &m_groups.back();
        group->m_nKey = key;
    }
    group->m_members.push_back(id);
    // m_second repeats ids already in m_members, so a walk over both lists meets these twice.
    if (second) group->m_second.push_back(id);
}

const CStaticAnimationGroups::SGroup* CStaticAnimationGroups::Find(int32_t key) const {
    for (const SGroup& g : m_groups)
        if (g.m_nKey == key) return &g;
    return nullptr;
}

void GroupStaticAnimation(const CStaticAnimationRecord& record, int32_t id, CStaticAnimationGroups& luminance,
                          CStaticAnimationGroups& sync) {
    using R = CStaticAnimationRecord;
    const uint32_t flags = record.GetField(R::kFlagsOffset, 4);
    // The luminance flag alone isn't enough: with mirrored the id joins m_members, with palette it
    // joins m_second as well.
    if ((flags & R::kFlagLuminance) != 0 && (flags & (R::kFlagPalette | R::kFlagMirrored)) != 0)
        luminance.Add(id, int32_t(record.GetField(R::kStartRangeOffset, 2)), (flags & R::kFlagPalette) != 0);
    if ((flags & (R::kFlagLowEnd | R::kFlagSync)) != 0)
        sync.Add(id, int32_t(record.GetField(R::kLoopChanceOffset, 1)), (flags & R::kFlagLowEnd) != 0);
}
