// A hit's damage: dice and modifiers, backstab and sneak attack, the critical, the damage type and
// the damage effect that carries them.
#include <algorithm>

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "creature/combat/attack_rules.h"
#include "creature/drawing/feedback_table.h"
#include "creature/game_sprite.h"
#include "effects/active_effect.h"
#include "effects/effect_block.h"
#include "game/vel_game.h"
#include "messages/creature/message_add_effect.h"
#include "messages/display/message_display_text.h"
#include "messages/message_router.h"
#include "platform/engine_log.h"
#include "resources/names/resource_helpers.h"
#include "resources/text/text_table.h"
#include "rules/creature_stats.h"
#include "rules/duskmantle.h"
#include "rules/item_instance.h"
#include "rules/rule_book.h"
#include "rules/table_values.h"

namespace {

constexpr uint16_t kOpcodeBackstabHit = 333;
constexpr uint32_t kRecordAlternativeDice = 0x2000;
constexpr uint32_t kUnsuitableForBackstab = 0x400000;
// Set on its own this bit means no kit; with lower bits beside it, those are the row in the kit
// table.
constexpr uint32_t kNoKit = 0x4000;
constexpr uint32_t kKitBackstabImmune = 0x40000000;
// The block's first resource field names the attacker's backstab spell.
constexpr int kBackstabSpellField = 0;

struct SDice {
    int count = 0;
    int sides = 0;
    int bonus = 0;
};

SDice DiceOf(const CItemAbility& a, bool alternative) {
    // The alternative dice are used only when they have sides; otherwise the normal set serves
    // that target too.
    if (alternative && a.m_nAltDiceSides != 0) return {a.m_nAltDiceThrown, a.m_nAltDiceSides, a.m_nAltDamageBonus};
    return {a.m_nDiceThrown, a.m_nDiceSides, a.m_nDamageBonus};
}

int32_t RollDice(const SDice& dice, int32_t bias) {
    int32_t sum = 0;
    // Each die adds 1 to its index. With no dice the loop is skipped and the bonus alone comes
    // back, so 0 dice with a bonus of 3 give 3.
    for (int i = 0; i < dice.count; ++i) sum += 1 + RandomBiasedIndex(dice.sides, bias);
    return sum + dice.bonus;
}

// The attacker's direction lies within two steps of the target's facing: it strikes from behind.
bool FromBehind(int16_t facing, int16_t direction) {
    // C++ keeps the sign in %, so 16 is added and the remainder taken again. Facing 15 and
    // direction 1 give -14, then 2, which counts as behind; facing 0 and direction 8 give 8, which
    // does not.
    const int diff = ((direction - facing) % 16 + 16) % 16;
    return diff <= 2 || diff >= 14;
}

// The effect's second parameter by the ability's damage type; type 6 to 8 pick the side the
// target resists less.
bool DamageTypeBits(int type, const CCreatureStats& t, uint32_t& bits) {
    switch (type) {
    case 1: bits = 0x100000; return true;
    case 2: bits = 0; return true;
    case 3: bits = 0x1000000; return true;
    case 4: bits = 0x800000; return true;
    case 5: bits = 0x8000000; return true;
    case 6: bits = t.GetStat(23) > t.GetStat(22) ? 0 : 0x100000; return true;
    // With stat 23 at 40 and stat 21 at 15 the result is 0x1000000, as for type 3; a tie gives
    // 0x100000, as for type 1.
    case 7: bits = t.GetStat(23) > t.GetStat(21) ? 0x1000000 : 0x100000; return true;
    case 8: bits = t.GetStat(22) > t.GetStat(21) ? 0 : 0x1000000; return true;
    // False tells the caller that the type is unknown; the bits are then 0, the same as for type
    // 2.
    default: bits = 0; return false;
    }
}

// The bits do not follow index order (index 2 is 0x2000, index 3 is 0x100), hence a table and not
// a shift. An index outside 0 to 7 gives no bit.
uint32_t CompanionBit(int index) {
    static constexpr uint32_t kBits[8] = {0x40, 0x80, 0x2000, 0x100, 0x200, 0x400, 0x800, 0x1000};
    return index >= 0 && index < 8 ? kBits[index] : 0;
}

}  // namespace

