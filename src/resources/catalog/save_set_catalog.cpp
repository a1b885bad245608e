// The in-memory save set on disk, and the copy of cloud saves into the save folders.
#include <SDL_log.h>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "core/types/byte_writer.h"
#include "platform/folder_listing.h"
#include "platform/name_match.h"
#include "resources/catalog/catalog_state.h"
#include "resources/objects/resource.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/names/resource_helpers.h"
#include "resources/catalog/save_set.h"

using namespace catalog;

namespace catalog {
bool WriteFileReplacing(const std::string& realPath, const void* bytes, size_t size);
}

// Builds the whole file in memory and writes it in one go at the end, so a resource that can't be
// compressed leaves the file on disk untouched.
bool dimmWriteSaveSet(const char* virtualPath) {
    if (!virtualPath) return false;
    const SState& s = State();
    CByteWriter out;
    saveset::WriteHeader(out);
    for (CResource* r : s.m_registry) {
        // Membership of the save set is the folder number: only resources carrying the save set's
        // stamp are written.
        if (r->m_nFolder != s.m_nSaveSetStamp || r->m_nType == 1013) continue;
        // A resource without data is logged and left out; the write still goes on and can succeed.
        if (!r->m_pData) {
            SDL_Log("save set: %s.%s has no data to write", r->m_pszName, dimmTypeToExtension(r->m_nType));
            continue;
        }
        const std::string name = std::string(r->m_pszName) + "." + dimmTypeToExtension(r->m_nType);
        if (!saveset::WriteRecord(out, name, {r->m_pData, size_t(r->m_nSize)})) {
            SDL_Log("save set: can't compress %s", name.c_str());
            return false;
        }
    }
    const std::string real = RealPath(virtualPath);
    if (!WriteFileReplacing(real, out.Data().data(), out.Size())) {
        SDL_Log("save set: can't write %s", real.c_str());
        return false;
    }
    return true;
}

namespace {

// The CRecordReader callback for a file; source points to the descriptor. pread may return fewer
// bytes than asked, so the loop goes on until count is met, and a call broken by a signal is
// repeated.
bool ReadFromFile(void* source, uint64_t offset, void* buffer, size_t count) {
    const int fd = *static_cast<const int*>(source);
    auto* bytes = static_cast<uint8_t*>(buffer);
    while (count > 0) {
        const ssize_t got = ::pread(fd, bytes, count, off_t(offset));
        if (got < 0 && errno == EINTR) continue;
        // Zero means the file ended early, for instance because it shrank after its size was
        // taken.
        if (got <= 0) return false;
        bytes += got;
        offset += uint64_t(got);
        count -= size_t(got);
    }
    return true;
}

}  // namespace

bool dimmReadSaveSetImage(const char* virtualPath, saveset::SStagedSet& out, std::string& error, const char* name) {
    out.m_resources.clear();
    if (!virtualPath) return false;
    const std::string real = RealPath(virtualPath);
    const std::string shown = name != nullptr ? name : real;
    const int fd = ::open(real.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = shown + ": " + (errno == ENOENT ? "missing" : std::strerror(errno));
        return false;
    }
    struct stat st;
    // Opening a folder for reading succeeds, so the kind of file has to be asked for separately.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (!ok) {
        error = shown + ": not a file";
    } else if (uint64_t(st.st_size) > saveset::kMaxSetSize + saveset::kSignatureSize) {
        // Its records could not all be taken: refused before any of it is read.
        error = shown + ": " + std::to_string(st.st_size) + " bytes is more than a save set may hold";
        ok = false;
    } else {
        uint8_t signature[saveset::kSignatureSize] = {};
        int source = fd;
        // The size is tested first, so a shorter file is never read. A file of exactly 8 bytes
        // with a good signature is a valid, empty set.
        ok = uint64_t(st.st_size) >= saveset::kSignatureSize && ReadFromFile(&source, 0, signature, sizeof signature) &&
             saveset::HasSignature(signature);
        if (!ok) {
            error = shown + ": no save set (its signature is missing) at byte offset 0";
        } else {
            // The reader keeps the address of source, which therefore has to live as long as the
            // reader does.
            saveset::CRecordReader reader(uint64_t(st.st_size), ReadFromFile, &source, shown);
            ok = saveset::ReadStagedSet(reader, out, error);
        }
    }
    ::close(fd);
    if (!ok) out.m_resources.clear();
    return ok;
}

// Resources are taken in file order, so of two records with the same name and type the later one
// is set last, whereas SStagedSet::Find returns the earlier.
void dimmTakeSaveSet(saveset::SStagedSet&& set) {
    for (saveset::SStagedResource& staged : set.m_resources) {
        const size_t size = staged.m_bytes.size();
        // The catalog takes this buffer over, so it must come from malloc. Asking for at least one
        // byte matters because malloc(0) may return null, which would look like a failure.
        auto* copy = static_cast<uint8_t*>(std::malloc(size == 0 ? 1 : size));
        if (!copy) continue;
        if (size != 0) std::memcpy(copy, staged.m_bytes.data(), size);
        // Swapping with an empty vector frees the staged bytes at once, so only one resource at a
        // time is held twice; clear() would keep the memory.
        std::vector<uint8_t>().swap(staged.m_bytes);
        CResource* r = dimmFindResource(CResourceName(staged.m_title), staged.m_nType, true);
        // Saved and put back around dimmSetResourceData, so the resource keeps its ZIP entry
        // whatever that call does to the field.
        const int zipEntry = r->m_nZipEntry;
        dimmSetResourceData(r, copy, int(size), false, true);
        r->m_nZipEntry = zipEntry;
    }
    set.m_resources.clear();
}

