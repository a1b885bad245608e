#pragma once

#include <cstdint>
#include <memory>

#include "media/sound/sound_sample.h"
#include "world/objects/game_entity.h"

class CCreatureAnimation;

// Thrown debris: a creature animation that flies from a point with a horizontal speed, falls,
// bounces three times and lies on the ground for a while before it disappears. Its height is
// negative while it is in the air.
class CGameBouncingAnimation : public CGameEntity {
public:
    static constexpr uint8_t kBounces = 3;
    static constexpr int kSoundChannel = 15;

    // Speed in pixels per tick; a positive fall speed lifts.
    CGameBouncingAnimation(uint16_t animationId, const uint8_t* colors, const CResourceName& sound, CGameArea* area,
                           const CPosition& point, const CPosition& speed, int32_t height, int32_t fallSpeed,
                           uint8_t lingerTicks, uint8_t extra);
    ~CGameBouncingAnimation() override;

    // The object with an id, placed on the main layer; its id, or -1 when it was refused (it is
    // then deleted).
    static int32_t Create(std::unique_ptr<CGameBouncingAnimation> object);

    // 3: falling, bouncing, flying and lying.
    void AIUpdate() override;
    // Drawn while its ground is seen now, clipped to the ground once it has bounced.
    void Render(CGameArea* area, CDisplayMode* surface) override;
    // 17
    void RemoveFromArea() override { RemoveAndDelete(); }

    uint8_t m_terrain[16];
    std::unique_ptr<CCreatureAnimation> m_pAnimation;
    int32_t m_nUnused1 = 0;
    int32_t m_nUnused2 = 0;
    int32_t m_bMoving = 1;
    CPosition m_speed;
    int32_t m_fallSpeed;
    uint8_t m_bounces = kBounces;
    uint8_t m_lingerTicks;
    uint8_t m_extra;
    CSoundSample m_sound;

private:
    CGameArea* m_pPlaceArea;
};
