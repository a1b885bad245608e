// The favourite spells and weapons of a party member's statistics.
#include <gtest/gtest.h>

#include <string>

#include "creature/records/saved_character_fields.h"

namespace {

// Gives the four places in storage order, so a test sees which place a new spell took; each entry
// ends in a blank, which expected strings must include.
std::string Names(const CPartyMemberStatistics& s) {
    std::string out;
    for (int i = 0; i < 4; ++i)
        out += std::string(s.m_aFavouriteSpells[i].View()) + ":" + std::to_string(s.m_aFavouriteSpellCounts[i]) + " ";
    return out;
}

TEST(PartyMemberStatistics, AFifthSpellTakesTheFirstLeastUsedPlaceAndTheFirstMostUsedIsTheFavourite) {
    CPartyMemberStatistics s;
    EXPECT_TRUE(s.GetFavouriteSpell().View().empty()) << "nothing used yet";
    EXPECT_TRUE(s.GetFavouriteWeapon().View().empty());
    // First uses fill the places in order; the closing SPA lifts its count from 1 to 2, making a
    // four-way tie.
    for (const char* spell : {"SPA", "SPB", "SPB", "SPC", "SPC", "SPD", "SPD", "SPA"}) s.CountSpellUse(CResourceName(spell));
    EXPECT_EQ(Names(s), "SPA:2 SPB:2 SPC:2 SPD:2 ");
    EXPECT_EQ(s.GetFavouriteSpell().View(), "SPA") << "the first of the tied";
    // SPE takes over place 0 and starts from 1, not from SPA's 2.
    s.CountSpellUse(CResourceName("SPE"));
    EXPECT_EQ(Names(s), "SPE:1 SPB:2 SPC:2 SPD:2 ") << "the first of the least used, not the last";
    // SPE's 1 is now the sole lowest count, so the latest newcomer is the one replaced.
    s.CountSpellUse(CResourceName("SPF"));
    EXPECT_EQ(Names(s), "SPF:1 SPB:2 SPC:2 SPD:2 ");
    // A count of 3 beats the earlier places' lower counts.
    s.CountSpellUse(CResourceName("SPD"));
    EXPECT_EQ(s.GetFavouriteSpell().View(), "SPD");

    // Weapons keep their own four places.
    s.CountWeaponUse(CResourceName("EDGE01"));
    s.CountWeaponUse(CResourceName("BOW01"));
    s.CountWeaponUse(CResourceName("BOW01"));
    EXPECT_EQ(s.GetFavouriteWeapon().View(), "BOW01");
    EXPECT_EQ(s.m_aFavouriteWeapons[0].View(), "EDGE01");
    EXPECT_EQ(s.GetFavouriteSpell().View(), "SPD");

    // A count held at its top: the favourite stays the favourite.
    s.m_aFavouriteWeaponCounts[1] = UINT16_MAX;
    // If the count wrapped to 0 here, EDGE01 with its 1 would become the favourite.
    s.CountWeaponUse(CResourceName("BOW01"));
    EXPECT_EQ(s.m_aFavouriteWeaponCounts[1], UINT16_MAX);
    EXPECT_EQ(s.GetFavouriteWeapon().View(), "BOW01");
}

}  // namespace
