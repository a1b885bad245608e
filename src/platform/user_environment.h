#pragma once

#include <string>

// Where the user's files go and which language the user reads.
namespace platform {

// The user's documents folder: $XDG_DOCUMENTS_DIR when set, else $HOME/Documents; created (with
// missing parents) when it does not exist. False when neither variable is set, the folder cannot
// be made or its path is not valid UTF-8.
bool GetDocumentsFolder(std::u16string& folder);

// The user's locale as "ll_CC" from the first of LC_ALL, LC_MESSAGES and LANG that is set and not
// empty, without its code set or modifier ("pt_BR.UTF-8" gives "pt_BR"). False when there is none,
// it is "C" or "POSIX", or it holds anything but letters, digits, '_' and '-', so the caller falls
// back to its default.
bool GetUserLocaleName(std::string& name);

}  // namespace platform
