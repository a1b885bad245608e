/*
 * Carries effects from a launcher to a target and holds what projectile classes share: set-up from
 * a projectile resource, sounds, the fixed-point position, delivery and the end of life. Effects
 * enter m_lEffects through AddEffect or CopyEffectsByMask, belong to the projectile while listed,
 * and leave when delivery or rejection turns them into messages or deletes them. Arrive runs the
 * closing steps in a fixed order, and its last one may delete the object. A per-thread stack of
 * watches lets a caller learn whether a launch deleted the projectile. The free function at the
 * end finds the point at which an object is aimed.
 */
#include "projectiles/missile.h"

#include <cmath>
#include <cstring>

#include "animation/creature_animation.h"
#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "effects/active_effect.h"
#include "effects/effect_block.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "messages/creature/message_add_effect.h"
#include "messages/message_router.h"
#include "projectiles/missile_launch.h"
#include "projectiles/projectile_file.h"
#include "rules/creature_stats.h"
#include "rules/duskmantle.h"
#include "rules/stat_lists.h"
#include "world/area/game_area.h"
#include "world/objects/game_container.h"
#include "world/objects/game_door.h"
#include "world/objects/game_trigger.h"
#include "world/objects/visuals/vef_object.h"

namespace {

// Classes 0, 10 and 13 hold 0xFF and block. Each projectile gets its own copy, which the area
// searches and line-of-sight tests then read.
constexpr uint8_t kTerrainTable[16] = {0xFF, 5, 5, 5, 5, 5, 5, 5, 5, 5, 0xFF, 5, 5, 0xFF, 5, 5};
constexpr uint16_t kGlowOpcode = 61;
// The launch height of a source that is not a creature.
constexpr int32_t kObjectLaunchHeight = 32;

// The innermost watch; a projectile's destructor marks every watch of it.
thread_local CMissileWatch* t_pWatches = nullptr;

// A creature without an animation and an object that is not a creature both give null, so callers
// treat the two alike.
CCreatureAnimation* AnimationOf(CGameEntity* object) {
    CGameSprite* creature = CreatureOf(object);
    return creature != nullptr ? creature->m_animation.m_pAnimation.get() : nullptr;
}

// Kinds whose aim point is their position.
bool AimsAtPosition(uint8_t type) {
    // Containers, doors and triggers are absent because GetObjectPositionById handles them first,
    // with their own launch points. A kind missing from both places gets no aim point at all.
    switch (type) {
    case ObjectKind::kPlain:
    case ObjectKind::kScripted:
    case ObjectKind::kAmbientSound:
    case ObjectKind::kSpawnPoint:
    case ObjectKind::kStaticAnimation:
    case ObjectKind::kCreature:
    case ObjectKind::kMarkerLayer:
    case ObjectKind::kAreaMissile:
    case ObjectKind::kAnimationActor:
    case ObjectKind::kAreaScriptRunner:
    case ObjectKind::kSpreadingSpell:
    case ObjectKind::kGameScriptRunner:
        return true;
    default:
        return false;
    }
}

}  // namespace

CMissile::CMissile() : CGameEntity(ObjectKind::kPlain) {
    // The table has no initialiser in the class, so without this copy its bytes would be
    // indeterminate.
    std::memcpy(m_aTerrainTable, kTerrainTable, sizeof m_aTerrainTable);
    // In engine mode 3 DeliverEffects rejects a target that matches this specifier, so its
    // starting value decides what an untouched projectile excludes. It is therefore filled
    // explicitly and not left as the default specifier, which the include side uses.
    m_excludeSpec = CObjectSpecifier(255, 255, 255, 255, 255, 255, 255, -1);
}

