// Weapon selection over items of the item writer: reselection in engine mode 3, launchers and
// their ammunition, the fists as the fallback (and fists that fail), the locks of group 13 and of
// item flag 0x10, the best melee weapon of the quick slots and the weapon questions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/game_fixture.h"
#include "animation/creature_animation.h"
#include "core/app/engine_mode.h"
#include "creature/game_sprite.h"
#include "effects/effect_block.h"
#include "messages/creature/message_creature_state.h"
#include "messages/message_router.h"
#include "rules/creature_stats.h"
#include "rules/item_file.h"
#include "rules/item_instance.h"
#include "writers/item_writer.h"
#include "creature/combat/weapon_items.h"

namespace {

// Puts generated items into one creature's slots, asks it to select a weapon and checks the slot,
// ability, messages and appearance that result. SetUp installs the slot table, the items and the
// mastery table before Start, then swaps the creature's animation for a recorder. Tests write
// their starting selection straight into the inventory with Selected and then call the creature.
// Its slots, the message queue and the global engine mode carry over between the steps of a test,
// so steps clear what could disturb them, and TearDown puts the mode back.
class CWeaponAnimation : public CCreatureAnimation {
public:
    // Keeps the code of each call and ignores the other arguments, so a test can see the order in
    // which looks were taken off and put on.
    void SetWeaponCode(const char* code, const uint8_t*, uint32_t, std::span<const uint16_t, 6>) override {
        m_codes.emplace_back(code);
    }
    std::vector<std::string> m_codes;
};

using weapon_items::Ability;

class WeaponsTest : public weapon_items::WeaponItemsTest {
protected:
    // Slots: other hand 2, quick weapons 3-6, quiver 7-8, backpack 11-13, the weapon that cannot
    // be switched from 14, fists 15-16.
    void SetUp() override {
        WeaponItemsTest::SetUp();
        // The mode is a global that outlives the fixture, so the old value is kept for TearDown.
        m_nOldEngineMode = g_nEngineMode;
        // The row WEAPONS 14 3 4 means group 14 from slot 3 with length 4, so slots 3 to 6.
        // OVERRIDE gives group 13 the single slot 14.
        Install("override/ITMSLOTS.2da",
                "2DA V1.0\n-1\n GROUP SLOT LENGTH ALTINDEX KEY\n"
                "OTHER 8 2 1 2 2\nWEAPONS 14 3 4 3 3\nQUIVER 10 7 2 7 7\n"
                "PACK 12 11 3 11 11\nOVERRIDE 13 14 1 14 14\nFISTS 9 15 2 15 -1\n");
        // SWORD and SWORD2 have the same 1d8, so nothing but their slots can decide between them.
        Item("SWORD", 20, 0, {Ability(1, 1, 8)});
        Item("SWORD2", 20, 0, {Ability(1, 1, 8)});
        Item("AXE", 25, 0, {Ability(1, 2, 6)});
        // Flag 0x2 makes an item two-handed; the bow and the crossbow below carry it too.
        Item("GREAT", 20, 0x2, {Ability(1, 1, 10)});
        Item("SHIELD", 12, 0, {});
        Item("BOW", 15, 0x2, {Ability(4)});
        // The launcher kind in the ammunition's ability ties it to its launcher: 1 for the bow, 2
        // for the crossbow.
        Item("ARROWS", 5, 0, {Ability(2, 1, 6, 1)});
        Item("XBOW", 27, 0x2, {Ability(4)});
        Item("BOLTS", 31, 0, {Ability(2, 1, 4, 2)});
        Item("CURSED", 20, 0x10, {Ability(1, 1, 4)});
        Item("FIST", 28, 0, {Ability(1, 1, 2)});
        // Fists a mod can ship that cannot be selected.
        Item("NOFIST", 28, 0, {});
        Item("SHOTFIST", 28, 0, {Ability(2, 1, 2, 3)});
        // A dagger whose damage effect brings its own dice.
        SItemFile dagger;
        dagger.m_header.m_nItemType = 16;
        dagger.m_header.m_animation[0] = 'D';
        dagger.m_abilities = {Ability(1, 1, 4)};
        CEffectBlock damage;
        InitEffectRecord(damage, 12);
        damage.m_nParam1 = 3;
        damage.m_nDiceCount = 3;
        damage.m_nDiceSides = 6;
        // The count in the ability has to agree with the effect list set below. Alone the dagger's
        // 1d4 loses to the axe's 2d6; with the effect's 3d6 + 3 it averages 16 against 7.
        dagger.m_abilities[0].m_nEffectCount = 1;
        dagger.m_abilityEffects = {{damage}};
        Write("DAGGER", dagger);
        // The rows are mastery levels 0 to 3, adding 0, 1, 3 and 6 damage. The mastery test relies
        // on these numbers.
        Install("override/WSPECIAL.2da", "2DA V1.0\n0\n HIT DAMAGE SPEED\n0 0 0 0\n1 0 1 0\n2 0 3 0\n3 0 6 0\n");
        Start();
        g_nEngineMode = 3;
        m_creature = NewCreature();
        // The creature's pointer takes ownership of the recorder; m_animation only borrows it and
        // must not delete it.
        m_animation = new CWeaponAnimation();
        m_creature->m_animation.m_pAnimation.reset(m_animation);
        Put(15, "FIST");
        Put(16, "FIST");
    }
    void TearDown() override {
        // Selecting weapons leaves messages in the queue that no test delivers, so they are
        // dropped while the application can still be used.
        m_app->GetMessageRouter().DeleteQueuedMessages();
        g_nEngineMode = m_nOldEngineMode;
        WeaponItemsTest::TearDown();
    }
    // This overload hides the static one of the base class, which is why the call names its class.
    CItemInstance* Put(int slot, const char* name) { return WeaponItemsTest::Put(*m_creature, slot, name); }
    // Writes the selection without going through SelectWeaponSlot, so the starting state queues no
    // message and records no weapon code.
    void Selected(int slot, int ability) {
        m_creature->m_inventory.m_selectedWeaponSlot = int16_t(slot);
        m_creature->m_inventory.m_selectedAbility = int16_t(ability);
    }
    int Slot() const { return m_creature->m_inventory.m_selectedWeaponSlot; }
    // Counts the queued messages that set sequence 7. The cast gives null for other kinds of
    // message, so those are passed over.
    int SequenceMessages() {
        int n = 0;
        CMessageRouter& router = m_app->GetMessageRouter();
        for (int i = 0; i < router.GetQueuedCount(); ++i)
            if (const auto* m = dynamic_cast<const CMessageSetSequence*>(router.GetQueued(i)); m && m->m_nSequence == 7)
                ++n;
        return n;
    }

