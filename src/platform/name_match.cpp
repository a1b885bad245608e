/*
 * Matches file names without regard to case by folding both sides to upper case and comparing code
 * points, so one '?' consumes a whole multi-byte character. Text is validated before it is folded,
 * because the case mapping stops early at a broken sequence. Wildcard matching falls back to plain
 * byte equality when either side is invalid.
 */
#include "platform/name_match.h"

#include <vector>

#include "platform/utf8_text.h"
#include "platform/utf16.h"

namespace platform {

namespace {

bool IsValidUtf8(std::string_view text) {
    if (text.empty()) return true;
    // The folding works on NUL-terminated text, so a NUL inside a name would silently cut it
    // short.
    if (text.find('\0') != std::string_view::npos || text.size() > 0x7FFFFFFF) return false;
    return WideFromUtf8(text.data(), static_cast<int>(text.size()), nullptr, 0) > 0;
}

// Folded code points of a valid name.
std::vector<int> FoldedCodePoints(std::string_view name) {
    std::string folded;
    FoldName(name, folded);
    std::vector<int> points;
    const char* cursor = folded.c_str();
    for (int c = Utf8Decode(cursor); c != 0; c = Utf8Decode(cursor)) points.push_back(c);
    return points;
}

}  // namespace

bool FoldName(std::string_view name, std::string& folded) {
    folded.assign(name);
    if (!IsValidUtf8(name)) return false;
    Utf8ToUpperInPlace(folded.data());
    // Replacements can be shorter than their originals, so the string is cut at the new
    // terminator.
    folded.resize(std::char_traits<char>::length(folded.c_str()));
    return true;
}

bool MatchesWildcard(std::string_view pattern, std::string_view name) {
    if (pattern == "*.*" || pattern == "*") return true;
    if (!IsValidUtf8(pattern) || !IsValidUtf8(name)) return pattern == name;
    const std::vector<int> p = FoldedCodePoints(pattern);
    const std::vector<int> n = FoldedCodePoints(name);
    // Greedy match with one back-track point: the last '*' seen.
    size_t pi = 0, ni = 0, starP = std::string_view::npos, starN = 0;
    while (ni < n.size()) {
        if (pi < p.size() && p[pi] == '*') {
            starP = pi++;
            starN = ni;
        } else if (pi < p.size() && (p[pi] == '?' || p[pi] == n[ni])) {
            ++pi, ++ni;
        } else if (starP != std::string_view::npos) {
            // The last '*' takes one more character and matching restarts behind it. For "*.GAM"
            // against "A.B.GAM", the first dot matches, G fails on B, and the retry reaches the
            // second dot.
            pi = starP + 1;
            ni = ++starN;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == '*') ++pi;
    return pi == p.size();
}

}  // namespace platform
