#include "writers/sample_visual_effects.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "writers/image_writers.h"
#include "writers/visual_effect_writer.h"

namespace {

bool Write(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// Index 0 the key, 1 the shadow, 2-255 dark to the colour to white.
std::vector<uint8_t> Ramp(int red, int green, int blue) {
    std::vector<uint8_t> p(1024, 0);
    p[1] = 255;
    for (int i = 2; i < 256; ++i) {
        const double t = (i - 2) / 253.0;
        const auto mix = [t](int c) {
            return uint8_t(std::clamp(t < 0.7 ? c * t / 0.7 : c + (255 - c) * (t - 0.7) / 0.3, 0.0, 255.0));
        };
        p[size_t(i) * 4] = mix(blue), p[size_t(i) * 4 + 1] = mix(green), p[size_t(i) * 4 + 2] = mix(red);
    }
    return p;
}

// sequences x frames of size x size drawn by shape(dx, dy, sequence, frame) -> brightness 0..1 (or
// -1 for the shadow index).
template <typename Shape>
std::vector<uint8_t> Cells(std::vector<uint8_t> palette, int size, int sequences, int frames, Shape shape) {
    CCellAnimationSource s;
    s.m_palette = std::move(palette);
    for (int q = 0; q < sequences; ++q) {
        std::vector<uint16_t> cycle;
        for (int frame = 0; frame < frames; ++frame) {
            CCellFrameSource f;
            f.m_nWidth = f.m_nHeight = uint16_t(size);
            f.m_nCenterX = f.m_nCenterY = int16_t(size / 2);
            f.m_pixels.assign(size_t(size * size), 0);
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x) {
                    const double v = shape(x + 0.5 - size / 2.0, y + 0.5 - size / 2.0, q, frame);
                    f.m_pixels[size_t(y * size + x)] = v < 0 ? 1 : v <= 0.02 ? 0 : uint8_t(2 + std::min(v, 1.0) * 253.0);
                }
            cycle.push_back(uint16_t(s.m_frames.size()));
            s.m_frames.push_back(f);
        }
        s.m_cycles.push_back(cycle);
    }
    return WriteCellAnimation(s);
}

// A soft disc whose radius follows the phase: rising, steady and pulsing, fading.
double Glow(double dx, double dy, int sequence, int frame) {
    const double r = std::sqrt(dx * dx + dy * dy);
    const double radius = sequence == 0 ? 4.0 + 2.0 * frame : sequence == 1 ? 14.0 + 2.0 * std::sin(frame * 1.6) : 14.0 - 3.0 * frame;
    return std::exp(-(r * r) / (2.0 * std::max(radius, 1.0) * std::max(radius, 1.0)));
}

// Eight rays that fly out and fade.
double Spark(double dx, double dy, int, int frame) {
    const double r = std::sqrt(dx * dx + dy * dy), a = std::atan2(dy, dx);
    const double ray = std::pow(std::max(0.0, std::cos(4.0 * a)), 8.0);
    const double reach = 6.0 + 4.0 * frame;
    return r < reach ? ray * (1.0 - double(frame) / 6.0) + std::exp(-r * r / 8.0) : 0.0;
}

// A flat ellipse of the shadow index.
double Shadow(double dx, double dy, int, int) { return dx * dx / 144.0 + dy * dy / 25.0 < 1.0 ? -1.0 : 0.0; }

// A ring turning about its centre, three phases.
double Spin(double dx, double dy, int sequence, int frame) {
    const double r = std::sqrt(dx * dx + dy * dy), a = std::atan2(dy, dx) + frame * 0.5;
    const double ring = std::exp(-(r - 16.0) * (r - 16.0) / 6.0);
    const double grow = sequence == 0 ? (frame + 1) / 6.0 : sequence == 2 ? 1.0 - frame / 6.0 : 1.0;
    return ring * (0.6 + 0.4 * std::cos(3.0 * a)) * grow;
}

// The arrival flash of a creature that a script calls: a bright disc that swells in a ring and
// fades, over ten frames.
double Shimmer(double dx, double dy, int, int frame) {
    const double r = std::sqrt(dx * dx + dy * dy);
    const double edge = 6.0 + 2.6 * frame;
    const double ring = std::exp(-(r - edge) * (r - edge) / 10.0);
    const double core = std::exp(-r * r / (2.0 * (10.0 + frame) * (10.0 + frame)));
    return (ring + core) * (1.0 - frame / 12.0);
}

// A cloud of dust that billows out from the ground and thins away.
double Dust(double dx, double dy, int, int frame) {
    const double spread = 6.0 + 2.5 * frame;
    const double r2 = dx * dx / (spread * spread) + dy * dy / (0.6 * spread * 0.6 * spread);
    const double grain = 0.75 + 0.25 * std::sin(dx * 1.3 + frame) * std::cos(dy * 1.7 - frame);
    return r2 < 1.0 ? (1.0 - r2) * grain * (1.0 - frame / 9.0) : 0.0;
}

// The turning: a bright arc that swings out toward the caster a spell goes back to, one sequence
// per direction (0 south, counting clockwise through west, as the creatures face) over eight frames.
double Turn(double dx, double dy, int sequence, int frame) {
    const double facing = 3.14159265358979 / 2.0 + sequence * (2.0 * 3.14159265358979 / 16.0);
    const double r = std::sqrt(dx * dx + dy * dy), a = std::atan2(dy, dx) - facing;
    const double arc = std::pow(std::max(0.0, std::cos(a)), 6.0);
    const double edge = 10.0 + 1.5 * frame;
    return arc * std::exp(-(r - edge) * (r - edge) / 8.0) * (1.0 - frame / 10.0);
}

}  // namespace

