// The mode-3 rules' growth of characters and the companions' feedback wording: level bonuses,
// class specialisation and the feedback table.
#include <gtest/gtest.h>

#include <map>

#include "core/app/engine_mode.h"
#include "rules/item_instance.h"
#include "creature/casting/creature_spells.h"
#include "creature/records/creature_base_stats.h"
#include "effects/active_effect.h"
#include "resources/names/variable_hash.h"
#include "rules/creature_fixture.h"
#include "rules/creature_stats.h"
#include "rules/duskmantle.h"
#include "rules/duskmantle_fixture.h"
#include "rules/items_fixture.h"

namespace {

using test::ItemsTest;
using test::RegisteredCreature;

// Checks how level gains turn into bonuses and how the character record is worded. The level tests
// pass old and new stats to the rules object and read the results from the creature, the
// Specialist variable and the returned lines. The record tests install strings and tables, build
// the rules with Make, set up a creature and search the text from BuildPropertyText. The feedback
// lookup is static and needs no rules object. Most searches span neighbouring lines, so they check
// order as well as content.
class DuskmantleProgressionTest : public test::DuskmantleTestBase {
protected:
    void SetUp() override {
        DuskmantleTestBase::SetUp();
        Strings({{33642, "Lockpicking"}, {0xA13C, "Tactics"}, {0x9A10, "Lore"}, {0xA137, "Focus"},
                 {0x9A0F, "Wards"}, {0xA13A, "Vigour"}, {0xA139, "Grit"}, {0x9A0E, "Hit Points"}});
    }
    // A variable that was never set reads as 0, the same as one stored with that value.
    int32_t Specialist() {
        const CVariableRecord* v = m_globals.Find("Specialist");
        return v != nullptr ? v->m_nValue : 0;
    }
    // The opcodes and first parameters of the creature's timed effects, in order.
    static std::vector<std::pair<int, int>> Rewards(CGameSprite& creature) {
        // The order is kept because the specialisation rows compare the whole list, so an extra,
        // missing or swapped effect fails.
        std::vector<std::pair<int, int>> out;
        for (CActiveEffect* e : creature.m_timedEffects.GetEffects())
            out.emplace_back(int(e->m_body.m_nOpcode), int(e->m_body.m_nParam1));
        return out;
    }
};

TEST_F(DuskmantleProgressionTest, FeedbackTableAnswersEveryKindWithinTheEngineStrings) {
    const char* names[CDuskmantle::kCompanions] = {"WARDEN", "SEVRIN", "SEFA", "BRANNOCK",
                                                   "VEYRA",  "CORVIN", "TOMAS", "ODALYS"};
    const int32_t kindZero[CDuskmantle::kCompanions] = {0xF00546, 0xF005AB, 0xF00666, 0xF0060E,
                                                        0xF0063A, 0xF00692, 0xF0057F, 0xF005E2};
    for (int kind = 0; kind <= 66; ++kind) {
        // Kinds 27 to 31, 48 to 53 and 56 to 66 are worded alike for all companions, which makes
        // 22 of the 67 kinds; their answer must equal the one for names[0].
        const bool shared = (kind >= 27 && kind <= 31) || (kind >= 48 && kind <= 53) || kind >= 56;
        const int32_t first = CDuskmantle::GetCompanionFeedbackStrref(names[0], kind);
        for (int c = 0; c < CDuskmantle::kCompanions; ++c) {
            const int32_t s = CDuskmantle::GetCompanionFeedbackStrref(names[c], kind);
            EXPECT_GE(s, 0xF0053E) << kind << " " << c;
            EXPECT_LE(s, 0xF006CE) << kind << " " << c;
            if (shared) EXPECT_EQ(s, first) << kind << " " << c;
        }
    }
    // No two kinds or companions share a line unless the kind is worded alike for all.
    std::map<int32_t, std::pair<int, int>> owner;
    for (int kind = 0; kind <= 66; ++kind)
        for (int c = 0; c < CDuskmantle::kCompanions; ++c) {
            const int32_t s = CDuskmantle::GetCompanionFeedbackStrref(names[c], kind);
            // emplace keeps the first owner of a line that is already known, so a repeat passes
            // when that owner has the same kind.
            const auto [at, fresh] = owner.emplace(s, std::make_pair(kind, c));
            EXPECT_TRUE(fresh || at->second.first == kind)
                << std::hex << s << std::dec << " of kind " << kind << " and kind " << at->second.first;
        }
    for (int c = 0; c < CDuskmantle::kCompanions; ++c) {
        // kindZero is laid out by companion index, while names follows this test's own order, so
        // the index has to be looked up first.
        const int index = CDuskmantle::GetCompanionIndex(names[c]);
        EXPECT_EQ(CDuskmantle::GetCompanionFeedbackStrref(names[c], 0), kindZero[index]) << names[c];
        EXPECT_EQ(CDuskmantle::GetCompanionFeedbackStrref(names[c], 27), 0xF005C5);
        EXPECT_EQ(CDuskmantle::GetCompanionFeedbackStrref(names[c], 58), 0xF0053E);
    }
    // Kinds come from saved creatures and scripts.
    for (int kind : {-1, 67, 255, 1 << 30}) EXPECT_EQ(CDuskmantle::GetCompanionFeedbackStrref("SEVRIN", kind), -1);
    // An unknown name and a null name are answered with -1, just like a kind out of range.
    EXPECT_EQ(CDuskmantle::GetCompanionFeedbackStrref("STRANGER", 0), -1);
    EXPECT_EQ(CDuskmantle::GetCompanionFeedbackStrref(nullptr, 0), -1);
}

TEST_F(DuskmantleProgressionTest, CompanionsGainOnePerThresholdCrossed) {
    CDuskmantle& q = Make();
    struct SCase {
        const char* name;
        int from, to;
        int gained;
        const char* line;
    } cases[] = {
        {"SEVRIN", 4, 11, 3, "+3 Lockpicking"}, {"SEVRIN", 5, 7, 0, ""},  {"SEVRIN", 4, 5, 1, "+1 Lockpicking"},
        {"SEVRIN", 11, 4, 0, ""},                {"SEVRIN", 8, 8, 0, ""},  {"WARDEN", 1, 20, 0, ""},
        {"TOMAS", 7, 8, 1, "+1 Lockpicking"},
    };
    // A threshold counts when it is reached and not again: SEVRIN gains one from 4 to 5 but
    // nothing from 5 to 7. A jump from 4 to 11 pays for three thresholds at once, in a single
    // line. Falling from 11 to 4 takes nothing back, and WARDEN gains nothing even from 1 to 20.
    for (const SCase& c : cases) {
        RegisteredCreature companion(4);
        companion.creature.m_scriptName = c.name;
        CCreatureStats oldStats, newStats;
        oldStats.m_nLevel1 = uint16_t(c.from);
        newStats.m_nLevel1 = uint16_t(c.to);
        // Taken before the call so that only the growth is compared, whatever the creature starts
        // with.
        const int before = companion.creature.GetProficiency(89);
        // The old text must be replaced even when nothing is gained; those rows expect an empty
        // result.
        CTextString out("stale");
        // The new stats come before the old ones; swapped, every gain would look like a loss of
        // levels.
        EXPECT_STREQ(q.ApplyCompanionLevelBonus(out, companion.creature, newStats, oldStats).c_str(), c.line)
            << c.name << " " << c.from << "-" << c.to;
        EXPECT_EQ(companion.creature.GetProficiency(89), before + c.gained) << c.name << " " << c.from;
    }
}

TEST_F(DuskmantleProgressionTest, SpecialisationStages) {
    CDuskmantle& q = Make();
    struct SCase {
        const char* what;
        int classId;
        int from, to;
        int32_t specialistBefore, specialistAfter;
        std::vector<std::pair<int, int>> effects;
        std::vector<std::string> lines;
        int hitPoints;
    } cases[] = {
        {"class 1 from 6 to 12: both stages", 1, 6, 12, 0, 6,
         {{19, 1}, {19, 2}, {49, 1}, {21, 5}},
         {"+1 Lore", "+2 Lore", "+1 Focus", "+5 Wards"}, 0},
        {"class 1 second stage after the first", 1, 11, 12, 3, 6, {{19, 2}, {49, 1}, {21, 5}},
         {"+2 Lore", "+1 Focus", "+5 Wards"}, 0},
        {"class 4 plain second stage", 4, 11, 12, 7, 8, {{15, 1}}, {"+1 Tactics"}, 0},
        {"class 4 first stage", 4, 6, 7, 0, 2, {{15, 1}}, {"+1 Tactics"}, 0},
        {"class 2 full second stage gives hit points", 2, 10, 13, 1, 4, {{44, 1}, {10, 1}},
         {"+1 Vigour", "+1 Grit", "+3 Hit Points"}, 3},
        {"no stage crossed", 1, 7, 11, 3, 3, {}, {}, 0},
        {"another class", 3, 1, 20, 0, 0, {}, {}, 0},
    };
    // The second stage depends on the value left by the first. Class 1 at 11 to 12 with Specialist
    // 3 gets three rewards and ends at 6, while class 4 with Specialist 7 gets a single one and
    // ends at 8. Going from 6 to 12 runs both stages in one call: the first stage's {19, 1} comes
    // first, followed by the same three effects as in the row that starts from 3.
    for (const SCase& c : cases) {
        // The call writes this variable, so each row sets it again instead of inheriting the
        // previous row's result.
        m_globals.SetInt("Specialist", c.specialistBefore);
        RegisteredCreature hero(uint8_t(c.classId));
        hero.creature.m_scriptName = "WARDEN";
        CCreatureBaseStats base;
        base.m_nHitPoints = 20;
        // Current and maximum hit points start apart, which shows that both rise by the same
        // amount: 20 of 30 becomes 23 of 33 in the class 2 row.
        base.m_nMaxHitPoints = 30;
        CCreatureStats oldStats, newStats;
        oldStats.m_nLevel1 = uint16_t(c.from);
        newStats.m_nLevel1 = uint16_t(c.to);
        // The new stats hold their own copy of the maximum, which must rise together with the base
        // value; otherwise the two would disagree after the level gain.
        newStats.m_nMaxHitPoints = 30;
        std::vector<CTextString> lines;
        q.ApplySpecialistBonus(lines, hero.creature, base, newStats, oldStats);
        std::vector<std::string> texts;
        for (const CTextString& l : lines) texts.emplace_back(l.c_str());
        EXPECT_EQ(texts, c.lines) << c.what;
        EXPECT_EQ(Rewards(hero.creature), c.effects) << c.what;
        for (CActiveEffect* e : hero.creature.m_timedEffects.GetEffects()) {
            EXPECT_EQ(e->m_body.m_nTiming, 1) << c.what;
            EXPECT_EQ(e->m_body.m_nParam2, 0) << c.what;
            // The rewards name the character itself as their source.
            EXPECT_EQ(e->m_nSourceId, hero.creature.m_id) << c.what;
        }
        EXPECT_EQ(Specialist(), c.specialistAfter) << c.what;
        EXPECT_EQ(base.m_nHitPoints, 20 + c.hitPoints) << c.what;
        EXPECT_EQ(base.m_nMaxHitPoints, 30 + c.hitPoints) << c.what;
        EXPECT_EQ(newStats.m_nMaxHitPoints, 30 + c.hitPoints) << c.what;
    }
}

}  // namespace

