/*
 * Holds what the game's screens share: switching between them, the left panel, the side screens'
 * keys, the cursor, resting and the key tables. A key goes from OnSideScreenKeyDown through
 * FindBoundKeyId to OnSideScreenKeyId, which turns the id into a panel click, a rest or a portrait
 * click. A panel click that opens another screen ends in SelectEngine, which carries state from
 * the old screen to the new one. The application, the game and the cursor are reached through
 * globals that can be null, so they are tested before use.
 */
#include "screens/base/vastel_engine.h"

#include <SDL_keycode.h>

#include <algorithm>
#include <cstdio>

extern "C" {
#include <lua.h>
}

#include "core/app/engine_mode.h"
#include "core/settings/options_store.h"
#include "core/settings/script_state.h"
#include "core/types/text_string.h"
#include "core/app/vastel_hollin.h"
#include "game/vel_game.h"
#include "media/video/display_mode.h"
#include "net/multiplayer_network.h"
#include "core/app/hollin.h"
#include "ui/cursor/vel_cursor.h"
#include "screens/panels/screen_character.h"
#include "screens/panels/screen_inventory.h"
#include "screens/panels/screen_journal.h"
#include "screens/panels/screen_map.h"
#include "screens/front_end/screen_multi_player.h"
#include "screens/panels/screen_options.h"
#include "screens/panels/screen_priest_spell.h"
#include "screens/panels/screen_wiz_spell.h"
#include "screens/world/screen_world.h"
#include "ui/menu_system.h"
#include "ui/menus/menu_stack.h"
#include "ui/script_calls/ui_script_file.h"

namespace {

// Counts as 0 without a game, so GetSelectedCharacter then falls back to 0 and GetPickedCharacter
// to -1.
int PartySize() {
    const CVelGame* game = Game();
    return game != nullptr ? game->m_nCharacterCount : 0;
}

// Called after each push or pop of JOURNAL below, so that the Lua global agrees with the menu
// stack.
void SetShowJournal(int value) {
    lua_State* L = g_pScriptState;
    if (L == nullptr) return;
    lua_pushinteger(L, value);
    lua_setglobal(L, "showJournal");
}

bool SideSessionActive() {
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    return network != nullptr && network->IsSessionActive();
}

}  // namespace

CVastelEngine::CVastelEngine() = default;
CVastelEngine::~CVastelEngine() = default;

void CVastelEngine::PauseGame() {
    if (g_pVastelHollin == nullptr) return;
    CScreenWorld* world = g_pVastelHollin->GetEngineWorld();
    const CVelGame* game = Game();
    if (world == nullptr || game == nullptr || !game->CanPause()) return;
    // A request made while the interface is hidden is dropped, even where CanPause would allow it.
    if (game->m_nInterfaceState == CVelGame::kStateInterfaceHidden) return;
    world->TogglePauseGame(1, true, 0, true, 0);
}

// The order matters: the old screen's state is read, the old screen is told it is being left, the
// base class switches, and only then does the new screen receive the state.
void CVastelEngine::SelectEngine(CWarp* engine) {
    CVastelHollin* app = g_pVastelHollin;
    if (app == nullptr) {
        CWarp::SelectEngine(engine);
        return;
    }
    if (app->GetCursor() != nullptr) app->GetCursor()->SetCursor(CVelCursor::kNormal);
    CTextString text;
    int value = 0;
    // The state is read before OnLeaveEngine, so nothing an override does on leaving can alter
    // what is handed on. If the active engine is not a CVastelEngine, the next screen gets an
    // empty text and 0.
    if (CVastelEngine* active = dynamic_cast<CVastelEngine*>(app->GetActiveEngine())) {
        active->GetTransferState(text, value);
        active->OnLeaveEngine();
    }
    CWarp::SelectEngine(engine);
    if (CVastelEngine* next = dynamic_cast<CVastelEngine*>(engine)) next->SetTransferState(text, value);
    const CVelGame* game = Game();
    // Closes a journal popup that the game no longer allows; a missing game counts as not allowing
    // it. Mode 3 is left out because there the journal button opens a screen instead of this
    // popup.
    if (UIIsMenuOnStack("JOURNAL") && !(game != nullptr && game->GetJournalOpenable()) && g_nEngineMode != 3) {
        UIPopMenu("JOURNAL");
        SetShowJournal(0);
    }
}