    CGameSprite* m_creature = nullptr;
    CWeaponAnimation* m_animation = nullptr;
};

TEST_F(WeaponsTest, EngineModeThreeRedoesTheCurrentSelectionOthersKeepIt) {
    Put(3, "SWORD");
    Selected(3, 0);
    g_nEngineMode = 1;
    EXPECT_TRUE(m_creature->SelectWeaponSlot(3, 0, 0, 0));
    EXPECT_TRUE(m_animation->m_codes.empty());
    EXPECT_EQ(SequenceMessages(), 0);
    g_nEngineMode = 3;
    // Cleared so that the 1 expected below can only come from the second selection.
    m_creature->m_bEffectsChanged = 0;
    EXPECT_TRUE(m_creature->SelectWeaponSlot(3, 0, 0, 0));
    // A fatal check, because front and back on an empty list would be undefined.
    ASSERT_GE(m_animation->m_codes.size(), 2u);
    EXPECT_EQ(m_animation->m_codes.front(), "") << "taken off first";
    EXPECT_EQ(m_animation->m_codes.back(), "SW") << "then put on again";
    EXPECT_EQ(SequenceMessages(), 1);
    EXPECT_EQ(m_creature->m_bEffectsChanged, 1);
    // A dead creature plays no sequence.
    m_app->GetMessageRouter().DeleteQueuedMessages();
    m_creature->GetActiveStats().m_dwStateFlags |= 0x800;
    m_creature->SelectWeaponSlot(3, 0, 0, 0);
    EXPECT_EQ(SequenceMessages(), 0);
}

// A launcher that finds ammunition ends with the ammunition's slot selected, not its own. With
// bolts in 7 and arrows in 8, the bow passes over the bolts (kind 2) and slot 8 is chosen.
TEST_F(WeaponsTest, LaunchersFightWithTheirFirstFittingAmmunitionOrFallBackToTheFists) {
    struct Case {
        const char* launcher;
        std::vector<std::pair<int, const char*>> quiver;
        bool result;
        int slot;
    };
    const Case cases[] = {
        {"BOW", {}, false, 15},
        {"BOW", {{7, "BOLTS"}}, false, 15},
        {"BOW", {{7, "BOLTS"}, {8, "ARROWS"}}, true, 8},
        {"XBOW", {{7, "ARROWS"}, {8, "BOLTS"}}, true, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.launcher) + " with " + std::to_string(c.quiver.size()));
        // The cases share one creature, so arrows left from the case before would feed the next
        // launcher.
        for (int s : {3, 7, 8}) m_creature->m_inventory[s].reset();
        Selected(15, 0);
        Put(3, c.launcher);
        for (const auto& [slot, name] : c.quiver) Put(slot, name);
        EXPECT_EQ(m_creature->SelectWeaponSlot(3, 0, 0, 0), c.result);
        EXPECT_EQ(Slot(), c.slot);
        EXPECT_EQ(m_creature->m_inventory.m_selectedAbility, 0);
    }
    // Ammunition without its launcher in the quick slots goes back to the fists.
    m_creature->m_inventory[3].reset();
    EXPECT_FALSE(m_creature->SelectWeaponSlot(8, 0, 0, 0));
    EXPECT_EQ(Slot(), 15);
}

