// The high-level abilities of a level-up: the list the script shows, the rows that may be picked
// and the picks.
#include <SDL_log.h>

#include <algorithm>
#include <string>

#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "effects/active_effect.h"
#include "effects/effect_list.h"
#include "game/vel_game.h"
#include "messages/creature/message_cast_spell.h"
#include "messages/message_router.h"
#include "rules/rule_book.h"
#include "rules/spell_file.h"
#include "screens/create_char/screen_create_char.h"
#include "ui/script_calls/chargen_script_calls.h"
#include "ui/menus/menu_stack.h"

namespace {

// Keeps the high-level picks of a level-up as row numbers into a cached copy of the class's
// ability table. UpdateHLATable makes that copy, hands back picks that lost their prerequisite and
// sends the rows to the script; it runs when the menu opens and again after a click. A click moves
// one point between m_nHLAsToPick and the first m_nHLAPickCount entries of m_abHLAPicks.
// ApplyHighLevelAbilities turns the picks into spells and marks, then drops picks and copy
// together. The marks are effects of the opcode below, which later counts read as abilities
// already owned.
constexpr int kOpcodeHighLevelAbility = 313;

// The spell of a row: its ability text without the kind and its separator ("GA_", "AP_").
CResourceName RowSpell(const LevelUpAbilityEntry& row) {
    // "GA_ABC" gives "ABC". The size test matters because substr(3) throws on a text shorter than
    // three characters; such a row gets an empty name instead.
    const std::string text = row.m_text.c_str();
    return CResourceName(text.size() > 3 ? text.substr(3).c_str() : "");
}

// A prerequisite or exclusion names an ability as the table does, with or without its kind.
bool SameAbility(const CTextString& named, const LevelUpAbilityEntry& row) {
    return named == row.m_text || CResourceName(named.c_str()) == RowSpell(row);
}

// Counts marks in both effect lists, so an ability taken twice counts as two.
int OwnInstances(const CGameSprite& creature, const CResourceName& spell) {
    int n = 0;
    for (const CEffectList* list : {&creature.m_timedEffects, &creature.m_equippedEffects})
        for (const CActiveEffect* effect : list->GetEffects())
            if (effect->m_body.m_nOpcode == kOpcodeHighLevelAbility && effect->m_body.m_resource == spell) ++n;
    return n;
}

}  // namespace

// Without sameAbility this counts picks of this very row; with it, picks of other rows with the
// same ability text count too. If rows 2 and 5 share a text and the picks are 2, 5, 5, row 2 gives
// 1 without and 3 with it.
int CScreenCreateChar::CountHLAPicks(int row, bool sameAbility) const {
    if (m_pHLATable == nullptr || row < 0 || row >= int(m_pHLATable->size())) return 0;
    int n = 0;
    for (int i = 0; i < m_nHLAPickCount; ++i) {
        const int picked = m_abHLAPicks[i];
        if (picked == row) ++n;
        else if (sameAbility && picked < int(m_pHLATable->size()) && (*m_pHLATable)[size_t(picked)].m_text == (*m_pHLATable)[size_t(row)].m_text)
            ++n;
    }
    return n;
}

// Picks not yet applied count like owned abilities, so one pick can open or shut out another
// within the same level-up.
bool CScreenCreateChar::HasOrPicksAbility(const CGameSprite& creature, const CTextString& named) const {
    if (OwnInstances(creature, CResourceName(named.c_str())) > 0) return true;
    if (m_pHLATable == nullptr) return false;
    for (int i = 0; i < m_nHLAPickCount; ++i)
        if (m_abHLAPicks[i] < m_pHLATable->size() && SameAbility(named, (*m_pHLATable)[m_abHLAPicks[i]])) return true;
    return false;
}

