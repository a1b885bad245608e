/*
 * Expands a zlib stream into a buffer that grows up to a size the caller allows, and applies this
 * to wrapped pictures, whose header states that size. Unwrap takes either kind of picture: plain
 * bytes pass through, wrapped ones go to Inflate, which checks the stated size and calls
 * InflateBounded. Errors travel up as text until Unwrap logs them.
 */
#include "resources/catalog/inflate_bounded.h"

#include <SDL_log.h>
#include <zlib.h>

#include <algorithm>

#include "core/types/byte_reader.h"

bool InflateBounded(std::span<const uint8_t> stream, uint32_t limit, std::vector<uint8_t>& out, std::string& error) {
    out.clear();
    z_stream z{};
    if (inflateInit(&z) != Z_OK) {
        error = "zlib cannot start";
        return false;
    }
    z.next_in = const_cast<Bytef*>(stream.data());
    z.avail_in = uInt(std::min<size_t>(stream.size(), UINT32_MAX));
    size_t capacity = std::min<size_t>(limit, 64 * 1024);
    int rc = Z_OK;
    for (;;) {
        // Capacity doubles until it meets the limit: for 200000 it goes 65536, 131072, 200000. A
        // limit of 0 still gets one byte to write to. The output pointer is set again each round
        // because resize may move the buffer.
        out.resize(std::max<size_t>(capacity, 1));
        z.next_out = out.data() + z.total_out;
        z.avail_out = uInt(out.size() - z.total_out);
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc == Z_STREAM_END || (rc != Z_OK && rc != Z_BUF_ERROR)) break;
        if (z.avail_out != 0) break;  // input ran out before the end marker
        if (capacity >= limit) {
            // Full at the limit: the stream may still be done, which a one-byte probe tells.
            uint8_t probe = 0;
            z.next_out = &probe;
            z.avail_out = 1;
            rc = inflate(&z, Z_NO_FLUSH);
            // A probe byte left unwritten means the end marker came with no further output.
            if (rc == Z_STREAM_END && z.avail_out == 1) break;
            rc = Z_DATA_ERROR;
            error = "zlib stream yields more than " + std::to_string(limit) + " bytes";
            inflateEnd(&z);
            out.clear();
            return false;
        }
        capacity = std::min<size_t>(size_t(limit), capacity * 2);
    }
    const size_t produced = z.total_out;
    inflateEnd(&z);
    // Reached with a limit of 0, when the one-byte buffer took a byte.
    if (rc == Z_STREAM_END && produced > limit) {
        error = "zlib stream yields more than " + std::to_string(limit) + " bytes";
        rc = Z_DATA_ERROR;
        out.clear();
        return false;
    }
    if (rc != Z_STREAM_END) {
        error = rc == Z_OK || rc == Z_BUF_ERROR ? "zlib stream ends early" : "zlib stream is broken";
        out.clear();
        return false;
    }
    out.resize(produced);
    return true;
}

namespace compressed_image {

bool Inflate(std::span<const uint8_t> data, std::vector<uint8_t>& out, std::string& error) {
    CByteReader r(data);
    uint32_t size = 0;
    r.Seek(8);
    if (!r.U32(size)) {
        error = "compressed header is cut short";
        return false;
    }
    if (size > kMaxInflatedSize) {
        error = "uncompressed size " + std::to_string(size) + " is over the limit";
        return false;
    }
    return InflateBounded(data.subspan(kHeaderSize), size, out, error);
}

bool Unwrap(std::span<const uint8_t>& bytes, std::vector<uint8_t>& out, const std::string& label) {
    if (!IsCompressed(bytes)) return true;
    std::string error;
    if (!Inflate(bytes, out, error)) {
        SDL_Log("%s: %s", label.c_str(), error.c_str());
        return false;
    }
    // The span now points into out, so out must outlive it and keep its size.
    bytes = out;
    return true;
}

}  // namespace compressed_image
