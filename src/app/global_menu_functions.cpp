// The global script functions on menus, the menu stack, items and the lists' scrolling.
#include <SDL_stdinc.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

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
#include "ui/menus/menu_list_rows.h"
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

int Velmora_FocusTextEdit(lua_State* L) {
    UIFocusEditItemByName(ScriptArgText(L, 1));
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

// Velmora_GetListHeight (item name): the rows' heights summed, a dynamic row measured by the
// text of its cells; 0 without a table, nil without the item.
int Velmora_GetListHeight(lua_State* L) {
    const CUIMenuItem* list = UILookupItem(ScriptArgText(L, 1));
    if (list == nullptr) {
        lua_pushnil(L);
        return 1;
    }
    const int top = lua_gettop(L);
    int32_t count = 0;
    int64_t sum = 0;
    if (UIPushListRowKeys(L, *list, count)) {
        for (int32_t i = 1; i <= count; ++i) {
            lua_rawgeti(L, top + 2, i);
            UISetScriptGlobal(L, "rowNumber");
            UISetScriptInt("rowSelected", i);
            if (list->m_bDynamicRowHeight == 0) {
                sum += list->m_nRowHeight;
                continue;
            }
            int32_t tallest = 0;
            for (const UIColumn* column = list->m_pColumns; column != nullptr; column = column->m_pNext) {
                const double share = UIValueAsReal(column->m_pWidth) * list->m_nWidth / 100.0;
                for (const CUIMenuItem* cell = column->m_pItems; cell != nullptr; cell = cell->m_pNext) {
                    const double width = cell->m_nWidth != -1 ? double(cell->m_nWidth) : share - cell->m_nX;
                    const int32_t w = width == width ? int32_t(std::clamp(width, 0.0, double(INT32_MAX))) : 0;
                    tallest = std::max(tallest, UIMeasureItemTextHeight(*cell, w));
                }
            }
            sum += tallest;
        }
    }
    lua_settop(L, top);
    lua_pushnumber(L, double(sum));
    return 1;
}

// One cell of a drawn row, on screen.
struct SListCell {
    const CUIMenuItem* cell;
    UIRect rect;
};

// Calls visit (row counter, cell) for every cell of every row the List's last draw placed, with
// rowNumber set to the row's key, until it answers true. Rows are placed by the extents of that
// draw and the List's scroll; a List without a table, or not drawn, has none.
template <typename F>
bool ForEachListCell(const CUIMenuItem& list, F&& visit) {
    lua_State* L = g_pScriptState;
    if (L == nullptr || list.m_pMenu == nullptr) return false;
    const UIRect listRect = UIGetItemScreenRect(list, UIGetMenuInputRect(*list.m_pMenu, UIGetSafeZone()));
    const int top = lua_gettop(L);
    int32_t count = 0;
    bool done = false;
    if (UIPushListRowKeys(L, list, count)) {
        for (int32_t i = 1; i <= count && !done; ++i) {
            int64_t start = 0, end = 0;
            if (!UIListRowSpan(list, i, start, end)) continue;
            lua_rawgeti(L, top + 2, i);
            UISetScriptGlobal(L, "rowNumber");
            UISetScriptInt("rowSelected", list.m_nSelectedRow);
            const bool horizontal = list.m_nRowWidth != 0;
            const int64_t along = start + list.m_nScrollOffset;
            int64_t x = int64_t(listRect.x) + (horizontal ? along : 0);
            const int64_t y = int64_t(listRect.y) + (horizontal ? 0 : along);
            const int64_t boxHeight = !horizontal && end > start ? end - start : listRect.height;
            for (const UIColumn* column = list.m_pColumns; column != nullptr && !done; column = column->m_pNext) {
                const int64_t width = horizontal ? list.m_nRowWidth : UIListColumnWidth(list, *column);
                for (const CUIMenuItem* cell = column->m_pItems; cell != nullptr && !done; cell = cell->m_pNext) {
                    const int64_t w = cell->m_nWidth == -1 ? width - cell->m_nX : cell->m_nWidth;
                    const int64_t h = cell->m_nHeight == -1 ? boxHeight - cell->m_nY : cell->m_nHeight;
                    const UIRect rect{ClampToInt(x + cell->m_nX), ClampToInt(y + cell->m_nY), ClampToInt(w), ClampToInt(h)};
                    done = visit(i, SListCell{cell, rect});
                }
                x += width;
            }
        }
    }
    lua_settop(L, top);
    return done;
}

// A left click at the cell's centre, unless that lies outside the List (a row scrolled out of
// view), where the click would reach some other item.
bool ClickListCell(const CUIMenuItem& list, const UIRect& cell) {
    const UIRect listRect = UIGetItemScreenRect(list, UIGetMenuInputRect(*list.m_pMenu, UIGetSafeZone()));
    const CPosition centre{ClampToInt(int64_t(cell.x) + cell.width / 2), ClampToInt(int64_t(cell.y) + cell.height / 2)};
    if (!UIPointInRect(centre, listRect)) return false;
    UIPostLeftClick(centre.x, centre.y);
    return true;
}

bool IsListWithTable(const CUIMenuItem& item) { return item.m_nKind == kUIItemList && item.m_nTable != 0; }

// Velmora_SelectListItem (text, bam, sequence): clicks the first row, stacked menus from the
// top, with a cell of that text (" " matches any) and, with a bam, a cell of that bam and
// sequence (-1 any), which is then the cell clicked.
int Velmora_SelectListItem(lua_State* L) {
    const char* text = ScriptArgText(L, 1);
    const char* bam = ScriptArgText(L, 2);
    const int32_t sequence = ScriptArgPresent(L, 3) ? ScriptArgInt(L, 3) : -1;
    if (text == nullptr) return 0;
    const bool anyText = std::strcmp(text, " ") == 0;
    for (int32_t i = g_uiMenuStack.m_nCount - 1; i >= 0; --i) {
        CUIMenu* menu = UIGetStackMenu(i);
        for (CUIMenuItem* list = menu != nullptr ? menu->m_pItems : nullptr; list != nullptr; list = list->m_pNext) {
            if (!IsListWithTable(*list)) continue;
            int32_t row = 0;
            bool textFound = false, bamFound = bam == nullptr;
            UIRect target{};
            const bool clicked = ForEachListCell(*list, [&](int32_t counter, const SListCell& c) {
                if (counter != row) {
                    row = counter;
                    textFound = false;
                    bamFound = bam == nullptr;
                }
                if (!textFound && c.cell->m_pText && (anyText || SameText(ShownText(*c.cell), text))) {
                    textFound = true;
                    if (bam == nullptr) target = c.rect;
                }
                if (!bamFound && c.cell->m_pBam && SameText(UIValueAsText(c.cell->m_pBam), bam) &&
                    (sequence == -1 || UIValueAsInt(c.cell->m_pSequence) == sequence)) {
                    bamFound = true;
                    target = c.rect;
                }
                return textFound && bamFound && ClickListCell(*list, target);
            });
            if (clicked) return 0;
        }
    }
    return 0;
}

// Velmora_SelectDialogueOption (row): clicks the row's first cell with a text in the Lists of
// "WORLD_DIALOG" while it is on the stack; a row the List does not show posts nothing.
int Velmora_SelectDialogueOption(lua_State* L) {
    const int32_t row = ScriptArgInt(L, 1);
    CUIMenu* menu = UIFindMenu("WORLD_DIALOG", 0, 0);
    if (menu == nullptr || row < 1 || !UIIsMenuOnStack("WORLD_DIALOG")) return 0;
    for (CUIMenuItem* list = menu->m_pItems; list != nullptr; list = list->m_pNext) {
        if (!IsListWithTable(*list)) continue;
        if (!list->m_szVar.IsEmpty()) list->m_nSelectedRow = int32_t(UIGetScriptNumber(list->m_szVar.c_str()));
        const bool clicked = ForEachListCell(*list, [&](int32_t counter, const SListCell& c) {
            return counter == row && c.cell->m_pText && !ShownText(*c.cell).IsEmpty() && ClickListCell(*list, c.rect);
        });
        if (clicked) return 0;
    }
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
    {"Velmora_FocusTextEdit", Velmora_FocusTextEdit},
    {"Velmora_GetListHeight", Velmora_GetListHeight},
    {"Velmora_SelectListItem", Velmora_SelectListItem},
    {"Velmora_SelectDialogueOption", Velmora_SelectDialogueOption},
};

}  // namespace

void RegisterGlobalMenuFunctions(lua_State* L) {
    for (const luaL_Reg& f : kMenuFunctions) lua_register(L, f.name, f.func);
}
