// Moving items on the inventory screen: the one operation behind every drag and drop, handing
// the held item to another member, and the held item's return when the screen is left.
#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "core/types/random.h"
#include "creature/casting/usable_ability.h"
#include "creature/game_sprite.h"
#include "game/action_bar/vel_button_array.h"
#include "game/vel_game.h"
#include "rules/creature_stats.h"
#include "rules/duskmantle.h"
#include "rules/item_instance.h"
#include "rules/rule_book.h"
#include "screens/panels/screen_inventory.h"
#include "ui/script_calls/ui_script_file.h"
#include "ui/script_calls/world_script_calls.h"
#include "world/objects/game_container.h"

namespace {

using InvM = CScreenInventory;

constexpr int32_t kTextEmptyHand = 0xF00718;
constexpr int32_t kTextBluntRemark = 0xF0070F;
constexpr int32_t kTextBladeRemarkA = 0xF0070D;
constexpr int32_t kTextBladeRemarkB = 0xF0070E;
constexpr const char* kResetStats = "resetStatsDisplay()";
// OnLeaveEngine tests this bit last, when the old slot, the backpack and the ground have not taken
// the item: an item with it may push another out of the backpack, one without it is queued for
// deletion.
constexpr uint32_t kItemFlagKept = 0x1;

// The equipment groups of the move, in the order they are looked for.
constexpr int kMoveEquipGroups[] = {InvM::kArmor,   InvM::kGauntlets, InvM::kHelmet,       InvM::kAmulet,
                                    InvM::kBelt,    InvM::kRings,     InvM::kCloak,        InvM::kBoots,
                                    InvM::kShield,  InvM::kEarringLeft, InvM::kEarringRight, InvM::kTattoo,
                                    InvM::kHand,    InvM::kChest,     InvM::kWrist};

// The drops work on the caller's held pointer in place: the screen lends its item for the call.
class CLentItem {
public:
    // Ownership leaves the unique_ptr here, so m_pTempItem reads as null for as long as this
    // object lives; inside that span the item is reached through Get().
    explicit CLentItem(std::unique_ptr<CItemInstance>& owner) : m_owner(owner), m_pItem(owner.release()) {}
    // Whatever pointer the drop left behind becomes the held item, for example null after a full
    // drop or another item after a swap. The callers therefore end this object's block before they
    // test m_pTempItem again.
    ~CLentItem() { m_owner.reset(m_pItem); }
    // Two copies would both hand the same raw pointer back to an owner, so copying is ruled out.
    CLentItem(const CLentItem&) = delete;
    CLentItem& operator=(const CLentItem&) = delete;
    // The reference lets a callee that takes CItemInstance*& replace the pointer, and the
    // destructor then returns the new value.
    CItemInstance*& Get() { return m_pItem; }

private:
    std::unique_ptr<CItemInstance>& m_owner;
    CItemInstance* m_pItem;
};

// Passes -1 where a chosen ability could be named and takes the first record. It is returned by
// value because the list is destroyed on return; a missing list or record gives a default record,
// the same value that blanks a button.
CUsableAbility FirstOf(CGameSprite& member, int itemSlot, int location) {
    const std::unique_ptr<CUsableAbilityList> list = member.GetItemAbilityList(itemSlot, location, -1);
    const CUsableAbility* record = list != nullptr ? list->GetAt(0) : nullptr;
    return record != nullptr ? *record : CUsableAbility();
}

void SetWeaponButton(CGameSprite& member, int position, const CUsableAbility& record) {
    // A position outside the button array is dropped without a word, so callers may pass the
    // negative result of a failed position lookup or a weapon position that has no button.
    if (position >= 0 && position < CQuickButtons::kWeapons) member.m_quickButtons.m_weapons[position] = record;
}

void SetItemButton(CGameSprite& member, int position, const CUsableAbility& record) {
    if (position >= 0 && position < CQuickButtons::kItems) member.m_quickButtons.m_items[position] = record;
}

}  // namespace

