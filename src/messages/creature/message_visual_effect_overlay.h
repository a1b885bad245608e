#pragma once

#include <cstdint>

#include "messages/engine_message.h"
#include "resources/names/resource_name.h"

// A creature's overlay animation attached on its owner's machine, attached on the others too.
class CMessageAttachVisualEffect : public CEngineMessageOf<0x53, CEngineMessage::kRouteOwnerAnnouncesOthersRun> {
public:
    CMessageAttachVisualEffect() = default;
    CMessageAttachVisualEffect(const CResourceName& name, int32_t sourceId, int32_t targetId)
        : CEngineMessageOf(sourceId, targetId), m_name(name) {}
    // Target reference, the name as a short text.
    void Marshal(std::vector<uint8_t>& payload) const override;
    // An unmapped target, a name longer than 8 bytes or past the packet fails.
    bool Unmarshal(std::span<const uint8_t> packet) override;
    void Run() override;

    CResourceName m_name;
};

// An overlay animation that ended on the owner's machine, removed from the creature elsewhere.
// The creature is the target; the cell that ended is the source.
class CMessageRemoveAttachedVisualEffect : public CEngineMessageOf<0x54, CEngineMessage::kRouteOthersRun> {
public:
    CMessageRemoveAttachedVisualEffect() = default;
    CMessageRemoveAttachedVisualEffect(const CResourceName& name, uint8_t kind, int32_t sourceId, int32_t targetId)
        : CEngineMessageOf(sourceId, targetId), m_name(name), m_nKind(kind) {}
    // Target reference, name length, kind, the name's bytes.
    void Marshal(std::vector<uint8_t>& payload) const override;
    bool Unmarshal(std::span<const uint8_t> packet) override;
    void Run() override;

    CResourceName m_name;
    uint8_t m_nKind = 0;
};
