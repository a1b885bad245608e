// The viewport's tiles: loading the tile sets from the tile map, the tiles held for the visible
// range in the game's texture cache, and the frame's tile pass.
#include <algorithm>
#include <string>

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "game/game_options.h"
#include "game/vel_game.h"
#include "media/image/draw_flags.h"
#include "media/image/tile_image.h"
#include "media/video/display_mode.h"
#include "media/video/render.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/objects/resource_types.h"
#include "resources/image/tile_map_layout.h"
#include "screens/world/screen_world.h"
#include "world/view/tile_set.h"
#include "world/view/tile_texture_cache.h"
#include "world/view/velmora.h"
#include "world/velmora_game.h"

namespace {

// Loads one tile set per layer of a tile map, holds the textures that the visible cells need, and
// draws those cells once a frame. LoadTileSet has to run before SetInitialScreenRect, which sets
// the ready flag that Render waits for. When the view has moved or a rebuild is asked for, Render
// works out the origin tile and the visible counts and passes them to SetVisibleTileRange, which
// acquires and releases tiles cell by cell. m_rVisibleTiles records which cells are held, with -1
// corners for none, so the releases depend on it. Drawing then goes from the highest overlay down
// to the base layer.
constexpr uint16_t kAreaWeather = 0x0004;
constexpr uint8_t kNoBaseTile = 0x01;
// Bits 1 to 4, one for each overlay; Render tests overlay n with 1 << n, so overlay 3 is 0x08.
constexpr uint8_t kOverlayBits = 0x1E;
constexpr uint16_t kShowsAlternate = 0x0002;
// Bit 1 of the base overlay's second flag field: its tiles keep their alpha.
constexpr uint16_t kBaseKeepsAlpha = 0x0002;

CResourceName Suffixed(const CResourceName& name, const char* suffix) {
    return CResourceName((std::string(name.View()) + suffix).c_str());
}

// Acquire and release share one walk over the tiles, so both directions visit the same ones as
// long as the entry is unchanged.
void Change(CTileSet& set, int tile, bool acquire) {
    if (acquire)
        set.AcquireTile(tile);
    else
        set.ReleaseTile(tile);
}

bool ShowsAlternate(const STileMapEntry& entry) {
    return (entry.m_nState & kShowsAlternate) != 0 && entry.m_nAlternate != -1;
}

// Every tile of the entry's animation, or its alternate tile while its state shows that. Lookups
// outside the overlay's table are skipped.
void ChangeEntryTiles(const CResourceTileMap& map, int overlay, const STileMapEntry& entry, bool alternate,
                      CTileSet& set, bool acquire) {
    // Base cells pass true here and overlay cells false, so an overlay's alternate is not looked
    // at.
    if (alternate && ShowsAlternate(entry)) {
        Change(set, entry.m_nAlternate, acquire);
        return;
    }
    // All frames are held and not just the current one, because the frame drawn depends on the
    // time and changes while the cell stays visible.
    for (uint32_t k = 0; k < entry.m_nLookupCount; ++k)
        if (uint16_t tile = 0; map.GetLookup(overlay, uint32_t(entry.m_nFirstLookup) + k, tile))
            Change(set, tile, acquire);
}

// The overlay that shows through a cell of that mask.
int OverlayOfMask(uint8_t mask) { return mask == 0x04 ? 2 : mask == 0x08 ? 3 : mask == 0x10 ? 4 : 1; }

// The frame of an animation at time t; false (nothing to draw) for an animation without frames or
// a frame outside the lookup.
bool AnimationTile(const CResourceTileMap& map, int overlay, const STileMapEntry& entry, uint32_t step, uint16_t& out) {
    // Also keeps the modulo below from dividing by zero.
    if (entry.m_nLookupCount == 0) return false;
    // The step wraps within the entry's own frames: with first lookup 10, four frames and step 7,
    // lookup 13 is read.
    return map.GetLookup(overlay, uint32_t(entry.m_nFirstLookup) + step % entry.m_nLookupCount, out);
}

// The first visible tile's offset on one axis: from the view's corner to that tile's far edge.
int32_t FirstTileOffset(int32_t v) {
    // With tile size T, a view at T + 10 gives T - 10, and a view at -10 gives 10. Zero comes only
    // from negative multiples of T, while a view at 0 gives a full T; Render places both cases
    // flush with the view's corner.
    return v >= 0 ? CVelmora::kTileSize - v % CVelmora::kTileSize : (-v) % CVelmora::kTileSize;
}

// Integer division truncates towards zero, which would put -1 in tile 0. The negative branch
// rounds down instead, so -1 and -T both land in tile -1.
int32_t FloorTile(int32_t v) {
    return v >= 0 ? v / CVelmora::kTileSize : -((-v + CVelmora::kTileSize - 1) / CVelmora::kTileSize);
}

// The tiles that cover a view of that size from that offset.
int32_t VisibleCount(int32_t size, int32_t offset) {
    // The count can exceed the tiles strictly needed: a view of 10 T at offset T gives 9 + 2 = 11.
    // SetVisibleTileRange cuts whatever lies beyond the map.
    int32_t count = offset != 0 ? (size - offset) / CVelmora::kTileSize + 2 : size / CVelmora::kTileSize + 1;
    if ((size - offset) % CVelmora::kTileSize != 0) ++count;
    return count;
}

// The first colour state, also while the world screen pauses with "Greyscale On Pause".
bool GreyTiles() {
    if (velmora::GreyscaleState()) return true;
    const CVelGame* game = Game();
    if (game == nullptr || !game->m_bPaused || !game->m_options.m_bGreyscaleOnPause) return false;
    // The two cutscene states keep their colours while paused.
    return game->m_nInterfaceState != CScreenWorld::kStateCutscene &&
           game->m_nInterfaceState != CScreenWorld::kStateCutsceneB;
}

}  // namespace

