#include "screens/front_end/screen_chapter.h"

#include <SDL_log.h>

#include <strings.h>

#include <cstring>

#include "core/app/vastel_hollin.h"
#include "net/multiplayer_network.h"
#include "core/types/text_string.h"
#include "screens/front_end/screen_movies.h"
#include "screens/front_end/screen_start.h"
#include "screens/panels/screen_store.h"
#include "screens/world/screen_world.h"
#include "ui/menus/menu_stack.h"

namespace {

// The text's scroll, narration and the dream's spell come with the text screens themselves.
void LogTextWaiting(const char* operation) {
    static bool logged[3] = {};
    const int index = std::strcmp(operation, "OnDoneButtonClick") == 0 ? 0
                      : std::strcmp(operation, "OnReplayButtonClick") == 0 ? 1
                                                                            : 2;
    if (logged[index]) return;
    logged[index] = true;
    SDL_Log("CScreenChapter::%s: the chapter texts themselves are not available yet", operation);
}

}  // namespace

CScreenChapter::CScreenChapter() { InitBasicKeyBindings(m_keyTable.m_keys); }

CScreenChapter::~CScreenChapter() = default;

void CScreenChapter::OnDoneButtonClick() {
    if (UIIsMenuOnStack("CHAPTER")) UIPopMenu("CHAPTER");
    if (UIIsMenuOnStack("EPILOGUE")) UIPopMenu("EPILOGUE");
    if (g_pVastelHollin == nullptr) return;
    CWarp* next = nullptr;
    switch (m_nEngineState) {
    case kStatePlay:
    case kStateChapter: next = g_pVastelHollin->GetEngineWorld(); break;
    case kStateDream:
        LogTextWaiting("OnDoneButtonClick");
        next = g_pVastelHollin->GetEngineWorld();
        break;
    case kStateInnDream:
        LogTextWaiting("OnDoneButtonClick");
        next = g_pVastelHollin->GetEngineStore();
        break;
    case kStateEndCredits:
        if (CScreenStart* start = g_pVastelHollin->GetEngineStart()) start->m_nEngineState = 0;
        next = g_pVastelHollin->GetEngineStart();
        break;
    case kStateMovieCredits: next = g_pVastelHollin->GetEngineMovies(); break;
    default: SDL_Log("CScreenChapter::OnDoneButtonClick: unknown engine state %d", m_nEngineState); return;
    }
    if (next != nullptr) SelectEngine(next);
}

bool CScreenChapter::IsReplayButtonClickable() const {
    return g_pHollin == nullptr || !g_pHollin->GetNetwork().IsSessionActive();
}

void CScreenChapter::OnReplayButtonClick() { LogTextWaiting("OnReplayButtonClick"); }

void CScreenChapter::StartTextScreen(const CTextString& text) {
    if (strcasecmp(text.c_str(), "25ecred") == 0) m_nEngineState = kStateEndCredits;
    else if (strcasecmp(text.c_str(), "25ecredNORM") == 0) m_nEngineState = kStateMovieCredits;
    else m_nEngineState = kStateChapter;
    LogTextWaiting("StartTextScreen");
}
