// Effects that make creatures at doors, chests and regions, the visuals of their arrival, and
// effects that cast whole spells.
#include <strings.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <utility>

#include "animation/creature_animation.h"
#include "core/app/vastel_hollin.h"
#include "core/types/random.h"
#include "platform/engine_log.h"
#include "creature/game_sprite.h"
#include "effects/active_effect.h"
#include "effects/effect_block.h"
#include "effects/opcodes/effect_overlay_timers.h"
#include "effects/effect_services.h"
#include "game/object_id_table.h"
#include "script/script_action.h"
#include "projectiles/missile_travel.h"
#include "effects/effect_timer.h"
#include "game/vel_game.h"
#include "messages/creature/message_add_effect.h"
#include "messages/world/message_add_trigger.h"
#include "messages/world/message_launch_projectile.h"
#include "messages/world/message_play_sound.h"
#include "messages/world/message_play_visual_effect.h"
#include "projectiles/missile.h"
#include "projectiles/missile_instant.h"
#include "resources/objects/resource.h"
#include "resources/text/text_table.h"
#include "rules/creature_stats.h"
#include "rules/rule_book.h"
#include "rules/spell_file.h"
#include "world/area/game_area.h"
#include "world/objects/scripted/game_scripted_object.h"
#include "world/objects/visuals/vef_object.h"

namespace {

constexpr uint16_t kOpcodeUnsummon = 68;
constexpr uint16_t kOpcodeHidden = 271;
constexpr uint16_t kOpcodeFlash = 215;
constexpr int16_t kTriggerSummoned = 151;
constexpr uint16_t kArrivalProjectile = 144;
constexpr int32_t kVisualOption = 32;
constexpr int kFeedbackCast = 5;
constexpr int32_t kSummonCostStat = 44;

struct SArrival {
    const char* visual;
    int32_t hidden;
    int32_t flash;
};
// In each row the flash time lies 3 or 5 ticks before the hidden time. Names are matched without
// regard to case, and a name missing here gets zero for both.
constexpr SArrival kArrivals[] = {
    {"SPPLANAR", 28, 23}, {"SPPORTAL", 20, 15}, {"SPRAISED", 48, 43}, {"SPMONSUM", 28, 23},
    {"SPANISUM", 30, 25}, {"SPWOOD", 45, 40},   {"SPSUMGTE", 90, 85}, {"SPSUMPLn", 10, 7},
    {"SPSUMDPL", 10, 7},  {"SPSUMP", 25, 22},   {"SPSpEV", 9, 6},
};

// Gives the corner pixel of a search-map cell, so cell {10, 10} becomes {160, 120}. SummonAtObject
// divides by the same 16 and 12 on the way in, and the factors must agree.
CPosition AreaPoint(const CPosition& cell) { return CPosition{cell.x * 16, cell.y * 12}; }

// The summoning table the effect names: a named resource, a numbered further table, or one of
// the five standard tables; sideFlag is set for the standard tables 5-9.
const CTextTable* SummoningTable(const CRuleBook& rules, const CEffectBody& b, bool& sideFlag,
                                 std::unique_ptr<CTextTable>& named, std::string& name) {
    static constexpr const char* kStandard[] = {"MONSUM01", "MONSUM02", "MONSUM03", "ANISUM01", "ANISUM02"};
    const CTextTable* standard[] = {&rules.m_tabMONSUM01, &rules.m_tabMONSUM02, &rules.m_tabMONSUM03,
                                    &rules.m_tabANISUM01, &rules.m_tabANISUM02};
    sideFlag = false;
    const CTextTable* table = standard[0];
    name = kStandard[0];
    if (b.m_nSpecial != 0) {
        if (b.m_nParam2 >= 0 && b.m_nParam2 < rules.m_nScriptTableCount) {
            table = &rules.m_pScriptTables[size_t(b.m_nParam2)];
            name = rules.m_tabSMTABLES.GetAtIndex(0, b.m_nParam2).c_str();
        }
    } else {
        int index = 0;
        // 1 to 4 are used as they stand and 5 to 9 wrap round to 0 to 4 with the sides swapped: 7
        // gives index 2, MONSUM03, and sets sideFlag. Other values fall back to index 0.
        if (b.m_nParam2 >= 1 && b.m_nParam2 <= 4) index = b.m_nParam2;
        if (b.m_nParam2 >= 5 && b.m_nParam2 <= 9) {
            index = b.m_nParam2 - 5;
            sideFlag = true;
        }
        table = standard[index];
        name = kStandard[index];
    }
    // A named resource replaces whichever table was picked, yet sideFlag keeps what m_nParam2 set.
    // The table is owned by named, so the caller must hold named for as long as it reads the
    // returned pointer.
    if (b.m_resource.IsSet()) {
        named = std::make_unique<CTextTable>();
        name = b.m_resource.GetText().c_str();
        named->Load(name.c_str());
        table = named.get();
    }
    return table;
}

}  // namespace

