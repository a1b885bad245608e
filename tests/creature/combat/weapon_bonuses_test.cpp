// The weapons' share of a real refresh: each hand's lines and statistics, the fighting styles,
// the attacks per round, slowing, the damage range and the displayed THAC0, over items of the
// item writer and rule tables of the test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/game_fixture.h"
#include "core/app/engine_mode.h"
#include "creature/game_sprite.h"
#include "effects/effect_block.h"
#include "messages/message_router.h"
#include "resources/text/string_table.h"
#include "rules/creature_stats.h"
#include "rules/item_file.h"
#include "rules/item_instance.h"
#include "writers/item_writer.h"
#include "writers/string_table_writer.h"
#include "creature/combat/weapon_items.h"

namespace {

CItemAbility BonusAbility(uint8_t type, uint8_t count, uint8_t sides, int16_t toHit = 0, uint32_t flags = 0) {
    CItemAbility a = weapon_items::Ability(type, count, sides);
    a.m_nRange = 1;
    a.m_nToHitBonus = toHit;
    a.m_dwFlags = flags;
    return a;
}

class WeaponBonusTest : public weapon_items::WeaponItemsTest {
protected:
    // Slots: other hand 2, quick weapons 3-6, quiver 7-8, the weapon that cannot be switched
    // from 14, fists 15-16.
    void SetUp() override {
        WeaponItemsTest::SetUp();
        m_nOldEngineMode = g_nEngineMode;
        Install("override/ITMSLOTS.2da",
                "2DA V1.0\n-1\n GROUP SLOT LENGTH ALTINDEX KEY\n"
                "OTHER 8 2 1 2 2\nWEAPONS 14 3 4 3 3\nQUIVER 10 7 2 7 7\nOVERRIDE 13 14 1 14 14\n"
                "FISTS 9 15 2 15 -1\n");
        Install("override/STYLBONU.2da",
                "2DA V1.0\n0\n DAMAGE_RIGHT DAMAGE_LEFT THAC0_RIGHT THAC0_LEFT AC_BASE AC_MISSILE SPEED CRITICALROLL\n"
                "TWOHANDED-0 4 0 1 0 0 0 2 1\nSWORDANDSHIELD-0 0 0 0 0 -2 -3 0 0\n"
                "SINGLEWEAPON-0 1 0 -1 0 0 0 0 0\nTWOWEAPON-0 0 -1 -2 -4 0 0 1 0\n");
        Install("override/WeapProf.2da",
                "2DA V1.0\n0\n ID NAME\nTWOHANDED 111 1\nSWORDANDSHIELD 112 2\nSINGLEWEAPON 113 3\nTWOWEAPON 114 4\n");
        Install("override/WSPECIAL.2da", "2DA V1.0\n0\n HIT DAMAGE SPEED\n0 0 0 0\n1 1 2 0\n2 2 3 0\n");
        // Level 1 with proficiency 1 earns one more attack.
        Install("override/WSPATCK.2da", "2DA V1.0\n0\n L1 L2 L3\n0 0 0 0\n1 1 1 1\n");
        Install("override/CLSWPBON.2da",
                "2DA V1.0\n0\n ZERO_SKILL_THAC0 GETS_PROF_APR UNARMED_DIVISOR\nMAGE 5 0 0\nFIGHTER 2 1 0\nMONK 0 0 1\n");
        Install("override/RACETHAC.2da", "2DA V1.0\n0\n HUMAN\n0 1\n");
        // Dexterity 10: no missile bonus, one point of armour class.
        std::string dexterity = "2DA V1.0\n0\n REACTION MISSILE AC\n";
        for (int row = 0; row < 20; ++row) dexterity += std::to_string(row) + (row == 10 ? " 0 0 -1\n" : " 0 0 0\n");
        Install("override/DEXMOD.2da", dexterity);
        Item("SWORD", 20, 0, {BonusAbility(1, 1, 8, 1)});
        Item("SWORD2", 20, 0, {BonusAbility(1, 1, 6)});
        Item("GREAT", 20, 0x2, {BonusAbility(1, 2, 6)});
        Item("KEEN", 20, 0, {BonusAbility(1, 1, 4, 32767)});
        Item("SHIELD", 12, 0, {});
        Item("FIST", 28, 0, {BonusAbility(1, 1, 2)});
        // No dice of its own: the last damage effect of its first three gives them.
        SItemFile wand;
        wand.m_header.m_nItemType = 20;
        wand.m_abilities = {BonusAbility(1, 0, 0)};
        CEffectBlock first, second, heal;
        InitEffectRecord(first, 12);
        first.m_nParam1 = 1;
        first.m_nDiceCount = 2;
        first.m_nDiceSides = 4;
        InitEffectRecord(second, 12);
        second.m_nParam1 = 3;
        second.m_nDiceCount = 3;
        second.m_nDiceSides = 6;
        InitEffectRecord(heal, 17);
        wand.m_abilities[0].m_nEffectCount = 3;
        wand.m_abilityEffects = {{first, second, heal}};
        Write("NODICE", wand);
        std::vector<CStringTableSource> strings(1);
        for (const char* label : {"Two-Handed", "Sword and Shield", "Single Weapon", "Two Weapons"})
            strings.push_back({label, "", 0, 0, false});
        Install("dialog.tlk", test::Text(WriteStringTable(strings)));
        Start();
        ASSERT_TRUE(m_app->GetStringTable().OpenTable(0, "install:/dialog.tlk"));
        g_nEngineMode = 1;
        Game().m_worldTimer.m_bActive = 0;
        m_creature = NewCreature();
    }
    void TearDown() override {
        m_app->GetMessageRouter().DeleteQueuedMessages();
        g_nEngineMode = m_nOldEngineMode;
        WeaponItemsTest::TearDown();
    }
    void Put(int slot, const char* name) { WeaponItemsTest::Put(*m_creature, slot, name); }
    // A human of the class and level with average abilities, armour class 10, the attacks and
    // the state word, armed as asked; then one full refresh.
    void Arm(uint8_t classId, uint8_t level, uint8_t attacks, uint32_t state, const char* main, const char* off,
             int selected = 3) {
        CCreatureBaseStats& s = m_creature->m_storedStats;
        s.m_nSTR = s.m_nDEX = s.m_nCON = s.m_nINT = s.m_nWIS = s.m_nCHR = 10;
        s.m_nArmorClass = 10;
        s.m_nHitPoints = s.m_nMaxHitPoints = 20;
        s.m_nLevel1 = level;
        s.m_nNumberOfAttacks = attacks;
        s.m_nStateFlags = state;
        m_creature->m_storedSpecifier.m_class = classId;
        m_creature->m_storedSpecifier.m_race = 1;
        Put(3, selected == 3 ? main : nullptr);
        Put(15, selected == 15 ? main : "FIST");
        Put(2, off);
        m_creature->m_inventory.m_selectedWeaponSlot = int16_t(selected);
        m_creature->m_inventory.m_selectedAbility = 0;
        m_creature->m_bEffectsChanged = 1;
        m_creature->RefreshState();
    }
    int32_t Stat(int id) const { return m_creature->m_derivedStats->GetStat(id); }

