// What effects do to doors, containers and regions: a few opcodes act on the spot, and the effect
// object never outlives the call.
#include <memory>

#include "animation/creature_animation.h"
#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "core/types/random.h"
#include "creature/game_sprite.h"
#include "rules/creature_stats.h"
#include "effects/active_effect.h"
#include "effects/effect_block.h"
#include "effects/effect_file_ref.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "messages/creature/message_action_queue.h"
#include "messages/creature/message_cast_spell.h"
#include "messages/display/message_display.h"
#include "messages/display/message_shake_screen.h"
#include "messages/message_router.h"
#include "messages/world/message_add_trigger.h"
#include "messages/world/message_area_effects.h"
#include "messages/world/message_container.h"
#include "messages/world/message_door.h"
#include "messages/world/message_play_sound.h"
#include "net/multiplayer_network.h"
#include "resources/objects/resource.h"
#include "rules/duskmantle.h"
#include "screens/world/screen_world.h"
#include "world/area/game_area.h"
#include "world/objects/area_object_effects.h"
#include "world/objects/game_container.h"
#include "world/objects/game_door.h"
#include "world/objects/game_trigger.h"
#include "world/objects/visuals/vef_object.h"

namespace {

enum class EAreaObjectKind { kDoor, kContainer, kRegion };

// The lock, trap and flash fields of one door, container or region, so that one switch serves
// all three.
struct SAreaObjectView {
    // Must match the object's real class, because the static_casts below rely on it; the three
    // AddEffect methods set the pair.
    EAreaObjectKind kind;
    CGameScriptedObject& object;
    // A reference into the object, like the two after it, so a write here changes the object at
    // once, and the view must not outlive the object.
    uint32_t& flags;
    int16_t& trapped;
    int16_t& detected;
    int16_t detection;
    uint32_t lockBit;
    // 0 for a container; FindTrap skips the test for that kind.
    uint32_t detectableBit;
    int32_t lockDifficulty;
    uint32_t lockpickString;
    const CResourceName* key;
};

void SendFlash(const SAreaObjectView& view, int16_t value) {
    switch (view.kind) {
    case EAreaObjectKind::kDoor: static_cast<CGameDoor&>(view.object).SetFlashTimer(value); break;
    case EAreaObjectKind::kContainer: static_cast<CGameContainer&>(view.object).SetFlashTimer(value); break;
    case EAreaObjectKind::kRegion: static_cast<CGameTrigger&>(view.object).SetFlashTimer(value); break;
    }
}

// Callers update flags and detected first, because the container and region messages take those
// values at this moment; a door is handed over as a pointer instead.
void SendObjectState(const SAreaObjectView& view) {
    const int32_t id = view.object.m_id;
    switch (view.kind) {
    case EAreaObjectKind::kDoor:
        SendToRouter(new CMessageDoorState(&static_cast<CGameDoor&>(view.object), id, id));
        break;
    case EAreaObjectKind::kContainer:
        SendToRouter(new CMessageContainerTrapState(view.flags, view.trapped, view.detected, id, id));
        break;
    case EAreaObjectKind::kRegion:
        SendToRouter(new CMessageRegionState(view.flags, view.trapped, view.detected, id, id));
        break;
    }
}

void SendObjectLine(const SAreaObjectView& view, int32_t text) {
    const int32_t id = view.object.m_id;
    SendToRouter(new CMessageDisplayStringRef(-1, text, 0, kAreaEffectTextColour, -1, id, id));
}

// The lock's own failure text, else the engine's.
int32_t LockpickText(const SAreaObjectView& view) {
    // Both 0 and 0xFFFFFFFF mean that the lock has no text of its own.
    return view.lockpickString != 0 && view.lockpickString != 0xFFFFFFFFu ? int32_t(view.lockpickString)
                                                                          : kTextMagicCannotUnlock;
}

// Settles the unpickable lock first, then a place that blocks unlocking magic, and clears the lock
// only after both. In the unpickable branch the view's flags are not written; the wanted value
// goes out in a message.
void Unlock(const SAreaObjectView& view, const CActiveEffect& effect) {
    const int32_t id = view.object.m_id;
    if (view.lockDifficulty == kUnpickableLock) {
        if (view.kind == EAreaObjectKind::kDoor) {
            SendObjectLine(view, LockpickText(view));
            SendToRouter(new CMessageSetLockFlags(view.flags, id, id));
        } else if (view.key->IsSet()) {
            SendObjectLine(view, LockpickText(view));
        } else {
            // A keyless container gives way; it says so only when it was not locked to begin with.
            if ((view.flags & view.lockBit) == 0) SendObjectLine(view, kTextUnlockedByMagic);
            SendToRouter(new CMessageSetLockFlags(view.flags & ~view.lockBit, id, id));
        }
        return;
    }
    CGameEntity* caster = FindObjectById(effect.m_nSourceId);
    // The block applies only in mode 3 and needs a caster to ask about; without one the unlocking
    // goes on. Returning from here leaves the lock bit as it was.
    if (g_nEngineMode == 3 && caster != nullptr && g_QRM != nullptr && g_QRM->IsUnlockMagicBlockedAt(*caster)) {
        auto* sound = new CMessagePlaySound(CResourceName("MAGIC02"), true, id, caster->m_id);
        SendToRouter(sound, true);
        if (CGameSprite* creature = CGameScriptedObject::AsCreature(caster))
            creature->ShowFeedback(kFeedbackUnlockBlocked, 0, 0, 0, 0, 0, CTextString());
        return;
    }
    // Cleared before the sends below, since a container's state message reads these flags.
    view.flags &= ~view.lockBit;
    if (g_nEngineMode == 3) {
        SendFlash(view, kUnlockFlash);
        SendObjectState(view);
    } else if (view.kind == EAreaObjectKind::kDoor) {
        // Outside mode 3 a door gets the open message with 1 instead of a state message; a
        // container has only its state to send.
        SendToRouter(new CMessageSetDoorOpen(1, id, id));
    } else {
        SendObjectState(view);
    }
}

// True when the trap was found by this call.
bool FindTrap(const SAreaObjectView& view, const CActiveEffect& effect) {
    if (view.trapped == 0) return false;
    if (view.kind == EAreaObjectKind::kRegion && static_cast<CGameTrigger&>(view.object).IsInert()) return false;
    // A trap already known flashes again but counts as not found, so the caller sends no state for
    // it.
    if (view.detected != 0) {
        SendFlash(view, kFoundTrapFlash);
        return false;
    }
    // A trap with a detection value of 99 can still be found here, one with 100 or more cannot.
    if (view.detection >= 100) return false;
    if (view.kind != EAreaObjectKind::kContainer && (view.flags & view.detectableBit) == 0) return false;
    const int32_t id = view.object.m_id;
    // The trigger needs a caster to name and to send to; without one the trap is still marked as
    // found.
    if (CGameEntity* caster = FindObjectById(effect.m_nSourceId))
        SendToRouter(new CMessageAddTrigger(CScriptTrigger(kTriggerTrapFound, caster->GetObjectSpecifier(), 0),
                                            caster->m_id, id));
    // Set before SendObjectState below, so the message carries the trap as detected, and a second
    // call takes the flash-only path.
    view.detected = 1;
    CVelGame* game = Game();
    if (game != nullptr && (game->m_options.m_nEffectTextLevel & kTrapMessageOption) != 0)
        SendObjectLine(view, kTextTrapFound);
    if (game != nullptr && (game->m_options.m_nAutoPauseState & kPauseOnTrapFound) != 0) {
        CScreenWorld* world = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineWorld() : nullptr;
        // The pause is noted only while a session is active or the world screen is the active
        // engine; otherwise the found trap still counts and flashes.
        if (world != nullptr && (IsApplicationSessionActive() || g_pHollin->GetActiveEngine() == world)) {
            world->m_nAutoPauseId = id;
            world->m_nAutoPauseStrref = kTextTrapFoundPause;
            world->m_nAutoPauseValueA = 0;
            world->m_nAutoPauseValueB = -1;
        }
    }
    SendObjectState(view);
    SendFlash(view, kFoundTrapFlash);
    return true;
}

// Builds the creature in steps, several of which can end the call early. Until the release near
// the end the unsummon effect belongs to the unique_ptr, so those returns free it, while a
// creature that cannot enter the area has to be removed explicitly.
void Summon(CGameScriptedObject& summoner, const CActiveEffect& effect) {
    CVelGame* game = Game();
    CGameArea* area = summoner.m_pArea;
    if (game == nullptr || area == nullptr) return;
    // 1: the unsummon effect, made first so that a refused creature frees it too.
    CEffectBlock record;
    InitEffectRecord(record, kOpcodeUnsummon);
    record.m_nParam1 = 1;
    record.m_nTiming = kTimingAbsoluteEnd;
    // The summoning effect's duration is read as an end time and turned into a remaining length:
    // an end of 1500 at game time 900 leaves 600, and 600 / 15 = 40.
    record.m_nDuration = int32_t((uint32_t(effect.m_body.m_nDuration) - game->GetGameTime()) / 15u);
    std::unique_ptr<CActiveEffect> unsummon(
        CActiveEffect::Create(std::move(record), CActiveEffect::kNoPoint, -1, CActiveEffect::kNoPoint, -1));
    // 2
    CCreatureFileRef file;
    file.SetName(effect.m_body.m_resource);
    const uint8_t* bytes = file.GetData();
    if (bytes == nullptr) return;
    const std::string source = std::string(effect.m_body.m_resource.GetText().c_str());
    CGameSprite* creature = CGameSprite::Create(std::span<const uint8_t>(bytes, size_t(file.GetDataSize())), 0,
                                                CGameSprite::kNeverRemoved, 0, 0, 0xFFFFFF, -1, -1, 0, 1, source);
    if (creature == nullptr) return;
    creature->SetResRef(effect.m_body.m_resource);
    // 3
    CCreatureAnimation* animation = creature->m_animation.m_pAnimation.get();
    const CPosition target{effect.m_body.m_nTargetX, effect.m_body.m_nTargetY};
    CPosition cell;
    // Search cells are 16 by 12 world units: target (330, 250) becomes cell (20, 20), and if that
    // is the open cell chosen, the creature goes to (320, 240). Without an animation a personal
    // space of 3 is assumed.
    area->m_cSearchMap.GetNearestOpenCell(cell, CPosition{target.x / 16, target.y / 12}, summoner.GetTerrainTable(),
                                          animation != nullptr ? animation->GetPersonalSpace() : 3, -1);
    const bool dead = (creature->GetActiveStats().m_dwStateFlags & CGameSprite::kStateDead) != 0;
    // Layer 1 stays for a creature without an animation and for a dead one whose animation can lie
    // down; others take the animation's own list.
    uint8_t layer = 1;
    if (animation != nullptr && !(dead && animation->CanLieDown())) layer = uint8_t(animation->GetListType());
    if (!creature->AddToArea(area, CPosition{cell.x * 16, cell.y * 12}, 0, layer)) {
        creature->RemoveAndDelete();
        return;
    }
    // 4
    if (effect.m_body.m_resource2.IsSet())
        PlayVisualEffect(CTextString(effect.m_body.m_resource2.GetText()), area, target, -1, CActiveEffect::kNoPoint, 0,
                         false, 0);
    // 5
    int allegiance = -1;
    // -1 leaves the creature's own allegiance: 0, 1 and 3 give 255, 5 gives 4, and other values
    // change nothing.
    switch (effect.m_body.m_nParam2) {
    case 0: case 1: case 3: allegiance = 255; break;
    case 5: allegiance = 4; break;
    default: break;
    }
    if (allegiance >= 0) {
        creature->m_objectSpecifier.m_EA = uint8_t(allegiance);
        creature->m_secondSpecifier.m_EA = uint8_t(allegiance);
        creature->m_storedSpecifier.m_EA = uint8_t(allegiance);
    }
    // 6: a permanent summoning is never sent back.
    if (effect.m_body.m_nTiming != 1) creature->AddEffect(unsummon.release(), 1, 1, 1);
    // 7
    creature->SetSequence(1);
    // The mask keeps the direction in 0 to 15: a random value of 20480 shifted by 11 gives 10.
    creature->SetDirection(int16_t((EngineRand() >> 11) & 15));
}

// A nonzero second parameter sends the cast to the caster as a spell message; zero queues a script
// action on it instead. Either way a missing caster means that nothing is sent.
void CastSpellOrder(CGameScriptedObject& object, const CActiveEffect& effect, bool atPoint) {
    CGameEntity* caster = FindObjectById(effect.m_nSourceId);
    if (effect.m_body.m_nParam2 != 0) {
        // The caster casts at this object itself. The object's own cast at a point has not been
        // written yet, so the point form does nothing but delete the effect.
        if (!atPoint && caster != nullptr)
            SendToRouter(new CMessageCastSpellAtObject(effect.m_body.m_resource, object.m_id, caster->m_id,
                                                       caster->m_id));
        return;
    }
    if (caster == nullptr) return;
    // The first parameter travels with the action, and the target filled in below is a point or an
    // object specifier to match the chosen action.
    CScriptAction action(atPoint ? kActionForceSpellAtPoint : kActionForceSpell, effect.m_body.m_nParam1);
    action.m_text1 = CTextString(effect.m_body.m_resource.GetText());
    if (atPoint)
        action.m_point = CPosition{effect.m_body.m_nTargetX, effect.m_body.m_nTargetY};
    else
        action.m_targetSpecifier = object.GetObjectSpecifier();
    SendToRouter(new CMessageQueueAction(action, object.m_id, caster->m_id));
}

// Acts through a second effect built from the named file, and only when the first parameter is 0.
// Source, origin, points, duration and timing come from the outer effect, so the inner one works
// for the same caster and the same span; what is not copied stays as the file gave it.
void ApplyEffectFile(CGameScriptedObject& object, const CActiveEffect& effect, int list, int checkMode, int refresh) {
    if (effect.m_body.m_nParam1 != 0) return;
    CEffectFileRef file(effect.m_body.m_resource);
    CActiveEffect* inner = file.CreateEffect();
    if (inner == nullptr) return;
    inner->m_body.m_nSourceX = effect.m_body.m_nSourceX;
    inner->m_body.m_nSourceY = effect.m_body.m_nSourceY;
    inner->m_nSourceId = effect.m_nSourceId;
    inner->m_nOriginTargetId = effect.m_nOriginTargetId;
    inner->m_body.m_nTargetX = effect.m_body.m_nTargetX;
    inner->m_body.m_nTargetY = effect.m_body.m_nTargetY;
    inner->m_body.m_nDuration = effect.m_body.m_nDuration;
    inner->m_body.m_nTiming = effect.m_body.m_nTiming;
    object.AddEffect(inner, list, checkMode, refresh);
}

// Opcodes without a case have no effect on these objects.
void ApplyToAreaObject(const SAreaObjectView& view, std::unique_ptr<CActiveEffect> effect, int list, int checkMode,
                       int refresh) {
    CGameScriptedObject& object = view.object;
    switch (effect->m_body.m_nOpcode) {
    case kOpcodeSummonCreature: Summon(object, *effect); break;
    case kOpcodeSummonFromTable: effect->SummonAtObject(object); break;
    case kOpcodeUnlock:
        if (view.kind != EAreaObjectKind::kRegion) Unlock(view, *effect);
        break;
    case kOpcodeCastSpell: CastSpellOrder(object, *effect, false); break;
    case kOpcodeCastSpellAtPoint: CastSpellOrder(object, *effect, true); break;
    case kOpcodeFindTraps:
        // A door or container tells the others of its found trap once more.
        if (FindTrap(view, *effect) && view.kind != EAreaObjectKind::kRegion) SendObjectState(view);
        break;
    case kOpcodeApplyEffectFile: ApplyEffectFile(object, *effect, list, checkMode, refresh); break;
    case kOpcodeShakeView:
        if (view.kind == EAreaObjectKind::kRegion) {
            const int32_t param1 = effect->m_body.m_nParam1;
            // The low byte is a signed strength for both axes, and a second parameter of 1 flips
            // y: a first parameter of 5 then gives x 5 and y -5, while 0xFD stands for -3. A
            // duration of 4 is sent as 60.
            const int8_t x = int8_t(param1 & 0xFF);
            const int8_t y = effect->m_body.m_nParam2 == 1 ? int8_t(-int8_t(param1)) : int8_t(param1);
            SendToRouter(new CMessageShakeScreen(int16_t(effect->m_body.m_nDuration * 15), x, y, 1, object.m_id,
                                                 object.m_id));
        }
        break;
    case kOpcodeRemoveAreaEffects:
        // Without an area there is no name to send, so the request is dropped.
        if (object.m_pArea != nullptr)
            SendToRouter(new CMessageRemoveAreaEffects(object.m_pArea->m_resName, effect->m_body.m_resource,
                                                       object.m_id, object.m_id));
        break;
    default: break;
    }
}

}  // namespace

