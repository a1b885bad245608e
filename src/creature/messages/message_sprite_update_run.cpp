/*
 * Brings the local copy of a creature owned elsewhere in line with an update message. Run fills
 * the groups that did not travel from the copy itself, then settles area, position and facing in
 * that order.
 */
#include "messages/creature/message_sprite_update.h"

#include <cctype>
#include <cstdlib>
#include <string>

#include "core/app/vastel_hollin.h"
#include "core/types/byte_reader.h"
#include "core/types/text_string.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "net/multiplayer_network.h"
#include "resources/names/resource_name.h"
#include "world/area/game_area.h"

namespace {

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
    // Equal lengths are required first, so the loop can index both names with one counter.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

}  // namespace

bool CMessageSpriteUpdate::AreaNameMatchesOrNoArea(std::string_view area) const {
    const std::string_view own(m_sArea.c_str(), size_t(m_sArea.GetLength()));
    // A message that carries kNoArea matches whichever area is asked about.
    return own == kNoArea || SameNameIgnoringCase(own, area);
}

void CMessageSpriteUpdate::Run() {
    CGameSprite* creature = FindCreatureById(m_targetId);
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    // A locally owned creature is left alone, so an update cannot overwrite the state its owner
    // decides.
    if (creature == nullptr || game == nullptr || network == nullptr || !network->IsSessionActive() ||
        creature->IsOwnedLocally())
        return;
    // What did not travel stays as the copy has it.
    if ((m_nGroups & kGroupArea) == 0)
        m_sArea = creature->m_pArea != nullptr ? creature->m_pArea->m_resName.GetText() : CTextString(kNoArea);
    // A missing position becomes the present one, which makes the distance below zero and leaves
    // the creature standing.
    if ((m_nGroups & kGroupPosition) == 0) {
        m_nX = creature->m_pos.x;
        m_nY = creature->m_pos.y;
    }
    if ((m_nGroups & kGroupFacing) == 0) m_nFacing = uint16_t(creature->m_nFacing);

    // An area name that finds no loaded area changes nothing but the facing.
    if (m_sArea == kNoArea) {
        creature->RemoveFromArea();
    } else if (CGameArea* area = game->GetAreaByResRef(m_sArea); area != nullptr && area != creature->m_pArea) {
        game->PlaceCreatureNear(*creature, *area, CPosition{m_nX, m_nY});
    } else if (area != nullptr) {
        // Drift of one cell on either axis is tolerated; two cells on one axis place the creature
        // anew.
        const int dx = std::abs(creature->m_pos.x / CPathGrid::kCellWidth - m_nX / CPathGrid::kCellWidth);
        const int dy = std::abs(creature->m_pos.y / CPathGrid::kCellHeight - m_nY / CPathGrid::kCellHeight);
        if (dx >= 2 || dy >= 2) game->PlaceCreatureNear(*creature, *area, CPosition{m_nX, m_nY});
    }
    // The mask keeps the facing within 0 to 15: 17 becomes 1.
    creature->SetDirection(int16_t(m_nFacing & 0xF));
}
