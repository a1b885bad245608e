// The casting checks every cast relies on: the caster level, the range of the ability it chooses
// and whether the creature may cast a spell now.
#include <algorithm>
#include <cstdio>
#include <span>
#include <string>

#include "core/types/byte_reader.h"
#include "creature/casting/creature_spells.h"
#include "creature/game_sprite.h"
#include "creature/actions/sprite_action_services.h"
#include "rules/creature_stats.h"
#include "rules/rule_book.h"
#include "rules/spell_file.h"
#include "world/paths/path_grid.h"

namespace {

// Header flag: the spell can be cast while silenced.
constexpr uint32_t kFlagCastSilenced = 0x2000000;
// A range of this value makes IsPointInSpellRange answer yes before it measures any distance.
constexpr uint16_t kUnlimitedRange = 65535;
// The level-variance roll among the creature's pre-rolled dice.
constexpr int kVarianceRoll = 7;

// The wild mage's level change of "LVLModWM"; a cell that does not read as "%d" changes nothing.
int LevelVariance(int roll, int level) {
    // Without a loaded rule book the level stays as it is.
    const CRuleBook* rules = sprite_actions::Rules();
    if (rules == nullptr) return 0;
    // The roll picks the column and the level the row, counted from 0, so level 1 reads row 0.
    // GetCasterLevel passes a level of at least 1, which keeps the row from going negative.
    const CTextString cell = rules->m_tabLVLModWM.GetAtIndex(roll, level - 1);
    int change = 0;
    if (std::sscanf(static_cast<const char*>(cell), "%d", &change) != 1) return 0;
    return change;
}

}  // namespace

// The tables are indexed by spell level less one: a wizard spell of level 6 reads kWizard[5],
// which is 12, and a priest spell of level 6 reads 11. A level outside the table, 0 included,
// gives 18 for wizard and 14 for priest; any other kind gives 1.
int16_t CGameSprite::GetMinimumCasterLevel(int spellLevel, int kind) {
    static constexpr int16_t kWizard[] = {1, 3, 5, 7, 9, 12, 14, 16};
    static constexpr int16_t kPriest[] = {1, 3, 5, 7, 9, 11};
    if (kind == kSpellTypeWizard) return spellLevel >= 1 && spellLevel <= 8 ? kWizard[spellLevel - 1] : 18;
    if (kind == kSpellTypePriest) return spellLevel >= 1 && spellLevel <= 6 ? kPriest[spellLevel - 1] : 14;
    return 1;
}

// The result is at least 1 before any variance, and an invalid spell also gives 1. Variance
// touches wizard spells alone, so applyVariance changes nothing for the other types.
int16_t CGameSprite::GetCasterLevel(const CSpellFileRef& spell, int applyVariance) const {
    if (!spell.IsValid()) return 1;
    const CCreatureStats& stats = GetActiveStats();
    const int classId = m_objectSpecifier.GetClass();
    switch (spell.GetSpellType()) {
    case kSpellTypePriest: return int16_t(std::max(1, stats.GetPriestCasterLevel(classId)));
    case kSpellTypeWizard: {
        int level = std::max(1, stats.GetArcaneCastingLevel(classId));
        // The wild-magic kit is the one whose value has bit 31 set.
        if (applyVariance && int32_t(GetKitUsabilityMask()) < 0) {
            // The roll is stored, not thrown here, so repeated calls agree as long as m_rolls and
            // the level stay the same. The minimum comes after the change: level 5 with a change
            // of -3 drops to 2, and a level 3 spell then lifts it back to 5.
            level += LevelVariance(m_rolls[kVarianceRoll], level);
            level = std::max<int>(level, GetMinimumCasterLevel(spell.GetSpellLevel(), kSpellTypeWizard));
        }
        return int16_t(level);
    }
    default: return int16_t(std::max(1, stats.GetAverageLevel(classId)));
    }
}

