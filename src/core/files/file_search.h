#pragma once

#include <cstdint>
#include <memory>

#include "core/types/text_string.h"

namespace platform {
struct FindData;
struct FindState;
}  // namespace platform

// One directory entry as the system search returns it (592 bytes: attributes, creation,
// last-access and last-write times, size in two halves, two reserved words, the name in up to
// 260 UTF-16 units and an empty short name). See platform/file_system.h.
using CFileSearchEntry = platform::FindData;

// A directory search. Use: after a true FindFile, call FindNextFile and process the found entry;
// repeat while the last call returned true, then process the found entry once more after the call
// that returned false.
class CFileSearch {
public:
    CFileSearch();
    virtual ~CFileSearch();
    CFileSearch(const CFileSearch&) = delete;
    CFileSearch& operator=(const CFileSearch&) = delete;

    // The found entry's name; empty without one.
    virtual CTextString GetFileName() const;
    // The root, "/" unless the root ends in '/' or '\\', and the name.
    virtual CTextString GetFilePath() const;
    virtual CTextString GetFileTitle() const;
    virtual CTextString GetFileURL() const;
    virtual CTextString GetRoot() const;
    // The file name split into its title and its extension (with the dot).
    virtual void SplitName(CTextString& title, CTextString& extension) const;
    virtual bool MatchesAttributes(uint32_t mask) const;
    // The found entry is the folder "." or "..".
    virtual bool IsDots() const;
    // Starts a search over a pattern with '*' and '?' (null: "*.*"). On failure the system's
    // last error is left for the caller.
    virtual bool FindFile(const char* pattern = nullptr);
    // Moves to the entry fetched before; true when there is one more after it.
    virtual bool FindNextFile();
    virtual void CloseHandle();

    // Frees the entries and ends the search, keeping the root.
    void Close();
    // The found entry's size (its low 32 bits); 0 without one.
    uint32_t GetFoundSize() const;

private:
    CTextString m_root;  // folder of the pattern's absolute form, without the trailing separator
    std::unique_ptr<CFileSearchEntry> m_pFoundEntry;
    std::unique_ptr<CFileSearchEntry> m_pNextEntry;
    platform::FindState* m_hSearch = nullptr;
};
