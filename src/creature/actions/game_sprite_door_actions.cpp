// The party's door order (action 142), the thief's work on locks and traps (148, 145, 28), the
// key searches doors make, and the sight recast an opened door asks of the party.
#include <algorithm>
#include <memory>

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "core/types/random.h"
#include "creature/actions/sprite_action_services.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "animation/creature_animation.h"
#include "effects/active_effect.h"
#include "effects/effect_block.h"
#include "messages/creature/message_action_queue.h"
#include "messages/creature/message_add_effect.h"
#include "messages/message_router.h"
#include "messages/world/message_add_trigger.h"
#include "messages/world/message_container.h"
#include "messages/world/message_door.h"
#include "messages/world/message_script_state.h"
#include "resources/names/resource_helpers.h"
#include "rules/creature_stats.h"
#include "rules/item_instance.h"
#include "rules/rule_book.h"
#include "rules/table_values.h"
#include "world/area/game_area.h"
#include "world/objects/game_container.h"
#include "world/objects/game_door.h"
#include "world/objects/game_trigger.h"

namespace {

// Squared distance with the vertical axis stretched by 4/3, since 16/9 is 4/3 squared. With dx 30
// and dy 30 it gives 900 + 14400 / 9 = 2500, the square of 50. The products are taken in 64 bits,
// and the result has to be compared with a limit that is itself squared.
int64_t WeightedReach(const CPosition& a, const CPosition& b) {
    const int64_t dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + (16 * dy * dy) / 9;
}

// The right to give a door order: the creature has a portrait slot, can receive orders and is
// selected. A null game gives false before it is asked for the slot.
bool MayUseDoor(const CGameSprite& creature, const CVelGame* game) {
    return game != nullptr && game->GetPortraitSlotOfId(creature.m_id) != -1 && creature.CanReceiveOrders(false) &&
           creature.m_bSelected != 0;
}

// The squared distance between the points' search-map cells.
int32_t CellDistance(const CPosition& a, const CPosition& b) {
    // Both points are cut down to cells before the subtraction, so two points inside one 16 by 12
    // cell are at distance 0. Points (100,100) and (150,130) lie in cells (6,8) and (9,10), which
    // gives 9 + 4 = 13: too far to force a lock, near enough to pick it.
    const int32_t dx = a.x / 16 - b.x / 16, dy = a.y / 12 - b.y / 12;
    return dx * dx + dy * dy;
}

// The reaches are squared cell counts, to be compared with CellDistance: 9 is three cells in a
// straight line, 16 is four.
constexpr int32_t kForceReach = 9;
constexpr int32_t kThiefReach = 16;
// A difficulty of exactly this value is refused however high the roll; 99 and 101 are compared in
// the normal way.
constexpr uint32_t kNeverBeaten = 100;
// A failed removal sets the trap off when it missed by more than this.
constexpr uint32_t kTrapSetOffMargin = 25;
constexpr int16_t kTriggerTrapRemoved = 86;
constexpr int16_t kTriggerLockOpened = 87;
constexpr int16_t kTriggerTrapRemovalFailed = 95;
constexpr int16_t kTriggerLockNotOpened = 96;
constexpr int kStatLockPicking = 26;
constexpr int kStatTrapRemoval = 28;
constexpr int kStatStrength = 36;
constexpr int kStatExceptionalStrength = 37;
constexpr int kXPRowLock = 0;
constexpr int kXPRowTrap = 1;
// A region with either bit (deactivated, switched off by its door) is no trap to remove.
constexpr uint32_t kRegionNotTrap = 0x900;

// The creature's roll on top of a statistic: the luck-biased 0-9.
int32_t ThiefRoll(const CGameSprite& creature, int stat) {
    const CCreatureStats& stats = creature.GetActiveStats();
    return stats.GetStat(stat) + RandomBiasedIndex(10, stats.GetStat(CCreatureStats::kStatLuck));
}

// The trigger is addressed to the object and carries the creature's specifier, so the object's
// side can tell who acted.
void SendObjectTrigger(CGameSprite& creature, int16_t id, const CGameEntity& object) {
    SendToRouter(new CMessageAddTrigger(CScriptTrigger(id, creature.GetObjectSpecifier()), creature.m_id, object.m_id));
}

void Report(CGameSprite& creature, int id, int32_t text = 0) {
    creature.ShowFeedback(id, 0, 0, 0, text, 0, CTextString());
}

// Sends the fields as they stand, so callers change the container before they call this.
void SendContainerState(const CGameContainer& container) {
    SendToRouter(new CMessageContainerTrapState(container.m_dwFlags, container.m_nTrapped, container.m_nTrapDetected,
                                                container.m_id, container.m_id));
}

// The door's nearest access point, or the container's position; false for any other object.
bool LockPoint(const CGameSprite& creature, CGameEntity* object, CPosition& point) {
    if (object == nullptr) return false;
    if (object->GetObjectType() == ObjectKind::kDoor) {
        // Worked out from the creature's present position, so a later call on the way may pick
        // another access point.
        point = static_cast<CGameDoor*>(object)->GetNearestAccessPoint(creature.m_pos);
        return true;
    }
    if (object->GetObjectType() == ObjectKind::kContainer) {
        point = object->m_pos;
        return true;
    }
    return false;
}

}  // namespace

