// The character generation screen's dual-class and high-level-ability steps: the new class's
// proficiencies and spells, and the creature turned into its dual-classed self.
#include <SDL_log.h>

#include <algorithm>

#include "animation/creature_animation.h"
#include "core/app/vastel_hollin.h"
#include "creature/casting/creature_spells.h"
#include "creature/game_sprite.h"
#include "game/vel_game.h"
#include "rules/creature_stats.h"
#include "rules/rule_book.h"
#include "screens/panels/screen_character.h"
#include "screens/create_char/screen_create_char.h"
#include "ui/menus/menu_stack.h"

namespace {

constexpr int kTwoWeaponStyle = 114;
constexpr int kFirstProficiency = 89;
constexpr int kProficiencyCount = 46;

}  // namespace

int CScreenCreateChar::GetDualClassCode(int originalClass, int newClass) {
    struct Pair {
        int original, added, code;
    };
    static constexpr Pair kPairs[] = {
        {1, 2, 7},  {1, 3, 14}, {1, 4, 13}, {2, 1, 7},  {2, 3, 8},   {2, 4, 9},  {2, 11, 16}, {3, 1, 14},
        {3, 2, 8},  {3, 4, 15}, {3, 12, 18}, {4, 1, 13}, {4, 2, 9},  {4, 3, 15}, {11, 2, 16}, {12, 3, 18},
    };
    for (const Pair& p : kPairs)
        if (p.original == originalClass && p.added == newClass) return p.code;
    return 0;
}

uint32_t CScreenCreateChar::GetDualClassFlag(int originalClass) {
    switch (originalClass) {
    case 1: return 0x10;
    case 2: return 0x8;
    case 3: return 0x20;
    case 4: return 0x40;
    case 11: return 0x80;
    case 12: return 0x100;
    default: return 0;
    }
}

void CScreenCreateChar::PrepareDualClassProficiencies(CGameSprite& creature) {
    const CVelGame* game = Game();
    for (int id = kFirstProficiency; id < kFirstProficiency + kProficiencyCount; ++id)
        creature.SetProficiencySecondary(id, 0, 0);
    m_nProficiencyPoints = 0;
    m_nProficiencyCap = 0;
    m_nThiefSkillPoints = 0;
    if (game == nullptr) return;
    const CRuleBook& rules = game->GetRuleBook();
    m_nProficiencyPoints = int32_t(rules.GetProficiencySlotsBetween(m_nDualClassNewClass, 0, 1));
    m_nProficiencyCap = rules.GetMaxProficiencyPerLevel(1, m_nDualClassNewClass);
    if (m_nDualClassNewClass == 12) creature.SetProficiencySecondary(kTwoWeaponStyle, 2, 0);
    if (m_nDualClassNewClass == 4) m_nThiefSkillPoints = rules.GetThiefSkillStartPoints(creature);
}

void CScreenCreateChar::PrepareDualClassSpellChoice(CGameSprite& creature) {
    m_nSpecialistSpellsChosen = 0;
    if (m_nDualClassNewClass != 1) {
        m_nSpellsToChoose = 0;
        return;
    }
    const uint32_t kit = creature.GetKit();
    const bool specialist = (kit & 0x3FC0) != 0 || (kit & 0x80000000u) != 0;
    m_nSpellsToChoose = specialist ? 3 : 2;
}

void CScreenCreateChar::ClearForDualClass(CGameSprite& creature, int newClass, bool regrant) {
    const int classId = creature.m_objectSpecifier.m_class;
    auto either = [&](std::initializer_list<int> classes) {
        return std::find(classes.begin(), classes.end(), newClass) != classes.end() ||
               std::find(classes.begin(), classes.end(), classId) != classes.end();
    };
    if (!either({1, 5, 19})) creature.RebuildWizardSpellLists();
    if (!either({3, 11, 6, 12, 21})) creature.RebuildPriestSpellLists();
    if (!either({4, 12, 20})) {
        CCreatureBaseStats& s = creature.m_storedStats;
        s.m_nPickPockets = s.m_nLockPicking = s.m_nFindTraps = s.m_nMoveSilently = 0;
        s.m_nHideInShadows = s.m_nDetectIllusion = s.m_nSetTraps = 0;
    }
    if (!either({12})) creature.m_storedStats.m_nHatedRace = 255;
    if (regrant) {
        CCreatureStats zero;
        zero.Assign(creature.GetActiveStats());
        zero.m_nLevel1 = zero.m_nLevel2 = zero.m_nLevel3 = 0;
        creature.RemoveClassAbilities(zero);
        if (newClass == 0) creature.AddClassAbilities(zero, 0);
    }
    if (newClass == 0)
        for (int id = kFirstProficiency; id < kFirstProficiency + 8; ++id) creature.SetProficiencySecondary(id, 0, 0);
}

