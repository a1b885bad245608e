#include "game/game_options.h"

bool g_bTranslucentShadows = true;
int g_nSpriteMirror = 0;
