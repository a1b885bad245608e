/*
 * Renders a mixer's sound through a loopback device into a wave file and measures that file. SetUp
 * moves into the temporary folder and creates script state and mixer; the Install calls put files
 * there, and Start then opens catalog and mixer. PumpUntil advances the clock by rendering, and
 * Finish writes the file that Rms, Mean and Frequency read, so measuring has to come after Finish.
 */
#include "media/sound_fixture.h"

#include <unistd.h>

#include <filesystem>

extern "C" {
#include <lua.h>
}

#include "core/settings/script_state.h"
#include "media/sound/stream_voice.h"
#include "resources/catalog/dlc_registry.h"
#include "resources/catalog/resource_catalog.h"
#include "writers/sound_writer.h"

namespace test {

void SoundTest::SetUp() {
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    m_oldDirectory = cwd;
    ASSERT_EQ(chdir(m_install.path().c_str()), 0);
    L = CreateScriptState();
    ASSERT_NE(L, nullptr);
    m_output = m_install / "mixer-output.wav";
    m_mixer = std::make_unique<CSoundMixer>();
}

void SoundTest::TearDown() {
    Finish();
    LoopbackDevice::StopServingTheMixer();
    m_mixer.reset();
    std::error_code ignored;
    // The path is copied out before dimmShutdown because the folder it names is deleted only after
    // the shutdown.
    const std::string home = dimmGetHomeRoot() ? dimmGetHomeRoot() : "";
    dimmShutdown();
    DlcRegistry().Clear();
    if (L) lua_close(L);
    g_pScriptState = nullptr;
    if (!home.empty()) std::filesystem::remove_all(home, ignored);
    (void)chdir(m_oldDirectory.c_str());
}

void SoundTest::InstallFile(const std::string& relative, const std::vector<uint8_t>& bytes) {
    ASSERT_TRUE(WriteFile(m_install / relative, std::string(bytes.begin(), bytes.end()))) << relative;
}

void SoundTest::InstallSound(const std::string& name, const std::vector<int16_t>& samples, int channels, int rate) {
    InstallFile("override/" + name + ".wav", WriteRiffWave(samples, channels, rate));
}

void SoundTest::InstallProperties(const std::string& name, uint32_t radius, uint32_t flags, uint32_t variationA,
                                  uint32_t variation) {
    InstallFile("override/" + name + ".wfx", WriteSoundProperties(radius, flags, variationA, variation));
}

void SoundTest::Start(int maxVoices) {
    dimmInit();
    m_device.ServeTheMixer();
    m_mixer->Init(maxVoices, 21);
    ASSERT_TRUE(m_mixer->IsEnabled()) << "the loopback device did not open";
    for (int c = 0; c <= 20; ++c) m_mixer->SetChannelVolume(c, 100);
    m_mixer->SetMusicVolume(100);
}

void SoundTest::PumpUntil(double seconds, bool serviceVoices) {
    // Render is what moves Now() on, so the loop can end only because each pass renders a slice.
    // It may stop up to one slice past the time asked for.
    while (Now() < seconds) {
        MusicService();
        m_mixer->ServiceMusic();
        if (serviceVoices) m_mixer->ServiceVoices();
        m_device.Render(LoopbackDevice::kRate / 200);
    }
}

void SoundTest::Finish() {
    // TearDown calls this again after a test that finished by itself, and also when SetUp stopped
    // before making the mixer; both cases return here.
    if (m_bFinished || !m_mixer) return;
    m_bFinished = true;
    m_mixer->Close();  // closes the device
    m_device.Forget();
    EXPECT_TRUE(m_device.Write(m_output)) << m_output;
}

double SoundTest::Rms(double start, double seconds, int channel) const {
    const SSoxStat s = SoxStat(m_output, start, seconds, channel);
    // EXPECT rather than ASSERT, since a fatal assertion cannot return from a function with a
    // result.
    EXPECT_TRUE(s.ok) << "sox could not measure " << m_output;
    return s.rms;
}

double SoundTest::Mean(double start, double seconds, int channel) const {
    const SSoxStat s = SoxStat(m_output, start, seconds, channel);
    EXPECT_TRUE(s.ok) << "sox could not measure " << m_output;
    return s.mean;
}

double SoundTest::Frequency(double start, double seconds) const {
    const SSoxStat s = SoxStat(m_output, start, seconds, 1);
    EXPECT_TRUE(s.ok) << "sox could not measure " << m_output;
    return s.frequency;
}

std::vector<int16_t> Tone(double frequency, double seconds, int rate, int channels) {
    return SynthTone(frequency, seconds, rate, channels, 0.25);
}

}  // namespace test
