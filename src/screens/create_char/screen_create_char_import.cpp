// Importing characters into character generation: from a character file of the user folder or
// from the party of a saved game, brought into line with the campaign's start values; the list of
// character files the import offers.
#include <SDL_log.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "core/settings/options_store.h"
#include "core/types/text_string_list.h"
#include "creature/game_sprite.h"
#include "game/saves/previous_game_import.h"
#include "game/vel_game.h"
#include "net/multiplayer_network.h"
#include "platform/engine_log.h"
#include "resources/catalog/resource_catalog.h"
#include "rules/creature_stats.h"
#include "rules/rule_book.h"
#include "screens/create_char/screen_create_char.h"
#include "screens/create_char/screen_create_party.h"
#include "screens/front_end/screen_load.h"
#include "screens/front_end/screen_multi_player.h"
#include "ui/menus/menu_stack.h"
#include "ui/script_calls/chargen_script_calls.h"
#include "ui/script_calls/ui_script_file.h"
#include "ui/script_calls/world_script_calls.h"

namespace {

// Brings characters from files or from a saved party into character generation. m_nImportState
// names the source: 0 lists character files, 1, 3 and 4 lead to the load screen, and 2 lists the
// party held in m_pPreviousGame. FillImportList acts on that state and fills m_pImportFiles, into
// which m_nImportSelection is a zero-based index. A picked name goes to ImportCharacterFile, which
// loads the creature, classifies it, limits its experience, reworks what its version needs and
// sets the step to go on from. OnImportDone then drops the list and opens that next step.
constexpr uint32_t kImportChoiceText = 0xF00178;
// Bits 3 to 8. ConvertDualClassFlags clears them as a group once the original class has been read
// from them.
constexpr uint32_t kImportedDualClassBits = 0x1F8;
constexpr uint32_t kFallenPaladin = 0x200;
constexpr uint32_t kFallenRanger = 0x400;
constexpr uint32_t kSchoolBits = 0x3FC0;
// The first of seven consecutive statistics, read as 36 to 42 for the file list.
constexpr int32_t kImportStatStrength = 36;
constexpr int kImportStepSkills = 9;
constexpr int kImportStepLooks = 15;
// The import mask of the multiplayer settings.
constexpr uint8_t kImportStatistics = 1;
constexpr uint8_t kImportExperience = 2;
constexpr uint8_t kImportItems = 4;

// The single classes a class is made of; a single class is its own only component.
std::vector<int> ImportedClassComponents(int classId) {
    // The number of entries matters as well as their values: the classification divides the
    // experience by it, so class 10 gives each component a third.
    switch (classId) {
    case 7: return {2, 1};
    case 8: return {2, 3};
    case 9: return {2, 4};
    case 10: return {2, 1, 4};
    case 13: return {1, 4};
    case 14: return {3, 1};
    case 15: return {3, 4};
    case 16: return {2, 11};
    case 17: return {2, 1, 3};
    case 18: return {3, 12};
    default: return {classId};
    }
}

// The original class the dual-class bits name for a two-class code: the bit of the named class,
// else the other class; 0 when the code has no such pair.
struct SImportedDualClassBits {
    int m_nClass;
    uint32_t m_nBit;
    int m_nNamed;
    int m_nOther;
};
// Reading the first row: class 7 with bit 0x10 began as class 1; without that bit, but with the
// flag of class 2, it began as class 2.
constexpr SImportedDualClassBits kImportedDualClassOrigins[] = {
    {7, 0x10, 1, 2},  {8, 0x20, 3, 2},  {9, 0x40, 4, 2},  {13, 0x40, 4, 1},
    {14, 0x20, 3, 1}, {15, 0x40, 4, 3}, {16, 0x80, 11, 2}, {18, 0x100, 12, 3},
};

// Two different components mean a dual class; equal ones are treated as not dual.
bool IsImportedDualClass(const CGameSprite& creature) {
    int first = 0, second = 0;
    creature.m_objectSpecifier.GetClassComponents(first, second);
    return first != second;
}

// Reads the active statistics, so RefreshState should come first after a load, as
// ImportCharacterFile does it.
uint8_t ImportedLevelOf(const CGameSprite& creature, int component) {
    const CCreatureStats& stats = creature.GetActiveStats();
    return stats.GetClassLevel(creature.m_objectSpecifier.m_class, component);
}

// A null list gives no names, which lets the script table be emptied in the same way as it is
// filled.
std::vector<CTextString> ImportListTexts(const CTextStringList* list) {
    std::vector<CTextString> names;
    if (list != nullptr)
        for (CTextStringList::Position p = list->GetHeadPosition(); p != nullptr;) names.push_back(list->GetNext(p));
    return names;
}

CTextString ImportedClassTitle(const CRuleBook& rules, const CGameSprite& creature) {
    CTextString title;
    rules.GetClassTitleMixed(creature.m_objectSpecifier.m_class, creature.GetKit(), creature.m_storedStats.m_nFlags,
                             title, &creature);
    return title;
}

}  // namespace

