// The runs of the character generation screen: their starts and ends, the new character's values
// and the frame update.
#include <SDL_log.h>

#include <algorithm>
#include <iterator>

#include "core/app/vastel_hollin.h"
#include "creature/records/creature_base_stats.h"
#include "creature/game_sprite.h"
#include "game/vel_game.h"
#include "ui/cursor/vel_cursor.h"
#include "net/multiplayer_network.h"
#include "resources/objects/resource.h"
#include "resources/text/string_table.h"
#include "rules/creature_stats.h"
#include "rules/rule_book.h"
#include "screens/create_char/screen_create_char.h"
#include "ui/menus/menu_stack.h"

namespace {

constexpr const char* kBaseCreature = "CHARBASE";
constexpr uint32_t kFlagExportable = 0x800;

}  // namespace

// Builds the new creature from the CHARBASE resource and remembers its id, through which the rest
// of the screen finds it. The slot and state are kept so that the end of the run knows which slot
// to report.
void CScreenCreateChar::StartNewCharacter(int slot, int engineState) {
    m_nCharacterSlot = slot;
    m_nEngineState = engineState;
    m_nFirstStep = m_nCurrentStep = 0;
    std::fill(std::begin(m_anThiefSkillFloor), std::end(m_anThiefSkillFloor), -1);

    CCreatureFileRef resource;
    resource.SetName(CResourceName(kBaseCreature));
    const uint8_t* data = resource.GetData();
    const int size = resource.GetDataSize();
    CGameSprite* creature = nullptr;
    // An empty resource is handled like a missing one: the creature stays null and the check below
    // ends the start.
    if (data == nullptr || size <= 0)
        SDL_Log("CHARBASE.CRE: the creature a new character is made from is missing");
    else
        creature = CGameSprite::Create(std::span<const uint8_t>(data, size_t(size)), 0, CGameSprite::kNeverRemoved, 0,
                                       0, 0xFFFFFF, -1, -1, 0, 1, "CHARBASE.CRE");
    // The id becomes -1 so that a creature of an earlier run is not taken for this one's. The
    // return skips the release at the end, so it is done here as well.
    if (creature == nullptr) {
        m_nCharacterId = -1;
        resource.Release();
        return;
    }
    creature->SetResRef(CResourceName(kBaseCreature));
    m_nCharacterId = creature->m_id;
    creature->m_bPlayerCharacter = 1;
    InitNewCharacter(*creature);
    // Zero is what the Done button's test reads as not chosen yet for race, class, gender and
    // alignment, so both copies are cleared of what the base creature brought along.
    for (CObjectSpecifier* specifier : {&creature->m_objectSpecifier, &creature->m_storedSpecifier})
        specifier->m_race = specifier->m_class = specifier->m_gender = specifier->m_alignment = 0;
    resource.Release();
}

// Writes the starting values into the stored record and not into the derived block, which the
// refresh at the end builds anew.
void CScreenCreateChar::InitNewCharacter(CGameSprite& creature) {
    CCreatureBaseStats& stats = creature.m_storedStats;
    stats.m_nFlags |= kFlagExportable;
    // Without a game the experience stays as the base creature has it.
    if (const CVelGame* game = Game())
        stats.m_nXP = uint32_t(game->m_bExpansionActive ? game->m_nStartMPXP : game->m_nStartXP);
    stats.m_nArmorClass = 10;
    stats.m_nMorale = 10;
    stats.m_nMoraleBreak = 0;
    stats.m_nNumberOfAttacks = 1;
    stats.m_nTracking = 0;
    stats.m_nMoraleRecoveryTime = 1;
    creature.m_dialog = CResourceName("MULTIG");
    stats.m_nReputation = 100;
    uint32_t& biography = stats.m_soundSet[CCreatureBaseStats::kBiographyEntry];
    // The override is removed while the entry still holds its number. The variable is a reference
    // into the sound set, so the assignment below changes the record itself.
    if (g_pVastelHollin != nullptr) g_pVastelHollin->GetStringTable().GetOverrides().Remove(int32_t(biography));
    biography = uint32_t(-1);
    // The stored record changed: the refresh rebuilds from it at once.
    creature.m_bEffectsChanged = 1;
    creature.RefreshState();
}

