#pragma once

#include <cstdint>

#include "resources/names/resource_name.h"

// The resource name of a spell number tsnn (t the type, s the level, nn the number within it):
// "SP", the type's letters ("PR", "WI", "IN", "CL" for 1 to 4) and the number modulo 1000 in
// three digits, so 2104 is "SPWI104"; other numbers give "MARW" and the number modulo 1000.
CResourceName SpellIdToResourceName(int32_t number);

class CActiveEffect;

// The number of a spell resource name: 1000 when its third letter is 'P', 2000 for 'W', else
// 3000, plus the number of the three characters from the fifth ("SPWI112" gives 2112).
int32_t SpellResourceNameToNumber(const CResourceName& name);
// The number a cast raises its triggers with: "SP" names give 1000 for "PR", 2000 for "WI", 3000
// for "IN" and 4000 for any other letters, other names 4000; plus level x 100 and the number of
// the name's last two characters (0 when they are none), read after upper-casing.
int32_t SpellResourceNameToId(const CResourceName& name, int32_t level);
// The changes the listed spell numbers make to one of their effects by caster level; other
// numbers leave it as it is.
void AdjustSpellEffectForLevel(CActiveEffect& effect, int32_t level, int32_t spellNumber);
