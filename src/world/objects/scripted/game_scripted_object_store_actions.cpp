// The store actions of every scripted object: items taken out of a store (a bag's contents are
// one) and added to it, by the game's store operations.
#include <algorithm>

#include "core/app/vastel_hollin.h"
#include "game/vel_game.h"
#include "resources/catalog/resource_catalog.h"
#include "world/objects/scripted/game_scripted_object.h"

namespace {

constexpr int kStoreResourceType = 1014;
constexpr int kItemResourceType = 1005;

bool StoreAndItemExist(const CResourceName& store, const CResourceName& item) {
    return store.IsSet() && item.IsSet() && dimmResourceExists(store.GetText().c_str(), kStoreResourceType) &&
           dimmResourceExists(item.GetText().c_str(), kItemResourceType);
}

}  // namespace

int16_t CGameScriptedObject::RunTakeItemsOutOfStore() {
    const CResourceName store(m_currentAction.m_text1.c_str()), item(m_currentAction.m_text2.c_str());
    CVelGame* game = Game();
    if (game == nullptr || !StoreAndItemExist(store, item)) return -2;
    const int32_t asked = m_currentAction.m_parameter1;
    const uint32_t count = asked > 0 ? uint32_t(asked) : game->CountItemsInStore(store, item, false);
    if (count > 0) game->RemoveItemsFromStore(store, item, count);
    return -1;
}

int16_t CGameScriptedObject::RunAddItemToStore() {
    const CResourceName store(m_currentAction.m_text1.c_str()), item(m_currentAction.m_text2.c_str());
    CVelGame* game = Game();
    if (game == nullptr || m_currentAction.m_parameter1 < 0 || !StoreAndItemExist(store, item)) return -2;
    // The three usage counts are one count here; a store entry's count is 16 bits.
    const uint16_t count = uint16_t(std::min<int32_t>(m_currentAction.m_parameter1, 0xFFFF));
    game->AddItemToStore(store, item, count, uint32_t(m_currentAction.m_parameter2));
    return -1;
}
