// Cell animations over any bytes: a file the reader accepts has every frame's pixels, run-length
// stream and texture pieces inside it, so reading them all stays inside the buffer.
#include <cstdlib>
#include <string>
#include <vector>

#include "resources/image/cell_animation_layout.h"
#include "resources/catalog/inflate_bounded.h"

// Walks what the layout offers in the order a caller would: palette, cycles, frames, then pixels
// or pieces. Refused input ends the run quietly, while accepted input that breaks a promise
// aborts, which the fuzzer reports. The volatile sum keeps the reads from being optimized away.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const uint8_t> bytes(data, size);
    std::vector<uint8_t> inflated;
    std::string error;
    if (compressed_image::IsCompressed(bytes)) {
        if (!compressed_image::Inflate(bytes, inflated, error)) return 0;
        // From here the span points into inflated, so that vector must stay alive and unchanged
        // while the layout is read.
        bytes = inflated;
    }
    CCellAnimationLayout l;
    if (!l.Read(bytes, "fuzz.bam", error)) return 0;
    volatile uint32_t sum = 0;
    if (l.Version() == 1)
        for (int i = 0; i < 1024; ++i) sum = sum + l.GetPalette()[i];
    for (int c = 0; c < l.CycleCount() && c < 256; ++c) {
        const SCellCycle* cycle = l.GetCycle(c);
        if (!cycle) std::abort();
        // Starts one before the first frame and runs one past the last, so out-of-range indexes
        // are tried as well; a null frame is an allowed answer.
        for (int i = -1; i <= cycle->m_nFrameCount && i < 256; ++i) {
            const SCellFrame* f = l.GetFrame(c, i);
            if (!f) continue;
            if (l.Version() == 1) {
                const std::span<const uint8_t> frame = l.GetFrameBytes(f);
                const uint64_t pixels = uint64_t(f->m_nWidth) * f->m_nHeight;
                // A plain frame takes one byte per pixel, so 9 x 7 needs 63. For a run-length
                // frame a negative size counts as failure and has to be tested before the unsigned
                // cast below.
                const int64_t used = f->IsPlain() ? int64_t(pixels)
                                                  : CCellAnimationLayout::RunLengthSize(frame, pixels, l.GetCompressedColor());
                if (used < 0 || uint64_t(used) > frame.size()) std::abort();
                for (int64_t k = 0; k < used && k < (1 << 16); ++k) sum = sum + frame[size_t(k)];
            } else {
                for (uint32_t k = 0; k < f->PieceCount() && k < 256; ++k) {
                    STexturePiece piece;
                    if (!l.GetPiece(f->FirstPiece() + k, piece)) std::abort();
                    sum = sum + uint32_t(piece.m_nPage);
                }
            }
        }
    }
    return 0;
}
