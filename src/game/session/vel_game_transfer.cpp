// Area transitions in a session: one creature, or the party through a travel region, moved into
// another area on every machine, each machine moving the creatures it owns, and all of them
// meeting at a closing synchronisation that the host leads.
#include <algorithm>
#include <vector>

#include "animation/creature_animation.h"
#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "creature/movement/sprite_travel.h"
#include "game/vel_game.h"
#include "media/sound/sound_mixer.h"
#include "messages/message_router.h"
#include "messages/creature/message_sprite_update.h"
#include "messages/session/multiplayer_messages.h"
#include "net/multiplayer_network.h"
#include "platform/engine_log.h"
#include "resources/text/string_table.h"
#include "resources/text/text_table.h"
#include "rules/rule_book.h"
#include "screens/panels/screen_map.h"
#include "screens/world/screen_world.h"
#include "world/area/game_area.h"
#include "world/objects/game_trigger.h"

namespace {

constexpr int32_t kTransferTotal = 6000000;
constexpr int32_t kHostPartyTransferTotal = 11000000;
constexpr int32_t kTransferWaitText = 0xF001F5;
// Each pass takes at most one request, so this also caps how long the host waits: after 40 passes
// the transfer goes on, however many requests came.
constexpr int kRequestPasses = 40;
constexpr int32_t kRemovalSeconds = 10;
// The formation the party arrives in, and the formation's full circle in facings.
constexpr int16_t kArrivalFormation = 6;
constexpr int kFacings = 16;

CMultiplayerNetwork* Network() { return GetApplicationNetwork(); }
CAppWaitState* Wait() { return g_pVastelHollin != nullptr ? &g_pVastelHollin->m_waitState : nullptr; }

// Both transfers pass this test through BeginTransfer before anything else; the code after it uses
// the messages object without a null test.
bool InSession() { return IsApplicationSessionActive() && GetApplicationMessages() != nullptr; }

// One waiting progress record of another player, shown.
void ServeProgressRecord() {
    // Takes one packet per call at most, so the closing loops call it on each pass to keep up with
    // the other players' records.
    std::vector<uint8_t> packet;
    int slot = -1;
    CMultiplayerMessages* messages = GetApplicationMessages();
    if (messages->TakeQueuedPacket('B', 'S', packet, slot)) messages->OnPlayerSlotStatePacket(slot, packet);
}

// Actions under way, queued actions and the stored destination are all dropped, so that an order
// given in the old area is not carried into the new one.
void ClearOrders(CGameSprite& creature) {
    creature.ClearAllActions();
    creature.ClearActionQueue();
    creature.m_orderDestination[0] = creature.m_orderDestination[1] = -1;
}

bool IsLiving(const CGameSprite& creature) { return !creature.IsDead(); }

// True for a dead creature whose animation has a lying pose. The party move still places such a
// creature but skips the facing, view and update steps for it.
bool LiesDown(const CGameSprite& creature) {
    CCreatureAnimation* animation = creature.m_animation.m_pAnimation.get();
    return creature.IsDead() && animation != nullptr && animation->CanLieDown();
}

}  // namespace

// The view position is its top left corner, hence half a view is taken off each coordinate: a view
// of 800 by 600 centred on (1000, 900) is put at (600, 600).
void CVelGame::CentreView(CGameArea& area, const CPosition& point) {
    CVelmora& view = area.m_cViewport;
    view.SetViewPosition(point.x - view.GetViewWidth() / 2, point.y - view.GetViewHeight() / 2, true);
}

// For an area that is not on screen. Its viewport gets the world screen's rectangle first, because
// the centring that follows works from the view's width and height.
void CVelGame::CentreHiddenView(CGameArea& area, const CPosition& point) {
    if (g_pVastelHollin != nullptr && g_pVastelHollin->GetEngineWorld() != nullptr)
        area.m_cViewport.SetScreenRect(g_pVastelHollin->GetEngineWorld()->GetViewRectangle());
    CentreView(area, point);
}

void CVelGame::SetWeatherSounds(bool stop) {
    if (g_pVastelHollin != nullptr && g_pVastelHollin->GetEngineWorld() != nullptr)
        g_pVastelHollin->GetEngineWorld()->m_weather.ResetSounds(stop);
}

void CVelGame::SetSoundArea(CGameArea* area) {
    if (g_pVastelHollin != nullptr && g_pVastelHollin->GetSoundMixer() != nullptr)
        g_pVastelHollin->GetSoundMixer()->SetActiveOwner(area);
}

