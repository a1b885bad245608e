#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/types/pointer_list.h"
#include "core/types/rectangle.h"
#include "core/types/object_base.h"
#include "core/types/text_string.h"
#include "media/image/bitmap_image.h"
#include "media/sound/sound_sample.h"
#include "resources/names/resource_name.h"
#include "resources/text/ini_reader.h"
#include "resources/names/variable_hash.h"
#include "world/area_file/area_note_list.h"
#include "world/paths/path_grid.h"
#include "world/paths/sight_map.h"
#include "world/view/velmora.h"

class CActiveEffect;
class CDisplayMode;
class CGameContainer;
class CGameEntity;
class CGameMarkerLayer;
class CGroundPileRecord;
struct CAreaFile;
struct CDoorRecord;
struct CRegionRecord;
template <class R>
struct SAreaObjectWithRuns;
class CObjectSpecifier;
class COverheadText;
class CResourceTileMap;
class CSpawnIni;
class CVelGame;
class CGameSprite;

// One entrance of an area: its name (up to 32 characters), point and facing, and the rest of its
// record, written back as it was read.
struct CAreaEntrance : CObjectBase {
    CTextString m_sName;
    CPosition m_point;
    int16_t m_nFacing = 0;
    uint8_t m_kept[66] = {};
};

// One loaded map: its copies of the area file's blocks, its viewport, search map and visibility
// map, and the four draw-layer lists through which it knows the objects placed in it. The lists
// hold object ids, never pointers; every walk looks each id up again and skips ids that no longer
// resolve. Changes to a layer are queued (ids to add, list nodes to remove) and applied by
// UpdateObjectLists at the start of the area's update.
// A timed viewer: a circle of the visibility map a creature reveals for a while. Every record of
// an area shares one viewer id, so one viewer slot; records are never stored with the area.
struct CTimedViewerRecord {
    static constexpr int32_t kViewerId = 0x7FFFFFFE;
    static constexpr int32_t kRadius = 448;  // 14 x 32
    CPosition m_pt;
    int32_t m_nViewerId = kViewerId;
    uint32_t m_nExpiry = 0;
    const uint8_t* m_pSightTable = nullptr;
    int32_t m_nCreatureId = -1;
    int32_t m_nRadius = kRadius;
};

class CGameArea {
public:
    static constexpr int kLayers = 4;
    static constexpr int kScriptNameSlots = 512;
    static constexpr int kVariableSlots = 512;
    static constexpr int kTerrainClasses = 16;
    static constexpr int kEffectCounters = 7;
    static constexpr uint8_t kNotCounted = 0xFF;
    static constexpr uint8_t kSettleTicks = 8;
    // Song kinds: day, night and battle as the songs block numbers them, the song of the time of
    // day, and none.
    static constexpr uint16_t kSongDay = 0;
    static constexpr uint16_t kSongNight = 1;
    static constexpr uint16_t kSongBattle = 3;
    // The end of the game's song (the rules object plays it when the game is over).
    static constexpr uint16_t kSongGameOver = 11;
    static constexpr uint16_t kSongByTime = 256;
    static constexpr uint16_t kSongNone = 0xFFFF;
    // The cursors of the world view's move and formation orders.
    static constexpr int kCursorMove = 4;
    static constexpr int kCursorFormation = 8;

    explicit CGameArea(uint8_t areaSlot = 0);
    ~CGameArea();
    CGameArea(const CGameArea&) = delete;
    CGameArea& operator=(const CGameArea&) = delete;

    // ---- building the area from its area file ----
    // The area built from the image of its area file (the game's own, or one the area wrote of
    // itself): header, maps, tile map and viewport, visibility map, songs, marker layers, actors,
    // variables, entrances and the script runner, each object given the time that passed since
    // the image was stored. The whole image is checked first; a refused image, a missing light
    // map or tile map, and body marks or marker layers that cannot be had give false with the area
    // not loaded (what was built before the failure stays).
    bool LoadFromResource(std::span<const uint8_t> data, std::string_view name);
    // The maze's rewriting of a region record of a maze area (a name containing "AR13"): 1 makes
    // the region active, 0 inactive, -1 leaves it; it may rewrite the destination area, the
    // entrance and the script.
    int SetUpMazeRegion(std::string_view name, CRegionRecord& region);
    // Ticks since the stored time (game seconds; 0 counts none): at least 0.
    static int32_t ElapsedSince(uint32_t storedSeconds, uint32_t gameTime);
    // Area pixels per light-map pixel, to the nearest (halves away from zero); the fallback for
    // a map without size.
    static int32_t LightMapCellSize(int32_t areaPixels, int32_t mapPixels, int32_t fallback);
    // A door's two cell runs held inside a search map of width x height cells.
    static void ClampDoorCells(SAreaObjectWithRuns<CDoorRecord>& door, int32_t width, int32_t height);

