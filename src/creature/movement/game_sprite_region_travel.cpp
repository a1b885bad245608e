// The party leaving its area: through a travel region to the destination's entrance, in formation
// (action 93), and at the area's edge onto the world map (action 91).
#include <algorithm>
#include <cstring>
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
#include "media/sound/sound_sample.h"
#include "media/video/display_mode.h"
#include "messages/creature/message_sprite_update.h"
#include "messages/display/message_dialog_mode.h"
#include "messages/message_router.h"
#include "messages/session/multiplayer_messages.h"
#include "messages/world/message_door.h"
#include "net/multiplayer_network.h"
#include "resources/names/variable_hash.h"
#include "rules/duskmantle.h"
#include "screens/world/screen_world.h"
#include "screens/world/screen_world_map.h"
#include "world/area/game_area.h"
#include "world/objects/game_trigger.h"
#include "world/paths/path_grid.h"
#include "world/velmora_game.h"

namespace {

using sprite_actions::SessionActive;
using namespace sprite_travel;

// A region with this bit ends the action with -2 before any party member is looked at.
constexpr uint32_t kRegionUnusable = 0x100;
// The mask keeps two separate bits, so the gather value read from a region is 0, 4, 0x4000 or
// 0x4004. The tests below compare it in different ways: "& 4" matches both 4 and 0x4004, while "==
// 4" matches only the first.
constexpr uint32_t kRegionGather = 0x4004;
constexpr uint32_t kRegionNoAutoSave = 0x2000;
constexpr int32_t kGatherAll = 4;
constexpr int32_t kGatherAnywhere = 0x4004;
// The three distances are squares, because Distance takes no root: 65536 is 256 squared, 4096 is
// 64 squared and 36864 is 192 squared. Along y the reach is three quarters of that, so 256 points
// across match 192 points up or down.
constexpr int64_t kNear = 65536;
constexpr int64_t kRegionClose = 4096;
constexpr int64_t kMapExitClose = 36864;
constexpr int32_t kOwnerModeText = 0xF0002C;
constexpr int32_t kBusyText = 0xF0002D;
constexpr int32_t kLoneFamiliarText = 0xF003DF;
constexpr int32_t kLoadingTravelText = 0xF0051C;
constexpr int32_t kHeldInterface = 0x1016E;
constexpr uint8_t kFadeFrames = 20;
// Counted only after the fade-out has ended. Three more passes return 0 and the fourth goes on to
// place the party.
constexpr int32_t kFadePassesBeforePlacing = 4;
constexpr int kPermissionTravel = 1;
constexpr int kSaveNameRow = 0;
constexpr int kExpansionSaveNameRow = 3;

// dx² + (dy x 4 / 3)² as the integers give it.
int64_t Distance(const CPosition& a, const CPosition& b) {
    // The differences are widened to 64 bits before they are squared, so distant points can't
    // overflow. With dx 0 and dy 48 the result is 16 * 2304 / 9 = 4096, exactly the limit of
    // kRegionClose.
    const int64_t dx = int64_t(a.x) - b.x, dy = int64_t(a.y) - b.y;
    return dx * dx + (16 * dy * dy) / 9;
}

CDisplayMode* Display() { return g_pHollin != nullptr ? g_pHollin->GetDisplayMode() : nullptr; }

// The list keeps creature ids in its pointer slots. GetNext also moves the position on, so each
// loop must call this once per turn, before any "continue", or it would stay on the same entry.
int32_t FamiliarId(CPointerList::Position& p, const CPointerList& list) {
    return int32_t(reinterpret_cast<intptr_t>(list.GetNext(p)));
}

// False outside a session, where a familiar has to pass CanReceiveOrders by itself. In a session a
// familiar run by another machine is accepted without that test.
bool OwnedByOther(const CGameSprite& creature) { return SessionActive() && !creature.IsOwnedLocally(); }

// The gather-party text in the message box, its sound not started again while it plays.
void ShowGatherText(CVelGame& game) {
    if (game.m_soundA != nullptr && !game.m_soundA->IsPlaying(false)) game.m_soundA->Play(false);
    if (CScreenWorld* world = sprite_actions::World()) world->DisplayText(CTextString(), game.m_sSoundA, -1);
}

// An engine string with its sound, as the creature's own line.
void ShowEngineString(CGameSprite& creature, int32_t text) {
    SendToRouter(new CMessageDisplayStringRefSound(-1, text, 0, 0, creature.m_id, creature.m_id), true);
}

// The network object is reached only when a session is active, as the first test ends the
// expression otherwise. The host passes without a look at the permissions; another player needs
// the travel permission of the own slot.
bool LocalMayTravel(const CVelGame& game) {
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    return !SessionActive() || network->IsHost() ||
           game.m_multiplayerSettings.GetPermission(network->m_nOwnSlot, kPermissionTravel);
}

// A creature that passes this test is put down with the last AddToArea argument set to 1, and gets
// neither a direction nor a change of view.
bool LiesDown(const CGameSprite& creature) {
    CCreatureAnimation* animation = creature.m_animation.m_pAnimation.get();
    return creature.IsDead() && animation != nullptr && animation->CanLieDown();
}

}  // namespace

