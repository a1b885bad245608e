/*
 * Builds an area in memory through short calls and turns it into the bytes of an area file. Each
 * Add method of CAreaBuilder appends one entry to a list in m_area, fills it from the arguments
 * and some fixed defaults, and returns a reference through which the caller can set more. SetSongs
 * and SetExplored replace their part as a whole. Write can come at any time and takes m_area as it
 * stands. Records with named members are filled directly, the others through SetField and SetText
 * at byte offsets, where offset and width must match the record's layout.
 */
#include "writers/area_writer.h"

#include <algorithm>

#include "writers/creature_writer.h"
#include "writers/effect_writer.h"
#include "world/objects/scenery/game_ambient_sound.h"
#include "world/objects/scenery/game_spawn_point.h"
#include "world/objects/scenery/game_static_animation.h"

namespace {

// Left, top, right, bottom of the outline, inclusive, as four u16 at the offset.
template <class R>
void SetOutlineBox(R& record, size_t offset, const std::vector<CAreaVertex>& outline) {
    // Without a vertex the box keeps what the new record holds; going on would store the inverted
    // start values 65535, 65535, 0, 0.
    if (outline.empty()) return;
    // The start values lie at the far ends, so the first vertex replaces them. The vertices (10,
    // 40) and (30, 20) give the box 10, 20, 30, 40.
    uint16_t left = 0xFFFF, top = 0xFFFF, right = 0, bottom = 0;
    for (const CAreaVertex& v : outline) {
        left = std::min(left, v.m_nX), top = std::min(top, v.m_nY);
        right = std::max(right, v.m_nX), bottom = std::max(bottom, v.m_nY);
    }
    record.SetField(offset, 2, left);
    record.SetField(offset + 2, 2, top);
    record.SetField(offset + 4, 2, right);
    record.SetField(offset + 6, 2, bottom);
}

// Goes through CResourceName so that names kept as raw text in a record get the same form as those
// in members of that type.
void SetName(auto& record, size_t offset, std::string_view name) {
    record.SetText(offset, CResourceName::kLength, CResourceName(name).View());
}

}  // namespace

CAreaBuilder::CAreaBuilder(std::string_view tileMap) { m_area.m_header.SetTileMapName(CResourceName(tileMap)); }

// The destination is set to the position itself, so the new actor has no walk pending. The
// creature's bytes are stored with the actor rather than looked up by name.
SAreaActor& CAreaBuilder::AddActor(std::string_view creatureName, int16_t x, int16_t y,
                                   std::vector<uint8_t> creatureData, uint16_t facing) {
    SAreaActor& a = m_area.m_actors.emplace_back();
    a.m_record.m_creature = CResourceName(creatureName);
    // Takes the first byte of the stored name, not of the argument, and falls back to '*' when the
    // name is not set.
    a.m_record.m_cResourceLetter = a.m_record.m_creature.IsSet() ? uint8_t(a.m_record.m_creature.Bytes()[0]) : '*';
    a.m_record.m_nX = a.m_record.m_nDestX = x;
    a.m_record.m_nY = a.m_record.m_nDestY = y;
    a.m_record.m_nFacing = facing;
    a.m_record.m_nAreaCount = 1;
    // 24 set bits, one for each hour of the day, so the actor is there around the clock. The spawn
    // points, ambient sounds and static animations below use the same value for their schedules.
    a.m_record.m_dwActiveHours = 0xFFFFFF;
    a.m_creatureData = std::move(creatureData);
    return a;
}

// Turns the creature into its file image and hands over to the overload above, so both ways give
// the same actor.
SAreaActor& CAreaBuilder::AddActor(std::string_view creatureName, int16_t x, int16_t y, const SCreatureFile& creature,
                                   uint16_t facing) {
    return AddActor(creatureName, x, y, WriteCreatureFileImage(creature), facing);
}

CAreaEntranceRecord& CAreaBuilder::AddEntrance(std::string_view name, uint16_t x, uint16_t y, uint16_t facing) {
    CAreaEntranceRecord& e = m_area.m_entrances.emplace_back();
    e.SetName(name);
    e.m_nX = x, e.m_nY = y, e.m_nFacing = facing;
    return e;
}

CVariableRecord& CAreaBuilder::AddVariable(std::string_view name, int32_t value) {
    CVariableRecord& v = m_area.m_variables.emplace_back();
    v.SetName(name);
    v.m_nValue = value;
    return v;
}

// The fields lie at fixed offsets: x at 0, y at 2, the text reference at 4 with four bytes, a
// fixed 1 at 8 and the colour at 10. The cast keeps a negative reference's bits, so -1 is stored
// as 0xFFFFFFFF.
CMapNoteRecord& CAreaBuilder::AddMapNote(uint16_t x, uint16_t y, int32_t text, uint16_t colour) {
    CMapNoteRecord& n = m_area.m_mapNotes.emplace_back();
    n.SetField(0, 2, x);
    n.SetField(2, 2, y);
    n.SetField(4, 4, uint32_t(text));
    n.SetField(8, 2, 1);
    n.SetField(10, 2, colour);
    return n;
}

