// The actions that change a creature through its owner: its specifier bytes, death, damage, hit
// points, statistics and the effects scripts give it. Every change to a creature other than the
// actor goes out as a message from the actor, so that the machine owning the creature applies it.
#include <algorithm>
#include <cstdio>

#include "core/app/vastel_hollin.h"
#include "core/types/limited_change.h"
#include "core/types/random.h"
#include "creature/game_sprite.h"
#include "effects/active_effect.h"
#include "effects/effect_block.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "messages/creature/message_add_effect.h"
#include "messages/creature/message_creature_changes.h"
#include "messages/creature/message_sprite_update.h"
#include "messages/world/message_area_objects.h"
#include "media/sound/sound_sample.h"
#include "messages/message_router.h"
#include "resources/text/string_table.h"
#include "rules/creature_stats.h"
#include "screens/panels/screen_character.h"
#include "world/area/game_area.h"
#include "world/objects/scripted/game_scripted_object.h"

namespace {

constexpr uint16_t kOpcodeDamage = 12;
constexpr uint16_t kOpcodeDeath = 13;
constexpr uint16_t kOpcodeFour = 4;
constexpr uint16_t kOpcodeExperience = 104;
constexpr int kFeedbackExperience = 50;
constexpr int kFeedbackStoredByte = 9;
constexpr uint32_t kCreatureTextColour = 0xBED7D7;
constexpr uint32_t kGainColour = 0x00FA00;
constexpr uint32_t kLossColour = 0x0000FF;
constexpr int kKindArmour = 2;
const CPosition kNoPoint{-1, -1};

// An effect of the opcode with every other field 0 but its first probability, then the fields
// the action names.
CActiveEffect* MakeActionEffect(uint16_t opcode, int32_t param1, int32_t param2, uint16_t timing,
                                const CPosition& source, int32_t sourceId) {
    CEffectBlock record;
    InitEffectRecord(record, opcode);
    record.m_nParam1 = param1;
    record.m_nParam2 = param2;
    record.m_nTiming = timing;
    return CActiveEffect::Create(record, source, sourceId, kNoPoint, -1);
}

}  // namespace

void CGameScriptedObject::SendExperienceEffect(CGameSprite& target, int32_t amount) {
    SendEffectAction(MakeActionEffect(kOpcodeExperience, amount, 0, 1, kNoPoint, -1), target.m_id, target.m_id, 0);
}

int CGameScriptedObject::SendEffectAction(CActiveEffect* effect, int32_t sourceId, int32_t targetId, uint8_t force) {
    if (effect == nullptr) return 0;
    auto* message = new CMessageAddEffect(effect, sourceId, targetId);
    message->m_bAddEffectFlag = force;
    // The message names its own source; the router must not take the actor's id over it.
    return SendToRouter(message, false);
}

namespace {

// A party member's new class: the character record shows that member again and re-checks every
// item slot against the class's limits.
void RefreshRecordAfterClassChange(const CGameSprite& member) {
    CVelGame* game = Game();
    if (member.m_pArea == nullptr || game == nullptr || g_pVastelHollin == nullptr) return;
    const int slot = game->GetPortraitSlotOfId(member.m_id);
    CScreenCharacter* record = g_pVastelHollin->GetEngineCharacter();
    if (slot < 0 || record == nullptr) return;
    record->SetSelectedCharacter(slot);
    record->RefreshAttributes(0);
    record->CheckAllItemSlots();
}

}  // namespace

// 153-159: one byte of the target's specifier in all three copies.
int16_t CGameScriptedObject::RunSetSpecifierByte() {
    CGameSprite* target = ResolveCreatureTarget();
    if (target == nullptr) return -1;
    SetCreatureSpecifierByte(*target, m_currentAction.m_actionID - kActionSetTargetAllegiance,
                             uint8_t(m_currentAction.m_parameter1));
    if (m_currentAction.m_actionID == kActionSetTargetClass) RefreshRecordAfterClassChange(*target);
    return -1;
}

// 419: the class byte of the party leader.
int16_t CGameScriptedObject::RunSetLeaderClass() {
    CVelGame* game = Game();
    CGameSprite* leader = game != nullptr ? FindCreatureById(game->GetLeaderId()) : nullptr;
    if (leader == nullptr) return -2;
    SetCreatureSpecifierByte(*leader, kActionSetTargetClass - kActionSetTargetAllegiance,
                             uint8_t(m_currentAction.m_parameter1));
    RefreshRecordAfterClassChange(*leader);
    if (leader->m_pArea != nullptr) leader->m_pArea->RefreshRegionScripts();
    return -1;
}

