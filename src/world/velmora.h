#pragma once

#include <cstdint>
#include <memory>

#include "core/types/rectangle.h"
#include "resources/resource_name.h"

class CCellImage;
class CDisplayMode;
class CResourceTileMap;
class CTileSet;
class CTileTextureCache;

// Zoom limits shared by every viewport; the world screen sets them from the logical screen size.
extern float g_fMinZoom;
extern float g_fMaxZoom;

// An area's viewport: the size of the world it shows, where the view lies, and the cell drawing
// through which animations compose a frame and put it into the world view.
class CVelmora {
public:
    // The base layer and overlays 1 to 4.
    static constexpr int kTileLayers = 5;
    static constexpr int kTileSize = 64;

    CVelmora();
    ~CVelmora();
    CVelmora(const CVelmora&) = delete;
    CVelmora& operator=(const CVelmora&) = delete;

    // ---- tiles ----
    // Takes the tile map (the one loaded before is unloaded first): the area's size from its base
    // overlay, and one tile set per layer whose overlay names a tile set the catalog knows (the
    // others stay empty). False for no tile map, and when it cannot be loaded (it stays held).
    // dayNightState 2 asks for the night variant, which engine mode 3 never uses.
    bool LoadTileSet(CResourceTileMap* tileMap, uint16_t areaTypeFlags, uint8_t dayNightState);
    // The tiles let go and the tile sets freed; false when no tile map is held.
    bool UnloadTiles();
    // The game's cache for this view and its tile sets; false for none.
    bool SetTileTextureCache(CTileTextureCache* cache);
    // The loading's screen rectangle, as screen and view rectangle unscaled: the view at the
    // world's origin, the visible tiles released and rebuilt on the next frame. False while no
    // tile map is held.
    bool SetInitialScreenRect(const CRectangle& rect);
    // Every tile of the visible range released, and no range; false when there was none.
    bool ReleaseVisibleTiles();
    // One reference more (less) of each tile a base-layer cell shows: its alternate tile while its
    // state asks for it, else its animation's tiles; and, when overlays show through it, every
    // tile of the overlay its mask names.
    void AcquireCellTiles(int32_t column, int32_t row);
    void ReleaseCellTiles(int32_t column, int32_t row);

    // ---- cell composition, always in this order: begin, clip, cells, walls, end, then the
    // composition is put on screen (DrawImageMirrored) ----
    // Remembers the frame rectangle, the world point and the hot spot of a composition; false
    // while nothing can be drawn (no surface).
    bool BeginCellDraw(const CRectangle& frame, uint32_t flags, const CPosition& point, const CPosition& hot);
    // Reserves the surface's composition area of the rectangle's size (nearest filtering with bit
    // 27), cleared, and makes the rectangle the surface's clip.
    bool SetDrawClip(const CRectangle& rect, uint32_t flags);
    // The cell's locked frame into the composition with its centre at (hotX, hotY).
    int DrawCell(CCellImage& cell, int32_t hotX, int32_t hotY, uint32_t flags, int32_t transparency);
    // DrawCell for frames larger than a composition: the cell's frame from sourceOffset on is
    // decoded into the composition, the frame's centre at (hotX, hotY) as if the whole frame were
    // there, through the palette as the caller last resolved it (CCellImage::ApplyPalette).
    int DrawCellPart(CCellImage& cell, int32_t hotX, int32_t hotY, const CPosition& sourceOffset, uint32_t flags);
    // Cuts the walls in front of the sprite out of the composition; false when nothing was cut
    // (the view has no wall data yet, or the pass is switched off).
    bool DrawCellClipped(int32_t x, int32_t y, int32_t heightOffset, const CPosition& hot, const CRectangle& frame,
                         int32_t mode, uint32_t flags);
    // Finishes the composition; drawn, when given, receives the composition's rectangle at point.
    void EndCellDraw(uint32_t flags, CRectangle* drawn, const CPosition& point);
    // Puts the composition (frame's size) on screen with the hot spot at the screen point of world
    // (x, y): the hot spot mirrored first as flags 0x10 and 0x20 say, clip given relative to the
    // hot spot, and nothing outside the view rectangle.
    int DrawImageMirrored(const CRectangle& frame, int32_t x, int32_t y, int32_t hotX, int32_t hotY, uint32_t flags,
                          const CRectangle& clip);
    // Puts the composition (width x height) on screen with its top-left at the screen point of
    // world (x, y), mirrored as flags 0x10 and 0x20 say, and nothing outside the view rectangle.
    int DrawImage(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t flags);
    // A ground glow of grey level glow under a sprite lit by colour (the display's global tint
    // applied), the "GRNDGLOW" cell's sequence chosen by the size's width, drawn whole at the world
    // point; then the sprite's own composition is begun (flag 0x80) as BeginCellDraw and
    // SetDrawClip do. False when that cannot begin.
    bool DrawCellTinted(const CRectangle& frame, const CPosition& point, const CPosition& hot, const CPosition& size,
                        uint32_t glow, uint32_t colour, uint32_t flags);

    // The screen point of a world point as drawing places it: the view rectangle's corner plus
    // the offset from the drawn origin.
    CPosition WorldToDrawPoint(int32_t x, int32_t y) const;
    CPosition GetViewPosition() const { return m_ptViewPosition; }
    // The world the view shows this frame: from the drawn origin, the view rectangle's size.
    CRectangle GetVisibleWorldRect() const;
    // The ambient colour of the area's lighting for objects drawn in the world: the weather tint
    // and the day/night colour (white with ignoreDayNight), each channel the lower of the two,
    // plus the flash colour, at most 255 a channel.
    uint32_t GetLightingColor(bool ignoreDayNight) const;

