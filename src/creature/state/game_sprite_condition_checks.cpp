// The creature's condition kept up to date: the table-driven step of the state rebuild, morale,
// the sight range of the engine mode, the portrait's selection colour, the light at the creature
// and the small tests the scripts and the render ask.
#include <algorithm>
#include <cstdint>
#include <utility>

#include "animation/creature_animation.h"
#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "creature/casting/creature_spells.h"
#include "creature/drawing/feedback_table.h"
#include "creature/game_sprite.h"
#include "effects/active_effect.h"
#include "effects/effect_block.h"
#include "game/vel_game.h"
#include "messages/creature/message_add_effect.h"
#include "messages/message_router.h"
#include "media/video/display_mode.h"
#include "net/multiplayer_network.h"
#include "rules/creature_stats.h"
#include "rules/duskmantle.h"
#include "rules/rule_book.h"
#include "rules/table_values.h"
#include "screens/base/vastel_engine.h"
#include "screens/world/screen_world.h"
#include "world/area/game_area.h"

namespace {

// Opcode of the effect that AddDeathEffect queues on the creature.
constexpr uint16_t kOpcodeDeath = 13;
constexpr uint16_t kOpcodeLevelDrainGuard = 216;
constexpr int32_t kDeathByAbility = 4;
// Any one of these bits is enough: a growing constitution share then stores 0 hit points instead
// of adding the difference. 0x80 and 0x40 are also the bits for which ApplyStoredStateSequence
// stops the creature animating and recolours it.
constexpr uint32_t kStateNoHitPointGain = 0x800 | 0xC0;
constexpr uint32_t kStateRestoresMorale = 0x80;
constexpr uint32_t kStateJoinedHostile = 0x2000;
constexpr int kFeedbackLevelUp = 21;
// Added to the hit points of a living creature below -200, which the wrap of the 16-bit field
// then brings back into range.
constexpr int16_t kHitPointRecovery = 11943;
constexpr int kStatLore = 25;
constexpr int kStatExperience = 44;
constexpr int kStatMoraleBreak = 46;
constexpr int kStatMoraleRecovery = 47;
constexpr int kStatLuck = 32;
constexpr uint16_t kOpcodeSetFatigue = 93;
constexpr int32_t kFatigueIcon = 39;
constexpr uint32_t kTicksPerFatigueSpan = 18000;
// The fatigue check runs on one script tick in this many, on a tick picked by the creature's id.
constexpr uint32_t kFatigueCheckPeriod = 2051;
constexpr uint8_t kRestRequestAt = 7;
// The game's mode values in which fatigue stays silent: the conversations and the two game-over
// states.
constexpr int32_t kQuietFatigueModes[] = {386, 1282, 65902, 196974};

}  // namespace

// A quiet mode does not stop fatigue from rising. UpdateFatigue still sends the effect and changes
// luck, but holds back the icon, the feedback and the rest request, and does not move the last
// rest time.
bool CGameSprite::IsFatigueQuietMode(int32_t mode) {
    return std::find(std::begin(kQuietFatigueModes), std::end(kQuietFatigueModes), mode) != std::end(kQuietFatigueModes);
}