bool CVelmora::LoadTileSet(CResourceTileMap* tileMap, uint16_t areaTypeFlags, uint8_t dayNightState) {
    if (tileMap == nullptr) return false;
    // The old tiles have to be released through the old map and sets, so this comes before
    // m_pTileMap is replaced.
    if (m_bTileMapLoaded) UnloadTiles();
    m_pTileMap = tileMap;
    m_nAreaTypeFlags = areaTypeFlags;
    m_bTileMapLoaded = 1;
    if (tileMap->Demand() == nullptr) return false;

    STileMapOverlay base;
    if (tileMap->GetOverlayRecord(0, base)) {
        m_nTileMapWidth = base.m_nWidth;
        m_nTileMapHeight = base.m_nHeight;
    }
    // The area's size in world pixels, which the view clamp and the scroll destination use as
    // their limits.
    m_nAreaWidth = m_nTileMapWidth * kTileSize;
    m_nAreaHeight = m_nTileMapHeight * kTileSize;

    for (int layer = 0; layer < kTileLayers; ++layer) {
        auto set = std::make_unique<CTileSet>();
        set->m_pCache = m_pTileCache;
        STileMapOverlay overlay;
        // A tile map with fewer overlays leaves the later layers empty.
        if (tileMap->GetOverlayRecord(layer, overlay) && overlay.m_tileSet.IsSet()) {
            CResourceName name = overlay.m_tileSet;
            CResourceName second;
            if (g_nEngineMode != 3) {
                // Only the base layer gets the night suffix and only overlays get a second set, so
                // the two never combine. A base set X becomes XN; an overlay set Y keeps its name
                // and gains YR as its second.
                if (layer == 0 && (areaTypeFlags & kAreaExtendedNight) != 0 && dayNightState == 2)
                    name = Suffixed(name, "N");
                if (layer > 0 && (areaTypeFlags & kAreaWeather) != 0) second = Suffixed(name, "R");
            }
            // Tile sets loose in a folder carry no archive locator, so being known to the catalog
            // is what counts as registered.
            if (dimmFindResource(name, CResourceTiles::kType, false) != nullptr) set->SetTileSets(name, second);
        }
        // Stored even when no tile set was found, so after this loop each layer has an object,
        // possibly without tiles.
        m_apTileSets[layer] = std::move(set);
    }
    return true;
}

