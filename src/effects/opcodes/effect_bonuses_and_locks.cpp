// Statistics and flags of 130-239: the once-per-pass bonuses (130-133, 137), the button locks
// (144), the casting lock by spell type (145), the plain rows (plain_statistic_rows.cpp), the
// capped statistic 74 (173), the casting-time pair (189), the proficiency statistics 89-134 (233)
// and the link to a party member (237).
#include <algorithm>
#include <initializer_list>
#include <type_traits>

#include "core/app/vastel_hollin.h"
#include "core/types/rectangle.h"
#include "creature/game_sprite.h"
#include "effects/effect_block.h"
#include "effects/effect_rules.h"
#include "effects/effect_services.h"
#include "effects/opcodes/effect_bonuses_and_locks.h"
#include "effects/opcodes/hit_point_services.h"
#include "effects/opcodes/plain_statistic_rows.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "messages/session/multiplayer_messages.h"
#include "net/multiplayer_network.h"
#include "rules/creature_stats.h"
#include "screens/panels/screen_inventory.h"
#include "script/object_specifier.h"

namespace {

constexpr int32_t kFirstProficiency = 89;
constexpr int32_t kLastProficiency = 134;
// The bonus mode's amount is taken relative to the previous block's value of this one.
constexpr int32_t kRelativeProficiency = 90;
// The notices a member who casts by that type hears when the type is forbidden: feedback notices
// 11 (wizard) and 12 (priest), and the inventory screen's strings for its next move.
constexpr int16_t kNoticeWizardForbidden = 11, kNoticePriestForbidden = 12;
constexpr int32_t kTextWizardForbidden = 0xF000CC, kTextPriestForbidden = 0xF000A5;

}  // namespace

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

CEffectProficiency::CEffectProficiency()
    : CEffectOpcode(EffectDefaultRecord(233), CPosition{-1, -1}, -1, -1, -1, false) {}

int CEffectProficiency::ApplyEffect(CGameSprite* target) {
    const int32_t id = int32_t(uint32_t(m_body.m_nParam2) & 0xFFFF);
    const bool bonus = (uint32_t(m_body.m_nParam2) >> 16) != 0;
    if (id < kFirstProficiency || id > kLastProficiency) return bonus ? 0 : 1;
    if (target == nullptr) return 1;
    if (!bonus) {
        target->m_derivedStats->SetStat(id, m_body.m_nParam1);
        return 1;
    }
    if (m_body.m_nFirstApply) {
        m_body.m_nFirstApply = 0;
        m_body.m_nParam3 = m_body.m_nParam1;
        if (m_body.m_nSpecial != 0) m_body.m_nParam3 -= target->m_tempStats->GetStat(kRelativeProficiency);
    }
    target->m_bonusStats->AddStat(id, m_body.m_nParam3);
    return 1;
}

