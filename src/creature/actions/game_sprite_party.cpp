// Joining and leaving the party: the full and the parked join, a parked join's completion, and
// the leave that serves the pick-party list.
#include <string>

#include "animation/creature_animation.h"
#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "creature/actions/sprite_action_services.h"
#include "creature/game_sprite.h"
#include "creature/state/creature_inventory.h"
#include "game/session/multiplayer_settings.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "messages/creature/message_creature_fields.h"
#include "messages/creature/message_creature_removals.h"
#include "messages/creature/message_give_item.h"
#include "messages/creature/message_sprite_state.h"
#include "messages/message_router.h"
#include "messages/session/multiplayer_messages.h"
#include "messages/world/message_add_party_gold.h"
#include "messages/world/message_add_trigger.h"
#include "net/multiplayer_network.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/names/variable_hash.h"
#include "rules/creature_stats.h"
#include "rules/item_file.h"
#include "rules/item_instance.h"
#include "rules/rule_book.h"
#include "screens/base/vastel_engine.h"
#include "screens/world/screen_world.h"
#include "script/compiled_script.h"
#include "world/area/game_area.h"
#include "world/paths/path_grid.h"

namespace {

// Moves a creature into and out of the party and keeps what hangs on membership in step:
// allegiance, scripts, dialogue, gold, party time, triggers and the host's character slots.
// JoinParty asks the game for a place. If none is given, the creature is parked on the pick-party
// list, already allied and scripted, but without the steps that need a place. LeaveParty frees a
// place and then offers it to the waiting creatures, whose join FinishJoinParty completes. It also
// hands the party's items to the leader, using EquipItemInSlot to take them off first.
constexpr int16_t kTriggerJoined = 4;
constexpr int16_t kTriggerLeft = 5;
constexpr uint32_t kFlagJoinedOnce = 0x8000;
constexpr uint32_t kFlagOverrideDefaultScript = 0x800;
constexpr uint32_t kFlagStampRemoval = 0x2;
constexpr int kBitmapType = 1;
constexpr uint8_t kAllegianceParty = 2;
constexpr uint8_t kAllegianceNeutral = 128;
constexpr uint8_t kAllegianceEnemy = 255;
// LeaveParty looks for this value in the stored specifier and turns it into 255 instead of 128.
// JoinParty overwrites all three specifiers with 2, so a member that came in that way holds 253
// only if something set it afterwards.
constexpr uint8_t kAllegianceStaysEnemy = 253;
constexpr int16_t kSequenceLying = 9;
constexpr int kStatusJoined = 11;
constexpr int kStatusLeft = 12;
// As a creature built from its file gets them.
constexpr int kLocalVariableSlots = 16;

// False without a network object or an active session, so single player passes by all character
// slot work.
bool PartyHosting() {
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    return network != nullptr && network->IsSessionActive() && network->IsHost();
}

void SendPartyPacket() {
    if (!sprite_actions::SessionActive()) return;
    if (CMultiplayerMessages* messages = GetApplicationMessages()) messages->SendPacketpR();
}

// The host gives every character slot that holds the id back to itself, taken and ready.
void MarkCharacterSlotsJoined(CVelGame& game, int32_t id) {
    if (!PartyHosting()) return;
    CMultiplayerSettings& settings = game.m_multiplayerSettings;
    for (int slot = 0; slot < CMultiplayerSettings::kSlots; ++slot) {
        if (game.GetCharacterIdBySlot(slot) != id) continue;
        settings.StoreCharacterOwner(slot, 0);
        settings.SetCharacterStatus(slot, kStatusJoined, true, false);
        settings.SetCharacterReady(slot, true, false);
    }
    // One settings message follows the whole loop instead of one for each slot; the host sends it
    // even when no slot held the id.
    if (CMultiplayerMessages* messages = GetApplicationMessages()) messages->SendMultiplayerSettings(CTextString());
}

CCompiledScript* PartyScript(const CTextString& name) {
    // release() leaves the script to the caller, which has to pass it to an owner, as JoinParty
    // does with m_dreamScript.
    return CCompiledScript::CCompiledScriptFromResource(CResourceName(name)).release();
}

void SetPartyAllegiance(CGameSprite& creature, uint8_t ea) {
    // The three copies change together because they are read separately: LeaveParty decides from
    // the stored one, while the triggers are built from m_objectSpecifier.
    creature.m_objectSpecifier.m_EA = creature.m_secondSpecifier.m_EA = creature.m_storedSpecifier.m_EA = ea;
}

}  // namespace

