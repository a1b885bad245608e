#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "screens/base/vastel_engine.h"
#include "core/types/text_string.h"
#include "core/types/text_string_list.h"
#include "resources/text/text_table.h"

class CObjectSpecifier;
class CPreviousGameImport;
struct LevelUpAbilityEntry;

struct CCreatureBaseStats;
class CCreatureStats;
class CFont;
class CGameSprite;

// What the screen keeps of an imported character. A non-zero maximum of hit points marks the
// character as imported.
struct CImportedCharacterRecord {
    int16_t m_nMaxHitPoints = 0;
    int16_t m_nSecondValue = 0;
    // The second class of a dual-classed character; 0 when no dual class is pending.
    uint8_t m_nImportedSecondClass = 0;
    uint32_t m_nKit = 0;
    int32_t m_bFirstClassOutranks = 0;
    // 0x10, 0x11, 0x20 or 0x21; 0 when nothing was imported. Also the expansion-transfer byte.
    uint8_t m_nImportKind = 0;

    // Nothing imported: kit 0x4000 (none), everything else 0.
    void Reset();
};

// Character generation and level-up: one creature at a time, built step by step, kept only by its
// object id and looked up before every use. A handler whose creature is gone does nothing.
class CScreenCreateChar : public CKeyedEngine<kDefaultKeyBindings> {
public:
    static constexpr int kThiefSkills = 7;
    static constexpr int kLastStep = 29;
    static constexpr int kFontCount = 3;
    static constexpr uint32_t kNoKit = 0x4000;
    // The class's own kit as the creature file stores it (halves swapped): no kit once read back.
    static constexpr uint32_t kStoredClassOwnKit = 0x40000000;

    // Why the screen runs (m_nEngineState).
    enum EngineState : int {
        kStateIdle = 0,
        kStateNewGame = 1,
        kStateConnection = 2,
        kStateMultiplayerSlot = 3,
        kStatePregenerate = 4,
        kStatePartySlot = 5,
        kStateEdit = 6,
        kStateImport = 7,
    };
    // The steps the code names (m_nCurrentStep runs 0 to 29).
    enum Step : int {
        kStepGender = 0,
        kStepPortrait = 1,
        kStepRace = 3,
        kStepClass = 4,
        kStepAlignment = 7,
        kStepAbilities = 8,
        kStepSkills = 9,
        kStepChooseSpells = 11,
        kStepProficiencies = 14,
        kStepColors = 15,
        kStepVoice = 16,
        kStepName = 17,
        kStepComplete = 18,
        kStepDualClass = 24,
        kStepDualClassProficiencies = 25,
        kStepLevelUp = 28,
    };

    // The menu of a step, which the screen pushes and pops by that name; null for the steps
    // without one (9, 18, 23, 27) and for numbers outside 0..29.
    static const char* GetStepMenuName(int step);

    CScreenCreateChar();
    ~CScreenCreateChar() override;

    // ---- the screen base's operations ----
    void EngineActivated() override;
    void EngineDeactivated() override;
    void OnGameStarted() override { m_importedCharacter.Reset(); }
    // The engine state.
    int GetScreenMode() override { return m_nEngineState; }
    void OnCtrl(int value) override { m_bCtrlDown = value & 0xFF; }
    int GetCtrl() override { return m_bCtrlDown; }
    void OnShift(int value) override { m_bShiftDown = value; }
    int GetShift() override { return m_bShiftDown; }
    void OnCapsLock(int value) override { m_bCapsLock = value; }
    int GetCapsLock() override { return m_bCapsLock; }
    void OnMouseMove(int x, int y) override { m_bHover = 0; }
    void OnLButtonDown(int x, int y) override { SetCursorPressed(true); }
    void OnLButtonUp(int x, int y) override { SetCursorPressed(false); }
    // Print Screen requests a screenshot; no other key is taken.
    void OnKeyDown(int count) override;
    void OnFrameUpdate() override;

