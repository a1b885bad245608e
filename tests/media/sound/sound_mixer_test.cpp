// The sound mixer and the sound objects over OpenAL Soft's loopback device: what is heard, when and how
// loud, measured with sox in the file of what it rendered.
#include <gtest/gtest.h>

#include <AL/al.h>

#include <iostream>

#include "core/settings/options_store.h"
#include "core/types/random.h"
#include "media/movie/movie_audio_queue.h"
#include "media/sound/sound_mixer.h"
#include "media/sound/sound_sample.h"
#include "media/sound/stream_voice.h"
#include "resources/names/resource_name.h"
#include "media/sound_fixture.h"
#include "support/temp_dir.h"
#include "writers/sound_writer.h"

using test::SoundTest;
using test::Tone;

namespace {

// A sound of the installation on a channel, without owner.
std::unique_ptr<CSoundSample> Sound(const char* name, int channel, int looping = 0) {
    // The range of 0 asks for no range of its own; SettingsAndTheirRefusals reads it back as 768.
    // The null owner matters too: such a sound plays on when the active owner changes, but PlayAt
    // refuses it.
    auto s = std::make_unique<CSoundSample>(CResourceName(name), 0, channel, looping, 0);
    s->SetChannel(channel, nullptr);
    return s;
}

// Starts at -1, which no source can have as its gain. OpenAL leaves the variable alone when the
// query fails, as it does for a sound that has given its source back, so the failure shows up as a
// wrong number.
float Gain(const CSoundSample& s) {
    ALfloat g = -1;
    alGetSourcef(s.GetSource(), AL_GAIN, &g);
    return g;
}

// The offset counts sample frames, not bytes or milliseconds, so callers compare it with fractions
// of the file's rate: 22050 / 4 is a quarter of a second. As in Gain, -1 marks a failed query.
int SampleOffset(const CSoundSample& s) {
    ALint offset = -1;
    alGetSourcei(s.GetSource(), AL_SAMPLE_OFFSET, &offset);
    return offset;
}

}  // namespace

// The test main names no sound driver: there is no audio device at all, as on a machine without
// sound. The mixer stays off and every call does nothing.
TEST(SoundMixerWithoutDevice, RunsSilently) {
    CSoundMixer mixer;
    // The arguments are the voice limit and the highest channel. The channel number is kept even
    // though no device opens, and the plain getters below still answer with usable defaults:
    // volume 100, mode 0.
    mixer.Init(12, 21);
    EXPECT_FALSE(mixer.IsEnabled());
    EXPECT_FALSE(mixer.IsMusicReady());
    EXPECT_EQ(mixer.GetHighestChannel(), 21);
    EXPECT_EQ(mixer.GetChannelVolume(3, false), 100);
    EXPECT_EQ(mixer.GetChannelMode(7), 0);
    CSoundSample sound;
    EXPECT_FALSE(sound.SetChannel(2, nullptr));
    EXPECT_FALSE(sound.SetFireAndForget(true));
    EXPECT_FALSE(sound.Play(false));
    EXPECT_FALSE(sound.Stop());
    EXPECT_EQ(sound.UpdateGain(), 0);
    EXPECT_FALSE(mixer.StartSong(0, 1, true));
    EXPECT_FALSE(mixer.LoadSongList(0, nullptr));
    mixer.StopSong(true);
    mixer.ServiceVoices();
    mixer.ServiceMusic();
    mixer.DimMusic(true);
    mixer.SetMasterGain(0);
    mixer.SetListenerPosition(5, 5, 5);
    MusicService();
    EXPECT_TRUE(mixer.StopAllSounds());
    // The request for a voice has to come back empty here, because sounds depend on that answer to
    // stay silent.
    EXPECT_FALSE(mixer.AllocateVoice(100));
    EXPECT_EQ(mixer.GetCurrentSong(), -1);
    mixer.Close();
    std::cout << "[ silent   ] no audio device: the mixer stays off and every sound call does nothing\n";
    RecordProperty("audio", "no device: the mixer runs silently");
}

TEST_F(SoundTest, DisableSoundKeepsTheDeviceClosed) {
    // The option has to be in place before Init, since that call is where the mixer decides
    // whether it is enabled.
    SetOption("Program Options", "Disable Sound", "1");
    m_mixer->Init(12, 21);
    EXPECT_FALSE(m_mixer->IsEnabled());
    EXPECT_FALSE(m_mixer->StartSong(0, 1, true));
    m_mixer->Close();
    EXPECT_FALSE(test::FileExists(Output()));
}

