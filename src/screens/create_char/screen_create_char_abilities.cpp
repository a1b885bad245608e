// The abilities step of the character generation screen: rolling, keeping and recalling a roll,
// the plus and minus buttons, the debug button and what Done takes from the scores.
#include <SDL_log.h>

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "core/types/random.h"
#include "creature/casting/creature_spells.h"
#include "creature/game_sprite.h"
#include "game/vel_game.h"
#include "resources/text/string_table.h"
#include "rules/creature_stats.h"
#include "rules/rule_book.h"
#include "screens/create_char/screen_create_char.h"
#include "effects/effect_list.h"
#include "ui/menus/menu_stack.h"
#include "ui/script_calls/chargen_script_calls.h"
#include "ui/script_calls/ui_script_file.h"

namespace {

// Decides which class codes get a percentile strength roll in RollAbilities. Combined classes such
// as 7 to 10 and 16 to 18 count as well, and an unlisted code, 0 included, gives false.
bool IsWarrior(int classId) {
    switch (classId) {
    case 2: case 6: case 7: case 8: case 9: case 10: case 12: case 16: case 17: case 18: return true;
    default: return false;
    }
}

// Tells RollAbility whether a kit may bring its own minimum. The codes are the plain class 1 and
// the combined classes that contain it.
bool HasMagePart(int classId) {
    switch (classId) {
    case 1: case 7: case 10: case 13: case 14: case 17: return true;
    default: return false;
    }
}

// One row ties an ability's rule-table columns to its stored score through a member pointer, so
// rolling and the plus and minus buttons run the same code for all six abilities.
struct SAbility {
    const char* m_szMin;
    const char* m_szMax;
    const char* m_szMod;
    uint8_t CCreatureBaseStats::*m_pScore;
    // The minimum array has seven places because place 1 belongs to the percentile strength. DEX
    // therefore has its minimum at 2 but its maximum at 1.
    int m_nMinIndex;  // into m_abAbilityMin; m_abAbilityMax is indexed by the ability
};
// In rolling order and by the script's index - 1: STR, DEX, CON, INT, WIS, CHA.
constexpr SAbility kAbilities[6] = {
    {"MIN_STR", "MAX_STR", "MOD_STR", &CCreatureBaseStats::m_nSTR, 0},
    {"MIN_DEX", "MAX_DEX", "MOD_DEX", &CCreatureBaseStats::m_nDEX, 2},
    {"MIN_CON", "MAX_CON", "MOD_CON", &CCreatureBaseStats::m_nCON, 3},
    {"MIN_INT", "MAX_INT", "MOD_INT", &CCreatureBaseStats::m_nINT, 4},
    {"MIN_WIS", "MAX_WIS", "MOD_WIS", &CCreatureBaseStats::m_nWIS, 5},
    {"MIN_CHR", "MAX_CHR", "MOD_CHR", &CCreatureBaseStats::m_nCHR, 6},
};
// These are the script's ability numbers, counted from 1, so the matching row of kAbilities is one
// lower.
constexpr int kStrength = 1;
constexpr int kWisdom = 5;

// Neither the percentile strength nor the unspent points are part of the sum; a caller that wants
// the points counted adds them itself.
int AbilitySum(const CCreatureBaseStats& s) { return s.m_nSTR + s.m_nDEX + s.m_nCON + s.m_nINT + s.m_nWIS + s.m_nCHR; }

// Creates the token or overwrites its old text. Without the application object nothing happens.
void SetToken(const char* name, int value) {
    if (g_pVastelHollin == nullptr) return;
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    g_pVastelHollin->GetStringTable().GetTokens().GetOrAdd(name) = CTextString(text);
}

}  // namespace