void CAreaBuilder::SetSongs(std::span<const int32_t> songs, std::string_view dayAmbient, uint32_t dayVolume,
                            std::string_view nightAmbient, uint32_t nightVolume) {
    CAreaSongBlock& b = m_area.m_songs;
    // Starting from the absent block gives the slots without a song that block's values and drops
    // what an earlier call set. Songs beyond kSongs are left out without an error.
    b = CAreaSongBlock::Absent();
    for (size_t i = 0; i < songs.size() && i < size_t(CAreaSongBlock::kSongs); ++i) b.m_songs[i] = songs[i];
    b.m_dayAmbient = CResourceName(dayAmbient);
    b.m_nDayVolume = dayVolume;
    b.m_nightAmbient = CResourceName(nightAmbient);
    b.m_nNightVolume = nightVolume;
}

void CAreaBuilder::SetExplored(size_t cells, std::span<const size_t> explored) {
    // Sizes the mask for the area's cells with all of them unexplored, so a second call does not
    // add to the first.
    m_area.m_explored.assign(ExploredMaskSize(cells), 0);
    // Cell numbers outside the area are skipped, because their bits would lie beyond what the mask
    // was sized for.
    for (size_t cell : explored)
        if (cell < cells) SetCellExplored(m_area.m_explored, cell);
}

SAreaDoor& CAreaBuilder::AddDoor(std::string_view name, std::string_view tileGroup, uint32_t flags,
                                 std::vector<CAreaVertex> openOutline, std::vector<CAreaVertex> closedOutline,
                                 std::vector<CAreaVertex> openCells, std::vector<CAreaVertex> closedCells) {
    SAreaDoor& d = m_area.m_doors.emplace_back();
    d.m_record.SetText(CDoorRecord::kNameOffset, CDoorRecord::kNameSize, name);
    SetName(d.m_record, CDoorRecord::kDoorIdOffset, tileGroup);
    d.m_record.SetField(CDoorRecord::kFlagsOffset, 4, flags);
    // Both boxes are worked out here because the outlines are moved away two lines below and would
    // then be empty.
    SetOutlineBox(d.m_record, 0x38, openOutline);
    SetOutlineBox(d.m_record, 0x40, closedOutline);
    // The position in this list is all that tells the four runs apart: open outline, closed
    // outline, open cells, closed cells.
    d.m_runs = {std::move(openOutline), std::move(closedOutline), std::move(openCells), std::move(closedCells)};
    return d;
}

// The destination is stored as a resource name and the entrance as plain text of its own size, so
// the two go through different setters. The outline is moved last, after its box has been taken.
SAreaRegion& CAreaBuilder::AddRegion(std::string_view name, uint16_t kind, std::vector<CAreaVertex> outline,
                                     std::string_view destination, std::string_view entrance) {
    SAreaRegion& r = m_area.m_regions.emplace_back();
    r.m_record.SetText(CRegionRecord::kNameOffset, CRegionRecord::kNameSize, name);
    r.m_record.SetField(CRegionRecord::kKindOffset, 2, kind);
    SetOutlineBox(r.m_record, CRegionRecord::kBoxOffset, outline);
    SetName(r.m_record, CRegionRecord::kDestinationOffset, destination);
    r.m_record.SetText(CRegionRecord::kEntranceOffset, CRegionRecord::kEntranceSize, entrance);
    r.m_runs = {std::move(outline)};
    return r;
}

// The items are moved into the container's own list, usually as built by MakeStoredItem; their
// number is not set in the record here.
SAreaContainer& CAreaBuilder::AddContainer(std::string_view name, uint16_t type, uint16_t x, uint16_t y,
                                           std::vector<CAreaVertex> outline, std::vector<CStoredItemRecord> items) {
    SAreaContainer& c = m_area.m_containers.emplace_back();
    c.m_record.SetText(CContainerRecord::kNameOffset, CContainerRecord::kNameSize, name);
    c.m_record.SetField(0x20, 2, x);
    c.m_record.SetField(0x22, 2, y);
    c.m_record.SetField(CContainerRecord::kTypeOffset, 2, type);
    SetOutlineBox(c.m_record, 0x38, outline);
    c.m_runs = {std::move(outline)};
    c.m_items = std::move(items);
    return c;
}

SAreaTiledObject& CAreaBuilder::AddTiledObject(std::string_view name, std::string_view tileGroup, uint32_t flags,
                                               std::vector<CAreaVertex> firstStateCells,
                                               std::vector<CAreaVertex> secondStateCells) {
    SAreaTiledObject& t = m_area.m_tiledObjects.emplace_back();
    t.m_record.SetText(CTiledObjectRecord::kNameOffset, CTiledObjectRecord::kNameSize, name);
    SetName(t.m_record, CTiledObjectRecord::kGroupOffset, tileGroup);
    t.m_record.SetField(CTiledObjectRecord::kFlagsOffset, 4, flags);
    // The run for the first state must stay ahead of that for the second, as the runs carry no
    // label.
    t.m_runs = {std::move(firstStateCells), std::move(secondStateCells)};
    return t;
}

