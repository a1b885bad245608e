#pragma once

// A fuzz run's own folder under /tmp, removed again when the run ends normally (a crashing run
// leaves it for a look).
#include <SDL_log.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fuzz {

inline void Quiet(void*, int, SDL_LogPriority, const char*) {}

inline std::string& RunFolderPath() {
    static std::string path;
    return path;
}

inline void RemoveRunFolder() {
    std::error_code ec;
    if (!RunFolderPath().empty()) std::filesystem::remove_all(RunFolderPath(), ec);
}

// A fresh "/tmp/<stem>_XXXXXX", made HOME and the working folder, with the log silenced; its path.
inline std::string MakeRunFolder(const char* stem) {
    SDL_LogSetOutputFunction(Quiet, nullptr);
    std::string pattern = std::string("/tmp/") + stem + "_XXXXXX";
    std::vector<char> path(pattern.begin(), pattern.end());
    path.push_back('\0');
    if (mkdtemp(path.data()) == nullptr || setenv("HOME", path.data(), 1) != 0 || chdir(path.data()) != 0)
        std::abort();
    RunFolderPath() = path.data();
    std::atexit(RemoveRunFolder);
    return path.data();
}

}  // namespace fuzz
