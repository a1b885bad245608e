// The game-specific combat and cinematic hooks: the freeze, special projectiles' hit rolls and
// missiles, hit triggers, armour hit sounds and darkness.
#include <algorithm>

#include "core/app/engine_mode.h"
#include "core/types/random.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "projectiles/special/missile_charged_missiles.h"
#include "resources/text/ini_reader.h"
#include "rules/creature_stats.h"
#include "rules/duskmantle.h"
#include "rules/item_instance.h"
#include "rules/rule_book.h"
#include "rules/rule_book_game.h"
#include "rules/table_values.h"
#include "script/script_trigger.h"
#include "world/area/game_area.h"

namespace {

// An object held by the freeze is given action 63 with the largest int32_t as its argument, so the
// wait does not run out before EndFreeze clears it.
constexpr int16_t kWaitAction = 63;
constexpr int32_t kWaitForever = 0x7fffffff;
constexpr int16_t kFollowUpAction = 133;
constexpr uint32_t kFrozenFlag = 0x80000000u;

// The freeze does not replace these actions. It lets the current one stand and queues the wait
// behind it, where other actions are dropped at once.
bool IsUninterruptible(int16_t action) {
    switch (action) {
    case 31: case 95: case 113: case 114: case 160: case 181: case 191: case 192: return true;
    default: return false;
    }
}

// Ids are kept instead of pointers across calls, so an object that has gone comes back as null
// here and callers must test for it.
CGameEntity* Lookup(int32_t id) {
    CGameEntity* object = nullptr;
    return GetObjectIdTable().Lookup(id, object) == CObjectIdTable::kFound ? object : nullptr;
}

CGameSprite* AsCreature(CGameEntity* object) {
    return object && object->GetObjectType() == CGameEntity::kTypeCreature ? static_cast<CGameSprite*>(object) : nullptr;
}

// Objects that are not creatures give 0, so flag tests on a door or container simply fail.
uint32_t StateFlags(CGameEntity* object) {
    const CGameSprite* creature = AsCreature(object);
    return creature ? creature->GetActiveStats().m_dwStateFlags : 0;
}

}  // namespace

// ---- the cinematic freeze ----

void CDuskmantle::SetPendingMode(int32_t mode) {
    // The name and id are reset along with the mode, so nothing from an earlier pending mode is
    // carried into this one.
    CRuleBookGame* game = Game();
    if (!game) return;
    game->m_nPendingMode = mode;
    game->m_pendingName.Empty();
    game->m_nPendingId = -1;
}

void CDuskmantle::ReleaseOrphanedFreeze(CGameArea* area) {
    // An owner of -1 means nobody in particular holds the freeze, so there is no object whose
    // absence could release it.
    if (!m_bFreezeActive || !m_nFreezeValue || m_nFreezeOwner == -1) return;
    if (Lookup(m_nFreezeOwner)) return;
    // The owner went without ending its freeze: nothing else would ever end it.
    EndFreeze(area, true);
}

