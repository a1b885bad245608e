/*
 * Plays movies as an engine screen of its own. StartMovie resolves and loads a resource and
 * selects the projector, OnFrameUpdate decodes and presents a picture, and OnFrameRender decides
 * what follows. Two flags carry control: input and a finished or failed movie raise m_bEnded,
 * which OnFrameRender turns into the next queued movie or into m_bLeave, and OnFrameUpdate answers
 * m_bLeave by selecting the previous engine. Activation saves the cursor and no-clear state that
 * deactivation puts back, so the two belong together.
 */
#include "screens/front_end/vastel_projector.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "core/settings/options_store.h"
#include "core/types/rectangle.h"
#include "game/vel_game.h"
#include "media/movie/resource_movie.h"
#include "media/sound/sound_mixer.h"
#include "media/sound/sound_sample.h"
#include "media/text/font.h"
#include "media/text/text_rect.h"
#include "media/video/display_mode.h"
#include "media/video/render.h"
#include "messages/session/multiplayer_messages.h"
#include "net/multiplayer_network.h"
#include "platform/engine_events.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/text/text_table.h"
#include "rules/rule_book.h"
#include "rules/seen_movies.h"
#include "ui/cursor/vel_cursor.h"
#include "ui/script_calls/world_script_calls.h"

namespace {

constexpr int kMovieType = 1023;
constexpr uint32_t kSubtitleColour = 0xFFCCCCCC;
constexpr int kSubtitleInset = 16;

// The option is a percentage: 70 gives a gain of 0.7. Without a game there are no options to read
// and the movie plays at 1.0.
float MovieGain() {
    const CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    return float(game != nullptr ? game->m_options.m_soundMovieVolume : 100) / 100.0f;
}

void StopProjectorMusic() {
    if (CWarp::s_pSoundMixer != nullptr) CWarp::s_pSoundMixer->StartSong(-1, 5, false);
}

}  // namespace

CVastelProjector::CVastelProjector() : m_pSound(std::make_unique<CSoundSample>()), m_pFont(std::make_unique<CFont>()) {
    m_keyTable.m_keys[0] = CKeyBinding(SDLK_SPACE);
    m_keyTable.m_keys[1] = CKeyBinding(SDLK_ESCAPE);
}

CVastelProjector::~CVastelProjector() {
    if (m_pMovie != nullptr) dimmReleaseData(m_pMovie);
}

void CVastelProjector::PlayMovie(const char* name) {
    if (name == nullptr || name[0] == '\0') return;
    if (GetOptionInt("Program Options", "Disable Movies", 0) != 0) return;
    // Dropped before the start, so that movies queued behind an earlier one do not follow this
    // one.
    m_queue.clear();
    StartMovie(name, true);
}

void CVastelProjector::QueueMovie(const char* name) {
    if (name == nullptr) return;
    // Only appends: nothing starts until OnFrameRender finds that the current movie has ended.
    m_queue.emplace_back(name);
}

void CVastelProjector::StartMovie(const char* name, bool flag) {
    if (name == nullptr || name[0] == '\0') return;
    CResourceName play(name);
    bool redirected = false;
    CTextString soundOverride;
    const CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    if (game != nullptr) {
        const CTextTable& table = game->GetRuleBook().m_tabMVESND;
        const CTextString row(std::string(play.View()).c_str());
        const CTextString redirect = table.GetAt(CTextString("OVERRIDE"), row);
        // A cell equal to the table's default counts as no override, so the name then plays as it
        // was given.
        if (redirect != table.GetDefault()) {
            play = CResourceName(redirect.c_str());
            redirected = true;
            soundOverride = table.GetAt(CTextString("SOUND_OVERRIDE"), row);
            // The default cell becomes an empty string, which the test before playing reads as "no
            // sound of its own"; left as it is, it would be taken for a resource name.
            if (soundOverride == table.GetDefault()) soundOverride = CTextString();
        }
    }
    // Noted before the resource is looked up, so it names the last request even when loading
    // fails.
    m_lastStarted = play;
    if (m_pMovie != nullptr) dimmReleaseData(m_pMovie);
    m_pMovie = dynamic_cast<CResourceMovie*>(dimmFindResource(play, kMovieType, false));
    // A resource that is found but whose data cannot be demanded is released and from here on
    // treated like one that was not found.
    if (m_pMovie != nullptr && m_pMovie->Demand() == nullptr) {
        dimmReleaseData(m_pMovie);
        m_pMovie = nullptr;
    }
    // Raising m_bEnded lets OnFrameRender go on to the next queued movie or leave. It is set after
    // EngineDeactivated, which is called directly here and releases whatever the projector still
    // held.
    if (m_pMovie == nullptr) {
        m_playing = CResourceName();
        EngineDeactivated();
        m_bEnded = 1;
        return;
    }
    m_playing = play;
    m_pMovie->SetGain(MovieGain());
    m_pSound->Stop();
    if (redirected && !soundOverride.IsEmpty()) {
        m_pSound->SetResource(CResourceName(soundOverride.c_str()));
        m_pSound->SetChannel(0, nullptr);
        // For a queued movie, with the projector already active, this is the only start of the
        // sound. Otherwise EngineActivated stops it and plays it again from there.
        m_pSound->Play(false);
    } else {
        // Takes away an earlier movie's override sound, since EngineActivated plays whatever
        // resource m_pSound holds.
        m_pSound->SetResource(CResourceName());
    }
    const std::string_view played = play.View();
    // The comparison uses the name after the override, and this one logo counts as having shown
    // both.
    if (played == "GHLOGO") {
        MarkMovieSeen("GHLOGO");
        MarkMovieSeen("VELMLOGO");
    } else if (played != "ENDCRDIT" && played != "CREDITS") {
        // Marked under the name that was asked for, not under its override, so a redirected movie
        // still counts as seen. The two credits movies are left unmarked.
        MarkMovieSeen(name);
    }
    m_bEnded = 0;
    // A queued movie starts while the projector is already active and skips activation; the cursor
    // and no-clear values saved the first time therefore stay as they were.
    if (g_pVastelHollin != nullptr && g_pVastelHollin->GetActiveEngine() != this) SelectEngine(this);
}

