#pragma once

#include <cstdint>

#include "messages/engine_message.h"

class CGameDoor;

// The door of that object id, or null when the id names no door.
CGameDoor* FindDoorById(int32_t id);

// Asks the door's owner to open (1) or close (0) the door for the acting object (the source).
class CMessageOpenDoor : public CEngineMessageOf<0x12, CEngineMessage::kRouteToOwner> {
public:
    CMessageOpenDoor() = default;
    CMessageOpenDoor(uint8_t wantedOpen, int32_t sourceId, int32_t targetId)
        : CEngineMessageOf(sourceId, targetId), m_nWantedOpen(wantedOpen) {}
    // Door reference, actor reference, wanted state (17 bytes); sent also when either is gone.
    void Marshal(std::vector<uint8_t>& payload) const override;
    // An unknown door fails; an unknown actor reads as -1.
    bool Unmarshal(std::span<const uint8_t> packet) override;
    void Run() override;

    uint8_t m_nWantedOpen = 0;
};

// The door's state as its owner left it, applied on every machine.
class CMessageDoorState : public CEngineMessageOf<0x13, CEngineMessage::kRouteAllRun> {
public:
    CMessageDoorState() = default;
    // From a door: its open bit, flag word and trap values; without one all 0.
    CMessageDoorState(const CGameDoor* door, int32_t sourceId, int32_t targetId);
    // Door reference, open bit, flags, trapped, detected (17 bytes); nothing when the door is gone.
    void Marshal(std::vector<uint8_t>& payload) const override;
    bool Unmarshal(std::span<const uint8_t> packet) override;
    void Run() override;

    int32_t m_dwFlags = 0;
    int16_t m_nTrapDetected = 0;
    int16_t m_nTrapped = 0;
    uint8_t m_bOpen = 0;
};

// A door's, region's or container's flash countdown on the other machines, without echo.
class CMessageSetFlashTimer : public CEngineMessageOf<0x2A, CEngineMessage::kRouteOthersRun> {
public:
    CMessageSetFlashTimer() = default;
    CMessageSetFlashTimer(int16_t countdown, int32_t sourceId, int32_t targetId)
        : CEngineMessageOf(sourceId, targetId), m_nCountdown(countdown) {}
    // Target reference, countdown (10 bytes); nothing when the object is gone.
    void Marshal(std::vector<uint8_t>& payload) const override;
    bool Unmarshal(std::span<const uint8_t> packet) override;
    void Run() override;
    // Set while a received countdown is being applied: the objects' setters then send nothing.
    static bool IsApplying();

    int16_t m_nCountdown = 0;
};

// Takes charges off one usage count of the item in the target creature's slot.
class CMessageSetItemCharges : public CEngineMessageOf<0x58, CEngineMessage::kRouteToOwner> {
public:
    CMessageSetItemCharges() = default;
    CMessageSetItemCharges(int16_t slot, int16_t amount, int16_t usage, int32_t sourceId, int32_t targetId)
        : CEngineMessageOf(sourceId, targetId), m_nSlot(slot), m_nAmount(amount), m_nUsage(usage) {}
    // Target reference, slot, amount, usage index (14 bytes).
    void Marshal(std::vector<uint8_t>& payload) const override;
    bool Unmarshal(std::span<const uint8_t> packet) override;
    void Run() override;

    int16_t m_nSlot = 0;
    int16_t m_nAmount = 0;
    int16_t m_nUsage = 0;
};

// A string-table line with its speaker, sent to the target's owner: its sound plays at the target,
// the line goes to the message window and, with the float flag, over the target (engine mode 3
// floats nothing itself: its message window shows the line over the target).
class CMessageDisplayStringRefSound : public CEngineMessageOf<0x46, CEngineMessage::kRouteToOwner> {
public:
    CMessageDisplayStringRefSound() = default;
    CMessageDisplayStringRefSound(int32_t speaker, int32_t text, uint32_t nameColour, uint32_t textColour,
                                  int32_t sourceId, int32_t targetId)
        : CEngineMessageOf(sourceId, targetId),
          m_nSpeaker(speaker),
          m_nText(text),
          m_nNameColour(nameColour),
          m_nTextColour(textColour) {}
    // Target reference ((0, -1) when gone, still sent), speaker, text, colours, display value,
    // display byte, float flag (30 bytes).
    void Marshal(std::vector<uint8_t>& payload) const override;
    // A short or an overlong packet fails.
    bool Unmarshal(std::span<const uint8_t> packet) override;
    void Run() override;

    // A string reference, or -2 to -7 for the party member of portrait slot 0 to 5.
    int32_t m_nSpeaker = -1;
    int32_t m_nText = -1;
    uint32_t m_nNameColour = 0;
    uint32_t m_nTextColour = 0;
    int32_t m_nDisplayValue = -1;
    uint8_t m_nDisplayByte = 0;
    uint8_t m_bFloat = 0;
};

// The name its senders use for the open-door order: a door whose open bit differs opens or closes
// for the source.
using CMessageSetDoorOpen = CMessageOpenDoor;

// A door's or container's flag word set on its owner's machine, which then sends its state.
class CMessageSetLockFlags : public CEngineMessageOf<0x3F, CEngineMessage::kRouteToOwner> {
public:
    CMessageSetLockFlags() = default;
    CMessageSetLockFlags(uint32_t flags, int32_t sourceId, int32_t targetId)
        : CEngineMessageOf(sourceId, targetId), m_dwFlags(flags) {}
    // Target reference, flags (12 bytes); nothing when the object is gone.
    void Marshal(std::vector<uint8_t>& payload) const override;
    // An unknown object, a short or an overlong packet fails.
    bool Unmarshal(std::span<const uint8_t> packet) override;
    void Run() override;

    uint32_t m_dwFlags = 0;
};

// A region's flag word and trap values as its owner left them, stored on every machine.
class CMessageRegionState : public CEngineMessageOf<0x3E, CEngineMessage::kRouteAllRun> {
public:
    CMessageRegionState() = default;
    CMessageRegionState(uint32_t flags, int16_t trapped, int16_t detected, int32_t sourceId, int32_t targetId)
        : CEngineMessageOf(sourceId, targetId), m_dwFlags(flags), m_nTrapped(trapped), m_nTrapDetected(detected) {}
    // The container trap state's wire form: target reference, flags, trapped, detected (16 bytes);
    // nothing when the region is gone.
    void Marshal(std::vector<uint8_t>& payload) const override;
    // An unknown region keeps -1 (the run finds nothing); a short or an overlong packet fails.
    bool Unmarshal(std::span<const uint8_t> packet) override;
    void Run() override;

    uint32_t m_dwFlags = 0;
    int16_t m_nTrapped = 0;
    int16_t m_nTrapDetected = 0;
};
