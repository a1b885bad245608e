#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/types/rectangle.h"
#include "resources/names/resource_name.h"

class CCellImage;
class CColorFade;
class CDisplayMode;
class CPathGrid;
class CSightMap;
class CSoundSample;
class CTimedOscillator;
class CGameArea;
class CResourceTileMap;
class CTileSet;
class CTileTextureCache;
class CVelGame;

// Zoom limits shared by every viewport: 0.5 and 1.4 until the first viewport is made, then set
// from the logical screen size by every construction and by the world screen's resize.
extern float g_fMinZoom;
extern float g_fMaxZoom;
// The message screen is one for the whole program: whether it shows, and when it ends (-1 never).
extern uint8_t g_bMessageScreenShown;
extern int64_t g_nMessageScreenEndTime;

// An area's viewport: which rectangle of the logical screen shows the world, which world point
// lies at its corner and how much of the world fits into it (the zoom); the conversions between
// window, screen and world points; scrolling, shaking and zooming; the area's tiles and their
// drawing; and the world drawing primitives through which every object kind draws.
//
// World points are area pixels from the area's top-left corner. The view rectangle is the screen
// rectangle times the zoom: one screen pixel shows zoom world pixels.
class CVelmora {
public:
    // The base layer and overlays 1 to 4.
    static constexpr int kTileLayers = 5;
    static constexpr int kTileSize = 64;
    // Sub-pixel scrolling: positions times this.
    static constexpr int32_t kFine = 10000;
    // A scroll step never counts more time than this.
    static constexpr int64_t kMaxScrollStep = 500;
    static constexpr int kMaxCutPolygons = 5;
    // Area type bit: the area has night tiles and a night light map of its own.
    static constexpr uint16_t kAreaExtendedNight = 0x0040;

    CVelmora();
    ~CVelmora();
    CVelmora(const CVelmora&) = delete;
    CVelmora& operator=(const CVelmora&) = delete;

    // Undoes everything the area attached: tiles, images, timed changers, geometry, zoom, flags.
    void Release();
    // Once per area tick: the message screen's timeout, the keyboard ramp, the view-moved flag,
    // the display's fade step.
    void Update();
    void Update(uint32_t now);

    // ---- geometry and conversion ----
    // Stores where the world is drawn and the view rectangle from it; a pending scroll destination
    // moves with the view's corner. False (nothing changed) while no tile map is held.
    bool SetScreenRect(const CRectangle& rect);
    // The screen point of a world point; (-1, -1) outside the view rectangle (edges inside).
    CPosition WorldToScreen(const CPosition& world) const;
    // The world point of a screen point inside the view rectangle, unless the mouse rests over a
    // menu item (not on a touch interface); (-1, -1) otherwise.
    CPosition ScreenToWorld(const CPosition& screen) const;
    // A point of the screen rectangle mapped proportionally into the view rectangle, each
    // coordinate at least 0; and that point in world pixels, without a range test.
    CPosition WindowPointToView(const CPosition& point) const;
    CPosition WindowPointToWorld(const CPosition& point) const;
    CPosition GetViewPosition() const { return m_ptViewPosition; }
    // The screen point of a world point as drawing places it: the view rectangle's corner plus
    // the offset from the drawn origin (the view position at the frame's tile pass).
    CPosition WorldToDrawPoint(int32_t x, int32_t y) const;
    // The world the view shows this frame: from the drawn origin, the view rectangle's size.
    CRectangle GetVisibleWorldRect() const;
    int32_t GetViewWidth() const { return m_rView.right - m_rView.left; }
    int32_t GetViewHeight() const { return m_rView.bottom - m_rView.top; }

    // ---- moving the view ----
    // Clamped, stored, the view marked moved; with resetFine the fine position follows. 1.
    int SetViewPosition(int32_t x, int32_t y, bool resetFine);
    // Each coordinate inside the area unless black space shows or destinations are unclamped.
    void SetScrollDestination(const CPosition& point);
    void SetScrollDestination(const CPosition& point, uint32_t now);
    // Keeps a view position of a view of that rectangle inside the area and the menus around it;
    // an area narrower than the view is centred. Marks the edge on the cursor and the scroll
    // direction unless the view follows a creature.
    void ClampViewPosition(int32_t& x, int32_t& y, const CRectangle& view);
    // One step of keyboard or edge scrolling in a direction (1 up ... 8 up-left, 9 blocked).
    void ScrollInDirection(int32_t direction);
    void ScrollInDirection(int32_t direction, uint32_t now);
    // One step towards a destination view position: speed below 0 jumps a 1/|speed| share of the
    // way, 0 jumps there, above 0 glides |speed| pixels per 50 ms.
    void ScrollTowards(int32_t x, int32_t y, int16_t speed);
    void ScrollTowards(int32_t x, int32_t y, int16_t speed, uint32_t now);
    void StartScreenShake(uint16_t duration, const CPosition& amplitude);
    // Offsets the view for the frame, and puts it back after the frame.
    void ApplyScreenShake();
    void EndScreenShake();

