#include "screens/panels/screen_options.h"

#include "core/app/vastel_hollin.h"
#include "game/vel_game.h"
#include "screens/base/menu_screen_render.h"
#include "ui/menus/menu_input_state.h"
#include "ui/menus/menu_stack.h"

namespace {

constexpr const char* kOptionsMenu = "OPTIONS";

}  // namespace

CScreenOptions::CScreenOptions() { InitDefaultKeyBindings(m_keyTable.m_keys); }

CScreenOptions::~CScreenOptions() = default;

void CScreenOptions::EngineActivated() { UIPushMenu(kOptionsMenu); }

// What the panel changed reaches the settings as it closes, so a later crash loses nothing.
void CScreenOptions::EngineDeactivated() {
    UIResetInputState();
    UIPopMenu(kOptionsMenu);
    CVelGame* game = Game();
    if (game == nullptr) return;
    game->WriteOptions();
    game->WriteMultiplayerPermissions();
    if (g_pVastelHollin != nullptr) g_pVastelHollin->SaveOptions();
}

void CScreenOptions::OnFrameRender() { RenderDarkenedWorld(); }
