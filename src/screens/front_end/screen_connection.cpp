#include "screens/front_end/screen_connection.h"

#include <SDL_log.h>

CScreenConnection::CScreenConnection() { InitDefaultKeyBindings(m_keyTable.m_keys); }

CScreenConnection::~CScreenConnection() = default;

void CScreenConnection::BeginWaiting() {
    static bool logged = false;
    if (logged) return;
    logged = true;
    SDL_Log("CScreenConnection::BeginWaiting does nothing yet: the network sessions are not available");
}
