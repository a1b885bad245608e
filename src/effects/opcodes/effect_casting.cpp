// Effects that cast a spell: at once through the effect, or by asking the caster to cast it; once
// a protection row allows it, or again and again. The effect that forbids casting by type, and the
// one that launches a projectile at its creature (the casting glows among them).
#include <initializer_list>
#include <string>

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "effects/effect_classes.h"
#include "effects/effect_rules.h"
#include "effects/effect_services.h"
#include "game/vel_game.h"
#include "messages/creature/message_action_queue.h"
#include "messages/creature/message_add_effect.h"
#include "rules/creature_stats.h"
#include "rules/rule_book.h"
#include "messages/creature/message_cast_spell.h"
#include "messages/world/message_launch_projectile.h"
#include "projectiles/missile.h"
#include "rules/spell_file.h"
#include "screens/panels/screen_inventory.h"
#include "screens/panels/screen_map.h"
#include "screens/world/screen_world.h"
#include "world/area/game_area.h"
#include "script/object_specifier.h"
#include "script/script_action.h"

namespace {

constexpr int16_t kActionCastSpell = 113;
constexpr int16_t kActionCastSpellSpecial = 466;
// The notices a member who casts by that type hears when the type is forbidden: feedback notices
// 11 (wizard) and 12 (priest), and the inventory screen's strings for its next move.
constexpr int16_t kNoticeWizardForbidden = 11, kNoticePriestForbidden = 12;
constexpr int32_t kTextWizardForbidden = 0xF000CC, kTextPriestForbidden = 0xF000A5;

}  // namespace

int CEffectCastSpell::ApplyEffect(CGameSprite* target) {
    m_bDone = 1;
    if (target == nullptr) return 1;
    CEffectBody& b = m_body;
    if (m_nSourceId == -1) m_nSourceId = target->m_id;
    if (b.m_nParam2 == 2) {
        CastSpellFromEffect(b.m_resource, target, 0, b.m_nParam1, 0);
    } else if (b.m_nParam2 == 0) {
        int16_t id = kActionCastSpell;
        if (g_nEngineMode == 3) {
            CSpellFileRef spell(b.m_resource);
            if (const uint8_t* first = spell.IsValid() ? spell.GetAbility(0) : nullptr) {
                const int32_t level = first[0x10] | first[0x11] << 8;
                if (level >= b.m_nParam1) b.m_nParam1 = level;
            }
            if (b.m_nSpecial != 0) id = kActionCastSpellSpecial;
        }
        CScriptAction action(id, b.m_nParam1);
        action.m_targetSpecifier = target->GetObjectSpecifier();
        action.m_text1 = CTextString(b.m_resource.GetText());
        EffectSendMessage(new CMessageQueueAction(action, target->m_id, m_nSourceId));
    } else {
        EffectSendMessage(new CMessageCastSpellAtObject(b.m_resource, target->m_id, m_nSourceId, m_nSourceId));
    }
    return 1;
}

int CEffectSpellIfProtectionRow::ApplyEffect(CGameSprite* target) {
    m_bDone = 1;
    const CVelGame* game = Game();
    if (target == nullptr || game == nullptr) return 1;
    const CGameSprite* caster = FindCreatureById(m_nSourceId);
    if (game->GetRuleBook().CheckSpellProtection(m_body.m_nParam2, target, caster, m_body.m_nParam1))
        CastSpellFromEffect(m_body.m_resource, target, 0, m_body.m_nCasterLevel, m_nSourceId);
    return 1;
}

