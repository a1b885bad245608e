#pragma once

#include <cstdint>

#include "core/types/text_string.h"
#include "resources/names/resource_name.h"

// Constants built before the game's main function and destroyed at exit in reverse order. Each
// group belongs to the code that reads it; the engine name and the catalog roots are the only
// ones start-up fills in.

// Script compiler keywords.
extern const CTextString g_sKeywordIf, g_sKeywordThen, g_sKeywordResponse, g_sKeywordEnd, g_sKeywordComment;

// Application identity.
extern const CTextString g_sIdentityPieces[4];
extern const CTextString g_sExpansionToken;
extern const CTextString g_sShortNames[3];  // by engine mode 1..3
extern const CTextString g_sBaseShortName;
extern const CTextString g_sIconName;
extern CTextString g_sEngineName;
extern CTextString g_sApplicationText;
extern CTextString g_sBaseApplicationText;

// Resource catalog.
extern CTextString g_sMountScratch;

// Inventory item sounds by item type (the first and the second sound): the three numbered
// columns of the table in turn, then the "Z_" sounds.
struct SItemSoundPair {
    CResourceName m_first;
    CResourceName m_second;
};
constexpr int kItemSoundPairCount = 49;
extern const SItemSoundPair g_itemSounds[kItemSoundPairCount];

// Death, alignment and protagonist-death words.
extern const CTextString g_sKillPrefix, g_sDeadSuffix, g_sLocalsScope;
extern const CTextString g_sWandererWords[7];      // wanderer, destare, partyarea, partypoint, point, state, wanderervar
extern const CTextString g_sWandererDeathVars[7];  // Wanderer_death_area .. Wanderer_death_party_y
extern const CTextString g_sReputationWords[4];    // GOOD, LAW, LADY, MURDER

// Text tokens and variable names.
extern const CTextString g_sChapterVariable, g_sDreamVariable, g_sTriggerObjectName, g_sNoPortrait, g_sArenaCampaign;
extern const CTextString g_sProtagonistTokens[14];
extern const CTextString g_sSpeakerTokens[13];
extern const CTextString g_sWorldTokens[9];  // DAYNIGHT, DAYNIGHTALL, FAMILIAR_SUMMONER, PLAYER1..PLAYER6
extern const CTextString g_sEffectTokens[2];
extern const CTextString g_sFeedbackTokens[2];
extern const CTextString g_sWeaponNameToken;
extern const CTextString g_sVersionTokens[2];
extern const CTextString g_sCreationTokens[3];
extern const CTextString g_sStoreHitPointsToken;
extern const CTextString g_sInventoryPauseWarning;

// Day and night.
extern const CTextString g_sNightToDayMovie, g_sDayToNightMovie, g_sNightToDayMovie2, g_sDayToNightMovie2;
extern const CTextString g_sNightTileSuffix, g_sTileSetSuffix;

// Spawn INI keys, in the readers' order, and the separator.
constexpr int kSpawnKeyCount = 53;
extern const CTextString g_sSpawnKeys[kSpawnKeyCount];
extern const CTextString g_sSpawnSeparator;

extern const CTextString g_sRandomBase, g_sPrefixAP, g_sPrefixGA;

// Innate abilities.
extern const CResourceName g_innateClassAbilities[5];
extern const CResourceName g_innateRuleAbilities[6];

// Numbers.
extern const int32_t g_nDoorActionRange;
extern const int16_t g_nEffectValues[3];
extern const int32_t g_nCombatFlag;
extern const int32_t g_nActionRange;
extern const int16_t g_nWeatherValues[6];
extern const CResourceName g_weatherLoopSounds[2];
extern const CResourceName g_areaAmbientSounds[3];
extern const uint8_t g_nPartyTransferByte;
extern const int32_t g_nTravelTicks;
extern const int32_t g_nTicksPerHour;
