// The creature file's header: the writer against the independent script, the engine's reading of
// the script's headers, what loading makes of the stored bytes, damaged data and writing back.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "animation/animation_types.h"
#include "game/game_fixture.h"
#include "creature/cre_header_script.h"
#include "animation/animation_factory.h"
#include "core/app/engine_mode.h"
#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"
#include "core/types/random.h"
#include "creature/game_sprite.h"
#include "rules/creature_stats.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "support/tool_run.h"
#include "writers/creature_writer.h"

namespace {

// Each line is cut at its first space, so a value keeps its own spaces: "script_name Roven Tamm"
// gives "Roven Tamm". A line ending in that space gives an empty value, a line without a space is
// dropped, and a repeated key keeps its last value.
std::map<std::string, std::string> ParseFields(const std::string& text) {
    std::map<std::string, std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const size_t space = line.find(' ');
        if (space != std::string::npos) out[line.substr(0, space)] = line.substr(space + 1);
    }
    return out;
}

// The file path is quoted for the command but the mode is not, so pass a plain word such as
// "decode". A run that prints no fields gives an empty map, which callers have to check for
// themselves.
std::map<std::string, std::string> RunScript(const char* mode, const std::string& file) {
    return ParseFields(
        test::RunOutput("python3 " + test::Quote(CreHeaderScript()) + " " + mode + " " + test::Quote(file)));
}

// The base record for most tests here. The values are picked to show sign, width and order
// mistakes: negative hit points, a strref above 16 bits, an instance id with four different bytes,
// five different functions. The null race script has to come out as an empty name. Several tests
// repeat these numbers as literals, so a change here must be carried there.
SCreatureFile DistinctCreature() {
    SCreatureFile file;
    file.HitPoints(-4, 27).Animation(0x7F3D).Name(0xF00042).StateFlags(0x80).Portraits("ROVEN1S", "ROVEN1L");
    file.Identity(130, 2, 3, 4, 5, 2, 0x22).Level(7, 16).Scripts("OVRA", "CLSB", nullptr, "GENC", "DEFAULTD");
    file.m_header.SetScriptName("Roven Tamm");
    file.m_header.m_dialogue = CResourceName("DROVEN");
    file.m_header.m_instanceID = 0x01020304;
    for (int i = 0; i < 5; ++i) file.m_header.m_functions[i] = uint8_t(10 + i);
    return file;
}

TEST(CreatureFile, TheWritersHeaderDecodesWithTheIndependentLayout) {
    if (!test::HavePython()) GTEST_SKIP() << "python3 missing";
    const std::vector<uint8_t> bytes = WriteCreatureFileImage(DistinctCreature());
    // With no spells, items or effects the image is only the header and the slot table. That is
    // why the decoded item_slots_offset below must be 724, the header's own size.
    ASSERT_EQ(bytes.size(), CCreatureFileHeader::kSize + CCreatureItemSlotTable::Size(38));
    test::TempDir dir;
    const std::string path = dir / "roven.cre";
    ASSERT_TRUE(test::WriteFile(path, std::string(bytes.begin(), bytes.end())));
    const auto f = RunScript("decode", path);
    const std::map<std::string, std::string> expected = {
        {"version", "V1.0"},          {"hit_points", "-4"},          {"max_hit_points", "27"},
        {"animation_id", "32573"},    {"name_strref", "15728706"},   {"state_flags", "128"},
        {"small_portrait", "ROVEN1S"}, {"large_portrait", "ROVEN1L"}, {"ea", "130"},
        {"general", "2"},             {"race", "3"},                 {"class", "4"},
        {"specific", "5"},            {"gender", "2"},               {"alignment", "34"},
        {"functions", "10,11,12,13,14"}, {"instance_id", "16909060"}, {"script_name", "Roven Tamm"},
        {"level1", "7"},              {"con", "16"},                 {"override_script", "OVRA"},
        {"class_script", "CLSB"},     {"race_script", ""},           {"general_script", "GENC"},
        {"default_script", "DEFAULTD"}, {"item_slots_offset", "724"}, {"dialogue", "DROVEN"},
    };
    // Looking the key up with count first keeps a missing field from throwing, so one run reports
    // every field that is absent or differs.
    for (const auto& [key, value] : expected) EXPECT_EQ(f.count(key) ? f.at(key) : "<missing>", value) << key;
}

