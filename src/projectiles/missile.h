#pragma once

#include <cstdint>

#include "core/types/pointer_list.h"
#include "core/types/rectangle.h"
#include "core/types/text_string.h"
#include "media/sound/sound_sample.h"
#include "resources/names/resource_name.h"
#include "script/object_specifier.h"
#include "world/objects/game_entity.h"

class CActiveEffect;
struct SAreaTrap;
struct CProjectileFile;

// The base of every projectile: an area object launched from a source toward a target object or
// point, moved once per due tick while in flight, that on arrival hands the effects it carries to
// its target. Every other object it refers to (source, target, parent, its launch visual) it holds
// by id and looks up on each use; a look-up that fails only makes the step that needed it do less.
//
// Positions: the entity's x and y (pixels) are what drawing and searches read; m_nFixedX and
// m_nFixedY keep the sub-pixel position in 1/1024 pixel, y scaled by 4/3 so that a vertical pixel
// counts 4/3 of a horizontal one. Distances are dx² + 16·dy²/9.
//
// The calling order: made (fields set), AddEffect any number of times, Launch at once (which
// places it or deletes it), AIUpdate each due tick, then Arrive or Finish, which delete it.
//
// Virtual operations continue the entity's slots 0 to 24 with 25 to 41, in order.
class CMissile : public CGameEntity {
public:
    // PRO flags (m_nFlags).
    static constexpr uint32_t kFlagParticleTrail = 0x1;
    static constexpr uint32_t kFlagFromCasterHeight = 0x2;
    static constexpr uint32_t kFlagTravelSoundLoops = 0x4;
    static constexpr uint32_t kFlagArrivalSoundLoops = 0x8;
    static constexpr uint32_t kFlagIgnoreCenter = 0x10;
    static constexpr uint32_t kFlagLayer1 = 0x20;
    static constexpr uint32_t kFlagNeverBlocksSaving = 0x40;
    static constexpr uint32_t kFlagNoLifetime = 0x80;
    static constexpr uint32_t kFlagLayer2 = 0x100;
    static constexpr uint32_t kFlagGlow = 0x800000;
    // Extended flags (m_nExtFlags) that the base reads.
    static constexpr uint32_t kExtInvertIds1 = 0x2000000;
    static constexpr uint32_t kExtInvertIds2 = 0x4000000;
    static constexpr uint32_t kExtBothIds = 0x8000000;
    static constexpr uint32_t kExtSkipIds = 0x40000000;
    // Draw flags (m_nDrawFlags): a fade under way, and images drawn by luminance.
    static constexpr uint32_t kDrawFlagFade = 0x2;
    static constexpr uint32_t kDrawFlagLuminance = 0x40;
    // The effect target type that means the caster.
    static constexpr int32_t kTargetCaster = 9;
    // Engine string 888: saving refused while a projectile carries effects.
    static constexpr int32_t kSavingRefused = 0xF00378;
    static constexpr int kSoundChannel = 2;

    // The projectile of number id (1-based; 14 is 4): a hard-coded class of the program's own, else
    // the fireball's class showing a "VEFProj" visual, else the projectile resource "Projectl"
    // names, whose type and extended flags choose the class; number 1, every other number and
    // every failure give the instant projectile. value reaches the hard-coded classes that take one
    // (the strength classes' caster level). Never null; m_nProjectileId is the number minus 1.
    static CMissile* Create(uint16_t id, CGameEntity* source, uint16_t value);

    // The defaults of every field.
    CMissile();
    // The defaults, then the header fields of a projectile resource.
    explicit CMissile(const CProjectileFile& record);
    // 0: deletes every carried effect, then leaves the area as every entity does.
    ~CMissile() override;

    // 9: refuses while it carries effects, unless PRO flag 0x40 is set.
    bool PermitsSaving(int32_t& refusalText, bool checkSituation, bool checkBattle) override;

