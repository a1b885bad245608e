#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/types/rectangle.h"

struct SDL_Cursor;
struct SDL_Surface;
struct SDL_Window;
class CCellImage;
class CPolygon;
class CResource;
class CResourceName;
class CTextString;

// The logical screen in which every screen, menu and world view lays itself out.
extern uint16_t g_nLogicalWidth;
extern uint16_t g_nLogicalHeight;

// Shared by every fade: steps of a fade (when a fade names none) and frames held fully faded out.
extern uint8_t g_nFadeLength;
extern uint8_t g_nFadeHold;

// A point of the soft-edged primitives, in the units of the projection they draw under.
struct SPointF {
    float x = 0.0f;
    float y = 0.0f;
};

// A wide, soft-edged line with round ends (through the circle picture), optionally dashed.
struct SWideLineRequest {
    int32_t startX = 0, startY = 0, endX = 0, endY = 0;
    CRectangle clip;
    uint32_t colour = 0;
    float halfWidth = 1.0f;
    float startMargin = 0.0f;
    float endMargin = 0.0f;
    float dashLength = -1.0f;  // negative: solid
    float gapLength = 0.0f;
    bool textured = false;
};

// The ellipse around a creature or object: its centre, half-sizes and what the marker adds.
struct SSelectionMarker {
    int32_t x = 0, y = 0;
    int16_t halfWidth = 0, halfHeight = 0;
    int16_t extraWidth = 0, extraHeight = 0;
};

// Where the digits of a cursor count go: digit frame `digit` at (x, y) of the cursor frame.
struct SCountDigit {
    int digit;
    int x;
    int y;
};
// Lays a count out right to left over a frame at least 32 x 32; digitWidth and digitHeight give the
// digit frames' sizes. Nothing for a count of 0 or below.
std::vector<SCountDigit> LayoutCountDigits(int count, int frameWidth, int frameHeight, const int digitWidth[10],
                                           const int digitHeight[10]);

// The video mode: the window and its drawing context, the drawable size, the logical screen and
// the viewport offset that centres it in the window, the clip rectangle of cell blits, the cursor,
// the screen fade and the screenshot request; the end of every drawn frame. The application
// creates it while it initialises and owns it.
class CDisplayMode {
public:
    CDisplayMode();
    ~CDisplayMode();
    CDisplayMode(const CDisplayMode&) = delete;
    CDisplayMode& operator=(const CDisplayMode&) = delete;

    // ---- set-up ----
    // Opens the window from the "Window" options, titled "<title> - <version>", with its drawing
    // context, and starts the render back end "Graphics"/"Backend" on it; false when either fails.
    bool CreateWindow(const char* title);
    bool Init();
    void SetDefaults();
    void ResetViewport();

    // ---- coordinates ----
    void WindowToLogical(int& x, int& y) const;
    void LogicalToWindow(int& x, int& y) const;
    void SetScissorLogical(const CRectangle& rect) const;
    // A logical point relative to a w x h rectangle centred on the logical screen.
    void CenterRect(int& x, int& y, int w, int h) const;
    float GetVerticalScale() const;
    void SetViewportOffsetX(int x);
    void SetViewportOffsetY(int y);

    // ---- colours ----
    uint32_t TranslateColor(uint32_t colour) const { return colour; }
    // 0x00BBGGRR into the pixel layout of the upload format.
    uint32_t PackColor(uint32_t colour) const;
    uint32_t GetGlobalTint() const { return m_nGlobalTint; }
    bool GetMaxTextureSize(int& width, int& height) const;
    // The colour correction of the shader programs; passed on to the back end.
    void SetGamma(float gamma);
    void SetBrightnessCorrection(uint8_t correction);

