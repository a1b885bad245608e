// A party member's refresh between machines: the request ("PU") to the player who controls the
// character, that player's copy ("Pu"), and the wait that fetches the copies of every controlling
// player.
#include <algorithm>
#include <memory>
#include <string>

#include "core/app/vastel_hollin.h"
#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"
#include "creature/game_sprite.h"
#include "game/saves/game_file_layout.h"
#include "game/session/multiplayer_settings.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "messages/message_elements.h"
#include "messages/session/multiplayer_messages.h"
#include "net/multiplayer_network.h"
#include "platform/engine_log.h"
#include "resources/names/resource_helpers.h"
#include "resources/text/string_overrides.h"
#include "resources/text/string_table.h"
#include "rules/creature_stats.h"
#include "screens/panels/screen_character.h"
#include "screens/panels/screen_inventory.h"
#include "screens/panels/screen_store.h"
#include "screens/world/screen_world.h"
#include "script/compiled_script.h"
#include "world/area/game_area.h"

namespace {

constexpr int kPartySlots = 6;
constexpr int kRefreshScriptSlot = 4;
// Each party slot has its own biography reference, counted up from here: slot 0 uses 0xF0000D and
// slot 5 uses 0xF00012. Another override placed in that range would be overwritten by a refresh.
constexpr int32_t kFirstBiographyReference = 0xF0000D;
constexpr int32_t kReceivingCaption = 0xF001F4;
constexpr int32_t kSendingCaption = 0xF001F5;
constexpr int kProgressPerCharacter = 500000;
constexpr int kPeriodsBeforeRemoval = 4;
constexpr uint32_t kBuildHours = 0x7FFFFFFF;
// The text a refresh carries for a character without a script in its slot.
constexpr const char* kNoScript = "None";

bool InCharacterSession() {
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    return network != nullptr && network->IsSessionActive();
}

// A slot outside 0 to 5 gives null instead of reading past m_aPartyIds, so callers may pass one
// unchecked but must test the result.
CGameSprite* PartyMember(const CVelGame& game, int slot) {
    return slot >= 0 && slot < kPartySlots ? FindCreatureById(game.m_aPartyIds[slot]) : nullptr;
}

CTextString BiographyText(const CGameSprite& creature) {
    CTextString text;
    if (g_pVastelHollin != nullptr)
        g_pVastelHollin->GetStringTable().GetOverrides().Get(
            int32_t(creature.m_storedStats.m_soundSet[CCreatureBaseStats::kBiographyEntry]), text);
    return text;
}

// The reader is named after the code, so its error reads "\"Pu\": ... at byte offset N".
bool DropRefresh(const CByteReader& reader) {
    EngineLog("character refresh %s; dropped", reader.Error().c_str());
    return false;
}

}  // namespace

// The order here must match ReadCharacterUpdate field for field: slot, present flag, statistics,
// variables, animation id, script name, state icons, character record, creature image, biography.
// The statistics have a fixed size and the image's size is in the record; the other lists and
// texts carry a count or length in front. With no creature the payload is just three bytes, slot
// and flag.
std::vector<uint8_t> CMultiplayerMessages::WriteCharacterUpdate(int16_t slot, CGameSprite* creature) {
    CByteWriter w;
    w.I16(slot);
    w.U8(creature != nullptr ? 1 : 0);
    if (creature == nullptr) return w.Take();
    std::vector<uint8_t> fields;
    creature->GetActiveStats().CopyFieldsOut(fields);
    w.Bytes(fields);
    std::unique_ptr<CVariableRecord[]> records;
    int16_t count = 0;
    if (creature->m_localVariables != nullptr) creature->m_localVariables->ExportRecords(records, count);
    // A negative count goes out as 0, and the loop below then writes no records, so count and data
    // agree.
    w.U16(uint16_t(std::max<int16_t>(count, 0)));
    for (int16_t i = 0; i < count; ++i) records[size_t(i)].Write(w);
    w.U16(uint16_t(creature->GetStoredAnimationId()));
    const CCompiledScript* script = creature->GetScript(kRefreshScriptSlot);
    const std::string name =
        script != nullptr && script->m_resourceName.IsSet() ? script->m_resourceName.GetText().c_str() : kNoScript;
    w.I32(int32_t(name.size()));
    w.Bytes(name.data(), name.size());
    // The count travels as a signed 16-bit number, so at most 32767 icons are sent. The loop stops
    // at the same bound; one icon more would shift the fields behind it.
    w.I16(int16_t(std::min<size_t>(creature->m_stateIconCells.size(), INT16_MAX)));
    for (size_t i = 0; i < creature->m_stateIconCells.size() && i < INT16_MAX; ++i) w.I32(creature->m_stateIconCells[i]);
    gamefile::SCharacterRecord record;
    std::vector<uint8_t> image;
    creature->FillSavedCharacterRecord(record, 0, image);
    // The image follows the record: its offset counts from the payload's start.
    record.m_nCreatureOffset = uint32_t(w.Size() + gamefile::kCharacterRecordSize);
    record.m_nCreatureSize = uint32_t(image.size());
    record.Write(w);
    w.Bytes(image);
    const CTextString biography = BiographyText(*creature);
    w.I32(biography.GetLength());
    w.Bytes(biography.c_str(), size_t(biography.GetLength()));
    return w.Take();
}

