// The Done and Cancel buttons of the character generation step menus, the portrait carousel and
// the class taken into the creature.
#include <SDL_log.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "animation/creature_animation.h"
#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "creature/casting/creature_spells.h"
#include "creature/game_sprite.h"
#include "game/vel_game.h"
#include "media/sound/sound_mixer.h"
#include "net/multiplayer_network.h"
#include "resources/catalog/dlc_registry.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/image/bitmap_layout.h"
#include "resources/objects/resource.h"
#include "rules/creature_stats.h"
#include "rules/rule_book.h"
#include "rules/table_values.h"
#include "screens/panels/screen_character.h"
#include "screens/create_char/screen_create_char.h"
#include "screens/front_end/screen_start.h"
#include "ui/script_calls/chargen_script_calls.h"
#include "ui/menus/menu_stack.h"
#include "ui/script_calls/ui_script_file.h"

namespace {

// The kit halves swapped, as the stored statistics keep it; the effects are not marked changed.
void SetKitWithoutRefresh(CGameSprite& creature, uint32_t kit) {
    creature.SetKit(kit);
    // The two 16-bit halves change places: 0x00004000 is stored as 0x40000000.
    creature.m_storedStats.m_nKit = (kit >> 16) | (kit << 16);
}

CTextString Trimmed(CTextString text) {
    text.TrimLeft();
    text.TrimRight();
    return text;
}

// The picture of a script list's entry fits the portrait limit; one that cannot be read does not.
constexpr int kMaxPortraitSide = 1024;
bool PortraitPictureFits(const CTextString& name) {
    if (name.IsEmpty()) return false;
    std::string base = name.c_str();
    // Everything from the first dot on is cut, since a resource name has no extension:
    // "face.old.bmp" becomes "face".
    if (const size_t dot = base.find('.'); dot != std::string::npos) base.resize(dot);
    CBitmapFileRef holder;
    holder.SetName(CResourceName(base.c_str()));
    const uint8_t* data = holder.DemandData();
    const int size = holder.DemandSize();
    bool fits = false;
    if (data != nullptr && size > 0) {
        CBitmapLayout layout;
        std::string error;
        if (layout.Read(std::span<const uint8_t>(data, size_t(size)), base, error))
            fits = layout.Width() <= kMaxPortraitSide && layout.Height() <= kMaxPortraitSide;
        else
            SDL_Log("%s", error.c_str());
    }
    // A missing or unreadable picture also comes down to here with fits still false, so the
    // resource is released in each case.
    holder.Release();
    return fits;
}

// A list entry as a portrait resource name: up to its extension.
CResourceName PortraitName(const CTextString& file) {
    std::string base = file.c_str();
    if (const size_t dot = base.find('.'); dot != std::string::npos) base.resize(dot);
    return CResourceName(base.c_str());
}

CSoundMixer* Mixer() { return g_pHollin != nullptr ? g_pHollin->GetSoundMixer() : nullptr; }

}  // namespace

// Puts the id together from parts that share no bits: the class in the third hex digit from the
// right, the gender in the second and the race in the last. Class 1, gender 2 and race 4 give
// 0x6000 + 0x200 + 0x10 + 2 = 0x6212. A class or race without a case adds 0.
uint16_t CScreenCreateChar::GetCharacterAnimationId(int classId, int gender, int race) {
    uint16_t classPart = 0;
    switch (classId) {
    case 1: case 19: classPart = 0x200; break;
    case 2: case 6: case 7: case 8: case 9: case 10: case 12: case 16: case 17: case 18: classPart = 0x100; break;
    case 4: case 5: case 13: classPart = 0x300; break;
    case 20: classPart = 0x500; break;
    default: break;
    }
    const uint16_t genderPart = gender == 2 ? 0x10 : 0;
    uint16_t racePart = 0;
    switch (race) {
    case 2: case 3: case 153: racePart = 1; break;
    case 4: racePart = 2; break;
    case 5: racePart = 3; break;
    case 6: racePart = 4; break;
    case 7: racePart = 5; break;
    default: break;
    }
    return uint16_t(0x6000 | classPart | genderPart | racePart);
}

bool CScreenCreateChar::IsDoneButtonClickable() {
    CGameSprite* creature = Character();
    return creature != nullptr && IsDoneButtonClickable(*creature);
}

