// The music module and the mixer's music controls: playlists as written, the order of segments
// through transitions and endings (read byte for byte from the module), and what the device
// plays (measured with sox).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/types/text_string_list.h"
#include "media/sound/music.h"
#include "media/sound/sound_mixer.h"
#include "media/sound/stream_voice.h"
#include "media/sound_fixture.h"
#include "support/temp_dir.h"
#include "writers/acm_encoder.h"
#include "writers/sound_writer.h"

namespace {

constexpr int kRate = 44100;
constexpr int kSegmentBytes = 131072;  // one primed buffer exactly

std::vector<uint8_t> Acm(const std::vector<int16_t>& samples) {
    SAcmEncodeOptions o;
    o.channels = 2;
    o.rate = kRate;
    o.rows = 2048;
    std::vector<uint8_t> out;
    EXPECT_TRUE(AcmEncode(samples, o, out));
    return out;
}

// Runs of equal sample values: (value, bytes).
using Runs = std::vector<std::pair<int, int>>;

class MusicTest : public test::SoundTest {
protected:
    void Playlist(const std::string& name, const std::string& text) {
        InstallFile("music/" + name, std::vector<uint8_t>(text.begin(), text.end()));
    }
    void ToneSegment(const std::string& relative, double frequency, double seconds) {
        InstallFile("music/" + relative, Acm(SynthTone(frequency, seconds, kRate, 2, 0.3)));
    }
    void Load(const std::vector<std::string>& names) {
        CTextStringList list;
        for (const std::string& n : names) list.AddTailText(n.c_str());
        ASSERT_TRUE(m_mixer->LoadSongList(int(names.size()), &list));
    }
    // What the music voice's read function delivers next, in reads of a refill's size.
    Runs Read(int bytes) {
        Runs runs;
        std::vector<int16_t> block(32768 / 2);
        while (bytes > 0) {
            const int n = MusicRead(0, block.data(), 32768);
            const int got = std::min(std::min(n, 32768), bytes);
            for (int i = 0; i < got / 2; ++i) {
                if (runs.empty() || runs.back().first != block[size_t(i)])
                    runs.push_back({block[size_t(i)], 2});
                else
                    runs.back().second += 2;
            }
            bytes -= 32768;
            if (n < 32768) break;
        }
        return runs;
    }
    // Song 0 "aa": a1 1000, a2 2000, a3 3000; song 1 "bb": b1 -1000, b2 -2000; the ending "aaxe" 500.
    void WriteTwoSongs(const std::string& aLines) {
        Playlist("aa.mus", "aa\n3\n" + aLines);
        Playlist("bb.mus", "bb\n2\nb1\nb2\n");
        InstallFile("music/aa/aaa1.acm", Acm(std::vector<int16_t>(kSegmentBytes / 2, 1000)));
        InstallFile("music/aa/aaa2.acm", Acm(std::vector<int16_t>(kSegmentBytes / 2, 2000)));
        InstallFile("music/aa/aaa3.acm", Acm(std::vector<int16_t>(kSegmentBytes / 2, 3000)));
        InstallFile("music/aa/aaxe.acm", Acm(std::vector<int16_t>(40000 / 2, 500)));
        InstallFile("music/bb/bbb1.acm", Acm(std::vector<int16_t>(kSegmentBytes / 2, -1000)));
        InstallFile("music/bb/bbb2.acm", Acm(std::vector<int16_t>(kSegmentBytes / 2, -2000)));
    }
};

}  // namespace

