/*
 * Draws the rows of a List from a Lua table and later answers where those rows ended up.
 * UIDrawListLayer takes a snapshot of the table's keys and hands them one by one to DrawRow, which
 * sets the row's script globals, measures it, records its extent and draws background, separator
 * and cells. The extents land in a global Lua table that UIListRowSpan reads afterwards, so its
 * answers describe the last draw and not the table's present contents. On success
 * UIPushListRowKeys leaves two values on the Lua stack, which its caller must remove.
 */
#include "ui/menus/menu_list_rows.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>

extern "C" {
#include <lua.h>
}

#include "core/settings/options_store.h"
#include "core/settings/script_state.h"
#include "platform/engine_log.h"
#include "media/image/background_image.h"
#include "media/image/draw_flags.h"
#include "media/text/font.h"
#include "media/text/text_rect.h"
#include "media/video/render.h"
#include "resources/names/resource_name.h"
#include "ui/menus/item_effects.h"
#include "ui/menus/menu_draw.h"
#include "ui/menus/menu_input.h"
#include "ui/menus/menu_input_state.h"
#include "ui/menus/menu_scroll.h"
#include "ui/menus/menu_table.h"
#include "ui/script_calls/ui_script_file.h"

namespace {

// What every row of one List's draw shares.
struct SListRows {
    // The List itself and not a copy: DrawRow writes the current row index into it.
    CUIMenuItem& list;
    UIRect rect;
    int32_t scrollbar;
    int32_t opacity;
    // Number of the current row, counted from 1. Rows out of view take a number too; entries that
    // vanished during the draw do not.
    int32_t counter = 1;
    // Top of the current row relative to the List's rectangle. It starts at the scroll offset, so
    // an offset of -40 and rows of 20 give tops of -40, -20 and 0.
    int64_t y;
    // Left edge in the same terms; it moves only when the List has a row width.
    int64_t x = 0;
};

int32_t ColumnWidth(const UIColumn& column, const SListRows& rows) { return UIListColumnWidth(rows.list, column); }

// Row height with `rowheight dynamic`: the tallest enabled cell, text cells measured in their
// width.
int32_t DynamicRowHeight(const SListRows& rows) {
    int64_t tallest = 0;
    for (const UIColumn* column = rows.list.m_pColumns; column != nullptr; column = column->m_pNext) {
        const int32_t columnWidth = ColumnWidth(*column, rows);
        for (const CUIMenuItem* cell = column->m_pItems; cell != nullptr; cell = cell->m_pNext) {
            // A disabled cell must not stretch the row. DrawRow has set rowNumber by now, so a
            // cell's condition can depend on the row.
            if (!UIIsItemEnabled(cell)) continue;
            // A fixed height counts from the row's top and ignores padding: a cell at y 5 with
            // height 20 asks for 25.
            if (cell->m_nHeight != -1) {
                tallest = std::max<int64_t>(tallest, int64_t(cell->m_nY) + cell->m_nHeight);
                continue;
            }
            // A width of -1 stands for the rest of the column, so the cell's x comes off as well.
            // In a column of 100, an x of 10 and paddings of 4 and 4 leave 82 for the text.
            const int64_t width = cell->m_nWidth != -1 ? int64_t(cell->m_nWidth) - cell->m_nPadLeft - cell->m_nPadRight
                                                       : int64_t(columnWidth) - cell->m_nPadLeft - cell->m_nPadRight - cell->m_nX;
            // Paddings wider than the cell would give a negative width, which is measured as 0.
            const int32_t text = UIMeasureItemTextHeight(*cell, int32_t(std::clamp<int64_t>(width, 0, INT32_MAX)));
            tallest = std::max<int64_t>(tallest, int64_t(cell->m_nY) + cell->m_nPadTop + cell->m_nPadBottom + text);
        }
    }
    return int32_t(std::min<int64_t>(tallest, INT32_MAX));
}

// The Lists already reported for storing row tops without the scripts' listMetaInfo: one line
// each, not one a frame.
std::set<std::string>& ListsWithoutMetaInfo() {
    static std::set<std::string> s_names;
    return s_names;
}

// The table under key in the table on top, made when it is missing or no table; raw, so that no
// metamethod runs outside a protected call.
void PushSubtable(lua_State* L, const char* key) {
    lua_pushstring(L, key);
    lua_rawget(L, -2);
    if (lua_istable(L, -1)) return;
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushstring(L, key);
    lua_pushvalue(L, -2);
    // The stack holds parent, new table, key and a copy of the new table, hence -4. The store
    // takes the top two and leaves the new table for the caller, as the early return does.
    lua_rawset(L, -4);
}

// listMetaInfo[name].rowPosY[counter] = top; missing subtables are made. Without the scripts'
// listMetaInfo the store has nowhere to go: the rows are drawn all the same and the List is
// named once in the log.
void RecordRowTop(lua_State* L, const CUIMenuItem& list, int32_t counter, int64_t top) {
    // Kept so that one lua_settop clears the stack whichever branch ran.
    const int base = lua_gettop(L);
    UIPushScriptGlobal(L, "listMetaInfo");
    if (lua_istable(L, -1)) {
        PushSubtable(L, list.m_szName.c_str());
        PushSubtable(L, "rowPosY");
        lua_pushnumber(L, double(top));
        lua_rawseti(L, -2, counter);
    } else if (ListsWithoutMetaInfo().insert(list.m_szName.c_str()).second) {
        EngineLog("UI: list '%s' is named but listMetaInfo is not a table: its row positions are not kept",
                  list.m_szName.c_str());
    }
    lua_settop(L, base);
}

// Draws the row's picture at its natural size, centred in its box and clipped to the List.
void DrawRowBackground(const SListRows& rows) {
    const CTextString name = UIValueAsText(rows.list.m_pRowBackground);
    if (name.IsEmpty()) return;
    CBackgroundImage picture;
    picture.SetName(CResourceName(name));
    int w = 0, h = 0;
    if (!picture.GetSize(w, h)) return;
    // The box has the row's size only when both row width and row height are set; otherwise it is
    // as large as the List, starting at the row's place.
    const bool sized = rows.list.m_nRowWidth != 0 && rows.list.m_nRowHeight != 0;
    const UIRect box{int32_t(rows.rect.x + rows.x), int32_t(rows.rect.y + rows.y),
                     sized ? rows.list.m_nRowWidth : rows.rect.width, sized ? rows.list.m_nRowHeight : rows.rect.height};
    const UIRect clip = UIIntersect(box, rows.rect);
    // Opacity becomes the top byte over white: 128 gives 0x80FFFFFF. Without the clamp, 300 would
    // wrap round to 44.
    RenderSetColor(0x00FFFFFFu | uint32_t(std::clamp(rows.opacity, 0, 255)) << 24);
    // For a box 200 wide at 10 and a picture 64 wide, left is 10 + 100 - 32 = 78.
    const int32_t left = box.x + box.width / 2 - w / 2, top = box.y + box.height / 2 - h / 2;
    picture.Render(left, top, UIToRectangle(UIRect{left, top, w, h}), UIToRectangle(clip),
                   kDrawTransparentKey | kDrawKeepColor);
}

// The separator chunk is evaluated for the row at hand, after rowNumber has been set, so its
// answer can differ from row to row.
void DrawSeparator(const SListRows& rows, int32_t height) {
    if (height == 0 || rows.list.m_nSeparator == 0 || UIEvalChunkInt(rows.list.m_nSeparator) == 0) return;
    CBackgroundImage picture;
    picture.SetName(CResourceName("DIVIDER"));
    // The strip ends at the row's bottom edge: a row at y 100 with height 40 has it from 128 to
    // 140.
    const UIRect box{rows.rect.x, int32_t(rows.rect.y + rows.y + height - 12), 387, 12};
    RenderSetColor(0x00FFFFFFu | uint32_t(std::clamp(rows.opacity, 0, 255)) << 24);
    picture.Render(box.x, box.y, UIToRectangle(box), UIToRectangle(UIIntersect(box, rows.rect)),
                   kDrawTransparentKey | kDrawKeepColor);
}

// Lays the columns out from left to right. The cell items serve for all rows, so whatever differs
// by row is written into a copy and the originals keep their -1 sizes.
void DrawCells(SListRows& rows, int32_t height) {
    CUIMenuItem& list = rows.list;
    const int64_t rowY = rows.rect.y + rows.y;
    // A row without a height gives its cells the List's full height, as in a horizontal List
    // without dynamic height.
    const int32_t boxHeight = height != 0 ? height : rows.rect.height;
    int64_t columnX = rows.rect.x + rows.x;
    int32_t columnNumber = 1;
    for (const UIColumn* column = list.m_pColumns; column != nullptr; column = column->m_pNext, ++columnNumber) {
        // With a row width set, each column takes that full width in place of its percentage.
        const int32_t width = list.m_nRowWidth != 0 ? list.m_nRowWidth : ColumnWidth(*column, rows);
        const UIRect box{int32_t(columnX), int32_t(rowY), width, boxHeight};
        const UIRect clip = UIIntersect(box, rows.rect);
        for (const CUIMenuItem* cell = column->m_pItems; cell != nullptr; cell = cell->m_pNext) {
            CUIMenuItem copy = *cell;
            // -1 reaches to the box's far edge from the cell's own offset: width 100 and x 10 give
            // 90.
            if (copy.m_nWidth == -1) copy.m_nWidth = width - copy.m_nX;
            if (copy.m_nHeight == -1) copy.m_nHeight = boxHeight - copy.m_nY;
            copy.m_bDrawingRow = 1;
            copy.m_nSelectedRow = list.m_nSelectedRow;
            copy.m_nRowIndex = rows.counter;
            copy.m_pHighlightColor = list.m_pHighlightColor;
            copy.m_pFocusColor = list.m_pFocusColor;
            copy.m_nFocusRow = list.m_nFocusRow;
            int32_t opacity = rows.opacity;
            // Pictures fade where the row leaves the List; text fades line by line as it is drawn.
            if (!copy.m_pText)
                opacity = TextFadeAlpha(int(rowY), int(rowY + boxHeight),
                                        STextRect{rows.rect.x, rows.rect.y, rows.rect.width, rows.rect.height}, opacity);
            UIDrawItem(copy, CPosition{int32_t(columnX), int32_t(rowY)}, clip, opacity, list.m_pMenu);
        }
        const bool menuIsSpecial = list.m_pMenu != nullptr && list.m_pMenu->m_szName == "SPECIAL_LIST";
        // Drawn after the column's cells so that the frame lies over them. The focus row is
        // compared with the counter, not with the table's key.
        if (g_pUiNavItem == &list && list.m_nHighlightSelected != 0 && list.m_nFocusRow == rows.counter &&
            list.m_nFocusColumn == columnNumber && !menuIsSpecial)
            UIDrawFocusFrame(box.x, box.y, box.width, box.height);
        columnX += width;
    }
}

// One entry of the table (its key on the stack's top): the row's globals, extent and cells, then
// the running place moves on.
void DrawRow(lua_State* L, SListRows& rows, int rowTable) {
    CUIMenuItem& list = rows.list;
    // rowNumber gets the table's key, which need not be a number or equal the counter used for
    // extents, focus and recorded tops.
    lua_pushvalue(L, -1);
    UISetScriptGlobal(L, "rowNumber");
    UISetScriptInt("rowSelected", list.m_nSelectedRow);
    UISetScriptInt("focusRow", list.m_nFocusRow);
    list.m_nRowIndex = rows.counter;
    // Taking the scroll offset off gives the top within the content, so the stored value does not
    // change while scrolling.
    if (!list.m_szName.IsEmpty()) RecordRowTop(L, list, rows.counter, rows.y - list.m_nScrollOffset);

    const bool horizontal = list.m_nRowWidth != 0;
    // Dynamic height wins over the fixed one. A horizontal List without it keeps 0, so y stands
    // still and only x advances.
    int32_t height = 0;
    if (list.m_bDynamicRowHeight != 0) height = DynamicRowHeight(rows);
    else if (!horizontal) height = list.m_nRowHeight;
    // Stored before the visibility test, so that rows out of view count in UIListRowSpan too.
    lua_pushnumber(L, horizontal ? list.m_nRowWidth : height);
    lua_rawseti(L, rowTable, rows.counter);

    // A row that merely touches an edge counts as inside: with height 20, y -20 is still drawn and
    // y -21 is not.
    const bool outside = horizontal ? (rows.x > rows.rect.width || rows.x + list.m_nRowWidth < 0)
                                    : (height > 0 && (rows.y > rows.rect.height || rows.y + height < 0));
    if (!outside) {
        DrawRowBackground(rows);
        DrawSeparator(rows, height);
        DrawCells(rows, height);
    }
    ++rows.counter;
    rows.y += height;
    rows.x += list.m_nRowWidth;
}

}  // namespace