// Rolls 3d6 and writes score, minimum and maximum even when the roll is refused, which is why the
// caller can let the last roll stand. Example: race limits 3 to 18, race modifier +1, class
// modifier 0, class minimum 9. A roll of 8 lies within 3 to 18 and 8 + 1 reaches 9, so it is
// accepted with score 9, minimum 9 and maximum 19; a roll of 7 is refused.
bool CScreenCreateChar::RollAbility(CGameSprite& creature, const char* minColumn, const char* maxColumn,
                                    const char* modColumn, uint8_t& score, uint8_t& minimum, uint8_t& maximum) {
    const CVelGame* game = Game();
    // Without a game there are no tables to test against. Returning true ends the caller's retry
    // loop, and the three outputs keep their old values.
    if (game == nullptr) return true;
    const CRuleBook& rules = game->GetRuleBook();
    const int classId = creature.m_objectSpecifier.m_class;
    const uint32_t kit = creature.GetKit();
    const CTextString raceRow = CRuleBook::GetRaceRowName(creature.m_objectSpecifier.m_race);
    const CTextString classRow = rules.GetClassRowName(classId, kit);
    const int32_t rMin = CellNumber(rules.m_tabAbRaceRq.GetAt(minColumn, raceRow));
    const int32_t rMax = CellNumber(rules.m_tabAbRaceRq.GetAt(maxColumn, raceRow));
    const int32_t rMod = CellNumber(rules.m_tabAbRaceAd.GetAt(modColumn, raceRow));
    // Not const, because the kit's row may raise it below.
    int32_t cMin = CellNumber(rules.m_tabAbClasRq.GetAt(minColumn, classRow));
    const int32_t cMod = CellNumber(rules.m_tabAbClsMod.GetAt(modColumn, classRow));
    // A specialist needs its own school's minimum too.
    if (HasMagePart(classId) && kit != kNoKit)
        cMin = std::max(cMin, CellNumber(rules.m_tabAbClasRq.GetAt(minColumn, rules.GetClassRowName(1, kit))));
    int32_t roll = 0;
    for (int i = 0; i < 3; ++i) roll += EngineRand() % 6 + 1;
    // The race limits are tested before the race modifier is added, the class minimum after it.
    // Both tests include the class modifier.
    const bool accepted = rMin <= roll + cMod && roll + cMod <= rMax && roll + cMod + rMod >= cMin;
    score = uint8_t(roll + rMod + cMod);
    maximum = uint8_t(rMax + rMod + cMod);
    // The higher of the race's adjusted minimum and the class minimum. An accepted score is never
    // below it, so the minus button starts from a legal value.
    minimum = uint8_t(rMin + rMod < cMin ? cMin : rMin + rMod);
    return accepted;
}

// With fresh set, everything is rolled anew. Without it, a creature whose scores and unspent
// points already total 75 or more keeps them and only has its state refreshed. The scores are
// written directly into the stored statistics.
void CScreenCreateChar::RollAbilities(CGameSprite& creature, bool fresh) {
    CCreatureBaseStats& s = creature.m_storedStats;
    if (fresh) {
        m_nExtraAbilityPoints = 0;
        s.m_nSTRExtra = 0;
    }
    // 74 is the counterpart of the 75 demanded of a finished set below. The unspent points count
    // here, so scores lowered with the minus button do not trigger a new roll.
    if (fresh || AbilitySum(s) + m_nExtraAbilityPoints <= 74) {
        // A call that is not fresh keeps a percentile strength that is already there; only a 0 is
        // rolled again.
        if (s.m_nSTRExtra == 0 || fresh) {
            s.m_nSTRExtra = 0;
            // The result is 1 to 100 and does not depend on the strength score, which is rolled
            // later. Race code 5 stays at 0 whatever its class.
            if (IsWarrior(creature.m_objectSpecifier.m_class) && creature.m_objectSpecifier.m_race != 5)
                s.m_nSTRExtra = uint8_t(EngineRand() % 100 + 1);
        }
        const CVelGame* game = Game();
        // Tables that admit no roll, or no set of 75, would hold the screen for ever: past the
        // bound the last roll stands.
        bool logged = false;
        // A whole set is thrown away when its sum is below 75, even though each score was accepted
        // by itself. The loop ends at the first set that reaches 75, or after 1000 sets.
        for (int set = 0; set < kMaxAbilitySets; ++set) {
            m_nExtraAbilityPoints = 0;
            for (const SAbility& a : kAbilities) {
                uint8_t& minimum = m_abAbilityMin[a.m_nMinIndex];
                // The address difference gives the row number, which works only because the loop
                // variable is a reference into kAbilities and not a copy.
                uint8_t& maximum = m_abAbilityMax[&a - kAbilities];
                int tries = 0;
                // Each try overwrites the score and both bounds, so after the loop they belong to
                // the roll that stands.
                while (!RollAbility(creature, a.m_szMin, a.m_szMax, a.m_szMod, s.*a.m_pScore, minimum, maximum)) {
                    // The first 999 refusals roll again; the 1000th falls through to the log and
                    // the break.
                    if (++tries < kMaxAbilityRolls) continue;
                    if (!logged && game != nullptr) {
                        const CRuleBook& rules = game->GetRuleBook();
                        // Adding 4 skips the "MIN_" of the column name, so the log shows "STR" and
                        // the like.
                        SDL_Log("No roll of %s is accepted for race row %s and class row %s after %d tries",
                                a.m_szMin + 4, CRuleBook::GetRaceRowName(creature.m_objectSpecifier.m_race).c_str(),
                                rules.GetClassRowName(creature.m_objectSpecifier.m_class, creature.GetKit()).c_str(),
                                kMaxAbilityRolls);
                    }
                    // Set once per call, so tables that refuse a roll in set after set do not
                    // flood the log.
                    logged = true;
                    break;
                }
            }
            // The unspent points were set to 0 at the start of the set, so the scores alone must
            // reach 75.
            if (AbilitySum(s) >= 75) break;
            if (set + 1 == kMaxAbilitySets && game != nullptr)
                SDL_Log("No set of abilities reaches 75 for race row %s and class row %s after %d sets",
                        CRuleBook::GetRaceRowName(creature.m_objectSpecifier.m_race).c_str(),
                        game->GetRuleBook().GetClassRowName(creature.m_objectSpecifier.m_class, creature.GetKit()).c_str(),
                        kMaxAbilitySets);
        }
    }
    // The class abilities and the spell lists follow the creature's spell subsystem, which does
    // not rebuild them yet; the state is refreshed so the derived scores follow the roll.
    creature.RefreshState();
}

