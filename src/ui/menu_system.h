#pragma once

#include <cstdint>

#include "core/types/text_string.h"

union SDL_Event;
struct CRectangle;

// The menu system's face to the screens and the main loop. The menus, their table and their stack
// live in ui/menus.

// The menus' event filter: the navigation first, then the overlay menu alone when one is set, else
// the stacked menus from the top down until one consumes the event. True when a menu took it and
// it is not one that always goes on to the screen. Nothing while the world screen hides the
// interface.
bool UIHandleMouseEvent(const SDL_Event& event, const CRectangle& screen);
// The menus' pass of the frame, after the active screen has drawn: nothing while the world screen
// hides the interface or holds the menus; else the rest time counts, and the background menu, the
// stack bottom to top and the overlay menu are drawn, then the drag image and the fade, then the
// tooltips: the character's or the hovered item's, and the forced ones kept for over everything.
void UITick();
// Frames the pointer has rested since the hover record was last cleared, and whether that passed
// the tooltip option (never with the option at 99).
extern int32_t g_nUiTooltipTimer;
extern int32_t g_bUiTooltipReady;

// The character tooltip of the creature under the pointer: the hover record cleared, the text
// given to the scripts' global "currentCharacterTooltip" and taken back from it as the tooltip's
// text, the owner its creature's id (0 none). The menus' pass has the game draw it while both are
// set; the owner and text go with the next clear of the hover record.
void UISetCharacterTooltip(const CTextString& text, int32_t ownerId);
// Clears the character tooltip when it is the given owner's; another tooltip stays.
void UIClearCharacterTooltipOf(int32_t ownerId);
extern CTextString g_sUiCharacterTooltip;
extern int32_t g_nUiCharacterTooltipOwner;

// The menus' frame art and tooltip boxes, which the text and the cursor draw through (menu_frames.cpp).
// A framed box of style 0-6 (another number is style 0) from the style's texture page, in the
// current colour with the alpha, cut by the clip rectangle (x, y, width, height); nothing when the
// page cannot be loaded.
void UIDrawFrame(int kind, int x, int y, int width, int height, int alpha, int clipX, int clipY, int clipWidth,
                 int clipHeight);
// The tooltip box with the text for the pointer at (x, y): placement kind 0-3 (see UIPlaceTooltip)
// against the anchor rectangle, inside the bounds (x, y, width, height); the paper sound plays
// when the text differs from the one drawn last.
void UIDrawTooltip(int x, int y, const char* text, int style, int boxX, int boxY, int boxWidth, int boxHeight,
                   int boundsX, int boundsY, int boundsWidth, int boundsHeight, int alpha);
