// The inventory screen's life: activation and its pause, the frame, keys, portraits, notices and
// the held item's return on leaving.
#include "screens/panels/screen_inventory.h"

#include <SDL_keycode.h>

#include "core/app/engine_mode.h"
#include "core/app/hollin.h"
#include "core/app/vastel_hollin.h"
#include "core/settings/options_store.h"
#include "creature/game_sprite.h"
#include "game/vel_game.h"
#include "media/sound/sound_sample.h"
#include "media/video/display_mode.h"
#include "net/multiplayer_network.h"
#include "resources/names/engine_constants.h"
#include "resources/text/string_table.h"
#include "rules/item_instance.h"
#include "rules/rule_book.h"
#include "screens/base/menu_screen_render.h"
#include "screens/world/screen_world.h"
#include "ui/cursor/vel_cursor.h"
#include "ui/menus/menu_input_state.h"
#include "ui/menus/menu_stack.h"
#include "ui/script_calls/ui_script_file.h"
#include "ui/script_calls/world_script_calls.h"

namespace {

// Runs the inventory screen between activation and deactivation, and passes the selected member's
// data and the notices to the menu's scripts. The selection is a portrait index that GetMember
// resolves through the party at each use, so callers must handle a null member. EngineActivated
// records whether the world was already paused, and EngineDeactivated uses that record to decide
// whether to lift the pause. In between, OnFrameUpdate advances the world first and then carries
// out any rebuild that Refresh asked for.
constexpr const char* kInventoryMenu = "INVENTORY";
constexpr const char* kNoticeGlobal = "TEXT_inventoryError";
constexpr int kNoticeChannel = 0;
constexpr int kVoiceChannelBase = 8;
constexpr int kPermissionViewInventory = 6;

bool InvSessionActive() {
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    return network != nullptr && network->IsSessionActive();
}

void PlayOnChannel(const CResourceName& name, int channel) {
    // ShowInventoryError passes the fetched sound name on unchecked, so a text without a sound has
    // to end here.
    if (!name.IsSet()) return;
    CSoundSample sound(name, 0, channel, 0, 0);
    // The sample is a local that is destroyed on return, so it is played only once fire-and-forget
    // has been accepted.
    if (!sound.SetChannel(channel, nullptr) || !sound.SetFireAndForget(true)) return;
    sound.Play(false);
}

}  // namespace

CScreenInventory::CScreenInventory() { InitDefaultKeyBindings(m_keyTable.m_keys); }

CScreenInventory::~CScreenInventory() = default;

// Only records the request. OnFrameUpdate does the rebuild, so several requests between two frames
// cost one.
void CScreenInventory::Refresh() {
    if (g_pHollin != nullptr && g_pHollin->IsMultiplayer()) return;
    m_bRefreshPending = true;
}

// ---- the member ----

CGameSprite* CScreenInventory::GetMember(int portrait) const {
    const CVelGame* game = Game();
    return game != nullptr ? FindCreatureById(game->GetPartyId(portrait)) : nullptr;
}

CGameSprite* CScreenInventory::GetSelectedMember() const { return GetMember(m_nSelectedCharacter); }

void CScreenInventory::RefreshCharacterTable() {
    // The active engine's selection comes first, and this screen's own serves only when no such
    // engine is active. A call made while another screen is in front therefore rebuilds that
    // screen's member.
    auto* active = g_pVastelHollin != nullptr ? dynamic_cast<CVastelEngine*>(g_pVastelHollin->GetActiveEngine()) : nullptr;
    CGameSprite* member = GetMember(active != nullptr ? active->GetSelectedCharacter() : m_nSelectedCharacter);
    if (member == nullptr) return;
    member->UpdatePortraitAnimation();
    member->BuildCharacterTable();
}