    // ---- zoom ----
    // 0 only forgets an explicit zoom. Raised to the minimum (no upper clamp here); a change
    // re-centres the view and is remembered by the game. Under "Zoom Lock" or with the player's
    // zoom off only force or the zoomed-out map mode changes it.
    void SetZoom(float zoom, bool force);
    // The view rectangle from the screen rectangle and the zoom, keeping the view's centre.
    void ApplyZoom();
    // zoom + delta within the global limits, only while the player's zoom is on.
    void AdjustZoom(float delta);
    void EnableUserZoom(bool on);
    // The zoom at which width x height world pixels fill the logical screen.
    void FitZoom(float width, float height);
    // A zoom nobody set explicitly drifts half-way back into 0.55 .. 1.4.
    void RelaxZoom();
    void SaveZoom() { m_fSavedZoom = m_fZoom; }
    void RestoreSavedZoom() { SetZoom(m_fSavedZoom, true); }
    void ApplyZoomLock();

    // ---- message screen ----
    // durationMs -1: until the text is taken away.
    void ShowMessageScreen(const CResourceName& bitmap, int32_t textRef, int32_t durationMs);
    void ShowMessageScreen(const CResourceName& bitmap, int32_t textRef, int32_t durationMs, uint32_t now);
    // The tile pass's last step while the message screen shows: its text to the scripts and its
    // menu on the stack, or both away when there is no text.
    void UpdateMessageScreen();

    // ---- lighting ----
    // The colour the area is lit in: the tint fader's colour while one is attached, else the
    // lower of the weather tint and the day/night colour (white when ignoreDayNight), brightened
    // by the flash.
    uint32_t GetLightingColor(bool ignoreDayNight) const;

    // ---- day, night, weather and their drawing (velmora_lighting.cpp) ----
    // The lighting colour becomes the display's global tint; answers it.
    uint32_t UpdateDisplayTint();
    // The area has day and night: type bit 0x0400 in engine mode 3, 0x0002 in the others.
    bool HasDayNight() const;
    // Only areas with day and night change; the others keep white light.
    void SetDayLight();
    void SetNightLight();
    // level: the share of daylight in 256ths (0 night .. 255 day).
    void SetDawnLight(uint8_t level, bool notify);
    void SetDuskLight(uint8_t level, bool notify);
    // blend(a, b, t) = b + (a - b) x t / 256, channel by channel.
    static uint32_t BlendColour(uint32_t a, uint32_t b, uint32_t t);
    // kind 0 clear, 1 rain (value the strength, lightningLevel 0/64/128/192), 2 snow and 3 fog
    // (value the layer flag); every kind sets the tint.
    void SetWeather(uint32_t tint, int kind, int value, int lightningLevel);
    void StartLightningBolt(int32_t x, int32_t y);
    // The thunder, flash and bolt timers of one area tick (CVelmora::Update runs them while the
    // world timer runs and the world is not frozen).
    void UpdateWeatherTimers();
    // The weather layers, the white flash, the bolt and the screen fade over the view; false
    // without a surface.
    bool RenderWeather(CDisplayMode* surface);
    // The volume a strike's thunder gets for a weather strength, variation 0-9 added; strengths
    // other than 0, 4, 8 and 12 keep the current volume.
    static int ThunderVolume(int strength, int current, int variation);
    // Each frees the changer in its slot and keeps the new one (null empties the slot).
    void SetTintFader(CColorFade* fader);
    void SetSecondFader(CTimedOscillator* fader);
    void SetThirdFader(CTimedOscillator* fader);

