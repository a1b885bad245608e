// The ranged strike of a round: the roll, the projectile's payload and its launch; the effects an
// item's use delivers; and the notice an attacked creature gets while it talks.
#include <memory>

#include "animation/creature_animation.h"
#include "core/app/vastel_hollin.h"
#include "creature/combat/attack_rules.h"
#include "creature/drawing/feedback_table.h"
#include "creature/game_sprite.h"
#include "effects/active_effect.h"
#include "game/vel_game.h"
#include "messages/creature/message_add_effect.h"
#include "messages/display/message_dialogue.h"
#include "messages/world/message_launch_projectile.h"
#include "messages/message_router.h"
#include "projectiles/missile.h"
#include "rules/creature_stats.h"
#include "rules/item_instance.h"
#include "rules/stat_lists.h"
#include "world/area/game_area.h"

namespace {

constexpr int kTargetProjectileTarget = 2;
constexpr uint8_t kLastInterruptingAllegiance = 30;

// Source and target of an effect that a strike of the attacker carries to the target.
void Aim(CActiveEffect& effect, const CGameSprite& attacker, const CGameSprite& target) {
    effect.m_body.m_nSourceX = attacker.m_pos.x;
    effect.m_body.m_nSourceY = attacker.m_pos.y;
    effect.m_nSourceId = attacker.m_id;
    effect.m_nOriginTargetId = target.m_id;
    effect.m_body.m_nTargetX = target.m_pos.x;
    effect.m_body.m_nTargetY = target.m_pos.y;
}

CMissile* NewMissile(const CItemAbility& ability, CGameSprite& attacker) {
    // The factory takes the projectile number, id + 1.
    return CMissile::Create(uint16_t(ability.m_nProjectile + 1), &attacker, 1);
}

}  // namespace

void CGameSprite::StrikeRanged(CGameSprite* target, CItemInstance* weapon, CItemInstance* launcher, int abilityIndex,
                               const CItemAbility& ability, const CProtectionRecord& weaponValues, int offhand) {
    if (m_bSwingNow) PlayAttackSequence(CCreatureAnimation::SEQ_SHOOT);
    if (!m_pReadyMissile) m_pReadyMissile.reset(NewMissile(ability, *this));
    // A projectile that cannot be made skips the strike.
    if (!m_pReadyMissile || !m_bSwingNow) return;
    ++m_nStrikes;
    int critical = 0;
    if (!RollToHit(target, weapon, abilityIndex, critical, offhand)) {
        m_pReadyMissile->DeleteEffects();
    } else if (ProtectionListMatches(target->GetActiveStats().m_protections, weaponValues)) {
        if (!attack::IsQuietAttack(m_currentAction.m_actionID))
            ShowFeedback(feedback::kWeaponIneffective, 0, 0, 0, 0, 0, CTextString());
        m_pReadyMissile->DeleteEffects();
    } else {
        m_pReadyMissile->AddEffect(RollDamage(weapon, launcher, abilityIndex, critical, target->m_objectSpecifier,
                                              target->m_nFacing, GetDirectionTo(target->m_pos), target, offhand));
        AddAbilityEffectsToMissile(m_pReadyMissile.get(), weapon, abilityIndex, launcher, target);
    }
    PlayWeaponSwingSound(weapon, launcher);
    CMissile* missile = m_pReadyMissile.release();
    const int32_t radius = CMissile::GetTargetRadius(target);
    SendToRouter(new CMessageLaunchProjectile(missile->m_nProjectileId, target->m_id, target->m_pos.x,
                                              target->m_pos.y, radius, m_id, m_id));
    // The area owns the projectile from its launch on; a launch that cannot place it deletes it.
    missile->Launch(m_pArea, m_id, target->m_id, target->m_pos.x, target->m_pos.y, radius, 0);
    m_pReadyMissile.reset(NewMissile(ability, *this));
}

