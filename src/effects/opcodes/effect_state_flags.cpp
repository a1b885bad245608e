// Opcodes 20-129 that put a creature into a condition or take it out of one: invisibility, panic,
// silence, sleep, slowness, stun, blindness, feeblemindedness, confusion, aid and their cures.
#include <cstdint>

#include "core/app/vastel_hollin.h"
#include "core/types/rectangle.h"
#include "creature/game_sprite.h"
#include "effects/active_effect.h"
#include "effects/effect_block.h"
#include "effects/effect_body.h"
#include "effects/effect_rules.h"
#include "effects/effect_services.h"
#include "effects/opcodes/effect_identity.h"
#include "effects/opcodes/effect_state_flags.h"
#include "effects/opcodes/hit_point_services.h"
#include "messages/creature/message_sprite_state.h"
#include "resources/text/string_table.h"
#include "rules/creature_stats.h"
#include "screens/world/screen_world.h"

namespace {

// Bits of the creature's state word. The same values are used on the stored word, which lasts, and
// on the derived one, which effects fill in again at each pass.
constexpr uint32_t kBitBerserk = 0x2;
constexpr uint32_t kBitPanic = 0x4;
constexpr uint32_t kBitStunned = 0x8;
constexpr uint32_t kBitInvisible = 0x10;
constexpr uint32_t kBitHelpless = 0x20;
constexpr uint32_t kBitDead = 0x800;
constexpr uint32_t kBitSilenced = 0x1000;
constexpr uint32_t kBitHasted = 0x8000;
constexpr uint32_t kBitSlowed = 0x10000;
constexpr uint32_t kBitInfravision = 0x20000;
constexpr uint32_t kBitBlind = 0x40000;
constexpr uint32_t kBitFeebleminded = 0x100000;
constexpr uint32_t kBitNondetection = 0x200000;
constexpr uint32_t kBitImproperlyVisible = 0x400000;
constexpr uint32_t kBitAided = 0x8000000;
constexpr uint32_t kBitBlurred = 0x20000000;
constexpr uint32_t kBitConfused = 0x80000000u;

// Indices for GetStat, SetStat and AddStat on the derived stats.
constexpr int32_t kStatMaxHitPoints = 1;
constexpr int32_t kStatArmour = 2;
constexpr int32_t kStatThac0 = 7;
constexpr int32_t kStatIntellect = 38;
constexpr int32_t kStatDamageBonus = 50;
constexpr int32_t kStatHelpless = 58;

// The announced states' marker kinds (CGameSprite::m_aStateMarkers).
constexpr uint8_t kMarkerBlur = 0;
constexpr uint8_t kMarkerInvisible = 2;
constexpr uint8_t kMarkerImproperlyVisible = 9;

constexpr int16_t kSequenceReady = 7;
constexpr int32_t kConfusedText = 0xF0053D;
constexpr uint32_t kConfusedTextColour = 0xFFFF;
constexpr int32_t kMessageClass = 52;

// Timing 1 marks a permanent effect, the case in which the functions below write to stored values
// as well as derived ones.
bool FlagIsPermanent(const CActiveEffect& effect) { return effect.m_body.m_nTiming == 1; }
uint32_t& DerivedFlags(CGameSprite& target) { return target.m_derivedStats->m_dwStateFlags; }

// Sets the bits in the derived word and, for a permanent effect, in the stored one, without
// touching the remove flag.
void SetFlagsKeepingEffect(const CActiveEffect& effect, CGameSprite& target, uint32_t bits) {
    DerivedFlags(target) |= bits;
    if (FlagIsPermanent(effect)) target.SetStoredStateFlags(target.GetStoredStateFlags() | bits);
}

// The announcement of a visible state to every copy of the creature, unless its marker is on and
// nothing asks for it again.
void AnnounceState(CGameSprite& target, uint8_t kind) {
    if (target.m_aStateMarkers[kind] != 0 && target.m_bResendMarker == 0) return;
    EffectSendMessage(new CMessageSpriteStateChange(kind, 1, target.m_id, target.m_id));
}

// The standard cure: the bits cleared everywhere, the causes removed, the cure itself gone.
int Cure(CActiveEffect& effect, CGameSprite& target, uint32_t bits, int causeOpcode) {
    // Clearing the bits alone would not last, since an effect still in a list would set them again
    // at its next pass; that is why the causing opcode is removed too.
    EffectClearStateFlags(target, bits);
    EffectRemoveFromBothLists(target, effect, causeOpcode);
    effect.m_bDone = 1;
    return 1;
}

// The cure of invisibility is refused under nondetection, unless the game has left normal play.
int CureInvisibility(CActiveEffect& effect, CGameSprite& target, uint32_t bits) {
    if ((target.m_tempStats->m_dwStateFlags & kBitNondetection) != 0 && !HitPointOutOfNormalPlay()) {
        // A refused cure is used up as well, so it does not wait for nondetection to end.
        effect.m_bDone = 1;
        return 1;
    }
    return Cure(effect, target, bits, 20);
}

// An effect of the fresh record made for the creature and handed to it at once.
void AddHelper(CGameSprite& target, CActiveEffect* helper) {
    // Creation may give null; the helper is then skipped and the main effect goes on without it.
    if (helper != nullptr) target.AddEffect(helper, CGameSprite::kTimedEffects, 1, 1);
}

}  // namespace