namespace {

// The record text's lines between the states header and the next blank line.
std::vector<std::string> StateLines(const CTextString& text) {
    std::vector<std::string> lines;
    std::string all = text.c_str();
    size_t at = all.find("^0xFFFFFFFFStates^-\n");
    // A marker no state uses, so a record without the header fails the comparison with a telling
    // value instead of an empty list.
    if (at == std::string::npos) return {"<no header>"};
    // Steps over the rest of the header line to the start of the first state.
    at = all.find('\n', at) + 1;
    while (at < all.size()) {
        const size_t end = all.find('\n', at);
        const std::string line = all.substr(at, end - at);
        if (line.empty()) break;
        lines.push_back(line);
        at = end + 1;
    }
    return lines;
}

TEST_F(DuskmantleProgressionTest, RecordTextListsStatesInTheirOrder) {
    Strings({{0xF006D0, "States"}, {0xF006D1, "Asleep"}, {0xF006D4, "Stunned"}, {0xF006D5, "Marked"},
             {0xF006E2, "Weakened"}, {0xF006EC, "Nothing unusual"}, {0xF00337, "Armour"},
             {0xF00743, "No modifiers"}, {0xF00327, "Crushing"}, {0xF0032A, "Slashing"}, {0xF00328, "Missile"},
             {0xF0049C, "Death"}, {0xF00486, "No resistances"}});
    CDuskmantle& q = Make();
    RegisteredCreature plain(2);
    CTextString text;
    q.BuildPropertyText(text, plain.creature);
    // A creature without states, armour modifiers or resistances still gets one line under each
    // heading, so no section is left empty.
    EXPECT_EQ(StateLines(text), std::vector<std::string>{"Nothing unusual"});
    EXPECT_NE(std::string(text.c_str()).find("\nArmour\nNo modifiers\n"), std::string::npos) << text.c_str();
    EXPECT_NE(std::string(text.c_str()).find("\nNo resistances\n"), std::string::npos);

    RegisteredCreature troubled(2);
    // The flags are given in no particular order and one state is set by bit number instead of
    // mask. The expected lines follow rising string numbers: 0xF006D1, 0xF006D4, 0xF006D5,
    // 0xF006E2.
    troubled.Stats().m_dwStateFlags = 0x400000 | 0x8 | 0x1;
    troubled.Stats().SetStateBit(127);
    troubled.Stats().m_nArmorClass[1] = -2;
    // Index 3 is not set, and no line for it appears between the others.
    troubled.Stats().m_nArmorClass[2] = 3;
    troubled.Stats().m_nArmorClass[4] = 1;
    // The current save starts equal to the stored one. The state's penalty makes it 10 - 4 = 6,
    // and the bracket shows the difference from the stored value, 6 - 10 = -4.
    troubled.Stats().m_nStats9[0] = 10;
    troubled.creature.m_storedStats.m_nSaveVsDeath = 10;
    // The same text object is used again, so the call has to replace its content. If it appended,
    // StateLines would stop at the first header and still report the plain creature.
    q.BuildPropertyText(text, troubled.creature);
    EXPECT_EQ(StateLines(text), (std::vector<std::string>{"Asleep", "Stunned", "Marked", "Weakened"}));
    // Armour modifiers first, fourth, third, second; the weakening state lowers the saves by 4.
    EXPECT_NE(std::string(text.c_str()).find("\nArmour\nCrushing: -2\nSlashing: +1\nMissile: +3\n"),
              std::string::npos)
        << text.c_str();
    EXPECT_NE(std::string(text.c_str()).find("\nDeath: 6 (-4)\n"), std::string::npos) << text.c_str();
}

// The weapon lines follow the selected weapon: its ability's to-hit and the proficiency table's
// bonuses for the creature's level in the weapon's proficiency; untrained, neither.
TEST_F(DuskmantleProgressionTest, RecordTextWeaponLinesFollowTheProficiencyInTheSelectedWeapon) {
    Strings({{0xF004C2, "To hit"}, {0xF003A8, "Damage"}, {0xF0046B, "Bend"}});
    // The row is the proficiency level. At level 2 the table adds 3 to hit and 2 damage; with the
    // ability's own bonus of 2 the record reads To hit +5 and Damage +2.
    Install("override/WSPECIAL.2da", "2DA V1.0\n0\n HIT DAMAGE\n0 0 0\n1 1 1\n2 3 2\n");
    SItemFile blade = Simple(20);
    // The proficiency number is also the index of the stat that holds the creature's level in it,
    // so it must match the SetStat call below.
    blade.m_header.m_nProficiency = 90;
    CItemAbility swing;
    swing.m_nType = 1;
    swing.m_nToHitBonus = 2;
    blade.m_abilities = {swing};
    Item("BLADE", blade);
    CDuskmantle& q = Make();
    for (const int level : {2, 0}) {
        SCOPED_TRACE(level);
        RegisteredCreature fighter(2);
        fighter.Stats().SetStat(90, level);
        auto item = std::make_unique<CItemInstance>();
        // The instance refers to the item by name, so BLADE has to be installed before this point.
        item->ConstructFromRecord(CResourceName("BLADE"), 0, 0, 0, 0, 0);
        fighter.creature.m_inventory[10] = std::move(item);
        // The selected slot must be the one the blade was put in, and ability 0 is the swing, or
        // the to-hit bonus would not come from this weapon.
        fighter.creature.m_inventory.m_selectedWeaponSlot = 10;
        fighter.creature.m_inventory.m_selectedAbility = 0;
        CTextString text;
        q.BuildPropertyText(text, fighter.creature);
        const std::string record = text.c_str();
        if (level == 2)
            EXPECT_NE(record.find("\nTo hit: +5\nDamage: +2\nBend: "), std::string::npos) << record;
        else
            EXPECT_NE(record.find("\nDamage: 0\nBend: "), std::string::npos) << record;
    }
}

// A priest's record counts its spell slots level by level up to the first level without any; a
// fighter's lists none. The constitution's hit points stand before the charisma's line, and a
// cleric's turning level shows outside engine mode 3.
TEST_F(DuskmantleProgressionTest, RecordTextCountsAPriestsSpellsUpToTheFirstEmptyLevel) {
    Strings({{0xF00475, "Priest spells"}, {0xF003FC, "Hit points"}, {0xF00480, "Reaction"},
             {0xF00733, "Spells"}, {0xF004C8, "Turning"}});
    CDuskmantle& q = Make();
    RegisteredCreature priest(3);
    // Levels are stored from 0 but shown from 1, so the first two entries read 1: 3 and 2: 2. The
    // zero in the third ends the list, and the single slot after it is never shown.
    const uint16_t slots[] = {3, 2, 0, 1};
    for (int level = 0; level < 4; ++level) {
        auto record = std::make_unique<CCreatureSpellSlots>();
        record->m_level = uint16_t(level);
        record->m_slots = slots[level];
        priest.creature.m_memorizationInfo[level] = std::move(record);
    }
    CTextString text;
    q.BuildPropertyText(text, priest.creature);
    const std::string record = text.c_str();
    EXPECT_NE(record.find("\nHit points: 0\nReaction: 0\nPriest spells\n1: 3\n2: 2\nSpells\n"), std::string::npos)
        << record;
    RegisteredCreature fighter(2);
    q.BuildPropertyText(text, fighter.creature);
    // With no priest heading at all, the reaction line is followed directly by the spells heading.
    EXPECT_NE(std::string(text.c_str()).find("\nReaction: 0\nSpells\n"), std::string::npos) << text.c_str();
    // A cleric's turning level shows only outside engine mode 3.
    priest.Stats().SetStat(55, 4);
    q.BuildPropertyText(text, priest.creature);
    EXPECT_EQ(std::string(text.c_str()).find("Turning: "), std::string::npos) << text.c_str();
    // The rules object was made in mode 3 and is used again here, so the mode is read when the
    // text is built, not when the object is created. It is put back right after the call so that
    // the rest of the test runs in mode 3.
    g_nEngineMode = 1;
    q.BuildPropertyText(text, priest.creature);
    g_nEngineMode = 3;
    EXPECT_NE(std::string(text.c_str()).find("\nTurning: 4\n"), std::string::npos) << text.c_str();
}

}  // namespace

