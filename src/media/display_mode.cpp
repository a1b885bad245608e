/*
 * Owns the SDL window, its optional OpenGL context and the mapping between the logical screen and
 * the window's pixels, and ends each drawn frame. CreateWindow picks the back end, opens the
 * window and starts rendering on it; Init comes after, since SetDefaults reads settings back from
 * the back end. The two global logical sizes and the viewport offset feed the coordinate
 * conversions, the scissor and the projection, so they must agree with what ResetViewport last
 * passed on. Fades are a small step counter advanced by UpdateFade, and UpdateCursorScreenshot
 * takes a pending screenshot, draws the cursor and presents.
 */
#include "media/display_mode.h"

#include <SDL.h>

#include <algorithm>

#include "core/hollin.h"
#include "core/options_store.h"
#include "core/text_string.h"
#include "core/version.h"
#include "media/image_base.h"
#include "media/render.h"

uint16_t g_nLogicalWidth = 1024;
uint16_t g_nLogicalHeight = 768;
// Fade length in UpdateFade calls. StartFade overwrites it when given a non-zero step count, and
// the new length stays for later fades.
uint8_t g_nFadeLength = 30;
uint8_t g_nFadeHold = 4;

// Places digits from the bottom right corner leftwards, units first. With a 32 by 32 frame and
// digits 6 wide and 8 high, 120 gives 0 at x 24, 2 at 18 and 1 at 12, all at y 22. A zero or
// negative count gives an empty list.
std::vector<SCountDigit> LayoutCountDigits(int count, int frameWidth, int frameHeight, const int digitWidth[10],
                                           const int digitHeight[10]) {
    std::vector<SCountDigit> digits;
    const int width = std::max(frameWidth, 32);
    const int height = std::max(frameHeight, 32);
    int right = width - 2;
    for (int rest = count; rest > 0; rest /= 10) {
        const int d = rest % 10;
        const int x = right - digitWidth[d];
        // Stopping here keeps the low digits and drops the higher ones that no longer fit. In a 32
        // wide frame with digits 12 wide, x runs 18, 6, -6, so two digits remain.
        if (x <= 0 || height - digitHeight[d] - 2 < 0) break;
        digits.push_back({d, x, height - 2 - digitHeight[d]});
        right = x;
    }
    return digits;
}

CDisplayMode::CDisplayMode() : m_nFadeStep(g_nFadeLength), m_nCreationTime(SDL_GetTicks()) {}

CDisplayMode::~CDisplayMode() {
    if (m_pWindow != nullptr) {
        for (int slot = 0; slot < m_nDisplayTextureCount; ++slot) RenderDeleteTexture(slot);
        // The back end lives on this window's drawing context: it stops before the context goes.
        RenderReleaseDeviceTextures();
    }
    if (m_pSystemCursor != nullptr) SDL_FreeCursor(m_pSystemCursor);
    if (m_pCursorSurface != nullptr) SDL_FreeSurface(m_pCursorSurface);
    DestroyWindow();
}

// The context goes before the window it was made for. Clearing both pointers lets the failure
// paths of CreateWindow and the destructor both call this without freeing twice.
void CDisplayMode::DestroyWindow() {
    if (m_pGLContext != nullptr) SDL_GL_DeleteContext(m_pGLContext);
    m_pGLContext = nullptr;
    if (m_pWindow != nullptr) SDL_DestroyWindow(m_pWindow);
    m_pWindow = nullptr;
}

