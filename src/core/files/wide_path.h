#pragma once

class CTextString;

// A UTF-8 path converted for a wide-character file call. The conversion is strict: malformed UTF-8
// gives an empty path, so the call fails rather than reach another file. Results of up to 260
// units (terminator included) stay inline; longer ones live in a heap block.
class CWidePath {
public:
    explicit CWidePath(const char* path);
    ~CWidePath();
    CWidePath(const CWidePath&) = delete;
    CWidePath& operator=(const CWidePath&) = delete;

    const char16_t* c_str() const { return m_pHeap != nullptr ? m_pHeap : m_inline; }
    operator const char16_t*() const { return c_str(); }
    bool IsEmpty() const { return c_str()[0] == 0; }

private:
    static constexpr int kInlineUnits = 260;
    char16_t m_inline[kInlineUnits];
    char16_t* m_pHeap = nullptr;
};

// The UTF-8 form of a NUL-terminated UTF-16 text; empty for null or malformed text.
CTextString Utf16ToUtf8(const char16_t* text);
