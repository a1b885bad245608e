// Opcodes 134, 211 and 212: stone, imprisonment and the release from it, and the stone's end (43,
// a class of the timed-damage-and-protection family, here for the stone's helpers). Each takes the
// creature out of play or brings it back, and tells the script world of it as a death.
#include <memory>

#include "animation/creature_animation.h"
#include "core/app/engine_mode.h"
#include "core/app/hollin.h"
#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "effects/effect_block.h"
#include "effects/opcodes/effect_death.h"
#include "effects/opcodes/effect_petrification_and_drain.h"
#include "effects/opcodes/effect_timed_damage_and_protection.h"
#include "effects/effect_list.h"
#include "effects/effect_services.h"
#include "effects/opcodes/hit_point_services.h"
#include "game/vel_game.h"
#include "messages/creature/message_action_queue.h"
#include "messages/creature/message_sprite_state.h"
#include "messages/world/message_set_variable.h"
#include "rules/creature_stats.h"
#include "rules/rule_book.h"
#include "rules/stat_lists.h"
#include "script/compiled_script.h"
#include "script/script_action.h"
#include "world/area/game_area.h"

namespace {

constexpr uint32_t kStateStone = 0x80;
constexpr uint8_t kGeneralStone = 6;
constexpr uint8_t kStoneColor = 72;
constexpr int16_t kSequenceStand = 7;
constexpr uint32_t kStoneRemovalDelay = 20;
constexpr uint32_t kFlagMultiplayerMember = 0x800;
constexpr uint32_t kFlagRemoveWhenGone = 0x2;
constexpr int kOpcodeImprison = 211;
constexpr uint16_t kOpcodePetrify = 134;
constexpr uint16_t kOpcodeStoneToFlesh = 43;
constexpr int kOpcodeMaze = 213;
constexpr int16_t kActionLeaveParty = 21;

// The death an effect hands on when a lost party does not end the game (kind 4), forced in.
void HandOnDeath(const CActiveEffect& effect, CGameSprite& target) {
    auto* death = new CEffectDeath();
    death->m_body.m_nParam2 = 4;
    death->m_body.m_nSourceX = effect.m_body.m_nSourceX;
    death->m_body.m_nSourceY = effect.m_body.m_nSourceY;
    death->m_nSourceId = effect.m_nSourceId;
    death->m_nOriginTargetId = effect.m_nOriginTargetId;
    target.AddEffect(death, CGameSprite::kTimedEffects, 1, 1);
}

bool LostPartyGoesOn() {
    const CVelGame* game = Game();
    return game != nullptr && game->m_bDeathSuppressed != 0;
}

bool IsFirstOfParty(const CGameSprite& target) {
    CVelGame* game = Game();
    return game != nullptr && game->GetPartyMemberId(0) == target.m_id;
}

bool IsLeader(const CGameSprite& target) {
    CVelGame* game = Game();
    return game != nullptr && game->GetLeaderId() == target.m_id;
}

bool InParty(const CGameSprite& target) {
    const CVelGame* game = Game();
    return game != nullptr && game->GetPortraitSlotOfId(target.m_id) != -1;
}

// The dialogue a creature leaving the party this way gets: its PDIALOG row, else "MULTIJ".
void SetPostDialogue(CGameSprite& target) {
    CVelGame* game = Game();
    if (game == nullptr) return;
    const CRuleBook& rules = game->GetRuleBook();
    const CTextString file = rules.GetPostDialogFile(CTextString(target.m_scriptName.c_str()));
    target.SetDialogName(file == rules.m_tabPDIALOG.GetDefault() ? CResourceName("MULTIJ") : CResourceName(file));
}

// A member put out of the party by stone or prison: no default script, kicked out in its locals.
void KickOut(CGameSprite& target) {
    target.SetScript(CGameSprite::kScriptDefault,
                     CCompiledScript::CCompiledScriptFromResource(CResourceName()).release());
    EffectSendMessage(
        new CMessageSetVariable(CTextString("KickedOut"), CTextString("LOCALS"), 1, 0, target.m_id, target.m_id));
}

// The other players' copies of a creature this machine controls take its stone, or its end, by
// the same apply.
void SendStoneToOthers(CGameSprite& target, uint8_t value) {
    if (g_pHollin != nullptr && g_pHollin->IsMultiplayer() && target.IsOwnedLocally())
        EffectSendMessage(new CMessageApplyStateEffect(value, target.m_id, target.m_id));
}

}  // namespace

int CEffectClearFlag80::ApplyEffect(CGameSprite* target) {
    m_bDone = 1;
    if (target == nullptr) return 1;
    if (LostPartyGoesOn()) {
        HandOnDeath(*this, *target);
        return 1;
    }
    if (!target->IsOwnedLocally()) target->m_bActiveMarker = 1;
    const bool stone = ((target->m_derivedStats->m_dwStateFlags | target->GetStoredStateFlags()) & kStateStone) != 0;
    if (!stone) return 1;
    SendStoneToOthers(*target, 0);
    target->m_bPartsChanged = 1;
    if (CCreatureAnimation* animation = target->m_animation.m_pAnimation.get())
        for (uint8_t range = 0; range < CGameSprite::kColorCount; ++range)
            animation->SetColorRange(range, target->m_colors[range]);
    target->m_derivedStats->m_dwStateFlags &= ~kStateStone;
    target->SetStoredStateFlags(target->GetStoredStateFlags() & ~kStateStone);
    target->RestoreGeneral();
    target->SetStoredHitPoints(1);
    target->SetSequence(kSequenceStand);
    target->ClearPath();
    RecordCreatureDeath(*target, m_nSourceId, true);
    return 1;
}