// A name ending in L whose bitmap is missing gives way to the same name ending in M, provided that
// bitmap exists: ABCL becomes ABCM. In all other cases the portrait keeps its name, even if no
// bitmap is found for it.
void CGameSprite::PreferExistingPortrait(CResourceName& portrait) {
    std::string name(portrait.View());
    if (name.empty() || (name.back() != 'L' && name.back() != 'l')) return;
    if (dimmResourceExists(name.c_str(), kBitmapType)) return;
    name.back() = 'M';
    if (dimmResourceExists(name.c_str(), kBitmapType)) portrait = CResourceName(name);
}

int16_t CGameSprite::JoinPartyAction(CGameEntity*) { return JoinParty(0); }

// The 1 reaches nothing but RegisterScriptName; the rest of the join is the same as for
// JoinPartyAction.
int16_t CGameSprite::JoinPartyKeepNameAction(CGameEntity*) { return JoinParty(1); }

int16_t CGameSprite::LeavePartyAction(CGameEntity*) { return LeaveParty(); }

// Returns -2 when there is no area or game, or when the creature already has a portrait slot. A
// full and a parked join both return -1, so the result does not tell them apart.
int16_t CGameSprite::JoinParty(int flag) {
    CVelGame* game = Game();
    if (m_pArea == nullptr || game == nullptr) return -2;
    const CRuleBook& rules = game->GetRuleBook();
    const CTextString& noRow = rules.m_tabPDIALOG.GetDefault();
    // The table's default value means that the creature has no join dialogue of its own, and
    // MULTIG stands in for it.
    const auto joinDialogue = [&] {
        const CTextString file = rules.GetJoinDialogFile(m_scriptName);
        return file == noRow ? CResourceName("MULTIG") : CResourceName(file);
    };
    // A creature that is already placed gets its dialogue name again and nothing more. Going on
    // would apply the join's reputation change and the other one-time steps a second time.
    if (game->GetPortraitSlotOfId(m_id) != -1) {
        SetDialogName(joinDialogue());
        return -2;
    }
    if (m_bGlobal == 0) RegisterScriptName(flag);
    SortKnownSpells();
    m_storedStats.m_nFlags |= kFlagJoinedOnce;
    m_bEffectsChanged = 1;

    // A result of 0 means that no place was given. From here on, parked holds back the steps that
    // need a place, while the others run for both kinds of join.
    const bool parked = game->AddCharacterToParty(m_id, -1) == 0;
    if (parked) game->AddToPickPartyList(m_id);
    ClearActionQueue(false);
    ClearPath();
    // The newcomer starts rested, parked or not: the rest clock is set to now and the fatigue is
    // cleared.
    m_nLastRestTime = game->GetGameTime();
    m_storedStats.m_nFatigue = 0;
    if (!parked) {
        m_storedStats.m_nReputation = 100;
        // The message takes the amount before the field is cleared, so the two lines cannot be
        // swapped. Clearing it keeps the same gold from counting both for the party and for the
        // creature.
        SendToRouter(new CMessageAddPartyGold(int32_t(m_storedStats.m_nGold), 1, 1, m_id, m_id));
        m_storedStats.m_nGold = 0;
        m_derivedStats->m_nStat45 = 0;
        if (m_partyStatistics.m_nStrongestFoe == 0) m_partyStatistics.m_nStrongestFoe = -1;
        PreferExistingPortrait(m_storedStats.m_resLargePortrait);
        m_partyStatistics.StartTimeInParty(game->GetGameTime());
        SendToRouter(new CMessageSetSightViewer(1, m_id, m_id));
    }
    SetPartyAllegiance(*this, kAllegianceParty);

    // In engine mode 3 the creature keeps the scripts it came with. The dialogue and the dream
    // script below are set in every mode.
    if (g_nEngineMode != 3) {
        SetScript(kScriptArea, PartyScript(CTextString()));
        SetScript(kScriptSpecific, PartyScript(CTextString()));
        CTextString ai;
        if (!parked) {
            // A creature without a row of its own gets the table's default value: no script either.
            ai = rules.GetPartyAiScript(*this);
            if (ai.IsEmpty() || ai == rules.m_tabPARTYAI.GetDefault()) ai = "DEFAULT";
        }
        SetScript(kScriptClass, PartyScript(ai));
        SetScript(kScriptRace, PartyScript(CTextString()));
        SetScript(kScriptGeneral, PartyScript(CTextString()));
        SetScript(kScriptDefault, PartyScript(CTextString((GetStoredFlags() & kFlagOverrideDefaultScript) != 0 ? "DPLAYER3" : "DPLAYER2")));
    }
    SetDialogName(joinDialogue());
    if (sprite_actions::SessionActive()) SendToRouter(new CMessageSetDialogName(m_dialog, m_id, m_id));
    m_dreamScript.reset(PartyScript(rules.GetDreamScriptFile(m_scriptName)));

    if (!parked) {
        const int quickItems = rules.GetItemSlotCount(CCreatureInventory::kGroupQuickItems);
        for (int i = 0; i < quickItems; ++i) {
            const std::unique_ptr<CUsableAbilityList> abilities =
                GetItemAbilityList(rules.GetItemSlot(CCreatureInventory::kGroupQuickItems, i), 3, 0);
            const CUsableAbility* front = abilities->GetAt(0);
            // An ability of kind 0 that is not disabled counts as none. The button is then reset
            // to a default one, so nothing from before the join stays on it.
            const bool set = front != nullptr && (front->m_ref.m_kind > 0 || front->m_disabled != 0);
            // The index is checked against the creature's own number of buttons and against the
            // size of the array, since the loop's limit comes from the rule book and could exceed
            // either.
            if (uint8_t(i) < m_quickButtons.m_nItems && uint8_t(i) < CQuickButtons::kItems)
                m_quickButtons.m_items[uint8_t(i)] = set ? *front : CUsableAbility();
        }
    }

    // Built after SetPartyAllegiance, so the trigger describes the creature with its party
    // allegiance. An id of -1 marks an empty portrait place.
    const CScriptTrigger joined(kTriggerJoined, m_objectSpecifier, 0);
    for (int slot = 0; slot < CVelGame::kPortraitPlaces; ++slot) {
        const int32_t member = game->GetPartyMemberId(slot);
        if (member != -1) SendToRouter(new CMessageAddTrigger(joined, m_id, member));
    }
    SendPartyPacket();
    if (!parked) {
        MarkCharacterSlotsJoined(*game, m_id);
        // The action's first parameter decides whether the newcomer also enters the selected
        // group. It is read after ClearActionQueue, so this relies on m_currentAction outliving
        // that call.
        if (m_currentAction.m_parameter1 != 0) game->m_selectedGroup.AddMember(*this);
        Select();
        game->UpdateActionBarForSelection();
    }

    // Set for a parked creature too, although it has no place yet.
    m_bPartyMember = 1;
    if (m_localVariables == nullptr) m_localVariables = std::make_unique<CVariableHash>(kLocalVariableSlots);
    // LeaveParty resets m_bPartyMember but not this variable, so it still reads 1 after the
    // creature has gone.
    m_localVariables->SetInt("HasBeenInParty", 1);
    // A stored 0 means no change. The value is taken as signed, so a byte of 0xFE passes on -2.
    if (m_storedStats.m_nJoinReputation != 0) game->ChangeReputation(int8_t(m_storedStats.m_nJoinReputation), false);
    // Granted again from level 0: abilities that were taken away while outside the party return.
    CCreatureStats levelZero;
    // The levels are zeroed in a copy, and m_derivedStats keeps its real values.
    levelZero.Assign(*m_derivedStats);
    for (int32_t level : {34, 68, 69}) levelZero.SetStat(level, 0);
    RemoveClassAbilities(levelZero);
    AddClassAbilities(levelZero, 0);
    return -1;
}

