// The creature file's tables: the record layouts, loading every table with its checks, writing
// them back, the items part both ways and the difficulty modifiers.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <sstream>
#include <string>

#include "game/game_fixture.h"
#include "creature/cre_header_script.h"
#include "core/app/engine_mode.h"
#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"
#include "creature/casting/creature_spells.h"
#include "creature/game_sprite.h"
#include "effects/active_effect.h"
#include "effects/effect_block.h"
#include "effects/effect_list.h"
#include "rules/creature_stats.h"
#include "rules/item_file.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/objects/resource.h"
#include "rules/item_instance.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "support/tool_run.h"
#include "writers/creature_writer.h"
#include "writers/item_writer.h"
#include "world/area_file/area_file.h"

namespace {

// Loads creature file images made by the test writer, writes them back and compares the two, with
// a separate Python decoder reading some results so that one mistake shared by loader and writer
// cannot hide itself. Decode passes an image to that script through a temporary file and turns its
// lines into keys and values, which At looks up. The fixture installs its tables and items first,
// tests may add more before Start, and tests that depend on the global engine mode set it before
// loading. Further tests cover cloning, difficulty, actor and identity records, rebuilding and
// launchers, and a last one uses a sample installation.
std::map<std::string, std::string> Decode(const char* mode, const std::vector<uint8_t>& bytes) {
    // The directory object lives until the function returns, so the image still exists while the
    // script reads it.
    test::TempDir dir;
    const std::string path = dir / "image.bin";
    EXPECT_TRUE(test::WriteFile(path, std::string(bytes.begin(), bytes.end())));
    std::map<std::string, std::string> out;
    std::istringstream in(
        test::RunOutput("python3 " + test::Quote(CreHeaderScript()) + " " + mode + " " + test::Quote(path)));
    std::string line;
    // The key ends at the first space, so "known_0 SPPR101 0 0" becomes known_0 with the value
    // "SPPR101 0 0". Lines without a space are dropped, and a repeated key keeps its last value.
    while (std::getline(in, line))
        if (const size_t space = line.find(' '); space != std::string::npos)
            out[line.substr(0, space)] = line.substr(space + 1);
    return out;
}

// A missing key gives a visible text instead of an exception, so the comparison fails with a
// readable message. Tests also expect "<missing>" for slot entries that should be empty.
std::string At(const std::map<std::string, std::string>& f, const std::string& key) {
    return f.count(key) ? f.at(key) : "<missing>";
}

TEST(CreatureRecords, EachRecordWritesItsSizeAndTheStoredStatisticsComeBackExactly) {
    // Works for any record with a Write method and returns how many bytes it wrote, to be held
    // against the size the class declares.
    const auto size = [](const auto& record) {
        CByteWriter writer;
        record.Write(writer);
        return writer.Size();
    };
    EXPECT_EQ(size(CCreatureBaseStats()), CCreatureBaseStats::kSize);
    EXPECT_EQ(size(CCreatureFileHeader()), CCreatureFileHeader::kSize);
    EXPECT_EQ(size(CCreatureSpell()), CCreatureSpell::kSize);
    EXPECT_EQ(size(CCreatureSpellSlots()), CCreatureSpellSlots::kSize);
    EXPECT_EQ(size(CCreatureMemorizedSpell()), CCreatureMemorizedSpell::kSize);
    CCreatureItemSlotTable slots;
    // The slot table has no fixed length, so it is filled to 38 entries first and its size is
    // computed for that count.
    slots.m_entries.assign(38, 0xFFFF);
    EXPECT_EQ(size(slots), CCreatureItemSlotTable::Size(38));

    // Every byte distinct where the engine keeps bytes; names as the engine writes them.
    uint8_t bytes[CCreatureBaseStats::kSize];
    // The step of 31 makes neighbouring bytes differ: 7, 38, 69 and so on, wrapping after 255 to
    // 30. Swapped or shifted bytes therefore show up in the comparison.
    for (size_t i = 0; i < sizeof bytes; ++i) bytes[i] = uint8_t(i * 31 + 7);
    // The name fields get capital letters in place of the pattern, which would put zeros, small
    // letters and other bytes into them.
    for (size_t name : {0x2C, 0x34, 0x240, 0x248, 0x250, 0x258, 0x260})
        for (size_t k = 0; k < 8; ++k) bytes[name + k] = uint8_t('A' + (name + k) % 26);
    CCreatureBaseStats stats;
    ASSERT_TRUE(stats.FromBytes(bytes));
    // Reading and writing have to be exact inverses, and this covers bytes that have no check of
    // their own below.
    EXPECT_EQ(0, std::memcmp(stats.ToBytes().data(), bytes, sizeof bytes));
    // A few fields at their places (stored offsets are the file's less 8).
    EXPECT_EQ(stats.m_nExtraFlags, uint32_t(bytes[0x8E] | bytes[0x8F] << 8 | bytes[0x90] << 16 | uint32_t(bytes[0x91]) << 24));
    EXPECT_EQ(stats.m_nMoraleRecoveryTime, uint16_t(bytes[0x23A] | bytes[0x23B] << 8));
    EXPECT_EQ(stats.m_bDifficultyApplied, bytes[0x75]);
    // Entry 99 ends just before 0x22C, so a wrong length or start of the list would move it. The
    // bytes are joined lowest first.
    EXPECT_EQ(stats.m_soundSet[99], uint32_t(bytes[0x22C - 4]) | uint32_t(bytes[0x22C - 3]) << 8 |
                                        uint32_t(bytes[0x22C - 2]) << 16 | uint32_t(bytes[0x22C - 1]) << 24);
}

// Gives the tests a small slot layout, a few items and helpers that load, write and inspect a
// creature. Start is left to the tests, so that they can install further items before it.
class CreatureTables : public test::GameTest {
protected:
    // Slots: head 0, belt 1, other hand 2, weapons 3-6, quiver 7-8, quick items 9-10, backpack
    // 11-13, override weapon 14 (file positions equal to the slots), two fists 15-16 not stored.
    static constexpr int kTotal = 17;
    void SetUp() override {
        GameTest::SetUp();
        // A row gives the group, its first slot and its length: PACK 12 11 3 is group 12 in slots
        // 11 to 13. Rows 11, 12 and 13 of the group column are the ones a treasure table fills.
        Install("override/ITMSLOTS.2da",
                "2DA V1.0\n-1\n GROUP SLOT LENGTH ALTINDEX KEY\n"
                "HEAD 0 0 1 0 0\nBELT 2 1 1 1 1\nOTHER 8 2 1 2 2\nWEAPONS 14 3 4 3 3\nQUIVER 10 7 2 7 7\n"
                "QUICK 11 9 2 9 9\nPACK 12 11 3 11 11\nOVERRIDE 13 14 1 14 14\nFISTS 9 15 2 15 -1\n");
        // Names a fist item by row, so the class 20 creature can be told from others, which get
        // FIST.
        Install("override/MONKFIST.2da", "2DA V1.0\n*\n FIST\n1 MONKF1\n2 MONKF2\n");
        // Three rows that yield GEM, GEM and SWORD. The gems differ in their first usage count, 3
        // and 4, which lets a test tell which row filled a slot.
        Install("override/T2LOOT.2da", "2DA V1.0\n0\n NAME U0 U1 U2 EXPIRY FLAGS\n0 GEM 3 0 0 0 1\n"
                                       "1 GEM 4 0 0 0 1\n2 SWORD 0 0 0 0 0\n");
        for (const char* fist : {"FIST", "MONKF1", "MONKF2", "CMPFIST8"}) Item(fist, 28, 1);
        Item("SWORD", 20, 1);
        Item("GEM", 34, 0);
        Item("BAG", kBag, 0);
        Item("BELT05", 4, 0);
    }
    static constexpr uint16_t kBag = 36;
    // Builds an item with a type and a number of type 1 abilities. Zero abilities make one that
    // cannot be used as a weapon, as for the gem, the bag and the belt.
    void Item(const char* name, uint16_t type, int abilities) {
        SItemFile item;
        item.m_header.m_nItemType = type;
        for (int i = 0; i < abilities; ++i) {
            CItemAbility a;
            a.m_nType = 1;
            item.m_abilities.push_back(a);
        }
        const std::vector<uint8_t> bytes = WriteItemFile(item);
        Install(std::string("override/") + name + ".itm", std::string(bytes.begin(), bytes.end()));
    }
    // The common starting creature: 12 of 12 hit points, class 2, no items, spells or effects.
    // Tests change what they are about and leave the rest alone.
    static SCreatureFile Plain() {
        SCreatureFile file;
        file.HitPoints(12, 12).Identity(128, 1, 1, 2, 0, 1, 0x11);
        file.m_header.m_storedStats.m_nFacingTestValue = 4;
        file.m_header.m_storedStats.m_nEffectVersion = 1;
        // The count is one more than the number of stored entries, since the fists take two slots
        // but are not in the table: 17 here stands for 16 entries.
        file.m_header.m_storedStats.m_nItemSlotCount = kTotal;
        file.m_header.SetScriptName("Tesk Harrow");
        return file;
    }
    // The name is what the loader reports in its log. A failed load is recorded as a failure, but
    // the creature is still returned and the test goes on.
    CGameSprite* Load(const std::vector<uint8_t>& bytes, const char* name = "TESK.CRE") {
        CGameSprite* creature = NewCreature();
        EXPECT_TRUE(creature->LoadFromCreatureData(bytes, 0, name));
        return creature;
    }
    // Saving is 1 for a saved game and 0 for an export, which leaves more out. The facing is an
    // output these tests do not look at.
    static std::vector<uint8_t> Written(CGameSprite& creature, int saving) {
        std::vector<uint8_t> out;
        int16_t facing = 0;
        creature.WriteCreatureFile(out, facing, saving);
        return out;
    }
    static CEffectBody Body(int opcode, int timing) {
        CEffectBody body;
        // Copies exactly 8 characters, without the terminating zero, because the field holds the
        // bare signature.
        std::memcpy(body.m_signature, "EFF V2.0", 8);
        body.m_nOpcode = opcode;
        body.m_nTiming = timing;
        body.m_nProbability1 = 100;
        return body;
    }
    // An empty slot gives an empty string, so one comparison covers both the presence and the name
    // of an item.
    static std::string ItemIn(const CGameSprite& creature, int slot) {
        const CItemInstance* item = creature.GetItemInSlot(slot);
        return item != nullptr ? std::string(item->GetResRef().View()) : "";
    }
};

TEST_F(CreatureTables, EveryTableLoadsAndWritesBackAndThePythonDecoderReadsIt) {
    SCreatureFile file = Plain();
    // SPPR101 is listed twice to show that a duplicate is dropped. SPODD has type 7, for which
    // there is no list, so five entries come back as three.
    file.KnownSpell("SPPR101", 0, 0).KnownSpell("SPPR101", 0, 0).KnownSpell("SPWI204", 1, 1);
    file.KnownSpell("SPIN100", 0, 2).KnownSpell("SPODD", 3, 7);
    file.Memorization(0, 0, 2, {"SPPR101", "SPPR101"}).Memorization(1, 1, 1, {"SPWI204"});
    // The items are added in a different order from their slots, so a loader that took the record
    // number for the slot would be caught.
    file.Item(3, "SWORD").Item(11, "BAG").Item(1, "BELT05");
    // Opcodes whose classes keep them, with timings that do not run out: a creature's effects are
    // processed on its first refresh.
    file.m_effects = {Body(113, 9), Body(118, 2), Body(121, 1)};
    file.m_header.m_dialogue = CResourceName("DTESK");
    const std::vector<uint8_t> bytes = WriteCreatureFileImage(file);

    Start();
    // The mode is set before loading because the loader itself acts on it, above all for the fists
    // and the selection.
    g_nEngineMode = 1;
    CGameSprite* creature = Load(bytes);
    EXPECT_EQ(creature->m_knownPriestSpells[0].GetCount(), 1);  // no duplicates
    EXPECT_EQ(creature->m_knownWizardSpells[1].GetCount(), 1);
    EXPECT_EQ(creature->m_knownInnateSpells[0].GetCount(), 1);
    EXPECT_EQ(creature->m_memorizedPriestSpells[0].GetCount(), 2);
    EXPECT_EQ(creature->m_memorizedWizardSpells[1].GetCount(), 1);
    ASSERT_NE(creature->GetMemorizationRecord(0), nullptr);
    EXPECT_EQ(creature->GetMemorizationRecord(0)->m_maxSlots, 2);
    // The effect with timing 2 is present in the creature; it is left out later, when the image is
    // written.
    EXPECT_EQ(creature->m_timedEffects.GetCount(), 3u);
    EXPECT_EQ(ItemIn(*creature, 3), "SWORD");
    EXPECT_EQ(ItemIn(*creature, 11), "BAG");
    // The file has no fists, so these come from the loader, one for each fist slot.
    EXPECT_EQ(ItemIn(*creature, 15), "FIST");
    EXPECT_EQ(ItemIn(*creature, 16), "FIST");
    EXPECT_EQ(creature->m_storedStats.m_nItemSlotCount, kTotal);

    const std::vector<uint8_t> saved = Written(*creature, 1);
    // Nothing was converted: the stored statistics come back byte for byte.
    ASSERT_GE(saved.size(), CCreatureFileHeader::kSize);
    // The 8 bytes skipped on both sides are the signature and version in front of the stored
    // statistics.
    EXPECT_EQ(0, std::memcmp(saved.data() + 8, bytes.data() + 8, CCreatureBaseStats::kSize));
    // Read again and written again: the same image.
    // The instance id is the new creature's own.
    std::vector<uint8_t> again = Written(*Load(saved), 1);
    ASSERT_EQ(again.size(), saved.size());
    std::memcpy(again.data() + 0x27C, saved.data() + 0x27C, 4);
    // Compares byte by byte and stops at the first difference, so the failure names an offset that
    // can be looked up.
    for (size_t i = 0; i < saved.size(); ++i) ASSERT_EQ(again[i], saved[i]) << "offset " << i;

    if (!test::HavePython()) GTEST_SKIP() << "python3 missing";
    const auto f = Decode("decode", saved);
    EXPECT_EQ(At(f, "known_count"), "3");
    EXPECT_EQ(At(f, "known_0"), "SPPR101 0 0");
    EXPECT_EQ(At(f, "known_1"), "SPWI204 1 1");
    EXPECT_EQ(At(f, "known_2"), "SPIN100 0 2");
    // Every level keeps its record, in the order priest 0-6, wizard 0-8, innate.
    EXPECT_EQ(At(f, "memorization_count"), "17");
    EXPECT_EQ(At(f, "memorization_0"), "0 2 2 0 0 2");
    // The fields run level, slots, most slots, type, first spell and spell count. Level 0 owns
    // spells 0 and 1, so an empty record after it starts at 2.
    EXPECT_EQ(At(f, "memorization_1"), "1 0 0 0 2 0");
    // Seven priest records, 0 to 6, come first, then wizard level 0 at 7, so wizard level 1 is
    // record 8. With nine wizard levels and one innate, that makes 17.
    EXPECT_EQ(At(f, "memorization_8"), "1 1 1 1 2 1");
    EXPECT_EQ(At(f, "memorization_16"), "0 0 0 2 3 0");
    EXPECT_EQ(At(f, "memorized_2"), "SPWI204 1");
    // The table has one entry less than the slot count, 16 for 17 slots.
    EXPECT_EQ(At(f, "slot_entries"), std::to_string(kTotal - 1));
    EXPECT_EQ(At(f, "items_count"), "3");
    // The slot entry gives the record's number, which completes the key. The check thus holds
    // whatever order the writer gives the records.
    EXPECT_EQ(At(f, "item_" + At(f, "slot_3")), "SWORD 0 0 0 0 1");
    EXPECT_EQ(At(f, "item_" + At(f, "slot_11")), "BAG 0 0 0 0 1");
    // The value 1000 stands for the fists, selected because mode 1 does not keep a stored weapon
    // choice.
    EXPECT_EQ(At(f, "selected_weapon"), "1000");
    // Timing 2 stays out when saving.
    EXPECT_EQ(At(f, "effects_count"), "2");
    EXPECT_EQ(At(f, "effect_0"), "EFF V2.0 113 0 0 9");
    EXPECT_EQ(At(f, "effect_1"), "EFF V2.0 121 0 0 1");
    // The tables have to end where the file ends, with no bytes left over.
    EXPECT_EQ(At(f, "end_of_tables"), std::to_string(saved.size()));
    EXPECT_EQ(At(f, "dialogue"), "DTESK");
    EXPECT_EQ(At(f, "script_name"), "Tesk Harrow");

    // An export leaves out bags, empties group 13's entries and keeps timing-9 effects only.
    creature->m_inventory[14].reset(new CItemInstance());
    creature->m_inventory[14]->ConstructFromRecord(CResourceName("SWORD"), 0, 0, 0, 0, 0);
    const auto e = Decode("decode", Written(*creature, 0));
    EXPECT_EQ(At(e, "items_count"), "3");  // sword, belt and the override sword; no bag
    EXPECT_EQ(At(e, "slot_11"), "<missing>");
    EXPECT_EQ(At(e, "slot_14"), "<missing>");
    EXPECT_EQ(At(e, "effects_count"), "1");
    EXPECT_EQ(At(e, "effect_0"), "EFF V2.0 113 0 0 9");
}

TEST_F(CreatureTables, SlotCountZeroReadsThirtyEightEntriesAndWritesTheEngineTotal) {
    Start();
    SCreatureFile file = Plain();
    file.m_header.m_storedStats.m_nItemSlotCount = 0;
    // Weapon 1 is the second quick weapon: the group starts at slot 3, so the selection becomes
    // slot 4.
    file.Item(4, "SWORD").SelectedWeapon(1, 0);
    const std::vector<uint8_t> bytes = WriteCreatureFileImage(file);
    // Confirms that the image really holds 38 entries and one 20-byte item record, since the count
    // of 0 does not say so.
    ASSERT_EQ(bytes.size(), CCreatureFileHeader::kSize + CCreatureItemSlotTable::Size(38) + 20);
    // Mode 3 keeps the stored selection of a creature that is no companion.
    g_nEngineMode = 3;
    CGameSprite* creature = Load(bytes);
    EXPECT_EQ(creature->m_inventory.m_selectedWeaponSlot, 4);
    // After loading, the count is the engine's own total, so writing uses 16 entries from here on
    // and no longer 38.
    EXPECT_EQ(creature->m_storedStats.m_nItemSlotCount, kTotal);
    const std::vector<uint8_t> written = Written(*creature, 1);
    CByteReader reader(written);
    CCreatureFileHeader header;
    ASSERT_TRUE(header.Read(reader));
    EXPECT_EQ(header.m_storedStats.m_nItemSlotCount, kTotal);
    // The items follow the slot table directly, so the distance between the two offsets is the
    // size of that table.
    EXPECT_EQ(header.m_itemsOffset - header.m_itemSlotsOffset, CCreatureItemSlotTable::Size(kTotal - 1));
}

TEST_F(CreatureTables, CraftedTablesLoadWhatFitsAndLogTheResourceAndOffset) {
    Start();
    g_nEngineMode = 1;
    // One entry of each kind, so that damage to one table shows as its count falling to 0 while
    // the others keep theirs.
    SCreatureFile good = Plain();
    good.KnownSpell("SPPR101", 0, 0).Memorization(0, 0, 1, {"SPPR101"}).Item(3, "SWORD");
    good.m_effects = {Body(113, 1)};
    const std::vector<uint8_t> goodBytes = WriteCreatureFileImage(good);
    // The header as the writer laid it out, with working offsets and counts. A case starts from it
    // and spoils one part.
    CCreatureFileHeader h;
    {
        CByteReader reader(goodBytes);
        ASSERT_TRUE(h.Read(reader));
    }
    // Holds the change to make and what should survive it: the counts of known spells, memorized
    // spells and effects, and whether the sword is there.
    struct Case {
        const char* what;
        std::function<void(SCreatureFile&)> change;
        int known, memorized, effects;
        bool sword;
    };
    // A table that does not fit is dropped whole: with an effects count of 2 and one effect
    // present, none is loaded. For the overflow case, 0x10000001 records of 16 bytes come to
    // 0x100000010, which in 32 bits wraps to 16, the size of one valid record, so the size must be
    // computed in a wider type.
    const Case cases[] = {
        {"known spells past the end", [&](SCreatureFile& f) { f.m_header.m_knownSpellsOffset = 100000; }, 0, 1, 1, true},
        {"memorization count whose product overflows 32 bits",
         [&](SCreatureFile& f) { f.m_header.m_memorizationCount = 0x10000001; }, 1, 0, 1, true},
        {"items count of all ones", [&](SCreatureFile& f) { f.m_header.m_itemsCount = 0xFFFFFFFF; }, 1, 1, 1, false},
        {"effects count past the end", [&](SCreatureFile& f) { f.m_header.m_effectsCount = 2; }, 1, 1, 0, true},
        {"slot table past the end", [&](SCreatureFile& f) { f.m_header.m_itemSlotsOffset = 0xFFFFFFF0; }, 1, 1, 1, false},
        {"memorized indexes out of range", [&](SCreatureFile& f) { f.m_memorization[0].m_firstMemorized = 5; }, 1, 0, 1,
         true},
        {"levels without a list",
         [&](SCreatureFile& f) {
             // Priest lists end at level 6, so levels 7 and 9 have nowhere to go. Both tables fit
             // in the file; their entries are skipped one by one.
             f.m_knownSpells[0].m_level = 7;
             f.m_memorization[0].m_level = 9;
         },
         0, 0, 1, true},
    };
    for (const Case& c : cases) {
        SCreatureFile file = good;
        // Makes the writer keep the offsets and counts of the header instead of computing them, or
        // the spoiled values would never reach the image.
        file.m_bKeepTableFields = true;
        // Has to come before the change, which would otherwise be overwritten by the good header.
        file.m_header = h;
        c.change(file);
        // A new capture for each case, so a message from an earlier one cannot satisfy the checks.
        test::LogCapture log;
        CGameSprite* creature = Load(WriteCreatureFileImage(file), "CRAFTED.CRE");
        EXPECT_TRUE(log.Contains("CRAFTED.CRE")) << c.what;
        EXPECT_TRUE(log.Contains("byte offset")) << c.what;
        EXPECT_EQ(creature->m_knownPriestSpells[0].GetCount(), c.known) << c.what;
        EXPECT_EQ(creature->m_memorizedPriestSpells[0].GetCount(), c.memorized) << c.what;
        EXPECT_EQ(creature->m_timedEffects.GetCount(), size_t(c.effects)) << c.what;
        EXPECT_EQ(ItemIn(*creature, 3), c.sword ? "SWORD" : "") << c.what;
        // The fists, the hit points and the successful load show that a bad table does not stop
        // the rest of the creature from loading.
        EXPECT_EQ(ItemIn(*creature, 15), "FIST") << c.what;
        EXPECT_EQ(creature->GetStoredHitPoints(), 12) << c.what;
    }
}

TEST_F(CreatureTables, SlotEntriesPastTheItemsOrTheTableAreEmpty) {
    Start();
    g_nEngineMode = 1;
    SCreatureFile file = Plain();
    // Position 3 is the last one the shortened table covers, so the sword there tests the
    // boundary.
    file.m_header.m_storedStats.m_nItemSlotCount = 5;  // 4 entries: positions 0-3 only
    file.Item(3, "SWORD");
    // The file has one item record, number 0, so an entry of 7 must leave the slot empty and not
    // read past the items.
    file.m_slots.m_entries[0] = 7;  // no record 7
    CGameSprite* creature = Load(WriteCreatureFileImage(file));
    EXPECT_EQ(ItemIn(*creature, 3), "SWORD");
    EXPECT_EQ(ItemIn(*creature, 0), "");
    // Position 11 lies past the file's table: the backpack reads nothing from it.
    EXPECT_EQ(ItemIn(*creature, 11), "");
}

// The loader gives these creatures fists, but outside mode 3 they are not written. In mode 3 a
// single fist goes out in the entry of slot 14, though two slots hold one.
TEST_F(CreatureTables, FistOnlyCreaturesWriteNoRecordsOutsideMode3AndTheFistAtGroup13InMode3) {
    Start();
    for (int mode : {1, 3}) {
        g_nEngineMode = mode;
        CGameSprite* creature = Load(WriteCreatureFileImage(Plain()));
        EXPECT_EQ(ItemIn(*creature, 15), "FIST");
        EXPECT_EQ(ItemIn(*creature, 16), "FIST");  // both fist slots hold one
        const std::vector<uint8_t> written = Written(*creature, 1);
        CByteReader reader(written);
        CCreatureFileHeader header;
        ASSERT_TRUE(header.Read(reader));
        // The position comes from the header, so the table is found wherever the writer placed it.
        reader.Seek(header.m_itemSlotsOffset);
        CCreatureItemSlotTable slots;
        ASSERT_TRUE(slots.Read(reader, kTotal - 1));
        // The count is that of the records written, whatever the number of fist slots.
        EXPECT_EQ(header.m_itemsCount, mode == 3 ? 1u : 0u) << mode;
        // The expected 0 is the number of the first and only record; 0xFFFF marks an entry without
        // an item.
        for (int position = 0; position < kTotal - 1; ++position)
            EXPECT_EQ(slots.m_entries[size_t(position)], mode == 3 && position == 14 ? 0 : 0xFFFF) << position;
    }
}

TEST_F(CreatureTables, Mode3WritingKeepsTheItemOfGroup13sFirstSlot) {
    Start();
    g_nEngineMode = 3;
    CGameSprite* creature = Load(WriteCreatureFileImage(Plain()));
    auto* sword = new CItemInstance();
    sword->ConstructFromRecord(CResourceName("SWORD"), 0, 0, 0, 0, 0);
    // The inventory owns the sword from here. The plain pointer is kept to check below that the
    // very same object is still in the slot.
    creature->m_inventory[14].reset(sword);
    // The image is not needed. What counts is that writing, which uses slot 14's entry for the
    // fist in this mode, does not disturb the creature's own slots.
    Written(*creature, 1);
    EXPECT_EQ(creature->GetItemInSlot(14), sword);
    EXPECT_EQ(ItemIn(*creature, 15), "FIST");
}

TEST_F(CreatureTables, NoRecordsGiveDefaultFistsAndClass20ItsLevelsFists) {
    Start();
    g_nEngineMode = 1;
    CGameSprite* plain = Load(WriteCreatureFileImage(Plain()));
    EXPECT_EQ(plain->m_inventory.m_selectedWeaponSlot, 15);
    EXPECT_EQ(plain->m_inventory.m_selectedAbility, 0);
    SCreatureFile monk = Plain();
    // The fourth identity value is the class. Class 20 takes its fists from MONKFIST.2da, where
    // MONKF2 is row 2, and both fist slots get it.
    monk.Identity(128, 1, 1, 20, 0, 1, 0x11).Level(2, 10);
    CGameSprite* creature = Load(WriteCreatureFileImage(monk));
    EXPECT_EQ(ItemIn(*creature, 15), "MONKF2");
    EXPECT_EQ(ItemIn(*creature, 16), "MONKF2");
    EXPECT_EQ(creature->m_inventory.m_selectedWeaponSlot, 15);
}

// The stored number is relative to a group. From 0 it counts quick weapons, so 2 is slot 3 + 2 =
// 5; 0xFFFF is -1, group 13's slot 14; 0xFFFE is -2, quiver position 1, slot 8. If the named slot
// is empty, the fists in 15 are selected.
TEST_F(CreatureTables, Mode3StoredSelectionsOfACreatureThatIsNoCompanion) {
    Start();
    g_nEngineMode = 3;
    struct Case {
        const char* what;
        uint16_t stored;
        bool weapon, override_;
        int want;
    };
    const Case cases[] = {
        {"weapon 2 held", 2, true, false, 5},        {"weapon 2 empty", 2, false, false, 15},
        {"-1 with group 13 held", 0xFFFF, false, true, 14}, {"-1 without", 0xFFFF, true, false, 15},
        {"quiver -2 is position 1", 0xFFFE, false, false, 15}, {"fist", 1000, true, true, 15},
    };
    for (const Case& c : cases) {
        SCreatureFile file = Plain();
        // The items are optional so that the same stored number can be tried with its slot filled
        // and empty.
        if (c.weapon) file.Item(5, "SWORD");
        if (c.override_) file.Item(14, "SWORD");
        file.SelectedWeapon(c.stored, 0);
        CGameSprite* creature = Load(WriteCreatureFileImage(file));
        EXPECT_EQ(creature->m_inventory.m_selectedWeaponSlot, c.want) << c.what;
    }
    // Written back, the selection keeps its encoding.
    SCreatureFile file = Plain();
    // Slot 5 is turned back into 2 when written, so the number must not be saved as an absolute
    // slot.
    file.Item(5, "SWORD").SelectedWeapon(2, 0);
    const std::vector<uint8_t> written = Written(*Load(WriteCreatureFileImage(file)), 1);
    CByteReader reader(written);
    CCreatureFileHeader header;
    ASSERT_TRUE(header.Read(reader));
    reader.Seek(header.m_itemSlotsOffset);
    CCreatureItemSlotTable slots;
    ASSERT_TRUE(slots.Read(reader, kTotal - 1));
    EXPECT_EQ(slots.m_selectedWeapon, 2);
}

// In mode 1 a stored weapon choice is not kept: the sword in slot 5 is held, yet slot 15 is
// selected. An item in slot 14 moves to 15 and takes the place of the default fist.
TEST_F(CreatureTables, OutsideMode3Group13sFirstItemBecomesTheFistAndTheFistIsSelected) {
    Start();
    g_nEngineMode = 1;
    SCreatureFile file = Plain();
    file.Item(5, "SWORD").SelectedWeapon(2, 0);
    CGameSprite* plain = Load(WriteCreatureFileImage(file));
    EXPECT_EQ(plain->m_inventory.m_selectedWeaponSlot, 15);
    EXPECT_EQ(plain->m_inventory.m_selectedAbility, 0);
    // The value 0xFFFF names slot 14, the very slot whose item is moved while loading.
    file.Item(14, "SWORD").SelectedWeapon(0xFFFF, 0);
    CGameSprite* moved = Load(WriteCreatureFileImage(file));
    EXPECT_EQ(ItemIn(*moved, 15), "SWORD");
    EXPECT_EQ(ItemIn(*moved, 14), "");
    // The selection followed the item it named.
    EXPECT_EQ(moved->m_inventory.m_selectedWeaponSlot, 15);
}

TEST_F(CreatureTables, ATreasureTableFillsTheFirstFreeSlotsOfGroups11To13) {
    Start();
    g_nEngineMode = 1;
    SCreatureFile file = Plain();
    // The item in slot 9 has the name of a table and not of an item. Slot 10 is filled in advance,
    // so the treasure has to go round it.
    file.Item(10, "SWORD").Item(9, "T2LOOT");
    CGameSprite* creature = Load(WriteCreatureFileImage(file));
    // The three rows take slots 9, 11 and 12 in turn, the free ones in order.
    EXPECT_EQ(ItemIn(*creature, 9), "GEM");  // the slot that named the table is free again
    EXPECT_EQ(ItemIn(*creature, 10), "SWORD");
    EXPECT_EQ(ItemIn(*creature, 11), "GEM");
    EXPECT_EQ(ItemIn(*creature, 12), "SWORD");
    // The count of 4 belongs to the second row, so the two gems kept their order and were not
    // merged.
    EXPECT_EQ(creature->GetItemInSlot(11)->GetRawUsage(0), 4);
}

// A copy has its own id and no area; it leaves behind the gold and the items outside the weapon
// slots (the fists here) that may not be handed on, and marks the rest when asked.
TEST_F(CreatureTables, ACloneLeavesTheGoldAndTheUndroppableItemsBehindAndMarksTheRest) {
    SItemFile droppable;
    droppable.m_header.m_nItemType = 34;
    // Flag 0x4 in the item's header lets it be dropped. The sword lacks it, which is why the copy
    // loses the sword.
    droppable.m_header.m_dwFlags = 0x4;
    const std::vector<uint8_t> bytes = WriteItemFile(droppable);
    Install("override/PEARL.itm", std::string(bytes.begin(), bytes.end()));
    Start();
    g_nEngineMode = 1;
    SCreatureFile file = Plain();
    // The second pearl carries 0x8 itself, the same mark the copy puts on what it keeps, and so it
    // is left behind although its type may be dropped.
    file.Item(3, "SWORD").Item(11, "PEARL").Item(12, "PEARL", 0, 0x8);
    file.m_header.m_storedStats.m_nGold = 40;
    file.m_header.m_storedStats.m_nFlags |= 0x800;
    CGameSprite* original = Load(WriteCreatureFileImage(file));
    original->m_dialog = CResourceName("TESKD");
    ASSERT_EQ(ItemIn(*original, 15), "FIST");

    // With these arguments the copy is stripped and the remaining items are marked. The second
    // call, with both reversed, keeps the gold and the items and marks nothing.
    CGameSprite* clone = original->Clone(true, false, 0, 0);
    ASSERT_NE(clone, nullptr);
    EXPECT_NE(clone->m_id, original->m_id);
    // The copy can be found by its new id, so it is registered like other creatures.
    EXPECT_EQ(FindCreatureById(clone->m_id), clone);
    EXPECT_EQ(clone->m_pArea, nullptr);
    EXPECT_EQ(clone->m_bIsClone, 1);
    EXPECT_EQ(clone->m_resRef, original->m_resRef);
    EXPECT_EQ(clone->GetStoredFlags() & 0x800, 0u);
    EXPECT_FALSE(clone->m_dialog.IsSet());
    EXPECT_EQ(clone->m_storedStats.m_nGold, 0u);
    EXPECT_EQ(ItemIn(*clone, 3), "") << "not droppable";
    EXPECT_EQ(ItemIn(*clone, 12), "") << "already marked";
    ASSERT_EQ(ItemIn(*clone, 11), "PEARL");
    EXPECT_NE(clone->GetItemInSlot(11)->m_dwFlags & 0x8, 0u);
    ASSERT_EQ(ItemIn(*clone, 15), "FIST") << "the weapon slots keep theirs";
    // The fist is kept but not marked: the weapon slots are exempt from both steps.
    EXPECT_EQ(clone->GetItemInSlot(15)->m_dwFlags & 0x8, 0u);
    // The original is untouched.
    EXPECT_EQ(ItemIn(*original, 3), "SWORD");
    // Shows that stripping worked on the copy's own statistics and items.
    EXPECT_EQ(original->m_storedStats.m_nGold, 40u);

    CGameSprite* keeping = original->Clone(false, true, 0, 0);
    ASSERT_NE(keeping, nullptr);
    EXPECT_EQ(keeping->m_storedStats.m_nGold, 40u);
    EXPECT_EQ(ItemIn(*keeping, 3), "SWORD");
    EXPECT_EQ(keeping->GetItemInSlot(11)->m_dwFlags & 0x8, 0u);
}

TEST_F(CreatureTables, DifficultyAppliedThenRemovedRestoresTheStoredStatistics) {
    Start();
    // The bonuses for experience and gold have options of their own; both are on, since the checks
    // expect both values to change.
    Game().m_options.m_bNightmareBonusXP = 1;
    Game().m_options.m_bNightmareBonusGold = 1;
    struct Case {
        uint8_t ea;
        int16_t hp;
        int16_t applied;
        int16_t restored;
    };
    // Allegiance 2 gets twice the hit points plus 20, allegiance 255 three times plus 80, capped
    // at 32767. Removal undoes this with whole-number division: 16374 would become 32768, is cut
    // to 32767 and returns as (32767 - 20) / 2 = 16373. Values that hit the cap therefore do not
    // come back exactly.
    const Case cases[] = {
        {2, 1, 22, 1},          {2, 16373, 32766, 16373}, {2, 16374, 32767, 16373}, {2, 20000, 32767, 16373},
        {255, 1, 83, 1},        {255, 10895, 32765, 10895}, {255, 11000, 32767, 10895}, {255, 0, 80, 0},
    };
    for (const Case& c : cases) {
        CGameSprite creature;
        creature.m_storedSpecifier.m_EA = c.ea;
        CCreatureBaseStats& s = creature.m_storedStats;
        // Both fields start equal, so the checks show that the current and the greatest hit points
        // are raised by the same rule.
        s.m_nHitPoints = s.m_nMaxHitPoints = c.hp;
        s.m_nXPValue = 500;
        s.m_nGold = 10;
        s.m_nLevel1 = 12;
        // An unused second level of 0 must stay 0, and not be raised with the first.
        s.m_nLevel2 = 0;
        s.m_nTHAC0 = 18;
        s.m_nSaveVsSpell = 255;
        creature.ApplyDifficultyModifiers();
        EXPECT_EQ(s.m_bDifficultyApplied, 1);
        EXPECT_EQ(s.m_nHitPoints, c.applied) << int(c.ea) << " " << c.hp;
        EXPECT_EQ(s.m_nMaxHitPoints, c.applied) << int(c.ea) << " " << c.hp;
        EXPECT_EQ(s.m_nXPValue, 2000u);
        EXPECT_EQ(s.m_nGold, 85u);
        EXPECT_EQ(s.m_nLevel1, 24);
        EXPECT_EQ(s.m_nLevel2, 0);
        EXPECT_EQ(s.m_nTHAC0, 13);
        // A bonus of 1 on 255 gives 256, which a byte stores as 0. Removal takes it back to 255,
        // so the wrap does no lasting harm.
        EXPECT_EQ(s.m_nSaveVsSpell, 0);  // bytes wrap
        creature.RemoveDifficultyModifiers();
        EXPECT_EQ(s.m_bDifficultyApplied, 0);
        EXPECT_EQ(s.m_nHitPoints, c.restored) << int(c.ea) << " " << c.hp;
        EXPECT_EQ(s.m_nXPValue, 500u);
        EXPECT_EQ(s.m_nGold, 10u);
        EXPECT_EQ(s.m_nLevel1, 12);
        EXPECT_EQ(s.m_nTHAC0, 18);
        EXPECT_EQ(s.m_nSaveVsSpell, 255);
    }
    // Removal leaves experience of 500 or less and a level of exactly 12.
    CGameSprite low;
    low.m_storedStats.m_nXPValue = 500;
    low.m_storedStats.m_nLevel1 = 12;
    low.RemoveDifficultyModifiers();
    EXPECT_EQ(low.m_storedStats.m_nXPValue, 500u);
    EXPECT_EQ(low.m_storedStats.m_nLevel1, 12);
}

TEST_F(CreatureTables, TheLoaderAppliesOrRemovesTheModifiersByTheOption) {
    Start();
    g_nEngineMode = 1;
    // The stored state, the option and the expected result. The input mark says whether the saved
    // hit points already include the bonus.
    struct Case {
        const char* what;
        bool option;
        uint8_t ea;
        uint32_t xpValue, flags;
        uint8_t applied;
        int16_t hp;
        int16_t want;
        uint8_t wantApplied;
    };
    // A raised creature is not raised twice, and switching the option off does not lower it. One
    // that no longer qualifies is lowered: (40 - 20) / 2 = 10. Flag 0x400000 exempts a creature,
    // and so does having 0 hit points, which the modifiers alone would turn into 80.
    const Case cases[] = {
        {"hostile, on", true, 255, 100, 0, 0, 10, 110, 1},
        {"ally 2 without xp, on", true, 2, 0, 0, 0, 10, 10, 0},
        {"neutral 5, on", true, 5, 100, 0, 0, 10, 40, 1},
        {"never applied", true, 255, 100, 0x400000, 0, 10, 10, 0},
        {"applied, option off", false, 255, 100, 0, 1, 110, 110, 1},
        {"applied, no longer qualifies", true, 2, 100, 0, 1, 40, 10, 0},
        {"dead: left alone", true, 255, 100, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // The loader reads the option, so it has to be set before the creature is loaded.
        Game().m_options.m_bNightmareMode = c.option;
        SCreatureFile file = Plain();
        file.Identity(c.ea, 1, 1, 2, 0, 1, 0x11).HitPoints(c.hp, c.hp);
        file.m_header.m_storedStats.m_nXPValue = c.xpValue;
        file.m_header.m_storedStats.m_nFlags = c.flags;
        file.m_header.m_storedStats.m_bDifficultyApplied = c.applied;
        CGameSprite* creature = Load(WriteCreatureFileImage(file));
        EXPECT_EQ(creature->m_storedStats.m_bDifficultyApplied, c.wantApplied) << c.what;
        // Loading may add a constitution bonus to the stored hit points, so it is taken off to
        // compare the difficulty rule alone.
        EXPECT_EQ(creature->m_storedStats.m_nHitPoints - creature->m_conHitPoints, c.want) << c.what;
    }
}

TEST_F(CreatureTables, TheActorRecordClampsThePlaceAndCarriesASavedImage) {
    Start();
    g_nEngineMode = 1;
    CGameArea* area = NewArea(0, "AR0200");
    // The place may lie up to 100 outside the area: 900 becomes 640 + 100 = 740, and -300 becomes
    // -100.
    area->m_cViewport.m_nAreaWidth = 640;
    area->m_cViewport.m_nAreaHeight = 480;
    CGameSprite* creature = Load(WriteCreatureFileImage(Plain()));
    creature->SetResRef(CResourceName("GUARD"));
    creature->m_pArea = area;
    creature->m_pos = {900, -300};
    creature->m_activeHours = 0x000001;  // hour 0 only: stored rotated into bit 23
    // The removal time is counted in ticks and stored in seconds; at 15 ticks a second 150 becomes
    // 10.
    creature->m_removalTime = 150;
    creature->m_talkCount = 4;
    creature->m_storedStats.m_nFlags = 0x80000000u;
    CAreaActorRecord record;
    std::vector<uint8_t> image;
    // Besides filling the record and the image, this call changes the creature: its position is
    // clamped and the top flag bit cleared.
    creature->BuildCreatureImage(record, image);
    EXPECT_EQ(creature->m_pos.x, 740);
    EXPECT_EQ(creature->m_pos.y, -100);
    EXPECT_EQ(creature->m_storedStats.m_nFlags, 0u);
    // A creature with its own saved image has the first letter of its resource replaced by an
    // asterisk, and the letter is kept apart so that the name can be put together again.
    EXPECT_EQ(record.m_cResourceLetter, 'G');
    EXPECT_EQ(record.m_creature.View(), "*UARD");
    EXPECT_EQ(record.m_nDataSize, image.size());
    // The image is placed directly after the record, so its offset is the record's size. It has to
    // be set before the record is written.
    record.m_nDataOffset = CAreaActorRecord::kSize;
    CByteWriter writer;
    record.Write(writer);
    writer.Bytes(image);

    if (!test::HavePython()) GTEST_SKIP() << "python3 missing";
    const auto f = Decode("actor", writer.Data());
    EXPECT_EQ(At(f, "x"), "740");
    // The script prints the coordinate without a sign, so -100 reads as 65536 - 100 = 65436.
    EXPECT_EQ(At(f, "y"), std::to_string(uint16_t(-100)));
    EXPECT_EQ(At(f, "letter"), "G");
    EXPECT_EQ(At(f, "resource"), "*UARD");
    EXPECT_EQ(At(f, "hours"), std::to_string(1u << 23));
    EXPECT_EQ(At(f, "removal_seconds"), "10");
    EXPECT_EQ(At(f, "talk_count"), "4");
    EXPECT_EQ(At(f, "name"), "Tesk Harrow");
    EXPECT_EQ(At(f, "image_signature"), "CRE V1.0");
}

TEST_F(CreatureTables, TheIdentityRecordCarriesTheResourceLetterOrTheCopysIds) {
    Start();
    CGameArea* area = NewArea(0, "AR0100");
    CGameSprite* creature = Load(WriteCreatureFileImage(Plain()));
    creature->m_resRef = CResourceName("*TESK");
    // The name starts with an asterisk, so the kept letter takes its place in the record: *TESK is
    // sent as QTESK.
    creature->m_resRefLetter = 'Q';
    creature->m_pArea = area;
    creature->m_pos = {301, 402};
    creature->m_storedSpecifier.m_EA = 200;
    std::vector<uint8_t> record;
    creature->BuildIdentityRecord(record);
    // Two names come first, each after its length, then x and y in four bytes, lowest first, and
    // the allegiance. So 301 is 45, 1, 0, 0 because 45 + 256 = 301.
    const std::vector<uint8_t> expected = {5,   'Q', 'T', 'E', 'S', 'K', 6, 'A', 'R', '0', '1', '0', '0',
                                           45,  1,   0,   0,   146, 1,   0, 0,   200};
    EXPECT_EQ(record, expected);

    CGameSprite* original = NewCreature();
    original->m_ownerPlayerId = 3;
    original->m_ownerObjectId = 77;
    creature->m_bIsClone = 1;
    // The ids in the record are the original's, found through this id, and not those of the copy.
    creature->m_copiedCreatureId = original->m_id;
    creature->BuildIdentityRecord(record);
    // The marker and two four-byte ids take 9 bytes, the area with its length 7, and the place and
    // allegiance 9, which makes 25. The buffer still held the first record, so this also shows
    // that it is replaced and not added to.
    ASSERT_EQ(record.size(), 8 + 6 + 11u);
    // The marker stands where the length of the name would be. Resource names are at most 8 long,
    // so the two forms cannot be confused.
    EXPECT_EQ(record[0], 0xFF);
    EXPECT_EQ(record[1], 3);
    EXPECT_EQ(record[5], 77);

    if (!test::HavePython()) GTEST_SKIP() << "python3 missing";
    const auto f = Decode("identity", record);
    EXPECT_EQ(At(f, "owner"), "3");
    EXPECT_EQ(At(f, "remote"), "77");
    EXPECT_EQ(At(f, "area"), "AR0100");
    EXPECT_EQ(At(f, "x"), "301");
    EXPECT_EQ(At(f, "ea"), "200");
    EXPECT_EQ(At(f, "length"), At(f, "expected_length"));
}

TEST_F(CreatureTables, RebuildingFromDataReconcilesTheConstitutionBonusAndMarksTheDead) {
    Start();
    g_nEngineMode = 1;
    struct Case {
        const char* what;
        int32_t heldBonus;
        int16_t hitPoints;
        uint32_t state;
        int16_t wantHitPoints, wantMax;
        bool wantDead;
    };
    // Without a constitution table the rules give a bonus of 0.
    const Case cases[] = {
        {"same bonus", 0, 12, 0, 12, 12, false},
        {"held bonus above the rules'", 3, 12, 0, 12, 9, false},
        {"held bonus below the rules'", -2, 12, 0, 14, 14, false},
        {"below, dead: no hit points", -2, 12, 0x800, 0, 14, true},
        {"no hit points, not down: dead", 0, 0, 0, 0, 12, true},
        {"no hit points, frozen: spared", 0, 0, 0x40, 0, 12, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SCreatureFile other = Plain();
        other.HitPoints(c.hitPoints, 12).StateFlags(c.state);
        other.m_header.SetScriptName("Rebuilt One");
        SCreatureFile first = Plain();
        first.Item(5, "SWORD");
        // The creature starts with a sword and another name, so both can be seen to go when the
        // new data replace them.
        CGameSprite* creature = Load(WriteCreatureFileImage(first));
        creature->SetResRef(CResourceName("TESK"));
        // Set directly, since the rules here never give a bonus. It stands for one gained under
        // different conditions.
        creature->m_conHitPoints = c.heldBonus;
        creature->ReinitializeFromData(WriteCreatureFileImage(other));
        // The creature no longer matches a file of its own, so its resource name is cleared.
        EXPECT_FALSE(creature->m_resRef.IsSet());
        EXPECT_EQ(creature->m_conHitPoints, 0);
        EXPECT_EQ(creature->m_storedStats.m_nHitPoints, c.wantHitPoints);
        EXPECT_EQ(creature->m_storedStats.m_nMaxHitPoints, c.wantMax);
        // The derived statistics are checked too, because a rebuild that updated only the stored
        // ones would leave the game using old values.
        EXPECT_EQ(creature->m_derivedStats->m_nMaxHitPoints, c.wantMax);
        EXPECT_EQ((creature->m_storedStats.m_nStateFlags & 0x800) != 0, c.wantDead);
        EXPECT_EQ((creature->m_derivedStats->m_dwStateFlags & 0x800) != 0, c.wantDead);
        EXPECT_STREQ(creature->m_scriptName.c_str(), "Rebuilt One");
        // The old items went; the first fist is selected.
        EXPECT_EQ(ItemIn(*creature, 5), "");
        EXPECT_EQ(creature->m_inventory.m_selectedWeaponSlot, 15);
    }
    // Data that do not hold together change nothing.
    CGameSprite* creature = Load(WriteCreatureFileImage(Plain()));
    test::LogCapture log;
    // One hundred zero bytes are too short and have no signature, so the data must be refused
    // before anything in the creature is touched.
    creature->ReinitializeFromData(std::vector<uint8_t>(100, 0));
    EXPECT_EQ(creature->m_storedStats.m_nHitPoints, 12);
    EXPECT_TRUE(log.Contains("offset"));
}

TEST_F(CreatureTables, TheSelectedAmmunitionPutsOnItsLauncherAndUnequippingAllTakesThemOff) {
    // Both items add one equipped effect when worn; the arrows need a bow.
    CEffectBlock worn;
    InitEffectRecord(worn, 113);  // a class that keeps it
    // Timing 2 lasts as long as the item is worn, so the effect has to appear and vanish with it.
    worn.m_nTiming = 2;
    SItemFile bow;
    bow.m_header.m_nItemType = 15;
    CItemAbility shoot;
    shoot.m_nType = 4;
    bow.m_abilities.push_back(shoot);
    bow.m_headerEffects.push_back(worn);
    const std::vector<uint8_t> bowBytes = WriteItemFile(bow);
    Install("override/BOW.itm", std::string(bowBytes.begin(), bowBytes.end()));
    SItemFile arrows;
    arrows.m_header.m_nItemType = 5;
    CItemAbility fire;
    fire.m_nType = 2;
    fire.m_nLauncherRequired = 1;
    arrows.m_abilities.push_back(fire);
    arrows.m_headerEffects.push_back(worn);
    const std::vector<uint8_t> arrowBytes = WriteItemFile(arrows);
    Install("override/ARROWS.itm", std::string(arrowBytes.begin(), arrowBytes.end()));
    Start();
    g_nEngineMode = 3;
    // Counts the worn effects that came from the named item. A count shows an effect applied
    // twice, which a yes or no would hide.
    const auto equipped = [](const CGameSprite& creature, const char* name) {
        int n = 0;
        for (const CActiveEffect* e : creature.m_equippedEffects.GetEffects())
            if (e->m_body.m_sourceResource == CResourceName(name)) ++n;
        return n;
    };

    SCreatureFile file = Plain();
    // The stored 0xFFFE is -2, the second quiver position, slot 7 + 1 = 8. The file selects the
    // arrows and never mentions the bow.
    file.Item(3, "BOW").Item(8, "ARROWS").SelectedWeapon(0xFFFE, 0);
    CGameSprite* creature = Load(WriteCreatureFileImage(file));
    ASSERT_EQ(creature->m_inventory.m_selectedWeaponSlot, 8);
    // The item hands out its ability as raw bytes, so it is decoded before being passed on.
    const CItemAbility ability = CItemAbility::FromBytes(creature->GetItemInSlot(8)->GetAbility(0));
    int slot = -1;
    EXPECT_EQ(creature->GetLauncher(&ability, slot), creature->GetItemInSlot(3));
    // The slot is a second result beside the item, and it is set to -1 when there is no launcher.
    EXPECT_EQ(slot, 3);
    EXPECT_EQ(equipped(*creature, "BOW"), 1);
    EXPECT_EQ(equipped(*creature, "ARROWS"), 1);

    // Keeping the effects only takes the looks off; otherwise both go, and come back once.
    creature->UnequipAllItems(true);
    EXPECT_EQ(equipped(*creature, "BOW"), 1);
    creature->UnequipAllItems(false);
    EXPECT_EQ(equipped(*creature, "BOW"), 0);
    EXPECT_EQ(equipped(*creature, "ARROWS"), 0);
    // Puts the selected weapon and its launcher back on. The counts of 1 show that effects removed
    // before are added again once and not piled up.
    creature->UpdateEquippedAppearance(false);
    EXPECT_EQ(equipped(*creature, "BOW"), 1);
    EXPECT_EQ(equipped(*creature, "ARROWS"), 1);

    // A melee ability needs no launcher; nor does a missing one.
    CItemAbility melee;
    melee.m_nType = 1;
    EXPECT_EQ(creature->GetLauncher(&melee, slot), nullptr);
    EXPECT_EQ(slot, -1);
    EXPECT_EQ(creature->GetLauncher(nullptr, slot), nullptr);
}

}  // namespace

namespace {

using SampleCreature = test::SampleInstallationTest;

TEST_F(SampleCreature, TheSampleCreatureLoadsAndItsImageLoadsToTheSameStatistics) {
    CResource* resource = dimmFindResource(CResourceName("SMPLWALK"), 1009, false);
    ASSERT_NE(resource, nullptr);
    // The data pointer and the size used below are read after this has succeeded.
    ASSERT_TRUE(resource->Demand());
    // A view of the resource's own bytes, not a copy, so the resource has to stay loaded while the
    // creature is read from it.
    const std::span<const uint8_t> data(resource->m_pData, size_t(resource->m_nSize));
    CGameSprite creature;
    ASSERT_TRUE(creature.LoadFromCreatureData(data, 0, "SMPLWALK.CRE"));
    EXPECT_EQ(creature.m_storedStats.m_nNameStrRef, 320u);
    EXPECT_EQ(creature.GetAnimationId() & 0xF000, 0xF000);
    std::vector<uint8_t> image;
    int16_t facing = 0;
    creature.WriteCreatureFile(image, facing, 1);
    // A second creature reads the image, so nothing the first one still holds in memory can make
    // up for something missing from the file.
    CGameSprite again;
    ASSERT_TRUE(again.LoadFromCreatureData(image, 0, "SMPLWALK image"));
    // Compares the stored statistics as a whole. The tables are not compared here.
    EXPECT_TRUE(again.m_storedStats == creature.m_storedStats);
}

}  // namespace