// Tells by step number whether the current step is complete. The Done handler asks again before it
// acts, so its cases may rely on what is checked here, such as a chosen large portrait in step 2.
bool CScreenCreateChar::IsDoneButtonClickable(CGameSprite& creature) {
    const CObjectSpecifier& specifier = creature.m_objectSpecifier;
    const uint32_t kit = creature.GetKit();
    switch (m_nCurrentStep) {
    case 0: return specifier.m_gender != 0;
    case 1: case 6: case 8: case 15: case 21: case 23: case 27: return true;
    case 2:
        // The large picture must be chosen and fit. The small one is optional, because the Done
        // handler then uses the large one for both.
        if (m_nCustomLargePortrait < 0 || !PortraitPictureFits(UIGetScriptListText("list_GUICG_18_2", m_nCustomLargePortrait)))
            return false;
        return m_nCustomSmallPortrait < 0 ||
               PortraitPictureFits(UIGetScriptListText("list_GUICG_18_4", m_nCustomSmallPortrait));
    case 3: return specifier.m_race != 0;
    case 4: return specifier.m_class != 0;
    case 5: return IsMultiClassCode(specifier.m_class);
    // An alignment value alone is not enough; the script must also report that one is currently
    // chosen.
    case 7: return specifier.m_alignment != 0 && UIGetScriptBoolean("currentChargenAlignment");
    case 9: case 25: return m_nThiefSkillPoints == 0;
    // 255 counts as no racial enemy chosen.
    case 10: return creature.m_storedStats.m_nHatedRace != 255;
    case 11: {
        if (m_nSpellsToChoose != 0) return false;
        // On spell levels 1 to 9 one pick has to be marked specialist, besides all picks being
        // spent. A kit with a kNoKit bit is excused from this.
        const int required = m_nSpellLevel >= 1 && m_nSpellLevel <= 9 ? 1 : 0;
        return (kit & kNoKit) != 0 || m_nSpecialistSpellsChosen >= required;
    }
    case 12: case 26: {
        if (m_nSpellsToChoose != 0) return false;
        const bool specialist = (kit & 0x3FC0) != 0 || (kit & 0x80000000u) != 0;
        const int required = m_nSpellLevel >= 1 && m_nSpellLevel <= 9 ? 1 : 0;
        // The signed cast tests bit 31. A kit with that bit counts as specialist above, yet it is
        // negative here and so needs no specialist copy; nor does a character with a new dual
        // class.
        if (specialist && int32_t(kit) >= 0 && m_nDualClassNewClass == 0) return m_nSpecialistSpellsMemorized >= required;
        return true;
    }
    case 13: return m_nSpellsToChoose == 0;
    case 14: return m_nProficiencyPoints == 0 && m_nThiefSkillPoints == 0;
    case 16: return m_nSoundSet >= 0;
    case 17: return !Trimmed(UIGetScriptText("charNameEdit")).IsEmpty();
    case 19: return m_nImportSelection >= 0;
    case 20: return !Trimmed(UIGetScriptText("chargenExportCharacterEdit")).IsEmpty();
    case 24: return m_nDualClassNewClass != 0;
    case 28: return m_nProficiencyPoints == 0 && m_nThiefSkillPoints == 0 && IsHLAChoiceSettled();
    case 29: return IsHLAChoiceSettled();
    // A step without a rule of its own counts as not complete, so its Done button stays closed.
    default: SDL_Log("You should probably handle this case"); return false;
    }
}

// Fills the carousel before its menu is pushed. The step number is left to the caller:
// StartEditCharacter sets it before the call, the Done handler after it.
void CScreenCreateChar::OpenPortraitStep() {
    CGameSprite* creature = Character();
    if (creature == nullptr) return;
    FillPortraitCarousel(*creature);
    UIPushMenu("CHARGEN_PORTRAIT");
}

// An imported character without a kit whose dual class is pending chooses the kit now.
bool CScreenCreateChar::OpenImportedKitStep(CGameSprite& creature) {
    // The result tells the caller whether to pass over the race step, not whether the kit menu was
    // opened: an imported character without a kit gets true in either case.
    if (m_importedCharacter.m_nMaxHitPoints == 0 || creature.GetKit() != kNoKit) return false;
    const int classId = creature.m_objectSpecifier.m_class;
    if (m_importedCharacter.m_nImportedSecondClass != 0 && classId >= 1 && classId <= 21) {
        UpdateKitTable(creature);
        UIPushMenu("CHARGEN_KIT");
        m_nCurrentStep = 6;
    }
    return true;
}

