#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Inflates a zlib stream that says it holds at most limit bytes. The output grows as bytes arrive,
// so a false size never costs more memory than the stream really yields. False, with the reason,
// when the stream is broken, ends without its end marker or yields more than the limit.
bool InflateBounded(std::span<const uint8_t> stream, uint32_t limit, std::vector<uint8_t>& out, std::string& error);

// The compressed wrapper of cell animations and mosaics ("BAMC", "MOSC"): the format's letters and
// 'C' in bytes 0-3, a version in 4-7, the uncompressed size in 8-11, then a zlib stream.
namespace compressed_image {

constexpr size_t kHeaderSize = 12;
// Largest picture a wrapper may hold once inflated.
constexpr uint32_t kMaxInflatedSize = 256u << 20;

inline bool IsCompressed(std::span<const uint8_t> data) { return data.size() >= 4 && data[3] == 'C'; }
// The plain format's bytes; false with the reason (short header, broken stream, size over the cap).
bool Inflate(std::span<const uint8_t> data, std::vector<uint8_t>& out, std::string& error);
// A wrapped picture's bytes inflated into out and bytes pointed at them; plain bytes stay as they
// are. False, logged under the label, when the wrapper cannot be inflated.
bool Unwrap(std::span<const uint8_t>& bytes, std::vector<uint8_t>& out, const std::string& label);

}  // namespace compressed_image
