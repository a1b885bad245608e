// The creature's spell lists: adding in shown-name order, finding and reading entries, forgetting a
// spell with its memorised copies; the state-icon cells and the spell queries.
#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

#include "core/app/vastel_hollin.h"
#include "core/types/random.h"
#include "creature/casting/creature_spells.h"
#include "creature/game_sprite.h"
#include "effects/active_effect.h"
#include "game/vel_game.h"
#include "platform/engine_log.h"
#include "resources/text/string_table.h"
#include "rules/creature_stats.h"
#include "rules/rule_book.h"
#include "rules/spell_file.h"
#include "rules/table_values.h"

namespace {

// Every copy of the name goes; answers how many went and how many of them were castable.
void RemoveCopies(CPointerList& list, const CResourceName& name, int& removed, int& castable) {
    // Both outputs are reset here, so the caller gets 0 and 0 when the list holds no copy of the
    // name.
    removed = castable = 0;
    for (CPointerList::Position p = list.GetHeadPosition(); p;) {
        const CPointerList::Position at = p;
        auto* copy = static_cast<CCreatureMemorizedSpell*>(list.GetNext(p));
        if (copy->m_resRef != name) continue;
        ++removed;
        if (copy->m_flags & CCreatureMemorizedSpell::kReady) ++castable;
        // p was moved on by GetNext, so this position can go; the entry is unlinked first and
        // deleted after.
        list.RemoveAt(at);
        delete copy;
    }
}

void LowerMemorizedCount(CCreatureSpellSlots* record, int by) {
    // Taking the smaller of the two keeps the unsigned count from wrapping: a count of 2 lowered
    // by 3 ends at 0.
    if (record != nullptr) record->m_memorizedCount -= std::min<uint32_t>(record->m_memorizedCount, uint32_t(by));
}

}  // namespace

// Takes the spell out of the one known list its type and level point to, together with its
// memorized copies there. The spell file has to load, as type and level come from it; if it does
// not, nothing changes.
void CGameSprite::RemoveSpell(const CResourceName& name) {
    const CSpellFileRef spell(name);
    if (!spell.IsValid()) return;
    const uint16_t type = spell.GetSpellType();
    const int level = spell.GetSpellLevel();
    int removed = 0, castable = 0;
    if (type == kSpellTypePriest || type == kSpellTypeWizard) {
        // Lists are numbered from 1 here; a spell of level 0 has none.
        if (level < 1) {
            EngineLog("%s: spell %s has level 0; it has no list to leave", m_scriptName.c_str(),
                      std::string(name.View()).c_str());
            return;
        }
        // The levels are clamped to the last list and made 0-based, with the wizard lists
        // following the priest ones. The same index serves the known list, the memorized list and
        // the slot record.
        const int index = type == kSpellTypePriest ? std::min(level, kPriestLevels) - 1
                                                   : kPriestLevels + std::min(level, kWizardLevels) - 1;
        RemoveSpellFromList(name, GetKnownList(index));
        RemoveCopies(GetMemorizedList(index), name, removed, castable);
        // Only the copies that were ready are taken off the record's count; spent ones leave it
        // unchanged.
        LowerMemorizedCount(m_memorizationInfo[size_t(index)].get(), castable);
    } else {
        const int innate = kMemorizationRecords - 1;
        RemoveSpellFromList(name, GetKnownList(innate));
        RemoveCopies(GetMemorizedList(innate), name, removed, castable);
        // Innate slots shrink with the copies: a maximum of 3 with two copies removed goes to 2
        // and then to 1. The record is fetched anew each time, because SetInnateSpellSlots creates
        // it when it is missing.
        for (int i = 0; i < removed; ++i) {
            const CCreatureSpellSlots* record = m_memorizationInfo[size_t(innate)].get();
            // The maximum is held at 0 rather than wrapping.
            SetInnateSpellSlots(record != nullptr ? uint16_t(std::max(0, int(record->m_maxSlots) - 1)) : 1);
        }
        LowerMemorizedCount(m_memorizationInfo[size_t(innate)].get(), castable);
    }
    AdjustSpellButtons(name, -1);
    RefreshActionBar(255);
}

// ---- the known lists in shown-name order ----

namespace {

constexpr int32_t kLearnSpellOpcode = 147;
constexpr int32_t kConstitutionStat = 41;

// The text of a spell's name, empty when it has none.
CTextString ShownSpellName(const CSpellFileRef& spell) {
    CStringFetchResult fetched;
    if (g_pVastelHollin != nullptr) g_pVastelHollin->GetStringTable().Fetch(spell.GetNameStrref(), fetched);
    return fetched.m_text;
}

// UTF-8 sorts by code point when its bytes are compared unsigned, which string_view does.
bool NameLess(const CTextString& a, const CTextString& b) {
    return std::string_view(a.c_str(), size_t(a.GetLength())) < std::string_view(b.c_str(), size_t(b.GetLength()));
}

// Answers null for a level or position out of range. The cast is unchecked, so TEntry must be the
// type the lists really hold; the entry still belongs to its list, and the pointer lasts only as
// long as the entry stays there.
template <typename TEntry>
TEntry* ListEntryAt(CPointerList* lists, int count, int level, int n) {
    if (level < 0 || level >= count || n < 0) return nullptr;
    const CPointerList::Position p = lists[level].FindIndex(n);
    return p != nullptr ? static_cast<TEntry*>(lists[level].GetAt(p)) : nullptr;
}

}  // namespace

