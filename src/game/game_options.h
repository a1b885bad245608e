#pragma once

#include <cstdint>

#include "core/types/text_string.h"

// Process-wide drawing switches that the options set: translucent shadows and sprite mirroring.
extern bool g_bTranslucentShadows;
extern int g_nSpriteMirror;

// The combat round in ticks that every round counter reads: the running game's value (its options'
// m_nRoundLength); without a game the option "Round Length" of "Game Options" as it stands.
int32_t GetRoundLength();

// The engine string that names a changed difficulty to every player.
inline constexpr int32_t kTextDifficultyNotice = 0xF00000 + 1880;

// The game's option block: the options the application applies at start and the ones the game's
// own code reads. Defaults are those of the option readers.
struct CGameOptions {
    int32_t m_toolTips = 0;
    int32_t m_graphicsTranslucentShadows = 1;
    int32_t m_nZoom = 114;
    int32_t m_nGamma = 100;
    float m_fSpriteBlur = 5.0f;
    int32_t m_nBrightnessCorrection = 0;
    int32_t m_nStringBuffer = 512;
    int32_t m_nSpriteMirror = 0;
    int32_t m_soundMovieVolume = 90;
    int32_t m_soundMusicVolume = 40;
    int32_t m_soundDialogVolume = 100;
    int32_t m_nVolumeAmbients = 40;
    int32_t m_soundFXVolume = 80;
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
    // "Round Length" of "Game Options", read once when the options load: 51 in engine mode 3,
    // else 100; 0 before.
    int32_t m_nRoundLength = 0;
    void ReadRoundLength();