TEST_F(SoundTest, ChannelModesVolumesAndDucking) {
    Start();
    // The rows run in order on one mixer, so each starts from what the last one left. Channel 5
    // holds mode 1 when the unknown mode 7 arrives, and the expected 0 shows that a bad mode
    // resets the channel instead of keeping the old one. Channel 0 refuses the queueing mode, 21
    // is the last valid channel, and 22 and -1 lie outside and answer 0.
    struct {
        int channel, mode, expected;
    } modes[] = {{0, 3, 0}, {5, 3, 3}, {5, 1, 1}, {5, 7, 0}, {21, 2, 2}, {22, 2, 0}, {-1, 2, 0}};
    for (const auto& m : modes) {
        m_mixer->SetChannelMode(m.channel, m.mode);
        EXPECT_EQ(m_mixer->GetChannelMode(m.channel), m.expected) << m.channel << " " << m.mode;
    }
    m_mixer->SetChannelBaseVolume(4, 50);
    m_mixer->SetChannelBaseVolume(4, 150);  // refused
    EXPECT_EQ(m_mixer->GetChannelBaseVolume(4), 50);
    // The set value is held within 0 to 100 and then scaled by the base volume of 50, rounding
    // down. So 80 gives 40, 130 counts as 100 and gives 50, -5 gives 0, and 33 gives 16.5, which
    // becomes 16.
    struct {
        int value, expected;
    } volumes[] = {{80, 40}, {130, 50}, {-5, 0}, {33, 16}};
    for (const auto& v : volumes) {
        m_mixer->SetChannelVolume(4, v.value);
        EXPECT_EQ(m_mixer->GetChannelVolume(4, false), v.expected) << v.value;
    }
    EXPECT_EQ(m_mixer->GetChannelVolume(-1, false), 0);

    // Ducking lowers every channel but the last by a quarter, except for the sound that asked.
    m_mixer->Duck(true);
    // Requests are counted, so two of them need two releases: channel 3 is still ducked after the
    // first Duck(false). The third release further down must not take the count below zero, or the
    // next request would have no effect.
    m_mixer->Duck(true);
    EXPECT_TRUE(m_mixer->IsChannelDucked(20));
    EXPECT_FALSE(m_mixer->IsChannelDucked(21));
    EXPECT_EQ(m_mixer->GetChannelVolume(3, false), 75);
    EXPECT_EQ(m_mixer->GetChannelVolume(3, true), 100);
    // Read once more because the query with true, made for the sound that asked, must not change
    // the level the other sounds get.
    EXPECT_EQ(m_mixer->GetChannelVolume(3, false), 75);
    m_mixer->Duck(false);
    EXPECT_TRUE(m_mixer->IsChannelDucked(3));
    m_mixer->Duck(false);
    m_mixer->Duck(false);  // nothing left to release
    EXPECT_EQ(m_mixer->GetDuckCount(), 0);
    EXPECT_FALSE(m_mixer->IsChannelDucked(3));
    // The level comes back one step a frame.
    EXPECT_EQ(m_mixer->GetChannelVolume(3, false), 75);
    m_mixer->UpdateDucking();
    EXPECT_EQ(m_mixer->GetChannelVolume(3, false), 76);
    // From 76 the level needs 24 more steps to reach 100. Thirty are run so that the test also
    // catches a level that climbs past it.
    for (int i = 0; i < 30; ++i) m_mixer->UpdateDucking();
    EXPECT_EQ(m_mixer->GetChannelVolume(3, false), 100);
    EXPECT_FALSE(m_mixer->SetEnvironmentByName("CAVE"));
}

TEST_F(SoundTest, APlayedSoundIsHeardWhenItPlays) {
    InstallSound("TONE", Tone(440, 0.5), 1, 22050);
    Start();
    auto sound = Sound("TONE", 2);
    EXPECT_EQ(sound->GetDurationMs(), 500);
    PumpUntil(0.4);
    ASSERT_TRUE(sound->Play(false));
    // Taken straight after Play and before more sound is pumped, so it is the moment in the output
    // file where the tone should begin.
    const double played = Now();
    EXPECT_TRUE(sound->IsPlaying(false));
    EXPECT_EQ(m_mixer->GetPlayingVoiceCount(), 1);
    PumpUntil(1.3);
    EXPECT_FALSE(sound->IsPlaying(false));
    Finish();

    const std::vector<double> envelope = test::SoxEnvelope(Output(), 0.01);
    EXPECT_NEAR(test::FirstAbove(envelope, 0.01, 0.02), played, 0.06);
    EXPECT_NEAR(test::LastAbove(envelope, 0.01, 0.02), played + 0.5, 0.08);
    // The window ends 50 ms before the start and the next one opens 100 ms after it, so a small
    // delay in the onset spoils neither. The second covers 0.1 to 0.4 s of a half-second tone and
    // so stays clear of its end as well.
    EXPECT_LT(Rms(0.0, played - 0.05), 0.001);
    EXPECT_GT(Rms(played + 0.1, 0.3), 0.05);
    EXPECT_NEAR(Frequency(played + 0.1, 0.3), 440, 15);
}