// Turns the chosen class into levels, combat values, colours, a look, a kit and rolled abilities.
// It runs after the class step and again after the kit step, so it has to clear what an earlier
// pass or an earlier class left behind. The levels come first, because the values after them are
// worked out from the statistics that hold the levels.
void CScreenCreateChar::ApplyClass(CGameSprite& creature) {
    CVelGame* game = Game();
    if (game == nullptr) return;
    const CRuleBook& rules = game->GetRuleBook();
    CCreatureBaseStats& s = creature.m_storedStats;
    CObjectSpecifier& specifier = creature.m_objectSpecifier;
    creature.RefreshState();
    if (creature.m_derivedStats != nullptr) {
        CCreatureStats& stats = *creature.m_derivedStats;
        // The levels start from 0 so that nothing of a class picked earlier remains. A character
        // with an imported second class keeps the ones it has.
        if (m_importedCharacter.m_nImportedSecondClass == 0) stats.m_nLevel1 = stats.m_nLevel2 = stats.m_nLevel3 = 0;
        rules.SetLevelsFromExperience(specifier, stats);
        s.m_nLevel1 = uint8_t(stats.m_nLevel1);
        s.m_nLevel2 = uint8_t(stats.m_nLevel2);
        s.m_nLevel3 = uint8_t(stats.m_nLevel3);
        // THAC0 goes into a signed byte and lore into an unsigned one. Without the clamp a lore of
        // 260 would be stored as 4.
        s.m_nTHAC0 = int8_t(std::clamp(rules.GetThac0(specifier, stats), -128, 127));
        s.m_nLore = uint8_t(std::clamp(rules.GetLoreValue(specifier, stats), 0, 255));
        // The backstab multiplier and the paladin's doubled level live in the derived block; the
        // state refresh keeps them from the same tables.
        stats.SetStat(kStatBackstabMultiplier, rules.GetBackstabMultiplier(specifier, stats, creature.GetKit()));
        stats.SetStat(kStatPaladinDoubleLevel, rules.GetPaladinDoubleLevel(specifier, stats));
    }
    // Cancel in the kit step leads back to the class list, so spells of another class may still be
    // known here.
    for (CPointerList& list : creature.m_knownWizardSpells)
        if (!list.IsEmpty()) list.DeleteAllObjects();
    for (CPointerList& list : creature.m_knownPriestSpells)
        if (!list.IsEmpty()) list.DeleteAllObjects();
    // The colours have to be settled before the animation is created below, which is given them.
    rules.GetDefaultColors(creature);

    // The new look; a family the factory cannot make keeps the old animation and its id.
    const uint16_t animationId = GetCharacterAnimationId(specifier.m_class, specifier.m_gender, specifier.m_race);
    CCreatureAnimation* animation = CCreatureAnimation::Create(animationId, creature.m_colors, creature.m_nFacing,
                                                               &creature.m_colorRangeRecord,
                                                               int32_t(s.m_nExtraFlags & 2));
    if (animation != nullptr) {
        // The old animation is replaced first; then the id and the sequence are set again so that
        // they belong to the new one.
        creature.m_animation.m_pAnimation.reset(animation);
        creature.SetStoredAnimationId(animationId);
        creature.SetSequence(creature.m_sequence);
    } else {
        SDL_Log("No animation 0x%04X for the new character: it keeps 0x%04X", animationId,
                unsigned(creature.GetStoredAnimationId() & 0xFFFF));
    }

    // Only a creature still without a kit gets the one that goes with its class; a choice made in
    // the kit menu stays.
    if (creature.GetKit() == kNoKit) {
        CTextString title;
        SetKitWithoutRefresh(creature, rules.GetClassTitleMixed(specifier.m_class, kNoKit, 0, title, &creature));
    }
    RollAbilities(creature, true);
    // Scores and extra points stored before this class was applied do not fit the new roll, so -1
    // overwrites them.
    std::fill(std::begin(m_abStoredAbilities), std::end(m_abStoredAbilities), int8_t(-1));
    m_nStoredExtraPoints = -1;
    creature.RefreshState();
    BuildSpellTables(creature);
}

// Closes the class choices once proficiencies, spells and a racial enemy, where the class has
// them, are settled. The items are dealt with first, then the refresh takes in the changes, and
// the class abilities are granted last.
void CScreenCreateChar::FinishClassChoices(CGameSprite& creature) {
    m_nCurrentStep = kStepColors;
    creature.AddAllowedPriestSpells();
    const CVelGame* running = Game();
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    // In an active session items and gold are taken unless the bit of value 4 is set in the import
    // setting.
    if (running != nullptr && network != nullptr && network->IsSessionActive() &&
        (running->m_multiplayerSettings.m_nImportSetting & 4) == 0)
        StripItemsAndGold(creature);
    // This comes after the stripping above, which would otherwise take the new weapon away again.
    // An imported character gets none.
    if (g_nEngineMode != 1 && m_importedCharacter.m_nMaxHitPoints == 0) GiveStartingWeapon(creature);
    creature.m_bEffectsChanged = 1;
    creature.RefreshState();
    if (m_nCharacterSlot == 0 && m_nEngineState != kStateEdit) {
        const CVelGame* game = Game();
        const bool campaign = game != nullptr && game->m_bCampaignSet != 0 && !game->m_sCampaign.IsEmpty();
        // With a campaign set, its KEEP_POWERS cell decides, and any number but 0 means yes.
        // Without one, only engine mode 1 does.
        const bool keep = campaign ? TextToInt(game->GetRuleBook().m_tabCAMPAIGN.GetAt(CTextString("KEEP_POWERS"),
                                                                                      game->m_sCampaign)) != 0
                                   : g_nEngineMode == 1;
        if (keep) creature.UpdateInnatePowers(0);
    }
    RegrantClassAbilities(creature);
}

