// The status triggers a creature answers itself, asked of writer-made creatures in a real area
// with a sight-blocking cell: its script values, seeing, its weapons and spells, its attacker and
// the point it keeps; and the same conditions compiled from a modder's source.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "world/scripting/status_trigger_fixture.h"
#include "animation/animation_holder.h"
#include "creature/casting/creature_spells.h"
#include "game/saves/game_file_layout.h"
#include "rules/creature_stats.h"
#include "rules/item_instance.h"
#include "rules/stat_lists.h"
#include "script/script_compiler.h"
#include "support/test_paths.h"
#include "world/scripting/spell_numbers.h"
#include "writers/creature_writer.h"
#include "writers/item_writer.h"

namespace {

using test::IdOf;
using test::Trigger;

// Leaves every field but the allegiance at 0 and the id at -1. The creatures here carry a 2 in
// their fourth field, yet such a pattern finds them, so a 0 leaves its field open. These are the
// "open" questions; IdOf makes the "named" ones.
CObjectSpecifier Pattern(uint8_t ea) { return CObjectSpecifier(ea, 0, 0, 0, 0, 0, 0, -1); }

// Slots: head 0, belt 1, other hand 2, weapons 3-6, quiver 7-8, quick 9-10, pack 11-13,
// override 14, fists 15-16; a slot's file position is its number.
constexpr int kOtherHand = 2;
// First of the four weapon slots. The asking creature has its blade here and its bow in the next
// one; the tests put the item under test at kWeapon + 2 and count on kWeapon + 3 staying empty.
constexpr int kWeapon = 3;
constexpr int kQuiver = 7;
constexpr int kOverride = 14;
constexpr uint16_t kTypeBlade = 20;
constexpr uint16_t kTypeMace = 17;

// Copies by range, so zero bytes inside a binary item or spell file survive; building the string
// from a C pointer would cut it at the first one.
std::string AsText(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }
std::string Text(const CTextString& t) { return std::string(t.c_str(), size_t(t.GetLength())); }

// The abilities below use type 1 for weapons held in the hand, 2 for what is thrown or shot and 4
// for the bow. A launcherKind of 0 means that no launcher is needed; the bolts alone pass 1.
CItemAbility TriggerAbility(uint8_t type, uint16_t range, uint16_t damageType, uint8_t launcherKind = 0) {
    CItemAbility a;
    a.m_nType = type;
    a.m_nRange = range;
    a.m_nDiceThrown = 1;
    a.m_nDiceSides = 6;
    a.m_nDamageType = damageType;
    a.m_nLauncherRequired = launcherKind;
    return a;
}

// Writes the selection straight into the inventory, with no check that the slot holds anything,
// which lets a test select an empty slot. The ability goes back to 0 because an index kept from
// another item need not exist in this one.
void Select(CGameSprite& c, int slot) {
    c.m_inventory.m_selectedWeaponSlot = int16_t(slot);
    c.m_inventory.m_selectedAbility = 0;
}

// Builds the item from its resource name, so the matching file must have been installed in SetUp.
// The usage is the first of the three counts, and 0 there stands for spent charges. The slot takes
// ownership, and an item already lying there is replaced.
void Put(CGameSprite& c, int slot, const char* name, uint16_t usage = 1) {
    auto item = std::make_unique<CItemInstance>();
    item->ConstructFromRecord(CResourceName(name), usage, 1, 1, 0, 0);
    c.m_inventory[slot] = std::move(item);
}

// The fixture's creatures, each rebuilt from creature data the writer made, with the items, spells
// and slot table the triggers look at.
class SpriteTriggerTest : public test::StatusTriggerTest {
protected:
    // The order matters: first the files, then the base set-up that starts the game data and makes
    // the creatures, then the rebuilding of those creatures from data that name the files. The
    // blade is selected last, on the finished creature.
    void SetUp() override {
        // SLOT is a row's first slot and LENGTH how many follow from it: WEAPONS 3 with 4 covers
        // slots 3 to 6, QUIVER 7 with 2 covers 7 and 8. The slot constants above must agree with
        // these rows.
        Install("override/ITMSLOTS.2da",
                "2DA V1.0\n-1\n GROUP SLOT LENGTH ALTINDEX KEY\n"
                "HEAD 0 0 1 0 0\nBELT 2 1 1 1 1\nOTHER 8 2 1 2 2\nWEAPONS 14 3 4 3 3\nQUIVER 10 7 2 7 7\n"
                "QUICK 11 9 2 9 9\nPACK 12 11 3 11 11\nOVERRIDE 13 14 1 14 14\nFISTS 9 15 2 15 -1\n");
        Item("VMBLADE", kTypeBlade, {TriggerAbility(1, 1, 3)});
        Item("VMMACE", kTypeMace, {TriggerAbility(1, 1, 2)});
        Item("VMSHIELD", 12, {});
        Item("VMBOW", 15, {TriggerAbility(4, 20, 0)});
        // The bolts have a range of 4 and need a launcher, while the bow has a range of 20. The
        // two numbers lie far apart so that a reach test can tell which of them was used.
        Item("VMBOLTS", 5, {TriggerAbility(2, 4, 1, 1)});
        Item("VMKNIFE", 16, {TriggerAbility(2, 8, 1)});
        // The same blade with item flag 0x10, which keeps it in the hand once selected; the ranged
        // weapon test relies on that.
        Item("VMSTUCK", kTypeBlade, {TriggerAbility(1, 1, 3)}, 0x10);
        CItemAbility charged = TriggerAbility(1, 1, 3);
        // The wand and the rod differ in one number. The wand's ability has 2 charges, so a usage
        // count of 0 means it is spent; the rod's has 0, so its usage count says nothing and it
        // stays ready.
        charged.m_nChargeDepletion = 3;
        charged.m_nCharges = 2;
        Item("VMWAND", 35, {charged});
        CItemAbility counted = charged;
        counted.m_nCharges = 0;
        Item("VMROD", 35, {counted});
        // Flag 0x2 makes the spear need both hands, so a shield in the other hand keeps it from
        // being used.
        Item("VMSPEAR", 29, {TriggerAbility(2, 6, 1)}, 0x2);
        Item("VMGREAT", kTypeBlade, {TriggerAbility(1, 1, 3)}, 0x2000);
        Spell("VMWI101", 1, 1);
        // A level 9 priest spell that the asking creature keeps in list index 6, so a search that
        // looked only in the list matching the spell's level would miss it.
        Spell("VMPR901", 2, 9);
        Spell("VMIN201", 4, 2);
        // The file name comes from the same number-to-name function the test asks with, so the
        // spell exists. A false answer for number 2199 then means that it is not known or not
        // memorised, not that its file is absent.
        Spell(std::string(SpellIdToResourceName(2199).View()).c_str(), 1, 1);
        StatusTriggerTest::SetUp();

        Rebuild(*s, Asker(), 2);
        for (CGameSprite* c : {oneCell, twoCells, behindWall, walled}) Rebuild(*c, Plain(3), 3);
        // Overrides the allegiance 3 given by the loop just above. The walled creature becomes the
        // sole one of allegiance 6, so an open search for 6 has no visible creature to fall back
        // on.
        Rebuild(*walled, Plain(6), 6);
        Rebuild(*enemy, Plain(255), 255);
        Select(*s, kWeapon);
    }

