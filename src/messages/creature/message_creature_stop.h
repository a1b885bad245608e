#pragma once

#include <cstdint>

#include "messages/engine_message.h"

class CGameEntity;
class CGameSprite;

// The creature-stop messages of the selected group. They have no wire form yet; they run where
// they are made.

// Stops a creature: its path, pending path search and actions dropped. Given a creature, the stop
// is made at once, so that the local copy and the remote ones stop together.
class CMessageClearActions : public CEngineMessage {
public:
    static constexpr uint8_t kSubType = 0x3C;
    static constexpr int16_t kSequenceReady = 7;

    CMessageClearActions(int32_t sourceId, int32_t targetId, CGameSprite* creature);
    ~CMessageClearActions() override;

    int16_t GetRoute() const override { return kRouteOwnerAnnouncesOthersRun; }
    uint8_t GetType() const override { return kTypeEngine; }
    uint8_t GetSubType() const override { return kSubType; }
    void Run() override;

    // The stop itself, for any scripted object.
    static void Stop(CGameEntity* target);
};

// The wait-signal flag of a creature that waits to follow the one before it becomes the value.
void SetCreatureWaitSignal(int32_t creatureId, int32_t value);

template <uint8_t SubType, int32_t Value>
class CMessageWaitSignal : public CEngineMessage {
public:
    static constexpr uint8_t kSubType = SubType;

    CMessageWaitSignal(int32_t sourceId, int32_t targetId) : CEngineMessage(sourceId, targetId) {}

    int16_t GetRoute() const override { return kRouteToOwner; }
    uint8_t GetType() const override { return kTypeEngine; }
    uint8_t GetSubType() const override { return kSubType; }
    void Run() override { SetCreatureWaitSignal(m_targetId, Value); }
};
using CMessageSetWaitSignal = CMessageWaitSignal<0x3A, 1>;
using CMessageClearWaitSignal = CMessageWaitSignal<0x3D, 0>;
