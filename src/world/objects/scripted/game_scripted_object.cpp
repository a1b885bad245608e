// The scripted object: its action queue and current action, its script schedule and passes, the
// trigger events it receives with the objects it remembers from them, its timers, and the
// services the actions and triggers share.
#include "world/objects/scripted/game_scripted_object.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "animation/creature_animation.h"
#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "core/settings/options_store.h"
#include "core/types/random.h"
#include "creature/game_sprite.h"
#include "effects/active_effect.h"
#include "effects/contingency_list.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "media/sound/sound_sample.h"
#include "messages/creature/message_action_queue.h"
#include "messages/message_router.h"
#include "messages/world/message_script_state.h"
#include "net/multiplayer_network.h"
#include "resources/text/text_table.h"
#include "resources/names/variable_hash.h"
#include "rules/creature_stats.h"
#include "rules/rule_book.h"
#include "rules/table_values.h"
#include "screens/world/screen_world.h"
#include "script/compiled_script.h"
#include "script/id_table.h"
#include "world/area/game_area.h"
#include "world/objects/game_door.h"
#include "world/velmora_game.h"

namespace {

constexpr uint8_t kSightTerrain[CGameScriptedObject::kTerrainClasses] = {
    255, 5, 5, 5, 5, 5, 5, 5, 5, 5, 255, 5, 5, 255, 5, 5};
constexpr uint8_t kMoveTerrain[CGameScriptedObject::kTerrainClasses] = {
    255, 5, 5, 5, 5, 5, 5, 5, 255, 5, 255, 5, 255, 255, 255, 5};

// Slot numbers by position; slot 3 addresses none.
constexpr int16_t kSlotOfPosition[CGameScriptedObject::kScriptPositions] = {0, 1, 2, 4, 5, 6, 7};

// The remembered-object slot each processed event kind fills (2 and 32 have rules of their own).
struct SEventSlot {
    int16_t m_kind;
    int m_slot;
};
// An event of kind 3 puts its object into slot 6, for example. A kind without an entry changes no
// slot through this table.
constexpr SEventSlot kEventSlots[] = {{3, 6}, {6, 1}, {7, 9}, {47, 10}, {151, 11}};

// What SyncRememberedObjects announces after slot 0: the slot and the kind it goes out under.
constexpr SEventSlot kAnnouncedSlots[] = {{6, 1},  {32, 5}, {3, 6},   {0, 7},  {CGameScriptedObject::kRememberedByStatus, 8},
                                          {7, 9}, {47, 10}, {151, 11}, {75, 12}};

// Actions whose actor a script may name without giving the object to run them.
constexpr int16_t kPartyOnlyActions[] = {27, 87};
// Counts as a party-only action just when its third parameter is 1; see RunScripts.
constexpr int16_t kPartyOnlyMoveAction = 23;
// Added to the rule table's instant list in engine mode 3, and there only while the world screen's
// m_nHideSuspendCount is above 0.
constexpr int16_t kModeThreeInstantActions[] = {63, 83, 84, 229};

// Without a game (tools, some tests) the clock counts as running.
bool ClockRunning() {
    const CVelGame* game = Game();
    return game == nullptr || game->m_worldTimer.m_bActive != 0;
}

bool IsPartyMember(int32_t id) {
    const CVelGame* game = Game();
    return game != nullptr && game->GetPortraitSlotOfId(id) >= 0;
}

bool ScriptStopped() {
    const CVelGame* game = Game();
    return game != nullptr && game->m_bScriptStop != 0;
}

// The active rule book comes first and the game's own tables second. Null when there is neither,
// so callers have to check.
CRuleBook* Rules() {
    if (CRuleBook* rules = GetActiveRuleBook()) return rules;
    CVelGame* game = Game();
    return game != nullptr && game->m_ruleTables != nullptr ? game->m_ruleTables.get() : nullptr;
}

// The entry's own id is compared as well, so a lookup that came back with a different entry counts
// as not listed.
bool Listed(const CIdTable& list, int32_t id) {
    const CIdTableEntry* entry = list.FindById(id);
    return entry != nullptr && entry->m_id == id;
}

// The name goes through a std::string because a string_view need not end in a zero byte. Null
// without a game or when the area is not found.
CVariableHash* AreaVariables(std::string_view name) {
    CVelGame* game = Game();
    if (game == nullptr) return nullptr;
    CGameArea* area = game->GetAreaByResRef(CTextString(std::string(name).c_str()));
    return area != nullptr ? &area->m_cVariables : nullptr;
}

CVariableRecord* FindIn(CVariableHash* table, std::string_view name) {
    return table != nullptr ? table->Find(name) : nullptr;
}

// Value n of the table's first row, counting from 1. The table's default stands for 0, for a
// negative n (a reputation marker below zero), past the row and for a cell without a number (the
// unlabelled last column a row leaves empty).
int32_t FirstRowModifier(const CTextTable& table, int32_t n) {
    // n = 3 reads column index 2. n = 0, or an n above the column count, goes straight to the
    // default.
    int32_t value = 0;
    if (n >= 1 && n <= table.GetColumnCount() && ReadDecimal(table.GetAtIndex(n - 1, 0), value)) return value;
    ReadDecimal(table.GetDefault(), value);
    return value;
}

constexpr int32_t kStatCharisma = 42;
constexpr int32_t kStatReputation = 48;
constexpr uint8_t kEAPartyMember = 2;

}  // namespace

