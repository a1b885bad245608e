// Descriptions, character sounds, conditional tables, banter and the world tables.
#include <gtest/gtest.h>

#include "rules/rules_fixture.h"

namespace {

using test::RulesTest;

// Each table maps a row to a string reference, and the rule book fetches the text for it from the
// strings given here. A missing row reads the table's default -1, which gives an empty text for a
// stat and leads to the CUSTOM row for a script.
TEST_F(RulesTest, DescriptionsFetchTheirTexts) {
    Strings({{10, "Strength"}, {11, "The intro"}, {12, "Guard title"}, {13, "Guard text"},
             {14, "Custom <script>"}, {15, "Custom text"}});
    Table("StatDesc", "-1", "DESCRIPTION", {"1 10"});
    Table("MoviDesc", "-1", "DESCRIPTION", {"INTRO 11"});
    Table("ScrpDesc", "-1", "TITLE DESCRIPTION", {"GUARD 12 13", "HALF 12 -1", "CUSTOM 14 15"});
    const CRuleBook& rules = Build();
    CTextString text, title, description;
    rules.GetStatDescription(1, text);
    EXPECT_STREQ(text, "Strength");
    // Row 2 is absent. The variable still holds Strength from the call before, so the empty result
    // also shows that old text is cleared.
    rules.GetStatDescription(2, text);
    EXPECT_STREQ(text, "");
    // The row is labelled INTRO, so this lookup has to ignore case.
    rules.GetMovieDescription("intro", text);
    EXPECT_STREQ(text, "The intro");

    rules.GetScriptDescription("GUARD", title, description);
    EXPECT_STREQ(title, "Guard title");
    EXPECT_STREQ(description, "Guard text");
    // One reference of -1, or no row at all (both -1): the custom row, with the script's name.
    rules.GetScriptDescription("HALF", title, description);
    EXPECT_STREQ(title, "Custom HALF");
    EXPECT_STREQ(description, "Custom text");
    rules.GetScriptDescription("mine", title, description);
    EXPECT_STREQ(title, "Custom mine");
}

TEST_F(RulesTest, NumberedRowsOfTheTooltipTable) {
    Table("TOOLTIP", "-1", "1 2 3", {"ROD01 100 200 300"});
    const CRuleBook& rules = Build();
    EXPECT_EQ(rules.GetNumberedRowValue(CResourceName("ROD01"), 0), 100);
    EXPECT_EQ(rules.GetNumberedRowValue(CResourceName("ROD01"), 2), 300);
    // Columns are counted from 0, so index 3 is one past the last; it reads -1, as the absent row
    // ROD02 does.
    EXPECT_EQ(rules.GetNumberedRowValue(CResourceName("ROD01"), 3), -1);
    EXPECT_EQ(rules.GetNumberedRowValue(CResourceName("ROD02"), 0), -1);
}

TEST_F(RulesTest, CharacterSoundsFromTheSoundSetTableOrTheSoundResources) {
    Table("CHARSND", "0", "0 1 2", {"MALE 11 12 13", "FEMALE 21 22 23", "KNIGHT 31 -1 33"});
    // Row 0 returns true with its exclamation mark cut off, row 1 has no mark and returns false.
    // The suffix is also what gets appended to a set name when a sound resource is looked for.
    Table("CSOUND", "*", "SUFFIX", {"0 A!", "1 B", "2 *", "3  C "});
    Raw("HEROB.wav", "RIFF");
    const CRuleBook& rules = Build();

    CTextString suffix;
    EXPECT_TRUE(rules.GetCharacterSoundResRef(suffix, 0));
    EXPECT_STREQ(suffix, "A");
    EXPECT_FALSE(rules.GetCharacterSoundResRef(suffix, 1));
    EXPECT_STREQ(suffix, "B");

    struct SCase {
        const char* set;
        int index;
        int gender;
        uint32_t value;
    };
    // A row of the table answers with its cell, and -1 comes back as 0xFFFFFFFF because the result
    // is unsigned. The name default, in any case, picks its row by gender: 2 reads FEMALE, 0 and 1
    // read MALE, so index 2 gives 23 or 13. HERO has no row and is tried as a sound resource, with
    // 0 for found.
    const SCase cases[] = {
        {"KNIGHT", 0, 1, 31},
        {"KNIGHT", 1, 1, 0xFFFFFFFFu},
        {"default", 2, 2, 23},
        {"DEFAULT", 2, 1, 13},
        {"Default", 0, 0, 11},
        {"HERO", 1, 1, 0},             // HEROB exists
        {"HERO", 0, 1, 0xFFFFFFFFu},   // HEROA does not
        {"HERO", 2, 1, 0xFFFFFFFFu},   // a name ending in "*" never counts
        // A cell's text counts as an occurrence; the cell read, ("0", "31"), is not there.
        {"31", 0, 1, 0},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(rules.GetCharacterSoundValue(c.set, c.index, c.gender), c.value) << c.set << " " << c.index;
}

// Gives its tests a shared table, CHAPTXT. Its SWITCH row says for each column what chooses the
// row to read there, such as the race or the reputation; the result is the cell where that row and
// the column meet.
class ConditionalTest : public RulesTest {
protected:
    void SetUp() override {
        RulesTest::SetUp();
        // Race 2, class 1 and value 9 walk it like this: column 0 reads ELF, 10; column 1 reads
        // MAGE, 20; column 2 reads BAD_REPUTATION, 30; column 3 reads DEFAULT, 4; NONE in column 4
        // adds no number.
        Table("CHAPTXT", "*", "0 1 2 3 4",
              {"SWITCH RACE CLASS REPUTATION DEFAULT NONE", "DEFAULT 1 2 3 4 5", "ELF 10 * * * *",
               "MAGE * 20 * * *", "BAD_REPUTATION * * 30 * *", "GOOD_REPUTATION * * 31 * *",
               "BAD_POWER NONE CHAP1B CHAP2B * *", "GOOD_POWER NONE CHAP1G CHAP2G * *", "SONG 7"});
    }
};

TEST_F(ConditionalTest, ConditionalTextPicksARowPerColumn) {
    const CRuleBook& rules = Build();
    struct SCase {
        int race, classId, value;
        std::vector<int32_t> numbers;
        const char* resource;
    };
    // Between 9 and 10 the value moves from the BAD rows to the GOOD ones, for the number (30 or
    // 31) and for the resource. Race 153 reads the ELF row as race 2 does, and class 7 gets the
    // default value, hence 0.
    const SCase cases[] = {
        {2, 1, 9, {10, 20, 30, 4}, "CHAP1B"},
        {2, 1, 10, {10, 20, 31, 4}, "CHAP1G"},
        // No race row name: the empty row, hence the default value "*", read as 0.
        {0, 1, 10, {0, 20, 31, 4}, "CHAP1G"},
        {153, 7, 3, {10, 0, 30, 4}, "CHAP1B"},
    };
    for (const SCase& c : cases) {
        // Starts as a name that the table does not hold, so a call that left it alone would be
        // noticed.
        CResourceName resource("STALE");
        EXPECT_EQ(rules.SelectConditionalText("CHAPTXT", c.race, c.classId, c.value, resource), c.numbers)
            << c.race << " " << c.classId << " " << c.value;
        EXPECT_STREQ(resource.GetText(), c.resource);
    }
    CResourceName resource("STALE");
    // Without the table the walk yields no numbers and clears the name it was given.
    EXPECT_TRUE(rules.SelectConditionalText("NOTABLE", 1, 1, 1, resource).empty());
    EXPECT_FALSE(resource.IsSet());
    EXPECT_EQ(rules.GetConditionalSong("CHAPTXT"), 7);
    EXPECT_EQ(rules.GetConditionalSong("NOTABLE"), -1);
}

TEST_F(ConditionalTest, AResourceThatStaysNoneBecomesEmpty) {
    // Column 0 gives 5 and column 1 adds nothing. Value 20 selects GOOD_POWER, whose cell is the
    // word NONE; it must not be taken for the name of a resource.
    Table("PLAIN", "*", "0 1", {"SWITCH DEFAULT NONE", "DEFAULT 5", "GOOD_POWER NONE"});
    const CRuleBook& rules = Build();
    CResourceName resource;
    EXPECT_EQ(rules.SelectConditionalText("PLAIN", 1, 1, 20, resource), (std::vector<int32_t>{5}));
    EXPECT_FALSE(resource.IsSet());
}

TEST_F(ConditionalTest, AWalkEndsAtTheTablesLastColumn) {
    // Past its columns every cell of this table reads "DEFAULT", which names a row.
    Table("LOOPING", "DEFAULT", "0 1", {"SWITCH DEFAULT DEFAULT", "DEFAULT 1 2"});
    const CRuleBook& rules = Build();
    CResourceName resource;
    // Columns 0 and 1 give 1 and 2. Index 2 is past the table, so both the switch and the cell
    // read DEFAULT, a text that counts as 0. The walk has to stop there by itself, since no NONE
    // would ever come to end it.
    EXPECT_EQ(rules.SelectConditionalText("LOOPING", 1, 1, 20, resource), (std::vector<int32_t>{1, 2, 0}));
}

TEST_F(ConditionalTest, ConditionalResourcesCollectCellsThatDifferFromTheDefault) {
    const CRuleBook& rules = Build();
    std::vector<CResourceName> list;
    CResourceName resource;
    // Race 2 adds the 10 of ELF, value 12 the 31 of GOOD_REPUTATION, and the DEFAULT column adds
    // 4. The cells are kept as resource names here, not turned into numbers.
    rules.SelectConditionalResources("CHAPTXT", 2, 3, 12, resource, list);
    // No CLERIC row: that column reads the default value and adds nothing.
    ASSERT_EQ(list.size(), 3u);
    EXPECT_STREQ(list[0].GetText(), "10");
    EXPECT_STREQ(list[1].GetText(), "31");
    EXPECT_STREQ(list[2].GetText(), "4");
    EXPECT_STREQ(resource.GetText(), "CHAP1G");

    // A given name is kept through the walk.
    list.clear();
    resource = CResourceName("MINE");
    rules.SelectConditionalResources("CHAPTXT", 2, 3, 12, resource, list);
    EXPECT_STREQ(resource.GetText(), "MINE");

    // Only tables whose default value starts with "*".
    Table("NUMBERS", "0", "0", {"SWITCH DEFAULT", "DEFAULT 7"});
    list.clear();
    resource = CResourceName();
    rules.SelectConditionalResources("NUMBERS", 2, 3, 12, resource, list);
    EXPECT_TRUE(list.empty());
}

TEST_F(RulesTest, BanterBountyAndDonations) {
    // FREQUENCY and SPECIALPROBABILITY come back as written. The delay of -4 is replaced by 150,
    // and with 0 under PROBABILITY the answer is the global g_nBanterProbability, 10 at first and
    // 12 once the test sets it.
    Table("BANTTIMG", "0", "VALUE", {"FREQUENCY 900", "PROBABILITY 0", "REPLAYDELAY -4", "SPECIALPROBABILITY 40"});
    Table("BntyChnc", "0", "VALUE", {"0 5", "1 25"});
    Table("DONARUMR", "0", "CHANCE", {"R 3"});
    const CRuleBook& rules = Build();
    EXPECT_EQ(rules.GetBanterFrequency(), 900);
    EXPECT_EQ(rules.GetBanterProbability(), 10);
    EXPECT_EQ(rules.GetBanterReplayDelay(), 150);
    EXPECT_EQ(rules.GetBanterSpecialProbability(), 40);
    g_nBanterProbability = 12;
    EXPECT_EQ(rules.GetBanterProbability(), 12);
    // The global outlives the fixture, so it goes back to 10 for the tests that run later in the
    // same process.
    g_nBanterProbability = 10;
    EXPECT_EQ(rules.GetBountyChance(1), 25);
    EXPECT_EQ(rules.GetBountyChance(2), 0);
    // The chance is the amount times the R cell, held between 0 and 100: 33 x 3 = 99 stays, 34 x 3
    // = 102 becomes 100, and -5 gives 0. 1000000000 x 3 does not fit a signed 32-bit number, so
    // the product must not wrap before it is limited.
    for (const auto& [amount, chance] : {std::pair{10, 30}, {33, 99}, {34, 100}, {1000000000, 100}, {-5, 0}})
        EXPECT_EQ(rules.GetDonationRumor(amount), chance) << amount;
}

TEST_F(RulesTest, HatedRacesAndReputationTexts) {
    Table("HateRace", "-1", "A B C", {"0 100 258 7", "1 101 3 8"});
    Table("RepTxt", "-1", "STRREF", {"0 500", "1 501"});
    const CRuleBook& rules = Build();
    EXPECT_EQ(rules.GetHatedRaceCell0(1), 101);
    EXPECT_EQ(rules.GetHatedRaceCell1(0), 2);  // the low byte of 258
    EXPECT_EQ(rules.GetHatedRaceCell2(1), 8);
    EXPECT_EQ(rules.GetHatedRaceCell0(5), -1);
    // An entry is found by its second column and answered with the first: 3 stands in row 1, so
    // 101, and 258 in row 0, so 100. The number 4 stands in neither.
    EXPECT_EQ(rules.GetHatedRaceEntry(3), 101);
    EXPECT_EQ(rules.GetHatedRaceEntry(258), 100);
    EXPECT_EQ(rules.GetHatedRaceEntry(4), -1);
    EXPECT_EQ(rules.GetReputationTextStrref(1), 501);
}

TEST_F(RulesTest, SoundEnvironmentsAreLimited) {
    // The lookup takes two steps: SndResRf turns the name into a row label, and SndEnvrn holds the
    // numbers of that row. LOST passes the first step and fails the second, FOREST fails the
    // first.
    Table("SndResRf", "*", "ENVIRONMENT", {"CITY STONE", "CAVE DEEP", "LOST NOWHERE"});
    Table("SndEnvrn", "*", "ENVIRONMENT DAMPING DECAY VOLUME REVERB_LEVEL",
          {"STONE 40 2.5 0 1.5 -1", "DEEP 3 0.5 20 0.25 0.75"});
    const CRuleBook& rules = Build();
    int32_t environment = -7;
    float damping = -7, decay = -7, volume = -7, reverb = -7;
    EXPECT_TRUE(rules.GetSoundEnvironment("CITY", environment, damping, decay, volume, reverb));
    // The STONE row breaks every limit: 40 comes down to 25, damping 2.5 and volume 1.5 come down
    // to 1, decay 0 goes up to 0.1 and reverb -1 up to 0.
    EXPECT_EQ(environment, 25);
    EXPECT_FLOAT_EQ(damping, 1.0f);
    EXPECT_FLOAT_EQ(decay, 0.1f);
    EXPECT_FLOAT_EQ(volume, 1.0f);
    EXPECT_FLOAT_EQ(reverb, 0.0f);
    EXPECT_TRUE(rules.GetSoundEnvironment("cave", environment, damping, decay, volume, reverb));
    EXPECT_EQ(environment, 3);
    EXPECT_FLOAT_EQ(decay, 20.0f);
    EXPECT_FLOAT_EQ(reverb, 0.75f);

    // Set to a number that no row gives, to show that a failed lookup leaves the output alone.
    environment = -7;
    EXPECT_FALSE(rules.GetSoundEnvironment("LOST", environment, damping, decay, volume, reverb));
    EXPECT_FALSE(rules.GetSoundEnvironment("FOREST", environment, damping, decay, volume, reverb));
    EXPECT_EQ(environment, -7);
}

TEST_F(RulesTest, FogColoursAndMotion) {
    // Colours are packed with red in the lowest byte: outer 1, 2, 3 becomes 0x030201 and inner 16,
    // 32, 48 becomes 0x302010. One -1 among the inner parts makes the whole colour white.
    Table("FOGAREA", "0",
          "CONTRAST INNER_RED INNER_GREEN INNER_BLUE OUTER_RED OUTER_GREEN OUTER_BLUE ALPHA PRE_DISPERSE_SECONDS",
          {"0 -1 10 -1 30 1 2 3 -0.5 12", "1 60 16 32 48 255 255 255 0.5 0"});
    Table("FOGPT", "0", "AMOUNT DURATION X Y U_VEC V_VEC", {"0 5 6 7 8 0.25 -0.5", "1 5 6 -1 8 1 1"});
    const CRuleBook& rules = Build();
    int32_t contrast = 0, seconds = 0;
    uint32_t inner = 0, outer = 0;
    float alpha = 0;
    EXPECT_TRUE(rules.GetFogColors(0, contrast, inner, outer, alpha, seconds));
    EXPECT_EQ(contrast, 85);  // -1 stands for 85
    EXPECT_EQ(inner, 0xFFFFFFu);  // a -1 among the inner parts
    EXPECT_EQ(outer, 0x030201u);
    // The negative alpha of row 0 is replaced by 0.85, while the 0.5 of row 1 is kept.
    EXPECT_FLOAT_EQ(alpha, 0.85f);
    EXPECT_EQ(seconds, 12);
    EXPECT_TRUE(rules.GetFogColors(1, contrast, inner, outer, alpha, seconds));
    EXPECT_EQ(contrast, 60);
    EXPECT_EQ(inner, 0x302010u);
    EXPECT_EQ(outer, 0xFFFFFFu);
    EXPECT_FLOAT_EQ(alpha, 0.5f);

    int32_t amount = 0, duration = 0, x = 0, y = 0;
    float u = 0, v = 0;
    EXPECT_TRUE(rules.GetFogMotion(0, amount, duration, x, y, u, v));
    EXPECT_EQ(std::vector<int32_t>({amount, duration, x, y}), (std::vector<int32_t>{5, 6, 7, 8}));
    EXPECT_FLOAT_EQ(u, 0.25f);
    EXPECT_FLOAT_EQ(v, -0.5f);
    // Row 1 has -1 for X, which makes the call fail halfway: amount and duration are already
    // stored as 5 and 6, while x, y and u keep the values set here. A caller has to check the
    // result before using the outputs.
    amount = duration = x = y = 0;
    u = v = 9;
    EXPECT_FALSE(rules.GetFogMotion(1, amount, duration, x, y, u, v));
    EXPECT_EQ(std::vector<int32_t>({amount, duration, x, y}), (std::vector<int32_t>{5, 6, 0, 0}));
    EXPECT_FLOAT_EQ(u, 9.0f);
}

TEST_F(RulesTest, AreaNodesSpeedsContingenciesAndSummons) {
    Table("AREANODE", "0", "VALUE", {"AR0100 500", "AR0200 0"});
    Table("EXTSPEED", "*", "SPEED", {"29440 12"});
    Table("ContCond", "0", "A B", {"0 1 2", "1 0 2", "2 4294967295 3", "3 -1 3"});
    Table("ContTarg", "0", "A B", {"0 7 8"});
    Table("SUMMLIMT", "0", "LIMIT", {"PARTY 5", "OTHER 6"});
    const CRuleBook& rules = Build();
    EXPECT_EQ(rules.GetAreaNodeValue(CResourceName("AR0100")), 500);
    // A stored 0 and an absent row, which reads the default 0, both give 2000.
    EXPECT_EQ(rules.GetAreaNodeValue(CResourceName("AR0200")), 2000);
    EXPECT_EQ(rules.GetAreaNodeValue(CResourceName("AR0300")), 2000);
    EXPECT_EQ(rules.GetExtSpeed(29440, 3), 12);
    // The second argument is the answer for a number without a row.
    EXPECT_EQ(rules.GetExtSpeed(29441, 3), 3);

    uint32_t first = 0, second = 0;
    EXPECT_TRUE(rules.GetContingencyCondition(0, first, second));
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(second, 2u);
    // Rows 1 to 3 fail on their first cell: 0 and -1 are refused, and so is 4294967295, which has
    // the same 32 bits as -1. The first output is filled even when the call returns false.
    EXPECT_FALSE(rules.GetContingencyCondition(1, first, second));
    EXPECT_FALSE(rules.GetContingencyCondition(2, first, second));
    EXPECT_EQ(first, 0xFFFFFFFFu);
    EXPECT_FALSE(rules.GetContingencyCondition(3, first, second));
    EXPECT_FALSE(rules.GetContingencyCondition(9, first, second));
    EXPECT_TRUE(rules.GetContingencyTarget(0, first, second));
    EXPECT_EQ(second, 8u);

    // The limit is found by the position of the row, not by its label: 1 is the second row, OTHER,
    // and 2 is past the end.
    EXPECT_EQ(rules.GetSummonLimit(1), 6);
    EXPECT_EQ(rules.GetSummonLimit(2), 0);
    EXPECT_EQ(CRuleBook::DiscardFormattedNumber(12345), 0);
}

}  // namespace
