#pragma once

#include <cstdint>

// A conversation between a speaker and a listener. So far the state the world screen reads; the
// dialogue's states, replies and actions come with the dialogue resources.
class CDialogue {
public:
    // One frame of a running conversation.
    void Update() { ++m_nFramesRun; }
    bool IsRunning() const { return m_bInConversation != 0; }

    int32_t m_nSpeakerId = -1;
    int32_t m_nListenerId = -1;
    int16_t m_nChosenReply = -1;
    int32_t m_nStartValue = 0;
    uint8_t m_bNewConversation = 0;
    uint8_t m_bInConversation = 0;
    uint32_t m_nFramesRun = 0;
};
