// The catalog's side of the archive index: reading index files into the registry and mapping a
// resource's bytes out of the archive its locator names.
#include <SDL_log.h>
#include <cstring>
#include <string>

#include "resources/catalog/archive_index.h"
#include "resources/catalog/catalog_state.h"
#include "resources/objects/resource.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/objects/resource_factory.h"
#include "resources/names/resource_helpers.h"

using namespace catalog;

namespace {

// Archive names from an index become paths under "install:/": anything else is refused, and the
// archive can then never be opened.
const char* ArchiveName(const std::string& name, std::string_view source) {
    // A refused name still fills its place in the list. Locators name an archive by its position,
    // so leaving the entry out would shift every archive after it.
    if (!IsSafeRelativePath(name)) {
        SDL_Log("%.*s: refused archive name \"%s\"", int(source.size()), source.data(), name.c_str());
        return Intern("");
    }
    return Intern(name);
}

}  // namespace

int dimmGetKeyArchiveCount() { return int(State().m_keyArchives.size()); }

// Replaces the list of archives and adds the index's resources to the registry. When the index
// can't be opened or read, or lists nothing, the list and the registry stay as they were, and
// m_keyFileProblem tells why; it is cleared at the start of each call.
void dimmLoadKeyFile(const char* virtualPath) {
    CFileRecord file;
    CViewRecord view;
    SState& s = State();
    s.m_keyFileProblem.clear();
    if (!virtualPath || !dimmOpenFile(virtualPath, file) || !dimmMapView(file, 0, 0, view)) {
        // The file may have opened and only the mapping failed, so it is closed here just in that
        // case.
        if (file.IsOpen()) dimmCloseFileRecord(file);
        SDL_Log("can't open hollin.key!!\n");
        s.m_keyFileProblem = std::string("can't open ") + (virtualPath ? virtualPath : "the archive index");
        return;
    }
    CArchiveIndex index;
    std::string error;
    const EArchiveReadResult result =
        index.Read({view.Data(), view.m_nSize}, virtualPath, &error);
    // The index holds its own copies of the names and entries, so the mapping can go before the
    // result is looked at, and one clean-up serves success and failure.
    dimmUnmapView(view);
    dimmCloseFileRecord(file);
    if (result != EArchiveReadResult::Ok) {
        // The reader's error names the index and the byte offset.
        SDL_Log("%s ignored: %s", virtualPath, error.c_str());
        s.m_keyFileProblem = error;
        return;
    }
    if (index.m_archives.empty() && index.m_resources.empty()) {
        s.m_keyFileProblem = std::string(virtualPath) + " lists no archive and no resource";
        return;
    }
    s.m_keyArchives.clear();
    s.m_keyArchives.resize(index.m_archives.size());
    for (size_t i = 0; i < index.m_archives.size(); ++i)
        s.m_keyArchives[i].m_pName = ArchiveName(index.m_archives[i].m_name, virtualPath);
    // Room for all new entries is made once, so that the registry need not grow again and again
    // while the loop appends.
    s.m_registry.reserve(s.m_registry.size() + index.m_resources.size());
    s.m_keys.reserve(s.m_registry.capacity());
    for (const CArchiveIndex::SResource& e : index.m_resources) {
        CResource* r = ResourceFactory().Create(e.m_nType);
        r->m_nType = e.m_nType;
        r->m_pszName = Intern(e.m_name.View());
        r->m_nLocator = int32_t(e.m_nLocator);
        // No zip entry and no folder: the locator alone tells where the bytes are.
        r->m_nZipEntry = -1;
        r->m_nFolder = -1;
        AppendUnsorted(r);
    }
    // Entries were appended without regard to order, so a single sort follows the whole batch
    // instead of one for each entry.
    SortRegistry();
}

// Adds a second index on top of the loaded one: its archives go behind those already listed, and
// its resources are pointed at them. Returns false, with nothing changed, for null data, an index
// that can't be read, or one that lists nothing.
bool dimmAppendKeyFile(const uint8_t* bytes, size_t size, int archiveIndex) {
    if (!bytes) {
        SDL_Log("Null data passed to append key file");
        return false;
    }
    CArchiveIndex index;
    std::string error;
    if (index.Read({bytes, size}, "mod.key", &error) != EArchiveReadResult::Ok) {
        SDL_Log("mod.key refused: %s", error.c_str());
        return false;
    }
    if (index.m_archives.empty() && index.m_resources.empty()) return false;
    SState& s = State();
    // Must be taken before the loop below adds archives: it is the distance by which this index's
    // own archive numbers move.
    const uint32_t before = uint32_t(s.m_keyArchives.size());
    for (const CArchiveIndex::SArchive& a : index.m_archives) {
        SKeyArchive record;
        // The bare name is checked before the mount prefix goes in front: prefix "mods/a" and name
        // "data/x.bif" give "mods/a/data/x.bif". A name that fails goes through ArchiveName, which
        // logs it and keeps its place.
        record.m_pName = IsSafeRelativePath(a.m_name) ? Intern(s.m_mountPrefix.empty() ? a.m_name : s.m_mountPrefix + "/" + a.m_name)
                                                      : ArchiveName(a.m_name, "mod.key");
        s.m_keyArchives.push_back(record);
    }
    BeginBatch();
    for (const CArchiveIndex::SResource& e : index.m_resources) {
        CResource* r = dimmFindResource(e.m_name, e.m_nType, true);
        // The archive number sits in the top 12 bits. With 3 archives already listed, locator
        // 0x00200005 (archive 2) becomes 0x00500005 (archive 5), and the lower 20 bits are left
        // alone.
        const int32_t locator = int32_t(e.m_nLocator + ((before % 4096) << 20));
        // Compares with the old source, so it has to come before the three assignments. Data
        // loaded from another place is released; a resource that already had this very locator
        // keeps its data.
        if (r->m_nZipEntry != -1 || r->m_nFolder != -1 || r->m_nLocator != locator) dimmReleaseData(r);
        r->m_nZipEntry = -1;
        r->m_nFolder = -1;
        r->m_nLocator = locator;
    }
    EndBatch();
    (void)archiveIndex;
    return true;
}

