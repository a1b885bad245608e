/*
 * Opens the SDL window with its render back end, converts between logical units and drawable
 * pixels, steps the screen fade and shows the mouse cursor. CreateWindow has to run before
 * SetDefaults, which reads the pixel order and texture count back from the back end. Cell blits
 * share m_rClip with the scratch area reserved last. A frame ends in UpdateCursorScreenshot:
 * pending screenshot, then DrawCursor, then presentation. DrawCursor tries a system cursor first
 * and draws the cell itself when that is refused.
 */
#include "media/video/display_mode.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "core/app/hollin.h"
#include "core/settings/options_store.h"
#include "core/types/text_string.h"
#include "platform/version.h"
#include "media/image/cell_image.h"
#include "media/image/draw_flags.h"
#include "media/text/font_face.h"
#include "media/image/image_base.h"
#include "media/video/render.h"
#include "resources/image/cell_animation.h"
#include "resources/names/resource_name.h"

uint16_t g_nLogicalWidth = 1024;
uint16_t g_nLogicalHeight = 768;
// StartFade overwrites this when it is given a step count, and the new length then holds for later
// fades too.
uint8_t g_nFadeLength = 30;
uint8_t g_nFadeHold = 4;

std::vector<SCountDigit> LayoutCountDigits(int count, int frameWidth, int frameHeight, const int digitWidth[10],
                                           const int digitHeight[10]) {
    std::vector<SCountDigit> digits;
    const int width = std::max(frameWidth, 32);
    const int height = std::max(frameHeight, 32);
    int right = width - 2;
    // Takes the lowest digit first and moves left. With count 12, a 32 x 32 frame and digits of 8
    // x 10, the 2 goes to (22, 20) and the 1 to (14, 20).
    for (int rest = count; rest > 0; rest /= 10) {
        const int d = rest % 10;
        const int x = right - digitWidth[d];
        // Ends the layout at the first digit that would touch the left edge or stick out at the
        // top; those already placed are kept.
        if (x <= 0 || height - digitHeight[d] - 2 < 0) break;
        digits.push_back({d, x, height - 2 - digitHeight[d]});
        right = x;
    }
    return digits;
}

// The step starts at the full length, which is the fully visible state, so nothing is faded until
// StartFade is called.
CDisplayMode::CDisplayMode() : m_nFadeStep(g_nFadeLength), m_nCreationTime(SDL_GetTicks()) {}

CDisplayMode::~CDisplayMode() {
    // A failed CreateWindow leaves this null, and the back end is then not touched.
    if (m_pWindow != nullptr) {
        for (int slot = 0; slot < m_nDisplayTextureCount; ++slot) RenderDeleteTexture(slot);
        // The back end lives on this window's drawing context: it stops before the context goes.
        RenderReleaseDeviceTextures();
    }
    if (m_pSystemCursor != nullptr) SDL_FreeCursor(m_pSystemCursor);
    if (m_pCursorSurface != nullptr) SDL_FreeSurface(m_pCursorSurface);
    DestroyWindow();
}

void CDisplayMode::DestroyWindow() {
    // The context goes before the window it belongs to. Both pointers are cleared, so the
    // destructor can call this again after a failed CreateWindow.
    if (m_pGLContext != nullptr) SDL_GL_DeleteContext(m_pGLContext);
    m_pGLContext = nullptr;
    if (m_pWindow != nullptr) SDL_DestroyWindow(m_pWindow);
    m_pWindow = nullptr;
}

