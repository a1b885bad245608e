#include "creature/game_sprite.h"
#include "messages/creature/message_move_to_area.h"

void CMessageMoveToArea::Run() {
    CGameSprite* creature = FindCreatureById(m_targetId);
    if (creature == nullptr) return;
    creature->ChangeArea(CTextString(std::string(m_area.View()).c_str()), m_point);
}
