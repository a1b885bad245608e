// The rule book's loading: the tables in their order from their own resources, missing tables,
// the arrays derived at load time, the item-slot groups and the campaign tables.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include <cstdio>

#include "core/app/engine_mode.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/catalog_fixture.h"
#include "rules/rules_fixture.h"

namespace {

using test::RulesTest;

// Every table in load order, "(ids)" marking an identifier list and "(ids,indexed)" one with the
// direct index by number.
const char* const kExpectedLoadOrder =
    "RModCHR RModRep Reputati NoDecode(ids) Profs ProfsMax SKillRac SkillDex SkillBrd SkillRng "
    "SkillShm AbRaceRq AbRaceAd AbClasRq AbClsMod AbDCScRq AbDCDsRq SavePrs SaveWar SaveWiz "
    "SaveRog SaveCnDH SaveCnG SaveMONK HPCLASS HPCONBon StrtGold THAC0 MxSplPrs MxSplPal MxSplRan "
    "MxSplWIS MxSplDru MxSplWiz MxSplBrd MxSplSRC MxSplSHM MXSPLDD SplSrcKn SplShmKn Backstab "
    "SneakAtt CrippStr XPLevel LayHands Instant(ids,indexed) ACTSLEEP(ids,indexed) MONSUM01 "
    "MONSUM02 MONSUM03 ANISUM01 ANISUM02 STRMOD STRMODEX INTOXMOD FATIGMOD EFFTEXT INTERACT "
    "SPELLS TOOLTIP STARTARE STARTPOS SPRKLCLR YEARS MONTHS DEXMOD PDIALOG CHARSND RNDEQUIP "
    "RNDTREAS RNDTRES RNDMAGIC RNDSCROL RNDWEP INTERDIA INTMOD DONARUMR CLASWEAP AREALINK "
    "AREALINS CACHVALD ScrpDesc StatDesc MastArea MoviDesc SpelDesc BntyChnc NPCLevel NPCLvl25 "
    "Death Alignmnt REPMODST repstart xpcap WSPECIAL WSPATCK Lore LoreBon CHRMODST RaisDead HAPPY "
    "RepTxt Portrait IntoxCON CSOUND itemexcl CHASE(ids,indexed) VEFProj(ids) Projectl(ids) "
    "ContCond ContTarg ABSTART WeapProf CLABFI01 CLABFI02 CLABFI03 CLABFI04 CLABPA01 CLABPA02 "
    "CLABPA03 CLABPA04 CLABPA05 CLABRN01 CLABRN02 CLABRN03 CLABRN04 CLABRN05 CLABTH01 CLABTH02 "
    "CLABTH03 CLABTH04 CLABBA01 CLABBA02 CLABBA03 CLABBA04 CLABDR01 CLABSH01 CLABDR02 CLABDR03 "
    "CLABDR04 CLABPR01 CLABPR02 CLABPR03 CLABPR04 CLABMA01 CLABMA02 CLABMA03 CLABMA04 CLABMA05 "
    "CLABMA06 CLABMA07 CLABMA08 CLABMA09 CLABMO01 CLABMO02 CLABMO03 CLABFI05 SplAutoP SplAutoS "
    "DualClas RandColr SpawnGrp ITEMANIM HateRace XPBonus ClearAir SplashSc LVLModWM KitTable "
    "KitList SndResRf SndEnvrn itemDial LOADHINT LOADH25 MSCHOOL MSECTYPE CONTINGX LUAbbr LUNumAb "
    "XPLIST TRACKING MVESND 25StWeap Wish Entries STWEAPON FAMILIAR thiefskl thiefscl clasTHAC "
    "clasiskl KXJPARTY EXTANIM EXTSPEED WILDMAG ITEMTYPE RACETHAC CLASCOLR RACECOLR SLTSTEAL "
    "NUMWSLOT ITEM_USE RACETEXT TOKENTXT CLASTEXT TRAPLIMT SUMMLIMT STYLBONU BANTTIMG CLSRCREQ "
    "MGSRCREQ CLSWPBON MONKFIST HIDESPL SPLPROT CLSSPLAB SMTABLES 7EYES ITEMSPEC RACEFEAT "
    "AREANODE FOGAREA FOGPT WMAPLAY MAPNAME lvl21pls CAMPAIGN CONTAINR ACHIEVEM QRMCHAR STATVAL "
    "STATS(ids) SAVENAME PARTYAI FALLEN ITMSLOTS NOCHARGE FACTIONS ABRAISE ";

// One entry of the expected order. A table is either an identifier list or a plain table, told
// apart by ids; indexed has a meaning for identifier lists alone.
struct SExpected {
    std::string name;
    bool ids;
    bool indexed;
};

// Splits the text at white space, so a mark in parentheses must not contain a blank.
// "ACTSLEEP(ids,indexed)" gives the name ACTSLEEP with both flags set, while "Profs" has no
// parenthesis and keeps both false.
std::vector<SExpected> ExpectedTables() {
    std::vector<SExpected> out;
    std::istringstream in(kExpectedLoadOrder);
    for (std::string word; in >> word;) {
        SExpected e{word, false, false};
        if (const size_t p = word.find('('); p != std::string::npos) {
            e.name = word.substr(0, p);
            e.ids = true;
            e.indexed = word.find("indexed") != std::string::npos;
        }
        out.push_back(e);
    }
    return out;
}

// Works in two passes: first the static list is compared with the expected names and kinds, then
// the tables are loaded and each member must hold the content of its own resource. Adding,
// removing or moving a table in the rule book means changing the expected text as well.
TEST_F(RulesTest, EveryTableLoadsInOrderFromTheResourceOfItsName) {
    const std::vector<SExpected> expected = ExpectedTables();
    const auto list = CRuleBook::GetTableList();
    // Stops here on a difference, since the loop below indexes the expected entries by the size of
    // the real list.
    ASSERT_EQ(list.size(), expected.size());
    for (size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i].m_pszName, expected[i].name) << "entry " << i;
        // Together with the next check this pins that exactly one of the two member pointers is
        // set, which the code further down relies on when it takes the second for granted.
        EXPECT_EQ(list[i].m_pIds != nullptr, expected[i].ids) << expected[i].name;
        EXPECT_EQ(list[i].m_pTable != nullptr, !expected[i].ids) << expected[i].name;
        EXPECT_EQ(list[i].m_bIndexed, expected[i].indexed) << expected[i].name;
    }

    // Each resource names itself, so a member loaded from any other resource shows.
    for (const SExpected& e : expected) {
        // An identifier list is written as raw text with its signature and the single number 7,
        // whose symbol is the list's own name. The other tables get one row with their name in it.
        if (e.ids) Raw(e.name + ".IDS", "IDS V1.0\n7 " + e.name + "\n");
        else Table(e.name, "*", "NAME", {"R " + e.name});
    }
    const CRuleBook& rules = Build();
    for (const CRuleBook::STableEntry& entry : list) {
        if (entry.m_pTable) {
            // The entry holds a pointer to a member, which picks the table out of this rule book.
            EXPECT_STREQ((rules.*entry.m_pTable).GetAt("NAME", "R"), entry.m_pszName);
        } else {
            const CIdTable& ids = rules.*entry.m_pIds;
            // Has to stop the test on null, because the next line reads through the pointer.
            ASSERT_NE(ids.FindById(7), nullptr) << entry.m_pszName;
            EXPECT_STREQ(ids.FindById(7)->m_symbol, entry.m_pszName);
            EXPECT_EQ(ids.IsIndexed(), entry.m_bIndexed) << entry.m_pszName;
        }
    }
    // The count follows the rows of SAVENAME, which has a single one here.
    EXPECT_EQ(g_nSaveNameCount, 1);
}

