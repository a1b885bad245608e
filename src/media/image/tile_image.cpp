/*
 * Turns 8-bit palette tiles into 32-bit pixels and draws tiles as textured squares. An upload
 * checks the tile, resolves its palette into the shared g_resolvedPalette, picks a destination,
 * decodes and finishes; the palette has to come first because the decoders take their colours from
 * that table. Scratch blocks are written in place, while a texture slot is filled from one shared
 * buffer, so one tile must be finished before the next is begun. DrawTile is a separate step that
 * expects the texture to be there already.
 */
#include "media/image/tile_image.h"

#include <cstddef>
#include <cstring>

#include "core/settings/options_store.h"
#include "media/image/draw_flags.h"
#include "media/video/render.h"
#include "media/image/resource_tiles.h"

namespace {

constexpr int kPaletteBytes = 1024;
constexpr uint32_t kKeyColor = 0x00FF00u;
// Tiles uploaded into a slot of their own are decoded here first.
uint32_t g_tileBuffer[CTileImage::kTileEdge * CTileImage::kTileEdge];

// Gives the tile's palette followed by its indexes, or null for a page tile, whose entry is
// smaller and holds no pixels.
const uint8_t* PaletteTile(const CTileRef* ref) {
    if (!ref || !ref->m_pTiles || !ref->m_pTiles->Demand()) return nullptr;
    if (ref->m_pTiles->GetTileSize() < CResourceTiles::kPaletteTileSize) return nullptr;
    return ref->m_pTiles->GetTileData(ref->m_nTile);
}

// The key colour is matched without its alpha and becomes fully transparent. Otherwise 0x80123456
// becomes 0xFF123456 unless the keep flag is set, and a pixel with alpha 0 stays as it is.
uint32_t Finished(uint32_t c, uint32_t flags) {
    if ((c & 0x00FFFFFFu) == kKeyColor) return 0;
    if (!(flags & kDrawTileKeepAlpha) && (c & 0xFF000000u)) c |= 0xFF000000u;
    return c;
}

}  // namespace

void CTileImage::DecodeTile(const uint8_t* indexes, uint8_t* out, int pitch, uint32_t flags) {
    for (int y = 0; y < kTileEdge; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(out + ptrdiff_t(y) * pitch);
        for (int x = 0; x < kTileEdge; ++x) row[x] = Finished(g_resolvedPalette[indexes[y * kTileEdge + x]], flags);
    }
}

void CTileImage::DecodeMaskedTile(const uint8_t* indexes, const uint8_t* maskIndexes, uint8_t* out, int pitch,
                                  uint32_t flags, int alpha) {
    const uint32_t alphaMask = (uint32_t(alpha & 0xFF) << 24) | 0x00FFFFFFu;
    for (int y = 0; y < kTileEdge; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(out + ptrdiff_t(y) * pitch);
        for (int x = 0; x < kTileEdge; ++x) {
            const int i = y * kTileEdge + x;
            uint32_t c = g_resolvedPalette[indexes[i]];
            // With alpha 128 the mask is 0x80FFFFFF, so 0xFF123456 becomes 0x80123456. Finished
            // makes that opaque again unless kDrawTileKeepAlpha is set, while an alpha of 0
            // survives either way.
            if (maskIndexes[i] == 0) c &= alphaMask;
            row[x] = Finished(c, flags);
        }
    }
}

void CTileImage::ResolvePalette(const uint8_t* tile, uint32_t flags, int alpha) {
    m_nFlags = flags;
    // The palette bytes belong to the tile set's data; the palette only reads them.
    m_palette.SetTable(const_cast<uint8_t*>(tile), kPaletteSize, kPaletteBorrowed);
    m_palette.Resolve(g_resolvedPalette, flags | kDrawTilePalette, *this, alpha);
}

uint8_t* CTileImage::Prepare(const uint8_t* tile, int slot, uint32_t flags, int alpha, int& pitch) {
    ResolvePalette(tile, flags, alpha);
    RenderEnable(kRenderTexture2D);
    if (slot == -1) {
        pitch = RenderGetScratchPitch();
        return RenderAllocScratch(kTileEdge, kTileEdge, (flags & kDrawNearest) ? kRenderNearest : kRenderLinear);
    }
    RenderBindTexture(slot);
    pitch = kTilePitch;
    return reinterpret_cast<uint8_t*>(g_tileBuffer);
}

void CTileImage::Finish(int slot) {
    // A scratch block was already written in place; a slot still needs the copy from g_tileBuffer
    // into the texture Prepare bound.
    if (slot != -1) RenderTextureImage(kTileEdge, kTileEdge, g_tileBuffer, false);
}