TEST_F(WeaponsTest, FistsThatFailStaySelectedInsteadOfRecursingForever) {
    for (const char* fist : {"NOFIST", "SHOTFIST"}) {
        SCOPED_TRACE(fist);
        Put(15, fist);
        // The sword could be used, yet the fallback goes to the fists and does not search the
        // quick slots.
        Put(3, "SWORD");
        Selected(3, 0);
        // An empty slot fails, the fists fail too: the selection stops on the fists.
        EXPECT_FALSE(m_creature->SelectWeaponSlot(5, 0, 0, 0));
        EXPECT_EQ(Slot(), 15);
        // The depth has to return to 0 once the outer call ends, or a later selection would start
        // as if it were nested.
        EXPECT_EQ(m_creature->m_nWeaponSelectionDepth, 0);
        // A bow without ammunition ends the same way.
        Put(4, "BOW");
        EXPECT_FALSE(m_creature->SelectWeaponSlot(4, 0, 0, 0));
        EXPECT_EQ(Slot(), 15);
    }
}

TEST_F(WeaponsTest, LockedWeaponsCannotBeSwitchedFrom) {
    Put(14, "SWORD");
    Put(3, "AXE");
    Selected(14, 0);
    EXPECT_FALSE(m_creature->SelectWeaponSlot(3, 0, 0, 0));
    EXPECT_EQ(Slot(), 14);
    // A result of -2 means the lock of group 13 kept the weapon; where a weapon or the fists are
    // chosen, the tests expect -1.
    EXPECT_EQ(m_creature->ComputeWeaponDamageRanges(), -2);
    m_creature->m_inventory[14].reset();

    // A weapon that cannot be unequipped holds when the lock is checked, with feedback 12.
    CItemInstance* cursed = Put(4, "CURSED");
    Selected(4, 0);
    // The third argument turns the lock check on. The same call with 0 succeeds further down.
    EXPECT_FALSE(m_creature->SelectWeaponSlot(3, 0, 1, 0));
    EXPECT_EQ(m_creature->m_nLastFeedback, 12);
    EXPECT_EQ(Slot(), 4);
    EXPECT_FALSE(m_creature->CanSwitchFromSelectedWeapon());
    // The refused switch also leaves the item identified, though it was put in the slot with no
    // flags.
    EXPECT_TRUE(cursed->IsIdentified());
    EXPECT_TRUE(m_creature->SelectWeaponSlot(3, 0, 0, 0)) << "without the check it comes off";
    EXPECT_EQ(Slot(), 3);
    EXPECT_TRUE(m_creature->CanSwitchFromSelectedWeapon());
}

