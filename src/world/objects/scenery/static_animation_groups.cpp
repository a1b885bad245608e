/*
 * Collects static animations by key while an area loads and then links the members of each group.
 * GroupStaticAnimation files a record's id into the luminance set, the sync set, both or neither.
 * Afterwards ShareLuminance gives a group's cells one common range, and SynchroniseFrames hangs
 * the other animations on a leader. Groups hold ids, not pointers, and each id is looked up again
 * when the linking runs, so an animation that has gone by then is passed over.
 */
#include "world/objects/scenery/static_animation_groups.h"

#include <algorithm>

#include "game/object_id_table.h"
#include "media/image/cell_image_luminance.h"
#include "world/area_file/static_animation_record.h"
#include "world/objects/scenery/game_static_animation.h"

// With second set the id lands in both lists, so m_second is a subset of m_members. Code that
// walks both lists meets such an id twice.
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
    // Flags 0x0900 join a luminance group as a plain member; 0x3000 join a sync group as a leader
    // candidate.
    const uint32_t flags = record.GetField(R::kFlagsOffset, 4);
    if ((flags & R::kFlagLuminance) != 0 && (flags & (R::kFlagPalette | R::kFlagMirrored)) != 0)
        luminance.Add(id, int32_t(record.GetField(R::kStartRangeOffset, 2)), (flags & R::kFlagPalette) != 0);
    if ((flags & (R::kFlagLowEnd | R::kFlagSync)) != 0)
        sync.Add(id, int32_t(record.GetField(R::kLoopChanceOffset, 1)), (flags & R::kFlagLowEnd) != 0);
}

namespace {

CGameStaticAnimation* FindAnimation(int32_t id) {
    CGameEntity* object = FindObjectById(id);
    return object != nullptr && object->GetObjectType() == ObjectKind::kStaticAnimation
               ? static_cast<CGameStaticAnimation*>(object)
               : nullptr;
}

CCellImageLuminance* LuminanceCell(int32_t id) {
    CGameStaticAnimation* animation = FindAnimation(id);
    return animation != nullptr ? dynamic_cast<CCellImageLuminance*>(animation->GetCell()) : nullptr;
}

}  // namespace

void CStaticAnimationGroups::ShareLuminance() const {
    for (const SGroup& group : m_groups) {
        if (group.m_second.empty()) continue;
        // Starts from -1 and the largest int32, so the first contributor replaces both.
        // Contributors spanning 40 to 180 and 90 to 210 give 40 to 210.
        int32_t brightest = group.m_nMaxLuminance, darkest = group.m_nMinLuminance;
        for (int32_t id : group.m_second)
            if (CCellImageLuminance* cell = LuminanceCell(id)) {
                brightest = std::max(brightest, cell->m_nBrightest);
                darkest = std::min(darkest, cell->m_nDarkest);
            }
        const int b = int(brightest), d = int(darkest);
        for (int32_t id : group.m_members)
            if (CCellImageLuminance* cell = LuminanceCell(id)) cell->BuildLuminanceTable(false, &b, &d);
    }
}

void CStaticAnimationGroups::SynchroniseFrames() const {
    for (const SGroup& group : m_groups) {
        CGameStaticAnimation* leader = nullptr;
        if (!group.m_second.empty()) leader = FindAnimation(group.m_second.front());
        if (leader == nullptr && !group.m_members.empty()) leader = FindAnimation(group.m_members.front());
        // A lone plain member counts 1 and is left alone. A lone candidate counts 2, being in both
        // lists, and gains no followers because the loop skips the leader.
        if (leader == nullptr || group.m_second.size() + group.m_members.size() <= 1) continue;
        for (const std::vector<int32_t>* list : {&group.m_second, &group.m_members})
            for (int32_t id : *list) {
                CGameStaticAnimation* follower = FindAnimation(id);
                // The follower mark also stops a candidate that stands in both lists from being
                // added twice.
                if (follower == nullptr || follower == leader || follower->m_bFollower) continue;
                leader->m_followers.push_back(id);
                follower->SetFrame(leader->GetFrame());
                follower->m_bFollower = 1;
            }
        leader->m_bFollower = 0;
    }
}
