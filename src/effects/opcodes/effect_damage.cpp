// Opcode 12: damage, with its own saving throw.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "animation/creature_animation.h"
#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "core/types/random.h"
#include "core/types/rectangle.h"
#include "creature/game_sprite.h"
#include "effects/effect_block.h"
#include "effects/opcodes/effect_damage.h"
#include "effects/opcodes/effect_death.h"
#include "effects/effect_classes.h"
#include "effects/effect_list.h"
#include "effects/effect_services.h"
#include "effects/opcodes/hit_point_services.h"
#include "game/vel_game.h"
#include "game/object_id_table.h"
#include "media/sound/sound_sample.h"
#include "messages/creature/message_add_effect.h"
#include "messages/display/message_display_text.h"
#include "resources/text/string_table.h"
#include "rules/rule_book.h"
#include "messages/world/message_add_trigger.h"
#include "messages/world/message_play_sound.h"
#include "messages/creature/message_sprite_state.h"
#include "rules/creature_stats.h"
#include "rules/duskmantle.h"
#include "script/object_specifier.h"
#include "world/area/game_area.h"
#include "world/objects/visuals/vef_object.h"

namespace {

// The damage kinds by the high word of the second parameter: the resistance statistic of the
// target and the attacker's bonus index (0: none).
struct SDamageKind {
    // The bits stay in the high word, where parameter 2 holds them. The physical mark decides
    // whether CheckSavingThrow lets image and skin layers swallow the hit.
    uint32_t m_nBits;
    int16_t m_nResistance;
    int8_t m_nBonus;
    bool m_bPhysical;
};

constexpr uint32_t kCrushing = 0x0;
constexpr uint32_t kAcid = 0x10000;
constexpr uint32_t kCold = 0x20000;
constexpr uint32_t kElectricity = 0x40000;
constexpr uint32_t kFire = 0x80000;
constexpr uint32_t kPiercing = 0x100000;
constexpr uint32_t kPoison = 0x200000;
constexpr uint32_t kMagic = 0x400000;
constexpr uint32_t kMissile = 0x800000;
constexpr uint32_t kSlashing = 0x1000000;
constexpr uint32_t kMagicFire = 0x2000000;
constexpr uint32_t kMagicCold = 0x4000000;
constexpr uint32_t kStunning = 0x8000000;

// Stunning shares crushing's resistance and bonus. Magic fire and magic cold share the bonus of
// fire and cold but have resistance statistics of their own.
constexpr SDamageKind kKinds[] = {
    {kCrushing, 22, 9, true},    {kAcid, 17, 4, false},      {kCold, 15, 2, false},
    {kElectricity, 16, 3, false}, {kFire, 14, 1, false},      {kPiercing, 23, 8, true},
    {kPoison, 74, 6, false},     {kMagic, 73, 5, false},     {kMissile, 24, 10, true},
    {kSlashing, 21, 7, true},    {kMagicFire, 19, 1, false}, {kMagicCold, 20, 2, false},
    {kStunning, 22, 9, true},
};

// The match is exact, so a value with two kind bits set finds nothing. The callers then treat the
// damage as not physical, with no resistance and no bonus of its kind.
const SDamageKind* FindKind(uint32_t bits) {
    for (const SDamageKind& k : kKinds)
        if (k.m_nBits == bits) return &k;
    return nullptr;
}

constexpr int kStatMinHitPoints = 83;
constexpr int kStatImageAbsorb = 88;
constexpr int kStatLinkedImage = 141;
constexpr int kStatSkinAbsorb = 199;
constexpr int kFeedbackSpecialArea = 86;
constexpr int16_t kTriggerTookDamage = 204;
constexpr int kSaveTypeNoDifficulty = 0x2000000;
constexpr int kSaveTypePassAbsorbers = 0x4000000;
constexpr int kPowerHalf = 255;
constexpr int32_t kSkinRange = 120;
// The creature-state kind that carries the image count.
constexpr uint8_t kStateImages = 3;

void PlayVisual(const char* name, CGameSprite& target) {
    if (target.m_pArea == nullptr) return;
    PlayVisualEffect(CTextString(name), target.m_pArea, target.m_pos, target.m_id, CPosition{-1, -1}, 0, false, 0);
}

void SendSound(const char* name, int32_t from, int32_t to) {
    HitPointSend(new CMessagePlaySound(CResourceName(name), false, from, to));
}

bool RefusesDamage(CGameSprite& target) {
    CCreatureAnimation* animation = target.m_animation.m_pAnimation.get();
    return animation != nullptr && animation->RefusesDamage();
}

// The biased roll's highest value for one die: luck shifts every roll, so an unlucky creature's
// die still shows at most its sides, and a lucky one's at least 1.
int32_t MaximumDie(int32_t sides, int32_t luck) { return std::min(sides, std::max(1, sides - luck)); }

// The blood kind a special value of exactly 0x40..0x2000 chooses, else by the loss.
int32_t SpecialBloodKind(int32_t special, int32_t lost) {
    // 0x40 gives 10 and 0x2000 gives 17. A value with any further bit set matches none of them and
    // falls through to the loss: 9 for none, 3 for 1 to 5 points, 4 above that.
    for (int i = 0; i < 8; ++i)
        if (special == (0x40 << i)) return 10 + i;
    if (lost <= 0) return 9;
    return lost > 5 ? 4 : 3;
}

// Writes a remaining count back into the effects that carry it. Both lists are covered because the
// effect may be a timed or an equipped one, and the flag marks the creature's effects as changed.
void SetParam1OfOpcode(CGameSprite& target, int opcode, int32_t value) {
    target.m_timedEffects.SetParameterOfOpcode(opcode, value, false, 0, false, false);
    target.m_equippedEffects.SetParameterOfOpcode(opcode, value, false, 0, false, false);
    target.m_bEffectsChanged = true;
}

bool InSequence(int16_t sequence, std::initializer_list<int16_t> list) {
    return std::find(list.begin(), list.end(), sequence) != list.end();
}

}  // namespace

