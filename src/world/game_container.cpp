/*
 * Builds and destroys containers and closes gaps in their slots; the destructor sits here because
 * the header only forward-declares CItemInstance.
 */
#include "world/game_container.h"

#include <algorithm>

#include "rules/item_instance.h"

CGameContainer::CGameContainer() : CGameScriptedObject(ObjectKind::kContainer) {}

CGameContainer::~CGameContainer() = default;

void CGameContainer::CompactItems() {
    m_items.erase(std::remove(m_items.begin(), m_items.end(), nullptr), m_items.end());
}