TEST(CreatureFile, HeadersTheScriptWritesReadWithTheSameValues) {
    if (!test::HavePython()) GTEST_SKIP() << "python3 missing";
    test::TempDir dir;
    const std::string path = dir / "keweli.cre";
    const auto f = RunScript("write", path);
    // Stops here if the script printed nothing, because the f.at calls below throw on a missing
    // key.
    ASSERT_FALSE(f.empty());
    const std::string text = test::ReadFile(path);
    const std::vector<uint8_t> bytes(text.begin(), text.end());
    CByteReader reader(bytes, "KEWELI.CRE");
    CCreatureFileHeader h;
    ASSERT_TRUE(h.Read(reader)) << reader.Error();
    // The reader must stop exactly at the end of the header. A field read too wide or left out
    // would otherwise show only through the values after it.
    EXPECT_EQ(reader.Offset(), CCreatureFileHeader::kSize);
    const CCreatureBaseStats& st = h.m_storedStats;
    EXPECT_EQ(std::to_string(st.m_nHitPoints), f.at("hit_points"));
    EXPECT_EQ(std::to_string(st.m_nMaxHitPoints), f.at("max_hit_points"));
    EXPECT_EQ(std::to_string(st.m_nAnimationId), f.at("animation_id"));
    EXPECT_EQ(std::to_string(st.m_nNameStrRef), f.at("name_strref"));
    EXPECT_EQ(std::to_string(st.m_nFlags), f.at("flags"));
    EXPECT_EQ(std::to_string(st.m_nExtraFlags), f.at("extra_flags"));
    EXPECT_EQ(std::to_string(st.m_nFacingTestValue), f.at("facing_test_value"));
    EXPECT_EQ(std::to_string(st.m_soundSet[99]), f.at("sound_99"));
    EXPECT_EQ(std::to_string(st.m_nCON), f.at("con"));
    EXPECT_EQ(std::to_string(st.m_nKit), f.at("kit"));
    EXPECT_EQ(std::to_string(st.m_nLuck), f.at("luck"));
    EXPECT_EQ(std::to_string(st.m_colors[6]), f.at("color_hair"));
    EXPECT_EQ(std::string(st.m_resLargePortrait.View()), f.at("large_portrait"));
    EXPECT_EQ(std::string(st.m_resDefaultScript.View()), f.at("default_script"));
    EXPECT_EQ(std::to_string(h.m_EA), f.at("ea"));
    EXPECT_EQ(std::to_string(h.m_general), f.at("general"));
    EXPECT_EQ(std::to_string(h.m_class), f.at("class"));
    EXPECT_EQ(std::to_string(h.m_gender), f.at("gender"));
    EXPECT_EQ(std::to_string(h.m_alignment), f.at("alignment"));
    // The cast to an unsigned type makes ids with the top bit set print as positive decimals, to
    // match the script's text.
    EXPECT_EQ(std::to_string(uint32_t(h.m_instanceID)), f.at("instance_id"));
    EXPECT_EQ(std::string(h.m_scriptName), f.at("script_name"));
    EXPECT_EQ(std::to_string(h.m_knownSpellsCount), f.at("known_count"));
    EXPECT_EQ(std::to_string(h.m_memorizationOffset), f.at("memorization_offset"));
    EXPECT_EQ(std::to_string(h.m_itemsOffset), f.at("items_offset"));
    EXPECT_EQ(std::to_string(h.m_effectsOffset), f.at("effects_offset"));
    EXPECT_EQ(std::string(h.m_dialogue.View()), f.at("dialogue"));

    // The same image through the creature.
    CGameSprite creature;
    ASSERT_TRUE(creature.LoadFromCreatureData(bytes, 3, "KEWELI.CRE"));
    EXPECT_EQ(std::to_string(creature.GetStoredHitPoints()), f.at("hit_points"));
    EXPECT_EQ(creature.m_scriptName.c_str(), f.at("script_name"));
    EXPECT_EQ(std::to_string(creature.m_objectSpecifier.m_EA), f.at("ea"));
    EXPECT_EQ(std::string(creature.m_dialog.View()), f.at("dialogue"));
    // 0x20000 drops the cursor-item bit.
    EXPECT_EQ(creature.GetStoredFlags(), std::stoul(f.at("flags")) & ~0x10000u);
}