// The refusals come first and return before an item has moved; then one branch is chosen by the
// slot's group; then the aftermath from step 10 on runs for failed placements too. The result says
// whether a placement succeeded. With interactive false, refusal texts and the ordinary move
// sounds are left out.
bool CScreenInventory::MoveItem(int screenSlot, bool interactive, uint16_t amount, bool mergeStacks) {
    CVelGame* game = Game();
    const CRuleBook* rules = GetActiveRuleBook();
    CGameSprite* member = GetSelectedMember();
    if (game == nullptr || rules == nullptr) return false;
    const bool mode3 = g_nEngineMode == 3;
    const uint16_t portrait = uint16_t(m_nSelectedCharacter);
    const int companion = member != nullptr ? CDuskmantle::GetCompanionIndex(member->m_scriptName.c_str()) : -1;
    // Step 11 needs to know what was put down, and by then m_pTempItem holds what was picked up.
    // heldAtStart keeps the plain fact, since startItem may be cleared on the way.
    const CItemInstance* startItem = m_pTempItem.get();
    const bool heldAtStart = startItem != nullptr;
    bool changed = false, equipChanged = false, groundTouched = false;
    // -1 stands for no text. The placement calls and the companion's remarks may overwrite it, and
    // step 14 decides whether it is shown.
    int32_t error = -1;
    const int fist = rules->GetItemSlotCount(kFist) > 0 ? rules->GetItemSlot(kFist, 0) : -1;

    // 1
    if (!IsSlotAvailable(screenSlot)) {
        if (mode3) PlayRefusedItemRemark();
        return false;
    }
    // 2
    if (mode3 && member != nullptr && screenSlot == ScreenSlotOf(kWeapons, 0) && !m_pTempItem &&
        member->GetItemInSlot(rules->GetItemSlot(kWeapons, 0)) == nullptr) {
        // The first weapon slot is empty, but a weapon may sit in a later one. The scan stops at
        // the smaller of two counts: with 2 slots for the character and 4 in the rule book it
        // looks at positions 0 and 1.
        bool any = false;
        const int count = game->GetCharacterWeaponSlotCount(m_nSelectedCharacter);
        for (int i = 0; i < count && i < rules->GetItemSlotCount(kWeapons); ++i)
            any |= member->GetItemInSlot(rules->GetItemSlot(kWeapons, i)) != nullptr;
        if (!any) {
            // The empty hand's remark is the companion's inventory remark.
            if (interactive)
                ShowInventoryErrorWithSound(kTextEmptyHand, CDuskmantle::PickInventoryRemark(companion).GetText());
            return false;
        }
    }
    // 3
    if (!CanReachHeldItemOwner(m_nSelectedCharacter)) {
        // Reach is tested for the member on screen and ahead of the first placement, so a refusal
        // leaves both the held item and the slot as they were.
        if (interactive) ShowInventoryError(kTextOutOfReach);
        return false;
    }
    int entry = 0;
    // A match also writes the position inside the group to entry, which the chosen branch then
    // uses as a button index or a ground offset. A miss leaves entry alone, so the order of the
    // branch tests does not disturb it.
    auto in = [&](int group) {
        const int groups[] = {group};
        return FindScreenSlotGroup(screenSlot, groups, 1, &entry) == group;
    };
    if (member != nullptr && in(kBackpack)) {
        // 4
        CLentItem held(m_pTempItem);
        if (game->PlaceItemInBackpack(portrait, held.Get(), uint16_t(GetSlotAltIndex(screenSlot, true)), error, amount,
                                      0, mergeStacks ? 1 : 0)) {
            changed = true;
        }
        if (changed) UpdateCursor(0);
    } else if (member != nullptr && in(kQuiver)) {
        // 5
        const int slot = GetSlotAltIndex(screenSlot, true);
        const CItemInstance* there = member->GetItemInSlot(slot);
        // A full stack of the same item cannot take more, and swapping the two would gain nothing.
        // With a maximum of 20, a stack of 20 ends the move here while one of 19 goes on to the
        // placement.
        if (there != nullptr && m_pTempItem && there->GetResRef() == m_pTempItem->GetResRef() &&
            there->GetUsageCount(0) == there->GetMaxStack())
            return false;
        // The launcher must be asked for before the placement, while the old ammunition is still
        // in the slot; its button may have to be blanked afterwards.
        int oldLauncher = there != nullptr ? member->GetLauncherSlot(slot, 0) : -1;
        // A fist is not in a weapon slot, so as a launcher it counts as none and no old button is
        // looked up for it.
        if (oldLauncher == fist) oldLauncher = -1;
        const int oldPosition = oldLauncher >= 0 ? rules->FindItemSlotPosition(kWeapons, oldLauncher) : -1;
        const int selectedBefore = member->m_inventory.m_selectedWeaponSlot;
        bool placed = false;
        {
            CLentItem held(m_pTempItem);
            placed = game->PlaceItemInSlot(portrait, uint16_t(slot), held.Get(), error, amount, 0) != 0;
        }
        if (placed) {
            const bool filled = member->GetItemInSlot(slot) != nullptr;
            const int launcher = member->GetLauncherSlot(slot, 0);
            // In mode 3 the launcher's position is looked up among the fist slots instead of the
            // weapon slots. A launcher outside the group gives a negative position, which
            // SetWeaponButton skips.
            const int position = launcher >= 0 ? rules->FindItemSlotPosition(mode3 ? kFist : kWeapons, launcher) : -1;
            // Either an item was dropped in or part of the stack stayed behind. In both cases the
            // ammunition becomes the selected weapon and the launcher's button shows the
            // ammunition's first ability.
            if (launcher >= 0 && (heldAtStart || filled)) {
                member->SelectWeaponSlot(slot, 0, 1, 1);
                SetWeaponButton(*member, position, FirstOf(*member, slot, 1));
            } else {
                if (launcher >= 0) SetWeaponButton(*member, position, CUsableAbility());
                if (oldPosition >= 0) {
                    // The weapon group can have more positions than there are buttons, so the
                    // index is held to the last button for this read.
                    const CUsableAbility& button = member->m_quickButtons.m_weapons[std::min(oldPosition, CQuickButtons::kWeapons - 1)];
                    // The button keeps no slot number to compare, so the stack just picked up is
                    // recognised by its count and its icon together.
                    const bool showsHeld = m_pTempItem && int(button.m_count) == m_pTempItem->GetUsageCount(0) &&
                                           button.m_icon == m_pTempItem->GetIconResRef();
                    // The old button is blanked when the emptied slot was the selected one, or
                    // when the button still shows the stack that is now on the cursor.
                    if (selectedBefore == slot || showsHeld) SetWeaponButton(*member, oldPosition, CUsableAbility());
                }
                if (mode3 && companion == 4 && fist >= 0) member->SelectWeaponSlot(fist, 0, 1, 1);
                for (int i = 0; i < rules->GetItemSlotCount(kFist); ++i) {
                    const int f = rules->GetItemSlot(kFist, i);
                    // The selection is read afresh in each pass, because an earlier pass may
                    // already have moved it from the emptied slot to a fist.
                    const int selected = member->m_inventory.m_selectedWeaponSlot;
                    if (selected == slot || selected == f) member->SelectWeaponSlot(f, 0, 1, 1);
                }
            }
            equipChanged = changed = true;
        } else if (mode3 && entry == 0 && !heldAtStart && companion == 4 && fist >= 0) {
            // Nothing was held and nothing came up from the first quiver position, so for this
            // companion the click serves to select the fist.
            member->SelectWeaponSlot(fist, 0, 1, 1);
        }
        game->GetButtonArray().RefreshState();
    } else if (member != nullptr && in(kWeapons)) {
        // 6
        const int slot = GetSlotAltIndex(screenSlot, true);
        bool placed = false;
        {
            CLentItem held(m_pTempItem);
            placed = game->PlaceItemInSlot(portrait, uint16_t(slot), held.Get(), error, amount, 0) != 0;
        }
        if (placed) {
            const bool filled = member->GetItemInSlot(slot) != nullptr;
            // Selecting can fail after a successful placement. The button is then blanked and the
            // fist fallback runs, just as if the slot had been emptied.
            if ((heldAtStart || filled) && member->SelectWeaponSlot(slot, 0, 1, 1)) {
                SetWeaponButton(*member, entry, FirstOf(*member, slot, 1));
            } else {
                SetWeaponButton(*member, entry, CUsableAbility());
                // A removed selected weapon falls back to the first fist.
                for (int i = 0; i < rules->GetItemSlotCount(kFist); ++i) {
                    const int f = rules->GetItemSlot(kFist, i);
                    const int selected = member->m_inventory.m_selectedWeaponSlot;
                    // A selection on some third slot is left alone; only the emptied slot, or a
                    // fist already in use, leads to a new selection.
                    if (selected == slot || selected == f) {
                        member->SelectWeaponSlot(f, 0, 1, 1);
                        break;
                    }
                }
                member->RefreshState();
            }
            game->GetButtonArray().RefreshState();
            equipChanged = changed = true;
        } else if (mode3 && m_pTempItem && companion == 6) {
            // The placement's own error gives way to a remark chosen by item type. Since changed
            // is still false, step 14 shows it for an interactive move.
            switch (m_pTempItem->GetItemType()) {
            case 16: case 17: case 19: case 20: case 21: case 25: error = kTextBluntRemark; break;
            // A single bit of the random number picks between the two remarks.
            default: error = (EngineRand() & 0x4000) != 0 ? kTextBladeRemarkB : kTextBladeRemarkA; break;
            }
        }
    } else if (member != nullptr && in(kPersonal)) {
        // 7
        const int slot = GetSlotAltIndex(screenSlot, true);
        bool placed = false;
        {
            CLentItem held(m_pTempItem);
            placed = game->PlaceItemInSlot(portrait, uint16_t(slot), held.Get(), error, amount, 0) != 0;
        }
        if (placed) {
            const bool filled = member->GetItemInSlot(slot) != nullptr;
            CUsableAbility record;
            if (heldAtStart || filled) {
                record = FirstOf(*member, slot, 3);
                // A record with neither uses nor a shown count would leave a dead button, so it
                // becomes a blank one. A record with m_count 0 and m_showCount 1 is kept.
                if (record.m_count == 0 && record.m_showCount == 0) record = CUsableAbility();
            }
            SetItemButton(*member, entry, record);
            game->GetButtonArray().RefreshState();
            equipChanged = changed = true;
        }
    } else if (member != nullptr &&
               FindScreenSlotGroup(screenSlot, kMoveEquipGroups, int(std::size(kMoveEquipGroups))) >= 0) {
        // 8
        const int slot = GetSlotAltIndex(screenSlot, true);
        bool placed = false;
        {
            CLentItem held(m_pTempItem);
            placed = game->PlaceItemInSlot(portrait, uint16_t(slot), held.Get(), error, amount, 0) != 0;
        }
        if (placed) {
            game->GetButtonArray().RefreshState();
            equipChanged = changed = true;
        }
    } else if (in(kGround)) {
        // 9
        groundTouched = true;
        const int32_t pile = GetGroundPileId(m_nSelectedCharacter, false);
        if (pile != -1) {
            bool swapped = false;
            {
                CLentItem held(m_pTempItem);
                // The visible position is shifted by the scroll offset: with m_nGroundOffset 5 and
                // entry 2 the swap works on container slot 7.
                swapped = game->SwapItemWithContainerSlot(pile, uint16_t(m_nGroundOffset + entry), held.Get(), error,
                                                          amount, 0) != 0;
            }
            if (swapped) {
                changed = true;
                // The resync goes out after a successful swap alone; a refused one has left
                // nothing to pass on.
                SendPileResync(pile);
            }
        }
    }
    // 10: gold on the cursor is the party's at once, even after a call that changed nothing.
    if (m_pTempItem && m_pTempItem->GetResRef().EqualsText(CGameContainer::kGoldItem)) {
        // The count must be read, and the sound played, while the object is still held; after the
        // release below m_pTempItem is null.
        game->AddPartyGold(m_pTempItem->GetUsageCount(0));
        PlayItemMoveSounds(nullptr, m_pTempItem.get());
        // Gold that was held from the start must not reach the sound call of step 11 through
        // startItem, as it is about to be queued for deletion.
        if (m_pTempItem.get() == startItem) startItem = nullptr;
        // release() gives the object up to the deletion queue, so the unique_ptr does not delete
        // it as well.
        game->QueueObjectForDeletion(m_pTempItem.release());
    }
    // 11
    if (changed) {
        // Old marks are cleared before step 13 sets new ones. With an empty cursor step 13 returns
        // at once and the portraits stay unmarked.
        ClearPortraitHighlights();
        if (interactive) PlayItemMoveSounds(startItem, m_pTempItem.get());
    }
    // 12
    UIRunScriptText(kResetStats);
    // 13
    if (!mode3) HighlightUpgradeMembers();
    // 14
    if (changed && interactive) {
        // A pending notice takes precedence over the placement's error and is reset here, so that
        // it is used once.
        if (m_nPendingNotice != 0) {
            error = m_nPendingNotice;
            m_nPendingNotice = 0;
        }
        // After a success a text is passed on for equipment changes alone; a backpack or ground
        // move passes -1.
        ShowInventoryError(equipChanged && error != -1 ? error : -1);
    } else if (!changed) {
        ShowInventoryError(interactive ? error : -1);
    }
    // 15
    if (changed) {
        // The held item now belongs to the slot it was lifted from, which after a swap is the slot
        // just clicked. OnLeaveEngine tries this slot first, and GiveHeldItemTo compares the
        // owner.
        m_nTempItemOwner = m_pTempItem ? m_nSelectedCharacter : -1;
        m_nTempItemSlot = m_pTempItem ? screenSlot : -1;
    }
    // 16; a touched pile is drawn afresh once its change has come through.
    if (!groundTouched && member != nullptr) {
        // Moves away from the ground refresh the portrait and the table even when nothing changed,
        // since a failed quiver click can still have altered the weapon selection.
        member->UpdatePortraitAnimation();
        member->BuildCharacterTable();
    } else if (groundTouched && changed) {
        m_bRefreshPending = true;
    }
    // 17
    if (mode3 && m_pTempItem && !changed) {
        const uint16_t type = m_pTempItem->GetItemType();
        // Weapon types get no remark at this point: a refused item of type 16 stays silent, one of
        // type 2 is remarked on.
        if (!((type >= 15 && type <= 30) || type == 76)) PlayRefusedItemRemark();
    }
    return changed;
}