// The delegated constructor sets the defaults first, and the record then overrides them. Several
// flag bits are copied into fields here, so changing m_nFlags later does not change those fields;
// the glow and saving bits are still read from m_nFlags when needed.
CMissile::CMissile(const CProjectileFile& pro) : CMissile() {
    m_nSpeed = pro.m_nSpeed;
    m_nFlags = pro.m_nFlags;
    m_travelSound = pro.m_travelSound;
    m_arrivalSound = pro.m_arrivalSound;
    m_sVisual = pro.m_launchVisual.GetText();
    m_bPaletteValueSet = (m_nFlags & kFlagParticleTrail) ? 1 : 0;
    // Without the particle trail flag the record's palette value is ignored and the field stays 0.
    if (m_bPaletteValueSet) m_nPaletteValue = pro.m_nPaletteValue;
    m_bFromCasterHeight = (m_nFlags & kFlagFromCasterHeight) ? 1 : 0;
    m_bTravelSoundLoops = (m_nFlags & kFlagTravelSoundLoops) ? 1 : 0;
    m_bArrivalSoundLoops = (m_nFlags & kFlagArrivalSoundLoops) ? 1 : 0;
    m_bIgnoreCenter = (m_nFlags & kFlagIgnoreCenter) ? 1 : 0;
    // The two flags form a two-bit number: 0x20 alone gives layer 1, 0x100 alone gives 2, and both
    // together give 3.
    m_nDrawLayer = uint8_t(((m_nFlags & kFlagLayer1) ? 1 : 0) | ((m_nFlags & kFlagLayer2) ? 2 : 0));
    // A width of 0 in the record falls back to the speed, so a record with width 0 and speed 20
    // gets width 20.
    m_nWidth = pro.m_nWidth != 0 ? pro.m_nWidth : pro.m_nSpeed;
    m_nExtFlags = pro.m_nExtFlags;
    m_nColor = pro.m_nGlowColor;
    m_nColorSpeed = pro.m_nGlowSpeed;
    m_nScreenShake = pro.m_nScreenShake;
    m_nIdsValue1 = pro.m_nIdsValue1;
    m_nIdsType1 = pro.m_nIdsType1;
    m_nIdsValue2 = pro.m_nIdsValue2;
    m_nIdsType2 = pro.m_nIdsType2;
    m_extraResource1 = pro.m_extraResource1;
    m_extraResource2 = pro.m_extraResource2;
}

CMissile::~CMissile() {
    // The whole chain is walked, because an outer launch may be watching this projectile while an
    // inner one watches another.
    for (CMissileWatch* watch = t_pWatches; watch != nullptr; watch = watch->m_pOuter)
        if (watch->m_pMissile == this) watch->m_bAlive = false;
    // Delivery takes effects out of the list before handing them on, so only those still owned
    // here are deleted.
    DeleteEffects();
}

// The old top of the stack is saved before this watch replaces it.
CMissileWatch::CMissileWatch(const CMissile* missile) : m_pMissile(missile), m_pOuter(t_pWatches) { t_pWatches = this; }

// Popping restores the outer watch, which is right only when watches end in reverse order on the
// thread that made them. Keep them as local variables.
CMissileWatch::~CMissileWatch() { t_pWatches = m_pOuter; }

bool CMissile::LaunchKept(CMissile* missile, CGameArea* area, int32_t sourceId, int32_t targetId, int32_t targetX,
                          int32_t targetY, int32_t height, int32_t extra) {
    if (missile == nullptr) return false;
    // The watch has to exist before Launch runs. Afterwards the pointer may be dangling, so the
    // answer is read from the watch and the projectile is not touched.
    const CMissileWatch watch(missile);
    missile->Launch(area, sourceId, targetId, targetX, targetY, height, extra);
    return watch.Alive();
}

bool CMissile::PermitsSaving(int32_t& refusalText, bool, bool) {
    // The two boolean arguments have no say here. The text id is written on both paths, with -1
    // when saving is allowed.
    if (!m_lEffects.IsEmpty() && (m_nFlags & kFlagNeverBlocksSaving) == 0) {
        refusalText = kSavingRefused;
        return false;
    }
    refusalText = -1;
    return true;
}

