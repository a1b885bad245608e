/*
 * Converts override strings between resource bytes and a list of reference numbers with texts.
 * ReadOverrideStrings reads the header and lets its version choose the form: from 2 on, the texts
 * follow the entry table in the same data; below 2, each text is a chain of fixed-size blocks in a
 * second resource, the TOT. WriteOverrideStrings puts the texts behind the entry table. The Read
 * and Write of each structure handle the same fields in the same order and must be changed
 * together.
 */
#include "resources/text/override_strings_file.h"
#include "core/types/text_scan.h"

#include <cstring>

#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"

bool COverrideStringsHeader::Read(CByteReader& reader) {
    char signature[4];
    if (!reader.Bytes(signature, 4)) return false;
    if (std::memcmp(signature, kSignature, 4) != 0) {
        reader.Seek(0);
        return reader.Fail("not an override-string resource (signature is not \"TLK \")");
    }
    return reader.I32(m_nVersion) && reader.U32(m_nReserved) && reader.U32(m_nEntryCount) &&
           reader.U32(m_nEntriesOffset);
}

void COverrideStringsHeader::Write(CByteWriter& writer) const {
    writer.Bytes(kSignature, 4);
    writer.I32(m_nVersion);
    writer.U32(m_nReserved);
    writer.U32(m_nEntryCount);
    writer.U32(m_nEntriesOffset);
}

bool COverrideStringEntry::Read(CByteReader& reader) {
    return reader.U32(m_nReference) && reader.U32(m_nTextOffset);
}

void COverrideStringEntry::Write(CByteWriter& writer) const {
    writer.U32(m_nReference);
    writer.U32(m_nTextOffset);
}

// The unused bytes are kept and written back, so a record that is read and written again stays the
// same.
bool COverrideStringEntryV1::Read(CByteReader& reader) {
    return reader.U32(m_nReference) && reader.Bytes(m_unused, sizeof m_unused) &&
           reader.U32(m_nFirstBlock);
}

void COverrideStringEntryV1::Write(CByteWriter& writer) const {
    writer.U32(m_nReference);
    writer.Bytes(m_unused, sizeof m_unused);
    writer.U32(m_nFirstBlock);
}

bool COverrideTextBlock::Read(CByteReader& reader) {
    return reader.Bytes(m_unused, sizeof m_unused) && reader.Bytes(m_piece, sizeof m_piece) &&
           reader.U32(m_nNext);
}

void COverrideTextBlock::Write(CByteWriter& writer) const {
    writer.Bytes(m_unused, sizeof m_unused);
    writer.Bytes(m_piece, sizeof m_piece);
    writer.U32(m_nNext);
}

