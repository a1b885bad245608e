#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/dialogue/dialogue_file.h"

// Dialogue fixtures over the engine's own layout. The writer places the parts apart from the
// canonical order the layout writes, so that a reader that assumes an order is caught: the
// states, the transitions, then the three entry tables in the reverse of the header's order, then
// the texts in the reverse of their entries' order. The 48-byte header (no flags word) puts the
// state table right after it, at 48, as the older resources have it.
std::vector<uint8_t> WriteDialogue(const dialoguefile::CDialogueFileLayout& layout, bool oldHeader = false);

// A fixture's parts, built one call at a time; indexes into the tables are given by the order of
// the calls.
class CDialogueBuilder {
public:
    // A state with its text and the trigger-table index (kNone: none); its transitions are those
    // added until the next state.
    CDialogueBuilder& State(uint32_t text, uint32_t trigger = dialoguefile::kNone);
    CDialogueBuilder& Transition(uint32_t flags, uint32_t text = dialoguefile::kNone,
                                 uint32_t journal = dialoguefile::kNone, uint32_t trigger = dialoguefile::kNone,
                                 uint32_t action = dialoguefile::kNone, const char* next = "", uint32_t nextState = 0);
    CDialogueBuilder& StateTrigger(const std::string& text);
    CDialogueBuilder& TransitionTrigger(const std::string& text);
    CDialogueBuilder& Action(const std::string& text);
    CDialogueBuilder& Flags(uint32_t flags);

    const dialoguefile::CDialogueFileLayout& Layout() const { return m_layout; }
    std::vector<uint8_t> Write(bool oldHeader = false) const { return WriteDialogue(m_layout, oldHeader); }

private:
    dialoguefile::CDialogueFileLayout m_layout;
};
