// The add, remove and re-apply hooks of the opcode classes that have them.
#include <algorithm>
#include <memory>

#include "animation/creature_animation.h"
#include "core/app/vastel_hollin.h"
#include "core/types/rectangle.h"
#include "creature/game_sprite.h"
#include "effects/effect_block.h"
#include "effects/effect_classes.h"
#include "effects/opcodes/effect_appearance.h"
#include "effects/opcodes/effect_colors.h"
#include "effects/opcodes/effect_damage.h"
#include "effects/opcodes/effect_flags_and_markers.h"
#include "effects/opcodes/effect_hit_points.h"
#include "effects/opcodes/effect_lists_and_resources.h"
#include "effects/opcodes/effect_petrification_and_drain.h"
#include "effects/opcodes/effect_protection_lists.h"
#include "effects/opcodes/effect_spell_drains_and_triggers.h"
#include "effects/opcodes/effect_spells_and_contingencies.h"
#include "effects/opcodes/effect_state_flags.h"
#include "effects/opcodes/effect_state_overlays.h"
#include "effects/opcodes/effect_states.h"
#include "effects/opcodes/effect_timed_damage_and_protection.h"
#include "effects/opcodes/effect_transformation.h"
#include "effects/opcodes/effect_world_and_party.h"
#include "effects/effect_file_ref.h"
#include "effects/effect_list.h"
#include "effects/effect_services.h"
#include "game/object_id_table.h"
#include "messages/creature/message_creature_appearance.h"
#include "messages/creature/message_creature_fields.h"
#include "messages/display/message_display_text.h"
#include "messages/message_router.h"
#include "platform/engine_log.h"
#include "rules/creature_stats.h"
#include "rules/rule_book.h"
#include "rules/table_values.h"
#include "world/area/game_area.h"

namespace {

constexpr int kStatIntelligence = 38;
constexpr uint32_t kUnimplementedColour = 0xFFFF;

// Expiry = now + round length x the rolled rounds, in 32-bit unsigned arithmetic.
void SetExpiryInRounds(CActiveEffect& effect, int count, int sides, int bias) {
    // The roll is widened to unsigned before the multiply, so a large product wraps instead of
    // overflowing a signed int. With a round length of 100 and 3 rolled rounds, the expiry is now
    // + 300.
    const uint32_t rounds = uint32_t(EffectRollSum(count, sides, bias));
    effect.m_body.m_nDuration = int32_t(EffectGameTime() + uint32_t(EffectRoundLength()) * rounds);
}

// The timed-damage classes (25, 78, 98): the expiry by the low half of parameter 2.
void RecomputeTimerExpiry(CActiveEffect& effect, CGameSprite* target, int opcode) {
    // On entry the duration already holds an absolute expiry. The time left is worked out from it,
    // changed by the chosen case, and added back to the same clock reading, so a case that changes
    // nothing leaves the expiry as it was.
    CEffectBody& b = effect.m_body;
    const uint32_t now = EffectGameTime();
    const uint32_t remaining = uint32_t(b.m_nDuration) - now;
    const bool lasting = b.m_nTiming == 1 || b.m_nTiming == 2 || b.m_nTiming == 7 || b.m_nTiming == 8 ||
                         b.m_nTiming == 9;
    uint32_t value = remaining;
    // Only the low half chooses the rule, so a parameter 2 of 0x00030002 is handled as 2 and the
    // high half is ignored here.
    switch (b.m_nParam2 & 0xFFFF) {
    // Parameter 1 is in seconds. The minimum lets it shorten the time left but never lengthen it.
    case 0: value = std::min(uint32_t(EffectSecondsToTicks(b.m_nParam1)), remaining); break;
    case 1: {
        const int32_t hp = target != nullptr ? target->GetStoredHitPoints() : 0;
        // Parameter 1 is a percentage of the stored hit points, and the result is used directly as
        // ticks: 40 hit points at 50 give 20 ticks. A null target counts as 0 hit points, so the
        // expiry becomes now. The cast turns a negative product into a huge number, and the
        // minimum then keeps the time left.
        value = std::min(uint32_t(hp * b.m_nParam1 / 100), remaining);
        break;
    }
    case 2:
    case 3:
        // Lasting timings get a far-off expiry so that the timer does not end them. Opcode 98 uses
        // the smaller value. With other timings the time left stays.
        if (lasting) value = opcode == 98 ? 0x3FFFFFFF : 0x7FFFFFFF;
        break;
    case 11:
        // Unlike cases 0 and 1, this one and the next are not capped by the time left, so they can
        // also lengthen the effect.
        if (opcode == 78) value = 90;
        break;
    case 12:
        // A parameter 1 of 3 gives 270 ticks.
        if (opcode == 78) value = uint32_t(b.m_nParam1) * 90u;
        break;
    default: break;
    }
    b.m_nDuration = int32_t(now + value);
}

// The flag is passed as a pointer to member, so one null check serves all the hooks that only mark
// a creature as changed.
void SetFlag(int32_t CGameSprite::*flag, CGameSprite* target) {
    if (target != nullptr) target->*flag = 1;
}

void PlayRemovalSound(const char* sound, CGameSprite* target) {
    if (target != nullptr) EffectSendSound(sound, *target);
}

// The inner effect of an effect file is asked to undo itself; an inner effect that names a file of
// its own is not followed, since a file may name itself.
void RemoveInnerEffect(const CActiveEffect& outer, CGameSprite* target) {
    // The inner effect is built afresh from the file and belongs to this function, which deletes
    // it on every way out. Its removal hook therefore sees the values in the file, not anything an
    // earlier applied instance kept.
    std::unique_ptr<CActiveEffect> inner(CEffectFileRef(outer.m_body.m_resource).CreateEffect());
    if (!inner) return;
    const int opcode = inner->m_body.m_nOpcode;
    if (opcode == 177 || opcode == 283) {
        EngineLog("effect file %s: its inner effect names the file %s, which is not followed",
                outer.m_body.m_resource.GetText().c_str(), inner->m_body.m_resource.GetText().c_str());
        return;
    }
    inner->OnRemove(target);
}

// Takes one off parameter 1 of every effect with the opcode, in place. Nothing stops the count at
// zero, so a call has to pair with an earlier increase.
void LowerParam1OfOpcode(CEffectList& list, int opcode) {
    for (CPointerList::Position p = list.GetHeadPosition(); p;) {
        auto* effect = static_cast<CActiveEffect*>(list.GetNext(p));
        if (effect->m_body.m_nOpcode == opcode) --effect->m_body.m_nParam1;
    }
}

}  // namespace

