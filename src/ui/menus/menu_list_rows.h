#pragma once

#include "ui/menus/item_layers.h"

// The rows of a List: its table chunk's entries in traversal order, each row its columns' cell
// items drawn as copies with the script globals telling them the row. The row extents go into
// the List's "list%p" table (hit tests and navigation read it) and, for a named List, the rows'
// tops into listMetaInfo[name].rowPosY; the List's content height is their sum.
void UIDrawListLayer(UIItemDraw& draw);
