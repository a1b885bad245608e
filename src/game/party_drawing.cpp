/*
 * Draws what menus show of the party: portraits, the colour choices of the master palette and
 * tooltips. GetShownCharacter decides whose colours the swatch uses, looking first at character
 * creation and then at the active screen's selection. The strip and the swatch share the master
 * palette, but the strip takes one pixel from each gradient while the swatch loads a whole
 * gradient into its cell's palette. Characters are looked up again at each call, so no pointer to
 * one is kept between draws, and a drawer whose character or image is missing draws nothing.
 */
#include "game/vel_game.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "core/app/engine_mode.h"
#include "core/app/hollin.h"
#include "core/app/vastel_hollin.h"
#include "core/types/rectangle.h"
#include "creature/game_sprite.h"
#include "creature/state/color_choices.h"
#include "game/object_id_table.h"
#include "media/image/bitmap_image.h"
#include "media/image/cell_image.h"
#include "media/image/color_palette.h"
#include "media/image/draw_flags.h"
#include "media/video/display_mode.h"
#include "media/video/render.h"
#include "resources/image/cell_animation.h"
#include "screens/base/vastel_engine.h"
#include "screens/create_char/screen_create_char.h"
#include "ui/menu_system.h"
#include "ui/menus/menu_input_state.h"

// The party's drawers that menu items call. The portraits, bars and paper doll are not built yet:
// each draws nothing, so an item that asks for one shows its other layers only.

CGameSprite* CVelGame::GetShownCharacter() {
    CVastelHollin* app = g_pVastelHollin;
    if (app == nullptr) return nullptr;
    CWarp* active = app->GetActiveEngine();
    // Character creation comes first because it holds a creature id of its own rather than a place
    // in the character list.
    if (CScreenCreateChar* chargen = app->GetEngineCreateChar(); chargen != nullptr && active == chargen)
        return FindCreatureById(chargen->m_nCharacterId);
    // The cast gives null for a screen of another kind and for no active screen at all, and both
    // mean that no character is shown.
    auto* screen = dynamic_cast<CVastelEngine*>(active);
    return screen != nullptr ? FindCreatureById(GetCharacterListId(screen->GetSelectedCharacter())) : nullptr;
}

// Takes the pixel in the middle column of the gradient's row and swaps its red and blue bytes, so
// 0x112233 becomes 0x332211. The top byte stays zero, so callers add their own alpha. Without a
// palette or a readable pixel the result is 0.
uint32_t CVelGame::GetGradientRepresentativeColor(int index) const {
    int width = 0, height = 0;
    uint32_t bgr = 0;
    if (!m_masterPalette || !m_masterPalette->GetSize(width, height) ||
        !m_masterPalette->GetPixelColor(bgr, width / 2, index))
        return 0;
    return (bgr >> 16 & 0xFF) | (bgr & 0xFF00) | (bgr & 0xFF) << 16;
}

void CVelGame::DrawColorChoiceStrip(const CRectangle& rect, int kind) {
    const std::span<const int32_t> list = GetColorRangeTable(kind);
    const int count = GetColorPaletteSize(kind);
    // Leaves before the render state is touched and before the width is divided by the count.
    if (count <= 0) return;
    CRectangle strip = rect;
    // The top 14 pixels of the item's rectangle stay clear of the strip.
    strip.top += 14;
    RenderDisable(kRenderTexture2D);
    RenderEnable(kRenderBlend);
    RenderBlendFunc(kBlendSrcAlpha, kBlendOneMinusSrcAlpha);
    // Kept as a float so that rounding doesn't add up along the strip: 100 pixels for 8 choices
    // gives 12.5 each, and the last one still ends at the right edge.
    const float width = float(strip.right - strip.left) / float(count);
    RenderBegin(kRenderTriangles);
    for (int i = 0; i < count; ++i) {
        const float left = float(strip.left) + width * float(i), right = left + width;
        const float top = float(strip.top), bottom = float(strip.bottom);
        // Blending goes by source alpha and the colour comes without one, so it is made opaque
        // here or nothing would show.
        RenderSetColor(GetGradientRepresentativeColor(list[size_t(i)]) | 0xFF000000u);
        // Two triangles make each box: top left, top right, bottom right, then top left, bottom
        // right, bottom left.
        const float xs[6] = {left, right, right, left, right, left}, ys[6] = {top, top, bottom, top, bottom, bottom};
        for (int v = 0; v < 6; ++v) RenderVertexF(xs[v], ys[v]);
    }
    RenderEnd();
    if (CDisplayMode* display = g_pHollin != nullptr ? g_pHollin->GetDisplayMode() : nullptr)
        display->DrawRectOutline(strip, 0x646464);
}

