// The least of the sound set's line choice and the wizard book's learning.
#include "core/types/random.h"
#include "creature/game_sprite.h"

int16_t CGameSprite::ChooseRandomVoiceLine(int group) {
    if (group < 0 || group >= 50) return -1;
    int first = 0;
    const int count = GetSoundSetGroup(group, first);
    return int16_t(count > 0 ? first + RandomBelow(count) : first);
}

int32_t CGameSprite::GetSoundSetLineDuration(int16_t) { return 15; }

bool CGameSprite::AddKnownWizardSpell(const CResourceName& spell, int level) { return AddSpellToList(spell, level, 1); }
