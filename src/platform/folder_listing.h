#pragma once

#include <string>
#include <vector>

// A plain listing of one folder (a resolved path) for the catalog's scans: names and whether each
// is a folder, without the per-entry status calls of a full directory search. "." and ".." are
// left out.
namespace platform {

struct FolderEntry {
    std::string name;
    bool isFolder = false;
    bool isFile = false;  // a regular file (or a link to one)
};

// False when the folder cannot be opened (missing, not a folder, no access).
bool ListFolder(const std::string& folder, std::vector<FolderEntry>& entries);

// The same, one entry at a time and without copying names (for folders of many files). The name
// is valid during the call only.
using FolderVisitor = void (*)(const char* name, bool isFile, bool isFolder, void* user);
bool VisitFolder(const std::string& folder, FolderVisitor visit, void* user);

}  // namespace platform
