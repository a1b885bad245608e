// The viewport's tile sets: loading them from the tile map, the shared texture cache, and the
// tiles held for the visible range.
#include <span>
#include <string>

#include "core/app/engine_mode.h"
#include "core/types/byte_reader.h"
#include "media/image/cell_image.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/resource_types.h"
#include "resources/tile_map_layout.h"
#include "world/tile_set.h"
#include "world/tile_texture_cache.h"
#include "world/velmora.h"

namespace {

constexpr uint16_t kAreaExtendedNight = 0x0040;
constexpr uint16_t kAreaWeather = 0x0004;
constexpr uint8_t kNoBaseTile = 0x01;
// Bits 0x02, 0x04, 0x08 and 0x10 together, one for each of the overlays 1 to 4.
constexpr uint8_t kOverlayBits = 0x1E;
constexpr uint16_t kShowsAlternate = 0x0002;

// Decodes the raw record into out; false when the map has no such overlay or the record cannot be
// read, and out is then not to be used.
bool ReadOverlay(const CResourceTileMap& map, int index, STileMapOverlay& out) {
    const uint8_t* bytes = map.GetOverlay(index);
    if (bytes == nullptr) return false;
    CByteReader r(std::span<const uint8_t>(bytes, STileMapOverlay::kSize));
    return out.Read(r);
}

bool ReadEntry(const CResourceTileMap& map, int overlay, int index, STileMapEntry& out) {
    const uint8_t* bytes = map.GetTileEntry(overlay, index);
    if (bytes == nullptr) return false;
    CByteReader r(std::span<const uint8_t>(bytes, STileMapEntry::kSize));
    return out.Read(r);
}

// lookup[index] of the overlay's tile lookup; -1 past the data.
int32_t Lookup(const CResourceTileMap& map, int overlay, uint32_t index) {
    int left = 0;
    const uint8_t* table = map.GetTileIndexTable(overlay, &left);
    // Entries are two bytes wide, so index 10 needs 22 bytes. The sum is done in 64 bits so that a
    // huge index cannot wrap round and pass the test.
    if (table == nullptr || uint64_t(index) * 2 + 2 > uint64_t(left > 0 ? left : 0)) return -1;
    // Low byte first: 0x34, 0x12 reads as 0x1234. The value is 0 to 65535, so it never collides
    // with the -1 for a failed lookup.
    return int32_t(table[size_t(index) * 2] | (table[size_t(index) * 2 + 1] << 8));
}

CResourceName Suffixed(const CResourceName& name, const char* suffix) {
    return CResourceName((std::string(name.View()) + suffix).c_str());
}

void Change(CTileSet& set, int tile, bool acquire) {
    if (acquire)
        set.AcquireTile(tile);
    else
        set.ReleaseTile(tile);
}

// Every tile of the entry's animation, or its alternate tile while its state shows that.
void ChangeEntryTiles(const CResourceTileMap& map, int overlay, const STileMapEntry& entry, bool alternate,
                      CTileSet& set, bool acquire) {
    // The state is read anew on each call, so a cell's tiles must be released before its state
    // changes and acquired again after. Otherwise the release would hit other tiles than the
    // acquire did.
    if (alternate && (entry.m_nState & kShowsAlternate) != 0 && entry.m_nAlternate != -1) {
        Change(set, entry.m_nAlternate, acquire);
        return;
    }
    // First lookup 10 with a count of 3 covers lookups 10, 11 and 12. A tile named twice gets two
    // references, and the release walks the same list to take both back.
    for (uint32_t k = 0; k < entry.m_nLookupCount; ++k)
        if (const int32_t tile = Lookup(map, overlay, uint32_t(entry.m_nFirstLookup) + k); tile >= 0) Change(set, tile, acquire);
}

}  // namespace

CVelmora::CVelmora() = default;

// Defined here, where CTileSet and CCellImage are complete types, because the unique_ptr members
// need that to delete them.
CVelmora::~CVelmora() { UnloadTiles(); }

bool CVelmora::LoadTileSet(CResourceTileMap* tileMap, uint16_t areaTypeFlags, uint8_t dayNightState) {
    if (tileMap == nullptr) return false;
    // Must come before m_pTileMap is replaced, since releasing the visible tiles reads the old
    // map's cells.
    if (m_bTileMapLoaded) UnloadTiles();
    m_pTileMap = tileMap;
    m_nAreaTypeFlags = areaTypeFlags;
    // Set before the map is demanded, so that a map that failed to load is still let go by
    // UnloadTiles.
    m_bTileMapLoaded = 1;
    if (tileMap->Demand() == nullptr) return false;

    STileMapOverlay base;
    // If the base overlay cannot be read, the sizes keep the zeros they start with or UnloadTiles
    // left, and the area is empty.
    if (ReadOverlay(*tileMap, 0, base)) {
        m_nTileMapWidth = base.m_nWidth;
        m_nTileMapHeight = base.m_nHeight;
    }
    m_nAreaWidth = m_nTileMapWidth * kTileSize;
    m_nAreaHeight = m_nTileMapHeight * kTileSize;

    for (int layer = 0; layer < kTileLayers; ++layer) {
        auto set = std::make_unique<CTileSet>();
        // May still be null here; SetTileTextureCache hands the cache to sets that already exist.
        set->m_pCache = m_pTileCache;
        STileMapOverlay overlay;
        // A tile map with fewer overlays leaves the later layers empty.
        if (ReadOverlay(*tileMap, layer, overlay) && overlay.m_tileSet.IsSet()) {
            CResourceName name = overlay.m_tileSet;
            CResourceName second;
            if (g_nEngineMode != 3) {
                // The night variant replaces the base layer's set, while the weather variant is a
                // second set that an overlay blends with. The catalog is then asked for the name
                // with its "N" already added.
                if (layer == 0 && (areaTypeFlags & kAreaExtendedNight) != 0 && dayNightState == 2)
                    name = Suffixed(name, "N");
                if (layer > 0 && (areaTypeFlags & kAreaWeather) != 0) second = Suffixed(name, "R");
            }
            // Tile sets loose in a folder carry no archive locator, so being known to the catalog
            // is what counts as registered.
            if (dimmFindResource(name, CResourceTiles::kType, false) != nullptr) set->SetTileSets(name, second);
        }
        // Stored even when no tiles were loaded, so after a successful load each layer has a set
        // object, though perhaps an empty one.
        m_apTileSets[layer] = std::move(set);
    }
    return true;
}

