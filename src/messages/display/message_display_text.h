#pragma once

#include <cstdint>

#include "core/types/text_string.h"
#include "messages/engine_message.h"

// A name and a text that every machine prints into the world screen's message area and, with the
// over-object flag, floats over the object.
class CMessageDisplayText : public CEngineMessage {
public:
    static constexpr uint8_t kSubType = 0x10;
    // The interface state of a private conversation, in which only lines that ask for it show.
    static constexpr int32_t kPrivateConversation = 1282;

    CMessageDisplayText() = default;
    // The target is the object the text belongs to, the source the speaker. The first four flag
    // bytes start 0, the fifth 1.
    CMessageDisplayText(const CTextString& name, const CTextString& text, uint32_t nameColour, uint32_t textColour,
                        int32_t stringRef, int32_t sourceId, int32_t targetId);
    ~CMessageDisplayText() override;

    int16_t GetRoute() const override { return kRouteAllRun; }
    uint8_t GetType() const override { return kTypeEngine; }
    uint8_t GetSubType() const override { return kSubType; }
    // Target reference (no object when it is gone: the line is still sent), name and text as
    // 16-bit-length texts, both colours, the string reference and the first three flag bytes.
    void Marshal(std::vector<uint8_t>& payload) const override;
    // An unknown target keeps -1; a short or overlong packet fails.
    bool Unmarshal(std::span<const uint8_t> packet) override;
    void Run() override;

    CTextString m_name;
    CTextString m_text;
    uint32_t m_nNameColour = 0;
    uint32_t m_nTextColour = 0;
    int32_t m_nStringRef = -1;
    uint8_t m_nFlag = 0;
    uint8_t m_bOverObject = 0;
    uint8_t m_bShowInPrivate = 0;
    // These two stay on the sending machine.
    uint8_t m_nFlag4 = 0;
    uint8_t m_nFlag5 = 1;
};