    // ---- the main menu ----
    int GetCurrentStep() const { return m_nCurrentStep; }
    // Every step from 18 on; a negative step is not complete.
    bool IsChargenComplete() const { return m_nCurrentStep > kStepName; }
    // False for an imported character before the voice step.
    bool IsMainBackButtonClickable() const;
    bool IsAdvancedButtonClickable() const;
    // Opens the sub-menu of the current step.
    void OnMenuButtonClick();
    // Undoes the previous main step's choice.
    void OnMainBackButtonClick();
    // Starts the character again from nothing, for the same slot and engine state.
    void OnMainCancelButtonClick();
    // Switches to party creation.
    void OnAdvancedButtonClick();

    // ---- the selection handlers ----
    // A second click on the same gender clears the specifier's gender; the sex byte keeps the click.
    void OnGenderSelectButtonClick(int gender);
    void OnRaceSelectButtonClick(int race);
    // Steps 4 (the class) and 24 (the class of a dual class) only.
    void OnClassSelectButtonClick(int classId);
    // Index 0 or below: no kit; else the kit of that row of the kit table.
    void OnKitSelectButtonClick(int index);
    void OnAlignmentSelectButtonClick(int alignment);
    void OnRacialEnemySelectButtonClick(int race);

    // ---- runs ----
    // A run on a fresh creature made from the creature resource "CHARBASE".
    void StartNewCharacter(int slot, int engineState);
    // A run on an existing party member (engine state 6, no slot); the screen becomes active.
    void StartEditCharacter(int32_t characterId, int step);
    // Ends a run whose creature has been handed to the game.
    void EndCharacterRun();
    // Ends a run without a character: the creature is destroyed and a reserved multiplayer slot
    // released.
    void AbandonCharacterRun();
    // The values a new character starts with.
    void InitNewCharacter(CGameSprite& creature);
    // The creature leaves the object table and is deleted; m_nCharacterId becomes -1.
    void DestroyCharacter();
    // The two saved buffers of the starting-experience path.
    void FreeSavedBuffers();

    // ---- step completion: the Done and Cancel buttons of the step menus ----
    bool IsDoneButtonClickable();
    bool IsDoneButtonClickable(CGameSprite& creature);
    void OnDoneButtonClick();
    void OnCancelButtonClick();
    // The carousel of stock portraits of the creature's gender, then "CHARGEN_PORTRAIT".
    void OpenPortraitStep();
    // The chosen class taken into the levels, the rule-book values, the animation, the kit, a
    // fresh roll and the spell tables.
    void ApplyClass(CGameSprite& creature);
    // 0x6000 with the class, gender and race parts.
    static uint16_t GetCharacterAnimationId(int classId, int gender, int race);
    // Ends the class's own choices: step 15, the allowed priest spells, the innate powers of the
    // first character and the class abilities granted afresh.
    void FinishClassChoices(CGameSprite& creature);
    // The class abilities of every level removed, then granted again unless a pending dual class
    // does not outrank its first class.
    void RegrantClassAbilities(CGameSprite& creature);
    // Cancel at the racial enemy: the class abilities taken away, both spell books rebuilt.
    void ResetClassChoices(CGameSprite& creature);
    // Statistics of the derived block the class sets.
    static constexpr int32_t kStatBackstabMultiplier = 56;
    static constexpr int32_t kStatPaladinDoubleLevel = 57;