void CVastelProjector::EngineActivated() {
    m_pFont->Load(g_nEngineMode == 3 ? "BOOKMANI" : "NORMAL");
    m_pFont->m_nPointSize += 15;
    m_pFont->SetColor(0xFFFFFF);
    StopProjectorMusic();
    m_pSound->Stop();
    m_pSound->Play(false);
    if (g_pVastelHollin != nullptr) {
        g_pVastelHollin->m_bPlayingMovie = 1;
        // The movie draws and presents its own frames and keeps its own pace.
        m_bSavedNoClear = g_pVastelHollin->m_bNoClear;
        g_pVastelHollin->m_bNoClear = 1;
    }
    StopProjectorMusic();
    // Returning before the cursor is touched leaves m_bSavedCursorVisible at -1, so deactivation
    // will not change the cursor either. The raised m_bEnded makes OnFrameRender move on.
    if (m_pMovie == nullptr) {
        m_bEnded = 1;
        return;
    }
    m_pMovie->Demand();
    m_pMovie->SetLooping(false);
    m_pMovie->SetGain(MovieGain());
    if (g_pVastelHollin != nullptr && g_pVastelHollin->GetCursor() != nullptr) {
        m_bSavedCursorVisible = g_pVastelHollin->GetCursor()->m_bEnabled;
        g_pVastelHollin->GetCursor()->m_bEnabled = 0;
    }
    SDL_ShowCursor(SDL_DISABLE);
}

void CVastelProjector::EngineDeactivated() {
    m_pSound->Stop();
    if (m_pMovie != nullptr) {
        dimmReleaseData(m_pMovie);
        m_pMovie = nullptr;
    }
    m_playing = CResourceName();
    if (g_pVastelHollin != nullptr) {
        // Only what this projector's activation changed goes back.
        if (g_pVastelHollin->m_bPlayingMovie != 0) {
            g_pVastelHollin->m_bNoClear = m_bSavedNoClear;
            // -1 means that activation saved no cursor state, so there is nothing to put back.
            if (g_pVastelHollin->GetCursor() != nullptr && m_bSavedCursorVisible >= 0)
                g_pVastelHollin->GetCursor()->m_bEnabled = m_bSavedCursorVisible;
        }
        m_bSavedCursorVisible = -1;
        g_pVastelHollin->m_bPlayingMovie = 0;
    }
    if (IsApplicationSessionActive() && g_pHollin != nullptr && !g_pHollin->IsHosting() && g_pVastelHollin != nullptr)
        g_pVastelHollin->GetMultiplayerMessages().SendSyncSignal('S', '1');
}

bool CVastelProjector::OnEvent(const SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT:
        // With the queue emptied, ending the movie leads to leaving the screen and not to the next
        // entry.
        m_queue.clear();
        m_bEnded = 1;
        return false;
    case SDL_KEYDOWN: {
        const SDL_Keycode key = event.key.keysym.sym;
        // These keys end only the current movie; the queue is kept, so the next entry follows.
        if (key == SDLK_RETURN || key == SDLK_ESCAPE || key == SDLK_SPACE) {
            m_bEnded = 1;
            return true;
        }
        break;
    }
    case SDL_MOUSEBUTTONUP:
    case kEventTap: m_bEnded = 1; return true;
    // The press is swallowed and the release ends the movie.
    case SDL_MOUSEBUTTONDOWN: return true;
    default: break;
    }
    return CVastelEngine::OnEvent(event);
}

void CVastelProjector::OnLButtonUp(int, int) { m_bEnded = 1; }

