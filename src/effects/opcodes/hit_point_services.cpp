/*
 * Supplies the steps that surround a change of hit points: showing a gain, sending sounds,
 * clearing timed effects and timers, resetting equipment and picking a death kind from the damage.
 * A gain passes the world screen and player character tests before its text goes over the creature
 * and, if asked, into the message box. The helpers keep no state of their own, but several read
 * the global application object or the engine mode, and mode 3 changes what they do.
 */
#include "effects/opcodes/hit_point_services.h"

#include <algorithm>
#include <cstdio>

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "core/types/rectangle.h"
#include "creature/state/creature_inventory.h"
#include "creature/game_sprite.h"
#include "effects/active_effect.h"
#include "effects/effect_block.h"
#include "effects/effect_list.h"
#include "game/vel_game.h"
#include "messages/display/message_dialogue.h"
#include "messages/message_router.h"
#include "rules/creature_stats.h"
#include "rules/rule_book.h"
#include "screens/world/screen_world.h"
#include "script/object_specifier.h"
#include "world/area/game_area.h"
#include "world/objects/overhead_text.h"

namespace {

constexpr int32_t kTextTicks = 52;
constexpr uint32_t kTextFlags = 7;
constexpr uint32_t kGainColour = 0x00FA00;
constexpr int32_t kGainString = 28895;

}  // namespace

// Takes over the message: the router receives it, or it is deleted here when there is no
// application. Callers pass a heap object and must not touch it afterwards.
void HitPointSend(CEngineMessage* message) {
    if (g_pVastelHollin != nullptr)
        g_pVastelHollin->GetMessageRouter().SendMessage(message, false);
    else
        delete message;
}

bool HitPointWorldScreenActive() {
    // The null test on the world screen matters, since a missing world and a missing active engine
    // would otherwise compare equal.
    return g_pVastelHollin != nullptr && g_pVastelHollin->GetEngineWorld() != nullptr &&
           static_cast<CWarp*>(g_pVastelHollin->GetEngineWorld()) == g_pVastelHollin->GetActiveEngine();
}

bool HitPointOutOfNormalPlay() {
    const CVelGame* game = Game();
    // A running death countdown answers true by itself, before the world screen is looked at.
    if (game != nullptr && game->m_nDeathCountdown > 0) return true;
    const CScreenWorld* world = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineWorld() : nullptr;
    return world != nullptr && world->IsWorldModeOn();
}

void HitPointSoundSet(CGameSprite& creature, int kind) {
    HitPointSend(new CMessagePlaySoundSetEntry(uint8_t(kind), 0, 0, -1, creature.m_id, creature.m_id));
}

void HitPointOverheadText(CGameSprite& creature, const char* text, uint32_t colour, int32_t kind) {
    // Tested before the allocation, so a creature without an area leaves no text object behind.
    if (creature.m_pArea == nullptr) return;
    auto* line = new COverheadText(CTextString(text), -1, -1, creature.m_id, colour, kTextFlags, kind);
    line->SetExpiry(kTextTicks);
    creature.m_pArea->AddOverheadText(line, false, true);
}

void HitPointShowGain(CGameSprite& creature, int32_t gain, bool messageBox) {
    // The screen test also guarantees that the application and world screen used for the message
    // box below exist.
    if (gain <= 0 || !HitPointWorldScreenActive()) return;
    if (creature.GetObjectSpecifier().m_EA != CObjectSpecifier::kEAPlayerCharacter) return;
    char line[256];
    std::snprintf(line, sizeof line, "%s %d", FetchString(kGainString).c_str(), int(gain));
    HitPointOverheadText(creature, line, kGainColour, 0);
    if (!messageBox) return;
    char named[512];
    std::snprintf(named, sizeof named, "%s: %s", creature.GetName().c_str(), line);
    g_pVastelHollin->GetEngineWorld()->DisplayText(CTextString(), CTextString(named), -1);
}

CPointerList::Position HitPointNodeOf(const CEffectList& list, const CActiveEffect* effect) {
    for (CPointerList::Position p = list.GetHeadPosition(); p;) {
        // GetNext moves p on, so the position is kept first; an effect that is not listed gives a
        // null position.
        const CPointerList::Position at = p;
        if (list.GetNext(p) == effect) return at;
    }
    return nullptr;
}

