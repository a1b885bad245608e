// A creature's sound set said aloud through OpenAL Soft's wave driver: the line each kind picks,
// its channel and place, the rotation of selection lines into annoyance, the command lines, the
// hearing distance of idle lines, the subtitle's conditions and the conversation's start line. The
// file the device writes is split into bursts and each burst's tone names the line heard.
#include <gtest/gtest.h>

#include <AL/al.h>

#include <chrono>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/app/engine_mode.h"
#include "core/types/random.h"
#include "creature/game_sprite.h"
#include "effects/active_effect.h"
#include "game/object_id_table.h"
#include "world/objects/game_floating_text.h"
#include "game/vel_game.h"
#include "media/sound/sound_mixer.h"
#include "messages/creature/message_play_creature_sound.h"
#include "messages/display/message_dialogue.h"
#include "messages/engine_message.h"
#include "messages/message_router.h"
#include "messages/world/message_door.h"
#include "net/multiplayer_network.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/text/string_table.h"
#include "rules/creature_stats.h"
#include "rules/rule_book.h"
#include "screens/world/screen_world.h"
#include "screens/world_fixture.h"
#include "support/temp_dir.h"
#include "support/tool_run.h"
#include "support/wave_capture.h"
#include "writers/dialogue_writer.h"
#include "writers/string_table_writer.h"

