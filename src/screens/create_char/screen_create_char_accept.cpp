// Accepting the generated character: its last preparation, handing it to the game by engine
// state, and leaving the screen without one.
#include <SDL_log.h>

#include <algorithm>
#include <string>
#include <vector>

#include "animation/creature_animation.h"
#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "creature/casting/creature_spells.h"
#include "creature/game_sprite.h"
#include "creature/movement/sprite_travel.h"
#include "game/vel_game.h"
#include "messages/world/message_add_party_gold.h"
#include "messages/message_router.h"
#include "net/multiplayer_network.h"
#include "resources/names/variable_hash.h"
#include "rules/creature_stats.h"
#include "rules/rule_book.h"
#include "screens/front_end/screen_connection.h"
#include "screens/create_char/screen_create_char.h"
#include "screens/create_char/screen_create_party.h"
#include "screens/front_end/screen_multi_player.h"
#include "screens/front_end/screen_start.h"
#include "screens/world/screen_world.h"
#include "ui/menus/menu_stack.h"
#include "world/area/game_area.h"

namespace {

// One game hour in ticks: the creature's time stamp is whole hours.
constexpr uint32_t kTicksPerHour = 4500;
// Tested on the party leader when a party slot is filled: a leader without this bit gives way to
// the new character.
constexpr uint32_t kFlagHasCreatureFlag = 0x800;

// Lists the classes that are not ready, so an id missing from the switch counts as ready. Read
// with the wizard table below, 14 and 17 pass both tests, 1 passes only the wizard one, and 2
// passes neither.
bool IsPriestReadyClass(int classId) {
    switch (classId) {
    case 1: case 2: case 4: case 5: case 7: case 9: case 10: case 13: case 19: case 20: return false;
    default: return true;
    }
}

// The default is the reverse of the priest table: a new class id gets no wizard marking until it
// is listed here.
bool IsWizardReadyClass(int classId) {
    switch (classId) {
    case 1: case 5: case 7: case 10: case 13: case 14: case 17: case 19: return true;
    default: return false;
    }
}

bool CarriesItems(const CGameSprite& creature) {
    for (int slot = 0; slot < CGameSprite::kInventorySlots; ++slot)
        if (creature.GetItemInSlot(slot) != nullptr) return true;
    return false;
}

}  // namespace

// Works on the stored stats only. AcceptCharacter refreshes the creature afterwards, so that the
// derived values follow what is set here.
void CScreenCreateChar::FinalizeCharacter(CGameSprite& creature) {
    CVelGame* game = Game();
    CCreatureBaseStats& s = creature.m_storedStats;
    // The extra strength value has meaning only beside a strength of exactly 18. This runs before
    // the game check, so it holds even when there is no game.
    if (s.m_nSTR != 18) s.m_nSTRExtra = 0;
    if (game == nullptr) return;
    const CRuleBook& rules = game->GetRuleBook();
    // Hit points are worked out only for a character made from scratch. With an import state set,
    // or an imported block that has a maximum, the creature keeps the ones it has.
    if (m_nImportState == 0 && m_importedCharacter.m_nMaxHitPoints == 0) {
        const uint8_t constitution = s.m_nCON;
        // In mode 3 the cap applies to the hit point calculation alone: a constitution of 17 is
        // lowered to 14 for the call, then put back to 17.
        if (g_nEngineMode == 3) s.m_nCON = std::min<uint8_t>(constitution, 14);
        const int32_t hitPoints = GetNewCharacterHitPoints(creature);
        s.m_nCON = constitution;
        // The clamp comes before the narrowing cast, as 40000 would otherwise wrap to a negative
        // number. The character starts with current and maximum equal.
        s.m_nMaxHitPoints = s.m_nHitPoints = int16_t(std::clamp(hitPoints, 0, int32_t(INT16_MAX)));
        creature.m_conHitPoints = 0;
    }
    // Reputation is stored at ten times the rule value in one byte: 12 becomes 120, while 30 would
    // give 300 and is held at 255.
    s.m_nReputation = uint8_t(std::min(rules.GetStartingReputation(creature.m_objectSpecifier.m_alignment) * 10, 255));

    // The spells the installation hides or removes leave the character with their copies.
    std::vector<CResourceName> removed;
    // Gathers names without touching the lists. RemoveSpell runs only after all three walks, so no
    // list changes under the position being followed.
    auto collect = [&](CPointerList* lists, int levels, bool innate) {
        for (int level = 0; level < levels; ++level)
            for (CPointerList::Position p = lists[level].GetHeadPosition(); p != nullptr;) {
                const auto* spell = static_cast<const CCreatureSpell*>(lists[level].GetNext(p));
                // Innate spells are judged by the hidden rule, priest and wizard spells by the
                // removed rule.
                if (innate ? rules.IsSpellHidden(spell->m_resRef) : rules.IsSpellRemoved(spell->m_resRef))
                    removed.push_back(spell->m_resRef);
            }
    };
    collect(creature.m_knownPriestSpells, CGameSprite::kPriestLevels, false);
    collect(creature.m_knownWizardSpells, CGameSprite::kWizardLevels, false);
    collect(creature.m_knownInnateSpells, 1, true);
    for (const CResourceName& spell : removed) creature.RemoveSpell(spell);

    const int classId = creature.m_objectSpecifier.m_class;
    // Marking follows the removal, so it covers only the spells that stay.
    if (IsPriestReadyClass(classId)) creature.MarkPriestSpellsCastable();
    if (IsWizardReadyClass(classId)) creature.MarkWizardSpellsCastable();
    creature.MarkInnateSpellsCastable();

    // Zero means no gold was given yet; any other amount is kept, so a repeated call does not roll
    // over it. A negative roll is raised to 0 because the unsigned cast would turn -1 into over
    // four billion.
    if (s.m_nGold == 0) s.m_nGold = uint32_t(std::max(rules.RollStartingGold(creature), 0));
    // Must stay behind the hit point test above, which reads this block.
    m_importedCharacter.Reset();
}

