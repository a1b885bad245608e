#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

class CTextString;

// An eight-character resource name: upper-cased ASCII letters, zero bytes after the first zero,
// no terminator when all eight are used. Because every text is normalised on the way in, equal
// bytes mean names equal without regard to case.
class CResourceName {
public:
    static constexpr int kLength = 8;

    CResourceName() = default;
    // ConstructFromText.
    explicit CResourceName(const char* text) { AssignText(text); }
    // ConstructFromString.
    explicit CResourceName(const CTextString& text) { AssignString(text); }
    // Any text view: only its first eight characters (up to a zero byte) count.
    explicit CResourceName(std::string_view text) { AssignView(text); }
    // ConstructCopy: normalises the copied bytes too.
    CResourceName(const CResourceName& other) { AssignName(other); }

    static CResourceName ConstructFromText(const char* text) { return CResourceName(text); }

    // A plain eight-byte copy.
    CResourceName& Assign(const CResourceName& other) {
        std::memcpy(m_name, other.m_name, kLength);
        return *this;
    }
    CResourceName& operator=(const CResourceName& other) { return Assign(other); }
    CResourceName& AssignName(const CResourceName& other);
    CResourceName& AssignString(const CTextString& text);
    CResourceName& AssignText(const char* text);
    CResourceName& AssignView(std::string_view text);

    bool EqualsText(const char* text) const;
    bool EqualsString(const CTextString& text) const;
    bool NotEqual(const CResourceName& other) const;
    bool NotEqualText(const char* text) const { return !EqualsText(text); }
    bool NotEqualString(const CTextString& text) const { return !EqualsString(text); }
    bool StartsWith(const char* text) const;
    void Append(const char* text);

    CTextString GetText() const;
    void CopyToString(CTextString& out) const;
    void CopyTo(CResourceName& out) const { out.Assign(*this); }
    bool IsSet() const { return m_name[0] != 0; }

    // The characters as a view (up to eight, no terminator needed).
    std::string_view View() const { return std::string_view(m_name, ::strnlen(m_name, kLength)); }
    const char* Bytes() const { return m_name; }

    static void Normalize(char bytes[kLength]);

    friend bool operator==(const CResourceName& a, const CResourceName& b) { return !a.NotEqual(b); }

private:
    char m_name[kLength] = {};
};
static_assert(sizeof(CResourceName) == 8);

class CByteReader;
class CByteWriter;
// A name stored in a file as 8 bytes, padded with zeros.
bool ReadResourceName(CByteReader& reader, CResourceName& name);
void WriteResourceName(CByteWriter& writer, const CResourceName& name);

// Resource type numbers and their file extensions ("" for an unknown type).
const char* dimmTypeToExtension(int type);
// 0 for an unknown extension; the first four characters count, compared without regard to case.
int dimmExtensionToType(const char* extension);
int dimmExtensionToType(std::string_view extension);
