// The character generation screen's dual-class and high-level-ability steps: the new class's
// proficiencies and spells, and the creature turned into its dual-classed self.
#include <SDL_log.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "animation/creature_animation.h"
#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "creature/records/creature_base_stats.h"
#include "creature/state/creature_inventory.h"
#include "rules/item_instance.h"
#include "rules/table_values.h"
#include "creature/state/record_sheet.h"
#include "core/types/random.h"
#include "messages/creature/message_inventory_items.h"
#include "messages/display/message_display_text.h"
#include "messages/message_router.h"
#include "resources/names/variable_hash.h"
#include "rules/duskmantle.h"
#include "ui/script_calls/chargen_script_calls.h"
#include "ui/script_calls/game_script_calls.h"
#include "ui/script_calls/ui_script_file.h"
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
// The range runs from 89 up to, not including, 89 + 46 = 135, so the last id is 134.
// kTwoWeaponStyle (114) lies inside it, which means a loop over the range also clears that style.
constexpr int kProficiencyCount = 46;

}  // namespace

// Looks the pair up in a fixed table and returns 0 when it is not listed; ApplyDualClass and
// OnDualClassFinishDone then go on with the original class. Both orders of a pair give the same
// code, for example 1 then 2 and 2 then 1 both give 7. The code therefore does not tell which
// class came first; the flag from GetDualClassFlag records that.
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

// Gives one bit for the class that was left behind. ApplyDualClass ORs it into the stored flags,
// so the 0 returned for a class not listed here leaves them unchanged.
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

// Collects the new class's picks in the secondary proficiency values, so the primary ones stay as
// they are until ApplyDualClass swaps the two sets. The secondary values and the three point
// fields are zeroed before the null check, so without a game the step simply offers nothing to
// spend.
void CScreenCreateChar::PrepareDualClassProficiencies(CGameSprite& creature) {
    const CVelGame* game = Game();
    for (int id = kFirstProficiency; id < kFirstProficiency + kProficiencyCount; ++id)
        creature.SetProficiencySecondary(id, 0, 0);
    m_nProficiencyPoints = 0;
    m_nProficiencyCap = 0;
    m_nThiefSkillPoints = 0;
    if (game == nullptr) return;
    const CRuleBook& rules = game->GetRuleBook();
    // Counts the slots between level 0 and level 1, that is, what the new class receives for its
    // first level.
    m_nProficiencyPoints = int32_t(rules.GetProficiencySlotsBetween(m_nDualClassNewClass, 0, 1));
    m_nProficiencyCap = rules.GetMaxProficiencyPerLevel(1, m_nDualClassNewClass);
    // This must stay below the clearing loop, which would otherwise wipe the two points again: 114
    // is within the range it zeroes.
    if (m_nDualClassNewClass == 12) creature.SetProficiencySecondary(kTwoWeaponStyle, 2, 0);
    if (m_nDualClassNewClass == 4) m_nThiefSkillPoints = rules.GetThiefSkillStartPoints(creature);
}

// Sets how many spells the dual class's spell step lets the player pick: none unless the new class
// is 1, otherwise two, or three for a specialist kit. BuildSpellTables and UpdateChooseSpellsTable
// work around this step in OnLevelUpDone, so the count has to be set before the table is shown.
void CScreenCreateChar::PrepareDualClassSpellChoice(CGameSprite& creature) {
    m_nSpecialistSpellsChosen = 0;
    if (m_nDualClassNewClass != 1) {
        m_nSpellsToChoose = 0;
        return;
    }
    const uint32_t kit = creature.GetKit();
    // Tests bits 6 to 13 of the kit and, separately, bit 31. A kit of 0x40 gives three spells,
    // while 0x4000 is just above the mask and gives two.
    const bool specialist = (kit & 0x3FC0) != 0 || (kit & 0x80000000u) != 0;
    m_nSpellsToChoose = specialist ? 3 : 2;
}

// Handles spell lists, skills and hated race group by group, touching a group when neither the
// present class nor the new one is in its list. It has to run before ApplyDualClass writes the
// combined code. Going from 4 to 1 afterwards would compare 13 and 1 with {4, 12, 20}, match
// neither, and zero the skills of the old class 4.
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
        // The levels are zeroed on a copy, so the abilities can be taken away and granted as if
        // from level 0 while the creature's active stats keep their real levels. FinishDualClass
        // passes false for regrant and skips this block.
        CCreatureStats zero;
        zero.Assign(creature.GetActiveStats());
        zero.m_nLevel1 = zero.m_nLevel2 = zero.m_nLevel3 = 0;
        creature.RemoveClassAbilities(zero);
        if (newClass == 0) creature.AddClassAbilities(zero, 0);
    }
    // Clears the secondary values of ids 89 to 96; the rest of the range is left alone here.
    if (newClass == 0)
        for (int id = kFirstProficiency; id < kFirstProficiency + 8; ++id) creature.SetProficiencySecondary(id, 0, 0);
}

// Turns the creature into its dual-classed self in a fixed order: levels and class first, then a
// refresh, then whatever is computed from the refreshed stats (slots, abilities, THAC0, lore),
// then the proficiency swap, the item check and the look. Without a game or derived stats nothing
// is changed at all.
void CScreenCreateChar::ApplyDualClass(CGameSprite& creature, int newClass) {
    CVelGame* game = Game();
    if (game == nullptr || creature.m_derivedStats == nullptr) return;
    const CRuleBook& rules = game->GetRuleBook();
    CCreatureBaseStats& s = creature.m_storedStats;
    // A copy, so the new class can be prepared in it while the creature still carries the original
    // one. If the pair has no code, the copy keeps the original class and the levels are not
    // touched.
    CObjectSpecifier specifier = creature.m_objectSpecifier;
    const int original = specifier.m_class;
    s.m_nXP = 0;
    s.m_nFlags |= GetDualClassFlag(original);
    CCreatureStats before;
    before.Assign(creature.GetActiveStats());
    if (const int code = GetDualClassCode(original, newClass); code != 0) {
        CCreatureStats& stats = *creature.m_derivedStats;
        // The old class's level has to be read before the three level fields are zeroed below. For
        // class 2 at level 9 going into class 1, kept is 9; under code 7 class 2 is then given 9
        // and class 1 is given 1.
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
        // With the new class at 0 here and at 1 in the live stats, AddClassAbilities further down
        // sees a gain in the new class alone. In the example of class 2 at level 9 going into
        // class 1, it compares 9 and 0 with 9 and 1.
        before.SetClassLevel(code, newClass, 0);
    }
    SetChosen(creature, &CObjectSpecifier::m_class, specifier.m_class);
    for (CPointerList& list : creature.m_memorizedWizardSpells) list.DeleteAllObjects();
    for (CPointerList& list : creature.m_memorizedPriestSpells) list.DeleteAllObjects();
    creature.ClearWizardSpellLists();
    creature.ClearPriestSpellLists();
    creature.m_bEffectsChanged = 1;
    // The slot, THAC0 and lore lookups below read the active stats and the creature's class, so
    // the refresh must come after both have been written and before those lookups.
    creature.RefreshState();
    if (newClass == 3 || newClass == 11 || newClass == 21 || newClass == 12 || newClass == 6) {
        creature.RebuildPriestSpellLists();
        creature.AddAllowedPriestSpells();
    }
    // The slots alone: the spells picked at the dual class's spell step are already in the book.
    if (newClass == 1 || newClass == 5 || newClass == 19)
        for (int level = 1; level <= CGameSprite::kWizardLevels; ++level) {
            const int32_t slots = rules.GetMaxArcaneSpells(creature.m_objectSpecifier, creature.GetActiveStats(),
                                                           creature.GetKit(), level);
            // Spell levels count from 1 and slot records from 0, hence the minus one. The count is
            // capped at 65535 before it is narrowed to 16 bits, and levels without slots are
            // skipped.
            if (slots > 0) creature.SetWizardSpellSlots(level - 1, uint16_t(std::min(slots, int32_t(UINT16_MAX))));
        }
    creature.AddClassAbilities(before, 0);
    const CCreatureStats& stats = creature.GetActiveStats();
    // The results are limited to the range of the byte they are stored in; without the clamp a
    // lore of 300 would wrap to 44 instead of stopping at 255.
    s.m_nTHAC0 = int8_t(std::clamp(rules.GetThac0(creature.m_objectSpecifier, stats), -128, 127));
    s.m_nLore = uint8_t(std::clamp(rules.GetLoreValue(creature.m_objectSpecifier, stats), 0, 255));
    // This is where the picks made during the dual class's proficiency step, held as secondary
    // values until now, trade places with the primary ones.
    creature.SwapProficiencyValues();
    creature.m_bEffectsChanged = 1;
    creature.RefreshState();
    // MoveUnusableItems judges the items by the creature's current class, so it must not run
    // before the new class is in place.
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
    // The mask clears bits 8 to 11 and the class part fills them again. An id of 0x6110 with class
    // code 13 becomes 0x6010 and then 0x6310; a class without a case above gets 0 in those bits.
    const uint16_t id = uint16_t((creature.GetStoredAnimationId() & ~0x0F00u) | classPart);
    if (CCreatureAnimation* animation = CCreatureAnimation::Create(id, creature.m_colors, creature.m_nFacing,
                                                                   &creature.m_colorRangeRecord,
                                                                   int32_t(s.m_nExtraFlags & 2))) {
        // The animation is replaced and the id stored together, and only after Create has returned
        // one, so the stored id and the visible animation cannot disagree. The current sequence is
        // then set again on the new animation.
        creature.m_animation.m_pAnimation.reset(animation);
        creature.SetStoredAnimationId(id);
        creature.SetSequence(creature.m_sequence);
    } else {
        SDL_Log("No animation 0x%04X for the dual class: the creature keeps its look", id);
    }
}