CEffectDamage::CEffectDamage() : CEffectOpcode(EffectDefaultRecord(12), CPosition{-1, -1}, -1, -1, -1, true) {}

namespace {

// The damage type's row of the rule tables and its text colour, by the high half of parameter 2.
struct SDamageTypeLine {
    // Here the type is shifted down to the low half, unlike SDamageKind::m_nBits: fire is 0x0008
    // in this table and 0x80000 in the other. The two must not be compared directly.
    uint32_t type;
    int row;
    uint32_t colour;
};
constexpr SDamageTypeLine kDamageTypeLines[] = {
    {0x0000, 3, 0xBED7D7},  {0x0001, 8, 0x19BBA8}, {0x0002, 6, 0xFFBF00},  {0x0004, 5, 0xFFF97D},
    {0x0008, 0, 0x002A9C},  {0x0010, 1, 0xBED7D7}, {0x0020, 9, 0x76E4C7},  {0x0040, 7, 0x00D7FF},
    {0x0080, 4, 0xBED7D7},  {0x0100, 2, 0xBED7D7}, {0x0200, 10, 0x002A9C}, {0x0400, 11, 0xFFBF00},
    {0x0800, 12, 0xBED7D7},
};

CTextString NumberText(int32_t n) {
    CTextString text;
    text.Format("%d", n);
    return text;
}

}  // namespace