// Takes the class abilities away and grants them again against a copy of the statistics whose
// class levels are 0. Removing first keeps a second pass from granting them twice.
void CScreenCreateChar::RegrantClassAbilities(CGameSprite& creature) {
    CCreatureStats zero;
    zero.Assign(creature.GetActiveStats());
    zero.m_nLevel1 = zero.m_nLevel2 = zero.m_nLevel3 = 0;
    creature.RemoveClassAbilities(zero);
    // With an imported second class the abilities come back only if m_bFirstClassOutranks is set;
    // in the opposite case the proficiency step removes them as well.
    if (m_importedCharacter.m_nImportedSecondClass == 0 || m_importedCharacter.m_bFirstClassOutranks != 0)
        creature.AddClassAbilities(zero, 0);
}

// Undoes the class choices when the racial enemy step is cancelled. An imported character is
// loaded again from its file, so the caller must not use its old reference afterwards and has to
// ask Character() anew.
void CScreenCreateChar::ResetClassChoices(CGameSprite& creature) {
    if (m_importedCharacter.m_nMaxHitPoints != 0) {
        // The same character again, fresh from its file: this creature goes with its id.
        m_importedCharacter.m_nMaxHitPoints = 0;
        ImportCharacterFile(m_sLastImportFile);
        if (CGameSprite* again = Character()) RefreshSummary(*again);
        else SDL_Log("ResetClassChoices: \"%s\" did not import again", m_sLastImportFile.c_str());
        return;
    }
    FreeSavedBuffers();
    CCreatureStats zero;
    zero.Assign(creature.GetActiveStats());
    zero.m_nLevel1 = zero.m_nLevel2 = zero.m_nLevel3 = 0;
    creature.RemoveClassAbilities(zero);
    creature.RebuildWizardSpellLists();
    creature.RebuildPriestSpellLists();
}

// Searches downwards, so the first level with a slot is the highest. With slots at levels 1 and 2
// only, a search from 9 returns 2. No game, no derived statistics and no slots all give 0.
int CScreenCreateChar::GetHighestSpellLevel(CGameSprite& creature, bool priest, int from) const {
    const CVelGame* game = Game();
    if (game == nullptr || creature.m_derivedStats == nullptr) return 0;
    const CRuleBook& rules = game->GetRuleBook();
    for (int level = from; level >= 1; --level) {
        // The call needs a place for this bonus, but the search looks only at the slots returned.
        int32_t wisdomBonus = 0;
        const int32_t slots = priest ? rules.GetMaxPriestSpells(creature.m_objectSpecifier, *creature.m_derivedStats,
                                                                level, wisdomBonus)
                                     : rules.GetMaxArcaneSpells(creature.m_objectSpecifier, *creature.m_derivedStats,
                                                                creature.GetKit(), level);
        if (slots > 0) return level;
    }
    return 0;
}

// Without a game the count of racial enemies is 0.
void CScreenCreateChar::OpenRacialEnemyStep() {
    const CVelGame* game = Game();
    m_nHatedRaceCount = game != nullptr ? game->GetRuleBook().m_tabHateRace.GetRowCount() : 0;
    UpdateHatedRaceTable();
    UIPushMenu("CHARGEN_HATEDRACE");
    m_nCurrentStep = 10;
}

// Opens the memorize menu for one spell level. The callers set m_nSpellLevel beforehand, and the
// Done handler pops the old menu and calls this again for each further level.
void CScreenCreateChar::OpenMemorizeStep(CGameSprite& creature, bool priest) {
    if (priest) {
        SetPriestMemorizeTitle(creature);
        UpdateMemorizePriestTable(creature);
        UIPushMenu("CHARGEN_MEMORIZE_PRIEST");
    } else {
        SetMageMemorizeTitle(creature);
        UpdateMemorizeMageTable(creature);
        UIPushMenu("CHARGEN_MEMORIZE_MAGE");
    }
}