// A table that is there but cannot be read, or holds nothing, is a fault the start-up ends on; one
// that is not there, or reads but holds nonsense, stays as it stands.
TEST_F(RulesTest, UnreadableOrEmptyTablesAreFaultsAndNonsenseIsKept) {
    // Listed by the archive index, but the archive is gone.
    test::SKeyFixture::Write(m_install.path(), {"data/rules.bif"}, {{"SAVEWAR", 1012, Make2da("0", "X", {"R 1"})}});
    // The archive is deleted after the index was written, so the table is known but its data
    // cannot be opened. A failed delete would let the table load and make the test meaningless.
    ASSERT_EQ(std::remove(InstallPath("data/rules.bif").c_str()), 0);
    // A signature followed by blank lines counts as empty, just as the file of no bytes on the
    // next line does.
    Raw("THAC0.2da", "2DA V1.0\n \r\n");  // the signature alone
    Raw("XPLEVEL.2da", "");                  // cut to nothing
    Raw("STATS.IDS", "");
    // Unlike the STATS list above, this one has its signature and is accepted with no entries.
    Raw("NODECODE.IDS", "IDS V1.0\n");      // a list of no entries
    Raw("LORE.2da", "\x01\xFFgarbage\n\x02\x03 zz\n");
    // SMTABLES names another table to load. SCRIPTA holds nothing but blanks, which shows that
    // tables reached through a name in a cell are reported as well.
    Table("SMTABLES", "*", "FILE", {"0 SCRIPTA"});
    Raw("SCRIPTA.2da", "   ");
    Table("XPBONUS", "0", "LEVEL", {"FIGHTER 127 127 127"});  // a level at once: a modder may mean it
    const CRuleBook& rules = Build();
    // The whole list is compared, order included: faults follow the load order, with the script
    // table at the end. A fault for NODECODE, LORE or one of the many absent tables would break
    // the match.
    EXPECT_EQ(rules.GetTableFaults(),
              (std::vector<std::string>{"SAVEWAR.2da cannot be read: can't open archive data/rules.bif",
                                        "THAC0.2da is empty", "XPLEVEL.2da is empty", "STATS.ids is empty",
                                        "SCRIPTA.2da is empty"}));
    EXPECT_STREQ(rules.m_tabXPBonus.GetAt("LEVEL", "FIGHTER"), "127");
}