// Writes the line for damage that ApplyEffect has settled. It reads the dealt amount from
// parameter 1, so the caller must store the final amount there first. A negative resisted amount
// means that bonuses outweighed the resistance.
void CEffectDamage::PushDamageResult(CGameSprite* target, int32_t resisted) {
    if (target == nullptr || g_pVastelHollin == nullptr) return;
    CVelGame* game = Game();
    const uint32_t level = EffectTextLevel();
    const int32_t dealt = m_body.m_nParam1;
    CTextString speaker = target->GetName();
    // Bit 0x2 of the text level switches the detailed line on for damage dealt. A hit that came to
    // nothing passes this test whatever the level.
    if ((level & 0x2) == 0 && dealt > 0) return;

    CStringTable& strings = g_pVastelHollin->GetStringTable();
    CTextMap& tokens = strings.GetTokens();
    // Damage a creature does to itself counts as having no source, so it gets the short form. The
    // type check below is needed before the cast, since the id may belong to an object that is not
    // a creature.
    const bool fromOther = m_nSourceId != -1 && m_nSourceId != target->m_id;
    CGameEntity* found = fromOther ? FindObjectById(m_nSourceId) : nullptr;
    CGameSprite* source = found != nullptr && found->GetObjectType() == CGameEntity::kTypeCreature
                              ? static_cast<CGameSprite*>(found)
                              : nullptr;
    int32_t text = -1;
    bool shortForm = false;
    if (dealt > 0) {
        const int32_t own = EffectTextReference(m_body.m_nOpcode);
        if (own == -1) return;
        text = own;
        shortForm = true;
        if (source != nullptr && !source->GetName().IsEmpty()) {
            // The sign of the resisted amount picks the text. With 7 dealt and 3 resisted, the
            // line shows 10 as the original damage; with 12 dealt and -2 resisted it shows 2 and
            // 10.
            text = resisted > 0 ? 0xF000CF : resisted == 0 ? 0xF000CE : 0xF000D0;
            shortForm = false;
            tokens.GetOrAdd("DAMAGEE") = target->GetName();
            tokens.GetOrAdd("AMOUNT") = NumberText(dealt);
            tokens.GetOrAdd("RESISTED") = NumberText(resisted < 0 ? -resisted : resisted);
            tokens.GetOrAdd("ORIGDMG") = NumberText(dealt + resisted);
            tokens.GetOrAdd("DAMAGER") = source->GetName();
        }
    } else {
        if (source == nullptr || source->GetName().IsEmpty()) return;
        text = 0xF00081;
        tokens.GetOrAdd("DAMAGEE") = target->GetName();
        // For a hit without damage the line is spoken by the source, not by the target, and
        // without a named source there is no line at all.
        speaker = source->GetName();
    }

    const uint32_t type = uint32_t(m_body.m_nParam2) >> 16;
    // A type missing from the table keeps this default line, so the row index below stays within
    // the table's rows.
    SDamageTypeLine line{type, 0, 0xBED7D7};
    for (const SDamageTypeLine& candidate : kDamageTypeLines)
        if (candidate.type == type) line = candidate;
    if (game != nullptr) tokens.GetOrAdd("TYPE") = FetchString(game->GetRuleBook().m_nDamageTypeValue[line.row]);

    CStringFetchResult fetched;
    strings.Fetch(text, fetched);
    // The string's sound plays before the text is tested, so an entry with a sound and no text is
    // still heard.
    if (fetched.m_sound.m_name.IsSet()) {
        CSoundSample& sample = GetSound();
        sample.SetResource(fetched.m_sound.m_name);
        if (!sample.IsLooping()) sample.SetFireAndForget(true);
        sample.SetChannel(15, target->m_pArea);
        sample.PlayAt(target->m_pos.x, target->m_pos.y, 0, false);
    }
    if (fetched.m_text.IsEmpty()) return;
    CTextString shown = fetched.m_text;
    if (shortForm) shown.Format("%s (%d)", fetched.m_text.c_str(), dealt);
    auto* message = new CMessageDisplayText(speaker, shown, target->GetNameColour(), line.colour, -1, target->m_id,
                                            target->m_id);
    message->m_bOverObject = 0;
    EffectSendMessage(message);
}

void CEffectDamage::ShowFeedback(CGameSprite* target) {
    if (g_nEngineMode == 3) return;
    // Feedback lines on, and not the detailed damage line in their place.
    const uint32_t level = EffectTextLevel();
    if ((level & 0x8) != 0 && (level & 0x2) == 0) CActiveEffect::ShowFeedback(target);
}