    // ---- clip rectangle and scratch areas ----
    void SetClipRect(const CRectangle& rect) { m_rClip = rect; }
    // Reserves a scratch area of the rectangle's size (nearest filtering with flag bit 27) and
    // makes the rectangle the clip rectangle; null when the area cannot be had.
    uint8_t* AllocScratchForRect(const CRectangle& rect, uint32_t flags);
    int PrepareCellDraw() { return 1; }
    // The cell's locked frame into the area reserved for the clip rectangle, its centre at (x, y)
    // inside it (flags | 0x40), resolving the cell's palette first with the given transparency.
    bool BlitCellFrame(CCellImage& cell, int x, int y, uint32_t flags, int transparency);
    // The same through the palette already resolved, in mask mode.
    bool BlitCellFrameSamePalette(CCellImage& cell, int x, int y, uint32_t flags, int transparency);
    // A frame-sized picture with its hot spot at (x, y), clipped to the clip rectangle: pixels (32-bit
    // rows of the frame's width) when given, else the scratch area reserved last (a composition).
    // The hot spot is mirrored with the picture (flags 0x10, 0x20). 0 when no scratch area can be had.
    int BlitMirrored(const CRectangle& frame, int x, int y, int hotX, int hotY, const uint32_t* pixels, uint32_t flags);
    void DrawEllipseRelative(const CPosition& point, const CPosition& radii, uint32_t colour);

    // ---- fades ----
    void StartFade(bool out, uint8_t steps);
    void UpdateFade();
    void ResetFade();
    // Fully faded out: the fade-out ended at step 0.
    bool IsFadedOut() const { return m_nFadeStep == 0 && m_nFadeHoldCounter >= g_nFadeHold; }
    void DrawFadeOverlay(const CRectangle& rect);

    // ---- cursor ----
    bool SetCursorCell(CCellImage* cell, int count);
    // Points the cell at the named animation and makes it the cursor; false (nothing changed but
    // the cell's animation) when there is no such resource.
    bool SetCursorCellResource(CCellImage* cell, const CResourceName& name, int count);
    // The last step of a drawn frame: the pending screenshot, the cursor when asked, presentation.
    void UpdateCursorScreenshot(bool redrawCursor);
    // The tooltip, then the cursor: as the system cursor where one can be made, else drawn.
    bool DrawCursor();
    // The cell with its centre at (x, y) and the count's digits (from "NUMBER") in its lower right.
    void DrawCellWithCount(CCellImage* cell, int count, int x, int y, const CRectangle& clip);
    // True when no drawn cursor is needed: none is wanted, or the system cursor shows the cell.
    bool SetHardwareCursor(CCellImage* cell, int count);

    // ---- rectangles (drawing.cpp) ----
    void FillRectOpaque(uint32_t colour, const CRectangle& rect);
    void ClearToBlack();
    // A one-pixel frame in window pixels.
    void DrawRectangle(const CRectangle& rect, uint32_t colour);
    void DrawRectOutline(const CRectangle& rect, uint32_t colour);

    // ---- lines and polygons ----
    void DrawLine(int x0, int y0, int x1, int y1, const CRectangle& clip, uint32_t colour);
    void DrawPolygonOutline(const CPosition* points, int16_t count, const CRectangle& clip, uint32_t colour,
                            const CPosition& offset);
    // Darkens through a quarter-alpha fan; at most 172 points are the usual size, more draw too.
    void FillConvexPolygon(const CPosition* points, int16_t count, uint32_t colour, const CPosition& offset);
    // Fills the polygon into the last scratch area, clipped to rect.
    bool FillPolygon(CPolygon& polygon, const CRectangle& rect, uint32_t value, uint32_t flags,
                     const CPosition& extra, bool textured);
    // Halves the alpha of a rectangle of the last scratch area (mirrored as flags 0x10 and 0x20 say).
    void FillPolygonSpans(uint32_t flags, const CRectangle* rect, const CPosition& extra);

    // ---- wide lines, arcs and markers ----
    void DrawWideLine(const SWideLineRequest& request);
    void DrawWidePolyline(const CRectangle& clip, const CPosition* points, int count, uint32_t colour, float width);
    static void DrawSoftQuad(const SPointF& start, const SPointF& startOuter, const SPointF& startInner,
                             const SPointF& end, const SPointF& endOuter, const SPointF& endInner,
                             uint32_t centreColour, uint32_t edgeColour, bool thin);
    static void DrawLineQuad(float x0, float y0, float x1, float y1, float width, uint32_t centreColour,
                             uint32_t edgeColour);
    // Angles in degrees; in window pixels. A fixed step is 12 degrees and closes the arc's ends
    // towards its centre; otherwise the step follows the mean radius.
    static void DrawArc(float startAngle, float endAngle, const CPosition& centre, int rx, int ry, uint32_t colour,
                        bool fixedStep, float width, float rotation);
    void DrawEllipse(const CPosition& centre, int rx, int ry, uint32_t colour);
    void DrawEllipseAt(const CPosition& centre, const CPosition& radii, uint32_t colour);
    void DrawSelectionMarker(const SSelectionMarker& marker, uint32_t colour);
    // The first region of the midpoint ellipse walk: one byte per step, 1 where the curve steps
    // down; writes at most out.size() bytes and returns the number of steps.
    static int RasterizeCircleMask(int a, int b, std::span<uint8_t> out);

