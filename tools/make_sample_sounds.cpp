// Writes the sample installation's sounds, all synthesised here: the start menu's theme as ACM
// segments (music/mn/), the sample area's day song (music/dy/), the paper rustle of the tooltips
// (override/PAPER.wav) and the two notes of a popup menu opening and closing (override/SMPOPEN.wav,
// SMPCLOSE.wav), the voices' lines (override/SPCH<reference>.wav, tools/writers/sample_speech.h) and
// the mire colossus's heavy footfalls in mud (override/WAL_30.wav and its variants a to c).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "writers/acm_encoder.h"
#include "writers/sample_speech.h"
#include "writers/sound_writer.h"

namespace {

constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

struct SNote {
    double start;     // seconds into the phrase
    int key;          // MIDI key number
    double length;    // seconds
    double level;     // 0..1
    double pan;       // -1 left .. 1 right
};

double Frequency(int key) { return 440.0 * std::pow(2.0, (key - 69) / 12.0); }

// A soft plucked string: three harmonics, a quick attack and an exponential decay.
void Pluck(std::vector<double>& left, std::vector<double>& right, const SNote& n) {
    const size_t from = size_t(n.start * kRate);
    const size_t count = size_t(n.length * kRate);
    const double f = Frequency(n.key);
    const double gl = n.level * std::sqrt(0.5 * (1.0 - n.pan));
    const double gr = n.level * std::sqrt(0.5 * (1.0 + n.pan));
    for (size_t i = 0; i < count && from + i < left.size(); ++i) {
        const double t = double(i) / kRate;
        const double envelope = std::min(1.0, t / 0.006) * std::exp(-3.2 * t) * std::min(1.0, (n.length - t) / 0.05);
        const double v = envelope * (std::sin(2 * kPi * f * t) + 0.45 * std::sin(4 * kPi * f * t) +
                                     0.2 * std::sin(6 * kPi * f * t));
        left[from + i] += v * gl;
        right[from + i] += v * gr;
    }
}

// A slow, quiet chord under the plucks.
void Pad(std::vector<double>& left, std::vector<double>& right, double start, double length,
         const std::vector<int>& keys, double level) {
    for (size_t k = 0; k < keys.size(); ++k) {
        const double f = Frequency(keys[k]);
        const double pan = keys.size() > 1 ? -0.6 + 1.2 * double(k) / double(keys.size() - 1) : 0.0;
        for (size_t i = size_t(start * kRate); i < size_t((start + length) * kRate) && i < left.size(); ++i) {
            const double t = double(i) / kRate - start;
            const double envelope = std::min(1.0, t / 0.6) * std::min(1.0, (length - t) / 0.6);
            const double v = level * envelope * std::sin(2 * kPi * f * t);
            left[i] += v * std::sqrt(0.5 * (1.0 - pan));
            right[i] += v * std::sqrt(0.5 * (1.0 + pan));
        }
    }
}

std::vector<int16_t> Interleave(const std::vector<double>& left, const std::vector<double>& right) {
    std::vector<int16_t> out(left.size() * 2);
    for (size_t i = 0; i < left.size(); ++i) {
        out[2 * i] = int16_t(std::lround(std::clamp(left[i], -1.0, 1.0) * 26000.0));
        out[2 * i + 1] = int16_t(std::lround(std::clamp(right[i], -1.0, 1.0) * 26000.0));
    }
    return out;
}

// Two chords of four beats each, their notes broken upwards and back.
std::vector<int16_t> Phrase(const std::vector<int>& first, const std::vector<int>& second, int melodyTop) {
    const double beat = 0.4;
    const double length = 8 * beat;
    std::vector<double> left(size_t(length * kRate)), right(left.size());
    const std::vector<int>* chords[2] = {&first, &second};
    for (int c = 0; c < 2; ++c) {
        const std::vector<int>& chord = *chords[c];
        const double at = c * 4 * beat;
        Pad(left, right, at, 4 * beat, {chord[0] - 12, chord[0] - 5}, 0.08);
        const int order[8] = {0, 1, 2, 3, 2, 1, 2, 3};
        for (int i = 0; i < 8; ++i) {
            const int key = chord[size_t(order[i]) % chord.size()];
            Pluck(left, right, {at + i * beat / 2, key, 1.2, 0.16, i % 2 ? 0.35 : -0.35});
        }
        Pluck(left, right, {at, melodyTop - c * 2, 1.6, 0.12, 0.0});
    }
    return Interleave(left, right);
}

std::vector<int16_t> Opening() {
    const double length = 3.2;
    std::vector<double> left(size_t(length * kRate)), right(left.size());
    Pad(left, right, 0.0, length, {45, 52, 57, 60, 64}, 0.07);
    const int rise[6] = {57, 60, 64, 69, 72, 76};
    for (int i = 0; i < 6; ++i) Pluck(left, right, {0.4 + i * 0.4, rise[i], 1.4, 0.14, -0.5 + 0.2 * i});
    return Interleave(left, right);
}

// Paper: noise through a high-pass, in a few crackling grains.
std::vector<int16_t> Paper() {
    std::vector<int16_t> out(size_t(0.3 * kRate));
    uint32_t state = 12345;
    double last = 0, previous = 0;
    const double grains[4] = {0.0, 0.06, 0.11, 0.19};
    for (size_t i = 0; i < out.size(); ++i) {
        state = state * 1664525u + 1013904223u;
        const double noise = double(int32_t(state >> 8) - (1 << 23)) / double(1 << 23);
        const double high = 0.86 * (last + noise - previous);
        previous = noise;
        last = high;
        const double t = double(i) / kRate;
        double envelope = 0;
        for (double g : grains)
            if (t >= g) envelope += std::exp(-(t - g) * 45.0) * (g == 0 ? 1.0 : 0.6);
        out[i] = int16_t(std::lround(std::clamp(high * envelope * 0.5, -1.0, 1.0) * 30000.0));
    }
    return out;
}

// Two quick plucks, stereo: up a fifth as a popup opens, down as it closes.
std::vector<int16_t> Popup(int first, int second) {
    std::vector<double> left(size_t(0.45 * kRate)), right(left.size());
    Pluck(left, right, {0.0, first, 0.3, 0.3, -0.2});
    Pluck(left, right, {0.08, second, 0.37, 0.3, 0.2});
    return Interleave(left, right);
}

// A heavy footfall in mud: a low thud that falls in pitch under a wet, muffled splash; each
// variant a little deeper and with a splash of its own.
std::vector<int16_t> Footfall(int variant) {
    std::vector<int16_t> out(size_t(0.36 * kRate));
    uint32_t state = 7919u * uint32_t(variant + 1);
    double low = 0;
    const double pitch = 62.0 - 6.0 * variant;
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = double(i) / kRate;
        const double thud = std::sin(2 * kPi * pitch * t * (1.0 - 0.6 * t)) * std::exp(-t * 14.0) * std::min(1.0, t / 0.004);
        state = state * 1664525u + 1013904223u;
        const double noise = double(int32_t(state >> 8) - (1 << 23)) / double(1 << 23);
        // Noise through a one-pole low-pass: the splash, a little after the thud.
        low += 0.18 * (noise - low);
        const double splash = t > 0.02 ? low * std::exp(-(t - 0.02) * 22.0) : 0.0;
        out[i] = int16_t(std::lround(std::clamp(thud * 0.8 + splash * 1.6, -1.0, 1.0) * 28000.0));
    }
    return out;
}