// A value other than zero starts a freeze and zero ends it. On the ending call pauseMusic takes
// the opposite sense and tells EndFreeze to resume the music.
void CDuskmantle::SetCinematicFreeze(CGameArea* area, int32_t value, bool pauseMusic, int32_t ownerId) {
    CRuleBookGame* game = Game();
    if (!game) return;
    if (value != 0) {
        if (game->IsPaused() || game->GetInterfaceState() == 0x1016E) {
            m_nFreezeOwner = -1;
            return;
        }
        // This must come before the next test, which would otherwise see the abandoned freeze as
        // still running and ignore the new request.
        ReleaseOrphanedFreeze(area);
        // Freezes do not nest: a request during a running one is dropped, so m_frozenObjects holds
        // the records of a single freeze.
        if (m_bFreezeActive || m_nFreezeValue || m_nFreezeOwner >= 0 || !area) return;
        // A refused freeze changes the game state and pending mode instead. It returns before
        // anything is paused, hidden or recorded, so there is nothing to undo.
        if (m_bFreezeRefused) {
            game->SetState(2, 0);
            SetPendingMode(20);
            return;
        }
        if (pauseMusic) game->PauseMusic(true);
        m_nFreezeValue = value;
        m_bFreezeActive = 1;
        m_nFreezeOwner = ownerId;
        game->m_nInterfaceFlags = 0;
        area->m_nFreezeValue = 0;
        game->m_nCursorKind = 0;
        game->m_nFreezeByte = 4;
        game->SetInterfaceHidden(true);
        std::vector<int32_t> ids;
        area->CollectObjectIds(ids);
        for (int32_t id : ids) {
            CGameEntity* object = Lookup(id);
            // IsScripted guards the static_cast below; objects without scripts have no action to
            // hold.
            if (!object || !object->IsScripted()) continue;
            auto* scripted = static_cast<CGameScriptedObject*>(object);
            CGameSprite* creature = AsCreature(object);
            // Dead creatures still have their action held, but their flags, animation sequence and
            // targets are left alone.
            const bool living = creature && !creature->IsDead();
            SFrozenObject record;
            record.m_nId = id;
            // The action must be saved before the queue is touched, since EndFreeze restores it
            // from this record.
            record.m_savedAction = scripted->GetCurrentAction();
            if (living) {
                // The flags are copied before the frozen bit goes in. EndFreeze writes the whole
                // word back, and that is what takes the bit out again.
                record.m_dwFlags = creature->m_dwFlags;
                creature->m_dwFlags |= kFrozenFlag;
            }
            if (IsUninterruptible(scripted->GetCurrentAction().m_actionID)) {
                record.m_savedAction = scripted->GetCurrentAction();
                // The running action stays current and the endless wait follows it, so the object
                // finishes what it is doing and then stands still.
                scripted->AddAction(CScriptAction(kWaitAction, kWaitForever));
                scripted->AddAction(CScriptAction(kFollowUpAction));
            } else {
                // The rest of the queue is discarded here and not recorded; after the freeze the
                // object resumes its current action alone.
                scripted->ClearActionQueue();
                scripted->SetCurrentAction(CScriptAction(kWaitAction, kWaitForever));
                scripted->m_actionTicks = 0;
            }
            if (living) {
                creature->SetSequence(7);
                creature->m_nTargetIds[0] = creature->m_nTargetIds[1] = -1;
            }
            m_frozenObjects.push_back(record);
        }
        return;
    }
    if (!m_bFreezeActive || !m_nFreezeValue) return;
    // A freeze with an owner ends for that owner alone: if 40 started it, a call from 41 returns
    // here. One started with owner -1 can be ended by anybody.
    if (m_nFreezeOwner != -1 && m_nFreezeOwner != ownerId) return;
    EndFreeze(area, pauseMusic);
}

// Both the ordinary end and the release of an orphaned freeze come through here. The freeze fields
// are cleared even without a game or an area, so a later freeze is not blocked.
void CDuskmantle::EndFreeze(CGameArea* area, bool resumeMusic) {
    CRuleBookGame* game = Game();
    if (resumeMusic && game) game->PauseMusic(false);
    m_nFreezeValue = 0;
    m_bFreezeActive = 0;
    m_nFreezeOwner = -1;
    if (game) {
        game->m_nInterfaceFlags = -1;
        game->SetInterfaceHidden(false);
    }
    if (area) area->m_nFreezeValue = 0;
    for (const SFrozenObject& record : m_frozenObjects) {
        CGameEntity* object = Lookup(record.m_nId);
        if (!object || !object->IsScripted()) continue;
        auto* scripted = static_cast<CGameScriptedObject*>(object);
        // Death is tested again because the creature may have died during the freeze, and a corpse
        // must not get its living flags back.
        if (CGameSprite* creature = AsCreature(object); creature && !creature->IsDead())
            creature->m_dwFlags = record.m_dwFlags;
        // Clearing first removes the endless wait and the follow-up action, which would otherwise
        // run after the restored action.
        scripted->ClearActionQueue();
        scripted->SetCurrentAction(record.m_savedAction);
    }
    // Records left here would be applied again at the end of the next freeze.
    m_frozenObjects.clear();
}

