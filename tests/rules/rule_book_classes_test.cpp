// Class, kit, race and alignment names, class combinations, kit tables, class and race texts and
// the permission tables.
#include <gtest/gtest.h>

#include "creature/game_sprite.h"
#include "rules/rules_fixture.h"

namespace {

using test::RulesTest;

// Checks how the rule book turns class, kit, race and alignment numbers into row names, columns,
// text numbers and yes or no answers. Tests that need tables install small ones and only then call
// Build, whose result they query; the fixed lookups are called on CRuleBook directly. A kit is
// either a single bit or 0x4000 plus a "KitList" row, so 0x4024 is row 36, and 0x4000 alone means
// no kit. InstallKitList supplies those rows for several tests, with filler rows so that row 36
// exists. Most cases probe what happens when kit and class disagree or a row is absent.
class ClassRulesTest : public RulesTest {
protected:
    // Kits of "KitList": row 1 a fighter kit, row 2 a mage kit, row 36 a kit that names class 2
    // though its number is the monk's.
    void InstallKitList() {
        std::vector<std::string> rows = {
            "0 RESERVE * * * * * * 0 0x4000",
            "1 SHIELDWARDEN 1 2 3 KITFI 60 0 2 0x4001",
            "2 ASHCALLER 1 2 3 KITMA 61 0 1 0x4002",
        };
        for (int r = 3; r < 36; ++r) rows.push_back(std::to_string(r) + " FILLER * * * * * * 0 0");
        rows.push_back("36 OTHERFIGHTER * * * KITOF 62 0 2 0x4024");
        Table("KitList", "*", "ROWNAME LOWER MIXED HELP ABILITIES PROFICIENCY UNUSABLE CLASS KITIDS", rows);
        Table("KITFI", "*", "V", {"R fighterkit"});
    }
};

TEST_F(ClassRulesTest, ClassRowNamesFollowKitBitsAndKitListRows) {
    InstallKitList();
    const CRuleBook& rules = Build();
    struct SCase {
        int classId;
        uint32_t kit;
        const char* name;
    };
    // A kit changes the name only if it belongs to the class asked for; otherwise the base class
    // name is returned. So 0x4 is KENSAI for class 2 but leaves class 1 as MAGE. 0x4063 is row 99,
    // which the list lacks, and 0x4024 names class 2, so the monk of class 20 keeps MONK. Class
    // numbers outside the known ones give an empty string, never null.
    const SCase cases[] = {
        {2, 0x4, "KENSAI"},
        {1, 0x4, "MAGE"},  // a kit bit of another class
        {7, 0x1, "FIGHTER_MAGE"},  // multi-classes ignore kits
        {2, 0x4000, "FIGHTER"},
        {2, 0, "FIGHTER"},
        {2, 0x5, "FIGHTER"},  // only single kit bits name kits
        {1, 0x80000000u, "WILDMAGE"},
        {12, 0x20000, "BEASTMASTER"},
        {3, 0x2000000, "KESSIL"},
        {11, 0x10000000, "SHAPESHIFTER"},
        {6, 0x20, "UNDEAD_HUNTER"},
        {4, 0x40000, "ASSASIN"},
        {5, 0x800000, "SKALD"},
        {19, 0x40, "SORCERER"},
        {20, 0, "MONK"},
        {21, 0, "SHAMAN"},
        {0, 0, ""},
        {22, 0, ""},
        {153, 0, ""},
        {2, 0x4001, "SHIELDWARDEN"},
        {1, 0x4002, "ASHCALLER"},
        {1, 0x4001, "MAGE"},      // the row names another class: the base row name
        {2, 0x4063, "FIGHTER"},   // no such row: the default value's number is not the class
        {20, 0x4024, "MONK"},
        {2, 0x4024, "OTHERFIGHTER"},
    };
    for (const SCase& c : cases)
        EXPECT_STREQ(rules.GetClassRowName(c.classId, c.kit), c.name) << c.classId << " " << std::hex << c.kit;
}

TEST_F(ClassRulesTest, AKitListWithoutTheClassColumnNamesNoKit) {
    Table("KitList", "2", "ROWNAME LOWER MIXED HELP ABILITIES PROFICIENCY", {"0 A", "1 SHORT 1 2 3 T 5"});
    const CRuleBook& rules = Build();
    // Seven value columns: the class read is the default value's number (2 here), and column 0 of
    // the row is the name.
    EXPECT_STREQ(rules.GetClassRowName(2, 0x4001), "SHORT");
    // The same default of 2 is compared with class 1 here, so the kit does not apply and the base
    // name stays.
    EXPECT_STREQ(rules.GetClassRowName(1, 0x4001), "MAGE");
}

TEST_F(ClassRulesTest, RaceAndAlignmentNames) {
    // Race 153 is a second number for ELF, while its neighbour 152 gives an empty name, so only
    // that exact value is mapped.
    const std::pair<int, const char*> races[] = {{1, "HUMAN"}, {2, "ELF"}, {3, "HALF_ELF"}, {4, "DWARF"},
                                                 {5, "HALFLING"}, {6, "GNOME"}, {7, "HALFORC"}, {153, "ELF"},
                                                 {0, ""}, {8, ""}, {152, ""}};
    for (const auto& [id, name] : races) EXPECT_STREQ(CRuleBook::GetRaceRowName(id), name) << id;
    // The high digit is the lawful, neutral or chaotic side and the low digit good, neutral or
    // evil, each from 1 to 3: 0x31 is C_G. A digit outside that range, as in 0x14 or 0x41, gives
    // an empty name.
    const std::pair<int, const char*> alignments[] = {{0x11, "L_G"}, {0x12, "L_N"}, {0x13, "L_E"}, {0x21, "N_G"},
                                                      {0x22, "N_N"}, {0x23, "N_E"}, {0x31, "C_G"}, {0x32, "C_N"},
                                                      {0x33, "C_E"}, {0x00, ""},   {0x14, ""},   {0x41, ""}};
    for (const auto& [code, name] : alignments) EXPECT_STREQ(CRuleBook::GetAlignmentColumnName(code), name) << code;
}

TEST(ClassLists, ComponentClassesOfEveryId) {
    struct SCase {
        int classId;
        std::vector<int> classes;
    };
    // Numbers without an entry answer with class 2 and not with an empty list, so a caller always
    // gets at least one class. The order is fixed per entry and not sorted: 14 gives 3 before 1,
    // but 13 gives 1 before 4.
    const SCase cases[] = {
        {0, {2}},       {1, {1}},        {2, {2}},       {3, {3}},       {4, {4}},       {5, {5}},
        {6, {6}},       {7, {2, 1}},     {8, {2, 3}},    {9, {2, 4}},    {10, {2, 1, 4}}, {11, {11}},
        {12, {12}},     {13, {1, 4}},    {14, {3, 1}},   {15, {3, 4}},   {16, {2, 11}},  {17, {2, 1, 3}},
        {18, {3, 12}},  {19, {19}},      {20, {20}},     {21, {2}},      {22, {2}},      {255, {2}},  // 21 is past the table too
    };
    for (const SCase& c : cases) {
        // The caller's array needs room for three classes, as 10 and 17 fill all of them. Only the
        // returned count says how many entries are valid.
        int classes[3] = {};
        const int n = CRuleBook::GetClassList(c.classId, classes);
        EXPECT_EQ(std::vector<int>(classes, classes + n), c.classes) << c.classId;
    }
}

TEST(ClassLists, MultiClassIdsFromUnorderedPairs) {
    // Two classes and the number of their combination. Both orders are asked, since the pair is
    // unordered: (1, 3) and (3, 1) both give 14.
    const int pairs[][3] = {{1, 2, 7}, {1, 3, 14}, {1, 4, 13}, {2, 3, 8}, {2, 4, 9}, {2, 11, 16}, {3, 4, 15}, {3, 12, 18}};
    for (const auto& p : pairs) {
        int multi = 0;
        EXPECT_TRUE(CRuleBook::GetMultiClassId(p[0], p[1], multi));
        EXPECT_EQ(multi, p[2]);
        multi = 0;
        EXPECT_TRUE(CRuleBook::GetMultiClassId(p[1], p[0], multi));
        EXPECT_EQ(multi, p[2]);
    }
    // On refusal the output keeps its old value, here 99, so callers must look at the return
    // value. Refused are equal classes, pairs with no combination and class 0.
    int multi = 99;
    for (const auto& p : {std::pair{1, 1}, {1, 5}, {4, 11}, {12, 2}, {0, 2}})
        EXPECT_FALSE(CRuleBook::GetMultiClassId(p.first, p.second, multi));
    EXPECT_EQ(multi, 99);
}

TEST_F(ClassRulesTest, KitClassesProficiencyColumnsAndSchools) {
    InstallKitList();
    const CRuleBook& rules = Build();
    EXPECT_EQ(rules.GetKitClass(0x4001), 2);
    EXPECT_EQ(rules.GetKitClass(0x4002), 1);
    // 0x4099 points at row 153, which does not exist, and the answer is class 0.
    EXPECT_EQ(rules.GetKitClass(0x4099), 0);

    struct SCase {
        int classId;
        uint32_t kit;
        int column;
    };
    // A listed kit brings its own column from the PROFICIENCY cell, 60 or 61, but only for its own
    // class: kit 0x4001 on class 1 falls back to the mage's column 3. Class 7 ignores kit bit 0x1
    // and keeps 11. Class numbers outside the range give 0.
    const SCase cases[] = {
        {2, 0x4001, 60}, {1, 0x4002, 61}, {1, 0x4001, 3},  {2, 0x4, 31},  {1, 0x80000000u, 52},
        {1, 0x2000, 28}, {3, 0x4000000, 49}, {4, 0x100000, 40}, {5, 0x400000, 42}, {6, 0x8, 32},
        {11, 0x8000000, 44}, {12, 0x10000, 36}, {2, 0, 4}, {6, 0, 8}, {12, 0, 10}, {7, 0x1, 11},
        {10, 0, 14}, {13, 0, 15}, {18, 0, 20}, {19, 0x40, 3}, {20, 0, 50}, {21, 0, 59}, {0, 0, 0}, {22, 0, 0},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(rules.GetKitProficiencyColumn(c.classId, c.kit), c.column) << c.classId << " " << std::hex << c.kit;

    // The results follow the low 16 bits of the kit: the high byte is kept and the low byte
    // becomes the school's number if a single bit is set, else 0. So 0x100 gives 0x103, 0x1240 has
    // two bits and gives 0x1200, and 0x10040 loses its upper bit and gives 1.
    const std::pair<uint32_t, int32_t> schools[] = {
        {0x40, 1},        {0x80, 2},       {0x100, 0x103}, {0x2000, 0x2008}, {0x4000, 0x4009},
        {0x10040, 1},     {0x1240, 0x1200}, {0x80000000u, 0}, {0, 0},           {0x4024, 0x4000},
    };
    for (const auto& [kit, school] : schools) EXPECT_EQ(CRuleBook::GetKitSchool(kit), school) << std::hex << kit;
}

TEST_F(ClassRulesTest, ClassAbilityTables) {
    InstallKitList();
    CRuleBook& rules = Build();
    struct SCase {
        int classId;
        uint32_t kit;
        const CTextTable* table;
    };
    // Addresses are compared, not contents, so the answer must be the rule book's own table. Kit
    // tables are stored from list row 1 on, which puts row 1 at index 0 and row 36 at index 35.
    // Combined classes have no single table and give null, which callers must expect.
    const SCase cases[] = {
        {2, 0x4001, rules.m_kitTables[0].get()},
        {1, 0x4002, rules.m_kitTables[1].get()},
        {2, 0x4024, rules.m_kitTables[35].get()},
        {2, 0, &rules.m_tabCLABFI01},
        {2, 0x4, &rules.m_tabCLABFI04},
        {2, 0x40000000, &rules.m_tabCLABFI05},
        {1, 0x40, &rules.m_tabCLABMA02},
        {1, 0x200, &rules.m_tabCLABMA09},
        {1, 0x80000000u, &rules.m_tabCLABMA01},  // the wild mage uses the mage's table
        {3, 0x1000000, &rules.m_tabCLABPR02},
        {4, 0x80000, &rules.m_tabCLABTH03},
        {5, 0x200000, &rules.m_tabCLABBA02},
        {6, 0x20, &rules.m_tabCLABPA04},
        {11, 0x20000000, &rules.m_tabCLABDR04},
        {12, 0x8000, &rules.m_tabCLABRN02},
        {19, 0, &rules.m_tabCLABMA01},
        {20, 0, &rules.m_tabCLABMO01},
        {20, 0x4024, &rules.m_tabCLABMO02},  // row 36 belongs to class 2, so the monk's own rule
        {20, 0x4025, &rules.m_tabCLABMO03},
        {21, 0x40, &rules.m_tabCLABSH01},
        {7, 0, nullptr},
        {17, 0, nullptr},
        {0, 0, nullptr},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(rules.GetClassAbilityTable(c.classId, c.kit), c.table) << c.classId << " " << std::hex << c.kit;
    // Reading a cell shows that index 0 really holds the table named in the kit's ABILITIES cell,
    // KITFI.
    EXPECT_STREQ(rules.GetClassAbilityTable(2, 0x4001)->GetAt("V", "R"), "fighterkit");
}

// Rows are found by the values in their class, kit and variant cells, not by their labels. The
// numbers in each row start with a hundreds digit of their own, so a wrong row shows at once in
// the failure output.
TEST_F(ClassRulesTest, ClassTextNumbersMatchClassKitAndVariant) {
    // Columns: class, kit, 2, 3, 4, 5, variant, 7, 8.
    Table("CLASTEXT", "-1", "CLASS KIT LOWER C3 MIXED C5 VARIANT C7 C8",
          {"A 2 16384 100 101 102 103 0 104 105", "B 2 16384 200 201 202 203 1 204 205", "C 2 4 300 301 302 303 0 304 305",
           "D 2 1 400 401 402 403 0 404 405", "E 6 16384 500 501 502 503 0 504 505"});
    const CRuleBook& rules = Build();
    struct SCase {
        int classId;
        uint32_t kit;
        uint32_t flags;
        int32_t cells[6];  // 2, 3, 4, 5, 7, 8
    };
    // Flag 0x200 or 0x400 asks for the rows with variant 1. When a kit has no row, cells 2 to 4
    // give -1 while 5, 7 and 8 look again with 0x4000. That second search keeps the variant: kit
    // 0x4 with flag 0x200 finds 203, 204 and 205 from row B, not 103.
    const SCase cases[] = {
        {2, 0x4000, 0, {100, 101, 102, 103, 104, 105}},
        {2, 0, 0, {100, 101, 102, 103, 104, 105}},          // 0 is no kit
        {2, 0x4000, 0x200, {200, 201, 202, 203, 204, 205}},  // the variant rows
        {2, 0x4000, 0x400, {200, 201, 202, 203, 204, 205}},
        {2, 0x4, 0, {300, 301, 302, 303, 304, 305}},
        {2, 0x4001, 0, {400, 401, 402, 403, 404, 405}},       // the marker bit is dropped
        {2, 0x8, 0, {-1, -1, -1, 103, 104, 105}},             // cells 5, 7, 8 try again without kit
        {2, 0x4, 0x200, {-1, -1, -1, 203, 204, 205}},
        {3, 0x4000, 0, {-1, -1, -1, -1, -1, -1}},
        {6, 0x4000, 0, {500, 501, 502, 503, 504, 505}},
    };
    for (const SCase& c : cases) {
        // Cell 6 is the variant used in the search, which is why the accessors go from 5 to 7.
        const int32_t got[6] = {rules.GetClassTextCell2(c.classId, c.kit, c.flags), rules.GetClassTextCell3(c.classId, c.kit, c.flags),
                                rules.GetClassTextCell4(c.classId, c.kit, c.flags), rules.GetClassTextCell5(c.classId, c.kit, c.flags),
                                rules.GetClassTextCell7(c.classId, c.kit, c.flags), rules.GetClassTextCell8(c.classId, c.kit, c.flags)};
        EXPECT_EQ(std::vector<int32_t>(got, got + 6), std::vector<int32_t>(c.cells, c.cells + 6))
            << c.classId << " " << std::hex << c.kit << " " << c.flags;
    }
}

// The table stops at cell 7, so cell 8 comes from fixed numbers: one for class 6, another for
// class 12 and -1 for the rest. Cell 7 is still read from the table, which shows that only the
// absent column is replaced.
TEST_F(ClassRulesTest, TheEighthCellOfANarrowTableNeedsNoRows) {
    Table("CLASTEXT", "-1", "CLASS KIT LOWER C3 MIXED C5 VARIANT C7", {"A 6 16384 1 2 3 4 0 5", "B 12 16384 1 2 3 4 0 5"});
    const CRuleBook& rules = Build();
    EXPECT_EQ(rules.GetClassTextCell8(6, 0x4000, 0), 0xF00090);
    EXPECT_EQ(rules.GetClassTextCell8(12, 0x4000, 0), 0xF00091);
    EXPECT_EQ(rules.GetClassTextCell8(2, 0x4000, 0), -1);
    EXPECT_EQ(rules.GetClassTextCell7(6, 0x4000, 0), 5);
}

TEST_F(ClassRulesTest, ClassTitlesSetTheFighterTypeAndMageSchoolTokens) {
    // The titles contain tokens that are filled from further tables. The text of 0xF00253 is "K",
    // the same as the row label in KitTable, and 0xF002CB and 0xF00461 are the plain fighter words
    // in lower and mixed case.
    Strings({{500, "<FIGHTERTYPE> of <MAGESCHOOL>"}, {501, "Title <FIGHTERTYPE>"}, {502, "elven blade"},
             {503, "abjurer"}, {504, "plain title"}, {0xF00253, "K"}, {0xF002CB, "warrior"}, {0xF00461, "Warrior"}});
    Table("CLASTEXT", "-1", "CLASS KIT LOWER C3 MIXED C5 VARIANT C7 C8",
          {"FI 2 16384 500 0 501 0 0 0 0", "BL 0 5 502 0 502 0 0 0 0", "AB 1 64 503 0 503 0 0 0 0", "PR 3 16384 504 0 504 0 0 0 0"});
    Table("KitTable", "*", "HUMAN ELF", {"K NOFIGHT ELFKITS"});
    Table("ELFKITS", "0", "A", {"R 5"});
    Table("NOFIGHT", "0", "A", {"R 0"});
    Table("MGSRCREQ", "*", "A B ELF", {"0 1 1 0", "0x40 0 0 1"});
    CRuleBook& rules = Build();

    // For race 2, KitTable leads to ELFKITS, whose first cell 5 is a kit number with the text
    // "elven blade". In MGSRCREQ column 2 is 0 in row 0 and 1 in row 0x40, and kit 0x40 is 64,
    // whose text is "abjurer". Both fill title 500.
    CGameSprite elf;
    elf.m_objectSpecifier.m_race = 2;
    CTextString title;
    EXPECT_EQ(rules.GetClassTitleLower(2, 0x4000, 0, title, &elf), 0x4000u);
    EXPECT_STREQ(title, "elven blade of abjurer");
    EXPECT_EQ(rules.GetClassTitleMixed(2, 0x4000, 0, title, &elf), 0x4000u);
    EXPECT_STREQ(title, "Title elven blade");

    // A human: the kit table names a table whose first cell is "0", and race column 1 of
    // "MGSRCREQ" row 0 says "1": no fighter type, no school.
    CGameSprite human;
    human.m_objectSpecifier.m_race = 1;
    rules.GetClassTitleLower(2, 0x4000, 0, title, &human);
    EXPECT_STREQ(title, "warrior of ");
    rules.GetClassTitleMixed(2, 0x4000, 0, title, &human);
    EXPECT_STREQ(title, "Title Warrior");

    // A kit without a text of its own falls back to the class's title.
    EXPECT_EQ(rules.GetClassTitleLower(3, 0x1000000, 0, title, nullptr), 0x1000000u);
    EXPECT_STREQ(title, "plain title");
}

// Every table here has the default "0", so an absent row or column reads as not allowed, not
// fallen or no minimum. The row is named by class and kit together, as in GetClassRowName: class 6
// with kit 0x8 reads the CAVALIER row.
TEST_F(ClassRulesTest, FallenClassesAndPermissionTables) {
    InstallKitList();
    Table("FALLEN", "0", "FALLEN", {"PALADIN 1", "CAVALIER 1", "RANGER 0", "SHIELDWARDEN 1"});
    Table("Alignmnt", "0", "L_G L_N C_E", {"FIGHTER 1 1 1", "KENSAI 0 1 3", "PALADIN 1 0 0"});
    Table("CLSRCREQ", "0", "HUMAN ELF", {"FIGHTER 1 1", "MAGE 1 0", "FIGHTER_MAGE 0 1"});
    Table("DualClas", "0", "FIGHTER CLERIC MAGE THIEF DRUID RANGER SORCERER MONK SHAMAN",
          {"FIGHTER 0 1 1 0 0 0 0 0 0", "KENSAI 0 0 0 0 0 0 0 0 0", "THIEF 0 0 0 0 0 0 0 0 1"});
    Table("AbDCScRq", "0", "MIN_STR MIN_DEX MIN_CON MIN_INT MIN_WIS MIN_CHR", {"FIGHTER 15 0 0 0 0 0", "KENSAI 17 300 -1 3 4 5"});
    Table("AbDCDsRq", "0", "MIN_STR MIN_DEX MIN_CON MIN_INT MIN_WIS MIN_CHR", {"MAGE 0 0 0 17 0 0"});
    const CRuleBook& rules = Build();

    EXPECT_TRUE(rules.IsFallenClass(6, 0x4000));
    EXPECT_TRUE(rules.IsFallenClass(6, 0x8));
    EXPECT_FALSE(rules.IsFallenClass(12, 0x4000));
    EXPECT_FALSE(rules.IsFallenClass(2, 0x4000));
    EXPECT_TRUE(rules.IsFallenClass(2, 0x4001));

    EXPECT_EQ(rules.GetAlignmentAllowed(2, 0x11, 0x4000), 1);
    // The cell's number itself is returned, here 3, so the answer is not just 0 or 1. The code
    // 0x99 below has no column and gives 0.
    EXPECT_EQ(rules.GetAlignmentAllowed(2, 0x33, 0x4), 3);
    EXPECT_EQ(rules.GetAlignmentAllowed(2, 0x11, 0x4), 0);
    EXPECT_EQ(rules.GetAlignmentAllowed(2, 0x99, 0x4000), 0);

    EXPECT_TRUE(rules.IsClassAllowedForRace(1, 1));
    EXPECT_FALSE(rules.IsClassAllowedForRace(1, 2));
    EXPECT_TRUE(rules.IsClassAllowedForRace(7, 2));
    // Race 0 has no column, so the class is refused even though race 2 is allowed.
    EXPECT_FALSE(rules.IsClassAllowedForRace(7, 0));

    EXPECT_TRUE(rules.IsDualClassAllowed(2, 3, 0x4000));
    EXPECT_FALSE(rules.IsDualClassAllowed(2, 4, 0x4000));
    EXPECT_TRUE(rules.IsDualClassAllowed(2, 0, 0x4000));   // any target
    EXPECT_FALSE(rules.IsDualClassAllowed(2, 0, 0x4));     // the kensai row allows none
    EXPECT_TRUE(rules.IsDualClassAllowed(4, 0, 0x4000));   // the last target tried
    EXPECT_FALSE(rules.IsDualClassAllowed(3, 0, 0x4000));  // no row

    // The function fills six bytes in column order, and the caller provides the room. Cells are
    // cut to their low byte: 300 becomes 44 and -1 becomes 255.
    uint8_t mins[6];
    rules.GetDualClassSourceMinimums(2, 0x4, mins);
    EXPECT_EQ(std::vector<uint8_t>(mins, mins + 6), (std::vector<uint8_t>{17, 300 & 0xFF, 0xFF, 3, 4, 5}));
    rules.GetDualClassTargetMinimums(1, 0x4000, mins);
    EXPECT_EQ(std::vector<uint8_t>(mins, mins + 6), (std::vector<uint8_t>{0, 0, 0, 17, 0, 0}));
}

TEST(AlignmentUsable, ExclusionFlags) {
    struct SCase {
        uint32_t flags;
        int code;
        bool usable;
    };
    // Each bit excludes one side: 0x1 chaotic, 0x2 evil, 0x4 good, 0x8 neither good nor evil, 0x10
    // lawful and 0x20 neither lawful nor chaotic. One match is enough, so 0x11 bars 0x32 through
    // its chaotic bit. Code 0 has no side and passes even 0x3F, and bit 0x40 excludes nothing.
    const SCase cases[] = {
        {0x10, 0x12, false}, {0x10, 0x22, true},  {0x4, 0x11, false}, {0x4, 0x21, false}, {0x4, 0x31, false},
        {0x4, 0x12, true},   {0x8, 0x22, false},  {0x8, 0x23, true},  {0x2, 0x33, false}, {0x2, 0x31, true},
        {0x20, 0x23, false}, {0x20, 0x13, true},  {0x1, 0x31, false}, {0x1, 0x21, true},  {0x3F, 0x00, true},
        {0x0, 0x33, true},   {0x11, 0x32, false}, {0x40, 0x11, true},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(CRuleBook::IsAlignmentUsable(c.flags, c.code), c.usable) << std::hex << c.flags << " " << c.code;
}

TEST_F(ClassRulesTest, AlignmentGenderAndRaceTexts) {
    Strings({{0xF001A2, "Lawful Good"}, {0xF0043A, "The lawful good description"}, {0xF003E3, "Male"},
             {0xF00455, "Female"}, {601, "Elf"}, {603, "elven folk"}});
    Table("RACETEXT", "-1", "RACE NAME C2 TEXT C4", {"HUMAN 1 600 0 602 9", "ELF 2 601 0 603 10"});
    Table("RACEFEAT", "*", "VALUE", {"ELF INFRAVISION"});
    Table("RACETHAC", "0", "HUMAN ELF", {"1 0 1", "2 0 2"});
    const CRuleBook& rules = Build();

    EXPECT_EQ(CRuleBook::GetAlignmentNameStrref(0x11), 0xF001A2);
    EXPECT_EQ(CRuleBook::GetAlignmentDescriptionStrref(0x33), 0xF00386);
    EXPECT_EQ(CRuleBook::GetAlignmentNameStrref(0x22), 0xF001E2);
    EXPECT_EQ(CRuleBook::GetAlignmentNameStrref(0x44), -1);
    EXPECT_EQ(CRuleBook::GetAlignmentDescriptionStrref(0), -1);
    CTextString text;
    rules.GetAlignmentDescription(0x11, text);
    EXPECT_STREQ(text, "The lawful good description");
    rules.GetGenderText(1, text);
    EXPECT_STREQ(text, "Male");
    rules.GetGenderText(2, text);
    EXPECT_STREQ(text, "Female");
    // An unknown gender clears the string, which still held "Female" from the call before.
    rules.GetGenderText(3, text);
    EXPECT_STREQ(text, "");

    EXPECT_EQ(rules.GetRaceTextStrref(2), 601);
    EXPECT_EQ(rules.GetRaceTextCell3(2), 603);
    EXPECT_EQ(rules.GetRaceTextCell4(1), 9);
    // No row has race 4, so the answer is -1, which here is also the table's default.
    EXPECT_EQ(rules.GetRaceTextStrref(4), -1);
    rules.GetRaceText(2, text);
    EXPECT_STREQ(text, "elven folk");
    EXPECT_STREQ(rules.GetRaceFeat(2), "INFRAVISION");
    // HUMAN has no row in RACEFEAT, so the table's default "*" comes back as the feat and callers
    // have to treat it as none.
    EXPECT_STREQ(rules.GetRaceFeat(1), "*");
    // Arguments (2, 2) land on row 2 under ELF. With 3 there is no such cell, and the default 0
    // means no bonus.
    EXPECT_EQ(rules.GetRaceThac0Bonus(2, 2), 2);
    EXPECT_EQ(rules.GetRaceThac0Bonus(3, 2), 0);
}

// Separates two kinds of absence. Race 2 has a row but the table has no cell 4, so its default 7
// is returned; race 3 has no row at all and gives -1, whatever the default is.
TEST_F(ClassRulesTest, ANarrowRaceTableAnswersWithItsDefault) {
    Table("RACETEXT", "7", "RACE NAME", {"ELF 2 601"});
    const CRuleBook& rules = Build();
    EXPECT_EQ(rules.GetRaceTextStrref(2), 601);
    EXPECT_EQ(rules.GetRaceTextCell4(2), 7);
    EXPECT_EQ(rules.GetRaceTextCell4(3), -1);
}

}  // namespace
