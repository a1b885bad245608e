// The attack tests' fixtures: two armed creatures with the rule tables, and the round in an open
// area with the combat-round schedules.
#pragma once

#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>
#include "game/game_fixture.h"
#include "core/app/engine_mode.h"
#include "core/types/random.h"
#include "effects/active_effect.h"
#include "effects/effect_block.h"
#include "messages/creature/message_add_effect.h"
#include "messages/world/message_add_trigger.h"
#include "messages/display/message_display.h"
#include "messages/display/message_display_text.h"
#include "messages/message_router.h"
#include "rules/creature_stats.h"
#include "rules/item_instance.h"
#include "writers/generated_pictures.h"
#include "writers/image_writers.h"
#include "writers/item_writer.h"
#include "world/area/game_area.h"
#include "animation/creature_animation.h"

namespace combat_test {


// Slots: head 0, belt 1, other hand 2, weapons 3-6, quiver 7-8, quick 9-10, pack 11-13, override
// 14, fists 15-16.
constexpr int kWeaponSlot = 3;
constexpr int kHeadSlot = 0;
constexpr int kOtherHandSlot = 2;

// Shared ground for the strike tests: SetUp writes rule tables, weapons and pictures as override
// files, starts the game on them and arms two creatures. Roll and Damage then call the engine's
// own roll methods on that pair, with the die fixed by a seed or by extreme luck.
class AttackRollTest : public test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // SLOT is the first index of a group and LENGTH its number of slots: WEAPONS 3 4 covers
        // slots 3 to 6. The slot constants above must be changed together with this table.
        Install("override/ITMSLOTS.2da",
                "2DA V1.0\n-1\n GROUP SLOT LENGTH ALTINDEX KEY\n"
                "HEAD 0 0 1 0 0\nBELT 2 1 1 1 1\nOTHER 8 2 1 2 2\nWEAPONS 14 3 4 3 3\nQUIVER 10 7 2 7 7\n"
                "QUICK 11 9 2 9 9\nPACK 12 11 3 11 11\nOVERRIDE 13 14 1 14 14\nFISTS 9 15 2 15 -1\n");
        // Rows are read by index: strength 18 gives 2 damage, exceptional 50 gives 3, dexterity
        // 18 a DEXMOD column 2 of -4.
        Install("override/DEXMOD.2da", IndexedTable("A B C", 25, 18, "0 0 -4"));
        Install("override/STRMOD.2da", IndexedTable("HIT DAMAGE", 25, 18, "1 2"));
        Install("override/STRMODEX.2da", IndexedTable("HIT DAMAGE", 100, 50, "2 3"));
        // The engine mode is global, so the old value is kept for TearDown to put back. Mode 1 is
        // the one in which the breakdown has an attack of opportunity term.
        m_nOldMode = g_nEngineMode;
        g_nEngineMode = 1;
        CItemAbility keen = Melee(1, 8, 0, 3);
        keen.m_nToHitBonus = 2;
        Weapon("BLADE", 20, {Melee(1, 8, 0, 3)});
        Weapon("KEENARM", 20, {keen});
        CItemAbility bow = Melee(1, 6, 0, 4);
        bow.m_nType = 2;
        Weapon("SLING", 18, {bow});
        // Flag 0x1 is on both abilities that the damage cases combine with strength 18: one rolls
        // 2d4, the other has neither dice nor bonus.
        CItemAbility strong = Melee(2, 4, 0, 2);
        strong.m_dwFlags = 0x1;
        CItemAbility bare = Melee(0, 0, 0, 2);
        bare.m_dwFlags = 0x1;
        // The position in this list is the ability index that the damage cases name: 0 has only a
        // bonus of 3, 1 is bare, 2 is 1d4-10, 3 and 4 are 3d6, 5 is the flagged 2d4. Reordering it
        // silently changes what those cases test.
        Weapon("DMGTABLE", 20,
               {Melee(0, 0, 3, 2), bare, Melee(1, 4, -10, 2), Melee(3, 6, 0, 2), Melee(3, 6, 0, 2), strong});
        std::vector<CItemAbility> types;
        // Ability index and damage type are kept equal, so a test can pass the type as the index.
        // Types 0 and 9 lie outside the range that maps to a damage kind and are there for the
        // edge cases.
        for (uint16_t type = 0; type <= 9; ++type) types.push_back(Melee(1, 4, 0, type));
        Weapon("TYPES", 20, types);
        Weapon("STABBER", 20, {Melee(1, 6, 0, 2)});
        // Same dice and damage type as STABBER; only the usability bit 0x400000 differs, so a
        // difference in backstab damage between the two comes from that bit.
        Weapon("BLUNTARM", 20, {Melee(1, 6, 0, 2)}, 0x400000);
        Weapon("TWOD6", 20, {Melee(2, 6, 0, 2)});
        CItemAbility slow = Melee(1, 8, 0, 3), quick = Melee(1, 8, 0, 3);
        slow.m_nSpeedFactor = 20;
        quick.m_nSpeedFactor = 4;
        Weapon("SLOWARM", 20, {slow});
        Weapon("QUICKARM", 20, {quick});
        // The sample's combat-round schedules and an open search map of 32 x 32 cells.
        for (int n = 1; n <= 5; ++n) Install("override/RNDBASE" + std::to_string(n) + ".bmp", Bytes(WriteBitmap(Schedule(n))));
        CBitmapSource map;
        map.m_nWidth = map.m_nHeight = 32;
        map.m_palette.resize(1024);
        map.m_pixels.assign(32 * 32, 0x10);
        Install("override/ATTACKSR.bmp", Bytes(WriteBitmap(map)));
        // The helmet's flag 0x2000000 is what makes its wearer immune to critical hits in the test
        // that puts it on the target.
        SItemFile guard;
        guard.m_header.m_nItemType = 7;
        guard.m_header.m_dwFlags = 0x2000000;
        Install("override/GUARDHLM.itm", Bytes(WriteItemFile(guard)));
        Start();
        // Creatures come after Start, when the installed tables and items can be looked up. Both
        // stand on the same point, so distance plays no part until a test moves one of them.
        m_attacker = Creature();
        m_target = Creature();
        Arm(*m_attacker, "BLADE");
        // An armed target: no attack of opportunity unless a test takes the weapon away.
        Arm(*m_target, "BLADE");
    }
    void TearDown() override {
        m_app->GetMessageRouter().DeleteQueuedMessages();
        g_nEngineMode = m_nOldMode;
        GameTest::TearDown();
    }
    // One column more than the 51 ticks of a round, so ticks 0 to 50 fall inside the picture.
    static constexpr int kScheduleTicks = 52;
    // Columns are ticks and rows are attack speeds; the height of 11 holds speeds 0 to 10, the
    // range the speed is kept in.
    static CBitmapSource Schedule(int attacks) {
        CBitmapSource s;
        s.m_nWidth = kScheduleTicks;
        s.m_nHeight = 11;
        s.m_palette = MakeRampPalette();
        s.m_pixels = MakeAttackRoundSchedule(attacks, kScheduleTicks);
        return s;
    }
    // Rows 0..last, all zero but one.
    static std::string IndexedTable(const std::string& columns, int last, int row, const std::string& cells) {
        // One zero for each column: "A B C" has two spaces and so three columns. The cells
        // argument must hold the same number of values.
        const int count = int(std::count(columns.begin(), columns.end(), ' ')) + 1;
        std::string zeros;
        for (int i = 0; i < count; ++i) zeros += " 0";
        std::string text = "2DA V1.0\n0\n " + columns + "\n";
        // Rows are found by position, so none may be left out: last 25 with row 18 writes 26
        // lines, of which "18 0 0 -4" is the only one that is not zero.
        for (int r = 0; r <= last; ++r) text += std::to_string(r) + (r == row ? " " + cells : zeros) + "\n";
        return text;
    }
    // Copies by range, so zero bytes inside a picture or item file do not cut the string short.
    static std::string Bytes(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }
    static CItemAbility Melee(uint8_t count, uint8_t sides, int16_t bonus, uint16_t damageType) {
        CItemAbility a;
        a.m_nType = 1;
        a.m_nRange = 1;
        a.m_nDiceThrown = count;
        a.m_nDiceSides = sides;
        a.m_nDamageBonus = bonus;
        a.m_nDamageType = damageType;
        return a;
    }
    // Installed before the catalog starts, which lists the files once.
    void Weapon(const std::string& name, uint16_t type, const std::vector<CItemAbility>& abilities,
                uint32_t usability = 0) {
        SItemFile item;
        item.m_header.m_nItemType = type;
        item.m_header.m_dwUsability = usability;
        item.m_abilities = abilities;
        Install("override/" + name + ".itm", Bytes(WriteItemFile(item)));
    }
    CGameSprite* Creature() {
        CGameSprite* c = NewCreature();
        c->m_pos = {400, 300};
        return c;
    }
    // The slot takes over the new item in place of the old one. A pointer obtained earlier from
    // Blade() must be fetched again afterwards.
    static void Put(CGameSprite& c, int slot, const char* name) {
        auto item = std::make_unique<CItemInstance>();
        item->ConstructFromRecord(CResourceName(name), 1, 1, 1, 0, 0);
        c.m_inventory[slot] = std::move(item);
    }
    // Selecting the slot and ability 0 matters as much as placing the item, since the attack works
    // from the selected weapon. Tests of another ability pass its index to Damage instead.
    static void Arm(CGameSprite& c, const char* name) {
        Put(c, kWeaponSlot, name);
        c.m_inventory.m_selectedWeaponSlot = kWeaponSlot;
        c.m_inventory.m_selectedAbility = 0;
    }
    // Whatever lies in weapon slot 3, not just the item called BLADE; null once a test has reset
    // the slot.
    CItemInstance* Blade() { return m_attacker->m_inventory[kWeaponSlot].get(); }
    // A seed whose first draw gives the d20 that value.
    static uint32_t SeedForRoll(int roll) {
        // Tries seeds upward from 1 without a limit, so the roll must be from 1 to 20; another
        // value would never be met. A first draw of 37, for example, gives 37 % 20 + 1 = 18.
        for (uint32_t seed = 1;; ++seed) {
            EngineSeed(seed);
            if (EngineRand() % 20 + 1 == roll) return seed;
        }
    }
    bool Roll(int roll, int& critical, int offhand = 0) {
        // The search has already used up the matching draw, so the seed is set once more to make
        // that draw the next one RollToHit sees.
        EngineSeed(SeedForRoll(roll));
        return m_attacker->RollToHit(m_target, Blade(), 0, critical, offhand);
    }
    // The string references of the lines the reports sent.
    std::vector<int32_t> SentStrings() {
        // Only reads the queue, without emptying it, so lines left by earlier calls are in the
        // result too. Messages of other kinds are passed over.
        std::vector<int32_t> refs;
        CMessageRouter& r = m_app->GetMessageRouter();
        for (int i = 0; i < r.GetQueuedCount(); ++i)
            if (const auto* m = dynamic_cast<const CMessageDisplayStringRef*>(r.GetQueued(i))) refs.push_back(m->m_nTextRef);
        return refs;
    }
    // The caller owns the effect. The default facing 0 and direction 8 are half a turn apart on
    // the circle of 16, which counts as a strike from the front, so no backstab slips in.
    std::unique_ptr<CActiveEffect> Damage(int critical = 0, int16_t facing = 0, int16_t direction = 8,
                                          int ability = 0) {
        return std::unique_ptr<CActiveEffect>(m_attacker->RollDamage(
            Blade(), nullptr, ability, critical, m_target->m_objectSpecifier, facing, direction, m_target, 0));
    }

    CGameSprite* m_attacker = nullptr;
    CGameSprite* m_target = nullptr;
    int m_nOldMode = 3;
};

