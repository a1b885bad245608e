// What the creature's items do to its looks: the launchers, the equipped items put on again and
// a new animation.
#include "animation/creature_animation.h"
#include "core/app/vastel_hollin.h"
#include "creature/actions/sprite_action_services.h"
#include "creature/combat/attack_rules.h"
#include "creature/game_sprite.h"
#include "game/vel_game.h"
#include "messages/creature/message_sprite_equipment.h"
#include "messages/message_router.h"
#include "rules/item_file.h"
#include "rules/item_instance.h"
#include "rules/rule_book.h"
#include "rules/rule_book_game.h"

namespace {

// The worn groups, in the order their items go on.
constexpr int kWornGroups[] = {6, 1, 8, 5, 7, 0, 2, 3, 4, 20, 16, 18, 21, 15, 19};
// Where launchers are looked for.
constexpr int kLauncherGroups[] = {14, 15, 9};
// Item header flag: the item survives a destruction that spares such items.
constexpr uint32_t kItemFlagUndestroyable = 0x1000000;
// The quick buttons a destroyed slot may have had: its first three abilities.
constexpr int kButtonAbilities = 3;
// Action-bar states that pick a target or an ability; the bar stays in them.
bool IsChoosingState(int32_t state) { return (state >= 101 && state <= 106) || state == 111; }
// The groups one slot's item goes on by, the first listing the slot deciding.
constexpr int kSlotAppearanceGroups[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 15, 20, 16, 18, 19, 21, 9};

}  // namespace

CItemInstance* CGameSprite::GetLauncher(const CItemAbility* ability, int& slot) const {
    slot = -1;
    const CRuleBook* rules = sprite_actions::GameRuleBook();
    if (ability == nullptr || ability->m_nType != attack::kRanged || rules == nullptr) return nullptr;
    const uint16_t wanted = attack::LauncherTypeOf(ability->m_nLauncherRequired);
    if (wanted == 0) return nullptr;
    for (int group : kLauncherGroups)
        for (int i = 0; i < rules->GetItemSlotCount(group); ++i) {
            const int s = rules->GetItemSlot(group, i);
            if (!m_inventory.IsSlot(s) || !m_inventory[s] || m_inventory[s]->GetItemType() != wanted) continue;
            slot = s;
            return m_inventory[s].get();
        }
    return nullptr;
}

bool CGameSprite::IsSlotWorn(int slot) const {
    const CRuleBook* rules = sprite_actions::GameRuleBook();
    if (rules == nullptr || !m_inventory.IsSlot(slot)) return false;
    for (int group : kWornGroups)
        if (rules->FindItemSlotPosition(group, slot) >= 0) return true;
    const int selected = m_inventory.m_selectedWeaponSlot;
    if (slot == selected) return true;
    const CItemInstance* weapon = m_inventory.IsSlot(selected) ? m_inventory[selected].get() : nullptr;
    const uint8_t* record = weapon != nullptr ? weapon->GetAbility(m_inventory.m_selectedAbility) : nullptr;
    if (record == nullptr) return false;
    const CItemAbility ability = CItemAbility::FromBytes(record);
    int launcherSlot = -1;
    return GetLauncher(&ability, launcherSlot) != nullptr && launcherSlot == slot;
}

void CGameSprite::UpdateSlotAppearance(int slot) {
    const CRuleBook* rules = sprite_actions::GameRuleBook();
    if (rules == nullptr || !m_inventory.IsSlot(slot) || !m_inventory[slot]) return;
    m_bEquipAgain = false;
    for (int group : kSlotAppearanceGroups) {
        if (rules->FindItemSlotPosition(group, slot) < 0) continue;
        m_inventory[slot]->Equip(*this, slot, false);
        break;
    }
    // A request for another pass made while it went on is left to the next refresh.
    if (m_bEquipAgain) m_bRefreshPending = 1;
}