// ---- attack rolls ----

int CDuskmantle::RollProjectileHit(const SProjectileHit& record, int32_t& outCritical) {
    // A base of -127 stands for "none given", so ResolveAttackRoll takes the attacker's own value.
    // If either object is gone, the result is a miss without a critical.
    outCritical = 0;
    CGameEntity* source = Lookup(record.m_nSourceId);
    CGameEntity* target = Lookup(record.m_nTargetId);
    if (!source || !target) return 0;
    return ResolveAttackRoll(source, target, outCritical, record.m_nBonus, -127, record.m_bFeedback);
}

// Differs from RollProjectileHit in passing a fixed base, so a creature's own stat 7 is not used.
// The division drops fractions: an option of 50 gives 13 - 2 = 11, and 24 still gives 13.
int CDuskmantle::RollProjectileHitDefault(const SProjectileHit& record, int32_t& outCritical) {
    outCritical = 0;
    CGameEntity* source = Lookup(record.m_nSourceId);
    CGameEntity* target = Lookup(record.m_nTargetId);
    if (!source || !target) return 0;
    const CRuleBookGame* game = Game();
    const int32_t base = 13 - (game ? game->m_nToHitOption : 0) / 25;
    return ResolveAttackRoll(source, target, outCritical, record.m_nBonus, base, record.m_bFeedback);
}

// The roll hits when d20 plus modifiers reaches base minus armour class. With base 15 and armour
// class 5, 10 is needed, so a roll of 8 with bonus 2 hits. A lower armour class raises the number
// needed.
int CDuskmantle::ResolveAttackRoll(CGameEntity* source, CGameEntity* target, int32_t& outCritical, int16_t bonus,
                                   int32_t base, bool feedback) {
    // The bare roll is kept apart from the total because 20 and 1 are judged on the die itself,
    // whatever the modifiers.
    const int32_t roll = EngineRand() % 20 + 1;
    int16_t total = int16_t(roll + bonus);
    const uint32_t targetState = StateFlags(target);
    // A dead target is hit on any roll, even a 1, and the method leaves before feedback is shown.
    if (targetState & CGameSprite::kStateDead) {
        outCritical = 0;
        return 1;
    }
    const CGameSprite* targetCreature = AsCreature(target);
    const int32_t armourClass = targetCreature ? targetCreature->GetActiveStats().GetStat(2) : 0;
    int32_t needed = 0;
    CGameSprite* attacker = AsCreature(source);
    if (attacker) {
        const CCreatureStats& s = attacker->GetActiveStats();
        needed = (base > -127 ? base : s.GetStat(7)) - armourClass;
        total = int16_t(total + s.GetStat(84));
        if (s.m_dwStateFlags & 0x2) total = int16_t(total + 2);
        if (m_pRules) {
            total = int16_t(total + TextToInt(m_pRules->m_tabSTRMOD.GetAtIndex(0, s.GetStat(36))));
            total = int16_t(total + TextToInt(m_pRules->m_tabDEXMOD.GetAtIndex(1, s.GetStat(40))));
        }
    } else {
        const CRuleBookGame* game = Game();
        // A source that is not a creature has no stats to read, so the default base stands in and
        // no strength, dexterity or state modifiers are added.
        needed = (base == -127 ? 13 - (game ? game->m_nToHitOption : 0) / 25 : base) - armourClass;
    }
    // State bit 0x20 on the target turns any total into a hit, though a roll of 1 still overrules
    // it below.
    int hit = (total >= needed || (targetState & 0x20)) ? 1 : 0;
    outCritical = 0;
    if (roll == 20) {
        hit = 1;
        // A 20 hits regardless, but the critical is withheld if the target has state bit 0x8000,
        // or is companion 5 with an item in the slot looked up here.
        bool guarded = targetState & 0x8000;
        if (targetCreature && CDuskmantle::GetCompanionIndex(targetCreature->m_scriptName.c_str()) == 5 && m_pRules &&
            targetCreature->GetItemInSlot(m_pRules->GetItemSlot(20, 0)))
            guarded = true;
        outCritical = guarded ? 0 : 1;
    } else if (roll == 1) {
        hit = 0;
    }
    // Feedback gets both the modified total and the bare roll, and needs a creature to attribute
    // them to.
    if (feedback && attacker)
        if (CRuleBookGame* game = Game()) game->ShowFeedback(*attacker, 4, total, hit, roll);
    return hit;
}

