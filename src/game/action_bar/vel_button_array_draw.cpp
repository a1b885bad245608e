// The action bar's buttons as the menu renderer draws them: frames of the two arts, then the icon
// with its frame and counts.
#include <algorithm>

#include "core/app/engine_mode.h"
#include "core/types/rectangle.h"
#include "game/action_bar/vel_button_array.h"
#include "game/action_bar/vel_button_array_kinds.h"
#include "media/image/cell_image.h"
#include "media/image/draw_flags.h"
#include "rules/item_icon.h"
#include "ui/menu_frames.h"
#include "ui/menus/ui_menu.h"

using namespace action_bar;

namespace {

// Draws one button in two separate steps from the record left by the last refill: DrawButton
// paints its frame from one of the two shared arts, and DrawSpellButton paints the icon with its
// own frame, highlight and counts. Neither changes the record, so the bar must be refilled before
// a new state can show.
constexpr uint32_t kDisabledTint = 0x3C3C3C;
constexpr uint32_t kHighlightOutline = 0xFF00FF00;
constexpr int kBarArtFirstFrame = 24;
constexpr int kMode3Inset = 4;
// The room of a button whose frame picture cannot be measured.
constexpr int kDefaultButtonSize = 52;

// The cell's current frame with its top left at the point, cut by the clip.
bool DrawCellAt(CCellImage& cell, const CPosition& point, const CRectangle& clip, uint32_t flags) {
    int w = 0, h = 0, cx = 0, cy = 0;
    if (!cell.GetFrameSize(w, h) || !cell.GetFrameCenter(cx, cy) || w <= 0 || h <= 0) return false;
    const CRectangle full{point.x, point.y, point.x + w, point.y + h};
    CRectangle visible;
    // A button wholly outside the clip counts as not drawn, which DrawButton passes on to its
    // caller.
    if (!visible.IntersectRect(full, clip) || visible.IsEmpty()) return false;
    // Rendering is placed by the frame's centre, so the centre is added to the point: with x 100
    // and a centre of 20 the cell is rendered at 120, and its left edge falls on 100.
    return cell.RenderWithFlags(point.x + cx, point.y + cy, visible, full, nullptr, 0,
                                flags | kDrawTransparentKey | kDrawStretch, 255);
}

void Tint(CCellImage& cell, bool disabled, uint32_t& flags) {
    // White is set again for enabled buttons because the bar's arts are shared by all twelve, and
    // the grey of a disabled one would otherwise stay on the cell.
    cell.SetTintColor(disabled ? kDisabledTint : 0xFFFFFF);
    if (disabled) flags |= kDrawTint;
}

void DrawOutline(const CRectangle& r, const CRectangle& clip) {
    // UIRect takes a width and height where CRectangle holds edges. The right and bottom lines lie
    // one pixel inside the edge, so the outline never grows beyond the button.
    const UIRect c{clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top};
    const int32_t w = r.right - r.left, h = r.bottom - r.top;
    UIFillRect(UIRect{r.left, r.top, w, 1}, kHighlightOutline, c);
    UIFillRect(UIRect{r.left, r.bottom - 1, w, 1}, kHighlightOutline, c);
    UIFillRect(UIRect{r.left, r.top, 1, h}, kHighlightOutline, c);
    UIFillRect(UIRect{r.right - 1, r.top, 1, h}, kHighlightOutline, c);
}

}  // namespace

bool CVelButtonArray::DrawButton(const CPosition& point, const CRectangle& clip, bool pressed, int button) {
    if (button < 0 || button >= kButtons || m_barArt == nullptr || m_actionArt == nullptr) return false;
    const SActionBarButton& b = m_buttons[button];
    uint32_t barFlags = 0, actionFlags = 0;
    Tint(*m_barArt, b.m_bDisabled != 0, barFlags);
    Tint(*m_actionArt, b.m_bDisabled != 0, actionFlags);
    if (b.m_bPresent == 0) return false;
    const int press = pressed ? 1 : 0;
    if (b.m_bArt != 0 && b.m_nNormalFrame != -1) {
        m_actionArt->SetSequence(0);
        // The pressed picture directly follows the unpressed one: a normal frame of 4 shows 5
        // while pressed.
        m_actionArt->SetFrame((b.m_bActive != 0 ? b.m_nActiveFrame : b.m_nNormalFrame) + press);
        return DrawCellAt(*m_actionArt, point, clip, actionFlags);
    }
    // A button without action art gets a slot frame only while active; otherwise nothing is drawn
    // and the answer is false.
    if (b.m_bActive == 0) return false;
    m_barArt->SetSequence(0);
    // Each button has two frames, unpressed and pressed: button 0 uses 24 and 25, button 11 uses
    // 46 and 47.
    m_barArt->SetFrame(kBarArtFirstFrame + 2 * button + press);
    return DrawCellAt(*m_barArt, point, clip, barFlags);
}

void CVelButtonArray::DrawSpellButton(const CPosition& point, const CRectangle& clip, bool pressed, int button) {
    (void)pressed;
    if (button < 0 || button >= kButtons) return;
    const SActionBarButton& b = m_buttons[button];
    if (b.m_bPresent == 0 || b.m_bOwnIcon == 0) return;
    const bool disabled = b.m_bDisabled != 0;
    // An active button is never highlighted as well.
    const bool outlined = b.m_bHighlight != 0 && b.m_bActive == 0;
    int w = kDefaultButtonSize, h = kDefaultButtonSize;
    if (b.m_frame.IsSet()) {
        CCellImage frame{b.m_frame};
        uint32_t flags = 0;
        Tint(frame, disabled, flags);
        int fw = 0, fh = 0;
        // The frame's measured size replaces the default 52, provided the picture loaded and has a
        // real extent.
        if (frame.GetAnimation() != nullptr && frame.GetFrameSize(fw, fh) && fw > 0 && fh > 0) {
            w = fw;
            h = fh;
        }
        if (g_nEngineMode != 3 && outlined) {
            // Drawn before the frame and icon, so it lies beneath them; engine mode 3 draws a
            // plain outline on top at the end instead.
            CCellImage highlight{CResourceName("HIGHLGHT")};
            DrawCellAt(highlight, point, clip, 0);
        }
        DrawCellAt(frame, point, clip, flags);
    } else if (g_nEngineMode != 3 && outlined) {
        CCellImage highlight{CResourceName("HIGHLGHT")};
        DrawCellAt(highlight, point, clip, 0);
    }
    CRectangle bounds{point.x, point.y, point.x + w, point.y + h};
    if (g_nEngineMode == 3) {
        // The icon keeps 4 pixels from every side, so a button of 52 leaves it 44.
        bounds = CRectangle{bounds.left + kMode3Inset, bounds.top + kMode3Inset, bounds.right - kMode3Inset,
                            bounds.bottom - kMode3Inset};
    }
    const bool spell = m_kinds[button] >= kFirstQuickSpell && m_kinds[button] <= kLastQuickSpell;
    if (b.m_icon.IsSet()) {
        const CTextString icon = b.m_icon.GetText();
        // Quick spells pass 0 for the second value, so only their count is handed on.
        DrawItemIcon(bounds, bounds, icon.c_str(), disabled ? kItemIconDimmed : 0, b.m_nCount, false,
                     spell ? 0 : b.m_nSecondValue, false, clip, 255);
    }
    if (g_nEngineMode == 3 && outlined) DrawOutline(CRectangle{point.x, point.y, point.x + w, point.y + h}, clip);
}
