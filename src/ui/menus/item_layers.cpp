/*
 * Draws the layers of a menu item that need several steps: its animation cell, action-bar button,
 * text and scroll bar. Each layer receives the same UIItemDraw, reads the item's properties, which
 * may be script expressions, and leaves clipping and scaling of cells to UIDrawCell. The text
 * layer must run before the scroll layer of the same item, because it stores the measured content
 * height that decides whether the bar has anything to scroll. Its return value goes on to the
 * scroll layer and tells whether a script function has set the offset.
 */
#include "ui/menus/item_layers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "core/settings/script_state.h"
#include "game/vel_game.h"
#include "media/image/cell_image.h"
#include "media/image/draw_flags.h"
#include "media/text/font.h"
#include "platform/utf8_text.h"
#include "media/video/render.h"
#include "resources/text/string_table.h"
#include "ui/menu_frames.h"
#include "ui/menus/menu_draw.h"
#include "ui/menus/menu_input_state.h"
#include "ui/menus/menu_scroll.h"
#include "ui/script_calls/ui_script_file.h"

namespace {

// Holds no alpha, because the text layer replaces the top byte of whichever colour it picks with
// the item's opacity.
constexpr uint32_t kGreyText = 0x808080u;
constexpr uint32_t kSlotOutline = 0xFF00FF00u;
// Distance in pixels between the repeated track pieces. It has to stay above 0, or the loop that
// lays the track would not end.
constexpr int kTrackStep = 58;

// A real from a script as a 32-bit position, without an undefined conversion for values past
// the range.
int32_t ClampToInt(double value) {
    // Only NaN differs from itself. It has to be caught here because std::clamp would pass it
    // through to the integer conversion.
    if (!(value == value)) return 0;
    return int32_t(std::clamp(value, double(INT32_MIN), double(INT32_MAX)));
}

// Four one-pixel lines along the rectangle's edges, cut by the clip.
void Outline(const UIRect& r, uint32_t colour, const UIRect& clip) {
    UIFillRect(UIRect{r.x, r.y, r.width, 1}, colour, clip);
    UIFillRect(UIRect{r.x, r.y + r.height - 1, r.width, 1}, colour, clip);
    UIFillRect(UIRect{r.x, r.y, 1, r.height}, colour, clip);
    UIFillRect(UIRect{r.x + r.width - 1, r.y, 1, r.height}, colour, clip);
}

// A result of 0 means no highlight, and the cell layer tests for it before drawing an outline.
uint32_t HighlightColour(int32_t kind) {
    switch (kind) {
    case 1: return 0xFFAC09F3u;
    case 2: return 0xFFFF00CBu;
    case 3: return 0xFF00FFF0u;
    case 4: return 0xFF00FF00u;
    default: return 0;
    }
}

// The Button's frame from its state: pressed, focused, not clickable, toggled, then the claim of
// its highlight group.
int32_t ButtonFrame(CUIMenuItem& item, int32_t frame) {
    // The pressed and focused states return at once, so a held or focused Button neither claims
    // its highlight group nor gains that group's extra frames.
    if (g_pUiCapturedItem == &item) return frame + 1;
    if (g_pUiNavItem == &item && item.m_nHighlightSelected == 0) return frame + 2;
    // A Button without the clickable property counts as clickable; only a property that evaluates
    // to 0 selects the disabled frame. The toggle is then not looked at.
    if (item.m_pClickable && UIValueAsInt(item.m_pClickable) == 0) {
        frame += 3;
    } else if (!item.m_szToggle.IsEmpty()) {
        // The conditional covers the whole test: the result is 2 when the toggle variable is
        // nonzero and the base frame is 0, and 0 in the remaining cases, so a base frame other
        // than 0 is not kept.
        frame = UIGetScriptNumber(item.m_szToggle.c_str()) != 0.0 && frame == 0 ? 2 : 0;
    }
    lua_State* L = g_pScriptState;
    // A highlight group is a script global that holds the address of the one item owning the
    // highlight. The address is only compared here, not followed.
    if (L != nullptr && !item.m_szHighlightGroup.IsEmpty()) {
        const char* group = item.m_szHighlightGroup.c_str();
        UIPushScriptGlobal(L, group);
        const bool holdsItem = lua_type(L, -1) == LUA_TLIGHTUSERDATA;
        const void* holder = holdsItem ? lua_touserdata(L, -1) : nullptr;
        lua_pop(L, 1);
        // The first item of the group to be drawn while the global holds no item takes the claim;
        // later ones find its address and keep their frame. The 2 is added to the frame chosen so
        // far: a disabled Button with base frame 0 goes from 3 to 5.
        if (!holdsItem) {
            lua_pushlightuserdata(L, &item);
            UISetScriptGlobal(L, group);
            frame += 2;
        } else if (holder == &item) {
            frame += 2;
        }
    }
    return frame;
}

uint32_t CellFlags(CUIMenuItem& item) {
    uint32_t flags = kDrawCallerAlpha;
    if (UIValueAsInt(item.m_pGreyscale) != 0) flags = kDrawGreyscale | kDrawCallerAlpha;
    // The presence of the property is enough to switch the blend flags on; its value is not
    // evaluated.
    if (item.m_pUseAlpha) flags |= kDrawBrightenBlend | kDrawScreenBlend;
    return flags;
}

// Divides the padded track into equal steps and centres the knob in the step of the current
// position. With a width of 200, padding of 10 on both sides and 10 positions, a step is 18
// pixels; at position 3 a knob 8 wide starts 10 + 54 + 5 = 69 pixels from the left edge.
void DrawSliderKnob(UIItemDraw& draw, CCellImage& cell, int32_t frame, uint32_t flags) {
    CUIMenuItem& item = draw.item;
    const int32_t positions = UIValueAsInt(item.m_pSettings);
    // No positions, no track to divide: such a slider has no knob.
    if (positions <= 0) return;
    const double trackLeft = double(draw.rect.x) + item.m_nPadLeft;
    const double step = (double(draw.rect.width) - item.m_nPadLeft - item.m_nPadRight) / positions;
    const double position = UIEvalScriptNumber(item.m_szPosition.c_str());
    int width = 0, height = 0;
    // Mode 3 places the knob by a fixed size instead of asking the cell, and shows the next frame
    // while the slider is held.
    if (g_nEngineMode == 3) {
        width = 29;
        height = 30;
        if (g_pUiCapturedItem == &item) ++frame;
    }
    cell.SetFrame(frame);
    // The frame has to be set before its size is asked for, and without a size the knob cannot be
    // centred and is left out.
    if (g_nEngineMode != 3 && !cell.GetFrameSize(width, height)) return;
    const int32_t x = ClampToInt(position * step + trackLeft + (step - width) / 2.0);
    const int32_t y = ClampToInt(double(draw.rect.y) + draw.rect.height / 2 - height / 2);
    UIDrawCell(cell, x, y, draw.clip, flags, draw.opacity);
}

CTextString ItemText(const CUIMenuItem& item) {
    if (!item.m_pText) return CTextString();
    // An integer is a string table reference and is fetched from there; the other kinds are turned
    // into text directly.
    if (item.m_pText->m_nKind != UIValue::kInteger) return UIValueAsText(item.m_pText);
    CStringFetchResult result;
    if (g_pVastelHollin != nullptr) g_pVastelHollin->GetStringTable().Fetch(item.m_pText->m_nValue, result);
    return result.m_text;
}

// The item's font, or the application's default one.
class CItemFont {
public:
    explicit CItemFont(const CUIMenuItem& item) {
        if (!item.m_szFont.IsEmpty()) {
            m_own.Load(item.m_szFont.c_str());
            m_pFont = &m_own;
        } else if (g_pVastelHollin != nullptr) {
            m_pFont = &g_pVastelHollin->GetFont();
        } else {
            m_own.Load(g_nEngineMode == 3 ? "BOOKMANI" : "STONESML");
            m_pFont = &m_own;
        }
    }
    CFontFace* Face() const { return m_pFont->GetFace(); }

private:
    CFont m_own;
    CFont* m_pFont = nullptr;
};

// The item's point size scaled by the zoom in percent, multiplied in 64 bits to avoid overflow: 12
// points at 150 give 18. A result of 0, whether unset or rounded down, becomes 10.
int32_t PointSize(const CUIMenuItem& item) {
    int64_t zoom = 100;
    if (item.m_nUseFontZoom == 1 && g_pVastelHollin != nullptr && g_pVastelHollin->GetGame() != nullptr)
        zoom = g_pVastelHollin->GetGame()->GetOptions().m_nZoom;
    const int64_t size = int64_t(item.m_nPoint) * zoom / 100;
    return size == 0 ? 10 : int32_t(std::clamp<int64_t>(size, INT32_MIN, INT32_MAX));
}

// In mode 3, text that begins with one particular colour code is laid out without the indent even
// when the property asks for it. The token comes out as "^0xff7da58c", and the comparison is
// case-sensitive.
bool HasIndent(const CUIMenuItem& item, const CTextString& text) {
    if (UIValueAsInt(item.m_pIndent) == 0) return false;
    if (g_nEngineMode != 3) return true;
    CTextString token;
    token.Format("^%#010x", 0xFF7DA58Cu);
    return std::strncmp(text.c_str(), token.c_str(), size_t(token.GetLength())) != 0;
}

}  // namespace