int CEffectSetFlag10Or400000::ApplyEffect(CGameSprite* target) {
    if (target == nullptr) return 1;
    const int32_t mode = m_body.m_nParam2;
    AnnounceState(*target, mode == 0 ? kMarkerInvisible : kMarkerImproperlyVisible);
    // Mode 0 sets the invisible bit and mode 1 the improperly visible one. The effect itself stays
    // listed even when it is permanent and has written the stored word.
    if (mode == 0) SetFlagsKeepingEffect(*this, *target, kBitInvisible);
    if (mode == 1) SetFlagsKeepingEffect(*this, *target, kBitImproperlyVisible);
    return 1;
}

int CEffectSetFlag4::ApplyEffect(CGameSprite* target) {
    if (target == nullptr) return 1;
    // Outside engine mode 3 a berserk creature does not panic. The effect is not ended, so it can
    // still take hold at a later pass once the berserk bit is gone.
    if (EffectEngineMode() != 3 && (target->GetActiveStats().m_dwStateFlags & kBitBerserk) != 0) return 1;
    if (!FlagIsPermanent(*this)) {
        DerivedFlags(*target) |= kBitPanic;
        return 1;
    }
    // Stored only: the rerun shows it in the rebuilt blocks.
    target->SetStoredStateFlags(target->GetStoredStateFlags() | kBitPanic);
    m_bRerun = 1;
    m_bDone = 1;
    return 1;
}

int CEffectSetFlag1000::ApplyEffect(CGameSprite* target) {
    if (target != nullptr) EffectChangeStateFlags(*this, *target, kBitSilenced, true);
    return 1;
}

// Puts a living creature to sleep. A permanent effect only sets the stat and the flag. A timed one
// sets both again at each pass, and on its first pass also adds three helper effects and stops
// whatever the creature was doing.
int CEffectSetFlag20WithHelpers::ApplyEffect(CGameSprite* target) {
    if (target == nullptr || (target->GetStoredStateFlags() & kBitDead) != 0) return 1;
    target->m_derivedStats->SetStat(kStatHelpless, 1);
    if (FlagIsPermanent(*this)) {
        EffectChangeStateFlags(*this, *target, kBitHelpless, true);
        return 1;
    }
    DerivedFlags(*target) |= kBitHelpless;
    // The helpers and the interruption must happen once only; without this gate each pass would
    // add another set.
    if (!EffectTakeFirstApply(*this)) return 1;

    // The sleep's end wakes the creature; meanwhile it glows and shows the sleep's visual.
    const bool mode3 = EffectEngineMode() == 3;
    // The duration is an end time here, so the time left is the difference divided by 15: an end
    // at 1900 with the clock at 1000 leaves 60 seconds. The 64-bit subtraction cannot overflow.
    const int32_t seconds = int32_t((int64_t(m_body.m_nDuration) - int64_t(EffectGameTime())) / 15);
    CEffectBlock record;
    InitEffectRecord(record, 162);
    record.m_nTiming = 4;
    // Engine mode 3 takes the delay in clock units and the others in seconds, so 60 seconds is
    // written as 900 or as 60. In mode 3 the remainder lost in the division above stays lost.
    record.m_nDuration = mode3 ? int32_t(int64_t(seconds) * 15) : seconds;
    AddHelper(*target, CActiveEffect::Create(record, kNoPoint, -1, kNoPoint, -1));
    // The same record is reused for the second helper, so each field that differs from the first
    // must be set again. Its second parameter is the time left in sixths: 60 seconds gives 10.
    record.m_nOpcode = 8;
    record.m_nParam1 = 0x32003200;
    record.m_nParam2 = seconds / 6;
    record.m_nTiming = 0;
    record.m_nDuration = seconds;
    AddHelper(*target, CActiveEffect::Create(record, kNoPoint, -1, kNoPoint, -1));

    CEffectBody body;
    body.m_nOpcode = 373;
    body.m_nParam2 = 0x301010;
    body.m_nTiming = 0;
    body.m_nDuration = seconds;
    body.m_nProbability1 = 100;
    body.m_resource = CResourceName("I001ZZZZ");
    // The visual is placed where the creature stands at this moment.
    body.m_nSourceX = target->m_pos.x;
    body.m_nSourceY = target->m_pos.y;
    body.m_nFirstApply = 1;
    if (CActiveEffect* visual = CActiveEffect::CreateFromBody(body)) {
        // The visual is credited to the source of the sleep, which the two helpers above do not
        // carry.
        visual->m_nSourceId = m_nSourceId;
        visual->m_nInitialDuration = seconds;
        AddHelper(*target, visual);
    }

    // Clears the queued actions, marks the spell in progress as disrupted and drops the hold, so
    // that nothing begun earlier carries on during the sleep. The sequence is changed only when it
    // is not already the ready one.
    target->ClearActionQueue(false);
    target->m_bSpellDisrupted = 1;
    target->m_nHoldCountdown = 0;
    target->m_nHoldObjectId = 0;
    if (target->m_sequence != kSequenceReady) target->SetSequence(kSequenceReady);
    return 1;
}

