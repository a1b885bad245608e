// Animation descriptions: key codes, token and list splitting, the [general] keys as a table of
// edge cases, reading through the catalog, and the written text checked by Python's INI parser.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "animation/animation_description.h"
#include "animation/animation_types.h"
#include "core/settings/options_store.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/catalog_fixture.h"
#include "resources/text/ini_reader.h"
#include "support/temp_dir.h"
#include "support/tool_run.h"
#include "writers/generated_pictures.h"
#include "writers/image_writers.h"
#include "writers/ini_writer.h"
#include "support/test_paths.h"

namespace {

using test::BodyAnimation;
using test::Text;

// The lambda packs the first character into the lowest byte, so "MOVE" is 0x45564F4D and a shorter
// text leaves the upper bytes zero. Only four characters count, which is why one key can be
// reached through another spelling with the same start.
TEST(AnimationDescription, KeyCodesPackUpToFourCharactersUpperCased) {
    auto code = [](const char* s) {
        uint32_t c = 0;
        // The step through uint8_t keeps a character above 127 from spreading its sign into the
        // higher bytes.
        for (int i = 0; i < 4 && s[i]; ++i) c |= uint32_t(uint8_t(s[i])) << (8 * i);
        return c;
    };
    EXPECT_EQ(PackFourCharsUpper("move_scale"), code("MOVE"));
    EXPECT_EQ(PackFourCharsUpper("MoVe"), code("MOVE"));
    // Upper-casing clears bit 5 of each byte without asking whether it is a letter. '_' is 0x5F,
    // where that bit is already clear, while '1' is 0x31 and becomes 0x11.
    EXPECT_EQ(PackFourCharsUpper("new_palette"), code("NEW_"));  // '_' keeps its code
    EXPECT_EQ(PackFourCharsUpper("a"), uint32_t('A'));
    EXPECT_EQ(PackFourCharsUpper("ab"), code("AB"));
    EXPECT_EQ(PackFourCharsUpper("abc"), code("ABC"));
    EXPECT_EQ(PackFourCharsUpper("1234"), 0x14131211u);  // digits lose bit 5 too
    // An empty text and a null pointer both pack to 0, so the code alone cannot tell them apart.
    EXPECT_EQ(PackFourCharsUpper(""), 0u);
    EXPECT_EQ(PackFourCharsUpper(nullptr), 0u);
}

TEST(AnimationDescription, NextTokenWithAndWithoutSkipping) {
    // With skip set, the whole run of separators after the token is consumed, so "a,,;b" leaves
    // "b"; without it just one is, and "a,,b" leaves ",b". Separators at the very start differ:
    // with skip they become part of the token, as in ",;a", and without it they give an empty
    // token.
    struct SCase {
        const char* source;
        bool skip;
        const char* token;
        const char* rest;
    } cases[] = {
        {"a,b", true, "a", "b"},      {"a,,;b", true, "a", "b"},   {"a,,b", false, "a", ",b"},
        {",;a,b", true, ",;a", "b"},  {",a", false, "", "a"},       {"abc", true, "abc", ""},
        {"abc", false, "abc", ""},    {"", true, "", ""},           {"a,", false, "a", ""},
        {",,", true, ",,", ""},
    };
    for (const SCase& c : cases) {
        // The buffer starts with other text, so the rows that expect an empty token prove that a
        // terminator is written.
        char token[16] = "garbage";
        const char* rest = NextToken(token, sizeof token, c.source, ",;", c.skip);
        // When nothing follows the token, the answer points to an empty text. Null is kept for a
        // missing buffer or source, as checked below.
        ASSERT_NE(rest, nullptr) << c.source;
        EXPECT_STREQ(token, c.token) << c.source << " " << c.skip;
        EXPECT_STREQ(rest, c.rest) << c.source << " " << c.skip;
    }
    char token[8];
    EXPECT_EQ(NextToken(nullptr, 8, "a", ",", true), nullptr);
    EXPECT_EQ(NextToken(token, sizeof token, nullptr, ",", true), nullptr);
    // A token longer than the destination is cut; the answer still lies past all of it.
    const std::string longer(300, 'x');
    const std::string source = longer + ",next";
    // The fill of question marks means that the terminator at index 255 has to come from NextToken
    // itself; 255 characters fit in front of it.
    std::vector<char> small(256, '?');
    const char* rest = NextToken(small.data(), small.size(), source.c_str(), ",", true);
    EXPECT_EQ(std::string(small.data()), std::string(255, 'x'));
    EXPECT_STREQ(rest, "next");
}

TEST(AnimationDescription, ResourceListsSplitIntoAtMostFourNames) {
    // The table stores the raw pointer from c_str(), so this has to be a named string that
    // outlives the loop.
    const std::string longToken = std::string(300, 'q') + ",B";
    // Commas, semicolons, blanks and tabs separate the names, "//" ends the list, and a name is
    // cut to eight characters and upper-cased. In "A,B;C D,E" the fifth name is dropped, because
    // the array holds four.
    struct SCase {
        const char* value;
        std::vector<std::string> names;
    } cases[] = {
        {"A,B;C D,E", {"A", "B", "C", "D"}},
        {"A,//B", {"A"}},
        {"//A", {}},
        {"a, b\tc", {"A", "B", "C"}},
        {"firstname9,x", {"FIRSTNAM", "X"}},
        {"A, \r\n", {"A"}},  // a token of line ends only
        {"A,\t,B", {"A", "B"}},
        {"", {}},
        {longToken.c_str(), {"QQQQQQQQ", "B"}},
    };
    for (const SCase& c : cases) {
        CResourceName names[4];
        int count = -1;
        SplitResRefList(c.value, names, count);
        std::vector<std::string> got;
        for (int i = 0; i < count; ++i) got.push_back(names[i].GetText().c_str());
        EXPECT_EQ(got, c.names) << c.value;
    }
    CResourceName names[4];
    // Starting from -1 shows that a null list still writes a count of 0 instead of leaving the
    // variable alone.
    int count = -1;
    SplitResRefList(nullptr, names, count);
    EXPECT_EQ(count, 0);
}

// The sixteen pixels belong to the 4 x 4 size, so the two have to change together. What the
// picture shows does not matter here: the tests look only at the name of the image.
std::vector<uint8_t> SmallBitmap() {
    CBitmapSource s;
    s.m_nWidth = 4;
    s.m_nHeight = 4;
    s.m_palette = MakeRampPalette();
    s.m_pixels.assign(16, 2);
    return WriteBitmap(s);
}

// Installs the option, sounds and pictures that the tests below share, but leaves dimmInit() to
// each test, so that a test can add its own files before that call.
class DescriptionTest : public test::CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        Script("options = {}");
        // With the option on, m_bOutline begins at 1, which lets the row outline=0 show that the
        // key overrides it.
        SetOption("Graphics", "Use Sprite Outlines", "1");
        // WAL_09C is missing from the set: counting follows the suffixes in order and stops at the
        // first gap, so WAL_09D must not be counted. The content is a mere "RIFF", since the tests
        // count names and play nothing.
        for (const char* sound : {"WAL_09", "WAL_09A", "WAL_09B", "WAL_09D", "WAL"})
            Install(std::string("override/") + sound + ".wav", "RIFF");
        for (const char* picture : {"PAL1", "CR1"}) Install(std::string("override/") + picture + ".bmp", Text(SmallBitmap()));
    }
};

