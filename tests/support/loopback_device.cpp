/*
 * Renders OpenAL's mix into a float buffer on demand and derives time from the number of frames
 * rendered. Open starts an empty recording and makes this device the clock of the streaming
 * voices; Render appends to the buffer and moves that clock on. A served mixer opens the device
 * through OpenServed, a plain function that finds the object through a global.
 */
#include "support/loopback_device.h"

#include <AL/alext.h>

#include <cstring>

#include "media/sound/sound_mixer.h"
#include "media/sound/stream_voice.h"
#include "support/temp_dir.h"

namespace test {

namespace {

LoopbackDevice* g_clock = nullptr;
LoopbackDevice* g_served = nullptr;

uint32_t ClockMilliseconds() { return g_clock ? g_clock->Milliseconds() : 0; }

// Lowest byte first whatever the host's order, as RIFF wants: 0x01020304 goes out as 04 03 02 01.
void Put32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out += char((v >> (8 * i)) & 0xFF);
}
void Put16(std::string& out, uint16_t v) {
    out += char(v & 0xFF);
    out += char(v >> 8);
}

ALCdevice* OpenServed(const ALCint** attributes) {
    *attributes = LoopbackDevice::Attributes();
    return g_served ? g_served->Open() : nullptr;
}

}  // namespace

void LoopbackDevice::ServeTheMixer() {
    g_served = this;
    CSoundMixer::SetDeviceOpener(OpenServed);
}

void LoopbackDevice::StopServingTheMixer() {
    g_served = nullptr;
    CSoundMixer::SetDeviceOpener(nullptr);
}

ALCdevice* LoopbackDevice::Open() {
    auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    if (!open) return nullptr;
    m_device = open(nullptr);
    m_nFrames = 0;
    m_samples.clear();
    if (m_device) {
        g_clock = this;
        StreamSetClock(ClockMilliseconds);
    }
    return m_device;
}

const ALCint* LoopbackDevice::Attributes() {
    static const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT,
                                        ALC_FLOAT_SOFT, ALC_FREQUENCY, kRate, 0};
    return attributes;
}

void LoopbackDevice::Render(int frames) {
    if (!m_device || frames <= 0) return;
    auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(m_device, "alcRenderSamplesSOFT"));
    const size_t at = m_samples.size();
    // Grown before the call, because the library writes straight into the new space; with two
    // floats a frame, 100 frames add 200 values.
    m_samples.resize(at + size_t(frames) * 2);
    render(m_device, m_samples.data() + at, frames);
    m_nFrames += frames;
}

void LoopbackDevice::RenderUntil(double seconds) {
    // Rounds to the nearest frame: 0.5 s is frame 22050, so with 22000 rendered only 50 more are
    // made. A time already passed renders nothing.
    const int64_t target = int64_t(seconds * kRate + 0.5);
    if (target > m_nFrames) Render(int(target - m_nFrames));
}

void LoopbackDevice::Forget() {
    m_device = nullptr;
    // Each global is cleared only when it points here, so another device that has since taken the
    // role keeps it, and no callback reaches a destroyed object.
    if (g_served == this) StopServingTheMixer();
    if (g_clock == this) {
        g_clock = nullptr;
        StreamSetClock(nullptr);
    }
}

void LoopbackDevice::Close() {
    if (m_device) alcCloseDevice(m_device);
    Forget();
}

bool LoopbackDevice::Write(const std::string& path) const {
    const uint32_t bytes = uint32_t(m_samples.size() * sizeof(float));
    std::string out = "RIFF";
    // The RIFF size leaves out its own first 8 bytes: 36 of the 44 header bytes, plus the samples.
    Put32(out, 36 + bytes);
    out += "WAVEfmt ";
    Put32(out, 16);
    Put16(out, 3);  // IEEE float
    Put16(out, 2);
    Put32(out, kRate);
    // Bytes a second: a frame is two 4-byte floats, so 44100 * 8 = 352800.
    Put32(out, kRate * 8);
    Put16(out, 8);
    Put16(out, 32);
    out += "data";
    Put32(out, bytes);
    const size_t head = out.size();
    out.resize(head + bytes);
    if (bytes) std::memcpy(out.data() + head, m_samples.data(), bytes);
    return WriteFile(path, out);
}

}  // namespace test
