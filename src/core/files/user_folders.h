#pragma once

class CTextString;

// The installation folder: the current directory with '/' separators; empty when it is longer
// than 259 UTF-16 units or cannot be read.
CTextString GetInstallFolder();

// The user folder: the documents folder (made when missing), "/" and the title text; empty when
// there is no documents folder. A title that is empty, "." or "..", or holds a separator, would
// lead elsewhere: the default title stands in for it.
CTextString GetHomeFolder();

// The user's locale as "ll_CC" ("en_US" when the system names none), cut to size - 1 bytes and
// always terminated. Returns buffer.
char* GetSystemLocale(char* buffer, int size);

// Creates one folder; true unless the path leading to it is missing (an existing folder and any
// other failure count as success).
bool CreateDirectoryUtf8(const char* path);
// Removes one empty folder; true also when it is not there.
bool RemoveDirectoryUtf8(const char* path);

// The title text names the user folder. It starts as kDefaultTitle and start-up replaces it with
// the engine name of the engine settings script.
inline constexpr char kDefaultTitle[] = "Velmora Engine - Ashcrest";
const CTextString& GetTitleText();
void SetTitleText(const CTextString& title);

// The fixed title, whatever the engine name; the crash handler names its folder after it.
const char16_t* GetTitleFolderName();