// An image without a name gives an empty text, which is how unused slots show in the list of
// combat rounds.
std::string Name(const CBitmapImage& image) { return image.m_bitmap.GetName().GetText().c_str(); }

// Each row writes its pairs as a [general] section, reads them into a new animation and compares
// one field as text. The move, walk and outline keys match on their first four characters, so
// movement and walking_sound work too. Keys that share a start with others, such as color_blood
// and sound_ref, need the whole name.
TEST_F(DescriptionTest, GeneralKeysAsTheReaderUnderstandsThem) {
    dimmInit();
    using Field = std::function<std::string(const BodyAnimation&)>;
    const Field move = [](const BodyAnimation& a) { return std::to_string(a.m_nMoveScale); };
    const Field blood = [](const BodyAnimation& a) { return std::to_string(a.m_nColorBlood); };
    // The quotes make the blank that pads a name visible, and the number is how many sounds were
    // found for it.
    const Field walk = [](const BodyAnimation& a) {
        return "'" + std::string(a.m_walkSound.c_str()) + "' " + std::to_string(a.m_nWalkSoundCount);
    };
    // A semicolon after each name keeps empty slots visible. "CR1;;;;CR1;" means that slots 0 and
    // 4 of five are filled and that combat_round_5 and combat_rounds reached none.
    const Field rounds = [](const BodyAnimation& a) {
        std::string names;
        for (const CBitmapImage& image : a.m_combatRoundImages) names += Name(image) + ";";
        return names;
    };
    struct SCase {
        // A vector keeps the pairs in order, which matters because the later of two keys for the
        // same field wins.
        std::vector<std::pair<std::string, std::string>> pairs;
        Field field;
        // Several of these values show the width of the field: 300 becomes 44 in eight bits, 70000
        // becomes 4464 in sixteen, and -3 becomes 253. A key that is ignored leaves the default,
        // such as 47 for the blood colour.
        std::string expected;
    } cases[] = {
        {{{"move_scale", "7"}}, move, "7"},
        {{{"Move_Scale", "5"}}, move, "5"},
        {{{"MOVEMENT", "6"}}, move, "6"},
        {{{"move", "8"}}, move, "8"},
        {{{"mov", "9"}}, move, "0"},  // three letters are another code
        {{{"move_scale", "3"}, {"movement", "5"}}, move, "5"},  // a later pair wins
        {{{"movement", "5"}, {"move_scale", "3"}}, move, "3"},
        {{{"move_scale", "+12 steps"}}, move, "12"},
        {{{"move_scale", "fast"}}, move, "0"},
        {{{"move_scale", "-3"}}, move, "253"},
        {{{"ellipse", "20"}}, [](const BodyAnimation& a) { return std::to_string(a.m_rEllipse.right); }, "20"},
        {{{"color_blood", "12"}}, blood, "12"},
        {{{"color_blood2", "12"}}, blood, "47"},  // whole-key comparison
        {{{"COLOR_BLOOD", "13"}}, blood, "13"},
        {{{"colorful", "3"}}, blood, "47"},
        {{{"color_chunks", "255"}}, [](const BodyAnimation& a) { return std::to_string(a.m_nColorChunks); }, "255"},
        {{{"sound_freq", "-5"}}, [](const BodyAnimation& a) { return std::to_string(a.m_nSoundFreq); }, "-5"},
        {{{"sound_ref", "abcdefghij"}}, [](const BodyAnimation& a) { return std::string(a.m_soundRef.GetText().c_str()); },
         "ABCDEFGH"},
        {{{"sound_refs", "x"}}, [](const BodyAnimation& a) { return std::string(a.m_soundRef.GetText().c_str()); }, ""},
        {{{"sound_death", "OTHER"}, {"animation_type", "1000"}},
         [](const BodyAnimation& a) { return std::string(a.m_pDeathSound) + " " + std::to_string(a.m_nMoveScale); },
         "FAL_02B 0"},  // written, never read
        {{{"personal_space", "300"}}, [](const BodyAnimation& a) { return std::to_string(a.m_nPersonalSpace); }, "44"},
        {{{"cast_frame", "70000"}}, [](const BodyAnimation& a) { return std::to_string(a.m_nCastFrame); }, "4464"},
        {{{"brightest", "1"}, {"multiply_blend", "2"}, {"light_source", "3"}},
         [](const BodyAnimation& a) {
             // These three flags keep the number they were given, whereas outlines=5 ends up as 1
             // in m_bOutline.
             return std::to_string(a.m_bBrightest) + std::to_string(a.m_bMultiplyBlend) + std::to_string(a.m_bLightSource);
         },
         "123"},
        {{{"height_offset", "40"}}, [](const BodyAnimation& a) { return std::to_string(a.m_nHeight); }, "40"},
        {{{"outline", "0"}}, [](const BodyAnimation& a) { return std::to_string(a.m_bOutline); }, "0"},  // over the option
        {{{"outline", "0"}, {"outlines", "5"}}, [](const BodyAnimation& a) { return std::to_string(a.m_bOutline); }, "1"},
        {{{"walk", "-"}}, walk, "'-' 0"},
        {{{"walk", "*"}}, walk, "'*' 0"},
        {{{"walk", "WAL_09"}}, walk, "'WAL_09 ' 3"},  // WAL_09, A and B; D does not follow C
        {{{"walking_sound", "wal_09"}}, walk, "'WAL_09 ' 3"},
        {{{"walk", "WAL_09XY"}}, walk, "'WAL_09XY' 3"},
        {{{"walk", "WAL"}}, walk, "'WAL ' 0"},  // names are built blank-padded: no "WAL" in six places
        {{{"walk", "WAL_01"}}, walk, "'WAL_01 ' 0"},
        {{{"walk", "WAL_09"}, {"walking", "*"}}, walk, "'*' 3"},  // the special values keep the count
        {{{"new_palette", "pal1"}},
         [](const BodyAnimation& a) { return std::to_string(a.m_bNewPalette) + " " + Name(a.m_newPalette); }, "1 PAL1"},
        {{{"combat_round_0", "CR1"}, {"combat_round_4", "cr1"}, {"combat_round_5", "CR1"}, {"combat_rounds", "CR1"}},
         rounds, "CR1;;;;CR1;"},
    };
    for (const SCase& c : cases) {
        // A new reader and a new animation for each row keep values from leaking into the next
        // one, where they could hide an ignored key.
        CIniReader ini;
        ini.ParseText(WriteIniText({{"general", c.pairs}}));
        BodyAnimation a;
        EXPECT_TRUE(a.ReadGeneralIni(ini.FindSection("general")));
        EXPECT_EQ(c.field(a), c.expected) << c.pairs.front().first << "=" << c.pairs.front().second;
    }
    BodyAnimation a;
    // The result of FindSection can be handed on unchecked: a null section is answered with false.
    EXPECT_FALSE(a.ReadGeneralIni(nullptr));
}

