#include "ui/menu_system.h"

bool UIHandleMouseEvent(const SDL_Event& event, const CRectangle& screen) { return false; }

void UITick() {}
