/*
 * Reads the settings-store values that pace and trim the game, applies difficulty and mode
 * changes, and translates numbered (id, group) options between stored members and screen units.
 * Reading and changing an option share the same lookup tables, so a plain member needs one table
 * row, while options with their own scale or side effects are handled in matching branches of
 * GetOption and ChangeOption. Difficulty changes run through SetDifficulty, which may call the two
 * mode setters, and these in turn mirror their state in global variables and messages. That
 * mirroring happens when the options object is the running game's own; a loose copy just changes
 * its members.
 */
#include "game/game_options.h"

#include <algorithm>
#include <cstdio>

#include "core/app/engine_mode.h"
#include "core/app/frame_rate.h"
#include "core/app/vastel_hollin.h"
#include "core/settings/options_store.h"
#include "game/vel_game.h"
#include "media/sound/sound_mixer.h"
#include "media/video/display_mode.h"
#include "media/video/render.h"
#include "messages/display/message_display_text.h"
#include "messages/message_router.h"
#include "messages/session/multiplayer_messages.h"
#include "messages/world/message_set_variable.h"
#include "net/multiplayer_network.h"
#include "resources/names/variable_hash.h"
#include "ui/cursor/vel_cursor.h"
#include "world/area/game_area.h"
#include "ui/script_calls/game_script_calls.h"
#include "ui/script_calls/ui_script_file.h"

bool g_bTranslucentShadows = true;
int g_nSpriteMirror = 0;

namespace {

// A round of no ticks would end every counter at once: such a value keeps the default.
int32_t ReadRoundLengthOption() {
    const int32_t standard = g_nEngineMode == 3 ? 51 : 100;
    const int value = GetOptionInt("Game Options", "Round Length", standard);
    return value > 0 ? value : standard;
}

}  // namespace

// The game's value counts once it is above 0. Until ReadRoundLength has filled it, m_nRoundLength
// is 0 and each call reads the settings store instead.
int32_t GetRoundLength() {
    const CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    if (game != nullptr && game->m_options.m_nRoundLength > 0) return game->m_options.m_nRoundLength;
    return ReadRoundLengthOption();
}

// Fixes the length for this options object: the result is above 0, so GetRoundLength stops
// consulting the store for the running game.
void CGameOptions::ReadRoundLength() { m_nRoundLength = ReadRoundLengthOption(); }

// The position in this table is the index into m_aSpeedThresholds, so both must keep the same
// order. The strings are the lookup keys themselves; a changed spelling no longer finds a value
// stored under the old one.
const char* const g_aSpeedThresholdKeys[CGameOptions::kDetailFlags] = {
    "Automated Translucent Shadows", "Automated Very Low Performance", "Automated Low Performance",
    "Automated Disable Brightest",   "Automated Limit Transparency",   "Automated Diable Casting Glows",
    "Automated Disable VEFVidCells", "Automated Mid Level Brighten",   "Automated High Level Brighten",
    "Automated Foot Steps",          "Automated Attack Sounds",        "Automated 3D Animations",
    "Automated Disable VVC Sounds",  "Automated Faster Blur"};

void CGameOptions::ReadWorldOptions() {
    constexpr const char* kSection = "Game Options";
    m_bAutomatedSpeedAdjustment = GetOptionInt(kSection, "Automated Speed Adjustment", 0);
    // A fresh object supplies the fallback thresholds, so a missing key gives the declared default
    // and not whatever this object held from an earlier read.
    const CGameOptions defaults;
    for (int i = 0; i < kDetailFlags; ++i)
        m_aSpeedThresholds[i] = GetOptionInt(kSection, g_aSpeedThresholdKeys[i], defaults.m_aSpeedThresholds[i]);
    m_bDisableDisplayText = GetOptionInt(kSection, "Disable Display Text", 0);
    m_nSpeedFightingThreshold = GetOptionInt(kSection, "Super Atomic Speed Fighting Action", 0);
}

// A logical width of 2048 gives 0.5 with game-world scaling on, and a height of 960 gives 0.5 with
// it off. A size still at 0 gives 1, which avoids a division by zero.
float CGameOptions::GetUIScaleFactor() const {
    if (m_bGameworldScaling) return g_nLogicalWidth != 0 ? 1024.0f / float(g_nLogicalWidth) : 1.0f;
    return g_nLogicalHeight != 0 ? 480.0f / float(g_nLogicalHeight) : 1.0f;
}

