#pragma once

// The catalog's module state, shared by its source files only.

#include <cstdint>
#include <string>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "resources/catalog/archive_index.h"
#include "resources/catalog/mapped_file.h"
#include "resources/names/resource_name.h"

class CResource;

namespace catalog {

struct SSearchEntry {
    std::string m_path;  // virtual folder path; empty for the save set
    int m_nKind = 0;
};

// A file inside a mounted archive.
struct SAsset {
    int m_nArchive = 0;
    const char* m_pDirectory = "";
    const char* m_pName = "";
    const char* m_pExtension = "";
    uint64_t m_nOffset = 0;            // of the stored bytes in the archive file
    uint64_t m_nSize = 0;              // stored (compressed) size
    uint64_t m_nUncompressedSize = 0;
    int m_nMethod = 0;                 // 0 stored, 8 deflated
    uint64_t m_nDirectoryPos = 0;      // the entry's place in the central directory, for inflating
    uint64_t m_nFileNumber = 0;
};

struct SZipArchive {
    const char* m_pName = "";
    std::string m_realPath;
    CFileRecord m_file;
    void* m_pReader = nullptr;  // minizip reader, opened on the first compressed entry
};

// An archive the index lists, opened on first use.
struct SKeyArchive {
    const char* m_pName = "";
    CFileRecord m_file;
    bool m_bTablesLoaded = false;
    CArchiveTables::SHeader m_header;
    CViewRecord m_tables;
};

struct SRegistryKey {
    uint64_t m_nName = 0;  // the name's bytes folded to lower case, first byte highest
    int m_nType = 0;
    bool operator==(const SRegistryKey& o) const { return m_nName == o.m_nName && m_nType == o.m_nType; }
    bool operator<(const SRegistryKey& o) const {
        return m_nType != o.m_nType ? m_nType < o.m_nType : m_nName < o.m_nName;
    }
};

// Exact look-up by name and type beside the sorted registry: scans look up every file they meet,
// in folder order, which is random to the registry. Open addressing; entries are never removed.
class CRegistryIndex {
public:
    CResource* Find(const SRegistryKey& key) const;
    // Keeps the first resource given for a key.
    void Insert(const SRegistryKey& key, CResource* resource);
    void Clear();

private:
    struct SSlot {
        SRegistryKey m_key;
        CResource* m_pResource = nullptr;
    };
    static size_t Hash(const SRegistryKey& key);
    void Grow();
    std::vector<SSlot> m_slots;
    size_t m_nCount = 0;
};

// Lasting copies of texts in blocks that never move, one of each distinct text where they are
// interned: a text costs a copy into a block (and a probe), not an allocation of its own.
class CTextStore {
public:
    const char* Intern(std::string_view text);
    // A lasting copy of its own, in the same blocks, without the look-up that shares copies.
    const char* Copy(std::string_view text);
    void Clear();

private:
    struct SSlot {
        size_t m_nHash = 0;
        const char* m_pText = nullptr;  // null: free
        size_t m_nLength = 0;
    };
    char* Allocate(size_t bytes);
    void Grow();
    std::vector<SSlot> m_slots;
    size_t m_nCount = 0;
    std::vector<std::unique_ptr<char[]>> m_blocks;
    size_t m_nBlockFree = 0;  // bytes left at the end of the last block
    std::vector<std::unique_ptr<char[]>> m_large;  // texts too long to share a block
};

struct SState {
    std::string m_installRoot;
    std::string m_homeRoot;
    char m_language[16] = {};
    // The languages start-up found: folders of install:/lang with a string table.
    std::vector<std::string> m_languages;
    std::vector<SSearchEntry> m_search;
    int m_nSaveSetStamp = -1;

    // Sorted by type, then name; m_keys runs parallel to m_registry.
    std::vector<CResource*> m_registry;
    std::vector<SRegistryKey> m_keys;
    CRegistryIndex m_index;
    // While a scan or an index append runs, new resources wait here for their place in the sorted
    // registry and are merged at its end (the index finds them meanwhile).
    int m_nBatchDepth = 0;
    std::vector<std::pair<SRegistryKey, CResource*>> m_pending;
    // Every resource the registry holds, in the order they were made: shutdown frees them in the
    // order they lie in memory.
    std::vector<CResource*> m_made;

    std::vector<SZipArchive> m_zips;
    std::vector<SAsset> m_assets;
    bool m_bAssetsSorted = true;
    std::vector<SKeyArchive> m_keyArchives;
    std::string m_mountPrefix;
    int m_nFailedArchive = -1;
    // Why the main archive index was not read, and why the last failed load failed: a start-up
    // that cannot go on names them.
    std::string m_keyFileProblem;
    std::string m_loadError;

    CTextStore m_interned;
};

SState& State();

// One lasting copy of each distinct text.
const char* Intern(std::string_view text);
SRegistryKey KeyOf(const CResourceName& name, int type);

// The file-system path of a virtual path, resolved without regard to case.
std::string RealPath(std::string_view virtualPath);
// The file-system form of a virtual path, before case resolution.
std::string ResolveVirtual(std::string_view path);
bool RealFileExists(const std::string& realPath);

void BeginBatch();
void EndBatch();
// Adds a resource made elsewhere (index reading) at the end; SortRegistry puts it in place.
void AppendUnsorted(CResource* resource);
void SortRegistry();

// Orders texts without regard to case; a text that is the start of a longer one comes first. Assets
// are sorted and searched by it.
int CompareNoCase(std::string_view a, std::string_view b);
// The asset of a directory, name and extension (without regard to case), -1 when none.
int FindAsset(std::string_view directory, std::string_view name, std::string_view extension);
// Loads an asset's bytes into the resource: mapped when stored, inflated when compressed.
bool LoadAsset(CResource* resource, int assetIndex);
// The whole file at a real path into malloc'd memory (at least one byte allocated).
bool ReadWholeFile(const std::string& realPath, uint8_t*& data, size_t& size);
// Folder/name.ext of a resource, refusing names with path pieces (logged).
bool ResourceFilePath(std::string_view folder, std::string_view name, int type, std::string& out);

void CloseArchives();
// Logs the reason a load fails and keeps it for dimmGetLoadError.
void NoteLoadError(std::string text);

}  // namespace catalog
