// A whole party member between machines: the request ("PD") to a player for a party slot and that
// player's answer ("Pd"): the saved-game character record, the creature file image, the member's
// own variables and its biography.
#include <algorithm>
#include <memory>
#include <string>

#include "core/app/vastel_hollin.h"
#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "game/saves/game_file_layout.h"
#include "game/session/multiplayer_settings.h"
#include "game/session/remote_id_map.h"
#include "game/vel_game.h"
#include "messages/session/multiplayer_messages.h"
#include "net/multiplayer_network.h"
#include "platform/engine_log.h"
#include "resources/text/string_overrides.h"
#include "resources/text/string_table.h"
#include "rules/creature_stats.h"

namespace {

constexpr int kPartySlots = 6;
// Each party slot has its own reference counted from here, so slot 2 uses 0xF0000D + 2 = 0xF0000F.
constexpr int32_t kFirstBiographyReference = 0xF0000D;
// The image follows the slot, the present byte and the record: its offset from the payload's start.
constexpr uint32_t kImageOffset = 2 + 1 + gamefile::kCharacterRecordSize;
constexpr int kStatusJoined = 11;
constexpr int kStatusLeft = 12;
constexpr int32_t kSendingCaption = 0xF001F5;
constexpr int kProgressPerCharacter = 500000;

// Null both without a network object and outside a session, so callers need one test for the two.
CMultiplayerNetwork* SessionNetwork() {
    CMultiplayerNetwork* network = GetApplicationNetwork();
    return network != nullptr && network->IsSessionActive() ? network : nullptr;
}

// The range is tested before the array is indexed, so a slot outside 0 to 5 gives null just as a
// slot whose creature is not found does.
CGameSprite* MemberOfSlot(const CVelGame& game, int slot) {
    return slot >= 0 && slot < kPartySlots ? FindCreatureById(game.m_aPartyIds[slot]) : nullptr;
}

// Looks the text up among the override strings under the reference kept in the creature's sound
// set; without an application the text stays empty.
CTextString MemberBiography(const CGameSprite& creature) {
    CTextString text;
    if (g_pVastelHollin != nullptr)
        g_pVastelHollin->GetStringTable().GetOverrides().Get(
            int32_t(creature.m_storedStats.m_soundSet[CCreatureBaseStats::kBiographyEntry]), text);
    return text;
}

// The result is false by design, so a failing read can log and leave in a single return.
bool DropCharacter(const CByteReader& reader, int slot) {
    EngineLog("Pd from slot %d: %s; dropped", slot, reader.Error().c_str());
    return false;
}

}  // namespace

// The payload is the slot, the present byte, the record, the creature image, the counted variables
// and the biography with its length. ReadCharacterData takes them in this order, so the two must
// change together. A null creature ends the payload after three bytes, which tells the receiver
// that the slot is empty.
std::vector<uint8_t> CMultiplayerMessages::WriteCharacterData(int16_t slot, CGameSprite* creature) {
    CByteWriter w;
    w.I16(slot);
    w.U8(creature != nullptr ? 1 : 0);
    if (creature == nullptr) return w.Take();
    gamefile::SCharacterRecord record;
    std::vector<uint8_t> image;
    creature->FillSavedCharacterRecord(record, 0, image);
    // Both fields are set once the image exists, because its size is known only then, and before
    // the record is written. The offset counts from the payload's start: 2 bytes of slot, 1
    // present byte and a 352-byte record make 355.
    record.m_nCreatureOffset = kImageOffset;
    record.m_nCreatureSize = uint32_t(image.size());
    record.Write(w);
    w.Bytes(image);
    std::unique_ptr<CVariableRecord[]> records;
    int16_t count = 0;
    if (creature->m_localVariables != nullptr) creature->m_localVariables->ExportRecords(records, count);
    // A negative count is written as zero, and the loop below then writes no record either, so the
    // count and the records agree.
    w.U16(uint16_t(std::max<int16_t>(count, 0)));
    for (int16_t i = 0; i < count; ++i) records[size_t(i)].Write(w);
    const CTextString biography = MemberBiography(*creature);
    w.I32(biography.GetLength());
    w.Bytes(biography.c_str(), size_t(biography.GetLength()));
    return w.Take();
}