// Returns 0 when the damage is stopped and nonzero when it goes on. It also changes state: it can
// use up an image or a layer on the target, and it marks this effect for halving, which
// ApplyEffect carries out later.
int CEffectDamage::CheckSavingThrow(CGameSprite* target, std::span<uint8_t, 6> rolls) {
    if (target == nullptr) return CActiveEffect::CheckSavingThrow(target, rolls);
    // Images come before the test of the kind, so damage of any kind costs one: with 4 images the
    // hit is lost and 3 remain. The new count goes to the field, to the state message and to the
    // opcode-159 effects, which have to agree.
    if (target->m_nMirrorImages > 0) {
        const uint8_t left = uint8_t(target->m_nMirrorImages - 1);
        target->m_nMirrorImages = left;
        HitPointSend(new CMessageSpriteStateChange(kStateImages, left, target->m_id, target->m_id));
        SetParam1OfOpcode(*target, 159, left);
        return 0;
    }
    const uint32_t kind = uint32_t(m_body.m_nParam2) & 0xFFFF0000u;
    const SDamageKind* k = FindKind(kind);
    // A physical hit uses up one layer of one absorber. Opcode 218 is tried first, and opcode 314
    // is reached once that count is no longer above 0. The save type bit lets a hit pass both.
    if (k != nullptr && k->m_bPhysical && (m_body.m_nSaveType & kSaveTypePassAbsorbers) == 0) {
        const int32_t first = target->m_derivedStats->GetStat(kStatImageAbsorb);
        if (first > 0) {
            SetParam1OfOpcode(*target, 218, first - 1);
            return 0;
        }
        if (target->GetActiveStats().GetStat(kStatSkinAbsorb) > 0) {
            SetParam1OfOpcode(*target, 314, target->m_derivedStats->GetStat(kStatSkinAbsorb) - 1);
            return 0;
        }
    }
    const int result = CActiveEffect::CheckSavingThrow(target, rolls);
    if (result != 0) return result;
    if (g_nEngineMode == 3) {
        // A passed save leaves the effect in force at half strength, unless its resource is NEG or
        // it has no save type. The power of 255 is the mark that ApplyEffect reads.
        if (m_body.m_nSaveType != 0 && !(m_body.m_resource == CResourceName("NEG"))) {
            m_body.m_nPower = kPowerHalf;
            return 1;
        }
        return 0;
    }
    // The d100 roll carries the save's mark in bit 7.
    if ((rolls[5] & 0x80) == 0 && (m_body.m_nSpecial & 0x100) != 0) {
        // Outside engine mode 3, bit 0x100 asks for half damage on a save and bit 0x200 records
        // that it is due. ApplyEffect tests the second bit.
        m_body.m_nSpecial |= 0x200;
        return 1;
    }
    return 0;
}

