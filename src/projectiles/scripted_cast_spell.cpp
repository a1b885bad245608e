// A spell cast by name at an object or a point at once, from any scripted object (the critical
// spells of an attack, traps, effects that cast, the scripts' spell actions), and an item's ability.
#include <memory>
#include <vector>

#include "core/app/engine_mode.h"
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
#include "rules/item_file.h"
#include "rules/item_instance.h"
#include "rules/spell_file.h"
#include "screens/create_char/screen_create_char.h"
#include "screens/panels/screen_character.h"
#include "world/area/game_area.h"
#include "world/objects/scripted/game_scripted_object.h"
#include "world/scripting/spell_numbers.h"

namespace {

constexpr uint16_t kSpellTypeWizard = 1;
constexpr uint16_t kSpellTypePriest = 2;
constexpr int kFeedbackCast = 5;
constexpr int kFeedbackLevelChanged = 79;
// Both resistance values are combined into the effect's existing flags, so whatever the effect
// brought along is kept.
constexpr int32_t kResistSingle = 2;
constexpr int32_t kResistGroup = 4;
constexpr uint32_t kTextColour = 0xBED7D7;
constexpr int32_t kLaunchHeight = 30;
constexpr int16_t kTriggerWizardCast = 145;
constexpr int16_t kTriggerPriestCast = 166;
constexpr int16_t kTriggerOtherCast = 167;
constexpr int16_t kTriggerCastAtMe = 161;

// An item ability with this range gets projectile id 1, whatever projectile it names.
constexpr uint16_t kRangeUnlimited = 0xFFFF;

// The character record and character generation screens apply a caster's own effects at once.
bool CasterScreenActive() {
    if (g_pVastelHollin == nullptr) return false;
    const CWarp* active = g_pVastelHollin->GetActiveEngine();
    return active != nullptr && (active == static_cast<const CWarp*>(g_pVastelHollin->GetEngineCharacter()) ||
                                 active == static_cast<const CWarp*>(g_pVastelHollin->GetEngineCreateChar()));
}

// Positions become cells of 16 by 12 before the subtraction, and squares are compared to avoid a
// root. From (100, 100) to (180, 136) the cells are (6, 8) and (11, 11), giving 25 + 9 = 34:
// inside range 6 (36), outside range 5 (25).
bool InCellRange(const CPosition& from, const CPosition& to, int32_t range) {
    const int32_t dx = from.x / 16 - to.x / 16, dy = from.y / 12 - to.y / 12;
    return dx * dx + dy * dy <= range * range;
}


}  // namespace

