#include "resources/image/png_decode.h"

#include <cstring>

#include "core/types/byte_reader.h"

// The decoder is built here for PNG alone, with the size limit, and kept private to this file.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_MAX_DIMENSIONS kMaxPngEdge
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace {

uint32_t BigEndian(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// Deflate never packs more than about 1,032 bytes into one; a little over that bounds what data
// chunks of a given size can hold.
constexpr uint64_t kMaxDeflateRatio = 1100;

// Walks the chunks before the decoder sees them: every chunk must lie inside the data (the decoder
// allocates a data chunk's stated length before it reads it), and the data chunks must be large
// enough to inflate to the rows the header states (the decoder allocates the picture first).
bool CheckChunks(std::span<const uint8_t> data, std::string& error) {
    CByteReader r(data, "PNG picture");
    r.Skip(8);
    uint64_t rows = 0, packed = 0;
    bool header = false;
    while (r.Remaining() > 0) {
        const size_t at = r.Offset();
        uint8_t head[8];
        if (!r.Bytes(head, 8)) break;
        const uint32_t length = BigEndian(head);
        const std::string type(reinterpret_cast<const char*>(head + 4), 4);
        std::span<const uint8_t> body;
        if (!r.View(length, body) || !r.Skip(4)) {
            error = "chunk \"" + type + "\" at byte offset " + std::to_string(at) + " runs past the end";
            return false;
        }
        if (type == "IHDR" && !header && length >= 13) {
            header = true;
            static constexpr int kChannels[7] = {1, 0, 3, 1, 2, 0, 4};
            const uint64_t w = BigEndian(body.data()), h = BigEndian(body.data() + 4);
            const int depth = body[8], color = body[9] < 7 ? kChannels[body[9]] : 0;
            rows = h * ((w * uint64_t(depth) * uint64_t(color) + 7) / 8 + 1);
        } else if (type == "IDAT") {
            packed += length;
        } else if (type == "IEND") {
            break;
        }
    }
    if (header && packed * kMaxDeflateRatio + 1024 < rows) {
        error = "data chunks of " + std::to_string(packed) + " bytes cannot hold the stated picture";
        return false;
    }
    return true;
}

}  // namespace

bool DecodePng(std::span<const uint8_t> data, std::vector<uint8_t>& rgba, int& width, int& height, std::string& error) {
    rgba.clear();
    width = height = 0;
    static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (data.size() < sizeof kSignature || std::memcmp(data.data(), kSignature, sizeof kSignature) != 0) {
        error = "not a PNG picture";
        return false;
    }
    if (data.size() > size_t(INT32_MAX)) {
        error = "PNG picture is too large";
        return false;
    }
    if (!CheckChunks(data, error)) return false;
    int channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(data.data(), int(data.size()), &width, &height, &channels, 4);
    if (!pixels) {
        const char* reason = stbi_failure_reason();
        error = std::string("PNG picture does not decode: ") + (reason && *reason ? reason : "damaged data");
        width = height = 0;
        return false;
    }
    rgba.assign(pixels, pixels + size_t(width) * size_t(height) * 4);
    stbi_image_free(pixels);
    return true;
}
