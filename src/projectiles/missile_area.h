#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "projectiles/missile_bam.h"

class CGameArea;
struct CAreaTrapRecord;
struct SAreaTrap;

// The projectile that lands on a spot and works there: a burst, a cloud that strikes again on its
// delay, a trap that waits for a creature to come near. It flies as a BAM projectile until it
// arrives; then, on each check its delay allows, it launches a child projectile carrying copies of
// its effects at every object within its explosion radius (or a cone, rays or a rectangle) and
// plays its explosion. Traps kept in areas are area projectiles too.
//
// Virtual operations: CMissileBam's 0 to 47, then 48 to 54.
class CMissileArea : public CMissileBam {
public:
    // Area flags (PRO 0x200).
    static constexpr uint16_t kAreaDrawWhileWaiting = 0x1;
    static constexpr uint16_t kAreaMatchSpecial = 0x2;
    static constexpr uint16_t kAreaTrap = 0x4;
    static constexpr uint16_t kAreaNoDelayCheck = 0x8;
    static constexpr uint16_t kAreaSecondary = 0x10;
    static constexpr uint16_t kAreaFragments = 0x20;
    static constexpr uint16_t kAreaOneSide = 0x40;
    static constexpr uint16_t kAreaCasterSide = 0x80;
    static constexpr uint16_t kAreaExplosionAnimation = 0x400;
    static constexpr uint16_t kAreaCone = 0x800;
    static constexpr uint16_t kAreaSourceSorting = 0x1000;
    static constexpr uint16_t kAreaWaitForAnimation = 0x2000;
    static constexpr uint16_t kAreaDelayFirst = 0x4000;
    static constexpr uint16_t kAreaLimitedTargets = 0x8000;
    // Extended flags (m_nExtFlags) read here.
    static constexpr uint32_t kExtOneChildLaunch = 0x1;
    static constexpr uint32_t kExtExplodeOnce = 0x4;
    static constexpr uint32_t kExtAtSource = 0x10;
    static constexpr uint32_t kExtRectangle = 0x8000;
    static constexpr uint32_t kExtKeepFirstTarget = 0x80000000;
    // Extended area flags (m_nExtAreaFlags).
    static constexpr uint32_t kExtAreaLevelCost = 0x400;
    static constexpr uint32_t kExtAreaHitDice = 0x8000;
    static constexpr uint32_t kExtAreaSecondaryBursts = 0x10000;
    static constexpr uint16_t kAreaOpcode = 364;
    static constexpr int kExplosionChannel = 15;
    static constexpr int32_t kChildHeight = 50;
    static constexpr uint8_t kNoOwner = 255;
    static constexpr uint8_t kNoExplosionKind = 0xFF;
    // Up to this many ticks away from the player's view change nothing.
    static constexpr int32_t kIdleTicks = 900;
    static constexpr int kCheckFrame = 29;

    // From a resource's record: the BAM part, the area section and the include side of area flags
    // 0x40 and 0x80 judged from the source's EA.
    CMissileArea(const CProjectileFile& record, CGameEntity* source, const CResourceName& name);
    // From a BAM name, for the hard-coded numbers.
    explicit CMissileArea(const CResourceName& animation);
    ~CMissileArea() override;

    // 3
    void AIUpdate() override;
    // 9: an armed trap in place permits saving.
    bool PermitsSaving(int32_t& refusalText, bool checkSituation, bool checkBattle) override;
    // 10: beyond 900 ticks a projectile that is not an armed trap leaves its area (false); a trap
    // still flying jumps to its target and arrives.
    bool PassTime(int32_t ticks) override;
    // 25: opcode 364 sets the explosion radius (0), the triggers left (1) or the colour (2), and is
    // never carried.
    void AddEffect(CActiveEffect* effect) override;
    // 26: a cone arrives as soon as it is launched.
    void Launch(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t targetX, int32_t targetY,
                int32_t height, int32_t extra) override;
    // 27: in place from now on; no effects are delivered here.
    void Arrive() override;
    // 33, 34
    bool IsArmedTrap() const override;
    // The record and its effect bodies.
    void WriteTrapRecord(SAreaTrap& trap) const override;
    // 39, 40: the include specifier.
    void GetTargetSpecifier(CObjectSpecifier& out) const override { out = m_includeSpec; }
    void SetTargetSpecifier(const CObjectSpecifier& specifier) override { m_includeSpec = specifier; }

