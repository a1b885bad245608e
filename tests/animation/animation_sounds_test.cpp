// Animation sounds: the sound lists' choice and play rules, the [sounds] keys and the sound
// tables that fill them, the pending battle cry and selection sound, the walking sounds, and one
// sequence sound heard through OpenAL Soft's wave driver.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "animation/animation_description.h"
#include "animation/animation_types.h"
#include "core/types/random.h"
#include "creature/game_sprite.h"
#include "media/sound/sound_mixer.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/catalog_fixture.h"
#include "support/loopback_device.h"
#include "support/tool_run.h"
#include "support/wave_capture.h"
#include "writers/ini_writer.h"

namespace {

using test::BodyAnimation;
using test::Lcg;

// Builds a list from name and frame pairs. Nothing is chosen yet, so Pick has to be called before
// an entry can play.
CRandomSoundList List(std::initializer_list<std::pair<const char*, int>> entries) {
    CRandomSoundList list;
    for (const auto& [name, frame] : entries) list.m_entries.push_back({CResourceName(name), frame});
    return list;
}

std::string Name(const CResourceName& name) { return name.GetText().c_str(); }

// Runs the engine's generator beside a second one with the same seed, so every count must agree
// exactly, and the spread must also be even.
TEST(SoundLists, ThreeEntriesAreDrawnEvenly) {
    CRandomSoundList list = List({{"A", 0}, {"B", 0}, {"C", 0}});
    EngineSeed(77);
    Lcg lcg(77);
    int counts[3] = {}, expected[3] = {};
    for (int i = 0; i < 3000; ++i) {
        // Set by hand each time, so the check below proves that Pick clears it.
        list.m_bPlayed = 1;
        list.Pick();
        // These two stop the test before m_nChosen is used as an index into the counters.
        ASSERT_GE(list.m_nChosen, 0);
        ASSERT_LT(list.m_nChosen, 3);
        EXPECT_EQ(list.m_bPlayed, 0);
        ++counts[list.m_nChosen];
        // (r x 3) >> 15 maps r from 0 to 32767 onto 0 to 2: r = 41 gives 0, and r = 18467 gives
        // 55401 >> 15 = 1.
        ++expected[(lcg.Next() * 3) >> 15];
    }
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(counts[k], expected[k]) << k;
        EXPECT_NEAR(counts[k], 1000, 100) << k;
    }
    CRandomSoundList empty;
    empty.Pick();
    // -1 stands for no choice, which is what an empty list has to report.
    EXPECT_EQ(empty.m_nChosen, -1);
}

TEST(SoundLists, TheChosenEntryPlaysOnceAtItsFrame) {
    CGameSprite creature;  // no party place: channel 14; no mixer: nothing is heard
    CRandomSoundList list = List({{"STEP", 3}});
    EXPECT_FALSE(list.PlayChosen(3, &creature)) << "nothing chosen yet";
    EXPECT_EQ(list.m_nChannel, 14) << "the channel is taken before the answer";
    list.Pick();
    for (int frame = 0; frame < 3; ++frame) EXPECT_FALSE(list.PlayChosen(frame, &creature)) << frame;
    EXPECT_TRUE(list.PlayChosen(3, &creature));
    EXPECT_EQ(list.m_bPlayed, 1);
    // Once the entry has played, the answer is true for every frame, before and after its own. A
    // true answer therefore does not mean that a sound started on this call.
    for (int frame = 0; frame < 6; ++frame) EXPECT_TRUE(list.PlayChosen(frame, &creature)) << frame;
    list.Pick();
    EXPECT_FALSE(list.PlayChosen(0, &creature)) << "a new pick plays again";
    EXPECT_TRUE(list.PlayChosen(-1, &creature)) << "-1 plays whatever the frame";

    // An entry can be chosen and still have no name. It must refuse to play both at its frame and
    // with -1.
    CRandomSoundList nameless = List({{"", 0}});
    nameless.Pick();
    EXPECT_FALSE(nameless.PlayChosen(0, &creature));
    EXPECT_FALSE(nameless.PlayChosen(-1, &creature));
}