// Moves the dual class or level-up one step on for a press of Done and returns whether the press
// was handled. A dual class goes from its class step to proficiencies, then to spells (26) for
// class 1 or the racial enemy step for class 12, and through 27 to the finish. Step 23 is the
// confirmed item move for both kinds of change, and 29 leads back to the level-up step.
bool CScreenCreateChar::OnLevelUpDone(CGameSprite& creature) {
    switch (m_nCurrentStep) {
    case kStepDualClass:
        // Must come before the table update, since it sets the points and the cap and clears the
        // secondary values.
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
            // The number of spells to choose has to be known before UpdateChooseSpellsTable builds
            // the list the player sees.
            PrepareDualClassSpellChoice(creature);
            UIPopMenu("CHARGEN_PROFICIENCIES");
            UpdateChooseSpellsTable(creature);
            UIPushMenu("CHARGEN_CHOOSE_SPELLS");
            m_nCurrentStep = 26;
            return true;
        }
        // These classes have no further choice to make: the proficiency menu closes, and the next
        // Done arrives at step 27, which checks the items and finishes.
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
        // Both changes share step 23, and the error state tells them apart: 4 and 9 are set by
        // OnDualClassFinishDone, 2 and 8 by OnLevelUpFinishDone. Either function must set its
        // value before Done is handled here.
        if (m_nErrorState == 4 || m_nErrorState == 9) {
            FinishDualClass(creature);
            return true;
        }
        if (m_nErrorState == 2 || m_nErrorState == 8) {
            // The player confirmed that the items move.
            CompleteLevelUp(creature);
            return true;
        }
        return false;
    case kStepLevelUp:
        OnLevelUpFinishDone(creature);
        return true;
    default:
        return false;
    }
}

// ---- the level-up's gains and texts ----

namespace {

constexpr int32_t kLevelUpHeader = 0xF00449;
constexpr int32_t kFormerClassBackText = 0xF00481;
constexpr int32_t kProficiencyPointsLabel = 0xF00330;
constexpr int32_t kBankedPointsMode3 = 0xF00749;
constexpr int32_t kSavesImprovedMode3 = 0xF0074D;
constexpr int32_t kThac0Label = 0xF004BE;
constexpr int32_t kThac0Mode3 = 0xF0074C;
constexpr int32_t kShamanSlotsHeader = 0xF0032B;
constexpr int32_t kPriestSlotsHeader = 0xF0032E;
constexpr int32_t kWizardSlotsHeader = 0xF0032D;
constexpr int32_t kPriestSlotsLabel = 0xF00448;
constexpr int32_t kPriestSlotsMode3 = 0xF0074E;
constexpr int32_t kWizardSlotsMode3 = 0xF0074B;
constexpr int32_t kBackstabLabel = 0xF0033B;
constexpr int32_t kLayOnHandsLabel = 0xF0043C;
constexpr int32_t kThiefPointsLabel = 0xF0032F;
constexpr int32_t kThiefPointsMode3 = 0xF0074A;
constexpr int32_t kAbilityPointsMode3 = 0xF00748;
constexpr int32_t kHitPointsLabel = 0xF0032C;
constexpr int32_t kHitPointsMode3 = 0xF00747;
constexpr int32_t kConHitPointsMode3 = 0xF0074F;
constexpr int32_t kLoreLabel = 0xF0044E;
// The value is 0x58, and all three bits must be set together. They are the bits GetDualClassFlag
// gives for classes 2, 1 and 4, so a single dual class, which sets one of them, does not by itself
// count as banking.
constexpr uint32_t kBankingFlags = 0x08 | 0x10 | 0x40;
// The saving throws in record order with their level-up labels.
constexpr int32_t kSaveLabels[5] = {0xF003AC, 0xF004D3, 0xF00473, 0xF0035F, 0xF004AE};
// Statistic ids of the derived block the texts read.
constexpr int32_t kStatThac0 = 7;
constexpr int32_t kStatAttacks = 8;
// The five saves take consecutive ids, 9 to 13, in the same order as SaveByte and the label
// arrays. BuildCharInfoText relies on this when it reads kStatFirstSave + i.
constexpr int32_t kStatFirstSave = 9;
constexpr int32_t kStatLore = 25;

CTextString LevelUpText(int32_t reference) { return FetchString(reference); }

// The format must take one string and then one integer, in that order, because both are passed as
// variable arguments that nothing converts.
CTextString LevelUpLine(const char* format, const CTextString& label, int32_t value) {
    CTextString line;
    line.Format(format, label.c_str(), int(value));
    return line;
}

CTextString CountLine(int32_t value, int32_t reference) {
    CTextString line;
    line.Format("%d %s", int(value), LevelUpText(reference).c_str());
    return line;
}

// Returns a pointer into the record itself, so the caller both reads and overwrites the save
// through it. The index must be 0 to 4 and is not checked; the order has to match kSaveLabels.
uint8_t* SaveByte(CCreatureBaseStats& s, int index) {
    uint8_t* saves[5] = {&s.m_nSaveVsDeath, &s.m_nSaveVsWands, &s.m_nSaveVsPolymorph, &s.m_nSaveVsBreath,
                         &s.m_nSaveVsSpell};
    return saves[index];
}

int LevelSum(const CCreatureStats& stats) { return stats.m_nLevel1 + stats.m_nLevel2 + stats.m_nLevel3; }

int HighestLevel(const CCreatureStats& stats) {
    return std::max({int(stats.m_nLevel1), int(stats.m_nLevel2), int(stats.m_nLevel3)});
}

// Priest and wizard slots share one run of records: priest levels come first, and wizard levels
// start at kPriestLevels. A missing record counts as no slots.
int32_t SlotCount(const CGameSprite& creature, int record) {
    const CCreatureSpellSlots* slots = creature.GetMemorizationRecord(record);
    return slots != nullptr ? slots->m_maxSlots : 0;
}

}  // namespace

// Lists every code GetDualClassCode can return, plus 10 and 17. PrepareLevelUp needs it because
// equal class components alone do not prove a single class.
bool CScreenCreateChar::IsMultiClassCode(int classId) {
    switch (classId) {
    case 7: case 8: case 9: case 10: case 13: case 14: case 15: case 16: case 17: case 18: return true;
    default: return false;
    }
}

// PrepareLevelUp must have created the list before the first call; the pointer is not checked.
void CScreenCreateChar::AddLevelUpLine(const CTextString& line) { m_pLevelUpLines->AddTail(line); }

void CScreenCreateChar::AddLevelUpBlank() {
    if (g_nEngineMode != 3) m_pLevelUpLines->AddTail(CTextString());
}

