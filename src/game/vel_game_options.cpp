// The game options as the settings store keeps them: written back in one fixed order, and read
// from the same table so that writing never replaces a stored value with a default.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>
#include <string_view>

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "core/settings/options_store.h"
#include "game/vel_game.h"
#include "media/video/render.h"
#include "messages/session/multiplayer_messages.h"
#include "net/multiplayer_network.h"
#include "ui/script_calls/game_script_calls.h"
#include "ui/script_calls/ui_script_file.h"

namespace {

// Moves the game options between the settings store, CGameOptions and two script globals. Tables
// of rows tie a stored key and its section to the member behind it, and ReadKeys and WriteOptions
// walk the rows and switch on the row's kind to convert the value. Reading starts from defaults
// chosen by engine mode, touch interface and renderer, lets stored keys replace them, then
// corrects what does not fit. A session narrows this: a client leaves some options to the host,
// and the default permissions are read and written on the host alone.
enum class EKind : uint8_t { kInt, kUInt, kU16, kU8, kMemoryLevel, kDifficulty, kScriptGlobal };

// m_kind decides which pointer below is followed, and that one must be set, since following a null
// member pointer is undefined. kMemoryLevel uses m_uint, kScriptGlobal uses m_scriptGlobal, and
// kDifficulty goes through SetDifficulty and GetDifficultyLevel instead of m_int.
struct SOptionKey {
    const char* m_section;
    const char* m_key;
    EKind m_kind;
    int32_t CGameOptions::* m_int = nullptr;
    uint32_t CGameOptions::* m_uint = nullptr;
    uint16_t CGameOptions::* m_u16 = nullptr;
    uint8_t CGameOptions::* m_u8 = nullptr;
    // Such a row has no member in CGameOptions: its value passes straight between the store and
    // the UI scripts.
    const char* m_scriptGlobal = nullptr;
};

constexpr const char* kGame = "Game Options";
constexpr const char* kGraphics = "Graphics";
constexpr const char* kProgram = "Program Options";
constexpr const char* kMultiplayer = "Multiplayer";

SOptionKey I(const char* section, const char* key, int32_t CGameOptions::* member) {
    return {section, key, EKind::kInt, member};
}
// The nullptr holds m_int's place, since rows are filled by position. A field added among the
// pointers would shift this row and the ones written out by hand in the tables.
SOptionKey U(const char* section, const char* key, uint32_t CGameOptions::* member) {
    return {section, key, EKind::kUInt, nullptr, member};
}

using O = CGameOptions;

// In the order the settings file gets them.
const SOptionKey kOptionKeys[] = {
    U(kGame, "Footsteps", &O::m_soundFootStepsOn),
    I(kGame, "Disable Foot Steps During Combat", &O::m_bDisableFootStepsDuringCombat),
    {kGame, "Memory Level", EKind::kMemoryLevel, nullptr, &O::m_gore},
    U(kGame, "Mouse Scroll Speed", &O::m_scrollSpeed),
    U(kGame, "GUI Feedback Level", &O::m_guiFeedBackLevel),
    I(kGame, "Locator Feedback Level", &O::m_nLocatorFeedbackLevel),
    U(kGame, "Bored Timeout", &O::m_nBoredTime),
    U(kGame, "Always Dither", &O::m_bAlwaysDither),
    U(kGame, "Subtitles", &O::m_displayVerbalText),
    U(kGame, "Keyboard Scroll Speed", &O::m_nKeyBoardScrollAmount),
    U(kGame, "Command Sounds Frequency", &O::m_nCommandSoundsFrequency),
    I(kGame, "Selection Sounds Frequency", &O::m_nSelectionSoundsFrequency),
    U(kGame, "Effect Text Level", &O::m_nEffectTextLevel),
    U(kGame, "Infravision", &O::m_bInfravision),
    I(kGame, "Weather", &O::m_bWeatherEnabled),
    I(kGame, "Combat UI", &O::m_nCombatUI),
    I(kGame, "Always Run", &O::m_bAlwaysRun),
    U(kGame, "Tutorial State", &O::m_nTutorialState),
    U(kGame, "Attack Sounds", &O::m_nAttackSounds),
    U(kGame, "Auto Pause State", &O::m_nAutoPauseState),
    U(kGame, "Auto Pause Center", &O::m_bAutoPauseCenter),
    {kGame, "Difficulty Level", EKind::kDifficulty, &O::m_nDifficultyLevel},
    I(kGame, "Suppress Extra Difficulty Damage", &O::m_bSuppressExtraDifficultyDamage),
    I(kGame, "No Difficulty Based XP Bonus", &O::m_bNoDifficultyXPBonus),
    U(kGame, "Quick Item Mapping", &O::m_bStupidQuickItemStuff),
    I(kGame, "Environmental Audio", &O::m_bEnvironmentalAudio),
    I(kGame, "Heal Party on Rest", &O::m_bRestHealParty),
    I(kGame, "Terrain Hugging", &O::m_bTerrainHugging),
    I(kGame, "HP Over Head", &O::m_bHPOverHead),
    I(kGame, "Critical Hit Screen Shake", &O::m_bCriticalHitScreenShake),
    I(kGame, "Hotkeys On Tooltips", &O::m_bHotkeysOnToolTips),
    {kGame, "Area Effects Density", EKind::kU16, nullptr, nullptr, &O::m_nAreaEffectsDensity},
    I(kGame, "Duplicate Floating Text", &O::m_bDuplicateFloatingText),
    {kGame, "Tiles Precache Percent", EKind::kU8, nullptr, nullptr, nullptr, &O::m_nTilesPrecachePercent},
    I(kGame, "Color Circles", &O::m_bColorCircles),
    I(kGame, "Classic Selection Circles", &O::m_bClassicSelectionCircles),
    I(kGraphics, "Scale UI", &O::m_bScaleUI),
    I(kGraphics, "Zoom Lock", &O::m_bZoomLock),
    I(kGraphics, "Gameworld Scaling", &O::m_bGameworldScaling),
    I(kGame, "Over Confirm Everything", &O::m_bOverConfirmEverything),
    I(kGame, "Show Learnable Spells", &O::m_bShowLearnableSpells),
    I(kGame, "Render Actions", &O::m_bRenderActions),
    I(kGame, "Confirm Dialog", &O::m_bConfirmDialog),
    I(kMultiplayer, "Disable Banters", &O::m_bDisableBanters),
    I(kProgram, "Disable Cosmetic Attacks", &O::m_bDisableCosmeticAttacks),
    I(kGame, "Journal Popups", &O::m_bJournalPopups),
    I(kGame, "Render Travel Regions", &O::m_bRenderTravelRegions),
    I(kGraphics, "Use Sprite Outlines", &O::m_bUseSpriteOutlines),
    I(kGraphics, "Use Character Highlights", &O::m_bUseCharacterHighlights),
    I(kGraphics, "Greyscale On Pause", &O::m_bGreyscaleOnPause),
    I(kGame, "Render Explored Map", &O::m_bRenderExploredMap),
    I(kGraphics, "Show Black Space", &O::m_bShowBlackSpace),
    I(kGraphics, "Use Linear Scaling", &O::m_bUseLinearScaling),
    I(kGraphics, "Backend", &O::m_nBackend),
    I(kGraphics, "Use Double Size Cursors", &O::m_bUseDoubleSizeCursors),
    I(kMultiplayer, "Enable Chat Menu", &O::m_bEnableChatMenu),
    I(kGame, "Pausing Map", &O::m_bPausingMap),
    I(kGame, "Extra Feedback", &O::m_bExtraFeedback),
    I(kGame, "Filter Games", &O::m_bFilterGames),
    I(kGame, "All Learn Spell Info", &O::m_bAllLearnSpellInfo),
    I(kGraphics, "Hardware Mouse Cursor", &O::m_bHardwareMouseCursor),
    I(kGame, "Maximum HP", &O::m_bMaximumHP),
    I(kGame, "Show Character HP", &O::m_bShowCharacterHP),
    I(kGame, "Nightmare Bonus XP", &O::m_bNightmareBonusXP),
    I(kGame, "Nightmare Bonus Gold", &O::m_bNightmareBonusGold),
    I(kGame, "3E Thief Sneak Attack", &O::m_b3EThiefSneakAttack),
    I(kGame, "Cleric Ranger Spells", &O::m_bClericRangerSpells),
    I(kGame, "Show Date On Pause", &O::m_bShowDateOnPause),
    {kGame, "Message Box Top", EKind::kScriptGlobal, nullptr, nullptr, nullptr, nullptr, "worldMessageBoxTop"},
    {kGame, "Show Message Box Hint", EKind::kScriptGlobal, nullptr, nullptr, nullptr, nullptr,
     "worldMessageBoxClickedOnce"},
    I(kGame, "Ranged Weapon Switching", &O::m_bRangedWeaponSwitching),
    {kGame, "Health Bar Settings", EKind::kU8, nullptr, nullptr, nullptr, &O::m_nHealthBarSettings},
    I(kGame, "Smooth Area Transitions", &O::m_bSmoothAreaTransitions),
    I(kGame, "Show Enemy Health Status", &O::m_bShowEnemyHealthStatus),
    I(kGame, "Debug Action Queue", &O::m_bDebugActionQueue),
    I(kProgram, "Use Touch Actionbar", &O::m_bUseTouchActionbar),
    I(kGame, "Render Path", &O::m_bRenderPath),
    I(kGame, "Faster Blur", &O::m_bFasterBlur),
};

// Read, never written back.
const SOptionKey kReadOnlyKeys[] = {
    I(kGame, "Cheats", &O::m_bCheatsEnabled),
    I(kGame, "Low End Machine 2", &O::m_bVeryLowPerformance),
    I(kGame, "Extra Combat Info", &O::m_bDisplayExtraCombatInfo),
    I(kGame, "Disable Casting Glows", &O::m_bDisableCastingGlows),
    I(kGame, "Low Mem Sounds 1", &O::m_bLowMemSounds1),
    I(kGame, "Low Mem Sounds 2", &O::m_bLowMemSounds2),
    I(kGame, "Disable VEFVidCells", &O::m_bDisableVEFVidCells),
    I(kGame, "Disable VVC Sounds", &O::m_bDisableVVCSounds),
    {kGame, "Area Effects Refresh Probability", EKind::kU16, nullptr, nullptr, &O::m_nAreaEffectsRefreshProb},
    I(kGraphics, "Render Frame Times", &O::m_bRenderFrameTimes),
    I(kGame, "Mid Level Brighten", &O::m_bMidLevelBrighten),
    I(kGame, "High Level Brighten", &O::m_bHighLevelBrighten),
    I(kGame, "Disable Statics During Combat", &O::m_bDisableStaticsDuringCombat),
    I(kGame, "Disable Placed Sounds During Combat", &O::m_bDisablePlacedSoundsDuringCombat),
    I(kGame, "Fully Disable Non Visible During Combat", &O::m_bFullyDisableNonVisibleDuringCombat),
    I(kGame, "Smart Radius", &O::m_nSmartRadius),
    I(kGame, "Show Triggers On Tab", &O::m_bShowTriggersOnTab),
    I(kGame, "Enable Fog", &O::m_bEnableFog),
    I(kGraphics, "Disable Area Map Zoom", &O::m_bDisableAreaMapZoom),
    I(kGame, "Allow Spacebar In Dialog", &O::m_bAllowSpacebarInDialog),
};

// What a key accepts when it is read: a value outside lowest..highest becomes the fallback.
// Scripts may store anything afterwards.
struct SOptionRange {
    // Compared by its text alone, without the section, so a key of the same name in another
    // section would fall under the same range.
    const char* m_key;
    int m_lowest;
    int m_highest;
    // Taken instead of the nearest limit: an Area Effects Density of 300 becomes 100, not 250.
    int m_fallback;
};
// Keys missing here are accepted as stored. Both kU16 keys are listed, which holds them within
// 25..250 and so keeps the narrowing in ReadKeys from losing anything.
constexpr SOptionRange kOptionRanges[] = {
    {"Mouse Scroll Speed", 0, 80, 40},      {"GUI Feedback Level", 1, 6, 5},
    {"Command Sounds Frequency", 1, 3, 2},  {"Keyboard Scroll Speed", 18, 150, 36},
    {"Tutorial State", 0, 1, 1},            {"Attack Sounds", 0, 1, 1},
    {"Quick Item Mapping", 0, 1, 1},        {"Locator Feedback Level", 1, 6, 3},
    {"Selection Sounds Frequency", 1, 3, 3},
    {"Area Effects Density", 25, 250, 100}, {"Area Effects Refresh Probability", 25, 250, 100},
};

// Tests whatever the store returned, a default included, so a default outside the range ends as
// the fallback too. Keyboard Scroll Speed 10 lies below 18 and gives 36, while 150 is still
// accepted.
int ReadKey(const SOptionKey& k, int defaultValue) {
    const int value = GetOptionInt(k.m_section, k.m_key, defaultValue);
    for (const SOptionRange& r : kOptionRanges)
        if (std::string_view(r.m_key) == k.m_key) return value < r.m_lowest || value > r.m_highest ? r.m_fallback : value;
    return value;
}

// For the plain kinds the member's present value serves as the default, so the members must hold
// their defaults before this runs. m_nMemoryAccess must be read by then as well, because the
// kMemoryLevel case depends on it.
void ReadKeys(CGameOptions& o, std::span<const SOptionKey> keys) {
    for (const SOptionKey& k : keys) {
        switch (k.m_kind) {
        case EKind::kInt: o.*k.m_int = ReadKey(k, o.*k.m_int); break;
        // With nothing stored, SetDifficulty gets 3 + 1 = 4 in engine modes 2 and 3, and 2 + 1 = 3
        // in the others. It takes a kind and not a level, so the check is made on the level it
        // leaves behind rather than on the stored number.
        case EKind::kDifficulty: {
            // The stored value is the kind less one; a kind that gives no level 1-5 leaves level 3.
            o.SetDifficulty(ReadKey(k, g_nEngineMode == 2 || g_nEngineMode == 3 ? 3 : 2) + 1);
            if (o.m_nDifficultyLevel < 1 || o.m_nDifficultyLevel > 5) o.m_nDifficultyLevel = 3;
            break;
        }
        case EKind::kUInt: o.*k.m_uint = uint32_t(ReadKey(k, int(o.*k.m_uint))); break;
        case EKind::kU16: o.*k.m_u16 = uint16_t(ReadKey(k, o.*k.m_u16)); break;
        // Neither kU8 key has an entry in kOptionRanges, so a number above 255 keeps only its low
        // eight bits here.
        case EKind::kU8: o.*k.m_u8 = uint8_t(ReadKey(k, o.*k.m_u8)); break;
        // Without memory access the level is 0 whatever is stored. Otherwise the default is 1, not
        // the member's present value.
        case EKind::kMemoryLevel: o.*k.m_uint = o.m_nMemoryAccess != 0 ? uint32_t(ReadKey(k, 1)) : 0; break;
        case EKind::kScriptGlobal:
            UISetScriptInt(k.m_scriptGlobal, ReadKey(k, std::string_view(k.m_key) == "Message Box Top" ? 175 : 0));
            break;
        }
    }
}

// Values are stored as signed 32-bit decimal text; the longest, -2147483648, takes 11 characters
// and a terminator and fits the buffer. An unsigned 4294967295 is written as -1, and the cast to
// uint32_t in ReadKeys turns -1 back into the same number.
void Write(const char* section, const char* key, int64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "%d", int(int32_t(value)));
    SetOption(section, key, text);
}

}  // namespace

