/*
 * Drives the making of a character one step at a time, with m_nCurrentStep as the state shared by
 * the handlers. The menu button prepares the current step's data and pushes its menu, the
 * selection handlers write the choice into the creature, and Back undoes a choice and returns to
 * an earlier step. The skills step branches on the character's experience, going either to plain
 * proficiencies or to a level-up. The creature is found by id on each call, and the handlers give
 * up when it is gone.
 */
#include "screens/create_char/screen_create_char.h"
#include "ui/script_calls/world_script_calls.h"

#include <SDL_keycode.h>
#include <SDL_log.h>

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "game/saves/previous_game_import.h"
#include "game/vel_game.h"
#include "ui/cursor/vel_cursor.h"
#include "media/text/font.h"
#include "media/video/display_mode.h"
#include "net/multiplayer_network.h"
#include "resources/text/string_table.h"
#include "rules/creature_stats.h"
#include "rules/rule_book.h"
#include "screens/create_char/screen_create_party.h"
#include "ui/script_calls/chargen_script_calls.h"
#include "ui/menus/menu_input_state.h"
#include "ui/menus/menu_stack.h"
#include "ui/script_calls/ui_script_file.h"

namespace {

// Indexed by step number, so the order must match the step constants. Several steps share a menu
// (14, 25 and 28 all open CHARGEN_PROFICIENCIES), and null marks a step without one.
constexpr const char* kStepMenus[CScreenCreateChar::kLastStep + 1] = {
    "CHARGEN_GENDER",        "CHARGEN_PORTRAIT",        "CHARGEN_CUSTOMPORTRAIT", "CHARGEN_RACE",
    "CHARGEN_CLASS",         "CHARGEN_MULTICLASS",      "CHARGEN_KIT",            "CHARGEN_ALIGNMENT",
    "CHARGEN_ABILITIES",     nullptr,                   "CHARGEN_HATEDRACE",      "CHARGEN_CHOOSE_SPELLS",
    "CHARGEN_MEMORIZE_MAGE", "CHARGEN_MEMORIZE_PRIEST", "CHARGEN_PROFICIENCIES",  "CHARACTER_COLOR",
    "CHARGEN_CUSTOMSOUNDS",  "CHARGEN_NAME",            nullptr,                  "CHARGEN_IMPORT",
    "CHARGEN_EXPORT",        "CHARGEN_BIO",             "CHARACTER_SELECT",       nullptr,
    "CHARGEN_DUALCLASS",     "CHARGEN_PROFICIENCIES",   "CHARGEN_CHOOSE_SPELLS",  nullptr,
    "CHARGEN_PROFICIENCIES", "CHARGEN_HIGH_LEVEL_ABILITIES",
};
// This pins kLastStep to 29. It does not notice a name left out of the list, since the array takes
// its size from the bound and missing entries at the end become null.
static_assert(std::size(kStepMenus) == 30);

// The gendered tokens with the engine strings of a male (1) and a female (2) character.
struct SGenderToken {
    const char* m_szName;
    int32_t m_nMale;
    int32_t m_nFemale;
};
// The male string comes first in each row, whatever order the token's name suggests, as in
// PRO_GIRLBOY.
constexpr SGenderToken kGenderTokens[] = {
    {"PRO_HESHE", 0xF0026A, 0xF002FB},         {"PRO_HISHER", 0xF0026D, 0xF0026B},
    {"PRO_HIMHER", 0xF0026C, 0xF0026B},        {"PRO_SIRMAAM", 0xF002FD, 0xF002AA},
    {"PRO_GIRLBOY", 0xF00214, 0xF00261},       {"PRO_BROTHERSISTER", 0xF00215, 0xF002FE},
    {"PRO_LADYLORD", 0xF002A9, 0xF0029D},      {"PRO_MALEFEMALE", 0xF002AE, 0xF00251},
    {"PRO_MANWOMAN", 0xF002B0, 0xF00321},      {"PRO_SONDAUGHTER", 0xF00302, 0xF0022F},
    {"PRO_MASTERMISTRESS", 0xF002B1, 0xF002B7},
};
constexpr int32_t kMaleGenderHelp = 0xF001A8;
constexpr int32_t kFemaleGenderHelp = 0xF0015B;

// The seven thief skills in the order the skills button resets them, by their "thiefscl" rows.
struct SThiefSkill {
    const char* m_szName;
    // A pointer to member lets one loop write seven separately named fields.
    uint8_t CCreatureBaseStats::*m_pField;
};
constexpr SThiefSkill kThiefSkillFields[CScreenCreateChar::kThiefSkills] = {
    {"PICK_POCKETS", &CCreatureBaseStats::m_nPickPockets},
    {"SET_TRAPS", &CCreatureBaseStats::m_nSetTraps},
    {"OPEN_LOCKS", &CCreatureBaseStats::m_nLockPicking},
    {"FIND_TRAPS", &CCreatureBaseStats::m_nFindTraps},
    {"MOVE_SILENTLY", &CCreatureBaseStats::m_nMoveSilently},
    {"HIDE_IN_SHADOWS", &CCreatureBaseStats::m_nHideInShadows},
    {"DETECT_ILLUSION", &CCreatureBaseStats::m_nDetectIllusion},
};

// The kit table's column of kit values.
constexpr int kKitValueColumn = 8;

// The kit lives twice: as the creature's kit value and in the stored statistics with its two
// 16-bit halves swapped, as the creature file keeps it.
uint32_t SwapKitHalves(uint32_t kit) { return (kit >> 16) | (kit << 16); }

// Takes the kit in its live form and updates both copies, so that they cannot drift apart.
void SetCharacterKit(CGameSprite& creature, uint32_t kit) {
    creature.SetKit(kit);
    // A live kit of 0x00004000 is stored as 0x40000000. Swapping twice restores the value, so the
    // same function converts in either direction.
    creature.m_storedStats.m_nKit = SwapKitHalves(kit);
    // The next refresh rebuilds the derived block from the changed record.
    creature.m_bEffectsChanged = 1;
}

}  // namespace

