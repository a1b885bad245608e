#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/types/text_string.h"
#include "resources/names/resource_name.h"
#include "resources/text/text_table.h"
#include "rules/item_slot_group.h"
#include "rules/rule_book_tables.h"
#include "script/id_table.h"

class CCreatureStats;
class CGameSprite;
class CItemInstance;
class CObjectSpecifier;
class CRuleBook;
class CRuleBookGame;

// The gold item's resource name: "MISC07", replaced by "COPPER" when a rule book is built in
// engine mode 3.
extern CResourceName g_goldItemName;
// Row count of "SAVENAME", stored when the rule book loads it.
extern int32_t g_nSaveNameCount;
// Tick counts read by resting, spawning and the passing of time (36000) and by world-map travel
// (18000).
extern int32_t g_nRestTickCount;
extern int32_t g_nWorldMapTickCount;
// Defaults of the banter timing and of the area-node value, used when the tables give 0 or less;
// other subsystems may change them.
extern int32_t g_nBanterFrequency;
extern int32_t g_nBanterProbability;
extern int32_t g_nBanterReplayDelay;
extern int32_t g_nBanterSpecialProbability;
extern int32_t g_nAreaNodeValue;
// The experience cap of every class, whatever "xpcap" allows; other subsystems may change it.
extern int32_t g_nExperienceCap;

// One row of a class's level-up ability list.
struct LevelUpAbilityEntry {
    CResourceName m_resource;
    int32_t m_nValue = -1;
    CTextString m_text;
    int32_t m_nValues[3] = {};
    CTextString m_texts[3];
};

// The rule book of the running game, for code that has no game object at hand (the statistic
// block's derived values). The game object sets it when it has built its rule book and clears it
// before destroying it; null before that, and then those values read as if every table were empty.
CRuleBook* GetActiveRuleBook();
void SetActiveRuleBook(CRuleBook* rules);

// The experience of the level boundary next to the level in the direction (+1 or -1); upwards,
// the levels the experience already reaches are walked past. The walk stops after one full round
// of the 256 levels, so a table whose boundaries the experience always reaches cannot hang it.
uint32_t GetNextLevelExperience(const CRuleBook& rules, int classKind, int level, uint32_t experience, int direction);

// Every rule table of the game, loaded once when the game object is built, with the arrays derived
// from them at load time and the queries over them. A missing table, row or column answers with
// the table's default value, so no query fails. No base class, no virtual operations.
class CRuleBook {
public:
    static constexpr int kItemSlotGroupCount = 23;
    // Stands for all groups where a group number is asked, and for "no group" in answers.
    static constexpr int kAllItemSlotGroups = 23;
    static constexpr int kKitTableSlots = 256;
    static constexpr int kDamageTypeCount = 16;
    static constexpr int kSpeechPairCount = 50;
    static constexpr int kAngleCount = 360;
    // The kit value that names no kit; with other bits set, the bit marks a "KitList" row.
    static constexpr uint32_t kNoKit = 0x4000;

    // One entry of the load list: a text table or an identifier list and the resource it is loaded
    // from, in load order.
    struct STableEntry {
        const char* m_pszName;
        CTextTable CRuleBook::*m_pTable;  // null for an identifier list
        CIdTable CRuleBook::*m_pIds;      // null for a text table
        bool m_bIndexed;
    };
    static std::span<const STableEntry> GetTableList();

    // Builds every member, then loads the tables from the resource catalog; never fails. The game
    // object may be null (flags 0, no texts).
    explicit CRuleBook(CRuleBookGame* game = nullptr);
    ~CRuleBook();
    CRuleBook(const CRuleBook&) = delete;
    CRuleBook& operator=(const CRuleBook&) = delete;

    void LoadItemSlotGroups();
    void SortItemSlotGroups();
    // Switches the campaign-dependent tables to a campaign (a row label of "CAMPAIGN"); false, and
    // nothing changed, when "CAMPAIGN" does not describe it.
    bool LoadCampaignTables(const CTextString& campaign);
    // Loads the campaign-dependent tables under their own names again.
    void ResetCampaignTables();

