// ZIP and mod archives through minizip: mounting as sources of resources, extracting, and writing
// a folder tree into an archive.
#include <SDL_log.h>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <strings.h>
#include <sys/stat.h>
#include <time.h>

#include "platform/folder_listing.h"
#include "platform/name_match.h"
#include "platform/path_resolver.h"
#include "resources/catalog/catalog_state.h"
#include "resources/objects/resource.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/names/resource_helpers.h"

using namespace catalog;

namespace catalog {
bool WriteFileReplacing(const std::string& realPath, const void* bytes, size_t size);
}

namespace {

// Longest entry name that is mounted. The name buffer has one byte more for the terminator, and
// dimmMountArchive skips longer names with a log line.
constexpr size_t kMaxEntryName = 4095;
// Extraction takes shorter names than mounting does. A longer one is not written and makes
// dimmUnzipToFolder return false, though the entries after it are still extracted.
constexpr size_t kMaxExtractName = 256;
// Largest entry inflated into memory or extracted; a declared size is never trusted beyond it.
constexpr uint64_t kMaxInflatedSize = 256ull << 20;
// Bounds the memory that mod.key may take while an archive is being mounted.
constexpr uint64_t kMaxModKeySize = 64ull << 20;

// Orders by directory, then name, then extension, ignoring case. dimmSortAssets sorts with it and
// FindAsset searches with it, so a change here changes both; a search under another order than the
// sort would miss entries.
int CompareAssets(const SAsset& a, const SAsset& b) {
    int c = CompareNoCase(a.m_pDirectory, b.m_pDirectory);
    if (c == 0) c = CompareNoCase(a.m_pName, b.m_pName);
    if (c == 0) c = CompareNoCase(a.m_pExtension, b.m_pExtension);
    return c;
}

// Adds an asset from an archive entry name; false when the name gives no asset.
bool AddAsset(int archiveIndex, std::string name, const SAsset& where) {
    // Drops "assets/" wherever it stands, in lower case only: "assets/override/a.bmp" becomes
    // "override/a.bmp". Each pass shortens the name and searches again from its start, so the loop
    // ends.
    for (size_t at; (at = name.find("assets/")) != std::string::npos;) name.erase(at, 7);
    const size_t slash = name.rfind('/');
    const size_t dot = name.rfind('.');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    // The dot has to lie inside the last path part and behind at least one character.
    // "dir.x/readme" has its dot at 3 and its name at 6, and "dir/.cfg" has both at 4, so neither
    // gives an asset. Folder entries such as "dir/" drop out here too.
    if (dot == std::string::npos || dot == 0 || dot <= nameStart) return false;
    std::string directory = slash == std::string::npos ? std::string() : name.substr(0, slash);
    const std::string extension = name.substr(dot + 1);
    SState& s = State();
    // Only bif files are placed below the mount prefix: with the prefix "mymod", "data/a.bif" gets
    // the directory "mymod/data", and "a.bif" gets "mymod".
    if (strcasecmp(extension.c_str(), "bif") == 0 && !s.m_mountPrefix.empty())
        directory = directory.empty() ? s.m_mountPrefix : s.m_mountPrefix + "/" + directory;
    // The caller fills in the offset, sizes and method; this adds the archive and the names. The
    // names are interned because SAsset holds bare pointers, while the strings built here end with
    // the call.
    SAsset asset = where;
    asset.m_nArchive = archiveIndex;
    asset.m_pDirectory = Intern(directory);
    asset.m_pName = Intern(std::string_view(name).substr(nameStart, dot - nameStart));
    asset.m_pExtension = Intern(extension);
    s.m_assets.push_back(asset);
    // Sorting waits until the next FindAsset, so mounting an archive of many entries costs one
    // sort and not one per entry.
    s.m_bAssetsSorted = false;
    return true;
}

// Reads the current entry (opened) into memory, at most limit bytes; checks its CRC at the end.
bool ReadCurrentEntry(unzFile zip, uint64_t declared, uint64_t limit, std::vector<uint8_t>& out) {
    out.clear();
    // Refuses before reserving, so that a false size in the directory cannot ask for a huge block.
    if (declared > limit) return false;
    out.reserve(size_t(declared));
    uint8_t buffer[65536];
    int n;
    while ((n = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0) {
        // The stream may inflate to more than was declared, so the running total is checked
        // against the limit as well.
        if (out.size() + size_t(n) > limit) {
            unzCloseCurrentFile(zip);
            return false;
        }
        out.insert(out.end(), buffer, buffer + n);
    }
    // minizip compares the CRC when an entry read to its end is closed, so the result of closing
    // is part of the check.
    const int closed = unzCloseCurrentFile(zip);
    // A negative n is a read or inflate error. Data shorter or longer than declared fails as well,
    // even when the CRC agrees.
    return n == 0 && closed == UNZ_OK && out.size() == declared;
}

}  // namespace

// Registers an entry whose place is already known. Both sizes get the same value, so it describes
// bytes stored as they are. A name without an extension is dropped silently, as the result of
// AddAsset is not looked at.
void dimmOnArchiveEntry(int archiveIndex, const char* entryName, uint64_t dataOffset, uint64_t size) {
    if (!entryName) return;
    SAsset where;
    where.m_nOffset = dataOffset;
    where.m_nSize = size;
    where.m_nUncompressedSize = size;
    AddAsset(archiveIndex, entryName, where);
}

// Sorts a list of indices instead of the assets themselves, because the old positions are needed
// afterwards to correct the indices that resources hold in m_nZipEntry.
void dimmSortAssets() {
    SState& s = State();
    std::vector<size_t> order(s.m_assets.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // The sort is stable: of entries with equal names the one added first stays first, and that is
    // the one FindAsset returns.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return CompareAssets(s.m_assets[a], s.m_assets[b]) < 0; });
    bool moved = false;
    for (size_t i = 0; i < order.size() && !moved; ++i) moved = order[i] != i;
    // In order already (or none at all): no entry moves, and no resource needs visiting.
    if (!moved) {
        s.m_bAssetsSorted = true;
        return;
    }
    std::vector<SAsset> sorted(order.size());
    std::vector<int> newIndex(order.size());
    for (size_t i = 0; i < order.size(); ++i) {
        sorted[i] = s.m_assets[order[i]];
        // order maps new to old, newIndex old to new. With order {2, 0, 1}, old entry 2 moves to
        // 0, old 0 to 1 and old 1 to 2.
        newIndex[order[i]] = int(i);
    }
    s.m_assets.swap(sorted);
    // Resources keep pointing at the same entries.
    for (CResource* r : s.m_registry)
        if (r->m_nZipEntry >= 0 && size_t(r->m_nZipEntry) < newIndex.size()) r->m_nZipEntry = newIndex[size_t(r->m_nZipEntry)];
    // Resources in m_pending hold entry indices as well and are moved along. A negative index or
    // one past the table is left as it is.
    for (const auto& [key, r] : s.m_pending)
        if (r->m_nZipEntry >= 0 && size_t(r->m_nZipEntry) < newIndex.size()) r->m_nZipEntry = newIndex[size_t(r->m_nZipEntry)];
    s.m_bAssetsSorted = true;
}

int dimmGetAssetCount() { return int(State().m_assets.size()); }

namespace catalog {

// Returns the index of the first matching asset, or -1. The index holds only until the next sort:
// mounting something and searching again may renumber the table. Only the m_nZipEntry of resources
// is corrected then, not an index kept elsewhere.
int FindAsset(std::string_view directory, std::string_view name, std::string_view extension) {
    SState& s = State();
    // The binary search below needs sorted entries, and AddAsset leaves them unsorted.
    if (!s.m_bAssetsSorted) dimmSortAssets();
    SAsset key;
    // A string_view need not end in a zero byte, but the comparison works on C strings. The copies
    // live as long as the key does.
    const std::string d(directory), n(name), e(extension);
    key.m_pDirectory = d.c_str();
    key.m_pName = n.c_str();
    key.m_pExtension = e.c_str();
    auto it = std::lower_bound(s.m_assets.begin(), s.m_assets.end(), key,
                               [](const SAsset& a, const SAsset& b) { return CompareAssets(a, b) < 0; });
    // lower_bound gives the first entry not less than the key, which may be a different one, so
    // equality is tested separately.
    if (it == s.m_assets.end() || CompareAssets(*it, key) != 0) return -1;
    return int(it - s.m_assets.begin());
}

// Gives the resource its bytes in one of two ways: stored entries are mapped from the archive,
// deflated ones are inflated into heap memory. m_bOwned records which it was. Parsing is not done
// here.
bool LoadAsset(CResource* r, int assetIndex) {
    SState& s = State();
    if (assetIndex < 0 || size_t(assetIndex) >= s.m_assets.size()) return false;
    const SAsset& asset = s.m_assets[size_t(assetIndex)];
    // m_nArchive is a position in m_zips, so archives must keep their places there for as long as
    // assets refer to them.
    SZipArchive& zip = s.m_zips[size_t(asset.m_nArchive)];
    const auto fail = [&](const char* what) {
        NoteLoadError(std::string(zip.m_pName) + ": " + what + " " + asset.m_pDirectory + "/" + asset.m_pName + "." +
                      asset.m_pExtension);
        return false;
    };
    // The resource keeps its size as an int, so anything above INT32_MAX would not fit.
    if (asset.m_nSize > uint64_t(INT32_MAX) || asset.m_nUncompressedSize > uint64_t(INT32_MAX))
        return fail("too large:");
    // Method 0 means stored: the bytes in the archive are the resource's bytes, and a view of them
    // is enough.
    if (asset.m_nMethod == 0) {
        if (asset.m_nSize == 0) return fail("empty:");
        if (!dimmMapView(zip.m_file, asset.m_nOffset, asset.m_nSize, r->m_view)) return fail("can't map");
        r->m_pData = r->m_view.Data();
        r->m_nSize = int(asset.m_nSize);
        r->m_nCount = 1;
        // The data belongs to m_view and must not be freed as heap memory.
        r->m_bOwned = false;
        return true;
    }
    // Compressed entries cannot be mapped: they are inflated into memory of the resource's own.
    if (!zip.m_pReader) zip.m_pReader = unzOpen64(zip.m_realPath.c_str());
    // The reader is opened at the first compressed entry and kept until CloseArchives, so later
    // loads need not read the archive's directory again. If opening failed it is null, which the
    // condition below catches.
    unzFile reader = static_cast<unzFile>(zip.m_pReader);
    // This position was noted while mounting and leads straight to the entry, without a search by
    // name.
    unz64_file_pos pos{asset.m_nDirectoryPos, asset.m_nFileNumber};
    std::vector<uint8_t> bytes;
    if (!reader || unzGoToFilePos64(reader, &pos) != UNZ_OK || unzOpenCurrentFile(reader) != UNZ_OK ||
        !ReadCurrentEntry(reader, asset.m_nUncompressedSize, kMaxInflatedSize, bytes) || bytes.empty())
        return fail("can't inflate");
    // The vector is gone when the function returns, so its bytes move to a malloc block that the
    // resource owns.
    uint8_t* data = static_cast<uint8_t*>(std::malloc(bytes.size()));
    if (!data) return false;
    std::memcpy(data, bytes.data(), bytes.size());
    r->m_pData = data;
    r->m_nSize = int(bytes.size());
    r->m_nCount = 1;
    r->m_bOwned = true;
    return true;
}

// Closes the readers that LoadAsset opened and the file records of all archives, then empties both
// lists. m_assets is left alone, and LoadAsset uses m_nArchive without a range check, so no old
// asset may be loaded afterwards.
void CloseArchives() {
    SState& s = State();
    for (SZipArchive& z : s.m_zips) {
        if (z.m_pReader) unzClose(static_cast<unzFile>(z.m_pReader));
        dimmCloseFileRecord(z.m_file);
    }
    s.m_zips.clear();
    for (SKeyArchive& a : s.m_keyArchives) {
        // The tables are unmapped before the file they were mapped from is closed.
        dimmUnmapView(a.m_tables);
        dimmCloseFileRecord(a.m_file);
    }
    s.m_keyArchives.clear();
}

}  // namespace catalog

// Adds the usable entries of an archive to the asset table, hands mod.key to dimmAppendKeyFile and
// at last appends the archive to m_zips. An unusable entry is logged and skipped, and the rest is
// still mounted.
void dimmMountArchive(const char* path, const char* displayName, bool takePrefix) {
    if (!path || !displayName) return;
    SState& s = State();
    if (takePrefix) {
        // The prefix ends at the first dot: "mymod.v2.zip" gives "mymod". Without takePrefix the
        // prefix of an earlier mount stays in force.
        const char* dot = std::strchr(displayName, '.');
        s.m_mountPrefix.assign(displayName, dot ? size_t(dot - displayName) : std::strlen(displayName));
    }
    const std::string real = RealPath(path);
    unzFile zip = unzOpen64(real.c_str());
    if (!zip) {
        SDL_Log("can't open archive %s", real.c_str());
        return;
    }
    // The archive is opened twice: minizip reads the directory, while this record is kept for
    // LoadAsset to map stored entries from.
    CFileRecord file;
    if (!dimmOpenFile(path, file)) {
        unzClose(zip);
        SDL_Log("can't open archive %s", real.c_str());
        return;
    }
    // The archive joins m_zips only at the end, but its assets already carry this index. Nothing
    // may be added to m_zips in between, or they would point at the wrong archive.
    const int archiveIndex = int(s.m_zips.size());
    const size_t assetsBefore = s.m_assets.size();
    std::vector<char> name(kMaxEntryName + 1);
    bool hasModKey = false;
    for (int rc = unzGoToFirstFile(zip); rc == UNZ_OK; rc = unzGoToNextFile(zip)) {
        unz_file_info64 info;
        if (unzGetCurrentFileInfo64(zip, &info, name.data(), uLong(name.size()), nullptr, 0, nullptr, 0) != UNZ_OK) break;
        // minizip cuts a name that doesn't fit the buffer but reports its full length, so the
        // length shows that the name is incomplete.
        if (info.size_filename > kMaxEntryName) {
            SDL_Log("%s: skipping an entry whose name is %lu bytes long", displayName, (unsigned long)info.size_filename);
            continue;
        }
        const std::string entry(name.data(), info.size_filename);
        // Matches only an entry at the top of the archive, in any case; "sub/mod.key" does not
        // count.
        if (strcasecmp(entry.c_str(), "mod.key") == 0) hasModKey = true;
        // Bit 0 of the ZIP flags marks an encrypted entry.
        if (info.flag & 1) {
            SDL_Log("%s: skipping encrypted entry %s", displayName, entry.c_str());
            continue;
        }
        // LoadAsset maps method 0 and inflates the others, so only stored and deflated entries may
        // enter the table.
        if (info.compression_method != 0 && info.compression_method != Z_DEFLATED) {
            SDL_Log("%s: skipping %s, stored with method %lu", displayName, entry.c_str(), (unsigned long)info.compression_method);
            continue;
        }
        // A stored entry is mapped with its compressed size, so both sizes have to be the same
        // number.
        if (info.compression_method == 0 && info.compressed_size != info.uncompressed_size) {
            SDL_Log("%s: skipping %s, its sizes disagree", displayName, entry.c_str());
            continue;
        }
        // The data starts behind the local header, whose extra field may differ from the central
        // directory's: minizip reads the local header and gives the position.
        int method = 0, level = 0;
        // The last argument asks for raw access: only the position of the data is wanted here, not
        // inflated bytes.
        if (unzOpenCurrentFile2(zip, &method, &level, 1) != UNZ_OK) {
            SDL_Log("%s: skipping %s, its local header is broken", displayName, entry.c_str());
            continue;
        }
        // Nothing has been read from the entry yet, so the stream position is the first byte of
        // its data.
        const uint64_t offset = uint64_t(unzGetCurrentFileZStreamPos64(zip));
        unzCloseCurrentFile(zip);
        // Compares with what remains behind the offset, as offset plus size could overflow. In a
        // file of 1000 bytes, data at 900 may be at most 100 long.
        if (offset > file.m_nFileSize || info.compressed_size > file.m_nFileSize - offset) {
            SDL_Log("%s: skipping %s, its data lies outside the archive", displayName, entry.c_str());
            continue;
        }
        unz64_file_pos pos;
        // Kept for LoadAsset, which returns to compressed entries through it.
        unzGetFilePos64(zip, &pos);
        SAsset where;
        where.m_nOffset = offset;
        where.m_nSize = info.compressed_size;
        where.m_nUncompressedSize = info.uncompressed_size;
        where.m_nMethod = int(info.compression_method);
        where.m_nDirectoryPos = pos.pos_in_zip_directory;
        where.m_nFileNumber = pos.num_of_file;
        AddAsset(archiveIndex, entry, where);
    }
    SDL_Log("mounting archive: %s\n", Intern(displayName));
    // The loop has moved the cursor past the entry, so it is looked up again; 2 makes the search
    // ignore case, like the test in the loop.
    if (hasModKey && unzLocateFile(zip, "mod.key", 2) == UNZ_OK) {
        unz_file_info64 info;
        std::vector<uint8_t> key;
        if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) == UNZ_OK &&
            unzOpenCurrentFile(zip) == UNZ_OK && ReadCurrentEntry(zip, info.uncompressed_size, kMaxModKeySize, key))
            dimmAppendKeyFile(key.data(), key.size(), archiveIndex);
        else
            SDL_Log("%s: can't read mod.key", displayName);
    }
    unzClose(zip);
    // From here on LoadAsset can resolve archiveIndex. The open file record goes to the archive
    // and stays open until CloseArchives.
    SZipArchive archive;
    archive.m_pName = Intern(displayName);
    archive.m_realPath = real;
    archive.m_file = file;
    s.m_zips.push_back(std::move(archive));
    (void)assetsBefore;
}

