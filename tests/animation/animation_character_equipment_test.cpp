// What the new-style characters wear: the armour code renaming the body files, the helmet, shield
// and weapon layers attached and removed, the weapon styles choosing every layer's attack files,
// and the sample sword equipped through the item code on a character of its own files.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "animation/animation_character.h"
#include "animation/character_fixture.h"
#include "creature/game_sprite.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/catalog_fixture.h"
#include "resources/text/string_table.h"
#include "rules/item_instance.h"
#include "rules/rule_book.h"
#include "rules/rule_book_game.h"

namespace {

using Character = CAnimationCharacter;
using Names = std::vector<std::string>;
using test::kColors;
using test::kOneHanded;
using test::MakeCharacter;
using test::NamesOf;

constexpr uint16_t kBareHands[6] = {34, 33, 33, 0, 0, 0};
constexpr uint16_t kSlingShot[6] = {0, 0, 0, 0, 0, 1};
constexpr uint16_t kBowShot[6] = {0, 0, 0, 1, 0, 0};
constexpr uint16_t kCrossbowShot[6] = {0, 0, 0, 0, 1, 1};  // SX before SS
constexpr uint16_t kNothing[6] = {};

// The A-slots: body and helmet slots 2 to 4, weapon and shield slots 1 to 3.
Names AttackNames(std::span<const CCellImage> images) {
    const size_t first = images.size() == Character::kBodySlots ? 2 : 1;
    Names all = NamesOf(images);
    return Names(all.begin() + long(first), all.begin() + long(first) + 3);
}

class EquipmentTest : public test::CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        Script("options = {}");
        dimmInit();
    }
};

TEST_F(EquipmentTest, ArmourCodesRenameTheBodyUpToTheMaximum) {
    std::unique_ptr<Character> a = MakeCharacter(0x6100);
    ASSERT_NE(a, nullptr);
    a->SetArmorCode('4', kColors);
    EXPECT_STREQ(a->m_resRef.c_str(), "CHMF");
    EXPECT_EQ(NamesOf(a->m_bodyImages), (Names{"CHMF4G1", "CHMF4CA", "CHMF4A1", "CHMF4A3", "CHMF4A5"}));
    a->SetArmorCode('2', kColors);
    EXPECT_EQ(NamesOf(a->m_bodyImages), (Names{"CHMB2G1", "CHMB2CA", "CHMB2A1", "CHMB2A3", "CHMB2A5"}));
    a->SetArmorCode('5', kColors);  // above the maximum: ignored
    EXPECT_EQ(a->m_nArmorCode, '2');
    EXPECT_STREQ(a->m_bodyImages[0].m_animation.GetName().GetText().c_str(), "CHMB2G1");
    // A split file being shown keeps its digit; the current image is the one renamed.
    a->SetSequence(CCreatureAnimation::SEQ_WALK);
    a->SetArmorCode('3', kColors);
    CTextString body, weapon, shield, helmet;
    a->GetCurrentResRefs(body, weapon, shield, helmet);
    EXPECT_STREQ(body.c_str(), "CHMB3G11");
    // Armour pictures follow the weapon style held.
    a->SetWeaponCode("SW", kColors, 0x2, kOneHanded);
    a->SetArmorCode('1', kColors);
    EXPECT_EQ(AttackNames(a->m_bodyImages), (Names{"CHMB1A2", "CHMB1A4", "CHMB1A6"}));
    // A prefix from a description shorter than four letters is not written past its end.
    a->m_resRef = "CH";
    a->SetArmorCode('4', kColors);
    EXPECT_STREQ(a->m_resRef.c_str(), "CH");
    EXPECT_STREQ(a->m_bodyImages[1].m_animation.GetName().GetText().c_str(), "CH4CA");
}