bool CMultiplayerMessages::ReadCharacterData(std::span<const uint8_t> packet, int slot, SCharacterData& out) {
    CByteReader r(packet, "\"Pd\"");
    // Clears what an earlier read left, so fields not reached by this packet hold their defaults.
    // On failure the fields read so far stay filled, so the result has to be checked before the
    // data is used.
    out = SCharacterData();
    // Moves back to the field at fault before failing, since the reader has by then already passed
    // it.
    const auto failAt = [&](size_t at, const char* what) {
        r.Seek(at);
        r.Fail(what);
        return DropCharacter(r, slot);
    };
    if (!r.Seek(kEnvelopeSize) || !r.I16(out.m_nSlot) || !r.U8(out.m_bPresent)) return DropCharacter(r, slot);
    if (out.m_nSlot < 0 || out.m_nSlot >= kPartySlots)
        return failAt(kEnvelopeSize, "party slot outside 0-5");
    // The slot takes two bytes, which puts the present byte at offset 2 behind the envelope.
    if (out.m_bPresent > 1) return failAt(kEnvelopeSize + 2, "present is neither 0 nor 1");
    // An empty slot is valid only when nothing follows it. Otherwise the comma expression records
    // the fault first and then gives the false of DropCharacter.
    if (out.m_bPresent == 0)
        return r.Remaining() == 0 || (r.Fail("bytes after an empty slot"), DropCharacter(r, slot));
    // Kept for two uses: placing the errors in the record's fields, and copying the record's raw
    // bytes further down.
    const size_t recordAt = r.Offset();
    gamefile::SCharacterRecord record;
    if (!record.Read(r)) return DropCharacter(r, slot);
    // The sender's offset and size must name exactly the image after the record, inside the packet.
    if (record.m_nCreatureOffset != kImageOffset)
        return failAt(recordAt + 4, "creature offset is not 355");
    // This check is what lets the View below go without a test of its own result.
    if (record.m_nCreatureSize > r.Remaining())
        return failAt(recordAt + 8, "creature size runs past the packet");
    std::span<const uint8_t> image;
    r.View(record.m_nCreatureSize, image);
    out.m_image.assign(image.begin(), image.end());
    // The record is kept as raw bytes, and ReceiveCharacterData reads it again from this copy.
    out.m_record.assign(packet.begin() + std::ptrdiff_t(recordAt),
                        packet.begin() + std::ptrdiff_t(recordAt + gamefile::kCharacterRecordSize));
    uint16_t variables = 0;
    // The count is the sender's and can be as high as 65535, so the table is measured against the
    // packet before memory is taken for it.
    if (!r.U16(variables) || !r.CheckTable(r.Offset(), variables, CVariableRecord::kSize, "variable records"))
        return DropCharacter(r, slot);
    out.m_variables.resize(variables);
    for (CVariableRecord& v : out.m_variables)
        if (!v.Read(r)) return DropCharacter(r, slot);
    int32_t length = 0;
    const size_t lengthAt = r.Offset();
    if (!r.I32(length)) return DropCharacter(r, slot);
    // The biography is the last field, so its length must match what is left. The negative test
    // comes before the cast, which would make a negative length huge.
    if (length < 0 || size_t(length) != r.Remaining())
        return failAt(lengthAt, "biography length is not the rest of the packet");
    std::span<const uint8_t> text;
    r.View(size_t(length), text);
    // The text is later passed on as a C string, which a zero would cut short. The reader stands
    // behind the text by now, so its size is taken off again: a 10-byte text ending at offset 500
    // with a zero at index 4 is reported at 490 + 4 = 494.
    if (const auto zero = std::find(text.begin(), text.end(), uint8_t(0)); zero != text.end())
        return failAt(r.Offset() - text.size() + size_t(zero - text.begin()), "biography holds a zero byte");
    out.m_biography.assign(text.begin(), text.end());
    return true;
}

bool CMultiplayerMessages::SendCharacterData(const CTextString& name, int16_t slot, bool present) {
    const CVelGame* game = Game();
    if (SessionNetwork() == nullptr || game == nullptr) return false;
    // The present byte follows the creature found, not the argument alone: asking for a present
    // member in a slot without a creature still sends the three-byte empty answer.
    const std::vector<uint8_t> payload = WriteCharacterData(slot, present ? MemberOfSlot(*game, slot) : nullptr);
    return SendToPlayer(name, 'P', 'd', payload);
}

