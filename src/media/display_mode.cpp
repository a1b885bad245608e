#include "media/display_mode.h"

#include <SDL.h>

#include "core/hollin.h"
#include "core/options_store.h"
#include "core/text_string.h"
#include "core/version.h"
#include "media/render.h"

uint16_t g_nLogicalWidth = 1024;
uint16_t g_nLogicalHeight = 768;

CDisplayMode::CDisplayMode() : m_nCreationTime(SDL_GetTicks()) {}

CDisplayMode::~CDisplayMode() {
    if (m_pWindow != nullptr) SDL_DestroyWindow(m_pWindow);
}

bool CDisplayMode::CreateWindow(const char* title) {
    const int maximized = GetOptionInt("Window", "Maximized", 0);
    const int x = GetOptionInt("Window", "x", int(SDL_WINDOWPOS_CENTERED));
    const int y = GetOptionInt("Window", "y", int(SDL_WINDOWPOS_CENTERED));
    const int w = GetOptionInt("Window", "w", 1024);
    const int h = GetOptionInt("Window", "h", 768);
    CTextString caption;
    caption.Format("%s - %s", title != nullptr ? title : "", GetVersionString().c_str());

    // Hidden, and neither full screen nor with a drawing context, while nothing draws into it.
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
    if (maximized == 1) flags |= SDL_WINDOW_MAXIMIZED;
    m_pWindow = SDL_CreateWindow(caption.c_str(), x, y, w > 0 ? w : 1024, h > 0 ? h : 768, flags);
    if (m_pWindow == nullptr) {
        SDL_Log("Unable to create the window: %s", SDL_GetError());
        return false;
    }
    GetDrawableSize(m_nDrawableWidth, m_nDrawableHeight);
    return true;
}

bool CDisplayMode::Init() {
    SetDefaults();
    if (g_pHollin != nullptr) g_pHollin->LoadDefaultFont();
    return true;
}

void CDisplayMode::SetDefaults() {
    m_nGreenShift = 8;
    const bool bgra = g_pHollin != nullptr && g_pHollin->m_bBGRA != 0;
    m_nRedShift = bgra ? 16 : 0;
    m_nBlueShift = bgra ? 0 : 16;
    m_nRedMask = 0x0000FF;
    m_nGreenMask = 0x00FF00;
    m_nBlueMask = 0xFF0000;
}

void CDisplayMode::WindowToLogical(int& x, int& y) const {
    if (m_nDrawableWidth <= 0 || m_nDrawableHeight <= 0) return;
    x = int((int64_t(x) - m_nViewportOffsetX) * g_nLogicalWidth / m_nDrawableWidth);
    y = int((int64_t(y) - m_nViewportOffsetY) * g_nLogicalHeight / m_nDrawableHeight);
}

void CDisplayMode::LogicalToWindow(int& x, int& y) const {
    if (g_nLogicalWidth == 0 || g_nLogicalHeight == 0) return;
    x = int(int64_t(x) * m_nDrawableWidth / g_nLogicalWidth + m_nViewportOffsetX);
    y = int(int64_t(y) * m_nDrawableHeight / g_nLogicalHeight + m_nViewportOffsetY);
}

void CDisplayMode::UpdateCursorScreenshot(bool redrawCursor) {
    // Screenshots and the cursor's cells come with the video mode's drawing; the frame is
    // presented through whatever back end has been started.
    if (redrawCursor && g_pHollin != nullptr) g_pHollin->m_bCursorDrawn = 0;
    RenderPresent();
}

bool CDisplayMode::IsFullScreen() const {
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
    if (m_pWindow == nullptr) return false;
    SDL_GetWindowSizeInPixels(m_pWindow, &width, &height);
    return true;
}