    // ---- level-up and dual class (screen_create_char_levelup.cpp) ----
    // Done at steps 24-29; false for a step it does not finish.
    bool OnLevelUpDone(CGameSprite& creature);
    // The secondary proficiencies cleared and the new class's points (step 25).
    void PrepareDualClassProficiencies(CGameSprite& creature);
    // The new class's spell picks: 2 for a mage, 3 for a specialist, 0 otherwise.
    void PrepareDualClassSpellChoice(CGameSprite& creature);
    // The books and skills the new class does not keep; with regrant the class abilities again.
    void ClearForDualClass(CGameSprite& creature, int newClass, bool regrant);
    // The creature becomes its old class dual-classed with the new one at level 1.
    void ApplyDualClass(CGameSprite& creature, int newClass);
    // The two-class code of an original and a new class; 0 when the pair has none.
    static int GetDualClassCode(int originalClass, int newClass);
    // The creature flag that marks an original class; 0 for a class that cannot be one.
    static uint32_t GetDualClassFlag(int originalClass);
    // Cancel of a level-up: the creature as the snapshot holds it, the proficiency menu closed,
    // the character record screen back.
    void RestoreLevelUpState(CGameSprite& creature);
    // The creature raised to the levels its experience reaches: the snapshot, the gains and the
    // lines of m_pLevelUpLines.
    void PrepareLevelUp(CGameSprite& creature);
    // The point budget of a new character (the level-up's is PrepareLevelUp's).
    void ComputeSkillAndProficiencyPoints(CGameSprite& creature);
    // Engine mode 3: the ability points of the level-up spent on the abilities menu.
    void StartLevelUpAbilities(CGameSprite& creature);
    // After the proficiencies: new sorcerer or shaman spells, else the record screen (state 6) or
    // step 15.
    void FinishLevelUpProficiencies(CGameSprite& creature);
    // Repeated entries start from the creature as the first one found it.
    void GrantStartingExperience(CGameSprite& creature, uint32_t xp);
    // Done at step 28: the equipped items checked, then the level-up finished, announced or refused.
    void OnLevelUpFinishDone(CGameSprite& creature);
    // The proficiency menu closed, FinishLevelUp, the picked abilities and the spell steps.
    void CompleteLevelUp(CGameSprite& creature);
    void FinishLevelUp(CGameSprite& creature);
    void DeferSorcererSpellChoice(CGameSprite& creature);
    void ApplyHighLevelAbilities(CGameSprite& creature);
    // Engine mode 3: the companions' own gains of a level-up, as lines.
    void AddCompanionLevelUpExtras(CGameSprite& creature, const CCreatureStats& oldStats, const CCreatureStats& newStats,
                                   CTextStringList& lines);
    // No gold, the fists selected, every item in a fist slot but the first deleted.
    void StripItemsAndGold(CGameSprite& creature);
    // The class's weapon of STWEAPON: in the first weapon slot when the character meets its
    // minimums, else in the first free backpack slot.
    void GiveStartingWeapon(CGameSprite& creature);
    // The picks of the spell level about to be chosen; nothing in engine state 6.
    void PrepareSpellChoice(CGameSprite& creature);
    // `levelInfo` (the lines) and `charInfo` (the summary) of the level-up step.
    void UpdateLevelUpTexts(CGameSprite& creature);
    CTextString BuildLevelInfoText() const;
    CTextString BuildCharInfoText(CGameSprite& creature) const;
    // The combined classes of two or three components at once (7-10, 13-18).
    static bool IsMultiClassCode(int classId);
    // Attacks per round: below 6 as they are, from 6 on the half attacks of 2n - 11 ("3/2").
    static CTextString FormatAttacksPerRound(int32_t attacks);
    std::unique_ptr<CTextStringList> m_pLevelUpLines;
    std::unique_ptr<CCreatureBaseStats> m_pOldStats;
    std::unique_ptr<CCreatureStats> m_pOldDerived;
    int32_t m_nOldConHitPoints = 0;
    // One value per row of WeapProf.
    std::vector<int8_t> m_pOldProficiencies;
    int32_t m_anOldPriestSlots[7] = {};
    int32_t m_anOldWizardSlots[9] = {};
    int32_t m_bDualClassReactivated = 0;
    int32_t m_nOldSpellLevel = 0;
    int32_t m_nMaxProficiencyPerLevel = 0;
    uint8_t m_nLevelUpAbilityPoints = 0;
    // The help texts of the choose and memorize menus.
    int32_t m_nChooseSpellsHelp = 0;
    int32_t m_nMemorizeSpellsHelp = 0;
    // The proficiency cap of the dual class's first level.
    int32_t m_nProficiencyCap = 0;

    // ---- export (screen_create_char_export.cpp) ----
    // Trimmed, cut to 8 characters, the characters no file name may hold as '_', a device name
    // with '_' appended.
    static CTextString MakeExportFileName(CTextString name);
    // Done at step 20: the character file written, the run ended, the start screen back.
    void OnExportDone();
    // Step 20 opens with the character files listed, none selected and no name typed.
    void PrepareExportList();
    static constexpr int kCharacterFileType = 1018;

