#pragma once

#include <cstdint>

#include "projectiles/missile.h"

class CGameArea;
struct CPosition;

// The projectiles that never fly nor draw: each decides inside its launch whether the target gets
// the carried effects, shows the fizzle when it does not, and deletes itself before the launch
// returns. Callers never touch one after its launch. AIUpdate is the base's empty one.

// Number 1 and every number without a projectile resource, so that an ability whose projectile is
// not listed still reaches what it is aimed at on the tick it is released.
class CMissileInstant : public CMissile {
public:
    // 26: arrives at once (delivering the effects) and deletes the object.
    void Launch(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t targetX, int32_t targetY,
                int32_t height, int32_t extra) override;

    // The small visual of a spell that failed: "SE10FIZZ" played once at the point and height with
    // the sound "MAGIC01", on layer 2. Nothing without an area.
    static void PlayFizzle(CGameArea* area, const CPosition& point, int32_t height);
    // The fizzle at the object's position and height.
    static void PlayFizzleAt(const CGameEntity& object);

protected:
    // The values every launch here keeps: area, ids, the point as position, no parent.
    void StoreLaunch(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t targetX, int32_t targetY);
};

// An attack roll with bonus 1 and its feedback; a miss (or an id that no longer resolves) fizzles at
// the launch point.
class CMissileRolledTouch : public CMissileInstant {
public:
    void Launch(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t targetX, int32_t targetY,
                int32_t height, int32_t extra) override;

protected:
    void RollAndDeliver(int16_t bonus, bool feedback);
};

// The touch without feedback nor bonus, that never hands its effects to a creature of General 4.
class CMissileRolledStrike : public CMissileRolledTouch {
public:
    static constexpr uint8_t kRefusedGeneral = 4;
    void Launch(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t targetX, int32_t targetY,
                int32_t height, int32_t extra) override;
};

// Delivers only to a living creature with the protagonist flags or of General 4; any other target
// fizzles, a target that is gone just ends it.
class CMissileCreatureTouch : public CMissileInstant {
public:
    void Launch(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t targetX, int32_t targetY,
                int32_t height, int32_t extra) override;
};

// The caster speaks a random line of "MRTTAUNT"; a target that may be taunted answers and gets the
// effects between two rounds of hit triggers, any other fizzles.
class CMissileTaunt : public CMissileInstant {
public:
    static constexpr int kTauntSoundSetEntry = 10;
    static constexpr int16_t kFirstTauntSequence = 20;
    void Launch(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t targetX, int32_t targetY,
                int32_t height, int32_t extra) override;

private:
    // Speaks the line; false (after the fizzle at the caster) when the caster cannot speak now.
    bool Speak(CGameSprite& caster, int32_t reference);
    // Whether the target answers the taunt and takes the effects.
    static bool IsTauntable(CGameEntity& target);
};
