/*
 * Adds a weighted statistic to the caller's running sum and records it even when its weight is 0.
 */
#include "creature/state/stat_weighting.h"

#include "rules/rule_book.h"

void CStatWeighting::Add(double& sum, const CTextString& name, double value) {
    const CRuleBook* rules = GetActiveRuleBook();
    const double weighted = value * (rules ? rules->GetStatValue(name) : 0.0);
    sum += weighted;
    m_entries.push_back({name, value, weighted});
}
