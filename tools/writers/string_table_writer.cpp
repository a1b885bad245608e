/*
 * Turns string entries into two binary forms and parses the text source that feeds the first of
 * them. The parser yields a vector whose index is the string reference, which is the order the
 * table writer relies on, since it stores no reference numbers. Both writers build fixed-size
 * entries that point into a separate run of text: one by offset and length, the other by the first
 * block of a chain.
 */
#include "writers/string_table_writer.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "core/types/byte_writer.h"
#include "resources/text/override_strings_file.h"
#include "resources/text/string_table_file.h"

std::vector<uint8_t> WriteStringTable(std::span<const CStringTableSource> strings,
                                      uint16_t language) {
    CByteWriter writer;
    CStringTableHeader header;
    header.m_nLanguage = language;
    header.m_nEntryCount = static_cast<uint32_t>(strings.size());
    header.m_nTextAreaOffset =
        static_cast<uint32_t>(CStringTableHeader::kSize + strings.size() * CStringTableEntry::kSize);
    header.Write(writer);
    // Counts from the start of the text area, not of the file. The entries are written before any
    // text, so this running sum has to follow the same order as the text loop below.
    uint32_t textOffset = 0;
    for (const CStringTableSource& s : strings) {
        CStringTableEntry entry;
        if (!s.m_text.empty()) entry.m_wFlags |= CStringTableEntry::kHasText;
        if (!s.m_soundName.empty()) entry.m_wFlags |= CStringTableEntry::kHasSound;
        if (s.m_bTokens) entry.m_wFlags |= CStringTableEntry::kHasTokens;
        // A name that fills the field has no terminator, and a longer one is cut to fit.
        std::memcpy(entry.m_soundName, s.m_soundName.data(),
                    std::min(s.m_soundName.size(), sizeof entry.m_soundName));
        entry.m_nFirstVariation = s.m_nFirstVariation;
        entry.m_nSecondVariation = s.m_nSecondVariation;
        entry.m_nTextOffset = textOffset;
        entry.m_nTextLength = static_cast<uint32_t>(s.m_text.size());
        entry.Write(writer);
        textOffset += entry.m_nTextLength;
    }
    // Texts are packed without terminators or padding; only the stored lengths separate them.
    for (const CStringTableSource& s : strings) writer.Bytes(s.m_text.data(), s.m_text.size());
    return writer.Take();
}

void WriteOverrideStringsV1(std::span<const COverrideString> strings, std::vector<uint8_t>& toh,
                            std::vector<uint8_t>& tot) {
    CByteWriter head;
    COverrideStringsHeader header;
    header.m_nVersion = 1;
    header.m_nEntryCount = static_cast<uint32_t>(strings.size());
    header.Write(head);
    CByteWriter blocks;
    for (const COverrideString& s : strings) {
        COverrideStringEntryV1 entry;
        entry.m_nReference = s.m_nReference;
        // Taken before this text adds its blocks, so it is the byte offset of the first one. An
        // empty text adds no block and keeps the entry's default.
        if (!s.m_text.empty()) entry.m_nFirstBlock = static_cast<uint32_t>(blocks.Size());
        entry.Write(head);
        for (size_t at = 0; at < s.m_text.size(); at += COverrideTextBlock::kPieceSize) {
            COverrideTextBlock block;
            const size_t n = std::min(COverrideTextBlock::kPieceSize, s.m_text.size() - at);
            std::memcpy(block.m_piece, s.m_text.data() + at, n);
            // A text of exactly kPieceSize characters ends in its first block, with no empty block
            // after it.
            const bool last = at + COverrideTextBlock::kPieceSize >= s.m_text.size();
            // The block itself is not written yet, so Size() is its own offset and the next one
            // lies kSize further on. With 524-byte blocks, the block at 524 links to 1048.
            block.m_nNext = last ? COverrideStringEntryV1::kNoBlock
                                 : static_cast<uint32_t>(blocks.Size() + COverrideTextBlock::kSize);
            block.Write(blocks);
        }
    }
    toh = head.Take();
    tot = blocks.Take();
}

