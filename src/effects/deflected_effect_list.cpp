/*
 * Queues the effects a creature's protections blocked and settles them later in one pass. Add
 * makes the protected creature the effect's source and puts the effect on a projectile held by a
 * record, unless an earlier record absorbs or rejects it. Process empties the queue from the head:
 * if the caster still exists, it shows the text, lowers the protection, launches the projectile
 * back and may add a spell restoration. A record owns its projectile until launch, so whoever
 * frees a record frees both.
 */
#include "effects/deflected_effect_list.h"

#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "effects/active_effect.h"
#include "effects/effect_services.h"
#include "effects/opcodes/effect_spell_drains_and_triggers.h"
#include "game/object_id_table.h"
#include "messages/world/message_launch_projectile.h"
#include "projectiles/missile.h"
#include "world/objects/visuals/vef_object.h"
#include "world/objects/visuals/vef_vid_cell.h"

namespace {

constexpr uint32_t kDeflectedTextColour = 0xBED7D7;

// The turning visual at the creature, facing the caster it sent the effects back to.
void ShowTurning(CGameSprite& creature, const CPosition& caster) {
    if (creature.m_pArea == nullptr) return;
    auto* object = new CVEFObject();
    object->m_nTargetId = creature.m_id;
    object->m_ptTarget = creature.m_pos;
    if (!object->Place(creature.m_pArea, creature.m_pos, 0, 0)) return;
    const int32_t cellId = object->StartCell(CResourceName("SPSTURNI"), false, false);
    // StartCell gives an id rather than the cell, so the cell is looked up and turned only if
    // found.
    if (CVEFVidCell* cell = CVEFObject::FindCell(cellId))
        cell->SetDirection(GetDirectionBetween(creature.m_pos, caster, 0));
}

}  // namespace

CDeflectedEffectList::~CDeflectedEffectList() { DeleteAll(); }

void CDeflectedEffectList::DeleteAll() {
    for (Position p = GetHeadPosition(); p;) {
        SRecord* record = static_cast<SRecord*>(GetNext(p));
        delete record->m_pProjectile;
        delete record;
    }
    RemoveAll();
}

void CDeflectedEffectList::Add(CActiveEffect* effect, int32_t power, int32_t protectionOpcode, CGameSprite& target,
                               int32_t keep, int32_t text, int32_t noDrain, int32_t trap) {
    if (effect == nullptr) return;
    // Saved before m_nSourceId is overwritten below: the record needs the original caster to match
    // later effects and to aim the return flight.
    const int32_t caster = effect->m_nSourceId;
    effect->m_body.m_nSourceX = target.m_pos.x;
    effect->m_body.m_nSourceY = target.m_pos.y;
    effect->m_nSourceId = target.m_id;
    effect->m_nOriginTargetId = target.m_id;
    // Records are tried in list order and the first match of either kind ends the search. Within a
    // record the projectile test comes first, so an effect of the same caster and projectile joins
    // it even when the texts are equal too.
    for (Position p = GetHeadPosition(); p;) {
        SRecord* record = static_cast<SRecord*>(GetNext(p));
        if (record->m_pProjectile != nullptr && record->m_pProjectile->m_nProjectileId == effect->m_body.m_nProjectile &&
            record->m_nCasterId == caster) {
            record->m_pProjectile->AddEffect(effect);
            return;
        }
        if (record->m_nText == text) {
            delete effect;
            return;
        }
    }
    auto* record = new SRecord;
    record->m_nPower = power;
    record->m_nProtectionOpcode = protectionOpcode;
    record->m_nCasterId = caster;
    record->m_bKeep = keep;
    record->m_nText = text;
    record->m_bNoDrain = noDrain;
    record->m_bTrap = trap;
    record->m_pProjectile = CMissile::Create(uint16_t(effect->m_body.m_nProjectile + 1), &target, 1);
    // The projectile takes the effect over. If none could be made the effect is freed here, yet
    // the record is still queued, because its text, drain and restoration do not need a
    // projectile.
    if (record->m_pProjectile != nullptr)
        record->m_pProjectile->AddEffect(effect);
    else
        delete effect;
    AddTail(record);
}

void CDeflectedEffectList::Process(CGameSprite& creature) {
    bool turned = false;
    CPosition turnedTo;
    while (!IsEmpty()) {
        SRecord* record = static_cast<SRecord*>(RemoveHead());
        CGameEntity* caster = FindObjectById(record->m_nCasterId);
        // With the caster gone the whole record is dropped: no text, no drain, no restoration.
        if (caster == nullptr) {
            delete record->m_pProjectile;
            delete record;
            continue;
        }
        if (record->m_nText != -1)
            creature.DisplayFeedbackString(creature.GetNameStrRef(), FetchString(record->m_nText),
                                           creature.GetNameColour(), kDeflectedTextColour);
        if (record->m_bNoDrain == 0) {
            if (record->m_nPower > 0) {
                const int opcode = record->m_nProtectionOpcode & 0xFFFF;
                // The power goes in negated, so a blocked effect of power 3 passes -3. Both the
                // timed and the equipped effects are adjusted for the protection's opcode.
                creature.m_timedEffects.SetParameterOfOpcode(opcode, -record->m_nPower, true, 0, false, false);
                creature.m_equippedEffects.SetParameterOfOpcode(opcode, -record->m_nPower, true, 0, false, false);
                creature.m_bEffectsChanged = 1;
            }
            if (record->m_bKeep == 0 && record->m_pProjectile != nullptr) {
                CMissile* projectile = record->m_pProjectile;
                // Ownership leaves the record here; the delete at the end of the loop then sees
                // null and does not free a projectile in flight.
                record->m_pProjectile = nullptr;
                const int32_t radius = CMissile::GetTargetRadius(caster);
                EffectSendMessage(new CMessageLaunchProjectile(projectile->m_nProjectileId, record->m_nCasterId,
                                                               caster->m_pos.x, caster->m_pos.y, radius, creature.m_id,
                                                               creature.m_id));
                // The roles are swapped for the way back: the creature is the source and the
                // original caster the target, with the same position and radius as in the message
                // above.
                projectile->Launch(creature.m_pArea, creature.m_id, record->m_nCasterId, caster->m_pos.x,
                                   caster->m_pos.y, radius, 0);
                turned = true;
                // A later launch overwrites this point, so the single visual after the loop faces
                // the caster of the last projectile sent back.
                turnedTo = caster->m_pos;
            }
        }
        // Tested outside the drain branch, so a record with m_bNoDrain set can still restore. The
        // restoration gets the blocked power as its parameter 1.
        if (record->m_bTrap != 0) {
            auto* restore = new CEffectRestoreSpell();
            restore->m_body.m_nParam1 = record->m_nPower;
            restore->m_nSourceId = creature.m_id;
            restore->m_nOriginTargetId = creature.m_id;
            creature.AddEffect(restore, CGameSprite::kTimedEffects, 0, 1);
        }
        delete record->m_pProjectile;
        delete record;
    }
    if (turned) ShowTurning(creature, turnedTo);
}
