#pragma once

#include <cstdint>

#include "messages/engine_message.h"
#include "script/script_action.h"

// The messages that change a scripted object's action queue. They travel to the machine that
// owns the object, so the queue is only ever changed there.

// Shared by the classes whose payload is the target reference alone: a target that is gone
// writes nothing, and a reference that does not map fails.
class CTargetOnlyMessage : public CEngineMessage {
public:
    int16_t GetRoute() const override { return kRouteToOwner; }
    uint8_t GetType() const override { return kTypeEngine; }
    void Marshal(std::vector<uint8_t>& payload) const override;
    bool Unmarshal(std::span<const uint8_t> packet) override;

protected:
    CTargetOnlyMessage() = default;
    CTargetOnlyMessage(int32_t sourceId, int32_t targetId) : CEngineMessage(sourceId, targetId) {}
};

// A target reference and a whole action; the internal flags stay on the sending machine.
class CActionMessage : public CEngineMessage {
public:
    int16_t GetRoute() const override { return kRouteToOwner; }
    uint8_t GetType() const override { return kTypeEngine; }
    void Marshal(std::vector<uint8_t>& payload) const override;
    bool Unmarshal(std::span<const uint8_t> packet) override;

    CScriptAction m_action;

protected:
    CActionMessage() = default;
    CActionMessage(const CScriptAction& action, int32_t sourceId, int32_t targetId)
        : CEngineMessage(sourceId, targetId), m_action(action) {}
};

// The action goes to the head of the target's queue and replaces the current one at its next
// running step.
class CMessageInsertAction : public CActionMessage {
public:
    static constexpr uint8_t kSubType = 0;
    CMessageInsertAction() = default;
    CMessageInsertAction(const CScriptAction& action, int32_t sourceId, int32_t targetId)
        : CActionMessage(action, sourceId, targetId) {}
    uint8_t GetSubType() const override { return kSubType; }
    void Run() override;
};

// The action goes to the tail of the target's queue; with internal flag bit 0 (set only where
// the message was made) the actions without that bit are cleared first.
class CMessageQueueAction : public CActionMessage {
public:
    static constexpr uint8_t kSubType = 27;
    CMessageQueueAction() = default;
    CMessageQueueAction(const CScriptAction& action, int32_t sourceId, int32_t targetId)
        : CActionMessage(action, sourceId, targetId) {}
    uint8_t GetSubType() const override { return kSubType; }
    void Run() override;
};

// Every queued action of the target is deleted; the current one stays.
class CMessageClearActionQueue : public CTargetOnlyMessage {
public:
    static constexpr uint8_t kSubType = 5;
    CMessageClearActionQueue() = default;
    CMessageClearActionQueue(int32_t sourceId, int32_t targetId) : CTargetOnlyMessage(sourceId, targetId) {}
    uint8_t GetSubType() const override { return kSubType; }
    void Run() override;
};

// A creature breaks off a current action of the kinds that may be broken off, and stops.
class CMessageInterruptAction : public CTargetOnlyMessage {
public:
    static constexpr uint8_t kSubType = 6;
    CMessageInterruptAction() = default;
    CMessageInterruptAction(int32_t sourceId, int32_t targetId) : CTargetOnlyMessage(sourceId, targetId) {}
    uint8_t GetSubType() const override { return kSubType; }
    void Run() override;
    static bool IsInterruptible(int16_t actionId);
};

// The target's pending trigger events are processed and dropped.
class CMessageClearTriggers : public CTargetOnlyMessage {
public:
    static constexpr uint8_t kSubType = 8;
    CMessageClearTriggers() = default;
    CMessageClearTriggers(int32_t sourceId, int32_t targetId) : CTargetOnlyMessage(sourceId, targetId) {}
    uint8_t GetSubType() const override { return kSubType; }
    void Run() override;
};

// A creature stops walking (a walk sequence becomes the stand sequence) and, where it is owned,
// sends its state at its next update.
class CMessageStopAction : public CTargetOnlyMessage {
public:
    static constexpr uint8_t kSubType = 20;
    static constexpr int16_t kSequenceWalk = 10;
    static constexpr int16_t kSequenceStand = 7;
    CMessageStopAction() = default;
    CMessageStopAction(int32_t sourceId, int32_t targetId) : CTargetOnlyMessage(sourceId, targetId) {}
    uint8_t GetSubType() const override { return kSubType; }
    void Run() override;
};
