// The application, its screen bases, the sound mixer, the game clock, the rules object and the
// platform services as script classes.
#include <SDL.h>

#include <iterator>
#include <string>

extern "C" {
#include <lua.h>
}

#include "core/app/platform_services.h"
#include "platform/version.h"
#include "screens/base/vastel_engine.h"
#include "core/app/vastel_hollin.h"
#include "game/progress/timer_world.h"
#include "media/sound/sound_mixer.h"
#include "media/video/display_mode.h"
#include "rules/duskmantle.h"
#include "screens/front_end/screen_chapter.h"
#include "screens/panels/screen_character.h"
#include "screens/front_end/screen_connection.h"
#include "screens/create_char/screen_create_char.h"
#include "screens/create_char/screen_create_party.h"
#include "screens/panels/screen_inventory.h"
#include "screens/panels/screen_journal.h"
#include "screens/front_end/screen_load.h"
#include "screens/panels/screen_map.h"
#include "screens/front_end/screen_movies.h"
#include "screens/front_end/screen_multi_player.h"
#include "screens/panels/screen_options.h"
#include "screens/panels/screen_priest_spell.h"
#include "screens/panels/screen_save.h"
#include "screens/front_end/screen_start.h"
#include "screens/panels/screen_store.h"
#include "screens/panels/screen_wiz_spell.h"
#include "screens/world/screen_world.h"
#include "screens/world/screen_world_map.h"
#include "screens/front_end/vastel_projector.h"
#include "ui/bindings/class_bindings.h"
#include "ui/bindings/script_binding_runtime.h"

