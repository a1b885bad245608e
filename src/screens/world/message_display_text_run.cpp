#include "messages/display/message_display_text.h"

#include "core/app/vastel_hollin.h"
#include "game/vel_game.h"
#include "screens/world/screen_world.h"

namespace {

CScreenWorld* World() { return g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineWorld() : nullptr; }

// The message area's duration value of a line whose fifth flag byte is set.
constexpr int32_t kLineDuration = 52;

}  // namespace

void CMessageDisplayText::Run() {
    CScreenWorld* world = World();
    if (world == nullptr) return;
    CVelGame* game = Game();
    const bool privateHidden =
        m_bShowInPrivate == 0 && game != nullptr && game->m_nInterfaceState == kPrivateConversation;
    const bool floatsOnly = m_bOverObject != 0 && game != nullptr && !game->GetOptions().m_bDuplicateFloatingText;
    if (privateHidden || floatsOnly) return;
    world->AddMessageText(m_name, m_text, m_nNameColour, m_nTextColour, m_nStringRef, m_nFlag, 0, 1, 0, m_sourceId,
                          m_nFlag4, m_nFlag5 != 0 ? kLineDuration : 0);
}
