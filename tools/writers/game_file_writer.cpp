/*
 * Makes a complete saved-game layout from a seed, mixing drawn values with fixed ones. A single
 * generator is passed through the header, the characters and then the lists, so equal arguments
 * give equal layouts. Adding, removing or moving a draw changes every drawn value after it, and so
 * does a different number of characters. Each character embeds a creature image made by the
 * creature writer.
 */
#include "writers/game_file_writer.h"

#include "writers/creature_writer.h"

#include <cstdio>
#include <string>

namespace {

// A small generator of its own, so fixtures do not move the engine generator.
struct SFixtureValues {
    uint32_t m_state;
    // A linear congruential step that wraps at 32 bits. The low eight bits are dropped because
    // they repeat after short periods, so results stay below 2^24. Seed 0 works too: the state
    // becomes 12345 and the result is 48.
    uint32_t Next() {
        m_state = m_state * 1103515245u + 12345u;
        return m_state >> 8;
    }
    // Gives 0 to limit - 1; the limit must not be 0.
    uint16_t Small(uint32_t limit) { return uint16_t(Next() % limit); }
};

// Only the last three decimal digits of n are used, without padding: "SPQ" with 1234 gives SPQ234,
// with 1005 SPQ5.
CResourceName Name(const char* stem, uint32_t n) {
    char text[16];
    std::snprintf(text, sizeof text, "%s%u", stem, n % 1000);
    return CResourceName(text);
}

gamefile::SCharacter MakeCharacter(SFixtureValues& v, int index, bool party) {
    using namespace gamefile;
    SCharacter c;
    SCharacterRecord& r = c.m_record;
    // Party members with an even index are selected, so a party of two or more has both cases.
    r.m_wFlags = uint16_t(party && index % 2 == 0 ? kCharacterSelected : 0);
    r.m_wPortraitSlot = party ? uint16_t(index) : kNoPortraitSlot;
    // The letter comes from the index alone, so the first party member and the first character
    // outside the party are both *ELDA.
    r.SetCreatureResRef(std::string("*ELD") + char('A' + index));
    r.m_nResRefLetter = 'Q';
    r.m_nFacing = v.Small(16);
    r.m_area = Name("AR", 100 + v.Small(9));
    r.m_nX = v.Small(4000);
    r.m_nY = v.Small(3000);
    r.m_nViewX = v.Small(2000);
    r.m_nViewY = v.Small(2000);
    r.m_nModalState = v.Small(5);
    // Shifts the draw to -300 to 299, so negative values occur as well.
    r.m_nHappiness = int16_t(int(v.Small(600)) - 300);
    for (uint32_t& counter : r.m_aCounters) counter = v.Next();
    for (uint16_t& s : r.m_aQuickItemSlots45) s = v.Small(40);
    for (uint16_t& s : r.m_aQuickItemAbilities45) s = v.Small(3);
    for (uint16_t& s : r.m_aQuickWeaponSlots) s = v.Small(40);
    for (uint16_t& s : r.m_aQuickWeaponAbilities) s = v.Small(3);
    for (CResourceName& s : r.m_aQuickSpells) s = Name("SPQ", v.Next());
    for (uint16_t& s : r.m_aQuickItemSlots) s = v.Small(40);
    for (uint16_t& s : r.m_aQuickItemAbilities) s = v.Small(3);
    // Odd indexes get a name, such as "Wanderer b" for 1; even ones keep the record's default.
    if (index % 2 == 1) r.SetName(std::string("Wanderer ") + char('a' + index));
    r.m_nTalkCount = v.Small(50);
    SPartyStatisticsRecord& s = r.m_statistics;
    s.m_nStrongestFoe = int32_t(v.Next() & 0xFFFF);
    s.m_nStrongestFoeXP = v.Next();
    s.m_nTimeInParty = v.Next();
    s.m_nJoinTime = v.Next();
    s.m_bInParty = party ? 1 : 0;
    s.m_nChapterKillsXP = v.Next();
    s.m_nChapterKills = v.Small(500);
    s.m_nGameKillsXP = v.Next();
    s.m_nGameKills = v.Small(900);
    for (int i = 0; i < 4; ++i) {
        s.m_aFavouriteSpells[i] = Name("SPF", v.Next());
        s.m_aFavouriteSpellCounts[i] = v.Small(70);
        s.m_aFavouriteWeapons[i] = Name("WPF", v.Next());
        s.m_aFavouriteWeaponCounts[i] = v.Small(70);
    }
    r.m_soundSet = Name("VOX", v.Next());
    // Images that differ per character, so that misplaced offsets show.
    SCreatureFile creature;
    // Index 2 gets 12 of 22 hit points and name 1002 in the party, 1052 outside it.
    creature.HitPoints(int16_t(10 + index), int16_t(20 + index)).Name(uint32_t(1000 + index + (party ? 0 : 50)));
    // The first byte is 2 for the party, 3 for the first character outside it and 128 for the
    // others.
    creature.Identity(party ? 2 : uint8_t(index == 0 ? 3 : 128), 1, 1, 2, 0, 1, 0x22);
    c.m_creatureData = WriteCreatureFileImage(creature);
    return c;
}

}  // namespace