// Shows a line naming the opcode and its source in place of an effect, then marks the effect done
// so that the list's processing pass removes it. A null target is allowed: the message then
// carries id -1 and an empty name.
int EffectPlaceholderApply(CActiveEffect& effect, CGameSprite* target) {
    // The opcode field: the factory put the same number into the first parameter of the
    // unimplemented class, and a body read from a file keeps its own first parameter.
    const std::string_view source = effect.m_body.m_sourceResource.View();
    CTextString line;
    // A string view need not end in a zero byte, so its length is passed along with the pointer.
    line.Format("Effect: %d unimplemented in %.*s", effect.m_body.m_nOpcode, int(source.size()), source.data());
    const int32_t id = target != nullptr ? target->m_id : -1;
    const CTextString name = target != nullptr ? target->GetName() : CTextString();
    EffectSendMessage(new CMessageDisplayText(name, line, kUnimplementedColour, kUnimplementedColour, -1, id, id));
    effect.m_bDone = 1;
    return 1;
}

int CEffectUnimplemented::ApplyEffect(CGameSprite* target) { return EffectPlaceholderApply(*this, target); }

void CEffectCharm::OnAddExtra(CGameSprite*) {
    m_body.m_nDiceCount = -1;
    m_body.m_nDiceSides = -1;
}

void CEffectDamage::OnAddExtra(CGameSprite* target) {
    // The triggers need a source that still exists. An id of -1 or one that no longer resolves to
    // an object sends nothing.
    if (target == nullptr || m_nSourceId == -1 || FindObjectById(m_nSourceId) == nullptr) return;
    // The high half of parameter 2 goes with the trigger. The unsigned shift keeps it
    // non-negative: 0x00100000 gives 0x10, and 0x80000000 gives 0x8000 rather than a negative
    // number.
    EffectSendHitTriggers(m_nSourceId, *target, int32_t(uint32_t(m_body.m_nParam2) >> 16));
    EffectSendDialogueInterrupt(m_nSourceId, *target);
}

