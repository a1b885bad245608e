// Spell slots, spell names and spell protections.
#include <algorithm>
#include <cstdlib>
#include <strings.h>

#include "animation/creature_animation.h"
#include "core/app/engine_mode.h"
#include "creature/game_sprite.h"
#include "resources/names/variable_hash.h"
#include "rules/creature_stats.h"
#include "rules/rule_book.h"
#include "rules/rule_book_game.h"
#include "rules/table_values.h"
#include "script/object_specifier.h"

namespace {

// Answers how many spells a creature may hold per level, builds spell resource names and tests the
// conditions that block or allow a spell, all from text tables the rule book keeps. The slot
// queries pick a table by class, read the cell for the spell level and class level, and keep the
// best answer instead of adding them up. A condition row is read from SPLPROT and evaluated
// against a target and an optional caster, and a row can call on two others, so the evaluation is
// recursive and carries a depth and a shared failure flag.
CResourceName MakeSpellResRef(const char* format, int level, int index) {
    // The index counts from zero but the name counts from one, so index 49 gives number 50 and
    // higher indexes give an empty name. Level 3 with index 4 under the wizard format becomes
    // "SPWI305".
    if (index >= 50) return CResourceName();
    CTextString text;
    text.Format(format, level, index + 1);
    return CResourceName(text);
}

// Both coordinates are labels written as decimal text, not positions, so column 1 means the column
// headed "1" wherever it stands.
int32_t Cell(const CTextTable& table, int column, uint32_t row) {
    return TextToInt(table.GetAt(DecimalText(column), DecimalText(row)));
}

// A cell read with automatic base ("0x" hexadecimal), kept to 32 bits.
int32_t AutoBase(const CTextString& text) { return int32_t(std::strtoll(text.c_str(), nullptr, 0)); }

// A whole cell that is a decimal number.
bool ReadNumber(const CTextString& text, int32_t& out) {
    // Succeeds only if the number uses up the whole cell: "12" is accepted, while "12a", "*" and
    // an empty cell are refused and leave the output as it was. FindEyeProtectionRow relies on
    // this to tell numbers from names.
    if (text.IsEmpty()) return false;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (!end || *end != '\0' || end == text.c_str()) return false;
    out = int32_t(v);
    return true;
}

}  // namespace

CResourceName CRuleBook::MakeWizardSpellResRef(int level, int index) { return MakeSpellResRef("SPWI%d%02d", level, index); }
CResourceName CRuleBook::MakePriestSpellResRef(int level, int index) { return MakeSpellResRef("SPPR%d%02d", level, index); }

// Each matching class offers its own count and the largest one wins; counts from several classes
// are not added together.
int32_t CRuleBook::GetMaxArcaneSpells(const CObjectSpecifier& specifier, const CCreatureStats& stats, uint32_t kit,
                                      int spellLevel) const {
    const int classId = specifier.GetClass();
    int32_t best = 0;
    if (specifier.HasClass(19)) {
        const CTextTable& table = kit == 0x4023 ? m_tabMXSPLDD : m_tabMxSplSRC;
        int32_t count = Cell(table, spellLevel, stats.GetWizardLevel(classId));
        // The extra slot needs a nonzero table count, so it cannot open a spell level the table
        // still keeps closed. Kit 0x4023 contains bit 0x4000 and so never gets it.
        if (!(kit & 0x4000) && count > 0) ++count;
        best = std::max(best, count);
    }
    // The level is capped at row 30 for this table only; the other two lookups pass the level as
    // it is.
    if (specifier.HasClass(1))
        best = std::max(best, Cell(m_tabMxSplWiz, spellLevel, std::min<uint32_t>(stats.GetWizardLevel(classId), 30)));
    if (specifier.HasClass(5)) best = std::max(best, Cell(m_tabMxSplBrd, spellLevel, stats.GetRogueLevel(classId)));
    return best;
}

