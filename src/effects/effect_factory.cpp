/*
 * Turns an effect record into a live effect object chosen by its opcode. A constant table indexed
 * by opcode gives a function that builds the class, the traits that say how it treats dice, and
 * the class name. Create picks a row, settles from the traits whether the constructor is told to
 * use dice, builds the object and then fills fields the constructor was not given. While
 * compiling, the table is compared with a separate name index and a list of exceptions, so a
 * shifted row stops the build. EffectDiceRule later answers the same rules from a finished body.
 */
#include <array>
#include <string_view>

#include "core/types/rectangle.h"
#include "effects/effect_block.h"
#include "effects/opcodes/effect_ability_modifiers.h"
#include "effects/opcodes/effect_appearance.h"
#include "effects/opcodes/effect_attached_spell_visuals.h"
#include "effects/opcodes/effect_bonuses_and_locks.h"
#include "effects/opcodes/effect_colors.h"
#include "effects/opcodes/effect_damage.h"
#include "effects/opcodes/effect_death.h"
#include "effects/opcodes/effect_flags_and_markers.h"
#include "effects/opcodes/effect_hit_points.h"
#include "effects/opcodes/effect_items_and_scripts.h"
#include "effects/opcodes/effect_life_transfer.h"
#include "effects/opcodes/effect_lists_and_resources.h"
#include "effects/opcodes/effect_overlay_timers.h"
#include "effects/opcodes/effect_petrification_and_drain.h"
#include "effects/opcodes/effect_protection_lists.h"
#include "effects/opcodes/effect_spell_drains_and_triggers.h"
#include "effects/opcodes/effect_spells_and_contingencies.h"
#include "effects/opcodes/effect_state_flags.h"
#include "effects/opcodes/effect_state_overlays.h"
#include "effects/opcodes/effect_states.h"
#include "effects/opcodes/effect_statistic_modifiers.h"
#include "effects/opcodes/effect_summons.h"
#include "effects/opcodes/effect_timed_damage_and_protection.h"
#include "effects/opcodes/effect_transformation.h"
#include "effects/opcodes/effect_travelling_visuals.h"
#include "effects/opcodes/effect_upper_statistic_modifiers.h"
#include "effects/opcodes/effect_visuals_and_movement.h"
#include "effects/opcodes/effect_world_and_party.h"
#include "effects/effect_classes.h"
#include "effects/effect_opcode_index.h"
#include "effects/effect_services.h"

