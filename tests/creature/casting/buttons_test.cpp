// The action bar's buttons a creature builds, over writer-made items and spells and the sample's
// slot groups: the spell, item and innate lists, a launcher's buttons per ammunition, the weapon
// buttons, the single fills, the use counts and the attack mode.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "game/game_fixture.h"
#include "core/app/engine_mode.h"
#include "creature/casting/creature_spells.h"
#include "creature/game_sprite.h"
#include "effects/effect_block.h"
#include "game/saves/game_file_layout.h"
#include "game/vel_game.h"
#include "messages/creature/message_action_queue.h"
#include "messages/message_router.h"
#include "rules/creature_stats.h"
#include "rules/item_instance.h"
#include "rules/rule_book.h"
#include "support/test_paths.h"
#include "writers/item_writer.h"

// Named, so that its helpers keep to this file within a unity batch.
namespace usable_buttons_test {

// The sample's groups: other hand 9, weapons 10-13, quivers 14-16, quick items 17-19, backpack
// 20-35, override 36, fists 37.
constexpr int kWeapon = 10;
constexpr int kQuiver = 14;
constexpr int kQuick = 17;
constexpr int kPack = 20;
constexpr int kOverride = 36;
constexpr int kFist = 37;
constexpr int kOtherHand = 9;
// Stands for a copy that can still be cast. Flags of 0 give a spent copy, which keeps its button
// but adds nothing to the count.
constexpr uint32_t kReady = CCreatureMemorizedSpell::kReady;

// Target type and target count are fixed at 1, so tests that need another way of targeting set it
// on the button's ref instead. A launcherKind of 0 means that no launcher is needed.
CItemAbility Ability(uint8_t type, uint8_t location, const char* icon, uint8_t launcherKind = 0, uint16_t charges = 0) {
    CItemAbility a;
    a.m_nType = type;
    a.m_nLocation = location;
    a.m_useIcon = CResourceName(icon);
    a.m_nLauncherRequired = launcherKind;
    a.m_nCharges = charges;
    a.m_nTargetType = 1;
    a.m_nTargetCount = 1;
    return a;
}

// Copies the view into a string, so that a failed EXPECT_EQ prints readable text.
std::string Name(const CResourceName& name) { return std::string(name.View()); }

class ButtonsTest : public test::GameTest {
protected:
    // The order matters: the tables, items and spells are written before Start(), and the creature
    // and its fists are made after it. A test that writes another item later calls dimmInit()
    // before using it, as the one with SACK does.
    void SetUp() override {
        GameTest::SetUp();
        // The engine mode is a global that outlives the fixture, so TearDown puts this value back
        // for the tests that follow.
        m_nOldEngineMode = g_nEngineMode;
        // The slot constants above hold only for this table. If it can't be read the text is empty
        // and the assert ends the setup, before any slot number is used.
        std::ifstream slots(test::SourceDir() + "/sample/override/ITMSLOTS.2da");
        std::stringstream text;
        text << slots.rdbuf();
        ASSERT_FALSE(text.str().empty());
        Install("override/ITMSLOTS.2da", text.str());
        // The bow's row names its two arrows' shots; the sword's reads -1 (its name).
        Install("override/TOOLTIP.2da", "2DA V1.0\n-1\n        1    2\nBOW  7001 7002\nSWORD -1 -1\n");
        // Ability takes the type first (2 is a shot that needs a launcher, 4 a launcher) and then
        // the location (1 for weapon, 3 for item). The name refs from 900 up differ per item, so a
        // button's number tells which item filled it.
        Item("SWORD", 20, 0, 1, 900, {Ability(1, 1, "ISWORD")});
        Item("BOW", 15, 0x2, 1, 901, {Ability(4, 1, "IBOW")}, "IBOWINV");
        // ARROWS and FIRE ask for launcher kind 1 and BOLTS for kind 2, which is what lets the
        // bow's list take the first two and drop the third.
        Item("ARROWS", 5, 0, 40, 902, {Ability(2, 1, "IARROW", 1)});
        Item("FIRE", 5, 0, 40, 903, {Ability(2, 1, "IFIRE", 1)});
        Item("BOLTS", 31, 0, 40, 904, {Ability(2, 1, "IBOLT", 2)});
        Item("FIST", 28, 0, 1, 905, {Ability(1, 1, "IFIST")});
        Item("POTION", 9, 0, 10, 906, {Ability(3, 3, "IPOTION", 0, 1)});
        // Two abilities at different locations: index 0 belongs in the item list, index 1 on a
        // weapon button. The expected icon then shows which location was searched.
        Item("WAND", 35, 0, 1, 907, {Ability(3, 3, "IWAND", 0, 5), Ability(3, 1, "IWANDHIT")});
        Item("SHIELD", 12, 0, 1, 908, {});
        // Flag 0x2 makes the item two-handed. Its single ability sits at the item location, so an
        // occupied other hand can be seen to hide it from the item list.
        Item("GREAT", 20, 0x2, 1, 909, {Ability(3, 3, "IGREAT")});
        Item("SLING", 3, 0, 40, 910, {Ability(2, 3, "ISTONE", 3)});
        Item("LAUNCHR", 18, 0, 1, 911, {Ability(4, 3, "ILAUNCH")});
        // The two abilities differ only in icon and identify requirement: 0x1 shows on an
        // identified ring, 0x2 on an unidentified one. One item thus covers both states.
        CItemAbility known = Ability(3, 3, "IKNOWN");
        known.m_nIdentifyRequirement = 0x1;
        CItemAbility unknown = Ability(3, 3, "IUNKNOWN");
        unknown.m_nIdentifyRequirement = 0x2;
        Item("RING", 10, 0, 1, 912, {known, unknown});
        // A scroll: its first ability teaches its spell (opcode 147), the second casts it.
        SItemFile scroll = Made(11, 0, 1, 913, {Ability(3, 3, "ILEARN"), Ability(3, 3, "ICAST")});
        CEffectBlock learn;
        InitEffectRecord(learn, 147);
        CEffectBlock burn;
        InitEffectRecord(burn, 12);
        // Both abilities share type and location, so only the effect's opcode can tell the
        // learning one from the casting one. The counts must agree with m_abilityEffects below,
        // which holds one effect list per ability in the same order.
        scroll.m_abilities[0].m_nEffectCount = 1;
        scroll.m_abilities[1].m_nEffectCount = 1;
        scroll.m_abilityEffects = {{learn}, {burn}};
        Write("SCROLL", scroll);

        // The arguments are type (1 wizard, 2 priest, 4 innate), lowest caster level and ability
        // location (2 for the spell list, 4 for innates). Name refs follow the order of these
        // calls: PRAY gets 800, DART 801 and SPWI110 804, so moving a line changes the numbers the
        // tests expect.
        Spell("PRAY", 2, 1, 2, "IPRAY");
        Spell("DART", 1, 1, 2, "IDART");
        Spell("HIGH", 1, 9, 2, "IHIGH");
        Spell("AURA", 2, 1, 1, "IAURA");
        Spell("SPWI110", 1, 1, 2, "IFORBID");
        Spell("GLEAM", 4, 1, 4, "IGLEAM");
        Start();
        g_nEngineMode = 3;
        m_creature = NewCreature();
        // Use counts move only for a global creature or a familiar, so the tests start from a
        // global one. Two tests clear this on purpose.
        m_creature->m_bGlobal = 1;
        m_creature->m_objectSpecifier.m_class = 14;  // cleric and mage
        // Level 5 in both classes lies between the two minimum levels used by the spells:
        // abilities for level 1 are found, and HIGH's for level 9 is not.
        m_creature->GetActiveStats().m_nLevel1 = 5;
        m_creature->GetActiveStats().m_nLevel2 = 5;
        // The fists go to index 37 on the next line, so at least 38 slots must exist before
        // anything is put there.
        ASSERT_GE(m_creature->m_inventory.GetSlotCount(), 38);
        Put(kFist, "FIST");
    }
    // Drops the messages a test left in the router while the app still exists, and only then hands
    // over to the base fixture.
    void TearDown() override {
        m_app->GetMessageRouter().DeleteQueuedMessages();
        g_nEngineMode = m_nOldEngineMode;
        GameTest::TearDown();
    }
    // Goes through the real item format, so the game loads the item by name as it would any other
    // override resource.
    void Write(const char* name, const SItemFile& item) {
        const std::vector<uint8_t> bytes = WriteItemFile(item);
        Install(std::string("override/") + name + ".itm", std::string(bytes.begin(), bytes.end()));
    }
    // The unidentified name is the identified one plus 50. POTION is 906 when identified and 956
    // when not, and with items numbered 900 to 920 the two ranges don't meet.
    static SItemFile Made(uint16_t type, uint32_t flags, uint16_t stack, int32_t nameRef, std::vector<CItemAbility> abilities,
                          const char* icon = "") {
        SItemFile item;
        item.m_header.m_nItemType = type;
        item.m_header.m_dwFlags = flags;
        item.m_header.m_nMaxStack = stack;
        item.m_header.m_nIdentifiedName = nameRef;
        item.m_header.m_nUnidentifiedName = nameRef + 50;
        item.m_header.m_icon = CResourceName(icon);
        item.m_abilities = std::move(abilities);
        return item;
    }
    // Shorthand for items without ability effects. One that needs them, like SCROLL, is built with
    // Made, changed, and then passed to Write.
    void Item(const char* name, uint16_t type, uint32_t flags, uint16_t stack, int32_t nameRef,
              std::vector<CItemAbility> abilities, const char* icon = "") {
        Write(name, Made(type, flags, stack, nameRef, std::move(abilities), icon));
    }
    // Every spell is level 1, which is why Memorize and Innate put their copies in list 0. The
    // name ref comes from the running counter, and gtest builds a new fixture per test, so it
    // starts at 800 each time.
    void Spell(const char* name, uint16_t type, uint16_t minLevel, uint16_t location, const char* icon) {
        SSpellFile spell;
        spell.m_header.m_nSpellType = type;
        spell.m_header.m_nLevel = 1;
        spell.m_header.m_nName = 800 + int32_t(m_nSpells++);
        CSpellAbility ability;
        ability.m_nLocation = location;
        ability.m_nMinLevel = minLevel;
        ability.m_icon = CResourceName(icon);
        ability.m_nTargetType = 1;
        spell.m_abilities = {ability};
        const std::vector<uint8_t> bytes = WriteSpellFile(spell);
        Install(std::string("override/") + name + ".spl", std::string(bytes.begin(), bytes.end()));
    }
    // All three use counts get the same number, so the count a button shows doesn't depend on
    // which ability it reads. The slot owns the item and frees whatever it held before; the
    // returned pointer is good only until the slot is reset or filled again.
    CItemInstance* Put(int slot, const char* name, uint16_t usage = 1, uint32_t flags = 1) {
        auto* item = new CItemInstance();
        item->ConstructFromRecord(CResourceName(name), usage, usage, usage, 0, flags);
        item->m_dwFlags = flags;  // an item without lore comes identified
        m_creature->m_inventory[slot].reset(item);
        return item;
    }
    // Copies are added at the tail, so the order of the calls is the order in the book, and the
    // expected button order rests on that. The name is not checked here, which allows NOSUCH to be
    // memorized without a spell behind it.
    void Memorize(bool priest, const char* name, uint32_t flags) {
        auto* copy = new CCreatureMemorizedSpell();
        copy->m_resRef = CResourceName(name);
        copy->m_flags = flags;
        (priest ? m_creature->m_memorizedPriestSpells[0] : m_creature->m_memorizedWizardSpells[0]).AddTail(copy);
    }
    // Same as Memorize, but for the innate list. It takes any spell name, so a test can put in one
    // whose ability has another location.
    void Innate(const char* name, uint32_t flags) {
        auto* copy = new CCreatureMemorizedSpell();
        copy->m_resRef = CResourceName(name);
        copy->m_flags = flags;
        m_creature->m_memorizedInnateSpells[0].AddTail(copy);
    }
    // Each record as "ICON count", and " off" when disabled.
    static std::vector<std::string> Shown(const CUsableAbilityList& list) {
        // Comparing the whole vector checks the number of buttons and their order as well as each
        // record's content.
        std::vector<std::string> out;
        for (int i = 0; i < list.GetCount(); ++i) {
            const CUsableAbility& r = *list.GetAt(i);
            out.push_back(Name(r.m_icon) + " " + std::to_string(r.m_count) + (r.m_disabled ? " off" : ""));
        }
        return out;
    }
    using Shows = std::vector<std::string>;

