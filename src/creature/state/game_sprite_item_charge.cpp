// What a spent charge does to an item, and new ammunition for a launcher whose ammunition is gone.
#include "core/app/vastel_hollin.h"
#include "core/settings/options_store.h"
#include "creature/combat/attack_rules.h"
#include "creature/game_sprite.h"
#include "game/vel_game.h"
#include "messages/creature/message_creature_removals.h"
#include "messages/creature/message_give_item.h"
#include "messages/world/message_add_trigger.h"
#include "net/multiplayer_network.h"
#include "messages/message_router.h"
#include "projectiles/missile.h"
#include "rules/item_instance.h"
#include "rules/rule_book.h"
#include "screens/base/vastel_engine.h"

namespace {

// Deals with items that run out in a creature's slots and with items one creature takes from
// another. UseItemCharge and UpdateItemExpiry keep the same order: they note the launcher while
// the ammunition is still in place, take the item off, remove or rename it, and then let
// RearmLauncher choose what the launcher fires next. The selected weapon slot, the quick-weapon
// records and the action bar are shared by these steps and have to agree when they end.
// TakeItemsFrom leaves the giver's slots as they are and asks for each transfer through router
// messages.
constexpr int16_t kTriggerItemGone = 9;
constexpr uint16_t kUsageUnderflow = 0xFFFF;
constexpr int kDepletionVanishes = 1;
constexpr int kDepletionReplaced = 2;
constexpr uint32_t kFlagSkippedAmmunition = 0x40;
constexpr uint8_t kAllegiancePlayer = 2;
constexpr int32_t kTicksPerGameHour = 4500;
constexpr uint32_t kItemFlagDroppable = 0x4;
constexpr uint32_t kInstanceFlagNoDrop = 0x8;

// The creature's own id is given for both ids of the message. An unset name leaves the trigger's
// text as it was constructed, which is what a use of an empty slot reports.
void SendItemTrigger(CGameSprite& creature, const CResourceName& name) {
    CScriptTrigger trigger(kTriggerItemGone, 0);
    if (name.IsSet()) trigger.m_text1 = name.GetText();
    SendToRouter(new CMessageAddTrigger(trigger, creature.m_id, creature.m_id));
}

// The first slot of the fists group, or -1 without a rule book.
int FistSlot(const CRuleBook* rules) {
    return rules != nullptr ? rules->GetItemSlot(CCreatureInventory::kGroupFists, 0) : -1;
}

// The quick-weapon record that belongs to the slot: its place in the weapon group; -1 none.
int QuickWeaponIndex(const CRuleBook* rules, int slot) {
    return rules != nullptr ? rules->FindItemSlotPosition(CCreatureInventory::kGroupWeapons, slot) : -1;
}

}  // namespace

// Gives -1 unless the ability is ranged and asks for a launcher. The weapon group is searched
// before the fists group, and the first slot holding an item of the wanted type wins.
int CGameSprite::GetLauncherSlot(int slot, int abilityIndex) const {
    const CRuleBook* rules = GetActiveRuleBook();
    const CItemInstance* item = GetItemInSlot(slot);
    if (item == nullptr) return -1;
    bool found = false;
    const CItemAbility ability = attack::AbilityOf(item, abilityIndex, &found);
    if (!found || ability.m_nType != attack::kRanged) return -1;
    // A launcher type of 0 means that nothing has to be held, so a ranged ability of that kind
    // ends with -1 just as a melee one does.
    const uint16_t wanted = attack::LauncherTypeOf(ability.m_nLauncherRequired);
    if (wanted == 0 || rules == nullptr) return -1;
    // Unlike GetLauncher, group 15 is not searched.
    for (int group : {CCreatureInventory::kGroupWeapons, CCreatureInventory::kGroupFists})
        for (int i = 0; i < rules->GetItemSlotCount(group); ++i) {
            const int s = rules->GetItemSlot(group, i);
            if (const CItemInstance* held = GetItemInSlot(s); held != nullptr && held->GetItemType() == wanted) return s;
        }
    return -1;
}

