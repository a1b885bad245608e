/*
 * Builds a spell's resource name by splitting the number at its thousands.
 */
#include "world/spell_numbers.h"

#include <cstdio>

CResourceName SpellIdToResourceName(int32_t number) {
    static constexpr const char* kTypes[] = {"PR", "WI", "IN", "CL"};
    const int32_t type = number / 1000;
    const int32_t rest = number % 1000;
    char name[16];
    // Type 5 has no letters, so 5104 becomes MARW104.
    if (type >= 1 && type <= 4)
        std::snprintf(name, sizeof name, "SP%s%03d", kTypes[type - 1], int(rest));
    else
        std::snprintf(name, sizeof name, "MARW%03d", int(rest));
    return CResourceName(name);
}