bool CDisplayMode::CreateWindow(const char* title) {
    // The back end must be chosen first, because the window needs the OpenGL flag at creation. SDL
    // also reads the GL attributes below at that moment, so setting them later would not affect
    // this window.
    RenderSelectBackend(GetOptionInt("Graphics", "Backend", 0));
    const bool openGL = RenderGetBackend() == kRenderBackendOpenGL;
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
    // Set before the back end starts; SetDefaults later reads it back to choose the shifts.
    // Without an application object the order counts as BGRA.
    RenderSetBgra(g_pHollin == nullptr || g_pHollin->m_bBGRA != 0);
    if (!RenderInit(m_pWindow)) {
        SDL_Log("Unable to start the render back end %d", RenderGetBackend());
        DestroyWindow();
        return false;
    }
    // Switching before the sizes are read lets the measurements below take in the change.
    if (fullScreen == 1 && g_pHollin != nullptr) g_pHollin->ToggleFullScreen();

    int windowWidth = 0, windowHeight = 0;
    SDL_GetWindowSize(m_pWindow, &windowWidth, &windowHeight);
    // Window size is in SDL's window units and drawable size in pixels; on a high-DPI display the
    // two can differ, so they are fetched separately.
    GetDrawableSize(m_nDrawableWidth, m_nDrawableHeight);
    PassScreenSize();
    RenderResize(windowWidth, windowHeight, fullScreen == 1);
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
    // With BGRA, red sits at bit 16 and blue at bit 0; otherwise they swap. The masks do not
    // follow: they keep red in the low byte, the layout PackColor takes as input.
    m_nRedShift = bgra ? 16 : 0;
    m_nBlueShift = bgra ? 0 : 16;
    m_nRedMask = 0x0000FF;
    m_nGreenMask = 0x00FF00;
    m_nBlueMask = 0xFF0000;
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
    PassScreenSize();
    RenderSetViewportRect(m_nViewportOffsetX, m_nViewportOffsetY, m_nDrawableWidth, m_nDrawableHeight);
    // A zero logical size would make a projection without extent, so the previous one is kept.
    if (g_nLogicalWidth != 0 && g_nLogicalHeight != 0)
        RenderSetOrtho(0.0f, float(g_nLogicalWidth), float(g_nLogicalHeight), 0.0f, 0);
}

// ---- coordinates ----

void CDisplayMode::WindowToLogical(int& x, int& y) const {
    // Avoids dividing by zero; the point is then left unchanged. With offset 100, logical width
    // 1024 and drawable width 2048, x 500 becomes 400 * 1024 / 2048 = 200. The 64-bit product
    // cannot overflow.
    if (m_nDrawableWidth <= 0 || m_nDrawableHeight <= 0) return;
    x = int((int64_t(x) - m_nViewportOffsetX) * g_nLogicalWidth / m_nDrawableWidth);
    y = int((int64_t(y) - m_nViewportOffsetY) * g_nLogicalHeight / m_nDrawableHeight);
}

void CDisplayMode::LogicalToWindow(int& x, int& y) const {
    // Inverse of WindowToLogical: scale first, then add the offset, so 200 goes back to 500 in the
    // same example.
    if (g_nLogicalWidth == 0 || g_nLogicalHeight == 0) return;
    x = int(int64_t(x) * m_nDrawableWidth / g_nLogicalWidth + m_nViewportOffsetX);
    y = int(int64_t(y) * m_nDrawableHeight / g_nLogicalHeight + m_nViewportOffsetY);
}

void CDisplayMode::SetScissorLogical(const CRectangle& rect) const {
    const int64_t lw = g_nLogicalWidth, lh = g_nLogicalHeight;
    if (lw == 0 || lh == 0) return;
    const int64_t dw = m_nDrawableWidth, dh = m_nDrawableHeight;
    // Scissor rows count from the bottom, so the rectangle's bottom edge gives y. With both
    // heights 768 and no offset, top 100 and bottom 300 give y 468 and height 200.
    RenderSetScissorRect(int(rect.left * dw / lw + m_nViewportOffsetX), int(dh * (lh - rect.bottom) / lh + m_nViewportOffsetY),
                         int((int64_t(rect.right) - rect.left) * dw / lw), int(dh * (int64_t(rect.bottom) - rect.top) / lh));
}