namespace {
// One of these at 0 or below kills the creature. Stat 37 must stay out of the list, because
// RefreshDerivedValues sets it to 0 whenever stat 36 is not 18.
constexpr int kAbilityStats[] = {36, 40, 41, 38, 39, 42};
// The classes whose priest levels earn bonus slots.
constexpr int kPriestClasses[] = {3, 21, 11};
// Selection colours, red in the low byte.
constexpr uint32_t kColorHeld = 0xFFFF;
constexpr uint32_t kColorSelectedOther = 0xFFB7BE;
constexpr uint32_t kColorSelected = 0xFA00;
constexpr uint32_t kColorUnselectedOther = 0xC66473;
constexpr uint32_t kColorUnselected = 0x8000;
constexpr uint32_t kColorEnemy = 0x2000FF;

bool HasEffectOfOpcode(const CEffectList& list, uint16_t opcode) {
    for (const CActiveEffect* effect : list.GetEffects())
        if (effect->m_body.m_nOpcode == opcode) return true;
    return false;
}

// One channel's step of the pulse over 20 frames: down to black, up to white and back.
uint32_t PulseChannel(uint32_t c, int n) {
    // With c = 100 the channel is 0 at frame 0, 40 at 2, 100 at 5, 162 at 7, 255 at 10, 193 at 12,
    // 100 at 15 and 20 at 19, so the next round starts from black without a jump.
    if (n < 5) return c * uint32_t(n) / 5;
    if (n < 10) return c + (255 - c) * uint32_t(n - 5) / 5;
    if (n < 15) return 255 - (255 - c) * uint32_t(n - 10) / 5;
    return c - c * uint32_t(n - 15) / 5;
}

// Only these four fields count. The source and position of the effects are ignored, so a pending
// effect matches whoever caused it.
bool SameFatigueEffect(const CActiveEffect& a, const CActiveEffect& b) {
    return a.m_body.m_nOpcode == b.m_body.m_nOpcode && a.m_body.m_nTiming == b.m_body.m_nTiming &&
           a.m_body.m_nParam1 == b.m_body.m_nParam1 && a.m_body.m_nParam2 == b.m_body.m_nParam2;
}

}  // namespace

// Queues the death as a timed effect and does not touch the state flags. A caller that needs the
// creature dead within the same rebuild has to set kStateDead itself, as the hit point loss below
// does.
void CGameSprite::AddDeathEffect(int32_t sourceId) {
    CEffectBlock record;
    InitEffectRecord(record, kOpcodeDeath);
    record.m_nParam2 = kDeathByAbility;
    AddEffect(CActiveEffect::Create(record, m_pos, sourceId, m_pos, -1), kTimedEffects, 1, 1);
}