    // What the option writer stores back. Members the scripts know carry their script names.
    uint32_t m_soundFootStepsOn = 1;
    // "Disable Foot Steps During Combat", and the footstep permission the speed adjustment takes
    // away at run time.
    int32_t m_bDisableFootStepsDuringCombat = 0;
    int32_t m_bFootStepsAllowed = 1;
    bool FootstepsEnabled() const { return m_soundFootStepsOn != 0 && m_bFootStepsAllowed != 0; }
    uint32_t m_gore = 1;
    // Whether "Memory Level" is read and written at all.
    int32_t m_nMemoryAccess = 1;
    uint32_t m_scrollSpeed = 40;
    uint32_t m_guiFeedBackLevel = 5;
    int32_t m_nLocatorFeedbackLevel = 3;
    uint32_t m_nBoredTime = 3000;
    uint32_t m_bAlwaysDither = 1;
    uint32_t m_displayVerbalText = 1;
    uint32_t m_nKeyBoardScrollAmount = 36;
    uint32_t m_nCommandSoundsFrequency = 2;
    int32_t m_nSelectionSoundsFrequency = 3;
    uint32_t m_nEffectTextLevel = 62;
    uint32_t m_bInfravision = 0;
    int32_t m_bWeatherEnabled = 1;
    int32_t m_nCombatUI = 0;
    int32_t m_bAlwaysRun = 0;
    uint32_t m_nTutorialState = 1;
    uint32_t m_nAttackSounds = 1;
    uint32_t m_nAutoPauseState = 0;
    uint32_t m_bAutoPauseCenter = 1;
    // The pause text carries the game time.
    int32_t m_bShowDateOnPause = 0;
    // The difficulty level 1-5 ("Difficulty Level").
    int32_t m_nDifficultyLevel = 3;
    int32_t m_bSuppressExtraDifficultyDamage = 0;
    int32_t m_bNoDifficultyXPBonus = 0;
    uint32_t m_bStupidQuickItemStuff = 1;
    int32_t m_bRestHealParty = 0;
    int32_t m_bTerrainHugging = 0;
    int32_t m_bHPOverHead = 0;
    int32_t m_bCriticalHitScreenShake = 1;
    uint16_t m_nAreaEffectsDensity = 100;
    int32_t m_bDuplicateFloatingText = 1;
    uint8_t m_nTilesPrecachePercent = 100;
    int32_t m_bColorCircles = 1;
    int32_t m_bClassicSelectionCircles = 0;
    int32_t m_bScaleUI = 1;
    int32_t m_bZoomLock = 0;
    int32_t m_bGameworldScaling = 1;
    int32_t m_bOverConfirmEverything = 0;
    int32_t m_bShowLearnableSpells = 1;
    int32_t m_bRenderActions = 1;
    // The walking creatures' paths drawn as lines, and the blur drawn opaque.
    int32_t m_bRenderPath = 0;
    int32_t m_bFasterBlur = 0;
    int32_t m_bConfirmDialog = 0;
    int32_t m_bDisableBanters = 0;
    int32_t m_bDisableCosmeticAttacks = 0;
    int32_t m_bJournalPopups = 1;
    int32_t m_bRenderTravelRegions = 0;
    // The search map's debug drawings ("Render Search Map", "Render Dynamic Search Map").
    int32_t m_bRenderSearchMap = 0;
    int32_t m_bRenderDynamicSearchMap = 0;
    int32_t m_bUseSpriteOutlines = 1;
    int32_t m_bUseCharacterHighlights = 1;
    int32_t m_bGreyscaleOnPause = 0;
    int32_t m_bRenderExploredMap = 1;
    int32_t m_bShowBlackSpace = 0;
    int32_t m_bUseLinearScaling = 1;
    int32_t m_nBackend = 0;
    int32_t m_bEnableChatMenu = 1;
    int32_t m_bPausingMap = 0;
    int32_t m_bExtraFeedback = 0;
    int32_t m_bFilterGames = 1;
    int32_t m_bAllLearnSpellInfo = 0;
    int32_t m_bHardwareMouseCursor = 0;
    int32_t m_bMaximumHP = 0;
    int32_t m_bShowCharacterHP = 1;
    int32_t m_bNightmareBonusXP = 0;
    int32_t m_bNightmareBonusGold = 0;
    int32_t m_b3EThiefSneakAttack = 0;
    int32_t m_bClericRangerSpells = 0;
    int32_t m_bRangedWeaponSwitching = 1;
    uint8_t m_nHealthBarSettings = 0;
    int32_t m_bSmoothAreaTransitions = 1;
    int32_t m_bShowEnemyHealthStatus = 0;
    int32_t m_bDebugActionQueue = 0;
    int32_t m_bUseTouchActionbar = 0;
    int32_t m_bForceDialogPause = 0;
    // On: creatures of allegiance 30 and above never break in morale.
    int32_t m_bEnemyMoraleOff = 0;
    // Doors, containers and regions under the highlight key: their state icons, the ground piles'
    // icons enlarged, the outline of the one under the pointer.
    int32_t m_bShowStateIcons = 1;
    int32_t m_bEnlargeGroundIcons = 0;
    int32_t m_bOutlineHovered = 1;
    // The attack's battle cry (0 always, 1 never, 2 a party member in one of six) and battle
    // music only for fights of the party.
    int32_t m_nBattleCry = 0;
    int32_t m_bLimitBattleMusic = 0;

    // Members the scripts see that no other code reads yet. The first three come from no
    // settings key; "Low End Machine 2" is m_bVeryLowPerformance.
    uint32_t m_soundVoicesNo = 0;
    uint32_t m_graphicsForceMirroringOff = 0;
    uint32_t m_graphicsTranslucentEffects = 0;
    int32_t m_bCheatsEnabled = 0;
    int32_t m_bUse3dAnimations = 1;
    int32_t m_bVeryLowPerformance = 0;
    int32_t m_bDisplayExtraCombatInfo = 0;
    int32_t m_bDisableCastingGlows = 0;
    int32_t m_bLowMemSounds1 = 0;
    int32_t m_bLowMemSounds2 = 0;
    int32_t m_bDisableVEFVidCells = 0;
    int32_t m_bDisableVVCSounds = 0;
    uint16_t m_nAreaEffectsRefreshProb = 100;
    int32_t m_bRenderFrameTimes = 0;

    // The options screens' numbered back ends: a value in the screen's units for (option id,
    // group); unknown pairs read as the id. A change of an unknown pair does nothing.
    int32_t GetOption(int32_t id, int32_t group) const;
    void ChangeOption(int32_t id, int32_t value, int32_t group);