uint32_t UIValueAsColour(const UIValueSlot& value) {
    if (!value) return 0;
    if (value->m_nKind == UIValue::kExpression) {
        // Expressions are read as reals because a colour with its top bit set does not fit a
        // signed 32-bit integer.
        const double number = UIEvalChunkReal(value->m_nValue);
        // NaN and values beyond the 64-bit range would make the conversion below undefined, so
        // they give 0.
        if (!(number == number) || std::fabs(number) > 9.2e18) return 0;
        // Going through 64 bits keeps the low 32: both 4294967295 and -1 become 0xFFFFFFFF.
        return uint32_t(int64_t(number));
    }
    return uint32_t(UIValueAsInt(value));
}

void UIDrawCell(CCellImage& cell, int32_t left, int32_t top, const UIRect& clip, uint32_t flags, int32_t alpha) {
    int w = 0, h = 0, cx = 0, cy = 0;
    // A frame whose size or centre is unavailable, or which is empty, draws nothing.
    if (!cell.GetFrameSize(w, h) || !cell.GetFrameCenter(cx, cy) || w <= 0 || h <= 0) return;
    const UIRect full{left, top, w, h};
    const UIRect visible = UIIntersect(full, clip);
    if (visible.width <= 0 || visible.height <= 0) return;
    // Stretched into the visible part, with the source cut in proportion to what the clip took.
    cell.RenderWithFlags(left + cx, top + cy, UIToRectangle(visible), UIToRectangle(full), nullptr, 0,
                         flags | kDrawTransparentKey | kDrawStretch, std::clamp(alpha, 0, 255));
}

