#include "game/game_options.h"

bool g_bTranslucentShadows = true;
int g_nSpriteMirror = 0;

void CGameOptions::SetDifficulty(int kind) {
    static constexpr int32_t kMultipliers[7] = {-50, -50, -25, 0, 50, 100, 100};
    if (kind >= 1 && kind <= 7) m_nDifficultyMultiplier = kMultipliers[kind - 1];
}
