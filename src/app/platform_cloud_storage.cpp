// The cloud saves of the store platform, kept in a local folder that stands in for the remote
// storage when one is connected.
#include <SDL_log.h>

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "core/app/platform_services.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/names/resource_helpers.h"

namespace {

namespace fs = std::filesystem;

// Copies ".cloud" files between a connected folder and the local cloud folder, and records each
// remote file's modification time in a ".meta" file beside the local copy. ConnectRemoteFolder has
// to run first, because sync, upload and delete all look at the connected flag it sets.
// CloudFileName turns a caller's save name into the file name that upload and delete use, while
// the sync takes its names from the remote folder itself. Both directions go through CopyReplacing
// and then WriteStamp, so the stamp is written only after its copy succeeded.
constexpr const char* kCloudFolder = "home:/cloudsave";

// The file name of a cloud name ("/save_Auto" gives "save_Auto.cloud"); empty when the name does
// not make one plain file name.
std::string CloudFileName(const char* name) {
    if (name == nullptr) return {};
    std::string file = name;
    // Only one leading slash is dropped; whatever else the name holds is left for the check on the
    // finished file name.
    if (!file.empty() && file.front() == '/') file.erase(0, 1);
    file += ".cloud";
    return IsSafeFileName(file) ? file : std::string();
}

// The remote copy's time stamp in seconds, as the storage reports its files.
uint64_t RemoteStamp(const fs::path& path) {
    std::error_code error;
    const fs::file_time_type time = fs::last_write_time(path, error);
    if (error) return 0;
    // The file clock's epoch is up to the library, so the time is converted to the system clock
    // before counting seconds. Fractions are cut off, and a time before 1970 gives 0, as a failed
    // read does.
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::file_clock::to_sys(time).time_since_epoch());
    return seconds.count() > 0 ? uint64_t(seconds.count()) : 0;
}

// Written beside the target first, so a failed write keeps the old file.
bool WriteStamp(const std::string& path, uint64_t stamp) {
    const std::string temporary = path + ".new";
    {
        // The inner block closes the stream before the rename, which Windows can refuse for an
        // open file.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        // The largest 64-bit value has 20 digits, so the text and its terminator fit.
        char text[32];
        const int n = std::snprintf(text, sizeof text, "%" PRIu64, stamp);
        out.write(text, n);
        if (!out.flush()) return false;
    }
    std::error_code error;
    fs::rename(temporary, path, error);
    if (error) fs::remove(temporary, error);
    return !error;
}

bool CopyReplacing(const fs::path& from, const fs::path& to) {
    std::error_code error;
    const fs::path temporary = to.string() + ".new";
    // Overwriting lets a ".new" file left by an interrupted copy be reused instead of failing this
    // one.
    fs::copy_file(from, temporary, fs::copy_options::overwrite_existing, error);
    if (!error) fs::rename(temporary, to, error);
    if (error) {
        // A separate error code keeps the first failure for the return value, since a successful
        // remove would clear it.
        std::error_code ignored;
        fs::remove(temporary, ignored);
    }
    return !error;
}

}  // namespace

// An empty folder name disconnects. Nothing is copied here; that waits for a sync or an upload.
void CPlatform::ConnectRemoteFolder(const std::string& folder) {
    m_remoteFolder = folder;
    m_bConnected = !folder.empty();
}

void CPlatform::SyncCloudSaves() {
    if (!m_bConnected) {
        m_nCloudSyncState = -1;
        return;
    }
    m_nCloudSyncState = 0;
    std::error_code error;
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(m_remoteFolder, error))
        if (entry.is_regular_file(error)) files.push_back(entry.path());
    // Directory order is unspecified; sorting makes the copy order repeatable, and with it which
    // files are already in place when a failure stops the loop.
    std::sort(files.begin(), files.end());
    dimmCreatePath(kCloudFolder);
    const std::string local = dimmResolvePath(kCloudFolder);
    for (const fs::path& remote : files) {
        const std::string name = remote.filename().string();
        SDL_Log("%s: %d bytes", name.c_str(), int(fs::file_size(remote, error)));
        // The length test comes first so that size minus 6 cannot wrap. "save_Auto.cloud" has 15
        // characters, so the comparison starts at 9; a leftover "save_Auto.cloud.new" is skipped.
        if (name.size() <= 6 || name.compare(name.size() - 6, 6, ".cloud") != 0 || !IsSafeFileName(name)) continue;
        if (!CopyReplacing(remote, local + "/" + name)) {
            SDL_Log("cloud save %s was not written into %s", name.c_str(), kCloudFolder);
            m_nCloudSyncState = -1;
            return;
        }
        // The stamp is read from the remote file, because the local copy has a modification time
        // of its own.
        if (!WriteStamp(local + "/" + name + ".meta", RemoteStamp(remote))) {
            SDL_Log("the time stamp of cloud save %s was not written", name.c_str());
            m_nCloudSyncState = -1;
            return;
        }
    }
}

// Removes the remote file only; the local copy and its stamp stay. A file that is already gone is
// no error.
void CPlatform::DeleteCloudSave(const char* name) {
    const std::string file = CloudFileName(name);
    if (!m_bConnected || file.empty()) return;
    std::error_code error;
    fs::remove(fs::path(m_remoteFolder) / file, error);
}

void CPlatform::UploadCloudSave(const char* name) {
    if (!m_bConnected) return;
    const std::string file = CloudFileName(name);
    if (file.empty()) {
        SDL_Log("cloud save \"%s\" is no file name: not uploaded", name != nullptr ? name : "");
        return;
    }
    const std::string local = std::string(dimmResolvePath(kCloudFolder)) + "/" + file;
    const fs::path remote = fs::path(m_remoteFolder) / file;
    std::error_code error;
    if (!fs::is_regular_file(local, error)) {
        SDL_Log("cloud save %s could not be read for upload", file.c_str());
        return;
    }
    if (!CopyReplacing(local, remote)) return;
    // The stamp goes beside the local copy and into the save's own folder, where the copy back
    // from the cloud compares it.
    const uint64_t stamp = RemoteStamp(remote);
    // A failure here is only logged, and the save's own folder is still tried.
    if (!WriteStamp(local + ".meta", stamp)) SDL_Log("the time stamp of %s was not written", file.c_str());
    // Cuts off ".cloud" and splits at the first underscore: "save_Auto.cloud" gives group "save"
    // and save "Auto", so the folder is "home:/save/Auto". A name without an underscore has no
    // such folder and ends here.
    const std::string base = file.substr(0, file.size() - 6);
    const size_t underscore = base.find('_');
    if (underscore == std::string::npos) return;
    const std::string group = base.substr(0, underscore), save = base.substr(underscore + 1);
    if (!IsSafeFileName(group) || !IsSafeFileName(save)) return;
    const std::string folder = dimmResolvePath(("home:/" + group + "/" + save).c_str());
    // The save's folder is never created here; when it does not exist, the second stamp is skipped
    // silently.
    if (fs::is_directory(folder, error) && !WriteStamp(folder + "/" + file + ".meta", stamp))
        SDL_Log("the time stamp of %s was not written into its save", file.c_str());
}
