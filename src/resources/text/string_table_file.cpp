/*
 * Reads and writes string-table records and gives checked access to a table held in memory. Open
 * validates the header and the extent of the entry table, GetEntry then reads one record by index,
 * and GetText locates that record's bytes. Only a span is kept, so the caller's bytes must outlive
 * the open table and every text view taken from it.
 */
#include "resources/text/string_table_file.h"

#include <cstdio>
#include <cstring>

#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"

bool CStringTableHeader::Read(CByteReader& reader) {
    char signature[4];
    if (!reader.Bytes(signature, 4)) return false;
    if (std::memcmp(signature, kSignature, 4) != 0) {
        reader.Seek(0);
        return reader.Fail("not a string table (signature is not \"TLK \")");
    }
    return reader.U32(m_nVersion) && reader.U16(m_nLanguage) && reader.U32(m_nEntryCount) &&
           reader.U32(m_nTextAreaOffset);
}

void CStringTableHeader::Write(CByteWriter& writer) const {
    writer.Bytes(kSignature, 4);
    writer.U32(m_nVersion);
    writer.U16(m_nLanguage);
    writer.U32(m_nEntryCount);
    writer.U32(m_nTextAreaOffset);
}

bool CStringTableEntry::Read(CByteReader& reader) {
    // The second variation is stored before the first. Write follows the same order, and the two
    // must change together.
    return reader.U16(m_wFlags) && reader.Bytes(m_soundName, sizeof m_soundName) &&
           reader.U32(m_nSecondVariation) && reader.U32(m_nFirstVariation) &&
           reader.U32(m_nTextOffset) && reader.U32(m_nTextLength);
}

void CStringTableEntry::Write(CByteWriter& writer) const {
    writer.U16(m_wFlags);
    writer.Bytes(m_soundName, sizeof m_soundName);
    writer.U32(m_nSecondVariation);
    writer.U32(m_nFirstVariation);
    writer.U32(m_nTextOffset);
    writer.U32(m_nTextLength);
}

// A name that fills the field has no terminator, hence the bound. The view points into this entry
// and must not outlive it.
std::string_view CStringTableEntry::SoundName() const {
    size_t n = 0;
    while (n < sizeof m_soundName && m_soundName[n] != '\0') ++n;
    return std::string_view(m_soundName, n);
}

bool CStringTableFile::Open(std::span<const uint8_t> bytes, std::string_view name,
                            std::string* error) {
    // Closing first means a failed open leaves no earlier table readable.
    Close();
    CByteReader reader(bytes, name);
    CStringTableHeader header;
    bool ok = header.Read(reader) &&
              reader.CheckTable(CStringTableHeader::kSize, header.m_nEntryCount,
                                CStringTableEntry::kSize, "entry table");
    if (ok && header.m_nTextAreaOffset > bytes.size()) {
        // The text area offset field starts at byte 14, after 4 bytes of signature, 4 of version,
        // 2 of language and 4 of entry count.
        reader.Seek(14);
        ok = reader.Fail("text area offset lies past the end of the file");
    }
    if (!ok) {
        if (error) *error = reader.Error();
        return false;
    }
    m_bytes = bytes;
    m_name.assign(name);
    m_header = header;
    m_bOpen = true;
    return true;
}

void CStringTableFile::Close() {
    m_bytes = {};
    m_name.clear();
    m_header = CStringTableHeader();
    m_bOpen = false;
}

bool CStringTableFile::GetEntry(uint32_t index, CStringTableEntry& out) const {
    if (!m_bOpen || index >= m_header.m_nEntryCount) return false;
    // The table was checked at open, so this read stays inside.
    CByteReader reader(m_bytes, m_name);
    return reader.Seek(CStringTableHeader::kSize + size_t(index) * CStringTableEntry::kSize) &&
           out.Read(reader);
}

// Text bounds are tested per entry here, not in Open, so one bad entry does not make the whole
// table unusable. The view has no promised terminator; use its length.
bool CStringTableFile::GetText(const CStringTableEntry& entry, std::string_view& out,
                               std::string* error) const {
    out = {};
    if (!m_bOpen) return false;
    // Added in 64 bits, 0xFFFFFFF0 and 0x20 give 0x100000010 and are refused; in 32 bits they
    // would wrap to 0x10.
    const uint64_t start = uint64_t(m_header.m_nTextAreaOffset) + entry.m_nTextOffset;
    // Testing the start first keeps the subtraction from wrapping. In a 100-byte file, a start of
    // 90 allows a length of 10 but not 11.
    if (start > m_bytes.size() || entry.m_nTextLength > m_bytes.size() - start) {
        if (error) {
            char message[160];
            std::snprintf(message, sizeof message,
                          "%s: text of %u bytes at byte offset %llu lies outside the file (size %zu)",
                          m_name.c_str(), entry.m_nTextLength,
                          static_cast<unsigned long long>(start), m_bytes.size());
            *error = message;
        }
        return false;
    }
    out = std::string_view(reinterpret_cast<const char*>(m_bytes.data()) + start,
                           entry.m_nTextLength);
    return true;
}