// Draws the item's cell, then the Slot outline, the tint cell and the highlight outline, each over
// the one before. Without a cell name or a loaded animation the whole layer is skipped, the
// outlines included.
void UIDrawCellLayer(UIItemDraw& draw) {
    CUIMenuItem& item = draw.item;
    const CTextString name = UIValueAsText(item.m_pBam);
    if (name.IsEmpty()) return;
    CCellImage cell{CResourceName(name)};
    if (cell.GetAnimation() == nullptr) return;
    cell.SetSequence(UIValueAsInt(item.m_pSequence));
    int32_t frame = UIValueAsInt(item.m_pFrame);
    // The chosen frame is kept in one variable because the tint cell below has to show the same
    // one.
    if (item.m_nKind == kUIItemButton) frame = ButtonFrame(item, frame);
    uint32_t flags = CellFlags(item);
    // The property is a script chunk: 0 means there is none, otherwise its result switches the
    // tint on.
    if (item.m_nUseOverlayTint != 0 && UIEvalChunkInt(item.m_nUseOverlayTint) != 0) {
        // Red goes in the lowest byte and blue in the third, so 255, 128, 0 packs to 0x000080FF.
        cell.SetTintColor(uint32_t(item.m_nOverlayTintR & 0xFF) | uint32_t(item.m_nOverlayTintG & 0xFF) << 8 |
                          uint32_t(item.m_nOverlayTintB & 0xFF) << 16);
        flags |= kDrawTint;
    }
    flags |= kDrawStretch;

    int32_t offsetX = 0, offsetY = 0;
    if (item.m_nKind == kUIItemSlider) {
        DrawSliderKnob(draw, cell, frame, flags);
    } else {
        cell.SetFrame(frame);
        int w = 0, h = 0;
        if (cell.GetFrameSize(w, h)) {
            // Centring applies only to items without text, and only for an alignment of 2. A frame
            // larger than the item gets a negative offset: 60 pixels in a height of 40 start at
            // -10.
            if (!item.m_pText) {
                if (item.m_nVAlign == 2) offsetY = (draw.rect.height - h) / 2;
                if (item.m_nHAlign == 2) offsetX = (draw.rect.width - w) / 2;
            }
            // The cell is also cut by the item's own rectangle, so an oversized frame does not
            // spill over its neighbours.
            UIDrawCell(cell, draw.rect.x + offsetX, draw.rect.y + offsetY, UIIntersect(draw.clip, draw.rect), flags,
                       draw.opacity);
        }
    }
    if (item.m_nKind == kUIItemSlot && frame == 3) Outline(draw.rect, kSlotOutline, draw.clip);

    const CTextString tint = UIValueAsText(item.m_pTint);
    if (!tint.IsEmpty()) {
        CCellImage over{CResourceName(tint)};
        // The tint cell follows the sequence and frame of the main cell so that the two match. It
        // is drawn at a fixed alpha of 192 instead of the item's opacity, and its offsets are kept
        // from going negative.
        over.SetSequence(cell.GetSequence());
        over.SetFrame(frame);
        UIDrawCell(over, draw.rect.x + std::max(offsetX, 0), draw.rect.y + std::max(offsetY, 0), draw.clip,
                   kDrawCallerAlpha | kDrawStretch, 192);
    }
    const uint32_t highlight = HighlightColour(UIValueAsInt(item.m_pHighlight));
    if (highlight != 0) Outline(draw.rect, highlight, draw.clip);
}