TEST_F(MusicTest, PlaylistsAreReadAsWritten) {
    Playlist("one.mus",
             "# the first song\n"
             "   ONE\n"
             "\n"
             "4\n"
             "intro   two verse   @tag Fin\n"
             "# comments between segment lines are skipped\n"
             "loop    two NONE\n"
             "break   two nosuch  three end\n"
             "outro   @tag end\n");
    Playlist("two.mus", "two\n3\nverse\nchorus one loop\n\nbridge\n");
    Playlist("three.mus", "three\n9\nonly\n");
    Start();
    Load({"ONE.MUS", "two.mus", "three.mus", "missing.mus", "../one.mus"});
    EXPECT_EQ(MusicGetSongCount(), 5);
    EXPECT_STREQ(MusicGetPrefix(0), "one");
    ASSERT_EQ(MusicGetSegmentCount(0), 4);
    EXPECT_STREQ(MusicGetSegmentName(0, 2), "break");
    EXPECT_STREQ(MusicGetEnding(0, 0), "fin");
    EXPECT_STREQ(MusicGetEnding(0, 3), "end");
    EXPECT_STREQ(MusicGetEnding(0, 1), "");
    struct {
        int song, segment, target, expected;
    } transitions[] = {
        {0, 0, 0, 1},  {0, 1, 0, 2},  {0, 2, 0, 3},  {0, 3, 0, -1},  // own song: the next, none after "end"
        {0, 0, 1, 0},  {0, 1, 1, -1}, {0, 2, 1, -1}, {0, 2, 2, -1},  // named, "none", unknown, "end"
        {0, 0, 2, -1},                                               // nothing written
        {1, 1, 0, 1},  {1, 0, 1, 1},  {1, 1, 1, 0},                  // the empty line ended "two" early
        {2, 0, 2, 0},                                                // a count past the lines
    };
    for (const auto& t : transitions)
        EXPECT_EQ(MusicGetTransition(t.song, t.segment, t.target), t.expected)
            << t.song << " " << t.segment << " -> " << t.target;
    EXPECT_EQ(MusicGetSegmentCount(1), 2);
    EXPECT_EQ(MusicGetSegmentCount(2), 1);
    // A playlist that does not open, and a name that would leave the music folder, give songs
    // without segments that keep their numbers.
    EXPECT_EQ(MusicGetSegmentCount(3), 0);
    EXPECT_EQ(MusicGetSegmentCount(4), 0);
    EXPECT_FALSE(MusicSegmentExists(4, 0, 0));

    char path[300];
    ASSERT_TRUE(MusicSegmentFileName(0, "intro", path, sizeof path));
    EXPECT_STREQ(path, "install:/music/one/oneintro.acm");
    ASSERT_TRUE(MusicSegmentFileName(0, "SpcWind", path, sizeof path));
    EXPECT_STREQ(path, "install:/music/SpcWind.acm");
    EXPECT_FALSE(MusicSegmentFileName(0, "../x", path, sizeof path));
    EXPECT_FALSE(MusicSegmentFileName(0, "intro", path, 20));
}

TEST_F(MusicTest, ResultCodesWithoutInitialisation) {
    EXPECT_FALSE(MusicIsInitialised());
    EXPECT_EQ(forceSong(0, 0, 0), kMusicNotInitialised);
    EXPECT_EQ(MusicQueue(0, 0, 0), kMusicNotInitialised);
    EXPECT_EQ(MusicStop(), kMusicNotInitialised);
    EXPECT_EQ(MusicPause(), kMusicNotInitialised);
    const char* names[] = {"a.mus"};
    EXPECT_EQ(MusicLoadPlaylists(names, 1), kMusicNotInitialised);
    Start();
    EXPECT_TRUE(MusicIsInitialised());
    EXPECT_EQ(MusicStop(), kMusicNoVoice);
    EXPECT_EQ(MusicPause(), kMusicNoVoice);
    EXPECT_EQ(forceSong(0, 0, 0), kMusicBadSong);
    EXPECT_EQ(MusicGetPlayingSegment(), -1);
    EXPECT_EQ(MusicGetSegmentOffset(), 0);
}