// The current scores and any unspent points are lost. A stored roll is not touched and can still
// be recalled.
void CScreenCreateChar::OnAbilityReRollButtonClick() {
    CGameSprite* creature = Character();
    if (creature == nullptr) return;
    RollAbilities(*creature, true);
    UpdateAbilitiesTable(*creature);
}

// Keeps the six scores, the percentile strength and the unspent points together, since points
// moved with the buttons are part of the roll. A second store replaces the first.
void CScreenCreateChar::OnAbilityStoreButtonClick() {
    CGameSprite* creature = Character();
    if (creature == nullptr) return;
    const CCreatureBaseStats& s = creature->m_storedStats;
    // The order, with the percentile strength at place 1, must match the field list in
    // OnAbilityRecallButtonClick.
    const uint8_t values[7] = {s.m_nSTR, s.m_nSTRExtra, s.m_nDEX, s.m_nCON, s.m_nINT, s.m_nWIS, s.m_nCHR};
    // The signed byte leaves -1 free as the mark for nothing stored. Scores and a percentile
    // strength of 100 fit below 128 and come back unchanged.
    for (int i = 0; i < 7; ++i) m_abStoredAbilities[i] = int8_t(values[i]);
    m_nStoredExtraPoints = m_nExtraAbilityPoints;
    UpdateAbilitiesTable(*creature);
}

bool CScreenCreateChar::IsAbilityRecallButtonClickable() const {
    const bool empty = std::all_of(std::begin(m_abStoredAbilities), std::end(m_abStoredAbilities),
                                   [](int8_t b) { return b == -1; });
    // One stored byte other than -1, or a point count of 0 or more, is enough to allow a recall.
    return !(empty && m_nStoredExtraPoints < 0);
}

// Puts the stored scores and the unspent points back together, so their total is again that of the
// stored roll. The stored copy stays, and the roll can be recalled repeatedly.
void CScreenCreateChar::OnAbilityRecallButtonClick() {
    CGameSprite* creature = Character();
    if (creature == nullptr) return;
    if (IsAbilityRecallButtonClickable()) {
        CCreatureBaseStats& s = creature->m_storedStats;
        uint8_t* fields[7] = {&s.m_nSTR, &s.m_nSTRExtra, &s.m_nDEX, &s.m_nCON, &s.m_nINT, &s.m_nWIS, &s.m_nCHR};
        for (int i = 0; i < 7; ++i)
            if (m_abStoredAbilities[i] != -1) *fields[i] = uint8_t(m_abStoredAbilities[i]);
        if (m_nStoredExtraPoints >= 0) m_nExtraAbilityPoints = m_nStoredExtraPoints;
    }
    UpdateAbilitiesTable(*creature);
}

