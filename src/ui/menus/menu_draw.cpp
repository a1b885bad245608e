/*
 * Draws the menus onto the logical screen, then what lies over them: the dragged content and the
 * black fade between two menus. UIDrawMenu works out a menu's rectangle and opacity and sends its
 * items to UIDrawItem, which paints their layers from back to front and hands some of them to
 * helpers through one UIItemDraw. A layer covers those before it, so reordering the calls changes
 * the picture. UIDrawDragAndFade advances the fade by one step per call and swaps the menus while
 * the screen is black.
 */
#include "ui/menus/menu_draw.h"

#include <algorithm>

#include "core/app/vastel_hollin.h"
#include "game/vel_game.h"
#include "media/image/background_image.h"
#include "media/image/bitmap_image.h"
#include "media/image/cell_image.h"
#include "media/image/draw_flags.h"
#include "media/text/font.h"
#include "media/video/display_mode.h"
#include "media/video/render.h"
#include "media/image/resource_bitmap.h"
#include "media/movie/resource_movie.h"
#include "rules/item_icon.h"
#include "screens/panels/screen_inventory.h"
#include "screens/panels/screen_map.h"
#include "screens/world/screen_world.h"
#include "screens/world/screen_world_map.h"
#include "screens/front_end/vastel_projector.h"
#include "ui/menu_frames.h"
#include "ui/bitmap_holders.h"
#include "ui/menu_system.h"
#include "ui/menus/item_effects.h"
#include "ui/menus/item_layers.h"
#include "ui/menus/item_tooltip.h"
#include "ui/menus/menu_edit.h"
#include "ui/menus/menu_input_state.h"
#include "ui/menus/menu_list_rows.h"
#include "ui/menus/menu_scroll.h"
#include "ui/menus/menu_stack.h"
#include "ui/menus/menu_table.h"
#include "ui/script_calls/ui_script_file.h"

// State 0 is idle, 1 darkens and 2 brightens again; m_nAlpha carries the blackness from call to
// call.
UITransitionState g_uiTransition;

namespace {

// Black with its alpha in the top byte: 0xB0 is 176 of 255, about 69 percent.
constexpr uint32_t kDarkening = 0xB0000000u;

UIRect LogicalScreen() { return UIRect{0, 0, int32_t(g_nLogicalWidth), int32_t(g_nLogicalHeight)}; }

// Texturing off, blending on for the fill, blending off after: the state is not restored.
void Darken() {
    const UIRect screen = LogicalScreen();
    UIFillRect(screen, kDarkening, screen);
    RenderDisable(kRenderBlend);
}

bool ActiveIs(const void* screen) {
    return g_pVastelHollin != nullptr && screen != nullptr && g_pVastelHollin->GetActiveEngine() == screen;
}

CScreenWorld* WorldScreen() { return g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineWorld() : nullptr; }

// The rectangle for the glow and the focus frame: the larger position and the smaller size of the
// two, as given (not their overlap).
UIRect EffectRect(const UIRect& item, const UIRect& clip) {
    // An item at 10 with width 100 and a clip at 50 with width 80 give 50 and 80, while their
    // overlap would be 60 wide.
    return UIRect{std::max(item.x, clip.x), std::max(item.y, clip.y), std::min(item.width, clip.width),
                  std::min(item.height, clip.height)};
}

void DrawMovie(CUIMenuItem& item, const CPosition& origin, const CRectangle& rect) {
    CResourceMovie* movie = item.m_pMovie;
    movie->SetRect(rect.left, rect.top, rect.right, rect.bottom);
    while (movie->Update()) {
    }
    movie->Render();
    // Four zeros mean the item has no subtitle area. Otherwise the area is placed from the menu's
    // origin, not from the item's corner.
    if (item.m_nSubtitleX == 0 && item.m_nSubtitleY == 0 && item.m_nSubtitleWidth == 0 && item.m_nSubtitleHeight == 0)
        return;
    const UIRect area{origin.x + item.m_nSubtitleX, origin.y + item.m_nSubtitleY, item.m_nSubtitleWidth,
                      item.m_nSubtitleHeight};
    UIFillRect(area, uint32_t(item.m_nSubtitleBackground), area);
    if (g_pVastelHollin == nullptr || g_pVastelHollin->GetEngineProjector() == nullptr) return;
    CTextString name = movie->GetName().GetText();
    name.MakeLower();
    g_pVastelHollin->GetEngineProjector()->DrawSubtitles(movie, g_pVastelHollin->GetFont(), name.c_str(),
                                                         movie->GetFramesDecoded(), UIToRectangle(area));
}

void DrawBitmapResource(const CUIMenuItem& item, const UIRect& itemRect, const CRectangle& clip) {
    // Only a holder the engine handed out and that still lives is drawn: a script may answer any
    // light user value.
    void* address = UIEvalChunkPointer(item.m_nBitmapRes);
    if (!UIIsLiveBitmapHolder(address)) return;
    // Registered holders are bitmap resources, so only a checked address is turned back.
    auto* holder = static_cast<CResourceBitmap*>(address);
    CBitmapImage image;
    image.SetResource(holder);
    UIRect destination = itemRect;
    // One nonzero size is enough to give the bitmap its own rectangle, offset from the item's
    // corner; with both 0 it fills the item.
    if (item.m_nBitmapWidth != 0 || item.m_nBitmapHeight != 0)
        destination = UIRect{itemRect.x + item.m_nBitmapX, itemRect.y + item.m_nBitmapY, item.m_nBitmapWidth,
                             item.m_nBitmapHeight};
    image.RenderRect(UIToRectangle(destination), clip, 0);
}

}  // namespace