// MatchSoundKey gives two answers: the list a key belongs to, or -1, and whether the key is about
// frames. They are separate, as "die_frame" names no list and still counts as a frame key.
TEST(SoundLists, KeysNameTheirLists) {
    struct Case {
        const char* key;
        int list;
        bool frame;
    };
    const Case cases[] = {
        {"attack", 0, false},          {"Attack_Frame", 0, true},       {"attack2", -1, false},
        {"attack_slash", 11, false},   {"attack_backslash_frame", 12, true}, {"attack_jab", 13, false},
        {"attack_jabs", -1, false},    {"awaken", 1, false},            {"cast_frame", 2, true},
        {"conjure", 3, false},         {"damage_frame", 4, true},       {"die", 5, false},
        {"die_frame", -1, true},       {"dies", -1, false},             {"head_turn", 6, false},
        {"ready", 7, false},           {"shoot", 8, false},             {"twitch", 9, false},
        {"walking", 10, false},        {"walk_x_frame_y", 10, true},    {"emerge", 14, false},
        {"hide", 15, false},           {"sleep", 16, false},            {"battle_cry", 17, false},
        {"selection", 18, false},      {"fall", 19, false},             {"wal", -1, false},
        {"", -1, false},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of the expected value, so the function has to write it in every
        // case, including those that answer -1.
        bool frame = !c.frame;
        EXPECT_EQ(MatchSoundKey(c.key, frame), c.list) << c.key;
        EXPECT_EQ(frame, c.frame) << c.key;
    }
}

class SoundReadingTest : public test::CatalogTest {
protected:
    // Installs a description under the file name the engine derives from the id. It must run
    // before dimmInit.
    void Describe(uint16_t id, const std::vector<SIniSection>& sections) {
        Install(std::string("override/") + CCreatureAnimation::GetDescriptionName(id) + ".ini", WriteIniText(sections));
    }
    // Flattens a list into plain pairs, so that a whole list can be compared in one expectation.
    static std::vector<std::pair<std::string, int>> Entries(const CRandomSoundList& list) {
        std::vector<std::pair<std::string, int>> out;
        for (const CRandomSoundList::SEntry& e : list.m_entries) out.emplace_back(Name(e.m_name), e.m_nFrame);
        return out;
    }
    using Entries_t = std::vector<std::pair<std::string, int>>;
};

// Names and frames are matched by position: "stepa, stepb" with "3,9" gives STEPA at 3 and STEPB
// at 9. The first two descriptions differ in the order of the keys and must give the same result.
TEST_F(SoundReadingTest, TheSoundsSectionFillsEntriesInPlace) {
    Describe(0x7101, {{"sounds", {{"walk", "stepa, stepb"}, {"walk_frame", "3,9"}}}});
    Describe(0x7102, {{"sounds", {{"walk_frame", "3,9"}, {"walk", "stepa,stepb"}}}});
    Describe(0x7103, {{"sounds", {{"damage_frame", "2,4"}, {"die", "groan"}, {"die_frame", "6"}, {"attackx", "no"}}}});
    dimmInit();
    for (uint16_t id : {uint16_t(0x7101), uint16_t(0x7102)}) {
        BodyAnimation a(id);
        a.ReadSoundIni();
        EXPECT_EQ(Entries(a.m_sequenceSounds[10]), (Entries_t{{"STEPA", 3}, {"STEPB", 9}})) << id;
        // Read again with a longer list: entries are overwritten in place and the list grows.
        a.m_sequenceSounds[10].m_entries[0].m_nFrame = 1;
        // The frame was changed to 1 just before. Reading again brings back 3 and leaves two
        // entries, so the section overwrites and does not append.
        a.ReadSoundIni();
        EXPECT_EQ(a.m_sequenceSounds[10].m_entries.size(), 2u);
        EXPECT_EQ(a.m_sequenceSounds[10].m_entries[0].m_nFrame, 3);
    }
    BodyAnimation a(0x7103);
    // Three entries stand ready and the section gives frames for two. The third must keep its 7,
    // and all three keep their names.
    a.m_sequenceSounds[4].m_entries.push_back({CResourceName("KEPT"), 7});
    a.m_sequenceSounds[4].m_entries.push_back({CResourceName("KEPT2"), 7});
    a.m_sequenceSounds[4].m_entries.push_back({CResourceName("KEPT3"), 7});
    a.ReadSoundIni();
    EXPECT_EQ(Entries(a.m_sequenceSounds[4]), (Entries_t{{"KEPT", 2}, {"KEPT2", 4}, {"KEPT3", 7}}));
    EXPECT_EQ(Entries(a.m_sequenceSounds[5]), (Entries_t{{"GROAN", 0}})) << "die_frame cannot be matched";
    EXPECT_TRUE(a.m_sequenceSounds[0].m_entries.empty());

    // Frames alone give nameless entries, which never play.
    BodyAnimation b(0x7103);
    b.ReadSoundIni();
    EXPECT_EQ(Entries(b.m_sequenceSounds[4]), (Entries_t{{"", 2}, {"", 4}}));
    CGameSprite creature;
    // The choice is random, so several picks are tried, each with -1 to take the frame out of the
    // question.
    for (int i = 0; i < 8; ++i) {
        b.m_sequenceSounds[4].Pick();
        EXPECT_FALSE(b.m_sequenceSounds[4].PlayChosen(-1, &creature));
    }
}

