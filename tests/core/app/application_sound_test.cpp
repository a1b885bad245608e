// The application object's sound: the song and channel tables it loads when the mixer starts, the
// menu music, interface sounds, the volumes and master gain it applies, environmental audio and
// the suspend and resume of the device, over OpenAL Soft's loopback device: time passes for the
// sound only as the test renders it.
#include <gtest/gtest.h>

#include <AL/al.h>
#include <SDL.h>

#include <string>
#include <vector>

#include "core/app_fixture.h"
#include "core/settings/options_store.h"
#include "game/vel_game.h"
#include "media/sound/music.h"
#include "media/sound/sound_mixer.h"
#include "media/sound/sound_sample.h"
#include "resources/text/text_table.h"
#include "support/loopback_device.h"
#include "support/temp_dir.h"
#include "support/wave_capture.h"
#include "ui/bindings/script_package.h"
#include "ui/menus/menu_stack.h"
#include "ui/menus/menu_table.h"
#include "writers/acm_encoder.h"
#include "writers/menu_writer.h"
#include "writers/sound_writer.h"

namespace {

class AppSoundTest : public test::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        m_loopback.ServeTheMixer();
        // Every channel at full base volume (a missing table would give them all 0).
        std::string channels = "2DA V1.0\n0\n     VOLUME\n";
        for (int c = 0; c <= 20; ++c) channels += std::to_string(c) + " 100\n";
        Install("override/SNDCHANN.2da", channels);
    }
    void Install(const std::string& relative, const std::vector<uint8_t>& bytes) {
        ASSERT_TRUE(test::WriteFile(m_install / relative, std::string(bytes.begin(), bytes.end())));
    }
    void Install(const std::string& relative, const std::string& text) {
        ASSERT_TRUE(test::WriteFile(m_install / relative, text));
    }
    // Song rows 0..rows-1 naming "none.mus" except those given; a playlist "menu.mus" of one tone.
    void InstallSongs(int rows, const std::vector<int>& menuRows) {
        std::string table = "2DA V1.0\n****\n     RESREF FILE\n";
        for (int r = 0; r < rows; ++r) {
            const bool menu = std::find(menuRows.begin(), menuRows.end(), r) != menuRows.end();
            table += std::to_string(r) + " song" + std::to_string(r) + (menu ? " MENU.MUS\n" : " none.mus\n");
        }
        Install("override/SongList.2da", table);
        Install("music/menu.mus", "mn\n1\ntheme\n");
        SAcmEncodeOptions o;
        o.channels = 2;
        o.rate = 44100;
        o.rows = 2048;
        std::vector<uint8_t> acm;
        ASSERT_TRUE(AcmEncode(SynthTone(330, 1.0, 44100, 2, 0.3), o, acm));
        Install("music/mn/mntheme.acm", acm);
    }
    void InstallTone(const char* name, double frequency, double seconds) {
        Install(std::string("override/") + name + ".wav",
                WriteRiffWave(SynthTone(frequency, seconds, 22050, 1, 0.25), 1, 22050));
    }
    CSoundMixer& Mixer() { return *m_app->GetSoundMixer(); }
    float Gain(const CSoundSample& s) {
        ALfloat g = -1;
        alGetSourcef(s.GetSource(), AL_GAIN, &g);
        return g;
    }

    // Plays on for the milliseconds given.
    void Render(int ms) { m_loopback.Render(test::LoopbackDevice::kRate * ms / 1000); }
    std::string Output() const { return m_install / "mixer-output.wav"; }

    test::LoopbackDevice m_loopback;
};

}  // namespace

TEST_F(AppSoundTest, TheMixerLoadsTheSongAndChannelTables) {
    InstallSongs(3, {1});
    std::string channels = "2DA V1.0\n100\n     VOLUME\n";
    for (int c = 0; c <= 20; ++c) channels += std::to_string(c) + " " + std::to_string(100 - c * 2) + "\n";
    Install("override/SNDCHANN.2da", channels);
    Start({"--set", "Program Options", "Volume Voices", "50"});
    CSoundMixer& mixer = Mixer();
    ASSERT_TRUE(mixer.IsEnabled());
    ASSERT_TRUE(mixer.IsMusicReady());
    EXPECT_EQ(MusicGetSongCount(), 3);
    EXPECT_EQ(MusicGetSegmentCount(0), 0);
    EXPECT_EQ(MusicGetSegmentCount(1), 1);
    EXPECT_STREQ(MusicGetPrefix(1), "mn");
    EXPECT_EQ(mixer.GetSoundLimit(), 1024);
    const int modes[] = {0, 0, 0, 0, 0, 0, 0, 3, 3, 3, 3, 3, 3, 3, 0, 0, 0, 0, 0, 0, 0};
    for (int c = 0; c <= 20; ++c) {
        EXPECT_EQ(mixer.GetChannelMode(c), modes[c]) << c;
        EXPECT_EQ(mixer.GetChannelBaseVolume(c), 100 - c * 2) << c;
    }
    // The game's volumes come on top: voices at 50 % of channel 7's 86.
    EXPECT_EQ(mixer.GetChannelVolume(7, false), 43);
    EXPECT_EQ(mixer.GetChannelVolume(2, false), 80 * 96 / 100);
}

