/*
 * Renders a tree of menu nodes as text by recursion, one tab deeper per level. MenuProperty and
 * MenuBlock build the nodes, and WriteMenuText hands each root to Write at depth 0.
 */
#include "writers/menu_writer.h"

#include <utility>

namespace {

void Write(const SMenuNode& node, int depth, std::string& out) {
    const std::string indent(size_t(depth), '\t');
    // The flag decides, not the entry list, so an empty block still gets its braces.
    if (!node.m_bBlock) {
        out += indent + node.m_text + "\n";
        return;
    }
    out += indent + node.m_text + "\n" + indent + "{\n";
    for (const SMenuNode& entry : node.m_block) Write(entry, depth + 1, out);
    out += indent + "}\n";
}

}  // namespace

SMenuNode MenuProperty(const std::string& line) { return SMenuNode{line, {}, false}; }

SMenuNode MenuBlock(const std::string& keyword, std::vector<SMenuNode> entries) {
    return SMenuNode{keyword, std::move(entries), true};
}

std::string MenuQuote(const std::string& text) {
    if (text.find('"') == std::string::npos) return "\"" + text + "\"";
    if (text.find('\'') == std::string::npos) return "'" + text + "'";
    return "\"\"";
}

std::string MenuInlineChunk(const std::string& script) { return "`" + script + "`\n"; }

std::string WriteMenuText(const std::vector<SMenuNode>& blocks, const std::string& prelude) {
    // Copied as it stands, so a prelude must bring its own final line feed, as MenuInlineChunk
    // does.
    std::string out = prelude;
    for (const SMenuNode& block : blocks) Write(block, 0, out);
    return out;
}