    // Null until SetUp has run Start() and made the creature.
    CGameSprite* m_creature = nullptr;
    // Spells written so far; added to 800 it gives the next one's name ref.
    int m_nSpells = 0;
};

TEST_F(ButtonsTest, SpellButtonsJoinCopiesOfOneNameAcrossBothBooksAndKeepTheirAbilitiesLevel) {
    // Three priest copies, two ready; a ready wizard copy of the same name; a spent one alone; a
    // spell above the caster level; a copy switched off; a spell whose ability is not a spell's.
    Memorize(true, "PRAY", kReady);
    // A spent copy joins its ready namesakes without raising their count: with the third copy
    // below the button reads 2, not 3.
    Memorize(true, "PRAY", 0);
    Memorize(true, "PRAY", kReady);
    // AURA is ready and within the caster's level, but its ability has location 1 instead of 2, so
    // it gets no button.
    Memorize(true, "AURA", kReady);
    EXPECT_EQ(Shown(*m_creature->GetButtonList(2, false)), (Shows{"IPRAY 2"})) << "the priest copies alone";
    Memorize(false, "HIGH", kReady);
    Memorize(false, "DART", 0);
    Memorize(false, "PRAY", kReady);
    Memorize(false, "DART", CCreatureMemorizedSpell::kDisabled | kReady);
    Memorize(false, "SPWI110", kReady);
    // No spell of this name is installed. The copy must be passed over without adding an empty
    // button.
    Memorize(false, "NOSUCH", kReady);
    const std::unique_ptr<CUsableAbilityList> list = m_creature->GetButtonList(2, false);
    // PRAY counts two ready priest copies plus one ready wizard copy, 3 in all. DART has a spent
    // copy and a disabled one, so it stays as one button at 0, switched off. SPWI110 counts its
    // ready copy and is off all the same.
    EXPECT_EQ(Shown(*list), (Shows{"IPRAY 3", "IDART 0 off", "IFORBID 1 off"}));
    // m_nExtra counts the priest buttons at the front of the list. The wizard copy of PRAY joined
    // the priest one, so it adds nothing to this number.
    EXPECT_EQ(list->m_nExtra, 1) << "one priest button comes first";
    const CUsableAbility& pray = *list->GetAt(0);
    EXPECT_EQ(pray.m_ref.m_kind, 1);
    EXPECT_EQ(Name(pray.m_ref.m_spellResRef), "PRAY");
    EXPECT_EQ(pray.m_nameRef, 800u);
    EXPECT_EQ(pray.m_ref.m_tooltipRef, 800u);
    EXPECT_EQ(pray.m_ref.m_targetType, 1);
    // SPWI110 doesn't show its own name ref, which would be 804; both name and tooltip read this
    // fixed one instead.
    EXPECT_EQ(list->GetAt(2)->m_nameRef, 11555u);
    EXPECT_EQ(list->GetAt(2)->m_ref.m_tooltipRef, 11555u);

    // With the second argument true the walk ends at the first record made, before later copies
    // are joined, hence 1 instead of 3.
    EXPECT_EQ(Shown(*m_creature->GetButtonList(2, true)), (Shows{"IPRAY 1"})) << "stopped at the first record";
    m_creature->GetActiveStats().m_bWizardCastingDisabled = 1;
    EXPECT_EQ(Shown(*m_creature->GetButtonList(2, false)), (Shows{"IPRAY 3 off", "IDART 0 off", "IFORBID 1 off"}))
        << "a ready wizard copy joining a priest button hands it the wizard flag";
}

TEST_F(ButtonsTest, InnateButtonsCountReadyCopiesAndOtherKindsAreEmpty) {
    Innate("GLEAM", kReady);
    Innate("GLEAM", kReady);
    Innate("GLEAM", 0);
    Innate("PRAY", kReady);  // not an innate location
    Innate("DART", kReady | CCreatureMemorizedSpell::kDisabled);
    Memorize(true, "PRAY", kReady);
    // Two of the three GLEAM copies are ready. PRAY and DART have spell-location abilities and
    // stay out, and the priest book isn't read for this kind.
    EXPECT_EQ(Shown(*m_creature->GetButtonList(4, false)), (Shows{"IGLEAM 2"}));
    m_creature->GetActiveStats().m_bInnateCastingDisabled = 1;
    // Turning innate casting off keeps the button and its count and only marks it disabled.
    EXPECT_EQ(Shown(*m_creature->GetButtonList(4, false)), (Shows{"IGLEAM 2 off"}));
    // A usable item is in place, so the empty lists below come from the kind and not from a
    // creature with nothing to offer. The result is still a list object, not null, for unknown
    // kinds such as -1.
    Put(kWeapon, "WAND");
    for (int kind : {1, 0, 5, -1}) EXPECT_TRUE(m_creature->GetButtonList(kind, false)->IsEmpty()) << kind;
}

TEST_F(ButtonsTest, ItemButtonsByTheSlotsGroupTheAbilitysLocationAndTypeAndTheItemsState) {
    // The last two members have defaults, so most rows leave them out: the item is identified and
    // the other hand is free.
    struct Case {
        const char* what;
        int slot;
        const char* item;
        uint32_t quickMapping;
        Shows shown;
        uint32_t flags = 1;  // identified
        const char* offHand = nullptr;
    };
    // Counts follow the ability's charges. WAND has some in its record, so the instance's use
    // count of 1 is shown, not the record's 5. RING, SCROLL and GREAT have none and show 0,
    // although Put gave them a use count of 1 too.
    const Case cases[] = {
        {"a quick item with the mapping off", kQuick, "POTION", 0, {"IPOTION 1"}},
        {"a quick item hidden by the mapping", kQuick + 2, "POTION", 1, {}},
        {"the backpack never", kPack, "POTION", 0, {}},
        {"only item-location abilities, with charges", kWeapon, "WAND", 1, {"IWAND 1"}},
        {"a launcher's ability never", kWeapon, "LAUNCHR", 1, {}},
        {"a ranged ability without its launcher", kQuiver, "SLING", 1, {}},
        {"the identified item's ability", kWeapon + 1, "RING", 1, {"IKNOWN 0"}},
        {"the unidentified item's ability", kWeapon + 1, "RING", 1, {"IUNKNOWN 0"}, 0},
        {"a scroll's learning ability skipped", kWeapon, "SCROLL", 1, {"ICAST 0"}},
        {"a two-handed item beside an off-hand item", kWeapon, "GREAT", 1, {}, 1, "SHIELD"},
        {"a two-handed item with the hand free", kWeapon, "GREAT", 1, {"IGREAT 0"}},
    };
    for (const Case& c : cases) {
        // Both slots are emptied first so that no case sees an earlier one's items. The shield is
        // not taken off at the end of its own case, so the next one relies on this.
        m_creature->m_inventory[c.slot].reset();
        m_creature->m_inventory[kOtherHand].reset();
        Game().GetOptions().m_bStupidQuickItemStuff = c.quickMapping;
        Put(c.slot, c.item, 1, c.flags);
        if (c.offHand != nullptr) Put(kOtherHand, c.offHand);
        EXPECT_EQ(Shown(*m_creature->GetButtonList(3, false)), c.shown) << c.what;
        m_creature->m_inventory[c.slot].reset();
    }
    Put(kQuick, "POTION", 7);
    Put(kWeapon, "WAND", 3);
    // The last case left the mapping on, which would hide the potion in its quick slot.
    Game().GetOptions().m_bStupidQuickItemStuff = 0;
    const std::unique_ptr<CUsableAbilityList> list = m_creature->GetButtonList(3, false);
    // The potion went in first, yet the wand leads because slot 10 comes before slot 17. The
    // counts 3 and 7 are those given to Put.
    ASSERT_EQ(Shown(*list), (Shows{"IWAND 3", "IPOTION 7"})) << "in slot order";
    const CUsableAbility& wand = *list->GetAt(0);
    EXPECT_EQ(wand.m_ref.m_kind, 2);
    EXPECT_EQ(wand.m_ref.m_slot, kWeapon);
    EXPECT_EQ(wand.m_ref.m_abilityIndex, 0);
    EXPECT_EQ(wand.m_nameRef, 907u);
    EXPECT_EQ(wand.m_ref.m_tooltipRef, 907u) << "no TOOLTIP row: the name";
    // Stops after the first record, so the potion in the later slot is not reached.
    EXPECT_EQ(Shown(*m_creature->GetButtonList(3, true)), (Shows{"IWAND 3"}));
}

TEST_F(ButtonsTest, ABowWithTwoArrowKindsGivesOneButtonEachWithTheBowAsLauncher) {
    // The launcher sits in the weapon slot and the shots in the three quivers. The bow itself gets
    // no button; it only lends its icon, name and tooltip to the shots that fit.
    Put(kWeapon, "BOW");
    Put(kQuiver, "ARROWS", 20);
    Put(kQuiver + 1, "BOLTS", 10);
    Put(kQuiver + 2, "FIRE", 6);
    const std::unique_ptr<CUsableAbilityList> list = m_creature->GetItemAbilityList(kWeapon, 1, -1);
    ASSERT_EQ(Shown(*list), (Shows{"IARROW 20", "IFIRE 6"})) << "the bolts do not fit the bow";
    for (int i = 0; i < 2; ++i) {
        const CUsableAbility& r = *list->GetAt(i);
        EXPECT_EQ(Name(r.m_launcherIcon), "IBOWINV") << i;
        EXPECT_EQ(r.m_launcherNameRef, 901u) << i;
        // The button points at the quiver that holds the shot, not at the bow, so the second one
        // has slot 16 and skips the bolts in 15.
        EXPECT_EQ(r.m_ref.m_slot, i == 0 ? kQuiver : kQuiver + 2) << i;
        EXPECT_EQ(r.m_ref.m_abilityIndex, 0) << i;
        // Both shots have ability index 0, which reads the column headed 1, so both get 7001.
        // Column 2, with 7002, would take an ability index of 1.
        EXPECT_EQ(r.m_ref.m_tooltipRef, 7001u) << "the bow's row, the shot's column";
    }
    EXPECT_EQ(list->GetAt(1)->m_nameRef, 903u);
    EXPECT_TRUE(m_creature->GetItemAbilityList(kWeapon, 3, -1)->IsEmpty()) << "no arrow at the item location";

    // An arrow's own button names its launcher too.
    CUsableAbility shot;
    // The result is the type of the ability found: 2 for a shot, 4 for a launcher, and 0 when
    // nothing usable is there.
    EXPECT_EQ(m_creature->FillItemButton(kQuiver, 0, shot), 2);
    EXPECT_EQ(shot.m_count, 20);
    EXPECT_EQ(Name(shot.m_launcherIcon), "IBOWINV");
    // A new button has kind -1. Finding it still there afterwards shows that the calls which fill
    // nothing leave the record as it was.
    CUsableAbility untouched;
    EXPECT_EQ(m_creature->FillItemButton(kWeapon, 0, untouched), 4) << "a launcher fills nothing";
    EXPECT_EQ(untouched.m_ref.m_kind, -1);
    // Without the bow the same arrow stack that gave 2 above gives 0, so a shot's button depends
    // on the weapon slots as well as on its own quiver.
    m_creature->m_inventory[kWeapon].reset();
    EXPECT_EQ(m_creature->FillItemButton(kQuiver, 0, untouched), 0) << "no launcher";
    EXPECT_EQ(untouched.m_ref.m_kind, -1);
    EXPECT_EQ(m_creature->FillItemButton(-1, 0, untouched), 0);
}

TEST_F(ButtonsTest, WeaponButtonsComeFromTheOverrideTheStoreTheWeaponSlotOrTheFists) {
    Put(kWeapon, "SWORD");
    CUsableAbility out;
    // The call fills out and also writes the stored button of that index, so later calls for it
    // start from what this one left behind. The steps below build on each other and can't be
    // reordered.
    m_creature->GetWeaponSlotAbility(0, out);
    EXPECT_EQ(Name(out.m_icon), "ISWORD");
    EXPECT_EQ(out.m_ref.m_tooltipRef, 900u) << "TOOLTIP's -1 reads the name";
    EXPECT_EQ(Name(m_creature->m_quickButtons.m_weapons[0].m_icon), "ISWORD") << "stored back";

    // An empty weapon slot reads the bare hand, stored as well.
    m_creature->GetWeaponSlotAbility(1, out);
    EXPECT_EQ(Name(out.m_icon), "IFIST");
    EXPECT_EQ(out.m_ref.m_slot, kFist);
    // The fists are stored with slot 37, so the next call finds a stored button that has a slot.
    // It must not be treated like a stored weapon, or the sword put into slot 11 would never show.
    EXPECT_EQ(m_creature->m_quickButtons.m_weapons[1].m_ref.m_slot, kFist);
    // A weapon put into that slot since (a calling's kit, a give) takes the button back from it.
    Put(kWeapon + 1, "SWORD");
    m_creature->GetWeaponSlotAbility(1, out);
    EXPECT_EQ(Name(out.m_icon), "ISWORD");
    EXPECT_EQ(m_creature->m_quickButtons.m_weapons[1].m_ref.m_slot, kWeapon + 1);
    m_creature->m_inventory[kWeapon + 1].reset();

    // A stored button with a slot wins over the slot's item.
    m_creature->m_quickButtons.m_weapons[0].m_icon = CResourceName("KEPT");
    m_creature->GetWeaponSlotAbility(0, out);
    EXPECT_EQ(Name(out.m_icon), "KEPT");

    // The override weapon answers every button and stores nothing; it also stands in for the
    // weapon slots' lists at the weapon location.
    Put(kOverride, "WAND");
    m_creature->GetWeaponSlotAbility(2, out);
    // The weapon button takes WAND's second ability, the one at the weapon location, and skips the
    // item ability at index 0.
    EXPECT_EQ(Name(out.m_icon), "IWANDHIT");
    // Slot -1 means the stored button is still empty. Had the override been stored, it would go on
    // answering after the override item is gone.
    EXPECT_EQ(m_creature->m_quickButtons.m_weapons[2].m_ref.m_slot, -1);
    EXPECT_EQ(Shown(*m_creature->GetItemAbilityList(kWeapon, 1, -1)), (Shows{"IWANDHIT 0"}));
    // At the item location the weapon slot speaks for itself. If the override stood in here too,
    // WAND's IWAND would be listed.
    EXPECT_EQ(Shown(*m_creature->GetItemAbilityList(kWeapon, 3, -1)), (Shows{})) << "the sword has no item ability";

    // Out of range: no stored button is read or written.
    m_creature->m_inventory[kOverride].reset();
    m_creature->GetWeaponSlotAbility(7, out);
    EXPECT_EQ(Name(out.m_icon), "IFIST");
}

TEST_F(ButtonsTest, SingleFillsOfASpellAndTheDefaultWeapon) {
    // One copy of AURA is ready and one spent, so its count is 1. DART has two ready copies, and
    // GLEAM one in the innate list.
    Memorize(true, "AURA", kReady);
    Memorize(true, "AURA", 0);
    Memorize(false, "DART", kReady);
    Memorize(false, "DART", kReady);
    Innate("GLEAM", kReady);
    struct Case {
        const char* spell;
        std::string shown;
    };
    // A single fill is looser than the list: AURA is filled although its ability isn't at the
    // spell location, and PRAY, which isn't memorized at all, is filled at 0 and switched off.
    // HIGH stays unfilled because it has no ability for a level 5 caster.
    const Case cases[] = {
        {"AURA", "IAURA 1"}, {"DART", "IDART 2"}, {"GLEAM", "IGLEAM 1"}, {"PRAY", "IPRAY 0 off"}, {"HIGH", "none"},
        {"", "none"},
    };
    for (const Case& c : cases) {
        // A new button for each case, so kind -1 afterwards means this call filled nothing.
        CUsableAbility out;
        m_creature->FillSpellButton(CResourceName(c.spell), out);
        const std::string shown = out.m_ref.m_kind == -1 ? "none" : Name(out.m_icon) + " " + std::to_string(out.m_count) + (out.m_disabled ? " off" : "");
        EXPECT_EQ(shown, c.shown) << c.spell;
    }

    CUsableAbility weapon;
    // Set to something other than 0, so that the check below proves the fill overwrites an old
    // count.
    weapon.m_count = 9;
    m_creature->FillDefaultWeaponButton(weapon);
    EXPECT_EQ(Name(weapon.m_icon), "NOICON");
    EXPECT_EQ(weapon.m_ref.m_slot, kFist);
    // No weapon has been saved yet, so the button is a placeholder: the fists' slot with ability
    // 1, no icon of its own and no tooltip.
    EXPECT_EQ(weapon.m_ref.m_abilityIndex, 1);
    EXPECT_EQ(weapon.m_ref.m_tooltipRef, 0xFFFFFFFFu);
    EXPECT_EQ(weapon.m_count, 0);
    Put(kQuiver, "ARROWS", 12);
    m_creature->m_savedWeaponSlot = kQuiver;
    m_creature->m_savedWeaponAbility = 0;
    // There is no bow here, and the saved arrows still fill the button. FillItemButton, by
    // contrast, answers 0 for a shot without its launcher.
    m_creature->FillDefaultWeaponButton(weapon);
    EXPECT_EQ(Name(weapon.m_icon), "IARROW");
    EXPECT_EQ(weapon.m_ref.m_slot, kQuiver);
    EXPECT_EQ(weapon.m_ref.m_abilityIndex, 0);
    EXPECT_EQ(weapon.m_ref.m_tooltipRef, 902u);
    EXPECT_EQ(weapon.m_count, 12) << "a stack shows its size";
}

TEST_F(ButtonsTest, UseCountsMoveOnlyTheExactButtonsOfAPlayersCreature) {
    // Builds a stored button by hand, since the count change is expected to go by the ref alone.
    // The icon is set so that a reset, which clears it, can be told from a count of 0.
    const auto button = [](int16_t kind, int16_t slot, int16_t ability, const char* spell, uint16_t count) {
        CUsableAbility b;
        b.m_icon = CResourceName("ICON");
        b.m_ref.m_kind = kind;
        b.m_ref.m_slot = slot;
        b.m_ref.m_abilityIndex = ability;
        b.m_ref.m_spellResRef = CResourceName(spell);
        b.m_count = count;
        return b;
    };
    struct Case {
        const char* what;
        uint8_t global;
        bool familiar;
        int delta, clear, clearSpellsAtZero;
        std::vector<int> counts;  // weapon 0, weapon 1, spell 0, spell 1, item 0; -1 reset
    };
    // The two weapon buttons are identical, and only the first one moves. Both PRAY buttons move
    // together. The item button has the same slot but ability 1, so it stays at 3. Taking 3 from a
    // spell count of 2 ends at 0, not below it.
    const Case cases[] = {
        {"one down", 1, false, -1, 0, 0, {2, 3, 1, 1, 3}},
        {"the last one resets the weapon, the spells keep their buttons", 1, false, -3, 0, 0, {-1, 3, 0, 0, 3}},
        {"spells at 0 go too when asked", 1, false, -3, 0, 1, {-1, 3, -1, -1, 3}},
        {"clear", 1, false, 0, 1, 0, {-1, 3, -1, -1, 3}},
        {"neither global nor a familiar", 0, false, -1, 1, 1, {3, 3, 2, 2, 3}},
        {"a familiar", 0, true, -1, 0, 0, {2, 3, 1, 1, 3}},
    };
    for (const Case& c : cases) {
        // The buttons are rebuilt for each case, because the case before may have lowered or reset
        // them.
        CQuickButtons& q = m_creature->m_quickButtons;
        q.m_weapons[0] = button(2, kWeapon, 0, "", 3);
        q.m_weapons[1] = button(2, kWeapon, 0, "", 3);
        q.m_spells[0] = button(1, -1, -1, "PRAY", 2);
        q.m_spells[1] = button(1, -1, -1, "PRAY", 2);
        q.m_items[0] = button(2, kWeapon, 1, "", 3);
        m_creature->m_bGlobal = c.global;
        if (c.familiar) Game().AddFamiliar(m_creature->m_id);
        // These are copies, because a reset wipes the ref inside the button while the call may
        // still need it for matching.
        CUsableAbilityRef weapon = q.m_weapons[0].m_ref;
        CUsableAbilityRef spell = q.m_spells[0].m_ref;
        m_creature->AdjustQuickButtonCount(weapon, c.delta, c.clear, c.clearSpellsAtZero);
        m_creature->AdjustQuickButtonCount(spell, c.delta, c.clear, c.clearSpellsAtZero);
        const CUsableAbility* shown[] = {&q.m_weapons[0], &q.m_weapons[1], &q.m_spells[0], &q.m_spells[1], &q.m_items[0]};
        for (size_t i = 0; i < c.counts.size(); ++i) {
            // A reset clears both the kind and the icon. Such a button is written as -1 so that it
            // differs from one kept at a count of 0.
            const bool reset = shown[i]->m_ref.m_kind == -1 && !shown[i]->m_icon.IsSet();
            EXPECT_EQ(reset ? -1 : int(shown[i]->m_count), c.counts[i]) << c.what << ": button " << i;
        }
        // The registration lives in the game, not in the creature, so it is taken back before the
        // next case.
        if (c.familiar) Game().RemoveFamiliar(m_creature->m_id);
    }
}

TEST_F(ButtonsTest, AQuickItemsNameFollowsItsItemAndTheChoiceButtonsAreCopied) {
    // Flags of 0 leave the potion unidentified, so its name reads 906 plus 50. The pointer is kept
    // to identify the same item in place further down.
    CItemInstance* potion = Put(kQuick, "POTION", 1, 0);
    CUsableAbility& quick = m_creature->m_quickButtons.m_items[1];
    quick.m_ref.m_kind = 2;
    quick.m_ref.m_slot = kQuick;
    quick.m_ref.m_abilityIndex = 0;
    // Only the ref was set by hand; the update finds the item through its slot and brings in the
    // name.
    m_creature->UpdateQuickItemButton(1);
    EXPECT_EQ(quick.m_nameRef, 956u) << "unidentified";
    potion->m_dwFlags = 1;
    m_creature->UpdateQuickItemButton(1);
    EXPECT_EQ(quick.m_nameRef, 906u);
    EXPECT_EQ(quick.m_ref.m_tooltipRef, 906u);
    // Must return without touching memory past the button array.
    m_creature->UpdateQuickItemButton(5);  // beyond the buttons

    // With no choice list set the result is an empty list, not null, so callers can use it without
    // a check.
    EXPECT_TRUE(m_creature->CopyChoiceButtons()->IsEmpty());
    m_creature->m_pChoiceButtons = std::make_unique<CUsableAbilityList>();
    CUsableAbility choice;
    choice.m_icon = CResourceName("ICHOICE");
    m_creature->m_pChoiceButtons->Append(choice);
    const std::unique_ptr<CUsableAbilityList> copy = m_creature->CopyChoiceButtons();
    ASSERT_EQ(copy->GetCount(), 1);
    EXPECT_NE(copy->GetAt(0), m_creature->m_pChoiceButtons->GetAt(0)) << "a copy the caller owns";
    EXPECT_EQ(Name(copy->GetAt(0)->m_icon), "ICHOICE");
}

TEST_F(ButtonsTest, AttackModesFollowTheSelectedWeaponsAbility) {
    Put(kWeapon, "SWORD");
    Put(kQuiver, "ARROWS", 5);
    struct Case {
        int engineMode;
        int slot;
        uint8_t mode;
        uint8_t expected;
    };
    // In engine mode 2 the sword turns mode 8 into 0 and the arrows turn 0 into 8. In engine mode
    // 3 even the arrows end at 0. An empty slot gives 7 in both. Only 0 and 8 are adjusted here: 3
    // and 5 come back unchanged.
    const Case cases[] = {
        {2, kWeapon, 8, 0}, {2, kQuiver, 0, 8}, {2, kPack, 0, 7}, {2, kWeapon, 3, 3},
        {3, kQuiver, 8, 0}, {3, kWeapon, 0, 0}, {3, kPack, 8, 7}, {3, kPack, 5, 5},
    };
    for (const Case& c : cases) {
        // Changes the global inside the test; TearDown restores it.
        g_nEngineMode = c.engineMode;
        m_creature->m_inventory.m_selectedWeaponSlot = int16_t(c.slot);
        m_creature->m_inventory.m_selectedAbility = 0;
        uint8_t mode = c.mode;
        m_creature->NormalizeAttackMode(mode);
        EXPECT_EQ(mode, c.expected) << "engine mode " << c.engineMode << ", slot " << c.slot << ", mode " << int(c.mode);
    }
}

}  // namespace usable_buttons_test