// Mode 2 goes straight to the list of character files. Otherwise a popup asks for the source, and
// its buttons call the two handlers below through the script.
void CScreenCreateChar::OnImportCharacterButtonClick() {
    if (g_nEngineMode == 2) {
        m_nImportState = 0;
        m_nCurrentStep = kStepImport;
        FillImportList();
        UIPushMenu("CHARGEN_IMPORT");
        return;
    }
    const CVelGame* game = Game();
    // The saved-game button is offered in mode 1, with the expansion active, or when campaign
    // flags or a set campaign exist.
    const bool fromSave = g_nEngineMode == 1 || (game != nullptr && (game->m_bExpansionActive != 0 ||
                                                                      game->m_nCampaignFlags != 0 ||
                                                                      game->m_bCampaignSet != 0));
    char text[512];
    if (fromSave)
        std::snprintf(text, sizeof text,
                      "popup3Button(%d, 'CANCEL_BUTTON', function() Velmora_PopMenu('POPUP_THREEBUTTON') end, "
                      "'CHARACTER_FILE_BUTTON', function() createCharScreen:OnImportCharacterFileButtonClick() end, "
                      "'SAVED_GAME_BUTTON', function() createCharScreen:OnImportSaveButtonClick() end)",
                      int(kImportChoiceText));
    else
        std::snprintf(text, sizeof text,
                      "popup2Button(%d, 'CHARACTER_FILE_BUTTON', function() "
                      "createCharScreen:OnImportCharacterFileButtonClick() end, 'CANCEL_BUTTON', function() "
                      "Velmora_PopMenu('POPUP_THREEBUTTON') end)",
                      int(kImportChoiceText));
    UIRunScriptText(text);
}

void CScreenCreateChar::OnImportCharacterFileButtonClick() {
    // State 0 makes a later pick load through the game's character files instead of the party of a
    // previous save.
    m_nImportState = 0;
    BuildCharacterFileList();
    UIPushMenu("CHARACTER_SELECT");
}

void CScreenCreateChar::OnImportSaveButtonClick() {
    m_nCurrentStep = kStepImport;
    // States 1 and 4 both open the load screen in FillImportList; state 3 does too, and is turned
    // into 1 there.
    m_nImportState = m_nEngineState == kStatePartySlot || m_nEngineState == kStateMultiplayerSlot ? 4 : 1;
    FillImportList();
    // The load screen's activation has pushed it already; a second copy would outlive the screen.
    if (!UIIsMenuOnStack("LOAD")) UIPushMenu("LOAD");
}

// Lists names for states 0 and 2 and hands over to the load screen for 1, 3 and 4. An unknown
// state changes nothing.
void CScreenCreateChar::FillImportList() {
    CVelGame* game = Game();
    switch (m_nImportState) {
    case 0:
        m_pImportFiles = game != nullptr ? game->GetCharacterResourceList() : std::make_unique<CTextStringList>(10);
        // Trial-loads the names and drops those that give no creature, so the list offers only
        // what can be imported.
        KeepImportableFiles(false, nullptr);
        break;
    case 1:
    case 3:
    case 4:
        if (CScreenLoad* load = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineLoad() : nullptr) {
            load->StartLoad(m_nEngineState == kStateImport ? 5 : 4);
            SelectEngine(load);
        }
        if (m_nImportState == 3) m_nImportState = 1;
        // No names exist yet. ImportFromSavedGame sets state 2 after reading the save and calls
        // this again to list them.
        return;
    case 2:
        m_pImportFiles = m_pPreviousGame != nullptr ? m_pPreviousGame->GetPreviousGameCharacters(false) : nullptr;
        // A party of no names shows an empty list, not the names of an earlier one.
        if (m_pImportFiles == nullptr) m_pImportFiles = std::make_unique<CTextStringList>(10);
        KeepImportableFiles(true, nullptr);
        break;
    default: return;
    }
    // A new list makes the old index meaningless; -1 keeps OnImportDone from loading anything
    // until a row is chosen.
    m_nImportSelection = -1;
    PushStringListGlobal("list_GUICG_20_2");
}

