#pragma once

#include <cstdint>

#include "core/types/pointer_array.h"
#include "core/types/text_string.h"
#include "resources/names/resource_name.h"
#include "script/compiled_script.h"

// One transition of a dialogue state: a reply (with text) or a link (without), its condition,
// actions, journal entry and where it leads.
class CDialogueTransition {
public:
    // The flags as the engine reads them.
    static constexpr uint32_t kHasText = 0x1;
    static constexpr uint32_t kHasCondition = 0x2;
    static constexpr uint32_t kHasActions = 0x4;
    static constexpr uint32_t kEndsConversation = 0x8;
    static constexpr uint32_t kAddsJournalEntry = 0x10;
    // Listed in an extra first pass and never echoed as the chosen reply.
    static constexpr uint32_t kListedFirst = 0x20;
    static constexpr uint32_t kJournalOpen = 0x40;
    static constexpr uint32_t kJournalInformation = 0x80;
    static constexpr uint32_t kJournalDone = 0x100;
    static constexpr uint32_t kActionsAtOnce = 0x200;
    static constexpr uint32_t kClearsActionQueue = 0x400;
    static constexpr uint8_t kConditionFailed = 0xFF;

    // The journal kind of bit 4: 1 if bit 6, else 4 if bit 7, else 2 if bit 8, else 4.
    static int16_t JournalKindOf(uint32_t flags);

    uint32_t m_dwFlags = 0;
    int32_t m_nText = -1;
    int32_t m_nJournalText = -1;
    CScriptCondition m_condition;
    CScriptResponse m_response;
    CResourceName m_nextDialogue;
    int32_t m_nNextState = 0;
    // What the message box answered for the transition's line; 0 when none.
    int32_t m_nLineHandle = 0;
    // Listed as a continue step, without a text of its own.
    int32_t m_bContinuation = 0;
    // The number shown; kConditionFailed when its condition failed.
    uint8_t m_nReplyNumber = 0;
    CTextString m_sConditionText;
    int32_t m_bConditionPending = 0;
    CTextString m_sActionText;
    int32_t m_bActionPending = 0;
    // The interrupt guards (action 86 with 0 at the head and 1 at the tail) are in the response.
    int32_t m_bWrapped = 0;
};

// One state of a dialogue: what the speaker says and, in the base array, its transitions in file
// order, which the state owns.
class CDialogueState : public CPointerArray {
public:
    CDialogueState() = default;
    ~CDialogueState() override;

    int GetTransitionCount() const { return GetSize(); }
    CDialogueTransition& GetTransition(int index) const { return *static_cast<CDialogueTransition*>(GetAt(index)); }

    int32_t m_nText = -1;
    CScriptCondition m_startingCondition;
    int32_t m_bReplyChosen = 0;
    uint32_t m_nTrigger = 0xFFFFFFFF;
    int32_t m_nStateNumber = 0;
    // The reply list offered a continue step, or nothing to pick.
    uint8_t m_bContinuation = 0;
};