// A statistic's stored field read and written in place answers what the record's bytes hold, for
// every statistic the record carries and values that pass each field's width and sign.
TEST(CreatureFile, StoredStatisticsInPlaceAgreeWithTheRecordsBytes) {
    // Counts each carried statistic once, on the value 0, which comes first in the list. The check
    // after the loops keeps the test from passing when SetRecordStat refuses nearly every id.
    int carried = 0;
    for (int32_t id = 1; id <= CCreatureStats::kMaxStatId; ++id) {
        for (const int32_t value : {0, 5, 127, 128, 200, 255, 256, -1, -100, 70000, -70000}) {
            SCOPED_TRACE(std::to_string(id) + " " + std::to_string(value));
            // A new creature for each value, so that nothing written for the previous value can
            // hide a failed write.
            CGameSprite creature;
            // Through the record's bytes.
            CByteWriter writer;
            creature.m_storedStats.Write(writer);
            std::vector<uint8_t> bytes = writer.Take();
            // A refusal means the record has no field for this id, so reading in place must refuse
            // too. The break leaves only the loop over values; the next id still runs.
            if (!CCreatureStats::SetRecordStat(bytes, id, value)) {
                int32_t unused = 0;
                EXPECT_FALSE(creature.GetStoredStat(id, unused));
                break;
            }
            int32_t expected = 0;
            // The expected number is read back from the bytes and not taken from value, because a
            // narrow field cannot return everything written to it: 70000 does not fit in 16 bits.
            ASSERT_TRUE(CCreatureStats::GetRecordStat(bytes, id, expected));
            // In place.
            ASSERT_TRUE(creature.SetStoredStat(id, value));
            int32_t got = 0;
            ASSERT_TRUE(creature.GetStoredStat(id, got));
            EXPECT_EQ(got, expected);
            CByteWriter after;
            creature.m_storedStats.Write(after);
            // Comparing the whole record catches a write in place that uses the wrong width and
            // spills into a neighbouring field, which reading the one statistic back would miss.
            EXPECT_EQ(after.Take(), bytes) << "other fields changed";
            if (value == 0) ++carried;
        }
    }
    EXPECT_GT(carried, 40);
}

TEST(CreatureFile, DamagedDataMakeNothingAndNameTheResourceAndOffset) {
    const std::vector<uint8_t> good = WriteCreatureFileImage(DistinctCreature());
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* log;
    };
    // Byte 0 belongs to the signature and byte 7 is the last character of the version, so "V1.0"
    // becomes "V1.1". Both are expected at offset 0 in the log, since the two are reported from
    // the start of the file and not at the differing byte.
    std::vector<uint8_t> signature = good, version = good;
    signature[0] = 'X';
    version[7] = '1';
    // For the shortened images the offset to be logged is where the data ends: 0, 8 and 723. The
    // last one lacks only the final byte of the 724-byte header.
    const Case cases[] = {
        {"empty", {}, "at byte offset 0"},
        {"signature only", std::vector<uint8_t>(good.begin(), good.begin() + 8), "at byte offset 8"},
        {"one byte short", std::vector<uint8_t>(good.begin(), good.begin() + 723), "at byte offset 723"},
        {"other signature", signature, "at byte offset 0"},
        {"other version", version, "at byte offset 0"},
    };
    for (const Case& c : cases) {
        // The capture is made anew for each case, so a message from an earlier case cannot satisfy
        // this one.
        test::LogCapture log;
        CGameSprite creature;
        EXPECT_FALSE(creature.LoadFromCreatureData(c.bytes, 0, "BROKEN.CRE")) << c.what;
        EXPECT_TRUE(log.Contains("BROKEN.CRE")) << c.what;
        EXPECT_TRUE(log.Contains(c.log)) << c.what;
        // The file holds -4 hit points and a script name, so 0 and an empty name show that a
        // failed load leaves no part of the header behind, even when 723 bytes could be read.
        EXPECT_EQ(creature.GetStoredHitPoints(), 0) << c.what;
        EXPECT_EQ(creature.m_scriptName.GetLength(), 0) << c.what;
    }
}