    // ---- geometry and zoom ----
    // Stores where the world is drawn; the view rectangle follows it times the zoom.
    void SetScreenRect(const CRectangle& rect);
    // The zoom is raised to the minimum (no upper clamp here); a change re-centres the view.
    void SetZoom(float zoom, bool force);
    // The zoom + delta within the global limits, only while the player's zoom is on.
    void AdjustZoom(float delta);
    // A point of the screen rectangle mapped proportionally into the view rectangle, each
    // coordinate at least 0; and that point in world pixels.
    CPosition WindowPointToView(const CPosition& point) const;
    CPosition WindowPointToWorld(const CPosition& point) const;
    // The view rectangle from the screen rectangle and the zoom, keeping the view centred.
    void ApplyZoom();
    // Clamped to the area, stored, and with resetFine the fine position follows.
    void SetViewPosition(int32_t x, int32_t y, bool resetFine);
    // Keeps the view inside the area; an area narrower than the view is centred.
    void ClampViewPosition(int32_t& x, int32_t& y) const;
    // Each coordinate kept inside the area, unless destinations are unclamped.
    void SetScrollDestination(const CPosition& point);
    // The tile textures in use are given up; the visible tiles are built again.
    void InvalidateTileTextures() { m_bRebuildVisibleTiles = 1; }
    // Starts a shake of the view: amplitude (x, y) pixels, shrinking to nothing over the duration
    // in ticks. Applying it to the drawn view belongs to the frame's drawing.
    void StartScreenShake(int16_t duration, const CPosition& amplitude);
    // A notice over the view for the duration in ms (-1: until replaced); drawing it comes with
    // the view's overlays.
    void SetOverlayNotice(const CResourceName& picture, int32_t textRef, int32_t durationMs) {
        m_overlayNoticePicture = picture;
        m_nOverlayNoticeText = textRef;
        m_nOverlayNoticeDuration = durationMs;
    }
    int32_t GetViewWidth() const { return m_rView.right - m_rView.left; }
    int32_t GetViewHeight() const { return m_rView.bottom - m_rView.top; }

    // The area in pixels: the tile map's width and height times 64.
    int32_t m_nAreaWidth = 0;
    int32_t m_nAreaHeight = 0;
    // The world point at the view rectangle's top-left corner, and that point as the frame's tile
    // pass saw it (what drawing translates by).
    CPosition m_ptViewPosition;
    CPosition m_ptDrawnOrigin;
    // The view rectangle: the screen rectangle times the zoom, in world units. At zoom 1 it is
    // where the world is drawn, in logical screen units.
    CRectangle m_rView;
    // Where the world is drawn on the logical screen, as last set.
    CRectangle m_rScreen;
    float m_fZoom = 1.0f;
    uint8_t m_bZoomSet = 0;
    // The player may zoom (wheel, pinch).
    uint8_t m_bUserZoom = 1;
    uint8_t m_bViewMoved = 0;
    uint8_t m_bUnclampedDestination = 0;
    uint8_t m_bRebuildVisibleTiles = 0;
    CPosition m_ptFine;
    // -1 in x: none.
    CPosition m_ptScrollDestination{-1, -1};
    uint8_t m_bWallOcclusion = 1;
    CResourceName m_overlayNoticePicture;
    int32_t m_nOverlayNoticeText = -1;
    int32_t m_nOverlayNoticeDuration = 0;
    // The frame's drawing surface; null while the view draws nothing.
    CDisplayMode* m_pSurface = nullptr;
    // The screen shake: amplitude and per-step decrease in 1/1024 pixel, and the view position
    // saved before the shake's offset is applied.
    uint8_t m_bShakeActive = 0;
    CPosition m_ptShakeAmplitude;
    CPosition m_ptShakeDecrease;
    CPosition m_ptShakeSaved;

    // ---- tile state ----
    std::unique_ptr<CTileSet> m_apTileSets[kTileLayers];
    CResourceTileMap* m_pTileMap = nullptr;
    CTileTextureCache* m_pTileCache = nullptr;
    uint8_t m_bTileMapLoaded = 0;
    uint8_t m_bReadyToDraw = 0;
    uint8_t m_bScreenRectChanged = 0;
    // The tile map's size in tiles.
    int32_t m_nTileMapWidth = 0;
    int32_t m_nTileMapHeight = 0;
    // First column, first row, last column, last row of the tiles held for the view; -1 none.
    CRectangle m_rVisibleTiles{-1, -1, -1, -1};
    int32_t m_nVisibleColumns = 0;
    int32_t m_nVisibleRows = 0;
    // The area file's area type flags.
    uint16_t m_nAreaTypeFlags = 0;
    // The lighting set: the requested and the applied day/night byte (1 day, 2 night), and the
    // secondary lighting colour of that time.
    uint8_t m_nDayNightRequested = 0x01;
    uint8_t m_nDayNightApplied = 0x01;
    uint32_t m_rgbSecondary = 0x6E6E6E;
    // The lighting colours (0x00BBGGRR): of the time of day, of the weather, and the additive grey
    // of a lightning flash.
    uint32_t m_rgbDayNight = 0xFFFFFF;
    uint32_t m_rgbWeatherTint = 0xFFFFFF;
    uint32_t m_rgbFlash = 0;

private:
    bool IsFadedOut() const;
    void ChangeCellTiles(int32_t column, int32_t row, bool acquire);

    CRectangle m_rCompositionFrame;
    CPosition m_ptCompositionPoint;
    CPosition m_ptCompositionHot;
    // "GRNDGLOW", made at its first glow.
    std::unique_ptr<CCellImage> m_pGroundGlow;
};