    // ---- fog of war and the area's edges (velmora_fog.cpp) ----
    // Darkens what the sight map says is unexplored (opaque) or unseen (half), tile by tile over
    // the visible range; nothing while fog drawing is off.
    void DrawFogOfWar(CDisplayMode* surface, const CSightMap& sightMap);
    void SetFogOfWarEnabled(bool on) { m_bFogOfWar = on ? 1 : 0; }
    // Black bands 16 pixels deep inside the area's outer tiles while black space may show; the
    // bottom one also under the action bar.
    void RenderAreaBorder(CDisplayMode* surface, const CSightMap& sightMap);
    // The bands themselves: all four with black space, else the bottom one when asked.
    void DrawBorderBands(CDisplayMode* surface, bool blackSpace, bool bottomBand);
    // An arrow over every run of travel cells (terrain class 14) on the area's edges in view.
    void DrawTravelEdgeMarkers(CDisplayMode* surface, CPathGrid& searchMap);
    // Where those arrows go (the centres of their frames), top, bottom, right and left edge.
    void GetTravelEdgeMarkers(CPathGrid& searchMap, std::vector<CPosition>& out) const;
    // The screen point of the visible range's first tile, as the tile pass places it.
    CPosition FirstTileScreenPoint() const;

    // ---- tiles (velmora_tiles.cpp) ----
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
    // The cells whose tiles are held, each bound clamped into the tile map; only cells that enter
    // or leave the range are touched. 1.
    int SetVisibleTileRange(int32_t firstColumn, int32_t firstRow, int32_t lastColumn, int32_t lastRow);
    // Every tile of the visible range released, and no range; false when there was none.
    bool ReleaseVisibleTiles();
    // One reference more (less) of each tile a base-layer cell shows: its alternate tile while its
    // state asks for it, else its animation's tiles; and, when overlays show through it, every
    // tile of the overlay its mask names.
    void AcquireCellTiles(int32_t column, int32_t row);
    void ReleaseCellTiles(int32_t column, int32_t row);
    // A switched cell moves one reference of the base layer from tile from to tile to.
    void SwapTileTexture(int32_t from, int32_t to);
    // The tile textures are built again on their next draw.
    void InvalidateTileTextures();
    // The frame's tile pass: overlays, then the base layer, through the surface. 0 without a
    // surface or before the view is ready to draw.
    int Render(CDisplayMode* surface);