    // Two values the session carries in its settings block: a joining client with larger ones
    // tells the host its own ("M6"), and the host keeps the smaller. Nothing here gives them a
    // meaning of their own.
    int32_t m_nFirstOptionLimit = 0;
    int32_t m_nSecondOptionLimit = 0;

    int32_t m_nDifficultyMultiplier = 0;
    int32_t m_nMPDifficultyMultiplier = 0;
    int32_t m_bStoryMode = 0;
    int32_t m_bNightmareMode = 0;

    // The difficulty level 1-5 the game plays at: 1 in story mode and 5 in legacy mode whatever
    // level is stored; raw non-zero gives the stored level.
    int GetDifficultyLevel(int raw = 0) const {
        if (raw == 0 && m_bStoryMode) return 1;
        if (raw == 0 && m_bNightmareMode) return 5;
        return m_nDifficultyLevel;
    }

    // The automatic detail reduction: on or off, and the frame-rate percentages below which each
    // of the game's detail flags takes its reduced value.
    static constexpr int kDetailFlags = 14;
    int32_t m_bAutomatedSpeedAdjustment = 0;
    int32_t m_aSpeedThresholds[kDetailFlags] = {50, 30, 60, 40, 40, 40, 30, 60, 80, 70, 50, 80, 60, 70};

    // Set: no line reaches the message box, the combat log or the overhead texts.
    int32_t m_bDisableDisplayText = 0;
    // "Super Atomic Speed Fighting Action": the crowd size from which fights are sped up; 0 off.
    int32_t m_nSpeedFightingThreshold = 0;

    // Reads the speed adjustment's switch and thresholds and the display-text switch from the
    // settings store.
    void ReadWorldOptions();
    // The zoom while the player's zoom is off or locked, and the default the middle button
    // returns to: with game-world scaling on the logical screen's share of 1024 columns, else
    // 480 rows' share of its height.
    float GetUIScaleFactor() const;
    // Kinds 1-7 set the multiplier, level and label (and, with setModes while legacy mode is off,
    // both modes); every kind is then announced, mirrored in "GameDifficulty" and, on a host, sent
    // with the session settings. The modes force their multipliers last.
    void SetDifficulty(int kind, int setModes = 0);
    // The mode, its global variable and, on a host, the option flags every player mirrors.
    void SetStoryMode(int flag);
    void SetLegacyMode(int flag);
    // The label text of the last difficulty kind set.
    CTextString m_sDifficultyLabel;

    // The view's scroll speed: the keyboard's while the keys scroll it, else the mouse's.
    uint32_t ScrollSpeed(bool keyboard) const { return keyboard ? m_nKeyBoardScrollAmount : m_scrollSpeed; }
    // Added to the default UI zoom: 50 with the touch interface.
    int32_t GetTouchZoomBonus() const;
    bool IsFullScreen() const;

    // Keys the game reads and never writes back: the automated detail's companions, the search
    // and combat switches.
    int32_t m_bMidLevelBrighten = 1;
    int32_t m_bHighLevelBrighten = 1;
    // "Enhanced Path Search" or "Enhanced Path Finding".
    int32_t m_bEnhancedPathSearch = 0;
    int32_t m_bDisableStaticsDuringCombat = 1;
    // Placed ambient sounds start nothing new while the area's battle timer runs.
    int32_t m_bDisablePlacedSoundsDuringCombat = 1;
    int32_t m_bHideNonVisibleSet = 1;
    int32_t m_bFullyDisableNonVisibleDuringCombat = 1;
    int32_t m_nSmartRadius = 0;
    int32_t m_bShowTriggersOnTab = 0;
    int32_t m_bEnableFog = 1;
    int32_t m_bDisableAreaMapZoom = 0;
    int32_t m_bAllowSpacebarInDialog = 0;
};

// The keys of the detail thresholds, by flag.
extern const char* const g_aSpeedThresholdKeys[CGameOptions::kDetailFlags];