void CScreenInventory::RefreshAttributes(int) {
    CGameSprite* member = GetSelectedMember();
    // Set before the null check, so that the scripts get -1 instead of keeping the id of an
    // earlier member.
    UISetScriptInt("currentID", member != nullptr ? member->m_id : -1);
    if (member == nullptr) return;
    member->BuildCharacterTable();
    // The sample's scripts need not define it.
    UIRunScriptText("updateAttrTable()", true);
}

void CScreenInventory::OnCharacterChanged(int32_t objectId) {
    CVastelEngine::OnCharacterChanged(objectId);
    const CGameSprite* member = GetSelectedMember();
    if (member != nullptr && member->m_id == objectId) RefreshAttributes(0);
}

void CScreenInventory::ClearPortraitHighlights() {
    const CVelGame* game = Game();
    if (game == nullptr) return;
    for (int p = 0; p < game->GetPartyCount(); ++p)
        if (CGameSprite* member = GetMember(p)) member->m_bPortraitHighlight = 0;
}

bool CScreenInventory::IsSpriteOrderable() {
    const CGameSprite* member = GetSelectedMember();
    return member != nullptr && member->CanReceiveOrders(false);
}

void CScreenInventory::UpdateMultiPlayerViewable() {
    const CGameSprite* member = GetSelectedMember();
    bool viewable = member != nullptr && member->CanReceiveOrders(true);
    // Outside a session the order check alone decides. In a session, a member owned by another
    // player also needs this machine to be the host or to hold the view permission; a client
    // without it gets 0.
    if (viewable && InvSessionActive() && !member->IsOwnedLocally()) {
        // InvSessionActive has just returned true, so this pointer cannot be null.
        const CMultiplayerNetwork* network = GetApplicationNetwork();
        const CVelGame* game = Game();
        viewable = network->IsHost() ||
                   (game != nullptr &&
                    game->m_multiplayerSettings.GetPermission(network->m_nOwnSlot, kPermissionViewInventory));
    }
    m_bMultiPlayerViewable = viewable ? 1 : 0;
}

// ---- notices ----

void CScreenInventory::ShowInventoryError(int32_t reference) {
    // The string table is reached through g_pVastelHollin, so without it the notice is blanked
    // rather than left showing an old text.
    if (reference == 0 || reference == -1 || g_pVastelHollin == nullptr) {
        UISetScriptText(kNoticeGlobal, "");
        return;
    }
    CStringFetchResult fetched;
    g_pVastelHollin->GetStringTable().Fetch(reference, fetched);
    UISetScriptText(kNoticeGlobal, fetched.m_text.c_str());
    PlayOnChannel(fetched.m_sound.m_name, kNoticeChannel);
}

void CScreenInventory::ShowInventoryErrorWithSound(int32_t reference, const CTextString& sound) {
    UISetScriptText(kNoticeGlobal, reference == 0 || reference == -1 ? "" : FetchString(reference).c_str());
    // Each portrait has its own channel, clear of the notices on channel 0: portrait 2 plays on 8
    // + 2 = 10.
    if (!sound.IsEmpty()) PlayOnChannel(CResourceName(sound.c_str()), kVoiceChannelBase + m_nSelectedCharacter);
}

// Shows the text only; the pause itself is neither checked nor changed here.
void CScreenInventory::ShowPauseNotice() {
    const CVelGame* game = Game();
    if (!InvSessionActive() && game != nullptr && game->m_options.m_nDifficultyMultiplier >= 0)
        ShowInventoryError(kTextPaused);
}

// ---- lifecycle ----

void CScreenInventory::OnGameStarted() {
    // The held item belonged to the game that ended.
    m_pTempItem.reset();
    m_nSelectedCharacter = 0;
    // The origin goes with the item. CanReachHeldItemOwner reads an owner of -1 as no origin,
    // while a stale index would measure reach from an unrelated member.
    m_nTempItemOwner = -1;
    m_nTempItemSlot = -1;
    m_nPopupCountdown = 0;
    m_cLearnSpellResRef = CResourceName();
    m_bItemReturned = 0;
    m_bInventoryPauseWarning = GetOptionInt("Game Options", g_sInventoryPauseWarning.c_str(), 0);
}