bool CVastelEngine::OnEvent(const SDL_Event& event) {
    const CRectangle rect = g_pHollin != nullptr ? g_pHollin->GetSafeZoneRect() : CRectangle();
    return UIHandleMouseEvent(event, rect);
}

void CVastelEngine::UpdateTimers() {
    // The real-time counter: every second frame, whether game time runs or not.
    if (g_pHollin != nullptr && (g_pHollin->m_nFrameCounter & 1) == 0) {
        // The addition is done unsigned because signed overflow is undefined in C++.
        if (CVelGame* game = Game()) game->m_nRealTime = int32_t(uint32_t(game->m_nRealTime) + 1u);
    }
    CWarp::UpdateTimers();
}

void CVastelEngine::UpdateMenus() { UITick(); }

int CVastelEngine::GetSelectedCharacter() {
    // The index is checked when read, since the party may have shrunk after it was set: with index
    // 4 and a party of 3 it becomes 0, and the corrected value is kept.
    if (m_nSelectedCharacter >= PartySize()) m_nSelectedCharacter = 0;
    return m_nSelectedCharacter;
}

int CVastelEngine::GetPickedCharacter() {
    // Here the fallback is -1, meaning nobody is picked, rather than the first member.
    if (m_nPickedCharacter >= PartySize()) m_nPickedCharacter = -1;
    return m_nPickedCharacter;
}

void CVastelEngine::UpdateCursor(int kind) {
    if (g_pVastelHollin == nullptr || g_pVastelHollin->GetCursor() == nullptr) return;
    const CVelGame* game = Game();
    // The value 4 means that the game asks for no cursor of its own, so the screen's kind is used.
    // With kind 0, a game value of 4 shows cursor 0, while a game value of 7 shows cursor 7.
    const int gameKind = game != nullptr ? game->m_nTempCursor : 4;
    g_pVastelHollin->GetCursor()->SetCursor(gameKind == 4 ? kind : gameKind);
}

void CVastelEngine::SetCursorPressed(bool pressed) {
    if (g_pVastelHollin != nullptr && g_pVastelHollin->GetCursor() != nullptr)
        g_pVastelHollin->GetCursor()->m_bPressed = pressed ? 1 : 0;
}

void CVastelEngine::OnScreenshotKeyDown(int count) {
    const int* keys = GetVirtualKeyBuffer();
    if (keys == nullptr) return;
    // The smaller of the two numbers is used, so a count above the screen's number of keys does
    // not run past its buffer.
    const int n = std::min(count, int(GetNumVirtualKeys()));
    CDisplayMode* display = s_ppDisplayMode != nullptr ? *s_ppDisplayMode : nullptr;
    for (int i = 0; i < n; ++i)
        if (keys[i] == SDLK_PRINTSCREEN && display != nullptr) display->m_bScreenshotPending = true;
}

void CVastelEngine::UpdatePortraits(int argument) {
    const int size = PartySize();
    // Empty places are visited too: with a party of 4, places 0 to 3 get true and the later ones
    // false, so an override can clear them.
    for (int place = 0; place < CVelGame::kPortraitPlaces; ++place) UpdatePortrait(argument, place, place < size);
}

void CVastelEngine::OnCharacterChanged(int32_t objectId) {
    if (const CVelGame* game = Game()) game->GetPortraitSlotOfId(objectId);
}

// By default nothing is handed on. Both outputs are cleared, so an override that fills only one
// should still reset the other.
void CVastelEngine::GetTransferState(CTextString& text, int& value) {
    text.Empty();
    value = 0;
}

