// make_sample_pictures FOLDER: the sample installation's generated pictures, written into FOLDER:
// the colour-range gradients MPALETTE.bmp (12 colours a row) and MPAL256.bmp (256 a row), and
// NUMBERS.bam, a cell animation whose frames show their own numbers.
#include <cstdio>
#include <string>
#include <vector>

#include "writers/generated_pictures.h"
#include "writers/image_writers.h"

namespace {

bool Put(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "make_sample_pictures: cannot write %s\n", path.c_str());
        return false;
    }
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

std::vector<uint8_t> Gradients(int width, int rows) {
    CBitmapSource s;
    s.m_nBits = 24;
    s.m_nWidth = uint32_t(width);
    s.m_nHeight = uint32_t(rows);
    s.m_pixels = MakeHueGradients(width, rows);
    return WriteBitmap(s);
}

// Ten frames of 24 x 16 showing 0 to 9 on a disc, centred; cycle 0 counts up, cycle 1 down.
std::vector<uint8_t> Numbers() {
    CCellAnimationSource s;
    s.m_palette = MakeRampPalette();
    for (int n = 0; n < 10; ++n) {
        CCellFrameSource f;
        f.m_nWidth = 24;
        f.m_nHeight = 16;
        f.m_nCenterX = 12;
        f.m_nCenterY = 8;
        f.m_pixels.assign(24 * 16, 0);
        FillCircle(f.m_pixels, 24, 16, 12, 8, 7, uint8_t(20 + 23 * n));
        DrawNumber(f.m_pixels, 24, 16, 9, 3, n, 255, 2);
        s.m_frames.push_back(f);
    }
    s.m_cycles.resize(2);
    for (uint16_t n = 0; n < 10; ++n) {
        s.m_cycles[0].push_back(n);
        s.m_cycles[1].push_back(uint16_t(9 - n));
    }
    return WriteCellAnimation(s);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sample_pictures FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    const bool ok = Put(folder + "/MPALETTE.bmp", Gradients(12, 64)) && Put(folder + "/MPAL256.bmp", Gradients(256, 64)) &&
                    Put(folder + "/NUMBERS.bam", Numbers());
    return ok ? 0 : 1;
}