CRectangle UIToRectangle(const UIRect& r) {
    return CRectangle{r.x, r.y, int32_t(int64_t(r.x) + r.width), int32_t(int64_t(r.y) + r.height)};
}

// Rectangles that merely touch, such as 0 to 10 and 10 to 20, give an empty result: size 0 at the
// larger left and top, not a negative size. The edges are added in 64 bits, so a position near the
// limit plus its size does not wrap.
UIRect UIIntersect(const UIRect& a, const UIRect& b) {
    const int64_t left = std::max(a.x, b.x), top = std::max(a.y, b.y);
    const int64_t right = std::min(int64_t(a.x) + a.width, int64_t(b.x) + b.width);
    const int64_t bottom = std::min(int64_t(a.y) + a.height, int64_t(b.y) + b.height);
    if (left >= right || top >= bottom) return UIRect{int32_t(left), int32_t(top), 0, 0};
    return UIRect{int32_t(left), int32_t(top), int32_t(right - left), int32_t(bottom - top)};
}

bool UIDrawMenu(CUIMenu* menu, const CRectangle& safeZone) {
    if (menu == nullptr) return false;
    if (menu->m_nEnabled != 0 && UIEvalChunkInt(menu->m_nEnabled) == 0) return false;
    UIRect rect;
    UIComputeMenuRect(*menu, rect, safeZone);
    // The menu's opacity is a fraction, so 0.5 becomes 127; without one the items get 255.
    const int32_t opacity = menu->m_pOpacity ? int32_t(UIValueAsReal(menu->m_pOpacity) * 255.0) : 255;
    // Darkens what is already on the screen, before this menu's own items are drawn over it. A
    // modal menu covered by another modal one skips this, so the darkening does not add up.
    if (UIValueAsInt(menu->m_pModal) != 0 && !UIIsCoveredByModal(menu)) Darken();
    const CPosition origin{rect.x + menu->m_nOffsetX, rect.y + menu->m_nOffsetY};
    for (CUIMenuItem* item = menu->m_pItems; item != nullptr; item = item->m_pNext) {
        const UIRect clip{origin.x + item->m_nX, origin.y + item->m_nY, item->m_nWidth, item->m_nHeight};
        UIDrawItem(*item, origin, clip, opacity, menu);
    }
    // Comes after the items, so the menu itself is darkened along with what lies behind it.
    if (UIValueAsInt(menu->m_pGreyscale) != 0) Darken();
    return true;
}