void CVastelEngine::OnLeftPanelButtonClick(int button) {
    CVastelHollin* app = g_pVastelHollin;
    if (app == nullptr) return;
    CVelGame* game = Game();
    // Outside mode 3 the journal is a popup over the current screen, so this branch toggles it and
    // returns without switching engines.
    if (button == 2 && g_nEngineMode != 3) {
        if (game == nullptr || !game->GetJournalOpenable()) return;
        if (UIIsMenuOnStack("JOURNAL")) {
            UIPopMenu("JOURNAL");
            SetShowJournal(0);
        } else {
            UIPushMenu("JOURNAL");
            SetShowJournal(1);
        }
        return;
    }
    CVastelEngine* target = nullptr;
    switch (button) {
    case 0: target = app->GetEngineWorld(); break;
    case 1: target = app->GetEngineMap(); break;
    case 2: target = app->GetEngineJournal(); break;
    case 3: target = app->GetEngineInventory(); break;
    case 4: target = app->GetEngineCharacter(); break;
    case 5: target = app->GetEngineWizSpell(); break;
    case 6: target = app->GetEnginePriestSpell(); break;
    case 7: target = app->GetEngineOptions(); break;
    case 8: target = app->GetEngineMultiPlayer(); break;
    default: return;
    }
    if (target == nullptr) return;
    CVastelEngine* active = dynamic_cast<CVastelEngine*>(app->GetActiveEngine());
    // The active screen cannot be null once this matches, as the target was tested above. Button 0
    // does nothing here because the world is already showing.
    if (target == active) {
        // A second click on the panel button closes the panel screen.
        if (button != 0) {
            if (active != nullptr) active->SelectEngine(app->GetEngineWorld());
        }
        return;
    }
    // Read from the old screen before the switch, so that the same party member stays selected on
    // the new one.
    const int selected = active != nullptr ? active->GetSelectedCharacter() : 0;
    if (button == 7) app->GetEngineOptions()->m_fPanelValue = 0.0f;
    // The map only stores the selection, while the other panel screens receive it as a portrait
    // click and so run their own handling of it. Button 0 reaches none of these branches, so the
    // world keeps its own selection.
    if (button == 8)
        app->GetEngineMultiPlayer()->UpdateChatViewed(2);
    else if (button == 1)
        target->SetSelectedCharacter(selected);
    else if (button >= 2)
        target->OnPortraitLClick(selected);
    if (active != nullptr)
        active->SelectEngine(target);
    else
        app->SelectEngine(target);
    // Runs last, when the selection has been passed on and the switch has been requested.
    if (button == 3) app->GetEngineInventory()->Refresh();
}

// The calls below fill exactly 104 entries, the value of kDefaultKeyBindings. An entry added here
// without raising that constant would write past the end of a table of that size.
void InitDefaultKeyBindings(CKeyBinding* table) {
    constexpr uint8_t kOnce = 255;
    int i = 0;
    // Each call takes the next slot, so the order of the calls is the order of the table.
    auto put = [&](int key, uint8_t delay = 0, uint8_t rate = 0) { table[i++] = CKeyBinding(key, delay, rate); };
    put(27, kOnce);
    for (int c = '1'; c <= '9'; ++c) put(c);
    put(' ', kOnce);
    for (int c = 'a'; c <= 'z'; ++c) put(c);
    put('0');
    put(8);
    // SDL forms the keycode of a key without a character by adding 0x40000000 to its scancode, so
    // scancode 0x4D becomes 0x4000004D.
    put(0x4000004D, kOnce);  // End
    put(0x4000004A, kOnce);  // Home
    for (int key : {0x40000050, 0x40000052, 0x4000004F, 0x40000051}) put(key, 4);  // arrows
    put(0x40000046, kOnce);  // Print Screen
    put(0x40000049, kOnce);  // Insert
    put(127);
    put(0x40000062, kOnce);  // keypad 0
    for (int key = 0x40000059; key <= 0x40000061; ++key) put(key, kOnce);  // keypad 1..9
    put('*', kOnce);
    put('+', 4);
    put(0x4000009F, kOnce);  // keypad separator
    put('-', 4);
    put('.', kOnce);
    put('/', kOnce);
    for (int key = 0x4000003A; key <= 0x40000045; ++key) put(key, kOnce);  // F1..F12
    put(0x40000053, kOnce);  // Num Lock
    put(13, kOnce);
    for (int c : {96, 91, 93, 92, 59, 34, 44, 39, 63, 95, 62, 60, 40, 41, 61}) put(c);
    put(9, 1, 1);
    put(0xE5, kOnce);
    put(0x40000058, kOnce);  // keypad Enter
    put(0x4000004E);         // Page Down
    put(0x4000004B);         // Page Up
    // Keypad '/', '*', '-', '+' and Enter again: the pump hands a key to the screen once per event
    // however many entries match it.
    for (int key = 0x40000054; key <= 0x40000058; ++key) put(key);
    put(0x40000063);  // keypad '.'
}

// Writes slots 0 to 4, so the table needs room for at least kBasicKeyBindings entries.
void InitBasicKeyBindings(CKeyBinding* table) {
    table[0] = CKeyBinding(27, 255);
    table[1] = CKeyBinding(13, 255);
    table[2] = CKeyBinding(0x40000046, 255);
    table[3] = CKeyBinding('8');
    table[4] = CKeyBinding(9, 1, 1);
}

