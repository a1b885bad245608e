#include "messages/display/message_display.h"

#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "game/vel_game.h"
#include "screens/world/screen_world.h"

namespace {

constexpr int32_t kPrivateConversation = 1282;

// Step 1 of both runs: the message area, unless hidden by a private conversation or, for a text
// that also floats, by the duplicate option.
bool ShowsInMessageArea(bool showInPrivate, bool overObject) {
    const CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    if (game == nullptr) return false;
    if (!showInPrivate && game->m_nInterfaceState == kPrivateConversation) return false;
    if (overObject && !game->m_options.m_bDuplicateFloatingText) return false;
    return true;
}

}  // namespace

void CMessageDisplayStringRef::Run() {
    CScreenWorld* world = EngineWorld();
    if (world == nullptr || m_nFloatMode == 2 || !ShowsInMessageArea(m_bShowInPrivate != 0, m_nFloatMode != 0))
        return;
    CTextString name;
    if (m_nSpeaker <= -2 && m_nSpeaker >= -7) {
        const CVelGame* game = g_pVastelHollin->GetGame();
        if (CGameSprite* member = game != nullptr ? FindCreatureById(game->GetCharacterIdBySlot(-2 - m_nSpeaker))
                                                  : nullptr)
            name = member->GetName();
    } else {
        name = FetchString(m_nSpeaker);
    }
    world->AddMessageText(name, FetchString(m_nTextRef), m_nNameColour, m_nTextColour, m_nStringRef, m_nFlag, 0, 1,
                          0, m_sourceId, 0, 52);
}
