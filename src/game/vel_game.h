#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/types/object_base.h"
#include "core/types/pointer_array.h"
#include "core/types/pointer_list.h"
#include "core/types/text_string.h"
#include "game/game_options.h"
#include "game/object_id_table.h"
#include "game/party/palette_bitmap_set.h"
#include "game/progress/quest_log.h"
#include "game/session/remote_id_map.h"
#include "game/party/selected_group.h"
#include "game/progress/timer_world.h"
#include "game/world_map/travel_map.h"
#include "game/action_bar/vel_button_array.h"
#include "media/image/background_image.h"
#include "game/session/multiplayer_settings.h"
#include "game/session/player_permissions.h"
#include "resources/names/resource_name.h"
#include "rules/rule_book_game.h"
#include "world/area/area_transfer_queue.h"
#include "world/area_file/maze_layout.h"
#include "world/view/tile_texture_cache.h"

class CAnimationHolder;
struct CPosition;
struct SPartyLocationRecord;
struct CRectangle;
class CBitmapImage;
class CCellImage;
class CColorPalette;
class CGameArea;
class CGameEntity;
class CActiveEffect;
class CGameSprite;
class CTextStringList;
class CItemInstance;
class CIdTable;
class CIniReader;
class CObjectBase;
class CPathSearch;
class CPathSearchRequest;
class CResourceNameHash;
class CRuleBook;
class CSaveSummary;
class CScriptCompiler;
class CShop;
class CSoundMixer;
class CSoundSample;
class CStringTable;
class CTextTable;
class CVariableHash;

// An element of the familiar lists: a familiar's resource name.
struct CFamiliarName : CObjectBase {
    explicit CFamiliarName(const CResourceName& name) : m_name(name) {}
    CResourceName m_name;
};

// An element of the two location lists: an area and a point in it.
struct CStoredLocation : CObjectBase {
    CResourceName m_area;
    uint16_t m_nX = 0;
    uint16_t m_nY = 0;
};

// The game object: everything that belongs to the game being played rather than to the program.
// The application makes it once, after the screens, and keeps it for the life of the process; a
// new or loaded game is put into it and taken out again by DestroyGame. It is also what its rule
// book and the game-specific rules read of the session.
//
// Members are kept in the order of the design. Lists marked "owned" hold objects derived from
// CObjectBase, which DestroyGame deletes; id lists hold ids as pointer-sized values.
// What the inventory and container panels show of one slot's item: none when the slot is empty,
// out of range or its owner does not resolve.
struct SSlotItemInfo {
    CItemInstance* m_pItem = nullptr;
    int32_t m_nNameStrref = -1;
    CResourceName m_icon;
    CResourceName m_name;
    int m_nCount = 0;  // the stack's size, for items that stack
};

// A health bar of a width for the hit points: the filled width (the whole width at full health,
// nothing for a maximum of 0) and the colour of its numbers.
struct SHealthBarFill {
    int32_t m_nHitPoints = 0;
    int32_t m_nMaximum = 0;
    int32_t m_nFilled = 0;
    uint8_t m_nRed = 0;
    uint8_t m_nGreen = 0;
};
SHealthBarFill GetHealthBarFill(int32_t width, int32_t hitPoints, int32_t maximum);

class CVelGame : public CRuleBookGame {
public:
    // The interface state of the game-over sequence: the interface is hidden.
    static constexpr int32_t kStateInterfaceHidden = 0x1016E;
    static constexpr int kPortraitPlaces = 6;
    static constexpr int kAreaSlots = 12;
    static constexpr int kOwnedObjectSlots = 100;
    static constexpr int kStoreCacheSlots = 12;
    static constexpr int kFamiliarGroups = 9;
    static constexpr int kKeyBindingCount = 500;
    // The temporary cursor kind that leaves the engines their own cursor.
    static constexpr uint8_t kTempCursorOwn = 4;
    // The resource type of the saved game's options script ("options"), a Lua script.
    static constexpr int kOptionsScriptType = 1033;
    // The path search's grid, in cells.
    static constexpr int kPathGridWidth = 320;
    static constexpr int kPathGridHeight = 320;

    // Builds the rule book over the catalog, fetching its texts through the string table (may be
    // null), and makes it the active one.
    explicit CVelGame(CStringTable* strings = nullptr);
    ~CVelGame() override;
    CVelGame(const CVelGame&) = delete;
    CVelGame& operator=(const CVelGame&) = delete;

    // Ends the current game and returns every game member to its empty state. withProgress shows
    // the progress display unless noProgressScreen is set.
    void DestroyGame(bool withProgress, bool noProgressScreen);
    // Empties the portrait order from the slot on (0..6): the characters there leave their areas
    // and the game; the party slots from the same index are emptied.
    void TruncateParty(int from);
    // The first loaded area (slot order) of that resource name; null when none.
    CGameArea* GetAreaByResRef(const CTextString& name) const;
    // The game's current area, the visible one while none was made current.
    CGameArea* GetCurrentArea() const;
    // ---- what the game-progress scripts move (vel_game_progress.cpp) ----
    // Each party member's area and position (a member in no area takes the leader's) replaces the
    // first or second stored list, which the other machines then receive.
    void StorePartyLocations(bool second);
    // The records replace the first or second stored list.
    void SetPartyLocations(bool second, std::span<const SPartyLocationRecord> records);
    // The way back to a stored list, asked again each time the script action runs: -2 for an
    // empty list; 0 while the creature's own travel goes on; once it ended (-1 or -2) every
    // member is ordered to its record (the first record for those past the list), the list is
    // emptied and the travel's status is the answer.
    int16_t RestorePartyLocations(CGameSprite* creature, bool second);
    // The travel prompt's kind that tells the other players where the whole party goes.
    static constexpr int16_t kPartyTravelPromptKind = 8;
    // Every registered creature outside the party whose kept area is area goes to destination,
    // at the point (its own position for (0, 0)); value is the sender of the move.
    void SendAreaCharactersTo(const CTextString& area, const CTextString& destination, const CPosition& point,
                              int32_t value);
    // The integer average of the levels in the character list; 1 for an empty list.
    int32_t GetAverageCharacterLevel() const;
    bool IsAreaOwnerId(int32_t playerId) const;
    // Whether the game may be saved now; when not, reason takes the refusal's string reference
    // (else -1). So far: a session's client may not (outside rest mode), nor may anybody during a
    // conversation.
    bool CanSaveGame(int32_t& reason, uint8_t restMode, uint8_t ignoreDialogueDelay, uint8_t areaArgument) const;
    // Whether the party may rest now: the living members together in one area and the game
    // savable in rest mode; reason takes the refusal's (or the consent's) string reference.
    bool CanRest(int32_t& reason, bool ignoreDelay) const;
    // Whether a store may open: the living members and familiars in one area and the game
    // savable in rest mode; reason takes the refusal's string reference (else -1).
    bool CanOpenStore(int32_t& reason) const;
    // The second parameters of the forbid-rest-or-save effect (opcode 338).
    static constexpr int kForbidRest = 0;
    static constexpr int kForbidSaving = 1;
    static constexpr int kForbidBoth = 2;
    // The creature's first such effect forbidding that or both: the timed list before the
    // equipped one, the one thing before both.
    static const CActiveEffect* FindForbidEffect(const CGameSprite& creature, int forbids);
    // The entry of every rest: a dream script may take it over (0); a session's host rests through
    // the world screen's synchronised stop, a client asks the host ("R" "r"); 1 when handed on,
    // else RestPartyWork's result.
    int RestParty(uint8_t dream, int32_t healPerRest, uint8_t atInn, uint8_t show, int32_t pricePerRest);
    // The rest itself: the dream chosen (a client takes the host's), the rests counted (until
    // healed with "Heal Party on Rest", at an inn while the gold lasts), the hours passed, the
    // healing, the rest action and trigger sent, then the dream text or the rest movie. True: the
    // world (or store) screen goes on, no dream text or movie took over.
    bool RestPartyWork(uint8_t dream, int32_t healPerRest, uint8_t atInn, uint8_t show, int32_t pricePerRest);
    // Before the rest heals: the members and familiars cast their healing spells on each one
    // missing more than margin hit points. True when any spell was cast.
    // firstRest clear: the members' spells are ready again first (a rest has passed). Sets
    // m_bRestFlag when somebody still needs healing (single player).
    bool CastRestSpells(int32_t margin, int firstRest);
    // The visible area's rest movie for the time of day, else the default one for the place;
    // none in engine mode 3 at an inn, "TIME" there in the open.
    CResourceName ChooseRestMovie(bool atInn, bool daytime) const;
    // The first party member whose rest script answers with actions has them queued; true then.
    bool RunDreamScripts();
    // The first party member standing in an area gives that area and its position to the session
    // settings as the party's rejoin place.
    void GetPartyAreaNames();
    // Outside engine mode 3: a loaded area has area flag 0x40.
    bool AnyLoadedAreaHasFlag() const;
    // Tells the in-game screens about a portrait slot, in their fixed order.
    void UpdatePortraitOnScreens(int slot, bool present);
    // The object is deleted at the end of the frame.
    void QueueObjectForDeletion(CGameEntity* object);
    // A held item used up or replaced by a drop: deleted at the end of the frame, once however
    // often it is queued.
    void QueueObjectForDeletion(CItemInstance* item);
    void FreeDeferredItems();
    // Puts the request at the end of the main or the second path-search queue (by its m_bSecondary)
    // for the next frame's service; a request on the main queue clears the last-request flag.
    void QueuePathSearchRequest(CPathSearchRequest* request);
    // Frees the item piles waiting for an area (CGroundPileRecord entries), forgets the area's
    // name and the point.
    void ClearPendingGroundPiles();

