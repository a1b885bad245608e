/*
 * Runs the journal screen, whose contents live in a script menu. Opening it pauses the world
 * outside a multiplayer session, prepares the bestiary and dialogue tokens, feeds the game's
 * global variables to the script and then pushes the menu. Closing it pops the menu and resumes
 * the world if this screen had paused it. The remembered pause state links the two, so each
 * activation needs its matching deactivation.
 */
#include "screens/panels/screen_journal.h"

#include <memory>
#include <string>

extern "C" {
#include <lua.h>
}

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "core/settings/script_state.h"
#include "creature/game_sprite.h"
#include "game/vel_game.h"
#include "net/multiplayer_network.h"
#include "resources/names/variable_hash.h"
#include "rules/duskmantle.h"
#include "screens/base/menu_screen_render.h"
#include "screens/world/screen_world.h"
#include "ui/cursor/vel_cursor.h"
#include "ui/menus/menu_input_state.h"
#include "ui/menus/menu_stack.h"
#include "ui/script_calls/ui_script_file.h"
#include "world/objects/scripted/game_scripted_object.h"

namespace {

constexpr const char* kJournalMenu = "JOURNAL";

// onSetGlobal (name, value) for every exported variable, only while the script defines it.
void HandVariablesToScript(const CVariableRecord* records, int count) {
    lua_State* L = g_pScriptState;
    if (L == nullptr) return;
    for (int i = 0; i < count; ++i) {
        const int top = lua_gettop(L);
        // Sits at top + 1, the index given to lua_pcall as its error handler.
        lua_pushcfunction(L, UITracebackHandler);
        UIPushScriptGlobal(L, "onSetGlobal");
        if (lua_isfunction(L, -1)) {
            const CVariableRecord& record = records[i];
            // The length is bounded because a name may fill its whole field with no closing zero.
            lua_pushlstring(L, record.m_name, strnlen(record.m_name, CVariableRecord::kNameSize));
            lua_pushinteger(L, record.m_nInteger);
            lua_pcall(L, 2, 0, top + 1);
        }
        // Restores the stack on every pass, dropping the handler and any non-function value or
        // error message left behind.
        lua_settop(L, top);
    }
}

}  // namespace

CScreenJournal::CScreenJournal() { InitDefaultKeyBindings(m_keyTable.m_keys); }

CScreenJournal::~CScreenJournal() = default;

void CScreenJournal::EngineActivated() {
    CVelGame* game = Game();
    CScreenWorld* world = EngineWorld();
    if (!IsApplicationSessionActive() && world != nullptr) {
        // Remembered so that closing the screen does not resume a game the player had already
        // paused.
        m_bWasPaused = world->CheckIfPaused() ? 1 : 0;
        if (!m_bWasPaused) world->TogglePauseGame(0, true, 0, false, 0);
    }
    UpdateCursor(0);
    if (g_pVastelHollin != nullptr && g_pVastelHollin->GetCursor() != nullptr)
        g_pVastelHollin->GetCursor()->SetCursor(0, false, -1);
    if (game == nullptr) return;
    CGameSprite* leader = FindCreatureById(game->GetLeaderId());
    if (leader != nullptr && g_QRM != nullptr) {
        const CVariableRecord* met = LookUpScriptVariable(*leader, "GLOBAL", kBestiaryVariable);
        // The entry is unlocked once the script variable is above 0; a missing variable leaves it
        // as it was.
        if (met != nullptr && met->m_nInteger > 0) g_QRM->SetBestiaryKnown(kBestiaryEntry);
    }
    if (world != nullptr && leader != nullptr) world->SetDialogueTokens(*leader);
    std::unique_ptr<CVariableRecord[]> records;
    int16_t count = 0;
    if (game->m_globalVariables != nullptr) game->m_globalVariables->ExportRecords(records, count);
    // The quests are set up before the variables arrive, and the flag is true just while they are
    // handed over.
    UIRunScriptText("initQuests()");
    UISetScriptBool("initializedSpeedy", true);
    HandVariablesToScript(records.get(), count);
    UISetScriptBool("initializedSpeedy", false);
    records.reset();
    UIPushMenu(kJournalMenu);
}

void CScreenJournal::EngineDeactivated() {
    CScreenWorld* world = EngineWorld();
    if (!IsApplicationSessionActive() && world != nullptr && !m_bWasPaused && world->CheckIfPaused())
        world->TogglePauseGame(0, true, 0, false, 0);
    UIResetInputState();
    UIPopMenu(kJournalMenu);
}

void CScreenJournal::OnFrameRender() {
    if (g_nEngineMode != 3) {
        RenderDarkenedWorld();
        return;
    }
    if (CVelGame* game = Game()) game->OnFrameEnd();
}

void CScreenJournal::OnPortraitLClick(int index) {
    const CVelGame* game = Game();
    // An index outside the current party leaves the selection unchanged.
    if (game != nullptr && index >= 0 && index < game->m_nCharacterCount) m_nPortraitSlot = int16_t(index);
}
