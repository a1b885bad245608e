#pragma once

#include <cstdint>

#include "messages/engine_message.h"

// A container or creature (the source) takes the transferable items of a creature (the target)
// on every machine: the host alone places the copies, every machine sends the removals.
class CMessageTransferItems final : public CEngineMessageOf<0x8F, CEngineMessage::kRouteAllRun> {
public:
    CMessageTransferItems() = default;
    CMessageTransferItems(int32_t kind, int32_t sourceId, int32_t targetId)
        : CEngineMessageOf(sourceId, targetId), m_nKind(kind) {}
    // Target reference (the giver), source reference (the receiver), kind: 20 bytes; nothing when
    // either object is gone.
    void Marshal(std::vector<uint8_t>& payload) const override;
    // Both references must name objects here, and nothing may follow the kind.
    bool Unmarshal(std::span<const uint8_t> packet) override;
    // A giver that is not a creature, or a receiver that is gone, does nothing.
    void Run() override;

    int32_t m_nKind = 0;
};