bool CDisplayMode::CreateWindow(const char* title) {
    // The back end is chosen first because the window flags and the need for an OpenGL context
    // depend on it.
    RenderSelectBackend(GetOptionInt("Graphics", "Backend", 0));
    const bool openGL = RenderGetBackend() == kRenderBackendOpenGL;
    // SDL reads these attributes when it creates the window and the context, so they have to be
    // set before both.
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);

    const int fullScreen = GetOptionInt("Window", "Full Screen", 1);
    const int maximized = GetOptionInt("Window", "Maximized", 0);
    const int x = GetOptionInt("Window", "x", int(SDL_WINDOWPOS_CENTERED));
    const int y = GetOptionInt("Window", "y", int(SDL_WINDOWPOS_CENTERED));
    const int w = GetOptionInt("Window", "w", 1024);
    const int h = GetOptionInt("Window", "h", 768);
    CTextString caption;
    caption.Format("%s - %s", title != nullptr ? title : "", GetVersionString().c_str());

    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (maximized == 1) flags |= SDL_WINDOW_MAXIMIZED;
    if (openGL) flags |= SDL_WINDOW_OPENGL;
    // A stored size of zero or less falls back to 1024 x 768, each side on its own.
    m_pWindow = SDL_CreateWindow(caption.c_str(), x, y, w > 0 ? w : 1024, h > 0 ? h : 768, flags);
    if (m_pWindow == nullptr) {
        SDL_Log("Unable to create the window: %s", SDL_GetError());
        return false;
    }
    if (openGL) {
        m_pGLContext = SDL_GL_CreateContext(m_pWindow);
        if (m_pGLContext == nullptr || SDL_GL_MakeCurrent(m_pWindow, m_pGLContext) != 0) {
            SDL_Log("Unable to create the OpenGL context: %s", SDL_GetError());
            DestroyWindow();
            return false;
        }
    }
    RenderSetBgra(g_pHollin == nullptr || g_pHollin->m_bBGRA != 0);
    if (!RenderInit(m_pWindow)) {
        SDL_Log("Unable to start the render back end %d", RenderGetBackend());
        DestroyWindow();
        return false;
    }
    // Switched before the sizes are read below, so that the back end is told the sizes as they
    // stand after the change.
    if (fullScreen == 1 && g_pHollin != nullptr) g_pHollin->ToggleFullScreen();

    int windowWidth = 0, windowHeight = 0;
    // The window size is in SDL's window units and the drawable size in pixels; on a high-DPI
    // display the two can differ, so both are fetched.
    SDL_GetWindowSize(m_pWindow, &windowWidth, &windowHeight);
    GetDrawableSize(m_nDrawableWidth, m_nDrawableHeight);
    PassScreenSize();
    RenderResize(windowWidth, windowHeight, fullScreen == 1);
    ResetFontTextures();
    RenderClear();
    RenderPresent();
    return true;
}

bool CDisplayMode::Init() {
    SetDefaults();
    if (g_pHollin != nullptr) g_pHollin->LoadDefaultFont();
    return true;
}

void CDisplayMode::SetDefaults() {
    m_nGreenShift = 8;
    // The application's setting, as handed to the back end when the window opened.
    const bool bgra = RenderGetBgra();
    // Red and blue swap places with the byte order, while green stays in the middle at 8.
    m_nRedShift = bgra ? 16 : 0;
    m_nBlueShift = bgra ? 0 : 16;
    m_nRedMask = 0x0000FF;
    m_nGreenMask = 0x00FF00;
    m_nBlueMask = 0xFF0000;
    // Kept for the destructor, which deletes the texture slots from 0 up to this count.
    m_nDisplayTextureCount = RenderGetDisplayTextureCount();
    // Palette resolution packs colours in this layout.
    g_imageDisplay.m_nRedShift = m_nRedShift;
    g_imageDisplay.m_nGreenShift = m_nGreenShift;
    g_imageDisplay.m_nBlueShift = m_nBlueShift;
    g_imageDisplay.m_nGlobalTint = m_nGlobalTint;
}

void CDisplayMode::PassScreenSize() const {
    RenderSetScreenSize(m_nDrawableWidth, m_nDrawableHeight, g_nLogicalWidth, g_nLogicalHeight);
}

void CDisplayMode::ResetViewport() {
    // The sizes are sent again first, then the viewport with its offset, then the projection, so a
    // changed offset or logical size takes effect as a whole.
    PassScreenSize();
    RenderSetViewportRect(m_nViewportOffsetX, m_nViewportOffsetY, m_nDrawableWidth, m_nDrawableHeight);
    // A projection with a side of 0 would have no extent, so the previous one stays.
    if (g_nLogicalWidth != 0 && g_nLogicalHeight != 0)
        RenderSetOrtho(0.0f, float(g_nLogicalWidth), float(g_nLogicalHeight), 0.0f, 0);
}

// ---- coordinates ----

