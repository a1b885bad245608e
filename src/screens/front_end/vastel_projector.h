#pragma once

#include <memory>
#include <vector>

#include "screens/base/vastel_engine.h"
#include "resources/names/resource_name.h"
#include "ui/script_calls/world_script_calls.h"

class CFont;
class CResourceMovie;
class CSoundSample;
struct CRectangle;

// The movie projector: the screen that plays movies frame by frame, at once or from its play
// queue, with their subtitles, and then returns to the screen it was started from.
class CVastelProjector : public CKeyedEngine<2> {
public:
    CVastelProjector();
    ~CVastelProjector() override;

    // Nothing while "Disable Movies" is on or for an empty name; else the queue is dropped and
    // the movie starts.
    void PlayMovie(const char* name);
    // Plays after the current movie.
    void QueueMovie(const char* name);
    // The name's "MVESND" override, the movie resource demanded, its sound, the seen mark, and the
    // projector made the active screen. A movie that cannot be loaded plays nothing.
    void StartMovie(const char* name, bool flag);

    // The subtitles of the script table movies: the movie, the font, its lower-case resource
    // name, the frames decoded so far and the area the text is laid out in.
    void DrawSubtitles(CResourceMovie* movie, CFont& font, const char* name, int frames, const CRectangle& area);
    // The entries of "movies" for the lower-case name whose frame range holds frames and whose
    // string reference is above 0.
    static std::vector<UIScriptRecord> SubtitlesAt(const char* name, int frames);
    // The movie decoded up to its next picture, drawn scaled and centred with its subtitles;
    // false when no picture came (the movie ended).
    bool DrawMovieFrame();

    void EngineActivated() override;
    void EngineDeactivated() override;
    bool OnEvent(const SDL_Event& event) override;
    void OnLButtonUp(int x, int y) override;
    void OnFrameUpdate() override;
    void OnFrameRender() override;

    // Where a frame of w x h is drawn on a screen of width x height: scaled to the screen's width,
    // or to its height when that is too tall, and centred. False for a frame without area.
    static bool ScaleFrame(int w, int h, int width, int height, CRectangle& out);

    CResourceMovie* m_pMovie = nullptr;
    int32_t m_bEnded = 0;
    std::vector<CResourceName> m_queue;
    uint8_t m_bLeave = 0;
    std::unique_ptr<CSoundSample> m_pSound;
    std::unique_ptr<CFont> m_pFont;
    int m_bSavedNoClear = 0;
    int32_t m_bSavedCursorVisible = -1;
    // What StartMovie was last asked to play, after its override.
    CResourceName m_lastStarted;
    // The movie being shown; empty while none plays.
    CResourceName m_playing;
};
