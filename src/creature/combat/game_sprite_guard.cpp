// Guarding a point: the walk back to it and the fight with the nearest enemy that comes near.
#include <algorithm>
#include <cstdlib>

#include "animation/creature_animation.h"
#include "creature/actions/sprite_action_services.h"
#include "creature/combat/attack_rules.h"
#include "creature/game_sprite.h"
#include "messages/creature/message_action_queue.h"
#include "rules/item_instance.h"
#include "script/object_specifier.h"
#include "world/area/game_area.h"
#include "world/paths/path_grid.h"

namespace {

constexpr int16_t kActionFace = 84;

}  // namespace

// Apart from what Swing and MoveToObject report, returns 1 to go on holding, -1 once it has put
// itself back in the queue behind a move or a turn, and -2 without an area. Being too far from the
// post comes first, before any enemy is looked for.
int16_t CGameSprite::GuardPointAction(CGameEntity*) {
    if (m_pArea == nullptr) return -2;
    // 1: the guard holds while it has nothing to fight with.
    const int selected = m_inventory.m_selectedWeaponSlot;
    CItemInstance* weapon = m_inventory.IsSlot(selected) ? m_inventory[selected].get() : nullptr;
    bool found = false;
    const CItemAbility ability = attack::AbilityOf(weapon, m_inventory.m_selectedAbility, &found);
    if (weapon == nullptr || !found) {
        ComputeWeaponDamageRanges();
        return 1;
    }
    if (ability.m_nType == attack::kLauncher ||
        (ability.m_nChargeDepletion == 3 && ability.m_nCharges != 0 &&
         weapon->GetUsageCount(m_inventory.m_selectedAbility) == 0))
        return 1;

    const CPosition guard = m_currentAction.m_point;
    // Divided down to the cells that the distances below use: 160 gives 10.
    const int32_t r = m_currentAction.m_parameter1 / 16;
    const CPosition here = CPathGrid::CellOfPoint(m_pos), post = CPathGrid::CellOfPoint(guard);
    const int32_t dx = here.x - post.x, dy = here.y - post.y;
    const auto walkBack = [&] {
        // Insertion is at the front, so the guard goes in first and the move second: the move then
        // runs before the guard resumes.
        InsertAction(m_currentAction);
        InsertAction(CScriptAction(kActionMoveToPoint, guard, 0, -1));
        return int16_t(-1);
    };
    // 2
    if (dx * dx + dy * dy > r * r) return walkBack();
    // 3
    const int32_t enemyId = m_pArea->GetNearestObject(m_id, m_objectSpecifier.GetEnemySpecifier(), GetVisualRange(),
                                                      m_walkTerrain, true, 0, 0);
    CGameSprite* enemy = enemyId != -1 ? FindCreatureById(enemyId) : nullptr;
    if (enemy == nullptr) {
        // With no enemy about, the guard keeps close even if its radius allows more: two cells off
        // on an axis is near enough, three sends it back.
        if (std::max(std::abs(dx), std::abs(dy)) > 2) return walkBack();
        // A group move queues each member's turn behind its guard, which holds for good: at the
        // post the turn runs first, and the guard goes on after it.
        if (!m_actionQueue.empty() && m_actionQueue.front().m_actionID == kActionFace) {
            // Copied before the pop, which destroys the queue's own entry.
            const CScriptAction turn = m_actionQueue.front();
            m_actionQueue.pop_front();
            InsertAction(m_currentAction);
            InsertAction(turn);
            return -1;
        }
        return 1;
    }
    // 4
    const CCreatureAnimation* animation = m_animation.m_pAnimation.get();
    // Half the space beyond the first cell lengthens the reach: 3 adds 1, and without an animation
    // 1 adds 0.
    const int32_t space = animation != nullptr ? animation->m_nPersonalSpace : 1;
    const int32_t reach = ability.m_nRange + (space - 1) / 2;
    const int32_t d = attack::CellDistanceSquared(m_pos, enemy->m_pos, ability.m_nType == attack::kRanged);
    // With reach 1 and radius 5 the limit is 49, so an enemy 8 cells off (64) is left alone.
    if (d > (reach + r + 1) * (reach + r + 1)) return 1;
    if (d <= (reach + 1) * (reach + 1)) {
        if (HasPath()) sprite_actions::SendToSelf(*this, new CMessageStopAction());
        if (m_nAttackRoundTick == -2) m_nAttackRoundTick = -1;
        return Swing(enemy);
    }
    const int16_t result = MoveToObject(enemy);
    // Arrived or given up, the guard stays on duty; passing either result on would end it.
    return result == -1 || result == -2 ? int16_t(1) : result;
}