// Builds the total in a fixed order: dice, general and hand modifiers, attack of opportunity,
// backstab, flat bonuses, minimum, critical. The order matters because a backstab multiplies only
// what came before it. Take a roll of 6 with +1 from the hand, multiplier 3, strength 2 and a
// critical: 7, 21, 23, 46. The caller takes over the returned effect, which can be null.
CActiveEffect* CGameSprite::RollDamage(CItemInstance* weapon, CItemInstance* launcher, int abilityIndex,
                                       int critical, const CObjectSpecifier& targetSpecifier, int16_t targetFacing,
                                       int16_t directionToTarget, CGameSprite* target, int offhand) {
    CVelGame* game = Game();
    const CRuleBook* rules = GetActiveRuleBook();
    const CCreatureStats& s = GetActiveStats();
    const bool mode3 = g_nEngineMode == 3;
    const bool leftHand = attack::UsesOffhand(*this, offhand);
    const int32_t luck = s.GetStat(32);

    const CItemAbility ability = attack::AbilityOf(weapon, abilityIndex, nullptr);
    bool hasLauncherAbility = false;
    const CItemAbility launcherAbility =
        launcher != nullptr ? attack::AbilityOf(launcher, 0, &hasLauncherAbility) : CItemAbility();

    const bool alternative = target != nullptr && (target->GetStoredFlags() & kRecordAlternativeDice) != 0;
    const SDice dice = DiceOf(ability, alternative);
    int32_t damage = RollDice(dice, luck + s.GetStat(145));
    // False for an ability without working dice or bonus. Modifier, hand, backstab, berserk,
    // strength and hated race then add nothing, so they cannot lend damage to an ability that has
    // none.
    bool deals = (dice.count != 0 && dice.sides != 0) || dice.bonus != 0;
    uint8_t launcherFlags = 0;
    if (hasLauncherAbility) {
        const SDice more = DiceOf(launcherAbility, alternative);
        damage += RollDice(more, luck + s.GetStat(145));
        deals = deals || (more.count != 0 && more.sides != 0) || more.bonus != 0;
        launcherFlags = uint8_t(launcherAbility.m_dwFlags);
    }
    const int32_t rolled = damage;
    const int32_t minimum = ability.m_nDiceThrown != 0 ? 1 : 0;

    const int32_t damageMod = deals ? s.GetStat(50) : 0;
    const int32_t hand = deals ? (leftHand ? s.GetStat(87) : s.GetStat(86)) : 0;
    damage += damageMod + hand;

    const bool opportunity = !mode3 && target != nullptr && ability.m_nDiceThrown != 0 &&
                             attack::AttackOfOpportunity(*this, weapon, ability, *target);
    // Added ahead of the backstab, so a multiplier of 3 makes these 4 points 12.
    if (opportunity) damage += 4;

    int32_t backstabShown = 0;
    const uint32_t state = s.m_dwStateFlags;
    const int32_t options = s.GetStat(192);
    const uint32_t usability = weapon != nullptr ? weapon->GetUsabilityFlags() : 0;
    if (deals && ability.m_nType != attack::kRanged && target != nullptr) {
        // An attacker with m_EA above 30, or with either of these option bits set, needs no
        // position behind the target.
        const bool positionSkipped = m_objectSpecifier.m_EA > 30 || (options & 0x5) != 0;
        const bool behind = positionSkipped || FromBehind(targetFacing, directionToTarget);
        bool immune = target->GetActiveStats().GetStat(175) != 0;
        const uint32_t kit = target->GetKit();
        if (!mode3 && (kit & kNoKit) != 0 && kit != kNoKit && rules != nullptr) {
            // Kit 0x4005 reads row 5; a row past the end of the table reads its default cell. The
            // immunity bit in column 6 can only add to the immunity from stat 175.
            const int row = int(kit & ~kNoKit);
            const CTextTable& kits = rules->m_tabKitList;
            const CTextString cell = row < kits.GetRowCount() ? kits.GetAtIndex(6, row) : kits.GetDefault();
            if (TextToHex(cell) & kKitBackstabImmune) immune = true;
        }
        const CResourceName& spell = s.m_resources[kBackstabSpellField];
        const bool sneakOption = game != nullptr && game->m_options.m_b3EThiefSneakAttack != 0;
        auto sendBackstabEffect = [&](int32_t param2, const CResourceName& resource) {
            CEffectBlock record;
            InitEffectRecord(record, kOpcodeBackstabHit);
            record.m_nParam1 = 1;
            record.m_nParam2 = param2;
            record.m_nTiming = 1;
            record.m_resource = resource;
            if (CActiveEffect* effect = CActiveEffect::Create(record, m_pos, m_id, target->m_pos, -1))
                SendToRouter(new CMessageAddEffect(effect, m_id, target->m_id));
        };
        // The option replaces the multiplier with extra dice, so the branches below do not run
        // even when no sneak attack comes about.
        if (sneakOption) {
            // Without rules the count is 0, which keeps the rules pointer below from being used
            // while null.
            const int32_t n = rules != nullptr ? rules->GetSneakAttackDice(m_objectSpecifier, s, GetKit()) : 0;
            if (n > 0 && behind) {
                if (immune) {
                    ShowFeedback(feedback::kSneakPrevented, 0, 0, 0, 0, 0, CTextString());
                } else if (usability & kUnsuitableForBackstab) {
                    ShowFeedback(feedback::kSneakUnsuitable, 0, 0, 0, 0, 0, CTextString());
                } else {
                    int32_t extra = 0;
                    for (int i = 0; i < n; ++i) extra += RandomBiasedIndex(6, luck);
                    damage += extra;
                    // The breakdown shows the added points in this branch and the multiplier in
                    // the others.
                    backstabShown = extra;
                    const int32_t crippling = rules->GetCripplingStrikeValue(m_objectSpecifier, s, GetKit());
                    // The second parameter is one above the crippling value, so 0 is sent as 1.
                    // The attacker's own spell goes ahead of the fixed BACKSTAB resource.
                    if (spell.IsSet()) sendBackstabEffect(crippling + 1, spell);
                    sendBackstabEffect(crippling + 1, CResourceName("BACKSTAB"));
                    ShowFeedback(feedback::kSneakAttack, crippling, 0, 0, 0, 0, CTextString());
                }
            }
        } else if (mode3 && (m_derivedStats->m_dwStateFlags & kStateInvisible) != 0 &&
                   m_derivedStats->GetStat(56) != 1) {
            if (usability & kUnsuitableForBackstab) {
                ShowFeedback(feedback::kBackstabUnsuitable, 0, 0, 0, 0, 0, CTextString());
            } else {
                // Stat 56 at 0 passes the test above, and the floor of 1 keeps it from wiping out
                // the damage.
                const int32_t multiplier = std::max<int32_t>(1, m_derivedStats->GetStat(56));
                damage = int16_t(multiplier * damage);
                backstabShown = multiplier;
                ShowFeedback(feedback::kBackstab, multiplier, 0, 0, 0, 0, CTextString());
            }
        } else if (((state & kStateInvisible) != 0 || (options & 0x3) != 0) && s.GetStat(56) > 1 && behind) {
            // One refusal is reported: immunity is asked first, then the weapon.
            if (immune) {
                ShowFeedback(feedback::kBackstabPrevented, 0, 0, 0, 0, 0, CTextString());
            } else if (usability & kUnsuitableForBackstab) {
                ShowFeedback(feedback::kBackstabUnsuitable, 0, 0, 0, 0, 0, CTextString());
            } else {
                // The product is stored through 16 bits and has to stay within 32767.
                damage = int16_t(s.GetStat(56) * damage);
                backstabShown = s.GetStat(56);
                if (spell.IsSet()) sendBackstabEffect(s.GetRogueLevel(m_objectSpecifier.m_class), spell);
                ShowFeedback(feedback::kBackstab, s.GetStat(56), 0, 0, 0, 0, CTextString());
            }
        }
    }

    const bool berserk = deals && (state & kStateBerserk) != 0;
    // Flat bonuses start here, after the multiplier, so these 2 points are not multiplied by a
    // backstab.
    if (berserk) damage += 2;
    int32_t strength = 0;
    if (deals && ((ability.m_dwFlags | launcherFlags) & 0x5) != 0 && rules != nullptr)
        strength = TextToInt(rules->m_tabSTRMOD.GetAtIndex(1, s.GetStat(36))) +
                   TextToInt(rules->m_tabSTRMODEX.GetAtIndex(1, s.GetStat(37)));
    damage += strength;
    const bool hatedRace = deals && target != nullptr && target->m_objectSpecifier.m_race == s.GetStat(49) &&
                           (m_objectSpecifier.m_class == 12 || m_objectSpecifier.m_class == 18);
    const int32_t hated = hatedRace ? 4 : 0;
    damage += hated;
    // Looked up for the target's specifier and added even when the ability has no damage of its
    // own.
    const int32_t special = SpecifierValueListLookup(s.m_damageBonuses, targetSpecifier);
    damage += special;
    // The floor comes before the doubling: a sum that penalties bring to -2 is raised to 1, and a
    // critical makes that 2. With no dice in the weapon's ability the floor is 0.
    damage = std::max(damage, minimum);
    if (critical) damage *= 2;

    // Without a target the attacker's own stats feed the choice for types 6 to 8.
    uint32_t typeBits = 0;
    if (!DamageTypeBits(ability.m_nDamageType, target != nullptr ? target->GetActiveStats() : s, typeBits))
        // Left open, the minimum would land in the damage mode and "set" the hit points, healing a
        // wounded target: the blow crushes instead.
        EngineLog("%s: weapon ability of damage type %u deals crushing damage",
                weapon != nullptr ? weapon->GetResRef().GetText().c_str() : "(no weapon)",
                unsigned(ability.m_nDamageType));

    // The critical's doubling has no term here, so the listed figures describe the blow before it.
    CTextString text;
    attack::AppendTerm(text, "Roll:%d ", rolled);
    attack::AppendTerm(text, " +DamageMod:%d ", damageMod);
    attack::AppendTerm(text, " +Hand bonus:%d ", hand);
    attack::AppendBonusLines(text, leftHand ? m_damageTextOffHand : m_damageTextMain);
    if (!mode3) text += opportunity ? " +Attack of Opportunity:4 " : " +Attack of Opportunity:0 ";
    attack::AppendTerm(text, " *Backstab:%d ", backstabShown);
    attack::AppendTerm(text, " +Berserk:%d ", berserk ? 2 : 0);
    attack::AppendTerm(text, " +Strength:%d ", strength);
    attack::AppendTerm(text, " +Hated Race:%d ", hated);
    attack::AppendTerm(text, " +Special Bonus:%d ", special);
    attack::AppendTerm(text, " +Min Damage:%d ", minimum);
    m_lastDamageBreakdown = text;
    if (game != nullptr && game->m_options.m_bExtraFeedback && game->m_nInterfaceState != kModeRest &&
        game->m_nInterfaceState != kModeStore) {
        auto* line = new CMessageDisplayText(GetName(), text, feedback::kTextColour, feedback::kTextColour, -1, m_id,
                                             m_id);
        line->m_nFlag = 0;
        SendToRouter(line);
    }

    CEffectBlock record;
    InitEffectRecord(record, CActiveEffect::kOpcodeDamage);
    record.m_nParam1 = damage;
    record.m_nParam2 = int32_t(typeBits);
    if (mode3) {
        if (critical && m_objectSpecifier.m_EA == 2)
            record.m_nSpecial = int32_t(CompanionBit(CDuskmantle::GetCompanionIndex(m_scriptName.c_str())));
    } else if (attack::IsQuietAttack(m_currentAction.m_actionID)) {
        record.m_nSpecial = 0x20;
    }
    const CPosition targetPoint = target != nullptr ? target->m_pos : CPosition{-1, -1};
    // Outside mode 3 the effect also names its target by id; in mode 3 or without a target it
    // carries -1.
    const int32_t origin = !mode3 && target != nullptr ? target->m_id : -1;
    CActiveEffect* effect = CActiveEffect::Create(record, m_pos, m_id, targetPoint, origin);
    if (effect != nullptr && weapon != nullptr) effect->m_parentResource = weapon->GetResRef();
    return effect;
}