void CDisplayMode::WindowToLogical(int& x, int& y) const {
    // Without a drawable area the point stays as it is; this also keeps the divisions below from
    // dividing by zero.
    if (m_nDrawableWidth <= 0 || m_nDrawableHeight <= 0) return;
    // The offset comes off before scaling: with offset 100, a drawable width of 2048 and a logical
    // width of 1024, window x 700 becomes 300. The 64-bit product cannot overflow.
    x = int((int64_t(x) - m_nViewportOffsetX) * g_nLogicalWidth / m_nDrawableWidth);
    y = int((int64_t(y) - m_nViewportOffsetY) * g_nLogicalHeight / m_nDrawableHeight);
}

void CDisplayMode::LogicalToWindow(int& x, int& y) const {
    if (g_nLogicalWidth == 0 || g_nLogicalHeight == 0) return;
    // The reverse of WindowToLogical: scale first, then add the offset. With the same numbers, 300
    // becomes 600 + 100 = 700. Division drops fractions, so a round trip may lose a unit when the
    // scale is not whole.
    x = int(int64_t(x) * m_nDrawableWidth / g_nLogicalWidth + m_nViewportOffsetX);
    y = int(int64_t(y) * m_nDrawableHeight / g_nLogicalHeight + m_nViewportOffsetY);
}

void CDisplayMode::SetScissorLogical(const CRectangle& rect) const {
    const int64_t lw = g_nLogicalWidth, lh = g_nLogicalHeight;
    if (lw == 0 || lh == 0) return;
    const int64_t dw = m_nDrawableWidth, dh = m_nDrawableHeight;
    // The scissor's y counts from the bottom, so it starts from the rectangle's lower edge. With
    // logical height 768, drawable height 1536 and a rectangle from 100 to 200, y is 1536 * 568 /
    // 768 = 1136 and the height is 200.
    RenderSetScissorRect(int(rect.left * dw / lw + m_nViewportOffsetX), int(dh * (lh - rect.bottom) / lh + m_nViewportOffsetY),
                         int((int64_t(rect.right) - rect.left) * dw / lw), int(dh * (int64_t(rect.bottom) - rect.top) / lh));
}

void CDisplayMode::CenterRect(int& x, int& y, int w, int h) const {
    // Subtracts the centred rectangle's left and top edge. On a 1024 wide screen a rectangle of
    // 640 starts at 192, so x 200 becomes 8.
    x -= (int(g_nLogicalWidth) - w) / 2;
    y -= (int(g_nLogicalHeight) - h) / 2;
}

float CDisplayMode::GetVerticalScale() const {
    // Equal logical and drawable heights give 1; a logical height of 768 on 1536 pixels gives 1 +
    // 768 / 768 = 2.
    return 1.0f - float(int(g_nLogicalHeight) - m_nDrawableHeight) / 768.0f;
}

void CDisplayMode::SetViewportOffsetX(int x) {
    m_nViewportOffsetX = x;
    // The back end holds its own viewport, so a new offset has to be passed on at once.
    ResetViewport();
}

void CDisplayMode::SetViewportOffsetY(int y) {
    m_nViewportOffsetY = y;
    ResetViewport();
}

// ---- colours ----

uint32_t CDisplayMode::PackColor(uint32_t colour) const {
    // The top byte is dropped, so the result carries no alpha. With red at shift 16 and blue at 0,
    // 0x00112233 becomes 0x00332211.
    const uint32_t r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
    return r << m_nRedShift | g << m_nGreenShift | b << m_nBlueShift;
}

bool CDisplayMode::GetMaxTextureSize(int& width, int& height) const {
    // A fixed limit, independent of the back end and the graphics card.
    width = 1024;
    height = 1024;
    return true;
}

void CDisplayMode::SetGamma(float gamma) {
    m_fGamma = gamma;
    // The back end takes both corrections in one call, so each setter sends the other's stored
    // value along.
    RenderSetColorCorrection(m_nBrightnessCorrection, m_fGamma);
}

void CDisplayMode::SetBrightnessCorrection(uint8_t correction) {
    m_nBrightnessCorrection = correction;
    RenderSetColorCorrection(m_nBrightnessCorrection, m_fGamma);
}

// ---- clip rectangle and scratch areas ----