void CGameScriptedObject::SetCreatureSpecifierByte(CGameSprite& target, int field, uint8_t value) {
    CObjectSpecifier live = target.GetObjectSpecifier();
    CObjectSpecifier second = target.m_secondSpecifier;
    for (CObjectSpecifier* copy : {&live, &second}) {
        uint8_t* const bytes[] = {&copy->m_EA,       &copy->m_general, &copy->m_race,     &copy->m_class,
                                  &copy->m_specific, &copy->m_gender,  &copy->m_alignment};
        *bytes[field] = value;
    }
    target.SetObjectSpecifierEx(live, 1, 0);
    target.m_secondSpecifier = second;
    target.m_storedSpecifier = second;
    if (target.IsOwnedLocally() && g_pVastelHollin != nullptr)
        SendToRouter(new CMessageSpriteUpdate(target, target.m_id, target.m_id), false);
}

// 68 and 131: a death effect; 131 leaves the dead alone and forces its effect.
int16_t CGameScriptedObject::RunKillTarget() {
    CGameSprite* target = ResolveCreatureTarget();
    if (target == nullptr) return -1;
    if (m_currentAction.m_actionID == kActionLightningKill) {
        if (m_pArea != nullptr) m_pArea->m_cViewport.StartLightningBolt(target->m_pos.x, target->m_pos.y);
        SendActionMessage(new CMessageAddEffect(MakeActionEffect(kOpcodeDeath, 0, 256, 0, kNoPoint, -1), m_id,
                                                target->m_id));
        return -1;
    }
    if ((target->GetActiveStats().m_dwStateFlags & kStateDead) != 0) return -1;
    SendEffectAction(MakeActionEffect(kOpcodeDeath, 0, 4, 0, kNoPoint, target->m_id), target->m_id, target->m_id, 1);
    return -1;
}

// 298 and 306: damage from the actor, a given amount or a share of the current hit points.
int16_t CGameScriptedObject::RunDamageTarget() {
    CGameSprite* target = ResolveCreatureTarget();
    if (target == nullptr) return -1;
    int32_t amount = m_currentAction.m_parameter1;
    if (m_currentAction.m_actionID == kActionDamageTargetPercent)
        amount = int32_t(target->GetStoredHitPoints()) * m_currentAction.m_parameter1 / 100;
    SendActionMessage(new CMessageAddEffect(
        MakeActionEffect(kOpcodeDamage, amount, m_currentAction.m_parameter2, 0, m_pos, m_id), m_id, target->m_id));
    return -1;
}

// 241, 259 and 462: the effects scripts give.
int16_t CGameScriptedObject::RunGiveEffect() {
    CGameSprite* target = ResolveCreatureTarget();
    if (target == nullptr) return -1;
    const int32_t value = m_currentAction.m_parameter1;
    if (m_currentAction.m_actionID == kActionApplyOpcodeFour) {
        SendActionMessage(
            new CMessageAddEffect(MakeActionEffect(kOpcodeFour, 0, 0, 1, m_pos, m_id), m_id, target->m_id));
        return -1;
    }
    SendExperienceEffect(*target, value);
    if (m_currentAction.m_actionID == kActionApplyOpcodeOneHundredFour) {
        target->ShowFeedback(kFeedbackExperience, value, 0, 0, 0, 0, CTextString());
        return -1;
    }
    if (CVelGame* game = Game()) game->ShowFeedbackFlash(2, value);
    // The action turns into the view-centre sound and runs it at once.
    m_currentAction.m_actionID = kActionPlaySoundAtViewCentre;
    m_currentAction.m_text1 = "sptr_02";
    RunPlaySoundAtPoint();
    return -1;
}

// 424: the hit points of the target by a limited change, never below 1.
int16_t CGameScriptedObject::RunChangeHitPoints() {
    CGameEntity* found = FindCurrentActionTarget(false);
    if (found == nullptr) return -1;
    CGameSprite* target = AsCreature(found);
    if (target == nullptr) return -2;
    int32_t amount = m_currentAction.m_parameter2;
    if (IsDiceAmount(amount)) amount = RollDice(amount);
    const int32_t mode = m_currentAction.m_parameter1;
    if (mode == 1) amount = -amount;
    int16_t hitPoints = target->GetStoredHitPoints();
    ChangeSigned16WithLimits(hitPoints, amount, 1, 0xFFFF, mode);
    target->SetStoredHitPoints(hitPoints);
    return -1;
}

