// Tile sets over any bytes, loose (with header) and as an archive hands them over (count and size
// from the first eight bytes): every tile and page entry the set offers lies inside it.
#include <cstdlib>
#include <cstring>
#include <string>

#include "resources/image/tile_set_layout.h"

namespace {

void Touch(const CTileSetLayout& l) {
    volatile uint32_t sum = 0;
    for (int i = -1; i <= int(l.m_nCount) && i < 512; ++i) {
        if (const uint8_t* tile = l.GetTileData(i))
            for (uint32_t k = 0; k < CTileSetLayout::kPaletteTileSize; k += 97) sum = sum + tile[k];
        int32_t page = 0, x = 0, y = 0;
        if (l.GetPageEntry(i, page, x, y)) sum = sum + uint32_t(page) + uint32_t(x) + uint32_t(y);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CTileSetLayout loose;
    std::string error;
    if (loose.ReadLoose({data, size}, "fuzz.tis", error)) Touch(loose);
    if (size >= 8) {
        uint32_t count = 0, tileSize = 0;
        std::memcpy(&count, data, 4);
        std::memcpy(&tileSize, data + 4, 4);
        CTileSetLayout mapped;
        mapped.SetTiles({data + 8, size - 8}, count, tileSize);
        if (mapped.m_tiles.size() > size - 8) std::abort();
        Touch(mapped);
    }
    return 0;
}