TEST_F(RulesTest, WithoutTablesEveryMemberIsEmptyAndTheDerivedArraysStayZero) {
    // A leftover value, so that the 0 expected below proves that loading sets the global anew.
    g_nSaveNameCount = 99;
    const CRuleBook& rules = Build();
    for (const CRuleBook::STableEntry& entry : CRuleBook::GetTableList()) {
        if (entry.m_pTable) {
            EXPECT_EQ((rules.*entry.m_pTable).GetRowCount(), 0) << entry.m_pszName;
            // Reading a cell of an empty table is allowed and gives an empty string.
            EXPECT_STREQ((rules.*entry.m_pTable).GetAtIndex(0, 0), "") << entry.m_pszName;
        } else {
            EXPECT_EQ((rules.*entry.m_pIds).GetCount(), 0u) << entry.m_pszName;
        }
    }
    EXPECT_EQ(g_nSaveNameCount, 0);
    EXPECT_EQ(rules.m_nScriptTableCount, 0);
    EXPECT_EQ(rules.m_pScriptTables, nullptr);
    for (const auto& slot : rules.m_kitTables) EXPECT_EQ(slot, nullptr);
    for (int i = 0; i < CRuleBook::kDamageTypeCount; ++i) {
        EXPECT_FALSE(rules.m_damageTypeFirst[i].IsSet());
        EXPECT_EQ(rules.m_nDamageTypeValue[i], 0);
    }
    // The bitwise or is 0 exactly when both numbers are 0, so one check covers the pair.
    for (int i = 0; i < CRuleBook::kSpeechPairCount; ++i) EXPECT_EQ(rules.m_nSpeechFirst[i] | rules.m_nSpeechSecond[i], 0);
    for (int g = 0; g < CRuleBook::kItemSlotGroupCount; ++g) {
        EXPECT_EQ(rules.GetItemSlotCount(g), 0);
        // -1 means that the group has no rank; 0 would be the first place.
        EXPECT_EQ(rules.m_itemSlotGroups[g].order, -1);
    }
    EXPECT_EQ(rules.GetItemSlotCount(CRuleBook::kAllItemSlotGroups), 0);
    // The same constant has two uses: as an argument it asks for the total over the groups, and as
    // a result it says that the slot belongs to none.
    EXPECT_EQ(rules.GetItemSlotGroup(3), CRuleBook::kAllItemSlotGroups);
    EXPECT_EQ(rules.m_nPartyBehaviour[0] | rules.m_nPartyBehaviour[1] | rules.m_nPartyBehaviour[2], 0);
    EXPECT_EQ(rules.m_nConcentration, 0);
    // An absent table is no fault, even when all of them are absent.
    EXPECT_TRUE(rules.GetTableFaults().empty());
}

