#pragma once

#include <cstdint>

#include "core/types/text_string.h"
#include "messages/engine_message.h"
#include "messages/display/message_display_text.h"

// A string-table line for the message log, shown on every machine.

// A string-table line with a speaker: a name reference, or -2 to -7 for the party member of slot
// 0 to 5.
class CMessageDisplayStringRef : public CEngineMessage {
public:
    static constexpr uint8_t kSubType = 0x11;
    CMessageDisplayStringRef() = default;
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
    // 32 bytes: the target reference ((0, -1) when it is gone: the line is still sent), speaker,
    // text, both colours, the string reference, the flag byte, the float mode's low byte, then
    // play-sound before show-in-private.
    void Marshal(std::vector<uint8_t>& payload) const override;
    // An unknown target keeps -1 and the line still shows; a short or overlong payload fails.
    bool Unmarshal(std::span<const uint8_t> packet) override;
    // The speaker's name and the text into the message area, the text's sound over the target and
    // the text floating over it, as the float mode says.
    void Run() override;

    int32_t m_nSpeaker = -1;
    int32_t m_nTextRef = -1;
    uint32_t m_nNameColour = 0;
    uint32_t m_nTextColour = 0;
    int32_t m_nStringRef = -1;
    uint8_t m_nFlag = 0;
    // 0 the message area only, 1 also over the object, 2 over the object only.
    int32_t m_nFloatMode = 0;
    uint8_t m_bShowInPrivate = 0;
    uint8_t m_bPlaySound = 1;
};
