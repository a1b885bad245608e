#pragma once

#include <cstdint>

#include "messages/engine_message.h"
#include "resources/names/resource_name.h"

// The other machines play the battle song of the area whose object the message names. Wire
// form: the target reference alone; a receiver that does not know it drops the message.
class CMessagePlayBattleSong final : public CEngineMessageOf<0x61, CEngineMessage::kRouteOthersRun> {
public:
    CMessagePlayBattleSong() = default;
    CMessagePlayBattleSong(int32_t sourceId, int32_t targetId) : CEngineMessageOf(sourceId, targetId) {}
    void Marshal(std::vector<uint8_t>& payload) const override;
    bool Unmarshal(std::span<const uint8_t> packet) override;
    void Run() override;
};

// One of the ten song slots of the area of that name, on every machine that has it loaded.
// Wire form: the area name (8 bytes), the song value (32-bit), the slot (8-bit).
class CMessageSetAreaSong final : public CEngineMessageOf<0x85, CEngineMessage::kRouteAllRun> {
public:
    CMessageSetAreaSong() = default;
    CMessageSetAreaSong(const CResourceName& area, int32_t value, uint8_t slot, int32_t sourceId, int32_t targetId)
        : CEngineMessageOf(sourceId, targetId), m_area(area), m_nValue(value), m_nSlot(slot) {}
    void Marshal(std::vector<uint8_t>& payload) const override;
    bool Unmarshal(std::span<const uint8_t> packet) override;
    // Slots beyond 9 change nothing.
    void Run() override;

    CResourceName m_area;
    int32_t m_nValue = 0;
    uint8_t m_nSlot = 0;
};

// Every machine's current area plays the song of a kind (3: its battle song). Wire form: the
// transition value (32-bit), the kind (8-bit) and 8 reserved bytes, written 0.
class CMessagePlaySong final : public CEngineMessageOf<0x90, CEngineMessage::kRouteAllRun> {
public:
    static constexpr size_t kReservedBytes = 8;

    CMessagePlaySong() = default;
    CMessagePlaySong(int32_t transition, uint8_t kind, int32_t sourceId, int32_t targetId)
        : CEngineMessageOf(sourceId, targetId), m_nTransition(transition), m_nKind(kind) {}
    void Marshal(std::vector<uint8_t>& payload) const override;
    bool Unmarshal(std::span<const uint8_t> packet) override;
    void Run() override;

    int32_t m_nTransition = 0;
    uint8_t m_nKind = 0;
};