// Replaces the whole record, so a field added later is reset as well. The kit is named because it
// must start as kNoKit.
void CImportedCharacterRecord::Reset() { *this = CImportedCharacterRecord{.m_nKit = CScreenCreateChar::kNoKit}; }

const char* CScreenCreateChar::GetStepMenuName(int step) {
    // Null is returned both for a step out of range and for a step that has no menu.
    return step >= 0 && step <= kLastStep ? kStepMenus[step] : nullptr;
}

CScreenCreateChar::CScreenCreateChar() { InitDefaultKeyBindings(m_keyTable.m_keys); }

CScreenCreateChar::~CScreenCreateChar() = default;

// The id is kept rather than a pointer, so callers must fetch the creature anew and test for null
// after anything that may destroy it.
CGameSprite* CScreenCreateChar::Character() const { return FindCreatureById(m_nCharacterId); }

// ---- activation and input ----

void CScreenCreateChar::EngineActivated() {
    static const char* const kFontsMode3[kFontCount] = {"BOOKMANI", "BOOKMANI", "BOOKMANI"};
    static const char* const kFonts[kFontCount] = {"STONEBIG", "STONESML", "TOOLFONT"};
    for (int i = 0; i < kFontCount; ++i) {
        // Each font object is created once, but its face is loaded at each activation because the
        // choice depends on the engine mode.
        if (m_fonts[i] == nullptr) m_fonts[i] = std::make_unique<CFont>();
        m_fonts[i]->Load(g_nEngineMode == 3 ? kFontsMode3[i] : kFonts[i]);
    }
    UpdateCursor(CVelCursor::kNormal);
    m_nDualClassNewClass = 0;
    if (CGameSprite* creature = Character()) UpdateInformation(*creature);
    // In the edit state only the fonts, the cursor and the information are refreshed; neither the
    // song check nor the CHARGEN menu is wanted.
    if (m_nEngineState == kStateEdit) return;
    if (g_pVastelHollin != nullptr) g_pVastelHollin->CheckGUISong();
    UIPushMenu("CHARGEN");
}

void CScreenCreateChar::EngineDeactivated() {
    UISetChargenBoolean("levelingUp", false);
    UIPopMenu("CHARGEN");
    UIResetInputState();
}

void CScreenCreateChar::OnKeyDown(int count) { OnScreenshotKeyDown(count); }

// ---- the main menu ----

bool CScreenCreateChar::IsMainBackButtonClickable() const {
    // Non-zero hit points in the import record mark an imported character, who cannot go back
    // while still before kStepVoice.
    return !(m_importedCharacter.m_nMaxHitPoints != 0 && m_nCurrentStep < kStepVoice);
}

bool CScreenCreateChar::IsAdvancedButtonClickable() const {
    // From kStateConnection to kStatePartySlot inclusive the button is off, whatever the step.
    if (m_nEngineState >= kStateConnection && m_nEngineState <= kStatePartySlot) return false;
    return m_nCurrentStep == kStepGender || m_nCurrentStep == kStepComplete;
}

