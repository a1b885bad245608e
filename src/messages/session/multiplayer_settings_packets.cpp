// The settings block "MS" that the host sends every player, and the requests with which the
// clients ask the host to change it.
#include <algorithm>
#include <vector>

#include "core/app/vastel_hollin.h"
#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"
#include "game/session/multiplayer_settings.h"
#include "game/vel_game.h"
#include "messages/session/multiplayer_messages.h"
#include "net/multiplayer_network.h"
#include "platform/engine_log.h"

namespace {

// Payload offsets count from here: the first value byte of a packet is packet[kEnvelope], and the
// offsets in the log lines include the envelope.
constexpr size_t kEnvelope = CMultiplayerMessages::kEnvelopeSize;
constexpr int kLead = CMultiplayerSettings::kPermissionLead;

CMultiplayerNetwork* Network() { return GetApplicationNetwork(); }

// True only when a session is active and this machine's role in it equals host, so
// InSession(false) means a client of a running session, not the lack of a session.
bool InSession(bool host) {
    const CMultiplayerNetwork* network = Network();
    return network != nullptr && network->IsSessionActive() && network->IsHost() == host;
}

// For the functions that work on either side. A true result also proves that Network() is not
// null.
bool InAnySession() {
    const CMultiplayerNetwork* network = Network();
    return network != nullptr && network->IsSessionActive();
}

// Points into the game object, so it is null while there is no game; the result has to be tested
// before its first use.
CMultiplayerSettings* Settings() {
    CVelGame* game = Game();
    return game != nullptr ? &game->m_multiplayerSettings : nullptr;
}

// Returns false after logging, so that a handler can report a bad field and leave in one
// statement. The offset is that of the field's first byte, counted from the start of the packet.
bool Dropped(const char* code, int slot, size_t offset, const char* what) {
    EngineLog("%s from slot %d: %s at byte offset %zu; dropped", code, slot, what, offset);
    return false;
}

// The packet is exactly its code's size, or it is dropped.
bool SizeIs(const char* code, int slot, std::span<const uint8_t> packet, size_t size) {
    if (packet.size() == size) return true;
    // The logged offset is the smaller of the two sizes: where a short packet ends, or where the
    // surplus of a long one begins. With 14 bytes expected, a packet of 10 logs 10 and one of 20
    // logs 14.
    EngineLog("%s from slot %d: %zu bytes, not %zu; dropped at byte offset %zu", code, slot, packet.size(), size,
              std::min(packet.size(), size));
    return false;
}

// For a sender without the right to ask, where Dropped is for bad contents; hence no byte offset.
bool Refused(const char* code, int slot, const char* why) {
    EngineLog("%s from slot %d: %s; ignored", code, slot, why);
    return false;
}

// Must hold before a character number from the wire is used as an index. Negative numbers fail the
// first half, so -1 is no way to say "none" here.
bool IsCharacter(int32_t character) { return character >= 0 && character < CMultiplayerSettings::kSlots; }

// The one value byte of "M9", "Mi" and "Mj": host from a player holding permission 6, client from
// the host. Which side this machine is comes back in host.
bool ReadOptionByte(const char* code, int slot, std::span<const uint8_t> packet, uint8_t& value, bool& host) {
    CMultiplayerSettings* settings = Settings();
    // Because settings is tested here, the callers may use Settings() without a test of their own
    // once this function has returned true.
    if (!InAnySession() || settings == nullptr) return false;
    host = Network()->IsHost();
    // From this point host is set even if the call fails, while value is written only on success.
    if (host ? !settings->GetPermission(slot, kLead) : !CMultiplayerMessages::IsFromHost(slot))
        return Refused(code, slot, host ? "no permission 6" : "not from the host's slot");
    if (!SizeIs(code, slot, packet, kEnvelope + 1)) return false;
    value = packet[kEnvelope];
    return true;
}

}  // namespace