// Applies the level-up directly to the creature and writes the text lines along the way. What
// makes a cancel possible is the snapshot taken in step 2: RestoreLevelUpState copies it back,
// while FinishLevelUp uses it as the base for new abilities and then drops it. The order of the
// numbered steps matters, because later ones compare the new stats with that snapshot and with
// values that earlier steps have already stored.
void CScreenCreateChar::PrepareLevelUp(CGameSprite& creature) {
    CVelGame* game = Game();
    if (game == nullptr || creature.m_derivedStats == nullptr) return;
    const CRuleBook& rules = game->GetRuleBook();
    const bool mode3 = g_nEngineMode == 3;
    CCreatureBaseStats& s = creature.m_storedStats;
    const CObjectSpecifier& specifier = creature.m_objectSpecifier;
    const int classId = specifier.m_class;

    // 1. The lines start afresh.
    creature.m_bLevelUpInProgress = 1;
    m_pLevelUpLines = std::make_unique<CTextStringList>(10);
    if (!mode3) {
        AddLevelUpLine(LevelUpText(kLevelUpHeader));
        AddLevelUpBlank();
    }

    // 2. The snapshot, then the levels the experience reaches.
    creature.RefreshState();
    // Taken after the refresh and before the first write to the record, so it holds the complete
    // state a cancel has to return to.
    m_pOldStats = std::make_unique<CCreatureBaseStats>(s);
    m_pOldDerived = std::make_unique<CCreatureStats>();
    m_pOldDerived->Assign(creature.GetActiveStats());
    m_nOldConHitPoints = rules.GetConHitPointTotal(specifier, *m_pOldDerived, s.m_nCON);
    // The flag is cleared at the end of this function; RestoreLevelUpState puts it back from here,
    // so a cancelled level-up can be opened again.
    m_nSavedValue = int32_t(creature.m_bLevelUpAvailable);
    for (int level = 0; level < 7; ++level) m_anOldPriestSlots[level] = SlotCount(creature, level);
    for (int level = 0; level < 9; ++level) m_anOldWizardSlots[level] = SlotCount(creature, CGameSprite::kPriestLevels + level);
    // This has to be a copy: fresh refers to the live stats, whose levels the next call
    // overwrites, and nearly every later step needs the difference between the two.
    CCreatureStats old;
    old.Assign(creature.GetActiveStats());
    CCreatureStats& fresh = creature.GetActiveStats();
    rules.SetLevelsFromExperience(specifier, fresh);

    // 3.
    if (classId == 19 || classId == 21) m_nOldSpellLevel = old.m_nLevel1;

    // 4. A dual class whose new class passes the former one gets the former one back.
    m_bDualClassReactivated = 0;
    int first = 0, second = 0;
    specifier.GetClassComponents(first, second);
    // True only on the level-up where the first component overtakes the second. With the former
    // class at 7, going from 7 to 8 passes (8 > 7 and 7 <= 7), while going from 8 to 9 later does
    // not, because the old level was already higher. The reactivation therefore happens once.
    if (first != second && fresh.GetClassLevel(classId, first) > fresh.GetClassLevel(classId, second) &&
        old.GetClassLevel(classId, first) <= old.GetClassLevel(classId, second)) {
        creature.ReactivateDualClass();
        m_bDualClassReactivated = 1;
        m_importedCharacter.m_bFirstClassOutranks = 1;
        AddLevelUpLine(LevelUpText(kFormerClassBackText));
        AddLevelUpBlank();
        creature.RefreshState();
        // The refresh has just worked on the active stats again, so the levels earned by
        // experience are set a second time.
        rules.SetLevelsFromExperience(specifier, creature.GetActiveStats());
    }
    CCreatureStats& next = creature.GetActiveStats();
    const bool countsAsSecond = first != second && specifier.HasClass(second);
    const uint32_t kit = creature.GetKit();

    // 5.
    m_nMaxProficiencyPerLevel = rules.GetMaxProficiencyPerLevel(next.GetClassLevel(classId, first), first);
    if (mode3 && g_QRM != nullptr) {
        CTextString companion;
        AddLevelUpLine(g_QRM->ApplyCompanionLevelBonus(companion, creature, next, old));
    }

    // 6, 7. The proficiencies before, and the room they leave.
    const CTextTable& weapons = rules.m_tabWeapProf;
    // Holds one entry per table row, indexed by row and not by proficiency id; RestoreLevelUpState
    // walks it the same way. A negative row count is treated as zero.
    m_pOldProficiencies.assign(size_t(std::max<int>(0, int(weapons.GetRowCount()))), 0);
    int32_t room = 0;
    const CTextString classRow = rules.GetClassRowName(classId, kit);
    for (int row = 0; row < weapons.GetRowCount(); ++row) {
        const int32_t id = rules.GetProficiencyId(row);
        int32_t value = creature.GetProficiency(id);
        // When both classes are in use, the higher of the two values counts: 1 primary and 3
        // secondary is remembered as 3.
        if (countsAsSecond) value = std::max(value, creature.GetProficiencySecondary(id));
        m_pOldProficiencies[size_t(row)] = int8_t(value);
        // The old value is stored above this line, so even the rows skipped here have one. Outside
        // mode 3 the first eight rows add nothing to the room for new points.
        if (row < (mode3 ? 0 : 8)) continue;
        if (mode3 && rules.GetClassWeaponValue(classRow, id) == 0) continue;
        const int32_t maximum = rules.GetMaxProficiencyPoints(classId, first, second, first != second, id, kit);
        if (maximum > 0) room += maximum - creature.GetProficiency(id);
    }
    // A proficiency above its maximum counts negatively: one row with room for 1 and another that
    // is 1 over add up to 0. The floor keeps a negative total from turning into negative points
    // below.
    room = std::max(0, room);

    // 8. The points and the high-level abilities.
    const int32_t before = m_nProficiencyPoints;
    m_nProficiencyPoints = int32_t(rules.GetProficiencySlots(specifier, old, next, false));
    uint32_t abilityFlags = 0;
    m_nHLAsToPick = rules.GetLevelUpAbilityCount(specifier, old, next, abilityFlags);
    m_nHLALevel = uint8_t(HighestLevel(next));
    m_nHLAPickCount = 0;
    m_pHLATable.reset();
    // Starts at 1 and drops to 0 at the first row the creature can take, which also ends the loop.
    // With no picks, no table or no available row it stays at 1.
    m_bNoAddableHLA = 1;
    if (m_nHLAsToPick > 0) {
        m_pHLATable = rules.LoadLevelUpAbilityList(creature);
        if (m_pHLATable != nullptr)
            for (int row = 0; row < int(m_pHLATable->size()) && m_bNoAddableHLA; ++row)
                if (IsHighLevelAbilityAvailable(creature, row)) m_bNoAddableHLA = 0;
    }
    // Points that could not be placed are not offered: with room for 1 and 2 points earned, 1
    // remains.
    m_nProficiencyPoints = std::min(room, m_nProficiencyPoints);

    // 9. The proficiency line; a character with the three flags banks its points.
    const bool banking = (s.m_nFlags & kBankingFlags) == kBankingFlags;
    if (banking && before < m_nProficiencyPoints) {
        // The new points are added to those already in the stored byte. With 3 stored and 2 earned
        // it holds 5, and the line shows +2 (5). The current points are then zeroed so that they
        // cannot be spent here as well.
        const int banked = s.m_nStoredStatByte + m_nProficiencyPoints;
        creature.SetStoredStatByte(uint8_t(banked));
        CTextString line;
        if (mode3) line = LevelUpText(kBankedPointsMode3);
        else line.Format("%s: +%i (%i)", LevelUpText(kProficiencyPointsLabel).c_str(), int(m_nProficiencyPoints), banked);
        AddLevelUpLine(line);
        AddLevelUpBlank();
        m_nProficiencyPoints = 0;
    } else if (m_nProficiencyPoints > 0) {
        if (mode3) {
            m_nProficiencyPoints = 0;
        } else {
            AddLevelUpLine(LevelUpLine("%s: %i", LevelUpText(kProficiencyPointsLabel), m_nProficiencyPoints));
            AddLevelUpBlank();
        }
    }
    if (banking && g_QRM != nullptr) {
        std::vector<CTextString> extra;
        g_QRM->ApplySpecialistBonus(extra, creature, s, next, old);
        for (const CTextString& line : extra) AddLevelUpLine(line);
    }

    // 10. Saving throws.
    uint8_t saves[5] = {};
    rules.GetSavingThrows(specifier, next, s.m_nCON, saves);
    bool savesChanged = false;
    for (int i = 0; i < 5; ++i) {
        // A reference into the stored record: assigning to it below changes the save itself. The
        // line has to be written first because it needs the old value.
        uint8_t& stored = *SaveByte(s, i);
        if (saves[i] == stored) continue;
        savesChanged = true;
        // Shows old minus new, so a save that goes from 14 to 12 reads 2, and a rise would show as
        // a negative number.
        if (!mode3) AddLevelUpLine(LevelUpLine("%s: %i", LevelUpText(kSaveLabels[i]), int(stored) - int(saves[i])));
        stored = saves[i];
    }
    if (mode3 && savesChanged) AddLevelUpLine(LevelUpText(kSavesImprovedMode3));
    AddLevelUpBlank();

    // 11. Hit points through the creature's cache of its levels' roll. A run that gains no level
    // (the record's pending spell picks come back this way) gains no hit points either.
    const bool levelRose = next.m_nLevel1 > m_pOldStats->m_nLevel1 || next.m_nLevel2 > m_pOldStats->m_nLevel2 ||
                           next.m_nLevel3 > m_pOldStats->m_nLevel3;
    uint16_t* cached = creature.m_anHitPointCacheLevels;
    // Hit points are asked for once per set of levels. RestoreLevelUpState does not clear this
    // cache, so cancelling and opening the level-up again at the same levels gives the same number
    // and not a new one.
    if (cached[0] != next.m_nLevel1 || cached[1] != next.m_nLevel2 || cached[2] != next.m_nLevel3) {
        cached[0] = next.m_nLevel1;
        cached[1] = next.m_nLevel2;
        cached[2] = next.m_nLevel3;
        creature.m_nHitPointCache = rules.GetLevelHitPoints(specifier, old, next, s.m_nCON);
    }
    int32_t gain = levelRose ? creature.m_nHitPointCache : 0;
    // A multi-class code has equal components too; only a single class is held to its one point.
    if (levelRose && first == second && !IsMultiClassCode(classId)) {
        // With banking in mode 3 the minimum is one point per level gained, so going from level 3
        // to 5 gives at least 2. Otherwise the minimum is 1 for the whole level-up, however many
        // levels it covers.
        if (mode3 && banking)
            gain = std::max(gain, LevelSum(next) - (m_pOldStats->m_nLevel1 + m_pOldStats->m_nLevel2 + m_pOldStats->m_nLevel3));
        else
            gain = std::max(gain, 1);
    }
    // The current and the maximum value rise by the same amount, so damage already taken stays: 20
    // of 30 with a gain of 6 becomes 26 of 36.
    s.m_nMaxHitPoints = int16_t(s.m_nMaxHitPoints + gain);
    s.m_nHitPoints = int16_t(s.m_nHitPoints + gain);

    // 12. THAC0.
    const int thac0 = std::min(int(s.m_nTHAC0), int(rules.GetThac0(specifier, next)));
    // The minimum taken above means the stored THAC0 can fall but not rise. The line shows the
    // improvement, 1 for a change from 18 to 17, and is written before the old value is replaced.
    if (thac0 != s.m_nTHAC0)
        AddLevelUpLine(mode3 ? LevelUpText(kThac0Mode3) : LevelUpLine("%s: %i", LevelUpText(kThac0Label), s.m_nTHAC0 - thac0));
    s.m_nTHAC0 = int8_t(std::clamp(thac0, -128, 127));

    // 13, 14. Spell slots: every grown level is set, the first grown one alone gets its line.
    auto slotPass = [&](bool priest) {
        // The first sweep sets every level's slots and notes the growth against the counts saved
        // in step 2. If nothing changed the pass ends there; otherwise the second sweep sets the
        // slots again and writes the one line.
        const int levels = priest ? 7 : 9;
        int32_t* kept = priest ? m_anOldPriestSlots : m_anOldWizardSlots;
        auto slotsFor = [&](const CCreatureStats& stats, int level, uint32_t passKit) {
            int32_t wisdom = 0;
            return priest ? rules.GetMaxPriestSpells(specifier, stats, level, wisdom)
                          : rules.GetMaxArcaneSpells(specifier, stats, passKit, level);
        };
        auto setSlots = [&](int level, int32_t count) {
            // A negative count is raised to 0 first, since the cast to 16 bits would turn -1 into
            // 65535.
            if (priest) creature.SetPriestSpellSlots(level - 1, uint16_t(std::max(0, count)));
            else creature.SetWizardSpellSlots(level - 1, uint16_t(std::max(0, count)));
        };
        int32_t diff[9] = {};
        bool changed = false;
        for (int level = 1; level <= levels; ++level) {
            const int32_t now = slotsFor(next, level, kit);
            const int32_t was = kept[level - 1];
            if (now > 0 && now != was) {
                // A count that shrinks but stays above 0 still marks the pass as changed, with a
                // growth of 0. Saved counts of 4, 2, 0 against 4, 3, 1 now give 0, 1, 1.
                diff[level - 1] = std::max(0, now - was);
                changed = true;
            }
            setSlots(level, now);
        }
        if (!changed) return;
        if (!mode3) {
            m_pLevelUpLines->AddTail(CTextString());
            AddLevelUpLine(LevelUpText(classId == (priest ? 21 : 19) ? kShamanSlotsHeader
                                                                      : priest ? kPriestSlotsHeader : kWizardSlotsHeader));
        }
        // The arcane pass uses just the low 16 bits of the kit here. As this sweep sets the slots
        // again, its counts are the ones that remain.
        const uint32_t passKit = priest ? kit : (kit & 0xFFFF);
        bool written = false;
        for (int level = 1; level <= levels; ++level) {
            const int32_t now = slotsFor(next, level, passKit);
            setSlots(level, now);
            // The slots of this level are set before the skip, so levels after the first grown one
            // still get theirs and merely go without a line.
            if (written || slotsFor(old, level, passKit) >= now) continue;
            written = true;
            if (mode3) AddLevelUpLine(LevelUpText(priest ? kPriestSlotsMode3 : kWizardSlotsMode3));
            else AddLevelUpLine(LevelUpLine("%s: %i", LevelUpText(kPriestSlotsLabel), diff[level - 1]));
        }
    };
    if (specifier.HasClass(3) || specifier.HasClass(11) || specifier.HasClass(12) || specifier.HasClass(6) ||
        specifier.HasClass(21))
        slotPass(true);
    if (specifier.HasClass(1) || specifier.HasClass(19) || specifier.HasClass(5)) slotPass(false);

    // 15.
    AddLevelUpBlank();
    if (mode3) AddCompanionLevelUpExtras(creature, old, next, *m_pLevelUpLines);

    // 16, 17. Backstab and lay on hands.
    const int32_t backstab = rules.GetBackstabMultiplier(specifier, next, kit);
    // Read from the stats before SetStat below overwrites it; the other way round the difference
    // would be 0 and the line would never appear.
    const int32_t oldBackstab = next.GetStat(kStatBackstabMultiplier);
    if (backstab > 1 && backstab != oldBackstab)
        AddLevelUpLine(LevelUpLine("%s: %i", LevelUpText(kBackstabLabel), backstab - oldBackstab));
    next.SetStat(kStatBackstabMultiplier, backstab);
    const int32_t layOnHands = rules.GetPaladinDoubleLevel(specifier, next);
    const int32_t oldLayOnHands = next.GetStat(kStatPaladinDoubleLevel);
    // The kit mask hides the line alone. The new value is stored below in either case, and
    // BuildCharInfoText applies the same mask when it shows it.
    if (layOnHands != oldLayOnHands && (creature.GetKitUsabilityMask() & 0x30) == 0)
        AddLevelUpLine(LevelUpLine("%s: %i", LevelUpText(kLayOnHandsLabel), layOnHands - oldLayOnHands));
    next.SetStat(kStatPaladinDoubleLevel, layOnHands);

    // 18. Lore.
    if (mode3) {
        // Keeps whatever the character has above the rules' value for the old levels. With 18
        // stored, 10 by the old levels and 13 by the new, the surplus of 8 gives 21. Lore added by
        // AddCompanionLevelUpExtras in step 15 is part of that surplus, so this must stay after
        // it.
        const int32_t kept = std::max(0, int32_t(s.m_nLore) - rules.GetLoreValue(specifier, old));
        s.m_nLore = uint8_t(std::min(100, kept + rules.GetLoreValue(specifier, next)));
    } else {
        s.m_nLore = uint8_t(std::clamp(rules.GetLoreValue(specifier, next), 0, 255));
    }

    // 19. Thief-skill points by the class.
    const int32_t levelPoints = rules.GetThiefSkillLevelPoints(creature);
    const int32_t startPoints = rules.GetThiefSkillClassStartPoints(creature);
    auto levelOf = [&](const CCreatureStats& stats, int c) { return int32_t(stats.GetClassLevel(classId, c)); };
    switch (classId) {
    case 1: case 2: case 3: case 6: case 7: case 8: case 11: case 14: case 16: case 17: case 19:
        m_nThiefSkillPoints = startPoints - levelPoints * old.m_nLevel1;
        break;
    case 4: case 9: case 10: case 13: case 15:
        m_nThiefSkillPoints = 0;
        // If the second component is class 4 and the first is another class, no points are given.
        // Otherwise the points follow the levels gained in class 4, limited to what the skills can
        // still take.
        if (specifier.HasClass(4) && (second != 4 || first == second)) {
            const int32_t gained = levelOf(next, 4) - levelOf(old, 4);
            if (gained != 0) m_nThiefSkillPoints = std::min(levelPoints * gained, creature.GetThiefSkillRoom());
        }
        break;
    case 5: {
        rules.GetBardPickPockets(levelOf(next, 5), s.m_nPickPockets);
        s.m_nSetTraps = 100;
        m_nThiefSkillPoints = startPoints - levelPoints * levelOf(old, 5);
        break;
    }
    case 12: case 18:
        rules.GetRangerMoveSilently(levelOf(next, 12), s.m_nMoveSilently);
        rules.GetRangerMoveSilently(levelOf(next, 12), s.m_nHideInShadows);
        m_nThiefSkillPoints = levelPoints * (levelOf(next, 12) - levelOf(old, 12)) + startPoints;
        break;
    case 20: {
        // Adds up how far each of the three skills is from 100, counting none below zero. Skills
        // of 90, 70 and 100 leave 10 + 30 + 0 = 40, and no more points than that are handed out.
        const int32_t monkRoom = std::max(0, 100 - s.m_nFindTraps) + std::max(0, 100 - s.m_nMoveSilently) +
                                 std::max(0, 100 - s.m_nHideInShadows);
        m_nThiefSkillPoints = std::min(levelPoints * (levelOf(next, 20) - levelOf(old, 20)), monkRoom);
        break;
    }
    case 21:
        rules.GetShamanDetectIllusion(levelOf(next, 21), s.m_nDetectIllusion);
        m_nThiefSkillPoints = levelPoints * (levelOf(next, 21) - levelOf(old, 21)) + startPoints;
        break;
    default: m_nThiefSkillPoints = 0; break;
    }

    // 20. The class's share of each skill, truncated toward zero.
    if (!mode3) {
        struct Rescaled {
            const char* key;
            uint8_t CCreatureBaseStats::*field;
        };
        static constexpr Rescaled kRescaled[] = {
            {"PICK_POCKETS", &CCreatureBaseStats::m_nPickPockets},       {"SET_TRAPS", &CCreatureBaseStats::m_nSetTraps},
            {"OPEN_LOCKS", &CCreatureBaseStats::m_nLockPicking},         {"FIND_TRAPS", &CCreatureBaseStats::m_nFindTraps},
            {"MOVE_SILENTLY", &CCreatureBaseStats::m_nMoveSilently},     {"HIDE_IN_SHADOWS", &CCreatureBaseStats::m_nHideInShadows},
            {"DETECT_ILLUSION", &CCreatureBaseStats::m_nDetectIllusion},
        };
        for (const Rescaled& skill : kRescaled) {
            const int32_t modifier = rules.GetThiefSkillClassBonus(creature, CTextString(skill.key), 0);
            // A modifier of 33 on a skill of 45 gives 14.85, stored as 14. The clamp comes before
            // the narrowing to a byte, so a large or negative product cannot wrap.
            s.*skill.field = uint8_t(std::clamp(int32_t(double(modifier) / 100.0 * double(s.*skill.field)), 0, 255));
        }
    }

    // 21.
    if (m_nThiefSkillPoints > 0)
        AddLevelUpLine(mode3 ? CountLine(m_nThiefSkillPoints, kThiefPointsMode3)
                             : LevelUpLine("%s: %i", LevelUpText(kThiefPointsLabel), m_nThiefSkillPoints));
    // Comes after the rescaling, so the remembered starting values are the scaled ones the player
    // begins to spend points on.
    RememberThiefSkillStart(creature);

    // 22. Ability points of the rules object's characters.
    if (mode3 && banking) {
        // Counts by the highest level alone: from 5/4 to 6/5 is one point, not two. The points are
        // added to a global variable, which is read as 0 if it does not exist yet.
        const int32_t points = HighestLevel(next) - std::max({int(m_pOldStats->m_nLevel1), int(m_pOldStats->m_nLevel2),
                                                              int(m_pOldStats->m_nLevel3)});
        if (game->m_globalVariables != nullptr)
            game->m_globalVariables->SetInt("CharacterPoints", game->m_globalVariables->GetInt("CharacterPoints", 0) + points);
        AddLevelUpLine(CountLine(points, kAbilityPointsMode3));
    }

    // 23. The levels are the creature's now.
    s.m_nLevel1 = uint8_t(next.m_nLevel1);
    s.m_nLevel2 = uint8_t(next.m_nLevel2);
    s.m_nLevel3 = uint8_t(next.m_nLevel3);
    creature.m_bEffectsChanged = 1;
    // The lines below and the skill floors read the active stats, so the refresh has to follow the
    // storing of the new levels.
    creature.RefreshState();

    // 24, 25. The hit-point line shows the earlier maximum outside engine mode 3.
    const CCreatureStats& after = creature.GetActiveStats();
    if (mode3) {
        AddLevelUpLine(CountLine(gain, kHitPointsMode3));
        const int32_t total = rules.GetConHitPointTotal(specifier, after, s.m_nCON);
        if (total > m_nOldConHitPoints) AddLevelUpLine(CountLine(total - m_nOldConHitPoints, kConHitPointsMode3));
    } else {
        AddLevelUpLine(LevelUpLine("%s: %i", LevelUpText(kHitPointsLabel), after.m_nMaxHitPoints - gain));
        if (after.m_nLore != m_pOldDerived->m_nLore)
            AddLevelUpLine(LevelUpLine("%s: %i", LevelUpText(kLoreLabel), after.m_nLore - m_pOldDerived->m_nLore));
    }

    // 26. The floors the skill buttons may not go below.
    creature.RefreshActionBar(255);
    creature.RefreshState();
    const int skills = mode3 ? 4 : kThiefSkills;
    // All floors start at -1. In mode 3 just the first four are then filled, and the others keep
    // that value.
    std::fill(std::begin(m_anThiefSkillFloor), std::end(m_anThiefSkillFloor), -1);
    for (int j = 0; j < skills; ++j) m_anThiefSkillFloor[j] = creature.GetThiefSkillWithBonuses(j, false);
    creature.m_bLevelUpAvailable = 0;
}