namespace {

// The once-per-pass markers live in the derived block's state word, which every pass loads from
// the stored record: only the first effect of the opcode in a pass acts.
constexpr uint32_t kOnceShiftUpMarker = 0x800000;

// 131-133 and 137: their marker, the statistics the amount goes to (0 none), its sign.
struct SOncePerPassRow {
    uint16_t opcode;
    uint32_t marker;
    int32_t stats[3];
    bool unsignedByte;
    int sign;
};
constexpr SOncePerPassRow kOncePerPassRows[] = {
    {131, 0x1000000, {CCreatureStats::kStatLuck, 0, 0}, false, 1},
    {132, 0x2000000, {36, 41, 40}, true, 1},
    {133, 0x4000000, {CCreatureStats::kStatLuck, 0, 0}, false, 1},
    {137, 0x10000000, {CCreatureStats::kStatLuck, 0, 0}, false, -1},
};

constexpr SOncePerPassRow OncePerPassRowOf(uint16_t opcode) {
    for (const SOncePerPassRow& row : kOncePerPassRows)
        if (row.opcode == opcode) return row;
    return SOncePerPassRow{0, 0, {0, 0, 0}, false, 0};
}

// False when the marker is set already this pass; else sets it.
bool TakeOncePerPass(CCreatureStats& derived, uint32_t marker) {
    if (derived.m_dwStateFlags & marker) return false;
    derived.m_dwStateFlags |= marker;
    return true;
}

template <uint16_t Opcode>
int ApplyOncePerPass(const CActiveEffect& effect, CGameSprite* target) {
    constexpr SOncePerPassRow row = OncePerPassRowOf(Opcode);
    static_assert(row.opcode == Opcode, "the opcode has no once-per-pass row");
    if (target == nullptr) return 1;
    CCreatureStats& derived = *target->m_derivedStats;
    if (!TakeOncePerPass(derived, row.marker)) return 1;
    const int32_t p1 = effect.m_body.m_nParam1;
    const int32_t amount = row.sign * (row.unsignedByte ? int32_t(uint8_t(p1)) : int32_t(int8_t(p1)));
    for (const int32_t stat : row.stats)
        if (stat != 0) derived.AddStat(stat, amount);
    return 1;
}

constexpr int32_t kShiftFirstSave = 9, kShiftLastSave = 13;
constexpr int32_t kShiftStatDamage = 50, kShiftStatHit = 151;
// The allegiance whose morale the shift leaves alone in engine mode 3.
constexpr uint8_t kEAUnshaken = 2;
// The glow of 130 in engine mode 3: a colour glow (opcode 9) lasting two seconds past the effect,
// with resistance bit 1 of its timing word.
constexpr uint16_t kOpcodeColourGlow = 9;
constexpr int32_t kGlowColour = int32_t(0xC8C8C800u);
constexpr int32_t kGlowPeriod = 0x300018;
constexpr uint16_t kGlowTiming = 0x200;
constexpr uint32_t kTicksPerSecond = 15;

void AddGlowOfShiftUp(const CActiveEffect& effect, CGameSprite& target) {
    CEffectBlock record;
    InitEffectRecord(record, kOpcodeColourGlow);
    record.m_nParam1 = kGlowColour;
    record.m_nParam2 = kGlowPeriod;
    record.m_nTiming = kGlowTiming;
    record.m_nDuration = int32_t((uint32_t(effect.m_body.m_nDuration) - EffectGameTime()) / kTicksPerSecond + 2);
    target.AddEffect(CActiveEffect::Create(record, CActiveEffect::kNoPoint, -1, CActiveEffect::kNoPoint, -1),
                     CGameSprite::kTimedEffects, 1, 1);
}

// The link's derived statistics: the partner and the link's kind here, the linked one on the partner.
constexpr int32_t kStatLinkPartner = 138, kStatLinkKind = 139, kStatLinkedTo = 141;

// The player controlling the party character's slot when it is another machine's, else 0.
int32_t OtherControllingPlayer(CVelGame& game, int32_t memberId) {
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    if (network == nullptr || !network->IsSessionActive()) return 0;
    const int character = game.GetCharacterSlotOfId(memberId);
    if (character == -1) return 0;
    const int owner = game.m_multiplayerSettings.GetCharacterOwnerSlot(character);
    if (owner < 0 || owner == network->m_nOwnSlot) return 0;
    return network->GetPlayerIdOfSlot(owner);
}

}  // namespace

int CEffectOnceLuckBonus::ApplyEffect(CGameSprite* target) { return ApplyOncePerPass<131>(*this, target); }
int CEffectOnceTripleBonus::ApplyEffect(CGameSprite* target) { return ApplyOncePerPass<132>(*this, target); }
int CEffectOnceLuckBonusB::ApplyEffect(CGameSprite* target) { return ApplyOncePerPass<133>(*this, target); }
int CEffectOnceLuckPenalty::ApplyEffect(CGameSprite* target) { return ApplyOncePerPass<137>(*this, target); }

// The morale byte takes the amount as a signed value and stays within what it holds: a wrapping
// add turned a morale of 0 lowered by 1 into 255 and one raised past 255 into panic.
int CEffectOnceStatShiftUp::ApplyEffect(CGameSprite* target) {
    if (target == nullptr) return 1;
    CCreatureStats& derived = *target->m_derivedStats;
    if (!TakeOncePerPass(derived, kOnceShiftUpMarker)) return 1;
    const int32_t amount = int8_t(m_body.m_nParam1);
    derived.AddStat(kShiftStatDamage, amount);
    derived.AddStat(kShiftStatHit, amount);
    const bool mode3 = EffectEngineMode() == 3;
    if (!(mode3 && target->m_secondSpecifier.m_EA == kEAUnshaken))
        target->m_storedStats.m_nMorale = uint8_t(std::clamp(int32_t(target->m_storedStats.m_nMorale) + amount, 0, 255));
    if (!mode3) return 1;
    for (int32_t save = kShiftFirstSave; save <= kShiftLastSave; ++save) derived.AddStat(save, -amount);
    if (EffectTakeFirstApply(*this)) AddGlowOfShiftUp(*this, *target);
    return 1;
}

