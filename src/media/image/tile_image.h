#pragma once

#include <cstdint>

#include "media/image/image_base.h"

struct CTileRef;

// One 64 x 64 tile of an area's tile set: palette tiles are decoded through their own palette and
// uploaded into a texture (or a block of the scratch texture); page tiles are drawn straight from
// their texture page.
class CTileImage : public CImageBase {
public:
    static constexpr int kTileEdge = 64;
    static constexpr int kTilePitch = kTileEdge * 4;

    CTileImage() = default;

    // Decodes the tile into texture slot s (-1: a block of the scratch texture, bound); false
    // without a tile or for a page tile.
    bool UploadTile(int slot, uint32_t flags, int alpha);
    // The same with the mask tile: where its index is 0 the pixel's alpha is ANDed with alpha.
    bool UploadTileBlended(int slot, const CTileRef* mask, uint32_t flags, int alpha);
    // The tile (blended with the mask tile when given) decoded into 64 x 64 pixels, rows packed;
    // false without a tile or for a page tile.
    bool DecodeInto(uint32_t* out, const CTileRef* mask, uint32_t flags, int alpha);
    // Decoded pixels into a block of the scratch texture, bound; false when there is none.
    bool UploadDecoded(const uint32_t* pixels, uint32_t flags);
    // A 64 x 64 square at (x, y): slot 0 opaque black (the drawing colour kept), -1 the bound
    // texture, else that slot; page tiles take their texels from their place on the page.
    void DrawTile(int slot, int unused, int x, int y);

    // 64 x 64 indexes through g_resolvedPalette: the key colour becomes 0 and, without flag
    // 0x4000000, any alpha becomes opaque.
    static void DecodeTile(const uint8_t* indexes, uint8_t* out, int pitch, uint32_t flags);
    static void DecodeMaskedTile(const uint8_t* indexes, const uint8_t* maskIndexes, uint8_t* out, int pitch,
                                 uint32_t flags, int alpha);

    CTileRef* m_pTile = nullptr;
    uint32_t m_nFlags = 0;

private:
    // The tile's palette resolved into g_resolvedPalette and where its pixels go: the scratch block
    // or the tile buffer; null when the tile cannot be uploaded.
    uint8_t* Prepare(const uint8_t* tile, int slot, uint32_t flags, int alpha, int& pitch);
    void ResolvePalette(const uint8_t* tile, uint32_t flags, int alpha);
    void Finish(int slot);
};
