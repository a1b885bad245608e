/*
 * Checks that a game file image survives reading and writing unchanged, that its sections lie at
 * the expected offsets, and that damaged images are refused. The tests start from
 * MakeFixtureGameFile, turn the layout into bytes and read those bytes into a fresh
 * CGameFileLayout. Dump turns a layout into key=value lines, which are compared as one text with
 * the output of a Python reader of the same file. Steps that need Python are left out when it is
 * not available, while the round trip and the offset arithmetic are checked regardless.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/tool_run.h"
#include "game/saves/game_file_layout.h"
#include "writers/game_file_writer.h"
#include "support/test_paths.h"

namespace {

std::string Text(std::string_view v) { return std::string(v); }

// Taking the array by reference lets the compiler deduce its length, so callers pass fixed arrays
// and cannot give a wrong count. Values are separated by commas with none at the end: {1, 2, 3}
// gives "1,2,3".
template <typename T, size_t N>
std::string Join(const T (&values)[N]) {
    std::string out;
    for (size_t i = 0; i < N; ++i) {
        if (i) out += ",";
        // The choice has to be made at compile time, since std::to_string has no overload for a
        // resource name and the unused branch would not compile.
        if constexpr (std::is_same_v<T, CResourceName>)
            out += Text(values[i].View());
        else
            out += std::to_string(values[i]);
    }
    return out;
}

// The same lines the independent reader prints.
std::string Dump(const gamefile::CGameFileLayout& g) {
    // Keys, line order and number formats must match what the Python script's dump command prints,
    // because the test compares the whole text. A line added or moved here needs the same change
    // there.
    std::ostringstream o;
    const gamefile::SHeader& h = g.m_header;
    auto line = [&o](const std::string& key, const std::string& value) { o << key << "=" << value << "\n"; };
    // One-byte integers are promoted to int by std::to_string, so they print as numbers, where
    // streaming them directly would print characters.
    auto num = [](auto v) { return std::to_string(v); };
    // The explicit length takes exactly four characters and does not depend on a terminating zero.
    line("header.signature", std::string(h.m_signature, 4));
    line("header.version", std::string(h.m_version, 4));
    line("header.game_seconds", num(h.m_nGameSeconds));
    line("header.formation", num(h.m_nFormation));
    for (int i = 0; i < 5; ++i) line("header.q" + num(i), num(h.m_aQuickFormations[i]));
    line("header.gold", num(h.m_nPartyGold));
    line("header.visible_member", num(h.m_nVisibleMemberSlot));
    line("header.weather", num(h.m_nWeatherBits));
    line("header.party_offset", num(h.m_nPartyOffset));
    line("header.party_count", num(h.m_nPartyCount));
    line("header.nonparty_offset", num(h.m_nNonPartyOffset));
    line("header.nonparty_count", num(h.m_nNonPartyCount));
    line("header.variables_offset", num(h.m_nVariablesOffset));
    line("header.variable_count", num(h.m_nVariableCount));
    line("header.worldmap_area", Text(h.m_worldMapArea.View()));
    line("header.worldmap_entry", num(h.m_nWorldMapEntry));
    line("header.journal_count", num(h.m_nJournalCount));
    line("header.journal_offset", num(h.m_nJournalOffset));
    line("header.reputation", num(h.m_nReputation));
    line("header.visible_area", Text(h.m_visibleArea.View()));
    line("header.interface", num(h.m_nInterfaceFlags));
    line("header.campaign_state", num(h.m_nCampaignState));
    line("header.familiar_offset", num(h.m_nFamiliarOffset));
    line("header.stored_offset", num(h.m_nStoredLocationsOffset));
    line("header.stored_count", num(h.m_nStoredLocationCount));
    line("header.real_time", num(h.m_nRealTime));
    line("header.pocket_offset", num(h.m_nPocketLocationsOffset));
    line("header.pocket_count", num(h.m_nPocketLocationCount));
    line("header.zoom", num(h.m_nZoom));
    line("header.forced_destination", Text(h.m_forcedDestination.View()));
    line("header.worldmap", Text(h.m_worldMapName.View()));
    line("header.campaign", Text(h.m_campaign.View()));
    line("header.familiar_owner", num(h.m_nFamiliarOwner));
    line("header.forced_entrance", Text(h.GetForcedEntrance()));
    // Label and list travel together so that both kinds of character share one loop; the keys come
    // out as "party0.flags" or "nonparty1.x".
    for (const auto& [kind, list] : {std::pair{"party", &g.m_party}, std::pair{"nonparty", &g.m_nonParty}}) {
        for (size_t i = 0; i < list->size(); ++i) {
            const gamefile::SCharacterRecord& r = (*list)[i].m_record;
            const gamefile::SPartyStatisticsRecord& s = r.m_statistics;
            const std::string p = std::string(kind) + num(i) + ".";
            line(p + "flags", num(r.m_wFlags));
            line(p + "portrait", num(r.m_wPortraitSlot));
            line(p + "cre_offset", num(r.m_nCreatureOffset));
            line(p + "cre_size", num(r.m_nCreatureSize));
            line(p + "resref", Text(r.GetCreatureResRef()));
            line(p + "facing", num(r.m_nFacing));
            line(p + "area", Text(r.m_area.View()));
            line(p + "x", num(r.m_nX));
            line(p + "y", num(r.m_nY));
            line(p + "view_x", num(r.m_nViewX));
            line(p + "view_y", num(r.m_nViewY));
            line(p + "modal", num(r.m_nModalState));
            line(p + "happiness", num(r.m_nHappiness));
            line(p + "counters", Join(r.m_aCounters));
            line(p + "qi45_slots", Join(r.m_aQuickItemSlots45));
            line(p + "qi45_abilities", Join(r.m_aQuickItemAbilities45));
            line(p + "qw_slots", Join(r.m_aQuickWeaponSlots));
            line(p + "qw_abilities", Join(r.m_aQuickWeaponAbilities));
            line(p + "quick_spells", Join(r.m_aQuickSpells));
            line(p + "qi_slots", Join(r.m_aQuickItemSlots));
            line(p + "qi_abilities", Join(r.m_aQuickItemAbilities));
            line(p + "name", Text(r.GetName()));
            line(p + "talk", num(r.m_nTalkCount));
            line(p + "foe", num(s.m_nStrongestFoe));
            line(p + "foe_xp", num(s.m_nStrongestFoeXP));
            line(p + "time_in_party", num(s.m_nTimeInParty));
            line(p + "join_time", num(s.m_nJoinTime));
            line(p + "in_party", num(s.m_bInParty));
            line(p + "letter", num(r.m_nResRefLetter));
            line(p + "kills", num(s.m_nChapterKillsXP) + "," + num(s.m_nChapterKills) + "," + num(s.m_nGameKillsXP) +
                                  "," + num(s.m_nGameKills));
            line(p + "fav_spells", Join(s.m_aFavouriteSpells));
            line(p + "fav_spell_counts", Join(s.m_aFavouriteSpellCounts));
            line(p + "fav_weapons", Join(s.m_aFavouriteWeapons));
            line(p + "fav_weapon_counts", Join(s.m_aFavouriteWeaponCounts));
            line(p + "soundset", Text(r.m_soundSet.View()));
            std::string hex;
            // Room for two hex digits and the terminating zero that snprintf writes; the bytes
            // 0x0A and 0xFF become "0aff".
            char byte[3];
            for (uint8_t b : (*list)[i].m_creatureData) {
                std::snprintf(byte, sizeof byte, "%02x", b);
                hex += byte;
            }
            line(p + "creature", hex);
        }
    }
    for (size_t i = 0; i < g.m_variables.size(); ++i) {
        const CVariableRecord& v = g.m_variables[i];
        // The double is printed as its bit pattern, so the comparison is exact and does not hinge
        // on how two languages round decimals. A value of 1.0 prints as 3ff0000000000000. memcpy
        // is the permitted way to look at the bits of another type.
        uint64_t bits;
        std::memcpy(&bits, &v.m_dValue, sizeof bits);
        // Sixteen hex digits are the longest a 64-bit value can give, so they fit with the
        // terminating zero.
        char real[24];
        std::snprintf(real, sizeof real, "%llx", static_cast<unsigned long long>(bits));
        line("variable" + num(i), Text(v.GetName()) + "," + num(v.m_nType) + "," + num(v.m_nField2) + "," +
                                      num(v.m_nInteger) + "," + num(v.m_nValue) + "," + real + "," + Text(v.GetText()));
    }
    for (size_t i = 0; i < g.m_journal.size(); ++i) {
        const gamefile::SJournalEntry& e = g.m_journal[i];
        line("journal" + num(i), num(e.m_nText) + "," + num(e.m_nTime) + "," + num(e.m_nChapter) + "," +
                                     num(e.m_nMask) + "," + num(e.m_nKind) + "," + num(e.m_nState));
    }
    // Without a familiar block no familiar line is printed at all, which differs from a block
    // whose lists are empty: that one still prints its defaults.
    if (g.m_bHasFamiliars) {
        line("familiars.defaults", Join(g.m_familiars.m_aDefaults));
        for (int i = 0; i < gamefile::kFamiliarLists; ++i) {
            // Empty lists are passed over, but the key keeps the list's own number, so a name in
            // list 40 prints as "familiars.list40" whatever comes before it.
            if (g.m_aFamiliarExtras[i].empty()) continue;
            std::string names;
            for (const CResourceName& n : g.m_aFamiliarExtras[i]) names += (names.empty() ? "" : ",") + Text(n.View());
            line("familiars.list" + num(i), names);
        }
    }
    for (const auto& [kind, list] :
         {std::pair{"stored", &g.m_storedLocations}, std::pair{"pocket", &g.m_pocketLocations}})
        for (size_t i = 0; i < list->size(); ++i)
            line(kind + num(i), Text((*list)[i].m_area.View()) + "," + num((*list)[i].m_nX) + "," + num((*list)[i].m_nY));
    return o.str();
}

}  // namespace

TEST(GameFileLayout, WrittenFilesReadBackWholeAndAgreeWithAnIndependentReader) {
    test::TempDir dir;
    // Three seeds vary the fixture's contents while the party stays at six members and the others
    // at three.
    for (uint32_t seed : {1u, 7u, 99u}) {
        const gamefile::CGameFileLayout written = MakeFixtureGameFile(seed, 6, 3);
        const std::vector<uint8_t> image = WriteGameFile(written);
        // ComputeSize has to predict the written length to the byte, independently of what Write
        // produced.
        ASSERT_EQ(image.size(), written.ComputeSize());
        gamefile::CGameFileLayout read;
        std::string error;
        ASSERT_TRUE(read.Read(image, "VASTEL.GAM", error)) << error;
        // Writing the layout just read must give the same bytes again. This also covers fields not
        // compared one by one: a value lost by Read would change the image wherever the fixture
        // gave it something other than the default.
        EXPECT_EQ(read.Write(), image);
        ASSERT_EQ(read.m_party.size(), 6u);
        EXPECT_EQ(read.m_party[3].m_creatureData, written.m_party[3].m_creatureData);
        EXPECT_EQ(read.m_header.GetForcedEntrance(), "NorthGate");
        EXPECT_EQ(read.m_aFamiliarExtras[40].size(), 1u);

        // Continues instead of skipping the test, so the checks above still run for the remaining
        // seeds.
        if (!test::HavePython()) continue;
        const std::string file = dir / ("game" + std::to_string(seed) + ".gam");
        ASSERT_TRUE(test::WriteFile(file, std::string(image.begin(), image.end())));
        std::string report;
        ASSERT_EQ(test::RunCommand("python3 " + test::SourcePath("/tests/game/game_file.py dump ") + file, report), 0);
        EXPECT_EQ(report, Dump(read));
    }
}

TEST(GameFileLayout, SectionsFollowEachOtherInFileOrderWithTheSizeFormula) {
    struct SCase {
        const char* what;
        int party, nonParty;
        bool variables, journal, familiars;
    } cases[] = {
        {"everything", 3, 2, true, true, true},
        {"six in the party, nobody else, no journal, no variables", 6, 0, false, false, true},
        {"no familiar block", 2, 1, true, true, false},
        {"nobody at all", 0, 0, false, false, true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        gamefile::CGameFileLayout g = MakeFixtureGameFile(5, c.party, c.nonParty);
        // The lists are emptied before Write, which has to derive counts and offsets from what the
        // layout holds at that moment.
        if (!c.variables) g.m_variables.clear();
        if (!c.journal) g.m_journal.clear();
        g.m_bHasFamiliars = c.familiars;
        const std::vector<uint8_t> image = g.Write();
        size_t images = 0;
        for (const auto* list : {&g.m_party, &g.m_nonParty})
            for (const gamefile::SCharacter& ch : *list) images += ch.m_creatureData.size();
        // A familiar block adds 432 bytes here, and a layout without one adds none.
        const size_t familiarBytes = c.familiars ? 400 + 8 * 4 : 0;
        // The terms follow the file order: header, character records, creature images, variables,
        // journal, familiars, locations. For six in the party and nothing else but familiars this
        // is 180 + 2112 + 432 + 60 = 2784 bytes plus the creature images.
        EXPECT_EQ(image.size(), 180 + 352 * size_t(c.party + c.nonParty) + images + 84 * g.m_variables.size() +
                                    12 * g.m_journal.size() + familiarBytes + 12 * 5);
        // The party offset points straight behind the header even when there is nobody in the
        // party.
        EXPECT_EQ(test::U32At(image, 0x20), 180u);
        // An absent variable section is the exception to the rule for the other sections: both of
        // its header fields are zero.
        if (!c.variables) {
            EXPECT_EQ(test::U32At(image, 0x38), 0u);
            EXPECT_EQ(test::U32At(image, 0x3C), 0u);
        }
        // The journal, familiar and location offsets are written even when nothing precedes them.
        const uint32_t journal = test::U32At(image, 0x50);
        // With nobody in the file and no variables the sum shrinks to 180, so the journal offset
        // then equals the end of the header.
        EXPECT_EQ(journal, 180 + 352 * uint32_t(c.party + c.nonParty) + images + 84 * g.m_variables.size());
        // A zero offset stands for "no familiar block", and the flag read back below depends on
        // that.
        EXPECT_EQ(test::U32At(image, 0x68), c.familiars ? journal + 12 * g.m_journal.size() : 0u);
        EXPECT_EQ(test::U32At(image, 0x6C), journal + 12 * g.m_journal.size() + familiarBytes);
        // The stored locations take 36 bytes, three records of 12; the other two of the five
        // belong to the pocket list that follows.
        EXPECT_EQ(test::U32At(image, 0x78), test::U32At(image, 0x6C) + 36);
        gamefile::CGameFileLayout read;
        std::string error;
        ASSERT_TRUE(read.Read(image, "VASTEL.GAM", error)) << error;
        EXPECT_EQ(read.m_bHasFamiliars, c.familiars);
        EXPECT_EQ(read.m_party.size(), size_t(c.party));
    }
}

TEST(GameFileLayout, HostileImagesAreRefusedNamingTheFileAndTheOffset) {
    if (!test::HavePython()) GTEST_SKIP() << "python3 missing";
    test::TempDir dir;
    const std::vector<uint8_t> image = WriteGameFile(MakeFixtureGameFile(3, 4, 2));
    ASSERT_TRUE(test::WriteFile(dir / "base.gam", std::string(image.begin(), image.end())));
    std::string report;
    // The script derives the damaged files from base.gam into the same folder and reports a name
    // and an expected offset for each of them.
    ASSERT_EQ(test::RunCommand("python3 " + test::SourcePath("/tests/game/game_file.py hostile ") + (dir / "base.gam") +
                                   " " + dir.path(),
                               report),
              0);
    std::istringstream lines(report);
    std::string name, offset;
    int cases = 0;
    // Extraction fails at the end of the report and ends the loop; names and offsets must hold no
    // spaces, since they are split at white space.
    while (lines >> name >> offset) {
        SCOPED_TRACE(name);
        ++cases;
        const std::string bytes = test::ReadFile(dir / (name + ".gam"));
        gamefile::CGameFileLayout read;
        std::string error;
        // The braces form a view over the bytes of the string, which therefore has to outlive the
        // call.
        EXPECT_FALSE(read.Read({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, "VASTEL.GAM", error));
        // rfind with position 0 can match at the start alone, so this asks for the file name as a
        // prefix of the message.
        EXPECT_EQ(error.rfind("VASTEL.GAM: ", 0), 0u) << error;
        // A dash means that the script states no offset for the case, so just the refusal and the
        // prefix are checked.
        if (offset != "-") {
            EXPECT_NE(error.find("at byte offset " + offset), std::string::npos) << error;
        }
        // A refused image must not leave a half-filled layout behind, even when the damage lies
        // after sections that could be read.
        EXPECT_TRUE(read.m_party.empty() && read.m_variables.empty());
    }
    // Without this count an empty report would pass, as the loop would not run once. A case added
    // to the script means raising the number.
    EXPECT_EQ(cases, 24);
}