uint8_t* CDisplayMode::AllocScratchForRect(const CRectangle& rect, uint32_t flags) {
    const int filter = (flags & (1u << 27)) ? kRenderNearest : kRenderLinear;
    uint8_t* area = RenderAllocScratch(rect.right - rect.left, rect.bottom - rect.top, filter);
    // Later cell blits are clipped to this rectangle. It is set even when the area came back null,
    // so the caller has to check the pointer.
    m_rClip = rect;
    return area;
}

bool CDisplayMode::BlitCellFrame(CCellImage& cell, int x, int y, uint32_t flags, int transparency) {
    // Uses the clip rectangle as it stands, so AllocScratchForRect or SetClipRect has to come
    // before. The last argument is the one difference from BlitCellFrameSamePalette.
    return cell.DrawLockedFrame(x, y, m_rClip, flags | 0x40, transparency, false);
}

int CDisplayMode::BlitMirrored(const CRectangle& frame, int x, int y, int hotX, int hotY, const uint32_t* pixels,
                               uint32_t flags) {
    const int w = frame.right - frame.left, h = frame.bottom - frame.top;
    // An empty frame counts as done, since 0 is kept for a missing scratch area.
    if (w <= 0 || h <= 0) return 1;
    // Mirroring moves the hot spot to the other side: at 10 in a frame 40 wide it becomes 30.
    if (flags & 0x10) hotX = w - hotX;
    if (flags & 0x20) hotY = h - hotY;
    const int filter = (flags & (1u << 27)) ? kRenderNearest : kRenderLinear;
    // A size of 0 x 0 asks for the area reserved last, so a composition already in it is kept and
    // drawn.
    uint8_t* area = RenderAllocScratch(pixels != nullptr ? w : 0, pixels != nullptr ? h : 0, filter);
    if (area == nullptr) return 0;
    if (pixels != nullptr) {
        const int pitch = RenderGetScratchPitch();
        // Copied row by row because the area's pitch is in bytes and may be wider than a row of w
        // pixels.
        for (int row = 0; row < h; ++row)
            std::memcpy(area + size_t(row) * size_t(pitch), pixels + size_t(row) * size_t(w), size_t(w) * 4);
    }
    RenderEnable(kRenderTexture2D);
    RenderSetColor(0xFFFFFFFFu);
    DrawScreenTextureQuad(x - hotX, y - hotY, CRectangle{0, 0, w, h}, w, h, m_rClip, m_rClip, flags | 1);
    return 1;
}

bool CDisplayMode::BlitCellFrameSamePalette(CCellImage& cell, int x, int y, uint32_t flags, int transparency) {
    return cell.DrawLockedFrame(x, y, m_rClip, flags | 0x40, transparency, true);
}

void CDisplayMode::DrawEllipseRelative(const CPosition& point, const CPosition& radii, uint32_t colour) {
    CPosition at;
    // The point is relative to the clip rectangle's top-left corner, which is added here; the
    // radii go through unchanged.
    at.x = point.x + m_rClip.left;
    at.y = point.y + m_rClip.top;
    DrawEllipse(at, radii.x, radii.y, colour);
}

// ---- fades ----

void CDisplayMode::StartFade(bool out, uint8_t steps) {
    if (out) {
        // A repeated request is ignored, so calling this on every frame does not restart the fade.
        if (m_bFadingOut) return;
        m_bFadingOut = true;
        if (steps != 0) g_nFadeLength = steps;
        // Starts from fully visible even if a fade-in was only partly done.
        m_nFadeStep = g_nFadeLength;
        m_nFadeHoldCounter = 0;
        return;
    }
    if (m_bFadingIn) return;
    m_bFadingIn = true;
    // A fade-in asked for during a fade-out follows it from black.
    if (!m_bFadingOut) {
        // Only set when no fade-out is running, because that one still counts by the shared
        // length.
        if (steps != 0) g_nFadeLength = steps;
        m_nFadeStep = 0;
    }
}

void CDisplayMode::UpdateFade() {
    if (m_bFadingOut) {
        // One step per call. With length 30 and hold 4, thirty calls reach step 0 and four more
        // fill the hold, so the fade-out ends on call 34; a waiting fade-in begins on the next.
        if (m_nFadeStep > 0) {
            --m_nFadeStep;
            m_nFadeHoldCounter = 0;
        } else if (++m_nFadeHoldCounter >= g_nFadeHold) {
            m_bFadingOut = false;
        }
    } else if (m_bFadingIn && m_nFadeStep < g_nFadeLength) {
        // The delay runs out first, one per call, while the step stays where it is.
        if (m_nFadeDelay != 0) {
            --m_nFadeDelay;
        } else if (++m_nFadeStep >= g_nFadeLength) {
            m_bFadingIn = false;
        }
        // Clearing the hold makes IsFadedOut false as soon as the fade-in has its turn, even
        // during the delay.
        m_nFadeHoldCounter = 0;
    } else {
        m_nFadeDelay = 0;
    }
}