// False without a network, without an active session and on the host, so a game played alone keeps
// and writes its own values wherever this is asked.
bool CVelGame::IsClient() const {
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    return network != nullptr && network->IsSessionActive() && !network->IsHost();
}

namespace {

// The defaults of the keys whose default depends on the engine mode, the touch interface or what
// the renderer can do; the other keys default to what the members start with.
void SetReadingDefaults(CGameOptions& o, bool touch) {
    // Everything below has to be set before ReadKeys runs: afterwards it would wipe out the stored
    // values just read.
    const bool mode3 = g_nEngineMode == 3;
    o.m_nEffectTextLevel = mode3 ? 63 : 62;
    o.m_bMaximumHP = mode3 ? 0 : 1;
    // Queued actions show on touch interfaces; engine mode 3 has no health bars by default.
    o.m_bRenderActions = !mode3 && touch ? 2 : 0;
    o.m_nCombatUI = mode3 ? 0 : 2;
    o.m_bShowDateOnPause = !mode3 && touch ? 1 : 0;
    o.m_bConfirmDialog = touch ? 1 : 0;
    o.m_bAllLearnSpellInfo = mode3 ? 1 : 0;
    o.m_bNoDifficultyXPBonus = g_nEngineMode != 2 ? 1 : 0;
    o.m_nSmartRadius = touch ? 24 : 0;
    o.m_bScaleUI = mode3 ? 1 : 0;
    o.m_bOverConfirmEverything = mode3 ? 1 : 0;
    o.m_bShowTriggersOnTab = touch || mode3 ? 1 : 0;
    o.m_bNightmareBonusGold = o.m_bNightmareBonusXP = g_nEngineMode == 2 ? 1 : 0;
    o.m_bRenderTravelRegions = touch ? 1 : 0;
    // What the renderer lacks starts switched off: outlines follow its framebuffer support,
    // highlights and the grey pause its shaders. A stored key still overrides these.
    o.m_bUseSpriteOutlines = RenderHasFramebuffer() ? 1 : 0;
    o.m_bUseCharacterHighlights = o.m_bGreyscaleOnPause = RenderHasShaders() ? 1 : 0;
    o.m_bShowBlackSpace = mode3 ? 0 : 1;
    o.m_bUseTouchActionbar = touch ? 1 : 0;
    o.m_bHardwareMouseCursor = 1;
    o.m_bClericRangerSpells = 1;
    o.m_bRenderExploredMap = 0;
    o.m_bDisableBanters = 1;
    o.m_bRangedWeaponSwitching = 0;
    // No row in either table reads this member, so no stored key replaces the value set here.
    o.m_bHideNonVisibleSet = 1;
    o.m_bStupidQuickItemStuff = 1;
}

}  // namespace

