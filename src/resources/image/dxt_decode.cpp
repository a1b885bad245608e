/*
 * Decodes block-compressed pictures into RGBA bytes. The whole-image function checks the data
 * length once, then walks the blocks in file order, expands each into a 64-byte scratch block and
 * copies out the part inside the picture. The two 16-byte kinds first unpack 16 alphas from their
 * first half, then pass them with the second half to the same colour decoder that handles the
 * 8-byte kind.
 */
#include "resources/image/dxt_decode.h"

#include <SDL_log.h>

#include "core/types/byte_reader.h"

namespace {

// The decoding follows the driver's (Mesa's) so that the software path gives the very pixels of
// the compressed upload: 5 and 6 bits expand by bit replication, and the interpolated values are
// 8.8 fixed-point steps from the first end towards the second.
int Expand5(int v) { return (v << 3) | (v >> 2); }
int Expand6(int v) { return (v << 2) | (v >> 4); }

// Weight runs in 256ths. A negative product shifts towards minus infinity, so the two directions
// are not mirror images: at weight 85, 0 to 255 gives 84, while 255 to 0 gives 170.
int Lerp(int a, int b, int weight) { return a + (((b - a) * weight) >> 8); }

struct SColor {
    int r, g, b;
};

SColor Expand565(uint16_t c) { return {Expand5(c >> 11), Expand6((c >> 5) & 0x3F), Expand5(c & 0x1F)}; }

int BlockBytes(int kind) {
    switch (kind) {
    case kTextureDxt1: return 8;
    case kTextureDxt3:
    case kTextureDxt5: return 16;
    default: return 0;
    }
}

}  // namespace

// Partial blocks count as whole ones: 5 x 3 pixels take 2 x 1 blocks, so 16 bytes at 8 bytes a
// block.
size_t DxtImageSize(int kind, int width, int height) {
    const int block = BlockBytes(kind);
    if (block == 0 || width <= 0 || height <= 0) return 0;
    return size_t((width + 3) / 4) * size_t((height + 3) / 4) * size_t(block);
}

void DecodeDxtColorBlock(std::span<const uint8_t, 8> block, bool dxt1, const uint8_t* alpha16, DxtBlockPixels& out) {
    CByteReader in(block, "colour block");
    uint16_t c0 = 0, c1 = 0;
    uint32_t indices = 0;
    in.U16(c0);
    in.U16(c1);
    in.U32(indices);
    const SColor a = Expand565(c0), b = Expand565(c1);
    SColor palette[4] = {a, b};
    uint8_t alpha[4] = {255, 255, 255, 255};
    // The raw 16-bit values are compared, not the expanded colours, so the order of the two ends
    // in the block selects the mode.
    if (!dxt1 || c0 > c1) {
        palette[2] = {Lerp(a.r, b.r, 85), Lerp(a.g, b.g, 85), Lerp(a.b, b.b, 85)};
        palette[3] = {Lerp(a.r, b.r, 170), Lerp(a.g, b.g, 170), Lerp(a.b, b.b, 170)};
    } else {
        palette[2] = {(a.r + b.r + 1) / 2, (a.g + b.g + 1) / 2, (a.b + b.b + 1) / 2};
        palette[3] = {0, 0, 0};
        alpha[3] = 0;
    }
    for (int i = 0; i < 16; ++i) {
        // Two bits per pixel, with pixel 0 in the lowest bits.
        const int k = int((indices >> (2 * i)) & 3);
        uint8_t* p = out + 4 * i;
        p[0] = uint8_t(palette[k].r);
        p[1] = uint8_t(palette[k].g);
        p[2] = uint8_t(palette[k].b);
        p[3] = alpha16 ? alpha16[i] : alpha[k];
    }
}

