#pragma once

#include <cstdint>
#include <vector>

#include "messages/engine_message.h"
#include "script/object_specifier.h"

// What a creature's state refresh tells the other players. Their wire forms come with the
// creature-state messages; until then they run where their routes put them.

// The creature's update mask: 0 every tick, 1 every second, 3 every fourth.
class CMessageSetUpdateMask : public CEngineMessage {
public:
    static constexpr uint8_t kSubType = 0x26;
    CMessageSetUpdateMask(uint8_t mask, int32_t sourceId, int32_t targetId)
        : CEngineMessage(sourceId, targetId), m_nMask(mask) {}
    int16_t GetRoute() const override { return kRouteOwnerAnnouncesAllRun; }
    uint8_t GetType() const override { return kTypeEngine; }
    uint8_t GetSubType() const override { return kSubType; }
    void Run() override;

    uint8_t m_nMask;
};

// One of the creature's visual state fields, chosen by the kind (0 to 13). Wire form: the target
// reference (a reference that does not map drops the message), the kind and the value (8 bits each).
class CMessageSpriteStateChange : public CEngineMessage {
public:
    static constexpr uint8_t kSubType = 0x43;
    CMessageSpriteStateChange() = default;
    CMessageSpriteStateChange(uint8_t kind, uint8_t value, int32_t sourceId, int32_t targetId)
        : CEngineMessage(sourceId, targetId), m_nKind(kind), m_nValue(value) {}
    int16_t GetRoute() const override { return kRouteOwnerAnnouncesAllRun; }
    uint8_t GetType() const override { return kTypeEngine; }
    uint8_t GetSubType() const override { return kSubType; }
    void Marshal(std::vector<uint8_t>& payload) const override;
    bool Unmarshal(std::span<const uint8_t> packet) override;
    // The field of the kind (CGameSprite::m_aStateMarkers); kinds 2 and 9 also set or clear state
    // bit 0x10 or 0x400000 of the active block, and the overlay kinds (1, 4-8) switch the overlay
    // the creature draws. Other kinds are ignored.
    void Run() override;

    uint8_t m_nKind = 0;
    uint8_t m_nValue = 0;
};

// The creature's colour bytes again on its animation's ranges 0 to 6, its colour effects cleared.
class CMessageRefreshColors : public CEngineMessage {
public:
    static constexpr uint8_t kSubType = 0x0A;
    CMessageRefreshColors() = default;
    CMessageRefreshColors(int32_t sourceId, int32_t targetId) : CEngineMessage(sourceId, targetId) {}
    int16_t GetRoute() const override { return kRouteOwnerAnnouncesOthersRun; }
    uint8_t GetType() const override { return kTypeEngine; }
    uint8_t GetSubType() const override { return kSubType; }
    // The target reference alone (message_creature_appearance.cpp); nothing when it is gone.
    void Marshal(std::vector<uint8_t>& payload) const override;
    bool Unmarshal(std::span<const uint8_t> packet) override;
    void Run() override;
};

// The creature becomes (1) or stops being (0) a viewer of its area's visibility map.
class CMessageSetSightViewer : public CEngineMessage {
public:
    static constexpr uint8_t kSubType = 0x42;
    CMessageSetSightViewer(uint8_t value, int32_t sourceId, int32_t targetId)
        : CEngineMessage(sourceId, targetId), m_nValue(value) {}
    int16_t GetRoute() const override { return kRouteOwnerAnnouncesAllRun; }
    uint8_t GetType() const override { return kTypeEngine; }
    uint8_t GetSubType() const override { return kSubType; }
    void Run() override;

    uint8_t m_nValue;
};

// A copy of the object-specifier list of the creature's active block for the other players,
// whose copies take it in place of theirs.
class CMessageSpriteSpecifierList : public CEngineMessage {
public:
    CMessageSpriteSpecifierList(const std::vector<CObjectSpecifier>& specifiers, int32_t sourceId, int32_t targetId)
        : CEngineMessage(sourceId, targetId), m_specifiers(specifiers) {}
    int16_t GetRoute() const override { return kRouteOwnerAnnouncesOthersRun; }
    uint8_t GetType() const override { return kTypeEngine; }
    void Run() override;

    std::vector<CObjectSpecifier> m_specifiers;
};

// The creature is put on (1) or taken off (0) its area's map: prisons, mazes and their releases.
class CMessageSetActiveOnMap final : public CEngineMessageOf<0x6C, CEngineMessage::kRouteOwnerAnnouncesAllRun> {
public:
    CMessageSetActiveOnMap(uint8_t value, int32_t sourceId, int32_t targetId)
        : CEngineMessageOf(sourceId, targetId), m_nValue(value) {}
    void Run() override;

    uint8_t m_nValue;
};

// Stone (value 1: the opcode-134 apply) or its end (other values: the opcode-43 apply) on the other
// players' copies of a creature owned here. Wire form: the target reference (drop), the value (8
// bits). The run applies a fresh effect of the opcode once, outside the creature's effect lists.
class CMessageApplyStateEffect final : public CEngineMessageOf<0x38, CEngineMessage::kRouteOwnerAnnouncesOthersRun> {
public:
    CMessageApplyStateEffect() = default;
    CMessageApplyStateEffect(uint8_t value, int32_t sourceId, int32_t targetId)
        : CEngineMessageOf(sourceId, targetId), m_nValue(value) {}
    void Marshal(std::vector<uint8_t>& payload) const override;
    bool Unmarshal(std::span<const uint8_t> packet) override;
    void Run() override;

    uint8_t m_nValue = 0;
};