// Opens the screen on an existing creature at a single step. The state kStateEdit makes the Done
// and Cancel handlers leave the path of a new character, for instance back to the character record
// after the portrait.
void CScreenCreateChar::StartEditCharacter(int32_t characterId, int step) {
    m_nCurrentStep = step;
    m_nCharacterId = characterId;
    const CVelGame* game = Game();
    SetSelectedCharacter(game != nullptr ? game->GetPortraitSlotOfId(characterId) : -1);
    m_nEngineState = kStateEdit;
    m_nHLAPickCount = 0;
    // The ability table of an earlier level-up is not this one's.
    m_pHLATable.reset();
    // An edit has no slot of its own; the slot of an earlier run would be asked about at its end.
    m_nCharacterSlot = -1;
    SelectEngine(this);
    if (Character() == nullptr) return;
    CGameSprite& creature = *Character();
    switch (step) {
    case kStepPortrait: OpenPortraitStep(); break;
    case kStepChooseSpells:
        PrepareLevelUp(creature);
        UpdateChooseSpellsTable(creature);
        UIPushMenu(GetStepMenuName(step));
        break;
    case kStepDualClass: UIPushMenu(GetStepMenuName(step)); break;
    case kStepLevelUp:
        PrepareLevelUp(creature);
        UpdateProficiencyTable(creature);
        UIPushMenu(GetStepMenuName(step));
        break;
    default: break;
    }
}

void CScreenCreateChar::FreeSavedBuffers() {
    m_pSavedDerivedStats.reset();
    m_pSavedStoredStats.reset();
}

// Ends a run that keeps its character. The slot and the state are reset last, because the branches
// above still read them.
void CScreenCreateChar::EndCharacterRun() {
    FreeSavedBuffers();
    CVelGame* game = Game();
    if (m_nEngineState == kStatePregenerate) {
        if (game != nullptr) game->DestroyGame(true, false);
    } else if (m_nCharacterSlot >= 0 && game != nullptr) {
        CMultiplayerSettings& settings = game->m_multiplayerSettings;
        // A slot with status 1 is left as it is; any other gets 10, where an abandoned run sets 9.
        if (settings.GetCharacterStatus(m_nCharacterSlot) != 1) settings.SetCharacterStatus(m_nCharacterSlot, 10, true, true);
    }
    m_nCharacterSlot = -1;
    m_nEngineState = kStateIdle;
}

// Ends a run together with its creature. Unlike EndCharacterRun it does not destroy the game of a
// pregenerate run.
void CScreenCreateChar::AbandonCharacterRun() {
    FreeSavedBuffers();
    DestroyCharacter();
    CVelGame* game = Game();
    if (m_nEngineState != kStatePregenerate && m_nCharacterSlot >= 0 && game != nullptr) {
        CMultiplayerSettings& settings = game->m_multiplayerSettings;
        if (settings.GetCharacterStatus(m_nCharacterSlot) != 1) settings.SetCharacterStatus(m_nCharacterSlot, 9, true, true);
    }
    m_nEngineState = kStateIdle;
    m_nCharacterSlot = -1;
}

void CScreenCreateChar::DestroyCharacter() {
    // A value other than 0 here marks the character as imported, so it must go with the creature,
    // or the next one would be treated as an import.
    m_importedCharacter.m_nMaxHitPoints = 0;
    if (CGameSprite* creature = Character()) creature->RemoveAndDelete();
    m_nCharacterId = -1;
}

void CScreenCreateChar::OnFrameUpdate() {
    if (g_pHollin != nullptr) {
        CMultiplayerNetwork& network = g_pHollin->GetNetwork();
        // Players who are joining an active session are connected from here, so this goes on while
        // the screen is up.
        if (network.IsSessionActive()) network.ConnectPendingPlayers();
    }
    UpdateCursor(CVelCursor::kNormal);
    if (g_pVastelHollin != nullptr && g_pVastelHollin->GetCursor() != nullptr) g_pVastelHollin->GetCursor()->Update();
}