// Returns the index of the last ability the caster level reaches, or -1 if there is none. The scan
// relies on abilities being stored by rising minimum level: with minimums 1, 5 and 10, caster
// level 7 gives index 1.
int CGameSprite::FindSpellAbility(const CSpellFileRef& spell, int casterLevel) {
    int chosen = -1;
    const int count = spell.GetAbilityCount();
    for (int a = 0; a < count; ++a) {
        const uint8_t* bytes = spell.GetAbility(a);
        if (bytes == nullptr) break;
        CSpellAbility ability;
        CByteReader reader(std::span<const uint8_t>(bytes, CSpellAbility::kSize));
        // The first ability that is unreadable or too high ends the scan, so a later one is not
        // considered even if its minimum is lower. The choice made so far stands.
        if (!ability.Read(reader) || ability.m_nMinLevel > casterLevel) break;
        chosen = a;
    }
    return chosen;
}

// The range comes from the ability that FindSpellAbility picks for the caster level with variance,
// so a wild-magic roll can change the reach. No reachable ability means out of range.
int CGameSprite::IsPointInSpellRange(const CSpellFileRef& spell, const CPosition& point) {
    const int index = FindSpellAbility(spell, GetCasterLevel(spell, 1));
    if (index < 0) return 0;
    CSpellAbility ability;
    CByteReader reader(std::span<const uint8_t>(spell.GetAbility(index), CSpellAbility::kSize));
    if (!ability.Read(reader)) return 0;
    if (ability.m_nRange == kUnlimitedRange) return 1;
    // Cells first, each coordinate on its own; 64-bit so that no position can overflow the squares.
    const int64_t dx = int64_t(m_pos.x / CPathGrid::kCellWidth) - point.x / CPathGrid::kCellWidth;
    const int64_t dy = int64_t(m_pos.y / CPathGrid::kCellHeight) - point.y / CPathGrid::kCellHeight;
    // Two cells of slack are added to the range. Range 10 gives a reach of 12: a point 12 cells
    // across and 0 down passes with 144 against 144, while 12 across and 1 down fails with 145.
    const int64_t reach = int64_t(ability.m_nRange) + 2;
    return reach * reach >= dx * dx + dy * dy ? 1 : 0;
}

// The lists lie in one row: priest levels first, then wizard levels, then the innate list last.
// Spell levels count from 1 and the lists from 0. The clamp sends a level outside the book to its
// nearest end, so the index stays within that book.
CPointerList& CGameSprite::GetMemorizedListForSpell(uint16_t type, int level) {
    if (type == kSpellTypePriest) return GetMemorizedList(std::clamp(level, 1, kPriestLevels) - 1);
    if (type == kSpellTypeWizard) return GetMemorizedList(kPriestLevels + std::clamp(level, 1, kWizardLevels) - 1);
    return GetMemorizedList(kMemorizationRecords - 1);
}

// Answers without spending anything: the copy that is found keeps its ready flag.
int CGameSprite::CanCastSpell(const CResourceName& name) {
    const CSpellFileRef spell(name);
    if (!spell.IsValid()) return 0;
    const CCreatureStats& stats = GetActiveStats();
    if ((stats.m_dwStateFlags & kStateSilenced) != 0 && (spell.GetFlags() & kFlagCastSilenced) == 0) return 0;
    const uint16_t type = spell.GetSpellType();
    const uint8_t disabled = type == kSpellTypePriest   ? stats.m_bPriestCastingDisabled
                             : type == kSpellTypeWizard ? stats.m_bWizardCastingDisabled
                                                        : stats.m_bInnateCastingDisabled;
    if (disabled) return 0;
    CPointerList& list = GetMemorizedListForSpell(type, spell.GetSpellLevel());
    for (CPointerList::Position p = list.GetHeadPosition(); p;) {
        const auto* copy = static_cast<const CCreatureMemorizedSpell*>(list.GetNext(p));
        // One ready copy is enough. A spent copy of the same spell stays in the list without the
        // flag, so the search goes on past it.
        if (copy->m_resRef == name && (copy->m_flags & CCreatureMemorizedSpell::kReady) != 0) return 1;
    }
    return 0;
}
