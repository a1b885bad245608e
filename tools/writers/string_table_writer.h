#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct COverrideString;

// One string of a string table to be written. The flags follow from the fields: text when the text
// is not empty, sound when the sound name is not empty, tokens when asked.
struct CStringTableSource {
    std::string m_text;
    std::string m_soundName;  // at most 8 characters are written
    uint32_t m_nFirstVariation = 0;
    uint32_t m_nSecondVariation = 0;
    bool m_bTokens = false;
};

// A complete string-table file: header, one entry per source in order (entry i is reference i), then
// the text area.
std::vector<uint8_t> WriteStringTable(std::span<const CStringTableSource> strings,
                                      uint16_t language = 0);

// The older stored form of the override strings, for fixtures: the TOH of 28-byte entries and the
// TOT of 524-byte blocks, each text chained over as many blocks as it needs.
void WriteOverrideStringsV1(std::span<const COverrideString> strings, std::vector<uint8_t>& toh,
                            std::vector<uint8_t>& tot);

// Reads the project's string-table source text: one entry per line, "REF [sound=NAME] [first=N]
// [second=N] [tokens] | TEXT", references ascending (gaps become empty entries), '#' lines and blank
// lines skipped, "\n" and "\\" escapes in the text. False with the line number on a bad line.
bool ParseStringTableSource(std::string_view source, std::vector<CStringTableSource>& out,
                            std::string& error);
