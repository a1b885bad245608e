// The pool of points a character being made may still spend, kept as a game variable.
#include <algorithm>

#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "game/vel_game.h"
#include "resources/names/variable_hash.h"

// The rise over the stored value is capped; a lower request passes unchanged. With all six
// abilities at 10 the allowance is 25 - 10 + 5 = 20 and the limit 20 - 50 + 125 = 95.
void CGameSprite::SetCharacterPoints(int32_t requested) {
    CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    if (game == nullptr || game->m_globalVariables == nullptr) return;
    const CCreatureBaseStats& s = m_storedStats;
    int32_t allowance = 25 - s.m_nSTR;
    if (s.m_nSTR < 18) {
        allowance += 5;
    } else if (s.m_nSTR == 18) {
        // At strength 18 the bonus shrinks as the extra value climbs: 60 gives 25 - 18 + 3 = 10.
        // An unlisted value adds nothing.
        switch (s.m_nSTRExtra) {
        case 0: allowance += 5; break;
        case 30: allowance += 4; break;
        case 60: allowance += 3; break;
        case 90: allowance += 2; break;
        case 99: allowance += 1; break;
        default: break;
        }
    }
    const int32_t limit = allowance - s.m_nINT - s.m_nWIS - s.m_nDEX - s.m_nCON - s.m_nCHR + 125;
    CVariableHash& variables = *game->m_globalVariables;
    const int32_t current = variables.GetInt("CharacterPoints", 0);
    variables.SetInt("CharacterPoints", current + std::min(requested - current, limit));
}