void UIDrawActionBarLayer(UIItemDraw& draw) {
    CUIMenuItem& item = draw.item;
    const int32_t button = UIValueAsInt(item.m_pActionBar);
    const bool pressed = g_pUiCapturedItem == &item;
    const CPosition point{draw.rect.x, draw.rect.y};
    const CRectangle clip = UIToRectangle(draw.clip);
    CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    const bool drawn = game != nullptr && game->GetButtonArray().DrawButton(point, clip, pressed, button);
    // With no game, or when the game does not draw the button, an empty slot stands in, with its
    // second frame while pressed.
    if (!drawn) {
        CCellImage slot{CResourceName("STONSLOT")};
        slot.SetFrame(pressed ? 1 : 0);
        UIDrawCell(slot, point.x, point.y, draw.clip, kDrawCallerAlpha, draw.opacity);
    }
    if (game != nullptr) game->GetButtonArray().DrawSpellButton(point, clip, pressed, button);
}

bool UIDrawTextLayer(UIItemDraw& draw) {
    CUIMenuItem& item = draw.item;
    CTextString text = ItemText(item);
    // Returning here, or below without a font face, leaves m_nContentHeight at its previous value.
    if (text.IsEmpty()) return false;

    // The first matching case wins: the focused row of a row being drawn, then the selected row if
    // highlighting is on, then the navigation focus of an item drawn as a whole. A selected row of
    // 0 means none.
    UIValueSlot colourValue = item.m_pTextColor;
    if (item.m_bDrawingRow && item.m_pFocusColor && item.m_nFocusRow == item.m_nRowIndex)
        colourValue = item.m_pFocusColor;
    else if (item.m_pHighlightColor && item.m_nSelectedRow != 0 && item.m_nSelectedRow == item.m_nRowIndex &&
             UIValueAsInt(item.m_pTextHighlight) != 0)
        colourValue = item.m_pHighlightColor;
    else if (!item.m_bDrawingRow && item.m_pFocusColor && g_pUiNavItem == &item)
        colourValue = item.m_pFocusColor;
    uint32_t colour = UIValueAsColour(colourValue);
    if (item.m_nKind == kUIItemButton && item.m_pClickable && UIValueAsInt(item.m_pClickable) == 0) colour = kGreyText;
    // The colour's own top byte is discarded for the opacity: grey text at opacity 128 becomes
    // 0x80808080.
    colour = (colour & 0x00FFFFFFu) | uint32_t(std::clamp(draw.opacity, 0, 255)) << 24;

    const CItemFont font(item);
    CFontFace* face = font.Face();
    if (face == nullptr) return false;
    if (item.m_bUpper) text.MakeUpperUtf8();
    // Lowering works in place and needs a writable buffer, hence the copy. It runs after the
    // upper-case step, so it decides when both flags are set.
    if (item.m_bLower) {
        std::string lower(text.c_str(), size_t(text.GetLength()));
        Utf8ToLowerInPlace(lower.data());
        text = CTextString(lower.c_str());
    }

    STextRect layout{draw.rect.x + item.m_nPadLeft, draw.rect.y + item.m_nPadTop,
                     draw.rect.width - item.m_nPadLeft - item.m_nPadRight,
                     draw.rect.height - item.m_nPadTop - item.m_nPadBottom};
    // The text of a held Button moves 2 pixels right and down, so it appears pressed in.
    if (item.m_nKind == kUIItemButton && g_pUiCapturedItem == &item) {
        layout.x += 2;
        layout.y += 2;
    }
    const bool hasBar = !item.m_szScrollbar.IsEmpty(), hasFunc = !item.m_szScrollFunc.IsEmpty();
    if (hasBar) layout.width -= kUIScrollbarWidth;
    int horizontal = item.m_nHAlign, vertical = item.m_nVAlign;
    // Fitting to the text is asked for only when the item cannot scroll; a scrolling item keeps
    // its layout rectangle.
    if (!hasBar && !hasFunc) {
        horizontal |= kTextFitToText;
        vertical |= kTextFitToText;
    }
    const int32_t size = PointSize(item);
    const bool indent = HasIndent(item, text);
    // Measured after the scroll bar's width is taken off, since that changes the wrapping, and
    // before the scroll function, which receives this height.
    item.m_nContentHeight = CFont::MeasureTextHeight(face, layout.width, text.c_str(), size, indent, false);
    // The call returns true when the offset was left alone, so the result is negated. It may
    // change m_nScrollOffset and therefore comes before the offset is added to the layout.
    const bool tookOver = hasFunc && !UICallScrollFunc(item);
    layout.y += item.m_nScrollOffset;

    RenderEnable(kRenderBlend);
    RenderBlendFunc(kBlendSrcAlpha, kBlendOneMinusSrcAlpha);
    const uint32_t previous = RenderSetColor(colour);
    const STextRect clip{draw.clip.x, draw.clip.y, draw.clip.width, draw.clip.height};
    CFont::DrawTextRun(text.c_str(), layout, clip, horizontal, vertical, face, -1, 0, -1, -1,
                       UIValueAsInt(item.m_pShadow) != 0, size, false, indent, false, 0.0f, 0.0f, false);
    RenderSetColor(previous);
    return tookOver;
}