    // 25: takes the effect on board, stamped with the projectile number.
    virtual void AddEffect(CActiveEffect* effect);
    // 26: places the projectile in the area on its way from the source to the target (an object,
    // or the point when targetId is -1) and registers its id; a launch that cannot place it deletes
    // it. The plain projectile has no flight: it is deleted.
    virtual void Launch(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t targetX, int32_t targetY,
                        int32_t height, int32_t extra);
    // 27: notifies the parent, plays the arrival sound, removes the launch visual, delivers the
    // effects and ends the projectile.
    virtual void Arrive();
    // 28: out of its area, id given up, deleted; carried effects die with it. Nothing when it is in
    // no area.
    virtual void Finish();
    // 29: hands every carried effect to its target as an add-effect message, or deletes it.
    virtual void DeliverEffects();
    // 30: a child projectile whose parent this is has arrived.
    virtual void OnChildArrived() {}
    // 31, 32
    virtual uint32_t GetDrawFlags() const { return m_nDrawFlags; }
    virtual void SetDrawFlags(uint32_t flags) { m_nDrawFlags = flags; }
    // 33, 34: only the area projectile is a trap.
    virtual bool IsArmedTrap() const { return false; }
    virtual void WriteTrapRecord(SAreaTrap&) const {}
    // 35-38
    virtual int32_t GetMirrorDirections() const { return m_bMirrorDirections; }
    virtual int32_t GetUserValue() const { return m_nUserValue; }
    virtual void SetMirrorDirections(int32_t value) { m_bMirrorDirections = value; }
    virtual void SetUserValue(int32_t value) { m_nUserValue = value; }
    // 39, 40: the base has no target specifier of its own.
    virtual void GetTargetSpecifier(CObjectSpecifier& out) const { out = CObjectSpecifier(); }
    virtual void SetTargetSpecifier(const CObjectSpecifier&) {}
    // 41: copies of the list's effects whose target type t has bit (t mod 32) set in the mask;
    // the listed effects stay the caller's, and an effect that cannot be copied is passed over.
    virtual void CopyEffectsByMask(const CPointerList& effects, uint32_t mask);

    // Launches the projectile and answers whether it is still there afterwards: a launch that
    // cannot place it, or that acts at once, deletes it, and the answer is false then.
    static bool LaunchKept(CMissile* missile, CGameArea* area, int32_t sourceId, int32_t targetId, int32_t targetX,
                           int32_t targetY, int32_t height, int32_t extra);
    // Deletes every carried effect.
    void DeleteEffects();
    // Whether a time stop holds the projectile this tick: the game's countdown runs and the one
    // object that may act meanwhile is another. Every projectile's update starts with it.
    bool IsHeldByTimeStop() const;
    // The height above the ground a launch from the source starts at: 0 unless PRO flag 0x2, else
    // 32, or a creature's animation's target radius.
    int32_t GetLaunchHeight(const CGameEntity* source) const;
    // Plays a sound of the projectile on channel 2 of its area at its position, height 0.
    void PlaySound(const CResourceName& name, bool loop, bool fireAndForget);
    void PlaySoundEx(const CResourceName& name, bool loop, int channel, bool positional, int range);
    // The entity's position and the fixed-point position from it.
    void SetPosition(int32_t x, int32_t y);
    // An extra step added each tick, shrinking toward 0 by decay per tick.
    void SetDrift(const CPosition& drift, uint16_t decay);
    // The entity's position from the fixed-point position, after a move.
    void UpdatePositionFromFixed();
    // How near the target a launch from a creature aims: its animation's radius (0 for other
    // objects and creatures without one).
    static int32_t GetTargetRadius(const CGameEntity* target);