// Adds the charisma and reputation modifiers to the object's base and lifts a negative sum to 0.
// Base 10 with modifiers 2 and -4 gives 8; base 3 with the same modifiers gives 1. Without an
// active rule book the base stands alone.
uint8_t CGameScriptedObject::GetReactionValue(const CGameSprite& creature) const {
    const CCreatureStats& stats = creature.GetActiveStats();
    const int32_t charisma = stats.GetStat(kStatCharisma);
    int32_t reputation = stats.GetStat(kStatReputation);
    // A party member is judged by the game's shared value, not by its own reputation stat.
    if (creature.m_objectSpecifier.m_EA == kEAPartyMember) {
        const CVelGame* game = Game();
        reputation = game != nullptr ? game->GetScaledValue() : 0;
    }
    const CRuleBook* rules = GetActiveRuleBook();
    // Summed wide: two table values near the 32-bit limits must not overflow before the clamp.
    int64_t reaction = m_reactionBase;
    if (rules != nullptr)
        reaction += int64_t(FirstRowModifier(rules->m_tabRModCHR, charisma)) +
                    FirstRowModifier(rules->m_tabRModRep, reputation);
    return uint8_t(std::max<int64_t>(reaction, 0));
}

// Goes by the type byte and then casts statically, so null and objects of other types give null
// and a caller needs no test of its own beforehand.
CGameSprite* CGameScriptedObject::AsCreature(CGameEntity* object) {
    return object != nullptr && object->GetObjectType() == ObjectKind::kCreature ? static_cast<CGameSprite*>(object)
                                                                                 : nullptr;
}

// ---- construction ----

CGameScriptedObject::CGameScriptedObject(uint8_t objectType) : CGameEntity(objectType) {
    // Both arrays start out equal, so SyncRememberedObjects has nothing to announce until a slot
    // changes.
    for (CObjectSpecifier& remembered : m_rememberedObjects) remembered = g_nothingSpecifier;
    for (CObjectSpecifier& sent : m_sentRememberedObjects) sent = g_nothingSpecifier;
    // Spreads the first busy skips over the objects; then the value the triggers read.
    m_skippedRuns = int16_t(((EngineRand() & 0x7FFF) * 15) >> 15);
    // Scales 15 random bits to 0 to 32766: the largest draw gives 32767 * 32767 >> 15 = 32766, and
    // the product still fits in 31 bits. ProcessScripts draws a new value at each pass.
    m_randomValue = ((EngineRand() & 0x7FFF) * 0x7FFF) >> 15;
    // The event is handled at once but stays pending, so the first script evaluation can still see
    // it. It also sets m_newTrigger, which keeps that first pass from being skipped.
    AddTrigger(CScriptTrigger(kEventCreated, 0));
}

CGameScriptedObject::~CGameScriptedObject() {
    m_pendingTriggers.clear();
    m_actionQueue.clear();
    m_timers.clear();
    for (std::unique_ptr<CCompiledScript>& script : m_scripts) script.reset();
    m_firstScript.reset();
}

// ---- entity operations ----

bool CGameScriptedObject::PermitsSaving(int32_t& refusalText, bool checkSituation, bool checkBattle) {
    const uint8_t type = GetObjectType();
    // The two script runners leave out the base class's checks.
    if (type == ObjectKind::kAreaScriptRunner || type == ObjectKind::kGameScriptRunner)
        return PermitsSavingAlways(refusalText, checkSituation, checkBattle);
    return CGameEntity::PermitsSaving(refusalText, checkSituation, checkBattle);
}

bool CGameScriptedObject::PassTime(int32_t ticks) {
    const uint8_t type = GetObjectType();
    if (type == ObjectKind::kAreaScriptRunner || type == ObjectKind::kGameScriptRunner) return true;
    // Timers count seconds of 15 ticks and a remainder is dropped: 44 ticks take 2 off each timer.
    UpdateTimers(ticks / 15);
    m_timePassedMark = -1;
    return true;
}

void CGameScriptedObject::RemoveFromArea() {
    CGameEntity::RemoveFromArea();
    // The game's script runner keeps its id and goes on living outside an area. Other objects
    // delete themselves once the id table has let go of the id, so a caller must not use the
    // object after this call.
    if (GetObjectType() == ObjectKind::kGameScriptRunner) return;
    if (GetObjectIdTable().Remove(m_id) == CObjectIdTable::kDone) delete this;
}

// Ownership of the effect comes with the call, so an object that takes no effects still has to
// free it.
void CGameScriptedObject::AddEffect(CActiveEffect* effect, int, int, int) { delete effect; }

// ---- queue and current action ----