// With parameter 2 at 1, a second effect is put on the target's timed list beside this one, alike
// but for parameter 2.
void CEffectSetFlag10Or400000::OnAddExtra(CGameSprite* target) {
    if (target == nullptr || m_body.m_nParam2 != 1) return;
    CActiveEffect* copy = Copy();
    if (copy == nullptr) return;
    // The zero must be set before the copy is added: this hook acts only on 1, so the copy does
    // not add a further copy of itself.
    copy->m_body.m_nParam2 = 0;
    target->AddEffect(copy, CGameSprite::kTimedEffects, 0, 1);
}

// The three timer hooks share one routine and pass their opcode because some cases differ by it:
// 98 has its own far-off expiry, and cases 11 and 12 act for 78 alone.
void CEffectRepeatingDamage::OnAddExtra(CGameSprite* target) { RecomputeTimerExpiry(*this, target, 25); }
void CEffectAfflictionTimer::OnAddExtra(CGameSprite* target) { RecomputeTimerExpiry(*this, target, 78); }
void CEffectRepeatingHealing::OnAddExtra(CGameSprite* target) { RecomputeTimerExpiry(*this, target, 98); }

void CEffectChangeAnimation::OnAddExtra(CGameSprite*) {
    // With parameter 2 at 1, the animation id is taken from the source creature as it is now and
    // stored in parameter 1. If the source is not found as a creature, parameter 1 keeps its
    // value.
    if (m_body.m_nParam2 != 1) return;
    if (CGameSprite* source = FindCreatureById(m_nSourceId)) m_body.m_nParam1 = source->GetAnimationId();
}
void CEffectChangeAnimation::OnRemove(CGameSprite* target) { SetFlag(&CGameSprite::m_bAnimationChanged, target); }
void CEffectPolymorph::OnRemove(CGameSprite* target) { SetFlag(&CGameSprite::m_bAnimationChanged, target); }

// The look the stored animation id gives comes back: the animation made again, the items' looks
// put on it and the other machines told.
void CEffectToggleAnimationGender::OnRemove(CGameSprite* target) {
    if (target == nullptr) return;
    const uint16_t id = uint16_t(target->GetStoredAnimationId());
    // The old animation's item looks come off before it goes; the new one takes them again.
    target->UnequipAllItems(true);
    target->ReplaceAnimation(id);
    target->UpdateEquippedAppearance(true);
    EffectSendMessage(new CMessageSetAnimation(id, target->m_id, target->m_id));
}

void CEffectSetFlag40000::OnAddExtra(CGameSprite* target) {
    // With parameter 2 at 0 the expiry already in the body stands. Otherwise it is replaced by a
    // rolled one.
    if (m_body.m_nParam2 == 0 || target == nullptr) return;
    // Parameter 1 packs the dice: the count in the low half and the sides in the high half, so
    // 0x00060002 means 2 dice of 6 sides.
    const int count = m_body.m_nParam1 & 0xFFFF;
    const int sides = int(uint32_t(m_body.m_nParam1) >> 16);
    SetExpiryInRounds(*this, count, sides, -target->GetActiveStats().GetStat(CCreatureStats::kStatLuck));
}
void CEffectSetFlag40000::OnRemove(CGameSprite* target) {
    if (target != nullptr) target->RemoveStateIconCell(8);
}

void CEffectMaze::OnAddExtra(CGameSprite* target) {
    // The condition is the reverse of the one in the hook above: here a parameter 2 of 0 asks for
    // the rolled expiry and any other value keeps the stored one. Without a rule book the stored
    // expiry also stays.
    if (m_body.m_nParam2 != 0 || target == nullptr) return;
    CRuleBook* rules = GetActiveRuleBook();
    if (rules == nullptr) return;
    // Intelligence is used directly as the row of INTMOD. Column 3 gives the dice count and column
    // 4 the sides, both held as text, and luck goes in negated as the bias.
    const int row = target->GetActiveStats().GetStat(kStatIntelligence);
    const int count = TextToInt(rules->m_tabINTMOD.GetAtIndex(3, row));
    const int sides = TextToInt(rules->m_tabINTMOD.GetAtIndex(4, row));
    SetExpiryInRounds(*this, count, sides, -target->GetActiveStats().GetStat(CCreatureStats::kStatLuck));
}
void CEffectMaze::OnRemove(CGameSprite* target) { PlayRemovalSound("EFF_E02", target); }

