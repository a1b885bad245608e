#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

class CByteReader;
class CByteWriter;

// Header of a string-table file ("TLK ").
struct CStringTableHeader {
    static constexpr size_t kSize = 18;
    static constexpr char kSignature[5] = "TLK ";

    uint32_t m_nVersion = 1;
    uint16_t m_nLanguage = 0;
    uint32_t m_nEntryCount = 0;
    uint32_t m_nTextAreaOffset = 0;  // from the start of the file

    bool Read(CByteReader& reader);  // fails on a foreign signature
    void Write(CByteWriter& writer) const;
};

// One entry of a string-table file.
struct CStringTableEntry {
    static constexpr size_t kSize = 26;
    static constexpr uint16_t kHasText = 1;
    static constexpr uint16_t kHasSound = 2;
    static constexpr uint16_t kHasTokens = 4;

    uint16_t m_wFlags = 0;
    char m_soundName[8] = {};  // zero-padded, not terminated when all eight are used
    uint32_t m_nSecondVariation = 0;
    uint32_t m_nFirstVariation = 0;
    uint32_t m_nTextOffset = 0;  // within the text area
    uint32_t m_nTextLength = 0;  // bytes of UTF-8, no terminator

    bool Read(CByteReader& reader);
    void Write(CByteWriter& writer) const;
    std::string_view SoundName() const;
};

// A checked view over the bytes of one string-table file. Opening checks the signature, the header
// and that the whole entry table lies inside the bytes; every text range is checked when it is read.
// The bytes are not copied and must outlive the view.
class CStringTableFile {
public:
    // False (with the reason, naming the file and the byte offset) for bytes that are not a
    // complete string table.
    bool Open(std::span<const uint8_t> bytes, std::string_view name, std::string* error = nullptr);
    void Close();
    bool IsOpen() const { return m_bOpen; }

    uint32_t GetEntryCount() const { return m_header.m_nEntryCount; }
    const CStringTableHeader& GetHeader() const { return m_header; }
    // False for an index not below the entry count.
    bool GetEntry(uint32_t index, CStringTableEntry& out) const;
    // The entry's text bytes; false (with the reason) when they do not lie inside the file.
    bool GetText(const CStringTableEntry& entry, std::string_view& out,
                 std::string* error = nullptr) const;

private:
    std::span<const uint8_t> m_bytes;
    std::string m_name;
    CStringTableHeader m_header;
    bool m_bOpen = false;
};