void HitPointClearTimedEffects(CGameSprite& target, const CActiveEffect* running) {
    CEffectList& list = target.m_timedEffects;
    list.RemoveAllButTiming9(&target, HitPointNodeOf(list, running));
}

void HitPointEndTimers(CGameSprite& target, bool alsoMode3Kinds) {
    // Kinds 10, 9, 8 and 12 end only when asked for and in mode 3; kinds 3 and 4 end on every
    // call.
    if (alsoMode3Kinds && g_nEngineMode == 3)
        for (int kind : {10, 9, 8, 12}) target.m_effectTimers.EndTimersOfKind(kind);
    target.m_effectTimers.EndTimersOfKind(3);
    target.m_effectTimers.EndTimersOfKind(4);
}

void HitPointReequip(CGameSprite& target) {
    if (g_nEngineMode == 3) return;
    target.UpdateEquippedAppearance(false);
    // Without a rule book only the destruction of override weapons is skipped; both appearance
    // updates around it still run.
    if (const CRuleBook* rules = GetActiveRuleBook())
        for (int i = 0; i < rules->GetItemSlotCount(CCreatureInventory::kGroupOverrideWeapons); ++i)
            target.DestroyItemInSlot(rules->GetItemSlot(CCreatureInventory::kGroupOverrideWeapons, i), false);
    target.UpdateEquippedAppearance(true);
}

// Saturates instead of wrapping: 40000 becomes 32767, where a bare cast would give -25536.
int16_t HitPointClamp16(int64_t value) { return int16_t(std::clamp<int64_t>(value, -32768, 32767)); }

CEffectBlock EffectDefaultRecord(uint16_t opcode) {
    CEffectBlock record;
    InitEffectRecord(record, opcode);
    return record;
}

// Matches the whole damage value, so a combination of kinds falls to the default 0, while a value
// of zero counts as crushing. Outside mode 3 the hit points decide for most kinds: fire at -5
// gives 4 and at -6 gives 1, and slashing at -8 gives 4 and at -9 gives 8.
int32_t DamageDeathKind(uint32_t damageKind, int32_t hp) {
    constexpr uint32_t kCrushing = 0x0, kAcid = 0x10000, kCold = 0x20000, kElectricity = 0x40000,
                       kFire = 0x80000, kPiercing = 0x100000, kPoison = 0x200000, kMagic = 0x400000,
                       kMissile = 0x800000, kSlashing = 0x1000000, kMagicFire = 0x2000000,
                       kMagicCold = 0x4000000, kStunning = 0x8000000;
    switch (damageKind) {
    case kPoison:
    case kMagic:
    case kMissile: return 4;
    case kElectricity: return g_nEngineMode == 3 || hp >= -5 ? 4 : 0x100;
    case kAcid: return g_nEngineMode == 3 || hp >= -5 ? 4 : 0;
    case kCold:
    case kMagicCold: return g_nEngineMode == 3 || hp >= -5 ? 4 : 0x20;
    case kFire:
    case kMagicFire: return g_nEngineMode == 3 || hp >= -5 ? 4 : 1;
    case kCrushing:
    case kPiercing:
    case kSlashing: return g_nEngineMode == 3 || hp >= -8 ? 4 : 8;
    // Stunning ignores the hit points; only the mode matters.
    case kStunning: return g_nEngineMode == 3 ? 4 : 0;
    default: return 0;
    }
}

CActiveEffect* DamageMakeStunSleep(const CGameSprite& target, const CPosition& targetPoint) {
    CEffectBlock sleep = EffectDefaultRecord(39);
    sleep.m_nTiming = 0;
    // Grows with the depth below zero: stored hit points of 0 give 1 and -4 give 5. The effect is
    // only created here; adding it to the target is left to the caller.
    sleep.m_nDuration = 1 - int32_t(target.GetStoredHitPoints());
    return CActiveEffect::Create(sleep, target.m_pos, target.m_id, targetPoint, -1);
}
