// The information text of the character record in engine mode 3.
#include <algorithm>
#include <cstdio>
#include <set>
#include <string>

#include "core/app/engine_mode.h"
#include "creature/casting/creature_spells.h"
#include "creature/combat/attack_rules.h"
#include "creature/game_sprite.h"
#include "effects/active_effect.h"
#include "projectiles/missile.h"
#include "resources/text/text_table.h"
#include "rules/creature_stats.h"
#include "rules/duskmantle.h"
#include "rules/rule_book.h"
#include "rules/spell_file.h"
#include "rules/table_values.h"

namespace {

constexpr int32_t kStatThac0 = 7;
constexpr int32_t kStatAttacks = 8;
// First of five consecutive statistics, 9 to 13, read in the order death, wands, polymorph,
// breath, spell.
constexpr int32_t kStatFirstSave = 9;
constexpr int32_t kStatLore = 25;
// First of four consecutive statistics, 26 to 29, matched by position with the four skill texts.
constexpr int32_t kStatFirstThiefSkill = 26;
constexpr int32_t kStatStrength = 36;
constexpr int32_t kStatExceptionalStrength = 37;
constexpr int32_t kStatConstitution = 41;
constexpr int32_t kStatDexterity = 40;
constexpr int32_t kStatCharisma = 42;
constexpr int32_t kStatDamageBonus = 50;
constexpr int32_t kStatTurnUndead = 55;
constexpr int kClassCleric = 3;
constexpr int32_t kFirstProficiency = 89;
constexpr int32_t kLastProficiency = 133;
constexpr int kOpcodeStateMark = 301;
// An ability holding this value has no to-hit bonus. It has to be tested before adding, or 32767
// would go into the sum.
constexpr int16_t kNoToHitBonus = 0x7FFF;
// The classes whose record lists their priest spells per level.
constexpr int kPriestClasses[] = {3, 11, 12, 6};
// While this state holds the saves shown are 4 worse than the block's.
constexpr uint32_t kWeakenedSavesState = 0x400000;

// The states of the header, in the order they are listed: a state-flag bit, a state bit of the
// set (kind 1) or an effect of opcode 301 (kind 2).
struct SStateLine {
    int m_nKind;
    // Read according to the kind: a mask for kind 0, a bit number for kind 1, unused for kind 2.
    uint32_t m_nBit;
    int32_t m_nText;
};
constexpr SStateLine kStateLines[] = {
    {0, 0x1, 0xF006D1},       {0, 0x2, 0xF006D2},        {0, 0x4, 0xF006D3},       {0, 0x8, 0xF006D4},
    {1, 127, 0xF006D5},       {0, 0x20, 0xF006D6},       {0, 0x40000000, 0xF006D7}, {0, 0x1000, 0xF006D8},
    {0, 0x2000, 0xF006D9},    {0, 0x4000, 0xF006DA},     {2, 0, 0xF006DC},         {0, 0x20000, 0xF006DD},
    {0, 0x40000, 0xF006DE},   {0, 0x100000, 0xF006E0},   {0, 0x200000, 0xF006E1},  {0, 0x400000, 0xF006E2},
    {0, 0x800000, 0xF006E3},  {0, 0x1000000, 0xF006E4},  {0, 0x10, 0xF006E5},      {0, 0x4000000, 0xF006E6},
    {0, 0x8000000, 0xF006E7}, {1, 134, 0xF006E8},        {0, 0x20000000, 0xF006E9}, {1, 135, 0xF006EA},
    {0, 0x80000000, 0xF006EB},
};

// Appends finished lines to the caller's string. It keeps a reference to that string, so it must
// not outlive it.
class CRecordWriter {
public:
    CRecordWriter(CTextString& out, const CRuleBook* rules) : m_out(out), m_pRules(rules) {}
    // Without a rule book every reference reads as empty text, so the record keeps its layout but
    // loses its names.
    CTextString Text(int32_t reference) const {
        return m_pRules != nullptr ? m_pRules->FetchText(reference) : CTextString();
    }
    void Line(const char* text) {
        m_out += text;
        m_out += "\n";
    }
    void Line(int32_t reference) { Line(Text(reference).c_str()); }
    // The format must take a string first and an int second. Output beyond 511 characters is cut
    // off, not written past the buffer.
    void Value(const char* format, int32_t reference, int value) {
        char buffer[512];
        std::snprintf(buffer, sizeof buffer, format, Text(reference).c_str(), value);
        Line(buffer);
    }
    // "%s: %+d" for a non-zero value, "%s: %d" otherwise.
    void Signed(int32_t reference, int value) { Value(value != 0 ? "%s: %+d" : "%s: %d", reference, value); }
    // Takes the column first, then the row. A row outside the table reads the table's default
    // cell, so an unusual ability score or proficiency gives that default instead of an
    // out-of-range read. The column isn't checked here.
    int Cell(const CTextTable& table, int column, int row) const {
        return TextToInt(row >= 0 && row < table.GetRowCount() ? table.GetAtIndex(column, row) : table.GetDefault());
    }

private:
    CTextString& m_out;
    const CRuleBook* m_pRules;
};

// Looks in both effect lists, as an effect from worn equipment counts as much as a timed one.
bool HasEffect(const CGameSprite& c, int opcode) {
    return c.m_timedEffects.FindByOpcode(opcode) != nullptr || c.m_equippedEffects.FindByOpcode(opcode) != nullptr;
}

}  // namespace

