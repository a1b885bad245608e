/*
 * Formats into a temporary string to learn the length, then copies the text with its terminator
 * into a static ring, whose position moves on with each call.
 */
#include "core/types/format_scratch.h"

#include <cstdarg>
#include <cstring>

#include "core/types/text_string.h"

namespace {
constexpr int kRingSize = 32767;
char g_ring[kRingSize];
// Always below kRingSize, so the current position is a valid place in the ring.
int g_position = 0;
}  // namespace

const char* FormatToScratch(const char* format, ...) {
    if (format == nullptr) return g_ring + g_position;
    CTextString text;
    va_list args;
    va_start(args, format);
    text.FormatList(format, args);
    va_end(args);
    int bytes = text.GetLength() + 1;
    if (bytes > kRingSize) return nullptr;
    // A text is never split across the ring's end.
    if (bytes > kRingSize - g_position) g_position = 0;
    char* out = g_ring + g_position;
    std::memcpy(out, text.c_str(), static_cast<size_t>(bytes));
    g_position += bytes;
    // A text ending exactly at the ring's end would otherwise leave the position outside it.
    if (g_position == kRingSize) g_position = 0;
    return out;
}