void CDisplayMode::ResetFade() {
    m_bFadingOut = m_bFadingIn = false;
    // Back to fully visible, with any fade, hold or delay dropped.
    m_nFadeStep = g_nFadeLength;
    m_nFadeDelay = 0;
    m_nFadeHoldCounter = 0;
}

// ---- cursor ----

bool CDisplayMode::SetCursorCell(CCellImage* cell, int count) {
    // The cell is borrowed, as the destructor does not delete it; it has to stay valid for as long
    // as it is the cursor.
    m_pCursorCell = cell;
    m_nCursorCount = count;
    return true;
}

void CDisplayMode::UpdateCursorScreenshot(bool redrawCursor) {
    // Taken before the cursor is drawn, so that it never shows in the picture; a frame that was not
    // drawn leaves it to the next.
    if (m_bScreenshotPending && !RenderIsQuiet()) {
        TakeScreenshot();
        m_bScreenshotPending = false;
    }
    if (redrawCursor) {
        // The rectangle is emptied because a system cursor fills none in. Clearing the drawn mark
        // lets DrawCursor run again; otherwise it would return at once.
        m_rCursor = CRectangle();
        if (g_pHollin != nullptr) g_pHollin->m_bCursorDrawn = 0;
        DrawCursor();
    }
    RenderPresent();
}

bool CDisplayMode::SetCursorCellResource(CCellImage* cell, const CResourceName& name, int count) {
    if (cell == nullptr) return false;
    cell->m_animation.SetName(name);
    if (cell->m_animation.GetResource() == nullptr) return false;
    return SetCursorCell(cell, count);
}

bool CDisplayMode::DrawCursor() {
    // Draws at most once until the mark is cleared, as UpdateCursorScreenshot does before a
    // redraw.
    if (g_pHollin != nullptr && g_pHollin->m_bCursorDrawn != 0) return false;
    if (m_pCursorCell != nullptr && m_nCursorShown != 0) {
        if (g_pHollin != nullptr) g_pHollin->m_bCursorDrawn = 1;
        const int x = g_pHollin != nullptr ? g_pHollin->m_nLastMouseX : 0;
        const int y = g_pHollin != nullptr ? g_pHollin->m_nLastMouseY : 0;
        CRectangle screen;
        screen.right = g_nLogicalWidth;
        screen.bottom = g_nLogicalHeight;
        if (m_pTooltip != nullptr) m_pTooltip->Render(x, y, screen, nullptr, 0, 0, 255);
        const bool touch = g_pHollin != nullptr && g_pHollin->m_bTouchUI != 0;
        if (!touch) {
            // True means the system pointer already shows the cell. False falls through to drawing
            // it into the frame.
            if (SetHardwareCursor(m_pCursorCell, m_nCursorCount)) return true;
        } else {
            // Touch shows no pointer, only what is carried.
            const CResourceName name = m_pCursorCell->m_animation.GetName();
            if (name.EqualsText("CURSORS") || name.EqualsText("CURS2X")) return true;
        }
        // Records the area covered by the drawn cursor.
        m_pCursorCell->GetFrameRect(x, y, screen, m_rCursor, m_nCursorCount > 0);
        DrawCellWithCount(m_pCursorCell, m_nCursorCount, x, y, screen);
        return true;
    }
    // With no cell to show, the system pointer is hidden too, but with an application object only
    // while the mouse is inside.
    if (g_pHollin == nullptr || g_pHollin->m_bMouseInside != 0) SDL_ShowCursor(SDL_DISABLE);
    return false;
}

