#pragma once

#include <cstdint>

#include "resources/resource_name.h"

// One dialogue and the state of one conversation over it. So far the participants, the resource and
// what the world screen reads; loading and running the states come with the conversation itself.
class CDialogue {
public:
    // One frame of a running conversation.
    void Update() { ++m_nFramesRun; }
    bool IsRunning() const { return m_bInConversation != 0; }

    CResourceName m_resRef;
    int32_t m_nOwnerId = -1;
    int32_t m_nPartnerId = -1;
    int32_t m_nSpeakerId = -1;
    int32_t m_nListenerId = -1;
    int16_t m_nChosenReply = -1;
    int32_t m_nStartValue = 0;
    uint8_t m_bNewConversation = 0;
    uint8_t m_bInConversation = 0;
    uint32_t m_nFramesRun = 0;
};