// Full within half the range, then falling with the squared distance to nothing at the range.
TEST_F(SoundTest, PositionalSoundsAreAsLoudAsTheirDistanceAllows) {
    InstallSound("NEAR", Tone(500, 0.4), 1, 22050);
    Start();
    // Owners are told apart by address alone in this test, so two plain integers can stand for two
    // areas.
    int area = 0, other = 0;
    m_mixer->SetActiveOwner(&area);
    m_mixer->SetListenerPosition(1000, 1000, 0);
    CSoundSample sound(CResourceName("NEAR"), 400, 3, 0, 0);
    ASSERT_TRUE(sound.SetChannel(3, &area));
    CSoundSample ownerless(CResourceName("NEAR"), 400, 3, 0, 0);
    ownerless.SetChannel(3, nullptr);
    // Refused although it stands exactly where the listener is: a positional sound needs an owner,
    // and that owner must be the active one. The last PlayAt of this test covers the other half of
    // the rule, with an owner that is no longer active.
    EXPECT_FALSE(ownerless.PlayAt(1000, 1000, 0, false));

    PumpUntil(0.3);
    ASSERT_TRUE(sound.PlayAt(1200, 1000, 0, false));  // exactly half the range
    EXPECT_EQ(sound.GetDistanceVolume(), 100);
    const double full = Now();
    PumpUntil(1.0);
    // The distance is 300 of a range of 400. The divisor 1200 is (400 * 400 - 200 * 200) / 100,
    // which makes the volume exactly 100 at half the range. Here 70000 / 1200 is 58.3, cut to 58.
    ASSERT_TRUE(sound.PlayAt(1000, 700, 0, false));  // three quarters: (160000 - 90000) / 1200
    EXPECT_EQ(sound.GetDistanceVolume(), 58);
    const double lower = Now();
    PumpUntil(1.7);
    EXPECT_TRUE(sound.PlayAt(1400, 1000, 0, false));  // at the range: answered, not heard
    EXPECT_EQ(sound.GetDistanceVolume(), 0);
    EXPECT_FALSE(sound.IsPlaying(true));
    const double none = Now();
    // A listener at x = -1 hears nothing, even from a sound at the very same point, where the
    // distance alone would give full volume.
    m_mixer->SetListenerPosition(-1, 1000, 0);
    EXPECT_TRUE(sound.PlayAt(-1, 1000, 0, false));
    EXPECT_EQ(sound.GetDistanceVolume(), 0);
    m_mixer->SetActiveOwner(&other);
    EXPECT_FALSE(sound.PlayAt(1000, 1000, 0, false));
    PumpUntil(2.3);
    Finish();

    // The RMS level of a tone grows in step with its gain, so the ratio of the two plays can be
    // compared directly with the distance volume of 58 percent.
    const double a = Rms(full + 0.1, 0.2), b = Rms(lower + 0.1, 0.2);
    ASSERT_GT(a, 0.05);
    EXPECT_NEAR(b / a, 0.58, 0.04);
    EXPECT_LT(Rms(none + 0.05, 0.4), 0.001);
}