void CScreenCreateChar::ClearGenderAndPortrait(CGameSprite& creature) {
    SetChosen(creature, &CObjectSpecifier::m_gender, 0);
    UISetChargenText("portrait", "");
}

void CScreenCreateChar::OnMenuButtonClick() {
    CGameSprite* creature = Character();
    if (creature == nullptr) return;
    switch (m_nCurrentStep) {
    case kStepGender:
        ClearGenderAndPortrait(*creature);
        UIPushMenu(GetStepMenuName(kStepGender));
        break;
    case kStepRace:
        // The old race is cleared first, so the table is rebuilt and the menu opened with no race
        // chosen.
        ClearRace(*creature);
        UpdateRaceTable();
        UIPushMenu(GetStepMenuName(kStepRace));
        break;
    case kStepClass:
        // The class, alignment and abilities tables are rebuilt from the creature before their
        // menus are pushed, because earlier choices decide what they offer.
        UpdateClassTable(*creature);
        UIPushMenu(GetStepMenuName(m_nCurrentStep));
        break;
    case kStepAlignment:
        UpdateAlignmentTable(*creature);
        UIPushMenu(GetStepMenuName(m_nCurrentStep));
        break;
    case kStepAbilities:
        UpdateAbilitiesTable(*creature);
        UIPushMenu(GetStepMenuName(m_nCurrentStep));
        break;
    case kStepColors:
    case kStepName: UIPushMenu(GetStepMenuName(m_nCurrentStep)); break;
    case kStepSkills:
        UpdateProficiencyTable(*creature);
        // No menu is pushed here: the call picks between two steps, changes m_nCurrentStep and
        // pushes the matching menu itself.
        OnSkillsButtonClick(*creature);
        break;
    case kStepDualClass:
        // Drops whatever an earlier visit left behind. The ordinary class menu is reused, and
        // OnClassSelectButtonClick tells the two uses apart by m_nCurrentStep.
        m_nDualClassNewClass = 0;
        m_nDualClassNewKit = 0;
        m_dwDualClassSpellMask = 0;
        UpdateDualClassTable(*creature);
        UIPushMenu(GetStepMenuName(kStepClass));
        break;
    case kStepDualClassProficiencies:
        UpdateProficiencyTable(*creature);
        UIPushMenu(GetStepMenuName(kStepDualClassProficiencies));
        break;
    default: SDL_Log("You should probably handle this: %d", m_nCurrentStep); break;
    }
}

void CScreenCreateChar::ResetThiefSkills(CGameSprite& creature) {
    const CVelGame* game = Game();
    if (game == nullptr) return;
    const CRuleBook& rules = game->GetRuleBook();
    CCreatureBaseStats& stats = creature.m_storedStats;
    for (const SThiefSkill& skill : kThiefSkillFields) {
        // The base depends on race and dexterity, so skills set before either changes are stale
        // until this runs again.
        const int32_t base = rules.GetThiefSkillBase(skill.m_szName, creature.m_objectSpecifier.m_race, stats.m_nDEX);
        // The factor is a percentage, with 100 leaving the base as it is.
        const int32_t factor = rules.GetThiefSkillClassBonus(creature, CTextString(skill.m_szName), 0);
        // A negative base would wrap round to a high skill in the byte.
        const double value = double(base) * factor / 100.0;
        // The cast drops the fraction and the clamp fits the result to a byte: base 15 with factor
        // 150 gives 22.5, stored as 22, and base 200 with factor 150 gives 300, stored as 255.
        stats.*skill.m_pField = uint8_t(std::clamp(int32_t(value), 0, 255));
    }
}