void UIDrawListLayer(UIItemDraw& draw) {
    CUIMenuItem& list = draw.item;
    lua_State* L = g_pScriptState;
    if (L == nullptr || list.m_nTable == 0) return;
    const int top = lua_gettop(L);
    int32_t count = 0;
    if (!UIPushListRowKeys(L, list, count)) return;
    // The yielded table and the key array stay at these indexes until the closing lua_settop.
    const int entries = top + 1, keys = top + 2;
    lua_newtable(L);
    // The table is new at each draw, so extents of rows that no longer exist cannot linger in it.
    lua_pushvalue(L, -1);
    UISetScriptGlobal(L, UIListRowTableName(list).c_str());
    const int rowTable = lua_gettop(L);
    // For a List with a var, the script's value replaces the selected row at each draw.
    if (!list.m_szVar.IsEmpty()) list.m_nSelectedRow = int32_t(UIGetScriptNumber(list.m_szVar.c_str()));
    SListRows rows{list, draw.rect, UIListScrollbarWidth(list), draw.opacity, 1, list.m_nScrollOffset};
    for (int32_t i = 1; i <= count; ++i) {
        lua_rawgeti(L, keys, i);
        lua_pushvalue(L, -1);
        lua_rawget(L, entries);
        const bool gone = lua_isnil(L, -1);
        lua_pop(L, 1);
        // A cell chunk of an earlier row took this entry out: it has no row any more.
        if (!gone) DrawRow(L, rows, rowTable);
        // Drops the key and whatever the row left above the extent table, so each turn starts from
        // the same stack.
        lua_settop(L, rowTable);
    }
    // What y has travelled is the sum of the row heights, so the offset it started from is taken
    // out again.
    list.m_nContentHeight = int32_t(std::clamp<int64_t>(rows.y - list.m_nScrollOffset, INT32_MIN, INT32_MAX));
    lua_settop(L, top);
    // Called last, when the content height is up to date and the stack is back at its entry
    // height.
    if (!list.m_szScrollFunc.IsEmpty()) UICallScrollFunc(list);
}