void UIDrawScrollLayer(UIItemDraw& draw, bool scrollTookOver) {
    CUIMenuItem& item = draw.item;
    // A hidden bar also skips the scroll step and the elastic return at the end.
    if (UIValueAsInt(item.m_pScrollbarHide) != 0) return;
    const int32_t height = draw.rect.height;
    const bool overflows = item.m_nContentHeight > height;
    if (overflows || UIValueAsInt(item.m_pScrollbarForce) != 0) {
        CCellImage bar{CResourceName(item.m_szScrollbar)};
        bar.SetSequence(0);
        const UIScrollbarRects parts = UIGetScrollbarRects(item, draw.rect);
        const uint32_t flags = kDrawCallerAlpha;
        bar.SetFrame(0);
        UIDrawCell(bar, parts.up.x, parts.up.y, parts.up, flags, draw.opacity);
        bar.SetFrame(5);
        // Pieces repeat every 58 pixels and the track rectangle cuts the last: a track 150 high
        // gets them at 0, 58 and 116. The 64-bit counter cannot overflow near the end of the
        // coordinate range.
        for (int64_t y = parts.track.y; y < int64_t(parts.track.y) + parts.track.height; y += kTrackStep)
            UIDrawCell(bar, parts.track.x, int32_t(y), parts.track, flags, draw.opacity);
        bar.SetFrame(2);
        UIDrawCell(bar, parts.down.x, parts.down.y, parts.down, flags, draw.opacity);
        // A forced bar over content that fits shows its arrows and track but no knob.
        if (overflows) {
            bar.SetFrame(4);
            UIDrawCell(bar, parts.knob.x, parts.knob.y, parts.knob, flags, draw.opacity);
        }
    }
    // Runs whether or not the bar was drawn. A missing speed property counts as 1.
    UIStepScroll(item, height, item.m_pScrollSpeed ? UIValueAsInt(item.m_pScrollSpeed) : 1);
    UIElasticReturn(item, height, scrollTookOver);
}