// Adds its bonuses on top of m_derivedStats, so it needs freshly rebuilt values: a second run on
// the same ones would add the dexterity modifier and the priest slots again. The order matters
// too, since the hit point part can set the dead flag that the level-up notice and the ability
// check read later.
void CGameSprite::RefreshDerivedValues() {
    if (m_bRefreshSuppressed) return;
    const CRuleBook* rules = GetActiveRuleBook();
    CCreatureStats& stats = *m_derivedStats;
    if (rules == nullptr) {
        ApplyWeaponStyleBonuses();
        return;
    }
    const int classId = m_objectSpecifier.GetClass();
    CheckFallenStatus(0xFFFF);

    // A short table reads its default for a missing column as for a missing row.
    stats.AddStat(2, TextToInt(rules->m_tabDEXMOD.GetAtIndex(2, stats.GetStat(40))));

    int16_t skills[CRuleBook::kThiefSkillCount] = {};
    constexpr int kSkillStats[CRuleBook::kThiefSkillCount] = {26, 27, 28, 29, 59, 60, 61};
    // The skills go through a 16-bit copy that the race bonuses change in place, and all seven are
    // then written back. The order of kSkillStats fixes which stat each array index stands for.
    for (int i = 0; i < CRuleBook::kThiefSkillCount; ++i) skills[i] = int16_t(stats.GetStat(kSkillStats[i]));
    rules->AddRaceThiefSkillBonuses(m_objectSpecifier, stats, skills);
    for (int i = 0; i < CRuleBook::kThiefSkillCount; ++i) stats.SetStat(kSkillStats[i], skills[i]);

    stats.SetStat(kStatLore,
                  std::clamp(stats.GetStat(kStatLore) + rules->GetLoreBonus(stats.GetStat(38), stats.GetStat(39)), 0, 100));

    if (std::any_of(std::begin(kPriestClasses), std::end(kPriestClasses),
                    [&](int c) { return m_objectSpecifier.HasClass(c); }))
        for (int level = 1; level <= kPriestLevels; ++level) {
            CSpellLevelEntry& entry = stats.m_spellTable7[level - 1];
            // A spell level whose entry is 0 gets nothing: the bonus enlarges a level the creature
            // already has and does not open a new one.
            if (GetMemorizationRecord(level - 1) == nullptr || entry.m_nValue == 0) continue;
            int32_t bonus = 0;
            rules->GetMaxPriestSpells(m_objectSpecifier, stats, level, bonus);
            entry.m_nValue = uint16_t(entry.m_nValue + bonus);
        }

    // Constitution's share of the hit points, against what was applied last. New creature data
    // apply their own share right after their first rebuild.
    const int32_t e = rules->GetConHitPointTotal(m_objectSpecifier, stats, stats.GetStat(41));
    // On the first refresh both values are equal, so neither branch below runs, and m_conHitPoints
    // is left alone for whoever applies the first share.
    const int32_t f = m_bFirstRefresh ? e : m_conHitPoints;
    if (e > f) {
        // Only the difference is applied. With 10 applied before and a share of 15 now, the
        // derived maximum, the stored maximum and, unless a blocking state is set, the current hit
        // points each rise by 5.
        stats.AddStat(1, e - f);
        SetStoredMaxHitPoints(int16_t(GetStoredMaxHitPoints() + (e - f)));
        if (stats.m_dwStateFlags & kStateNoHitPointGain)
            SetStoredHitPoints(0);
        else
            SetStoredHitPoints(int16_t(GetStoredHitPoints() + (e - f)));
    } else if (e < f) {
        stats.AddStat(1, -(f - e));
        SetStoredHitPoints(int16_t(GetStoredHitPoints() - (f - e)));
        // The loss can kill. The dead flag goes into the derived word at once as well, which keeps
        // the ability check further down from queuing a second death effect and silences the
        // level-up notice in this same pass.
        if (GetStoredHitPoints() <= 0) {
            AddDeathEffect(-1);
            SetStoredStateFlags(GetStoredStateFlags() | kStateDead);
            stats.m_dwStateFlags |= kStateDead;
            SetSequence(int16_t(kSequenceDie));
        }
        SetStoredMaxHitPoints(int16_t(GetStoredMaxHitPoints() - (f - e)));
    }
    // The maximum does not fall below the average level, however large the constitution penalty: a
    // result of 3 at average level 5 becomes 5.
    stats.SetStat(1, std::max(stats.GetStat(1), stats.GetAverageLevel(classId)));
    // Remembered only after the comparison above, so that the next rebuild with an unchanged share
    // finds no difference and adds nothing twice.
    if (!m_bFirstRefresh) m_conHitPoints = e;
    const int16_t maximum = int16_t(stats.GetStat(1));
    if (GetStoredHitPoints() > maximum) SetStoredHitPoints(maximum);
    // Taken after the clamp to the maximum, so a value above it is not recorded. Here the mark
    // only rises.
    m_nHighestHitPoints = std::max(m_nHighestHitPoints, GetStoredHitPoints());
    if (GetStoredHitPoints() < -200 && (stats.m_dwStateFlags & kStateDead) == 0) {
        SetStoredHitPoints(int16_t(GetStoredHitPoints() + kHitPointRecovery));
        if (GetStoredHitPoints() > maximum) SetStoredHitPoints(maximum);
    }

    const CVelGame* game = Game();
    const bool member = game != nullptr && game->GetCharacterSlotOfId(m_id) != -1;
    if (member) {
        const uint32_t cap = uint32_t(rules->GetExperienceCap(m_objectSpecifier));
        int first = classId, second = classId;
        m_objectSpecifier.GetClassComponents(first, second);
        // Equal components mean a single class. Its experience is capped in place, through the
        // reference into the derived stats.
        if (first == second) {
            uint32_t& experience = stats.GetExperienceField(classId);
            experience = std::min(experience, cap);
        } else {
            const uint32_t e1 = stats.GetClassExperience(classId, first, second, first);
            const uint32_t e2 = stats.GetClassExperience(classId, second, first, second);
            // For two classes the cap holds for the sum. With a cap of 100000, e1 = 70000 and e2 =
            // 40000, the stat becomes 60000. The values are unsigned, so without the e2 < cap test
            // the subtraction could wrap to a huge number.
            if (cap < e1 + e2) stats.SetStat(kStatExperience, e2 < cap ? int32_t(cap - e2) : 0);
        }
        // The levels the experience would earn are worked out on a copy, so the creature's real
        // levels stay as they are and a difference only means that a level-up is due.
        CCreatureStats levels;
        levels.Assign(stats);
        rules->SetLevelsFromExperience(m_objectSpecifier, levels);
        if (levels.m_nLevel1 == stats.m_nLevel1 && levels.m_nLevel2 == stats.m_nLevel2 &&
            levels.m_nLevel3 == stats.m_nLevel3) {
            // Earned and real levels agree again, so the next difference may be announced once
            // more.
            m_bLevelUpNoticed = 0;
        } else if (!m_bLevelUpNoticed && (stats.m_dwStateFlags & kStateDead) == 0 &&
                   !HasEffectOfOpcode(m_timedEffects, kOpcodeLevelDrainGuard) &&
                   !HasEffectOfOpcode(m_equippedEffects, kOpcodeLevelDrainGuard)) {
            ShowFeedback(kFeedbackLevelUp, 0, 0, 0, 0, 0, CTextString());
            m_bLevelUpNoticed = 1;
        }
    }

    if (stats.GetStat(36) != 18) stats.SetStat(37, 0);
    UpdateSightRangeForMode();
    // Once: the death is in the state word from then on, and every later rebuild would pile up
    // another death effect.
    if ((stats.m_dwStateFlags & kStateDead) == 0 &&
        std::any_of(std::begin(kAbilityStats), std::end(kAbilityStats), [&](int id) { return stats.GetStat(id) <= 0; }))
        AddDeathEffect(m_id);
    // A party member carrying this state is put back to allegiance 2 as long as its current value
    // is at most 30. The bit is cleared in the derived word only, not in the stored one.
    if (member && (stats.m_dwStateFlags & kStateJoinedHostile) && m_objectSpecifier.m_EA <= 30) {
        m_objectSpecifier.m_EA = 2;
        stats.m_dwStateFlags &= ~kStateJoinedHostile;
    }
    ApplyWeaponStyleBonuses();
}