int CEffectPetrify::ApplyEffect(CGameSprite* target) {
    m_bDone = 1;
    if (target == nullptr) return 1;
    const bool mode3 = g_nEngineMode == 3;
    const bool member = InParty(*target);
    CVelGame* game = Game();
    // 2: a lost first member ends the game.
    // In a session only the host starts the game-over check.
    const bool session = g_pHollin != nullptr && g_pHollin->IsMultiplayer();
    if (IsFirstOfParty(*target) && game != nullptr && (session ? g_pHollin->IsHosting() : game->m_bCampaignSet == 0))
        game->OnPartyDeath();
    // 3
    SendStoneToOthers(*target, 1);
    // 4: counted as a death before the stone state keeps it from counting.
    if (!mode3) RecordCreatureDeath(*target, m_nSourceId, false);
    // 5
    target->m_derivedStats->m_dwStateFlags |= kStateStone;
    target->SetStoredStateFlags(target->GetStoredStateFlags() | kStateStone);
    target->SetStoredHitPoints(0);
    target->m_bActiveMarker = 0;
    // 6
    const bool local = target->IsOwnedLocally();
    if (local) {
        if (!mode3 && member && (target->GetStoredFlags() & kFlagMultiplayerMember) != 0)
            target->SetDialogName(CResourceName("MULTIJ"));
        CCreatureAnimation* animation = target->m_animation.m_pAnimation.get();
        if (animation != nullptr && animation->HasFalseColor()) {
            target->m_bColorsChanged = 1;
            for (uint8_t range = 0; range < CGameSprite::kColorCount; ++range) {
                auto* entry = new CColorOverride;
                entry->m_nRange = range;
                entry->m_nValue = kStoneColor;
                target->m_derivedStats->m_colorOverrides.AddTail(entry);
                animation->SetColorRange(range, kStoneColor);
            }
        }
    }
    // 7
    target->m_objectSpecifier.m_general = kGeneralStone;
    target->m_storedSpecifier.m_general = kGeneralStone;
    // 8
    if (!IsLeader(*target) || (game != nullptr && game->m_bCampaignSet != 0)) {
        KickOut(*target);
        if (member) {
            SetPostDialogue(*target);
            // Another machine's member leaves by its own action at the head of its queue.
            if (!mode3 && local)
                target->LeaveParty();
            else if (!mode3)
                EffectSendMessage(new CMessageInsertAction(CScriptAction(kActionLeaveParty), target->m_id, target->m_id));
        }
    }
    // 9
    if (!member && (target->GetStoredFlags() & kFlagRemoveWhenGone) != 0)
        target->m_removalTime = EffectGameTime() + kStoneRemovalDelay;
    // 10
    if (local && target->m_pArea != nullptr)
        EffectSendMessage(new CMessageSetSightViewer(0, target->m_id, target->m_id));
    // 11
    target->ClearAllActions(0);
    target->ClearPath();
    if (local) target->m_bUpdatePending = 1;
    return 0;
}

int CEffectImprison::ApplyEffect(CGameSprite* target) {
    if (target == nullptr) return 1;
    if (LostPartyGoesOn()) {
        m_bDone = 1;
        HandOnDeath(*this, *target);
        return 1;
    }
    RecordCreatureDeath(*target, m_nSourceId, false);
    if (IsFirstOfParty(*target)) Game()->OnPartyDeath();
    const bool leader = IsLeader(*target);
    if (leader || !InParty(*target)) {
        if (!leader) target->DropInventory(1, 0);
    } else {
        SetPostDialogue(*target);
        KickOut(*target);
        target->LeaveParty();
    }
    m_body.m_nFirstApply = 0;
    // The prisoner stays in the list: its removal by opcode 212 is the release.
    EffectSendMessage(new CMessageSetActiveOnMap(0, target->m_id, target->m_id));
    return 1;
}

int CEffectFreeFromPrison::ApplyEffect(CGameSprite* target) {
    m_bDone = 1;
    if (target == nullptr) return 1;
    // The area-limited release (parameter 2 not 0) answers with a further maze by the area's release
    // counters; areas keep no such counters, so every release frees at once.
    bool imprisoned = false;
    for (CEffectList* list : {&target->m_equippedEffects, &target->m_timedEffects})
        imprisoned = imprisoned || list->ContainsOpcode(kOpcodeImprison);
    if (imprisoned) RecordCreatureDeath(*target, m_nSourceId, true);
    for (CEffectList* list : {&target->m_equippedEffects, &target->m_timedEffects})
        for (int opcode : {kOpcodeImprison, kOpcodeMaze})
            list->RemoveMatching(target, opcode, HitPointNodeOf(*list, this), -1, CResourceName());
    EffectSendMessage(new CMessageSetActiveOnMap(1, target->m_id, target->m_id));
    return 1;
}

void CMessageApplyStateEffect::Run() {
    CGameSprite* creature = FindCreatureById(m_targetId);
    if (creature == nullptr) return;
    // Applied once here and never listed; the copy is not owned here, so nothing is sent back.
    CEffectBlock record;
    InitEffectRecord(record, m_nValue == 1 ? kOpcodePetrify : kOpcodeStoneToFlesh);
    const std::unique_ptr<CActiveEffect> effect(
        CActiveEffect::Create(record, creature->m_pos, m_sourceId, creature->m_pos, -1));
    if (effect != nullptr) effect->ApplyEffect(creature);
}
