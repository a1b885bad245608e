/*
 * Opens, tests, writes and deletes files named by virtual paths. Opening an install:/ path tries
 * the assets of mounted archives before real files, while the other functions work on the file
 * system alone. Saving a resource checks the path, creates the folder, replaces the file and then
 * rescans, in that order. Folder creation and file replacement share one stored error code that a
 * later success does not reset, so clear it before an operation whose reason matters.
 */
#include <SDL_log.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/fault_points.h"
#include "platform/folder_listing.h"
#include "platform/name_match.h"
#include "platform/path_resolver.h"
#include "resources/catalog/catalog_state.h"
#include "resources/catalog/dlc_registry.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/names/resource_helpers.h"

using namespace catalog;

namespace {

// The reason of the last write or folder creation that failed.
int g_nLastWriteError = 0;

// The asset at "dir/name.ext" as a window onto its archive; compressed entries have no window.
bool OpenAssetWindow(const std::string& path, CFileRecord& out) {
    // The last dot counts only behind the last slash: lang/en_US/intro.bik splits into lang/en_US,
    // intro and bik, while a.b/readme has no extension and is refused.
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
    const std::string_view dir = slash == std::string::npos ? std::string_view() : std::string_view(path).substr(0, slash);
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const int index = FindAsset(dir, std::string_view(path).substr(nameStart, dot - nameStart),
                                std::string_view(path).substr(dot + 1));
    if (index < 0) return false;
    const SAsset& asset = State().m_assets[size_t(index)];
    if (asset.m_nMethod != 0) {
        SDL_Log("%s is compressed in its archive and cannot be opened as a file", path.c_str());
        return false;
    }
    const SZipArchive& zip = State().m_zips[size_t(asset.m_nArchive)];
    out = zip.m_file;
    out.m_nBaseOffset = asset.m_nOffset;
    out.m_nSize = asset.m_nSize;
    return out.IsOpen();
}

bool OpenRealFile(const std::string& virtualPath, CFileRecord& out) {
    const std::string real = RealPath(virtualPath);
    if (!RealFileExists(real)) return false;
    return dimmCreateFileMapping(real.c_str(), out);
}

bool HasWildcard(std::string_view text) { return text.find_first_of("*?") != std::string_view::npos; }

}  // namespace

bool dimmOpenFile(const char* path, CFileRecord& out) {
    out = CFileRecord();
    if (!path) return false;
    // The first hit wins. With language de_DE, install:/a.txt is tried as the assets
    // lang/de_DE/a.txt, lang/en_US/a.txt and a.txt, then as real files in the same two language
    // folders, in home:/dlc and last in install:/ itself.
    if (strncasecmp(path, "install:/", 9) != 0) return OpenRealFile(path, out);
    const std::string rest = path + 9;
    const std::string language = State().m_language;
    if (!language.empty() && OpenAssetWindow("lang/" + language + "/" + rest, out)) return true;
    if (OpenAssetWindow("lang/en_US/" + rest, out)) return true;
    if (OpenAssetWindow(rest, out)) return true;
    if (!language.empty() && OpenRealFile("install:/lang/" + language + "/" + rest, out)) return true;
    if (OpenRealFile("install:/lang/en_US/" + rest, out)) return true;
    if (OpenRealFile("home:/dlc/" + rest, out)) return true;
    return OpenRealFile("install:/" + rest, out);
}

// A file that exists just as an archive asset gives false. Wildcards work in the last path piece
// alone, and a folder that matches the pattern does not count.
bool dimmFileExists(const char* pathOrPattern) {
    if (!pathOrPattern || !*pathOrPattern) return false;
    const std::string resolved = ResolveVirtual(pathOrPattern);
    const size_t slash = resolved.rfind('/');
    const std::string namePart = slash == std::string::npos ? resolved : resolved.substr(slash + 1);
    if (!HasWildcard(namePart)) {
        if (namePart == "." || namePart == "..") return false;
        return RealFileExists(RealPath(pathOrPattern));
    }
    const std::string folder = RealPath(slash == std::string::npos ? "." : (slash == 0 ? "/" : resolved.substr(0, slash)));
    std::vector<platform::FolderEntry> entries;
    if (!platform::ListFolder(folder, entries)) return false;
    for (const platform::FolderEntry& e : entries)
        if (!e.isFolder && platform::MatchesWildcard(namePart, e.name)) return true;
    return false;
}