    // ---- members, in the order of the design ----
    uint16_t m_nProjectileId = 0;
    int16_t m_nSpeed = 10;
    int32_t m_nSourceId = -1;
    int32_t m_nTargetId = -1;
    int32_t m_nParentId = -1;
    // CActiveEffect, owned.
    CPointerList m_lEffects{10};
    uint16_t m_nPaletteValue = 0;
    int32_t m_nFixedX = 0;
    int32_t m_nFixedY = 0;
    int32_t m_nStepX = 0;
    int32_t m_nStepY = 0;
    int32_t m_nDriftX = 0;
    int32_t m_nDriftY = 0;
    int32_t m_nWobbleMinX = 0;
    int32_t m_nWobbleMinY = 0;
    int32_t m_nWobbleMaxX = 0;
    int32_t m_nWobbleMaxY = 0;
    int32_t m_bHasDrift = 0;
    int32_t m_nTargetX = 0;
    int32_t m_nTargetY = 0;
    // Per search-map terrain class: 0xFF blocks the projectile.
    uint8_t m_aTerrainTable[16];
    uint16_t m_nDriftDecay = 0;
    int32_t m_bPaletteValueSet = 0;
    uint32_t m_nDrawFlags = 0;
    int32_t m_bIgnoreCenter = 0;
    CSoundSample m_sound;
    CResourceName m_travelSound;
    int32_t m_bTravelSoundLoops = 0;
    CResourceName m_arrivalSound;
    int32_t m_bArrivalSoundLoops = 0;
    uint8_t m_bFromCasterHeight = 0;
    int16_t m_nStartHeightOffset = 0;
    int16_t m_nHeightOffset = 0;
    int32_t m_nArcTotal = 0;
    uint32_t m_nFlags = 0;
    CTextString m_sVisual;
    int32_t m_nVisualId = -1;
    int16_t m_nTicksLeft = 0;
    int16_t m_nWidth = 10;
    uint32_t m_nExtFlags = 0;
    uint32_t m_nColor = 0;
    uint16_t m_nColorSpeed = 0;
    uint16_t m_nScreenShake = 0;
    uint16_t m_nIdsValue1 = 0;
    uint16_t m_nIdsType1 = 0;
    uint16_t m_nIdsValue2 = 0;
    uint16_t m_nIdsType2 = 0;
    CResourceName m_extraResource1;
    CResourceName m_extraResource2;
    int32_t m_bMirrorDirections = 0;
    int32_t m_nUserValue = 0;
    CObjectSpecifier m_includeSpec;
    CObjectSpecifier m_excludeSpec;
    int32_t m_bMatchSpecial = 0;
    int32_t m_bSendHitTriggers = 1;

protected:
    // The parent's notice of arrival (a parent that is gone is passed over), the arrival sound and
    // the removal of the launch visual: the steps every arrival shares before delivery.
    void NotifyParent();
    void PlayArrivalSound();
    void RemoveLaunchVisual();
    // Gives the id up and deletes the projectile when the table removed it.
    void ReleaseId();
    // The effects of target type 9 to the source, every other deleted: a target that may not have
    // them.
    void RejectEffects();
    // Sends the effect as an add-effect message from the source to the object.
    void SendEffect(CActiveEffect* effect, int32_t targetId) const;
    // Whether the object is a creature whose current statistics list the projectile number among
    // the projectiles it is immune to.
    bool IsImmuneCreature(CGameEntity& object) const;
};

// Watches a projectile through a step that may delete it (a launch that cannot place it, or that
// acts at once): Alive answers whether it is still there. Watches nest.
class CMissileWatch {
public:
    explicit CMissileWatch(const CMissile* missile);
    ~CMissileWatch();
    CMissileWatch(const CMissileWatch&) = delete;
    CMissileWatch& operator=(const CMissileWatch&) = delete;
    bool Alive() const { return m_bAlive; }

private:
    friend class CMissile;
    const CMissile* m_pMissile;
    bool m_bAlive = true;
    CMissileWatch* m_pOuter;
};

// Where the object of the id is aimed at: a container's, door's or region's trap launch point, the
// position of other kinds. With atEdge a creature's point moves by its animation's direction
// offset or, without one, to the rim of its selection ellipse in its facing. Nothing is written
// when the id does not resolve or the kind has no point.
void GetObjectPositionById(int32_t id, CPosition& point, bool atEdge);
