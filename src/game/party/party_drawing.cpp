/*
 * Draws the character pieces that menus ask for: portraits, health bars, the paper doll, colour
 * swatches and strips, object texts and tooltips. Portraits and health bars find their creature by
 * party slot, while the paper doll and the swatch share GetShownCharacter, which depends on the
 * active screen. A missing creature, animation or image makes a drawer return without drawing. The
 * paper doll also keeps state between calls: a name and a colour set for each layer, which tell
 * whether the recoloured bitmap made earlier can be used again.
 */
#include "game/vel_game.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <string>

#include "core/app/engine_mode.h"
#include "core/app/hollin.h"
#include "core/app/vastel_hollin.h"
#include "core/types/rectangle.h"
#include "animation/creature_animation.h"
#include "creature/game_sprite.h"
#include "game/party/palette_bitmap_set.h"
#include "media/image/resource_paperdoll.h"
#include "world/objects/game_floating_text.h"
#include "rules/creature_stats.h"
#include "creature/state/color_choices.h"
#include "game/object_id_table.h"
#include "media/image/bitmap_image.h"
#include "media/image/cell_image.h"
#include "media/image/color_palette.h"
#include "media/image/draw_flags.h"
#include "media/video/display_mode.h"
#include "media/video/render.h"
#include "media/text/font.h"
#include "media/text/text_rect.h"
#include "resources/image/cell_animation.h"
#include "screens/base/vastel_engine.h"
#include "screens/create_char/screen_create_char.h"
#include "ui/menu_system.h"
#include "ui/menus/menu_input_state.h"

// The party's drawers that menu items call: the paper doll, health bars, colour pickers and
// object texts. The portraits themselves are the creature's to draw.

namespace {

// Frame 0 of the cell stretched over the whole of full, only the part inside visible drawn.
void DrawCellInto(CCellImage& cell, const CRectangle& visible, const CRectangle& full) {
    int w = 0, h = 0, cx = 0, cy = 0;
    // The size and centre are read here as well as tested, so the call below can rely on them. An
    // empty visible part also ends here, which is how a health bar with no filled pixels draws no
    // fill.
    if (visible.right <= visible.left || visible.bottom <= visible.top || cell.GetAnimation() == nullptr ||
        !cell.GetFrameSize(w, h) || !cell.GetFrameCenter(cx, cy) || w <= 0 || h <= 0)
        return;
    cell.RenderWithFlags(full.left + cx, full.top + cy, visible, full, nullptr, 0, kDrawTransparentKey | kDrawStretch,
                         255);
}

}  // namespace

// Works out the filled pixels and a colour that runs from green to red as the bar empties. With
// width 40 and 15 of 20 hit points, 40 * 15 / 20 = 30 pixels are filled and the step is 510 / 40 =
// 12, so red is 12 * 10 = 120 and green is 360, cut to 255. At half, both are 240.
SHealthBarFill GetHealthBarFill(int32_t width, int32_t hitPoints, int32_t maximum) {
    SHealthBarFill bar;
    // At least 1, because the step below divides by it.
    const int32_t w = std::max(width, 1);
    bar.m_nHitPoints = std::max(hitPoints, 0);
    bar.m_nMaximum = std::max(maximum, 0);
    // Nothing to measure against: an empty bar rather than a division by 0.
    bar.m_nFilled = bar.m_nMaximum > 0 ? int32_t(std::min<int64_t>(int64_t(w) * bar.m_nHitPoints / bar.m_nMaximum, w)) : 0;
    const int32_t step = 510 / w;
    bar.m_nRed = uint8_t(std::min(step * (w - bar.m_nFilled), 255));
    bar.m_nGreen = uint8_t(std::min(bar.m_nFilled * step, 255));
    return bar;
}

// On the character creation screen this is the character being made; on another screen of the
// CVastelEngine kind it is the selected party member. Null when there is no application, no such
// screen or no such creature, so callers must test it.
CGameSprite* CVelGame::GetShownCharacter() {
    CVastelHollin* app = g_pVastelHollin;
    if (app == nullptr) return nullptr;
    CWarp* active = app->GetActiveEngine();
    if (CScreenCreateChar* chargen = app->GetEngineCreateChar(); chargen != nullptr && active == chargen)
        return FindCreatureById(chargen->m_nCharacterId);
    auto* screen = dynamic_cast<CVastelEngine*>(active);
    return screen != nullptr ? FindCreatureById(GetCharacterListId(screen->GetSelectedCharacter())) : nullptr;
}

