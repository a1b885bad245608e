#pragma once

#include <cstdint>

#include "core/types/text_string.h"
#include "messages/engine_message.h"
#include "messages/display/message_display_text.h"

// A string-table line for the message log, shown on every machine. Its wire form comes with the
// dialogue messages; until then it runs where it is made.

// A string-table line with a speaker: a name reference, or -2 to -7 for the party member of slot
// 0 to 5.
class CMessageDisplayStringRef : public CEngineMessage {
public:
    static constexpr uint8_t kSubType = 0x11;
    CMessageDisplayStringRef(int32_t speaker, int32_t textRef, uint32_t nameColour, uint32_t textColour,
                             int32_t stringRef, int32_t sourceId, int32_t targetId)
        : CEngineMessage(sourceId, targetId),
          m_nSpeaker(speaker),
          m_nTextRef(textRef),
          m_nNameColour(nameColour),
          m_nTextColour(textColour),
          m_nStringRef(stringRef) {}
    int16_t GetRoute() const override { return kRouteAllRun; }
    uint8_t GetType() const override { return kTypeEngine; }
    uint8_t GetSubType() const override { return kSubType; }
    // The speaker's name and the text into the message area (float mode 2: over the object only,
    // which waits for floating texts).
    void Run() override;

    int32_t m_nSpeaker;
    int32_t m_nTextRef;
    uint32_t m_nNameColour;
    uint32_t m_nTextColour;
    int32_t m_nStringRef;
    uint8_t m_nFlag = 0;
    // 0 the message area only, 1 also over the object, 2 over the object only.
    int32_t m_nFloatMode = 0;
    uint8_t m_bShowInPrivate = 0;
    uint8_t m_bPlaySound = 1;
};
