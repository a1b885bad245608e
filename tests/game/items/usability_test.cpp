// Who may use an item and where it may go: class, race, faction and specific bits, the slot
// groups' rules and the exclusive items.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/app/engine_mode.h"
#include "core/types/random.h"
#include "game/game_fixture.h"
#include "support/test_paths.h"
#include "resources/names/variable_hash.h"
#include "rules/creature_stats.h"
#include "rules/item_instance.h"
#include "writers/item_writer.h"

namespace {

// The text CanUseItem reports when class, race or another restriction forbids the item; -1 stands
// for no text.
constexpr int32_t kUnusable = 0xF00029;

// Read in binary so the bytes stay as they are. A missing file gives an empty string without a
// failure.
std::string ReadSample(const std::string& relative) {
    std::ifstream in(test::SourceDir() + "/" + relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Install takes strings while the item writer returns bytes. Copying by range keeps zero bytes,
// which a conversion from a C string would cut off at.
std::string Text(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }
// These slot numbers come from the sample's slot table, except kEyes and kPouch, which are the two
// rows SetUp appends to it.
constexpr int kBody = 1, kRing = 3, kGloves = 8, kOffHand = 9, kWeapon = 10, kQuick = 17, kFist = 37, kEyes = 38, kPouch = 39;

// Asks the rules directly and moves nothing: Usable tests a creature against an item, Fits also
// takes the slot into account. Put fills slots without any check, so a test can arrange
// combinations the rules would refuse.
class UsabilityTest : public test::GameTest {
protected:
    // Installs the tables and items before the game starts and makes the creature last. Class and
    // race are left to the tests that depend on them.
    void SetUp() override {
        GameTest::SetUp();
        // The sample's slots and two of the mode-3 groups: the eyes (16) and a pouch (21).
        Install("override/ITMSLOTS.2da", ReadSample("sample/override/ITMSLOTS.2da") +
                                             "EYES           16    38   1      38       38\n"
                                             "POUCH          21    39   1      39       39\n");
        // Armour goes to the body slot, shields to the off hand, gloves to the gloves slot;
        // weapons have no home slot.
        Install("override/ITEMTYPE.2da", "2DA V1.0\n-1\n SLOT\n2 1\n6 8\n12 9\n");
        // Items listed here with the value 1 count as exclusive: wearing RINGA stands in the way
        // of RINGB.
        Install("override/itemexcl.2da", "2DA V1.0\n0\n VALUE\nRINGA 1\nRINGB 1\n");
        // The numbered rows give the factions their names, from which the Join_ variables of the
        // last test are formed. The EYE row names EYEGEM, the item that gets its own answer in the
        // eyes slot.
        Install("override/FACTIONS.2da",
                "2DA V1.0\n*\n NAME\n1 Lantern\n2 Ember\n3 Tide\n4 Thorn\n5 Ash\nEYE EYEGEM\n");
        Item("PLAIN", 20, 0, 0);
        Item("NOFIGHT", 20, 0, 0x800);   // forbidden to fighters
        Item("NOFM", 20, 0, 0x2000);     // forbidden to fighter/mages only
        Item("NOHUMAN", 20, 0, 0x8000000);
        Item("BOW", 15, 0x2 | 0x10, 0);  // two-handed
        Item("SHIELD", 12, 0, 0);
        Item("ARMOUR", 2, 0, 0);
        Item("RINGA", 6, 0, 0);
        Item("RINGB", 10, 0, 0);
        Item("GREATSWD", 20, 0x2, 0);
        // For these four only the name matters: the remark table drops them to draw a companion's
        // special answer.
        for (const char* name : {"EYEGEM", "GDIARY", "NORDBOLT", "CIRCLEZ"}) Item(name, 75, 0, 0);
        // Makes BIT0 to BIT31, each forbidden by a single usability bit, so that a refusal can be
        // traced to that one bit.
        for (int bit = 0; bit < 32; ++bit) Item(Bit(bit).c_str(), 20, 0, 1u << bit);
        // Identity restrictions on the faction byte (parameter 2 = 12): power 1 lets only faction
        // 7 use the item, power 0 everybody else.
        Restricted("ONLY7", 12, 7, 1);
        Restricted("NOT7", 12, 7, 0);
        Start();
        g_nEngineMode = 1;
        m_creature = NewCreature();
    }
    // Writes an item with one ability of kind 1 in the real file format and installs it as an
    // override, so the game loads it the usual way.
    void Item(const char* name, uint16_t type, uint32_t flags, uint32_t usability) {
        SItemFile item;
        item.m_header.m_nItemType = type;
        item.m_header.m_dwFlags = flags;
        item.m_header.m_dwUsability = usability;
        CItemAbility ability;
        ability.m_nType = 1;
        item.m_abilities = {ability};
        Install(std::string("override/") + name + ".itm", Text(WriteItemFile(item)));
    }
    // The restriction is an effect in the item's header and not a usability bit. The first
    // parameter is the value, the second the field of the creature to compare, and the power turns
    // the sense round: 1 admits only a match, 0 everybody but a match.
    void Restricted(const char* name, int32_t field, int32_t value, uint8_t power) {
        SItemFile item;
        item.m_header.m_nItemType = 20;
        CEffectBlock restriction;
        InitEffectRecord(restriction, 319);
        restriction.m_nParam1 = value;
        restriction.m_nParam2 = field;
        restriction.m_nPower = power;
        item.m_headerEffects = {restriction};
        Install(std::string("override/") + name + ".itm", Text(WriteItemFile(item)));
    }
    // An item forbidden by one usability bit.
    static std::string Bit(int bit) { return "BIT" + std::to_string(bit); }
    // Gives the item for the lowest set bit of the mask: 0x40 is bit 6 and gives BIT6, 0x8000000
    // gives BIT27. The search stops at 31, so a mask of 0 would give BIT31 as well.
    static std::string Mask(uint32_t mask) {
        int bit = 0;
        while (bit < 31 && !(mask & (1u << bit))) ++bit;
        return Bit(bit);
    }
    static std::unique_ptr<CItemInstance> Make(const char* name) {
        auto item = std::make_unique<CItemInstance>();
        item->ConstructFromRecord(CResourceName(name), 1, 0, 0, 0, 0);
        return item;
    }
    // The slot takes ownership and whatever was there before is destroyed.
    void Put(int slot, const char* name) { m_creature->m_inventory[slot] = Make(name); }
    // The item lives only for this one question, so nothing may hold on to it after the call.
    bool Usable(const char* name, int32_t& out) {
        auto item = Make(name);
        return Game().CanUseItem(*m_creature, item.get(), out);
    }
    // The check wants the address of a pointer to the item. The item itself stays with the local
    // owner and is freed on return, so a fitting item is not placed.
    bool Fits(int slot, const char* name, int32_t& out) {
        auto item = Make(name);
        CItemInstance* p = item.get();
        return Game().CanPutItemInSlot(*m_creature, slot, &p, out);
    }
    CGameSprite* m_creature = nullptr;
};

// The bit 0x800 forbids class 2, and also classes 6, 12 and 18 once they have fallen. Class 7 has
// its own bit, 0x2000, which leaves the single classes 1 and 2 alone.
TEST_F(UsabilityTest, ClassAndRaceBitsForbidTheirCreatures) {
    struct Case {
        uint8_t cls, race;
        // The creature's stored flags: 0x200 marks the fallen paladin and 0x400 the fallen ranger,
        // and each counts only for its own class.
        uint32_t flags;
        const char* item;
        bool usable;
    } const cases[] = {
        {6, 1, 0, "NOFIGHT", true},       // a paladin in good standing
        {6, 1, 0x200, "NOFIGHT", false},  // a fallen paladin counts as a fighter too
        {12, 1, 0x400, "NOFIGHT", false}, // so does a fallen ranger
        {18, 1, 0x400, "NOFIGHT", false},
        {12, 1, 0x200, "NOFIGHT", true},  // a ranger is not hurt by the paladin's bit
        {2, 1, 0, "NOFIGHT", false},
        {7, 1, 0, "NOFM", false},         // the combination's own bit
        {2, 1, 0, "NOFM", true},
        {1, 1, 0, "NOFM", true},
        {7, 1, 0, "PLAIN", true},
        {2, 1, 0, "NOHUMAN", false},
        {2, 2, 0, "NOHUMAN", true},
    };
    for (const Case& c : cases) {
        m_creature->m_objectSpecifier.m_class = c.cls;
        m_creature->m_objectSpecifier.m_race = c.race;
        // Set in every row, also to 0, so that a fall from an earlier row does not linger.
        m_creature->SetStoredFlags(c.flags);
        int32_t out = 0;
        EXPECT_EQ(Usable(c.item, out), c.usable) << int(c.cls) << " " << c.item;
        EXPECT_EQ(out, c.usable ? -1 : kUnusable) << int(c.cls) << " " << c.item;
    }
}

// The faction byte (creature-file offset 0x8F) decides, not the byte at 0x7B.
TEST_F(UsabilityTest, AFactionRestrictionReadsTheFactionByte) {
    m_creature->m_objectSpecifier.m_class = 2;
    m_creature->m_objectSpecifier.m_race = 1;
    // In each row the two bytes would give opposite answers. With faction 0 and the other byte 7,
    // for example, ONLY7 must be refused; a check reading the wrong byte would allow it.
    struct {
        uint8_t faction, statByte;
        const char* item;
        bool usable;
    } const cases[] = {
        {7, 0, "ONLY7", true},
        {0, 7, "ONLY7", false},
        {7, 3, "NOT7", false},
        {3, 7, "NOT7", true},
    };
    for (const auto& c : cases) {
        m_creature->m_storedStats.m_nFaction = c.faction;
        m_creature->m_storedStats.m_nStoredStatByte = c.statByte;
        int32_t out = 0;
        EXPECT_EQ(Usable(c.item, out), c.usable) << c.item << " faction " << int(c.faction);
        EXPECT_EQ(out, c.usable ? -1 : kUnusable) << c.item;
    }
}

TEST_F(UsabilityTest, EverySevenRaceBitIsTestedOutsideModeThreeAndOnlyHumansInIt) {
    // Ordered by race: entry 0 belongs to race 1, the humans, and is the bit NOHUMAN carries.
    const uint32_t bits[] = {0x8000000, 0x800000, 0x2000000, 0x1000000, 0x4000000, 0x10000000, 0x80000000};
    m_creature->m_objectSpecifier.m_class = 2;
    for (int race = 1; race <= 7; ++race) {
        const std::string name = Mask(bits[race - 1]);
        m_creature->m_objectSpecifier.m_race = uint8_t(race);
        int32_t out = 0;
        g_nEngineMode = 1;
        EXPECT_FALSE(Usable(name.c_str(), out)) << race;
        // Moves on to the next race, and race 7 wraps round to 1. The same item must then be
        // usable, so the bit concerns its own race only.
        m_creature->m_objectSpecifier.m_race = uint8_t(race % 7 + 1);
        EXPECT_TRUE(Usable(name.c_str(), out)) << race;
        m_creature->m_objectSpecifier.m_race = uint8_t(race);
        // Some of these masks are read against the specific byte in mode 3, as the table of
        // faction and specific bits further down shows, so they no longer say anything about the
        // race.
        g_nEngineMode = 3;
        m_creature->m_scriptName = "SEVRIN";
        EXPECT_EQ(Usable(name.c_str(), out), race != 1) << "mode 3 keeps only the human bit: " << race;
    }
}

// The stat changes the result but not the message, so a caller has to go by the result: true
// together with kUnusable is a valid answer.
TEST_F(UsabilityTest, UseAnyItemAllowsWhatFailsAndKeepsTheMessage) {
    m_creature->m_objectSpecifier.m_class = 2;
    m_creature->m_objectSpecifier.m_race = 1;
    m_creature->GetActiveStats().SetStat(CCreatureStats::kStatUseAnyItem, 1);
    int32_t out = 0;
    EXPECT_TRUE(Usable("NOFIGHT", out));
    EXPECT_EQ(out, kUnusable);
    EXPECT_TRUE(Usable("NOHUMAN", out));
    EXPECT_EQ(out, kUnusable);
    // No item at all is usable too, and the message left by the call before is set back to -1.
    EXPECT_TRUE(Game().CanUseItem(*m_creature, nullptr, out));
    EXPECT_EQ(out, -1);
}

// The steps build on each other: what Put leaves in a slot stays for the checks that follow until
// it is cleared. The texts also show which check comes first when an item breaks several rules.
TEST_F(UsabilityTest, SlotGroupsRefuseTheirCases) {
    m_creature->m_objectSpecifier.m_class = 2;
    int32_t out = 0;
    Put(kWeapon + 1, "BOW");
    EXPECT_FALSE(Fits(kWeapon, "BOW", out)) << "a second bow among the weapons";
    EXPECT_EQ(out, 0xF00031);
    // The bow in slot 11 is the one being replaced. Counting it would make it impossible to change
    // one bow for another.
    EXPECT_TRUE(Fits(kWeapon + 1, "BOW", out)) << "the slot it replaces does not count";
    // Without this the bow would still be there in the off-hand check, which needs free hands.
    m_creature->m_inventory[kWeapon + 1].reset();
    EXPECT_TRUE(Fits(kOffHand, "SHIELD", out));
    // The bow's flag 0x2 makes it two-handed, and the shield that fitted a moment ago is now
    // refused.
    Put(kWeapon, "BOW");
    EXPECT_FALSE(Fits(kOffHand, "SHIELD", out)) << "a two-handed weapon fills the off hand";
    EXPECT_EQ(out, 0xF0004A);
    // The bow still fills both hands, yet the text is that of the sword itself: what the item is
    // gets judged before what the hands hold.
    EXPECT_FALSE(Fits(kOffHand, "GREATSWD", out)) << "a two-handed weapon never goes there";
    EXPECT_EQ(out, 0xF00013);
    // The bow is two-handed as well, but its type is refused first, hence a different text from
    // the great sword's.
    EXPECT_FALSE(Fits(kOffHand, "BOW", out)) << "nor a weapon of a kind without an off-hand form";
    EXPECT_EQ(out, 0xF0004B);
    // Type 12 has slot 9 as its column in ITEMTYPE.2da, while armour, type 2, has slot 1, the
    // body.
    EXPECT_FALSE(Fits(kBody, "SHIELD", out));
    EXPECT_EQ(out, 0xF0004B);
    EXPECT_TRUE(Fits(kBody, "ARMOUR", out));
    EXPECT_FALSE(Fits(kFist, "PLAIN", out)) << "fists take fist items only";
    EXPECT_EQ(out, 0xF0004B);
    EXPECT_FALSE(Fits(kQuick, "PLAIN", out)) << "a weapon is no quick item";
    EXPECT_EQ(out, 0xF0004B);
    EXPECT_TRUE(Fits(20, "SHIELD", out)) << "the backpack takes any usable item";
    // No group of the slot table covers slot 99, which has a text of its own.
    EXPECT_FALSE(Fits(99, "PLAIN", out));
    EXPECT_EQ(out, 0xF00028);
    EXPECT_FALSE(Fits(kWeapon + 2, "NOFIGHT", out)) << "usability comes first";
    EXPECT_EQ(out, kUnusable);
}

// The question is asked for RINGB on its way to the gloves slot, with RINGA worn in different
// places. Only a worn item in one of the exclusive groups counts against it.
TEST_F(UsabilityTest, TwoExclusiveItemsAreNotWornAtOnce) {
    int32_t out = 0;
    auto second = Make("RINGB");
    EXPECT_FALSE(Game().HasExclusiveItemConflict(*m_creature, kGloves, second.get(), out));
    EXPECT_EQ(out, -1);
    Put(7, "RINGA");  // the boots slot: group 6 is not among the exclusive groups
    EXPECT_FALSE(Game().HasExclusiveItemConflict(*m_creature, kGloves, second.get(), out));
    m_creature->m_inventory[7].reset();
    // The body slot does belong to an exclusive group, so the same pair now conflicts.
    Put(kBody, "RINGA");
    EXPECT_TRUE(Game().HasExclusiveItemConflict(*m_creature, kGloves, second.get(), out));
    EXPECT_EQ(out, 0xF003CF);
    // RINGA is still worn, but PLAIN is not in the exclusive table and so cannot conflict.
    auto plain = Make("PLAIN");
    EXPECT_FALSE(Game().HasExclusiveItemConflict(*m_creature, kGloves, plain.get(), out));
}

// The rule book's slot check refuses a second exclusive item, which stays the caller's; without the
// first one the slot takes it.
TEST_F(UsabilityTest, TheSlotCheckRefusesASecondExclusiveItem) {
    Put(kBody, "RINGA");
    auto ring = Make("RINGB");
    // CheckItemForSlot changes this pointer when the slot takes the item, while ring goes on
    // owning the object.
    CItemInstance* held = ring.get();
    CTextString error;
    EXPECT_FALSE(Game().CheckItemForSlot(*m_creature, kRing, held, error));
    // After the refusal the pointer and the empty slot are both unchanged, so the caller can go on
    // using the item.
    EXPECT_EQ(held, ring.get());
    EXPECT_EQ(m_creature->m_inventory[kRing], nullptr);
    m_creature->m_inventory[kBody].reset();
    EXPECT_TRUE(Game().CheckItemForSlot(*m_creature, kRing, held, error));
    EXPECT_EQ(held, nullptr) << "the slot took it";
    // The slot owns the item now. Without giving it up here, both owners would delete it.
    ring.release();
}

// Each draw is the generator's second value after seed 1 (18467): entry 18467 x n / 32768 of n.
TEST_F(UsabilityTest, TheCompanionsRemarksByTable) {
    // The remarks exist only in this mode; the end of the test goes back to mode 1 to show their
    // absence.
    g_nEngineMode = 3;
    struct Case {
        const char* script;
        int slot;
        const char* item;  // null: none given
        // Whether a second item is passed along. For WARDEN's eyes and SEVRIN's pouch this alone
        // turns a refusal of PLAIN into silence.
        bool second;
        int32_t allowed;
        // The text expected, or -1 for none. A remark need not mean a refusal: TOMAS comments on
        // the weapon and still has allowed at 1.
        int32_t remark;
    } const cases[] = {
        {"WARDEN", kEyes, "PLAIN", false, 0, 0xF0070A},
        {"WARDEN", kEyes, "EYEGEM", true, 0, 0xF0003D},
        {"WARDEN", kEyes, "PLAIN", true, 1, -1},
        {"SEVRIN", kPouch, "PLAIN", false, 0, 0xF006FC},
        {"SEVRIN", kPouch, "PLAIN", true, 1, -1},
        {"BRANNOCK", kBody, "GDIARY", true, 0, 0xF00707},
        {"BRANNOCK", kPouch, "PLAIN", false, 0, 0xF00702},
        {"VEYRA", kBody, "NORDBOLT", true, 0, 0xF00709},
        {"CORVIN", kPouch, nullptr, false, 0, 0xF00704},
        {"TOMAS", kWeapon, "PLAIN", true, 1, 0xF00716},
        {"TOMAS", kWeapon, nullptr, true, 1, -1},
        {"ODALYS", kBody, "CIRCLEZ", true, 0, 0xF00705},
        {"ODALYS", kPouch, "PLAIN", false, 0, 0xF006FF},
        {"SEFA", kPouch, "PLAIN", false, 1, -1},
        {"NOBODY", kPouch, "PLAIN", false, 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.script) + " " + std::to_string(c.slot) + " " + (c.item ? c.item : "-"));
        m_creature->m_scriptName = c.script;
        auto item = c.item ? Make(c.item) : nullptr;
        auto second = Make("PLAIN");
        // Seeding again for every row makes the draw independent of the rows before it. One value
        // is thrown away, so the next is 18467; in a list of 3 that would pick 18467 x 3 / 32768 =
        // 1, counted from 0.
        EngineSeed(1);
        EngineRand();
        // These start values are also what a companion without a remark is expected to end with.
        int32_t allowed = 1, remark = -1;
        Game().GetCompanionSlotRemark(*m_creature, c.slot, item.get(), c.second ? second.get() : nullptr, allowed, remark);
        EXPECT_EQ(allowed, c.allowed);
        EXPECT_EQ(remark, c.remark);
    }
    // The weapon remark: the one companion, in a weapon slot only; nothing outside mode 3.
    const struct {
        const char* script;
        int slot;
        int mode;
        int32_t remark;
    } weaponCases[] = {{"TOMAS", kWeapon, 3, 0xF00712}, {"TOMAS", kBody, 3, -1}, {"SEVRIN", kWeapon, 3, -1},
                       {"TOMAS", kWeapon, 1, -1}};
    for (const auto& c : weaponCases) {
        SCOPED_TRACE(std::string(c.script) + " " + std::to_string(c.slot) + " mode " + std::to_string(c.mode));
        g_nEngineMode = c.mode;
        m_creature->m_scriptName = c.script;
        EngineSeed(1);
        EngineRand();
        int32_t remark = -1;
        // No items are given, so only name, slot and mode can decide.
        Game().GetCompanionWeaponRemark(*m_creature, c.slot, nullptr, nullptr, 0, remark);
        EXPECT_EQ(remark, c.remark);
    }
    g_nEngineMode = 1;
    m_creature->m_scriptName = "SEVRIN";
    int32_t allowed = 1, remark = -1;
    Game().GetCompanionSlotRemark(*m_creature, kPouch, nullptr, nullptr, allowed, remark);
    EXPECT_EQ(allowed, 1) << "no remarks outside mode 3";
    EXPECT_EQ(remark, -1);
}

// A creature's faction is read in two ways: SEVRIN is judged by the faction byte, WARDEN by the
// joined flags. The rows with a specific byte then test the bits tied to it.
TEST_F(UsabilityTest, ModeThreeFactionAndSpecificBitsByTable) {
    g_nEngineMode = 3;
    m_creature->m_objectSpecifier.m_class = 2;
    // Race 2 keeps the human bit, the one race bit that still counts in mode 3, out of the
    // results.
    m_creature->m_objectSpecifier.m_race = 2;
    struct Case {
        const char* script;
        uint8_t faction;  // the companion's faction byte
        // Several factions can be set at once: with 0x04 alone the mask 0x200 refuses, with 0x01
        // and 0x04 together it allows.
        int32_t joined;   // the protagonist's faction flags
        uint8_t specific;
        uint32_t mask;
        bool usable;
    } const cases[] = {
        {"SEVRIN", 4, 0, 0, 0x40, false},    {"SEVRIN", 3, 0, 0, 0x40, true},
        {"SEVRIN", 2, 0, 0, 0x4000, false},  {"SEVRIN", 5, 0, 0, 0x200, false},
        {"SEVRIN", 8, 0, 0, 0x400, false},   {"SEVRIN", 9, 0, 0, 0x10000, false},
        {"SEVRIN", 3, 0, 0, 0x100, false},   {"SEVRIN", 12, 0, 0, 0x8000, false},
        {"SEVRIN", 0, 0, 0, 0x1000, false},  {"SEVRIN", 1, 0, 0, 0x1000, true},
        {"WARDEN", 0, 0x01, 0, 0x40, false}, {"WARDEN", 0, 0x02, 0, 0x40, true},
        {"WARDEN", 0, 0x02, 0, 0x4000, false}, {"WARDEN", 0, 0x08, 0, 0x400, false},
        {"WARDEN", 0, 0x10, 0, 0x100, false}, {"WARDEN", 0, 0, 0, 0x1000, false},
        {"WARDEN", 0, 0x04, 0, 0x1000, true}, {"WARDEN", 0, 0x04, 0, 0x200, false},
        {"WARDEN", 0, 0x05, 0, 0x200, true},
        {"SEVRIN", 1, 0, 2, 0x40000000, false}, {"SEVRIN", 1, 0, 9, 0x2000000, false},
        {"SEVRIN", 1, 0, 7, 0x100000, false},   {"SEVRIN", 1, 0, 6, 0x200000, false},
        {"SEVRIN", 1, 0, 8, 0x10000000, false}, {"SEVRIN", 1, 0, 3, 0x800000, false},
        {"SEVRIN", 1, 0, 4, 0x4000000, false},  {"SEVRIN", 1, 0, 5, 0x1000000, false},
        {"SEVRIN", 1, 0, 4, 0x1000000, true},
    };
    // The rows write the flags by hand, so they are marked as valid beforehand.
    Game().m_bFactionFlagsValid = 1;
    for (const Case& c : cases) {
        const std::string name = Mask(c.mask);
        m_creature->m_scriptName = c.script;
        m_creature->m_storedStats.m_nFaction = c.faction;
        m_creature->m_objectSpecifier.m_specific = c.specific;
        Game().m_nFactionFlags = c.joined;
        int32_t out = 0;
        EXPECT_EQ(Usable(name.c_str(), out), c.usable) << name << " " << c.script;
    }
}

// Each variable is Join_ and a name from FACTIONS.2da, and row n sets the bit 1 << (n - 1), so
// Thorn in row 4 gives 0x08. The value must be the one that stands for membership, which differs
// between factions.
TEST_F(UsabilityTest, FactionFlagsComeFromTheJoinVariables) {
    CVariableHash& globals = *Game().m_globalVariables;
    globals.SetInt("Join_Lantern", 1);
    globals.SetInt("Join_Ember", 2);  // not the member value
    globals.SetInt("Join_Thorn", 3);
    globals.SetInt("Join_Ash", 1);    // faction 5 wants 6
    Game().UpdateFactionFlags();
    // Lantern with 1 and Thorn with 3 count, which makes 0x09. Ember's 2 and Ash's 1 are not the
    // values of members.
    EXPECT_EQ(Game().m_nFactionFlags, 0x01 | 0x08);
    EXPECT_EQ(globals.Find("Join_Tide"), nullptr) << "an absent variable is not added";
    globals.SetInt("Join_Ash", 6);
    globals.SetInt("Join_Tide", 1);
    // The update reads the variables afresh: Tide adds 0x04 and Ash, now 6, adds 0x10, which makes
    // 0x1D. Ember still has the wrong value and stays out.
    Game().UpdateFactionFlags();
    EXPECT_EQ(Game().m_nFactionFlags, 0x01 | 0x04 | 0x08 | 0x10);
}

}  // namespace