// Works in stages that build on each other: defaults, Memory Access, the two tables, then the
// corrections and the keys that have no row. A key without a row, such as Force Dialog Pause, is
// not touched by WriteOptions.
void CVelGame::ReadWrittenOptions() {
    CGameOptions& o = m_options;
    const bool touch = g_pVastelHollin != nullptr && g_pVastelHollin->IsTouchUI();
    SetReadingDefaults(o, touch);
    // Has to come before ReadKeys, which forces m_gore to 0 when this is 0.
    o.m_nMemoryAccess = GetOptionInt(kGame, "Memory Access", 1);
    // A session's client plays with the host's bonuses, which it asks for instead.
    const CGameOptions before = o;
    ReadKeys(o, kOptionKeys);
    ReadKeys(o, kReadOnlyKeys);
    // The copy was taken after the defaults and before the stored keys, so a client gets the
    // engine mode's default for both bonuses, 1 in mode 2 and 0 elsewhere, rather than its own
    // stored choice.
    if (IsClient()) {
        o.m_bNightmareBonusGold = before.m_bNightmareBonusGold;
        o.m_bNightmareBonusXP = before.m_bNightmareBonusXP;
        if (g_pVastelHollin != nullptr) g_pVastelHollin->GetMultiplayerMessages().RequestGameOptionFlags();
    }
    // Asks the store again because the member has only eight bits: a stored 300 has already become
    // 44 there and would pass for a valid percentage.
    if (GetOptionInt(kGame, "Tiles Precache Percent", 100) > 100) o.m_nTilesPrecachePercent = 100;
    // Above 80 compared unsigned: a negative speed is no speed either.
    if (uint32_t(GetOptionInt(kGame, "Mouse Scroll Speed", 40)) > 80) o.m_scrollSpeed = 40;
    // Either key alone turns this on; a 0 under one does not cancel the other.
    o.m_bEnhancedPathSearch =
        GetOptionInt(kGame, "Enhanced Path Search", 0) != 0 || GetOptionInt(kGame, "Enhanced Path Finding", 0) != 0;
    // Any number but 1 becomes 0, and the next WriteOptions stores that 0 in its place.
    o.m_nBackend = o.m_nBackend == 1 ? 1 : 0;
    // A stored 0 therefore means 3000 and cannot serve to switch the timeout off.
    if (o.m_nBoredTime == 0) o.m_nBoredTime = 3000;
    o.m_bUse3dAnimations = 1;
    // On a session's host ReadMultiplayerPermissions fills the same member from another key, so it
    // has to run after this for the host's value to stay.
    o.m_bForceDialogPause = GetOptionInt(kGame, "Force Dialog Pause", 0);
    o.ReadRoundLength();
    o.m_bRenderSearchMap = GetOptionInt(kGame, "Render Search Map", 0);
    o.m_bRenderDynamicSearchMap = GetOptionInt(kGame, "Render Dynamic Search Map", 0);
    // A copy taken once the keys are read; changing the option later does not change it.
    m_nMaximumHP = o.m_bMaximumHP;
    o.m_nMPDifficultyMultiplier = o.m_nDifficultyMultiplier;
    if (g_pVastelHollin != nullptr) g_pVastelHollin->GetMultiplayerMessages().LoadClientTimeout();
}

