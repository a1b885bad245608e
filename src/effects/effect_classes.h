#pragma once

#include <cstdint>
#include <span>

#include "core/types/rectangle.h"
#include "effects/active_effect.h"
#include "effects/effect_block.h"

// How a class reads record offsets 28 and 32: always as dice, never, or by a test on the effect.
enum class EEffectDice : uint8_t { kNever, kAlways, kEngineMode3, kParam2, kSpecial };
// What a copy takes from the copied effect: its whole body, only what its record carries, or
// nothing (the class cannot be copied).
enum class EEffectCopy : uint8_t { kBody, kRecordOnly, kNone };

struct SEffectClassTraits {
    EEffectDice m_construction = EEffectDice::kNever;
    EEffectDice m_usesDice = EEffectDice::kNever;
    EEffectCopy m_copy = EEffectCopy::kBody;
    // The first-apply flag is set again after construction.
    bool m_bFirstApply = false;
};

namespace effect_detail {
constexpr bool In(int opcode, std::initializer_list<int> list) {
    for (int v : list)
        if (v == opcode) return true;
    return false;
}
}  // namespace effect_detail

// The traits of the class whose first opcode this is.
constexpr SEffectClassTraits EffectClassTraits(int opcode) {
    using effect_detail::In;
    SEffectClassTraits t;
    const bool shotClass = opcode >= 370 && opcode <= 373;
    if (opcode == 6) {
        t.m_construction = t.m_usesDice = EEffectDice::kEngineMode3;
    } else if (opcode == 127 || opcode == 331) {
        t.m_construction = t.m_usesDice = EEffectDice::kSpecial;
    } else if (opcode == 218) {
        t.m_construction = t.m_usesDice = EEffectDice::kParam2;
    } else {
        if (shotClass || In(opcode, {12, 17, 18, 333, 348, 349, 350, 351, 383}))
            t.m_construction = EEffectDice::kAlways;
        if (shotClass || In(opcode, {12, 17, 18, 22, 269, 333, 348, 349, 350, 351, 353, 354, 357, 369, 374,
                                     375, 383}))
            t.m_usesDice = EEffectDice::kAlways;
    }
    if (opcode == 377)
        t.m_copy = EEffectCopy::kNone;
    else if (shotClass || (opcode >= 374 && opcode <= 383) || In(opcode, {355, 357, 369}))
        t.m_copy = EEffectCopy::kRecordOnly;
    t.m_bFirstApply = opcode == 358 || opcode == 369;
    return t;
}

// The name of the class the factory makes for an opcode (the unimplemented class past the table).
const char* EffectOpcodeClassName(int opcode);

// The apply of an opcode class whose work has not landed: the unimplemented line with the opcode
// field, the remove flag set, 1.
int EffectPlaceholderApply(CActiveEffect& effect, CGameSprite* target);

// Whether an effect with these traits reads (or writes) dice, by the rule's test on the effect.
bool EffectDiceRule(EEffectDice rule, const CEffectBody& body);

// The common part of every opcode class: construction from a record with the class's dice flag,
// UsesDice by its rule and the four-step copy.
template <class TClass, int TFirstOpcode>
class CEffectOpcode : public CActiveEffect {
public:
    static constexpr SEffectClassTraits kTraits = EffectClassTraits(TFirstOpcode);

    CEffectOpcode(const CEffectBlock& record, const CPosition& source, int32_t sourceId, int32_t targetX,
                  int32_t targetY, bool dice)
        : CActiveEffect(record, source, sourceId, targetX, targetY, dice, -1) {
        if (kTraits.m_bFirstApply) m_body.m_nFirstApply = 1;
    }

    CActiveEffect* Copy() const override {
        if constexpr (kTraits.m_copy == EEffectCopy::kNone) {
            return nullptr;
        } else {
            const CEffectBlock record = MakeEffectRecord();
            const CPosition source{m_body.m_nSourceX, m_body.m_nSourceY};
            auto* copy = new TClass(record, source, m_nSourceId, m_body.m_nTargetX, m_body.m_nTargetY,
                                    EffectDiceRule(kTraits.m_construction, m_body));
            copy->CopyExtraFrom(static_cast<const TClass&>(*this));
            if constexpr (kTraits.m_copy == EEffectCopy::kBody) static_cast<CActiveEffect&>(*copy) = *this;
            return copy;
        }
    }
    bool UsesDice() const override { return EffectDiceRule(kTraits.m_usesDice, m_body); }
    // Until the opcode's own apply lands: one unimplemented line, then the effect is gone.
    int ApplyEffect(CGameSprite* target) override { return EffectPlaceholderApply(*this, target); }

protected:
    // Classes with a member beyond the common ones take it over here.
    void CopyExtraFrom(const TClass&) {}
};