TEST_F(SoundTest, ADuckingSoundLowersTheOtherChannels) {
    InstallSound("AMBIENT", Tone(300, 0.5), 1, 22050);
    InstallSound("DUCKER", test::Tone(0, 0.8), 1, 22050);  // silence: only its effect is heard
    InstallProperties("DUCKER", 0, CSoundSample::kPropertyDuck, 0, 0);
    Start();
    // The tone lasts only 0.5 s but loops, so there is a steady level to measure before, during
    // and after the ducking.
    auto ambient = Sound("AMBIENT", 1, 1);
    auto ducker = Sound("DUCKER", 0);
    PumpUntil(0.2);
    ASSERT_TRUE(ambient->Play(false));
    PumpUntil(0.8);
    const double ducked = Now();
    ASSERT_TRUE(ducker->Play(false));
    EXPECT_TRUE(ducker->IsDucking());
    EXPECT_EQ(m_mixer->GetDuckCount(), 1);
    // The drop to three quarters is in the source's gain as soon as Play returns, with no call to
    // UpdateDucking in between. Only the way back is gradual.
    EXPECT_NEAR(Gain(*ambient), 0.75f, 0.001f);
    // The world's frame: ducking steps back and the voices are serviced.
    double restored = -1;
    // The end time leaves room for the whole recovery. The ducker ends about 0.8 s after it
    // started at 0.8, and 25 steps of 0.02 s then take another half second, so full level returns
    // near 2.1. The last measurement runs from about 2.3 to 2.6.
    while (Now() < 2.6) {
        PumpUntil(Now() + 0.02);
        m_mixer->UpdateDucking();
        m_mixer->ServiceVoices();
        // Nothing calls Stop on the ducker: its request goes when its sound has played out. Only
        // the first frame with a count of zero is noted, as the later windows are placed from it.
        if (restored < 0 && m_mixer->GetDuckCount() == 0) restored = Now();
    }
    EXPECT_NEAR(restored, ducked + 0.8, 0.1);
    EXPECT_NEAR(Gain(*ambient), 1.0f, 0.001f);
    Finish();

    const double before = Rms(ducked - 0.4, 0.3);
    const double during = Rms(ducked + 0.2, 0.4);
    const double after = Rms(restored + 0.7, 0.3);
    ASSERT_GT(before, 0.05);
    EXPECT_NEAR(during / before, 0.75, 0.03);
    EXPECT_NEAR(after / before, 1.0, 0.03);
}

// Three voices: a fourth sound of the same priority is refused, one of a higher priority takes
// the first of the lowest, and a looping sound that lost its voice comes back when one frees.
// Constant sample values add up exactly, so the mean level says which sounds play.
TEST_F(SoundTest, TheVoiceLimitHoldsByPriority) {
    // D and E have small values of their own, so if either sounded in spite of being refused, the
    // sums below would move by 500 or 700, well past the tolerance of 150.
    const int values[] = {1000, 2000, 3000, 4000, 500, 700};
    const char* names[] = {"LOOPA", "B", "C", "HIGH", "D", "E"};
    // Only HIGH, at index 3, is short. It must end during the test to give its voice back, while B
    // and C have to sound through to the last measurement.
    for (int i = 0; i < 6; ++i)
        InstallSound(names[i], SynthConstant(int16_t(values[i]), i == 3 ? 0.4 : 2.5, 22050, 1), 1, 22050);
    Start(3);
    auto a = Sound("LOOPA", 2, 1);
    auto b = Sound("B", 2), c = Sound("C", 2), d = Sound("D", 2), e = Sound("E", 2);
    auto high = Sound("HIGH", 0);
    // Priority follows the channel: lower numbers rank higher, so channel 0 beats the sounds on
    // channel 2.
    EXPECT_GT(high->GetPriority(), a->GetPriority());
    PumpUntil(0.2);
    ASSERT_TRUE(a->Play(false));
    const double one = Now();
    PumpUntil(0.7);
    EXPECT_TRUE(b->Play(false));
    EXPECT_TRUE(c->Play(false));
    EXPECT_FALSE(d->Play(false));
    EXPECT_FALSE(e->Play(false));
    const double three = Now();
    EXPECT_EQ(m_mixer->GetPlayingVoiceCount(), 3);
    PumpUntil(1.2);
    EXPECT_TRUE(high->Play(false));
    const double taken = Now();
    EXPECT_EQ(m_mixer->GetPlayingVoiceCount(), 3);
    // LOOPA was the first of the three equal sounds to play, so it is the one that loses its
    // voice. As it loops, it is kept as suspended and not forgotten.
    EXPECT_TRUE(m_mixer->IsSuspended(a.get()));
    EXPECT_FALSE(a->IsPlaying(true));
    // HIGH started at 1.2 and lasts 0.4 s, so at 1.55 it still holds the voice and the looping
    // sound must still be waiting.
    PumpUntil(1.55, true);
    EXPECT_FALSE(a->IsPlaying(true));
    PumpUntil(1.9, true);  // the high sound ended at 1.6: the looping one resumes
    EXPECT_TRUE(a->IsPlaying(true));
    EXPECT_FALSE(m_mixer->IsSuspended(a.get()));
    const double back = Now();
    PumpUntil(2.3);
    Finish();

    // LOOPA plays alone here with the sample value 1000, which gives the measured level of one
    // unit. Then LOOPA, B and C add up to 6000, HIGH in place of LOOPA makes 2000 + 3000 + 4000 =
    // 9000, and the return of LOOPA makes 6000 again.
    const double unit = Mean(one + 0.1, 0.3) / 1000.0;
    ASSERT_GT(unit, 0);
    EXPECT_NEAR(Mean(three + 0.1, 0.3) / unit, 6000, 150);
    EXPECT_NEAR(Mean(taken + 0.05, 0.2) / unit, 9000, 150);
    EXPECT_NEAR(Mean(back + 0.05, 0.2) / unit, 6000, 150);
}

