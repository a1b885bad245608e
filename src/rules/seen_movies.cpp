#include "rules/seen_movies.h"

#include <SDL_stdinc.h>

#include <cstdlib>

#include "core/settings/options_store.h"
#include "core/types/format_scratch.h"
#include "core/types/text_string.h"
#include "core/types/text_string_list.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/text/text_table.h"
#include "rules/rule_book.h"

void MarkMovieSeen(const char* movieName) { SetOption("MOVIES", movieName, "1"); }

namespace {

constexpr int kMovieResourceType = 1023;

bool IsPlainMovieName(const char* name) {
    if (name == nullptr || *name == '\0' || SDL_strstr(name, "..") != nullptr) return false;
    for (const char* p = name; *p != '\0'; ++p)
        if (*p == '/' || *p == '\\' || *p == ':') return false;
    return true;
}

// A movie counts while something can still play it: a registered movie resource, a redirection in
// the game's movie-sound table, or an .mp4 file of the current language or of the installation.
bool MovieExists(const char* name) {
    if (dimmResourceExists(name, kMovieResourceType)) return true;
    if (const CRuleBook* rules = GetActiveRuleBook()) {
        const CTextTable& table = rules->m_tabMVESND;
        if (table.GetAt(CTextString("OVERRIDE"), CTextString(name)) != table.GetDefault()) return true;
    }
    // Names from the settings file become file names: only plain names are looked for.
    if (!IsPlainMovieName(name)) return false;
    CTextString lower(name);
    lower.MakeLower();
    return dimmFileExists(FormatToScratch("install:/lang/%s/movies/%.8s.mp4", dimmGetLanguage(), lower.c_str())) ||
           dimmFileExists(FormatToScratch("install:/movies/%.8s.mp4", lower.c_str()));
}

void CollectSeenMovie(const char* key, const char* value, void* user) {
    if (std::atoi(value) > 0 && MovieExists(key)) static_cast<CTextStringList*>(user)->AddTailText(key);
}

}  // namespace

CTextStringList* GetSeenMovies() {
    auto* list = new CTextStringList(10);
    ForEachOptionInSection("MOVIES", CollectSeenMovie, list);
    return list;
}
