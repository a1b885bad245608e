/*
 * Carries out projectiles that act at the moment of launch instead of flying. Each Launch first
 * stores the area, the ids and the target point through StoreLaunch, because the hit roll and the
 * fizzle read them back, and then delivers the effects or shows a fizzle where a roll or a test of
 * the target fails. Each Launch also ends by deleting its own object, so projectiles must come
 * from new and callers must not touch them afterwards.
 */
#include "projectiles/missile_instant.h"

#include <algorithm>

#include "animation/creature_animation.h"
#include "core/app/vastel_hollin.h"
#include "core/types/random.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "projectiles/missile_launch.h"
#include "projectiles/missile_travel.h"
#include "resources/text/random_string_list.h"
#include "resources/text/string_table.h"
#include "rules/creature_stats.h"
#include "rules/duskmantle.h"

namespace {

// Speech of 3300 ms lasts 3300 / 66 = 50 ticks; from 19800 ms on, the limit of 300 holds.
constexpr int kTauntMsPerSpeechTick = 66;
constexpr int kTauntMaxSpeechTicks = 300;
constexpr uint8_t kFizzleLayer = 2;

// A creature whose current statistics do not mark it dead, else null.
CGameSprite* LivingCreatureOf(CGameEntity* object) {
    CGameSprite* creature = CreatureOf(object);
    if (creature == nullptr || (creature->GetActiveStats().m_dwStateFlags & CGameSprite::kStateDead) != 0)
        return nullptr;
    return creature;
}

}  // namespace

void CMissileInstant::PlayFizzle(CGameArea* area, const CPosition& point, int32_t height) {
    // This also covers PlayFizzleAt for an object that stands in no area.
    if (area == nullptr) return;
    auto* fizzle = new CMissileTravel(CResourceName("SE10FIZZ"), 0, kDrawFlagLuminance, 0, 0,
                                      CMissileTravel::kPlayOnce);
    // A refused placement deletes the visual itself.
    fizzle->AddToArea(area, point, height, kFizzleLayer, CResourceName("MAGIC01"), false, kSoundChannel);
}

void CMissileInstant::PlayFizzleAt(const CGameEntity& object) { PlayFizzle(object.m_pArea, object.m_pos, object.m_posZ); }

void CMissileInstant::StoreLaunch(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t targetX,
                                  int32_t targetY) {
    m_pArea = area;
    m_nSourceId = sourceId;
    m_nTargetId = targetId;
    // The position is the target point and not the source's place, so a failed roll fizzles where
    // the touch was aimed.
    SetPosition(targetX, targetY);
    m_nParentId = -1;
}

void CMissileInstant::Launch(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t targetX, int32_t targetY,
                             int32_t, int32_t) {
    StoreLaunch(area, sourceId, targetId, targetX, targetY);
    // The arrival leaves the area and gives up an id it never had; the delete is this launch's.
    Arrive();
    delete this;
}

// Without g_QRM the touch counts as a miss. A result other than 1 is a miss too, and the critical
// value is taken because the call needs somewhere to put it.
void CMissileRolledTouch::RollAndDeliver(int16_t bonus, bool feedback) {
    bool hit = false;
    if (g_QRM != nullptr) {
        CDuskmantle::SProjectileHit roll;
        roll.m_nSourceId = m_nSourceId;
        roll.m_nTargetId = m_nTargetId;
        roll.m_nBonus = bonus;
        roll.m_bFeedback = feedback;
        int32_t critical = 0;
        hit = g_QRM->RollProjectileHit(roll, critical) == 1;
    }
    if (hit)
        DeliverEffects();
    else
        PlayFizzle(m_pArea, m_pos, 0);
}

void CMissileRolledTouch::Launch(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t targetX,
                                 int32_t targetY, int32_t, int32_t) {
    StoreLaunch(area, sourceId, targetId, targetX, targetY);
    RollAndDeliver(1, true);
    delete this;
}

void CMissileRolledStrike::Launch(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t targetX,
                                  int32_t targetY, int32_t, int32_t) {
    StoreLaunch(area, sourceId, targetId, targetX, targetY);
    // The specifier is reset and narrowed before the roll because RollAndDeliver hands out the
    // effects at once on a hit.
    m_excludeSpec = CObjectSpecifier();
    m_excludeSpec.m_general = kRefusedGeneral;
    RollAndDeliver(0, false);
    delete this;
}

