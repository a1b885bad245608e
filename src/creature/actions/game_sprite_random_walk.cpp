// Idle wandering: each call puts one step (a walk to a random open point, or a look around) in
// front of a copy of the action, so the creature wanders until something replaces it.
#include <algorithm>
#include <cstdlib>

#include "core/app/vastel_hollin.h"
#include "animation/creature_animation.h"
#include "core/types/random.h"
#include "creature/actions/sprite_action_services.h"
#include "creature/game_sprite.h"
#include "game/vel_game.h"
#include "screens/world/screen_world.h"
#include "script/object_specifier.h"
#include "world/area/game_area.h"
#include "world/paths/path_grid.h"

namespace random_walk {

constexpr int16_t kActionMoveToPoint = 23;
constexpr int16_t kActionWait = 63;
constexpr int16_t kActionFace = 84;
constexpr int16_t kActionLookAround = 130;
constexpr int16_t kActionRun = 395;
constexpr int16_t kActionRandomRun = 399;
constexpr int16_t kActionCountedWalk = 410;
constexpr int16_t kActionCountedWander = 411;
constexpr int32_t kWalkFromOwnCell = -2;
constexpr int32_t kNothingAcceptedWait = 255;
constexpr int kPasses = 20;
constexpr int kTries = 100;

// The herd bits of the creature flags: the creature keeps near one of its own kind.
constexpr uint32_t kHerdAllegiance = 0x1000000;
constexpr uint32_t kHerdGeneral = 0x2000000;
constexpr uint32_t kHerdRace = 0x4000000;
constexpr uint32_t kHerdClass = 0x8000000;
constexpr uint32_t kHerdSpecific = 0x10000000;
constexpr uint32_t kHerdGender = 0x20000000;
constexpr uint32_t kHerdAlignment = 0x40000000;
constexpr uint32_t kHerdBits = 0x7F000000;

// 410 and 411 count down; false when the count is spent.
bool CountDown(CScriptAction& action) {
    if (action.m_actionID != kActionCountedWalk && action.m_actionID != kActionCountedWander) return true;
    if (action.m_parameter1 < 0) return false;
    --action.m_parameter1;
    return true;
}

}  // namespace random_walk