// The whole block goes out each time, not just what changed. An empty name addresses everybody, so
// a caller whose name may turn out empty by accident has to test it first, as OnSettingsRequest
// does.
bool CMultiplayerMessages::SendMultiplayerSettings(const CTextString& name) {
    CMultiplayerSettings* settings = Settings();
    if (!InSession(true) || settings == nullptr) return false;
    std::vector<uint8_t> block;
    settings->MarshalToBuffer(block);
    return name.IsEmpty() ? SendToAll('M', 'S', block, true) : SendToPlayer(name, 'M', 'S', block);
}

// The payload is 4 + 4 + 1 = 9 bytes, the exact size OnPermission demands, so a field changed here
// must change there too. Player 0 selects the default permissions instead of a player's.
bool CMultiplayerMessages::SendPermissionRequest(uint32_t playerId, int32_t number, uint8_t value) {
    if (!InSession(false)) return false;
    CByteWriter writer;
    writer.U32(playerId);
    writer.I32(number);
    writer.U8(value);
    return SendToHost('M', 'p', writer.Data());
}

// Ten payload bytes, in the order OnCharacterOwner reads them. Player 0 asks for no owner: the
// host turns it into slot -1 without a lookup.
bool CMultiplayerMessages::SendCharacterOwnerRequest(int32_t character, uint32_t playerId, bool broadcast,
                                                     bool request) {
    if (!InSession(false)) return false;
    CByteWriter writer;
    writer.I32(character);
    writer.U32(playerId);
    writer.U8(broadcast ? 1 : 0);
    writer.U8(request ? 1 : 0);
    return SendToHost('M', 'c', writer.Data());
}

// No player id is sent, since the host judges the request by the slot it came from: that slot must
// own the character.
bool CMultiplayerMessages::SendCharacterReadyRequest(int32_t character, uint8_t ready) {
    if (!InSession(false)) return false;
    CByteWriter writer;
    writer.I32(character);
    writer.U8(ready);
    return SendToHost('M', 'r', writer.Data());
}

// The character takes 16 bits here, not 32 as in the owner and ready requests, which gives the 3
// payload bytes OnCharacterStatus checks for.
bool CMultiplayerMessages::SendCharacterStatusRequest(int16_t character, uint8_t code) {
    if (!InSession(false)) return false;
    CByteWriter writer;
    writer.I16(character);
    writer.U8(code);
    return SendToHost('M', 's', writer.Data());
}

// The id is sent although the host can tell the sender from the slot, because a player with
// permission 6 may name somebody else.
bool CMultiplayerMessages::SendPlayerListedRequest(uint32_t playerId, uint8_t listed) {
    if (!InSession(false)) return false;
    CByteWriter writer;
    writer.U32(playerId);
    writer.U8(listed);
    return SendToHost('M', 'y', writer.Data());
}

bool CMultiplayerMessages::SendSharedOptionRequest(uint8_t value) {
    const uint8_t payload[] = {value};
    // The session test stands first, so on the host or outside a session nothing is sent and the
    // result is false.
    return InSession(false) && SendToHost('M', '9', payload);
}

bool CMultiplayerMessages::SendImportSettingRequest(uint8_t mask) {
    const uint8_t payload[] = {mask};
    return InSession(false) && SendToHost('M', 'i', payload);
}

bool CMultiplayerMessages::SendListenToJoinRequest(uint8_t on) {
    const uint8_t payload[] = {on};
    return InSession(false) && SendToHost('M', 'j', payload);
}

// The host takes a number only if it is below the limit it already has, so this request can
// tighten the limits but not relax them.
bool CMultiplayerMessages::SendOptionLimits(int32_t first, int32_t second) {
    if (!InSession(false)) return false;
    CByteWriter writer;
    writer.I32(first);
    writer.I32(second);
    return SendToHost('M', '6', writer.Data());
}

