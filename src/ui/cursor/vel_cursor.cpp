/*
 * Chooses which cell image the display uses as mouse cursor and keeps its animation, highlight and
 * tooltip in step. SetCursor and SetIconCursor switch the kind and hand the matching cell to the
 * display; Update then runs each frame to advance that cell or hide the cursor. The kind in
 * m_nKind and the display's cell, count, shown flag and blit flags are shared state that these
 * methods change together. After a change the application's drawn flag is cleared so that the
 * cursor is drawn again.
 */
#include "ui/cursor/vel_cursor.h"

#include "core/app/hollin.h"
#include "core/settings/options_store.h"
#include "core/app/vastel_hollin.h"
#include "game/vel_game.h"
#include "media/video/display_mode.h"
#include "media/image/draw_flags.h"
#include "screens/world/screen_world.h"
#include "ui/menus/menu_stack.h"
#include "world/velmora_game.h"

namespace {

constexpr uint32_t kHighlightTint = 0xB4B4B4;
constexpr uint32_t kNoTint = 0xFFFFFF;
constexpr int32_t kHighlightFlags = int32_t(kDrawTint | kDrawGreyscale);

using velmora::Display;

// The application redraws the cursor once it has changed.
void CursorChanged() {
    if (g_pHollin != nullptr) g_pHollin->m_bCursorDrawn = 0;
}

void HideCursor(CDisplayMode& display) {
    // Passing the present count back leaves it unchanged while the cell goes. m_nKind is not
    // touched either, so the kind survives hiding.
    display.SetCursorCell(nullptr, display.m_nCursorCount);
    display.m_nCursorShown = 0;
}

}  // namespace

CVelCursor::CVelCursor() = default;

CVelCursor::~CVelCursor() {
    // The display must not keep pictures that are gone.
    if (CDisplayMode* d = Display()) {
        const CCellImage* cell = d->m_pCursorCell;
        if (cell == &m_normalCell || cell == &m_scrollCell || cell == &m_iconCell || cell == &m_toolTip)
            d->m_pCursorCell = nullptr;
        if (d->m_pTooltip == &m_toolTip) d->m_pTooltip = nullptr;
    }
}

// Kinds without a cell of their own, kNone included, fall to the normal cell, so the result is
// always a valid reference.
CCellImage& CVelCursor::CellOfKind(int kind) {
    switch (kind) {
    case kScroll: return m_scrollCell;
    case kToolTip: return m_toolTip;
    case kIcon: return m_iconCell;
    default: return m_normalCell;
    }
}

// Works on the cell of the current m_nKind, so it must run before the kind changes; otherwise the
// old cell would keep its tint.
void CVelCursor::ClearHighlight(CDisplayMode* display) {
    CellOfKind(m_nKind).SetTintColor(kNoTint);
    if (display != nullptr) display->m_nCursorBlitFlags &= ~kHighlightFlags;
}

void CVelCursor::LoadCursors() {
    m_scrollCell.m_animation.SetName(CResourceName("CURSARW"));
    // Before the game object exists its options cannot be asked, so the stored setting decides.
    const CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    const bool doubleSize = game != nullptr ? game->m_options.m_bUseDoubleSizeCursors != 0
                                            : GetOptionInt("Graphics", "Use Double Size Cursors", 0) != 0;
    SetDoubleSize(doubleSize);
    m_bEnabled = 1;
}

void CVelCursor::SetDoubleSize(bool on) { m_normalCell.m_animation.SetName(CResourceName(on ? "CURS2X" : "CURSORS")); }

void CVelCursor::SetScrollSequence() {
    // Directions 0 to 6 count down from sequence 2 and wrap at 8: direction 1 gives 1, direction 3
    // gives 7, direction 6 gives 4. Anything else gives 3.
    static constexpr int kSequences[7] = {2, 1, 0, 7, 6, 5, 4};
    const int d = m_nScrollDirection;
    m_scrollCell.SetSequence(d >= 0 && d < 7 ? kSequences[d] : 3);
}

int CVelCursor::SetCursor(int kind, bool force, int count) {
    CDisplayMode* d = Display();
    ClearHighlight(d);
    if (d == nullptr) {
        m_nKind = kind;
        return kind;
    }
    // The same cursor again changes nothing, as long as the display still shows one.
    const bool shown = d->m_pCursorCell != nullptr && d->m_nCursorShown != 0;
    // The shown test matters after HideCursor: kind and count still match then, but the cell is
    // gone and must be set again.
    if (!force && kind == m_nKind && count == d->m_nCursorCount && shown) return kind;
    // Dropped for every kind; only the tooltip case below puts it back.
    d->m_pTooltip = nullptr;
    switch (kind) {
    case kScroll:
        SetScrollSequence();
        if (d->m_pCursorCell != &m_scrollCell) {
            m_scrollCell.SetFrame(0);
            d->SetCursorCell(&m_scrollCell, -1);
            d->m_nCursorShown = 1;
            CursorChanged();
        }
        break;
    case kToolTip:
        d->m_pTooltip = &m_toolTip;
        d->m_nCursorShown = 1;
        CursorChanged();
        // Stopping first makes the sound start afresh when the tooltip is set again.
        m_toolTip.m_sound.Stop();
        m_toolTip.m_sound.SetChannel(6, nullptr);
        m_toolTip.m_sound.Play(false);
        break;
    case kIcon:
        if (d->m_pCursorCell != &m_iconCell) {
            d->SetCursorCell(&m_iconCell, -1);
            CursorChanged();
        }
        break;
    default:
        if (d->m_pCursorCell != &m_normalCell || d->m_nCursorCount != count) {
            m_normalCell.SetFrame(0);
            d->SetCursorCell(&m_normalCell, count);
            d->m_nCursorShown = 1;
            CursorChanged();
        }
        break;
    }
    m_nKind = kind;
    return kind;
}

