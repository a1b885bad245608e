#pragma once

#include <cstdint>

#include "messages/engine_message.h"
#include "resources/names/resource_name.h"

// The messages that switch an area's objects and the area itself on every machine: whether an
// object takes part in the world, the spawn points, the static animations and the area's flag word.
// Each names its object by the target; a target that does not map here drops the message.

// A creature enters or leaves its area's world, a static animation is shown or hidden (low 16
// bits of the value), an ambient sound is switched on or off. Subtype 37 is shared with the
// search-visible message, which writes the same bytes: a receiver always builds this class.
class CMessageSetObjectActive : public CEngineMessageOf<37, CEngineMessage::kRouteOwnerAnnouncesAllRun> {
public:
    CMessageSetObjectActive() = default;
    CMessageSetObjectActive(int32_t value, int32_t sourceId, int32_t targetId)
        : CEngineMessageOf(sourceId, targetId), m_nValue(value) {}
    // Target reference, value (12 bytes); nothing when the object is gone.
    void Marshal(std::vector<uint8_t>& payload) const override;
    bool Unmarshal(std::span<const uint8_t> packet) override;
    void Run() override;

    int32_t m_nValue = 0;
};

// A creature's search-visible flag, set only on the machine that sends it: the bytes are the
// object-active message's, and every other machine builds and runs that class from them.
class CMessageSetSearchVisible : public CMessageSetObjectActive {
public:
    using CMessageSetObjectActive::CMessageSetObjectActive;
    void Run() override;
};

// A spawn point's enabled field takes the byte.
class CMessageSetSpawnPointEnabled : public CEngineMessageOf<75, CEngineMessage::kRouteOwnerAnnouncesAllRun> {
public:
    CMessageSetSpawnPointEnabled() = default;
    CMessageSetSpawnPointEnabled(uint8_t enabled, int32_t sourceId, int32_t targetId)
        : CEngineMessageOf(sourceId, targetId), m_bEnabled(enabled) {}
    // Target reference, enabled (9 bytes).
    void Marshal(std::vector<uint8_t>& payload) const override;
    bool Unmarshal(std::span<const uint8_t> packet) override;
    void Run() override;

    uint8_t m_bEnabled = 0;
};

// The spawn point's owner makes its creatures at the point.
class CMessageSpawnPointSpawn : public CEngineMessageOf<76, CEngineMessage::kRouteToOwner> {
public:
    CMessageSpawnPointSpawn() = default;
    CMessageSpawnPointSpawn(int32_t x, int32_t y, int32_t sourceId, int32_t targetId)
        : CEngineMessageOf(sourceId, targetId), m_nX(x), m_nY(y) {}
    // Target reference, point x, point y (16 bytes).
    void Marshal(std::vector<uint8_t>& payload) const override;
    bool Unmarshal(std::span<const uint8_t> packet) override;
    void Run() override;

    int32_t m_nX = 0;
    int32_t m_nY = 0;
};

// A static animation steps its frames again (non-zero) or stops (0): its stopped bit 0x8.
class CMessageSetStaticAnimationPlaying : public CEngineMessageOf<77, CEngineMessage::kRouteOwnerAnnouncesAllRun> {
public:
    CMessageSetStaticAnimationPlaying() = default;
    CMessageSetStaticAnimationPlaying(uint8_t playing, int32_t sourceId, int32_t targetId)
        : CEngineMessageOf(sourceId, targetId), m_bPlaying(playing) {}
    // Target reference, playing (9 bytes).
    void Marshal(std::vector<uint8_t>& payload) const override;
    bool Unmarshal(std::span<const uint8_t> packet) override;
    void Run() override;

    uint8_t m_bPlaying = 0;
};

// A static animation shows the sequence, stored and set on its cell image.
class CMessageSetStaticAnimationSequence : public CEngineMessageOf<124, CEngineMessage::kRouteOwnerAnnouncesAllRun> {
public:
    CMessageSetStaticAnimationSequence() = default;
    CMessageSetStaticAnimationSequence(uint16_t sequence, int32_t sourceId, int32_t targetId)
        : CEngineMessageOf(sourceId, targetId), m_nSequence(sequence) {}
    // Target reference, sequence (10 bytes).
    void Marshal(std::vector<uint8_t>& payload) const override;
    bool Unmarshal(std::span<const uint8_t> packet) override;
    void Run() override;

    uint16_t m_nSequence = 0;
};

// A static animation takes its own palette from the resource (bit 0x400); an empty name clears it.
class CMessageSetStaticAnimationPalette : public CEngineMessageOf<125, CEngineMessage::kRouteOwnerAnnouncesAllRun> {
public:
    CMessageSetStaticAnimationPalette() = default;
    CMessageSetStaticAnimationPalette(const CResourceName& palette, int32_t sourceId, int32_t targetId)
        : CEngineMessageOf(sourceId, targetId), m_palette(palette) {}
    // Target reference, the palette name as 8 raw bytes (16 bytes).
    void Marshal(std::vector<uint8_t>& payload) const override;
    bool Unmarshal(std::span<const uint8_t> packet) override;
    void Run() override;

    CResourceName m_palette;
};

// The 32-bit flag word of the target's area: set 1 ors the mask in, any other value clears it.
// The area is only ever the target's, never one named by the packet.
class CMessageSetAreaFlags : public CEngineMessageOf<142, CEngineMessage::kRouteOthersRun> {
public:
    CMessageSetAreaFlags() = default;
    CMessageSetAreaFlags(uint32_t mask, uint8_t set, int32_t sourceId, int32_t targetId)
        : CEngineMessageOf(sourceId, targetId), m_dwMask(mask), m_bSet(set) {}
    // Target reference, mask, set (13 bytes).
    void Marshal(std::vector<uint8_t>& payload) const override;
    bool Unmarshal(std::span<const uint8_t> packet) override;
    void Run() override;

    uint32_t m_dwMask = 0;
    uint8_t m_bSet = 0;
};