int32_t UIListScrollbarWidth(const CUIMenuItem& list) {
    return !list.m_szScrollbar.IsEmpty() && list.m_bNoBorder == 0 ? kUIScrollbarWidth : 0;
}

int32_t UIListColumnWidth(const CUIMenuItem& list, const UIColumn& column) {
    // 50 percent of a List 218 wide with an 18 wide scroll bar is 100.
    const double width = UIValueAsReal(column.m_pWidth) * double(int64_t(list.m_nWidth) - UIListScrollbarWidth(list)) / 100.0;
    // Only NaN differs from itself, and it must not reach the cast to an integer.
    if (!(width == width)) return 0;
    return int32_t(std::clamp(width, double(INT32_MIN), double(INT32_MAX)));
}

namespace {

// Where TakeKey stores: an absolute stack index, which holds however much lies above the array,
// and the number of keys stored so far.
struct SKeySnapshot {
    int table;
    int32_t count;
};

// Finds the key at -2 and the value at -1, and stores a copy of the key so that the traversal
// keeps its own.
void TakeKey(lua_State* L, void* user) {
    auto* snapshot = static_cast<SKeySnapshot*>(user);
    lua_pushvalue(L, -2);
    lua_rawseti(L, snapshot->table, ++snapshot->count);
}

}  // namespace