// Spends m_nParam1 as a budget, making one creature per pass until it is used up or a creature
// cannot be made or placed. Each creature that is placed gets an arrival visual, an expiry unless
// m_nTiming is 1, and a trigger naming the object. The effect is marked done first, so the early
// returns leave it finished too.
int CActiveEffect::SummonAtObject(CGameScriptedObject& object) {
    m_bDone = 1;
    CGameArea* area = object.m_pArea;
    CVelGame* game = Game();
    if (area == nullptr || game == nullptr) return 1;
    CEffectBody& b = m_body;
    const uint32_t now = game->GetGameTime();

    CEffectBlock unsummonRecord;
    InitEffectRecord(unsummonRecord, kOpcodeUnsummon);
    unsummonRecord.m_nParam1 = 1;
    unsummonRecord.m_nTiming = 4;
    // Turns the absolute end tick into seconds still to run: an end 900 ticks ahead gives 60.
    unsummonRecord.m_nDuration = int32_t((uint32_t(b.m_nDuration) - now) / 15u);
    unsummonRecord.m_nProbability1 = 100;

    const CPosition placement{b.m_nTargetX / 16, b.m_nTargetY / 12};
    bool sideFlag = false;
    std::unique_ptr<CTextTable> named;
    std::string tableName;
    const CTextTable* table = SummoningTable(game->GetRuleBook(), b, sideFlag, named, tableName);
    if (b.m_nSpecial != 0 && b.m_nFirstApply != 0) {
        // The pending dice raise the count once.
        b.m_nFirstApply = 0;
        // Each die yields 1 to m_nDiceSides: with 6 sides a draw of 16384 gives 98304 >> 15 = 3,
        // and adding 1 makes 4.
        for (int i = 0; i < b.m_nDiceCount; ++i)
            b.m_nParam1 += ((b.m_nDiceSides * (EngineRand() & 0x7FFF)) >> 15) + 1;
    }

    CGameEntity* summoner = FindObjectById(m_nSourceId);
    // A source that is gone or is no creature counts as 255, which lands on the enemy side below
    // unless sideFlag swaps it.
    const int summonerEA = summoner != nullptr && summoner->GetObjectType() == CGameEntity::kTypeCreature
                               ? summoner->GetObjectSpecifier().m_EA
                               : 255;
    while (b.m_nParam1 > 0) {
        const int rows = table->GetRowCount();
        const int row = int(((EngineRand() & 0x7FFF) * rows) >> 15);
        // The table fills these two only while they are unset, and they stay in the effect's body.
        // The first row drawn that has a visual therefore decides it for the creatures after it in
        // this summoning.
        if (!b.m_resource2.IsSet()) b.m_resource2 = CResourceName(table->GetAtIndex(1, row));
        if (!b.m_resource3.IsSet()) b.m_resource3 = CResourceName(table->GetAtIndex(2, row));
        // Held by the unique_ptr until release() below hands it over, so a break, or a timing of
        // 1, frees it.
        std::unique_ptr<CActiveEffect> unsummon(Create(unsummonRecord, kNoPoint, -1, kNoPoint, -1));

        const CResourceName resource(table->GetAtIndex(0, row));
        CCreatureFileRef file;
        file.SetName(resource);
        const uint8_t* bytes = file.GetData();
        CGameSprite* creature =
            bytes == nullptr ? nullptr
                             : CGameSprite::Create(std::span<const uint8_t>(bytes, size_t(file.GetDataSize())), 0,
                                                   CGameSprite::kNeverRemoved, 0, 0, 0xFFFFFF, -1, -1, 0, 1,
                                                   resource.GetText().c_str());
        if (creature == nullptr) {
            // Nothing else would lower the count: the summoning ends here.
            EngineLog("Summoning stopped at row %d of the table \"%s\": creature \"%s\" could not be made", row,
                      tableName.c_str(), resource.GetText().c_str());
            // Creatures placed in earlier passes stay, the rest of m_nParam1 is left unspent, and
            // the closing sound still plays.
            break;
        }
        creature->SetResRef(resource);
        CCreatureAnimation* animation = creature->m_animation.m_pAnimation.get();
        CPosition cell;
        area->m_cSearchMap.GetNearestOpenCell(cell, placement, object.GetTerrainTable(),
                                              animation != nullptr ? animation->GetPersonalSpace() : 3, 4);

        // Values from 31 to 199 are neither, so the creature keeps the side from its own file and
        // a swap changes nothing. With sideFlag set, a summoner of 4 brings enemies.
        bool ally = summonerEA <= 30;
        bool enemy = summonerEA >= 200;
        if (sideFlag) std::swap(ally, enemy);
        if (ally) {
            game->AddAlly(creature->m_id);
            creature->m_objectSpecifier.m_EA = 4;
            creature->m_secondSpecifier.m_EA = 4;
            // The refresh takes the live side from the stored one.
            creature->m_storedSpecifier.m_EA = 4;
        } else if (enemy) {
            creature->m_objectSpecifier.m_EA = 255;
            creature->m_storedSpecifier.m_EA = 255;
        }

        const bool dead = (creature->m_storedStats.m_nStateFlags & CGameSprite::kStateDead) != 0;
        uint8_t layer = 1;
        if (animation != nullptr && !(dead && animation->CanLieDown())) layer = uint8_t(animation->GetListType());
        // Has to come before the visual: the creature was made at -1, -1, and PlaySummoningVisual
        // reads its m_pos.
        if (!creature->AddToArea(area, AreaPoint(cell), 0, layer)) {
            EngineLog("Summoning stopped at row %d of the table \"%s\": creature \"%s\" could not be placed", row,
                      tableName.c_str(), resource.GetText().c_str());
            creature->RemoveAndDelete();
            break;
        }
        PlaySummoningVisual(b.m_resource2, cell, creature, area);

        // A cost of 0 or less would never end the loop.
        const int32_t cost = creature->m_derivedStats->GetStat(kSummonCostStat);
        // With m_nSpecial at 0 the budget is spent by cost: 10 with creatures costing 4 goes 6, 2,
        // -2, so three arrive and the last may overspend. With m_nSpecial set, m_nParam1 is a
        // plain head count.
        b.m_nParam1 -= b.m_nSpecial != 0 ? 1 : (cost > 0 ? cost : 1);
        if (b.m_nTiming != 1) creature->AddEffect(unsummon.release(), CGameSprite::kTimedEffects, 1, 1);
        creature->SetDirection(int16_t(((EngineRand() & 0x7FFF) * 16) >> 15));
        EffectSendMessage(new CMessageAddTrigger(CScriptTrigger(kTriggerSummoned, object.GetObjectSpecifier()),
                                                 object.m_id, creature->m_id));
    }
    EffectSendMessage(new CMessagePlaySound(CResourceName("EFF_M13"), true, object.m_id, object.m_id));
    return 1;
}