    CGameSprite* m_creature = nullptr;
};

TEST_F(WeaponBonusTest, EachHandsLinesAndStatisticsAfterARefresh) {
    struct Case {
        const char* what;
        uint8_t classId, level, attacks;
        uint32_t state;
        const char *main, *off;
        int selected;
        int32_t ac, missileAc, attacksAfter, speed, toHitMain, toHitOff, damageMain, damageOff;
    };
    const Case cases[] = {
        // Sword and shield: +1 weapon, +1 proficiency, +1 race to hit; +2 damage; the style's
        // armour; proficiency 1 of a fighter adds an attack: 2 + 1.
        {"sword and shield", 2, 1, 2, 0, "SWORD", "SHIELD", 3, 7, -3, 3, 0, 3, 0, 2, 0},
        // An empty off hand is the single weapon style: 1 more damage, and THAC0 -1 is 1 better
        // to hit.
        {"single weapon", 2, 1, 2, 0, "SWORD", nullptr, 3, 9, 0, 3, 0, 4, 0, 3, 0},
        // Two weapons: the off hand adds one attack and its own bonuses; the style worsens both.
        {"two weapons", 2, 1, 2, 0, "SWORD", "SWORD2", 3, 9, 0, 4, -1, 5, 6, 2, 1},
        {"half attacks grow", 2, 1, 9, 0, "SWORD", "SHIELD", 3, 7, -3, 10, 0, 3, 0, 2, 0},
        {"past 10 back to 5", 2, 1, 10, 0, "SWORD", "SHIELD", 3, 7, -3, 5, 0, 3, 0, 2, 0},
        // Slowed (both speed flags clear) with 2 attacks: 3 every 2 rounds.
        {"slowed", 1, 1, 2, 0x8000, "SWORD", "SHIELD", 3, 7, -3, 7, 0, 3, 0, 2, 0},
        // A two-handed weapon in a fist slot fights without the style's bonuses.
        {"two-handed in the fists", 1, 1, 1, 0, "GREAT", nullptr, 15, 9, 0, 1, 0, 2, 0, 2, 0},
        // The bare hand of a class with an unarmed divisor of 1 at level 3: x = 3, a half
        // attack, 1 + 5 + 2 = 8.
        {"unarmed divisor", 20, 3, 1, 0, "FIST", nullptr, 15, 9, 0, 8, 0, 2, 0, 2, 0},
    };
    for (const Case& c : cases) {
        Arm(c.classId, c.level, c.attacks, c.state, c.main, c.off, c.selected);
        EXPECT_EQ(Stat(2), c.ac) << c.what;
        EXPECT_EQ(Stat(4), c.missileAc) << c.what;
        EXPECT_EQ(Stat(8), c.attacksAfter) << c.what;
        EXPECT_EQ(Stat(78), c.speed) << c.what;
        EXPECT_EQ(Stat(84), c.toHitMain) << c.what;
        EXPECT_EQ(Stat(85), c.toHitOff) << c.what;
        EXPECT_EQ(Stat(86), c.damageMain) << c.what;
        EXPECT_EQ(Stat(87), c.damageOff) << c.what;
    }
}

TEST_F(WeaponBonusTest, TheFourTextsByteForByte) {
    Arm(2, 1, 2, 0, "SWORD", "SWORD2");
    EXPECT_EQ(std::string(m_creature->m_thac0TextMain.c_str()),
              "+Weapon Bonus 1\n+Proficiency 1\n+Melee bonus 0\n+Racial 1\n+Effects 0\nTwo Weapons +2");
    EXPECT_EQ(std::string(m_creature->m_damageTextMain.c_str()), "+Proficiency 2\n+Melee bonus 0\n+Effects 0");
    EXPECT_EQ(std::string(m_creature->m_thac0TextOffHand.c_str()),
              "+Weapon Bonus 0\n+Proficiency 1\n+Melee bonus 0\n+Racial 1\n+Effects 0\nTwo Weapons +4");
    EXPECT_EQ(std::string(m_creature->m_damageTextOffHand.c_str()),
              "+Proficiency 2\n+Melee bonus 0\n+Effects 0\n +Two Weapons: -1");
    // The record sheet's style text: each bonus that is not 0, in the table's column order.
    EXPECT_EQ(m_creature->GetWeaponStyle(), 114);
    EXPECT_EQ(m_creature->GetWeaponStyleBonusCount(), 4);
    EXPECT_EQ(std::string(m_creature->BuildWeaponStyleText(114, 0).c_str()), ": -1\n: -2\n: -4\n: +1\n");
    EXPECT_EQ(std::string(m_creature->BuildWeaponStyleText(112, 0).c_str()), ": -2\n: -3\n");

    // 32767 is printed and adjusts nothing; a positive style bonus prints its sign.
    Arm(2, 1, 2, 0, "KEEN", nullptr);
    EXPECT_EQ(std::string(m_creature->m_thac0TextMain.c_str()),
              "+Weapon Bonus 32767\n+Proficiency 1\n+Melee bonus 0\n+Racial 1\n+Effects 0\nSingle Weapon +1");
    EXPECT_EQ(std::string(m_creature->m_damageTextMain.c_str()),
              "+Proficiency 2\n+Melee bonus 0\n+Effects 0\n +Single Weapon: +1");
    EXPECT_EQ(Stat(84), 1 + 1 + 1);
    EXPECT_TRUE(m_creature->m_thac0TextOffHand == CTextString("+Effects 0"));

    // The fists' own bonuses come outside engine mode 3 only; the bare hand has no style line.
    Arm(1, 1, 1, 0, "FIST", nullptr, 15);
    EXPECT_EQ(std::string(m_creature->m_thac0TextMain.c_str()),
              "+Weapon Bonus 0\n+Proficiency 1\n+Melee bonus 0\n+Fist bonus 0\n+Racial 1\n+Effects 0");
    EXPECT_EQ(std::string(m_creature->m_damageTextMain.c_str()),
              "+Proficiency 2\n+Melee bonus 0\n+Fist bonus 0\n+Effects 0");
    EXPECT_EQ(m_creature->GetWeaponStyleBonusCount(), 0);

    // Two-handed: its critical roll joins the conditional bonuses.
    Arm(1, 1, 1, 0, "GREAT", nullptr);
    EXPECT_EQ(Stat(86), 2 + 4);
    EXPECT_EQ(Stat(78), -2);
    EXPECT_EQ(m_creature->m_derivedStats->m_conditionalBonuses.GetCount(), 1);
    EXPECT_EQ(m_creature->m_derivedStats->SumListBonus(0, 20, 1, 0), 1);
}

TEST_F(WeaponBonusTest, DamageRangeAndDisplayedThac0) {
    // 1d8, single weapon +1, proficiency +2.
    Arm(2, 1, 1, 0, "SWORD", nullptr);
    EXPECT_EQ(m_creature->GetMaxWeaponDamage(false), 8 + 3);
    EXPECT_EQ(m_creature->GetMinWeaponDamage(false), 1 + 3);
    // Two weapons: the off hand's 1d6 with the style's -1 and its own proficiency +2.
    Arm(2, 1, 1, 0, "SWORD", "SWORD2");
    EXPECT_EQ(m_creature->GetMaxWeaponDamage(true), 6 + 1);
    EXPECT_EQ(m_creature->GetMinWeaponDamage(true), 1 + 1);
    EXPECT_EQ(m_creature->GetMaxWeaponDamage(false), 8 + 2);
    // No dice: 3d6 + 3 from the last damage effect of the first three.
    Arm(2, 1, 1, 0, "NODICE", nullptr);
    EXPECT_EQ(m_creature->GetMaxWeaponDamage(false), 18 + 3 + 3);
    EXPECT_EQ(m_creature->GetMinWeaponDamage(false), 3 + 3 + 3);
    const CItemInstance& wand = *m_creature->GetItemInSlot(3);
    int32_t bonus = 0, count = 0, size = 0;
    EXPECT_FALSE(m_creature->FindDamageEffectDice(wand, 0, 0, bonus, count, size));
    EXPECT_TRUE(m_creature->FindDamageEffectDice(wand, 0, 1, bonus, count, size));
    EXPECT_EQ(bonus, 1);
    EXPECT_EQ(count * 10 + size, 24);

    // THAC0 20 less the main hand's 3 less the display adjustment.
    Arm(2, 1, 1, 0, "SWORD", "SHIELD");
    m_creature->m_derivedStats->SetStat(7, 20);
    m_creature->m_derivedStats->SetStat(151, 2);
    EXPECT_EQ(m_creature->GetDisplayThac0(), 20 - 3 - 2);
    Put(3, nullptr);
    Put(15, nullptr);
    EXPECT_EQ(m_creature->GetDisplayThac0(), 0);
    EXPECT_EQ(m_creature->GetMaxWeaponDamage(false), 0);
}

}  // namespace
