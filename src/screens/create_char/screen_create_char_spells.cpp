// The spells an arcane caster picks at character generation and their way into its book.
#include <string>
#include <vector>

#include "creature/casting/creature_spells.h"
#include "creature/game_sprite.h"
#include "screens/create_char/screen_create_char.h"
#include "ui/script_calls/chargen_script_calls.h"

void CScreenCreateChar::OnLearnMageSpellButtonClick(int index) {
    CGameSprite* creature = Character();
    if (creature == nullptr) return;
    const std::vector<UIChooseSpellRow> rows = UIGetChargenChooseSpells();
    // The script's rows count from 1.
    if (index < 1 || index > int(rows.size())) return;
    const UIChooseSpellRow& row = rows[size_t(index - 1)];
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
    UISetChargenNumber("extraSpells", m_nSpellsToChoose);
}

void CScreenCreateChar::LearnChosenSpells(CGameSprite& creature) {
    const bool priest = creature.m_objectSpecifier.m_class == 21;
    const int levels = priest ? CGameSprite::kPriestLevels : CGameSprite::kWizardLevels;
    if (m_nSpellLevel < 1 || m_nSpellLevel > levels) return;
    for (const UIChooseSpellRow& row : UIGetChargenChooseSpells()) {
        if (!row.m_bEnabled || row.m_key.empty()) continue;
        const CResourceName spell(row.m_key.c_str());
        if (priest)
            creature.AddKnownPriestSpell(spell, m_nSpellLevel - 1);
        else
            creature.AddKnownWizardSpell(spell, m_nSpellLevel - 1);
    }
}

void CScreenCreateChar::MemorizeChosenRow(bool priest, int index, int delta) {
    CGameSprite* creature = Character();
    if (creature == nullptr) return;
    const std::vector<UIChooseSpellRow> rows = UIGetChargenChooseSpells();
    if (index < 1 || index > int(rows.size()) || delta == 0) return;
    const UIChooseSpellRow& row = rows[size_t(index - 1)];
    const int levels = priest ? CGameSprite::kPriestLevels : CGameSprite::kWizardLevels;
    if (row.m_key.empty() || m_nSpellLevel < 1 || m_nSpellLevel > levels) return;
    bool ownSchool = false;
    for (const UISpellBookEntry& entry : UIGetSpellBookLevel(priest, m_nSpellLevel))
        if (entry.m_key == row.m_key) ownSchool = entry.m_bSpecialist;
    const CResourceName name(row.m_key.c_str());
    const int level = m_nSpellLevel - 1;
    bool done = false;
    if (delta > 0) {
        const CPointerList& known = priest ? creature->m_knownPriestSpells[level] : creature->m_knownWizardSpells[level];
        int knownIndex = 0;
        for (CPointerList::Position p = known.GetHeadPosition(); p; ++knownIndex)
            if (static_cast<const CCreatureSpell*>(known.GetNext(p))->m_resRef == name) {
                done = priest ? creature->MemorizePriestSpell(level, knownIndex)
                              : creature->MemorizeWizardSpell(level, knownIndex);
                break;
            }
        if (done) --m_nSpellsToChoose;
    } else {
        done = creature->RemoveMemorizedCopy(priest, level, name);
        if (done) ++m_nSpellsToChoose;
    }
    if (done) {
        UISetChargenChooseSpellCount(index, row.m_nCount + delta);
        if (ownSchool) m_nSpecialistSpellsMemorized = int16_t(m_nSpecialistSpellsMemorized + delta);
    }
    UISetChargenNumber("extraSpells", m_nSpellsToChoose);
}

void CScreenCreateChar::OnMemorizeMageSpellButtonClick(int index, int delta) { MemorizeChosenRow(false, index, delta); }
void CScreenCreateChar::OnMemorizePriestSpellButtonClick(int index, int delta) { MemorizeChosenRow(true, index, delta); }