// The order of this list fixes which index stands for which skill in m_anThiefSkillStart. It
// differs from the order of the rescaling table, so the two cannot be walked with one index.
void CScreenCreateChar::RememberThiefSkillStart(const CGameSprite& creature) {
    const CCreatureBaseStats& s = creature.m_storedStats;
    const uint8_t values[kThiefSkills] = {s.m_nPickPockets,   s.m_nLockPicking,    s.m_nFindTraps, s.m_nMoveSilently,
                                          s.m_nHideInShadows, s.m_nDetectIllusion, s.m_nSetTraps};
    std::copy(std::begin(values), std::end(values), m_anThiefSkillStart);
}

// ---- the texts of the level-up step ----

namespace {

constexpr int32_t kCharInfoThac0 = 0xF004BB;
constexpr int32_t kCharInfoAttacks = 0xF00469;
constexpr int32_t kCharInfoLore = 0xF0044D;
constexpr int32_t kCharInfoReputation = 0xF00483;
constexpr int32_t kCharInfoSneakAttack = 0xF00325;
constexpr int32_t kCharInfoCripplingStrike = 0xF003A6;
constexpr int32_t kCharInfoBackstab = 0xF0033C;
constexpr int32_t kCharInfoTurnUndead = 0xF004C8;
constexpr int32_t kCharInfoLayOnHands = 0xF0043D;
constexpr int32_t kCharInfoSavesHeader = 0xF004A0;
constexpr int32_t kCharInfoSaveLabels[5] = {0xF0049C, 0xF0049F, 0xF0049D, 0xF0049B, 0xF0049E};

}  // namespace

