// What a conversation asks of a creature.
#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "game/vel_game.h"
#include "media/image/bitmap_image.h"

namespace {

// Checks that a sound set line exists and names a resource, reads a name colour from the master
// palette, and moves a creature together with its search map footprint.
constexpr uint32_t kWhite = 0xFFFFFF;
// The colour of the creature's major colour range names it.
constexpr int kNameColourRange = 2;

}  // namespace

bool CGameSprite::GetSoundSetGroup(int line) const {
    return line >= 0 && line < m_nSoundSetCount && m_soundSet && m_soundSet[line].m_sound.GetResourceName().IsSet();
}

uint32_t CGameSprite::GetNameColour() const {
    CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    if (game == nullptr || !game->m_masterPalette) return kWhite;
    int width = 0;
    int height = 0;
    if (!game->m_masterPalette->GetSize(width, height)) return kWhite;
    uint32_t colour = kWhite;
    // The colour index picks the row and the middle column gives the shade: a palette 12 wide is
    // read at x 6.
    if (!game->m_masterPalette->GetPixelColor(colour, width / 2, m_colors[kNameColourRange])) return kWhite;
    return colour & 0xFFFFFF;
}

void CGameSprite::JumpToPosition(const CPosition& point) {
    const bool marked = m_bFootprintSet != 0;
    const int32_t size = m_footprintSize;
    // Clear while m_pos is still the old place, then set again only if a footprint was set before.
    ClearSearchMapFootprint(size);
    m_pos = point;
    if (marked) SetSearchMapFootprint(size);
}