    // ---- classes, kits, races and alignments ----
    CTextString GetClassRowName(int classId, uint32_t kit) const;
    static CTextString GetRaceRowName(int raceId);
    static CTextString GetAlignmentColumnName(int alignment);
    // Component classes of a class id (count 1 to 3) into classes[0..count - 1].
    static int GetClassList(int classId, int classes[3]);
    // Whether the class id is one of the 21 that the class tables have rows for.
    static bool IsKnownClass(int classId) { return classId >= 1 && classId <= 21; }
    static bool GetMultiClassId(int classA, int classB, int& multiClass);
    int GetKitClass(uint32_t kit) const;
    int GetKitProficiencyColumn(int classId, uint32_t kit) const;
    const CTextTable* GetClassAbilityTable(int classId, uint32_t kit) const;
    static int32_t GetKitSchool(uint32_t kit);

    int32_t GetClassTextCell2(int classId, uint32_t kit, uint32_t flags) const;
    int32_t GetClassTextCell3(int classId, uint32_t kit, uint32_t flags) const;
    int32_t GetClassTextCell4(int classId, uint32_t kit, uint32_t flags) const;
    int32_t GetClassTextCell5(int classId, uint32_t kit, uint32_t flags) const;
    int32_t GetClassTextCell7(int classId, uint32_t kit, uint32_t flags) const;
    int32_t GetClassTextCell8(int classId, uint32_t kit, uint32_t flags) const;
    // The class title with the string table's tokens "FIGHTERTYPE" and "MAGESCHOOL" set; returns the
    // kit. The creature (may be null) gives the race.
    uint32_t GetClassTitleLower(int classId, uint32_t kit, uint32_t flags, CTextString& out,
                                const CGameSprite* creature) const;
    uint32_t GetClassTitleMixed(int classId, uint32_t kit, uint32_t flags, CTextString& out,
                                const CGameSprite* creature) const;
    bool IsFallenClass(int classId, uint32_t kit) const;
    // How far a raise by class (opcode 15, mode 3) may go for the class: column "VALUE" of
    // "ABRAISE" at the class's row, the table's default value outside it.
    int32_t GetAbilityRaiseRange(int classId) const;

    static int32_t GetAlignmentNameStrref(int alignment);
    static int32_t GetAlignmentDescriptionStrref(int alignment);
    void GetAlignmentDescription(int alignment, CTextString& out) const;
    void GetGenderText(int gender, CTextString& out) const;
    static bool IsAlignmentUsable(uint32_t exclusionFlags, int alignment);
    int32_t GetAlignmentAllowed(int classId, int alignment, uint32_t kit) const;
    bool IsClassAllowedForRace(int classId, int raceId) const;
    bool IsDualClassAllowed(int classId, int targetClass, uint32_t kit) const;
    // Six bytes: strength, dexterity, constitution, intelligence, wisdom, charisma.
    void GetDualClassSourceMinimums(int classId, uint32_t kit, uint8_t minimums[6]) const;
    void GetDualClassTargetMinimums(int classId, uint32_t kit, uint8_t minimums[6]) const;
    int32_t GetRaceTextStrref(int raceId) const;
    int32_t GetRaceTextCell3(int raceId) const;
    int32_t GetRaceTextCell4(int raceId) const;
    void GetRaceText(int raceId, CTextString& out) const;
    CTextString GetRaceFeat(int raceId) const;
    int32_t GetRaceThac0Bonus(int n, int raceId) const;

    // ---- item-slot groups and item tables ----
    int32_t GetItemSlotCount(int group) const;
    int32_t GetItemSlot(int group, int index) const;
    int32_t GetItemSlotAltIndex(int group, int index) const;
    int32_t GetItemSlotKey(int group, int index) const;
    int GetItemSlotGroup(int32_t slot) const;
    int32_t FindItemSlotPosition(int group, int32_t slot) const;
    int32_t GetItemSlotAltIndexOf(int32_t slot) const;
    int32_t GetItemSlotKeyOf(int32_t slot) const;
    int GetItemSlotGroupByOrder(int32_t order) const;