    // ---- world drawing (velmora_drawing.cpp, velmora_walls.cpp) ----
    // Fully faded out: every blit, cell draw and wall pass succeeds without drawing.
    bool IsFadedOut() const;
    // A w x h picture (pixels: 32-bit rows of width w; null the composition) with its top-left at
    // the screen point of world (x, y), clipped to the view rectangle.
    int DrawImage(const uint32_t* pixels, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t flags);
    // The composition so placed.
    int DrawImage(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t flags) {
        return DrawImage(nullptr, x, y, width, height, flags);
    }
    // Puts the composition (frame's size) on screen with the hot spot at the screen point of world
    // (x, y): the hot spot mirrored first as flags 0x10 and 0x20 say, clip given relative to the
    // hot spot, and nothing outside the view rectangle.
    int DrawImageMirrored(const CRectangle& frame, int32_t x, int32_t y, int32_t hotX, int32_t hotY, uint32_t flags,
                          const CRectangle& clip);
    // Cell composition, always in this order: begin, clip, cells, walls, end, then the composition
    // is put on screen. BeginCellDraw remembers the frame rectangle, the world point and the hot
    // spot; false while nothing can be drawn (no surface).
    bool BeginCellDraw(const CRectangle& frame, uint32_t flags, const CPosition& point, const CPosition& hot);
    // Reserves the surface's composition area of the rectangle's size (nearest filtering with bit
    // 27), cleared, and makes the rectangle the surface's clip.
    bool SetDrawClip(const CRectangle& rect, uint32_t flags);
    // The cell's locked frame into the composition with its centre at (hotX, hotY), grey or sepia
    // as the game's colour states ask.
    int DrawCell(CCellImage& cell, int32_t hotX, int32_t hotY, uint32_t flags, int32_t transparency);
    // DrawCell for frames larger than a composition: the cell's frame from sourceOffset on is
    // decoded into the composition, the frame's centre at (hotX, hotY) as if the whole frame were
    // there, through the palette as the caller last resolved it (CCellImage::ApplyPalette).
    int DrawCellPart(CCellImage& cell, int32_t hotX, int32_t hotY, const CPosition& sourceOffset, uint32_t flags);
    // Cuts the wall polygons in front of the sprite out of the composition: (x, y) the foot point
    // (raised by the height offset), frame the sprite's rectangle in world pixels. True when a
    // polygon was applied; false when nothing was cut or the tile map has no walls.
    bool DrawCellClipped(int32_t x, int32_t y, int32_t heightOffset, const CPosition& hot, const CRectangle& frame,
                         int32_t mode, uint32_t flags);
    // Finishes the composition; drawn, when given, receives the composition's rectangle at point.
    void EndCellDraw(uint32_t flags, CRectangle* drawn, const CPosition& point);
    // A ground glow of the glow colour under the point (lit by the display's tint), then the
    // composition of the caller's own cell begun: BeginCellDraw and SetDrawClip with flag 0x80.
    // The tint a cell is drawn with in the game's grey (L, L, L) or sepia (L + 21, L, L - 32) state,
    // L = (R + G + B) / 4; otherwise the tint itself.
    static uint32_t ColourStateTint(uint32_t tint, bool grey, bool sepia);
    // The ground glow's tint: per channel glow + (255 - lit colour) / 2, counted only above 64;
    // 0 (no glow) for a glow of (0, 0, 0) or when no channel counts.
    static uint32_t GroundGlowColour(uint32_t glow, uint32_t colour, uint32_t light);
    bool DrawCellTinted(const CRectangle& image, const CPosition& point, const CPosition& hot, const CPosition& size,
                        uint32_t glow, uint32_t colour, uint32_t flags);
    // A polygon of world points: convex ones translucent at once, others block by block through
    // the composition texture; the outline opaque last.
    bool FillWorldPolygon(const CPosition* points, int count, uint32_t colour);
    bool DrawWorldPolygon(const CPosition* points, int count, uint32_t colour);
    bool DrawWorldEllipse(const CPosition& centre, const CPosition& radii, uint32_t colour);
    void DrawWorldRect(const CRectangle& rect, uint32_t colour);
    // The lightning bolt from (x0, y0) to (x1, y1), screen points: four jagged segments drawn
    // three times, widest in the outer colour, narrowest in the core colour.
    bool DrawWorldPolyline(const CRectangle& clip, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t core,
                           uint32_t middle, uint32_t outer);
    // The points of one jagged segment: start, every tenth step moved at random, end.
    static std::vector<CPosition> MakeJaggedLine(const CPosition& start, const CPosition& end);
    // The view rectangle covered by the colour at opacity 255 - alpha: opaque for 0, nothing (false)
    // for 0xFF.
    bool DrawColorOverlay(CDisplayMode* surface, uint32_t colour, uint8_t alpha);

    // ---- members ----
    // Tile drawing.
    std::unique_ptr<CTileSet> m_apTileSets[kTileLayers];
    CResourceTileMap* m_pTileMap = nullptr;
    CTileTextureCache* m_pTileCache = nullptr;
    // The frame's drawing surface; null while the view draws nothing.
    CDisplayMode* m_pSurface = nullptr;
    uint8_t m_bRebuildVisibleTiles = 0;
    uint8_t m_bReadyToDraw = 0;
    uint8_t m_bTileMapLoaded = 0;
    // Pixels from the view's corner to the first visible tile's far edge.
    CPosition m_ptFirstTileOffset;
    // The tile map's size in tiles.
    int32_t m_nTileMapWidth = 0;
    int32_t m_nTileMapHeight = 0;
    // First column, first row, last column, last row of the tiles held for the view; -1 none.
    CRectangle m_rVisibleTiles{-1, -1, -1, -1};
    int32_t m_nVisibleColumns = 0;
    int32_t m_nVisibleRows = 0;
    // The area in pixels: the tile map's width and height times 64.
    int32_t m_nAreaWidth = 0;
    int32_t m_nAreaHeight = 0;
    CPosition m_ptOriginTile;
    // The view position at the last tile-range computation: what drawing translates by.
    CPosition m_ptDrawnOrigin;

    // Geometry and scrolling.
    CPosition m_ptViewPosition;
    CRectangle m_rScreen;
    CRectangle m_rView;
    uint8_t m_bScreenRectChanged = 0;
    uint32_t m_nLastScrollTime = 0;
    CPosition m_ptFine;
    // -1 in x: none.
    CPosition m_ptScrollDestination{-1, -1};
    // While non-zero keyboard scrolling is slowed; counts down once per area tick.
    uint8_t m_nKeyScrollRamp = 0;
    uint8_t m_bViewMoved = 1;
    CGameArea* m_pArea = nullptr;
    uint8_t m_bUnclampedDestination = 0;

