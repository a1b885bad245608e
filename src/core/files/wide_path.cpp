/*
 * Converts between UTF-8 and UTF-16 by measuring first and converting second. Short paths use the
 * inline buffer; longer ones get a heap array, freed by the destructor.
 */
#include "core/files/wide_path.h"

#include "core/types/text_string.h"
#include "platform/utf16.h"

CWidePath::CWidePath(const char* path) {
    m_inline[0] = 0;
    if (path == nullptr) return;
    const int units = platform::WideFromUtf8(path, -1, nullptr, 0);
    // A path that cannot be converted leaves the inline buffer as an empty string.
    if (units <= 0) return;
    if (units <= kInlineUnits) {
        platform::WideFromUtf8(path, -1, m_inline, kInlineUnits);
        return;
    }
    m_pHeap = new char16_t[static_cast<size_t>(units)];
    platform::WideFromUtf8(path, -1, m_pHeap, units);
}

CWidePath::~CWidePath() { delete[] m_pHeap; }

CTextString Utf16ToUtf8(const char16_t* text) {
    CTextString result;
    if (text == nullptr) return result;
    const int bytes = platform::Utf8FromWide(text, -1, nullptr, 0);  // terminator included
    if (bytes <= 1) return result;
    // The count includes the terminator: "abc" measures 4, and 3 is requested and committed.
    char* buffer = result.GetBuffer(bytes - 1);
    if (platform::Utf8FromWide(text, -1, buffer, bytes) != bytes) {
        result.Empty();
        return result;
    }
    result.CommitBuffer(bytes - 1);
    return result;
}
