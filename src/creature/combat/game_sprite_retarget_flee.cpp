// The attack that re-resolves its target, the protection of an object and the flight: how each
// chooses and keeps its foe before the common swing and approach.
#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <utility>

#include "animation/creature_animation.h"
#include "core/app/vastel_hollin.h"
#include "core/types/random.h"
#include "creature/actions/sprite_action_services.h"
#include "creature/combat/attack_rules.h"
#include "creature/drawing/feedback_table.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "messages/creature/message_action_queue.h"
#include "messages/creature/message_creature_state.h"
#include "messages/message_router.h"
#include "messages/world/message_add_trigger.h"
#include "rules/creature_stats.h"
#include "rules/item_instance.h"
#include "script/object_specifier.h"
#include "world/area/game_area.h"
#include "world/paths/path_grid.h"

namespace {

constexpr int32_t kRetargetNoAreaLimit = 150;
constexpr int16_t kRetargetApproachId = 22;
constexpr int16_t kRetargetWeaponTrigger = 9;
constexpr int32_t kProtectUnlimitedRadius = 5000;
constexpr int32_t kProtectFollowCells = 6;
constexpr int16_t kFleeStandSequence = 7;
constexpr uint32_t kFleeVisibleAreaTimerBit = 0x10;

// The four activity flags of a creature that searches and attacks may reach.
bool IsPresentForFight(const CGameSprite& c) {
    return c.m_bActiveBySchedule && c.m_bActive && c.m_bActiveInArea && c.m_bActive3;
}

bool InPartyForFight(int32_t id) {
    const CVelGame* game = Game();
    return game != nullptr && game->GetCharacterSlotOfId(id) != -1;
}

// kMissing leaves no item or no record to work with; kUnusable still hands back a non-null weapon,
// which AttackReevaluateAction reads for its trigger.
enum class EFightWeapon { kUsable, kMissing, kUnusable };

// The selected weapon and its ability: missing without an item or an ability record; unusable
// for a launcher's ability and for one that is spent and may not strike empty.
EFightWeapon CheckFightWeapon(CGameSprite& c, CItemInstance*& weapon, CItemAbility& ability) {
    const int slot = c.m_inventory.m_selectedWeaponSlot;
    weapon = c.m_inventory.IsSlot(slot) ? c.m_inventory[slot].get() : nullptr;
    bool found = false;
    ability = attack::AbilityOf(weapon, c.m_inventory.m_selectedAbility, &found);
    if (weapon == nullptr || !found) return EFightWeapon::kMissing;
    if (ability.m_nType == attack::kLauncher ||
        (ability.m_nChargeDepletion == 3 && ability.m_nCharges != 0 &&
         weapon->GetUsageCount(c.m_inventory.m_selectedAbility) == 0))
        return EFightWeapon::kUnusable;
    return EFightWeapon::kUsable;
}

// An approach keeps the action whether it arrived or gave up.
int16_t KeepApproaching(int16_t result) { return result == -1 || result == -2 ? int16_t(1) : result; }

// A remembered attacker as the nearest creature fitting it; the two empty specifiers name none.
CGameSprite* FindRememberedAttacker(CGameSprite& viewer, const CObjectSpecifier& attacker) {
    if (attacker.EqualsTypeAndId(g_anySpecifier) || attacker.EqualsTypeAndId(g_nothingSpecifier)) return nullptr;
    return CGameScriptedObject::AsCreature(attacker.FindNearestMatchOfType(viewer, ObjectKind::kCreature, false));
}

// std::clamp needs its upper bound at or above the lower one, so a negative limit is raised to 0
// first.
int32_t ClampFleeCoordinate(int32_t value, int32_t limit) { return std::clamp(value, 0, std::max(0, limit)); }

}  // namespace

