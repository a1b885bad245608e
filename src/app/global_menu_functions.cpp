// The global script functions on menus, the menu stack, items and the lists' scrolling.
#include <SDL_stdinc.h>

#include <algorithm>
#include <cstdint>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "core/app/vastel_hollin.h"
#include "core/settings/script_state.h"
#include "game/vel_game.h"
#include "media/video/display_mode.h"
#include "screens/world/screen_world.h"
#include "ui/menus/menu_draw.h"
#include "ui/menus/menu_input.h"
#include "ui/menus/menu_input_state.h"
#include "ui/menus/menu_instances.h"
#include "ui/menus/menu_navigation.h"
#include "ui/menus/menu_stack.h"
#include "ui/menus/menu_table.h"
#include "ui/menus/ui_menu.h"
#include "ui/script_calls/script_arguments.h"
#include "ui/script_calls/ui_script_file.h"
#include "world/area/game_area.h"

namespace {

int32_t ClampToInt(int64_t value) { return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

// The stacked menus from the top down.
template <typename F>
CUIMenuItem* FindInStack(F&& matches) {
    for (int32_t i = g_uiMenuStack.m_nCount - 1; i >= 0; --i) {
        CUIMenu* menu = UIGetStackMenu(i);
        if (menu == nullptr) continue;
        for (CUIMenuItem* item = menu->m_pItems; item != nullptr; item = item->m_pNext) {
            UISetScriptInt("instanceId", item->m_nInstanceId);
            if (matches(*item)) return item;
        }
    }
    return nullptr;
}

void PushItemOrNil(lua_State* L, CUIMenuItem* item) {
    if (item != nullptr) lua_pushlightuserdata(L, item);
    else lua_pushnil(L);
}

bool SameText(const CTextString& a, const char* b) { return b != nullptr && SDL_strcasecmp(a.c_str(), b) == 0; }

CUIMenu* TopMenu() { return UIGetStackMenu(g_uiMenuStack.m_nCount - 1); }

// After the menus changed what the world view leaves visible, the visible area's view is set
// again, which clamps it; only while the world screen is active.
void RefreshWorldView() {
    CVastelHollin* app = g_pVastelHollin;
    if (app == nullptr || app->GetEngineWorld() == nullptr || app->GetActiveEngine() != app->GetEngineWorld()) return;
    CGameArea* area = app->GetGame() != nullptr ? app->GetGame()->GetVisibleArea() : nullptr;
    if (area == nullptr) return;
    const CPosition view = area->m_cViewport.GetViewPosition();
    area->m_cViewport.SetViewPosition(view.x, view.y, true);
}

void PushNils(lua_State* L, int count) {
    for (int i = 0; i < count; ++i) lua_pushnil(L);
}

// ---- menus and the stack ----

// Velmora_PushMenu (name, panel, state): an unknown menu is no error here, and writes no log.
int Velmora_PushMenu(lua_State* L) {
    const char* name = ScriptArgText(L, 1);
    const int32_t panel = ScriptArgInt(L, 2);
    const int32_t state = ScriptArgInt(L, 3);
    CUIMenu* menu = UIFindMenu(name, panel, state);
    if (menu == nullptr) return 0;
    UIPushFoundMenu(menu);
    RefreshWorldView();
    g_pUiNavItem = nullptr;
    return 0;
}

// Velmora_PopMenu (name, panel, state), all optional: the named menu, or without a name the top.
int Velmora_PopMenu(lua_State* L) {
    const char* name = ScriptArgText(L, 1);
    const int32_t panel = ScriptArgInt(L, 2);
    const int32_t state = ScriptArgInt(L, 3);
    if (name != nullptr) {
        if (!UIIsMenuOnStack(name)) return 0;
        CUIMenu* menu = UIFindMenu(name, panel, state);
        if (menu == nullptr) return 0;
        UIPopFoundMenu(menu);
        if (!UIIsMenuOnStack("CONTROLLER_START_MENU")) RefreshWorldView();
    } else {
        if (!UIPopMenu(nullptr)) return 0;
        RefreshWorldView();
    }
    g_pUiNavItem = nullptr;
    return 0;
}

// Velmora_TransitionMenu (name, panel, state): fades from the top menu to the target; with only
// one of the two there is nothing to fade between, and the target is pushed or the top popped.
int Velmora_TransitionMenu(lua_State* L) {
    const char* name = ScriptArgText(L, 1);
    const int32_t panel = ScriptArgInt(L, 2);
    const int32_t state = ScriptArgInt(L, 3);
    CUIMenu* target = UIFindMenu(name, panel, state);
    CUIMenu* top = TopMenu();
    if (target != nullptr && top != nullptr) {
        UIStartTransition(top, target);
    } else if (target != nullptr) {
        const CTextString targetName = target->m_szName;
        UIPushMenu(targetName.c_str());
    } else if (top != nullptr) {
        const CTextString topName = top->m_szName;
        UIPopMenu(topName.c_str());
    }
    return 0;
}

int Velmora_GetTransitionInProgress(lua_State* L) {
    lua_pushboolean(L, UIIsTransitionRunning() ? 1 : 0);
    return 1;
}

int Velmora_IsMenuOnStack(lua_State* L) {
    if (UIIsMenuOnStack(ScriptArgText(L, 1))) lua_pushinteger(L, 1);
    else lua_pushnil(L);
    return 1;
}

int Velmora_GetCurrentScreenName(lua_State* L) {
    const CUIMenu* top = TopMenu();
    lua_pushstring(L, top != nullptr ? top->m_szName.c_str() : "");
    return 1;
}

// The background or overlay menu: nil clears it without its onclose; a name closes the old one,
// then opens the new one.
void ReplaceMenu(CUIMenu*& slot, const char* name) {
    if (name == nullptr) {
        slot = nullptr;
        return;
    }
    if (slot != nullptr) UIRunMenuOnClose(*slot);
    slot = UIFindMenu(name, 0, 0);
    if (slot != nullptr) UIRunMenuOnOpen(*slot);
}

int Velmora_SetBackground(lua_State* L) {
    ReplaceMenu(g_pUiBackgroundMenu, ScriptArgText(L, ScriptArgFromTop(L, 1, 1)));
    return 0;
}

int Velmora_SetOverlay(lua_State* L) {
    ReplaceMenu(g_pUiOverlayMenu, ScriptArgText(L, ScriptArgFromTop(L, 1, 1)));
    g_pUiNavItem = nullptr;
    return 0;
}

int Velmora_GetMenuArea(lua_State* L) {
    const CUIMenu* menu = UIFindMenu(ScriptArgText(L, 1), 0, 0);
    if (menu == nullptr) {
        PushNils(L, 4);
        return 4;
    }
    lua_pushinteger(L, menu->m_nOffsetX);
    lua_pushinteger(L, menu->m_nOffsetY);
    lua_pushinteger(L, menu->m_nWidth);
    lua_pushinteger(L, menu->m_nHeight);
    return 4;
}

int Velmora_GetOffset(lua_State* L) {
    const CUIMenu* menu = UIFindMenu(ScriptArgText(L, 1), 0, 0);
    if (menu == nullptr) return 0;
    lua_pushinteger(L, menu->m_nOffsetX);
    lua_pushinteger(L, menu->m_nOffsetY);
    return 2;
}

int Velmora_GetScreenSize(lua_State* L) {
    lua_pushinteger(L, g_nLogicalWidth);
    lua_pushinteger(L, g_nLogicalHeight);
    return 2;
}

// The pointer relative to the top menu's size centred on the screen.
int Velmora_GetMousePosition(lua_State* L) {
    const CUIMenu* top = TopMenu();
    if (top == nullptr || g_pHollin == nullptr) return 0;
    int x = g_pHollin->m_ptPointer.x, y = g_pHollin->m_ptPointer.y;
    if (const CDisplayMode* display = g_pHollin->GetDisplayMode()) display->CenterRect(x, y, top->m_nWidth, top->m_nHeight);
    lua_pushinteger(L, x);
    lua_pushinteger(L, y);
    return 2;
}

int Velmora_SetOffset(lua_State* L) {
    CUIMenu* menu = UIFindMenu(ScriptArgText(L, 1), 0, 0);
    if (menu == nullptr) return 0;
    if (ScriptArgPresent(L, 2)) menu->m_nOffsetX = ScriptArgInt(L, 2);
    if (ScriptArgPresent(L, 3)) menu->m_nOffsetY = ScriptArgInt(L, 3);
    return 0;
}

// ---- items ----

// An unknown name gives a light user value that holds no address, never nil.
int Velmora_FindUIItemByName(lua_State* L) {
    lua_pushlightuserdata(L, UILookupItem(ScriptArgText(L, 1)));
    return 1;
}

int Velmora_GetMenuItemByName(lua_State* L) {
    const char* name = ScriptArgText(L, 1);
    if (name == nullptr) {
        lua_pushnil(L);
        return 1;
    }
    PushItemOrNil(L, FindInStack([&](const CUIMenuItem& item) { return SameText(item.m_szName, name); }));
    return 1;
}

// Velmora_FindItemWithBam (name, sequence): the bam and, with a sequence of 0 or more, the
// sequence; without one an icon of that name also matches.
int Velmora_FindItemWithBam(lua_State* L) {
    const char* name = ScriptArgText(L, 1);
    const bool withSequence = ScriptArgPresent(L, 2) && ScriptArgInt(L, 2) >= 0;
    const int32_t sequence = ScriptArgInt(L, 2);
    if (name == nullptr) {
        lua_pushnil(L);
        return 1;
    }
    PushItemOrNil(L, FindInStack([&](const CUIMenuItem& item) {
        if (item.m_pBam && SameText(UIValueAsText(item.m_pBam), name) &&
            (!withSequence || UIValueAsInt(item.m_pSequence) == sequence))
            return true;
        return !withSequence && item.m_pIcon && SameText(UIValueAsText(item.m_pIcon), name);
    }));
    return 1;
}

// A number as the text is a string reference.
CTextString ShownText(const CUIMenuItem& item) {
    if (!item.m_pText) return CTextString();
    if (item.m_pText->m_nKind == UIValue::kInteger) return FetchString(item.m_pText->m_nValue);
    return UIValueAsText(item.m_pText);
}

int Velmora_FindItemWithText(lua_State* L) {
    const char* text = ScriptArgText(L, 1);
    if (text == nullptr) {
        lua_pushnil(L);
        return 1;
    }
    PushItemOrNil(L, FindInStack([&](const CUIMenuItem& item) { return item.m_pText && SameText(ShownText(item), text); }));
    return 1;
}

int Velmora_IsItemEnabled(lua_State* L) {
    const CUIMenuItem* item = ScriptArgItem(L, 1);
    bool enabled = false;
    if (item != nullptr) {
        UISetScriptInt("instanceId", item->m_nInstanceId);
        enabled = UIValueAsInt(item->m_pClickable) != 0;
    }
    lua_pushboolean(L, enabled ? 1 : 0);
    return 1;
}

// The named item's area; without such an item the named menu's offset and size.
int Velmora_GetArea(lua_State* L) {
    const char* name = ScriptArgText(L, 1);
    if (const CUIMenuItem* item = UILookupItem(name)) {
        lua_pushinteger(L, item->m_nX);
        lua_pushinteger(L, item->m_nY);
        lua_pushinteger(L, item->m_nWidth);
        lua_pushinteger(L, item->m_nHeight);
        return 4;
    }
    return Velmora_GetMenuArea(L);
}

int Velmora_SetArea(lua_State* L) {
    const char* name = ScriptArgText(L, 1);
    int32_t* fields[4] = {};
    if (CUIMenuItem* item = UILookupItem(name)) {
        fields[0] = &item->m_nX;
        fields[1] = &item->m_nY;
        fields[2] = &item->m_nWidth;
        fields[3] = &item->m_nHeight;
    } else if (CUIMenu* menu = UIFindMenu(name, 0, 0)) {
        fields[0] = &menu->m_nOffsetX;
        fields[1] = &menu->m_nOffsetY;
        fields[2] = &menu->m_nWidth;
        fields[3] = &menu->m_nHeight;
    } else {
        return 0;
    }
    for (int i = 0; i < 4; ++i)
        if (ScriptArgPresent(L, i + 2)) *fields[i] = ScriptArgInt(L, i + 2);
    return 0;
}

int Velmora_GetAreaScreen(lua_State* L) {
    const CUIMenuItem* item = UILookupItem(ScriptArgText(L, 1));
    if (item == nullptr || item->m_pMenu == nullptr) return 0;
    const UIRect rect = UIGetItemScreenRect(*item, UIGetMenuInputRect(*item->m_pMenu, UIGetSafeZone()));
    lua_pushinteger(L, rect.x);
    lua_pushinteger(L, rect.y);
    lua_pushinteger(L, rect.width);
    lua_pushinteger(L, rect.height);
    return 4;
}

int Velmora_ScaleToText(lua_State* L) {
    CUIMenuItem* item = UILookupItem(ScriptArgText(L, 1));
    if (item == nullptr) return 0;
    UISetScriptInt("instanceId", item->m_nInstanceId);
    item->m_nHeight = UIMeasureItemTextHeight(*item, item->m_nWidth);
    return 0;
}

int Velmora_SetFocus(lua_State* L) {
    if (CUIMenuItem* item = UILookupItem(ScriptArgText(L, 1))) UISetNavFocus(item, true);
    return 0;
}

int Velmora_TextEditHasFocus(lua_State* L) {
    lua_pushinteger(L, UIIsTextEditFocused() ? 1 : 0);
    return 1;
}

// Velmora_EnterEdit (value, variable name): the value goes into the variable of every stacked
// Edit field that edits it.
int Velmora_EnterEdit(lua_State* L) {
    const char* variable = ScriptArgText(L, 2);
    if (variable == nullptr) return 0;
    for (int32_t i = g_uiMenuStack.m_nCount - 1; i >= 0; --i) {
        const CUIMenu* menu = UIGetStackMenu(i);
        for (const CUIMenuItem* item = menu != nullptr ? menu->m_pItems : nullptr; item != nullptr; item = item->m_pNext) {
            if (item->m_szVar.IsEmpty() || !SameText(item->m_szVar, variable)) continue;
            lua_pushvalue(L, 1);
            UISetScriptGlobal(L, item->m_szVar.c_str());
        }
    }
    return 0;
}

// Velmora_InstanceAtPoint (template, instance id, x, y), from the top: at menu coordinates with
// the prototype's size.
int Velmora_InstanceAtPoint(lua_State* L) {
    const char* name = ScriptArgText(L, ScriptArgFromTop(L, 4, 1));
    const int32_t id = ScriptArgInt(L, ScriptArgFromTop(L, 4, 2));
    const int32_t x = ScriptArgInt(L, ScriptArgFromTop(L, 4, 3));
    const int32_t y = ScriptArgInt(L, ScriptArgFromTop(L, 4, 4));
    UIInstanceTemplate(name, x, y, 0, 0, id, true);
    return 0;
}

// Velmora_InstanceAnimation (template, text, x, y, width, height, list, index), from the top: an
// instance numbered by currentAnimationID, placed in the list's row or column index - 1 (-1: the
// selected one) when the list exists.
int Velmora_InstanceAnimation(lua_State* L) {
    const char* name = ScriptArgText(L, ScriptArgFromTop(L, 8, 1));
    const int64_t x = ScriptArgInt(L, ScriptArgFromTop(L, 8, 3));
    const int64_t y = ScriptArgInt(L, ScriptArgFromTop(L, 8, 4));
    const int32_t width = ScriptArgInt(L, ScriptArgFromTop(L, 8, 5));
    const int32_t height = ScriptArgInt(L, ScriptArgFromTop(L, 8, 6));
    const char* listName = ScriptArgText(L, ScriptArgFromTop(L, 8, 7));
    const int32_t index = ScriptArgInt(L, ScriptArgFromTop(L, 8, 8));
    const int32_t id = ScriptNumberToInt(UIGetScriptNumber("currentAnimationID"));
    int64_t atX = x, atY = y;
    if (const CUIMenuItem* list = UILookupItem(listName)) {
        const int64_t i = index == -1 ? int64_t(list->m_nSelectedRow) - 1 : int64_t(index) - 1;
        if (list->m_nRowHeight != 0) {
            atX = x + list->m_nX;
            atY = y + i * (height + y) + list->m_nScrollOffset + list->m_nY;
        } else if (list->m_nRowWidth != 0) {
            atX = x + i * (height + x) + list->m_nScrollOffset + list->m_nX;
            atY = y + list->m_nY;
        } else {
            atX = list->m_nX + x;
            atY = list->m_nY + y;
        }
    }
    UIInstanceTemplate(name, ClampToInt(atX), ClampToInt(atY), width, height, id, true);
    return 0;
}

int Velmora_DestroyAnimation(lua_State* L) {
    const char* name = ScriptArgText(L, ScriptArgFromTop(L, 2, 1));
    const int32_t id = ScriptArgInt(L, ScriptArgFromTop(L, 2, 2));
    if (name != nullptr) UIDestroyInstanceById(name, id);
    return 0;
}

// ---- lists ----

// Velmora_ScrollLists (delta): every stacked List by delta x its scroll speed x 15, never above
// its top nor below the end of its content.
int Velmora_ScrollLists(lua_State* L) {
    const double delta = ScriptArgReal(L, 1);
    for (int32_t i = g_uiMenuStack.m_nCount - 1; i >= 0; --i) {
        CUIMenu* menu = UIGetStackMenu(i);
        for (CUIMenuItem* item = menu != nullptr ? menu->m_pItems : nullptr; item != nullptr; item = item->m_pNext) {
            if (item->m_nKind != kUIItemList) continue;
            UISetScriptInt("instanceId", item->m_nInstanceId);
            const double speed = item->m_pScrollSpeed ? UIValueAsReal(item->m_pScrollSpeed) : 1.0;
            UIScrollBy(*item, delta * speed * 15.0);
        }
    }
    return 0;
}

// Velmora_SetScrollTop (item name, y): y from the top of the content, the last page at most.
// Content shorter than the item stays at its top rather than being pushed below it.
int Velmora_SetScrollTop(lua_State* L) {
    const int64_t y = ScriptArgInt(L, 2);
    CUIMenuItem* item = UILookupItem(ScriptArgText(L, 1));
    if (item == nullptr) return 0;
    int64_t offset = -y;
    if (int64_t(item->m_nContentHeight) < y + item->m_nHeight)
        offset = std::min<int64_t>(int64_t(item->m_nHeight) - item->m_nContentHeight, 0);
    item->m_nScrollOffset = ClampToInt(offset);
    return 0;
}

const luaL_Reg kMenuFunctions[] = {
    {"Velmora_PushMenu", Velmora_PushMenu},
    {"Velmora_PopMenu", Velmora_PopMenu},
    {"Velmora_TransitionMenu", Velmora_TransitionMenu},
    {"Velmora_GetTransitionInProgress", Velmora_GetTransitionInProgress},
    {"Velmora_IsMenuOnStack", Velmora_IsMenuOnStack},
    {"Velmora_GetCurrentScreenName", Velmora_GetCurrentScreenName},
    {"Velmora_SetBackground", Velmora_SetBackground},
    {"Velmora_SetOverlay", Velmora_SetOverlay},
    {"Velmora_GetMenuArea", Velmora_GetMenuArea},
    {"Velmora_GetOffset", Velmora_GetOffset},
    {"Velmora_GetScreenSize", Velmora_GetScreenSize},
    {"Velmora_GetMousePosition", Velmora_GetMousePosition},
    {"Velmora_SetOffset", Velmora_SetOffset},
    {"Velmora_FindUIItemByName", Velmora_FindUIItemByName},
    {"Velmora_GetMenuItemByName", Velmora_GetMenuItemByName},
    {"Velmora_FindItemWithBam", Velmora_FindItemWithBam},
    {"Velmora_FindItemWithText", Velmora_FindItemWithText},
    {"Velmora_IsItemEnabled", Velmora_IsItemEnabled},
    {"Velmora_GetArea", Velmora_GetArea},
    {"Velmora_SetArea", Velmora_SetArea},
    {"Velmora_GetAreaScreen", Velmora_GetAreaScreen},
    {"Velmora_ScaleToText", Velmora_ScaleToText},
    {"Velmora_SetFocus", Velmora_SetFocus},
    {"Velmora_TextEditHasFocus", Velmora_TextEditHasFocus},
    {"Velmora_EnterEdit", Velmora_EnterEdit},
    {"Velmora_InstanceAtPoint", Velmora_InstanceAtPoint},
    {"Velmora_InstanceAnimation", Velmora_InstanceAnimation},
    {"Velmora_DestroyAnimation", Velmora_DestroyAnimation},
    {"Velmora_ScrollLists", Velmora_ScrollLists},
    {"Velmora_SetScrollTop", Velmora_SetScrollTop},
};

}  // namespace

void RegisterGlobalMenuFunctions(lua_State* L) {
    for (const luaL_Reg& f : kMenuFunctions) lua_register(L, f.name, f.func);
}