    // ---- the layer lists ----
    // Queues the id for insertion into layer 0-3 and returns the queue's node; any other layer
    // queues nothing and answers null.
    CPointerList::Position AddObjectToLayer(int32_t id, uint8_t layer);
    // Queues the layer node for removal. In a session an id still queued for insertion on that
    // layer only has its queued insertion taken back.
    void RemoveObjectFromLayer(CPointerList::Position node, uint8_t layer, int32_t id);
    // Applies the queues: the main layer's additions merged by y (new objects first on equal y)
    // into its kept order, which is put right when it re-sorts; the back layer by kind; layers 2
    // and 3 just before their last node. Nothing is applied when the sort array cannot be had.
    void UpdateObjectLists();
    // Takes every object out of the area and frees the area's loaded data.
    void Unload();
    // Leaves the world view's modes: no selection rectangle or formation drag, the move cursor
    // (unless the game holds the cursor), no current sound area, no settle countdown.
    void ResetInputState();

    // The body mark of the pair of search-map cells under the point (0 or 1 in the high nibble).
    void MarkCellOccupied(const CPosition& point);
    void ClearCellOccupied(const CPosition& point);
    // The song type becomes kind and, in the visible area, its song plays with the transition
    // (after a battle song: 2 for another battle song, else 4). A battle song (3) restarts the
    // battle timer when it has run down to 30 and, with send, tells the other machines.
    void PlaySong(uint16_t kind, int transition, int send);
    // The song number of a kind (0-9 the songs block, 256 by the time of day, 11 the game-over
    // song), taken from the master area when the area has none (-1); -1 for none.
    int32_t GetSongNumber(int32_t kind) const;
    // Whether the game may be saved while the party is here: not when the area forbids it, nor
    // (outside engine mode 3, with the battle flag) while battle music runs, nor when one of its
    // objects refuses; the refusal's text reference is written out (-1 when saving may go on).
    bool PermitsSaving(int32_t& refusalText, bool situation, bool battle);
    // The first object of the area that keeps the game from being saved, in the order the test
    // above asks them, with its refusal; null when none does.
    CGameEntity* FindSavingRefuser(int32_t& refusalText, bool situation, bool battle);
    // The full-screen background picture (8-bit, resource type 1); an empty name removes it, the
    // current name changes nothing.
    void SetBackgroundBitmap(const CResourceName& name);
    CResourceName m_backgroundBitmap;
    // The body marks, all clear: one byte per search-map cell. False when they cannot be had.
    bool CreateCellFlags();
    // The mark byte of the point's cell pair; null outside the map or before the marks exist.
    uint8_t* GetCellFlags(const CPosition& point);

    // ---- the marker layers ----
    // Appends the creature's id to each marker layer that exists, below first.
    void AddCreatureMarker(int32_t id);
    // Takes the first entry equal to the id off each marker layer.
    void RemoveCreatureMarker(int32_t id);

    // ---- world-view input, at view points (the window point scaled into the view) ----
    // The left press: the drag start, the selection rectangle, the pressed object (the object
    // under the press, else the pick near the point), the formation preview and the formation
    // drag.
    void OnSelectPress(const CPosition& point);
    // The left release: a click orders the pressed object, the ground or the edge travel; a
    // larger rectangle selects (state 0) or places the formation (state 3).
    void OnSelectRelease(const CPosition& point);
    // Game state 0 centres the view on the point; states 1 and 2 complete the pending order.
    void OnDoubleClick(const CPosition& point);
    // The right press takes the object under it as the hover and starts an order drag on
    // explored ground (else the start is (-9, -9)); the right release clicks the hovered object
    // or orders the drag, and ends a pending state.
    void OnOrderPress(const CPosition& point);
    void OnClickRelease(const CPosition& point);
    // The cursor's last point; the formation drag and the rectangle follow, edge scrolling.
    void OnMouseMove(const CPosition& point);
    // A touch tap at a world point, and the end of a touch pan: the last tap point, and the pan
    // count.
    void OnTap(const CPosition& worldPoint);
    void EndPan();
    CPosition m_ptLastTap{-1, -1};
    int32_t m_nPansEnded = 0;
    // Entering clears the selection rectangle.
    void SetSelectionMode(bool on);
    // The keyboard's scroll direction, 0 while an item is dragged.
    void SetKeyScrollDirection(int32_t direction);
    // The viewport's zoom, then held within the global limits.
    void SetZoom(float zoom, bool force);
    // The pressed object's group order, when it stands in this area.
    void OrderPressedObject(const CPosition& point);
    // Every selected creature leaves through the edge nearest the point (actions 91 and 23).
    void OrderEdgeTravel(const CPosition& point);
    // The edge a point travels through: 0 south, 4 west, 8 north, 12 east; -1 none.
    int GetEdgeDirection(const CPosition& point) const;
    // The selected creatures walk or run as the run toggle (inverted by always-run) says.
    void ApplyRunMode();
    // trunc(sqrt(w^2 + (4h / 3)^2)) of the rectangle's size.
    static int32_t DragLength(const CRectangle& rect);
    // The best object under the point within the radius (creatures of allegiance 255 first,
    // closed doors and travel regions next), -1 none.
    int32_t PickObjectNear(const CPosition& point, int32_t radius);
    // The pick radius of a press at zoom 1.
    static constexpr int32_t kPickRadius = 16;
    // The viewport's key-scroll ramp while the area settles.
    static constexpr uint8_t kSettleScrollRamp = 15;
    // Takes the text: appended, or with replace the owner's other texts end (two texts of kind 4
    // share one; a kind-5 text gives way to a kind-4 one). log: a copy goes to the combat log.
    // 1 when there is no text.
    int AddOverheadText(COverheadText* text, bool replace, bool log);

