/*
 * Copies a ground pile out of a live container into a self-contained record, outline and item
 * list, so that the pile can be rebuilt elsewhere. MoveTo then shifts this copy alone and never
 * touches the container.
 */
#include "world/objects/ground_pile_record.h"

#include <algorithm>

#include "world/objects/game_container.h"

namespace {

// A size of zero or less leaves only the 16-bit limit. Otherwise the last valid pixel is size - 1,
// so 1030 in a width of 1000 becomes 999.
uint16_t Clamped(int64_t value, int32_t size) {
    const int64_t last = size > 0 ? int64_t(size) - 1 : 0xFFFF;
    return uint16_t(std::clamp<int64_t>(value, 0, std::min<int64_t>(last, 0xFFFF)));
}

}  // namespace

CGroundPileRecord::CGroundPileRecord(const CGameContainer& pile) {
    pile.Marshal(m_record, m_vertices, m_items);
    m_record.SetRunFirst(CContainerRecord::kItems, 0);
    m_record.SetRunFirst(CContainerRecord::kOutline, 0);
}

CPosition CGroundPileRecord::Position() const {
    return CPosition{int32_t(m_record.GetField(CContainerRecord::kPositionOffset, 2)),
                     int32_t(m_record.GetField(CContainerRecord::kPositionOffset + 2, 2))};
}

void CGroundPileRecord::MoveTo(const CPosition& point, int32_t width, int32_t height) {
    const CPosition from = Position();
    const int64_t dx = int64_t(point.x) - from.x, dy = int64_t(point.y) - from.y;
    auto move = [&](size_t offset, int64_t delta, int32_t size) {
        m_record.SetField(offset, 2, Clamped(int64_t(m_record.GetField(offset, 2)) + delta, size));
    };
    move(CContainerRecord::kPositionOffset, dx, width);
    move(CContainerRecord::kPositionOffset + 2, dy, height);
    // Each edge is clamped by itself, so a box pushed over the border gets narrower instead of
    // keeping its width.
    move(CContainerRecord::kBoxOffset, dx, width);
    move(CContainerRecord::kBoxOffset + 2, dy, height);
    move(CContainerRecord::kBoxOffset + 4, dx, width);
    move(CContainerRecord::kBoxOffset + 6, dy, height);
    for (CAreaVertex& v : m_vertices) {
        v.m_nX = Clamped(int64_t(v.m_nX) + dx, width);
        v.m_nY = Clamped(int64_t(v.m_nY) + dy, height);
    }
}
