// Classes, kits, races and alignments: the row and column names of every class-, kit-, race- or
// alignment-indexed table, class combinations, kit tables, class and race texts, permissions.
#include <cstdlib>
#include <initializer_list>

#include "creature/game_sprite.h"
#include "resources/text/string_table.h"
#include "rules/rule_book.h"
#include "rules/rule_book_game.h"
#include "rules/table_values.h"

namespace {

// Indexed directly by class id, so the order is fixed: index 7 must stay "FIGHTER_MAGE" because
// GetClassList and GetMultiClassId use the same ids. Index 0 is an empty placeholder.
const char* const kClassRowNames[22] = {
    "",
    "MAGE", "FIGHTER", "CLERIC", "THIEF", "BARD", "PALADIN", "FIGHTER_MAGE",
    "FIGHTER_CLERIC", "FIGHTER_THIEF", "FIGHTER_MAGE_THIEF", "DRUID", "RANGER", "MAGE_THIEF",
    "CLERIC_MAGE", "CLERIC_THIEF", "FIGHTER_DRUID", "FIGHTER_MAGE_CLERIC", "CLERIC_RANGER",
    "SORCERER", "MONK", "SHAMAN",
};

// A kit bit of one class with its row name, its column in "WeapProf" and its class ability table
// (null: the class's own).
struct SKit {
    int m_nClass;
    // Compared as a whole value, not tested as a mask, so a value combining two kit bits matches
    // no entry.
    uint32_t m_nBit;
    const char* m_pszRowName;
    int m_nProficiencyColumn;
    // A pointer to member lets this constant list name a table without having a rule book.
    // GetClassAbilityTable binds it to its own object.
    CTextTable CRuleBook::*m_pAbilityTable;
};

// The key is class and bit together, so a kit value paired with the wrong class is not found.
// WILDMAGE has its own row name and column but no ability table, and so falls back to the mage's.
constexpr SKit kKits[] = {
    {1, 0x40, "ABJURER", 21, &CRuleBook::m_tabCLABMA02},
    {1, 0x80, "CONJURER", 22, &CRuleBook::m_tabCLABMA06},
    {1, 0x100, "DIVINER", 23, &CRuleBook::m_tabCLABMA05},
    {1, 0x200, "ENCHANTER", 24, &CRuleBook::m_tabCLABMA09},
    {1, 0x400, "ILLUSIONIST", 25, &CRuleBook::m_tabCLABMA08},
    {1, 0x800, "INVOKER", 26, &CRuleBook::m_tabCLABMA07},
    {1, 0x1000, "NECROMANCER", 27, &CRuleBook::m_tabCLABMA03},
    {1, 0x2000, "TRANSMUTER", 28, &CRuleBook::m_tabCLABMA04},
    {1, 0x80000000u, "WILDMAGE", 52, nullptr},
    {2, 0x1, "BERSERKER", 29, &CRuleBook::m_tabCLABFI02},
    {2, 0x2, "WIZARD_SLAYER", 30, &CRuleBook::m_tabCLABFI03},
    {2, 0x4, "KENSAI", 31, &CRuleBook::m_tabCLABFI04},
    {2, 0x40000000, "BARBARIAN", 51, &CRuleBook::m_tabCLABFI05},
    {3, 0x1000000, "BRUMMAR", 47, &CRuleBook::m_tabCLABPR02},
    {3, 0x2000000, "KESSIL", 48, &CRuleBook::m_tabCLABPR03},
    {3, 0x4000000, "ORVANTH", 49, &CRuleBook::m_tabCLABPR04},
    {4, 0x40000, "ASSASIN", 38, &CRuleBook::m_tabCLABTH02},
    {4, 0x80000, "BOUNTY_HUNTER", 39, &CRuleBook::m_tabCLABTH03},
    {4, 0x100000, "SWASHBUCKLER", 40, &CRuleBook::m_tabCLABTH04},
    {5, 0x200000, "BLADE", 41, &CRuleBook::m_tabCLABBA02},
    {5, 0x400000, "JESTER", 42, &CRuleBook::m_tabCLABBA03},
    {5, 0x800000, "SKALD", 43, &CRuleBook::m_tabCLABBA04},
    {6, 0x8, "CAVALIER", 32, &CRuleBook::m_tabCLABPA02},
    {6, 0x10, "INQUISITOR", 33, &CRuleBook::m_tabCLABPA03},
    {6, 0x20, "UNDEAD_HUNTER", 34, &CRuleBook::m_tabCLABPA04},
    {11, 0x8000000, "TOTEMIC_DRUID", 44, &CRuleBook::m_tabCLABDR02},
    {11, 0x10000000, "SHAPESHIFTER", 45, &CRuleBook::m_tabCLABDR03},
    {11, 0x20000000, "BEAST_FRIEND", 46, &CRuleBook::m_tabCLABDR04},
    {12, 0x8000, "FERALAN", 35, &CRuleBook::m_tabCLABRN02},
    {12, 0x10000, "STALKER", 36, &CRuleBook::m_tabCLABRN03},
    {12, 0x20000, "BEASTMASTER", 37, &CRuleBook::m_tabCLABRN04},
};

// Class 2 with 0x4 finds KENSAI, while class 2 with 0x6 finds nothing. Callers take null as a
// signal to fall back to the plain class.
const SKit* FindKit(int classId, uint32_t kit) {
    for (const SKit& k : kKits)
        if (k.m_nClass == classId && k.m_nBit == kit) return &k;
    return nullptr;
}

const char* ClassRowName(int classId) {
    // The range check guards the array index. Ids outside 1 to 21 give an empty name.
    return classId >= 1 && classId <= 21 ? kClassRowNames[classId] : "";
}

// Such a value is the marker bit plus a row number. The marker alone means no kit, so row 0 cannot
// be expressed this way.
bool IsKitListValue(uint32_t kit) { return (kit & CRuleBook::kNoKit) != 0 && kit != CRuleBook::kNoKit; }

// The code's high nibble is the order and its low nibble the moral side: 0x12 is order 1, moral 2,
// hence "L_N". The two numbers are string references passed to FetchText or returned to callers.
struct SAlignment {
    int m_nCode;
    const char* m_pszColumn;
    int32_t m_nName;
    int32_t m_nDescription;
};

constexpr SAlignment kAlignments[] = {
    {0x11, "L_G", 0xF001A2, 0xF0043A}, {0x12, "L_N", 0xF001A3, 0xF0043B},
    {0x13, "L_E", 0xF001A1, 0xF00439}, {0x21, "N_G", 0xF001B6, 0xF0045F},
    {0x22, "N_N", 0xF001E2, 0xF004C7}, {0x23, "N_E", 0xF001B5, 0xF0045E},
    {0x31, "C_G", 0xF00126, 0xF00387}, {0x32, "C_N", 0xF00127, 0xF00388},
    {0x33, "C_E", 0xF00125, 0xF00386},
};

const SAlignment* FindAlignment(int code) {
    for (const SAlignment& a : kAlignments)
        if (a.m_nCode == code) return &a;
    return nullptr;
}

// "CLASTEXT" kit normalisation: 0 means no kit; any other kit loses the "KitList" marker bit.
uint32_t NormaliseClassTextKit(uint32_t kit) {
    if (kit == 0) return CRuleBook::kNoKit;
    // The bare marker is kept as it is, because clearing its bit would leave 0 instead of the
    // no-kit value the rows are matched against.
    return kit == CRuleBook::kNoKit ? kit : (kit & ~CRuleBook::kNoKit);
}

// Yields null without a game, so callers must test the result before using the table.
CStringTable* StringTableOf(const CRuleBookGame* game) { return game ? game->m_pStringTable : nullptr; }

}  // namespace

