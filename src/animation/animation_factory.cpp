/*
 * Turns a 16-bit animation id into a new creature animation object. SelectAnimationType reduces
 * the id to an EAnimationType, that type indexes the g_typeMakers table, and
 * CCreatureAnimation::Create calls the maker it finds, then stores the id and reads the sounds.
 * The Duskmantle type first goes through g_gameTypeMaker, which takes two further arguments. Both
 * the table and that pointer can be exchanged at run time through the setters, so a swap affects
 * creations made after it and leaves existing animations alone.
 */
#include "animation/animation_factory.h"

#include <new>

#include "animation/animation_ambient.h"
#include "animation/animation_ambient_static.h"
#include "animation/animation_character.h"
#include "animation/animation_character_old.h"
#include "animation/animation_effect.h"
#include "animation/animation_flying.h"
#include "animation/animation_monster.h"
#include "animation/animation_monster_duskmantle.h"
#include "animation/animation_monster_layered.h"
#include "animation/animation_monster_layered_spell.h"
#include "animation/animation_monster_multi.h"
#include "animation/animation_monster_old.h"
#include "animation/animation_monster_quadrant.h"
#include "animation/animation_multi_new.h"
#include "animation/animation_town_static.h"
#include "animation/creature_animation.h"

namespace {

// True for n of 0 to 3 and 5, so 4 and 6 to 15 are old style: id 0x5300 gives kCharacter, 0x6400
// gives kCharacterOld.
bool IsNewStyleCharacter(int n) { return n <= 3 || n == 5; }

// Each group n has its own lowest b from which ids count as new. For n = 4 the bound is 3, so
// 0x7402 stays kMonsterOld while 0x7403 becomes kMonster; groups 3 and 15 are new for any b.
bool IsNewMonster(int n, int b) {
    switch (n) {
    case 0:
    case 1:
    case 5:
    case 12:
    case 14: return b >= 2;
    case 4:
    case 7: return b >= 3;
    case 2: return b >= 4;
    case 3:
    case 15: return true;
    case 9:
    case 10: return b >= 5;
    case 11: return b >= 7;
    default: return false;  // 6, 8, 13
    }
}

// With std::nothrow a failed allocation yields null, which Create passes on to its caller instead
// of letting std::bad_alloc escape.
CCreatureAnimation* MakeEffectAnimation(uint16_t animationId, const uint8_t* colors, uint16_t facing) {
    return new (std::nothrow) CAnimationEffect(animationId, colors, facing);
}

CCreatureAnimation* MakeCharacterAnimation(uint16_t animationId, const uint8_t* colors, uint16_t facing) {
    return new (std::nothrow) CAnimationCharacter(animationId, colors, facing);
}

CCreatureAnimation* MakeCharacterOldAnimation(uint16_t animationId, const uint8_t* colors, uint16_t facing) {
    return new (std::nothrow) CAnimationCharacterOld(animationId, colors, facing);
}

// Each instantiation is a plain function with the AnimationTypeMaker signature, so its address can
// stand in the table. T needs a constructor taking the same three arguments and must derive from
// CCreatureAnimation.
template <typename T>
CCreatureAnimation* Make(uint16_t animationId, const uint8_t* colors, uint16_t facing) {
    return new (std::nothrow) T(animationId, colors, facing);
}

// The static_cast checks nothing at run time, so extra must point to a CColorRangeRecord or be
// null whenever an id of this type is created.
CCreatureAnimation* MakeDuskmantleAnimation(uint16_t animationId, const uint8_t* colors, uint16_t facing, void* extra,
                                            int32_t flag) {
    return new (std::nothrow)
        CAnimationMonsterDuskmantle(animationId, colors, facing, static_cast<const CColorRangeRecord*>(extra), flag);
}

CCreatureAnimation* MakeMonsterAnimation(uint16_t animationId, const uint8_t* colors, uint16_t facing) {
    return new (std::nothrow) CAnimationMonster(animationId, colors, facing);
}

CCreatureAnimation* MakeMonsterOldAnimation(uint16_t animationId, const uint8_t* colors, uint16_t facing) {
    return new (std::nothrow) CAnimationMonsterOld(animationId, colors, facing);
}

CCreatureAnimation* MakeMonsterLayeredAnimation(uint16_t animationId, const uint8_t* colors, uint16_t facing) {
    return new (std::nothrow) CAnimationMonsterLayered(animationId, colors, facing);
}

CCreatureAnimation* MakeMonsterLayeredSpellAnimation(uint16_t animationId, const uint8_t* colors, uint16_t facing) {
    return new (std::nothrow) CAnimationMonsterLayeredSpell(animationId, colors, facing);
}

// Follows from the last enumerator, 18 + 1 = 19. A type added after kMonsterDuskmantle has to be
// named here instead, or its index would fall outside the table.
constexpr size_t kTypeCount = size_t(EAnimationType::kMonsterDuskmantle) + 1;

// Indexed by EAnimationType; types without a class yet make nothing.
AnimationTypeMaker g_typeMakers[kTypeCount] = {
    MakeEffectAnimation,       Make<CAnimationMonsterQuadrant>, Make<CAnimationMultiNew>, Make<CAnimationMonsterMulti>,
    MakeMonsterLayeredSpellAnimation, nullptr,
    Make<CAnimationTownStatic>, MakeCharacterAnimation, MakeCharacterOldAnimation, MakeMonsterAnimation,
    MakeMonsterOldAnimation, MakeMonsterLayeredAnimation, nullptr, nullptr, Make<CAnimationAmbientStatic>,
    Make<CAnimationAmbient>, Make<CAnimationFlying>,
};
// The table is filled by position, so these checks stop the build if an enumerator moves away from
// its maker. The initializer lists 17 entries; slots 17 and 18 are therefore null, like 5, 12 and
// 13.
static_assert(size_t(EAnimationType::kMonsterQuadrant) == 1 && size_t(EAnimationType::kMultiNew) == 2 &&
              size_t(EAnimationType::kMonsterMulti) == 3);
static_assert(size_t(EAnimationType::kMonsterLayeredSpell) == 4 && size_t(EAnimationType::kTownStatic) == 6 &&
              size_t(EAnimationType::kCharacter) == 7 && size_t(EAnimationType::kCharacterOld) == 8);
static_assert(size_t(EAnimationType::kMonster) == 9 && size_t(EAnimationType::kMonsterOld) == 10 &&
              size_t(EAnimationType::kMonsterLayered) == 11);
static_assert(size_t(EAnimationType::kAmbientStatic) == 14 && size_t(EAnimationType::kAmbient) == 15 &&
              size_t(EAnimationType::kFlying) == 16);
// Create tries this before the table. Slot 18 starts null, so clearing this pointer alone leaves
// the Duskmantle type without a maker.
AnimationTypeMakerWithExtra g_gameTypeMaker = MakeDuskmantleAnimation;

}  // namespace