// Values below 6 are whole attacks and are shown as they are. From 6 on they stand for halves: 6
// gives 1/2, 7 gives 3/2, 8 gives 5/2 and 10 gives 9/2.
CTextString CScreenCreateChar::FormatAttacksPerRound(int32_t attacks) {
    CTextString text;
    if (attacks < 6) text.Format("%d", int(attacks));
    else text.Format("%d/2", int(2 * attacks - 11));
    return text;
}

// Joins the collected lines, ending each with a line break, so the empty entries from
// AddLevelUpBlank show as blank rows. Before the first level-up has made a list, the text is
// empty.
CTextString CScreenCreateChar::BuildLevelInfoText() const {
    std::string text;
    if (m_pLevelUpLines != nullptr)
        for (CTextStringList::Position p = m_pLevelUpLines->GetHeadPosition(); p;)
            text += std::string(m_pLevelUpLines->GetNext(p).c_str()) + "\n";
    return CTextString(text.c_str());
}

// Builds the whole sheet anew from the active stats and the stored record on each call, so it
// shows whatever the last refresh left there. Without a game it returns an empty text.
CTextString CScreenCreateChar::BuildCharInfoText(CGameSprite& creature) const {
    const CVelGame* game = Game();
    if (game == nullptr) return CTextString();
    const CRuleBook& rules = game->GetRuleBook();
    const CCreatureStats& stats = creature.GetActiveStats();
    const CObjectSpecifier& specifier = creature.m_objectSpecifier;
    const CCreatureBaseStats& s = creature.m_storedStats;
    const uint32_t kit = creature.GetKit();
    auto number = [](int32_t label, int32_t value) {
        CTextString line;
        line.Format("%s: %d\n", LevelUpText(label).c_str(), int(value));
        return std::string(line.c_str());
    };
    auto named = [](int32_t label, const CTextString& value) {
        return std::string(LevelUpText(label).c_str()) + ": " + value.c_str() + "\n";
    };
    CTextString classLevels;
    std::string text = std::string(creature.BuildClassLevelTable(classLevels).c_str()) + "\n";
    text += number(kCharInfoThac0, stats.GetStat(kStatThac0));
    text += named(kCharInfoAttacks, FormatAttacksPerRound(stats.GetStat(kStatAttacks)));
    text += number(kCharInfoLore, stats.GetStat(kStatLore));
    // The whole-number division drops the remainder: a stored 125 shows as 12, and the same 12
    // picks the descriptive text.
    const int reputation = game->m_nReputation / 10;
    CTextString shown;
    shown.Format("%s (%d)", LevelUpText(rules.GetReputationTextStrref(reputation)).c_str(), reputation);
    text += named(kCharInfoReputation, shown);
    const bool sneakAttack = const_cast<CVelGame*>(game)->GetOptions().m_b3EThiefSneakAttack != 0;
    for (const int rogue : {4, 12}) {
        if (!specifier.HasClass(rogue)) continue;
        // The game option decides which form is shown: dice such as 3d6 with the crippling strike
        // value, or a backstab multiplier such as x3.
        if (sneakAttack) {
            CTextString dice;
            dice.Format("%s: %dd%d\n", LevelUpText(kCharInfoSneakAttack).c_str(),
                        int(rules.GetSneakAttackDice(specifier, stats, kit)), 6);
            text += dice.c_str();
            text += number(kCharInfoCripplingStrike, rules.GetCripplingStrikeValue(specifier, stats, kit));
        } else {
            CTextString line;
            line.Format("%s: x%d\n", LevelUpText(kCharInfoBackstab).c_str(), int(stats.GetStat(kStatBackstabMultiplier)));
            text += line.c_str();
        }
    }
    if (specifier.m_class == 6 && g_nEngineMode != 3) {
        text += number(kCharInfoTurnUndead, creature.GetTurnUndeadLevel());
        if ((creature.GetKitUsabilityMask() & 0x30) == 0)
            text += number(kCharInfoLayOnHands, stats.GetStat(kStatPaladinDoubleLevel));
    }
    if (specifier.HasClass(3)) text += number(kCharInfoTurnUndead, creature.GetTurnUndeadLevel());
    text += "\n" + std::string(LevelUpText(kCharInfoSavesHeader).c_str()) + "\n";
    // These are the stored saves, passed to FormatStatLine together with the derived ones. The
    // order must match both the labels and the statistic ids starting at kStatFirstSave.
    const uint8_t bases[5] = {s.m_nSaveVsDeath, s.m_nSaveVsWands, s.m_nSaveVsPolymorph, s.m_nSaveVsBreath,
                              s.m_nSaveVsSpell};
    for (int i = 0; i < 5; ++i)
        text += std::string(FormatStatLine(kCharInfoSaveLabels[i], bases[i], stats.GetStat(kStatFirstSave + i)).c_str()) + "\n";
    text += "\n";
    return CTextString(text.c_str());
}