namespace {

bool ReadCurrentForm(CByteReader& reader, const COverrideStringsHeader& header,
                     std::vector<COverrideString>& out) {
    // The table is checked against the data before reserve, so a false entry count cannot ask for
    // a huge amount of memory. The entries are then read from the reader's current place, just
    // behind the header.
    if (!reader.CheckTable(COverrideStringsHeader::kSize, header.m_nEntryCount,
                           COverrideStringEntry::kSize, "override entry table"))
        return false;
    const std::span<const uint8_t> data = reader.Data();
    out.reserve(header.m_nEntryCount);
    for (uint32_t i = 0; i < header.m_nEntryCount; ++i) {
        COverrideStringEntry entry;
        if (!entry.Read(reader)) return false;
        // Text offsets count from the end of the header, not from the start of the data. The sum
        // is made in 64 bits so that a large offset cannot wrap back inside.
        const uint64_t start = uint64_t(COverrideStringsHeader::kSize) + entry.m_nTextOffset;
        if (start >= data.size()) {
            // Steps back over the four bytes of the text offset just read, so that the reader
            // stands at the faulty field when it fails.
            reader.Seek(reader.Offset() - 4);
            return reader.Fail("override text offset lies outside the data");
        }
        // The search stops at the end of the data, so an unterminated last text is refused and not
        // read past. A zero at the start gives an empty text.
        const void* end = std::memchr(data.data() + start, 0, data.size() - start);
        if (!end) {
            reader.Seek(reader.Offset() - 4);
            return reader.Fail("override text has no terminator inside the data");
        }
        const char* text = reinterpret_cast<const char*>(data.data() + start);
        out.push_back({entry.m_nReference,
                       std::string(text, static_cast<const char*>(end) - text)});
    }
    return true;
}

bool ReadOlderForm(CByteReader& reader, const COverrideStringsHeader& header,
                   std::span<const uint8_t> tot, std::vector<COverrideString>& out) {
    if (!reader.CheckTable(COverrideStringsHeader::kSize, header.m_nEntryCount,
                           COverrideStringEntryV1::kSize, "override entry table"))
        return false;
    CByteReader blocks(tot, std::string(reader.Name()) + " (TOT)");
    // A chain can visit each block once; a longer walk is a loop.
    const size_t maxBlocks = tot.size() / COverrideTextBlock::kSize;
    out.reserve(header.m_nEntryCount);
    for (uint32_t i = 0; i < header.m_nEntryCount; ++i) {
        COverrideStringEntryV1 entry;
        if (!entry.Read(reader)) return false;
        std::string text;
        uint32_t offset = entry.m_nFirstBlock;
        size_t walked = 0;
        // An entry without a first block skips the walk but is still stored, with an empty text.
        bool ended = offset == COverrideStringEntryV1::kNoBlock;
        while (!ended) {
            if (++walked > maxBlocks) {
                reader.Fail("override text chain loops or is longer than the TOT data");
                return false;
            }
            COverrideTextBlock block;
            if (!blocks.Seek(offset) || !block.Read(blocks)) {
                // Block errors arise in the second reader, but the caller reports only the first
                // one's, so the message is carried over.
                reader.Fail("override text block outside the TOT data: " + blocks.Error());
                return false;
            }
            // A piece that fills its field has no terminator, so the length is bounded by the
            // field size.
            const size_t n = strnlen(block.m_piece, sizeof block.m_piece);
            text.append(block.m_piece, n);
            // A piece shorter than its field ends the text even if it names a next block; so does
            // a block that names itself.
            ended = n < sizeof block.m_piece || block.m_nNext == COverrideStringEntryV1::kNoBlock ||
                    block.m_nNext == offset;
            offset = block.m_nNext;
        }
        // Trailing white space is cut once the whole chain is joined, so spaces at the end of a
        // middle piece survive.
        size_t keep = text.size();
        while (keep > 0 && IsWhiteSpace(text[keep - 1])) --keep;
        text.resize(keep);
        out.push_back({entry.m_nReference, std::move(text)});
    }
    return true;
}

}  // namespace

bool ReadOverrideStrings(std::span<const uint8_t> toh, const std::span<const uint8_t>* tot,
                         std::string_view name, std::vector<COverrideString>& out,
                         std::string* error) {
    out.clear();
    CByteReader reader(toh, name);
    COverrideStringsHeader header;
    bool ok = header.Read(reader);
    if (ok) {
        // An older resource without TOT data is no error: the header is checked, the list stays
        // empty and the result is true.
        if (header.m_nVersion >= 2)
            ok = ReadCurrentForm(reader, header, out);
        else if (tot)
            ok = ReadOlderForm(reader, header, *tot, out);
    }
    if (!ok) {
        // Entries read before the failure are dropped, so the caller gets the full list or none.
        out.clear();
        if (error) *error = reader.Error();
    }
    return ok;
}

std::vector<uint8_t> WriteOverrideStrings(std::span<const COverrideString> strings) {
    CByteWriter writer;
    COverrideStringsHeader header;
    header.m_nEntryCount = static_cast<uint32_t>(strings.size());
    header.Write(writer);
    // The first text starts right after the entry table. With entries of 8 bytes, "Hi" and "Yes"
    // get the offsets 16 and 19, as "Hi" takes three bytes with its zero.
    uint32_t textOffset = static_cast<uint32_t>(strings.size() * COverrideStringEntry::kSize);
    for (const COverrideString& s : strings) {
        COverrideStringEntry{s.m_nReference, textOffset}.Write(writer);
        textOffset += static_cast<uint32_t>(s.m_text.size() + 1);
    }
    // The texts must go out in the order of the loop above, because the offsets already written
    // depend on it. A zero inside a text would end it early when read back.
    for (const COverrideString& s : strings) {
        writer.Bytes(s.m_text.data(), s.m_text.size());
        writer.U8(0);
    }
    return writer.Take();
}
