#pragma once

// Row and column keys of the rule tables and string-table tokens that other subsystems read with
// the rule book's tables, as the game data spells them.
namespace rule_keys {

// Saving-throw rows.
inline constexpr const char* kSaveRows[5] = {"DEATH", "WANDS", "POLY", "BREATH", "SPELL"};
// Ability columns: maxima, then modifiers, in the order strength, dexterity, constitution,
// intelligence, wisdom, charisma.
inline constexpr const char* kAbilityMaxColumns[6] = {"MAX_STR", "MAX_DEX", "MAX_CON", "MAX_INT", "MAX_WIS", "MAX_CHR"};
inline constexpr const char* kAbilityModColumns[6] = {"MOD_STR", "MOD_DEX", "MOD_CON", "MOD_INT", "MOD_WIS", "MOD_CHR"};
inline constexpr const char* kAllGood = "ALL_GOOD";
inline constexpr const char* kAllEvil = "ALL_EVIL";
// Campaign start columns.
inline constexpr const char* kStartXp = "START_XP";
inline constexpr const char* kStartXpCap = "START_XP_CAP";
inline constexpr const char* kStartMpXp = "START_MP_XP";
inline constexpr const char* kStartMpXpCap = "START_MP_XP_CAP";
// Calendar keys.
inline constexpr const char* kCalendarKeys[5] = {"STARTTIME", "STARTYEAR", "NAME", "NORMALDAYMONTHFORMAT",
                                                 "SPECIALDAYMONTHFORMAT"};
// Time-text tokens.
inline constexpr const char* kTimeTokens[13] = {"DAY", "DAYS", "DAYANDMONTH", "DURATIONNOAND", "GAMEDAY",
                                                "GAMEDAYS", "HOUR", "HOURS_ELAPSED", "MINUTE",
                                                "MINUTES_ELAPSED", "MONTH", "MONTHNAME", "YEAR"};
// Character-record tokens.
inline constexpr const char* kExperienceToken = "EXPERIENCE";
inline constexpr const char* kLevelToken = "LEVEL";
inline constexpr const char* kNextLevelToken = "NEXTLEVEL";
// Movie and sound, animation, item-dialogue and map or save-name columns.
inline constexpr const char* kOverride = "OVERRIDE";
inline constexpr const char* kSoundOverride = "SOUND_OVERRIDE";
inline constexpr const char* kSequence = "SEQUENCE";
inline constexpr const char* kLabel = "LABEL";
inline constexpr const char* kString = "STRING";
// Banter letters.
inline constexpr const char* kBanterLetters[3] = {"c", "i", "s"};
inline constexpr const char* kEffectName = "EFFECT_NAME";
inline constexpr const char* kItem = "ITEM";
inline constexpr const char* kRogue = "ROGUE";
inline constexpr const char* kWizard = "WIZARD";
inline constexpr const char* kObjectPrefix = "O_";

}  // namespace rule_keys