int32_t CGameScriptedObject::ClearActionQueue(bool keepFlagged) {
    // Bit 0 marks actions handed over by another object; TakeNextAction sets it before it sends
    // one on. With keepFlagged those survive the clearing.
    if (keepFlagged)
        m_actionQueue.remove_if([](const CScriptAction& action) { return (action.m_internalFlags & 1) == 0; });
    else
        m_actionQueue.clear();
    // The response is forgotten together with its actions. Otherwise QueueResponse would take the
    // same block for a repeat and refuse to queue it again.
    ForgetLastResponse();
    return -1;
}

void CGameScriptedObject::ClearAllActions(int) {
    m_actionQueue.clear();
    ClearTriggers();
    SetCurrentAction(g_emptyAction);
}

void CGameScriptedObject::ClearTriggers() {
    // Pending events fill the remembered objects before they are dropped, so clearing loses the
    // triggers but not who caused them.
    ProcessTriggers();
    m_pendingTriggers.clear();
}

void CGameScriptedObject::SetCurrentAction(const CScriptAction& action) {
    // Has to run while m_currentAction is still the old action. A last result of -1 means there is
    // nothing to break off, which is also the value each new action starts with.
    if (m_lastActionResult != -1) OnActionInterrupted(m_currentAction);
    m_actionTicks = 0;
    m_interruptPending = 0;
    m_currentAction = action;
    m_lastActionResult = -1;
    if (m_currentAction.m_actionID == 0) {
        ForgetLastResponse();
        return;
    }
    // Object references in the action are resolved against this object now, except for the action
    // ids that the rule tables list as not to be decoded. Without rule tables each action is
    // resolved.
    const CRuleBook* rules = Rules();
    if (rules == nullptr || !Listed(rules->m_idsNoDecode, m_currentAction.m_actionID))
        m_currentAction.ResolveObjects(*this);
}

// Takes actions off the front until one is meant for this object. Empty ones are dropped and those
// naming another actor are sent to it on the way. When the queue runs out, out is the empty
// action, so a queue that had entries can still yield nothing.
void CGameScriptedObject::TakeNextAction(CScriptAction& out) {
    while (!m_actionQueue.empty()) {
        CScriptAction action = std::move(m_actionQueue.front());
        m_actionQueue.pop_front();
        if (action.m_actionID == 0) continue;
        const CObjectSpecifier& actor = action.m_actorSpecifier;
        // No name, no function and a specifier like the "any" one: the action has no actor of its
        // own and belongs to this object.
        if (actor.m_name.IsEmpty() && actor.m_functions[0] == 0 && actor.MatchesObjectType(g_anySpecifier)) {
            out = std::move(action);
            return;
        }
        // Resolved on a copy, as the lookup is made from this object's point of view. An action
        // whose actor cannot be found is dropped.
        CObjectSpecifier resolved = actor;
        resolved.Resolve(*this);
        CGameEntity* found = resolved.FindNearestMatchOfType(*this, ObjectKind::kScripted, false);
        if (found == nullptr) continue;
        // With the actor blanked, the receiver's own TakeNextAction accepts the action instead of
        // passing it on again.
        action.m_actorSpecifier = g_anySpecifier;
        action.m_internalFlags |= 1;
        // Both values are read before the message goes out, so nothing below depends on the object
        // itself.
        const int32_t foundId = found->m_id;
        const bool scripted = found->IsScripted();
        SendToRouter(new CMessageQueueAction(action, m_id, foundId));
        // During a cutscene a scripted receiver's scripts are suspended too, so that they do not
        // queue over the action it was just given.
        const CVelGame* game = Game();
        if (game != nullptr && game->m_nInterfaceState == kInterfaceCutscene && scripted)
            SendToRouter(new CMessageSuspendScripts(1, m_id, foundId));
    }
    out = g_emptyAction;
}

void CGameScriptedObject::TakeNextActionIfIdle() {
    if (m_currentAction.m_actionID != 0 || m_actionQueue.empty()) return;
    CScriptAction next;
    TakeNextAction(next);
    SetCurrentAction(next);
    m_interruptPending = 0;
}

// Runs one step of the current action and decides what comes next. Results -1, -2 and -3 end the
// action and bring in the next one. With 1 the action goes on but gives way to a newly queued
// response; with any other result, 0 among them, it stays current.
void CGameScriptedObject::ProcessActions() {
    const int16_t result = ExecuteAction();
    m_lastActionResult = result;
    if (result == -1 || result == -2 || result == -3) {
        CScriptAction next;
        TakeNextAction(next);
        SetCurrentAction(next);
        if (m_currentAction.m_actionID == 0) ForgetLastResponse();
    } else if (m_interruptPending && result == 1 && !m_noScripts1) {
        // The step is counted before the change, because SetCurrentAction reports the interruption
        // first and then sets the count to 0.
        CountActionTick();
        CScriptAction next;
        TakeNextAction(next);
        SetCurrentAction(next);
        m_interruptPending = 0;
    } else {
        CountActionTick();
    }
}

void CGameScriptedObject::CountActionTick() {
    // 16 bits that wrap, but never back to 0: the lasting actions take 0 for their first step, and
    // a wait past 65,535 ticks would start over.
    m_actionTicks = int16_t(m_actionTicks + 1);
    // After 65,535 steps the field holds -1; the next step gives 0, which becomes 1.
    if (m_actionTicks == 0) m_actionTicks = 1;
}