// A type that asks for the back layer's facing rounding.
class ListType2Animation : public test::PlainAnimation {
public:
    using PlainAnimation::PlainAnimation;
    int32_t GetListType() override { return 2; }
    // Only records the facing, so a test can see what loading passed to the animation.
    void SetDirection(int16_t facing) override { m_nGivenFacing = facing; }
    // Starts at -1 because 0 is one of the expected facings; a call that never came would
    // otherwise look like a correct one.
    int16_t m_nGivenFacing = -1;
};

// Saves and restores two pieces of global state, the engine mode and the maker for monster
// animations, so tests can change the mode freely and later tests find both as they were.
class CreatureLoad : public testing::Test {
protected:
    void SetUp() override {
        m_oldMode = g_nEngineMode;
        // SetAnimationTypeMaker hands back the maker it replaces, which TearDown needs. The cast
        // gives the lambda the base pointer as its return type; without it the type would be
        // ListType2Animation*.
        m_oldMaker = SetAnimationTypeMaker(EAnimationType::kMonster, [](uint16_t id, const uint8_t*, uint16_t) {
            return static_cast<CCreatureAnimation*>(new ListType2Animation(id));
        });
    }
    void TearDown() override {
        SetAnimationTypeMaker(EAnimationType::kMonster, m_oldMaker);
        g_nEngineMode = m_oldMode;
    }
    int m_oldMode = 3;
    AnimationTypeMaker m_oldMaker = nullptr;
};

TEST_F(CreatureLoad, ListType2RoundsTheFacingToAQuarter) {
    // The pairs fit (facing + 2) / 4 * 4, wrapped at 16. Facing 2 lies halfway and goes up to 4,
    // 13 gives 15 / 4 * 4 = 12, and 14 gives 16, which wraps to 0.
    const std::pair<int, int> cases[] = {{0, 0}, {1, 0}, {2, 4}, {7, 8}, {9, 8}, {13, 12}, {14, 0}, {15, 0}};
    SCreatureFile file = DistinctCreature();
    file.Animation(0x7F3D);
    const std::vector<uint8_t> bytes = WriteCreatureFileImage(file);
    for (const auto& [facing, rounded] : cases) {
        CGameSprite creature;
        ASSERT_TRUE(creature.LoadFromCreatureData(bytes, facing));
        ASSERT_NE(creature.m_animation.m_pAnimation, nullptr);
        EXPECT_EQ(creature.m_nFacing, rounded) << facing;
        EXPECT_EQ(creature.m_nWantedFacing, rounded) << facing;
        // The cast is unchecked. It relies on SetUp's maker serving the animation id 0x7F3D set in
        // the file.
        EXPECT_EQ(static_cast<ListType2Animation&>(*creature.m_animation.m_pAnimation).m_nGivenFacing, rounded);
    }
}