// Called by LeaveParty once AddCharacterToParty has given the waiting creature a place; it takes
// none itself. Allegiance, scripts, dialogue and triggers were dealt with when the creature was
// parked, so they are not repeated here.
void CGameSprite::FinishJoinParty() {
    CVelGame* game = Game();
    if (game == nullptr) return;
    SendToRouter(new CMessageSetSightViewer(1, m_id, m_id));
    m_bEffectsChanged = 1;
    SendPartyPacket();
    m_partyStatistics.StartTimeInParty(game->GetGameTime());
    MarkCharacterSlotsJoined(*game, m_id);
    Select();
    game->UpdateActionBarForSelection();
}

// Serves members, allies and familiars, and returns -1 in every case. Laying down a dying
// creature, step 14 and the reputation change do not ask whether it was a member. The numbered
// steps depend on their order: some values are read before the removal, others must be read after
// it.
int16_t CGameSprite::LeaveParty() {
    CVelGame* game = Game();
    if (game == nullptr) return -1;
    const CRuleBook& rules = game->GetRuleBook();
    // Taken before the removal, because step 14 has to know which slot the creature held.
    const int portraitSlot = game->GetPortraitSlotOfId(m_id);

    // 1: the host's character slot of the creature, the last one that holds it.
    int characterSlot = -1;
    if (PartyHosting())
        for (int slot = 0; slot < CMultiplayerSettings::kSlots; ++slot)
            if (game->GetCharacterIdBySlot(slot) == m_id) characterSlot = slot;

    // 2: a member dying at the leader's side is laid down beside it.
    const int32_t leaderId = game->GetLeaderId();
    // Stays null when the creature is the leader itself, so a dying leader is not moved.
    CGameSprite* leader = leaderId != m_id ? FindCreatureById(leaderId) : nullptr;
    const int16_t hitPoints = GetStoredHitPoints();
    // Both ends count: -9 and 0 qualify, -10 and 1 do not. A frozen creature stays where it is.
    if (hitPoints >= -9 && hitPoints <= 0 && (GetActiveStats().m_dwStateFlags & kStateFrozen) == 0 && leader != nullptr &&
        leader->m_pArea != nullptr) {
        CGameArea& area = *leader->m_pArea;
        CPosition cell{};
        area.m_cSearchMap.GetNearestOpenCell(cell, CPathGrid::CellOfPoint(leader->m_pos), m_walkTerrain,
                                             CCreatureAnimation::GetAnimationSizeValue(m_animation), -1);
        // Turns the cell back into a world point at its centre: column 3 gives three and a half
        // cell widths.
        const CPosition point{cell.x * CPathGrid::kCellWidth + CPathGrid::kCellWidth / 2,
                              cell.y * CPathGrid::kCellHeight + CPathGrid::kCellHeight / 2};
        // The inventory is dropped while the creature still has its old area and position; the
        // move to the leader's area comes afterwards.
        DropInventory(0, 0);
        if (m_pArea != nullptr) RemoveFromArea();
        CCreatureAnimation* animation = m_animation.m_pAnimation.get();
        AddToArea(&area, point, 0, animation != nullptr && animation->CanLieDown() ? 1 : 0);
        SetSequence(kSequenceLying);
        // Turned after AddToArea, because the direction is measured from the new position.
        TurnToward(GetDirectionTo(leader->m_pos));
    }

    // 3
    int out = 0;
    // The leader and the members are asked for again after this call, since the removal can change
    // both.
    const bool wasInParty = game->RemoveCharacterFromParty(m_id, out) != 0;
    const auto applyAllegiance = [this] {
        // Kept in a local because the next line overwrites the stored value. With 253 the creature
        // becomes 255 and the result is true; with anything else it becomes 128 and the result is
        // false.
        const bool staysEnemy = m_storedSpecifier.m_EA == kAllegianceStaysEnemy;
        SetPartyAllegiance(*this, staysEnemy ? kAllegianceEnemy : kAllegianceNeutral);
        return staysEnemy;
    };
    if (wasInParty) {
        m_partyStatistics.StopTimeInParty(game->GetGameTime());
        // 4
        if (out == 0 && m_pArea != nullptr) {
            SendToRouter(new CMessageSetSightViewer(0, m_id, m_id));
            uint8_t& present = m_pArea->m_nCharactersPresent;
            // A count of 0 would wrap round to 255, and kNotCounted is a marker, not a number, so
            // neither is lowered.
            if (present != 0 && present != CGameArea::kNotCounted) --present;
        }
        // 5-7: a creature that turns hostile again keeps its own dialogue and scripts.
        if (!applyAllegiance()) {
            const CTextString file = rules.m_tabPDIALOG.GetAt("POST_DIALOG_FILE", m_scriptName);
            SetDialogName(file == rules.m_tabPDIALOG.GetDefault() ? CResourceName("MULTIJ") : CResourceName(file));
            for (int16_t slot : {kScriptArea, kScriptSpecific, kScriptClass, kScriptRace})
                SetScript(slot, PartyScript(CTextString()));
            // The default script slot is not among those changed here and keeps what it held.
            SetScript(kScriptGeneral, PartyScript(CTextString("WTASIGHT")));
        }
        // 8
        const CScriptTrigger left(kTriggerLeft, m_objectSpecifier, 0);
        for (int slot = 0; slot < CVelGame::kPortraitPlaces; ++slot) {
            const int32_t member = game->GetPartyMemberId(slot);
            if (member != -1) SendToRouter(new CMessageAddTrigger(left, m_id, member));
        }
        // 9
        if ((GetActiveStats().m_dwStateFlags & kStateDead) != 0 && (GetStoredFlags() & kFlagStampRemoval) != 0)
            m_removalTime = game->GetGameTime();
        // 10
        SendPartyPacket();
        // The slot is -1 unless this machine hosts a session and found the creature in step 1, so
        // single player and clients write nothing here.
        if (characterSlot != -1) {
            CMultiplayerSettings& settings = game->m_multiplayerSettings;
            settings.StoreCharacterOwner(characterSlot, 0);
            settings.SetCharacterStatus(characterSlot, kStatusLeft, true, false);
            settings.SetCharacterReady(characterSlot, false, true);
        }
        // 11: the place taken by whoever waits first.
        int32_t waiting = -1;
        // Goes on until the list is empty or the party refuses someone, so several can move up
        // when several places are free. A refused creature goes back on the list, and the break is
        // needed because the loop would otherwise take it up again without end.
        while (game->TakeFirstFromPickPartyList(waiting)) {
            if (waiting == -1) continue;
            if (game->AddCharacterToParty(waiting, -1) == 0) {
                game->AddToPickPartyList(waiting);
                break;
            }
            if (CGameSprite* joiner = FindCreatureById(waiting)) joiner->FinishJoinParty();
        }
        // 12: the party's own items stay with the party.
        CGameSprite* receiver = FindCreatureById(game->GetLeaderId());
        // With no leader left, or with the creature itself as leader, there is nobody to receive
        // the items and they stay where they are.
        if (g_nEngineMode != 3 && receiver != nullptr && receiver != this) {
            const int total = rules.GetItemSlotCount(CRuleBook::kAllItemSlotGroups);
            for (int slot = 0; slot < total; ++slot) {
                const CItemInstance* item = GetItemInSlot(slot);
                if (item == nullptr || rules.FindItemSlotPosition(CCreatureInventory::kGroupFists, slot) >= 0) continue;
                if ((item->GetFlags() & 1) == 0) continue;
                // The order matters: the item is given while the slot still holds it, then taken
                // off so that it no longer acts on the creature, and removed last. With the slot
                // emptied first, EquipItemInSlot would find no item and return.
                SendToRouter(new CMessageGiveItem(*item, m_id, receiver->m_id));
                EquipItemInSlot(slot, 0);
                SendToRouter(new CMessageRemoveSlotItem(int16_t(slot), m_id, m_id));
            }
        }
        // 13
        m_bPartyMember = 0;
    } else if (game->RemoveAlly(m_id) != 0 || game->RemoveFamiliar(m_id) != 0) {
        // An ally or familiar changes allegiance and nothing else from the member branch. The
        // familiars are tried when RemoveAlly returned 0.
        applyAllegiance();
    }

    // 14
    const int32_t newLeader = game->GetLeaderId();
    // Relies on step 4 having lowered the count: an area with 1 character present reaches 0 here,
    // and the game moves to the new leader's area.
    if (m_pArea != nullptr && m_pArea->m_nCharactersPresent == 0) {
        game->SwitchToCharacterArea(newLeader, false);
        game->UpdateActionBarForSelection();
    }
    if (g_pVastelHollin != nullptr && portraitSlot != -1) {
        auto* screen = dynamic_cast<CVastelEngine*>(g_pVastelHollin->GetActiveEngine());
        // The world screen is left out. Another screen moves to the new leader if it was showing
        // the creature that left, and otherwise keeps its choice. Both pointers are cast to their
        // CWarp base so that they can be compared.
        if (screen != nullptr && static_cast<CWarp*>(screen) != static_cast<CWarp*>(g_pVastelHollin->GetEngineWorld()) &&
            screen->GetSelectedCharacter() == portraitSlot)
            screen->SetSelectedCharacter(game->GetPortraitSlotOfId(newLeader));
    }
    if (m_storedStats.m_nLeaveReputation != 0) game->ChangeReputation(int8_t(m_storedStats.m_nLeaveReputation), false);
    return -1;
}