void CScreenCreateChar::ApplyDualClass(CGameSprite& creature, int newClass) {
    CVelGame* game = Game();
    if (game == nullptr || creature.m_derivedStats == nullptr) return;
    const CRuleBook& rules = game->GetRuleBook();
    CCreatureBaseStats& s = creature.m_storedStats;
    CObjectSpecifier specifier = creature.m_objectSpecifier;
    const int original = specifier.m_class;
    s.m_nXP = 0;
    s.m_nFlags |= GetDualClassFlag(original);
    CCreatureStats before;
    before.Assign(creature.GetActiveStats());
    if (const int code = GetDualClassCode(original, newClass); code != 0) {
        CCreatureStats& stats = *creature.m_derivedStats;
        const int kept = stats.GetClassLevel(original, original);
        specifier.m_class = uint8_t(code);
        stats.m_nLevel1 = stats.m_nLevel2 = stats.m_nLevel3 = 0;
        stats.SetClassLevel(code, original, kept);
        stats.SetClassLevel(code, newClass, 1);
        s.m_nLevel1 = uint8_t(stats.m_nLevel1);
        s.m_nLevel2 = uint8_t(stats.m_nLevel2);
        s.m_nLevel3 = uint8_t(stats.m_nLevel3);
        // The level function of the old class must read as before the change: its abilities stay.
        before.m_nLevel1 = stats.m_nLevel1;
        before.m_nLevel2 = stats.m_nLevel2;
        before.m_nLevel3 = stats.m_nLevel3;
        before.SetClassLevel(code, newClass, 0);
    }
    SetChosen(creature, &CObjectSpecifier::m_class, specifier.m_class);
    for (CPointerList& list : creature.m_memorizedWizardSpells) list.DeleteAllObjects();
    for (CPointerList& list : creature.m_memorizedPriestSpells) list.DeleteAllObjects();
    creature.ClearWizardSpellLists();
    creature.ClearPriestSpellLists();
    creature.m_bEffectsChanged = 1;
    creature.RefreshState();
    if (newClass == 3 || newClass == 11 || newClass == 21 || newClass == 12 || newClass == 6) {
        creature.RebuildPriestSpellLists();
        creature.AddAllowedPriestSpells();
    }
    if (newClass == 1 || newClass == 5 || newClass == 19) creature.RebuildWizardSpellLists();
    creature.AddClassAbilities(before, 0);
    const CCreatureStats& stats = creature.GetActiveStats();
    s.m_nTHAC0 = int8_t(std::clamp(rules.GetThac0(creature.m_objectSpecifier, stats), -128, 127));
    s.m_nLore = uint8_t(std::clamp(rules.GetLoreValue(creature.m_objectSpecifier, stats), 0, 255));
    creature.SwapProficiencyValues();
    creature.m_bEffectsChanged = 1;
    creature.RefreshState();
    MoveUnusableItems(creature);
    creature.UpdateClassAbilityFlags();

    // The look of the new class: only the class part of the id changes.
    uint16_t classPart = 0;
    switch (creature.m_objectSpecifier.m_class) {
    case 1: case 19: classPart = 0x200; break;
    case 2: case 6: case 7: case 8: case 9: case 10: case 12: case 16: case 17: case 18: classPart = 0x100; break;
    case 4: case 5: case 13: classPart = 0x300; break;
    default: break;
    }
    const uint16_t id = uint16_t((creature.GetStoredAnimationId() & ~0x0F00u) | classPart);
    if (CCreatureAnimation* animation = CCreatureAnimation::Create(id, creature.m_colors, creature.m_nFacing,
                                                                   &creature.m_colorRangeRecord,
                                                                   int32_t(s.m_nExtraFlags & 2))) {
        creature.m_animation.m_pAnimation.reset(animation);
        creature.SetStoredAnimationId(id);
        creature.SetSequence(creature.m_sequence);
    } else {
        SDL_Log("No animation 0x%04X for the dual class: the creature keeps its look", id);
    }
}

void CScreenCreateChar::RestoreLevelUpState(CGameSprite& creature) {
    // No snapshot is taken yet (the level-up itself is not built): the creature is as it was.
    UIPopMenu("CHARGEN_PROFICIENCIES");
    if (CScreenCharacter* record = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineCharacter() : nullptr)
        SelectEngine(record);
}

bool CScreenCreateChar::OnLevelUpDone(CGameSprite& creature) {
    switch (m_nCurrentStep) {
    case kStepDualClass:
        PrepareDualClassProficiencies(creature);
        UpdateProficiencyTable(creature);
        UIPushMenu("CHARGEN_PROFICIENCIES");
        m_nCurrentStep = kStepDualClassProficiencies;
        return true;
    case kStepDualClassProficiencies:
        switch (m_nDualClassNewClass) {
        case 1: {
            creature.RebuildWizardSpellLists();
            m_nMaxSpellLevel = uint8_t(GetHighestSpellLevel(creature, false, 9));
            m_nSpellLevel = 1;
            BuildSpellTables(creature);
            PrepareDualClassSpellChoice(creature);
            UIPopMenu("CHARGEN_PROFICIENCIES");
            UpdateChooseSpellsTable(creature);
            UIPushMenu("CHARGEN_CHOOSE_SPELLS");
            m_nCurrentStep = 26;
            return true;
        }
        case 2: case 3: case 4: case 11: case 20:
            m_nCurrentStep = 27;
            UIPopMenu("CHARGEN_PROFICIENCIES");
            return true;
        case 12:
            UIPopMenu("CHARGEN_PROFICIENCIES");
            OpenRacialEnemyStep();
            return true;
        default:
            SDL_Log("No dual class into class %d", m_nDualClassNewClass);
            return false;
        }
    case 26:
        LearnChosenSpells(creature);
        UIPopMenu("CHARGEN_CHOOSE_SPELLS");
        m_nCurrentStep = 27;
        return true;
    case 29:
        UIPopMenu("CHARGEN_HIGH_LEVEL_ABILITIES");
        m_nCurrentStep = kStepLevelUp;
        return true;
    case 27:
        OnDualClassFinishDone(creature);
        return true;
    case 23:
        if (m_nErrorState == 4 || m_nErrorState == 9) {
            FinishDualClass(creature);
            return true;
        }
        // Error states 2 and 8 finish a level-up, which is not built yet.
        return false;
    default:
        // Step 28 finishes through the level-up, not built yet.
        return false;
    }
}
