#include "screens/vastel_projector.h"

CVastelProjector::CVastelProjector() = default;

CVastelProjector::~CVastelProjector() = default;