void CGameSprite::UpdateEquippedAppearance(bool skipEffects) {
    const CRuleBook* rules = sprite_actions::GameRuleBook();
    if (rules == nullptr) return;
    // Asked from inside an item's equipping, the outer equip takes the looks once more.
    m_bEquipAgain = true;
    for (int group : kWornGroups)
        for (int i = 0; i < rules->GetItemSlotCount(group); ++i) {
            const int slot = rules->GetItemSlot(group, i);
            if (m_inventory.IsSlot(slot) && m_inventory[slot]) m_inventory[slot]->Equip(*this, slot, skipEffects);
        }
    // The fists and the other weapon groups are not walked: only the selected weapon goes on.
    const int selected = m_inventory.m_selectedWeaponSlot;
    if (!m_inventory.IsSlot(selected) || !m_inventory[selected]) return;
    CItemInstance& weapon = *m_inventory[selected];
    weapon.Equip(*this, selected, skipEffects);
    const uint8_t* record = weapon.GetAbility(m_inventory.m_selectedAbility);
    if (record == nullptr) return;
    const CItemAbility ability = CItemAbility::FromBytes(record);
    int launcherSlot = -1;
    CItemInstance* launcher = GetLauncher(&ability, launcherSlot);
    // A launcher in a worn group has gone on with it; twice would double its equipping effects.
    if (launcher != nullptr && rules->FindItemSlotPosition(15, launcherSlot) < 0)
        launcher->Equip(*this, launcherSlot, skipEffects);
}

void CGameSprite::UnequipAllItems(bool keepEffects) {
    const CRuleBook* rules = sprite_actions::GameRuleBook();
    if (rules == nullptr) return;
    for (int group : kWornGroups)
        for (int i = 0; i < rules->GetItemSlotCount(group); ++i) {
            const int slot = rules->GetItemSlot(group, i);
            if (m_inventory.IsSlot(slot) && m_inventory[slot]) m_inventory[slot]->Unequip(*this, slot, false, keepEffects);
        }
    // Other weapons, the quiver and the backpack were never on.
    UnequipSelectedWeapon(false, keepEffects, true);
    // One refresh for all of them, unless the running game refreshes on its own.
    const CRuleBookGame* game = rules->GetGame();
    if (m_bEffectsChanged && !(game != nullptr && game->IsGameTimeRunning())) RefreshState();
}

void CGameSprite::DestroyItemInSlot(int slot, bool keep) {
    const CItemInstance* item = GetItemInSlot(slot);
    // A kept item still loses its buttons.
    if (item != nullptr && !(keep && (item->GetFlags() & kItemFlagUndestroyable) != 0)) {
        const std::unique_ptr<CItemInstance> gone = std::move(m_inventory[slot]);
        gone->Unequip(*this, slot, true, false);
        if (sprite_actions::SessionActive() && IsOwnedLocally())
            SendToRouter(new CMessageSpriteEquipment(this, m_id, m_id));
        if (slot == m_inventory.m_selectedWeaponSlot) ComputeWeaponDamageRanges();
    }
    DestroyItemButtons(slot);
}

void CGameSprite::DestroyItemButtons(int slot) {
    for (int ability = 0; ability < kButtonAbilities; ++ability) {
        CUsableAbilityRef ref;
        ref.m_kind = 2;
        ref.m_slot = int16_t(slot);
        ref.m_abilityIndex = int16_t(ability);
        AdjustQuickButtonCount(ref, 0, 1, 0);
    }
    CVelGame* game = Game();
    if (game == nullptr || game->m_selectedGroup.GetCount() != 1 || game->m_selectedGroup.GetFirstId() != m_id) return;
    CVelButtonArray& bar = game->GetButtonArray();
    if (!IsChoosingState(bar.m_nCurrentState)) bar.RestorePreviousState();
}

bool CGameSprite::DeleteItemInSlot(int slot) {
    if (!m_inventory.IsSlot(slot) || !m_inventory[slot]) return false;
    const CRuleBook* rules = sprite_actions::GameRuleBook();
    CItemInstance& item = *m_inventory[slot];
    const int fists = rules != nullptr ? rules->GetItemSlot(CCreatureInventory::kGroupFists, 0) : -1;
    if (slot == m_inventory.m_selectedWeaponSlot && slot != fists && m_inventory.IsSlot(fists)) {
        SelectWeaponSlot(fists, 0, 0, 1);
        // An override weapon refuses the switch: it comes off all the same.
        if (m_inventory.m_selectedWeaponSlot == slot) {
            item.Unequip(*this, slot, true, false);
            m_inventory.m_selectedWeaponSlot = int16_t(fists);
            m_inventory.m_selectedAbility = 0;
        }
    } else {
        bool worn = slot == m_inventory.m_selectedWeaponSlot;
        for (int group : kWornGroups) worn = worn || (rules != nullptr && rules->FindItemSlotPosition(group, slot) >= 0);
        // An item in the pack was never on: taking it off would strip the looks of the one worn.
        if (worn) item.Unequip(*this, slot, true, false);
    }
    if (rules != nullptr) SetUsableAbilityAt(rules->FindItemSlotPosition(CCreatureInventory::kGroupWeapons, slot), CUsableAbility());
    // A message or screen of this frame may still hold the item: it goes at the frame's end.
    if (CVelGame* game = Game()) game->QueueObjectForDeletion(m_inventory[slot].release());
    m_inventory[slot].reset();
    if (sprite_actions::SessionActive() && IsOwnedLocally()) SendToRouter(new CMessageSpriteEquipment(this, m_id, m_id));
    return true;
}

