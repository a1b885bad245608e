// Flags, markers and settings of 240-383: statistics set to a fixed value or a parameter, state
// bits and state flags, the animation overrides, the hold countdown, two resource names of the
// statistic block, a hit-point boost, a stone recolouring, a swap of hit points and two markers.
// All but 343, 357, 377 and 382 stay in their list for their timing's life and write only the
// derived block, so their result lasts while they are there.
#include <cstdint>

#include "animation/animation_holder.h"
#include "animation/creature_animation.h"
#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "effects/effect_rules.h"
#include "effects/effect_services.h"
#include "effects/opcodes/effect_flags_and_markers.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "resources/names/variable_hash.h"
#include "rules/creature_stats.h"
#include "rules/stat_lists.h"
#include "world/area/game_area.h"
#include "world/objects/scripted/game_scripted_object.h"

namespace {

constexpr uint32_t kMarkerDeadBit = 0x800;
constexpr uint32_t kMarkerBerserkBit = 0x2;
constexpr uint8_t kRecolourStone = 72;
constexpr int32_t kIconHitPointBonus = 4;
constexpr int32_t kIconStone = 80;
constexpr int32_t kIconShownSecondParam = 162, kIconShownNoSecondParam = 163;
constexpr const char* kSpeakWithDead = "Speak_with_Dead";

bool MarkerStoredDead(const CGameSprite& target) { return (target.GetStoredStateFlags() & kMarkerDeadBit) != 0; }

int MarkerConsumed(CActiveEffect& effect) {
    effect.m_bDone = 1;
    return 1;
}

// The one-line rows: a derived statistic set to the second parameter, the first, or 1, and for
// 292 a state bit as well.
enum class EValue : uint8_t { kParam1, kParam2, kOne };
struct SStatisticRow {
    int opcode;
    int32_t statistic;
    EValue value;
    int stateBit;
};
constexpr SStatisticRow kStatisticRows[] = {
    {245, 142, EValue::kParam2, -1}, {268, 148, EValue::kOne, -1},    {287, 169, EValue::kOne, -1},
    {291, 174, EValue::kParam2, -1}, {292, 175, EValue::kParam2, 40}, {293, 183, EValue::kParam2, -1},
    {294, 184, EValue::kParam1, -1}, {295, 186, EValue::kParam2, -1}, {297, 187, EValue::kParam2, -1},
    {300, 190, EValue::kParam2, -1}, {302, 191, EValue::kParam2, -1}, {303, 192, EValue::kParam2, -1},
    {308, 195, EValue::kParam2, -1}, {310, 197, EValue::kParam2, -1}, {312, 198, EValue::kParam2, -1},
    {315, 201, EValue::kParam2, -1}, {367, 202, EValue::kParam2, -1},
};

constexpr const SStatisticRow* FindStatisticRow(int opcode) {
    for (const SStatisticRow& row : kStatisticRows)
        if (row.opcode == opcode) return &row;
    return nullptr;
}

int ApplyStatisticRow(const CActiveEffect& effect, CGameSprite* target, int opcode) {
    const SStatisticRow* row = FindStatisticRow(opcode);
    if (target == nullptr || row == nullptr) return 1;
    const CEffectBody& b = effect.m_body;
    const int32_t value = row->value == EValue::kParam1 ? b.m_nParam1 : row->value == EValue::kParam2 ? b.m_nParam2 : 1;
    target->m_derivedStats->SetStat(row->statistic, value);
    if (row->stateBit >= 0) target->m_derivedStats->SetStateBit(row->stateBit);
    return 1;
}

int16_t Add16(int32_t value, int32_t amount) { return int16_t(uint16_t(uint32_t(value) + uint32_t(amount))); }

// The personal space the footprint was marked with: the override while it is set, else the
// animation's.
int32_t PresentPersonalSpace(const CGameSprite& target) {
    return CCreatureAnimation::GetAnimationSizeValue(target.m_animation);
}

}  // namespace

#define VEL_STATISTIC_ROW(Class, opcode) \
    int Class::ApplyEffect(CGameSprite* target) { return ApplyStatisticRow(*this, target, opcode); }
