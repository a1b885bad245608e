#pragma once

#include <cstdint>
#include <vector>

#include "creature/casting/usable_ability.h"
#include "resources/names/resource_name.h"
#include "script/script_action.h"

class CGameArea;
class CVariableHash;
struct lua_State;
class CCreatureStats;
struct CCreatureBaseStats;
class CTextString;
class CGameEntity;
class CGameSprite;
class CObjectSpecifier;
class CRuleBook;
class CRuleBookGame;
class CVelButtonArray;
struct SActionBarButton;

// The rules of the game of engine mode 3 that the shared code does not know: made once during the
// application's initialisation in that mode and kept until the process ends, reached through
// g_QRM. Shared code calls it at fixed hook points behind a test of the engine mode.
class CSaveSummary;

class CDuskmantle {
public:
    static constexpr int kActionButtons = 12;
    static constexpr int kBestiaryEntries = 256;
    static constexpr int kAngles = 360;
    static constexpr int kCompanions = 8;

    // An action-bar button record of a special ability: the creature's own button record, copied.
    using SButton = CUsableAbility;

    // An object held by the freeze: the action it was doing, its flag word (creatures) and its id.
    struct SFrozenObject {
        CScriptAction m_savedAction;
        uint32_t m_dwFlags = 0;
        int32_t m_nId = -1;
    };

    // What a special projectile's hit roll is asked with.
    struct SProjectileHit {
        int32_t m_nSourceId = -1;
        int32_t m_nTargetId = -1;
        int16_t m_nBonus = 0;
        bool m_bFeedback = false;
    };

    // Stores itself in g_QRM. The rule book gives the tables and, through its game, the session.
    explicit CDuskmantle(const CRuleBook* rules);
    ~CDuskmantle();
    CDuskmantle(const CDuskmantle&) = delete;
    CDuskmantle& operator=(const CDuskmantle&) = delete;

    void ResetBestiaryCache();
    // The game-over check of the world update, in every engine mode: the leader's global
    // "Game_Over", when set, gives the world screen its game-over text and flag. It reads only
    // the game, so it needs no rules object.
    static bool CheckGameOver();
    // The area's update: the first rule that applies of the city movie ("AR0200", once), the
    // leader turning at the slab ("AR1203", once) and the guards gone from "AR0201" after a visit.
    // Nothing unless the area's script runner resolves.
    void PlayAreaEntryMovies(CGameArea& area);
    // The game end: the leader's actions and the queued messages dropped, time stopped, the movies
    // the three "End_Movie_" variables choose and the credits queued, the movie screen active.
    void PlayFinale();
    // The freeze forgotten (records dropped, not restored); the world screen calls it on entry.
    void ResetCinematicState();
    // Whether unlocking magic fails for a caster standing where the object stands: the campaign's
    // rule, and our campaign names no such place, so never.
    bool IsUnlockMagicBlockedAt(const CGameEntity& object) const { return (void)object, false; }

    // Engine mode 3's redirection of a travel region's use (the maze, the stronghold and the other
    // story places): 2 goes on with the outputs (the gather value set to 1 first), -1 the hook
    // ended the travel itself, -2 refused (not the leader), 0 a movie took the use. A non-zero
    // action-tick count is the travel already under way; the region's script name is the place.
    int16_t HandleMazeTransition(CGameSprite* creature, int16_t actionTicks, const CResourceName& leaving,
                                 const CPosition& regionPoint, const CResourceName& destination,
                                 const CTextString& entrance, const CTextString& regionScriptName,
                                 CResourceName& outDestination, CTextString& outEntrance, int32_t& gather,
                                 int32_t& autoSave);

    // Valid for -360..719 degrees.
    double CosDegrees(int degrees) const;
    double SinScaledDegrees(int degrees) const;

    // ---- the conversation panel ----
    // The visible line of a message-box line for the UI's addDialogMessage: with a name "%s - %s"
    // (a reply: "    %s %s", the name followed by "."), without one the text alone, each piece in
    // its colour. An empty name and text show nothing.
    static void AddDialogMessage(const char* name, const char* text, uint32_t nameColour, uint32_t textColour,
                                 int32_t marker, bool dialogFlag);