// Sends each class to its next step: choosing spells, memorizing priest spells, picking a racial
// enemy or straight to the end. Classes 14 and 17 start with wizard spells here and reach the
// priest spells from the memorize step. A class without a case is only logged and stays in its
// step.
void CScreenCreateChar::OnProficienciesDone(CGameSprite& creature) {
    const int classId = creature.m_objectSpecifier.m_class;
    switch (classId) {
    case 1: case 5: case 7: case 10: case 13: case 14: case 17: case 19: case 21: {
        creature.RebuildWizardSpellLists();
        const int last = classId == 21 ? GetHighestSpellLevel(creature, true, 7) : GetHighestSpellLevel(creature, false, 9);
        // A class of this group may have no spell slot at its present level; it then skips the
        // spell steps.
        if (last == 0) {
            FinishClassChoices(creature);
            break;
        }
        // The level must be set before PrepareSpellChoice, which reads it to count the picks.
        m_nSpellLevel = 1;
        m_nMaxSpellLevel = uint8_t(last);
        PrepareSpellChoice(creature);
        UpdateChooseSpellsTable(creature);
        UIPushMenu("CHARGEN_CHOOSE_SPELLS");
        m_nCurrentStep = kStepChooseSpells;
        break;
    }
    case 3: case 8: case 11: case 15: case 16: case 18:
        m_nMaxSpellLevel = uint8_t(GetHighestSpellLevel(creature, true, 10));
        m_nSpellLevel = 1;
        creature.RebuildPriestSpellLists();
        creature.AddAllowedPriestSpells();
        m_nCurrentStep = 13;
        OpenMemorizeStep(creature, true);
        break;
    case 12: OpenRacialEnemyStep(); break;
    case 2: case 4: case 6: case 9: case 20: FinishClassChoices(creature); break;
    default: SDL_Log("Unhandled class after proficiencies: %d", classId); break;
    }
}

