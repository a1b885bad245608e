/*
 * Walks one folder with readdir and reports what kind of entry it finds. ListFolder is built on
 * VisitFolder and collects the entries into a vector.
 */
#include "platform/folder_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace platform {

bool VisitFolder(const std::string& folder, FolderVisitor visit, void* user) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) return false;
    while (dirent* d = readdir(dir)) {
        const char* name = d->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
        bool isFolder = false, isFile = false;
        const unsigned char type = d->d_type;
        // The folder record does not settle the kind here, so fstatat follows the link or looks up
        // the type. If that fails, as for a broken link, the entry is reported as neither file nor
        // folder.
        if (type == DT_UNKNOWN || type == DT_LNK) {
            struct stat st;
            if (fstatat(dirfd(dir), name, &st, 0) == 0) {
                isFolder = S_ISDIR(st.st_mode);
                isFile = S_ISREG(st.st_mode);
            }
        } else {
            isFolder = type == DT_DIR;
            isFile = type == DT_REG;
        }
        visit(name, isFile, isFolder, user);
    }
    closedir(dir);
    return true;
}

bool ListFolder(const std::string& folder, std::vector<FolderEntry>& entries) {
    entries.clear();
    return VisitFolder(
        folder,
        [](const char* name, bool isFile, bool isFolder, void* user) {
            // The callback and FolderEntry order the two flags differently.
            static_cast<std::vector<FolderEntry>*>(user)->push_back({name, isFolder, isFile});
        },
        &entries);
}

}  // namespace platform
