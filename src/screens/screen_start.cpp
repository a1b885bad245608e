#include "screens/screen_start.h"

#include "core/app/vastel_hollin.h"
#include "ui/menus/menu_table.h"

CScreenStart::CScreenStart() { InitBasicKeyBindings(m_keyTable.m_keys); }

CScreenStart::~CScreenStart() = default;

void CScreenStart::EngineActivated() {
    // The start menu's opening script starts the menu music; while no start menu is loaded the
    // screen starts it in the menu's place.
    if (UIFindMenu("START", 0, 0) == nullptr && g_pVastelHollin != nullptr) g_pVastelHollin->CheckGUISong();
}
