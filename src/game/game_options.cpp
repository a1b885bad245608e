#include "game/game_options.h"

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "core/settings/options_store.h"
#include "game/vel_game.h"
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
}

float CGameOptions::GetUIScaleFactor() const {
    if (m_bGameworldScaling) return g_nLogicalWidth != 0 ? 1024.0f / float(g_nLogicalWidth) : 1.0f;
    return g_nLogicalHeight != 0 ? 480.0f / float(g_nLogicalHeight) : 1.0f;
}

void CGameOptions::SetDifficulty(int kind) {
    static constexpr int32_t kMultipliers[7] = {-50, -50, -25, 0, 50, 100, 100};
    if (kind >= 1 && kind <= 7) m_nDifficultyMultiplier = kMultipliers[kind - 1];
}