TEST_F(SoundTest, PlayingAgainRestartsOnlyWhenAsked) {
    InstallSound("LONG", Tone(350, 2.0), 1, 22050);
    Start();
    auto sound = Sound("LONG", 4);
    ASSERT_TRUE(sound->Play(false));
    PumpUntil(0.5);
    // Playing a sound that already plays succeeds and leaves it where it is: after half a second
    // the offset is near 11025, well above the bound of a quarter second. With true the same
    // source goes back to the start, and no second voice is taken.
    EXPECT_TRUE(sound->Play(false));
    EXPECT_GT(SampleOffset(*sound), 22050 / 4);
    EXPECT_TRUE(sound->Play(true));
    EXPECT_LT(SampleOffset(*sound), 22050 / 10);
    EXPECT_EQ(m_mixer->GetPlayingVoiceCount(), 1);
    EXPECT_TRUE(sound->Stop());
    EXPECT_FALSE(sound->IsPlaying(false));
    EXPECT_EQ(m_mixer->GetPlayingVoiceCount(), 0);
    // Stopping also gives the source back; 0 is the name OpenAL reserves for no source.
    EXPECT_EQ(sound->GetSource(), 0u);
}

TEST_F(SoundTest, ChannelModesQueueSkipAndStop) {
    InstallSound("SHORT", Tone(400, 0.3), 1, 22050);
    Start();
    m_mixer->SetChannelMode(3, CSoundMixer::kModeQueue);
    m_mixer->SetChannelMode(4, CSoundMixer::kModeSkip);
    m_mixer->SetChannelMode(5, CSoundMixer::kModeStop);
    auto q1 = Sound("SHORT", 3), q2 = Sound("SHORT", 3), q3 = Sound("SHORT", 3);
    ASSERT_TRUE(q1->Play(false));
    ASSERT_TRUE(q2->Play(false));
    EXPECT_TRUE(q1->IsPlaying(true));
    EXPECT_FALSE(q2->IsPlaying(true));  // waits its turn
    PumpUntil(0.45);
    ASSERT_TRUE(q3->Play(false));  // the queue moves on: the first has ended
    EXPECT_TRUE(q2->IsPlaying(true));
    EXPECT_FALSE(q3->IsPlaying(true));
    EXPECT_TRUE(q3->Play(true));  // restart goes past the queue
    EXPECT_TRUE(q3->IsPlaying(true));

    auto s1 = Sound("SHORT", 4), s2 = Sound("SHORT", 4);
    ASSERT_TRUE(s1->Play(false));
    // On a skipping channel the newcomer is dropped, yet Play still answers true. A true result
    // therefore does not mean that the sound is heard; IsPlaying(true) tells that.
    EXPECT_TRUE(s2->Play(false));
    EXPECT_FALSE(s2->IsPlaying(true));

    auto t1 = Sound("SHORT", 5), t2 = Sound("SHORT", 5);
    ASSERT_TRUE(t1->Play(false));
    ASSERT_TRUE(t2->Play(false));
    // On a stopping channel the newcomer wins: the older sound is cut off and has already lost its
    // source when the second Play returns.
    EXPECT_FALSE(t1->IsPlaying(true));
    EXPECT_EQ(t1->GetSource(), 0u);
    EXPECT_TRUE(t2->IsPlaying(true));
}

TEST_F(SoundTest, AnotherOwnerSuspendsTheSoundsOfTheFirst) {
    InstallSound("LOOP", Tone(250, 0.4), 1, 22050);
    InstallSound("ONCE", Tone(260, 2.0), 1, 22050);
    Start();
    int first = 0, second = 0;
    m_mixer->SetActiveOwner(&first);
    CSoundSample loop(CResourceName("LOOP"), 0, 2, 1, 0), once(CResourceName("ONCE"), 0, 2, 0, 0);
    CSoundSample free(CResourceName("ONCE"), 0, 2, 0, 0);
    loop.SetChannel(2, &first);
    once.SetChannel(2, &first);
    free.SetChannel(2, nullptr);
    ASSERT_TRUE(loop.Play(false));
    ASSERT_TRUE(once.Play(false));
    ASSERT_TRUE(free.Play(false));
    // The three sounds cover the three outcomes of a change of owner. The looping one falls silent
    // but is remembered, the one that plays once is dropped for good, and the one without owner is
    // not touched.
    m_mixer->SetActiveOwner(&second);
    EXPECT_FALSE(loop.IsPlaying(true));
    EXPECT_FALSE(once.IsPlaying(true));
    EXPECT_TRUE(free.IsPlaying(true));
    EXPECT_TRUE(m_mixer->IsSuspended(&loop));
    EXPECT_FALSE(m_mixer->IsSuspended(&once));
    // A sound whose owner is not active cannot be started, not even one the mixer is holding as
    // suspended.
    EXPECT_FALSE(loop.Play(false));
    m_mixer->SetActiveOwner(&first);
    EXPECT_TRUE(loop.IsPlaying(true));
    EXPECT_FALSE(once.IsPlaying(true));
    EXPECT_TRUE(loop.Stop());
    EXPECT_FALSE(m_mixer->IsLooping(&loop));
}

