// A spell cast at an object at once by name, from any scripted object: the critical spells of an
// attack, traps and effects that cast.
#include <memory>
#include <vector>

#include "core/app/vastel_hollin.h"
#include "core/types/byte_reader.h"
#include "creature/game_sprite.h"
#include "effects/active_effect.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "messages/creature/message_add_effect.h"
#include "messages/world/message_add_trigger.h"
#include "messages/display/message_display.h"
#include "messages/world/message_launch_projectile.h"
#include "messages/message_router.h"
#include "projectiles/missile.h"
#include "rules/creature_stats.h"
#include "rules/spell_file.h"
#include "world/area/game_area.h"
#include "world/objects/game_scripted_object.h"
#include "world/scripting/spell_numbers.h"

namespace {

constexpr uint16_t kSpellTypeWizard = 1;
constexpr uint16_t kSpellTypePriest = 2;
constexpr int kFeedbackCast = 5;
constexpr int kFeedbackLevelChanged = 79;
constexpr int32_t kResistSingle = 2;
constexpr int32_t kResistGroup = 4;
constexpr uint32_t kTextColour = 0xBED7D7;
constexpr int32_t kLaunchHeight = 30;
constexpr int16_t kTriggerWizardCast = 145;
constexpr int16_t kTriggerPriestCast = 166;
constexpr int16_t kTriggerOtherCast = 167;
constexpr int16_t kTriggerCastAtMe = 161;

bool ReadSpellAbility(const CSpellFileRef& spell, int index, CSpellAbility& out) {
    const uint8_t* bytes = spell.GetAbility(index);
    if (bytes == nullptr) return false;
    CByteReader reader(std::span<const uint8_t>(bytes, CSpellAbility::kSize));
    return out.Read(reader);
}

}  // namespace