    // The item's own sound (engine mode 3, when set) or its type's sound from "ITEMTYPE".
    CResourceName GetItemDropSound(const CItemInstance& item) const;
    CResourceName GetItemTakeSound(const CItemInstance& item) const;
    int32_t GetItemTypeSlot(int itemType) const;
    int32_t GetItemUseFlag(int row) const;
    int32_t GetItemUseStrref(int row) const;
    CTextString GetItemUseUser(int row) const;
    // 0 for no item (null).
    int32_t IsItemExcluded(const CItemInstance* item) const;
    // The name of faction 1-5 (engine mode 3) from the "FACTIONS" table; empty when unnamed.
    CTextString GetFactionName(int faction) const;
    // The item of the protagonist's eye (engine mode 3): row "EYE" of the same table.
    CTextString GetEyeItemName() const;
    void ResolveRandomTreasure(CResourceName& name) const;
    int32_t FindItemSpecRow(const CResourceName& name, uint32_t mask) const;
    int32_t GetStealSlotValue(int row) const;
    void ApplyStorePriceModifiers(int charisma, int reputation, uint32_t& price) const;

    // ---- texts, sounds and world tables ----
    void GetStatDescription(int n, CTextString& out) const;
    void GetMovieDescription(const CTextString& row, CTextString& out) const;
    void GetScriptDescription(const CTextString& script, CTextString& title,
                              CTextString& description) const;
    int32_t GetNumberedRowValue(const CResourceName& name, int n) const;
    uint32_t GetCharacterSoundValue(const CTextString& soundSet, int index, int gender) const;
    bool GetCharacterSoundResRef(CTextString& suffix, int index) const;
    std::vector<int32_t> SelectConditionalText(const char* tableName, int raceId, int classId,
                                               int value, CResourceName& resource) const;
    void SelectConditionalResources(const char* tableName, int raceId, int classId, int value,
                                    CResourceName& resource,
                                    std::vector<CResourceName>& resources) const;
    int32_t GetConditionalSong(const char* tableName) const;
    int32_t GetBanterFrequency() const;
    int32_t GetBanterProbability() const;
    int32_t GetBanterReplayDelay() const;
    int32_t GetBanterSpecialProbability() const;
    int32_t GetBountyChance(int n) const;
    int32_t GetDonationRumor(int32_t amount) const;
    int32_t GetHatedRaceCell0(int row) const;
    int32_t GetHatedRaceCell1(int row) const;
    int32_t GetHatedRaceCell2(int row) const;
    int32_t GetHatedRaceEntry(int raceId) const;
    int32_t GetReputationTextStrref(int row) const;
    bool GetSoundEnvironment(const CTextString& areaType, int32_t& environment, float& damping,
                             float& decay, float& volume, float& reverb) const;
    // Colours 0x00BBGGRR.
    bool GetFogColors(int row, int32_t& contrast, uint32_t& inner, uint32_t& outer, float& alpha,
                      int32_t& preDisperseSeconds) const;
    bool GetFogMotion(int row, int32_t& amount, int32_t& duration, int32_t& x, int32_t& y,
                      float& u, float& v) const;
    int32_t GetAreaNodeValue(const CResourceName& area) const;
    int32_t GetExtSpeed(int animationId, int32_t fallback) const;
    bool GetContingencyCondition(int row, uint32_t& first, uint32_t& second) const;
    bool GetContingencyTarget(int row, uint32_t& first, uint32_t& second) const;
    int32_t GetSummonLimit(int row) const;
    static int32_t DiscardFormattedNumber(int32_t n);
    // The "RaisDead" cost for the highest level over the creature's classes.
    int32_t GetRaiseDeadCost(const CObjectSpecifier& specifier, const CCreatureStats& stats) const;

