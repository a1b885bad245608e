#pragma once

#include <cstdint>
#include <vector>

struct CStaticAnimationRecord;

// Engine mode 3 groups an area's static animations as they are loaded: by luminance (animations
// that share one luminance range) and by frame timing (animations that step with a leader). A
// group holds its key, its members and a second list (the luminance contributors, or the leader
// candidates), by object id. Loading releases the groups once they are linked.
class CStaticAnimationGroups {
public:
    struct SGroup {
        int32_t m_nKey = 0;
        std::vector<int32_t> m_members;
        std::vector<int32_t> m_second;
        int32_t m_nMaxLuminance = -1;
        int32_t m_nMinLuminance = 2147483647;
    };

    // The id joins the group of the key (made when the key is new), with second also its second
    // list.
    void Add(int32_t id, int32_t key, bool second);
    const SGroup* Find(int32_t key) const;
    // Luminance groups: every member's table rebuilt with the range its contributors span.
    void ShareLuminance() const;
    // Sync groups: the leader (first valid leader candidate, else the first member) takes the
    // others as followers on its frame.
    void SynchroniseFrames() const;

    std::vector<SGroup> m_groups;
};

// The mode-3 grouping of one loaded animation: with flag 0x100 and 0x400 or 0x800 the luminance
// group of its start-frame range (second list with 0x400); with 0x1000 or 0x2000 the sync group of
// its loop chance byte (second list with 0x1000).
void GroupStaticAnimation(const CStaticAnimationRecord& record, int32_t id, CStaticAnimationGroups& luminance,
                          CStaticAnimationGroups& sync);