    CTimerWorld& GetWorldTimer() { return m_worldTimer; }
    CGameOptions& GetOptions() { return m_options; }
    // Binds the key to the slot (0..kKeyBindingCount - 1) and takes it off every other slot; a
    // slot outside the table changes nothing (false).
    bool SetKeyBinding(int32_t key, int slot);
    CVelButtonArray& GetButtonArray() { return m_actionBar; }
    CRuleBook& GetRuleBook() const { return *m_ruleTables; }

    // Music and channel volumes from the option block, each times factor.
    void ApplyVolumes(CSoundMixer& mixer, float factor);
    // Writes every game option back to the settings store, in its fixed order. "Memory Level" only
    // while "Memory Access" is on and this machine is no multiplayer client.
    void WriteOptions();
    // The options WriteOptions stores, read from the settings store (defaults where absent).
    void ReadWrittenOptions();
    // A multiplayer session runs and this machine is not its host.
    bool IsClient() const;
    // On a multiplayer host: the empty slot's default permissions, "Pausing Dialog" and
    // "Import Character".
    void WriteMultiplayerPermissions();
    // Its reading counterpart: the defaults from the settings store, on a host only.
    void ReadMultiplayerPermissions();
    // Portrait place 0..5 of a party member's id, -1 when it is not in the party.
    int GetPortraitSlotOfId(int32_t id) const;
    // The party reputation in whole points; it is stored in tenths.
    int32_t GetScaledValue() const { return m_nReputation / 10; }
    // Whether the game may be paused now: a game runs and is not paused already.
    bool CanPause() const { return m_bGameInProgress != 0 && !m_bPaused; }
    int IsEnvironmentalChannel(int channel) const;

    // ---- the game file ----
    // The whole game file image of the game as it stands (the game is not changed).
    void WriteGam(std::vector<uint8_t>& image, bool showProgress);
    // Restores an emptied game from a game file image. A file that does not hold together is
    // refused before anything of it is applied (a log line names the resource and the offset);
    // false then, and when the visible area it names cannot be loaded.
    bool ReadGam(std::span<const uint8_t> image, bool showProgress, const char* resourceName = "VASTEL.GAM");
    // The application's progress display advances by the amount; in a session the other players
    // get the progress record at most once a second.
    void AddLoadProgress(int amount);
    // The difficulty script variables ("GameDifficulty", "QF_STORY_MODE", "QF_NIGHTMARE_MODE")
    // taken from, or given to, the global variables, each announced to the other players, and the
    // difficulty applied: a missing "GameDifficulty" is made at the options' level + 1; story mode
    // sets the multiplier to -50, legacy mode (last) to 100.
    void ApplyDifficultyVariables();

    // ---- bringing areas in, resetting, loading a saved game ----
    // The loaded area of that name (upper-cased), else the area built from its area file in the
    // first free slot, with the persistent creatures standing there; null when every slot is
    // taken, the area cannot be built (its slot is freed again) or, on a client, the host's data
    // for it does not come (the client leaves the session). Variant 255 draws one below the
    // variant count. ownProgress drives a progress display of the load's own; inTransfer adds to
    // the transfer's.
    CGameArea* LoadArea(const CResourceName& name, int variant, bool ownProgress = false, bool inTransfer = false);
    // The game object made ready for a new or a loaded game: key bindings, options, the timer at
    // 1 tick, the lists, tables and palettes emptied, a game script runner on "VASTEL", the UI's
    // quest and bestiary set-up.
    void ResetGameState();
    // Replaces the game by the saved game of the current save name. Everything that can be
    // checked is checked while the running game still stands: the name, the game file (its size,
    // its sections, its header's clock), the save set read whole, the characters' creature images
    // and the world map beside the game file. A save refused there leaves the game as it was: false with
    // m_bLoadChangedNothing set. A load that fails after the reset ends the game, so no empty
    // world is left running: false with it clear. m_sLoadFailure says why.
    bool LoadGame(bool withProgress, bool multiplayer);
    // The game emptied and filled from the installation's start game file "VASTEL": the clock,
    // variables, journal and familiars of a new game; "CHAPTER" and "DREAM" start at 0 in engine
    // mode 3, else -1; the save name is "default" and the reputation the marker -10. A missing or
    // refused start file is logged and the game goes on from the reset.
    void NewGame(bool showProgress, bool multiplayer);
    // The start area (the expansion's rows, else the tutorial's, else the plain ones; a game that
    // is not new: the session's rejoin area) loaded and the party-order members put there: a new
    // game's at their start positions, a session's at the open cell nearest the rejoin point;
    // members standing somewhere already stay. The first slot's alignment replaces the
    // reputation marker and that member becomes the protagonist.
    void PlacePartyAtStart(bool showProgress);
    // The campaign selected and its party carried to the start area of its world map, with the
    // campaign's world script and the members' dialogues; an unknown campaign changes nothing.
    void StartNewGameWorld(const CTextString& campaign);
    // The world map read, the party selected, and each member given the actions that carry it to
    // the point of the area (cleared, a cut scene around the first member, a random facing).
    void MovePartyToArea(const CResourceName& worldMap, const CResourceName& area, int32_t x, int32_t y);
    // The folder of kind 0, "/" and the current save name.
    CTextString GetCurrentSavePath() const;
    // The campaign the campaign table knows by that name becomes current (1); any other name,
    // "" too, puts every campaign table back to its default and clears the campaign (0).
    int SetCampaign(const CTextString& name);
    // The four start values from the named start-area table (cut to eight characters and
    // upper-cased); a cell without a number keeps its value, and so does an expansion cell of 0.
    void LoadCampaignStartValues(const CTextString& tableName) override;
    // Least form: the game plays the expansion campaign from here on (the expansion flag); what
    // the move takes along of the party, world map, variables and familiars is not built yet.
    void TransferToExpansion(int32_t first, int32_t second, int32_t third);
    void LoadStartPartyTable(const CTextString& tableName);
    // Ids that no longer resolve leave the selection; the others are marked selected.
    void ValidateSelectedGroup();
    // A party member, ally or familiar that resolves is unselected when selected (Shift not
    // held), else selected when it takes orders and stands in the visible area or nobody is
    // selected; standing in another area makes that area the visible one. False for anyone else.
    bool SelectCharacter(int32_t id, bool playSound);
    // The name the area and script code use for the same operation.
    bool SwitchToCharacterArea(int32_t id, bool playSound) { return SelectCharacter(id, playSound); }
    // Every party member, familiar and ally of the visible area that takes orders is selected
    // (Ctrl: the selection toggles instead); true when any selection changed.
    bool SelectAll(bool playSound);
    // Every id leaves the selection.
    void UnselectAll();
    // Both key tables cleared, then the UI's "loadBindings()".
    void LoadKeyBindings();
    // Out of its area and into the area at the centre of the open search cell nearest the point's
    // cell, on the ground layer when it is dead and can lie down.
    void PlaceCreatureNear(CGameSprite& creature, CGameArea& area, const CPosition& point);

    // ---- what every travel between areas shares (vel_game_transfer.cpp) ----
    // The area's view centred on the point; the hidden form first gives an area not on screen
    // the world screen's view rectangle.
    static void CentreView(CGameArea& area, const CPosition& point);
    static void CentreHiddenView(CGameArea& area, const CPosition& point);
    // The weather sounds stopped (or let go again), and the sound mixer's current area.
    static void SetWeatherSounds(bool stop);
    static void SetSoundArea(CGameArea* area);
    // The loading screen a travel named (index 6), the fade passes of a region travel, and the
    // sound fade counted down over 20 frames.
    CResourceName m_loadingScreenName;
    int32_t m_nTransitionFadeSteps = 0;
    float m_fSoundFade = 0.0f;
    // A bit per party index whose member jumped while the area map showed.
    uint32_t m_nMapMovedMembers = 0;