// Takes the packet apart without touching the game, so OnCharacterUpdate can drop a bad refresh
// while the member is still unchanged. On false the output may be half filled and must not be
// used.
bool CMultiplayerMessages::ReadCharacterUpdate(std::span<const uint8_t> packet, SCharacterUpdate& out) {
    CByteReader r(packet, "\"Pu\"");
    out = SCharacterUpdate();
    if (!r.Seek(kEnvelopeSize) || !r.I16(out.m_nSlot) || !r.U8(out.m_bPresent)) return DropRefresh(r);
    if (out.m_nSlot < 0 || out.m_nSlot >= kPartySlots) return r.Fail("party slot out of range"), DropRefresh(r);
    if (out.m_bPresent > 1) return r.Fail("present is neither 0 nor 1"), DropRefresh(r);
    // An empty slot ends the packet here. The result is still true, with only the slot and flag
    // filled in, so callers must look at the flag before the rest.
    if (out.m_bPresent == 0) return r.Remaining() == 0 || (r.Fail("bytes after an empty slot"), DropRefresh(r));
    out.m_statFields.resize(CCreatureStats::kFieldsSize);
    uint16_t variables = 0;
    if (!r.Bytes(out.m_statFields.data(), out.m_statFields.size()) || !r.U16(variables) ||
        !r.CheckTable(r.Offset(), variables, CVariableRecord::kSize, "variable records"))
        return DropRefresh(r);
    // Resized only after CheckTable has accepted the count, so a count the packet cannot back
    // never reaches the allocation.
    out.m_variables.resize(variables);
    for (CVariableRecord& v : out.m_variables)
        if (!v.Read(r)) return DropRefresh(r);
    int32_t scriptLength = 0;
    if (!r.U16(out.m_nAnimationId) || !r.I32(scriptLength)) return DropRefresh(r);
    // The bound keeps the read inside the local buffer, whose extra byte leaves a zero after a
    // name of full length. A negative length would turn huge in the cast to size_t.
    if (scriptLength < 0 || scriptLength > int32_t(CResourceName::kLength))
        return r.Fail("script name longer than 8 bytes"), DropRefresh(r);
    char script[CResourceName::kLength + 1] = {};
    if (!r.Bytes(script, size_t(scriptLength))) return DropRefresh(r);
    out.m_script.assign(script, size_t(scriptLength));
    // "None" and an empty name stand for no script and skip the check. Other names are handed to
    // ReadAiScript later, so they must pass as a plain file name first.
    if (out.m_script != kNoScript && !out.m_script.empty() &&
        (out.m_script.find('\0') != std::string::npos || !IsSafeFileName(out.m_script.c_str())))
        return r.Fail("not a plain script name"), DropRefresh(r);
    int16_t icons = 0;
    if (!r.I16(icons)) return DropRefresh(r);
    if (icons < 0 || !r.CheckTable(r.Offset(), uint64_t(icons), 4, "state icons")) {
        // A negative count skips CheckTable, so the reader holds no error yet and gets one here;
        // if CheckTable failed, its own message is kept.
        if (!r.Failed()) r.Fail("negative state-icon count");
        return DropRefresh(r);
    }
    out.m_stateIcons.resize(size_t(icons));
    for (int32_t& icon : out.m_stateIcons) r.I32(icon);
    gamefile::SCharacterRecord record;
    // The sender counts from the payload's start, this reader from the packet's, so positions
    // differ by kEnvelopeSize. A record at payload byte 400 must name 400 plus
    // kCharacterRecordSize as its image offset.
    const size_t recordAt = r.Offset();
    if (!record.Read(r)) return DropRefresh(r);
    // The record's offset and size are the sender's word for where the image lies: they must name
    // exactly the bytes that follow the record.
    if (record.m_nCreatureOffset != r.Offset() - kEnvelopeSize) {
        r.Seek(recordAt + 4);
        return r.Fail("creature offset does not name the image after the record"), DropRefresh(r);
    }
    std::span<const uint8_t> image;
    if (!r.View(record.m_nCreatureSize, image)) return DropRefresh(r);
    out.m_image.assign(image.begin(), image.end());
    out.m_record.resize(gamefile::kCharacterRecordSize);
    std::copy_n(packet.begin() + std::ptrdiff_t(recordAt), gamefile::kCharacterRecordSize, out.m_record.begin());
    int32_t biography = 0;
    if (!r.I32(biography)) return DropRefresh(r);
    // Comparing with the bytes left bounds the length and also proves that nothing follows the
    // biography, so it must stay the last field.
    if (biography < 0 || size_t(biography) != r.Remaining())
        return r.Fail("biography length is not the rest of the packet"), DropRefresh(r);
    std::span<const uint8_t> text;
    r.View(size_t(biography), text);
    if (std::find(text.begin(), text.end(), uint8_t(0)) != text.end())
        return r.Fail("biography holds a zero byte"), DropRefresh(r);
    out.m_biography.assign(text.begin(), text.end());
    return true;
}