// Both results are cleared first, so an unknown visual yields 0 and 0, which PlaySummoningVisual
// takes as no flash.
void SummoningArrivalTimes(const CResourceName& visual, int32_t& hidden, int32_t& flash) {
    hidden = flash = 0;
    const CTextString name = visual.GetText();
    for (const SArrival& each : kArrivals)
        if (strcasecmp(each.visual, name.c_str()) == 0) {
            hidden = each.hidden;
            flash = each.flash;
        }
}

// Without a visual, the creature becomes source and target of a projectile launched at its own
// spot. With one, it is given timed hiding and flash effects whose times come from
// SummoningArrivalTimes, and the visual is played at the cell.
void PlaySummoningVisual(const CResourceName& visual, const CPosition& cell, CGameSprite* creature, CGameArea* area) {
    if (area == nullptr || creature == nullptr) return;
    if (!visual.IsSet()) {
        CMissile* missile = CMissile::Create(kArrivalProjectile, creature, 1);
        if (missile == nullptr) return;
        EffectSendMessage(new CMessageLaunchProjectile(missile->m_nProjectileId, creature->m_id, creature->m_pos.x,
                                                       creature->m_pos.y, 30, creature->m_id, creature->m_id));
        missile->Launch(area, creature->m_id, creature->m_id, creature->m_pos.x, creature->m_pos.y, 30, 0);
        return;
    }
    SArrival arrival{"", 0, 0};
    SummoningArrivalTimes(visual, arrival.hidden, arrival.flash);
    const uint32_t now = EffectGameTime();
    // Expiries are now plus ticks: at tick 1000 an SPPLANAR arrival gets 1028 for the hiding and
    // 1023 for the flash.
    auto addTimed = [&](uint16_t opcode, int32_t param2, uint16_t timing, int32_t ticks, const char* resource) {
        CEffectBlock record;
        InitEffectRecord(record, opcode);
        record.m_nParam2 = param2;
        record.m_nTiming = timing;
        record.m_nDuration = int32_t(now + uint32_t(ticks));
        if (resource != nullptr) record.m_resource = CResourceName(resource);
        CActiveEffect* effect = CActiveEffect::Create(record, creature->m_pos, creature->m_id, CActiveEffect::kNoPoint, -1);
        if (effect == nullptr) return;
        // The expiry is already absolute.
        effect->m_body.m_nDuration = int32_t(now + uint32_t(ticks));
        creature->AddEffect(effect, CGameSprite::kTimedEffects, 1, 1);
    };
    addTimed(kOpcodeHidden, 1, CActiveEffect::kTimingAbsolute, arrival.hidden, nullptr);
    if (arrival.flash != 0) addTimed(kOpcodeFlash, 0, 7, arrival.flash, "SPGFLSH1");
    PlayVisualAtPoint(visual, AreaPoint(cell), creature, area);
}

