/*
 * Answers the creature action code's questions about the running application, reading the globals
 * afresh on each call. Missing objects turn into neutral answers, so callers need no checks of
 * their own for the yes-or-no queries. The two id-list tests get their lists through Rules, and
 * messages from a creature to itself leave through the router.
 */
#include "creature/actions/sprite_action_services.h"

#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "game/vel_game.h"
#include "messages/engine_message.h"
#include "messages/message_router.h"
#include "net/multiplayer_network.h"
#include "rules/rule_book.h"
#include "script/id_table.h"

namespace sprite_actions {

namespace {

// The found entry's own id is compared too, so a lookup that returned a different entry would not
// count.
bool Listed(const CIdTable& list, int32_t id) {
    const CIdTableEntry* entry = list.FindById(id);
    return entry != nullptr && entry->m_id == id;
}

}  // namespace

CScreenWorld* World() { return g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineWorld() : nullptr; }

// The active rule book wins; the game's tables serve only when there is none.
CRuleBook* Rules() {
    if (CRuleBook* rules = GetActiveRuleBook()) return rules;
    CVelGame* game = Game();
    return game != nullptr ? game->m_ruleTables.get() : nullptr;
}

const CRuleBook* GameRuleBook() {
    const CVelGame* game = Game();
    return game != nullptr ? &game->GetRuleBook() : nullptr;
}

bool SessionActive() {
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    return network != nullptr && network->IsSessionActive();
}

bool ClockRunning() {
    const CVelGame* game = Game();
    return game == nullptr || game->m_worldTimer.m_bActive != 0;
}

uint32_t GameTime() {
    const CVelGame* game = Game();
    return game != nullptr ? game->m_worldTimer.m_gameTime : 0;
}

bool IsPartyMember(int32_t id) {
    const CVelGame* game = Game();
    return game != nullptr && game->GetPortraitSlotOfId(id) != -1;
}

bool CombatLocked(int32_t id) {
    const CVelGame* game = Game();
    return game != nullptr && game->m_bCombatLock != 0 && game->GetFirstSelectedId() == id;
}

bool InNoDecodeList(int16_t actionId) {
    const CRuleBook* rules = Rules();
    return rules != nullptr && Listed(rules->m_idsNoDecode, actionId);
}

bool InInstantList(int16_t actionId) {
    const CRuleBook* rules = Rules();
    return rules != nullptr && Listed(rules->m_idsInstant, actionId);
}

// Overwrites both ids, whatever the message was built with. The message must not be null.
void SendToSelf(CGameSprite& creature, CEngineMessage* message) {
    message->m_sourceId = creature.m_id;
    message->m_targetId = creature.m_id;
    SendToRouter(message, false);
}

}  // namespace sprite_actions