// Subtracts no charge itself: it looks at a count that was already lowered and acts when nothing
// is left. Returns 0 while the item can go on, and 1 when the item is spent, the slot is empty or
// the ability does not exist.
int CGameSprite::UseItemCharge(int slot, int abilityIndex) {
    const CRuleBook* rules = GetActiveRuleBook();
    const int selected = m_inventory.m_selectedWeaponSlot;
    const bool isSelected = slot == selected;
    // Has to be read before the item goes, since GetLauncherSlot starts from the ammunition in the
    // selected slot. Asked after the reset it would give -1, and the launcher would not be
    // rearmed.
    const int launcherSlot = GetLauncherSlot(selected, m_inventory.m_selectedAbility);
    CItemInstance* launcher = GetItemInSlot(launcherSlot);
    CItemInstance* item = m_inventory.IsSlot(slot) ? m_inventory[slot].get() : nullptr;
    if (item == nullptr) {
        SendItemTrigger(*this, CResourceName());
        return 1;
    }
    // A copy, because the trigger and the rearming still need the name after the item has been
    // destroyed.
    const CResourceName name = item->GetResRef();
    // Off the body, or the fists in the hand when it was the weapon in use.
    const auto takeOff = [&]() {
        if (isSelected) SelectWeaponSlot(FistSlot(rules), 0, 0, 1);
        else item->Unequip(*this, slot, true, false);
    };
    // A slot that was not in use needs no follow-up. For the slot in use, either the launcher gets
    // new ammunition, by preference of the kept name, or the damage ranges are computed anew.
    const auto rearm = [&](const CResourceName& kept) {
        if (!isSelected) return;
        if (launcher != nullptr) RearmLauncher(launcher, kept);
        else ComputeWeaponDamageRanges();
    };
    // Without such an ability only index 0 consumes the item. With another index the item stays,
    // and just the trigger is sent.
    if (item->GetAbility(abilityIndex) == nullptr) {
        if (abilityIndex != 0) {
            SendItemTrigger(*this, name);
            return 1;
        }
        // The item used as a whole.
        if (item->GetMaxStack() <= 1) PlaySpentItemSound();
        // Taking the item off comes before the reset because Unequip is called on the item itself
        // and must still find it alive.
        takeOff();
        m_inventory[slot].reset();
        rearm(name);
        RefreshActionBar(101);
        RefreshActionBar(255);
        return 1;
    }
    const CItemAbility ability = attack::AbilityOf(item, abilityIndex, nullptr);
    // A count lowered once more from 0 reads as 65535 in 16 bits. It is put back to 0 here,
    // otherwise the next test would take it for a full supply and keep the item.
    if (uint16_t(item->GetUsageCount(abilityIndex)) == kUsageUnderflow && ability.m_nCharges != 0 &&
        ability.m_nChargeDepletion == kDepletionVanishes)
        item->SetUsageCount(abilityIndex, 0);
    // An ability with m_nCharges of 0 has no supply that could run out, so its item stays even at
    // a count of 0.
    if (item->GetUsageCount(abilityIndex) != 0 || ability.m_nCharges == 0) return 0;

    CResourceName text = name;
    if (ability.m_nChargeDepletion == kDepletionVanishes) {
        if (item->GetMaxStack() <= 1) PlaySpentItemSound();
        SetUsableAbilityAt(QuickWeaponIndex(rules, slot), CUsableAbility());
        // The fists are not chosen on this path, unlike in takeOff. With a launcher, RearmLauncher
        // decides about the selection; otherwise damage and appearance are brought up to date for
        // the slot now empty.
        item->Unequip(*this, slot, true, false);
        m_inventory[slot].reset();
        if (isSelected) {
            if (launcher != nullptr) {
                RearmLauncher(launcher, name);
            } else {
                ComputeWeaponDamageRanges();
                UpdateEquippedAppearance(false);
            }
        }
    } else if (ability.m_nChargeDepletion == kDepletionReplaced) {
        // The item is taken off under its old name and only then renamed, so what it gave while
        // worn is withdrawn before it becomes something else.
        takeOff();
        const CResourceName replacement = item->GetReplacementResRef();
        if (replacement.IsSet()) {
            // The same item object stays in the slot under the new name, and the trigger reports
            // that new name. Without a replacement the slot is emptied and the old name is
            // reported.
            item->SetResRef(replacement);
            text = replacement;
        } else {
            m_inventory[slot].reset();
        }
        rearm(name);
    }
    // Any other depletion value leaves the spent item in its slot, but the trigger, both refreshes
    // and the result 1 still follow.
    SendItemTrigger(*this, text);
    RefreshActionBar(101);
    RefreshActionBar(255);
    return 1;
}