bool CVelmora::UnloadTiles() {
    if (!m_bTileMapLoaded) return false;
    // Has to come first: ChangeCellTiles needs the map, its dimensions and the sets to find what
    // each cell holds, and returns early once they are gone.
    ReleaseVisibleTiles();
    for (std::unique_ptr<CTileSet>& set : m_apTileSets) set.reset();
    m_pTileMap = nullptr;
    m_bTileMapLoaded = 0;
    // Render returns 0 from here on until SetInitialScreenRect is called for a newly loaded map.
    m_bReadyToDraw = 0;
    m_nTileMapWidth = m_nTileMapHeight = 0;
    return true;
}

bool CVelmora::SetTileTextureCache(CTileTextureCache* cache) {
    if (cache == nullptr) return false;
    m_pTileCache = cache;
    // Each set keeps its own copy of the pointer, so sets that already exist have to be updated
    // too.
    for (std::unique_ptr<CTileSet>& set : m_apTileSets)
        if (set != nullptr) set->m_pCache = cache;
    return true;
}

bool CVelmora::SetInitialScreenRect(const CRectangle& rect) {
    if (!m_bTileMapLoaded) return false;
    m_rScreen = rect;
    // The view starts equal to the screen rectangle, without the zoom; SetScreenRect and ApplyZoom
    // scale it later.
    m_rView = rect;
    m_bScreenRectChanged = 1;
    // Provisional counts; the flags set here make the next Render compute them again from the
    // view's offset.
    m_nVisibleColumns = (rect.right - rect.left) / kTileSize + 1;
    m_nVisibleRows = (rect.bottom - rect.top) / kTileSize + 1;
    m_ptViewPosition = CPosition{0, 0};
    m_ptFine = CPosition{0, 0};
    m_ptDrawnOrigin = CPosition{0, 0};
    ReleaseVisibleTiles();
    m_bRebuildVisibleTiles = 1;
    m_bReadyToDraw = 1;
    return true;
}

int CVelmora::SetVisibleTileRange(int32_t firstColumn, int32_t firstRow, int32_t lastColumn, int32_t lastRow) {
    // An empty map would give std::clamp an upper bound of -1 below its lower bound of 0, which it
    // does not allow.
    if (m_nTileMapWidth <= 0 || m_nTileMapHeight <= 0) {
        ReleaseVisibleTiles();
        return 1;
    }
    const int32_t maxColumn = m_nTileMapWidth - 1, maxRow = m_nTileMapHeight - 1;
    // On a map 40 columns wide, -2..12 becomes 0..12 and 45..50 becomes 39..39, so a view entirely
    // off the map still holds an edge cell.
    const CRectangle range{std::clamp(firstColumn, 0, maxColumn), std::clamp(firstRow, 0, maxRow),
                           std::clamp(lastColumn, 0, maxColumn), std::clamp(lastRow, 0, maxRow)};
    const CRectangle old = m_rVisibleTiles;
    const bool hadRange = old.left >= 0 && old.top >= 0;
    // Inclusive bounds on both sides.
    const auto inside = [](const CRectangle& r, int32_t c, int32_t row) {
        return c >= r.left && c <= r.right && row >= r.top && row <= r.bottom;
    };
    // Only the difference between the ranges is touched. Going from columns 0..9 to 1..10 with the
    // same rows releases column 0 and acquires column 10.
    if (hadRange)
        for (int32_t row = old.top; row <= old.bottom; ++row)
            for (int32_t column = old.left; column <= old.right; ++column)
                if (!inside(range, column, row)) ReleaseCellTiles(column, row);
    for (int32_t row = range.top; row <= range.bottom; ++row)
        for (int32_t column = range.left; column <= range.right; ++column)
            if (!hadRange || !inside(old, column, row)) AcquireCellTiles(column, row);
    m_rVisibleTiles = range;
    return 1;
}