    // ---- area transitions in a session; outside one they do nothing ----
    // One creature to the area at the point and facing; the host orders the clients to do the
    // same, and every machine meets at the closing synchronisation.
    void TransferCreatureToArea(int32_t creatureId, int32_t x, int32_t y, int16_t facing, const CResourceName& area,
                                const CTextString& second);
    // The party and its familiars through a travel region to its destination entrance; the host
    // saves first.
    void TransferPartyThroughRegion(int32_t creatureId, int32_t regionId, const CTextString& text);
    // Every row of the table adds an area with its links (from the link table the row names) to
    // that map of the world map; the expansion areas count as added.
    void AddWorldMapAreasFromTable(int map, const char* table);
    // The world-map name of the current save's game file; "ZOREZU25" (progress 5) or "WORLDMAP"
    // when it names none.
    CResourceName GetSavedWorldMapName() const;
    // The text of a "SAVENAME" row: rows 1 and 4 name groups, of which variant 1 picks the row of
    // the oldest save (to write over) and variant 2 the newest (to load).
    void GetRuleTableText(CTextString& out, int row, int variant) const;
    void RefreshPortraitOnScreens(int slot) { UpdatePortraitOnScreens(slot, true); }
    // Adds the value (set: sets it), then keeps the reputation within 10 to 200.
    // The change (or, with set, the value) sent to the others unless it came from them, the
    // reputation kept in 10-200, each member's happiness and fallen check, the notice (kind 5).
    void ChangeReputation(int32_t value, bool set);
    static constexpr int16_t kFeedbackReputation = 5;
    // The happiness table's cell for the reputation and the alignment's good, neutral or evil
    // column; the table's default outside it.
    int16_t GetHappinessAt(uint8_t alignment) const;
    // Each member controlled here: its happiness (0x2C), the reputation effect (opcode 108) and
    // its fallen check at the new reputation.
    void ApplyReputationToParty();
    // The debug appearance cycler (action 69 and the world screen's key): '1' steps the armour
    // code of the first selected creature through '1'..'4'.
    void CycleDebugAppearance(char key);
    char m_nDebugArmorCode = '1';
    // 0 in engine mode 0; 5 while the expansion campaign runs, 4 once its areas are added, else 3.
    uint32_t GetCampaignState() const;

    // ---- the party's drawers for menu items ----
    // The character they show: the one being made while character generation is the active
    // screen, else the portrait-order member the active screen has selected; null when none.
    CGameSprite* GetShownCharacter();
    // Colour index i of the gradient bitmap as one colour (0x00BBGGRR, red in the low byte): the
    // middle of its row; 0 for a row the bitmap lacks.
    uint32_t GetGradientRepresentativeColor(int index) const;
    // The colour choices of an appearance kind side by side below a 14-pixel top band, outlined.
    void DrawColorChoiceStrip(const CRectangle& rect, int kind);
    void DrawPartyPortrait(int slot, const CRectangle& rect, bool worldScreenActive);
    // The member's frame "WMCHRH" with "FILLBAR" over the filled part, or its hit points as text
    // (red for hurt, green for whole) while the slot's bit of the health-bar setting is set.
    void DrawHealthBar(int slot, const CRectangle& rect);
    // Engine mode 3: the character's picture "<3 letters of its body part>IVP". Otherwise the
    // layers body, weapon, helmet and shield (flag 0: the body only), each paper-doll picture
    // recoloured into its cached bitmap only when its name or colours change.
    void DrawPaperDoll(int x, int y, int flag, const CRectangle& clip);
    // The shown character's cell of a body part (its part name + "INV", its palette) and the part's
    // name; false when the character or the part has none.
    bool GetPaperDollPartImage(CCellImage& image, CTextString& outName, int part);
    // The object's floating-text lines with the text.
    void DrawObjectText(int32_t id, const CTextString& text);
    // The tooltip of a character (object id) under the pointer: the text in the tooltip box at the
    // menus' hover point, within the logical screen.
    void DrawCharacterTooltip(int32_t id, const CTextString& text);
    // The shown character's colour of the slot on the cell "COLGRAD", centred (frame 1 when
    // pressed; the unpressed frame 0 sits 2 right and 1 down).
    void DrawColorGradientSwatch(const CRectangle& rect, int colourSlot, bool frame);

    // ---- the save lists ----
    // Pushes a new table describing the save on the script stack (the caller takes it); its
    // pictures go as light user values, live while the summary lives.
    void PushSaveSlotInfo(CSaveSummary& summary, int32_t slotIndex);
    // The name equals, byte for byte, the text of a reserved save name ("SAVENAME", first cell).
    bool IsReservedSaveName(const CTextString& name) const;
    // The folder of a kind of save (1 single player, 2 multiplayer, 3 arenas, 4 and 5 the murkhold
    // mode's, 6 and 7 the sibling installation's; 0 the kind this game uses); empty when the kind
    // has none. A campaign's SAVE_DIR counts only as a plain folder name.
    CTextString GetSaveFolder(int kind) const;
    // The first time stamp (seconds since 1970) of the named save's game file in the folder of
    // kind 0; -1 when the name is no plain folder name, or the save or its game file is missing.
    int64_t GetSaveFileTime(const CTextString& name) const;
    // The saved games (sub-folders holding "VASTEL.GAM") of kind 0's folder, or of kinds 1 and 2
    // with multiplayerFolders, then of kinds 6 and 7 with siblingFolders: names, or folder + "/" +
    // name with fullPath. "Filter Games" keeps, with only baseGame set, the saves without the
    // expansion marker "ZULTEMP.BMP", with only expansion those with it. Ordinary names ascend
    // byte-wise, ahead of the reserved (autosave) names in the order found.
    std::vector<CTextString> GetSaveGameList(bool fullPath, bool multiplayerFolders, bool unused, bool baseGame,
                                             bool expansion, bool siblingFolders);
    // The full paths of the saves the load screen offers for a party import, by the game's mode.
    std::vector<CTextString> ListSaveGames() const;
    // What the lists show of the save in the folder path (name: the folder's own name; the record
    // names path instead when usePath). Null when the game file is of another version or does not
    // hold together; a missing game file gives names and pictures only. A picture that is missing,
    // too large or no readable BMP stays without data.
    std::unique_ptr<CSaveSummary> ReadSaveSummary(const CTextString& name, const CTextString& path, bool usePath);
    // Removes the save's folder of kind 0 (and its cloud copy when cloud saves are on): 1, else 0.
    // A name that is no plain folder name removes nothing (0).
    int DeleteSaveGame(const CTextString& name);
    // The folder of the kind holds name + "/VASTEL.GAM" (letter case aside).
    bool SavedGameExists(const CTextString& name, int kind) const;
    // The last component of kind 0's folder with its leading '/', then '_'.
    CTextString GetCloudSavePrefix() const;

    // ---- saving ----
    // Writes the game under the current save name into the folder of kind 0: the game file and
    // the save set with the stores, the areas, the string overrides and the options script. The
    // folder is written beside the old save and only then put in its place, so a save that fails
    // leaves the previous one whole. False for an empty or unsafe name, when no game runs (a load
    // that failed leaves nothing that may take a slot) and when the folder or a file cannot be
    // written (m_sSaveFailure says why).
    bool SaveGame(bool showProgress, bool multiplayerStart, bool takePictures, bool exportArchive);
    // A save that was killed while it put its folder in place can leave the old copy of a slot
    // aside without the slot: put back in the save folder (a virtual path) before anything else
    // touches it. One whose slot stands again is removed.
    static void RecoverReplacedSaves(const std::string& folder);
    // The "Last Save" key of the settings that names this game's last save.
    CTextString GetLastSaveKey() const;
    // Once the save screen's save has its pictures and it asked to quit: the start screen (in a
    // session the connection screen, the session left) and the game ended.
    void FinishQuitAfterSave();
    // Adds to the application's progress. The redraw (with the music kept streaming) comes at most
    // every 250 ms and a session's broadcast of the progress at most every 1,000 ms; restart puts
    // both clocks far enough back that the next call does both.
    void AdvanceProgress(int32_t amount, bool restart);
    // The save's screenshot: the 510 x 384 middle of the logical screen (w x h) in drawable pixels
    // at the vertical scale, and the factor it is reduced by.
    static CRectangle GetSaveScreenshotRect(int32_t width, int32_t height, float scale, int& factor);
    // The save name is the autosave's (the first reserved name).
    bool IsAutoSaveName(const CTextString& name) const;
    // "VASTEL.bmp" of the area drawn now into the folder; false when nothing could be captured.
    bool WriteSaveScreenshot(CGameArea& area, const std::string& folder);
    // "PORTRT0" on over the members in portrait order (gaps skipped); the count written.
    int WriteSavePortraits(const std::string& folder);
    // The save's folder compressed into "home:/cloudsave/" and handed to the platform's storage.
    void WriteCloudCopy(const std::string& saveFolder, const std::string& saveName);