// Moves one point between the unspent pool and a score, so an ordinary click leaves their total
// unchanged. The bounds are those left by the last roll or, at a level-up, by
// StartLevelUpAbilities. The script's tokens and flags are set even when the click changes
// nothing.
void CScreenCreateChar::OnAbilityPlusMinusButtonClick(int ability, bool plus) {
    CGameSprite* creature = Character();
    if (creature == nullptr) return;
    CCreatureBaseStats& s = creature->m_storedStats;
    const bool valid = ability >= 1 && ability <= 6;
    const int minimum = valid ? m_abAbilityMin[kAbilities[ability - 1].m_nMinIndex] : 0;
    const int maximum = valid ? m_abAbilityMax[ability - 1] : 0;
    SetToken("MINIMUM", minimum);
    SetToken("MAXIMUM", maximum);
    // An index of no ability changes no score; the script still gets its answers.
    uint8_t dummy = 0;
    uint8_t& score = valid ? s.*kAbilities[ability - 1].m_pScore : dummy;
    // Kept so that the wisdom step below can tell whether, and in which direction, the score
    // really moved.
    const int before = score;
    const bool mode3 = g_nEngineMode == 3;
    // In engine mode 3 a strength of 18 climbs through percentile steps of one point each: 0, 30,
    // 60, 90, 99, 100 and then 19 if the maximum allows it. From 18 with 0, five points reach 100
    // and a sixth reaches 19. The percentile stays at 100 then, so a minus at 19, handled by the
    // ordinary branch, returns to 18 with 100.
    if (valid && mode3 && ability == kStrength && score == 18) {
        uint8_t& extra = s.m_nSTRExtra;
        const int extraMin = m_abAbilityMin[1];
        if (plus) {
            if (m_nExtraAbilityPoints > 0) {
                bool spent = true;
                if (extra < 90) extra = uint8_t(extra + 30);
                else if (extra == 90) extra = 99;
                else if (extra == 99) extra = 100;
                else if (maximum >= 19) score = 19;
                else spent = false;
                // At the top of the ladder nothing was bought, so the point stays in the pool.
                if (spent) --m_nExtraAbilityPoints;
            }
        } else {
            // The way down mirrors the way up, as long as the percentile minimum allows it: 100,
            // 99, 90, 60, 30, 0, then 17. When no step is open, no point is returned.
            bool returned = true;
            if (extra == 100 && extraMin < 100) extra = 99;
            else if (extra == 99 && extraMin < 91) extra = 90;
            else if (extra >= 30 && extra - 30 >= extraMin) extra = uint8_t(extra - 30);
            else if (minimum <= 17) score = 17;
            else returned = false;
            if (returned) ++m_nExtraAbilityPoints;
        }
    } else if (valid && plus) {
        if (m_nExtraAbilityPoints > 0 && score < maximum) {
            ++score;
            --m_nExtraAbilityPoints;
        }
    } else if (valid) {
        if (score > minimum) {
            --score;
            ++m_nExtraAbilityPoints;
        }
    }
    // In engine mode 3 luck follows wisdom. Reaching 15, 18 or 25 from below adds 1 and dropping
    // from one of them takes it back: 14 to 15 gives +1, 15 to 14 gives -1. A refused click leaves
    // luck alone.
    if (mode3 && valid && ability == kWisdom && score != before) {
        auto band = [](int v) { return v == 15 || v == 18 || v == 25; };
        if (score > before && band(score)) s.m_nLuck = int8_t(s.m_nLuck + 1);
        if (score < before && band(before)) s.m_nLuck = int8_t(s.m_nLuck - 1);
    }
    // Mode 3 keeps the unspent points on the creature too, and StartLevelUpAbilities reads them
    // from there.
    if (mode3) creature->SetCharacterPoints(m_nExtraAbilityPoints);
    UISetChargenBoolean("abilityReachedMax", valid && score == maximum);
    UISetChargenBoolean("abilityReachedMin", valid && score == minimum);
    UpdateAbilitiesTable(*creature);
}

