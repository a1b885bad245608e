/*
 * Carries conversation and store screens to other machines, and answers whether an object's owner
 * is free to talk. The messages write their target first, and reading skips the envelope before
 * anything else. Except when entering conversation mode, a missing target is still written as a
 * reference to no object. The free check is separate from the messages: it picks one player's
 * interface state and compares it with the two conversation states.
 */
#include "messages/display/message_dialog_mode.h"

#include "core/app/vastel_hollin.h"
#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "messages/message_elements.h"
#include "net/multiplayer_network.h"
#include "world/objects/game_entity.h"

namespace {

constexpr int32_t kWatchedConversation = 386;
constexpr int32_t kOwnConversation = 1282;

// The target reference alone, which may name nothing here.
bool ReadTargetOnly(std::span<const uint8_t> packet, const char* name, int32_t& targetId) {
    CByteReader reader(packet, name);
    if (!AcceptRead(reader, reader.Skip(CEngineMessage::kEnvelopeSize))) return false;
    // The result is dropped on purpose: an object unknown here leaves the target as it was and is
    // no error.
    ReadTargetReference(reader, targetId);
    return AcceptRead(reader, ReadPayloadEnd(reader));
}

}  // namespace

void CMessageEnterDialogMode::Marshal(std::vector<uint8_t>& payload) const {
    payload.clear();
    CByteWriter writer;
    // Entering needs a creature to speak to, so without one the payload stays empty.
    if (!WriteTargetReference(writer, m_targetId)) return;
    payload = writer.Take();
}

bool CMessageEnterDialogMode::Unmarshal(std::span<const uint8_t> packet) {
    return ReadTargetOnly(packet, "enter-dialog-mode message", m_targetId);
}

void CMessageEndDialog::Marshal(std::vector<uint8_t>& payload) const {
    CByteWriter writer;
    WriteTargetReference(writer, m_targetId);
    writer.U8(m_bDialogStepped);
    payload = writer.Take();
}

bool CMessageEndDialog::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "end-dialog message");
    if (!AcceptRead(reader, reader.Skip(kEnvelopeSize))) return false;
    ReadTargetReference(reader, m_targetId);
    // Failed() tells a truncated reference, which ends the read, from one that is complete but
    // names nothing here, which is accepted.
    return AcceptRead(reader, !reader.Failed() && reader.U8(m_bDialogStepped) && ReadPayloadEnd(reader));
}

void CMessageStartStore::Marshal(std::vector<uint8_t>& payload) const {
    CByteWriter writer;
    WriteTargetReference(writer, m_targetId);
    WriteResourceNameText(writer, m_store);
    // The two specifiers have the same layout, so only their order tells proprietor from customer.
    WriteSpecifierRecord(writer, m_first);
    WriteSpecifierRecord(writer, m_second);
    payload = writer.Take();
}

bool CMessageStartStore::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "start-store message");
    if (!AcceptRead(reader, reader.Skip(kEnvelopeSize))) return false;
    ReadTargetReference(reader, m_targetId);
    return AcceptRead(reader, !reader.Failed() && ReadResourceNameText(reader, m_store) &&
                                  ReadSpecifierRecord(reader, m_first) && ReadSpecifierRecord(reader, m_second) &&
                                  ReadPayloadEnd(reader));
}

void CMessageEndStore::Marshal(std::vector<uint8_t>& payload) const {
    CByteWriter writer;
    WriteTargetReference(writer, m_targetId);
    payload = writer.Take();
}

bool CMessageEndStore::Unmarshal(std::span<const uint8_t> packet) {
    return ReadTargetOnly(packet, "end-store message", m_targetId);
}

// Outside a session only the first entry counts and the object is never looked up. In a session,
// an owner in slot 1 with modes {0, 386, ...} gives false, while an owner in slot 0 gives true.
bool IsObjectOwnerModeFree(std::span<const int32_t, 6> modes, int32_t objectId) {
    int32_t mode = modes[0];
    if (IsApplicationSessionActive()) {
        const CGameEntity* object = FindObjectById(objectId);
        if (object == nullptr) return false;
        const int slot = GetApplicationNetwork()->GetSlotOfPlayer(object->m_ownerPlayerId, true);
        // Keeps the index inside the six entries; an owner without a slot counts as not free.
        if (slot < 0 || slot >= int(modes.size())) return false;
        mode = modes[size_t(slot)];
    }
    return mode != kOwnConversation && mode != kWatchedConversation;
}

bool IsObjectOwnerModeFree(int32_t objectId) {
    const CVelGame* game = Game();
    // With no game there is no state table to read, so the answer is true.
    if (game == nullptr) return true;
    return IsObjectOwnerModeFree(std::span<const int32_t, 6>(game->m_aPlayerModes), objectId);
}