// ---- special missiles and hit triggers ----

bool CDuskmantle::CreateOverrideMissile(CGameSprite& target, int32_t casterId) {
    // True means the cast has been dealt with here; false means no override applied and nothing
    // was changed.
    CRuleBookGame* game = Game();
    if (!game) return false;
    bool inParty = false;
    for (int place = 0; place < game->GetPartyCount(); ++place) inParty = inParty || game->GetPartyId(place) == casterId;
    CGameSprite* caster = FindCreatureById(casterId);
    if (!inParty || !caster) return false;
    CMissile* missile = nullptr;
    const int32_t spell = caster->m_nPendingSpellId;
    if (caster->m_nMissileCounter > 0) {
        switch (spell) {
        case 2207: missile = new CMissileIceKnife(CResourceName("S025PROJ")); break;
        case 2405: missile = new CMissileVisualShot(CResourceName("S045FMSL")); break;
        case 2410: missile = new CMissileVisualShot(CResourceName("FRBLGREN")); break;
        case 2113:
            // This spell launches nothing. The counter is reused to hold the chosen target as id
            // plus one, so id 41 is stored as 42, and the method returns before the decrement
            // below.
            caster->m_nMissileCounter = target.m_id + 1;
            caster->m_nCastingField = 0;
            return true;
        default: return false;
        }
    }
    if (!missile) return false;
    // Each launch uses up one charge, even if the missile cannot be placed. The one that brings
    // the counter to 0 also sets the game state back to 0.
    --caster->m_nMissileCounter;
    caster->SetSequence(2);
    // The launch places the projectile, or deletes it when it cannot.
    missile->Launch(caster->m_pArea, caster->m_id, target.m_id, target.m_pos.x, target.m_pos.y,
                    CMissile::GetTargetRadius(&target), 0);
    if (caster->m_nMissileCounter == 0) game->SetState(0, 0);
    caster->m_nCastingField = 0;
    return true;
}

void CDuskmantle::SendHitTriggers(int32_t sourceId, int32_t targetId) {
    CRuleBookGame* game = Game();
    if (!game || game->m_bNoHitTriggers || game->GetInterfaceState() == 0x1016E) return;
    CGameEntity* source = Lookup(sourceId);
    if (!source) return;
    // A copy is given the source's id, so the triggers name that very object while its own
    // specifier stays unchanged.
    CObjectSpecifier named = source->m_objectSpecifier;
    named.m_instanceID = sourceId;
    game->SendAddTrigger(CScriptTrigger(32, named), sourceId, targetId);
    game->SendAddTrigger(CScriptTrigger(2, named), sourceId, targetId);
}

// ---- sounds and darkness ----

bool CDuskmantle::GetArmorHitSound(uint32_t damageType, const CGameSprite& creature, CResourceName& sound) const {
    const CRuleBookGame* game = Game();
    if (!game || !game->m_pArmorIni) return false;
    // The ini sections are named by the animation id's offset from 0xF000 in decimal: id 0xF012
    // reads section "18".
    const CTextString section = DecimalText(int(creature.GetAnimationId()) - 0xF000);
    const CIniPair* pair = game->m_pArmorIni->FindValue(section.c_str(), "armor");
    if (!pair) return false;
    char digit = 0;
    switch (damageType) {
    case 0: digit = '3'; break;
    case 0x100000: digit = '2'; break;
    case 0x800000: digit = '4'; break;
    case 0x1000000: digit = '1'; break;
    default: return false;
    }
    // Values 0 to 10 become the letters A to K, so damage type 0 with armour 3 gives HIT_03D. An
    // empty value is refused by its own test, whatever number it converts to.
    const int32_t armour = TextToInt(pair->m_value);
    if (armour < 0 || armour > 10 || pair->m_value.IsEmpty()) return false;
    CTextString name = "HIT_0";
    name += digit;
    name += char('A' + armour);
    sound = CResourceName(name);
    return true;
}

