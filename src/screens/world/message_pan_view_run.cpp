#include "messages/display/message_pan_view.h"

#include "core/app/vastel_hollin.h"
#include "game/vel_game.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/objects/resource.h"
#include "screens/world/screen_world.h"
#include "world/area/game_area.h"

namespace {

// The named area as the visible one, loaded when an area file of that name exists; null when it
// cannot be had.
CGameArea* PanViewArea(CVelGame& game, const CResourceName& name) {
    if (CGameArea* loaded = game.GetAreaByResRef(name.GetText())) return loaded;
    if (!dimmResourceExists(name.GetText().c_str(), CAreaFileRef::kType)) return nullptr;
    return game.LoadArea(name, 255, false, false);
}

}  // namespace

void CMessagePanView::Run() {
    CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    if (game == nullptr) return;
    // 1: only a machine that shows another area switches and centres; the others just glide.
    if (m_area.IsSet()) {
        CGameArea* visible = game->GetVisibleArea();
        CGameArea* area = PanViewArea(*game, m_area);
        const int slot = area != nullptr ? game->GetAreaSlotOf(area) : -1;
        if (area != nullptr && area != visible && slot >= 0) {
            if (visible != nullptr) visible->ResetInputState();
            game->SetVisibleArea(uint8_t(slot));
            area->OnActivate();
            CVelmora& view = area->m_cViewport;
            view.SetViewPosition(m_view.x - view.GetViewWidth() / 2, m_view.y - view.GetViewHeight() / 2, true);
        }
    }
    // 2
    CScreenWorld* world = EngineWorld();
    const CGameArea* visible = game->GetVisibleArea();
    if (world == nullptr || visible == nullptr) return;
    const CVelmora& view = visible->m_cViewport;
    world->ScrollViewTo(CPosition{m_scroll.x - view.GetViewWidth() / 2, m_scroll.y - view.GetViewHeight() / 2},
                        int16_t(m_nSpeed));
}
