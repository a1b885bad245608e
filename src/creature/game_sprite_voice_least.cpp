// The least of the sound set's line choice and the wizard book's learning.
#include "creature/game_sprite.h"

int16_t CGameSprite::ChooseRandomVoiceLine(int group) { return group >= 0 && group < 50 ? int16_t(group) : int16_t(-1); }

int32_t CGameSprite::GetSoundSetLineDuration(int16_t) { return 15; }

bool CGameSprite::AddKnownWizardSpell(const CResourceName& spell, int level) { return AddSpellToList(spell, level, 1); }