// A difficulty of -1 means that none has been chosen. For a new game or an import, the call then
// prepares the character, opens the difficulty menu and returns, and entering needs another call
// with a real value.
void CScreenCreateChar::AcceptCharacter(int difficulty) {
    CGameSprite* creature = Character();
    CVelGame* game = Game();
    if (creature == nullptr || game == nullptr) return;
    if (difficulty != -1) game->m_options.m_nDifficultyLevel = difficulty;
    FinalizeCharacter(*creature);
    // The rebuild flag, so that the refresh works the new hit points into the derived block now.
    creature->m_bEffectsChanged = 1;
    creature->RefreshState();

    const int32_t id = creature->m_id;
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    const bool session = network != nullptr && network->IsSessionActive();
    // A pregenerated character is only exported, so it takes no party slot, protagonist role or
    // owner.
    if (m_nEngineState != kStatePregenerate) {
        if (m_nCharacterSlot >= 0) game->SetPartyOrderSlot(m_nCharacterSlot, id);
        if (m_nCharacterSlot == 0) game->SetProtagonist(id);
        // The alternative game mode (the start screen's KXJ choice) starts without gold.
        const bool alternativeMode = game->m_nCampaignFlags != 0;
        // Both gold branches wait for a chosen difficulty, so the call that merely opens the menu
        // neither clears nor sends gold.
        if (difficulty != -1 && alternativeMode) creature->m_storedStats.m_nGold = 0;
        else if (difficulty != -1 && g_nEngineMode != 2 && g_pVastelHollin != nullptr)
            g_pVastelHollin->GetMessageRouter().SendMessage(
                new CMessageAddPartyGold(int32_t(creature->m_storedStats.m_nGold), 1, 0, id, id), false);
        if (session && m_nCharacterSlot >= 0 && network != nullptr)
            game->m_multiplayerSettings.StoreCharacterOwner(m_nCharacterSlot, network->m_nOwnPlayerId);
        creature->m_bPlayerCharacter = 1;
        if (g_nEngineMode == 3) creature->m_storedStats.m_nStoredStatByte = 3;
    }

    switch (m_nEngineState) {
    case kStateNewGame:
    case kStateImport: {
        if (difficulty == -1) {
            UIPushMenu("CHARGEN_DIFFICULTY");
            return;
        }
        if (!UIIsMenuOnStack("IMPORTPARTY") && m_nImportState != 1 && m_nImportState != 3 && m_nImportState != 4)
            game->TruncateParty(1);
        // The creature pointer and id are still used below, so ending the run must leave the
        // sprite alive.
        EndCharacterRun();
        game->RebuildPartySlots();
        game->PlacePartyAtStart(true);
        if (CScreenWorld* world = g_pVastelHollin->GetEngineWorld()) {
            SelectEngine(world);
            world->m_bPendingCentre = 1;
        }
        // Party creation's Set Out selected the leader before the difficulty was asked: a second
        // plain switch would toggle that selection off.
        if (CGameSprite* leader = FindCreatureById(game->GetLeaderId())) sprite_travel::SwitchToCharacterArea(*game, *leader);
        game->UpdateActionBarForSelection();
        if (game->m_bCampaignSet != 0 && !game->m_sCampaign.IsEmpty()) {
            m_bExpansionTransfer = 0;
            // A copy, so the marker below is built from the same name whatever StartNewGameWorld
            // does to the member.
            const CTextString campaign = game->m_sCampaign;
            game->StartNewGameWorld(campaign);
            const CTextString marker = campaign + "_fromimport";
            // Only the variable's presence counts, not its value. A campaign named ABC looks for
            // ABC_fromimport, and finding it skips the starting equipment.
            const bool imported = game->m_globalVariables != nullptr && game->m_globalVariables->Find(marker.c_str()) != nullptr;
            if (!imported) {
                if (CarriesItems(*creature) && creature->m_pArea != nullptr)
                    creature->m_pArea->m_cVariables.SetInt("QF_TURNOFF_GEARSCRIPT", 1);
                else
                    game->GetRuleBook().GiveStartingEquipment(*creature, false);
            }
        }
        // The move into the expansion campaign follows once the game offers it.
        break;
    }
    case kStateConnection:
    case kStateMultiplayerSlot:
        EndCharacterRun();
        if (CScreenMultiPlayer* lobby = g_pVastelHollin->GetEngineMultiPlayer()) {
            lobby->UpdateChatViewed(1);
            SelectEngine(lobby);
        }
        game->m_multiplayerSettings.SetFromInGame(1);
        break;
    case kStatePregenerate:
        // The run is not ended here: OnExportDone still needs the character id to write the file,
        // and ends the run itself.
        creature = Character();
        if (creature == nullptr) return;
        m_nCurrentStep = 20;
        // Fills the file list and empties the name field before the menu shows them.
        PrepareExportList();
        UIPushMenu("CHARGEN_EXPORT");
        break;
    case kStatePartySlot: {
        EndCharacterRun();
        const CGameSprite* leader = FindCreatureById(game->GetLeaderId());
        if (leader == nullptr || (leader->GetStoredFlags() & kFlagHasCreatureFlag) == 0) game->SetProtagonistWithHistory(id);
        if (CScreenCreateParty* party = g_pVastelHollin->GetEngineCreateParty()) {
            SelectEngine(party);
            party->FillPresetParty(false);
        }
        break;
    }
    default: break;
    }
    creature->SetSequence(CCreatureAnimation::SEQ_PAUSE);
    // Integer division drops the part hour: game time 10000 gives 2 hours, stored as 9000.
    creature->m_creationTime = game->GetGameTime() / kTicksPerHour * kTicksPerHour;
}

