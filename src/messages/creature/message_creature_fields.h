#pragma once

#include <cstdint>

#include "messages/engine_message.h"
#include "resources/names/resource_name.h"

// One field of a creature copied to the other machines.

// A portrait name: the target reference (no object when the creature is gone) and the name as a
// short text.
class CMessageSetPortraitName : public CEngineMessage {
public:
    void Marshal(std::vector<uint8_t>& payload) const override;
    bool Unmarshal(std::span<const uint8_t> packet) override;
    // The small or the large portrait name of the stored statistics, by the subtype.
    void Run() override;

    CResourceName m_name;

protected:
    CMessageSetPortraitName() = default;
    CMessageSetPortraitName(const CResourceName& name, int32_t sourceId, int32_t targetId)
        : CEngineMessage(sourceId, targetId), m_name(name) {}
};

// The small portrait goes to the others only: its sender has set its own.
class CMessageSetSmallPortrait final : public CMessageSetPortraitName {
public:
    static constexpr uint8_t kSubType = 0x75;
    CMessageSetSmallPortrait() = default;
    CMessageSetSmallPortrait(const CResourceName& name, int32_t sourceId, int32_t targetId)
        : CMessageSetPortraitName(name, sourceId, targetId) {}
    int16_t GetRoute() const override { return kRouteOthersRun; }
    uint8_t GetType() const override { return kTypeEngine; }
    uint8_t GetSubType() const override { return kSubType; }
};

// The large portrait goes from the creature's owner to the others.
class CMessageSetLargePortrait final : public CMessageSetPortraitName {
public:
    static constexpr uint8_t kSubType = 0x76;
    CMessageSetLargePortrait() = default;
    CMessageSetLargePortrait(const CResourceName& name, int32_t sourceId, int32_t targetId)
        : CMessageSetPortraitName(name, sourceId, targetId) {}
    int16_t GetRoute() const override { return kRouteOwnerAnnouncesOthersRun; }
    uint8_t GetType() const override { return kTypeEngine; }
    uint8_t GetSubType() const override { return kSubType; }
};

// The talk counter the scripts compare and dialogue advances, set on every machine.
class CMessageSetTalkCount final : public CEngineMessageOf<0x30, CEngineMessage::kRouteAllRun> {
public:
    CMessageSetTalkCount() = default;
    CMessageSetTalkCount(int32_t value, int32_t sourceId, int32_t targetId)
        : CEngineMessageOf(sourceId, targetId), m_nValue(value) {}
    // Target reference, value (12 bytes); nothing when the creature is gone.
    void Marshal(std::vector<uint8_t>& payload) const override;
    bool Unmarshal(std::span<const uint8_t> packet) override;
    void Run() override;

    int32_t m_nValue = 0;
};

// The interaction byte the owner has set already, for the other machines.
class CMessageSetInteractionFlag final : public CEngineMessageOf<0x79, CEngineMessage::kRouteOwnerAnnouncesOthersRun> {
public:
    CMessageSetInteractionFlag() = default;
    CMessageSetInteractionFlag(uint8_t value, int32_t sourceId, int32_t targetId)
        : CEngineMessageOf(sourceId, targetId), m_nValue(value) {}
    // Target reference, the byte (9 bytes); nothing when the creature is gone.
    void Marshal(std::vector<uint8_t>& payload) const override;
    bool Unmarshal(std::span<const uint8_t> packet) override;
    void Run() override;

    uint8_t m_nValue = 0;
};

// The dialogue the owner has given the creature, for the other machines.
class CMessageSetDialogName final : public CEngineMessageOf<0x44, CEngineMessage::kRouteOwnerAnnouncesOthersRun> {
public:
    CMessageSetDialogName() = default;
    CMessageSetDialogName(const CResourceName& name, int32_t sourceId, int32_t targetId)
        : CEngineMessageOf(sourceId, targetId), m_name(name) {}
    // Target reference, the name as a short text; nothing when the creature is gone.
    void Marshal(std::vector<uint8_t>& payload) const override;
    bool Unmarshal(std::span<const uint8_t> packet) override;
    void Run() override;

    CResourceName m_name;
};
