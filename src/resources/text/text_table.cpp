/*
 * Parses table text into upper-cased column and row labels and a row-major array of cells, then
 * answers look-ups by label, by index or by content. Both parsers start with Clear and ReadHead,
 * which skips the signature line and yields the default value and the label line; they differ in
 * how they split labels, rows and cells. Look-ups by label or index fall back to m_default, while
 * the searches report a miss by returning false.
 */
#include "resources/text/text_table.h"
#include "core/types/text_scan.h"

#include <cstdlib>
#include <string>


namespace {

// Counts are 16-bit: a table never holds more rows or columns than that can count.
constexpr size_t kMaxCount = 32767;

// The next token between blanks (runs of blanks are one separator); empty at the end.
std::string_view TakeToken(std::string_view& text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    // The blank itself stays at the front of the remaining text and the next call skips it: "12
    // 7" gives "12", then "7", then an empty token.
    const size_t blank = text.find(' ');
    const std::string_view token = text.substr(0, blank);
    text = blank == std::string_view::npos ? std::string_view() : text.substr(blank);
    return token;
}

CTextString ToUpperText(std::string_view s) {
    CTextString text = ToText(s);
    text.MakeUpper();
    return text;
}

CTextString UpperCopy(const CTextString& s) {
    CTextString text = s;
    text.MakeUpper();
    return text;
}

// The resource text with every tab turned into a blank, and the part after the signature line:
// the default value and the column-label line, both trimmed.
std::string_view ReadHead(std::string& copy, std::string_view text, CTextString& defaultValue,
                          std::string_view& labels) {
    // The views handed back point into copy, so the caller must keep it alive and unchanged while
    // it uses labels or the returned rest.
    copy.assign(text);
    for (char& c : copy)
        if (c == '\t') c = ' ';
    std::string_view rest = copy;
    const size_t lf = rest.find('\n');
    rest = lf == std::string_view::npos ? std::string_view() : rest.substr(lf + 1);
    defaultValue = ToText(TrimWhite(TakeLine(rest)));
    labels = TrimWhite(TakeLine(rest));
    return rest;
}

}  // namespace

CTextTable::CTextTable() = default;
CTextTable::~CTextTable() { m_resource.Release(); }

void CTextTable::Clear() {
    m_columnLabels.clear();
    m_rowLabels.clear();
    m_cells.clear();
    m_default.Empty();
    m_nColumns = 0;
    m_nRows = 0;
}

void CTextTable::ParseText(std::string_view text) {
    Clear();
    std::string copy;
    std::string_view labels;
    std::string_view rest = ReadHead(copy, text, m_default, labels);

    for (std::string_view label = TakeToken(labels); !label.empty(); label = TakeToken(labels)) {
        // One place is held back for the unlabelled column: at most 32766 labels plus that one
        // make 32767, the largest count int16_t holds.
        if (m_columnLabels.size() + 1 >= kMaxCount) break;
        m_columnLabels.push_back(ToUpperText(label));
    }
    m_columnLabels.emplace_back();  // the unlabelled last column
    m_nColumns = static_cast<int16_t>(m_columnLabels.size());

    std::vector<std::string_view> rows;
    while (!rest.empty() && rows.size() < kMaxCount) {
        // Splitting at either character makes CR LF yield an extra empty line, which the test
        // below drops along with lines that begin with a blank or, after ReadHead, a tab.
        const size_t end = rest.find_first_of("\r\n");
        const std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (!line.empty() && line.front() != ' ') rows.push_back(line);
    }
    m_nRows = static_cast<int16_t>(rows.size());
    m_rowLabels.reserve(rows.size());
    m_cells.resize(rows.size() * size_t(m_nColumns));
    for (size_t r = 0; r < rows.size(); ++r) {
        std::string_view line = rows[r];
        m_rowLabels.push_back(ToUpperText(TakeToken(line)));
        // With the labels A and B there are three columns, so the row "X 1 2 3 4" stores 1, 2 and
        // 3, and the 4 is ignored.
        for (int c = 0; c < m_nColumns; ++c) {
            const std::string_view token = TakeToken(line);
            if (token.empty()) break;
            m_cells[r * size_t(m_nColumns) + size_t(c)] = ToText(token);
        }
    }
}