int CEffectFlag8000Or10000::ApplyEffect(CGameSprite* target) {
    if (target == nullptr) return 1;
    if ((DerivedFlags(*target) & kBitHasted) != 0) {
        // Slowness on a hasted creature only ends the haste.
        DerivedFlags(*target) &= ~kBitHasted;
        if (FlagIsPermanent(*this)) target->SetStoredStateFlags(target->GetStoredStateFlags() & ~kBitHasted);
        // The 38 given with opcode 142 is the same icon number that the next line takes off the
        // creature, so the icon's effect and the icon go together. The return then skips the
        // slowed bit for this pass.
        EffectRemoveFromBothLists(*target, *this, 142, 38);
        target->RemoveStateIconCell(38);
        return 1;
    }
    EffectChangeStateFlags(*this, *target, kBitSlowed, true);
    target->GetStateIconCell(41);
    return 1;
}

// A dead creature is skipped. Engine mode 3 sets the stunned bit alone, while the others also make
// the creature helpless and show an icon. The helpless bit and stat are written only to the
// derived stats, so even a permanent stun must stay listed to set them at each pass.
int CEffectSetFlag8::ApplyEffect(CGameSprite* target) {
    if (target == nullptr || (target->m_tempStats->m_dwStateFlags & kBitDead) != 0) return 1;
    SetFlagsKeepingEffect(*this, *target, kBitStunned);
    if (EffectEngineMode() == 3) return 1;
    DerivedFlags(*target) |= kBitHelpless;
    target->m_derivedStats->SetStat(kStatHelpless, 1);
    target->GetStateIconCell(55);
    return 1;
}

// Does by hand what Cure() does for one cause, because two opcodes have to go, 45 and 109, and the
// helpless stat must be reset between them.
int CEffectClearFlag8::ApplyEffect(CGameSprite* target) {
    m_bDone = 1;
    if (target == nullptr) return 1;
    EffectClearStateFlags(*target, kBitStunned);
    EffectRemoveFromBothLists(*target, *this, 45);
    target->m_derivedStats->SetStat(kStatHelpless, 0);
    EffectRemoveFromBothLists(*target, *this, 109);
    return 1;
}

int CEffectClearFlag10::ApplyEffect(CGameSprite* target) {
    if (target == nullptr) return 1;
    // This cure and its variant below mirror each other. In engine mode 3 this one clears 0x10 and
    // the variant 0x400010; in other modes it is the reverse.
    const uint32_t bits = kBitInvisible | (EffectEngineMode() != 3 ? kBitImproperlyVisible : 0);
    return CureInvisibility(*this, *target, bits);
}

int CEffectClearFlag10Variant::ApplyEffect(CGameSprite* target) {
    if (target == nullptr) return 1;
    const uint32_t bits = kBitInvisible | (EffectEngineMode() == 3 ? kBitImproperlyVisible : 0);
    return CureInvisibility(*this, *target, bits);
}

int CEffectClearFlag1000::ApplyEffect(CGameSprite* target) {
    // The last argument is the opcode that causes the condition, here 38 for silence; the other
    // cures pass theirs in the same way.
    return target != nullptr ? Cure(*this, *target, kBitSilenced, 38) : 1;
}