// Pushes both texts to the menu as they are at this moment; it has to be called again after a
// change to the creature or the line list for the player to see it.
void CScreenCreateChar::UpdateLevelUpTexts(CGameSprite& creature) {
    UISetChargenText("levelInfo", BuildLevelInfoText().c_str());
    UISetChargenText("charInfo", BuildCharInfoText(creature).c_str());
}

// ---- the end of a level-up ----

namespace {

constexpr int32_t kLevelUpItemsMoveText = 0xF00384;
constexpr int32_t kLevelUpWeaponsMoveText = 0xF0040A;
constexpr int32_t kLevelUpItemStuckText = 0xF00368;
constexpr int32_t kSorcererDeferredText = 0xF00494;
constexpr uint32_t kSorcererDeferredColour = 0xC8FFC8;
constexpr uint32_t kAbilityStepFlags = 0x58;
constexpr int32_t kCompanionLoreText = 0xF00744;
constexpr int32_t kCompanionWeaponText = 0xF00721;
constexpr int kWeaponStageLevels[3] = {4, 7, 10};
// The companion's weapon as the game's items name it: a variant letter, this base, a stage suffix.
constexpr const char* kSignatureWeaponBase = "ODSTAF";
// The two voice lines that greet a new stage.
constexpr int kWeaponVoiceEntries[2] = {40, 41};

}  // namespace

// Decides how the level-up ends from the result of CheckEquippedItems: 0 completes it, 1 and 3 ask
// the player first, and 2 refuses with a message and leaves the step as it was. The numbers are
// those of the ItemCheck enumeration in the items code, so the two must be changed together.
void CScreenCreateChar::OnLevelUpFinishDone(CGameSprite& creature) {
    const int check = CheckEquippedItems(creature, creature.m_objectSpecifier.m_class);
    switch (check) {
    case 0:
        // The ability step is the main menu over an edit run; its Done comes back here and keeps
        // what is left unspent, so the step does not open again.
        if (m_nEngineState == kStateEdit && UIIsMenuOnStack("CHARGEN")) {
            creature.SetCharacterPoints(m_nExtraAbilityPoints);
            UIPopMenu("CHARGEN");
        } else if (g_nEngineMode == 3 && (creature.m_storedStats.m_nFlags & kAbilityStepFlags) == kAbilityStepFlags &&
                   creature.GetCharacterPoints() >= 1) {
            // Returns without completing anything. The level-up is finished when Done on the
            // ability menu brings control back to this function.
            StartLevelUpAbilities(creature);
            return;
        }
        UIRunScriptText("Velmora_SetBackground(nil)");
        CompleteLevelUp(creature);
        return;
    case 1:
    case 3: {
        // Result 1 becomes error state 2 and result 3 becomes 8, the two values for which step 23
        // of OnLevelUpDone completes the level-up. Both fields are set before the popup opens,
        // because its first button runs the Done handler.
        m_nErrorState = check == 1 ? 2 : 8;
        m_nCurrentStep = 23;
        // The finished script call must fit in 383 characters. A longer one would be cut off by
        // snprintf, losing its closing bracket, so the size has to grow with the strings below.
        char text[384];
        std::snprintf(text, sizeof text, "popup2Button(%d,%s,%s,%s,%s)",
                      int(check == 1 ? kLevelUpItemsMoveText : kLevelUpWeaponsMoveText), "'LEVEL_UP_BUTTON'",
                      "function() createCharScreen:OnDoneButtonClick() end", "'CANCEL_BUTTON'",
                      "function() createCharScreen:OnCancelButtonClick() end");
        UIRunScriptText(text);
        return;
    }
    default: UICallScriptFunction("popupInfo", {kLevelUpItemStuckText}); return;
    }
}