// Puts the creature on the open cell nearest to the point, judged by its own terrain, size and
// facing, so the final position can differ from the one asked for. Also works for a creature that
// is in no area yet.
void CVelGame::PlaceCreatureNear(CGameSprite& creature, CGameArea& area, const CPosition& point) {
    const bool wasPlaced = creature.m_pArea != nullptr;
    if (wasPlaced) creature.RemoveFromArea();
    const CCreatureAnimation* animation = creature.m_animation.m_pAnimation.get();
    // Without an animation the creature counts as size 1. The const_cast is needed because
    // GetPersonalSpace is not a const method.
    const uint8_t space = animation != nullptr ? const_cast<CCreatureAnimation*>(animation)->GetPersonalSpace() : 1;
    CPosition cell{};
    area.m_cSearchMap.GetNearestOpenCell(cell, CPathGrid::CellOfPoint(point), creature.m_walkTerrain, space,
                                         creature.m_nFacing);
    // The search gives a cell, while AddToArea takes a point: with cells 16 points wide, column 5
    // becomes 5 * 16 + 8 = 88, the middle of the cell.
    const CPosition centre{cell.x * CPathGrid::kCellWidth + CPathGrid::kCellWidth / 2,
                           cell.y * CPathGrid::kCellHeight + CPathGrid::kCellHeight / 2};
    creature.AddToArea(&area, centre, 0, GetGroundLayer(creature));
    // Marks only a creature that was taken out of an area, not one placed for the first time.
    if (wasPlaced) creature.m_bTransitionMark = 1;
}

// ---- the parts both transitions share ----

bool CVelGame::BeginTransfer(bool suspendSound) {
    // Refuses before any screen or sound is touched, so a caller that gets false can return
    // without calling EndTransfer.
    if (!InSession()) return false;
    CVastelHollin* app = g_pVastelHollin;
    if (app->GetEngineMap() != nullptr && app->GetActiveEngine() == app->GetEngineMap() && app->GetEngineWorld() != nullptr)
        app->SelectEngine(app->GetEngineWorld());
    SetSoundArea(nullptr);
    SetWeatherSounds(true);
    if (suspendSound && app->SuspendSound()) app->ResumeSound();
    return true;
}

// The host answers the other machines' resource requests before it loads the area itself. One
// request is expected per other player, so with four connected the loop ends after three; requests
// are counted, not who sent them.
void CVelGame::ServeResourceRequests() {
    CMultiplayerNetwork* network = Network();
    CMultiplayerMessages* messages = GetApplicationMessages();
    CAppWaitState* wait = Wait();
    const auto connected = [&] {
        int players = 0;
        for (int s = 0; s < CMultiplayerNetwork::kPlayerSlots; ++s)
            if (network->GetPlayerIdOfSlot(s) != 0) ++players;
        return players;
    };
    int players = connected();
    wait->m_bWaiting = 1;
    wait->m_nWaitMessage = kTransferWaitText;
    int served = 0;
    for (int pass = 0; pass < kRequestPasses && served < players - 1; ++pass) {
        std::vector<uint8_t> packet;
        int slot = -1;
        if (messages->TakePendingPacket('R', 'D', packet, slot)) {
            messages->OnResourceRequest(slot, packet);
            ++served;
        }
        // Counted again on each pass, so that a player who leaves meanwhile lowers the number of
        // requests waited for.
        players = connected();
    }
    wait->Clear();
}

// storedOne belongs to the caller and lasts for one whole transfer: after the first success, later
// calls do nothing, even for members who leave a different area.
bool CVelGame::StoreOldArea(CGameArea* area, bool& storedOne) {
    if (area == nullptr || storedOne || (area->m_nFlagsByte & 1) != 0 || area->m_bStoredAsResource) return false;
    // A failed store leaves storedOne false, so the area of a later member can still be tried.
    if (area->StoreAsResource() == 0) return false;
    area->m_bStoredAsResource = 1;
    area->m_nStoredTime = m_worldTimer.m_gameTime;
    storedOne = true;
    return true;
}

void CVelGame::SendCreatureUpdate(CGameSprite& creature) {
    if (g_pVastelHollin == nullptr || (creature.m_pos.x < 0 && creature.m_pArea == nullptr)) return;
    g_pVastelHollin->GetMessageRouter().SendMessage(new CMessageSpriteUpdate(creature, creature.m_id, creature.m_id), false);
}