namespace {

using Maker = CActiveEffect* (*)(const CEffectBlock&, const CPosition&, int32_t, int32_t, int32_t, bool);

// One opcode's class: how to build it and how it reads its record.
struct SEffectOpcodeEntry {
    // A plain function pointer, because no object exists yet on which a virtual call could be
    // made. It points at Make<T>, which gives constructors of unrelated classes one common
    // signature.
    Maker m_make;
    // Create reads only m_construction from here. The compile-time check also compares m_usesDice,
    // m_bFirstApply and m_copy, so a change to a class's kTraits can break the build even where
    // Create would not notice it.
    SEffectClassTraits m_traits;
    // Taken from T::kName. EffectOpcodeClassName hands this pointer out as it is, so it has to
    // refer to text that lasts as long as the program; being part of a constexpr table already
    // demands that.
    const char* m_name;
};

// Constructors have no address, so this wrapper supplies one for the table. Nothing here keeps the
// new object: the raw pointer travels back through Create to its caller, who takes it over. The
// dice flag is already decided when it arrives and is only passed on.
template <class T>
CActiveEffect* Make(const CEffectBlock& record, const CPosition& source, int32_t sourceId, int32_t targetX,
                    int32_t targetY, bool dice) {
    return new T(record, source, sourceId, targetX, targetY, dice);
}

// Naming Make<T> here forces it to be compiled for T. A class can therefore stand in the table
// only if it has the six-argument constructor and constant kTraits and kName members; otherwise
// the build fails at its row.
template <class T>
constexpr SEffectOpcodeEntry Entry() {
    return SEffectOpcodeEntry{&Make<T>, T::kTraits, T::kName};
}

// The position in the list is the opcode; the numbers at the right are labels that the compiler
// ignores. Inserting or dropping a row moves all later ones, and a missing row would leave a
// zero-filled entry at the end, whose null name cannot pass the constant check below. One class
// may serve several opcodes, as CEffectTravelVisualEx does for 370 to 373, so the class alone does
// not tell which opcode an effect has. A new opcode needs kOpcodeCount, kEffectOpcodeClassNames
// and, if its dice rules are special, ExpectedTraits changed together with this list.
constexpr std::array<SEffectOpcodeEntry, CActiveEffect::kOpcodeCount> kEffectOpcodes = {
    Entry<CEffectArmorClass>(),  // 0
    Entry<CEffectAttacksPerRound>(),  // 1
    Entry<CEffectCureSleep>(),  // 2
    Entry<CEffectBerserk>(),  // 3
    Entry<CEffectCureBerserk>(),  // 4
    Entry<CEffectCharm>(),  // 5
    Entry<CEffectStatistic42>(),  // 6
    Entry<CEffectSetColor>(),  // 7
    Entry<CEffectColorTint>(),  // 8
    Entry<CEffectColorTintPulse>(),  // 9
    Entry<CEffectStatistic41>(),  // 10
    Entry<CEffectCurePoison>(),  // 11
    Entry<CEffectDamage>(),  // 12
    Entry<CEffectDeath>(),  // 13
    Entry<CEffectDefrost>(),  // 14
    Entry<CEffectStatistic40>(),  // 15
    Entry<CEffectHaste>(),  // 16
    Entry<CEffectHealing>(),  // 17
    Entry<CEffectMaxHitPoints>(),  // 18
    Entry<CEffectStatistic38>(),  // 19
    Entry<CEffectSetFlag10Or400000>(),  // 20
    Entry<CEffectStatistic25>(),  // 21
    Entry<CEffectStatistic32>(),  // 22
    Entry<CEffectStoredByte23F>(),  // 23
    Entry<CEffectSetFlag4>(),  // 24
    Entry<CEffectRepeatingDamage>(),  // 25
    Entry<CEffectReleaseFlaggedItems>(),  // 26
    Entry<CEffectStatistic17>(),  // 27
    Entry<CEffectStatistic15>(),  // 28
    Entry<CEffectStatistic16>(),  // 29
    Entry<CEffectStatistic14>(),  // 30
    Entry<CEffectStatistic73>(),  // 31
    Entry<CEffectRevive>(),  // 32
    Entry<CEffectStatistic9>(),  // 33
    Entry<CEffectStatistic10>(),  // 34
    Entry<CEffectStatistic11>(),  // 35
    Entry<CEffectStatistic12>(),  // 36
    Entry<CEffectStatistic13>(),  // 37
    Entry<CEffectSetFlag1000>(),  // 38
    Entry<CEffectSetFlag20WithHelpers>(),  // 39
    Entry<CEffectFlag8000Or10000>(),  // 40
    Entry<CEffectParticleBurst>(),  // 41
    Entry<CEffectSpellSlots9>(),  // 42
    Entry<CEffectClearFlag80>(),  // 43
    Entry<CEffectStatistic36>(),  // 44
    Entry<CEffectSetFlag8>(),  // 45
    Entry<CEffectClearFlag8>(),  // 46
    Entry<CEffectClearFlag10>(),  // 47
    Entry<CEffectClearFlag1000>(),  // 48
    Entry<CEffectStatistic39>(),  // 49
    Entry<CEffectColorPulse>(),  // 50
    Entry<CEffectColorRangeKind0>(),  // 51
    Entry<CEffectColorRangeKind2>(),  // 52
    Entry<CEffectChangeAnimation>(),  // 53
    Entry<CEffectStatistic7>(),  // 54
    Entry<CEffectKillByType>(),  // 55
    Entry<CEffectInvertAlignment>(),  // 56
    Entry<CEffectSetAlignment>(),  // 57
    Entry<CEffectDispel>(),  // 58
    Entry<CEffectStatistic27>(),  // 59
    Entry<CEffectStatistic51Group>(),  // 60
    Entry<CEffectColorPulseSteady>(),  // 61
    Entry<CEffectSpellSlots7>(),  // 62
    Entry<CEffectSetFlag20000>(),  // 63
    Entry<CEffectClearFlag20000>(),  // 64
    Entry<CEffectSetFlag20000000>(),  // 65
    Entry<CEffectStatistic60Fade>(),  // 66
    Entry<CEffectSummonCreature>(),  // 67
    Entry<CEffectUnsummon>(),  // 68
    Entry<CEffectSetFlag200000>(),  // 69
    Entry<CEffectClearFlag200000>(),  // 70
    Entry<CEffectToggleAnimationGender>(),  // 71
    Entry<CEffectSetIdentityByte>(),  // 72
    Entry<CEffectStatistic50>(),  // 73
    Entry<CEffectSetFlag40000>(),  // 74
    Entry<CEffectClearFlag40000>(),  // 75
    Entry<CEffectSetFlag100000>(),  // 76
    Entry<CEffectClearFlag100000>(),  // 77
    Entry<CEffectAfflictionTimer>(),  // 78
    Entry<CEffectRemoveAffliction>(),  // 79
    Entry<CEffectStateBit38Statistics51And52>(),  // 80
    Entry<CEffectRemoveOpcode80>(),  // 81
    Entry<CEffectSetScript>(),  // 82
    Entry<CEffectAddToValueList>(),  // 83
    Entry<CEffectStatistic19>(),  // 84
    Entry<CEffectStatistic20>(),  // 85
    Entry<CEffectStatistic21>(),  // 86
    Entry<CEffectStatistic22>(),  // 87
    Entry<CEffectStatistic23>(),  // 88
    Entry<CEffectStatistic24>(),  // 89
    Entry<CEffectStatistic26>(),  // 90
    Entry<CEffectStatistic28>(),  // 91
    Entry<CEffectStatistic29>(),  // 92
    Entry<CEffectStatistic30>(),  // 93
    Entry<CEffectStatistic31>(),  // 94
    Entry<CEffectStatistic33>(),  // 95
    Entry<CEffectLevelChange>(),  // 96
    Entry<CEffectStatistic37>(),  // 97
    Entry<CEffectRepeatingHealing>(),  // 98
    Entry<CEffectStatistic53Group>(),  // 99
    Entry<CEffectProtectionFromType>(),  // 100
    Entry<CEffectOpcodeImmunity>(),  // 101
    Entry<CEffectLevelImmunity>(),  // 102
    Entry<CEffectSetNameStrRef>(),  // 103
    Entry<CEffectExperience>(),  // 104
    Entry<CEffectGold>(),  // 105
    Entry<CEffectStatistic46>(),  // 106
    Entry<CEffectSetPortrait>(),  // 107
    Entry<CEffectReputation>(),  // 108
    Entry<CEffectSetFlag20ByType>(),  // 109
    Entry<CEffectActionOnMismatch>(),  // 110
    Entry<CEffectCreateWeapon>(),  // 111
    Entry<CEffectDestroyItem>(),  // 112
    Entry<CEffectNoChange>(),  // 113
    Entry<CEffectStatistic61>(),  // 114
    Entry<CEffectAlignmentReveal>(),  // 115
    Entry<CEffectClearFlag10Variant>(),  // 116
    Entry<CEffectExploreArea>(),  // 117
    Entry<CEffectNoChange>(),  // 118
    Entry<CEffectAddOpcode159>(),  // 119
    Entry<CEffectWeaponProtection>(),  // 120
    Entry<CEffectNoChange>(),  // 121
    Entry<CEffectCreateItem>(),  // 122
    Entry<CEffectRemoveInventoryItem>(),  // 123
    Entry<CEffectTeleport>(),  // 124
    Entry<CEffectRemoveSelf>(),  // 125
    Entry<CEffectMoveScale>(),  // 126
    Entry<CEffectSummonFromTable>(),  // 127
    Entry<CEffectSetFlag80000000>(),  // 128
    Entry<CEffectSetFlag8000000>(),  // 129
    Entry<CEffectOnceStatShiftUp>(),  // 130
    Entry<CEffectOnceLuckBonus>(),  // 131
    Entry<CEffectOnceTripleBonus>(),  // 132
    Entry<CEffectOnceLuckBonusB>(),  // 133
    Entry<CEffectPetrify>(),  // 134
    Entry<CEffectPolymorph>(),  // 135
    Entry<CEffectRemoveInvisibility>(),  // 136
    Entry<CEffectOnceLuckPenalty>(),  // 137
    Entry<CEffectPlaySequence>(),  // 138
    Entry<CEffectShowString>(),  // 139
    Entry<CEffectLaunchProjectile>(),  // 140
    Entry<CEffectSpellVisual>(),  // 141
    Entry<CEffectRemoveSelf>(),  // 142
    Entry<CEffectCreateItemInSlot>(),  // 143
    Entry<CEffectDisableButton>(),  // 144
    Entry<CEffectDisableCasting>(),  // 145
    Entry<CEffectCastSpell>(),  // 146
    Entry<CEffectLearnSpell>(),  // 147
    Entry<CEffectCastSpellAtPoint>(),  // 148
    Entry<CEffectRemoveSelf>(),  // 149
    Entry<CEffectRemoveSelf>(),  // 150
    Entry<CEffectReplaceCreature>(),  // 151
    Entry<CEffectPlayMovie>(),  // 152
    Entry<CEffectSanctuary>(),  // 153
    Entry<CEffectEntangleOverlay>(),  // 154
    Entry<CEffectMinorGlobeOverlay>(),  // 155
    Entry<CEffectShieldOverlay>(),  // 156
    Entry<CEffectWebOverlay>(),  // 157
    Entry<CEffectGreaseOverlay>(),  // 158
    Entry<CEffectImageCount>(),  // 159
    Entry<CEffectRemoveSanctuary>(),  // 160
    Entry<CEffectRemovePanic>(),  // 161
    Entry<CEffectRemoveHold>(),  // 162
    Entry<CEffectFreeAction>(),  // 163
    Entry<CEffectRemoveIntoxication>(),  // 164
    Entry<CEffectStatistic70Flag>(),  // 165
    Entry<CEffectStatistic18>(),  // 166
    Entry<CEffectStatistic72>(),  // 167
    Entry<CEffectRemoveFromPlay>(),  // 168
    Entry<CEffectImmunityToIcon>(),  // 169
    Entry<CEffectDamageVisual>(),  // 170
    Entry<CEffectGiveInnate>(),  // 171
    Entry<CEffectRemoveSpell>(),  // 172
    Entry<CEffectStatistic74Capped>(),  // 173
    Entry<CEffectPlaySound>(),  // 174
    Entry<CEffectHoldIfMatch>(),  // 175
    Entry<CEffectMoveScale>(),  // 176
    Entry<CEffectApplyEffectFileIfMatch>(),  // 177
    Entry<CEffectSpecialTargetBonus>(),  // 178
    Entry<CEffectSpecialDamageBonus>(),  // 179
    Entry<CEffectItemRestriction>(),  // 180
    Entry<CEffectItemTypeRestriction>(),  // 181
    Entry<CEffectApplyEffectFileWithItem>(),  // 182
    Entry<CEffectApplyEffectFileWithItemType>(),  // 183
    Entry<CEffectStatistic75>(),  // 184
    Entry<CEffectHoldIfMatch>(),  // 185
    Entry<CEffectMoveToArea>(),  // 186
    Entry<CEffectSetLocalVariable>(),  // 187
    Entry<CEffectStatistic76>(),  // 188
    Entry<CEffectCastingTimeModifier>(),  // 189
    Entry<CEffectStatistic78>(),  // 190
    Entry<CEffectStatistic79Or80>(),  // 191
    Entry<CEffectFindFamiliar>(),  // 192
    Entry<CEffectStatistic81>(),  // 193
    Entry<CEffectStatistic82>(),  // 194
    Entry<CEffectFamiliarDeathPenalty>(),  // 195
    Entry<CEffectFamiliarLink>(),  // 196
    Entry<CEffectValueList197>(),  // 197
    Entry<CEffectReflectOpcode>(),  // 198
    Entry<CEffectReflectLevel>(),  // 199
    Entry<CEffectLevelTurning>(),  // 200
    Entry<CEffectLevelDeflection>(),  // 201
    Entry<CEffectReflectSchool>(),  // 202
    Entry<CEffectReflectSecondaryType>(),  // 203
    Entry<CEffectImmunitySchool>(),  // 204
    Entry<CEffectImmunitySecondaryType>(),  // 205
    Entry<CEffectImmunitySpell>(),  // 206
    Entry<CEffectReflectSpell>(),  // 207
    Entry<CEffectStatistic83>(),  // 208
    Entry<CEffectKillBelow60>(),  // 209
    Entry<CEffectStunByHitPoints>(),  // 210
    Entry<CEffectImprison>(),  // 211
    Entry<CEffectFreeFromPrison>(),  // 212
    Entry<CEffectMaze>(),  // 213
    Entry<CEffectSelectSpell>(),  // 214
    Entry<CEffectPlayVisualEffect>(),  // 215
    Entry<CEffectLevelDrain>(),  // 216
    Entry<CEffectUnconsciousBelow20>(),  // 217
    Entry<CEffectStoneSkin>(),  // 218
    Entry<CEffectProtectionFromKind>(),  // 219
    Entry<CEffectRemoveSchoolUpToPower>(),  // 220
    Entry<CEffectRemoveTypeUpToPower>(),  // 221
    Entry<CEffectRandomTeleport>(),  // 222
    Entry<CEffectSchoolDeflection>(),  // 223
    Entry<CEffectRestoration>(),  // 224
    Entry<CEffectDetectMagic>(),  // 225
    Entry<CEffectTypeDeflection>(),  // 226
    Entry<CEffectSchoolTurning>(),  // 227
    Entry<CEffectTypeTurning>(),  // 228
    Entry<CEffectRemoveStrongestOfSchool>(),  // 229
    Entry<CEffectRemoveStrongestOfType>(),  // 230
    Entry<CEffectTimeStop>(),  // 231
    Entry<CEffectContingency>(),  // 232
    Entry<CEffectProficiency>(),  // 233
    Entry<CEffectSpellSequencer>(),  // 234
    Entry<CEffectPushPull>(),  // 235
    Entry<CEffectImage>(),  // 236
    Entry<CEffectLinkToPartyMember>(),  // 237
    Entry<CEffectKillIfMatch>(),  // 238
    Entry<CEffectShowAreaMap>(),  // 239
    Entry<CEffectRemoveIcon>(),  // 240
    Entry<CEffectCharm>(),  // 241
    Entry<CEffectRemoveOpcode128>(),  // 242
    Entry<CEffectDrainItemCharges>(),  // 243
    Entry<CEffectDrainWizardSpells>(),  // 244
    Entry<CEffectStatistic142>(),  // 245
    Entry<CEffectHitPointBonus15>(),  // 246
    Entry<CEffectStatistic144AndState2>(),  // 247
    Entry<CEffectMeleeHitEffect>(),  // 248
    Entry<CEffectRangedHitEffect>(),  // 249
    Entry<CEffectStatistic145>(),  // 250
    Entry<CEffectStatsResourceFirst>(),  // 251
    Entry<CEffectSetTrap>(),  // 252
    Entry<CEffectAddMapNote>(),  // 253
    Entry<CEffectRemoveMapNote>(),  // 254
    Entry<CEffectCreateItem>(),  // 255
    Entry<CEffectContingencyEntry>(),  // 256
    Entry<CEffectOpenSpellSequencer>(),  // 257
    Entry<CEffectFireContingencyAtObject>(),  // 258
    Entry<CEffectLevelPool259>(),  // 259
    Entry<CEffectFireContingencyAtPoint>(),  // 260
    Entry<CEffectRestoreSpell>(),  // 261
    Entry<CEffectStatistic147>(),  // 262
    Entry<CEffectStatistic56>(),  // 263
    Entry<CEffectDropItem>(),  // 264
    Entry<CEffectSetGlobalVariable>(),  // 265
    Entry<CEffectRemoveOpcode206>(),  // 266
    Entry<CEffectImmunityToString>(),  // 267
    Entry<CEffectStatistic148Flag>(),  // 268
    Entry<CEffectShakeScreen>(),  // 269
    Entry<CEffectRemoveOpcode165>(),  // 270
    Entry<CEffectStatistic150Flag>(),  // 271
    Entry<CEffectRepeatingResourceTimer>(),  // 272
    Entry<CEffectRemoveAreaProjectiles>(),  // 273
    Entry<CEffectJumpToEnemy>(),  // 274
    Entry<CEffectStatistic135>(),  // 275
    Entry<CEffectStatistic136>(),  // 276
    Entry<CEffectStatistic137>(),  // 277
    Entry<CEffectStatistic151>(),  // 278
    Entry<CEffectRemoveButtonDisable>(),  // 279
    Entry<CEffectStatistic153>(),  // 280
    Entry<CEffectStatistic154>(),  // 281
    Entry<CEffectStatisticRange156>(),  // 282
    Entry<CEffectConditionalEffectFile>(),  // 283
    Entry<CEffectStatistic166>(),  // 284
    Entry<CEffectStatistic167>(),  // 285
    Entry<CEffectStatistic168>(),  // 286
    Entry<CEffectStatistic169Flag>(),  // 287
    Entry<CEffectStatistic170>(),  // 288
    Entry<CEffectStatistic171>(),  // 289
    Entry<CEffectStatistic172Or173>(),  // 290
    Entry<CEffectStatistic174>(),  // 291
    Entry<CEffectStatistic175AndStateBit40>(),  // 292
    Entry<CEffectStatistic183>(),  // 293
    Entry<CEffectStatistic184>(),  // 294
    Entry<CEffectStatistic186>(),  // 295
    Entry<CEffectImmunityToVisual>(),  // 296
    Entry<CEffectStatistic187>(),  // 297
    Entry<CEffectStartCutscene>(),  // 298
    Entry<CEffectStatistic189WithIcon>(),  // 299
    Entry<CEffectStatistic190>(),  // 300
    Entry<CEffectCriticalHitBonus>(),  // 301
    Entry<CEffectStatistic191>(),  // 302
    Entry<CEffectStatistic192>(),  // 303
    Entry<CEffectRaisePartyMembers>(),  // 304
    Entry<CEffectStatistic85>(),  // 305
    Entry<CEffectStatistic84>(),  // 306
    Entry<CEffectAreaFreeze>(),  // 307
    Entry<CEffectStatistic195>(),  // 308
    Entry<CEffectSetLocalVariable309>(),  // 309
    Entry<CEffectStatistic197>(),  // 310
    Entry<CEffectWish>(),  // 311
    Entry<CEffectStatistic198>(),  // 312
    Entry<CEffectNoChange>(),  // 313
    Entry<CEffectStatistic199Recolour>(),  // 314
    Entry<CEffectStatistic201>(),  // 315
    Entry<CEffectRest>(),  // 316
    Entry<CEffectHaste>(),  // 317
    Entry<CEffectSpellProtectionRow>(),  // 318
    Entry<CEffectRemoveSelf>(),  // 319
    Entry<CEffectStartWeather>(),  // 320
    Entry<CEffectRemoveBySource>(),  // 321
    Entry<CEffectHaltList>(),  // 322
    Entry<CEffectStatistic55Bonus>(),  // 323
    Entry<CEffectSpellProtectionRow>(),  // 324
    Entry<CEffectSavingThrowsAll>(),  // 325
    Entry<CEffectSpellIfProtectionRow>(),  // 326
    Entry<CEffectLaunchProjectile327>(),  // 327
    Entry<CEffectSetStateBit>(),  // 328
    Entry<CEffectPoisonRate>(),  // 329
    Entry<CEffectRandomRemark>(),  // 330
    Entry<CEffectSummonFromTable>(),  // 331
    Entry<CEffectDamagePercentByKind>(),  // 332
    Entry<CEffectRepeatingSpell>(),  // 333
    Entry<CEffectTurningSound>(),  // 334
    Entry<CEffectSpellWhileStateBitFree>(),  // 335
    Entry<CEffectLevelledOverlays>(),  // 336
    Entry<CEffectRemoveByOpcode>(),  // 337
    Entry<CEffectNoChange>(),  // 338
    Entry<CEffectProjectileToAnimations>(),  // 339
    Entry<CEffectStatsResourceSecond>(),  // 340
    Entry<CEffectCriticalHitSpell>(),  // 341
    Entry<CEffectAnimationOverride>(),  // 342
    Entry<CEffectSwapHitPoints>(),  // 343
    Entry<CEffectWeaponValueVsTarget>(),  // 344
    Entry<CEffectWeaponValueFlags>(),  // 345
    Entry<CEffectSaveBonusBySchool>(),  // 346
    Entry<CEffectScrollView>(),  // 347
    Entry<CEffectOverlay13>(),  // 348
    Entry<CEffectOverlay10>(),  // 349
    Entry<CEffectOverlay11>(),  // 350
    Entry<CEffectOverlay12>(),  // 351
    Entry<CEffectAreaBackground>(),  // 352
    Entry<CEffectAreaColourFade>(),  // 353
    Entry<CEffectMarkVisibleArea>(),  // 354
    Entry<CEffectCloneTimer>(),  // 355
    Entry<CEffectTimeStop356>(),  // 356
    Entry<CEffectStateFlagsChange>(),  // 357
    Entry<CEffectTemporaryEnemy>(),  // 358
    Entry<CEffectUnimplemented>(),  // 359
    Entry<CEffectNoChange>(),  // 360
    Entry<CEffectCriticalMissSpell>(),  // 361
    Entry<CEffectCriticalMissBonus>(),  // 362
    Entry<CEffectEndModalWhenWalking>(),  // 363
    Entry<CEffectHaltList>(),  // 364
    Entry<CEffectHoldCountdown>(),  // 365
    Entry<CEffectSpellWhenWalking>(),  // 366
    Entry<CEffectStatistic202>(),  // 367
    Entry<CEffectAttachedVisual>(),  // 368
    Entry<CEffectTravelVisual>(),  // 369
    Entry<CEffectTravelVisualEx>(),  // 370
    Entry<CEffectTravelVisualEx>(),  // 371
    Entry<CEffectTravelVisualEx>(),  // 372
    Entry<CEffectTravelVisualEx>(),  // 373
    Entry<CEffectFixedSpellMissile>(),  // 374
    Entry<CEffectAttachedSpellVisual>(),  // 375
    Entry<CEffectGlowTimer9>(),  // 376
    Entry<CEffectMarker377>(),  // 377
    Entry<CEffectTimer10>(),  // 378
    Entry<CEffectOnceStatShift>(),  // 379
    Entry<CEffectHitPointBoost>(),  // 380
    Entry<CEffectMarkerTimer11>(),  // 381
    Entry<CEffectMarker382>(),  // 382
    Entry<CEffectLifeTransfer>(),  // 383
};

// The row used for numbers that the table does not cover, so that Create still returns an object
// and name lookups still return text. It is the same class as row 359, which an assertion below
// holds true.
constexpr SEffectOpcodeEntry kUnimplemented = Entry<CEffectUnimplemented>();

// The classes whose construction differs from the rule, row by row, written apart from the
// classes' own traits so that the two are checked against each other.
constexpr SEffectClassTraits ExpectedTraits(int opcode) {
    using effect_detail::In;
    // Opcodes not listed below keep the default member values of SEffectClassTraits for both dice
    // rules. The m_copy member is not set here either; FirstTableMismatch tests copying by a rule
    // of its own.
    SEffectClassTraits t;
    if (opcode == 6) {
        // The chained assignment sets both rules at once: m_construction governs what the
        // constructor is told, m_usesDice describes the effect afterwards. For opcode 6 both
        // depend on the engine mode being 3.
        t.m_construction = t.m_usesDice = EEffectDice::kEngineMode3;
    } else if (In(opcode, {12, 17, 18, 333, 348, 349, 350, 351, 370, 371, 372, 373, 383})) {
        t.m_construction = t.m_usesDice = EEffectDice::kAlways;
    } else if (In(opcode, {22, 269, 353, 354, 357, 369, 374, 375})) {
        // Here only m_usesDice changes and m_construction keeps its default. This group is the
        // reason the two rules are separate fields: folding them into one would alter what Create
        // passes to the constructors of opcodes such as 22 or 269.
        t.m_usesDice = EEffectDice::kAlways;
    } else if (In(opcode, {127, 331})) {
        // These two opcodes share one class and so must share one set of traits. What separates
        // them is settled at run time: Create looks at the opcode, and EffectDiceRule looks at
        // m_nSpecial.
        t.m_construction = t.m_usesDice = EEffectDice::kSpecial;
    } else if (opcode == 218) {
        // For 218 the record itself decides: a second parameter of 0 means no dice, and a nonzero
        // value, negative ones included, means dice.
        t.m_construction = t.m_usesDice = EEffectDice::kParam2;
    }
    // Independent of the dice branches above, so an opcode can be in both: 369 has kAlways for
    // m_usesDice and also the first-apply step, while 358 has only the step. For the other opcodes
    // this writes false.
    t.m_bFirstApply = In(opcode, {358, 369});
    return t;
}

// Compares the characters and not the addresses, since equal literals from two headers need not be
// the same object. A null pointer on either side cannot be evaluated in a constant expression and
// so ends the build.
constexpr bool SameName(const char* a, const char* b) { return std::string_view(a) == std::string_view(b); }

// Every opcode: the class the index names, its dice rules and first-apply step, and a copy only
// where copying is allowed.
constexpr int FirstTableMismatch() {
    // Gives back the number of the first bad row instead of a plain yes or no, so evaluating it by
    // hand points at the row to look at. After a shifted list that is the first row whose class
    // name differs, which may lie a little after the slip if neighbours share a class.
    for (int opcode = 0; opcode < CActiveEffect::kOpcodeCount; ++opcode) {
        const SEffectOpcodeEntry& e = kEffectOpcodes[size_t(opcode)];
        const SEffectClassTraits want = ExpectedTraits(opcode);
        if (!SameName(e.m_name, kEffectOpcodeClassNames[opcode])) return opcode;
        if (e.m_traits.m_construction != want.m_construction || e.m_traits.m_usesDice != want.m_usesDice ||
            e.m_traits.m_bFirstApply != want.m_bFirstApply)
            return opcode;
        // Both sides are truth values, so the row fails when exactly one holds. Opcode 377 with a
        // copy rule gives false against true and fails; 376 with kNone gives true against false
        // and fails too. In effect 377 must be kNone and no other row may be.
        if ((e.m_traits.m_copy == EEffectCopy::kNone) != (opcode == 377)) return opcode;
    }
    // Opcode 0 is a valid row and could itself be the mismatch, so success needs a value outside
    // the table.
    return -1;
}
// Evaluated by the compiler alone, so the comparison costs nothing at run time and a mismatch
// cannot reach a running program.
static_assert(FirstTableMismatch() == -1, "an opcode's class differs from the opcode index");
// Create sends 359 to kUnimplemented without consulting its table row, while EffectOpcodeClassName
// does read the row. This keeps the two answers the same.
static_assert(SameName(kEffectOpcodes[359].m_name, kUnimplemented.m_name));

}  // namespace

