// Text tables over any text, in both grammars: counts stay in range, every label is upper-cased,
// a look-up by labels gives the cell of the first column and row so labelled, every miss gives the
// default, and cells hold no separator their grammar splits on.
#include <cstdlib>
#include <string_view>

#include "resources/text/text_table.h"

namespace {

constexpr int kChecked = 48;  // rows and columns looked at, so one input stays quick

std::string_view View(const CTextString& text) { return {text.c_str(), size_t(text.GetLength())}; }

bool Holds(const CTextString& text, const char* set) {
    return View(text).find_first_of(set) != std::string_view::npos;
}

bool IsUpper(const CTextString& text) {
    for (const char c : View(text))
        if (c >= 'a' && c <= 'z') return false;
    return true;
}

void Check(const CTextTable& t, bool variant) {
    const int columns = t.GetColumnCount(), rows = t.GetRowCount();
    if (columns < (variant ? 0 : 1) || rows < 0) std::abort();
    if (!(t.GetAtIndex(-1, 0) == t.GetDefault()) || !(t.GetAtIndex(columns, 0) == t.GetDefault()) ||
        !(t.GetAtIndex(0, rows) == t.GetDefault()) || !(t.GetAtIndex(0, -1) == t.GetDefault()))
        std::abort();
    if (Holds(t.GetDefault(), "\n\t")) std::abort();
    for (int c = 0; c < columns && c < kChecked; ++c)
        if (!IsUpper(t.GetColumnLabel(c)) || Holds(t.GetColumnLabel(c), " \t\n")) std::abort();
    for (int r = 0; r < rows && r < kChecked; ++r) {
        const CTextString& rowLabel = t.GetRowLabel(r);
        if (!IsUpper(rowLabel) || Holds(rowLabel, variant ? " \t\n" : " \t\r\n")) std::abort();
        int firstRow = 0;
        while (!(t.GetRowLabel(firstRow) == rowLabel)) ++firstRow;
        for (int c = 0; c < columns && c < kChecked; ++c) {
            const CTextString cell = t.GetAtIndex(c, r);
            // Column 0 of the variant keeps the rest of the line, blanks and all.
            const char* separators = variant ? (c == 0 ? "\t\n" : " \t\n") : " \t\r\n";
            if (Holds(cell, separators)) std::abort();
            (void)t.GetIntAt(c, r);
            int firstColumn = 0;
            while (!(t.GetColumnLabel(firstColumn) == t.GetColumnLabel(c))) ++firstColumn;
            if (!(t.GetAt(t.GetColumnLabel(c), rowLabel) == t.GetAtIndex(firstColumn, firstRow))) std::abort();
            if (IsUpper(cell) && !cell.IsEmpty()) {
                int column = -1, row = -1;
                if (!t.FindCell(cell, column, row, false)) std::abort();
                if (column < 0 || column > c || row < 0 || !(t.GetAtIndex(column, row) == cell)) std::abort();
            }
        }
    }
    CTextString columnLabel, rowLabel;
    int column = 0, row = 0;
    if (t.FindCell(t.GetDefault(), column, row, true) && (column >= columns || row >= rows)) std::abort();
    (void)t.FindLabels(t.GetDefault(), columnLabel, rowLabel, true);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CTextTable table;
    table.ParseText(text);
    Check(table, false);
    CTextTable variant;
    variant.ParseTextVariant(text);
    Check(variant, true);
    return 0;
}
