/*
 * Decides whether a player holds a permission: arena mode answers first, then the lack of a
 * session, and only then the stored byte.
 */
#include "game/session/player_permissions.h"

#include "core/app/vastel_hollin.h"
#include "game/vel_game.h"
#include "net/multiplayer_network.h"

bool CPlayerPermissions::GetPermission(int number) const {
    if (number < 0 || number >= kPermissionCount) return false;
    // In the arena nobody sees the details of another player's characters, the host included.
    const CVelGame* game = Game();
    // Tested before the session, so number 3 is refused in arena mode even when no session is
    // active.
    if (game != nullptr && game->m_bArenaMode != 0) return number != 3;
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    if (network == nullptr || !network->IsSessionActive()) return true;
    return m_permissions[number] != 0;
}

void CPlayerPermissions::SetPermission(int number, bool value) {
    if (number >= 0 && number < kPermissionCount) m_permissions[number] = value ? 1 : 0;
}
