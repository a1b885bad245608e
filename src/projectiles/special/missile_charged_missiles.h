#pragma once

#include "projectiles/missile_bam.h"

// The charged spell missiles: cast through the factory, or what a creature's ranged attack turns
// into while it holds charges of the spell. So far BAM projectiles of their visuals; their own
// launch, flight and bursts come with their family.

// The ice knife; its cold burst comes with the family.
class CMissileIceKnife : public CMissileBam {
public:
    explicit CMissileIceKnife(const CResourceName& visual) : CMissileBam(visual) {}
};

// The visual shot; its curving flight and burst come with the family.
class CMissileVisualShot : public CMissileBam {
public:
    explicit CMissileVisualShot(const CResourceName& visual) : CMissileBam(visual) {}
};
