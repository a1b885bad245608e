/*
 * Builds, compares and stores eight-byte resource names, and maps resource type numbers to file
 * extensions and back. Text enters a name through AssignView or Append, which finish with
 * Normalize; the whole-name comparison relies on that and looks at raw bytes alone. The extension
 * lookups share one constant table, searched in order, with a packed copy of its extensions for
 * the way back.
 */
#include "resources/names/resource_name.h"

#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"
#include "core/types/text_string.h"

namespace {

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

// The comparison of a name with a text: at most eight characters, ASCII letters folded, bytes of
// 0x80 and above never equal, a common zero ends it as equal.
bool EqualsBytes(const char* name, const char* text, size_t textLength) {
    // A text shorter than eight is read as if padded with zeros, so "SPARM" does not equal SPARM2.
    // After eight equal characters the rest of the text is not looked at: "sparmour1" equals
    // SPARMOUR.
    for (int i = 0; i < CResourceName::kLength; ++i) {
        char a = name[i];
        char b = size_t(i) < textLength ? text[i] : 0;
        if ((static_cast<unsigned char>(a) >= 0x80) || (static_cast<unsigned char>(b) >= 0x80)) return false;
        if (UpperAscii(a) != UpperAscii(b)) return false;
        if (a == 0) return true;
    }
    return true;
}

}  // namespace

void CResourceName::Normalize(char bytes[kLength]) {
    bool ended = false;
    for (int i = 0; i < kLength; ++i) {
        // Bytes after the first zero are cleared, because leftovers there would make two equal
        // names differ in NotEqual.
        if (ended || bytes[i] == 0) {
            ended = true;
            bytes[i] = 0;
        } else {
            bytes[i] = UpperAscii(bytes[i]);
        }
    }
}

CResourceName& CResourceName::AssignName(const CResourceName& other) {
    std::memcpy(m_name, other.m_name, kLength);
    Normalize(m_name);
    return *this;
}

CResourceName& CResourceName::AssignView(std::string_view text) {
    // The name is cleared before the text is read, so the text must not be a view of this same
    // name.
    std::memset(m_name, 0, kLength);
    for (size_t i = 0; i < text.size() && i < size_t(kLength) && text[i] != 0; ++i) m_name[i] = text[i];
    Normalize(m_name);
    return *this;
}

CResourceName& CResourceName::AssignText(const char* text) {
    // The bounded length lets a field of eight characters without a terminator be passed; null
    // gives an unset name.
    return AssignView(text ? std::string_view(text, ::strnlen(text, kLength)) : std::string_view());
}

CResourceName& CResourceName::AssignString(const CTextString& text) {
    return AssignView(std::string_view(text.c_str(), size_t(text.GetLength())));
}

bool CResourceName::EqualsText(const char* text) const {
    if (!text) text = "";
    return EqualsBytes(m_name, text, ::strnlen(text, kLength));
}

bool CResourceName::EqualsString(const CTextString& text) const {
    return EqualsBytes(m_name, text.c_str(), size_t(text.GetLength()));
}

bool CResourceName::NotEqual(const CResourceName& other) const {
    // Compared as two 32-bit words; memcpy avoids the alignment and aliasing trouble of a pointer
    // cast. Case is not folded here, so both names must already be normalised. Unlike EqualsText,
    // bytes from 0x80 up can match.
    uint32_t a[2], b[2];
    std::memcpy(a, m_name, kLength);
    std::memcpy(b, other.m_name, kLength);
    return a[0] != b[0] || a[1] != b[1];
}

bool CResourceName::StartsWith(const char* text) const {
    if (!text) return true;
    // A prefix is cut to eight characters. A name that ends before the prefix does fails in the
    // loop, as its zero meets a character. Null or empty text matches whatever the name is.
    size_t n = ::strnlen(text, kLength);
    for (size_t i = 0; i < n; ++i) {
        char a = m_name[i];
        char b = text[i];
        if ((static_cast<unsigned char>(a) >= 0x80) || (static_cast<unsigned char>(b) >= 0x80)) return false;
        if (UpperAscii(a) != UpperAscii(b)) return false;
    }
    return true;
}

void CResourceName::Append(const char* text) {
    size_t have = View().size();
    // Characters that no longer fit are dropped: SPARM with "our2" appended becomes SPARMOUR.
    for (size_t i = 0; text && text[i] && have < size_t(kLength); ++i) m_name[have++] = text[i];
    Normalize(m_name);
}

CTextString CResourceName::GetText() const {
    std::string_view v = View();
    // The length is passed along because a name of eight characters has no terminator.
    return CTextString(v.data(), int(v.size()));
}