// 450 heals to the derived maximum (not the dead), 451 to the stored one.
int16_t CGameScriptedObject::RunRestoreHitPoints() {
    CGameSprite* target = ResolveCreatureTarget();
    if (target == nullptr) return -1;
    if (m_currentAction.m_actionID == kActionRestoreTargetHitPoints) {
        target->SetStoredHitPoints(target->GetStoredMaxHitPoints());
        return -1;
    }
    const CCreatureStats& active = target->GetActiveStats();
    if ((active.m_dwStateFlags & kStateDead) == 0) target->SetStoredHitPoints(int16_t(active.GetStat(1)));
    return -1;
}

// 441: a proficiency moved and held at the signed byte's ends.
int16_t CGameScriptedObject::RunChangeProficiency() {
    CGameSprite* target = ResolveCreatureTarget();
    if (target == nullptr) return -1;
    const int32_t id = m_currentAction.m_parameter1;
    const int32_t value = std::clamp(target->GetProficiency(id) + m_currentAction.m_parameter2, -128, 127);
    target->SetProficiency(id, value, 1);
    return -1;
}

// 442: the stored byte after the luck run, with feedback 9 for a gain.
int16_t CGameScriptedObject::RunChangeStoredByte() {
    CGameSprite* target = ResolveCreatureTarget();
    if (target == nullptr) return -2;
    const int32_t change = m_currentAction.m_parameter1;
    target->SetStoredStatByte(uint8_t(std::clamp(int32_t(target->GetStoredStatByte()) + change, 0, 255)));
    CVelGame* game = Game();
    if (change <= 0 || game == nullptr) return -1;
    const int32_t reference = game->GetFeedbackStrref(target->m_scriptName, kFeedbackStoredByte);
    if (reference == -1) return -1;
    CStringFetchResult fetched;
    if (g_pVastelHollin == nullptr || !g_pVastelHollin->GetStringTable().Fetch(reference, fetched)) return -1;
    target->FloatStatisticText(fetched.m_text, kCreatureTextColour);
    target->AddStatisticLine(fetched.m_text);
    if (fetched.m_sound.m_name.IsSet()) {
        CSoundSample once;
        once.SetResource(fetched.m_sound.m_name);
        once.SetChannel(target->GetSoundChannel(), target->m_pArea);
        once.SetFireAndForget(true);
        once.PlayAt(target->m_pos.x, target->m_pos.y, 0, true);
    }
    return -1;
}

// 430: a statistic by kind, its change floated over the target.
int16_t CGameScriptedObject::RunChangeStatisticShown() {
    CGameSprite* target = ResolveCreatureTarget();
    if (target == nullptr) return -1;
    const int32_t kind = m_currentAction.m_parameter1;
    int32_t name = -1;
    const int32_t amount = target->ChangeStatistic(kind, m_currentAction.m_parameter2, m_currentAction.m_parameter3, &name);
    if (name == -1 || amount == 0) return -1;
    char line[512];
    std::snprintf(line, sizeof line, amount > 0 ? "%s +%d" : "%s %d", FetchString(name).c_str(), int(amount));
    target->FloatStatisticText(CTextString(line), amount > 0 || kind == kKindArmour ? kGainColour : kLossColour);
    return -1;
}

// 371: a forced morale failure of the actor on every machine.
int16_t CGameScriptedObject::RunSetMoraleFailure() {
    SendActionMessage(new CMessageSetMoraleFailure(m_currentAction.m_parameter1, m_currentAction.m_parameter2, m_id, m_id));
    return -1;
}

// 370: a stored statistic of the target, its result the action's.
int16_t CGameScriptedObject::RunChangeBaseStat() {
    CGameSprite* target = ResolveCreatureTarget();
    if (target == nullptr) return -2;
    return target->ChangeBaseStat(m_currentAction.m_parameter1, m_currentAction.m_parameter2, m_currentAction.m_parameter3);
}

int16_t CGameScriptedObject::RunSetSearchVisible() {
    if (CGameSprite* target = ResolveCreatureTarget())
        SendActionMessage(new CMessageSetSearchVisible(m_currentAction.m_parameter1, m_id, target->m_id));
    return -1;
}
