/*
 * Makes, moves and frees run-time copies of a template's nested item. Each call finds the template
 * by name and works on the item list of the menu that owns it. A copy carries the template's name
 * and an instance id, and later calls find it again by these while walking that list. Screen
 * points are converted to menu coordinates before they are stored.
 */
#include "ui/menus/menu_instances.h"

#include "core/app/hollin.h"
#include "core/types/rectangle.h"
#include "media/video/display_mode.h"
#include "ui/menus/menu_input_state.h"
#include "ui/menus/menu_table.h"
#include "ui/menus/ui_menu.h"

namespace {

// The template of that name with the menu it belongs to, or null.
CUIMenuItem* FindTemplate(const char* name) {
    CUIMenuItem* item = UILookupItem(name);
    return item != nullptr && item->m_pMenu != nullptr ? item : nullptr;
}

// A screen point in the coordinates of the menu's items.
CPosition ToMenu(const CUIMenu& menu, int32_t x, int32_t y) {
    CRectangle safe;
    if (g_pHollin != nullptr) {
        safe = g_pHollin->GetSafeZoneRect();
    } else {
        safe.right = g_nLogicalWidth;
        safe.bottom = g_nLogicalHeight;
    }
    UIRect rect;
    UIComputeMenuRect(menu, rect, safe);
    // With the computed rectangle at x 100 and a menu offset of 10, screen x 150 becomes menu x
    // 40.
    return CPosition{x - rect.x - menu.m_nOffsetX, y - rect.y - menu.m_nOffsetY};
}

// Unlinks and frees the menu's instances of the template that match.
template <typename Match>
void DestroyMatching(const char* name, Match&& match) {
    CUIMenuItem* item = FindTemplate(name);
    if (item == nullptr) return;
    // link points at the pointer that leads to the current entry, so the list head needs no
    // special case. After a removal it stays put and already leads to the next entry, so
    // neighbouring matches are both caught.
    for (CUIMenuItem** link = &item->m_pMenu->m_pItems; *link != nullptr;) {
        CUIMenuItem* entry = *link;
        if (entry->m_szTemplateName == name && match(*entry)) {
            *link = entry->m_pNext;
            UIFreeItem(entry);
        } else {
            link = &entry->m_pNext;
        }
    }
}

}  // namespace

CUIMenuItem* UIInstanceTemplate(const char* templateName, int32_t x, int32_t y, int32_t width, int32_t height,
                                int32_t instanceId, bool absolute) {
    CUIMenuItem* source = FindTemplate(templateName);
    if (source == nullptr || source->m_pChild == nullptr) return nullptr;
    CUIMenu& menu = *source->m_pMenu;
    CUIMenuItem* instance = UIFinishItem();
    // Whole: its nested item and columns stay the prototype's.
    *instance = *source->m_pChild;
    // The fields set from here on must follow the copy, which would overwrite them.
    instance->m_nInstanceId = instanceId;
    const CPosition at = absolute ? CPosition{x, y} : ToMenu(menu, x, y);
    instance->m_nX = at.x;
    instance->m_nY = at.y;
    // Both are replaced together: width 50 with height 0 gives a height of 0, not the prototype's.
    if (width != 0 || height != 0) {
        instance->m_nWidth = width;
        instance->m_nHeight = height;
    }
    instance->m_szTemplateName = source->m_szName;
    instance->m_pMenu = &menu;
    // The copy brought the prototype's link along; null makes this the end of the menu's list.
    instance->m_pNext = nullptr;
    CUIMenuItem** link = &menu.m_pItems;
    while (*link != nullptr) link = &(*link)->m_pNext;
    *link = instance;
    return instance;
}

void UIDestroyInstances(const char* templateName) {
    DestroyMatching(templateName, [](const CUIMenuItem&) { return true; });
}

void UIDestroyInstanceById(const char* templateName, int32_t instanceId) {
    DestroyMatching(templateName, [&](const CUIMenuItem& item) { return item.m_nInstanceId == instanceId; });
}

void UIMoveInstance(const char* templateName, int32_t instanceId, int32_t x, int32_t y) {
    CUIMenuItem* source = FindTemplate(templateName);
    if (source == nullptr) return;
    // Converted once, so instances sharing the id all land on the same point.
    const CPosition at = ToMenu(*source->m_pMenu, x, y);
    for (CUIMenuItem* item = source->m_pMenu->m_pItems; item != nullptr; item = item->m_pNext) {
        if (item->m_szTemplateName == templateName && item->m_nInstanceId == instanceId) {
            item->m_nX = at.x;
            item->m_nY = at.y;
        }
    }
}