namespace {

// What one difficulty kind stands for: the values stored in the options, the two modes it asks for
// and the key of its label.
struct SDifficultyKind {
    int32_t m_nMultiplier;
    int32_t m_nLevel;
    int32_t m_bStory;
    int32_t m_bLegacy;
    const char* m_szLabel;
};
// Row kind - 1 belongs to kind 1-7. Kinds 1 and 2 share multiplier -50 and level 1 and differ in
// the story flag; kinds 6 and 7 share 100 and 5 and differ in the legacy flag. Neither multiplier
// nor level therefore identifies a kind.
constexpr SDifficultyKind kDifficultyKinds[7] = {
    {-50, 1, 1, 0, "DIFFICULTY_LABEL_STORYMODE_MIXED"}, {-50, 1, 0, 0, "DIFFICULTY_LABEL_EASY_MIXED"},
    {-25, 2, 0, 0, "DIFFICULTY_LABEL_NORMAL_MIXED"},    {0, 3, 0, 0, "DIFFICULTY_LABEL_CORERULES_MIXED"},
    {50, 4, 0, 0, "DIFFICULTY_LABEL_HARD_MIXED"},       {100, 5, 0, 0, "DIFFICULTY_LABEL_INSANE_MIXED"},
    {100, 5, 0, 1, "DIFFICULTY_LABEL_LEGACYOFZULAR_MIXED"},
};

// The name and text colour of the difficulty notice.
constexpr uint32_t kDifficultyNoticeColour = 0xBED7D7;

// The game whose options these are; none for a loose copy.
CVelGame* OwningGame(const CGameOptions* options) {
    // Ownership is decided by address, not by content: a copy with equal values is still a loose
    // copy. A non-null result also proves that g_pVastelHollin is set, which the senders below
    // rely on.
    CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    return game != nullptr && &game->m_options == options ? game : nullptr;
}

bool IsSessionHost() {
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    return network != nullptr && network->IsSessionActive() && network->IsHost();
}

// The notice of a changed difficulty to every player, as its label reads.
void AnnounceDifficulty(const CTextString& label) {
    // Uses g_pVastelHollin without a test, so a caller must first have got a game from OwningGame.
    const CTextString name = FetchString(kTextDifficultyNotice);
    g_pVastelHollin->GetMessageRouter().SendMessage(
        new CMessageDisplayText(name, label, kDifficultyNoticeColour, kDifficultyNoticeColour, kTextDifficultyNotice,
                                -1, -1),
        false);
}

// A global variable of the game, created when missing, and its change to every other player.
void SetGlobalAndSend(CVelGame& game, const char* name, int32_t value) {
    // The local variable is set with or without a session; the message goes out just while one is
    // active. It carries the value alone, so the local write has to be made here.
    if (game.m_globalVariables) game.m_globalVariables->SetInt(name, value);
    if (!IsApplicationSessionActive()) return;
    const int32_t leader = game.GetLeaderId();
    g_pVastelHollin->GetMessageRouter().SendMessage(
        new CMessageSetVariable(CTextString(name), CTextString("GLOBAL"), value, 0, leader, leader), false);
}

}  // namespace

