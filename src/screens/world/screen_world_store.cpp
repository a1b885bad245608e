// The world screen's side of opening a store, as far as conversations need it.
#include "platform/engine_log.h"
#include "rules/shop.h"
#include "screens/world/screen_world.h"
#include "script/object_specifier.h"

void CScreenWorld::StartStore(const CObjectSpecifier&, const CObjectSpecifier&, const CResourceName& store, int32_t,
                              int32_t, int32_t) {
    if (!store.IsSet()) return;
    m_pRequestedStore = std::make_unique<CShop>();
    m_pRequestedStore->LoadFromResource(store);
    m_requestedStoreName = store;
    EngineLog("store %s demanded", store.GetText().c_str());
}
