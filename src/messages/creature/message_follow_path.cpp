/*
 * Carries a creature's path as a list of cells together with its area name, start cell, position
 * and destination. The constructor takes its own copy of the cells; Marshal writes the fixed
 * fields and then the cells, and Unmarshal rebuilds the array from them. Both the constructor and
 * Unmarshal set the length only once an array of that many cells is in place.
 */
#include "messages/creature/message_follow_path.h"

#include <algorithm>
#include <cstdlib>

#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"
#include "creature/game_sprite.h"
#include "messages/message_elements.h"
#include "world/area/game_area.h"
#include "world/paths/path_grid.h"

CMessageFollowPath::CMessageFollowPath(int32_t startCell, const uint32_t* cells, int32_t length, int32_t pathPosition,
                                       int32_t destinationX, int32_t destinationY, int32_t sourceId, int32_t targetId)
    : CEngineMessage(sourceId, targetId), m_nStartCell(startCell) {
    m_destination[0] = destinationX;
    m_destination[1] = destinationY;
    // Without cells the path fields are left alone, so the given position is dropped too.
    if (length >= 1 && cells != nullptr) {
        m_pPath.reset(new uint32_t[size_t(length)]);
        std::copy(cells, cells + length, m_pPath.get());
        m_nPathLength = length;
        m_nPathPosition = pathPosition;
    }
    // The area is the one the creature stands in when the message is made, not when it is sent.
    const CGameSprite* creature = FindCreatureById(targetId);
    m_areaName = creature != nullptr && creature->m_pArea != nullptr ? creature->m_pArea->m_resName
                                                                     : CResourceName("NO_AREA");
}

CMessageFollowPath::~CMessageFollowPath() = default;

void CMessageFollowPath::Marshal(std::vector<uint8_t>& payload) const {
    payload.clear();
    // The length field is 16 bits: a longer path is not sent cut short.
    if (m_nPathLength < 0 || m_nPathLength > 0xFFFF) return;
    CByteWriter writer;
    if (!WriteTargetReference(writer, m_targetId)) return;
    WriteResourceNameText(writer, m_areaName);
    writer.I32(m_nStartCell);
    writer.U16(uint16_t(m_nPathLength));
    writer.I16(int16_t(m_nPathPosition));
    writer.I32(m_destination[0]);
    writer.I32(m_destination[1]);
    // For an empty path the loop does not run, so the absent array is not touched.
    for (int32_t i = 0; i < m_nPathLength; ++i) writer.U32(m_pPath[size_t(i)]);
    payload = writer.Take();
}

bool CMessageFollowPath::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "path message");
    uint16_t length = 0;
    int16_t position = 0;
    if (!reader.Skip(kEnvelopeSize) || !ReadTargetReference(reader, m_targetId) ||
        !ReadResourceNameText(reader, m_areaName) || !reader.I32(m_nStartCell) || !reader.U16(length) ||
        !reader.I16(position) || !reader.I32(m_destination[0]) || !reader.I32(m_destination[1]))
        return false;
    // The cells must all be there before anything is allocated for them.
    std::span<const uint8_t> cells;
    // The length is widened before it is multiplied; 3 cells need 12 bytes.
    if (!reader.View(size_t(length) * 4, cells)) return false;
    // An earlier path is dropped only now, once the packet has proved long enough.
    m_pPath.reset();
    m_nPathLength = 0;
    m_nPathPosition = 0;
    if (length == 0) return true;
    m_pPath.reset(new uint32_t[length]);
    CByteReader cellReader(cells, "path message cells");
    // The view holds exactly four bytes for each cell, so these reads cannot run short.
    for (uint16_t i = 0; i < length; ++i) cellReader.U32(m_pPath[i]);
    m_nPathLength = length;
    m_nPathPosition = position;
    return true;
}