VEL_STATISTIC_ROW(CEffectStatistic142, 245)
VEL_STATISTIC_ROW(CEffectStatistic148Flag, 268)
VEL_STATISTIC_ROW(CEffectStatistic169Flag, 287)
VEL_STATISTIC_ROW(CEffectStatistic174, 291)
VEL_STATISTIC_ROW(CEffectStatistic175AndStateBit40, 292)
VEL_STATISTIC_ROW(CEffectStatistic183, 293)
VEL_STATISTIC_ROW(CEffectStatistic184, 294)
VEL_STATISTIC_ROW(CEffectStatistic186, 295)
VEL_STATISTIC_ROW(CEffectStatistic187, 297)
VEL_STATISTIC_ROW(CEffectStatistic190, 300)
VEL_STATISTIC_ROW(CEffectStatistic191, 302)
VEL_STATISTIC_ROW(CEffectStatistic192, 303)
VEL_STATISTIC_ROW(CEffectStatistic195, 308)
VEL_STATISTIC_ROW(CEffectStatistic197, 310)
VEL_STATISTIC_ROW(CEffectStatistic198, 312)
VEL_STATISTIC_ROW(CEffectStatistic201, 315)
VEL_STATISTIC_ROW(CEffectStatistic202, 367)
#undef VEL_STATISTIC_ROW

// The current hit points rise once, the maximum on every pass; all 16-bit.
int CEffectHitPointBonus15::ApplyEffect(CGameSprite* target) {
    if (target == nullptr) return 1;
    CCreatureStats& stats = *target->m_derivedStats;
    stats.SetStat(1, Add16(stats.GetStat(1), 15));
    if (EffectTakeFirstApply(*this)) target->SetStoredHitPoints(Add16(target->GetStoredHitPoints(), 15));
    target->GetStateIconCell(kIconHitPointBonus);
    stats.SetStat(50, Add16(stats.GetStat(50), 1));
    stats.SetStat(7, Add16(stats.GetStat(7), -1));
    stats.SetStat(143, m_body.m_nParam2);
    return 1;
}

int CEffectStatistic144AndState2::ApplyEffect(CGameSprite* target) {
    if (target == nullptr) return 1;
    target->m_derivedStats->SetStat(144, m_body.m_nParam2);
    target->m_derivedStats->m_dwStateFlags |= kMarkerBerserkBit;
    target->UpdateEnemyInSight();
    return 1;
}

int CEffectStatsResourceFirst::ApplyEffect(CGameSprite* target) {
    if (target != nullptr) target->m_derivedStats->m_resources[0] = m_body.m_resource;
    return 1;
}

int CEffectStatsResourceSecond::ApplyEffect(CGameSprite* target) {
    if (target != nullptr) target->m_derivedStats->m_resources[1] = m_body.m_resource;
    return 1;
}

// Opcode 271 (the called creature's arrival marks): the flag statistics 150 and 70 of the derived
// block, and 188 as well when the second parameter is 1.
int CEffectStatistic150Flag::ApplyEffect(CGameSprite* target) {
    if (target == nullptr || target->m_derivedStats == nullptr) return 1;
    target->m_derivedStats->SetStat(150, 1);
    target->m_derivedStats->SetStat(70, 1);
    if (m_body.m_nParam2 == 1) target->m_derivedStats->SetStat(188, 1);
    return 1;
}

int CEffectStatistic189WithIcon::ApplyEffect(CGameSprite* target) {
    if (target == nullptr) return 1;
    target->m_derivedStats->SetStat(189, m_body.m_nParam1);
    if (m_body.m_nParam1 > 0)
        target->GetStateIconCell(m_body.m_nParam2 != 0 ? kIconShownSecondParam : kIconShownNoSecondParam);
    return 1;
}

int CEffectStatistic199Recolour::ApplyEffect(CGameSprite* target) {
    if (target == nullptr) return 1;
    if (MarkerStoredDead(*target)) return MarkerConsumed(*this);
    target->m_derivedStats->SetStat(199, m_body.m_nParam1);
    if (m_body.m_nParam1 == 0) return MarkerConsumed(*this);
    target->GetStateIconCell(kIconStone);
    CCreatureAnimation* animation = target->m_animation.m_pAnimation.get();
    if (animation == nullptr || !animation->HasFalseColor()) return 1;
    target->m_bColorsChanged = 1;
    for (uint8_t range = 0; range < CGameSprite::kColorCount; ++range) {
        target->m_derivedStats->m_colorOverrides.AddTail(new CColorOverride{range, kRecolourStone});
        animation->SetColorRange(range, kRecolourStone);
    }
    return 1;
}