// Differs from ParseText in three ways: no unlabelled column is added, blank lines count as rows
// too, and column 0 holds the whole trimmed rest of the line instead of one token.
void CTextTable::ParseTextVariant(std::string_view text) {
    Clear();
    std::string copy;
    std::string_view labels;
    std::string_view rest = ReadHead(copy, text, m_default, labels);

    while (!labels.empty() && m_columnLabels.size() < kMaxCount) {
        const size_t blank = labels.find(' ');
        m_columnLabels.push_back(ToUpperText(labels.substr(0, blank)));
        labels = blank == std::string_view::npos ? std::string_view() : TrimWhite(labels.substr(blank));
    }
    m_nColumns = static_cast<int16_t>(m_columnLabels.size());

    std::vector<std::string_view> rows;
    while (!rest.empty() && rows.size() < kMaxCount) rows.push_back(TakeLine(rest));
    m_nRows = static_cast<int16_t>(rows.size());
    m_rowLabels.reserve(rows.size());
    m_cells.resize(rows.size() * size_t(m_nColumns));
    for (size_t r = 0; r < rows.size(); ++r) {
        const std::string_view line = rows[r];
        const size_t blank = line.find(' ');
        m_rowLabels.push_back(ToUpperText(line.substr(0, blank)));
        // Without columns m_cells is empty and there is no element for the pointer below to refer
        // to.
        if (m_nColumns == 0) continue;
        std::string_view value =
            blank == std::string_view::npos ? std::string_view() : TrimWhite(line.substr(blank + 1));
        CTextString* cells = &m_cells[r * size_t(m_nColumns)];
        // For the row "X 3 4 5" and three columns the cells become "3 4 5", "4" and "5".
        cells[0] = ToText(value);
        TakeToken(value);  // the first token is part of column 0 only
        for (int c = 1; c < m_nColumns; ++c) {
            const std::string_view token = TakeToken(value);
            if (token.empty()) break;
            cells[c] = ToText(token);
        }
    }
}

// Compares exactly, so the caller passes an upper-cased label; among duplicate labels the first
// one wins. FindRow works the same way.
int CTextTable::FindColumn(const CTextString& label) const {
    for (int c = 0; c < m_nColumns; ++c)
        if (m_columnLabels[c] == label) return c;
    return -1;
}

int CTextTable::FindRow(const CTextString& label) const {
    for (int r = 0; r < m_nRows; ++r)
        if (m_rowLabels[r] == label) return r;
    return -1;
}

CTextString CTextTable::GetAt(const CTextString& columnLabel, const CTextString& rowLabel) const {
    const int column = FindColumn(UpperCopy(columnLabel));
    if (column < 0) return m_default;
    const int row = FindRow(UpperCopy(rowLabel));
    if (row < 0) return m_default;
    return Cell(column, row);
}

CTextString CTextTable::GetAtIndex(int column, int row) const {
    if (column < 0 || column >= m_nColumns || row < 0 || row >= m_nRows) return m_default;
    return Cell(column, row);
}

int CTextTable::GetIntAt(int column, int row) const {
    const CTextString& text = (column < 0 || column >= m_nColumns || row < 0 || row >= m_nRows)
                                  ? m_default
                                  : Cell(column, row);
    // strtol stops where the text no longer fits a decimal number: "12x" gives 12, and text with
    // no leading number gives 0.
    return static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
}

// Walks column by column and stops at the first match. A column's label is tested before its
// cells, and in column 0 each row's label is tested just before its cell. On a miss column and row
// stay untouched.
bool CTextTable::Search(const CTextString& text, int& column, int& row, bool includeLabels) const {
    const CTextString wanted = UpperCopy(text);
    for (int c = 0; c < m_nColumns; ++c) {
        if (includeLabels && m_columnLabels[c] == wanted) {
            column = c;
            row = -1;
            return true;
        }
        for (int r = 0; r < m_nRows; ++r) {
            if (includeLabels && c == 0 && m_rowLabels[r] == wanted) {
                column = -1;
                row = r;
                return true;
            }
            if (Cell(c, r) == wanted) {
                column = c;
                row = r;
                return true;
            }
        }
    }
    return false;
}

bool CTextTable::FindCell(const CTextString& text, int& column, int& row, bool includeLabels) const {
    return Search(text, column, row, includeLabels);
}

bool CTextTable::FindLabels(const CTextString& text, CTextString& columnLabel,
                            CTextString& rowLabel, bool includeLabels) const {
    int column = -1;
    int row = -1;
    if (!Search(text, column, row, includeLabels)) return false;
    // Search reports -1 for the side that has no label, and that side comes back as an empty
    // string.
    columnLabel = column >= 0 ? m_columnLabels[column] : CTextString();
    rowLabel = row >= 0 ? m_rowLabels[row] : CTextString();
    return true;
}

bool TextEquals(const CTextString& string, const char* text) { return string == text; }
