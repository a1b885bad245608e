#pragma once

#include <cstdint>

#include "messages/engine_message.h"
#include "resources/names/resource_name.h"

// The messages that make every player's screen do the same: fade, show a chapter text, stop time,
// gate the party's chatter and the special world mode, hide the interface. Their runs live beside
// the world screen they change (screens/world/message_view_interface_run.cpp).

// Fades the display out (direction 1) or back in (0). A step count of 0 keeps the last fade's.
class CMessageFadeScreen final : public CEngineMessageOf<0x49, CEngineMessage::kRouteAllRun> {
public:
    // Short fades finish their first steps at once rather than frame by frame.
    static constexpr uint8_t kImmediateStepLimit = 9;
    static constexpr int kImmediateSteps = 20;

    CMessageFadeScreen() = default;
    CMessageFadeScreen(uint8_t direction, uint8_t steps, uint8_t extraA, uint8_t extraB, int32_t sourceId,
                       int32_t targetId)
        : CEngineMessageOf(sourceId, targetId), m_nDirection(direction), m_nSteps(steps), m_nExtraA(extraA),
          m_nExtraB(extraB) {}
    void Marshal(std::vector<uint8_t>& payload) const override;
    bool Unmarshal(std::span<const uint8_t> packet) override;
    void Run() override;

    uint8_t m_nDirection = 0;
    uint8_t m_nSteps = 0;
    // Carried, never used by the run.
    uint8_t m_nExtraA = 0;
    uint8_t m_nExtraB = 0;
};

// Shows a text resource on the chapter screen. Nothing in the game sends it; a machine builds it
// only when one arrives.
class CMessageShowChapterText final : public CEngineMessageOf<0x4A, CEngineMessage::kRouteOwnerAnnouncesOthersRun> {
public:
    CMessageShowChapterText() = default;
    CMessageShowChapterText(const CResourceName& text, int32_t sourceId, int32_t targetId)
        : CEngineMessageOf(sourceId, targetId), m_text(text) {}
    // A gone target travels as no object; the name as a short text.
    void Marshal(std::vector<uint8_t>& payload) const override;
    // A target unknown here stays -1; a name longer than a resource name fails.
    bool Unmarshal(std::span<const uint8_t> packet) override;
    void Run() override;

    CResourceName m_text;
};

// Stops time for everybody but one object for a number of ticks (0 or less ends a stop).
class CMessageSetTimeStop final : public CEngineMessageOf<0x55, CEngineMessage::kRouteOwnerAnnouncesAllRun> {
public:
    CMessageSetTimeStop() = default;
    CMessageSetTimeStop(int32_t duration, int32_t secondKind, int32_t sourceId, int32_t targetId)
        : CEngineMessageOf(sourceId, targetId), m_nDuration(duration), m_bSecondKind(secondKind) {}
    void Marshal(std::vector<uint8_t>& payload) const override;
    bool Unmarshal(std::span<const uint8_t> packet) override;
    // Does not look the target up: the id is only stored.
    void Run() override;

    int32_t m_nDuration = 0;
    // Stays on the sending machine: a received stop has it 0.
    int32_t m_bSecondKind = 0;
};

// The payload of the world screen's gate values and the interface-hidden switch: the target
// reference (a receiver that does not know it drops the message), then the value, 32-bit for the
// countdowns and 8-bit, stored zero-extended, for the flags.
void MarshalWorldGateValue(int32_t targetId, int32_t value, bool wide, std::vector<uint8_t>& payload);
bool UnmarshalWorldGateValue(std::span<const uint8_t> packet, const char* what, bool wide, int32_t& targetId,
                             int32_t& value);

template <uint8_t SubType, bool Wide>
class CWorldGateMessage : public CEngineMessageOf<SubType, CEngineMessage::kRouteAllRun> {
public:
    CWorldGateMessage() = default;
    CWorldGateMessage(int32_t value, int32_t sourceId, int32_t targetId)
        : CEngineMessageOf<SubType, CEngineMessage::kRouteAllRun>(sourceId, targetId),
          m_nValue(Wide ? value : int32_t(uint8_t(value))) {}
    void Marshal(std::vector<uint8_t>& payload) const override {
        MarshalWorldGateValue(this->m_targetId, m_nValue, Wide, payload);
    }
    bool Unmarshal(std::span<const uint8_t> packet) override {
        return UnmarshalWorldGateValue(packet, kName, Wide, this->m_targetId, m_nValue);
    }

    int32_t m_nValue = 0;

private:
    static constexpr const char* kName = SubType == 0x68   ? "CMessageSetChatterTimer (subtype 104)"
                                         : SubType == 0x69 ? "CMessageSetChatterBlock (subtype 105)"
                                         : SubType == 0x6A ? "CMessageSetWorldModeTimer (subtype 106)"
                                         : SubType == 0x6B ? "CMessageSetWorldMode (subtype 107)"
                                                           : "CMessageSetInterfaceHidden (subtype 123)";
};

// No party remark, banter or chatter while the countdown runs (the world update lowers it).
class CMessageSetChatterTimer final : public CWorldGateMessage<0x68, true> {
public:
    using CWorldGateMessage::CWorldGateMessage;
    void Run() override;
};
// No party remark, banter or chatter while set.
class CMessageSetChatterBlock final : public CWorldGateMessage<0x69, false> {
public:
    using CWorldGateMessage::CWorldGateMessage;
    void Run() override;
};
// The special world mode waits for this countdown (lowered by the world update).
class CMessageSetWorldModeTimer final : public CWorldGateMessage<0x6A, true> {
public:
    using CWorldGateMessage::CWorldGateMessage;
    void Run() override;
};
// The special world mode is on while set and its countdown has run out.
class CMessageSetWorldMode final : public CWorldGateMessage<0x6B, false> {
public:
    using CWorldGateMessage::CWorldGateMessage;
    void Run() override;
};
// Non-zero hides the interface (the interface state 0x3016E, panels closed, the world screen in
// front); 0 shows it again, only out of that state.
class CMessageSetInterfaceHidden final : public CWorldGateMessage<0x7B, false> {
public:
    using CWorldGateMessage::CWorldGateMessage;
    void Run() override;
};