    // ---- the equipped items against a finished class (screen_create_char_items.cpp) ----
    // 0 nothing to move, 1 items the class may not use, 2 such an item that cannot be moved,
    // 3 weapons in slots beyond the class's weapon slots.
    int CheckEquippedItems(CGameSprite& creature, int classId);
    // What the creature's own class may not use goes to the backpack, or to the ground when full.
    void MoveUnusableItems(CGameSprite& creature);
    // Done at step 27: the items checked, then the dual class ended or the move announced.
    void OnDualClassFinishDone(CGameSprite& creature);
    // The dual-class menus closed, the creature dual-classed, the record screen back.
    void FinishDualClass(CGameSprite& creature);

    // ---- high-level abilities (screen_create_char_hla.cpp) ----
    // `chargen.HLAs` and `numHLAs` from the class's ability table at m_nHLALevel; picks whose
    // prerequisite is gone are given back.
    void UpdateHLATable(CGameSprite& creature);
    // Level limits, prerequisite, exclusion, alignment and the number allowed of a table row.
    bool IsHighLevelAbilityAvailable(const CGameSprite& creature, int row) const;
    // Settled when nothing is left to pick or nothing more can be added.
    bool IsHLAChoiceSettled() const;
    static constexpr int kMaxHLAPicks = 24;
    int32_t m_nHLAsToPick = 0;
    uint8_t m_nHLALevel = 0;
    std::unique_ptr<std::vector<LevelUpAbilityEntry>> m_pHLATable;
    uint8_t m_abHLAPicks[kMaxHLAPicks] = {};

    // ---- ability scores ----
    // One 3d6 roll with its limits; true when the tables accept it.
    bool RollAbility(CGameSprite& creature, const char* minColumn, const char* maxColumn, const char* modColumn,
                     uint8_t& score, uint8_t& minimum, uint8_t& maximum);
    void RollAbilities(CGameSprite& creature, bool fresh);
    void OnAbilityReRollButtonClick();
    void OnAbilityStoreButtonClick();
    void OnAbilityRecallButtonClick();
    bool IsAbilityRecallButtonClickable() const;
    // Ability 1 STR, 2 DEX, 3 CON, 4 INT, 5 WIS, 6 CHA; any other index changes no score.
    void OnAbilityPlusMinusButtonClick(int ability, bool plus);
    void OnCheatyMcCheaterson();
    // Hit points, saving throws and spell slots from the scores (Done at the abilities step).
    void ApplyAbilities(CGameSprite& creature);
    // Tries of one ability and of the whole set before the last roll stands.
    static constexpr int kMaxAbilityRolls = 1000;
    static constexpr int kMaxAbilitySets = 1000;

    // ---- accepting the character and leaving ----
    void FinalizeCharacter(CGameSprite& creature);
    // difficulty -1: not chosen yet.
    void AcceptCharacter(int difficulty);
    void OnPrerollCancelButtonClick();

    // ---- the script table `chargen` ----
    // The step, with the name read back from step 18 on, the ability bounds and the points.
    void SetCurrentStep(int step);
    void GetAbilityRange(CGameSprite& creature, const char* minColumn, const char* maxColumn, const char* modColumn,
                         uint8_t& minimum, uint8_t& maximum);
    void SetAbilityHelpInfo(int ability);
    void UpdateAbilitiesTable(CGameSprite& creature);
    void UpdateRaceTable();
    void UpdateClassTable(CGameSprite& creature);
    void UpdateDualClassTable(CGameSprite& creature);
    void UpdateKitTable(CGameSprite& creature);
    void UpdateAlignmentTable(CGameSprite& creature);
    // The name an alignment has in the `alignment` list (-1 for another code); the summary shows it.
    static int32_t GetAlignmentListName(int code);
    void UpdateHatedRaceTable();
    void UpdateProficiencyTable(CGameSprite& creature);
    void ClearRace(CGameSprite& creature);
    // A choice goes into the stored specifier too: the state refresh rebuilds the live one from it.
    static void SetChosen(CGameSprite& creature, uint8_t CObjectSpecifier::*field, uint8_t value);
    // The hit points of the creature's levels from level 0 with its constitution.
    int32_t GetNewCharacterHitPoints(CGameSprite& creature) const;
    // The "STP" name of the animation's part 0 (engine mode 3).
    static CTextString GetQrmPortrait(CGameSprite& creature);