void CMultiplayerMessages::SendCharacterToPlayers(bool all, int slot, bool progress) {
    CMultiplayerNetwork* network = SessionNetwork();
    CVelGame* game = Game();
    if (network == nullptr || game == nullptr) return;
    CVastelHollin* app = g_pVastelHollin;
    bool shown = false;
    // One loop serves both modes. With all set it runs through slots 0 to 5; otherwise it starts
    // at the given slot and the last condition ends it after one pass. A single slot of -1 or 6
    // gives no pass.
    for (int s = all ? 0 : slot; s >= 0 && s < kPartySlots && (all || s == slot); ++s) {
        if (MemberOfSlot(*game, s) == nullptr) continue;
        const int owner = game->m_multiplayerSettings.GetCharacterOwnerSlot(s);
        // The host sends members of any owner, a client only those its own player owns.
        if (owner != network->m_nOwnSlot && !network->IsHost()) continue;
        // The progress display starts with the first member that passes the tests above, so a call
        // with nothing to send never shows it.
        if (progress && !shown && app != nullptr) {
            shown = true;
            app->m_waitState.m_bProgressShown = 1;
            app->m_waitState.m_nProgressCaption = kSendingCaption;
        }
        for (int player = 0; player < CMultiplayerNetwork::kPlayerSlots; ++player) {
            // Skips this machine and the slots without a connected player, so each remaining
            // player gets a packet of its own.
            if (player == network->m_nOwnSlot || network->m_playerConnected[player] == 0) continue;
            const CTextString name = network->GetPlayerName(player);
            if (!name.IsEmpty()) SendCharacterData(name, int16_t(s), true);
        }
        // Counted once for each member, however many players received it.
        if (progress && app != nullptr) app->m_waitState.m_nProgressDone += kProgressPerCharacter;
    }
    if (shown && app != nullptr) {
        app->m_waitState.m_bProgressShown = 0;
        app->m_waitState.Clear();
    }
}

// Works in two ways. With wait set, a client asks the host, stays here until the answer arrives
// and applies it, and playerSlot is not used. Without it the given player is asked, and true means
// only that the request was sent.
bool CMultiplayerMessages::RequestPacketPD(int16_t partySlot, bool wait, int playerSlot) {
    CMultiplayerNetwork* network = SessionNetwork();
    if (network == nullptr) return false;
    // The waiting form asks the host's slot, so on the host it would wait for an answer from
    // itself.
    if (wait && network->IsHost()) return false;
    const CTextString name = network->GetPlayerName(wait ? network->m_nHostSlot : playerSlot);
    if (name.IsEmpty()) return false;
    CByteWriter writer;
    writer.I16(partySlot);
    if (!SendToPlayer(name, 'P', 'D', writer.Data())) return false;
    if (!wait) return true;
    // No time-out of its own: the host answers, or the session ends.
    for (;;) {
        ServiceNetwork();
        // Tested after the network service and before the queue, so a session that ended meanwhile
        // returns false even when an answer is queued; without this test the loop could run
        // forever.
        if (!network->IsSessionActive()) return false;
        if (network->HasMessage(name, 'P', 'd')) break;
        ServiceRequestsWhileWaiting();
    }
    std::vector<uint8_t> packet;
    int32_t sender = 0;
    if (!network->TakeMessage(name, 'P', 'd', sender, packet)) return false;
    // The packet was taken by the host's name, so the host's slot is what the ownership check gets
    // as the sender.
    return ReceiveCharacterData(network->m_nHostSlot, packet);
}

bool CMultiplayerMessages::OnCharacterRequest(int slot, std::span<const uint8_t> packet) {
    CMultiplayerNetwork* network = SessionNetwork();
    const CVelGame* game = Game();
    if (network == nullptr || game == nullptr) return false;
    CByteReader r(packet, "\"PD\"");
    int16_t partySlot = 0;
    // The payload must be exactly the two-byte party slot. The range test also keeps a bad slot
    // from being answered as an empty one.
    if (!r.Seek(kEnvelopeSize) || !r.I16(partySlot) || r.Remaining() != 0 || partySlot < 0 || partySlot >= kPartySlots) {
        EngineLog("PD from slot %d: %zu bytes or a party slot outside 0-5 at byte offset %zu; dropped", slot,
                  packet.size(), kEnvelopeSize);
        return false;
    }
    const CTextString sender = network->GetPlayerName(slot);
    if (sender.IsEmpty()) return false;
    // An empty slot is answered too, with the present byte 0, because a client in the waiting form
    // of RequestPacketPD leaves its loop only for an answer or the session's end.
    return SendCharacterData(sender, partySlot, MemberOfSlot(*game, partySlot) != nullptr);
}