bool Write(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(f);
}

bool WriteAcm(const std::filesystem::path& path, const std::vector<int16_t>& samples) {
    SAcmEncodeOptions o;
    o.channels = 2;
    o.rate = kRate;
    o.rows = 2048;
    std::vector<uint8_t> acm;
    return AcmEncode(samples, o, acm) && Write(path, acm);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sample_sounds <installation folder>\n");
        return 2;
    }
    const std::filesystem::path root = argv[1];
    // A minor: A C E A, F A C F, C E G C, G B D G.
    bool ok = true;
    for (const SampleSpeech::SLine& line : SampleSpeech::AllLines())
        ok = ok && Write(root / "override" / (std::string(line.m_sound) + ".wav"),
                         WriteRiffWave(SampleSpeech::LineSamples(line, kRate), 1, kRate));
    ok = ok && WriteAcm(root / "music/mn/mnopen.acm", Opening()) &&
                    WriteAcm(root / "music/mn/mnone.acm", Phrase({57, 60, 64, 69}, {53, 57, 60, 65}, 76)) &&
                    WriteAcm(root / "music/mn/mntwo.acm", Phrase({48, 52, 55, 60}, {55, 59, 62, 67}, 72)) &&
                    // The sample area's day song, C major: C E G C, G B D G; F A C F, C E G C.
                    WriteAcm(root / "music/dy/dyone.acm", Phrase({60, 64, 67, 72}, {55, 59, 62, 67}, 79)) &&
                    WriteAcm(root / "music/dy/dytwo.acm", Phrase({53, 57, 60, 65}, {60, 64, 67, 72}, 77)) &&
                    Write(root / "override/PAPER.wav", WriteRiffWave(Paper(), 1, kRate)) &&
                    Write(root / "override/SMPOPEN.wav", WriteRiffWave(Popup(69, 76), 2, kRate)) &&
                    Write(root / "override/SMPCLOSE.wav", WriteRiffWave(Popup(76, 69), 2, kRate));
    // The sample area's battle song, D minor and low: D F A D, A C# E A; G A# D G, D F A D.
    ok = ok && WriteAcm(root / "music/bt/btone.acm", Phrase({50, 53, 57, 62}, {45, 49, 52, 57}, 69)) &&
         WriteAcm(root / "music/bt/bttwo.acm", Phrase({43, 46, 50, 55}, {50, 53, 57, 62}, 67));
    // The mire colossus's steps: the four names its animation picks.
    const char* const steps[4] = {"WAL_30", "WAL_30a", "WAL_30b", "WAL_30c"};
    for (int variant = 0; variant < 4; ++variant)
        ok = ok && Write(root / "override" / (std::string(steps[variant]) + ".wav"),
                         WriteRiffWave(Footfall(variant), 1, kRate));
    // The game-over song, slow and falling in E minor: E G B E, C E G C.
    ok = ok && WriteAcm(root / "music/ls/lsone.acm", Phrase({40, 43, 47, 52}, {36, 40, 43, 48}, 59));
    if (!ok) {
        std::fprintf(stderr, "make_sample_sounds: could not write under %s\n", argv[1]);
        return 1;
    }
    return 0;
}