// Calls the item's scroll function with the offset, item height and content height. Returns false
// only when the call succeeds with a number, which becomes the new offset; an error or another
// result type leaves the offset as it was.
bool UICallScrollFunc(CUIMenuItem& item) {
    lua_State* L = g_pScriptState;
    if (L == nullptr || item.m_szScrollFunc.IsEmpty()) return true;
    const int top = lua_gettop(L);
    // The error handler goes in at top + 1, below the function and its arguments, which is the
    // index given to lua_pcall.
    lua_pushcfunction(L, UITracebackHandler);
    UIPushScriptGlobal(L, item.m_szScrollFunc.c_str());
    lua_pushnumber(L, item.m_nScrollOffset);
    lua_pushnumber(L, item.m_nHeight);
    lua_pushnumber(L, item.m_nContentHeight);
    bool keep = true;
    if (lua_pcall(L, 3, 1, top + 1) == LUA_OK && lua_type(L, -1) == LUA_TNUMBER) {
        item.m_nScrollOffset = ScriptNumberToInt(lua_tonumber(L, -1));
        keep = false;
    }
    // Drops the handler and the result or error message alike, so the stack is balanced on both
    // paths.
    lua_settop(L, top);
    return keep;
}

// The height the item's text needs at the given width, taken from its text property or else from
// its script variable. The width is used as passed apart from the scroll bar: padding is not
// subtracted here. Without text or a font face it is 0.
int32_t UIMeasureItemTextHeight(const CUIMenuItem& item, int32_t width) {
    CTextString text;
    if (item.m_pText) {
        text = ItemText(item);
    } else if (!item.m_szVar.IsEmpty() && g_pScriptState != nullptr) {
        lua_State* L = g_pScriptState;
        UIPushScriptGlobal(L, item.m_szVar.c_str());
        // The string belongs to Lua, so it is assigned to text before the value is popped. Types
        // other than string and number leave the text empty.
        if (lua_type(L, -1) == LUA_TSTRING || lua_type(L, -1) == LUA_TNUMBER) text = lua_tostring(L, -1);
        lua_pop(L, 1);
    }
    if (text.IsEmpty()) return 0;
    const CItemFont font(item);
    CFontFace* face = font.Face();
    if (face == nullptr) return 0;
    if (!item.m_szScrollbar.IsEmpty()) width -= kUIScrollbarWidth;
    return CFont::MeasureTextHeight(face, width, text.c_str(), PointSize(item), UIValueAsInt(item.m_pIndent) != 0,
                                    false);
}