    // ---- the world context bar ----
    // The bar kept in step with the game's context-bar mode: mode 0 clears it, an empty bar takes
    // the context state 115, and in mode 1 a spell or ability panel without anything to offer
    // closes the context bar.
    void UpdateWorldContextBar();
    // The first selected creature is a caster with a memorized wizard or priest spell.
    static bool SpellContextClickable();
    // The first selected creature is companion 1, 3 or 6, or the protagonist as a thief or with
    // one of its special abilities ready.
    static bool SpecialAbilitiesContextClickable();

    // Whether the story lets the party through the entrance of the area (names without case).
    static bool IsTravelLinkAllowed(const CResourceName& area, const CTextString& entrance);
    // A global variable changed: "LAW", "GOOD" and the faction variables refresh the record of the
    // first party member and check its items again.
    static void OnFactionVariableSet(const CTextString& name);

    // ---- remarks (duskmantle_remarks.cpp) ----
    // The first ring's remark of companion 3, once: 0xF0070B or 0xF0070C; else 0.
    int32_t GetFirstRingRemark(const CGameSprite& creature) const;
    // A companion's remark on its inventory; empty for indexes without one.
    static CResourceName PickInventoryRemark(int index);
    static CResourceName PickCompanionBanter(int index);
    // The remark of companion 6 in the party slot on the item, played once without position;
    // answers the sound played, empty when none.
    CResourceName PlayItemRemark(int slot, const CResourceName& item) const;

    // ---- the debugging keys ----
    // The creature under the visible area's cursor takes every wizard and priest spell there is.
    void GrantAllSpells() const;
    // The companions that exist join the party at the leader's side, while anything is selected.
    void SummonCompanions() const;

    // ---- companions ----
    static int GetCompanionIndex(const char* scriptName);
    // The areas of the AR0201 group (its three areas: AR0201 to AR0203).
    static bool IsAreaGroupAR0201(const CResourceName& area);
    static const char* GetCompanionScriptName(int index);
    bool IsCompanionInParty(int index) const;
    bool MatchesLivingPartyMember(const CObjectSpecifier& specifier) const;
    // The same question of a given game: callers that run in every engine mode ask it without
    // the rules object, which exists in mode 3 only.
    static bool MatchesLivingPartyMember(const CRuleBookGame* game, const CObjectSpecifier& specifier);
    static bool HasThiefSkills(const CGameSprite& creature);
    static int32_t GetCompanionTextStrref(const CGameSprite& creature);
    // The engine string of a feedback line kind (0-66) for the companion of a script name; -1 for
    // other names and other kinds.
    static int32_t GetCompanionFeedbackStrref(const char* scriptName, int kind);
    static int GetAlignmentFrame(uint8_t alignment);

    // ---- progression (duskmantle_progression.cpp) ----
    // A companion's skill bonus at its fixed levels: out is emptied, and when the level rose past
    // thresholds of the companion's row the statistic gains one per threshold and out becomes
    // "+%d %s". Returns out.
    const CTextString& ApplyCompanionLevelBonus(CTextString& out, CGameSprite& creature,
                                                const CCreatureStats& newStats,
                                                const CCreatureStats& oldStats) const;
    // The protagonist's class specialisation at levels 7 and 12 of classes 1, 2 and 4, recorded in
    // the global "Specialist"; each reward a permanent effect and a "+%d %s" line added to lines.
    void ApplySpecialistBonus(std::vector<CTextString>& lines, CGameSprite& creature, CCreatureBaseStats& base,
                              CCreatureStats& newStats, const CCreatureStats& oldStats) const;
    // The three areas in which the leader may take its alternative appearances.
    static bool IsLeaderAppearanceArea(const CResourceName& area);
    static constexpr const char* kLeaderAppearanceAreas[3] = {"MVEIL01", "MVEIL02", "MVEIL03"};
    // Adds "areaName", "alignmentFrame", "class" and "factionFrame" of a save to the table on top
    // of the script stack.
    void PushCharacterRecordTable(const CSaveSummary& summary) const;
    int32_t GetCharacterRace(const CGameSprite& creature) const;
    int32_t GetProtagonistLevelValue() const;

