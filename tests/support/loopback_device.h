#pragma once

#include <AL/alc.h>

#include <cstdint>
#include <string>
#include <vector>

namespace test {

// OpenAL Soft's loopback device: the test renders the mix itself, a stretch at a time, and keeps
// what was rendered. The sound's time is the count of frames rendered, and the fades of the
// streaming voices run on it while the device is open, so what a test hears at a time is what the
// engine did at that time however busy the machine is.
class LoopbackDevice {
public:
    static constexpr int kRate = 44100;

    LoopbackDevice() = default;
    ~LoopbackDevice() { Forget(); }
    LoopbackDevice(const LoopbackDevice&) = delete;
    LoopbackDevice& operator=(const LoopbackDevice&) = delete;

    // Null when the library has no loopback device.
    ALCdevice* Open();
    // The context attributes the device needs: stereo float frames at kRate.
    static const ALCint* Attributes();
    // Renders the next frames of the mix.
    void Render(int frames);
    // Renders up to the time given (seconds since the device opened).
    void RenderUntil(double seconds);
    double Seconds() const { return double(m_nFrames) / kRate; }
    uint32_t Milliseconds() const { return uint32_t(m_nFrames * 1000 / kRate); }
    // Makes the sound mixer open this device whenever it opens one (Init, a resume) while it is
    // served; the mixer then owns the device and closes it.
    void ServeTheMixer();
    static void StopServingTheMixer();
    // Closes the device (its contexts must be gone), or forgets one its owner has closed. The
    // destructor only forgets.
    void Close();
    void Forget();
    // What was rendered, as a 32-bit float stereo WAV file.
    bool Write(const std::string& path) const;

private:
    ALCdevice* m_device = nullptr;
    int64_t m_nFrames = 0;
    std::vector<float> m_samples;
};

}  // namespace test