// Empties the queue of creature updates. An update that cannot be read, or that names another
// area, is taken off the queue as well and is not kept for later.
void CVelGame::DrainCreatureUpdates(CGameArea* destination) {
    CMultiplayerMessages* messages = GetApplicationMessages();
    std::vector<uint8_t> packet;
    int slot = -1;
    const std::string_view name = destination != nullptr ? destination->m_resName.View() : std::string_view();
    while (messages->TakeQueuedPacket('C', CMessageSpriteUpdate::kSubType, packet, slot)) {
        CMessageSpriteUpdate update;
        if (update.Unmarshal(packet) && update.AreaNameMatchesOrNoArea(name)) update.Run();
    }
}

// Dead members and ids without a creature are passed over; otherwise one of them could hold a
// client in the closing wait until the time-out.
bool CVelGame::AnyLivingMemberElsewhere(const CGameArea* destination) const {
    for (int32_t id : m_aPartyIds)
        if (const CGameSprite* member = FindCreatureById(id); member != nullptr && IsLiving(*member) && member->m_pArea != destination)
            return true;
    return false;
}

// Brings living members who are not yet in the destination to the entrance and makes the host
// their owner in the settings. With hostControlledOnly just those whose owner slot is already the
// host's are moved; without it, everyone left behind. The slot numbers both the party place and
// the owner entry.
bool CVelGame::MoveStragglers(CGameArea& destination, const CPosition& entrance, bool hostControlledOnly) {
    CMultiplayerNetwork* network = Network();
    const int32_t host = network->GetHostPlayerId();
    bool moved = false;
    for (int slot = 0; slot < kPortraitPlaces; ++slot) {
        CGameSprite* member = FindCreatureById(m_aPartyIds[slot]);
        if (member == nullptr || !IsLiving(*member) || member->m_pArea == &destination) continue;
        // The character of a player who left goes to the host here.
        if (hostControlledOnly && m_multiplayerSettings.GetCharacterOwnerSlot(slot) != network->m_nHostSlot) continue;
        if (m_multiplayerSettings.m_characterOwners[slot] != host) m_multiplayerSettings.StoreCharacterOwner(slot, host);
        ClearOrders(*member);
        // The move-to-area action, at once.
        PlaceCreatureNear(*member, destination, entrance);
        moved = true;
        // The move may have taken the last party member out of the area on screen. Then the
        // selection is checked again, the visible area's input state is reset and the member's new
        // area is activated.
        if (!VisibleAreaHasPartyMember()) {
            ValidateSelectedGroup();
            if (CGameArea* visible = GetVisibleArea()) visible->ResetInputState();
            if (member->m_pArea != nullptr) member->m_pArea->OnActivate();
        }
    }
    return moved;
}

// Undoes what BeginTransfer and the waits set up. listenToJoin must be the value read before the
// transfer switched joining off, which is why both transfers save it first and pass it through
// CloseTransfer.
void CVelGame::EndTransfer(CGameArea* soundArea, bool host, uint8_t listenToJoin) {
    CAppWaitState* wait = Wait();
    wait->Clear();
    wait->m_bClosingWait = 0;
    wait->m_nProgressDone = wait->m_nProgressTotal;
    if (host) m_multiplayerSettings.SetListenToJoin(listenToJoin);
    SetSoundArea(soundArea);
    SetWeatherSounds(false);
}

