// Copies of the drawn frame: screenshots as PNG files and reduced BMP pictures of saved games.
#include <SDL_log.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

#include "core/files/atomic_file.h"
#include "core/types/byte_writer.h"
#include "core/app/hollin.h"
#include "core/types/text_string.h"
#include "platform/version.h"
#include "media/video/display_mode.h"
#include "media/video/render.h"
#include "resources/catalog/resource_catalog.h"

namespace {
// The system zlib deflates a frame many times faster than the encoder's own small deflater: a
// screenshot no longer stalls the frame it is taken in.
unsigned char* DeflateWithZlib(unsigned char* data, int length, int* outLength, int quality) {
    // compressBound gives the worst-case size, so compress2 cannot run out of room. The same
    // variable then returns the length really written.
    uLongf size = compressBound(uLong(length));
    // The encoder takes ownership of this buffer and releases it with free, so it has to come from
    // malloc and not from new.
    auto* out = static_cast<unsigned char*>(std::malloc(size));
    if (out == nullptr) return nullptr;
    // The quality is the encoder's compression level, which TakeScreenshot sets to 1. The clamp
    // keeps any other setting within zlib's compressing levels, so 0 becomes 1 and 12 becomes 9.
    const int level = std::clamp(quality, 1, 9);
    if (compress2(out, &size, data, uLong(length), level) != Z_OK) {
        std::free(out);
        return nullptr;
    }
    *outLength = int(size);
    return out;
}
}  // namespace

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO
// Has to be defined before the include below, because the encoder falls back to its own deflater
// when the macro is missing. A null result from the function makes the encoder report failure.
#define STBIW_ZLIB_COMPRESS DeflateWithZlib
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#endif
#include <stb/stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace {

constexpr char kScreenshotFolder[] = "home:/ScrnShot/";

// PNG stores its integers with the most significant byte first: 0x01020304 goes out as 01 02 03
// 04.
void PutU32BE(CByteWriter& w, uint32_t v) {
    w.U8(uint8_t(v >> 24));
    w.U8(uint8_t(v >> 16));
    w.U8(uint8_t(v >> 8));
    w.U8(uint8_t(v));
}

