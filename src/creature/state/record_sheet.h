#pragma once

// The record sheet's free formatting functions and the constant tables of engine string
// references its texts are made of.
#include <cstdint>
#include <string_view>

#include "core/types/text_string.h"

namespace record_sheet {

struct SStatDescription {
    int32_t id;
    int32_t reference;
};
inline constexpr SStatDescription kStatDescriptions[] = {
    {14, 0xF00489}, {15, 0xF00487}, {16, 0xF00488}, {17, 0xF00484}, {18, 0xF0048A}, {19, 0xF0048D}, {20, 0xF0048B},
    {21, 0xF0032A}, {22, 0xF00327}, {23, 0xF00329}, {24, 0xF00328}, {73, 0xF0048C}, {74, 0xF0048E},
};

struct SThiefSkillText {
    std::string_view key;
    int32_t name;
    int32_t helpMode3;
    int32_t help;
};
inline constexpr SThiefSkillText kThiefSkillTexts[] = {
    {"PICK_POCKETS", 0xF001BE, 0xF0073B, 0xF0046E},    {"OPEN_LOCKS", 0xF001B9, 0xF0073C, 0xF0046C},
    {"FIND_TRAPS", 0xF0013A, 0xF0073D, 0xF003EB},      {"MOVE_SILENTLY", 0xF001B3, 0xF0073E, 0xF0045A},
    {"HIDE_IN_SHADOWS", 0xF00172, 0xF003FB, 0xF003FB}, {"DETECT_ILLUSION", 0xF00139, 0xF003B2, 0xF003B2},
    {"SET_TRAPS", 0xF001CA, 0xF004A3, 0xF004A3},       {"STEALTH", 0xF001DD, 0xF004B3, 0xF004B3},
};

// A stat entry's help by its number of "+" marks, 1 to 5.
inline constexpr int32_t kStatEntryHelp[] = {0xF003BF, 0xF003C0, 0xF003C1, 0xF003C2, 0xF003C3};

// Stored flags: the hit points are not shown; state bit 35 hides them too.
inline constexpr uint32_t kFlagsHitPointsUnknown = 0x1000;
inline constexpr int kStateBitHitPointsHidden = 35;
inline constexpr uint32_t kItemTwoHanded = 0x2;

inline constexpr int32_t kMultiClassHeading = 0xF003C8;
inline constexpr int32_t kDualClassHeading = 0xF0045B;
inline constexpr int32_t kActiveClassDetails = 0xF003D0;
inline constexpr int32_t kRegainedClassDetails = 0xF00403;
inline constexpr int32_t kHeldBackClassDetails = 0xF004CB;
inline constexpr int32_t kDrainedClassDetails = 0xF003D1;
inline constexpr int32_t kDrainedClassNotice = 0xF00447;
inline constexpr int32_t kDualClassDescription = 0xF00404;

// The weapon-style text's labels, in the style bonuses' column order.
inline constexpr int32_t kWeaponStyleLabels[8] = {0xF003A8, 0xF003A8, 0xF004BD, 0xF004BC,
                                                  0xF00336, 0xF00458, 0xF004D4, 0xF003A7};

}  // namespace record_sheet

// "%s: %d" when value equals base, else "%s: %d (%+d)" with the difference.
CTextString FormatStatLine(int32_t nameRef, int32_t base, int32_t value);
// "%s: %+d", or "%s: %d" for 0.
CTextString FormatSignedStatLine(int32_t value, int32_t nameRef);
// -1 for a key that names no thief skill.
int32_t ThiefSkillNameStrRef(std::string_view key);
int32_t ThiefSkillHelpStrRef(std::string_view key);
