#pragma once

union SDL_Event;
struct CRectangle;

// The menu system's face to the screens and the main loop: the stack of shown menus over the
// menus loaded from the menu resource. The menus themselves come with the menu subsystem; no menu
// is loaded yet, so the stack stays empty, the filter takes no event and the tick has nothing to
// update.

// The menus' event filter: true when a menu took the event.
bool UIHandleMouseEvent(const SDL_Event& event, const CRectangle& screen);
// The per-frame update of the menus on the stack.
void UITick();
bool UIIsMenuOnStack(const char* name);
bool UIIsMenuLoaded(const char* name);
// Pushes a loaded menu; false when no menu of that name is loaded.
bool UIPushMenu(const char* name);
void UIPopMenu(const char* name);
// 1 hides the interface, 0 shows it.
void UISetInterfaceHidden(int hidden);
bool UIIsInterfaceHidden();
bool UIIsTopMenuModal();
// The name of the menu on top of the stack, or null.
const char* UIGetTopMenuName();
int UIGetMenuStackDepth();