// Takes the pixel in the middle column of row index as the colour that stands for the whole
// gradient. Gives 0 when the palette image or the pixel cannot be had.
uint32_t CVelGame::GetGradientRepresentativeColor(int index) const {
    int width = 0, height = 0;
    uint32_t bgr = 0;
    if (!m_masterPalette || !m_masterPalette->GetSize(width, height) ||
        !m_masterPalette->GetPixelColor(bgr, width / 2, index))
        return 0;
    // Swaps the first and third colour bytes and drops the top one: 0x112233 becomes 0x332211.
    return (bgr >> 16 & 0xFF) | (bgr & 0xFF00) | (bgr & 0xFF) << 16;
}

void CVelGame::DrawColorChoiceStrip(const CRectangle& rect, int kind) {
    const std::span<const int32_t> list = GetColorRangeTable(kind);
    const int count = GetColorPaletteSize(kind);
    // Checked before the width is divided by count.
    if (count <= 0) return;
    CRectangle strip = rect;
    // The top 14 pixels of the rectangle are left free of colour.
    strip.top += 14;
    RenderDisable(kRenderTexture2D);
    RenderEnable(kRenderBlend);
    RenderBlendFunc(kBlendSrcAlpha, kBlendOneMinusSrcAlpha);
    // Kept as a float so that the fields fill the strip exactly: 100 pixels for 8 colours give
    // 12.5 each, where whole numbers would leave 4 pixels over.
    const float width = float(strip.right - strip.left) / float(count);
    RenderBegin(kRenderTriangles);
    for (int i = 0; i < count; ++i) {
        const float left = float(strip.left) + width * float(i), right = left + width;
        const float top = float(strip.top), bottom = float(strip.bottom);
        RenderSetColor(GetGradientRepresentativeColor(list[size_t(i)]) | 0xFF000000u);
        // Two triangles for each field: top left, top right, bottom right, then top left, bottom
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
    if (member == nullptr) return;
    // The world screen's bar frames its members by hover and selection.
    const CPosition at{rect.left, rect.top}, size{rect.right - rect.left, rect.bottom - rect.top};
    if (g_nEngineMode == 3) member->RenderPortraitFrame(at, size, false, false, worldScreenActive, rect, true);
    else member->RenderPortrait(at, size, false, false, worldScreenActive, rect, true);
}
void CVelGame::DrawHealthBar(int slot, const CRectangle& rect) {
    const CGameSprite* member = FindCreatureById(GetPartyId(slot));
    if (member == nullptr || rect.right <= rect.left || rect.bottom <= rect.top) return;
    const SHealthBarFill bar = GetHealthBarFill(rect.right - rect.left, member->GetStoredHitPoints(),
                                                member->GetActiveStats().m_nMaxHitPoints);
    CCellImage frame{CResourceName("WMCHRH")};
    DrawCellInto(frame, rect, rect);
    // One bit for each slot: settings of 5 show numbers for slots 0 and 2. The range test comes
    // first and keeps the shift within the 8 slots.
    const bool numbers = slot >= 0 && slot < 8 && (m_options.m_nHealthBarSettings >> slot & 1) != 0;
    if (!numbers) {
        CCellImage fill{CResourceName("FILLBAR")};
        // Only the visible part shrinks. The cell is still stretched over the whole rectangle, so
        // a falling bar is cut off at the right and not squeezed.
        DrawCellInto(fill, CRectangle{rect.left, rect.top, rect.left + bar.m_nFilled, rect.bottom}, rect);
        return;
    }
    CVastelHollin* app = g_pVastelHollin;
    CFontFace* face = app != nullptr ? app->GetFont().GetFace() : nullptr;
    if (face == nullptr) return;
    CTextString text;
    text.Format("%d / %d", int(bar.m_nHitPoints), int(bar.m_nMaximum));
    const STextRect box{rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
    RenderEnable(kRenderBlend);
    RenderBlendFunc(kBlendSrcAlpha, kBlendOneMinusSrcAlpha);
    // Red in the lowest byte, green in the next, no blue, full alpha. The colour set before is
    // kept and put back after the text.
    const uint32_t previous = RenderSetColor(uint32_t(bar.m_nRed) | uint32_t(bar.m_nGreen) << 8 | 0xFF000000u);
    CFont::DrawTextRun(text.c_str(), box, box, kTextAlignCentre, kTextAlignCentre, face, -1, 0, -1, -1, false,
                       app->GetFont().DrawingSize(), false, false, false, 0.0f, 0.0f, false);
    RenderSetColor(previous);
}

// Points the image at the part's cell, whose name is the part name with "INV" behind it, and sets
// the part's palette if it has one. outName gets the name without "INV", because DrawPaperDoll
// uses it both as the cache key and as the name of the picture to recolour. On false, outName is
// left as it was.
bool CVelGame::GetPaperDollPartImage(CCellImage& image, CTextString& outName, int part) {
    CGameSprite* character = GetShownCharacter();
    CCreatureAnimation* animation = character != nullptr ? character->m_animation.m_pAnimation.get() : nullptr;
    if (animation == nullptr) return false;
    CTextString name;
    animation->GetPartResRef(name, part);
    if (name.IsEmpty()) return false;
    image.m_animation.SetName(CResourceName(CTextString::ConcatStringText(name, "INV").c_str()));
    if (CColorPalette* palette = animation->GetPartPalette(part)) image.SetPalette(*palette);
    outName = name;
    return true;
}

namespace {

// The layers in drawing order, each with its part code and its place in the game's layer cache.
struct SPaperDollLayer {
    int m_nPart;
    int m_nCache;
    const char* m_szBitmap;
};
// The order decides what covers what: part 32 is drawn last, over the others. The cache place is
// the part code divided by 16, so it does not follow the drawing order.
constexpr SPaperDollLayer kPaperDollLayers[] = {
    {0, 0, "PPDOLLBO"}, {16, 1, "PPDOLLWE"}, {48, 3, "PPDOLLHE"}, {32, 2, "PPDOLLSH"}};

// The three characters from position 4 of the name, as many as it has.
CTextString PaperDollPictureName(const CTextString& part) {
    // "ABCDEFGH" gives "EFGIVP"; a name of four characters or fewer gives just "IVP".
    std::string name;
    const std::string text = part.c_str();
    for (size_t i = 4; i < 7 && i < text.size(); ++i) name += text[i];
    name += "IVP";
    return CTextString(name.c_str());
}

}  // namespace

// In engine mode 3 one finished picture is drawn. Otherwise a first loop resolves the layers and
// refreshes the recoloured bitmaps where needed, and later loops draw them. A layer without a
// recoloured bitmap falls back to its animation cell, drawn in two pieces.
void CVelGame::DrawPaperDoll(int x, int y, int flag, const CRectangle& clip) {
    CGameSprite* character = GetShownCharacter();
    CCreatureAnimation* animation = character != nullptr ? character->m_animation.m_pAnimation.get() : nullptr;
    if (animation == nullptr) return;
    if (g_nEngineMode == 3) {
        CTextString part;
        animation->GetPartResRef(part, 0);
        CBackgroundImage picture;
        picture.SetName(CResourceName(PaperDollPictureName(part).c_str()));
        picture.Render(x, y, clip, clip, kDrawStretch);
        return;
    }
    // drawn means the layer has a name and takes part at all; cached means its recoloured bitmap
    // is ready. A layer that is drawn but not cached uses cell.
    struct SResolved {
        CCellImage cell;
        bool drawn = false;
        bool cached = false;
    };
    SResolved layers[std::size(kPaperDollLayers)];
    uint8_t colours[CGameSprite::kColorCount];
    std::memcpy(colours, character->m_storedStats.m_colors, sizeof colours);
    // The compare and the copy below use the size of colours on a cache row, so the two sizes must
    // agree.
    static_assert(sizeof colours == sizeof m_aPaperDollColors[0]);
    for (size_t i = 0; i < std::size(kPaperDollLayers); ++i) {
        const SPaperDollLayer& layer = kPaperDollLayers[i];
        SResolved& resolved = layers[i];
        CTextString name;
        if (flag != 0) {
            if (!GetPaperDollPartImage(resolved.cell, name, layer.m_nPart)) continue;
        } else {
            // With flag 0 just the body layer remains, under its name with "1" added.
            if (layer.m_nPart != 0) continue;
            animation->GetPartResRef(name, 0);
            if (name.IsEmpty()) continue;
            name += "1";
            resolved.cell.m_animation.SetName(CResourceName(CTextString::ConcatStringText(name, "INV").c_str()));
            if (CColorPalette* palette = animation->GetPartPalette(0)) resolved.cell.SetPalette(*palette);
        }
        resolved.drawn = true;
        CTextString& cachedName = m_asPaperDollNames[layer.m_nCache];
        uint8_t(&cachedKey)[CGameSprite::kColorCount] = m_aPaperDollColors[layer.m_nCache];
        // Both must match: the same picture in other colours needs a new bitmap, and so does
        // another picture in the same colours.
        if (name == cachedName && std::memcmp(colours, cachedKey, sizeof colours) == 0) {
            resolved.cached = true;
            continue;
        }
        // Recolouring is the dear step: done again only when the picture or its colours change.
        CPaperdollRef picture;
        picture.SetName(CResourceName(name.c_str()));
        auto* doll = dynamic_cast<CResourcePaperdoll*>(picture.GetResource());
        if (doll != nullptr && doll->MakeBitmap(CResourceName(layer.m_szBitmap), true, colours)) {
            // The key is stored after the bitmap was made, never before. A failed attempt
            // therefore leaves the old key, and the next draw tries again.
            cachedName = name;
            std::memcpy(cachedKey, colours, sizeof colours);
            resolved.cached = true;
        }
    }
    const CRectangle doll{x, y, x + 128, y + 160};
    for (size_t i = 0; i < std::size(kPaperDollLayers); ++i) {
        SResolved& resolved = layers[i];
        if (!resolved.drawn) continue;
        if (resolved.cached) {
            // Fetched by the layer's fixed bitmap name, the same one MakeBitmap was given above.
            CBitmapImage bitmap(CResourceName(kPaperDollLayers[i].m_szBitmap), 24);
            bitmap.Render(x, y, doll, kDrawTransparentKey);
        } else {
            resolved.cell.SetSequence(0);
            resolved.cell.SetFrame(0);
            resolved.cell.RenderInRect(x, y, doll, nullptr, 0, kDrawHalfShadow, 255);
        }
    }
    // The second piece of the fallback layers: frame 2, placed 80 pixels down, half the height of
    // the 160-pixel box. It comes after every layer's first piece.
    for (SResolved& resolved : layers) {
        if (!resolved.drawn || resolved.cached) continue;
        resolved.cell.SetSequence(0);
        resolved.cell.SetFrame(2);
        resolved.cell.RenderInRect(x, y + 80, doll, nullptr, 0, 0, 255);
    }
}

void CVelGame::DrawObjectText(int32_t id, const CTextString& text) {
    if (const CGameEntity* object = FindObjectById(id)) CGameFloatingText::DrawLines(*object, text);
}

// Draws the swatch cell centred in rect, recoloured with the gradient the character has in
// colourSlot. An invalid slot draws nothing.
void CVelGame::DrawColorGradientSwatch(const CRectangle& rect, int colourSlot, bool frame) {
    const CGameSprite* character = GetShownCharacter();
    CResourceBitmap* gradient = m_masterPalette ? m_masterPalette->GetBitmap() : nullptr;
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
    // The whole palette is copied first so that entries outside the replaced range keep the cell's
    // own colours.
    std::memcpy(palette.m_pColors, own, size_t(kPaletteSize) * kPaletteEntrySize);
    palette.SetRange(0, character->m_storedStats.m_colors[colourSlot], *gradient);
    swatch.SetPalette(palette);
    // A 30-pixel cell in a 40-pixel rectangle starts 5 pixels in. A cell larger than rect gets a
    // negative inset, and the overlap below cuts it back to rect.
    int left = rect.left + (rect.right - rect.left - w) / 2, top = rect.top + (rect.bottom - rect.top - h) / 2;
    if (!frame) {
        left += 2;
        top += 1;
    }
    const CRectangle full{left, top, left + w, top + h};
    const CRectangle visible{std::max(full.left, rect.left), std::max(full.top, rect.top),
                             std::min(full.right, rect.right), std::min(full.bottom, rect.bottom)};
    // The 2 and 1 pixel shift of the frameless swatch can push it out of a very small rect,
    // leaving no overlap.
    if (visible.left >= visible.right || visible.top >= visible.bottom) return;
    swatch.RenderWithFlags(left + cx, top + cy, visible, full, nullptr, 0,
                           kDrawCallerAlpha | kDrawTransparentKey | kDrawStretch, 255);
}

void CVelGame::DrawCharacterTooltip(int32_t /*id*/, const CTextString& text) {
    if (text.IsEmpty()) return;
    const CPosition point = g_uiHover.m_ptPointer;
    UIDrawTooltip(point.x, point.y, text.c_str(), g_nEngineMode == 3 ? 3 : 2, point.x, point.y, 0, 0, 0, 0,
                  g_nLogicalWidth, g_nLogicalHeight, 255);
}
