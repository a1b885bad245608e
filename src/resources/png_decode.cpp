/*
 * Decodes a PNG held in memory into rows of 4-byte RGBA pixels with stb_image, leaving an empty
 * picture and an error text on failure.
 */
#include "resources/png_decode.h"

#include <cstring>

// The decoder is built here for PNG alone, with the size limit, and kept private to this file.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
// Expanded inside stb_image.h, so kMaxPngEdge must be declared before that include.
#define STBI_MAX_DIMENSIONS kMaxPngEdge
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

bool DecodePng(std::span<const uint8_t> data, std::vector<uint8_t>& rgba, int& width, int& height, std::string& error) {
    rgba.clear();
    width = height = 0;
    static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (data.size() < sizeof kSignature || std::memcmp(data.data(), kSignature, sizeof kSignature) != 0) {
        error = "not a PNG picture";
        return false;
    }
    // stb_image takes the length as an int.
    if (data.size() > size_t(INT32_MAX)) {
        error = "PNG picture is too large";
        return false;
    }
    int channels = 0;
    // The 4 forces RGBA output whatever the file stores; channels only receives the file's own
    // count. A 100 x 50 picture gives 20000 bytes.
    stbi_uc* pixels = stbi_load_from_memory(data.data(), int(data.size()), &width, &height, &channels, 4);
    if (!pixels) {
        const char* reason = stbi_failure_reason();
        error = std::string("PNG picture does not decode: ") + (reason && *reason ? reason : "damaged data");
        // The decoder may have set the sizes before it failed.
        width = height = 0;
        return false;
    }
    rgba.assign(pixels, pixels + size_t(width) * size_t(height) * 4);
    stbi_image_free(pixels);
    return true;
}