// Takes a signed number, so both ends are tested before it is used as an index: -1 and 384 both
// give the name of the unimplemented class. The result is not null and belongs to the table, so
// callers must not free it.
const char* EffectOpcodeClassName(int opcode) {
    const bool known = opcode >= 0 && opcode < CActiveEffect::kOpcodeCount;
    return known ? kEffectOpcodes[size_t(opcode)].m_name : kUnimplemented.m_name;
}

// Works on the body of an existing effect, where Create works on the record before there is an
// object. The engine mode is asked for again on each call, so for kEngineMode3 the answer can
// differ from the one used at construction if the mode has changed since.
bool EffectDiceRule(EEffectDice rule, const CEffectBody& body) {
    switch (rule) {
    case EEffectDice::kNever: return false;
    case EEffectDice::kAlways: return true;
    case EEffectDice::kEngineMode3: return EffectEngineMode() == 3;
    case EEffectDice::kParam2: return body.m_nParam2 != 0;
    // This differs from Create on purpose of the shared class: by now the opcode test has been
    // turned into data. For 331 Create has set bit 0 of m_nSpecial, so the answer is true as long
    // as that bit stays; for 127 it depends on the value the effect carries.
    case EEffectDice::kSpecial: return body.m_nSpecial != 0;
    }
    // Reached only by a value that is none of the enumerators above. With no default label in the
    // switch, a compiler can still warn when a new rule is added and not handled.
    return false;
}

