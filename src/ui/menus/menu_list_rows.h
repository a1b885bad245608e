#pragma once

#include <cstdint>

#include "ui/menus/item_layers.h"

struct lua_State;

// The rows of a List: its table chunk's entries in traversal order, each row its columns' cell
// items drawn as copies with the script globals telling them the row. The row extents go into
// the List's "list%p" table (hit tests and navigation read it) and, for a named List, the rows'
// tops into listMetaInfo[name].rowPosY; the List's content height is their sum.
void UIDrawListLayer(UIItemDraw& draw);

// What the List's width loses to its scroll bar: 18 with a scroll bar and a border, else 0.
int32_t UIListScrollbarWidth(const CUIMenuItem& list);
// A column's width: its width value as a percentage of the List's width less the scroll bar's,
// truncated.
int32_t UIListColumnWidth(const CUIMenuItem& list, const UIColumn& column);
// Runs the List's table chunk and leaves on the script stack the table and above it an array of
// its keys in traversal order, taken before any cell chunk runs: a chunk that changes the table
// then changes no walk. False, with the stack as it was, when the chunk yields no table.
bool UIPushListRowKeys(lua_State* L, const CUIMenuItem& list, int32_t& count);
// The length of the table the List's table chunk yields; 0 without one.
int32_t UIListTableLength(const CUIMenuItem& list);
// The row's start and end along the List, unscrolled, from the extents of its last draw; false
// when that draw kept no extent for the row.
bool UIListRowSpan(const CUIMenuItem& list, int32_t row, int64_t& start, int64_t& end);
