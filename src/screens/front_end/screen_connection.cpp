/*
 * Binds the default keys on construction, shows the provider failure as an info popup, and answers
 * a request to wait with a log line, once per run because its flag is static.
 */
#include "screens/front_end/screen_connection.h"

#include <SDL_log.h>

#include "ui/menus/menu_stack.h"

namespace {

constexpr int32_t kProviderFailure = 0xF00366;

}  // namespace

CScreenConnection::CScreenConnection() { InitDefaultKeyBindings(m_keyTable.m_keys); }

CScreenConnection::~CScreenConnection() = default;

void CScreenConnection::BeginWaiting() {
    static bool logged = false;
    if (logged) return;
    logged = true;
    SDL_Log("CScreenConnection::BeginWaiting does nothing yet: the network sessions are not available");
}

void CScreenConnection::ShowProviderError() { UIShowInfoPopup(kProviderFailure); }
