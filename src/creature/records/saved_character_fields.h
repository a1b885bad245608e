#pragma once

#include <cstdint>

#include "resources/names/resource_name.h"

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
    CResourceName m_aFavouriteWeapons[4];
    uint16_t m_aFavouriteWeaponCounts[4] = {};

    // One cast of the spell among the four favourites: a listed one counts up, else it takes the
    // first least used place with count 1.
    void CountSpellUse(const CResourceName& spell);
    // One use of the weapon among the four favourites, as for spells.
    void CountWeaponUse(const CResourceName& weapon);
    // One kill for the chapter and the game with the experience of the victim's current block; the
    // victim becomes the strongest foe only when it was worth more than the one before.
    void CountKill(const CGameSprite& victim);
    // A new chapter: its kills start again.
    void ResetChapterStatistics();
    // The in-party clock starts at the game time unless it runs already, and stops adding the stay
    // to the time in the party unless it is stopped already.
    void StartTimeInParty(uint32_t gameTime);
    void StopTimeInParty(uint32_t gameTime);
    // The time of every stay, the running one counted to the game time.
    uint32_t GetTimeInParty(uint32_t gameTime) const;
    int32_t GetBestEnemy() const { return m_nStrongestFoe; }
    // The first most used name; empty while nothing has been used.
    CResourceName GetFavouriteSpell() const;
    CResourceName GetFavouriteWeapon() const;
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