// Works in two steps, staging and then taking, so the catalog is not touched until every record
// has been read.
bool dimmReadSaveSet(const char* virtualPath) {
    saveset::SStagedSet set;
    std::string error;
    if (!dimmReadSaveSetImage(virtualPath, set, error)) {
        SDL_Log("save set refused: %s", error.c_str());
        return false;
    }
    dimmTakeSaveSet(std::move(set));
    return true;
}

// Reads the decimal number in path + ".meta". A null path, a file that can't be opened and text
// that doesn't start with a number all give 0, so a save without a version counts as the oldest.
uint64_t dimmReadMetaVersion(const char* path) {
    if (!path) return 0;
    const std::string metaPath = std::string(path) + ".meta";
    SDL_Log("read meta file: %s", metaPath.c_str());
    FILE* f = std::fopen(RealPath(metaPath).c_str(), "rb");
    if (!f) return 0;
    char text[32] = {};
    const size_t n = std::fread(text, 1, sizeof text - 1, f);
    std::fclose(f);
    text[n] = 0;
    return uint64_t(std::strtoll(text, nullptr, 10));
}

void dimmCopyFromCloud() {
    SDL_Log("dimmCopyFromCloud()");
    std::vector<platform::FolderEntry> entries;
    if (!platform::ListFolder(RealPath("home:/cloudsave"), entries)) return;
    for (const platform::FolderEntry& e : entries) {
        if (!e.isFile || !platform::MatchesWildcard("*.cloud", e.name)) continue;
        const std::string cloudName = e.name;
        const std::string cloudPath = "home:/cloudsave/" + cloudName;
        // "saves_000012.cloud" gives the save name "000012" and the group "saves", hence the
        // folder "home:/saves/000012". Only the first underscore splits: "a_b_c.cloud" gives group
        // "a" and save name "b_c".
        std::string saveName = cloudName.substr(0, cloudName.find('.'));
        const size_t underscore = saveName.find('_');
        if (underscore != std::string::npos) saveName.erase(0, underscore + 1);
        const std::string group = cloudName.substr(0, cloudName.find('_'));
        // Both parts become folder names, so they are checked before the path is built from them.
        if (!IsSafeFileName(group) || !IsSafeFileName(saveName)) {
            SDL_Log("skipping cloud save %s: its name does not give a save folder", cloudName.c_str());
            continue;
        }
        std::string savePath = "home:/" + group + "/" + saveName;
        const uint64_t cloudVersion = dimmReadMetaVersion(cloudPath.c_str());
        const uint64_t localVersion = dimmReadMetaVersion((savePath + "/" + cloudName).c_str());
        SDL_Log("----");
        SDL_Log("cloudName = %s", cloudName.c_str());
        SDL_Log("cloudPath = %s", cloudPath.c_str());
        SDL_Log("saveName = %s", saveName.c_str());
        SDL_Log("savePath = %s", RealPath(savePath).c_str());
        SDL_Log("cloudVersion = %lld", (long long)cloudVersion);
        SDL_Log("localVersion = %lld", (long long)localVersion);
        // A local save counts as present only with both files. If either is missing, the cloud
        // copy goes into the plain folder whatever the versions say.
        if (dimmFileExists((savePath + "/VASTEL.gam").c_str()) && dimmFileExists((savePath + "/VASTEL.sav").c_str())) {
            // Equal versions keep the local save, also when neither side has a version (0 and 0).
            // With local 3 and cloud 5 the copy goes beside it, into
            // "home:/saves/000012_CLOUD_VERSION", and the local save stays as it is. The
            // comparison is signed because the number was parsed as signed.
            if (int64_t(localVersion) >= int64_t(cloudVersion)) continue;
            savePath += "_CLOUD_VERSION";
            saveName += "_CLOUD_VERSION";
        }
        if (!dimmUnzipToFolder(cloudPath.c_str(), savePath.c_str())) {
            SDL_Log("can't copy cloud save %s", cloudName.c_str());
            continue;
        }
        // Written only after the unpacking succeeded, so a failed copy is not recorded as having
        // the cloud's version.
        const std::string metaPath = savePath + "/" + cloudName + ".meta";
        SDL_Log("metaPath = %s", RealPath(metaPath).c_str());
        // The largest 64-bit number has 20 digits, so 32 bytes hold it with its terminator and n
        // is the full length.
        char text[32];
        const int n = std::snprintf(text, sizeof text, "%llu", (unsigned long long)cloudVersion);
        if (!WriteFileReplacing(RealPath(metaPath), text, size_t(n))) SDL_Log("can't write %s", metaPath.c_str());
    }
}
