// The chapter, movies and party-creation screens as the script classes CScreenChapter,
// CScreenMovies and CScreenCreateParty.
#include <iterator>

extern "C" {
#include <lua.h>
}

#include "core/types/text_string.h"
#include "screens/front_end/screen_chapter.h"
#include "screens/create_char/screen_create_party.h"
#include "screens/front_end/screen_movies.h"
#include "ui/bindings/class_bindings.h"
#include "ui/bindings/script_binding_runtime.h"

namespace {

// One name for each of the three classes. The check and the registration of a class must use the
// same one, since the wrappers of all three sit side by side in this namespace.
constexpr const char* kChapterClass = "CScreenChapter";
constexpr const char* kMoviesClass = "CScreenMovies";
constexpr const char* kPartyClass = "CScreenCreateParty";

// Every argument is read and checked before anything with a destructor is made: a failed check
// leaves the function through the script's error jump.
template <typename T, void (T::*Method)(const CTextString&)>
int TextMethod(lua_State* L, const char* className, const char* name) {
    CBindCall call(L, name);
    T* self = call.Self<T>(className);
    // A plain pointer needs no cleanup, so End or RequireSelf can still fail after this line
    // without leaking a string.
    const char* text = call.Text();
    call.End();
    call.RequireSelf(self);
    {
        // Built only once the last check has passed; the inner block destroys it before control
        // returns to Lua.
        const CTextString value(text);
        (self->*Method)(value);
    }
    return 0;
}

// ---- CScreenChapter ----
int ChapterIsDoneButtonClickable(lua_State* L) {
    // The returned object is not used, but the call still checks it: without this line the method
    // would answer true even when called on something that is no chapter screen.
    BindPlainSelf<CScreenChapter>(L, kChapterClass, "IsDoneButtonClickable");
    // The answer is constant, so the button does not depend on the state of the screen.
    lua_pushboolean(L, 1);
    return 1;
}
int ChapterOnDoneButtonClick(lua_State* L) {
    BindPlainSelf<CScreenChapter>(L, kChapterClass, "OnDoneButtonClick")->OnDoneButtonClick();
    return 0;
}
int ChapterIsReplayButtonClickable(lua_State* L) {
    // The answer is held in a local first, so the check and the query are both finished before
    // anything is pushed.
    const bool clickable =
        BindPlainSelf<CScreenChapter>(L, kChapterClass, "IsReplayButtonClickable")->IsReplayButtonClickable();
    lua_pushboolean(L, clickable ? 1 : 0);
    return 1;
}
int ChapterOnReplayButtonClick(lua_State* L) {
    BindPlainSelf<CScreenChapter>(L, kChapterClass, "OnReplayButtonClick")->OnReplayButtonClick();
    return 0;
}
int ChapterStartTextScreen(lua_State* L) {
    // TextMethod accepts only void methods taking a const CTextString reference, so a change to
    // StartTextScreen's signature shows up here at compile time.
    return TextMethod<CScreenChapter, &CScreenChapter::StartTextScreen>(L, kChapterClass, "StartTextScreen");
}

// Scripts see the names without the Chapter prefix. The prefix keeps the C++ functions apart, as
// OnDoneButtonClick exists in all three classes of this namespace.
constexpr SBindFunction kChapterFunctions[] = {
    {"IsDoneButtonClickable", ChapterIsDoneButtonClickable},
    {"OnDoneButtonClick", ChapterOnDoneButtonClick},
    {"IsReplayButtonClickable", ChapterIsReplayButtonClickable},
    {"OnReplayButtonClick", ChapterOnReplayButtonClick},
    {"StartTextScreen", ChapterStartTextScreen},
};
// The count must follow each change to the table, or the build stops.
static_assert(std::size(kChapterFunctions) == 5);

// ---- CScreenMovies ----
int MoviesOnMovieItemSelect(lua_State* L) {
    // The movie is chosen by text, not by its position in a list.
    return TextMethod<CScreenMovies, &CScreenMovies::OnMovieItemSelect>(L, kMoviesClass, "OnMovieItemSelect");
}
int MoviesIsPlayButtonClickable(lua_State* L) {
    // Asked of the screen anew on each call; the binding keeps no state of its own.
    const bool clickable =
        BindPlainSelf<CScreenMovies>(L, kMoviesClass, "IsPlayButtonClickable")->IsPlayButtonClickable();
    lua_pushboolean(L, clickable ? 1 : 0);
    return 1;
}
int MoviesOnPlayButtonClick(lua_State* L) {
    BindPlainSelf<CScreenMovies>(L, kMoviesClass, "OnPlayButtonClick")->OnPlayButtonClick();
    return 0;
}
int MoviesOnCreditsButtonClick(lua_State* L) {
    BindPlainSelf<CScreenMovies>(L, kMoviesClass, "OnCreditsButtonClick")->OnCreditsButtonClick();
    return 0;
}
int MoviesOnDoneButtonClick(lua_State* L) {
    BindPlainSelf<CScreenMovies>(L, kMoviesClass, "OnDoneButtonClick")->OnDoneButtonClick();
    return 0;
}

constexpr SBindFunction kMoviesFunctions[] = {
    {"OnMovieItemSelect", MoviesOnMovieItemSelect},
    {"IsPlayButtonClickable", MoviesIsPlayButtonClickable},
    {"OnPlayButtonClick", MoviesOnPlayButtonClick},
    {"OnCreditsButtonClick", MoviesOnCreditsButtonClick},
    {"OnDoneButtonClick", MoviesOnDoneButtonClick},
};
static_assert(std::size(kMoviesFunctions) == 5);

// ---- CScreenCreateParty ----
int PartyOnDoneButtonClick(lua_State* L) {
    BindPlainSelf<CScreenCreateParty>(L, kPartyClass, "OnDoneButtonClick")->OnDoneButtonClick();
    return 0;
}
int PartyOnBackButtonClick(lua_State* L) {
    BindPlainSelf<CScreenCreateParty>(L, kPartyClass, "OnBackButtonClick")->OnBackButtonClick();
    return 0;
}
int PartyOnCreateDeleteButtonClick(lua_State* L) {
    // The integer is handed to the method as read, so a range check on it is the method's concern
    // and not the binding's.
    return BindIntegerMethod<CScreenCreateParty, &CScreenCreateParty::OnCreateDeleteButtonClick>(
        L, kPartyClass, "OnCreateDeleteButtonClick");
}
int PartyOnPortraitButtonClick(lua_State* L) {
    return BindIntegerMethod<CScreenCreateParty, &CScreenCreateParty::OnPortraitButtonClick>(
        L, kPartyClass, "OnPortraitButtonClick");
}

// The two integer methods are listed like the plain ones: the table does not record arguments,
// each wrapper checks its own.
constexpr SBindFunction kPartyFunctions[] = {
    {"OnDoneButtonClick", PartyOnDoneButtonClick},
    {"OnBackButtonClick", PartyOnBackButtonClick},
    {"OnCreateDeleteButtonClick", PartyOnCreateDeleteButtonClick},
    {"OnPortraitButtonClick", PartyOnPortraitButtonClick},
};
static_assert(std::size(kPartyFunctions) == 4);

}  // namespace

// The three classes are registered separately, each with its own table, so one can be added
// without the others.
void BindChapterScreenClass(lua_State* L) { BindAddClass(L, kChapterClass, "CVastelEngine", kChapterFunctions); }
void BindMoviesScreenClass(lua_State* L) { BindAddClass(L, kMoviesClass, "CVastelEngine", kMoviesFunctions); }
void BindCreatePartyScreenClass(lua_State* L) { BindAddClass(L, kPartyClass, "CVastelEngine", kPartyFunctions); }
// These three return views of the constexpr tables, which last as long as the program, so callers
// may keep them.
std::span<const SBindFunction> ChapterScreenFunctions() { return kChapterFunctions; }
std::span<const SBindFunction> MoviesScreenFunctions() { return kMoviesFunctions; }
std::span<const SBindFunction> CreatePartyScreenFunctions() { return kPartyFunctions; }
