// Whether an effect lands on a creature: the probability window, the level range and the
// saving throw with its messages.
#include <strings.h>

#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "effects/active_effect.h"
#include "effects/effect_services.h"
#include "game/vel_game.h"
#include "messages/display/message_display.h"
#include "messages/message_router.h"
#include "rules/creature_stats.h"
#include "rules/rule_book.h"
#include "rules/stat_lists.h"
#include "game/object_id_table.h"
#include "effects/opcodes/effect_timed_damage_and_protection.h"
#include "effects/opcodes/effect_visuals_and_movement.h"

namespace {

// Each roll byte holds two things: the low seven bits are the roll and the top bit records that
// its message was shown. Every reader has to mask the roll with 0x7F.
constexpr uint8_t kSpokenMark = 0x80;
constexpr uint32_t kStateSaveLowered = 0x400000;
constexpr uint32_t kLineColour = 0xBED7D7;
constexpr int32_t kResistedText = 0xF00519;
// Index of the magic resistance roll, the last of the six. The five before it belong to the save
// categories.
constexpr int kResistanceRoll = 5;
constexpr int kStatMagicResistance = 18;

// The save categories in the order they are tried: the saving-throw type bit, the statistic, the
// roll and the message.
struct SSaveCategory {
    int32_t bit;
    int stat;
    int roll;
    int32_t text;
};
constexpr SSaveCategory kSaveCategories[] = {
    {0x04, 9, 0, 0xF00517}, {0x08, 10, 1, 0xF0051B}, {0x10, 11, 2, 0xF00518},
    {0x02, 12, 3, 0xF00516}, {0x01, 13, 4, 0xF0051A},
};

// A save or resistance line, as the effect-text level asks: the text with its number, or the
// string with the target's name, or nothing.
void SendSaveLine(CGameSprite& target, int32_t text, int number) {
    // Bit 0x1 wins over 0x8 when both are set, and with neither the line is dropped. The number is
    // shown only in the first form.
    const uint32_t level = EffectTextLevel();
    if (level & 0x1) {
        CTextString line;
        line.Format("%s : %d", FetchString(text).c_str(), number);
        SendToRouter(new CMessageDisplayText(target.GetName(), line, kLineColour, kLineColour, -1, target.m_id,
                                             target.m_id));
    } else if (level & 0x8) {
        SendToRouter(new CMessageDisplayStringRef(target.GetNameStrRef(), text, kLineColour, kLineColour, -1,
                                                  target.m_id, target.m_id));
    }
}

// Timings whose effects start at once. The landing check runs the add hook and the feedback for
// these alone.
bool IsImmediateTiming(int32_t timing) {
    switch (timing) {
    case 0:
    case 1:
    case 2:
    case 9:
    case 10:
    case CActiveEffect::kTimingAbsolute: return true;
    default: return false;
    }
}

// A per-level table's entry for the level: false outside levels 0-9. Counted tables hold {flag,
// count} pairs.
bool LevelSet(std::span<const int32_t, 10> table, int32_t level) {
    return level >= 0 && level <= 9 && table[size_t(level)] != 0;
}
bool CountedLevelSet(std::span<const int32_t, 20> table, int32_t level) {
    // Pairs make the index twice the level: level 3 reads entry 6, its flag, and the count sits at
    // 7.
    return level >= 0 && level <= 9 && table[size_t(level) * 2] != 0;
}

bool ValueListContains(const CPointerList& list, int32_t value) {
    for (CPointerList::Position p = list.GetHeadPosition(); p; list.GetNext(p))
        if (ValueAt(list, p) == value) return true;
    return false;
}

constexpr int32_t kDeflectedText = 0xF00082;
constexpr int32_t kSelfCastType = 4;

}  // namespace

// Records a copy of the blocked effect with the target, together with the protection that stopped
// it and the power to charge to it. This effect stays with its caller. The result is always 0, so
// that a check can return the call directly as "blocked".
int CActiveEffect::BlockInto(CGameSprite& target, int32_t amount, int32_t protection, int32_t absorbed,
                             int32_t text, int32_t messageOnly, int32_t restoreSpell) {
    target.m_deflectedEffects.Add(Copy(), amount, protection, target, absorbed, text, messageOnly, restoreSpell);
    return 0;
}

