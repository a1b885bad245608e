#pragma once

#include <cstdint>

#include "core/types/rectangle.h"
#include "resources/resource_name.h"

class CGameArea;
class CGameEntity;

// A projectile made from a projectile resource and launched from an area toward a target. So far
// what the rules object launches: the two special projectile classes and their launch.
class CMissile {
public:
    explicit CMissile(const CResourceName& resource) : m_resource(resource) {}
    virtual ~CMissile();
    CMissile(const CMissile&) = delete;
    CMissile& operator=(const CMissile&) = delete;

    // Puts the projectile into the area (which takes it) on its way from the source to the target.
    virtual void Launch(CGameArea& area, int32_t targetId, int32_t sourceId, const CPosition& source,
                        int32_t targetRadius, int32_t flags);
    // How near the target the projectile arrives: the radius of a creature's animation (0 for
    // other objects and creatures without one).
    static int32_t GetTargetRadius(const CGameEntity* target);

    CResourceName m_resource;
    int32_t m_nTargetId = -1;
    int32_t m_nSourceId = -1;
    CPosition m_source;
    int32_t m_nTargetRadius = 0;
};

class CMissileIceKnife : public CMissile {
public:
    using CMissile::CMissile;
};

class CMissileVisualShot : public CMissile {
public:
    using CMissile::CMissile;
};