bool CMultiplayerMessages::ReceiveCharacterData(int slot, std::span<const uint8_t> packet) {
    CMultiplayerNetwork* network = SessionNetwork();
    CVelGame* game = Game();
    if (network == nullptr || game == nullptr) return false;
    SCharacterData data;
    if (!ReadCharacterData(packet, slot, data)) return false;
    CMultiplayerSettings& settings = game->m_multiplayerSettings;
    // Only the host or the member's own player speaks for it; the slot is the router's, not a byte
    // of the packet.
    const int32_t sender = network->GetPlayerIdOfSlot(slot);
    // Reading comes before this check because the owner is looked up by the packet's party slot,
    // which ReadCharacterData has already held to 0 to 5. A player id of 0 is refused even before
    // the host test.
    if (sender == 0 || (!IsFromHost(slot) && sender != settings.m_characterOwners[data.m_nSlot])) {
        EngineLog("Pd from slot %d: party slot %d is not the sender's; ignored", slot, int(data.m_nSlot));
        return false;
    }
    const bool host = network->IsHost();
    if (data.m_bPresent == 0) {
        game->RemoveCharacterFromSlot(data.m_nSlot);
        // The host records that the member left. A client whose settings show status 1 for the
        // slot asks the host for it instead, without waiting, as this may itself run inside a
        // wait.
        if (host) settings.SetCharacterStatus(data.m_nSlot, kStatusLeft, true, false);
        else if (settings.GetCharacterStatus(data.m_nSlot) == 1)
            RequestPacketPD(data.m_nSlot, false, network->m_nHostSlot);
        return true;
    }
    CByteReader recordReader(data.m_record, "Pd record");
    gamefile::SCharacterRecord record;
    // The result needs no test: ReadCharacterData has already read these same bytes as a record.
    record.Read(recordReader);
    const std::string source = "creature of party slot " + std::to_string(data.m_nSlot) + " from slot " +
                               std::to_string(slot);
    // From here to the end of ApplySavedCharacterRecord the object-id table must neither map nor
    // announce the copy. Every way out in between has to lower the flag, or later local objects
    // would be treated as remote ones.
    m_bBuildingRemoteObject = true;
    // Only the low four bits of the facing are used, which keeps it within 0 to 15: 0x13 gives 3.
    CGameSprite* creature = CGameSprite::Create(data.m_image, 0, CGameSprite::kNeverRemoved, 0, 0, 0x7FFFFFFF, -1, -1,
                                                int32_t(record.m_nFacing & 0xF), 1, source);
    // The member so far is still in its slot at this point, so an image that does not build leaves
    // the party as it was.
    if (creature == nullptr) {
        m_bBuildingRemoteObject = false;
        EngineLog("Pd from slot %d: the creature image of party slot %d does not build; dropped", slot,
                  int(data.m_nSlot));
        return false;
    }
    creature->SetResRef(CResourceName(record.GetCreatureResRef()));
    // The slot's member so far gives way to the one received.
    if (game->m_aPartyIds[data.m_nSlot] != -1) game->RemoveCharacterFromSlot(data.m_nSlot);
    game->SetPartyOrderSlot(data.m_nSlot, creature->m_id);
    // The host marks the slot taken before the slots close up, which keep only taken slots.
    if (host) settings.SetCharacterStatus(data.m_nSlot, kStatusJoined, true, false);
    game->RebuildPartySlots();
    // The slots keep only those the settings show taken: a member for a slot free here goes again.
    if (game->FindCharacterSlot(creature->m_id) == -1) {
        // The flags change over here: building is finished, and the removal below must not be
        // announced, as the object belongs to another player.
        m_bBuildingRemoteObject = false;
        m_bRemovingRemoteObject = true;
        creature->RemoveAndDelete();
        m_bRemovingRemoteObject = false;
        EngineLog("Pd from slot %d: party slot %d is not taken here; dropped", slot, int(data.m_nSlot));
        return false;
    }
    // Applied only once the creature has kept its place in the party, and still under the building
    // flag.
    creature->ApplySavedCharacterRecord(record, false, false);
    m_bBuildingRemoteObject = false;
    // The sender's machine holds the member; its id there comes with the party list.
    creature->m_ownerPlayerId = sender;
    creature->m_ownerObjectId = -1;
    if (creature->m_localVariables != nullptr)
        for (CVariableRecord& v : data.m_variables) creature->m_localVariables->Add(v);
    // An empty biography leaves the creature's reference and the override strings untouched.
    if (!data.m_biography.empty() && g_pVastelHollin != nullptr) {
        const int32_t reference = kFirstBiographyReference + data.m_nSlot;
        creature->m_storedStats.m_soundSet[CCreatureBaseStats::kBiographyEntry] = uint32_t(reference);
        CStringOverrides& overrides = g_pVastelHollin->GetStringTable().GetOverrides();
        // The reference belongs to the party slot, not to the creature, so a text left by the
        // slot's earlier member is taken out before the new one is set.
        overrides.Remove(reference);
        overrides.Set(reference, data.m_biography.c_str());
    }
    // The place is looked up by id because RebuildPartySlots may have moved the member from the
    // slot named in the packet. A negative place means there is no portrait to refresh, which is
    // not a failure.
    const int place = game->GetPortraitSlotOfId(creature->m_id);
    if (place >= 0) game->RefreshPortraitOnScreens(place);
    return true;
}