    // ---- services: the party, allies, familiars, stores and small look-ups ----
    // Bit i for each portrait place whose id resolves and, in a session, whose creature this
    // player owns.
    uint8_t GetLocalPartyMask() const;
    // The party slot 0-5 that holds the id; -1 for -1 or when absent.
    int GetCharacterSlotOfId(int32_t id) const;
    bool IsAlly(int32_t id) const;
    // Allies that resolve, stand in an area and whose gender value is 6 or 9.
    int CountSummonedAllies() const override;
    // Allies that resolve, with gender value 5 and animation 0x7F3B or 0x7F3C.
    int CountAlliesOfAnimation() const;
    // (high nibble x 3 + low nibble - 4) as a byte: 0 lawful good .. 8 chaotic evil, 9 or more
    // invalid.
    static uint8_t GetAlignmentIndex(uint8_t alignment);
    // 0 counts as 1 and 10 or more as 9; the index is that level minus one.
    static int GetFamiliarLevelIndex(int level);
    // Draws a familiar of the level and alignment: the alignment's default when its list is empty,
    // else a random element taken out of the list (and out of the other players' lists). An
    // alignment of 0 or an invalid index gives an empty name.
    void ChooseFamiliar(int level, uint8_t alignment, CResourceName& name);
    // Takes the first equal name out of the list; indexes beyond the lists are ignored.
    void RemoveFamiliarName(const CResourceName& name, int alignmentIndex, int levelIndex);
    // The first cached store of that name, null when none.
    CShop* FindCachedStore(const CResourceName& name) const;
    // The items of the name in the store (a bag's contents), an unlimited entry as 65,535;
    // identifiedOnly counts only the entries whose item comes out identified. A client counts its
    // own copy, fetched from the host when the host changed it; a failed fetch leaves the session
    // and counts 0.
    uint32_t CountItemsInStore(const CResourceName& store, const CResourceName& item, bool identifiedOnly);
    // The bag-store queries and removal below read the cached store when the cache holds it
    // (ahead of its resource), else the store resource itself; a store whose resource does not
    // load holds nothing.
    // A copy of the first item of the name in the store, null when none.
    std::unique_ptr<CItemInstance> FindItemInStore(const CResourceName& store, const CResourceName& item);
    // Takes up to count items of the name out of the store, entry by entry; 0xFFFF empties the
    // entries whole. A store read from its resource is written back. The number taken out.
    uint32_t RemoveItemsFromStore(const CResourceName& store, const CResourceName& item, uint32_t count);
    // The first stock entry of the item's name takes the new name, keeping its count and flags.
    // 1 when an entry was replaced; 0 when none is there or a client could not get the store.
    int ReplaceItemInStore(const CResourceName& store, const CResourceName& item, const CResourceName& replacement);
    // A new entry of count items (all three usages count, never expiring, the flags given); a
    // count of 0 makes it an unlimited entry. 0 only when a client could not get the store.
    int AddItemToStore(const CResourceName& store, const CResourceName& item, uint16_t count, uint32_t flags);
    // The item as a new entry of the store, with the store's add options (0: one item as it is).
    // 0 only when a client could not get the store.
    int AddItemInstanceToStore(const CResourceName& store, const CItemInstance& item, uint32_t options = 0);
    // The index of the first stock entry of the name; false when none.
    bool StoreFindItem(const CResourceName& store, const CResourceName& item, int& index);
    // The items of the name the store holds as the bag queries read it (the cache first), an
    // unlimited entry as 65,535.
    uint32_t CountItemsInBagStore(const CResourceName& store, const CResourceName& item);
    // Whether an entry of the name is in stock, its identified flag equal to identified when
    // checkIdentified is set.
    bool StoreContainsItem(const CResourceName& store, const CResourceName& item, bool checkIdentified,
                           bool identified);
    // ---- who may use an item and where it may go (vel_game_usability.cpp) ----
    // Refusals come back as engine strings through out; -1 means no message. A null item is
    // usable and fits every slot its group does not close to all items.
    // The item's restriction effects, alignment, race (or, in engine mode 3, faction and specific),
    // kit, level, ability scores and class; the use-any-item statistic allows it whatever failed.
    bool CanUseItem(const CGameSprite& creature, const CItemInstance* item, int32_t& out) const;
    // CanUseItem for the character at a portrait place, and the types its statistics forbid.
    bool CanCharacterUseItem(int portraitSlot, const CItemInstance* item, int32_t& out) const;
    // CanUseItem, then the slot's group rules, then the items and types the creature's
    // statistics forbid, then the quick-item slots' own limits.
    bool CanPutItemInSlot(const CGameSprite& creature, int slot, CItemInstance* const* item, int32_t& out) const;
    // The usability bit that forbids an item to a class (with the fallen bits), 0 for none.
    static uint32_t GetClassUsabilityBit(int classId, uint32_t creatureFlags);
    static bool IsClassUsable(uint32_t mask, int classId, int first, int second, bool hasSecond, int32_t& out,
                              uint32_t creatureFlags);
    // Engine mode 3: the mask's faction bits against a companion's faction byte or the
    // protagonist's memberships.
    bool PassesFactionUsability(const CGameSprite& creature, uint32_t mask) const;
    static bool PassesSpecificUsability(uint8_t specific, uint32_t mask);
    // The item is in the exclusive-items table and another worn one is too.
    bool HasExclusiveItemConflict(const CGameSprite& creature, int slot, const CItemInstance* item, int32_t& out) const;
    // m_nFactionFlags from the "Join_" variables of the five factions.
    void UpdateFactionFlags();
    // Engine mode 3: what a companion says when an item goes into a slot (refuse clears the flag).
    void GetCompanionSlotRemark(const CGameSprite& creature, int slot, const CItemInstance* item,
                                const CItemInstance* second, int32_t& allowed, int32_t& remark) const;
    void GetCompanionWeaponRemark(const CGameSprite& creature, int slot, const CItemInstance* item,
                                  const CItemInstance* second, int32_t ignored, int32_t& remark) const;
    bool CheckItemUse(const CGameSprite& creature, int slot, const CItemInstance& item, CTextString& error) override;
    bool CheckItemForSlot(CGameSprite& creature, int slot, CItemInstance*& item, CTextString& error) override;
    CTextString GetStoreItemTint(const CItemInstance& item) const override;
    // The engine string of a feedback line kind, -1 for kinds without one; in engine mode 3 the
    // game-specific rules answer from the creature's script name.
    int32_t GetFeedbackStrref(const CTextString& name, int kind) const;
    int32_t GetAreaTravelStrref(const CResourceName&) const { return 0xF0051C; }
    // The active screen is the world screen or the area-map screen.
    bool GetJournalOpenable() const;
    CMazeLayout::SRecord* GetMazeData() { return &m_maze.m_record; }
    // The global variable "Appearance", 0 when it is not set.
    int32_t GetAppearanceVariable() const;
    // The first character's animation takes the appearance variant (SetAppearanceVariant with
    // the value and 1). 0 without a character (or its animation), else 1.
    int ResetLeaderAnimation(int32_t variant, int32_t value);
    // The animation is of the ankheg range (0x3000 to 0x3FFF).
    static bool IsAnkhegAnimation(const CAnimationHolder& animation);
    // Rewrites the protagonist's text tokens from the creature and has the UI rebuild its quest
    // table.
    void SetProtagonistTokens(CGameSprite& creature);
    // The tokens from the creature of the id and the id kept as the protagonist's; an id of -1 or
    // one that does not resolve changes nothing.
    void SetProtagonist(int32_t id);
    void SetToken(const CTextString& name, const CTextString& value);
    // The reputation becomes ten times the value, with the clamp kept within 10 to 200.
    void SetReputation(int32_t value, bool clamp);
    // Stores the id in an empty party slot: 1, else 0.
    int SetPartyOrderSlot(int slot, int32_t id);
    // The party slots compacted into both party arrays (a session takes only the slots whose
    // status is 1; the host moves their settings along), the in-party clocks started and the
    // portraits refreshed. An id that no longer resolves counts as an empty slot.
    void RebuildPartySlots();

    // ---- the party roster ----
    // Joins the character at portrait place s (-1 or beyond 5: after the others) and in the first
    // free party slot. 0 when it is in the portrait order already, the party is full, or the id
    // does not resolve (an ally or familiar has left its list by then).
    int AddCharacterToParty(int32_t id, int portraitSlot);
    // Empties party slot p: the character leaves the portrait order, the global creatures and its
    // area. 0 when the slot is empty or its id no longer resolves.
    int RemoveCharacterFromSlot(int partySlot);
    // Takes the character out of the portrait order (the later ones close up) or out of the
    // overflow list (overflow = 1). 1 when it was found and resolves.
    int RemoveCharacterFromParty(int32_t id, int& overflow);
    // A joiner that finds the party full waits in the overflow list for a place (AddToOverflow).
    int AddToPickPartyList(int32_t id) { return AddToOverflow(id); }
    // The first id of the pick-party list taken out; false when the list is empty.
    bool TakeFirstFromPickPartyList(int32_t& id);
    // Appended unless the id is in the portrait order, among the allies or a familiar already;
    // 0 as well when the id does not resolve (it stays listed).
    int AddAlly(int32_t id);
    int AddFamiliar(int32_t id);
    // 1 when the id was listed and is removed.
    int RemoveAlly(int32_t id);
    int RemoveFamiliar(int32_t id);
    bool IsFamiliar(int32_t id) const;

