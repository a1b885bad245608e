#pragma once

// What the menu screens over a running game draw: the game's end of frame, the visible area with
// scissoring, and the whole screen darkened over it.
// The game's end of frame, then the visible area drawn with scissoring; false without a game.
bool RenderVisibleWorld();
void RenderDarkenedWorld();
// The inventory's and the record's frame: the darkened world, or in engine mode 3 only the
// game's end of frame (those menus cover the screen).
void RenderSideScreen();