void CScreenCreateChar::OnSkillsButtonClick(CGameSprite& creature) {
    const CVelGame* game = Game();
    if (game == nullptr) return;
    const bool expansion = game->m_bExpansionActive != 0;
    const bool importedLater = m_importedCharacter.m_nImportKind >= 0x20;
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    const bool session = network != nullptr && network->IsSessionActive();
    // Skills of an import of kind 0x20 or above are kept outside a session. In a session they are
    // kept only while the lowest bit of the import setting is clear.
    const bool keepSkills = importedLater && (!session || (game->m_multiplayerSettings.m_nImportSetting & 1) == 0);
    if (!keepSkills) {
        ResetThiefSkills(creature);
        const int64_t xp = creature.m_storedStats.m_nXP;
        // The threshold is m_nStartXP without the expansion and m_nStartMPXP with it. If
        // m_nStartXP is 1000 and there is no expansion, a character with 1000 experience goes to
        // proficiencies, while one with 999 goes on to the level-up test below. Mode 2 with the
        // expansion does not take this path.
        if ((xp >= game->m_nStartXP && !expansion) || (g_nEngineMode != 2 && expansion && xp >= game->m_nStartMPXP)) {
            m_nCurrentStep = kStepProficiencies;
            ComputeSkillAndProficiencyPoints(creature);
            UpdateProficiencyTable(creature);
            UIPushMenu(GetStepMenuName(kStepProficiencies));
            return;
        }
    }
    const bool startingExperience = game->m_nStartXP != 0 || (g_nEngineMode == 2 && expansion && game->m_nStartMPXP != 0);
    // A character with an imported second class does not qualify through starting experience
    // alone, but an import of kind 0x20 or above qualifies regardless.
    if ((startingExperience && m_importedCharacter.m_nImportedSecondClass == 0) || importedLater) {
        RegrantClassAbilities(creature);
        GrantStartingExperience(creature, uint32_t(expansion ? game->m_nStartMPXP : game->m_nStartXP));
        // The step is set before the level-up is prepared, and the menu is pushed last so that it
        // opens on finished data.
        m_nCurrentStep = kStepLevelUp;
        PrepareLevelUp(creature);
        UpdateProficiencyTable(creature);
        UIPushMenu(GetStepMenuName(kStepLevelUp));
    }
}

void CScreenCreateChar::OnMainBackButtonClick() {
    CGameSprite* creature = Character();
    if (creature == nullptr) return;
    CObjectSpecifier& specifier = creature->m_objectSpecifier;
    switch (m_nCurrentStep) {
    case kStepGender: OnMainCancelButtonClick(); break;
    case kStepRace:
        ClearGenderAndPortrait(*creature);
        m_nCurrentStep = kStepGender;
        break;
    case kStepClass:
        // From here to the abilities case, Back clears the choice of the step it returns to, so
        // that step begins unset.
        specifier.m_race = 0;
        m_nCurrentStep = kStepRace;
        break;
    case kStepAlignment:
        specifier.m_class = 0;
        // A kit belongs to a class, so it is cleared together with the class.
        SetCharacterKit(*creature, 0);
        m_nCurrentStep = kStepClass;
        break;
    case kStepAbilities:
        specifier.m_alignment = 0;
        m_nCurrentStep = kStepAlignment;
        break;
    case kStepSkills:
    case kStepColors:
        // Values of -1 replace the stored abilities and extra points, so none of them outlive the
        // return to the abilities step. Skills and colours share this case, so going back from
        // colours passes over the skills step.
        std::fill(std::begin(m_abStoredAbilities), std::end(m_abStoredAbilities), int8_t(-1));
        m_nStoredExtraPoints = -1;
        m_nCurrentStep = kStepAbilities;
        break;
    case kStepName: m_nCurrentStep = kStepColors; break;
    case kStepComplete:
        // The name edit shows the name given.
        UISetScriptText("charNameEdit", creature->m_name.c_str());
        m_nCurrentStep = kStepName;
        break;
    default: SDL_Log("You probably want to handle this case: %d", m_nCurrentStep); return;
    }
    // The creature is fetched again because cancelling at the gender step may have removed it,
    // which would leave the earlier pointer dangling.
    if (CGameSprite* refreshed = Character()) UpdateInformation(*refreshed);
}

void CScreenCreateChar::OnMainCancelButtonClick() {
    if (Character() == nullptr) return;
    // At the first step there is no progress to start over from, so Cancel leaves through the
    // preroll handler instead.
    if (m_nCurrentStep <= kStepGender) {
        OnPrerollCancelButtonClick();
        return;
    }
    FreeSavedBuffers();
    // The old creature and its import data go before a new one starts in the same slot and state,
    // so nothing carries over. The creature must then be looked up again, as the old pointer is no
    // longer valid.
    DestroyCharacter();
    m_importedCharacter.Reset();
    StartNewCharacter(m_nCharacterSlot, m_nEngineState);
    if (CGameSprite* creature = Character()) UpdateInformation(*creature);
}