TEST_F(EquipmentTest, WeaponStylesNameEveryLayersAttackFiles) {
    struct Case {
        const char* name;
        uint32_t flags;
        const uint16_t* values;
        uint8_t style;
        Names body, weapon;
    };
    const Case cases[] = {
        {"one-handed", 0, kOneHanded, 4, {"CHMB1A1", "CHMB1A3", "CHMB1A5"}, {"WQLSWA1", "WQLSWA3", "WQLSWA5"}},
        {"two-handed", 0x2, kOneHanded, 5, {"CHMB1A2", "CHMB1A4", "CHMB1A6"}, {"WQLSWA2", "WQLSWA4", "WQLSWA6"}},
        {"two-handed pictures", 0x1000, kOneHanded, 5, {"CHMB1A2", "CHMB1A4", "CHMB1A6"},
         {"WQLSWA2", "WQLSWA4", "WQLSWA6"}},
        {"SA", 0, kBowShot, 1, {"CHMB1SA", "CHMB1A3", "CHMB1A5"}, {"WQLSWSA", "", ""}},
        {"SX", 0, kCrossbowShot, 2, {"CHMB1SX", "CHMB1A3", "CHMB1A5"}, {"WQLSWSX", "", ""}},
        {"SS", 0, kSlingShot, 3, {"CHMB1SS", "CHMB1A3", "CHMB1A5"}, {"WQLSWSS", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Character> a = MakeCharacter(0x6100, 3);
        a->SetWeaponCode("SW", kColors, c.flags, std::span<const uint16_t, 6>(c.values, 6));
        EXPECT_EQ(a->m_nWeaponStyle, c.style);
        EXPECT_STREQ(a->m_weaponCode.c_str(), "SW");
        EXPECT_EQ(AttackNames(a->m_bodyImages), c.body);
        EXPECT_EQ(AttackNames(a->m_weaponImages), c.weapon);
        // The layer: its G1 file current, at the body's cycle and frame.
        ASSERT_EQ(a->m_pCurrentWeaponImage, &a->m_weaponImages[0]);
        EXPECT_EQ(a->m_pSequenceWeaponImage, &a->m_weaponImages[0]);
        EXPECT_STREQ(a->m_weaponImages[0].m_animation.GetName().GetText().c_str(), "WQLSWG1");
        EXPECT_EQ(a->m_weaponImages[0].GetSequence(), 1 * 9 + 3);
        CTextString paperDoll;
        a->GetPartResRef(paperDoll, Character::kPartWeapon);
        EXPECT_STREQ(paperDoll.c_str(), "WPLSW");
    }
    // All six values 0: nothing at all, not even the code.
    std::unique_ptr<Character> a = MakeCharacter(0x6100);
    a->SetWeaponCode("SW", kColors, 0, kNothing);
    EXPECT_TRUE(a->m_weaponCode.IsEmpty());
    EXPECT_EQ(a->m_pCurrentWeaponImage, nullptr);
    EXPECT_EQ(a->m_nWeaponStyle, 4);
    // Only a two-handed or shooting weapon sets the in-front flag; a one-handed one keeps it.
    a->SetWeaponCode("SP", kColors, 0x82, kOneHanded);
    EXPECT_EQ(a->m_bWeaponInFront, 1);
    a->SetWeaponCode("SW", kColors, 0, kOneHanded);
    EXPECT_EQ(a->m_bWeaponInFront, 1);
    a->SetWeaponCode("SW", kColors, 0, kSlingShot);
    EXPECT_EQ(a->m_bWeaponInFront, 0);
}

TEST_F(EquipmentTest, AWeaponInTheOtherHandTakesTheShieldLayer) {
    std::unique_ptr<Character> a = MakeCharacter(0x6100);
    a->SetHelmetCode("H1", kColors);
    a->SetWeaponCode("SW", kColors, 0, kOneHanded);
    a->SetWeaponCode("AXO", kColors, 0x400, kOneHanded);
    EXPECT_EQ(a->m_nWeaponStyle, Character::kStyleBothHands);
    const Names sevens = {"A7", "A8", "A9"};
    auto suffixes = [](const Names& names) {
        Names out;
        for (const std::string& n : names) out.push_back(n.substr(n.size() - 2));
        return out;
    };
    EXPECT_EQ(AttackNames(a->m_bodyImages), (Names{"CHMB1A7", "CHMB1A8", "CHMB1A9"}));
    EXPECT_EQ(AttackNames(a->m_weaponImages), (Names{"WQLSWA7", "WQLSWA8", "WQLSWA9"}));
    EXPECT_EQ(AttackNames(a->m_shieldImages), (Names{"WQLAXOA7", "WQLAXOA8", "WQLAXOA9"}));
    EXPECT_EQ(suffixes(AttackNames(a->m_helmetImages)), sevens);
    EXPECT_EQ(a->m_pCurrentShieldImage, &a->m_shieldImages[0]);
    EXPECT_STREQ(a->m_shieldImages[0].m_animation.GetName().GetText().c_str(), "WQLAXOG1");
    // Taking the other weapon off keeps the style and those pictures ...
    a->SetWeaponCode("", kColors, 0x400, kBareHands);
    EXPECT_EQ(a->m_pCurrentShieldImage, nullptr);
    EXPECT_EQ(a->m_nWeaponStyle, Character::kStyleBothHands);
    EXPECT_EQ(suffixes(AttackNames(a->m_bodyImages)), sevens);
    // ... until the main weapon is set again.
    a->SetWeaponCode("SW", kColors, 0, kOneHanded);
    EXPECT_EQ(a->m_nWeaponStyle, Character::kStyleMelee);
    EXPECT_EQ(AttackNames(a->m_bodyImages), (Names{"CHMB1A1", "CHMB1A3", "CHMB1A5"}));
    EXPECT_EQ(suffixes(AttackNames(a->m_helmetImages)), (Names{"A1", "A3", "A5"}));

    // The other hand alone.
    std::unique_ptr<Character> b = MakeCharacter(0x6100);
    b->SetWeaponCode("AXO", kColors, 0x400, kOneHanded);
    EXPECT_EQ(b->m_nWeaponStyle, Character::kStyleOffHand);
    EXPECT_EQ(b->m_pCurrentWeaponImage, nullptr);
    EXPECT_EQ(AttackNames(b->m_bodyImages), (Names{"CHMB1A7", "CHMB1A8", "CHMB1A9"}));
    // The main weapon joins it: both hands, the body keeping its pictures.
    b->SetWeaponCode("SW", kColors, 0, kOneHanded);
    EXPECT_EQ(b->m_nWeaponStyle, Character::kStyleBothHands);
    EXPECT_EQ(AttackNames(b->m_weaponImages), (Names{"WQLSWA7", "WQLSWA8", "WQLSWA9"}));
    EXPECT_EQ(AttackNames(b->m_bodyImages), (Names{"CHMB1A7", "CHMB1A8", "CHMB1A9"}));
}

TEST_F(EquipmentTest, AShieldShootsWithSSAndReturnsToMeleeWithALaterWeapon) {
    std::unique_ptr<Character> a = MakeCharacter(0x6100);
    a->SetHelmetCode("H1", kColors);
    a->SetShieldCode("D2", kColors);
    EXPECT_EQ(AttackNames(a->m_shieldImages), (Names{"WQLD2A1", "WQLD2A3", "WQLD2A5"}));
    a->SetWeaponCode("SL", kColors, 0, kSlingShot);
    EXPECT_EQ(a->m_nWeaponStyle, Character::kStyleSS);
    EXPECT_EQ(AttackNames(a->m_bodyImages)[0], "CHMB1SS");
    EXPECT_EQ(AttackNames(a->m_weaponImages)[0], "WQLSLSS");
    EXPECT_EQ(AttackNames(a->m_shieldImages)[0], "WQLD2SS");
    EXPECT_EQ(AttackNames(a->m_helmetImages)[0], "WQLH1SS");
    // A shield put on while shooting takes SS in its first A-slot.
    a->SetShieldCode("D3", kColors);
    EXPECT_EQ(AttackNames(a->m_shieldImages), (Names{"WQLD3SS", "WQLD2A3", "WQLD2A5"}));
    a->SetWeaponCode("SW", kColors, 0, kOneHanded);
    EXPECT_EQ(a->m_nWeaponStyle, Character::kStyleMelee);
    EXPECT_EQ(AttackNames(a->m_shieldImages), (Names{"WQLD3A1", "WQLD3A3", "WQLD3A5"}));
    // A shield during a two-handed style leaves its A-slots as they were.
    a->SetWeaponCode("HB", kColors, 0x2, kOneHanded);
    a->SetShieldCode("D4", kColors);
    EXPECT_EQ(AttackNames(a->m_shieldImages), (Names{"WQLD3A1", "WQLD3A3", "WQLD3A5"}));
    EXPECT_STREQ(a->m_shieldImages[0].m_animation.GetName().GetText().c_str(), "WQLD4G1");
    // A helmet put on while a two-handed weapon is held gets the two-handed pictures.
    a->SetHelmetCode("H2", kColors);
    EXPECT_EQ(AttackNames(a->m_helmetImages), (Names{"WQLH2A2", "WQLH2A4", "WQLH2A6"}));
    EXPECT_STREQ(a->m_helmetImages[1].m_animation.GetName().GetText().c_str(), "WQLH2CA");
}

TEST_F(EquipmentTest, HiddenWeaponsAndAClearEquipHelmet) {
    std::unique_ptr<Character> a = MakeCharacter(0x6100);
    a->m_bHideWeapons = 1;
    a->SetShieldCode("D2", kColors);
    a->SetWeaponCode("SW", kColors, 0x2, kOneHanded);
    EXPECT_EQ(a->m_pCurrentShieldImage, nullptr);
    EXPECT_EQ(a->m_pCurrentWeaponImage, nullptr);
    EXPECT_EQ(AttackNames(a->m_bodyImages), (Names{"CHMB1A2", "CHMB1A4", "CHMB1A6"}));
    a->SetWeaponCode("AXO", kColors, 0x400, kOneHanded);
    EXPECT_EQ(a->m_pCurrentShieldImage, nullptr);

    // Thieves wear no helmets: the call does nothing, even an empty one.
    std::unique_ptr<Character> thief = MakeCharacter(0x6300);
    ASSERT_EQ(thief->m_bEquipHelmet, 0);
    thief->SetHelmetCode("H1", kColors);
    EXPECT_EQ(thief->m_pCurrentHelmetImage, nullptr);
    EXPECT_TRUE(thief->m_helmetCode.IsEmpty());
    thief->m_helmetCode = "KEEP";
    thief->SetHelmetCode("", kColors);
    EXPECT_STREQ(thief->m_helmetCode.c_str(), "KEEP");

    // An empty code removes a layer; the helmet's paper doll goes with it.
    std::unique_ptr<Character> b = MakeCharacter(0x6100);
    b->SetHelmetCode("H1", kColors);
    CTextString name;
    b->GetPartResRef(name, Character::kPartHelmet);
    EXPECT_STREQ(name.c_str(), "WPLH1");
    b->SetHelmetCode("", kColors);
    EXPECT_EQ(b->m_pCurrentHelmetImage, nullptr);
    EXPECT_EQ(b->m_pSequenceHelmetImage, nullptr);
    b->GetPartResRef(name, Character::kPartHelmet);
    EXPECT_STREQ(name.c_str(), "");
}

TEST_F(EquipmentTest, ALayerJoinsTheRunningCycleAndItsOwnColoursAndEffectsAreCleared) {
    std::unique_ptr<Character> a = MakeCharacter(0x6100, 11);
    a->SetSequence(CCreatureAnimation::SEQ_DAMAGE);
    a->m_pCurrentBodyImage->SetFrame(2);
    a->SetShieldCode("D2", kColors);
    EXPECT_EQ(a->m_pCurrentShieldImage->GetSequence(), 4 * 9 + 5);
    EXPECT_EQ(a->m_pCurrentShieldImage->GetFrame(), 2);
    // Its colour effects go when the layer changes, whether shown or not.
    a->SetColorEffect(1, 0x24, 0x00FF00, 10);
    EXPECT_EQ(a->m_shieldImages[2].m_nGlowMask, 1 << 4);
    EXPECT_NE(a->m_shieldImages[2].m_pLightenEffects[4], nullptr);
    a->SetShieldCode("", nullptr);
    EXPECT_EQ(a->m_shieldImages[2].m_nGlowMask, 0);
    EXPECT_EQ(a->m_shieldImages[2].m_pLightenEffects[4], nullptr);
}

// An animation that records the weapon calls it gets.
class RecordingCharacter : public CAnimationCharacter {
public:
    RecordingCharacter() : CAnimationCharacter(0x6100, nullptr, 0) {}
    void SetWeaponCode(const char* code, const uint8_t* colors, uint32_t flags,
                       std::span<const uint16_t, 6> values) override {
        std::string call = std::string(code) + " " + std::to_string(flags);
        for (size_t i = 0; i < values.size(); ++i) call += (i ? "," : " ") + std::to_string(values[i]);
        m_calls.push_back(call);
        CAnimationCharacter::SetWeaponCode(code, colors, flags, values);
    }
    Names m_calls;
};

// The sample installation's sword, equipped through the item code in the main hand and the other.
class SampleSwordTest : public test::SampleInstallationTest {
protected:
    void SetUp() override {
        SampleInstallationTest::SetUp();
        m_rules = std::make_unique<CRuleBook>(&m_game);
        SetActiveRuleBook(m_rules.get());
    }
    void TearDown() override {
        SetActiveRuleBook(nullptr);
        m_rules.reset();
        SampleInstallationTest::TearDown();
    }
    CItemInstance* Put(int slot) {
        auto* item = new CItemInstance();
        item->ConstructFromRecord(CResourceName("EDGE01"), 1, 0, 0, 0, 0);
        m_creature.m_inventory[slot].reset(item);
        return item;
    }

    CRuleBookGame m_game;
    std::unique_ptr<CRuleBook> m_rules;
    CGameSprite m_creature;
};

TEST_F(SampleSwordTest, EquippingAddsTheWeaponLayerAndUnequippingRemovesIt) {
    auto* animation = new RecordingCharacter();
    m_creature.m_animation.m_pAnimation.reset(animation);
    CItemInstance* sword = Put(10);
    ASSERT_TRUE(sword->IsValid());
    ASSERT_EQ(sword->Equip(m_creature, 10, true), 0);
    EXPECT_EQ(animation->m_calls.back(), "SS 0 40,30,30,0,0,0");
    ASSERT_EQ(animation->m_pCurrentWeaponImage, &animation->m_weaponImages[0]);
    CTextString body, weapon, shield, helmet;
    animation->GetCurrentResRefs(body, weapon, shield, helmet);
    EXPECT_STREQ(weapon.c_str(), "WQLSSG1");
    EXPECT_EQ(AttackNames(animation->m_weaponImages), (Names{"WQLSSA1", "WQLSSA3", "WQLSSA5"}));

    // A second sword in the other hand: the shield layer, both hands.
    CItemInstance* second = Put(9);
    ASSERT_EQ(second->Equip(m_creature, 9, true), 0);
    EXPECT_EQ(animation->m_calls.back(), "SSO 1024 40,30,30,0,0,0");
    animation->GetCurrentResRefs(body, weapon, shield, helmet);
    EXPECT_STREQ(shield.c_str(), "WQLSSOG1");
    EXPECT_EQ(animation->m_nWeaponStyle, Character::kStyleBothHands);
    second->Unequip(m_creature, 9, false, true);
    EXPECT_EQ(animation->m_calls.back(), " 1024 34,33,33,0,0,0");
    EXPECT_EQ(animation->m_pCurrentShieldImage, nullptr);

    sword->Unequip(m_creature, 10, false, true);
    EXPECT_EQ(animation->m_calls.back(), " 0 34,33,33,0,0,0");
    EXPECT_EQ(animation->m_pCurrentWeaponImage, nullptr);
    animation->GetCurrentResRefs(body, weapon, shield, helmet);
    EXPECT_STREQ(weapon.c_str(), "");
    EXPECT_EQ(animation->m_nWeaponStyle, Character::kStyleMelee);
}

}  // namespace
