// The spells an arcane caster picks at character generation and their way into its book.
#include <string>
#include <vector>

#include "creature/creature_spells.h"
#include "creature/game_sprite.h"
#include "screens/screen_create_char.h"
#include "ui/chargen_script_calls.h"

// Toggles one row between chosen and not chosen and moves m_nSpellsToChoose the other way: with 2
// left, a pick leaves 1, and a second click on the same row gives 2 again. Known rows never
// change.
void CScreenCreateChar::OnLearnMageSpellButtonClick(int index) {
    CGameSprite* creature = Character();
    if (creature == nullptr) return;
    const std::vector<UIChooseSpellRow> rows = UIGetChargenChooseSpells();
    // The script's rows count from 1.
    if (index < 1 || index > int(rows.size())) return;
    const UIChooseSpellRow& row = rows[size_t(index - 1)];
    // Stays false when the spell is not in the book level, so such a pick leaves the specialist
    // count alone.
    bool specialist = false;
    for (const UISpellBookEntry& entry : UIGetSpellBookLevel(creature->m_objectSpecifier.m_class == 21, m_nSpellLevel))
        if (entry.m_key == row.m_key) specialist = entry.m_bSpecialist;
    if (!row.m_bEnabled) {
        if (m_nSpellsToChoose > 0 && !row.m_bKnown) {
            UISetChargenChooseSpellEnabled(index, true);
            --m_nSpellsToChoose;
            if (specialist) ++m_nSpecialistSpellsChosen;
        }
    } else if (!row.m_bKnown) {
        UISetChargenChooseSpellEnabled(index, false);
        ++m_nSpellsToChoose;
        if (specialist) --m_nSpecialistSpellsChosen;
    }
    // Sent after each click on a valid row, even one that changed nothing because no picks were
    // left.
    UISetChargenNumber("extraSpells", m_nSpellsToChoose);
}

void CScreenCreateChar::LearnChosenSpells(CGameSprite& creature) {
    const bool priest = creature.m_objectSpecifier.m_class == 21;
    const int levels = priest ? CGameSprite::kPriestLevels : CGameSprite::kWizardLevels;
    // Screen levels count from 1 but AddSpellToList is given them from 0: level 3 goes in as 2.
    // Without this check, level 0 would become -1.
    if (m_nSpellLevel < 1 || m_nSpellLevel > levels) return;
    for (const UIChooseSpellRow& row : UIGetChargenChooseSpells()) {
        if (!row.m_bEnabled || row.m_key.empty()) continue;
        creature.AddSpellToList(CResourceName(row.m_key.c_str()), m_nSpellLevel - 1,
                                priest ? CCreatureSpellSlots::kPriest : CCreatureSpellSlots::kWizard);
    }
}
