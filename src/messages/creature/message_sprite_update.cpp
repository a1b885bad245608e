/*
 * Reports a creature's position, facing and area to the other players. Marshal takes these from
 * the live creature, not from the values stored at construction, so the payload shows the moment
 * of sending. A 16-bit mask after the target reference tells which groups follow. The groups carry
 * no tags, so Unmarshal must step through them in one fixed order, keeping position, facing and
 * area and skipping the others by size.
 */
#include "messages/creature/message_sprite_update.h"

#include <cctype>
#include <cstdlib>
#include <string>

#include "core/app/vastel_hollin.h"
#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"
#include "core/types/text_string.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "messages/message_elements.h"
#include "resources/names/resource_name.h"
#include "world/area/game_area.h"

namespace {

// Reads a group of n bytes the message does not keep yet.
bool SkipGroup(CByteReader& reader, size_t bytes) { return reader.Skip(bytes); }

}  // namespace

// The group mask and area name keep their defaults here; Marshal writes its own mask and looks the
// area up.
CMessageSpriteUpdate::CMessageSpriteUpdate(const CGameSprite& creature, int32_t sourceId, int32_t targetId)
    : CEngineMessage(sourceId, targetId), m_nX(creature.m_pos.x), m_nY(creature.m_pos.y),
      m_nFacing(uint16_t(creature.m_nFacing)) {}

CMessageSpriteUpdate::~CMessageSpriteUpdate() = default;

void CMessageSpriteUpdate::Marshal(std::vector<uint8_t>& payload) const {
    payload.clear();
    const CGameSprite* creature = FindCreatureById(m_targetId);
    if (creature == nullptr) return;
    CByteWriter writer;
    if (!WriteTargetReference(writer, m_targetId)) return;
    // The mask is 0x0002 + 0x0200 + 0x0400 = 0x0602. The groups written below must match it and
    // follow the order in which Unmarshal tests them.
    writer.U16(kGroupPosition | kGroupFacing | kGroupArea);
    writer.I32(creature->m_pos.x);
    writer.I32(creature->m_pos.y);
    writer.U16(uint16_t(creature->m_nFacing));
    // A creature in no area still sends a name, since the mask promises an area group.
    const CTextString area = creature->m_pArea != nullptr ? creature->m_pArea->m_resName.GetText() : CTextString(kNoArea);
    WriteShortText(writer, area);
    payload = writer.Take();
}

bool CMessageSpriteUpdate::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "creature update message");
    if (!reader.Skip(kEnvelopeSize) || !ReadTargetReference(reader, m_targetId) || !reader.U16(m_nGroups)) return false;
    if ((m_nGroups & kGroupPath) != 0) {
        int16_t length = 0;
        // A negative length is refused before the cast to size_t, which would turn it into a huge
        // count. A length of 3 skips 12 + 2 + 8 + 1 = 23 bytes.
        if (!reader.I16(length) || length < 0) return false;
        // Cells, path position, destination and move scale.
        if (!SkipGroup(reader, size_t(length) * 4 + 2 + 8 + 1)) return false;
    }
    if ((m_nGroups & kGroupPosition) != 0 && !(reader.I32(m_nX) && reader.I32(m_nY))) return false;
    // Wire order is not bit order: sequence (0x0100) and facing (0x0200) come before the state
    // flags (0x0004). Sorting these tests by bit would misread the groups after them.
    if ((m_nGroups & kGroupSequence) != 0 && !SkipGroup(reader, 2)) return false;
    if ((m_nGroups & kGroupFacing) != 0 && !reader.U16(m_nFacing)) return false;
    if ((m_nGroups & kGroupStateFlags) != 0 && !SkipGroup(reader, 4)) return false;
    if ((m_nGroups & kGroupHitPoints) != 0 && !SkipGroup(reader, 4)) return false;
    if ((m_nGroups & kGroupStats) != 0 && !SkipGroup(reader, 10)) return false;
    if ((m_nGroups & kGroupIcons) != 0) {
        int16_t count = 0;
        if (!reader.I16(count) || count < 0 || !SkipGroup(reader, size_t(count) * 4)) return false;
    }
    if ((m_nGroups & kGroupIdentity) != 0 && !SkipGroup(reader, 5)) return false;
    if ((m_nGroups & kGroupValues) != 0 && !SkipGroup(reader, 11)) return false;
    if ((m_nGroups & kGroupArea) != 0) {
        // A peer's name goes into resource names: longer ones are refused.
        if (!ReadShortText(reader, m_sArea) || m_sArea.GetLength() > CResourceName::kLength) return false;
    }
    return true;
}
