// What a conversation asks of a creature.
#include <algorithm>

#include "core/app/vastel_hollin.h"
#include "creature/drawing/name_colour_table.h"
#include "creature/game_sprite.h"
#include "game/dialogue.h"
#include "game/vel_game.h"
#include "messages/display/message_dialogue.h"
#include "messages/message_router.h"
#include "screens/world/screen_world.h"

namespace {

// The main cloth colour of the creature's seven colour bytes names it.
constexpr int kNameColourRange = 2;
// The conversation actions, during which an attack breaks the conversation off.
constexpr int16_t kConversationActions[] = {8, 137, 198, 265, 266, 267, 293, 294, 334};
// What the dialogue's header flags make the speaker do when the conversation is broken off.
constexpr uint32_t kBreakOffFlags = 0x7;
constexpr uint32_t kFlagLeaveArea = 0x2;
constexpr uint32_t kFlagSecondReaction = 0x4;
constexpr int16_t kActionLeaveArea = 108;
constexpr int16_t kActionSecondReaction = 179;

// The conversation the world screen shows; null when none is shown.
CDialogue* ShownConversation() {
    CScreenWorld* world = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineWorld() : nullptr;
    return world != nullptr && world->m_bConversationShown ? world->m_pConversation : nullptr;
}

}  // namespace

bool CGameSprite::IsInProtectedAction() const {
    if (m_nHoldState != 0 && m_nHoldValue == CMessageSetDialogHold::kSpeaker) return true;
    const int16_t action = GetCurrentAction().m_actionID;
    return std::find(std::begin(kConversationActions), std::end(kConversationActions), action) !=
           std::end(kConversationActions);
}

bool CGameSprite::IsInConversation() const {
    const CDialogue* conversation = ShownConversation();
    return conversation != nullptr && conversation->IsParticipant(m_id);
}

void CGameSprite::BreakOffDialog(bool forced) {
    CDialogue* conversation = ShownConversation();
    if (conversation == nullptr || (conversation->m_nHeaderFlags & kBreakOffFlags) == 0) return;
    if (m_id != conversation->m_nSpeakerId) {
        if (m_nHoldState != 0 && g_pVastelHollin != nullptr)
            g_pVastelHollin->GetMessageRouter().SendMessage(
                new CMessageSetDialogHold(0, int16_t(m_nHoldValue), m_id, m_id), 0);
        return;
    }
    // The reaction is taken up where the creature is owned; every machine ends the conversation.
    if (!forced && IsOwnedLocally()) {
        const uint32_t flags = conversation->m_nHeaderFlags;
        // Bit 0 asks for the creature's own reaction to the interruption, which the creature's
        // reactions bring; bits 1 and 2 queue their actions.
        if ((flags & 1) == 0) {
            if (flags & kFlagLeaveArea)
                AddAction(CScriptAction(kActionLeaveArea));
            else if (flags & kFlagSecondReaction)
                AddAction(CScriptAction(kActionSecondReaction));
        }
    }
    g_pVastelHollin->GetEngineWorld()->EndDialog();
}

uint32_t CGameSprite::GetNameColour() const { return kNameColourTable[m_colors[kNameColourRange]]; }