void CScreenCreateChar::PushStringListGlobal(const char* name) {
    UISetScriptTextList(name, ImportListTexts(m_pImportFiles.get()));
}

void CScreenCreateChar::ImportFromSavedGame(const CTextString& name) {
    // Loaded into a local first, so a save that can't be read leaves the earlier m_pPreviousGame
    // in place.
    auto previous = std::make_unique<CPreviousGameImport>();
    if (!previous->Load(name.c_str())) {
        EngineLog("import: the party of \"%s\" can't be read", name.c_str());
        return;
    }
    m_pPreviousGame = std::move(previous);
    const CVelGame* game = Game();
    const bool namedCampaign = game != nullptr && game->m_bCampaignSet != 0 && !game->m_sCampaign.IsEmpty();
    // In the import state a named campaign or campaign flags take the party as a whole; otherwise
    // the player chooses one character from its names.
    if (m_nEngineState == kStateImport && game != nullptr && (namedCampaign || game->m_nCampaignFlags != 0)) {
        ImportWholeParty();
        return;
    }
    m_nImportState = 2;
    FillImportList();
    UIPushMenu("CHARGEN_IMPORT");
}

// Replaces the character under creation with the whole previous party. The party screen or the
// lobby takes it, depending on the engine state; other states are logged and leave the party
// unplaced.
void CScreenCreateChar::ImportWholeParty() {
    DestroyCharacter();
    CVelGame* game = Game();
    CScreenCreateParty* party = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineCreateParty() : nullptr;
    if (game == nullptr || party == nullptr || m_pPreviousGame == nullptr) return;
    switch (m_nEngineState) {
    case kStatePartySlot:
    case kStateNewGame:
    case kStateImport:
        SelectEngine(party);
        party->ImportPreviousParty(*m_pPreviousGame);
        // The import state has no further choices to make, so the party screen is confirmed at
        // once.
        if (m_nEngineState == kStateImport) party->OnDoneButtonClick();
        break;
    case kStateMultiplayerSlot:
        // The lobby takes the party as it stands; its own start places it later.
        if (CScreenMultiPlayer* lobby = g_pVastelHollin->GetEngineMultiPlayer()) {
            lobby->UpdateChatViewed(1);
            SelectEngine(lobby);
            lobby->ApplyImportedParty(*m_pPreviousGame);
        }
        return;
    default:
        SDL_Log("import: engine state %d takes no whole party", m_nEngineState);
        return;
    }
    // The slots are rebuilt before the party is placed, and the world of a named campaign starts
    // last, when the party is in position.
    game->RebuildPartySlots();
    game->PlacePartyAtStart(false);
    if (game->m_bCampaignSet != 0 && !game->m_sCampaign.IsEmpty()) game->StartNewGameWorld(game->m_sCampaign);
}

// Loads the character as soon as it is picked, so its name and summary can be shown.
// ImportCharacterFile destroys the previous pick first.
void CScreenCreateChar::OnPrerollCharacterPick(int index) {
    if (m_pImportFiles == nullptr || index < 0 || index >= m_pImportFiles->GetCount()) return;
    // Only a name of the screen's own list reaches the file layer.
    m_sLastImportFile = m_pImportFiles->GetAt(m_pImportFiles->FindIndex(index));
    ImportCharacterFile(m_sLastImportFile);
    CGameSprite* creature = Character();
    if (creature == nullptr) return;
    // Reached only with a loaded creature; a failed load leaves the earlier index.
    m_nImportSelection = index;
    UISetChargenText("name", creature->GetName().c_str());
    RefreshSummary(*creature);
}

