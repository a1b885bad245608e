/*
 * Turns a path into an absolute one, then finds the on-disk spelling of each component. An exact
 * name costs only an lstat; a miss goes to a cached folder listing keyed by the folder's path and
 * looked up by folded name. The cache is shared by all callers under one mutex and is checked
 * against the folder's current stat data before each use. Code that changes the disk calls
 * ForgetListings with the resolved path, so that stale entries go at once.
 */
#include "platform/path_resolver.h"

#include <dirent.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/name_match.h"

namespace platform {

namespace {

// With a folder changed at second 100, a listing read at second 102 is still racy and one read at
// 103 is not. A racy listing could miss a later change that leaves the same time stamp.
constexpr long long kRacySeconds = 2;

struct FolderListing {
    dev_t device = 0;
    ino_t inode = 0;
    timespec modified{};
    // Starts true so that an entry just created by the map's operator[] is read before its first
    // use.
    bool racy = true;
    std::map<std::string, std::string> byFoldedName;  // folded name -> name on disk
};

// Guards g_listings, and stays held while a folder is read, because the listing is filled in place
// inside the map.
std::mutex g_mutex;
std::unordered_map<std::string, FolderListing> g_listings;

bool SameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool ReadListing(const std::string& folder, const struct stat& info, FolderListing& listing) {
    timespec now{};
    // The clock is read before the scan, and info was taken earlier still. A slow scan can
    // therefore only make the listing look racier, and a change during it shows up as a newer
    // modification time.
    clock_gettime(CLOCK_REALTIME, &now);
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return false;
    listing = FolderListing{};
    listing.device = info.st_dev;
    listing.inode = info.st_ino;
    listing.modified = info.st_mtim;
    listing.racy = info.st_mtim.tv_sec + kRacySeconds >= now.tv_sec;
    std::string folded;
    while (dirent* entry = readdir(dir)) {
        std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        if (!FoldName(name, folded)) continue;
        auto [it, added] = listing.byFoldedName.emplace(folded, name);
        // readdir gives no fixed order, so keeping the smaller name makes the result repeatable:
        // of "Vastel.gam" and "VASTEL.GAM" the latter wins, as 'A' sorts before 'a'.
        if (!added && std::string_view(it->second) > name) it->second = name;
    }
    closedir(dir);
    return true;
}

// The name on disk in folder that equals name without regard to case, or empty.
std::string FindInFolder(const std::string& folder, std::string_view name) {
    std::string folded;
    if (!FoldName(name, folded)) return {};
    struct stat info{};
    // An empty folder string stands for the root, since ResolvePath builds its prefixes without a
    // trailing slash. stat follows links, so a link to a folder can be searched too.
    if (stat(folder.empty() ? "/" : folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return {};
    const std::string key = folder.empty() ? "/" : folder;
    std::lock_guard lock(g_mutex);
    FolderListing& listing = g_listings[key];
    if (listing.racy || listing.device != info.st_dev || listing.inode != info.st_ino ||
        !SameTime(listing.modified, info.st_mtim)) {
        if (!ReadListing(key, info, listing)) {
            // operator[] has already inserted the entry, so a failed read must take it out again.
            g_listings.erase(key);
            return {};
        }
    }
    auto it = listing.byFoldedName.find(folded);
    return it == listing.byFoldedName.end() ? std::string() : it->second;
}

// lstat looks at the link itself, so a dangling symbolic link counts as existing and keeps its
// exact name.
bool Exists(const std::string& path) {
    struct stat info{};
    return lstat(path.c_str(), &info) == 0;
}

}  // namespace

bool NormalizePath(std::string_view path, std::string& absolute) {
    absolute.clear();
    if (path.empty()) return false;
    std::string text(path);
    for (char& c : text)
        if (c == '\\') c = '/';
    if (text[0] != '/') {
        std::vector<char> cwd(256);
        // ERANGE means the buffer is too small, so it doubles until the directory fits; any other
        // error gives up.
        while (getcwd(cwd.data(), cwd.size()) == nullptr) {
            if (errno != ERANGE) return false;
            cwd.resize(cwd.size() * 2);
        }
        text = std::string(cwd.data()) + "/" + text;
    }
    // The parts are views into text, which must not change from here on. For example,
    // "/a/./b//../c/" leaves the parts a and c and yields "/a/c/".
    std::vector<std::string_view> parts;
    std::string_view rest = text;
    while (!rest.empty()) {
        size_t slash = rest.find('/');
        std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            // At the root there is nothing to pop, so "/../a" becomes "/a".
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    for (std::string_view part : parts) {
        absolute += '/';
        absolute += part;
    }
    // One slash is added at most, so the root comes out as "/" and not "//".
    if (absolute.empty() || text.back() == '/') absolute += '/';
    return true;
}

std::string ResolvePath(std::string_view absolute) {
    std::string given(absolute);
    // When the whole path exists as given, no listing is needed. A path that is not absolute is
    // returned unchanged.
    if (given.empty() || given[0] != '/' || Exists(given)) return given;
    const bool trailing = given.size() > 1 && given.back() == '/';
    std::string resolved;
    std::string_view rest = std::string_view(given).substr(1);
    while (!rest.empty()) {
        size_t slash = rest.find('/');
        std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (part.empty()) continue;
        // resolved is empty at the root and never ends in a slash inside the loop, so the join
        // gives exactly one separator.
        std::string candidate = resolved + "/" + std::string(part);
        if (!Exists(candidate)) {
            std::string found = FindInFolder(resolved, part);
            if (found.empty()) {
                // Not there in any case: the rest stays as given.
                resolved = candidate;
                // rest still holds a trailing separator if there was one, so this early return
                // needs no extra handling for it.
                if (!rest.empty()) resolved += "/" + std::string(rest);
                return resolved;
            }
            candidate = resolved + "/" + found;
        }
        resolved = std::move(candidate);
    }
    if (resolved.empty()) resolved = "/";
    if (trailing && resolved.back() != '/') resolved += '/';
    return resolved;
}

void ForgetListings(std::string_view resolved) {
    std::string path(resolved);
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    size_t slash = path.rfind('/');
    // The parent must be spelled as FindInFolder spells its keys: for "/a" it is "/", for "/a/b"
    // it is "/a".
    std::string parent = slash == 0 ? "/" : path.substr(0, slash == std::string::npos ? 0 : slash);
    std::lock_guard lock(g_mutex);
    g_listings.erase(parent);
    // The added slash keeps siblings apart: forgetting "/a/b" drops "/a/b/c" but leaves "/a/bc"
    // cached.
    const std::string below = path + "/";
    for (auto it = g_listings.begin(); it != g_listings.end();) {
        if (it->first == path || it->first.compare(0, below.size(), below) == 0) it = g_listings.erase(it);
        else ++it;
    }
}

}  // namespace platform