void CScreenInventory::PlayRefusedItemRemark() const {
    // With an empty cursor a blank resource name is passed, so a refusal at step 1 works without a
    // held item.
    if (g_QRM != nullptr)
        g_QRM->PlayItemRemark(m_nSelectedCharacter, m_pTempItem ? m_pTempItem->GetResRef() : CResourceName());
}

void CScreenInventory::HighlightUpgradeMembers() {
    CVelGame* game = Game();
    const CRuleBook* rules = GetActiveRuleBook();
    const CItemInstance* held = m_pTempItem.get();
    // An unidentified item marks nobody, so the portraits do not give away how good it is.
    if (game == nullptr || rules == nullptr || held == nullptr || !held->IsIdentified()) return;
    switch (held->GetItemType()) {
    case 8: case 33: case 34: case 36: case 37: return;
    default: break;
    }
    const int32_t natural = held->GetTargetItemSlot();
    if (natural == -1) return;
    // An item for a personal slot that has no abilities offers nothing to compare.
    if (rules->FindItemSlotPosition(kPersonal, natural) >= 0 && held->GetAbilityCount() == 0) return;
    constexpr uint32_t kRefusedColour = 0xAA000000, kBestColour = 0x5500FFFF;
    // The best change is not known until the whole party has been measured, so the scores are
    // gathered first and the marks set in a second pass.
    std::vector<std::pair<CGameSprite*, float>> scored;
    // Starting from zero means that a loss or an unchanged value cannot win: changes of -1 and 0
    // leave best at 0 and nobody gets the best colour.
    float best = 0.0f;
    for (int p = 0; p < game->GetPartyCount(); ++p) {
        CGameSprite* member = GetMember(p);
        if (member == nullptr) continue;
        float change = 0.0f;
        CTextString text;
        // A member for whom no comparison can be built is marked as refused at once and takes no
        // part in the contest; that mark stays even if no improvement is found.
        if (!member->BuildItemComparisonTable(change, text, natural)) {
            member->m_nPortraitHighlightColour = kRefusedColour;
            member->m_bPortraitHighlight = 1;
            continue;
        }
        scored.emplace_back(member, change);
        best = std::max(best, change);
    }
    if (best <= 0.0f) return;
    // The exact comparison of floats holds because best is a copy of one of the stored changes.
    // Equal winners are all marked: -1, 2 and 2 mark the last two.
    for (const auto& [member, change] : scored)
        if (change == best) {
            member->m_nPortraitHighlightColour = kBestColour;
            member->m_bPortraitHighlight = 1;
        }
}