namespace usable_buttons_test {

// The actions the creature's buttons queued, as "id text target p1 p2".
std::vector<std::string> QueuedOrders(CMessageRouter& router) {
    // Messages of other classes are passed over, so an empty result means that no order was
    // queued, not that the router is empty.
    std::vector<std::string> out;
    for (int i = 0; i < router.GetQueuedCount(); ++i)
        if (const auto* m = dynamic_cast<const CMessageInsertAction*>(router.GetQueued(i)))
            out.push_back(std::to_string(m->m_action.m_actionID) + " " + m->m_action.m_text1.c_str() + " " +
                          std::to_string(m->m_action.m_targetSpecifier.m_instanceID) + " " +
                          std::to_string(m->m_action.m_parameter1) + " " + std::to_string(m->m_action.m_parameter2));
    return out;
}

// The head of the creature's own queue, as QueuedOrders writes an order.
std::vector<std::string> HeadOfQueue(const CGameSprite& creature) {
    // Returns one entry at most, in a vector, so it compares directly with the same kind of
    // expected value as QueuedOrders.
    if (creature.GetActionQueue().empty()) return {};
    const CScriptAction& a = creature.GetActionQueue().front();
    return {std::to_string(a.m_actionID) + " " + a.m_text1.c_str() + " " + std::to_string(a.m_targetSpecifier.m_instanceID) +
            " " + std::to_string(a.m_parameter1) + " " + std::to_string(a.m_parameter2)};
}

TEST_F(ButtonsTest, SpellAndItemButtonsQueueAtOnceCastAtOnceOrWaitForThePickedTarget) {
    CVelGame& game = Game();
    CMessageRouter& router = m_app->GetMessageRouter();
    const std::string self = std::to_string(m_creature->m_id);
    // One button is reused throughout; each step changes its target type or name before the next
    // use.
    CUsableAbility spell;
    spell.m_ref.m_kind = CUsableAbilityRef::kKindSpell;
    spell.m_ref.m_spellResRef = CResourceName("DART");
    struct SCase {
        uint8_t targetType;
        const char* name;
        int16_t state;
        uint8_t cursor;
        int32_t usedId;
        std::vector<std::string> queued;
    };
    // The used id is a base chosen by the name's prefix plus the digits behind it: SPWI105 gives
    // 2000 + 105 and SPPR3 gives 1000 + 3. Other names give 3000. Target type 5 queues the cast on
    // the creature itself, while 4 and 1 queue nothing yet and set a state and cursor to wait for
    // a pick.
    const SCase cases[] = {
        {5, "DART", 0, 255, 3000, {"31 DART " + self + " 0 0"}},
        {4, "SPWI105", 1, 20, 2105, {}},
        {1, "SPPR3", 2, 20, 1003, {}},  // the digits only as far as the name reaches
        {6, "SP", 0, 255, 3000, {}},
    };
    for (const SCase& k : cases) {
        // State, cursor and orders are put back for each case, since an earlier one may have left
        // the game waiting for a target. The projectile state starts at 9 so that its return to 0
        // can be seen.
        router.DeleteQueuedMessages();
        game.SetState(0, 0);
        game.m_nIconIndex = 255;
        m_creature->m_nOverrideProjectileState = 9;
        spell.m_ref.m_targetType = k.targetType;
        spell.m_ref.m_spellResRef = CResourceName(k.name);
        m_creature->UseButton(spell, 0);
        EXPECT_EQ(game.m_nState, k.state) << k.name;
        EXPECT_EQ(game.m_nIconIndex, k.cursor) << k.name;
        EXPECT_EQ(m_creature->m_nUsedSpellId, k.usedId) << k.name;
        EXPECT_EQ(m_creature->m_nOverrideProjectileState, 0) << k.name;
        EXPECT_EQ(QueuedOrders(router), k.queued) << k.name;
    }

    // Type 7 casts at once and spends one copy.
    router.DeleteQueuedMessages();
    // Two copies, so that one must be left after the cast: a remaining 1 shows that exactly one
    // was spent.
    Memorize(false, "DART", kReady);
    Memorize(false, "DART", kReady);
    spell.m_ref.m_targetType = 7;
    spell.m_ref.m_spellResRef = CResourceName("DART");
    m_creature->UseButton(spell, 0);
    EXPECT_EQ(m_creature->CountCastableWizardSpells(1, CResourceName("DART")), 1);
    EXPECT_TRUE(QueuedOrders(router).empty());

    // A creature button waiting for its target: the picked one takes the cast, and an item's
    // ability its use; a spell for two targets waits for the second.
    game.m_selectedGroup.AddMember(*m_creature);
    CGameSprite* target = NewCreature();
    const std::string other = std::to_string(target->m_id);
    router.DeleteQueuedMessages();
    spell.m_ref.m_targetType = 1;
    spell.m_ref.m_targetCount = 2;
    m_creature->UseButton(spell, 0);
    // Holds the picks still needed. The first pick leaves the order open and the creature's queue
    // empty; the second closes it and queues the cast. Picking the same target twice counts as two
    // picks.
    EXPECT_EQ(game.m_nStateItem, 2);
    EXPECT_EQ(game.AddPendingTargetObject(target->m_id), 1);
    EXPECT_TRUE(game.IsPendingOrderPicking());
    EXPECT_TRUE(HeadOfQueue(*m_creature).empty());
    EXPECT_EQ(game.AddPendingTargetObject(target->m_id), 1);
    EXPECT_FALSE(game.IsPendingOrderPicking());
    EXPECT_EQ(HeadOfQueue(*m_creature), (std::vector<std::string>{"31 DART " + other + " 0 0"}));
    router.DeleteQueuedMessages();
    CUsableAbility item;
    // The item's order carries its slot and ability as the two parameters, 17 and 1 here. Its text
    // is empty, hence the two spaces in the expected string. It now stands at the head of the
    // queue in place of the spell's order.
    item.m_ref.m_kind = CUsableAbilityRef::kKindItem;
    item.m_ref.m_slot = kQuick;
    item.m_ref.m_abilityIndex = 1;
    item.m_ref.m_targetType = 1;
    m_creature->UseItemButton(item, 0);
    EXPECT_EQ(game.m_nStateItem, -1);
    EXPECT_EQ(game.AddPendingTargetObject(target->m_id), 1);
    EXPECT_EQ(HeadOfQueue(*m_creature), (std::vector<std::string>{"34  " + other + " 17 1"}));
    game.m_selectedGroup.RemoveMember(*m_creature);
}

}  // namespace usable_buttons_test

