/*
 * Turns a text of numbered lines into entries and looks them up by number or by name. Parsing
 * drops the first line, scans each later one into an id and a word, and can then index the entries
 * by id. The entries own the data and both indexes only point into them, so all are cleared
 * together, and a found pointer lasts until the next clear or parse. Without an index, the id
 * lookup walks the entries in order.
 */
#include "script/id_table.h"

#include <algorithm>
#include <climits>

#include "core/types/text_scan.h"

namespace {

// Above this many slots (and four per entry) the index is a hash map rather than an array.
constexpr uint32_t kDenseIndexSlots = 65536;
constexpr size_t kMaxWord = 255;

}  // namespace

// Both outputs stay untouched when no number is found; word also stays when nothing follows the
// number.
void ScanIdLine(std::string_view line, int32_t& id, CTextString& word) {
    // The conversion reads a C string: a line ends at its first NUL.
    line = line.substr(0, line.find('\0'));
    size_t i = 0;
    while (i < line.size() && IsWhiteSpace(line[i])) ++i;
    bool negative = false;
    if (i < line.size() && (line[i] == '+' || line[i] == '-')) negative = line[i++] == '-';
    int base = 10;
    // The prefix picks the base: "017" reads as 15 and "0x1F" as 31. An x without a hex digit
    // after it leaves a plain 0, and the x starts the word.
    if (i < line.size() && line[i] == '0') {
        base = 8;
        if (i + 1 < line.size() && (line[i + 1] == 'x' || line[i + 1] == 'X') && i + 2 < line.size() &&
            DigitValue(line[i + 2]) < 16) {
            base = 16;
            i += 2;
        }
    }
    // As the C library reads it: a 64-bit value that saturates, then cut to the 32-bit int.
    const size_t digitsStart = i;
    const uint64_t value = ScanSaturatingDigits(line, i, base, negative);
    if (i == digitsStart) return;
    const uint64_t bits = negative ? uint64_t(0) - value : value;
    // Keeps the low 32 bits, so 4294967295 becomes -1.
    id = static_cast<int32_t>(static_cast<uint32_t>(bits));

    while (i < line.size() && IsWhiteSpace(line[i])) ++i;
    const size_t wordStart = i;
    while (i < line.size() && !IsWhiteSpace(line[i]) && i - wordStart < kMaxWord) ++i;
    if (i > wordStart) word = ToText(line.substr(wordStart, i - wordStart));
}

CIdTable::CIdTable() = default;
CIdTable::~CIdTable() { m_resource.Release(); }

void CIdTable::Clear() {
    m_entries.clear();
    m_index.clear();
    m_sparseIndex.clear();
    m_indexed = false;
    m_indexSize = 0;
}

void CIdTable::ParseText(std::string_view text, bool buildIndex) {
    Clear();
    // The first line is skipped unread; a text without a line feed therefore yields no entries.
    const size_t header = text.find('\n');
    if (header == std::string_view::npos) return;
    text.remove_prefix(header + 1);

    // The number keeps its value from the line before when a line has none; the word starts
    // empty on every line.
    int32_t id = 0;
    int32_t highest = 0;
    bool anyNegative = false;
    while (!text.empty()) {
        const size_t lf = text.find('\n');
        const std::string_view line = text.substr(0, lf);
        text = lf == std::string_view::npos ? std::string_view() : text.substr(lf + 1);
        CTextString word;
        ScanIdLine(line, id, word);

        auto entry = std::make_unique<CIdTableEntry>();
        entry->m_id = id;
        const std::string_view symbol = TrimWhite(std::string_view(word.c_str(), size_t(word.GetLength())));
        entry->m_symbol = ToText(symbol);
        // The name is the symbol up to its first parenthesis: "Foo(I:Bar)" gives "Foo".
        entry->m_name = ToText(TrimWhite(symbol.substr(0, symbol.find('('))));
        m_entries.push_back(std::move(entry));
        highest = std::max(highest, id);
        anyNegative = anyNegative || id < 0;
    }

    // One negative id rules out the index for the whole table, because ids serve as array
    // positions.
    m_indexed = buildIndex && !anyNegative;
    if (!m_indexed) return;
    m_indexSize = static_cast<uint32_t>(highest) + 1;
    // With three entries, a highest id of 70000 needs 70001 slots and goes to the hash map; 20000
    // entries would allow 80000 slots.
    const bool dense = m_indexSize <= std::max<uint64_t>(kDenseIndexSlots, 4 * m_entries.size());
    if (dense) m_index.assign(m_indexSize, nullptr);
    // Of several entries with one id, the last takes the slot, while the unindexed scan returns
    // the first.
    for (const std::unique_ptr<CIdTableEntry>& entry : m_entries) {
        if (dense)
            m_index[size_t(entry->m_id)] = entry.get();
        else
            m_sparseIndex[entry->m_id] = entry.get();
    }
}

const CIdTableEntry* CIdTable::FindById(int32_t id) const {
    if (m_indexed) {
        // An indexed table answers null for 0 as well as for negative ids.
        if (id <= 0 || uint32_t(id) >= m_indexSize) return nullptr;
        // A dense index has at least one slot, so an empty array means the map is in use. Gaps
        // hold null.
        if (!m_index.empty()) return m_index[size_t(id)];
        const auto found = m_sparseIndex.find(id);
        return found == m_sparseIndex.end() ? nullptr : found->second;
    }
    for (const std::unique_ptr<CIdTableEntry>& entry : m_entries)
        if (entry->m_id == id) return entry.get();
    return nullptr;
}

// Compares with the name before the parenthesis, so a text that includes one finds nothing. The
// first match in text order wins.
const CIdTableEntry* CIdTable::FindBySymbol(const char* text, bool caseSensitive) const {
    if (!text) return nullptr;
    CTextString wanted = ToText(TrimWhite(text));
    if (!caseSensitive) wanted.MakeUpper();
    for (const std::unique_ptr<CIdTableEntry>& entry : m_entries) {
        if (caseSensitive) {
            if (entry->m_name == wanted) return entry.get();
        } else {
            CTextString name = entry->m_name;
            name.MakeUpper();
            if (name == wanted) return entry.get();
        }
    }
    return nullptr;
}