    // The picked rows of `chargen.choose_spell` into the known spells of m_nSpellLevel (priest
    // spells for a shaman).
    void LearnChosenSpells(CGameSprite& creature);
    // The spells to learn at m_nSpellLevel from the scripts' spell book.
    void UpdateChooseSpellsTable(CGameSprite& creature);
    // The memorize steps' titles and lists at m_nSpellLevel.
    void SetMageMemorizeTitle(CGameSprite& creature);
    void SetPriestMemorizeTitle(CGameSprite& creature);
    void UpdateMemorizeMageTable(CGameSprite& creature);
    void UpdateMemorizePriestTable(CGameSprite& creature);

    // The summary: `chargen.portrait` (an "M" portrait as its "L" twin where that exists) and
    // `chargen.information`, line by line as far as the steps passed.
    void UpdateInformation(CGameSprite& creature);
    // The global spell books `mageSpells` (levels 1-9) and `priestSpells` (1-7) from the spells
    // the rule book names, each entry keyed by its resource name.
    void BuildSpellTables(CGameSprite& creature);

    // ---- portrait, voice and biography ----
    // The carousel entry's name with the size letter ('M' or 'L'), as the portrait files name it;
    // the carousel is filled first when empty. Empty when the creature is gone.
    CTextString GetCurrentPortrait(char letter);
    // Cyclic moves; an "M" entry with an "L" twin counts as part of the pair and is passed over.
    void IncCurrentPortrait();
    void DecCurrentPortrait();
    // An index of the voice list; a new choice restarts the sample letters. Outside the list
    // nothing changes.
    void OnSoundItemSelect(int index);
    // The letter after a sample letter: '0'-'8' and 'a'-'y' step on, '9' to '0', 'z' to '1'.
    static int NextSoundLetter(int letter);
    // "DEFAULT" and the game's voices; `chargen.customSound` and the script's current voice.
    void PrepareVoiceList();
    // Remembers the step, opens the biography edit with the creature's biography text.
    void OnBiographyButtonClick();
    // The edited biography becomes the override text of the slot's own reference.
    void ApplyBiographyEdit(CGameSprite& creature);
    // A default biography reference for the slot, or the creature's own text moved onto it.
    void ApplyVoiceAndBiography(CGameSprite& creature);
    // Thief-skill points at this level, or a thief as the dual class.
    bool IsThiefSkillPlusMinusButtonClickable();
    // skill: an index of the skills the proficiency step lists (0 pick pockets .. 7 stealth).
    void OnThiefSkillPlusMinusButtonClick(int skill, bool plus);
    // The spell picks' buttons (screen_create_char_spells.cpp).
    void OnMemorizeMageSpellButtonClick(int index, int delta);
    void OnLearnMageSpellButtonClick(int index);
    void OnMemorizePriestSpellButtonClick(int index, int delta);
    // The character file at that index of the character list imported; an index outside the list
    // imports nothing.
    void OnPrerollCharacterPick(int index);
    // The voice's next sample played once: "DEFAULT" by the sound-set table's lines of the letters
    // a to m, a named set by its own sounds; nothing when no letter names one.
    void OnPlayButtonClick();
    // Engine mode 2 lists the character files at once; the others ask where from.
    void OnImportCharacterButtonClick();
    // The saved games to import from, on the load screen.
    void OnImportSaveButtonClick();
    // The character files that import, under "CHARACTER_SELECT".
    void OnImportCharacterFileButtonClick();
    void OnCharacterExportItemSelect(int index);
    // A press on the import list's entry: another entry is selected, the selected one confirmed
    // (Done). An index outside the list selects and confirms nothing.
    void OnImportListDoubleClick(int index);
    void OnHLAButtonClick(int index, int delta);
    void OnProficiencyPlusMinusButtonClick(int proficiency, bool plus);
    void OnHighLevelAbilitiesButtonClick();
    bool HasMoreMageLevels() const { return m_nSpellLevel < m_nMaxSpellLevel; }
    bool IsHighLevelAbilitiesButtonClickable() const {
        return m_nProficiencyPoints == 0 && m_nThiefSkillPoints == 0 && m_bNoAddableHLA == 0;
    }
    int GetImportState() const { return m_nImportState; }
    // Added for the voice and high-level-ability steps: the voice list ("DEFAULT" first) and the
    // flag the high-level-ability panel sets when nothing more can be added.
    std::unique_ptr<CTextStringList> m_pSoundSets;
    int32_t m_bNoAddableHLA = 0;