// The return value and wisdomBonus are separate parts of one total, so a caller that wants all
// slots has to add them.
int32_t CRuleBook::GetMaxPriestSpells(const CObjectSpecifier& specifier, const CCreatureStats& stats, int spellLevel,
                                      int32_t& wisdomBonus) const {
    const int classId = specifier.GetClass();
    wisdomBonus = 0;
    int32_t result = 0;
    const uint32_t priestLevel = stats.GetPriestLevel(classId);
    if (specifier.HasClass(3) || specifier.HasClass(11)) {
        const bool cleric = specifier.HasClass(3);
        // Only class 3 in engine mode 3 is held to row 21; in every other case the level picks the
        // row directly.
        const uint32_t row = cleric && g_nEngineMode == 3 ? std::min<uint32_t>(priestLevel, 21) : priestLevel;
        const int32_t count = Cell(cleric ? m_tabMxSplPrs : m_tabMxSplDru, spellLevel, row);
        // The bonus is read only when the class itself gives slots, so a high stat 39 alone cannot
        // open a spell level.
        if (count > 0) {
            result = count;
            wisdomBonus = Cell(m_tabMxSplWIS, spellLevel, uint32_t(stats.GetStat(39)));
        }
    } else if (specifier.HasClass(21)) {
        result = std::max(0, Cell(m_tabMxSplSHM, spellLevel, priestLevel));
    }
    const CGameSprite* creature = FindCreatureById(specifier.m_instanceID);
    const uint32_t kitMask = creature ? creature->GetKitUsabilityMask() : 0;
    // Replaces the result only when this table beats slots and bonus together, and then drops the
    // bonus. With 2 slots and a bonus of 1, a count of 3 changes nothing, while a count of 4 gives
    // 4 and a bonus of 0.
    auto halfCaster = [&](const CTextTable& table) {
        const int32_t count = Cell(table, spellLevel, stats.GetFighterLevel(classId));
        if (result + wisdomBonus < count) {
            result = count;
            wisdomBonus = 0;
        }
    };
    // Kit mask bit 0x10 withholds this table. If the creature cannot be found the mask is 0, so
    // the table applies.
    if (specifier.HasClass(6) && !(kitMask & 0x10)) halfCaster(m_tabMxSplPal);
    if (specifier.HasClass(12)) halfCaster(m_tabMxSplRan);
    return result;
}

int32_t CRuleBook::GetMaxRangerSpells(const CObjectSpecifier& specifier, const CCreatureStats& stats,
                                      int spellLevel) const {
    if (!specifier.HasClass(12)) return 0;
    return Cell(m_tabMxSplRan, spellLevel, stats.GetFighterLevel(specifier.GetClass()));
}

int32_t CRuleBook::GetPriestSpellsValue(int n) const { return TextToInt(m_tabSPELLS.GetAt(DecimalText(n), "PRIEST")); }

CResourceName CRuleBook::GetAutoPriestSpell(int spellLevel, int index) const {
    // Spell levels count from one and columns from zero; levels outside 1 to 9 use the nearest end
    // column.
    const int column = std::clamp(spellLevel - 1, 0, 8);
    const int row = std::clamp(index, 0, int(m_tabSplAutoP.GetRowCount()));
    return CResourceName(m_tabSplAutoP.GetAtIndex(column, row));
}

// Takes the row first, while GetAtIndex wants the column first, so the arguments are swapped on
// purpose.
int32_t CRuleBook::GetClassSpellAbilityCell(int row, int column) const {
    return TextToInt(m_tabCLSSPLAB.GetAtIndex(column, row));
}

const CTextTable& CRuleBook::GetSummonTable(int n) const {
    if (n >= 0 && n < m_nScriptTableCount) return m_pScriptTables[size_t(n)];
    return m_tabMONSUM01;
}

// Anything but "0" counts as hidden, so for a spell without a row the table's default value
// decides. IsSpellRemoved works the same way.
bool CRuleBook::IsSpellHidden(const CResourceName& spell) const {
    return m_tabHIDESPL.GetAt("IS_HIDDEN", spell.GetText()) != "0";
}

bool CRuleBook::IsSpellRemoved(const CResourceName& spell) const {
    return m_tabHIDESPL.GetAt("IS_REMOVED", spell.GetText()) != "0";
}

void CRuleBook::GetSpellDescription(int row, CTextString& out) const {
    out = FetchText(TextToInt(m_tabSpelDesc.GetAt("DESCRIPTION", DecimalText(row))));
}

CTextString CRuleBook::GetSpellSoundEffect(int row) const { return m_tabSpelDesc.GetAt("SOUND_EFFECT", DecimalText(row)); }