// Takes ownership of one effect and routes it by target type: onto the missile to act on arrival,
// or straight to the caster, the party or the area's creatures. A branch that hands the effect on
// releases the pointer. In the others, and for a type with no case, the effect is destroyed on
// return. A null target means a cast at a point.
void CGameScriptedObject::DeliverCastEffect(std::unique_ptr<CActiveEffect> effect, CGameEntity* target,
                                            CMissile* missile, const SpellCastModifiers* modifiers,
                                            bool screenException) {
    CEffectBody& body = effect->m_body;
    CGameArea* area = m_pArea;
    const bool carry = modifiers != nullptr && modifiers->m_bCarryCasterEffects != 0;
    switch (body.m_nTargetType) {
    case 1:
        // The flags must be set before release, because the effect then belongs to its receiver
        // and body may no longer be used.
        body.m_nResistanceFlags |= kResistSingle;
        // A caster's own effect normally skips the projectile. Only modifiers that ask for it make
        // the missile carry it.
        if (carry && missile != nullptr) missile->AddEffect(effect.release());
        else if (screenException) AddEffect(effect.release(), 1, 0, 1);
        else SendToRouter(new CMessageAddEffect(effect.release(), m_id, m_id));
        break;
    case 2: {
        if (target == this) {
            // Resisted as one creature when no other object is aimed at: no projectile, or one
            // without a target object whose target specifier the caster matches.
            CObjectSpecifier aimed;
            if (missile != nullptr) missile->GetTargetSpecifier(aimed);
            if (missile == nullptr ||
                (missile->m_nTargetId == -1 && GetObjectSpecifier().MatchesObjectType(aimed)))
                body.m_nResistanceFlags |= kResistSingle;
            // On the character screens the effect is applied directly, and the break keeps the
            // already released pointer from reaching the missile below.
            if (screenException) {
                AddEffect(effect.release(), 1, 0, 1);
                break;
            }
        }
        if (missile != nullptr) missile->AddEffect(effect.release());
        break;
    }
    case 9:
        body.m_nResistanceFlags |= kResistSingle;
        if (screenException && target == this) AddEffect(effect.release(), 1, 0, 1);
        else if (missile != nullptr) missile->AddEffect(effect.release());
        break;
    case 3:
        body.m_nResistanceFlags |= kResistGroup;
        // The party and area calls take the effect by reference, so the original stays owned here
        // and ends with this function.
        ApplyEffectToParty(*effect);
        break;
    case 4:
    case 5:
    case 8:
        body.m_nResistanceFlags |= kResistGroup;
        // Three types share this call and differ in its arguments: type 5 sets the second one,
        // type 8 passes the caster's id as the last, and the others leave that at -1.
        if (area != nullptr)
            area->ApplyEffectToCreatures(*effect, body.m_nTargetType == 5, 0, 0, body.m_nTargetType == 8 ? m_id : -1);
        break;
    case 6: {
        body.m_nResistanceFlags |= kResistGroup;
        const CVelGame* game = Game();
        // A caster with a portrait slot stands for the whole party. For anyone else the creatures
        // are chosen by the caster's own m_specific value.
        if (game != nullptr && game->GetPortraitSlotOfId(m_id) != -1) ApplyEffectToParty(*effect);
        else if (area != nullptr) area->ApplyEffectToCreatures(*effect, 0, 1, GetObjectSpecifier().m_specific);
        break;
    }
    case 7:
        body.m_nResistanceFlags |= kResistGroup;
        // At a point there is no target whose group could be meant.
        if (target != nullptr && area != nullptr)
            area->ApplyEffectToCreatures(*effect, 0, 1, target->GetObjectSpecifier().m_specific);
        break;
    default: break;
    }
}

// Tells the scripts around the caster about the cast. Objects in audible range and the area's
// script get a trigger chosen by spell type, and the target gets one of its own even when it is
// out of earshot or the caster has no area.
void CGameScriptedObject::RaiseCastTriggers(const CResourceName& name, const CSpellFileRef& spell,
                                            CGameEntity* target) {
    const uint16_t type = spell.GetSpellType();
    // The triggers carry the spell as a number and the first one also as text, so the name is
    // resolved once here for both.
    const int32_t number = SpellResourceNameToId(name, spell.GetSpellLevel());
    CScriptTrigger cast(type == kSpellTypeWizard   ? kTriggerWizardCast
                        : type == kSpellTypePriest ? kTriggerPriestCast
                                                   : kTriggerOtherCast,
                        GetObjectSpecifier(), number);
    cast.m_text1 = name.GetText();
    if (m_pArea != nullptr) {
        std::vector<int32_t> heard;
        const CObjectSpecifier anyone;
        m_pArea->GetObjectsInRange(m_pos, anyone, GetAudibleRange(), GetSightTerrainTable(), heard, false, false);
        // The area keeps back objects apart from the others, so a second query with the same range
        // adds them to the listeners.
        m_pArea->GetBackObjectsInRange(m_pos, anyone, GetAudibleRange(), GetSightTerrainTable(), heard, false, false);
        for (int32_t id : heard) SendToRouter(new CMessageAddTrigger(cast, m_id, id));
        if (m_pArea->m_iAreaScript != -1) SendToRouter(new CMessageAddTrigger(cast, m_id, m_pArea->m_iAreaScript));
    }
    if (target != nullptr)
        SendToRouter(new CMessageAddTrigger(CScriptTrigger(kTriggerCastAtMe, GetObjectSpecifier(), number), m_id,
                                            target->m_id));
}

