/*
 * Loads one layer's tiles, counts the references to their cached textures and draws them.
 * SetTileSets fills the entries, AcquireTile and ReleaseTile take and give back slots of the
 * shared cache, and DrawTile picks the route: the page's texture, the slot's texture or the
 * temporary one. The kBuilt flag says that a slot's texture already holds the tile. m_image works
 * on whichever tile m_pTile points at, so the pointer is set before each build, decode or draw.
 */
#include "world/view/tile_set.h"

#include "core/types/rectangle.h"
#include "media/image/draw_flags.h"
#include "media/video/render.h"
#include "resources/catalog/resource_catalog.h"
#include "media/image/resource_texture_page.h"
#include "resources/names/resource_name.h"
#include "world/view/tile_texture_cache.h"

uint8_t g_nOverlayAlpha = 128;

namespace {

constexpr uint32_t kOpaque = 0xFF000000u;

uint32_t OverlayVertexAlpha() { return uint32_t(g_nOverlayAlpha) << 24; }

// The page's texture, made when needed; 0 (black) without a page or when it cannot be made.
int PageTexture(CResourceTexturePage* page, bool& hasAlpha) {
    hasAlpha = false;
    if (page == nullptr || page->DemandTexture() == nullptr) return 0;
    // Any format but DXT1 counts as having alpha, and DrawTile then gives the base tile no overlay
    // alpha.
    hasAlpha = page->m_nPixelFormat != kTextureDxt1;
    return page->m_nTexture;
}

}  // namespace

CTileSet::~CTileSet() { Release(); }

bool CTileSet::SetTileSets(const CResourceName& name, const CResourceName& secondName) {
    // Runs before anything can fail, so a failed load leaves the set empty instead of keeping the
    // old tiles.
    Release();
    auto* tiles = dynamic_cast<CResourceTiles*>(dimmFindResource(name, CResourceTiles::kType, false));
    if (tiles == nullptr || tiles->Demand() == nullptr) return false;
    CResourceTiles* second = nullptr;
    if (secondName.IsSet()) {
        second = dynamic_cast<CResourceTiles*>(dimmFindResource(secondName, CResourceTiles::kType, false));
        // A second set that does not load is dropped, and the first is used without blending
        // tiles.
        if (second != nullptr && second->Demand() == nullptr) second = nullptr;
    }
    m_pTiles = tiles;
    m_pSecondTiles = second;
    m_nTileSize = tiles->GetTileSize();
    const int count = tiles->GetTileCount() > 0 ? tiles->GetTileCount() : 0;
    m_entries.resize(size_t(count));
    for (int i = 0; i < count; ++i) {
        SEntry& entry = m_entries[size_t(i)];
        tiles->GetTilePage(entry.m_tile, i);
        if (second != nullptr && i < second->GetTileCount()) second->GetTilePage(entry.m_blend, i);
    }
    return true;
}

int CTileSet::AcquireTile(int i) {
    if (m_pCache == nullptr || i < 0 || size_t(i) >= m_entries.size()) return -1;
    SEntry& entry = m_entries[size_t(i)];
    if (entry.m_nSlot == -1) {
        const int slot = m_pCache->Allocate(this, i);
        // The slot may have no texture yet, or the tile may have been built for an earlier slot,
        // so the next draw must build it.
        entry.m_flags = uint8_t(entry.m_flags & ~kBuilt);
        // A full cache: the tile is drawn through the temporary texture instead.
        if (slot < 0) return 0;
        entry.m_nSlot = slot;
        return 1;
    }
    return ++m_pCache->m_slots[size_t(entry.m_nSlot)].m_nRefCount;
}

int CTileSet::ReleaseTile(int i) {
    if (m_pCache == nullptr || i < 0 || size_t(i) >= m_entries.size()) return -1;
    SEntry& entry = m_entries[size_t(i)];
    if (entry.m_nSlot < 0 || size_t(entry.m_nSlot) >= m_pCache->m_slots.size()) return -1;
    CTileTextureCache::SSlot& slot = m_pCache->m_slots[size_t(entry.m_nSlot)];
    const int left = --slot.m_nRefCount;
    if (left <= 0) {
        // FreeSlot also sets the entry's m_nSlot back to -1 and resets the slot, which is why the
        // count was copied out before.
        m_pCache->FreeSlot(entry.m_nSlot);
        return 0;
    }
    return left;
}

