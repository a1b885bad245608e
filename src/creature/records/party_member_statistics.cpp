/*
 * Keeps a party member's running statistics: kills and their experience, time in the party, and
 * the most used spells and weapons. Spells and weapons share two helpers, one updating four names
 * with parallel counts, the other picking the highest count. Party time is a finished total plus a
 * join mark, so a running stay is added only when it is asked for or stopped.
 */
#include <cstdint>

#include "creature/game_sprite.h"
#include "creature/records/saved_character_fields.h"

namespace {

void CountUse(CResourceName (&names)[4], uint16_t (&counts)[4], const CResourceName& name) {
    int least = 0;
    for (int i = 0; i < 4; ++i) {
        if (names[i] == name) {
            // Held at the top: a count that wrapped would make the favourite the least used.
            if (counts[i] < UINT16_MAX) ++counts[i];
            return;
        }
        // Strictly less, so the first of equal counts gives way: with 5, 2, 2, 9 a new name
        // replaces the second entry.
        if (counts[i] < counts[least]) least = i;
    }
    names[least] = name;
    counts[least] = 1;
}

CResourceName MostUsed(const CResourceName (&names)[4], const uint16_t (&counts)[4]) {
    int best = -1;
    // Unused places are skipped and a tie keeps the earlier one: 3, 7, 7, 0 picks the second.
    for (int i = 0; i < 4; ++i)
        if (counts[i] != 0 && (best < 0 || counts[i] > counts[best])) best = i;
    return best < 0 ? CResourceName() : names[best];
}

}  // namespace

void CPartyMemberStatistics::CountSpellUse(const CResourceName& spell) {
    CountUse(m_aFavouriteSpells, m_aFavouriteSpellCounts, spell);
}

void CPartyMemberStatistics::CountWeaponUse(const CResourceName& weapon) {
    CountUse(m_aFavouriteWeapons, m_aFavouriteWeaponCounts, weapon);
}

void CPartyMemberStatistics::CountKill(const CGameSprite& victim) {
    // Compared and summed unsigned, as the record keeps it.
    const uint32_t experience = uint32_t(victim.GetActiveStats().m_nStat43);
    ++m_nChapterKills;
    ++m_nGameKills;
    m_nChapterKillsXP += experience;
    m_nGameKillsXP += experience;
    // An equal victim does not replace the earlier one, and a victim worth 0 is never recorded.
    if (experience > m_nStrongestFoeXP) {
        m_nStrongestFoeXP = experience;
        m_nStrongestFoe = int32_t(victim.m_storedStats.m_nNameStrRef);
    }
}

void CPartyMemberStatistics::ResetChapterStatistics() {
    m_nChapterKillsXP = 0;
    m_nChapterKills = 0;
}

void CPartyMemberStatistics::StartTimeInParty(uint32_t gameTime) {
    if (m_bInParty) return;
    m_bInParty = 1;
    m_nJoinTime = gameTime;
}

void CPartyMemberStatistics::StopTimeInParty(uint32_t gameTime) {
    if (!m_bInParty) return;
    // Joining at 1000 and leaving at 1600 adds 600.
    m_nTimeInParty += gameTime - m_nJoinTime;
    m_bInParty = 0;
}

uint32_t CPartyMemberStatistics::GetTimeInParty(uint32_t gameTime) const {
    return m_nTimeInParty + (m_bInParty ? gameTime - m_nJoinTime : 0u);
}

CResourceName CPartyMemberStatistics::GetFavouriteSpell() const {
    return MostUsed(m_aFavouriteSpells, m_aFavouriteSpellCounts);
}

CResourceName CPartyMemberStatistics::GetFavouriteWeapon() const {
    return MostUsed(m_aFavouriteWeapons, m_aFavouriteWeaponCounts);
}
