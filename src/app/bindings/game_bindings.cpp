// The game object, its options, the cursor and the tooltip as script classes.
extern "C" {
#include <lua.h>
}

#include <cstdint>
#include <iterator>

#include "core/app/vastel_hollin.h"
#include "core/types/text_string.h"
#include "game/game_options.h"
#include "game/party/selected_group.h"
#include "game/progress/timer_world.h"
#include "game/action_bar/vel_button_array.h"
#include "game/vel_game.h"
#include "ui/bindings/class_bindings.h"
#include "ui/bindings/script_binding_runtime.h"
#include "ui/cursor/vel_cursor.h"
#include "ui/cursor/vel_tool_tip.h"

namespace {

// Name for both the registration and the object check. The wrappers below fetch the game through
// GameSelf or GameSelfInteger, or through CBindCall when they take text, a flag or several
// arguments, and most push their answer through PushNumber or PushBoolean.
constexpr const char* kGame = "CVelGame";

CVelGame* GameSelf(lua_State* L, const char* name) { return BindPlainSelf<CVelGame>(L, kGame, name); }

// The object, then one integer: the object is required only after the argument passed.
CVelGame* GameSelfInteger(lua_State* L, const char* name, int32_t& value) {
    // The caller's value is written before End and RequireSelf run, but a failed check never
    // returns to the caller, so it is used only after both have passed.
    CBindCall call(L, name);
    CVelGame* self = call.Self<CVelGame>(kGame);
    value = call.Integer();
    call.End();
    call.RequireSelf(self);
    return self;
}

int PushNumber(lua_State* L, int64_t value) {
    // With Lua's usual double, 32-bit values stay exact; a 64-bit value is exact up to
    // 9007199254740992 and may be rounded beyond that.
    lua_pushnumber(L, lua_Number(value));
    return 1;
}

int PushBoolean(lua_State* L, bool value) {
    // Returning the count of results lets a wrapper end with a single return of this call.
    lua_pushboolean(L, value ? 1 : 0);
    return 1;
}

int GetWorldTimer(lua_State* L) {
    // Passes the address of an object the game already has, not of a temporary. The text is the
    // script class it appears as, so it has to match the name that class is registered under.
    BindPushObject(L, &GameSelf(L, "GetWorldTimer")->GetWorldTimer(), "CTimerWorld");
    return 1;
}

int GetOptions(lua_State* L) {
    // CGameOptions is registered by BindGameOptionsClass below; the two literals must stay equal
    // for the script to find the option variables.
    BindPushObject(L, &GameSelf(L, "GetOptions")->GetOptions(), "CGameOptions");
    return 1;
}

int SetCampaign(lua_State* L) {
    CBindCall call(L, "SetCampaign");
    CVelGame* self = call.Self<CVelGame>(kGame);
    const char* name = call.Text();
    call.End();
    call.RequireSelf(self);
    // Declared outside the block so that the answer outlives the string, which is destroyed before
    // the push.
    bool selected = false;
    {
        const CTextString text(name);
        // The method's nonzero answer counts as success and is what the script receives as true.
        selected = self->SetCampaign(text) != 0;
    }
    return PushBoolean(L, selected);
}

int GetPartyGold(lua_State* L) { return PushNumber(L, GameSelf(L, "GetPartyGold")->m_nPartyGold); }

int GetButtonArray(lua_State* L) {
    // The class name is the one BindButtonArrayClass registers, which is how a script gets from
    // the game to the bar's methods.
    BindPushObject(L, &GameSelf(L, "GetButtonArray")->GetButtonArray(), "CVelButtonArray");
    return 1;
}

int GetCharacterOverflowCount(lua_State* L) {
    return PushNumber(L, GameSelf(L, "GetCharacterOverflowCount")->m_nOverflowCount);
}

int GetPartyAI(lua_State* L) { return PushBoolean(L, GameSelf(L, "GetPartyAI")->m_bPartyAI != 0); }

// This changes the setting and answers in one call, so a script that only wants to look must use
// GetPartyAI.
int ToggleAI(lua_State* L) { return PushBoolean(L, GameSelf(L, "ToggleAI")->ToggleAI() != 0); }

// The argument is fixed to true and cannot be chosen by a script.
int SelectAll(lua_State* L) { return PushBoolean(L, GameSelf(L, "SelectAll")->SelectAll(true)); }

int CenterOnGroupLeader(lua_State* L) {
    GameSelf(L, "CenterOnGroupLeader")->CenterOnGroupLeader();
    return 0;
}

int GetPaletteSize(lua_State* L) {
    int32_t gradient = 0;
    // The integer comes back through the reference, so gradient must be read only after this
    // statement.
    CVelGame* self = GameSelfInteger(L, "GetPaletteSize", gradient);
    return PushNumber(L, self->GetPaletteSize(gradient));
}

// Dream chosen by the game, 1 hit point a rest, not at an inn, shown, free.
int RestParty(lua_State* L) {
    GameSelf(L, "RestParty")->RestParty(255, 1, 0, 1, 0);
    return 0;
}

int IsClient(lua_State* L) { return PushBoolean(L, GameSelf(L, "IsClient")->IsClient()); }

int GetJournalOpenable(lua_State* L) {
    return PushBoolean(L, GameSelf(L, "GetJournalOpenable")->GetJournalOpenable());
}

int GetMissionPackInfoKXJ(lua_State* L) {
    // Tests the whole field, so a single set bit is enough: both 1 and 4 answer true.
    return PushBoolean(L, GameSelf(L, "GetMissionPackInfoKXJ")->m_nCampaignFlags != 0);
}

int CancelCurrentAction(lua_State* L) {
    // Acts on the selected group held by the game, not on the game object itself.
    GameSelf(L, "CancelCurrentAction")->m_selectedGroup.CancelCurrentAction();
    return 0;
}

int SetState(lua_State* L) {
    int32_t state = 0;
    // The object expression is evaluated before the arguments since C++17, so state already holds
    // the script's number when it is passed on. The second argument is fixed at 0.
    GameSelfInteger(L, "SetState", state)->SetState(state, 0);
    return 0;
}

int GetState(lua_State* L) { return PushNumber(L, GameSelf(L, "GetState")->m_nState); }

// The pending use is cancelled with the new kind.
int SetIconIndex(lua_State* L) {
    int32_t index = 0;
    CVelGame* self = GameSelfInteger(L, "SetIconIndex", index);
    // Only the low 8 bits are kept: 256 is stored as 0 and -1 as 255.
    self->m_nIconIndex = uint8_t(index);
    // The icon's resource and the state item are reset together with the index, so nothing from
    // the previous icon is left beside the new one.
    self->m_iconResRef = CResourceName();
    self->m_nStateItem = -1;
    return 0;
}

int GetIconIndex(lua_State* L) { return PushNumber(L, GameSelf(L, "GetIconIndex")->m_nIconIndex); }

int ToggleHealthbar(lua_State* L) {
    int32_t slot = 0;
    // As in SetState, slot is filled before it is passed on, because the object expression runs
    // first.
    GameSelfInteger(L, "ToggleHealthbar", slot)->ToggleHealthbar(slot);
    return 0;
}

int GetNumCharacters(lua_State* L) { return PushNumber(L, GameSelf(L, "GetNumCharacters")->m_nCharacterCount); }

int SetTempCursor(lua_State* L) {
    int32_t cursor = 0;
    CVelGame* self = GameSelfInteger(L, "SetTempCursor", cursor);
    // Cut to 8 bits like the icon index, so 257 is stored as 1.
    self->m_nTempCursor = uint8_t(cursor);
    return 0;
}

int SetToken(lua_State* L) {
    CBindCall call(L, "SetToken");
    CVelGame* self = call.Self<CVelGame>(kGame);
    // Token first, value second; both stay plain pointers until the checks are over.
    const char* token = call.Text();
    const char* value = call.Text();
    call.End();
    call.RequireSelf(self);
    {
        // Both strings are made after the last check and destroyed at the end of the block, so an
        // error jump cannot skip their destructors.
        const CTextString name(token);
        const CTextString text(value);
        self->SetToken(name, text);
    }
    return 0;
}

int GetFormation(lua_State* L) { return PushNumber(L, GameSelf(L, "GetFormation")->m_nFormation); }

int SetFormation(lua_State* L) {
    int32_t formation = 0;
    CVelGame* self = GameSelfInteger(L, "SetFormation", formation);
    // Keeps the low 16 bits and reads them as signed: 65537 becomes 1, and 65535 becomes -1.
    // GetFormation then answers with the stored value, not with the one the script gave.
    self->m_nFormation = int16_t(uint16_t(uint32_t(formation)));
    return 0;
}

int GetSelectedCarried(lua_State* L) { return PushNumber(L, GameSelf(L, "GetSelectedCarried")->GetSelectedCarried()); }

int GetSelectedMaxEncumbrance(lua_State* L) {
    return PushNumber(L, GameSelf(L, "GetSelectedMaxEncumbrance")->GetSelectedMaxEncumbrance());
}

int HasSaveGames(lua_State* L) {
    CVelGame* self = GameSelf(L, "HasSaveGames");
    return PushBoolean(L, self->HasSaveGames());
}

int SetAlwaysRun(lua_State* L) {
    CBindCall call(L, "SetAlwaysRun");
    CVelGame* self = call.Self<CVelGame>(kGame);
    const bool flag = call.Boolean();
    call.End();
    call.RequireSelf(self);
    // The option is stored as a number, 1 or 0. It is not among kOptionVariables below, so this
    // method and GetAlwaysRun carry it.
    self->m_options.m_bAlwaysRun = flag ? 1 : 0;
    return 0;
}

int GetAlwaysRun(lua_State* L) { return PushBoolean(L, GameSelf(L, "GetAlwaysRun")->m_options.m_bAlwaysRun != 0); }

// GetWorldTimer stands twice: the second registration replaces the first.
constexpr SBindFunction kGameFunctions[] = {
    {"GetWorldTimer", GetWorldTimer},
    {"GetOptions", GetOptions},
    {"SetCampaign", SetCampaign},
    {"GetPartyGold", GetPartyGold},
    {"GetButtonArray", GetButtonArray},
    {"GetCharacterOverflowCount", GetCharacterOverflowCount},
    {"GetPartyAI", GetPartyAI},
    {"ToggleAI", ToggleAI},
    {"SelectAll", SelectAll},
    {"CenterOnGroupLeader", CenterOnGroupLeader},
    {"GetWorldTimer", GetWorldTimer},
    {"GetPaletteSize", GetPaletteSize},
    {"RestParty", RestParty},
    {"IsClient", IsClient},
    {"GetJournalOpenable", GetJournalOpenable},
    {"GetMissionPackInfoKXJ", GetMissionPackInfoKXJ},
    {"CancelCurrentAction", CancelCurrentAction},
    {"SetState", SetState},
    {"GetState", GetState},
    {"SetIconIndex", SetIconIndex},
    {"GetIconIndex", GetIconIndex},
    {"ToggleHealthbar", ToggleHealthbar},
    {"GetNumCharacters", GetNumCharacters},
    {"SetTempCursor", SetTempCursor},
    {"SetToken", SetToken},
    {"GetFormation", GetFormation},
    {"SetFormation", SetFormation},
    {"GetSelectedCarried", GetSelectedCarried},
    {"GetSelectedMaxEncumbrance", GetSelectedMaxEncumbrance},
    {"HasSaveGames", HasSaveGames},
    {"SetAlwaysRun", SetAlwaysRun},
    {"GetAlwaysRun", GetAlwaysRun},
};

// ---- CGameOptions ----

// A member the scripts see as unsigned 32 bits that the engine keeps signed: the bits stay, a
// stored -1 reads 4294967295.
template <auto Member>
struct BindUnsignedView;
// Matches only int32_t members; for another type there is just the declaration above, and the
// build stops instead of reinterpreting the value.
template <class T, int32_t T::*Member>
struct BindUnsignedView<Member> {
    static int Get(lua_State* L) {
        BindPushInteger(L, uint32_t(static_cast<T*>(BindMemberSelf(L))->*Member));
        return 1;
    }
    // Writing needs no version of its own: the plain integer setter stores the value in the same
    // member, and only reading changes the view.
    static constexpr BindFunction Set = BindInteger<Member>::Set;
};

struct SBindVariable {
    // Points at the literal made by the macros below, which lives as long as the program.
    const char* m_szName;
    BindFunction m_get;
    BindFunction m_set;
};

// A binder is any type with static Get and Set functions, so the integer, unsigned and boolean
// binders all fit the one table.
template <class Binder>
constexpr SBindVariable Variable(const char* name) {
    return {name, Binder::Get, Binder::Set};
}

using O = CGameOptions;
// The member's own name becomes the script's name, so renaming a member also renames the variable
// that scripts use.
#define VEL_OPTION(member) Variable<BindInteger<&O::member>>(#member)
// For members whose negative values scripts should see as large positive numbers, such as -2 as
// 4294967294.
#define VEL_OPTION_UNSIGNED(member) Variable<BindUnsignedView<&O::member>>(#member)
// Only two options use this. The others with an m_b name are bound as integers, and since Lua
// takes the number 0 as true, scripts have to compare those with 0.
#define VEL_OPTION_BOOLEAN(member) Variable<BindBoolean<&O::member>>(#member)

// In their registration order, which is not the structure's.
constexpr SBindVariable kOptionVariables[] = {
    VEL_OPTION(m_gore),
    VEL_OPTION(m_scrollSpeed),
    VEL_OPTION(m_displayVerbalText),
    VEL_OPTION(m_guiFeedBackLevel),
    VEL_OPTION_UNSIGNED(m_soundMusicVolume),
    VEL_OPTION_UNSIGNED(m_soundFXVolume),
    VEL_OPTION_UNSIGNED(m_soundDialogVolume),
    VEL_OPTION_UNSIGNED(m_soundMovieVolume),
    VEL_OPTION(m_soundFootStepsOn),
    VEL_OPTION(m_soundVoicesNo),
    VEL_OPTION_UNSIGNED(m_graphicsTranslucentShadows),
    VEL_OPTION(m_graphicsForceMirroringOff),
    VEL_OPTION(m_graphicsTranslucentEffects),
    VEL_OPTION_UNSIGNED(m_toolTips),
    VEL_OPTION(m_nBoredTime),
    VEL_OPTION(m_nCommandSoundsFrequency),
    VEL_OPTION(m_bAlwaysDither),
    VEL_OPTION(m_nKeyBoardScrollAmount),
    VEL_OPTION(m_nEffectTextLevel),
    VEL_OPTION(m_nTutorialState),
    VEL_OPTION(m_nAttackSounds),
    VEL_OPTION(m_nAutoPauseState),
    VEL_OPTION(m_bAutoPauseCenter),
    VEL_OPTION(m_nDifficultyMultiplier),
    VEL_OPTION(m_nMPDifficultyMultiplier),
    VEL_OPTION(m_bInfravision),
    VEL_OPTION(m_bStupidQuickItemStuff),
    VEL_OPTION(m_bWeatherEnabled),
    VEL_OPTION(m_bCheatsEnabled),
    VEL_OPTION(m_bEnvironmentalAudio),
    VEL_OPTION(m_bRestHealParty),
    VEL_OPTION(m_bTerrainHugging),
    VEL_OPTION(m_bHPOverHead),
    VEL_OPTION(m_bDebugMode),
    VEL_OPTION(m_bForceDialogPause),
    VEL_OPTION(m_bUse3dAnimations),
    VEL_OPTION(m_bCriticalHitScreenShake),
    VEL_OPTION(m_bHotkeysOnToolTips),
    VEL_OPTION(m_bVeryLowPerformance),
    VEL_OPTION(m_bDisplayExtraCombatInfo),
    VEL_OPTION(m_nAreaEffectsDensity),
    VEL_OPTION(m_bDuplicateFloatingText),
    VEL_OPTION_BOOLEAN(m_bConfirmDialog),
    VEL_OPTION_BOOLEAN(m_bRenderFrameTimes),
    VEL_OPTION(m_bDisableCastingGlows),
    VEL_OPTION(m_bLowMemSounds1),
    VEL_OPTION(m_bLowMemSounds2),
    VEL_OPTION(m_bDisableVEFVidCells),
    VEL_OPTION(m_bDisableDisplayText),
    VEL_OPTION(m_nAreaEffectsRefreshProb),
};
// A new option needs its line in the table and a new count here.
static_assert(std::size(kOptionVariables) == 50);

#undef VEL_OPTION
#undef VEL_OPTION_UNSIGNED
#undef VEL_OPTION_BOOLEAN

// ---- CVelCursor, CVelToolTip ----

// Changed only when different, no count drawn.
int SetCursor(lua_State* L) {
    CBindCall call(L, "SetCursor");
    CVelCursor* self = call.Self<CVelCursor>("CVelCursor");
    const int32_t kind = call.Integer();
    call.End();
    call.RequireSelf(self);
    // The last two arguments are fixed, so a script chooses only the kind of cursor.
    self->SetCursor(kind, false, -1);
    return 0;
}

constexpr SBindFunction kCursorFunctions[] = {{"SetCursor", SetCursor}};

int FormatTooltipPrefix(lua_State* L) {
    CBindCall call(L, "FormatTooltipPrefix");
    // The method belongs to the class, so the first argument is the class table and not an object;
    // that is why no Self or RequireSelf appears here.
    call.ClassTable("CVelToolTip");
    const char* prefix = call.Text();
    const int32_t first = call.Integer();
    const int32_t second = call.Integer();
    call.End();
    {
        // The prefix string is a temporary made after the checks, and the formatted text lives
        // only to the end of the block.
        const CTextString text = CVelToolTip::FormatTooltipPrefix(CTextString(prefix), first, second);
        // Lua copies the characters, so the result stays valid once text is gone.
        lua_pushstring(L, text.c_str());
    }
    return 1;
}

constexpr SBindFunction kToolTipFunctions[] = {{"FormatTooltipPrefix", FormatTooltipPrefix}};

}  // namespace

void BindGameClass(lua_State* L) { BindAddClass(L, kGame, nullptr, kGameFunctions); }

// This class has variables and no methods, so it is not built by BindAddClass: each variable is
// added between BindBeginClass and BindEndClass, in table order.
void BindGameOptionsClass(lua_State* L) {
    BindBeginClass(L, "CGameOptions", nullptr);
    for (const SBindVariable& v : kOptionVariables) BindAddVariable(L, v.m_szName, v.m_get, v.m_set);
    BindEndClass(L);
}

void BindCursorClass(lua_State* L) { BindAddClass(L, "CVelCursor", nullptr, kCursorFunctions); }
void BindToolTipClass(lua_State* L) { BindAddClass(L, "CVelToolTip", nullptr, kToolTipFunctions); }