// Both operands are unsigned, so a negative number passed in compares as a very large one.
// Relations 6 to 11 work on bits: with a = 5 and b = 7, relation 6 holds because all bits of a are
// in b, 7 fails, 8 holds and 11 holds.
bool CRuleBook::CompareValues(uint32_t a, uint32_t b, int relation) {
    switch (relation) {
    case 0: return a <= b;
    case 1: return a == b;
    case 2: return a < b;
    case 3: return a > b;
    case 4: return a >= b;
    case 5: return a != b;
    case 6: return (a & b) == a;
    case 7: return (a & b) == b;
    case 8: return (a & b) != 0;
    case 9: return (a & b) == 0;
    case 10: return (a & b) != a;
    case 11: return (a & b) != b;
    default: return false;
    }
}

// The first two columns may be written in hexadecimal with "0x"; the relation column goes through
// the plain number reader.
int32_t CRuleBook::GetSplProtStat(int row) const { return AutoBase(m_tabSPLPROT.GetAtIndex(0, row)); }
int32_t CRuleBook::GetSplProtValue(int row) const { return AutoBase(m_tabSPLPROT.GetAtIndex(1, row)); }
int32_t CRuleBook::GetSplProtRelation(int row) const { return TextToInt(m_tabSPLPROT.GetAtIndex(2, row)); }

bool CRuleBook::CheckSpellProtection(int row, const CGameSprite* target, const CGameSprite* caster,
                                     int32_t value) const {
    bool exceeded = false;
    const bool holds = CheckSpellProtectionAt(row, target, caster, value, 0, exceeded);
    return holds && !exceeded;
}