bool CGameSprite::AddSpellToList(const CResourceName& resRef, int level, CPointerList& list, int kind) {
    const CSpellFileRef spell(resRef);
    if (!spell.IsValid()) return false;
    const CTextString name = ShownSpellName(spell);
    // Stays null when every entry sorts before the new name, and the spell is then added at the
    // tail.
    CPointerList::Position before = nullptr;
    for (CPointerList::Position p = list.GetHeadPosition(); p;) {
        const CPointerList::Position at = p;
        const auto* entry = static_cast<const CCreatureSpell*>(list.GetNext(p));
        // The walk goes on after the insertion point is found, since a duplicate may still come
        // later; finding one refuses the spell before anything is allocated.
        if (entry->m_resRef == resRef) return false;
        // The first entry that is not less than the new name marks the place. Adding B to A, C, D
        // stops at C; a name equal to an existing one goes in front of it. This relies on the list
        // being in order already.
        if (before == nullptr && !NameLess(ShownSpellName(CSpellFileRef(entry->m_resRef)), name)) before = at;
    }
    auto* known = new CCreatureSpell();
    known->m_resRef = resRef;
    known->m_level = uint16_t(level);
    known->m_kind = uint8_t(kind);
    if (before != nullptr)
        list.InsertBefore(before, known);
    else
        list.AddTail(known);
    return true;
}

bool CGameSprite::AddKnownPriestSpell(const CResourceName& resRef, int level) {
    if (level < 0 || level >= kPriestLevels) return false;
    return AddSpellToList(resRef, level, m_knownPriestSpells[level], CCreatureSpellSlots::kPriest);
}

bool CGameSprite::AddKnownWizardSpell(const CResourceName& resRef, int level) {
    if (level < 0 || level >= kWizardLevels) return false;
    return AddSpellToList(resRef, level, m_knownWizardSpells[level], CCreatureSpellSlots::kWizard);
}

// The answer is the 0-based position that the getters below and the memorizing calls take, or -1
// when the name is absent. Adding or removing entries can shift it.
int32_t CGameSprite::FindSpellInList(const CResourceName& resRef, const CPointerList& list) {
    int32_t n = 0;
    for (CPointerList::Position p = list.GetHeadPosition(); p; ++n)
        if (static_cast<const CCreatureSpell*>(list.GetNext(p))->m_resRef == resRef) return n;
    return -1;
}

int32_t CGameSprite::FindKnownPriestSpell(const CResourceName& resRef, int level) {
    return level >= 0 && level < kPriestLevels ? FindSpellInList(resRef, m_knownPriestSpells[level]) : -1;
}

int32_t CGameSprite::FindKnownWizardSpell(const CResourceName& resRef, int level) {
    return level >= 0 && level < kWizardLevels ? FindSpellInList(resRef, m_knownWizardSpells[level]) : -1;
}

CCreatureSpell* CGameSprite::GetKnownPriestSpell(int level, int n) {
    return ListEntryAt<CCreatureSpell>(m_knownPriestSpells, kPriestLevels, level, n);
}

CCreatureSpell* CGameSprite::GetKnownWizardSpell(int level, int n) {
    return ListEntryAt<CCreatureSpell>(m_knownWizardSpells, kWizardLevels, level, n);
}

CCreatureSpell* CGameSprite::GetKnownInnateSpell(int list, int n) {
    return ListEntryAt<CCreatureSpell>(m_knownInnateSpells, 1, list, n);
}

CCreatureMemorizedSpell* CGameSprite::GetMemorizedPriestSpell(int level, int n) {
    return ListEntryAt<CCreatureMemorizedSpell>(m_memorizedPriestSpells, kPriestLevels, level, n);
}

CCreatureMemorizedSpell* CGameSprite::GetMemorizedWizardSpell(int level, int n) {
    return ListEntryAt<CCreatureMemorizedSpell>(m_memorizedWizardSpells, kWizardLevels, level, n);
}

CCreatureMemorizedSpell* CGameSprite::GetMemorizedInnateSpell(int list, int n) {
    return ListEntryAt<CCreatureMemorizedSpell>(m_memorizedInnateSpells, 1, list, n);
}

// ---- state-icon cells ----