// ---- names ----

bool CRuleBook::FindOwnKitListRow(int classId, uint32_t kit, int32_t& row) const {
    if (!IsKitListValue(kit)) return false;
    // The row is written before it is validated, so callers may use it only when the function
    // returns true.
    row = int32_t(kit & ~kNoKit);
    // Column 7 holds the class a kit belongs to, hence the need for more than seven columns. When
    // the cell does not exist, the table's default value is compared with the class instead.
    const bool valid = m_tabKitList.GetColumnCount() > 7 && row >= 0 && row < m_tabKitList.GetRowCount();
    return TextToInt(valid ? m_tabKitList.GetAtIndex(7, row) : m_tabKitList.GetDefault()) == classId;
}

// Tries three sources in turn: the KitList row, the built-in kit list, then the class name. Class
// 2 with kit 0x4 gives "KENSAI", with an unlisted kit "FIGHTER", and an unknown class gives an
// empty name.
CTextString CRuleBook::GetClassRowName(int classId, uint32_t kit) const {
    int32_t row = 0;
    if (FindOwnKitListRow(classId, kit, row)) return m_tabKitList.GetAtIndex(0, row);
    if (const SKit* k = FindKit(classId, kit)) return CTextString(k->m_pszRowName);
    return CTextString(ClassRowName(classId));
}