bool CVastelProjector::ScaleFrame(int w, int h, int width, int height, CRectangle& out) {
    // A crafted movie can announce a frame without area: there is nothing to scale.
    if (w <= 0 || h <= 0 || width <= 0 || height <= 0) return false;
    int64_t drawnWidth = width;
    // Worked in 64 bits because width times h can pass the 32-bit range. A 640x360 frame on
    // 1024x768 becomes 1024x576, placed at y = 96.
    int64_t drawnHeight = int64_t(width) * h / w;
    if (drawnHeight > height) {
        // Scales the width back by the same ratio: 640x480 on 1024x600 first gives a height of
        // 768, so the width becomes 600 * 1024 / 768 = 800, placed at x = 112.
        drawnWidth = int64_t(height) * width / drawnHeight;
        drawnHeight = height;
    }
    const int64_t x = (width - drawnWidth) / 2, y = (height - drawnHeight) / 2;
    out = CRectangle{int32_t(x), int32_t(y), int32_t(x + drawnWidth), int32_t(y + drawnHeight)};
    return true;
}

std::vector<UIScriptRecord> CVastelProjector::SubtitlesAt(const char* name, int frames) {
    std::vector<UIScriptRecord> shown;
    if (name == nullptr) return shown;
    for (UIScriptRecord& entry : UIGetScriptRecords("movies")) {
        std::string entryName = entry.m_text[0];
        std::transform(entryName.begin(), entryName.end(), entryName.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        // Only the entry's name is lowered here, so the caller has to pass a lower-case name. Both
        // ends of the range count: an entry from 100 to 200 shows on frames 100 and 200.
        if (entryName != name || frames < entry.m_nNumber[1] || frames > entry.m_nNumber[2]) continue;
        if (entry.m_nNumber[3] <= 0) continue;
        shown.push_back(std::move(entry));
    }
    return shown;
}

void CVastelProjector::DrawSubtitles(CResourceMovie* movie, CFont& font, const char* name, int frames,
                                     const CRectangle& area) {
    if (movie == nullptr) return;
    for (const UIScriptRecord& entry : SubtitlesAt(name, frames)) {
        const CTextString text = FetchString(entry.m_nNumber[3]);
        // The font's own colour is kept and put back after each entry, so the subtitle colour does
        // not stay on it.
        const uint32_t colour = font.GetColor();
        font.SetColor(kSubtitleColour);
        const STextRect clip{area.left, area.top, area.right - area.left, area.bottom - area.top};
        font.DrawTextInRect(text.c_str(), clip.x, clip.y, clip.width, clip.height, clip, entry.m_nNumber[4],
                            entry.m_nNumber[5], false, false, 255, false, 1.0f, 1.0f, false);
        font.SetColor(colour);
    }
}

bool CVastelProjector::DrawMovieFrame() {
    bool ready = false;
    // Keeps decoding within this call until a picture is complete or the movie ends, so one frame
    // update yields at most one picture.
    while (!(ready = m_pMovie->Update()) && !m_pMovie->IsFinished()) {
    }
    if (!ready) return false;
    // The scaled picture need not cover the whole screen; what lies around it has to be cleared
    // first.
    RenderClear();
    RenderSetScreenProjection();
    const int width = g_nLogicalWidth, height = g_nLogicalHeight;
    int w = 0, h = 0;
    m_pMovie->GetFrameSize(w, h);
    CRectangle rect;
    // A frame without area still counts as drawn, so the caller presents the cleared screen.
    if (!ScaleFrame(w, h, width, height, rect)) return true;
    m_pMovie->SetRect(rect.left, rect.top, rect.right, rect.bottom);
    m_pMovie->Render();
    if (g_pVastelHollin == nullptr || g_pVastelHollin->m_bDisplaySubtitles != 0) {
        // The text keeps to the movie's own frame, centred and inside the screen.
        const int left = std::max(0, (width - w) / 2);
        const int right = std::min(width, left + w);
        const int top = (height - h) / 2;
        // Built from the unscaled frame size: 640x480 on 1024x768 gives left 192, right 832 and
        // top 144, so the area is 208, 160, 816, 608.
        const CRectangle area{left + kSubtitleInset, top + kSubtitleInset, right - kSubtitleInset,
                              top + h - kSubtitleInset};
        std::string name(m_playing.View());
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        DrawSubtitles(m_pMovie, *m_pFont, name.c_str(), m_pMovie->GetFramesDecoded(), area);
    }
    return true;
}

void CVastelProjector::OnFrameUpdate() {
    if (m_pMovie != nullptr) {
        if (DrawMovieFrame()) RenderPresent();
        if (const int delay = m_pMovie->GetFrameDelay(); delay > 0) SDL_Delay(Uint32(delay));
        // Once leaving is decided, the finished movie must not raise m_bEnded again.
        if (m_pMovie->IsFinished() && m_bLeave == 0) m_bEnded = 1;
    }
    if (m_bLeave != 0) {
        m_bLeave = 0;
        if (m_pPreviousEngine != nullptr) SelectEngine(m_pPreviousEngine);
    }
}

void CVastelProjector::OnFrameRender() {
    if (m_bLeave != 0 || m_bEnded == 0) return;
    // Lowered before StartMovie, which raises it again when the next movie fails to load; the call
    // after that then tries the entry behind it.
    m_bEnded = 0;
    if (m_queue.empty()) {
        m_bLeave = 1;
        return;
    }
    // Copied, because erasing the front entry would leave a reference to it invalid.
    const CResourceName next = m_queue.front();
    m_queue.erase(m_queue.begin());
    const std::string name(next.View());
    StartMovie(name.c_str(), true);
}