    // ---- the character record (duskmantle_record_text.cpp) ----
    // The record's information text of the creature, section after section, each line ending in
    // a line feed. Returns out.
    const CTextString& BuildPropertyText(CTextString& out, const CGameSprite& creature) const;
    // The story's hazard tests: the object stands in one of the group's areas and is no creature,
    // or a creature that carries no item of the group's protective name. False without an area.
    static bool IsUnprotectedInHazardAreaA(const CGameEntity& object);
    static bool IsUnprotectedInHazardAreaB(const CGameEntity& object);
    static bool IsUnprotectedInHazardAreaC(const CGameEntity& object);

    // ---- the factions panel and the inventory's pictures (duskmantle_factions.cpp) ----
    // The game's five faction variables, in the order the factions panel reads them.
    static constexpr const char* kFactionVariables[5] = {"VM_FACTION_1", "VM_FACTION_2", "VM_FACTION_3",
                                                         "VM_FACTION_4", "VM_FACTION_5"};
    // The picture frame and description of a faction kind; other kinds leave both unchanged.
    static void GetFactionInfo(int kind, int32_t& frame, int32_t& description);
    // The factions the creature belongs to: the protagonist's from the faction variables of the
    // globals (kind 0 when none), anyone else's the faction byte it carries.
    static std::vector<int> GetFactionKinds(const CGameSprite& creature, CVariableHash* globals);
    // The picture of an empty inventory slot: by the slot's item-slot group and the companion.
    const char* GetInventorySlotIcon(const CGameSprite& creature, int slot) const;
    // Sets "factions" of the table on top of the script stack: "joinedFactions" (a list of tables
    // with "frame" and "description") and "current" = 1.
    void PushFactionsTable(lua_State* L, const CGameSprite& creature) const;
    // Sets the script global "currentSpell" to the table of the action button's ability and opens
    // the spell description menu. Indexes outside the buttons do nothing.
    void ShowSpellDescription(int button) const;
    // The area-map screen, when active, gives way to the world screen.
    static void LeaveMapScreen();

    // ---- the action bar (duskmantle_action_bar.cpp) ----
    // The kinds of the 12 buttons for the first selected creature: all 100 (empty), then the
    // companion's thief buttons (4, 12, 11) and a 70 for each special ability it has ready, whose
    // record is copied into m_actionButtons. Answers the number of buttons filled.
    int FillCompanionActionBar(int32_t kinds[kActionButtons]);
    // The same for a given creature (null: none).
    int FillCompanionActionBar(int32_t kinds[kActionButtons], CGameSprite* creature);
    // Button record index on a bar button: shown and enabled with the record's icon ("AMGENB1"
    // without one) and count, pressed while it is the selected creature's current ability and
    // that one waits (type 5 or targeting), else that ability is cleared; hidden without a
    // selected creature. tooltip gets the record's name.
    void FillActionButton(SActionBarButton& button, int index, uint32_t& tooltip);
    // A click on the bar's button of record index: the current special ability again cancels it,
    // another becomes the current one.
    void OnActionButtonClick(CVelButtonArray& bar, int button, int index);
    // Whether the player may act with the creature: a companion only of index 1, the protagonist
    // of object class 4.
    static bool CanCommandCreature(const CGameSprite& creature);

    // ---- bestiary ----
    // Entries outside 0..255 have no cache slot: they are asked every time.
    bool GetBestiaryKnown(int n);
    void SetBestiaryKnown(int n);