    // ---- experience, levels and hit points ----
    // Experience needed for a level of a class row; -1 where the table says so.
    int32_t GetExperienceForLevelRow(const CTextString& classRow, uint8_t level) const;
    // 0 for class ids other than the single classes 1-6, 11, 12, 19, 20, 21.
    int32_t GetExperienceForLevel(int classId, uint8_t level) const;
    // Raises (never lowers) the class levels the experience allows.
    void SetLevelsFromExperience(const CObjectSpecifier& specifier, CCreatureStats& stats) const;
    void SetClassLevelFromExperience(int classId, int wantedClass, const CObjectSpecifier& specifier,
                                     CCreatureStats& stats) const;
    int32_t GetExperienceCap(const CObjectSpecifier& specifier) const;
    const CTextTable& GetNpcLevelTable() const;
    void GetConHitPointBonus(int classId, int constitution, int32_t& bonus, int32_t& minimumRoll) const;
    // The class whose constitution bonus a record shows: a block with the triple-class flag takes
    // the fighter's (class 2), any other the class itself.
    static int GetConHitPointClass(int classId, const CCreatureStats& stats);
    int32_t GetConHitPointCell4(int constitution) const;
    // The four-hour spans a creature of the constitution goes without rest before it tires:
    // column "FATIGUE" of "HPCONBON", 0 without one.
    int32_t GetFatigueAllowance(int constitution) const;
    int32_t GetConHitPointTotal(const CObjectSpecifier& specifier, const CCreatureStats& stats,
                                int constitution) const;
    int32_t GetLevelHitPoints(const CObjectSpecifier& specifier, const CCreatureStats& oldStats,
                              const CCreatureStats& newStats, int constitution) const;
    int32_t GetClassHitPoints(int classId, int wantedClass, const CCreatureStats& oldStats,
                              const CCreatureStats& newStats, int32_t minimumRoll, int divisor,
                              bool withKit) const;
    int32_t GetPaladinDoubleLevel(const CObjectSpecifier& specifier, const CCreatureStats& stats) const;
    // 0 to 24; flags: 1, with 0x20 for a high mage and 0x10 for a high priest component.
    int32_t GetLevelUpAbilityCount(const CObjectSpecifier& specifier, const CCreatureStats& oldStats,
                                   const CCreatureStats& newStats, uint32_t& flags) const;
    void GetLevelUpTableName(const CGameSprite& creature, CTextString& name) const;
    // Null when the creature has no list or its list has no entry.
    std::unique_ptr<std::vector<LevelUpAbilityEntry>> LoadLevelUpAbilityList(const CGameSprite& creature) const;

    // ---- spell slots, spell names and spell protections ----
    // The empty name for an index of 50 or more.
    static CResourceName MakeWizardSpellResRef(int spellLevel, int index);
    static CResourceName MakePriestSpellResRef(int spellLevel, int index);
    int32_t GetMaxArcaneSpells(const CObjectSpecifier& specifier, const CCreatureStats& stats, uint32_t kit,
                               int spellLevel) const;
    int32_t GetMaxPriestSpells(const CObjectSpecifier& specifier, const CCreatureStats& stats, int spellLevel,
                               int32_t& wisdomBonus) const;
    int32_t GetMaxRangerSpells(const CObjectSpecifier& specifier, const CCreatureStats& stats, int spellLevel) const;
    int32_t GetPriestSpellsValue(int n) const;
    CResourceName GetAutoPriestSpell(int spellLevel, int index) const;
    int32_t GetClassSpellAbilityCell(int row, int column) const;
    const CTextTable& GetSummonTable(int n) const;
    bool IsSpellHidden(const CResourceName& spell) const;
    bool IsSpellRemoved(const CResourceName& spell) const;
    void GetSpellDescription(int row, CTextString& out) const;
    CTextString GetSpellSoundEffect(int row) const;
    static bool CompareValues(uint32_t a, uint32_t b, int relation);
    int32_t GetSplProtStat(int row) const;
    int32_t GetSplProtValue(int row) const;
    int32_t GetSplProtRelation(int row) const;
    // Rows that refer to other rows are followed kSpellProtectionDepth deep at most; past that a
    // condition does not hold.
    static constexpr int kSpellProtectionDepth = 16;
    bool CheckSpellProtection(int row, const CGameSprite* target, const CGameSprite* caster, int32_t value) const;
    int32_t FindEyeProtectionRow(const CGameSprite& target, int32_t& number, const CTextString& name, int32_t a,
                                 int32_t b) const;