// Tries, in this order, ammunition of one name, any ammunition that fits, and a ranged ability of
// the launcher itself. The result is -1 on every path, so it tells the caller nothing about
// success.
int CGameSprite::RearmLauncher(CItemInstance* launcher, CResourceName name) {
    m_pReadyMissile.reset();
    const CRuleBook* rules = GetActiveRuleBook();
    // Only allegiance 2 holds on to the name of the spent ammunition. For other creatures the name
    // is cleared, and the first search picks one itself.
    if (m_objectSpecifier.m_EA != kAllegiancePlayer) name = CResourceName();
    const int quiverSlots = rules != nullptr ? rules->GetItemSlotCount(CCreatureInventory::kGroupQuiver) : 0;
    const bool switching = GetOptionInt("Game Options", "Ranged Weapon Switching", 0) != 0;
    // The ammunition of the quiver that this launcher fires, the largest stack first.
    const auto search = [&](bool byName) {
        int best = -1, bestCount = 0;
        for (int i = 0; i < quiverSlots; ++i) {
            const int s = rules->GetItemSlot(CCreatureInventory::kGroupQuiver, i);
            const CItemInstance* item = GetItemInSlot(s);
            if (item == nullptr) continue;
            // An unset name is filled from the first occupied quiver slot, and the later slots
            // must match it. With A x5, B x20 and A x12, all fitting the launcher, the search
            // settles on A and returns the slot with 12, although B is the larger stack.
            if (byName && !name.IsSet()) name = item->GetResRef();
            if (byName && item->GetResRef() != name) continue;
            // The flag counts only in the second search, where the option can lift it. Ammunition
            // matched by name is taken whether or not it carries the flag.
            if (!byName && (item->GetFlags() & kFlagSkippedAmmunition) != 0 && !switching) continue;
            bool found = false;
            const CItemAbility ability = attack::AbilityOf(item, 0, &found);
            int ignored = -1;
            // Compares the launcher object and not its type, so ammunition that would go to
            // another held launcher does not count.
            if (!found || ability.m_nType != attack::kRanged || GetLauncher(&ability, ignored) != launcher) continue;
            // The strict comparison from 0 leaves out empty stacks, and among equal stacks the
            // earliest slot is kept.
            if (item->GetUsageCount(0) > bestCount) {
                best = s;
                bestCount = item->GetUsageCount(0);
            }
        }
        return best;
    };
    int candidate = search(true);
    if (candidate == -1) candidate = search(false);
    const int launcherSlot = attack::SlotOf(*this, launcher);
    // The quick-weapon record belongs to the launcher's slot, while the record written below
    // points at the quiver slot. That way the launcher's button shows and fires the ammunition.
    const int quickIndex = QuickWeaponIndex(rules, launcherSlot);
    if (candidate != -1) {
        SelectWeaponSlot(candidate, 0, 1, 1);
        CUsableAbility record;
        record.m_ref.m_kind = 2;
        record.m_ref.m_slot = int16_t(candidate);
        record.m_ref.m_abilityIndex = 0;
        record.m_count = uint16_t(GetItemInSlot(candidate)->GetUsageCount(0));
        SetUsableAbilityAt(quickIndex, record);
        RefreshActionBar(255);
        return -1;
    }
    if (launcher != nullptr)
        for (int k = 0; k < launcher->GetAbilityCount(); ++k) {
            bool found = false;
            // The call stands left of the test of found because it is the call that fills it in.
            if (attack::AbilityOf(launcher, k, &found).m_nType == attack::kRanged && found) {
                SelectWeaponSlot(launcherSlot, k, 1, 1);
                return -1;
            }
        }
    // Nothing is left to fire: the launcher's quick record is emptied and the selected slot stays
    // as it was.
    SetUsableAbilityAt(quickIndex, CUsableAbility());
    ComputeWeaponDamageRanges();
    return -1;
}

// UseItemCharge calls this only for items with a maximum stack of 1 or less, so a spent stack of
// ammunition makes no sound.
void CGameSprite::PlaySpentItemSound() {
    // Played once at the creature's place, not bound to it.
    m_spentItemSound.SetResource(CResourceName("EFF_M02"));
    m_spentItemSound.SetChannel(kSpentItemChannel, m_pArea);
    m_spentItemSound.PlayAt(m_pos.x, m_pos.y, 0, true);
}