// Kinds 0-15 are the bar's sixteen button-disable flags; the bar reads them through its own
// index of each button kind.
int CEffectDisableButton::ApplyEffect(CGameSprite* target) {
    const uint32_t kind = uint32_t(m_body.m_nParam2);
    if (target == nullptr || kind >= std::extent_v<decltype(CCreatureStats::m_nKeptValues)>) return 1;
    target->m_derivedStats->m_nKeptValues[kind] = 1;
    return 1;
}

int CEffectStatistic70Flag::ApplyEffect(CGameSprite* target) { return EffectApplyStatisticRow<165>(*this, target); }
int CEffectStatistic18::ApplyEffect(CGameSprite* target) { return EffectApplyStatisticRow<166>(*this, target); }
int CEffectStatistic72::ApplyEffect(CGameSprite* target) { return EffectApplyStatisticRow<167>(*this, target); }
int CEffectStatistic75::ApplyEffect(CGameSprite* target) { return EffectApplyStatisticRow<184>(*this, target); }
int CEffectStatistic76::ApplyEffect(CGameSprite* target) { return EffectApplyStatisticRow<188>(*this, target); }
int CEffectStatistic78::ApplyEffect(CGameSprite* target) { return EffectApplyStatisticRow<190>(*this, target); }
int CEffectStatistic79Or80::ApplyEffect(CGameSprite* target) { return EffectApplyStatisticRow<191>(*this, target); }
int CEffectStatistic81::ApplyEffect(CGameSprite* target) { return EffectApplyStatisticRow<193>(*this, target); }
int CEffectStatistic82::ApplyEffect(CGameSprite* target) { return EffectApplyStatisticRow<194>(*this, target); }
int CEffectStatistic83::ApplyEffect(CGameSprite* target) { return EffectApplyStatisticRow<208>(*this, target); }

// Raised without a floor, lowered without one.
int CEffectStatistic74Capped::ApplyEffect(CGameSprite* target) {
    if (target == nullptr) return 1;
    constexpr int32_t kStat = 74, kCap = 100;
    CCreatureStats& derived = *target->m_derivedStats;
    const int64_t value = int64_t(derived.GetStat(kStat)) + int16_t(m_body.m_nParam1);
    derived.SetStat(kStat, int32_t(std::min<int64_t>(value, kCap)));
    return 1;
}

// Within a pass a cap (mode 2) wins over replacements (mode 1), and additions count only while
// neither came before them.
int CEffectCastingTimeModifier::ApplyEffect(CGameSprite* target) {
    if (target == nullptr) return 1;
    CCreatureStats& derived = *target->m_derivedStats;
    const int16_t value = int16_t(m_body.m_nParam1);
    switch (m_body.m_nParam2) {
    case 1:
        if (derived.m_nCastingTimeMode == 2) break;
        derived.m_nCastingTimeModifier = value;
        derived.m_nCastingTimeMode = 1;
        break;
    case 2:
        derived.m_nCastingTimeModifier = value;
        derived.m_nCastingTimeMode = 2;
        break;
    default:
        if (derived.m_nCastingTimeMode == 0)
            derived.m_nCastingTimeModifier = int16_t(uint16_t(derived.m_nCastingTimeModifier) + uint16_t(value));
        break;
    }
    return 1;
}

// The partner is the source (first parameter -1, which then holds the source's portrait slot) or
// the creature at a place of the party order. Only places 0-5 index that order: any other value,
// a negative one too, links nobody.
int CEffectLinkToPartyMember::ApplyEffect(CGameSprite* target) {
    if (target == nullptr) return 1;
    CVelGame* game = Game();
    int32_t partner = -1;
    if (m_body.m_nParam1 == -1) {
        m_body.m_nParam1 = game != nullptr ? game->GetPortraitSlotOfId(m_nSourceId) : -1;
        partner = m_nSourceId;
    } else {
        const int16_t place = int16_t(m_body.m_nParam1);
        if (game != nullptr && place >= 0 && place < CVelGame::kPortraitPlaces) partner = game->m_aPartyIds[place];
    }
    CCreatureStats& derived = *target->m_derivedStats;
    derived.SetStat(kStatLinkPartner, partner);
    derived.SetStat(kStatLinkKind, m_body.m_nParam2);
    if (partner == -1 || FindObjectById(partner) == nullptr) return 1;
    if (game != nullptr && g_pVastelHollin != nullptr) {
        if (const int32_t player = OtherControllingPlayer(*game, partner); player != 0)
            g_pVastelHollin->GetMultiplayerMessages().SendObjectOwner(player, target->m_id);
    }
    if (CGameSprite* linked = FindCreatureById(partner)) linked->m_derivedStats->SetStat(kStatLinkedTo, target->m_id);
    return 1;
}