namespace {

// A triple-class character (the block's flag that the stored record's three flag bits set) shows
// the proficiency points it has banked under the proficiencies' header and takes the warrior's
// constitution bonus; anyone else neither.
TEST_F(DuskmantleProgressionTest, RecordTextOfATripleClassCharacterShowsItsBankedPointsAndAWarriorsConstitution) {
    Strings({{0xF004DA, "Proficiencies"}, {0xF00736, "Banked"}, {0xF00326, "Abilities"}, {0xF003FC, "Hit points"},
             {0xF00480, "Reaction"}});
    // Only constitution 17 has a row, with 3 for warriors and 2 for others. The mage is class 1 in
    // both cases, so the step from +2 to +3 comes from the triple-class flag alone.
    Install("override/HPCONBON.2da", "2DA V1.0\n0\n WARRIOR OTHER MIN_ROLL\n17 3 2 1\n");
    CDuskmantle& q = Make();
    const struct {
        uint32_t m_bTriple;
        const char* m_pszBanked;
        const char* m_pszHitPoints;
    } cases[] = {{1, "\nProficiencies\nBanked: 4\n", "\nHit points: +3\n"},
                 {0, "\nProficiencies\nAbilities\n", "\nHit points: +2\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_bTriple);
        RegisteredCreature mage(1);
        // The four points are stored in both cases. Without the flag they are not shown, and the
        // abilities heading follows the proficiencies heading at once.
        mage.creature.SetStoredStatByte(4);
        mage.Stats().m_bTripleClass = c.m_bTriple;
        // Stat 41 supplies the constitution that selects the table row.
        mage.Stats().SetStat(41, 17);
        CTextString text;
        q.BuildPropertyText(text, mage.creature);
        const std::string record = text.c_str();
        EXPECT_NE(record.find(c.m_pszBanked), std::string::npos) << record;
        EXPECT_NE(record.find(c.m_pszHitPoints), std::string::npos) << record;
    }
}

}  // namespace