namespace {

// The caster level and duration percentage of a cast, and the ability they choose; false: no
// ability fits.
struct SCastStart {
    // The defaults serve casters that are not creatures, such as traps: level 1 and unscaled
    // durations.
    int32_t m_level = 1;
    int32_t m_percent = 100;
    int m_index = -1;
    CSpellAbility m_ability;
};

// Works out the level first, since the level decides which ability is used. Callers run this
// before creating a missile, so a spell without a fitting ability fails with nothing to clean up.
bool StartScriptedCast(CGameScriptedObject& caster, const CSpellFileRef& spell, const SpellCastModifiers* modifiers,
                       bool atPoint, SCastStart& out) {
    CGameSprite* creature = CGameScriptedObject::AsCreature(&caster);
    const uint16_t type = spell.GetSpellType();
    if (creature != nullptr) {
        out.m_level = creature->GetCasterLevel(spell, 1);
        const CCreatureStats& stats = creature->GetActiveStats();
        // Wizard, priest and type 5 spells each take their percentage from a different stat. Other
        // types keep 100, which PrepareCastEffect treats as no change.
        if (type == kSpellTypeWizard) out.m_percent = stats.GetStat(53);
        else if (type == kSpellTypePriest) out.m_percent = stats.GetStat(54);
        else if (type == 5) out.m_percent = stats.m_nValue16;
    }
    // Integer division can reach zero, which the next line lifts to 1: level 9 at 50 percent gives
    // 4, level 1 at 50 percent gives 0 and then 1.
    if (modifiers != nullptr) out.m_level = out.m_level * modifiers->m_nLevelPercent / 100;
    out.m_level = std::max<int32_t>(out.m_level, 1);
    CSpellAbility first;
    // In this mode a cast at a point never falls below the minimum level of the spell's first
    // ability.
    if (atPoint && g_nEngineMode == 3 && spell.GetAbilityRecord(0, first))
        out.m_level = std::max<int32_t>(out.m_level, first.m_nMinLevel);
    out.m_index = CGameSprite::FindSpellAbility(spell, out.m_level);
    // A negative index means no ability fits, and it must be tested first so that it is never used
    // to fetch a record.
    return out.m_index >= 0 && spell.GetAbilityRecord(out.m_index, out.m_ability);
}

// Stays silent when the caller passes -1 for the text or the caster is not a creature, as the
// message needs a creature's name and colour.
void ReportOutOfRange(CGameScriptedObject& caster, int32_t strref) {
    CGameSprite* creature = CGameScriptedObject::AsCreature(&caster);
    if (strref != -1 && creature != nullptr)
        SendToRouter(new CMessageDisplayStringRef(creature->GetNameStrRef(), strref, creature->GetNameColour(),
                                                  kTextColour, -1, caster.m_id, caster.m_id));
}

// Returns a missile that nobody owns yet. The caller has to add its effects and then hand it over
// with Launch, so no path between the two may return early.
CMissile* CreateCastMissile(CGameScriptedObject& caster, const CSpellAbility& ability,
                            const SpellCastModifiers* modifiers, bool atPoint) {
    // The replacing projectile is numbered as the ability's own.
    const uint16_t number = modifiers != nullptr && modifiers->m_nProjectile != 0 ? modifiers->m_nProjectile
                                                                                   : ability.m_nProjectile;
    // The stored number is one below the id that Create expects: 20 in the ability or the
    // modifiers makes projectile 21. A zero in the modifiers means no replacement.
    const uint16_t id = uint16_t(number + 1);
    CMissile* missile = CMissile::Create(id, &caster, 1);
    if (modifiers != nullptr) {
        // A percentage of the projectile's own speed: 20 at 150 percent becomes 30.
        missile->m_nSpeed = int16_t(missile->m_nSpeed * modifiers->m_nSpeedPercent / 100);
        // Retargeting puts a default specifier in place of the projectile's own, the object one
        // for a cast at a point and the target one for a cast at an object.
        if (modifiers->m_bRetarget != 0) {
            if (atPoint) missile->SetObjectSpecifier(CObjectSpecifier());
            else missile->SetTargetSpecifier(CObjectSpecifier());
        }
    }
    return missile;
}

// Fills in what the effect cannot know from the spell or item alone: where it comes from, whom or
// what point it was aimed at, and its scaled duration. It must run before DeliverCastEffect, which
// gives the effect away. A targetId of -1 stands for a cast at a point.
void PrepareCastEffect(CGameScriptedObject& caster, CActiveEffect& effect, const CResourceName& name,
                       int32_t targetId, const CPosition& point, const SpellCastModifiers* modifiers,
                       int32_t percent) {
    CEffectBody& body = effect.m_body;
    body.m_nSourceX = caster.m_pos.x;
    body.m_nSourceY = caster.m_pos.y;
    effect.m_nSourceId = caster.m_id;
    effect.m_nOriginTargetId = targetId;
    body.m_nTargetX = point.x;
    body.m_nTargetY = point.y;
    effect.SetSourceResource(name);
    if (modifiers != nullptr) {
        // Only timing 0 is scaled by the modifiers, while the caster's percentage below applies to
        // any timing. A duration of 60 with 150 percent from the modifiers and 50 from the caster
        // becomes 90, then 45.
        if (body.m_nTiming == 0) body.m_nDuration = body.m_nDuration * modifiers->m_nDurationPercent / 100;
        body.m_nSaveBonus += modifiers->m_nSaveBonus;
    }
    if (percent != 100) body.m_nDuration = percent * body.m_nDuration / 100;
}

}  // namespace

