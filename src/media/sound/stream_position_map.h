#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Which song, segment and byte inside the segment each byte a streaming voice queued came from.
// Positions are bytes queued since the voice's position was last set.
struct SStreamRange {
    int song = -1;
    int segment = -1;
    int64_t start = 0;
    int64_t length = 0;
    int offset = 0;  // byte inside the segment at start
};

class CStreamPositionMap {
public:
    void Clear() { m_ranges.clear(); }
    // Ranges it overlaps are trimmed or split, ranges it covers dropped. Empty ranges are ignored.
    void Insert(const SStreamRange& range);
    // The range holding position, or null.
    const SStreamRange* Find(int64_t position) const;
    // -1 when no range holds position.
    int SegmentAt(int64_t position) const;
    int OffsetAt(int64_t position) const;
    // Forgets the ranges that end at or before position (bytes already played and unqueued).
    void DropBefore(int64_t position);

    size_t Count() const { return m_ranges.size(); }
    const std::vector<SStreamRange>& Ranges() const { return m_ranges; }

private:
    std::vector<SStreamRange> m_ranges;  // ordered by start, not overlapping
};
