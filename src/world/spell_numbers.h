#pragma once

#include <cstdint>

#include "resources/resource_name.h"

// The resource name of a spell number tsnn (t the type, s the level, nn the number within it):
// "SP", the type's letters ("PR", "WI", "IN", "CL" for 1 to 4) and the number modulo 1000 in
// three digits, so 2104 is "SPWI104"; other numbers give "MARW" and the number modulo 1000.
CResourceName SpellIdToResourceName(int32_t number);