void CDisplayMode::CenterRect(int& x, int& y, int w, int h) const {
    // Subtracts the margin of a centred w by h box, making the point relative to that box. For w
    // 400 on a 1024 wide screen the margin is 312, so x 500 becomes 188.
    x -= (int(g_nLogicalWidth) - w) / 2;
    y -= (int(g_nLogicalHeight) - h) / 2;
}

float CDisplayMode::GetVerticalScale() const {
    // Equal heights give 1. Logical 768 and drawable 1080 give 1 + 312 / 768 = 1.40625. The
    // divisor stays 768 whatever the logical height is.
    return 1.0f - float(int(g_nLogicalHeight) - m_nDrawableHeight) / 768.0f;
}

void CDisplayMode::SetViewportOffsetX(int x) {
    m_nViewportOffsetX = x;
    ResetViewport();
}

void CDisplayMode::SetViewportOffsetY(int y) {
    m_nViewportOffsetY = y;
    ResetViewport();
}

// ---- colours ----

uint32_t CDisplayMode::PackColor(uint32_t colour) const {
    // Input has red in the low byte and the top byte is dropped. Under BGRA, 0x0000FF becomes
    // 0xFF0000.
    const uint32_t r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
    return r << m_nRedShift | g << m_nGreenShift | b << m_nBlueShift;
}

bool CDisplayMode::GetMaxTextureSize(int& width, int& height) const {
    width = 1024;
    height = 1024;
    return true;
}

void CDisplayMode::SetGamma(float gamma) {
    m_fGamma = gamma;
    // The back end takes both values together, so each setter resends the other's stored one.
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
    // Remembered as the origin that DrawEllipseRelative adds: with left at 100, a point at x 5 is
    // drawn at 105.
    m_rClip = rect;
    return area;
}

void CDisplayMode::DrawEllipseRelative(const CPosition& point, const CPosition& radii, uint32_t colour) {
    CPosition at;
    at.x = point.x + m_rClip.left;
    at.y = point.y + m_rClip.top;
    DrawEllipse(at, radii.x, radii.y, colour);
}

// ---- fades ----

void CDisplayMode::StartFade(bool out, uint8_t steps) {
    // Step 0 is black and the full length is fully visible. A repeated request in the same
    // direction is ignored, step count included, so a running fade never restarts.
    if (out) {
        if (m_bFadingOut) return;
        m_bFadingOut = true;
        if (steps != 0) g_nFadeLength = steps;
        m_nFadeStep = g_nFadeLength;
        m_nFadeHoldCounter = 0;
        return;
    }
    if (m_bFadingIn) return;
    m_bFadingIn = true;
    // A fade-in asked for during a fade-out follows it from black.
    if (!m_bFadingOut) {
        // Behind a running fade-out the requested length is ignored: the shared length and step
        // belong to that fade, which ends at step 0, where the fade-in begins.
        if (steps != 0) g_nFadeLength = steps;
        m_nFadeStep = 0;
    }
}

// With length 30 and hold 4, a fade-out takes 34 calls: 30 bring the step to 0 and 4 hold the
// black. A waiting fade-in starts on the next call.
void CDisplayMode::UpdateFade() {
    if (m_bFadingOut) {
        if (m_nFadeStep > 0) {
            --m_nFadeStep;
            m_nFadeHoldCounter = 0;
        } else if (++m_nFadeHoldCounter >= g_nFadeHold) {
            m_bFadingOut = false;
        }
    } else if (m_bFadingIn && m_nFadeStep < g_nFadeLength) {
        // The delay runs down one per call before the fade-in moves, and is not touched during a
        // fade-out.
        if (m_nFadeDelay != 0) {
            --m_nFadeDelay;
        } else if (++m_nFadeStep >= g_nFadeLength) {
            m_bFadingIn = false;
        }
        m_nFadeHoldCounter = 0;
    } else {
        // An unused delay is dropped when idle, so it cannot hold back a later fade-in.
        m_nFadeDelay = 0;
    }
}