TEST_F(SoundTest, SettingsAndTheirRefusals) {
    InstallSound("BEEP", Tone(800, 0.5), 1, 22050);
    Start();
    // Set up for the refusal near the end, where a fire-and-forget sound asks for this queueing
    // channel.
    m_mixer->SetChannelMode(9, CSoundMixer::kModeQueue);
    CSoundSample s(CResourceName("BEEP"), 0, 0, 0, 0);
    EXPECT_EQ(s.GetRange(), 768);
    // A channel number that is too high is moved to 20 and the call still succeeds. Channel 20 has
    // priority 0 and channel 0 has 2000.
    EXPECT_TRUE(s.SetChannel(25, nullptr));
    EXPECT_EQ(s.GetChannel(), 20);
    EXPECT_EQ(s.GetPriority(), 0);
    EXPECT_TRUE(s.SetChannel(0, nullptr));
    EXPECT_EQ(s.GetPriority(), 2000);
    s.SetPriority(300);  // 300 & 0xFF = 44
    EXPECT_EQ(s.GetPriority(), 2044);
    // The sound's own part of the priority is the low byte of the value, held to at most 99: 300
    // leaves 44 and gives 2044, while 250 is cut to 99 and gives 2099.
    s.SetPriority(250);
    EXPECT_EQ(s.GetPriority(), 2099);
    s.SetRange(-4);
    EXPECT_EQ(s.GetRange(), 1);
    EXPECT_FALSE(s.SetLooping(2));
    EXPECT_TRUE(s.SetLooping(1));
    // Looping and fire-and-forget exclude each other, whichever is set first. Looping has to be
    // switched off before the other is accepted.
    EXPECT_FALSE(s.SetFireAndForget(true));
    EXPECT_TRUE(s.SetLooping(0));
    EXPECT_TRUE(s.SetFireAndForget(true));
    EXPECT_FALSE(s.SetLooping(1));
    EXPECT_FALSE(s.SetChannel(9, nullptr));  // no fire-and-forget on a queueing channel
    // The refusal does not leave the sound on channel 0, where it was: it lands on channel 20, and
    // its priority falls from 2099 to 0.
    EXPECT_EQ(s.GetChannel(), 20);
    EXPECT_EQ(s.GetPriority(), 0);
    // A name that cannot be found leaves the object with no resource at all, so the duration is 0
    // and Play refuses.
    s.SetResource(CResourceName("NOSUCH"));
    EXPECT_FALSE(s.GetResourceName().IsSet());
    EXPECT_EQ(s.GetDurationMs(), 0);
    EXPECT_FALSE(s.Play(false));
}

TEST_F(SoundTest, FireAndForgetPlaysOnAfterTheObjectIsGone) {
    InstallSound("CLICK", Tone(900, 0.5), 1, 22050);
    Start();
    PumpUntil(0.3);
    double played = 0;
    {
        // The inner block destroys the object while its sound has just begun. From there on the
        // voice belongs to the mixer alone, which has to let it play out and then free it.
        CSoundSample click(CResourceName("CLICK"), 0, 6, 0, 0);
        ASSERT_TRUE(click.SetChannel(6, nullptr));
        ASSERT_TRUE(click.SetFireAndForget(true));
        ASSERT_TRUE(click.Play(false));
        played = Now();
    }
    EXPECT_EQ(m_mixer->GetPlayingVoiceCount(), 1);
    PumpUntil(0.6, true);
    EXPECT_EQ(m_mixer->GetPlayingVoiceCount(), 1);
    PumpUntil(1.0, true);
    EXPECT_EQ(m_mixer->GetPlayingVoiceCount(), 0);
    Finish();
    const std::vector<double> envelope = test::SoxEnvelope(Output(), 0.01);
    EXPECT_NEAR(test::LastAbove(envelope, 0.01, 0.02), played + 0.5, 0.08);
}