// The state bit is not cleared here; the creature sends itself effect 136 instead. Nothing is sent
// when it is not invisible or when the effect could not be created.
void CGameSprite::DropInvisibility() {
    if ((GetActiveStats().m_dwStateFlags & kStateInvisible) == 0) return;
    CEffectBlock record;
    InitEffectRecord(record, 136);
    record.m_nTiming = 1;
    if (CActiveEffect* effect = CActiveEffect::Create(record, m_pos, m_id, CActiveEffect::kNoPoint, -1))
        SendToRouter(new CMessageAddEffect(effect, m_id, m_id));
}

// Pays the whole party from the experience table. Levels count from 1 and table columns from 0, so
// an average level of 5 reads column 4 of the given row. A creature whose m_EA is above 15 brings
// nothing.
void CGameSprite::AddThiefExperience(int row) {
    CVelGame* game = Game();
    const CRuleBook* rules = sprite_actions::Rules();
    if (game == nullptr || rules == nullptr || m_objectSpecifier.m_EA > 15) return;
    const int level = GetActiveStats().GetAverageLevel(m_objectSpecifier.GetClass());
    game->AddExperienceToParty(TextToInt(rules->m_tabXPBonus.GetAtIndex(level - 1, row)));
}

// Strength against a lock. The result is -2 when the target is neither door nor container, the
// walk's own result while the creature is on its way, and -1 once the attempt has been made,
// whether the lock gave way or not.
int16_t CGameSprite::ForceOpenAction(CGameEntity* target) {
    // 1, 2
    CPosition point;
    if (!LockPoint(*this, target, point)) return -2;
    // Sent before the distance is tested, so it goes out again on each call made during the walk.
    SendToRouter(new CMessageForceScriptPass(1, m_id, target->m_id));
    // 3
    if (CellDistance(m_pos, point) > kForceReach) {
        // The action keeps the point now walked to. When MoveToPoint answers -1 the walk is over
        // and the attempt follows in the same call.
        m_currentAction.m_point = point;
        if (const int16_t walked = MoveToPoint(point); walked != -1) return walked;
    }
    // 4
    if (g_nEngineMode == 3) DropInvisibility();
    // 5: the two strength bonuses wrap in 16 bits before the roll is added.
    const CRuleBook* rules = sprite_actions::Rules();
    // Strength and exceptional strength each index column 2 of their own table. Without the rules
    // the bonus stays 0 and the force is the bare roll.
    const CCreatureStats& stats = GetActiveStats();
    int32_t bonus = 0;
    if (rules != nullptr)
        bonus = TextToInt(rules->m_tabSTRMOD.GetAtIndex(2, stats.GetStat(kStatStrength))) +
                TextToInt(rules->m_tabSTRMODEX.GetAtIndex(2, stats.GetStat(kStatExceptionalStrength)));
    // The force must exceed the difficulty: a bonus of 20 and a roll of 5 make 25, which beats 24
    // but not 25.
    const int16_t force = int16_t(int16_t(bonus) + RandomBiasedIndex(10, stats.GetStat(CCreatureStats::kStatLuck)));
    if (target->GetObjectType() == ObjectKind::kDoor) {
        // 6
        auto* door = static_cast<CGameDoor*>(target);
        // A door that is not locked gets the success text but is left as it is: no trigger, no
        // message and no opening.
        if ((door->m_dwFlags & CGameDoor::kFlagLocked) == 0) {
            Report(*this, 24);
        } else if (force <= int16_t(door->m_nLockDifficulty) || door->m_nLockDifficulty == kNeverBeaten) {
            Report(*this, 25);
        } else {
            SendObjectTrigger(*this, kTriggerLockOpened, *door);
            // Lock bit off and forced bit on are put into one value, so the local door and the
            // message carry the same flags.
            const uint32_t flags = (door->m_dwFlags & ~CGameDoor::kFlagLocked) | CGameDoor::kFlagForced;
            door->m_dwFlags = flags;
            Report(*this, 24);
            SendToRouter(new CMessageSetLockFlags(flags, m_id, door->m_id));
            // Opened after the lock is gone. The owning machine opens the door itself; another one
            // asks for it by message. A door already open is left alone, because forcing must not
            // shut it.
            if (!door->IsOpen()) {
                if (door->IsOwnedLocally())
                    door->SetOpen(GetObjectSpecifier(), false);
                else
                    SendToRouter(new CMessageOpenDoor(1, m_id, door->m_id));
            }
        }
        return -1;
    }
    // 7
    auto* container = static_cast<CGameContainer*>(target);
    // LockPoint lets through doors and containers and the door branch has returned, so the cast to
    // a container holds.
    if ((container->m_dwFlags & CGameContainer::kFlagLocked) == 0) {
        Report(*this, 26);
    } else if (force > container->m_nLockDifficulty && uint32_t(container->m_nLockDifficulty) != kNeverBeaten) {
        Report(*this, 26);
        SendObjectTrigger(*this, kTriggerLockOpened, *container);
        // The container's flags are not written here; the unlocked value travels in the message
        // alone.
        SendToRouter(new CMessageSetLockFlags(container->m_dwFlags & ~CGameContainer::kFlagLocked, m_id, container->m_id));
    } else {
        SendObjectTrigger(*this, kTriggerLockNotOpened, *container);
        Report(*this, 27);
    }
    return -1;
}