// The table holds two rows per list: names in row 2k and frames in row 2k + 1 for list k. Twenty
// lists use rows 0 to 39.
TEST_F(SoundReadingTest, WithoutASoundsSectionTheSoundTableFillsTheLists) {
    Describe(0x7201, {{"general", {{"sound_ref", "tsnd"}}}});
    std::string table = "2DA V1.0\n*\n     SOUND\n";
    // These eight rows cover lists 0 to 3 with uneven input: a default value among the names, one
    // frame for two names, a negative frame and no frame at all. The expected results show that 5
    // serves both names, while after -3 the second name gets 0.
    const char* rows[] = {"A1 * A2", "4 6", "B1 B2", "5", "C1 C2", "-3", "D1", ""};
    // Runs to row 41, one pair past the last list, so that a reader going too far would bring in
    // R40.
    for (int r = 0; r < 42; ++r) {
        std::string cell = r < 8 ? rows[r] : (r % 2 == 0 ? "R" + std::to_string(r) : "1");
        table += std::to_string(r) + " " + cell + "\n";
    }
    Install("override/TSND.2da", table);
    dimmInit();
    BodyAnimation a(0x7201);
    // The table's name is given by sound_ref in [general], so that section is read before the
    // sounds are.
    ASSERT_TRUE(a.ReadIniDescription(CCreatureAnimation::GetDescriptionName(0x7201)));
    a.ReadSoundIni();
    EXPECT_EQ(Entries(a.m_sequenceSounds[0]), (Entries_t{{"A1", 4}, {"A2", 6}})) << "the default value is skipped";
    EXPECT_EQ(Entries(a.m_sequenceSounds[1]), (Entries_t{{"B1", 5}, {"B2", 5}}));
    EXPECT_EQ(Entries(a.m_sequenceSounds[2]), (Entries_t{{"C1", -3}, {"C2", 0}}));
    EXPECT_EQ(Entries(a.m_sequenceSounds[3]), (Entries_t{{"D1", 0}}));
    for (int k = 4; k < 20; ++k) EXPECT_EQ(Entries(a.m_sequenceSounds[k]), (Entries_t{{"R" + std::to_string(2 * k), 1}})) << k;
    for (const CRandomSoundList& list : a.m_sequenceSounds)
        for (const CRandomSoundList::SEntry& e : list.m_entries) EXPECT_NE(Name(e.m_name), "R40") << "row 40 is read";
    // Read again: appended.
    a.ReadSoundIni();
    // Two entries become four: a second read from the table appends, unlike one from a [sounds]
    // section.
    EXPECT_EQ(a.m_sequenceSounds[0].m_entries.size(), 4u);
}

