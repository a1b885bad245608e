// Placing a creature at a point, travelling to another area with the loading display, and moving
// single creatures between areas by message or through the game's transfer queues.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "animation/creature_animation.h"
#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "core/types/random.h"
#include "creature/actions/sprite_action_services.h"
#include "creature/game_sprite.h"
#include "creature/movement/sprite_travel.h"
#include "game/vel_game.h"
#include "messages/creature/message_action_queue.h"
#include "messages/creature/message_move_to_area.h"
#include "messages/creature/message_sprite_state.h"
#include "messages/creature/message_sprite_update.h"
#include "messages/message_router.h"
#include "messages/session/multiplayer_messages.h"
#include "net/multiplayer_network.h"
#include "resources/names/variable_hash.h"
#include "rules/creature_stats.h"
#include "rules/rule_book.h"
#include "screens/panels/screen_map.h"
#include "screens/world/screen_world.h"
#include "world/area/area_transfer_queue.h"
#include "world/area/game_area.h"
#include "world/objects/game_trigger.h"
#include "world/paths/path_grid.h"

namespace {

using sprite_actions::SessionActive;
using namespace sprite_travel;

// A creature with this stat above or below zero keeps the cell it was given, without a search for
// an open one.
constexpr int32_t kStatIgnoresSearchMap = 75;
constexpr uint32_t kWalkSilentState = 0x1000;
// Lets a creature that is in no area enter one through MoveToArea. Without this flag the caller
// has to pass arriveOnly.
constexpr uint32_t kRecordArrivesFromNowhere = 0x4000;
// The action a leader sends to its familiars, so that each of them makes the journey by itself.
constexpr int16_t kActionTravelToArea = 110;
constexpr int32_t kRegionSearchReach = 5120;
// The Part's move scale is the animation's pixels per step; 16 stands for one cell of walking.
constexpr int32_t kCellWidth = CPathGrid::kCellWidth;
constexpr int32_t kCellHeight = CPathGrid::kCellHeight;

// True for every creature outside a session, so a single game takes the same branches as the
// owner's machine.
bool OwnedHere(const CGameSprite& creature) { return !SessionActive() || creature.IsOwnedLocally(); }

// Resource names are compared in capitals and cut to the length a name can hold. The cast to
// unsigned char is needed because toupper is undefined for negative values other than EOF.
std::string UpperName(const CTextString& name) {
    std::string upper(name.c_str(), size_t(name.GetLength()));
    if (upper.size() > CResourceName::kLength) upper.resize(CResourceName::kLength);
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

bool Lies(const CGameSprite& creature) {
    CCreatureAnimation* animation = creature.m_animation.m_pAnimation.get();
    return creature.IsDead() && animation != nullptr && animation->CanLieDown();
}

// The area-request state that a travel clears before it loads, and the world screen back in
// front of the area map in a session.
void PrepareSessionLoad() {
    if (g_pVastelHollin == nullptr) return;
    g_pVastelHollin->GetMultiplayerMessages().ClearAreaRequestState();
    if (!SessionActive()) return;
    CVastelHollin* app = g_pVastelHollin;
    if (app->GetEngineMap() != nullptr && app->GetActiveEngine() == app->GetEngineMap() && app->GetEngineWorld() != nullptr)
        app->SelectEngine(app->GetEngineWorld());
}

// The entry copies everything the later arrival needs, so the creature may leave its area straight
// afterwards. It is handed to the queue as a raw pointer and not deleted here.
void AddToQueue(CAreaTransferQueue& queue, const CGameSprite& creature, const std::string& area, const CPosition& point,
                int32_t facing, int32_t delay, const CPosition& from) {
    auto* entry = new CAreaTransferEntry;
    entry->m_nCreatureId = creature.m_id;
    entry->m_area = CResourceName(area);
    entry->m_destination = point;
    entry->m_from = from;
    entry->m_nFacing = uint8_t(facing);
    entry->m_nDelay = delay;
    queue.Add(entry);
}

}  // namespace

// ---- placing ----

int16_t CGameSprite::JumpToPosition(int32_t x, int32_t y, int32_t sendUpdate, int32_t keepWalking,
                                    int32_t clearDisplacement) {
    // 1
    const CPosition requestedCell{x / kCellWidth, y / kCellHeight};
    // Only a creature that is in an area can jump. The requested cell is worked out before the
    // clamping below, so a point outside the area later counts as a changed cell.
    if (m_pArea == nullptr) return -2;
    CGameArea* area = m_pArea;
    CVelGame* game = Game();
    // 2
    const CVelmora& view = area->m_cViewport;
    // Keeps the point inside the area: with a width of 1000, an x of 1200 becomes 999. An area
    // without a size is left unclamped.
    if (view.m_nAreaWidth > 0) x = std::clamp(x, 0, view.m_nAreaWidth - 1);
    if (view.m_nAreaHeight > 0) y = std::clamp(y, 0, view.m_nAreaHeight - 1);
    CPosition cell{x / kCellWidth, y / kCellHeight};
    // The owner's machine stops the path through a message, which can reach the other machines;
    // elsewhere only the local path is cleared.
    const auto stopPath = [&](bool ownerStops) {
        if (!HasPath()) return;
        if (ownerStops)
            SendToRouter(new CMessageStopAction(m_id, m_id), true);
        else
            ClearPath();
    };
    // 3
    if (keepWalking == 0) {
        CancelPathSearch();
        stopPath(!(SessionActive() && !IsOwnedLocally()));
    }
    // 4
    const int32_t space = CCreatureAnimation::GetAnimationSizeValue(m_animation);
    const bool onMap = m_bFootprintSet != 0;
    // The creature's own footprint has to come off first, while m_pos is still the old place, or
    // the search below would find the creature in its own way. It is set again after the move, and
    // only if it was there before.
    if (onMap) ClearSearchMapFootprint(space);
    // 5: a jump to where it stands changes only the bookkeeping, whatever else now marks its cell.
    if (GetActiveStats().GetStat(kStatIgnoresSearchMap) == 0 && !m_pos.EqualsXY(x, y))
        area->m_cSearchMap.GetNearestOpenCell(cell, cell, GetTerrainTable(), uint8_t(space), -1);
    // 6
    const CPosition point = SamePoint(cell, requestedCell) ? CPosition{x, y} : CPosition{cell.x * kCellWidth, cell.y * kCellHeight};
    // True when the search or the clamping changed the cell, or when the position changes. Only
    // the redraw of the area map at the end depends on it.
    const bool moved = !(SamePoint(cell, requestedCell)) || !SamePoint(point, m_pos);
    // A walking creature keeps its path if the jump ends where it already stands. Only a real
    // change of place stops the path or drops a pending displacement.
    if (!SamePoint(point, m_pos)) {
        if (keepWalking != 0) stopPath(IsOwnedLocally());
        if (clearDisplacement != 0 && m_relocateCountdown != 0) {
            m_relocateCountdown = 0;
            m_relocateCell[0] = m_relocateCell[1] = -1;
        }
    }
    // 7
    const CPosition from = m_pos;
    m_pos = point;
    // The fixed-point position has to follow m_pos. Here x is scaled by 1024, so 100 becomes
    // 102400, while y goes through its own conversion.
    m_fixedPos[0] = point.x * 1024;
    m_fixedPos[1] = FixedSquareY(point.y);
    // 8
    if (onMap) SetSearchMapFootprint(space);
    // 9
    if (area->m_cSightMap.IsViewer(m_id)) {
        // The sight circle must be taken away where it was put down, which is the stored viewer
        // position. A negative x there means none is stored, and the place before the jump is
        // used.
        const CPosition viewer = m_viewerPos[0] >= 0 ? CPosition{m_viewerPos[0], m_viewerPos[1]} : from;
        area->m_cSightMap.MoveViewer(viewer, m_pos, m_id, GetSightTerrainTable(), m_visualRangeFactor, false);
        // RemoveFromArea later uses this stored position to remove the circle, so it has to match
        // the one just placed.
        m_viewerPos[0] = m_pos.x;
        m_viewerPos[1] = m_pos.y;
    }
    // 10: the footsteps take the new cell's terrain, or fall quiet.
    const bool silent = (GetActiveStats().m_dwStateFlags & kWalkSilentState) != 0 || !MayPlayWalkSounds() ||
                        m_sequence == 1 || m_sequence == 5 || m_sequence == 9 || m_sequence == 10;
    if (silent) {
        m_sndEffects[0].Stop();
        m_sndEffects[1].Stop();
    } else {
        ResetWalkSound();
    }
    // 11
    if (sendUpdate != 0 && OwnedHere(*this)) {
        // The update carries the new state to the other machines, so the mark for a pending change
        // is cleared with it.
        SendToRouter(new CMessageSpriteUpdate(*this, m_id, m_id));
        m_bStateChanged = 0;
    }
    // 12: the area map redraws its members' marks.
    if (moved && game != nullptr && game->GetPortraitSlotOfId(m_id) != -1 && g_pVastelHollin != nullptr &&
        g_pVastelHollin->GetEngineMap() != nullptr && g_pVastelHollin->GetActiveEngine() == g_pVastelHollin->GetEngineMap() &&
        (game->m_options.m_bPausingMap == 0 || !SessionActive())) {
        // Sets one bit for each member, not just for the one that jumped: a party of three sets
        // bits 0 to 2, the value 7.
        for (int i = 0; i < game->GetPartyCount(); ++i) game->m_nMapMovedMembers |= 1u << i;
    }
    return -1;
}

// Used for a creature that is in no area, either because it never was or because the caller has
// removed it first. A null area leaves everything unchanged.
void CGameSprite::EnterArea(CGameArea* area, const CPosition& point, int16_t facing) {
    if (area == nullptr) return;
    CPosition cell = CPathGrid::CellOfPoint(point);
    const int32_t space = CCreatureAnimation::GetAnimationSizeValue(m_animation);
    if (GetActiveStats().GetStat(kStatIgnoresSearchMap) == 0)
        area->m_cSearchMap.GetNearestOpenCell(cell, cell, GetTerrainTable(), uint8_t(space), facing);
    const CPosition centre = CellCentre(cell);
    // A dead creature whose animation can lie down is added as a lying one. The direction is set
    // after that, and the update goes out last so that it carries both.
    AddToArea(area, centre, 0, Lies(*this) ? 1 : 0);
    SetDirection(facing);
    if ((m_pos.DiffersXY(-1, -1) || m_pArea != nullptr) && OwnedHere(*this))
        SendToRouter(new CMessageSpriteUpdate(*this, m_id, m_id));
    // Enters the creature's id in the area's name table under its script name; a creature without
    // a name gets no entry.
    if (m_scriptName.GetLength() > 0)
        area->m_cObjectNames.SetInt(std::string_view(m_scriptName.c_str(), size_t(m_scriptName.GetLength())), m_id);
    m_savedPos[0] = m_pos.x;
    m_savedPos[1] = m_pos.y;
}

// ---- travelling with the loading display ----

int16_t CGameSprite::TravelToArea(const CTextString& areaName, int32_t x, int32_t y, int16_t facing,
                                  const CTextString& loadingScreen, int32_t noHandshake) {
    // 1
    if (areaName.IsEmpty()) return -2;
    CVelGame* game = Game();
    if (game == nullptr) return -2;
    // The capital form is used for every comparison, request and load below, so the case in which
    // a script wrote the name doesn't matter.
    const std::string target = UpperName(areaName);
    const CTextString targetText(target.c_str());
    // 2
    if (OwnedHere(*this) && game->GetLeaderId() == m_id) {
        // Only the leader, on its owner's machine, passes the travel on. A familiar that runs the
        // action isn't the leader and so doesn't send it round again. Loading screen and handshake
        // choice go along in the second text and second parameter.
        for (CPointerList::Position p = game->m_lstFamiliars.GetHeadPosition(); p != nullptr;) {
            const int32_t familiar = int32_t(reinterpret_cast<intptr_t>(game->m_lstFamiliars.GetNext(p)));
            CScriptAction follow(kActionTravelToArea, targetText, x, y, facing);
            follow.m_text2 = loadingScreen;
            follow.m_parameter2 = noHandshake;
            SendToRouter(new CMessageInsertAction(follow, m_id, familiar));
        }
    }
    // 3
    if (m_pArea != nullptr && m_pArea->m_resName == CResourceName(target)) {
        // A travel within the same area is just a jump, so nothing is loaded or stored and the
        // creature needn't be global.
        const int16_t result = JumpToPosition(x, y, 1, 0, 1);
        if (g_nEngineMode == 3 && !m_pArea->m_cSightMap.IsViewer(m_id)) SendToRouter(new CMessageSetSightViewer(1, m_id, m_id));
        return result;
    }
    // 4
    CGameArea* old = m_pArea;
    if (g_nEngineMode == 3 && old != nullptr && !(old->m_resName == CResourceName(target)) &&
        sprite_actions::World() != nullptr && sprite_actions::World()->m_bAreaExitFlag != 0)
        old->m_bExitFlag = 1;
    // 5
    if (m_bGlobal == 0) return -2;
    // 6
    const bool handshake = noHandshake == 0 && SessionActive();
    CGameArea* loaded = game->GetAreaByResRef(targetText);
    const bool owned = OwnedHere(*this);
    // 7
    if (m_bTransferPending != 0) {
        // Follows answer 1 to the request below. This method then does no placing of its own: it
        // returns 0 until the destination is loaded, clears the mark and ends with -1.
        if (loaded == nullptr) return 0;
        m_bTransferPending = 0;
        return -1;
    }
    // 8
    if (handshake && loaded == nullptr) {
        // Answer 0 fails. Answer 1 sets the mark that the next pass checks first, while 2 and 4
        // just wait and ask again. Any other answer lets this machine load the area itself.
        const int answer = g_pVastelHollin->GetMultiplayerMessages().RequestAreaTransfer(m_id, x, y, facing, targetText,
                                                                                         loadingScreen);
        if (answer == 0) return -2;
        if (answer == 1) {
            m_bTransferPending = 1;
            return 0;
        }
        if (answer == 2 || answer == 4) return 0;
    }
    // 9
    if (loaded != nullptr && owned && loaded->m_bLoaded == 0) return 0;
    // 10
    PrepareSessionLoad();
    CVelGame::SetSoundArea(nullptr);
    CVelGame::SetWeatherSounds(true);
    // 11
    int variant = kBuiltInLoadingScreens;
    // A named screen leaves the variant at kBuiltInLoadingScreens, one past the random range of 0
    // to kBuiltInLoadingScreens - 1, so the two cases can't be confused.
    if (!loadingScreen.IsEmpty())
        game->m_loadingScreenName = CResourceName(UpperName(loadingScreen));
    else
        variant = EngineRand() % kBuiltInLoadingScreens;
    game->m_nAreaVariant = uint8_t(variant);
    // 12
    CLoadingDisplay display;
    if (loaded == nullptr) display.Open(kLoadTotal);
    // 13
    const int32_t id = m_id;
    CGameArea* destination = game->LoadArea(CResourceName(target), variant, false, loaded == nullptr);
    // The load may have replaced or removed this creature. The lookup uses the id copied before
    // it, and on failure no field is touched any more.
    if (FindCreatureById(id) != this || destination == nullptr) {
        display.Close(false);
        return -2;
    }
    // 14
    m_bTravelled = 0;
    // The battle timer and hold move along with the traveller, so a change of area doesn't end or
    // restart them.
    if (old != nullptr) {
        destination->m_nBattleTimer = old->m_nBattleTimer;
        destination->m_nBattleHold = old->m_nBattleHold;
    }
    // 15
    if (old != nullptr && (!SessionActive() || IsApplicationSessionHost()) && (old->m_nFlagsByte & 1) == 0 &&
        old->m_bStoredAsResource == 0) {
        if (!display.IsOpen()) display.Open(kStoreTotal);
        // Storing comes before the creature is taken out. The flag keeps the area from being
        // stored twice, and the time is noted only when storing worked.
        if (old->StoreAsResource() != 0) {
            old->m_bStoredAsResource = 1;
            old->m_nStoredTime = game->m_worldTimer.m_gameTime;
        }
    }
    // 16
    game->m_bPartyTransferring = 1;
    const CPosition point{x, y};
    // A creature that was in no area isn't placed by this method. The leaving flag is 0 only while
    // the placing runs and goes back to 1 straight after it.
    if (old != nullptr) {
        m_bLeavingArea = 0;
        game->PlaceCreatureNear(*this, *destination, point);
        m_bLeavingArea = 1;
        m_bTravelled = 1;
    }
    // 17
    game->m_bPartyTransferring = 0;
    SetDirection(facing);
    game->m_worldMap.SetAreaRevealed(0, destination->m_resName, true);
    // 18
    CGameArea* visible = game->GetVisibleArea();
    // If the creature arrived in an area that isn't on screen, that area's view is prepared while
    // hidden, before the switch below shows it. The visible view is moved only when the creature
    // stayed in its area.
    if (m_pArea != nullptr && m_pArea != visible) {
        CVelGame::CentreHiddenView(*m_pArea, m_pos);
        if (IsOwnedLocally()) game->ValidateSelectedGroup();
    } else if (m_pArea != nullptr && old == m_pArea) {
        CVelGame::CentreView(*m_pArea, m_pos);
    }
    // 19
    sprite_travel::SwitchToCharacterArea(*game, *this);
    game->UpdateActionBarForSelection();
    // 20
    if ((m_pos.DiffersXY(-1, -1) || m_pArea != nullptr) && IsOwnedLocally())
        SendToRouter(new CMessageSpriteUpdate(*this, m_id, m_id));
    // 21
    display.Close(true);
    // 22
    CVelGame::SetSoundArea(game->GetVisibleArea());
    CVelGame::SetWeatherSounds(false);
    return -1;
}

namespace {

// What actions 110 and 350 do first: a party member leaving "ZE4000" clears the world screen's
// flag of it, and a travel within the area scrolls the view to the point.
void BeginTravelAction(const CGameSprite& creature, bool member, const CScriptAction& action) {
    const CResourceName target(UpperName(action.m_text1));
    CGameArea* area = creature.m_pArea;
    if (member && area != nullptr && area->m_resName == CResourceName("ZE4000") && !(target == CResourceName("ZE4000")))
        if (CScreenWorld* world = sprite_actions::World()) world->m_bZE4000Flag = 0;
    if (area != nullptr && area->m_resName == target) {
        CVelmora& view = area->m_cViewport;
        // The scroll target is the view's top left corner, so half the view is taken off to centre
        // the point: x 1000 with a view 800 wide gives 600.
        view.ScrollTowards(action.m_point.x - view.GetViewWidth() / 2, action.m_point.y - view.GetViewHeight() / 2, -1);
    }
}

}  // namespace

// Action 110. The work is done by TravelToArea, whose 0 brings the action back on a later pass, so
// the steps before it must bear being repeated.
int16_t CGameSprite::TravelToAreaAction(CGameEntity*) {
    CVelGame* game = Game();
    const CScriptAction& action = m_currentAction;
    const bool member = game != nullptr && game->GetPortraitSlotOfId(m_id) != -1;
    if (member) {
        const CRuleBook& rules = game->GetRuleBook();
        const CTextString file = rules.GetJoinDialogFile(m_scriptName);
        // A table default as the join dialogue means the member has none of its own, and "MULTIG"
        // is used instead.
        SetDialogName(file == rules.m_tabPDIALOG.GetDefault() ? CResourceName("MULTIG") : CResourceName(file));
    }
    BeginTravelAction(*this, member, action);
    return TravelToArea(action.m_text1, action.m_point.x, action.m_point.y, int16_t(action.m_parameter1), action.m_text2,
                        action.m_parameter2);
}

// Reads the arrival point from the rule table instead of the action, shifts it by the member's
// place in the formation and leaves the rest to TravelToArea.
int16_t CGameSprite::TravelToEntryAction(CGameEntity*) {
    CVelGame* game = Game();
    if (game == nullptr) return -2;
    const CScriptAction& action = m_currentAction;
    BeginTravelAction(*this, game->GetPortraitSlotOfId(m_id) != -1, action);
    // 2: "x.y", each side read as a decimal number.
    const CTextString cellText = game->GetRuleBook().m_tabEntries.GetAt(action.m_text2, action.m_text1);
    const std::string text(cellText.c_str(), size_t(cellText.GetLength()));
    int32_t x = 0, y = 0;
    const size_t dot = text.find('.');
    // "1250.800" gives x 1250 and y 800. Without a dot the whole text is read as x, and a side
    // that holds no number stays 0.
    std::sscanf(text.substr(0, dot).c_str(), "%d", &x);
    if (dot != std::string::npos) std::sscanf(text.substr(dot + 1).c_str(), "%d", &y);
    // 3
    const int16_t formation = SessionActive() ? kSessionFormation : game->m_nFormation;
    // Half a turn is added to the facing, so 0 gives 180 degrees and 12 gives 90.
    const int32_t angle = ((action.m_parameter1 + 8) * 360 / 16) % 360;
    const std::vector<CPosition> offsets = game->m_selectedGroup.GetFormationPoints(formation, angle, true);
    // A creature outside the party has slot -1 and uses the first offset.
    const int slot = std::max(0, game->GetPortraitSlotOfId(m_id));
    if (size_t(slot) < offsets.size()) {
        // Offsets are thousandths of a cell. They are cut to whole cells before being turned into
        // points, so 2500 moves the creature by two cell widths.
        x += (offsets[size_t(slot)].x / 1000) * kCellWidth;
        y += (offsets[size_t(slot)].y / 1000) * kCellHeight;
    }
    // 4
    return TravelToArea(action.m_text1, x, y, int16_t(action.m_parameter1), CTextString(), action.m_parameter2);
}

// Moves a creature at once, without loading anything: if the destination isn't loaded, the
// creature is left in no area with the name and point noted.
void CGameSprite::ChangeArea(const CTextString& areaName, const CPosition& point) {
    CVelGame* game = Game();
    if (game == nullptr) return;
    const std::string target = UpperName(areaName);
    // 1
    if (OwnedHere(*this) && game->GetLeaderId() == m_id) {
        for (CPointerList::Position p = game->m_lstFamiliars.GetHeadPosition(); p != nullptr;) {
            const int32_t familiar = int32_t(reinterpret_cast<intptr_t>(game->m_lstFamiliars.GetNext(p)));
            SendToRouter(new CMessageInsertAction(CScriptAction(kActionTravelToArea, CTextString(target.c_str()), point.x, point.y, 0),
                                                  m_id, familiar));
        }
    }
    // 2
    if (m_bGlobal == 0) return;
    // 3
    CGameArea* destination = game->GetAreaByResRef(CTextString(target.c_str()));
    CGameArea* old = m_pArea;
    // Has to be read before the creature is removed, since the view follows a member only if it
    // left the area on screen.
    const bool wasVisible = old != nullptr && old == game->GetVisibleArea();
    if (destination != nullptr) game->m_bPartyTransferring = 1;
    if (old != nullptr) {
        if (old == destination) {
            // The transfer flag was raised just above, so this early way out has to lower it
            // again.
            game->m_bPartyTransferring = 0;
            JumpToPosition(point.x, point.y, 1, 0, 1);
            return;
        }
        // The selection is dropped while the creature is still in its old area, and the action bar
        // follows.
        if (m_bSelected != 0) {
            Unselect();
            game->UpdateActionBarForSelection();
        }
        m_bLeavingArea = 0;
        RemoveFromArea();
        m_bLeavingArea = 1;
    }
    // 4
    if (destination == nullptr) {
        // The position is stored without an area. Together with the pending name it holds all that
        // is known of the arrival.
        m_pendingAreaName = CResourceName(target);
        m_pos = point;
        return;
    }
    // 5
    AddToArea(destination, point, 0, Lies(*this) ? 1 : 0);
    if (game->GetPortraitSlotOfId(m_id) != -1 && wasVisible && m_pArea != old && m_pArea != nullptr) {
        CVelGame::CentreView(*m_pArea, point);
        if (IsOwnedLocally()) game->ValidateSelectedGroup();
        sprite_travel::SwitchToCharacterArea(*game, *this);
        game->UpdateActionBarForSelection();
        CVelGame::SetSoundArea(game->GetVisibleArea());
        CVelGame::SetWeatherSounds(false);
    }
    game->m_bPartyTransferring = 0;
}

// ---- single creatures between areas ----

int16_t CGameSprite::MoveToArea(const CTextString& areaName, const CPosition& point, int32_t facing, int16_t delay,
                                int32_t arriveOnly, CPosition from) {
    CVelGame* game = Game();
    // 1
    const std::string target = UpperName(areaName);
    if (m_bGlobal != 0) {
        // Global creatures aren't moved here; the message takes over, and facing, delay and the
        // starting point don't go with it.
        SendToRouter(new CMessageMoveToArea(CResourceName(target), point, m_id, m_id));
        return -1;
    }
    if (game == nullptr) return -2;
    CGameArea* destination = game->GetAreaByResRef(CTextString(target.c_str()));
    // 2
    if (m_pArea == nullptr && ((m_storedStats.m_nFlags & kRecordArrivesFromNowhere) != 0 || arriveOnly != 0)) {
        // A creature in no area has nothing to leave. A delay puts it in the delayed queue, a
        // loaded destination takes it at once, and otherwise it waits in the other queue with a
        // delay of 0.
        if (delay > 0) {
            AddToQueue(game->m_transferDelayed, *this, target, point, facing, delay, from);
        } else if (destination != nullptr) {
            EnterArea(destination, point, int16_t(facing));
        } else {
            AddToQueue(game->m_transferWaiting, *this, target, point, facing, 0, from);
        }
        return -1;
    }
    // 3
    if (m_pArea != nullptr && m_pArea->m_resName == CResourceName(target)) {
        JumpToPosition(point.x, point.y, 1, 0, 0);
        return -1;
    }
    // 4
    if (m_pArea == nullptr) return -2;
    // 5
    if (m_bLoading != 0 && m_posLayerNode == nullptr) m_pArea->UpdateObjectLists();
    // The same three steps serve each way out of the area. The leaving flag must be 0 during the
    // removal and 1 again afterwards.
    const auto leave = [&] {
        m_bLeavingArea = 0;
        RemoveFromArea();
        m_bLeavingArea = 1;
    };
    // 6
    if (delay > 0) {
        // The queue entry is made before the creature leaves, so it is already on record when it
        // stops being in any area.
        AddToQueue(game->m_transferDelayed, *this, target, point, facing, delay, from);
        leave();
        return -1;
    }
    // 7
    if (destination != nullptr) {
        m_bTravelled = 0;
        leave();
        EnterArea(destination, point, int16_t(facing));
        return -1;
    }
    AddToQueue(game->m_transferWaiting, *this, target, point, facing, 0, from);
    leave();
    // Sent after the removal, so the other machines learn that the creature is in no area for now.
    if (IsOwnedLocally()) SendToRouter(new CMessageSpriteUpdate(*this, m_id, m_id));
    return -1;
}

// A loaded area answers for itself; otherwise the entrance is read from the area's resource, so a
// creature can be sent to an area without loading it.
bool CGameSprite::FindEntrance(const CResourceName& area, const CTextString& entrance, CPosition& point, int16_t& facing) {
    CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    if (game != nullptr)
        if (CGameArea* loaded = game->GetAreaByResRef(CTextString(std::string(area.View()).c_str())))
            return loaded->GetEntryPoint(entrance, point, facing);
    return CGameArea::GetEntryPointFromResource(area, entrance, point, facing);
}

// Passes m_pos as the starting point. It is copied by value, so it still holds the old place after
// the creature has left.
int16_t CGameSprite::TravelThroughRegion(CGameTrigger* region, int16_t delay) {
    if (region == nullptr) return -2;
    CPosition point{};
    int16_t facing = 0;
    if (!FindEntrance(region->m_destinationArea, region->m_sDestinationEntrance, point, facing)) return -2;
    return MoveToArea(CTextString(std::string(region->m_destinationArea.View()).c_str()), point, facing, delay, 0, m_pos);
}

CGameTrigger* CGameSprite::FindRegionTo(const CResourceName& areaName) {
    // The remembered id is checked afresh, as the object may be gone, of another kind, or lead to
    // a different area. If it fails, the nearest fitting region is searched for and remembered.
    if (CGameEntity* known = FindObjectById(m_nRememberedRegionId); known != nullptr && known->GetObjectType() == ObjectKind::kTrigger) {
        auto* region = static_cast<CGameTrigger*>(known);
        if (region->m_nKind == CGameTrigger::kKindTravel && region->m_destinationArea == areaName) return region;
    }
    if (m_pArea == nullptr) return nullptr;
    const int32_t id = m_pArea->FindNearestTravelRegion(m_id, areaName, kRegionSearchReach);
    CGameEntity* found = FindObjectById(id);
    if (found == nullptr || found->GetObjectType() != ObjectKind::kTrigger) return nullptr;
    m_nRememberedRegionId = id;
    return static_cast<CGameTrigger*>(found);
}

// The creature doesn't walk to the region: the time the walk would take becomes the delay of the
// transfer.
int16_t CGameSprite::TravelToRegionArea(const CResourceName& areaName) {
    CGameTrigger* region = FindRegionTo(areaName);
    if (region == nullptr) return -2;
    CCreatureAnimation* animation = m_animation.m_pAnimation.get();
    const int32_t scale = animation != nullptr ? int32_t(animation->GetMoveScale()) : 0;
    // Also covers a missing animation, and keeps the division below from dividing by zero.
    if (scale == 0) return -2;
    const CPosition a = CPathGrid::CellOfPoint(m_pos), b = CPathGrid::CellOfPoint(region->m_pos);
    // The longer axis counts as the distance, since a diagonal step covers both. With 30 cells and
    // a scale of 9 the delay is 480 / 9 = 53.
    const int32_t cells = std::max(std::abs(a.x - b.x), std::abs(a.y - b.y));
    return TravelThroughRegion(region, int16_t(cells * 16 / scale));
}

// Really walks to the region. Until it arrives the result is 0 and the action runs again; standing
// inside the region, or a finished walk, sends the creature through without delay.
int16_t CGameSprite::WalkToRegionArea(const CResourceName& areaName) {
    CGameTrigger* region = FindRegionTo(areaName);
    if (region == nullptr) return -2;
    if (region->ContainsPoint(m_pos)) return TravelThroughRegion(region, 0);
    const int16_t walked = MoveToObject(region);
    if (walked == -1) return TravelThroughRegion(region, 0);
    return walked == 1 ? 0 : walked;
}