// Writes the record from top to bottom in one pass, so the order of the blocks is the order on
// screen. Figures come from the active statistics, except the saves' comparison values, the banked
// points and the proficiency levels, which are asked of the creature itself.
const CTextString& CDuskmantle::BuildPropertyText(CTextString& out, const CGameSprite& creature) const {
    out = CTextString();
    CRecordWriter w(out, m_pRules);
    const CCreatureStats& s = creature.GetActiveStats();
    const int classId = creature.m_objectSpecifier.GetClass();

    // 1. class and level
    {
        const int32_t classText =
            m_pRules != nullptr ? m_pRules->GetClassTextCell2(classId, creature.GetKit(), 0) : -1;
        w.Value("%s: %d", classText, s.m_nLevel1);
    }

    // 2. states
    CTextString header("^0xFFFFFFFF");
    header += w.Text(0xF006D0);
    header += "^-";
    w.Line(header.c_str());
    bool anyState = false;
    for (const SStateLine& state : kStateLines) {
        // Picks the test by kind. The mark of kind 2 is searched for in the effect lists, since it
        // has no bit in the statistics.
        const bool holds = state.m_nKind == 0   ? (s.m_dwStateFlags & state.m_nBit) != 0
                           : state.m_nKind == 1 ? s.TestStateBit(int(state.m_nBit))
                                                : HasEffect(creature, kOpcodeStateMark);
        if (!holds) continue;
        w.Line(state.m_nText);
        anyState = true;
    }
    // Keeps the heading from standing over an empty list; the armour-class and resistance blocks
    // use the same pattern with their own texts.
    if (!anyState) w.Line(0xF006EC);

    // 3. armour-class modifiers: crushing, slashing, piercing, missile
    w.Line("");
    w.Line(0xF00337);
    {
        // The indexes run 1, 4, 3, 2 because the listing order decides, not the order in the
        // array. Each text must stay beside its index.
        const struct {
            int m_nIndex;
            int32_t m_nText;
        } modifiers[] = {{1, 0xF00327}, {4, 0xF0032A}, {3, 0xF00329}, {2, 0xF00328}};
        bool any = false;
        for (const auto& m : modifiers)
            if (const int v = s.m_nArmorClass[m.m_nIndex]; v != 0) {
                w.Value("%s: %+d", m.m_nText, v);
                any = true;
            }
        if (!any) w.Line(0xF00743);
    }

    // 4. resistances
    w.Line(0xF00485);
    {
        bool any = false;
        // Prints a non-zero resistance and notes that something was printed. Negative values count
        // as non-zero and are shown with their minus sign.
        auto resistance = [&](int32_t id) {
            const int v = s.GetStat(id);
            if (v == 0) return;
            char buffer[512];
            const CTextString name = m_pRules != nullptr ? m_pRules->GetStatName(id) : CTextString();
            std::snprintf(buffer, sizeof buffer, "%s: %d%%", name.c_str(), v);
            w.Line(buffer);
            any = true;
        };
        // The resistances are not one run of ids: 14 to 24 come first, then 73 and 74. The
        // fallback line has to wait until all three calls are through.
        for (int32_t id = 14; id <= 24; ++id) resistance(id);
        resistance(73);
        resistance(74);
        if (!any) w.Line(0xF00486);
    }

    // 5. combat
    w.Line(0xF00478);
    w.Value("%s: %d", 0xF004BB, s.GetStat(kStatThac0));
    {
        // Values up to 5 are whole attacks, and from 6 on the value stands for a half more than
        // itself less 6. So 2 prints "2", 6 prints "1/2", 7 prints "1 1/2" and 8 prints "2 1/2".
        // The case of 6 is apart so that it doesn't read "0 1/2".
        const int t = s.GetStat(kStatAttacks);
        char attacks[32];
        if (t < 6) std::snprintf(attacks, sizeof attacks, "%d", t);
        else if (t == 6) std::snprintf(attacks, sizeof attacks, "1/2");
        else std::snprintf(attacks, sizeof attacks, "%d %s", t - 6, "1/2");
        char buffer[512];
        std::snprintf(buffer, sizeof buffer, "%s: %s", w.Text(0xF00469).c_str(), attacks);
        w.Line(buffer);
    }
    w.Value("%s: %d", 0xF0044D, s.GetStat(kStatLore));
    if (HasThiefSkills(creature)) {
        const int32_t skills[4] = {0xF0046C, 0xF004B3, 0xF003EB, 0xF0046E};
        // Skill i is statistic 26 + i, so reordering the texts would put names on the wrong
        // values.
        for (int i = 0; i < 4; ++i) w.Value("%s: %d%%", skills[i], s.GetStat(kStatFirstThiefSkill + i));
        if (m_pRules != nullptr)
            w.Value("%s: x%d", 0xF0033C, m_pRules->GetBackstabMultiplier(creature.m_objectSpecifier, s, creature.GetKit()));
    }
    // A cleric's turning level, when these rules serve another engine mode.
    if (classId == kClassCleric && g_nEngineMode != 3) w.Value("%s: %d", 0xF004C8, s.GetStat(kStatTurnUndead));

    // 6. saving throws: death, wands, polymorph, breath, spell
    w.Line(0xF004A0);
    {
        const int32_t texts[5] = {0xF0049C, 0xF0049F, 0xF0049D, 0xF0049B, 0xF0049E};
        // The stored saves, in the same order as the statistics from 9 up; they are what the
        // bracketed difference is measured against.
        const uint8_t base[5] = {creature.m_storedStats.m_nSaveVsDeath, creature.m_storedStats.m_nSaveVsWands,
                                 creature.m_storedStats.m_nSaveVsPolymorph, creature.m_storedStats.m_nSaveVsBreath,
                                 creature.m_storedStats.m_nSaveVsSpell};
        const int lowered = (s.m_dwStateFlags & kWeakenedSavesState) != 0 ? 4 : 0;
        for (int i = 0; i < 5; ++i) {
            const int current = s.GetStat(kStatFirstSave + i) - lowered;
            char buffer[512];
            // Shows the difference from the stored save with its sign: an active 11 over a stored
            // 14 prints "11 (-3)". Equal values take the other branch and have no brackets.
            if (current != base[i])
                std::snprintf(buffer, sizeof buffer, "%s: %d (%+d)", w.Text(texts[i]).c_str(), current, current - base[i]);
            else
                std::snprintf(buffer, sizeof buffer, "%s: %d", w.Text(texts[i]).c_str(), current);
            w.Line(buffer);
        }
    }

    // 7. header of the abilities; a triple-class character banks its proficiency points in the
    // stored byte the level-up fills, and the record shows how many wait
    w.Line(0xF004DA);
    if (s.m_bTripleClass == 1) w.Value("%s: %d", 0xF00736, creature.GetStoredStatByte());

    // 8. proficiencies
    for (int32_t id = kFirstProficiency; id <= kLastProficiency; ++id) {
        const int level = creature.GetProficiency(id);
        // Levels outside 1 to 19 are left out, so a proficiency the creature lacks gives no line.
        // The null test stands here because the name is fetched straight from the rule book.
        if (level < 1 || level > 19 || m_pRules == nullptr) continue;
        w.Value("%s: %d", m_pRules->GetProficiencyNameStrref(id), level);
    }

    // 9. weapon and ability bonuses, without a weapon's own figures
    w.Line(0xF00326);
    if (m_pRules != nullptr) {
        const CRuleBook& r = *m_pRules;
        const int str = s.GetStat(kStatStrength), strEx = s.GetStat(kStatExceptionalStrength);
        const int dex = s.GetStat(kStatDexterity);
        // The selected weapon's ability, and the creature's level in the weapon's proficiency.
        const int slot = creature.m_inventory.m_selectedWeaponSlot;
        // The slot number is checked before it is used as an index. With no valid slot or an empty
        // one the pointer is null, and the lines below treat the creature as untrained.
        const CItemInstance* weapon = creature.m_inventory.IsSlot(slot) ? creature.m_inventory[slot].get() : nullptr;
        bool found = false;
        // AbilityOf reports through found whether the weapon has the selected ability; the
        // ability's fields are read only after testing it.
        const CItemAbility ability = attack::AbilityOf(weapon, creature.m_inventory.m_selectedAbility, &found);
        const int proficiency = weapon != nullptr ? creature.GetItemProficiencyLevel(*weapon) : 0;
        const bool trained = weapon != nullptr && proficiency > 0;
        const bool ranged = found && (ability.m_nType == attack::kRanged || ability.m_nType == attack::kLauncher);
        // A trained creature reads its bonus from the row of its proficiency level. Otherwise the
        // class and kit's unskilled figure is a penalty and enters negated: 2 gives -2.
        int toHit = trained ? w.Cell(r.m_tabWSPECIAL, 0, proficiency) : -r.GetZeroSkillThac0(classId, creature.GetKit());
        if (trained && found && ability.m_nToHitBonus != kNoToHitBonus) toHit += ability.m_nToHitBonus;
        // Ranged and launcher abilities add the dexterity cell; the others add strength and
        // exceptional strength, which lie in separate tables and are summed.
        toHit += ranged ? w.Cell(r.m_tabDEXMOD, 1, dex) : w.Cell(r.m_tabSTRMODEX, 0, strEx) + w.Cell(r.m_tabSTRMOD, 0, str);
        w.Signed(0xF004C2, toHit);
        w.Signed(0xF003A8, s.GetStat(kStatDamageBonus) + (trained ? w.Cell(r.m_tabWSPECIAL, 1, proficiency) : 0) +
                               w.Cell(r.m_tabSTRMODEX, 1, strEx) + w.Cell(r.m_tabSTRMOD, 1, str));
        // This line and the next print plain numbers, without the plus sign that Signed gives to
        // bonuses.
        w.Value("%s: %d", 0xF0046B, w.Cell(r.m_tabSTRMOD, 2, str) + w.Cell(r.m_tabSTRMODEX, 2, strEx));
        w.Value("%s: %d", 0xF004DB, w.Cell(r.m_tabSTRMOD, 3, str) + w.Cell(r.m_tabSTRMODEX, 3, strEx));
        w.Signed(0xF00336, w.Cell(r.m_tabDEXMOD, 2, dex));
        // The same cell that goes into the to-hit sum of a ranged weapon, shown here whatever
        // weapon is selected.
        w.Signed(0xF00458, w.Cell(r.m_tabDEXMOD, 1, dex));
        // Both are filled by the call through references. Only the hit points are shown;
        // minimumRoll is there because the call needs it.
        int32_t hitPoints = 0, minimumRoll = 0;
        r.GetConHitPointBonus(CRuleBook::GetConHitPointClass(classId, s), s.GetStat(kStatConstitution), hitPoints,
                              minimumRoll);
        w.Signed(0xF003FC, hitPoints);
        // This table is laid out the other way round: the score picks the column of row 0. Columns
        // count from 0, so a charisma of 10 reads column 9.
        w.Signed(0xF00480, w.Cell(r.m_tabRModCHR, s.GetStat(kStatCharisma) - 1, 0));
    }

    // 10. a priest's spells per level, up to the first level without any
    if (std::find(std::begin(kPriestClasses), std::end(kPriestClasses), classId) != std::end(kPriestClasses)) {
        w.Line(0xF00475);
        for (int level = 0; level < CGameSprite::kPriestLevels; ++level) {
            const CCreatureSpellSlots* record = creature.GetMemorizationRecord(level);
            const int count = record != nullptr ? record->m_slots : 0;
            // Stops at the first level without slots instead of skipping it, so levels after a gap
            // are not listed.
            if (count <= 0) break;
            char buffer[32];
            // Levels count from 0 in the records and from 1 on screen.
            std::snprintf(buffer, sizeof buffer, "%d: %d", level + 1, count);
            w.Line(buffer);
        }
    }

    // 11. the spells behind the creature's effects and the one its pending projectile carries,
    // each once
    w.Line(0xF00733);
    {
        // Holds names, not resources: two spell files with the same displayed name give one line.
        std::set<std::string> seen;
        const auto spellLine = [&](const CResourceName& spell) {
            if (!spell.IsSet()) return;
            const CTextString name = w.Text(CSpellFileRef(spell).GetNameStrref());
            // The empty name is tested first so that it never enters the set. The insert both
            // records the name and tells whether it was new.
            if (name.IsEmpty() || !seen.insert(name.c_str()).second) return;
            w.Line(name.c_str());
        };
        for (const CEffectList* list : {&creature.m_timedEffects, &creature.m_equippedEffects})
            for (const CActiveEffect* e : list->GetEffects()) spellLine(e->m_body.m_sourceResource);
        // A creature without a pending projectile has a null pointer here and adds nothing. Names
        // already listed from its own effects are not repeated.
        if (const CMissile* missile = creature.m_pSpellMissile.get())
            for (CPointerList::Position p = missile->m_lEffects.GetHeadPosition(); p;)
                spellLine(static_cast<const CActiveEffect*>(missile->m_lEffects.GetNext(p))->m_body.m_sourceResource);
    }

    // 12. the story's hazards: asked of the protective items, not of the area variables
    if (IsUnprotectedInHazardAreaB(creature)) w.Line(0xF0075C);
    // The three hazard tests are independent, so several warnings can close the record.
    if (IsUnprotectedInHazardAreaA(creature)) w.Line(0xF0075D);
    if (IsUnprotectedInHazardAreaC(creature)) w.Line(0xF0075E);
    return out;
}
