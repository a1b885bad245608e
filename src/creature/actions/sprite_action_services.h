#pragma once

// What the creature's action code asks of the running application, for its own files only. Each
// answers null or false without an application or game (tools, some tests).
#include <cstdint>

class CEngineMessage;
class CGameSprite;
class CRuleBook;
class CScreenWorld;
class CVelGame;

namespace sprite_actions {

CScreenWorld* World();
CRuleBook* Rules();
// The game's own rule book, without looking at the active one.
const CRuleBook* GameRuleBook();
bool SessionActive();
// The game clock runs (always without a game).
bool ClockRunning();
// The game clock's time (0 without a game).
uint32_t GameTime();
// Whether the id has a portrait slot in the party.
bool IsPartyMember(int32_t id);
// The game locks the first selected creature in combat: it may not change its modal state.
bool CombatLocked(int32_t id);
// Whether the rules' identifier list holds the id exactly.
bool InNoDecodeList(int16_t actionId);
bool InInstantList(int16_t actionId);
// The message from the creature to itself, by the router.
void SendToSelf(CGameSprite& creature, CEngineMessage* message);

}  // namespace sprite_actions