void CGameSprite::AddAbilityEffectsToMissile(CMissile* missile, CItemInstance* item, int abilityIndex,
                                             CItemInstance* launcher, CGameSprite* target) {
    if (missile == nullptr || target == nullptr) return;
    const auto load = [&](CItemInstance* from, int index) {
        if (from == nullptr) return;
        const int count = attack::AbilityOf(from, index, nullptr).m_nEffectCount;
        for (int i = 0; i < count; ++i) {
            CActiveEffect* effect = from->CreateAbilityEffect(index, i, this);
            if (effect == nullptr) continue;
            Aim(*effect, *this, *target);
            const int type = effect->m_body.m_nTargetType;
            // The projectile hands its caster's effects back to the attacker when it arrives.
            if (type == kTargetProjectileTarget || type == CMissile::kTargetCaster) missile->AddEffect(effect);
            else DeliverByTargetType(effect, target);
        }
    };
    load(item, abilityIndex);
    load(launcher, 0);
}

void CGameSprite::DeliverItemAbilityEffects(CMissile* projectile, CItemInstance* item, int ability, int32_t targetX,
                                            int32_t targetY) {
    const CVelGame* game = Game();
    const bool member = game != nullptr && game->GetPortraitSlotOfId(m_id) != -1;
    const auto deliver = [&](CActiveEffect* raw) {
        if (raw == nullptr) return;
        std::unique_ptr<CActiveEffect> effect(raw);
        CEffectBody& body = effect->m_body;
        body.m_nSourceX = m_pos.x;
        body.m_nSourceY = m_pos.y;
        effect->m_nSourceId = m_id;
        body.m_nTargetX = targetX;
        body.m_nTargetY = targetY;
        switch (body.m_nTargetType) {
        case 1: SendToRouter(new CMessageAddEffect(effect.release(), m_id, m_id)); return;
        case 2:
        case 9:
            // Type 9 rides along to come back to the first caster when the projectile arrives.
            if (projectile != nullptr) projectile->AddEffect(effect.release());
            return;
        case 3: ApplyEffectToParty(*effect); return;
        case 4:
        case 5:
            if (m_pArea != nullptr) m_pArea->ApplyEffectToCreatures(*effect, body.m_nTargetType == 5, 0, 0);
            return;
        case 6:
            if (member) ApplyEffectToParty(*effect);
            else if (m_pArea != nullptr) m_pArea->ApplyEffectToCreatures(*effect, 0, 1, m_objectSpecifier.m_specific);
            return;
        case 8:
            if (m_pArea != nullptr) m_pArea->ApplyEffectToCreatures(*effect, 0, 0, 0, m_id);
            return;
        default: return;  // 7 and unknown types go nowhere
        }
    };
    const auto deliverAbility = [&](const CItemInstance* from, int index) {
        if (from == nullptr) return;
        const int count = attack::AbilityOf(from, index, nullptr).m_nEffectCount;
        for (int i = 0; i < count; ++i) deliver(from->CreateAbilityEffect(index, i, this));
    };
    deliverAbility(item, ability);
    if (item != nullptr) {
        bool found = false;
        const CItemAbility record = attack::AbilityOf(item, ability, &found);
        int launcherSlot = -1;
        if (found) deliverAbility(GetLauncher(&record, launcherSlot), 0);
    }
    // The ranged hit effects the creature's effects keep filed.
    const CStatObjectList<CActiveEffect>& filed = GetActiveStats().m_effects28[1];
    for (CPointerList::Position p = filed.GetHeadPosition(); p;)
        if (const CActiveEffect* entry = filed.Next(p)) deliver(entry->Copy());
}

void CGameSprite::InterruptTargetByAttack(CGameSprite* target) {
    if (target == nullptr || m_objectSpecifier.m_EA > kLastInterruptingAllegiance) return;
    if (!target->IsInProtectedAction() && !target->IsInConversation()) return;
    // Not forced: the conversation breaks off only where the world screen shows it.
    SendToRouter(new CMessageInterruptDialog(0, m_id, target->m_id));
}
