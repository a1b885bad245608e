// Starting a new game from the installation's start game file.
#include <cstdint>
#include <span>

#include "core/app/engine_mode.h"
#include "animation/creature_animation.h"
#include "core/app/vastel_hollin.h"
#include "core/types/random.h"
#include "core/types/rectangle.h"
#include "creature/game_sprite.h"
#include "game/vel_game.h"
#include "platform/engine_log.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/objects/resource.h"
#include "resources/text/string_table.h"
#include "resources/names/variable_hash.h"
#include "net/multiplayer_network.h"
#include "messages/creature/message_action_queue.h"
#include "messages/message_router.h"
#include "messages/session/multiplayer_messages.h"
#include "resources/text/text_table.h"
#include "script/compiled_script.h"
#include "script/script_action.h"
#include "world/scripting/script_runner.h"
#include "rules/rule_book.h"
#include "screens/world/screen_world.h"
#include "world/area/game_area.h"
#include "world/paths/path_grid.h"
#include "ui/script_calls/ui_script_file.h"

namespace {

// Progress is counted in these units. The three steps NewGame adds itself come to 3 * 156250 =
// 468750 of 8000000, so the single-player bar is filled by a direct assignment at the end and does
// not depend on the steps adding up.
constexpr int kNewGameTotal = 8000000;
constexpr int kNewGameStep = 156250;
// The reputation before the first party member's alignment chooses it.
constexpr int16_t kReputationMarker = -10;
// Area variant 255: the area draws its own.
constexpr int kRandomVariant = 255;
// The script actions that carry the party to its start: cleared, held in a cut scene, moved.
constexpr int16_t kActionEmpty = 0;
constexpr int16_t kActionLeaveArea = 110;
constexpr int16_t kActionEnterCutscene = 121;
constexpr int16_t kActionLeaveCutscene = 122;

}  // namespace

// Tears down a running game, resets the state, then fills it through ReadGam. A missing or
// unreadable start file is only logged and the function runs to its end, so the caller gets no
// sign of failure.
void CVelGame::NewGame(bool showProgress, bool multiplayer) {
    CVastelHollin* app = g_pVastelHollin;
    CAppWaitState* wait = app != nullptr ? &app->m_waitState : nullptr;
    // A multiplayer start still counts steps, although the progress total and bar are set up here
    // only for single player.
    const bool steps = showProgress || multiplayer;

    if (m_bGameInProgress) DestroyGame(false, false);
    if (showProgress && !multiplayer && wait != nullptr) {
        wait->m_nProgressDone = 0;
        wait->m_nProgressTotal = kNewGameTotal;
        wait->m_bProgressShown = 1;
    }
    if (wait != nullptr) wait->m_bRedraw = 1;

    // Stays set through the reset and the read and is cleared near the end. There is no return in
    // between; one added there would have to clear it too.
    m_bCreatingGameObjects = 1;
    ResetGameState();
    m_options.SetDifficulty(-1);
    if (steps) AddLoadProgress(kNewGameStep);

    // Engine mode 3 starts both variables at 0, every other mode at -1. They are set before
    // ReadGam runs, so anything the read does to them comes later.
    const int32_t start = g_nEngineMode == 3 ? 0 : -1;
    m_globalVariables->SetInt("CHAPTER", start);
    m_globalVariables->SetInt("DREAM", start);
    // PlacePartyAtStart tests this flag to choose the rule book's start places over the stored
    // rejoin point.
    m_bNewGame = 1;
    if (app != nullptr) app->GetStringTable().LoadOverrides();
    UIRunScriptText("saveOptions = {}", true);

    if (steps) AddLoadProgress(kNewGameStep);
    // A missing world map leaves it empty; the game goes on without one.
    m_worldMap.Read(CResourceName("WORLDMAP"));

    // Released first: an earlier game's parsed copy must not stand in for the file.
    CResource* startFile = dimmFindResource(CResourceName("VASTEL"), CGameFileRef::kType, true);
    if (startFile != nullptr) dimmReleaseData(startFile);
    const uint8_t* image = DemandResource(startFile);
    if (image == nullptr)
        EngineLog("new game: the start game file VASTEL.GAM is missing");
    else if (!ReadGam(std::span<const uint8_t>(image, size_t(startFile->m_nSize)), steps, "VASTEL.GAM"))
        EngineLog("new game: the start game file VASTEL.GAM was not read; the game starts empty");

    // Set after the read, so the name is "default" whatever the read did.
    m_sSaveName = "default";
    m_bCreatingGameObjects = 0;
    if (steps) AddLoadProgress(kNewGameStep);
    if (showProgress && !multiplayer && wait != nullptr) wait->m_nProgressDone = wait->m_nProgressTotal;
    // Written last, so it replaces any reputation set by the read. PlacePartyAtStart recognises it
    // by dividing by ten: -10 / 10 is -1, below zero, while -9 to 9 all divide to 0 and would not
    // count as the marker.
    m_nReputation = kReputationMarker;
}