TEST_F(RulesTest, SmallTablesFillTheBehaviourBytesConcentrationAndScriptTables) {
    Table("PPBEHAVE", "0", "VALUE", {"A 3", "B 300", "C -1", "D 9"});
    Table("CONCENTR", "0", "CHECK", {"MODE 2"});
    // The cells name further tables, which are loaded into an array in row order.
    Table("SMTABLES", "*", "FILE", {"0 SCRIPTA", "1 SCRIPTB"});
    Table("SCRIPTA", "*", "X", {"R a"});
    Table("SCRIPTB", "*", "X", {"R b"});
    const CRuleBook& rules = Build();
    // Bytes keep the low eight bits of what the table says.
    EXPECT_EQ(rules.m_nPartyBehaviour[0], 3);
    // 300 is 0x12C, and its low byte 0x2C is 44; in the same way -1 becomes 255 on the next line.
    EXPECT_EQ(rules.m_nPartyBehaviour[1], 300 & 0xFF);
    EXPECT_EQ(rules.m_nPartyBehaviour[2], 0xFF);
    EXPECT_EQ(rules.m_nConcentration, 2);
    // Must hold before the array is indexed, as its length is given by this count alone.
    ASSERT_EQ(rules.m_nScriptTableCount, 2);
    EXPECT_STREQ(rules.m_pScriptTables[0].GetAt("X", "R"), "a");
    EXPECT_STREQ(rules.m_pScriptTables[1].GetAt("X", "R"), "b");
}

TEST_F(RulesTest, KitTablesFillSlotsForRowsOneTo256Only) {
    std::vector<std::string> rows;
    // Row r names the table KT followed by r in its last column, so the content of a slot tells
    // which row filled it.
    for (int r = 0; r < 300; ++r) rows.push_back(std::to_string(r) + " K" + std::to_string(r) + " a b c KT" + std::to_string(r));
    Table("KitList", "*", "ROWNAME LOWER MIXED HELP ABILITIES", rows);
    // Tables exist for rows 0 and 257 too, so a slot filled from outside the allowed range would
    // show real content and not just an empty table.
    for (int r : {0, 1, 2, 256, 257}) Table("KT" + std::to_string(r), "*", "V", {"X " + std::to_string(r)});
    const CRuleBook& rules = Build();
    ASSERT_NE(rules.m_kitTables[0], nullptr);
    // Row 1 goes to slot 0: a slot's index is its row number less one, and row 0 is passed over.
    // The last slot, 255, belongs to row 256.
    EXPECT_STREQ(rules.m_kitTables[0]->GetAt("V", "X"), "1");
    EXPECT_STREQ(rules.m_kitTables[1]->GetAt("V", "X"), "2");
    ASSERT_NE(rules.m_kitTables[255], nullptr);
    EXPECT_STREQ(rules.m_kitTables[255]->GetAt("V", "X"), "256");
    // A slot of a row whose table is missing holds an empty table.
    ASSERT_NE(rules.m_kitTables[2], nullptr);
    EXPECT_EQ(rules.m_kitTables[2]->GetRowCount(), 0);
}

// Tells two kinds of missing apart. A slot with a row but no loadable table points to an empty
// table, while a slot beyond the last row stays null, so a caller must test the pointer before
// using it.
TEST_F(RulesTest, KitTableSlotsFollowTheRowCount) {
    // Three rows, 0 to 2, can fill slots 0 and 1. The last row ends before the ABILITIES column.
    Table("KitList", "*", "ROWNAME LOWER MIXED HELP ABILITIES", {"0 A a b c T0", "1 B a b c T1", "2 C a b"});
    Table("T1", "*", "V", {"X one"});
    const CRuleBook& rules = Build();
    EXPECT_NE(rules.m_kitTables[0], nullptr);
    // A row without the ability column loads the default value's name: no table.
    ASSERT_NE(rules.m_kitTables[1], nullptr);
    EXPECT_EQ(rules.m_kitTables[1]->GetRowCount(), 0);
    EXPECT_EQ(rules.m_kitTables[2], nullptr);
}