// Returns 1 when no protection stops the effect and 0 when one does. The first test that matches
// decides which protection is charged and which text is used, so the order of the tests is part of
// the rules.
int CActiveEffect::CheckProtections(CGameSprite& target) {
    const CCreatureStats& stats = target.GetActiveStats();
    CEffectBody& b = m_body;
    const int32_t level = b.m_nPower;
    const int32_t power = b.m_nPower;
    const bool selfCast = m_nSourceId == target.m_id;
    // Effects a creature puts on itself, and those of secondary type 4, skip this group of
    // protections. The tests after it still apply to them.
    if (!selfCast && b.m_nSecondaryType != kSelfCastType) {
        // Resistance flag 0x4 switches off the tests by power level in this group. Those by
        // projectile, school, secondary type and source still run.
        const bool levels = (b.m_nResistanceFlags & 0x4) == 0;
        // These protections have no pool to drain, hence the amount of -1 and protection 0. The
        // counted ones below pass the effect's power and an opcode instead.
        if (ValueListContains(stats.m_list9, b.m_nProjectile) || EffectListContains(stats.m_effects10, *this) ||
            (levels && LevelSet(stats.m_nRecord10b, level)))
            return BlockInto(target, -1, 0, 0, -1, 0, 0);
        if (levels && CountedLevelSet(stats.m_nRecord20a, level)) return BlockInto(target, power, 200, 0, -1, 0, 0);
        if (ValueListContains(stats.m_lists13[0], b.m_nSchool) ||
            ValueListContains(stats.m_lists13[1], b.m_nSecondaryType) ||
            (b.m_nSourceType == 1 && ResRefListContains(stats.m_resourceLists[1], b.m_sourceResource, false)))
            return BlockInto(target, -1, 0, 0, -1, 0, 0);
        // The turning pools pay for what they turn: draining the absorbing pools' opcodes instead
        // would turn spells for ever, and at another protection's cost.
        if (IntListContains(stats.m_pairLists[2], b.m_nSchool)) return BlockInto(target, power, 227, 0, -1, 0, 0);
        if (IntListContains(stats.m_pairLists[3], b.m_nSecondaryType)) return BlockInto(target, power, 228, 0, -1, 0, 0);
        if (levels && CountedLevelSet(stats.m_nRecord20c, level)) return BlockInto(target, power, 259, 1, -1, 0, 1);
        if (levels && CountedLevelSet(stats.m_nRecord20b, level))
            return BlockInto(target, power, 201, 1, kDeflectedText, 0, 0);
        if (ValueListContains(stats.m_lists13[2], b.m_nSchool) ||
            ValueListContains(stats.m_lists13[3], b.m_nSecondaryType))
            return BlockInto(target, power, 201, 1, kDeflectedText, 1, 0);
        if (IntListContains(stats.m_pairLists[0], b.m_nSchool))
            return BlockInto(target, power, 223, 1, kDeflectedText, 0, 0);
    }
    if (IntListContains(stats.m_pairLists[1], b.m_nSecondaryType))
        return BlockInto(target, power, 226, 1, kDeflectedText, 0, 0);

    const bool hostile = (b.m_nSourceFlags & kHostileSource) != 0;
    if (LevelSet(stats.m_nRecord10a, level)) {
        if (EffectEngineMode() == 3) {
            if (selfCast || !hostile) return 0;
            return BlockInto(target, power, 201, 1, kDeflectedText, 1, 0);
        }
        // An effect with source -1 counts as coming from another only when its flags mark it
        // hostile. A self-cast effect is likewise stopped only when hostile.
        const bool fromOther = m_nSourceId != -1 && !selfCast;
        if (fromOther || hostile) return BlockInto(target, power, 201, 1, kDeflectedText, 1, 0);
    }
    // The entry found also carries the text to show, which takes the place of the usual deflection
    // line.
    if (const CResourceValueRecord* entry =
            ResRefListFind(stats.m_resourceLists[0], b.m_sourceResource, b.m_nSourceType != 1))
        return BlockInto(target, power, 226, 1, entry->m_nValue, 1, 0);
    return 1;
}