bool UIPushListRowKeys(lua_State* L, const CUIMenuItem& list, int32_t& count) {
    count = 0;
    const int top = lua_gettop(L);
    if (list.m_nTable == 0 || !UIPushChunkResult(list.m_nTable) || !lua_istable(L, -1)) {
        lua_settop(L, top);
        return false;
    }
    lua_newtable(L);
    SKeySnapshot snapshot{lua_gettop(L), 0};
    // The walk takes the table from the top of the stack, so a second reference goes above the key
    // array and is popped afterwards.
    lua_pushvalue(L, top + 1);
    ForEachEntryOfTopTable(TakeKey, &snapshot);
    lua_pop(L, 1);
    count = snapshot.count;
    return true;
}

int32_t UIListTableLength(const CUIMenuItem& list) {
    lua_State* L = g_pScriptState;
    if (L == nullptr || list.m_nTable == 0) return 0;
    const int top = lua_gettop(L);
    int32_t length = 0;
    // The raw length covers only the sequence part: string keys are not in it, though
    // UIPushListRowKeys lists them.
    if (UIPushChunkResult(list.m_nTable) && lua_istable(L, -1))
        length = int32_t(std::min<size_t>(lua_rawlen(L, -1), size_t(INT32_MAX)));
    lua_settop(L, top);
    return length;
}

// Adds up the extents DrawRow stored until it meets the row: 20, 20 and 30 put row 3 at 40 to 70.
// start and end stay untouched when the result is false.
bool UIListRowSpan(const CUIMenuItem& list, int32_t row, int64_t& start, int64_t& end) {
    lua_State* L = g_pScriptState;
    if (L == nullptr) return false;
    const int top = lua_gettop(L);
    UIPushScriptGlobal(L, UIListRowTableName(list).c_str());
    bool found = false;
    double sum = 0.0;
    if (lua_istable(L, -1)) {
        lua_pushnil(L);
        while (lua_next(L, top + 1) != 0) {
            // Checking the type keeps out numeric strings, which lua_tonumber would convert.
            const double extent = lua_type(L, -1) == LUA_TNUMBER ? lua_tonumber(L, -1) : 0.0;
            if (lua_type(L, -2) == LUA_TNUMBER && lua_tonumber(L, -2) == double(row)) {
                // The bounds lie within int64_t, so even a huge sum can be cast.
                start = int64_t(std::clamp(sum, -9.0e15, 9.0e15));
                end = int64_t(std::clamp(sum + extent, -9.0e15, 9.0e15));
                found = true;
                break;
            }
            sum += extent;
            lua_pop(L, 1);
        }
    }
    // Also removes the key and value that the break leaves behind.
    lua_settop(L, top);
    return found;
}