// Puts a response's actions into the queue. With repeatCheck, a response from the same block and
// script position as the last one is ignored, so a block whose conditions stay true does not
// restart its actions at each pass. The check holds until ForgetLastResponse is called, which
// happens when the object runs out of actions or its queue is cleared.
void CGameScriptedObject::QueueResponse(const CScriptResponse& response, bool repeatCheck, bool clear) {
    if (repeatCheck && m_lastBlockNumber >= 0 && m_lastScriptSlot >= 0 && m_lastBlockNumber == response.m_blockNumber &&
        m_lastScriptSlot == response.m_scriptSlot)
        return;
    // Clearing also forgets the last response, so the new numbers have to be stored after it.
    if (clear) ClearActionQueue(false);
    m_lastResponseIndex = response.m_responseIndex;
    m_lastBlockNumber = response.m_blockNumber;
    m_lastScriptSlot = response.m_scriptSlot;
    // Lets ProcessActions drop a running action that returned 1 in favour of these.
    m_interruptPending = 1;
    // Doors, containers and the like mark where a response's actions begin and end.
    const bool enclose = GetObjectType() != ObjectKind::kCreature;
    if (enclose) AddAction(CScriptAction(kActionEnclose, 0));
    // Each action is copied; the response keeps its own.
    for (const auto& action : response.m_actions) AddAction(*action);
    if (enclose) AddAction(CScriptAction(kActionEnclose, 1));
}

bool CGameScriptedObject::IsListedActionId(int16_t actionId) {
    const CRuleBook* rules = Rules();
    if (rules != nullptr && Listed(rules->m_idsInstant, actionId)) return true;
    if (g_nEngineMode != 3) return false;
    const CScreenWorld* world = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineWorld() : nullptr;
    return world != nullptr && world->m_nHideSuspendCount > 0 &&
           std::find(std::begin(kModeThreeInstantActions), std::end(kModeThreeInstantActions), actionId) !=
               std::end(kModeThreeInstantActions);
}

bool CGameScriptedObject::IsInstantNow(int16_t actionId) const {
    // Travelling with the party waits for the other players in a session.
    if (actionId == kActionTravel && velmora::SessionActive()) return false;
    return IsListedActionId(actionId);
}

// Works through the whole queue at once, running the instant actions and putting the rest back.
// With instant A, lasting B and instant C queued, A runs and leaves B current, B is set aside, C
// is taken and runs, and B is queued again; the result is 2. The action that was current on entry
// is replaced by the first one taken.
int CGameScriptedObject::RunInstantActions() {
    int count = 0;
    std::vector<CScriptAction> deferred;
    bool takeNext = true;
    while (!m_actionQueue.empty()) {
        if (takeNext || m_currentAction.m_actionID == 0) {
            CScriptAction next;
            TakeNextAction(next);
            SetCurrentAction(next);
            m_interruptPending = 0;
        }
        // Stays false after an instant action, because ProcessActions has already fetched the next
        // one when that action ended. Taking another here would skip it.
        takeNext = false;
        if (IsInstantNow(m_currentAction.m_actionID)) {
            ProcessActions();
            ++count;
        } else {
            deferred.push_back(m_currentAction);
            takeNext = true;
        }
    }
    // The last one deferred is still current when no round replaced it: queueing it again would
    // run it twice.
    if (takeNext && !deferred.empty()) deferred.pop_back();
    for (const CScriptAction& action : deferred) AddAction(action);
    return count;
}

// Makes at least one step and goes on through instant actions in the same tick. It stops at a
// result of 0 or 1, or when the next action is not instant; that one waits for the next call.
void CGameScriptedObject::StepActions() {
    do {
        ProcessActions();
    } while (m_lastActionResult != 0 && m_lastActionResult != 1 && IsInstantNow(m_currentAction.m_actionID));
}

// ---- the schedule ----

