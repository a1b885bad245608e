/*
 * Shows a message line in the world screen's message area and, when the over-object flag is set,
 * floats its text above the target. Run decides the two outputs separately, so a line can appear
 * in one, in both or in neither.
 */
#include "messages/display/message_display_text.h"

#include "core/app/vastel_hollin.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "creature/drawing/float_over_object.h"
#include "screens/world/screen_world.h"
#include "world/objects/game_entity.h"

namespace {

CScreenWorld* World() { return g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineWorld() : nullptr; }

// The message area's duration value of a line whose fifth flag byte is set.
constexpr int32_t kLineDuration = 52;
constexpr int32_t kTextFloatTicks = 20;

}  // namespace

void CMessageDisplayText::Run() {
    CVelGame* game = Game();
    // A null game counts as neither private nor floats-only, so the line is then not held back.
    const bool privateHidden =
        m_bShowInPrivate == 0 && game != nullptr && game->m_nInterfaceState == kPrivateConversation;
    const bool floatsOnly = m_bOverObject != 0 && game != nullptr && !game->GetOptions().m_bDuplicateFloatingText;
    CScreenWorld* world = World();
    if (world != nullptr && !privateHidden && !floatsOnly)
        world->AddMessageText(m_name, m_text, m_nNameColour, m_nTextColour, m_nStringRef, m_nFlag, 0, 1, 0,
                              m_sourceId, m_nFlag4, m_nFlag5 != 0 ? kLineDuration : 0);
    if (m_bOverObject == 0) return;
    // The private-conversation test does not apply here: text kept out of the message area can
    // still float.
    if (CGameEntity* target = FindObjectById(m_targetId)) FloatMessageOverObject(*target, m_text, kTextFloatTicks, false);
}