// Each handled state abandons the character first. The game is destroyed only where it was started
// for this creation; the two slot states return to a screen that goes on using it.
void CScreenCreateChar::OnPrerollCancelButtonClick() {
    CVelGame* game = Game();
    CScreenStart* start = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineStart() : nullptr;
    switch (m_nEngineState) {
    case kStateNewGame: {
        AbandonCharacterRun();
        // Read before DestroyGame, since the flag lives in the game and picks the start screen's
        // state below.
        const bool tutorial = game != nullptr && game->m_bTutorial != 0;
        if (game != nullptr) game->DestroyGame(true, false);
        if (start != nullptr) {
            start->m_nEngineState = tutorial ? 3 : 1;
            SelectEngine(start);
        }
        break;
    }
    case kStateConnection:
        AbandonCharacterRun();
        // The session is closed while the game still exists, then the game goes.
        if (g_pHollin != nullptr && g_pHollin->GetNetwork().IsSessionActive()) g_pHollin->GetNetwork().CloseSession();
        if (game != nullptr) game->DestroyGame(true, false);
        if (CScreenConnection* connection = g_pVastelHollin->GetEngineConnection()) SelectEngine(connection);
        break;
    // Session and game both stay, as the lobby carries on without this character.
    case kStateMultiplayerSlot:
        AbandonCharacterRun();
        if (CScreenMultiPlayer* lobby = g_pVastelHollin->GetEngineMultiPlayer()) {
            lobby->UpdateChatViewed(1);
            SelectEngine(lobby);
        }
        break;
    case kStatePregenerate:
        AbandonCharacterRun();
        if (game != nullptr) game->DestroyGame(true, false);
        if (start != nullptr) {
            start->m_nEngineState = 1;
            SelectEngine(start);
        }
        break;
    case kStatePartySlot:
        AbandonCharacterRun();
        if (CScreenCreateParty* party = g_pVastelHollin->GetEngineCreateParty()) SelectEngine(party);
        break;
    default: break;
    }
}