    // ---- attack rolls, saving throws, proficiencies and weapon styles ----
    int32_t GetClassThac0(int classId, int wantedClass, const CCreatureStats& stats) const;
    int32_t GetThac0(const CObjectSpecifier& specifier, const CCreatureStats& stats) const;
    int32_t GetClassThac0Bonus(const CGameSprite& creature) const;
    int32_t GetClassSavingThrows(int classId, int wantedClass, const CCreatureStats& stats,
                                 const CTextString& row) const;
    int32_t GetSavingThrow(const CObjectSpecifier& specifier, const CCreatureStats& stats, int constitution,
                           const CTextString& row) const;
    // The five saving throws in record order (death, wands, polymorph, breath, spell).
    void GetSavingThrows(const CObjectSpecifier& specifier, const CCreatureStats& stats, int constitution,
                         uint8_t saves[5]) const;
    // Whether the class and kit fall from grace: FALLEN's "FALLEN" cell of their row is "1".
    bool CanClassFall(int classId, uint32_t kit) const;
    // The title reference of a class, kit and fall (record flags 0x600); -1 none.
    int32_t GetClassTitleRef(int classId, uint32_t kit, uint32_t flags) const { return GetClassTextCell8(classId, kit, flags); }
    int32_t GetBackstabMultiplier(const CObjectSpecifier& specifier, const CCreatureStats& stats, uint32_t kit) const;
    int32_t GetSneakAttackDice(const CObjectSpecifier& specifier, const CCreatureStats& stats, uint32_t kit) const;
    int32_t GetCripplingStrikeValue(const CObjectSpecifier& specifier, const CCreatureStats& stats, uint32_t kit) const;
    bool GetsProficiencyAttacks(int classId, uint32_t kit) const;
    int32_t GetUnarmedDivisor(int classId, uint32_t kit) const;
    int32_t GetZeroSkillThac0(int classId, uint32_t kit) const;
    int32_t GetProficiencyAttacksPerRound(const CObjectSpecifier& specifier, const CCreatureStats& stats,
                                          int proficiencyLevel) const;
    int32_t GetProficiencyId(int row) const;
    int32_t GetProficiencyNameStrref(int id) const;
    int32_t GetProficiencyLevelTexts(int id) const;
    int32_t GetMaxProficiencyPoints(int classId, int firstClass, int secondClass, bool dual, int id,
                                    uint32_t kit) const;
    int32_t GetMaxProficiencyPerLevel(int level, int classId) const;
    uint32_t GetProficiencySlotsBetween(int classId, uint32_t oldLevel, uint32_t newLevel) const;
    uint32_t GetProficiencySlots(const CObjectSpecifier& specifier, const CCreatureStats& oldStats,
                                 const CCreatureStats& newStats, bool secondClass) const;
    // Each given pointer receives its column: damage right, damage left, THAC0 right, THAC0 left, AC
    // base, AC missile, speed, critical roll.
    void GetWeaponStyleBonuses(int styleId, int proficiencyLevel, int32_t* damageRight, int32_t* damageLeft,
                               int32_t* thac0Right, int32_t* thac0Left, int32_t* acBase, int32_t* acMissile,
                               int32_t* speed, int32_t* criticalRoll) const;
    int32_t GetClassWeaponValue(const CTextString& classRow, int weaponProficiency) const;
    // The party's special characters by their companion index, everyone else by "NUMWSLOT".
    int32_t GetWeaponSlotCount(int classId, uint32_t kit, const CGameSprite& creature) const;
    CResourceName GetMonkFist(int level) const;