// An empty name sends to everyone. When present is false or the slot holds no creature here, the
// three-byte form goes out, so a waiting requester still gets an answer.
bool CMultiplayerMessages::SendCharacterUpdate(const CTextString& name, int16_t slot, bool present) {
    const CVelGame* game = Game();
    if (!InCharacterSession() || game == nullptr) return false;
    const std::vector<uint8_t> payload = WriteCharacterUpdate(slot, present ? PartyMember(*game, slot) : nullptr);
    return name.IsEmpty() ? SendToAll('P', 'u', payload) : SendToPlayer(name, 'P', 'u', payload);
}

bool CMultiplayerMessages::SendCharacterUpdateRequest(int16_t slot, int playerSlot, uint8_t leaveScreen) {
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    if (!InCharacterSession() || playerSlot < 0 || playerSlot >= CMultiplayerNetwork::kPlayerSlots) return false;
    CByteWriter w;
    w.I16(slot);
    w.U8(leaveScreen);
    return SendToPlayer(network->GetPlayerName(playerSlot), 'P', 'U', w.Data());
}

// Answers with whatever this machine holds, an empty slot included, because the requester sits in
// AwaitCharacterUpdate until a "Pu" arrives. A malformed request is dropped without an answer.
bool CMultiplayerMessages::OnCharacterUpdateRequest(int slot, std::span<const uint8_t> packet) {
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    const CVelGame* game = Game();
    if (!InCharacterSession() || game == nullptr) return false;
    CByteReader r(packet, "\"PU\"");
    int16_t partySlot = 0;
    uint8_t leave = 0;
    if (!r.Seek(kEnvelopeSize) || !r.I16(partySlot) || !r.U8(leave)) return DropRefresh(r);
    if (partySlot < 0 || partySlot >= kPartySlots || r.Remaining() != 0)
        return r.Fail("party slot out of range or bytes after the request"), DropRefresh(r);
    const CTextString sender = network->GetPlayerName(slot);
    if (sender.IsEmpty()) return false;
    CVastelHollin* app = g_pVastelHollin;
    if (leave != 0 && app != nullptr && app->GetEngineWorld() != nullptr) {
        const CWarp* active = app->GetActiveEngine();
        // The screens that show a member whole: the refresh replaces the creature they show.
        if (active != nullptr && (active == app->GetEngineInventory() || active == app->GetEngineStore()))
            app->SelectEngine(app->GetEngineWorld());
    }
    return SendCharacterUpdate(sender, partySlot, PartyMember(*game, partySlot) != nullptr);
}