bool dimmCreatePath(const char* path) {
    if (!path || !*path) return false;
    std::string resolved = RealPath(path);
    for (char& c : resolved)
        if (c == '\\') c = '/';
    auto make = [](const std::string& folder) {
        if (::mkdir(folder.c_str(), 0777) == 0) {
            platform::ForgetListings(folder);
            return true;
        }
        // errno is saved before stat can change it. An existing folder counts as made; when
        // something else holds the name, ENOTDIR is recorded in place of EEXIST.
        const int error = errno;
        struct stat st;
        if (error == EEXIST && ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
        g_nLastWriteError = error == EEXIST ? ENOTDIR : error;
        return false;
    };
    // Starts at 1 so that a leading slash does not ask for a folder with an empty name. /a/b/
    // makes /a and /a/b, and the last call, without the trailing slash, finds /a/b already there.
    for (size_t i = 1; i < resolved.size(); ++i)
        if (resolved[i] == '/' && !make(resolved.substr(0, i))) return false;
    while (resolved.size() > 1 && resolved.back() == '/') resolved.pop_back();
    return make(resolved);
}

// A file that is already gone counts as deleted; a folder is refused. lstat looks at a link
// itself, which is also what unlink removes.
bool dimmDeleteFile(const char* path) {
    if (!path) return false;
    const std::string real = RealPath(path);
    struct stat st;
    if (::lstat(real.c_str(), &st) != 0) return errno == ENOENT || errno == ENOTDIR;
    if (S_ISDIR(st.st_mode)) return false;
    if (!(st.st_mode & S_IWUSR)) ::chmod(real.c_str(), st.st_mode | S_IWUSR);
    const bool ok = ::unlink(real.c_str()) == 0 || errno == ENOENT;
    platform::ForgetListings(real);
    return ok;
}

bool dimmDeleteFolder(const char* path) {
    if (!path) return false;
    const std::string real = RealPath(path);
    std::vector<platform::FolderEntry> entries;
    if (platform::ListFolder(real, entries)) {
        for (const platform::FolderEntry& e : entries) {
            // Subfolders are left alone, so rmdir then fails on the folder that is not empty and
            // the result is false, with the plain files already gone.
            if (e.isFolder) continue;
            if (!dimmDeleteFile((real + "/" + e.name).c_str())) return false;
        }
    }
    const bool ok = ::rmdir(real.c_str()) == 0 || errno == ENOENT;
    platform::ForgetListings(real);
    return ok;
}

namespace catalog {

// Writes bytes through a temporary file beside the target and renames it over the target.
bool WriteFileReplacing(const std::string& realPath, const void* bytes, size_t size) {
    // The temporary name lies in the same folder, so the rename normally stays inside one file
    // system and the old file remains whole until then.
    const std::string temp = realPath + ".tmp";
    if (const int fault = platform::CheckFaultPoint(platform::kFaultWrite, realPath.c_str()); fault != 0) {
        g_nLastWriteError = fault;
        return false;
    }
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) {
        g_nLastWriteError = errno;
        return false;
    }
    // The first failure's reason is the one a player is told (a full disk, a folder without rights).
    int error = 0;
    const auto step = [&error](bool done) {
        if (!done && error == 0) error = errno != 0 ? errno : EIO;
        return done;
    };
    // Cleared so that a short write that sets no errno is recorded as EIO and not as some older
    // error.
    errno = 0;
    bool ok = step(size == 0 || std::fwrite(bytes, 1, size, f) == size);
    // step stands left of && so that each call runs even after a failure; otherwise a failed write
    // would leave the file open. fsync comes before the rename so that the target is not replaced
    // by data still waiting to reach the disk.
    ok = step(std::fflush(f) == 0) && ok;
    ok = step(::fsync(fileno(f)) == 0) && ok;
    ok = step(std::fclose(f) == 0) && ok;
    if (ok) ok = step(std::rename(temp.c_str(), realPath.c_str()) == 0);
    if (!ok) {
        std::remove(temp.c_str());
        g_nLastWriteError = error;
    }
    platform::ForgetListings(realPath);
    return ok;
}

}  // namespace catalog

int dimmLastWriteError() { return g_nLastWriteError; }

void dimmClearLastWriteError() { g_nLastWriteError = 0; }

// A refused name returns before the folder is made. A negative size writes an empty file, and the
// rescan runs only after a successful write.
bool dimmWriteResourceFile(const char* folder, const char* name, int type, const void* bytes, int size) {
    if (!folder || !name) return false;
    std::string path;
    if (!ResourceFilePath(folder, name, type, path)) return false;
    if (!dimmCreatePath(folder)) {
        SDL_Log("can't create %s", dimmResolvePath(folder));
        return false;
    }
    if (!WriteFileReplacing(RealPath(path), bytes, size_t(size > 0 ? size : 0))) {
        SDL_Log("can't write %s", RealPath(path).c_str());
        return false;
    }
    dimmScanFolders(name, dimmTypeToExtension(type));
    return true;
}

bool dimmDeleteResourceFile(const char* folder, const char* name, int type) {
    if (!folder || !name) return false;
    std::string path;
    if (!ResourceFilePath(folder, name, type, path)) return false;
    dimmCreatePath(folder);
    return dimmDeleteFile(path.c_str());
}

// Returns 0 when no archive is marked as failed or no pack fits, -1 when the archive's name lacks
// a slash or a dot, else the pack's 1-based record number. dlc/pack1.bif gives the title pack1,
// compared with case; among equal names the last record wins.
int dimmMissingArchiveDlc() {
    const SState& s = State();
    if (s.m_nFailedArchive < 0 || size_t(s.m_nFailedArchive) >= s.m_keyArchives.size()) return 0;
    const std::string name = s.m_keyArchives[size_t(s.m_nFailedArchive)].m_pName;
    const size_t slash = name.rfind('/');
    const size_t dot = name.rfind('.');
    if (slash == std::string::npos || dot == std::string::npos) return -1;
    const std::string title = dot > slash ? name.substr(slash + 1, dot - slash - 1) : std::string();
    int found = 0;
    for (int i = 1; i <= DlcRegistry().GetCount(); ++i)
        if (title == DlcRegistry().GetRecord(i)->m_sName.c_str()) found = i;
    return found;
}