// ComputeWeaponDamageRanges also changes the selection, so the tests read the chosen slot after
// calling it.
TEST_F(WeaponsTest, TheBestMeleeWeaponOfTheQuickSlotsIsChosen) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, const char*>> items;
        int slot;
    };
    const Case cases[] = {
        {"equal weapons: the later slot", {{3, "SWORD"}, {5, "SWORD2"}}, 5},
        {"more dice win", {{3, "AXE"}, {5, "SWORD"}}, 3},
        {"a damage effect's dice and amount", {{3, "AXE"}, {4, "DAGGER"}}, 4},
        {"a two-handed weapon beside a shield is passed over", {{2, "SHIELD"}, {3, "GREAT"}, {4, "SWORD"}}, 4},
        {"a two-handed weapon with a free hand", {{3, "GREAT"}, {4, "SWORD"}}, 3},
        {"launchers are no melee weapons", {{3, "BOW"}}, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Slot 2 is cleared as well, or the shield of one case would rule out the two-handed
        // weapon of the next.
        for (int s : {2, 3, 4, 5, 6}) m_creature->m_inventory[s].reset();
        Selected(15, 0);
        for (const auto& [slot, name] : c.items) Put(slot, name);
        EXPECT_EQ(m_creature->ComputeWeaponDamageRanges(), -1);
        EXPECT_EQ(Slot(), c.slot);
    }
}