void CEffectColorTint::OnRemove(CGameSprite* target) { SetFlag(&CGameSprite::m_bColorsChanged, target); }

void CEffectMaxHitPoints::OnRemove(CGameSprite* target) {
    // An effect with timing 1 leaves the hit points alone when it goes.
    if (target == nullptr || m_body.m_nTiming == 1) return;
    const int current = target->GetStoredHitPoints();
    const int maximum = target->GetActiveStats().m_nMaxHitPoints;
    // Only hit points above the maximum are taken back, by at most parameter 1 and never to below
    // the maximum. At 50 of 40, a parameter 1 of 5 leaves 45, while 20 would give 30 and so leaves
    // 40. A creature at or under its maximum loses nothing.
    if (current > maximum) target->SetStoredHitPoints(int16_t(std::max(current - m_body.m_nParam1, maximum)));
}

// Takes this effect's entry out of the derived immunity list that the landing check consults, by
// building an equal entry and searching for it.
void CEffectOpcodeImmunity::OnRemove(CGameSprite* target) {
    if (target == nullptr || !target->m_derivedStats) return;
    // The probe is made as the immunity entry was: no points, no source, the same spare flag.
    CEffectBlock record;
    InitEffectRecord(record, uint16_t(m_body.m_nParam2));
    const CPosition none{-1, -1};
    std::unique_ptr<CActiveEffect> probe(CActiveEffect::Create(record, none, -1, none, -1));
    // The flag decides which field the entry is compared on, so it must be chosen by the same test
    // as when the entry was made. Only opcode 24 outside mode 3 is matched by parameter 2.
    if (EffectEngineMode() == 3 || m_body.m_nParam2 != 24)
        probe->m_nMatchOpcode = 1;
    else
        probe->m_nMatchParam2 = 1;
    CStatObjectList<CActiveEffect>& list = target->m_derivedStats->m_effects2;
    for (CPointerList::Position p = list.GetHeadPosition(); p;) {
        const CPointerList::Position at = p;
        auto* entry = static_cast<CActiveEffect*>(list.GetNext(p));
        if (!entry->SameParameters(*probe)) continue;
        // The list holds plain pointers, so the entry is unlinked and then deleted by hand. The
        // walk stops after one, which leaves an equal entry from another immunity effect in force.
        list.RemoveAt(at);
        delete entry;
        break;
    }
}

void CEffectSetPortrait::OnRemove(CGameSprite* target) {
    // Timing 1 keeps the portrait the effect set. For the others the name in the second resource
    // field goes into the stored statistics and is sent to the other machines. A parameter 2 other
    // than 0 or 1 changes nothing.
    if (target == nullptr || m_body.m_nTiming == 1) return;
    const CResourceName& name = m_body.m_resource2;
    if (m_body.m_nParam2 == 0) {
        target->m_storedStats.m_resSmallPortrait = name;
        EffectSendMessage(new CMessageSetSmallPortrait(name, target->m_id, target->m_id));
    } else if (m_body.m_nParam2 == 1) {
        target->m_storedStats.m_resLargePortrait = name;
        EffectSendMessage(new CMessageSetLargePortrait(name, target->m_id, target->m_id));
    }
}

void CEffectApplyEffectFileIfMatch::OnRemove(CGameSprite* target) { RemoveInnerEffect(*this, target); }
void CEffectConditionalEffectFile::OnRemove(CGameSprite* target) { RemoveInnerEffect(*this, target); }

// Effects read back from records are re-applied rather than added, so the link is made again by a
// full apply.
void CEffectFamiliarLink::ReApply(CGameSprite* target) { ApplyEffect(target); }

void CEffectLevelTurning::OnRemove(CGameSprite* target) { PlayRemovalSound("EFF_E02", target); }
void CEffectLevelDeflection::OnRemove(CGameSprite* target) { PlayRemovalSound("EFF_E02", target); }
void CEffectStunByHitPoints::OnRemove(CGameSprite* target) { PlayRemovalSound("EFF_E06", target); }
void CEffectUnconsciousBelow20::OnRemove(CGameSprite* target) { PlayRemovalSound("EFF_E06", target); }
void CEffectStoneSkin::OnRemove(CGameSprite* target) {
    PlayRemovalSound("EFF_E02", target);
    SetFlag(&CGameSprite::m_bAppearanceChanged, target);
}
void CEffectStatistic199Recolour::OnRemove(CGameSprite* target) {
    PlayRemovalSound("EFF_E02", target);
    SetFlag(&CGameSprite::m_bAppearanceChanged, target);
}

