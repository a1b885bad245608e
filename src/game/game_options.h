#pragma once

#include <cstdint>

// Process-wide drawing switches that the options set: translucent shadows and sprite mirroring.
extern bool g_bTranslucentShadows;
extern int g_nSpriteMirror;

// The game's option block: the options the application applies at start and the ones the game's
// own code reads. Defaults are those of the option readers.
struct CGameOptions {
    int32_t m_nTooltips = 0;
    int32_t m_bTranslucentShadows = 1;
    int32_t m_nZoom = 114;
    int32_t m_nGamma = 100;
    float m_fSpriteBlur = 5.0f;
    int32_t m_nBrightnessCorrection = 0;
    int32_t m_nStringBuffer = 512;
    int32_t m_nSpriteMirror = 0;
    int32_t m_nVolumeMovie = 90;
    int32_t m_nVolumeMusic = 40;
    int32_t m_nVolumeVoices = 100;
    int32_t m_nVolumeAmbients = 40;
    int32_t m_nVolumeSFX = 80;
    int32_t m_bDebugMode = 0;
    int32_t m_bDeveloperMode = 0;
    int32_t m_bUIEditMode = 0;
    int32_t m_bCloudSavesEnabled = 0;
    int32_t m_bNeverShowNuisanceYEL = 0;
    int32_t m_nActiveCampaign = 0;
    int32_t m_bNeverShowNuisanceQRM = 0;
    int32_t m_bUseDoubleSizeCursors = 0;
    int32_t m_bSynchronizedAIUpdates = 1;
    int32_t m_bEnvironmentalAudio = 1;
    int32_t m_bHotkeysOnToolTips = 1;
    // "Game Options".
    int32_t m_nBoredTime = 3000;
    int32_t m_nAutoPauseState = 0;
    int32_t m_bAutoPauseCenter = 1;
    int32_t m_bWeatherEnabled = 1;
    int32_t m_nTutorialState = 1;
    // The automatic detail reduction: on or off, and the frame-rate percentages below which each
    // of the game's detail flags takes its reduced value.
    static constexpr int kDetailFlags = 14;
    int32_t m_bAutomatedSpeedAdjustment = 0;
    int32_t m_aSpeedThresholds[kDetailFlags] = {50, 30, 60, 40, 40, 40, 30, 60, 80, 70, 50, 80, 60, 70};

    // Reads the options above from the settings store.
    void ReadWorldOptions();
};

// The keys of the detail thresholds, by flag.
extern const char* const g_aSpeedThresholdKeys[CGameOptions::kDetailFlags];