    // Zoom.
    float m_fSavedUserZoom = 1.0f;
    float m_fZoom = 1.0f;
    float m_fSavedZoom = 1.0f;
    // The player may zoom (wheel, pinch).
    uint8_t m_bUserZoom = 1;
    uint8_t m_bZoomSet = 0;
    uint8_t m_bWallOcclusion = 1;
    uint8_t m_bFogOfWar = 1;

    // Screen shake, amplitudes in 1/1024 pixel.
    uint8_t m_bShakeActive = 0;
    CPosition m_ptShakeAmplitude;
    CPosition m_ptShakeDecrease;
    CPosition m_ptShakeSaved;

    // The message screen's picture and text (-1 none).
    CResourceName m_messageBitmap;
    int32_t m_nMessageText = -1;

    // Lighting (colours 0x00BBGGRR).
    uint16_t m_nAreaTypeFlags = 0;
    // Requested and applied day/night (1 day, 2 night), light level and day/night bits.
    uint8_t m_nDayNightRequested = 0x01;
    uint8_t m_nDayNightApplied = 0x01;
    uint8_t m_nLightLevel = 0xFF;
    uint8_t m_nDayNightBits = 0x01;
    uint32_t m_rgbLighting = 0xFFFFFF;
    uint32_t m_rgbDayNight = 0xFFFFFF;
    uint32_t m_rgbWeatherTint = 0xFFFFFF;
    uint32_t m_rgbSecondary = 0x6E6E6E;
    uint32_t m_rgbWeather = 0x6E6E6E;
    uint32_t m_rgbFlash = 0;
    uint32_t m_rgbOverride = 0xFFFFFF;
    // The timed changers, owned: the colour fade that supplies the lighting while attached, and
    // the byte and float changers of spell visuals.
    std::unique_ptr<CColorFade> m_pTintFader;
    std::unique_ptr<CTimedOscillator> m_pSecondFader;
    std::unique_ptr<CTimedOscillator> m_pThirdFader;

    // Weather: lightning level (0, 64, 128, 192), rain value, strength (0, 4, 8, 12), layers.
    int32_t m_nLightningLevel = 0;
    int32_t m_nRainValue = 0;
    int32_t m_nWeatherStrength = 0;
    uint8_t m_bSnowLayer = 0;
    uint8_t m_bFogLayer = 0;
    // Thunder: frames to the next strike (-1 none), frames of the flash, the two step flags and
    // the chance in percent that a strike hits a creature.
    int32_t m_nThunderCountdown = -1;
    int32_t m_nFlashFrames = 0;
    uint8_t m_bStrikeNow = 0;
    uint8_t m_bFlashEnd = 0;
    uint8_t m_nLightningChance = 1;
    uint8_t m_bBoltActive = 0;
    int32_t m_nBoltFrames = -1;
    CPosition m_ptBolt;
    std::unique_ptr<CSoundSample> m_pThunder;
    int32_t m_nWhiteFlashFrames = 0;
    // The view flashes in the colour for that many frames; the flash's end restores the colour.
    void SetScreenFlash(uint32_t colour, int32_t frames) {
        m_rgbFlash = colour;
        m_nFlashFrames = frames;
    }
    // The other modes' dawn and dusk movies play once.
    uint8_t m_bMoviePlayed = 0;

    // The cell the ground glows are drawn with ("GRNDGLOW").
    std::unique_ptr<CCellImage> m_pGlowCell;

private:
    // One 8-bit channel of a colour: shift 0, 8 or 16.
    static constexpr uint32_t Channel(uint32_t colour, int shift) { return (colour >> shift) & 0xFF; }
    void ChangeCellTiles(int32_t column, int32_t row, bool acquire);
    // An opaque black 64 x 64 square: a cell without base tile and without overlay.
    void DrawBlackTile(int32_t x, int32_t y);
    int64_t TakeScrollTime(uint32_t now);
    // The destination taken as the view position at once.
    void JumpToDestination(int32_t x, int32_t y);
    void HideMessageScreen();
    bool CutWallPolygon(int index, int32_t x, int32_t y, int32_t heightOffset, const CPosition& hot,
                        const CRectangle& frame, uint32_t stencil, uint32_t flags, int used[], int& usedCount);

    CRectangle m_rCompositionFrame;
};
