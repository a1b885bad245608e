// The least the character import needs of the level-up's item strip.
#include "creature/game_sprite.h"
#include "game/previous_game_import.h"
#include "game/vel_game.h"
#include "core/app/vastel_hollin.h"
#include "screens/create_char/screen_create_char.h"
#include "screens/create_char/screen_create_party.h"

void CScreenCreateChar::StripItemsAndGold(CGameSprite& creature) { creature.m_storedStats.m_nGold = 0; }