void CGameSprite::UpdateSightRangeForMode() {
    // Outside engine mode 3 the sight range stays as the rebuild left it.
    if (g_nEngineMode != 3) return;
    const CDuskmantle* rules = g_pVastelHollin != nullptr ? g_pVastelHollin->m_pGameRules.get() : nullptr;
    if (rules == nullptr) return;
    m_derivedStats->m_nSightRange = uint8_t(rules->GetProtagonistLevelValue());
    // The setter is called only on a real change, since this runs with every refresh that has a
    // rule book.
    if (m_derivedStats->m_nSightRange != m_visualRangeFactor) SetSightRangeFactor(m_derivedStats->m_nSightRange);
}


// Returns true while morale holds and false when it breaks. The stored morale is capped and moved
// towards 10 first, and the tests for pause, hold and suspended scripts come after, so they
// suppress the break but not the recovery.
bool CGameSprite::CheckMorale() {
    const CVelGame* game = Game();
    const uint8_t ea = m_objectSpecifier.m_EA;
    if (g_nEngineMode == 3 && ea == 2) return true;
    if (game != nullptr && game->m_options.m_bEnemyMoraleOff && ea >= 30) return true;

    m_storedStats.m_nMorale = std::min<uint8_t>(m_storedStats.m_nMorale, 20);
    const CCreatureStats& stats = GetActiveStats();
    const uint32_t recovery = uint32_t(stats.GetStat(kStatMoraleRecovery));
    // A recovery of 0 pins morale to 10, which also keeps the modulo below from dividing by zero.
    if (recovery == 0 || (stats.m_dwStateFlags & kStateRestoresMorale)) {
        m_storedStats.m_nMorale = 10;
    } else if (m_scriptTick % (recovery * 15) == 0) {
        uint8_t& morale = m_storedStats.m_nMorale;
        if (morale < 10) ++morale;
        else if (morale > 10) --morale;
    }

    if (game != nullptr && game->m_bPaused) return true;
    if (game != nullptr && game->GetCharacterSlotOfId(m_id) != -1 && m_nHoldState != 0) return true;
    if (m_scriptsSuspended & 1) return true;
    const int32_t breakAt = stats.GetStat(kStatMoraleBreak);
    // Morale equal to the break value already breaks: with a break value of 5, 6 holds and 5 does
    // not. A break value of 0 means the creature never breaks.
    return !(breakAt != 0 && breakAt >= int32_t(m_storedStats.m_nMorale));
}