void CVastelEngine::OnSideScreenKeyDown(int count, uint8_t ctrl, int ownKey) {
    const int* keys = GetVirtualKeyBuffer();
    const int n = std::min(count, int(GetNumVirtualKeys()));
    // Non-null only on the options screen, which handles Enter and Escape differently from the
    // other side screens.
    CScreenOptions* options = dynamic_cast<CScreenOptions*>(this);
    for (int i = 0; i < n; ++i) {
        const int key = keys[i];
        if (key == SDLK_PRINTSCREEN) {
            if (CDisplayMode* display = g_pHollin != nullptr ? g_pHollin->GetDisplayMode() : nullptr)
                display->m_bScreenshotPending = true;
            continue;
        }
        if (options != nullptr) {
            if (key == SDLK_RETURN) continue;
            if (key == SDLK_ESCAPE) {
                options->OnEscape();
                continue;
            }
            // While the options screen is in a state other than 0, bound keys are ignored. Print
            // Screen and Escape still work because they are tested earlier.
            if (options->GetEngineState() != 0) continue;
        } else if (key == SDLK_ESCAPE) {
            if (CScreenWorld* world = EngineWorld()) SelectEngine(world);
            continue;
        }
        OnSideScreenKeyId(FindBoundKeyId(key, ctrl), ownKey);
    }
}

void CVastelEngine::OnSideScreenKeyId(int id, int ownKey) {
    // Looked up again for each key, because an earlier key of the same batch may already have
    // switched screens. Panel clicks then go to the screen now active, while rest and portrait
    // keys stay with this one.
    auto* active =
        g_pVastelHollin != nullptr ? dynamic_cast<CVastelEngine*>(g_pVastelHollin->GetActiveEngine()) : nullptr;
    if (active == nullptr) active = this;
    if (id >= 1 && id <= 8) {
        // With ownKey 1, the inventory's key, id 1 gives button 0 and returns to the world, while
        // id 2 gives button 4, the character record.
        active->OnLeftPanelButtonClick(id == ownKey ? 0 : PanelButtonOfKeyId(id));
    } else if (id == 9) {
        if (SideSessionActive()) active->OnLeftPanelButtonClick(8);
    } else if (id == 32) {
        OnRestButtonClick();
    } else if (id >= 176 && id <= 181) {
        // Ids 176 to 181 stand for portrait places 0 to 5.
        OnPortraitLClick(id - 176);
    }
}

int CVastelEngine::FindBoundKeyId(int key, uint8_t modifier) {
    const CVelGame* game = Game();
    if (game == nullptr) return 0;
    // The first matching slot wins, so a later duplicate has no effect. Adding 1 keeps 0 free for
    // an unbound key: a match in slot 31 gives id 32, the rest key.
    for (int slot = 0; slot < CVelGame::kKeyBindingCount; ++slot)
        if (game->m_keyBindingCodes[slot] == key && game->m_keyBindingCtrl[slot] == modifier) return slot + 1;
    return 0;
}

int CVastelEngine::PanelButtonOfKeyId(int id) {
    static constexpr int kPanelButtons[] = {3, 4, 0, 2, 1, 5, 6, 7};
    return id >= 1 && id <= 8 ? kPanelButtons[id - 1] : -1;
}

void CVastelEngine::OnRestButtonClick() {
    CVelGame* game = Game();
    if (game == nullptr) return;
    // CanRest receives this to fill in, and on a refusal it is what the popup shows.
    int32_t reason = -1;
    if (!game->CanRest(reason, false)) {
        UIShowInfoPopup(reason);
        return;
    }
    if (GetOptionInt("Game Options", "Over Confirm Everything", 0) != 0) {
        char text[96];
        // The script function's name is not quoted, so Lua passes the function itself to the
        // popup. This method then returns without resting and leaves that to the script.
        std::snprintf(text, sizeof text, "popup2Button(%d,%s,%s)", 0xF0039F, "'REST_BUTTON'", "Velmora_OnRest");
        UIRunScriptText(text);
        return;
    }
    game->RestParty(255, g_nEngineMode == 3 ? 10 : 1, 0, 1, 0);
}

void CVastelEngine::UpdateSideScreenFrame() {
    // The world is updated first and the cursor's own update comes last, after UpdateCursor has
    // chosen its shape for this frame.
    if (CScreenWorld* world = EngineWorld()) world->UpdateGameWorld(false);
    UpdateCursor(0);
    if (g_pVastelHollin != nullptr && g_pVastelHollin->GetCursor() != nullptr) g_pVastelHollin->GetCursor()->Update();
}
