// The spells an arcane caster picks at character generation and their way into its book.
#include <algorithm>
#include <string>
#include <vector>

#include "creature/casting/creature_spells.h"
#include "creature/game_sprite.h"
#include "game/vel_game.h"
#include "rules/creature_stats.h"
#include "rules/rule_book.h"
#include "rules/table_values.h"
#include "ui/menus/menu_stack.h"
#include "screens/create_char/screen_create_char.h"
#include "ui/script_calls/chargen_script_calls.h"

// Turns the choice of one row on or off and keeps two counts in step: the picks left and the picks
// marked as specialist. A row that is already known changes neither count.
void CScreenCreateChar::OnLearnMageSpellButtonClick(int index) {
    CGameSprite* creature = Character();
    if (creature == nullptr) return;
    const std::vector<UIChooseSpellRow> rows = UIGetChargenChooseSpells();
    // The script's rows count from 1.
    if (index < 1 || index > int(rows.size())) return;
    const UIChooseSpellRow& row = rows[size_t(index - 1)];
    bool specialist = false;
    // The specialist mark is kept in the spell book entry and not in the row, so it is looked up
    // by key. A spell the book does not list counts as not specialist.
    for (const UISpellBookEntry& entry : UIGetSpellBookLevel(creature->m_objectSpecifier.m_class == 21, m_nSpellLevel))
        if (entry.m_key == row.m_key) specialist = entry.m_bSpecialist;
    if (!row.m_bEnabled) {
        // With 2 picks, two clicks bring the count to 0 and a third row is refused; turning a row
        // off gives one pick back.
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

// Puts the picked rows into the creature's book. The screen counts spell levels from 1 and the
// creature's lists from 0, hence the minus 1. It has to run before the Done handler raises
// m_nSpellLevel, or the spells would land one level too high.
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

// Memorizes a copy of the row's spell for a positive delta and removes one for a negative delta.
// The counts and the row change only if the creature reports success, so a refusal leaves them as
// they were.
void CScreenCreateChar::MemorizeChosenRow(bool priest, int index, int delta) {
    CGameSprite* creature = Character();
    if (creature == nullptr) return;
    const std::vector<UIChooseSpellRow> rows = UIGetChargenChooseSpells();
    // A delta of 0 is turned away here, as it would otherwise fall into the removing branch.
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
        // Memorizing takes the spell's position in the known list of its level and not its name,
        // so the list is counted from 0 up to the match. Without a match done stays false.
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
        // Removing the only specialist copy brings this from 1 to 0, and the Done button of the
        // memorize step can then close again.
        if (ownSchool) m_nSpecialistSpellsMemorized = int16_t(m_nSpecialistSpellsMemorized + delta);
    }
    UISetChargenNumber("extraSpells", m_nSpellsToChoose);
}

void CScreenCreateChar::OnMemorizeMageSpellButtonClick(int index, int delta) { MemorizeChosenRow(false, index, delta); }
void CScreenCreateChar::OnMemorizePriestSpellButtonClick(int index, int delta) { MemorizeChosenRow(true, index, delta); }

// ---- how many spells a level gives to choose ----

namespace {

constexpr int32_t kSpellChoiceHelp = 0xF0012B;
// Indexed by spell level minus 1: level 1 gives 6 picks and level 9 gives 1, whatever the class
// level.
constexpr int32_t kBardSpellsKnown[9] = {6, 5, 4, 4, 3, 3, 2, 1, 1};

// A cell outside the table reads as the table's default.
int32_t SpellTableCell(const CTextTable& table, int row, int column) {
    // GetAtIndex takes the column first, while this helper takes the row first.
    return TextToInt(table.GetAtIndex(column, row));
}

}  // namespace

// Sets the number of picks for m_nSpellLevel, so that field must be set before the call. Table
// rows are class levels and columns spell levels, both from 0: class level 3 and spell level 2
// read row 2, column 1. An edit returns at once, because FinishLevelUpProficiencies counts the
// picks from the levels gained.
void CScreenCreateChar::PrepareSpellChoice(CGameSprite& creature) {
    if (m_nEngineState == kStateEdit) return;
    const CVelGame* game = Game();
    if (game == nullptr) return;
    const CRuleBook& rules = game->GetRuleBook();
    const int classId = creature.m_objectSpecifier.m_class;
    const CCreatureStats& stats = creature.GetActiveStats();
    const int level = m_nSpellLevel;
    int32_t picks = 0;
    if (classId == 5) {
        picks = level >= 1 && level <= 9 ? kBardSpellsKnown[level - 1] : 0;
    } else if (classId == 19) {
        picks = SpellTableCell(rules.m_tabSplSrcKn, stats.GetWizardLevel(classId) - 1, level - 1);
    } else if (classId == 21) {
        picks = SpellTableCell(rules.m_tabSplShmKn, stats.GetPriestLevel(classId) - 1, level - 1);
    } else {
        picks = SpellTableCell(rules.m_tabMxSplWiz, stats.GetWizardLevel(classId) - 1, level - 1);
        // Any of bits 6 to 13 or bit 31 in the kit adds one pick, so a cell of 2 gives 3.
        if ((creature.GetKit() & 0x80003FC0u) != 0 && level >= 1 && level <= 9) ++picks;
    }
    // The Done button waits for exactly 0, which a negative table cell would put out of reach.
    m_nSpellsToChoose = std::max(0, picks);
    m_nSpecialistSpellsChosen = 0;
    m_nSpecialistSpellsMemorized = 0;
    m_nChooseSpellsHelp = kSpellChoiceHelp;
    m_nMemorizeSpellsHelp = kSpellChoiceHelp;
}

// Decides what follows on a level-up: another spell choice or the end. The Done handler calls it
// again after each spell level with m_nSpellLevel raised by one, so the search goes on from there.
void CScreenCreateChar::FinishLevelUpProficiencies(CGameSprite& creature) {
    const CVelGame* game = Game();
    if (game == nullptr) return;
    const CRuleBook& rules = game->GetRuleBook();
    const CObjectSpecifier& specifier = creature.m_objectSpecifier;
    const int classId = specifier.m_class;
    // 1. New spells known of a sorcerer or a shaman.
    const bool sorcerer = classId == 19, shaman = classId == 21;
    const int last = sorcerer ? 9 : 7;
    bool found = false;
    if ((sorcerer || shaman) && m_nSpellLevel <= last) {
        const CTextTable& table = sorcerer ? rules.m_tabSplSrcKn : rules.m_tabSplShmKn;
        const int now = creature.GetActiveStats().GetClassLevel(classId, classId);
        for (int level = m_nSpellLevel; level <= last; ++level) {
            // The gain is the new class level's row minus the old one's; m_nOldSpellLevel picks
            // the old row. A cell of 3 now and 2 before gives 1 new spell.
            const int32_t gained = SpellTableCell(table, now - 1, level - 1) - SpellTableCell(table, m_nOldSpellLevel - 1, level - 1);
            if (gained <= 0) continue;
            // The first level with a gain is chosen now, but the loop runs on to find the last
            // one. Gains at levels 2 and 4 leave m_nSpellLevel at 2 and m_nMaxSpellLevel at 4.
            if (!found) {
                m_nSpellLevel = uint8_t(level);
                m_nSpellsToChoose = gained;
            }
            found = true;
            m_nMaxSpellLevel = uint8_t(level);
        }
    }
    // 2.
    if (found) {
        BuildSpellTables(creature);
        UpdateChooseSpellsTable(creature);
        // The innate ability and the end of the level-up wait for the later call that finds no
        // more gains.
        m_nCurrentStep = kStepChooseSpells;
        UIPushMenu("CHARGEN_CHOOSE_SPELLS");
        return;
    }
    // 3. A caster dual-classed from a fighter gets its innate ability.
    int first = 0, second = 0;
    specifier.GetClassComponents(first, second);
    if (first != second && second == 2 && (creature.m_storedStats.m_nFlags & 1) != 0 &&
        (first == 1 || first == 3 || first == 11))
        creature.AddKnownSpell(CResourceName("SPCL322"), 0);
    // 4.
    if (m_nEngineState == kStateEdit) {
        creature.m_bLevelUpInProgress = 0;
        ReturnToRecord();
    } else {
        m_nCurrentStep = kStepColors;
    }
}
