#pragma once

#include <cstdint>

struct SDL_Window;

// The logical screen in which every screen, menu and world view lays itself out.
extern uint16_t g_nLogicalWidth;
extern uint16_t g_nLogicalHeight;

// The video mode: the window, the drawable size, the logical screen and the viewport offset that
// centres it in the window, and the end of every drawn frame. The application creates it while it
// initialises and owns it.
//
// The window is created hidden and without a drawing context, and no back end is started on it
// yet: the main loop runs against its sizes and events, and its clear and present reach a back end
// that has not been started.
class CDisplayMode {
public:
    CDisplayMode();
    ~CDisplayMode();
    CDisplayMode(const CDisplayMode&) = delete;
    CDisplayMode& operator=(const CDisplayMode&) = delete;

    // Opens the window from the "Window" options with the title "<title> - <version>"; false
    // when it cannot be opened.
    bool CreateWindow(const char* title);
    bool Init();
    void SetDefaults();

    void WindowToLogical(int& x, int& y) const;
    void LogicalToWindow(int& x, int& y) const;
    void SetViewportOffsetX(int x) { m_nViewportOffsetX = x; }
    void SetViewportOffsetY(int y) { m_nViewportOffsetY = y; }

    // The last step of a drawn frame: the pending screenshot, the cursor when asked, presentation.
    void UpdateCursorScreenshot(bool redrawCursor);

    SDL_Window* GetWindow() const { return m_pWindow; }
    bool IsFullScreen() const;
    bool IsMaximized() const;
    bool HasInputFocus() const;
    bool HasKeyboardFocus() const;
    // The window's size in pixels; false without a window.
    bool GetDrawableSize(int& width, int& height) const;

    int32_t m_nScreenshotCounter = 0;
    int32_t m_nCursorCount = 0;
    int32_t m_nCursorBlitFlags = 0;
    uint32_t m_nRedMask = 0x0000FF, m_nGreenMask = 0x00FF00, m_nBlueMask = 0xFF0000;
    int32_t m_nFadeHoldCounter = 0;
    uint8_t m_nFadeStep = 30;
    bool m_bFadingOut = false;
    bool m_bFadingIn = false;
    SDL_Window* m_pWindow = nullptr;
    int32_t m_nDrawableWidth = 1024;
    int32_t m_nDrawableHeight = 768;
    bool m_bRedrawEntireScreen = true;
    bool m_bHardwareCursorAllowed = true;
    bool m_bScreenshotPending = false;
    uint32_t m_nCreationTime = 0;
    uint32_t m_nGlobalTint = 0xFFFFFF;
    float m_fGamma = 1.0f;
    uint8_t m_nBrightnessCorrection = 0;
    int32_t m_nViewportOffsetY = 0;
    int32_t m_nViewportOffsetX = 0;
    int32_t m_nRedShift = 0, m_nGreenShift = 8, m_nBlueShift = 16;
    int32_t m_nCursorShown = 0;
    int32_t m_nFadeDelay = 0;
};