TEST_F(WeaponsTest, StyleLaunchersAndResistances) {
    int32_t value = -1;
    Put(3, "SWORD");
    Selected(3, 0);
    EXPECT_EQ(m_creature->GetWeaponStyle(value), 113);
    Put(2, "SHIELD");
    EXPECT_EQ(m_creature->GetWeaponStyle(value), 112);
    Put(2, "AXE");
    EXPECT_EQ(m_creature->GetWeaponStyle(value), 114);
    // The axe is still in the other hand, so the two-handed style wins over the one for two
    // weapons.
    Put(3, "GREAT");
    EXPECT_EQ(m_creature->GetWeaponStyle(value), 111);
    Selected(15, 0);
    EXPECT_EQ(m_creature->GetWeaponStyle(value), -1) << "the fists have no style";

    // A crossbow counts among the fists, a bow only in the quick slots.
    const CItemAbility bolt = Ability(2, 1, 4, 2), arrow = Ability(2, 1, 6, 1);
    m_creature->m_inventory[2].reset();
    m_creature->m_inventory[3].reset();
    // A null launcher makes the creature search its own slots, and the fist slots count for the
    // crossbow but not for the bow.
    Put(16, "XBOW");
    EXPECT_TRUE(m_creature->HasLauncherFor(bolt, nullptr));
    Put(16, "BOW");
    EXPECT_FALSE(m_creature->HasLauncherFor(arrow, nullptr));
    EXPECT_TRUE(m_creature->HasLauncherFor(Ability(1), nullptr));
    // With an item given, that item alone is judged: the bow in slot 16 suits arrows and refuses
    // bolts.
    EXPECT_TRUE(m_creature->HasLauncherFor(arrow, m_creature->GetItemInSlot(16)));
    EXPECT_FALSE(m_creature->HasLauncherFor(bolt, m_creature->GetItemInSlot(16)));

    // Arrows fired from a two-handed bow keep the off hand empty even for a shield.
    Put(3, "BOW");
    Put(7, "ARROWS");
    Selected(7, 0);
    // The argument 12 is the shield's item type. The selected slot holds arrows, so the answer
    // depends on the bow in slot 3.
    EXPECT_TRUE(m_creature->HasTwoHandedOrRangedWeapon(12));

    CCreatureStats& stats = *m_creature->m_derivedStats;
    // Four different values show which statistic a damage type reads: type 1 reads 23, type 3
    // reads 21, and types 5, 6 and 8 share 22 with type 2.
    stats.SetStat(21, 10);
    stats.SetStat(22, 20);
    stats.SetStat(23, 30);
    stats.SetStat(24, 40);
    const std::pair<uint16_t, int32_t> resistances[] = {{1, 30}, {2, 20}, {3, 10}, {4, 40}, {5, 20},
                                                        {6, 20}, {7, 10}, {8, 20}, {0, 0},  {9, 0}};
    for (const auto& [type, expected] : resistances) {
        CItemAbility a;
        a.m_nDamageType = type;
        EXPECT_EQ(CGameSprite::GetResistanceForAbility(m_creature, a), expected) << type;
        EXPECT_EQ(CGameSprite::GetResistanceForAbility(nullptr, a), 0);
    }
}

TEST_F(WeaponsTest, MasteryOfAnItemComesFromItsTypeOrItsProficiencyByte) {
    // The sword (type 20) counts the older byte 0, the axe (type 25) byte 6.
    m_creature->m_storedStats.m_kept6E[0] = 3;
    m_creature->m_storedStats.m_kept6E[6] = 1;
    const CItemInstance* sword = Put(3, "SWORD");
    const CItemInstance* axe = Put(5, "AXE");
    EXPECT_EQ(m_creature->GetItemProficiencyLevel(*sword), 3);
    EXPECT_EQ(m_creature->GetItemProficiencyLevel(*axe), 1);
    // Mastery's damage turns the choice: 1d8 + 6 beats 2d6 + 1, and 2d6 + 1 beats 1d8 + 1.
    Selected(15, 0);
    // Level 3 adds 6 and level 1 adds 1, so the sword averages 10.5 against the axe's 8. With byte
    // 0 cleared the sword still counts level 1 and averages 5.5.
    EXPECT_EQ(m_creature->ComputeWeaponDamageRanges(), -1);
    EXPECT_EQ(Slot(), 3);
    m_creature->m_storedStats.m_kept6E[0] = 0;
    EXPECT_EQ(m_creature->ComputeWeaponDamageRanges(), -1);
    EXPECT_EQ(Slot(), 5);

    // The fists read proficiency 89 in engine mode 3 and count 1 elsewhere; a proficiency byte of
    // 0 gives ammunition (type 5) nothing and other items 1.
    m_creature->m_derivedStats->SetStat(89, 2);
    const CItemInstance* fist = m_creature->GetItemInSlot(15);
    EXPECT_EQ(m_creature->GetItemProficiencyLevel(*fist), 2);
    g_nEngineMode = 1;
    EXPECT_EQ(m_creature->GetItemProficiencyLevel(*fist), 1);
    const CItemInstance* arrows = Put(7, "ARROWS");
    EXPECT_EQ(m_creature->GetItemProficiencyLevel(*arrows), 0);
    const CItemInstance* shield = Put(2, "SHIELD");
    EXPECT_EQ(m_creature->GetItemProficiencyLevel(*shield), 1);
}

}  // namespace
