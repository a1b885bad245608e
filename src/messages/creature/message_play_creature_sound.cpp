/*
 * Sends a creature's sound line by index and its text flag to the other machines, and reads them
 * back in the same order.
 */
#include "messages/creature/message_play_creature_sound.h"

#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"
#include "messages/message_elements.h"

void CMessagePlayCreatureSound::Marshal(std::vector<uint8_t>& payload) const {
    payload.clear();
    CByteWriter writer;
    if (!WriteTargetReference(writer, m_targetId)) return;
    writer.I32(m_nLine);
    writer.U8(m_bFlag);
    payload = writer.Take();
}

bool CMessagePlayCreatureSound::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "play-creature-sound message");
    // The fields take 8 + 4 + 1 = 13 bytes after the envelope; Fail is reached only when bytes are
    // left over.
    return AcceptRead(reader, reader.Skip(kEnvelopeSize) && ReadTargetReference(reader, m_targetId) &&
                                  reader.I32(m_nLine) && reader.U8(m_bFlag) &&
                                  (reader.Remaining() == 0 || reader.Fail("trailing bytes")));
}
