// The synchronisation barrier, the progress record every player shows while waiting, the client
// time-out, the removal of players and the version check of a joining player.
#include <SDL_log.h>
#include <SDL_timer.h>

#include <algorithm>
#include <string>

#include "core/app/frame_rate.h"
#include "core/app/vastel_hollin.h"
#include "core/settings/options_store.h"
#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"
#include "core/types/text_string.h"
#include "messages/session/multiplayer_messages.h"
#include "game/session/multiplayer_settings.h"
#include "game/vel_game.h"
#include "net/multiplayer_network.h"
#include "platform/engine_log.h"
#include "platform/version.h"

// Gives the network a turn from inside a wait, and does nothing when there is no network object.
void CMultiplayerMessages::ServiceNetwork() {
    if (CMultiplayerNetwork* network = GetApplicationNetwork()) network->Update();
}

// Milliseconds in 32 bits, which wrap to zero after about 49.7 days. Compare times by unsigned
// subtraction, not by asking which is larger.
uint32_t CMultiplayerMessages::GetWaitTime() { return SDL_GetTicks(); }

// Kind 'S' travels from a client to the host; any other kind goes out to all. FirstMissingSlot
// relies on the same split when it decides whose signal is due.
bool CMultiplayerMessages::SendSyncSignal(uint8_t kind, uint8_t value) {
    if (!IsApplicationSessionActive()) return false;
    const uint8_t payload[] = {kind, value};
    return kind == 'S' ? SendToHost('S', 'S', payload) : SendToAll('S', 'S', payload);
}

// Adds at the tail of a ring in which head equal to tail means empty, so it holds at most
// kSyncRecords - 1 records. In a ring of 4, the fourth record added pushes out the first.
void CMultiplayerMessages::AppendSyncRecord(int slot, uint8_t kind, uint8_t value) {
    m_syncSlots[m_nSyncTail] = uint8_t(slot);
    m_syncKinds[m_nSyncTail] = kind;
    m_syncValues[m_nSyncTail] = value;
    m_nSyncTail = uint8_t((m_nSyncTail + 1) % kSyncRecords);
    // A full ring gives up its oldest record rather than look empty.
    if (m_nSyncTail == m_nSyncHead) {
        // The entry is also marked free, because ClearSyncRecords walks the whole array and would
        // otherwise bring the dropped record back.
        m_syncSlots[m_nSyncHead] = kFreeRecord;
        m_syncKinds[m_nSyncHead] = m_syncValues[m_nSyncHead] = 0;
        m_nSyncHead = uint8_t((m_nSyncHead + 1) % kSyncRecords);
    }
}

bool CMultiplayerMessages::OnSyncSignal(int slot, std::span<const uint8_t> packet) {
    // The slot is stored in one byte, so it has to be in range before the cast; -1 would become
    // 255.
    if (!IsApplicationSessionActive() || slot < 0 || slot >= CMultiplayerNetwork::kPlayerSlots ||
        packet.size() != kEnvelopeSize + 2)
        return false;
    AppendSyncRecord(slot, packet[3], packet[4]);
    return true;
}

// Returns the lowest occupied slot whose signal of this kind and value has not come in, or -1 when
// none is missing. It only looks: neither the ring nor the network queue is changed.
int CMultiplayerMessages::FirstMissingSlot(uint8_t kind, uint8_t value) const {
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    if (network == nullptr) return -1;
    bool marks[CMultiplayerNetwork::kPlayerSlots];
    // Slots that owe no signal are marked beforehand. For kind 'S' that is the host's own slot, so
    // all others are waited for; for other kinds it is every slot but the host's, so only the host
    // is.
    for (int s = 0; s < CMultiplayerNetwork::kPlayerSlots; ++s) marks[s] = kind == 'S' ? s == network->m_nHostSlot : s != network->m_nHostSlot;
    for (uint8_t i = m_nSyncHead; i != m_nSyncTail; i = uint8_t((i + 1) % kSyncRecords))
        if (m_syncSlots[i] < CMultiplayerNetwork::kPlayerSlots && m_syncKinds[i] == kind && m_syncValues[i] == value)
            marks[m_syncSlots[i]] = true;
    for (int s = 0; s < CMultiplayerNetwork::kPlayerSlots; ++s)
        if (!marks[s] && network->GetPlayerIdOfSlot(s) != 0) return s;
    return -1;
}

