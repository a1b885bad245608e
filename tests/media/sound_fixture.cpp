#include "sound_fixture.h"

#include <SDL_timer.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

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
    m_wave = std::make_unique<WaveCapture>(m_install);
    m_mixer = std::make_unique<CSoundMixer>();
}

void SoundTest::TearDown() {
    Finish();
    m_mixer.reset();
    std::error_code ignored;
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
    m_mixer->Init(maxVoices, 21);
    m_start = std::chrono::steady_clock::now();
    ASSERT_TRUE(m_mixer->IsEnabled()) << "the wave device did not open";
    for (int c = 0; c <= 20; ++c) m_mixer->SetChannelVolume(c, 100);
    m_mixer->SetMusicVolume(100);
}

double SoundTest::Now() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
}

void SoundTest::PumpUntil(double seconds, bool serviceVoices) {
    while (Now() < seconds) {
        MusicService();
        m_mixer->ServiceMusic();
        if (serviceVoices) m_mixer->ServiceVoices();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void SoundTest::Finish() {
    if (m_bFinished || !m_mixer) return;
    m_bFinished = true;
    m_mixer->Close();
}

double SoundTest::Rms(double start, double seconds, int channel) const {
    const SSoxStat s = SoxStat(m_wave->Path(), start, seconds, channel);
    EXPECT_TRUE(s.ok) << "sox could not measure " << m_wave->Path();
    return s.rms;
}

double SoundTest::Mean(double start, double seconds, int channel) const {
    const SSoxStat s = SoxStat(m_wave->Path(), start, seconds, channel);
    EXPECT_TRUE(s.ok) << "sox could not measure " << m_wave->Path();
    return s.mean;
}

double SoundTest::Frequency(double start, double seconds) const {
    const SSoxStat s = SoxStat(m_wave->Path(), start, seconds, 1);
    EXPECT_TRUE(s.ok) << "sox could not measure " << m_wave->Path();
    return s.frequency;
}

std::vector<int16_t> Tone(double frequency, double seconds, int rate, int channels) {
    return SynthTone(frequency, seconds, rate, channels, 0.25);
}

}  // namespace test