// Runs the tests in order and stops at the first failure, returning 0. The protections come before
// the save because a block is recorded with the target even when the save would have been made.
int CActiveEffect::CheckImmunity(CGameSprite* target, std::span<uint8_t, 6> rolls, uint8_t roll7, int skipSave) {
    if (target == nullptr) return 0;
    CEffectBody& b = m_body;
    // Both ends of the window count: with 49 and 0 a roll of 49 passes and 50 fails.
    if (roll7 > b.m_nProbability1 || roll7 < b.m_nProbability2) return 0;
    if (CheckProtections(*target) == 0) return 0;
    if (!target->AcceptsEffect(*this)) return 0;
    if (EffectListContains(target->GetActiveStats().m_effects2, *this)) return 0;
    if (!UsesDice()) {
        const int level = target->GetActiveStats().GetHighestLevel(target->GetObjectSpecifier().GetClass());
        // A maximum of 0 means no upper limit. With limits of 4 and 8, levels 4 to 8 are affected.
        if (b.m_nMaxLevel != 0 && b.m_nMaxLevel < level) return 0;
        // -1 and other values beyond 16 bits stand for no minimum, and are stored so.
        if (uint32_t(b.m_nMinLevel) > 0xFFFF) b.m_nMinLevel = 0;
        if (level < b.m_nMinLevel) return 0;
    }
    if (!skipSave && CheckSavingThrow(target, rolls) == 0) return 0;
    if (IsImmediateTiming(b.m_nTiming)) {
        // The hook runs only after every test has passed, since it may change the body or act on
        // the target.
        OnAdd(target);
        ShowFeedback(target);
    }
    return 1;
}

// Returns 1 when the effect goes on and 0 when it is resisted or saved against. The rolls are
// changed in place, so further effects tested with the same rolls see which messages have been
// shown.
int CActiveEffect::CheckSavingThrow(CGameSprite* target, std::span<uint8_t, 6> rolls) {
    if (target == nullptr) return 1;
    const CCreatureStats& stats = target->GetActiveStats();
    const CEffectBody& b = m_body;
    const bool mode3 = EffectEngineMode() == 3;
    const int penalty = !mode3 && (stats.m_dwStateFlags & kStateSaveLowered) ? -4 : 0;

    // Resistance is tried only with flag 0x1 set and 0x2 clear.
    if ((b.m_nResistanceFlags & 0x2) == 0 && (b.m_nResistanceFlags & 0x1) != 0) {
        uint8_t& roll = rolls[kResistanceRoll];
        // A resistance of 50 stops rolls of 0 to 49. The effect is stopped whether or not the line
        // was shown before; the mark only keeps the line from being repeated.
        if (stats.GetStat(kStatMagicResistance) > (roll & 0x7F)) {
            if (roll & kSpokenMark) return 0;
            SendSaveLine(*target, kResistedText, roll & 0x7F);
            roll |= kSpokenMark;
            return 0;
        }
    }

    int32_t saveType = b.m_nSaveType;
    if ((saveType & 0x1F) == 0) {
        if ((b.m_nResistanceFlags & 0x4) != 0 &&
            (target->m_equippedEffects.ContainsOpcode(322) || target->m_timedEffects.ContainsOpcode(322)))
            saveType = int32_t(uint32_t(saveType) >> 5);
        // Still no category: there is nothing to save against, so the effect goes on.
        if ((saveType & 0x1F) == 0) return 1;
    }

    int bonus = b.m_nSaveBonus;
    const CVelGame* game = Game();
    // From here on, every bonus is added to the roll and helps the target. Outside the bounds
    // checked below, a school has no entry in the bonus table.
    if (game != nullptr && game->m_options.m_bNightmareMode && target->GetObjectSpecifier().m_EA >= 30) bonus += 5;
    if (CRuleBook::GetKitSchool(target->GetKit()) == b.m_nSchool) bonus += 2;
    if (b.m_nSchool >= 0 && b.m_nSchool < 12) bonus += stats.m_nSchoolSaveBonus[b.m_nSchool];
    if (m_nSourceId != -1)
        if (CGameEntity* source = FindObjectById(m_nSourceId);
            source != nullptr && source->GetObjectType() == CGameEntity::kTypeCreature)
            bonus += SpecifierValueListLookup(stats.m_toHitProtections, source->GetObjectSpecifier());

    int toReach = 20;
    int total = 0;
    int32_t text = -1;
    bool tried = false;
    bool madeNow = false;
    for (const SSaveCategory& category : kSaveCategories) {
        const int value = stats.GetStat(category.stat);
        // A category counts only if its value is lower than the number to reach so far, so the
        // easiest one allowed decides. The start of 20 also means that a value of 20 or more can
        // never be used.
        if ((saveType & category.bit) == 0 || value >= toReach) continue;
        tried = true;
        toReach = value + penalty;
        uint8_t& roll = rolls[size_t(category.roll)];
        // With a value of 12, no penalty, a roll of 10 and a bonus of 2, the total is 12 and the
        // save is made.
        total = (roll & 0x7F) + bonus;
        text = category.text;
        madeNow = false;
        if ((roll & kSpokenMark) == 0 && total >= toReach) {
            // The first five marks are cleared before this one is set, so at most one save
            // category is marked at a time. The resistance mark at index 5 is left alone.
            for (int i = 0; i < 5; ++i) rolls[size_t(i)] &= uint8_t(~kSpokenMark);
            roll |= kSpokenMark;
            madeNow = true;
        }
    }
    // The last category taken decides. A save that was already announced still stops the effect,
    // only without a second line.
    if (!tried || total < toReach) return 1;
    if (madeNow && (stats.m_dwStateFlags & CGameSprite::kStateDead) == 0) SendSaveLine(*target, text, total);
    return 0;
}