namespace usable_buttons_test {

TEST_F(ButtonsTest, UnequippingASlotLeavesOtherWeaponsAndGivesTheHandItsFistAndBagsGo) {
    Put(kWeapon, "SWORD");
    Put(kWeapon + 1, "BOW");
    Put(kQuiver, "ARROWS", 20);
    // Written after SetUp has already called Start(), so dimmInit() follows before the sack is put
    // into a slot.
    Item("SACK", 36, 0, 1, 920, {});
    dimmInit();
    Put(kPack, "SACK");
    Put(kPack + 1, "POTION");
    // The arrows are the selected weapon, though the bow and sword hold the weapon slots.
    // Unequipping the sword must therefore not touch the selection.
    m_creature->m_inventory.m_selectedWeaponSlot = kQuiver;
    m_creature->m_inventory.m_selectedAbility = 0;
    // Another weapon than the one in the hand was never on.
    m_creature->UnequipItemInSlot(kWeapon, 0);
    EXPECT_EQ(m_creature->m_inventory.m_selectedWeaponSlot, kQuiver);
    m_creature->UnequipItemInSlot(99, 0);
    // Taking off the selected slot falls back to the fists with ability 0, so the creature is left
    // with a weapon to fight with.
    m_creature->UnequipItemInSlot(kQuiver, 0);
    EXPECT_EQ(m_creature->m_inventory.m_selectedWeaponSlot, kFist);
    EXPECT_EQ(m_creature->m_inventory.m_selectedAbility, 0);
    EXPECT_NE(m_creature->GetItemInSlot(kQuiver), nullptr);  // off, not gone

    // The sack goes by its item type, 36; the potion next to it in the backpack stays.
    m_creature->RemoveBags();
    EXPECT_EQ(m_creature->GetItemInSlot(kPack), nullptr);
    EXPECT_NE(m_creature->GetItemInSlot(kPack + 1), nullptr);
}

}  // namespace usable_buttons_test

