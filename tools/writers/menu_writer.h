#pragma once

#include <string>
#include <vector>

// Menu texts (resource type 1032) for fixtures. A block is a keyword with its entries in braces
// (a menu, an item, a column); a property is one line of words as written. Blocks indent by tabs,
// one entry per line, lines ended by a line feed.
struct SMenuNode {
    std::string m_text;
    std::vector<SMenuNode> m_block;
    bool m_bBlock = false;
};

SMenuNode MenuProperty(const std::string& line);
SMenuNode MenuBlock(const std::string& keyword, std::vector<SMenuNode> entries);
// The text in whichever quote it does not hold (the language has no escapes); "" when it holds both.
std::string MenuQuote(const std::string& text);
// An inline script chunk, run while the text is read.
std::string MenuInlineChunk(const std::string& script);

// The blocks one after another, after the prelude (inline chunks, comments) when one is given.
std::string WriteMenuText(const std::vector<SMenuNode>& blocks, const std::string& prelude = "");