// Keeps the description and the current foe apart: m_targetSpecifier is resolved again when the
// foe is lost or stays out of reach, and the creature found goes into m_thirdSpecifier. A changed
// foe gives 1, nothing left that fits gives -1, and -2 means the attack cannot go on; within reach
// the result is Swing's.
int16_t CGameSprite::AttackReevaluateAction(CGameEntity*) {
    // 1
    if (m_pArea == nullptr) return ++m_nNoAreaTicks > kRetargetNoAreaLimit ? int16_t(-2) : int16_t(0);
    CScriptAction& action = m_currentAction;
    const bool firstRun = m_actionTicks == 0;
    // 2
    if (firstRun) {
        // Resolving changes the copy, so the description in the action stays as given for later
        // searches.
        CObjectSpecifier resolved = action.m_targetSpecifier;
        resolved.Resolve(*this);
        action.m_thirdSpecifier = resolved;
    }
    // Follows the resolved foe and not the description, so the attack does not jump to another
    // creature that fits as well until a new search is due.
    CGameSprite* target = AsCreature(ResolveThirdObject(ObjectKind::kCreature));

    // 8: the nearest object that now fits the description takes over.
    const auto retarget = [&]() -> int16_t {
        CObjectSpecifier resolved = action.m_targetSpecifier;
        resolved.Resolve(*this);
        const int32_t id = m_pArea->GetNearestObject(m_id, resolved, GetVisualRange(), GetSightTerrainTable(), true,
                                                     CanSeeInvisible() ? 1 : 0, 0);
        CGameEntity* found = id != -1 ? FindObjectById(id) : nullptr;
        if (found == nullptr) return -1;
        // Only picks the foe; the swing waits for the next run, which starts with the checks on
        // it.
        action.m_thirdSpecifier = found->GetObjectSpecifier();
        return ResolveThirdObject(ObjectKind::kCreature) == nullptr ? int16_t(-2) : int16_t(1);
    };

    // 3, 4
    if (target == nullptr) return retarget();
    CCreatureAnimation* targetAnimation = target->m_animation.m_pAnimation.get();
    const CVelGame* game = Game();
    const CGameArea* visible = game != nullptr ? game->GetVisibleArea() : nullptr;
    const bool lost = (targetAnimation != nullptr && targetAnimation->GetListType() == 2) ||
                      !IsPresentForFight(*target) || target->m_pArea == nullptr ||
                      (target->m_nScriptTimer != 0 && visible != nullptr &&
                       (visible->m_nFlagsByte & kFleeVisibleAreaTimerBit) != 0);
    const uint32_t state = target->GetActiveStats().m_dwStateFlags;
    // Fists do not reach a creature on the ground unless the attacker's class is monk.
    const bool lyingForFists = (state & kStateLyingDown) != 0 &&
                               attack::SlotInGroup(m_inventory.m_selectedWeaponSlot, CCreatureInventory::kGroupFists) &&
                               m_objectSpecifier.m_class != attack::kClassMonk;
    const bool unseen = !CanSeeInvisible() && ((state & kStateInvisible) != 0 || target->GetActiveStats().GetStat(63) != 0);
    if (lost || lyingForFists || unseen || target == this || (state & kStateDead) != 0) return retarget();

    // 5
    if (firstRun) {
        SendBattleCry();
        ShowFeedback(feedback::kAttackBegins, 0, 0, 0, target->GetNameStrRef(), 0, CTextString());
    }
    // 6
    CItemInstance* weapon = nullptr;
    CItemAbility ability;
    switch (CheckFightWeapon(*this, weapon, ability)) {
    case EFightWeapon::kMissing:
        ComputeWeaponDamageRanges();
        OnHostileEvent(1);
        return -2;
    case EFightWeapon::kUnusable: {
        CScriptTrigger trigger(kRetargetWeaponTrigger, 0);
        trigger.m_text1 = weapon->GetResRef().GetText();
        SendToRouter(new CMessageAddTrigger(trigger, m_id, m_id));
        return -2;
    }
    case EFightWeapon::kUsable: break;
    }
    PlayBattleMusic(*target);
    if (IsInAttackReach(ability, *target)) {
        // A path left from the approach is stopped first, so the creature does not walk on while
        // it swings.
        if (HasPath()) sprite_actions::SendToSelf(*this, new CMessageStopAction());
        // A tick of -2 is moved to -1 here, as in the other actions, so Swing is not entered with
        // -2.
        if (m_nAttackRoundTick == -2) m_nAttackRoundTick = -1;
        const int16_t result = Swing(target);
        m_nLastAttackAction = kActionAttack;
        // A swing wipes the count, so only runs out of reach in a row add up.
        m_nApproachFailures = 0;
        if (m_nAttackRoundTick == 0 && !firstRun) OnHostileEvent(64);
        return result;
    }

    // 7: out of reach; the description is asked again every max(p, 5) failures, and with nothing
    // named the attack gives up after 4 x p of them.
    ++m_nApproachFailures;
    const int64_t p = action.m_parameter1;
    // For p = 10 the search runs at failures 10, 20 and so on, and gives up at 50, since 40 is not
    // above 40. For p = 3 it runs at every fifth failure and gives up at 15, above 12; for p = 0
    // it gives up at 5.
    if (m_nApproachFailures % std::max<int64_t>(p, 5) == 0) {
        CObjectSpecifier again = action.m_targetSpecifier;
        again.Resolve(*this);
        if (CGameSprite* found = AsCreature(again.FindNearestMatchOfType(*this, ObjectKind::kCreature, false))) {
            m_nApproachFailures = 0;
            action.m_thirdSpecifier = found->GetObjectSpecifier();
            target = found;
        } else if (m_nApproachFailures > 4 * p) {
            return -2;
        }
    }
    int16_t result = MoveToObject(target);
    // Arrival is not the end of the attack, so the next run can swing; -2 goes through and ends
    // it.
    if (result == -1) result = 1;
    m_nLastAttackAction = kRetargetApproachId;
    return result;
}