int CEffectSetStateBit::ApplyEffect(CGameSprite* target) {
    if (target == nullptr) return 1;
    const int32_t bit = m_body.m_nParam2;
    if (m_body.m_nSpecial != 0)
        target->m_derivedStats->SetStateBit(bit);
    else if (bit >= 0 && bit < 10)
        target->m_derivedStats->SetStateBitByIndex(bit);
    return 1;
}

// The refresh clears the override flags before every recompute, so each pass sets them again; the
// footprint is moved to the new personal space only once.
int CEffectAnimationOverride::ApplyEffect(CGameSprite* target) {
    if (target == nullptr) return 1;
    CAnimationHolder& holder = target->m_animation;
    const uint8_t value = uint8_t(m_body.m_nParam1);
    switch (m_body.m_nParam2) {
    case 1:
        holder.m_nFlags |= CAnimationHolder::kInfravisionOverridden;
        holder.m_nInfravision = value;
        break;
    case 2:
        holder.m_nFlags |= CAnimationHolder::kColorOverridden;
        holder.m_nColor = value;
        break;
    case 4: {
        const bool first = EffectTakeFirstApply(*this);
        if (first) target->ClearSearchMapFootprint(PresentPersonalSpace(*target));
        holder.m_nFlags |= CAnimationHolder::kPersonalSpaceOverridden;
        holder.m_nPersonalSpace = value;
        if (first) target->SetSearchMapFootprint(value);
        break;
    }
    default: break;
    }
    return 1;
}

int CEffectSwapHitPoints::ApplyEffect(CGameSprite* target) {
    m_bDone = 1;
    if (target == nullptr || m_nSourceId == -1 || m_nSourceId == target->m_id) return 1;
    CGameSprite* source = FindCreatureById(m_nSourceId);
    if (source == nullptr) return 1;
    const int16_t mine = target->GetStoredHitPoints(), theirs = source->GetStoredHitPoints();
    if (mine <= 0 || theirs <= 0) return 1;
    if (m_body.m_nParam2 != 1 && theirs <= mine) return 1;
    target->SetStoredHitPoints(theirs);
    source->SetStoredHitPoints(mine);
    return 1;
}

int CEffectStateFlagsChange::ApplyEffect(CGameSprite* target) {
    if (target == nullptr) return 1;
    const uint32_t bits = uint32_t(m_body.m_nParam2);
    const bool permanent = m_body.m_nTiming == 1;
    uint32_t& derived = target->m_derivedStats->m_dwStateFlags;
    if (m_body.m_nParam1 == 1) {
        derived |= bits;
        if (permanent) target->SetStoredStateFlags(target->GetStoredStateFlags() | bits);
        m_bDone = permanent ? 1 : 0;
    } else if (m_body.m_nParam1 == -1) {
        // A permanent clearing reaches the derived word only at the next recompute.
        if (permanent)
            target->SetStoredStateFlags(target->GetStoredStateFlags() & ~bits);
        else
            derived &= ~bits;
        m_bDone = permanent ? 1 : 0;
    }
    return 1;
}

int CEffectHoldCountdown::ApplyEffect(CGameSprite* target) {
    if (target == nullptr) return 1;
    target->m_nHoldCountdown =
        m_body.m_nTiming == 1 ? 0x7FFFFFFF : int32_t((uint32_t(m_body.m_nDuration) - EffectGameTime()) / 15);
    if (m_body.m_nParam2 != 0) target->m_nHoldFlags |= 1;
    if (m_body.m_nParam1 != 0) target->m_nHoldFlags |= 2;
    if (m_body.m_nSpecial != 0) target->m_nHoldFlags |= 4;
    return 1;
}

int CEffectMarker377::ApplyEffect(CGameSprite*) {
    m_bDone = 0;
    return 1;
}

// The marker's end takes the variable back through the shown area's script runner. While the game
// frees its areas the shown area may be the one going, so nothing is looked up then.
CEffectMarker377::~CEffectMarker377() {
    CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    if (game == nullptr || game->m_bTearingDown || game->m_bShuttingDown) return;
    const CGameArea* area = game->GetVisibleArea();
    if (area == nullptr) return;
    CGameEntity* runner = FindObjectById(area->m_iAreaScript);
    if (runner == nullptr || !runner->IsScripted()) return;
    if (CVariableHash* table = static_cast<CGameScriptedObject*>(runner)->GetVariableTable("GLOBAL"))
        table->SetInt(kSpeakWithDead, 0);
}

int CEffectMarker382::ApplyEffect(CGameSprite* target) {
    if (target != nullptr && MarkerStoredDead(*target)) m_bDone = 1;
    return 1;
}
