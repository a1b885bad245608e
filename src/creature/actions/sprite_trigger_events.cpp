// What a creature makes of its trigger events after the scripted object has: the morale that hits,
// deaths and kills move, the charm an attack breaks, the kills its party counts and is paid for.
#include <limits>

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "creature/actions/sprite_action_services.h"
#include "creature/game_sprite.h"
#include "game/vel_game.h"
#include "messages/world/message_script_state.h"
#include "script/script_trigger.h"

namespace {

constexpr int16_t kEventAttacked = 2;
constexpr int16_t kEventHit = 32;
constexpr int16_t kEventWitnessedDeath = 74;
constexpr int16_t kEventKilled = 75;
// A theft noticed too late: the victim turns on the thief as after an attack.
constexpr int16_t kEventTheftNoticed = 93;
constexpr int16_t kEventValueSet = 204;

constexpr int kMoraleLowest = 0;
constexpr int kMoraleHighest = 20;
constexpr uint8_t kEAPlayer = CObjectSpecifier::kEAPlayerCharacter;
// Allegiances up to this one fight for the party: their kills count for it.
constexpr uint8_t kEAPartySide = 15;
constexpr int kOpcodeCharm = 5;
constexpr uint8_t kEAEnemy = 255;

// The reaction column of the reputation table that killing a creature of the class calls for;
// -1 for a class that calls for none.
int ReactionColumnOfClass(uint8_t classId) {
    switch (classId) {
    case 155: return 0;
    case 156: return 3;
    case 211: return 9;
    case 212: return 10;
    case 213: return 11;
    default: return -1;
    }
}

// The event's object as a creature: by its id when it names one, else the nearest match.
CGameSprite* EventCreature(CGameSprite& viewer, const CObjectSpecifier& who) {
    if (who.m_instanceID != -1) return FindCreatureById(who.m_instanceID);
    return CGameScriptedObject::AsCreature(who.FindNearestMatchOfType(viewer, ObjectKind::kCreature, false));
}

// One of the creature's own kind on its own side: the dead carry General 3 (dead) in their
// specifier, so the kind is the allegiance, race and class.
bool IsOwnKind(const CObjectSpecifier& dead, const CObjectSpecifier& own) {
    return dead.m_EA == own.m_EA && dead.m_race == own.m_race && dead.m_class == own.m_class;
}

// Mode 3's player characters keep their nerve whatever happens around them.
bool KeepsMorale(const CGameSprite& creature) {
    return g_nEngineMode == 3 && creature.m_objectSpecifier.m_EA == kEAPlayer;
}

// Whether the id belongs to a party member, by the party's own lists: a stale id may still be one.
bool IsPartyId(const CVelGame& game, int32_t id) {
    return id != -1 && (game.GetPortraitSlotOfId(id) != -1 || game.FindCharacterSlot(id) != -1);
}

}  // namespace

void CGameSprite::AdjustMorale(int delta) {
    int morale = int(m_storedStats.m_nMorale) + delta;
    if (morale < kMoraleLowest) morale = kMoraleLowest;
    if (morale > kMoraleHighest) morale = kMoraleHighest;
    m_storedStats.m_nMorale = uint8_t(morale);
}

void CGameSprite::BecomeEnemy() {
    m_objectSpecifier.m_EA = kEAEnemy;
    m_secondSpecifier.m_EA = kEAEnemy;
    m_storedSpecifier.m_EA = kEAEnemy;
    if (!sprite_actions::SessionActive() || IsOwnedLocally()) m_bUpdatePending = 1;
    const CResourceName any;
    m_equippedEffects.RemoveMatching(this, kOpcodeCharm, m_equippedEffects.m_posCurrent, -1, any);
    m_timedEffects.RemoveMatching(this, kOpcodeCharm, m_timedEffects.m_posCurrent, -1, any);
    if (CVelGame* game = Game()) {
        game->RemoveAlly(m_id);
        game->RemoveFamiliar(m_id);
    }
}

