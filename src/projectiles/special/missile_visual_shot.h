#pragma once

#include "projectiles/missile_bam.h"

// The visual shot a creature's ranged attack turns into while it holds charges of the spell. So
// far a BAM projectile of its visual; its curving flight and burst come with its family.
class CMissileVisualShot : public CMissileBam {
public:
    explicit CMissileVisualShot(const CResourceName& visual) : CMissileBam(visual) {}
};
