#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The files of a save folder as a load and the save lists read them.
namespace savefiles {

// Bounds for a save folder's files: far above what the game writes.
inline constexpr uint64_t kMaxGameFileBytes = 64u << 20;
inline constexpr uint64_t kMaxWorldMapBytes = 64u << 20;
inline constexpr uint64_t kMaxPictureBytes = 8u << 20;

enum class EReadResult { kRead, kMissing, kRefused };

// The whole file at the virtual path when it is a file no larger than maxBytes (its size is taken
// from the file system before anything is allocated); otherwise why, naming the file by name.
EReadResult ReadBounded(const std::string& virtualPath, const std::string& name, uint64_t maxBytes,
                        std::vector<uint8_t>& out, std::string& error);

}  // namespace savefiles