void CGameScriptedObject::ProcessScripts(bool runNow) {
    // Holds through the rest of the pass: it gets past a stopped clock, makes the pass due and
    // overrules the busy skip.
    if (runNow) m_runScriptsNow3 = 1;
    // Marks the area busy when an action other than a wait is under way and more are queued behind
    // it.
    const int16_t current = m_currentAction.m_actionID;
    if (current != 0 && current != kActionWait && !m_actionQueue.empty() && m_pArea != nullptr)
        m_pArea->m_bHasBusyObjects = 1;
    // In a session each object is run by the player who owns it, so a copy on another machine
    // stops here, before timers, scripts and actions.
    if (velmora::SessionActive() && !IsOwnedLocally()) return;
    SyncRememberedObjects();
    if (m_currentAction.m_actionID == 0) {
        TakeNextActionIfIdle();
        // Suspended scripts come back as soon as the object has nothing left to do.
        if (m_currentAction.m_actionID == 0) m_scriptsSuspended = 0;
    }
    m_randomValue = ((EngineRand() & 0x7FFF) * 0x7FFF) >> 15;

    // With the clock stopped and no run asked for, only instant actions are carried out; timers,
    // scripts and lasting actions stand still. An instant action that returns 0 or 1 has not
    // ended, so the loop leaves it for the next pass.
    if (!ClockRunning() && !m_runScriptsNow && !m_runScriptsNow3) {
        TakeNextActionIfIdle();
        while (m_currentAction.m_actionID != 0 && IsInstantNow(m_currentAction.m_actionID)) {
            ProcessActions();
            if (m_lastActionResult == 0 || m_lastActionResult == 1) break;
        }
        return;
    }

    ++m_scriptTick;
    ++m_scriptTick2;
    // Once in 15 ticks, at a phase set by the id so that objects do not all count at the same
    // tick. Id 37 has phase 7 and counts at ticks 7, 22 and 37.
    if (m_scriptTick % 15 == uint32_t(m_id) % 15) UpdateTimers(1);

    // Due when the low four bits of the tick equal those of the id, so once in 16 ticks: id 37
    // (0x25) at ticks 5, 21 and 37. The three flags force a run in between.
    const bool due = ((uint32_t(m_id) ^ m_scriptTick) & 0xF) == 0 || m_runScriptsNow || m_runScriptsNow2 ||
                     m_runScriptsNow3;
    if (due) {
        ++m_scriptRuns;
        m_runScriptsNow = 0;
        m_runScriptsNow2 = 0;
        // An object busy with an action and without news skips up to 15 due runs and evaluates at
        // the 16th, which is 256 ticks when nothing forces a run. The constructor starts the count
        // between 0 and 14.
        if (m_currentAction.m_actionID != 0 && !m_newTrigger && m_skippedRuns < 15 && m_triggerCooldown <= 0 &&
            !m_runScriptsNow3) {
            ++m_skippedRuns;
        } else {
            // Pending events keep a busy object evaluating for five due runs, this one included,
            // since the count drops by one after each.
            if (!m_pendingTriggers.empty()) m_triggerCooldown = 5;
            // Cleared before the scripts run, so an event that arrives meanwhile still counts as
            // new at the next due run.
            m_newTrigger = 0;
            RunScripts(false);
            if (m_triggerCooldown > 0) --m_triggerCooldown;
            m_skippedRuns = 0;
        }
    }
    TakeNextActionIfIdle();
    if (GetListNode() != nullptr) StepActions();
    m_runScriptsNow3 = 0;
}

// Evaluates the scripts and queues what they answer. The first script is asked with no triggers
// and before the checks below, so it is evaluated even while the others are suspended, but its
// actions reach the queue only when the pass gets to the end.
void CGameScriptedObject::RunScripts(bool partyOnly) {
    CScriptResponse combined;
    if (m_firstScript != nullptr) {
        const CScriptTriggerList none;
        std::unique_ptr<CScriptResponse> first = m_firstScript->Evaluate(none, *this);
        if (first != nullptr && !first->m_actions.empty()) combined.AppendActions(*first);
    }
    // These returns leave the pending triggers in place for a later pass. A last result of 0 means
    // that the current action may not be interrupted.
    if (m_scriptsSuspended || (g_nEngineMode != 3 && ScriptStopped()) || m_noScripts1 || m_noScripts2 ||
        m_lastActionResult == 0)
        return;

    // Comes before the evaluation so that the scripts see the remembered objects these events set.
    ProcessTriggers();
    std::unique_ptr<CScriptResponse> firstPosition;
    // Evaluated once here, because both ways below use the result.
    if (m_scripts[0] != nullptr) firstPosition = m_scripts[0]->Evaluate(m_pendingTriggers, *this);

    const CVelGame* game = Game();
    const int16_t current = m_currentAction.m_actionID;
    // Only the first position may answer when the party AI is off for a party member, during the
    // listed actions, or when the caller asks for it.
    const bool partyOnlyWay =
        (game != nullptr && game->m_bPartyAI == 0 && IsPartyMember(m_id)) ||
        std::find(std::begin(kPartyOnlyActions), std::end(kPartyOnlyActions), current) != std::end(kPartyOnlyActions) ||
        (current == kPartyOnlyMoveAction && m_currentAction.m_parameter3 == 1) || partyOnly;
    if (partyOnlyWay) {
        if (firstPosition != nullptr && !firstPosition->m_actions.empty()) {
            firstPosition->m_scriptSlot = 0;
            QueueResponse(*firstPosition, true, true);
            // Without a response the triggers stay pending in this way, unlike at the end of the
            // full pass.
            m_pendingTriggers.clear();
        }
        return;
    }

    // Positions are asked in order and their actions are joined. The first one that answers
    // without a continue action ends the walk. If position 0 answers with continue and position 2
    // without, both sets are queued, in that order, under position 2.
    int stoppedAt = kScriptPositions - 1;
    for (int position = 0; position < kScriptPositions; ++position) {
        std::unique_ptr<CScriptResponse> result;
        if (position == 0)
            result = std::move(firstPosition);
        else if (m_scripts[position] != nullptr && !m_scripts[position]->m_blocks.empty())
            result = m_scripts[position]->Evaluate(m_pendingTriggers, *this);
        if (result == nullptr) continue;
        combined.AppendActions(*result);
        if (!result->m_actions.empty() && !result->ContainsAction(kActionContinue)) {
            stoppedAt = position;
            break;
        }
    }
    if (!combined.m_actions.empty()) {
        combined.m_scriptSlot = int16_t(stoppedAt);
        QueueResponse(combined, true, true);
    }
    // A full pass uses up its triggers whether or not a block answered.
    m_pendingTriggers.clear();
}