// The start screen shows the start menu, whose opening script starts the music: a fixed song
// without a game area; with a music table and a row set by the game, that row's song.
TEST_F(AppSoundTest, TheMenusStartTheMenuMusic) {
    InstallSongs(83, {3, 82});
    Install("override/UI.menu", WriteMenuText({MenuBlock("menu", {MenuProperty("name 'START'"),
                                                                  MenuProperty("onopen \"e:CheckGUISong()\""),
                                                                  MenuBlock("label", {MenuProperty("area 0 0 8 8")})})}));
    Start();
    OpenScriptPackage(L);
    CSoundMixer& mixer = Mixer();
    EXPECT_EQ(mixer.GetCurrentSong(), -1);
    Frames(2);
    EXPECT_EQ(mixer.GetCurrentSong(), 82);
    EXPECT_TRUE(MusicHasVoice());
    m_app->CheckGUISong();  // a song plays: nothing changes
    EXPECT_EQ(mixer.GetCurrentSong(), 82);

    CVelGame& game = *m_app->GetGame();
    game.m_pMusicTable = std::make_unique<CTextTable>();
    game.m_pMusicTable->ParseText("2DA V1.0\n*\n     MUSIC DAY\nAR0100 3 1\nAR0200 * 2\n");
    game.m_sMusicRow = "AR0100";
    mixer.StopSong(true);
    m_app->CheckGUISong();
    EXPECT_EQ(mixer.GetCurrentSong(), 3);
    mixer.StopSong(true);
    game.m_sMusicRow = "AR0200";  // "*": the fixed song
    m_app->CheckGUISong();
    EXPECT_EQ(mixer.GetCurrentSong(), 82);
    game.m_bFirstCampaignFlag = 1;  // song 81 has no segments: nothing plays
    mixer.StopSong(true);
    m_app->CheckGUISong();
    EXPECT_EQ(mixer.GetCurrentSong(), -1);
}

TEST_F(AppSoundTest, InterfaceSoundsPlayOnceAtTheInterfaceVolume) {
    InstallTone("CLICK", 1000, 0.3);
    Start();
    CSoundMixer& mixer = Mixer();
    PlayInterfaceSound("CLICK");
    EXPECT_EQ(mixer.GetPlayingVoiceCount(), 1);
    PlayInterfaceSound("NOSUCH");
    EXPECT_EQ(mixer.GetPlayingVoiceCount(), 1);
    // The game-over state hides the interface: an interface sound then lowers the others.
    m_app->GetGame()->m_nInterfaceState = CVelGame::kStateInterfaceHidden;
    PlayInterfaceSound("CLICK");
    EXPECT_EQ(mixer.GetDuckCount(), 1);
    Render(400);
    mixer.ServiceVoices();
    EXPECT_EQ(mixer.GetPlayingVoiceCount(), 0);
    EXPECT_EQ(mixer.GetDuckCount(), 0);
}

// A menu with popupSound plays the sounds the scripts name when it opens and closes; others, and
// a name that is not set, play nothing.
TEST_F(AppSoundTest, PopupMenusPlayTheirOpenAndCloseSounds) {
    InstallTone("OPEN", 500, 0.3);
    InstallTone("SHUT", 700, 0.3);
    Start();
    CSoundMixer& mixer = Mixer();
    g_uiStagingMenu.m_szName = "LOUD";
    g_uiStagingMenu.m_pPopupSound = UIValue{UIValue::kInteger, 1, {}};
    ASSERT_TRUE(UIFinishMenu());
    g_uiStagingMenu.m_szName = "QUIET";
    ASSERT_TRUE(UIFinishMenu());
    RunLua("popupSoundOpen = 'OPEN' popupSoundClose = 'SHUT'");
    UIPushMenu("QUIET");
    UIPopMenu("QUIET");
    EXPECT_EQ(mixer.GetPlayingVoiceCount(), 0);
    UIPushMenu("LOUD");
    EXPECT_EQ(mixer.GetPlayingVoiceCount(), 1);
    UIPopMenu("LOUD");
    EXPECT_EQ(mixer.GetPlayingVoiceCount(), 2);
    RunLua("popupSoundOpen = nil");
    UIPushMenu("LOUD");
    EXPECT_EQ(mixer.GetPlayingVoiceCount(), 2);
}

// A loaded start menu starts the menu music from its own script: the screen leaves it alone.
TEST_F(AppSoundTest, ALoadedStartMenuLeavesTheMusicToItsScript) {
    InstallSongs(83, {3, 82});
    g_uiStagingMenu.m_szName = "Start";
    ASSERT_TRUE(UIFinishMenu());
    Start();
    EXPECT_EQ(Mixer().GetCurrentSong(), -1);
}

