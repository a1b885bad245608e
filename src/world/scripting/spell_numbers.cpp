/*
 * Converts between spell numbers and resource names and adapts a spell's effect to the caster's
 * level. The two name readers differ: one takes the three digits from the name, the other takes
 * the level from its caller and only the last two characters from the name.
 * AdjustSpellEffectForLevel works on one effect at a time and picks its change by spell number,
 * often by opcode as well.
 */
#include "world/scripting/spell_numbers.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <string_view>

#include "core/app/vastel_hollin.h"
#include "core/types/random.h"
#include "creature/game_sprite.h"
#include "effects/active_effect.h"

#include "game/vel_game.h"
#include "resources/names/resource_helpers.h"
#include "resources/names/variable_hash.h"
#include "rules/creature_stats.h"

// Types outside 1 to 4 take the MARW form, which keeps the index into kTypes within 0 to 3: 3205
// gives "SPIN205", 5104 gives "MARW104".
CResourceName SpellIdToResourceName(int32_t number) {
    static constexpr const char* kTypes[] = {"PR", "WI", "IN", "CL"};
    const int32_t type = number / 1000;
    const int32_t rest = number % 1000;
    char name[16];
    if (type >= 1 && type <= 4)
        std::snprintf(name, sizeof name, "SP%s%03d", kTypes[type - 1], int(rest));
    else
        std::snprintf(name, sizeof name, "MARW%03d", int(rest));
    return CResourceName(name);
}

// Not an inverse of SpellIdToResourceName for type 4: 4103 becomes "SPCL103", which reads back as
// 3103.
int32_t SpellResourceNameToNumber(const CResourceName& name) {
    const std::string_view text = name.View();
    const char kind = text.size() > 2 ? text[2] : '\0';
    int32_t number = kind == 'P' || kind == 'p' ? 1000 : kind == 'W' || kind == 'w' ? 2000 : 3000;
    // Only digits count: a name that has none there adds 0.
    int32_t digits = 0;
    // Stops at the first character that is no digit, so "SPWI1A2" gives 2001.
    for (size_t i = 4; i < 7 && i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        digits = digits * 10 + (text[i] - '0');
    return number + digits;
}

// The level digit in the name is ignored: "SPWI304" gives 2304 at level 3 but 2504 at level 5.
int32_t SpellResourceNameToId(const CResourceName& name, int32_t level) {
    std::string text(name.View());
    for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
    int32_t type = 4000;
    if (text.size() >= 4 && text.compare(0, 2, "SP") == 0) {
        const std::string_view letters = std::string_view(text).substr(2, 2);
        type = letters == "PR" ? 1000 : letters == "WI" ? 2000 : letters == "IN" ? 3000 : 4000;
    }
    int number = 0;
    if (text.size() >= 2 && std::sscanf(text.c_str() + text.size() - 2, "%d", &number) != 1) number = 0;
    return type + level * 100 + number;
}

namespace {

void SetDuration(CActiveEffect& effect, int32_t ticks) {
    effect.m_body.m_nDuration = ticks;
    effect.m_nInitialDuration = ticks;
}

}  // namespace

void AdjustSpellEffectForLevel(CActiveEffect& effect, int32_t level, int32_t spellNumber) {
    // The level is cut to 16 bits before any arithmetic.
    const int32_t l = int16_t(level);
    CEffectBody& body = effect.m_body;
    CGameSprite* caster = FindCreatureById(effect.m_nSourceId);
    switch (spellNumber) {
    // Level 5 gives 175 ticks; the cap of 300 is reached at level 10.
    case 1104: SetDuration(effect, std::min((l + 2) * 25, 300)); break;
    case 2104: SetDuration(effect, (l + 1) * 5); body.m_nSpecial = 15; break;
    case 2114: {
        // Set before the opcode test, so an effect with opcode 8 gets it too but keeps its
        // duration.
        body.m_nSpecial = 15;
        if (body.m_nOpcode == 8) break;
        // Without a caster the addition is an evenly spread 0 to 15; at level 3 that makes 20 to
        // 35 ticks.
        const int r = caster != nullptr ? RandomBiasedIndex(16, caster->m_tempStats->GetStat(32)) : EngineRand() % 16;
        SetDuration(effect, (l + 1) * 5 + r);
        break;
    }
    case 2214: SetDuration(effect, l * 5); body.m_nSpecial = 15; break;
    case 2216: SetDuration(effect, (l + 3) * 5); body.m_nSpecial = 15; break;
    case 2308: {
        // A value 0-14 fixed for each caster.
        const int32_t k = int32_t(uint32_t(effect.m_nSourceId) % 15);
        if (body.m_nOpcode == 353 || body.m_nOpcode == 356) break;
        // Opcodes 373 and 174 share 27 + k, so both effects of one caster carry the same number;
        // source id 32 has k = 2 and gets 29.
        if (body.m_nOpcode == 373) { SetDuration(effect, 5); body.m_nSpecial = 27 + k; }
        else if (body.m_nOpcode == 174) { SetDuration(effect, 1); body.m_nSpecial = 27 + k; }
        else { SetDuration(effect, l * 5); body.m_nSpecial = 160; }
        break;
    }
    case 2311:
        SetDuration(effect, l * 5);
        // Only the running duration becomes 25; m_nInitialDuration keeps l * 5.
        if (body.m_nOpcode == 301) body.m_nDuration = 25;
        else body.m_nSpecial = 25;
        break;
    case 2401:
        if (body.m_nOpcode == 39) { SetDuration(effect, 10); body.m_nSpecial = 100; }
        break;
    case 2402: SetDuration(effect, l + 10); body.m_nSpecial = 25; break;
    case 3101: {
        if (body.m_nOpcode == 45) break;
        SetDuration(effect, l * 10);
        CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
        CVariableHash* globals = game != nullptr ? game->m_globalVariables.get() : nullptr;
        if (globals == nullptr) break;
        constexpr const char* kTaunt = "Vorlan_Taunt";
        if (globals->Find(kTaunt) == nullptr) {
            CVariableRecord record;
            std::snprintf(record.m_name, sizeof record.m_name, "%s", kTaunt);
            globals->Add(record);
        }
        // A variable value of 3 gives a save bonus of -3.
        body.m_nSaveBonus = -globals->GetInt(kTaunt, 0);
        break;
    }
    default: break;
    }
}