void DecodeDxt3Block(std::span<const uint8_t, 16> block, DxtBlockPixels& out) {
    CByteReader in(block.first<8>(), "DXT3 alpha");
    uint64_t nibbles = 0;
    in.U64(nibbles);
    uint8_t alpha[16];
    // Multiplying by 17 repeats the nibble in both halves of the byte: 8 becomes 136 and 15
    // becomes 255.
    for (int i = 0; i < 16; ++i) alpha[i] = uint8_t(((nibbles >> (4 * i)) & 0xF) * 17);
    DecodeDxtColorBlock(block.last<8>(), false, alpha, out);
}

void DecodeDxt5Block(std::span<const uint8_t, 16> block, DxtBlockPixels& out) {
    CByteReader in(block.first<8>(), "DXT5 alpha");
    uint8_t a0 = 0, a1 = 0;
    uint16_t low = 0;
    uint32_t high = 0;
    in.U8(a0);
    in.U8(a1);
    in.U16(low);
    in.U32(high);
    // Joins the six index bytes into 48 bits, three per pixel with pixel 0 lowest.
    const uint64_t bits = uint64_t(low) | (uint64_t(high) << 16);
    int values[8] = {a0, a1};
    if (a0 > a1) {
        // Six steps between the ends, with weights from 36 to 218. For ends 255 and 0, entry 2 is
        // 219.
        for (int k = 2; k < 8; ++k) values[k] = Lerp(a0, a1, (k - 1) * 255 / 7);
    } else {
        // Equal ends also land here: four steps at weights 51, 102, 153 and 204, then fixed
        // entries for fully clear and fully opaque.
        for (int k = 2; k < 6; ++k) values[k] = Lerp(a0, a1, (k - 1) * 51);
        values[6] = 0;
        values[7] = 255;
    }
    uint8_t alpha[16];
    for (int i = 0; i < 16; ++i) alpha[i] = uint8_t(values[(bits >> (3 * i)) & 7]);
    DecodeDxtColorBlock(block.last<8>(), false, alpha, out);
}

bool DecodeDxtImage(int kind, int width, int height, std::span<const uint8_t> data, uint8_t* out) {
    const size_t need = DxtImageSize(kind, width, height);
    if (need == 0) {
        SDL_Log("DXT: no image of kind %d and size %d x %d", kind, width, height);
        return false;
    }
    // The block spans below are built from bare pointers with no further check, so this test must
    // stay ahead of the loop.
    if (data.size() < need) {
        SDL_Log("DXT: a %d x %d image of kind %d needs %zu bytes, %zu given", width, height, kind, need, data.size());
        return false;
    }
    const size_t blockBytes = size_t(BlockBytes(kind));
    const int blocksWide = (width + 3) / 4, blocksHigh = (height + 3) / 4;
    size_t offset = 0;
    DxtBlockPixels pixels;
    for (int by = 0; by < blocksHigh; ++by) {
        for (int bx = 0; bx < blocksWide; ++bx, offset += blockBytes) {
            const uint8_t* block = data.data() + offset;
            if (kind == kTextureDxt1) DecodeDxtColorBlock(std::span<const uint8_t, 8>(block, 8), true, nullptr, pixels);
            else if (kind == kTextureDxt3) DecodeDxt3Block(std::span<const uint8_t, 16>(block, 16), pixels);
            else DecodeDxt5Block(std::span<const uint8_t, 16>(block, 16), pixels);
            // Clips blocks that overhang the right or bottom edge. At width 5 the second block of
            // a row gives one pixel per line.
            for (int py = 0; py < 4 && by * 4 + py < height; ++py)
                for (int px = 0; px < 4 && bx * 4 + px < width; ++px) {
                    const uint8_t* p = pixels + 4 * (py * 4 + px);
                    uint8_t* d = out + 4 * (size_t(by * 4 + py) * size_t(width) + size_t(bx * 4 + px));
                    d[0] = p[0];
                    d[1] = p[1];
                    d[2] = p[2];
                    d[3] = p[3];
                }
        }
    }
    return true;
}