// Returns 0x10 or 0x11, which ClampImportedExperience later reads as a limit of m_nStartXP or
// m_nStartXPCap. Experience above the start value can still give 0x10 when the levels already
// gained fit within it and the surplus is merely waiting to become a level.
int CScreenCreateChar::ClassifyImportedCharacter(CGameSprite& creature) const {
    const CVelGame* game = Game();
    if (game == nullptr) return 0x11;
    const CRuleBook& rules = game->GetRuleBook();
    const int64_t startXP = game->m_nStartXP;
    const int64_t experience = creature.m_storedStats.m_nXP;
    const int classId = creature.m_objectSpecifier.m_class;
    if (!IsImportedDualClass(creature)) {
        if (experience <= startXP) return 0x10;
        const std::vector<int> components = ImportedClassComponents(classId);
        // A creature of several classes splits its experience evenly: 90000 over three components
        // is 30000 each.
        const int64_t share = experience / int64_t(components.size());
        int64_t needed = 0;
        bool shareAhead = false;
        for (int component : components) {
            const uint8_t level = ImportedLevelOf(creature, component);
            // A negative table result counts as nothing, so it can't lower the sum of the other
            // components.
            needed += std::max(rules.GetExperienceForLevel(component, level), 0);
            if (share > rules.GetExperienceForLevel(component, uint8_t(level + 1))) shareAhead = true;
        }
        // With a start value of 100, two components whose levels need 30 and 40 make 70.
        // Experience of 160 gives shares of 80; if one component's next level needs 75, that share
        // is ahead and the result is 0x10.
        return needed <= startXP && shareAhead ? 0x10 : 0x11;
    }
    int current = 0, earlier = 0;
    creature.m_objectSpecifier.GetClassComponents(current, earlier);
    const uint8_t currentLevel = ImportedLevelOf(creature, current);
    // The stored experience is taken as the current class's alone, so the earlier class's part is
    // worked out from its level and added.
    const int64_t earlierXP = std::max(rules.GetExperienceForLevel(earlier, ImportedLevelOf(creature, earlier)), 0);
    const int64_t currentXP = std::max(rules.GetExperienceForLevel(current, currentLevel), 0);
    const int64_t nextXP = rules.GetExperienceForLevel(current, uint8_t(currentLevel + 1));
    if (earlierXP + experience <= startXP) return 0x10;
    if (earlierXP + currentXP <= startXP && nextXP < experience) return 0x10;
    return 0x11;
}

// Turns a dual-class code back into the class the character began with. Class 7 with bit 0x10
// becomes class 1. A class outside the table, or one whose bits match neither entry, keeps its
// code, but the bits are cleared all the same.
void CScreenCreateChar::ConvertDualClassFlags(CGameSprite& creature) {
    uint32_t& flags = creature.m_storedStats.m_nFlags;
    if ((flags & kImportedDualClassBits) == 0) return;
    const int classId = creature.m_objectSpecifier.m_class;
    for (const SImportedDualClassBits& origin : kImportedDualClassOrigins) {
        if (origin.m_nClass != classId) continue;
        const int original = (flags & origin.m_nBit) != 0 ? origin.m_nNamed
                             : (flags & GetDualClassFlag(origin.m_nOther)) != 0 ? origin.m_nOther
                                                                               : 0;
        if (original != 0) SetChosen(creature, &CObjectSpecifier::m_class, uint8_t(original));
        break;
    }
    flags &= ~kImportedDualClassBits;
}

// The experience the earlier class's level stands for, or 0 for a creature that isn't dual-class,
// so callers can add it without a test.
uint32_t CScreenCreateChar::GetFirstClassExperience(const CGameSprite& creature) const {
    const CVelGame* game = Game();
    if (game == nullptr || !IsImportedDualClass(creature)) return 0;
    int current = 0, earlier = 0;
    creature.m_objectSpecifier.GetClassComponents(current, earlier);
    return uint32_t(std::max(game->GetRuleBook().GetExperienceForLevel(earlier, ImportedLevelOf(creature, earlier)), 0));
}