TEST_F(DescriptionTest, TruncatedAndCraftedDescriptions) {
    dimmInit();
    // Every cut of a description: nothing is applied before the section is complete, and a pair
    // cut in its value keeps what the cut leaves.
    const std::string full = "[general]\nmove_scale=123\nwalk=WAL_09\n";
    // Both the empty text and the whole one are included. The section counts from its closing
    // bracket on, at 9 characters, and a cut at 23 characters leaves move_scale=12.
    for (size_t n = 0; n <= full.size(); ++n) {
        CIniReader ini;
        ini.ParseText(full.substr(0, n));
        BodyAnimation a;
        const bool read = a.ReadGeneralIni(ini.FindSection("general"));
        EXPECT_EQ(read, n >= std::strlen("[general]")) << n;
        if (n < std::strlen("[general]\nmove_scale=1")) EXPECT_EQ(a.m_nMoveScale, 0) << n;
        else if (n == std::strlen("[general]\nmove_scale=12")) EXPECT_EQ(a.m_nMoveScale, 12);
        // The last two cuts hold the whole sound name, with and without the line end, and are left
        // out of this check.
        if (n < full.size() - 1) EXPECT_EQ(a.m_nWalkSoundCount, 0) << n;  // WAL_0 and shorter are not sounds
    }

    // The zero bytes are appended one by one, because a string built from a single literal would
    // end at the first of them. What follows each zero, the second 9 and the XYZ, must not reach
    // the values.
    std::string withZero = "[general]\ncolor_blood=9";
    withZero += '\0';
    withZero += "9\nwalk=WAL_09";
    withZero += '\0';
    withZero += "XYZ\n";
    // The first number saturates at 2147483647, or 0x7FFFFFFF, whose low byte is 255. In the row
    // with accented keys a UTF-8 byte falls among the first four characters, so neither key has
    // the code of "move". A thousand w's keep their length, while a single W gets a padding blank.
    struct SCase {
        std::string text;
        std::function<std::string(const BodyAnimation&)> field;
        std::string expected;
    } cases[] = {
        {"[general]\nmove_scale=99999999999\n", [](const BodyAnimation& a) { return std::to_string(a.m_nMoveScale); },
         "255"},  // saturated at 32 bits, then cut to 8
        {"[general]\nsound_freq=-99999999999\n", [](const BodyAnimation& a) { return std::to_string(a.m_nSoundFreq); },
         "-2147483648"},
        {"[general]\nwalk=" + std::string(1000, 'w') + "\n",
         [](const BodyAnimation& a) { return std::to_string(a.m_walkSound.GetLength()) + " " + std::to_string(a.m_nWalkSoundCount); },
         "1000 0"},
        {"[general]\nwalk=W\n", [](const BodyAnimation& a) { return std::string(a.m_walkSound.c_str()); }, "W "},
        {withZero, [](const BodyAnimation& a) { return std::to_string(a.m_nColorBlood) + " " + std::to_string(a.m_nWalkSoundCount); },
         "9 3"},  // a zero byte ends a value's text
        {"[general]\n\xC3\x9Cmove=4\nmov\xC3\xA9=5\n", [](const BodyAnimation& a) { return std::to_string(a.m_nMoveScale); },
         "0"},
        {"[general]\nsound_ref=" + std::string(400, 'r') + "\n",
         [](const BodyAnimation& a) { return std::string(a.m_soundRef.GetText().c_str()); }, "RRRRRRRR"},
    };
    for (const SCase& c : cases) {
        CIniReader ini;
        ini.ParseText(c.text);
        BodyAnimation a;
        EXPECT_TRUE(a.ReadGeneralIni(ini.FindSection("general"))) << c.text.substr(0, 40);
        EXPECT_EQ(c.field(a), c.expected) << c.text.substr(0, 40);
    }
}