uint32_t GetU32BE(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// Output callback of the encoder. The context is the vector passed to stbi_write_png_to_func, and
// appending keeps the stream whole however many pieces arrive.
void AppendStb(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

// The encoder's chunks as they are, with a tEXt "Comment" chunk added after the image data, just
// before IEND. False when the encoder's output does not end in IEND.
bool AddComment(const std::vector<uint8_t>& png, std::string_view comment, CByteWriter& out) {
    constexpr size_t kSignature = 8;
    // The shortest chunk takes 12 bytes: length, type and checksum of 4 bytes each, with no data.
    // Anything below signature plus one chunk cannot be walked.
    if (png.size() < kSignature + 12) return false;
    size_t at = kSignature;
    out.Bytes(png.data(), kSignature);
    while (at + 12 <= png.size()) {
        const uint32_t length = GetU32BE(&png[at]);
        // The loop condition guarantees at + 12 <= png.size(), so this subtraction cannot wrap.
        // The check keeps a damaged length from reading past the end.
        if (length > png.size() - at - 12) return false;
        const bool end = std::memcmp(&png[at + 4], "IEND", 4) == 0;
        if (end) {
            std::vector<uint8_t> chunk = {'t', 'E', 'X', 't'};
            // The zero ends the keyword; the text after it runs to the end of the chunk and has no
            // terminator of its own.
            chunk.insert(chunk.end(), {'C', 'o', 'm', 'm', 'e', 'n', 't', 0});
            chunk.insert(chunk.end(), comment.begin(), comment.end());
            // The length field counts the data without the type, while the checksum below covers
            // both. A comment of "1.2" makes a chunk of 4 + 8 + 3 = 15 bytes and a stored length
            // of 11.
            PutU32BE(out, uint32_t(chunk.size() - 4));
            out.Bytes(chunk.data(), chunk.size());
            PutU32BE(out, uint32_t(crc32(0, chunk.data(), uInt(chunk.size()))));
        }
        out.Bytes(&png[at], 12 + length);
        if (end) return true;
        at += 12 + length;
    }
    // By now the chunks before the failure are already in the writer, so a caller must discard its
    // content on false.
    return false;
}

}  // namespace

bool CDisplayMode::TakeScreenshot() {
    dimmCreatePath(kScreenshotFolder);
    const CTextString shortName = g_pHollin != nullptr ? g_pHollin->GetProductShortName() : CTextString("Scrn");
    CTextString name;
    name.Format("%s%s%03d.png", kScreenshotFolder, shortName.c_str(), m_nScreenshotCounter);
    // The counter is a member, so a later shot resumes the search at the last number used instead
    // of at the first. It is not advanced after a successful write; the next call finds that file
    // and steps past it.
    while (dimmFileExists(name.c_str())) {
        ++m_nScreenshotCounter;
        name.Format("%s%s%03d.png", kScreenshotFolder, shortName.c_str(), m_nScreenshotCounter);
    }

    RenderDisable(kRenderTexture2D);
    const int w = m_nDrawableWidth, h = m_nDrawableHeight;
    if (w <= 0 || h <= 0) return false;
    const size_t rowBytes = size_t(w) * 4;
    std::unique_ptr<uint8_t[]> pixels(new (std::nothrow) uint8_t[rowBytes * size_t(h)]);
    if (!pixels) return false;
    // The logical screen starts at the viewport offset: a letterboxed window's bars stay out.
    if (!RenderReadPixels(m_nViewportOffsetX, m_nViewportOffsetY, w, h, pixels.get())) {
        SDL_Log("Screenshot %s: the frame could not be read", name.c_str());
        return false;
    }
    // Blending can leave any alpha in the frame; without this the PNG would show see-through
    // areas.
    for (size_t i = 3; i < rowBytes * size_t(h); i += 4) pixels[i] = 255;
    // The frame is read bottom-up; the file runs top-down.
    for (int top = 0, bottom = h - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(&pixels[size_t(top) * rowBytes], &pixels[size_t(top + 1) * rowBytes],
                         &pixels[size_t(bottom) * rowBytes]);

    std::vector<uint8_t> encoded;
    // One filter for every row: trying all five on each row costs more than it saves in size.
    stbi_write_force_png_filter = 4;
    // The fastest deflate: the picture is taken inside a frame, and its size matters less.
    stbi_write_png_compression_level = 1;
    if (stbi_write_png_to_func(AppendStb, &encoded, w, h, 4, pixels.get(), int(rowBytes)) == 0) return false;
    // The raw frame is no longer needed, so its memory goes before the encoded data is copied a
    // second time.
    pixels.reset();
    CByteWriter png;
    const CTextString version = GetVersionString();
    if (!AddComment(encoded, std::string_view(version.c_str(), size_t(version.GetLength())), png)) return false;

    CAtomicFile file;
    FILE* f = file.Open(dimmResolvePath(name.c_str()));
    // The order matters: Commit is reached only when the file opened and every byte was written,
    // so a short write is never committed.
    if (f == nullptr || std::fwrite(png.Data().data(), 1, png.Size(), f) != png.Size() || !file.Commit()) {
        SDL_Log("Screenshot %s could not be written", name.c_str());
        return false;
    }
    return true;
}

bool CDisplayMode::CaptureBitmap(std::vector<uint8_t>& bitmap, const CRectangle& rect, uint32_t& size, int factor) {
    return CaptureBitmapScaled(bitmap, rect, size, factor);
}

// Averages blocks of factor by factor pixels into a 24-bit BMP. The outputs are emptied first and
// filled only at the very end, so each failure leaves an empty bitmap and a size of 0.
bool CDisplayMode::CaptureBitmapScaled(std::vector<uint8_t>& bitmap, const CRectangle& rect, uint32_t& size,
                                       int factor) {
    bitmap.clear();
    size = 0;
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    if (factor <= 0 || width <= 0 || height <= 0) return false;
    const int columns = width / factor, rows = height / factor;
    if (columns == 0 || rows == 0) return false;
    // BMP rows are padded to a multiple of 4 bytes. Three columns take 9 bytes and get 3 more;
    // four columns take 12, and the outer modulo turns the 4 into 0.
    const int padding = (4 - (3 * columns) % 4) % 4;
    const uint32_t rowSize = uint32_t(3 * columns + padding);
    // 54 is the 14-byte file header plus the 40-byte info header, which is also the offset of the
    // pixels written below.
    const uint32_t total = uint32_t(rows) * rowSize + 54;

    CByteWriter w;
    w.U8('B');
    w.U8('M');
    w.U32(total);
    w.U16(0);
    w.U16(0);
    w.U32(54);
    w.U32(40);
    w.I32(columns);
    w.I32(rows);
    w.U16(1);
    w.U16(24);
    w.U32(0);
    w.U32(0);
    w.I32(0);
    w.I32(0);
    w.U32(16777216);
    w.U32(0);

    RenderDisable(kRenderTexture2D);
    const size_t rowBytes = size_t(width) * 4;
    std::unique_ptr<uint8_t[]> pixels(new (std::nothrow) uint8_t[rowBytes * size_t(height)]);
    if (!pixels) return false;
    // Drawable pixels count from the viewport's corner, and the read from the bottom.
    const int readX = m_nViewportOffsetX + rect.left;
    // Turns the top-down rectangle into a bottom-up origin. With a drawable height of 600, no
    // offset and a rectangle from 100 to 300, the read starts at 300 and covers 200 rows.
    const int readY = m_nViewportOffsetY + m_nDrawableHeight - rect.bottom;
    if (!RenderReadPixels(readX, readY, width, height, pixels.get())) return false;

    // A positive BMP height means bottom-up rows, the order in which the frame was read, so no
    // flip is needed. Rows left over by the division are dropped from the top of the picture.
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const int x0 = c * factor;
            // The last column also takes the pixels left over by the division: a width of 10 with
            // factor 3 gives blocks of 3, 3 and 4.
            const int blockWidth = c == columns - 1 ? width - factor * (columns - 1) : factor;
            uint32_t sum[3] = {};
            for (int y = r * factor; y < (r + 1) * factor; ++y) {
                const uint8_t* p = &pixels[size_t(y) * rowBytes + size_t(x0) * 4];
                for (int x = 0; x < blockWidth; ++x, p += 4) {
                    sum[0] += p[0];
                    sum[1] += p[1];
                    sum[2] += p[2];
                }
            }
            // Divides by the block's real pixel count, since the last column can be wider than
            // factor.
            const uint32_t n = uint32_t(factor) * uint32_t(blockWidth);
            // BMP wants blue, green, red, while the pixels read are in red, green, blue order.
            w.U8(uint8_t(sum[2] / n));
            w.U8(uint8_t(sum[1] / n));
            w.U8(uint8_t(sum[0] / n));
        }
        w.Zeros(size_t(padding));
    }
    bitmap = w.Take();
    size = total;
    return true;
}