namespace {

// ---- CHollin ----

int IsMultiplayer(lua_State* L) {
    // Lua takes the returned int as the number of results left on its stack: 1 for a getter, 0 for
    // a call that answers nothing.
    lua_pushboolean(L, BindPlainSelf<CHollin>(L, "CHollin", "IsMultiplayer")->IsMultiplayer());
    return 1;
}

int IsHosting(lua_State* L) {
    lua_pushboolean(L, BindPlainSelf<CHollin>(L, "CHollin", "IsHosting")->IsHosting());
    return 1;
}

int HasDirectX(lua_State* L) {
    // The object is fetched but not used; the answer is true whatever the application's state.
    BindPlainSelf<CHollin>(L, "CHollin", "HasDirectX");
    lua_pushboolean(L, 1);
    return 1;
}

int SupportsDblSizeCursor(lua_State* L) {
    lua_pushboolean(L, BindPlainSelf<CHollin>(L, "CHollin", "SupportsDblSizeCursor")->SupportsDblSizeCursor());
    return 1;
}

// ---- CVastelHollin ----

constexpr const char* kApp = "CVastelHollin";

// The longer bindings share this order: self first, then the arguments as the script passes them,
// End after the last one, and RequireSelf before self is used. A new argument must be read between
// Self and End, at its place in the script's call.
int SetDisableBrightest(lua_State* L) {
    CBindCall call(L, "SetDisableBrightest");
    CVastelHollin* self = call.Self<CVastelHollin>(kApp);
    call.Number();  // tested and converted, then dropped
    call.End();
    call.RequireSelf(self);
    return 0;
}

int GetObjectGame(lua_State* L) {
    // The class name given here decides which script class the object appears as, so it has to
    // agree with the type the getter returns.
    BindPushObject(L, BindPlainSelf<CVastelHollin>(L, kApp, "GetObjectGame")->GetGame(), "CVelGame");
    return 1;
}

int GetSoundMixer(lua_State* L) {
    BindPushObject(L, BindPlainSelf<CVastelHollin>(L, kApp, "GetSoundMixer")->GetSoundMixer(), "CSoundMixer");
    return 1;
}

int GetActiveEngine(lua_State* L) {
    CWarp* active = BindPlainSelf<CVastelHollin>(L, kApp, "GetActiveEngine")->GetActiveEngine();
    // The application keeps its active screen as a CWarp. The cast gives null when there is none,
    // or when the active one is not a CVastelEngine, so a plain CWarp is never pushed under the
    // wrong class.
    BindPushObject(L, dynamic_cast<CVastelEngine*>(active), "CVastelEngine");
    return 1;
}

// One screen getter: the application's member pushed under the screen's class.
template <auto Getter>
int ScreenGetter(lua_State* L, const char* name, const char* className) {
    // Getter is a member pointer fixed at compile time, so each screen has its own instance of
    // this function. The outer parentheses are needed because a call binds tighter than the member
    // pointer operator.
    BindPushObject(L, (BindPlainSelf<CVastelHollin>(L, kApp, name)->*Getter)(), className);
    return 1;
}

// Lua accepts only functions that take a lua_State pointer alone, so each getter needs a small
// function of its own. The member's name also becomes the method name: GetEngineStart with
// CScreenStart calls ScreenGetter with "GetEngineStart" and "CScreenStart", and the spellings
// cannot drift apart.
#define VEL_SCREEN_GETTER(Name, Class)                                                         \
    int Name(lua_State* L) { return ScreenGetter<&CVastelHollin::Name>(L, #Name, #Class); }
// A new screen needs a line here, an entry in kVastelHollinFunctions and a higher count in the
// assertion after that table.
VEL_SCREEN_GETTER(GetEngineStart, CScreenStart)
VEL_SCREEN_GETTER(GetEngineCreateChar, CScreenCreateChar)
VEL_SCREEN_GETTER(GetEngineCharacter, CScreenCharacter)
VEL_SCREEN_GETTER(GetEngineConnection, CScreenConnection)
VEL_SCREEN_GETTER(GetEngineWizSpell, CScreenWizSpell)
VEL_SCREEN_GETTER(GetEnginePriestSpell, CScreenPriestSpell)
VEL_SCREEN_GETTER(GetEngineWorld, CScreenWorld)
VEL_SCREEN_GETTER(GetEngineMovies, CScreenMovies)
VEL_SCREEN_GETTER(GetEngineMap, CScreenMap)
VEL_SCREEN_GETTER(GetEngineWorldMap, CScreenWorldMap)
VEL_SCREEN_GETTER(GetEngineJournal, CScreenJournal)
VEL_SCREEN_GETTER(GetEngineInventory, CScreenInventory)
VEL_SCREEN_GETTER(GetEngineOptions, CScreenOptions)
VEL_SCREEN_GETTER(GetEngineMultiPlayer, CScreenMultiPlayer)
VEL_SCREEN_GETTER(GetEngineChapter, CScreenChapter)
VEL_SCREEN_GETTER(GetEngineLoad, CScreenLoad)
VEL_SCREEN_GETTER(GetEngineSave, CScreenSave)
VEL_SCREEN_GETTER(GetEngineStore, CScreenStore)
VEL_SCREEN_GETTER(GetEngineCreateParty, CScreenCreateParty)
VEL_SCREEN_GETTER(GetEngineProjector, CVastelProjector)
#undef VEL_SCREEN_GETTER

int GetObjectCursor(lua_State* L) {
    BindPushObject(L, BindPlainSelf<CVastelHollin>(L, kApp, "GetObjectCursor")->GetCursor(), "CVelCursor");
    return 1;
}

int FullScreen(lua_State* L) {
    CVastelHollin* self = BindPlainSelf<CVastelHollin>(L, kApp, "FullScreen");
    // Before the display mode or its window exists the window is null, and the answer is false.
    SDL_Window* window = self->GetDisplayMode() != nullptr ? self->GetDisplayMode()->GetWindow() : nullptr;
    // In SDL 2 the desktop full-screen flag contains the SDL_WINDOW_FULLSCREEN bit, so this test
    // is true for both kinds of full screen.
    lua_pushboolean(L, window != nullptr && (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0);
    return 1;
}

int CheckGUISong(lua_State* L) {
    BindPlainSelf<CVastelHollin>(L, kApp, "CheckGUISong")->CheckGUISong();
    return 0;
}

int IsTouchUI(lua_State* L) {
    lua_pushboolean(L, BindPlainSelf<CVastelHollin>(L, kApp, "IsTouchUI")->IsTouchUI());
    return 1;
}

int GetDriveModeEnabled(lua_State* L) {
    // As in HasDirectX the object is only fetched; the answer is false for every application.
    BindPlainSelf<CVastelHollin>(L, kApp, "GetDriveModeEnabled");
    lua_pushboolean(L, 0);
    return 1;
}

// The script calls this on the class, not on an object, so the class table is read in place of
// self. The C++ name differs from the script name because the function called below is already
// named GetVersionString.
int GetVersionStringStatic(lua_State* L) {
    CBindCall call(L, "GetVersionString");
    call.ClassTable(kApp);
    call.End();
    {
        const CTextString version = GetVersionString();
        // lua_pushstring makes its own copy, so the text may be destroyed at the end of the block.
        lua_pushstring(L, version.c_str());
    }
    return 1;
}

int RestoreHidden(lua_State* L) {
    BindPlainSelf<CVastelHollin>(L, kApp, "RestoreHidden")->RestoreHidden();
    return 0;
}

// ---- CVastelEngine ----

constexpr const char* kScreen = "CVastelEngine";

int OnRestButtonClick(lua_State* L) {
    BindPlainSelf<CVastelEngine>(L, kScreen, "OnRestButtonClick")->OnRestButtonClick();
    return 0;
}

int OnLeftPanelButtonClick(lua_State* L) {
    CBindCall call(L, "OnLeftPanelButtonClick");
    CVastelEngine* self = call.Self<CVastelEngine>(kScreen);
    // The button number goes on unchanged; its meaning is left to the screen.
    const int32_t button = call.Integer();
    call.End();
    call.RequireSelf(self);
    self->OnLeftPanelButtonClick(button);
    return 0;
}

int SelectEngine(lua_State* L) {
    CBindCall call(L, "SelectEngine");
    CVastelEngine* self = call.Self<CVastelEngine>(kScreen);
    // Any CWarp is asked for, not just a CVastelEngine, which matches the base class named in
    // BindVastelEngineClass.
    CWarp* next = call.Object<CWarp>("CWarp");
    call.End();
    call.RequireSelf(self);
    self->SelectEngine(next);
    return 0;
}

// ---- CVastelProjector ----

// The text as a resource name: its first 8 characters, upper-cased.
int PlayMovie(lua_State* L) {
    CBindCall call(L, "PlayMovie");
    CVastelProjector* self = call.Self<CVastelProjector>("CVastelProjector");
    const char* text = call.Text();
    call.End();
    call.RequireSelf(self);
    {
        // By the rule above, a script text of "intromovie" is played as "INTROMOV".
        const CResourceName name(text);
        // The view is copied into a string because PlayMovie takes null-ended text, which a view
        // does not promise. The pointer passed on is good only until this block ends.
        const std::string movie(name.View());
        self->PlayMovie(movie.c_str());
    }
    return 0;
}

// ---- CDuskmantle ----

int SpellContextClickable(lua_State* L) {
    BindPlainSelf<CDuskmantle>(L, "CDuskmantle", "SpellContextClickable");
    // The rule is a static function, so the object fetched above plays no part in the answer.
    lua_pushboolean(L, CDuskmantle::SpellContextClickable());
    return 1;
}

int SpecialAbilitiesContextClickable(lua_State* L) {
    BindPlainSelf<CDuskmantle>(L, "CDuskmantle", "SpecialAbilitiesContextClickable");
    lua_pushboolean(L, CDuskmantle::SpecialAbilitiesContextClickable());
    return 1;
}

int GetBestiaryKnown(lua_State* L) {
    CBindCall call(L, "GetBestiaryKnown");
    CDuskmantle* self = call.Self<CDuskmantle>("CDuskmantle");
    const int32_t entry = call.Integer();
    call.End();
    call.RequireSelf(self);
    // The entry number is passed on as the script gave it, with no range test at this level.
    lua_pushboolean(L, self->GetBestiaryKnown(entry));
    return 1;
}

// ---- CSoundMixer ----

int StartSong(lua_State* L) {
    CBindCall call(L, "StartSong");
    CSoundMixer* self = call.Self<CSoundMixer>("CSoundMixer");
    const int32_t song = call.Integer();
    const uint32_t mode = call.Unsigned();
    // The script may leave the third argument out, and the song is then started with fromStart
    // false.
    const bool fromStart = call.OptionalBoolean(false);
    call.End();
    call.RequireSelf(self);
    // The mode is read as unsigned but passed as a signed int, so 0xFFFFFFFF arrives as -1.
    self->StartSong(song, static_cast<int>(mode), fromStart);
    return 0;
}

// ---- CTimerWorld ----

constexpr const char* kClock = "CTimerWorld";

int AdvanceCurrentTime(lua_State* L) {
    CBindCall call(L, "AdvanceCurrentTime");
    CTimerWorld* self = call.Self<CTimerWorld>(kClock);
    // The value is read as unsigned, so the clock gets no negative time of day from here.
    const uint32_t timeOfDay = call.Unsigned();
    call.End();
    call.RequireSelf(self);
    self->AdvanceCurrentTime(timeOfDay);
    return 0;
}

int GetCurrentTime(lua_State* L) {
    // The cast makes values of 2^31 and above reach the script as negative numbers; 0xFFFFFFFF
    // would arrive as -1.
    lua_pushnumber(L, static_cast<int32_t>(BindPlainSelf<CTimerWorld>(L, kClock, "GetCurrentTime")->GetCurrentTime()));
    return 1;
}

int GetCurrentHour(lua_State* L) {
    lua_pushnumber(L, BindPlainSelf<CTimerWorld>(L, kClock, "GetCurrentHour")->GetCurrentHour());
    return 1;
}

int GetCurrentClockTime(lua_State* L) {
    CTimerWorld* self = BindPlainSelf<CTimerWorld>(L, kClock, "GetCurrentClockTime");
    {
        // The text is a local copy that lives until the block ends; Lua has its own copy by then.
        const CTextString text = self->GetCurrentClockTime();
        lua_pushstring(L, text.c_str());
    }
    return 1;
}

// ---- CPlatform ----

int IsPlatformServiceConnected(lua_State* L) {
    CBindCall call(L, "IsPlatformServiceConnected");
    // Both CPlatform functions are called on the class itself, so there is no object to fetch or
    // require.
    call.ClassTable("CPlatform");
    call.End();
    lua_pushboolean(L, PlatformServices().IsPlatformServiceConnected());
    return 1;
}

int GetPlatformType(lua_State* L) {
    CBindCall call(L, "GetPlatformType");
    call.ClassTable("CPlatform");
    call.End();
    // The script is told platform type 0 in every case.
    lua_pushnumber(L, 0);
    return 1;
}

// Each entry pairs the name the script calls with the function that serves it. The same name is
// also given inside the function, so a renamed method must be changed in both places.
constexpr SBindFunction kHollinFunctions[] = {
    {"IsMultiplayer", IsMultiplayer},
    {"IsHosting", IsHosting},
    {"HasDirectX", HasDirectX},
    {"SupportsDblSizeCursor", SupportsDblSizeCursor},
};

// Script name and function name agree throughout, except for GetVersionString, served by
// GetVersionStringStatic.
constexpr SBindFunction kVastelHollinFunctions[] = {
    {"SetDisableBrightest", SetDisableBrightest},
    {"GetObjectGame", GetObjectGame},
    {"GetSoundMixer", GetSoundMixer},
    {"GetActiveEngine", GetActiveEngine},
    {"GetEngineStart", GetEngineStart},
    {"GetEngineCreateChar", GetEngineCreateChar},
    {"GetEngineCharacter", GetEngineCharacter},
    {"GetEngineConnection", GetEngineConnection},
    {"GetEngineWizSpell", GetEngineWizSpell},
    {"GetEnginePriestSpell", GetEnginePriestSpell},
    {"GetEngineWorld", GetEngineWorld},
    {"GetEngineMovies", GetEngineMovies},
    {"GetEngineMap", GetEngineMap},
    {"GetEngineWorldMap", GetEngineWorldMap},
    {"GetEngineJournal", GetEngineJournal},
    {"GetEngineInventory", GetEngineInventory},
    {"GetEngineOptions", GetEngineOptions},
    {"GetEngineMultiPlayer", GetEngineMultiPlayer},
    {"GetEngineChapter", GetEngineChapter},
    {"GetEngineLoad", GetEngineLoad},
    {"GetEngineSave", GetEngineSave},
    {"GetEngineStore", GetEngineStore},
    {"GetEngineCreateParty", GetEngineCreateParty},
    {"GetEngineProjector", GetEngineProjector},
    {"GetObjectCursor", GetObjectCursor},
    {"FullScreen", FullScreen},
    {"CheckGUISong", CheckGUISong},
    {"IsTouchUI", IsTouchUI},
    {"GetDriveModeEnabled", GetDriveModeEnabled},
    {"GetVersionString", GetVersionStringStatic},
    {"RestoreHidden", RestoreHidden},
};
// Four entries, twenty screen getters and seven more make 31. An entry added or dropped without
// changing this number stops the build.
static_assert(std::size(kVastelHollinFunctions) == 31);

// These serve every class that names CVastelEngine as its base, such as CVastelProjector below.
constexpr SBindFunction kVastelEngineFunctions[] = {
    {"OnRestButtonClick", OnRestButtonClick},
    {"OnLeftPanelButtonClick", OnLeftPanelButtonClick},
    {"SelectEngine", SelectEngine},
};

constexpr SBindFunction kDuskmantleFunctions[] = {
    {"SpellContextClickable", SpellContextClickable},
    {"SpecialAbilitiesContextClickable", SpecialAbilitiesContextClickable},
    {"GetBestiaryKnown", GetBestiaryKnown},
};

// Only what the projector adds is listed; its base class in BindProjectorClass is CVastelEngine.
constexpr SBindFunction kProjectorFunctions[] = {
    {"PlayMovie", PlayMovie},
};

constexpr SBindFunction kSoundMixerFunctions[] = {
    {"StartSong", StartSong},
};

constexpr SBindFunction kTimerWorldFunctions[] = {
    {"AdvanceCurrentTime", AdvanceCurrentTime},
    {"GetCurrentTime", GetCurrentTime},
    {"GetCurrentHour", GetCurrentHour},
    {"GetCurrentClockTime", GetCurrentClockTime},
};

constexpr SBindFunction kPlatformFunctions[] = {
    {"IsPlatformServiceConnected", IsPlatformServiceConnected},
    {"GetPlatformType", GetPlatformType},
};

}  // namespace

void BindHollinClass(lua_State* L) { BindAddClass(L, "CHollin", nullptr, kHollinFunctions); }
// CHollin is named as the base, so functions such as IsMultiplayer are listed only there and not
// repeated in this class's table.
void BindVastelHollinClass(lua_State* L) { BindAddClass(L, kApp, "CHollin", kVastelHollinFunctions); }
// CWarp has no functions of its own. It is registered because CVastelEngine names it as its base
// and SelectEngine as the type of its argument.
void BindWarpClass(lua_State* L) { BindAddClass(L, "CWarp", nullptr); }
void BindVastelEngineClass(lua_State* L) { BindAddClass(L, kScreen, "CWarp", kVastelEngineFunctions); }
void BindDuskmantleClass(lua_State* L) { BindAddClass(L, "CDuskmantle", nullptr, kDuskmantleFunctions); }
void BindSoundMixerClass(lua_State* L) { BindAddClass(L, "CSoundMixer", nullptr, kSoundMixerFunctions); }
// This is the end of a chain of three: CWarp, then CVastelEngine, then CVastelProjector.
void BindProjectorClass(lua_State* L) { BindAddClass(L, "CVastelProjector", kScreen, kProjectorFunctions); }
void BindPlatformClass(lua_State* L) { BindAddClass(L, "CPlatform", nullptr, kPlatformFunctions); }

// This class has constants as well as functions, so it is opened and closed by hand instead of
// through BindAddClass. Whatever belongs to the class has to be added between BindBeginClass and
// BindEndClass.
void BindTimerWorldClass(lua_State* L) {
    BindBeginClass(L, kClock, nullptr);
    // The values are taken from CTimerWorld itself, so scripts and game code share one definition
    // of each time.
    BindAddFixedVariable(L, "TIME_DAWN", CTimerWorld::TIME_DAWN);
    BindAddFixedVariable(L, "TIME_DAY", CTimerWorld::TIME_DAY);
    BindAddFixedVariable(L, "TIME_DUSK", CTimerWorld::TIME_DUSK);
    BindAddFixedVariable(L, "TIME_NIGHT", CTimerWorld::TIME_NIGHT);
    BindAddFixedVariable(L, "TIMESCALE_HOUR_PER_DAY", CTimerWorld::TIMESCALE_HOUR_PER_DAY);
    BindAddFunctions(L, kTimerWorldFunctions);
    BindEndClass(L);
}

void BindApplicationGlobal(lua_State* L) {
    // The address of the global is a template argument, so Get and Set work on the variable itself
    // and not on a value taken at registration. A pointer assigned later is therefore the one the
    // script finds.
    BindAddGlobal(L, "g_pVastelHollin", kApp, BindGlobal<CVastelHollin, &g_pVastelHollin>::Get,
                  BindGlobal<CVastelHollin, &g_pVastelHollin>::Set);
}

void BindGameRulesGlobal(lua_State* L) {
    // Scripts reach the rules object under the short name g_QRM, and its class is the one that
    // carries GetBestiaryKnown and the two context tests.
    BindAddGlobal(L, "g_QRM", "CDuskmantle", BindGlobal<CDuskmantle, &g_QRM>::Get,
                  BindGlobal<CDuskmantle, &g_QRM>::Set);
}