// ---- scripts ----

int CGameScriptedObject::ScriptPositionOfSlot(int16_t slot) {
    // Slot 4 is position 3, since slot 3 addresses no script; slot 3 and unknown numbers give -1.
    const int16_t* found = std::find(std::begin(kSlotOfPosition), std::end(kSlotOfPosition), slot);
    return found != std::end(kSlotOfPosition) ? int(found - std::begin(kSlotOfPosition)) : -1;
}

void CGameScriptedObject::InstallScript(int16_t slot, std::unique_ptr<CCompiledScript> script) {
    // The old script at that position is freed. For a slot without a position the passed script is
    // freed instead.
    if (const int position = ScriptPositionOfSlot(slot); position >= 0) m_scripts[position] = std::move(script);
}

void CGameScriptedObject::SetScript(int16_t slot, CCompiledScript* script) {
    // The name is copied first: InstallScript takes ownership and frees the script at once when
    // the slot has no position.
    const CResourceName name = script != nullptr ? script->m_resourceName : CResourceName();
    InstallScript(slot, std::unique_ptr<CCompiledScript>(script));
    // Just the owner sends the change, under its own id as both sender and target.
    if (IsOwnedLocally()) SendToRouter(new CMessageSetScript(name, slot, m_id, m_id));
}

// ---- events ----

void CGameScriptedObject::RememberIfChanged(int slot, const CObjectSpecifier& specifier) {
    if (!m_rememberedObjects[slot].EqualsTypeAndId(specifier)) m_rememberedObjects[slot] = specifier;
}

void CGameScriptedObject::AddTrigger(const CScriptTrigger& trigger) {
    m_pendingTriggers.push_back(std::make_unique<CScriptTrigger>(trigger));
    m_newTrigger = 1;
    CScriptTrigger& event = *m_pendingTriggers.back();
    // A trigger that arrives already marked has been handled before and is merely kept for the
    // scripts.
    if (event.m_flags & CScriptTrigger::kFlagProcessed) return;
    // Marked before the handling, so a ProcessTriggers call made from within it does not handle
    // the event twice.
    event.m_flags |= CScriptTrigger::kFlagProcessed;
    // A copy: the handling may add events of its own, which moves the list.
    const CScriptTrigger copy = event;
    ProcessEvent(copy, true);
}

// Updates what the object remembers from an event, apart from what its scripts do with it. fresh
// is true for an event that was just added and false for one that ProcessTriggers finds unhandled.
void CGameScriptedObject::ProcessEvent(const CScriptTrigger& event, bool fresh) {
    const CObjectSpecifier& who = event.m_specifier;
    switch (event.m_triggerID) {
    case kEventAttacked: {
        OnHostileEvent(2);
        if (fresh) {
            const CGameSprite* attacker = AsCreature(who.FindNearestMatchOfType(*this, ObjectKind::kCreature, false));
            // An attacker that is already dead leaves the last trigger value and slot 0 as they
            // were. The hostile event has been reported by then, and the sender rule below still
            // applies.
            if (attacker != nullptr && (attacker->GetActiveStats().m_dwStateFlags & kStateDead) != 0) break;
        }
        m_lastTriggerValue = event.m_parameter1;
        // A party member does not remember another party member as its attacker.
        if (!m_rememberedObjects[0].EqualsTypeAndId(who) && (!IsPartyMember(m_id) || !IsPartyMember(who.m_instanceID)))
            m_rememberedObjects[0] = who;
        break;
    }
    case kEventHit:
        m_lastTriggerValue = event.m_parameter1;
        OnHostileEvent(4);
        RememberIfChanged(5, who);
        break;
    case kEventUsed:
        if (!fresh) break;
        if (GetObjectType() == ObjectKind::kDoor) {
            auto* door = static_cast<CGameDoor*>(this);
            if ((door->m_dwFlags & CGameDoor::kFlagNoFlash) == 0) door->SetFlashTimer(0);
        }
        break;
    default:
        for (const SEventSlot& entry : kEventSlots)
            if (entry.m_kind == event.m_triggerID) RememberIfChanged(entry.m_slot, who);
        break;
    }
    const CVelGame* game = Game();
    // Slot 7 holds the last sender for the trigger ids the game lists, in addition to the slot
    // filled above, so one event can fill two.
    if (game != nullptr && game->m_senderTriggers != nullptr && Listed(*game->m_senderTriggers, event.m_triggerID))
        RememberIfChanged(7, who);
    // Asked of the dynamic type: the constructor's own event comes before a creature is one.
    if (auto* creature = dynamic_cast<CGameSprite*>(this)) creature->GetActiveStats().m_contingencies.OnTriggerEvent(event);
}

