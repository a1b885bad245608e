/*
 * Lists a directory while staying one entry ahead of the caller. FindFile fetches the first entry
 * into the next slot and works out the root folder. Each FindNextFile swaps that entry into the
 * found slot and fetches another over the old one, so its result speaks of the entry after the
 * found one. Name, size and attribute queries read the found slot and have nothing to report until
 * the first FindNextFile.
 */
#include "core/files/file_search.h"

#include <utility>

#include "core/files/disk_file.h"
#include "core/files/wide_path.h"
#include "platform/file_system.h"

namespace {

CTextString FileNameOf(const CTextString& path) {
    char name[256];
    ExtractFileName(path.c_str(), name, sizeof name);
    return CTextString(name);
}

}  // namespace

CFileSearch::CFileSearch() = default;

CFileSearch::~CFileSearch() { Close(); }

void CFileSearch::Close() {
    m_pFoundEntry.reset();
    m_pNextEntry.reset();
    CloseHandle();
}

void CFileSearch::CloseHandle() {
    if (m_hSearch != nullptr) platform::FindClose(m_hSearch);
    m_hSearch = nullptr;
}

bool CFileSearch::FindFile(const char* pattern) {
    Close();
    const CTextString given(pattern != nullptr ? pattern : "*.*");
    m_pNextEntry = std::make_unique<CFileSearchEntry>();
    const CWidePath widePattern(given.c_str());
    m_hSearch = platform::FindFirstFile(widePattern, *m_pNextEntry);
    if (m_hSearch == nullptr) {
        // The error is saved around Close, because ending the search may change it.
        const uint32_t error = platform::GetLastError();
        Close();
        platform::SetLastError(error);
        return false;
    }
    CTextString full;
    if (!GetFullPathUtf8(full, given.c_str()) || full.GetLength() >= 260) {
        Close();
        platform::SetLastError(platform::kErrorInvalidName);
        return false;
    }
    const int slash = full.FindLastChar('/');
    const int backslash = full.FindLastChar('\\');
    const int cut = slash > backslash ? slash : backslash;
    m_root = cut < 0 ? full : full.Left(cut);
    return true;
}

bool CFileSearch::FindNextFile() {
    if (m_hSearch == nullptr) return false;
    if (!m_pFoundEntry) m_pFoundEntry = std::make_unique<CFileSearchEntry>();
    // The swap comes before the fetch and does not depend on it, so the last entry is in the found
    // slot when false is returned.
    std::swap(m_pFoundEntry, m_pNextEntry);
    return platform::FindNextFile(m_hSearch, *m_pNextEntry);
}

CTextString CFileSearch::GetFileName() const {
    return m_pFoundEntry ? Utf16ToUtf8(m_pFoundEntry->name) : CTextString();
}

CTextString CFileSearch::GetFilePath() const {
    CTextString path = m_root;
    const int length = path.GetLength();
    if (length == 0 || (path[length - 1] != '/' && path[length - 1] != '\\')) path += "/";
    path += GetFileName();
    return path;
}

CTextString CFileSearch::GetFileTitle() const {
    CTextString title;
    CTextString extension;
    SplitName(title, extension);
    return title;
}

CTextString CFileSearch::GetFileURL() const { return "file://" + GetFilePath(); }

CTextString CFileSearch::GetRoot() const { return m_root; }

void CFileSearch::SplitName(CTextString& title, CTextString& extension) const {
    const CTextString name = FileNameOf(GetFilePath());
    // "map.old.dat" splits into "map.old" and ".dat"; without a dot the whole name is the title.
    const int dot = name.FindLastChar('.');
    title = dot < 0 ? name : name.Left(dot);
    extension = dot < 0 ? CTextString() : name.MidFrom(dot);
}

bool CFileSearch::MatchesAttributes(uint32_t mask) const {
    // One bit in common with the mask is enough.
    return m_pFoundEntry && (m_pFoundEntry->attributes & mask) != 0;
}

bool CFileSearch::IsDots() const {
    if (!m_pFoundEntry || (m_pFoundEntry->attributes & platform::kAttributeDirectory) == 0) return false;
    const char16_t* name = m_pFoundEntry->name;
    // The second unit is checked before the third, so a name such as ".a" is turned down without
    // reading further.
    return name[0] == u'.' && (name[1] == 0 || (name[1] == u'.' && name[2] == 0));
}

uint32_t CFileSearch::GetFoundSize() const { return m_pFoundEntry ? m_pFoundEntry->sizeLow : 0; }
