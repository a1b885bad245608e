// Mosaics over any bytes: an accepted first-version mosaic turns into pixels reading only its own
// bytes; every piece of a second-version one can be read.
#include <cstdlib>
#include <string>
#include <vector>

#include "resources/catalog/inflate_bounded.h"
#include "resources/image/mosaic_layout.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const uint8_t> bytes(data, size);
    std::vector<uint8_t> inflated;
    std::string error;
    if (compressed_image::IsCompressed(bytes)) {
        if (!compressed_image::Inflate(bytes, inflated, error)) return 0;
        bytes = inflated;
    }
    CMosaicLayout l;
    if (!l.Read(bytes, "fuzz.mos", error)) return 0;
    if (l.Version() == 1) {
        const uint64_t pixels = uint64_t(l.Width()) * uint64_t(l.Height());
        if (pixels > CMosaicLayout::kMaxPixels) std::abort();
        if (pixels <= (1u << 22)) {
            std::vector<uint32_t> out(static_cast<size_t>(pixels));
            l.BuildPixels(out.data(), 0, 8, 16);
        }
    } else {
        for (uint32_t i = 0; i < l.PieceCount() && i < 4096; ++i) {
            STexturePiece piece;
            if (!l.GetPiece(i, piece)) std::abort();
        }
    }
    return 0;
}