uint32_t CGameSprite::GetPortraitSelectionColor() const {
    const CVelGame* game = Game();
    const int slot = game != nullptr ? game->GetPortraitSlotOfId(m_id) : -1;
    // If the active engine is of another kind the cast gives null, and the creature counts as
    // neither selected nor picked.
    auto* screen = g_pVastelHollin != nullptr ? dynamic_cast<CVastelEngine*>(g_pVastelHollin->GetActiveEngine()) : nullptr;
    const uint8_t ea = m_objectSpecifier.m_EA;
    uint32_t colour = kDefaultSelectionColor;
    switch (ea) {
    case 2: case 3: case 4: case 5: case 7: case 30: {
        // A held creature shows this colour whether it is selected or not.
        if (m_nHoldState != 0) {
            colour = kColorHeld;
            break;
        }
        const bool session = g_pVastelHollin != nullptr && g_pVastelHollin->GetNetwork().IsSessionActive();
        // The alternate pair of colours serves creatures another player owns in a running session,
        // and those flagged for it.
        const bool other = (session && !IsOwnedLocally()) || m_bAlternateSelectionColor;
        const bool selected = screen != nullptr && slot != -1 && screen->GetSelectedCharacter() == slot;
        colour = selected ? (other ? kColorSelectedOther : kColorSelected) : (other ? kColorUnselectedOther : kColorUnselected);
        break;
    }
    case 254: case 255: colour = kColorEnemy; break;
    default: break;
    }
    // Applied last, so the pulse works on whichever colour was chosen above. The slot test keeps a
    // creature without a portrait from matching a picked value of -1.
    if (screen != nullptr && slot != -1 && screen->GetPickedCharacter() == slot) {
        const int n = g_pVastelHollin->m_nFrameCounter % 20;
        uint32_t pulsed = 0;
        // Each channel pulses on its own. For 0xFFFF at frame 2, red and green are 255 * 2 / 5 =
        // 102 and blue stays 0, which gives 0x6666.
        for (int shift = 0; shift < 24; shift += 8) pulsed |= PulseChannel((colour >> shift) & 0xFF, n) << shift;
        colour = pulsed;
    }
    return colour;
}

int32_t CGameSprite::GetLightLevel() const {
    if (m_pArea == nullptr) return 0;
    uint32_t colour = m_pArea->GetLightColor(CPosition{m_pos.x, m_pos.y + m_posZ}, m_nDrawLayer);
    const CDisplayMode* display = g_pVastelHollin != nullptr ? g_pVastelHollin->GetDisplayMode() : nullptr;
    if (display != nullptr && AreaTakesGlobalTint(*m_pArea)) {
        const uint32_t tint = display->GetGlobalTint();
        uint32_t tinted = 0;
        // Each channel is scaled by the tint's, where 255 leaves it unchanged: a channel of 200
        // under a tint of 128 becomes 100.
        for (int shift = 0; shift < 24; shift += 8)
            tinted |= (((colour >> shift) & 0xFF) * ((tint >> shift) & 0xFF) / 255) << shift;
        colour = tinted;
    }
    const int32_t r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
    // The weights add up to 1000, so a grey keeps its own value and white gives 255.
    const int32_t luminance = (299 * r + 587 * g + 114 * b) / 1000;
    return int8_t(((luminance - 43) * 100 / 57) / 2);
}