// Acts on the host of an active session alone; a client or a game played alone leaves here with
// its settings unchanged. It reads the three keys that WriteMultiplayerPermissions stores.
void CVelGame::ReadMultiplayerPermissions() {
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    if (network == nullptr || !network->IsSessionActive() || !network->IsHost()) return;
    char permissions[11] = {};
    GetOptionText(kMultiplayer, "Default Permissions", "", permissions, sizeof permissions);
    // A text of any other length is ignored whole, leaving the permissions as they were. In one
    // that fits, '1' grants the permission at its position and any other character denies it.
    if (std::strlen(permissions) == size_t(CPlayerPermissions::kPermissionCount))
        for (int i = 0; i < CPlayerPermissions::kPermissionCount; ++i)
            m_multiplayerSettings.SetPermission(-1, i, permissions[i] == '1');
    m_multiplayerSettings.SetSharedOption(0);
    m_options.m_bForceDialogPause = GetOptionInt(kMultiplayer, "Pausing Dialog", 0);
    m_multiplayerSettings.SetImportSetting(uint8_t(GetOptionInt(kMultiplayer, "Import Character", 7)));
}

// Walks kOptionKeys alone, so the keys of kReadOnlyKeys keep their stored text. It writes the
// values of the moment, which means that a fallback or correction made while reading ends up in
// the store too.
void CVelGame::WriteOptions() {
    const CGameOptions& o = m_options;
    for (const SOptionKey& k : kOptionKeys) {
        switch (k.m_kind) {
        case EKind::kInt: Write(k.m_section, k.m_key, o.*k.m_int); break;
        case EKind::kUInt: Write(k.m_section, k.m_key, int32_t(o.*k.m_uint)); break;
        case EKind::kU16: Write(k.m_section, k.m_key, o.*k.m_u16); break;
        case EKind::kU8: Write(k.m_section, k.m_key, o.*k.m_u8); break;
        // Goes through the accessor and not the row's m_int, because the store does not hold the
        // level itself.
        case EKind::kDifficulty: Write(k.m_section, k.m_key, o.GetDifficultyLevel(1)); break;
        // With memory access at 0 the member was forced to 0 when read, so writing it would
        // replace the stored level with that 0.
        case EKind::kMemoryLevel:
            // A client's gore setting is the host's to keep.
            if (o.m_nMemoryAccess != 0 && !IsClient()) Write(k.m_section, k.m_key, int32_t(o.*k.m_uint));
            break;
        case EKind::kScriptGlobal: Write(k.m_section, k.m_key, UIGetScriptGlobalInt(k.m_scriptGlobal, 0)); break;
        }
    }
}

void CVelGame::WriteMultiplayerPermissions() {
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    if (network == nullptr || !network->IsSessionActive() || !network->IsHost()) return;
    // The literal sets the length of the stored text and must have as many digits as
    // kPermissionCount: the loop fills it in place, and reading accepts no other length.
    char permissions[] = "00000000";
    for (int i = 0; i < CPlayerPermissions::kPermissionCount; ++i)
        permissions[i] = char('0' + (m_multiplayerSettings.m_defaultPermissions.m_permissions[i] != 0 ? 1 : 0));
    SetOption(kMultiplayer, "Default Permissions", permissions);
    // ReadWrittenOptions fills the same member from Force Dialog Pause, but a host saves it under
    // this key.
    Write(kMultiplayer, "Pausing Dialog", m_options.m_bForceDialogPause);
    Write(kMultiplayer, "Import Character", m_multiplayerSettings.m_nImportSetting);
}