    // ---- orders on the ground ----
    // A ground order: state 1 gives the pending order its point, state 0 moves the group.
    void OnGroundClick(const CPosition& point);
    // The selected group's move to a point in game state 0; a repeated order at the last order
    // point is ignored until the selection changes. During a formation drag the group, one
    // creature as well, moves to the drag start and turns the way of the drag.
    void OrderGroupToPoint(const CPosition& point);

    // The ids of layers 0, 1 and 2 in list order, appended to the list.
    void CollectObjectIds(std::vector<int32_t>& ids) const;
    // 24-bit light colour (red in the low byte) that tints what is drawn at the point on a draw
    // layer: white on the front layer, the ambient light without a light map, else the light map
    // (and, outside engine mode 3 in areas with the night flag, the night map) interpolated
    // between the four cells around the point.
    uint32_t GetLightColor(const CPosition& point, uint8_t layer) const;
    int32_t GetHeightOffset(const CPosition& point, int layer) const;

    // ---- the world update's calls ----
    // The per-frame update: the layer queues, the first entry, the battle start, cursor and
    // hover, the objects whose update is due (each list from its last entry; strays on the wrong
    // list repaired), overhead texts, the area script, the leader check, the music and the
    // highlight hold. Dormant, only the queues, layers 3 and 1 and the party's creatures.
    void AIUpdate();
    // The hover test on demand (touch input): the main layer, then the back layer, from their
    // last entries; the first object under the point on explored ground. m_bHoverFound.
    bool HoverAtPoint(const CPosition& point);
    // The visible area's hover let go when no object took it this update (the cursor inside the
    // world: a cursor kind 101 returns to the move cursor); under touch input only once more
    // than 333 ms have passed since the hover's stamp. nowMs is the system's milliseconds.
    void ReleaseHover(bool inWorld, uint32_t nowMs);
    // Creatures of the main layer whose current action leaves the area are sent on.
    void ProcessTransitionActions();
    // Hands a clock jump to every object of layers 2, 0 and 1 (each from its last entry) that
    // this machine owns.
    void PassTimeForObjects(int32_t ticks);
    // The spawn controller's exit event; 0 without a controller.
    int RunSpawnExitEvent();
    // The spawn controller's enter event, when the area is loaded; 0 without a controller.
    int RunSpawnEnterEvents();
    // The entrance of that name (without regard to case, 32 characters): its point and facing.
    // False when the area has none of that name.
    bool GetEntryPoint(const CTextString& name, CPosition& point, int16_t& facing) const;
    // The spawn INI's "locals" entries written into the game variables of their names that
    // exist.
    void ApplySpawnIniLocals();
    // Closes and locks the doors of layers 1 and 0 that carry flag 0x2000; answers the doors
    // visited.
    int LockDoorsForUnload();

    // ---- timed viewers ----
    // The creature reveals a circle around the point for the duration in ticks; in a session its
    // owner tells the others.
    void AddTimedViewer(CGameSprite& creature, int32_t x, int32_t y, int32_t duration);
    // Removes the expired records; the live ones are marked again after a removal. True when one
    // expired.
    bool UpdateTimedViewers();
    // The creatures in the record's circle, main and back layers (dead ones too), count as seen.
    void RevealAroundTimedViewer(const CTimedViewerRecord& record);
    // Every record of the creature goes; true when one did.
    bool RemoveTimedViewersOf(const CGameEntity& creature);
    // The records go without touching the visibility map (the area is unloaded).
    void FreeTimedViewers();
    // Regions of layers 2, 1, 3, 0 (each from its last entry) that hold a script in slot 0 get a
    // fresh one of the same name.
    void ReloadRegionScripts();
    // The same rebuilt on this machine alone (419's class change): every machine runs the
    // change itself, so nothing is announced.
    void RefreshRegionScripts();

