#pragma once

#include <string>
#include <string_view>

// Paths as the engine's data names them, resolved on a file system that tells letter case apart.
//
// Game data names one file "VASTEL.GAM" in one place and "Vastel.gam" in another, as a file system
// that ignores case allows. The platform layer's file calls therefore resolve every path here:
// - A path is first made absolute and normalised lexically: '\\' and '/' both separate, repeated
//   separators merge, "." and ".." are collapsed without looking at the disk.
// - It is then resolved component by component from the root. A component that exists with exactly
//   that name is taken as it is. Otherwise the folder's listing is searched for a name equal to it
//   without regard to case (folded through the engine's UTF-8 case table); when two names there
//   differ only in case, the one first in byte order wins. Names that are not valid UTF-8 match
//   only exactly.
// - From the first component that is found neither way, the rest of the path is kept as given. So
//   a new file or folder keeps the exact case of its name, while an existing one that differs only
//   in case is the one opened, replaced or removed, as on a case-insensitive file system.
// - Folder listings are cached per folder. A cached listing is used while the folder's device,
//   inode and modification time are unchanged; a listing taken within two seconds of the folder's
//   last change is read again next time, since the file system's time stamps are coarse. The
//   platform layer's own create, delete, rename and folder calls drop the listings they affect.
namespace platform {

// The lexical absolute form of a UTF-8 path (relative paths start at the current directory); a
// trailing separator is kept. False for an empty path or when the current directory is unknown.
bool NormalizePath(std::string_view path, std::string& absolute);

// The path to use for a normalised absolute path, by the rules above.
std::string ResolvePath(std::string_view absolute);

// Drops the cached listings that a change at this resolved path affects: its folder's, its own and
// those of everything below it.
void ForgetListings(std::string_view resolved);

}  // namespace platform
