// The gold actions of every scripted object: party gold taken and given (a creature actor paying
// or being paid from its own purse), and gold moved through a script variable.
#include <algorithm>
#include <string>

#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "game/vel_game.h"
#include "messages/world/message_add_party_gold.h"
#include "resources/names/variable_hash.h"
#include "rules/creature_stats.h"
#include "world/objects/game_container.h"
#include "world/objects/scripted/game_scripted_object.h"

namespace {

// Moves gold between the party's common sum, a creature's purse, containers and script variables.
// RunPartyGold changes the party's sum through a CMessageAddPartyGold with a signed amount, and
// uses the two purse helpers so that a creature's gold field and its gold statistic change by the
// same amount. RunGoldThroughVariable touches only the gold field of a creature outside the party,
// and treats a party member's gold as the party's.
constexpr int32_t kGoldStatistic = 45;

// The creature's two purses: its gold field and the gold statistic of its active block.
void PayIntoPurse(CGameSprite& creature, uint32_t amount) {
    creature.m_storedStats.m_nGold += amount;
    CCreatureStats& stats = creature.GetActiveStats();
    // Added as unsigned, so that a sum too large wraps instead of overflowing a signed integer.
    stats.SetStat(kGoldStatistic, int32_t(uint32_t(stats.GetStat(kGoldStatistic)) + amount));
}

// The amount limited to the active gold statistic (unsigned), then taken from both purses.
uint32_t TakeFromPurse(CGameSprite& creature, uint32_t amount) {
    CCreatureStats& stats = creature.GetActiveStats();
    // With a statistic of 30 and a request for 50, 30 leaves both purses and 30 is returned, so
    // the caller must pass on the result and not its request.
    amount = std::min(amount, uint32_t(stats.GetStat(kGoldStatistic)));
    creature.m_storedStats.m_nGold -= amount;
    stats.SetStat(kGoldStatistic, int32_t(uint32_t(stats.GetStat(kGoldStatistic)) - amount));
    return amount;
}

}  // namespace

// Two actions draw on the party's gold and return from the first branch; the others pay into it.
// kActionRemovePartyGold reports -2 even when gold was taken.
int16_t CGameScriptedObject::RunPartyGold() {
    CVelGame* game = Game();
    if (game == nullptr) return -2;
    const int16_t id = m_currentAction.m_actionID;
    CGameSprite* creature = AsCreature(this);
    if (id == kActionTakePartyGoldForSelf || id == kActionRemovePartyGold) {
        // The comparison is unsigned: a request for 250 from a party with 100 takes 100, and a
        // negative request reads as a huge number and takes all of it.
        const uint32_t taken = std::min(uint32_t(m_currentAction.m_parameter1), uint32_t(game->m_nPartyGold));
        if (id == kActionTakePartyGoldForSelf && creature != nullptr) PayIntoPurse(*creature, taken);
        SendActionMessage(new CMessageAddPartyGold(-int32_t(taken), 1, 1, m_id, m_id));
        return id == kActionRemovePartyGold ? -2 : -1;
    }
    uint32_t amount = uint32_t(m_currentAction.m_parameter1);
    if (id == kActionGiveVariableGoldToParty) {
        const CVariableRecord* record = GetVariable(m_currentAction.m_text2.c_str(), m_currentAction.m_text1.c_str());
        amount = record != nullptr ? uint32_t(record->m_nValue) : 0;
    }
    // A creature actor pays from its purse and gives no more than it holds. An actor that is no
    // creature has no purse to charge, so the party gets the full amount.
    if (creature != nullptr && id != kActionAddPartyGoldAmount) amount = TakeFromPurse(*creature, amount);
    SendActionMessage(new CMessageAddPartyGold(int32_t(amount), 1, 1, m_id, m_id));
    return -1;
}

int16_t CGameScriptedObject::RunGoldThroughVariable() {
    CVelGame* game = Game();
    CGameEntity* target = ResolveCurrentActionTarget();
    if (game == nullptr || target == nullptr) return -2;
    CGameSprite* creature = AsCreature(target);
    // A portrait slot marks a party member, whose own gold field is left alone in both directions.
    const bool member = creature != nullptr && game->GetPortraitSlotOfId(creature->m_id) != -1;
    const bool container = target->GetObjectType() == ObjectKind::kContainer;
    if (!container && creature == nullptr) return -2;
    const std::string name(m_currentAction.m_text1.c_str()), scope(m_currentAction.m_text2.c_str());
    if (m_currentAction.m_actionID == kActionTakeTargetGoldIntoVariable) {
        int32_t amount = 0;
        if (container) {
            amount = static_cast<CGameContainer*>(target)->TakeGold();
        } else if (!member) {
            amount = int32_t(creature->m_storedStats.m_nGold);
            creature->m_storedStats.m_nGold = 0;
        } else {
            amount = game->m_nPartyGold;
            game->AddPartyGold(-amount);
        }
        WriteScriptVariable(scope, name, amount);
        return -1;
    }
    const CVariableRecord* record = GetVariable(scope, name);
    // A variable that does not exist counts as 0, so the target gains nothing and the action still
    // reports -1.
    const int32_t value = record != nullptr ? record->m_nValue : 0;
    if (container) {
        // A negative amount gives nothing: read unsigned it would be some 85,000 stacks.
        if (value > 0) static_cast<CGameContainer*>(target)->AddGold(uint32_t(value));
    } else if (!member)
        creature->m_storedStats.m_nGold += uint32_t(value);
    else
        SendActionMessage(new CMessageAddPartyGold(value, 1, 1, m_id, m_id));
    return -1;
}