int CTileSet::DrawTile(int i, int alternate, const CRectangle& clip, int32_t x, int32_t y, uint32_t key,
                       uint32_t flags, int) {
    // Whether the caller asked for the tile's own alpha decides its upload alpha; the flag itself
    // always reaches the decoder, so that the palette's partial alphas survive.
    const bool keepAlpha = (flags & kDrawTileKeepAlpha) != 0;
    flags |= kDrawNearest | kDrawTileKeepAlpha;
    const int32_t edge = CTileImage::kTileEdge;
    // Tests the clip before the index, so a tile outside the clip answers 1 whatever its index. A
    // tile that just meets an edge still counts as touching.
    if (x + edge < clip.left || x > clip.right || y + edge < clip.top || y > clip.bottom) return 1;
    if (i < 0 || size_t(i) >= m_entries.size()) return 0;
    SEntry& entry = m_entries[size_t(i)];
    if (key != entry.m_nKey) entry.m_flags = uint8_t(entry.m_flags & ~kBuilt);
    if (m_pTiles == nullptr || m_pTiles->Demand() == nullptr) return 0;
    // An alternate outside the set leaves other null but still counts here, so the tile is drawn
    // without a blend and without the translucency flag 2 asks for.
    const bool hasAlternate = alternate != -1;
    SEntry* other = hasAlternate && alternate >= 0 && size_t(alternate) < m_entries.size()
                        ? &m_entries[size_t(alternate)]
                        : nullptr;

    if (m_nTileSize < CResourceTiles::kPaletteTileSize) {
        bool hasAlpha = false;
        const int texture = PageTexture(entry.m_tile.m_pPage, hasAlpha);
        // Page tiles get their translucency from the vertex alpha, set before the quad is drawn;
        // palette tiles carry theirs in the uploaded pixels.
        const bool translucent = (flags & kDrawCallerAlpha) != 0 && !hasAlpha && !hasAlternate;
        RenderSetAlpha(translucent ? OverlayVertexAlpha() : kOpaque);
        BuildTileTexture(entry, texture, nullptr, flags, 255);
        DrawTileQuad(entry, texture, x, y);
        bool otherAlpha = false;
        if (other != nullptr && other->m_tile.m_pPage != nullptr) {
            const int otherTexture = PageTexture(other->m_tile.m_pPage, otherAlpha);
            RenderSetAlpha(OverlayVertexAlpha());
            DrawTileQuad(*other, otherTexture, x, y);
        }
    } else {
        const bool translucent = (flags & kDrawCallerAlpha) != 0 && !hasAlternate;
        if (!translucent) flags &= ~kDrawCallerAlpha;
        // keepAlpha was read before the flag was forced on above; testing flags here would give
        // every palette tile the overlay alpha.
        const int alpha = translucent || keepAlpha ? g_nOverlayAlpha : 255;
        const int texture = entry.m_nSlot >= 0 && m_pCache != nullptr ? m_pCache->GetTexture(entry.m_nSlot) : 0;
        if (texture != 0) {
            if ((entry.m_flags & kBuilt) == 0) {
                BuildTileTexture(entry, texture, other, flags, alpha);
                entry.m_flags = uint8_t(entry.m_flags | kBuilt);
                entry.m_nKey = key;
            }
            DrawTileQuad(entry, texture, x, y);
        } else if (BuildScratchTile(entry, other, flags, alpha, key)) {
            // The -1 draws whatever texture is bound, so this has to follow the upload directly.
            DrawTileQuad(entry, -1, x, y);
        }
    }
    // The render alpha is shared state; without this, later quads could inherit the overlay alpha.
    RenderSetAlpha(kOpaque);
    return 1;
}

bool CTileSet::BuildTileTexture(SEntry& entry, int texture, const SEntry* alternate, uint32_t flags, int alpha) {
    if (m_nTileSize < CResourceTiles::kPaletteTileSize) return true;
    m_image.m_pTile = &entry.m_tile;
    if (alternate != nullptr) return m_image.UploadTileBlended(texture, &alternate->m_tile, flags, alpha);
    return m_image.UploadTile(texture, flags, alpha);
}

bool CTileSet::BuildScratchTile(SEntry& entry, const SEntry* alternate, uint32_t flags, int alpha, uint32_t key) {
    const uint32_t generation = m_pCache != nullptr ? m_pCache->m_nGeneration : 0;
    // The alternate must be an element of m_entries for this subtraction to give its index;
    // DrawTile passes such a pointer or null.
    const int32_t alternateIndex = alternate != nullptr ? int32_t(alternate - m_entries.data()) : -1;
    m_image.m_pTile = &entry.m_tile;
    // An empty buffer means a first use or a failed decode; otherwise one differing input is
    // enough to decode again.
    if (entry.m_decoded.empty() || entry.m_nDecodedFlags != flags || entry.m_nDecodedAlpha != alpha ||
        entry.m_nDecodedAlternate != alternateIndex || entry.m_nDecodedKey != key ||
        entry.m_nDecodedGeneration != generation) {
        entry.m_decoded.resize(size_t(CTileImage::kTileEdge) * CTileImage::kTileEdge);
        if (!m_image.DecodeInto(entry.m_decoded.data(), alternate != nullptr ? &alternate->m_tile : nullptr, flags,
                                alpha)) {
            // Without the clear, a later call with matching inputs could take the failed buffer
            // for a finished copy.
            entry.m_decoded.clear();
            return false;
        }
        entry.m_nDecodedFlags = flags;
        entry.m_nDecodedAlpha = alpha;
        entry.m_nDecodedAlternate = alternateIndex;
        entry.m_nDecodedKey = key;
        entry.m_nDecodedGeneration = generation;
    }
    // Uploaded on each call, even when the copy still stands, because the tile has no texture of
    // its own to keep it in.
    return m_image.UploadDecoded(entry.m_decoded.data(), flags);
}

void CTileSet::DrawTileQuad(SEntry& entry, int texture, int32_t x, int32_t y) {
    m_image.m_pTile = &entry.m_tile;
    m_image.DrawTile(texture, 0, x, y);
}

void CTileSet::Release() {
    // Slots go first, whatever their reference count: FreeSlot reaches into m_entries, and a slot
    // left behind would keep pointing at this set.
    if (m_pCache != nullptr)
        for (SEntry& entry : m_entries)
            if (entry.m_nSlot >= 0) m_pCache->FreeSlot(entry.m_nSlot);
    m_entries.clear();
    // The pointer led into an entry that has just been destroyed.
    m_image.m_pTile = nullptr;
    m_pTiles = m_pSecondTiles = nullptr;
    m_nTileSize = 0;
}