bool CScreenInventory::GiveHeldItemTo(int portrait, bool interactive) {
    CVelGame* game = Game();
    if (game == nullptr || !m_pTempItem) return false;
    const CItemInstance* before = m_pTempItem.get();
    int32_t error = -1;
    int target = kAnySlot;
    bool ok = false;
    // Giving the item to its present owner means putting it into a free slot of his own, so this
    // path needs no reach test but does need an empty slot.
    if (portrait == m_nTempItemOwner) {
        target = game->FindEmptyInventorySlot(portrait);
        error = kTextBackpackFull;
        ok = target != -1;
    } else if (CanReachHeldItemOwner(portrait)) {
        const CGameSprite* receiver = GetMember(portrait);
        // The text is chosen before the attempt as a fallback, for a placement that fails without
        // giving a reason of its own.
        error = receiver != nullptr && (receiver->GetActiveStats().m_dwStateFlags & 0x800) ? kTextReceiverDead
                                                                                             : kTextOutOfReach;
        ok = true;
    } else {
        error = kTextOutOfReach;
    }
    if (ok) {
        int32_t placeError = error;
        // The block around this object ends before the clean-up, so UpdateCursor and the sounds
        // see what the placement left on the cursor.
        CLentItem held(m_pTempItem);
        ok = game->PlaceItemInBackpack(uint16_t(portrait), held.Get(), uint16_t(target), placeError, 0xFFFF, 0, 1) != 0;
        if (!ok && placeError != -1) error = placeError;
    }
    if (ok) {
        UpdateCursor(0);
        UIRunScriptText(kResetStats);
        RefreshCharacterTable();
        ClearPortraitHighlights();
        m_nTempItemOwner = -1;
        m_nTempItemSlot = -1;
    }
    if (interactive) {
        if (!ok) {
            ShowInventoryError(error);
        } else {
            ShowInventoryError(-1);
            // An item still on the cursor suppresses the put-down half of the sound call, because
            // something is still being held.
            PlayItemMoveSounds(m_pTempItem ? nullptr : before, m_pTempItem.get());
        }
    }
    return ok;
}