// Id 153 shares the elf's row, so it reads the same values in every table keyed by this name.
// Unknown ids give an empty name.
CTextString CRuleBook::GetRaceRowName(int raceId) {
    switch (raceId) {
    case 1: return "HUMAN";
    case 2: return "ELF";
    case 3: return "HALF_ELF";
    case 4: return "DWARF";
    case 5: return "HALFLING";
    case 6: return "GNOME";
    case 7: return "HALFORC";
    case 153: return "ELF";
    default: return CTextString();
    }
}

CTextString CRuleBook::GetAlignmentColumnName(int alignment) {
    const SAlignment* a = FindAlignment(alignment);
    return a ? CTextString(a->m_pszColumn) : CTextString();
}

// Fills the array with the component classes and returns how many were written; entries past that
// count are left untouched. Class 10 writes 2, 1, 4 and returns 3, while class 5 writes only
// itself and returns 1.
int CRuleBook::GetClassList(int classId, int classes[3]) {
    // The array parameter is captured as a pointer, so the lambda writes into the caller's array
    // even though it captures by value.
    auto set = [classes](std::initializer_list<int> list) {
        int n = 0;
        for (int c : list) classes[n++] = c;
        return n;
    };
    switch (classId) {
    case 7: return set({2, 1});
    case 8: return set({2, 3});
    case 9: return set({2, 4});
    case 10: return set({2, 1, 4});
    case 13: return set({1, 4});
    case 14: return set({3, 1});
    case 15: return set({3, 4});
    case 16: return set({2, 11});
    case 17: return set({2, 1, 3});
    case 18: return set({3, 12});
    case 1: case 2: case 3: case 4: case 5: case 6: case 11: case 12: case 19: case 20:
        return set({classId});
    // Every other id, the shaman's 21 among them, counts as the single class 2.
    default: return set({2});
    }
}

// The two ids are sorted first, so their order does not matter: (3, 1) becomes low 1, high 3 and
// gives 14. Equal classes or an unlisted pair return false and leave multiClass unchanged.
bool CRuleBook::GetMultiClassId(int classA, int classB, int& multiClass) {
    const int low = classA < classB ? classA : classB;
    const int high = classA < classB ? classB : classA;
    struct SPair {
        int m_nLow, m_nHigh, m_nMulti;
    };
    // Each pair must have its smaller id first, because it is compared with the sorted ids.
    // Three-class combinations cannot be expressed here.
    static constexpr SPair kPairs[] = {{1, 2, 7},  {1, 3, 14}, {1, 4, 13},  {2, 3, 8},
                                       {2, 4, 9},  {2, 11, 16}, {3, 4, 15}, {3, 12, 18}};
    for (const SPair& p : kPairs)
        if (p.m_nLow == low && p.m_nHigh == high) {
            multiClass = p.m_nMulti;
            return true;
        }
    return false;
}

int CRuleBook::GetKitClass(uint32_t kit) const {
    // Goes from kit value to class: column 8 holds the value in hexadecimal, column 7 the class.
    // The first matching row wins, and 0, which is no class id, means that none matched.
    for (int row = 0; row < m_tabKitList.GetRowCount(); ++row)
        if (TextToHex(m_tabKitList.GetAtIndex(8, row)) == kit) return TextToInt(m_tabKitList.GetAtIndex(7, row));
    return 0;
}

