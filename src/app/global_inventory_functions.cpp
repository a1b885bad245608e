// The global script functions of the inventory menu: each runs one operation of the inventory
// screen on its screen-slot numbers.
extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "core/app/vastel_hollin.h"
#include "screens/panels/screen_inventory.h"
#include "ui/script_calls/script_arguments.h"

namespace {

CScreenInventory* Inventory() { return g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineInventory() : nullptr; }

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
    if (CScreenInventory* screen = Inventory()) (screen->*Method)(slot);
    return 0;
}

template <bool (CScreenInventory::*Method)(int)>
int InvSlotTest(lua_State* L) {
    const int32_t slot = ScriptArgInt(L, 1);
    CScreenInventory* screen = Inventory();
    lua_pushboolean(L, screen != nullptr && (screen->*Method)(slot) ? 1 : 0);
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
    const CTextString text = screen != nullptr ? screen->GetUseButtonText(slot, kind) : CTextString();
    lua_pushstring(L, text.c_str());
    return 1;
}

int InvOnUseButtonClick(lua_State* L) {
    const int32_t slot = ScriptArgInt(L, 1);
    const int32_t kind = ScriptArgInt(L, 2);
    if (CScreenInventory* screen = Inventory()) screen->OnUseButtonClick(slot, kind);
    return 0;
}

int InvSelectItemAbility(lua_State* L) {
    const int32_t ability = ScriptArgInt(L, 1);
    const int32_t ammunition = ScriptArgInt(L, 2);
    const int32_t slot = ScriptArgInt(L, 3);
    if (CScreenInventory* screen = Inventory()) screen->SelectItemAbility(ability, ammunition, slot);
    return 0;
}

int InvShowPauseNotice(lua_State*) {
    if (CScreenInventory* screen = Inventory()) screen->ShowPauseNotice();
    return 0;
}

// 0 refused, 1 an item is now held, 2 nothing is held.
int InvSwapSlot(lua_State* L) {
    const int32_t slot = ScriptArgInt(L, 1);
    CScreenInventory* screen = Inventory();
    int result = 0;
    if (screen != nullptr && screen->MoveItem(slot, true, 0xFFFF, false)) result = screen->m_pTempItem ? 1 : 2;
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
        const bool moved = screen->MoveItem(target, true, 0xFFFF, true);
        lua_pushinteger(L, moved ? (screen->m_pTempItem ? 1 : 2) : 0);
        return 1;
    }
    screen->MoveItem(-1, true, 0xFFFF, true);
    lua_pushinteger(L, 0);
    return 1;
}

int InvSwapWithPortrait(lua_State* L) {
    const int32_t portrait = ScriptArgInt(L, 1);
    CScreenInventory* screen = Inventory();
    lua_pushinteger(L, screen != nullptr && screen->GiveHeldItemTo(portrait, true) ? 2 : 0);
    return 1;
}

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
    {"Velmora_OnPortraitRClick", InvShowPauseNotice},
};

}  // namespace

void RegisterGlobalInventoryFunctions(lua_State* L) {
    for (const luaL_Reg& f : kInventoryFunctions) lua_register(L, f.name, f.func);
}
