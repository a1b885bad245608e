// Item files through the item instance: round trips of the writer, refused and crafted data,
// construction, random treasure, per-copy state, effects and wearing, starting equipment.
#include <gtest/gtest.h>

#include "animation/creature_animation.h"
#include "core/types/byte_writer.h"
#include "core/app/engine_mode.h"
#include "core/types/random.h"
#include "rules/creature_fixture.h"
#include "effects/active_effect.h"
#include "media/sound/sound_sample.h"
#include "rules/items_fixture.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/objects/resource_types.h"
#include "rules/item_instance.h"

namespace {

using test::ItemsTest;
using test::RegisteredCreature;

// Checks item files from writer to use: a test describes a file in memory, the fixture writes it
// into the override folder, BuildActive makes a rule book over the installation, and a
// CItemInstance then reads the file by name. Files and tables are installed before BuildActive
// throughout, and the treasure and wearing fixtures do part of that in SetUp. The tests share
// process-wide state: the active rule book, g_nEngineMode, g_goldItemName and the engine's random
// generator. Tests whose result depends on the mode or on drawn numbers therefore set these
// themselves first. Equipment is checked through the effect lists of a creature and through an
// animation that logs its calls.
TEST(ItemRecords, RecordSizesAreTheFileLayouts) {
    // Write appends the fields one by one, so Size() is the number of bytes really written. A
    // field added to Write without a matching change of kSize fails here, before it shifts every
    // offset computed from kSize in the tests below.
    CByteWriter w;
    CItemFileHeader().Write(w);
    EXPECT_EQ(w.Size(), CItemFileHeader::kSize);
    CByteWriter a;
    CItemAbility().Write(a);
    EXPECT_EQ(a.Size(), CItemAbility::kSize);
    CByteWriter e;
    CEffectBlock().Write(e);
    EXPECT_EQ(e.Size(), CEffectBlock::kSize);
    CByteWriter r;
    CStoredItemRecord().Write(r);
    EXPECT_EQ(r.Size(), CStoredItemRecord::kSize);
}

// One file with nearly every header field filled goes through the writer, the installation and the
// parser, and comes back through the accessors. The five minimums from intelligence to charisma
// are 9 to 13, all different, so two swapped accessors or offsets cannot pass.
TEST_F(ItemsTest, EveryAccessorReadsWhatTheWriterWrote) {
    SItemFile file = Simple(20, 1234, 1, 0);
    CItemFileHeader& h = file.m_header;
    h.m_nUnidentifiedName = 11;
    h.m_nIdentifiedName = 12;
    h.m_replacement = CResourceName("SWORD2");
    h.m_dwFlags = 0x41;
    // Sets the highest and the lowest bit together, so a read that drops the upper half or loses
    // the top bit changes the value.
    h.m_dwUsability = 0x80000001;
    h.m_animation[0] = 'S';
    h.m_animation[1] = 'S';
    h.m_nMinLevel = 0x0105;  // the low byte is read
    h.m_nMinStrength = 16;
    h.m_nMinStrengthBonus = 50;
    // The four bytes are joined with the first as the most significant: 0x12, 0x34, 0x56 and 0x78
    // must come back from GetKitUsability as 0x12345678.
    h.m_nKitUsability1 = 0x12;
    h.m_nKitUsability2 = 0x34;
    h.m_nKitUsability3 = 0x56;
    h.m_nKitUsability4 = 0x78;
    h.m_nMinIntelligence = 9;
    h.m_nMinDexterity = 10;
    h.m_nMinWisdom = 11;
    h.m_nMinConstitution = 12;
    h.m_nMinCharisma = 13;
    h.m_nProficiency = 89;
    h.m_icon = CResourceName("ISWORD1");
    h.m_groundIcon = CResourceName("GSWORD1");
    h.m_nWeight = 4;
    h.m_nUnidentifiedDescription = 21;
    h.m_nIdentifiedDescription = 22;
    h.m_descriptionIcon = CResourceName("CSWORD1");
    h.m_nEnchantment = 2;
    file.m_abilities = {Ability(1, 0), Ability(0), Ability(3, 5)};
    // The outer index is the ability's index, so the list needs an empty entry for the ability
    // without effects. That makes 1 + 0 + 2 ability effects, and with the 2 header effects the 5
    // blocks counted in the size check.
    file.m_abilityEffects = {{Effect(12)}, {}, {Effect(17), Effect(18)}};
    file.m_headerEffects = {Effect(319, 2), Effect(1, 2)};
    const std::vector<uint8_t> bytes = WriteItemFile(file);
    EXPECT_EQ(bytes.size(), CItemFileHeader::kSize + 3 * CItemAbility::kSize + 5 * CEffectBlock::kSize);
    Item("SWORD1", file);
    BuildActive();

    CItemInstance item;
    // The name is given in lower case while the file was installed as SWORD1, so the lookup has to
    // ignore case. The flags argument is 0, yet the item ends up identified.
    item.ConstructFromRecord(CResourceName("sword1"), 1, 0, 0, 0, 0);
    ASSERT_TRUE(item.IsValid());
    EXPECT_TRUE(item.IsIdentified());  // no lore needed
    EXPECT_EQ(item.GetNameStrref(), 12);
    // Bit 0 of m_dwFlags is the identified mark. Clearing it switches the name from 12 to 11 and
    // the description from 22 to 21, and setting it again brings back 22, so both are chosen at
    // each call and not fixed at construction.
    item.m_dwFlags = 0;
    EXPECT_EQ(item.GetNameStrref(), 11);
    EXPECT_EQ(item.GetDescriptionStrref(), 21);
    item.m_dwFlags = 1;
    EXPECT_EQ(item.GetDescriptionStrref(), 22);
    EXPECT_STREQ(item.GetReplacementResRef().GetText().c_str(), "SWORD2");
    EXPECT_EQ(item.GetFlags(), 0x41u);
    EXPECT_EQ(item.GetItemType(), 20);
    EXPECT_EQ(item.GetUsabilityFlags(), 0x80000001u);
    EXPECT_EQ(item.GetAnimationCode(), ('S' << 8) | 'S');
    EXPECT_EQ(item.GetMinLevel(), 5);
    EXPECT_EQ(item.GetMinStrength(), 16);
    EXPECT_EQ(item.GetMinStrengthBonus(), 50);
    EXPECT_EQ(item.GetMinIntelligence(), 9);
    EXPECT_EQ(item.GetMinDexterity(), 10);
    EXPECT_EQ(item.GetMinWisdom(), 11);
    EXPECT_EQ(item.GetMinConstitution(), 12);
    EXPECT_EQ(item.GetMinCharisma(), 13);
    EXPECT_EQ(item.GetKitUsability(), 0x12345678u);
    EXPECT_EQ(item.GetProficiency(), 89);
    EXPECT_EQ(item.GetPrice(), 1234u);
    EXPECT_EQ(item.GetMaxStack(), 1);
    EXPECT_STREQ(item.GetIconResRef().GetText().c_str(), "ISWORD1");
    EXPECT_STREQ(item.GetGroundIcon().GetText().c_str(), "GSWORD1");
    EXPECT_EQ(item.GetWeight(), 4u);
    EXPECT_STREQ(item.GetDescriptionIcon().GetText().c_str(), "CSWORD1");
    CItemInstance::STypeFlagsAndEnchantment t;
    item.GetTypeFlagsAndEnchantment(t);
    EXPECT_EQ(t.m_nType, 20);
    EXPECT_EQ(t.m_nFlags, 0x41);
    EXPECT_EQ(t.m_nEnchantment, 2);
    // The count includes the type 0 entry, so a loop up to GetAbilityCount must still expect a
    // null ability inside the range.
    EXPECT_EQ(item.GetAbilityCount(), 3);
    EXPECT_NE(item.GetAbility(0), nullptr);
    EXPECT_EQ(item.GetAbility(1), nullptr);  // type 0: absent for the instance
    // Goes past the instance to the parsed resource, which shows that the instance hides the type
    // 0 entry and the parser keeps it.
    const CResourceItem* resource = static_cast<const CResourceItem*>(dimmFindResource(CResourceName("SWORD1"), 1005, false));
    EXPECT_NE(resource->GetAbility(1), nullptr);  // though the file holds it
    EXPECT_EQ(item.GetAbility(3), nullptr);
    EXPECT_EQ(item.GetAbilityMaxCharges(2), 5);
    EXPECT_EQ(item.GetAbilityMaxCharges(1), 0);
    EXPECT_EQ(item.GetHeaderEffectCount(), 2);
    EXPECT_EQ(item.GetUsabilityEffects().GetCount(), 1);  // opcode 319 only
    // Arguments are the ability index, then the effect index within that ability: (2, 1) is the
    // second effect of the third ability, opcode 18. The caller owns the result, hence the
    // unique_ptr. With no creature given, the caster level comes out as 10.
    std::unique_ptr<CActiveEffect> effect(item.CreateAbilityEffect(2, 1, nullptr));
    ASSERT_TRUE(effect);
    EXPECT_EQ(effect->m_body.m_nOpcode, 18);
    EXPECT_EQ(effect->m_body.m_nSourceType, 2);
    EXPECT_EQ(effect->m_body.m_nCasterLevel, 10);
    EXPECT_STREQ(effect->m_body.m_sourceResource.GetText().c_str(), "SWORD1");
    // Ability 2 has two effects, so index 2 is one past the end. Ability 1 is the type 0 entry and
    // yields no effect either.
    EXPECT_EQ(item.CreateAbilityEffect(2, 2, nullptr), nullptr);
    EXPECT_EQ(item.CreateAbilityEffect(1, 0, nullptr), nullptr);
}

// Simple sets no ground icon, so the answer comes from the fallback. The mode is consulted at each
// call: the same instance gives a different icon once g_nEngineMode changes.
TEST_F(ItemsTest, GroundIconFallsBackByMode) {
    Item("PLAIN", Simple(1));
    BuildActive();
    CItemInstance item;
    item.ConstructFromRecord(CResourceName("PLAIN"), 1, 0, 0, 0, 0);
    g_nEngineMode = 3;
    EXPECT_STREQ(item.GetGroundIcon().GetText().c_str(), "WMTREZR");
    g_nEngineMode = 1;
    EXPECT_STREQ(item.GetGroundIcon().GetText().c_str(), "GSACK01");
}

// Each bad file is the same good one with a single spot damaged or its end cut off, so a refusal
// has one cause. The undamaged file is installed beside them as a control; if its price did not
// read as 50, the empty answers of the others would prove nothing.
TEST_F(ItemsTest, RefusedAndCraftedItemFilesAreTheEmptyItem) {
    std::vector<uint8_t> good = WriteItemFile([] {
        SItemFile f = Simple(20, 50);
        f.m_abilities = {Ability(1)};
        f.m_abilityEffects = {{Effect(12), Effect(13)}};
        f.m_headerEffects = {Effect(1)};
        return f;
    }());
    struct SCase {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<SCase> cases;
    auto v2 = good;
    // The signature takes the first four bytes and the version the next four. Exactly four
    // characters are copied each time, so nothing after them changes.
    std::memcpy(v2.data() + 4, "V2.0", 4);
    cases.push_back({"VERSION2", v2});
    auto sig = good;
    std::memcpy(sig.data(), "SPL ", 4);
    cases.push_back({"WRONGSIG", sig});
    // The cuts end after the signature, inside the header, one byte before the header's end,
    // inside the first ability, and one byte before the end of the last effect block. Each one
    // stops in a different stage of the parse.
    for (size_t cut : {size_t(4), size_t(60), CItemFileHeader::kSize - 1, CItemFileHeader::kSize + 10, good.size() - 1})
        cases.push_back({nullptr, std::vector<uint8_t>(good.begin(), good.begin() + long(cut))});
    auto farAbilities = good;
    // Bytes 0x64 to 0x67 hold the ability offset, low byte first. A top byte of 0x7F puts it more
    // than two billion bytes away, where adding a record size in signed 32 bits could overflow
    // before the comparison with the file size.
    farAbilities[0x64] = 0xF0;
    farAbilities[0x67] = 0x7F;
    cases.push_back({"FARABIL", farAbilities});
    auto manyAbilities = good;
    // The ability count now asks for at least 255 records while the file holds one.
    manyAbilities[0x68] = 0xFF;
    cases.push_back({"MANYABIL", manyAbilities});
    auto manyHeaderEffects = good;
    // The header effect count becomes at least 64, while the file has three blocks in all: two for
    // the ability and one for the header.
    manyHeaderEffects[0x70] = 0x40;
    cases.push_back({"MANYHEFF", manyHeaderEffects});
    auto farEffects = good;
    // Raises the top byte of the effect block offset, which moves it over a billion bytes past the
    // start of the file.
    farEffects[0x6D] = 0x40;
    cases.push_back({"FAREFF", farEffects});
    auto abilityIndex = good;
    // The index becomes at least 254 with only three effect blocks present. The offset and the
    // counts stay valid, so only a check of index plus count against the data can refuse this
    // file.
    abilityIndex[CItemFileHeader::kSize + 0x20] = 0xFE;  // the ability's first block beyond the data
    cases.push_back({"ABILIDX", abilityIndex});
    int n = 0;
    std::vector<std::string> names;
    for (SCase& c : cases) {
        // Cut files have no name of their own and get CUT0 to CUT4 in list order, which the
        // failure messages then show.
        std::string name = c.name ? c.name : "CUT" + std::to_string(n++);
        names.push_back(name);
        InstallBytes(name + ".itm", c.bytes);
    }
    InstallBytes("GOOD.itm", good);
    BuildActive();
    CItemInstance control;
    control.ConstructFromRecord(CResourceName("GOOD"), 1, 0, 0, 0, 0);
    EXPECT_EQ(control.GetPrice(), 50u);
    for (const std::string& name : names) {
        CItemInstance item;
        item.ConstructFromRecord(CResourceName(name.c_str()), 1, 0, 0, 0, 0);
        EXPECT_EQ(item.GetPrice(), 0u) << name;
        // The empty item answers 0 for the name but -1 for the description, so callers cannot test
        // both for the same value.
        EXPECT_EQ(item.GetNameStrref(), 0) << name;
        EXPECT_EQ(item.GetDescriptionStrref(), -1) << name;
        EXPECT_EQ(item.GetAbilityCount(), 0) << name;
        EXPECT_EQ(item.GetAbility(0), nullptr) << name;
        EXPECT_EQ(item.CreateAbilityEffect(0, 0, nullptr), nullptr) << name;
        EXPECT_TRUE(item.IsIdentified()) << name;
    }
}

// The header claims its effects begin at block 1. Following that would read the second block and
// then one past the two that exist; a count of 2 shows that reading starts at block 0.
TEST_F(ItemsTest, HeaderEffectsStartAtTheFirstBlockWhateverTheHeaderSays) {
    SItemFile file = Simple(2);
    file.m_header.m_nFirstHeaderEffect = 1;
    file.m_headerEffects = {Effect(319), Effect(319)};
    Item("ODDFIRST", file);
    BuildActive();
    CItemInstance item;
    item.ConstructFromRecord(CResourceName("ODDFIRST"), 1, 0, 0, 0, 0);
    EXPECT_EQ(item.GetUsabilityEffects().GetCount(), 2);
}

TEST_F(ItemsTest, ConstructionStacksLoreAndCopies) {
    // ARROW has a maximum stack of 40 and RING of 1 with a lore need of 50. These two numbers
    // decide the different results below for the same constructor arguments.
    Item("ARROW", Simple(5, 1, 40));
    Item("RING", Simple(10, 500, 1, 50));
    Item("FOUR", [] {
        SItemFile f = Simple(20);
        f.m_abilities = {Ability(1), Ability(1), Ability(1), Ability(1)};
        return f;
    }());
    BuildActive();
    CItemInstance arrows, ring;
    arrows.ConstructFromRecord(CResourceName("ARROW"), 0, 0, 0, 0, 0);
    EXPECT_EQ(arrows.m_nUsage[0], 1);  // a stack is at least one
    EXPECT_EQ(arrows.m_nUsage[2], 1);
    ring.ConstructFromRecord(CResourceName("RING"), 0, 0, 0, 0, 0);
    // With a maximum stack of 1 the lower limit of one does not apply, and the given 0 stays.
    EXPECT_EQ(ring.m_nUsage[0], 0);
    EXPECT_FALSE(ring.IsIdentified());  // needs lore
    CItemInstance copy;
    copy.ConstructCopy(ring);
    EXPECT_FALSE(copy.IsIdentified());
    // ConstructCopy takes the flags as they stand at the call. The earlier copy does not follow
    // its source, and a second ConstructCopy on the same object replaces what was there.
    ring.m_dwFlags |= 1;
    copy.ConstructCopy(ring);
    EXPECT_TRUE(copy.IsIdentified());
    EXPECT_TRUE(copy.GetResRef() == CResourceName("RING"));

    CItemInstance four;
    four.ConstructFromRecord(CResourceName("FOUR"), 7, 8, 9, 0, 0);
    // There are four abilities but only three usage counts, given as 7, 8 and 9. Ability 3 reads
    // count 0 and gets 7, ability 1 has its own 8, and index 4 is no ability and gives 0.
    EXPECT_EQ(four.GetUsageCount(3), 7);
    EXPECT_EQ(four.GetUsageCount(1), 8);
    EXPECT_EQ(four.GetUsageCount(4), 0);
    // 0x8001 is negative when taken as a signed 16-bit number. The stored result is 0, neither the
    // raw value nor its low bits.
    four.SetUsageCount(0, 0x8001);
    EXPECT_EQ(four.m_nUsage[0], 0);
    four.SetUsageCount(2, 5);
    EXPECT_EQ(four.m_nUsage[2], 5);
    EXPECT_EQ(arrows.GetUsageCount(1), 0);  // no abilities: only usage 0 of a stack
    arrows.SetUsageCount(0, 30);
    EXPECT_EQ(arrows.GetUsageCount(0), 30);
    EXPECT_EQ(arrows.GetWeight(), 0u);

    CItemInstance unknown;
    // A name without a file leaves the instance empty despite the usage of 3 passed in: even the
    // name is not kept, and the empty item counts as identified.
    unknown.ConstructFromRecord(CResourceName("NOSUCH"), 3, 0, 0, 0, 0);
    EXPECT_FALSE(unknown.IsValid());
    EXPECT_FALSE(unknown.GetResRef().IsSet());
    EXPECT_TRUE(unknown.IsIdentified());
}

TEST_F(ItemsTest, ExpiryCountsDaysFromTheGameHour) {
    BuildActive();
    // An hour is 4500 time units. Values from 1 to 255 are days and become the current hour + 24 *
    // days + 255: time 9000 is hour 2, so 2 days give 2 + 48 + 255 = 305. A value of 0 stays 0,
    // and 300, being above 255, is stored as it is.
    struct SCase {
        uint32_t time;
        int value;
        uint16_t stored;
    } cases[] = {{9000, 2, 305}, {9000, 0, 0}, {9000, 300, 300}, {0, 255, 24 * 255 + 255},
                 {4500u * 65000, 1, uint16_t(65000 + 24 + 255)}};
    for (const SCase& c : cases) {
        m_game.m_nGameTime = c.time;
        CItemInstance item;
        item.SetExpiry(c.value);
        EXPECT_EQ(item.GetExpiry(), c.stored) << c.time << " " << c.value;
    }
}

TEST_F(ItemsTest, StoredRecordsRoundTripAndShortOnesAreRefused) {
    Item("WAND", [] {
        SItemFile f = Simple(35, 10, 1, 30);
        f.m_abilities = {Ability(3, 10)};
        return f;
    }());
    BuildActive();
    CItemInstance wand;
    wand.ConstructFromRecord(CResourceName("WAND"), 7, 2, 3, 400, 0x11);
    uint8_t record[CStoredItemRecord::kSize];
    wand.ToStoredRecord(record);
    // The 20 bytes are the name in 8, the expiry in 2, three usage counts of 2 each and the flags
    // in 4, numbers low byte first. The expiry 400 is 0x0190 and so appears as 0x90, 0x01.
    const uint8_t expected[] = {'W', 'A', 'N', 'D', 0, 0, 0, 0, 0x90, 0x01, 7, 0, 2, 0, 3, 0, 0x11, 0, 0, 0};
    EXPECT_EQ(std::memcmp(record, expected, sizeof expected), 0);
    CItemInstance back;
    EXPECT_TRUE(back.ConstructFromMessage(std::span<const uint8_t>(record, sizeof record)));
    EXPECT_TRUE(back.GetResRef() == CResourceName("WAND"));
    EXPECT_EQ(back.m_nUsage[0], 7);
    EXPECT_EQ(back.GetExpiry(), 400);
    EXPECT_EQ(back.m_dwFlags, 0x11u);
    // An eight-character name fills its field with no terminator.
    const uint8_t full[] = {'L', 'O', 'N', 'G', 'N', 'A', 'M', 'E', 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    CItemInstance longName;
    longName.ConstructFromMessage(full);
    EXPECT_EQ(longName.GetResRef().View().size(), 0u);  // not an item of this installation
    CItemInstance shortOne;
    EXPECT_FALSE(shortOne.ConstructFromMessage(std::span<const uint8_t>(record, 19)));
    EXPECT_FALSE(shortOne.IsValid());
}

// Supplies the treasure tables. RNDTRE followed by a number reads the row one below it, so
// RNDTRE01 is row 0. All 19 cells of a row are equal, which keeps the results independent of the
// column drawn; only the first row's amount still varies.
class RandomTreasureTest : public ItemsTest {
protected:
    void SetUp() override {
        ItemsTest::SetUp();
        Item("COPPER", Simple(0, 1, 9999));
        Item("MISC07", Simple(0, 1, 9999));
        Item("JADE01", Simple(34, 50, 10));
        Item("BOLT", Simple(31, 1, 80));
        std::string cells;
        for (int c = 0; c < 19; ++c) cells += " C" + std::to_string(c);
        // The cell names were built with a space before each, and substr(1) drops the leading one.
        Table("RNDTREAS", "*", cells.substr(1),
              {"0 50*20 50*20 50*20 50*20 50*20 50*20 50*20 50*20 50*20 50*20 50*20 50*20 50*20 50*20 50*20 50*20 50*20 50*20 50*20",
               "1 35 35 35 35 35 35 35 35 35 35 35 35 35 35 35 35 35 35 35",
               "2 JADE01 JADE01 JADE01 JADE01 JADE01 JADE01 JADE01 JADE01 JADE01 JADE01 JADE01 JADE01 JADE01 JADE01 JADE01 JADE01 JADE01 JADE01 JADE01",
               "3 BOLT*40 BOLT*40 BOLT*40 BOLT*40 BOLT*40 BOLT*40 BOLT*40 BOLT*40 BOLT*40 BOLT*40 BOLT*40 BOLT*40 BOLT*40 BOLT*40 BOLT*40 BOLT*40 BOLT*40 BOLT*40 BOLT*40",
               "4 * * * * * * * * * * * * * * * * * * *",
               "5 300 300 300 300 300 300 300 300 300 300 300 300 300 300 300 300 300 300 300",
               "6 100000 100000 100000 100000 100000 100000 100000 100000 100000 100000 100000 100000 100000 100000 100000 100000 100000 100000 100000"});
        Table("RNDTRES", "*", "A B C", {"TREASX RNDTRE03 RNDTRE03 *"});
    }
    // Every call rebuilds the one m_item and returns a reference to it, so an earlier result is
    // overwritten by the next Make. Check a result before making another.
    CItemInstance& Make(const char* name) {
        m_item.ConstructFromRecord(CResourceName(name), 1, 0, 0, 0, 0);
        return m_item;
    }
    CItemInstance m_item;
};

TEST_F(RandomTreasureTest, TableRowsAndCellForms) {
    g_nEngineMode = 3;
    BuildActive();
    EngineSeed(5);
    for (int i = 0; i < 40; ++i) {
        CItemInstance& gold = Make("RNDTRE01");
        // The amount is drawn, so only its bounds are checked, over 40 tries. Taking the cell
        // 50*20 as a plain 50 or as the product 1000 would fail.
        EXPECT_TRUE(gold.GetResRef() == CResourceName("COPPER"));
        EXPECT_GE(gold.m_nUsage[0], 11);
        EXPECT_LE(gold.m_nUsage[0], 20);
    }
    EXPECT_EQ(Make("RNDTRE02").m_nUsage[0], 35);
    EXPECT_TRUE(Make("rndtre03").GetResRef() == CResourceName("JADE01"));
    CItemInstance& bolts = Make("RNDTRE04");
    EXPECT_TRUE(bolts.GetResRef() == CResourceName("BOLT"));
    EXPECT_EQ(bolts.m_nUsage[0], 40);
    EXPECT_FALSE(Make("RNDTRE05").IsValid());  // "*"
    // Amounts keep the usage field's 16 bits, not just 8.
    EXPECT_EQ(Make("RNDTRE06").m_nUsage[0], 300);
    // 100000 is held at the field's largest value and does not wrap round to 34464. It also passes
    // the gold item's maximum stack of 9999, so that limit is not applied here.
    EXPECT_EQ(Make("RNDTRE07").m_nUsage[0], 0xFFFF);
    // Row -1 and rows past the table read the default "*": the empty item.
    EXPECT_FALSE(Make("RNDTRE00").IsValid());
    EXPECT_FALSE(Make("RNDTRE09").IsValid());
    EXPECT_FALSE(Make("RNDTRE").IsValid());
    // The substitution table comes first; its answer is caught by the tables after it.
    EXPECT_TRUE(Make("TREASX").GetResRef() == CResourceName("JADE01"));
    // Names that are plain amounts or counted names.
    EXPECT_EQ(Make("25").m_nUsage[0], 25);
    // Reads the item made on the line above. In mode 3 plain amounts become COPPER; in mode 1 the
    // gold item is whatever g_goldItemName holds, which has to be set before the call.
    EXPECT_TRUE(m_item.GetResRef() == CResourceName("COPPER"));
    g_nEngineMode = 1;
    g_goldItemName = CResourceName("MISC07");
    EXPECT_TRUE(Make("25").GetResRef() == CResourceName("MISC07"));
    EXPECT_EQ(Make("JADE01*7").m_nUsage[0], 7);
}

TEST_F(RandomTreasureTest, TwoDrawsPickTheColumn) {
    BuildActive();
    EngineSeed(1);  // 41 and 18467: columns 0 and 5
    Make("RNDTRE03");
    // The expected state is that of seed 1 followed by two plain draws. The number of draws
    // matters because each one moves the sequence for everything drawn afterwards.
    EXPECT_EQ(EngineRandState(), [] {
        EngineSeed(1);
        EngineRand();
        EngineRand();
        return EngineRandState();
    }());
}

// Logs the appearance calls as text, so that a test can compare what was set and in which order.
// The colour-less log ignores the byte pointers. An empty code leaves its place blank, so a
// cleared weapon shows two spaces after "weapon".
class RecordingAnimation : public CCreatureAnimation {
public:
    void SetArmorCode(char letter, const uint8_t*) override { m_calls.push_back(std::string("armor ") + letter); }
    void SetHelmetCode(const char* code, const uint8_t*) override { m_calls.push_back(std::string("helm ") + code); }
    void SetShieldCode(const char* code, const uint8_t*) override { m_calls.push_back(std::string("shield ") + code); }
    void SetWeaponCode(const char* code, const uint8_t*, uint32_t flags, std::span<const uint16_t, 6> values) override {
        std::string call = std::string("weapon ") + code + " " + std::to_string(flags);
        for (size_t i = 0; i < values.size(); ++i) call += (i ? "," : " ") + std::to_string(values[i]);
        m_calls.push_back(call);
    }
    std::vector<std::string> m_calls;
};

class WearingTest : public ItemsTest {
protected:
    void SetUp() override {
        ItemsTest::SetUp();
        Table("ITMSLOTS", "*", "GROUP SLOT LENGTH ALTINDEX KEY",
              {"0 8 9 1 9 0", "1 14 10 1 10 0"});
        // Effect's second argument is the timing: opcode 113 has timing 2 and lasts while the item
        // is worn, opcode 118 has timing 1 and outlives taking it off. The equip test counts the
        // two in separate lists.
        auto armour = Simple(2);
        armour.m_header.m_animation[0] = '4';
        armour.m_header.m_animation[1] = 'A';
        // Opcodes whose classes keep them: a worn effect and a timed one are applied as they arrive.
        armour.m_headerEffects = {Effect(113, 2, 5), Effect(118, 1, 1)};
        Item("PLATE", armour);
        auto robe = Simple(2);
        robe.m_header.m_animation[0] = '2';
        robe.m_header.m_animation[1] = 'W';
        Item("ROBE", robe);
        auto helm = Simple(7);
        helm.m_header.m_animation[0] = 'H';
        helm.m_header.m_animation[1] = '1';
        Item("HELM", helm);
        auto shield = Simple(12);
        shield.m_header.m_animation[0] = 'D';
        shield.m_header.m_animation[1] = '2';
        Item("SHIELD", shield);
        auto sword = Simple(20);
        sword.m_header.m_animation[0] = 'S';
        sword.m_header.m_animation[1] = '1';
        // Only the first melee value and the last ammunition value are set. They reach the
        // animation as one row of six, melee first, and read 40,0,0,0,0,7.
        CItemAbility melee = Ability(1);
        melee.m_nMeleeAnimation[0] = 40;
        melee.m_nAmmunition[2] = 7;
        sword.m_abilities = {melee};
        Item("SWORD", sword);
        auto bow = Simple(15);
        bow.m_header.m_animation[0] = 'B';
        bow.m_header.m_animation[1] = 'W';
        bow.m_abilities = {Ability(4)};
        Item("BOW", bow);
        auto club = Simple(28);
        club.m_abilities = {Ability(1)};
        Item("STAFF", club);
        Item("AMULET", Simple(1));
    }
    // The slot owns the new item and frees the one it held, so a pointer from an earlier Put into
    // the same slot is dead afterwards. Nothing is equipped: effects and appearance change only
    // through Equip.
    CItemInstance* Put(CGameSprite& creature, int slot, const char* name) {
        auto* item = new CItemInstance();
        item->ConstructFromRecord(CResourceName(name), 1, 0, 0, 0, 0);
        creature.m_inventory[slot].reset(item);
        return item;
    }
};

// The kinds are 1 for armour, 2 for a helmet, 3 for a shield, 4 for a weapon and 0 for an item
// that is not shown. Armour uses just the first letter of its animation code, the others both.
// Armour that does not suit the figure still returns kind 1, but with the bare body's code "1".
TEST_F(WearingTest, AppearanceKinds) {
    BuildActive();
    struct SCase {
        const char* item;
        uint16_t animationId;
        int kind;
        const char* code;
    } cases[] = {
        {"PLATE", 0x6000, 1, "4"}, {"PLATE", 0x6200, 1, "1"},  // robed figures wear no plate
        {"ROBE", 0x6200, 1, "2"},  {"ROBE", 0x6000, 1, "1"},
        {"HELM", 0x6000, 2, "H1"}, {"SHIELD", 0x6000, 3, "D2"}, {"SWORD", 0x6000, 4, "S1"},
        {"STAFF", 0x6000, 4, ""},  {"AMULET", 0x6000, 0, ""},   {"PLATE", 0xF000, 1, "4"},
    };
    for (const SCase& c : cases) {
        CGameSprite creature;
        creature.SetStoredAnimationId(c.animationId);
        CItemInstance item;
        item.ConstructFromRecord(CResourceName(c.item), 1, 0, 0, 0, 0);
        CTextString code;
        EXPECT_EQ(item.GetEquipKind(code, &creature), c.kind) << c.item << " " << c.animationId;
        EXPECT_STREQ(code.c_str(), c.code) << c.item << " " << c.animationId;
    }
}

TEST_F(WearingTest, EquipSetsAppearanceAndEffectsAndUnequipTakesThemBack) {
    BuildActive();
    RegisteredCreature wearer(2);
    auto* animation = new RecordingAnimation();
    // The creature owns the animation from here on; the raw pointer is kept only to read the log
    // while the wearer lives.
    wearer.creature.m_animation.m_pAnimation.reset(animation);
    animation->m_nAnimationId = 0x6000;
    wearer.creature.SetStoredAnimationId(0x6200);  // the animation shown decides: no robe here
    CItemInstance* plate = Put(wearer.creature, 1, "PLATE");
    EXPECT_EQ(plate->Equip(wearer.creature, 1, false), 0);
    EXPECT_EQ(wearer.creature.m_equippedEffects.GetCount(), 1u);
    EXPECT_EQ(wearer.creature.m_timedEffects.GetCount(), 1u);
    // The effect's source and origin target are both the wearer, and its body carries the slot and
    // the item's name.
    const CActiveEffect& worn = *wearer.creature.m_equippedEffects.GetEffects().front();
    EXPECT_EQ(worn.m_nSourceId, wearer.creature.m_id);
    EXPECT_EQ(worn.m_nOriginTargetId, wearer.creature.m_id);
    EXPECT_EQ(worn.m_body.m_nSlot, 1);
    EXPECT_EQ(worn.m_body.m_nResistanceFlags & 2, 2);
    EXPECT_STREQ(worn.m_body.m_sourceResource.GetText().c_str(), "PLATE");
    plate->Unequip(wearer.creature, 1, true, false);
    EXPECT_EQ(wearer.creature.m_equippedEffects.GetCount(), 0u);
    EXPECT_EQ(wearer.creature.m_timedEffects.GetCount(), 1u);  // only while-worn effects go
    EXPECT_FALSE(wearer.creature.m_bEffectsChanged);          // refreshed at once: time is stopped
    CItemInstance* helm = Put(wearer.creature, 2, "HELM");
    EXPECT_EQ(helm->Equip(wearer.creature, 2, false), 0);
    helm->Unequip(wearer.creature, 2, true, false);
    // Taking armour off returns to body code "1", while taking a helmet off sends an empty code,
    // which leaves the trailing space.
    const std::vector<std::string> calls = {"armor 4", "armor 1", "helm H1", "helm "};
    EXPECT_EQ(animation->m_calls, calls);
}

TEST_F(WearingTest, OffHandItemsAndTwoHandedWeapons) {
    BuildActive();
    RegisteredCreature archer(2);
    auto* animation = new RecordingAnimation();
    archer.creature.m_animation.m_pAnimation.reset(animation);
    Put(archer.creature, 10, "BOW");
    archer.creature.m_inventory.m_selectedWeaponSlot = 10;  // the selection alone, unequipped
    CItemInstance* shield = Put(archer.creature, 9, "SHIELD");
    EXPECT_EQ(shield->Equip(archer.creature, 9, false), 0);  // a bow keeps only non-shields out
    // Replaces and frees the shield, so that pointer must not be used again. Equip answers 0 on
    // success and another value on refusal; the same sword is accepted below once a sword has
    // taken the bow's place.
    CItemInstance* sword = Put(archer.creature, 9, "SWORD");
    EXPECT_NE(sword->Equip(archer.creature, 9, false), 0);
    Put(archer.creature, 10, "SWORD");
    archer.creature.m_inventory.m_selectedWeaponSlot = 10;  // the selection alone, unequipped
    EXPECT_EQ(sword->Equip(archer.creature, 9, false), 0);
    // The off-hand weapon's code is S1 with an O added. Taking it off sends an empty code with the
    // same flags and the melee values 34, 33 and 33.
    EXPECT_EQ(animation->m_calls.back(), "weapon S1O " + std::to_string(0x400) + " 40,0,0,0,0,7");
    sword->Unequip(archer.creature, 9, false, false);
    EXPECT_EQ(animation->m_calls.back(), "weapon  " + std::to_string(0x400) + " 34,33,33,0,0,0");
}

TEST_F(WearingTest, ItemSoundsAndExclusionTakeTheItem) {
    Table("ITEMTYPE", "*", "DROPSOUND TAKESOUND SLOT", {"20 SWRD_D SWRD_T 5"});
    Table("itemexcl", "0", "VALUE", {"SWORD 2"});
    // The four bytes hold no playable sound; the name only has to be found as a resource.
    Raw("OWN_T.wav", "RIFF");
    // The mode is set before each build. Mode 3 prefers the item's own take sound, while mode 1
    // uses the ITEMTYPE row labelled with the item's type, 20.
    for (int mode : {1, 3}) {
        g_nEngineMode = mode;
        const CRuleBook& rules = BuildActive();
        CItemInstance sword;
        sword.ConstructFromRecord(CResourceName("SWORD"), 1, 0, 0, 0, 0);
        EXPECT_STREQ(rules.GetItemDropSound(sword).GetText().c_str(), "SWRD_D");
        sword.GetTakeSound().SetResource(CResourceName("OWN_T"));
        EXPECT_STREQ(rules.GetItemTakeSound(sword).GetText().c_str(), mode == 3 ? "OWN_T" : "SWRD_T");
        EXPECT_EQ(rules.IsItemExcluded(&sword), 2);
        EXPECT_EQ(rules.IsItemExcluded(nullptr), 0);
    }
}

class StartingEquipmentTest : public WearingTest {};

TEST_F(StartingEquipmentTest, ItemsGoToTheirSlotsOrTheInventory) {
    Item("ARROWS", Simple(5, 1, 80));
    // Column 4 is the fighter's proficiency column; rows 0 (armour), 19 (weapon), 14 (quiver) ...
    std::vector<std::string> rows;
    // Builds a table of 21 rows and 54 columns that is empty but for six cells. A cell holds an
    // item name and optionally a count after a comma: "ARROWS,40" gives 40, and "SWORD," with
    // nothing after the comma gives 1.
    for (int r = 0; r < 21; ++r) {
        std::string cells = std::to_string(r);
        for (int c = 0; c < 54; ++c) {
            std::string cell = "*";
            if (c == 4 && r == 0) cell = "PLATE";
            if (c == 4 && r == 3) cell = "HELM";  // no slot: inventory
            if (c == 4 && r == 14) cell = "ARROWS,40";
            if (c == 4 && r == 19) cell = "SWORD,";
            if (c == 4 && r == 20) cell = "NOSUCH";
            if (c == 53 && r == 0) cell = "ROBE";
            cells += " " + cell;
        }
        rows.push_back(cells);
    }
    std::string columns;
    for (int c = 0; c < 54; ++c) columns += " C" + std::to_string(c);
    Table("25StWeap", "*", columns.substr(1), rows);
    // Replaces the slot table from SetUp. It adds armour slot 1 and the quiver, which starts at
    // slot 15 with length 3; that is where the arrows are expected.
    Table("ITMSLOTS", "*", "GROUP SLOT LENGTH ALTINDEX KEY",
          {"0 1 1 1 1 0", "1 14 10 1 10 0", "2 11 15 3 15 0", "3 8 9 1 9 0"});
    CRuleBook& rules = BuildActive();
    RegisteredCreature fighter(2);
    rules.GiveStartingEquipment(fighter.creature, false);
    CGameSprite& c = fighter.creature;
    ASSERT_NE(c.GetItemInSlot(1), nullptr);
    EXPECT_TRUE(c.GetItemInSlot(1)->GetResRef() == CResourceName("PLATE"));
    ASSERT_NE(c.GetItemInSlot(10), nullptr);
    EXPECT_TRUE(c.GetItemInSlot(10)->IsIdentified());
    EXPECT_EQ(c.GetItemInSlot(10)->m_nUsage[0], 1);
    EXPECT_EQ(c.m_inventory.m_selectedWeaponSlot, 10);
    ASSERT_NE(c.GetItemInSlot(15), nullptr);
    EXPECT_EQ(c.GetItemInSlot(15)->m_nUsage[0], 40);
    ASSERT_NE(c.GetItemInSlot(CGameSprite::kFirstBackpackSlot), nullptr);
    EXPECT_TRUE(c.GetItemInSlot(CGameSprite::kFirstBackpackSlot)->GetResRef() == CResourceName("HELM"));
    EXPECT_EQ(c.GetItemInSlot(CGameSprite::kFirstBackpackSlot + 1), nullptr);  // the unknown item is skipped

    // With the armour slot taken the item goes to the inventory.
    RegisteredCreature dressed(2);
    // Any item in the slot blocks it, even an amulet. Passing true reads column 53, whose only
    // entry is the robe, so the robe must land in the first backpack slot.
    Put(dressed.creature, 1, "AMULET");
    rules.GiveStartingEquipment(dressed.creature, true);
    EXPECT_TRUE(dressed.creature.GetItemInSlot(1)->GetResRef() == CResourceName("AMULET"));
    EXPECT_TRUE(dressed.creature.GetItemInSlot(CGameSprite::kFirstBackpackSlot)->GetResRef() == CResourceName("ROBE"));
}

}  // namespace
