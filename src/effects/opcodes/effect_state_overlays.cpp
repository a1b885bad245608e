// Opcodes 154-158: the entangle, minor globe, shield, web and grease overlays. Each re-asserts its
// statistic on every pass and shows either the creature's own overlay of its kind or the effect's
// resource following the creature; the refresh turns the overlay off once the statistic is 0.
// Opcodes 136, 161 and 162: the cures of invisibility, panic and helplessness.
#include "creature/game_sprite.h"
#include "effects/opcodes/effect_state_overlays.h"
#include "effects/effect_rules.h"
#include "effects/effect_services.h"
#include "messages/creature/message_sprite_state.h"
#include "rules/creature_stats.h"

namespace {

enum : uint8_t { kOverlayEntangle = 1, kOverlayMinorGlobe = 5, kOverlayShield = 6, kOverlayWeb = 7, kOverlayGrease = 8 };
constexpr int32_t kStatEntangle = 62, kStatMinorGlobe = 64, kStatShield = 65, kStatGrease = 66, kStatWeb = 67;
constexpr int32_t kStatHeld = 58;
constexpr uint32_t kStateHeld = 0x20;

void SendOverlay(CGameSprite& target, uint8_t kind, uint8_t value) {
    EffectSendMessage(new CMessageSpriteStateChange(kind, value, target.m_id, target.m_id));
}

// The creature's own overlay switched on when it is off, or the effect's resource attached.
int OverlayStep(CActiveEffect& effect, CGameSprite& target, uint8_t kind) {
    if (effect.m_body.m_nParam2 == 0) {
        if (target.m_aStateMarkers[kind] == 0) SendOverlay(target, kind, 1);
    } else if (effect.m_body.m_resource.IsSet()) {
        target.AttachVisualEffect(effect.m_body.m_resource);
    }
    return 1;
}

}  // namespace

int CEffectEntangleOverlay::ApplyEffect(CGameSprite* target) {
    if (target == nullptr) return 1;
    target->m_derivedStats->SetStat(kStatGrease, 0);
    SendOverlay(*target, kOverlayGrease, 0);
    target->m_derivedStats->SetStat(kStatEntangle, 1);
    return OverlayStep(*this, *target, kOverlayEntangle);
}

int CEffectMinorGlobeOverlay::ApplyEffect(CGameSprite* target) {
    if (target == nullptr) return 1;
    target->m_derivedStats->SetStat(kStatMinorGlobe, 1);
    return OverlayStep(*this, *target, kOverlayMinorGlobe);
}

int CEffectShieldOverlay::ApplyEffect(CGameSprite* target) {
    if (target == nullptr) return 1;
    if (target->IsDead()) {
        m_bDone = 1;
        return 1;
    }
    target->m_derivedStats->SetStat(kStatShield, 1);
    return OverlayStep(*this, *target, kOverlayShield);
}

int CEffectWebOverlay::ApplyEffect(CGameSprite* target) {
    if (target == nullptr) return 1;
    target->m_derivedStats->SetStat(kStatWeb, 1);
    target->m_derivedStats->SetStat(kStatHeld, 1);
    target->m_derivedStats->m_dwStateFlags |= kStateHeld;
    return OverlayStep(*this, *target, kOverlayWeb);
}

int CEffectGreaseOverlay::ApplyEffect(CGameSprite* target) {
    if (target == nullptr) return 1;
    target->m_derivedStats->SetStat(kStatEntangle, 0);
    SendOverlay(*target, kOverlayEntangle, 0);
    target->m_derivedStats->SetStat(kStatGrease, 1);
    return OverlayStep(*this, *target, kOverlayGrease);
}

int CEffectRemoveInvisibility::ApplyEffect(CGameSprite* target) {
    m_bDone = 1;
    if (target == nullptr) return 1;
    EffectClearStateFlags(*target, 0x10);
    // Only the plain invisibility ends: its improved form (mode 1) stays.
    EffectRemoveFromBothLists(*target, *this, 20, 0);
    return 1;
}

int CEffectRemovePanic::ApplyEffect(CGameSprite* target) {
    m_bDone = 1;
    if (target == nullptr) return 1;
    EffectClearStateFlags(*target, 0x4);
    EffectRemoveFromBothLists(*target, *this, 24, -1, true);
    EffectRemoveFromBothLists(*target, *this, 142, 36, true);
    return 1;
}

int CEffectRemoveHold::ApplyEffect(CGameSprite* target) {
    m_bDone = 1;
    if (target == nullptr) return 1;
    target->m_derivedStats->SetStat(kStatHeld, 0);
    for (const int opcode : {109, 175}) EffectRemoveFromBothLists(*target, *this, opcode, -1, true);
    EffectRemoveFromBothLists(*target, *this, 142, 13, true);
    return 1;
}
