#pragma once

#include <cstdint>

#include "core/types/rectangle.h"

union SDL_Event;
struct CUIMenu;
struct CUIMenuItem;
struct UIItemDraw;
struct UIRect;

// Typing into an Edit item: the item's var names the script global that holds the text, and
// every change is written back to it at once; the editor keeps no copy. Caret and selection
// count UTF-8 characters. The edited item is the captured item, with UIEditCapture its handler.

// Makes the item the edited one. With the menu rectangle (a press) the caret goes to the point,
// unless the press took the item's scroll bar; without one (focus from a script) the caret goes
// to the end and the selection start to 0.
void UIBeginEdit(CUIMenuItem& item, const UIRect* menuRect, const CPosition& point);
// The capture handler while editing: the item's action sees key presses and text input first as
// key_pressed or letter_pressed (0 passes the event on, -1 takes it unedited).
bool UIEditCapture(CUIMenu* menu, const UIRect& menuRect, const SDL_Event& event);
// Inserts the text at the caret unless the text would pass 8191 bytes, the item's maxlines in
// its box or maxchars - 1 bytes; actionalt runs either way.
void UIEditInsert(const char* text, const UIRect& menuRect);
// The text with the insertion before the character at index (appended at the character count),
// in a buffer valid until the next call; the text itself when the two pass 8191 bytes or the
// index lies outside the text.
const char* UIInsertTextAtChar(const char* text, int32_t index, const char* insertion);
// The Edit item's text (or its placeholder) with the caret blinking while it is edited.
void UIDrawEditLayer(UIItemDraw& draw);
