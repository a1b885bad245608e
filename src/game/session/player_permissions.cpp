#include "game/session/player_permissions.h"

#include "net/multiplayer_network.h"

bool CPlayerPermissions::GetPermission(int number) const {
    if (number < 0 || number >= kPermissionCount) return false;
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    if (network == nullptr || !network->IsSessionActive()) return true;
    return m_permissions[number] != 0;
}

void CPlayerPermissions::SetPermission(int number, bool value) {
    if (number >= 0 && number < kPermissionCount) m_permissions[number] = value ? 1 : 0;
}
