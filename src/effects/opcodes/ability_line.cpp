/*
 * Finds the feedback string for a creature and kind and posts it through the world screen, in the
 * creature's name colour. The game, application and world screen are tested before anything is
 * looked up.
 */
#include "effects/opcodes/ability_line.h"

#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "game/vel_game.h"
#include "screens/world/screen_world.h"

namespace {

constexpr uint32_t kAbilityLineColour = 0xBED7D7;
constexpr uint32_t kAbilityLineFlags = 52;

}  // namespace

void ShowAbilityLine(CGameSprite& target, const CTextString& name, int kind) {
    const CVelGame* game = Game();
    if (game == nullptr || g_pVastelHollin == nullptr || g_pVastelHollin->GetEngineWorld() == nullptr) return;
    const int32_t reference = game->GetFeedbackStrref(target.m_scriptName, kind);
    // A negative reference means there is no string, so callers need not check the kind.
    if (reference < 0) return;
    g_pVastelHollin->GetEngineWorld()->AddMessageText(name, FetchString(reference), target.GetNameColour(),
                                                      kAbilityLineColour, -1, 0, 0, 0, kAbilityLineFlags, target.m_id,
                                                      0, 0);
}