// Sets the stored experience by m_nImportKind, which must be assigned before the call. Kinds 0x10
// and 0x11 only lower it; the others also raise it to the start value.
void CScreenCreateChar::ClampImportedExperience(CGameSprite& creature) {
    const CVelGame* game = Game();
    if (game == nullptr) return;
    // Signed 64-bit values keep the sums and differences below from wrapping before the final
    // clamp.
    const int64_t startXP = game->m_nStartXP, startXPCap = game->m_nStartXPCap;
    const int64_t startMPXPCap = game->m_nStartMPXPCap;
    const int64_t experience = creature.m_storedStats.m_nXP;
    int64_t first = GetFirstClassExperience(creature);
    int64_t result = experience;
    switch (m_importedCharacter.m_nImportKind) {
    case 0x10:
    case 0x11: {
        const int64_t cap = m_importedCharacter.m_nImportKind == 0x10 ? startXP : startXPCap;
        // The earlier class uses up part of the limit. With a limit of 100, 30 for the first class
        // and 90 stored, the result is min(90, 70) = 70; a first class at or above the limit
        // leaves 0.
        result = std::min(experience, cap - std::min(first, cap));
        break;
    }
    case 0x20: {
        first = std::min(first, startMPXPCap);
        const int64_t allowed = startXPCap - first;
        // Here the two classes together must reach the start value. With a start of 50, a cap of
        // 200, 30 for the first class and 10 stored, allowed is 170 and the result max(20, 10) =
        // 20, so 30 + 20 makes 50.
        result = first < startXP ? std::max(startXP - first, std::min(experience, allowed))
                                 : std::max(startXP, std::min(experience, allowed));
        break;
    }
    // The start value is applied last, so it wins even over a smaller cap.
    default: result = std::max(startXP, std::min(experience, startMPXPCap)); break;
    }
    // Clamped before the cast, since a negative value would become a huge unsigned one.
    creature.m_storedStats.m_nXP = uint32_t(std::clamp<int64_t>(result, 0, UINT32_MAX));
    // The derived copy is set as well, so both agree without waiting for a refresh.
    if (creature.m_derivedStats != nullptr) creature.m_derivedStats->m_nExperience = creature.m_storedStats.m_nXP;
}

