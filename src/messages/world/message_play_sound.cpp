/*
 * Builds, packs and unpacks the order to play a sound at an object. The flag is not part of the
 * payload, so it affects only the sender's choice of route.
 */
#include "messages/world/message_play_sound.h"

#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"
#include "game/object_id_table.h"
#include "media/sound/sound_sample.h"
#include "messages/message_elements.h"
#include "world/objects/game_entity.h"

CMessagePlaySound::CMessagePlaySound(const CResourceName& sound, bool flag, int32_t sourceId, int32_t targetId)
    : CEngineMessage(sourceId, targetId), m_sound(sound), m_bFlag(flag) {}

CMessagePlaySound::~CMessagePlaySound() = default;

// A six-letter name gives 17 bytes: reference 8, length 1, name 6, channel 1, reserved 1.
void CMessagePlaySound::Marshal(std::vector<uint8_t>& payload) const {
    CByteWriter writer;
    WriteTargetReference(writer, m_targetId);
    WriteResourceNameText(writer, m_sound);
    writer.U8(m_nChannel);
    writer.U8(m_nReserved);
    payload = writer.Take();
}

bool CMessagePlaySound::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "play-sound message");
    // Fail is reached only when bytes are left over, and then makes the whole read fail.
    return AcceptRead(reader, reader.Skip(kEnvelopeSize) && ReadOptionalTargetReference(reader, m_targetId) &&
                                  ReadResourceNameText(reader, m_sound) && reader.U8(m_nChannel) &&
                                  reader.U8(m_nReserved) && (reader.Remaining() == 0 || reader.Fail("trailing bytes")));
}