    // 48: one check; true when it was triggered.
    virtual bool Explode(bool delayTick);
    // 49-54
    virtual void SetTriggersLeft(uint16_t count) { m_nTriggersLeft = count; }
    virtual void SetExplosionRadius(uint16_t radius) { m_nExplosionRadius = radius; }
    virtual void SetTrap(int32_t trap) { m_bTrap = trap; }
    virtual void SetMatchSpecial(int32_t match) { m_bMatchSpecial = match; }
    virtual void SetDelay(uint16_t delay) { m_nDelay = delay; }
    virtual void SetTriggerRadius(uint16_t radius) { m_nTriggerRadius = radius; }

    // The trap of an area's record with its effect bodies, placed in the area; null when the
    // resource is missing or not an area projectile, when the area was left more than 900 ticks
    // ago (unless the resource keeps its traps), or when the record or its bodies are unusable
    // (logged with the area's name and the record's offset).
    static CMissileArea* CreateAreaTrapMissile(CGameArea* area, const CAreaTrapRecord& record,
                                               std::span<const uint8_t> effectData, size_t effectSize,
                                               int32_t elapsed, size_t recordOffset = 0);

    // The child of one target: copies of the carried effects, the caster's ones to the source
    // while firstTarget. Never null.
    CMissile* CreateChildProjectile(bool firstTarget);
    // The explosion's sound, wandering, secondary projectile, spreading spell, fragments and
    // animation.
    void PlayExplosion();
    // One projectile of the child number per remaining budget, aimed at the objects found.
    void LaunchSecondary(int32_t budget, const std::vector<int32_t>& targets);

    // ---- members, in the order of the design ----
    CResourceName m_proName;
    uint16_t m_nExplosionRadius = 0;
    uint16_t m_nTriggerRadius = 0;
    uint16_t m_nChildProjectile = 0;
    uint16_t m_nTriggersLeft = 0;
    int32_t m_bInPlace = 0;
    uint16_t m_nDelay = 0;
    uint16_t m_nDelayLeft = 0;
    int32_t m_bTrap = 0;
    uint8_t m_nExplosionKind = kNoExplosionKind;
    int32_t m_bHasSecondaryProjectile = 0;
    uint16_t m_nSecondaryProjectile = 0;
    int32_t m_bNoDelayCheck = 0;
    int32_t m_bFragments = 0;
    int32_t m_bDrawWhileWaiting = 0;
    uint16_t m_nFragmentAnimation = 0;
    CResourceName m_explosionSound;
    uint8_t m_nExplosionColor = 0;
    int32_t m_bExplosionAnimation = 0;
    CResourceName m_explosionAnimation;
    int32_t m_bCone = 0;
    uint16_t m_nConeWidth = 0;
    int32_t m_bUseSourceSorting = 0;
    uint8_t m_nOwner = kNoOwner;
    int32_t m_bOwnerPending = 0;
    int32_t m_bWaitForAnimation = 0;
    int32_t m_bDelayFirst = 0;
    int32_t m_bLimitedTargets = 0;
    int32_t m_nTargetBudget = 0;
    int32_t m_nDiceSides = 0;
    CResourceName m_spreadSound;
    CResourceName m_spreadFillAnimation;
    CResourceName m_spreadEdgeAnimation;
    uint32_t m_nExtAreaFlags = 0;
    uint16_t m_nSpreadRateMul = 0;
    uint16_t m_nSpreadRateDiv = 0;
    uint16_t m_nRayCount = 0;
    int32_t m_bCornersSet = 0;
    CPosition m_aCorners[4] = {};
    uint16_t m_nMaxTargets = 0xFFFF;

private:
    // The objects within the radius that match the include specifier, in the order the
    // projectile's layer and sorting choose.
    void Gather(int32_t radius, bool sourceOrder, std::vector<int32_t>& out);
    // Whether the spell-protection filter passes the creature over.
    bool FailsProtection(CGameEntity& target) const;
    // The budget step of a target: false when it is skipped (or the budget is spent: stop).
    bool TakeCost(CGameEntity& target, int32_t& budget, bool& stop) const;
    // The child's launch at the object, and the first-target flag after it.
    void LaunchChild(CMissile* child, const CGameEntity& target, bool& firstTarget);
    bool ExplodeRays();
    bool ExplodeRectangle();
};

// The cost of a creature of the average level under the level-cost rule; -1 above level 8.
int32_t AreaLevelCost(int level);
