/*
 * Builds WAVE files, sound property records and test samples in memory; the synthesisers return
 * interleaved 16-bit samples that the WAVE writer takes unchanged, given the same channel count
 * and rate.
 */
#include "writers/sound_writer.h"

#include <algorithm>
#include <cmath>

#include "core/types/byte_writer.h"
#include "resources/media/sound_layout.h"

std::vector<uint8_t> WriteRiffWave(std::span<const int16_t> samples, int channels, int rate) {
    CByteWriter w;
    const uint32_t dataBytes = uint32_t(samples.size() * 2);
    w.Bytes("RIFF", 4);
    // The RIFF size leaves out its own 8-byte chunk header: 4 for "WAVE", then each chunk's 8-byte
    // header plus its body.
    w.U32(4 + 8 + uint32_t(SWaveFormat::kSize) + 8 + dataBytes);
    w.Bytes("WAVE", 4);
    w.Bytes("fmt ", 4);
    w.U32(uint32_t(SWaveFormat::kSize));
    SWaveFormat::Pcm(channels, rate, 16).Write(w);
    w.Bytes("data", 4);
    w.U32(dataBytes);
    for (int16_t s : samples) w.I16(s);
    return w.Take();
}

std::vector<uint8_t> WriteSoundProperties(uint32_t radius, uint32_t flags, uint32_t variationA, uint32_t variation) {
    CByteWriter w;
    w.Bytes("WFX V1.0", 8);
    w.U32(radius);
    w.U32(flags);
    w.U32(variationA);
    w.U32(variation);
    w.Zeros(240);
    return w.Take();
}

std::vector<int16_t> SynthTone(double frequency, double seconds, int rate, int channels, double amplitude) {
    const size_t frames = size_t(std::max(0.0, seconds) * rate);
    const double ramp = 0.005 * rate;
    std::vector<int16_t> out(frames * size_t(channels));
    const double pi = 3.14159265358979323846;
    for (size_t i = 0; i < frames; ++i) {
        // The envelope is 0 on the first and last frame and 1 in between; at 22050 Hz each ramp
        // spans 110.25 frames. A tone too short for both ramps never reaches full amplitude.
        const double edge = std::min({1.0, double(i) / ramp, double(frames - 1 - i) / ramp});
        const double v = std::sin(2.0 * pi * frequency * double(i) / rate) * amplitude * edge * 32767.0;
        for (int c = 0; c < channels; ++c) out[i * size_t(channels) + size_t(c)] = int16_t(std::lround(v));
    }
    return out;
}

std::vector<int16_t> SynthConstant(int16_t value, double seconds, int rate, int channels) {
    return std::vector<int16_t>(size_t(std::max(0.0, seconds) * rate) * size_t(channels), value);
}