// Made to be polled: it does not block, and false means call again. Without a session there is
// nobody to wait for, so the answer is true.
bool CMultiplayerMessages::HaveAllPlayersSynced(uint8_t kind, uint8_t value) {
    if (!IsApplicationSessionActive()) return true;
    ServiceNetwork();
    CMultiplayerNetwork* network = GetApplicationNetwork();
    // Asked again because servicing the network may have ended the session that the first test
    // found.
    if (network == nullptr || !network->IsSessionActive()) return true;
    const int missing = FirstMissingSlot(kind, value);
    if (missing < 0) {
        // The records are used up on success, so that the next barrier with the same kind and
        // value waits for new signals instead of passing on the old ones.
        ClearSyncRecords(kind, value);
        return true;
    }
    const CTextString name = network->GetPlayerName(missing);
    std::vector<uint8_t> packet;
    int32_t sender = 0;
    // At most one signal is taken per call, from the first missing player only. Even if it was the
    // last one due, this call returns false and the next one finds the barrier complete.
    if (network->HasMessage(name, 'S', 'S') && network->TakeMessage(name, 'S', 'S', sender, packet))
        OnSyncSignal(missing, packet);
    return false;
}

// Does not wait. It asks for the removal of the first player still missing, one per call, and
// returns true whatever comes of it.
bool CMultiplayerMessages::EnsureAllPlayersSynced(uint8_t kind, uint8_t value) {
    if (!IsApplicationSessionActive()) return true;
    const int missing = FirstMissingSlot(kind, value);
    // The network pointer needs no test here, since FirstMissingSlot returns -1 when there is
    // none.
    if (missing >= 0) SendPacketKH(GetApplicationNetwork()->GetPlayerName(missing));
    return true;
}

// Removes the matching records and packs the others at the front of the array. With four records
// of which two match, head ends at 0 and tail at 2.
void CMultiplayerMessages::ClearSyncRecords(uint8_t kind, uint8_t value) {
    int kept = 0;
    for (int i = 0; i < kSyncRecords; ++i) {
        if (m_syncSlots[i] == kFreeRecord) continue;
        const uint8_t slot = m_syncSlots[i], k = m_syncKinds[i], v = m_syncValues[i];
        // Each entry is copied out and freed before it is written back, because kept may equal i;
        // freeing it afterwards would wipe the record just kept.
        m_syncSlots[i] = kFreeRecord;
        m_syncKinds[i] = m_syncValues[i] = 0;
        if (k == kind && v == value) continue;
        m_syncSlots[kept] = slot;
        m_syncKinds[kept] = k;
        m_syncValues[kept] = v;
        ++kept;
    }
    m_nSyncHead = 0;
    m_nSyncTail = uint8_t(kept);
}

// The fields make 4 + 4 + 1 + 4 + 1 + 4 = 18 bytes. OnPlayerSlotStatePacket reads them in this
// order and refuses a packet with bytes left over.
bool CMultiplayerMessages::SendPlayerSlotState(int32_t progress, int32_t maximum, uint8_t shown, int32_t caption,
                                               uint8_t waiting, int32_t seconds) {
    if (!IsApplicationSessionActive()) return false;
    CByteWriter writer;
    writer.I32(progress);
    writer.I32(maximum);
    writer.U8(shown);
    writer.I32(caption);
    writer.U8(waiting);
    writer.I32(seconds);
    return SendToAll('B', 'S', writer.Data());
}

// Sends this machine's own wait state. Clients send the closing-wait and countdown fields too, but
// receivers act on them only when they come from the host.
bool CMultiplayerMessages::SendProgressRecord() {
    if (g_pVastelHollin == nullptr) return false;
    const CAppWaitState& w = g_pVastelHollin->m_waitState;
    return SendPlayerSlotState(w.m_nProgressDone, w.m_nProgressTotal, uint8_t(w.m_bProgressShown), w.m_nProgressCaption,
                               uint8_t(w.m_bClosingWait), w.m_nCountdown);
}

