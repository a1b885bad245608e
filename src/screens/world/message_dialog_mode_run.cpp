/*
 * Takes the world screen into and out of conversations and stores as messages arrive. Entering
 * settles who controls the dialogue, then sets the interface state, closes the panels and stops
 * time. Ending a dialogue and the store messages hand over to the world screen's own methods, and
 * nothing happens when there is no world screen.
 */
#include "messages/display/message_dialog_mode.h"

#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "game/dialogue/dialogue.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "messages/display/message_dialogue.h"
#include "messages/message_router.h"
#include "net/multiplayer_network.h"
#include "screens/panels/screen_store.h"
#include "screens/world/screen_world.h"
#include "ui/cursor/vel_cursor.h"
#include "world/area/game_area.h"

namespace {

constexpr int32_t kEmptyLineDuration = 52;

// The null test comes first because a missing store screen and a missing active engine would
// otherwise compare as equal.
bool IsStoreScreenActive(const CVastelHollin& app) {
    return app.GetEngineStore() != nullptr && app.GetActiveEngine() == static_cast<CWarp*>(app.GetEngineStore());
}

}  // namespace

void CMessageEnterDialogMode::Run() {
    CVastelHollin* app = g_pVastelHollin;
    CScreenWorld* world = EngineWorld();
    CVelGame* game = Game();
    if (app == nullptr || world == nullptr || game == nullptr) return;
    // This machine's own conversation gives way: both of its participants break it off.
    const int32_t state = game->m_nInterfaceState;
    if ((state == CScreenWorld::kStateDialog || state == CScreenWorld::kStateDialogB) &&
        world->m_pConversation != nullptr) {
        for (const int32_t id : {world->m_pConversation->m_nInitiatorId, world->m_pConversation->m_nSpeakerId})
            SendToRouter(new CMessageInterruptDialog(1, id, id));
    }
    // Cleared first, so a target that is not found, or is owned by another machine, leaves this
    // one without control.
    world->m_bInControlOfDialog = 0;
    CGameEntity* target = FindObjectById(m_targetId);
    if (target != nullptr) {
        if (CGameSprite* creature = FindCreatureById(m_targetId)) world->SetDialogueTokens(*creature);
        if (target->IsOwnedLocally()) world->m_bInControlOfDialog = 1;
    }
    // Only the host keeps the lock. Its holder is the player owning the target, or 0 if there is
    // no target, and its frame count starts again from zero.
    if (IsApplicationSessionHost()) {
        CMultiplayerSettings& settings = game->m_multiplayerSettings;
        settings.m_nDialogLockHolder = target != nullptr ? target->m_ownerPlayerId : 0;
        settings.m_nDialogLockFrames = 0;
        settings.m_bDialogLock = 1;
    }
    // Needs the control flag settled above: the machine in control gets kStateDialogB, the others
    // kStateDialog.
    game->SetInterfaceFlags(world->m_bInControlOfDialog ? CScreenWorld::kStateDialogB : CScreenWorld::kStateDialog);
    // The panels close before time stops: closing the container panel starts the clock again.
    if (!IsStoreScreenActive(*app)) world->ClosePanels();
    game->m_worldTimer.StopTime();
    game->m_bPaused = 1;
    // The view to come back to once the conversation is over.
    if (CGameArea* area = game->GetVisibleArea()) {
        world->m_ptConversationStart = area->m_cViewport.GetViewPosition();
        world->m_conversationArea = area->m_resName;
        area->m_nScrollDirection = 0;
    }
    if (app->GetCursor() != nullptr) app->GetCursor()->SetCursor(0, false, -1);
    game->m_nTempCursor = CVelGame::kTempCursorOwn;
    world->AddMessageText(CTextString(), CTextString(), 0, 0, -1, 1, 0, 0, 0, -1, 0, kEmptyLineDuration);
    world->StopGroundItems();
}

void CMessageEndDialog::Run() {
    CScreenWorld* world = EngineWorld();
    if (world == nullptr) return;
    world->m_bReplyStep = 0;
    // Raised only around EndDialog, so code running inside that call can tell that the end came by
    // message.
    world->m_bApplyingEndNotice = 1;
    world->EndDialog(true);
    world->m_bApplyingEndNotice = 0;
}

void CMessageStartStore::Run() {
    if (CScreenWorld* world = EngineWorld()) world->StartStore(m_first, m_second, m_store, false, true, true);
}

void CMessageEndStore::Run() {
    CVastelHollin* app = g_pVastelHollin;
    CScreenWorld* world = EngineWorld();
    if (app == nullptr || world == nullptr) return;
    CWarp* active = app->GetActiveEngine();
    // The world screen is made active before the store closes. With no active engine the switch is
    // skipped, but CloseStore still runs.
    if (active != nullptr && active != static_cast<CWarp*>(world)) active->SelectEngine(world);
    world->CloseStore();
}
