#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "resources/names/resource_name.h"

class CByteReader;
class CByteWriter;

// The dialogue resource's layout ("DLG " "V1.0"), read and written once here. Every count and
// offset is unsigned 32-bit; offsets count from the start of the resource.
namespace dialoguefile {

inline constexpr size_t kHeaderSize = 52;
// Older resources stop before the flags word.
inline constexpr size_t kOldHeaderSize = 48;
inline constexpr size_t kFlagsOffset = 48;
inline constexpr size_t kStateSize = 16;
inline constexpr size_t kTransitionSize = 32;
inline constexpr size_t kTextEntrySize = 8;
// A state's or a transition's index meaning "no text".
inline constexpr uint32_t kNone = 0xFFFFFFFF;

// Note the order: states and transitions give count then offset, the three text tables offset
// then count.
struct SHeader {
    uint32_t m_nStateCount = 0;
    uint32_t m_nStateOffset = 0;
    uint32_t m_nTransitionCount = 0;
    uint32_t m_nTransitionOffset = 0;
    uint32_t m_nStateTriggerOffset = 0;
    uint32_t m_nStateTriggerCount = 0;
    uint32_t m_nTransitionTriggerOffset = 0;
    uint32_t m_nTransitionTriggerCount = 0;
    uint32_t m_nActionOffset = 0;
    uint32_t m_nActionCount = 0;
    // Stored only when the state table starts at 52 or later.
    uint32_t m_nFlags = 0;

    // The signature, the version and the ten table fields (48 bytes); not the flags.
    bool Read(CByteReader& reader);
    // withFlags: the 52-byte header, else the 48-byte one.
    void Write(CByteWriter& writer, bool withFlags) const;
};

struct SState {
    uint32_t m_nText = kNone;
    uint32_t m_nFirstTransition = 0;
    uint32_t m_nTransitionCount = 0;
    uint32_t m_nTrigger = kNone;

    bool Read(CByteReader& reader);
    void Write(CByteWriter& writer) const;
};

struct STransition {
    uint32_t m_nFlags = 0;
    uint32_t m_nText = kNone;
    uint32_t m_nJournalText = kNone;
    uint32_t m_nTrigger = kNone;
    uint32_t m_nAction = kNone;
    CResourceName m_nextDialogue;
    uint32_t m_nNextState = 0;

    bool Read(CByteReader& reader);
    void Write(CByteWriter& writer) const;
};

// Where one script text lies; the text is exactly m_nLength bytes, without a terminator.
struct STextEntry {
    uint32_t m_nOffset = 0;
    uint32_t m_nLength = 0;

    bool Read(CByteReader& reader);
    void Write(CByteWriter& writer) const;
};
static_assert(sizeof(uint32_t) * 11 + 8 == kHeaderSize);

// The header flags of a dialogue's bytes: the word at 48 when the data hold it and the state table
// starts at 52 or later, else 0.
uint32_t ReadHeaderFlags(std::span<const uint8_t> data);

// The whole resource as its parts. Read checks everything first: every table (offset + count x
// record size, in 64 bits) and every text inside the data, every state's transitions inside the
// transition table; a resource that fails keeps nothing and the error names it and the offset.
class CDialogueFileLayout {
public:
    bool Read(std::span<const uint8_t> data, std::string_view name, std::string& error);
    // The header (52 bytes, the flags kept), the states, the transitions, the three entry tables and
    // the texts in table order, each table right after the one before; the header's offsets and
    // counts are those of the parts.
    std::vector<uint8_t> Write() const;

    SHeader m_header;
    std::vector<SState> m_states;
    std::vector<STransition> m_transitions;
    std::vector<std::string> m_stateTriggers;
    std::vector<std::string> m_transitionTriggers;
    std::vector<std::string> m_actions;
};

}  // namespace dialoguefile