void CScreenInventory::OnLeaveEngine() {
    CVelGame* game = Game();
    const CRuleBook* rules = GetActiveRuleBook();
    if (m_pTempItem && game != nullptr && rules != nullptr) {
        // MoveItem works on the selected character, so the selection is lent to the item's owner
        // for the return and put back at the end.
        const int selected = m_nSelectedCharacter;
        if (m_nTempItemOwner >= 0) m_nSelectedCharacter = m_nTempItemOwner;
        m_bItemReturned = 1;
        const int owner = m_nSelectedCharacter;
        CGameSprite* member = GetSelectedMember();
        // A move counts as a return only if the cursor is empty afterwards; a swap reports success
        // too, but leaves another item to be housed.
        auto back = [&](int slot) { return MoveItem(slot, false, 0xFFFF, true) && !m_pTempItem; };
        auto emptyAt = [&](int slot) { return member != nullptr && member->GetItemInSlot(GetSlotAltIndex(slot, false)) == nullptr; };
        // The slot number is passed by value, which matters because a successful MoveItem rewrites
        // m_nTempItemSlot.
        bool done = m_nTempItemSlot >= 0 && emptyAt(m_nTempItemSlot) && back(m_nTempItemSlot);
        for (int i = 0; !done && i < rules->GetItemSlotCount(kBackpack); ++i) {
            const int slot = ScreenSlotOf(kBackpack, i);
            done = emptyAt(slot) && back(slot);
        }
        if (!done) {
            const int32_t pile = GetGroundPileId(owner, true);
            if (pile != -1) {
                int32_t error = -1;
                {
                    CLentItem held(m_pTempItem);
                    game->SwapItemWithContainerSlot(pile, kAnySlot, held.Get(), error, 0xFFFF, 0);
                }
                // The resync is sent without asking whether the swap succeeded; the cursor then
                // tells whether the ground took the item.
                SendPileResync(pile);
                done = !m_pTempItem;
            }
        }
        // An item that must not be lost takes the place of one that may.
        if (!done && m_pTempItem && (m_pTempItem->GetFlags() & kItemFlagKept)) {
            int target = -1;
            for (int i = 0; target < 0 && i < rules->GetItemSlotCount(kBackpack); ++i) {
                const CItemInstance* there = member != nullptr ? member->GetItemInSlot(rules->GetItemSlot(kBackpack, i)) : nullptr;
                // The first backpack slot that is empty or holds an item without the flag is
                // chosen, so one kept item does not push out another.
                if (there == nullptr || !(there->GetFlags() & kItemFlagKept)) target = ScreenSlotOf(kBackpack, i);
            }
            done = target >= 0 && back(target);
        }
        // After a swap by a kept item, back() returned false and the cursor holds the displaced
        // item, so it is that one which is queued here.
        if (!done && m_pTempItem) game->QueueObjectForDeletion(m_pTempItem.release());
        m_nSelectedCharacter = selected;
        m_nTempItemOwner = -1;
        m_nTempItemSlot = -1;
    }
    // Runs without a held item as well, since earlier moves on this screen may have touched the
    // piles.
    FlushGroundPiles();
}
