#pragma once

class CActiveEffect;
class CGameSprite;

// The identity test that the hold-by-kind, the kill-by-kind and the helplessness-by-kind effects
// share: the effect's first parameter is the value, its second the kind. 2 EA, 3 General, 4 Race,
// 5 class (the effect's TargetClassMatches: dual and multiple classes count), 6 Specific,
// 7 Gender, 8 alignment (the whole byte, or its low nibble for 1-3 and its high one for
// 0x10-0x30), 9 the kit's stored 32-bit value. A value of 0 matches every kind; what any other
// kind answers is the caller's.
bool EffectIdentityMatches(const CActiveEffect& effect, CGameSprite& target, bool otherKinds);