// Works only in debug mode, with Ctrl held, at the abilities step. The scores are set directly,
// without spending points or changing the bounds.
void CScreenCreateChar::OnCheatyMcCheaterson() {
    CGameSprite* creature = Character();
    const CVelGame* game = Game();
    if (creature == nullptr || game == nullptr) return;
    if (game->m_options.m_bDebugMode == 0 || GetCtrl() == 0 || m_nCurrentStep != kStepAbilities) return;
    CCreatureBaseStats& s = creature->m_storedStats;
    s.m_nSTR = s.m_nINT = s.m_nWIS = s.m_nDEX = s.m_nCON = s.m_nCHR = 18;
    s.m_nSTRExtra = 100;
    UpdateAbilitiesTable(*creature);
}

// Turns the final scores into hit points, saving throws and spell slots. The order matters: saves
// and slots are read from the derived statistics, so the state is refreshed before them, and once
// more at the end.
void CScreenCreateChar::ApplyAbilities(CGameSprite& creature) {
    const CVelGame* game = Game();
    if (game == nullptr) return;
    const CRuleBook& rules = game->GetRuleBook();
    CCreatureBaseStats& s = creature.m_storedStats;
    // Maximum and current hit points are set to the same value, held between 0 and the largest
    // 16-bit number.
    auto setHitPoints = [&] {
        const int16_t hitPoints = int16_t(std::clamp(GetNewCharacterHitPoints(creature), 0, int32_t(INT16_MAX)));
        s.m_nMaxHitPoints = s.m_nHitPoints = hitPoints;
    };
    setHitPoints();
    creature.m_conHitPoints = 0;
    creature.m_bEffectsChanged = 1;
    creature.RefreshState();
    // Computed again because the refresh has just rebuilt the creature's state.
    setHitPoints();

    // Without derived statistics the saving throws and slots stay as they were.
    if (creature.m_derivedStats != nullptr) {
        const CCreatureStats& stats = *creature.m_derivedStats;
        uint8_t saves[5] = {};
        rules.GetSavingThrows(creature.m_objectSpecifier, stats, s.m_nCON, saves);
        s.m_nSaveVsDeath = saves[0];
        s.m_nSaveVsWands = saves[1];
        s.m_nSaveVsPolymorph = saves[2];
        s.m_nSaveVsBreath = saves[3];
        s.m_nSaveVsSpell = saves[4];
        // Memorization records: priest levels 1-7, then wizard levels 1-9.
        for (int level = 1; level <= CGameSprite::kWizardLevels; ++level) {
            const int32_t slots = rules.GetMaxArcaneSpells(creature.m_objectSpecifier, stats, creature.GetKit(), level);
            // The wizard records follow the priest records in one array, so wizard level 1 comes
            // right after the last priest level. The level inside a record counts from 0.
            auto& record = creature.m_memorizationInfo[CGameSprite::kPriestLevels + level - 1];
            if (record == nullptr) {
                record = std::make_unique<CCreatureSpellSlots>();
                record->m_level = uint16_t(level - 1);
                record->m_kind = CCreatureSpellSlots::kWizard;
            }
            // An existing record is updated as well, so a character that returns to this step gets
            // the slots of its new scores.
            record->m_maxSlots = record->m_slots = uint16_t(std::clamp(slots, 0, int32_t(UINT16_MAX)));
        }
        for (int level = 1; level <= CGameSprite::kPriestLevels; ++level) {
            int32_t wisdomBonus = 0;
            const int32_t slots = rules.GetMaxPriestSpells(creature.m_objectSpecifier, stats, level, wisdomBonus);
            auto& record = creature.m_memorizationInfo[level - 1];
            if (record == nullptr) {
                record = std::make_unique<CCreatureSpellSlots>();
                record->m_level = uint16_t(level - 1);
                record->m_kind = CCreatureSpellSlots::kPriest;
            }
            record->m_maxSlots = record->m_slots = uint16_t(std::clamp(slots, 0, int32_t(UINT16_MAX)));
        }
    }
    creature.RefreshState();
}

// ---- proficiency points: a new character's budget, the buttons and the level-up's abilities ----