// Completes the current step: takes over its input, closes its menu and sets the step that
// follows. Several cases set a step without opening its menu. A case that ends in break gets the
// summary refreshed at the end, unless it clears the flag; a case that returns does not.
void CScreenCreateChar::OnDoneButtonClick() {
    CGameSprite* creature = Character();
    if (creature == nullptr) return;
    // An incomplete step changes nothing; only the summary is brought up to date.
    if (!IsDoneButtonClickable(*creature)) {
        RefreshSummary(*creature);
        return;
    }
    CCreatureBaseStats& s = creature->m_storedStats;
    const int classId = creature->m_objectSpecifier.m_class;
    bool summary = true;
    switch (m_nCurrentStep) {
    case 0:
        OpenPortraitStep();
        m_nCurrentStep = kStepPortrait;
        break;
    case 1: {
        if (m_pPortraitList != nullptr && m_pCurrentPortrait != nullptr) {
            const CTextString small = GetCurrentPortrait('M');
            const CTextString large = GetCurrentPortrait('L');
            // Each size is checked by itself, so a portrait missing in one size leaves that size's
            // stored name unchanged.
            if (dimmResourceExists(small.c_str(), 1)) s.m_resSmallPortrait = CResourceName(small.c_str());
            if (dimmResourceExists(large.c_str(), 1)) s.m_resLargePortrait = CResourceName(large.c_str());
        }
        m_pPortraitList.reset();
        m_pCurrentPortrait = nullptr;
        // An edit goes back to the customize menu of the record and never on to the race step.
        if (m_nEngineState == kStateEdit) {
            if (CScreenCharacter* record = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineCharacter() : nullptr) {
                SelectEngine(record);
                UIPushMenu("CHARACTER_CUSTOMIZE");
            }
            break;
        }
        if (!OpenImportedKitStep(*creature)) m_nCurrentStep = kStepRace;
        break;
    }
    case 2: {
        UIPopMenu("CHARGEN_CUSTOMPORTRAIT");
        const CTextString large = UIGetScriptListText("list_GUICG_18_2", m_nCustomLargePortrait);
        // Without a small picture the large one serves for both. The later test for an empty name
        // covers a chosen row that has no text.
        const CTextString small =
            m_nCustomSmallPortrait >= 0 ? UIGetScriptListText("list_GUICG_18_4", m_nCustomSmallPortrait) : large;
        s.m_resSmallPortrait = PortraitName(small.IsEmpty() ? large : small);
        s.m_resLargePortrait = PortraitName(large);
        m_pCustomPortraitFiles.reset();
        if (!OpenImportedKitStep(*creature)) m_nCurrentStep = kStepRace;
        break;
    }
    case 3:
        UIPopMenu("CHARGEN_RACE");
        m_nCurrentStep = kStepClass;
        break;
    case 4:
        UIPopMenu("CHARGEN_CLASS");
        // The class is applied before the kit table is filled, and once more when the kit step
        // ends, so the final values take the kit into account.
        ApplyClass(*creature);
        UpdateKitTable(*creature);
        // One entry leaves nothing to choose, so the kit menu opens only from two on.
        if (m_nKitCount > 1) {
            UIPushMenu("CHARGEN_KIT");
            m_nCurrentStep = 6;
        } else {
            m_nCurrentStep = kStepAlignment;
        }
        break;
    case 5:
    case 6:
        UIPopMenu(m_nCurrentStep == 5 ? "CHARGEN_MULTICLASS" : "CHARGEN_KIT");
        ApplyClass(*creature);
        m_nCurrentStep = kStepAlignment;
        break;
    case 7:
        UIPopMenu("CHARGEN_ALIGNMENT");
        m_nCurrentStep = kStepAbilities;
        break;
    case 8:
        ApplyAbilities(*creature);
        UIPopMenu("CHARGEN_ABILITIES");
        m_nCurrentStep = kStepSkills;
        break;
    case 9:
        UpdateProficiencyTable(*creature);
        UIPushMenu("CHARGEN_PROFICIENCIES");
        m_nCurrentStep = kStepProficiencies;
        break;
    case 10:
        UIPopMenu("CHARGEN_HATEDRACE");
        // An edit goes on to step 27 and so stays clear of the items, the starting weapon and the
        // powers handled in FinishClassChoices.
        if (m_nEngineState == kStateEdit) m_nCurrentStep = 27;
        else FinishClassChoices(*creature);
        break;
    case 11:
        UIPopMenu("CHARGEN_CHOOSE_SPELLS");
        LearnChosenSpells(*creature);
        ++m_nSpellLevel;
        if (m_nEngineState == kStateEdit) {
            FinishLevelUpProficiencies(*creature);
            break;
        }
        // With a highest level of 2, Done at level 1 opens the menu again for level 2; Done at
        // level 2 raises the level to 3 and goes on below.
        if (m_nSpellLevel <= m_nMaxSpellLevel) {
            PrepareSpellChoice(*creature);
            UpdateChooseSpellsTable(*creature);
            UIPushMenu("CHARGEN_CHOOSE_SPELLS");
            break;
        }
        m_nMaxSpellLevel = uint8_t(GetHighestSpellLevel(*creature, false, 10));
        m_nSpellLevel = 1;
        // Classes 19 and 21 have no memorize step: their memorized lists are emptied and the class
        // choices end here.
        if (classId == 19 || classId == 21) {
            // Both arrays are viewed as spans, which gives the two branches one type, so a single
            // loop can walk either.
            for (CPointerList& list : classId == 19 ? std::span<CPointerList>(creature->m_memorizedWizardSpells)
                                                    : std::span<CPointerList>(creature->m_memorizedPriestSpells))
                list.DeleteAllObjects();
            FinishClassChoices(*creature);
            break;
        }
        // The lists are emptied before the menu opens, so memorizing starts without copies.
        for (CPointerList& list : creature->m_memorizedWizardSpells) list.DeleteAllObjects();
        m_nCurrentStep = 12;
        OpenMemorizeStep(*creature, false);
        break;
    case 12:
        UIPopMenu("CHARGEN_MEMORIZE_MAGE");
        ++m_nSpellLevel;
        if (m_nSpellLevel <= m_nMaxSpellLevel) {
            OpenMemorizeStep(*creature, false);
            break;
        }
        // These two classes have priest spells as well, so memorizing starts over at level 1 with
        // the priest book.
        if (classId == 14 || classId == 17) {
            m_nMaxSpellLevel = uint8_t(GetHighestSpellLevel(*creature, true, 10));
            m_nSpellLevel = 1;
            creature->RebuildPriestSpellLists();
            creature->AddAllowedPriestSpells();
            m_nCurrentStep = 13;
            OpenMemorizeStep(*creature, true);
            break;
        }
        FinishClassChoices(*creature);
        break;
    case 13:
        UIPopMenu("CHARGEN_MEMORIZE_PRIEST");
        ++m_nSpellLevel;
        if (m_nSpellLevel <= m_nMaxSpellLevel) {
            OpenMemorizeStep(*creature, true);
            break;
        }
        // Class 18 picks its racial enemy only after its priest spells; class 12 came to that step
        // straight from the proficiencies.
        if (classId == 18) OpenRacialEnemyStep();
        else FinishClassChoices(*creature);
        break;
    case 14:
        UIPopMenu("CHARGEN_PROFICIENCIES");
        // A character with an imported second class leaves the usual path here: it is granted the
        // starting experience, and OnProficienciesDone is not called.
        if (m_importedCharacter.m_nImportedSecondClass != 0) {
            if (m_importedCharacter.m_bFirstClassOutranks == 0) {
                CCreatureStats zero;
                zero.Assign(creature->GetActiveStats());
                zero.m_nLevel1 = zero.m_nLevel2 = zero.m_nLevel3 = 0;
                creature->RemoveClassAbilities(zero);
            }
            if (const CVelGame* game = Game())
                GrantStartingExperience(*creature, uint32_t(game->m_bExpansionActive ? game->m_nStartMPXP : game->m_nStartXP));
            summary = false;
            break;
        }
        OnProficienciesDone(*creature);
        break;
    case 15:
        UIPopMenu("CHARACTER_COLOR");
        PrepareVoiceList();
        // The music is dimmed for the voice step. Both ways out of that step, Done and Cancel,
        // have to undo it.
        if (CSoundMixer* mixer = Mixer()) mixer->DimMusic(true);
        UIPushMenu("CHARGEN_CUSTOMSOUNDS");
        m_nCurrentStep = kStepVoice;
        break;
    case 16:
        if (CSoundMixer* mixer = Mixer()) {
            mixer->StopAllSounds();
            mixer->DimMusic(false);
        }
        UIPopMenu("CHARGEN_CUSTOMSOUNDS");
        // The voice is applied before the list of sound sets is freed.
        ApplyVoiceAndBiography(*creature);
        m_pSoundSets.reset();
        m_nCurrentStep = kStepName;
        break;
    case 17:
        UIPopMenu("CHARGEN_NAME");
        creature->m_name = Trimmed(UIGetScriptText("charNameEdit"));
        // The typed name is kept in m_name, so the reference into the string table is set to -1.
        s.m_nNameStrRef = uint32_t(-1);
        m_nCurrentStep = kStepComplete;
        break;
    case 19:
        OnImportDone();
        return;
    case 20:
        OnExportDone();
        return;
    case 21:
        ApplyBiographyEdit(*creature);
        return;
    case 18:
    case 22:
        SDL_Log("Unhandled state on done button: %d", m_nCurrentStep);
        return;
    default:
        // Steps without a case of their own are offered to OnLevelUpDone; the message below
        // appears only if it declines.
        if (OnLevelUpDone(*creature)) break;
        // The import and the level-up's finish go through operations this screen does not offer yet.
        SDL_Log("Unhandled state on done button: %d", m_nCurrentStep);
        return;
    }
    if (summary) RefreshSummary(*creature);
}

