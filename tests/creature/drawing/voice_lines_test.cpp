// The sound set's groups as the remarks and banter choose from them: available lines, the choice
// for each kind of group, the refusal past the table, and how long a line lasts.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "core/app/frame_rate.h"
#include "core/types/random.h"
#include "creature/actions/sprite_fixture.h"
#include "game/vel_game.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/text/string_table.h"
#include "rules/rule_book.h"
#include "writers/sound_writer.h"
#include "writers/string_table_writer.h"

namespace {

// Group, first line, count.
constexpr int kVoiceGroups[][3] = {{1, 0, 1}, {21, 2, 3}, {22, 6, 2}, {23, 9, 2}, {5, 12, 2}, {8, 14, 3}};

class VoiceLinesTest : public test::SpriteTest {
protected:
    void SetUp() override {
        SpriteTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        // Reference 1 has no sound; 2-8 name tones; 9 the 20-second one; 10 a second and a half.
        std::vector<CStringTableSource> sources(1);
        sources.push_back({"Well met.", "", 0, 0, false});
        for (int i = 2; i <= 8; ++i) sources.push_back({"Line " + std::to_string(i), "VLSHORT", 0, 0, false});
        sources.push_back({"A long tale.", "VLLONG", 0, 0, false});
        sources.push_back({"Onward.", "VLMID", 0, 0, false});
        Install("dialog.tlk", test::Text(WriteStringTable(sources)));
        ASSERT_TRUE(m_app->GetStringTable().OpenTable(0, "install:/dialog.tlk"));
        Tone("VLSHORT", 0.1);
        Tone("VLLONG", 20.0);
        Tone("VLMID", 1.5);
        CRuleBook& rules = Game().GetRuleBook();
        for (int g = 0; g < CRuleBook::kSpeechPairCount; ++g) rules.m_nSpeechFirst[g] = rules.m_nSpeechSecond[g] = 0;
        for (const auto& g : kVoiceGroups) {
            rules.m_nSpeechFirst[g[0]] = g[1];
            rules.m_nSpeechSecond[g[0]] = g[2];
        }
        m_oldFrameRate = g_nFrameRate;
    }
    void TearDown() override {
        g_nFrameRate = m_oldFrameRate;
        SpriteTest::TearDown();
    }
    void Tone(const char* name, double seconds) {
        const std::vector<uint8_t> wave = WriteRiffWave(SynthTone(440, seconds, 8000, 1, 0.3), 1, 8000);
        Install(std::string("override/") + name + ".wav", std::string(wave.begin(), wave.end()));
        dimmInit();
    }
    // Lines 0, 2-4, 6-7, 9-10 and 14 exist; 15 has reference 0; every other line is missing.
    CGameSprite& Speaker() {
        CGameSprite& c = Traced();
        for (uint32_t& line : c.m_storedStats.m_soundSet) line = 0xFFFFFFFFu;
        const int lines[][2] = {{0, 1}, {2, 2}, {3, 3}, {4, 4}, {6, 5}, {7, 6}, {9, 7}, {10, 8}, {14, 9}, {15, 0}, {16, 10}};
        for (const auto& l : lines) c.m_storedStats.m_soundSet[l[0]] = uint32_t(l[1]);
        return c;
    }
    std::vector<int> Choices(CGameSprite& c, int group, int times) {
        std::vector<int> out;
        for (int i = 0; i < times; ++i) out.push_back(c.ChooseRandomVoiceLine(group));
        return out;
    }
    // The CSOUND table: a suffix per line, rows in line order, "-" for lines not given.
    void CharacterSounds(std::initializer_list<std::pair<int, const char*>> suffixes) {
        std::string text = "2DA V1.0\n-\n    RES\n";
        for (int line = 0; line <= 16; ++line) {
            const char* suffix = "-";
            for (const auto& s : suffixes)
                if (s.first == line) suffix = s.second;
            text += std::to_string(line) + "   " + suffix + "\n";
        }
        Install("override/CSOUND.2da", text);
        dimmInit();
        Game().GetRuleBook().m_tabCSOUND.Load("CSOUND");
    }
    unsigned m_oldFrameRate = 30;
};

TEST_F(VoiceLinesTest, GroupsChooseTheirLinesInTurn) {
    CGameSprite& c = Speaker();
    int first = -1;
    EXPECT_EQ(c.GetSoundSetGroup(21, first), 3);
    EXPECT_EQ(first, 2);
    // A missing first line leaves none available; the count stops at a reference of 0.
    EXPECT_EQ(c.GetSoundSetGroup(5, first), 0);
    EXPECT_EQ(first, 12);
    EXPECT_EQ(c.GetSoundSetGroup(8, first), 1);
    EXPECT_EQ(c.CountAvailableSoundLines(2, 9), 3);
    EXPECT_TRUE(c.HasSoundSetLines(22));
    EXPECT_FALSE(c.HasSoundSetLines(5));

    // Group 20 rotates through group 21; group 1's line has no sound and falls to that rotation.
    EXPECT_EQ(Choices(c, 20, 4), (std::vector<int>{2, 3, 4, 2}));
    EXPECT_EQ(Choices(c, 1, 2), (std::vector<int>{3, 4}));
    EXPECT_EQ(c.m_lineRotation, 6);
    // The 16-bit rotation wraps negative; the line stays in the group.
    c.m_lineRotation = 32767;
    EXPECT_EQ(Choices(c, 20, 2), (std::vector<int>{3, 3}));
    EXPECT_EQ(c.m_lineRotation, -32767);

    // Nine of group 22 (at the rotation, which does not move), one of group 23, and again.
    c.m_lineRotation = 1;
    std::vector<int> run(9, 7);
    run.push_back(9);
    std::vector<int> twice = run;
    twice.insert(twice.end(), run.begin(), run.end() - 1);
    twice.push_back(10);
    EXPECT_EQ(Choices(c, 22, 20), twice);
    EXPECT_EQ(c.m_group22Run, 0);
    EXPECT_EQ(c.m_group22Total, 0);
    EXPECT_EQ(c.m_group23Position, 0);
    EXPECT_EQ(c.ChooseRandomVoiceLine(22), 7);
    EXPECT_EQ(c.m_group22Total, 1);

    // A group without available lines gives its first line; groups 50 and past are refused.
    EXPECT_EQ(Choices(c, 5, 3), (std::vector<int>{12, 12, 12}));
    EXPECT_EQ(c.ChooseRandomVoiceLine(50), 0);
    EXPECT_EQ(c.ChooseRandomVoiceLine(-1), 0);
    c.m_storedStats.m_soundSet[0] = 0xFFFFFFFFu;
    EXPECT_EQ(c.ChooseRandomVoiceLine(50), -1);
    EXPECT_EQ(c.ChooseRandomVoiceLine(1000), -1);

    // Random choices stay inside the available lines and repeat with the seed.
    EngineSeed(77);
    const std::vector<int> random = Choices(c, 21, 12);
    EngineSeed(77);
    EXPECT_EQ(Choices(c, 21, 12), random);
    for (int line : random) EXPECT_TRUE(line >= 2 && line <= 4) << line;
    EXPECT_NE(std::count(random.begin(), random.end(), random.front()), 12);
    EngineSeed(77);
    EXPECT_EQ(Choices(c, 8, 3), (std::vector<int>{14, 14, 14}));
}

TEST_F(VoiceLinesTest, ACustomSoundSetCountsByItsSuffixes) {
    CharacterSounds({{2, "A"}, {3, "*"}, {4, "B"}, {14, "E"}, {15, "F"}, {16, "G"}});
    CGameSprite& c = Speaker();
    c.m_savedFields.m_soundSet = CResourceName("VX");
    int first = -1;
    // Suffix "*" is missing; a reference of 0 is not, with a custom set.
    EXPECT_EQ(c.GetSoundSetGroup(21, first), 1);
    EXPECT_EQ(c.GetSoundSetGroup(8, first), 3);
}

TEST_F(VoiceLinesTest, ALineLastsBySoundLengthAndFrameRate) {
    CGameSprite& c = Speaker();
    struct SCase {
        int line;
        unsigned frameRate;
        int frames;
    };
    // 20 s reaches the 300 cap; no sound 15; 1.5 s is 1500 / 30 + 15 = 65; outside 0-99 nothing.
    const SCase cases[] = {{14, 30, 300}, {0, 30, 15},  {14, 60, 600}, {0, 60, 30},  {16, 30, 65},
                           {16, 40, 86},  {1, 30, 15},  {100, 30, 0},  {-1, 30, 0}};
    for (const SCase& k : cases) {
        g_nFrameRate = k.frameRate;
        EXPECT_EQ(c.GetSoundSetLineDuration(k.line), k.frames) << k.line << " at " << k.frameRate;
    }

    // A custom set: an unmarked suffix names its sound whether or not it exists; a marked one
    // only when the file is there.
    CharacterSounds({{0, "M!"}, {14, "N!"}, {16, "P"}});
    Tone("VXM", 1.5);
    c.m_savedFields.m_soundSet = CResourceName("VX");
    g_nFrameRate = 30;
    EXPECT_EQ(c.GetSoundSetLineDuration(0), 65);   // VXM present, in place of no sound
    EXPECT_EQ(c.GetSoundSetLineDuration(14), 300);  // VXN absent: the table's 20 s
    EXPECT_EQ(c.GetSoundSetLineDuration(16), 15);   // VXP absent, yet named
}

}  // namespace
