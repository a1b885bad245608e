#include "game/vel_game.h"

// The party's drawers that menu items call. The portraits, bars, paper doll and colour pickers are
// not built yet: each draws nothing, so an item that asks for one shows its other layers only.

void CVelGame::DrawColorChoiceStrip(const CRectangle& rect, int kind) {}
void CVelGame::DrawPartyPortrait(int slot, const CRectangle& rect, bool worldScreenActive) {}
void CVelGame::DrawHealthBar(int slot, const CRectangle& rect) {}
void CVelGame::DrawPaperDoll(int x, int y, int flag, const CRectangle& clip) {}
void CVelGame::DrawColorGradientSwatch(const CRectangle& rect, int colourSlot, bool frame) {}
