// The targets a pending multi-target order collects from the world view, and the order they
// complete: the first selected creature's current button at them.
#include "core/types/object_base.h"
#include "core/types/rectangle.h"
#include "creature/casting/usable_ability.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "messages/creature/message_action_queue.h"
#include "messages/message_router.h"

namespace {

constexpr int16_t kActionUseItemOnTarget = 34;
constexpr int16_t kActionUseItemAtPoint = 97;

struct CPendingTargetPoint : CObjectBase {
    explicit CPendingTargetPoint(const CPosition& point) : m_point(point) {}
    CPosition m_point;
};

// The order goes to the head of the creature's queue, as a button used on the creature itself does.
void QueueButtonOrder(CGameSprite& creature, const CScriptAction& order) {
    SendToRouter(new CMessageClearActionQueue(creature.m_id, creature.m_id));
    SendToRouter(new CMessageInsertAction(order, creature.m_id, creature.m_id));
}

}  // namespace

bool CVelGame::AddPendingActionPoint(int32_t x, int32_t y) {
    m_lstPendingTargetPoints.AddTail(new CPendingTargetPoint(CPosition{x, y}));
    // Only a button's targeting waits for targets; anything else issues nothing here.
    if (m_nPendingTargetsWanted <= 0) return true;
    if (--m_nPendingTargetsWanted > 0) return false;
    CGameSprite* creature = FindCreatureById(m_selectedGroup.GetFirstId());
    if (creature == nullptr || x < 0 || y < 0) return true;
    const CUsableAbilityRef& button = creature->m_currentButton;
    const CPosition point{x, y};
    if (button.m_kind == CUsableAbilityRef::kKindSpell && button.m_spellResRef.IsSet()) {
        CScriptAction cast(CGameSprite::kActionCastSpellAtPoint, point, 0, 0);
        cast.m_text1 = button.m_spellResRef.GetText();
        QueueButtonOrder(*creature, cast);
    } else if (button.m_kind == CUsableAbilityRef::kKindItem) {
        QueueButtonOrder(*creature, CScriptAction(kActionUseItemAtPoint, point, button.m_slot, button.m_abilityIndex));
    }
    return true;
}

bool CVelGame::AddPendingActionTarget(int32_t id) {
    m_lstPendingTargets.AddTail(reinterpret_cast<void*>(static_cast<intptr_t>(id)));
    // Only a button's targeting waits for targets; anything else issues nothing here.
    if (m_nPendingTargetsWanted <= 0) return true;
    if (--m_nPendingTargetsWanted > 0) return false;
    CGameSprite* creature = FindCreatureById(m_selectedGroup.GetFirstId());
    // -1 is the double click that ends the picking without a further target.
    if (creature == nullptr || id == -1) return true;
    const CUsableAbilityRef& button = creature->m_currentButton;
    CObjectSpecifier target;
    target.m_instanceID = id;
    if (button.m_kind == CUsableAbilityRef::kKindSpell && button.m_spellResRef.IsSet()) {
        CScriptAction cast(CGameSprite::kActionCastSpell, target, 0, 0, 0);
        cast.m_text1 = button.m_spellResRef.GetText();
        QueueButtonOrder(*creature, cast);
    } else if (button.m_kind == CUsableAbilityRef::kKindItem) {
        QueueButtonOrder(*creature,
                         CScriptAction(kActionUseItemOnTarget, target, button.m_slot, button.m_abilityIndex, 0));
    }
    return true;
}
