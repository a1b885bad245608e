/*
 * Maps positions in a stream to the segment and offset that supply them. The ranges stay sorted by
 * start and free of overlap, which Insert ensures and the binary search in Find relies on. Ends
 * are exclusive, and gaps answer null or -1.
 */
#include "media/sound/stream_position_map.h"

#include <algorithm>

// The new range wins over what it covers. Inserting 40..60 into 0..100 with offset 0 leaves a head
// 0..40 and a tail 60..100 whose offset becomes 60.
void CStreamPositionMap::Insert(const SStreamRange& range) {
    if (range.length <= 0) return;
    const int64_t from = range.start;
    const int64_t to = range.start + range.length;
    std::vector<SStreamRange> kept;
    kept.reserve(m_ranges.size() + 2);
    for (const SStreamRange& r : m_ranges) {
        const int64_t rEnd = r.start + r.length;
        if (rEnd <= from || r.start >= to) {
            kept.push_back(r);
            continue;
        }
        if (r.start < from) {
            SStreamRange head = r;
            head.length = from - r.start;
            kept.push_back(head);
        }
        if (rEnd > to) {
            SStreamRange tail = r;
            tail.start = to;
            tail.length = rEnd - to;
            tail.offset = r.offset + int(to - r.start);
            kept.push_back(tail);
        }
    }
    kept.push_back(range);
    std::sort(kept.begin(), kept.end(), [](const SStreamRange& a, const SStreamRange& b) { return a.start < b.start; });
    m_ranges.swap(kept);
}

// Steps back from the first range that starts after the position. The pointer holds only until the
// map next changes.
const SStreamRange* CStreamPositionMap::Find(int64_t position) const {
    auto it = std::upper_bound(m_ranges.begin(), m_ranges.end(), position,
                               [](int64_t p, const SStreamRange& r) { return p < r.start; });
    if (it == m_ranges.begin()) return nullptr;
    --it;
    return position < it->start + it->length ? &*it : nullptr;
}

int CStreamPositionMap::SegmentAt(int64_t position) const {
    const SStreamRange* r = Find(position);
    return r ? r->segment : -1;
}

int CStreamPositionMap::OffsetAt(int64_t position) const {
    const SStreamRange* r = Find(position);
    return r ? int(position - r->start) + r->offset : -1;
}

// A range that reaches past the position is kept whole.
void CStreamPositionMap::DropBefore(int64_t position) {
    m_ranges.erase(std::remove_if(m_ranges.begin(), m_ranges.end(),
                                  [position](const SStreamRange& r) { return r.start + r.length <= position; }),
                   m_ranges.end());
}