int CEffectRepeatingSpell::ApplyEffect(CGameSprite* target) {
    m_bDone = 1;
    CEffectBody& b = m_body;
    if (target == nullptr || b.m_nParam1 == 0 || target->IsDead()) return 1;
    const int32_t level = b.m_nParam2 != 0 ? b.m_nParam2 : 1;
    const int32_t damage =
        b.m_nParam2 != 0 ? 0
                         : EffectRollSum(b.m_nDiceCount, b.m_nDiceSides,
                                         -target->m_tempStats->GetStat(CCreatureStats::kStatLuck));
    if (!b.m_resource.IsSet()) {
        std::string name(b.m_sourceResource.View());
        name = name.substr(0, 7) + "B";
        b.m_resource = CResourceName(name.c_str());
    }
    CastSpellFromEffect(b.m_resource, target, damage, level, b.m_nSpecial != 0 ? target->m_id : m_nSourceId);
    CActiveEffect* again = Copy();
    if (again == nullptr) return 1;
    again->m_body.m_nParam1 = b.m_nParam1 - 1;
    again->m_nSourceId = m_nSourceId;
    again->m_nOriginTargetId = m_nOriginTargetId;
    if (again->m_body.m_nParam1 == 0) {
        delete again;
        return 1;
    }
    // The next cast comes after special ticks.
    again->m_body.m_nTiming = 4;
    again->m_body.m_nDuration = b.m_nSpecial != 0 ? b.m_nSpecial : 6;
    EffectSendMessage(new CMessageAddEffect(again, m_nSourceId, m_nOriginTargetId));
    return 1;
}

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

int CEffectLaunchProjectile::ApplyEffect(CGameSprite* target) {
    if (target == nullptr || target->m_pArea == nullptr) return 1;
    // Kinds 9-16 name the eight glows, projectiles 110-117; any other the first parameter's.
    const uint32_t kind = uint32_t(m_body.m_nParam2);
    const uint16_t id = kind >= 9 && kind <= 16 ? uint16_t(110 + (kind - 9)) : uint16_t(m_body.m_nParam1 & 0xFFFF);
    CMissile* missile = CMissile::Create(uint16_t(id + 1), target, 1);
    missile->m_nTicksLeft = int16_t(uint16_t(uint32_t(m_body.m_nDuration) - EffectGameTime()));
    const uint32_t state = target->m_derivedStats->m_dwStateFlags;
    if ((state & 0x10000) != 0) missile->m_updateMask = 3;
    if ((state & 0x8000) != 0) missile->m_updateMask = 0;
    const int32_t radius = CMissile::GetTargetRadius(target);
    EffectSendMessage(new CMessageLaunchProjectile(missile->m_nProjectileId, target->m_id, target->m_pos.x,
                                                   target->m_pos.y, radius, target->m_id, target->m_id));
    // An instant projectile is gone once launched: nothing touches it after.
    missile->Launch(target->m_pArea, target->m_id, target->m_id, target->m_pos.x, target->m_pos.y, radius, 0);
    m_bDone = 1;
    return 1;
}

int CEffectSpellWhenWalking::ApplyEffect(CGameSprite* target) {
    if (target == nullptr) return 1;
    // The walk watch: the creature's next update recomputes its effects as soon as it walks, and
    // this pass finds the path then.
    target->m_bNewPath = 1;
    if (!target->HasPath()) return 1;
    m_bDone = 1;
    CastSpellFromEffect(m_body.m_resource, target, 0, m_body.m_nCasterLevel, m_nSourceId);
    return 1;
}

// The reveal: the area map opens on the creature's area in pick mode for the effect's remaining
// time, so a click there reveals a circle; an area without a map picture only brings the map up
// from a screen other than the world's.
int CEffectShowAreaMap::ApplyEffect(CGameSprite* target) {
    if (target == nullptr || target->m_pArea == nullptr || g_pVastelHollin == nullptr) return 1;
    CScreenMap* map = g_pVastelHollin->GetEngineMap();
    if (map == nullptr) return 1;
    map->SetArea(target->m_pArea);
    if (map->m_bHasPicture) {
        const int32_t remaining = int32_t(uint32_t(m_body.m_nDuration) - EffectGameTime());
        CGameArea::OpenAreaMapForReveal(*target, remaining, (m_body.m_nParam2 & 0xFF) != 0);
        map->m_bPickIgnoreVisibility = uint8_t(m_body.m_nParam2 & 0xFF);
    } else if (g_pVastelHollin->GetActiveEngine() != g_pVastelHollin->GetEngineWorld()) {
        g_pVastelHollin->SelectEngine(map);
    }
    m_bDone = 1;
    return 1;
}