namespace {

constexpr int32_t kProficiencyRefusedHelp = 0xF00123;
// The proficiency in which a ranger is given two stars that it cannot give back.
constexpr int32_t kRangerStyle = 114;
// Clearing a new character's stars stops after this many rows of the proficiency table.
constexpr int kFirstThirtyTwo = 32;
constexpr int32_t kDotTexts[5] = {0xF003BF, 0xF003C0, 0xF003C1, 0xF003C2, 0xF003C3};

// Like SetToken, but for ready text; without the application object nothing happens.
void SetTokenText(const char* name, const CTextString& value) {
    if (g_pVastelHollin != nullptr) g_pVastelHollin->GetStringTable().GetTokens().GetOrAdd(CTextString(name)) = value;
}

// Covers the plain class 12 and the combined class 18.
bool IsRangerClass(int classId) { return classId == 12 || classId == 18; }

}  // namespace

// Moves one star between the pool and a proficiency. First it settles which star count applies and
// how high it may go, then it changes the stars and the pool together. A plus with an empty pool
// does nothing, while one blocked by a limit shows a help text.
void CScreenCreateChar::OnProficiencyPlusMinusButtonClick(int proficiency, bool plus) {
    CGameSprite* creature = Character();
    const CVelGame* game = Game();
    if (creature == nullptr || game == nullptr) return;
    const CRuleBook& rules = game->GetRuleBook();
    const CObjectSpecifier& specifier = creature->m_objectSpecifier;
    const int classId = specifier.m_class;
    const uint32_t kit = creature->GetKit();
    const bool dualStep = m_nCurrentStep == kStepDualClassProficiencies;
    // 1, 2. The components and the stars the proficiency may reach.
    int first = 0, second = 0;
    specifier.GetClassComponents(first, second);
    if (dualStep) second = m_nDualClassNewClass;
    // The order of the two components matters to the rule book, so each is asked for with the
    // other as its partner.
    auto maximumFor = [&](int a, int b) { return rules.GetMaxProficiencyPoints(classId, a, b, false, proficiency, kit); };
    int32_t maximum = maximumFor(first, second);
    int32_t current = creature->GetProficiency(proficiency);
    bool secondary = false;
    // A multi-class character gets the better limit of its two components, and the higher of its
    // two star counts is the starting point.
    if (first != second && !dualStep && specifier.HasClass(second)) {
        maximum = std::max(maximum, maximumFor(second, first));
        current = std::max(current, creature->GetProficiencySecondary(proficiency));
    } else if (dualStep) {
        // At the dual-class step the new class sets the limit, and its stars are kept in the
        // secondary count so the old class's stars stay apart.
        maximum = maximumFor(second, first);
        current = creature->GetProficiencySecondary(proficiency);
        secondary = true;
    }
    auto setStars = [&](int32_t stars) {
        if (secondary) creature->SetProficiencySecondary(proficiency, stars, 1);
        else creature->SetProficiency(proficiency, stars, 1);
    };
    if (!plus) {
        // 3. A ranger keeps the two stars of its style.
        const int pendingSecond = m_importedCharacter.m_nImportedSecondClass;
        // A ranger class that is still pending from an import protects the stars too. The return
        // also skips the table update, since nothing changed.
        if (proficiency == kRangerStyle && current <= 2 && (IsRangerClass(classId) || IsRangerClass(pendingSecond)))
            return;
        if (current > 0) {
            setStars(current - 1);
            ++m_nProficiencyPoints;
        }
    } else if (m_nProficiencyPoints > 0) {
        // 4.
        const int32_t cap = dualStep ? m_nProficiencyCap : m_nMaxProficiencyPerLevel;
        // Both limits must leave room. With a class maximum of 5 and a cap of 2, a third star is
        // refused although the class could reach it later.
        if (current < maximum && current < cap) {
            setStars(current + 1);
            --m_nProficiencyPoints;
        } else {
            char text[64];
            std::snprintf(text, sizeof text, "chargenProficiencyHelpText = %d", int(kProficiencyRefusedHelp));
            UIRunScriptText(text);
        }
    }
    UpdateProficiencyTable(*creature);
}