TEST_F(RulesTest, DamageTypesUseTheFirstSixteenRowsWithCrossedColumns) {
    std::vector<std::string> rows;
    // Two rows more than the arrays hold, so loading has to stop at sixteen by itself.
    for (int r = 0; r < 18; ++r) {
        const std::string n = std::to_string(r);
        // The second and third names are swapped in the table: column B goes to the third array
        // and column C to the second. The number in column D is ten times the row.
        rows.push_back("T" + n + " FIRST" + n + " THIRD" + n + " SECOND" + n + " " + std::to_string(r * 10));
    }
    Table("DMGTYPES", "*", "A B C D", rows);
    const CRuleBook& rules = Build();
    for (int r = 0; r < 16; ++r) {
        const std::string n = std::to_string(r);
        EXPECT_EQ(rules.m_damageTypeFirst[r].GetText(), ("FIRST" + n).c_str());
        EXPECT_EQ(rules.m_damageTypeSecond[r].GetText(), ("SECOND" + n).c_str());
        EXPECT_EQ(rules.m_damageTypeThird[r].GetText(), ("THIRD" + n).c_str());
        EXPECT_EQ(rules.m_nDamageTypeValue[r], r * 10);
    }
}

// The two counts are kept or dropped together. A negative one clears both in the modes tried here,
// 1, 2 and 3. Outside mode 3 their size is limited as well: 40 and 34 are kept, 40 and 40 are not.
TEST_F(RulesTest, SpeechPairsAreZeroedWhenNegativeOrTooManyOutsideModeThree) {
    struct SCase {
        int mode;
        int first, second;
        int keptFirst, keptSecond;
    };
    const SCase cases[] = {
        {3, 40, 40, 40, 40}, {1, 40, 40, 0, 0}, {2, 40, 40, 0, 0}, {1, 40, 34, 40, 34},
        {3, -1, 5, 0, 0},    {1, -1, 5, 0, 0},  {2, 5, -1, 0, 0},
    };
    for (const SCase& c : cases) {
        // Set before Build, because the limit is applied while the table is loaded.
        g_nEngineMode = c.mode;
        Table("SPEECH", "0", "A B", {"R " + std::to_string(c.first) + " " + std::to_string(c.second)});
        const CRuleBook& rules = Build();
        EXPECT_EQ(rules.m_nSpeechFirst[0], c.keptFirst) << c.mode << " " << c.first << " " << c.second;
        EXPECT_EQ(rules.m_nSpeechSecond[0], c.keptSecond) << c.mode << " " << c.first << " " << c.second;
        // Takes the resources down and sets up their roots again, so the next case starts afresh
        // with its own SPEECH table.
        dimmShutdown();
        dimmInitRoots();
    }
}

TEST_F(RulesTest, AngleTablesUseTheShortenedPi) {
    const CRuleBook& rules = Build();
    EXPECT_EQ(rules.m_cosine[0], 1.0);
    // An exact comparison of floating-point numbers. It holds as long as the table is computed
    // with this very factor, 3.1415926535 / 180, so a more precise pi in the rule book would fail
    // the test.
    EXPECT_EQ(rules.m_sine[90], std::sin(90 * 0.017453292519444445));
    // 180 x (3.1415926535 / 180) stops short of pi: the sine there is about 9e-11, not 1e-16.
    EXPECT_NEAR(rules.m_sine[180], 8.979e-11, 1e-13);
    for (int i : {0, 45, 179, 359}) {
        // The scaled tables are three quarters of the plain ones for the same angle in degrees,
        // and must be derived from them in one multiplication to compare equal.
        EXPECT_EQ(rules.m_sineScaled[i], 0.75 * rules.m_sine[i]);
        EXPECT_EQ(rules.m_cosineScaled[i], 0.75 * rules.m_cosine[i]);
    }
}

