#include "writers/sample_speech.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "creature/records/creature_base_stats.h"

namespace SampleSpeech {

namespace {

constexpr double kPi = 3.14159265358979323846;

// A member of the party: four selection lines, three acknowledgements, two annoyed lines, a
// greeting, a battle cry, a remark and a banter's question and answer. Each pitch pair differs,
// so a test can tell every line by ear.
constexpr SLine kMemberLines[] = {
    {kSelectionFirst + 0, 600, "SPCH600", 320, 380, 2}, {kSelectionFirst + 1, 601, "SPCH601", 420, 360, 2},
    {kSelectionFirst + 2, 602, "SPCH602", 520, 600, 1}, {kSelectionFirst + 3, 603, "SPCH603", 640, 560, 3},
    {kCommandFirst + 0, 604, "SPCH604", 760, 840, 2},   {kCommandFirst + 1, 605, "SPCH605", 880, 800, 3},
    {kCommandFirst + 2, 606, "SPCH606", 980, 1060, 2},  {kAnnoyedFirst + 0, 607, "SPCH607", 1150, 1050, 4},
    {kAnnoyedFirst + 1, 608, "SPCH608", 1280, 1380, 4}, {kStartFirst + 0, 609, "SPCH609", 1450, 1350, 2},
    {kBattleCryFirst, 1650, "SPCH1650", 700, 1100, 2},   {kRemarkFirst, 1651, "SPCH1651", 460, 420, 4},
    {kBanterAskFirst, 1652, "SPCH1652", 540, 700, 3},    {kBanterAnswerFirst, 1653, "SPCH1653", 600, 480, 3},
};

// The lamplighter: two greetings and two answers when she is spoken to.
constexpr SLine kLamplighterLines[] = {
    {kStartFirst + 0, 620, "SPCH620", 1600, 1700, 3},
    {kStartFirst + 1, 621, "SPCH621", 1800, 1700, 3},
    {kSelectionFirst + 0, 622, "SPCH622", 1950, 2050, 1},
    {kSelectionFirst + 1, 623, "SPCH623", 2150, 2050, 2},
};

// Sefa's side of a banter with the member: her question, which the member's answer fits, and her
// answer to the member's question. Lower and slower than the member's lines.
constexpr SLine kSefaLines[] = {
    {kBanterAskFirst, 4270, "SPCH4270", 330, 260, 4},
    {kBanterAnswerFirst, 4271, "SPCH4271", 280, 350, 4},
};

}  // namespace

std::span<const SLine> Lines(EVoice voice) {
    if (voice == EVoice::kLamplighter) return kLamplighterLines;
    if (voice == EVoice::kSefa) return kSefaLines;
    return kMemberLines;
}

std::vector<SLine> AllLines() {
    std::vector<SLine> all(std::begin(kMemberLines), std::end(kMemberLines));
    all.insert(all.end(), std::begin(kLamplighterLines), std::end(kLamplighterLines));
    all.insert(all.end(), std::begin(kSefaLines), std::end(kSefaLines));
    return all;
}

void GiveSoundSet(SCreatureFile& creature, EVoice voice) {
    CCreatureBaseStats& stats = creature.m_header.m_storedStats;
    for (int i = 0; i < CCreatureBaseStats::kSoundSetSize; ++i)
        if (i != CCreatureBaseStats::kBiographyEntry) stats.m_soundSet[i] = 0xFFFFFFFF;
    for (const SLine& line : Lines(voice)) stats.m_soundSet[line.m_nIndex] = line.m_nStrRef;
}

std::vector<int16_t> LineSamples(const SLine& line, int rate) {
    const double syllable = 0.16;
    const double gap = 0.04;
    const int syllables = std::max(1, line.m_nSyllables);
    const double length = syllables * (syllable + gap);
    std::vector<int16_t> out(size_t(length * rate));
    double phase = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = double(i) / rate;
        const double f = line.m_fromHz + (line.m_toHz - line.m_fromHz) * (t / length);
        phase += 2 * kPi * f / rate;
        const double within = std::fmod(t, syllable + gap);
        // Each syllable swells and fades; the gaps between them are silent.
        const double envelope = within < syllable ? std::sin(kPi * within / syllable) : 0.0;
        const double v = envelope * (std::sin(phase) + 0.3 * std::sin(2 * phase));
        out[i] = int16_t(std::lround(std::clamp(v * 0.6, -1.0, 1.0) * 30000.0));
    }
    return out;
}

}  // namespace SampleSpeech
