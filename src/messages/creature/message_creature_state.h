#pragma once

#include <cstdint>

#include "core/types/rectangle.h"
#include "messages/engine_message.h"
#include "resources/names/resource_name.h"

// Messages that set one value of a creature: the action id every machine knows, its sequence,
// facing, hold and talk wait, its in-store flag, its transition mark and its area name. The
// reported action and the transition mark travel; the others have their fields and their run
// and send nothing in a session.

// The creature's reported action id (0 when it left the announced actions). Wire form: the
// target reference (a reference that does not map drops the message), the 16-bit id.
class CMessageSetCurrentActionId : public CEngineMessage {
public:
    static constexpr uint8_t kSubType = 0x47;

    CMessageSetCurrentActionId() = default;
    CMessageSetCurrentActionId(int16_t actionId, int32_t sourceId, int32_t targetId)
        : CEngineMessage(sourceId, targetId), m_nActionId(actionId) {}

    int16_t GetRoute() const override { return kRouteOwnerAnnouncesAllRun; }
    uint8_t GetType() const override { return kTypeEngine; }
    uint8_t GetSubType() const override { return kSubType; }
    void Marshal(std::vector<uint8_t>& payload) const override;
    bool Unmarshal(std::span<const uint8_t> packet) override;
    void Run() override;

    int16_t m_nActionId = 0;
};

// The creature's animation sequence is set, its ready sequences fitted to its weapon; its next
// update tells the other players. Wire form: the target reference (drop), the sequence (8 bits).
class CMessageSetSequence : public CEngineMessage {
public:
    static constexpr uint8_t kSubType = 0x32;

    CMessageSetSequence() = default;
    CMessageSetSequence(uint8_t sequence, int32_t sourceId, int32_t targetId)
        : CEngineMessage(sourceId, targetId), m_nSequence(sequence) {}

    int16_t GetRoute() const override { return kRouteToOwner; }
    uint8_t GetType() const override { return kTypeEngine; }
    uint8_t GetSubType() const override { return kSubType; }
    void Marshal(std::vector<uint8_t>& payload) const override;
    bool Unmarshal(std::span<const uint8_t> packet) override;
    void Run() override;

    uint8_t m_nSequence = 0;
};

// The creature turns toward the point.
class CMessageFacePoint : public CEngineMessage {
public:
    static constexpr uint8_t kSubType = 0x29;

    CMessageFacePoint(const CPosition& point, int32_t sourceId, int32_t targetId)
        : CEngineMessage(sourceId, targetId), m_point(point) {}

    int16_t GetRoute() const override { return kRouteOwnerAnnouncesAllRun; }
    uint8_t GetType() const override { return kTypeEngine; }
    uint8_t GetSubType() const override { return kSubType; }
    void Run() override;

    CPosition m_point;
};

// The creature's player is in a store or resting (1), or no longer (0).
class CMessageSetInStore : public CEngineMessage {
public:
    static constexpr uint8_t kSubType = 0x62;

    CMessageSetInStore(uint8_t value, int32_t sourceId, int32_t targetId)
        : CEngineMessage(sourceId, targetId), m_nValue(value) {}

    int16_t GetRoute() const override { return kRouteAllRun; }
    uint8_t GetType() const override { return kTypeEngine; }
    uint8_t GetSubType() const override { return kSubType; }
    void Run() override;

    uint8_t m_nValue;
};

// The transition mark of a creature that walks out of its area, kept on the other machines. Wire
// form: the target reference alone, (0, -1) for a creature that is gone; a reference that names
// nothing here keeps the message, whose run then does nothing.
class CLeavingFlagMessage : public CEngineMessage {
public:
    int16_t GetRoute() const override { return kRouteOthersRun; }
    uint8_t GetType() const override { return kTypeEngine; }
    void Marshal(std::vector<uint8_t>& payload) const override;
    bool Unmarshal(std::span<const uint8_t> packet) override;

protected:
    CLeavingFlagMessage() = default;
    CLeavingFlagMessage(int32_t sourceId, int32_t targetId) : CEngineMessage(sourceId, targetId) {}
};

// The other machines clear the creature's transition mark.
class CMessageClearLeavingFlag : public CLeavingFlagMessage {
public:
    static constexpr uint8_t kSubType = 0x52;

    CMessageClearLeavingFlag() = default;
    CMessageClearLeavingFlag(int32_t sourceId, int32_t targetId) : CLeavingFlagMessage(sourceId, targetId) {}

    uint8_t GetSubType() const override { return kSubType; }
    void Run() override;
};

// The other machines set it for a creature that starts to leave.
class CMessageSetLeaving : public CLeavingFlagMessage {
public:
    static constexpr uint8_t kSubType = 0x45;

    CMessageSetLeaving() = default;
    CMessageSetLeaving(int32_t sourceId, int32_t targetId) : CLeavingFlagMessage(sourceId, targetId) {}

    uint8_t GetSubType() const override { return kSubType; }
    void Run() override;
};

// The other machines set the name of the area the global creature stands in (empty: none).
class CMessageSetCreatureAreaName : public CEngineMessage {
public:
    static constexpr uint8_t kSubType = 0x73;

    CMessageSetCreatureAreaName(const CResourceName& name, int32_t sourceId, int32_t targetId)
        : CEngineMessage(sourceId, targetId), m_areaName(name) {}

    int16_t GetRoute() const override { return kRouteOwnerAnnouncesOthersRun; }
    uint8_t GetType() const override { return kTypeEngine; }
    uint8_t GetSubType() const override { return kSubType; }
    void Run() override;

    CResourceName m_areaName;
};