// Builds a new creature from the packet and puts it under the member's object id, so lookups by
// that id find the new one. The packet, the sender and the local member are checked before
// anything changes. What belongs to this machine (owner ids, area, position, layer, facing,
// sequence, selection) is saved from the old creature and laid over the copy; statistics,
// variables, script, icons and biography come from the sender.
bool CMultiplayerMessages::OnCharacterUpdate(int slot, std::span<const uint8_t> packet) {
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    CVelGame* game = Game();
    if (!InCharacterSession() || game == nullptr) return false;
    SCharacterUpdate update;
    if (!ReadCharacterUpdate(packet, update)) return false;
    // The sender has no creature in that slot, so the local one stays. This counts as an answer,
    // and RequestPartyCharacters does not go on to ask the host.
    if (update.m_bPresent == 0) return true;
    // Only the player who controls the member, or the host, speaks for it.
    const int32_t sender = network->GetPlayerIdOfSlot(slot);
    // An id of 0 is refused before the comparison, so it cannot match an owner entry that is 0
    // too.
    if (sender == 0 ||
        (sender != game->m_multiplayerSettings.m_characterOwners[update.m_nSlot] && !IsFromHost(slot))) {
        EngineLog("character refresh \"Pu\" of party slot %d from slot %d dropped: not its player", update.m_nSlot, slot);
        return false;
    }
    CGameSprite* old = PartyMember(*game, update.m_nSlot);
    if (old == nullptr) {
        EngineLog("character refresh \"Pu\": no member in party slot %d here; dropped", update.m_nSlot);
        return false;
    }
    CByteReader recordReader(update.m_record, "Pu record");
    gamefile::SCharacterRecord record;
    record.Read(recordReader);

    // 1. What the member is here.
    const int32_t id = old->m_id;
    // These values are copied out now because the old creature is not used again once Replace has
    // put the copy under its id.
    const int32_t remoteOwner = old->m_ownerPlayerId, remoteId = old->m_ownerObjectId;
    const CResourceName resource = old->m_resRef;
    CGameArea* area = old->m_pArea;
    const CPosition position = old->m_pos;
    const uint8_t layer = old->m_nDrawLayer;
    const int16_t sequence = old->m_sequence;
    const int16_t facing = old->m_nFacing;
    const int32_t selected = old->m_bSelected;

    // 2. The copy built beside it, then put under the member's id.
    m_bBuildingRemoteObject = true;
    CGameSprite* fresh =
        CGameSprite::Create(update.m_image, 0, uint32_t(-1), 0, 0, kBuildHours, -1, -1, facing, 1, resource.GetText().c_str());
    if (fresh == nullptr) {
        m_bBuildingRemoteObject = false;
        EngineLog("character refresh \"Pu\" of party slot %d: the creature image does not build; dropped", update.m_nSlot);
        return false;
    }
    fresh->ApplySavedCharacterRecord(record, false, false);
    fresh->SetResRef(resource);
    m_bRemovingRemoteObject = true;
    // The copy was built under an id of its own. That entry goes before Replace, or one creature
    // would stand in the table twice.
    GetObjectIdTable().Remove(fresh->m_id);
    m_bRemovingRemoteObject = false;
    if (area != nullptr) old->RemoveFromArea();
    if (GetObjectIdTable().Replace(id, fresh) != CObjectIdTable::kDone) {
        m_bBuildingRemoteObject = false;
        delete fresh;
        EngineLog("character refresh \"Pu\" of party slot %d: the member's id %d is gone", update.m_nSlot, id);
        return false;
    }
    fresh->m_id = id;
    m_bBuildingRemoteObject = false;

    // 3. The sender's statistics and variables, its items worn and its look.
    fresh->GetActiveStats().CopyFieldsIn(update.m_statFields);
    if (fresh->m_localVariables != nullptr)
        for (CVariableRecord& v : update.m_variables) fresh->m_localVariables->Add(v);
    // Compared as 16 bits, since that is the width in which the id travels.
    if (update.m_nAnimationId != uint16_t(fresh->GetStoredAnimationId())) fresh->SetStoredAnimationId(update.m_nAnimationId);
    fresh->UpdateEquippedAppearance(false);

    // 4. Its place and identity here.
    fresh->m_ownerPlayerId = remoteOwner;
    fresh->m_ownerObjectId = remoteId;
    if (area != nullptr) fresh->AddToArea(area, position, 0, layer);
    if (update.m_script != kNoScript && !update.m_script.empty()) {
        const CCompiledScript* script = fresh->GetScript(kRefreshScriptSlot);
        // The script is read only when the slot holds none or one of another name. With "None" or
        // an empty name the copy keeps what it was built with.
        if (script == nullptr || !(script->m_resourceName == CResourceName(update.m_script.c_str())))
            CScreenCharacter::ReadAiScript(*fresh, CTextString(update.m_script.c_str()));
    }
    // Sequence 10 is not carried over; the copy then keeps the sequence the steps above left it
    // with.
    if (sequence != 10) {
        fresh->m_nFacing = facing;
        fresh->SetSequence(sequence);
    }
    fresh->m_bSelected = selected;

    // 5. Its state icons and biography.
    fresh->m_stateIconCells = update.m_stateIcons;
    if (!update.m_biography.empty() && g_pVastelHollin != nullptr) {
        // Party slot 3 gets 0xF0000D + 3 = 0xF00010, so members do not overwrite each other's
        // text. The sound set entry is pointed at this override, and BiographyText follows the
        // same entry when this machine sends the member on.
        const int32_t reference = kFirstBiographyReference + update.m_nSlot;
        fresh->m_storedStats.m_soundSet[CCreatureBaseStats::kBiographyEntry] = uint32_t(reference);
        CStringOverrides& overrides = g_pVastelHollin->GetStringTable().GetOverrides();
        overrides.Remove(reference);
        overrides.Set(reference, update.m_biography.c_str());
    }
    // Comes last, so the screens are refreshed with the finished member.
    game->RefreshPortraitOnScreens(update.m_nSlot);
    return true;
}

