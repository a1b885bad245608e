#pragma once

#include <cstdint>

#include "messages/engine_message.h"

// Lets the other machines see a projectile that the launching creature's owner fired: they make
// and launch a copy; the owner follows the real one itself. Target: the launching creature.
class CMessageLaunchProjectile : public CEngineMessage {
public:
    static constexpr uint8_t kSubType = 0x1A;

    CMessageLaunchProjectile() = default;
    // Keeps projectile id + 1, the number the projectile factory takes.
    CMessageLaunchProjectile(uint16_t projectileId, int32_t projectileTargetId, int32_t x, int32_t y, int32_t extra,
                             int32_t sourceId, int32_t targetId)
        : CEngineMessage(sourceId, targetId), m_nProjectile(uint16_t(projectileId + 1)),
          m_nProjectileTargetId(projectileTargetId), m_nTargetX(x), m_nTargetY(y), m_nExtra(extra) {}

    int16_t GetRoute() const override { return kRouteOwnerAnnouncesAllRun; }
    uint8_t GetType() const override { return kTypeEngine; }
    uint8_t GetSubType() const override { return kSubType; }
    // 30 bytes; nothing when the launching creature is gone.
    void Marshal(std::vector<uint8_t>& payload) const override;
    // An unknown launcher reads as -1 (the run then does nothing); an unknown projectile target
    // other than the reference of no object fails.
    bool Unmarshal(std::span<const uint8_t> packet) override;
    // Only on a machine that does not own the launcher, in a running session.
    void Run() override;

    uint16_t m_nProjectile = 0;
    int32_t m_nProjectileTargetId = -1;
    int32_t m_nTargetX = 0;
    int32_t m_nTargetY = 0;
    int32_t m_nExtra = 0;
};
