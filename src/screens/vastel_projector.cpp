/*
 * Defines the projector's members out of line; the movie and font need only forward declarations
 * here.
 */
#include "screens/vastel_projector.h"

CVastelProjector::CVastelProjector() = default;

CVastelProjector::~CVastelProjector() = default;

void CVastelProjector::DrawSubtitles(CResourceMovie* movie, CFont& font, const char* name, int frames,
                                     const CRectangle& area) {}
