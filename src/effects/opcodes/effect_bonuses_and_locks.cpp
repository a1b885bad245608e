// Statistics and flags of 130-239: the casting lock by spell type (145) and the proficiency
// statistics 89-134 (233).
#include <initializer_list>

#include "core/app/vastel_hollin.h"
#include "core/types/rectangle.h"
#include "creature/game_sprite.h"
#include "effects/effect_rules.h"
#include "effects/opcodes/effect_bonuses_and_locks.h"
#include "effects/opcodes/hit_point_services.h"
#include "game/vel_game.h"
#include "rules/creature_stats.h"
#include "screens/panels/screen_inventory.h"
#include "script/object_specifier.h"

namespace {

constexpr int32_t kFirstProficiency = 89;
constexpr int32_t kLastProficiency = 134;
// The bonus mode's amount is taken relative to the previous block's value of this one.
constexpr int32_t kRelativeProficiency = 90;
// The notices a member who casts by that type hears when the type is forbidden: feedback notices
// 11 (wizard) and 12 (priest), and the inventory screen's strings for its next move.
constexpr int16_t kNoticeWizardForbidden = 11, kNoticePriestForbidden = 12;
constexpr int32_t kTextWizardForbidden = 0xF000CC, kTextPriestForbidden = 0xF000A5;

}  // namespace

int CEffectDisableCasting::ApplyEffect(CGameSprite* target) {
    if (target == nullptr) return 1;
    const uint32_t kind = uint32_t(m_body.m_nParam2);
    CCreatureStats& derived = *target->m_derivedStats;
    if (kind == 0) derived.m_bWizardCastingDisabled = 1;
    if (kind == 1) derived.m_bPriestCastingDisabled = 1;
    if (kind == 2) derived.m_bInnateCastingDisabled = 1;
    if (!EffectTakeFirstApply(*this) || kind > 1) return 1;
    const CObjectSpecifier& specifier = target->GetObjectSpecifier();
    const auto any = [&](std::initializer_list<int> classes) {
        for (const int c : classes)
            if (specifier.HasClass(c)) return true;
        return false;
    };
    const bool concerned = kind == 0 ? any({1, 19, 5}) : any({3, 11, 21, 6, 12});
    CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    if (!concerned || game == nullptr || game->GetPortraitSlotOfId(target->m_id) == -1) return 1;
    if (m_body.m_nSpecial == 0) game->ShowFeedbackFlash(kind == 0 ? kNoticeWizardForbidden : kNoticePriestForbidden, target->m_id);
    // The notice waits for the inventory's next move while that screen is up.
    CScreenInventory* inventory = g_pVastelHollin->GetEngineInventory();
    if (inventory != nullptr && g_pVastelHollin->GetActiveEngine() == inventory)
        inventory->m_nPendingNotice = kind == 0 ? kTextWizardForbidden : kTextPriestForbidden;
    return 1;
}

CEffectProficiency::CEffectProficiency()
    : CEffectOpcode(EffectDefaultRecord(233), CPosition{-1, -1}, -1, -1, -1, false) {}

int CEffectProficiency::ApplyEffect(CGameSprite* target) {
    const int32_t id = int32_t(uint32_t(m_body.m_nParam2) & 0xFFFF);
    const bool bonus = (uint32_t(m_body.m_nParam2) >> 16) != 0;
    if (id < kFirstProficiency || id > kLastProficiency) return bonus ? 0 : 1;
    if (target == nullptr) return 1;
    if (!bonus) {
        target->m_derivedStats->SetStat(id, m_body.m_nParam1);
        return 1;
    }
    if (m_body.m_nFirstApply) {
        m_body.m_nFirstApply = 0;
        m_body.m_nParam3 = m_body.m_nParam1;
        if (m_body.m_nSpecial != 0) m_body.m_nParam3 -= target->m_tempStats->GetStat(kRelativeProficiency);
    }
    target->m_bonusStats->AddStat(id, m_body.m_nParam3);
    return 1;
}