// Holds on with 1 while the protected object is there: it keeps near when nobody attacks, and
// fights a remembered attacker of either of them. An object that is not a creature can be followed
// too, and then only the protector's own attacker counts.
int16_t CGameSprite::ProtectObjectAction(CGameEntity* target) {
    if (m_pArea == nullptr) return -2;
    CGameSprite* charge = AsCreature(target);
    // 1
    if (target == nullptr || (charge != nullptr && !IsPresentForFight(*charge))) return -2;
    CItemInstance* weapon = nullptr;
    CItemAbility ability;
    switch (CheckFightWeapon(*this, weapon, ability)) {
    case EFightWeapon::kMissing: ComputeWeaponDamageRanges(); return 1;
    case EFightWeapon::kUnusable: return 1;
    case EFightWeapon::kUsable: break;
    }
    // A parameter of 80 gives 5 cells; 0 to 15 divide to 0 and mean no practical limit.
    const int32_t radius = m_currentAction.m_parameter1 / 16 != 0 ? m_currentAction.m_parameter1 / 16
                                                                   : kProtectUnlimitedRadius;

    // 2: the charge's attacker (A) or its own (B); with both, the alignment decides.
    CGameSprite* chargeAttacker = charge != nullptr ? FindRememberedAttacker(*this, charge->m_rememberedObjects[0]) : nullptr;
    CGameSprite* ownAttacker = FindRememberedAttacker(*this, m_rememberedObjects[0]);
    CGameSprite* enemy = chargeAttacker != nullptr ? chargeAttacker : ownAttacker;
    if (chargeAttacker != nullptr && ownAttacker != nullptr) {
        // The alignment packs two nibbles: 0x13 splits into 1 and 3. That pair picks the
        // protector's own attacker; with the first nibble in 1 to 3, a second of 2 tosses a coin.
        // Other values keep the charge's attacker.
        const uint8_t alignment = GetAlignment(m_objectSpecifier);
        const uint8_t ethics = alignment >> 4, morals = alignment & 0x0F;
        const bool known = ethics >= 1 && ethics <= 3;
        if (known && morals == 3) enemy = ownAttacker;
        else if (known && morals == 2) enemy = (EngineRand() & 0x4000) == 0 ? ownAttacker : chargeAttacker;
    }

    // 3: nobody to fight: keep near the charge.
    if (enemy == nullptr || (InPartyForFight(m_id) && InPartyForFight(enemy->m_id))) {
        // A protector and an attacker who are both in the party do not fight. The distance allowed
        // is 6 cells, or the radius when that is smaller: radius 3 allows 3 cells on the longer
        // axis.
        const CPosition own = CPathGrid::CellOfPoint(m_pos), theirs = CPathGrid::CellOfPoint(target->m_pos);
        if (std::max(std::abs(own.x - theirs.x), std::abs(own.y - theirs.y)) > std::min(kProtectFollowCells, radius))
            return KeepApproaching(MoveToObject(target));
        return 1;
    }
    // 4
    const int64_t reach = uint8_t(ability.m_nRange + attack::PersonalSpaces(*this, *enemy));
    const int64_t d = attack::CellDistanceSquared(m_pos, enemy->m_pos, ability.m_nType == attack::kRanged);
    // With reach 2 and radius 5 an enemy is ignored beyond a squared distance of 64; up to 9 it is
    // struck, and between them it is approached.
    if (d > (reach + radius + 1) * (reach + radius + 1)) return 1;
    if (d > (reach + 1) * (reach + 1)) return KeepApproaching(MoveToObject(enemy));
    if (HasPath()) sprite_actions::SendToSelf(*this, new CMessageStopAction());
    if (m_nAttackRoundTick == -2) m_nAttackRoundTick = -1;
    return Swing(enemy);
}