TEST_F(RulesTest, TheGoldItemIsCopperInModeThreeOnly) {
    for (int mode : {1, 2, 3}) {
        g_nEngineMode = mode;
        // Set again in every round, because the global outlives the rule book and would carry a
        // changed name into the next one.
        g_goldItemName = CResourceName("MISC07");
        // Building the object is enough to rename the item; no table is installed or read for it
        // here.
        CRuleBook rules;
        EXPECT_STREQ(g_goldItemName.GetText(), mode == 3 ? "COPPER" : "MISC07") << mode;
    }
}

// ---- item-slot groups ----

TEST_F(RulesTest, ItemSlotRunsInsertInSlotOrder) {
    // A row describes a run of slots: group, first slot, length, first alternative index and first
    // key. Group 3 is filled by three rows that are out of order. The others try the limits:
    // groups -1 and 23, lengths 0 and -3, a huge length, and one valid row for group 6.
    Table("ITMSLOTS", "-1", "GROUP SLOT LENGTH ALT KEY",
          {"A 3 10 2 20 7", "B 3 5 1 40 4", "C 3 12 2 -1 -1", "D -1 1 1 1 1", "E 23 1 1 1 1",
           "F 4 1 0 1 1", "G 4 2 -3 1 1", "H 5 100 2000000000 1 1", "I 6 50 1 60 2"});
    const CRuleBook& rules = Build();
    const ItemSlotGroup& g = rules.m_itemSlotGroups[3];
    // Row B comes second in the table but its slot 5 is placed before the run starting at 10.
    EXPECT_EQ(g.slots, (std::vector<int32_t>{5, 10, 11, 12, 13}));
    // The alternative index and the key count up along a run, 20 then 21 and 7 then 8. A start of
    // -1 means none and stays -1 for the whole run instead of rising to 0.
    EXPECT_EQ(g.altIndexes, (std::vector<int32_t>{40, 20, 21, -1, -1}));
    EXPECT_EQ(g.keys, (std::vector<int32_t>{4, 7, 8, -1, -1}));
    EXPECT_EQ(g.count, 5);
    // Rows of no group, of no entries and of more entries than any group may hold add nothing.
    EXPECT_EQ(rules.GetItemSlotCount(4), 0);
    EXPECT_EQ(rules.GetItemSlotCount(5), 0);
    // Five slots of group 3 and one of group 6; the refused rows do not count in the total.
    EXPECT_EQ(rules.GetItemSlotCount(CRuleBook::kAllItemSlotGroups), 6);
}

TEST_F(RulesTest, GroupsRankByFirstKeyWithTiesInGroupOrder) {
    // The fifth number is the first key and decides the rank: group 9 has 0, groups 2 and 7 share
    // 5, group 11 has 9. Group 4 has -1, no key, and is left out although it has a slot.
    Table("ITMSLOTS", "-1", "GROUP SLOT LENGTH ALT KEY",
          {"A 7 1 1 0 5", "B 2 2 1 0 5", "C 9 3 1 0 0", "D 4 4 1 0 -1", "E 11 5 1 0 9"});
    const CRuleBook& rules = Build();
    EXPECT_EQ(rules.m_itemSlotGroups[9].order, 0);
    // Groups 2 and 7 tie, and the lower group number goes first although its row comes later.
    EXPECT_EQ(rules.m_itemSlotGroups[2].order, 1);
    EXPECT_EQ(rules.m_itemSlotGroups[7].order, 2);
    EXPECT_EQ(rules.m_itemSlotGroups[11].order, 3);
    EXPECT_EQ(rules.m_itemSlotGroups[4].order, -1);
    EXPECT_EQ(rules.m_itemSlotGroups[0].order, -1);
    // The reverse lookup, from rank to group. Four groups are ranked, 0 to 3, so ranks 4 and -1
    // find none.
    EXPECT_EQ(rules.GetItemSlotGroupByOrder(1), 2);
    EXPECT_EQ(rules.GetItemSlotGroupByOrder(4), CRuleBook::kAllItemSlotGroups);
    EXPECT_EQ(rules.GetItemSlotGroupByOrder(-1), CRuleBook::kAllItemSlotGroups);
}