namespace {

// The folder a file of the archive goes to must stay inside the target, links included.
bool InsideFolder(const std::string& root, const std::string& path) {
    // realpath follows links and fails for a path that doesn't exist, so callers create the folder
    // before they ask. A failure counts as outside.
    char* r = ::realpath(root.c_str(), nullptr);
    char* p = ::realpath(path.c_str(), nullptr);
    bool inside = false;
    if (r && p) {
        const size_t n = std::strlen(r);
        // The character behind the common part must end a path component: with the root
        // "/data/mod", "/data/mod/a" passes and "/data/mod2" does not.
        inside = std::strncmp(r, p, n) == 0 && (p[n] == '/' || p[n] == 0);
    }
    std::free(r);
    std::free(p);
    return inside;
}

// Folder entries end in '/', which is taken off so that "a/" is judged as "a". Absolute and empty
// names are refused before that.
bool IsSafeEntryName(const std::string& name) {
    if (name.empty() || name[0] == '/') return false;
    std::string path = name;
    if (path.back() == '/') path.pop_back();
    return IsSafeRelativePath(path);
}

}  // namespace

// Goes on after an entry that fails, so false means that at least one is missing while others may
// have been written. Nothing already written is removed.
bool dimmUnzipToFolder(const char* archivePath, const char* folder) {
    if (!archivePath || !folder) return false;
    unzFile zip = unzOpen64(RealPath(archivePath).c_str());
    if (!zip) return false;
    // The folder has to exist before the entries are handled, since InsideFolder resolves it with
    // realpath.
    if (!dimmCreatePath(folder)) {
        unzClose(zip);
        return false;
    }
    const std::string root = RealPath(folder);
    bool ok = true;
    std::vector<char> name(kMaxExtractName + 1);
    for (int rc = unzGoToFirstFile(zip); rc == UNZ_OK; rc = unzGoToNextFile(zip)) {
        unz_file_info64 info;
        if (unzGetCurrentFileInfo64(zip, &info, name.data(), uLong(name.size()), nullptr, 0, nullptr, 0) != UNZ_OK) {
            ok = false;
            break;
        }
        // The buffer holds no more than kMaxExtractName characters of the name, so a longer one is
        // cut here and serves only for the message below.
        const std::string entry(name.data(), std::min<size_t>(info.size_filename, kMaxExtractName));
        if (info.size_filename > kMaxExtractName || !IsSafeEntryName(entry)) {
            SDL_Log("refused archive entry \"%s\": not a plain relative name", entry.c_str());
            ok = false;
            continue;
        }
        const std::string target = root + "/" + entry;
        if (entry.back() == '/') {
            // The folder is made first and checked afterwards, because only an existing path can
            // be resolved.
            if (!dimmCreatePath(target.c_str()) || !InsideFolder(root, target)) ok = false;
            continue;
        }
        const size_t slash = target.rfind('/');
        const std::string parent = target.substr(0, slash);
        // The name alone is not enough: a folder inside the target may be a link that leads
        // elsewhere. The resolved parent is therefore checked before anything is written to it.
        if (!dimmCreatePath(parent.c_str()) || !InsideFolder(root, parent)) {
            SDL_Log("refused archive entry \"%s\": it leaves %s", entry.c_str(), root.c_str());
            ok = false;
            continue;
        }
        std::vector<uint8_t> bytes;
        if (unzOpenCurrentFile(zip) != UNZ_OK) {
            ok = false;
            continue;
        }
        // The entry is inflated and its CRC checked before the target is touched, so a damaged
        // entry does not replace an existing file.
        if (!ReadCurrentEntry(zip, info.uncompressed_size, kMaxInflatedSize, bytes)) {
            SDL_Log("can't extract %s", entry.c_str());
            ok = false;
            continue;
        }
        SDL_Log("File: %s\n", entry.c_str());
        if (!WriteFileReplacing(target, bytes.data(), bytes.size())) {
            SDL_Log("can't write %s", target.c_str());
            ok = false;
        }
    }
    unzClose(zip);
    // Runs after failures too, since some files may have been written by then.
    dimmScanFolders("*", "*");
    return ok;
}

