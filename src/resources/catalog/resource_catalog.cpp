/*
 * Finds resource objects by name and type and settles which of several sources supplies their
 * bytes. The search list is sorted by kind and dimmScanFolders walks it from the front; a later
 * folder takes over the names it also holds, so position in the list is priority. dimmFindResource
 * looks objects up in a hash index and keeps a sorted registry beside it, and dimmLoadRaw fetches
 * bytes from the source last claimed, or else through the archive locator. Everything shares one
 * State(), and resources hold indices into its lists, so a change to the search list has to be
 * followed by a rescan.
 */
#include "resources/catalog/resource_catalog.h"

#include <SDL_log.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>

#include "core/types/format_scratch.h"
#include "core/settings/options_store.h"
#include "platform/folder_listing.h"
#include "platform/name_match.h"
#include "platform/path_resolver.h"
#include "resources/catalog/catalog_state.h"
#include "resources/objects/resource.h"
#include "resources/objects/resource_factory.h"
#include "resources/names/resource_helpers.h"

namespace catalog {

// Never destroyed: the catalog and its resources live until the process ends, and the process
// ends with exit(), after which a destroyed registry would leave its resources unreachable.
SState& State() {
    static SState* state = new SState;
    return *state;
}

// Compares the shared length first, then puts the shorter text first: "AR10" comes before "ar100".
// The binary search in ScanAssets needs the assets sorted in this same order.
int CompareNoCase(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    int c = n ? strncasecmp(a.data(), b.data(), n) : 0;
    if (c != 0) return c;
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

const char* Intern(std::string_view text) { return State().m_interned.Intern(text); }

namespace {
constexpr size_t kTextBlockSize = 64 * 1024;
}  // namespace

// Equal texts give the same pointer, which stays valid until Clear. The table uses open addressing
// with linear probing, and its size is a power of two so that the mask can replace a division.
const char* CTextStore::Intern(std::string_view text) {
    // Keeps the table at most three quarters full, so a probe always meets an empty slot and ends.
    // With 1024 slots, the text after the 768th makes it grow; an empty table grows on the first.
    if ((m_nCount + 1) * 4 > m_slots.size() * 3) Grow();
    const size_t hash = std::hash<std::string_view>()(text);
    const size_t mask = m_slots.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        SSlot& slot = m_slots[i];
        if (slot.m_pText == nullptr) {
            const char* copy = Copy(text);
            slot = SSlot{hash, copy, text.size()};
            ++m_nCount;
            return copy;
        }
        if (slot.m_nHash == hash && std::string_view(slot.m_pText, slot.m_nLength) == text) return slot.m_pText;
    }
}

// Adds no table entry, so two copies of one text have different pointers; only results of Intern
// can be compared by address.
const char* CTextStore::Copy(std::string_view text) {
    char* copy = Allocate(text.size() + 1);
    if (!text.empty()) std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = 0;
    return copy;
}

// Hands out bytes from 64 KB blocks that are freed only by Clear. A request that does not fit
// starts a new block and gives up the old one's tail; since requests over 16 KB get their own
// array, that tail is always under 16 KB. Growing the vectors moves only the block pointers, so
// handed-out text stays where it is.
char* CTextStore::Allocate(size_t bytes) {
    if (bytes > kTextBlockSize / 4) {
        m_large.push_back(std::make_unique<char[]>(bytes));
        return m_large.back().get();
    }
    if (m_blocks.empty() || m_nBlockFree < bytes) {
        m_blocks.push_back(std::make_unique<char[]>(kTextBlockSize));
        m_nBlockFree = kTextBlockSize;
    }
    char* at = m_blocks.back().get() + (kTextBlockSize - m_nBlockFree);
    m_nBlockFree -= bytes;
    return at;
}

// Places entries again by their stored hash without comparing texts, as the old table held no
// duplicates. The texts themselves do not move.
void CTextStore::Grow() {
    std::vector<SSlot> old;
    old.swap(m_slots);
    m_slots.resize(old.empty() ? 1024 : old.size() * 2);
    const size_t mask = m_slots.size() - 1;
    for (const SSlot& slot : old) {
        if (slot.m_pText == nullptr) continue;
        size_t i = slot.m_nHash & mask;
        while (m_slots[i].m_pText != nullptr) i = (i + 1) & mask;
        m_slots[i] = slot;
    }
}

void CTextStore::Clear() {
    // Swapping with an empty vector gives the memory back, which clear() would keep.
    std::vector<SSlot>().swap(m_slots);
    m_nCount = 0;
    m_blocks.clear();
    m_large.clear();
    m_nBlockFree = 0;
}

// Packs the name into one integer with its first character in the highest byte, so comparing
// integers orders names as comparing their bytes would. ASCII capitals are lowered first: "AB" and
// "ab" both begin 0x6162. That makes look-ups ignore case.
SRegistryKey KeyOf(const CResourceName& name, int type) {
    uint64_t key = 0;
    const char* bytes = name.Bytes();
    for (int i = 0; i < CResourceName::kLength; ++i) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
        key = (key << 8) | c;
    }
    return {key, type};
}