int CEffectSetFlag20000::ApplyEffect(CGameSprite* target) {
    if (target != nullptr) EffectChangeStateFlags(*this, *target, kBitInfravision, true);
    return 1;
}

int CEffectClearFlag20000::ApplyEffect(CGameSprite* target) {
    return target != nullptr ? Cure(*this, *target, kBitInfravision, 63) : 1;
}

int CEffectSetFlag20000000::ApplyEffect(CGameSprite* target) {
    if (target == nullptr) return 1;
    const bool mode3 = EffectEngineMode() == 3;
    // Outside engine mode 3 a dead creature is not blurred. There even a permanent blur touches
    // only the derived word, so it lasts through the effect being applied again at each pass.
    if (!mode3 && (target->GetStoredStateFlags() & kBitDead) != 0) return 1;
    if (mode3 && FlagIsPermanent(*this))
        EffectChangeStateFlags(*this, *target, kBitBlurred, true);
    else
        DerivedFlags(*target) |= kBitBlurred;
    AnnounceState(*target, kMarkerBlur);
    return 1;
}

int CEffectSetFlag200000::ApplyEffect(CGameSprite* target) {
    if (target != nullptr) EffectChangeStateFlags(*this, *target, kBitNondetection, true);
    return 1;
}

int CEffectClearFlag200000::ApplyEffect(CGameSprite* target) {
    return target != nullptr ? Cure(*this, *target, kBitNondetection, 69) : 1;
}

// A permanent effect writes the stored values, ends, and then goes on into the derived part as
// well, so blindness already shows in the current pass. A timed effect uses the derived part
// alone.
int CEffectSetFlag40000::ApplyEffect(CGameSprite* target) {
    if (target == nullptr) return 1;
    // Each block takes the raises once, however many blindness effects a pass applies.
    if (FlagIsPermanent(*this)) {
        CCreatureBaseStats& stored = target->m_storedStats;
        // The bit doubles as the record that the raises were made: a second permanent blindness
        // finds it set and leaves the values at +4, not +8.
        if ((stored.m_nStateFlags & kBitBlind) == 0) {
            stored.m_nStateFlags |= kBitBlind;
            // The sum is made unsigned and cut back to the field's width, so it wraps instead of
            // overflowing: 125 becomes -127.
            stored.m_nTHAC0 = int8_t(uint8_t(stored.m_nTHAC0) + 4);
            stored.m_nNaturalArmorClass = int16_t(uint16_t(stored.m_nNaturalArmorClass) + 4);
            target->GetStateIconCell(8);
        }
        m_bDone = 1;
    }
    if ((DerivedFlags(*target) & kBitBlind) == 0) {
        DerivedFlags(*target) |= kBitBlind;
        target->m_derivedStats->AddStat(kStatThac0, 4);
        target->m_derivedStats->AddStat(kStatArmour, 4);
        target->GetStateIconCell(8);
    }
    return 1;
}

int CEffectClearFlag40000::ApplyEffect(CGameSprite* target) {
    return target != nullptr ? Cure(*this, *target, kBitBlind, 74) : 1;
}

int CEffectSetFlag100000::ApplyEffect(CGameSprite* target) {
    if (target == nullptr) return 1;
    DerivedFlags(*target) |= kBitFeebleminded;
    // The score is set and not lowered by an amount, so several such effects still give 3.
    target->m_derivedStats->SetStat(kStatIntellect, 3);
    if (!FlagIsPermanent(*this)) return 1;
    target->SetStoredStateFlags(target->GetStoredStateFlags() | kBitFeebleminded);
    // The stored score becomes 3 as well, which lets the permanent effect end here and still hold
    // at later passes.
    target->m_storedStats.m_nINT = 3;
    m_bDone = 1;
    return 1;
}

int CEffectClearFlag100000::ApplyEffect(CGameSprite* target) {
    return target != nullptr ? Cure(*this, *target, kBitFeebleminded, 76) : 1;
}

int CEffectStateBit38Statistics51And52::ApplyEffect(CGameSprite* target) {
    // The mark is cleared so that the effect stays: its bonuses and its state bit live in the
    // derived stats and must be given again at each pass.
    m_bDone = 0;
    if (target == nullptr) return 1;
    // Effects of opcode 80 are removed at each pass, so one that arrives later goes too while this
    // effect lasts.
    EffectRemoveFromBothLists(*target, *this, 80);
    CCreatureStats& derived = *target->m_derivedStats;
    derived.AddStat(51, 50);
    derived.AddStat(52, 50);
    derived.SetStateBit(38);
    return 1;
}