    // ---- what doors, containers and regions ask of the game (vel_game_world_objects.cpp) ----
    // The object a script name designates, nearest as the visible area's script sees it, and its
    // point: a container's the middle of its bounding box. False when nothing matches.
    bool FindVisibleObjectPoint(const char* name, CGameArea*& area, CPosition& point) const;
    // Whether any party member carries the item in its inventory.
    // 1 when a member of the character list, walked in order until an entry names no object,
    // holds the item in a slot or in a bag. Door and container keys and the to-hit ask it.
    bool PartyHasItem(const CResourceName& item);
    // Takes count charges of the item from the first party member that carries it (a stack loses
    // count, a single item goes); false when nobody carries it.
    // The first member carrying the item (in a slot, else in a bag) spends count of the usage's
    // charges; the slot's change is a message from the source object.
    bool ConsumePartyItemCharges(const CResourceName& item, int count, int usage, int32_t sourceId = -1);
    // Every party member the action (the first member the first action when given), through
    // CMessageInsertAction; with clearFirst their actions stop first. 1.
    int OrderPartyToMoveTo(const CScriptAction& action, bool clearFirst, const CScriptAction* first);
    // The travel region of every creature in the six party slots.
    void SetPartyTravelRegion(int32_t regionId);
    bool TakesOrders() const { return m_bTakesOrders != 0; }
    uint8_t m_bTakesOrders = 1;
    // Arms the proximity regions with flag 0x0020.
    uint8_t m_bArmedRegionsActive = 0;
    // Every region's outline drawn, as while placing or debugging them.
    uint8_t m_bShowAllRegions = 0;
    // The highlight key's hold: the ids of the visible area's objects whose position lies in its
    // view, refreshed by each call.
    void HighlightObjectsInView();
    bool IsHighlightedInView(int32_t id) const;
    std::vector<int32_t> m_highlightedInView;
    int AddToOverflow(int32_t id);
    // In a session only the message to every machine; else added, a loss never below 0.
    void AddPartyGold(int32_t amount);
    // The amount with the difficulty's bonus, shared among the living members (the first ones
    // take the rest), each share as an experience effect. Answers the party count.
    int AddExperienceToParty(int32_t amount);
    // A donation's reputation change: the "Reputati" cell at the reputation's row and the column.
    void ApplyReputationReaction(int column);
    // The id in party slot 0-5, -1 for any other slot.
    int32_t GetPartyMemberId(int slot) const;
    // The first party slot holding the id: -1 finds the first empty slot.
    int FindCharacterSlot(int32_t id) const;
    // The first empty backpack slot of the portrait's character, -1 when none.
    int FindEmptyInventorySlot(int portraitSlot) const;
    // Moves the item of one character's slot into an empty slot of another (or the same)
    // character: taken off where it was worn, put on where the target slot is not a backpack
    // slot. False, and nothing moved, for an empty source or a target slot that is taken or does
    // not exist.
    bool TransferItemToSlot(CGameSprite& source, int sourceSlot, CGameSprite& target, int targetSlot);
    // ---- the drops of the cursor's held item (vel_game_drops.cpp) ----
    // Each answers 1 when done, 0 when refused, error the engine string to show (-1 none). held is
    // the caller's cursor item, changed in place: afterwards it names what the cursor holds (or
    // null); an item used up or replaced goes to the deferred-deletion list, never deleted here.
    // count is the number of stack units to move, 0xFFFF the whole stack. fromHost is set when
    // the host runs a client's request: the numbers then came from a peer and are checked before
    // they index anything.
    // Any slot of a party member, with every usability, slot-kind and equipment rule; the creature
    // is the one at the portrait place unless passed.
    int PlaceItemInSlot(uint16_t portraitSlot, uint16_t slot, CItemInstance*& held, int32_t& error, uint16_t count,
                        uint8_t fromHost, CGameSprite* creature = nullptr);
    // A backpack slot (0x7FFF: the first free one), a bag standing there, or, with mergeFirst,
    // the member's stacks of the same kind first.
    int PlaceItemInBackpack(uint16_t portraitSlot, CItemInstance*& held, uint16_t slot, int32_t& error, uint16_t count,
                            uint8_t fromHost, int mergeFirst);
    // Exchanges, splits or merges with a container's slot; the container's owner places the item.
    // An id that is no container answers 0 with error untouched.
    int SwapItemWithContainerSlot(int32_t containerId, uint16_t slot, CItemInstance*& held, int32_t& error,
                                  uint16_t count, uint8_t fromHost);
    // Takes the item over: into the creature's first empty backpack slot, else in place of the last
    // backpack item that may not be carried; an item that may not be carried itself, or that finds
    // no place, is deleted at the frame's end.
    void GiveItemToCharacter(CItemInstance* item, int32_t id);
    // A drop on a creature or container owned by another machine, for its host to decide.
    int ForwardItemDrop(char letter, int32_t id, uint16_t slot, CItemInstance*& held, int32_t& error, uint16_t count);
    // Engine mode 3: the active screen's special object allowing a cursed item off (419 allows).
    int32_t m_nCursedRemovalObject = -1;
    // The members' levels summed and divided by the count, as a byte; 1 for an empty party.
    uint8_t GetPartyAverageLevel() const;
    // The kills over the whole game of every character-list member that can be looked up.
    uint32_t GetPartyGameKills() const;
    // Flips the party AI flag, mirrored into the UI's "aiButtonToggle"; answers the new value.
    uint8_t ToggleAI();
    // Flips the "Health Bar Settings" bit of the portrait slot: the slot modulo 32 shifts a bit
    // that is cut to 8 bits, so slots 8 to 31 change nothing.
    void ToggleHealthbar(int32_t slot);
    // The number of colours of that colour gradient.
    int GetPaletteSize(int gradient) const;
    // Whether a saved game exists, or the saves live in the cloud ("Cloud Saves Enabled").
    bool HasSaveGames();
    // The container of the id, when it resolves, loses its empty slots.
    void CompactContainerById(int32_t id);
    // The ground pile at the object's position (a creature stands over it), or a new one round
    // the centre of its search-map cell; -1 when the object does not resolve or is in no area.
    int32_t GetOrCreateGroundPile(int32_t objectId);
    // ---- ground piles at a point, and those waiting for an area to load ----
    // The ground pile at the point of the area, or a new one round the centre of the point's
    // search-map cell; -1 without an area or when no id could be had.
    int32_t GetOrCreateGroundPile(CGameArea* area, const CPosition& point);
    // The piles moved to an area that was not loaded, when this is that area, are built in it at
    // the recorded point; afterwards none waits.
    void PlacePendingGroundPiles(CGameArea& area);
    // The type word of the container of the id; 0xFFFF when the id is no container.
    uint16_t GetContainerTypeById(int32_t id) const;
    // ---- one container's or character's items, the selected character's load ----
    // The number of entries of the container's item list; 0 when the id is no container.
    uint16_t GetContainerItemCountById(int32_t id) const;
    // The container's item at the index (an expired one replaced or removed first), or the item
    // in an inventory slot of the character at a portrait position; empty for none.
    SSlotItemInfo GetContainerSlotItemInfo(int32_t containerId, int index);
    SSlotItemInfo GetSlotItemInfo(int portrait, int slot);
    // The character at the active screen's selected portrait position, null when none.
    CGameSprite* GetSelectedPortraitCharacter();
    // That character's carried weight and its limit; 0 without one.
    int32_t GetSelectedCarried();
    int32_t GetSelectedMaxEncumbrance();
    // The quick-weapon buttons of the character at a portrait position; 0 without one.
    int32_t GetCharacterWeaponSlotCount(int portrait) const;
    // Engine mode 3: set while the inventory screen is open.
    uint8_t m_bInventoryOpen = 0;
    // An item that has no place left: onto the creature's ground pile, else kept in the game's
    // stow list, so that a failed transfer never loses it.
    void StowItem(std::unique_ptr<CItemInstance> item, int32_t creatureId);
    std::vector<std::unique_ptr<CItemInstance>> m_stowedItems;
    // A notice of one of 13 kinds (1 gold, 2 experience, 6 and 7 times, 8 a creature's, 9 and 13
    // journal entries, 11 and 12 objects'...) sent to every machine's message log, when the
    // effect-text level lets notices show.
    void ShowFeedbackFlash(int16_t kind, int32_t value);
    // Kinds 9 (with the text flash) and 13: the journal's notice of the entry, as the leader's.
    void ShowJournalNotice(bool flash, int32_t text);
    // The difficulty's experience multiplier in percent, the session's in a session.
    int32_t GetDifficultyMultiplier() const;
    // The first member of the selected group, when it can be looked up, is centred in its area's
    // view.
    void CenterOnGroupLeader();

    // ---- what the rule book and the game-specific rules read ----
    int GetPartyCount() const override { return m_nCharacterCount; }
    int32_t GetPartyId(int place) const override {
        return place >= 0 && place < m_nCharacterCount && place < kPortraitPlaces ? m_aPortraitIds[place] : -1;
    }
    int32_t GetFirstSelectedId() const override { return m_selectedGroup.GetFirstId(); }
    bool IsPaused() const override { return m_bPaused != 0; }
    uint32_t GetInterfaceState() const override { return uint32_t(m_nInterfaceState); }
    // The interface state becomes the value; entering the held world screen (0x1016E) hides the
    // interface, leaving it shows it again.
    void SetInterfaceFlags(int32_t value);
    // The visible area's scroll speed: the keyboard's while the keys scroll it, else the mouse's.
    uint32_t GetScrollSpeed();
    uint32_t GetGameTime() const override { return m_worldTimer.m_gameTime; }
    bool IsGameTimeRunning() const override { return m_worldTimer.m_bActive != 0; }
    // The input state and its value; the pending targets are dropped.
    void SetState(int32_t state, int32_t value) override;