// Loads one character and prepares it for the remaining steps. The current character is destroyed
// first, so a failed load leaves none. The order counts: refresh, classify, limit the experience,
// apply the session's import mask, then the work that depends on the version.
void CScreenCreateChar::ImportCharacterFile(const CTextString& name) {
    DestroyCharacter();
    m_importedCharacter.m_bFirstClassOutranks = 0;
    CVelGame* game = Game();
    if (game == nullptr) return;

    int32_t id = 0;
    uint8_t version = 0;
    // The version decides most of what follows: a previous party brings it from its save, a
    // character file reports it through the reference argument.
    if (m_nImportState == 2) {
        id = m_pPreviousGame != nullptr ? m_pPreviousGame->ImportCharacterByName(name) : -1;
        version = m_pPreviousGame != nullptr ? m_pPreviousGame->m_nVersionCode : 0;
    } else {
        id = game->ImportCharacter(name, version, uint8_t(std::clamp(m_nCharacterSlot, 0, 255)));
    }
    CGameSprite* creature = id > 0 ? FindCreatureById(id) : nullptr;
    if (creature == nullptr) return;
    m_nCharacterId = id;
    m_nImportedFileVersion = version;
    // Classification reads levels from the active statistics, so they are refreshed before it.
    creature->RefreshState();
    const bool expansion = game->m_bExpansionActive != 0;

    // Versions below 0x12, and 0x20 with the expansion, go on from the skills; the rest go to the
    // looks.
    int step = version < 0x12 || (version == 0x20 && expansion) ? kImportStepSkills : kImportStepLooks;
    uint8_t kind = 0x21;
    if (version < 0x20) {
        kind = uint8_t(ClassifyImportedCharacter(*creature));
    } else if (version == 0x20) {
        kind = 0x20;
        // Both classes' experience together beyond the multiplayer cap moves a 0x20 import to kind
        // 0x21, which cuts the stored value to that cap and skips the skills.
        if (int64_t(creature->m_storedStats.m_nXP) + GetFirstClassExperience(*creature) > game->m_nStartMPXPCap) {
            kind = 0x21;
            step = kImportStepLooks;
        }
    }
    m_importedCharacter.m_nImportKind = kind;
    ClampImportedExperience(*creature);
    if (expansion) {
        // What is still missing up to m_nStartMPXP, taken after the clamp above: 100 with 70
        // stored gives 30, and a surplus gives 0.
        m_nExpansionTransferNumber = std::max(game->m_nStartMPXP - int32_t(creature->m_storedStats.m_nXP), 0);
        m_bExpansionTransfer = 1;
    }

    const bool session = g_pHollin != nullptr && g_pHollin->GetNetwork().IsSessionActive();
    // Outside a session all three bits are set (1 + 2 + 4), so neither branch below runs.
    const uint8_t mask = session ? game->m_multiplayerSettings.m_nImportSetting : 7;
    if ((mask & kImportStatistics) != 0) {
        if ((mask & kImportExperience) == 0) {
            // Statistics without experience: the character is rebuilt as a new one. The dual-class
            // code is turned back first, so that ApplyClass works on the original class.
            StripItemsAndGold(*creature);
            ResetThiefSkills(*creature);
            ConvertDualClassFlags(*creature);
            InitNewCharacter(*creature);
            // The class's application rolls the scores afresh; the statistics are what is imported.
            CCreatureBaseStats& kept = creature->m_storedStats;
            const uint8_t scores[7] = {kept.m_nSTR, kept.m_nSTRExtra, kept.m_nINT, kept.m_nWIS,
                                       kept.m_nDEX, kept.m_nCON,      kept.m_nCHR};
            ApplyClass(*creature);
            kept.m_nSTR = scores[0], kept.m_nSTRExtra = scores[1], kept.m_nINT = scores[2], kept.m_nWIS = scores[3];
            kept.m_nDEX = scores[4], kept.m_nCON = scores[5], kept.m_nCHR = scores[6];
            ApplyAbilities(*creature);
            // The thief skills were reset above, so they have to be chosen again whatever the
            // version said.
            step = kImportStepSkills;
        } else if ((mask & kImportItems) == 0) {
            FinishClassChoices(*creature);
        }
    }

    m_nCurrentStep = m_nFirstStep = step;
    CCreatureBaseStats& s = creature->m_storedStats;
    m_importedCharacter.m_nMaxHitPoints = s.m_nMaxHitPoints;
    // Keeps the hit points as loaded, because the next line heals the character to its maximum.
    m_importedCharacter.m_nSecondValue = s.m_nHitPoints;
    s.m_nHitPoints = s.m_nMaxHitPoints;

    // Variables come along only with a member of a previous party; a plain character file has none
    // to bring.
    if (m_pPreviousGame != nullptr && m_nImportState == 2)
        m_pPreviousGame->ImportPreviousGameVariables(*game, g_nEngineMode != 1);

    int current = 0, earlier = 0;
    creature->m_objectSpecifier.GetClassComponents(current, earlier);
    const bool dual = current != earlier;
    // Versions from 0x20 up keep their proficiencies, levels and skills and return here. The code
    // after this block resets those of older versions.
    if (version >= 0x20) {
        if (dual) {
            m_importedCharacter.m_nImportedSecondClass = uint8_t(current);
            m_importedCharacter.m_nKit = creature->GetKit();
            m_importedCharacter.m_bFirstClassOutranks = ImportedLevelOf(*creature, earlier) > ImportedLevelOf(*creature, current);
        }
        FinishClassChoices(*creature);
        // The class choices end at the colours; the import continues where its version says.
        m_nCurrentStep = m_nFirstStep = step;
        return;
    }

    // Clears both proficiency values of the first 32 table rows at most.
    for (int row = 0; row < 32 && row < game->GetRuleBook().m_tabWeapProf.GetRowCount(); ++row) {
        const int32_t proficiency = game->GetRuleBook().GetProficiencyId(row);
        creature->SetProficiency(proficiency, 0, 1);
        creature->SetProficiencySecondary(proficiency, 0, 1);
    }
    const int classId = creature->m_objectSpecifier.m_class;
    // The kit as the file stores it, halves swapped.
    const uint32_t storedKit = (s.m_nKit >> 16) | (s.m_nKit << 16);
    // A school bit is looked for in both forms of the kit: 0x00400000 becomes 0x00000040 once
    // swapped, which lies in the mask. Stored and active kit are then reset together so that they
    // don't disagree.
    if ((classId == 1 || current == 1 || earlier == 1) && ((creature->GetKit() | storedKit) & kSchoolBits) != 0) {
        s.m_nKit = kStoredClassOwnKit;
        creature->SetKit(kNoKit);
    }
    if (!dual) {
        // Levels fall to at most 1 while the experience stays: 9, 7, 0 becomes 1, 1, 0. A dual
        // class keeps its levels, since they tell its two classes apart in rank.
        s.m_nLevel1 = std::min<uint8_t>(s.m_nLevel1, 1);
        s.m_nLevel2 = std::min<uint8_t>(s.m_nLevel2, 1);
        s.m_nLevel3 = std::min<uint8_t>(s.m_nLevel3, 1);
        m_importedCharacter.m_nImportedSecondClass = 0;
        m_importedCharacter.m_nKit = kNoKit;
    } else {
        m_importedCharacter.m_nKit = creature->GetKit();
        m_importedCharacter.m_nImportedSecondClass = uint8_t(current);
        m_importedCharacter.m_bFirstClassOutranks = ImportedLevelOf(*creature, earlier) > ImportedLevelOf(*creature, current);
        RegrantClassAbilities(*creature);
    }
    // The fallen-ranger flag is tested first, so a class 2 character with both flags becomes 12,
    // not 6.
    if ((s.m_nFlags & kFallenRanger) != 0 && (classId == 2 || classId == 8))
        SetChosen(*creature, &CObjectSpecifier::m_class, 12);
    else if ((s.m_nFlags & kFallenPaladin) != 0 && classId == 2)
        SetChosen(*creature, &CObjectSpecifier::m_class, 6);
    s.m_nPickPockets = s.m_nLockPicking = s.m_nFindTraps = s.m_nMoveSilently = 0;
    s.m_nHideInShadows = s.m_nDetectIllusion = s.m_nSetTraps = 0;
    // The skills were zeroed in the stored values alone; marking the effects as changed and
    // refreshing carries this over to the active ones.
    creature->m_bEffectsChanged = 1;
    creature->RefreshState();
}