void CResourceName::CopyToString(CTextString& out) const {
    std::string_view v = View();
    out.AssignBuffer(int(v.size()), v.data());
}

namespace {

struct STypeExtension {
    int type;
    const char* extension;
};

// The order matters for two-character lookups, where the first entry with the same start wins.
// Numbers and extensions must stay unique, or the later entry can no longer be found.
constexpr STypeExtension kTypeTable[] = {
    {1, "bmp"},     {2, "mve"},     {3, "tga"},     {4, "wav"},     {5, "wfx"},     {6, "plt"},
    {1000, "bam"},  {1001, "wed"},  {1002, "chu"},  {1003, "tis"},  {1004, "mos"},  {1005, "itm"},
    {1006, "spl"},  {1007, "bcs"},  {1008, "ids"},  {1009, "cre"},  {1010, "are"},  {1011, "dlg"},
    {1012, "2da"},  {1013, "gam"},  {1014, "sto"},  {1015, "wmp"},  {1016, "eff"},  {1017, "bs"},
    {1018, "chr"},  {1019, "vvc"},  {1020, "vef"},  {1021, "pro"},  {1022, "bio"},  {1023, "wbm"},
    {1026, "gui"},  {1027, "sql"},  {1028, "pvrz"}, {1029, "glsl"}, {1030, "tot"},  {1031, "toh"},
    {1032, "menu"}, {1033, "lua"},  {1034, "ttf"},  {1035, "png"},  {2050, "ini"},  {2051, "src"},
    {2052, "maze"},
};

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

}  // namespace

const char* dimmTypeToExtension(int type) {
    for (const STypeExtension& e : kTypeTable)
        if (e.type == type) return e.extension;
    return "";
}

namespace {

// The extensions packed into four lower-case bytes, for the comparison of four characters at once.
constexpr uint32_t Pack(const char* text) {
    // The first character goes into the lowest byte: "bmp" becomes 0x00706D62. Shifting by
    // position keeps the value the same on machines of either byte order.
    uint32_t v = 0;
    for (int i = 0; i < 4 && text[i]; ++i) v |= uint32_t(uint8_t(text[i])) << (8 * i);
    return v;
}

struct SPackedTable {
    // Entry i belongs to kTypeTable[i]; the lookup uses one index for both.
    uint32_t keys[sizeof kTypeTable / sizeof kTypeTable[0]];
    constexpr SPackedTable() : keys() {
        for (size_t i = 0; i < sizeof kTypeTable / sizeof kTypeTable[0]; ++i) keys[i] = Pack(kTypeTable[i].extension);
    }
};
constexpr SPackedTable kPacked;

int dimmExtensionToTypeImpl(std::string_view extension) {
    // Four bytes compared, zero-padded; a text that ends at its third character compares its first
    // two with the first two of every entry, first match in table order.
    uint32_t key = 0;
    size_t n = 0;
    for (; n < extension.size() && n < 4 && extension[n] != 0; ++n)
        key |= uint32_t(uint8_t(LowerAscii(extension[n]))) << (8 * n);
    if (n == 0) return 0;
    // "to" is compared on 16 bits and gives 1030, since tot stands before toh. "pvr" is compared
    // in full and does not match pvrz, so it gives 0.
    const uint32_t mask = (n == 2) ? 0xFFFFu : 0xFFFFFFFFu;
    for (size_t i = 0; i < sizeof kTypeTable / sizeof kTypeTable[0]; ++i)
        if ((kPacked.keys[i] & mask) == key) return kTypeTable[i].type;
    return 0;
}

}  // namespace

int dimmExtensionToType(std::string_view extension) { return dimmExtensionToTypeImpl(extension); }

int dimmExtensionToType(const char* extension) {
    // The explicit view selects the other overload; passing the pointer on would call this
    // function again.
    return extension ? dimmExtensionToType(std::string_view(extension)) : 0;
}

bool ReadResourceName(CByteReader& reader, CResourceName& name) {
    char bytes[CResourceName::kLength];
    if (!reader.Bytes(bytes, sizeof bytes)) return false;
    // Lower-case letters in the data are folded here, so a name written back can differ from the
    // bytes that were read. After a failed read the name keeps its old value.
    name.AssignView(std::string_view(bytes, strnlen(bytes, sizeof bytes)));
    return true;
}

void WriteResourceName(CByteWriter& writer, const CResourceName& name) {
    writer.Bytes(name.Bytes(), CResourceName::kLength);
}