void CVelGame::DrawPartyPortrait(int slot, const CRectangle& rect, bool worldScreenActive) {
    CGameSprite* member = FindCreatureById(GetPartyId(slot));
    // An empty slot, or one whose creature is gone, draws nothing.
    if (member == nullptr) return;
    // The world screen's bar frames its members by hover and selection.
    const CPosition at{rect.left, rect.top}, size{rect.right - rect.left, rect.bottom - rect.top};
    if (g_nEngineMode == 3) member->RenderPortraitFrame(at, size, false, false, worldScreenActive, rect, true);
    else member->RenderPortrait(at, size, false, false, worldScreenActive, rect, true);
}
void CVelGame::DrawHealthBar(int slot, const CRectangle& rect) {}
void CVelGame::DrawPaperDoll(int x, int y, int flag, const CRectangle& clip) {}

void CVelGame::DrawColorGradientSwatch(const CRectangle& rect, int colourSlot, bool frame) {
    const CGameSprite* character = GetShownCharacter();
    CResourceBitmap* gradient = m_masterPalette ? m_masterPalette->GetBitmap() : nullptr;
    // The colour slot indexes the character's stored colours below, so it must lie from 0 to
    // kColorCount - 1.
    if (character == nullptr || gradient == nullptr || colourSlot < 0 || colourSlot >= CGameSprite::kColorCount)
        return;
    CCellImage swatch{CResourceName("COLGRAD")};
    swatch.SetFrame(frame ? 1 : 0);
    const CCellAnimation* animation = swatch.GetAnimation();
    const uint8_t* own = animation != nullptr ? animation->GetPalette() : nullptr;
    int w = 0, h = 0, cx = 0, cy = 0;
    if (own == nullptr || !swatch.GetFrameSize(w, h) || !swatch.GetFrameCenter(cx, cy) || w <= 0 || h <= 0) return;
    // The cell's own colours with range 0 made the character's gradient.
    CColorPalette palette(kPaletteRanges);
    // Works on a copy, so the gradient isn't written into the animation's own palette.
    std::memcpy(palette.m_pColors, own, size_t(kPaletteSize) * kPaletteEntrySize);
    palette.SetRange(0, character->m_storedStats.m_colors[colourSlot], *gradient);
    swatch.SetPalette(palette);
    // Centres the cell in the item: a 30 pixel cell in a 40 pixel rectangle starts 5 pixels in.
    // Without the frame it is moved 2 right and 1 down.
    int left = rect.left + (rect.right - rect.left - w) / 2, top = rect.top + (rect.bottom - rect.top - h) / 2;
    if (!frame) {
        left += 2;
        top += 1;
    }
    const CRectangle full{left, top, left + w, top + h};
    // A cell larger than the item is cut to the item's rectangle, while the full rectangle is
    // passed along uncut.
    const CRectangle visible{std::max(full.left, rect.left), std::max(full.top, rect.top),
                             std::min(full.right, rect.right), std::min(full.bottom, rect.bottom)};
    if (visible.left >= visible.right || visible.top >= visible.bottom) return;
    // The cell's centre is added because the position handed over is that of its centre point, not
    // of its top left corner.
    swatch.RenderWithFlags(left + cx, top + cy, visible, full, nullptr, 0,
                           kDrawCallerAlpha | kDrawTransparentKey | kDrawStretch, 255);
}

void CVelGame::DrawCharacterTooltip(int32_t /*id*/, const CTextString& text) {
    if (text.IsEmpty()) return;
    // The tooltip follows the pointer, not the menu item that asked for it.
    const CPosition point = g_uiHover.m_ptPointer;
    UIDrawTooltip(point.x, point.y, text.c_str(), g_nEngineMode == 3 ? 3 : 2, point.x, point.y, 0, 0, 0, 0,
                  g_nLogicalWidth, g_nLogicalHeight, 255);
}
