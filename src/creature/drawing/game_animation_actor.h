#pragma once

#include <cstdint>
#include <memory>

#include "media/sound/sound_sample.h"
#include "world/objects/game_entity.h"

class CCreatureAnimation;

// An area object that shows one creature animation at a point, optionally drifting, for a
// lifetime or until its animation ends: the visuals of spreading spells, regions and projectiles
// (the smoke puffs among them).
class CGameAnimationActor : public CGameEntity {
public:
    // What happens at an impassable cell.
    static constexpr uint8_t kBlockedBounce = 0;
    static constexpr uint8_t kBlockedDisappear = 1;
    static constexpr int kSoundChannel = 15;

    // Builds the actor: the animation faces along the speed, lifetime -1 makes it persistent.
    // Position and speed are in 1/1024 pixel. Create places it.
    CGameAnimationActor(uint16_t animationId, int16_t value, const uint8_t* colors, const CResourceName& sound,
                        CGameArea* area, const CPosition& position, int32_t height, const CPosition& speed,
                        int16_t lifetime, uint8_t extra, uint8_t blockedMode, bool loopSound, uint8_t layer);
    ~CGameAnimationActor() override;

    // The actor with an id, placed at its position on its layer (with loopSound its sound starts
    // there); its id, or -1 when the id table refused it (the actor is then deleted).
    static int32_t Create(std::unique_ptr<CGameAnimationActor> actor);

    // 3
    void AIUpdate() override;
    // 9: a persistent actor never blocks saving.
    bool PermitsSaving(int32_t& refusalText, bool checkSituation, bool checkBattle) override;
    // 10: a persistent actor stays; any other ends.
    bool PassTime(int32_t ticks) override;
    // 17: the actor ends when it leaves its area.
    void RemoveFromArea() override { RemoveAndDelete(); }
    // Drawn while active and its ground is seen now; clipped to the ground while m_value is
    // below m_extra; grey with a paused world under "Greyscale On Pause".
    void Render(CGameArea* area, CDisplayMode* surface) override;

    uint8_t m_terrain[16];
    std::unique_ptr<CCreatureAnimation> m_pAnimation;
    int32_t m_nUnused1 = 0;
    int32_t m_nUnused2 = 0;
    int32_t m_bMoving = 1;
    CPosition m_fixedPos;
    CPosition m_speed;
    int16_t m_lifetime;
    uint8_t m_extra;
    uint8_t m_blockedMode;
    CSoundSample m_sound;
    // Lifetime -1: the first keeps the actor from ending, the second from blocking saving. A
    // creator may set the second alone (a projectile's puffs that never block saving).
    int32_t m_bPersistent;
    int32_t m_bPersistent2;
    int16_t m_value;
    int32_t m_nUnused3 = 0;
    // Cleared: the actor is not drawn. Its translucency (0 opaque).
    int32_t m_bActive = 1;
    uint8_t m_nTranslucency = 0;

private:
    CGameArea* m_pPlaceArea;
    bool m_bLoopSound;
};