void CGameScriptedObject::ProcessTriggers() {
    const CVelGame* game = Game();
    // True for four ticks in a row out of 3600, such as 3600 to 3603, so the message can go out
    // more than once in each period.
    if (game != nullptr && ((game->m_worldTimer.m_gameTime >> 2) % 900) == 0)
        SendToRouter(new CMessageSetReactionBase(11, m_id, m_id));
    if (CGameSprite* creature = AsCreature(this)) creature->GetActiveStats().m_contingencies.Update();
    // The size is read again each round because handling an event may add others. Those come in
    // already marked and are passed over.
    for (size_t i = 0; i < m_pendingTriggers.size(); ++i) {
        CScriptTrigger& event = *m_pendingTriggers[i];
        if (event.m_flags & CScriptTrigger::kFlagProcessed) continue;
        event.m_flags |= CScriptTrigger::kFlagProcessed;
        const CScriptTrigger copy = event;
        ProcessEvent(copy, false);
    }
}

// Takes the seconds off each timer. One that reaches 0 or less is removed and raises a single
// event, however far it overshot: a timer with 3 left expires once after 5 seconds.
void CGameScriptedObject::UpdateTimers(int32_t seconds) {
    for (auto timer = m_timers.begin(); timer != m_timers.end();) {
        timer->m_remaining -= seconds;
        if (timer->m_remaining > 0) {
            ++timer;
            continue;
        }
        // Copied out because the erase destroys the timer.
        const uint8_t id = timer->m_id;
        timer = m_timers.erase(timer);
        AddTrigger(CScriptTrigger(kEventTimerExpired, int32_t(id)));
    }
}

void CGameScriptedObject::SyncRememberedObjects() {
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    if (network == nullptr || !network->IsSessionActive()) return;
    if (network->IsHost()) {
        // While the clock runs the host compares at one call in five; with the clock stopped, and
        // on the other machines, each call does.
        const uint32_t count = m_syncCalls++;
        if (ClockRunning() && count % 5 != 0) return;
    }
    // Slot 0 has a message of its own. The others go out with the event kind that tells the
    // receiver which slot is meant.
    if (!m_rememberedObjects[0].EqualsTypeAndId(m_sentRememberedObjects[0])) {
        SendToRouter(new CMessageSetRememberedObject(m_rememberedObjects[0], m_id, m_id));
        m_sentRememberedObjects[0] = m_rememberedObjects[0];
    }
    for (const SEventSlot& entry : kAnnouncedSlots) {
        const int slot = entry.m_slot;
        if (m_rememberedObjects[slot].EqualsTypeAndId(m_sentRememberedObjects[slot])) continue;
        SendToRouter(new CMessageSetTriggerObject(m_rememberedObjects[slot], entry.m_kind, m_id, m_id));
        // Noting what was sent keeps an unchanged slot from being sent again.
        m_sentRememberedObjects[slot] = m_rememberedObjects[slot];
    }
}

// ---- services ----

CVariableHash* CGameScriptedObject::GetVariableTable(std::string_view scope) {
    // Scope names are matched exactly, case included. What is none of the three words is taken as
    // the name of an area. Null when the table does not exist, such as LOCALS on an object that is
    // not a creature.
    if (scope == "GLOBAL") {
        CVelGame* game = Game();
        return game != nullptr ? game->m_globalVariables.get() : nullptr;
    }
    if (scope == "LOCALS") {
        CGameSprite* creature = AsCreature(this);
        return creature != nullptr ? creature->m_localVariables.get() : nullptr;
    }
    if (scope == "MYAREA") return m_pArea != nullptr ? AreaVariables(m_pArea->m_resName.View()) : nullptr;
    return AreaVariables(scope);
}

CVariableRecord* CGameScriptedObject::GetVariable(std::string_view scope, std::string_view name) {
    return FindIn(GetVariableTable(scope), name);
}

CVariableRecord* LookUpScriptVariable(CGameScriptedObject& object, std::string_view scope, std::string_view name) {
    // Reads the object's area directly, so this scope does not depend on the game finding the area
    // by name, as GetVariableTable does.
    if (scope == "MYAREA") return FindIn(object.m_pArea != nullptr ? &object.m_pArea->m_cVariables : nullptr, name);
    return object.GetVariable(scope, name);
}

namespace {

// The refusals of FindTarget: a creature protected against the seeker, or absent.
CGameEntity* Acceptable(CGameEntity* found, CGameScriptedObject& seeker) {
    // Null and objects that are not creatures pass through unchanged.
    CGameSprite* creature = CGameScriptedObject::AsCreature(found);
    if (creature == nullptr) return found;
    if (creature->GetActiveStats().m_specifiers.AnyMatches(seeker.GetObjectSpecifier())) return nullptr;
    return creature->m_bActive != 0 ? found : nullptr;
}

bool FitsType(const CGameEntity& object, uint8_t type) {
    // Type 0 accepts any object and the scripted type a whole family; other types have to match
    // exactly.
    if (type == 0) return true;
    if (type == ObjectKind::kScripted) return object.IsScripted();
    return object.GetObjectType() == type;
}

}  // namespace