// A kind outside 1-7 skips the table and re-applies what is stored: the notice if the multiplier
// moved, the host's settings message and the forcing by the modes.
void CGameOptions::SetDifficulty(int kind, int setModes) {
    if (kind >= 1 && kind <= 7) {
        const SDifficultyKind& k = kDifficultyKinds[kind - 1];
        m_nDifficultyMultiplier = k.m_nMultiplier;
        m_nDifficultyLevel = k.m_nLevel;
        m_sDifficultyLabel = CTextString(UICallScriptText("t", k.m_szLabel).c_str());
        // While legacy mode is on, a kind changes neither mode, so picking kind 2 then stores
        // level 1 but does not switch legacy mode off.
        if (setModes != 0 && m_bNightmareMode == 0) {
            SetStoryMode(k.m_bStory);
            SetLegacyMode(k.m_bLegacy);
        }
    }
    CVelGame* game = OwningGame(this);
    // m_nMPDifficultyMultiplier remembers the multiplier last handled here, so repeating a kind
    // sends no second notice. Going from kind 2 to kind 1 keeps -50 and is silent here as well;
    // SetStoryMode sends its own notice when the mode switches on.
    if (m_nDifficultyMultiplier != m_nMPDifficultyMultiplier) {
        if (game != nullptr && IsSessionHost()) AnnounceDifficulty(m_sDifficultyLabel);
        m_nMPDifficultyMultiplier = m_nDifficultyMultiplier;
    }
    // A re-application without a kind keeps the stored kind rather than recording none.
    if (game != nullptr && kind >= 1 && kind <= 7) SetGlobalAndSend(*game, "GameDifficulty", kind);
    if (game != nullptr && IsSessionHost()) g_pVastelHollin->GetMultiplayerMessages().SendMultiplayerSettings(CTextString());
    // Kind 4 stores 0, which story mode turns into -50. The legacy test comes second, so with both
    // modes on the multiplier ends at 100; swapping the two lines would make it -50.
    if (m_bStoryMode) m_nDifficultyMultiplier = -50;
    if (m_bNightmareMode) m_nDifficultyMultiplier = 100;
}

// The old value is kept to tell a real switch-on from a repeat: the host announces story mode only
// when it goes from off to on. The multiplier and the stored level are left alone; SetDifficulty
// is what forces the multiplier.
void CGameOptions::SetStoryMode(int flag) {
    const int32_t old = m_bStoryMode;
    m_bStoryMode = flag != 0 ? 1 : 0;
    CVelGame* game = OwningGame(this);
    if (game == nullptr) return;
    if (IsSessionHost()) g_pVastelHollin->GetMultiplayerMessages().SendGameOptionFlags(CTextString());
    SetGlobalAndSend(*game, "QF_STORY_MODE", m_bStoryMode);
    if (IsSessionHost() && m_bStoryMode && !old)
        AnnounceDifficulty(CTextString(UICallScriptText("t", kDifficultyKinds[0].m_szLabel).c_str()));
}

// The mode lives in m_bNightmareMode and is mirrored in "QF_NIGHTMARE_MODE". Unlike SetStoryMode
// it sends no difficulty notice.
void CGameOptions::SetLegacyMode(int flag) {
    m_bNightmareMode = flag != 0 ? 1 : 0;
    CVelGame* game = OwningGame(this);
    if (game == nullptr) return;
    if (IsSessionHost()) g_pVastelHollin->GetMultiplayerMessages().SendGameOptionFlags(CTextString());
    SetGlobalAndSend(*game, "QF_NIGHTMARE_MODE", m_bNightmareMode);
}

int32_t CGameOptions::GetTouchZoomBonus() const {
    return g_pVastelHollin != nullptr && g_pVastelHollin->IsTouchUI() ? 50 : 0;
}

// Without an application or a display mode the answer is false.
bool CGameOptions::IsFullScreen() const {
    const CDisplayMode* display = g_pVastelHollin != nullptr ? g_pVastelHollin->GetDisplayMode() : nullptr;
    return display != nullptr && display->IsFullScreen();
}