void CDuskmantle::PlayArmorHitSound(uint32_t damageType, CGameSprite& creature) {
    CResourceName sound;
    if (!GetArmorHitSound(damageType, creature, sound)) return;
    if (CRuleBookGame* game = Game()) game->PlaySound(sound, creature.m_pos, creature.m_pArea, 15);
}

// The area's flags, the time and the light at the creature's position must each allow darkness;
// the first that does not ends the test.
bool CDuskmantle::IsInDarkness(const CGameSprite& creature) const {
    const CGameArea* area = creature.m_pArea;
    if (!area) return false;
    const uint16_t f = area->m_wFlags;
    const CRuleBookGame* game = Game();
    bool checkTime = true;
    // In mode 3 flag 0x400 is required and the time counts. In other modes flag 0x20 lifts the
    // time test, and without it flag 0x2 is required.
    if (g_nEngineMode == 3) {
        if (!(f & 0x400)) return false;
    } else if (f & 0x20) {
        checkTime = false;
    } else if (!(f & 0x2)) {
        return false;
    }
    if (checkTime) {
        // Time wraps every 108000 units and the dark span crosses the wrap, from 99000 round to
        // 26999. A time of 210000 becomes 102000 and passes; without a game, 0 passes too.
        const uint32_t time = (game ? game->GetGameTime() : 0) % 108000;
        if (time >= 27000 && time <= 98999) return false;
    }
    const uint32_t light = area->GetLightColor(creature.m_pos, creature.GetDrawLayer());
    // A white tint leaves the light as it is, since l * 255 / 255 is l. Otherwise the game's
    // display tint scales it.
    const bool white = g_nEngineMode == 3 || !(f & (0x2 | 0x400)) || ((f & 0x40) && (area->m_wFlags2 & 0x2));
    const uint32_t tint = white ? 0xFFFFFF : (game ? game->GetDisplayTint() : 0xFFFFFF);
    static constexpr uint32_t kThresholds[3] = {100, 100, 200};
    for (int channel = 0; channel < 3; ++channel) {
        const uint32_t l = (light >> (8 * channel)) & 0xFF, t = (tint >> (8 * channel)) & 0xFF;
        // One channel above its threshold is enough to count as lit. Light 180 under tint 128
        // gives 23040 / 255 = 90, which is still dark against 100.
        if (l * t / 255 > kThresholds[channel]) return false;
    }
    return true;
}

bool CDuskmantle::MatchesTargetIds(int kind, CGameEntity* object, int32_t value) {
    if (!object) return false;
    const CObjectSpecifier& s = object->m_objectSpecifier;
    switch (kind) {
    case 2: return s.m_EA == value;
    case 3: return s.m_general == value;
    case 4: return s.m_race == value;
    case 6: return s.m_specific == value;
    case 7: return s.m_gender == value;
    case 8: return s.m_alignment == value;
    case 9: {
        const CGameSprite* creature = AsCreature(object);
        return creature && int32_t(creature->GetKit()) == value;
    }
    case 5:
        // Class values 202 to 209 go through the specifier's own matching, with a pattern that
        // sets just the class, instead of a plain comparison.
        if (value >= 202 && value <= 209) {
            CObjectSpecifier pattern;
            pattern.m_class = uint8_t(value);
            return s.MatchesObjectType(pattern);
        }
        return s.m_class == value;
    default: return false;
    }
}

bool CDuskmantle::IsSpecialProjectile(int id) { return id == 270 || (id >= 290 && id <= 298); }
