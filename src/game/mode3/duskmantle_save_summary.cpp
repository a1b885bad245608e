// The mode-3 rules' part of a saved game's record: the table the save and load screens' scripts read.
#include "rules/duskmantle.h"

#include "game/saves/save_summary.h"
#include "rules/rule_book.h"
#include "ui/script_calls/game_script_calls.h"

void CDuskmantle::PushCharacterRecordTable(const CSaveSummary& summary) const {
    UISetTopTableText("areaName", summary.m_sAreaText.c_str());
    UISetTopTableInt("alignmentFrame", GetAlignmentFrame(summary.m_nAlignment));
    UISetTopTableInt("class", m_pRules != nullptr ? m_pRules->GetClassTextCell2(summary.m_nClass, 0x4000, 0) : 0);
    // The faction fields in their test order; the summary keeps five, so the sixth never matches.
    const int32_t* f = summary.m_aFactions;
    int frame = 0;
    if (f[4] == 1) frame = 4;
    else if (f[0] == 6) frame = 7;
    else if (f[1] == 1) frame = 2;
    else if (f[2] == 1) frame = 3;
    UISetTopTableInt("factionFrame", frame);
}
