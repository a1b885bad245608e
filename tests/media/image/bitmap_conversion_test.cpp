/*
 * Checks ConvertBitmap on files that ImageMagick writes, on a three-pixel palette bitmap drawn
 * with effects, and on a 24-bit bitmap under a changed channel layout. A test loads the file bytes
 * with test::LoadLocal and passes the bitmap to the Convert helper, which owns the output pixels;
 * the refusal of an empty bitmap calls ConvertBitmap directly. The layout comes from the global
 * g_imageDisplay, so a test that changes it must put the default back.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "media/image/bitmap_conversion.h"
#include "media/image/draw_flags.h"
#include "media/image/image_base.h"
#include "media/image/resource_bitmap.h"
#include "support/local_resource.h"
#include "support/temp_dir.h"
#include "writers/image_writers.h"

namespace {

// Debian's ImageMagick.
constexpr const char* kConvert = "/usr/bin/convert";

// Joins two bytes low first, the order BMP headers use. The casts to uint8_t keep bytes from 0x80
// up from sign-extending; at + 1 must lie inside the string.
int U16At(const std::string& b, size_t at) { return uint8_t(b[at]) | uint8_t(b[at + 1]) << 8; }

// The bitmap's pixels as the converters write them: rows from the top, default display layout.
std::vector<uint32_t> Convert(const CResourceBitmap& bitmap, uint32_t flags, CImageBase& image) {
    int w = 0, h = 0;
    bitmap.GetSize(w, h);
    // The marker value makes a pixel that the converter skips show up as a mismatch instead of
    // passing for black.
    std::vector<uint32_t> out(size_t(w) * size_t(h), 0xDEADBEEF);
    // The converter gets the address of the bottom row, since BMP files store that row first. For
    // 37 x 23 pixels this is pixel 22 * 37 = 814, and row 0 ends up at the front of the vector.
    uint8_t* lastRow = reinterpret_cast<uint8_t*>(out.data() + size_t(h - 1) * size_t(w));
    EXPECT_TRUE(ConvertBitmap(image, bitmap, flags, lastRow, w * 4));
    return out;
}

TEST(BitmapConversion, ImageMagickBitmapsDecodeToItsPixels) {
    test::TempDir dir;
    // An odd-sized picture with plenty of colours (and a varying alpha for the 32-bit one).
    const std::string source = std::string(kConvert) + " -size 37x23 xc: -channel R -fx i/w -channel G -fx j/h " +
                               "-channel B -fx '(i*j%7)/7' +channel ";
    // bits and compression are what the header must hold, so that a case reaches the decoder it is
    // named after. alphaIsRed marks cases whose decoded alpha repeats the red byte instead of
    // ImageMagick's alpha.
    struct SCase {
        const char* name;
        std::string options;
        int bits;
        int compression;
        bool alphaIsRed;
    } cases[] = {
        {"8 bits", "-colors 200 -type palette -compress none BMP3:", 8, 0, false},
        {"RLE8", "-colors 200 -type palette -compress RLE BMP3:", 8, 1, true},
        {"RLE8 with a long information header", "-colors 60 -type palette BMP:", 8, 1, true},
        {"4 bits", "-colors 14 -type palette BMP3:", 4, 0, false},
        {"24 bits", "-type truecolor BMP3:", 24, 0, false},
        {"32 bits", "-alpha set -channel A -fx '0.2+0.8*i/w' +channel -type truecoloralpha BMP:", 32, 3, false},
    };
    for (const SCase& c : cases) {
        const std::string bmp = dir / "x.bmp", rgba = dir / "x.rgba";
        ASSERT_EQ(std::system((source + c.options + "'" + bmp + "'").c_str()), 0) << c.name;
        ASSERT_EQ(std::system((std::string(kConvert) + " '" + bmp + "' -depth 8 rgba:'" + rgba + "'").c_str()), 0);
        const std::string file = test::ReadFile(bmp), want = test::ReadFile(rgba);
        // Offsets 28 and 30 hold the depth and the compression of a BMP header. Reading 16 bits of
        // the compression is enough for the values 0, 1 and 3.
        ASSERT_EQ(U16At(file, 28), c.bits) << c.name << ": ImageMagick wrote another depth";
        ASSERT_EQ(U16At(file, 30), c.compression) << c.name;

        CResourceBitmap bitmap;
        ASSERT_TRUE(test::LoadLocal(bitmap, file)) << c.name;
        CImageBase image;
        const std::vector<uint32_t> got = Convert(bitmap, 0, image);
        // Checked before the loop, which indexes up to byte 4 * i + 3 of want.
        ASSERT_EQ(want.size(), got.size() * 4) << c.name;
        for (size_t i = 0; i < got.size(); ++i) {
            const uint32_t r = uint8_t(want[4 * i]), g = uint8_t(want[4 * i + 1]), b = uint8_t(want[4 * i + 2]),
                           a = c.alphaIsRed ? r : uint8_t(want[4 * i + 3]);
            ASSERT_EQ(got[i], r | g << 8 | b << 16 | a << 24) << c.name << " pixel " << i % 37 << "," << i / 37;
        }
    }
}

TEST(BitmapConversion, EffectsOfAnEightBitDrawApplyOnce) {
    CBitmapSource s;
    s.m_nBits = 8;
    s.m_nWidth = 3;
    s.m_nHeight = 1;
    s.m_palette = {200, 100, 40, 0, 10, 250, 30, 0, 0, 0, 255, 0};
    s.m_pixels = {0, 1, 2};
    CResourceBitmap bitmap;
    ASSERT_TRUE(test::LoadLocal(bitmap, WriteBitmap(s)));
    // Palette bytes run blue, green, red. Grey is the channel sum over 4: (40 + 100 + 200) / 4 =
    // 85, and a second pass would give 63. The tint is channel * 0x80 >> 8, so red 40 becomes 20,
    // not 10.
    struct SCase {
        const char* name;
        uint32_t flags;
        uint32_t tint;
        uint32_t want[3];
    } cases[] = {
        {"greyscale", kDrawGreyscale, 0xFFFFFF, {0xFF000000u | 85 * 0x010101u, 0xFF000000u | 72 * 0x010101u, 0xFF000000u | 63 * 0x010101u}},
        {"tint", kDrawTint, 0x808080,
         {0xFF000000u | 20 | 50 << 8 | 100 << 16, 0xFF000000u | 15 | 125 << 8 | 5 << 16, 0xFF000000u | 127}},
    };
    for (const SCase& c : cases) {
        CImageBase image;
        image.SetTintColor(c.tint);
        const std::vector<uint32_t> got = Convert(bitmap, c.flags, image);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(got[size_t(i)], c.want[i]) << c.name << " " << i;
    }
    // Entry 0 is processed too: bitmaps pass nothing through.
    CImageBase image;
    const std::vector<uint32_t> plain = Convert(bitmap, 0, image);
    EXPECT_EQ(plain[0], 0xFF000000u | 40 | 100 << 8 | 200 << 16);
}

TEST(BitmapConversion, DisplayLayoutAndUnparsedBitmaps) {
    CBitmapSource s;
    s.m_nBits = 24;
    s.m_nWidth = 1;
    s.m_nHeight = 2;
    s.m_pixels = {1, 2, 3, 4, 5, 6};  // bottom row first in the file: the writer takes rows from the top
    CResourceBitmap bitmap;
    ASSERT_TRUE(test::LoadLocal(bitmap, WriteBitmap(s)));
    // Swaps red and blue: the file bytes 1, 2, 3 are blue, green, red, and red 3 now lands in bits
    // 16 to 23, giving 0xFF030201.
    g_imageDisplay.m_nRedShift = 16;
    g_imageDisplay.m_nBlueShift = 0;
    CImageBase image;
    const std::vector<uint32_t> got = Convert(bitmap, 0, image);
    g_imageDisplay = CImageDisplay();
    EXPECT_EQ(got[0], 0xFF030201u);
    EXPECT_EQ(got[1], 0xFF060504u);
    CResourceBitmap none;
    uint32_t pixel = 7;
    // A bitmap that was never loaded must be refused without touching the destination.
    EXPECT_FALSE(ConvertBitmap(image, none, 0, reinterpret_cast<uint8_t*>(&pixel), 4));
    EXPECT_EQ(pixel, 7u);
}

}  // namespace