TEST_F(MusicTest, ASongLoopsThroughItsSegments) {
    WriteTwoSongs("a1\na2\na3\n");
    Start();
    Load({"aa.mus", "bb.mus"});
    ASSERT_EQ(forceSong(0, 0, 0), kMusicOk);  // primes a1 a2 a3 a1
    EXPECT_EQ(Read(3 * kSegmentBytes), (Runs{{2000, kSegmentBytes}, {3000, kSegmentBytes}, {1000, kSegmentBytes}}));
    // Leaving through the end changes nothing for a song without endings or transitions.
    ASSERT_EQ(MusicQueueEnd(), kMusicOk);
    EXPECT_EQ(Read(2 * kSegmentBytes), (Runs{{2000, kSegmentBytes}, {3000, kSegmentBytes}}));
}

TEST_F(MusicTest, AQueuedSongFollowsThroughTheWrittenTransition) {
    WriteTwoSongs("a1 bb b2\na2\na3\n");
    Start();
    Load({"aa.mus", "bb.mus"});
    ASSERT_EQ(forceSong(0, 1, 0), kMusicOk);  // primes a2 a3 a1 a2
    ASSERT_EQ(MusicQueue(1, 0, 0), kMusicOk);
    // a2 and a3 lead nowhere else: the song goes on to a1, whose line leads to b2.
    EXPECT_EQ(Read(4 * kSegmentBytes),
              (Runs{{3000, kSegmentBytes}, {1000, kSegmentBytes}, {-2000, kSegmentBytes}, {-1000, kSegmentBytes}}));
    EXPECT_EQ(MusicGetCurrentSong(), 1);
}

TEST_F(MusicTest, AQueuedSongFollowsAnEndingAtItsSegment) {
    WriteTwoSongs("a1 @tag xe\na2 @tag xe\na3 @tag xe\n");
    Start();
    Load({"aa.mus", "bb.mus"});
    ASSERT_EQ(forceSong(0, 0, 0), kMusicOk);
    ASSERT_EQ(MusicQueue(1, 1, -1), kMusicOk);
    EXPECT_EQ(Read(40000 + 2 * kSegmentBytes), (Runs{{500, 40000}, {-2000, kSegmentBytes}, {-1000, kSegmentBytes}}));
}

// With a position (the mixer gives one whenever it queues a song) the song after the ending goes
// on from there: it is not cut to silence.
TEST_F(MusicTest, AfterAnEndingTheQueuedSongGoesOnFromItsPosition) {
    WriteTwoSongs("a1 @tag xe\na2 @tag xe\na3 @tag xe\n");
    Start();
    Load({"aa.mus", "bb.mus"});
    ASSERT_EQ(forceSong(0, 0, 0), kMusicOk);
    ASSERT_EQ(MusicQueue(1, 1, 70000), kMusicOk);  // rounded down to the buffer size: 65,536
    EXPECT_EQ(Read(40000 + 65536 + kSegmentBytes),
              (Runs{{500, 40000}, {-2000, 65536}, {-1000, kSegmentBytes}}));
    EXPECT_EQ(MusicGetCurrentSong(), 1);
    EXPECT_NE(MusicGetCurrentSegment(), -2);
}

TEST_F(MusicTest, TheEndOfTheListAndEndingsThatLeadNowhere) {
    WriteTwoSongs("a1 @tag xe\na2\na3\n");
    Start();
    Load({"aa.mus", "bb.mus"});
    ASSERT_EQ(forceSong(0, 0, 0), kMusicOk);
    ASSERT_EQ(MusicQueueEnd(), kMusicOk);
    // a1 leaves through its ending and nothing follows: the read falls short.
    EXPECT_EQ(Read(2 * kSegmentBytes), (Runs{{500, 40000}}));
    EXPECT_EQ(MusicRead(0, std::vector<uint8_t>(4096).data(), 4096), 0);
}

TEST_F(MusicTest, AnEndTagStopsTheSongInSilence) {
    WriteTwoSongs("a1\na2 @tag end\na3\n");
    Start();
    Load({"aa.mus", "bb.mus"});
    ASSERT_EQ(forceSong(0, 0, 0), kMusicOk);  // a1 and a2, and the priming ends there
    EXPECT_EQ(MusicGetCurrentSegment(), -2);
    std::vector<uint8_t> block(4096, 0x55);
    EXPECT_EQ(MusicRead(0, block.data(), 4096), 4097);
    EXPECT_EQ(block, std::vector<uint8_t>(4096, 0));
}