bool UIDrawItem(CUIMenuItem& item, const CPosition& origin, const UIRect& clip, int32_t opacity, CUIMenu* menu) {
    if (item.m_nEnabled != 0) {
        // Set before the condition is evaluated, because the script may ask which instance of the
        // item it is answering for.
        UISetScriptInt("instanceId", item.m_nInstanceId);
        if (UIEvalChunkInt(item.m_nEnabled) == 0) return false;
    }
    const UIRect itemRect{origin.x + item.m_nX, origin.y + item.m_nY, item.m_nWidth, item.m_nHeight};
    const CRectangle itemBox = UIToRectangle(itemRect), clipBox = UIToRectangle(clip);
    // Replaces the menu's opacity instead of multiplying it, and is a whole number rather than a
    // fraction. The layer helpers get it through draw, which is therefore built after this line.
    if (item.m_pOpacity) opacity = UIValueAsInt(item.m_pOpacity);
    UIItemDraw draw{item, origin, itemRect, clip, opacity};
    CVelGame* game = Game();

    if (item.m_pFill) UIFillRect(itemRect, UIValueAsColour(item.m_pFill), clip);
    if (item.m_pMovie != nullptr) DrawMovie(item, origin, itemBox);
    if (item.m_pBitmap) {
        const CTextString name = UIValueAsText(item.m_pBitmap);
        if (!name.IsEmpty()) {
            CBitmapImage image{CResourceName(name)};
            image.RenderRect(itemBox, clipBox, 0);
        }
    }
    if (item.m_nBitmapRes != 0) DrawBitmapResource(item, itemRect, clipBox);
    if (item.m_pMosaic) {
        const CTextString name = UIValueAsText(item.m_pMosaic);
        if (!name.IsEmpty()) {
            CBackgroundImage picture;
            picture.SetName(CResourceName(name));
            // White with the opacity in the top byte: 128 gives 0x80FFFFFF. Without the clamp, 300
            // would lose its high bits and come out as 44.
            RenderSetColor(0x00FFFFFFu | uint32_t(std::clamp(opacity, 0, 255)) << 24);
            picture.Render(itemRect.x, itemRect.y, itemBox, clipBox, kDrawTransparentKey | kDrawKeepColor);
        }
    }
    if (item.m_nPalette != 0 && game != nullptr) game->DrawColorChoiceStrip(itemBox, item.m_nPalette);
    if (item.m_nRectangle != 0) {
        const int32_t alpha = item.m_pRectangleOpacity ? UIValueAsInt(item.m_pRectangleOpacity) : opacity;
        // The page in its own colours: a modal menu's darkening leaves the colour black.
        RenderSetColor(0x00FFFFFFu);
        // The item counts its frames from 1, since 0 means none, and the drawing call counts from
        // 0.
        UIDrawFrame(item.m_nRectangle - 1, itemRect.x, itemRect.y, itemRect.width, itemRect.height, alpha, clip.x,
                    clip.y, clip.width, clip.height);
    }
    if (item.m_pBam) UIDrawCellLayer(draw);
    if (item.m_pPortrait) {
        if (game != nullptr) game->DrawPartyPortrait(UIValueAsInt(item.m_pPortrait), itemBox, ActiveIs(WorldScreen()));
        // The dark veil needs a clickable value that evaluates to 0; a portrait without such a
        // value stays as drawn.
        if (item.m_pClickable && UIValueAsInt(item.m_pClickable) == 0) UIFillRect(itemRect, 0xAA000000u, clip);
    }
    if (item.m_pHealthBar && game != nullptr) game->DrawHealthBar(UIValueAsInt(item.m_pHealthBar), itemBox);
    if (item.m_pPaperdoll && game != nullptr)
        game->DrawPaperDoll(itemRect.x, itemRect.y, UIValueAsInt(item.m_pPaperdoll), itemBox);
    if (item.m_bEncumbrance && g_pVastelHollin != nullptr && g_pVastelHollin->GetEngineInventory() != nullptr)
        g_pVastelHollin->GetEngineInventory()->DrawEncumbrance(itemBox);
    if (item.m_nMapKind == 1 && g_pVastelHollin != nullptr && g_pVastelHollin->GetEngineMap() != nullptr)
        g_pVastelHollin->GetEngineMap()->DrawAreaMap(itemBox);
    if (item.m_nMapKind == 2 && g_pVastelHollin != nullptr && g_pVastelHollin->GetEngineWorldMap() != nullptr)
        g_pVastelHollin->GetEngineWorldMap()->DrawMapInRect(itemBox);
    if (item.m_nColorDisplay != 0 && game != nullptr)
        game->DrawColorGradientSwatch(itemBox, item.m_nColorDisplay,
                                      item.m_nKind == kUIItemButton && g_pUiCapturedItem == &item);
    if (item.m_bFrameTimes && WorldScreen() != nullptr) WorldScreen()->DrawFrameTimeBars();
    if (item.m_pProgressBar) {
        const double p = std::min(double(UIValueAsInt(item.m_pProgressBar)) / 100.0, 1.0);
        const uint32_t colour = UIProgressBarColour(p, UIValueAsColour(item.m_pProgressColor),
                                                    UIValueAsColour(item.m_pProgressFull),
                                                    UIValueAsInt(item.m_pGreyscale) != 0);
        UIDrawProgressBar(itemBox.left, itemBox.top, itemBox.right, itemBox.bottom, p, colour);
    }
    if (item.m_pActionBar) UIDrawActionBarLayer(draw);
    if (item.m_pIcon) {
        const CTextString icon = UIValueAsText(item.m_pIcon);
        if (!icon.IsEmpty())
            DrawItemIcon(itemBox, itemBox, icon.c_str(),
                         item.m_pGreyscale && UIValueAsInt(item.m_pGreyscale) != 0 ? kItemIconDimmed : 0u,
                         UIValueAsInt(item.m_pUsages), false, UIValueAsInt(item.m_pCount), false, clipBox, opacity);
    }
    bool scrollTookOver = false;
    // The answer is kept for the scroll layer, which is drawn after the text, the list and the
    // highlights.
    if (item.m_pText) scrollTookOver = UIDrawTextLayer(draw);
    if (item.m_nKind == kUIItemEdit && !item.m_szVar.IsEmpty()) UIDrawEditLayer(draw);
    if (item.m_pTooltipForce) UIDrawForcedTooltipLayer(draw);
    if (item.m_nKind == kUIItemList && item.m_nTable != 0) UIDrawListLayer(draw);
    if (UIValueAsInt(item.m_pGlow) != 0 || UIValueAsInt(item.m_pPulse) != 0) {
        const UIRect r = EffectRect(itemRect, clip);
        UIDrawGlow(r.x, r.y, r.width, r.height, UIValueAsInt(item.m_pPulse) != 0);
    }
    // Lists get no frame here, and neither does an item drawn while the world map is the active
    // screen. On the world screen IsMenuFocusShown decides.
    if (g_pUiNavItem == &item && item.m_nKind != kUIItemList && item.m_nHighlightSelected != 0) {
        const bool hiddenOnWorld = ActiveIs(WorldScreen()) && !WorldScreen()->IsMenuFocusShown();
        const bool onWorldMap = g_pVastelHollin != nullptr && ActiveIs(g_pVastelHollin->GetEngineWorldMap());
        if (!hiddenOnWorld && !onWorldMap) {
            const UIRect r = EffectRect(itemRect, clip);
            UIDrawFocusFrame(r.x, r.y, r.width, r.height);
        }
    }
    if (!item.m_szScrollbar.IsEmpty()) UIDrawScrollLayer(draw, scrollTookOver);
    UICaptureItemTooltip(draw, menu);
    return true;
}