TEST_F(DescriptionTest, DescriptionsAreFoundByTheIdInHexadecimal) {
    Install("override/7f3d.ini", WriteIniText({{"general", {{"move_scale", "9"}}}, {"body", {{"resref", "X"}}}}));
    // Here move_scale stands under [body] and there is no [general], so the read has to fail and
    // leave the field at 0.
    Install("override/7F3E.INI", WriteIniText({{"body", {{"move_scale", "9"}}}}));
    dimmInit();
    // The id is written as four lower-case digits, so 0x00A1 keeps its leading zeros.
    EXPECT_STREQ(CCreatureAnimation::GetDescriptionName(0x7F3D), "7f3d");
    EXPECT_STREQ(CCreatureAnimation::GetDescriptionName(0x00A1), "00a1");
    struct SCase {
        uint16_t id;
        bool found;
        int moveScale;
    } cases[] = {{0x7F3D, true, 9}, {0x7F3E, false, 0}, {0x7F3F, false, 0}};  // no [general]; no description
    for (const SCase& c : cases) {
        BodyAnimation a(c.id);
        EXPECT_EQ(a.ReadIniDescription(CCreatureAnimation::GetDescriptionName(c.id)), c.found) << c.id;
        EXPECT_EQ(a.m_nMoveScale, c.moveScale) << c.id;
    }
}