// A travel region with the world-map flag opens the world map for this machine's player, the exit
// side the side of the area nearest the region: 0 north, 4 east, 8 south, 12 west.
int16_t CGameSprite::OpenWorldMapThroughRegion(const CGameTrigger& region) {
    CScreenWorld* world = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineWorld() : nullptr;
    // The action ends with -1 here too, so a world map that is already open isn't opened a second
    // time.
    if (world == nullptr || m_pArea == nullptr || velmora::WorldMapScreenActive()) return -1;
    const int32_t width = m_pArea->m_cViewport.m_nAreaWidth, height = m_pArea->m_cViewport.m_nAreaHeight;
    const CRectangle& box = region.m_rBox;
    // The order of the entries is the order of the sides, as the index times 4 becomes the exit
    // side. In an area of 1000 by 800, a box with left 900, top 300, right 980 and bottom 400
    // gives 300, 20, 400 and 900, so index 1 wins and the side is 4, east. On a tie the earlier
    // entry stays.
    const int32_t distances[4] = {box.top, width - box.right, height - box.bottom, box.left};
    int side = 0;
    for (int i = 1; i < 4; ++i)
        if (distances[i] < distances[side]) side = i;
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    world->OpenWorldMapForPlayer(network != nullptr ? network->m_nOwnPlayerId : 0, side * 4);
    return -1;
}