// The point of no return for a level-up: FinishLevelUp grants the abilities and discards the
// snapshots that RestoreLevelUpState would need.
void CScreenCreateChar::CompleteLevelUp(CGameSprite& creature) {
    if (UIIsMenuOnStack("CHARGEN_PROFICIENCIES")) UIPopMenu("CHARGEN_PROFICIENCIES");
    FinishLevelUp(creature);
    // The picks go in only now: a level-up blocked or cancelled before this point grants none.
    ApplyHighLevelAbilities(creature);
    m_nErrorState = 0;
    m_nSpellLevel = 1;
    FinishLevelUpProficiencies(creature);
}

void CScreenCreateChar::FinishLevelUp(CGameSprite& creature) {
    // The earlier stats are the base from which new class abilities are granted, so this must run
    // before m_pOldDerived is released below.
    if (m_pOldDerived != nullptr) creature.AddClassAbilities(*m_pOldDerived, 0);
    creature.AddAllowedPriestSpells();
    // A former class that has just come back is granted its abilities as if from level 0, by
    // zeroing its level in a copy. A record with maximum hit points other than 0 marks an imported
    // character, for which this is skipped.
    if (m_bDualClassReactivated != 0 && m_importedCharacter.m_nMaxHitPoints == 0) {
        int first = 0, second = 0;
        creature.m_objectSpecifier.GetClassComponents(first, second);
        CCreatureStats from;
        from.Assign(creature.GetActiveStats());
        from.SetClassLevel(creature.m_objectSpecifier.m_class, second, 0);
        creature.AddClassAbilities(from, 0);
    }
    creature.UpdateClassAbilityFlags();
    m_pOldStats.reset();
    m_pOldDerived.reset();
    m_nSavedValue = 0;
    // Items are moved after the class abilities are in and before the last refresh, so that
    // refresh already reflects the emptied slots.
    MoveUnusableItems(creature);
    creature.m_bEffectsChanged = 1;
    creature.RefreshState();
    // The action bar's remembered order may name what the level-up moved.
    if (CVelGame* game = Game()) game->ForgetLastOrderPoint();
}

// Undoes PrepareLevelUp from its snapshots: record and stats first, then a refresh, then the slots
// and proficiencies, which are set separately. If either snapshot is missing nothing is restored,
// but the menu still closes and the record screen still opens.
void CScreenCreateChar::RestoreLevelUpState(CGameSprite& creature) {
    if (m_pOldStats != nullptr && m_pOldDerived != nullptr) {
        creature.m_storedStats = *m_pOldStats;
        creature.GetActiveStats().Assign(*m_pOldDerived);
        m_pOldStats.reset();
        m_pOldDerived.reset();
        creature.m_bLevelUpAvailable = uint32_t(m_nSavedValue);
        // The proficiencies live in effects: the refresh shows what the buttons left there.
        creature.m_bEffectsChanged = 1;
        creature.RefreshState();
        for (int level = 0; level < 7; ++level) creature.SetPriestSpellSlots(level, uint16_t(std::max(0, m_anOldPriestSlots[level])));
        for (int level = 0; level < 9; ++level) creature.SetWizardSpellSlots(level, uint16_t(std::max(0, m_anOldWizardSlots[level])));
        if (const CVelGame* game = Game()) {
            const CRuleBook& rules = game->GetRuleBook();
            for (int row = 0; row < int(m_pOldProficiencies.size()); ++row) {
                const int32_t id = rules.GetProficiencyId(row);
                // A proficiency is written back only where it differs from the remembered value,
                // and the row leads to both the id and the old value.
                if (creature.GetProficiency(id) != m_pOldProficiencies[size_t(row)])
                    creature.SetProficiency(id, m_pOldProficiencies[size_t(row)], 1);
            }
        }
        // The skills come back with the record: the level-up's rescale and spent points go with
        // it, so a cancel costs the character nothing.
        creature.m_bLevelUpInProgress = 0;
        creature.m_bEffectsChanged = 1;
        creature.RefreshState();
    }
    m_nErrorState = 0;
    UIPopMenu("CHARGEN_PROFICIENCIES");
    ReturnToRecord();
}

// Refreshes the record screen before switching to it, so it opens with current values. Without an
// application object or that screen it does nothing.
void CScreenCreateChar::ReturnToRecord() {
    if (CScreenCharacter* record = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineCharacter() : nullptr) {
        record->RefreshAttributes(0);
        SelectEngine(record);
    }
}

// Gives the creature its starting experience in a way that can be repeated: the first call saves
// the stats, and later calls go back to them before applying the new amount. Choosing twice
// therefore does not add up.
void CScreenCreateChar::GrantStartingExperience(CGameSprite& creature, uint32_t xp) {
    CCreatureBaseStats& s = creature.m_storedStats;
    // Every entry starts from the creature as the first one found it.
    if (m_pSavedStoredStats == nullptr || m_pSavedDerivedStats == nullptr) {
        m_pSavedStoredStats = std::make_unique<CCreatureBaseStats>(s);
        m_pSavedDerivedStats = std::make_unique<CCreatureStats>();
        m_pSavedDerivedStats->Assign(creature.GetActiveStats());
        m_nSavedValue = int32_t(creature.m_bLevelUpAvailable);
    } else {
        s = *m_pSavedStoredStats;
        creature.GetActiveStats().Assign(*m_pSavedDerivedStats);
        creature.m_bLevelUpAvailable = uint32_t(m_nSavedValue);
    }
    const CImportedCharacterRecord& imported = m_importedCharacter;
    const bool isImported = imported.m_nMaxHitPoints != 0;
    const CObjectSpecifier& specifier = creature.m_objectSpecifier;
    int first = 0, second = 0;
    specifier.GetClassComponents(first, second);
    if (isImported && imported.m_nImportedSecondClass != 0) {
        const uint32_t earlier = creature.GetActiveStats().GetClassExperience(specifier.m_class, first, second, first);
        // The experience that already belongs to the first class is taken off: 100000 with 30000
        // earlier leaves 70000. If the earlier amount is larger the result is 0, as the unsigned
        // subtraction would otherwise wrap to a huge number.
        xp = xp > earlier ? xp - earlier : 0;
    }
    // The larger value wins, so a creature that already has more experience than offered keeps its
    // own.
    s.m_nXP = std::max(s.m_nXP, xp);
    creature.GetActiveStats().m_nExperience = s.m_nXP;
    // This kind of import gets the experience alone; its proficiencies, thief skills and hit
    // points stay untouched.
    if (imported.m_nImportKind == 0x20) return;

    const CVelGame* game = Game();
    if (game != nullptr) {
        const CRuleBook& rules = game->GetRuleBook();
        for (int row = 0; row < 32 && row < rules.m_tabWeapProf.GetRowCount(); ++row) {
            const int32_t id = rules.GetProficiencyId(row);
            if (creature.GetProficiency(id) > 0) creature.SetProficiency(id, 0, 1);
        }
    }
    const int classId = specifier.m_class;
    // Has to follow the loop above, which may just have set this style to 0.
    if (classId == 12 || classId == 18 || (isImported && imported.m_nImportedSecondClass != 0 && first == 12))
        creature.SetProficiency(kTwoWeaponStyle, 2, 1);
    const bool secondIsThief = imported.m_nImportedSecondClass == 4;
    if (specifier.HasClass(4) && !secondIsThief) {
        ResetThiefSkills(creature);
        m_nThiefSkillPoints = 40;
    } else {
        m_nThiefSkillPoints = 0;
    }
    if (isImported) {
        // PrepareLevelUp adds its gain to the stored hit points, so an imported character builds
        // them up again from 1.
        s.m_nHitPoints = 1;
        s.m_nMaxHitPoints = 1;
    }
}