TEST_F(CreatureLoad, StoredBytesSpecifiersAndBlocks) {
    SCreatureFile file = DistinctCreature();
    // Sets both 0x10000 and 0x20000 over the low bits 0x5. Loading must clear the first and keep
    // the rest, which leaves 0x20005.
    file.m_header.m_storedStats.m_nFlags = 0x30000 | 0x5;
    // This bit must turn on m_bMinHitPoints in mode 3 and have no such effect in mode 1, hence the
    // loop over both modes.
    file.m_header.m_storedStats.m_nExtraFlags = 0x200;
    file.StateFlags(0x800);
    const std::vector<uint8_t> bytes = WriteCreatureFileImage(file);
    for (int mode : {1, 3}) {
        g_nEngineMode = mode;
        CGameSprite creature;
        // Set before loading, because the live specifier must take the creature's own id and not
        // the 0x01020304 stored in the file.
        creature.m_id = 0x00050009;
        // A leftover bonus that loading must clear. If it survived, the check for 0 below would
        // see 99.
        creature.m_bonusStats->m_nMaxHitPoints = 99;
        ASSERT_TRUE(creature.LoadFromCreatureData(bytes, 5));
        EXPECT_EQ(creature.GetStoredFlags(), 0x20005u);
        // This 4 is not the rounded facing, although facing 5 also rounds to 4: the write-back
        // test loads with facing 8 and expects 4 here as well.
        EXPECT_EQ(creature.m_storedStats.m_nFacingTestValue, 4);
        EXPECT_EQ(creature.m_bMinHitPoints, mode == 3 ? 1 : 0);
        EXPECT_EQ(creature.m_bonusStats->m_nMaxHitPoints, 0);
        EXPECT_EQ(creature.m_derivedStats->m_nMaxHitPoints, 27);
        EXPECT_EQ(creature.m_tempStats->m_nMaxHitPoints, 27);
        // Dead: General 3 in the live and the stored specifier; the second keeps the file's.
        EXPECT_EQ(creature.m_objectSpecifier.m_general, 3);
        EXPECT_EQ(creature.m_storedSpecifier.m_general, 3);
        EXPECT_EQ(creature.m_secondSpecifier.m_general, 2);
        EXPECT_EQ(creature.m_objectSpecifier.m_instanceID, 0x00050009);
        EXPECT_EQ(creature.m_objectSpecifier.m_functions[4], 14);
        EXPECT_STREQ(creature.m_objectSpecifier.m_name.c_str(), "Roven Tamm");
        EXPECT_STREQ(creature.m_scriptName.c_str(), "Roven Tamm");
        EXPECT_EQ(creature.m_nFacing, 4);
    }
}

TEST_F(CreatureLoad, WritingBackTakesTheConstitutionBonusOut) {
    const std::vector<uint8_t> bytes = WriteCreatureFileImage(DistinctCreature());
    CGameSprite creature;
    creature.m_id = 0x00070001;
    ASSERT_TRUE(creature.LoadFromCreatureData(bytes, 8));
    // Puts a bonus of 3 into the live values by hand: -4 becomes -1 and 27 becomes 30. The written
    // file must show -4 and 27 again, which the byte comparison with the starting image checks.
    creature.m_conHitPoints = 3;
    creature.SetStoredHitPoints(int16_t(creature.GetStoredHitPoints() + 3));
    creature.SetStoredMaxHitPoints(int16_t(creature.GetStoredMaxHitPoints() + 3));
    std::vector<uint8_t> written;
    int16_t facing = -1;
    creature.WriteCreatureFile(written, facing, 1);
    // Without rules the inventory has its fixed slot count; the table holds one entry fewer.
    const size_t entries = size_t(CGameSprite::kInventorySlots - 1);
    // Unlike the starting image, the written one carries a fixed number of memorization records
    // between the header and the slot table, even though this creature has no spells.
    ASSERT_EQ(written.size(), CCreatureFileHeader::kSize + CGameSprite::kMemorizationRecords * CCreatureSpellSlots::kSize +
                                  CCreatureItemSlotTable::Size(entries));
    EXPECT_EQ(facing, 8);
    // Back byte for byte but for the effect version (1), the facing test value (4 for 0), the
    // engine's slot count and the creature's own id.
    std::vector<uint8_t> expected = bytes;
    expected[0x33] = 1;
    expected[0x95] = 4;
    expected[0x7C] = uint8_t(CGameSprite::kInventorySlots);
    // The id 0x00070001 in little-endian order, lowest byte first.
    const uint8_t id[4] = {0x01, 0x00, 0x07, 0x00};
    std::memcpy(&expected[0x27C], id, 4);
    // Bytes 0x2A0 to 0x2CB are skipped. They hold the offsets and counts of the blocks after the
    // header, which differ because the written file has memorization records and another slot
    // count.
    for (size_t i = 0; i < CCreatureFileHeader::kSize; ++i)
        if (i < 0x2A0 || i >= 0x2CC) EXPECT_EQ(written[i], expected[i]) << "offset " << i;
    EXPECT_EQ(creature.GetStoredHitPoints(), -1);  // the live value keeps the bonus
}

class CreatureColors : public test::GameTest {};