TEST_F(AppSoundTest, VolumesAndTheMasterGainFollowTheOptionsAndTheFocus) {
    InstallTone("HUM", 200, 3.0);
    Start();
    CSoundSample hum(CResourceName("HUM"), 0, 2, 0, 0);
    ASSERT_TRUE(hum.SetChannel(2, nullptr));
    ASSERT_TRUE(hum.Play(false));
    EXPECT_NEAR(Gain(hum), 0.80f, 0.001f);  // "Volume SFX" 80
    SetOption("Program Options", "Volume SFX", "50");
    m_app->ApplyOptions();
    EXPECT_NEAR(Gain(hum), 0.50f, 0.001f);
    CSoundSample click(CResourceName("HUM"), 0, 6, 0, 0);
    ASSERT_TRUE(click.SetChannel(6, nullptr));
    ASSERT_TRUE(click.Play(false));
    EXPECT_NEAR(Gain(click), 0.37f, 0.001f);  // three quarters of the effects volume

    ALfloat gain = -1;
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    Pump();
    alGetListenerf(AL_GAIN, &gain);
    EXPECT_EQ(gain, 0.0f);
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    Pump();
    alGetListenerf(AL_GAIN, &gain);
    EXPECT_EQ(gain, 1.0f);
}

// On the channels that take it, with "Environmental Audio" on, a sound at a position is an OpenAL
// source in space: heard from its side. Elsewhere the engine only attenuates it.
TEST_F(AppSoundTest, EnvironmentalAudioPlacesSoundsInSpace) {
    InstallTone("LEFT", 500, 0.5);
    Start();
    CSoundMixer& mixer = Mixer();
    int area = 0;
    mixer.SetActiveOwner(&area);
    mixer.SetListenerPosition(1000, 1000, 0);
    CSoundSample spatial(CResourceName("LEFT"), 2000, 2, 0, 0), flat(CResourceName("LEFT"), 2000, 6, 0, 0);
    ASSERT_TRUE(spatial.SetChannel(2, &area));
    ASSERT_TRUE(flat.SetChannel(6, &area));
    Render(200);
    ASSERT_TRUE(spatial.PlayAt(700, 1000, 0, false));
    EXPECT_TRUE(spatial.Is3D());
    Render(700);
    ASSERT_TRUE(flat.PlayAt(700, 1000, 0, false));
    EXPECT_FALSE(flat.Is3D());
    Render(700);
    m_app->GetGame()->m_options.m_bEnvironmentalAudio = 0;
    ASSERT_TRUE(spatial.PlayAt(700, 1000, 0, false));
    EXPECT_FALSE(spatial.Is3D());
    Render(700);
    mixer.Close();
    m_loopback.Forget();
    ASSERT_TRUE(m_loopback.Write(Output()));

    const std::vector<double> envelope = test::SoxEnvelope(Output(), 0.01);
    const double first = test::FirstAbove(envelope, 0.01, 0.005);
    ASSERT_GE(first, 0);
    const double left = test::SoxStat(Output(), first + 0.1, 0.3, 1).rms;
    const double right = test::SoxStat(Output(), first + 0.1, 0.3, 2).rms;
    EXPECT_GT(left, 2 * right);
    for (double later : {first + 0.7, first + 1.4}) {
        const double l = test::SoxStat(Output(), later + 0.1, 0.3, 1).rms;
        const double r = test::SoxStat(Output(), later + 0.1, 0.3, 2).rms;
        ASSERT_GT(l, 0.01);
        EXPECT_NEAR(l / r, 1.0, 0.05) << later;
    }
}

TEST_F(AppSoundTest, SuspendAndResumeBringTheSongBack) {
    InstallSongs(83, {82});
    Start();
    m_app->CheckGUISong();  // what the start menu's opening script does
    CSoundMixer& mixer = Mixer();
    ASSERT_EQ(mixer.GetCurrentSong(), 82);
    EXPECT_TRUE(m_app->SuspendSound());
    EXPECT_FALSE(mixer.IsEnabled());
    EXPECT_FALSE(MusicIsInitialised());
    EXPECT_EQ(mixer.GetCurrentSong(), -1);
    EXPECT_TRUE(m_app->ResumeSound());
    EXPECT_TRUE(mixer.IsEnabled());
    EXPECT_EQ(mixer.GetMaxVoices(), 8);
    EXPECT_EQ(mixer.GetCurrentSong(), 82);
    EXPECT_TRUE(MusicHasVoice());
    EXPECT_EQ(MusicGetSongCount(), 83);  // the tables were loaded again
}

// The frame tick runs the music's fades: a change of song with a short fade happens within frames.
TEST_F(AppSoundTest, TheFrameTickRunsTheMusicFades) {
    InstallSongs(83, {3, 82});
    Start();
    m_app->CheckGUISong();  // what the start menu's opening script does
    CSoundMixer& mixer = Mixer();
    ASSERT_TRUE(mixer.StartSong(3, 5, true));  // a fade of 200 ms
    EXPECT_EQ(MusicGetCurrentSong(), 82);
    // Frames of 25 ms of sound each: the fade ends at the eighth.
    for (int i = 0; i < 15 && MusicGetCurrentSong() != 3; ++i) {
        Render(25);
        m_app->FrameTick();
    }
    EXPECT_EQ(MusicGetCurrentSong(), 3);
}
