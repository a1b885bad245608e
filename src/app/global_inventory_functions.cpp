// The global script functions of the inventory menu: each runs one operation of the inventory
// screen on its screen-slot numbers.
extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <cstdio>

#include "core/app/hollin.h"
#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "game/vel_game.h"
#include "rules/item_instance.h"
#include "screens/base/vastel_engine.h"
#include "screens/panels/screen_inventory.h"
#include "screens/world/screen_world.h"
#include "ui/menus/menu_capture.h"
#include "ui/menus/menu_input.h"
#include "ui/menus/menu_input_state.h"
#include "ui/menus/menu_table.h"
#include "ui/menus/ui_menu.h"
#include "ui/script_calls/script_arguments.h"
#include "ui/script_calls/ui_script_file.h"

namespace {

CScreenInventory* Inventory() { return g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineInventory() : nullptr; }

constexpr const char* kInventoryMenu = "INVENTORY";

// A slot number from a script names a place of the screen only when one of its groups holds it.
bool IsInventorySlot(const CScreenInventory& screen, int32_t slot) { return !screen.GetSlotName(slot).IsEmpty(); }

// The menu's Slot item drawing the screen slot, null when none is named so.
CUIMenuItem* FindInventorySlotItem(int32_t slot) {
    char name[32];
    snprintf(name, sizeof name, "slot_inv_%d", int(slot));
    CUIMenuItem* item = UILookupItem(name);
    return item != nullptr && item->m_nKind == kUIItemSlot ? item : nullptr;
}

// The number drawn on a dragged stack: its size for stackable items, none otherwise.
int32_t HeldStackCount(const CItemInstance& item) { return item.IsStackable() ? item.GetRawUsage(0) : 0; }

// The drag record shows the item the cursor holds now.
void ShowHeldItemInDrag(const CItemInstance& item) {
    g_uiDrag.m_szImage = item.GetIconResRef().GetText();
    g_uiDrag.m_nCount = HeldStackCount(item);
    g_uiDrag.m_nUsages = 0;
}

// The screen picks up (or swaps with) the slot's item; a held item then goes with the pointer from
// the slot's area. count -1 takes what the slot shows (its whole stack when it shows no count).
// 0 refused or no Slot item, 1 an item is held and dragged, 2 nothing is held.
int StartSlotDrag(CScreenInventory& screen, int32_t slot, int32_t count) {
    CUIMenuItem* item = FindInventorySlotItem(slot);
    CUIMenu* menu = UIFindMenu(kInventoryMenu, 0, 0);
    if (item == nullptr || menu == nullptr || !IsInventorySlot(screen, slot)) return 0;
    const CTextString icon = item->m_pIcon ? UIValueAsText(item->m_pIcon) : CTextString();
    if (count == -1) count = item->m_pCount ? UIValueAsInt(item->m_pCount) : 0;
    const uint16_t amount = count > 0 && count < 0xFFFF ? uint16_t(count) : uint16_t(0xFFFF);
    if (!screen.MoveItem(slot, true, amount, false)) return 0;
    if (!screen.m_pTempItem) return 2;
    const UIRect menuRect = UIGetMenuInputRect(*menu, UIGetSafeZone());
    const CPosition pointer = g_pHollin != nullptr ? g_pHollin->m_ptPointer : CPosition{};
    g_uiDrag.m_ptLast = CPosition{int32_t(int64_t(pointer.x) - menuRect.x), int32_t(int64_t(pointer.y) - menuRect.y)};
    g_uiDrag.m_bMoved = 0;
    g_uiDrag.m_nX = item->m_nX;
    g_uiDrag.m_nY = item->m_nY;
    g_uiDrag.m_nWidth = item->m_nWidth;
    g_uiDrag.m_nHeight = item->m_nHeight;
    g_uiDrag.m_szImage = icon.IsEmpty() ? screen.m_pTempItem->GetIconResRef().GetText() : icon;
    g_uiDrag.m_nCount = HeldStackCount(*screen.m_pTempItem);
    g_uiDrag.m_nUsages = 0;
    g_pUiDragItem = item;
    g_pUiDragMenu = menu;
    g_pfnUiDrag = UISlotDrag;
    return 1;
}

int InvActivateInventory(lua_State*) {
    if (CScreenInventory* screen = Inventory()) {
        screen->ResetGroundState();
        screen->RefreshCharacterTable();
    }
    return 0;
}

template <void (CScreenInventory::*Method)(int)>
int InvSlotCall(lua_State* L) {
    const int32_t slot = ScriptArgInt(L, 1);
    CScreenInventory* screen = Inventory();
    if (screen != nullptr && IsInventorySlot(*screen, slot)) (screen->*Method)(slot);
    return 0;
}

template <bool (CScreenInventory::*Method)(int)>
int InvSlotTest(lua_State* L) {
    const int32_t slot = ScriptArgInt(L, 1);
    CScreenInventory* screen = Inventory();
    lua_pushboolean(L, screen != nullptr && IsInventorySlot(*screen, slot) && (screen->*Method)(slot) ? 1 : 0);
    return 1;
}

int InvGetCurrentGroundPage(lua_State* L) {
    CScreenInventory* screen = Inventory();
    lua_pushinteger(L, screen != nullptr ? screen->GetCurrentGroundPage() : 0);
    return 1;
}

int InvGetMaxGroundPage(lua_State* L) {
    CScreenInventory* screen = Inventory();
    lua_pushinteger(L, screen != nullptr ? screen->GetMaxGroundPage() : 0);
    return 1;
}

int InvGetUseButtonText(lua_State* L) {
    const int32_t slot = ScriptArgInt(L, 1);
    const int32_t kind = ScriptArgInt(L, 2);
    CScreenInventory* screen = Inventory();
    const CTextString text =
        screen != nullptr && IsInventorySlot(*screen, slot) ? screen->GetUseButtonText(slot, kind) : CTextString();
    lua_pushstring(L, text.c_str());
    return 1;
}

int InvOnUseButtonClick(lua_State* L) {
    const int32_t slot = ScriptArgInt(L, 1);
    const int32_t kind = ScriptArgInt(L, 2);
    CScreenInventory* screen = Inventory();
    if (screen != nullptr && IsInventorySlot(*screen, slot)) screen->OnUseButtonClick(slot, kind);
    return 0;
}

int InvSelectItemAbility(lua_State* L) {
    const int32_t ability = ScriptArgInt(L, 1);
    const int32_t ammunition = ScriptArgInt(L, 2);
    const int32_t slot = ScriptArgInt(L, 3);
    CScreenInventory* screen = Inventory();
    if (screen != nullptr && IsInventorySlot(*screen, slot)) screen->SelectItemAbility(ability, ammunition, slot);
    return 0;
}

// 0 refused (or a slot the menu or the screen does not have), 1 an item is now held, 2 nothing is
// held.
int InvSwapSlot(lua_State* L) {
    const int32_t slot = ScriptArgInt(L, 1);
    CScreenInventory* screen = Inventory();
    int result = 0;
    if (screen != nullptr && FindInventorySlotItem(slot) != nullptr && IsInventorySlot(*screen, slot) &&
        screen->MoveItem(slot, true, 0xFFFF, false)) {
        result = screen->m_pTempItem ? 1 : 2;
        if (screen->m_pTempItem) ShowHeldItemInDrag(*screen->m_pTempItem);
    }
    lua_pushinteger(L, result);
    return 1;
}

// The held item to the slot its type names, or only its closing steps (gold, sounds) without one.
int InvSwapWithAppearance(lua_State* L) {
    CScreenInventory* screen = Inventory();
    if (screen == nullptr) {
        lua_pushinteger(L, 0);
        return 1;
    }
    const int target = screen->GetTargetSlotForItem();
    if (target > 0 || (target == 0 && screen->m_pTempItem)) {
        lua_pushinteger(L, StartSlotDrag(*screen, target, -1));
        return 1;
    }
    screen->MoveItem(-1, true, 0xFFFF, true);
    lua_pushinteger(L, 0);
    return 1;
}

int InvSwapWithPortrait(lua_State* L) {
    const int32_t portrait = ScriptArgInt(L, 1);
    CScreenInventory* screen = Inventory();
    if (screen != nullptr && screen->GiveHeldItemTo(portrait, true)) {
        lua_pushinteger(L, 2);
        return 1;
    }
    // Still held: the pointer keeps showing it.
    if (screen != nullptr && screen->m_pTempItem) ShowHeldItemInDrag(*screen->m_pTempItem);
    lua_pushinteger(L, 0);
    return 1;
}

int InvSplitItemStack(lua_State* L) {
    const int32_t slot = ScriptArgInt(L, 1);
    const int32_t count = ScriptArgInt(L, 2);
    CScreenInventory* screen = Inventory();
    if (screen != nullptr && count > 0 && !screen->m_pTempItem) StartSlotDrag(*screen, slot, count);
    return 0;
}

// Only a bag the selected member carries opens: the name comes from a script.
int InvOpenInventoryContainer(lua_State* L) {
    const char* text = lua_tostring(L, 1);
    CScreenInventory* screen = Inventory();
    CGameSprite* member = screen != nullptr ? screen->GetSelectedMember() : nullptr;
    CScreenWorld* world = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineWorld() : nullptr;
    if (text == nullptr || member == nullptr || world == nullptr) return 0;
    const CResourceName bag(text);
    bool carried = false;
    for (int i = 0; i < member->m_inventory.GetSlotCount() && !carried; ++i) {
        const CItemInstance* item = member->m_inventory[i].get();
        carried = item != nullptr && item->GetResRef() == bag;
    }
    if (carried) world->StartStore(member->GetObjectSpecifier(), member->GetObjectSpecifier(), bag, false, true, true);
    return 0;
}

// ---- the party's portraits, as the inventory menu's member buttons use them ----

const luaL_Reg kInventoryFunctions[] = {
    {"Velmora_SwapSlot", InvSwapSlot},
    {"Velmora_SwapWithAppearance", InvSwapWithAppearance},
    {"Velmora_SwapWithPortrait", InvSwapWithPortrait},
    {"Velmora_ActivateInventory", InvActivateInventory},
    {"Velmora_CheckItemIdentify", InvSlotCall<&CScreenInventory::CheckItemIdentify>},
    {"Velmora_GetCurrentGroundPage", InvGetCurrentGroundPage},
    {"Velmora_GetMaxGroundPage", InvGetMaxGroundPage},
    {"Velmora_GetScrollIdentifyEnabled", InvSlotTest<&CScreenInventory::GetScrollIdentifyEnabled>},
    {"Velmora_GetSpellIdentifyEnabled", InvSlotTest<&CScreenInventory::GetSpellIdentifyEnabled>},
    {"Velmora_GetUseButtonText", InvGetUseButtonText},
    {"Velmora_OnGroundPage", InvSlotCall<&CScreenInventory::OnGroundPage>},
    {"Velmora_OnScrollIdentify", InvSlotCall<&CScreenInventory::OnScrollIdentify>},
    {"Velmora_OnSpellIdentify", InvSlotCall<&CScreenInventory::OnSpellIdentify>},
    {"Velmora_OnUseButtonClick", InvOnUseButtonClick},
    {"Velmora_SelectItemAbility", InvSelectItemAbility},
    {"Velmora_SplitItemStack", InvSplitItemStack},
    {"Velmora_OpenInventoryContainer", InvOpenInventoryContainer},
};

}  // namespace

void RegisterGlobalInventoryFunctions(lua_State* L) {
    for (const luaL_Reg& f : kInventoryFunctions) lua_register(L, f.name, f.func);
}