    // ---- the record's voice preview ----
    // The sound-set entries the letters a to m of the preview stand for: one line of each of
    // thirteen kinds, in the order the letters play them.
    static constexpr int kVoicePreviewSlots = 13;
    static constexpr uint8_t kVoicePreviewEntries[kVoicePreviewSlots] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // ---- character files (vel_game_characters.cpp) ----
    // The creature of the id as the character file of that name in "home:/characters", with its
    // biography beside it; nothing when the id does not resolve.
    void ExportCharacter(int32_t id, const CTextString& name, int share);
    // The biographies of imported characters and of characters given a text of their own: import
    // slot k (0-5) holds its text as the override of kImportedBiography + k.
    static constexpr uint32_t kImportedBiography = 0xF0000D;
    static constexpr uint8_t kImportSlots = 6;
    // The two standard biographies, kept as references without an override.
    static constexpr uint32_t kDefaultBiography = 0xF00353;
    static constexpr uint32_t kProtagonistBiography = 0xF003B0;
    // The biography of party slot slot (6 or more or an empty slot: the character being made,
    // while that screen is active): a standard text as its reference, any other under the slot's
    // own reference. In a session the host announces it first; a client only asks the host.
    void SetCharacterBiography(uint8_t slot, const CTextString& text);
    // ---- the character screens' lists (vel_game_character_lists.cpp) ----
    // The character files in catalog order; while "CAMPAIGN" has rows, those of the other kind of
    // game are left out by their first character ("0" with a campaign set, else "1").
    std::unique_ptr<CTextStringList> GetCharacterResourceList() const;
    // The pictures of "home:/portraits" (created when missing) of 2-8 character names and 1-1024
    // pixels a side, as base names without their size letter, sorted, each once.
    std::unique_ptr<CTextStringList> ListCustomPortraits() const;
    // The sounds of the "/sounds" folders as sound-set names (the last character dropped, upper
    // case), those of disabled downloadable content left out, equal neighbours once.
    std::unique_ptr<CTextStringList> ListSoundSets() const;
    // Every compiled script (type 1017) of the catalog.
    std::unique_ptr<CTextStringList> ListCompiledScripts() const;
    // The creature of the character file of that name with its quick buttons, its biography under
    // the import slot's reference and its portrait; the new id, or 0 when the file is refused (a
    // log line names it and the byte offset). version is set once the header has been read.
    int32_t ImportCharacter(const CTextString& name, uint8_t& version, uint8_t slot);
    // Whether character creation offers only character files to import (no saved games).
    bool IsCharacterFileImportOnly() const;
    // The escape menu's art: without a campaign 1 for the expansion, 2 for a campaign flag, else
    // 0; with one its "CAMPAIGN" row's "ICON", 0 for the table's default.
    int GetCampaignIcon() const;

    // ---- the party and the areas as the scripts' object functions read them ----
    // The id in a party slot 0-5; -1 for an empty slot and for any other slot.
    int32_t GetCharacterIdBySlot(int slot) const;
    // The id of a character-list entry (portrait order); -1 beyond the count.
    int32_t GetCharacterListId(int index) const;
    // Party slot 0; in engine mode 2 the remembered leader while it lives, else the first living
    // member of the party slots, which is remembered.
    int32_t GetLeaderId();
    // The living member of the character list that a criterion picks: 1 lowest and 2 highest level
    // (non-fighters, resp. fighters, winning ties), 3 most and 4 least damaged, 5 the first male
    // fighter type else the highest-levelled male, 6 highest and 7 lowest armour class. -1 when
    // none qualifies.
    int32_t PickPartyMember(int criterion) const;
    // The area in the visible area slot, null when that slot is empty.
    CGameArea* GetVisibleArea() const { return m_nVisibleArea < kAreaSlots ? m_apAreas[m_nVisibleArea] : nullptr; }
    // The area slot (0-11) shown on screen; nothing else changes.
    void SetVisibleArea(uint8_t slot) { m_nVisibleArea = slot; }
    // The area slot that holds the area, -1 when none does.
    int GetAreaSlotOf(const CGameArea* area) const;
    // ---- what the world update calls ----
    // The frame's end, after drawing: the objects queued for deletion are deleted.
    void OnFrameEnd();
    // The party is lost: the game-over sequence starts (the held interface state, the death
    // countdown: 150 ticks in engine mode 3, else 90 with a fade; trigger 262 once). Nothing
    // while m_bDeathSuppressed is set, nor outside engine mode 3 in an area of flag 0x10.
    void OnPartyDeath();
    // The world update's tick of the sequence: the trigger (still once), the countdown, the
    // engine-mode-3 fade at 31 and, at 1 on a single-player or host machine, the end; ended is
    // set then.
    void UpdateDeathCountdown(bool& ended);
    // The portrait's creature becomes the only selected one.
    void SelectPortraitCharacter(int slot);
    // The action bar's state chosen again for the selection: outside engine mode 3 0 for none,
    // 109 for several, else by the selected creature's class (112 for a class without a set); an
    // open container panel is closed.
    void UpdateActionBarForSelection();
    // The view centres on the portrait's creature when it stands in the visible area.
    void CenterViewOnPortrait(int slot);
    // A party member whose state has neither bit 0x800 nor 0x2000 and whose active flag is set.
    bool IsAnyPartyMemberActive() const;

    // ---- the pending multi-target order the world-view input feeds ----
    // One target more for the pending order (-1, or (-1, -1), ends the picking): 1 when a pending
    // order took the call, 0 when none is pending. The last target, or the end, builds the
    // order for the first selected creature.
    int AddPendingTargetObject(int32_t id);
    int AddPendingTargetPoint(int32_t x, int32_t y);
    // A pending order still wants targets.
    bool IsPendingOrderPicking() const;
    // The input state 0, the action bar's selection value 100 and its previous state, the visible
    // area activated again (the world screen's activation).
    void LeaveSpecialState(int32_t unused);
    // The visible area's selection rectangle and drag reset (the world screen's deactivation).
    void ResetVisibleAreaInput();
    // The kind of target the pending action takes (20 or 255: points).
    uint8_t m_nPendingTargetKind = 255;
    // Set by the order's owner while it is pending; never cleared here.
    uint8_t m_bPendingOrder = 0;
    int16_t m_nPendingTargetsLeft = 0;

    // The last ordered point (and its object) becomes none.
    void ForgetLastOrderPoint() { m_pendingTarget[0] = m_pendingTarget[1] = m_pendingTarget[2] = -1; }
    // ---- the action bar's orders ----
    // The last ordered point becomes none and its object the id.
    void SetLastOrderTarget(int32_t id) {
        m_pendingTarget[0] = m_pendingTarget[1] = -1;
        m_pendingTarget[2] = id;
    }
    // The targeting mode the next click in the world completes, kept as the cursor's icon index.
    void SetPendingMode(int32_t mode) { m_nIconIndex = uint8_t(mode); }