// Sets the star and thief-skill budgets for the creature's present levels, after taking back
// earlier stars. An imported character may start above level 1 or with a dual class pending, hence
// the many cases. Nothing changes without a game or derived statistics.
void CScreenCreateChar::ComputeSkillAndProficiencyPoints(CGameSprite& creature) {
    const CVelGame* game = Game();
    if (game == nullptr || creature.m_derivedStats == nullptr) return;
    const CRuleBook& rules = game->GetRuleBook();
    const CObjectSpecifier& specifier = creature.m_objectSpecifier;
    const int classId = specifier.m_class;
    const CImportedCharacterRecord& imported = m_importedCharacter;
    const int importedSecond = imported.m_nImportedSecondClass;
    // 1.
    for (int i = 0; i < 5; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "DOTS%d", i + 1);
        SetTokenText(name, FetchString(kDotTexts[i]));
    }
    int first = 0, second = 0;
    specifier.GetClassComponents(first, second);
    // 2. Every star given back, then the ranger's style.
    if (m_nCurrentStep != kStepLevelUp) {
        for (int row = 0; row < kFirstThirtyTwo && row < rules.m_tabWeapProf.GetRowCount(); ++row) {
            const int32_t id = rules.GetProficiencyId(row);
            // With a dual class pending the stars being chosen belong to the second class, so the
            // secondary counts are cleared and the first class's stars stay.
            if (importedSecond != 0) creature.SetProficiencySecondary(id, 0, 0);
            else creature.SetProficiency(id, 0, 0);
        }
        creature.m_timedEffects.RemoveMatching(&creature, 233, nullptr, -1, CResourceName());
        creature.m_bEffectsChanged = 1;
        creature.RefreshState();
        // The ranger's stars are set after all the clearing, so that it cannot take them away.
        if (importedSecond == 12) creature.SetProficiencySecondary(kRangerStyle, 2, 1);
        else if (IsRangerClass(first)) creature.SetProficiency(kRangerStyle, 2, 1);
    }
    // 3-5. The slots of the first levels and of the levels above them.
    const CCreatureStats& current = creature.GetActiveStats();
    // Two copies of the statistics split the climb in two: from level 0 to the first level, and
    // from there to the present one. For levels 5/4/0 the copies hold 0/0/0 and 1/1/0.
    CCreatureStats zero, firstLevels;
    zero.Assign(current);
    zero.m_nLevel1 = zero.m_nLevel2 = zero.m_nLevel3 = 0;
    firstLevels.Assign(current);
    firstLevels.m_nLevel1 = current.m_nLevel1 > 0 ? 1 : 0;
    firstLevels.m_nLevel2 = current.m_nLevel2 > 0 ? 1 : 0;
    firstLevels.m_nLevel3 = current.m_nLevel3 > 0 ? 1 : 0;
    m_nProficiencyPoints = int32_t(rules.GetProficiencySlots(specifier, zero, firstLevels, importedSecond != 0));
    const int secondLevel = importedSecond != 0 ? current.GetClassLevel(classId, importedSecond) : 0;
    // The first level of the pending second class is counted only once that class is above level
    // 1.
    if (secondLevel > 1) m_nProficiencyPoints += int32_t(rules.GetProficiencySlotsBetween(importedSecond, 0, 1));
    m_nMaxProficiencyPerLevel = rules.GetMaxProficiencyPerLevel(current.GetClassLevel(classId, first), first);
    // Import kind 0x20 replaces the sum so far with a single count from level 0 to the present
    // levels; the other cases add the later levels to the first-level slots.
    if (imported.m_nMaxHitPoints != 0 && imported.m_nImportKind == 0x20)
        m_nProficiencyPoints = int32_t(rules.GetProficiencySlots(specifier, zero, current, importedSecond != 0));
    else
        m_nProficiencyPoints += int32_t(rules.GetProficiencySlots(specifier, firstLevels, current, importedSecond != 0));

    // 6. Thief-skill points.
    CCreatureBaseStats& s = creature.m_storedStats;
    auto clearSkills = [&s] {
        s.m_nPickPockets = s.m_nLockPicking = s.m_nFindTraps = s.m_nMoveSilently = 0;
        s.m_nHideInShadows = s.m_nDetectIllusion = s.m_nSetTraps = 0;
    };
    const int32_t start = rules.GetThiefSkillClassStartPoints(creature);
    const int32_t perLevel = rules.GetThiefSkillLevelPoints(creature);
    const int firstLevel = current.GetClassLevel(classId, first);
    auto levelOf = [&](int c) { return int32_t(current.GetClassLevel(classId, c)); };
    if (importedSecond != 0 && secondLevel > 1) {
        clearSkills();
        const uint32_t mask = creature.GetKitUsabilityMask();
        const int32_t rate = mask == 0x80000 ? 20 : mask == 0x40000 ? 15 : 25;
        // The room left in the skills limits only the level part; the 40 is added afterwards. At
        // level 5 with rate 25 and a room of 300 the result is 125 + 40 = 165.
        m_nThiefSkillPoints = std::min(creature.GetThiefSkillRoom(), levelOf(4) * rate) + 40;
    } else if (firstLevel == 1) {
        m_nThiefSkillPoints = start;
    } else {
        clearSkills();
        m_nThiefSkillPoints = start;
        switch (classId) {
        case 4: case 9: case 10: case 13: case 15: {
            const int32_t thief = levelOf(4);
            const bool grows = thief >= 2 && specifier.HasClass(4) && (second != 4 || first == second);
            // Only levels above the first add points. With a start of 40, 25 per level and level 5
            // this is 40 + 100 = 140, cut to the room left in the skills.
            m_nThiefSkillPoints = std::min(start + (grows ? perLevel * (thief - 1) : 0), creature.GetThiefSkillRoom());
            break;
        }
        case 20: {
            // The three skills were cleared just above, so the room is 300. At 20 points per
            // level, level 10 gives 180, while level 20 would give 380 and is cut to 300.
            const int32_t room = std::max(0, 100 - s.m_nFindTraps) + std::max(0, 100 - s.m_nMoveSilently) +
                                 std::max(0, 100 - s.m_nHideInShadows);
            m_nThiefSkillPoints = std::min(perLevel * (levelOf(20) - 1), room);
            break;
        }
        case 5:
            rules.GetBardPickPockets(levelOf(5), s.m_nPickPockets);
            s.m_nSetTraps = 100;
            m_nThiefSkillPoints = start + perLevel * (levelOf(5) - 1) + start;
            break;
        case 12: case 18:
            // Moving silently and hiding both take their value from the same ranger level.
            rules.GetRangerMoveSilently(levelOf(12), s.m_nMoveSilently);
            rules.GetRangerMoveSilently(levelOf(12), s.m_nHideInShadows);
            m_nThiefSkillPoints = start + perLevel * (levelOf(12) - 1) + start;
            break;
        case 21:
            rules.GetShamanDetectIllusion(levelOf(21), s.m_nDetectIllusion);
            m_nThiefSkillPoints = start + perLevel * (levelOf(21) - 1) + start;
            break;
        case 1: case 2: case 3: case 6: case 7: case 8: case 11: case 14: case 16: case 17: case 19:
            m_nThiefSkillPoints = start + perLevel * (firstLevel - 1) + start;
            break;
        default: break;
        }
    }
    // 7.
    RememberThiefSkillStart(creature);
    char number[16];
    std::snprintf(number, sizeof number, "%d", int(m_nThiefSkillPoints));
    SetTokenText("number", CTextString(number));
    std::snprintf(number, sizeof number, "%d", int(m_nProficiencyPoints));
    SetTokenText("number", CTextString(number));
}