gamefile::CGameFileLayout MakeFixtureGameFile(uint32_t seed, int partyCount, int nonPartyCount) {
    using namespace gamefile;
    SFixtureValues v{seed};
    CGameFileLayout g;
    SHeader& h = g.m_header;
    h.m_nGameSeconds = v.Next();
    h.m_nFormation = v.Small(5);
    for (uint16_t& f : h.m_aQuickFormations) f = v.Small(10);
    h.m_nPartyGold = int32_t(v.Next());
    // Picks the last party member, or slot 0 when the party is empty.
    h.m_nVisibleMemberSlot = uint16_t(partyCount > 0 ? partyCount - 1 : 0);
    // The mask leaves bits 4, 5 and everything from 9 up clear.
    h.m_nWeatherBits = uint16_t(v.Next() & 0x1CF);
    h.m_worldMapArea = Name("WMA", v.Next());
    h.m_nWorldMapEntry = int32_t(v.Small(30));
    // Ranges from -20 to 179, so the sign has to survive storage.
    h.m_nReputation = int32_t(v.Small(200)) - 20;
    h.m_visibleArea = Name("AR", 100 + v.Small(9));
    h.m_nInterfaceFlags = kInterfaceAiOff | kInterfaceRightSidebarHidden;
    h.m_nCampaignState = 3;
    h.m_nRealTime = v.Next();
    h.m_nZoom = 80 + v.Small(40);
    h.m_forcedDestination = Name("FD", v.Next());
    h.m_worldMapName = Name("WORLDM", v.Next());
    h.m_campaign = CResourceName("SAMPLE");
    h.m_nFamiliarOwner = int32_t(v.Small(6));
    h.SetForcedEntrance("NorthGate");
    for (int i = 0; i < partyCount; ++i) g.m_party.push_back(MakeCharacter(v, i, true));
    for (int i = 0; i < nonPartyCount; ++i) g.m_nonParty.push_back(MakeCharacter(v, i, false));
    for (int i = 0; i < 4; ++i) {
        CVariableRecord r;
        r.SetName(std::string("GLOBAL_MARK") + char('A' + i));
        // Each of the four variables gets a different type, 0 to 3, yet all value fields are
        // filled whatever the type.
        r.m_nType = uint16_t(i);
        r.m_nField2 = v.Small(9);
        r.m_nInteger = int32_t(v.Next());
        r.m_nValue = int32_t(v.Next()) - 5000;
        // Eighths are exact in binary, so the value can be compared for equality: 13 gives 1.625.
        r.m_dValue = double(v.Small(1000)) / 8.0;
        r.SetText(std::string("text") + char('a' + i));
        g.m_variables.push_back(r);
    }
    for (int i = 0; i < 5; ++i) {
        SJournalEntry e;
        e.m_nText = 0xF00000u + v.Small(2000);
        e.m_nTime = v.Next();
        // Steps of seven, wrapped to the number of chapters, keep the chapter in range.
        e.m_nChapter = uint8_t((i * 7) % kJournalChapters);
        e.m_nMask = uint8_t(v.Small(4));
        e.m_nKind = uint8_t(v.Small(3));
        e.m_nState = uint8_t(1 + i % 2);
        g.m_journal.push_back(e);
    }
    for (int a = 0; a < kAlignments; ++a) g.m_familiars.m_aDefaults[a] = Name("FAM", 10 + uint32_t(a));
    // Lists of two, one and no names, at indexes far apart, make a wrong list index or count
    // visible.
    g.m_aFamiliarExtras[0].push_back(CResourceName("FAMX1"));
    g.m_aFamiliarExtras[0].push_back(CResourceName("FAMX2"));
    g.m_aFamiliarExtras[40].push_back(CResourceName("FAMX3"));
    g.m_aFamiliarExtras[80].push_back(CResourceName("FAMX4"));
    // Braces evaluate from left to right, which fixes the order of the two draws; ordinary call
    // arguments would not.
    for (int i = 0; i < 3; ++i) g.m_storedLocations.push_back({Name("AR", 200 + uint32_t(i)), v.Small(900), v.Small(900)});
    for (int i = 0; i < 2; ++i) g.m_pocketLocations.push_back({Name("PK", 300 + uint32_t(i)), v.Small(900), v.Small(900)});
    return g;
}

std::vector<uint8_t> WriteGameFile(const gamefile::CGameFileLayout& layout) { return layout.Write(); }