    // ---- thieving skills, lore and ability tables ----
    static constexpr int kThiefSkillCount = 7;
    void GetRaceThiefSkills(const CObjectSpecifier& specifier, const CCreatureStats& stats,
                            int32_t skills[kThiefSkillCount]) const;
    void AddRaceThiefSkillBonuses(const CObjectSpecifier& specifier, const CCreatureStats& stats,
                                  int16_t skills[kThiefSkillCount]) const;
    // The race ("SKillRac") and dexterity ("SkillDex") cells of one skill, named as "thiefscl"
    // names its rows; 0 for a name that is no skill.
    int32_t GetThiefSkillBase(const char* skill, int raceId, int dexterity) const;
    // classOverride 0: the creature's own classes.
    int32_t GetThiefSkillClassBonus(const CGameSprite& creature, const CTextString& skill,
                                    uint8_t classOverride) const;
    int32_t GetThiefSkillStartPoints(const CGameSprite& creature) const;
    int32_t GetThiefSkillClassStartPoints(const CGameSprite& creature) const;
    int32_t GetThiefSkillLevelPoints(const CGameSprite& creature) const;
    int32_t GetClassSkillValue(const CGameSprite& creature, const CTextString& row) const;
    int32_t GetTrapLimit(const CGameSprite& creature) const;
    void GetBardPickPockets(int level, uint8_t& out) const;
    void GetRangerMoveSilently(int level, uint8_t& out) const;
    void GetShamanDetectIllusion(int level, uint8_t& out) const;
    static void ClearSkillModifiers(const CGameSprite& creature, uint8_t out[kThiefSkillCount]);
    int32_t GetLoreValue(const CObjectSpecifier& specifier, const CCreatureStats& stats) const;
    int32_t GetLoreBonus(int first, int second) const;
    int32_t GetIntModFirstValue(const CCreatureStats& stats) const;
    int32_t GetIntModSecondValue(const CCreatureStats& stats) const;
    void GetIntoxicationValues(int constitution, int32_t& first, int32_t& second, int32_t& third) const;

    // ---- new characters, party start and campaign tables ----
    // The "25StWeap" items into their slots (through the game's checks) or the inventory; column 53
    // when useColumn53 is set, else the kit's proficiency column.
    void GiveStartingEquipment(CGameSprite& creature, bool useColumn53) const;
    int32_t RollStartingGold(const CGameSprite& creature) const;
    uint8_t GetStartingReputation(int alignment) const;
    CResourceName GetStartingWeapon(int classId) const;
    void GetDefaultColors(CGameSprite& creature) const;
    CResourceName GetFamiliar(int alignment) const;
    void GetStartArea(CResourceName& area, int32_t& x, int32_t& y) const;
    void GetMultiplayerStartArea(CResourceName& area, int32_t& x, int32_t& y) const;
    void GetTutorialStartArea(CResourceName& area, int32_t& x, int32_t& y) const;
    void GetStartPosition(int slot, int32_t& x, int32_t& y) const;
    void GetMultiplayerStartPosition(int slot, int32_t& x, int32_t& y) const;
    void GetTutorialStartPosition(int slot, int32_t& x, int32_t& y) const;
    CResourceName GetPresetPartyMember(int slot) const;
    CTextString GetPartyAiScript(const CGameSprite& creature) const;
    CTextString GetInteractionDialogFile(const CTextString& row) const;
    CTextString GetDreamScriptFile(const CTextString& row) const;
    CTextString GetJoinDialogFile(const CTextString& row) const;
    CTextString GetPostDialogFile(const CTextString& row) const;
    CTextString GetAchievementCell(const CTextString& row) const;
    // The symbol "STATS" gives the id; empty when none.
    CTextString GetStatName(int id) const;
    // The "STATVAL" weight of a statistic name.
    double GetStatValue(const CTextString& row) const;

    CRuleBookGame* GetGame() const { return m_pGame; }

    // ---- members, in load order ----
    ItemSlotGroup m_itemSlotGroups[kItemSlotGroupCount];
    int32_t m_nItemSlotTotal = 0;

#define RULE_BOOK_DECLARE_TABLE(member, name) CTextTable m_tab##member;
#define RULE_BOOK_DECLARE_IDS(member, name, indexed) CIdTable m_ids##member;
    RULE_BOOK_TABLES(RULE_BOOK_DECLARE_TABLE, RULE_BOOK_DECLARE_IDS)
#undef RULE_BOOK_DECLARE_TABLE
#undef RULE_BOOK_DECLARE_IDS