#define VEL_EFFECT_CLASS(Name, firstOpcode)                          \
    class Name final : public CEffectOpcode<Name, firstOpcode> {     \
    public:                                                          \
        static constexpr const char* kName = #Name;                  \
        using CEffectOpcode::CEffectOpcode;                          \
    };
#define VEL_EFFECT_CLASS_WITH(Name, firstOpcode, ...)                \
    class Name final : public CEffectOpcode<Name, firstOpcode> {     \
    public:                                                          \
        static constexpr const char* kName = #Name;                  \
        using CEffectOpcode::CEffectOpcode;                          \
        __VA_ARGS__                                                  \
    };

VEL_EFFECT_CLASS_WITH(CEffectArmorClass, 0, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectAttacksPerRound, 1, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectCureSleep, 2, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectBerserk, 3, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectCureBerserk, 4, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectCharm, 5, void OnAddExtra(CGameSprite* target) override; int ApplyEffect(CGameSprite* target) override;
                      void ShowFeedback(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectStatistic42, 6, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectSetColor, 7, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectColorTint, 8, void OnRemove(CGameSprite* target) override; int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectColorTintPulse, 9, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectStatistic41, 10, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectCurePoison, 11, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectDefrost, 14, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectStatistic40, 15, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectHaste, 16, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectStatistic38, 19, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectSetFlag10Or400000, 20, void OnAddExtra(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectStatistic25, 21, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS(CEffectStatistic32, 22)
VEL_EFFECT_CLASS(CEffectStoredByte23F, 23)
VEL_EFFECT_CLASS(CEffectSetFlag4, 24)
VEL_EFFECT_CLASS_WITH(CEffectRepeatingDamage, 25, void OnAddExtra(CGameSprite* target) override;)
VEL_EFFECT_CLASS(CEffectReleaseFlaggedItems, 26)
VEL_EFFECT_CLASS_WITH(CEffectStatistic17, 27, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectStatistic15, 28, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectStatistic16, 29, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectStatistic14, 30, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS(CEffectStatistic73, 31)
VEL_EFFECT_CLASS(CEffectRevive, 32)
VEL_EFFECT_CLASS(CEffectStatistic9, 33)
VEL_EFFECT_CLASS(CEffectStatistic10, 34)
VEL_EFFECT_CLASS(CEffectStatistic11, 35)
VEL_EFFECT_CLASS(CEffectStatistic12, 36)
VEL_EFFECT_CLASS(CEffectStatistic13, 37)
VEL_EFFECT_CLASS(CEffectSetFlag1000, 38)
VEL_EFFECT_CLASS(CEffectSetFlag20WithHelpers, 39)
VEL_EFFECT_CLASS(CEffectFlag8000Or10000, 40)
VEL_EFFECT_CLASS(CEffectParticleBurst, 41)
VEL_EFFECT_CLASS(CEffectSpellSlots9, 42)
VEL_EFFECT_CLASS_WITH(CEffectClearFlag80, 43, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS(CEffectStatistic36, 44)
VEL_EFFECT_CLASS(CEffectSetFlag8, 45)
VEL_EFFECT_CLASS(CEffectClearFlag8, 46)
VEL_EFFECT_CLASS(CEffectClearFlag10, 47)
VEL_EFFECT_CLASS(CEffectClearFlag1000, 48)
VEL_EFFECT_CLASS(CEffectStatistic39, 49)
VEL_EFFECT_CLASS(CEffectColorPulse, 50)
VEL_EFFECT_CLASS(CEffectColorRangeKind0, 51)
VEL_EFFECT_CLASS(CEffectColorRangeKind2, 52)
VEL_EFFECT_CLASS_WITH(CEffectChangeAnimation, 53, void OnAddExtra(CGameSprite* target) override; void OnRemove(CGameSprite* target) override;)
VEL_EFFECT_CLASS(CEffectStatistic7, 54)
VEL_EFFECT_CLASS(CEffectKillByType, 55)
VEL_EFFECT_CLASS(CEffectInvertAlignment, 56)
VEL_EFFECT_CLASS(CEffectSetAlignment, 57)
VEL_EFFECT_CLASS(CEffectDispel, 58)
VEL_EFFECT_CLASS(CEffectStatistic27, 59)
VEL_EFFECT_CLASS(CEffectStatistic51Group, 60)
VEL_EFFECT_CLASS(CEffectColorPulseSteady, 61)
VEL_EFFECT_CLASS(CEffectSpellSlots7, 62)
VEL_EFFECT_CLASS(CEffectSetFlag20000, 63)
VEL_EFFECT_CLASS(CEffectClearFlag20000, 64)
VEL_EFFECT_CLASS(CEffectSetFlag20000000, 65)
VEL_EFFECT_CLASS(CEffectStatistic60Fade, 66)
VEL_EFFECT_CLASS(CEffectSummonCreature, 67)
VEL_EFFECT_CLASS_WITH(CEffectUnsummon, 68, void ShowFeedback(CGameSprite* target) override;)
VEL_EFFECT_CLASS(CEffectSetFlag200000, 69)
VEL_EFFECT_CLASS(CEffectClearFlag200000, 70)
VEL_EFFECT_CLASS_WITH(CEffectToggleAnimationGender, 71, void OnRemove(CGameSprite* target) override;)
VEL_EFFECT_CLASS(CEffectSetIdentityByte, 72)
VEL_EFFECT_CLASS(CEffectStatistic50, 73)
VEL_EFFECT_CLASS_WITH(CEffectSetFlag40000, 74, void OnAddExtra(CGameSprite* target) override; void OnRemove(CGameSprite* target) override;)
VEL_EFFECT_CLASS(CEffectClearFlag40000, 75)
VEL_EFFECT_CLASS(CEffectSetFlag100000, 76)
VEL_EFFECT_CLASS(CEffectClearFlag100000, 77)
VEL_EFFECT_CLASS_WITH(CEffectAfflictionTimer, 78, void OnAddExtra(CGameSprite* target) override;)
VEL_EFFECT_CLASS(CEffectRemoveAffliction, 79)
VEL_EFFECT_CLASS(CEffectStateBit38Statistics51And52, 80)
VEL_EFFECT_CLASS(CEffectRemoveOpcode80, 81)
VEL_EFFECT_CLASS(CEffectSetScript, 82)
VEL_EFFECT_CLASS(CEffectAddToValueList, 83)
VEL_EFFECT_CLASS_WITH(CEffectStatistic19, 84, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectStatistic20, 85, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS(CEffectStatistic21, 86)
VEL_EFFECT_CLASS(CEffectStatistic22, 87)
VEL_EFFECT_CLASS(CEffectStatistic23, 88)
VEL_EFFECT_CLASS(CEffectStatistic24, 89)
VEL_EFFECT_CLASS(CEffectStatistic26, 90)
VEL_EFFECT_CLASS(CEffectStatistic28, 91)
VEL_EFFECT_CLASS(CEffectStatistic29, 92)
VEL_EFFECT_CLASS_WITH(CEffectStatistic30, 93, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectStatistic31, 94, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS(CEffectStatistic33, 95)
VEL_EFFECT_CLASS(CEffectLevelChange, 96)
VEL_EFFECT_CLASS_WITH(CEffectStatistic37, 97, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectRepeatingHealing, 98, void OnAddExtra(CGameSprite* target) override;)
VEL_EFFECT_CLASS(CEffectStatistic53Group, 99)
VEL_EFFECT_CLASS(CEffectProtectionFromType, 100)
VEL_EFFECT_CLASS_WITH(CEffectOpcodeImmunity, 101, void OnRemove(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectLevelImmunity, 102, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS(CEffectSetNameStrRef, 103)
VEL_EFFECT_CLASS_WITH(CEffectExperience, 104, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS(CEffectGold, 105)
VEL_EFFECT_CLASS(CEffectStatistic46, 106)
VEL_EFFECT_CLASS_WITH(CEffectSetPortrait, 107, void OnRemove(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectReputation, 108, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS(CEffectSetFlag20ByType, 109)
VEL_EFFECT_CLASS(CEffectActionOnMismatch, 110)
VEL_EFFECT_CLASS(CEffectCreateWeapon, 111)
VEL_EFFECT_CLASS(CEffectDestroyItem, 112)
// Opcodes 113, 118, 121, 313, 338 and 360: the base apply, which changes nothing.
VEL_EFFECT_CLASS_WITH(CEffectNoChange, 113, int ApplyEffect(CGameSprite* target) override { return CActiveEffect::ApplyEffect(target); })
VEL_EFFECT_CLASS(CEffectStatistic61, 114)
VEL_EFFECT_CLASS(CEffectAlignmentReveal, 115)
VEL_EFFECT_CLASS(CEffectClearFlag10Variant, 116)
VEL_EFFECT_CLASS(CEffectExploreArea, 117)
VEL_EFFECT_CLASS(CEffectAddOpcode159, 119)
VEL_EFFECT_CLASS(CEffectWeaponProtection, 120)
VEL_EFFECT_CLASS(CEffectCreateItem, 122)
VEL_EFFECT_CLASS(CEffectRemoveInventoryItem, 123)
VEL_EFFECT_CLASS(CEffectTeleport, 124)
VEL_EFFECT_CLASS(CEffectRemoveSelf, 125)
VEL_EFFECT_CLASS(CEffectMoveScale, 126)
VEL_EFFECT_CLASS(CEffectSummonFromTable, 127)
VEL_EFFECT_CLASS(CEffectSetFlag80000000, 128)
VEL_EFFECT_CLASS(CEffectSetFlag8000000, 129)
VEL_EFFECT_CLASS(CEffectOnceStatShiftUp, 130)
VEL_EFFECT_CLASS(CEffectOnceLuckBonus, 131)
VEL_EFFECT_CLASS(CEffectOnceTripleBonus, 132)
VEL_EFFECT_CLASS(CEffectOnceLuckBonusB, 133)
VEL_EFFECT_CLASS_WITH(CEffectPetrify, 134, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectPolymorph, 135, void OnRemove(CGameSprite* target) override;)
VEL_EFFECT_CLASS(CEffectRemoveInvisibility, 136)
VEL_EFFECT_CLASS(CEffectOnceLuckPenalty, 137)
VEL_EFFECT_CLASS(CEffectPlaySequence, 138)
VEL_EFFECT_CLASS(CEffectShowString, 139)
VEL_EFFECT_CLASS_WITH(CEffectLaunchProjectile, 140, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS(CEffectSpellVisual, 141)
VEL_EFFECT_CLASS(CEffectCreateItemInSlot, 143)
VEL_EFFECT_CLASS(CEffectDisableButton, 144)
VEL_EFFECT_CLASS_WITH(CEffectDisableCasting, 145, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectCastSpell, 146, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectLearnSpell, 147, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS(CEffectCastSpellAtPoint, 148)
VEL_EFFECT_CLASS(CEffectReplaceCreature, 151)
VEL_EFFECT_CLASS(CEffectPlayMovie, 152)
VEL_EFFECT_CLASS(CEffectSanctuary, 153)
VEL_EFFECT_CLASS_WITH(CEffectEntangleOverlay, 154, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectMinorGlobeOverlay, 155, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectShieldOverlay, 156, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectWebOverlay, 157, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectGreaseOverlay, 158, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS(CEffectImageCount, 159)
VEL_EFFECT_CLASS(CEffectRemoveSanctuary, 160)
VEL_EFFECT_CLASS(CEffectRemovePanic, 161)
VEL_EFFECT_CLASS(CEffectRemoveHold, 162)
VEL_EFFECT_CLASS(CEffectFreeAction, 163)
VEL_EFFECT_CLASS(CEffectRemoveIntoxication, 164)
VEL_EFFECT_CLASS(CEffectStatistic70Flag, 165)
VEL_EFFECT_CLASS(CEffectStatistic18, 166)
VEL_EFFECT_CLASS(CEffectStatistic72, 167)
VEL_EFFECT_CLASS(CEffectRemoveFromPlay, 168)
VEL_EFFECT_CLASS(CEffectImmunityToIcon, 169)
VEL_EFFECT_CLASS(CEffectDamageVisual, 170)
VEL_EFFECT_CLASS_WITH(CEffectGiveInnate, 171, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS(CEffectRemoveSpell, 172)
VEL_EFFECT_CLASS(CEffectStatistic74Capped, 173)
VEL_EFFECT_CLASS(CEffectPlaySound, 174)
VEL_EFFECT_CLASS_WITH(CEffectHoldIfMatch, 175, void ShowFeedback(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectApplyEffectFileIfMatch, 177, void OnRemove(CGameSprite* target) override;)
VEL_EFFECT_CLASS(CEffectSpecialTargetBonus, 178)
VEL_EFFECT_CLASS(CEffectSpecialDamageBonus, 179)
VEL_EFFECT_CLASS(CEffectItemRestriction, 180)
VEL_EFFECT_CLASS(CEffectItemTypeRestriction, 181)
VEL_EFFECT_CLASS(CEffectApplyEffectFileWithItem, 182)
VEL_EFFECT_CLASS(CEffectApplyEffectFileWithItemType, 183)
VEL_EFFECT_CLASS(CEffectStatistic75, 184)
VEL_EFFECT_CLASS(CEffectMoveToArea, 186)
VEL_EFFECT_CLASS_WITH(CEffectSetLocalVariable, 187, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS(CEffectStatistic76, 188)
VEL_EFFECT_CLASS(CEffectCastingTimeModifier, 189)
VEL_EFFECT_CLASS(CEffectStatistic78, 190)
VEL_EFFECT_CLASS(CEffectStatistic79Or80, 191)
VEL_EFFECT_CLASS(CEffectFindFamiliar, 192)
VEL_EFFECT_CLASS(CEffectStatistic81, 193)
VEL_EFFECT_CLASS(CEffectStatistic82, 194)
VEL_EFFECT_CLASS(CEffectFamiliarDeathPenalty, 195)
VEL_EFFECT_CLASS_WITH(CEffectFamiliarLink, 196, void ReApply(CGameSprite* target) override;)
VEL_EFFECT_CLASS(CEffectValueList197, 197)
VEL_EFFECT_CLASS(CEffectReflectOpcode, 198)
VEL_EFFECT_CLASS(CEffectReflectLevel, 199)
VEL_EFFECT_CLASS_WITH(CEffectLevelTurning, 200, void OnRemove(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectLevelDeflection, 201, void OnRemove(CGameSprite* target) override;)
VEL_EFFECT_CLASS(CEffectReflectSchool, 202)
VEL_EFFECT_CLASS(CEffectReflectSecondaryType, 203)
VEL_EFFECT_CLASS(CEffectImmunitySchool, 204)
VEL_EFFECT_CLASS(CEffectImmunitySecondaryType, 205)
VEL_EFFECT_CLASS(CEffectImmunitySpell, 206)
VEL_EFFECT_CLASS(CEffectReflectSpell, 207)
VEL_EFFECT_CLASS(CEffectStatistic83, 208)
VEL_EFFECT_CLASS(CEffectKillBelow60, 209)
VEL_EFFECT_CLASS_WITH(CEffectStunByHitPoints, 210, void OnRemove(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectImprison, 211, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectFreeFromPrison, 212, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectMaze, 213, void OnAddExtra(CGameSprite* target) override; void OnRemove(CGameSprite* target) override;)
VEL_EFFECT_CLASS(CEffectSelectSpell, 214)
VEL_EFFECT_CLASS(CEffectPlayVisualEffect, 215)
VEL_EFFECT_CLASS_WITH(CEffectLevelDrain, 216, void OnAddExtra(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectUnconsciousBelow20, 217, void OnRemove(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectStoneSkin, 218, void OnRemove(CGameSprite* target) override;)
VEL_EFFECT_CLASS(CEffectProtectionFromKind, 219)
VEL_EFFECT_CLASS(CEffectRemoveSchoolUpToPower, 220)
VEL_EFFECT_CLASS(CEffectRemoveTypeUpToPower, 221)
VEL_EFFECT_CLASS(CEffectRandomTeleport, 222)
VEL_EFFECT_CLASS(CEffectSchoolDeflection, 223)
VEL_EFFECT_CLASS(CEffectRestoration, 224)
VEL_EFFECT_CLASS(CEffectDetectMagic, 225)
VEL_EFFECT_CLASS(CEffectTypeDeflection, 226)
VEL_EFFECT_CLASS(CEffectSchoolTurning, 227)
VEL_EFFECT_CLASS(CEffectTypeTurning, 228)
VEL_EFFECT_CLASS(CEffectRemoveStrongestOfSchool, 229)
VEL_EFFECT_CLASS(CEffectRemoveStrongestOfType, 230)
VEL_EFFECT_CLASS(CEffectTimeStop, 231)
VEL_EFFECT_CLASS_WITH(CEffectContingency, 232, int ApplyEffect(CGameSprite* target) override;)
// Opcode 233: a proficiency statistic set (mode 0) or raised in the bonus block (any other mode).
class CEffectProficiency final : public CEffectOpcode<CEffectProficiency, 233> {
public:
    static constexpr const char* kName = "CEffectProficiency";
    using CEffectOpcode::CEffectOpcode;
    // An opcode-233 effect with default fields, for the proficiency setters to fill.
    CEffectProficiency();
    int ApplyEffect(CGameSprite* target) override;
};
VEL_EFFECT_CLASS_WITH(CEffectSpellSequencer, 234, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectPushPull, 235,
                      int CheckSavingThrow(CGameSprite* target, std::span<uint8_t, 6> rolls) override;)
VEL_EFFECT_CLASS(CEffectImage, 236)
VEL_EFFECT_CLASS(CEffectLinkToPartyMember, 237)
VEL_EFFECT_CLASS(CEffectKillIfMatch, 238)
VEL_EFFECT_CLASS_WITH(CEffectShowAreaMap, 239, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS(CEffectRemoveIcon, 240)
VEL_EFFECT_CLASS(CEffectRemoveOpcode128, 242)
VEL_EFFECT_CLASS(CEffectDrainItemCharges, 243)
VEL_EFFECT_CLASS(CEffectDrainWizardSpells, 244)
VEL_EFFECT_CLASS(CEffectStatistic142, 245)
VEL_EFFECT_CLASS(CEffectHitPointBonus15, 246)
VEL_EFFECT_CLASS(CEffectStatistic144AndState2, 247)
VEL_EFFECT_CLASS(CEffectMeleeHitEffect, 248)
VEL_EFFECT_CLASS(CEffectRangedHitEffect, 249)
VEL_EFFECT_CLASS(CEffectStatistic145, 250)
VEL_EFFECT_CLASS(CEffectStatsResourceFirst, 251)
VEL_EFFECT_CLASS(CEffectSetTrap, 252)
VEL_EFFECT_CLASS(CEffectAddMapNote, 253)
VEL_EFFECT_CLASS(CEffectRemoveMapNote, 254)
VEL_EFFECT_CLASS_WITH(CEffectContingencyEntry, 256, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectOpenSpellSequencer, 257, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS(CEffectFireContingencyAtObject, 258)
VEL_EFFECT_CLASS(CEffectLevelPool259, 259)
VEL_EFFECT_CLASS(CEffectFireContingencyAtPoint, 260)
VEL_EFFECT_CLASS(CEffectRestoreSpell, 261)
VEL_EFFECT_CLASS(CEffectStatistic147, 262)
VEL_EFFECT_CLASS(CEffectStatistic56, 263)
VEL_EFFECT_CLASS(CEffectDropItem, 264)
VEL_EFFECT_CLASS(CEffectSetGlobalVariable, 265)
VEL_EFFECT_CLASS(CEffectRemoveOpcode206, 266)
VEL_EFFECT_CLASS(CEffectImmunityToString, 267)
VEL_EFFECT_CLASS(CEffectStatistic148Flag, 268)
VEL_EFFECT_CLASS(CEffectShakeScreen, 269)
VEL_EFFECT_CLASS(CEffectRemoveOpcode165, 270)
VEL_EFFECT_CLASS_WITH(CEffectStatistic150Flag, 271, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS(CEffectRepeatingResourceTimer, 272)
VEL_EFFECT_CLASS(CEffectRemoveAreaProjectiles, 273)
VEL_EFFECT_CLASS(CEffectJumpToEnemy, 274)
VEL_EFFECT_CLASS(CEffectStatistic135, 275)
VEL_EFFECT_CLASS(CEffectStatistic136, 276)
VEL_EFFECT_CLASS(CEffectStatistic137, 277)
VEL_EFFECT_CLASS(CEffectStatistic151, 278)
VEL_EFFECT_CLASS(CEffectRemoveButtonDisable, 279)
VEL_EFFECT_CLASS(CEffectStatistic153, 280)
VEL_EFFECT_CLASS(CEffectStatistic154, 281)
VEL_EFFECT_CLASS(CEffectStatisticRange156, 282)
VEL_EFFECT_CLASS_WITH(CEffectConditionalEffectFile, 283, void OnRemove(CGameSprite* target) override;)
VEL_EFFECT_CLASS(CEffectStatistic166, 284)
VEL_EFFECT_CLASS(CEffectStatistic167, 285)
VEL_EFFECT_CLASS(CEffectStatistic168, 286)
VEL_EFFECT_CLASS(CEffectStatistic169Flag, 287)
VEL_EFFECT_CLASS(CEffectStatistic170, 288)
VEL_EFFECT_CLASS(CEffectStatistic171, 289)
VEL_EFFECT_CLASS(CEffectStatistic172Or173, 290)
VEL_EFFECT_CLASS(CEffectStatistic174, 291)
VEL_EFFECT_CLASS(CEffectStatistic175AndStateBit40, 292)
VEL_EFFECT_CLASS(CEffectStatistic183, 293)
VEL_EFFECT_CLASS(CEffectStatistic184, 294)
VEL_EFFECT_CLASS(CEffectStatistic186, 295)
VEL_EFFECT_CLASS(CEffectImmunityToVisual, 296)
VEL_EFFECT_CLASS(CEffectStatistic187, 297)
VEL_EFFECT_CLASS(CEffectStartCutscene, 298)
VEL_EFFECT_CLASS(CEffectStatistic189WithIcon, 299)
VEL_EFFECT_CLASS(CEffectStatistic190, 300)
VEL_EFFECT_CLASS(CEffectCriticalHitBonus, 301)
VEL_EFFECT_CLASS(CEffectStatistic191, 302)
VEL_EFFECT_CLASS(CEffectStatistic192, 303)
VEL_EFFECT_CLASS(CEffectRaisePartyMembers, 304)
VEL_EFFECT_CLASS(CEffectStatistic85, 305)
VEL_EFFECT_CLASS(CEffectStatistic84, 306)
VEL_EFFECT_CLASS(CEffectAreaFreeze, 307)
VEL_EFFECT_CLASS(CEffectStatistic195, 308)
VEL_EFFECT_CLASS(CEffectStatistic197, 310)
VEL_EFFECT_CLASS(CEffectSetLocalVariable309, 309)
VEL_EFFECT_CLASS(CEffectWish, 311)
VEL_EFFECT_CLASS(CEffectStatistic198, 312)
VEL_EFFECT_CLASS_WITH(CEffectStatistic199Recolour, 314, void OnRemove(CGameSprite* target) override;)
VEL_EFFECT_CLASS(CEffectStatistic201, 315)
VEL_EFFECT_CLASS(CEffectRest, 316)
VEL_EFFECT_CLASS(CEffectSpellProtectionRow, 318)
VEL_EFFECT_CLASS(CEffectStartWeather, 320)
VEL_EFFECT_CLASS(CEffectRemoveBySource, 321)
// Opcodes 322 and 364: change nothing and end the processing of the rest of the list for the pass.
VEL_EFFECT_CLASS_WITH(CEffectHaltList, 322, int ApplyEffect(CGameSprite*) override { return 0; })
VEL_EFFECT_CLASS(CEffectStatistic55Bonus, 323)
VEL_EFFECT_CLASS(CEffectSavingThrowsAll, 325)
VEL_EFFECT_CLASS_WITH(CEffectSpellIfProtectionRow, 326, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS(CEffectLaunchProjectile327, 327)
VEL_EFFECT_CLASS(CEffectSetStateBit, 328)
VEL_EFFECT_CLASS(CEffectPoisonRate, 329)
VEL_EFFECT_CLASS(CEffectRandomRemark, 330)
VEL_EFFECT_CLASS(CEffectDamagePercentByKind, 332)
VEL_EFFECT_CLASS_WITH(CEffectRepeatingSpell, 333, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS(CEffectTurningSound, 334)
VEL_EFFECT_CLASS_WITH(CEffectSpellWhileStateBitFree, 335, void OnRemove(CGameSprite* target) override;)
VEL_EFFECT_CLASS(CEffectLevelledOverlays, 336)
VEL_EFFECT_CLASS(CEffectRemoveByOpcode, 337)
VEL_EFFECT_CLASS(CEffectProjectileToAnimations, 339)
VEL_EFFECT_CLASS(CEffectStatsResourceSecond, 340)
VEL_EFFECT_CLASS(CEffectCriticalHitSpell, 341)
VEL_EFFECT_CLASS_WITH(CEffectAnimationOverride, 342, void OnRemove(CGameSprite* target) override;)
VEL_EFFECT_CLASS(CEffectSwapHitPoints, 343)
VEL_EFFECT_CLASS(CEffectWeaponValueVsTarget, 344)
VEL_EFFECT_CLASS(CEffectWeaponValueFlags, 345)
VEL_EFFECT_CLASS(CEffectSaveBonusBySchool, 346)
VEL_EFFECT_CLASS(CEffectScrollView, 347)
VEL_EFFECT_CLASS(CEffectOverlay13, 348)
VEL_EFFECT_CLASS(CEffectOverlay10, 349)
VEL_EFFECT_CLASS(CEffectOverlay11, 350)
VEL_EFFECT_CLASS(CEffectOverlay12, 351)
VEL_EFFECT_CLASS_WITH(CEffectAreaBackground, 352, void OnRemove(CGameSprite* target) override;)
VEL_EFFECT_CLASS(CEffectAreaColourFade, 353)
VEL_EFFECT_CLASS(CEffectMarkVisibleArea, 354)
VEL_EFFECT_CLASS_WITH(CEffectCloneTimer, 355, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS(CEffectTimeStop356, 356)
VEL_EFFECT_CLASS(CEffectStateFlagsChange, 357)
VEL_EFFECT_CLASS(CEffectTemporaryEnemy, 358)
VEL_EFFECT_CLASS(CEffectCriticalMissSpell, 361)
VEL_EFFECT_CLASS(CEffectCriticalMissBonus, 362)
VEL_EFFECT_CLASS(CEffectEndModalWhenWalking, 363)
VEL_EFFECT_CLASS_WITH(CEffectHoldCountdown, 365, void OnRemove(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectSpellWhenWalking, 366, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS(CEffectStatistic202, 367)
VEL_EFFECT_CLASS(CEffectAttachedVisual, 368)
VEL_EFFECT_CLASS(CEffectTravelVisual, 369)
VEL_EFFECT_CLASS(CEffectTravelVisualEx, 370)
VEL_EFFECT_CLASS(CEffectFixedSpellMissile, 374)
VEL_EFFECT_CLASS(CEffectAttachedSpellVisual, 375)
VEL_EFFECT_CLASS_WITH(CEffectGlowTimer9, 376, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS(CEffectTimer10, 378)
VEL_EFFECT_CLASS(CEffectOnceStatShift, 379)
VEL_EFFECT_CLASS(CEffectMarkerTimer11, 381)
VEL_EFFECT_CLASS(CEffectMarker382, 382)
VEL_EFFECT_CLASS(CEffectLifeTransfer, 383)
#undef VEL_EFFECT_CLASS
#undef VEL_EFFECT_CLASS_WITH

// ---- the damage, death and hit-point classes (their applies are in effects/opcodes) ----
// Opcode 12: takes hit points (in engine mode 3 also gives them) and hands a death on.
class CEffectDamage final : public CEffectOpcode<CEffectDamage, 12> {
public:
    static constexpr const char* kName = "CEffectDamage";
    using CEffectOpcode::CEffectOpcode;
    // An opcode-12 effect with default fields, for code that fills it itself.
    CEffectDamage();
    int ApplyEffect(CGameSprite* target) override;
    void OnAddExtra(CGameSprite* target) override;
    int CheckSavingThrow(CGameSprite* target, std::span<uint8_t, 6> rolls) override;
    void ShowFeedback(CGameSprite* target) override;
    // The combat log's damage line; resisted is the damage before resistances less that dealt.
    virtual void PushDamageResult(CGameSprite* target, int32_t resisted);
};

// Opcode 13: kills a creature.
class CEffectDeath final : public CEffectOpcode<CEffectDeath, 13> {
public:
    static constexpr const char* kName = "CEffectDeath";
    using CEffectOpcode::CEffectOpcode;
    CEffectDeath();
    int ApplyEffect(CGameSprite* target) override;
    void OnAddExtra(CGameSprite* target) override;
    void ShowFeedback(CGameSprite* target) override;
};

// Opcode 17: changes the current hit points; can raise or fully restore.
class CEffectHealing final : public CEffectOpcode<CEffectHealing, 17> {
public:
    static constexpr const char* kName = "CEffectHealing";
    using CEffectOpcode::CEffectOpcode;
    // The regeneration's healing: first parameter the amount, second 0.
    CEffectHealing();
    int ApplyEffect(CGameSprite* target) override;
};

// Opcode 18: the maximum-hit-point bonus keeps a flag word (1 from construction).
class CEffectMaxHitPoints final : public CEffectOpcode<CEffectMaxHitPoints, 18> {
public:
    static constexpr const char* kName = "CEffectMaxHitPoints";
    CEffectMaxHitPoints(const CEffectBlock& record, const CPosition& source, int32_t sourceId, int32_t targetX,
                        int32_t targetY, bool dice)
        : CEffectOpcode(record, source, sourceId, targetX, targetY, dice) {}
    int ApplyEffect(CGameSprite* target) override;
    void OnRemove(CGameSprite* target) override;
    int32_t m_nExtraFlags = 1;

private:
    friend class CEffectOpcode<CEffectMaxHitPoints, 18>;
    void CopyExtraFrom(const CEffectMaxHitPoints&) { m_nExtraFlags = 1; }
};

// Opcode 380: a flag word whose bits 0 and 1 start clear and are taken over by a copy.
class CEffectHitPointBoost final : public CEffectOpcode<CEffectHitPointBoost, 380> {
public:
    static constexpr const char* kName = "CEffectHitPointBoost";
    using CEffectOpcode::CEffectOpcode;
    int32_t m_nExtraFlags = 0;

private:
    friend class CEffectOpcode<CEffectHitPointBoost, 380>;
    void CopyExtraFrom(const CEffectHitPointBoost& from) {
        m_nExtraFlags = (m_nExtraFlags & ~3) | (from.m_nExtraFlags & 3);
    }
};

// Opcode 377: cannot be copied.
class CEffectMarker377 final : public CEffectOpcode<CEffectMarker377, 377> {
public:
    static constexpr const char* kName = "CEffectMarker377";
    using CEffectOpcode::CEffectOpcode;
};

// Opcode 359 and every opcode without a class: parameter 1 holds the opcode; shows one line.
class CEffectUnimplemented final : public CEffectOpcode<CEffectUnimplemented, 359> {
public:
    static constexpr const char* kName = "CEffectUnimplemented";
    using CEffectOpcode::CEffectOpcode;
    int ApplyEffect(CGameSprite* target) override;
};
