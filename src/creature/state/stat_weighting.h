#pragma once

#include <vector>

#include "core/types/text_string.h"

// A creature's weighting of its statistics, the record sheet's comparison entry list: each
// statistic's value times the weight the rule book's "STATVAL" table gives its name, summed, with
// every name, value and weighted value recorded. Two lists of one creature kind hold the same
// names in the same order.
class CStatWeighting {
public:
    struct SEntry {
        CTextString m_name;
        double m_value = 0;
        double m_weighted = 0;
    };

    // Adds value x weight(name) to the sum and records the name and value. Without an active
    // rule book every weight is 0.
    void Add(double& sum, const CTextString& name, double value);

    std::vector<SEntry> m_entries;
};
