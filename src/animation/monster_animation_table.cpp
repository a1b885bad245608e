/*
 * Turns a monster's animation id into its settings, its walking sound and the picture name of its
 * part 0. The id is split into a group (bits 8-11), the low four bits and the low byte; constant
 * tables are searched with these, and the row found is laid over whatever the animation and the
 * out settings already hold. A row changes just the values it names, so the order of application
 * matters: common row, then split default, then specific row or fallback. Walking sounds and
 * picture names don't read the tables but repeat the same id split in code, so an id added to a
 * table may need its case there too. Nothing is stored between calls.
 */
#include "animation/monster_animation_table.h"

#include "animation/creature_animation.h"
#include "core/types/text_string.h"
#include "resources/names/resource_name.h"

namespace monsteranimation {
namespace {

// Equals the default of SRow::key, so a group row written without a key would match any b as well.
// The low four bits of an id run from 0 to 15 and can't collide with it.
constexpr int16_t kAny = -1;

// By group and b; a group's rows for single values of b come before its row for any b.
constexpr SRow kGroupRows[] = {
    {.group = 0x0, .key = 0, .prefix = "MOGH", .move = 7, .freq = 5, .death = "FAL_03B", .space = 3},
    {.group = 0x0, .key = 1, .prefix = "MOGN", .move = 6, .freq = 8, .death = "FAL_03B", .space = 3},
    {.group = 0x1, .key = 1, .prefix = "MBAS", .move = 6, .freq = 70, .death = "FAL_03B", .space = 5, .chunks = 255,
     .flags = kNoFalseColor, .palette = "MBAS_GR"},
    {.group = 0x1, .key = kAny, .prefix = "MBAS", .move = 6, .freq = 70, .death = "FAL_03B", .space = 5, .chunks = 255,
     .flags = kNoFalseColor},
    {.group = 0x2, .key = 0, .prefix = "MBER", .move = 4, .freq = 60, .death = "FAL_03B", .space = 3, .chunks = 255,
     .flags = kNoFalseColor, .palette = "MBER_BL"},
    {.group = 0x2, .key = 2, .prefix = "MBER", .move = 4, .freq = 60, .death = "FAL_03B", .space = 3, .chunks = 255,
     .flags = kNoFalseColor, .palette = "MBER_CA"},
    {.group = 0x2, .key = 3, .prefix = "MBER", .move = 4, .freq = 60, .death = "FAL_03B", .space = 3, .chunks = 255,
     .flags = kNoFalseColor, .palette = "MBER_PO"},
    {.group = 0x2, .key = kAny, .prefix = "MBER", .move = 4, .freq = 60, .death = "FAL_03B", .space = 3, .chunks = 255,
     .flags = kNoFalseColor},
    {.group = 0x4, .key = 0, .prefix = "MDOG", .move = 6, .freq = 150, .death = "FAL_01B", .space = 3, .chunks = 255,
     .flags = kNoFalseColor, .palette = "MDOG_WI"},
    {.group = 0x4, .key = 1, .prefix = "MDOG", .move = 6, .freq = 150, .death = "FAL_01B", .space = 3, .chunks = 255,
     .flags = kNoFalseColor, .palette = "MDOG_WA"},
    {.group = 0x4, .key = 2, .prefix = "MDOG", .move = 6, .freq = 150, .death = "FAL_01B", .space = 3, .chunks = 255,
     .flags = kNoFalseColor, .palette = "MDOG_MO"},
    {.group = 0x4, .key = kAny, .prefix = "MDOG", .move = 6, .freq = 150, .death = "FAL_01B", .space = 3,
     .chunks = 255, .flags = kNoFalseColor},
    {.group = 0x5, .key = 1, .prefix = "MDOP", .move = 6, .freq = 5, .space = 3, .blood = 60, .flags = kNoFalseColor,
     .palette = "MDOP_GR"},
    {.group = 0x5, .key = kAny, .prefix = "MDOP", .move = 6, .freq = 5, .space = 3, .blood = 60, .flags = kNoFalseColor},
    {.group = 0x6, .key = kAny, .prefix = "METT", .move = 6, .freq = 8, .space = 3, .blood = 50, .flags = kNoFalseColor},
    {.group = 0x7, .key = 0, .prefix = "MGHL", .move = 4, .freq = 48, .space = 3, .blood = 66,
     .flags = kNoFalseColor | kNotDetected},
    {.group = 0x7, .key = 1, .prefix = "MGHL", .move = 4, .freq = 48, .space = 3, .blood = 66,
     .flags = kNoFalseColor | kNotDetected, .palette = "MGHL_RE"},
    {.group = 0x7, .key = 2, .prefix = "MGHL", .move = 4, .freq = 48, .space = 3, .blood = 66,
     .flags = kNoFalseColor | kNotDetected, .palette = "MGHL_GA"},
    {.group = 0x7, .key = 3, .prefix = "MSHD", .move = 9, .freq = 8, .space = 3, .blood = 66,
     .flags = kNoFalseColor | kNotDetected | kTranslucent, .newFlags = kSplit | kPathSmooth},
    {.group = 0x7, .key = kAny, .blood = 66, .flags = kNoFalseColor | kNotDetected},
    {.group = 0x8, .key = kAny, .prefix = "MGIB", .move = 6, .freq = 8, .space = 3, .flags = kNoFalseColor},
    {.group = 0x9, .key = 0, .prefix = "MSLI", .move = 2, .freq = 24, .death = "", .space = 5, .blood = 7, .chunks = 255,
     .flags = kNoFalseColor | kTranslucent | kNotDetected, .palette = "MSLI_GR", .sound = "mslm2"},
    {.group = 0x9, .key = 1, .prefix = "MSLI", .move = 2, .freq = 24, .death = "", .space = 5, .blood = 36,
     .chunks = 255, .flags = kNoFalseColor | kTranslucent | kNotDetected, .palette = "MSLI_OL", .sound = "mslm3"},
    {.group = 0x9, .key = 2, .prefix = "MSLI", .move = 2, .freq = 24, .death = "", .space = 5, .blood = 51,
     .chunks = 255, .flags = kNoFalseColor | kTranslucent | kNotDetected, .palette = "MSLI_MU", .sound = "mslm4"},
    {.group = 0x9, .key = 3, .prefix = "MSLI", .move = 2, .freq = 24, .death = "", .space = 5, .blood = 37,
     .chunks = 255, .flags = kNoFalseColor | kTranslucent | kNotDetected, .palette = "MSLI_OC", .sound = "mslm5"},
    {.group = 0x9, .key = 4, .prefix = "MSLI", .move = 2, .freq = 24, .death = "", .space = 5, .blood = 27,
     .chunks = 255, .flags = kNoFalseColor | kTranslucent | kNotDetected, .sound = "mslm"},
    {.group = 0x9, .key = kAny, .prefix = "MSLI", .move = 2, .freq = 24, .death = "", .space = 5, .chunks = 255,
     .flags = kNoFalseColor | kTranslucent | kNotDetected},
    {.group = 0xA, .key = 0, .prefix = "MSPI", .move = 5, .freq = 20, .space = 3, .blood = 51, .chunks = 255,
     .flags = kNoFalseColor, .palette = "MSPI_GI", .sound = "mspi"},
    {.group = 0xA, .key = 1, .prefix = "MSPI", .move = 5, .freq = 20, .space = 3, .blood = 51, .chunks = 255,
     .flags = kNoFalseColor, .palette = "MSPI_HU", .sound = "mspi2"},
    {.group = 0xA, .key = 2, .prefix = "MSPI", .move = 5, .freq = 20, .space = 3, .blood = 51, .chunks = 255,
     .flags = kNoFalseColor, .palette = "MSPI_PH", .sound = "mspi3"},
    {.group = 0xA, .key = 3, .prefix = "MSPI", .move = 5, .freq = 20, .space = 3, .blood = 51, .chunks = 255,
     .flags = kNoFalseColor, .palette = "MSPI_SW", .sound = "mspi4"},
    {.group = 0xA, .key = 4, .prefix = "MSPI", .move = 5, .freq = 20, .space = 3, .blood = 51, .chunks = 255,
     .flags = kNoFalseColor, .palette = "MSPI_WR", .sound = "mspi5"},
    {.group = 0xA, .key = kAny, .prefix = "MSPI", .move = 5, .freq = 20, .space = 3, .blood = 51, .chunks = 255,
     .flags = kNoFalseColor},
    {.group = 0xB, .key = 1, .prefix = "MWLF", .move = 8, .freq = 150, .death = "FAL_01B", .space = 3, .chunks = 255,
     .flags = kNoFalseColor, .palette = "MWLF_WO"},
    {.group = 0xB, .key = 2, .prefix = "MWLF", .move = 8, .freq = 150, .death = "FAL_01B", .space = 3, .chunks = 255,
     .flags = kNoFalseColor, .palette = "MWLF_DI"},
    {.group = 0xB, .key = 3, .prefix = "MWLF", .move = 8, .freq = 150, .death = "FAL_01B", .space = 3, .chunks = 255,
     .flags = kNoFalseColor, .palette = "MWLF_WI", .sound = "mwlf2"},
    {.group = 0xB, .key = 4, .prefix = "MWLF", .move = 8, .freq = 150, .death = "FAL_01B", .space = 3, .chunks = 255,
     .flags = kNoFalseColor, .palette = "MWLF_VA", .sound = "mwlf4"},
    {.group = 0xB, .key = 5, .prefix = "MWLF", .move = 8, .freq = 150, .death = "FAL_01B", .space = 3, .chunks = 255,
     .flags = kNoFalseColor, .palette = "MWLF_DR", .sound = "mwlf3"},
    {.group = 0xB, .key = 6, .prefix = "MWLS", .move = 8, .freq = 150, .death = "FAL_01B", .space = 3, .chunks = 255,
     .flags = kNoFalseColor, .newSound = "mwls"},
    {.group = 0xB, .key = kAny, .prefix = "MWLF", .move = 8, .freq = 150, .death = "FAL_01B", .space = 3, .chunks = 255,
     .flags = kNoFalseColor},
    {.group = 0xC, .key = 0, .prefix = "MXVT", .move = 6, .freq = 4, .death = "FAL_01B", .space = 3},
    {.group = 0xC, .key = 1, .prefix = "MTAS", .move = 6, .freq = 4, .death = "FAL_01B", .space = 3,
     .flags = kNoFalseColor},
    {.group = 0xC, .key = kAny, .move = 6, .freq = 4, .death = "FAL_01B", .space = 3},
    {.group = 0xD, .key = kAny, .prefix = "MZOM", .move = 4, .freq = 8, .space = 3, .blood = 37, .flags = kNotDetected,
     .round1 = "rbzomb1", .round2 = "rbzomb2"},
    {.group = 0xE, .key = 0, .prefix = "MWER", .move = 10, .freq = 5, .space = 3, .flags = kNoFalseColor},
    {.group = 0xE, .key = 1, .prefix = "MGWE", .move = 10, .freq = 5, .space = 3, .flags = kNoFalseColor},
    {.group = 0xE, .key = kAny, .move = 10, .freq = 5, .space = 3, .flags = kNoFalseColor},
};

// Group 0x3 by bits 4-7 and b (the low byte); every row also takes kGroup3Common.
constexpr SRow kGroup3Common{.blood = 50, .chunks = 255, .flags = kPathSmooth | kNoFalseColor};
// Keys are whole low bytes matched exactly, with no row for "any". Id 0x7312 has low byte 0x12 and
// gets prefix MFIE, its own palette and the two file palettes, while blood 50 and chunks 255 come
// from the common row because the rows here leave them at -1. Flags of both rows add up, since
// each pass only acts on the bits it has.
constexpr SRow kGroup3Rows[] = {
    {.key = 0x00, .prefix = "MEAE", .move = 10, .freq = 8, .death = "FAL_03B", .space = 5, .flags = kSplit},
    {.key = 0x01, .prefix = "MEAS", .move = 7, .freq = 8, .space = 3, .flags = kSplit},
    {.key = 0x02, .prefix = "MEAE", .move = 10, .freq = 8, .death = "FAL_03B", .space = 5, .flags = kSplit,
     .palette = "MEAE_SH"},
    {.key = 0x10, .prefix = "MFIE", .move = 10, .freq = 8, .death = "FAL_03B", .space = 3, .flags = kSplit | kLightSource},
    {.key = 0x11, .prefix = "MFIS", .move = 7, .freq = 8, .space = 3, .flags = kSplit | kLightSource},
    {.key = 0x12, .prefix = "MFIE", .move = 10, .freq = 8, .death = "FAL_03B", .space = 3, .flags = kSplit | kLightSource,
     .palette = "MFIEG1B", .filePalette1 = "MFIEG1B", .filePalette2 = "MFIEG2B"},
    {.key = 0x13, .prefix = "MFIS", .move = 7, .freq = 8, .space = 3, .flags = kSplit | kLightSource,
     .palette = "MFIEG1B", .filePalette1 = "MFIEG1B", .filePalette2 = "MFIEG2B"},
    {.key = 0x14, .prefix = "MFIE", .move = 10, .freq = 8, .death = "FAL_03B", .space = 3, .flags = kSplit | kLightSource,
     .palette = "MFIEG3B", .filePalette1 = "MFIEG31", .filePalette2 = "MFIEG3B"},
    {.key = 0x20, .prefix = "MAIR", .move = 10, .freq = 8, .death = "FAL_03B", .space = 5, .flags = kSplit | kTranslucent},
    {.key = 0x21, .prefix = "MAIS", .move = 7, .freq = 8, .space = 3, .flags = kSplit | kTranslucent},
};

// Group 0xF by the low byte; every row takes kGroupFCommon and split files unless kNoSplit.
constexpr SRow kGroupFCommon{.flags = kPathSmooth | kNoFalseColor};
// The keys have gaps: 0x1A to 0x1F, 0x25 and 0x26 have no row, so those ids take the fallback. A
// row that names no freq or death leaves the animation's earlier value, as 0x05 does for death. A
// new row gets split files without asking for them and needs kNoSplit to avoid them.
constexpr SRow kGroupFRows[] = {
    {.key = 0x00, .prefix = "MTRO", .move = 10, .freq = 8, .death = "FAL_03B", .space = 3, .blood = 50, .chunks = 255},
    {.key = 0x01, .prefix = "MMIN", .move = 8, .freq = 6, .space = 3, .blood = 61},
    {.key = 0x02, .prefix = "MBEH", .move = 8, .death = "FAL_03B", .space = 5, .blood = 61, .chunks = 255},
    {.key = 0x03, .prefix = "MIMP", .move = 11, .death = "FAL_01B", .space = 3, .blood = 61, .chunks = 255},
    {.key = 0x04, .prefix = "MIGO", .move = 13, .freq = 6, .death = "FAL_03B", .space = 7, .blood = 26, .chunks = 255,
     .flags = kNotDetected},
    {.key = 0x05, .prefix = "MDJI", .move = 11, .space = 3, .chunks = 255},
    {.key = 0x06, .prefix = "MDJL", .move = 11, .freq = 9, .space = 3, .chunks = 255},
    {.key = 0x07, .prefix = "MGLC", .move = 13, .freq = 6, .death = "FAL_03B", .space = 3, .blood = 93, .chunks = 255,
     .flags = kNotDetected},
    {.key = 0x08, .prefix = "MOTY", .move = 4, .freq = 2, .death = "FAL_03B", .space = 7, .chunks = 255},
    {.key = 0x09, .prefix = "MSAH", .move = 11, .freq = 9, .space = 3},
    {.key = 0x0A, .prefix = "MGCP", .move = 12, .freq = 150, .space = 3},
    {.key = 0x0B, .prefix = "MGCL", .move = 12, .freq = 150, .space = 3},
    {.key = 0x0C, .prefix = "MKUO", .move = 12, .freq = 9, .space = 3},
    {.key = 0x0D, .prefix = "MLIC", .move = 2, .freq = 9, .space = 3, .flags = kNotDetected},
    {.key = 0x0E, .prefix = "MDLI", .move = 12, .freq = 9, .death = "FAL_01B", .space = 3, .flags = kNotDetected},
    {.key = 0x0F, .prefix = "MTRS", .move = 10, .freq = 8, .space = 3, .blood = 50, .chunks = 255},
    {.key = 0x10, .prefix = "MRAK", .move = 10, .freq = 8, .space = 3},
    {.key = 0x11, .prefix = "MUMB", .move = 13, .freq = 4, .death = "FAL_03B", .space = 3, .chunks = 255},
    {.key = 0x12, .prefix = "MVAM", .move = 13, .freq = 4, .space = 3, .flags = kNotDetected},
    {.key = 0x13, .prefix = "MSNK", .move = 13, .freq = 4, .death = "FAL_03B", .space = 3, .chunks = 255},
    {.key = 0x14, .prefix = "MGIT", .move = 9, .freq = 4, .space = 3},
    {.key = 0x15, .prefix = "MBES", .move = 8, .space = 3, .blood = 61, .chunks = 255},
    {.key = 0x16, .prefix = "AMOO", .move = 12, .space = 5, .chunks = 255},
    {.key = 0x17, .prefix = "ARAB", .move = 9, .death = "FAL_01B", .space = 3, .chunks = 255, .ellipse = 12},
    {.key = 0x18, .prefix = "ADER", .move = 12, .space = 3, .chunks = 255},
    {.key = 0x19, .prefix = "MDSW", .move = 9, .death = "FAL_01B", .space = 3, .chunks = 255},
    {.key = 0x20, .prefix = "AGRO", .move = 9, .death = "FAL_01B", .space = 3, .chunks = 255, .ellipse = 12},
    {.key = 0x21, .prefix = "APHE", .move = 9, .death = "FAL_01B", .space = 3, .chunks = 255, .ellipse = 12},
    {.key = 0x22, .prefix = "MVAF", .move = 13, .freq = 4, .space = 3, .flags = kNotDetected},
    {.key = 0x23, .prefix = "MSAT", .move = 14, .freq = 7, .death = "FAL_03B", .space = 3},
    {.key = 0x24, .prefix = "NPIR", .move = 9, .freq = 4, .space = 3},
    {.key = 0x27, .prefix = "MDRO", .move = 9, .freq = 4, .space = 3},
    {.key = 0x28, .prefix = "MKUL", .move = 14, .freq = 7, .death = "FAL_03B", .space = 3},
    {.key = 0x29, .prefix = "MFDR", .move = 9, .freq = 4, .space = 3},
    {.key = 0x2A, .prefix = "NSAI", .move = 5, .freq = 6, .space = 3},
    {.key = 0x2B, .prefix = "MMAX", .move = 12, .freq = 6, .space = 3, .flags = kNoSplit},
    {.key = 0x2C, .prefix = "NSOL", .move = 9, .freq = 6, .space = 3},
    {.key = 0x2D, .prefix = "MWFM", .move = 9, .death = "FAL_01B", .space = 3, .chunks = 255},
    {.key = 0x2E, .prefix = "MRAV", .move = 9, .death = "FAL_03B", .space = 5, .chunks = 255},
    {.key = 0x2F, .prefix = "MSPS", .move = 9, .death = "FAL_01B", .space = 3, .chunks = 255},
    {.key = 0x30, .prefix = "NBOH", .move = 9, .space = 3, .flags = kNotDetected},
    {.key = 0x31, .prefix = "NELL", .move = 7, .space = 3},
    {.key = 0x32, .prefix = "MSLY", .move = 9, .space = 3},
    {.key = 0x33, .prefix = "MKUR", .move = 12, .freq = 6, .space = 3, .flags = kNoSplit},
    {.key = 0x34, .prefix = "MDOC", .move = 12, .freq = 6, .space = 3, .flags = kNoSplit},
    {.key = 0x35, .prefix = "MMIS", .move = 9, .freq = 6, .space = 3, .flags = kTranslucent},
    {.key = 0x36, .prefix = "NSHD", .move = 12, .freq = 6, .space = 3},
    {.key = 0x37, .prefix = "NIRE", .move = 9, .freq = 6, .space = 3},
    {.key = 0x38, .prefix = "MEYE", .move = 12, .death = "FAL_01B", .space = 3, .chunks = 255, .flags = kNoSplit},
    {.key = 0x39, .prefix = "MMST", .move = 9, .death = "FAL_01B", .space = 3, .chunks = 255,
     .flags = kBrightest | kNotDetected | kNoSplit},
    {.key = 0x3A, .prefix = "NIRO", .move = 9, .freq = 6, .space = 3},
    {.key = 0x3B, .prefix = "MSOL", .move = 9, .freq = 6, .space = 3, .flags = kBrightest | kLightSource, .glow = "MSOG"},
    {.key = 0x3C, .prefix = "MASL", .move = 9, .freq = 6, .space = 3, .flags = kBrightest | kLightSource, .glow = "MASG"},
    {.key = 0x3D, .prefix = "MMEL", .move = 9, .freq = 6, .space = 6, .flags = kNoSplit},
    {.key = 0x3E, .prefix = "MFIG", .move = 9, .freq = 6, .space = 5},
    {.key = 0x3F, .prefix = "MFIG", .move = 9, .freq = 6, .space = 5, .palette = "MFIGG1B"},
    {.key = 0x40, .prefix = "MGLM", .move = 13, .freq = 6, .death = "FAL_03B", .space = 3, .blood = 93, .chunks = 255,
     .flags = kNotDetected},
    {.key = 0x41, .prefix = "MDJC", .move = 11, .freq = 9, .space = 3, .chunks = 255},
};

// The new type's row for ids the tables leave out.
constexpr SRow kFallback{.prefix = "ARAB", .move = 9, .death = "FAL_01B", .space = 3, .chunks = 255,
                         .flags = kNoFalseColor | kSplit, .ellipse = 12};

// Returns the first row that fits, so the table order decides between a row for one b and the
// group's row for any b. It is constexpr so that the assertions below can test the real lookup at
// compile time.
template <size_t N>
constexpr const SRow* FindRow(const SRow (&rows)[N], int group, int key) {
    // For group 0xB and b 3 the scan passes the rows for 1 and 2 and stops at the one with palette
    // MWLF_WI; for b 9 it runs on to the kAny row, which has no palette.
    for (const SRow& row : rows)
        if (row.group == group && (row.key == kAny || row.key == key)) return &row;
    // Null means that the group has no row for this b and no kAny row either; the caller then
    // chooses the fallback.
    return nullptr;
}

// Compares each row with the later ones and fails when a kAny row is followed by another row of
// its own group, a second kAny row included. Two rows with the same single key are not detected;
// the first would win. The exact-match tables need no such check because their order has no effect
// while their keys are unique.
constexpr bool TablesOrdered() {
    // A group's row for any b must follow its rows for single values, or they could never match.
    for (size_t i = 0; i < std::size(kGroupRows); ++i)
        for (size_t j = i + 1; j < std::size(kGroupRows); ++j)
            if (kGroupRows[i].group == kGroupRows[j].group && kGroupRows[i].key == kAny) return false;
    // Rows of different groups may be mixed in any order, since only pairs within one group are
    // compared.
    return true;
}
// Makes a misplaced row a build error instead of a monster that quietly loses its palette or
// sound.
static_assert(TablesOrdered());
// Pins the two ways a lookup can miss a single value: group 0x2 has no row for b 1 and lands on
// its kAny row, without a palette, while group 0x0 has no kAny row and gives null.
static_assert(FindRow(kGroupRows, 0x2, 1)->palette == nullptr && FindRow(kGroupRows, 0x0, 2) == nullptr);

// Lays one row over the present settings. It may run twice for one id, common row first, so a
// later row overrides the numbers and strings it names and keeps the rest. Nothing is reset here:
// the caller must supply settings that already hold their starting values.
void Apply(const SRow& row, bool newType, CCreatureAnimation& a, STypeSettings& out) {
    // Stays null in a default STypeSettings when no applied row has a prefix, as with id 0x7705,
    // whose group 0x7 row for any b names none.
    if (row.prefix != nullptr) out.prefix = row.prefix;
    // The base and the current scale are set together, so that a row's speed is in force at once.
    // Zero would count as a value here; only a negative number means "not given".
    if (row.move >= 0) a.m_nMoveScale = a.m_nCurrentMoveScale = uint8_t(row.move);
    if (row.freq >= 0) a.m_nSoundFreq = row.freq;
    if (row.death != nullptr) a.m_pDeathSound = row.death;
    if (row.space >= 0) a.m_nPersonalSpace = uint8_t(row.space);
    // The tables keep these numbers in 16 bits so that -1 can mean "not given" while 255, used for
    // chunks, still fits. The cast to a byte comes after that test.
    if (row.blood >= 0) a.m_nColorBlood = uint8_t(row.blood);
    if (row.chunks >= 0) a.m_nColorChunks = uint8_t(row.chunks);
    // Extra bits join only for the new type. For group 0x7 and b 3 both types become translucent
    // and undetected, but only the new one also gets split files and path smoothing.
    const uint16_t flags = uint16_t(row.flags | (newType ? row.newFlags : 0));
    // Each of these bits moves its setting in one direction, so a later row can't undo what an
    // earlier one switched. For instance, false colour turned off by a common row stays off
    // whatever the specific row says.
    if (flags & kNoFalseColor) out.falseColor = false;
    if (flags & kTranslucent) out.translucent = true;
    if (flags & kNotDetected) out.detected = false;
    if (flags & kSplit) out.split = true;
    // Tested after kSplit, so it wins if both are present. It also clears the split setting that
    // the caller turns on for group 0xF before applying the row.
    if (flags & kNoSplit) out.split = false;
    if (flags & kPathSmooth) out.pathSmooth = true;
    if (flags & kLightSource) a.m_bLightSource = 1;
    if (flags & kBrightest) a.m_bBrightest = 1;
    // The flag and the bitmap name are changed as a pair; a row without a palette touches neither.
    if (row.palette != nullptr) {
        a.m_bNewPalette = 1;
        a.m_newPalette.m_bitmap.SetName(CResourceName(row.palette));
    }
    if (row.sound != nullptr) a.m_soundRef = CResourceName(row.sound);
    // Comes after the shared sound so that it replaces it for the new type. The row with prefix
    // MWLS has only this one, so the old type keeps the sound reference it had.
    if (newType && row.newSound != nullptr) a.m_soundRef = CResourceName(row.newSound);
    // The first name decides for both: a row that gives only filePalette2 would have it ignored,
    // and one that gives only filePalette1 would set the second to null. Rows must name the two
    // together.
    if (row.filePalette1 != nullptr) {
        out.filePalette1 = row.filePalette1;
        out.filePalette2 = row.filePalette2;
    }
    if (row.glow != nullptr) out.glow = row.glow;
    if (row.ellipse >= 0) a.m_rEllipse.right = row.ellipse;
    // The two round images are independent of each other; only the group 0xD row names them.
    if (row.round1 != nullptr) a.m_combatRoundImages[0].m_bitmap.SetName(CResourceName(row.round1));
    if (row.round2 != nullptr) a.m_combatRoundImages[1].m_bitmap.SetName(CResourceName(row.round2));
}

// Exact match on the low byte for the tables of groups 0x3 and 0xF. Their rows leave group at -1,
// so FindRow could not find them. The caller must pick the right table first, because the same
// key, such as 0x10, occurs in both.
template <size_t N>
const SRow* FindKey(const SRow (&rows)[N], int key) {
    for (const SRow& row : rows)
        if (row.key == key) return &row;
    // Null sends the new type to the fallback row.
    return nullptr;
}

}  // namespace

// Chooses and applies the rows for one id. With the new type, 0x7F2B takes the group 0xF common
// row, has split turned on, then gets the MMAX row, whose kNoSplit turns it off again. The old
// type ignores groups 0x3 and 0xF altogether and leaves the animation and out untouched for them.
void ApplyIdTable(uint16_t animationId, bool newType, CCreatureAnimation& a, STypeSettings& out) {
    // Id 0x7312 gives group 3, b 2 and low 0x12. Bits 12-15 are dropped, so the caller must have
    // checked that the id belongs to these monsters.
    const int group = (animationId >> 8) & 0xF, b = animationId & 0xF, low = animationId & 0xFF;
    const SRow* row = nullptr;
    if (group == 0x3 || group == 0xF) {
        if (!newType) return;
        // The group's common settings stay under the fallback too.
        if (group == 0x3) {
            // Must precede the specific row, whose values take priority. The new type is passed as
            // a constant because the old one has already returned.
            Apply(kGroup3Common, true, a, out);
            row = FindKey(kGroup3Rows, low);
        } else {
            Apply(kGroupFCommon, true, a, out);
            row = FindKey(kGroupFRows, low);
            // Must come before Apply, or kNoSplit rows would have their choice overwritten.
            // Without a row it is left alone, since the fallback carries kSplit itself.
            if (row != nullptr) out.split = true;
        }
    } else {
        // A row found here is final even if it names no prefix: the fallback below is used for a
        // missing row, not for missing values.
        row = FindRow(kGroupRows, group, b);
    }
    if (row != nullptr) {
        Apply(*row, newType, a, out);
        return;
    }
    // Reached by group 0x0 with b above 1, or by a low byte without a row in groups 0x3 and 0xF.
    // Id 0x7319 becomes ARAB with split files but keeps blood 50 and path smoothing from its
    // common row, because the fallback doesn't mention them.
    if (newType) {
        Apply(kFallback, true, a, out);
    } else if (group == 0x0) {
        a.m_pDeathSound = "FAL_03B";
    }
}

// Answers in one of three shapes: a prefix with its number of variants, a null prefix with terrain
// set, or an all-default value meaning no walking sound. Callers must look at terrain before they
// take a null prefix for silence.
SWalkSound GroupWalkSound(uint16_t animationId, bool newType) {
    const int group = (animationId >> 8) & 0xF, b = animationId & 0xF, t = (animationId >> 4) & 0xF;
    const int low = animationId & 0xFF;
    switch (group) {
    case 0x0: return {"WAL_30 ", 4};
    case 0x1: return {"WAL_16 ", 1};
    case 0x2: return {"WAL_12 ", 1};
    case 0x3:
        if (!newType) return {};
        // Low bytes 0x00, 0x02, 0x10, 0x12 and 0x20.
        if ((t == 0 && (b == 0 || b == 2)) || (t == 1 && (b == 0 || b == 2)) || (t == 2 && b == 0))
            return {"WAL_30 ", 4};
        // Low bytes 0x01, 0x11, 0x13, 0x14 and 0x21. Note 0x14: it shares the MFIE prefix with
        // 0x10 but not its sound.
        if ((t == 0 && b == 1) || (t == 1 && (b == 1 || b == 3 || b == 4)) || (t == 2 && b == 1))
            return {"WAL_24 ", 4};
        // Low bytes without a row in kGroup3Rows end here, so a monster on the fallback row in
        // this group has no walking sound.
        return {};
    case 0x4: return {"WAL_31 ", 1};
    case 0x5: return newType ? SWalkSound{nullptr, 0, true} : SWalkSound{"WAL_24 ", 4};
    case 0x6: return {"WAL_24 ", 4};
    case 0x7:
        // The old type uses this sound for every b, even for b 3, which has a different prefix
        // from b 0 to 2. Only the new type tells b 3 and the higher values apart.
        if (!newType || b <= 2) return {"WAL_18 ", 5};
        if (b == 3) return {"WAL_24 ", 4};
        return {nullptr, 0, true};
    case 0x8: return {"WAL_25 ", 2};
    case 0x9: return {"WAL_15 ", 5};
    case 0xA: return {"WAL_14 ", 5};
    case 0xB: return {"WAL_31 ", 1};
    case 0xC: return {"WAL_26 ", 2};
    case 0xD: return {"WAL_10 ", 4};
    case 0xE: return {"WAL_24 ", 4};
    // Only group 0xF gets this far: the mask limits group to 0-15 and all the other cases return.
    default: break;
    }
    if (!newType) return {};
    // The same keys as kGroupFRows, but kept by hand: a row added there without a case here is
    // silent.
    switch (low) {
    case 0x00: case 0x08: case 0x0F: return {"WAL_30 ", 4};
    case 0x03: case 0x2D: return {"WAL_PS ", 1};
    case 0x04: case 0x07: return {"WAL_MT ", 4};
    case 0x09: case 0x0C: case 0x0D: case 0x11: case 0x14: case 0x23: case 0x28: case 0x2E: case 0x2F: case 0x32:
    case 0x35: return {"WAL_24 ", 4};
    case 0x0A: case 0x0B: return {"WAL_31 ", 1};
    case 0x01: case 0x06: case 0x10: case 0x12: case 0x22: case 0x24: case 0x27: case 0x29: case 0x2A: case 0x2B:
    case 0x2C: case 0x30: case 0x31: case 0x33: case 0x34: case 0x36: case 0x37: case 0x3A: case 0x3B: case 0x3C:
    // These take their sound from the terrain, so they have no prefix or variant count of their
    // own.
    case 0x3D: case 0x3E: case 0x3F: case 0x41: return {nullptr, 0, true};
    // Covers rows that have no walking sound, such as 0x02, 0x05 and 0x38, as well as low bytes
    // without a row.
    default: return {};
    }
}

namespace {

// A picture's name is a resource name: eight characters, upper case, whatever the prefix.
void Cut(CTextString& name) { name = CTextString(CResourceName(name).GetText().c_str()); }

}  // namespace

// The name can differ from the prefix in the tables: 0x7F0F has the row prefix MTRS but answers
// MTRO for the new type, and 0x7301 has MEAS but answers MEAE. Apart from one early return, every
// result is cut to a resource name.
void PartResRef(uint16_t animationId, bool newType, const CTextString& prefix, CTextString& name) {
    const int group = (animationId >> 8) & 0xF, b = animationId & 0xF, t = (animationId >> 4) & 0xF;
    // Appends one decimal digit, so prefix MBER with 1 gives MBER1. It is right for 0 to 9 only;
    // the new type's branches pass 3 at most.
    auto digit = [&](int d) { name = CTextString::ConcatStringChar(prefix, char('0' + d)); };
    // Prefix and name must be different objects, since the prefix is still read after this. The
    // empty name also serves the new type as the mark for "nothing chosen yet".
    name.Empty();
    if (!newType) {
        // The old type numbers these four groups by b: 0x7203 with prefix MBER gives MBER3. Group
        // 0xE has one fixed name whatever the prefix, and the remaining groups use the prefix as
        // it is.
        if (group == 0x2 || group == 0x9 || group == 0xA || group == 0xB) digit(b);
        else if (group == 0xE) name = "MGWE";
        else name = prefix;
        Cut(name);
        return;
    }
    // For the new type only certain values of b add a digit: group 0xA with b 3 gives MSPI3 from
    // MSPI, while b 2 falls through to the plain prefix.
    if (group == 0xA && b == 3) digit(3);
    else if (group == 0x2 && b <= 1) digit(b);
    else if (group == 0x3 && t == 0) {
        // The one empty answer that stays empty.
        if (b == 2) return;
        // Chosen for every b but 2 in this range, even where the table gives another prefix.
        name = "MEAE";
    } else if (group == 0x3 && t == 1) name = "MFIE";
    else if (group == 0x9 && b == 2) digit(2);
    else if (group == 0xB && b == 0) digit(0);
    else if (group == 0xE) name = "MGWE";
    else if (animationId == 0x7F0F) name = "MTRO";
    // No branch matched, so the prefix itself is the name: 0x7104 with prefix MBAS gives MBAS. Id
    // 0x7302 has already returned and doesn't come here.
    if (name.IsEmpty()) name = prefix;
    Cut(name);
}

}  // namespace monsteranimation