void CDisplayMode::ResetFade() {
    m_bFadingOut = m_bFadingIn = false;
    m_nFadeStep = g_nFadeLength;
    m_nFadeDelay = 0;
    m_nFadeHoldCounter = 0;
}

// ---- cursor ----

bool CDisplayMode::SetCursorCell(CCellImage* cell, int count) {
    m_pCursorCell = cell;
    m_nCursorCount = count;
    return true;
}

void CDisplayMode::UpdateCursorScreenshot(bool redrawCursor) {
    // Taken before the cursor is drawn, so that it never shows in the picture.
    if (m_bScreenshotPending) {
        TakeScreenshot();
        m_bScreenshotPending = false;
    }
    if (redrawCursor) {
        m_rCursor = CRectangle();
        // DrawCursor returns at once while this flag is set, so it must be cleared to get a
        // redraw.
        if (g_pHollin != nullptr) g_pHollin->m_bCursorDrawn = 0;
        DrawCursor();
    }
    RenderPresent();
}

bool CDisplayMode::DrawCursor() {
    if (g_pHollin != nullptr && g_pHollin->m_bCursorDrawn != 0) return false;
    if (m_pCursorCell != nullptr && m_nCursorShown != 0) {
        if (g_pHollin != nullptr) g_pHollin->m_bCursorDrawn = 1;
        const int x = g_pHollin != nullptr ? g_pHollin->m_nLastMouseX : 0;
        const int y = g_pHollin != nullptr ? g_pHollin->m_nLastMouseY : 0;
        if (m_pTooltip != nullptr) {
            CRectangle screen;
            screen.right = g_nLogicalWidth;
            screen.bottom = g_nLogicalHeight;
            m_pTooltip->Render(x, y, screen, 0);
        }
        if (g_pHollin == nullptr || g_pHollin->m_bTouchUI == 0) return SetHardwareCursor(m_pCursorCell, m_nCursorCount);
        // Drawing a cell as the software cursor comes with the cell images.
        return false;
    }
    // With no cell to show, the system pointer is hidden as well, unless the application reports
    // the mouse outside the window.
    if (g_pHollin == nullptr || g_pHollin->m_bMouseInside != 0) SDL_ShowCursor(SDL_DISABLE);
    return false;
}

bool CDisplayMode::SetHardwareCursor(CCellImage* cell, int count) {
    if (cell == nullptr) {
        SDL_ShowCursor(SDL_DISABLE);
        return true;
    }
    if (!m_bHardwareCursorAllowed) {
        SDL_ShowCursor(SDL_DISABLE);
        return false;
    }
    // A system cursor is built from the cell's frame, which comes with the cell images: until then
    // the software cursor is needed.
    return false;
}

// ---- window ----

bool CDisplayMode::IsFullScreen() const {
    // SDL's desktop full-screen flag contains this bit, so both kinds of full screen count.
    return m_pWindow != nullptr && (SDL_GetWindowFlags(m_pWindow) & SDL_WINDOW_FULLSCREEN) != 0;
}

bool CDisplayMode::IsMaximized() const {
    return m_pWindow != nullptr && (SDL_GetWindowFlags(m_pWindow) & SDL_WINDOW_MAXIMIZED) != 0;
}

bool CDisplayMode::HasInputFocus() const {
    return m_pWindow != nullptr && (SDL_GetWindowFlags(m_pWindow) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

bool CDisplayMode::HasKeyboardFocus() const {
    return m_pWindow != nullptr && SDL_GetKeyboardFocus() == m_pWindow;
}

bool CDisplayMode::GetDrawableSize(int& width, int& height) const {
    // Without a window the outputs keep their values, so callers must not rely on them being set.
    if (m_pWindow == nullptr) return false;
    SDL_GetWindowSizeInPixels(m_pWindow, &width, &height);
    return true;
}