    // ---- saving, the fallen party, the debug dump and the map screen ----
    // Engine mode 3's area restrictions; the refusal text when one applies.
    bool CheckSaveRestrictions(int32_t& refusalText);
    // Sends the fallen party's leader back into play by the spawn INI's "orrin" sections or the
    // game variables; 1 when it was sent, 0 when no destination is known.
    int RespawnLeader(CGameSprite& creature);
    // Where "orrin" sends the leader when it names no place: the start room's entrance.
    static constexpr const char* kRespawnArea = "SAMPLE";
    static constexpr const char* kRespawnPoint = "[608,960]";
    static constexpr uint16_t kRespawnAnimation = 0xF032;
    // The lines of the debug dump, and with print set their output through the world screen.
    void DebugDump(const CTextString& target, uint8_t print);
    std::vector<std::string> GetDebugDumpLines() const;
    // The map screen shows the object's area; in its marking mode it records the object and the
    // two values and is selected, else it is selected only from the world screen.
    void ShowAreaMap(const CGameEntity& object, int32_t a, int32_t b);
    // A reveal's entry: the map screen shows the creature's area in pick mode for the duration,
    // and is selected when the area has a map picture.
    static void OpenAreaMapForReveal(CGameSprite& creature, int32_t duration, bool ignoreVisibility);
    // Leaves hover, cursor, markers, formation drag and selection rectangle (a conversation
    // starts).
    void CancelInput();
    // The tile-map name of an area that need not be loaded; empty (with a log line naming the
    // resource and the byte offset) when the resource is missing, short or no area file.
    static bool GetTileMapNameOfArea(CResourceName& out, const CResourceName& areaName);
    // Removes the area projectiles, animation actors and spreading spells of layers 0 and 1 whose
    // kind number, in decimal, is a cell of the named text table (empty: the rule book's
    // "ClearAir", also for a name no installed table has). Answers how many were removed.
    int ClearAir(const CResourceName& table);
    // The area's state into the save set: the image into the registered area resource of its
    // name (a copy, stamped with the save set); 0, with the resource as it was, when no image was
    // built or no such resource is registered.
    int StoreAsResource();
    // The area's state as an area file image; empty when none is built (a session's client, or
    // a count the file cannot hold, which is logged). With progress the load and save display
    // counts the work. A master area turns the waiting transfers into pending move effects
    // first, so the creatures concerned are written with it.
    void Marshal(std::vector<uint8_t>& image, bool progress);
    // The load and save display's counter: units added, the other players told at most once a
    // second, the display redrawn at most every quarter second; reset makes the next call do both.
    void ReportProgress(int32_t units, bool reset);
    // The units of a whole image: 25 parts of 120,000.
    static constexpr int32_t kStoreProgressTotal = 3000000;
    static constexpr int32_t kStoreProgressPart = kStoreProgressTotal / 25;
    uint32_t m_nProgressReportTime = 0;
    uint32_t m_nProgressRedrawTime = 0;
    // Set once the area was stored into the save set by a transfer, with the game time of it.
    uint8_t m_bStoredAsResource = 0;
    uint32_t m_nStoredTime = 0;
    // Engine mode 3: set when a travel leaves the area for another one.
    int32_t m_bExitFlag = 0;
    // Makes the area the visible one.
    void OnActivate();
    // ---- drawing the area (game_area_render.cpp) ----
    // Draws the area through its viewport onto the application's display (or the surface): the
    // back end's viewport, the layers, the frame composed, then the one-frame list drawn and
    // emptied.
    void Render();
    void Render(CDisplayMode* surface);
    // The frame: scrolling, layer 3, tiles, the border, the background, layers 1, 0 and 2, the
    // travel arrows, fog, weather, debug drawings, the selection, the colour fade. Nothing before
    // the area is loaded.
    void RenderLayers(CDisplayMode* surface);
    // The outline of the search map's terrain classes 1-7, 9, 11, 14 and 15 mapped onto the
    // screen rectangle (marching squares); nothing without a search map.
    void DrawTerrainOutline(CDisplayMode* surface, const CRectangle& rect);
    // Whether the search-map cell counts for the outline.
    bool IsOutlinedCell(int32_t column, int32_t row) const;
    // ticks frames, the first ones (while ticks >= total) in the plain colour, then fading out;
    // owner is the object whose cast may end it early (-1 none).
    void StartColorFade(int16_t ticks, int16_t total, uint32_t colour, int32_t owner = -1);
    // Ends a running fade at once when the object owns it; owner -1 ends any.
    void EndColorFadeOf(int32_t owner);
    // The value the running fade draws with for the ticks left: 255 - ticks x 255 / total.
    static uint8_t FadeValue(int16_t ticks, int16_t total);
    void SetTileMap(CResourceTileMap* tileMap);
    // Empties the tiled-object list, telling each switch it has no entry left.
    void ReleaseTileGroups();
    // One object of the main layer at random; a creature is struck by lightning. The creature's
    // id, or -1 when the pick is no creature or the layer is empty.
    int32_t StrikeRandomCreature();
    // The selection feedback of the frame: 0 none, 1 the rectangle (world, clamped into the
    // view), 2 the formation ellipse around the drag start with its radii.
    int GetSelectionFeedback(CRectangle& rect, CPosition& radii) const;
    // The area type flags of the file header (0x0004: weather).
    uint16_t GetAreaTypeFlags() const { return uint16_t(m_header[kAreaTypeField] | (m_header[kAreaTypeField + 1] << 8)); }
    // m_header starts at the file's byte 8: the area type field (file byte 0x48) is its byte 0x40.
    static constexpr size_t kAreaTypeField = 0x48 - 8;

    // ---- ground piles moved between areas (game_area_ground_piles.cpp) ----
    // Copies every ground pile of the back layer that holds items to the point of the named area
    // ((0, 0): each keeps its own place); an area that is not loaded gets them from the game when
    // it loads. The piles here stay until RemoveLoadedGroundPiles.
    void MoveGroundPilesTo(const CTextString& destination, const CPosition& point);
    // Every ground pile of the back layer that holds items removes itself at its next update.
    void RemoveLoadedGroundPiles();
    // Every ground pile of the back layer that holds items gets its marker flag set.
    void FlagGroundPiles();
    // Builds the records here. With a point other than (0, 0) each is first moved there (kept
    // inside the area) and all go into one container: the one at the point, else the first one
    // built from them. At (0, 0) each goes into the container at its own position, else becomes
    // one. Items reach an existing container as CMessageSetContainerItem; the excluded ids (the
    // piles copied out of this same area) never receive.
    void ReceiveGroundPiles(std::vector<std::unique_ptr<CGroundPileRecord>> piles, const CPosition& point,
                            const std::vector<int32_t>& excluded = {});

