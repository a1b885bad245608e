#include "screens/front_end/vastel_projector.h"

#include <string>

#include "core/app/vastel_hollin.h"
#include "core/settings/options_store.h"
#include "game/vel_game.h"
#include "resources/catalog/resource_catalog.h"
#include "media/movie/resource_movie.h"
#include "resources/text/text_table.h"
#include "rules/rule_book.h"
#include "rules/seen_movies.h"

namespace {

constexpr int kMovieType = 1023;

}  // namespace

CVastelProjector::CVastelProjector() = default;

CVastelProjector::~CVastelProjector() = default;

void CVastelProjector::PlayMovie(const char* name) {
    if (name == nullptr || name[0] == '\0') return;
    if (GetOptionInt("Program Options", "Disable Movies", 0) != 0) return;
    m_queue.clear();
    StartMovie(name, true);
}

void CVastelProjector::QueueMovie(const char* name) {
    if (name == nullptr) return;
    m_queue.emplace_back(name);
}

void CVastelProjector::StartMovie(const char* name, bool flag) {
    if (name == nullptr || name[0] == '\0') return;
    CResourceName play(name);
    const CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    if (game != nullptr) {
        const CTextTable& table = game->GetRuleBook().m_tabMVESND;
        const CTextString redirect = table.GetAt(CTextString("OVERRIDE"), CTextString(std::string(play.View()).c_str()));
        if (redirect != table.GetDefault()) play = CResourceName(redirect.c_str());
    }
    m_lastStarted = play;
    auto* movie = dynamic_cast<CResourceMovie*>(dimmFindResource(play, kMovieType, false));
    if (movie == nullptr) return;
    if (movie->Demand() == nullptr) {
        dimmReleaseData(movie);
        return;
    }
    // A movie that is not there is not seen.
    const std::string_view played = play.View();
    if (played == "GHLOGO") {
        MarkMovieSeen("GHLOGO");
        MarkMovieSeen("VELMLOGO");
    } else if (played != "ENDCRDIT" && played != "CREDITS") {
        MarkMovieSeen(name);
    }
    // Frame-by-frame playback comes with the projector's own screen; until then the movie counts
    // as ended as soon as it is found.
    dimmReleaseData(movie);
}

void CVastelProjector::DrawSubtitles(CResourceMovie* movie, CFont& font, const char* name, int frames,
                                     const CRectangle& area) {}
