#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// Software decoding of the block-compressed images of texture pages (DXT1, DXT3, DXT5) for drivers
// without compressed upload. Images are 4 x 4 pixel blocks, row of blocks after row of blocks; the
// output is RGBA bytes.

// The compressed kinds, the texture-page pixel formats (also those of RenderSetTextureImage).
constexpr int kTextureDxt1 = 7;
constexpr int kTextureDxt3 = 9;
constexpr int kTextureDxt5 = 11;

// Bytes of a compressed image of that kind and size; 0 for an unknown kind or an empty size.
size_t DxtImageSize(int kind, int width, int height);

// 16 pixels, row-major within the block, 4 bytes each.
using DxtBlockPixels = uint8_t[64];

// A colour block. dxt1 allows the three-colour mode (colour 0 <= colour 1, index 3 transparent
// black); otherwise the four-colour mode with alpha 255, or the alphas given.
void DecodeDxtColorBlock(std::span<const uint8_t, 8> block, bool dxt1, const uint8_t* alpha16,
                         DxtBlockPixels& out);
void DecodeDxt3Block(std::span<const uint8_t, 16> block, DxtBlockPixels& out);
void DecodeDxt5Block(std::span<const uint8_t, 16> block, DxtBlockPixels& out);

// Decodes a whole image into out (width x height x 4 bytes); pixels of the last blocks that lie
// outside the image are not written. False, writing nothing, when the kind is unknown or the data
// is shorter than the image needs.
bool DecodeDxtImage(int kind, int width, int height, std::span<const uint8_t> data, uint8_t* out);