int CRuleBook::GetKitProficiencyColumn(int classId, uint32_t kit) const {
    int32_t row = 0;
    // Same precedence as GetClassRowName, so a kit's row name and its column come from the same
    // source.
    if (FindOwnKitListRow(classId, kit, row)) return TextToInt(m_tabKitList.GetAtIndex(5, row));
    if (const SKit* k = FindKit(classId, kit)) return k->m_nProficiencyColumn;
    // Without a recognised kit the class decides. Class 19 shares column 3 with class 1, and
    // unknown ids give 0.
    switch (classId) {
    case 1: return 3;
    case 2: return 4;
    case 3: return 5;
    case 4: return 6;
    case 5: return 7;
    case 6: return 8;
    case 11: return 9;
    case 12: return 10;
    case 7: return 11;
    case 8: return 12;
    case 9: return 13;
    case 10: return 14;
    case 13: return 15;
    case 14: return 16;
    case 15: return 17;
    case 16: return 18;
    case 17: return 19;
    case 18: return 20;
    case 19: return 3;
    case 20: return 50;
    case 21: return 59;
    default: return 0;
    }
}

// The result may be null, so callers must check it. Multi-class ids have no case below and also
// give null; their component classes have to be asked for one by one.
const CTextTable* CRuleBook::GetClassAbilityTable(int classId, uint32_t kit) const {
    int32_t row = 0;
    // Kit tables are stored from index 0 but KitList rows count from 1, so row 1 reads
    // m_kitTables[0]. A row outside the slots returns null and does not fall back to the class's
    // table.
    if (FindOwnKitListRow(classId, kit, row))
        return row >= 1 && row <= kKitTableSlots ? m_kitTables[row - 1].get() : nullptr;
    // A kit found with a null table pointer drops through to the switch: WILDMAGE ends at
    // m_tabCLABMA01.
    if (const SKit* k = FindKit(classId, kit); k && k->m_pAbilityTable) return &(this->*k->m_pAbilityTable);
    switch (classId) {
    case 1: return &m_tabCLABMA01;
    case 2: return &m_tabCLABFI01;
    case 3: return &m_tabCLABPR01;
    case 4: return &m_tabCLABTH01;
    case 5: return &m_tabCLABBA01;
    case 6: return &m_tabCLABPA01;
    case 11: return &m_tabCLABDR01;
    case 12: return &m_tabCLABRN01;
    case 19: return &m_tabCLABMA01;
    case 20:
        // These two values are reached only when the KitList lookup above did not claim the kit
        // for class 20.
        if (kit == 0x4024) return &m_tabCLABMO02;
        if (kit == 0x4025) return &m_tabCLABMO03;
        return &m_tabCLABMO01;
    case 21: return &m_tabCLABSH01;
    default: return nullptr;
    }
}

// Combines a school number from 1 to 9 in the low byte with bits 8 to 15 of the kit. Kit 0x40
// gives 1, and 0x200, fourth in the list, gives 4 | 0x200 = 0x204. An unlisted value keeps only
// those upper bits, so 0x8 gives 0. Bits above 15 are ignored.
int32_t CRuleBook::GetKitSchool(uint32_t kit) {
    static constexpr uint32_t kSchools[] = {0x40, 0x80, 0x100, 0x200, 0x400, 0x800, 0x1000, 0x2000, 0x4000};
    const int32_t high = int32_t(kit & 0xFF00);
    for (int i = 0; i < 9; ++i)
        if ((kit & 0xFFFF) == kSchools[i]) return (i + 1) | high;
    return high;
}

// ---- class texts ----

int32_t CRuleBook::FindClassTextCell(int column, int classId, uint32_t kit, uint32_t flags,
                                     bool retryWithoutKit) const {
    // Either of the two flag bits selects the rows whose column 6 is nonzero; without them only
    // rows with 0 there match.
    const bool variant = (flags & 0x600) != 0;
    // Runs at most twice: first with the requested kit, then, if retrying is allowed, with kNoKit.
    // The class and the variant must match in both passes.
    for (uint32_t wanted = NormaliseClassTextKit(kit);; wanted = kNoKit) {
        for (int row = 0; row < m_tabCLASTEXT.GetRowCount(); ++row) {
            if (TextToInt(m_tabCLASTEXT.GetAtIndex(0, row)) != classId) continue;
            if (TextToUnsigned(m_tabCLASTEXT.GetAtIndex(1, row)) != wanted) continue;
            if ((TextToInt(m_tabCLASTEXT.GetAtIndex(6, row)) != 0) != variant) continue;
            return TextToInt(m_tabCLASTEXT.GetAtIndex(column, row));
        }
        // Also ends the second pass, since wanted is kNoKit by then; without that test a class
        // with no row would loop forever. The -1 tells callers that no row matched.
        if (!retryWithoutKit || wanted == kNoKit) return -1;
    }
}