// Fetches the members controlled elsewhere one after another, blocking until each wait ends. With
// all false just the given slot is tried; a negative slot is skipped and one of 6 or more never
// enters the loop.
void CMultiplayerMessages::RequestPartyCharacters(bool all, int slot, bool progress, bool leaveScreen) {
    CMultiplayerNetwork* network = GetApplicationNetwork();
    CVelGame* game = Game();
    if (!InCharacterSession() || game == nullptr) return;
    CVastelHollin* app = g_pVastelHollin;
    bool shown = false;
    for (int s = all ? 0 : slot; s < kPartySlots && (all || s == slot); ++s) {
        if (s < 0 || PartyMember(*game, s) == nullptr) continue;
        const int owner = game->m_multiplayerSettings.GetCharacterOwnerSlot(s);
        if (owner < 0 || owner == network->m_nOwnSlot) continue;
        // The progress display starts at the first member that really has to be fetched, so a
        // party controlled here shows none.
        if (progress && !shown && app != nullptr) {
            shown = true;
            app->m_waitState.m_bProgressShown = 1;
            app->m_waitState.m_nProgressCaption = kReceivingCaption;
        }
        // The controlling player first; a client whose answer never comes asks the host.
        bool answered = AwaitCharacterUpdate(int16_t(s), owner, leaveScreen, network->IsHost());
        // For a client the wait fails when the player leaves, cannot be asked or sends a copy that
        // is dropped; silence alone keeps it waiting. A host that is itself the controlling player
        // is not asked twice.
        if (!answered && !network->IsHost() && network->IsSessionActive() && owner != network->m_nHostSlot)
            AwaitCharacterUpdate(int16_t(s), network->m_nHostSlot, leaveScreen, false);
        // Counted whether or not the copy came: three members move the progress by 1500000.
        if (progress && app != nullptr) app->m_waitState.m_nProgressDone += kProgressPerCharacter;
        if (!network->IsSessionActive()) break;
    }
    // Reached after the early break as well, so a lost session does not leave the progress display
    // up.
    if (shown && app != nullptr) {
        app->m_waitState.m_bProgressShown = 0;
        app->m_waitState.Clear();
    }
}

