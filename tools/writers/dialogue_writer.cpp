/*
 * Builds dialogue files in two passes: the first works out every offset and count, the second
 * writes the bytes in that same order. The builder gathers the parts and ties transitions to
 * states by call order, and the writer takes its layout without changing it.
 */
#include "writers/dialogue_writer.h"

#include "core/types/byte_writer.h"

std::vector<uint8_t> WriteDialogue(const dialoguefile::CDialogueFileLayout& layout, bool oldHeader) {
    using namespace dialoguefile;
    SHeader h = layout.m_header;
    // Index 0 means actions, 1 transition triggers and 2 state triggers in all three arrays, which
    // must stay in step.
    const std::vector<std::string>* tables[3] = {&layout.m_actions, &layout.m_transitionTriggers,
                                                 &layout.m_stateTriggers};
    uint32_t* offsets[3] = {&h.m_nActionOffset, &h.m_nTransitionTriggerOffset, &h.m_nStateTriggerOffset};
    uint32_t* counts[3] = {&h.m_nActionCount, &h.m_nTransitionTriggerCount, &h.m_nStateTriggerCount};

    uint32_t at = uint32_t(oldHeader ? kOldHeaderSize : kHeaderSize);
    // Offsets are set for empty tables too; such a table shares its offset with whatever follows.
    h.m_nStateOffset = at;
    h.m_nStateCount = uint32_t(layout.m_states.size());
    at += uint32_t(layout.m_states.size() * kStateSize);
    h.m_nTransitionOffset = at;
    h.m_nTransitionCount = uint32_t(layout.m_transitions.size());
    at += uint32_t(layout.m_transitions.size() * kTransitionSize);
    for (int t = 0; t < 3; ++t) {
        *offsets[t] = at;
        *counts[t] = uint32_t(tables[t]->size());
        at += uint32_t(tables[t]->size() * kTextEntrySize);
    }
    // The texts go last, the last entry's first.
    std::vector<std::vector<STextEntry>> entries(3);
    // With actions {"ab"} and state triggers {"xyz", "q"}, "q" lies at the start, "xyz" at 1 and
    // "ab" at 4.
    uint32_t textAt = at;
    for (int t = 2; t >= 0; --t) {
        entries[size_t(t)].resize(tables[t]->size());
        // Testing before the decrement visits the last index down to 0 and skips an empty table,
        // without the unsigned index going below zero in the body.
        for (size_t i = tables[t]->size(); i-- > 0;) {
            entries[size_t(t)][i] = STextEntry{textAt, uint32_t((*tables[t])[i].size())};
            textAt += uint32_t((*tables[t])[i].size());
        }
    }

    CByteWriter w;
    // The header form must agree with the size the offsets started from.
    h.Write(w, !oldHeader);
    for (const SState& s : layout.m_states) s.Write(w);
    for (const STransition& t : layout.m_transitions) t.Write(w);
    for (int t = 0; t < 3; ++t)
        for (const STextEntry& e : entries[size_t(t)]) e.Write(w);
    // Repeats the loops that assigned the text offsets; the texts are joined without terminators,
    // since each entry holds its length.
    for (int t = 2; t >= 0; --t)
        for (size_t i = tables[t]->size(); i-- > 0;) w.Bytes((*tables[t])[i].data(), (*tables[t])[i].size());
    return w.Take();
}

CDialogueBuilder& CDialogueBuilder::State(uint32_t text, uint32_t trigger) {
    dialoguefile::SState s;
    s.m_nText = text;
    s.m_nTrigger = trigger;
    // Two states with two transitions each start at 0 and 2.
    s.m_nFirstTransition = uint32_t(m_layout.m_transitions.size());
    s.m_nTransitionCount = 0;
    m_layout.m_states.push_back(s);
    return *this;
}

CDialogueBuilder& CDialogueBuilder::Transition(uint32_t flags, uint32_t text, uint32_t journal, uint32_t trigger,
                                               uint32_t action, const char* next, uint32_t nextState) {
    dialoguefile::STransition t;
    t.m_nFlags = flags;
    t.m_nText = text;
    t.m_nJournalText = journal;
    t.m_nTrigger = trigger;
    t.m_nAction = action;
    t.m_nextDialogue = CResourceName(next);
    t.m_nNextState = nextState;
    m_layout.m_transitions.push_back(t);
    // A transition added before any state is stored but counted for none; the first state then
    // starts behind it.
    if (!m_layout.m_states.empty()) ++m_layout.m_states.back().m_nTransitionCount;
    return *this;
}

// State does not check its trigger index, so the text may be added after the state that uses it.
CDialogueBuilder& CDialogueBuilder::StateTrigger(const std::string& text) {
    m_layout.m_stateTriggers.push_back(text);
    return *this;
}

CDialogueBuilder& CDialogueBuilder::TransitionTrigger(const std::string& text) {
    m_layout.m_transitionTriggers.push_back(text);
    return *this;
}

CDialogueBuilder& CDialogueBuilder::Action(const std::string& text) {
    m_layout.m_actions.push_back(text);
    return *this;
}

CDialogueBuilder& CDialogueBuilder::Flags(uint32_t flags) {
    m_layout.m_header.m_nFlags = flags;
    return *this;
}