// Returns -2 when nothing was cast and -1 when the spell went off. Every check comes before the
// missile is created, so a refused cast leaves no missile, message or trigger behind.
int16_t CGameScriptedObject::CastSpellAtObject(const CResourceName& name, CGameEntity* target, bool checkRange,
                                               int32_t outOfRangeStrref, const SpellCastModifiers* modifiers,
                                               bool showFeedback, bool quiet) {
    if (target == nullptr) return -2;
    const CSpellFileRef spell(name);
    if (!spell.IsValid()) return -2;
    SCastStart start;
    if (!StartScriptedCast(*this, spell, modifiers, false, start)) return -2;
    const CSpellAbility& ability = start.m_ability;
    if (checkRange && !InCellRange(m_pos, target->m_pos, ability.m_nRange)) {
        ReportOutOfRange(*this, outOfRangeStrref);
        return -2;
    }
    CGameSprite* creature = AsCreature(this);
    CMissile* missile = CreateCastMissile(*this, ability, modifiers, false);
    const bool screen = CasterScreenActive();
    // Modifiers may switch the effects off. The projectile is then still launched and the triggers
    // still raised, but it carries none of the spell's effects.
    if (modifiers == nullptr || modifiers->m_bApplyEffects != 0) {
        for (int j = 0; j < ability.m_nEffectCount; ++j) {
            std::unique_ptr<CActiveEffect> effect(spell.CreateAbilityEffect(start.m_index, j, this));
            if (!effect) continue;
            PrepareCastEffect(*this, *effect, name, target->m_id, target->m_pos, modifiers, start.m_percent);
            // Copied before the call because the effect is moved into the first argument and may
            // not be read while the last one is worked out.
            const uint8_t type = effect->m_body.m_nTargetType;
            DeliverCastEffect(std::move(effect), target, missile, modifiers,
                              screen && (type == 1 || target == this));
        }
    }
    const uint16_t type = spell.GetSpellType();
    CGameSprite* targetCreature = AsCreature(target);
    if (creature != nullptr && showFeedback)
        creature->ShowFeedback(kFeedbackCast, type == kSpellTypeWizard || type == kSpellTypePriest ? 1 : 0, 0, 0,
                               spell.GetNameStrref(), 0,
                               targetCreature != nullptr ? targetCreature->GetName() : CTextString());
    // Sent before the launch because it reads the projectile's id, and the missile may be gone
    // once Launch returns.
    SendToRouter(new CMessageLaunchProjectile(missile->m_nProjectileId, target->m_id, target->m_pos.x,
                                              target->m_pos.y, CMissile::GetTargetRadius(this), m_id, m_id));
    // Aura, casting sound and level message belong to a plain cast by a creature. Any modifiers,
    // or the quiet flag, leave them out.
    const bool dressed = creature != nullptr && modifiers == nullptr && !quiet;
    if (dressed) {
        creature->ShowCastingAura(&spell, &ability, target->m_pos, nullptr);
        const int32_t plain = creature->GetCasterLevel(spell, 0);
        // Reports only the difference between the level used and the one GetCasterLevel gives with
        // 0: 12 against 10 shows 2, and equal levels show nothing.
        if (start.m_level != plain)
            creature->ShowFeedback(kFeedbackLevelChanged, start.m_level - plain, 0, 0, 0, 0, CTextString());
    }
    // The area owns the projectile from its launch on; a launch that cannot place it deletes it.
    missile->Launch(m_pArea, m_id, target->m_id, target->m_pos.x, target->m_pos.y, kLaunchHeight, 0);
    if (dressed) creature->PlayCastingSound(&spell, &ability);
    RaiseCastTriggers(name, spell, target);
    return -1;
}