// Sends unasked and waits for no reply. The resend counter goes up for each member found, even
// outside a session, before the tests that decide whether it is sent.
void CMultiplayerMessages::SendPartyCharacters(bool all, int slot, bool progress) {
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    CVelGame* game = Game();
    if (game == nullptr) return;
    CVastelHollin* app = g_pVastelHollin;
    bool shown = false;
    for (int s = all ? 0 : slot; s >= 0 && s < kPartySlots && (all || s == slot); ++s) {
        const CGameSprite* member = PartyMember(*game, s);
        if (member == nullptr) continue;
        ++m_aPartyCharacterResends[s];
        if (!InCharacterSession()) continue;
        const int owner = game->m_multiplayerSettings.GetCharacterOwnerSlot(s);
        // With a game in progress a client sends just the members it controls. The host, or a
        // machine whose game is not yet in progress, sends each member it finds.
        if (!(owner == network->m_nOwnSlot || game->m_bGameInProgress == 0 || network->IsHost())) continue;
        if (progress && !shown && app != nullptr) {
            shown = true;
            app->m_waitState.m_bProgressShown = 1;
            app->m_waitState.m_nProgressCaption = kSendingCaption;
        }
        SendCharacterUpdate(CTextString(), int16_t(s), true);
        if (progress && app != nullptr) app->m_waitState.m_nProgressDone += kProgressPerCharacter;
    }
    if (shown && app != nullptr) {
        app->m_waitState.m_bProgressShown = 0;
        app->m_waitState.Clear();
    }
}

// Asks, then loops until a "Pu" from that player is queued, and passes it to OnCharacterUpdate.
// True means the copy was applied or the player reported an empty slot. The network is used
// without a null check, so the session must be checked beforehand, as RequestPartyCharacters does.
bool CMultiplayerMessages::AwaitCharacterUpdate(int16_t slot, int playerSlot, bool leaveScreen, bool mayRemove) {
    CMultiplayerNetwork* network = GetApplicationNetwork();
    const int32_t player = network->GetPlayerIdOfSlot(playerSlot);
    const CTextString name = network->GetPlayerName(playerSlot);
    if (player == 0 || name.IsEmpty()) return false;
    if (!SendCharacterUpdateRequest(slot, playerSlot, leaveScreen ? 1 : 0)) return false;
    uint32_t periodStart = GetWaitTime();
    int periods = 0;
    for (;;) {
        ServiceNetwork();
        if (!network->IsSessionActive() || network->GetSlotOfPlayer(player, false) < 0) return false;
        if (network->HasMessage(name, 'P', 'u')) break;
        if (GetWaitTime() - periodStart >= kCharacterRequestPeriodMs) {
            // The host gives a silent player four periods; a client goes on asking.
            if (mayRemove && ++periods >= kPeriodsBeforeRemoval) {
                // Requests go out at the start and after the first three periods; when the fourth
                // ends, the player is removed. Periods are counted only when mayRemove is set.
                EngineLog("party slot %d: %s did not send the character; removed", int(slot), name.c_str());
                network->KickPlayer(player, true);
                return false;
            }
            EngineLog("party slot %d: no character from %s yet; asked again", int(slot), name.c_str());
            SendCharacterUpdateRequest(slot, playerSlot, leaveScreen ? 1 : 0);
            periodStart = GetWaitTime();
        }
        ServiceRequestsWhileWaiting();
    }
    std::vector<uint8_t> packet;
    int32_t sender = 0;
    if (!network->TakeMessage(name, 'P', 'u', sender, packet)) return false;
    return OnCharacterUpdate(playerSlot, packet);
}