    // ---- frame captures (screenshot.cpp) ----
    // Writes the drawn frame to "home:/ScrnShot/<short name>NNN.png"; false when the pixels or
    // the file cannot be had.
    bool TakeScreenshot();
    // The virtual path of the screenshot of the counter's number: the last one taken, for the
    // counter as it stands.
    CTextString GetScreenshotPath() const;
    // A 24-bit BMP of a rectangle of drawable pixels (y downwards) reduced by factor; false (and an
    // empty bitmap) when nothing could be read or the factor leaves no pixel.
    bool CaptureBitmap(std::vector<uint8_t>& bitmap, const CRectangle& rect, uint32_t& size, int factor);
    bool CaptureBitmapScaled(std::vector<uint8_t>& bitmap, const CRectangle& rect, uint32_t& size, int factor);

    // ---- window ----
    SDL_Window* GetWindow() const { return m_pWindow; }
    bool IsFullScreen() const;
    bool IsMaximized() const;
    bool HasInputFocus() const;
    bool HasKeyboardFocus() const;
    // The window's size in pixels; false without a window.
    bool GetDrawableSize(int& width, int& height) const;

    // ---- members, in the order the design keeps them ----
    int32_t m_nScreenshotCounter = 0;
    int32_t m_nCursorCount = 0;
    int32_t m_nCursorBlitFlags = 0;
    uint32_t m_nRedMask = 0x0000FF, m_nGreenMask = 0x00FF00, m_nBlueMask = 0xFF0000;
    int32_t m_nFadeHoldCounter = 0;
    uint8_t m_nFadeStep = 30;
    bool m_bFadingOut = false;
    bool m_bFadingIn = false;
    SDL_Window* m_pWindow = nullptr;
    void* m_pGLContext = nullptr;
    // The texture of the circle picture that gives wide lines their round ends (0 while there is none).
    int m_nCircleTexture = 0;
    int32_t m_nDrawableWidth = 1024;
    int32_t m_nDrawableHeight = 768;
    bool m_bRedrawEntireScreen = true;
    bool m_bHardwareCursorAllowed = true;
    CCellImage* m_pCursorCell = nullptr;
    // Drawn at the pointer before the cursor (the tooltip), through its render operation.
    CCellImage* m_pTooltip = nullptr;
    bool m_bScreenshotPending = false;
    uint32_t m_nCreationTime = 0;
    uint32_t m_nGlobalTint = 0xFFFFFF;
    float m_fGamma = 1.0f;
    uint8_t m_nBrightnessCorrection = 0;
    int32_t m_nViewportOffsetY = 0;
    int32_t m_nViewportOffsetX = 0;
    int32_t m_nRedShift = 0, m_nGreenShift = 8, m_nBlueShift = 16;
    int32_t m_nCursorShown = 0;
    CRectangle m_rCursor;
    CRectangle m_rClip;
    // The system cursor built last and what it was built from.
    CCellImage* m_pLastCursorCell = nullptr;
    int32_t m_nLastCursorFrame = -1;
    int32_t m_nLastCursorSequence = -1;
    int32_t m_nLastCursorCount = 0;
    int32_t m_nLastCursorFlags = 0;
    int32_t m_nLastCursorLocator = -1;
    // Loose files share the locator -1: the resource itself tells two animations apart.
    const CResource* m_pLastCursorResource = nullptr;
    SDL_Cursor* m_pSystemCursor = nullptr;
    SDL_Surface* m_pCursorSurface = nullptr;
    int32_t m_nFadeDelay = 0;
    int32_t m_nDisplayTextureCount = 0;

private:
    void DestroyWindow();
    // Hands the sizes the drawing depends on to the render back end.
    void PassScreenSize() const;
};
