/*
 * Builds area doors from their records, switches them between open and closed, and writes them
 * back. One state change has to keep several things in step: the open flag, the tile group's
 * requested state, the blocking cells in the area's search map and the flag on a linked trigger
 * region; MoveToState gathers these. SetOpen puts the lock, key, occupancy and trap rules in front
 * of it and posts the result, while ApplyState takes over a given state without posting anything.
 * Clicks come in through IsOver and OnGroupOrder, which turns them into orders for the selected
 * creatures. Most of this needs m_pArea, which is set only once the door is placed.
 */
#include "world/objects/game_door.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "media/sound/sound_mixer.h"
#include "media/sound/sound_sample.h"
#include "media/video/polygon.h"
#include "messages/world/message_add_trigger.h"
#include "messages/world/message_door.h"
#include "messages/world/message_play_sound.h"
#include "messages/message_router.h"
#include "rules/item_instance.h"
#include "screens/world/screen_world.h"
#include "script/compiled_script.h"
#include "world/objects/area_object_common.h"
#include "world/objects/area_outline.h"
#include "world/area/game_area.h"
#include "world/objects/game_trigger.h"

namespace {

constexpr int kNameSize = 32;

// The record stores the last column and row inside the box, while the rectangle's right and bottom
// lie just outside it. Stored values 10, 20, 30, 40 become left 10, top 20, right 31, bottom 41.
CRectangle ReadBox(const CDoorRecord& r, size_t offset) {
    return CRectangle{int32_t(r.GetField(offset, 2)), int32_t(r.GetField(offset + 2, 2)),
                      int32_t(r.GetField(offset + 4, 2)) + 1, int32_t(r.GetField(offset + 6, 2)) + 1};
}
// Takes the 1 off right and bottom again, so a box that is read and written unchanged gives the
// same record values.
void WriteBox(CDoorRecord& r, size_t offset, const CRectangle& box) {
    r.SetField(offset, 2, uint32_t(box.left));
    r.SetField(offset + 2, 2, uint32_t(box.top));
    r.SetField(offset + 4, 2, uint32_t(box.right - 1));
    r.SetField(offset + 6, 2, uint32_t(box.bottom - 1));
}
CPosition ReadPoint(const CDoorRecord& r, size_t offset) {
    return CPosition{int32_t(r.GetField(offset, 2)), int32_t(r.GetField(offset + 2, 2))};
}
void WritePoint(CDoorRecord& r, size_t offset, const CPosition& p) {
    r.SetField(offset, 2, uint32_t(p.x));
    r.SetField(offset + 2, 2, uint32_t(p.y));
}
CResourceName ReadName(const CDoorRecord& r, size_t offset) {
    return CResourceName(r.GetText(offset, CResourceName::kLength));
}
void WriteName(CDoorRecord& r, size_t offset, const CResourceName& name) {
    r.SetText(offset, CResourceName::kLength, name.View());
}
// The middle of the box's bottom edge, from the record's inclusive values.
CPosition Anchor(const CRectangle& box) { return CPosition{(box.left + box.right - 1) >> 1, box.bottom - 1}; }

// Right and bottom are excluded, matching the boxes ReadBox makes: with right 31, x 30 is inside
// and x 31 is not.
bool InBox(const CRectangle& box, const CPosition& p) {
    return p.x >= box.left && p.x < box.right && p.y >= box.top && p.y < box.bottom;
}
// A door without an outline accepts every point here, which leaves the decision to the box test
// made beside it.
bool InOutline(const std::vector<CPosition>& outline, const CPosition& p) {
    return outline.empty() || PointInPolygon(p, outline.data(), int(outline.size()));
}

// A squared distance with y stretched by 4/3, since 16/9 is the square of that. For dx 3 and dy 3
// it gives 9 + 9 * 16 / 9 = 25. Limits compared with it must be squared too.
int64_t WeightedDistance(const CPosition& a, const CPosition& b) {
    const int64_t dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy * 16 / 9;
}

std::string Upper(std::string s) {
    // The cast matters because toupper is undefined for negative values, which a plain char above
    // 127 can be.
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

CGameDoor::CGameDoor() : CGameScriptedObject(kTypeDoor) {}

// Enters the door into the area's tiled objects and search map before it has an id, so a caller
// that gives up afterwards must undo both, as Create does.
CGameDoor::CGameDoor(CGameArea* area, const CDoorRecord& source, std::span<const CAreaVertex> vertices)
    : CGameScriptedObject(kTypeDoor) {
    CDoorRecord record = source;
    // 2: runs past the table are dropped.
    std::array<std::span<const CAreaVertex>, 4> runs;
    // The order of kVertexRuns fixes the meaning of the indexes: open outline, closed outline,
    // open cells, closed cells. Marshal fills its runs in the same order.
    for (size_t i = 0; i < CDoorRecord::kVertexRuns.size(); ++i) {
        const SAreaRunField& f = CDoorRecord::kVertexRuns[i];
        runs[i] = AreaVertexRun(vertices, record.GetRunFirst(f), record.GetRunCount(f));
    }
    // 3
    m_doorId = ReadName(record, CDoorRecord::kDoorIdOffset);
    m_rOpenBox = ReadBox(record, CDoorRecord::kOpenBoxOffset);
    m_rClosedBox = ReadBox(record, CDoorRecord::kClosedBoxOffset);
    m_nCursor = int32_t(record.GetField(CDoorRecord::kCursorOffset, 4));
    m_dwFlags = record.GetField(CDoorRecord::kFlagsOffset, 4);
    m_ptAccess1 = ReadPoint(record, CDoorRecord::kAccess1Offset);
    m_ptAccess2 = ReadPoint(record, CDoorRecord::kAccess2Offset);
    m_nLockpickString = record.GetField(CDoorRecord::kLockpickStringOffset, 4);
    m_scriptName = ReadName(record, CDoorRecord::kScriptOffset);
    m_sName = std::string(record.GetText(CDoorRecord::kNameOffset, CDoorRecord::kNameSize));
    // The field holds 24 bytes: reading on would take the speaker and dialogue bytes into the name.
    m_sLinkedRegion = std::string(record.GetText(CDoorRecord::kLinkedRegionOffset, CDoorRecord::kLinkedRegionSize));
    m_nSpeakerName = record.GetField(CDoorRecord::kSpeakerOffset, 4);
    m_dialogue = ReadName(record, CDoorRecord::kDialogueOffset);
    m_nValue54 = int16_t(record.GetField(CDoorRecord::kValue54Offset, 2));
    // A stored 0 stands for 20, and since the member keeps the 20, Marshal writes 20 rather than
    // the original 0.
    if (m_nValue54 == 0) m_nValue54 = 20;
    m_nValue56 = int16_t(record.GetField(CDoorRecord::kValue56Offset, 2));
    m_openSound = ReadName(record, CDoorRecord::kOpenSoundOffset);
    m_closeSound = ReadName(record, CDoorRecord::kCloseSoundOffset);
    m_nTrapDetection = int16_t(record.GetField(CDoorRecord::kTrapDetectionOffset, 2));
    m_nTrapRemoval = int16_t(record.GetField(CDoorRecord::kTrapRemovalOffset, 2));
    m_nTrapped = int16_t(record.GetField(CDoorRecord::kTrappedOffset, 2));
    m_nTrapDetected = int16_t(record.GetField(CDoorRecord::kTrapDetectedOffset, 2));
    // The cast keeps the sign: a stored 0xFFFF becomes -1, and the uint16_t cast in Marshal turns
    // it back into 0xFFFF.
    m_nTrapLaunchX = int16_t(record.GetField(CDoorRecord::kTrapLaunchXOffset, 2));
    m_nTrapLaunchY = int16_t(record.GetField(CDoorRecord::kTrapLaunchYOffset, 2));
    m_key = ReadName(record, CDoorRecord::kKeyOffset);
    m_nDetectionDifficulty = record.GetField(CDoorRecord::kDetectionOffset, 4);
    m_nLockDifficulty = record.GetField(CDoorRecord::kLockDifficultyOffset, 4);
    m_nFlashCountdown = 0;
    // 4
    const int16_t state = IsOpen() ? CTileGroupSwitch::kStateOpen : CTileGroupSwitch::kStateClosed;
    // The list holds a pointer to a member of this door, not a copy, so the node must be taken out
    // before the door dies. The destructor and RemoveFromArea both see to that.
    CPointerList::Position node = area != nullptr ? area->m_lTiledObjects.AddTail(&m_tileGroup) : nullptr;
    m_tileGroup.Init(area != nullptr ? area->m_pTileMap : nullptr, m_doorId, node, state);
    // 5
    if (m_scriptName.IsSet()) SetScript(0, CCompiledScript::CCompiledScriptFromResource(m_scriptName).release());
    // 6
    m_openOutline = SimplifyOutline(runs[0]);
    m_closedOutline = SimplifyOutline(runs[1]);
    // Unlike the outlines, the cell lists are not simplified: they are handed to the search map as
    // individual cells, not as the corners of a polygon.
    m_openCells = ToPositions(runs[2]);
    m_closedCells = ToPositions(runs[3]);
    // 7
    m_ptOpenAnchor = Anchor(m_rOpenBox);
    m_ptClosedAnchor = Anchor(m_rClosedBox);
    // 8
    m_pArea = area;
    MarkCells(GetCurrentCells(), true);
    m_pArea = nullptr;
}

// A null node means RemoveFromArea has already unlinked the tile group; without that test the same
// node would be removed twice.
CGameDoor::~CGameDoor() {
    if (m_pArea != nullptr && m_tileGroup.m_posListNode != nullptr) {
        m_pArea->m_lTiledObjects.RemoveAt(m_tileGroup.m_posListNode);
        m_tileGroup.m_posListNode = nullptr;
    }
}

// Answers null when the id table has no room for the door. On success the door is left to the
// table and the area, and the returned pointer is for use only.
CGameDoor* CGameDoor::Create(CGameArea* area, const CDoorRecord& record, std::span<const CAreaVertex> vertices) {
    auto* door = new CGameDoor(area, record, vertices);
    int32_t id = -1;
    if (GetObjectIdTable().Add(id, door) != CObjectIdTable::kDone) {
        // Undo what construction entered into the area.
        door->m_pArea = area;
        door->MarkCells(door->GetCurrentCells(), false);
        delete door;
        return nullptr;
    }
    door->AddToArea(area, door->IsOpen() ? door->m_ptOpenAnchor : door->m_ptClosedAnchor, 0, 0);
    door->m_objectSpecifier.m_name = CTextString(door->m_sName.c_str());
    // Lets other objects find the door by name. A door without a name is left out, so that
    // nameless doors do not share one empty entry.
    if (area != nullptr && !door->m_sName.empty()) area->m_cObjectNames.SetInt(door->m_sName, id);
    return door;
}

// Starts from a blank record, so whatever is not set below keeps the blank record's value. Only
// the counts of the vertex runs are filled in; their first indexes depend on where the caller
// stores the vertices.
void CGameDoor::Marshal(CDoorRecord& out, std::array<std::vector<CAreaVertex>, 4>& runs) const {
    out = CDoorRecord();
    out.SetText(CDoorRecord::kNameOffset, CDoorRecord::kNameSize, m_sName);
    WriteName(out, CDoorRecord::kDoorIdOffset, m_doorId);
    out.SetField(CDoorRecord::kFlagsOffset, 4, m_dwFlags);
    WriteBox(out, CDoorRecord::kOpenBoxOffset, m_rOpenBox);
    WriteBox(out, CDoorRecord::kClosedBoxOffset, m_rClosedBox);
    out.SetField(CDoorRecord::kValue54Offset, 2, uint16_t(m_nValue54));
    out.SetField(CDoorRecord::kValue56Offset, 2, uint16_t(m_nValue56));
    WriteName(out, CDoorRecord::kOpenSoundOffset, m_openSound);
    WriteName(out, CDoorRecord::kCloseSoundOffset, m_closeSound);
    out.SetField(CDoorRecord::kCursorOffset, 4, uint32_t(m_nCursor));
    out.SetField(CDoorRecord::kTrapDetectionOffset, 2, uint16_t(m_nTrapDetection));
    out.SetField(CDoorRecord::kTrapRemovalOffset, 2, uint16_t(m_nTrapRemoval));
    out.SetField(CDoorRecord::kTrappedOffset, 2, uint16_t(m_nTrapped));
    out.SetField(CDoorRecord::kTrapDetectedOffset, 2, uint16_t(m_nTrapDetected));
    out.SetField(CDoorRecord::kTrapLaunchXOffset, 2, uint16_t(m_nTrapLaunchX));
    out.SetField(CDoorRecord::kTrapLaunchYOffset, 2, uint16_t(m_nTrapLaunchY));
    WriteName(out, CDoorRecord::kKeyOffset, m_key);
    WriteName(out, CDoorRecord::kScriptOffset, m_scriptName);
    out.SetField(CDoorRecord::kDetectionOffset, 4, m_nDetectionDifficulty);
    out.SetField(CDoorRecord::kLockDifficultyOffset, 4, m_nLockDifficulty);
    WritePoint(out, CDoorRecord::kAccess1Offset, m_ptAccess1);
    WritePoint(out, CDoorRecord::kAccess2Offset, m_ptAccess2);
    out.SetField(CDoorRecord::kLockpickStringOffset, 4, m_nLockpickString);
    // At most the field's 24 bytes, so the speaker and dialogue are never overwritten.
    out.SetText(CDoorRecord::kLinkedRegionOffset, CDoorRecord::kLinkedRegionSize, m_sLinkedRegion);
    out.SetField(CDoorRecord::kSpeakerOffset, 4, m_nSpeakerName);
    WriteName(out, CDoorRecord::kDialogueOffset, m_dialogue);
    runs[0] = ToAreaVertices(m_openOutline);
    runs[1] = ToAreaVertices(m_closedOutline);
    runs[2] = ToAreaVertices(m_openCells);
    runs[3] = ToAreaVertices(m_closedCells);
    for (size_t i = 0; i < runs.size(); ++i) out.SetRunCount(CDoorRecord::kVertexRuns[i], uint32_t(runs[i].size()));
}

// Setting and clearing pass the same barrier arguments, so a clear addresses the same kind of
// blocking that the set entered.
void CGameDoor::MarkCells(const std::vector<CPosition>& cells, bool on) {
    if (m_pArea == nullptr || cells.empty()) return;
    if (on)
        m_pArea->m_cSearchMap.SetBlockingCells(cells, CellsBarrier(), CellsBoth());
    else
        m_pArea->m_cSearchMap.ClearBlockingCells(cells, CellsBarrier(), CellsBoth());
}

// Makes the change itself, with no lock check, sound, trigger or message; those belong to the
// callers. The tile group only receives a request for its new state.
void CGameDoor::MoveToState(bool open, bool touchRegion) {
    if (open) {
        m_dwFlags |= kFlagOpen;
        m_pos = m_ptClosedAnchor;
        m_tileGroup.m_nRequestedState = CTileGroupSwitch::kStateOpen;
        if (touchRegion) SetLinkedRegionActive(false);
        // Clearing comes before marking because the two lists may share cells. If (5, 7) is in
        // both, this order leaves it blocked, while the reverse would open a gap in the door.
        MarkCells(m_closedCells, false);
        MarkCells(m_openCells, true);
    } else {
        m_dwFlags &= ~kFlagOpen;
        m_pos = m_ptOpenAnchor;
        m_tileGroup.m_nRequestedState = CTileGroupSwitch::kStateClosed;
        if (touchRegion) SetLinkedRegionActive(true);
        MarkCells(m_openCells, false);
        MarkCells(m_closedCells, true);
    }
}

// Plays at the door's current m_pos, so SetOpen calls it before MoveToState changes that position.
void CGameDoor::PlayDoorSound(bool opening) {
    if (m_pDoorSound == nullptr) m_pDoorSound = std::make_unique<CSoundSample>();
    // While the last sound is still running, neither a new one is started nor a message posted, so
    // quick toggling does not pile up sounds.
    if (m_pDoorSound->IsPlaying(false)) return;
    const bool secret = (m_dwFlags & kFlagSecret) != 0;
    CResourceName name = opening ? m_openSound : m_closeSound;
    // The fallback is chosen by direction and by the secret flag, and only when the record named
    // no sound of its own.
    if (!name.IsSet()) name = CResourceName(opening ? (secret ? "AMB_D04A" : "AMB_D03A") : (secret ? "AMB_D04B" : "AMB_D03B"));
    // Without a mixer the listener counts as standing at the origin.
    int lx = 0, ly = 0, lz = 0;
    if (g_pHollin != nullptr)
        if (CSoundMixer* mixer = g_pHollin->GetSoundMixer()) mixer->GetListenerPosition(lx, ly, lz);
    const int64_t dx = m_pos.x - lx, dy = m_pos.y - ly;
    // Falls from 99 at the listener to 0 at a distance of 80 units, one unit being 16 across or 12
    // down. For dx 160 and dy 120 the sum is 100 + 100, and 200 * 99 / 6400 is 3, giving 96.
    // Beyond 80 units max holds it at 0.
    const int64_t priority = std::max<int64_t>(0, 99 - (dy * dy / 144 + dx * dx / 256) * 99 / 6400);
    m_pDoorSound->SetResource(name);
    m_pDoorSound->SetChannel(kSoundChannel, m_pArea);
    m_pDoorSound->SetPriority(int(priority));
    m_pDoorSound->PlayAt(m_pos.x, m_pos.y, m_posZ, false);
    // Carries the resolved name, so a receiver does not have to repeat the fallback choice.
    auto* message = new CMessagePlaySound(name, false, m_id, m_id);
    message->m_nChannel = kSoundChannel;
    SendToRouter(message);
}

void CGameDoor::SendState() { SendToRouter(new CMessageDoorState(this, m_id, m_id)); }

// A toggle: the direction comes from the door's present state, not from an argument. With forced
// set, the lock neither stops the opener nor is it released.
void CGameDoor::SetOpen(const CObjectSpecifier& opener, bool forced) {
    CVelGame* game = Game();
    const int32_t openerId = opener.m_instanceID;
    CGameSprite* openerCreature = FindCreatureById(openerId);
    // 1
    if ((m_dwFlags & kFlagLocked) != 0 && !forced) {
        // A key held by the party is enough whoever the opener is. Only when the party lacks it
        // are the opener's own slots and then its bags searched.
        const bool partyHasKey = m_key.IsSet() && game != nullptr && game->PartyHasItem(m_key);
        if (!partyHasKey) {
            SendToRouter(new CMessageAddTrigger(CScriptTrigger(kTriggerLocked, opener, 0), m_id, m_id));
            // A door that names no key cannot be opened by carrying one, so the search of the
            // opener's items is skipped and a different text is shown.
            if (!m_key.IsSet()) {
                SendToRouter(new CMessageDisplayStringRefSound(-1, kTextLockedNoKey, 0, kTextColour, m_id, openerId));
                return;
            }
            const bool carries = openerCreature != nullptr &&
                                 (openerCreature->FindItemSlotByResRef(m_key, 0, false, false) >= 0 ||
                                  openerCreature->FindItemInBags(m_key) != nullptr);
            if (!carries) {
                SendToRouter(new CMessageDisplayStringRefSound(-1, kTextNeedsKey, 0, kTextColour, m_id, openerId));
                return;
            }
        }
    }
    // 2
    if (m_key.IsSet() && (m_dwFlags & kFlagKeyUsedUp) != 0) {
        // The party pays first, and the opener's slot is charged only if nothing was taken there,
        // so one use does not cost two charges.
        const bool taken = game != nullptr && game->ConsumePartyItemCharges(m_key, 1, 0, m_id);
        if (!taken && openerCreature != nullptr) {
            const int slot = openerCreature->FindItemSlotByResRef(m_key, 0, false, false);
            if (slot >= 0) SendToRouter(new CMessageSetItemCharges(int16_t(slot), 1, 0, m_id, openerId));
        }
    }
    // Kept in a local because MoveToState flips the state, while the choice of trigger in step 6
    // still needs the old one.
    const bool closing = IsOpen();
    if (closing) {
        // 3
        if (!forced) m_dwFlags &= ~kFlagLocked;
        // Something standing on the closed cells keeps the door open, unless its flag lets it
        // close on creatures. The early return means no sound, state message or trigger follows.
        if ((m_dwFlags & kFlagClosesOnCreatures) == 0 && m_pArea != nullptr &&
            !m_pArea->m_cSearchMap.AreCellsFree(m_closedCells))
            return;
        PlayDoorSound(false);
        MoveToState(false, true);
    } else {
        // 4
        if (!forced) m_dwFlags &= ~kFlagLocked;
        PlayDoorSound(true);
        MoveToState(true, true);
    }
    // 5
    if (IsOwnedLocally()) SendState();
    // 6
    if (m_nTrapped == 0) {
        AddTrigger(CScriptTrigger(closing ? kTriggerClosed : kTriggerOpened, opener, 0));
    } else {
        // The trigger goes out before the trap is disarmed. A trap with the reset flag keeps
        // m_nTrapped and so answers the next use as well.
        SendToRouter(new CMessageAddTrigger(
            CScriptTrigger(closing ? kTriggerTrapClosing : kTriggerTrapOpening, opener, 0), m_id, m_id));
        if ((m_dwFlags & kFlagResetTrap) == 0) {
            m_nTrapped = 0;
            // The message from step 5 was made while the trap was still set, so a second one is
            // needed to pass on the disarmed value.
            SendState();
        }
    }
}

// Posts nothing and plays nothing, so taking over a state cannot set off another round of
// messages.
void CGameDoor::ApplyState(bool open, uint32_t flags, int16_t trapped, int16_t trapDetected) {
    if (IsOpen() && !open) MoveToState(false, true);
    else if (!IsOpen() && open) MoveToState(true, true);
    // Comes after the move because IsOpen must still tell the old state above; with the flags
    // replaced first, the cells and tiles would never be switched. The whole word is replaced,
    // including the open bit MoveToState has just set.
    m_dwFlags = flags;
    m_nTrapped = trapped;
    m_nTrapDetected = trapDetected;
}

// Opens without a sound, a trigger or a look at the lock. The state is posted even if the door was
// already open.
void CGameDoor::SetOpenDirect(bool forced) {
    if ((m_dwFlags & kFlagLockOnLeave) == 0 && !forced) return;
    if (!IsOpen()) MoveToState(true, true);
    SendState();
}

void CGameDoor::CloseAndLock(bool forced) {
    if ((m_dwFlags & kFlagLockOnLeave) == 0 && !forced) return;
    // Has to be read before the open flag is cleared below, or the cells would never be swapped.
    const bool wasOpen = IsOpen();
    m_pos = m_ptClosedAnchor;
    m_dwFlags = (m_dwFlags & ~kFlagOpen) | kFlagLocked;
    m_tileGroup.m_nRequestedState = CTileGroupSwitch::kStateClosed;
    // Cells swap only when the door was open: marking an already marked set twice is harmless
    // for the bits, but the party's sight recast belongs to a real change.
    if (wasOpen) {
        MarkCells(m_openCells, false);
        MarkCells(m_closedCells, true);
    }
    SendState();
}

// Despite the parameter's name this runs for both directions: true sets the region's door-closed
// flag and false clears it.
void CGameDoor::SetLinkedRegionActive(bool closing) {
    if (m_sLinkedRegion.empty() || m_pArea == nullptr) return;
    std::string name = m_sLinkedRegion.substr(0, kNameSize);
    // The name is put in upper case for the lookup, and -1 is the answer for a name that is not
    // there.
    const int32_t id = m_pArea->m_cObjectNames.GetInt(Upper(name), -1);
    CGameEntity* object = id != -1 ? FindObjectById(id) : nullptr;
    // The name table is shared by different kinds of objects, doors among them, so the type must
    // be checked before the cast to a trigger.
    if (object == nullptr || object->GetObjectType() != ObjectKind::kTrigger) return;
    auto* region = static_cast<CGameTrigger*>(object);
    if (closing)
        region->m_dwFlags |= CGameTrigger::kFlagDoorClosed;
    else
        region->m_dwFlags &= ~CGameTrigger::kFlagDoorClosed;
}

// When both points are equally far away, the second one is chosen.
CPosition CGameDoor::GetNearestAccessPoint(const CPosition& point) const {
    return WeightedDistance(point, m_ptAccess1) < WeightedDistance(point, m_ptAccess2) ? m_ptAccess1 : m_ptAccess2;
}

void CGameDoor::SetFlashTimer(int16_t value) { areaobject::SetFlashTimer(*this, m_nFlashCountdown, value); }

int32_t CGameDoor::StartDialog(CGameSprite& creature) {
    CVelGame* game = Game();
    // Only the creature in the party's first slot can start the talk, and only with a door that
    // has a dialogue.
    if (game == nullptr || game->m_aPartyIds[0] != creature.m_id || !m_dialogue.IsSet()) return kDialogRefused;
    const CPosition access = GetNearestAccessPoint(creature.m_pos);
    if (g_nEngineMode == 3) {
        if (!InBox(IsOpen() ? m_rOpenBox : m_rClosedBox, creature.m_pos)) {
            // Each coordinate is turned into a cell before subtracting. A creature at (100, 60)
            // and an access point at (20, 36) give 6 - 1 = 5 and 5 - 3 = 2; the larger, 5, is
            // squared and 25 is held against the limit.
            const int64_t dx = creature.m_pos.x / 16 - access.x / 16, dy = creature.m_pos.y / 12 - access.y / 12;
            const int64_t cells = std::max(std::abs(dx), std::abs(dy));
            if (cells * cells > kDialogCellLimit) return kDialogRefused;
        }
    } else {
        // The y difference is stretched by 4/3 before squaring: dx 30 and dy 30 give 900 + 1600 =
        // 2500, which is compared with the squared reach.
        const int64_t dx = int64_t(creature.m_pos.x) - access.x, dy = (int64_t(creature.m_pos.y) - access.y) * 4 / 3;
        if (dx * dx + dy * dy > kOrderReach) return kDialogRefused;
    }
    CScreenWorld* world = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineWorld() : nullptr;
    // All bits set means the door has no speaker name, and an empty text is passed on instead of a
    // string lookup.
    const CTextString speaker = m_nSpeakerName != uint32_t(-1) ? FetchString(int32_t(m_nSpeakerName)) : CTextString();
    if (world == nullptr || !world->StartDialog(creature, creature, false, false, m_dialogue, 0, m_id, 0, 0, CResourceName(), speaker))
        return kDialogRefused;
    return kDialogStarted;
}

void CGameDoor::AIUpdate() {
    if (m_nFlashCountdown > 0) --m_nFlashCountdown;
    ProcessScripts();
}

bool CGameDoor::PassTime(int32_t ticks) {
    m_nFlashCountdown = areaobject::FlashAfterTicks(m_nFlashCountdown, ticks);
    return true;
}

// Spreads the doors over the counter's values by their ids. With a mask of 15, a door with id 35
// is due when the counter's low four bits are 3, once in 16 counts.
bool CGameDoor::IsUpdateDue(bool active, uint32_t counter) {
    return active && (m_updateMask & counter) == (uint32_t(m_id) & m_updateMask);
}

void CGameDoor::RemoveFromArea() {
    // Unlinked before the base class call, while m_pArea still leads to the list that holds the
    // node.
    if (m_pArea != nullptr && m_tileGroup.m_posListNode != nullptr) {
        m_pArea->m_lTiledObjects.RemoveAt(m_tileGroup.m_posListNode);
        m_tileGroup.m_posListNode = nullptr;
    }
    CGameEntity::RemoveFromArea();
    // The door deletes itself once its id is released, so neither this method nor its caller may
    // touch it afterwards.
    if (GetObjectIdTable().Remove(m_id) == CObjectIdTable::kDone) delete this;
}

bool CGameDoor::IsOver(const CPosition& point) {
    // An undiscovered secret door must not react to the pointer, since that would give its place
    // away.
    if ((m_dwFlags & kFlagSecret) != 0 && (m_dwFlags & kFlagSecretDetected) == 0) return false;
    CVelGame* game = Game();
    const int16_t state = game != nullptr ? game->m_nState : 0;
    // Without a game this is false, and with it both hit tests below fail.
    const bool firstIsParty = game != nullptr && game->m_selectedGroup.FirstIsPartyMember();
    if (IsOpen()) {
        // An open door can be pointed at only in state 0; the special cases further down apply to
        // a closed one.
        if (state != 0) return false;
        return InBox(m_rOpenBox, point) && firstIsParty && InOutline(m_openOutline, point);
    }
    if (state == 2) {
        // Needs no null test: state is 2 only if it was read from an existing game.
        const int32_t kind = game->m_nStateValue;
        const bool locked = (m_dwFlags & kFlagLocked) != 0;
        if (kind == 18 || kind == 40 || kind == 255) return false;
        // This kind accepts either reason, a trap that is both set and detected or a lock, while
        // the kinds on the next line accept a lock alone.
        if (kind == 36 && !((m_nTrapped != 0 && m_nTrapDetected != 0) || locked)) return false;
        if ((kind == 12 || kind == 20) && !locked) return false;
    } else if (state != 0) {
        return false;
    }
    return InBox(m_rClosedBox, point) && firstIsParty && InOutline(m_closedOutline, point);
}

void CGameDoor::OnGroupOrder(const CPosition& point) {
    CVelGame* game = Game();
    if (game == nullptr || !game->TakesOrders()) {
        CGameEntity::OnGroupOrder(point);
        return;
    }
    CSelectedGroup& group = game->m_selectedGroup;
    // Ids are copied rather than pointers, so a member that no longer exists is simply not found
    // later on.
    const std::vector<int32_t> selected = group.CopyIds();
    // 2
    if (!selected.empty()) {
        // Posted ahead of the switch, so the click is recorded whatever state the game is in, even
        // one that gives no order.
        if (CGameSprite* first = FindCreatureById(selected.front()))
            SendToRouter(new CMessageAddTrigger(CScriptTrigger(kTriggerClicked, first->GetObjectSpecifier(), 0), m_id,
                                                m_id));
    }
    switch (game->m_nState) {
    case 0: {
        CGameSprite* leader = FindCreatureById(game->GetLeaderId());
        // One door, known by its name, gathers the whole party: the leader goes to the nearer
        // access point and opens it while the others are sent to a fixed gathering point. This
        // happens whoever is selected.
        if (!IsOpen() && m_sName == kPartyGatherDoorName && leader != nullptr) {
            const CScriptAction open(CSelectedGroup::kActionOpenDoor, m_id);
            const CScriptAction wait(CSelectedGroup::kActionFace, CPosition{-1, -1}, 0, 0);
            game->OrderPartyToMoveTo(wait, true, &open);
            const CScriptAction leaderMove(CSelectedGroup::kActionMoveToPoint, GetNearestAccessPoint(leader->m_pos), 0,
                                           0);
            const CScriptAction othersMove(CSelectedGroup::kActionMoveToPoint, kPartyGatherPoint, 0, 0);
            game->OrderPartyToMoveTo(othersMove, false, &leaderMove);
            return;
        }
        if (selected.empty()) return;
        group.AddActionToAll(CScriptAction(CSelectedGroup::kActionOpenDoor, m_id), true, nullptr);
        bool inReach = false;
        CPosition access{-1, -1};
        // Stops at the first member close enough to the door, in which case no walking order is
        // given to anyone. Otherwise access is left at the point nearest to the last member found,
        // and the whole group is sent there.
        for (int32_t id : selected) {
            CGameSprite* member = FindCreatureById(id);
            if (member == nullptr) continue;
            access = GetNearestAccessPoint(member->m_pos);
            if (WeightedDistance(member->m_pos, access) <= kOrderReach) {
                inReach = true;
                break;
            }
        }
        // An x of -1 means no selected id led to a creature, so there is nowhere to walk to.
        if (!inReach && access.x != -1)
            group.AddActionToAll(CScriptAction(CSelectedGroup::kActionMoveToPoint, access, 0, 0), false, nullptr);
        return;
    }
    case 2: {
        const bool locked = (m_dwFlags & kFlagLocked) != 0;
        // Passes the lock twice: first as locked on a closed door, then as locked whatever the
        // position. A trap counts only once it is detected. A true answer hands the order to the
        // base class.
        if (areaobject::OrderLockOrTrap(*game, m_id, !IsOpen() && locked, locked, m_nTrapped != 0 && m_nTrapDetected != 0))
            CGameEntity::OnGroupOrder(point);
        return;
    }
    case 3: CGameEntity::OnGroupOrder(point); return;
    default: return;
    }
}

void CGameDoor::DebugDump(const CTextString& text, bool print) {
    if (!print) return;
    // Names are bounded by their fields: they come from area files.
    std::printf("DEBUG DUMP: CGameDoor: Name: %.*s Trigger: %.*s\n", kNameSize, m_sName.c_str(),
                int(CDoorRecord::kLinkedRegionSize), m_sLinkedRegion.c_str());
    areaobject::PrintPlace(text, *this);
    areaobject::PrintLockAndTrap((m_dwFlags & kFlagLocked) != 0, int(m_nLockDifficulty),
                                 {m_key, m_nTrapped != 0, m_nTrapDetected != 0, (m_dwFlags & kFlagResetTrap) != 0,
                                  int(m_nTrapDetection), int(m_nTrapRemoval), m_scriptName, int(m_nTrapLaunchX),
                                  int(m_nTrapLaunchY)});
}