// Shows the visual at once and also sends it as a message, in which the area goes by its resource
// name and a missing creature by -1.
void PlayVisualAtPoint(const CResourceName& visual, const CPosition& point, CGameSprite* creature, CGameArea* area) {
    if (area == nullptr) return;
    const CTextString name = visual.GetText();
    PlayVisualEffect(name, area, point, -1, CActiveEffect::kNoPoint, kVisualOption, false, 0);
    const int32_t id = creature != nullptr ? creature->m_id : -1;
    EffectSendMessage(
        new CMessagePlayVisualEffect(name, area->m_resName, point, CActiveEffect::kNoPoint, kVisualOption, id, id));
}

// Picks the spell's ability for casterLevel, builds its effects, and sends each by its target type
// to the target, the source, the missile, the party or the area. The missile is launched last,
// when it already carries its effects.
void CActiveEffect::CastSpellFromEffect(const CResourceName& spellName, CGameSprite* target, int32_t damage,
                                        int32_t casterLevel, int32_t projectileOption) {
    if (target == nullptr) return;
    // Fixed before the loop because each effect and the launch take their origin from it; an id
    // that was already set is kept.
    if (m_nOriginTargetId == -1) m_nOriginTargetId = target->m_id;
    CGameEntity* found = FindObjectById(m_nSourceId);
    // Without a creature as source, the target serves as caster. Later, found == caster tells the
    // two cases apart, so a target in that role shows no cast feedback.
    CGameSprite* caster = found != nullptr && found->GetObjectType() == CGameEntity::kTypeCreature
                              ? static_cast<CGameSprite*>(found)
                              : target;
    CSpellFileRef spell(spellName);
    if (!spell.IsValid()) return;
    int chosen = -1;
    // The last ability whose required level is within casterLevel wins, which relies on the file
    // listing them in rising order. Requirements of 1, 5 and 9 at level 7 give index 1; if none
    // fits, the first is used.
    for (int a = 0; a < spell.GetAbilityCount(); ++a)
        if (const uint8_t* ability = spell.GetAbility(a);
            ability != nullptr && int32_t(uint16_t(ability[0x10] | ability[0x11] << 8)) <= casterLevel)
            chosen = a;
    if (chosen < 0) chosen = 0;
    const uint8_t* ability = spell.GetAbility(chosen);
    if (ability == nullptr) return;
    const uint16_t effects = uint16_t(ability[0x1E] | ability[0x1F] << 8);
    const uint16_t projectileNumber = uint16_t(ability[0x26] | ability[0x27] << 8);
    // Number 0 means no projectile. That case and a failed Create are treated alike: what the
    // missile would carry goes straight to the target.
    CMissile* missile = projectileNumber != 0 ? CMissile::Create(projectileNumber, target, 1) : nullptr;

    CGameArea* area = target->m_pArea;
    for (int e = 0; e < effects; ++e) {
        // Owned here until a branch releases it. The party and area branches pass it by reference,
        // and it is freed at the end of the pass, as is one with an unlisted target type.
        std::unique_ptr<CActiveEffect> effect(spell.CreateAbilityEffect(chosen, e, caster));
        if (effect == nullptr) continue;
        CEffectBody& b = effect->m_body;
        b.m_nSourceX = b.m_nTargetX = target->m_pos.x;
        b.m_nSourceY = b.m_nTargetY = target->m_pos.y;
        effect->m_nSourceId = m_nSourceId;
        effect->m_nOriginTargetId = m_nOriginTargetId;
        // A damage of 0 keeps the spell's own amounts; other values replace m_nParam1 in damage
        // effects and leave their dice alone.
        if (damage != 0 && b.m_nOpcode == kOpcodeDamage) b.m_nParam1 = damage;
        auto toTarget = [&] { target->AddEffect(effect.release(), CGameSprite::kTimedEffects, 0, 1); };
        auto carried = [&] {
            if (missile != nullptr) missile->AddEffect(effect.release());
            else toTarget();
        };
        switch (b.m_nTargetType) {
        case 1:
            b.m_nResistanceFlags |= 0x2;
            // With a missile, this effect does not travel along but goes to the source by message.
            if (missile != nullptr)
                EffectSendMessage(new CMessageAddEffect(effect.release(), m_nSourceId, m_nSourceId));
            else
                toTarget();
            break;
        case 2: {
            // passes governs only the 0x2 flag; the effect is carried either way. With a missile
            // it needs exclusion bit 0x1 clear and a target that matches the missile's own
            // specifier.
            bool passes = missile == nullptr;
            if (missile != nullptr && (spell.GetExclusionFlags() & 0x1) == 0) {
                CObjectSpecifier wanted;
                missile->GetTargetSpecifier(wanted);
                passes = target->GetObjectSpecifier().MatchesObjectType(wanted);
            }
            if (passes) b.m_nResistanceFlags |= 0x2;
            carried();
            break;
        }
        case 3:
            b.m_nResistanceFlags |= 0x4;
            target->ApplyEffectToParty(*effect);
            break;
        case 4:
        case 5:
        case 6:
        case 7:
        case 8:
            b.m_nResistanceFlags |= 0x4;
            if (area == nullptr) break;
            if (b.m_nTargetType == 4) area->ApplyEffectToCreatures(*effect, 0, 0, 0);
            else if (b.m_nTargetType == 5) area->ApplyEffectToCreatures(*effect, 1, 0, 0);
            else if (b.m_nTargetType == 6 && EffectIsPartyMember(m_nOriginTargetId)) target->ApplyEffectToParty(*effect);
            else if (b.m_nTargetType == 8) area->ApplyEffectToCreatures(*effect, 0, 0, 0, target->m_id);
            else area->ApplyEffectToCreatures(*effect, 0, 1, target->GetObjectSpecifier().m_specific);
            break;
        case 9:
            b.m_nResistanceFlags |= 0x2;
            carried();
            break;
        default: break;
        }
    }

    if (caster != nullptr && spell.GetNameStrref() > 0 && found == caster)
        caster->ShowFeedback(kFeedbackCast, 0, 0, 0, 0, 0,
                             target->GetObjectType() == CGameEntity::kTypeCreature ? target->GetName() : CTextString());
    if (missile == nullptr) return;
    // The missile starts from the origin target; if that object is gone, it starts at the target
    // itself.
    CGameEntity* origin = FindObjectById(m_nOriginTargetId);
    if (origin == nullptr) origin = target;
    EffectSendMessage(new CMessageLaunchProjectile(missile->m_nProjectileId, target->m_id, target->m_pos.x,
                                                   target->m_pos.y, projectileOption, origin->m_id, origin->m_id));
    missile->Launch(origin->m_pArea != nullptr ? origin->m_pArea : area, origin->m_id, target->m_id,
                    target->m_pos.x, target->m_pos.y, 0, projectileOption);
}