TEST_F(MusicTest, SegmentNamesBeginningWithSpcLieInTheMusicFolder) {
    Playlist("cc.mus", "cc\n2\nSPCwind\nc2\n");
    InstallFile("music/spcwind.acm", Acm(std::vector<int16_t>(kSegmentBytes / 2, 123)));
    InstallFile("music/cc/ccc2.acm", Acm(std::vector<int16_t>(kSegmentBytes / 2, 456)));
    Start();
    Load({"cc.mus"});
    EXPECT_TRUE(MusicSegmentExists(0, 0, 0));
    ASSERT_EQ(forceSong(0, 1, 0), kMusicOk);  // c2 SPCwind c2 SPCwind
    EXPECT_EQ(Read(kSegmentBytes), (Runs{{456, kSegmentBytes}}));
}

TEST_F(MusicTest, DimmingRemembersTheVolumeOnce) {
    Start();
    m_mixer->SetMusicVolume(100);
    EXPECT_EQ(MusicGetVolume(), 32767);
    m_mixer->DimMusic(true);
    EXPECT_EQ(MusicGetVolume(), 11468);
    m_mixer->DimMusic(true);
    EXPECT_EQ(MusicGetVolume(), 11468);
    m_mixer->SetMusicVolume(50);  // the remembered level follows
    EXPECT_EQ(MusicGetVolume(), 16383 * 35 / 100);
    m_mixer->DimMusic(false);
    EXPECT_EQ(MusicGetVolume(), 16383);
    EXPECT_FALSE(m_mixer->IsMusicDimmed());
    m_mixer->SetMusicVolume(0);
    m_mixer->DimMusic(true);
    EXPECT_FALSE(m_mixer->IsMusicDimmed());
}

TEST_F(MusicTest, TheMixerStartsOnlySongsItCanPlay) {
    WriteTwoSongs("a1\na2\na3\n");
    Start();
    Load({"aa.mus", "bb.mus", "missing.mus"});
    EXPECT_FALSE(m_mixer->StartSong(2, 1, true));
    EXPECT_FALSE(m_mixer->StartSong(7, 1, true));
    EXPECT_EQ(m_mixer->GetCurrentSong(), -1);
    ASSERT_TRUE(m_mixer->StartSong(0, 1, true));
    EXPECT_EQ(m_mixer->GetCurrentSong(), 0);
    EXPECT_FALSE(m_mixer->StartSong(0, 1, true));  // already the song
    m_mixer->SetMusicVolume(0);
    EXPECT_FALSE(m_mixer->StartSong(1, 1, true));
    m_mixer->SetMusicVolume(100);
    EXPECT_TRUE(m_mixer->StartSong(1, 0, true));  // mode 0 plays nothing but makes it current
    EXPECT_EQ(m_mixer->GetCurrentSong(), 1);
    EXPECT_EQ(MusicGetCurrentSong(), 0);
    EXPECT_TRUE(m_mixer->StartSong(-1, 1, true));
    EXPECT_EQ(m_mixer->GetCurrentSong(), -1);
    EXPECT_EQ(m_mixer->GetLastSong(), -1);
    EXPECT_FALSE(MusicHasVoice());
}

// ---- what the device plays ----