    // ---- combat and cinematic hooks ----
    void SetCinematicFreeze(CGameArea* area, int32_t value, bool pauseMusic, int32_t ownerId);
    // A freeze whose owner has gone without ending it is ended here; areas call it as they update,
    // and a new freeze checks it first.
    void ReleaseOrphanedFreeze(CGameArea* area);
    void SetPendingMode(int32_t mode);
    int RollProjectileHit(const SProjectileHit& record, int32_t& outCritical);
    int RollProjectileHitDefault(const SProjectileHit& record, int32_t& outCritical);
    // baseToHit -127: the source's own to-hit value (a creature) or the option's default.
    int ResolveAttackRoll(CGameEntity* source, CGameEntity* target, int32_t& outCritical, int16_t bonus,
                          int32_t baseToHit, bool feedback);
    bool CreateOverrideMissile(CGameSprite& target, int32_t casterId);
    void SendHitTriggers(int32_t sourceId, int32_t targetId);
    // "HIT_0" + the damage type's digit + the armour letter; false when the type or armour has none.
    bool GetArmorHitSound(uint32_t damageType, const CGameSprite& creature, CResourceName& sound) const;
    void PlayArmorHitSound(uint32_t damageType, CGameSprite& creature);
    bool IsInDarkness(const CGameSprite& creature) const;
    static bool MatchesTargetIds(int kind, CGameEntity* object, int32_t value);
    // The story's three groups of special areas: whether the object stands in one of the group's
    // areas and, for a creature, bit 0x8000 of its local variable of the group ("SPECIAL_AREA_A",
    // "_B", "_C") is set. Static: no rules object is needed.
    static bool IsInSpecialAreaA(const CGameEntity& object);
    static bool IsInSpecialAreaB(const CGameEntity& object);
    static bool IsInSpecialAreaC(const CGameEntity& object);
    static bool IsSpecialProjectile(int projectileId);
    // The lower thresholds of the six exceptional-strength brackets at strength 18; the last
    // bracket is the single value 100.
    static constexpr int kExceptionalStrengthBrackets[6] = {0, 1, 51, 76, 91, 100};

    SButton m_actionButtons[kActionButtons];
    int32_t m_bestiaryKnown[kBestiaryEntries];
    int32_t m_nFreezeValue = 0;
    int32_t m_nFreezeOwner = -1;
    std::vector<SFrozenObject> m_frozenObjects;
    int32_t m_bFreezeActive = 0;
    int32_t m_bFreezeRefused = 0;
    double m_sinTable[kAngles];
    double m_sinTableScaled[kAngles];
    double m_cosTable[kAngles];
    double m_cosTableScaled[kAngles];

private:
    CRuleBookGame* Game() const;
    void EndFreeze(CGameArea* area, bool resumeMusic);

    const CRuleBook* m_pRules;
};

// The names of the story's things that are the game's data rather than the engine's: movies,
// creatures, items, sounds and variables, here those of the sample campaign.
struct SStoryNames {
    static constexpr int kRemarkCompanions = 8;
    // Entry movies.
    const char* m_pszCityMovie;
    const char* m_pszCityMovieFlag;
    const char* m_pszSlabFlag;
    const char* m_apszAR0201Leavers[2];
    // The maze and the other travels.
    const char* m_pszFavourCounter;
    const char* m_pszQuestStage;
    const char* m_pszMazeLeft;
    const char* m_pszSabotage;
    const char* m_pszSlabMovieFlag;
    // The stronghold: living members, those on the roof, the deaths, the party count, and one
    // variable per companion.
    const char* m_apszFortCounts[4];
    const char* m_apszFortStays[kRemarkCompanions];
    const char* m_apszFortItems[3];
    const char* m_pszFortExchangeFrom;
    const char* m_pszFortExchangeTo;
    // The protective items of the hazard groups A, B and C.
    const char* m_apszHazardItems[3];
    // Remarks.
    const char* m_pszRingVariable;
    int m_anInventoryRemarks[kRemarkCompanions];
    const char* m_apszInventoryRemarks[kRemarkCompanions][5];
    int m_anBanter[kRemarkCompanions];
    const char* m_apszBanter[kRemarkCompanions][10];
    const char* m_apszRemarkItems[2];
    const char* m_apszItemRemarks[4];
    const char* m_apszCompanionItemRemarks[2];
    // The companions the debugging key summons.
    const char* m_apszCompanionCreatures[7];
};
extern const SStoryNames kStoryNames;

// The rules object of engine mode 3; null in the other modes.
extern CDuskmantle* g_QRM;

// Made by the application's initialisation in engine mode 3 only (null otherwise): the object is
// kept until the process ends.
CDuskmantle* CreateGameRules(const CRuleBook* rules);
