/*
 * Handles the pause, the text lines and interface hiding for the main view, reaching the game
 * through the global application object.
 */
#include "screens/screen_world.h"

#include "core/app/vastel_hollin.h"
#include "game/vel_game.h"
#include "ui/menus/menu_stack.h"

CScreenWorld::CScreenWorld() { InitDefaultKeyBindings(m_keyTable.m_keys); }

CScreenWorld::~CScreenWorld() = default;

void CScreenWorld::DrawFrameTimes() {}

void CScreenWorld::TogglePauseGame(int, int, void*, int, int) {
    CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    // Without a game in progress the pause flag keeps its value.
    if (game == nullptr || !game->m_bGameInProgress) return;
    game->m_bPaused = !game->m_bPaused;
}

void CScreenWorld::DisplayText(const CTextString& speaker, const CTextString& text, int32_t, int) {
    if (m_textLines.size() >= size_t(kMaxTextLines)) m_textLines.erase(m_textLines.begin());
    m_textLines.push_back(speaker.IsEmpty() ? text : speaker + ": " + text);
}

void CScreenWorld::ApplyInterfaceHiding() {
    // Testing the present state first makes repeated calls harmless; with the option off nothing
    // changes.
    if (g_pVastelHollin != nullptr && g_pVastelHollin->m_bInterfaceHiding && !UIIsInterfaceHidden())
        UISetInterfaceHidden(1);
}

void CScreenWorld::UnhideInterface() {
    if (g_pVastelHollin != nullptr && g_pVastelHollin->m_bInterfaceHiding && UIIsInterfaceHidden())
        UISetInterfaceHidden(0);
}
