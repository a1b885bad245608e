/*
 * Packs a projectile launch into 30 bytes and reads it back in the same order. The launcher must
 * exist for anything to be written, while the projectile's own target may be missing.
 */
#include "messages/world/message_launch_projectile.h"

#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"
#include "game/object_id_table.h"
#include "messages/message_elements.h"
#include "projectiles/missile.h"
#include "world/objects/game_entity.h"

void CMessageLaunchProjectile::Marshal(std::vector<uint8_t>& payload) const {
    // Cleared first, so the early return below leaves an empty payload.
    payload.clear();
    CByteWriter writer;
    if (!WriteTargetReference(writer, m_targetId)) return;
    writer.U16(m_nProjectile);
    // A projectile target that is gone travels as the reference of no object.
    WriteTargetReference(writer, m_nProjectileTargetId);
    // The casts keep the bits: -1 goes out as 0xFFFFFFFF and I32 reads it back as -1.
    writer.U32(uint32_t(m_nTargetX));
    writer.U32(uint32_t(m_nTargetY));
    writer.U32(uint32_t(m_nExtra));
    payload = writer.Take();
}

bool CMessageLaunchProjectile::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "launch-projectile message");
    if (!reader.Skip(kEnvelopeSize)) return false;
    // An unknown launcher still reads its 8 bytes and leaves -1.
    ReadTargetReference(reader, m_targetId);
    return reader.U16(m_nProjectile) && ReadOptionalTargetReference(reader, m_nProjectileTargetId) &&
           reader.I32(m_nTargetX) && reader.I32(m_nTargetY) && reader.I32(m_nExtra);
}