    // ---- activation, songs and the ambient loops (game_area_activation.cpp) ----
    // The day loop alone at the day volume (night likewise), with the day (night) lighting when
    // the area has day and night.
    void StartDayAmbientLoop();
    void StartNightAmbientLoop();
    // The dawn (dusk) cross-fade at n of 256 parts of daylight; at 128 the day (night) song.
    void SetDayAmbientFade(uint8_t n, bool value);
    void SetNightAmbientFade(uint8_t n, bool value);
    // The loops for a time of day, after the weather's share of their volume.
    void SetUpAmbientForTime(uint32_t t, bool value);
    // The master percentage of both loops' volumes.
    void SetAmbientVolume(uint8_t percent);
    // One of the ten song numbers; other kinds are ignored.
    void SetSong(int32_t kind, int32_t song);
    // The area's own song number of a kind 0-9; -1 for others.
    int32_t GetStoredSong(int kind) const;
    int16_t GetDayAmbientVolume() const;
    int16_t GetNightAmbientVolume() const;
    // The listener at the view's centre while any cell along its middle lines is seen, else
    // unplaced.
    void UpdateListenerPosition();
    void ApplyAudioEnvironment();
    // The world timer's notice before dawn and dusk; nothing to do.
    void OnDayNightNotice();
    // The area-type flag of areas with day and night.
    static uint16_t GetDayNightFlag();
    // Whether the name is a row of the master-area table.
    static bool IsMasterAreaName(const CVelGame* game, const CResourceName& name);

    // ---- searches and line tests ----
    // Distances count a vertical difference as 4/3 of a horizontal one. The searches test a
    // creature only while it is active and present, and one in state 0x10 only with searchFlag.

    // A copy of the effect, each in its own add-effect message, to every creature of the main
    // layer: party members spared when asked, with filter only those of that Specific value, never
    // the excluded object. The effect stays the caller's.
    void ApplyEffectToCreatures(const CActiveEffect& effect, int spareParty, int filter, uint8_t specific,
                                int32_t excludedId = -1);
    // Whether the straight line crosses no cell the terrain table blocks and is within range (0:
    // 32 x the visibility map's default sight radius).
    bool HasLineOfSight(const CPosition& from, const CPosition& to, const uint8_t* terrain, int32_t range) {
        return HasLineOfSight(from, to, terrain, false, int16_t(range));
    }
    // With checkVisibility, the from point must stand on explored ground, the to point on ground
    // a viewer sees now, and every cell between on explored ground.
    bool HasLineOfSight(const CPosition& from, const CPosition& to, const uint8_t* terrain, bool checkVisibility,
                        int16_t range);
    // Whether a creature of the personal space can walk straight from one point to the other
    // (at most 448 pixels in perspective), every 12 pixels on a cell it may stand on; with
    // checkVisibility from explored ground to ground seen now.
    bool HasClearWalkLine(const CPosition& from, const CPosition& to, const uint8_t* terrain, uint8_t personalSpace,
                          uint8_t checkVisibility);
    // The id of the (n+1)-th nearest object of the main layer within range of the source that fits
    // the specifier, walking out from the source's node; around the source's position when it is
    // not in the main list. -1 when none.
    int32_t GetNearestObject(int32_t sourceId, const CObjectSpecifier& specifier, int32_t range,
                             const uint8_t* terrain, bool lineOfSight, int searchFlag, int n);
    // The same around a point.
    int32_t GetNearestObjects(const CPosition& point, const CObjectSpecifier& specifier, int32_t range,
                              const uint8_t* terrain, bool lineOfSight, int searchFlag, int n);
    // Moves a target cell to the nearest cell within radius (rings out from the cell) that the
    // area's walking terrain lets a creature stand on; the cell stays when it is open itself.
    // False when no cell within reach is open; an area without a search map keeps the cell. The
    // start cell does not limit the search yet.
    bool AdjustTargetToVisibleCell(const CPosition& fromCell, CPosition& cell, int32_t size, int32_t radius);
    // A path search's target cell moved toward the start cell, one cell a step along the straight
    // line, to the first of at most steps cells that the running search can enter: 1, or 0 when
    // none is found before the start (a target on the start is 0 too).
    int PullTargetTowardStart(int32_t startColumn, int32_t startRow, CPosition& target, bool pricing, int32_t steps);
    // The (n+1)-th farthest fitting object of the main layer within range of the source; -1 when
    // none, and when the source is not in the main list.
    int32_t GetNthFarthestFromObject(int32_t sourceId, const CObjectSpecifier& specifier, int32_t range,
                                     const uint8_t* terrain, bool lineOfSight, int searchFlag, int n);
    // The (n+1)-th nearest door of the main layer, seen from a source in the main list, whose flags
    // share no bit with excludedFlags: when more than n qualify, the one at rank n wherever it
    // stands; otherwise the nearest within the radius, or -1.
    int32_t GetNthNearestDoor(int32_t sourceId, int32_t radius, uint32_t excludedFlags, int n);
    // Appends the ids of the main-layer objects within the radius of the point that fit the
    // specifier (with matchFlag also those that still carry the default entity values), optionally
    // in sight of it; the walk stops where the layer's y order leaves the radius.
    void GetObjectsInRange(const CPosition& point, const CObjectSpecifier& specifier, int32_t radius,
                           const uint8_t* terrain, std::vector<int32_t>& out, bool lineOfSight, bool matchFlag);
    // GetObjectsInRange walked from a node of the main layer outward both ways (first those
    // before it, then those after; the node's own object is left out), each way stopping where the
    // layer's y order leaves the radius; nothing for a null node.
    void GetObjectsInRangeSorted(CPointerList::Position entry, const CPosition& point, const CObjectSpecifier& specifier,
                                 int32_t radius, const uint8_t* terrain, std::vector<int32_t>& out, bool lineOfSight,
                                 bool matchFlag);
    // Appends the ids of every object of the main, then the back layer that fits the specifier
    // (with matchFlag also those that still carry the default entity values), wherever it stands.
    void GetAllObjectsMatching(const CObjectSpecifier& specifier, std::vector<int32_t>& out, bool matchFlag);
    // Appends the ids of the back-layer objects within the radius of the point that fit the
    // specifier (objects that still carry the default entity values fit only with matchFlag);
    // dead creatures only with includeDead.
    void GetBackObjectsInRange(const CPosition& point, const CObjectSpecifier& specifier, int32_t radius,
                               const uint8_t* terrain, std::vector<int32_t>& out, bool lineOfSight, bool matchFlag,
                               bool includeDead = false);

