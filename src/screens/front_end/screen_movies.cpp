/*
 * Lets the player pick a film from a list and hands it to the projector. The selection is kept by
 * name and checked against the list again when play is pressed, so a name that has left the list
 * cannot be played. The credits button chooses between a film and a text screen, and the done
 * button leads back to the options screen.
 */
#include "screens/front_end/screen_movies.h"

#include <algorithm>

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "game/vel_game.h"
#include "screens/front_end/screen_chapter.h"
#include "screens/panels/screen_options.h"
#include "screens/front_end/vastel_projector.h"

CScreenMovies::CScreenMovies() { InitDefaultKeyBindings(m_keyTable.m_keys); }

CScreenMovies::~CScreenMovies() = default;

void CScreenMovies::OnMovieItemSelect(const CTextString& name) {
    if (m_sSelectedMovie == name) return;
    m_sSelectedMovie = name;
}

bool CScreenMovies::IsPlayButtonClickable() const {
    // A linear search by value: a selection that equals no entry gives false, and so does an empty
    // list.
    return std::find(m_aMovies.begin(), m_aMovies.end(), m_sSelectedMovie) != m_aMovies.end();
}

void CScreenMovies::OnPlayButtonClick() {
    if (!IsPlayButtonClickable() || g_pVastelHollin == nullptr) return;
    if (CVastelProjector* projector = g_pVastelHollin->GetEngineProjector()) projector->PlayMovie(m_sSelectedMovie.c_str());
}

void CScreenMovies::OnCreditsButtonClick() {
    if (g_pVastelHollin == nullptr) return;
    CVastelProjector* projector = g_pVastelHollin->GetEngineProjector();
    const CVelGame* game = g_pVastelHollin->GetGame();
    if (g_nEngineMode == 2 || g_nEngineMode == 3) {
        if (projector != nullptr) projector->PlayMovie("CREDITS");
        return;
    }
    // With the expansion active the ENDCRDIT film is not reached, even without a chapter screen:
    // the return lies outside the inner check.
    if (game != nullptr && game->m_bExpansionActive != 0) {
        if (CScreenChapter* chapter = g_pVastelHollin->GetEngineChapter()) {
            chapter->StartTextScreen(CTextString("25ecredNORM"));
            SelectEngine(chapter);
        }
        return;
    }
    if (projector != nullptr) projector->PlayMovie("ENDCRDIT");
}

void CScreenMovies::OnDoneButtonClick() {
    if (g_pVastelHollin == nullptr) return;
    CScreenOptions* options = g_pVastelHollin->GetEngineOptions();
    // Set before SelectEngine, so the options screen already holds state 1 when it takes over.
    if (options != nullptr) options->m_nEngineState = 1;
    if (CVelGame* game = g_pVastelHollin->GetGame()) game->ReadWrittenOptions();
    if (options != nullptr) SelectEngine(options);
}
