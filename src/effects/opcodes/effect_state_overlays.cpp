// Opcodes 153-158: the sanctuary, entangle, minor globe, shield, web and grease overlays. Each
// re-asserts its statistic on every pass and shows either the creature's own overlay of its kind or
// the effect's resource following the creature; the refresh turns the overlay off once the
// statistic is 0. Opcode 159 keeps the image count, 175 and 185 hold creatures of a kind, 218 lays
// stone skins. Opcodes 136, 160-164 and 224 are cures: they clear a state and remove its causes.
// Opcodes 138 and 139 play a sequence or show a line once on a living creature.
#include <algorithm>
#include <cstdint>

#include "animation/creature_animation.h"
#include "core/types/random.h"
#include "creature/drawing/name_colour_table.h"
#include "creature/game_sprite.h"
#include "effects/opcodes/effect_identity.h"
#include "effects/opcodes/effect_state_overlays.h"
#include "effects/effect_rules.h"
#include "effects/effect_services.h"
#include "messages/creature/message_sprite_state.h"
#include "messages/display/message_display.h"
#include "rules/creature_stats.h"
#include "rules/stat_lists.h"

namespace {

enum : uint8_t {
    kOverlayEntangle = 1,
    kOverlayImages = 3,
    kOverlaySanctuary = 4,
    kOverlayMinorGlobe = 5,
    kOverlayShield = 6,
    kOverlayWeb = 7,
    kOverlayGrease = 8
};
constexpr int32_t kStatEntangle = 62, kStatSanctuary = 63, kStatMinorGlobe = 64, kStatShield = 65, kStatGrease = 66,
                  kStatWeb = 67;
constexpr int32_t kStatHeld = 58;
constexpr int32_t kStatIntoxication = 31;
constexpr int32_t kStatStoneSkins = 88;
constexpr uint32_t kStateHeld = 0x20;
constexpr uint32_t kOverlayDeadBit = 0x800;
constexpr uint32_t kStateImagesShown = 0x40000000;
constexpr uint32_t kEffectTextShown = 0x08;
constexpr uint32_t kShowStringColour = 0xBED7D7;
// The stored colour byte whose entry of the name-colour table names the speaker (the major colour).
constexpr int kSpeakerColourByte = 2;
constexpr int32_t kIconHeld = 13;
constexpr int32_t kIconStoneSkin = 80;
constexpr uint8_t kStoneColour = 72;
constexpr uint8_t kTintKind = 1;
constexpr uint32_t kSanctuaryShown = 0xFFBD63, kSanctuaryKept = 0xA57200;

bool StoredDead(const CGameSprite& target) { return (target.GetStoredStateFlags() & kOverlayDeadBit) != 0; }
bool PreviousDead(const CGameSprite& target) {
    return target.m_tempStats != nullptr && (target.m_tempStats->m_dwStateFlags & kOverlayDeadBit) != 0;
}
CCreatureAnimation* OverlayAnimationOf(CGameSprite& target) { return target.m_animation.m_pAnimation.get(); }

int Consumed(CActiveEffect& effect) {
    effect.m_bDone = 1;
    return 1;
}

// The grey of stone on the seven colour ranges, for an animation coloured through ranges.
void PaintStone(CGameSprite& target) {
    CCreatureAnimation* animation = OverlayAnimationOf(target);
    if (animation == nullptr || !animation->HasFalseColor()) return;
    target.m_bColorsChanged = 1;
    for (uint8_t range = 0; range < CGameSprite::kColorCount; ++range) {
        target.m_derivedStats->m_colorOverrides.AddTail(new CColorOverride{range, kStoneColour});
        animation->SetColorRange(range, kStoneColour);
    }
}

// The first parameter plus one roll per die of 1 + (rand x sides) / 32768, summed in 64 bits and
// held to 32: a file's dice never wrap the count.
int32_t AddSkinDice(const CEffectBody& body) {
    int64_t sum = body.m_nParam1;
    for (int32_t die = 0; die < body.m_nDiceCount; ++die) {
        sum += 1 + int64_t(EngineRand() & 0x7FFF) * body.m_nDiceSides / 32768;
        if (sum >= INT32_MAX || sum <= INT32_MIN) break;
    }
    return int32_t(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}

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

int CEffectSanctuary::ApplyEffect(CGameSprite* target) {
    if (target == nullptr) return 1;
    target->m_derivedStats->SetStat(kStatSanctuary, 1);
    if (m_body.m_nParam2 != 0) {
        if (m_body.m_resource.IsSet()) target->AttachVisualEffect(m_body.m_resource);
        return 1;
    }
    // The bright tint shows at once; the darker one is what the rebuilt parts keep.
    target->m_bPartsChanged = 1;
    CCreatureAnimation* animation = OverlayAnimationOf(*target);
    for (const uint8_t range : kAllColorRanges) {
        if (animation != nullptr) animation->SetColorEffect(kTintKind, range, kSanctuaryShown, 1);
        target->m_derivedStats->m_colorEffects.Add(new CColorEffectRecord{kTintKind, range, kSanctuaryKept, 1});
    }
    if (target->m_aStateMarkers[kOverlaySanctuary] == 0) SendOverlay(*target, kOverlaySanctuary, 1);
    return 1;
}

int CEffectPlaySequence::ApplyEffect(CGameSprite* target) {
    if (target == nullptr || PreviousDead(*target)) return 1;
    target->SetSequence(int16_t(uint8_t(m_body.m_nParam2)));
    return Consumed(*this);
}

int CEffectShowString::ApplyEffect(CGameSprite* target) {
    if (target == nullptr || PreviousDead(*target)) return 1;
    if (m_body.m_nParam1 != -1 && (EffectTextLevel() & kEffectTextShown) != 0 && target->m_bIsClone == 0) {
        const uint32_t nameColour = kNameColourTable[target->m_storedStats.m_colors[kSpeakerColourByte]];
        EffectSendMessage(new CMessageDisplayStringRef(target->GetNameStrRef(), m_body.m_nParam1, nameColour,
                                                       kShowStringColour, -1, target->m_id, target->m_id));
    }
    return Consumed(*this);
}

int CEffectImageCount::ApplyEffect(CGameSprite* target) {
    if (target == nullptr) return 1;
    if (StoredDead(*target)) return Consumed(*this);
    target->m_derivedStats->m_dwStateFlags |= kStateImagesShown;
    if (int32_t(target->m_nMirrorImages) != m_body.m_nParam1)
        SendOverlay(*target, kOverlayImages, uint8_t(m_body.m_nParam1));
    // The effect lives while images remain: the hits they take lower its first parameter.
    return m_body.m_nParam1 == 0 ? Consumed(*this) : 1;
}

int CEffectRemoveSanctuary::ApplyEffect(CGameSprite* target) {
    m_bDone = 1;
    if (target == nullptr) return 1;
    EffectRemoveFromBothLists(*target, *this, 153);
    target->m_derivedStats->SetStat(kStatSanctuary, 0);
    return 1;
}

int CEffectFreeAction::ApplyEffect(CGameSprite* target) {
    m_bDone = 1;
    CCreatureAnimation* animation = target != nullptr ? OverlayAnimationOf(*target) : nullptr;
    if (animation == nullptr || animation->GetCurrentMoveScale() >= animation->GetMoveScale()) return 1;
    animation->ResetMoveScale();
    EffectRemoveFromBothLists(*target, *this, 126, 1, true);
    return 1;
}

int CEffectRemoveIntoxication::ApplyEffect(CGameSprite* target) {
    m_bDone = 1;
    if (target == nullptr) return 1;
    target->m_derivedStats->SetStat(kStatIntoxication, 0);
    target->SetStoredStat(kStatIntoxication, 0);
    EffectRemoveFromBothLists(*target, *this, 94, -1, true);
    return 1;
}

int CEffectHoldIfMatch::ApplyEffect(CGameSprite* target) {
    if (target == nullptr || StoredDead(*target) || !EffectIdentityMatches(*this, *target, false)) return 1;
    target->m_derivedStats->SetStat(kStatHeld, 1);
    target->m_derivedStats->m_dwStateFlags |= kStateHeld;
    target->GetStateIconCell(kIconHeld);
    return 1;
}

int CEffectStoneSkin::ApplyEffect(CGameSprite* target) {
    if (target == nullptr) return 1;
    if (StoredDead(*target)) return Consumed(*this);
    if (EffectTakeFirstApply(*this)) m_body.m_nParam1 = AddSkinDice(m_body);
    target->m_derivedStats->SetStat(kStatStoneSkins, m_body.m_nParam1);
    if (m_body.m_nParam1 == 0) return Consumed(*this);
    target->GetStateIconCell(m_body.m_nSpecial != 0 ? m_body.m_nSpecial : kIconStoneSkin);
    PaintStone(*target);
    return 1;
}

int CEffectRestoration::ApplyEffect(CGameSprite* target) {
    m_bDone = 1;
    if (target == nullptr) return 1;
    EffectRemoveFromBothLists(*target, *this, 216);
    m_bRerun = 1;
    return 1;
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