// Takes the current step back: closes its menu, undoes what has to be undone and sets the step to
// return to. Some cases replace the creature, so it is looked up again before the summary is
// refreshed.
void CScreenCreateChar::OnCancelButtonClick() {
    CGameSprite* creature = Character();
    if (creature == nullptr) return;
    CScreenCharacter* record = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineCharacter() : nullptr;
    switch (m_nCurrentStep) {
    case 0: UIPopMenu("CHARGEN_GENDER"); break;
    case 1:
        if (m_nEngineState == kStateEdit) {
            if (record != nullptr) {
                SelectEngine(record);
                UIPushMenu("CHARACTER_CUSTOMIZE");
            }
            break;
        }
        m_nCurrentStep = kStepGender;
        // Gender and portrait are cleared on the way back, so the gender step asks again from the
        // start.
        ClearGenderAndPortrait(*creature);
        UIPushMenu("CHARGEN_GENDER");
        break;
    case 2:
        UIPopMenu("CHARGEN_CUSTOMPORTRAIT");
        // Back to the carousel that opened the custom files, not past race, class and abilities.
        m_nCurrentStep = kStepPortrait;
        m_pCustomPortraitFiles.reset();
        break;
    case 3: UIPopMenu("CHARGEN_RACE"); break;
    case 6:
        UIPopMenu("CHARGEN_KIT");
        m_nCurrentStep = kStepClass;
        SetChosen(*creature, &CObjectSpecifier::m_class, 0);
        SetKitWithoutRefresh(*creature, 0);
        UIPushMenu("CHARGEN_CLASS");
        break;
    case 10:
        UIPopMenu("CHARGEN_HATEDRACE");
        // An imported character is loaded anew in this call, so the old creature is not used again
        // in this case.
        ResetClassChoices(*creature);
        m_nCurrentStep = m_nEngineState == kStateEdit ? kStepDualClassProficiencies : kStepSkills;
        break;
    case 11:
    case 12: {
        // An edit does not fall back to the skills step; the spell choice is put off instead.
        if (m_nEngineState == kStateEdit) {
            DeferSorcererSpellChoice(*creature);
            break;
        }
        m_nCurrentStep = kStepSkills;
        const CObjectSpecifier& specifier = creature->m_objectSpecifier;
        // Each finished spell level has already put its picks into the book, so the lists are
        // rebuilt for the kinds of book the class uses.
        if (specifier.HasClass(1) || specifier.HasClass(19) || specifier.HasClass(5)) creature->RebuildWizardSpellLists();
        if (specifier.HasClass(3) || specifier.HasClass(11) || specifier.HasClass(12) || specifier.HasClass(6) ||
            specifier.HasClass(21))
            creature->RebuildPriestSpellLists();
        break;
    }
    case 13: m_nCurrentStep = kStepSkills; break;
    case 14:
        UIPopMenu("CHARGEN_PROFICIENCIES");
        m_nCurrentStep = kStepSkills;
        break;
    case 15: {
        const int classId = creature->m_objectSpecifier.m_class;
        const bool kitClass = (classId >= 1 && classId <= 6) || classId == 11 || classId == 12;
        // Only an imported character without a kit, and of a class listed above, goes back to the
        // kit step; any other stays with the colours.
        if (m_importedCharacter.m_nMaxHitPoints != 0 && creature->GetKit() == kNoKit && kitClass) {
            m_nCurrentStep = 6;
            UpdateKitTable(*creature);
            UIPushMenu("CHARGEN_KIT");
        }
        break;
    }
    case 16:
        m_pSoundSets.reset();
        if (CSoundMixer* mixer = Mixer()) {
            mixer->StopAllSounds();
            mixer->DimMusic(false);
        }
        UIPopMenu("CHARGEN_CUSTOMSOUNDS");
        UIPushMenu("CHARACTER_COLOR");
        m_nCurrentStep = kStepColors;
        break;
    case 17: UIPopMenu("CHARGEN_NAME"); break;
    case 19:
        UIPopMenu("CHARGEN_IMPORT");
        m_pImportFiles.reset();
        m_nCurrentStep = kStepGender;
        RefreshSummary(*creature);
        // Only a run that began as an import leaves for the start screen; any other stays here at
        // the gender step.
        if (m_nEngineState == kStateImport && g_pVastelHollin != nullptr && g_pVastelHollin->GetEngineStart() != nullptr)
            SelectEngine(g_pVastelHollin->GetEngineStart());
        break;
    case 20:
        UIPopMenu("CHARGEN_EXPORT");
        m_pImportFiles.reset();
        break;
    case 21:
        // The biography is a detour, so Cancel returns to the step remembered from before it.
        m_nCurrentStep = m_nStepBeforeBiography;
        UIPopMenu("CHARGEN_BIO");
        break;
    case 22:
        UIPopMenu("CHARACTER_SELECT");
        OnPrerollCancelButtonClick();
        return;
    case 23:
        // One step number serves several messages, so m_nErrorState decides whether to leave for
        // the record or to restore the state from before the level-up.
        if (m_nErrorState == 4 || m_nErrorState == 9) {
            UIPopMenu("CHARGEN_DUALCLASS");
            if (record != nullptr) SelectEngine(record);
        } else if (m_nErrorState == 2 || m_nErrorState == 8) {
            RestoreLevelUpState(*creature);
        } else {
            SDL_Log("Unhandled error state: %d", m_nErrorState);
        }
        break;
    case 24:
        // While the class list is on the stack, nothing is closed here and the step stays.
        if (!UIIsMenuOnStack("CHARGEN_CLASS")) {
            UIPopMenu("CHARGEN_DUALCLASS");
            if (record != nullptr) SelectEngine(record);
        }
        break;
    case 25:
        // This may take two presses: the first closes the proficiency menu and keeps the step, the
        // next goes back to the dual class step.
        if (UIIsMenuOnStack("CHARGEN_PROFICIENCIES")) UIPopMenu("CHARGEN_PROFICIENCIES");
        else m_nCurrentStep = kStepDualClass;
        break;
    case 26:
        m_nCurrentStep = kStepDualClassProficiencies;
        UIPopMenu("CHARGEN_CHOOSE_SPELLS");
        break;
    case 27: m_nCurrentStep = kStepDualClassProficiencies; break;
    case 28:
        // An edit has to give back what the level-up changed; a new character just returns to the
        // skills step.
        if (m_nEngineState == kStateEdit) {
            RestoreLevelUpState(*creature);
            break;
        }
        UIPopMenu("CHARGEN_PROFICIENCIES");
        m_nCurrentStep = kStepSkills;
        break;
    default:
        SDL_Log("You probably want to handle this case: %d", m_nCurrentStep);
        return;
    }
    // A cancelled racial enemy of an imported character leaves a new creature in the run.
    if (CGameSprite* current = Character()) RefreshSummary(*current);
}