    // The container the point is over, the back layer's last first, then those about to join it;
    // -1 when none.
    int32_t GetContainerAt(const CPosition& point);
    // The nearest creature of the object's layer whose dialogue is the name, within range
    // (negative: unlimited); -1 when none.
    int32_t GetNearestObjectByResourceName(const CGameEntity& object, const CResourceName& name, int32_t range);
    // The same over every layer of the area, around the object of the id.
    int32_t FindObjectByResourceName(int32_t objectId, const CResourceName& name, int32_t range);

    // ---- container, region and polygon searches ----
    // The main-layer objects whose position lies in the bounds (left and top inclusive) and in the
    // polygon (its outline counts as inside), plain objects and marker layers left out; in engine
    // mode 3 they must fit the specifier as well.
    void GetObjectsInPolygon(const CRectangle& bounds, std::span<const CPosition> polygon,
                             const CObjectSpecifier& specifier, std::vector<int32_t>& out);
    // The same that always fits the specifier: the shapes of area projectiles and cone sprays.
    void GetObjectsInRect(const CRectangle& bounds, std::span<const CPosition> polygon,
                          const CObjectSpecifier& specifier, std::vector<int32_t>& out);
    void GetObjectsInShape(const CRectangle& bounds, std::span<const CPosition> polygon,
                           const CObjectSpecifier& specifier, bool bySpecifier, std::vector<int32_t>& out);
    // The same over the back layer, without dead creatures and without a specifier.
    void GetBackObjectsInPolygon(const CRectangle& bounds, std::span<const CPosition> polygon,
                                 std::vector<int32_t>& out);
    // The nearest travel region of the back layer within the radius of a main-layer source: with
    // sight, the source must stand on ground its side sees (a party member: seen now; others:
    // explored) and the region in sight of it. Regions with flag 0x200 are for party members
    // only, and for none with exclude. -1 when none.
    int32_t GetNearestRegion(int32_t sourceId, int32_t radius, const uint8_t* terrain, bool sight, bool exclude);
    // The back-layer door, container or region whose dialogue name is the name: the first within
    // the limit, then any later one in list order (the last match wins). -1 when none.
    int32_t FindBackObjectByResourceName(int32_t sourceId, const CResourceName& name, int32_t limit);
    // The nearest active creature of the main layer that carries an item which speaks the
    // dialogue, within the radius (-1: unlimited). The slot is always answered as -1.
    int32_t FindNearestConversationItemHolder(int32_t sourceId, const CResourceName& dialogue, int32_t radius,
                                              int32_t& slot);
    // The (n+1)-th nearest container (of the back layer, where containers stand) within the
    // radius of the point, optionally in sight of it; past the filled ranks the last filled one.
    // -1 when none. unused is ignored.
    int32_t GetNearestContainer(const CPosition& point, int32_t radius, const uint8_t* terrain, bool sight,
                                int32_t unused, int n);
    // The nearest region of the back layer within the radius whose destination is the area (8
    // characters, without regard to case); regions with flag 0x200 only for party members.
    int32_t GetNearestRegionToArea(int32_t sourceId, std::string_view areaName, int32_t radius);
    // The same search as travel names it: the nearest travel region leading to the area.
    int32_t FindNearestTravelRegion(int32_t sourceId, const CResourceName& areaName, int32_t radius) {
        return GetNearestRegionToArea(sourceId, areaName.View(), radius);
    }
    // The leave-area action's name for the nearest travel region the creature may use.
    int32_t GetNearestTravelRegion(int32_t sourceId, int32_t range, const uint8_t* terrain, int32_t sight,
                                   int32_t exclude) {
        return GetNearestRegion(sourceId, range, terrain, sight != 0, exclude != 0);
    }
    // The container of the back layer with that script name (32 characters, without regard to
    // case), the last placed first; null when none.
    CGameContainer* FindContainerByScriptName(std::string_view name);
    // The entrance of that name in the area file of that name, loaded or not. False when the file
    // is missing, refused (logged with the resource and the byte offset) or has no such entrance.
    static bool GetEntryPointFromResource(const CResourceName& area, const CTextString& entrance, CPosition& point,
                                          int16_t& facing);
    // The nearest integer to sqrt(dx^2 + dy^2), halves up.
    static int32_t Distance(int32_t dx, int32_t dy);
    // The settings key naming the one area whose container lookup falls back to the nearest
    // container within kContainerFallbackRange; no area by default.
    static constexpr const char* kContainerFallbackKey = "Nearest Container Area";
    static constexpr int32_t kContainerFallbackRange = 150;