// Columns 2 to 4 do not retry, so a caller sees -1 for a kit without a row; GetClassTitle relies
// on this to apply its own fallback. Columns 5 and 7 fall back to the class's row by themselves.
int32_t CRuleBook::GetClassTextCell2(int c, uint32_t kit, uint32_t flags) const { return FindClassTextCell(2, c, kit, flags, false); }
int32_t CRuleBook::GetClassTextCell3(int c, uint32_t kit, uint32_t flags) const { return FindClassTextCell(3, c, kit, flags, false); }
int32_t CRuleBook::GetClassTextCell4(int c, uint32_t kit, uint32_t flags) const { return FindClassTextCell(4, c, kit, flags, false); }
int32_t CRuleBook::GetClassTextCell5(int c, uint32_t kit, uint32_t flags) const { return FindClassTextCell(5, c, kit, flags, true); }
int32_t CRuleBook::GetClassTextCell7(int c, uint32_t kit, uint32_t flags) const { return FindClassTextCell(7, c, kit, flags, true); }

int32_t CRuleBook::GetClassTextCell8(int classId, uint32_t kit, uint32_t flags) const {
    // Tables from before the eighth column existed: the two classes that had a text there.
    if (m_tabCLASTEXT.GetColumnCount() < 10) {
        if (classId == 6) return 0xF00090;
        if (classId == 12) return 0xF00091;
        return -1;
    }
    // The retry gives a kit without its own row the text of its class.
    return FindClassTextCell(8, classId, kit, flags, true);
}

// Works out two token texts from the creature's race, stores them, and then fetches the title. The
// kit is returned unchanged.
uint32_t CRuleBook::GetClassTitle(int classId, uint32_t kit, uint32_t flags, CTextString& out,
                                  const CGameSprite* creature, bool mixed) const {
    CStringTable* strings = StringTableOf(m_pGame);
    // Without a creature the race is 0, whose row name is empty, and the lookups below run with
    // that.
    const int raceId = creature ? creature->m_objectSpecifier.m_race : 0;
    const CTextString raceRow = GetRaceRowName(raceId);

    // A fighter type named through the race's kit table.
    int32_t fighterType = 0;
    {
        CTextTable kitTable;
        // The race names the column, and the row label is itself a fetched text. The cell found
        // there is the name of a second table, loaded only for this call.
        kitTable.Load(m_tabKitTable.GetAt(raceRow, FetchText(0xF00253)));
        // The top left cell decides: "0" means the race has no special fighter type, and other
        // text is read as its number.
        const CTextString first = kitTable.GetAtIndex(0, 0);
        if (!(first == "0")) fighterType = TextToInt(first);
    }
    // A mage school the race is held to.
    uint32_t mageKit = 0;
    // A "1" in row 0 for the race skips the search, leaving mageKit at 0. Otherwise the first
    // later row marked "1" supplies the school.
    if (!(m_tabMGSRCREQ.GetAtIndex(raceId, 0) == "1")) {
        for (int row = 1; row < m_tabMGSRCREQ.GetRowCount(); ++row) {
            if (!(m_tabMGSRCREQ.GetAtIndex(raceId, row) == "1")) continue;
            // The school value is the row's label. Base 0 lets strtoul accept both notations, so
            // "0x40" and "64" both give 64.
            mageKit = uint32_t(std::strtoul(m_tabMGSRCREQ.GetRowLabel(row).c_str(), nullptr, 0));
            break;
        }
    }

    CTextString fighterText;
    // A special type is matched against column 1 of the class texts and its name is taken from
    // column 2. If no row matches, the text stays empty.
    if (fighterType != 0) {
        for (int row = 0; row < m_tabCLASTEXT.GetRowCount(); ++row)
            if (TextToInt(m_tabCLASTEXT.GetAtIndex(1, row)) == fighterType) {
                fighterText = FetchText(TextToInt(m_tabCLASTEXT.GetAtIndex(2, row)));
                break;
            }
    } else {
        fighterText = FetchText(mixed ? 0xF00461 : 0xF002CB);
    }
    CTextString schoolText;
    if (mageKit != 0 && mageKit != kNoKit) schoolText = FetchText(GetClassTextCell2(1, mageKit, 0));
    if (strings) {
        // Both tokens are set before the title is fetched, and both are written even when empty,
        // so a value left by an earlier creature does not survive.
        strings->GetTokens().GetOrAdd("FIGHTERTYPE") = fighterText;
        strings->GetTokens().GetOrAdd("MAGESCHOOL") = schoolText;
    }

    // Picks the text column by the requested style: 4 for mixed, 2 otherwise.
    auto cell = [this, mixed](int c, uint32_t k, uint32_t f) {
        return mixed ? GetClassTextCell4(c, k, f) : GetClassTextCell2(c, k, f);
    };
    int32_t title = cell(classId, kit, flags);
    // This fallback drops the flags as well as the kit, which the retry inside FindClassTextCell
    // does not do, so a variant without a title ends at the plain class title.
    if (title == -1) title = cell(classId, kNoKit, 0);
    out = FetchText(title);
    return kit;
}

