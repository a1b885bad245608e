#pragma once

#include <cstdint>

#include "messages/engine_message.h"
#include "rules/stat_lists.h"

class CGameSprite;

// What a creature looks like, decided by the machine that owns it and carried to the others.

// The creature's animation replaced by one of the id; the owner has replaced its own before it
// sends this, so the others run it.
class CMessageSetAnimation : public CEngineMessage {
public:
    static constexpr uint8_t kSubType = 0x03;
    CMessageSetAnimation() = default;
    CMessageSetAnimation(uint16_t animationId, int32_t sourceId, int32_t targetId)
        : CEngineMessage(sourceId, targetId), m_nAnimationId(animationId) {}
    int16_t GetRoute() const override { return kRouteOwnerAnnouncesOthersRun; }
    uint8_t GetType() const override { return kTypeEngine; }
    uint8_t GetSubType() const override { return kSubType; }
    // The target reference and the 16-bit id; nothing when the creature is gone.
    void Marshal(std::vector<uint8_t>& payload) const override;
    bool Unmarshal(std::span<const uint8_t> packet) override;
    // The items' looks taken again, the footprint moved to the new animation's personal space
    // while the creature stands in an area, and the creature re-seated at its own position.
    void Run() override;

    uint16_t m_nAnimationId = 0;
};

// The creature turns toward the facing (0 to 15) step by step along the shorter way round, on
// every machine.
class CMessageSetFacing : public CEngineMessage {
public:
    static constexpr uint8_t kSubType = 0x04;
    CMessageSetFacing() = default;
    CMessageSetFacing(int16_t facing, int32_t sourceId, int32_t targetId)
        : CEngineMessage(sourceId, targetId), m_nFacing(facing) {}
    int16_t GetRoute() const override { return kRouteOwnerAnnouncesAllRun; }
    uint8_t GetType() const override { return kTypeEngine; }
    uint8_t GetSubType() const override { return kSubType; }
    void Marshal(std::vector<uint8_t>& payload) const override;
    bool Unmarshal(std::span<const uint8_t> packet) override;
    void Run() override;

    int16_t m_nFacing = 0;
};

// The creature's seven colour bytes as its owner set them; with the apply flag the animation's
// colour ranges take them too (the flag is clear where a colour override holds the range).
class CMessageSetColors : public CEngineMessage {
public:
    static constexpr uint8_t kSubType = 0x09;
    static constexpr int kColorCount = 7;
    CMessageSetColors() = default;
    // colors may be null: the bytes then stay 0.
    CMessageSetColors(const uint8_t* colors, bool apply, int32_t sourceId, int32_t targetId);
    int16_t GetRoute() const override { return kRouteOwnerAnnouncesOthersRun; }
    uint8_t GetType() const override { return kTypeEngine; }
    uint8_t GetSubType() const override { return kSubType; }
    // The target reference, the seven bytes and the flag; nothing when the creature is gone.
    void Marshal(std::vector<uint8_t>& payload) const override;
    bool Unmarshal(std::span<const uint8_t> packet) override;
    void Run() override;

    uint8_t m_colors[kColorCount] = {};
    uint8_t m_bApply = 0;
};

// The two colour lists of the creature's current block (the colour ranges its effects set and the
// colour effects laid over them), sent together when their counts change; the others apply both.
class CMessageColorOverrides : public CEngineMessage {
public:
    static constexpr uint8_t kSubType = 0x0B;
    CMessageColorOverrides() = default;
    // With a creature, copies of both lists of its derived block (the one its effects rebuild).
    CMessageColorOverrides(CGameSprite* creature, int32_t sourceId, int32_t targetId);
    int16_t GetRoute() const override { return kRouteOwnerAnnouncesOthersRun; }
    uint8_t GetType() const override { return kTypeEngine; }
    uint8_t GetSubType() const override { return kSubType; }
    // The target reference, then each list as its byte length (32-bit) and its records.
    void Marshal(std::vector<uint8_t>& payload) const override;
    // Each list takes length / record size records; a length that is negative or beyond the packet
    // is refused with the offset of the length, and nothing of either list is taken.
    bool Unmarshal(std::span<const uint8_t> packet) override;
    // The seven base colours and the ranges on the animation, then the colour effects; the
    // creature's own lists stay as they are.
    void Run() override;

    CStatRecordList<CColorOverride> m_overrides;
    CStatRecordList<CColorEffectRecord> m_effects;
};