    // ---- members, in the order of the design ----
    std::unique_ptr<CRuleBook> m_ruleTables;
    CMazeLayout m_maze;
    CTimerWorld m_worldTimer;
    int32_t m_bGameInProgress = 0;
    // Set on the host when a player joined; cleared by the return to party set-up.
    uint8_t m_bPlayerArrived = 0;
    uint8_t m_bCreatingGameObjects = 0;
    uint8_t m_bLoadingRemoteArea = 0;
    uint8_t m_bAreaLoadStep = 0;
    int32_t m_nRemoteAreaOwner = 0;
    uint32_t m_nRemoteAreaFirstSerial = 0;
    uint8_t m_bNewGame = 0;
    // Set while the game tears down: removals are not announced to the other players.
    uint8_t m_bTearingDown = 0;
    uint8_t m_bPendingLoad = 0;
    uint8_t m_bPartyTransferring = 0;
    int32_t m_bPartyLost = 0;
    CPointerList m_lstPendingTargets;
    CPointerList m_lstPendingTargetPoints;  // owned
    int16_t m_nState = 0;
    int32_t m_nStateItem = -1;
    uint8_t m_nIconIndex = 255;
    CResourceName m_iconResRef;
    // The kind the engines pass to the cursor; 4 leaves them their own.
    uint8_t m_nTempCursor = 4;
    int32_t m_nOpenContainerId = -1;
    int32_t m_nContainerUserId = -1;
    int32_t m_nStateValue = 0;
    CPlayerPermissions m_defaultPermissions;
    CMultiplayerSettings m_multiplayerSettings;
    int32_t m_aPlayerModes[6] = {-1, -1, -1, -1, -1, -1};
    CVelButtonArray m_actionBar;
    CBackgroundImage m_areaBackground;
    int32_t m_nSaveRequest = 0;
    CTextString m_sSaveRequestName;
    CPaletteBitmapSet m_paletteSet;
    std::unique_ptr<CBitmapImage> m_masterPalette;
    CObjectIdTable m_objectIds;
    CRemoteIdMap m_remoteIds;
    uint8_t m_nVisibleArea = 0;
    uint8_t m_bVisibleAreaRestored = 0;
    CGameArea* m_apAreas[kAreaSlots] = {};  // owned
    CGameArea* m_pActiveArea = nullptr;
    int32_t m_aPartyIds[kPortraitPlaces] = {-1, -1, -1, -1, -1, -1};
    int32_t m_aPortraitIds[kPortraitPlaces] = {-1, -1, -1, -1, -1, -1};
    int16_t m_nCharacterCount = 0;
    CPointerList m_lstGlobalCreatures;
    CPointerArray m_aOverflowIds;
    int16_t m_nOverflowCount = 0;
    int16_t m_nReputation = 0;
    std::unique_ptr<CPathSearch> m_pPathSearch;
    std::unique_ptr<void*[]> m_pPathSearchMemory;
    CSelectedGroup m_selectedGroup;
    CPointerList m_lstAllies;
    CPointerList m_lstFamiliars;
    // Set while a familiar is being summoned for the master of this party slot
    // (CMessageSetFamiliarMaster): the summoning effect does nothing meanwhile.
    int32_t m_nFamiliarLock = 0;
    int32_t m_nFamiliarMasterSlot = 0;
    CResourceName m_aDefaultFamiliars[kFamiliarGroups];
    CPointerList m_aFamiliarLists[kFamiliarGroups][kFamiliarGroups];  // owned
    int32_t m_nScriptFlagA = 0;
    int32_t m_nScriptFlagB = 0;
    CTextString m_sSaveName;
    // Why the last load or save failed, for the player (empty after a success); whether that load
    // left the running game as it was.
    CTextString m_sLoadFailure;
    uint8_t m_bLoadChangedNothing = 1;
    CTextString m_sSaveFailure;
    // A save's pictures wait for the frame's end: the flag and the area to photograph.
    uint8_t m_bPendingScreenshot = 0;
    CResourceName m_screenshotArea;
    // The sound fade's direction (m_fSoundFade counts its frames): set by a travel out of an area.
    uint8_t m_bSoundFadeOut = 0;
    // AdvanceProgress's clocks (the multiplayer wait clock, milliseconds).
    uint32_t m_nProgressRedrawTime = 0;
    uint32_t m_nProgressBroadcastTime = 0;
    int32_t m_nScriptFlagC = 0;
    int32_t m_nInterfaceState = -1;
    // How a creature's casting is checked: 0 never fails; bit 0 luck in place of constitution, bit 1
    // against the spell's level.
    int32_t m_nCastingCheckMode = 0;
    CResourceName m_currentAreaResRef;
    int32_t m_nCurrentAreaValue = 0;
    int32_t m_nPartyGold = 0;
    int16_t m_nFormation = 1;
    int16_t m_aQuickFormations[5] = {-1, -1, -1, -1, -1};
    CObjectBase* m_apOwnedObjects[kOwnedObjectSlots] = {};  // owned
    int32_t m_nGameModeFlags = 0;
    int16_t m_nResetValue = 0;
    int32_t m_nCutsceneState = 0;
    // Set by entering a cutscene; the world update counts it down outside the cutscene state.
    int32_t m_nCutsceneCountdown = 0;
    // Set by a script action: Escape skips the running cutscene. A load clears it.
    int32_t m_bCutsceneSkip = 0;
    // Set while the party is locked in combat: the first selected creature keeps its modal state.
    int32_t m_bCombatLock = 0;
    // A surge number the debug surge keys force on the next cast; 0 none.
    uint8_t m_nForcedSurge = 0;
    // 1: party members send their state every 32 ticks as well.
    int32_t m_nBroadcastValue = 0;
    // The players play apart: a creature of another player shows no hit points here.
    int32_t m_bSeparateSides = 0;
    // The game is played in arena mode: another player's creatures are no party to this player.
    uint8_t m_bArenaMode = 0;
    // Clear: a party leader that has the multiplayer dialogue "MULTIG" loses it.
    int32_t m_bKeepMultiplayerDialogue = 0;
    // A travel through a region is under way, with the creature that started it (-1 none).
    int32_t m_bAreaTransition = 0;
    int32_t m_nTransitionCreatureId = -1;
    int32_t m_nDeathCountdown = 0;
    CGameOptions m_options;
    CQuestLog m_questLog;
    CTravelMap m_worldMap;
    std::unique_ptr<CVariableHash> m_globalVariables;
    std::unique_ptr<CVariableHash> m_namedCreatures;
    CTextString m_sSoundA;
    std::unique_ptr<CSoundSample> m_soundA;
    CTextString m_sSoundB;
    std::unique_ptr<CSoundSample> m_soundB;
    uint8_t m_bPaused = 0;
    // The UI's pause byte: set while paused (the world screen may keep it after a pause).
    uint8_t m_bUIPause = 0;
    // Set: no player may pause or lift a pause.
    uint8_t m_bPauseBlocked = 0;
    // The area view's fog of war: set when a game is started or loaded; fog draws only while set.
    uint8_t m_bFogOfWar = 0;
    std::unique_ptr<CCellImage> m_locatorCell;
    // The main and the second path-search queue (CPathSearchRequest; abandoned ones are the
    // queues'), and the flag that the last main-queue request was taken.
    CPointerList m_lstGroupPathsA;
    CPointerList m_lstGroupPathsB;
    int32_t m_bPathSearchEnabled = 1;
    int32_t m_bShuttingDown = 0;
    CPointerList m_lstDeferredDeletes;  // CGameEntity objects, owned
    std::vector<CItemInstance*> m_deferredItems;  // owned
    int16_t m_nAnimationSearchStart = 49;
    int16_t m_nAnimationSearchLast = -1;
    std::unique_ptr<CIdTable> m_senderTriggers;
    // The protagonist (the leader the game remembers): its tokens are the protagonist tokens.
    int32_t m_nStoredLeaderId = -1;
    uint8_t m_bPartyAI = 0;
    // Outside engine mode 3 no script pass runs while it is set.
    uint8_t m_bScriptStop = 0;
    uint8_t m_bMapNotesFlag = 0;
    uint8_t m_bAreaTransfer = 0;
    CResourceName m_transferResRef;
    int32_t m_nProgressA = 0;
    int32_t m_nProgressB = 0;
    int32_t m_nLastLoadTime = 0;
    // Advanced every second frame by the screens' timer update, also while game time stands;
    // the timer variables of the real-time rows count in it.
    int32_t m_nRealTime = 0;
    int32_t m_nZoomValue = 0;
    int32_t m_nUserZoom = 0;
    // Point x, point y and object id of the last ordered target (the last order point).
    int32_t m_pendingTarget[3] = {};
    // While set the areas' input reset leaves the cursor alone.
    uint8_t m_bCursorHold = 0;
    std::unique_ptr<CColorPalette[]> m_palettes;
    uint8_t m_bDeathTriggerSent = 0;
    uint8_t m_bRestFlag = 0;
    // A dream was shown at the last rest: the dream of the current chapter waits a rest.
    uint8_t m_bDreamShown = 0;
    CPointerList m_lstAreaStatesA;  // owned
    CPointerList m_lstAreaStatesB;  // owned
    CPointerList m_lstDropPiles;    // owned
    CTextString m_sDropPileArea;
    int32_t m_nDropPileX = 0;
    int32_t m_nDropPileY = 0;
    int32_t m_bTutorial = 0;
    int32_t m_nExpansionFlags = 0;
    int32_t m_nCampaignFlags = 0;
    int32_t m_nGameScriptRunnerId = 0;
    int32_t m_nTimeStopTicks = 0;
    int32_t m_nTimeStopActorId = 0;
    int32_t m_nTimeStopDrawTicks = 0;
    int32_t m_nAreaDrawTicks = 0;
    std::unique_ptr<CScriptCompiler> m_pDialogCompiler;
    std::unique_ptr<CShop> m_apStoreCache[kStoreCacheSlots];
    uint8_t m_aStoreCacheUses[kStoreCacheSlots] = {};
    CTextString m_asPaperDollNames[4];
    uint8_t m_aPaperDollColors[4][7] = {};
    int32_t m_bScriptRest = 0;
    // The expansion flag is the rule book's m_bExpansionActive.
    int32_t m_bWorldMapAdditions = 0;
    CTextString m_sCampaign;
    int32_t m_bCampaignSet = 0;
    int32_t m_bFactionFlagsValid = 0;
    int32_t m_nFactionFlags = 0;
    std::unique_ptr<CIniReader> m_resData;
    CTextString m_sResDataName;
    int32_t m_nResDataValue = 0;
    int32_t m_nFrameEndRequest = 0;
    CPointerList m_lstPartyLocations;   // owned
    CPointerList m_lstPartyLocations2;  // owned
    std::unique_ptr<CResourceNameHash> m_overlayAnimations;