// The varied volume stays around the set one: it does not wander off over many plays.
TEST_F(SoundTest, VolumeVariationVariesFromTheSetVolume) {
    InstallSound("VARY", Tone(600, 1.0), 1, 22050);
    InstallProperties("VARY", 0, CSoundSample::kPropertyVolumeVariation, 0, 10);
    Start();
    auto sound = Sound("VARY", 2);
    sound->SetVolume(50);
    EngineSeed(1);  // 41, 18467, ...: 50 - 10 and 50 + 1
    ASSERT_TRUE(sound->Play(true));
    EXPECT_EQ(sound->GetPlayVolume(), 40);
    EXPECT_NEAR(Gain(*sound), 0.40f, 0.001f);
    ASSERT_TRUE(sound->Play(true));
    EXPECT_EQ(sound->GetPlayVolume(), 51);
    // Both start at the opposite end of the scale so that the first play replaces them. The 200
    // plays are enough to meet both limits, and the fixed seed makes the draws the same on each
    // run. A variation of 10 reaches from 10 below to 9 above, hence 40 and 59.
    int lowest = 100, highest = 0;
    for (int i = 0; i < 200; ++i) {
        ASSERT_TRUE(sound->Play(true));
        lowest = std::min(lowest, sound->GetPlayVolume());
        highest = std::max(highest, sound->GetPlayVolume());
        // The variation goes into the play volume only. If it were written back to the set volume,
        // each play would start from the last result and the level would drift.
        EXPECT_EQ(sound->GetVolume(), 50);
    }
    EXPECT_EQ(lowest, 40);
    EXPECT_EQ(highest, 59);
}

TEST_F(SoundTest, ADuckingSoundPlayedAgainHoldsOneRequest) {
    InstallSound("ALARM", Tone(700, 1.0), 1, 22050);
    InstallProperties("ALARM", 0, CSoundSample::kPropertyDuck, 0, 0);
    InstallSound("PLAIN", Tone(700, 1.0), 1, 22050);
    Start();
    auto alarm = Sound("ALARM", 0);
    ASSERT_TRUE(alarm->Play(false));
    ASSERT_TRUE(alarm->Play(true));
    ASSERT_TRUE(alarm->Play(true));
    // The request belongs to the object and not to the single play, so restarting it twice must
    // not add two more. Otherwise one Stop could not bring the other channels back.
    EXPECT_EQ(m_mixer->GetDuckCount(), 1);
    // The same object playing a sound that does not duck lets its request go.
    alarm->SetResource(CResourceName("PLAIN"));
    ASSERT_TRUE(alarm->Play(true));
    EXPECT_EQ(m_mixer->GetDuckCount(), 0);
    EXPECT_FALSE(m_mixer->IsChannelDucked(2));
    alarm->SetResource(CResourceName("ALARM"));
    ASSERT_TRUE(alarm->Play(true));
    EXPECT_EQ(m_mixer->GetDuckCount(), 1);
    EXPECT_TRUE(alarm->Stop());
    EXPECT_EQ(m_mixer->GetDuckCount(), 0);
    EXPECT_FALSE(m_mixer->IsChannelDucked(2));
}

// A sound object that goes away leaves nothing of it in the mixer's queues and lists.
TEST_F(SoundTest, ADestroyedSoundLeavesNoTraceInTheMixer) {
    InstallSound("SHORT", Tone(400, 0.3), 1, 22050);
    InstallSound("LOOP", Tone(250, 0.4), 1, 22050);
    Start(1);
    m_mixer->SetChannelMode(3, CSoundMixer::kModeQueue);
    auto first = Sound("SHORT", 3);
    ASSERT_TRUE(first->Play(false));
    auto waiting = Sound("SHORT", 3);
    ASSERT_TRUE(waiting->Play(false));
    // Destroyed while it still waits in the queue of channel 3, behind the first sound.
    waiting.reset();
    auto loop = Sound("LOOP", 2, 1);
    auto high = Sound("SHORT", 0);
    // Frees the mixer's single voice, which the first sound still holds, so that the looping sound
    // can start on it.
    m_mixer->StopChannel(3);
    ASSERT_TRUE(loop->Play(false));
    ASSERT_TRUE(high->Play(false));  // takes the looping sound's only voice
    EXPECT_TRUE(m_mixer->IsSuspended(loop.get()));
    loop.reset();
    EXPECT_EQ(m_mixer->GetSuspendedCount(), 0);
    EXPECT_EQ(m_mixer->GetLoopingCount(), 0);
    PumpUntil(0.6, true);
    // Playing on channel 3 again uses the queue in which the destroyed sound stood. Had it stayed
    // there, the mixer would now reach a dead object.
    auto next = Sound("SHORT", 3);
    EXPECT_TRUE(next->Play(false));
    EXPECT_TRUE(m_mixer->StopAllSounds());
    EXPECT_EQ(m_mixer->GetPlayingVoiceCount(), 0);
}