void CMissileCreatureTouch::Launch(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t targetX,
                                   int32_t targetY, int32_t, int32_t) {
    StoreLaunch(area, sourceId, targetId, targetX, targetY);
    // A target that no longer exists gets neither effects nor a fizzle.
    if (CGameEntity* target = FindObjectById(targetId)) {
        CGameSprite* creature = LivingCreatureOf(target);
        // The general that the rolled strike excludes is accepted here, as is any living creature
        // with protagonist flags.
        if (creature != nullptr &&
            (creature->HasProtagonistFlags() || creature->m_objectSpecifier.m_general == CMissileRolledStrike::kRefusedGeneral))
            DeliverEffects();
        else
            PlayFizzleAt(*target);
    }
    delete this;
}

// Returns false just when the caster cannot speak. A missing line or sound is no failure: the
// caster still makes the gesture and the taunt goes on.
bool CMissileTaunt::Speak(CGameSprite& caster, int32_t reference) {
    int32_t ignored = -1;
    if (!caster.CanSpeak(false, ignored)) {
        PlayFizzleAt(caster);
        return false;
    }
    // Moves the projectile from the target point stored at launch to the caster.
    SetPosition(caster.m_pos.x, caster.m_pos.y);
    m_posZ = caster.m_posZ;
    if (reference != -1 && g_pVastelHollin != nullptr) {
        CStringFetchResult fetched;
        g_pVastelHollin->GetStringTable().Fetch(reference, fetched);
        if (fetched.m_sound.m_name.IsSet()) {
            CSoundSample& speech = caster.m_speechSound;
            speech.SetResource(fetched.m_sound.m_name);
            speech.SetChannel(caster.GetSoundChannel(), caster.m_pArea);
            // A caster outside any area has no place to sound from, so the speech plays without a
            // position.
            const bool started = caster.m_pArea != nullptr
                                     ? speech.PlayAt(caster.m_pos.x, caster.m_pos.y, caster.m_posZ, false)
                                     : speech.Play(false);
            if (started)
                caster.m_nSpeechTicks = std::min(speech.GetDurationMs() / kTauntMsPerSpeechTick, kTauntMaxSpeechTicks);
        }
    }
    // Picks one of three neighbouring sequences, starting at kFirstTauntSequence.
    caster.SetSequence(int16_t(kFirstTauntSequence + EngineRand() % 3));
    return true;
}

// Turns down the dead, one general, creatures whose animation refuses damage, those with a hit
// point guard and those holding a portrait slot.
bool CMissileTaunt::IsTauntable(CGameEntity& target) {
    CGameSprite* creature = LivingCreatureOf(&target);
    if (creature == nullptr || creature->m_objectSpecifier.m_general == CMissileRolledStrike::kRefusedGeneral)
        return false;
    CCreatureAnimation* animation = creature->m_animation.m_pAnimation.get();
    if (animation != nullptr && animation->RefusesDamage()) return false;
    if (creature->HasMinHitPointsGuard()) return false;
    const CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    // A slot of -1 means the creature has no portrait; without a game there are no slots to hold.
    return game == nullptr || game->GetPortraitSlotOfId(creature->m_id) == -1;
}

void CMissileTaunt::Launch(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t targetX, int32_t targetY,
                           int32_t, int32_t) {
    StoreLaunch(area, sourceId, targetId, targetX, targetY);
    CRandomStringList lines;
    lines.Load("MRTTAUNT");
    const int32_t reference = lines.PickRandom();
    // A source that is missing or no creature skips the speech and the taunt still proceeds,
    // whereas a caster who cannot speak ends it here.
    if (CGameSprite* caster = CreatureOf(FindObjectById(sourceId)); caster != nullptr && !Speak(*caster, reference)) {
        delete this;
        return;
    }
    CGameEntity* target = FindObjectById(targetId);
    if (target != nullptr) {
        if (IsTauntable(*target)) {
            // The cast is valid because IsTauntable has already found a creature behind this
            // object.
            auto* creature = static_cast<CGameSprite*>(target);
            creature->PlaySoundSetEntry(kTauntSoundSetEntry, 0, 0, 0);
            if (g_QRM != nullptr) g_QRM->SendHitTriggers(sourceId, targetId);
            DeliverEffects();
            if (g_QRM != nullptr) g_QRM->SendHitTriggers(sourceId, targetId);
        } else {
            PlayFizzleAt(*target);
        }
    }
    delete this;
}