// Runs over several passes. It returns 0 while it has to be called again, for a fade, a session
// answer or an area still loading; -1 when it is done or gives up quietly; -2 when it fails. All
// tests on the party come before the first change to it, and each pass repeats them, because only
// the transition fields on the game carry over from one pass to the next.
int16_t CGameSprite::LeaveAreaThroughRegion(CGameEntity*) {
    CVelGame* game = Game();
    if (game == nullptr) return -2;
    CDisplayMode* display = Display();
    const bool smooth = game->m_options.m_bSmoothAreaTransitions != 0;
    // 1
    if (smooth && game->m_bAreaTransition != 0) {
        // One creature drives a transition. Another one with the same action waits here, so it
        // can't advance the fade or place the party a second time.
        if (game->m_nTransitionCreatureId != m_id) return 0;
        if (display != nullptr) {
            // The step counter is raised only once m_bFadingOut is clear, because the left side of
            // the test is evaluated first.
            display->UpdateFade();
            if (display->m_bFadingOut || ++game->m_nTransitionFadeSteps < kFadePassesBeforePlacing) return 0;
        }
    }
    // 2
    CGameEntity* object = FindObjectById(m_currentAction.m_parameter1);
    // The id may name an object that is gone or of another kind, so the type test has to come
    // before the cast to a trigger.
    if (object == nullptr || object->GetObjectType() != ObjectKind::kTrigger) return -2;
    auto* region = static_cast<CGameTrigger*>(object);
    if ((region->m_dwFlags & kRegionUnusable) != 0) return -2;
    // Such a region leaves the method here, so none of the gathering tests below apply to it.
    if (region->m_nKind == CGameTrigger::kKindTravel && (region->m_dwFlags & CGameTrigger::kFlagWorldMap) != 0)
        return OpenWorldMapThroughRegion(*region);
    // 3
    int32_t gather = g_nEngineMode == 3 ? 1 : int32_t(region->m_dwFlags & kRegionGather);
    // In mode 3 gather starts as 1: not zero, so the whole party is placed later, but without bit
    // 4, so no gather text is shown and the members' own region choice counts in step 7.
    int32_t autoSave = (region->m_dwFlags & kRegionNoAutoSave) == 0 ? 1 : 0;
    // 4
    const int ownSlot = game->GetPortraitSlotOfId(m_id);
    // A familiar has no portrait slot and may still start the travel; a creature that is neither
    // member nor familiar ends here.
    const bool member = ownSlot != -1;
    if (!member && !game->IsFamiliar(m_id)) return -1;
    if (!CanReceiveOrders(false)) return -1;
    const CPosition regionPoint = region->m_pos;
    if (Distance(m_pos, regionPoint) > kNear) return -1;
    // 5
    if (g_nEngineMode != 3 && (gather & kGatherAll) != 0 && !LocalMayTravel(*game)) {
        ShowGatherText(*game);
        return -1;
    }
    // 6
    bool someoneClose = Distance(m_pos, regionPoint) <= kRegionClose;
    // Remembers whether another living member goes along. Step 12 needs it to tell a familiar
    // travelling alone from one travelling with the party.
    bool memberTookPart = false;
    // The text appears only when gather is exactly 4; with other values the action fails without a
    // word.
    const auto refuse = [&] {
        if (gather == kGatherAll) ShowGatherText(*game);
        return int16_t(-2);
    };
    // A member run by another machine counts without the CanReceiveOrders test, but it must still
    // stand in the same area and within 256 points of the region.
    const auto gathered = [&](const CGameSprite& other) {
        return (other.CanReceiveOrders(false) || !other.IsOwnedLocally()) && other.m_pArea == m_pArea &&
               Distance(other.m_pos, regionPoint) <= kNear;
    };
    // 7
    for (int index = 0; index < game->GetPartyCount(); ++index) {
        if (index == ownSlot) continue;
        CGameSprite* other = FindCreatureById(game->GetCharacterListId(index));
        if (other == nullptr) return -2;
        // Without bit 4 each member chooses for itself: one whose m_nTravelRegionId names another
        // region is left out of the tests and neither blocks the travel nor helps it.
        if ((gather & kGatherAll) == 0 && other->m_nTravelRegionId != region->m_id) continue;
        if (!IsObjectOwnerModeFree(other->m_id)) {
            ShowEngineString(*this, kOwnerModeText);
            return -2;
        }
        if (other->m_bInStore != 0) {
            ShowEngineString(*this, kBusyText);
            return -2;
        }
        // The owner and store tests come first, so a dead member can still hold the party back
        // through them. Past that point the dead are skipped and needn't be near.
        if (!other->IsNotDead()) continue;
        if (!gathered(*other) && gather == kGatherAll) return refuse();
        memberTookPart = true;
        // With both gather bits set, one living member is enough to count as close, wherever it
        // stands. Otherwise somebody has to be within 64 points of the region.
        if (gather == kGatherAnywhere) someoneClose = true;
        else if (!someoneClose) someoneClose = Distance(other->m_pos, regionPoint) <= kRegionClose;
    }
    // 8
    for (CPointerList::Position p = game->m_lstFamiliars.GetHeadPosition(); p != nullptr;) {
        const int32_t id = FamiliarId(p, game->m_lstFamiliars);
        if (id == m_id) continue;
        CGameSprite* familiar = FindCreatureById(id);
        if (familiar == nullptr) return -2;
        if (gather == 0 && familiar->m_nTravelRegionId != region->m_id) continue;
        if (familiar->IsDead()) continue;
        const bool mayGo = familiar->CanReceiveOrders(false) || OwnedByOther(*familiar);
        // A familiar that is in no area counts as present, so it can't hold up the party.
        const bool there = familiar->m_pArea == nullptr ||
                           (familiar->m_pArea == m_pArea && Distance(familiar->m_pos, regionPoint) <= kNear);
        if (!mayGo || !there) return refuse();
        if (gather == kGatherAnywhere || Distance(familiar->m_pos, regionPoint) <= kRegionClose) someoneClose = true;
    }
    // 9
    if (!someoneClose) return refuse();

    // 10
    CResourceName destination = region->m_destinationArea;
    CTextString entrance = region->m_sDestinationEntrance;
    if (g_nEngineMode == 3 && g_QRM != nullptr) {
        // The redirected names are used only when the result is 2. Other results become the result
        // of this action, before anything has been saved or loaded.
        CResourceName redirected;
        CTextString redirectedEntrance;
        const CResourceName leaving = m_pArea != nullptr ? m_pArea->m_resName : CResourceName();
        const int16_t result =
            g_QRM->HandleMazeTransition(this, m_actionTicks, leaving, regionPoint, destination, entrance,
                                        CTextString(region->m_sName.c_str()), redirected, redirectedEntrance, gather, autoSave);
        if (result != 2) return result;
        destination = redirected;
        entrance = redirectedEntrance;
    }
    // 11
    if (!destination.IsSet()) return -2;
    const CTextString destinationText(std::string(destination.View()).c_str());
    // Null means the destination isn't loaded yet. That decides on the lone familiar's refusal,
    // the loading display and the last argument of LoadArea.
    CGameArea* loaded = game->GetAreaByResRef(destinationText);
    // 12
    if (!member && !memberTookPart && loaded == nullptr) {
        DisplayFeedbackString(-1, FetchString(kLoneFamiliarText), 0, 0);
        return -1;
    }
    // 13
    if (g_nEngineMode == 3 && m_pArea != nullptr && !(m_pArea->m_resName == destination)) m_pArea->m_bExitFlag = 1;
    // 14
    if (gather != 0 && SessionActive()) {
        // Answer 2 asks again on the next pass, 0 fails and 1 ends the action here without placing
        // anyone. With another answer this machine goes on with the travel itself.
        const int answer = g_pVastelHollin->GetMultiplayerMessages().RequestRegionTravel(m_id, region->m_id, destination);
        if (answer == 2) return 0;
        if (answer == 0) return -2;
        if (answer == 1) return -1;
    }
    // 15
    if (loaded != nullptr && gather == 0 && loaded->m_bLoaded == 0) return 0;
    // 16
    g_pVastelHollin->GetMultiplayerMessages().ClearAreaRequestState();
    // The area map may be the active screen in a session, so the world screen is brought back
    // before the party changes area.
    if (SessionActive()) {
        CVastelHollin* app = g_pVastelHollin;
        if (app->GetEngineMap() != nullptr && app->GetActiveEngine() == app->GetEngineMap() && app->GetEngineWorld() != nullptr)
            app->SelectEngine(app->GetEngineWorld());
    }
    CVelGame::SetWeatherSounds(true);
    // 17: once per transition; the pass after the fade has one in progress.
    if (gather != 0 && autoSave != 0 && game->m_bAreaTransition == 0) {
        game->GetRuleTableText(game->m_sSaveName, game->m_bExpansionActive ? kExpansionSaveNameRow : kSaveNameRow, 0);
        game->SaveGame(true, false, true, false);
    }
    // 18
    if (smooth && display != nullptr && !(display->m_bFadingOut && game->m_bAreaTransition == 0) && !display->m_bFadingIn) {
        // With smooth transitions the first pass starts the picture's and the sound's fade over
        // the same 20 frames, notes this creature as the driver and returns 0. Later passes wait
        // in step 1, and the one that gets through comes here with the transition set. Without the
        // option, or without a display, the block is skipped and the party is placed at once.
        if (game->m_bAreaTransition == 0) {
            display->StartFade(true, kFadeFrames);
            game->m_fSoundFade = float(kFadeFrames);
            game->m_bSoundFadeOut = 1;
            game->m_bAreaTransition = 1;
            game->m_nTransitionCreatureId = m_id;
            game->m_nTransitionFadeSteps = 0;
            game->SetInterfaceFlags(kHeldInterface);
            return 0;
        }
        // The transition ends before loading starts. The interface flags change from the held set
        // to -1, and the cleared fields let a later travel begin a fade of its own.
        game->SetInterfaceFlags(-1);
        game->m_bAreaTransition = 0;
        game->m_nTransitionCreatureId = -1;
    }

    // 19
    CVelGame::SetSoundArea(nullptr);
    // Fixed before LoadArea runs, because the calls below need to know how things stood before the
    // load.
    const bool notLoaded = loaded == nullptr;
    game->m_nAreaVariant = uint8_t(EngineRand() % kBuiltInLoadingScreens);
    // 20
    CLoadingDisplay loading;
    if (notLoaded && gather != 0) loading.Open(kLoadTotal, kLoadingTravelText);
    // 21
    const int32_t selfId = m_id;
    CGameArea* target = game->LoadArea(destination, 255, false, notLoaded && gather != 0);
    // Loading may remove or replace creatures, so the id copied beforehand is looked up again. If
    // it no longer leads to this object, the method returns without touching its fields.
    if (FindCreatureById(selfId) != this || target == nullptr) {
        loading.Close(false);
        return -2;
    }
    // 22
    CPosition entryPoint{};
    int16_t facing = 0;
    // This entrance name takes the point from two global variables instead of the area's entrance
    // list. The facing then stays 0, and a missing table gives the point 0, 0.
    if (std::strcmp(entrance.c_str(), "MAZESPECIAL") == 0) {
        CVariableHash* globals = game->m_globalVariables.get();
        entryPoint.x = globals != nullptr ? globals->GetInt("Maze_Exit_Xpos", 0) : 0;
        entryPoint.y = globals != nullptr ? globals->GetInt("Maze_Exit_Ypos", 0) : 0;
    } else if (!target->GetEntryPoint(entrance, entryPoint, facing)) {
        loading.Close(false);
        return -2;
    }
    // 23
    const CPosition entryCell = CPathGrid::CellOfPoint(entryPoint);
    // In a session the fixed kSessionFormation replaces the formation chosen in the game.
    const int16_t formation = SessionActive() ? kSessionFormation : game->m_nFormation;
    // Facing runs in sixteenths of a turn, and adding 8 turns the formation half way round. Facing
    // 0 gives 180 degrees, 4 gives 270, 8 gives 0 and 12 gives 90.
    const int32_t angle = ((facing + 8) * 360 / 16) % 360;
    const std::vector<CPosition> offsets = game->m_selectedGroup.GetFormationPoints(formation, angle, true);
    // An x of -1 means nobody has been placed yet, so the first traveller is not tested for sight
    // of an earlier one.
    CPosition previous{-1, -1};
    bool storedOne = false;
    int placed = 0;
    CGameArea* visibleBefore = game->GetVisibleArea();

    // 24, 25: one traveller, its formation offset, and whether it is a party member.
    const auto place = [&](CGameSprite& traveller, size_t offsetIndex, bool partyMember) {
        // The region choice, the queued actions and the order destination belong to the old area
        // and are dropped before the creature moves.
        traveller.m_nTravelRegionId = -1;
        traveller.ClearActionQueue(false);
        traveller.m_orderDestination[0] = traveller.m_orderDestination[1] = -1;
        CGameArea* old = traveller.m_pArea;
        // d
        if (old != nullptr && (!SessionActive() || IsApplicationSessionHost()) && !storedOne && (old->m_nFlagsByte & 1) == 0 &&
            old->m_bStoredAsResource == 0) {
            if (!loading.IsOpen()) loading.Open(kStoreTotal);
            // Storing happens before this traveller is removed. Only a success sets storedOne, so
            // after a failure the next traveller tries again, while after a success no second area
            // is stored in this travel.
            if (old->StoreAsResource() != 0) {
                old->m_bStoredAsResource = 1;
                old->m_nStoredTime = game->m_worldTimer.m_gameTime;
                storedOne = true;
            }
        }
        // e
        game->m_bPartyTransferring = 1;
        if (old != nullptr) {
            // f
            traveller.m_bLeavingArea = 0;
            // RemoveFromArea takes back counts, sight circle and footprint using m_pArea and
            // m_pos, so it must run while both still describe the old area, before AddToArea.
            traveller.RemoveFromArea();
            traveller.m_bLeavingArea = 1;
            // g
            const CPosition offset = offsetIndex < offsets.size() ? offsets[offsetIndex] : CPosition{0, 0};
            // Formation offsets are thousandths of a cell, and the division cuts towards zero:
            // 2500 becomes 2 cells and -1500 becomes -1. A traveller beyond the end of the list
            // aims at the entrance cell.
            const CPosition wanted{entryCell.x + offset.x / 1000, entryCell.y + offset.y / 1000};
            // h: each member sees the one placed before it.
            const int32_t space = CCreatureAnimation::GetAnimationSizeValue(traveller.m_animation);
            const auto nearest = [&](const CPosition& from) {
                CPosition cell{};
                target->m_cSearchMap.GetNearestOpenCell(cell, from, traveller.GetTerrainTable(), uint8_t(space), -1);
                return cell;
            };
            const auto blocked = [&](const CPosition& cell) {
                return !target->HasLineOfSight(CellCentre(previous), CellCentre(cell), GetSightTerrainTable(),
                                               int32_t(m_visualRangeFactor) * 32);
            };
            CPosition cell = nearest(wanted);
            // The wanted cell may lie behind a wall. Then the cell nearest the previous traveller
            // is tried, and if that one is out of sight too, the cell nearest the entrance is
            // taken without a further test.
            if (previous.x >= 0 && blocked(cell)) {
                cell = nearest(previous);
                if (blocked(cell)) cell = nearest(entryCell);
            }
            // i
            previous = cell;
            const CPosition point = CellCentre(cell);
            // j
            if (LiesDown(traveller)) {
                traveller.AddToArea(target, point, 0, 1);
            } else {
                traveller.AddToArea(target, point, 0, 0);
                traveller.SetDirection(facing);
                CGameArea* visible = game->GetVisibleArea();
                // While the target isn't the visible area, a member prepares its hidden view and a
                // familiar centres the normal one. A traveller that really changed area then
                // switches the game to it, so those who follow may find the target already
                // visible.
                if (visible != target) {
                    if (partyMember) CVelGame::CentreHiddenView(*target, point);
                    else CVelGame::CentreView(*target, point);
                    if (old != target) {
                        game->ValidateSelectedGroup();
                        sprite_travel::SwitchToCharacterArea(*game, traveller);
                    }
                } else if (old == target) {
                    CVelGame::CentreView(*target, point);
                } else {
                    sprite_travel::SwitchToCharacterArea(*game, traveller);
                }
                if (partyMember && g_nEngineMode == 3 && m_currentAction.m_parameter2 == 1) traveller.PlayDamageVisual(6, 0, 0);
            }
            // Counts only travellers that were in an area, so the number can serve as the next
            // formation index.
            ++placed;
        }
        // k
        if (partyMember && traveller.m_pArea == target) game->m_worldMap.SetAreaRevealed(0, target->m_resName, true);
        game->m_bPartyTransferring = 0;
        if ((traveller.m_pos.DiffersXY(-1, -1) || traveller.m_pArea != nullptr) && traveller.IsOwnedLocally())
            SendToRouter(new CMessageSpriteUpdate(traveller, traveller.m_id, traveller.m_id));
    };

    // 24
    const bool session = SessionActive();
    // A session walks all six member slots, where -1 marks an empty one; a single game walks only
    // the members there are.
    const int members = session ? 6 : game->GetPartyCount();
    for (int index = 0; index < members; ++index) {
        const int32_t id = session ? game->GetPartyMemberId(index) : game->GetCharacterListId(index);
        if (session && id == -1) continue;
        CGameSprite* traveller = FindCreatureById(id);
        if (traveller == nullptr) {
            game->UpdateActionBarForSelection();
            loading.Close(false);
            return -2;
        }
        if (gather == 0 && traveller != this && traveller->m_nTravelRegionId != region->m_id) continue;
        // In a gathered session the slot picks the offset, so slots 0 and 2 use offsets 0 and 2.
        // Otherwise the count of those placed picks it: if members 0 and 3 go, they use offsets 0
        // and 1 and leave no gap.
        place(*traveller, session && gather != 0 ? size_t(index) : size_t(placed), true);
    }
    // 25
    for (CPointerList::Position p = game->m_lstFamiliars.GetHeadPosition(); p != nullptr;) {
        CGameSprite* familiar = FindCreatureById(FamiliarId(p, game->m_lstFamiliars));
        if (familiar == nullptr) {
            loading.Close(false);
            return -2;
        }
        if (gather == 0 && familiar != this && familiar->m_nTravelRegionId != region->m_id) continue;
        // Familiars share offset 0; the search for an open cell is what spreads them out.
        place(*familiar, 0, false);
    }
    (void)visibleBefore;
    // 26
    loading.Close(true);
    // 27
    CVelGame::SetSoundArea(target);
    CVelGame::SetWeatherSounds(false);
    game->UpdateActionBarForSelection();
    // 28
    if (m_pArea != nullptr || (IsOwnedLocally() && m_pos.DiffersXY(-1, -1)))
        SendToRouter(new CMessageSpriteUpdate(*this, m_id, m_id));
    return -1;
}