namespace {

// The tones of the lines: distinct enough for sox's frequency estimate.
struct STone {
    const char* name;
    int hz;
    double seconds;
};
constexpr STone kTones[] = {
    {"SSEL0", 300, 0.2},  {"SSEL1", 500, 0.2},  {"SSEL2", 700, 0.2},  {"SSEL3", 900, 0.2},
    {"SANN0", 1200, 0.2}, {"SANN1", 1500, 0.2}, {"SCMD0", 1800, 0.2}, {"SCMD1", 2100, 0.2},
    {"SBORE", 2400, 0.2}, {"SSTART", 2700, 0.5}, {"SLONG", 3000, 21.0}, {"SBOREXYZ", 3300, 0.2},
};

int ToneHz(const std::string& name) {
    for (const STone& t : kTones)
        if (name == t.name) return t.hz;
    return 0;
}

// String references 1-12 and their sound-set indexes.
struct SLine {
    int index;
    const char* text;
    const char* sound;
};
constexpr SLine kLines[] = {
    {10, "At your side.", "SSEL0"}, {11, "Say the word.", "SSEL1"},   {12, "Ready.", "SSEL2"},
    {13, "Yes?", "SSEL3"},          {20, "Enough poking!", "SANN0"},  {21, "I mean it.", "SANN1"},
    {30, "On my way.", "SCMD0"},    {31, "As you wish.", "SCMD1"},    {40, "Quiet here.", "SBORE"},
    {45, "Well met.", "SSTART"},    {50, "Silent words.", ""},        {60, "A long tale.", "SLONG"},
    {70, "For the glade!", "SBORE"}, {80, "Burn!", "SCMD0"},
};

// Kind, first index, count.
constexpr int kGroups[][3] = {{21, 10, 4}, {23, 20, 2}, {22, 30, 2}, {35, 40, 1}, {1, 45, 1}, {24, 50, 1}, {6, 60, 1}, {10, 70, 1}, {11, 80, 1}};

bool Playing(const CSoundSample& sound) {
    const unsigned source = sound.GetSource();
    if (source == 0) return false;
    ALint state = AL_STOPPED;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

class SoundSetTest : public test::WorldTest {
protected:
    void SetUp() override {
        m_wave = std::make_unique<test::WaveCapture>(m_output);
        WorldTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        g_nEngineMode = 0;
        ASSERT_TRUE(OpenFullVolumeMixer()) << "the wave device did not open";
        CSoundMixer& mixer = *m_app->GetSoundMixer();
        ASSERT_TRUE(m_app->GetStringTable().OpenTable(0, "install:/dialog.tlk"));
        CRuleBook& rules = Game().GetRuleBook();
        for (int kind = 0; kind < CRuleBook::kSpeechPairCount; ++kind) rules.m_nSpeechFirst[kind] = rules.m_nSpeechSecond[kind] = 0;
        for (const auto& g : kGroups) {
            rules.m_nSpeechFirst[g[0]] = g[1];
            rules.m_nSpeechSecond[g[0]] = g[2];
        }
        m_area = LoadedArea(0, "SOUNDS");
        Game().m_nVisibleArea = 0;
        mixer.SetActiveOwner(m_area);
        mixer.SetListenerPosition(512, 384, 0);
        Game().m_options.m_bEnvironmentalAudio = 0;
        Run("worldMessageBoxText = '' worldMessageBoxLength = 0");
    }
    void InstallFiles() override {
        for (const STone& t : kTones) {
            const std::string relative = std::string("override/") + t.name + ".wav";
            Install(relative, "");
            std::ostringstream command;
            // The long line is quiet: it is only started and stopped.
            command << "sox -n -r 22050 -c 1 -b 16 " << test::Quote(InstallPath(relative)) << " synth " << t.seconds
                    << " sine " << t.hz << " vol " << (t.seconds > 5 ? 0.01 : 0.8) << " 2>&1";
            test::RunOutput(command.str());
        }
        std::vector<CStringTableSource> sources(1);
        for (const SLine& line : kLines) sources.push_back({line.text, line.sound, 0, 0, false});
        Install("dialog.tlk", test::Text(WriteStringTable(sources)));
        // A dialogue that always starts, with the text of reference 1.
        Install("override/TRIGGER.IDS", "IDS V1.0\n0x4023 True()\n");
        CDialogueBuilder greeting;
        greeting.StateTrigger("True()").State(1, 0);
        Install("override/TGREET.dlg", test::Text(greeting.Write()));
    }

    // A creature of the sample's kind: its sound set names the lines above, every other entry -1.
    CGameSprite* Speaker(int place, CPosition point = {600, 400}, CGameArea* area = nullptr) {
        if (area == nullptr) area = m_area;
        CGameSprite* c = place >= 0 ? Member(place, area, point) : NewCreature();
        if (place < 0) {
            c->AddToArea(area, point, 0, 0);
            area->UpdateObjectLists();
        }
        c->m_storedStats.m_nNameStrRef = 0xFFFFFFFFu;
        // Heard at full level wherever it stands.
        c->m_speechSound.SetRange(8000);
        for (uint32_t& reference : c->m_storedStats.m_soundSet) reference = 0xFFFFFFFFu;
        for (size_t i = 0; i < std::size(kLines); ++i) c->m_storedStats.m_soundSet[kLines[i].index] = uint32_t(i + 1);
        c->m_objectSpecifier.m_EA = place >= 0 ? 2 : 128;
        c->m_name = place >= 0 ? "Wren" : "Ysolde";
        c->m_bActive = c->m_bActiveInArea = 1;
        return c;
    }
    // The line the creature's speech sample started, let play out and followed by a gap, so the
    // file holds one burst per line whatever the machine's load; "" when none started.
    std::string Heard(CGameSprite& c) {
        if (!Playing(c.m_speechSound)) return "";
        const std::string name = c.m_speechSound.GetResourceName().GetText().c_str();
        for (int wait = 0; wait < 20000 && Playing(c.m_speechSound); ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        m_heard.push_back(name);
        return name;
    }
    // Closes the device; its file holds one burst for each line heard, at that line's tone.
    void ExpectFileHoldsTheLinesHeard() {
        m_app->GetSoundMixer()->Close();
        ASSERT_FALSE(m_heard.empty());
        const double window = 0.01;
        const std::vector<double> envelope = test::SoxEnvelope(m_wave->Path(), window);
        std::vector<std::pair<size_t, size_t>> bursts;
        for (size_t i = 0; i < envelope.size(); ++i) {
            if (envelope[i] <= 0.02) continue;
            size_t end = i;
            while (end + 1 < envelope.size() && envelope[end + 1] > 0.02) ++end;
            bursts.emplace_back(i, end);
            i = end;
        }
        ASSERT_EQ(bursts.size(), m_heard.size());
        for (size_t i = 0; i < bursts.size(); ++i) {
            const double start = double(bursts[i].first + 2) * window;
            const double length = double(bursts[i].second - bursts[i].first - 3) * window;
            const test::SSoxStat stat = test::SoxStat(m_wave->Path(), start, length, 1);
            ASSERT_TRUE(stat.ok);
            EXPECT_NEAR(stat.frequency, ToneHz(m_heard[i]), 80) << "line " << i << " " << m_heard[i];
        }
    }
    std::string MessageBox() { return Eval("worldMessageBoxText"); }

    test::TempDir m_output;
    std::unique_ptr<test::WaveCapture> m_wave;
    CGameArea* m_area = nullptr;
    std::vector<std::string> m_heard;
};

TEST_F(SoundSetTest, SelectionsRotateThroughTheSelectionLinesIntoAnnoyanceAndBackOnTheMembersChannel) {
    CGameSprite& wren = *Speaker(1);
    std::vector<std::string> heard;
    for (int selection = 0; selection < 13; ++selection) {
        ASSERT_TRUE(Game().SelectCharacter(wren.m_id, true));
        EXPECT_EQ(wren.m_speechSound.GetChannel(), 9) << "portrait slot 1";
        if (selection == 0) EXPECT_EQ(wren.m_nSpeechTicks, 200 / 66);
        heard.push_back(Heard(wren));
    }
    EXPECT_EQ(heard, (std::vector<std::string>{"SSEL0", "SSEL1", "SSEL2", "SSEL3", "SSEL0", "SSEL1", "SSEL2", "SSEL3",
                                               "SSEL0", "SANN0", "SANN1", "SSEL0", "SSEL1"}));
    // Selection lines are not subtitled.
    EXPECT_EQ(MessageBox(), "");
    ExpectFileHoldsTheLinesHeard();
}

TEST_F(SoundSetTest, CommandLinesFollowTheirFrequency) {
    CGameSprite& wren = *Speaker(0);
    // Frequency 2: only the first order after each selection is acknowledged; 3: every one.
    std::vector<std::string> acknowledged;
    for (const int round : {0, 1}) {
        Game().UnselectAll();
        ASSERT_TRUE(Game().SelectCharacter(wren.m_id, true));
        ASSERT_NE(Heard(wren), "");
        for (int order = 0; order < 3; ++order) {
            Game().m_selectedGroup.LeaderMoveTo(CPosition{700 + 10 * order, 450}, false);
            const std::string line = Heard(wren);
            EXPECT_EQ(line.empty(), order > 0) << "round " << round << " order " << order;
            if (!line.empty()) acknowledged.push_back(line);
        }
    }
    Game().m_options.m_nCommandSoundsFrequency = 3;
    for (int order = 0; order < 2; ++order) {
        Game().m_selectedGroup.LeaderMoveTo(CPosition{750, 450}, false);
        acknowledged.push_back(Heard(wren));
    }
    ASSERT_EQ(acknowledged.size(), 4u);
    for (const std::string& line : acknowledged) EXPECT_TRUE(line == "SCMD0" || line == "SCMD1") << line;
    // Orders are subtitled, in the colour of the player's own.
    EXPECT_NE(MessageBox().find("^0xffd7c8a0"), std::string::npos);
    ExpectFileHoldsTheLinesHeard();
}

TEST_F(SoundSetTest, IdleLinesAreHeardOnlyNearTheViewCentreOfTheVisibleArea) {
    // The view shows (0, 0)-(1024, 768): its centre is (512, 384).
    CGameArea* other = LoadedArea(1, "ELSEWHER");
    struct Case {
        CPosition point;
        bool otherArea;
        bool heard;
    } cases[] = {
        {{512 + 1000, 384 + 200}, false, true},  // 1019.8 pixels away
        {{512 + 1000, 384 + 300}, false, false}, // 1044 pixels away
        {{512 + 1024, 384}, false, true},        // exactly 1024
        {{600, 400}, true, false},
    };
    for (const Case& c : cases) {
        CGameSprite& ysolde = *Speaker(-1, c.point, c.otherArea ? other : nullptr);
        m_app->GetSoundMixer()->SetListenerPosition(c.point.x, c.point.y, 0);
        ysolde.PlaySoundSetEntry(35, 1, 1, 0);
        EXPECT_EQ(Heard(ysolde), c.heard ? "SBORE" : "") << c.point.x << "," << c.point.y;
        if (c.heard) EXPECT_EQ(ysolde.m_speechSound.GetChannel(), 14);
    }
    ExpectFileHoldsTheLinesHeard();
}

TEST_F(SoundSetTest, ASecondRequestWhileTheLinePlaysNeitherRestartsNorStopsIt) {
    CGameSprite& ysolde = *Speaker(-1);
    ysolde.PlaySoundSetEntry(1, 0, 1, 0);
    ASSERT_TRUE(Playing(ysolde.m_speechSound));
    EXPECT_EQ(ysolde.m_speechSound.GetChannel(), 7);
    EXPECT_EQ(ysolde.m_nSpeechTicks, 500 / 66);
    const unsigned source = ysolde.m_speechSound.GetSource();
    float before = 0;
    for (int wait = 0; wait < 20000 && before < 0.1f; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        alGetSourcef(source, AL_SEC_OFFSET, &before);
    }
    ASSERT_GE(before, 0.1f);
    ysolde.PlaySoundSetEntry(1, 0, 1, 0);
    EXPECT_TRUE(Playing(ysolde.m_speechSound));
    EXPECT_EQ(ysolde.m_speechSound.GetSource(), source);
    float after = 0;
    alGetSourcef(source, AL_SEC_OFFSET, &after);
    EXPECT_GE(after, before);
    EXPECT_EQ(Heard(ysolde), "SSTART");
    ExpectFileHoldsTheLinesHeard();
    // One burst of the line's own length: it was not started over.
    const std::vector<double> envelope = test::SoxEnvelope(m_wave->Path(), 0.01);
    const double first = test::FirstAbove(envelope, 0.01, 0.02), last = test::LastAbove(envelope, 0.01, 0.02);
    EXPECT_NEAR(last - first, 0.5, 0.05);
}

TEST_F(SoundSetTest, SpeakingTimeIsTheLinesLengthInTicksUpTo300) {
    CGameSprite& ysolde = *Speaker(-1);
    ysolde.PlaySoundSetEntry(6, 0, 1, 0);
    ASSERT_TRUE(Playing(ysolde.m_speechSound));
    EXPECT_EQ(ysolde.m_nSpeechTicks, 300);
    ysolde.m_speechSound.Stop();
    ysolde.m_nSpeechTicks = 0;
    // Without set speech time the count stays.
    ysolde.PlaySoundSetEntry(6, 0, 0, 0);
    EXPECT_TRUE(Playing(ysolde.m_speechSound));
    EXPECT_EQ(ysolde.m_nSpeechTicks, 0);
    ysolde.m_speechSound.Stop();
}

// Battle cries outside the party wait for the world screen's shared cooldown, and need the
// option and the detail flag; casting lines wait for the creature's own.
TEST_F(SoundSetTest, BattleCriesAndCastingLinesWaitForTheirCooldowns) {
    CGameSprite& ysolde = *Speaker(-1);
    CGameSprite& other = *Speaker(-1, {650, 420});
    CGameSprite& wren = *Speaker(0, {560, 380});
    CScreenWorld& world = World();
    const auto cries = [&](CGameSprite& c) {
        c.m_speechSound.Stop();
        c.PlaySoundSetEntry(10, 0, 0, 0);
        const bool playing = Playing(c.m_speechSound);
        c.m_speechSound.Stop();
        return playing;
    };
    EXPECT_TRUE(cries(ysolde));
    EXPECT_EQ(world.m_nKind10Cooldown, 30);
    EXPECT_FALSE(cries(other)) << "shared by every creature outside the party";
    EXPECT_TRUE(cries(wren)) << "the party does not wait";
    Frames(29);
    EXPECT_EQ(world.m_nKind10Cooldown, 1);
    EXPECT_FALSE(cries(other));
    Frame();
    EXPECT_TRUE(cries(other));
    world.m_nKind10Cooldown = 0;
    Game().m_options.m_nAttackSounds = 0;
    EXPECT_FALSE(cries(wren));
    Game().m_options.m_nAttackSounds = 1;
    Game().m_aDetailFlags[10] = 0;
    EXPECT_FALSE(cries(wren));
    EXPECT_EQ(world.m_nKind10Cooldown, 0);

    ysolde.PlaySoundSetEntry(11, 0, 0, 0);
    EXPECT_TRUE(Playing(ysolde.m_speechSound));
    EXPECT_EQ(ysolde.m_nKind11Cooldown, 90);
    ysolde.m_speechSound.Stop();
    ysolde.PlaySoundSetEntry(11, 0, 0, 0);
    EXPECT_FALSE(Playing(ysolde.m_speechSound));
    ysolde.m_nKind11Cooldown = 0;
    ysolde.PlaySoundSetEntry(11, 0, 0, 0);
    EXPECT_TRUE(Playing(ysolde.m_speechSound));
    ysolde.m_speechSound.Stop();
}

// A line said by its index, floating over the creature: one floating text, reused while it lasts.
TEST_F(SoundSetTest, ALineByItsIndexFloatsOverTheCreatureInOneText) {
    CGameSprite& ysolde = *Speaker(-1);
    ysolde.PlaySoundSetIndex(45, true);
    const auto* floating = dynamic_cast<const CGameFloatingText*>(FindObjectById(ysolde.m_nFloatingTextId));
    ASSERT_NE(floating, nullptr);
    EXPECT_EQ(floating->m_sText, CTextString("Well met."));
    EXPECT_EQ(floating->m_nTicksLeft, 20);
    EXPECT_NE(MessageBox().find("Well met."), std::string::npos) << "duplicated in the message box";
    const int32_t id = ysolde.m_nFloatingTextId;
    Run("worldMessageBoxText = ''");
    Game().m_options.m_bDuplicateFloatingText = 0;
    ysolde.PlaySoundSetIndex(50, true);
    EXPECT_EQ(ysolde.m_nFloatingTextId, id);
    EXPECT_EQ(floating->m_sText, CTextString("Silent words."));
    EXPECT_EQ(MessageBox(), "");
    // Without the float flag the line goes to the message box only.
    ysolde.PlaySoundSetIndex(40, false);
    EXPECT_NE(MessageBox().find("Quiet here."), std::string::npos);
    EXPECT_EQ(floating->m_sText, CTextString("Silent words."));
}

// Requests that must say nothing: kinds past the table, indexes past the sound set, groups that
// reach past it, custom sound sets that would name a path, and creatures that cannot speak.
TEST_F(SoundSetTest, RequestsOutsideTheSoundSetSayNothing) {
    CRuleBook& rules = Game().GetRuleBook();
    struct Case {
        const char* name;
        void (*prepare)(CGameSprite&, CRuleBook&);
        void (*say)(CGameSprite&);
    } cases[] = {
        {"kind 50", [](CGameSprite&, CRuleBook&) {}, [](CGameSprite& c) { c.PlaySoundSetEntry(50, 1, 1, 1); }},
        {"kind 255", [](CGameSprite&, CRuleBook&) {}, [](CGameSprite& c) { c.PlaySoundSetEntry(255, 1, 1, 1); }},
        {"index 100", [](CGameSprite&, CRuleBook&) {}, [](CGameSprite& c) { c.PlaySoundSetIndex(100, true); }},
        {"group past the set",
         [](CGameSprite& c, CRuleBook& r) {
             r.m_nSpeechFirst[35] = 98;
             r.m_nSpeechSecond[35] = 3;
             c.m_storedStats.m_soundSet[98] = c.m_storedStats.m_soundSet[99] = 9;
         },
         [](CGameSprite& c) { c.PlaySoundSetEntry(35, 1, 1, 0); }},
        {"silenced", [](CGameSprite& c, CRuleBook&) { c.GetActiveStats().m_dwStateFlags |= CGameSprite::kStateSilenced; },
         [](CGameSprite& c) { c.PlaySoundSetEntry(1, 1, 1, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGameSprite& ysolde = *Speaker(-1);
        int first = -1;
        c.prepare(ysolde, rules);
        c.say(ysolde);
        EXPECT_FALSE(Playing(ysolde.m_speechSound));
        EXPECT_EQ(MessageBox(), "");
        if (std::string(c.name) == "group past the set") EXPECT_EQ(ysolde.GetSoundSetGroup(35, first), 0);
        rules.m_nSpeechFirst[35] = 40;
        rules.m_nSpeechSecond[35] = 1;
    }
}

// A custom sound set: its prefix and the "CSOUND" entry of the index name the sound, cut to a
// resource name's eight characters and never a path; the string table's sound stays where that
// names nothing.
TEST_F(SoundSetTest, ACustomSoundSetNamesItsSoundsThroughItsTable) {
    std::string table = "2DA V1.0\n*\n SUFFIX\n";
    for (int row = 0; row < 44; ++row)
        table += std::to_string(row) + (row == 40 ? " RE" : row == 41 ? " REXYZQQ" : row == 42 ? " NONE" : " *") + "\n";
    Game().GetRuleBook().m_tabCSOUND.ParseText(table);
    struct Case {
        const char* prefix;
        int index;
        const char* expected;
    } cases[] = {
        {" SBO ", 40, "SBORE"},      // blanks trimmed
        {"SBO", 41, "SBOREXYZ"},     // cut to eight characters
        {"SBO", 42, "SSEL0"},        // no such sound: the table's
        {"../SBO", 40, "SSEL0"},     // a folder is never named
        {"SB\\O", 40, "SSEL0"},
        {"", 40, "SSEL0"},           // no custom set
    };
    for (const Case& c : cases) {
        CGameSprite& ysolde = *Speaker(-1);
        ysolde.m_savedFields.m_soundSet = CResourceName(c.prefix);
        EXPECT_EQ(ysolde.SoundSetSoundName(c.index, CResourceName("SSEL0")), CResourceName(c.expected)) << c.prefix;
    }
    // Through the custom set the line says the named sound, and a group ends where it has none.
    CGameSprite& ysolde = *Speaker(-1);
    ysolde.m_savedFields.m_soundSet = CResourceName("SBO");
    ysolde.PlaySoundSetIndex(40, false);
    EXPECT_NE(MessageBox().find("Quiet here."), std::string::npos);
    int first = 0;
    EXPECT_EQ(ysolde.GetSoundSetGroup(35, first), 1);
    EXPECT_EQ(ysolde.GetSoundSetGroup(21, first), 0) << "index 10 has no custom sound";
}

TEST_F(SoundSetTest, SubtitlesReachTheMessageBoxOnlyUnderTheirConditions) {
    struct Case {
        int kind;  // 1 has a sound, 24 none
        int showText;
        uint32_t subtitles;
        uint32_t textLevel;
        int32_t interfaceState;
        uint8_t allegiance;
        const char* expected;  // "" none
    } cases[] = {
        {1, 1, 1, 62, -1, 128, "^0xffbed7d7Well met.^-"},
        {1, 1, 1, 62, -1, 2, "^0xffd7c8a0Well met.^-"},
        {1, 0, 1, 62, -1, 128, ""},
        {1, 1, 0, 62, -1, 128, ""},
        {24, 1, 0, 62, -1, 128, "^0xffbed7d7Silent words.^-"},
        {1, 1, 1, 62 & ~0x20u, -1, 128, ""},
        {1, 1, 1, 62, 386, 128, ""},
        {1, 1, 1, 62, 1282, 128, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " show " << c.showText << " subtitles " << c.subtitles
                                        << " level " << c.textLevel << " state " << c.interfaceState);
        Run("worldMessageBoxText = ''");
        CGameOptions& options = Game().m_options;
        options.m_displayVerbalText = c.subtitles;
        options.m_nEffectTextLevel = c.textLevel;
        Game().m_nInterfaceState = c.interfaceState;
        CGameSprite& ysolde = *Speaker(-1);
        ysolde.m_objectSpecifier.m_EA = c.allegiance;
        ysolde.PlaySoundSetEntry(uint8_t(c.kind), c.showText, 0, 0);
        const std::string box = MessageBox();
        if (*c.expected == 0) {
            EXPECT_EQ(box, "");
        } else {
            EXPECT_NE(box.find(std::string("Ysolde^-: ") + c.expected), std::string::npos) << box;
        }
        ysolde.m_speechSound.Stop();
    }
}

TEST_F(SoundSetTest, TheListenerGreetsAtAConversationsStartUnlessTheOpenerIsTooHostile) {
    struct Case {
        int16_t attitude;
        bool opcode360;
        int32_t talkCount;
        int expectedKind;  // -1 nothing
    } cases[] = {
        {0, false, 0, 1},
        {-299, false, 0, 1},
        {-300, false, 0, -1},
        {-300, true, 0, 1},
        {0, false, 2, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.attitude << " " << c.opcode360 << " " << c.talkCount);
        CGameSprite& opener = *Speaker(-1, {700, 400});
        CGameSprite& listener = *Speaker(-1);
        opener.m_nAttitude = c.attitude;
        if (c.opcode360)
            opener.m_timedEffects.AddTail(new CActiveEffect(360, 0, 0, 0, 0, CPosition{}, -1, 0, 100, 0, 0,
                                                            CResourceName(), 0, 0, 0, 0, 0));
        listener.m_talkCount = c.talkCount;
        opener.PlayDialogueStartSound(listener);
        EXPECT_EQ(listener.m_nLastSoundSetLine, c.expectedKind);
        EXPECT_EQ(opener.m_nLastSoundSetLine, -1);
        EXPECT_EQ(Playing(listener.m_speechSound), c.expectedKind != -1);
        listener.m_speechSound.Stop();
    }
}

TEST_F(SoundSetTest, InASessionTheStartLineTravelsAsAMessageWithForceAndNoAttitudeTest) {
    OpenSession(true);
    CGameSprite& opener = *Speaker(-1, {700, 400});
    CGameSprite& listener = *Speaker(-1);
    opener.m_nAttitude = -300;
    // Owned here: its reference travels as this player's object.
    listener.m_ownerPlayerId = Network().m_nOwnPlayerId;
    listener.m_ownerObjectId = listener.m_id;
    opener.PlayDialogueStartSound(listener);
    m_app->GetMessageRouter().ProcessMessages();
    // Run here as well: the listener says its line.
    EXPECT_EQ(listener.m_nLastSoundSetLine, 1);
    EXPECT_TRUE(Playing(listener.m_speechSound));
    // And queued for the other player: the listener's reference, kind 1, show text 0, speech time 1.
    ASSERT_FALSE(Network().m_queues[1].m_outgoing.empty());
    const std::vector<uint8_t>& packet = Network().m_queues[1].m_outgoing.back().m_data;
    ASSERT_GE(packet.size(), 3u + 11u);
    EXPECT_EQ(packet[0], 0xFF);
    EXPECT_EQ(packet[1], 'C');
    EXPECT_EQ(packet[2], CMessagePlaySoundSetEntry::kSubType);
    EXPECT_EQ(std::vector<uint8_t>(packet.end() - 3, packet.end()), (std::vector<uint8_t>{1, 0, 1}));
    // Read back on arrival, the force is -1.
    CMessagePlaySoundSetEntry arrived;
    ASSERT_TRUE(arrived.Unmarshal(packet));
    EXPECT_EQ(arrived.m_targetId, listener.m_id);
    EXPECT_EQ(arrived.m_nLine, 1);
    EXPECT_EQ(arrived.m_nFirstFlag, 0);
    EXPECT_EQ(arrived.m_nSecondFlag, 1);
    EXPECT_EQ(arrived.m_nExtra, -1);
}

// The world screen's start of a conversation between two creatures: the listener, whose dialogue
// it is, greets the speaker; not in engine mode 3, nor when a creature talks through itself.
TEST_F(SoundSetTest, AConversationBetweenTwoCreaturesStartsWithTheListenersGreeting) {
    for (const int mode : {0, 1, 2, 3}) {
        SCOPED_TRACE(testing::Message() << "mode " << mode);
        g_nEngineMode = mode;
        CGameSprite& wren = *Speaker(0);
        CGameSprite& ysolde = *Speaker(-1, {700, 420});
        ASSERT_TRUE(World().StartDialog(wren, ysolde, false, false, CResourceName("TGREET"), 0, -1, 0, 0,
                                        CResourceName(), CTextString("Ysolde")));
        EXPECT_EQ(ysolde.m_nLastSoundSetLine, mode == 3 ? -1 : 1);
        EXPECT_EQ(wren.m_nLastSoundSetLine, -1);
        EXPECT_EQ(Playing(ysolde.m_speechSound), mode != 3);
        ysolde.m_speechSound.Stop();
        World().m_bConversationShown = 0;
        World().m_dialogue.SetDialogue(CResourceName(), -1, -1, 0);
    }
    CGameSprite& wren = *Speaker(0);
    ASSERT_TRUE(World().StartDialog(wren, wren, false, false, CResourceName("TGREET"), 0, -1, 0, 0, CResourceName(),
                                    CTextString()));
    EXPECT_EQ(wren.m_nLastSoundSetLine, -1);
}

// The creature-sound message: any line but 61 is said by its index, its flag floating the text;
// line 61 plays its fixed sound on the front channel instead and says no line.
TEST_F(SoundSetTest, TheCreatureSoundMessageSaysALineByIndexOrPlaysTheFixedSoundForLine61) {
    test::RunOutput("sox -n -r 22050 -c 1 -b 16 " + test::Quote(InstallPath("override/NOR196.wav")) +
                    " synth 1 sine 1000 vol 0.5 2>&1");
    dimmScanFolders("*", "*");
    CSoundMixer& mixer = *m_app->GetSoundMixer();
    CGameSprite& ysolde = *Speaker(-1);
    CMessagePlayCreatureSound floated(45, ysolde.m_id, ysolde.m_id);
    floated.m_bFlag = 1;
    floated.Run();
    const auto* floating = dynamic_cast<const CGameFloatingText*>(FindObjectById(ysolde.m_nFloatingTextId));
    ASSERT_NE(floating, nullptr);
    EXPECT_EQ(floating->m_sText, CTextString("Well met."));
    EXPECT_TRUE(mixer.ChannelBusy(14)) << "a creature outside the party speaks on 14";
    mixer.StopChannel(14);

    Run("worldMessageBoxText = ''");
    ysolde.m_nFloatingTextId = -1;
    CMessagePlayCreatureSound plain(40, ysolde.m_id, ysolde.m_id);
    plain.Run();
    EXPECT_EQ(ysolde.m_nFloatingTextId, -1);
    EXPECT_NE(MessageBox().find("Quiet here."), std::string::npos);
    mixer.StopChannel(14);

    Run("worldMessageBoxText = ''");
    ysolde.m_storedStats.m_soundSet[61] = 1;  // a line of its own there is not said
    CMessagePlayCreatureSound fixed(CMessagePlayCreatureSound::kFixedSoundLine, ysolde.m_id, ysolde.m_id);
    fixed.m_bFlag = 1;
    fixed.Run();
    EXPECT_TRUE(mixer.ChannelBusy(7));
    EXPECT_FALSE(mixer.ChannelBusy(14));
    EXPECT_EQ(MessageBox(), "");
    EXPECT_EQ(ysolde.m_nFloatingTextId, -1);
    mixer.StopChannel(7);

    // Nothing for a target that is not a creature, or gone.
    CMessagePlayCreatureSound nobody(CMessagePlayCreatureSound::kFixedSoundLine, -1, -1);
    nobody.Run();
    EXPECT_FALSE(mixer.ChannelBusy(7));
}

// A string-table line's own sound plays at its target on channel 15; without the target it is
// only printed.
TEST_F(SoundSetTest, AStringLineWithASoundPlaysItAtItsTarget) {
    CSoundMixer& mixer = *m_app->GetSoundMixer();
    CGameSprite& ysolde = *Speaker(-1);
    constexpr int32_t kWellMet = 10;  // "Well met." with its sound
    CMessageDisplayStringRefSound gone(-1, kWellMet, 0, 0, -1, -1);
    gone.Run();
    EXPECT_FALSE(mixer.ChannelBusy(15));
    EXPECT_NE(MessageBox().find("Well met."), std::string::npos);
    CMessageDisplayStringRefSound line(-1, kWellMet, 0, 0, -1, ysolde.m_id);
    line.Run();
    EXPECT_TRUE(mixer.ChannelBusy(15));
    mixer.StopChannel(15);
}

// Feedback 49 (a lock no pick beats) shows the door's own text by its string reference as it
// stands; without one, the engine's text, never a feedback kind looked up by that number.
TEST_F(SoundSetTest, AnUnpickableLocksOwnTextShowsAsItStands) {
    CGameSprite* thief = Speaker(0);
    Game().m_options.m_nEffectTextLevel = 0xFF;
    thief->ShowFeedback(49, 0, 0, 0, 2, 0, CTextString());  // reference 2: "Say the word."
    EXPECT_NE(MessageBox().find("Say the word."), std::string::npos) << MessageBox();
    Run("worldMessageBoxText = ''");
    thief->ShowFeedback(49, 0, 0, 0, 0, 0, CTextString());
    EXPECT_EQ(MessageBox().find("Say the word."), std::string::npos) << MessageBox();
}

}  // namespace