void CGameSprite::CacheStateIconCell(int32_t icon) {
    // Each icon is cached once, so later calls keep the first record.
    if (HasStateIcon(icon)) return;
    auto record = std::make_unique<CStateIconRecord>();
    record->m_icon = icon;
    const CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    CTextString cell;
    // Without a game there is no table, and the icon falls through to the shared animation.
    const CTextTable* table = game != nullptr ? &game->GetRuleBook().m_tabStatDesc : nullptr;
    if (table != nullptr) cell = table->GetAt("BAM_FILE", DecimalText(icon));
    // The null test comes first because the later ones read the table. An empty cell, the table's
    // default and four asterisks all count as no animation of its own.
    if (table == nullptr || cell.IsEmpty() || cell == table->GetDefault() || cell == "****") {
        record->m_cell.m_animation.SetName(CResourceName("STATES"));
        // In the shared animation the icon picks the sequence: icon 10 uses sequence 75. An
        // animation named by the table starts at sequence 0 instead.
        record->m_sequence = icon + 65;
    } else {
        record->m_cell.m_animation.SetName(CResourceName(cell));
        record->m_sequence = 0;
    }
    record->m_cell.SetSequence(record->m_sequence);
    m_stateIconCache.push_back(std::move(record));
}

bool CGameSprite::HasStateIcon(int32_t icon) const {
    return std::any_of(m_stateIconCache.begin(), m_stateIconCache.end(),
                       [icon](const std::unique_ptr<CStateIconRecord>& r) { return r->m_icon == icon; });
}

// Makes sure the icon has a cached record and is listed once among the creature's cells. The value
// returned is the icon number itself, which serves as the key to its record.
int32_t CGameSprite::GetStateIconCell(int32_t icon) {
    CacheStateIconCell(icon);
    if (std::find(m_stateIconCells.begin(), m_stateIconCells.end(), icon) == m_stateIconCells.end())
        m_stateIconCells.push_back(icon);
    return icon;
}

// ---- spell queries ----

int32_t CGameSprite::GetSpellIdFromResRef(const CResourceName& resRef) {
    const CTextString name = resRef.GetText();
    // The third letter gives the thousands and the three characters from index 4 the rest: SPPR103
    // gives 1000 + 103 = 1103, and SPWI304 gives 2000 + 304 = 2304. The letter must be a capital,
    // and names with any other letter there, or too short to have one, fall into the 3000 range.
    const int32_t base = name.GetLength() > 2 && name[2] == 'P' ? 1000 : name.GetLength() > 2 && name[2] == 'W' ? 2000 : 3000;
    return base + TextToInt(name.GetLength() > 4 ? name.Mid(4, 3) : CTextString());
}

// Sorts out by effect opcode, class and kit first, and only then applies the limits that need the
// spell's level and the rule tables.
bool CGameSprite::CanLearnSpell(const CActiveEffect& effect) {
    if (effect.m_body.m_nOpcode != kLearnSpellOpcode) return false;
    if (!m_objectSpecifier.HasClass(1) && !m_objectSpecifier.HasClass(5)) return false;
    const CSpellFileRef spell(effect.m_body.m_resource);
    if ((spell.GetExclusionFlags() & GetKitUsabilityMask()) != 0) return false;
    // From here on a spell that does not load, a level without a wizard list or a missing game
    // answers true, because the remaining limits cannot be looked up.
    if (!spell.IsValid()) return true;
    const int level = spell.GetSpellLevel();
    if (level < 1 || level > kWizardLevels) return true;
    const CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    if (game == nullptr) return true;
    const CRuleBook& rules = game->GetRuleBook();
    const CCreatureStats& stats = GetActiveStats();
    // The spell's level is 1-based and the lists 0-based. With a first value of 4, level 4 passes
    // as 3 < 4 and level 5 fails as 4 < 4. The spell must also not be known yet, and its list must
    // hold fewer entries than the second value.
    return level - 1 < rules.GetIntModFirstValue(stats) && FindKnownWizardSpell(effect.m_body.m_resource, level - 1) < 0 &&
           m_knownWizardSpells[level - 1].GetCount() < rules.GetIntModSecondValue(stats);
}

bool CGameSprite::PassesCastingCheck() {
    const CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    const int32_t mode = game != nullptr ? game->m_nCastingCheckMode : 0;
    // Mode 0, which also stands in when there is no game, switches the check off and every cast
    // passes.
    if (mode == 0) return true;
    const CCreatureStats& stats = GetActiveStats();
    // Bit 1 of the mode takes luck as the bonus. Otherwise the statistic is halved with the
    // fraction dropped, less 5: both 16 and 17 give 3, and 8 gives -1.
    const int32_t bonus = (mode & 1) != 0 ? stats.GetStat(CCreatureStats::kStatLuck) : stats.GetStat(kConstitutionStat) / 2 - 5;
    const int32_t level = m_pCastingSpell != nullptr ? m_pCastingSpell->GetSpellLevel() : 0;
    // Bit 2 sets the target number from the level of the spell being cast, or 0 when there is
    // none; without that bit the creature's stored difficulty is used.
    const int32_t against = (mode & 2) != 0 ? level + 15 : m_nCastingDifficulty;
    // The sum must exceed the number, so a tie fails. In mode 2, with a statistic of 16 and a
    // level 3 spell, the number is 18 and the bonus 3, so a roll of 15 fails and 16 passes.
    return RandomBelow(20) + bonus > against;
}