int CVelCursor::SetIconCursor(const CResourceName& name, bool centred, int count) {
    const int entry = m_nKind;
    CDisplayMode* d = Display();
    ClearHighlight(d);
    m_nKind = kIcon;
    m_bIconCentred = centred ? 1 : 0;
    m_iconCell.SetSequence(0);
    if (d == nullptr) return entry;
    // The same icon with the same count is already in place, so its resource is not set again.
    if (d->m_pCursorCell == &m_iconCell && m_iconCell.m_animation.GetName() == name && d->m_nCursorCount == count)
        return entry;
    if (d->SetCursorCellResource(&m_iconCell, name, count)) {
        CursorChanged();
        return entry;
    }
    // Reached when the named icon could not be set. The kind ends as kNormal, though the caller
    // still gets the kind from entry.
    m_iconCell.m_animation.SetName(CResourceName("NOICON"));
    m_normalCell.SetTintColor(kNoTint);
    d->m_nCursorBlitFlags &= ~kHighlightFlags;
    d->m_pTooltip = nullptr;
    if (d->m_pCursorCell != &m_normalCell || d->m_nCursorCount != -1) {
        m_normalCell.SetFrame(0);
        d->SetCursorCell(&m_normalCell, -1);
    }
    d->m_nCursorShown = 1;
    CursorChanged();
    m_nKind = kNormal;
    return entry;
}

// The highlight belongs to the current kind. SetCursor and SetIconCursor clear it even when they
// change nothing else, so it has to be set after them.
void CVelCursor::SetHighlight(bool on) {
    CDisplayMode* d = Display();
    if (!on) {
        ClearHighlight(d);
        return;
    }
    CellOfKind(m_nKind).SetTintColor(kHighlightTint);
    if (d != nullptr) d->m_nCursorBlitFlags |= kHighlightFlags;
}

void CVelCursor::Update() {
    CDisplayMode* d = Display();
    if (d == nullptr) return;
    const CScreenWorld* world = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineWorld() : nullptr;
    // A modal menu overrides only the disabled state; the world screen's wish to hide the cursor
    // wins regardless.
    if ((m_bEnabled == 0 && !UIIsTopMenuModal()) || (world != nullptr && world->m_bHideCursor)) {
        HideCursor(*d);
        return;
    }
    const int k = m_nKind;
    // Only even kinds are valid here, since the odd sequence is the pressed picture: kind 4 plays
    // sequence 4, or 5 while pressed. Kind 5 or kNone hides the cursor.
    const bool normal = k >= 0 && k <= kLastNormal && (k & 1) == 0;
    if (!normal && k != kScroll && k != kToolTip && k != kIcon) {
        HideCursor(*d);
        return;
    }
    if (normal) {
        m_normalCell.SetSequence(m_bPressed != 0 ? k + 1 : k);
        m_normalCell.NextFrame();
    } else if (k == kScroll) {
        SetScrollSequence();
        m_scrollCell.NextFrame();
    } else if (k == kIcon) {
        if (m_iconCell.m_animation.GetResource() != nullptr && m_bIconCentred != 0) m_iconCell.NextFrame();
    }
    CursorChanged();
}

void CVelCursor::ShowToolTip(int32_t reference, const CTextString& text) {
    // With neither reference nor text the previous tooltip text is kept.
    if (reference == -1 && text.IsEmpty()) return;
    m_toolTip.m_bBox = 0;
    m_toolTip.SetText(reference, text);
    CVastelHollin* app = g_pVastelHollin;
    if (app == nullptr) return;
    const CScreenWorld* world = app->GetEngineWorld();
    // The text is already set by now, even if touch mode or the world's highlight keeps it from
    // showing. SetCursor is not called here; only the game's temporary cursor is marked.
    if (!app->IsTouchUI() && !(world != nullptr && world->HighlightEnabled()) && !m_toolTip.m_sText.IsEmpty())
        if (CVelGame* game = app->GetGame()) game->m_nTempCursor = uint8_t(kToolTip);
}