// Gives two companions an extra for rising in their highest level: index 3 gains lore, index 7 a
// better weapon. Without the rules object, or when the highest level has not risen, nothing
// happens.
void CScreenCreateChar::AddCompanionLevelUpExtras(CGameSprite& creature, const CCreatureStats& oldStats,
                                                   const CCreatureStats& newStats, CTextStringList& lines) {
    if (g_QRM == nullptr) return;
    const int companion = CDuskmantle::GetCompanionIndex(creature.m_scriptName.c_str());
    const int gained = HighestLevel(newStats) - HighestLevel(oldStats);
    if (gained <= 0) return;
    CCreatureBaseStats& s = creature.m_storedStats;
    if (companion == 3 && s.m_nLore < 100) {
        const int before = s.m_nLore;
        // Five points for each level gained, up to 100. The line reports the real change: from 97
        // with two levels the lore becomes 100 and the text says +3.
        s.m_nLore = uint8_t(std::min(100, before + 5 * gained));
        CTextString line;
        line.Format("+%d %s\n", s.m_nLore - before, LevelUpText(kCompanionLoreText).c_str());
        lines.AddTail(line);
    }
    if (companion != 7) return;
    // The signature weapon grows at levels 4, 7 and 10, in the variant its bearer's morale makes.
    const int before = HighestLevel(oldStats), after = HighestLevel(newStats);
    // A later threshold overrides an earlier one, so a jump from level 3 to 7 crosses both 4 and 7
    // and goes straight to stage 1. If no threshold is crossed it stays at -1.
    int stage = -1;
    for (int i = 0; i < 3; ++i)
        if (before < kWeaponStageLevels[i] && after >= kWeaponStageLevels[i]) stage = i;
    if (stage < 0) return;
    // Morale below 6 gives B, 6 to 14 gives N, and 15 or more gives G.
    const char variant = s.m_nMorale < 6 ? 'B' : s.m_nMorale < 15 ? 'N' : 'G';
    auto stageName = [](char letter, int n) {
        static constexpr const char* kSuffix[3] = {"", "2", "3"};
        return CResourceName((std::string(1, letter) + kSignatureWeaponBase + kSuffix[n]).c_str());
    };
    // The weapon the companion holds now: an earlier stage in whichever variant it was made, or
    // the plain weapon before the first.
    CResourceName held;
    // Searches from the stage just below downwards and in all three variants, since the morale may
    // have been different when the earlier weapon was made. It ends at the first stage where one
    // is found.
    for (int earlier = stage - 1; earlier >= 0 && held.View().empty(); --earlier)
        for (const char letter : {'B', 'N', 'G'})
            if (creature.FindItemSlotByResRef(stageName(letter, earlier), 0, false, false) >= 0) held = stageName(letter, earlier);
    if (held.View().empty() && creature.FindItemSlotByResRef(CResourceName(kSignatureWeaponBase), 0, false, false) >= 0)
        held = CResourceName(kSignatureWeaponBase);
    // A companion who no longer carries any form of the weapon gets no replacement, no voice line
    // and no text.
    if (held.View().empty()) return;
    CItemInstance next;
    next.ConstructFromRecord(stageName(variant, stage), 1, 0, 0, 0, 0);
    SendToRouter(new CMessageReplaceItem(next, held, creature.m_id, creature.m_id));
    creature.PlaySoundSetEntry(kWeaponVoiceEntries[EngineRand() % 2], 1, 1, 0);
    CTextString line;
    line.Format("%s\n", LevelUpText(kCompanionWeaponText).c_str());
    lines.AddTail(line);
}

void CScreenCreateChar::DeferSorcererSpellChoice(CGameSprite& creature) {
    // A level-up whose spells are not all chosen keeps them as the creature's pending picks: the
    // record screen's Level Up goes on with them later.
    if (creature.m_bLevelUpInProgress != 0) {
        uint8_t* picks = creature.m_aPendingSpellPicks;
        std::fill(picks, picks + 9, uint8_t(0));
        // The current level keeps the picks still open, the levels above it take their full count
        // from the table, and those below stay 0 because they have been dealt with. With level 3
        // current and one pick left, entry 2 of the array becomes 1.
        const int current = std::clamp(int(m_nSpellLevel), 1, 9);
        picks[current - 1] = uint8_t(std::clamp(m_nSpellsToChoose, 0, 255));
        if (const CVelGame* game = Game()) {
            const CTextTable& known = game->GetRuleBook().m_tabSplSrcKn;
            const int mageLevel = creature.GetActiveStats().GetWizardLevel(creature.m_objectSpecifier.m_class);
            for (int level = current + 1; level <= 9; ++level) {
                // Table positions start at 0 while spell and class levels start at 1, so both are
                // reduced by one. Entries of 0 or less leave the pick at 0.
                const int32_t count = TextToInt(known.GetAtIndex(level - 1, mageLevel - 1));
                if (count > 0) picks[level - 1] = uint8_t(std::min(count, 255));
            }
        }
        SendToRouter(new CMessageDisplayText(CTextString(), LevelUpText(kSorcererDeferredText), kSorcererDeferredColour,
                                             kSorcererDeferredColour, -1, creature.m_id, creature.m_id));
        // With the flag cleared, a second call skips the block above and leaves the saved picks
        // and the message alone.
        creature.m_bLevelUpInProgress = 0;
    }
    if (UIIsMenuOnStack("CHARGEN_CHOOSE_SPELLS")) UIPopMenu("CHARGEN_CHOOSE_SPELLS");
    ReturnToRecord();
}

// ---- class equipment ----

namespace {

constexpr int kStripFistGroup = 9;
constexpr int kStartPackGroup = 12;
constexpr int kFirstWeaponGroup = 14;

}  // namespace

void CScreenCreateChar::StripItemsAndGold(CGameSprite& creature) {
    const CVelGame* game = Game();
    if (game == nullptr) return;
    const CRuleBook& rules = game->GetRuleBook();
    creature.m_storedStats.m_nGold = 0;
    const int32_t fist = rules.GetItemSlot(kStripFistGroup, 0);
    // The first slot of group 9 is selected before the loop, so the creature is not left with a
    // selected weapon that is then unequipped.
    creature.SelectWeaponSlot(fist, 0, 0, 0);
    for (int32_t slot = 0; slot < creature.m_inventory.GetSlotCount(); ++slot)
        if (creature.GetItemInSlot(slot) != nullptr) creature.EquipItemInSlot(slot, 0);
    // Starts at 1 to spare the slot selected above. Deletion is limited to the other slots of this
    // group; the loop before it passed 0 to EquipItemInSlot for items in every slot.
    for (int32_t i = 1, n = rules.GetItemSlotCount(kStripFistGroup); i < n; ++i) {
        const int32_t slot = rules.GetItemSlot(kStripFistGroup, i);
        if (creature.m_inventory.IsSlot(slot) && creature.GetItemInSlot(slot) != nullptr) creature.DeleteItemInSlot(slot);
    }
}

// Puts the class's weapon in the first weapon slot and selects it if the creature meets its
// requirements, and otherwise in the first free backpack slot. An empty name or an asterisk in the
// rules means that the class has none.
void CScreenCreateChar::GiveStartingWeapon(CGameSprite& creature) {
    const CVelGame* game = Game();
    if (game == nullptr) return;
    const CRuleBook& rules = game->GetRuleBook();
    const CResourceName weapon = rules.GetStartingWeapon(creature.m_objectSpecifier.m_class);
    if (weapon.View().empty() || weapon.View() == "*") return;
    auto item = std::make_unique<CItemInstance>();
    item->ConstructFromRecord(weapon, 1, 0, 0, 0, 0);
    const CCreatureBaseStats& s = creature.m_storedStats;
    // Exceptional strength matters only at exactly the required score. For a weapon that needs 18
    // with a bonus of 50, 18 with 60 is enough, 18 with 40 is not, and 19 is enough with no bonus
    // at all.
    const bool strongEnough = s.m_nSTR > item->GetMinStrength() ||
                              (s.m_nSTR == item->GetMinStrength() && s.m_nSTRExtra >= item->GetMinStrengthBonus());
    const bool fits = strongEnough && s.m_nCHR >= item->GetMinCharisma() && s.m_nCON >= item->GetMinConstitution() &&
                      s.m_nDEX >= item->GetMinDexterity() && s.m_nINT >= item->GetMinIntelligence() &&
                      s.m_nWIS >= item->GetMinWisdom();
    if (fits) {
        const int32_t slot = rules.GetItemSlot(kFirstWeaponGroup, 0);
        if (!creature.m_inventory.IsSlot(slot)) return;
        // Ownership passes to the inventory here, and the slot is not checked for an item already
        // in it, so it should be empty when this is called.
        creature.m_inventory[slot] = std::move(item);
        creature.SelectWeaponSlot(slot, 0, 0, 0);
        return;
    }
    for (int32_t i = 0, n = rules.GetItemSlotCount(kStartPackGroup); i < n; ++i) {
        const int32_t slot = rules.GetItemSlot(kStartPackGroup, i);
        if (creature.m_inventory.IsSlot(slot) && creature.GetItemInSlot(slot) == nullptr) {
            creature.m_inventory[slot] = std::move(item);
            return;
        }
    }
    // Reached when every backpack slot is taken or invalid. The item is still owned by the local
    // pointer and is destroyed on return, so the log line is the only trace of it.
    SDL_Log("No free backpack slot for the starting weapon %s", std::string(weapon.View()).c_str());
}
