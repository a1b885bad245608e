// Another machine's party list brought in here: the overflow list and the six party slots.
#include <algorithm>

#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "game/session/multiplayer_settings.h"
#include "game/vel_game.h"
#include "messages/creature/message_sprite_state.h"
#include "messages/message_router.h"
#include "messages/session/multiplayer_messages.h"
#include "messages/world/message_add_trigger.h"
#include "net/multiplayer_network.h"
#include "rules/rule_book.h"
#include "script/script_trigger.h"
#include "world/area/game_area.h"

namespace {

constexpr uint8_t kAllegianceParty = 2;
constexpr uint8_t kAllegianceNeutral = 128;
constexpr int16_t kTriggerJoined = 4;
constexpr int16_t kTriggerLeft = 5;
constexpr int kStatusJoined = 11;
constexpr int kStatusLeft = 12;

// The router takes over a message handed to it. Without the application there is no router, so the
// message is deleted here; callers pass a fresh one from new and don't touch it again.
void Route(CEngineMessage* message) {
    if (g_pVastelHollin != nullptr) g_pVastelHollin->GetMessageRouter().SendMessage(message, false);
    else delete message;
}

// All three copies of the specifier get the same value, so the current, second and stored ones
// can't disagree about the creature's side.
void SetAllegiance(CGameSprite& creature, uint8_t ea) {
    creature.m_objectSpecifier.m_EA = creature.m_secondSpecifier.m_EA = creature.m_storedSpecifier.m_EA = ea;
}

// Sends a separate message to each filled portrait place, since each one is routed, and given up,
// on its own. An id of -1 is an empty place.
void TellPortraitMembers(const CVelGame& game, const CGameSprite& creature, int16_t kind) {
    const CScriptTrigger trigger(kind, creature.m_objectSpecifier, 0);
    for (int place = 0; place < CVelGame::kPortraitPlaces; ++place)
        if (const int32_t member = game.GetCharacterListId(place); member != -1)
            Route(new CMessageAddTrigger(trigger, creature.m_id, member));
}

bool Contains(std::span<const int32_t> ids, int32_t id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

}  // namespace

// Compares the given lists with the ones held and runs the leaving and joining steps only for the
// differences, so passing the same lists again changes no member. In a slot, -1 means empty. It
// returns false as soon as a creature can't be found or a removal or addition fails; the changes
// made up to then stay.
bool CVelGame::ApplyMultiplayerPartyList(std::span<const int32_t, kPortraitPlaces> party,
                                         std::span<const int32_t> overflow) {
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    const bool session = network != nullptr && network->IsSessionActive();
    const bool host = session && network->IsHost();
    // Without a session every creature counts as controlled here. In one, only the owner's machine
    // passes, which keeps the other machines from sending the same triggers and dropping the same
    // inventory.
    const auto controlledHere = [&](const CGameSprite& c) { return !session || c.m_ownerPlayerId == network->m_nOwnPlayerId; };
    // The allegiance changes on each machine that applies the list, the triggers and the dropped
    // inventory only where the creature is controlled.
    const auto leave = [&](CGameSprite& c) {
        SetAllegiance(c, kAllegianceNeutral);
        if (!controlledHere(c)) return;
        TellPortraitMembers(*this, c, kTriggerLeft);
        if (c.IsDead()) c.DropInventory(0, 0);
    };
    const auto join = [&](CGameSprite& c) {
        SetAllegiance(c, kAllegianceParty);
        const CRuleBook& rules = GetRuleBook();
        const CTextString file = rules.GetJoinDialogFile(c.m_scriptName);
        // Getting the table's default back means the script name has no join dialog of its own, so
        // MULTIG is used.
        c.SetDialogName(file == rules.m_tabPDIALOG.GetDefault() ? CResourceName("MULTIG") : CResourceName(file));
        if (controlledHere(c)) TellPortraitMembers(*this, c, kTriggerJoined);
    };

    // 1. Leaving the overflow list.
    std::vector<int32_t> listed;
    // Copied out before anything changes, because step 2 must compare with the overflow list as it
    // stood on entry. The loop stops at the count or the array's size, whichever is smaller.
    for (int i = 0; i < m_nOverflowCount && i < m_aOverflowIds.GetSize(); ++i) listed.push_back(EntryToId(m_aOverflowIds[i]));
    for (int32_t id : listed) {
        if (Contains(overflow, id)) continue;
        CGameSprite* creature = FindCreatureById(id);
        int wasOverflow = 0;
        if (creature == nullptr || RemoveCharacterFromParty(id, wasOverflow) == 0) return false;
        leave(*creature);
    }
    // 2. Joining it.
    for (int32_t id : overflow) {
        if (Contains(listed, id)) continue;
        CGameSprite* creature = FindCreatureById(id);
        if (creature == nullptr) return false;
        AddToOverflow(id);
        join(*creature);
    }
    // 3. The party slots. A member that only moves to another slot neither leaves nor joins.
    int32_t before[kPortraitPlaces];
    // The loop adds and removes members as it goes, so it compares with this copy. With A, B held
    // and B, C given, slot 0 removes A and skips B, which was already in; slot 1 keeps B and adds
    // C.
    std::copy(std::begin(m_aPartyIds), std::end(m_aPartyIds), before);
    CMultiplayerSettings& settings = m_multiplayerSettings;
    for (int slot = 0; slot < kPortraitPlaces; ++slot) {
        const int32_t current = before[slot], given = party[slot];
        if (current == given) continue;
        if (current != -1 && !Contains(party, current)) {
            CGameSprite* creature = FindCreatureById(current);
            if (creature == nullptr) return false;
            // Asked before the removal, while the member still has its place.
            const bool proper = GetPortraitSlotOfId(current) != -1;
            int wasOverflow = 0;
            if (RemoveCharacterFromParty(current, wasOverflow) == 0) return false;
            if (proper) {
                if (controlledHere(*creature)) Route(new CMessageSetSightViewer(0, current, current));
                // The count is an unsigned byte: taking one from 0 would wrap to 255, and
                // kNotCounted is a marker rather than a number, so both are left alone.
                if (CGameArea* area = creature->m_pArea;
                    area != nullptr && area->m_nCharactersPresent != 0 && area->m_nCharactersPresent != CGameArea::kNotCounted)
                    --area->m_nCharactersPresent;
            }
            leave(*creature);
            // Settings are kept by slot. When one member leaves a slot and another joins it in the
            // same pass, the joining block below runs second and its status and ready flag stand.
            if (host) {
                settings.StoreCharacterOwner(slot, 0);
                settings.SetCharacterStatus(slot, kStatusLeft, true, false);
                settings.SetCharacterReady(slot, false, false);
            }
        }
        if (given != -1 && !Contains(before, given)) {
            CGameSprite* creature = FindCreatureById(given);
            if (creature == nullptr || AddCharacterToParty(given, -1) == 0) return false;
            if (controlledHere(*creature)) Route(new CMessageSetSightViewer(1, given, given));
            if (CGameArea* area = creature->m_pArea) {
                uint8_t& present = area->m_nCharactersPresent;
                // The first arrival in an area marked kNotCounted starts the count at 1 instead of
                // adding to the marker.
                present = present == CGameArea::kNotCounted ? 1 : uint8_t(present + 1);
            }
            join(*creature);
            if (host) {
                settings.StoreCharacterOwner(slot, 0);
                settings.SetCharacterStatus(slot, kStatusJoined, true, false);
                settings.SetCharacterReady(slot, true, false);
            }
        }
    }
    // 4.
    std::copy(party.begin(), party.end(), m_aPartyIds);
    // 5.
    if (host && g_pVastelHollin != nullptr) {
        // Sent only after the slots hold the new order, and only by the host, with the settings
        // going out both before and after the party list.
        CMultiplayerMessages& messages = g_pVastelHollin->GetMultiplayerMessages();
        messages.SendMultiplayerSettings(CTextString());
        messages.SendPartyList();
        messages.SendMultiplayerSettings(CTextString());
    }
    return true;
}
