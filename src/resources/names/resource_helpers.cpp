/*
 * Rotates bit fields, wraps zlib, copies files, picks clamped random indexes, rounds up to powers
 * of two and checks names that become parts of paths. The functions keep no state of their own
 * between calls. The path check splits its text at slashes and hands the pieces to the file name
 * check.
 */
#include "resources/names/resource_helpers.h"

#include <cstdio>
#include <string>
#include <zlib.h>

#include "core/types/random.h"
#include "platform/path_resolver.h"

namespace {

// C++ leaves a 32-bit shift by 32 or more undefined, so such counts are answered here with 0.
uint32_t ShiftLeft(uint32_t v, unsigned n) { return n >= 32 ? 0 : v << n; }
uint32_t ShiftRight(uint32_t v, unsigned n) { return n >= 32 ? 0 : v >> n; }
uint32_t LowMask(unsigned bits) { return bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1; }

}  // namespace

uint32_t RotateBitsLeft(uint32_t value, unsigned width, unsigned shift) {
    width &= 0xFF;
    shift &= 0xFF;
    if (value == 0 || width == 0 || shift == 0 || shift >= width) return value;
    uint32_t left = ShiftLeft(value, shift);
    // Width 3, shift 1, value 5: 1010 is cut to 010 and the top bit comes round, giving 3. Width
    // 8, shift 1, value 0x81 keeps the bit above the field and gives 0x103.
    if (width < 4) left &= LowMask(width);
    return left | (ShiftRight(value, width - shift) & LowMask(shift));
}

uint32_t RotateBitsRight(uint32_t value, unsigned width, unsigned shift) {
    width &= 0xFF;
    shift &= 0xFF;
    if (value == 0 || width == 0 || shift == 0 || shift >= width) return value;
    return ShiftLeft(value & LowMask(shift), width - shift) | ShiftRight(value, shift);
}

int CompressBuffer(uint8_t* destination, unsigned long* destinationLength, const uint8_t* source,
                   unsigned long sourceLength, int level) {
    // On entry the length is the capacity of the destination.
    uLongf produced = *destinationLength;
    int rc = compress2(destination, &produced, source, sourceLength, level);
    *destinationLength = produced;
    return rc;
}

int UncompressBuffer(uint8_t* destination, unsigned long* destinationLength, const uint8_t* source,
                     unsigned long sourceLength) {
    uLongf produced = *destinationLength;
    int rc = uncompress(destination, &produced, source, sourceLength);
    *destinationLength = produced;
    return rc;
}

bool CopyFileUtf8(const char* sourcePath, const char* destinationPath) {
    std::string from, to;
    if (!sourcePath || !destinationPath || !platform::NormalizePath(sourcePath, from) ||
        !platform::NormalizePath(destinationPath, to))
        return false;
    from = platform::ResolvePath(from);
    to = platform::ResolvePath(to);
    FILE* in = std::fopen(from.c_str(), "rb");
    if (!in) return false;
    const std::string temp = to + ".part";
    FILE* out = std::fopen(temp.c_str(), "wb");
    if (!out) {
        std::fclose(in);
        return false;
    }
    bool ok = true;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0)
        if (std::fwrite(buffer, 1, n, out) != n) { ok = false; break; }
    if (std::ferror(in)) ok = false;
    std::fclose(in);
    // Buffered bytes may only reach the disk at the close, so its result counts too, and the
    // rename must wait for it.
    if (std::fclose(out) != 0) ok = false;
    if (ok) ok = std::rename(temp.c_str(), to.c_str()) == 0;
    if (!ok) std::remove(temp.c_str());
    platform::ForgetListings(to);
    return ok;
}

int RandomBiasedIndex(int n, int base) {
    if (n < 1) return 0;
    // With n = 6 and base = -3, the remainders 0 to 3 all end as index 0.
    int v = base + EngineRand() % n;
    if (v < 0) return 0;
    if (v > n - 1) return n - 1;
    return v;
}

uint32_t NextPowerOfTwo(uint32_t n) {
    // Stopping at 0x80000000 matters: one more shift would make p zero and the loop endless. 5
    // gives 8, and 0 gives 1.
    uint32_t p = 1;
    while (p < n && p < 0x80000000u) p <<= 1;
    return p;
}

bool IsSafeFileName(std::string_view name) {
    if (name.empty() || name == "." || name.find("..") != std::string_view::npos) return false;
    for (char c : name) {
        // Unsigned, so that UTF-8 bytes from 0x80 up are not taken for control bytes where char is
        // signed.
        unsigned char u = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || c == ':' || u < 0x20) return false;
    }
    return true;
}

bool IsSafeRelativePath(std::string_view path) {
    if (path.empty()) return false;
    size_t start = 0;
    while (true) {
        size_t slash = path.find('/', start);
        std::string_view piece = path.substr(start, slash == std::string_view::npos ? path.size() - start : slash - start);
        // A leading, doubled or trailing slash yields an empty piece, which fails here.
        if (!IsSafeFileName(piece)) return false;
        if (slash == std::string_view::npos) return true;
        start = slash + 1;
    }
}