void CEffectSpellWhileStateBitFree::OnRemove(CGameSprite* target) {
    if (target == nullptr) return;
    // The spell goes first, then every opcode 336 effect in both lists has its count lowered by
    // one, and the flag reports that the effects changed.
    target->RemoveSpell(m_body.m_resource);
    LowerParam1OfOpcode(target->m_timedEffects, 336);
    LowerParam1OfOpcode(target->m_equippedEffects, 336);
    target->m_bEffectsChanged = 1;
}

// The hit points and the experience of the levels drained, counted once on a copy of the first
// block: a single or multi-class creature loses the levels of every class, a dual-classed one
// those of its current class.
void CEffectLevelDrain::OnAddExtra(CGameSprite* target) {
    const CRuleBook* rules = GetActiveRuleBook();
    if (target == nullptr || rules == nullptr || !target->m_derivedStats) return;
    const CCreatureStats& before = *target->m_derivedStats;
    CCreatureStats drained;
    drained.Assign(before);
    const int levels = m_body.m_nParam1;
    // Levels stop at 0: level 3 drained by 5 gives 0. Without the floor, the negative result would
    // wrap to a large unsigned level.
    const auto lowered = [levels](int level) { return uint16_t(std::max(0, level - levels)); };
    const CObjectSpecifier& specifier = target->GetObjectSpecifier();
    const int classId = specifier.GetClass();
    int first = 0, second = 0;
    specifier.GetClassComponents(first, second);
    uint32_t experience = 0;
    // A class that is its own first component is single or multi-class. All three level fields are
    // lowered, and those at 0 stay there.
    if (classId == first) {
        drained.m_nLevel1 = lowered(drained.m_nLevel1);
        drained.m_nLevel2 = lowered(drained.m_nLevel2);
        drained.m_nLevel3 = lowered(drained.m_nLevel3);
        int classes[3] = {classId};
        int count = CRuleBook::GetClassList(classId, classes);
        // Only the combined classes count by their parts; any other class by itself.
        if (count == 1) classes[0] = classId;
        // The experience is the sum of what each class needs for its lowered level, so a creature
        // of two classes gets two table values added together.
        for (int i = 0; i < count; ++i)
            experience += uint32_t(rules->GetExperienceForLevel(classes[i], drained.GetClassLevel(classId, classes[i])));
    } else {
        // Only the current class is lowered. The total is the experience for its new level plus
        // what the other class holds, which the drain leaves untouched.
        drained.SetClassLevel(classId, first, lowered(drained.GetClassLevel(classId, first)));
        experience = uint32_t(rules->GetExperienceForLevel(first, drained.GetClassLevel(classId, first))) +
                     drained.GetClassExperience(classId, second, first, second);
        target->m_derivedStats->m_nExperience = experience;
    }
    // Both results are kept in the effect's own body. The comparison needs the levels from before
    // and after, which is why the lowering was done on a copy.
    m_body.m_nParam3 = rules->GetLevelHitPoints(specifier, drained, before, target->m_storedStats.m_nCON);
    m_body.m_nParam4 = int32_t(experience);
}

// A footprint marked with the overridden personal space is marked again with the animation's.
void CEffectAnimationOverride::OnRemove(CGameSprite* target) {
    if (target == nullptr || m_body.m_nParam2 != 4 || !target->m_bFootprintSet) return;
    // The clearing must use the size the footprint was marked with, which is parameter 1, and must
    // come before the new marking. With another size the two would not cancel out.
    target->ClearSearchMapFootprint(m_body.m_nParam1);
    target->SetSearchMapFootprint(CCreatureAnimation::GetAnimationSizeValue(target->m_animation));
}

void CEffectAreaBackground::OnRemove(CGameSprite* target) {
    if (target != nullptr && target->m_pArea != nullptr) target->m_pArea->SetBackgroundBitmap(CResourceName());
}

void CEffectHoldCountdown::OnRemove(CGameSprite* target) {
    if (target == nullptr) return;
    target->m_nHoldCountdown = 0;
    target->m_nHoldFlags = 0;
}