bool CGameSprite::IsDetectedByInfravision() const {
    // The flag decides, not the value, so an override of 0 hides a creature whose animation would
    // be detected.
    if (m_animation.m_nFlags & CAnimationHolder::kInfravisionOverridden) return m_animation.m_nInfravision != 0;
    return m_animation.m_pAnimation != nullptr && m_animation.m_pAnimation->IsDetectedByInfravision();
}

int32_t CGameSprite::GetPaladinDoubleLevel() const {
    const CRuleBook* rules = GetActiveRuleBook();
    return rules != nullptr ? rules->GetPaladinDoubleLevel(m_objectSpecifier, GetActiveStats()) : 0;
}

uint8_t CGameSprite::GetBloodColorByte() const {
    // As with infravision, an overriding colour of 0 counts and does not fall back to the
    // animation's.
    if (m_animation.m_nFlags & CAnimationHolder::kColorOverridden) return m_animation.m_nColor;
    return m_animation.m_pAnimation != nullptr ? m_animation.m_pAnimation->GetBloodColor() : 0;
}

bool CGameSprite::HasKitBits() const { return (GetKit() & (kKitBitsMask | kKitBit31)) != 0; }

bool CGameSprite::KitMatchesKind(int32_t kind) const {
    // Kinds 1 to 9 map to consecutive kit bits, from 0x40 for kind 1 to 0x4000 for kind 9. The
    // range test also keeps the shift count from going negative.
    if (kind >= 1 && kind <= 9) return (GetKit() & (0x40u << (kind - 1))) != 0;
    if (kind == 10) return (GetKit() & kKitBit31) != 0;
    return false;
}

int32_t CGameSprite::GetBackstabMultiplier() const {
    const CRuleBook* rules = GetActiveRuleBook();
    if (rules == nullptr) return 0;
    // The second 16-bit word becomes the high half: words 0x4000 and 0x0001 give 0x00014000.
    const uint32_t swapped = (uint32_t(m_nKit[1]) << 16) | m_nKit[0];
    return rules->GetBackstabMultiplier(m_objectSpecifier, GetActiveStats(), swapped);
}

int32_t CGameSprite::GetTurnUndeadLevel() const {
    const CCreatureStats& stats = GetActiveStats();
    const int classId = m_objectSpecifier.GetClass();
    const int32_t own = m_storedStats.m_nTurnUndeadLevel;
    // The floor applies to the class part alone, before the stored value is added. At level 1 with
    // a stored 3 the result is 3, at level 5 it is 6.
    if (classId == kClassChampion) return std::max(0, int32_t(stats.GetClassLevel(classId, kClassChampion)) - 2) + own;
    return int32_t(stats.GetPriestLevel(classId)) + own;
}

bool CGameSprite::IsScriptIdle() const { return m_noScripts1 != 0 && m_noScripts2 != 0; }