void CGameSprite::ReplaceAnimation(uint16_t animationId) {
    m_animation.m_pAnimation.reset(CCreatureAnimation::Create(animationId, m_colors, m_nFacing, &m_colorRangeRecord,
                                                              int32_t(m_storedStats.m_nExtraFlags & 2)));
    // Through the holder: the creature's own request would find its sequence current and leave the
    // new animation where it was made, and would play the change's sounds again.
    const int16_t sequence = m_sequence;
    if (sequence < 0) return;
    if (sequence == kSequenceDie || sequence == CCreatureAnimation::SEQ_SLEEP)
        m_animation.SetSequence(CCreatureAnimation::SEQ_READY);
    m_sequence = int16_t(uint16_t(m_animation.SetSequence(uint16_t(sequence))));
}

void CGameSprite::UnequipSelectedWeapon(bool refresh, bool keepEffects, bool skipWornLauncher) {
    const CRuleBook* rules = sprite_actions::GameRuleBook();
    const int selected = m_inventory.m_selectedWeaponSlot;
    if (rules == nullptr || !m_inventory.IsSlot(selected) || !m_inventory[selected]) return;
    CItemInstance& weapon = *m_inventory[selected];
    weapon.Unequip(*this, selected, refresh, keepEffects);
    const uint8_t* record = weapon.GetAbility(m_inventory.m_selectedAbility);
    if (record == nullptr) return;
    const CItemAbility ability = CItemAbility::FromBytes(record);
    int launcherSlot = -1;
    CItemInstance* launcher = GetLauncher(&ability, launcherSlot);
    // A launcher in a worn group has come off with the worn items already.
    if (launcher != nullptr && !(skipWornLauncher && rules->FindItemSlotPosition(15, launcherSlot) >= 0))
        launcher->Unequip(*this, launcherSlot, refresh, keepEffects);
}

void CGameSprite::UnequipItemInSlot(int slot, int fist) {
    const CRuleBook* rules = sprite_actions::GameRuleBook();
    if (rules == nullptr || !m_inventory.IsSlot(slot) || !m_inventory[slot]) return;
    for (const int group : kSlotAppearanceGroups) {
        if (group == CCreatureInventory::kGroupFists) break;
        if (rules->FindItemSlotPosition(group, slot) < 0) continue;
        m_inventory[slot]->Unequip(*this, slot, true, false);
        return;
    }
    const bool selected = slot == m_inventory.m_selectedWeaponSlot;
    for (const int group : {13, 12, 14, 10}) {
        if (rules->FindItemSlotPosition(group, slot) < 0) continue;
        // A weapon not in the hand was never on.
        if (!selected) return;
        UnequipSelectedWeapon(true, false, false);
        SelectWeaponSlot(rules->GetItemSlot(CCreatureInventory::kGroupFists, 0), 0, 0, 1);
        return;
    }
    if (fist != 0 && selected && rules->FindItemSlotPosition(CCreatureInventory::kGroupFists, slot) >= 0)
        UnequipSelectedWeapon(true, false, false);
}

void CGameSprite::RemoveBags() {
    const CRuleBook* rules = sprite_actions::GameRuleBook();
    if (rules == nullptr) return;
    for (int slot = 0; slot < m_inventory.GetSlotCount(); ++slot) {
        if (!m_inventory[slot] || m_inventory[slot]->GetItemType() != CCreatureInventory::kItemTypeBag) continue;
        if (slot == m_inventory.m_selectedWeaponSlot)
            SelectWeaponSlot(rules->GetItemSlot(CCreatureInventory::kGroupFists, 0), 0, 0, 1);
        const std::unique_ptr<CItemInstance> bag = std::move(m_inventory[slot]);
        bag->Unequip(*this, slot, false, false);
    }
}

void CGameSprite::RemoveEffectsBySource(const CResourceName& source) {
    m_timedEffects.RemoveBySourceResource(this, nullptr, source);
    m_equippedEffects.RemoveBySourceResource(this, nullptr, source);
}
