#pragma once

#include <vector>

#include "screens/base/vastel_engine.h"
#include "resources/resource_name.h"

class CFont;
class CResourceMovie;
struct CRectangle;

// The movie projector: plays movies at once or from its play queue.
class CVastelProjector : public CVastelEngine {
public:
    CVastelProjector();
    ~CVastelProjector() override;

    // Nothing while "Disable Movies" is on or for an empty name; else the queue is dropped and
    // the movie starts.
    void PlayMovie(const char* name);
    // Plays after the current movie.
    void QueueMovie(const char* name);
    // The name's "MVESND" override, the seen mark and the movie resource demanded. Drawing the
    // movie frame by frame is not built yet: a movie that loads is released again unplayed, and
    // the projector never becomes the active screen.
    void StartMovie(const char* name, bool flag);

    // The subtitles of the script table movies for a movie playing in a menu item: the movie, the
    // font, its lower-case resource name, the frames decoded so far and the subtitle area. Not
    // drawn yet.
    void DrawSubtitles(CResourceMovie* movie, CFont& font, const char* name, int frames, const CRectangle& area);

    std::vector<CResourceName> m_queue;
    // What StartMovie was last asked to play, after its override.
    CResourceName m_lastStarted;
    // The movie being shown; empty while none plays (so far always, as nothing is shown yet).
    CResourceName m_playing;
};
