// The in-memory save set on disk, and the copy of cloud saves into the save folders.
#include <SDL_log.h>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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

bool dimmWriteSaveSet(const char* virtualPath) {
    if (!virtualPath) return false;
    const SState& s = State();
    CByteWriter out;
    saveset::WriteHeader(out);
    for (CResource* r : s.m_registry) {
        if (r->m_nFolder != s.m_nSaveSetStamp || r->m_nType == 1013) continue;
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

bool dimmReadSaveSet(const char* virtualPath) {
    if (!virtualPath) return false;
    const std::string real = RealPath(virtualPath);
    uint8_t* data = nullptr;
    size_t size = 0;
    if (!ReadWholeFile(real, data, size)) return false;
    const std::span<const uint8_t> bytes(data, size);
    if (!saveset::HasSignature(bytes)) {
        std::free(data);
        return false;
    }
    saveset::CRecordReader reader(bytes, real);
    bool ok = true;
    while (ok && !reader.AtEnd()) {
        saveset::SRecord record;
        if (!reader.Next(record)) {
            SDL_Log("save set refused: %s", reader.Error().c_str());
            ok = false;
            break;
        }
        const size_t dot = record.m_name.rfind('.');
        const std::string title = record.m_name.substr(0, dot == std::string::npos ? record.m_name.size() : dot);
        const std::string extension = dot == std::string::npos ? std::string() : record.m_name.substr(dot + 1);
        if (title.size() > size_t(CResourceName::kLength) || !IsSafeFileName(title)) {
            SDL_Log("save set refused: record name \"%s\" at byte offset %zu is no resource name", record.m_name.c_str(),
                    reader.Offset());
            ok = false;
            break;
        }
        const int type = dimmExtensionToType(extension);
        if (type == 0) {
            SDL_Log("save set: skipping %s, an unknown type", record.m_name.c_str());
            continue;
        }
        std::vector<uint8_t> inflated;
        if (!saveset::Inflate(record, inflated)) {
            SDL_Log("save set refused: %s does not inflate", record.m_name.c_str());
            ok = false;
            break;
        }
        uint8_t* copy = static_cast<uint8_t*>(std::malloc(inflated.empty() ? 1 : inflated.size()));
        if (!copy) {
            ok = false;
            break;
        }
        if (!inflated.empty()) std::memcpy(copy, inflated.data(), inflated.size());
        CResource* r = dimmFindResource(CResourceName(title), type, true);
        const int zipEntry = r->m_nZipEntry;
        dimmSetResourceData(r, copy, int(inflated.size()), false, true);
        r->m_nZipEntry = zipEntry;
    }
    std::free(data);
    return ok;
}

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
        std::string saveName = cloudName.substr(0, cloudName.find('.'));
        const size_t underscore = saveName.find('_');
        if (underscore != std::string::npos) saveName.erase(0, underscore + 1);
        const std::string group = cloudName.substr(0, cloudName.find('_'));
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
        if (dimmFileExists((savePath + "/VASTEL.gam").c_str()) && dimmFileExists((savePath + "/VASTEL.sav").c_str())) {
            if (int64_t(localVersion) >= int64_t(cloudVersion)) continue;
            savePath += "_CLOUD_VERSION";
            saveName += "_CLOUD_VERSION";
        }
        if (!dimmUnzipToFolder(cloudPath.c_str(), savePath.c_str())) {
            SDL_Log("can't copy cloud save %s", cloudName.c_str());
            continue;
        }
        const std::string metaPath = savePath + "/" + cloudName + ".meta";
        SDL_Log("metaPath = %s", RealPath(metaPath).c_str());
        char text[32];
        const int n = std::snprintf(text, sizeof text, "%llu", (unsigned long long)cloudVersion);
        if (!WriteFileReplacing(RealPath(metaPath), text, size_t(n))) SDL_Log("can't write %s", metaPath.c_str());
    }
}