CGameEntity* CGameScriptedObject::FindTarget(const CObjectSpecifier& specifier) {
    CGameEntity* found = Acceptable(specifier.FindNearestMatch(*this, false, false), *this);
    // The result is recorded even when nothing was found, as -1, so an earlier target does not
    // linger.
    SetTargetObject(found != nullptr ? found->m_id : -1);
    return found;
}

CGameEntity* CGameScriptedObject::FindCurrentActionTarget(bool unlimitedRange) {
    // Same as FindTarget, but for the target of the current action and with a choice of range.
    CGameEntity* found =
        Acceptable(m_currentAction.m_targetSpecifier.FindNearestMatch(*this, false, unlimitedRange), *this);
    SetTargetObject(found != nullptr ? found->m_id : -1);
    return found;
}

namespace {

// The creature's limited sight: outside the party, in state 0x40000, it reaches creatures only
// within its size / 2 + 4 cells (the larger of the two cell distances), unless scripts stand.
CGameEntity* WithinSight(CGameEntity* found, CGameScriptedObject& seeker) {
    CGameSprite* self = CGameScriptedObject::AsCreature(&seeker);
    if (found == nullptr || self == nullptr || CGameScriptedObject::AsCreature(found) == nullptr ||
        IsPartyMember(seeker.m_id) ||
        (self->GetActiveStats().m_dwStateFlags & CGameScriptedObject::kStateLimitedSight) == 0 || ScriptStopped())
        return found;
    // Positions become cells of 16 by 12 before the subtraction, so x 31 and x 32 are one cell
    // apart. A size value of 3 gives a limit of 5: a target 5 cells away is found, one 6 cells
    // away is not.
    const int dx = std::abs(found->m_pos.x / 16 - seeker.m_pos.x / 16);
    const int dy = std::abs(found->m_pos.y / 12 - seeker.m_pos.y / 12);
    const int limit = (CCreatureAnimation::GetAnimationSizeValue(self->m_animation) >> 1) + 4;
    return std::max(dx, dy) > limit ? nullptr : found;
}

}  // namespace

CGameEntity* CGameScriptedObject::ResolveActionTarget(const CObjectSpecifier& specifier, uint8_t type) {
    CGameEntity* found = FindTarget(specifier);
    if (found != nullptr && !FitsType(*found, type)) found = nullptr;
    found = WithinSight(found, *this);
    // Written again because FindTarget has already recorded a target that the type or sight test
    // may have turned down since.
    SetTargetObject(found != nullptr ? found->m_id : -1);
    return found;
}

CGameEntity* CGameScriptedObject::ResolveActionTargetFromList(uint8_t type, bool unlimitedRange) {
    CGameEntity* found = FindCurrentActionTarget(unlimitedRange);
    if (found != nullptr && !FitsType(*found, type)) found = nullptr;
    found = WithinSight(found, *this);
    SetTargetObject(found != nullptr ? found->m_id : -1);
    return found;
}

int32_t CGameScriptedObject::GetTriggerCreature(const CScriptTrigger& trigger, CGameSprite*& creature) {
    // Resolved on a copy, so the trigger keeps its specifier as the script wrote it.
    CObjectSpecifier pattern = trigger.m_specifier;
    pattern.Resolve(*this);
    creature = AsCreature(pattern.FindNearestMatchOfType(*this, ObjectKind::kCreature, false));
    // A creature that still carries the default specifier counts as none. The answer comes back
    // through the reference, and the return value is 0 either way.
    if (creature != nullptr && creature->GetObjectSpecifier().EqualsTypeAndId(g_defaultEntitySpecifier))
        creature = nullptr;
    return 0;
}

int32_t CGameScriptedObject::GetDefaultVisualRange() const {
    // 32 units for each step of the area's sight radius: a radius of 14 gives 448. Without an area
    // the range is 0.
    return m_pArea ? int32_t(int16_t(m_pArea->m_cSightMap.m_nDefaultSightRadius)) * 32 : 0;
}

int32_t CGameScriptedObject::GetVisualRange() const {
    // Like the default range, but the factor comes from the options, with 32 as the fallback.
    return m_pArea ? int32_t(uint16_t(m_pArea->m_cSightMap.m_nDefaultSightRadius)) *
                         GetOptionInt("Game Options", "Visual Range", 32)
                   : 0;
}

int32_t CGameScriptedObject::GetAudibleRange() const {
    return m_pArea ? int32_t(uint16_t(m_pArea->m_cSightMap.m_nDefaultSightRadius)) *
                         GetOptionInt("Game Options", "Audible Range", 32)
                   : 0;
}

// Both tables are constants shared by all objects that do not override these calls, with one entry
// for each terrain class; callers must not free them.
const uint8_t* CGameScriptedObject::GetSightTerrainTable() const { return kSightTerrain; }

const uint8_t* CGameScriptedObject::GetTerrainTable() const { return kMoveTerrain; }