bool CMultiplayerMessages::RequestPacketPD(int16_t partySlot, int playerSlot) {
    const CMultiplayerNetwork* network = Network();
    // This test covers a null network as well, so it has to come before the first use of the
    // pointer below.
    if (!InAnySession()) return false;
    const CTextString name = network->GetPlayerName(playerSlot);
    if (name.IsEmpty()) return false;
    CByteWriter writer;
    writer.I16(partySlot);
    return SendToPlayer(name, 'P', 'D', writer.Data());
}

bool CMultiplayerMessages::ReceiveMultiplayerSettings(int slot, std::span<const uint8_t> packet) {
    CMultiplayerSettings* settings = Settings();
    if (!InSession(false) || settings == nullptr) return false;
    if (!IsFromHost(slot)) return Refused("MS", slot, "not from the host's slot");
    constexpr size_t kSize = kEnvelope + CMultiplayerSettings::kMarshalSize;
    // A minimum, unlike the exact test of SizeIs: a longer packet is let through. Unmarshal is
    // then given the whole packet, envelope included.
    if (packet.size() < kSize) {
        EngineLog("MS from slot %d: %zu bytes, fewer than %zu; dropped at byte offset %zu", slot, packet.size(), kSize,
                  packet.size());
        return false;
    }
    return settings->Unmarshal(packet);
}

// No permission is needed: a player in a slot may ask, and the block goes to that player alone.
bool CMultiplayerMessages::OnSettingsRequest(int slot, std::span<const uint8_t> packet) {
    (void)packet;
    if (!InSession(true)) return false;
    const CTextString name = Network()->GetPlayerName(slot);
    // Without the test for an empty name, a request from a slot with no player would send the
    // block to everybody.
    return !name.IsEmpty() && SendMultiplayerSettings(name);
}

bool CMultiplayerMessages::OnCharacterOwner(int slot, std::span<const uint8_t> packet) {
    CMultiplayerSettings* settings = Settings();
    if (!InAnySession() || settings == nullptr) return false;
    CMultiplayerNetwork* network = Network();
    const bool host = network->IsHost();
    // The host obeys only a player holding permission 6, a client only the host. The test comes
    // before the contents are looked at, so a sender without the right gets no further.
    if (host ? !settings->GetPermission(slot, kLead) : !IsFromHost(slot))
        return Refused("Mc", slot, host ? "no permission 6" : "not from the host's slot");
    if (!SizeIs("Mc", slot, packet, kEnvelope + 10)) return false;
    CByteReader reader(packet.subspan(kEnvelope), "Mc");
    int32_t character = 0;
    uint32_t player = 0;
    uint8_t broadcast = 0, request = 0;
    reader.I32(character);
    reader.U32(player);
    reader.U8(broadcast);
    reader.U8(request);
    if (!IsCharacter(character)) return Dropped("Mc", slot, kEnvelope, "a character slot outside 0-5");
    if (!host) {
        // A client keeps the player id just as the host sent it; only the host turns ids into
        // slots and sends the block on.
        settings->StoreCharacterOwner(character, int32_t(player));
        return true;
    }
    const int target = player != 0 ? network->GetSlotOfPlayer(int32_t(player), false) : -1;
    settings->SetCharacterOwner(character, target, broadcast != 0, request != 0);
    // The empty name sends the block to every player, the asking one included, so all of them see
    // the new owner.
    SendMultiplayerSettings(CTextString());
    return true;
}