void CScreenInventory::EngineActivated() {
    CVelGame* game = Game();
    if (g_nEngineMode == 3 && game != nullptr) {
        game->m_bInventoryOpen = 1;
        game->UpdateFactionFlags();
    }
    UpdateMultiPlayerViewable();
    CScreenWorld* world = EngineWorld();
    if (!InvSessionActive() && world != nullptr) {
        // Remembered for EngineDeactivated. A world already paused gets no toggle and no notice
        // here, and stays paused on leaving.
        m_bPausedOnEntry = world->CheckIfPaused() ? 1 : 0;
        if (!m_bPausedOnEntry) {
            world->TogglePauseGame(1, true, 0, true, 0);
            ShowInventoryError(kTextPaused);
        }
    }
    // Comes after the pause notice because both write the same script global: the returned item's
    // text replaces the pause text. The flag is cleared so that the notice shows once.
    if (m_bItemReturned) {
        ShowInventoryError(kTextItemReturned);
        m_bItemReturned = 0;
    }
    UpdateCursor(0);
    // Drops pile ids cached on an earlier visit, so each pile is looked up afresh.
    ResetGroundState();
    // Pushed last, so that anything the menu asks for on opening finds the viewable flag, the
    // pause and the ground state already set.
    UIPushMenu(kInventoryMenu);
}

void CScreenInventory::EngineDeactivated() {
    if (CVelGame* game = Game(); g_nEngineMode == 3 && game != nullptr) game->m_bInventoryOpen = 0;
    // The same toggle call both pauses and resumes, so the current state is checked as well as the
    // entry record: if the world was resumed while the screen was open, toggling would pause it
    // again.
    CScreenWorld* world = EngineWorld();
    // Only a pause this screen made is lifted.
    if (!InvSessionActive() && !m_bPausedOnEntry && world != nullptr && world->CheckIfPaused())
        world->TogglePauseGame(1, true, 0, true, 0);
    UIResetInputState();
    UIPopMenu(kInventoryMenu);
}

void CScreenInventory::OnFrameUpdate() {
    if (CScreenWorld* world = EngineWorld()) world->UpdateGameWorld(false);
    // A ground pile changes through messages the world's update has just run: the slots the menu
    // draws follow it now.
    if (m_bRefreshPending) {
        // Cleared before the rebuild, so that a request raised during it is kept for the next
        // frame.
        m_bRefreshPending = false;
        RefreshCharacterTable();
    }
    UpdateLearnSpellPopup();
    UpdateCursor(0);
}

void CScreenInventory::OnFrameRender() { RenderSideScreen(); }

void CScreenInventory::OnLButtonDown(int x, int y) {
    KeepMousePoint(x, y);
    SetCursorPressed(true);
}

void CScreenInventory::OnLButtonUp(int x, int y) {
    KeepMousePoint(x, y);
    SetCursorPressed(false);
}

void CScreenInventory::OnPortraitLClick(int index) {
    const CVelGame* game = Game();
    if (game == nullptr) return;
    // An index past the party falls back to the first member: with four members, portrait 5
    // selects portrait 0.
    if (index >= game->GetPartyCount()) index = 0;
    CGameSprite* member = GetMember(index);
    if (member == nullptr) return;
    SetSelectedCharacter(index);
    // Works on the selected member, so it has to follow the change of selection.
    UpdateMultiPlayerViewable();
    // The offset counted items in the former member's pile; the new one starts at its first page.
    m_nGroundOffset = 0;
    UpdateCursor(0);
    UISetScriptInt("id", member->m_id);
    // -1 clears any notice left from the former member.
    ShowInventoryError(-1);
    member->BuildCharacterTable();
}

void CScreenInventory::OnKeyDown(int count) { OnSideScreenKeyDown(count, m_nModifiers, 1); }
