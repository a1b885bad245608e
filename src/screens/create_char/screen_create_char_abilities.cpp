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
#include "ui/script_calls/chargen_script_calls.h"

namespace {

bool IsWarrior(int classId) {
    switch (classId) {
    case 2: case 6: case 7: case 8: case 9: case 10: case 12: case 16: case 17: case 18: return true;
    default: return false;
    }
}

bool HasMagePart(int classId) {
    switch (classId) {
    case 1: case 7: case 10: case 13: case 14: case 17: return true;
    default: return false;
    }
}

struct SAbility {
    const char* m_szMin;
    const char* m_szMax;
    const char* m_szMod;
    uint8_t CCreatureBaseStats::*m_pScore;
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
constexpr int kStrength = 1;
constexpr int kWisdom = 5;

int AbilitySum(const CCreatureBaseStats& s) { return s.m_nSTR + s.m_nDEX + s.m_nCON + s.m_nINT + s.m_nWIS + s.m_nCHR; }

void SetToken(const char* name, int value) {
    if (g_pVastelHollin == nullptr) return;
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    g_pVastelHollin->GetStringTable().GetTokens().GetOrAdd(name) = CTextString(text);
}

}  // namespace

bool CScreenCreateChar::RollAbility(CGameSprite& creature, const char* minColumn, const char* maxColumn,
                                    const char* modColumn, uint8_t& score, uint8_t& minimum, uint8_t& maximum) {
    const CVelGame* game = Game();
    if (game == nullptr) return true;
    const CRuleBook& rules = game->GetRuleBook();
    const int classId = creature.m_objectSpecifier.m_class;
    const uint32_t kit = creature.GetKit();
    const CTextString raceRow = CRuleBook::GetRaceRowName(creature.m_objectSpecifier.m_race);
    const CTextString classRow = rules.GetClassRowName(classId, kit);
    const int32_t rMin = CellNumber(rules.m_tabAbRaceRq.GetAt(minColumn, raceRow));
    const int32_t rMax = CellNumber(rules.m_tabAbRaceRq.GetAt(maxColumn, raceRow));
    const int32_t rMod = CellNumber(rules.m_tabAbRaceAd.GetAt(modColumn, raceRow));
    int32_t cMin = CellNumber(rules.m_tabAbClasRq.GetAt(minColumn, classRow));
    const int32_t cMod = CellNumber(rules.m_tabAbClsMod.GetAt(modColumn, classRow));
    // A specialist needs its own school's minimum too.
    if (HasMagePart(classId) && kit != kNoKit)
        cMin = std::max(cMin, CellNumber(rules.m_tabAbClasRq.GetAt(minColumn, rules.GetClassRowName(1, kit))));
    int32_t roll = 0;
    for (int i = 0; i < 3; ++i) roll += EngineRand() % 6 + 1;
    const bool accepted = rMin <= roll + cMod && roll + cMod <= rMax && roll + cMod + rMod >= cMin;
    score = uint8_t(roll + rMod + cMod);
    maximum = uint8_t(rMax + rMod + cMod);
    minimum = uint8_t(rMin + rMod < cMin ? cMin : rMin + rMod);
    return accepted;
}

void CScreenCreateChar::RollAbilities(CGameSprite& creature, bool fresh) {
    CCreatureBaseStats& s = creature.m_storedStats;
    if (fresh) {
        m_nExtraAbilityPoints = 0;
        s.m_nSTRExtra = 0;
    }
    if (fresh || AbilitySum(s) + m_nExtraAbilityPoints <= 74) {
        if (s.m_nSTRExtra == 0 || fresh) {
            s.m_nSTRExtra = 0;
            if (IsWarrior(creature.m_objectSpecifier.m_class) && creature.m_objectSpecifier.m_race != 5)
                s.m_nSTRExtra = uint8_t(EngineRand() % 100 + 1);
        }
        const CVelGame* game = Game();
        // Tables that admit no roll, or no set of 75, would hold the screen for ever: past the
        // bound the last roll stands.
        bool logged = false;
        for (int set = 0; set < kMaxAbilitySets; ++set) {
            m_nExtraAbilityPoints = 0;
            for (const SAbility& a : kAbilities) {
                uint8_t& minimum = m_abAbilityMin[a.m_nMinIndex];
                uint8_t& maximum = m_abAbilityMax[&a - kAbilities];
                int tries = 0;
                while (!RollAbility(creature, a.m_szMin, a.m_szMax, a.m_szMod, s.*a.m_pScore, minimum, maximum)) {
                    if (++tries < kMaxAbilityRolls) continue;
                    if (!logged && game != nullptr) {
                        const CRuleBook& rules = game->GetRuleBook();
                        SDL_Log("No roll of %s is accepted for race row %s and class row %s after %d tries",
                                a.m_szMin + 4, CRuleBook::GetRaceRowName(creature.m_objectSpecifier.m_race).c_str(),
                                rules.GetClassRowName(creature.m_objectSpecifier.m_class, creature.GetKit()).c_str(),
                                kMaxAbilityRolls);
                    }
                    logged = true;
                    break;
                }
            }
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

void CScreenCreateChar::OnAbilityReRollButtonClick() {
    CGameSprite* creature = Character();
    if (creature == nullptr) return;
    RollAbilities(*creature, true);
    UpdateAbilitiesTable(*creature);
}

void CScreenCreateChar::OnAbilityStoreButtonClick() {
    CGameSprite* creature = Character();
    if (creature == nullptr) return;
    const CCreatureBaseStats& s = creature->m_storedStats;
    const uint8_t values[7] = {s.m_nSTR, s.m_nSTRExtra, s.m_nDEX, s.m_nCON, s.m_nINT, s.m_nWIS, s.m_nCHR};
    for (int i = 0; i < 7; ++i) m_abStoredAbilities[i] = int8_t(values[i]);
    m_nStoredExtraPoints = m_nExtraAbilityPoints;
    UpdateAbilitiesTable(*creature);
}

bool CScreenCreateChar::IsAbilityRecallButtonClickable() const {
    const bool empty = std::all_of(std::begin(m_abStoredAbilities), std::end(m_abStoredAbilities),
                                   [](int8_t b) { return b == -1; });
    return !(empty && m_nStoredExtraPoints < 0);
}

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
    const int before = score;
    const bool mode3 = g_nEngineMode == 3;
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
                if (spent) --m_nExtraAbilityPoints;
            }
        } else {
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
    if (mode3 && valid && ability == kWisdom && score != before) {
        auto band = [](int v) { return v == 15 || v == 18 || v == 25; };
        if (score > before && band(score)) s.m_nLuck = int8_t(s.m_nLuck + 1);
        if (score < before && band(before)) s.m_nLuck = int8_t(s.m_nLuck - 1);
    }
    if (mode3) creature->SetCharacterPoints(m_nExtraAbilityPoints);
    UISetChargenBoolean("abilityReachedMax", valid && score == maximum);
    UISetChargenBoolean("abilityReachedMin", valid && score == minimum);
    UpdateAbilitiesTable(*creature);
}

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

void CScreenCreateChar::ApplyAbilities(CGameSprite& creature) {
    const CVelGame* game = Game();
    if (game == nullptr) return;
    const CRuleBook& rules = game->GetRuleBook();
    CCreatureBaseStats& s = creature.m_storedStats;
    auto setHitPoints = [&] {
        const int16_t hitPoints = int16_t(std::clamp(GetNewCharacterHitPoints(creature), 0, int32_t(INT16_MAX)));
        s.m_nMaxHitPoints = s.m_nHitPoints = hitPoints;
    };
    setHitPoints();
    creature.m_conHitPoints = 0;
    creature.m_bEffectsChanged = 1;
    creature.RefreshState();
    setHitPoints();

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
            auto& record = creature.m_memorizationInfo[CGameSprite::kPriestLevels + level - 1];
            if (record == nullptr) {
                record = std::make_unique<CCreatureSpellSlots>();
                record->m_level = uint16_t(level - 1);
                record->m_kind = CCreatureSpellSlots::kWizard;
            }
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