bool CMultiplayerMessages::OnPlayerSlotStatePacket(int slot, std::span<const uint8_t> packet) {
    if (!IsApplicationSessionActive() || g_pVastelHollin == nullptr) return false;
    CByteReader reader(packet, "BS");
    int32_t progress = 0, maximum = 0, caption = 0, seconds = 0;
    uint8_t shown = 0, waiting = 0;
    reader.Skip(kEnvelopeSize);
    reader.I32(progress);
    reader.I32(maximum);
    reader.U8(shown);
    reader.I32(caption);
    reader.U8(waiting);
    reader.I32(seconds);
    // The reads above go untested because a failure is asked for once here. No state is written
    // before this line, so a short or overlong packet leaves the shown progress as it was.
    if (reader.Failed() || reader.Remaining() != 0 || !CPlayerSlotStates::IsValidSlot(int16_t(slot))) return false;
    CPlayerSlotStates& states = g_pVastelHollin->m_playerSlots;
    states.SetFirst(int16_t(slot), progress);
    states.SetSecond(int16_t(slot), maximum);
    states.SetFlag(int16_t(slot), shown);
    states.SetThird(int16_t(slot), caption);
    // Only the host steers the shared wait: a client's values for these two fields are read and
    // then ignored.
    if (IsFromHost(slot)) {
        g_pVastelHollin->m_waitState.m_bClosingWait = waiting;
        g_pVastelHollin->m_waitState.m_nCountdown = seconds;
    }
    return true;
}

void CMultiplayerMessages::LoadClientTimeout() {
    const int value = GetOptionInt("Multiplayer", "Client Timeout", kDefaultClientTimeout);
    // Accepts 31 to 9999 seconds; 30 and 10000 both fall back to the default. The upper bound also
    // keeps the later conversion to milliseconds well within 32 bits.
    m_nClientTimeout = value <= 30 || value > 9999 ? kDefaultClientTimeout : value;
}

// Removes a player by name. On the host it does so at once; on a client it only sends the host a
// "KR" request, which OnKickRequest judges. The host itself cannot be removed this way.
bool CMultiplayerMessages::SendPacketKH(const CTextString& name) {
    CMultiplayerNetwork* network = GetApplicationNetwork();
    if (network == nullptr || !network->IsSessionActive()) return false;
    const CTextString host = network->GetHostName();
    if (host.IsEmpty() || name == host) return false;
    if (!network->IsHost()) {
        CByteWriter writer;
        // The length has one byte, so a longer name is cut: for 300 characters, the length sent is
        // 255 and the first 255 characters follow.
        writer.U8(uint8_t(name.GetLength() > 255 ? 255 : name.GetLength()));
        writer.Bytes(name.c_str(), size_t(name.GetLength() > 255 ? 255 : name.GetLength()));
        return SendToHost('K', 'R', writer.Data());
    }
    const int slot = network->GetSlotOfPlayerName(name, true);
    if (slot < 0) return false;
    const int32_t id = network->GetSlotPlayerId(slot);
    // The order matters: the notice looks the player up by name and "KH" is addressed to that
    // name, so both must go out before KickPlayer. The id was fetched earlier for the same reason.
    SendPlayerKicked(name);
    SendToPlayer(name, 'K', 'H', {});
    network->KickPlayer(id, true);
    return true;
}

// Tells the remaining players whom to drop, by player id. It only sends the notice; the removal
// itself is left to SendPacketKH.
bool CMultiplayerMessages::SendPlayerKicked(const CTextString& name) {
    CMultiplayerNetwork* network = GetApplicationNetwork();
    if (network == nullptr || !network->IsSessionActive() || !network->IsHost()) return false;
    const int removed = network->GetSlotOfPlayerName(name, true);
    if (removed < 0) return false;
    CByteWriter writer;
    writer.U32(uint32_t(network->GetSlotPlayerId(removed)));
    for (int s = 0; s < CMultiplayerNetwork::kPlayerSlots; ++s) {
        // Leaves out the removed player, who gets "KH" instead, this machine itself, and the empty
        // slots.
        if (s == removed || s == network->m_nOwnSlot || network->GetPlayerIdOfSlot(s) == 0) continue;
        SendToPlayer(network->GetPlayerName(s), 'K', 'S', writer.Data());
    }
    return true;
}

