/*
 * Carries three party messages between machines: a gold change, a reputation change and a creature
 * leaving the party. Marshal writes only the payload, while Unmarshal gets the whole packet, skips
 * the envelope and reads the fields back in the same order. Gold names no object; the other two
 * start with a target reference, and neither is refused merely because that target is unknown on
 * the receiving machine.
 */
#include "messages/world/message_add_party_gold.h"

#include <cstdint>

#include "core/app/vastel_hollin.h"
#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"
#include "game/vel_game.h"
#include "messages/message_elements.h"

CMessageAddPartyGold::CMessageAddPartyGold(int32_t amount, uint8_t mode, uint8_t feedback, int32_t sourceId,
                                           int32_t targetId)
    : CEngineMessage(sourceId, targetId), m_nAmount(amount), m_nMode(mode), m_bFeedback(feedback) {}

CMessageAddPartyGold::~CMessageAddPartyGold() = default;

// Without a game the message takes the ordinary route, kRouteAllRun.
int16_t CMessageAddPartyGold::GetRoute() const {
    const CVelGame* game = Game();
    return game != nullptr && game->m_bArenaMode != 0 ? kRouteLocal : kRouteAllRun;
}

// 4 + 1 + 1 bytes, the 6 of kPayloadSize; a new field must change both.
void CMessageAddPartyGold::Marshal(std::vector<uint8_t>& payload) const {
    CByteWriter writer;
    writer.I32(m_nAmount);
    writer.U8(m_nMode);
    writer.U8(m_bFeedback);
    payload = writer.Take();
}

bool CMessageAddPartyGold::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "party gold message");
    return reader.Skip(kEnvelopeSize) && reader.I32(m_nAmount) && reader.U8(m_nMode) && reader.U8(m_bFeedback);
}

CMessageChangeReputation::CMessageChangeReputation(int16_t change, int32_t sourceId, int32_t targetId)
    : CEngineMessage(sourceId, targetId), m_nChange(change) {}

CMessageChangeReputation::~CMessageChangeReputation() = default;

void CMessageChangeReputation::Marshal(std::vector<uint8_t>& payload) const {
    CByteWriter writer;
    WriteTargetReference(writer, m_targetId);
    writer.I16(m_nChange);
    payload = writer.Take();
}

bool CMessageChangeReputation::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "reputation message");
    if (!reader.Skip(kEnvelopeSize)) return false;
    // The leader need not be known here: the change is the party's.
    ReadTargetReference(reader, m_targetId);
    // The result of the reference read is ignored, but a packet too short for it still shows in
    // Failed(), so truncation is refused and an unknown leader is not.
    return AcceptRead(reader, !reader.Failed() && reader.I16(m_nChange) && ReadPayloadEnd(reader));
}

void CMessageLeaveParty::Marshal(std::vector<uint8_t>& payload) const {
    CByteWriter writer;
    WriteTargetReference(writer, m_targetId);
    payload = writer.Take();
}

bool CMessageLeaveParty::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "leave-party message");
    // An unmapped reference becomes target -1 and the packet is still accepted, so whatever uses
    // m_targetId must expect -1.
    return AcceptRead(reader, reader.Skip(kEnvelopeSize) && ReadKeptTargetReference(reader, m_targetId) &&
                                  ReadPayloadEnd(reader));
}
