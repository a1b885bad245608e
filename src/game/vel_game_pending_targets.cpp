// A pending multi-target order: each click in the world adds one target; once enough are picked
// (or the picking is ended) one action is built from them for the first selected creature.
#include "core/types/object_base.h"
#include "core/types/rectangle.h"
#include "creature/casting/usable_ability.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "rules/spell_file.h"

namespace {

// Turns a run of picked targets into one order. Picks arrive through AddPendingTargetObject or
// AddPendingTargetPoint, which fill separate lists and share the countdown m_nPendingTargetsLeft.
// When it reaches 0, or a pick of -1 ends it early, CompletePendingOrder takes over and either
// casts at once or queues an action chosen by the creature's current button. m_bPendingOrder must
// be set and the countdown loaded before the first pick.
constexpr int16_t kActionUseItemOnTarget = 34;
constexpr int16_t kActionUseItemAtPoint = 97;
constexpr int16_t kActionKind3AtObject = 191;
constexpr int16_t kActionKind3AtPoint = 192;
constexpr int16_t kActionKind4AtObject = 113;
constexpr int16_t kActionKind4AtPoint = 114;

// m_lstPendingTargetPoints must hold nothing but this type, since its entries are cast back
// without a check.
struct CPendingTargetPoint : CObjectBase {
    explicit CPendingTargetPoint(const CPosition& point) : m_point(point) {}
    CPosition m_point;
};

// kMoved hands the whole list to the creature, kKept queues an action with the last target and
// leaves the list filled, and kCast casts straight away without the action queue.
enum class EOrderKind { kMoved, kKept, kCast };

EOrderKind KindOf(int16_t kind) {
    switch (kind) {
    case 3:
    case 4: return EOrderKind::kKept;
    case 5: return EOrderKind::kCast;
    default: return EOrderKind::kMoved;
    }
}

}  // namespace

// Needs at least one entry, since the tail serves both as padding and as the order's target. With
// three wanted and one picked, two copies are added. It returns 1 even when the creature or the
// target object is gone.
int CVelGame::CompletePendingOrder(bool points) {
    CPointerList& list = points ? m_lstPendingTargetPoints : m_lstPendingTargets;
    // A list ended early is padded with its last target up to the count wanted.
    for (; m_nPendingTargetsLeft > 0; --m_nPendingTargetsLeft) {
        if (points)
            list.AddTail(new CPendingTargetPoint(static_cast<CPendingTargetPoint*>(list.GetTail())->m_point));
        else
            list.AddTail(list.GetTail());
    }
    CGameSprite* creature = FindCreatureById(m_selectedGroup.GetFirstId());
    if (creature == nullptr) return 1;
    ForgetLastOrderPoint();
    const CUsableAbilityRef& order = creature->m_currentButton;
    const CPosition last = points ? static_cast<CPendingTargetPoint*>(list.GetTail())->m_point : CPosition{};
    CObjectSpecifier target;
    target.m_instanceID = points ? -1 : EntryToId(list.GetTail());
    const CTextString name = order.m_spellResRef.GetText();
    const EOrderKind kind = KindOf(order.m_kind);
    if (kind == EOrderKind::kCast) {
        CGameEntity* object = points ? nullptr : FindObjectById(target.m_instanceID);
        if (!points && object == nullptr) return 1;
        if (points)
            creature->CastSpellAtPoint(order.m_spellResRef, last, false, -1, nullptr, true, false);
        else
            creature->CastSpellAtObject(order.m_spellResRef, object, false, -1, nullptr, true, false);
        creature->SpendOrRestoreMemorizedSpell(CSpellFileRef(order.m_spellResRef), false);
        return 1;
    }
    CScriptAction action;
    switch (order.m_kind) {
    case 2:
        action = points ? CScriptAction(kActionUseItemAtPoint, last, order.m_slot, order.m_abilityIndex)
                        : CScriptAction(kActionUseItemOnTarget, target, order.m_slot, order.m_abilityIndex, 0);
        break;
    case 3:
        creature->m_currentButton.m_abilityIndex = -1;
        action = points ? CScriptAction(kActionKind3AtPoint, last, 0, 0) : CScriptAction(kActionKind3AtObject, target, 0, 0, 0);
        action.m_text1 = name;
        break;
    case 4:
        action = points ? CScriptAction(kActionKind4AtPoint, last, 0, 0) : CScriptAction(kActionKind4AtObject, target, 0, 0, 0);
        action.m_text1 = name;
        break;
    default:
        action = points ? CScriptAction(CGameSprite::kActionCastSpellAtPoint, last, 0, 0)
                        : CScriptAction(CGameSprite::kActionCastSpell, target, 0, 0, 0);
        action.m_text1 = name;
        break;
    }
    if (kind == EOrderKind::kMoved) {
        // The creature takes the targets over, in order.
        if (points) {
            // The action carries just the last target, so the full list travels on the creature.
            // Clearing first keeps an earlier order's targets out.
            creature->m_orderTargetPoints.clear();
            for (CPointerList::Position p = list.GetHeadPosition(); p != nullptr;)
                creature->m_orderTargetPoints.push_back(static_cast<CPendingTargetPoint*>(list.GetNext(p))->m_point);
            list.DeleteAllObjects();
        } else {
            creature->m_orderTargetIds.clear();
            for (CPointerList::Position p = list.GetHeadPosition(); p != nullptr;)
                creature->m_orderTargetIds.push_back(EntryToId(list.GetNext(p)));
            // Not DeleteAllObjects: these entries are ids in pointer form, with nothing to free,
            // while each point above was allocated on its own.
            list.RemoveAll();
        }
    }
    // Comes before the insertion, or the new action would be cleared with the rest.
    creature->ClearActionQueue(false);
    creature->InsertAction(action);
    // The inserted order interrupts what the creature is doing, as an inserted action always does.
    creature->m_interruptPending = 1;
    return 1;
}

// Returns 0 when no order is pending and 1 when the pick was taken. Id -1 ends the picking, but
// does nothing while the list is empty, so that CompletePendingOrder has a tail to use.
int CVelGame::AddPendingTargetObject(int32_t id) {
    if (m_bPendingOrder == 0) return 0;
    if (id == -1) return m_lstPendingTargets.IsEmpty() ? 1 : CompletePendingOrder(false);
    m_lstPendingTargets.AddTail(IdToEntry(id));
    if (--m_nPendingTargetsLeft >= 1) return 1;
    return CompletePendingOrder(false);
}

int CVelGame::AddPendingTargetPoint(int32_t x, int32_t y) {
    if (m_bPendingOrder == 0) return 0;
    // Both coordinates must be -1 to end the picking; a point with just one of them at -1 is an
    // ordinary target.
    if (x == -1 && y == -1) return m_lstPendingTargetPoints.IsEmpty() ? 1 : CompletePendingOrder(true);
    m_lstPendingTargetPoints.AddTail(new CPendingTargetPoint(CPosition{x, y}));
    if (--m_nPendingTargetsLeft >= 1) return 1;
    return CompletePendingOrder(true);
}

// False once the countdown reaches 0, even while m_bPendingOrder is still set.
bool CVelGame::IsPendingOrderPicking() const { return m_bPendingOrder != 0 && m_nPendingTargetsLeft > 0; }