bool CVelmora::UnloadTiles() {
    if (!m_bTileMapLoaded) return false;
    // Comes first because it needs the map, its size in tiles and the tile sets, all of which are
    // cleared below.
    ReleaseVisibleTiles();
    for (std::unique_ptr<CTileSet>& set : m_apTileSets) set.reset();
    m_pTileMap = nullptr;
    m_bTileMapLoaded = 0;
    m_bReadyToDraw = 0;
    m_nTileMapWidth = m_nTileMapHeight = 0;
    return true;
}

bool CVelmora::SetTileTextureCache(CTileTextureCache* cache) {
    if (cache == nullptr) return false;
    // Kept for sets made later as well, so the cache may be given before or after the tile map is
    // loaded.
    m_pTileCache = cache;
    for (std::unique_ptr<CTileSet>& set : m_apTileSets)
        if (set != nullptr) set->m_pCache = cache;
    return true;
}

bool CVelmora::SetInitialScreenRect(const CRectangle& rect) {
    if (!m_bTileMapLoaded) return false;
    m_rScreen = rect;
    m_rView = rect;
    m_bScreenRectChanged = 1;
    // The extra column covers the remainder of the division: 800 pixels hold 12 whole tiles, so 13
    // are counted.
    m_nVisibleColumns = (rect.right - rect.left) / kTileSize + 1;
    m_nVisibleRows = (rect.bottom - rect.top) / kTileSize + 1;
    m_ptViewPosition = CPosition{0, 0};
    m_ptFine = CPosition{0, 0};
    m_ptDrawnOrigin = CPosition{0, 0};
    // Releases the range held for the old rectangle before a new one is asked for; otherwise those
    // references would never be given back.
    ReleaseVisibleTiles();
    m_bRebuildVisibleTiles = 1;
    m_bReadyToDraw = 1;
    return true;
}

bool CVelmora::ReleaseVisibleTiles() {
    // The range is copied and reset before the loop, so a second call finds none and cannot
    // release the same tiles twice. Both ends are inclusive: columns 2 to 4 are three columns.
    const CRectangle range = m_rVisibleTiles;
    m_rVisibleTiles = CRectangle{-1, -1, -1, -1};
    if (range.left < 0 || range.top < 0) return false;
    for (int32_t row = range.top; row <= range.bottom; ++row)
        for (int32_t column = range.left; column <= range.right; ++column) ReleaseCellTiles(column, row);
    return true;
}

void CVelmora::AcquireCellTiles(int32_t column, int32_t row) { ChangeCellTiles(column, row, true); }

void CVelmora::ReleaseCellTiles(int32_t column, int32_t row) { ChangeCellTiles(column, row, false); }

// Acquiring and releasing share this walk, so that both touch the same tiles and the reference
// counts balance.
void CVelmora::ChangeCellTiles(int32_t column, int32_t row, bool acquire) {
    if (m_pTileMap == nullptr || column < 0 || row < 0 || column >= m_nTileMapWidth || row >= m_nTileMapHeight) return;
    STileMapEntry entry;
    // Cells are stored row by row: column 3 of row 2 in a map 80 tiles wide is entry 163.
    if (!ReadEntry(*m_pTileMap, 0, column + row * m_nTileMapWidth, entry)) return;
    if ((entry.m_nOverlayMask & kNoBaseTile) == 0 && m_apTileSets[0] != nullptr)
        ChangeEntryTiles(*m_pTileMap, 0, entry, true, *m_apTileSets[0], acquire);
    if ((entry.m_nOverlayMask & kOverlayBits) == 0) return;
    // The mask is compared as a whole: 0x04, 0x08 and 0x10 on their own name overlays 2, 3 and 4,
    // and any other value that gets here uses overlay 1.
    const int n = entry.m_nOverlayMask == 0x04 ? 2 : entry.m_nOverlayMask == 0x08 ? 3 : entry.m_nOverlayMask == 0x10 ? 4 : 1;
    CTileSet* overlaySet = m_apTileSets[n].get();
    STileMapOverlay overlay;
    if (overlaySet == nullptr || overlaySet->m_pCache == nullptr || !ReadOverlay(*m_pTileMap, n, overlay)) return;
    const uint32_t cells = uint32_t(overlay.m_nWidth) * overlay.m_nHeight;
    // Each base cell showing the overlay holds one reference to all of its tiles, so two such
    // cells count twice and the tiles stay until the last one is released. Alternate tiles are not
    // considered for overlays.
    for (uint32_t i = 0; i < cells; ++i) {
        STileMapEntry cell;
        if (ReadEntry(*m_pTileMap, n, int(i), cell)) ChangeEntryTiles(*m_pTileMap, n, cell, false, *overlaySet, acquire);
    }
}
