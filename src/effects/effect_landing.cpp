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

namespace {

constexpr uint8_t kSpokenMark = 0x80;
constexpr uint32_t kStateSaveLowered = 0x400000;
constexpr uint32_t kLineColour = 0xBED7D7;
constexpr int32_t kResistedText = 0xF00519;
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
    const CVelGame* game = Game();
    const uint32_t level = game != nullptr ? game->m_options.m_nEffectTextLevel : 0;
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

}  // namespace

int CActiveEffect::CheckImmunity(CGameSprite* target, std::span<uint8_t, 6> rolls, uint8_t roll7, int skipSave) {
    if (target == nullptr) return 0;
    CEffectBody& b = m_body;
    if (roll7 > b.m_nProbability1 || roll7 < b.m_nProbability2) return 0;
    if (!target->AcceptsEffect(*this)) return 0;
    if (!UsesDice()) {
        const int level = target->GetActiveStats().GetHighestLevel(target->GetObjectSpecifier().GetClass());
        if (b.m_nMaxLevel != 0 && b.m_nMaxLevel < level) return 0;
        // -1 and other values beyond 16 bits stand for no minimum, and are stored so.
        if (uint32_t(b.m_nMinLevel) > 0xFFFF) b.m_nMinLevel = 0;
        if (level < b.m_nMinLevel) return 0;
    }
    if (!skipSave && CheckSavingThrow(target, rolls) == 0) return 0;
    if (IsImmediateTiming(b.m_nTiming)) {
        OnAdd(target);
        ShowFeedback(target);
    }
    return 1;
}

int CActiveEffect::CheckSavingThrow(CGameSprite* target, std::span<uint8_t, 6> rolls) {
    if (target == nullptr) return 1;
    const CCreatureStats& stats = target->GetActiveStats();
    const CEffectBody& b = m_body;
    const bool mode3 = EffectEngineMode() == 3;
    const int penalty = !mode3 && (stats.m_dwStateFlags & kStateSaveLowered) ? -4 : 0;

    if ((b.m_nResistanceFlags & 0x2) == 0 && (b.m_nResistanceFlags & 0x1) != 0) {
        uint8_t& roll = rolls[kResistanceRoll];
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
        if ((saveType & 0x1F) == 0) return 1;
    }

    int bonus = b.m_nSaveBonus;
    if (CRuleBook::GetKitSchool(target->GetKit()) == b.m_nSchool) bonus += 2;

    int toReach = 20;
    int total = 0;
    int32_t text = -1;
    bool tried = false;
    bool madeNow = false;
    for (const SSaveCategory& category : kSaveCategories) {
        const int value = stats.GetStat(category.stat);
        if ((saveType & category.bit) == 0 || value >= toReach) continue;
        tried = true;
        toReach = value + penalty;
        uint8_t& roll = rolls[size_t(category.roll)];
        total = (roll & 0x7F) + bonus;
        text = category.text;
        madeNow = false;
        if ((roll & kSpokenMark) == 0 && total >= toReach) {
            for (int i = 0; i < 5; ++i) rolls[size_t(i)] &= uint8_t(~kSpokenMark);
            roll |= kSpokenMark;
            madeNow = true;
        }
    }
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
    case 8: match = creature.GetAlignment() == wanted; break;
    case 9: match = int32_t(creature.GetStoredValue32()) == wanted; break;
    case 10: match = int32_t(creature.GetNameStrRef()) == wanted; break;
    case 11: match = strncasecmp(creature.m_scriptName.c_str(), m_body.m_resource.GetText().c_str(), 32) == 0; break;
    case 12: match = creature.GetStoredStatByte() == wanted; break;
    default: break;
    }
    return match ? m_body.m_nPower == 1 : m_body.m_nPower != 1;
}