int16_t CGameScriptedObject::CastSpellAtObject(const CResourceName& name, CGameEntity* target, bool checkRange,
                                               int32_t outOfRangeStrref, bool showFeedback, bool quiet) {
    if (target == nullptr) return -2;
    const CSpellFileRef spell(name);
    if (!spell.IsValid()) return -2;
    CGameSprite* creature = AsCreature(this);
    const uint16_t type = spell.GetSpellType();
    int32_t level = 1, percent = 100;
    if (creature != nullptr) {
        level = creature->GetCasterLevel(spell, 1);
        const CCreatureStats& stats = creature->GetActiveStats();
        if (type == kSpellTypeWizard) percent = stats.GetStat(53);
        else if (type == kSpellTypePriest) percent = stats.GetStat(54);
    }
    level = std::max<int32_t>(level, 1);
    const int index = CGameSprite::FindSpellAbility(spell, level);
    CSpellAbility ability;
    if (index < 0 || !ReadSpellAbility(spell, index, ability)) return -2;

    if (checkRange) {
        const int32_t dx = m_pos.x / 16 - target->m_pos.x / 16, dy = m_pos.y / 12 - target->m_pos.y / 12;
        const int32_t range = ability.m_nRange;
        if (dx * dx + dy * dy > range * range) {
            if (outOfRangeStrref != -1 && creature != nullptr)
                SendToRouter(new CMessageDisplayStringRef(creature->GetNameStrRef(), outOfRangeStrref,
                                                          creature->GetNameColour(), kTextColour, -1, m_id, m_id));
            return -2;
        }
    }

    CMissile* missile = CMissile::Create(uint16_t(ability.m_nProjectile + 1), this, 1);
    CGameSprite* targetCreature = AsCreature(target);
    for (int j = 0; j < ability.m_nEffectCount; ++j) {
        std::unique_ptr<CActiveEffect> effect(spell.CreateAbilityEffect(index, j, this));
        if (!effect) continue;
        CEffectBody& body = effect->m_body;
        body.m_nSourceX = m_pos.x;
        body.m_nSourceY = m_pos.y;
        effect->m_nSourceId = m_id;
        effect->m_nOriginTargetId = target->m_id;
        body.m_nTargetX = target->m_pos.x;
        body.m_nTargetY = target->m_pos.y;
        if (percent != 100) body.m_nDuration = percent * body.m_nDuration / 100;
        CGameArea* area = m_pArea;
        switch (body.m_nTargetType) {
        case 1:
            body.m_nResistanceFlags |= kResistSingle;
            SendToRouter(new CMessageAddEffect(effect.release(), m_id, m_id));
            break;
        case 2:
            // A caster that is its own target resists as one creature, the projectile naming no
            // other object.
            if (target == this) body.m_nResistanceFlags |= kResistSingle;
            missile->AddEffect(effect.release());
            break;
        case 9:
            body.m_nResistanceFlags |= kResistSingle;
            missile->AddEffect(effect.release());
            break;
        case 3:
            body.m_nResistanceFlags |= kResistGroup;
            ApplyEffectToParty(*effect);
            break;
        case 4:
        case 5:
        case 8:
            body.m_nResistanceFlags |= kResistGroup;
            if (area != nullptr)
                area->ApplyEffectToCreatures(*effect, body.m_nTargetType == 5, 0, 0,
                                             body.m_nTargetType == 8 ? m_id : -1);
            break;
        case 6: {
            body.m_nResistanceFlags |= kResistGroup;
            const CVelGame* game = Game();
            if (game != nullptr && game->GetPortraitSlotOfId(m_id) != -1) ApplyEffectToParty(*effect);
            else if (area != nullptr) area->ApplyEffectToCreatures(*effect, 0, 1, GetObjectSpecifier().m_specific);
            break;
        }
        case 7:
            body.m_nResistanceFlags |= kResistGroup;
            if (area != nullptr) area->ApplyEffectToCreatures(*effect, 0, 1, target->GetObjectSpecifier().m_specific);
            break;
        default: break;
        }
    }

    if (creature != nullptr && showFeedback)
        creature->ShowFeedback(kFeedbackCast, type == kSpellTypeWizard || type == kSpellTypePriest ? 1 : 0, 0, 0,
                               spell.GetNameStrref(), 0,
                               targetCreature != nullptr ? targetCreature->GetName() : CTextString());
    SendToRouter(new CMessageLaunchProjectile(missile->m_nProjectileId, target->m_id, target->m_pos.x,
                                              target->m_pos.y, CMissile::GetTargetRadius(this), m_id, m_id));
    if (creature != nullptr && !quiet) {
        creature->ShowCastingAura(&spell, &ability, target->m_pos, nullptr);
        const int32_t plain = creature->GetCasterLevel(spell, 0);
        if (level != plain) creature->ShowFeedback(kFeedbackLevelChanged, level - plain, 0, 0, 0, 0, CTextString());
    }
    // The area owns the projectile from its launch on; a launch that cannot place it deletes it.
    missile->Launch(m_pArea, m_id, target->m_id, target->m_pos.x, target->m_pos.y, kLaunchHeight, 0);
    if (creature != nullptr && !quiet) creature->PlayCastingSound(&spell, &ability);

    const int32_t number = SpellResourceNameToNumber(name);
    CScriptTrigger cast(type == kSpellTypeWizard   ? kTriggerWizardCast
                        : type == kSpellTypePriest ? kTriggerPriestCast
                                                   : kTriggerOtherCast,
                        GetObjectSpecifier(), number);
    cast.m_text1 = name.GetText();
    if (m_pArea != nullptr) {
        std::vector<int32_t> heard;
        const CObjectSpecifier anyone;
        m_pArea->GetObjectsInRange(m_pos, anyone, GetAudibleRange(), GetSightTerrainTable(), heard, false, false);
        m_pArea->GetBackObjectsInRange(m_pos, anyone, GetAudibleRange(), GetSightTerrainTable(), heard, false, false);
        for (int32_t id : heard) SendToRouter(new CMessageAddTrigger(cast, m_id, id));
        if (m_pArea->m_iAreaScript != -1) SendToRouter(new CMessageAddTrigger(cast, m_id, m_pArea->m_iAreaScript));
    }
    SendToRouter(new CMessageAddTrigger(CScriptTrigger(kTriggerCastAtMe, GetObjectSpecifier(), number), m_id,
                                        target->m_id));
    return -1;
}
