#pragma once

#include <cstdint>

#include "resources/resource_name.h"

class CGameSprite;

// A party member's statistics: its strongest foe, its time in the party and its kills, and the
// spells and weapons it uses most.
struct CPartyMemberStatistics {
    int32_t m_nStrongestFoe = -1;
    uint32_t m_nStrongestFoeXP = 0;
    uint32_t m_nTimeInParty = 0;
    uint32_t m_nJoinTime = 0;
    uint8_t m_bInParty = 0;
    uint32_t m_nChapterKillsXP = 0;
    uint32_t m_nChapterKills = 0;
    uint32_t m_nGameKillsXP = 0;
    uint32_t m_nGameKills = 0;
    CResourceName m_aFavouriteSpells[4];
    uint16_t m_aFavouriteSpellCounts[4] = {};
    // One cast of the spell among the four favourites: a listed one counts up, else it takes the
    // least used place with count 1.
    void CountSpellUse(const CResourceName& spell);
    CResourceName m_aFavouriteWeapons[4];
    uint16_t m_aFavouriteWeaponCounts[4] = {};

    // One use of the weapon among the four favourites.
    void CountWeaponUse(const CResourceName& weapon);
    // One kill for the chapter and the game with the victim's kill experience; the victim becomes
    // the strongest foe when it was worth more than the one before.
    void CountKill(const CGameSprite& victim);
    // The in-party clock starts at the game time unless it runs already.
    void StartTimeInParty(uint32_t gameTime);
};

// What a saved game keeps of a character beside its creature image, held by the creature until
// the quick buttons and modal actions it stands for are modelled: restored as saved. The record's
// counters are the creature's m_scriptCounters.
struct CSavedCharacterFields {
    uint8_t m_nModalState = 0;
    int16_t m_nHappiness = 0;
    uint16_t m_aQuickItemSlots[5] = {};
    uint16_t m_aQuickItemAbilities[5] = {};
    uint16_t m_aQuickWeaponSlots[4] = {};
    uint16_t m_aQuickWeaponAbilities[4] = {};
    CResourceName m_aQuickSpells[3];
    CResourceName m_soundSet;
};