// The meeting has two steps. Each client sends S3 when it is done; the host waits for S3 from all
// players and answers with C4, which lets the clients go on. The host must therefore reach this
// call even when its own move failed. A null destination skips the work on party members but keeps
// the signals.
bool CVelGame::CloseTransfer(bool party, CGameArea* destination, const CPosition& entrance, uint8_t listenToJoin) {
    CMultiplayerNetwork* network = Network();
    CMultiplayerMessages* messages = GetApplicationMessages();
    CAppWaitState* wait = Wait();
    const bool host = network->IsHost();
    const int32_t timeout = messages->m_nClientTimeout;
    // The time-out is in seconds and the wait clock in milliseconds: 60 seconds give a limit of
    // 60,000.
    const uint32_t limit = uint32_t(timeout) * 1000u;
    CGameArea* soundArea = party && destination != nullptr ? destination : GetVisibleArea();

    wait->m_nProgressDone = wait->m_nProgressTotal - 1;
    wait->m_nProgressDone = wait->m_nProgressTotal;
    messages->SendProgressRecord();
    const uint32_t start = messages->GetWaitTime();

    if (host) {
        wait->m_bClosingWait = 1;
        wait->m_nCountdown = timeout;
        messages->SendProgressRecord();
        // The last countdown value sent. Comparing with it limits the records to one per changed
        // second instead of one per pass.
        int32_t shown = timeout;
        while (network->IsSessionActive() && !messages->HaveAllPlayersSynced('S', '3')) {
            const uint32_t elapsed = messages->GetWaitTime() - start;
            // Whole seconds elapsed are taken off: with a time-out of 60, 12,700 ms elapsed leave
            // 60 - 12 = 48.
            int32_t remaining = timeout - int32_t(elapsed / 1000u);
            // The loop is not left here. The rest of the pass still runs, and the loop condition
            // then decides whether all players count as synced.
            if (elapsed >= limit) {
                remaining = 0;
                messages->EnsureAllPlayersSynced('S', '3');
            }
            // Testing the previous value as well makes this run once, on the pass that crosses the
            // mark: shown 11 and remaining 10 qualify, as do 12 and 9, but the next pass has shown
            // at 10 or less. A time-out of 10 seconds or less starts below the mark and removes
            // nobody here.
            if (party && destination != nullptr && remaining <= kRemovalSeconds && shown > kRemovalSeconds) {
                // Players whose characters have not arrived with 10 seconds left are removed.
                std::vector<int32_t> late;
                for (int32_t id : m_aPartyIds) {
                    const CGameSprite* member = FindCreatureById(id);
                    if (member == nullptr || !IsLiving(*member) || member->m_pArea == destination) continue;
                    const int32_t owner = member->m_ownerPlayerId;
                    // An owner of several late characters is listed once. Characters without an
                    // owner and the host's own are left out.
                    if (owner != 0 && owner != network->m_nOwnPlayerId && std::find(late.begin(), late.end(), owner) == late.end())
                        late.push_back(owner);
                }
                for (int32_t owner : late) network->KickPlayer(owner, true);
            }
            if (remaining != shown) {
                shown = remaining;
                wait->m_nCountdown = remaining;
                messages->SendProgressRecord();
            }
            std::vector<uint8_t> packet;
            int slot = -1;
            // Other machines may still be loading the area while the host waits, so their requests
            // are answered here too.
            if (messages->TakeQueuedPacket('R', 'D', packet, slot)) messages->OnResourceRequest(slot, packet);
            ServeProgressRecord();
            if (party && destination != nullptr) {
                // Updates are applied before stragglers are looked for, so that a member whose
                // arrival was just reported is not moved a second time.
                DrainCreatureUpdates(destination);
                MoveStragglers(*destination, entrance, true);
            }
        }
        // Updates that came in together with the last S3 are applied before C4 releases the
        // clients.
        if (party) DrainCreatureUpdates(destination);
        messages->SendSyncSignal('C', '4');
    } else {
        // A host that never ends its part would hold this machine for good: after the client
        // time-out it leaves the session.
        const auto timedOut = [&] {
            // Both client loops measure from the same start, so the time-out covers the whole
            // closing and does not begin anew for the wait for C4.
            if (messages->GetWaitTime() - start < limit) return false;
            EngineLog("area transition: no word from the host for %d seconds; leaving the session", int(timeout));
            network->Disconnect(true);
            return true;
        };
        bool gone = false;
        // A client reports S3 only once it sees every living member in the destination. For a
        // single creature, or without a destination, it reports at once.
        while (party && destination != nullptr && network->IsSessionActive() && AnyLivingMemberElsewhere(destination)) {
            messages->ServiceNetwork();
            ServeProgressRecord();
            DrainCreatureUpdates(destination);
            // The assignment is intended: gone keeps the reason for leaving the loop, so that no
            // S3 is sent after the disconnect.
            if ((gone = timedOut())) break;
        }
        if (!gone && network->IsSessionActive()) {
            messages->SendSyncSignal('S', '3');
            while (network->IsSessionActive() && !messages->HaveAllPlayersSynced('C', '4')) {
                ServeProgressRecord();
                if (timedOut()) break;
            }
        }
    }

    // Reached after a time-out or a lost session too, so the wait state and the sounds are
    // restored in those cases as well.
    EndTransfer(soundArea, host, listenToJoin);
    // Last sweep, without the owner test: living members still elsewhere, such as those of a
    // player removed during the countdown, are brought over and go to the host.
    if (party && host && destination != nullptr && network->IsSessionActive()) MoveStragglers(*destination, entrance, false);
    return true;
}

// ---- one creature ----