// On the ambient channels one sound of a name plays at a time; the nearest one holds the voice.
TEST_F(SoundTest, AnAmbientOfOneNamePlaysOnce) {
    InstallSound("BIRDS", Tone(1200, 3.0), 1, 22050);
    Start();
    int area = 0;
    m_mixer->SetActiveOwner(&area);
    m_mixer->SetListenerPosition(0, 0, 0);
    CSoundSample far(CResourceName("BIRDS"), 1000, 16, 1, 0), near(CResourceName("BIRDS"), 1000, 16, 1, 0);
    far.SetChannel(16, &area);
    near.SetChannel(16, &area);
    // At 800 of 1000 the far sound is quiet but audible: (1000000 - 640000) / 7500 gives 48. It
    // therefore loses its voice below to the nearer sound, and not because it is out of range.
    ASSERT_TRUE(far.PlayAt(800, 0, 0, false));
    EXPECT_TRUE(far.IsPlaying(true));
    ASSERT_TRUE(near.PlayAt(100, 0, 0, false));
    EXPECT_EQ(m_mixer->GetPlayingVoiceCount(), 1);
    EXPECT_TRUE(near.IsPlaying(true));
    EXPECT_EQ(far.GetSource(), 0u);
    EXPECT_NEAR(Gain(near), 1.0f, 0.001f);
    m_mixer->ServiceVoices();  // the far one stays quiet while the near one plays
    EXPECT_EQ(m_mixer->GetPlayingVoiceCount(), 1);
    EXPECT_TRUE(near.Stop());
    m_mixer->ServiceVoices();  // now the far one may have the voice
    EXPECT_TRUE(far.IsPlaying(true));
}

// The mixer's device and context are the ones every other sound of the engine plays on: a movie's
// own source among them.
TEST_F(SoundTest, MoviesPlayOnTheMixersContext) {
    // Tried before Start on purpose: a movie opens no context of its own, so without the mixer's
    // it cannot create its source.
    CMovieAudioQueue before;
    EXPECT_FALSE(before.Create());
    Start();
    CMovieAudioQueue movie;
    ASSERT_TRUE(movie.Create());
    // 4410 stereo frames at 22050 Hz are 0.2 s of sound, enough for the source to be playing when
    // it is asked.
    movie.Queue(std::vector<int16_t>(4410 * 2, 1000), 2, 22050);
    EXPECT_TRUE(movie.IsPlaying());
    movie.Destroy();
    // Started again over the open device, the mixer keeps it and starts its music afresh.
    m_mixer->Init(8, 21);
    EXPECT_TRUE(m_mixer->IsEnabled());
    EXPECT_TRUE(m_mixer->IsMusicReady());
    EXPECT_EQ(StreamVoiceCount(), 0);
    // The second Init takes over the new voice limit even though the device stays open.
    EXPECT_EQ(m_mixer->GetMaxVoices(), 8);
}

// Properties records are outside data: a short one is ignored, extreme values stay in range.
TEST_F(SoundTest, MalformedPropertiesAreIgnoredOrBounded) {
    InstallSound("SHORTP", Tone(500, 0.5), 1, 22050);
    // Ten bytes with all bits set: if they were read as a record, its flags would be on. The
    // default range and the missing duck request below show that none of it was used.
    InstallFile("override/SHORTP.wfx", std::vector<uint8_t>(10, 0xFF));
    InstallSound("WIDE", Tone(500, 0.5), 1, 22050);
    // Read as signed numbers, the range would be -1 and the variation -16. The range has to end at
    // the largest positive integer, and the varied volume has to stay between 1 and 100.
    InstallProperties("WIDE", 0xFFFFFFFFu, CSoundSample::kPropertyRange | CSoundSample::kPropertyVolumeVariation, 7,
                      0xFFFFFFF0u);
    Start();
    auto shortp = Sound("SHORTP", 2);
    ASSERT_TRUE(shortp->Play(false));
    EXPECT_EQ(shortp->GetRange(), 768);
    EXPECT_FALSE(shortp->IsDucking());
    auto wide = Sound("WIDE", 2);
    ASSERT_TRUE(wide->Play(false));
    EXPECT_EQ(wide->GetRange(), 0x7FFFFFFF);
    EXPECT_GE(wide->GetPlayVolume(), 1);
    EXPECT_LE(wide->GetPlayVolume(), 100);
}
