/*
 * Answers whether a creature fits the identity an effect asks for. The effect's second parameter
 * picks the field, and its first is the value compared, with class and alignment going through
 * tests of their own.
 */
#include "effects/opcodes/effect_identity.h"

#include <cstdint>

#include "creature/game_sprite.h"
#include "effects/active_effect.h"
#include "script/object_specifier.h"

namespace {

bool IdentityAlignmentMatches(uint8_t alignment, int32_t wanted) {
    if (wanted == 0 || alignment == wanted) return true;
    // For alignment 0x12, wanted 2 matches by the low nibble and wanted 0x10 by the high one.
    if (wanted >= 1 && wanted <= 3) return (alignment & 0x0F) == wanted;
    if (wanted == 0x10 || wanted == 0x20 || wanted == 0x30) return (alignment & 0xF0) == wanted;
    return false;
}

}  // namespace

bool EffectIdentityMatches(const CActiveEffect& effect, CGameSprite& target, bool otherKinds) {
    const int32_t wanted = effect.m_body.m_nParam1;
    const CObjectSpecifier who = target.GetObjectSpecifier();
    const auto equal = [&](int32_t value) { return wanted == 0 || value == wanted; };
    switch (effect.m_body.m_nParam2) {
    case 2: return equal(who.m_EA);
    case 3: return equal(who.m_general);
    case 4: return equal(who.m_race);
    case 5: return effect.TargetClassMatches(who);
    case 6: return equal(who.m_specific);
    case 7: return equal(who.m_gender);
    case 8: return IdentityAlignmentMatches(target.GetAlignment(target.m_objectSpecifier), wanted);
    case 9: return equal(int32_t(target.GetStoredValue32()));
    // The wanted value is not consulted here, so even 0 gives the caller's answer.
    default: return otherKinds;
    }
}