void CGameDoor::AddEffect(CActiveEffect* effect, int list, int checkMode, int refresh) {
    // Ownership is taken at once, so each path out of here frees the effect.
    std::unique_ptr<CActiveEffect> owned(effect);
    if (!owned) return;
    ApplyToAreaObject({EAreaObjectKind::kDoor, *this, m_dwFlags, m_nTrapped, m_nTrapDetected, m_nTrapDetection,
                       kFlagLocked, kFlagTrapDetectable, int32_t(m_nLockDifficulty), m_nLockpickString, &m_key},
                      std::move(owned), list, checkMode, refresh);
}

void CGameContainer::AddEffect(CActiveEffect* effect, int list, int checkMode, int refresh) {
    std::unique_ptr<CActiveEffect> owned(effect);
    if (!owned) return;
    ApplyToAreaObject({EAreaObjectKind::kContainer, *this, m_dwFlags, m_nTrapped, m_nTrapDetected, m_nTrapDetection,
                       kFlagLocked, 0, m_nLockDifficulty, m_nLockpickString, &m_key},
                      std::move(owned), list, checkMode, refresh);
}

void CGameTrigger::AddEffect(CActiveEffect* effect, int list, int checkMode, int refresh) {
    std::unique_ptr<CActiveEffect> owned(effect);
    if (!owned) return;
    // A region has no lock, so its lock bit, difficulty and lockpick text are 0; the dispatcher
    // skips unlocking for regions and does not read them.
    ApplyToAreaObject({EAreaObjectKind::kRegion, *this, m_dwFlags, m_nTrapped, m_nTrapDetected, m_nTrapDetection, 0,
                       kFlagTrapDetectable, 0, 0, &m_key},
                      std::move(owned), list, checkMode, refresh);
}
