// What a conversation asks of a creature.
#include <algorithm>

#include "core/app/vastel_hollin.h"
#include "creature/drawing/name_colour_table.h"
#include "creature/game_sprite.h"
#include "game/dialogue/dialogue.h"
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
constexpr uint32_t kFlagTurnHostile = 0x1;
constexpr uint32_t kFlagLeaveArea = 0x2;
constexpr uint32_t kFlagSecondReaction = 0x4;
constexpr int16_t kActionLeaveArea = 108;
constexpr int16_t kActionSecondReaction = 179;
constexpr int16_t kActionResume = 83;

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

void CGameSprite::TakeConversationReaction(int16_t action) {
    ClearActionQueue(false);
    SetCurrentAction(CScriptAction(action, CPosition{-1, -1}, 0, 0));
}

void CGameSprite::OnConversationInterrupted(bool flag) {
    CDialogue* conversation = ShownConversation();
    if (conversation == nullptr || (conversation->m_nHeaderFlags & kBreakOffFlags) == 0) return;
    const uint32_t flags = conversation->m_nHeaderFlags;
    if (m_id == conversation->m_nSpeakerId) {
        // The reaction is taken up where the creature is owned; every machine ends the conversation.
        if (!flag && IsOwnedLocally()) {
            if (flags & kFlagTurnHostile)
                BecomeEnemy();
            else if (flags & kFlagLeaveArea)
                TakeConversationReaction(kActionLeaveArea);
            else if (flags & kFlagSecondReaction)
                TakeConversationReaction(kActionSecondReaction);
        }
        g_pVastelHollin->GetEngineWorld()->EndDialog();
        return;
    }
    // A participant held for the conversation is released with the hold it had.
    if (m_nHoldState != 0 && (m_nHoldValue == 1 || m_nHoldValue == 2) && g_pVastelHollin != nullptr)
        g_pVastelHollin->GetMessageRouter().SendMessage(new CMessageSetDialogHold(0, int16_t(m_nHoldValue), m_id, m_id),
                                                        0);
    // A creature busy with a conversation action and nothing queued after it lets it go.
    const int16_t current = GetCurrentAction().m_actionID;
    if (std::find(std::begin(kConversationActions), std::end(kConversationActions), current) ==
            std::end(kConversationActions) ||
        !GetActionQueue().empty() || !IsOwnedLocally())
        return;
    if (flag)
        TakeConversationReaction(kActionResume);
    else if (flags & kFlagTurnHostile)
        BecomeEnemy();
    else if (flags & kFlagLeaveArea)
        TakeConversationReaction(kActionLeaveArea);
    else if (flags & kFlagSecondReaction)
        TakeConversationReaction(kActionSecondReaction);
    else
        TakeConversationReaction(kActionResume);
}

uint32_t CGameSprite::GetNameColour() const { return kNameColourTable[m_colors[kNameColourRange]]; }