// Drives one animation through several ticks and checks which list answers. A sequence sound waits
// for the body's frame; the pending sounds are tried as well while their flags are set.
TEST(SequenceSounds, TheCreaturesSequenceThenThePendingSounds) {
    BodyAnimation a;
    a.m_sequenceSounds[7].m_entries.push_back({CResourceName("READY1"), 2});
    CGameSprite creature;
    creature.m_sequence = 7;
    a.PickSequenceSound(7);
    a.m_body.SetFrame(1);
    EXPECT_FALSE(a.PlaySequenceSound(&creature));
    a.m_body.SetFrame(2);
    EXPECT_TRUE(a.PlaySequenceSound(&creature));

    // A battle cry from an empty list stays pending; once its list has an entry it plays and
    // the flag clears, and the selection sound waits for the next tick.
    creature.m_bBattleCryPending = 1;
    creature.m_bSelectionSoundPending = 1;
    // Picking from an empty list leaves nothing chosen, so the cry cannot play and its flag has to
    // stay set.
    a.PickSequenceSound(17);
    EXPECT_FALSE(a.PlaySequenceSound(&creature)) << "the selection list is empty too";
    EXPECT_EQ(creature.m_bBattleCryPending, 1);
    EXPECT_EQ(creature.m_bSelectionSoundPending, 1);
    a.m_sequenceSounds[17].m_entries.push_back({CResourceName("CRY"), 9});
    a.m_sequenceSounds[18].m_entries.push_back({CResourceName("HELLO"), 9});
    // Both lists are picked again, because adding an entry does not choose it.
    a.PickSequenceSound(17);
    a.PickSequenceSound(18);
    // The body stands at frame 2 while both entries say 9, so pending sounds play without regard
    // to the frame. Only one of them is used up per call.
    EXPECT_TRUE(a.PlaySequenceSound(&creature));
    EXPECT_EQ(creature.m_bBattleCryPending, 0);
    EXPECT_EQ(creature.m_bSelectionSoundPending, 1);
    EXPECT_TRUE(a.PlaySequenceSound(&creature));
    EXPECT_EQ(creature.m_bSelectionSoundPending, 0);

    // Sequences above 16 have no list; the answer is the last list's.
    creature.m_sequence = 17;
    EXPECT_FALSE(a.PlaySequenceSound(&creature));
}

// Checks GetWalkSound for a given name, variant count and terrain. Names end in A, B, C and so on,
// with the bare prefix as the last variant.
TEST(WalkingSounds, TheCommonRules) {
    struct Case {
        const char* walk;
        int count;
        int terrain;
        std::vector<std::string> variants;  // by k; empty: no sound
    };
    // A count of 0 turns even a set name over to the terrain's sound: "STEPPE " with 0 gives
    // WAL_MT, with 3 its own variants. Terrains -1 and 16 must give no sound.
    const Case cases[] = {
        {"-", 3, 1, {}},
        {"*", 3, 1, {"WAL_04A", "WAL_04B", "WAL_04C", "WAL_04"}},
        {"", 0, 15, {"WAL_04A", "WAL_04B", "WAL_04C", "WAL_04"}},
        {"STEPPE ", 0, 2, {"WAL_MTA", "WAL_MTB", "WAL_MTC", "WAL_MT"}},
        {"STEPPE ", 3, 2, {"STEPPEA", "STEPPEB", "STEPPE"}},
        // Only the six characters the variants were counted from are kept.
        {"FOOTSTEP", 2, 0, {"FOOTSTA", "FOOTST"}},
        {"*", 0, 0, {}},
        {"*", 0, 8, {}},
        {"*", 0, 14, {}},
        {"*", 0, 16, {}},
        {"*", 0, -1, {}},
        {"*", 0, 9, {"WAL_02A", "WAL_02B", "WAL_02C", "WAL_02"}},
        {"*", 0, 11, {"WAL_01A", "WAL_01B", "WAL_01C", "WAL_01"}},
    };
    for (const Case& c : cases) {
        BodyAnimation a;
        a.m_walkSound = c.walk;
        a.m_nWalkSoundCount = uint8_t(c.count);
        // Both generators restart for each row, so a row does not depend on the draws of those
        // before it.
        EngineSeed(5);
        Lcg lcg(5);
        for (int i = 0; i < 40; ++i) {
            CResourceName name;
            a.GetWalkSound(name, c.terrain);
            const int r = lcg.Next();
            if (c.variants.empty()) {
                EXPECT_FALSE(name.IsSet()) << c.walk << " " << c.terrain;
                continue;
            }
            // The variant is (r x count) >> 15. With four variants, r = 18467 gives 73868 >> 15 =
            // 2, the one ending in C.
            EXPECT_EQ(Name(name), c.variants[size_t((r * int(c.variants.size())) >> 15)]) << c.walk << " " << c.terrain;
        }
    }
    // A short prefix is padded, never read past.
    CResourceName name;
    MakeWalkSoundVariant("AB", 2, 0, name);
    // The prefix is filled with spaces to six characters before the letter is added: two letters,
    // four spaces, then A.
    EXPECT_EQ(Name(name), "AB    A");
}