namespace {

// A volume's 0..100 on the options screens' 0..39 slider: any sound at all shows at least 1.
int32_t VolumeToSlider(int64_t member, int64_t full = 100) {
    // The added 1 makes up for truncation in both directions. Slider 16 is stored as 16 * 100 / 39
    // = 41, and 41 * 39 / 100 = 15, plus 1, reads back as 16. A full 100 would give 40, hence the
    // cap at 39.
    const int64_t slider = member * 39 / full + (member != 0 ? 1 : 0);
    return int32_t(slider > 39 ? 39 : slider);
}

// A slider value a script passes, inside what the slider can show.
int64_t SliderValue(int32_t value, int32_t highest) { return std::clamp<int64_t>(value, 0, highest); }

// The UI zoom's seven steps, percent.
constexpr int32_t kTouchZoomSteps[7] = {100, 115, 130, 145, 160, 175, 190};
constexpr int32_t kZoomSteps[7] = {87, 96, 105, 114, 123, 132, 140};

// Picked anew at each call, so the same step means a different zoom with the touch interface: step
// 3 is 145 there and 114 otherwise.
const int32_t* ZoomSteps() {
    return g_pVastelHollin != nullptr && g_pVastelHollin->IsTouchUI() ? kTouchZoomSteps : kZoomSteps;
}

// One bit of a bit set by option id.
struct SOptionBit {
    int32_t m_nGroup;
    int32_t m_nId;
    uint32_t CGameOptions::* m_member;
    uint32_t m_bit;
};
// The bits do not follow the ids, so a bit cannot be computed from its id: in group 9, id 14 is
// 0x20 and id 15 is 0x10. With the default m_nEffectTextLevel of 62 (0x3E), id 10 reads 0 and ids
// 11-15 read 1. Bits without a row stay untouched by ChangeOption.
constexpr SOptionBit kOptionBits[] = {
    {9, 10, &CGameOptions::m_nEffectTextLevel, 0x01},  {9, 11, &CGameOptions::m_nEffectTextLevel, 0x02},
    {9, 12, &CGameOptions::m_nEffectTextLevel, 0x04},  {9, 13, &CGameOptions::m_nEffectTextLevel, 0x08},
    {9, 14, &CGameOptions::m_nEffectTextLevel, 0x20},  {9, 15, &CGameOptions::m_nEffectTextLevel, 0x10},
    {10, 1, &CGameOptions::m_nAutoPauseState, 0x004},  {10, 2, &CGameOptions::m_nAutoPauseState, 0x008},
    {10, 3, &CGameOptions::m_nAutoPauseState, 0x010},  {10, 4, &CGameOptions::m_nAutoPauseState, 0x002},
    {10, 5, &CGameOptions::m_nAutoPauseState, 0x001},  {10, 13, &CGameOptions::m_nAutoPauseState, 0x020},
    {10, 25, &CGameOptions::m_nAutoPauseState, 0x040}, {10, 26, &CGameOptions::m_nAutoPauseState, 0x080},
    {10, 31, &CGameOptions::m_nAutoPauseState, 0x200}, {10, 34, &CGameOptions::m_nAutoPauseState, 0x400},
};

const SOptionBit* FindOptionBit(int32_t id, int32_t group) {
    for (const SOptionBit& b : kOptionBits)
        if (b.m_nGroup == group && b.m_nId == id) return &b;
    return nullptr;
}

// A member an option reads as it stands and writes as a flag (0 or 1) or as the value.
template <class T>
struct SOptionMember {
    int32_t m_nGroup;
    int32_t m_nId;
    T CGameOptions::* m_member;
    bool m_bFlag;
};
using O = CGameOptions;
// Signed and unsigned members need separate tables because a pointer to member carries the
// member's type. Rows marked false take the value unchecked, without a clamp.
constexpr SOptionMember<int32_t> kSignedMembers[] = {
    {6, 13, &O::m_bHardwareMouseCursor, true},  {6, 14, &O::m_bScaleUI, true},
    {6, 15, &O::m_bUseSpriteOutlines, true},    {6, 36, &O::m_bZoomLock, true},
    {6, 53, &O::m_bShowCharacterHP, true},      {6, 65, &O::m_nCombatUI, false},
    {6, 66, &O::m_bGreyscaleOnPause, true},     {6, 67, &O::m_bUseCharacterHighlights, true},
    {6, 68, &O::m_nBackend, true},              {6, 69, &O::m_bShowBlackSpace, true},
    {6, 70, &O::m_bUseLinearScaling, true},     {6, 72, &O::m_nBrightnessCorrection, false},
    {6, 74, &O::m_bGameworldScaling, true},     {6, 75, &O::m_bUseTouchActionbar, true},
    {8, 47, &O::m_bWeatherEnabled, true},       {8, 50, &O::m_bRestHealParty, true},
    {8, 55, &O::m_bMaximumHP, true},            {8, 57, &O::m_b3EThiefSneakAttack, true},
    {8, 60, &O::m_bCloudSavesEnabled, false},   {8, 64, &O::m_bSuppressExtraDifficultyDamage, false},
    {8, 66, &O::m_bRenderExploredMap, true},    {8, 67, &O::m_bEnableChatMenu, true},
    {8, 68, &O::m_bRangedWeaponSwitching, false}, {8, 69, &O::m_bAlwaysRun, true},
    {8, 70, &O::m_bSmoothAreaTransitions, true}, {8, 72, &O::m_bShowEnemyHealthStatus, true},
    {9, 38, &O::m_bColorCircles, true},         {9, 41, &O::m_bOverConfirmEverything, true},
    {9, 43, &O::m_bDisableCosmeticAttacks, true}, {9, 44, &O::m_bJournalPopups, true},
    {9, 45, &O::m_bClassicSelectionCircles, true},
};
constexpr SOptionMember<uint32_t> kUnsignedMembers[] = {
    {6, 52, &O::m_bAlwaysDither, true}, {7, 5, &O::m_displayVerbalText, true}, {7, 6, &O::m_nAttackSounds, true},
    {7, 7, &O::m_soundFootStepsOn, true}, {8, 42, &O::m_bInfravision, true}, {10, 37, &O::m_bAutoPauseCenter, true},
};

template <class T, size_t N>
const SOptionMember<T>* FindMember(const SOptionMember<T> (&table)[N], int32_t id, int32_t group) {
    for (const SOptionMember<T>& m : table)
        if (m.m_nGroup == group && m.m_nId == id) return &m;
    return nullptr;
}

// The template parameter O hides the alias above and is deduced as const or not, so GetOption
// receives a read-only pointer and ChangeOption a writable one from the same list. Null means that
// the pair is no volume.
template <class O>
auto FindVolume(O& o, int32_t id, int32_t group) -> decltype(&o.m_nVolumeAmbients) {
    if (group != 7) return nullptr;
    switch (id) {
    case 1: return &o.m_nVolumeAmbients;
    case 2: return &o.m_soundFXVolume;
    case 3: return &o.m_soundDialogVolume;
    case 4: return &o.m_soundMusicVolume;
    case 22: return &o.m_soundMovieVolume;
    default: return nullptr;
    }
}

}  // namespace