namespace {

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// Succeeds only when the whole field is a decimal number that fits 32 bits: an empty field, "12x"
// and an overflowing value all fail. "12x" still leaves 12 in out, so use out only after success.
bool ParseNumber(std::string_view s, uint32_t& out) {
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size();
}

}  // namespace

// On failure, out keeps the entries read before the bad line; on success, error is left untouched.
bool ParseStringTableSource(std::string_view source, std::vector<CStringTableSource>& out,
                            std::string& error) {
    out.clear();
    int lineNumber = 0;
    while (!source.empty()) {
        const size_t eol = source.find('\n');
        std::string_view line = source.substr(0, eol);
        source = eol == std::string_view::npos ? std::string_view() : source.substr(eol + 1);
        ++lineNumber;
        // The trimmed copy only decides whether to skip the line; the text is cut from the
        // untrimmed line, so its trailing blanks survive.
        const std::string_view trimmed = Trim(line);
        if (trimmed.empty() || trimmed.front() == '#') continue;
        const auto fail = [&](const char* why) {
            error = "line " + std::to_string(lineNumber) + ": " + why;
            return false;
        };
        // The first bar ends the fields, so later bars belong to the text.
        const size_t bar = line.find('|');
        if (bar == std::string_view::npos) return fail("no '|' before the text");
        std::string_view fields = Trim(line.substr(0, bar));
        std::string_view raw = line.substr(bar + 1);
        // Just one space after the bar is dropped; a text that starts with a space needs two.
        if (!raw.empty() && raw.front() == ' ') raw.remove_prefix(1);
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);

        CStringTableSource entry;
        uint32_t reference = 0;
        bool first = true;
        while (!fields.empty()) {
            const size_t blank = fields.find(' ');
            const std::string_view field = fields.substr(0, blank);
            fields = blank == std::string_view::npos ? std::string_view()
                                                     : Trim(fields.substr(blank + 1));
            if (first) {
                if (!ParseNumber(field, reference)) return fail("bad reference");
                first = false;
            } else if (field == "tokens") {
                entry.m_bTokens = true;
            } else if (field.starts_with("sound=")) {
                entry.m_soundName.assign(field.substr(6));
                // Rejected here because the table writer would cut the name silently.
                if (entry.m_soundName.size() > 8) return fail("sound name longer than 8");
            } else if (field.starts_with("first=")) {
                if (!ParseNumber(field.substr(6), entry.m_nFirstVariation)) return fail("bad first=");
            } else if (field.starts_with("second=")) {
                if (!ParseNumber(field.substr(7), entry.m_nSecondVariation))
                    return fail("bad second=");
            } else {
                return fail("unknown field");
            }
        }
        if (first) return fail("no reference");
        // The size is the last reference plus one, so a repeated reference fails as well as a
        // lower one. After reference 4 the size is 5: 4 is refused, 7 is accepted.
        if (reference < out.size()) return fail("references must ascend");
        // Checked before the resize below, so a mistyped reference cannot make the table huge.
        if (reference > 1000000) return fail("reference too large for a source file");
        for (size_t i = 0; i < raw.size(); ++i) {
            // A backslash before any other character, or at the end of the text, is kept as it
            // stands.
            if (raw[i] == '\\' && i + 1 < raw.size() && (raw[i + 1] == 'n' || raw[i + 1] == '\\')) {
                entry.m_text += raw[i + 1] == 'n' ? '\n' : '\\';
                ++i;
            } else {
                entry.m_text += raw[i];
            }
        }
        // Fills the gap so that the entry lands at its own index: with size 5 and reference 7,
        // empty entries 5 and 6 come first.
        out.resize(reference);
        out.push_back(std::move(entry));
    }
    return true;
}
