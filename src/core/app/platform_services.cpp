/*
 * Hands out the registered platform services object, or a disconnected fallback while none is
 * registered.
 */
#include "core/app/platform_services.h"

#include <SDL_log.h>

namespace {
CPlatform* g_pPlatform = nullptr;
}

CPlatform::CPlatform() { SDL_Log("Steam not found"); }

CPlatform::~CPlatform() = default;

void CPlatform::RunCallbacks() {}

// Without the library there are no subscriptions to mark.
void CPlatform::SyncWorkshopItems() {}

bool CPlatform::IsWorkshopSyncDone() const {
    // Connected with no subscribed items, 0 >= 0 also counts as done.
    return !m_bConnected || m_nNextSubscribedItem >= m_nSubscribedItems;
}

CPlatform& PlatformServices() {
    if (g_pPlatform) return *g_pPlatform;
    // Built on the first call that finds nothing registered.
    static CPlatform disconnected;
    return disconnected;
}

void SetPlatformServices(CPlatform* platform) { g_pPlatform = platform; }