    // Slot i: the ability table of "KitList" row i + 1; null where no row names one.
    std::unique_ptr<CTextTable> m_kitTables[kKitTableSlots];
    // One table per row of "SMTABLES", loaded from the resource its first value column names.
    std::unique_ptr<CTextTable[]> m_pScriptTables;
    int32_t m_nScriptTableCount = 0;

    // From "PPBEHAVE" rows 0-2 and "CONCENTR" row 0.
    uint8_t m_nPartyBehaviour[3] = {};
    int32_t m_nConcentration = 0;

    // "DMGTYPES" rows 0-15.
    CResourceName m_damageTypeFirst[kDamageTypeCount];
    CResourceName m_damageTypeSecond[kDamageTypeCount];
    CResourceName m_damageTypeThird[kDamageTypeCount];
    int32_t m_nDamageTypeValue[kDamageTypeCount] = {};

    // "SPEECH" rows 0-49.
    int32_t m_nSpeechFirst[kSpeechPairCount] = {};
    int32_t m_nSpeechSecond[kSpeechPairCount] = {};

    // By whole degrees.
    double m_sine[kAngleCount] = {};
    double m_sineScaled[kAngleCount] = {};  // 0.75 x sine
    double m_cosine[kAngleCount] = {};
    double m_cosineScaled[kAngleCount] = {};  // 0.75 x cosine

    // The text of a string reference from the game's string table; empty without one.
    CTextString FetchText(int32_t reference) const;

    // The tables the constructor found but could not read, or found empty ("XPLEVEL.2da is
    // empty"): the rules need them, so a start-up that meets one ends. A table that is not there
    // at all is not among them, nor one that reads but holds nonsense.
    const std::vector<std::string>& GetTableFaults() const { return m_tableFaults; }

private:
    // Notes a fault of a table the constructor loaded.
    void NoteTableLoad(ETableLoad load, const char* name, int type);

    // The "CLASTEXT" number family: column of the first row that matches (class, kit, variant).
    int32_t FindClassTextCell(int column, int classId, uint32_t kit, uint32_t flags,
                              bool retryWithoutKit) const;
    uint32_t GetClassTitle(int classId, uint32_t kit, uint32_t flags, CTextString& out,
                           const CGameSprite* creature, bool mixed) const;
    void GetDualClassMinimums(const CTextTable& table, int classId, uint32_t kit,
                              uint8_t minimums[6]) const;
    int32_t GetRaceTextCell(int column, int raceId) const;
    // A kit value with bit 0x4000 and other bits names a "KitList" row; true when that row's class
    // column (the default value for a row that is not there) equals the class id.
    bool FindOwnKitListRow(int classId, uint32_t kit, int32_t& row) const;
    bool CheckSpellProtectionAt(int row, const CGameSprite* target, const CGameSprite* caster, int32_t value,
                                int depth, bool& exceeded) const;
    int32_t SumClassHitPoints(const CTextString& tableRow, uint32_t oldLevel, uint32_t newLevel,
                              int32_t minimumRoll, int divisor) const;
    // The "Backstab" family: the largest cell over the creature's classes at their levels.
    int32_t GetClassLevelTableValue(const CTextTable& table, int levelLimit, const CObjectSpecifier& specifier,
                                    const CCreatureStats& stats, uint32_t kit) const;
    void ReadStartArea(const char* suffix, CResourceName& area, int32_t& x, int32_t& y) const;
    void ReadStartPosition(const char* suffix, int slot, int32_t& x, int32_t& y) const;
    void WalkConditionalTable(const CTextTable& table, int raceId, int classId, int value,
                              CResourceName& resource, std::vector<int32_t>* numbers,
                              std::vector<CResourceName>* resources) const;

    CRuleBookGame* m_pGame;
    std::vector<std::string> m_tableFaults;
};