    // ---- copies of the area file's blocks ----
    uint8_t m_header[76] = {};
    uint32_t m_bNightVariant = 0;
    uint8_t m_songs[144] = {};
    uint8_t m_restInterruptions[228] = {};
    CPointerList m_lEntrances;  // CAreaEntrance, owned

    // ---- identity and state ----
    uint8_t m_nAreaSlot;
    // Party characters in the area; kNotCounted while not counted.
    uint8_t m_nCharactersPresent = 0;
    uint8_t m_bLoaded = 0;
    CResourceName m_resName;
    CResourceName m_restMovieDay;
    CResourceName m_restMovieNight;
    uint8_t m_nOverlayAlpha = 0;
    CResourceTileMap* m_pTileMap = nullptr;
    CVelGame* m_pGame;

    // ---- input and hover ----
    int32_t m_nScrollDirection = 0;
    int32_t m_nKeyScrollDirection = 0;
    int32_t m_bSelectionMode = 0;
    int32_t m_bPickHighlight = 0;
    int32_t m_iPressedObject = -1;
    // The party member a touch on its portrait made the target of the next order; -1 none.
    int32_t m_iPendingOrderTarget = -1;
    int32_t m_iHoverObject = -1;
    int32_t m_iLastHoverObject = -1;
    int32_t m_iHoverLinked = -1;
    int32_t m_bHoverFound = 0;
    uint32_t m_nHoverStamp = 0;
    int32_t m_nHoverTicks = 0;
    CPosition m_ptCursor;

    // ---- maps and images ----
    CBitmapImage m_bmLightMap;
    std::unique_ptr<CBitmapImage> m_pbmNightLightMap;
    CBitmapImage m_bmHeightMap;
    CGameMarkerLayer* m_pMarkersBelow = nullptr;
    CGameMarkerLayer* m_pMarkersAbove = nullptr;
    uint8_t m_nSettleTicks = 0;
    CRectangle m_rSelection{-1, -1, -1, -1};
    CPosition m_ptDragStart{-1, -1};
    int32_t m_bFormationDrag = 0;
    uint8_t m_terrainWalk[kTerrainClasses];
    uint8_t m_terrainSecond[kTerrainClasses];
    // The id of the area's script runner, -1 none.
    int32_t m_iAreaScript = -1;
    // The two values the scripts set through the area-value message; nothing else reads them.
    uint16_t m_nFirstValue = 0;
    uint16_t m_nSecondValue = 0;
    int32_t m_bFirstEntryHandled = 0;
    CAreaNoteList m_notes;
    CVelmora m_cViewport;
    CPathGrid m_cSearchMap;
    CSightMap m_cSightMap;
    // One body-mark byte per pair of search-map cells.
    std::unique_ptr<uint8_t[]> m_pCellFlags;
    size_t m_nCellFlagsSize = 0;
    int32_t m_bSongCycleStarted = 0;
    int32_t m_nSongDelay = 80;

    // ---- object lists ----
    // The draw layers: 0 the main list, kept sorted by y; 1 the back list; 2 the front list; 3.
    CPointerList m_lLayer[kLayers];
    // Ids queued for insertion and layer nodes queued for removal, one list per layer.
    CPointerList m_lPendingAdd[kLayers];
    CPointerList m_lPendingRemove[kLayers];
    CPointerList m_lTiledObjects;
    CPointerList m_lOverheadTexts;  // COverheadText, owned
    CPointerList m_lOneFrame;

