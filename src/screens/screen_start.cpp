/*
 * Brings the player to the start menu over two frames, steered by m_bFirstStart and
 * m_bStartMenuPending. Activation and the frame update both push "START", while deactivation pops
 * it.
 */
#include "screens/screen_start.h"

#include <ctime>

#include "core/app/vastel_hollin.h"
#include "core/types/random.h"
#include "game/vel_game.h"
#include "media/cursor/vel_cursor.h"
#include "ui/menus/menu_input_state.h"
#include "ui/menus/menu_stack.h"

namespace {

// Null while there is no application object, so callers test the result before using it.
CVelCursor* Cursor() { return g_pVastelHollin != nullptr ? g_pVastelHollin->GetCursor() : nullptr; }

}  // namespace

CScreenStart::CScreenStart() { InitBasicKeyBindings(m_keyTable.m_keys); }

CScreenStart::~CScreenStart() = default;

void CScreenStart::EngineActivated() {
    CVelCursor* cursor = Cursor();
    // While this is set, the menu is left to the frame updates and activation pushes nothing.
    if (m_bFirstStart != 0) {
        if (cursor != nullptr) cursor->m_bEnabled = 0;
        return;
    }
    if (cursor != nullptr) {
        cursor->SetCursor(CVelCursor::kNormal);
        cursor->m_bEnabled = 1;
    }
    UIPushMenu("START");
}

void CScreenStart::EngineDeactivated() {
    UIResetInputState();
    UIPopMenu("START");
}

void CScreenStart::OnFrameUpdate() {
    CVelCursor* cursor = Cursor();
    if (m_bFirstStart != 0) {
        // Seeding from the clock gives each run its own random sequence; the first number drawn is
        // thrown away.
        EngineSeed(uint32_t(std::time(nullptr)));
        EngineRand();
        m_bFirstStart = 0;
        m_bStartMenuPending = 1;
        if (cursor != nullptr) {
            cursor->SetCursor(CVelCursor::kNormal);
            cursor->m_bEnabled = 1;
            cursor->SetCursor(CVelCursor::kScroll);
            cursor->m_bEnabled = 0;
            cursor->Update();
        }
    } else if (m_bStartMenuPending != 0) {
        m_bStartMenuPending = 0;
        if (cursor != nullptr) {
            cursor->SetCursor(CVelCursor::kNormal, true);
            cursor->m_bEnabled = 1;
        }
        // A later activation may already have pushed the menu before this frame, and a second push
        // would stack it twice.
        if (!UIIsMenuOnStack("START")) UIPushMenu("START");
    }
    if (cursor != nullptr) {
        UpdateCursor(cursor->GetCursor());
        cursor->Update();
    }
}
