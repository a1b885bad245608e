// The software DXT decoder on hand-made blocks.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/types/byte_writer.h"
#include "resources/image/dxt_decode.h"
#include "media/video/render.h"

namespace {

// The eight bytes follow the block layout: two 5-6-5 colours, then 32 bits of indices. Callers
// span the temporary returned here, which lives until the decode call in the same statement has
// ended.
std::vector<uint8_t> ColorBlock(uint16_t c0, uint16_t c1, uint32_t indices) {
    CByteWriter w;
    w.U16(c0);
    w.U16(c1);
    w.U32(indices);
    return std::vector<uint8_t>(w.Data().begin(), w.Data().end());
}

// Every pixel of the block takes the same index.
uint32_t AllIndices(int k) {
    // Pixel i owns bits 2i and 2i + 1, so k must stay within 0 to 3 or it would spill into the
    // next pixel; k = 2 gives 0xAAAAAAAA.
    uint32_t bits = 0;
    for (int i = 0; i < 16; ++i) bits |= uint32_t(k) << (2 * i);
    return bits;
}

struct SPixel {
    int r, g, b, a;
};

// Pixels lie row by row with four bytes each, red first and alpha last: pixel 5 is row 1, column 1
// and starts at byte 20.
SPixel Pixel(const DxtBlockPixels& p, int i) { return {p[4 * i], p[4 * i + 1], p[4 * i + 2], p[4 * i + 3]}; }

void ExpectPixel(SPixel got, SPixel want, const char* what) {
    EXPECT_EQ(got.r, want.r) << what;
    EXPECT_EQ(got.g, want.g) << what;
    EXPECT_EQ(got.b, want.b) << what;
    EXPECT_EQ(got.a, want.a) << what;
}

TEST(DxtDecode, ChannelsExpandByBitReplication) {
    for (int v = 0; v < 64; ++v) {
        // With v = 37 red gets 5 and green 37, which must come out as 40 | 1 = 41 and 148 | 2 =
        // 150. Both end colours are equal and the indices 0, so no mixing blurs the result.
        const uint16_t c = uint16_t((v & 31) << 11 | v << 5 | (v & 31));
        DxtBlockPixels out;
        DecodeDxtColorBlock(std::span<const uint8_t, 8>(ColorBlock(c, c, 0).data(), 8), true, nullptr, out);
        EXPECT_EQ(out[0], ((v & 31) << 3) | ((v & 31) >> 2)) << v;
        EXPECT_EQ(out[1], (v << 2) | (v >> 4)) << v;
    }
}

TEST(DxtDecode, Dxt1ModesFollowTheColourOrder) {
    const uint16_t red = 0xF800, blue = 0x001F;
    DxtBlockPixels out;
    // colour 0 > colour 1: four colours, opaque.
    DecodeDxtColorBlock(std::span<const uint8_t, 8>(ColorBlock(red, blue, 0xE4).data(), 8), true, nullptr, out);
    // 0xE4 is binary 11 10 01 00, so pixels 0 to 3 take indices 0 to 3. Colour 1's share is
    // expected one below the exact thirds, 84 for 85 and 169 for 170, which pins the decoder's
    // rounding.
    ExpectPixel(Pixel(out, 0), {255, 0, 0, 255}, "index 0");
    ExpectPixel(Pixel(out, 1), {0, 0, 255, 255}, "index 1");
    ExpectPixel(Pixel(out, 2), {170, 0, 84, 255}, "index 2, a third of the way");
    ExpectPixel(Pixel(out, 3), {85, 0, 169, 255}, "index 3, two thirds of the way");
    // Equal colours: three colours and transparent black.
    DecodeDxtColorBlock(std::span<const uint8_t, 8>(ColorBlock(red, red, AllIndices(3)).data(), 8), true, nullptr, out);
    ExpectPixel(Pixel(out, 5), {0, 0, 0, 0}, "equal, index 3");
    DecodeDxtColorBlock(std::span<const uint8_t, 8>(ColorBlock(blue, red, AllIndices(2)).data(), 8), true, nullptr, out);
    ExpectPixel(Pixel(out, 9), {128, 0, 128, 255}, "colour 0 < colour 1, index 2 halfway");
}

TEST(DxtDecode, Dxt3AlphaNibblesAndAlwaysFourColours) {
    CByteWriter w;
    w.U64(0xFEDCBA9876543210ull);  // pixel i has alpha nibble i
    // In DXT1 this order would turn index 3 into transparent black; a mixed colour here shows that
    // DXT3 does not choose its mode by the order.
    const std::vector<uint8_t> colour = ColorBlock(0x001F, 0xF800, AllIndices(3));  // colour 0 < colour 1
    w.Bytes(colour.data(), colour.size());
    DxtBlockPixels out;
    DecodeDxt3Block(std::span<const uint8_t, 16>(w.Data().data(), 16), out);
    for (int i = 0; i < 16; ++i) ExpectPixel(Pixel(out, i), {169, 0, 85, i * 17}, "index 3 is two thirds to red");
}

TEST(DxtDecode, Dxt5AlphaModes) {
    struct SCase {
        uint8_t a0, a1;
        int values[8];
    };
    // With the first end larger, values step by (210 - 70) / 7 = 20. Otherwise, equal ends
    // included, the steps are fifths: (4 * 70 + 210) / 5 is 98, and the expected 97 pins the
    // rounding.
    const SCase cases[] = {
        {210, 70, {210, 70, 190, 170, 150, 130, 110, 90}},  // eight values
        {70, 210, {70, 210, 97, 125, 153, 181, 0, 255}},    // six values and the two ends
        {128, 128, {128, 128, 128, 128, 128, 128, 0, 255}},
    };
    for (const SCase& c : cases) {
        CByteWriter w;
        w.U8(c.a0);
        w.U8(c.a1);
        uint64_t bits = 0;
        for (int i = 0; i < 16; ++i) bits |= uint64_t(i % 8) << (3 * i);  // pixel i gets index i mod 8
        // The 48 index bits follow the two end values as 2 + 4 bytes, low part first, so the
        // colour block starts at byte 8.
        w.U16(uint16_t(bits));
        w.U32(uint32_t(bits >> 16));
        const std::vector<uint8_t> colour = ColorBlock(0xFFFF, 0xFFFF, 0);
        w.Bytes(colour.data(), colour.size());
        DxtBlockPixels out;
        DecodeDxt5Block(std::span<const uint8_t, 16>(w.Data().data(), 16), out);
        for (int i = 0; i < 16; ++i) EXPECT_EQ(Pixel(out, i).a, c.values[i % 8]) << int(c.a0) << "/" << int(c.a1) << " " << i;
        EXPECT_EQ(Pixel(out, 3).r, 255);
    }
}

TEST(DxtDecode, ImagesOfPartialBlocksWriteOnlyTheirPixels) {
    // 6 x 6: 2 x 2 blocks, each of one colour.
    std::vector<uint8_t> data;
    for (uint16_t c : {0xF800, 0x07E0, 0x001F, 0xFFFF}) {
        const std::vector<uint8_t> b = ColorBlock(c, 0, 0);
        data.insert(data.end(), b.begin(), b.end());
    }
    ASSERT_EQ(DxtImageSize(kTextureDxt1, 6, 6), data.size());
    // The 64 extra bytes are a guard: the last block covers rows 4 to 7, and writing its rows 6
    // and 7 would land at byte 160 and beyond.
    std::vector<uint8_t> out(6 * 6 * 4 + 64, 0xAB);
    ASSERT_TRUE(DecodeDxtImage(kTextureDxt1, 6, 6, data, out.data()));
    auto at = [&](int x, int y) { return &out[size_t((y * 6 + x) * 4)]; };
    EXPECT_EQ(at(0, 0)[0], 255);
    EXPECT_EQ(at(5, 0)[1], 255);
    EXPECT_EQ(at(0, 5)[2], 255);
    EXPECT_EQ(at(5, 5)[0], 255);
    EXPECT_EQ(at(5, 5)[2], 255);
    for (size_t i = 6 * 6 * 4; i < out.size(); ++i) ASSERT_EQ(out[i], 0xAB) << i;
}

TEST(DxtDecode, ShortDataAndUnknownKindsDecodeNothing) {
    EXPECT_EQ(DxtImageSize(kTextureDxt3, 5, 4), 32u);
    EXPECT_EQ(DxtImageSize(kTextureDxt5, 4, 4), 16u);
    EXPECT_EQ(DxtImageSize(8, 4, 4), 0u);
    EXPECT_EQ(DxtImageSize(kTextureDxt1, 0, 4), 0u);
    // An 8 x 4 DXT3 picture needs two blocks, 32 bytes, so 31 is one short.
    std::vector<uint8_t> data(31, 0x55);
    std::vector<uint8_t> out(8 * 4 * 4, 0xAB);
    EXPECT_FALSE(DecodeDxtImage(kTextureDxt3, 8, 4, data, out.data()));
    EXPECT_FALSE(DecodeDxtImage(13, 4, 4, data, out.data()));
    EXPECT_FALSE(DecodeDxtImage(kTextureDxt1, -4, 4, data, out.data()));
    for (uint8_t b : out) ASSERT_EQ(b, 0xAB);
}

}  // namespace