// Checks the party much as the region travel does, but moves nobody: its result is the opened
// world map, or in a session a packet to the host.
int16_t CGameSprite::OpenWorldMapAction(CGameEntity*) {
    CVelGame* game = Game();
    if (game == nullptr) return -1;
    const uint32_t value = uint32_t(m_currentAction.m_parameter1);
    // The low half of the parameter is the entry, and a high half other than zero turns the
    // gathering test off. 0x10003 gives entry 3 without the test.
    const int32_t entry = int32_t(value & 0xFFFF);
    const bool gatherTest = (value >> 16) == 0;
    const CPosition exitPoint = m_currentAction.m_point;
    // 1
    const int ownSlot = game->GetPortraitSlotOfId(m_id);
    if (ownSlot == -1 && !game->IsFamiliar(m_id)) return -1;
    if (!CanReceiveOrders(false)) return -1;
    if (Distance(m_pos, exitPoint) > kNear) return -1;
    // 2
    if (gatherTest && SessionActive() && !LocalMayTravel(*game)) {
        ShowGatherText(*game);
        return -1;
    }
    // 3
    bool someoneClose = Distance(m_pos, exitPoint) <= kMapExitClose;
    // Both ways return -2. The text is left out when the one holding things up is able to go, in
    // this area and selected.
    const auto refuse = [&](const CGameSprite& other) {
        if ((other.CanReceiveOrders(false) || OwnedByOther(other)) && other.m_pArea == m_pArea && other.m_bSelected != 0)
            return int16_t(-2);
        ShowGatherText(*game);
        return int16_t(-2);
    };
    // 4
    for (int index = 0; index < game->GetPartyCount(); ++index) {
        if (index == ownSlot) continue;
        const int32_t id = game->GetCharacterListId(index);
        if (!IsObjectOwnerModeFree(id)) {
            ShowEngineString(*this, kOwnerModeText);
            return -2;
        }
        CGameSprite* other = FindCreatureById(id);
        if (other == nullptr) return -2;
        if (other->m_bInStore != 0) {
            ShowEngineString(*this, kBusyText);
            return -2;
        }
        // Without the gathering test a member only has to pass the owner and store tests, and
        // counts as close from anywhere.
        if (!gatherTest) {
            someoneClose = true;
            continue;
        }
        if (!other->IsNotDead()) continue;
        // Within 256 points a member doesn't block the exit, but at least one creature has to be
        // within 192 for it to open.
        if ((other->CanReceiveOrders(false) || OwnedByOther(*other)) && other->m_pArea == m_pArea &&
            Distance(other->m_pos, exitPoint) <= kNear) {
            if (Distance(other->m_pos, exitPoint) <= kMapExitClose) someoneClose = true;
            continue;
        }
        return refuse(*other);
    }
    // 5
    for (CPointerList::Position p = game->m_lstFamiliars.GetHeadPosition(); p != nullptr;) {
        const int32_t id = FamiliarId(p, game->m_lstFamiliars);
        if (id == m_id) continue;
        CGameSprite* familiar = FindCreatureById(id);
        if (familiar == nullptr) return -2;
        if (familiar->IsDead()) continue;
        const bool mayGo = familiar->CanReceiveOrders(false) || OwnedByOther(*familiar);
        const bool there = familiar->m_pArea == nullptr ||
                           (familiar->m_pArea == m_pArea && Distance(familiar->m_pos, exitPoint) <= kNear);
        if (!mayGo || !there) return refuse(*familiar);
        if (!gatherTest || Distance(familiar->m_pos, exitPoint) <= kMapExitClose) someoneClose = true;
    }
    // 6
    if (!someoneClose) {
        ShowGatherText(*game);
        return -2;
    }
    // 7
    game->ValidateSelectedGroup();
    // 8
    if (SessionActive()) {
        const CMultiplayerNetwork* network = GetApplicationNetwork();
        // A client sends only the entry and leaves its own screen alone. The host announces the
        // map to the session and then opens it here.
        if (!network->IsHost()) {
            g_pVastelHollin->GetMultiplayerMessages().SendPacketmr(entry);
            return -1;
        }
        g_pVastelHollin->GetMultiplayerMessages().SendPacketms(1, network->m_nOwnPlayerId, entry);
    }
    // 9
    if (CScreenWorldMap* map = g_pVastelHollin->GetEngineWorldMap()) {
        map->StartWorldMap(1, entry, 1);
        g_pVastelHollin->SelectEngine(map);
    }
    return -1;
}