// Changes no menu yet: both pointers are kept until the screen is black, so the menus must live
// until then. Either may be null, which skips its half of the swap. A call during a running fade
// starts again from alpha 0.
void UIStartTransition(CUIMenu* from, CUIMenu* to) {
    g_uiTransition = UITransitionState{1, 0, from, to};
}

bool UIIsTransitionRunning() { return g_uiTransition.m_nState != 0; }

void UIDrawDragAndFade(const CRectangle& safeZone) {
    if (g_pfnUiDrag != nullptr && g_pUiDragMenu != nullptr && !g_uiDrag.m_szImage.IsEmpty()) {
        UIRect menuRect;
        UIComputeMenuRect(*g_pUiDragMenu, menuRect, safeZone);
        // The drag's position is relative to its menu, so the menu's origin and offset are added
        // on each draw.
        const UIRect rect{menuRect.x + g_pUiDragMenu->m_nOffsetX + g_uiDrag.m_nX,
                          menuRect.y + g_pUiDragMenu->m_nOffsetY + g_uiDrag.m_nY, g_uiDrag.m_nWidth,
                          g_uiDrag.m_nHeight};
        CCellImage cell{CResourceName(g_uiDrag.m_szImage)};
        cell.SetFrame(0);
        int w = 0, h = 0, cx = 0, cy = 0;
        if (cell.GetFrameSize(w, h) && cell.GetFrameCenter(cx, cy))
            UIDrawCell(cell, rect.x + (rect.width - w) / 2, rect.y + (rect.height - h) / 2, LogicalScreen(),
                       kDrawCallerAlpha | kDrawStretch, 255);
        const CRectangle box = UIToRectangle(rect), screen = UIToRectangle(LogicalScreen());
        // As on the slot it came from: a 0 is not printed (a single ring would carry two zeros).
        if (g_uiDrag.m_nCount != 0) DrawItemCountText(g_uiDrag.m_nCount, box, screen, 0);
        if (g_uiDrag.m_nUsages != 0) DrawItemCountText(g_uiDrag.m_nUsages, box, screen, 1);
    }
    UITransitionState& t = g_uiTransition;
    if (t.m_nState == 0) return;
    // Each call moves the alpha by 75: it goes 75, 150, 225, then 300, which is cut to 255 and
    // triggers the swap; after that 180, 105, 30 and -45, which ends the fade. Its length depends
    // on the number of frames, not on time.
    if (t.m_nState == 1) t.m_nAlpha += 75;
    else t.m_nAlpha -= 75;
    if (t.m_nAlpha > 254) {
        t.m_nAlpha = 255;
        // The old menu leaves before the new one enters, and this same call still fills the screen
        // with full black, which hides the swap.
        if (t.m_pFrom != nullptr) UIPopMenu(t.m_pFrom->m_szName.c_str());
        if (t.m_pTo != nullptr) {
            // The named push keeps its sounds and scroll reset; a menu of another panel or state
            // goes on as it is.
            if (UIFindMenu(t.m_pTo->m_szName.c_str(), 0, 0) == t.m_pTo) UIPushMenu(t.m_pTo->m_szName.c_str());
            else UIPushOnStack(t.m_pTo);
        }
        t.m_nState = 2;
    }
    if (t.m_nAlpha <= 0) {
        // Clears the menu pointers together with the state, so UIIsTransitionRunning answers false
        // and no old menu is remembered.
        t = UITransitionState{};
        return;
    }
    const UIRect screen = LogicalScreen();
    UIFillRect(screen, uint32_t(t.m_nAlpha) << 24, screen);
}
