#pragma once

#include "projectiles/missile_bam.h"

// The ice knife a creature's ranged attack turns into while it holds charges of the spell. So far
// a BAM projectile of its visual; its own launch, flight and cold burst come with its family.
class CMissileIceKnife : public CMissileBam {
public:
    explicit CMissileIceKnife(const CResourceName& visual) : CMissileBam(visual) {}
};