bool CMultiplayerMessages::OnKicked(int slot, std::span<const uint8_t> packet) {
    CMultiplayerNetwork* network = GetApplicationNetwork();
    if (network == nullptr || !network->IsSessionActive() || network->IsHost() || !IsFromHost(slot)) return false;
    // For the removed player the whole session ends here, whereas the others drop one slot in
    // OnPlayerKicked.
    network->CloseSession();
    return true;
}

bool CMultiplayerMessages::OnPlayerKicked(int slot, std::span<const uint8_t> packet) {
    CMultiplayerNetwork* network = GetApplicationNetwork();
    if (network == nullptr || !network->IsSessionActive() || network->IsHost() || !IsFromHost(slot)) return false;
    CByteReader reader(packet, "KS");
    uint32_t id = 0;
    if (!reader.Skip(kEnvelopeSize) || !reader.U32(id) || reader.Remaining() != 0) return false;
    // The host is never removed this way: its slot ends the session.
    if (int32_t(id) == network->GetHostPlayerId() || int32_t(id) == network->m_nOwnPlayerId) return false;
    return network->KickPlayer(int32_t(id), true);
}

bool CMultiplayerMessages::OnKickRequest(int slot, std::span<const uint8_t> packet) {
    CMultiplayerNetwork* network = GetApplicationNetwork();
    const CVelGame* game = Game();
    if (network == nullptr || !network->IsSessionActive() || !network->IsHost() || game == nullptr) return false;
    if (!game->m_multiplayerSettings.GetPermission(slot, CMultiplayerSettings::kPermissionLead)) {
        EngineLog("KR from slot %d: no permission 6; ignored", slot);
        return false;
    }
    // The first half makes sure that the length byte exists before the second half reads it. A
    // length of 5 needs exactly kEnvelopeSize + 6 bytes.
    if (packet.size() < kEnvelopeSize + 1 || packet.size() != kEnvelopeSize + 1 + packet[kEnvelopeSize]) {
        EngineLog("KR from slot %d: the name's length does not fit the %zu bytes; dropped at byte offset %zu", slot,
                  packet.size(), kEnvelopeSize);
        return false;
    }
    const std::string text(reinterpret_cast<const char*>(packet.data()) + kEnvelopeSize + 1, packet[kEnvelopeSize]);
    // The name is passed on as a C string, which ends at the first zero byte. "Ann", a zero and
    // "x" would otherwise be taken for the player "Ann".
    if (text.find('\0') != std::string::npos) {
        EngineLog("KR from slot %d: a zero byte in the name at byte offset %zu; dropped", slot, kEnvelopeSize + 1);
        return false;
    }
    const CTextString name(text.c_str());
    if (network->GetSlotOfPlayerName(name, true) < 0 || name == network->GetHostName()) return false;
    return SendPacketKH(name);
}

namespace {

// The special-game flag, and the game flag, as this machine's game has them.
uint8_t SpecialGameFlag(const CVelGame& game) {
    // Two flags travel as one, and ReceiveVersionCheck sets both of them when the byte is nonzero.
    return game.m_bFirstSpecialGame != 0 || game.m_bSecondSpecialGame != 0 ? 1 : 0;
}

// Reduced to 0 or 1, so the two machines compare only whether the value is set, not the value
// itself.
uint8_t VersionGameFlag(const CVelGame& game) { return game.m_nVersionGameValue != 0 ? 1 : 0; }

CTextString Number(unsigned value) {
    CTextString text;
    text.Format("%d", int(value));
    return text;
}

constexpr int32_t kTextGameFlagSet = 0xF004C6;
constexpr int32_t kTextGameFlagClear = 0xF003DC;
// First byte of the record. The receiver drops a record that starts with another number, so the
// two sides must change it together.
constexpr uint8_t kVersionRecord = 3;

}  // namespace