bool CVelmora::ReleaseVisibleTiles() {
    const CRectangle range = m_rVisibleTiles;
    // The range is cleared through a copy, so a second call finds nothing held and releases
    // nothing twice.
    m_rVisibleTiles = CRectangle{-1, -1, -1, -1};
    if (range.left < 0 || range.top < 0) return false;
    for (int32_t row = range.top; row <= range.bottom; ++row)
        for (int32_t column = range.left; column <= range.right; ++column) ReleaseCellTiles(column, row);
    return true;
}

void CVelmora::AcquireCellTiles(int32_t column, int32_t row) { ChangeCellTiles(column, row, true); }

void CVelmora::ReleaseCellTiles(int32_t column, int32_t row) { ChangeCellTiles(column, row, false); }

// Handles one cell in either direction. It reads the cell's current entry, so an entry changed
// while the cell is held makes the release visit other tiles than the acquire did.
void CVelmora::ChangeCellTiles(int32_t column, int32_t row, bool acquire) {
    if (m_pTileMap == nullptr || column < 0 || row < 0 || column >= m_nTileMapWidth || row >= m_nTileMapHeight) return;
    STileMapEntry entry;
    // Cells are stored row by row, so the index is the column plus the row times the map's width.
    if (!m_pTileMap->GetTileEntryRecord(0, column + row * m_nTileMapWidth, entry)) return;
    if ((entry.m_nOverlayMask & kNoBaseTile) == 0 && m_apTileSets[0] != nullptr)
        ChangeEntryTiles(*m_pTileMap, 0, entry, true, *m_apTileSets[0], acquire);
    if ((entry.m_nOverlayMask & kOverlayBits) == 0) return;
    const int n = OverlayOfMask(entry.m_nOverlayMask);
    CTileSet* overlaySet = m_apTileSets[n].get();
    STileMapOverlay overlay;
    if (overlaySet == nullptr || overlaySet->m_pCache == nullptr || !m_pTileMap->GetOverlayRecord(n, overlay)) return;
    // A cell that shows an overlay holds that overlay's whole table. Many such cells repeat the
    // same acquires, and each cell's release has to undo its own.
    const uint32_t cells = uint32_t(overlay.m_nWidth) * overlay.m_nHeight;
    for (uint32_t i = 0; i < cells; ++i) {
        STileMapEntry cell;
        if (m_pTileMap->GetTileEntryRecord(n, int(i), cell)) ChangeEntryTiles(*m_pTileMap, n, cell, false, *overlaySet, acquire);
    }
}

// Moves the hold on one base tile to another and carries the key along. Nothing is acquired when
// the first tile had no slot.
void CVelmora::SwapTileTexture(int32_t from, int32_t to) {
    CTileSet* base = m_apTileSets[0].get();
    if (base == nullptr) return;
    const bool inside = from >= 0 && from < base->GetTileCount();
    // Slot and key are read before ReleaseTile, which may change the entry.
    const bool hadSlot = inside && base->m_entries[size_t(from)].m_nSlot >= 0;
    const uint32_t key = inside ? base->m_entries[size_t(from)].m_nKey : 0;
    base->ReleaseTile(from);
    if (!hadSlot) return;
    base->AcquireTile(to);
    // Written after the acquire, so the carried key is the one that remains.
    if (to >= 0 && to < base->GetTileCount()) base->m_entries[size_t(to)].m_nKey = key;
}

void CVelmora::InvalidateTileTextures() {
    if (m_pTileCache != nullptr) m_pTileCache->InvalidateAll();
}