void CGameSprite::UpdateItemExpiry() {
    // The countdown is lowered on 4500 calls and the call after those does the work, so a full
    // pass comes once in 4501 calls.
    if (m_nItemExpiryCountdown > 0) {
        --m_nItemExpiryCountdown;
        return;
    }
    m_nItemExpiryCountdown = kTicksPerGameHour;
    // The screen showing this creature (its inventory, its record) refreshes what may have changed.
    if (g_pVastelHollin != nullptr)
        if (auto* screen = dynamic_cast<CVastelEngine*>(g_pVastelHollin->GetActiveEngine()))
            screen->OnCharacterChanged(m_id);
    const CRuleBook* rules = GetActiveRuleBook();
    const CVelGame* game = Game();
    if (rules == nullptr || game == nullptr) return;
    const int64_t hour = game->GetGameTime() / kTicksPerGameHour;
    const int selected = m_inventory.m_selectedWeaponSlot;
    const int selectedAbility = m_inventory.m_selectedAbility;
    // Read before the loop for the same reason as in UseItemCharge: expired ammunition can no
    // longer lead to its launcher.
    const int launcherSlot = GetLauncherSlot(selected, selectedAbility);
    const auto button = [](int slot, int ability) {
        CUsableAbilityRef ref;
        ref.m_kind = 2;
        ref.m_slot = int16_t(slot);
        ref.m_abilityIndex = int16_t(ability);
        return ref;
    };
    for (int slot = 0; slot < m_inventory.GetSlotCount(); ++slot) {
        CItemInstance* item = m_inventory[slot].get();
        // An expiry of 0 never runs out. Otherwise the item is due from hour expiry minus 255 on:
        // 300 is due at hour 45. The 64-bit subtraction lets an expiry below 255 turn negative
        // instead of wrapping, which makes it due at once.
        if (item == nullptr || item->GetExpiry() == 0 || hour < int64_t(item->GetExpiry()) - 255) continue;
        if (slot != selected) {
            if (IsSlotWorn(slot)) item->Unequip(*this, slot, true, false);
            // The buttons are adjusted while the item is still in the slot, for the first three
            // abilities; for the weapon in use below, only the selected ability is adjusted.
            for (int i = 0; i < 3; ++i) AdjustQuickButtonCount(button(slot, i), 0, 1, 0);
            RefreshActionBar(255);
        } else {
            AdjustQuickButtonCount(button(slot, selectedAbility), 0, 1, 0);
            SelectWeaponSlot(FistSlot(rules), 0, 0, 1);
        }
        const CResourceName replacement = item->GetReplacementResRef();
        CResourceName name = item->GetResRef();
        if (replacement.IsSet()) {
            item->SetResRef(replacement);
            // Without this the replacement would inherit the old expiry and be treated as run out
            // on the next pass.
            item->SetExpiry(0);
            name = replacement;
        } else {
            m_inventory[slot].reset();
            SetUsableAbilityAt(QuickWeaponIndex(rules, slot), CUsableAbility());
        }
        SendItemTrigger(*this, name);
        // Compares with the slot noted before the loop. The current selection has moved to the
        // fists by now and would no longer match.
        if (slot == selected) {
            if (launcherSlot < 0)
                ComputeWeaponDamageRanges();
            else
                RearmLauncher(GetItemInSlot(launcherSlot), CResourceName());
        }
        RefreshActionBar(101);
        RefreshActionBar(255);
    }
}

// Kind 0 takes from all slots, 1 from the backpack, 2 from outside it, 3 from weapon slots that
// are not also other-hand slots, and 4 from the quick items. Fists are left out for each kind.
void CGameSprite::TakeItemsFrom(CGameSprite& giver, int kind) {
    const CRuleBook* rules = GetActiveRuleBook();
    if (rules == nullptr || kind < 0 || kind > 4) return;
    const auto in = [&](int group, int slot) { return rules->FindItemSlotPosition(group, slot) >= 0; };
    const auto admits = [&](int slot) {
        switch (kind) {
        case 1: return in(CCreatureInventory::kGroupBackpack, slot);
        case 2: return !in(CCreatureInventory::kGroupBackpack, slot);
        case 3: return in(CCreatureInventory::kGroupWeapons, slot) && !in(CCreatureInventory::kGroupOtherHand, slot);
        case 4: return in(CCreatureInventory::kGroupQuickItems, slot);
        default: return true;
        }
    };
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    // A session's host hands the item over; the other machines only see it leave.
    const bool gives = network == nullptr || !network->IsSessionActive() || network->IsHost();
    for (int slot = 0; slot < giver.m_inventory.GetSlotCount(); ++slot) {
        const CItemInstance* item = giver.m_inventory[slot].get();
        if (item == nullptr || in(CCreatureInventory::kGroupFists, slot) || !admits(slot)) continue;
        // Two sets of flags must agree: GetFlags has to contain the droppable bit, and the
        // instance's own flags must not forbid dropping.
        if ((item->GetFlags() & kItemFlagDroppable) == 0 || (item->m_dwFlags & kInstanceFlagNoDrop) != 0) continue;
        // The position in the group is also the button number. The bound matters where the group
        // has more slots than there are quick item buttons.
        for (int i = 0; i < rules->GetItemSlotCount(CCreatureInventory::kGroupQuickItems); ++i)
            if (rules->GetItemSlot(CCreatureInventory::kGroupQuickItems, i) == slot && i < CQuickButtons::kItems)
                giver.m_quickButtons.m_items[i] = CUsableAbility();
        for (int i = 0; i < rules->GetItemSlotCount(CCreatureInventory::kGroupWeapons); ++i)
            if (rules->GetItemSlot(CCreatureInventory::kGroupWeapons, i) == slot)
                giver.SetUsableAbilityAt(i, CUsableAbility());
        // The give message is built and sent first, while the item is still in the giver's slot;
        // the removal follows.
        if (gives) SendToRouter(new CMessageGiveItem(*item, giver.m_id, m_id));
        SendToRouter(new CMessageRemoveSlotItem(int16_t(slot), m_id, giver.m_id));
    }
    giver.RefreshActionBar(255);
}