// Sends what the newcomer needs to judge for itself whether it fits: version text, special-game
// flag, frame rate and game flag. A version of 6 characters makes a payload of 1 + 1 + 6 + 1 + 4 +
// 1 = 14 bytes.
bool CMultiplayerMessages::SendVersionCheck(const CTextString& name) {
    CMultiplayerNetwork* network = GetApplicationNetwork();
    const CVelGame* game = Game();
    if (network == nullptr || !network->IsSessionActive() || !network->IsHost() || game == nullptr) return false;
    if (name.IsEmpty() || name == network->m_sOwnPlayerName) return false;
    const CTextString version = FormatShortVersion();
    CByteWriter writer;
    writer.U8(kVersionRecord);
    writer.U8(uint8_t(version.GetLength()));
    writer.Bytes(version.c_str(), size_t(version.GetLength()));
    writer.U8(SpecialGameFlag(*game));
    writer.U32(g_nFrameRate);
    writer.U8(VersionGameFlag(*game));
    // The newcomer's slot is not connected yet.
    return network->SendEngineMessage(name, CMultiplayerNetwork::kSendToUnconnected, 'V', 's', writer.Data());
}

bool CMultiplayerMessages::ReceiveVersionCheck(int slot, std::span<const uint8_t> packet) {
    CMultiplayerNetwork* network = GetApplicationNetwork();
    CVelGame* game = Game();
    if (network == nullptr || !network->IsSessionActive() || network->IsHost() || game == nullptr) return false;
    if (!IsFromHost(slot)) {
        EngineLog("Vs from slot %d: not from the host's slot; ignored", slot);
        return false;
    }
    // Capped with min because subspan must not start beyond the end; a packet shorter than the
    // envelope gives an empty reader, and the first read fails.
    CByteReader reader(packet.subspan(std::min(packet.size(), kEnvelopeSize)), "Vs");
    uint8_t record = 0, length = 0, special = 0, flag = 0;
    uint32_t rate = 0;
    std::span<const uint8_t> text;
    // The chain is the record's layout, read from left to right, and stops at the first field that
    // does not fit. Nothing in the game has been changed yet.
    if (!reader.U8(record) || !reader.U8(length) || !reader.View(length, text) || !reader.U8(special) ||
        !reader.U32(rate) || !reader.U8(flag) || reader.Remaining() != 0 || record != kVersionRecord) {
        EngineLog("Vs from slot %d: not a version record ending at byte offset %zu; dropped", slot,
                  kEnvelopeSize + reader.Offset());
        return false;
    }
    const CTextString hostVersion(std::string(reinterpret_cast<const char*>(text.data()), text.size()).c_str());
    const CTextString ownVersion = FormatShortVersion();
    uint8_t kind = 0;
    CTextString local, remote;
    // The first difference found decides the kind: version 1, frame rate 3, game flag 4. The later
    // checks are skipped once one has failed.
    if (!(hostVersion == ownVersion)) {
        kind = 1;
        local = ownVersion;
        remote = hostVersion;
    } else {
        // Only switches the special game on; a zero from the host leaves the local flags alone. It
        // takes effect even if the frame rate turns out to differ below.
        if (special != 0) game->m_bFirstSpecialGame = game->m_bSecondSpecialGame = 1;
        const uint8_t ownFlag = VersionGameFlag(*game);
        if (rate != g_nFrameRate) {
            kind = 3;
            local = Number(g_nFrameRate);
            remote = Number(rate);
        } else if ((flag != 0) != (ownFlag != 0)) {
            // With this flag set, the client takes over the host's value, kind stays 0 and the
            // session goes on.
            if (g_pVastelHollin != nullptr && g_pVastelHollin->m_bAdoptHostGameFlag != 0) {
                game->m_nVersionGameValue = flag != 0 ? 1 : 0;
            } else {
                kind = 4;
                local = FetchString(ownFlag != 0 ? kTextGameFlagSet : kTextGameFlagClear);
                remote = FetchString(flag != 0 ? kTextGameFlagSet : kTextGameFlagClear);
            }
        }
    }
    if (kind == 0) return true;
    // The reason and both texts are stored before the connection is closed, so they are in place
    // by the time Disconnect runs. The decision falls on this machine, by its own comparison.
    m_bVersionMismatch = 1;
    m_nVersionMismatchKind = kind;
    m_sMismatchLocal = local;
    m_sMismatchHost = remote;
    EngineLog("Vs: refused by the host (%d): here %s, the host %s", int(kind), local.c_str(), remote.c_str());
    network->Disconnect(true);
    // True means that the packet was understood and dealt with, not that the versions agree.
    return true;
}