// Follows the same course as CastSpellAtObject, but with no target object: effects are prepared
// with id -1, the character screens get no special treatment, and StartScriptedCast may raise the
// level. The return values mean the same.
int16_t CGameScriptedObject::CastSpellAtPoint(const CResourceName& name, const CPosition& point, bool checkRange,
                                              int32_t outOfRangeStrref, const SpellCastModifiers* modifiers,
                                              bool showFeedback, bool quiet) {
    const CSpellFileRef spell(name);
    if (!spell.IsValid()) return -2;
    SCastStart start;
    if (!StartScriptedCast(*this, spell, modifiers, true, start)) return -2;
    const CSpellAbility& ability = start.m_ability;
    if (checkRange && !InCellRange(m_pos, point, ability.m_nRange)) {
        ReportOutOfRange(*this, outOfRangeStrref);
        return -2;
    }
    CGameSprite* creature = AsCreature(this);
    CMissile* missile = CreateCastMissile(*this, ability, modifiers, true);
    const uint16_t type = spell.GetSpellType();
    if (modifiers == nullptr || modifiers->m_bApplyEffects != 0) {
        const CScriptAction& action = m_currentAction;
        // The number handed to the level adjustment comes from the action being run: its text
        // resolved to a number, or its first parameter when the text is empty.
        const int32_t number = action.m_text1.IsEmpty()
                                   ? action.m_parameter1
                                   : SpellResourceNameToId(CResourceName(static_cast<const char*>(action.m_text1)),
                                                           spell.GetSpellLevel());
        for (int j = 0; j < ability.m_nEffectCount; ++j) {
            std::unique_ptr<CActiveEffect> effect(spell.CreateAbilityEffect(start.m_index, j, this));
            if (!effect) continue;
            PrepareCastEffect(*this, *effect, name, -1, point, modifiers, start.m_percent);
            CEffectBody& body = effect->m_body;
            // Only timings 0 and 3 are adjusted for the caster's level. Effects with other timings
            // go on as PrepareCastEffect left them.
            if (body.m_nTiming == 0 || body.m_nTiming == 3) {
                if (creature != nullptr) {
                    // Keeps the duration as it stood before the scaling below overwrites it.
                    if (body.m_nTiming == 3) body.m_nSpecial = body.m_nDuration;
                    const int32_t base = creature->m_derivedStats->GetStat(type == kSpellTypeWizard ? 53 : 54);
                    body.m_nDuration = body.m_nDuration * base / 100;
                    effect->m_nInitialDuration = body.m_nDuration;
                }
                AdjustSpellEffectForLevel(*effect, start.m_level, number);
            }
            // With a null target, effects of types 2 and 9 go onto the missile and type 7 does
            // nothing.
            DeliverCastEffect(std::move(effect), nullptr, missile, modifiers, false);
        }
    }
    if (creature != nullptr && showFeedback)
        creature->ShowFeedback(kFeedbackCast, type == kSpellTypeWizard || type == kSpellTypePriest ? 1 : 0, 0, 0,
                               spell.GetNameStrref(), 0, CTextString());
    SendToRouter(new CMessageLaunchProjectile(missile->m_nProjectileId, -1, point.x, point.y,
                                              CMissile::GetTargetRadius(this), m_id, m_id));
    const bool dressed = creature != nullptr && modifiers == nullptr && !quiet;
    if (dressed) {
        creature->ShowCastingAura(&spell, &ability, point, nullptr);
        const int32_t plain = creature->GetCasterLevel(spell, 0);
        if (start.m_level != plain)
            creature->ShowFeedback(kFeedbackLevelChanged, start.m_level - plain, 0, 0, 0, 0, CTextString());
    }
    if (dressed) creature->PlayCastingSound(&spell, &ability);
    // The null target leaves out the trigger for being cast at, while listeners and the area
    // script still hear of the spell.
    RaiseCastTriggers(name, spell, nullptr);
    // Must stay the last use of the missile, as a failed launch deletes it.
    missile->Launch(m_pArea, m_id, -1, point.x, point.y, kLaunchHeight, 0);
    return -1;
}

