// The area drawn on its own for a save's screenshot.
#include "game/vel_game.h"
#include "media/video/render.h"
#include "screens/world/screen_world.h"
#include "world/area/game_area.h"

void CScreenWorld::RenderAreaForScreenshot(CGameArea* area) {
    if (area == nullptr) {
        const CVelGame* game = Game();
        area = game != nullptr ? game->GetVisibleArea() : nullptr;
    }
    if (area == nullptr) return;
    RenderEnableScissor();
    area->Render();
    RenderDisableScissor();
}
