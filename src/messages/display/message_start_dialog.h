#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "messages/engine_message.h"
#include "resources/names/resource_name.h"

// A creature asks the owner of the creature it addresses to open their conversation there; the
// owner's world screen starts it and answers the initiator.
class CMessageStartDialog final : public CEngineMessageOf<0x5D, CEngineMessage::kRouteToOwner> {
public:
    CMessageStartDialog() = default;
    CMessageStartDialog(const CResourceName& dialogue, int32_t initiatorId, int32_t sourceId, int32_t targetId)
        : CEngineMessageOf(sourceId, targetId), m_dialogue(dialogue), m_nInitiatorId(initiatorId) {}
    // Target reference, the dialogue name as a text, the initiator reference ((0, -1) when gone).
    void Marshal(std::vector<uint8_t>& payload) const override;
    // An unknown target or initiator reads as -1; only a short or malformed packet fails.
    bool Unmarshal(std::span<const uint8_t> packet) override;
    void Run() override;

    // Travels for the receiver's logs only: the owner opens the conversation it would open anyway.
    CResourceName m_dialogue;
    int32_t m_nInitiatorId = -1;
};

// The owner's answer to CMessageStartDialog, to the initiator: started or not.
class CMessageStartDialogReply final : public CEngineMessageOf<0x5E, CEngineMessage::kRouteToOwner> {
public:
    CMessageStartDialogReply() = default;
    CMessageStartDialogReply(uint8_t started, int32_t sourceId, int32_t targetId)
        : CEngineMessageOf(sourceId, targetId), m_bStarted(started) {}
    void Marshal(std::vector<uint8_t>& payload) const override;
    bool Unmarshal(std::span<const uint8_t> packet) override;
    // The initiator's dialogue state: 2 started, 3 refused.
    void Run() override;

    uint8_t m_bStarted = 0;
};
