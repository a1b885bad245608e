/*
 * Loads the cursor art at start-up and, once activated, goes straight on to the start screen,
 * setting its state before the switch; each step is skipped if an object it needs is missing.
 */
#include "screens/front_end/screen_boot.h"

#include "core/app/vastel_hollin.h"
#include "ui/cursor/vel_cursor.h"
#include "screens/front_end/screen_start.h"

CScreenBoot::CScreenBoot() = default;
CScreenBoot::~CScreenBoot() = default;

void CScreenBoot::OnStartup() {
    if (g_pVastelHollin != nullptr && g_pVastelHollin->GetCursor() != nullptr) g_pVastelHollin->GetCursor()->LoadCursors();
}

void CScreenBoot::EngineActivated() {
    CScreenStart* start = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineStart() : nullptr;
    if (start == nullptr) return;
    start->m_nEngineState = 3;
    SelectEngine(start);
}