bool CTileImage::UploadTile(int slot, uint32_t flags, int alpha) {
    const uint8_t* tile = PaletteTile(m_pTile);
    if (!tile) return false;
    int pitch = 0;
    uint8_t* out = Prepare(tile, slot, flags, alpha, pitch);
    if (!out) return false;
    DecodeTile(tile + kPaletteBytes, out, pitch, flags);
    Finish(slot);
    return true;
}

bool CTileImage::UploadTileBlended(int slot, const CTileRef* mask, uint32_t flags, int alpha) {
    const uint8_t* tile = PaletteTile(m_pTile);
    const uint8_t* maskTile = PaletteTile(mask);
    if (!tile || !maskTile) return false;
    int pitch = 0;
    uint8_t* out = Prepare(tile, slot, flags, alpha, pitch);
    if (!out) return false;
    // Only the mask tile's indexes count: its own palette is skipped and does not affect the
    // result.
    DecodeMaskedTile(tile + kPaletteBytes, maskTile + kPaletteBytes, out, pitch, flags, alpha);
    Finish(slot);
    return true;
}

bool CTileImage::DecodeInto(uint32_t* out, const CTileRef* mask, uint32_t flags, int alpha) {
    const uint8_t* tile = PaletteTile(m_pTile);
    const uint8_t* maskTile = mask != nullptr ? PaletteTile(mask) : nullptr;
    // A mask that was asked for but cannot be read fails the call instead of giving an unmasked
    // tile.
    if (!tile || (mask != nullptr && !maskTile)) return false;
    ResolvePalette(tile, flags, alpha);
    auto* bytes = reinterpret_cast<uint8_t*>(out);
    if (maskTile)
        DecodeMaskedTile(tile + kPaletteBytes, maskTile + kPaletteBytes, bytes, kTilePitch, flags, alpha);
    else
        DecodeTile(tile + kPaletteBytes, bytes, kTilePitch, flags);
    return true;
}

bool CTileImage::UploadDecoded(const uint32_t* pixels, uint32_t flags) {
    m_nFlags = flags;
    RenderEnable(kRenderTexture2D);
    const int pitch = RenderGetScratchPitch();
    uint8_t* out = RenderAllocScratch(kTileEdge, kTileEdge, (flags & kDrawNearest) ? kRenderNearest : kRenderLinear);
    if (!out) return false;
    // Rows are copied one by one because the scratch pitch may differ from the 256 bytes of a tile
    // row.
    for (int y = 0; y < kTileEdge; ++y)
        std::memcpy(out + ptrdiff_t(y) * pitch, pixels + ptrdiff_t(y) * kTileEdge, size_t(kTilePitch));
    return true;
}

void CTileImage::DrawTile(int slot, int, int x, int y) {
    int u = 0, v = 0;
    if (m_pTile && m_pTile->m_pTiles && m_pTile->m_pTiles->Demand() &&
        m_pTile->m_pTiles->GetTileSize() == int(CTileSetLayout::kPageEntrySize)) {
        int32_t page = 0, px = 0, py = 0;
        if (m_pTile->m_pTiles->GetPageEntry(m_pTile->m_nTile, page, px, py)) u = px, v = py;
    }
    uint32_t previousColor = 0;
    RenderPushState();
    if (slot == 0) {
        RenderDisable(kRenderTexture2D);
        previousColor = RenderSetColor(0xFF000000u);
    } else if (slot != -1) {
        RenderBindTexture(slot);
    }
    RenderSetDrawMode(GetOptionInt("Graphics", "Use Linear Scaling", 0) ? 8 : 0);
    RenderBegin(kRenderTriangles);
    // Two triangles sharing a diagonal: at (100, 50) they are (100, 50), (164, 50), (100, 114) and
    // (164, 50), (164, 114), (100, 114).
    const int xs[6] = {x, x + kTileEdge, x, x + kTileEdge, x + kTileEdge, x};
    const int ys[6] = {y, y, y + kTileEdge, y, y + kTileEdge, y + kTileEdge};
    for (int i = 0; i < 6; ++i) {
        // Texture coordinates count from the tile's origin: a page entry at (128, 64) covers 128
        // to 192 across and 64 to 128 down.
        if (slot != 0) RenderSetTexCoord(u + xs[i] - x, v + ys[i] - y);
        RenderVertex(xs[i], ys[i]);
    }
    RenderEnd();
    RenderPopState();
    if (slot == 0) RenderSetColor(previousColor);
}