void CGameSprite::ProcessTriggers() {
    CGameScriptedObject::ProcessTriggers();
    int reactionColumn = -1;
    for (size_t i = 0; i < m_pendingTriggers.size(); ++i) {
        CScriptTrigger& event = *m_pendingTriggers[i];
        if (event.m_flags & CScriptTrigger::kFlagProcessedByCreature) continue;
        event.m_flags |= CScriptTrigger::kFlagProcessedByCreature;
        // A copy: the handling may add events of its own, which moves the list.
        const CScriptTrigger copy = event;
        ProcessCreatureEvent(copy, reactionColumn);
    }
}

void CGameSprite::ProcessCreatureEvent(const CScriptTrigger& event, int& reactionColumn) {
    const CObjectSpecifier& who = event.m_specifier;
    switch (event.m_triggerID) {
    case kEventAttacked:
    case kEventTheftNoticed: {
        m_nDialogueWait[0] = 0;
        m_nDialogueWait[1] = -1;
        const bool charmed = (GetActiveStats().m_dwStateFlags & kStateCharmed) != 0;
        if (!charmed || sprite_actions::IsPartyMember(m_id) || m_objectSpecifier.m_EA > CObjectSpecifier::kEAGoodCutoff)
            break;
        const CGameSprite* attacker = EventCreature(*this, who);
        if (attacker != nullptr && attacker->m_objectSpecifier.m_EA <= CObjectSpecifier::kEAGoodCutoff) BecomeEnemy();
        break;
    }
    case kEventHit: {
        m_nDialogueWait[0] = 0;
        m_nDialogueWait[1] = -1;
        const int64_t current = GetStoredHitPoints();
        if (!KeepsMorale(*this)) {
            // Each threshold counts when this hit carried the creature across it, measured from
            // the hit points of the hit before.
            const int64_t maximum = GetActiveStats().m_nMaxHitPoints;
            const int64_t previous = m_nPreviousHitPoints;
            int loss = 0;
            for (int64_t divisor : {2, 4})
                if (previous * divisor >= maximum && current * divisor < maximum) loss += 2;
            if (maximum > 0 && loss != 0) AdjustMorale(-loss);
        }
        m_nPreviousHitPoints = int32_t(current);
        break;
    }
    case kEventWitnessedDeath:
        if (KeepsMorale(*this)) break;
        if (IsOwnKind(who, m_objectSpecifier) || (who.m_EA == kEAPlayer && m_objectSpecifier.m_EA == kEAPlayer))
            AdjustMorale(-1);
        if (who.IsOpposingSide(m_objectSpecifier)) AdjustMorale(2);
        break;
    case kEventKilled:
        AdjustMorale(3);
        // The victim becomes the object the creature last killed, on every machine.
        sprite_actions::SendToSelf(*this, new CMessageSetTriggerObject(who, kEventKilled, m_id, m_id));
        if (m_objectSpecifier.m_EA <= kEAPartySide) CountKillForParty(event, reactionColumn);
        break;
    case kEventValueSet:
        m_nEventValue = event.m_parameter1;
        break;
    default:
        break;
    }
}

void CGameSprite::CountKillForParty(const CScriptTrigger& event, int& reactionColumn) {
    CVelGame* game = Game();
    if (game == nullptr) return;
    if (const int column = ReactionColumnOfClass(event.m_specifier.m_class); column != -1) reactionColumn = column;
    const int32_t victimId = event.m_specifier.m_instanceID;
    const CGameSprite* victim = FindCreatureById(victimId);
    if (victim == nullptr) {
        // The victim is gone: what its death was worth came with the event.
        if (!IsPartyId(*game, victimId) && event.m_parameter1 > 0) game->AddExperienceToParty(event.m_parameter1);
        return;
    }
    if (const int8_t change = victim->m_storedStats.m_nMurderIncrement; change != 0)
        game->ChangeReputation(change, false);
    else if (reactionColumn != -1)
        game->ApplyReputationReaction(reactionColumn);
    m_partyStatistics.CountKill(*victim);
    const uint32_t experience = victim->m_storedStats.m_nXPValue;
    constexpr uint32_t kMost = uint32_t(std::numeric_limits<int32_t>::max());
    if (!IsPartyId(*game, victimId) && experience > 0)
        game->AddExperienceToParty(int32_t(experience < kMost ? experience : kMost));
}