// One animation is checked three ways: byte for byte against the expected text, through Python's
// parser, and through the reader used by the animations themselves.
TEST_F(DescriptionTest, TheWrittenDescriptionReadsBackAndParsesElsewhere) {
    dimmInit();
    BodyAnimation a(0x7F3D);
    a.m_nMoveScale = 200;
    a.m_nColorBlood = 250;
    a.m_nColorChunks = 7;
    a.m_nSoundFreq = -3;
    a.m_nPersonalSpace = 4;
    // In sixteen bits -1 is written as 65535. Reading cuts that number to sixteen bits again,
    // which is why it comes back as -1 below.
    a.m_nCastFrame = -1;
    a.m_bBrightest = 1;
    a.m_bLightSource = 1;
    a.m_soundRef = CResourceName("sndref1");
    a.CalculateEllipse();  // written as scaled: 24 x 1.1
    std::unique_ptr<char[]> text;
    size_t length = 0;
    a.WriteIniDescription(text, length);
    ASSERT_NE(text, nullptr);
    const std::string written(text.get(), length);
    // Equal sizes show that length leaves out the terminator and that no zero byte lies inside the
    // text.
    EXPECT_EQ(written.size(), std::strlen(text.get()));
    EXPECT_EQ(written,
              "[general]\nanimation_type=7000\nmove_scale=200\nellipse=26\ncolor_blood=250\ncolor_chunks=7\n"
              "sound_freq=-3\nsound_death=FAL_02B\npersonal_space=4\ncast_frame=65535\nbrightest=1\n"
              "multiply_blend=0\nlight_source=1\nsound_ref=SNDREF1\n\n\n[body]\nresref=TBOD\n");

    test::TempDir folder;
    ASSERT_TRUE(test::WriteFile(folder / "7f3d.ini", written));
    // The script prints one section.key=value per line. Each line is split at its first equals
    // sign, so a value could contain another.
    std::istringstream parsed(test::RunOutput("python3 " + test::Quote(test::SourcePath("/tests/animation/read_description.py")) +
                                              " " + test::Quote(folder / "7f3d.ini")));
    std::map<std::string, std::string> pairs;
    std::string line;
    while (std::getline(parsed, line)) pairs[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
    const std::map<std::string, std::string> expected = {
        {"general.animation_type", "7000"}, {"general.move_scale", "200"},  {"general.ellipse", "26"},
        {"general.color_blood", "250"},     {"general.color_chunks", "7"},  {"general.sound_freq", "-3"},
        {"general.sound_death", "FAL_02B"}, {"general.personal_space", "4"}, {"general.cast_frame", "65535"},
        {"general.brightest", "1"},         {"general.multiply_blend", "0"}, {"general.light_source", "1"},
        {"general.sound_ref", "SNDREF1"},   {"body.resref", "TBOD"},
    };
    // Comparing whole maps also catches a key that is missing or was added.
    EXPECT_EQ(pairs, expected);

    CIniReader ini;
    ini.ParseText(written);
    BodyAnimation back(0x7F3D);
    ASSERT_TRUE(back.ReadGeneralIni(ini.FindSection("general")));
    EXPECT_EQ(back.m_nMoveScale, a.m_nMoveScale);
    // Still 26: reading takes the written value as it is and does not apply the factor 1.1 a
    // second time.
    EXPECT_EQ(back.m_rEllipse.right, 26);
    EXPECT_EQ(back.m_nColorBlood, a.m_nColorBlood);
    EXPECT_EQ(back.m_nColorChunks, a.m_nColorChunks);
    EXPECT_EQ(back.m_nSoundFreq, a.m_nSoundFreq);
    EXPECT_EQ(back.m_nPersonalSpace, a.m_nPersonalSpace);
    EXPECT_EQ(back.m_nCastFrame, -1);
    EXPECT_EQ(back.m_bBrightest, a.m_bBrightest);
    EXPECT_EQ(back.m_bMultiplyBlend, a.m_bMultiplyBlend);
    EXPECT_EQ(back.m_bLightSource, a.m_bLightSource);
    EXPECT_TRUE(back.m_soundRef == a.m_soundRef);

    // The family alone is written, and a null death sound as nothing.
    BodyAnimation other(0x1300);
    other.m_pDeathSound = nullptr;
    other.WriteIniDescription(text, length);
    // With position 0, rfind looks only at the start of the text, so this tests a prefix. The id
    // 0x1300 keeps just its first digit and becomes 1000.
    EXPECT_EQ(std::string(text.get(), length).rfind("[general]\nanimation_type=1000\n", 0), 0u);
    EXPECT_NE(std::string(text.get(), length).find("\nsound_death=\npersonal_space=3\n"), std::string::npos);
}

}  // namespace
