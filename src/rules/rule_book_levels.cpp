// Experience for a level.
#include "rules/rule_book.h"
#include "rules/table_values.h"

int32_t CRuleBook::GetExperienceForLevelRow(const CTextString& classRow, uint8_t level) const {
    if (level <= 20 || m_tablvl21pls.GetRowCount() == 0)
        return TextToInt(m_tabXPLevel.GetAt(DecimalText(level), classRow));
    const int32_t base = TextToInt(m_tabXPLevel.GetAt("20", classRow));
    const int32_t gap = TextToInt(m_tablvl21pls.GetAt("XPGAP", classRow));
    return int32_t(uint32_t(base) + uint32_t(level - 20) * uint32_t(gap));
}

int32_t CRuleBook::GetExperienceForLevel(int classId, uint8_t level) const {
    switch (classId) {
    case 1: case 2: case 3: case 4: case 5: case 6: case 11: case 12: case 19: case 20: case 21:
        return GetExperienceForLevelRow(GetClassRowName(classId, 0x4000), level);
    default: return 0;
    }
}