namespace {

// The item returns a pointer into raw ability bytes, which are decoded into a separate record. A
// null pointer means there is no such ability, and both callers then return -2.
bool ReadItemAbility(const CItemInstance& item, int index, CItemAbility& out) {
    const uint8_t* bytes = item.GetAbility(index);
    if (bytes == nullptr) return false;
    CByteReader reader(std::span<const uint8_t>(bytes, CItemAbility::kSize));
    return out.Read(reader);
}

}  // namespace

// Shares the effect handling of the spell casts but has no range check, feedback or triggers, so a
// caller that needs a range limit must test it beforehand. A missing item, target or ability
// returns -2 before a missile exists.
int16_t CGameScriptedObject::UseItemAbilityAtObject(CItemInstance* item, int abilityIndex, CGameEntity* target) {
    CItemAbility ability;
    if (target == nullptr || item == nullptr || !ReadItemAbility(*item, abilityIndex, ability)) return -2;
    const uint16_t id = ability.m_nRange == kRangeUnlimited ? 1 : uint16_t(ability.m_nProjectile + 1);
    CMissile* missile = CMissile::Create(id, this, 1);
    for (int j = 0; j < ability.m_nEffectCount; ++j) {
        std::unique_ptr<CActiveEffect> effect(item->CreateAbilityEffect(abilityIndex, j, this));
        if (!effect) continue;
        // The item's own name becomes the source of the effect. Null modifiers and 100 percent
        // leave the duration as the item defines it.
        PrepareCastEffect(*this, *effect, item->GetResRef(), target->m_id, target->m_pos, nullptr, 100);
        DeliverCastEffect(std::move(effect), target, missile, nullptr, false);
    }
    // Used twice: in the message and as the launch height, where the spell casts pass
    // kLaunchHeight.
    const int32_t radius = CMissile::GetTargetRadius(this);
    SendToRouter(new CMessageLaunchProjectile(missile->m_nProjectileId, target->m_id, target->m_pos.x,
                                              target->m_pos.y, radius, m_id, m_id));
    missile->Launch(m_pArea, m_id, target->m_id, target->m_pos.x, target->m_pos.y, radius, 0);
    return -1;
}

// The point version of UseItemAbilityAtObject. Effects get target id -1 and a null target, so
// those of type 1 still reach the user at once while types 2 and 9 travel with the missile.
int16_t CGameScriptedObject::UseItemAbilityAtPoint(CItemInstance* item, int abilityIndex, const CPosition& point) {
    CItemAbility ability;
    if (item == nullptr || !ReadItemAbility(*item, abilityIndex, ability)) return -2;
    const uint16_t id = ability.m_nRange == kRangeUnlimited ? 1 : uint16_t(ability.m_nProjectile + 1);
    CMissile* missile = CMissile::Create(id, this, 1);
    for (int j = 0; j < ability.m_nEffectCount; ++j) {
        std::unique_ptr<CActiveEffect> effect(item->CreateAbilityEffect(abilityIndex, j, this));
        if (!effect) continue;
        PrepareCastEffect(*this, *effect, item->GetResRef(), -1, point, nullptr, 100);
        DeliverCastEffect(std::move(effect), nullptr, missile, nullptr, false);
    }
    const int32_t radius = CMissile::GetTargetRadius(this);
    // Goes out ahead of Launch for the same reason as in the spell casts: the id is read from the
    // missile, which is no longer ours afterwards.
    SendToRouter(new CMessageLaunchProjectile(missile->m_nProjectileId, -1, point.x, point.y, radius, m_id, m_id));
    missile->Launch(m_pArea, m_id, -1, point.x, point.y, radius, 0);
    return -1;
}