// The order matters: the record is adjusted first because the constructor receives it, the dice
// flag is settled next because it is an argument, and the remaining fields are written last so
// that they replace whatever the constructor left. The record is not const, and the caller sees
// the adjustment.
CActiveEffect* CActiveEffect::Create(CEffectBlock& record, const CPosition& source, int32_t sourceId,
                                     const CPosition& target, int32_t originId) {
    // A side count of -1 is treated as no sides. It is changed in the caller's record, so using
    // the same record for a second effect starts from 0.
    if (record.m_nDiceSides == -1) record.m_nDiceSides = 0;
    const uint16_t opcode = record.m_nOpcode;
    // The opcode is unsigned, so only the upper bound needs a test. 359 lies inside the table but
    // is counted as unknown, which also makes it store its number further down. For example 383 is
    // known, while 359, 384 and 65535 are not.
    const bool known = opcode < kOpcodeCount && opcode != 359;
    const SEffectOpcodeEntry& entry = known ? kEffectOpcodes[opcode] : kUnimplemented;
    // Stays false for kNever and for an unlisted value, so a constructor is told to use dice only
    // when a rule below says so.
    bool dice = false;
    switch (entry.m_traits.m_construction) {
    case EEffectDice::kAlways: dice = true; break;
    case EEffectDice::kEngineMode3: dice = EffectEngineMode() == 3; break;
    // Read from the record because the object's own body does not exist until the constructor has
    // run.
    case EEffectDice::kParam2: dice = record.m_nParam2 != 0; break;
    // The shared class of 127 and 331: 331 reads dice and marks them in its special field.
    case EEffectDice::kSpecial: dice = opcode == 331; break;
    case EEffectDice::kNever: break;
    }
    // The source goes in as a position and the target as two separate numbers, matching the Maker
    // signature. Plain new reports lack of memory by throwing, so the writes that follow do not
    // test for null.
    CActiveEffect* effect = entry.m_make(record, source, sourceId, target.x, target.y, dice);
    // Marks the object so that EffectDiceRule can tell 331 from 127 without the opcode. The OR
    // keeps the other bits: a special value of 4 becomes 5.
    if (opcode == 331) effect->m_body.m_nSpecial |= 1;
    // Keeps the number that could not be matched, at the cost of the record's first parameter.
    // Opcode 400 gives an unimplemented effect whose m_nParam1 is 400.
    if (!known) effect->m_body.m_nParam1 = opcode;
    // The origin is not among the constructor's arguments, so it can only be set here, before the
    // caller gets the effect.
    effect->m_nOriginTargetId = originId;
    // Stamps the present game time, whatever creation time the constructor may have left in the
    // body.
    effect->m_body.m_nCreationTime = int32_t(EffectGameTime());
    return effect;
}