CSpawnPointRecord& CAreaBuilder::AddSpawnPoint(std::string_view name, uint16_t x, uint16_t y,
                                               std::initializer_list<std::string_view> entries) {
    using P = CGameSpawnPoint;
    CSpawnPointRecord& r = m_area.m_spawnPoints.emplace_back();
    r.SetText(CSpawnPointRecord::kNameOffset, CSpawnPointRecord::kNameSize, name);
    r.SetField(P::kXOffset, 2, x);
    r.SetField(P::kYOffset, 2, y);
    size_t i = 0;
    // Each name fills 8 bytes, and i ends up as the number of names: three entries go to +0, +8
    // and +16 and leave 3 for the count field.
    for (std::string_view entry : entries) SetName(r, P::kEntriesOffset + 8 * i++, entry);
    r.SetField(P::kCountOffset, 2, uint32_t(i));
    // This and the next lines are defaults that the arguments don't cover; a caller that wants
    // others changes them in the returned record.
    r.SetField(P::kLevelFactorOffset, 2, 100);
    r.SetField(P::kFrequencyOffset, 2, 1);
    r.SetField(P::kCreatureCountOffset, 2, 1);
    r.SetField(P::kEnabledOffset, 2, 1);
    r.SetField(P::kScheduleOffset, 4, 0xFFFFFF);
    return r;
}

CAmbientSoundRecord& CAreaBuilder::AddAmbientSound(std::string_view name, uint16_t x, uint16_t y,
                                                   std::initializer_list<std::string_view> sounds, uint32_t interval,
                                                   uint32_t flags, uint16_t radius) {
    using A = CGameAmbientSound;
    CAmbientSoundRecord& r = m_area.m_ambientSounds.emplace_back();
    r.SetText(CAmbientSoundRecord::kNameOffset, CAmbientSoundRecord::kNameSize, name);
    r.SetField(A::kXOffset, 2, x);
    r.SetField(A::kYOffset, 2, y);
    r.SetField(A::kRadiusOffset, 2, radius);
    r.SetField(A::kVolumeOffset, 2, 100);
    // Fills the sound slots as AddSpawnPoint does its entries, so the stored count matches the
    // names written. An empty list gives a count of 0.
    size_t i = 0;
    for (std::string_view sound : sounds) SetName(r, A::kSoundsOffset + 8 * i++, sound);
    r.SetField(A::kCountOffset, 2, uint32_t(i));
    r.SetField(A::kIntervalOffset, 4, interval);
    r.SetField(A::kScheduleOffset, 4, 0xFFFFFF);
    r.SetField(A::kFlagsOffset, 4, flags);
    return r;
}

CStaticAnimationRecord& CAreaBuilder::AddStaticAnimation(std::string_view name, uint16_t x, uint16_t y,
                                                         std::string_view animation, uint16_t sequence, uint32_t flags) {
    using S = CGameStaticAnimation;
    CStaticAnimationRecord& r = m_area.m_staticAnimations.emplace_back();
    r.SetText(CStaticAnimationRecord::kNameOffset, CStaticAnimationRecord::kNameSize, name);
    r.SetField(S::kXOffset, 2, x);
    r.SetField(S::kYOffset, 2, y);
    r.SetField(S::kScheduleOffset, 4, 0xFFFFFF);
    SetName(r, S::kResourceOffset, animation);
    r.SetField(S::kSequenceOffset, 2, sequence);
    r.SetField(S::kFlagsOffset, 4, flags);
    return r;
}

SAreaTrap& CAreaBuilder::AddTrap(std::string_view projectile, uint16_t x, uint16_t y, uint16_t triggers,
                                 uint16_t delay, uint8_t side, std::span<const CEffectBody> effects) {
    SAreaTrap& trap = m_area.m_traps.emplace_back();
    trap.m_record.m_projectile = CResourceName(projectile);
    trap.m_record.m_nX = x;
    trap.m_record.m_nY = y;
    trap.m_record.m_nTriggersLeft = triggers;
    trap.m_record.m_nDelay = delay;
    trap.m_record.m_nTargetSide = side;
    trap.m_record.m_nOwner = 255;
    // The effects are turned into bytes at once, so the caller's span need not outlive the call,
    // and later changes to it don't reach the trap.
    trap.m_effectData = WriteEffectBodies(effects);
    return trap;
}

std::vector<uint8_t> CAreaBuilder::Write() const {
    std::vector<uint8_t> image;
    // Failure is told by an empty result; clearing drops what WriteAreaFile may have written
    // before it gave up, so callers have to test for empty.
    if (!WriteAreaFile(m_area, image)) image.clear();
    return image;
}

// Fills in the name, three usage values and flags; the record's other fields keep their initial
// values.
CStoredItemRecord MakeStoredItem(std::string_view name, uint16_t usage0, uint16_t usage1, uint16_t usage2,
                                 uint32_t flags) {
    CStoredItemRecord r;
    r.m_name = CResourceName(name);
    r.m_nUsage[0] = usage0, r.m_nUsage[1] = usage1, r.m_nUsage[2] = usage2;
    r.m_dwFlags = flags;
    return r;
}