// A sequence sound made by sox plays once when its frame comes, heard through a loopback device
// that renders 50 ms between the ticks.
class SequenceSoundHeard : public test::CatalogTest {};

TEST_F(SequenceSoundHeard, OnceAtItsFrame) {
    const std::string tone = InstallPath("override/TONE.wav");
    // sox creates no directories, so this file is installed first to make sure override exists.
    Install("override/placeholder.txt", "");
    ASSERT_TRUE(test::Run("sox -n -r 22050 -c 1 -b 16 " + test::Quote(tone) + " synth 0.2 sine 440 vol 0.5"));
    test::LoopbackDevice device;
    // Comes before the mixer's Init, so that the mixer opens the loopback device.
    device.ServeTheMixer();
    // The tone has to exist by now, or the catalog would not list it.
    dimmInit();
    auto mixer = std::make_unique<CSoundMixer>();
    mixer->Init(12, 21);
    ASSERT_TRUE(mixer->IsEnabled());
    for (int c = 0; c <= 20; ++c) mixer->SetChannelVolume(c, 100);
    int area = 0;  // stands for the creature's area as the owner of its sounds
    mixer->SetActiveOwner(&area);
    // The listener stands where the creature does, so distance should not weaken the tone.
    mixer->SetListenerPosition(100, 100, 0);

    CGameSprite creature;
    // Only the address is used, as a mark that matches the active owner set above. There is no
    // CGameArea behind it, so it must not be dereferenced.
    creature.m_pArea = reinterpret_cast<CGameArea*>(&area);
    creature.m_pos = CPosition{100, 100};
    creature.m_sequence = 7;
    BodyAnimation a;
    a.m_sequenceSounds[7].m_entries.push_back({CResourceName("TONE"), 3});
    a.PickSequenceSound(7);
    // Ticks 50 ms apart through frames 0..9: only frame 3 may play it, and only once.
    for (int frame = 0; frame < 10; ++frame) {
        // The body repeats frames 0 to 4, so frame 3 comes at ticks 3 and 8. The second arrival
        // must not start the sound again.
        a.m_body.SetFrame(frame % 5);
        EXPECT_EQ(a.PlaySequenceSound(&creature), frame >= 3) << frame;
        device.Render(test::LoopbackDevice::kRate / 20);
    }
    // Another 0.4 s, so that a tone started even at the last tick would be recorded to its end.
    device.Render(test::LoopbackDevice::kRate * 2 / 5);
    // Read before the mixer closes the device.
    const double played = device.Seconds();
    mixer->Close();  // closes the device
    device.Forget();
    const std::string output = m_install.path() + "/mixer-output.wav";
    ASSERT_TRUE(device.Write(output));
    // One loudness value for every 10 ms. The first and last values above 0.05 mark where the tone
    // begins and ends.
    const std::vector<double> envelope = test::SoxEnvelope(output, 0.01);
    const double first = test::FirstAbove(envelope, 0.01, 0.05);
    const double last = test::LastAbove(envelope, 0.01, 0.05);
    ASSERT_GE(first, 0) << "no tone in " << output;
    // A second play at tick 8 would start 0.25 s after the first and stretch the span to about
    // 0.45 s, far outside the tolerance.
    EXPECT_NEAR(last - first, 0.2, 0.05) << "one tone of 0.2 s, not two";
    EXPECT_LT(first, played);
    // Measures 0.1 s from 0.05 s into the tone, which keeps the window clear of both ends of the
    // 0.2 s sound.
    const test::SSoxStat stat = test::SoxStat(output, first + 0.05, 0.1, 1);
    ASSERT_TRUE(stat.ok);
    EXPECT_NEAR(stat.frequency, 440, 30);
}

}  // namespace
