#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "writers/creature_writer.h"

// The sample installation's voices: the sound-set indexes its "SPEECH" table gives each kind of
// line, and the lines each voice says there (their string references, whose texts and sound names
// are in sample/strings, and the synthesised sounds make_sample_sounds writes).
namespace SampleSpeech {
// Kinds of lines and the first index of their groups in the sample's "SPEECH" table.
inline constexpr int kKindStart = 1, kKindSelection = 21, kKindCommand = 22, kKindAnnoyed = 23;
inline constexpr int kStartFirst = 0, kSelectionFirst = 2, kCommandFirst = 6, kAnnoyedFirst = 9;
// The battle cry, a remark underground and the two sides of a banter: the speaker's line of an
// "i" interjection (kind 25) and the listener's answer to it (kind 32). The banter's lines sit
// past the mood lines (13-16) and the casting lines (15-17) of a companion's sound set.
inline constexpr int kKindBattleCry = 10, kKindRemark = 16, kKindBanterAsk = 25, kKindBanterAnswer = 32;
inline constexpr int kBattleCryFirst = 13, kRemarkFirst = 14, kBanterAskFirst = 18, kBanterAnswerFirst = 19;

// The script name of every character made at character generation, the row and column of the
// sample's INTERACT table that pairs it with "Sefa".
inline constexpr const char* kMadeCharacterScriptName = "Newcomer";

// Sefa's voice: only her banter lines; her mood lines are her creature file's own.
enum class EVoice { kMember, kLamplighter, kSefa };

struct SLine {
    int m_nIndex;        // sound-set index
    uint32_t m_nStrRef;
    const char* m_sound;
    // The voice's chirp: a glide between two pitches in as many syllables.
    double m_fromHz, m_toHz;
    int m_nSyllables;
};

std::span<const SLine> Lines(EVoice voice);
// Every line of every voice, for the sound maker.
std::vector<SLine> AllLines();
// The creature's sound set: the voice's lines at their indexes, every other entry -1 (a
// biography's entry is kept).
void GiveSoundSet(SCreatureFile& creature, EVoice voice);
// Mono 16-bit samples at the rate given: the line's syllables gliding between its pitches.
std::vector<int16_t> LineSamples(const SLine& line, int rate);
}  // namespace SampleSpeech