std::string ResolveVirtual(std::string_view path) {
    const SState& s = State();
    // Dropping five characters keeps the slash: with the root "/data", "home:/sounds" becomes
    // "/data/sounds".
    if (path.substr(0, 6) == "home:/") return s.m_homeRoot + std::string(path.substr(5));
    if (path.substr(0, 9) == "install:/") return s.m_installRoot + std::string(path.substr(8));
    return std::string(path);
}

std::string RealPath(std::string_view virtualPath) {
    std::string absolute;
    // A path that cannot be normalised comes back as it was given, so a message built from it
    // still names something.
    if (!platform::NormalizePath(ResolveVirtual(virtualPath), absolute)) return std::string(virtualPath);
    return platform::ResolvePath(absolute);
}

bool RealFileExists(const std::string& realPath) {
    struct stat st;
    return ::stat(realPath.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// On success the caller owns data and must release it with std::free. On failure data is null and
// size 0.
bool ReadWholeFile(const std::string& realPath, uint8_t*& data, size_t& size) {
    data = nullptr;
    size = 0;
    FILE* f = std::fopen(realPath.c_str(), "rb");
    if (!f) return false;
    struct stat st;
    // Asks the open handle rather than the path, so the size belongs to the file being read.
    // Opening a folder with fopen can succeed on some systems, hence the check for a regular file.
    if (::fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) {
        std::fclose(f);
        return false;
    }
    const size_t length = size_t(st.st_size);
    // malloc(0) may return null, which would make an empty file look like a failure.
    uint8_t* bytes = static_cast<uint8_t*>(std::malloc(length ? length : 1));
    if (!bytes) {
        std::fclose(f);
        return false;
    }
    const size_t got = std::fread(bytes, 1, length, f);
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    // A file that shrank after its size was taken counts as a failure, so no half-filled buffer
    // gets out.
    if (failed || got != length) {
        std::free(bytes);
        return false;
    }
    data = bytes;
    size = length;
    return true;
}

// Builds folder, slash, name, dot and extension, still as a virtual path. The name is checked
// first because it comes from data and could otherwise lead out of the folder; on refusal out is
// left untouched.
bool ResourceFilePath(std::string_view folder, std::string_view name, int type, std::string& out) {
    if (!IsSafeFileName(name)) {
        SDL_Log("refused resource name \"%.*s\": it holds path pieces", int(name.size()), name.data());
        return false;
    }
    out.assign(folder);
    out += '/';
    out += name;
    out += '.';
    out += dimmTypeToExtension(type);
    return true;
}

size_t CRegistryIndex::Hash(const SRegistryKey& key) {
    // MurmurHash3's finaliser: names differ mostly in their last characters, and every bit must
    // reach the low bits the table uses.
    uint64_t h = key.m_nName ^ (uint64_t(uint32_t(key.m_nType)) * 0x9E3779B97F4A7C15ull);
    // A multiplication carries only upwards, so each shift folds the high bits back down before
    // the next step.
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 33;
    return size_t(h);
}

// Stops at the first empty slot. This holds because entries are not removed one by one and Insert
// keeps a quarter of the slots free.
CResource* CRegistryIndex::Find(const SRegistryKey& key) const {
    if (m_slots.empty()) return nullptr;
    const size_t mask = m_slots.size() - 1;
    for (size_t i = Hash(key) & mask;; i = (i + 1) & mask) {
        const SSlot& slot = m_slots[i];
        if (!slot.m_pResource) return nullptr;
        if (slot.m_key == key) return slot.m_pResource;
    }
}

// The first resource under a key stays; a second one with the same key is dropped without notice.
void CRegistryIndex::Insert(const SRegistryKey& key, CResource* resource) {
    if ((m_nCount + 1) * 4 > m_slots.size() * 3) Grow();
    const size_t mask = m_slots.size() - 1;
    for (size_t i = Hash(key) & mask;; i = (i + 1) & mask) {
        SSlot& slot = m_slots[i];
        if (!slot.m_pResource) {
            slot.m_key = key;
            slot.m_pResource = resource;
            ++m_nCount;
            return;
        }
        if (slot.m_key == key) return;
    }
}

void CRegistryIndex::Grow() {
    std::vector<SSlot> old;
    old.swap(m_slots);
    m_slots.resize(old.empty() ? 1024 : old.size() * 2);
    // Insert counts the entries again as it places them. It cannot come back into Grow here, as
    // the doubled table starts less than half full.
    m_nCount = 0;
    for (const SSlot& slot : old)
        if (slot.m_pResource) Insert(slot.m_key, slot.m_pResource);
}

void CRegistryIndex::Clear() {
    std::vector<SSlot>().swap(m_slots);
    m_nCount = 0;
}

// While the depth is above zero, dimmFindResource leaves new resources in m_pending instead of the
// sorted registry. Calls may nest, and each needs its EndBatch.
void BeginBatch() { ++State().m_nBatchDepth; }

// Appends at the end without keeping the order, which suits a long run of additions. SortRegistry
// must follow before anything searches or merges the registry by key.
void AppendUnsorted(CResource* resource) {
    SState& s = State();
    const SRegistryKey key = KeyOf(CResourceName(resource->m_pszName), resource->m_nType);
    s.m_made.push_back(resource);
    s.m_registry.push_back(resource);
    s.m_keys.push_back(key);
    s.m_index.Insert(key, resource);
}

// Sorts a list of positions and applies it to both vectors, because m_registry[i] and m_keys[i]
// must describe the same resource. Being stable, it keeps equal keys in the order they were
// appended.
void SortRegistry() {
    SState& s = State();
    std::vector<size_t> order(s.m_registry.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return s.m_keys[a] < s.m_keys[b]; });
    std::vector<CResource*> registry(order.size());
    std::vector<SRegistryKey> keys(order.size());
    for (size_t i = 0; i < order.size(); ++i) {
        registry[i] = s.m_registry[order[i]];
        keys[i] = s.m_keys[order[i]];
    }
    s.m_registry.swap(registry);
    s.m_keys.swap(keys);
}

void EndBatch() {
    SState& s = State();
    // The depth must drop even when nothing is pending, so the decrement comes first. Only the
    // outermost call goes on to merge.
    if (--s.m_nBatchDepth > 0 || s.m_pending.empty()) return;
    std::vector<std::pair<SRegistryKey, CResource*>> pending;
    pending.swap(s.m_pending);
    // Each key is made once (the index finds it afterwards), so the order among equals is moot.
    std::sort(pending.begin(), pending.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // Merge: registered entries first among equals, as inserting one at a time would leave them.
    std::vector<CResource*> registry;
    std::vector<SRegistryKey> keys;
    registry.reserve(s.m_registry.size() + pending.size());
    keys.reserve(registry.capacity());
    size_t i = 0, j = 0;
    // One pass over both sorted lists replaces a shift of the registry for each new name:
    // registered b, d and pending a, c give a, b, c, d.
    while (i < s.m_registry.size() || j < pending.size()) {
        if (j == pending.size() || (i < s.m_registry.size() && !(pending[j].first < s.m_keys[i]))) {
            registry.push_back(s.m_registry[i]);
            keys.push_back(s.m_keys[i]);
            ++i;
        } else {
            registry.push_back(pending[j].second);
            keys.push_back(pending[j].first);
            ++j;
        }
    }
    s.m_registry.swap(registry);
    s.m_keys.swap(keys);
}

void NoteLoadError(std::string text) {
    // Logged before the move, which leaves text without its contents.
    SDL_Log("%s", text.c_str());
    State().m_loadError = std::move(text);
}

}  // namespace catalog

using namespace catalog;

namespace {

const char* MovieFolderName() {
    // Every build of this engine draws through shaders, so the full-size movies are always used.
    return "movies";
}

// Ascending by kind, with entries of one kind left in the order they were added. Resources refer
// to entries by index, so a changed order makes their m_nFolder stale until the next scan.
void SortSearchList() {
    std::stable_sort(State().m_search.begin(), State().m_search.end(),
                     [](const SSearchEntry& a, const SSearchEntry& b) { return a.m_nKind < b.m_nKind; });
}

void AddSearchPath(std::string path, int kind) {
    std::vector<SSearchEntry>& list = State().m_search;
    if (list.size() == list.capacity()) list.reserve(list.size() + 32);
    list.push_back({std::move(path), kind});
}

// The kinds here must match those listed in BuildSearchList and dimmSetLanguage; another kind
// gives an empty path, which a scan skips.
std::string LanguagePath(int kind, const char* code) {
    switch (kind) {
        case 1: return std::string("install:/lang/") + code + "/override";
        case 4: return std::string("install:/lang/") + code + "/fonts";
        case 6: return std::string("install:/lang/") + code + "/sounds";
        case 11: return std::string("install:/lang/") + code + "/" + MovieFolderName();
        default: return {};
    }
}

// Called once per setting. Kinds from 20 upwards put these folders after the home folders (12 to
// 17), so they win over them, and a later setting wins over an earlier one. An empty value uses up
// no number.
void AddOverrideFolder(const char* key, const char* value, void* user) {
    int* count = static_cast<int*>(user);
    std::string path = value ? value : "";
    while (!path.empty() && (path.back() == '/' || path.back() == '\\')) path.pop_back();
    if (path.empty()) return;
    AddSearchPath(std::move(path), 20 + (*count)++);
}

// Where a resource's bytes currently come from changes: drop what it holds.
void Claim(CResource* r, int folder, int zipEntry) {
    // A resource found in one place keeps its loaded bytes through a rescan. One found under
    // entries 2 and 7 is claimed by 2 and then by 7 each time, so its bytes go even though the
    // outcome is the same.
    if (r->m_nFolder != folder || r->m_nZipEntry != zipEntry) {
        dimmReleaseData(r);
        r->m_nFolder = folder;
        r->m_nZipEntry = zipEntry;
    }
}

bool MatchesPattern(const char* pattern, std::string_view text) {
    if (!pattern || (pattern[0] == '*' && pattern[1] == 0)) return true;
    return platform::MatchesWildcard(pattern, text);
}

void ScanAssets(int index, std::string_view directory, const char* namePattern, const char* extensionPattern) {
    SState& s = State();
    if (!s.m_bAssetsSorted) dimmSortAssets();
    // Assets of one directory lie next to each other in the sorted list, so the loop starts at the
    // first and stops when the directory changes.
    auto first = std::lower_bound(s.m_assets.begin(), s.m_assets.end(), directory,
                                  [](const SAsset& a, std::string_view d) { return CompareNoCase(a.m_pDirectory, d) < 0; });
    for (auto it = first; it != s.m_assets.end() && CompareNoCase(it->m_pDirectory, directory) == 0; ++it) {
        if (!MatchesPattern(namePattern, it->m_pName) || !MatchesPattern(extensionPattern, it->m_pExtension)) continue;
        const int type = dimmExtensionToType(it->m_pExtension);
        if (type == 0) continue;
        CResource* r = dimmFindResource(CResourceName(std::string_view(it->m_pName)), type, true);
        // The position in the sorted list is stored as m_nZipEntry and later passed to LoadAsset,
        // so the list must not be reordered while resources hold such positions.
        Claim(r, index, int(it - s.m_assets.begin()));
    }
}

// What ScanFolderEntry needs, passed through VisitFolder's user pointer. realFolder is only
// borrowed and must last for the visit.
struct SFolderScan {
    int index;
    const std::string* realFolder;
    bool everything;
    std::string pattern;
};

void ScanFolderEntry(const char* name, bool isFile, bool, void* user) {
    const SFolderScan& scan = *static_cast<SFolderScan*>(user);
    if (!isFile) return;
    const std::string_view file(name);
    // The last dot separates the type: "a.b.wav" has the title "a.b". A name that starts with its
    // only dot has no title and is skipped.
    const size_t dot = file.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return;
    if (!scan.everything && !platform::MatchesWildcard(scan.pattern, file)) return;
    const int type = dimmExtensionToType(file.substr(dot + 1));
    if (type == 0) return;
    const std::string_view title = file.substr(0, dot);
    // Checked before a CResourceName is made, as the registry key has room for kLength bytes only.
    if (title.size() > size_t(CResourceName::kLength)) {
        SDL_Log("skipping %s/%s: a resource name has at most eight characters", scan.realFolder->c_str(), name);
        return;
    }
    if (!IsSafeFileName(title)) {
        SDL_Log("skipping %s/%s: not a resource name", scan.realFolder->c_str(), name);
        return;
    }
    // The -1 marks a real file, so dimmLoadRaw goes to the folder. ScanAssets runs before the real
    // folder is read, so a real file replaces an asset of the same name there.
    Claim(dimmFindResource(CResourceName(title), type, true), scan.index, -1);
}

void ScanRealFolder(int index, const std::string& realFolder, const char* namePattern, const char* extensionPattern) {
    // Two open patterns skip the matching altogether. Otherwise a missing part becomes a star:
    // "AR*" with no extension pattern gives "AR*.*".
    SFolderScan scan{index, &realFolder, true, {}};
    scan.everything = (!namePattern || std::strcmp(namePattern, "*") == 0) &&
                      (!extensionPattern || std::strcmp(extensionPattern, "*") == 0);
    if (!scan.everything)
        scan.pattern = std::string(namePattern ? namePattern : "*") + "." + (extensionPattern ? extensionPattern : "*");
    platform::VisitFolder(realFolder, ScanFolderEntry, &scan);
}

}  // namespace

// ---- roots, language and search list ----

const char* dimmGetInstallRoot() { return State().m_installRoot.c_str(); }
const char* dimmGetHomeRoot() { return State().m_homeRoot.c_str(); }
const char* dimmGetLanguage() { return State().m_language; }
int dimmGetSearchPathCount() { return int(State().m_search.size()); }

// Either result pointer may be null. The path points into the list and is valid only until the
// list changes.
bool dimmGetSearchPath(int index, const char** path, int* kind) {
    const std::vector<SSearchEntry>& list = State().m_search;
    if (index < 0 || size_t(index) >= list.size()) return false;
    if (path) *path = list[size_t(index)].m_path.c_str();
    if (kind) *kind = list[size_t(index)].m_nKind;
    return true;
}

const char* dimmResolvePath(const char* path) {
    if (!path) return FormatToScratch("");
    return FormatToScratch("%s", ResolveVirtual(path).c_str());
}

namespace catalog {

// The search list of the start-up, for the current language and the "OVERRIDES" settings.
void BuildSearchList(bool withOverrides);

void BuildSearchList(bool withOverrides) {
    SState& s = State();
    s.m_search.clear();
    const char* movies = MovieFolderName();
    // The empty path is skipped by scans, and kind 999 sorts it to the end. Its index is therefore
    // the one dimmScanFolders leaves in m_nSaveSetStamp.
    AddSearchPath("", 999);
    for (int kind = 17; kind >= 12; --kind) {
        static const char* const kHome[] = {"home:/override", "home:/scripts", "home:/sounds",
                                            "home:/portraits", "home:/characters", "home:/movies"};
        AddSearchPath(kHome[kind - 12], kind);
    }
    // The en_US entries rank just below those of the current language (10 under 11, 5 under 6), so
    // English files fill in only where the chosen language has none.
    AddSearchPath(std::string("install:/lang/en_US/") + movies, 10);
    AddSearchPath(std::string("install:/") + movies, 9);
    AddSearchPath("install:/characters", 8);
    AddSearchPath("install:/portraits", 7);
    AddSearchPath("install:/lang/en_US/sounds", 5);
    AddSearchPath("install:/sounds", 3);
    AddSearchPath("install:/scripts", 2);
    AddSearchPath("install:/override", 0);
    for (int kind : {11, 6, 4, 1}) AddSearchPath(LanguagePath(kind, s.m_language), kind);
    if (withOverrides) {
        int count = 0;
        ForEachOptionInSection("OVERRIDES", AddOverrideFolder, &count);
    }
    SortSearchList();
}

}  // namespace catalog

// ---- look-up ----

namespace {

// Where a key goes in the sorted registry (a binary search without data-dependent branches).
size_t LowerBound(const std::vector<SRegistryKey>& keys, const SRegistryKey& key) {
    const SRegistryKey* base = keys.data();
    size_t n = keys.size();
    if (n == 0) return 0;
    // Each round keeps the half that can hold the answer, and the last element is tested after the
    // loop. For 10, 20, 30, 40, 50 and key 35 the base moves to 30, then 40, and stays there: the
    // result is 3.
    while (n > 1) {
        const size_t half = n / 2;
        base = (base[half - 1] < key) ? base + half : base;
        n -= half;
    }
    return size_t(base - keys.data()) + ((*base < key) ? 1 : 0);
}

}  // namespace

// The index also knows resources still waiting in a batch, so a name met twice during a scan gives
// the same object. With create false an unknown name gives null and registers nothing.
CResource* dimmFindResource(const CResourceName& name, int type, bool create) {
    SState& s = State();
    const SRegistryKey key = KeyOf(name, type);
    if (CResource* found = s.m_index.Find(key)) return found;
    if (!create) return nullptr;
    CResource* r = ResourceFactory().Create(type);
    r->m_nType = type;
    // Its own copy: a name new to the registry rarely repeats (only under another type).
    r->m_pszName = s.m_interned.Copy(name.View());
    // -1 in these three means no source yet; a scan or an archive table fills them in later.
    r->m_nLocator = -1;
    r->m_nZipEntry = -1;
    r->m_nFolder = -1;
    // The list that dimmShutdown deletes from, so every new resource must be entered here.
    s.m_made.push_back(r);
    s.m_index.Insert(key, r);
    if (s.m_nBatchDepth > 0) {
        s.m_pending.emplace_back(key, r);
    } else {
        // Both vectors get their entry at the same position, or keys and resources would drift
        // apart.
        const size_t at = LowerBound(s.m_keys, key);
        if (s.m_registry.size() == s.m_registry.capacity()) {
            s.m_registry.reserve(s.m_registry.size() + 16);
            s.m_keys.reserve(s.m_registry.capacity());
        }
        s.m_registry.insert(s.m_registry.begin() + long(at), r);
        s.m_keys.insert(s.m_keys.begin() + long(at), key);
    }
    return r;
}

// True means that the name is registered, not that its bytes can be loaded: forgotten resources
// stay registered.
bool dimmResourceExists(const char* name, int type) {
    return dimmFindResource(CResourceName(name ? name : ""), type, false) != nullptr;
}

int dimmGetLocator(const CResourceName& name, int type) {
    CResource* r = dimmFindResource(name, type, false);
    return r ? r->m_nLocator : -1;
}

// Pending resources count too, so the number is right in the middle of a batch.
int dimmGetRegisteredCount() { return int(State().m_registry.size() + State().m_pending.size()); }

// ---- loading and releasing ----

int dimmGetSaveSetStamp() { return State().m_nSaveSetStamp; }

namespace {
uint64_t g_nLoadCount = 0;
}  // namespace

uint64_t dimmGetLoadCount() { return g_nLoadCount; }

// Tries loaded bytes first, then the asset, the folder and the archive locator. The resource keeps
// what is returned, and the pointer dies with dimmReleaseData.
const uint8_t* dimmLoadRaw(CResource* r) {
    if (!r) return nullptr;
    // Counts requests, including those answered from bytes already in memory.
    ++g_nLoadCount;
    if (r->m_pData) return r->m_pData;
    SState& s = State();
    // Must come before the folder test, since an asset found by a scan has a folder index as well.
    if (r->m_nZipEntry >= 0) {
        if (!LoadAsset(r, r->m_nZipEntry)) return nullptr;
        return r->m_pData;
    }
    // The entry with the empty path cannot supply a file, so a resource marked with it falls
    // through to its archive.
    if (r->m_nFolder >= 0 && size_t(r->m_nFolder) < s.m_search.size() && !s.m_search[size_t(r->m_nFolder)].m_path.empty()) {
        std::string path;
        if (!ResourceFilePath(s.m_search[size_t(r->m_nFolder)].m_path, r->m_pszName, r->m_nType, path)) {
            // ResourceFilePath has logged the refusal.
            s.m_loadError = std::string("refused resource name ") + (r->m_pszName ? r->m_pszName : "");
            return nullptr;
        }
        if (!dimmLoadFileIntoResource(r, path.c_str(), r->m_nFolder, false)) {
            NoteLoadError("can't read " + RealPath(path));
            return nullptr;
        }
        return r->m_pData;
    }
    if (r->m_nLocator != -1) {
        uint32_t offset = 0;
        int size = 0, count = 0;
        const uint8_t* data = dimmMapArchiveEntry(uint32_t(r->m_nLocator), &offset, &size, &count, &r->m_view);
        if (!data) return nullptr;
        r->m_pData = const_cast<uint8_t*>(data);
        r->m_nSize = size;
        r->m_nCount = count;
        // These bytes lie in a mapped view, so release must unmap them and not free them.
        r->m_bOwned = false;
        return r->m_pData;
    }
    // Quietly: a name registered without a source is a normal absence.
    s.m_loadError = std::string("no folder or archive holds ") + (r->m_pszName ? r->m_pszName : "the resource") + "." +
                    dimmTypeToExtension(r->m_nType);
    return nullptr;
}

const char* dimmGetLoadError() { return State().m_loadError.c_str(); }

bool dimmLoadFileIntoResource(CResource* r, const char* virtualPath, int folderIndex, bool stamp) {
    if (!r || !virtualPath) return false;
    // The old bytes go before the read, so a failed read leaves the resource empty rather than
    // with its former content.
    dimmReleaseData(r);
    uint8_t* data = nullptr;
    size_t size = 0;
    if (!ReadWholeFile(RealPath(virtualPath), data, size)) return false;
    if (size > size_t(INT32_MAX)) {
        std::free(data);
        SDL_Log("%s is too large for a resource", virtualPath);
        return false;
    }
    r->m_pData = data;
    r->m_nSize = int(size);
    r->m_nCount = 1;
    r->m_bOwned = true;
    // With stamp the resource is marked as part of the save set, which is how dimmForgetSaveSet
    // finds it.
    r->m_nFolder = stamp ? State().m_nSaveSetStamp : folderIndex;
    return true;
}

// Without copy the resource takes over bytes, which must come from malloc because release calls
// std::free. With copy the caller keeps them; they must not be the resource's own current data,
// which is released before the copying. A failed allocation leaves null data and size 0.
void dimmSetResourceData(CResource* r, void* bytes, int size, bool copy, bool stamp) {
    if (!r) return;
    dimmReleaseData(r);
    uint8_t* data = static_cast<uint8_t*>(bytes);
    if (size < 0) size = 0;
    if (copy && bytes) {
        data = static_cast<uint8_t*>(std::malloc(size_t(size ? size : 1)));
        if (data) std::memcpy(data, bytes, size_t(size));
    }
    r->m_pData = data;
    r->m_nSize = data ? size : 0;
    r->m_nCount = 1;
    r->m_bOwned = data != nullptr;
    r->m_nFolder = stamp ? State().m_nSaveSetStamp : -1;
}

void dimmReleaseData(CResource* r) {
    if (!r || !r->m_pData) return;
    // Parsed data goes first, while the raw bytes it may refer to still exist.
    r->ReleaseParsed();
    if (r->m_bOwned) std::free(r->m_pData);
    else dimmUnmapView(r->m_view);
    // The folder, asset and locator fields stay, so the next dimmLoadRaw fetches the same source
    // again.
    r->m_pData = nullptr;
    r->m_nSize = 0;
    r->m_bOwned = false;
    r->m_bParsed = false;
}

// ---- scanning and forgetting ----

void dimmScanFolders(const char* namePattern, const char* extensionPattern) {
    SState& s = State();
    BeginBatch();
    for (size_t i = 0; i < s.m_search.size(); ++i) {
        // Set before the empty-path check, so after the loop it holds the last index even though
        // that entry is skipped.
        s.m_nSaveSetStamp = int(i);
        const std::string folder = s.m_search[i].m_path;  // a copy: claims may not touch the list, but be safe
        if (folder.empty()) continue;
        const std::string real = RealPath(folder);
        SDL_Log("scanning:(%d) %s\n", int(i), real.c_str());
        // Asset directories carry no prefix: "install:/override" is looked up as "override".
        if (folder.compare(0, 9, "install:/") == 0) ScanAssets(int(i), std::string_view(folder).substr(9), namePattern, extensionPattern);
        ScanRealFolder(int(i), real, namePattern, extensionPattern);
    }
    EndBatch();
}

namespace {

// Resources for which keep is false lose their bytes and claim but remain registered, so pointers
// to them stay good. The locator is kept, which makes an archive's copy current again. Pending
// resources are not visited, so call this outside a batch.
template <typename Predicate>
void ForgetWhere(Predicate keep) {
    for (CResource* r : State().m_registry)
        if (!keep(r)) {
            dimmReleaseData(r);
            r->m_nFolder = -1;
            r->m_nZipEntry = -1;
        }
}

}  // namespace

void dimmForgetFolder(int folderIndex) {
    ForgetWhere([&](CResource* r) { return r->m_nFolder != folderIndex; });
}

void dimmForgetSaveSet() {
    // Copied first because the rescan writes m_nSaveSetStamp anew. The rescan then lets ordinary
    // folders claim the names just given up.
    const int stamp = State().m_nSaveSetStamp;
    ForgetWhere([&](CResource* r) { return r->m_nFolder != stamp; });
    dimmScanFolders("*", "*");
}

void dimmForgetMazeAreas() {
    SState& s = State();
    const int stamp = s.m_nSaveSetStamp;
    for (size_t i = s.m_registry.size(); i-- > 0;) {
        CResource* r = s.m_registry[i];
        if (r->m_nFolder != stamp) continue;
        const CResourceName name = r->GetName();
        // Among save set resources of type 1010, "AR1300" is forgotten while "AR13FD" stays. Those
        // of type 2052 go whatever their name.
        const bool mazeArea = r->m_nType == 1010 && name.StartsWith("AR13") && !name.EqualsText("AR13FD");
        if (mazeArea || r->m_nType == 2052) {
            dimmReleaseData(r);
            r->m_nFolder = -1;
            r->m_nZipEntry = -1;
        }
    }
    SortSearchList();
    dimmScanFolders("*", "*");
}

void dimmReleaseGpuResources() {
    // Only the bytes go; the claim stays, so the next load reads from the same source.
    for (CResource* r : State().m_registry)
        if (r->m_pData && (r->m_nType == 1 || r->m_nType == 1004 || r->m_nType == 1023 || r->m_nType == 1034))
            dimmReleaseData(r);
}

// ---- language ----

void dimmSetLanguage(const char* code) {
    SState& s = State();
    // The code becomes a folder name inside paths. A refused one leaves the current language and
    // its folders as they were.
    if (!code || !IsSafeFileName(code)) {
        SDL_Log("refused language code \"%s\"", code ? code : "");
        return;
    }
    std::snprintf(s.m_language, sizeof s.m_language, "%s", code);
    for (size_t i = s.m_search.size(); i-- > 0;) {
        const int kind = s.m_search[i].m_nKind;
        if (kind != 1 && kind != 4 && kind != 6 && kind != 11) continue;
        // Forgetting works by index, so resources from the old folder are dropped before the entry
        // gets its new path. The kind stays, so the entry keeps its rank.
        dimmForgetFolder(int(i));
        s.m_search[i].m_path = LanguagePath(kind, s.m_language);
    }
    for (SKeyArchive& a : s.m_keyArchives) {
        if (std::strcmp(a.m_pName, "data/voice.bif") != 0) continue;
        // Reopened on next use, from the new language's folder. Views already handed out stay valid.
        dimmUnmapView(a.m_tables);
        dimmCloseFileRecord(a.m_file);
        a.m_file = CFileRecord();
        // Cleared along with the table view, or the next use would take the unmapped tables for
        // loaded ones.
        a.m_bTablesLoaded = false;
    }
    // Type 4 data mapped from an archive has no language folder as its claim, so the loop over the
    // search list did not drop it.
    for (CResource* r : s.m_registry)
        if (r->m_nType == 4) dimmReleaseData(r);
    SortSearchList();
    dimmScanFolders("*", "*");
}

// ---- end ----

void dimmShutdown() {
    // The order matters: resources give up their data and are deleted before the archives close,
    // and the name store is cleared last because m_pszName points into it. Pointers to resources
    // or interned texts held elsewhere are dead afterwards.
    SState& s = State();
    // m_made also holds resources that a batch left pending, which the registry would miss.
    for (CResource* r : s.m_made) {
        dimmReleaseData(r);
        delete r;
    }
    s.m_made.clear();
    CloseArchives();
    s.m_registry.clear();
    s.m_keys.clear();
    s.m_pending.clear();
    s.m_index.Clear();
    s.m_nBatchDepth = 0;
    s.m_search.clear();
    s.m_assets.clear();
    // An empty list counts as sorted.
    s.m_bAssetsSorted = true;
    s.m_mountPrefix.clear();
    s.m_nFailedArchive = -1;
    s.m_keyFileProblem.clear();
    s.m_loadError.clear();
    s.m_nSaveSetStamp = -1;
    s.m_installRoot.clear();
    s.m_homeRoot.clear();
    std::memset(s.m_language, 0, sizeof s.m_language);
    s.m_languages.clear();
    s.m_interned.Clear();
}
