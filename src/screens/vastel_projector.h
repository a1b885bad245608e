#pragma once

#include "core/app/vastel_engine.h"

class CFont;
class CResourceMovie;
struct CRectangle;

// The movie projector: plays movies at once or from its play queue.
class CVastelProjector : public CVastelEngine {
public:
    CVastelProjector();
    ~CVastelProjector() override;

    // The subtitles of the script table movies for a movie playing in a menu item: the movie, the
    // font, its lower-case resource name, the frames decoded so far and the subtitle area. Not
    // drawn yet.
    void DrawSubtitles(CResourceMovie* movie, CFont& font, const char* name, int frames, const CRectangle& area);
};