// Loads the chosen name in states 0 and 2, then leads to the next step. The list is released
// either way, and without a character nothing more happens.
void CScreenCreateChar::OnImportDone() {
    UIPopMenu("CHARGEN_IMPORT");
    if (m_nImportState == 0 || m_nImportState == 2) {
        const CTextStringList::Position p =
            m_pImportFiles != nullptr && m_nImportSelection >= 0 ? m_pImportFiles->FindIndex(m_nImportSelection) : nullptr;
        if (p != nullptr) {
            m_sLastImportFile = m_pImportFiles->GetAt(p);
            ImportCharacterFile(m_sLastImportFile);
        }
    }
    m_pImportFiles.reset();
    CGameSprite* imported = Character();
    if (imported == nullptr) return;
    if (!imported->GetName().IsEmpty()) UISetChargenText("name", imported->GetName().c_str());
    // The import state accepts the character as it is, with no further steps.
    if (m_nEngineState == kStateImport) {
        m_nCurrentStep = kStepComplete;
        AcceptCharacter(-1);
        return;
    }
    CCreatureBaseStats& s = imported->m_storedStats;
    if (m_nImportedFileVersion < 0x20) {
        CTextString large = s.m_resLargePortrait.GetText();
        // A portrait name ending in L is swapped for the one ending in M when that resource
        // exists: "ABCL" becomes "ABCM". Otherwise the stored name stays and is tested as it is
        // below.
        if (!large.IsEmpty() && (large[large.GetLength() - 1] == 'L' || large[large.GetLength() - 1] == 'l')) {
            CTextString small = large.Left(large.GetLength() - 1);
            small += 'M';
            if (dimmResourceExists(small.c_str(), 1)) {
                s.m_resLargePortrait = CResourceName(small.c_str());
                UISetChargenText("portrait", small.c_str());
            }
        }
        if (dimmResourceExists(s.m_resLargePortrait.GetText().c_str(), 1)) {
            m_nCurrentStep = kStepPortrait;
            OpenPortraitStep();
        } else {
            // With no portrait resource to show, the portrait step is passed over.
            OpenImportedKitStep(*imported);
        }
    } else if (const int classId = imported->m_objectSpecifier.m_class; classId == 12 || classId == 18) {
        // Classes 12 and 18 of newer versions still choose a racial enemy before the import goes
        // on.
        m_nCurrentStep = kStepSkills;
        OpenRacialEnemyStep();
    }
    RefreshSummary(*imported);
}