namespace {

// A digit frame of the count and where its centre goes, relative to the cursor frame's top-left corner.
struct SPlacedDigit {
    int frame;
    int x;
    int y;
};

// The count's digits over a frame of the cursor cell, from digits (sequence 0, the cursor's tint).
std::vector<SPlacedDigit> PlaceCountDigits(CCellImage& digits, const CCellImage& cell, int count, int frameWidth,
                                           int frameHeight) {
    digits.SetSequence(0);
    digits.SetTintColor(cell.GetTintColor());
    int widths[10] = {}, heights[10] = {};
    // All ten sizes are fetched up front because the layout can need any digit.
    for (int d = 0; d < 10; ++d) digits.GetFrameSizeAt(0, d, widths[d], heights[d]);
    std::vector<SPlacedDigit> out;
    for (const SCountDigit& d : LayoutCountDigits(count, frameWidth, frameHeight, widths, heights)) {
        digits.SetFrame(d.digit);
        int dx = 0, dy = 0;
        digits.GetFrameCenter(dx, dy);
        // The layout gives top-left corners but rendering places a frame by its centre, so the
        // centre is added: corner 22 with centre 4 becomes 26.
        out.push_back({d.digit, d.x + dx, d.y + dy});
    }
    return out;
}

}  // namespace

void CDisplayMode::DrawCellWithCount(CCellImage* cell, int count, int x, int y, const CRectangle& clip) {
    if (cell == nullptr) return;
    cell->Render(x, y, clip, nullptr, 0, uint32_t(m_nCursorBlitFlags), -1);
    if (count <= 0) return;
    int width = 0, height = 0, cx = 0, cy = 0;
    // Without a size and centre the digits have no place, so the cell is shown without its count.
    if (!cell->GetFrameSize(width, height) || !cell->GetFrameCenter(cx, cy)) return;
    CCellImage digits(CResourceName("NUMBER"));
    for (const SPlacedDigit& d : PlaceCountDigits(digits, *cell, count, width, height)) {
        digits.SetFrame(d.frame);
        // x - cx is the left edge of the cell's frame: with the pointer at 500, a centre of 16 and
        // a digit at 26, the digit's centre lands on 510.
        digits.Render(x - cx + d.x, y - cy + d.y, clip, nullptr, 0, uint32_t(m_nCursorBlitFlags), -1);
    }
}

