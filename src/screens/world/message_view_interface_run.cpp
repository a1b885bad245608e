// What the fade, chapter-text, time-stop, gate and interface-hiding messages do where they arrive.
#include "messages/display/message_view_interface.h"

#include "core/app/vastel_hollin.h"
#include "core/types/text_string.h"
#include "game/vel_game.h"
#include "media/video/display_mode.h"
#include "screens/front_end/screen_chapter.h"
#include "screens/world/screen_world.h"
#include "ui/cursor/vel_cursor.h"
#include "world/area/game_area.h"

namespace {

CScreenWorld* WorldScreen() { return g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineWorld() : nullptr; }

}  // namespace

void CMessageFadeScreen::Run() {
    if (CScreenWorld* world = WorldScreen()) {
        world->m_bCursorHidden = 0;
        world->m_nTransitionHold = 0;
    }
    CDisplayMode* display = g_pVastelHollin != nullptr ? g_pVastelHollin->GetDisplayMode() : nullptr;
    if (display == nullptr) return;
    // A direction of zero passes false, any other value true.
    display->StartFade(m_nDirection != 0, m_nSteps);
    // A fade of few steps is run through here at once by repeated updates, not left to later ones.
    if (m_nSteps <= kImmediateStepLimit)
        for (int step = 0; step < kImmediateSteps; ++step) display->UpdateFade();
}

void CMessageShowChapterText::Run() {
    CScreenChapter* chapter = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineChapter() : nullptr;
    if (chapter == nullptr) return;
    g_pVastelHollin->SelectEngine(chapter);
    chapter->ShowTextScreen(false, CTextString(m_text.GetText()));
}

void CMessageSetTimeStop::Run() {
    CVelGame* game = Game();
    if (game == nullptr) return;
    game->m_nTimeStopTicks = m_nDuration;
    game->m_nTimeStopActorId = m_targetId;
    // For the other kind the draw counter keeps its former value.
    if (m_bSecondKind != 0) game->m_nTimeStopDrawTicks = m_nDuration;
    if (CGameArea* area = game->GetCurrentArea()) {
        // Tile textures made before the time stop are dropped and the view is marked as moved, so
        // the area is not left showing its earlier look.
        area->m_cViewport.InvalidateTileTextures();
        area->m_cViewport.m_bViewMoved = 1;
    }
}

void CMessageSetChatterTimer::Run() {
    if (CScreenWorld* world = WorldScreen()) world->m_nBanterHold = m_nValue;
}

void CMessageSetChatterBlock::Run() {
    if (CScreenWorld* world = WorldScreen()) world->m_bBanterBlock = m_nValue;
}

void CMessageSetWorldModeTimer::Run() {
    if (CScreenWorld* world = WorldScreen()) world->m_aCounters[CScreenWorld::kWorldModeCounter] = m_nValue;
}

void CMessageSetWorldMode::Run() {
    if (CScreenWorld* world = WorldScreen()) world->m_bWorldMode = m_nValue;
}

// Zero lifts the hiding, but only while the state is still kStateCutsceneB, so a state that
// something else has set since is left alone. Any other value enters that state and brings the
// world screen forward if another one is active.
void CMessageSetInterfaceHidden::Run() {
    CVelGame* game = Game();
    if (game == nullptr) return;
    if (m_nValue == 0) {
        if (game->m_nInterfaceState == CScreenWorld::kStateCutsceneB) game->SetInterfaceFlags(CScreenWorld::kStateFree);
        return;
    }
    CScreenWorld* world = WorldScreen();
    // Remembered before anything changes: an active world screen has its panels closed now, an
    // inactive one is selected at the end.
    const bool worldActive = world != nullptr && g_pVastelHollin->GetActiveEngine() == world;
    if (worldActive) world->ClosePanels();
    game->SetInterfaceFlags(CScreenWorld::kStateCutsceneB);
    game->m_nState = 4;
    // The input state goes as the area's reset leaves it, with the normal cursor.
    if (CGameArea* area = game->GetCurrentArea()) area->ResetInputState();
    if (CVelCursor* cursor = g_pVastelHollin->GetCursor()) cursor->SetCursor(0, false, -1);
    // Selected last, because the activation of the world screen looks at the interface state
    // before it enables the cursor and must find the cutscene state already set.
    if (world != nullptr && !worldActive) g_pVastelHollin->SelectEngine(world);
}