// Works like ForceOpenAction with a longer reach and the thief's skill in place of strength. An
// object that turns out not to be locked ends the action with -1, without roll result, text or
// experience.
int16_t CGameSprite::PickLockAction(CGameEntity* target) {
    // 1
    CPosition point;
    if (!LockPoint(*this, target, point)) return -2;
    SendToRouter(new CMessageForceScriptPass(1, m_id, target->m_id));
    // 2
    if (CellDistance(m_pos, point) > kThiefReach) {
        m_currentAction.m_point = point;
        // The end of the walk does not prove arrival, so the distance is measured again; a
        // creature still out of reach gives up with -2 rather than picking from afar.
        const int16_t walked = MoveToPoint(point);
        if (walked != -1) return walked;
        if (CellDistance(m_pos, point) > kThiefReach) return -2;
    }
    // 3
    DropInvisibility();
    // 4
    const uint32_t skill = uint32_t(ThiefRoll(*this, kStatLockPicking));
    // 5, 6: the three outcomes, with the object's lock.
    const auto pick = [&](uint32_t difficulty, uint32_t unlocked, uint32_t text) {
        // A skill of 40 with a roll of 6 makes 46, which opens difficulty 45 but not 46. The
        // return value tells the caller whether it may change its own copy of the flags.
        if (skill > difficulty && difficulty != kNeverBeaten) {
            SendObjectTrigger(*this, kTriggerLockOpened, *target);
            Report(*this, 8);
            PlaySound(CResourceName("AMB_D21D"), 0);
            SendToRouter(new CMessageSetLockFlags(unlocked, m_id, target->m_id));
            AddThiefExperience(kXPRowLock);
            return true;
        }
        // The object hears of the failure in both cases. At difficulty 100 the feedback carries
        // the object's own lockpick string; otherwise the plain failure text is shown.
        SendObjectTrigger(*this, kTriggerLockNotOpened, *target);
        if (difficulty == kNeverBeaten)
            Report(*this, 49, int32_t(text));
        else
            Report(*this, 9);
        PlaySound(CResourceName("AMB_D21"), 0);
        return false;
    };
    if (target->GetObjectType() == ObjectKind::kDoor) {
        auto* door = static_cast<CGameDoor*>(target);
        if ((door->m_dwFlags & CGameDoor::kFlagLocked) == 0) return -1;
        const uint32_t unlocked = door->m_dwFlags & ~CGameDoor::kFlagLocked;
        // The door's local flags follow at once on success, besides the message; a container's are
        // left to the message.
        if (pick(door->m_nLockDifficulty, unlocked, door->m_nLockpickString)) door->m_dwFlags = unlocked;
        return -1;
    }
    auto* container = static_cast<CGameContainer*>(target);
    if ((container->m_dwFlags & CGameContainer::kFlagLocked) == 0) return -1;
    pick(uint32_t(int32_t(container->m_nLockDifficulty)), container->m_dwFlags & ~CGameContainer::kFlagLocked,
         container->m_nLockpickString);
    return -1;
}