// ---- the decoy double of opcode 355 ----

namespace {
constexpr uint32_t kCloneRefusingAnimation = 0xF041;
}  // namespace

// Sets up the timer and makes the twin. m_bFinished is raised before the first step that can fail
// and lowered on the last line, so an early return leaves a finished timer without a double.
void CEffectTimerClone::CreateDecoyDouble(CGameSprite& target) {
    // 1
    CGameSprite* caster = FindCreatureById(m_nSourceId);
    const int level = caster != nullptr ? caster->GetActiveStats().GetAverageLevel(caster->GetObjectSpecifier().m_class) : 0;
    // Ticks of fighting time: level 10 gives 795, or 53 seconds at 15 ticks each, and a missing
    // caster gives 45. Update lowers it only in the fighting phase.
    m_nCountdown = 45 + 75 * level;
    // Here m_nType is the number of hops left, not a rate type; Update counts it down.
    m_nType = 45;
    m_nPhase = kPhaseMoving;
    // 2: the strike it hands the bearer.
    CEffectBlock hit;
    InitEffectRecord(hit, 12);
    hit.m_nPower = 10;
    hit.m_nParam1 = 6;
    hit.m_nParam2 = 0x100000;
    hit.m_nTiming = 4;
    hit.m_nDuration = 1;
    hit.m_nDiceCount = 4;
    hit.m_nDiceSides = 6;
    m_making.reset(CActiveEffect::Create(hit, target.m_pos, m_nSourceId, CActiveEffect::kNoPoint, -1));
    // 3
    m_bFinished = 1;
    CGameArea* area = target.m_pArea;
    const CResourceName base("CHARBASE");
    CCreatureFileRef file;
    file.SetName(base);
    const uint8_t* bytes = file.GetData();
    if (area == nullptr || bytes == nullptr) return;
    CGameSprite* twin = CGameSprite::Create(std::span<const uint8_t>(bytes, size_t(file.GetDataSize())), 0,
                                            CGameSprite::kNeverRemoved, 0, 0, 0xFFFFFF, target.m_pos.x,
                                            target.m_pos.y, 0, 1, base.GetText().c_str());
    if (twin == nullptr) {
        EngineLog("The double of creature %d could not be made from \"CHARBASE\"", target.m_id);
        return;
    }
    twin->SetStoredAnimationId(target.m_storedStats.m_nAnimationId);
    std::copy(std::begin(target.m_colors), std::end(target.m_colors), twin->m_colors);
    // 4
    if (!twin->AddToArea(area, target.m_pos, target.m_posZ, 0)) {
        twin->RemoveAndDelete();
        return;
    }
    // Half a turn from the bearer's facing: 3 gives 11 and 12 gives 4.
    const int16_t away = int16_t((target.m_nFacing + 8) % 16);
    twin->m_animation.m_pAnimation.reset(
        CCreatureAnimation::Create(uint16_t(target.m_storedStats.m_nAnimationId), twin->m_colors, away, nullptr, 0));
    twin->TurnToward(away);
    auto* smoke = new CMissileTravel(CResourceName("S113SMOK"), 0, 0, 0, 0, CMissileTravel::kPlayOnce);
    smoke->AddToArea(area, twin->m_pos, twin->m_posZ, 2, CResourceName("MOP902"), false, 15);
    // 5
    twin->m_objectSpecifier.m_EA = twin->m_storedSpecifier.m_EA = twin->m_secondSpecifier.m_EA = 255;
    auto give = [](CGameSprite& to, uint16_t opcode, int32_t param1, int32_t param2, uint16_t timing, int32_t duration) {
        CEffectBlock record;
        InitEffectRecord(record, opcode);
        record.m_nParam1 = param1;
        record.m_nParam2 = param2;
        record.m_nTiming = timing;
        record.m_nDuration = duration;
        to.AddEffect(CActiveEffect::Create(record, to.m_pos, to.m_id, CActiveEffect::kNoPoint, -1),
                     CGameSprite::kTimedEffects, 1, 1);
    };
    give(target, 8, int32_t(0x0AFF0A00u), 0, 0, 3);
    give(*twin, 9, 0, 0x300018, 1, 0);
    give(*twin, 65, 0, 0x300018, 1, 0);
    twin->SetStoredMaxHitPoints(target.GetStoredMaxHitPoints());
    // Also takes the maximum, so the twin starts unhurt even if the bearer is wounded.
    twin->SetStoredHitPoints(target.GetStoredMaxHitPoints());
    const CScriptAction strike(kActionStrike, target.GetObjectSpecifier(), 0, 0, 0);
    twin->InsertAction(strike);
    target.InsertAction(CScriptAction(kActionStrike));
    CCreatureAnimation* animation = twin->m_animation.m_pAnimation.get();
    m_nStepLength = int16_t(std::max(1, (animation != nullptr ? animation->GetMoveScale() : 1) * 8));
    m_nCloneId = twin->m_id;
    m_bFinished = 0;
}

// Makes the double once: m_nFirstApply is cleared at the first call with a target that passes the
// test, so later calls return early.
int CEffectCloneTimer::ApplyEffect(CGameSprite* target) {
    m_bDone = 1;
    if (target == nullptr || target->GetStoredHitPoints() <= -10 || target->IsDead() || m_body.m_nFirstApply == 0)
        return 1;
    m_body.m_nFirstApply = 0;
    // A creature of the double's own look cannot be doubled.
    if (target->GetStoredAnimationId() == kCloneRefusingAnimation) {
        CMissileInstant::PlayFizzleAt(*target);
        return 1;
    }
    auto timer = std::make_unique<CEffectTimerClone>();
    // Needed before CreateDecoyDouble, which finds the caster's level and the strike's source
    // through it.
    timer->m_nSourceId = m_nSourceId;
    timer->CreateDecoyDouble(*target);
    // The list takes the timer over, also when the twin could not be made; m_bFinished then marks
    // it as done.
    target->m_timers.AddTimer(timer.release());
    return 1;
}