// Loads the start or rejoin area and puts into it the party members that have no position yet. If
// the area cannot be loaded it returns before touching members, reputation or the leader.
void CVelGame::PlacePartyAtStart(bool showProgress) {
    const CRuleBook& rules = *m_ruleTables;
    const bool expansion = m_bExpansionActive != 0;
    // The expansion wins when both flags are set, here and again when each slot's position is
    // chosen.
    const bool tutorial = !expansion && m_bTutorial != 0;
    CResourceName areaName;
    int32_t startX = 0;
    int32_t startY = 0;
    if (expansion) rules.GetMultiplayerStartArea(areaName, startX, startY);
    else if (tutorial) rules.GetTutorialStartArea(areaName, startX, startY);
    else rules.GetStartArea(areaName, startX, startY);

    CScreenWorld* world = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineWorld() : nullptr;
    // Outside a new game only the area name is replaced; the start coordinates are then unused,
    // because centring happens for new games alone.
    if (!m_bNewGame) areaName = m_multiplayerSettings.m_rejoinArea;
    CGameArea* area = LoadArea(areaName, kRandomVariant, showProgress, false);
    if (area == nullptr) {
        EngineLog("place party: the start area %s cannot be loaded", areaName.GetText().c_str());
        return;
    }
    if (m_bNewGame && world != nullptr) {
        world->m_bPendingCentre = 1;
        world->m_ptPendingCentre = CPosition{startX, startY};
    }
    area->SetZoom(m_options.GetUIScaleFactor(), false);

    const CMultiplayerNetwork* network = GetApplicationNetwork();
    const bool session = network != nullptr && network->IsSessionActive();
    const bool host = session && network->IsHost();
    for (int slot = 0; slot < kPortraitPlaces; ++slot) {
        CGameSprite* member = FindCreatureById(m_aPartyIds[slot]);
        if (member == nullptr) continue;
        // On a session's host, a slot whose status is not 1 is passed over entirely, so slot 0
        // then sets no reputation either. Clients and single player skip this test.
        if (host && m_multiplayerSettings.GetCharacterStatus(slot) != 1) continue;
        // Only the first slot's alignment replaces the marker, and only once.
        if (slot == 0 && m_nReputation / 10 < 0) SetReputation(rules.GetStartingReputation(member->GetAlignment(member->m_objectSpecifier)), true);
        // Only (-1, -1) means unplaced; one coordinate other than -1 is enough to leave the member
        // where it is.
        if (member->m_pos.x != -1 || member->m_pos.y != -1) continue;

        CPosition point{-1, -1};
        if (m_bNewGame) {
            if (expansion) rules.GetMultiplayerStartPosition(slot, point.x, point.y);
            else if (tutorial) rules.GetTutorialStartPosition(slot, point.x, point.y);
            else rules.GetStartPosition(slot, point.x, point.y);
        } else if (session) {
            CCreatureAnimation* animation = member->m_animation.m_pAnimation.get();
            const uint8_t space = animation != nullptr ? animation->GetPersonalSpace() : 1;
            const CPosition rejoin{m_multiplayerSettings.m_nRejoinX, m_multiplayerSettings.m_nRejoinY};
            CPosition cell{};
            // The rejoin point becomes a grid cell, the search looks for an open one near it that
            // suits this member's terrain and size, and the result is scaled back to a point. That
            // point is a multiple of the cell size, so it can differ from the rejoin point even
            // when the same cell is chosen.
            area->m_cSearchMap.GetNearestOpenCell(cell, CPathGrid::CellOfPoint(rejoin), member->m_walkTerrain, space, -1);
            point = CPosition{cell.x * CPathGrid::kCellWidth, cell.y * CPathGrid::kCellHeight};
        }
        // The old value is kept and put back, not cleared, so a caller that had already set the
        // flag still finds it set.
        const uint8_t creating = m_bCreatingGameObjects;
        m_bCreatingGameObjects = 1;
        if (member->m_pArea != nullptr) member->RemoveFromArea();
        CCreatureAnimation* animation = member->m_animation.m_pAnimation.get();
        const bool lies = member->IsDead() && animation != nullptr && animation->CanLieDown();
        member->AddToArea(area, point, 0, lies ? 1 : 0);
        m_bCreatingGameObjects = creating;
        // Set inside the loop, so the current area changes only if at least one member was placed.
        m_currentAreaResRef = areaName;
        m_nCurrentAreaValue = -1;
    }
    // Runs even if slot 0 was skipped above, for example because it already had a position.
    if (CGameSprite* protagonist = FindCreatureById(m_aPartyIds[0])) {
        SetProtagonistTokens(*protagonist);
        m_nStoredLeaderId = protagonist->m_id;
    }
}

