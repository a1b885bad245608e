#include "game/game_options.h"

#include "core/settings/options_store.h"

bool g_bTranslucentShadows = true;
int g_nSpriteMirror = 0;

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
}
