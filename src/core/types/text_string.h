#pragma once

#include <cassert>
#include <cstdarg>
#include <cstdint>
#include <string_view>

// Texts are UTF-8 and every character-level operation acts on bytes, as the C locale does; no byte
// of a multi-byte UTF-8 character is ASCII, so ASCII arguments never split or match part of one.

// The header directly in front of the characters of every string buffer.
struct CTextStringData {
    int32_t m_nRefs;      // changed only atomically; -1 marks the shared empty buffer
    int32_t m_nLength;    // bytes of text, without the terminator
    int32_t m_nCapacity;  // bytes available for text, without the terminator

    char* Chars() { return reinterpret_cast<char*>(this + 1); }
};
static_assert(sizeof(CTextStringData) == 12);

// The engine's reference-counted 8-bit string with copy on write. Never a null pointer: an empty
// string points at one shared empty buffer whose count never changes. Buffers of up to 768 bytes
// come from nine block pools that are not locked, so buffers are made and finally released on the
// main thread; copies of a buffer the main thread keeps may come and go on any thread, as the count
// changes atomically.
class CTextString {
public:
    CTextString();
    // A pointer value 1..65535 in place of the text is a string resource id (LoadResourceText).
    CTextString(const char* text);
    // ConstructCopy: shares the buffer.
    CTextString(const CTextString& other);
    CTextString(CTextString&& other) noexcept;
    // ConstructRepeated.
    CTextString(char ch, int repeat);
    // ConstructFromBuffer: exactly count bytes, not necessarily terminated.
    CTextString(const char* bytes, int count);
    ~CTextString();

    static CTextString ConstructRepeated(char ch, int repeat) { return CTextString(ch, repeat); }
    static CTextString ConstructFromBuffer(const char* bytes, int count) { return CTextString(bytes, count); }

    // This platform has no module string resources: false, and the string is left empty.
    bool LoadResourceText(unsigned int id);

    CTextString& AssignString(const CTextString& other);
    CTextString& AssignText(const char* text);
    CTextString& AssignChar(char ch);
    CTextString& AssignBuffer(int count, const char* bytes);

    CTextString& operator=(const CTextString& other) { return AssignString(other); }
    CTextString& operator=(CTextString&& other) noexcept;
    CTextString& operator=(const char* text) { return AssignText(text); }
    CTextString& operator=(char ch) { return AssignChar(ch); }

    static CTextString ConcatStrings(const CTextString& a, const CTextString& b);
    static CTextString ConcatStringText(const CTextString& a, const char* b);
    static CTextString ConcatTextString(const char* a, const CTextString& b);
    static CTextString ConcatStringChar(const CTextString& a, char b);
    static CTextString ConcatCharString(char a, const CTextString& b);

    CTextString& AppendString(const CTextString& other);
    CTextString& AppendChar(char ch);
    CTextString& AppendText(const char* text);
    CTextString& AppendBuffer(int count, const char* bytes);

    CTextString& operator+=(const CTextString& other) { return AppendString(other); }
    CTextString& operator+=(const char* text) { return AppendText(text); }
    CTextString& operator+=(char ch) { return AppendChar(ch); }

    // Direct writing: room for at least minLength characters; the length is kept.
    char* GetBuffer(int minLength);
    // GetBuffer, then the length becomes length.
    char* ResizeBuffer(int length);
    // Ends direct writing with the given length, or the text's strlen for -1 (never past the
    // capacity); returns the length.
    int CommitBuffer(int length = -1);
    void MakeUnique();
    void SetAt(int index, char ch);
    void Empty();

    int GetLength() const { return GetData()->m_nLength; }
    bool IsEmpty() const { return GetData()->m_nLength == 0; }
    const char* c_str() const { return m_pchData; }
    operator const char*() const { return m_pchData; }
    char GetAt(int index) const {
        assert(index >= 0 && index < GetLength());
        return m_pchData[index];
    }
    // A template so that an index of any integer type beats the built-in subscript of the
    // conversion to const char*.
    template <typename TIndex>
    char operator[](TIndex index) const { return GetAt(static_cast<int>(index)); }

    CTextString Left(int count) const;
    CTextString Right(int count) const;
    CTextString Mid(int first, int count) const;
    CTextString MidFrom(int first) const;
    CTextString LeadingSpanNotIn(const char* set) const;
    CTextString LeadingSpanIn(const char* set) const;

    // Byte indexes, -1 when not found. A negative start counts as 0.
    int FindChar(char ch) const;
    int FindCharFrom(char ch, int start) const;
    int FindLastChar(char ch) const;
    int FindAnyOf(const char* set) const;
    int FindText(const char* text) const;
    int FindTextFrom(const char* text, int start) const;

    int Delete(int index, int count = 1);
    int ReplaceChar(char oldChar, char newChar);
    int ReplaceText(const char* oldText, const char* newText);
    // ASCII letters only, whatever the process locale.
    void MakeLower();
    void MakeUpper();
    void MakeUpperUtf8();
    void TrimLeft();
    void TrimRight();
    void TrimRightChar(char ch);
    void TrimRightChars(const char* set);

    // printf-style, with the "I64" size prefix, and UTF-16 (char16_t) texts and characters through
    // %S, %ls, %C and %lc, written as UTF-8. The result is never cut.
    void Format(const char* format, ...);
    void FormatList(const char* format, va_list args);

    // For tests: the capacity class of the buffer and its reference count.
    int GetCapacity() const { return GetData()->m_nCapacity; }
    int GetRefCount() const;

    friend bool operator==(const CTextString& a, const CTextString& b);
    friend bool operator==(const CTextString& a, const char* b);
    friend CTextString operator+(const CTextString& a, const CTextString& b) { return ConcatStrings(a, b); }
    friend CTextString operator+(const CTextString& a, const char* b) { return ConcatStringText(a, b); }
    friend CTextString operator+(const char* a, const CTextString& b) { return ConcatTextString(a, b); }
    friend CTextString operator+(const CTextString& a, char b) { return ConcatStringChar(a, b); }
    friend CTextString operator+(char a, const CTextString& b) { return ConcatCharString(a, b); }

private:
    CTextStringData* GetData() const { return reinterpret_cast<CTextStringData*>(m_pchData) - 1; }
    // Points this string at a new buffer of count characters without releasing the old one.
    void AllocateBuffer(int count);
    void ReleaseData();
    static void FreeBuffer(CTextStringData* pData);
    // True when this string alone holds a real (not the shared empty) buffer.
    bool IsUnshared() const;
    // Copies count bytes (which may lie inside this string) into a buffer of this string's own.
    void CopyIn(int count, const char* bytes);

    char* m_pchData;
};

// The bytes of a view as a string (ConstructFromBuffer).
CTextString ToText(std::string_view s);