// The round: an animation of the base class reads the schedules; both creatures stand in an
// open area.
class RoundAnimation : public CCreatureAnimation {};

// Adds what a whole round needs to the armed pair: an area with a search map, animations that have
// schedules, and positions within reach. Tick then stands in for the executor.
class AttackRoundTest : public AttackRollTest {
protected:
    void SetUp() override {
        AttackRollTest::SetUp();
        // Must agree with the 51 at which Tick ends the round and with the number of ticks
        // StrikesPerRound runs.
        Game().m_options.m_nRoundLength = 51;
        m_area = NewArea(0, "AR0600");
        m_area->m_cSearchMap.Initialize(m_area, "ATTACKSR");
        for (CGameSprite* c : {m_attacker, m_target}) {
            c->m_pArea = m_area;
            c->m_animation.m_pAnimation = std::make_unique<RoundAnimation>();
            c->m_animation.m_nFlags |= CAnimationHolder::kPersonalSpaceOverridden;
            c->m_animation.m_nPersonalSpace = 3;
        }
        m_attacker->m_pos = {100, 102};
        m_target->m_pos = {132, 102};  // two cells east: in reach of a melee weapon
        m_attacker->m_currentAction.m_actionID = 3;
    }
    // One tick as the executor and the per-tick step run it: the swing, then the round's count.
    int16_t Tick(int16_t actionId = 3) {
        // Set on each call, because the attack reads its variant from the current action: 3 is the
        // plain attack, 98 the quiet one, 105 the one that ends after a round.
        m_attacker->m_currentAction.m_actionID = actionId;
        const int16_t result = m_attacker->AttackAction(m_target);
        ++m_attacker->m_actionTicks;
        int16_t& tick = m_attacker->m_nAttackRoundTick;
        // -2 means no round is running and is left alone; -1 steps to 0, and 50 steps to 51 and so
        // back to -2. The test for -1 must come first, or an idle creature would start counting.
        if (tick >= -1 && ++tick >= 51) tick = -2;
        // Messages are dropped, not processed, so nothing a swing sends ever reaches the target.
        // Tests that look at the queue call AttackAction themselves.
        m_app->GetMessageRouter().DeleteQueuedMessages();
        return result;
    }
    // Strikes rolled in each of the rounds.
    std::vector<int> StrikesPerRound(int attacks, int rounds) {
        // Statistic 8 is a code, not a plain number: 1 to 5 are whole attacks, while 6 and 7 are
        // the half attacks that alternate between rounds.
        m_attacker->GetActiveStats().SetStat(8, attacks);
        std::vector<int> counts;
        for (int r = 0; r < rounds; ++r) {
            const int before = m_attacker->m_nStrikes;
            // The first of these calls opens the round at tick 0 and the last takes the count from
            // 50 to -2, so the next pass starts a fresh round.
            for (int t = 0; t < 51; ++t) Tick();
            counts.push_back(m_attacker->m_nStrikes - before);
        }
        return counts;
    }
    CGameArea* m_area = nullptr;
};

}  // namespace combat_test