// The order of the steps matters: the dice first, then bonuses, resistance and difficulty, then
// the absorbing pools, and the hit points last. Each exit returns 1; what differs is m_bDone,
// which the deferral leaves unset and finish sets.
int CEffectDamage::ApplyEffect(CGameSprite* target) {
    if (target == nullptr) {
        m_bDone = 1;
        return 1;
    }
    // 1: the deferral keeps the effect for the next pass.
    if (target->m_bDamageDeferred) return 1;
    const bool mode3 = g_nEngineMode == 3;
    CEffectBody& b = m_body;
    auto finish = [this] {
        m_bDone = 1;
        return 1;
    };
    CGameSprite* source = FindCreatureById(m_nSourceId);
    // The hit points before the blow are kept for the whole method: the loss, the healing, the hit
    // sequence and the wounded cry are all measured against them.
    const int16_t before = target->GetStoredHitPoints();
    target->m_bWasHitShown = 1;
    if (RefusesDamage(*target) || target->HasMinHitPointsGuard() ||
        (b.m_sourceResource == CResourceName("SPIN823") && HitPointOutOfNormalPlay()))
        return finish();

    // With no source id the blow comes from the stored source position. If the id names an object
    // that is gone, the direction stays 0.
    int16_t direction = 0;
    if (m_nSourceId == -1)
        direction = target->GetDirectionTo(CPosition{b.m_nSourceX, b.m_nSourceY});
    else if (CGameEntity* object = FindObjectById(m_nSourceId))
        direction = target->GetDirectionTo(object->m_pos);
    const int32_t minimum = target->m_tempStats->GetStat(kStatMinHitPoints);

    if (!mode3 && !target->GetActiveStats().TestStateBit(36) && (b.m_nSpecial & 0x400) == 0) {
        CEffectBlock wake = EffectDefaultRecord(2);
        CActiveEffect* effect = CActiveEffect::Create(wake, CPosition{b.m_nSourceX, b.m_nSourceY}, m_nSourceId,
                                                      CPosition{b.m_nTargetX, b.m_nTargetY}, m_nOriginTargetId);
        target->AddEffect(effect, CGameSprite::kTimedEffects, 0, 1);
    }

    // 7: stone and ice shatter; the dead and the destroyed take nothing.
    const uint32_t state = target->GetStoredStateFlags();
    if ((state & 0xC0) != 0) {
        auto* death = new CEffectDeath();
        // The two values cross over: stored state 0x80 asks for death kind 0x40, and state 0x40
        // for 0x80. If both are set, 0x80 decides. The dice are not rolled, since any blow
        // destroys such a creature.
        death->m_body.m_nParam2 = (state & 0x80) != 0 ? 0x40 : 0x80;
        death->m_body.m_nSourceX = b.m_nSourceX;
        death->m_body.m_nSourceY = b.m_nSourceY;
        death->m_nSourceId = m_nSourceId;
        death->m_nOriginTargetId = m_nOriginTargetId;
        target->AddEffect(death, CGameSprite::kTimedEffects, 0, 1);
        return finish();
    }
    if (before <= -10 || (state & CGameSprite::kStateDead) != 0) return finish();

    // 8: the engine-mode-3 caster extras.
    int32_t bonus = 0;
    bool atMaximum = false;
    bool inAreaB = false;
    // The areas are tested in the order B, A, C and the first match decides. The bonus of 6
    // further down is added on top, so the storm spell in area B can reach 1 + 6 = 7, with its
    // dice at their maximum.
    if (mode3 && source != nullptr) {
        const CResourceName& parent = m_parentResource;
        const bool missile = parent == CResourceName("SPWI101") || parent == CResourceName("SPWI104") ||
                             parent == CResourceName("SPWI305");
        const bool storm = parent == CResourceName("SPWI803");
        if (CDuskmantle::IsInSpecialAreaB(*source)) {
            inAreaB = true;
            if (missile) atMaximum = true;
            else if (storm) bonus = 1;
            if (missile || storm) source->ShowFeedback(kFeedbackSpecialArea, 0, 0, 0, 0, 0, CTextString());
        } else if (CDuskmantle::IsInSpecialAreaA(*source)) {
            if (storm) {
                bonus = 6;
                source->ShowFeedback(kFeedbackSpecialArea, 0, 0, 0, 0, 0, CTextString());
            }
        } else if (CDuskmantle::IsInSpecialAreaC(*source)) {
            if (storm) {
                bonus = 1;
                source->ShowFeedback(kFeedbackSpecialArea, 0, 0, 0, 0, 0, CTextString());
            }
        }
        if (source->HasOpcode382AndAnimation50()) {
            bonus += 6;
            if (CDuskmantle::IsInSpecialAreaB(*source)) {
                atMaximum = true;
                source->ShowFeedback(kFeedbackSpecialArea, 0, 0, 0, 0, 0, CTextString());
            }
        }
    }

    // 9, 10: the dice, with the luck of the block before this pass.
    const int32_t luck = target->m_tempStats->GetStat(CCreatureStats::kStatLuck);
    int32_t total = 0;
    if (atMaximum)
        total = b.m_nDiceSides > 0 ? MaximumDie(b.m_nDiceSides, luck) * std::max(0, b.m_nDiceCount) : 0;
    else
        total = EffectRollSum(b.m_nDiceCount, b.m_nDiceSides, -luck);
    // Parameter 1 turns from the flat part into the full total: a flat 2, a bonus of 1 and dice of
    // 9 make 12. The rolled copy is kept because the amount changes below and the resisted part is
    // the difference of the two.
    int32_t amount = bonus + total + b.m_nParam1;
    b.m_nParam1 = amount;
    const int32_t rolled = amount;
    // Bit 0x20 of the special value silences the damage line, except in engine mode 3.
    const bool pushLine = amount != 0 && ((b.m_nSpecial & 0x20) == 0 || mode3);

    // 11: a protected target turns the damage back onto its source's saving throw.
    bool negated = false;
    // The mask is magic, magic fire and magic cold together, so these three kinds are not turned
    // back. Damage from the target itself or from no creature is left alone too.
    if ((b.m_nParam2 & 0x6400000) == 0 && target->GetActiveStats().TestStateBit(182) && source != nullptr &&
        source != target) {
        // The save is tested on a copy with source and target swapped, so this effect's own fields
        // stay as they are. The save type includes the bit that passes absorbers, which keeps the
        // source's physical layers from being spent. A result of 1 means the source failed, and
        // its damage is negated.
        std::unique_ptr<CActiveEffect> copy(Copy());
        if (copy) {
            CEffectBody& c = copy->m_body;
            c.m_nTiming = 1;
            c.m_nResistanceFlags = (c.m_nResistanceFlags | 1) & ~2;
            c.m_resource = CResourceName("NEG");
            c.m_nSaveType = 0x5000001;
            c.m_nSaveBonus = -4;
            std::swap(copy->m_nSourceId, copy->m_nOriginTargetId);
            std::swap(c.m_nSourceX, c.m_nTargetX);
            std::swap(c.m_nSourceY, c.m_nTargetY);
            uint8_t rolls[6];
            for (int i = 0; i < 5; ++i) rolls[i] = uint8_t(EngineRand() % 20 + 1);
            // This roll runs from 0 to 99, so its bit 7 starts clear.
            rolls[5] = uint8_t(EngineRand() % 100);
            negated = copy->CheckSavingThrow(source, std::span<uint8_t, 6>(rolls)) == 1;
        }
    }

    const uint32_t kind = uint32_t(b.m_nParam2) & 0xFFFF0000u;
    const SDamageKind* k = FindKind(kind);
    const int mode = b.m_nParam2 & 0xFFFF;
    const int32_t previousMaximum = target->m_tempStats->GetStat(CCreatureStats::kStatMaxHitPoints);
    if (mode == 0) {
        int32_t resistance = k != nullptr ? target->m_derivedStats->GetStat(k->m_nResistance) : 0;
        if (negated) resistance = 100;
        // The percentages are applied one after another, each on the result of the last and
        // rounded toward zero. 20 points with a general bonus of 10 become 22, a kind bonus of 50
        // makes 33, and a resistance of 25 takes off 8, leaving 25.
        if (source != nullptr) {
            const int16_t* bonuses = source->m_derivedStats->m_nBonusCounters;
            amount += amount * bonuses[0] / 100;
            if (k != nullptr) amount += amount * bonuses[k->m_nBonus] / 100;
        }
        // A resistance above 100 makes the amount negative: 20 points at 150 become -10, which
        // engine mode 3 treats as healing further down.
        if (resistance != 0) amount -= amount * resistance / 100;
        const CVelGame* game = Game();
        if (game != nullptr && EffectIsPartyMember(target->m_id) && (b.m_nSaveType & kSaveTypeNoDifficulty) == 0 &&
            game->m_options.m_bSuppressExtraDifficultyDamage == 0) {
            amount += amount * game->GetDifficultyMultiplier() / 100;
            // Protects party members with a low maximum from falling to one scaled blow: with a
            // maximum of 8, a hit of 12 is cut to 7.
            if (amount > previousMaximum && previousMaximum < 14) amount = previousMaximum - 1;
        }
    } else if (negated) {
        amount = 0;
    }

    // 13: the absorbing pools.
    int32_t& pool = target->m_nAbsorbPool[0];
    if (amount > 0 && pool > 0) {
        // The remainder is worked out before the amount changes, since each result needs the
        // other's old value. A pool of 10 against 14 points ends at 0 and lets 4 through.
        const int32_t left = std::max(0, pool - amount);
        amount = std::max(0, amount - pool);
        pool = left;
        SetParam1OfOpcode(*target, 348, left);
    }
    int32_t& counter = target->m_nAbsorbPool[1];
    if (amount > 0 && counter > 0) {
        // Unlike the first pool, this one counts the damage without reducing it: 20 against 8
        // points falls to 12, and all 8 still reach the creature.
        counter = std::max(0, counter - amount);
        SetParam1OfOpcode(*target, 351, counter);
    }

    // 14: skin layers throw magic back at the target's enemies.
    const bool skin = target->m_nSkinLayers > 0 && target->IsInArea();
    // This runs before the test for a zero amount, so a hit that was negated or fully absorbed
    // uses up a layer as well. The area test belongs to the condition because the search below
    // goes through the area pointer.
    if (skin) {
        PlayVisual("S013SMSH", *target);
        SendSound("PAINM05", target->m_id, target->m_id);
        std::vector<int32_t> enemies;
        target->m_pArea->GetObjectsInRange(target->m_pos, target->GetObjectSpecifier().GetEnemySpecifier(),
                                           kSkinRange, target->GetTerrainTable(), enemies, false, false);
        for (int32_t id : enemies) {
            auto* hit = new CEffectDamage();
            hit->m_body.m_nParam1 = inAreaB ? amount * 2 : amount;
            // The low word is 0, so the thrown damage is plain points and goes through the enemy's
            // own magic resistance.
            hit->m_body.m_nParam2 = int32_t(kMagic);
            hit->m_body.m_nTiming = 1;
            hit->m_body.m_nDuration = 0;
            hit->m_body.m_nSourceX = target->m_pos.x;
            hit->m_body.m_nSourceY = target->m_pos.y;
            hit->m_nSourceId = target->m_id;
            hit->m_body.m_nTargetType = 2;
            hit->m_body.m_nProbability1 = 100;
            HitPointSend(new CMessageAddEffect(hit, target->m_id, id));
        }
        if (--target->m_nSkinLayers == 0)
            target->m_timedEffects.RemoveMatching(target, 9, nullptr, 0x30000C, CResourceName());
    }
    if (skin || atMaximum || bonus > 0) SendSound("MAGIC02", m_nSourceId, m_nOriginTargetId);

    // 15: the guard's visual, turned toward the blow.
    // The turn and the layer (1 for blows from 5 to 11, else 2) come with the projectile visuals.
    if ((target->m_storedStats.m_nAuraFlags & 3) != 0 || target->m_nProtectionByte3 != 0 || pool != 0)
        PlayVisual("S034DMG2", *target);

    // Nothing below runs for a hit that came to nothing: no disrupted cast, no blood, no hit
    // sequence and no loss text.
    if (negated || amount == 0) return finish();

    // 17: engine mode 3 heals with negative damage.
    if (mode3 && amount < 0) {
        // The shift rounds down, so -5 becomes -3 where a division would give -2. The healing
        // stops at the stored maximum: 10 hit points and an amount of -6 give 14 if that is the
        // maximum.
        if (b.m_nPower == kPowerHalf) amount >>= 1;
        const int32_t healed = std::min<int32_t>(int32_t(before) - amount, target->GetStoredMaxHitPoints());
        target->SetStoredHitPoints(HitPointClamp16(healed));
        HitPointShowGain(*target, target->GetStoredHitPoints() - before, false);
        return finish();
    }

    // 18: the target is hit; a cast in progress is disrupted.
    target->m_bHit = 1;
    target->m_nHitWait[0] = target->m_nHitWait[1] = 0;
    target->m_bSpellDisrupted = 1;
    const int32_t linked = target->GetActiveStats().GetStat(kStatLinkedImage);
    // Both -1 and 0 mean that there is no linked creature. Otherwise the blow asks for that
    // creature's removal.
    if (linked != -1 && linked != 0) {
        if (CGameSprite* image = FindCreatureById(linked)) image->m_bRemoveRequest = 1;
        target->m_bEffectsChanged = true;
    }
    if (kind == kPoison) {
        // The countdown keeps repeated poison damage from crying out at each tick. Other kinds
        // have one chance in ten instead.
        if (target->m_nPoisonCryCountdown <= 0) {
            HitPointSoundSet(*target, 12);
            target->m_nPoisonCryCountdown = 100;
        }
    } else if (EngineRand() % 10 == 0) {
        HitPointSoundSet(*target, 12);
    }

    // 19: the four modes.
    int32_t hp = before;
    switch (mode) {
    case 0: {
        // Taken before the halving, so the half lost to a save does not count as resisted. The
        // mark for the half is the power in engine mode 3 and bit 0x200 elsewhere, as
        // CheckSavingThrow left it.
        const int32_t resisted = rolled - amount;
        const bool half = mode3 ? b.m_nPower == kPowerHalf : (b.m_nSpecial & 0x200) != 0;
        if (half) amount /= 2;
        b.m_nParam1 = amount;
        if (pushLine) PushDamageResult(target, resisted);
        // A single point halved becomes 0, and then no trigger is sent.
        if (amount > 0)
            HitPointSend(new CMessageAddTrigger(CScriptTrigger(kTriggerTookDamage, amount), m_nSourceId, target->m_id));
        hp -= amount;
        break;
    }
    // Modes 1 to 3 skip resistance, bonuses and difficulty. Mode 1 sets the hit points, capped at
    // the maximum. Mode 2 keeps a percentage: 40 hit points at 25 leave 10. Mode 3 takes a
    // percentage of the maximum: 25 of 60 costs 15. The wide type keeps the products from
    // overflowing.
    case 1: hp = std::min(amount, previousMaximum); break;
    case 2: hp = int32_t(int64_t(hp) * amount / 100); break;
    case 3: hp -= int32_t(int64_t(previousMaximum) * amount / 100); break;
    default: break;
    }
    target->SetStoredHitPoints(HitPointClamp16(hp));
    // Read back after the store, so that the steps below work with the value the creature really
    // holds.
    hp = target->GetStoredHitPoints();
    const bool fell = hp < before;

    // 20, 21: the flash, the armour's sound and the hit visuals.
    target->m_nHitFlashColor = 0x800080;
    target->m_bHitMarker = 1;
    if (mode3 && g_QRM != nullptr) g_QRM->PlayArmorHitSound(kind, *target);
    const int32_t lost = before - hp;
    switch (kind) {
    case kCrushing:
    case kPiercing:
    case kMissile:
    case kSlashing:
        if (mode3)
            target->PlayBloodEffect(0, direction, SpecialBloodKind(b.m_nSpecial, lost));
        else
            target->PlayBloodEffect(0, direction, lost < 6 ? 3 : 4);
        break;
    case kAcid:
        if (mode3)
            EffectSendSound("ADDER06", *target);
        else
            target->PlayDamageVisual(4, lost * 3, 0);
        break;
    case kCold:
    case kMagicCold:
        if (!mode3) target->PlayDamageVisual(3, lost, 0);
        break;
    case kElectricity:
        if (!mode3) target->PlayDamageVisual(2, lost, 0);
        break;
    case kFire:
    case kMagicFire:
        if (!mode3) target->PlayDamageVisual(1, lost, 0);
        break;
    case kStunning:
        if (mode3) target->PlayBloodEffect(0, direction, SpecialBloodKind(b.m_nSpecial, lost));
        break;
    default: break;
    }

    // 22: the hit sequence, unless the creature is in one that must not be cut short.
    const int16_t sequence = target->m_sequence;
    bool keep = InSequence(sequence, {4, 5, 9, 16});
    // Engine mode 3 protects more sequences and also leaves the sequence alone when no hit points
    // were lost.
    if (mode3) keep = keep || InSequence(sequence, {29, 30, 31, 11, 12, 13, 0, 8, 35}) || !fell;
    if (!keep) target->SetSequence(4);

    // The floor comes before the loss text and the death check. From 5 hit points, a blow of 12
    // gives -7; a minimum of 1 raises that to 1, the text shows 4, and no death follows.
    if (minimum > 0 && hp <= 0) {
        target->SetStoredHitPoints(HitPointClamp16(minimum));
        hp = target->GetStoredHitPoints();
    }

    // 24: the loss over the head.
    if (!mode3 || hp < before) {
        char text[256];
        std::snprintf(text, sizeof text, "%s %d", FetchString(22036).c_str(), int(before - hp));
        const bool party = target->GetObjectSpecifier().m_EA == CObjectSpecifier::kEAPlayerCharacter;
        HitPointOverheadText(*target, text, party ? 0x0000FF : 0xFFFFFF, party ? 2 : 3);
    }

    // 25: death, or for stunning damage sleep at 1 hit point.
    if (hp <= 0) {
        // A party member between -19 and 0 is set to 0, so the death kind below is chosen from 0.
        // At -20 or lower the real value is passed on.
        if (EffectIsPartyMember(target->m_id) && hp > -20) {
            target->SetStoredHitPoints(0);
            hp = 0;
        }
        CActiveEffect* next = nullptr;
        if (kind == kStunning) {
            next = DamageMakeStunSleep(*target, CPosition{b.m_nTargetX, b.m_nTargetY});
            target->SetStoredHitPoints(1);
        } else {
            auto* death = new CEffectDeath();
            death->m_body.m_nParam2 = DamageDeathKind(kind, hp);
            death->m_body.m_nSourceX = b.m_nSourceX;
            death->m_body.m_nSourceY = b.m_nSourceY;
            death->m_nSourceId = m_nSourceId;
            death->m_nOriginTargetId = m_nOriginTargetId;
            next = death;
            if (!mode3 && source != nullptr) source->OnHostileEvent(0x20);
        }
        target->AddEffect(next, CGameSprite::kTimedEffects, 0, 1);
    }

    // 26: the badly wounded cry.
    const int32_t maximum = std::max(1, previousMaximum);
    const int32_t now = int32_t(target->GetStoredHitPoints()) * 100 / maximum;
    const bool wounded = now < 30 && now > 0;
    // The cry is certain when the blow takes the creature from above 30 percent to below it, as
    // from 20 to 10 of 40. A creature that was already at or under 30 percent cries on one blow in
    // ten.
    if (wounded && (int32_t(before) * 100 / maximum > 30 || EngineRand() % 10 == 0)) {
        HitPointSoundSet(*target, 14);
        target->OnHostileEvent(8);
    }
    return finish();
}