// Three steps: get within reach, roll once, then apply the outcome to the kind of object. A target
// that carries no trap ends the action with -1, but this is found out after the walk, not before
// it.
int16_t CGameSprite::RemoveTrapAction(CGameEntity* target) {
    // 1
    if (target == nullptr) return -2;
    const uint8_t kind = target->GetObjectType();
    if (kind != ObjectKind::kDoor && kind != ObjectKind::kContainer && kind != ObjectKind::kTrigger) return -2;
    SendToRouter(new CMessageForceScriptPass(1, m_id, target->m_id));
    // 2
    if (kind == ObjectKind::kTrigger) {
        const CCreatureAnimation* animation = m_animation.m_pAnimation.get();
        const int32_t scale =
            animation != nullptr ? const_cast<CCreatureAnimation*>(animation)->GetCurrentMoveScale() : 0;
        // The region's box is widened by the creature's movement scale and size. Scale 10 gives 2
        // * 10 - 12 = 8, and a size value of 3 makes the margin 11; a scale of 8 or less counts as
        // 4.
        const int32_t grow =
            (scale > 8 ? 2 * scale - 12 : 4) + int32_t(CCreatureAnimation::GetAnimationSizeValue(m_animation));
        const CRectangle box = static_cast<CGameTrigger*>(target)->GetBoundingRect();
        if (m_pos.x >= box.left - grow && m_pos.x < box.right + grow && m_pos.y >= box.top - grow &&
            m_pos.y < box.bottom + grow) {
            // Standing in the widened box is near enough, so what is left of the path is dropped.
            ClearPath();
        } else {
            m_currentAction.m_point = target->m_pos;
            if (const int16_t walked = MoveToPoint(target->m_pos); walked != -1) return walked;
        }
    } else if (CellDistance(m_pos, target->m_pos) > kThiefReach) {
        m_currentAction.m_point = target->m_pos;
        if (const int16_t walked = MoveToPoint(target->m_pos); walked != -1) return walked;
    }
    // 3
    if (HasPath()) SendToRouter(new CMessageStopAction(m_id, m_id));
    // 4
    const uint32_t skill = uint32_t(ThiefRoll(*this, kStatTrapRemoval));
    // The outcome on the object's difficulty: true when removed; a miss by more than the margin
    // sets the trap off with the object's own trigger.
    const auto roll = [&](int16_t difficulty, int16_t setOffTrigger, bool& setOff) {
        // A negative difficulty becomes a huge unsigned number, -1 being 4294967295, so no roll
        // beats it.
        const uint32_t d = uint32_t(int32_t(difficulty));
        if (skill > d && d != kNeverBeaten) {
            SendObjectTrigger(*this, kTriggerTrapRemoved, *target);
            return true;
        }
        // With difficulty 60, a skill of 35 misses by 25 and leaves the trap quiet; 34 misses by
        // 26 and springs it.
        setOff = d - skill > kTrapSetOffMargin;
        if (setOff) SendObjectTrigger(*this, setOffTrigger, *target);
        return false;
    };
    // Called after roll, so a sprung trap's own trigger goes out ahead of the failure trigger.
    const auto failed = [&]() {
        SendObjectTrigger(*this, kTriggerTrapRemovalFailed, *target);
        Report(*this, 39);
    };
    const auto removed = [&]() {
        Report(*this, 10);
        AddThiefExperience(kXPRowTrap);
    };
    bool setOff = false;
    // 5
    if (kind == ObjectKind::kDoor) {
        auto* door = static_cast<CGameDoor*>(target);
        if (door->m_nTrapped == 0) return -1;
        if (roll(door->m_nTrapRemoval, CGameDoor::kTriggerTrapOpening, setOff)) {
            // The door is changed before the state message is built from it, so that the message
            // reports the trap as gone.
            door->m_nTrapped = 0;
            door->SetFlashTimer(0);
            removed();
            SendToRouter(new CMessageDoorState(door, m_id, door->m_id));
            return -1;
        }
        // A sprung trap is used up unless the door's reset flag is set. The field is cleared
        // before failed() reports, and the new state is sent last.
        const bool disarmed = setOff && (door->m_dwFlags & CGameDoor::kFlagResetTrap) == 0;
        if (disarmed) door->m_nTrapped = 0;
        failed();
        if (disarmed) SendToRouter(new CMessageDoorState(door, m_id, door->m_id));
        return -1;
    }
    // 6
    if (kind == ObjectKind::kTrigger) {
        auto* region = static_cast<CGameTrigger*>(target);
        // Ends quietly for a region without a trap or with one of the switched-off bits.
        if (region->m_nTrapped == 0 || (region->m_dwFlags & kRegionNotTrap) != 0) return -1;
        if (roll(region->m_nTrapRemoval, CGameTrigger::kTriggerTrapSprung, setOff)) {
            region->m_nTrapped = 0;
            region->SetFlashTimer(0);
            removed();
            SendToRouter(new CMessageRegionState(region->m_dwFlags, region->m_nTrapped, region->m_nTrapDetected, m_id,
                                                 region->m_id));
            return -1;
        }
        // A sprung region keeps its trap here, whatever setOff says; doors and containers may lose
        // theirs.
        failed();
        return -1;
    }
    // 7
    auto* container = static_cast<CGameContainer*>(target);
    if (container->m_nTrapped == 0) return -1;
    if (roll(container->m_nTrapRemoval, CGameContainer::kTriggerTrapSprung, setOff)) {
        container->SetFlashTimer(0);
        // Success clears the detected mark along with the trap, whereas a sprung trap below clears
        // the trap alone.
        container->SetTrapped(0);
        container->SetTrapDetected(0);
        removed();
        SendContainerState(*container);
        return -1;
    }
    const bool disarmed = setOff && (container->m_dwFlags & CGameContainer::kFlagResetTrap) == 0;
    if (disarmed) container->SetTrapped(0);
    failed();
    if (disarmed) SendContainerState(*container);
    return -1;
}