void CVelGame::TransferCreatureToArea(int32_t creatureId, int32_t x, int32_t y, int16_t facing, const CResourceName& area,
                                      const CTextString& second) {
    if (!BeginTransfer(true)) return;
    CMultiplayerNetwork* network = Network();
    CMultiplayerMessages* messages = GetApplicationMessages();
    CAppWaitState* wait = Wait();
    const bool host = network->IsHost();
    // Sent before the host starts its own loading, so the other machines can work on their part
    // while it answers their requests.
    if (host) messages->SendAreaTransition(creatureId, x, y, uint16_t(facing), second, area);
    wait->m_nProgressDone = 0;
    wait->m_nProgressTotal = kTransferTotal;

    // Must be read before the host sets it to 0 below, since EndTransfer puts this value back.
    const uint8_t listenToJoin = m_multiplayerSettings.m_bListenToJoin;
    if (host) {
        m_multiplayerSettings.SetListenToJoin(0);
        ServeResourceRequests();
    }

    CGameArea* destination = LoadArea(area, second.IsEmpty() ? 255 : 6, false, true);
    CGameSprite* creature = destination != nullptr ? FindCreatureById(creatureId) : nullptr;
    // Only the machine that owns the creature moves it. The others load the area, skip this block
    // and get the result through the creature update.
    if (creature != nullptr && creature->IsOwnedLocally()) {
        CGameArea* old = creature->m_pArea;
        // Cleared first, so that afterwards it is set only if PlaceCreatureNear took the creature
        // out of an area.
        creature->m_bTransitionMark = 0;
        bool storedOne = false;
        if (host) StoreOldArea(old, storedOne);
        // Raised around the placement alone, so the removal from the old area and the entry into
        // the new one both happen while it is set.
        m_bPartyTransferring = 1;
        PlaceCreatureNear(*creature, *destination, CPosition{x, y});
        m_bPartyTransferring = 0;
        creature->SetDirection(facing);
        m_worldMap.SetAreaRevealed(0, destination->m_resName, true);
        CGameArea* visible = GetVisibleArea();
        // A move within the visible area just recentres it. A creature now out of sight has its
        // area's view prepared and the selection checked before the switch below. One that came
        // into the visible area from elsewhere needs neither step.
        if (creature->m_pArea == visible && destination == old) {
            CentreView(*destination, CPosition{x, y});
        } else if (creature->m_pArea != visible) {
            CentreHiddenView(*destination, CPosition{x, y});
            ValidateSelectedGroup();
        }
        SwitchToCharacterArea(creatureId, false);
        UpdateActionBarForSelection();
        // Sent after placement and facing are final, since this update is what the other machines
        // act on.
        SendCreatureUpdate(*creature);
    }
    // Every machine meets at the end, also when the area was not there: the others would wait for
    // this one for good.
    CloseTransfer(false, destination, CPosition{}, listenToJoin);
}

// ---- the party ----