namespace usable_buttons_test {

TEST_F(ButtonsTest, TheSavedRecordKeepsTheQuickButtonsAndTheRegistration) {
    Put(kWeapon, "SWORD");
    Put(kQuick, "POTION", 4);
    Memorize(false, "DART", kReady);
    // The next lines read the first record straight away, so an empty list has to end the test
    // here.
    ASSERT_TRUE(m_creature->GetItemAbilityList(kWeapon, 1, 0) && !m_creature->GetItemAbilityList(kWeapon, 1, 0)->IsEmpty());
    // The list is a temporary that dies at the end of the statement, so Assign has to copy the
    // record, not keep a pointer to it.
    m_creature->m_quickButtons.m_weapons[1].Assign(*m_creature->GetItemAbilityList(kWeapon, 1, 0)->GetAt(0));
    m_creature->m_quickButtons.m_items[2].Assign(*m_creature->GetItemAbilityList(kQuick, 3, 0)->GetAt(0));
    m_creature->FillSpellButton(CResourceName("DART"), m_creature->m_quickButtons.m_spells[0]);
    gamefile::SCharacterRecord record;
    std::vector<uint8_t> image;
    m_creature->FillSavedCharacterRecord(record, 0, image);
    // The weapon from slot 10 was put on button 1, so this fails if the record derives the slot
    // from the button's index.
    EXPECT_EQ(record.m_aQuickWeaponSlots[1], kWeapon);
    // An unused button's slot of -1 is saved as an unsigned 16-bit number, which makes it 0xFFFF.
    EXPECT_EQ(record.m_aQuickWeaponSlots[0], 0xFFFF);
    EXPECT_EQ(record.m_aQuickItemSlots[2], kQuick);
    EXPECT_EQ(record.m_aQuickSpells[0], CResourceName("DART"));

    // Wipes the buttons and the registration, so whatever is found below must come from applying
    // the record.
    m_creature->m_quickButtons = CQuickButtons();
    m_creature->m_bGlobal = 0;
    m_creature->ApplySavedCharacterRecord(record, false, false);
    const CQuickButtons& b = m_creature->m_quickButtons;
    EXPECT_EQ(Name(b.m_weapons[1].m_icon), "ISWORD");
    EXPECT_EQ(b.m_weapons[1].m_ref.m_slot, kWeapon);
    EXPECT_EQ(b.m_weapons[0].m_ref.m_slot, -1);
    EXPECT_EQ(Name(b.m_items[2].m_icon), "IPOTION");
    EXPECT_EQ(b.m_spells[0].m_ref.m_spellResRef, CResourceName("DART"));
    // The one ready copy of DART is still memorized, so the restored button counts 1.
    EXPECT_EQ(b.m_spells[0].m_count, 1);
    // Registered by the record: a later registration changes nothing.
    EXPECT_EQ(m_creature->m_bGlobal, 1);
}

}  // namespace usable_buttons_test