// Judges the row alone and ignores whether points are left; UpdateHLATable adds that test for its
// canAdd value.
bool CScreenCreateChar::IsHighLevelAbilityAvailable(const CGameSprite& creature, int row) const {
    if (m_pHLATable == nullptr || row < 0 || row >= int(m_pHLATable->size())) return false;
    const LevelUpAbilityEntry& entry = (*m_pHLATable)[size_t(row)];
    // Both ends of the level range are included.
    if (m_nHLALevel < entry.m_nValues[0] || m_nHLALevel > entry.m_nValues[1]) return false;
    const CTextString& prerequisite = entry.m_texts[0];
    // "*" stands for no condition, here and in the exclusion below.
    if (prerequisite != "*" && !HasOrPicksAbility(creature, prerequisite)) return false;
    const CTextString& excluded = entry.m_texts[1];
    if (excluded != "*" && HasOrPicksAbility(creature, excluded)) return false;
    const int alignment = creature.GetAlignment(creature.m_objectSpecifier);
    // The text names the alignments kept out, not those let in: ALL_GOOD refuses 0x11, 0x21 and
    // 0x31.
    if (entry.m_texts[2] == "ALL_GOOD" && (alignment == 0x11 || alignment == 0x21 || alignment == 0x31)) return false;
    if (entry.m_texts[2] == "ALL_EVIL" && (alignment == 0x13 || alignment == 0x23 || alignment == 0x33)) return false;
    // Marks and picks share one limit. With a limit of 3, one mark and two picks make 3 < 3, so
    // the row is closed.
    return OwnInstances(creature, RowSpell(entry)) + CountHLAPicks(row, true) < entry.m_nValues[2];
}

// Gives back the first pick of the row and returns its point; without such a pick nothing changes.
// Picks 4, 7, 4 become 7, 4 after removing 4, the order of the rest kept.
void CScreenCreateChar::RemoveHLAPick(int row) {
    for (int i = 0; i < m_nHLAPickCount; ++i) {
        if (m_abHLAPicks[i] != row) continue;
        std::copy(m_abHLAPicks + i + 1, m_abHLAPicks + m_nHLAPickCount, m_abHLAPicks + i);
        --m_nHLAPickCount;
        ++m_nHLAsToPick;
        return;
    }
}

void CScreenCreateChar::UpdateHLATable(CGameSprite& creature) {
    const CVelGame* game = Game();
    if (game == nullptr) return;
    // The table of the creature's class now; the picks index the cached one.
    std::unique_ptr<std::vector<LevelUpAbilityEntry>> fresh = game->GetRuleBook().LoadLevelUpAbilityList(creature);
    // Copied only while there is no cache, so a reload of the table doesn't change what the stored
    // row numbers mean.
    if (m_pHLATable == nullptr && fresh != nullptr)
        m_pHLATable = std::make_unique<std::vector<LevelUpAbilityEntry>>(*fresh);
    if (fresh == nullptr || m_pHLATable == nullptr) {
        // Without a table nothing can be added, which makes IsHLAChoiceSettled true even with
        // points left.
        m_bNoAddableHLA = 1;
        UISetChargenNumber("numHLAs", m_nHLAsToPick);
        return;
    }
    UIChargenList list;
    bool anyAddable = false;
    // The loop indexes both tables, so it stops at the end of the shorter one.
    const int rows = int(std::min(fresh->size(), m_pHLATable->size()));
    for (int row = 0; row < rows; ++row) {
        const LevelUpAbilityEntry& entry = (*fresh)[size_t(row)];
        const CResourceName spellName = RowSpell(entry);
        // A pick whose prerequisite is gone is given back.
        if (entry.m_texts[0] != "*" && OwnInstances(creature, CResourceName(entry.m_texts[0].c_str())) == 0) {
            // The row's own picks are left out, since an ability can't serve as its own
            // prerequisite.
            bool prerequisitePicked = false;
            for (int i = 0; i < m_nHLAPickCount; ++i)
                if (m_abHLAPicks[i] != row && m_abHLAPicks[i] < m_pHLATable->size() &&
                    SameAbility(entry.m_texts[0], (*m_pHLATable)[m_abHLAPicks[i]]))
                    prerequisitePicked = true;
            if (!prerequisitePicked)
                while (CountHLAPicks(row, false) > 0) RemoveHLAPick(row);
        }
        // Counted after the give-back above, so the number shown agrees with the points returned.
        const int taken = CountHLAPicks(row, true) + OwnInstances(creature, spellName);
        const CSpellFileRef spell(spellName);
        CResourceName icon;
        std::string iconText;
        if (spell.IsValid() && spell.GetIconResRef(icon)) iconText = std::string(icon.View());
        // An icon name ending in A or C is shown with B as its last letter: "ICONA" becomes
        // "ICONB".
        if (!iconText.empty() && (iconText.back() == 'A' || iconText.back() == 'C')) iconText.back() = 'B';
        const bool canAdd = IsHighLevelAbilityAvailable(creature, row) && m_nHLAsToPick > 0;
        anyAddable = anyAddable || canAdd;
        list.Add();
        list.Number("name", spell.IsValid() ? spell.GetNameStrref() : -1);
        list.Text("icon", iconText.c_str());
        list.Number("description", spell.IsValid() ? spell.GetDescriptionStrref() : -1);
        list.Number("count", taken);
        list.Text("resref", std::string(spellName.View()).c_str());
        list.Boolean("canAdd", canAdd);
        // Marks don't count here: an ability owned before this level-up can't be handed back.
        list.Boolean("canSubtract", CountHLAPicks(row, false) > 0);
    }
    UISetChargenList("HLAs", list);
    m_bNoAddableHLA = anyAddable ? 0 : 1;
    UISetChargenNumber("numHLAs", m_nHLAsToPick);
}

