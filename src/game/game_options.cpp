#include "game/game_options.h"

#include <algorithm>

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "core/settings/options_store.h"
#include "game/vel_game.h"
#include "media/sound/sound_mixer.h"
#include "media/video/display_mode.h"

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

int32_t GetRoundLength() {
    const CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    if (game != nullptr && game->m_options.m_nRoundLength > 0) return game->m_options.m_nRoundLength;
    return ReadRoundLengthOption();
}

void CGameOptions::ReadRoundLength() { m_nRoundLength = ReadRoundLengthOption(); }

const char* const g_aSpeedThresholdKeys[CGameOptions::kDetailFlags] = {
    "Automated Translucent Shadows", "Automated Very Low Performance", "Automated Low Performance",
    "Automated Disable Brightest",   "Automated Limit Transparency",   "Automated Diable Casting Glows",
    "Automated Disable VEFVidCells", "Automated Mid Level Brighten",   "Automated High Level Brighten",
    "Automated Foot Steps",          "Automated Attack Sounds",        "Automated 3D Animations",
    "Automated Disable VVC Sounds",  "Automated Faster Blur"};

void CGameOptions::ReadWorldOptions() {
    constexpr const char* kSection = "Game Options";
    m_bAutomatedSpeedAdjustment = GetOptionInt(kSection, "Automated Speed Adjustment", 0);
    const CGameOptions defaults;
    for (int i = 0; i < kDetailFlags; ++i)
        m_aSpeedThresholds[i] = GetOptionInt(kSection, g_aSpeedThresholdKeys[i], defaults.m_aSpeedThresholds[i]);
    m_bDisableDisplayText = GetOptionInt(kSection, "Disable Display Text", 0);
    m_nSpeedFightingThreshold = GetOptionInt(kSection, "Super Atomic Speed Fighting Action", 0);
}

float CGameOptions::GetUIScaleFactor() const {
    if (m_bGameworldScaling) return g_nLogicalWidth != 0 ? 1024.0f / float(g_nLogicalWidth) : 1.0f;
    return g_nLogicalHeight != 0 ? 480.0f / float(g_nLogicalHeight) : 1.0f;
}

void CGameOptions::SetDifficulty(int kind) {
    static constexpr int32_t kMultipliers[7] = {-50, -50, -25, 0, 50, 100, 100};
    if (kind >= 1 && kind <= 7) m_nDifficultyMultiplier = kMultipliers[kind - 1];
}

namespace {

// A volume's 0..100 on the options screens' 0..39 slider: any sound at all shows at least 1.
int32_t VolumeToSlider(int64_t member) {
    const int64_t slider = member * 39 / 100 + (member != 0 ? 1 : 0);
    return int32_t(slider > 39 ? 39 : slider);
}

// One bit of a bit set by option id.
struct SOptionBit {
    int32_t m_nGroup;
    int32_t m_nId;
    uint32_t CGameOptions::* m_member;
    uint32_t m_bit;
};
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

// The volumes (group 7), the flags and speeds of the game page (8) and the feedback (9) and
// auto-pause (10) bits; the display page and the difficulty come with their screens.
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

template <class O>
auto FindFlag(O& o, int32_t id, int32_t group) -> decltype(&o.m_bWeatherEnabled) {
    if (group == 8) {
        switch (id) {
        case 47: return &o.m_bWeatherEnabled;
        case 50: return &o.m_bRestHealParty;
        case 69: return &o.m_bAlwaysRun;
        case 70: return &o.m_bSmoothAreaTransitions;
        case 72: return &o.m_bShowEnemyHealthStatus;
        default: return nullptr;
        }
    }
    return nullptr;
}

template <class O>
auto FindUnsignedFlag(O& o, int32_t id, int32_t group) -> decltype(&o.m_bInfravision) {
    if (group == 7 && id == 5) return &o.m_displayVerbalText;
    if (group == 7 && id == 6) return &o.m_nAttackSounds;
    if (group == 7 && id == 7) return &o.m_soundFootStepsOn;
    if (group == 8 && id == 42) return &o.m_bInfravision;
    if (group == 10 && id == 37) return &o.m_bAutoPauseCenter;
    return nullptr;
}

}  // namespace

int32_t CGameOptions::GetOption(int32_t id, int32_t group) const {
    if (const int32_t* volume = FindVolume(*this, id, group)) return VolumeToSlider(*volume);
    if (const int32_t* flag = FindFlag(*this, id, group)) return *flag;
    if (const uint32_t* flag = FindUnsignedFlag(*this, id, group)) return int32_t(*flag);
    if (const SOptionBit* b = FindOptionBit(id, group)) return (this->*b->m_member & b->m_bit) != 0 ? 1 : 0;
    if (group == 7 && id >= 8 && id <= 10) return m_nCommandSoundsFrequency == uint32_t(11 - id) ? 1 : 0;
    if (group == 8) {
        switch (id) {
        case 1: {
            const int64_t member = int64_t(m_toolTips) * 39 / 99 + (m_toolTips != 0 ? 1 : 0);
            return int32_t(member > 39 ? 39 : member);
        }
        case 2: return int32_t(std::clamp<uint32_t>(m_scrollSpeed / 2, 0, 80));
        case 3: return int32_t((int64_t(m_nKeyBoardScrollAmount) - 18) * 39 / 132);
        case 19: return int32_t(m_gore);
        default: break;
        }
    }
    return id;
}

void CGameOptions::ChangeOption(int32_t id, int32_t value, int32_t group) {
    if (int32_t* volume = FindVolume(*this, id, group)) {
        *volume = int32_t(int64_t(value) * 100 / 39);
        CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
        CSoundMixer* mixer = g_pVastelHollin != nullptr ? g_pVastelHollin->GetSoundMixer() : nullptr;
        if (id != 22 && game != nullptr && mixer != nullptr && &game->m_options == this) game->ApplyVolumes(*mixer, 1.0f);
        return;
    }
    if (int32_t* flag = FindFlag(*this, id, group)) {
        *flag = value != 0 ? 1 : 0;
        return;
    }
    if (uint32_t* flag = FindUnsignedFlag(*this, id, group)) {
        *flag = value != 0 ? 1 : 0;
        return;
    }
    if (const SOptionBit* b = FindOptionBit(id, group)) {
        if (value != 0) this->*b->m_member |= b->m_bit;
        else this->*b->m_member &= ~b->m_bit;
        return;
    }
    if (group == 7 && id >= 8 && id <= 10) {
        m_nCommandSoundsFrequency = uint32_t(11 - id);
        return;
    }
    if (group != 8) return;
    switch (id) {
    case 1: m_toolTips = int32_t(int64_t(value) * 99 / 39); break;
    case 2: m_scrollSpeed = uint32_t(value > 0 ? int64_t(value) * 2 : 0); break;
    case 3: m_nKeyBoardScrollAmount = uint32_t((int64_t(value) + 1) * 132 / 40 + 18); break;
    case 19:
        if (m_nMemoryAccess != 0) m_gore = value != 0 ? 1 : 0;
        break;
    default: break;
    }
}
