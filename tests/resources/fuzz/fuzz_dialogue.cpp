// The dialogue resource's checking reader over any bytes. What it accepts lies inside the data:
// every state's transitions lie inside the transition table, the texts are copies of the bytes
// their entries name, and the parts write a resource that reads back to the same parts.
#include <cstdlib>
#include <cstring>
#include <string>

#include "game/dialogue/dialogue_file.h"
#include "writers/dialogue_writer.h"

using namespace dialoguefile;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CDialogueFileLayout layout;
    std::string error;
    const std::span<const uint8_t> bytes(data, size);
    const uint32_t flags = ReadHeaderFlags(bytes);
    if (!layout.Read(bytes, "fuzz.dlg", error)) {
        if (error.rfind("fuzz.dlg: ", 0) != 0 || error.find(" at byte offset ") == std::string::npos) std::abort();
        if (!layout.m_states.empty() || !layout.m_transitions.empty() || !layout.m_actions.empty()) std::abort();
        return 0;
    }
    if (layout.m_header.m_nFlags != flags) std::abort();
    for (const SState& s : layout.m_states)
        if (s.m_nTransitionCount != 0 && uint64_t(s.m_nFirstTransition) + s.m_nTransitionCount > layout.m_transitions.size())
            std::abort();
    if (layout.m_stateTriggers.size() != layout.m_header.m_nStateTriggerCount) std::abort();

    for (bool old : {false, true}) {
        // The older header carries no flags.
        CDialogueFileLayout expected = layout;
        if (old) expected.m_header.m_nFlags = 0;
        CDialogueFileLayout again;
        if (!again.Read(WriteDialogue(layout, old), "again.dlg", error)) std::abort();
        if (again.m_actions != layout.m_actions || again.m_stateTriggers != layout.m_stateTriggers ||
            again.m_transitions.size() != layout.m_transitions.size() || again.Write() != expected.Write())
            std::abort();
    }
    return 0;
}
