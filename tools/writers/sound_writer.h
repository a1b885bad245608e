#pragma once

#include <cstdint>
#include <span>
#include <vector>

// The engine's own writers of sound files and synthesised sound, for test fixtures and the sample
// installation: nothing here is taken from anywhere.

// A RIFF WAVE file of interleaved 16-bit samples.
std::vector<uint8_t> WriteRiffWave(std::span<const int16_t> samples, int channels, int rate);
// A sound's properties record (resource type 5): "WFX " "V1.0", radius, flags, the two variations,
// then 240 unused bytes.
std::vector<uint8_t> WriteSoundProperties(uint32_t radius, uint32_t flags, uint32_t variationA, uint32_t variation);

// A sine tone (every channel the same), amplitude 0..1 of full scale, with 5 ms ramps at both ends
// so that it starts and stops without a click.
std::vector<int16_t> SynthTone(double frequency, double seconds, int rate, int channels, double amplitude);
// A constant sample value on every channel: its level adds up exactly when sounds mix.
std::vector<int16_t> SynthConstant(int16_t value, double seconds, int rate, int channels);