// Takes an item off; it puts nothing on. A worn item is unequipped at once, and a weapon is taken
// off if it is in the selected slot. An item anywhere else is left alone, so LeaveParty can call
// this for any slot.
void CGameSprite::EquipItemInSlot(int slot, int flag) {
    CItemInstance* item = GetItemInSlot(slot);
    const CRuleBook* rules = sprite_actions::GameRuleBook();
    if (item == nullptr) return;
    if (IsSlotWorn(slot)) {
        item->Unequip(*this, slot, true, false);
        return;
    }
    if (rules == nullptr || slot != m_inventory.m_selectedWeaponSlot) return;
    const auto in = [&](int group) { return rules->FindItemSlotPosition(group, slot) >= 0; };
    const bool weapon = in(CCreatureInventory::kGroupQuiver) || in(CCreatureInventory::kGroupBackpack) ||
                        in(CCreatureInventory::kGroupOverrideWeapons) || in(CCreatureInventory::kGroupWeapons);
    const bool fist = in(CCreatureInventory::kGroupFists);
    // A fist slot passes only with flag 1. LeaveParty passes 0.
    if (!weapon && !(flag == 1 && fist)) return;
    if (const uint8_t* record = item->GetAbility(m_inventory.m_selectedAbility)) {
        const CItemAbility ability = CItemAbility::FromBytes(record);
        int launcherSlot = -1;
        // The launcher that goes with the selected ability is unequipped as well. This happens
        // before SelectWeaponSlot, while m_selectedAbility still belongs to the old weapon.
        if (CItemInstance* launcher = GetLauncher(&ability, launcherSlot))
            launcher->Unequip(*this, launcherSlot, true, false);
    }
    // The fists taking over take the selected weapon off with the change of selection.
    if (weapon && rules->GetItemSlotCount(CCreatureInventory::kGroupFists) > 0)
        SelectWeaponSlot(rules->GetItemSlot(CCreatureInventory::kGroupFists, 0), 0, 0, 1);
    else
        item->Unequip(*this, slot, true, false);
}
