// The world screen's side of a store visit and of its panels: what a store visit leaves on the
// world screen and in the session's settings, the ground-item panel and the panels' closing.
#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "messages/display/message_dialog_mode.h"
#include "messages/display/message_display.h"
#include "messages/message_router.h"
#include "net/multiplayer_network.h"
#include "screens/panels/screen_inventory.h"
#include "screens/panels/screen_store.h"
#include "screens/world/screen_world.h"
#include "script/object_specifier.h"
#include "ui/menus/menu_stack.h"
#include "ui/script_calls/ui_script_file.h"

namespace {

// The permission that lets a player deal with stores.
constexpr int kStorePermission = 0;

void FreeStoreVisit(CMultiplayerSettings& settings) {
    settings.m_bStoreVisit = 0;
    settings.m_nStoreVisitPlayerId = 0;
}

}  // namespace

void CScreenWorld::StartStore(const CObjectSpecifier& first, const CObjectSpecifier& second, const CResourceName& store,
                              bool fromDialogue, bool isBag, bool checkPermission) {
    CVelGame* game = Game();
    if (game == nullptr) return;
    CMultiplayerSettings& settings = game->m_multiplayerSettings;
    CGameSprite* customer = FindCreatureById(second.m_instanceID);
    const bool shared = isBag && settings.m_nSharedOption != 0;
    bool own = true;
    if (IsApplicationSessionActive()) {
        const bool host = IsApplicationSessionHost();
        if (customer == nullptr) {
            if (host) FreeStoreVisit(settings);
            return;
        }
        if (fromDialogue && checkPermission) {
            const int slot = GetApplicationNetwork()->GetSlotOfPlayer(customer->m_ownerPlayerId, true);
            if (!settings.GetPermission(slot, kStorePermission)) return;
        } else if (fromDialogue && shared) {
            // A bag the players share opens only where the party could open a store.
            int32_t refusal = -1;
            if (!game->CanOpenStore(refusal)) {
                SendToRouter(new CMessageDisplayStringRef(-1, refusal, 0xFF, 0xFF, -1, customer->m_id, customer->m_id));
                return;
            }
        }
        own = customer->IsOwnedLocally();
        if (host && (shared || own)) {
            settings.m_bStoreVisit = 1;
            settings.m_nStoreVisitPlayerId = customer->m_ownerPlayerId;
        }
    }
    if (fromDialogue && (!own || shared))
        SendToRouter(new CMessageStartStore(first, second, store, -1, customer != nullptr ? customer->m_id : -1));
    if (!own && !shared) return;
    m_bStoreVisitOwn = own ? 1 : 0;
    m_bStoreVisitBag = isBag ? 1 : 0;
    CScreenStore* screen = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineStore() : nullptr;
    if (screen == nullptr) return;
    screen->SetStore(store, first.m_instanceID, second.m_instanceID);
    // A client that could not fetch the store has left the session: there is nothing to show.
    if (!screen->IsOpen()) {
        m_bStoreVisitOwn = m_bStoreVisitBag = 0;
        return;
    }
    screen->SetDefaultMenu(screen->GetDefaultMenuId());
    // The visit takes the player to the store from the world screen, and from the inventory where
    // a bag is opened; elsewhere it only opens.
    const CWarp* active = g_pVastelHollin->GetActiveEngine();
    if (active == this || (active != nullptr && active == g_pVastelHollin->GetEngineInventory()))
        g_pVastelHollin->SelectEngine(screen);
}

void CScreenWorld::CloseStore() {
    CVelGame* game = Game();
    if (game != nullptr) {
        CMultiplayerSettings& settings = game->m_multiplayerSettings;
        if (m_bStoreVisitOwn && m_bStoreVisitBag && settings.m_nSharedOption != 0) SendToRouter(new CMessageEndStore());
        if (IsApplicationSessionHost()) FreeStoreVisit(settings);
    }
    // The visit is over: a later close must not tell the others again.
    m_bStoreVisitOwn = m_bStoreVisitBag = 0;
    if (CScreenStore* screen = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineStore() : nullptr)
        screen->CloseStore();
}

void CScreenWorld::StopGroundItems() {
    UISetScriptInt("quickLootToggle", 0);
    UIPopMenu("WORLD_QUICKLOOT");
}

void CScreenWorld::ClosePanels() {
    if (m_bContainerPanelOpen) StopContainer();
    if (m_bCheatConsoleOpen) {
        UIPushMenu("WORLD_ACTIONBAR");
        UIPopMenu("cheatConsole");
        m_bCheatConsoleOpen = 0;
    }
    if (m_bPickPartyOpen) StopPickParty();
}