// Nobody is moved directly: each member is sent script actions that make the journey when they
// run. The world map is read first.
void CVelGame::MovePartyToArea(const CResourceName& worldMap, const CResourceName& area, int32_t x, int32_t y) {
    m_worldMap.Read(worldMap);
    SelectAll(false);
    CMessageRouter* router = g_pVastelHollin != nullptr ? &g_pVastelHollin->GetMessageRouter() : nullptr;
    // A message handed to the router is not touched again here; with no router it is deleted so
    // that it does not leak.
    const auto send = [&](CEngineMessage* message) {
        if (router != nullptr) router->SendMessage(message, false);
        else delete message;
    };
    for (int place = 0; place < m_nCharacterCount && place < kPortraitPlaces; ++place) {
        const int32_t id = m_aPortraitIds[place];
        // The other players of a session learn where the party is going.
        if (place == 0 && g_pVastelHollin != nullptr)
            g_pVastelHollin->GetMultiplayerMessages().SendPacketXP(x, y, kPartyTravelPromptKind, area.GetText(), CTextString());
        if (FindCreatureById(id) == nullptr) continue;
        send(new CMessageInsertAction(CScriptAction(kActionEmpty), id, id));
        // The first portrait gets 0, 121, 110, 122 in that order, the others only 0 and 110. The
        // cut scene must be entered before the journey and left after it, so these sends cannot be
        // reordered.
        if (place == 0) send(new CMessageQueueAction(CScriptAction(kActionEnterCutscene), id, id));
        // Facing: bits 11-14 of the engine's random number.
        const int32_t facing = (EngineRand() >> 11) & 0xF;
        // The mask keeps facing within 0 to 15: a random value of 22528 gives 22528 >> 11 = 11.
        CScriptAction travel(kActionLeaveArea, area.GetText(), x, y, facing);
        travel.m_text2 = CTextString();
        send(new CMessageQueueAction(travel, id, id));
        if (place == 0) send(new CMessageQueueAction(CScriptAction(kActionLeaveCutscene), id, id));
    }
    m_nAreaVariantCount = 16;
}

// Sends the party to the start area, then applies the campaign's world script and the members'
// dialogs. An empty or unknown campaign returns with nothing changed.
void CVelGame::StartNewGameWorld(const CTextString& campaign) {
    // Known as the campaign table knows it: a row whose description is not the default.
    const CTextTable& campaigns = m_ruleTables->m_tabCAMPAIGN;
    // The table's default doubles as the sign of a missing entry, so a cell that really holds that
    // text is treated as missing too.
    const CTextString& missing = campaigns.GetDefault();
    if (campaign.IsEmpty() || campaigns.GetAt(CTextString("DESCRIPTION"), campaign) == missing) return;
    CResourceName area;
    int32_t x = 0;
    int32_t y = 0;
    m_ruleTables->GetStartArea(area, x, y);
    const CTextString worldMap = campaigns.GetAt(CTextString("WORLDMAP"), campaign);
    MovePartyToArea(CResourceName(worldMap == missing ? CTextString("WORLDMAP") : worldMap), area, x, y);

    const CTextString script = campaigns.GetAt(CTextString("WORLDSCRIPT"), campaign);
    CGameEntity* runnerObject = FindObjectById(m_nGameScriptRunnerId);
    // The cast is unchecked and relies on the stored id naming a CScriptRunner. The script takes
    // the last script position; without a campaign script that position is left alone.
    if (!(script == missing) && runnerObject != nullptr)
        static_cast<CScriptRunner*>(runnerObject)->m_scripts[CGameScriptedObject::kScriptPositions - 1] =
            CCompiledScript::CCompiledScriptFromResource(CResourceName(script));

    const CTextString& dialogs = m_ruleTables->m_tabPDIALOG.GetDefault();
    const CTextString& interactions = m_ruleTables->m_tabINTERDIA.GetDefault();
    for (int place = 0; place < m_nCharacterCount && place < kPortraitPlaces; ++place) {
        CGameSprite* member = FindCreatureById(m_aPortraitIds[place]);
        if (member == nullptr) continue;
        CTextString row = member->m_scriptName;
        row.MakeUpper();
        const CTextString dialog = m_ruleTables->GetPostDialogFile(row);
        // A default answer means the table has no dialog for this member, so the one it already
        // has is kept; the interaction dialog follows the same rule.
        if (!(dialog == dialogs)) member->m_dialog = CResourceName(dialog);
        const CTextString interaction = m_ruleTables->GetInteractionDialogFile(row);
        if (!(interaction == interactions)) member->m_interactionDialog = CResourceName(interaction);
    }
}