    // ---- what the game file keeps beside the members above ----
    // How many variants a loading area picks from: 6, 16 in the expansion campaign.
    int32_t m_nAreaVariantCount = 6;
    int32_t m_bExpansionCampaign = 0;
    int32_t m_nFamiliarOwner = 0;
    // Set while a party member of a game file is built.
    uint8_t m_bLoadingPartyMember = 0;
    // The campaign's starting experience and its caps, single player and multiplayer.
    int32_t m_nStartXP = 89000;
    int32_t m_nStartXPCap = 161000;
    int32_t m_nStartMPXP = 2500000;
    int32_t m_nStartMPXPCap = 2950000;
    // The chosen mode's start-party table, filled by the start screen.
    std::unique_ptr<CTextTable> m_startPartyTable;
    // Engine mode 3's world context bar: 0 closed; the rules object's bar update reads it.
    uint8_t m_nContextBarMode = 0;

    // ---- kept for the application and the screens ----
    int32_t m_bFirstCampaignFlag = 0;
    int32_t m_bSecondCampaignFlag = 0;
    // What the host's version check carries besides the version and frame rate: two flags of a
    // special game (a client takes them on when the host has either) and a value whose being set
    // must match on both sides.
    uint8_t m_bFirstSpecialGame = 0;
    uint8_t m_bSecondSpecialGame = 0;
    int32_t m_nVersionGameValue = 0;
    // The music table (column "MUSIC") and the row of the place now shown: the menus play that
    // row's song. The session sets both; without them the menus play a fixed song.
    std::unique_ptr<CTextTable> m_pMusicTable;
    CTextString m_sMusicRow;
    // The key bindings the UI scripts load, by binding index: the key code (0 none) and whether
    // the binding needs Ctrl.
    int32_t m_keyBindingCodes[kKeyBindingCount] = {};
    uint8_t m_keyBindingCtrl[kKeyBindingCount] = {};
    // Creatures waiting to enter areas that are not loaded, and those entering after a delay.
    CAreaTransferQueue m_transferWaiting;
    CAreaTransferQueue m_transferDelayed;
    // The world stands while set; the countdown clears it (the death countdown is
    // m_nDeathCountdown).
    uint8_t m_bWorldStop = 0;
    int32_t m_nWorldStopCountdown = 0;
    // Positive while combat goes on (set through an engine message): the areas' battle music.
    int32_t m_nBattleValue = 0;
    // Set: every object whose update mask lets it through updates on the same frames.
    uint8_t m_bUpdateAll = 0;
    // The leader's special animation in its portrait (0 none, 1 started, 2 shown).
    int32_t m_nSpecialAnimationState = 0;
    // The area the party's story keeps loaded; never unloaded by the world update.
    CResourceName m_masterArea;
    // Ids of creatures waiting to join the party.
    CPointerList m_lstWaitingToJoin;
    // Ids of the characters that left the portrait order, the latest first.
    CPointerList m_lstRemovedMembers;
    // The tile textures of every viewport.
    CTileTextureCache m_tileTextureCache;
    // The game's two colour states: while the first is positive the world draws grey, else while
    // the second is positive in sepia.
    int32_t m_nGreyscaleCounter = 0;
    int32_t m_nTintCounter = 0;
    // ---- what the creatures' drawing in the world reads ----
    // The two sight switches of the scripts (fog, and the second one); both set after a load.
    uint8_t m_bFogSwitch = 1;
    uint8_t m_bSecondSightSwitch = 1;
    // The creature drawn in colour while the colour states last; -1 none.
    int32_t m_nExemptCreatureId = -1;
    // The arrow pointing at a creature outside the view (eight sequences, one a side).
    std::unique_ptr<CCellImage> m_pArrowCell;
    // Portrait places a and b change their characters; the selection keeps portrait order.
    void SwapPortraitSlots(int a, int b);
    // The detail flags the automatic speed adjustment switches, by threshold index.
    static constexpr int kDetailFlags = CGameOptions::kDetailFlags;
    static constexpr uint8_t kDetailDefaults[kDetailFlags] = {1, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 0, 0};
    uint8_t m_aDetailFlags[kDetailFlags] = {1, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 0, 0};

    // ---- what area loading and the transitions keep ----
    // Counts down the area title's display.
    float m_fAreaTitleTimer = 0.0f;
    uint8_t m_nAreaVariant = 0;
    uint8_t m_bRunningSpawnEvents = 0;
    uint8_t m_bProgressBroadcast = 0;
    uint32_t m_nLastProgressBroadcast = 0;

    // ---- the host's store cache for the machines that work on a store ----
    // A cached store counts one more user (and may be written back first when writeBack is set);
    // an uncached one is loaded into a free entry with one user. The copy, or null when the
    // resource does not load or every entry is taken.
    CShop* DemandStore(const CResourceName& name, bool writeBack);
    // One user less; at none the store is written back and its entry freed. An uncached name is
    // ignored.
    void ReleaseStore(const CResourceName& name);
    // ---- bag stores and items taken from stores (a session's host works on its cache) ----
    // Puts the item into the bag store, paying the party the store's price for it. out -1 when
    // it went in; 0xF00340 when the store is no bag or does not take it, 0xF0033F when the bag's
    // capacity (0 for none) has no room for it (a stack counts its size).
    bool AddItemToBagStore(const CResourceName& name, const CItemInstance& item, int32_t& out);
    // The first item of the name in the bag has the charges of one ability used (at least 1
    // left). 1 when an item was changed, else 0.
    int UseChargesFromBagItem(const CResourceName& bag, const CResourceName& itemName, int charges, int ability);
    // A new item out of the first stock entry of the name, one count less in the store; null
    // when none is there (or a client could not get the store and left the session).
    std::unique_ptr<CItemInstance> TakeItemFromStore(const CResourceName& name, const CResourceName& itemName);

    // ---- party bookkeeping and the game-over sequence (vel_game_party_bookkeeping.cpp) ----
    // 1 when the object was in the deferred-deletion list (and is no longer); null does nothing.
    int UnqueueObjectForDeletion(CGameEntity* object);
    // The first entry of the list row x 9 + column with both words equal is removed; a row or
    // column above 8 does nothing.
    void RemoveCellTableEntry(int32_t first, int32_t second, int32_t row, int32_t column);
    // The next load of that area takes the default variant.
    void SetNextAreaVariant(const CResourceName& area);
    void SetInventoryOpen(uint8_t open) { m_bInventoryOpen = open; }
    // Every memorised spell of the living members owned here ready again.
    void RestorePartySpells();
    // The game-over sequence ends: the special state left, "Death" counted, the world screen's
    // death flag set.
    void OnPartyDeathEnd();
    // Trigger 262 to the leader's area script, once per sequence.
    void SendPartyDeathTrigger();
    // The status text over every visible creature of the visible area inside the view.
    void ShowCreatureStatusTexts(int32_t duration);
    // Set: the game-over sequence never starts.
    uint8_t m_bDeathSuppressed = 0;
    CResourceName m_nextAreaVariantName;
    // The status text each creature shows (floating-text ids by creature id).
    std::unordered_map<int32_t, int32_t> m_statusTextIds;
    uint8_t m_nNextAreaVariant = 0;
    // The 9 x 9 table of lists of two-word keys.
    std::vector<std::pair<int32_t, int32_t>> m_cellTable[81];

    // ---- the protagonist that party creation chooses ----
    // SetProtagonist, with the protagonist it replaces first in the recent protagonists (at most
    // six kept); an id that does not resolve changes nothing.
    void SetProtagonistWithHistory(int32_t id);
    std::vector<int32_t> m_recentProtagonists;

private:
    // The order built from the pending targets (padded to the count wanted) for the first
    // selected creature.
    int CompletePendingOrder(bool points);
    // The world map's journey shares the transfers' steps.
    friend class CScreenWorldMap;
    void FreeOwnedLists();
    void DestroyAreas();
    void ApplyStoredZoom(CGameArea& area, bool userFlagAlways);
    // Engine mode 3's fade in with the area's title, under "Smooth Area Transitions".
    void StartAreaTitle();
    // The first of -1, -2, ... that no loaded area and no player slot holds.
    int32_t NextAreaOwnerId() const;
    bool VisibleAreaHasPartyMember() const;
    static uint8_t GetGroundLayer(const CGameSprite& creature);
    // Destroys the slot's area (its objects' removals not announced) and empties the slot.
    void FreeAreaSlot(int slot);
    void BringBackPersistentCreatures(CGameArea& area);
    // The transitions' shared parts.
    bool BeginTransfer(bool suspendSound);
    void EndTransfer(CGameArea* soundArea, bool host, uint8_t listenToJoin);
    void ServeResourceRequests();
    bool StoreOldArea(CGameArea* area, bool& storedOne);
    void SendCreatureUpdate(CGameSprite& creature);
    bool CloseTransfer(bool party, CGameArea* destination, const CPosition& entrance, uint8_t listenToJoin);
    void DrainCreatureUpdates(CGameArea* destination);
    bool MoveStragglers(CGameArea& destination, const CPosition& entrance, bool hostControlledOnly);
    bool AnyLivingMemberElsewhere(const CGameArea* destination) const;
};