// Tries up to 480 random points and takes the first in line of sight, without comparing it to
// others. On failure the point is left unchanged.
bool CGameSprite::ChooseFlightPoint(const CPosition& threat, CPosition& point) {
    if (m_pArea == nullptr) return false;
    const int32_t width = m_pArea->m_cViewport.m_nAreaWidth, height = m_pArea->m_cViewport.m_nAreaHeight;
    const int32_t awayX = m_pos.x >= threat.x ? 1 : -1, awayY = m_pos.y >= threat.y ? 1 : -1;
    // round 1 away on both axes, round 2 one axis turned at random, round 3 towards the threat
    for (const auto& [tries, round] : {std::pair{120, 1}, std::pair{240, 2}, std::pair{120, 3}})
        for (int i = 0; i < tries; ++i) {
            // With a 15-bit random value the shifted product runs from 0 to 199, so the step in x
            // is 16 to 215 points and in y 12 to 211.
            const int32_t offsetX = 16 + ((EngineRand() * 200) >> 15);
            const int32_t offsetY = 12 + ((EngineRand() * 200) >> 15);
            int32_t signX = round == 3 ? -awayX : awayX, signY = round == 3 ? -awayY : awayY;
            // Exactly one axis turns towards the threat, which can free a creature pressed against
            // a wall or edge.
            if (round == 2) (EngineRand() % 2 == 0 ? signX : signY) *= -1;
            const CPosition candidate{ClampFleeCoordinate(m_pos.x + signX * offsetX, width),
                                      ClampFleeCoordinate(m_pos.y + signY * offsetY, height)};
            if (m_pArea->HasLineOfSight(m_pos, candidate, GetSightTerrainTable(), GetVisualRange())) {
                point = candidate;
                return true;
            }
        }
    return false;
}

// One run ends the flight, waits for a path, starts a new one or, when cornered, may fight back.
// While the flight lasts the result is 1 for actions 29 and 355 and 0 for the rest.
int16_t CGameSprite::RunAwayAction(CGameEntity* target) {
    const int16_t id = m_currentAction.m_actionID;
    const int16_t fleeing = id == 29 || id == 355 ? 1 : 0;
    CGameSprite* threat = AsCreature(target);
    // 1
    if (target == nullptr || m_pArea == nullptr || target->m_pArea != m_pArea ||
        (threat != nullptr && !IsPresentForFight(*threat)))
        return -2;
    // 2: the counter runs on across flights and starts again only when one ends.
    const int16_t before = m_nFleeTicks;
    m_nFleeTicks = int16_t(before + 1);
    // Compares the count from before the increment: with a parameter of 30 the flight goes on for
    // 0 to 30 and ends at 31.
    if (before > m_currentAction.m_parameter1) {
        m_nFleeTicks = 0;
        if (m_sequence != kFleeStandSequence) {
            sprite_actions::SendToSelf(*this, new CMessageStopAction());
            sprite_actions::SendToSelf(*this, new CMessageSetSequence(uint8_t(kFleeStandSequence), m_id, m_id));
        }
        return -1;
    }
    // 4, 5
    if (HasPath() || m_pPathRequest != nullptr) return fleeing;
    CPosition point;
    if (ChooseFlightPoint(target->m_pos, point)) {
        // A point equal to the creature's own, as clamping in a corner can give, starts no path.
        if (!point.EqualsXY(m_pos.x, m_pos.y)) MoveAlongPath(point, false);
        return fleeing;
    }
    // 6: cornered; only a usable weapon for close combat fights back.
    CItemInstance* weapon = nullptr;
    CItemAbility ability;
    // A non-zero second parameter forbids fighting back.
    if (m_currentAction.m_parameter2 != 0 || CheckFightWeapon(*this, weapon, ability) != EFightWeapon::kUsable ||
        ability.m_nType == attack::kRanged)
        return fleeing;
    // No enemy is known yet, so the creature's own size stands for both sides. The search distance
    // is 16 times the reach: 3 looks 48 points around.
    const int32_t reach = uint8_t(ability.m_nRange + 1 + attack::PersonalSpaces(*this, *this));
    const int32_t enemyId = m_pArea->GetNearestObject(m_id, m_objectSpecifier.GetEnemySpecifier(), reach * 16,
                                                      m_walkTerrain, true, CanSeeInvisible() ? 1 : 0, 0);
    if (CGameSprite* enemy = enemyId != -1 ? FindCreatureById(enemyId) : nullptr) {
        if (m_nAttackRoundTick == -2) m_nAttackRoundTick = -1;
        // The result is dropped because a swing does not decide whether the flight goes on.
        Swing(enemy);
    }
    return fleeing;
}