// Three segments in order, the last of them heard to its end before the music stops.
TEST_F(MusicTest, SegmentsFollowThePlaylistAndTheLastIsHeardToItsEnd) {
    Playlist("song.mus", "ab\n3\ns1\ns2\ns3 @tag end\n");
    ToneSegment("ab/abs1.acm", 300, 0.8);
    ToneSegment("ab/abs2.acm", 500, 0.8);
    ToneSegment("ab/abs3.acm", 700, 0.8);
    Start();
    Load({"song.mus"});
    PumpUntil(0.2);
    ASSERT_TRUE(m_mixer->StartSong(0, 1, true));
    PumpUntil(3.3);
    EXPECT_FALSE(MusicHasVoice());
    Finish();
    const std::vector<double> envelope = test::SoxEnvelope(Output(), 0.01);
    const double start = test::FirstAbove(envelope, 0.01, 0.02);
    ASSERT_GE(start, 0.15);  // the song starts once its first buffers are decoded
    EXPECT_NEAR(Frequency(start + 0.2, 0.4), 300, 15);
    EXPECT_NEAR(Frequency(start + 1.0, 0.4), 500, 15);
    EXPECT_NEAR(Frequency(start + 1.8, 0.4), 700, 15);
    EXPECT_NEAR(test::LastAbove(envelope, 0.01, 0.02), start + 2.4, 0.05);
}

// Far past the primed data the position map still says where the music is.
TEST_F(MusicTest, PositionsStayKnownThroughRefills) {
    Playlist("loop.mus", "lp\n3\nx\ny\nz\n");
    ToneSegment("lp/lpx.acm", 300, 0.8);
    ToneSegment("lp/lpy.acm", 400, 0.8);
    ToneSegment("lp/lpz.acm", 500, 0.8);
    Start();
    Load({"loop.mus"});
    PumpUntil(0.1);
    ASSERT_TRUE(m_mixer->StartSong(0, 1, true));
    const double started = Now();
    for (double at : {3.6, 4.4, 5.2}) {  // each half way into a segment
        PumpUntil(started + at);
        const double into = Now() - started;
        EXPECT_EQ(MusicGetPlayingSegment(), int(into / 0.8) % 3) << into;
        EXPECT_NEAR(MusicGetSegmentOffset(), (into - 0.8 * int(into / 0.8)) * kRate * 4, 20000) << into;
    }
}

// A change of song with a fade: the music falls straight to silence over 1.5 s, then the new song
// starts at full level.
TEST_F(MusicTest, AFadeLeadsIntoTheNextSong) {
    Playlist("aa.mus", "aa\n1\nx\n");
    Playlist("bb.mus", "bb\n1\ny\n");
    ToneSegment("aa/aax.acm", 300, 1.0);
    ToneSegment("bb/bby.acm", 650, 1.0);
    Start();
    Load({"aa.mus", "bb.mus"});
    ASSERT_TRUE(m_mixer->StartSong(0, 1, true));
    PumpUntil(1.0);
    const double fade = Now();
    ASSERT_TRUE(m_mixer->StartSong(1, 3, true));
    PumpUntil(fade + 1.2);
    EXPECT_EQ(MusicGetCurrentSong(), 0);
    PumpUntil(fade + 2.6);
    EXPECT_EQ(MusicGetCurrentSong(), 1);
    Finish();
    const double level = Rms(fade - 0.4, 0.3);
    ASSERT_GT(level, 0.05);
    EXPECT_NEAR(Rms(fade + 0.35, 0.05) / level, 0.75, 0.08);
    EXPECT_NEAR(Rms(fade + 0.725, 0.05) / level, 0.5, 0.08);
    EXPECT_NEAR(Rms(fade + 1.1, 0.05) / level, 0.25, 0.08);
    EXPECT_NEAR(Rms(fade + 1.9, 0.4) / level, 1.0, 0.05);
    EXPECT_NEAR(Frequency(fade + 1.9, 0.4), 650, 15);
}