// The request is used up before the area is looked at, so a creature that is no viewer does not
// keep it for later. Passing its position as both old and new recasts the sight on the spot.
void CGameSprite::RefreshSightIfAsked() {
    if (m_bRefreshSight == 0) return;
    m_bRefreshSight = 0;
    if (m_pArea == nullptr || !m_pArea->m_cSightMap.IsViewer(m_id)) return;
    m_pArea->m_cSightMap.MoveViewer(m_pos, m_pos, m_id, GetSightTerrainTable(), m_visualRangeFactor, true);
}

// The door comes from the action's first parameter, not from the target argument. A door out of
// reach ends the order with -1; the creature does not walk to it. In engine mode 3 the right to
// use doors is asked again after opening, before the others are stopped.
int16_t CGameSprite::OpenDoorAction(CGameEntity*) {
    // 1: one attempt per order.
    if (m_actionTicks != 0) return 1;
    CVelGame* game = Game();
    // 2
    if (!MayUseDoor(*this, game)) return -1;
    // 3
    CGameEntity* object = FindObjectById(m_currentAction.m_parameter1);
    // Parameter 1 is an id that may no longer name an object, or may name one of another kind;
    // either gives -2.
    if (object == nullptr || object->GetObjectType() != ObjectKind::kDoor) return -2;
    auto* door = static_cast<CGameDoor*>(object);
    // Goes out before the reach is tested, so the door gets it even when the creature stands too
    // far away.
    SendToRouter(new CMessageForceScriptPass(1, m_id, door->m_id));
    // 4
    if (WeightedReach(m_pos, door->GetNearestAccessPoint(m_pos)) > CGameDoor::kOrderReach) return -1;
    // 5
    if (door->IsOwnedLocally())
        door->SetOpen(GetObjectSpecifier(), false);
    else
        SendToRouter(new CMessageOpenDoor(door->IsOpen() ? 0 : 1, m_id, door->m_id));
    // 6
    if (g_nEngineMode == 3 && !MayUseDoor(*this, game)) return -1;
    // 7: the others of the selection stop, so that they do not crowd the doorway.
    if (game == nullptr) return -2;
    for (int32_t id : game->m_selectedGroup.CopyIds()) {
        if (id == m_id) continue;
        CGameSprite* other = FindCreatureById(id);
        if (other == nullptr) continue;
        // The queue is emptied first, so that no waiting order starts once the current one ends. A
        // creature under a move order keeps that action with parameter 2 set to 5; any other
        // action is replaced by an empty one.
        other->ClearActionQueue(false);
        if (other->m_currentAction.m_actionID == CSelectedGroup::kActionMoveToPoint)
            other->m_currentAction.m_parameter2 = 5;
        else
            other->SetCurrentAction(CScriptAction());
    }
    return -1;
}