// Unlike a change of owner, this needs no permission 6 on the host: the sender has to own the
// character instead.
bool CMultiplayerMessages::OnCharacterReady(int slot, std::span<const uint8_t> packet) {
    CMultiplayerSettings* settings = Settings();
    if (!InAnySession() || settings == nullptr) return false;
    const bool host = Network()->IsHost();
    if (!host && !IsFromHost(slot)) return Refused("Mr", slot, "not from the host's slot");
    if (!SizeIs("Mr", slot, packet, kEnvelope + 5)) return false;
    CByteReader reader(packet.subspan(kEnvelope), "Mr");
    int32_t character = 0;
    uint8_t ready = 0;
    reader.I32(character);
    reader.U8(ready);
    if (!IsCharacter(character)) return Dropped("Mr", slot, kEnvelope, "a character slot outside 0-5");
    if (!host) {
        // Any nonzero byte is stored as 1, so the array holds just 0 or 1 from this path.
        settings->m_characterReady[character] = ready != 0 ? 1 : 0;
        return true;
    }
    // The range test above must come first, since the character number is handed on to the owner
    // lookup here.
    if (settings->GetCharacterOwnerSlot(character) != slot) return Refused("Mr", slot, "the character is not the sender's");
    settings->SetCharacterReady(character, ready != 0, false);
    SendMultiplayerSettings(CTextString());
    return true;
}

bool CMultiplayerMessages::OnCharacterStatus(int slot, std::span<const uint8_t> packet) {
    CMultiplayerSettings* settings = Settings();
    if (!InSession(true) || settings == nullptr) return false;
    if (!SizeIs("Ms", slot, packet, kEnvelope + 3)) return false;
    CByteReader reader(packet.subspan(kEnvelope), "Ms");
    int16_t character = 0;
    uint8_t code = 0;
    reader.I16(character);
    reader.U8(code);
    if (!IsCharacter(character)) return Dropped("Ms", slot, kEnvelope, "a character slot outside 0-5");
    // Widening the 16-bit number keeps its sign, so a negative one was already dropped by the
    // range test before this lookup.
    if (settings->GetCharacterOwnerSlot(character) != slot) return Refused("Ms", slot, "the character is not the sender's");
    // The asking player learns the outcome from the block.
    settings->SetCharacterStatus(character, code, false, true);
    return true;
}

bool CMultiplayerMessages::OnPermission(int slot, std::span<const uint8_t> packet) {
    CMultiplayerSettings* settings = Settings();
    if (!InAnySession() || settings == nullptr) return false;
    CMultiplayerNetwork* network = Network();
    const bool host = network->IsHost();
    if (host ? !settings->GetPermission(slot, kLead) : !IsFromHost(slot))
        return Refused("Mp", slot, host ? "no permission 6" : "not from the host's slot");
    if (!SizeIs("Mp", slot, packet, kEnvelope + 9)) return false;
    CByteReader reader(packet.subspan(kEnvelope), "Mp");
    uint32_t player = 0;
    int32_t number = 0;
    uint8_t value = 0;
    reader.U32(player);
    reader.I32(number);
    reader.U8(value);
    // Target -1 has one meaning from here on: the default permissions, which player 0 selects.
    const int target = player != 0 ? network->GetSlotOfPlayer(int32_t(player), true) : -1;
    // A player who is in no slot also gives -1. Without this test, a request about somebody who
    // has left would change the default permissions.
    if (player != 0 && target == -1) return Dropped("Mp", slot, kEnvelope, "a player in no slot");
    // The number comes from the wire and indexes m_permissions below, so it is checked before
    // either record is touched. Its offset is 4 because the player id fills the first four payload
    // bytes.
    if (number < 0 || number >= CPlayerPermissions::kPermissionCount)
        return Dropped("Mp", slot, kEnvelope + 4, "a permission outside 0-7");
    CPlayerPermissions& record = target == -1 ? settings->m_defaultPermissions : settings->m_slotPermissions[target];
    // The host goes through the settings object, while a client writes the host's decision
    // straight into the record.
    if (host) settings->SetPermission(target, number, value != 0, true);
    else record.SetPermission(number, value != 0);
    // When the change concerns this machine's own player, the game's copy follows. It is read back
    // from the record, not taken from value, so this has to stay after the change above.
    if (int32_t(player) == network->m_nOwnPlayerId && Game() != nullptr)
        Game()->m_defaultPermissions.SetPermission(number, record.m_permissions[number] != 0);
    return true;
}

