// Texture pages over any bytes: an accepted page holds the blocks its size needs, so decoding it
// reads only its own bytes.
#include <cstdlib>
#include <string>
#include <vector>

#include "resources/image/dxt_decode.h"
#include "resources/image/texture_page_layout.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CTexturePageLayout page;
    std::string error;
    if (!page.Read({data, size}, "fuzz.pvrz", error)) return 0;
    const int kind = int(page.m_header.m_nPixelFormat), w = int(page.m_header.m_nWidth), h = int(page.m_header.m_nHeight);
    if (page.m_image.size() < DxtImageSize(kind, w, h)) std::abort();
    if (uint64_t(w) * uint64_t(h) <= (1u << 20)) {
        std::vector<uint8_t> rgba(size_t(w) * size_t(h) * 4);
        if (!DecodeDxtImage(kind, w, h, page.m_image, rgba.data())) std::abort();
    }
    return 0;
}