namespace usable_buttons_test {

TEST_F(ButtonsTest, AChangedSlotRefillsTheQuickWeaponOrItemBoundToIt) {
    Put(kWeapon + 1, "SWORD");
    Put(kQuick + 1, "POTION", 3);
    // The button's index is the slot's place within its group: 11 - 10 and 18 - 17 both give 1.
    // The backpack slot belongs to no quick button, so its call must change nothing.
    m_creature->RefreshQuickSlotButton(kWeapon + 1);
    m_creature->RefreshQuickSlotButton(kQuick + 1);
    m_creature->RefreshQuickSlotButton(kPack);
    // A reference, not a copy, so the refresh further down shows through it.
    const CQuickButtons& b = m_creature->m_quickButtons;
    EXPECT_EQ(Name(b.m_weapons[1].m_icon), "ISWORD");
    EXPECT_EQ(b.m_weapons[1].m_ref.m_slot, kWeapon + 1);
    EXPECT_EQ(Name(b.m_items[1].m_icon), "IPOTION");
    // Nothing was refreshed for slot 10, so the neighbouring button must stay without an icon.
    EXPECT_EQ(Name(b.m_weapons[0].m_icon), "");
    // The item gone, its button empties.
    m_creature->m_inventory[kQuick + 1].reset();
    m_creature->RefreshQuickSlotButton(kQuick + 1);
    EXPECT_EQ(b.m_items[1].m_ref.m_slot, -1);
}

}  // namespace usable_buttons_test