bool PutSampleVisualEffects(const std::string& folder) {
    const std::string at = folder + "/";
    bool ok = Write(at + "VMGLOW.bam", Cells(Ramp(255, 150, 60), 40, 3, 6, Glow)) &&
              Write(at + "VMSPARK.bam", Cells(Ramp(255, 230, 120), 40, 1, 6, Spark)) &&
              Write(at + "VMSHADW.bam", Cells(Ramp(0, 0, 0), 32, 1, 1, Shadow)) &&
              Write(at + "A010SPIN.bam", Cells(Ramp(120, 170, 255), 40, 3, 6, Spin)) &&
              Write(at + "E001PAUS.bam", Cells(Ramp(200, 200, 255), 32, 1, 6, Glow)) &&
              Write(at + "SPDIMNDR.bam", Cells(Ramp(235, 215, 255), 64, 1, 10, Shimmer));
    // The dust a door raises when it is forced open in the lever's scene.
    ok = ok && Write(at + "VMDUST.bam", Cells(Ramp(170, 150, 120), 48, 1, 8, Dust));
    // The glow: rising, one pass steady, fading, with its shadow and a light spot, a start and an
    // end sound.
    CVVCRecord glow;
    glow.m_main = CResourceName("VMGLOW");
    glow.m_shadow = CResourceName("VMSHADW");
    glow.m_dwDisplayFlags = CVVCRecord::kDrawShadow;
    glow.m_dwSequenceFlags = CVVCRecord::kVisible | CVVCRecord::kLightSpot;
    glow.m_nFrameRate = 15;
    glow.m_nDirectionCount = 1;
    glow.m_nFirstSequence = 1, glow.m_nLoopSequence = 2, glow.m_nEndSequence = 3;
    glow.m_nLightWidth = 24, glow.m_nLightHeight = 18, glow.m_nLightIntensity = 96;
    glow.m_startSound = CResourceName("VMGLOWS");
    glow.m_endSound = CResourceName("VMGLOWE");
    // The spark: one burst.
    CVVCRecord spark;
    spark.m_main = CResourceName("VMSPARK");
    spark.m_dwSequenceFlags = CVVCRecord::kVisible;
    spark.m_nFrameRate = 20;
    spark.m_nDirectionCount = 1;
    spark.m_nZOffset = 8;
    spark.m_startSound = CResourceName("VMBOLTH");
    // The bolt's visual: the glow at once, the spark a little later, a hum every 12 ticks.
    CVEFComponent glowAt, sparkAt, hum;
    glowAt.m_nType = CVEFComponent::kTypeCell, glowAt.m_name = CResourceName("VMBOLTG");
    sparkAt.m_nType = CVEFComponent::kTypeCell, sparkAt.m_nStartTick = 8, sparkAt.m_name = CResourceName("VMBOLTI");
    hum.m_nType = 0, hum.m_nStartTick = 2, hum.m_nRepeat = 12, hum.m_name = CResourceName("VMHUM");
    // The turning cell a protection shows as it sends spells back, turned toward their caster.
    CVVCRecord turning;
    turning.m_main = CResourceName("VMTURNI");
    turning.m_dwSequenceFlags = CVVCRecord::kVisible;
    turning.m_nFrameRate = 15;
    turning.m_nDirectionCount = 16;
    turning.m_nFirstSequence = 1;
    turning.m_nZOffset = 20;
    ok = ok && Write(at + "VMTURNI.bam", Cells(Ramp(200, 240, 255), 48, 16, 8, Turn)) &&
         Write(at + "SPSTURNI.vvc", WriteVVCFile(turning));
    return ok && Write(at + "VMBOLTG.vvc", WriteVVCFile(glow)) && Write(at + "VMBOLTI.vvc", WriteVVCFile(spark)) &&
           Write(at + "VMBOLTV.vef", WriteVEFFile({glowAt, sparkAt}, {hum}));
}