void CGameSprite::UpdateFatigue() {
    CVelGame* game = Game();
    const CRuleBook* rules = GetActiveRuleBook();
    if (game == nullptr || rules == nullptr || game->GetCharacterSlotOfId(m_id) == -1) return;
    // Spreads the work, so that party members with different remainders are checked on different
    // ticks. Id 5000 leaves 898, so it is checked at ticks 898, 2949 and so on.
    if (m_scriptTick % kFatigueCheckPeriod != uint32_t(m_id) % kFatigueCheckPeriod) return;
    const int companion = CDuskmantle::GetCompanionIndex(m_scriptName.c_str());
    // Companions other than 1 and 7 do not tire: their fatigue is reset at each check. An index of
    // -1 is no companion and goes through the normal reckoning.
    if (companion != -1 && companion != 1 && companion != 7) {
        m_storedStats.m_nFatigue = 0;
        return;
    }
    CCreatureStats& stats = GetActiveStats();
    const uint32_t now = game->GetGameTime();
    // The comparison guards the unsigned subtraction when the last rest lies at or after the
    // current time. With 180000 ticks since the rest there are 10 spans, and an allowance of 8
    // leaves 2 hours of fatigue.
    const int32_t spans = now > m_nLastRestTime ? int32_t((now - m_nLastRestTime) / kTicksPerFatigueSpan) : 0;
    const int32_t hours = std::max(0, spans - rules->GetFatigueAllowance(stats.GetStat(41)));
    const int32_t f = m_storedStats.m_nFatigue;
    const bool quiet = IsFatigueQuietMode(game->m_nInterfaceState);
    if (f < hours) {
        CEffectBlock record;
        InitEffectRecord(record, kOpcodeSetFatigue);
        record.m_nTiming = 1;
        record.m_nParam1 = hours;
        record.m_nParam2 = 1;
        CActiveEffect* effect = CActiveEffect::Create(record, m_pos, m_id, m_pos, -1);
        if (effect == nullptr) return;
        // An equal one still waiting to be applied: this span was announced already.
        for (const CActiveEffect* pending : m_timedEffects.GetEffects())
            if (SameFatigueEffect(*pending, *effect)) {
                delete effect;
                return;
            }
        // The stored fatigue is not written here but left to the effect, which is why the check
        // for a pending equal one is needed before sending.
        SendToRouter(new CMessageAddEffect(effect, m_id, m_id));
        const int32_t luck = TextToInt(rules->m_tabFATIGMOD.GetAtIndex(0, hours));
        stats.SetStat(kStatLuck, stats.GetStat(kStatLuck) + luck);
        if (luck != 0 && !quiet) {
            const bool shown = std::find(m_stateIconCells.begin(), m_stateIconCells.end(), kFatigueIcon) !=
                               m_stateIconCells.end();
            if (!shown) GetStateIconCell(kFatigueIcon);
            ShowFeedback(feedback::kFatigue, 0, 0, 0, 0, 0, CTextString());
        }
        // Asking for a rest the world screen would refuse only repeats the refusal.
        const CScreenWorld* world = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineWorld() : nullptr;
        if (hours >= kRestRequestAt && !quiet && (world == nullptr || world->PermitsRest())) SendRestRequest();
    } else if (f > hours && !quiet) {
        m_nLastRestTime = now - uint32_t(f) * kTicksPerFatigueSpan;
        if (f >= kRestRequestAt) SendRestRequest();
    }
}

void CGameSprite::ApplyStoredStateSequence() {
    const uint32_t state = GetStoredStateFlags();
    if (state == 0) return;
    CCreatureAnimation* animation = m_animation.m_pAnimation.get();
    if (state & kStateDead) SetSequence(kSequenceLyingDead);
    // Comes after the dead test, so with both bits set the sleeping sequence is the one that
    // remains. It is run forward to its last frame so that the creature already lies still instead
    // of falling asleep again.
    if (state & 0x1) {
        SetSequence(kSequenceAsleep);
        // Bounded: an animation whose sequence never reports its last frame stops somewhere.
        for (int step = 0; animation != nullptr && step < kMaxFrameSteps && !animation->IsLastFrame(); ++step)
            animation->NextFrame();
    }
    if ((state & 0x200) && animation != nullptr) animation->SetColorEffectAll(0, 0x4B4B4B, 1);
    // The order counts when both bits are set: 0x40 comes second, so its colour 71 is the one left
    // on the animation.
    for (const auto& [bit, colour] : {std::pair<uint32_t, uint8_t>{0x80, 72}, {0x40, 71}}) {
        if ((state & bit) == 0) continue;
        // Stops the animating even when there is no animation to recolour or it has no false
        // colours.
        m_bAnimates = 0;
        if (animation == nullptr || !animation->HasFalseColor()) continue;
        for (uint8_t range = 0; range < kColorCount; ++range) {
            animation->SetColorRange(range, colour);
            auto* entry = new CColorOverride;
            entry->m_nRange = range;
            entry->m_nValue = colour;
            m_derivedStats->m_colorOverrides.AddTail(entry);
        }
        m_bColorsChanged = 1;
    }
}