    // Added for the script table: the bounds last written to "MINIMUM" and "MAXIMUM", the spell
    // mask of a dual class, the kit list with its name and the racial enemies offered.
    uint8_t m_bHelpMinShown = 0;
    uint8_t m_bHelpMaxShown = 0;
    uint32_t m_dwDualClassSpellMask = 0;
    CTextTable m_kitListTable;
    CTextString m_sKitListTableName;
    int32_t m_nHatedRaceCount = 0;

    // ---- members, in the order of the design ----
    int32_t m_nFirstStep = 0;
    int32_t m_nCurrentStep = 0;
    int32_t m_nStepBeforeBiography = 0;
    int32_t m_nCharacterId = -1;
    int32_t m_nProficiencyPoints = 0;
    int32_t m_nExtraAbilityPoints = 0;
    int32_t m_nSpellsToChoose = 0;
    int32_t m_nThiefSkillPoints = 0;
    int32_t m_anThiefSkillStart[kThiefSkills] = {};
    // -1: no floor (a new character).
    int32_t m_anThiefSkillFloor[kThiefSkills] = {};
    uint8_t m_abAbilityMin[7] = {};
    uint8_t m_abAbilityMax[6] = {};
    std::unique_ptr<CTextStringList> m_pPortraitList;
    CTextStringList::Position m_pCurrentPortrait = nullptr;
    int32_t m_nEngineState = kStateIdle;
    // Party slot or multiplayer character slot; -1 none.
    int32_t m_nCharacterSlot = 0;
    // Every byte -1 and a negative count: no roll stored.
    int8_t m_abStoredAbilities[7] = {-1, -1, -1, -1, -1, -1, -1};
    int32_t m_nStoredExtraPoints = -1;
    int32_t m_nCustomLargePortrait = 0;
    int32_t m_nCustomSmallPortrait = 0;
    std::unique_ptr<CTextStringList> m_pCustomPortraitFiles;
    // 0 is "DEFAULT".
    int32_t m_nSoundSet = 0;
    int32_t m_nSoundLetter = 0;
    int32_t m_nImportSelection = 0;
    std::unique_ptr<CTextStringList> m_pImportFiles;
    CTextString m_sLastImportFile;
    uint8_t m_nSpellLevel = 1;
    uint8_t m_nMaxSpellLevel = 1;
    CImportedCharacterRecord m_importedCharacter;
    int16_t m_nSpecialistSpellsChosen = 0;
    int16_t m_nSpecialistSpellsMemorized = 0;
    int32_t m_nKitCount = 0;
    int32_t m_nImportState = 0;
    uint8_t m_nImportedFileVersion = 0;
    int32_t m_bExpansionTransfer = 0;
    int32_t m_nExpansionTransferNumber = 0;
    int32_t m_nErrorState = 0;
    int32_t m_nDualClassNewClass = 0;
    uint32_t m_nDualClassNewKit = 0;
    int32_t m_bCtrlDown = 0;
    int32_t m_bShiftDown = 0;
    int32_t m_bCapsLock = 0;
    int32_t m_nHLAPickCount = 0;
    uint8_t m_bHover = 0;
    // The starting-experience path's copies of the stored and the derived statistics, and one
    // saved value of the creature.
    std::unique_ptr<CCreatureBaseStats> m_pSavedStoredStats;
    std::unique_ptr<CCreatureStats> m_pSavedDerivedStats;
    int32_t m_nSavedValue = 0;
    std::unique_ptr<CFont> m_fonts[kFontCount];

private:
    // A rule-table cell read as "%d"; a cell that holds no number gives 0.
    static int32_t CellNumber(const CTextString& cell);
    // The creature of the run; null when its id is stale or invalid.
    CGameSprite* Character() const;
    // The specifier's gender and the script table's portrait.
    void ClearGenderAndPortrait(CGameSprite& creature);
    // Step 9's button: the thief skills, then the proficiency step or the level-up to the
    // campaign's starting experience.
    void OnSkillsButtonClick(CGameSprite& creature);
    // The seven skills from the race and dexterity base times the class factor.
    void ResetThiefSkills(CGameSprite& creature);
    // The summary fields of `chargen`.
    void RefreshSummary(CGameSprite& creature) { UpdateInformation(creature); }
    // An imported character without a kit: true, and the kit step opened when its dual class is
    // pending.
    bool OpenImportedKitStep(CGameSprite& creature);
    // The highest spell level with slots, from the level down; 0 when none.
    int GetHighestSpellLevel(CGameSprite& creature, bool priest, int from) const;
    void OpenRacialEnemyStep();
    void OpenMemorizeStep(CGameSprite& creature, bool priest);
    // Done at the proficiencies: the class's next choice.
    void OnProficienciesDone(CGameSprite& creature);
    // Picks of a row (sameAbility: of any row with its ability), and the first pick of a row
    // given back.
    int CountHLAPicks(int row, bool sameAbility) const;
    void RemoveHLAPick(int row);
    bool HasOrPicksAbility(const CGameSprite& creature, const CTextString& named) const;
    // A memorize button: delta copies of the row's spell memorised or given back.
    void MemorizeChosenRow(bool priest, int index, int delta);

public:
    // ---- importing characters (screen_create_char_import.cpp) ----
    static constexpr int kStepImport = 19;
    // The list of import state 0 or 2 as the script list "list_GUICG_20_2", none selected; the
    // saved-game states open the load screen instead.
    void FillImportList();
    // The screen's character-file list as the script list of that name.
    void PushStringListGlobal(const char* name);
    // The load screen's choice: the save's party offered for import, or taken whole.
    void ImportFromSavedGame(const CTextString& name);
    // The saved game's party handed to party creation by the engine state.
    void ImportWholeParty();
    // The character file (or previous game's member) of that name as the run's creature, brought
    // into line with the campaign's start values; nothing when it is refused.
    void ImportCharacterFile(const CTextString& name);
    // 0x10 when a character of an old file fits the campaign's starting experience, else 0x11.
    int ClassifyImportedCharacter(CGameSprite& creature) const;
    // A dual class named by the creature flags becomes its original class; the flags are cleared.
    void ConvertDualClassFlags(CGameSprite& creature);
    // The experience of a dual class's earlier class at its level; 0 for any other creature.
    uint32_t GetFirstClassExperience(const CGameSprite& creature) const;
    // The experience held to the start values of the import kind.
    void ClampImportedExperience(CGameSprite& creature);
    // Done at step 19.
    void OnImportDone();
    // `character_select`: one entry per character file that imports, ids its positions in the
    // kept list.
    void BuildCharacterFileList();
    // The names of the import list that the game's checking reader (or the previous game) builds,
    // each built once into a creature that visit sees with its position in the kept list; the
    // others leave the list.
    void KeepImportableFiles(bool fromPreviousGame, const std::function<void(CGameSprite&, int)>& visit);
    // The carousel of the creature's gender's stock portraits, then the user's own.
    void FillPortraitCarousel(const CGameSprite& creature);
    int32_t m_nImportSecond = 0;
    // The saved game whose party is imported; kept while its members are listed.
    std::unique_ptr<CPreviousGameImport> m_pPreviousGame;
    void AddLevelUpLine(const CTextString& line);
    // A blank line, outside engine mode 3 only.
    void AddLevelUpBlank();
    // m_anThiefSkillStart from the stored skills.
    void RememberThiefSkillStart(const CGameSprite& creature);
    // The record screen refreshed and selected.
    void ReturnToRecord();
};