// The type is used directly as an index and must be a real enumerator. A null maker is allowed and
// makes Create answer null for that type. For kMonsterDuskmantle the slot counts only while
// g_gameTypeMaker is null.
AnimationTypeMaker SetAnimationTypeMaker(EAnimationType type, AnimationTypeMaker maker) {
    AnimationTypeMaker& slot = g_typeMakers[size_t(type)];
    const AnimationTypeMaker old = slot;
    slot = maker;
    return old;
}

AnimationTypeMakerWithExtra SetGameAnimationTypeMaker(AnimationTypeMakerWithExtra maker) {
    const AnimationTypeMakerWithExtra old = g_gameTypeMaker;
    g_gameTypeMaker = maker;
    return old;
}

EAnimationType SelectAnimationType(uint16_t animationId) {
    // Here b is the lowest four bits, whereas CAnimationEffect uses the letter for bits 4-7.
    const int n = (animationId >> 8) & 0xF, b = animationId & 0xF;
    switch (animationId & 0xF000) {
    case 0x0000: return EAnimationType::kEffect;
    case 0x1000:
        // Groups 0 and 1 are quadrant, 3 is multi-new, and 2 and 4 to 15 fall to the multi type:
        // 0x1300 gives kMultiNew, 0x1200 gives kMonsterMulti.
        if (n < 2) return EAnimationType::kMonsterQuadrant;
        return n == 3 ? EAnimationType::kMultiNew : EAnimationType::kMonsterMulti;
    case 0x2000: return EAnimationType::kMonsterLayeredSpell;
    case 0x3000: return EAnimationType::kMonsterAnkheg;
    case 0x4000: return EAnimationType::kTownStatic;
    case 0x5000:
    case 0x6000: return IsNewStyleCharacter(n) ? EAnimationType::kCharacter : EAnimationType::kCharacterOld;
    case 0x7000: return IsNewMonster(n, b) ? EAnimationType::kMonster : EAnimationType::kMonsterOld;
    case 0x8000: return EAnimationType::kMonsterLayered;
    case 0x9000: return EAnimationType::kMonsterLarge;
    case 0xA000: return EAnimationType::kMonsterLarge16;
    case 0xB000: return EAnimationType::kAmbientStatic;
    case 0xC000: return EAnimationType::kAmbient;
    case 0xD000: return EAnimationType::kFlying;
    case 0xE000: return EAnimationType::kMonsterHarlow;
    // Reached only by family 0xF000, as the other fifteen values of the masked bits have cases.
    // Every id therefore gets a type.
    default: return EAnimationType::kMonsterDuskmantle;
    }
}

const char* GetAnimationSection(EAnimationType type) {
    // The strings must stay in enumerator order, and no static_assert guards this list. A new type
    // needs its string at the matching position, because the index is not checked.
    static constexpr const char* kSections[] = {
        "effect",          "monster_quadrant", "multi_new",       "monster_multi", "monster_layered_spell",
        "monster_ankheg",  "town_static",      "character",       "character_old", "monster",
        "monster_old",     "monster_layered",  "monster_large",   "monster_large16", "ambient_static",
        "ambient",         "flying",           "monster_harlow",  "monster_duskmantle",
    };
    return kSections[size_t(type)];
}

CCreatureAnimation* CCreatureAnimation::Create(uint16_t animationId, const uint8_t* colors, int32_t facing,
                                               void* extra, int32_t flag) {
    // The cast to unsigned comes before the remainder, so a negative facing cannot give a negative
    // direction; the makers receive 0 to kDirectionValues - 1.
    const uint16_t direction = uint16_t(uint16_t(facing) % kDirectionValues);
    const EAnimationType type = SelectAnimationType(animationId);
    CCreatureAnimation* animation = nullptr;
    // Only the game-specific type is handed the extra arguments.
    if (type == EAnimationType::kMonsterDuskmantle && g_gameTypeMaker != nullptr) {
        // If this maker answers null the table is not tried as a second chance, since the two
        // branches exclude each other.
        animation = g_gameTypeMaker(animationId, colors, direction, extra, flag);
    } else if (const AnimationTypeMaker maker = g_typeMakers[size_t(type)]; maker != nullptr) {
        animation = maker(animationId, colors, direction);
    }
    // Null means either a type without a maker or a maker that failed, so callers have to check
    // the result.
    if (animation == nullptr) return nullptr;
    // Set here too so that the id is in place before ReadSoundIni runs, even when a registered
    // maker leaves it unset.
    animation->m_nAnimationId = animationId;
    animation->ReadSoundIni();
    return animation;
}