bool CActiveEffect::TargetMatchesIdsValue(const CGameSprite& creature) const {
    const CObjectSpecifier& who = creature.m_objectSpecifier;
    const int32_t wanted = m_body.m_nParam1;
    bool match = false;
    switch (m_body.m_nParam2) {
    case 2: match = who.m_EA == wanted; break;
    case 3: match = who.m_general == wanted; break;
    case 4: match = who.m_race == wanted; break;
    case 5: match = who.GetClass() == wanted; break;
    case 6: match = who.m_specific == wanted; break;
    case 7: match = who.m_gender == wanted; break;
    case 8: match = creature.GetAlignment(creature.m_objectSpecifier) == wanted; break;
    case 9: match = int32_t(creature.GetStoredValue32()) == wanted; break;
    case 10: match = int32_t(creature.GetNameStrRef()) == wanted; break;
    case 11: match = strncasecmp(creature.m_scriptName.c_str(), m_body.m_resource.GetText().c_str(), 32) == 0; break;
    case 12: match = creature.GetStoredFaction() == wanted; break;  // the creature-file byte at 0x8F
    default: break;
    }
    // Power picks the sense of the test: 1 asks for a match, anything else for a mismatch. An
    // unknown parameter 2 never matches, so it yields true for every power but 1.
    return match ? m_body.m_nPower == 1 : m_body.m_nPower != 1;
}

int CEffectPushPull::CheckSavingThrow(CGameSprite* target, std::span<uint8_t, 6> rolls) {
    // Creatures too big to be moved, unless they are the party's.
    static constexpr uint16_t kUnmoved[] = {0x1100, 0x1300, 0x7300, 0x7302, 0x7310, 0x7312,
                                            0x7314, 0x7320, 0x7F2E, 0x7F32, 0xE0F0};
    if (target != nullptr && !EffectIsPartyMember(target->m_id)) {
        const uint16_t id = target->GetAnimationId();
        bool unmoved = (id >= 0x1200 && id <= 0x1208) || (id >= 0x7F3B && id <= 0x7F3F);
        for (uint16_t each : kUnmoved) unmoved = unmoved || id == each;
        // Returning 0 is the same answer as a made save, so the effect does not land and no
        // message is sent.
        if (unmoved) return 0;
    }
    return CActiveEffect::CheckSavingThrow(target, rolls);
}

int CEffectLevelImmunity::ApplyEffect(CGameSprite* target) {
    const int32_t level = m_body.m_nParam1;
    // Fills the table that the protection check reads by power. Levels outside 0 to 9 are ignored,
    // and the effect still reports success.
    if (target != nullptr && level >= 0 && level <= 9) target->m_derivedStats->m_nRecord10a[level] = 1;
    return 1;
}