    // ---- further state ----
    int32_t m_iOverheadFloatText = -1;
    CPointerList m_lTransferLeaving;
    CPosition m_ptLastView{-1, -1};
    CVariableHash m_cVariables{kVariableSlots};
    // Set by the schedule of an object that has a current action and more queued.
    uint8_t m_bHasBusyObjects = 0;
    // Object script names to ids.
    CVariableHash m_cObjectNames{kScriptNameSlots};
    uint16_t m_nSongType = 0xFFFF;
    int32_t m_nBattleTimer = -45;
    int32_t m_nBattleHold = 0;
    // The speed-fighting option's counters: the crowd counted, the fighters sped up and an
    // extra allowance.
    int32_t m_nSpeedFightBase = 0;
    int32_t m_nSpeedFightUsed = 0;
    int32_t m_nSpeedFightExtra = 0;
    int16_t m_nFadeTicks = 0;
    int16_t m_nFadeTotal = 0;
    uint32_t m_rgbFade = 0;
    int32_t m_nFadeOwner = -1;
    CPointerList m_lTimedViewers;
    CPointerList m_lContainerSync;
    int32_t m_effectCounters[kEffectCounters] = {};
    CIniReader m_spawnIni;
    CTextString m_sSpawnIniName;
    CIniReader m_spawnIni2;
    CTextString m_sSpawnIni2Name;
    std::unique_ptr<CSpawnIni> m_pSpawnIni;
    int32_t m_nAreaNodeValue = 0;
    int32_t m_nLightMapCellWidth = 0;
    int32_t m_nLightMapCellHeight = 0;
    std::unique_ptr<CBitmapImage> m_pBackground;
    int32_t m_bDormant;
    int32_t m_bHideMarkers = 0;
    CSoundSample m_sndDayAmbient;
    CSoundSample m_sndNightAmbient;
    uint8_t m_nAmbientVolume = 100;
    // Non-zero: creatures that take the area's light get no ambient tint on top of it.
    int32_t m_nLightSwitch = 0;
    // Hostile creatures the party sees now, and selected party members that see in the dark.
    int16_t m_nHostilesSeen = 0;
    // Creatures placed with the area-count flag that were alive when placed.
    uint16_t m_nLivingCreatures = 0;
    uint8_t m_nDarkSightCount = 0;
    int16_t m_nDayAmbientLevel = 0;
    int16_t m_nNightAmbientLevel = 0;

    // ---- what the rules object and the scripts read so far ----
    // The area flags of its file header (bit 0 forbids saving).
    uint32_t m_nAreaFlags = 0;
    // In a session: the player that owns the area, and the serial of the first object id handed
    // out while it was built (-1 none).
    int32_t m_nOwnerPlayerId = 0;
    int16_t m_nFirstObjectSerial = -1;
    uint16_t m_wFlags = 0;
    uint16_t m_wFlags2 = 0;
    // Bit 0x80 of the flag word on (on != 0) or off; answers the mask it used.
    uint16_t SetFlag80(int32_t on) {
        const uint16_t mask = on != 0 ? 0x80 : 0xFF7F;
        m_wFlags = uint16_t(on != 0 ? m_wFlags | mask : m_wFlags & mask);
        return mask;
    }
    // Bit 0: the area is never stored into the save set.
    uint8_t m_nFlagsByte = 0;
    // Set while the party is moving into the area, with the game time it began.
    uint8_t m_bInTransition = 0;
    uint32_t m_nTransitionTime = 0;
    // Frames over which the view moves to its scroll destination.
    uint16_t m_nScrollDuration = 0;
    // Two flags a script runner is given when its area is left.
    static constexpr uint32_t kLeavingFlags = 0x3;
    // Cleared when a cinematic freeze starts and ends.
    int32_t m_nFreezeValue = 0;
    // Set: the view is not shaken unless the shake is forced.
    int32_t m_bFixedView = 0;
    uint32_t m_nAmbientLight = 0xFFFFFF;
private:
    // Region scripts read anew; announce: through SetScript, so every machine is told.
    void RebuildRegionScripts(bool announce);
    // The world-view input's parts.
    bool IsPointExplored(const CPosition& point) const;
    uint8_t GetWalkCost(const CPosition& point) const;
    CPosition ClampIntoView(const CPosition& screenPoint) const;
    void ShowFormationPreview(const CPosition& point, const CPosition& facing);
    void UpdateEdgeScroll(const CPosition& point);
    void SelectInRectangle(const CRectangle& rect);
    // One selected creature's part of a formation drag; facing is the drag's facing point.
    void MoveAloneToDragStart(CPosition facing);
    // The activation's parts.
    void ApplyLoopVolume(CSoundSample& loop, int16_t level);
    void SetLoopLevel(CSoundSample& loop, size_t nameOffset, int16_t level, bool startWhenSilent);
    void CrossFadeLoops(uint8_t n);
    void StartTimeOfDaySong(uint16_t kind);
    // A special song (battle, 4 or 2) of this area, else the master area's, else -2.
    int32_t GetSpecialSong(int kind) const;
    // The parts of the update.
    void UpdateCursorAndHover(const CPosition& cursor, const CPosition& view);
    int ChooseGroundCursor(const CPosition& cursor, bool explored);
    void TakeHover(int32_t id, CGameEntity& object);
    // The update's hover test at one world point, on explored ground of the visible area: the
    // main layer, then the back layer, from their last entries. m_bHoverFound.
    bool SearchHoverAt(const CPosition& point);
    // A press decides on what is under it: the hover found by the last update may stand for
    // where the pointer was before a motion of this frame.
    void HoverAtPress(const CPosition& worldPoint);
    void UpdateSongs(bool visible, bool running);
    void LoadActors(CAreaFile& file, int32_t elapsed, uint32_t now);
    // The maze's two steps for a room of that name that it does not skip.
    void RunMazeSteps(std::string_view name);
};

// Ids stand in a layer list in place of pointers.
inline void* LayerEntry(int32_t id) { return reinterpret_cast<void*>(static_cast<intptr_t>(id)); }
inline int32_t LayerId(void* entry) { return static_cast<int32_t>(reinterpret_cast<intptr_t>(entry)); }
