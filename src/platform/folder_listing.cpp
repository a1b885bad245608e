#include "platform/folder_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace platform {

bool ListFolder(const std::string& folder, std::vector<FolderEntry>& entries) {
    entries.clear();
    DIR* dir = opendir(folder.c_str());
    if (!dir) return false;
    while (dirent* d = readdir(dir)) {
        const char* name = d->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
        FolderEntry e;
        e.name = name;
        unsigned char type = d->d_type;
        if (type == DT_UNKNOWN || type == DT_LNK) {
            struct stat st;
            if (fstatat(dirfd(dir), name, &st, 0) == 0) {
                e.isFolder = S_ISDIR(st.st_mode);
                e.isFile = S_ISREG(st.st_mode);
            }
        } else {
            e.isFolder = type == DT_DIR;
            e.isFile = type == DT_REG;
        }
        entries.push_back(std::move(e));
    }
    closedir(dir);
    return true;
}

}  // namespace platform