// Imports each name for real to learn whether it can be read, lets visit look at the creature,
// then deletes it. The visitor must copy what it needs, as the reference doesn't outlive the call.
void CScreenCreateChar::KeepImportableFiles(bool fromPreviousGame, const std::function<void(CGameSprite&, int)>& visit) {
    CVelGame* game = Game();
    if (game == nullptr || m_pImportFiles == nullptr) return;
    int index = 0;
    for (CTextStringList::Position p = m_pImportFiles->GetHeadPosition(); p != nullptr;) {
        // GetNext moves p on, so the entry itself is remembered; removing it then leaves p on the
        // following one.
        const CTextStringList::Position here = p;
        const CTextString name = m_pImportFiles->GetNext(p);
        if (name.IsEmpty()) {
            // An empty name stays in the list, so it has to use up an index too.
            ++index;
            continue;
        }
        uint8_t version = 0;
        const int32_t id = fromPreviousGame ? (m_pPreviousGame != nullptr ? m_pPreviousGame->ImportCharacterByName(name) : -1)
                                               : game->ImportCharacter(name, version, CVelGame::kImportSlots);
        CGameSprite* creature = id > 0 ? FindCreatureById(id) : nullptr;
        if (creature == nullptr) {
            // The next name takes this index, so indexes stay positions in the kept list.
            m_pImportFiles->RemoveAt(here);
            continue;
        }
        if (visit) visit(*creature, index);
        creature->RemoveAndDelete();
        ++index;
    }
}

// Lists the readable character files with a name, a description and a portrait each. The files are
// loaded once here, and the entries are built during that same pass.
void CScreenCreateChar::BuildCharacterFileList() {
    CVelGame* game = Game();
    m_pImportFiles = game != nullptr ? game->GetCharacterResourceList() : std::make_unique<CTextStringList>(10);
    m_nImportSelection = -1;
    m_nImportSecond = 0;
    UIChargenList entries;
    if (game != nullptr) {
        const CRuleBook& rules = game->GetRuleBook();
        const bool shortDescription = GetOptionInt("Program Options", "Short Pregen Description", 1) != 0;
        KeepImportableFiles(false, [&](CGameSprite& creature, int index) {
            // The scores are read from the active statistics, which are brought up to date first.
            creature.RefreshState();
            const CCreatureStats& stats = creature.GetActiveStats();
            int score[7] = {};
            for (int k = 0; k < 7; ++k) score[k] = stats.GetStat(kImportStatStrength + k);
            const auto label = [](int32_t reference) { return std::string(FetchString(reference).c_str()); };
            // STR, exceptional strength, INT, WIS, DEX, CON, CHA as the statistics number them.
            const std::string str = label(0xF004BA), dex = label(0xF003B3), con = label(0xF003A1);
            const std::string intelligence = label(0xF00407), wis = label(0xF004DC), cha = label(0xF0038B);
            char line[512];
            // The second strength number is shown only at 18 and above 0: 18 with 50 prints as
            // 18\50, while 17 prints alone. The line goes STR, DEX, CON, INT, WIS, CHA, so the
            // indexes run 0, 4, 5, 2, 3, 6.
            if (score[0] == 18 && score[1] > 0)
                std::snprintf(line, sizeof line, "%s %d\\%d, %s %d, %s %d, %s %d, %s %d, %s %d\n", str.c_str(), score[0],
                              score[1], dex.c_str(), score[4], con.c_str(), score[5], intelligence.c_str(), score[2],
                              wis.c_str(), score[3], cha.c_str(), score[6]);
            else
                std::snprintf(line, sizeof line, "%s %d, %s %d, %s %d, %s %d, %s %d, %s %d\n", str.c_str(), score[0],
                              dex.c_str(), score[4], con.c_str(), score[5], intelligence.c_str(), score[2], wis.c_str(),
                              score[3], cha.c_str(), score[6]);
            const int classId = creature.m_objectSpecifier.m_class;
            const std::string title = ImportedClassTitle(rules, creature).c_str();
            const std::string entryName = std::string(creature.GetName().c_str()) + " - " + title + " - " +
                                          label(GetAlignmentListName(creature.m_objectSpecifier.m_alignment));
            const CTextString classRow = rules.GetClassRowName(classId, creature.GetKit());
            std::string desc = label(CellNumber(rules.m_tabCLASTEXT.GetAt("DESCSTR", classRow)));
            // The short description is the default; with the option at 0 the score line is put in
            // front of the class text.
            if (!shortDescription) desc = line + desc;
            entries.Add();
            // The zero-based position in the kept list, the same numbering OnPrerollCharacterPick
            // checks its index against.
            entries.Number("id", index);
            entries.Text("name", entryName.c_str());
            entries.Text("desc", desc.c_str());
            entries.Text("portrait", creature.m_storedStats.m_resSmallPortrait.GetText().c_str());
        });
    }
    // Sent even without a game, so the script shows an empty list instead of an earlier one.
    UISetScriptList("character_select", entries);
}
