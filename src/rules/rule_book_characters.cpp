// Statistic names and weights.
#include "rules/rule_book.h"
#include "rules/table_values.h"

namespace {
CRuleBook* g_pActiveRuleBook = nullptr;
}

CRuleBook* GetActiveRuleBook() { return g_pActiveRuleBook; }
void SetActiveRuleBook(CRuleBook* rules) { g_pActiveRuleBook = rules; }

CTextString CRuleBook::GetStatName(int id) const {
    const CIdTableEntry* entry = m_idsSTATS.FindById(id);
    return entry ? entry->m_symbol : CTextString();
}

double CRuleBook::GetStatValue(const CTextString& row) const { return TextToDouble(m_tabSTATVAL.GetAt("VALUE", row)); }
