#pragma once

#include "resources/objects/resource.h"

class CActiveEffect;

// An effect resource (EFF, type 1016) held by name, from which effects load an inner effect.
class CEffectFileRef : public CResourceHolder<1016> {
public:

    CEffectFileRef() = default;
    explicit CEffectFileRef(const CResourceName& name) : CResourceHolder<1016>(name) {}

    // A new effect from the resource's body (names upper case, first-apply flag 1), owned by the
    // caller; null when the resource is missing, does not load or is too short.
    CActiveEffect* CreateEffect() const;
};