TEST_F(MusicTest, TwoPausesNeedTwoResumes) {
    Playlist("aa.mus", "aa\n1\nx\n");
    ToneSegment("aa/aax.acm", 440, 1.0);
    Start();
    Load({"aa.mus"});
    ASSERT_TRUE(m_mixer->StartSong(0, 1, true));
    PumpUntil(0.5);
    EXPECT_EQ(MusicPause(), kMusicOk);
    EXPECT_EQ(MusicPause(), kMusicOk);
    PumpUntil(1.0);
    EXPECT_EQ(MusicResume(), kMusicOk);
    EXPECT_EQ(MusicGetPauseCount(), 1);
    PumpUntil(1.5);
    EXPECT_EQ(MusicResume(), kMusicOk);
    const double resumed = Now();
    PumpUntil(2.0);
    Finish();
    EXPECT_GT(Rms(0.2, 0.2), 0.05);
    EXPECT_LT(Rms(0.6, 0.8), 0.001);
    EXPECT_GT(Rms(resumed + 0.1, 0.3), 0.05);
}

// A song stopped earlier starts again where it stopped; from the start when asked.
TEST_F(MusicTest, AStoppedSongResumesWhereItStopped) {
    Playlist("loop.mus", "lp\n3\nx\ny\nz\n");
    ToneSegment("lp/lpx.acm", 300, 0.8);
    ToneSegment("lp/lpy.acm", 400, 0.8);
    ToneSegment("lp/lpz.acm", 500, 0.8);
    Start();
    Load({"loop.mus"});
    ASSERT_TRUE(m_mixer->StartSong(0, 1, true));
    const double started = Now();
    PumpUntil(started + 1.2);
    m_mixer->StopSong(true);
    EXPECT_EQ(m_mixer->GetCurrentSong(), -1);
    EXPECT_EQ(m_mixer->GetLastSong(), 0);
    int segment = -5, position = -5;
    ASSERT_TRUE(m_mixer->GetSongPosition(0, segment, position));
    EXPECT_EQ(segment, 1);
    EXPECT_NEAR(position, 0.4 * kRate * 4, 20000);
    ASSERT_TRUE(m_mixer->StartSong(0, 1, false));
    EXPECT_EQ(MusicGetPlayingSegment(), 1);
    EXPECT_NEAR(MusicGetSegmentOffset(), position / 32768 * 32768, 4000);
    m_mixer->StopSong(true);
    ASSERT_TRUE(m_mixer->StartSong(0, 1, true));
    EXPECT_EQ(MusicGetPlayingSegment(), 0);
    EXPECT_NEAR(MusicGetSegmentOffset(), 0, 4000);
}

// Playlists are outside data: junk, huge counts, overlong lines and names that are not file names
// give songs with what could be read, never a crash.
TEST_F(MusicTest, MalformedPlaylistsGiveWhatCanBeRead) {
    std::string junk = "zz\n";
    for (int i = 0; i < 300; ++i) junk += char(i % 256);
    Playlist("junk.mus", junk);
    Playlist("huge.mus", "hg\n99999\n" + std::string(1000, 'x') + " hg x\nb ../../etc passwd\n");
    Playlist("empty.mus", "");
    Playlist("nocount.mus", "nc\n");
    Playlist("negative.mus", "ng\n-4\na\n");
    Start();
    Load({"junk.mus", "huge.mus", "empty.mus", "nocount.mus", "negative.mus"});
    EXPECT_STREQ(MusicGetPrefix(0), "zz");
    // The 1000-character line is read as four lines of at most 255: segments "xxxxxxx" four times,
    // then "b", whose pair names a song that does not exist.
    EXPECT_EQ(MusicGetSegmentCount(1), 5);
    EXPECT_STREQ(MusicGetSegmentName(1, 0), "xxxxxxx");
    EXPECT_STREQ(MusicGetSegmentName(1, 4), "b");
    char path[300];
    EXPECT_FALSE(MusicSegmentFileName(1, "../../etc", path, sizeof path));
    EXPECT_EQ(MusicGetSegmentCount(2), 0);
    EXPECT_EQ(MusicGetSegmentCount(3), 0);
    EXPECT_EQ(MusicGetSegmentCount(4), 0);
    for (int song = 0; song < 5; ++song) EXPECT_FALSE(MusicSegmentExists(song, 0, 0)) << song;
    EXPECT_EQ(forceSong(1, 0, 0), kMusicBadSong);
}
