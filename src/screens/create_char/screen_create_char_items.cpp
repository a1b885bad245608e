// The equipped items against the class a dual class or level-up finishes with: what the class may
// not use, or holds in weapon slots it does not have, is announced and moved to the backpack.
#include <algorithm>

#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "game/vel_game.h"
#include "rules/item_instance.h"
#include "rules/rule_book.h"
#include "screens/panels/screen_character.h"
#include "screens/create_char/screen_create_char.h"
#include "ui/script_calls/game_script_calls.h"
#include "ui/menus/menu_stack.h"

namespace {

constexpr int kSlotGroupOrder[] = {14, 10, 5, 1, 6, 0, 2, 7, 8, 3, 4, 11, 18, 16, 20, 15, 19, 21};
constexpr int kWeaponGroup = 14;
constexpr int kBackpackGroup = 12;
constexpr uint32_t kItemMovable = 0x4;
constexpr uint32_t kItemCursed = 0x10;
constexpr uint32_t kInstanceUndroppable = 0x8;

constexpr int32_t kItemsWillMoveText = 0xF00384;
constexpr int32_t kWeaponsWillMoveText = 0xF0040A;
constexpr int32_t kItemCannotMoveText = 0xF00368;

enum ItemCheck { kItemFits = 0, kItemUnusable = 1, kItemStuck = 2, kWeaponSurplus = 3 };

bool IsStuck(const CItemInstance& item) {
    return (item.GetFlags() & kItemCursed) != 0 || (item.GetFlags() & kItemMovable) == 0 ||
           (item.m_dwFlags & kInstanceUndroppable) != 0;
}

// One held item against the class the creature counts as now.
ItemCheck CheckItem(CVelGame& game, const CGameSprite& creature, int group, int index, int slot, int weaponSlots) {
    const CItemInstance* item = creature.GetItemInSlot(slot);
    if (item == nullptr) return kItemFits;
    ItemCheck result = kItemFits;
    CTextString error;
    if (group == kWeaponGroup && index >= weaponSlots) result = kWeaponSurplus;
    else if (!game.CheckItemUse(creature, slot, *item, error)) result = kItemUnusable;
    if (result != kItemFits && IsStuck(*item)) result = kItemStuck;
    return result;
}

template <typename Visit>
void ForEachItemSlot(const CRuleBook& rules, Visit visit) {
    for (const int group : kSlotGroupOrder)
        for (int32_t i = 0, n = rules.GetItemSlotCount(group); i < n; ++i)
            if (const int32_t slot = rules.GetItemSlot(group, i); slot >= 0) visit(group, i, slot);
}

}  // namespace

int CScreenCreateChar::CheckEquippedItems(CGameSprite& creature, int classId) {
    CVelGame* game = Game();
    if (game == nullptr) return kItemFits;
    const CRuleBook& rules = game->GetRuleBook();
    // The game's use check reads the creature's class: it is asked as the finished class.
    const uint8_t ownClass = creature.m_objectSpecifier.m_class;
    creature.m_objectSpecifier.m_class = uint8_t(classId);
    const int weaponSlots = rules.GetWeaponSlotCount(classId, creature.GetKit(), creature);
    int worst = kItemFits;
    bool stuck = false;
    ForEachItemSlot(rules, [&](int group, int index, int32_t slot) {
        if (!creature.m_inventory.IsSlot(slot)) return;
        const ItemCheck check = CheckItem(*game, creature, group, index, slot, weaponSlots);
        stuck = stuck || check == kItemStuck;
        worst = std::max(worst, int(check));
    });
    creature.m_objectSpecifier.m_class = ownClass;
    // An item that cannot move blocks the change even beside surplus weapons that could.
    return stuck ? int(kItemStuck) : worst;
}

void CScreenCreateChar::MoveUnusableItems(CGameSprite& creature) {
    CVelGame* game = Game();
    if (game == nullptr) return;
    const CRuleBook& rules = game->GetRuleBook();
    const int weaponSlots = rules.GetWeaponSlotCount(creature.m_objectSpecifier.m_class, creature.GetKit(), creature);
    ForEachItemSlot(rules, [&](int group, int index, int32_t slot) {
        if (!creature.m_inventory.IsSlot(slot)) return;
        const ItemCheck check = CheckItem(*game, creature, group, index, slot, weaponSlots);
        if (check != kItemUnusable && check != kWeaponSurplus) return;
        // The buttons that fired the item's abilities from this slot go with it.
        for (CUsableAbility& button : creature.m_quickButtons.m_weapons)
            if (button.m_ref.m_slot == slot) button = CUsableAbility();
        for (CUsableAbility& button : creature.m_quickButtons.m_items)
            if (button.m_ref.m_slot == slot) button = CUsableAbility();
        int32_t free = -1;
        for (int32_t i = 0, n = rules.GetItemSlotCount(kBackpackGroup); i < n && free < 0; ++i)
            if (const int32_t s = rules.GetItemSlot(kBackpackGroup, i); creature.m_inventory.IsSlot(s) && !creature.GetItemInSlot(s))
                free = s;
        if (free < 0 || !game->TransferItemToSlot(creature, slot, creature, free)) creature.DropSlotToGround(slot);
    });
}

void CScreenCreateChar::OnDualClassFinishDone(CGameSprite& creature) {
    const int original = creature.m_objectSpecifier.m_class;
    const int code = GetDualClassCode(original, m_nDualClassNewClass);
    const int check = CheckEquippedItems(creature, code != 0 ? code : original);
    switch (check) {
    case kItemFits: FinishDualClass(creature); break;
    case kItemUnusable:
    case kWeaponSurplus: {
        const bool weapons = check == kWeaponSurplus;
        m_nErrorState = weapons ? 9 : 4;
        m_nCurrentStep = 23;
        // The player is told what moves; the dual class ends at once.
        OnDoneButtonClick();
        UICallScriptFunction("popupInfo", {weapons ? kWeaponsWillMoveText : kItemsWillMoveText});
        break;
    }
    default: UICallScriptFunction("popupInfo", {kItemCannotMoveText}); break;
    }
}

void CScreenCreateChar::FinishDualClass(CGameSprite& creature) {
    if (UIIsMenuOnStack("CHARGEN_PROFICIENCIES")) UIPopMenu("CHARGEN_PROFICIENCIES");
    UIPopMenu("CHARGEN_DUALCLASS");
    // The old class's abilities stay: it comes back into use once the new class outranks it.
    ClearForDualClass(creature, m_nDualClassNewClass, false);
    ApplyDualClass(creature, m_nDualClassNewClass);
    m_nErrorState = 0;
    if (CScreenCharacter* record = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineCharacter() : nullptr)
        SelectEngine(record);
}
