#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/types/text_string.h"
#include "resources/objects/resource.h"
#include "resources/text/table_load.h"

// A text table (2DA, resource type 1012): labelled columns and rows of text cells with a default
// value. Every look-up that misses (no table, no such row or column) gives the default value, so
// rule queries over tables never fail.
class CTextTable {
public:
    CTextTable();
    ~CTextTable();
    CTextTable(const CTextTable&) = delete;
    CTextTable& operator=(const CTextTable&) = delete;

    // Reads the resource of that name; a missing resource leaves the table empty.
    ETableLoad Load(const char* name);
    // The same layout read with the line rules the creature animation code relies on.
    void LoadVariant(const char* name);

    // The readers behind Load and LoadVariant, over the resource's text.
    void ParseText(std::string_view text);
    void ParseTextVariant(std::string_view text);

    CTextString GetAt(const CTextString& columnLabel, const CTextString& rowLabel) const;
    CTextString GetAtIndex(int column, int row) const;
    int GetIntAt(int column, int row) const;
    // The first cell (by column, then row) equal to the upper-cased text; with includeLabels a
    // matching column label gives (column, -1) and, while the first column is searched, a matching
    // row label gives (-1, row).
    bool FindCell(const CTextString& text, int& column, int& row, bool includeLabels) const;
    bool FindLabels(const CTextString& text, CTextString& columnLabel, CTextString& rowLabel,
                    bool includeLabels) const;

    int16_t GetColumnCount() const { return m_nColumns; }
    int16_t GetRowCount() const { return m_nRows; }
    const CTextString& GetDefault() const { return m_default; }
    const CTextString& GetColumnLabel(int column) const { return m_columnLabels[column]; }
    const CTextString& GetRowLabel(int row) const { return m_rowLabels[row]; }

private:
    void Clear();
    // The held resource's text; empty when it is missing or cannot be read.
    ETableLoad DemandText(const char* name, CTextString& text);
    const CTextString& Cell(int column, int row) const {
        return m_cells[size_t(row) * size_t(m_nColumns) + size_t(column)];
    }
    int FindColumn(const CTextString& label) const;
    int FindRow(const CTextString& label) const;
    bool Search(const CTextString& text, int& column, int& row, bool includeLabels) const;

    CTextTableRef m_resource;
    std::vector<CTextString> m_columnLabels;  // upper-cased
    std::vector<CTextString> m_rowLabels;     // upper-cased
    std::vector<CTextString> m_cells;         // row-major
    CTextString m_default;
    int16_t m_nColumns = 0;
    int16_t m_nRows = 0;
};

// The string equals the text (case-sensitive): a predicate for list searches.
bool TextEquals(const CTextString& string, const char* text);
