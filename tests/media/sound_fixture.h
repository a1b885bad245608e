#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "media/sound/sound_mixer.h"
#include "support/loopback_device.h"
#include "support/temp_dir.h"
#include "support/wave_capture.h"

struct lua_State;

namespace test {

// The mixer over OpenAL Soft's loopback device in an installation folder of its own: sounds are put
// in its override folder before Start, and the rendered sound is measured once Finish has closed
// the device. Times are seconds of sound rendered since the device opened, which is where the file
// starts: the test's clock, the fades' clock and the file agree on every machine and under any load.
class SoundTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    void InstallFile(const std::string& relative, const std::vector<uint8_t>& bytes);
    // override/<name>.wav of the samples.
    void InstallSound(const std::string& name, const std::vector<int16_t>& samples, int channels, int rate);
    void InstallProperties(const std::string& name, uint32_t radius, uint32_t flags, uint32_t variationA,
                           uint32_t variation);

    // Opens the catalog and the mixer (channels 0..21, as the application asks).
    void Start(int maxVoices = 12);
    double Now() const { return m_device.Seconds(); }
    // Runs the frame-tick services (fades, music refills) every 5 ms of sound, rendering in between,
    // until the time given.
    void PumpUntil(double seconds, bool serviceVoices = false);
    // Closes the mixer and writes the file of what was rendered.
    void Finish();
    const std::string& Output() const { return m_output; }

    // Level of the written file over [start, start + seconds).
    double Rms(double start, double seconds, int channel = 0) const;
    double Mean(double start, double seconds, int channel = 0) const;
    double Frequency(double start, double seconds) const;

    TempDir m_install;
    LoopbackDevice m_device;
    std::unique_ptr<CSoundMixer> m_mixer;
    lua_State* L = nullptr;

private:
    std::string m_oldDirectory;
    std::string m_output;
    bool m_bFinished = false;
};

// A mono sine tone at full channel volume, amplitude a quarter of full scale.
std::vector<int16_t> Tone(double frequency, double seconds, int rate = 22050, int channels = 1);

}  // namespace test