void CMissile::AddEffect(CActiveEffect* effect) {
    if (effect == nullptr) return;
    // The number is read at this moment, so m_nProjectileId must be set before effects are added;
    // until then it is 0.
    effect->m_body.m_nProjectile = m_nProjectileId;
    m_lEffects.AddTail(effect);
}

// The caller's pointer is dead after this version returns, and LaunchKept answers false for it.
// Effects on board go with the projectile through the destructor.
void CMissile::Launch(CGameArea*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {
    // Nothing holds a projectile its launch did not place.
    delete this;
}

// The target type picks the mask bit by its low five bits: type 9 tests bit 9, type 41 tests bit 9
// as well, and -1 tests bit 31.
void CMissile::CopyEffectsByMask(const CPointerList& effects, uint32_t mask) {
    for (CPointerList::Position p = effects.GetHeadPosition(); p;) {
        const auto* effect = static_cast<const CActiveEffect*>(effects.GetNext(p));
        // The target type taken as unsigned, so that no value picks a bit outside the mask.
        if (effect == nullptr || (mask & (1u << (uint32_t(effect->m_body.m_nTargetType) & 31))) == 0) continue;
        // Copies go straight into the list and not through AddEffect, so they are not stamped with
        // this projectile's number and an override of AddEffect does not see them.
        if (CActiveEffect* copy = effect->Copy()) m_lEffects.AddTail(copy);
    }
}

// The list stores untyped pointers, so the cast is what makes the effect's destructor run.
// Anything put in the list must be a heap-allocated CActiveEffect.
void CMissile::DeleteEffects() {
    while (!m_lEffects.IsEmpty()) delete static_cast<CActiveEffect*>(m_lEffects.RemoveHead());
}

bool CMissile::IsHeldByTimeStop() const {
    // With no application object or no game there is no countdown, and the answer is false.
    const CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    return game != nullptr && game->m_nTimeStopTicks != 0 && game->m_nTimeStopActorId != m_id;
}

int32_t CMissile::GetLaunchHeight(const CGameEntity* source) const {
    // The flag is tested first, so without it the source does not matter. With it, a creature that
    // has no animation gets the same 32 as an object that is not a creature.
    if (!m_bFromCasterHeight) return 0;
    CCreatureAnimation* animation = AnimationOf(const_cast<CGameEntity*>(source));
    if (animation != nullptr) return animation->GetTargetRadius();
    return kObjectLaunchHeight;
}

// All sounds of a projectile share m_sound, so starting one stops the one before. An unset name
// returns before the stop and leaves a running sound alone.
void CMissile::PlaySound(const CResourceName& name, bool loop, bool fireAndForget) {
    if (!name.IsSet()) return;
    m_sound.Stop();
    m_sound.SetResource(name);
    if (loop) m_sound.SetLooping(1);
    if (fireAndForget) m_sound.SetFireAndForget(true);
    m_sound.SetChannel(kSoundChannel, m_pArea);
    m_sound.PlayAt(m_pos.x, m_pos.y, 0, true);
}

void CMissile::PlaySoundEx(const CResourceName& name, bool loop, int channel, bool positional, int range) {
    if (!name.IsSet()) return;
    m_sound.Stop();
    m_sound.SetResource(name);
    m_sound.SetRange(range);
    m_sound.SetChannel(channel, m_pArea);
    // Both branches write both settings, so nothing remains from the sound played before. Unlike
    // PlaySound, a positional sound here uses the projectile's real height.
    if (loop) {
        m_sound.SetFireAndForget(false);
        m_sound.SetLooping(1);
    } else {
        m_sound.SetLooping(0);
        m_sound.SetFireAndForget(true);
    }
    if (positional)
        m_sound.PlayAt(m_pos.x, m_pos.y, m_posZ, true);
    else
        m_sound.Play(true);
}

void CMissile::SetPosition(int32_t x, int32_t y) {
    m_pos = CPosition{x, y};
    m_nFixedX = int32_t(int64_t(x) * 1024);
    // The factor 4096/3 is 1024 times 4/3. A y of 30 becomes 40960, and UpdatePositionFromFixed
    // turns that back into 30. The product is formed in 64 bits because y times 4096 can exceed
    // 32.
    m_nFixedY = int32_t(int64_t(y) * 4096 / 3);
}

void CMissile::UpdatePositionFromFixed() {
    m_pos = CPosition{m_nFixedX >> 10, int32_t((int64_t(m_nFixedY) * 3 / 4) >> 10)};
}

void CMissile::SetDrift(const CPosition& drift, uint16_t decay) {
    m_nDriftX = drift.x;
    m_nDriftY = drift.y;
    m_nDriftDecay = decay;
    // Only a non-zero drift raises the flag; a later zero drift does not lower it.
    if (drift.x != 0 || drift.y != 0) m_bHasDrift = 1;
}

int32_t CMissile::GetTargetRadius(const CGameEntity* target) {
    CCreatureAnimation* animation = AnimationOf(const_cast<CGameEntity*>(target));
    return animation != nullptr ? animation->GetTargetRadius() : 0;
}

// ---- delivery ----

void CMissile::SendEffect(CActiveEffect* effect, int32_t targetId) const {
    // Callers take the effect out of m_lEffects first, so the destructor cannot delete one that
    // has already been handed to a message.
    const int32_t source = m_nSourceId;
    SendToRouter(new CMessageAddEffect(effect, source, targetId));
}

void CMissile::RejectEffects() {
    // The list is empty afterwards whichever way each effect went. The caster still receives its
    // own effects although the target refused the rest.
    while (!m_lEffects.IsEmpty()) {
        auto* effect = static_cast<CActiveEffect*>(m_lEffects.RemoveHead());
        if (effect->m_body.m_nTargetType == kTargetCaster)
            SendToRouter(new CMessageAddEffect(effect, m_nSourceId, m_nSourceId));
        else
            delete effect;
    }
}

bool CMissile::IsImmuneCreature(CGameEntity& object) const {
    CGameSprite* creature = CreatureOf(&object);
    if (creature == nullptr) return false;
    const CPointerList& immune = creature->GetActiveStats().m_list1;
    // The value is read before GetNext moves the position on. The listed numbers are compared with
    // the zero-based m_nProjectileId, one less than the number given to Create.
    for (CPointerList::Position p = immune.GetHeadPosition(); p; immune.GetNext(p))
        if (ValueAt(immune, p) == int32_t(m_nProjectileId)) return true;
    return false;
}

void CMissile::DeliverEffects() {
    CGameEntity* target = FindObjectById(m_nTargetId);
    // A target that is gone leaves the list untouched. When Arrive is the caller, the effects are
    // then freed with the projectile, those for the caster included.
    if (target == nullptr) return;
    // A target that may not have the effects counts as delivered to.
    bool delivered = false;
    if (!target->IsScripted() || IsImmuneCreature(*target)) {
        RejectEffects();
        delivered = true;
    }
    if (delivered) return;
    if (g_nEngineMode == 3) {
        // These fields serve two tests. With kExtSkipIds set they are skipped here, and
        // CMissileArea::FailsProtection reads them as spell protection rows instead.
        if (CreatureOf(target) != nullptr && m_nIdsType1 != 0 && (m_nExtFlags & kExtSkipIds) == 0) {
            const auto test = [&](uint16_t kind, uint16_t value, uint32_t invert) {
                const bool match = CDuskmantle::MatchesTargetIds(kind, target, value);
                return (m_nExtFlags & invert) ? !match : match;
            };
            const bool first = test(m_nIdsType1, m_nIdsValue1, kExtInvertIds1);
            bool pass;
            // With kExtBothIds both tests must hold. Otherwise one is enough, and a second type of
            // 0 is not asked: if the first test fails and the second type is 0, the target is
            // rejected.
            if (m_nExtFlags & kExtBothIds)
                pass = first && test(m_nIdsType2, m_nIdsValue2, kExtInvertIds2);
            else
                pass = first || (m_nIdsType2 != 0 && test(m_nIdsType2, m_nIdsValue2, kExtInvertIds2));
            if (!pass) {
                RejectEffects();
                return;
            }
        }
        const CObjectSpecifier& own = target->GetObjectSpecifier();
        const bool special = m_bMatchSpecial != 0;
        // The target must match the include specifier and must not match the exclude specifier;
        // failing either rejects it.
        if (!own.MatchesObjectType(m_includeSpec, special, !special, false) ||
            own.MatchesObjectType(m_excludeSpec, special, !special, false)) {
            RejectEffects();
            return;
        }
    }

    bool triggersSent = false;
    while (!m_lEffects.IsEmpty()) {
        auto* effect = static_cast<CActiveEffect*>(m_lEffects.RemoveHead());
        if (effect->m_body.m_nTargetType == kTargetCaster) {
            SendToRouter(new CMessageAddEffect(effect, m_nSourceId, m_nSourceId));
            continue;
        }
        // Hit triggers go out at most once per delivery, just before the first effect meant for
        // the target. A projectile that carries only caster effects sends none.
        if (!triggersSent) {
            triggersSent = true;
            if (m_bSendHitTriggers && g_nEngineMode == 3 && g_QRM != nullptr)
                g_QRM->SendHitTriggers(m_nSourceId, m_nTargetId);
        }
        SendEffect(effect, m_nTargetId);
    }

    // The glow is built here and was never in the list, so it is sent even when no effects were
    // carried. Rejected targets have returned earlier and get none.
    if (m_nFlags & kFlagGlow) {
        CEffectBlock record;
        InitEffectRecord(record, kGlowOpcode);
        record.m_nParam1 = int32_t(m_nColor << 8);
        // The speed is widened to unsigned before the shift, since a value of 0x8000 or more would
        // not fit a signed result. A speed of 5 becomes 0x50000.
        record.m_nParam2 = int32_t(uint32_t(m_nColorSpeed) << 16);
        CActiveEffect* glow = CActiveEffect::Create(std::move(record), CPosition{-1, -1}, -1, CPosition{-1, -1}, -1);
        if (glow != nullptr) {
            glow->m_body.m_nSourceX = m_pos.x;
            glow->m_body.m_nSourceY = m_pos.y;
            glow->m_nSourceId = m_nSourceId;
            glow->m_body.m_nTargetX = m_nTargetX;
            glow->m_body.m_nTargetY = m_nTargetY;
            glow->m_nOriginTargetId = -1;
            SendEffect(glow, m_nTargetId);
        }
    }
}

// ---- arriving and finishing ----

void CMissile::NotifyParent() {
    if (m_nParentId == -1) return;
    // A parent that has gone no longer waits for the notice; the arrival goes on without it.
    if (auto* parent = dynamic_cast<CMissile*>(FindObjectById(m_nParentId))) parent->OnChildArrived();
}

void CMissile::PlayArrivalSound() {
    if (!m_arrivalSound.IsSet()) return;
    m_sound.Stop();
    m_sound.SetResource(m_arrivalSound);
    m_sound.SetLooping(m_bArrivalSoundLoops ? 1 : 0);
    // Arrive goes on to release the projectile that owns m_sound, so the sound is started as one
    // that nobody has to look after.
    m_sound.SetFireAndForget(true);
    m_sound.SetChannel(kSoundChannel, m_pArea);
    m_sound.PlayAt(m_pos.x, m_pos.y, 0, true);
}

void CMissile::RemoveLaunchVisual() {
    if (m_nVisualId == -1) return;
    // The visual may already be gone, or the id may name another kind of object; the cast then
    // gives null and nothing is removed.
    if (auto* visual = dynamic_cast<CVEFObject*>(FindObjectById(m_nVisualId))) visual->RemoveAndDelete();
}

void CMissile::ReleaseId() {
    // When the table does not report the id as removed, the object is left alone. Callers must not
    // touch the projectile after this call.
    if (GetObjectIdTable().Remove(m_id) == CObjectIdTable::kDone) delete this;
}

// The order matters: the sound needs the area and position that the projectile still has, delivery
// needs the list that deletion would free, and ReleaseId comes last because it may delete this
// object.
void CMissile::Arrive() {
    NotifyParent();
    PlayArrivalSound();
    RemoveLaunchVisual();
    DeliverEffects();
    RemoveFromArea();
    ReleaseId();
}

void CMissile::Finish() {
    // No notice, sound or delivery happens on this path. As after Arrive, the pointer must not be
    // used once this returns.
    if (m_pArea == nullptr) return;
    RemoveFromArea();
    ReleaseId();
}

// ---- aiming ----

void GetObjectPositionById(int32_t id, CPosition& point, bool atEdge) {
    CGameEntity* object = FindObjectById(id);
    if (object == nullptr) return;
    const uint8_t type = object->GetObjectType();
    if (type == ObjectKind::kContainer) {
        const auto* container = dynamic_cast<const CGameContainer*>(object);
        if (container == nullptr) return;
        point = CPosition{container->m_nTrapLaunchX, container->m_nTrapLaunchY};
    } else if (type == ObjectKind::kDoor) {
        const auto* door = dynamic_cast<const CGameDoor*>(object);
        if (door == nullptr) return;
        point = CPosition{door->m_nTrapLaunchX, door->m_nTrapLaunchY};
    } else if (type == ObjectKind::kTrigger) {
        const auto* trigger = dynamic_cast<const CGameTrigger*>(object);
        if (trigger == nullptr) return;
        point = CPosition{trigger->m_nTrapLaunchX, trigger->m_nTrapLaunchY};
    } else if (AimsAtPosition(type)) {
        point = object->m_pos;
    } else {
        return;
    }
    // The kind test also guards the cast below, which makes no check of its own.
    if (!atEdge || type != ObjectKind::kCreature) return;
    const auto* creature = static_cast<const CGameSprite*>(object);
    CCreatureAnimation* animation = creature->m_animation.m_pAnimation.get();
    if (animation == nullptr) return;
    CPosition offset;
    animation->GetDirectionOffset(offset);
    point.x += offset.x;
    point.y += offset.y;
    // The animation's own offset wins; the ellipse is consulted only when that offset is zero in
    // both directions.
    if (offset.x != 0 || offset.y != 0) return;
    const CRectangle* ellipse = animation->GetEllipseRect();
    if (ellipse == nullptr) return;
    const int32_t a = ellipse->right, b = ellipse->bottom;
    // The squares and their product wrap as 16-bit unsigned values, as the rim was always placed;
    // unsigned, so that the root is never taken of a negative number.
    const uint16_t a2 = uint16_t(a * a), b2 = uint16_t(b * b);
    const uint16_t product = uint16_t(uint32_t(a2) * b2);
    // The minimum of 1 prevents a division by zero when both axes are 0.
    const int32_t sum = std::max(int32_t(a2) + int32_t(b2), 1);
    // This is where a diagonal meets the ellipse, a·b/√(a²+b²) rounded down. With a = 16 and b =
    // 12 the product is 36864 and the sum 400, so the quotient is 92 and k is 9.
    const int32_t k = int32_t(std::floor(std::sqrt(double(product / sum))));
    // Sixteen facings are taken in pairs, which gives eight directions. With k = 9, facing 6 or 7
    // moves the point by -18 in both x and y.
    switch (creature->m_nFacing & 15) {
    case 0:
    case 1: point.y += b >> 1; break;
    case 2:
    case 3: point.x -= 2 * k, point.y += 2 * k; break;
    case 4:
    case 5: point.x -= 2 * a, point.y += 1; break;
    case 6:
    case 7: point.x -= 2 * k, point.y -= 2 * k; break;
    case 8:
    case 9: point.y -= 2 * b; break;
    case 10:
    case 11: point.x += 2 * k, point.y -= 2 * k; break;
    case 12:
    case 13: point.x += 2 * a, point.y += 1; break;
    default: point.x += 2 * k, point.y += 2 * k; break;
    }
}