// ---- campaign tables ----

TEST_F(RulesTest, CampaignTablesLoadFromTheCampaignsColumnsOrTheirOwnNames) {
    // A campaign's row holds the names of the tables it wants in place of the usual ones. SIDE
    // replaces three and leaves CLASTEXT at the default.
    Table("CAMPAIGN", "*", "DESCRIPTION XPCAP STARTARE REPUTATION CLASTEXT",
          {"MAIN 100 * * * *", "SIDE 200 XPCAPSD STARTSD REPSD *"});
    Table("xpcap", "*", "V", {"R main"});
    Table("XPCAPSD", "*", "V", {"R side"});
    Table("REPUTATI", "*", "V", {"R main"});
    Table("REPSD", "*", "V", {"R side"});
    Table("CLASTEXT", "*", "V", {"R main"});
    // Not const here, since switching campaigns replaces tables inside the rule book. Build itself
    // loads the tables under their usual names.
    CRuleBook& rules = Build();
    EXPECT_STREQ(rules.m_tabxpcap.GetAt("V", "R"), "main");

    EXPECT_TRUE(rules.LoadCampaignTables("SIDE"));
    EXPECT_STREQ(rules.m_tabxpcap.GetAt("V", "R"), "side");
    EXPECT_STREQ(rules.m_tabReputati.GetAt("V", "R"), "side");
    // "*" is the default value: the table loads under its own name.
    EXPECT_STREQ(rules.m_tabCLASTEXT.GetAt("V", "R"), "main");
    // The start table is passed on to the game by name, and the test's game records each name it
    // gets.
    EXPECT_EQ(m_game.m_starts, (std::vector<std::string>{"STARTSD"}));

    // No row, or a row whose description is the default value: nothing changes.
    EXPECT_FALSE(rules.LoadCampaignTables("NOSUCH"));
    EXPECT_STREQ(rules.m_tabxpcap.GetAt("V", "R"), "side");
    // A refused campaign must not reach the game either, so no second start is recorded.
    EXPECT_EQ(m_game.m_starts.size(), 1u);

    // The campaign is found without regard to case. Its "*" cells bring back the usual tables,
    // which undoes what SIDE had replaced.
    EXPECT_TRUE(rules.LoadCampaignTables("main"));
    EXPECT_STREQ(rules.m_tabxpcap.GetAt("V", "R"), "main");
    EXPECT_EQ(m_game.m_starts.back(), "STARTARE");

    rules.LoadCampaignTables("SIDE");
    // Goes back to the usual names without looking at a campaign row, and hands the game a start
    // table again.
    rules.ResetCampaignTables();
    EXPECT_STREQ(rules.m_tabxpcap.GetAt("V", "R"), "main");
    EXPECT_STREQ(rules.m_tabReputati.GetAt("V", "R"), "main");
    EXPECT_EQ(m_game.m_starts.back(), "STARTARE");
    // With an alternative start chosen in the game, the reset passes another start table; the
    // choice is read at the time of the reset.
    m_game.m_nAlternativeStart = 1;
    rules.ResetCampaignTables();
    EXPECT_EQ(m_game.m_starts.back(), "STARTXJ");
}

TEST_F(RulesTest, ARuleBookWithoutAGameStillSwitchesCampaigns) {
    Table("CAMPAIGN", "*", "DESCRIPTION XPCAP", {"SIDE 200 XPCAPSD"});
    Table("XPCAPSD", "*", "V", {"R side"});
    // Build is not used here, so the test starts the resources itself before the rule book looks
    // for its tables.
    dimmInit();
    CRuleBook rules;
    EXPECT_TRUE(rules.LoadCampaignTables("SIDE"));
    EXPECT_STREQ(rules.m_tabxpcap.GetAt("V", "R"), "side");
    rules.ResetCampaignTables();
    // There is no table under the usual name xpcap in this test, so the reset must leave an empty
    // one and not keep the campaign's rows.
    EXPECT_EQ(rules.m_tabxpcap.GetRowCount(), 0);
    CTextString text;
    rules.GetGenderText(1, text);
    EXPECT_STREQ(text, "");
}

}  // namespace