bool CDisplayMode::SetHardwareCursor(CCellImage* cell, int count) {
    // No cell means nothing to show, so this hides the pointer and reports that no drawing is
    // needed.
    if (cell == nullptr) {
        SDL_ShowCursor(SDL_DISABLE);
        return true;
    }
    if (!m_bHardwareCursorAllowed) {
        // Hidden so that the system pointer does not show beside the drawn one.
        SDL_ShowCursor(SDL_DISABLE);
        return false;
    }
    CCellAnimation* animation = cell->GetAnimation();
    if (animation == nullptr) return false;
    const CResource* resource = cell->m_animation.GetResource();
    // Rebuilding a cursor is costly, so the last one is reused while everything it was made from
    // is unchanged: cell, count, frame, sequence, resource, locator and blit flags.
    if (m_pSystemCursor != nullptr && m_pLastCursorCell == cell && m_nLastCursorCount == count &&
        m_nLastCursorFrame == cell->GetFrame() && m_nLastCursorSequence == cell->GetSequence() &&
        m_pLastCursorResource == resource && m_nLastCursorLocator == resource->m_nLocator &&
        m_nLastCursorFlags == m_nCursorBlitFlags) {
        SDL_ShowCursor(SDL_ENABLE);
        return true;
    }
    // Frames on texture pages have no pixels to copy.
    if (animation->Layout().Version() == 2) return false;
    if (!cell->LockFrame()) return false;
    int frameWidth = 0, frameHeight = 0, cx = 0, cy = 0;
    // Size and centre are read while the frame is locked; the lock is given back right after,
    // before the surface work that can fail.
    cell->GetFrameSize(frameWidth, frameHeight, true);
    cell->GetFrameCenter(cx, cy, true);
    cell->ClearLock();
    // The same minimum of 32 as in LayoutCountDigits, so the digits fall inside the surface.
    const int width = std::max(frameWidth, 32), height = std::max(frameHeight, 32);
    // The surface is kept between cursors and replaced only when it is too small for the new one.
    if (m_pCursorSurface == nullptr || m_pCursorSurface->w < width || m_pCursorSurface->h < height) {
        if (m_pCursorSurface != nullptr) SDL_FreeSurface(m_pCursorSurface);
        const bool bgra = RenderGetBgra();
        // The channel masks follow the back end's pixel order, the one SetDefaults hands to
        // palette resolution; otherwise red and blue would be swapped.
        m_pCursorSurface = SDL_CreateRGBSurface(0, width, height, 32, bgra ? 0xFF0000u : 0x0000FFu, 0x00FF00u,
                                                bgra ? 0x0000FFu : 0xFF0000u, 0xFF000000u);
        if (m_pCursorSurface == nullptr) return false;
    }
    SDL_Surface* surface = m_pCursorSurface;
    // Clears the reused surface to transparent, or the previous cursor would show around a smaller
    // one.
    SDL_FillRect(surface, nullptr, 0);
    const uint32_t flags = uint32_t(m_nCursorBlitFlags) | kDrawTransparentKey;
    const CRectangle bounds{0, 0, surface->w, surface->h};
    if (SDL_LockSurface(surface) != 0) return false;
    auto* pixels = static_cast<uint8_t*>(surface->pixels);
    cell->ApplyPalette(flags);
    // Placing the centre at (cx, cy) puts the frame's corner at the surface's origin, which the
    // digit positions are relative to.
    cell->RenderAt(pixels, surface->pitch, cx, cy, bounds, flags | kDrawClearTransparent, CPosition{});
    if (count > 0) {
        CCellImage digits(CResourceName("NUMBER"));
        for (const SPlacedDigit& d : PlaceCountDigits(digits, *cell, count, frameWidth, frameHeight)) {
            digits.SetFrame(d.frame);
            digits.ApplyPalette(flags);
            digits.RenderAt(pixels, surface->pitch, d.x, d.y, bounds, flags | kDrawClearTransparent, CPosition{});
        }
    }
    SDL_UnlockSurface(surface);
    const int hotX = std::clamp(cx, 0, 32), hotY = std::clamp(cy, 0, 32);
    SDL_Cursor* made = SDL_CreateColorCursor(surface, hotX, hotY);
    if (made == nullptr) {
        // The drawn cursor stands in; the old system cursor stays current but hidden, and the
        // next frame tries again.
        m_pLastCursorCell = nullptr;
        SDL_ShowCursor(SDL_DISABLE);
        return false;
    }
    SDL_SetCursor(made);
    SDL_ShowCursor(SDL_ENABLE);
    // Freed only after the new cursor is set, because SDL falls back to its default cursor when
    // the current one is freed.
    if (m_pSystemCursor != nullptr) SDL_FreeCursor(m_pSystemCursor);
    m_pSystemCursor = made;
    // Recorded only after success, so the comparison above describes the cursor that is really in
    // use.
    m_pLastCursorCell = cell;
    m_nLastCursorCount = count;
    m_nLastCursorFrame = cell->GetFrame();
    m_nLastCursorSequence = cell->GetSequence();
    m_nLastCursorLocator = resource->m_nLocator;
    m_pLastCursorResource = resource;
    m_nLastCursorFlags = m_nCursorBlitFlags;
    return true;
}

// ---- window ----

bool CDisplayMode::IsFullScreen() const {
    // SDL's desktop full screen flag contains this bit, so both kinds of full screen count.
    return m_pWindow != nullptr && (SDL_GetWindowFlags(m_pWindow) & SDL_WINDOW_FULLSCREEN) != 0;
}

bool CDisplayMode::IsMaximized() const {
    return m_pWindow != nullptr && (SDL_GetWindowFlags(m_pWindow) & SDL_WINDOW_MAXIMIZED) != 0;
}

bool CDisplayMode::HasInputFocus() const {
    return m_pWindow != nullptr && (SDL_GetWindowFlags(m_pWindow) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

bool CDisplayMode::HasKeyboardFocus() const {
    // Asks SDL which window receives the keys instead of reading this window's flags.
    return m_pWindow != nullptr && SDL_GetKeyboardFocus() == m_pWindow;
}

bool CDisplayMode::GetDrawableSize(int& width, int& height) const {
    // The outputs stay untouched without a window, so the caller's earlier values remain.
    if (m_pWindow == nullptr) return false;
    SDL_GetWindowSizeInPixels(m_pWindow, &width, &height);
    return true;
}