void CVelGame::TransferPartyThroughRegion(int32_t creatureId, int32_t regionId, const CTextString& text) {
    if (!BeginTransfer(false)) return;
    CMultiplayerNetwork* network = Network();
    CMultiplayerMessages* messages = GetApplicationMessages();
    CAppWaitState* wait = Wait();
    const bool host = network->IsHost();
    if (host) {
        const int row = m_bExpansionActive ? 3 : 0;
        GetRuleTableText(m_sSaveName, row, 1);
        // The automatic save itself comes with the saved-game writer.
        messages->SendPartyTransition(creatureId, regionId, text);
    }
    wait->m_nProgressDone = 0;
    wait->m_nProgressTotal = host ? kHostPartyTransferTotal : kTransferTotal;
    const uint8_t listenToJoin = m_multiplayerSettings.m_bListenToJoin;
    if (host) m_multiplayerSettings.SetListenToJoin(0);

    CGameEntity* object = FindObjectById(regionId);
    // The id may be gone or belong to another kind of object by now; the cast is made only for a
    // trigger, and anything else counts as no region.
    auto* region = object != nullptr && object->GetObjectType() == ObjectKind::kTrigger ? static_cast<CGameTrigger*>(object)
                                                                                         : nullptr;
    CGameArea* destination = nullptr;
    CPosition entrance{-1, -1};
    int16_t entranceFacing = 0;
    bool found = false;
    if (region != nullptr) {
        if (host) ServeResourceRequests();
        destination = LoadArea(region->m_destinationArea, 255, false, true);
        found = destination != nullptr && destination->GetEntryPoint(region->m_sDestinationEntrance, entrance, entranceFacing);
    }
    // Covers a missing region, area or entrance alike. Nobody is moved, but the closing is still
    // run with a null destination, because the other machines wait for this one's signal.
    if (!found) {
        EngineLog("party transition: %s", region == nullptr ? "the region is gone" : "no destination area or entrance");
        CloseTransfer(true, nullptr, CPosition{}, listenToJoin);
        return;
    }

    const CPosition entranceCell = CPathGrid::CellOfPoint(entrance);
    // The corner of the entrance's cell, not the exact entrance. It is used for stragglers only;
    // the members moved below get their own cells.
    const CPosition entrancePoint{entranceCell.x * CPathGrid::kCellWidth, entranceCell.y * CPathGrid::kCellHeight};
    CGameSprite* user = FindCreatureById(creatureId);
    // Without the creature that used the region this machine moves nobody, yet it still takes part
    // in the closing.
    if (user != nullptr) {
        // The formation is laid out half a turn from the entrance facing: facing 0 gives 8 * 360 /
        // 16 = 180 degrees, and facing 12 gives 450, which the remainder brings to 90.
        const int32_t angle = ((entranceFacing + 8) * 360 / kFacings) % 360;
        const std::vector<CPosition> points = m_selectedGroup.GetFormationPoints(kArrivalFormation, angle, true);
        bool storedOne = false;
        const auto move = [&](CGameSprite& member, size_t pointIndex) {
            // Formation offsets are in thousandths of a cell, and the division drops the fraction
            // towards zero: 2000 is two cells on, -1500 one cell back. An index past the last
            // point lands on the entrance cell itself.
            const CPosition offset = pointIndex < points.size() ? points[pointIndex] : CPosition{0, 0};
            const CPosition cell{entranceCell.x + offset.x / 1000, entranceCell.y + offset.y / 1000};
            ClearOrders(member);
            CGameArea* old = member.m_pArea;
            if (host) StoreOldArea(old, storedOne);
            m_bPartyTransferring = 1;
            PlaceCreatureNear(member, *destination, CPosition{cell.x * CPathGrid::kCellWidth, cell.y * CPathGrid::kCellHeight});
            m_bPartyTransferring = 0;
            // A body that lies down has been placed; turning it, moving the view, revealing the
            // map and sending an update are left out for it.
            if (LiesDown(member)) return;
            member.SetDirection(entranceFacing);
            CGameArea* visible = GetVisibleArea();
            // Three cases: a move inside the visible area recentres it, an arrival in the visible
            // area switches to the member, and an area out of sight has its view prepared first
            // and is switched to only if the member really changed area.
            if (destination == visible && destination == old) {
                CentreView(*destination, member.m_pos);
            } else if (destination == visible) {
                sprite_travel::SwitchToCharacterArea(*this, member);
            } else {
                CentreHiddenView(*destination, member.m_pos);
                if (destination != old) {
                    ValidateSelectedGroup();
                    // A member selected before the journey stays selected: the plain selection
                    // would toggle it off and leave the view behind.
                    sprite_travel::SwitchToCharacterArea(*this, member);
                }
            }
            m_worldMap.SetAreaRevealed(0, destination->m_resName, true);
            SendCreatureUpdate(member);
        };
        // Dead members travel as well. The party slot picks the formation point, so members owned
        // by different machines get different points without any exchange between them.
        for (int slot = 0; slot < kPortraitPlaces; ++slot)
            if (CGameSprite* member = FindCreatureById(m_aPartyIds[slot]); member != nullptr && member->IsOwnedLocally())
                move(*member, size_t(slot));
        // The list holds creature ids stored as pointer values. All familiars aim at the first
        // formation point, and the search for an open cell in PlaceCreatureNear spreads them out.
        for (CPointerList::Position pos = m_lstFamiliars.GetHeadPosition(); pos != nullptr;) {
            const int32_t id = int32_t(reinterpret_cast<intptr_t>(m_lstFamiliars.GetNext(pos)));
            if (CGameSprite* familiar = FindCreatureById(id); familiar != nullptr && familiar->IsOwnedLocally())
                move(*familiar, 0);
        }
    }
    UpdateActionBarForSelection();
    // The user need not be a party member or familiar, so its state is sent here even when no move
    // above did so.
    if (user != nullptr && user->IsOwnedLocally()) SendCreatureUpdate(*user);
    CloseTransfer(true, destination, entrancePoint, listenToJoin);
}