// The first lookup that knows the pair answers. Scaled values are converted to screen units here,
// and a change to such a formula needs its counterpart in ChangeOption changed too.
int32_t CGameOptions::GetOption(int32_t id, int32_t group) const {
    if (const int32_t* volume = FindVolume(*this, id, group)) return VolumeToSlider(*volume);
    if (const auto* m = FindMember(kSignedMembers, id, group)) return this->*m->m_member;
    if (const auto* m = FindMember(kUnsignedMembers, id, group)) return int32_t(this->*m->m_member);
    if (const SOptionBit* b = FindOptionBit(id, group)) return (this->*b->m_member & b->m_bit) != 0 ? 1 : 0;
    // Three ids act as one choice, with 8, 9 and 10 standing for the stored 3, 2 and 1. The
    // default of 2 makes id 9 read 1 and the other two 0. Ids 58-60 below work the same way.
    if (group == 7 && id >= 8 && id <= 10) return m_nCommandSoundsFrequency == uint32_t(11 - id) ? 1 : 0;
    if (group == 7 && id >= 58 && id <= 60) return m_nSelectionSoundsFrequency == 61 - id ? 1 : 0;
    // The stored feedback levels are one above the screen's: the default 5 reads as 4.
    if ((group == 8 || group == 9) && id == 8) return int32_t(m_guiFeedBackLevel) - 1;
    if ((group == 8 || group == 9) && id == 9) return m_nLocatorFeedbackLevel - 1;
    if (group == 6) {
        switch (id) {
        case 9: return IsFullScreen() ? 1 : 0;
        case 22: {
            const int32_t* steps = ZoomSteps();
            for (int32_t step = 0; step < 7; ++step)
                if (steps[step] == m_nZoom) return step;
            // A stored zoom that is no step of the current table shows as the middle one.
            return 3;
        }
        case 23: return int32_t(m_fSpriteBlur * 10.0f);
        // A gamma of 100 reads as 4, and ChangeOption turns 4 back into (4 + 6) * 10 = 100.
        case 71: return (m_nGamma - 60) / 10;
        case 73: return m_bUseDoubleSizeCursors;
        default: break;
        }
    }
    if (group == 8) {
        switch (id) {
        case 1: return VolumeToSlider(m_toolTips, 99);
        case 2: return int32_t(std::clamp<uint32_t>(m_scrollSpeed / 2, 0, 80));
        // The default 36 gives 18 * 39 / 132 = 5. Widening before the subtraction makes an amount
        // below 18 negative instead of letting the unsigned value wrap.
        case 3: return int32_t((int64_t(m_nKeyBoardScrollAmount) - 18) * 39 / 132);
        case 12: return m_nDifficultyLevel - 1;
        case 19: return int32_t(m_gore);
        case 59: return m_bNightmareMode;
        case 65: return m_bStoryMode != 0 ? 1 : 0;
        // Rates of 30, 40 and 50 read as 0, 1 and 2; anything higher also shows as 2.
        case 71: return std::clamp(int32_t(g_nFrameRate) / 10 - 3, 0, 2);
        default: break;
        }
    }
    return id;
}

