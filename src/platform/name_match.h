#pragma once

#include <string>
#include <string_view>

// File names compared the way the engine's data expects of its file system: without regard to
// letter case, folding through the engine's UTF-8 case table.
namespace platform {

// The upper-case form of a name, for comparisons. False for a name that is not valid UTF-8: such a
// name only ever matches itself exactly.
bool FoldName(std::string_view name, std::string& folded);

// Wildcard match of a whole name: '*' matches any run of characters, '?' exactly one character
// (a code point), everything else matches regardless of case. "*.*" matches every name, also one
// without a dot. A name that is not valid UTF-8 matches only "*", "*.*" or itself.
bool MatchesWildcard(std::string_view pattern, std::string_view name);

}  // namespace platform