uint32_t CRuleBook::GetClassTitleLower(int classId, uint32_t kit, uint32_t flags, CTextString& out,
                                       const CGameSprite* creature) const {
    return GetClassTitle(classId, kit, flags, out, creature, false);
}

uint32_t CRuleBook::GetClassTitleMixed(int classId, uint32_t kit, uint32_t flags, CTextString& out,
                                       const CGameSprite* creature) const {
    return GetClassTitle(classId, kit, flags, out, creature, true);
}

bool CRuleBook::IsFallenClass(int classId, uint32_t kit) const {
    // Only a cell reading exactly "1" counts; the text is compared, not its numeric value.
    return m_tabFALLEN.GetAt("FALLEN", GetClassRowName(classId, kit)) == "1";
}

int32_t CRuleBook::GetAbilityRaiseRange(int classId) const {
    // The kit is ignored, so all kits of a class share one range.
    return TextToInt(m_tabABRAISE.GetAt("VALUE", GetClassRowName(classId, kNoKit)));
}

// ---- alignments and gender ----

int32_t CRuleBook::GetAlignmentNameStrref(int alignment) {
    const SAlignment* a = FindAlignment(alignment);
    // An unknown code gives -1, which GetAlignmentDescription passes on to FetchText in the same
    // way for the description.
    return a ? a->m_nName : -1;
}

int32_t CRuleBook::GetAlignmentDescriptionStrref(int alignment) {
    const SAlignment* a = FindAlignment(alignment);
    return a ? a->m_nDescription : -1;
}

void CRuleBook::GetAlignmentDescription(int alignment, CTextString& out) const {
    out = FetchText(GetAlignmentDescriptionStrref(alignment));
}

void CRuleBook::GetGenderText(int gender, CTextString& out) const {
    // Genders other than 1 and 2 pass -1 to FetchText instead of picking one of the two texts.
    out = FetchText(gender == 1 ? 0xF003E3 : gender == 2 ? 0xF00455 : -1);
}

// Each flag excludes one row or column of the alignment grid, and a single hit refuses. Code 0x31
// has order 3 and moral 1, so flag 0x4 or 0x1 excludes it while 0x20 does not.
bool CRuleBook::IsAlignmentUsable(uint32_t flags, int alignment) {
    const int order = alignment >> 4;  // 1 lawful, 2 neutral, 3 chaotic
    const int moral = alignment & 0xF;  // 1 good, 2 neutral, 3 evil
    // Both halves must lie in 1 to 3 for an exclusion to apply. A code such as 0x10, with moral 0,
    // therefore passes every test and counts as usable.
    if ((flags & 0x4) && moral == 1 && order >= 1 && order <= 3) return false;
    if ((flags & 0x8) && moral == 2 && order >= 1 && order <= 3) return false;
    if ((flags & 0x2) && moral == 3 && order >= 1 && order <= 3) return false;
    if ((flags & 0x10) && order == 1 && moral >= 1 && moral <= 3) return false;
    if ((flags & 0x20) && order == 2 && moral >= 1 && moral <= 3) return false;
    if ((flags & 0x1) && order == 3 && moral >= 1 && moral <= 3) return false;
    return true;
}