// The whole list is rebuilt after a click, because one pick can change the prerequisites,
// exclusions and limits of other rows.
void CScreenCreateChar::OnHLAButtonClick(int index, int delta) {
    CGameSprite* creature = Character();
    if (creature == nullptr || m_pHLATable == nullptr) return;
    // The script counts its rows from 1.
    const int row = index - 1;
    if (row < 0 || row >= int(m_pHLATable->size())) return;
    if (delta > 0 && m_nHLAsToPick > 0 && m_nHLAPickCount < kMaxHLAPicks) {
        m_abHLAPicks[m_nHLAPickCount++] = uint8_t(row);
        --m_nHLAsToPick;
    } else if (delta < 0 && CountHLAPicks(row, false) > 0) {
        RemoveHLAPick(row);
    }
    UpdateHLATable(*creature);
}

void CScreenCreateChar::OnHighLevelAbilitiesButtonClick() {
    CGameSprite* creature = Character();
    if (creature == nullptr) return;
    m_nCurrentStep = 29;
    // Fills the list before the menu opens and creates the cached table, without which
    // OnHLAButtonClick returns at once.
    UpdateHLATable(*creature);
    UIPushMenu("CHARGEN_HIGH_LEVEL_ABILITIES");
}

// Points that no row can take don't keep the choice open.
bool CScreenCreateChar::IsHLAChoiceSettled() const { return m_nHLAsToPick == 0 || m_bNoAddableHLA != 0; }

// GA makes the spell known, AP has the creature cast it on itself through the message router.
// Another kind is logged and skipped before the mark is added, so it doesn't count as owned.
void CScreenCreateChar::ApplyHighLevelAbilities(CGameSprite& creature) {
    if (m_pHLATable != nullptr) {
        for (int i = 0; i < m_nHLAPickCount; ++i) {
            if (m_abHLAPicks[i] >= m_pHLATable->size()) continue;
            const LevelUpAbilityEntry& row = (*m_pHLATable)[m_abHLAPicks[i]];
            const std::string text = row.m_text.c_str();
            const std::string kind = text.substr(0, 2);
            const CResourceName spell = RowSpell(row);
            // The mark that the creature has the ability: what the availability test counts.
            CEffectBody body;
            body.m_nOpcode = kOpcodeHighLevelAbility;
            body.m_nTiming = 9;
            body.m_resource = spell;
            if (kind == "GA") {
                creature.AddKnownSpell(spell, 0);
            } else if (kind == "AP") {
                SendToRouter(new CMessageCastSpellAtObject(spell, creature.m_id, creature.m_id, creature.m_id));
            } else {
                SDL_Log("High-level ability %s: no kind GA or AP", text.c_str());
                continue;
            }
            if (CActiveEffect* effect = CActiveEffect::CreateFromBody(body))
                creature.AddEffect(effect, CGameSprite::kTimedEffects, 0, 1);
        }
    }
    // Picks are row numbers of this table, so the two are cleared together; the next
    // UpdateHLATable loads a new copy.
    m_nHLAPickCount = 0;
    m_pHLATable.reset();
}