bool CGameSprite::ChooseRandomWalkPoint(CPosition& out) {
    const CVelmora& view = m_pArea->m_cViewport;
    const CRectangle visible = view.GetVisibleWorldRect();
    int32_t ex = visible.right - visible.left, ey = visible.bottom - visible.top;
    // The actor's movement restriction is the wander radius (0: anywhere).
    const int32_t r = m_moveRestrictDistance;
    if (r > 0) {
        if (2 * r < ex) ex = r;
        if (2 * r < ey) ey = r;
    }
    // The herd's pull: toward the nearest one of the creature's kind, at most half a step.
    CPosition pull{0, 0};
    const uint32_t herd = m_storedStats.m_nFlags & random_walk::kHerdBits;
    if (herd != 0) {
        CObjectSpecifier kind;
        if (herd & random_walk::kHerdAllegiance) kind.m_EA = m_objectSpecifier.m_EA;
        if (herd & random_walk::kHerdGeneral) kind.m_general = m_objectSpecifier.m_general;
        if (herd & random_walk::kHerdRace) kind.m_race = m_objectSpecifier.m_race;
        if (herd & random_walk::kHerdClass) kind.m_class = m_objectSpecifier.m_class;
        if (herd & random_walk::kHerdSpecific) kind.m_specific = m_objectSpecifier.m_specific;
        if (herd & random_walk::kHerdGender) kind.m_gender = m_objectSpecifier.m_gender;
        if (herd & random_walk::kHerdAlignment) kind.m_alignment = GetAlignment(m_objectSpecifier);
        const int32_t id = m_pArea->GetNearestObject(m_id, kind, GetVisualRange(), m_walkTerrain, false, 0, 0);
        if (const CGameEntity* other = id != -1 ? FindObjectById(id) : nullptr) {
            pull.x = std::clamp(other->m_pos.x - m_pos.x, -ex / 2, ex / 2);
            pull.y = std::clamp(other->m_pos.y - m_pos.y, -ey / 2, ey / 2);
        }
    }
    const bool hasCentre = m_lastWalkEnd.x != -1 || m_lastWalkEnd.y != -1;
    const int64_t cx = int64_t(m_pos.x) - m_lastWalkEnd.x, cy = int64_t(m_pos.y) - m_lastWalkEnd.y;
    // The radius itself, not its square, decides when the walk starts from the centre again. A
    // creature that has never ended a walk has no centre ((-1, -1)) and starts from where it is.
    const CPosition base = r > 0 && hasCentre && cx * cx + cy * cy >= r ? m_lastWalkEnd : m_pos;
    const uint8_t space = uint8_t(CCreatureAnimation::GetAnimationSizeValue(m_animation));
    const int32_t width = view.m_nAreaWidth, height = view.m_nAreaHeight;
    for (int pass = 0; pass < random_walk::kPasses; ++pass) {
        int32_t dx = 0, dy = 0;
        for (int attempt = 0; attempt < random_walk::kTries; ++attempt) {
            dx = int32_t((int64_t(EngineRand() & 0x7FFF) * ex) >> 15) - ex / 2;
            dy = int32_t((int64_t(EngineRand() & 0x7FFF) * ey) >> 15) - ey / 2;
            out.x = std::clamp(base.x + dx + pull.x, 0, std::max(0, width - 1));
            out.y = std::clamp(base.y + dy + pull.y, 0, std::max(0, height - 1));
            int16_t used = 0;
            if (m_pArea->m_cSearchMap.GetWeightedCellCost(CPathGrid::CellOfPoint(out), m_walkTerrain, space, false,
                                                          used) != CPathGrid::kImpassable)
                break;
        }
        if (r <= 0 || !hasCentre || int64_t(dx) * dx + int64_t(dy) * dy <= int64_t(r) * r) return true;
    }
    return false;
}

int16_t CGameSprite::RandomWalkAction(CGameEntity*) {
    CScriptAction& action = m_currentAction;
    if (!random_walk::CountDown(action)) return -1;
    if (m_interruptPending) return 1;
    if (m_pArea == nullptr) return -2;
    InsertAction(CScriptAction(action.m_actionID, action.m_parameter1));
    if (action.m_actionID == random_walk::kActionLookAround || RandomBelow(2) == 1) {
        InsertAction(CScriptAction(random_walk::kActionFace, RandomBelow(16)));
        InsertAction(CScriptAction(random_walk::kActionWait, 1 + RandomBelow(10)));
        return -1;
    }
    CPosition point;
    if (!ChooseRandomWalkPoint(point)) {
        InsertAction(CScriptAction(random_walk::kActionWait, random_walk::kNothingAcceptedWait));
        return -2;
    }
    InsertAction(CScriptAction(action.m_actionID == random_walk::kActionRandomRun ? random_walk::kActionRun : random_walk::kActionMoveToPoint, point,
                               random_walk::kWalkFromOwnCell, 0));
    return -1;
}

int16_t CGameSprite::RandomWanderAction(CGameEntity*) {
    CScriptAction& action = m_currentAction;
    if (!random_walk::CountDown(action)) return -1;
    if (m_interruptPending) return 1;
    if (m_pArea == nullptr) return -2;
    const CVelGame* game = Game();
    if (game != nullptr && game->m_nCutsceneCountdown > 0) return -1;
    // The screen's hold carries no count of its own: a set hold always stops the wander.
    if (const CScreenWorld* world = sprite_actions::World(); world != nullptr && world->m_bHold != 0) return -1;
    InsertAction(CScriptAction(action.m_actionID, action.m_parameter1));
    CPosition point;
    ChooseRandomWalkPoint(point);
    InsertAction(CScriptAction(random_walk::kActionMoveToPoint, point, random_walk::kWalkFromOwnCell, 0));
    return -1;
}