namespace {

// Reads the whole file into memory and writes it as one entry, dated with the file's modification
// time in local time. If stat fails, the date fields stay zero.
bool AddFileToZip(zipFile zip, const std::string& realFile, const std::string& entryName, int method, int level) {
    uint8_t* data = nullptr;
    size_t size = 0;
    if (!ReadWholeFile(realFile, data, size)) return false;
    zip_fileinfo info{};
    struct stat st;
    if (::stat(realFile.c_str(), &st) == 0) {
        struct tm t;
        localtime_r(&st.st_mtime, &t);
        // struct tm counts years from 1900, so 124 becomes 2024; the month stays 0 to 11, as
        // minizip expects it.
        info.tmz_date = {uInt(t.tm_sec), uInt(t.tm_min), uInt(t.tm_hour), uInt(t.tm_mday), uInt(t.tm_mon),
                         uInt(t.tm_year + 1900)};
    }
    bool ok = zipOpenNewFileInZip64(zip, entryName.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, method, level,
                                    size >= 0xFFFFFFFFull) == ZIP_OK;
    if (ok) ok = size == 0 || zipWriteInFileInZip(zip, data, unsigned(size)) == ZIP_OK;
    // Closing completes the entry, so its failure counts even when the write succeeded.
    if (zipCloseFileInZip(zip) != ZIP_OK) ok = false;
    std::free(data);
    return ok;
}

// Adds a folder and everything below it, with entry names relative to the start and subPath in
// front. It carries on after a failure and returns false at the end.
bool ZipTree(zipFile zip, const std::string& realFolder, const std::string& subPath, const char* pattern,
             int method, int level) {
    std::vector<platform::FolderEntry> entries;
    if (!platform::ListFolder(realFolder, entries)) return false;
    // Makes the order of entries independent of the order in which the file system lists them.
    std::sort(entries.begin(), entries.end(),
              [](const platform::FolderEntry& a, const platform::FolderEntry& b) { return a.name < b.name; });
    bool ok = true;
    for (const platform::FolderEntry& e : entries) {
        // The pattern is tested only while subPath is empty. With "a*" the folder "abc" goes in
        // with all its contents, and a call that starts with a subPath adds everything.
        if (pattern && subPath.empty() && !platform::MatchesWildcard(pattern, e.name)) continue;
        const std::string path = realFolder + "/" + e.name;
        const std::string entryName = subPath.empty() ? e.name : subPath + "/" + e.name;
        if (e.isFolder) {
            // The call stands before "&& ok" so that it still runs after an earlier failure.
            ok = ZipTree(zip, path, entryName, pattern, method, level) && ok;
        } else if (e.isFile) {
            struct stat st;
            // Empty files, and files that can't be examined, are left out without counting as
            // failures. Folders get no entry of their own, so an empty one leaves no trace.
            if (::stat(path.c_str(), &st) != 0 || st.st_size == 0) continue;
            if (!AddFileToZip(zip, path, entryName, method, level)) {
                SDL_Log("can't add %s to the archive", path.c_str());
                ok = false;
            }
        }
    }
    return ok;
}

}  // namespace