void CScreenCreateChar::OnAdvancedButtonClick() {
    if (Character() == nullptr) return;
    // Set before the branch, so that both accepting and abandoning the character run in the party
    // slot state.
    m_nEngineState = kStatePartySlot;
    if (m_nCurrentStep == kStepComplete) {
        AcceptCharacter(-1);
        return;
    }
    AbandonCharacterRun();
    if (g_pVastelHollin != nullptr && g_pVastelHollin->GetEngineCreateParty() != nullptr)
        SelectEngine(g_pVastelHollin->GetEngineCreateParty());
}

// ---- the selection handlers ----

void CScreenCreateChar::OnGenderSelectButtonClick(int gender) {
    CGameSprite* creature = Character();
    if (creature == nullptr) return;
    const uint8_t value = uint8_t(gender);
    // A click on the gender already chosen clears it: with 1 set, clicking 1 gives 0 and clicking
    // 2 gives 2.
    SetChosen(*creature, &CObjectSpecifier::m_gender, creature->m_objectSpecifier.m_gender == value ? 0 : value);
    creature->m_storedStats.m_nSex = value;
    if ((gender == 1 || gender == 2) && g_pVastelHollin != nullptr) {
        // The tokens are replaced along with the selected string table, so that texts fetched
        // afterwards address the character by the new gender.
        CStringTable& strings = g_pVastelHollin->GetStringTable();
        for (const SGenderToken& token : kGenderTokens)
            strings.GetTokens().GetOrAdd(token.m_szName) = FetchString(gender == 1 ? token.m_nMale : token.m_nFemale);
        strings.SetSelectedTable(gender == 2 ? 1 : 0);
    }
    // Any other gender has no help text: -1 as an unsigned 32-bit number.
    const double help = gender == 1 ? kMaleGenderHelp : gender == 2 ? kFemaleGenderHelp : double(uint32_t(-1));
    UISetScriptReal("createCharGenderHelp", help);
}

// Writes the live and the stored specifier together, so that neither keeps an older choice.
void CScreenCreateChar::SetChosen(CGameSprite& creature, uint8_t CObjectSpecifier::*field, uint8_t value) {
    creature.m_objectSpecifier.*field = value;
    creature.m_storedSpecifier.*field = value;
}

void CScreenCreateChar::OnRaceSelectButtonClick(int race) {
    if (CGameSprite* creature = Character()) SetChosen(*creature, &CObjectSpecifier::m_race, uint8_t(race));
}

void CScreenCreateChar::OnClassSelectButtonClick(int classId) {
    CGameSprite* creature = Character();
    if (creature == nullptr) return;
    // While creating, the class goes straight into the creature. For a dual class it is only noted
    // in the members and the creature stays unchanged; at other steps the click has no effect.
    if (m_nCurrentStep == kStepClass) {
        // Taken as a live kit value, 0x40000000 would make a fighter a barbarian.
        SetCharacterKit(*creature, SwapKitHalves(kStoredClassOwnKit));
        SetChosen(*creature, &CObjectSpecifier::m_class, uint8_t(classId));
    } else if (m_nCurrentStep == kStepDualClass) {
        m_nDualClassNewClass = classId;
        m_nDualClassNewKit = kNoKit;
    }
}

void CScreenCreateChar::OnKitSelectButtonClick(int index) {
    CGameSprite* creature = Character();
    if (creature == nullptr) return;
    uint32_t kit = kNoKit;
    // Index 0 or below means no kit; a higher index is used directly as a row of the kit list.
    if (index > 0) {
        const CVelGame* game = Game();
        if (game == nullptr) return;
        // A row past the table, or a table too narrow, gives the default cell.
        const CTextString cell = game->GetRuleBook().m_tabKitList.GetAtIndex(kKitValueColumn, index);
        // The %x format reads hexadecimal with or without the prefix, so both 0x4001 and 4001 give
        // 16385.
        unsigned int value = 0;
        // A cell that holds no number leaves the character without a kit rather than with an
        // arbitrary one.
        kit = std::sscanf(cell.c_str(), "%x", &value) == 1 ? uint32_t(value) : kNoKit;
    }
    SetCharacterKit(*creature, kit);
}

void CScreenCreateChar::OnAlignmentSelectButtonClick(int alignment) {
    if (CGameSprite* creature = Character()) SetChosen(*creature, &CObjectSpecifier::m_alignment, uint8_t(alignment));
}

void CScreenCreateChar::OnRacialEnemySelectButtonClick(int race) {
    // Goes only into the stored statistics, as the hated race is not part of the specifier that
    // SetChosen writes.
    if (CGameSprite* creature = Character()) creature->m_storedStats.m_nHatedRace = uint8_t(race);
}