// The first match handles the change and returns. For a loose copy, game is null, so volumes are
// not applied and the view is not moved. Settings-store writes, brightness, gamma, blur, cursor,
// full screen and frame rate still act on the whole process, whichever object is changed.
void CGameOptions::ChangeOption(int32_t id, int32_t value, int32_t group) {
    const int32_t flag = value != 0 ? 1 : 0;
    CVelGame* game = OwningGame(this);
    if (int32_t* volume = FindVolume(*this, id, group)) {
        *volume = int32_t(SliderValue(value, 39) * 100 / 39);
        CSoundMixer* mixer = g_pVastelHollin != nullptr ? g_pVastelHollin->GetSoundMixer() : nullptr;
        // The movie volume (id 22) is stored without touching the mixer.
        if (id != 22 && game != nullptr && mixer != nullptr) game->ApplyVolumes(*mixer, 1.0f);
        return;
    }
    if (const auto* m = FindMember(kSignedMembers, id, group)) {
        this->*m->m_member = m->m_bFlag ? flag : value;
        if (group == 6 && id == 14) SetOption("Graphics", "Scale UI", flag ? "1" : "0");
        // Limiting this to group 6 is what keeps the id tests below right: id 69 is also a group 8
        // option, which must not move the view.
        CGameArea* visible = game != nullptr && group == 6 ? game->GetVisibleArea() : nullptr;
        // The lock holds the view at the UI scale's zoom; unlocked, the player's zoom comes back.
        if (visible != nullptr && id == 36) {
            if (flag) visible->m_cViewport.ApplyZoomLock();
            else visible->m_cViewport.EnableUserZoom(true);
        }
        // The space beyond the area's edge changes where the view may stand.
        if (visible != nullptr && id == 69) {
            const CPosition at = visible->m_cViewport.GetViewPosition();
            visible->m_cViewport.SetViewPosition(at.x, at.y, false);
        }
        // The member keeps the whole value, while the display receives its low 8 bits.
        if (group == 6 && id == 72 && g_pVastelHollin != nullptr && g_pVastelHollin->GetDisplayMode() != nullptr)
            g_pVastelHollin->GetDisplayMode()->SetBrightnessCorrection(uint8_t(value));
        if (group == 8 && id == 60) {
            // Option 60 is stored as a number, not as a flag, so it is written out in full. The
            // longest int takes 11 characters and the terminator, which fits in 16.
            char text[16];
            std::snprintf(text, sizeof text, "%d", value);
            SetOption("Program Options", "Cloud Saves Enabled", text);
        }
        if (group == 8 && id == 67)
            UIRunScriptText(flag ? "Velmora_SetOverlay('MP_CHAT_OVERLAY')" : "Velmora_SetOverlay(nil)");
        return;
    }
    if (const auto* m = FindMember(kUnsignedMembers, id, group)) {
        // m_bFlag is not consulted because all rows of the unsigned table are flags.
        this->*m->m_member = uint32_t(flag);
        return;
    }
    if (const SOptionBit* b = FindOptionBit(id, group)) {
        // The other bits of the set survive: clearing id 11 (0x02) of group 9 takes 62 to 60.
        if (value != 0) this->*b->m_member |= b->m_bit;
        else this->*b->m_member &= ~b->m_bit;
        return;
    }
    // The id alone makes the choice and value is ignored. Id 8 stores 3, after which GetOption
    // reads ids 9 and 10 as 0.
    if (group == 7 && id >= 8 && id <= 10) {
        m_nCommandSoundsFrequency = uint32_t(11 - id);
        return;
    }
    if (group == 7 && id >= 58 && id <= 60) {
        m_nSelectionSoundsFrequency = 61 - id;
        return;
    }
    if (group == 9 && id == 8) {
        m_guiFeedBackLevel = uint32_t(value + 1);
        return;
    }
    if (group == 9 && id == 9) {
        m_nLocatorFeedbackLevel = value + 1;
        return;
    }
    if (group == 6) {
        switch (id) {
        case 9:
            // The application offers a toggle, so it is called only when the wanted state differs;
            // otherwise setting the same state twice would switch back.
            if ((flag != 0) != IsFullScreen() && g_pVastelHollin != nullptr) g_pVastelHollin->ToggleFullScreen();
            break;
        // The clamp to 0-6 keeps the index inside the seven steps whatever a script passes.
        case 22: m_nZoom = ZoomSteps()[SliderValue(value, 6)]; break;
        case 23:
            m_fSpriteBlur = float(value) * 0.1f;
            RenderSetSpriteBlur(m_fSpriteBlur);
            break;
        case 71:
            // The sum is widened first, so a huge value cannot overflow the addition. The display
            // takes the gamma as a factor: 100 becomes 1.0.
            m_nGamma = int32_t((int64_t(value) + 6) * 10);
            if (g_pVastelHollin != nullptr && g_pVastelHollin->GetDisplayMode() != nullptr)
                g_pVastelHollin->GetDisplayMode()->SetGamma(float(m_nGamma) / 100.0f);
            break;
        case 73:
            // Without support for the large cursor the member stays as it was too, so the option
            // goes on reading its old value.
            if (g_pVastelHollin == nullptr || !g_pVastelHollin->SupportsDblSizeCursor()) break;
            m_bUseDoubleSizeCursors = flag;
            if (CVelCursor* cursor = g_pVastelHollin->GetCursor()) cursor->SetDoubleSize(flag != 0);
            break;
        default: break;
        }
        return;
    }
    // The ids below belong to group 8; the same ids in another group must not reach them.
    if (group != 8) return;
    switch (id) {
    case 1: m_toolTips = int32_t(SliderValue(value, 39) * 99 / 39); break;
    case 2: m_scrollSpeed = uint32_t(SliderValue(value, 80) * 2); break;
    // Position 5 gives 6 * 132 / 40 + 18 = 37, which reads back as 5. The ends are 21 for position
    // 0 and 150 for position 39, so the keys never scroll at 0 through this option.
    case 3: m_nKeyBoardScrollAmount = uint32_t((SliderValue(value, 39) + 1) * 132 / 40 + 18); break;
    case 12:
        // value + 1 is a difficulty kind, not a level: value 3 is kind 4, which stores level 3. A
        // client's own game ignores the change, while a loose copy accepts it.
        if (game == nullptr || !game->IsClient()) SetDifficulty(value + 1, 1);
        break;
    case 19:
        // With m_nMemoryAccess at 0 the stored m_gore is frozen and the change is dropped.
        if (m_nMemoryAccess != 0) m_gore = uint32_t(flag);
        break;
    case 59:
        SetLegacyMode(flag);
        // Switching the mode off does not bring the former level back; the stored level stays 5
        // until another kind is set.
        if (flag) m_nDifficultyLevel = 5;
        break;
    case 65:
        if (game == nullptr || !game->IsClient()) SetStoryMode(flag);
        break;
    // Positions 0, 1 and 2 set 30, 40 and 50. This is the process-wide rate, not a member of the
    // options.
    case 71: g_nFrameRate = unsigned(std::max<int64_t>((SliderValue(value, 2) + 3) * 10, 30)); break;
    default: break;
    }
}
