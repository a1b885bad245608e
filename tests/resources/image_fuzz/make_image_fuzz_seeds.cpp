// make_image_fuzz_seeds TARGET FOLDER: writes seed pictures for one fuzz target with the engine's writers.
#include <cstdio>
#include <string>
#include <vector>

#include "writers/generated_pictures.h"
#include "writers/image_writers.h"

namespace {

// The folder must already exist. The file is closed even after a short write, and the result of
// fclose counts because buffered bytes may only fail to reach the disk at that point.
bool Put(const std::string& folder, const std::string& name, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen((folder + "/" + name).c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// One byte per pixel on a background of index 0, with a circle in the highest colour and a number
// in the middle one. For 200 colours those are 199 and 100, so each index stays below the palette
// size given.
std::vector<uint8_t> Indexes(int w, int h, int colors) {
    std::vector<uint8_t> p(size_t(w) * h, 0);
    FillCircle(p, w, h, w / 3, h / 2, h / 3, uint8_t(colors - 1));
    DrawNumber(p, w, h, w / 2, 1, 42, uint8_t(colors / 2));
    return p;
}

CCellAnimationSource Cells() {
    CCellAnimationSource s;
    s.m_palette = MakeRampPalette();
    for (int n = 0; n < 3; ++n) {
        CCellFrameSource f;
        f.m_nWidth = uint16_t(9 + n);
        f.m_nHeight = 7;
        f.m_pixels = Indexes(9 + n, 7, 200);
        // Frame 1 is stored plain and the other two run-length coded, so one seed reaches both
        // ways of reading pixels.
        f.m_bRunLength = n != 1;
        s.m_frames.push_back(f);
    }
    // With three frames, 0xFFFF names none of them, and the last cycle is empty; both give the
    // fuzzer edge cases to start from.
    s.m_cycles = {{0, 1, 2}, {2, 0xFFFF}, {}};
    return s;
}

}  // namespace

// Returns 2 for wrong arguments or an unknown target and 1 when a file could not be written. Each
// ok && chain stops at the first failed write, so later seeds are then not made.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_image_fuzz_seeds TARGET FOLDER\n");
        return 2;
    }
    const std::string target = argv[1], folder = argv[2];
    bool ok = true;
    if (target == "cell_animation") {
        const std::vector<uint8_t> plain = WriteCellAnimation(Cells());
        ok = Put(folder, "v1.bam", plain) && Put(folder, "v1c.bam", WriteCompressedImage("BAM", plain));
        CCellAnimationV2Source v2;
        v2.m_frames.resize(2);
        // Both 16-bit halves are set to 1, giving frame 1 a single piece that starts at piece 1.
        v2.m_frames[1].m_nData = 1u | (1u << 16);
        v2.m_cycles = {{2, 0}};
        v2.m_pieces = {{0, 0, 0, 8, 8, 0, 0}, {1, 8, 0, 8, 8, 0, 0}};
        ok = ok && Put(folder, "v2.bam", WriteCellAnimationV2(v2));
    } else if (target == "mosaic") {
        CMosaicSource s;
        s.m_nWidth = 10;
        s.m_nHeight = 6;
        s.m_nBlockSize = 8;
        s.m_pixels = Indexes(10, 6, 100);
        s.m_palettes = {MakeRampPalette()};
        const std::vector<uint8_t> plain = WriteMosaic(s);
        // The two pieces sit side by side, 64 and 36 pixels wide, and together fill the 100 x 64
        // mosaic.
        const STexturePiece pieces[] = {{0, 0, 0, 64, 64, 0, 0}, {1, 0, 0, 36, 64, 64, 0}};
        ok = Put(folder, "v1.mos", plain) && Put(folder, "v1c.mos", WriteCompressedImage("MOS", plain)) &&
             Put(folder, "v2.mos", WriteMosaicV2(100, 64, pieces));
    } else if (target == "bitmap") {
        for (int bits : {4, 8, 24, 32}) {
            CBitmapSource s;
            s.m_nBits = bits;
            s.m_nWidth = 7;
            s.m_nHeight = 5;
            if (bits <= 8) {
                const int colors = bits == 4 ? 16 : 64;
                s.m_palette = MakeRampPalette();
                // Four bytes per colour: 64 bytes are kept for 4-bit pictures and 256 for 8-bit
                // ones.
                s.m_palette.resize(size_t(colors) * 4);
                s.m_pixels = Indexes(7, 5, colors);
            } else {
                s.m_pixels.assign(size_t(7 * 5 * bits / 8), 0x5A);
            }
            ok = ok && Put(folder, "b" + std::to_string(bits) + ".bmp", WriteBitmap(s));
            if (bits == 8) {
                s.m_bRle8 = true;
                ok = ok && Put(folder, "rle8.bmp", WriteBitmap(s));
            }
        }
    } else if (target == "texture_page") {
        std::vector<uint8_t> rgba(8 * 8 * 4);
        // Because 37 is odd, the 256 bytes of this 8 x 8 picture all get different values.
        for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = uint8_t(i * 37);
        for (int kind : {7, 9, 11}) ok = ok && Put(folder, "k" + std::to_string(kind) + ".pvrz", WriteTexturePage(kind, 8, 8, rgba));
    } else if (target == "tile_set") {
        std::vector<uint8_t> pages = MakePageTile(3, 64, 0);
        const std::vector<uint8_t> more = MakePageTile(-1, 0, 64);
        pages.insert(pages.end(), more.begin(), more.end());
        // A palette tile is 5120 bytes: 256 colours of 4 bytes, then 64 x 64 one-byte pixels. The
        // two page tiles are 12 bytes each.
        ok = Put(folder, "pages.tis", WriteTileSet(pages, 2, 12)) &&
             Put(folder, "palette.tis", WriteTileSet(MakePaletteTile(MakeRampPalette(), Indexes(64, 64, 200)), 1, 5120));
    } else if (target == "paperdoll") {
        std::vector<uint8_t> pairs;
        for (int i = 0; i < 6 * 5; ++i) pairs.insert(pairs.end(), {uint8_t(i * 9), uint8_t(i % 8)});
        ok = Put(folder, "doll.plt", WritePaperdoll(6, 5, pairs));
    } else if (target == "png") {
        std::vector<uint8_t> rgba(9 * 4 * 4);
        for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = uint8_t(i * 11);
        ok = Put(folder, "small.png", WritePng(9, 4, rgba));
    } else {
        std::fprintf(stderr, "unknown target %s\n", target.c_str());
        return 2;
    }
    return ok ? 0 : 1;
}