bool CRuleBook::CheckSpellProtectionAt(int row, const CGameSprite* target, const CGameSprite* caster,
                                       int32_t value, int depth, bool& exceeded) const {
    // Without a target the condition holds, whatever the row says.
    if (!target) return true;
    const int32_t stat = GetSplProtStat(row);
    int32_t w = GetSplProtValue(row);
    const int32_t r = GetSplProtRelation(row);
    // A value of -1 in the table stands for the number the caller supplied. The swap comes before
    // the switch, so it also applies where the value is used as a row number or an hour.
    if (w == -1) w = value;
    const uint32_t uw = uint32_t(w);
    const CObjectSpecifier& specifier = target->m_objectSpecifier;
    const CCreatureStats& stats = target->GetActiveStats();
    // Mod data can make rows refer to each other in a loop: past the bound the whole condition
    // fails, whatever negations lie above.
    auto sub = [&](int n) {
        // Once the flag is set, every later call in the same evaluation fails at once, so the
        // search also stops growing sideways.
        if (exceeded || depth + 1 >= kSpellProtectionDepth) {
            exceeded = true;
            return false;
        }
        return CheckSpellProtectionAt(n, target, caster, value, depth + 1, exceeded);
    };
    switch (stat) {
    case 256: return caster && (target == caster || target->m_id == caster->m_id);
    case 257: return !caster || (target != caster && target->m_id != caster->m_id);
    case 258: return CompareValues(CCreatureAnimation::GetAnimationSizeValue(target->m_animation), uw, r);
    // For stats 259 and 260 the relation and value columns hold row numbers of two other
    // conditions, not a comparison.
    case 259: return sub(r) || sub(w);
    case 260: {
        const bool a = sub(r), b = sub(w);
        // A sub-condition that ran past the bound returns false, which the negation would turn
        // into success; the flag check prevents that.
        return !a && !b && !exceeded;
    }
    // Only the low four bits of each alignment are compared, and a missing caster counts as 2.
    case 261: return CompareValues(target->GetAlignment(target->m_objectSpecifier) & 0xF, caster ? caster->GetAlignment(caster->m_objectSpecifier) & 0xF : 2, r);
    case 262:
        if ((caster && caster->m_pAttached) || !target->m_pAttached) return true;
        return CompareValues(target->m_pAttached->m_nEntityFlags, uw, r);
    case 263: {
        const uint32_t h = m_pGame ? m_pGame->GetCurrentHour() : 0;
        // The value is the first hour and the relation the last, both included. A range such as 21
        // to 5 runs over midnight: hours 23 and 3 pass, hour 12 does not.
        if (r >= w) return int32_t(h) >= w && int32_t(h) <= r;
        return int32_t(h) >= w || int32_t(h) <= r;
    }
    case 265: {
        const int c = specifier.GetClass();
        if (c != 4 && c != 9 && c != 10 && c != 13 && c != 15) return false;
        return stats.GetRogueLevel(c) >= 7 && !(stats.m_dwStateFlags & 0x20) &&
               int32_t(target->m_nCreatureByte) >= stats.GetStat(12);
    }
    case 266: return CompareValues(specifier.IsSameSide(g_partySpecifier) ? 1 : 0, uw, r);
    case 267: return CompareValues(specifier.m_general, uw, r);
    case 268: return CompareValues(specifier.m_race, uw, r);
    case 269:
        // Values 202 to 209 go through the object matcher as a class pattern when the relation is
        // equal or not equal. Any other value or relation compares the class number itself.
        if (w >= 202 && w <= 209 && (r == 1 || r == 5)) {
            CObjectSpecifier pattern;
            pattern.m_class = uint8_t(w);
            return specifier.MatchesObjectType(pattern) == (r == 1);
        }
        return CompareValues(specifier.m_class, uw, r);
    case 270: return CompareValues(specifier.m_specific, uw, r);
    case 271: return CompareValues(specifier.m_gender, uw, r);
    case 272: return CompareValues(specifier.m_alignment, uw, r);
    case 273: return CompareValues(stats.m_dwStateFlags, uw, r);
    // Here the value names the state bit and the reference is fixed at 1, so relation 1 asks for
    // the bit to be set and relation 5 for it to be clear.
    case 274: return CompareValues(stats.TestStateBit(w) ? 1 : 0, 1, r);
    case 275:
    case 276:
        // Without a caster this fails under every relation, "not equal" included.
        if (!caster) return false;
        return CompareValues((stat == 275 ? specifier.IsSameSide(caster->m_objectSpecifier)
                                          : specifier.IsOpposingSide(caster->m_objectSpecifier))
                                 ? 1
                                 : 0,
                             uw, r);
    case 277: return CompareValues(uint32_t(m_pGame ? m_pGame->CountSummonedAllies() : 0), uw, r);
    case 278: {
        int32_t chapter = 0;
        if (m_pGame && m_pGame->m_pGlobals)
            if (const CVariableRecord* v = m_pGame->m_pGlobals->Find("CHAPTER")) chapter = v->m_nValue;
        return CompareValues(uint32_t(chapter), uw, r);
    }
    case 65535: return false;
    default: return CompareValues(uint32_t(stats.GetStat(stat)), uw, r);
    }
}

// Walks the rows from last to first, so the lowest matching row in the table wins. The number
// output is overwritten for each row whose state is active, even if the result is -1.
int32_t CRuleBook::FindEyeProtectionRow(const CGameSprite& target, int32_t& number, const CTextString& name,
                                        int32_t a, int32_t b) const {
    const CCreatureStats& stats = target.GetActiveStats();
    const CTextTable& t = m_tab7EYES;
    for (int row = t.GetRowCount() - 1; row >= 0; --row) {
        if (!stats.TestStateBit(TextToInt(t.GetAtIndex(0, row)))) continue;
        number = TextToInt(t.GetAtIndex(1, row));
        for (int c = 2; c < t.GetColumnCount();) {
            const CTextString cell = t.GetAtIndex(c, row);
            if (cell.IsEmpty() || cell == "*") break;
            int32_t n = 0;
            if (!ReadNumber(cell, n)) {
                if (strcasecmp(cell.c_str(), name.c_str()) == 0) return row;
                ++c;
                continue;
            }
            // A number, a "*" and another number form one entry over three columns: "12", "*", "3"
            // needs a = 12 and b = 3. The whole triple is skipped on a mismatch, or its "*" would
            // end the row early.
            if (t.GetAtIndex(c + 1, row) == "*") {
                int32_t second = 0;
                if (ReadNumber(t.GetAtIndex(c + 2, row), second) && n == a && second == b) return row;
                c += 3;
                continue;
            }
            // A number without a "*" after it matches on the first value alone, whatever the
            // second is.
            if (n == a) return row;
            ++c;
        }
    }
    return -1;
}
