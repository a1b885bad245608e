#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

#include "effects/effect_body.h"
#include "world/area_file/area_file.h"

struct SCreatureFile;

// Builds area files for fixtures and the sample installation from what a caller describes; the
// engine's own layout (WriteAreaFile) places everything. Boxes are taken from the outlines
// (right and bottom inclusive, as stored).
class CAreaBuilder {
public:
    explicit CAreaBuilder(std::string_view tileMap);

    CAreaFile& Area() { return m_area; }

    // An actor whose creature is embedded; the resource name's first character becomes the
    // record's resource letter.
    SAreaActor& AddActor(std::string_view creatureName, int16_t x, int16_t y, std::vector<uint8_t> creatureData,
                         uint16_t facing = 0);
    // The same with the creature file the creature-file writer makes.
    SAreaActor& AddActor(std::string_view creatureName, int16_t x, int16_t y, const SCreatureFile& creature,
                         uint16_t facing = 0);
    CAreaEntranceRecord& AddEntrance(std::string_view name, uint16_t x, uint16_t y, uint16_t facing);
    CVariableRecord& AddVariable(std::string_view name, int32_t value);
    // Songs by type 0-9; the day and night ambient loops with their volumes.
    void SetSongs(std::span<const int32_t> songs, std::string_view dayAmbient = {}, uint32_t dayVolume = 0,
                  std::string_view nightAmbient = {}, uint32_t nightVolume = 0);
    // Marks a cell of the visibility map explored; cells sizes the mask.
    void SetExplored(size_t cells, std::span<const size_t> explored);
    SAreaDoor& AddDoor(std::string_view name, std::string_view tileGroup, uint32_t flags,
                       std::vector<CAreaVertex> openOutline, std::vector<CAreaVertex> closedOutline,
                       std::vector<CAreaVertex> openCells, std::vector<CAreaVertex> closedCells);
    // Kind 0 proximity, 1 info, 2 travel (with its destination area and entrance).
    SAreaRegion& AddRegion(std::string_view name, uint16_t kind, std::vector<CAreaVertex> outline,
                           std::string_view destination = {}, std::string_view entrance = {});
    SAreaContainer& AddContainer(std::string_view name, uint16_t type, uint16_t x, uint16_t y,
                                 std::vector<CAreaVertex> outline, std::vector<CStoredItemRecord> items);
    SAreaTiledObject& AddTiledObject(std::string_view name, std::string_view tileGroup, uint32_t flags,
                                     std::vector<CAreaVertex> firstStateCells, std::vector<CAreaVertex> secondStateCells);
    // A spawn point of the entries (creature resources or "RD" groups), enabled in every hour,
    // one creature of level factor 100 each second; other fields are set on the record by the
    // spawn point's offsets.
    CSpawnPointRecord& AddSpawnPoint(std::string_view name, uint16_t x, uint16_t y,
                                     std::initializer_list<std::string_view> entries);
    // An ambient of the sounds, enabled in every hour at full volume; looping with one sound and
    // the looping flag, else one sound every interval seconds.
    CAmbientSoundRecord& AddAmbientSound(std::string_view name, uint16_t x, uint16_t y,
                                         std::initializer_list<std::string_view> sounds, uint32_t interval,
                                         uint32_t flags, uint16_t radius = 0);
    // A static animation of an animation-cell resource's sequence, shown in every hour.
    CStaticAnimationRecord& AddStaticAnimation(std::string_view name, uint16_t x, uint16_t y, std::string_view animation,
                                               uint16_t sequence, uint32_t flags);

    // A projectile trap armed at the point: the resource, its checks left, ticks to the next check,
    // the EA value it includes and its effect bodies (no owner).
    SAreaTrap& AddTrap(std::string_view projectile, uint16_t x, uint16_t y, uint16_t triggers, uint16_t delay,
                       uint8_t side, std::span<const CEffectBody> effects);

    // A map note at the point: the text's string reference and the colour, kind 1.
    CMapNoteRecord& AddMapNote(uint16_t x, uint16_t y, int32_t text, uint16_t colour);

    // The image; empty when the layout refuses it.
    std::vector<uint8_t> Write() const;

private:
    CAreaFile m_area;
};

// A stored item record of a name with its three usage counts.
CStoredItemRecord MakeStoredItem(std::string_view name, uint16_t usage0 = 1, uint16_t usage1 = 0,
                                 uint16_t usage2 = 0, uint32_t flags = 0);
