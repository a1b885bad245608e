#include "ui/menus/ui_menu.h"

#include <iterator>

namespace {

constexpr const char* kKindNames[] = {"Label", "Text",   "Button", "List", "Edit", "Movie",
                                      "Slider", "Handle", "Draggable", "Slot", "Map",  "Template"};

// Where a box of a size sits between two edges: 0 at the first, 1 at the second, else centred.
int32_t Place(int32_t align, int32_t first, int32_t second, int32_t size) {
    switch (align) {
    case 0: return first;
    case 1: return second - size;
    default: return (first + second) / 2 - size / 2;
    }
}

}  // namespace

const char* UIItemKindName(int32_t kind) {
    if (kind < 0 || kind >= int32_t(std::size(kKindNames))) return "Unnamed";
    return kKindNames[kind];
}

void UIComputeMenuRect(const CUIMenu& menu, UIRect& rect, const CRectangle& reference) {
    rect.width = menu.m_nWidth;
    rect.height = menu.m_nHeight;
    rect.x = Place(menu.m_nHAlign, reference.left, reference.right, menu.m_nWidth);
    rect.y = Place(menu.m_nVAlign, reference.top, reference.bottom, menu.m_nHeight);
}
