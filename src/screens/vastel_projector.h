#pragma once

#include "core/app/vastel_engine.h"

// The movie projector: plays movies at once or from its play queue.
class CVastelProjector : public CVastelEngine {
public:
    CVastelProjector();
    ~CVastelProjector() override;
};
