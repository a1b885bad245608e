#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class CByteReader;
class CByteWriter;

// The stored forms of the override strings: the "default" TOH resource (version 2: entries and
// zero-terminated texts in one resource) and the older pair (version 1 or less: a TOH of 28-byte
// entries whose texts are chains of 524-byte blocks in the "default" TOT resource).

struct COverrideStringsHeader {
    static constexpr size_t kSize = 20;
    static constexpr char kSignature[5] = "TLK ";
    static constexpr int32_t kCurrentVersion = 2;

    int32_t m_nVersion = kCurrentVersion;
    uint32_t m_nReserved = 0;  // never read
    uint32_t m_nEntryCount = 0;
    uint32_t m_nEntriesOffset = kSize;

    bool Read(CByteReader& reader);  // fails on a foreign signature
    void Write(CByteWriter& writer) const;
};

struct COverrideStringEntry {
    static constexpr size_t kSize = 8;
    uint32_t m_nReference = 0;
    uint32_t m_nTextOffset = 0;  // counted from the end of the header

    bool Read(CByteReader& reader);
    void Write(CByteWriter& writer) const;
};

struct COverrideStringEntryV1 {
    static constexpr size_t kSize = 28;
    static constexpr uint32_t kNoBlock = 0xFFFFFFFFu;
    uint32_t m_nReference = 0;
    uint8_t m_unused[20] = {};
    uint32_t m_nFirstBlock = kNoBlock;  // byte offset in the TOT resource

    bool Read(CByteReader& reader);
    void Write(CByteWriter& writer) const;
};

struct COverrideTextBlock {
    static constexpr size_t kSize = 524;
    static constexpr size_t kPieceSize = 512;
    uint8_t m_unused[8] = {};
    char m_piece[kPieceSize] = {};
    uint32_t m_nNext = COverrideStringEntryV1::kNoBlock;  // -1 or the block's own offset ends a chain

    bool Read(CByteReader& reader);
    void Write(CByteWriter& writer) const;
};

struct COverrideString {
    uint32_t m_nReference = 0;
    std::string m_text;
};

// Reads either stored form. tot is the TOT resource's bytes, or null when there is none (the older
// form then yields no strings). Every entry table, text offset, terminator and block chain is checked
// against the data; on any fault nothing is returned and error names the resource and the offset.
bool ReadOverrideStrings(std::span<const uint8_t> toh, const std::span<const uint8_t>* tot,
                         std::string_view name, std::vector<COverrideString>& out,
                         std::string* error = nullptr);

// The current form: header, entries, then the texts with terminators in entry order.
std::vector<uint8_t> WriteOverrideStrings(std::span<const COverrideString> strings);