bool CMultiplayerMessages::OnPlayerListed(int slot, std::span<const uint8_t> packet) {
    CMultiplayerSettings* settings = Settings();
    if (!InSession(true) || settings == nullptr) return false;
    if (!SizeIs("My", slot, packet, kEnvelope + 5)) return false;
    CByteReader reader(packet.subspan(kEnvelope), "My");
    uint32_t player = 0;
    uint8_t listed = 0;
    reader.U32(player);
    reader.U8(listed);
    // A player lists itself; only a leader may list or unlist another.
    const int32_t sender = Network()->GetPlayerIdOfSlot(slot);
    // A slot with no player has id 0 and is refused here, even if the packet itself names player
    // 0.
    if (sender == 0 || (int32_t(player) != sender && !settings->GetPermission(slot, kLead)))
        return Refused("My", slot, "another player's listing without permission 6");
    // Already as asked: the block answers the asking player alone.
    if (!settings->SetPlayerListed(int32_t(player), listed != 0, true)) SendMultiplayerSettings(Network()->GetPlayerName(slot));
    return true;
}

bool CMultiplayerMessages::OnSharedOption(int slot, std::span<const uint8_t> packet) {
    uint8_t value = 0;
    bool host = false;
    if (!ReadOptionByte("M9", slot, packet, value, host)) return false;
    // On the host the setter decides the result; a client stores the byte unchanged and reports
    // success.
    if (host) return Settings()->SetSharedOption(value);
    Settings()->m_nSharedOption = value;
    return true;
}

bool CMultiplayerMessages::OnImportSetting(int slot, std::span<const uint8_t> packet) {
    uint8_t value = 0;
    bool host = false;
    if (!ReadOptionByte("Mi", slot, packet, value, host)) return false;
    // Same split as for "M9": the host returns what the setter says, while a client overwrites its
    // field.
    if (host) return Settings()->SetImportSetting(value);
    Settings()->m_nImportSetting = value;
    return true;
}

bool CMultiplayerMessages::OnListenToJoin(int slot, std::span<const uint8_t> packet) {
    uint8_t value = 0;
    bool host = false;
    if (!ReadOptionByte("Mj", slot, packet, value, host)) return false;
    // Here the setter's outcome is not passed on: once the byte has been read, the result is true
    // on both sides.
    if (host) Settings()->SetListenToJoin(value, true);
    else Settings()->m_bListenToJoin = value;
    return true;
}

bool CMultiplayerMessages::OnOptionLimits(int slot, std::span<const uint8_t> packet) {
    CVelGame* game = Game();
    // Any player in a slot may send limits, without permission 6, since the comparisons below let
    // them only go down.
    if (!InSession(true) || game == nullptr || Network()->GetPlayerIdOfSlot(slot) == 0) return false;
    if (!SizeIs("M6", slot, packet, kEnvelope + 8)) return false;
    CByteReader reader(packet.subspan(kEnvelope), "M6");
    int32_t first = 0, second = 0;
    reader.I32(first);
    reader.I32(second);
    CGameOptions& options = game->m_options;
    bool changed = false;
    // Compared as signed numbers, so a negative second is below any limit that is zero or more and
    // replaces it.
    if (second < options.m_nSecondOptionLimit) {
        options.m_nSecondOptionLimit = second;
        changed = true;
    }
    // Compared as unsigned numbers, so -1 counts as 4294967295. With a limit of 30, a first of -1
    // changes nothing; with a limit of -1, a first of 30 is stored.
    if (uint32_t(first) < uint32_t(options.m_nFirstOptionLimit)) {
        options.m_nFirstOptionLimit = first;
        changed = true;
    }
    // The block goes out only if a limit moved; a request that lowers nothing still counts as
    // handled.
    if (changed) SendMultiplayerSettings(CTextString());
    return true;
}