// Opens the abilities step for a level-up in engine mode 3, with bounds of its own instead of
// those of a roll.
void CScreenCreateChar::StartLevelUpAbilities(CGameSprite& creature) {
    m_nCurrentStep = m_nFirstStep = kStepLevelUp;
    m_nExtraAbilityPoints = creature.GetCharacterPoints();
    // The points at the start of the step are kept in a byte, so a count of 300 would be stored as
    // 255.
    m_nLevelUpAbilityPoints = uint8_t(std::clamp(m_nExtraAbilityPoints, 0, 255));
    const CCreatureBaseStats& s = creature.m_storedStats;
    // In the order of m_abAbilityMin. The present scores become the minimums, so the minus button
    // can take back only points spent in this level-up.
    const uint8_t present[7] = {s.m_nSTR, s.m_nSTRExtra, s.m_nDEX, s.m_nCON, s.m_nINT, s.m_nWIS, s.m_nCHR};
    std::copy(std::begin(present), std::end(present), m_abAbilityMin);
    std::fill(std::begin(m_abAbilityMax), std::end(m_abAbilityMax), uint8_t(25));
    // Updated before the menus change, so the menu opens with the new bounds and points.
    UpdateAbilitiesTable(creature);
    UIPopMenu("CHARGEN_PROFICIENCIES");
    UIPushMenu("CHARGEN");
}
