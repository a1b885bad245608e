/*
 * Default behaviour for whatever is placed in an area: entering and leaving a draw layer, giving
 * up the id, and answering orders, clicks and hovering. AddToArea sets area and position at once,
 * the layer node arrives later through SetListNode, and RemoveFromArea undoes all three, so an
 * object changes area by being removed first. The input handlers switch on the game's m_nState and
 * do nothing in states they do not list; those that end a pending action go back to state 0
 * through one shared helper.
 */
#include "world/objects/game_entity.h"

#include "core/app/vastel_hollin.h"
#include "core/settings/options_store.h"
#include "effects/active_effect.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "ui/cursor/vel_cursor.h"
#include "net/multiplayer_network.h"
#include "world/area/game_area.h"
#include "world/objects/scripted/game_scripted_object.h"
#include "world/velmora_game.h"

namespace {

// Leaves a targeting or placement state: the normal state and the default action bar.
void ReturnToNormalState(CVelGame& game) {
    game.SetState(0, 0);
    game.m_actionBar.m_nCurrentState = CVelButtonArray::kDefaultState;
    game.m_actionBar.RefreshState();
}

}  // namespace

CGameEntity::CGameEntity(uint8_t objectType) : m_objectType(objectType) {}

// The derived part is already gone here, so a kind whose own RemoveFromArea does more must call it
// from its own destructor.
CGameEntity::~CGameEntity() { CGameEntity::RemoveFromArea(); }

bool CGameEntity::AddToArea(CGameArea* area, const CPosition& point, int32_t height, uint8_t layer) {
    if (m_pArea != nullptr || m_posLayerNode != nullptr) return false;
    m_pos = point;
    m_posZ = height;
    m_pArea = area;
    m_nDrawLayer = layer;
    // The layer list stores m_id, so the object needs its id before this call. A null area takes
    // the rollback below as well.
    if (area != nullptr && area->AddObjectToLayer(m_id, layer) != nullptr) return true;
    // A layer the area does not keep: the object stays unplaced rather than placed but unlisted.
    m_pArea = nullptr;
    m_pos = CPosition{-1, -1};
    m_posZ = 0;
    return false;
}

void CGameEntity::RemoveFromArea() {
    if (m_pArea == nullptr) return;
    if (m_posLayerNode != nullptr) {
        m_pArea->RemoveObjectFromLayer(m_posLayerNode, m_nDrawLayer, m_id);
        m_posLayerNode = nullptr;
    }
    m_pArea = nullptr;
    m_pos = CPosition{-1, -1};
    m_posZ = 0;
}

// This may end in delete this, so callers must return at once without touching a member. The base
// removal is named explicitly: a kind's override does not run.
void CGameEntity::RemoveAndDelete() {
    CGameEntity::RemoveFromArea();
    if (GetObjectIdTable().Remove(m_id) == CObjectIdTable::kDone) delete this;
}

bool CGameEntity::PermitsSaving(int32_t& refusalText, bool, bool) {
    refusalText = kSavingRefusedText;
    return false;
}

bool CGameEntity::PermitsSavingAlways(int32_t& refusalText, bool, bool) {
    refusalText = -1;
    return true;
}

bool CGameEntity::PassTime(int32_t) {
    RemoveFromArea();
    return false;
}

bool CGameEntity::IsOwnedLocally() const {
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    return network == nullptr || !network->IsSessionActive() || m_ownerPlayerId == network->m_nOwnPlayerId;
}

// Spreads the work over frames by id: with mask 1, even ids update on even counters and odd ids on
// odd ones; mask 0 means every frame.
bool CGameEntity::IsUpdateDue(bool clockRunning, uint32_t frameCounter) {
    return clockRunning && (frameCounter & m_updateMask) == (uint32_t(m_id) & m_updateMask);
}

void CGameEntity::OnGroupOrder(const CPosition& point) {
    CVelGame* game = Game();
    if (game == nullptr) return;
    switch (game->m_nState) {
    case 2:
        game->ForgetLastOrderPoint();
        return;
    case 3:
        game->ForgetLastOrderPoint();
        if (m_pArea != nullptr) {
            // The group goes to where the drag began; the point passed in is not used in this
            // state.
            game->m_selectedGroup.MoveTo(m_pArea->m_ptDragStart, game->m_nFormation, CPosition{-1, -1});
            m_pArea->m_bFormationDrag = 0;
        }
        ReturnToNormalState(*game);
        return;
    case 0:
        if (m_pArea != nullptr) m_pArea->OrderGroupToPoint(point);
        return;
    default:
        return;
    }
}

void CGameEntity::OnClick(const CPosition& point) {
    CVelGame* game = Game();
    if (game == nullptr) return;
    switch (game->m_nState) {
    case 0:
        if (m_pArea != nullptr && m_pArea->m_bFormationDrag) m_pArea->OnGroundClick(point);
        return;
    case 1:
    case 2:
        ReturnToNormalState(*game);
        return;
    default:
        return;
    }
}

void CGameEntity::SetHoverCursor(const CPosition&) {
    CVelGame* game = Game();
    CVelCursor* cursor = velmora::Cursor();
    if (game == nullptr || cursor == nullptr) return;
    constexpr uint8_t kNoPendingKind = 0xFF;
    switch (game->m_nState) {
    case 0:
        cursor->SetCursor(game->m_selectedGroup.GetCount() > 0 ? 4 : 0);
        return;
    case 1:
        // 0xFF stands for no chosen cursor number: this state then shows cursor 20, state 2 the
        // icon resource.
        cursor->SetCursor(game->m_nIconIndex == kNoPendingKind ? 20 : game->m_nIconIndex, false, game->m_nStateValue);
        return;
    case 2:
        if (game->m_nIconIndex == kNoPendingKind)
            cursor->SetIconCursor(game->m_iconResRef, false, -1);
        else
            cursor->SetCursor(game->m_nIconIndex, true, game->m_nStateValue);
        return;
    case 3:
        cursor->SetCursor(16);
        return;
    default:
        return;
    }
}
