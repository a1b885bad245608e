/*
 * Reads the user's documents folder and locale from environment variables, treating an empty
 * variable as unset. The folder path is normalised, created if need be and only then converted to
 * UTF-16, so a failed conversion can still leave a new folder on disk. Both public functions clear
 * their result first, and a false return leaves it empty.
 */
#include "platform/user_environment.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

#include "platform/path_resolver.h"
#include "platform/utf16.h"

namespace platform {

namespace {

const char* Variable(const char* name) {
    const char* value = std::getenv(name);
    return (value != nullptr && value[0] != '\0') ? value : nullptr;
}

bool IsFolder(const std::string& path) {
    struct stat info{};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Creates an absolute folder and its missing parents.
bool MakeFolders(const std::string& path) {
    if (IsFolder(path)) return true;
    // The search starts at 1 to skip the root slash. "/home/u/Documents" makes "/home", "/home/u"
    // and then, when no slash is left, the whole path.
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        std::string prefix = path.substr(0, slash);
        // EEXIST is also reported for a plain file of that name; the IsFolder check at the end
        // catches that case for the full path.
        if (!prefix.empty() && mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) break;
    }
    ForgetListings(path);
    return IsFolder(path);
}

}  // namespace

bool GetDocumentsFolder(std::u16string& folder) {
    folder.clear();
    std::string path;
    if (const char* documents = Variable("XDG_DOCUMENTS_DIR")) {
        path = documents;
    } else if (const char* home = Variable("HOME")) {
        path = std::string(home) + "/Documents";
    } else {
        return false;
    }
    std::string absolute;
    if (!NormalizePath(path, absolute)) return false;
    // The root keeps its slash, as it would otherwise become empty.
    if (absolute.size() > 1 && absolute.back() == '/') absolute.pop_back();
    if (!MakeFolders(absolute)) return false;
    return WideFromUtf8(absolute, folder);
}

bool GetUserLocaleName(std::string& name) {
    name.clear();
    const char* value = Variable("LC_ALL");
    if (value == nullptr) value = Variable("LC_MESSAGES");
    // The first variable that is set decides alone: LC_ALL=C gives false even when LANG names a
    // language.
    if (value == nullptr) value = Variable("LANG");
    if (value == nullptr) return false;
    std::string locale(value);
    // Cutting comes before the comparison, so "C.UTF-8" is rejected like "C", and "de_DE@euro"
    // becomes "de_DE".
    locale = locale.substr(0, locale.find_first_of(".@"));
    if (locale.empty() || locale == "C" || locale == "POSIX") return false;
    // Callers build folder names from it: letters, digits, '_' and '-' only.
    for (char c : locale) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '_' || c == '-';
        if (!plain) return false;
    }
    name = locale;
    return true;
}

}  // namespace platform