int CEffectRemoveOpcode80::ApplyEffect(CGameSprite* target) {
    m_bDone = 1;
    if (target != nullptr) EffectRemoveFromBothLists(*target, *this, 80);
    return 1;
}

int CEffectSetFlag20ByType::ApplyEffect(CGameSprite* target) {
    if (target == nullptr || (target->GetStoredStateFlags() & kBitDead) != 0) return 1;
    // The match is tested at each pass, so a creature whose identity changes becomes helpless or
    // free accordingly while the effect stays listed. Nothing is written to the stored word.
    if (!EffectIdentityMatches(*this, *target, true)) return 1;
    target->m_derivedStats->SetStat(kStatHelpless, 1);
    DerivedFlags(*target) |= kBitHelpless;
    return 1;
}

int CEffectSetFlag80000000::ApplyEffect(CGameSprite* target) {
    if (target == nullptr) return 1;
    // The colour helper and the message belong to the first application only; the confused bit
    // below is set on every pass.
    if (EffectTakeFirstApply(*this)) {
        if (EffectEngineMode() == 3) {
            CEffectBlock record;
            InitEffectRecord(record, 9);
            record.m_nParam1 = 0xFFFF00;
            record.m_nParam2 = 0x180018;
            // The helper takes the timing and duration of the confusion itself, so both run for
            // the same time.
            record.m_nTiming = uint16_t(m_body.m_nTiming);
            record.m_nDuration = m_body.m_nDuration;
            AddHelper(*target, CActiveEffect::Create(record, target->m_pos, target->m_id, target->m_pos, -1));
        }
        // Without a world screen the line of text is skipped and the confusion still applies.
        if (CScreenWorld* world = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineWorld() : nullptr)
            world->AddMessageText(target->GetName(), FetchString(kConfusedText), target->GetNameColour(),
                                  kConfusedTextColour, -1, 0, 0, 0, 0, target->m_id, 0, kMessageClass);
    }
    if (!FlagIsPermanent(*this)) {
        DerivedFlags(*target) |= kBitConfused;
        return 1;
    }
    EffectChangeStateFlags(*this, *target, kBitConfused, true);
    // Only a permanent confusion drops the queued actions here; the timed one has already
    // returned.
    target->ClearActionQueue(false);
    return 1;
}

// Raises the damage bonus, lowers six other stats by the same amount, and adds hit points. The
// first pass works out the hit point boost and may heal; later passes reuse the boost kept in the
// second parameter.
int CEffectSetFlag8000000::ApplyEffect(CGameSprite* target) {
    if (target == nullptr) return 1;
    // The aided bit keeps a second aid in the same pass from adding to the first. That one returns
    // before its first application is used up, so it can still take its turn later.
    if (target->GetStoredHitPoints() <= 0 || (DerivedFlags(*target) & kBitAided) != 0) return 1;
    CCreatureStats& derived = *target->m_derivedStats;
    // Only the low byte counts for the stats, read as signed: 2 gives 2, and 200 gives -56.
    const int32_t amount = int8_t(uint8_t(uint32_t(m_body.m_nParam1) & 0xFF));
    DerivedFlags(*target) |= kBitAided;
    derived.AddStat(kStatDamageBonus, amount);
    for (const int32_t stat : {kStatThac0, 9, 10, 11, 12, 13}) derived.AddStat(stat, -amount);
    if (EffectTakeFirstApply(*this)) {
        // Eight hit points for each point of the whole first parameter, kept at the fields' widths.
        const int64_t boost = m_body.m_nParam1 > 0 ? int64_t(m_body.m_nParam1) * 8 : 0;
        m_body.m_nParam2 = int32_t(uint32_t(uint64_t(boost)));
        // Compared with the maximum before the boost is added, so the order matters: at 30 of 40
        // with a boost of 24 the creature goes to 54, while at 40 of 40 it is not healed.
        if (target->GetStoredHitPoints() < derived.GetStat(kStatMaxHitPoints))
            target->SetStoredHitPoints(int16_t(uint16_t(target->GetStoredHitPoints() + int64_t(m_body.m_nParam2))));
    }
    // The maximum is raised at each pass, since the derived value does not keep the last raise: 40
    // with a boost of 24 gives 64. The sum is made in 64 bits and then cut to 16.
    const int64_t maximum = int64_t(derived.GetStat(kStatMaxHitPoints)) + m_body.m_nParam2;
    derived.SetStat(kStatMaxHitPoints, int16_t(uint16_t(uint64_t(maximum))));
    return 1;
}