// Given an open archive, it only adds to it and leaves closing to the caller. Otherwise it writes
// a new archive under a temporary name and renames it when complete.
bool dimmZipFolder(const char* folder, const char* archivePath, const char* subPath, const char* pattern,
                   int method, int level, void* archive) {
    if (!folder) return false;
    const std::string realFolder = RealPath(folder);
    const std::string sub = subPath ? subPath : "";
    if (archive) return ZipTree(static_cast<zipFile>(archive), realFolder, sub, pattern, method, level);
    if (!archivePath) return false;
    std::vector<platform::FolderEntry> entries;
    if (!platform::ListFolder(realFolder, entries)) return false;
    const bool any = std::any_of(entries.begin(), entries.end(), [&](const platform::FolderEntry& e) {
        return !pattern || platform::MatchesWildcard(pattern, e.name);
    });
    // With nothing to add, the call succeeds without creating an archive, and an existing one
    // stays as it was.
    if (!any) return true;
    const std::string target = RealPath(archivePath);
    // Lies beside the target so that the rename stays within one folder. An existing archive is
    // replaced only by a finished one.
    const std::string temp = target + ".tmp";
    zipFile zip = zipOpen64(temp.c_str(), APPEND_STATUS_CREATE);
    if (!zip) {
        SDL_Log("can't create %s", target.c_str());
        return false;
    }
    bool ok = ZipTree(zip, realFolder, sub, pattern, method, level);
    // zipClose writes the central directory, without which the archive can't be read, so its
    // result decides too.
    if (zipClose(zip, nullptr) != ZIP_OK) ok = false;
    if (ok) ok = std::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) std::remove(temp.c_str());
    platform::ForgetListings(target);
    return ok;
}