// ---- permissions ----

int32_t CRuleBook::GetAlignmentAllowed(int classId, int alignment, uint32_t kit) const {
    // The kit takes part in the row name, so a kit can be stricter or looser than its class. The
    // number in the cell is returned as it stands.
    return TextToInt(m_tabAlignmnt.GetAt(GetAlignmentColumnName(alignment), GetClassRowName(classId, kit)));
}

bool CRuleBook::IsClassAllowedForRace(int classId, int raceId) const {
    return TextToInt(m_tabCLSRCREQ.GetAt(GetRaceRowName(raceId), GetClassRowName(classId, kNoKit))) != 0;
}

bool CRuleBook::IsDualClassAllowed(int classId, int targetClass, uint32_t kit) const {
    const CTextString row = GetClassRowName(classId, kit);
    // The current class, with its kit, names the row and the target class names the column.
    // Targets are looked up without a kit.
    auto allowed = [&](int target) {
        return TextToInt(m_tabDualClas.GetAt(GetClassRowName(target, kNoKit), row)) != 0;
    };
    // A target of 0 asks whether any switch is possible. The loop then tries the listed classes
    // and stops at the first one allowed; classes 5 and 6 are not among them.
    if (targetClass != 0) return allowed(targetClass);
    for (int target : {2, 3, 1, 4, 11, 12, 19, 20, 21})
        if (allowed(target)) return true;
    return false;
}

void CRuleBook::GetDualClassMinimums(const CTextTable& table, int classId, uint32_t kit,
                                     uint8_t minimums[6]) const {
    // This order fixes the meaning of the output: minimums[0] is strength, [1] dexterity, [2]
    // constitution, and so on. Callers must index the six bytes in the same order.
    static const char* const kColumns[6] = {"MIN_STR", "MIN_DEX", "MIN_CON", "MIN_INT", "MIN_WIS", "MIN_CHR"};
    const CTextString row = GetClassRowName(classId, kit);
    for (int i = 0; i < 6; ++i) minimums[i] = uint8_t(TextToInt(table.GetAt(kColumns[i], row)));
}

// Source and target requirements differ only in the table; the row comes from classId and kit in
// both, so callers pass the class being left here and the one being entered to the function below.
void CRuleBook::GetDualClassSourceMinimums(int classId, uint32_t kit, uint8_t minimums[6]) const {
    GetDualClassMinimums(m_tabAbDCScRq, classId, kit, minimums);
}

void CRuleBook::GetDualClassTargetMinimums(int classId, uint32_t kit, uint8_t minimums[6]) const {
    GetDualClassMinimums(m_tabAbDCDsRq, classId, kit, minimums);
}

// ---- race texts ----

int32_t CRuleBook::GetRaceTextCell(int column, int raceId) const {
    // Column 0 holds the race id, and the first matching row wins. A race without a row gives -1.
    for (int row = 0; row < m_tabRACETEXT.GetRowCount(); ++row)
        if (TextToInt(m_tabRACETEXT.GetAtIndex(0, row)) == raceId)
            return TextToInt(m_tabRACETEXT.GetAtIndex(column, row));
    return -1;
}

int32_t CRuleBook::GetRaceTextStrref(int raceId) const { return GetRaceTextCell(1, raceId); }
int32_t CRuleBook::GetRaceTextCell3(int raceId) const { return GetRaceTextCell(3, raceId); }
int32_t CRuleBook::GetRaceTextCell4(int raceId) const { return GetRaceTextCell(4, raceId); }

void CRuleBook::GetRaceText(int raceId, CTextString& out) const { out = FetchText(GetRaceTextCell3(raceId)); }

CTextString CRuleBook::GetRaceFeat(int raceId) const {
    return m_tabRACEFEAT.GetAt("VALUE", GetRaceRowName(raceId));
}

// The race names the column and n, written in decimal, the row: n = 5 for race 4 reads column
// "DWARF", row "5".
int32_t CRuleBook::GetRaceThac0Bonus(int n, int raceId) const {
    return TextToInt(m_tabRACETHAC.GetAt(GetRaceRowName(raceId), DecimalText(n)));
}