const char* dimmGetKeyFileProblem() { return State().m_keyFileProblem.c_str(); }

// Opens the archive on first use, reads its tables once, then finds the entry and maps its bytes
// into the caller's view. On failure it returns null and leaves the view and the output values
// untouched.
const uint8_t* dimmMapArchiveEntry(uint32_t locator, uint32_t* offset, int* size, int* count, CViewRecord* view) {
    SState& s = State();
    // Set again below only when the archive itself can't be opened; a bad header, table or entry
    // leaves it at -1.
    s.m_nFailedArchive = -1;
    if (!view) return nullptr;  // the mapping lives in the caller's view record
    const uint32_t index = LocatorArchive(locator);
    if (index >= s.m_keyArchives.size()) {
        NoteLoadError("locator " + std::to_string(locator) + " names archive " + std::to_string(index) +
                      ", but the archive index lists " + std::to_string(s.m_keyArchives.size()));
        return nullptr;
    }
    SKeyArchive& archive = s.m_keyArchives[index];
    if (!archive.m_file.IsOpen()) {
        const std::string path = std::string("install:/") + archive.m_pName;
        if (!*archive.m_pName || !dimmOpenFile(path.c_str(), archive.m_file)) {
            s.m_nFailedArchive = int(index);
            NoteLoadError(*archive.m_pName ? std::string("can't open archive ") + archive.m_pName
                                           : "archive " + std::to_string(index) + " of the archive index has a refused name");
            return nullptr;
        }
    }
    std::string error;
    if (!archive.m_bTablesLoaded) {
        CViewRecord header;
        if (!dimmMapView(archive.m_file, 0, CArchiveTables::kHeaderSize, header)) {
            NoteLoadError(std::string(archive.m_pName) + ": too short for an archive");
            return nullptr;
        }
        const bool ok = CArchiveTables::ReadHeader({header.Data(), header.m_nSize}, archive.m_file.Length(),
                                                   archive.m_pName, archive.m_header, &error);
        dimmUnmapView(header);
        if (!ok) {
            NoteLoadError(error);
            return nullptr;
        }
        // An archive without entries has no tables to map. FindEntry then refuses the locator by
        // the header's counts before it reads from the empty span.
        if (archive.m_header.TablesSize() &&
            !dimmMapView(archive.m_file, archive.m_header.m_nTableOffset, archive.m_header.TablesSize(), archive.m_tables)) {
            NoteLoadError(std::string(archive.m_pName) + ": can't map the entry tables");
            return nullptr;
        }
        // Set last, so a header or table that failed is tried again on the next call. The tables
        // stay mapped in the archive's record for later lookups.
        archive.m_bTablesLoaded = true;
    }
    CArchiveTables::SEntry entry;
    if (!CArchiveTables::FindEntry(archive.m_header, {archive.m_tables.Data(), archive.m_tables.m_nSize}, locator,
                                   archive.m_file.Length(), archive.m_pName, entry, &error)) {
        NoteLoadError(error);
        return nullptr;
    }
    // The sizes go out as int, hence the upper limit. A product that is neither zero nor above the
    // limit also keeps the tile size and the count within int.
    if (entry.m_nMappedSize == 0 || entry.m_nMappedSize > uint64_t(INT32_MAX)) {
        NoteLoadError(std::string(archive.m_pName) + ": the data of locator " + std::to_string(locator) +
                      (entry.m_nMappedSize == 0 ? " is empty" : " is too large"));
        return nullptr;
    }
    CViewRecord mapped;
    // Mapped into a local record first, so that a failure leaves the caller's earlier mapping in
    // place. Only afterwards is that one unmapped and replaced.
    if (!dimmMapView(archive.m_file, entry.m_nOffset, entry.m_nMappedSize, mapped)) {
        NoteLoadError(std::string(archive.m_pName) + ": can't map the data of locator " + std::to_string(locator));
        return nullptr;
    }
    dimmUnmapView(*view);
    *view = mapped;
    if (offset) *offset = uint32_t(entry.m_nOffset);
    // For a tile set this is the size of one tile, not of the mapping: 300 tiles of 5120 bytes map
    // 1536000 bytes and give size 5120 and count 300.
    if (size) *size = int(entry.m_nSize);
    if (count) *count = int(entry.m_nCount);
    return mapped.Data();
}