    // Installed before the catalog starts, which lists the files once.
    void Item(const char* name, uint16_t type, const std::vector<CItemAbility>& abilities, uint32_t flags = 0) {
        SItemFile item;
        item.m_header.m_nItemType = type;
        item.m_header.m_dwFlags = flags;
        item.m_abilities = abilities;
        Install(std::string("override/") + name + ".itm", AsText(WriteItemFile(item)));
    }
    void Spell(const char* name, uint16_t type, uint16_t level) {
        SSpellFile spell;
        spell.m_header.m_nSpellType = type;
        spell.m_header.m_nLevel = level;
        Install(std::string("override/") + name + ".spl", AsText(WriteSpellFile(spell)));
    }

    // Ten hit points of ten, a number the hit point trigger is asked about near the end; no items
    // and no spells, so this creature also serves as the one that knows nothing.
    static SCreatureFile Plain(uint8_t ea) {
        SCreatureFile file;
        file.Identity(ea, 0, 0, 2, 0, 0, 0).HitPoints(10, 10);
        return file;
    }
    // The asking creature: a blade in hand, a shield, bolts and a bow, and three books.
    static SCreatureFile Asker() {
        SCreatureFile file = Plain(2);
        file.Item(kWeapon, "VMBLADE").Item(kWeapon + 1, "VMBOW").Item(kQuiver, "VMBOLTS").Item(kOtherHand, "VMSHIELD");
        // The second argument is the list index counted from 0, not the spell's level: the priest
        // spell of level 9 goes into index 6, the seventh list, and the innate one of level 2 into
        // index 0.
        file.KnownSpell("VMWI101", 0, CCreatureSpellSlots::kWizard)
            .KnownSpell("VMPR901", 6, CCreatureSpellSlots::kPriest)
            .KnownSpell("VMIN201", 0, CCreatureSpellSlots::kInnate);
        // Only the wizard spell gets a memorised copy. The priest and innate spells stay known but
        // not ready, which separates the "knows" triggers from the "can cast" ones.
        file.Memorization(CCreatureSpellSlots::kWizard, 0, 2, {"VMWI101"});
        return file;
    }
    // The creature becomes the one the data describe where it stands, with its fixture allegiance.
    void Rebuild(CGameSprite& c, SCreatureFile file, uint8_t ea) {
        // The file is taken by value, so setting the allegiance again changes this copy alone; ea
        // wins over whatever allegiance the caller's data held.
        file.Identity(ea, 0, 0, 2, 0, 0, 0);
        // A failed ASSERT here returns from Rebuild, not from the calling test: the failure is
        // recorded, the id below is not set, and the test runs on.
        ASSERT_TRUE(c.LoadFromCreatureData(WriteCreatureFileImage(file), 0));
        // The data are written without knowing which creature will take them, so its own id is put
        // back after the load. Without it a specifier copied from this creature, as the last
        // attacker's is, would not lead back to it.
        c.m_objectSpecifier.m_instanceID = c.m_id;
    }
    // Returns the raw number rather than a bool, because the flag word trigger answers with the
    // word itself; the other tests compare with 0 or rely on its truth. The second number q stands
    // after the specifier, as in Trigger.
    int32_t Ask(CGameSprite& asking, int16_t id, int32_t p, const CObjectSpecifier& o = g_anySpecifier, int32_t q = 0,
                const char* text = "") {
        return asking.EvaluateStatusTrigger(Trigger(id, p, o, q, 0, text));
    }
    // Remembered slot 8 is where the seeing trigger leaves what it found; slot 0, used further
    // down, holds the last attacker.
    const CObjectSpecifier& Seen(const CGameSprite& c) const { return c.m_rememberedObjects[8]; }
};

TEST_F(SpriteTriggerTest, TheScriptValuesCompareWithTheirParameters) {
    s->m_talkCount = 4;
    s->m_scriptCounters[0] = 7;
    // Index 21 is the last of the 22 counters, and its negative value shows that the comparison is
    // signed: -3 < 0 holds.
    s->m_scriptCounters[21] = -3;
    // The timer follows the counters: a read one past them would meet 45 and match.
    s->m_nScriptTimer = 45;
    s->m_nEventValue = 9;
    s->m_savedFields.m_nModalState = 3;
    struct Case {
        const char* what;
        int16_t id;
        int32_t p, q;
        bool holds;
    };
    // For the script value, timer and event rows p is the number compared with; for the counter
    // rows p is the index and q the number. The out-of-range rows are chosen so that a stray read
    // would tend to match: the 45 behind the array meets = 45, > 0 and < 100, and even a 0 read at
    // INT_MIN would be above -100.
    const Case cases[] = {
        {"script value =", 0x4039, 4, 0, true},     {"script value = another", 0x4039, 5, 0, false},
        {"script value >", 0x403A, 3, 0, true},     {"script value > itself", 0x403A, 4, 0, false},
        {"script value <", 0x403B, 5, 0, true},     {"counter 0 =", 0x4059, 0, 7, true},
        {"counter 0 >", 0x405A, 0, 6, true},        {"counter 0 < itself", 0x405B, 0, 7, false},
        {"counter 21 <", 0x405B, 21, 0, true},      {"counter 22 =, past the array", 0x4059, 22, 45, false},
        {"counter 22 >", 0x405A, 22, 0, false},     {"counter 22 <", 0x405B, 22, 100, false},
        {"counter -1 =", 0x4059, -1, 0, false},     {"counter -1 <", 0x405B, -1, 100, false},
        {"counter INT_MIN >", 0x405A, INT_MIN, -100, false}, {"timer =", 0x406D, 45, 0, true},
        {"timer >", 0x406E, 44, 0, true},           {"timer < itself", 0x406F, 45, 0, false},
        {"modal state", 0x40C9, 3, 0, true},        {"another modal state", 0x40C9, 2, 0, false},
        {"event value =", 0x40CD, 9, 0, true},      {"event value >", 0x40CE, 8, 0, true},
        {"event value <", 0x40CF, 10, 0, true},     {"event value < itself", 0x40CF, 9, 0, false},
    };
    for (const Case& c : cases) EXPECT_EQ(Ask(*s, c.id, c.p, g_anySpecifier, c.q) != 0, c.holds) << c.what;
}

TEST_F(SpriteTriggerTest, TheFlagWordRowAnswersTheWordItself) {
    CCreatureStats& stats = s->GetActiveStats();
    stats.m_nKeptValues[3] = 0x50;
    // With just the top bit set the word is negative as an int32_t. Getting it back unchanged
    // shows that the answer is neither cut down to 1 nor tested with > 0.
    stats.m_nKeptValues[15] = int32_t(0x80000000u);
    EXPECT_EQ(Ask(*s, 0x40E7, 3), 0x50);
    EXPECT_EQ(Ask(*s, 0x40E7, 15), int32_t(0x80000000u));
    EXPECT_EQ(Ask(*s, 0x40E7, 0), 0);
    // Outside the sixteen words nothing is read.
    for (int32_t p : {16, -1, INT_MIN}) EXPECT_EQ(Ask(*s, 0x40E7, p), 0) << p;
}

// The asking creature stands at (100, 100). The straight distance to the kept point may be at most
// 16 pixels times the parameter, the limit included, and a point counts as kept only with both
// coordinates above 0.
TEST_F(SpriteTriggerTest, TheKeptPointIsNearWithinSixteenPixelsAStep) {
    struct Case {
        const char* what;
        CPosition kept;
        int32_t p;
        bool holds;
    };
    // Offsets of 30 and 40 give 50 pixels: more than 3 x 16 = 48, within 4 x 16 = 64. A reach of
    // -1 must fail even at distance 0, which a squared reach alone would let through, and INT_MAX
    // x 16 does not fit in 32 bits, so the widest reach holds only if the product does not wrap.
    const Case cases[] = {
        {"no point kept", {-1, -1}, INT_MAX, false},
        {"x 0 is none", {0, 100}, INT_MAX, false},
        {"y 0 is none", {100, 0}, INT_MAX, false},
        {"48 pixels, 3 steps", {148, 100}, 3, true},
        {"48 pixels, 2 steps", {148, 100}, 2, false},
        // 50 pixels straight, though 2 cells by 4 rows of search-map cells.
        {"50 pixels, 3 steps", {130, 140}, 3, false},
        {"50 pixels, 4 steps", {130, 140}, 4, true},
        {"on the point, 0 steps", {100, 100}, 0, true},
        {"a negative reach", {100, 100}, -1, false},
        {"the widest reach", {600, 470}, INT_MAX, true},
    };
    for (const Case& c : cases) {
        s->m_storedPosition = c.kept;
        EXPECT_EQ(Ask(*s, 0x4111, c.p) != 0, c.holds) << c.what;
    }
}

TEST_F(SpriteTriggerTest, SeeingFromACreatureByOpenPatternAndByName) {
    CGameSprite& far = Creature(600, 100, 7);  // past the 448 pixels of the visual range
    Rebuild(far, Plain(7), 7);
    CGameSprite& hidden = Creature(100, 124, 8);  // two rows below S
    Rebuild(hidden, Plain(8), 8);
    // One of two separate ways to be invisible: a state flag here, statistic 63 on the shrouded
    // creature below. Both have to be honoured, and both are lifted by the asking creature's
    // statistic 81.
    hidden.GetActiveStats().m_dwStateFlags |= CGameSprite::kStateInvisible;
    CGameSprite& shrouded = Creature(84, 100, 9);
    Rebuild(shrouded, Plain(9), 9);
    shrouded.GetActiveStats().SetStat(63, 1);
    struct Case {
        const char* what;
        CObjectSpecifier o;
        bool seesInvisible;
        int32_t seen;  // slot 8's id after a true answer
        bool holds;
    };
    // Three creatures share allegiance 3, so the first row also checks that the nearest is picked.
    // The named rows put behindWall and walled side by side: the first is in plain sight beside
    // the wall, the second has the wall on the line to it.
    const Case cases[] = {
        {"open: the nearest companion", Pattern(3), false, oneCell->m_id, true},
        {"named: beside the wall", IdOf(*behindWall), false, behindWall->m_id, true},
        {"named: the wall between", IdOf(*walled), false, -1, false},
        {"open: the only one is behind the wall", Pattern(6), false, -1, false},
        {"named: out of range", IdOf(far), false, -1, false},
        {"open: out of range", Pattern(7), false, -1, false},
        {"open: invisible", Pattern(8), false, -1, false},
        {"named: invisible", IdOf(hidden), false, -1, false},
        {"named: invisible by statistic 63", IdOf(shrouded), false, -1, false},
        {"open: invisible, seen by one who sees the invisible", Pattern(8), true, hidden.m_id, true},
        {"named: invisible, seen by one who sees the invisible", IdOf(hidden), true, hidden.m_id, true},
        {"named: statistic 63, seen likewise", IdOf(shrouded), true, shrouded.m_id, true},
        {"nobody", test::Nobody(), false, -1, false},
    };
    for (const Case& c : cases) {
        s->m_derivedStats->SetStat(81, c.seesInvisible ? 1 : 0);
        // Slot 8 is emptied before each question, so the check below can prove that a false answer
        // leaves it alone and that a true one wrote it anew.
        s->m_rememberedObjects[8] = g_nothingSpecifier;
        EXPECT_EQ(Ask(*s, 0x401C, 0, c.o) != 0, c.holds) << c.what;
        EXPECT_EQ(Seen(*s).m_instanceID, c.holds ? c.seen : g_nothingSpecifier.m_instanceID) << c.what;
    }
    s->m_derivedStats->SetStat(81, 0);
    // An inactive or absent creature is not seen by name.
    oneCell->m_bPresent = 0;
    EXPECT_FALSE(Ask(*s, 0x401C, 0, IdOf(*oneCell)));
    // Put back before the other flag is cleared, so that each false answer has a single cause.
    oneCell->m_bPresent = 1;
    oneCell->m_bActiveInArea = 0;
    EXPECT_FALSE(Ask(*s, 0x401C, 0, IdOf(*oneCell)));
    oneCell->m_bActiveInArea = 1;
    // An open find keeps only its id; a named one its whole specifier. A creature in no area sees
    // nothing.
    ASSERT_TRUE(Ask(*s, 0x401C, 0, Pattern(3)));
    EXPECT_TRUE(Seen(*s).EqualsTypes(g_anySpecifier));
    ASSERT_TRUE(Ask(*s, 0x401C, 0, IdOf(*twoCells)));
    EXPECT_EQ(Seen(*s).m_EA, 3);
    EXPECT_EQ(Seen(*s).m_instanceID, twoCells->m_id);
    // The area is kept aside and put back after the question, as the creature still stands in it
    // when the fixture ends.
    CGameArea* area = s->m_pArea;
    s->m_pArea = nullptr;
    EXPECT_FALSE(Ask(*s, 0x401C, 0, Pattern(3)));
    s->m_pArea = area;
}

TEST_F(SpriteTriggerTest, BeyondThreeCellsTheSightValueGivesAViewCone) {
    // 164 - 100 = 64 pixels, exactly the reach of the narrow cone and one cell beyond the three
    // within which facing is not asked. Both the distance and the direction therefore matter for
    // this creature.
    CGameSprite& east = Creature(164, 100, 5);  // four cells east of S
    Rebuild(east, Plain(5), 5);
    struct Case {
        const char* what;
        uint8_t sight;
        int16_t facing;
        CObjectSpecifier o;
        bool holds;
    };
    // Sight value 2 is a cone of 90 degrees and 64 pixels; facing 12 looks east, 4 west.
    const Case cases[] = {
        {"open, facing it", 2, 12, Pattern(5), true},
        {"open, turned away", 2, 4, Pattern(5), false},
        {"named, facing it", 2, 12, IdOf(east), true},
        {"named, turned away", 2, 4, IdOf(east), false},
        {"one cell away, turned away", 2, 4, IdOf(*oneCell), true},
        {"open, one cell away, turned away", 2, 4, Pattern(3), true},
        {"a sight value of 8 looks all round", 8, 4, IdOf(east), true},
        {"the default sight value looks all round", 14, 4, Pattern(5), true},
    };
    for (const Case& c : cases) {
        // Sight value and facing are set for each row because both decide the answer. Value 2 with
        // facing 4 hides the creature in the east but not the one a single cell away, and values
        // of 8 and 14 make the facing irrelevant.
        s->m_visualRangeFactor = c.sight;
        s->m_nFacing = c.facing;
        EXPECT_EQ(Ask(*s, 0x401C, 0, c.o) != 0, c.holds) << c.what;
    }
}

TEST_F(SpriteTriggerTest, SeeingAPartyMemberSetsTheSeenByte) {
    // Membership is read from the game's portrait ids and the character count together, so both
    // are set here and both are undone at the end.
    Game().m_aPortraitIds[0] = oneCell->m_id;
    Game().m_nCharacterCount = 1;
    ASSERT_TRUE(Ask(*s, 0x401C, 0, Pattern(3)));
    EXPECT_EQ(s->m_nKindTimer, 32);
    // Found by the search but outside the cone: the byte is set all the same.
    CGameSprite& east = Creature(164, 100, 5);
    Rebuild(east, Plain(5), 5);
    Game().m_aPortraitIds[0] = east.m_id;
    s->m_visualRangeFactor = 2;
    s->m_nFacing = 4;
    // Cleared before the question, since a 32 left from the earlier one would make the check below
    // pass by itself.
    s->m_nKindTimer = 0;
    EXPECT_FALSE(Ask(*s, 0x401C, 0, Pattern(5)));
    EXPECT_EQ(s->m_nKindTimer, 32);
    s->m_visualRangeFactor = 14;
    // By name the byte comes with a new last-seen object; someone outside the party leaves it.
    s->m_nKindTimer = 0;
    // Besides showing that a creature outside the party leaves the byte alone, this makes twoCells
    // the last seen object, so that east counts as a new one in the next question.
    ASSERT_TRUE(Ask(*s, 0x401C, 0, IdOf(*twoCells)));
    EXPECT_EQ(s->m_nKindTimer, 0);
    ASSERT_TRUE(Ask(*s, 0x401C, 0, IdOf(east)));
    EXPECT_EQ(s->m_nKindTimer, 32);
    Game().m_aPortraitIds[0] = -1;
    Game().m_nCharacterCount = 0;
}

TEST_F(SpriteTriggerTest, AWeaponIsReadyUnlessItLaunchesOrHasSpentItsCharges) {
    struct Case {
        const char* what;
        const char* item;  // put into weapon slot 5 and selected; null selects the blade
        uint16_t usage;
        bool holds;
    };
    const Case cases[] = {
        {"the blade", nullptr, 1, true},
        {"a launcher", "VMBOW", 1, false},
        {"a charged weapon with charges left", "VMWAND", 1, true},
        {"a charged weapon spent", "VMWAND", 0, false},
        {"a weapon that counts no charges, at 0", "VMROD", 0, true},
    };
    for (const Case& c : cases) {
        // A row without an item leaves slot 5 as it is and selects the blade. The others replace
        // the item of the row before, so the same wand can be asked first with a charge and then
        // without.
        if (c.item != nullptr) Put(*s, kWeapon + 2, c.item, c.usage);
        Select(*s, c.item != nullptr ? kWeapon + 2 : kWeapon);
        EXPECT_EQ(Ask(*s, 0x4058, 0) != 0, c.holds) << c.what;
    }
    // Weapon slot 6 is filled by neither the creature data nor the rows above.
    Select(*s, kWeapon + 3);
    EXPECT_FALSE(Ask(*s, 0x4058, 0)) << "an empty slot";
}

TEST_F(SpriteTriggerTest, TheWeaponsReachCountsCellsBySizeAndNeedsALineOfSight) {
    for (CGameSprite* c : {s, oneCell, twoCells, walled}) {
        // Without the override the space would come from the animation and the expected reaches
        // would shift. Both sides get 3, so each question gains 1 cell for the attacker and 1 for
        // the target.
        c->m_animation.m_nFlags |= CAnimationHolder::kPersonalSpaceOverridden;
        c->m_animation.m_nPersonalSpace = 3;  // adds (3 - 1) / 2 = 1 cell each
    }
    const auto at = [&](int x, int y) -> CGameSprite& {
        CGameSprite& c = Creature(x, y, 3);
        Rebuild(c, Plain(3), 3);
        c.m_animation.m_nFlags |= CAnimationHolder::kPersonalSpaceOverridden;
        c.m_animation.m_nPersonalSpace = 3;
        return c;
    };
    CGameSprite& fourEast = at(164, 100);
    CGameSprite& fiveEast = at(180, 100);
    CGameSprite& fourDiagonal = at(164, 148);     // 4 cells each way: 16 by the larger axis, 32 straight
    // Far enough out to separate the two measures for the knife, whose reach of 11 cells is 121
    // squared: 64 by the larger axis would be inside, 128 straight is outside.
    CGameSprite& eightDiagonal = at(228, 196);    // 64 by the larger axis, 128 straight
    CGameSprite& tenEast = at(260, 100);
    Put(*s, kWeapon + 2, "VMKNIFE");
    struct Case {
        const char* what;
        int slot;
        CGameSprite* target;
        bool holds;
    };
    // The blade: range 1 + 1 + 2 = 4 cells. The knife thrown: 8 + 1 + 2 = 11. The bolts: 4 + 1,
    // or the bow's 20 + 1, + 2 = 23.
    const Case cases[] = {
        {"blade, two cells", kWeapon, twoCells, true},
        {"blade, four cells", kWeapon, &fourEast, true},
        {"blade, five cells", kWeapon, &fiveEast, false},
        {"blade, four cells each way", kWeapon, &fourDiagonal, true},
        {"blade, the wall between", kWeapon, walled, false},
        {"knife, eight cells each way", kWeapon + 2, &eightDiagonal, false},
        {"knife, four cells each way", kWeapon + 2, &fourDiagonal, true},
        {"bolts with the bow, ten cells", kQuiver, &tenEast, true},
    };
    // The blade is measured by the larger axis and the thrown knife in a straight line. Four cells
    // each way is 16 for the blade, just within 4 squared, where a straight 32 would fail; for the
    // knife it is 32, well within 121. The bolts cover ten cells, 100 against 23 squared = 529.
    for (const Case& c : cases) {
        Select(*s, c.slot);
        EXPECT_EQ(Ask(*s, 0x4063, 0, IdOf(*c.target)) != 0, c.holds) << c.what;
    }
    // Without the bow the bolts reach 7 cells; the bow alone launches nothing.
    s->m_inventory[kWeapon + 1].reset();
    Select(*s, kQuiver);
    // Ten cells are 100 against 7 squared = 49, so the bolts fall short; four cells are 16 and
    // still within it. The range of a bolt thus depends on whether the bow lies in a weapon slot.
    EXPECT_FALSE(Ask(*s, 0x4063, 0, IdOf(tenEast)));
    EXPECT_TRUE(Ask(*s, 0x4063, 0, IdOf(fourEast)));
    Put(*s, kWeapon + 1, "VMBOW");
    Select(*s, kWeapon + 1);
    // The target is one cell away in plain sight, so distance cannot be the reason for the false
    // answer.
    EXPECT_FALSE(Ask(*s, 0x4063, 0, IdOf(*oneCell)));
    Select(*s, kWeapon);
    EXPECT_FALSE(Ask(*s, 0x4063, 0, test::Nobody()));
}

TEST_F(SpriteTriggerTest, ARangedWeaponIsUsableWithItsLauncherAndAFreeHand) {
    struct Case {
        const char* what;
        bool keepBow, keepBolts;
        const char* weapon5;  // another item in weapon slot 5
        int putSlot;          // and one in this slot (-1 none)
        const char* putItem;
        bool party, selectBolts, holds;
    };
    // The blade stays selected in most rows, so the trigger looks through the weapon slots and the
    // quiver and not just at the item in hand. The last two rows ask the same question and differ
    // only in party membership: a party member's selected bolts are accepted without a bow.
    const Case cases[] = {
        {"bolts and a bow, a shield in the other hand", true, true, nullptr, -1, nullptr, false, false, true},
        {"bolts without a bow", false, true, nullptr, -1, nullptr, false, false, false},
        {"a thrown knife needs no launcher", false, false, "VMKNIFE", -1, nullptr, false, false, true},
        {"a two-handed spear beside a shield", false, false, "VMSPEAR", -1, nullptr, false, false, false},
        {"a two-handed spear, the other hand free", false, false, "VMSPEAR", kOtherHand, "", false, false, true},
        {"an override weapon", true, true, nullptr, kOverride, "VMBLADE", false, false, false},
        {"a weapon in the other hand", true, true, nullptr, kOtherHand, "VMMACE", false, false, false},
        {"a party member with bolts selected and no bow", false, true, nullptr, -1, nullptr, true, true, true},
        {"outside the party, bolts selected and no bow", false, true, nullptr, -1, nullptr, false, true, false},
    };
    for (const Case& c : cases) {
        // A fresh creature for each row, because the steps below remove and replace items. The
        // selection follows the rebuild for the same reason.
        Rebuild(*s, Asker(), 2);
        Select(*s, c.selectBolts ? kQuiver : kWeapon);
        if (!c.keepBow) s->m_inventory[kWeapon + 1].reset();
        if (!c.keepBolts) s->m_inventory[kQuiver].reset();
        if (c.weapon5 != nullptr) Put(*s, kWeapon + 2, c.weapon5);
        if (c.putSlot >= 0 && *c.putItem != '\0') Put(*s, c.putSlot, c.putItem);
        // An empty putItem means "empty this slot". The slot number is tested first in both
        // conditions, so the null putItem of a row with slot -1 is not dereferenced.
        if (c.putSlot >= 0 && *c.putItem == '\0') s->m_inventory[c.putSlot].reset();
        if (c.party) {
            Game().m_aPortraitIds[0] = s->m_id;
            Game().m_nCharacterCount = 1;
        }
        EXPECT_EQ(Ask(*s, 0x40F8, 0) != 0, c.holds) << c.what;
        Game().m_aPortraitIds[0] = -1;
        Game().m_nCharacterCount = 0;
    }
    // A selected weapon that will not leave the hand is found out and keeps the bow unused.
    Rebuild(*s, Asker(), 2);
    Put(*s, kWeapon + 2, "VMSTUCK");
    Select(*s, kWeapon + 2);
    // The flag is cleared first so that the last check has something to show: asking the trigger
    // is what identifies the item, so this question changes the creature. Bow and bolts are still
    // in place, which leaves the stuck weapon as the sole obstacle.
    s->m_inventory[kWeapon + 2]->m_dwFlags &= ~CItemInstance::kIdentified;
    EXPECT_FALSE(Ask(*s, 0x40F8, 0));
    EXPECT_TRUE(s->m_inventory[kWeapon + 2]->IsIdentified());
}

TEST_F(SpriteTriggerTest, AWeaponGetsThroughByResistanceAndByProtection) {
    Put(*s, kOtherHand, "VMMACE");  // crushing, item type 17; the blade slashes, item type 20
    CCreatureStats& target = oneCell->GetActiveStats();
    struct Case {
        const char* what;
        int32_t slashing, crushing;
        uint16_t protectedKind;  // 0: no protection; 1: protected from everything
        // 1 asks about the weapon in hand, 2 about the one in the other hand, 3 about either, and
        // 0 about neither, which is false for both triggers.
        int32_t which;
        bool vulnerable, notProtected;
    };
    const Case cases[] = {
        {"the blade, nothing resisted", 0, 0, 0, 1, true, true},
        {"the blade, slashing resisted wholly", 100, 0, 0, 1, false, true},
        {"the blade, slashing resisted almost", 99, 0, 0, 1, true, true},
        {"the mace, slashing resisted wholly", 100, 0, 0, 2, true, true},
        {"either, the blade resisted", 100, 0, 0, 3, true, true},
        {"either, both resisted", 100, 100, 0, 3, false, true},
        {"the blade, blades warded off", 0, 0, kTypeBlade, 1, true, false},
        {"the mace, blades warded off", 0, 0, kTypeBlade, 2, true, true},
        {"either, blades warded off", 0, 0, kTypeBlade, 3, true, true},
        {"either, everything warded off", 0, 0, 1, 3, true, false},
        {"neither asked", 0, 0, 0, 0, false, false},
    };
    // Both triggers are asked in each row because they are independent: resistance does not touch
    // the protection answer, nor protection the resistance one. Only a full 100 stops a damage
    // type, 99 still lets it through. With 3 a single weapon is enough, so blades warded off still
    // leave the mace.
    for (const Case& c : cases) {
        target.SetStat(21, c.slashing);
        target.SetStat(22, c.crushing);
        target.m_protections.DeleteAll();
        if (c.protectedKind != 0) {
            auto* record = new CProtectionRecord();
            // The table and the record number things differently. In the table 0 is "no record"
            // and 1 "everything"; in the record a kind of 0 covers everything, and another number
            // covers that item type alone, so 20 stops the blade but not the mace of type 17.
            record->m_nKind = c.protectedKind == 1 ? 0 : c.protectedKind;
            target.m_protections.Add(record);
        }
        EXPECT_EQ(Ask(*s, 0x40F2, c.which, IdOf(*oneCell)) != 0, c.vulnerable) << c.what;
        EXPECT_EQ(Ask(*s, 0x40EC, c.which, IdOf(*oneCell)) != 0, c.notProtected) << c.what;
    }
    target.m_protections.DeleteAll();
    target.SetStat(21, 0);
    target.SetStat(22, 0);
    // The off hand does not count beside a weapon with item flag 0x2000, and a shield is no
    // off-hand weapon.
    Put(*s, kWeapon + 2, "VMGREAT");
    Select(*s, kWeapon + 2);
    // The mace is still in the other hand and nothing is resisted any more, so it is flag 0x2000
    // on the selected weapon that takes the off hand out. With 3 the great blade itself still gets
    // through.
    EXPECT_FALSE(Ask(*s, 0x40F2, 2, IdOf(*oneCell)));
    EXPECT_TRUE(Ask(*s, 0x40F2, 3, IdOf(*oneCell)));
    Select(*s, kWeapon);
    Put(*s, kOtherHand, "VMSHIELD");
    EXPECT_FALSE(Ask(*s, 0x40F2, 2, IdOf(*oneCell)));
    EXPECT_FALSE(Ask(*s, 0x40EC, 2, IdOf(*oneCell)));
    EXPECT_FALSE(Ask(*s, 0x40F2, 1, test::Nobody())) << "no creature named";
}

TEST_F(SpriteTriggerTest, SpellsAreKnownByTheirBookAndLevelAndCastFromReadyCopies) {
    const std::string numbered(SpellIdToResourceName(2199).View());
    struct Case {
        const char* what;
        int16_t id;
        const char* text;
        int32_t number;
        bool holds;
    };
    // A number counts when the text is empty. Spell 2199 has a file but is in no book yet, so its
    // two rows fail on the creature's books; VMNONE has no file at all.
    const Case cases[] = {
        {"a wizard spell known", 0x4102, "VMWI101", 0, true},
        {"a priest spell of level 9, known in the seventh list", 0x4102, "VMPR901", 0, true},
        {"an innate ability of level 2", 0x4102, "VMIN201", 0, true},
        {"a spell by number, not known", 0x4102, "", 2199, false},
        {"a spell that does not exist", 0x4102, "VMNONE", 0, false},
        {"a ready wizard spell", 0x4031, "VMWI101", 0, true},
        {"a priest spell known but not memorised", 0x4031, "VMPR901", 0, false},
        {"a spell by number, not memorised", 0x4031, "", 2199, false},
    };
    for (const Case& c : cases) EXPECT_EQ(Ask(*s, c.id, c.number, g_anySpecifier, 0, c.text) != 0, c.holds) << c.what;
    EXPECT_TRUE(Ask(*s, 0x4032, 0));
    EXPECT_FALSE(Ask(*oneCell, 0x4032, 0)) << "nothing memorised";
    EXPECT_FALSE(Ask(*oneCell, 0x4102, 0, g_anySpecifier, 0, "VMWI101"));

    // The number names the spell when no text is given.
    SCreatureFile file = Plain(2);
    // The same questions by number that failed above must hold once the spell is in the book and
    // has a copy, so the only thing that changes between them is the creature's data.
    file.KnownSpell(numbered.c_str(), 0, CCreatureSpellSlots::kWizard)
        .Memorization(CCreatureSpellSlots::kWizard, 0, 2, {"VMWI101", numbered.c_str()});
    Rebuild(*s, file, 2);
    EXPECT_TRUE(Ask(*s, 0x4102, 2199));
    EXPECT_TRUE(Ask(*s, 0x4031, 2199));
    // Spent copies are not castable.
    CPointerList& memorised = s->GetMemorizedList(CGameSprite::kPriestLevels);
    // GetNext hands back the entry and moves p on, which is why the loop has no step of its own.
    // The memorised lists stand in one row with the priest levels first, so index kPriestLevels is
    // the first wizard level, where both copies lie.
    for (CPointerList::Position p = memorised.GetHeadPosition(); p;)
        static_cast<CCreatureMemorizedSpell*>(memorised.GetNext(p))->m_flags = 0;
    // The copies are still in the list and only their flags are 0, so being listed is not enough
    // to be castable.
    EXPECT_FALSE(Ask(*s, 0x4031, 0, g_anySpecifier, 0, "VMWI101"));
    EXPECT_FALSE(Ask(*s, 0x4032, 0));
}

TEST_F(SpriteTriggerTest, TheLastAttackerAndOutrankingATarget) {
    EXPECT_FALSE(Ask(*s, 0x4062, 0, g_anySpecifier)) << "never struck";
    // Slot 0 is filled by hand, as no blow is struck in this test. The question before it had to
    // fail even with a specifier open to anyone, since nothing was remembered yet.
    s->m_rememberedObjects[0] = enemy->m_objectSpecifier;
    struct Case {
        const char* what;
        CObjectSpecifier o;
        bool holds;
    };
    // The enemy has allegiance 255, yet pattern 200 matches it too: that number names a group and
    // is not compared for equality.
    const Case cases[] = {
        {"by name", IdOf(*enemy), true},
        {"another by name", IdOf(*oneCell), false},
        {"its allegiance", Pattern(255), true},
        {"the hostile group", Pattern(200), true},
        {"another allegiance", Pattern(3), false},
    };
    for (const Case& c : cases) EXPECT_EQ(Ask(*s, 0x4062, 0, c.o) != 0, c.holds) << c.what;

    oneCell->m_objectSpecifier.m_EA = 4;
    // Statistic 55 of the asking creature is set against statistic 34 of the target plus the
    // parameter: 9 against 5 + 4 holds, 9 against 5 + 5 does not. With INT_MAX the sum passes the
    // 32-bit limit, and a wrapped negative one would wrongly hold.
    s->GetActiveStats().SetStat(55, 9);
    oneCell->GetActiveStats().SetStat(34, 5);
    const CObjectSpecifier allied = IdOf(*oneCell);
    EXPECT_TRUE(Ask(*s, 0x40F6, 4, allied));
    EXPECT_FALSE(Ask(*s, 0x40F6, 5, allied));
    EXPECT_FALSE(Ask(*s, 0x40F6, INT_MAX, allied)) << "the margin does not wrap";
    // The margin of 0 is easily met, 9 against 5, so the false answers from here on come from the
    // waiting dialogue and then from the allegiance. The wait is cleared again in between to keep
    // the two apart.
    oneCell->m_nDialogueWait[0] = 1;
    EXPECT_FALSE(Ask(*s, 0x40F6, 0, allied)) << "busy";
    oneCell->m_nDialogueWait[0] = 0;
    oneCell->m_objectSpecifier.m_EA = 3;
    EXPECT_FALSE(Ask(*s, 0x40F6, 0, allied)) << "not of allegiance 4";
}

TEST_F(SpriteTriggerTest, EveryOtherIdIsTheScriptedObjectsRow) {
    EXPECT_EQ(Ask(*s, CGameScriptedObject::kTriggerTrue, 0), 1);
    // 10 is the number of hit points the creature data gave; a creature hands ids outside its own
    // rows on to the scripted object's tests.
    EXPECT_TRUE(Ask(*s, 0x4010, 10, IdOf(*s))) << "hit points";
    EXPECT_TRUE(Ask(*s, 0x4018, 1, IdOf(*oneCell))) << "near";
    EXPECT_FALSE(Ask(*s, 0x4050, 0)) << "an id without a test";
    // A plain scripted object has none of the creature's rows.
    s->m_talkCount = 1;
    // The value asked for is 0, which an unset number would meet, so the false answer shows that
    // the row itself is absent for a plain scripted object.
    EXPECT_FALSE(runner->EvaluateStatusTrigger(Trigger(0x4039, 0, g_anySpecifier)));
}

TEST_F(SpriteTriggerTest, TheCountersGoWithTheSavedCharacterAndStartAgainWithNewData) {
    // Different numbers for each index, 100 up to 121, so a shifted or shortened copy would show
    // in the first or the last counter.
    for (int i = 0; i < CGameSprite::kScriptCounters; ++i) s->m_scriptCounters[i] = 100 + i;
    gamefile::SCharacterRecord record;
    std::vector<uint8_t> image;
    s->FillSavedCharacterRecord(record, 0, image);
    EXPECT_EQ(record.m_aCounters[0], 100u);
    EXPECT_EQ(record.m_aCounters[21], 121u);
    // Applied to another creature, so that the 121 found there can only have come through the
    // record. The trigger is then asked as well, to show that it reads the restored counter.
    oneCell->ApplySavedCharacterRecord(record, false, false);
    EXPECT_EQ(oneCell->m_scriptCounters[21], 121);
    EXPECT_TRUE(Ask(*oneCell, 0x4059, 21, g_anySpecifier, 121));
    // New creature data must not inherit the counters: index 21 still held 121 on this creature
    // until now.
    s->ReinitializeFromData(WriteCreatureFileImage(Plain(2)));
    EXPECT_EQ(s->m_scriptCounters[21], 0);
}

// The creature's rows written as a script author writes them, compiled with the sample's lists.
class SpriteTriggerSourceTest : public SpriteTriggerTest {
protected:
    void SetUp() override {
        SpriteTriggerTest::SetUp();
        InstallSampleIdentifierLists();
        dimmInit();
    }
};

TEST_F(SpriteTriggerSourceTest, CompiledConditionsAgreeWithTheCreature) {
    s->m_talkCount = 2;
    s->m_scriptCounters[5] = 1;
    s->m_nScriptTimer = 30;
    s->m_storedPosition = CPosition{148, 100};
    s->GetActiveStats().m_nKeptValues[3] = 0x50;
    s->m_rememberedObjects[0] = enemy->m_objectSpecifier;
    // One extra cell for each side, as in the reach test, so that the blade's reach does not hang
    // on the animations.
    for (CGameSprite* c : {s, oneCell}) {
        c->m_animation.m_nFlags |= CAnimationHolder::kPersonalSpaceOverridden;
        c->m_animation.m_nPersonalSpace = 3;
    }
    struct SStatement {
        const char* source;
        int16_t id;
        // The id column names the plain trigger while this one includes the "!". Counter 5 is 1,
        // so CounterAbove(5,0) holds and its negation is false; flag word 3 is 0x50, which counts
        // as true, and word 4 is unset, so its negation holds.
        bool holds;  // the condition, negation applied
    };
    const SStatement statements[] = {
        {"Sees([COMPANION])", 0x401C, true},
        {"Sees([STRANGER])", 0x401C, false},
        {"ScriptValueIs(2)", 0x4039, true},
        {"ScriptValueAbove(2)", 0x403A, false},
        {"CounterIs(5,1)", 0x4059, true},
        {"CounterBelow(22,100)", 0x405B, false},
        {"!CounterAbove(5,0)", 0x405A, false},
        {"ScriptTimerAbove(15)", 0x406E, true},
        {"FlagWordSet(3)", 0x40E7, true},
        {"!FlagWordSet(3)", 0x40E7, false},
        {"!FlagWordSet(4)", 0x40E7, true},
        {"NearKeptPoint(3)", 0x4111, true},
        {"NearKeptPoint(2)", 0x4111, false},
        {"LastStruckBy([HOSTILE])", 0x4062, true},
        {"WeaponIsReady()", 0x4058, true},
        {"InWeaponReach([COMPANION])", 0x4063, true},
        {"KnowsSpellNamed(\"VMWI101\",0)", 0x4102, true},
        {"CanCastNamed(\"VMPR901\",0)", 0x4031, false},
        {"HasSpellReady()", 0x4032, true},
        {"HasRangedReady()", 0x40F8, true},
        {"WeaponHarms([COMPANION],1)", 0x40F2, true},
    };
    for (const SStatement& statement : statements) {
        // A new compiler for each statement, so that the errors and blocks of one do not count for
        // the next.
        CScriptCompiler compiler;
        // A lone condition is no script, so it is wrapped in the smallest full block, with one
        // response that does nothing.
        compiler.CompileScriptText(std::string("IF\n") + statement.source +
                                   "\nTHEN\nRESPONSE #100\nEmptyAction()\nEND\n");
        ASSERT_EQ(Text(compiler.m_errors), "") << statement.source;
        // These are ASSERTs because the lines after them take the first block and the first
        // trigger; with an empty list those would read what is not there.
        ASSERT_EQ(compiler.m_script->m_blocks.size(), 1u) << statement.source;
        CScriptCondition& condition = compiler.m_script->m_blocks[0]->m_condition;
        ASSERT_EQ(condition.m_triggers.size(), 1u) << statement.source;
        EXPECT_EQ(condition.m_triggers.front()->m_triggerID, statement.id) << statement.source;
        // Evaluated with an empty trigger list, so the answer has to come from the creature's
        // state and not from an event waiting for it. This path also applies the negation, which
        // Ask does not go through.
        EXPECT_EQ(condition.Evaluate(CScriptTriggerList(), *s) != 0, statement.holds) << statement.source;
    }
}

}  // namespace