// ---- the frame's tile pass ----

int CVelmora::Render(CDisplayMode* surface) {
    // Stored even when null, because DrawCellClipped tests m_pSurface and declines to draw without
    // one.
    m_pSurface = surface;
    if (surface == nullptr || !m_bReadyToDraw) return 0;
    // Paired with RenderPopState near the end; a return added in between would leave the state
    // pushed.
    RenderPushState();
    const uint32_t t = velmora::GameTime();

    uint32_t greyFlags = 0;
    // Greyscale wins over sepia. The flags go to the base tiles alone, while overlay tiles are
    // drawn with none.
    if (GreyTiles()) {
        greyFlags = kDrawGreyscale;
        RenderSetDrawMode(1);
    } else if (velmora::SepiaState()) {
        greyFlags = kDrawSepia;
        RenderSetDrawMode(2);
    }

    const uint32_t lighting = GetLightingColor(false);
    if (lighting != m_rgbLighting) m_rgbLighting = lighting;
    surface->m_nGlobalTint = lighting;

    if (m_ptViewPosition.DiffersXY(m_ptDrawnOrigin.x, m_ptDrawnOrigin.y) || m_bRebuildVisibleTiles ||
        m_bScreenRectChanged) {
        if (m_bRebuildVisibleTiles) {
            m_bRebuildVisibleTiles = 0;
            // Empties the held range, so SetVisibleTileRange below acquires all of its cells
            // afresh and not just the difference.
            ReleaseVisibleTiles();
        }
        surface->SetScissorLogical(CRectangle{0, 0, int32_t(g_nLogicalWidth), int32_t(g_nLogicalHeight)});
        m_ptDrawnOrigin = m_ptViewPosition;
        m_ptOriginTile = CPosition{FloorTile(m_ptViewPosition.x), FloorTile(m_ptViewPosition.y)};
        m_ptFirstTileOffset = CPosition{FirstTileOffset(m_ptViewPosition.x), FirstTileOffset(m_ptViewPosition.y)};
        m_nVisibleColumns = VisibleCount(GetViewWidth(), m_ptFirstTileOffset.x);
        m_nVisibleRows = VisibleCount(GetViewHeight(), m_ptFirstTileOffset.y);
        // The bounds are inclusive, hence the -1. The origin tile may be negative or past the map;
        // only the stored range is clamped.
        SetVisibleTileRange(m_ptOriginTile.x, m_ptOriginTile.y, m_ptOriginTile.x + m_nVisibleColumns - 1,
                            m_ptOriginTile.y + m_nVisibleRows - 1);
    }

    RenderSetColor(m_rgbLighting | 0xFF000000u);
    RenderEnable(kRenderTexture2D);
    RenderEnable(kRenderBlend);
    RenderBlendFunc(kBlendSrcAlpha, kBlendOneMinusSrcAlpha);

    // The near edge of the origin tile. For a view at T + 10 the offset is T - 10, so the tile
    // starts 10 pixels left of the view.
    const int32_t left = m_rView.left + (m_ptFirstTileOffset.x != 0 ? m_ptFirstTileOffset.x - kTileSize : 0);
    const int32_t top = m_rView.top + (m_ptFirstTileOffset.y != 0 ? m_ptFirstTileOffset.y - kTileSize : 0);
    const CRectangle& range = m_rVisibleTiles;
    const bool haveRange = m_pTileMap != nullptr && range.left >= 0 && range.top >= 0;
    // Measured from the origin tile and not from range.left, which was clamped: with origin column
    // -2, column 0 is drawn two tiles in.
    const auto cellX = [&](int32_t column) { return left + (column - m_ptOriginTile.x) * kTileSize; };
    const auto cellY = [&](int32_t row) { return top + (row - m_ptOriginTile.y) * kTileSize; };

    // Overlays go first, so that the base tiles drawn later can blend over them.
    for (int n = kTileLayers - 1; n >= 1 && haveRange; --n) {
        STileMapOverlay overlay;
        CTileSet* set = m_apTileSets[n].get();
        if (set == nullptr || !m_pTileMap->GetOverlayRecord(n, overlay)) continue;
        if (overlay.m_nWidth == 0 || overlay.m_nHeight == 0 || (overlay.m_nFlags2 & STileMapOverlay::kHidden) != 0)
            continue;
        STileMapEntry animation;
        uint16_t tile = 0;
        // Entry 0 animates the whole overlay, one step for every two units of time: at t = 14 with
        // three frames, step 7 shows frame 1.
        if (!m_pTileMap->GetTileEntryRecord(n, 0, animation) || !AnimationTile(*m_pTileMap, n, animation, t / 2, tile))
            continue;
        const uint8_t bit = uint8_t(1u << n);
        for (int32_t row = range.top; row <= range.bottom; ++row)
            for (int32_t column = range.left; column <= range.right; ++column) {
                STileMapEntry cell;
                if (!m_pTileMap->GetTileEntryRecord(0, column + row * m_nTileMapWidth, cell)) continue;
                if ((cell.m_nOverlayMask & bit) == 0) continue;
                set->DrawTile(tile, -1, m_rView, cellX(column), cellY(row), 0, 0, 0);
            }
    }

    // The mark follows the overlays and the sort follows the base tiles, so the pair encloses the
    // base pass alone.
    RenderMarkBatches();
    STileMapOverlay base;
    const bool baseKeepsAlpha =
        m_pTileMap != nullptr && m_pTileMap->GetOverlayRecord(0, base) && (base.m_nFlags2 & kBaseKeepsAlpha) != 0;
    CTileSet* baseSet = m_apTileSets[0].get();
    for (int32_t row = range.top; row <= range.bottom && haveRange; ++row)
        for (int32_t column = range.left; column <= range.right; ++column) {
            STileMapEntry cell;
            if (!m_pTileMap->GetTileEntryRecord(0, column + row * m_nTileMapWidth, cell)) continue;
            const bool overlays = (cell.m_nOverlayMask & kOverlayBits) != 0;
            if ((cell.m_nOverlayMask & kNoBaseTile) != 0) {
                // An overlay shows through; a cell with none is solid black.
                if (!overlays) DrawBlackTile(cellX(column), cellY(row));
                continue;
            }
            if (baseSet == nullptr) continue;
            uint16_t tile = 0;
            // The alternate replaces the animation. Otherwise the speed divides the time, and a
            // speed of 0 counts as 1 to avoid dividing by zero.
            if (ShowsAlternate(cell))
                tile = uint16_t(cell.m_nAlternate);
            else if (!AnimationTile(*m_pTileMap, 0, cell, t / std::max<uint32_t>(1, cell.m_nAnimationSpeed), tile))
                continue;
            uint32_t flags = greyFlags;
            if (baseKeepsAlpha) flags |= kDrawTileKeepAlpha;
            if (overlays) flags |= kDrawCallerAlpha;
            // A cell with overlays also passes its alternate tile number, together with the caller
            // alpha flag; other cells pass -1.
            baseSet->DrawTile(tile, overlays ? cell.m_nAlternate : -1, m_rView, cellX(column), cellY(row), 0, flags, 0);
        }
    RenderSortBatches();
    RenderPopState();
    // Runs after the pop, so the message screen does not inherit this pass's render state.
    if (g_bMessageScreenShown) UpdateMessageScreen();
    return 1;
}

void CVelmora::DrawBlackTile(int32_t x, int32_t y) {
    // Skips tiles entirely outside the view; one that merely touches an edge is still drawn.
    if (x + kTileSize < m_rView.left || x > m_rView.right || y + kTileSize < m_rView.top || y > m_rView.bottom)
        return;
    CTileImage image;
    image.DrawTile(0, 0, x, y);
}
