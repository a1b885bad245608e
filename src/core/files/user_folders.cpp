/*
 * Finds the installation and user folders, creates and removes folders, and keeps the title text
 * that names the user folder. Paths arrive from the platform as UTF-16 and leave as UTF-8 with '/'
 * separators. GetHomeFolder reads the title on each call, so it should be set before the first
 * path is built from it.
 */
#include "core/files/user_folders.h"

#include <SDL_stdinc.h>

#include <cstring>
#include <string>

#include "core/types/text_string.h"
#include "core/files/wide_path.h"
#include "platform/file_system.h"
#include "platform/user_environment.h"

namespace {

constexpr char16_t kTitleFolderName[] = u"Velmora Engine - Ashcrest";

// The title comes from the installation's settings script and becomes a folder name: it must name
// one folder inside the documents folder.
bool IsOneFolderName(const CTextString& name) {
    if (name.IsEmpty() || name == "." || name == "..") return false;
    // A backslash is refused too, because GetHomeFolder converts separators before it appends the
    // title.
    return name.FindChar('/') < 0 && name.FindChar('\\') < 0;
}

CTextString& TitleText() {
    // Being local to the function, the title is built on first use and is ready even for callers
    // that run during static initialization.
    static CTextString title(kDefaultTitle);
    return title;
}

}  // namespace

CTextString GetInstallFolder() {
    char16_t buffer[260];
    const uint32_t length = platform::GetCurrentDirectory(260, buffer);
    if (length == 0 || length >= 260) return CTextString();
    CTextString folder = Utf16ToUtf8(buffer);
    folder.ReplaceChar('\\', '/');
    return folder;
}

CTextString GetHomeFolder() {
    std::u16string documents;
    if (!platform::GetDocumentsFolder(documents)) return CTextString();
    CTextString folder = Utf16ToUtf8(documents.c_str());
    if (folder.IsEmpty()) return folder;
    folder.ReplaceChar('\\', '/');
    folder += "/";
    // The check is made here and not in SetTitleText, so GetTitleText may return a title that the
    // folder does not use.
    folder += IsOneFolderName(GetTitleText()) ? GetTitleText().c_str() : kDefaultTitle;
    return folder;
}

char* GetSystemLocale(char* buffer, int size) {
    std::string name;
    if (!platform::GetUserLocaleName(name)) name = "en_US";
    // Only the first dash is changed: "en-US" becomes "en_US", while "zh-Hant-TW" becomes
    // "zh_Hant-TW".
    const size_t dash = name.find('-');
    if (dash != std::string::npos) name[dash] = '_';
    // Always terminated: a cut copy that ran on into whatever followed it is no locale name.
    if (buffer != nullptr && size > 0) SDL_strlcpy(buffer, name.c_str(), static_cast<size_t>(size));
    return buffer;
}

bool CreateDirectoryUtf8(const char* path) {
    CWidePath wide(path);
    // A nested path needs one call per level, parents first. True does not prove that the folder
    // exists.
    return platform::CreateDirectory(wide) || platform::GetLastError() != platform::kErrorPathNotFound;
}

bool RemoveDirectoryUtf8(const char* path) {
    CWidePath wide(path);
    if (platform::RemoveDirectory(wide)) return true;
    const uint32_t error = platform::GetLastError();
    return error == platform::kErrorFileNotFound || error == platform::kErrorPathNotFound;
}

const CTextString& GetTitleText() { return TitleText(); }

void SetTitleText(const CTextString& title) { TitleText() = title; }

const char16_t* GetTitleFolderName() { return kTitleFolderName; }