TEST_F(CreatureColors, OutsideMode3ColoursAbove199ComeFromTheRandomColourTable) {
    // The columns are named after the colours they serve, so 200 draws from 10, 11 and 12, and 201
    // from 20, 21 and 22. The ranges do not overlap, which shows up a draw from the wrong column.
    Install("override/RANDCOLR.2da", "2DA V1.0\n0\n   200 201\n0  10  20\n1  11  21\n2  12  22\n");
    Start();
    SCreatureFile file = DistinctCreature();
    // Covers each outcome outside mode 3: 200 and 201 have a column, 255 and 230 are above 199
    // without one and become 0, and 150, 199 and 0 stay as they are.
    const uint8_t colors[7] = {200, 201, 255, 150, 230, 199, 0};
    std::memcpy(file.m_header.m_storedStats.m_colors, colors, 7);
    const std::vector<uint8_t> bytes = WriteCreatureFileImage(file);

    g_nEngineMode = 3;
    CGameSprite kept;
    ASSERT_TRUE(kept.LoadFromCreatureData(bytes, 0));
    EXPECT_EQ(0, std::memcmp(kept.m_colors, colors, 7));

    g_nEngineMode = 1;
    // Seeded after construction, which may draw numbers of its own.
    CGameSprite creature;
    EngineSeed(7);
    test::Lcg lcg(7);
    // Repeats the two draws in the order of the colours, first for 200, then for 201. With draws
    // from 0 to 32767 the row is 1 or 2, never 0: a draw of 20000 gives 40000 >> 15 = 1, plus 1 is
    // row 2, so colour 200 becomes 12.
    const int row0 = ((lcg.Next() * 2) >> 15) + 1, row1 = ((lcg.Next() * 2) >> 15) + 1;
    ASSERT_TRUE(creature.LoadFromCreatureData(bytes, 0));
    const uint8_t expected[7] = {uint8_t(10 + row0), uint8_t(20 + row1), 0, 150, 0, 199, 0};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(creature.m_colors[i], expected[i]) << i;
        EXPECT_EQ(creature.m_storedStats.m_colors[i], expected[i]) << i;
    }
}

// A stored statistic read alone gives what the record written whole holds at its place, for every
// statistic id and for any window of the record's bytes.
TEST(CreatureFile, AStoredStatisticReadAloneMatchesTheWholeRecord) {
    uint8_t pattern[CCreatureBaseStats::kSize];
    // The step 37 is odd, so values repeat only after 256 bytes and neighbours always differ (11,
    // 48, 85 and so on). A read from a wrong nearby offset therefore gives a wrong byte.
    for (size_t i = 0; i < sizeof pattern; ++i) pattern[i] = uint8_t(i * 37 + 11);
    CGameSprite creature;
    ASSERT_TRUE(creature.m_storedStats.FromBytes(pattern));
    const std::array<uint8_t, CCreatureBaseStats::kSize> record = creature.m_storedStats.ToBytes();
    int carried = 0;
    // Runs one id past each end of the range 1 to kMaxStatId, where both ways of reading must
    // agree on whether the statistic exists.
    for (int32_t id = 0; id <= CCreatureStats::kMaxStatId + 1; ++id) {
        // The two start out different, so a pair of reads that report success without storing
        // anything still fails the comparison.
        int32_t whole = -1, alone = -2;
        const bool inWhole = CCreatureStats::GetRecordStat(record, id, whole);
        ASSERT_EQ(creature.GetStoredStat(id, alone), inWhole) << "statistic " << id;
        if (!inWhole) continue;
        ++carried;
        EXPECT_EQ(alone, whole) << "statistic " << id;
    }
    EXPECT_GT(carried, 40);
    // The last window starts three bytes before the end of the record: its first three bytes come
    // from the record and the other three must be zero. The odd offsets try windows that do not
    // start on an even boundary.
    for (size_t offset : {size_t(0), size_t(1), size_t(27), size_t(43), CCreatureBaseStats::kSize - 3}) {
        uint8_t window[6];
        creature.m_storedStats.RecordBytesAt(offset, window);
        for (size_t i = 0; i < sizeof window; ++i)
            EXPECT_EQ(window[i], offset + i < record.size() ? record[offset + i] : 0) << offset << "+" << i;
    }
}

}  // namespace
