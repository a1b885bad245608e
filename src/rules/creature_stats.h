#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "effects/contingency_list.h"
#include "effects/effect_timer.h"
#include "resources/names/resource_name.h"
#include "rules/stat_lists.h"

class CStatWeighting;

// The fields part of a statistic block: every number the rules read about a creature, in order.
// It is also a wire format (a multiplayer message carries a creature's statistics as these 760
// bytes): 16-bit and 32-bit little-endian values at their natural alignment, resource names as 8
// bytes, no gaps. Ids are the statistic ids of the "STATS" list; fields without an id say so.
struct CCreatureStatFields {
    uint32_t m_dwStateFlags = 0;          // no id
    int16_t m_nMaxHitPoints = 0;          // 1
    int16_t m_nArmorClass[5] = {};        // 2-6: current, crushing, missile, piercing, slashing
    int16_t m_nStat7 = 0;                 // 7
    int16_t m_nNumberOfAttacks = 0;       // 8, a half-step code
    int16_t m_nStats9[5] = {};            // 9-13
    int16_t m_nStats14[11] = {};          // 14-24
    int16_t m_nLore = 0;                  // 25
    int16_t m_nStats26[4] = {};           // 26-29
    int16_t m_nStats30[2] = {};           // 30, 31
    int16_t m_nLuck = 0;                  // 32
    int16_t m_nStat33 = 0;                // 33
    uint16_t m_nLevel1 = 0;               // 34: first class level
    uint16_t m_nLevel2 = 0;               // 68: second class level
    uint16_t m_nLevel3 = 0;               // 69: third class level
    int16_t m_nStat35 = 0;                // 35
    int16_t m_nStat36 = 0;                // 36
    int16_t m_nStat37 = 0;                // 37
    int16_t m_nStats38[5] = {};           // 38-42
    int32_t m_nStat43 = 0;                // 43
    uint32_t m_nExperience = 0;           // 44
    uint32_t m_bTripleClass = 0;          // no id
    uint32_t m_nClass4Experience = 0;     // no id
    uint32_t m_nClass1Experience = 0;     // no id
    uint32_t m_nStat45 = 0;               // 45
    uint32_t m_nMoraleBreak = 0;          // 46
    uint32_t m_nStat47 = 0;               // 47
    int16_t m_nStat48 = 0;                // 48
    int16_t m_nStat49 = 0;                // 49
    int32_t m_nStats135[3] = {};          // 135-137
    int16_t m_nDamageModifier = 0;        // 50
    int16_t m_nStats51[2] = {};           // 51, 52
    int16_t m_nStats53[2] = {};           // 53, 54
    int16_t m_nStats55[3] = {};           // 55-57
    uint32_t m_nStats58[2] = {};          // 58, 59
    uint32_t m_nStats61[8] = {};          // 61-67, 70
    int16_t m_nStat60 = 0;                // 60
    int16_t m_nStat71 = 0;                // 71
    int16_t m_nStat72 = 0;                // 72
    int16_t m_nStats73[2] = {};           // 73, 74
    int16_t m_nValue16 = 0;               // no id: the duration percentage of spells of type 5
    uint32_t m_nStats75[2] = {};          // 75, 76
    uint32_t m_nCastingTimeMode = 0;      // no id
    int16_t m_nCastingTimeModifier = 0;   // 77
    int16_t m_nStat78 = 0;                // 78
    int16_t m_nWizardCasterLevelBonus = 0;  // 79
    int16_t m_nPriestCasterLevelBonus = 0;  // 80
    uint32_t m_nStats81[2] = {};          // 81, 82
    uint32_t m_nStat83 = 0;               // 83
    int32_t m_nToHitBonusRight = 0;       // 84
    int32_t m_nToHitBonusLeft = 0;        // 85
    uint32_t m_nStats86[49] = {};         // 86-134 (89-134: proficiencies)
    uint32_t m_nStat138 = 0;              // 138
    uint32_t m_nStats139[2] = {};         // 139, 140
    uint32_t m_nStat141 = 0;              // 141
    uint32_t m_nStats142[3] = {};         // 142-144
    int32_t m_nStat145 = 0;               // 145
    CResourceName m_resources[2];         // no id
    int32_t m_nStat147 = 0;               // 147
    uint32_t m_nStats148[3] = {};         // 148-150
    uint32_t m_nStat188 = 0;              // 188
    int16_t m_nHitModifier = 0;           // 151
    int16_t m_nBonusCounters[23] = {};    // no id
    uint32_t m_nStat152 = 0;              // 152
    uint32_t m_nStat153 = 0;              // 153
    uint32_t m_nStat154 = 0;              // 154
    uint32_t m_nStat155 = 0;              // 155
    uint32_t m_nStats156[13] = {};        // 156-168
    uint32_t m_nStat169 = 0;              // 169
    uint32_t m_nStats170[2] = {};         // 170, 171
    uint32_t m_nStats172[2] = {};         // 172, 173
    uint32_t m_nStats174[2] = {};         // 174, 175
    uint32_t m_nStats176[7] = {};         // 176-182
    uint32_t m_nStat183 = 0;              // 183
    uint32_t m_nStat184 = 0;              // 184
    uint32_t m_nStats185[3] = {};         // 185-187
    uint32_t m_nStat189 = 0;              // 189
    uint32_t m_nStats190[4] = {};         // 190-193
    uint32_t m_nStat194 = 0;              // 194
    uint32_t m_nStats195[4] = {};         // 195-198
    uint32_t m_nStats199[2] = {};         // 199, 200
    uint32_t m_nStat201 = 0;              // 201
    uint32_t m_nEngineMode3 = 0;          // 202
};

// One level's entry of a spell-level table: the level (1-based) and, when the creature has a
// record for that level, that record's other twelve bytes.
struct CSpellLevelEntry {
    static constexpr size_t kSize = 16;
    uint16_t m_nLevel = 0;
    uint16_t m_nValue = 0;
    uint32_t m_nValues[3] = {};
};

// A creature's statistic block: the fields, the lists that effects fill, the records and the 256
// state bits. A creature holds three (working, second, bonus); its effect pass loads the working
// block from the stored record, clears the bonus block, applies its effects and adds the bonus
// block in.
class CCreatureStats : public CCreatureStatFields {
public:
    static constexpr int kMaxStatId = 202;
    static constexpr size_t kFieldsSize = 760;
    // The stored statistics record of a creature resource (after its 8-byte signature and version).
    static constexpr size_t kRecordSize = 616;
    static constexpr int kNineLevels = 9;
    static constexpr int kSevenLevels = 7;
    // Statistic ids that code reads by number.
    static constexpr int32_t kStatMaxHitPoints = 1;
    static constexpr int32_t kStatLuck = 32;
    static constexpr int32_t kStatEncumbrance = 71;
    // Not 0: the creature may use every item, whatever the item's limits say.
    static constexpr int32_t kStatUseAnyItem = 103;
    static constexpr int32_t kStatTimeStopImmune = 197;

    CCreatureStats();
    ~CCreatureStats();
    CCreatureStats(const CCreatureStats&) = delete;
    CCreatureStats& operator=(const CCreatureStats&) = delete;

    void Clear();
    // From the creature's stored record and its per-level spell records (arrays of nine and seven
    // pointers to 16-byte records; a null array or pointer: no record for that level). Returns 0.
    int LoadFromCreature(std::span<const uint8_t> record, const uint8_t* const* nineLevels,
                         const uint8_t* const* sevenLevels);
    void Assign(const CCreatureStats& other);
    void AddBonuses(const CCreatureStats& bonus);
    void ClampToLimits();
    // The statistic of an id (its low 16 bits), widened to 32 bits; 0 for ids without a field.
    int32_t GetStat(int32_t id) const;
    // Writes or adds to the statistic of an id at its field's width (16-bit fields wrap); the
    // caller clamps to the range it applies. False for ids without a field.
    bool SetStat(int32_t id, int32_t value);
    bool AddStat(int32_t id, int32_t amount);
    // The statistic of an id as the stored record (kRecordSize bytes) holds it, at the width the
    // record stores it; false for ids the record does not carry.
    static bool GetRecordStat(std::span<const uint8_t> record, int32_t id, int32_t& value);
    // The statistic of an id read from the width bytes the record holds it in.
    static int32_t DecodeRecordStat(int32_t id, const uint8_t* bytes);
    static bool SetRecordStat(std::span<uint8_t> record, int32_t id, int32_t value);
    // The values the stored record's field of the statistic can hold, by its width and sign (a
    // 32-bit field as either sign reads it); false for ids the record does not carry.
    static bool GetRecordStatRange(int32_t id, int64_t& low, int64_t& high);
    // Where the stored record holds the statistic: its offset, width in bytes and whether it is
    // read with its sign; false for ids the record does not carry.
    static bool GetRecordStatPlace(int32_t id, size_t& offset, size_t& width, bool& isSigned);
    // The fields part as it is sent (kFieldsSize bytes).
    void CopyFieldsOut(std::vector<uint8_t>& out) const;
    // The fields part from a peer: exactly kFieldsSize bytes, values then held to their limits.
    bool CopyFieldsIn(std::span<const uint8_t> bytes);

    // ---- class levels and experience ----
    // Which level field (0 first, 1 second, 2 third) holds the wanted class's level.
    int GetClassLevelField(int classId, int wantedClass) const;
    uint8_t GetClassLevel(int classId, int wantedClass) const;
    void SetClassLevel(int classId, int wantedClass, int level);
    int GetAverageLevel(int classId) const;
    int GetHighestLevel(int classId) const;
    uint8_t GetWizardLevel(int classId) const;
    uint8_t GetPriestLevel(int classId) const;
    uint8_t GetRogueLevel(int classId) const;
    uint8_t GetFighterLevel(int classId) const;
    // Kind 1 wizard, 3 priest, 4 rogue, anything else fighter.
    uint8_t GetLevelByKind(int classId, int kind) const;
    int GetArcaneCastingLevel(int classId) const;
    int GetPriestCasterLevel(int classId) const;
    uint32_t& GetExperienceField(int wantedClass);
    uint32_t GetExperienceField(int wantedClass) const;
    uint32_t GetClassExperience(int classId, int wantedClass, int otherClass, int lookupClass) const;

    // ---- other derived values ----
    int32_t ApplyCastingTimeModifier(int32_t time) const;
    // inGroup: 1 for a slot of the rule book's item-slot group 8.
    int32_t SumListBonus(int inGroup, int32_t firstKey, int32_t secondKey, int32_t type) const;
    uint8_t FindColorOverride(uint8_t range) const;
    double GetWeightedValue(CStatWeighting& accumulator) const;
    bool TestStateFlag22() const;

    // ---- state bits (0-255) ----
    bool TestStateBit(int n) const;
    bool SetStateBit(int n);
    bool ClearStateBit(int n);
    uint32_t PackStateBits() const;
    void SetStateBitByIndex(int index);

    // ---- protections (the containers below say which member holds which) ----
    // Any immunity filed: an arriving effect would be refused.
    bool HasAnyImmunity() const;
    // Any rebound filed: an arriving effect would be turned back.
    bool HasAnyRebound() const;
    std::span<const int32_t, 10> GetSpellLevelImmunity() const { return m_nRecord10a; }

    // ---- containers, in order ----
    // The protections effects file, read when an effect arrives, come in two kinds: immunities
    // refuse the effect, rebounds turn it back at its source. The per-level tables are indexed by
    // spell level 0-9; the counted ones hold {flag, levels left} pairs.
    CPointerList m_list1;                                         // 1: values: projectile immunities
    CStatObjectList<CActiveEffect> m_effects2;                    // 2: effect immunities
    CObjectSpecifierList m_specifiers;                            // 3
    int32_t m_nRecord10a[10] = {};                                // 4: spell-level immunity
    CStatRecordList<CProtectionRecord> m_protections;             // 5
    CStatSpecifierList<CSpecifierValueRecord> m_toHitBonuses;     // 6: added against a matching target
    CStatSpecifierList<CSpecifierValueRecord> m_damageBonuses;    // 6: added to damage likewise
    CStatRecordList<CResourceEffectRecord> m_resourceEffects7;    // 7
    CStatRecordList<CKeyedEffectRecord> m_keyedEffects8;          // 8
    CPointerList m_list9;                                         // 9: values: rebounding projectiles
    CStatObjectList<CActiveEffect> m_effects10;                   // 10: rebounding effects
    int32_t m_nRecord10b[10] = {};                                // 11: rebounding spell levels
    int32_t m_nRecord20a[20] = {};                                // 12: counted level rebound
    int32_t m_nRecord20b[20] = {};                                // 12: counted level immunity
    // 13: values: rebounding schools and secondary types, refused schools and secondary types.
    CPointerList m_lists13[4];
    CStatRecordList<CResourceEffectRecord> m_resourceEffects14;   // 14
    CStatRecordList<CKeyedEffectRecord> m_keyedEffects15;         // 15
    CStatRecordList<CResourceValueRecord> m_resourceLists[2];     // 16: refused spells, rebounding spells
    // 17: {key, count}: the counted school and secondary-type immunity, then rebound.
    CStatRecordList<CStatPair> m_pairLists[4];
    CContingencyList m_contingencies;                             // 18
    CStatObjectList<CStatListObject> m_objects19;                 // 19
    int32_t m_nConstructionValue = 0;                             // 20: set at construction only
    int32_t m_nRecord20c[20] = {};                                // 21
    CContingencyList m_contingencies2;                            // 22
    CStatRecordList<CColorOverride> m_colorOverrides;             // 23
    // The colour effects laid over ranges by tint effects, rebuilt on every recompute.
    CStatRecordList<CColorEffectRecord> m_colorEffects;
    CStatRecordList<CFlagRecord> m_flagRecords;                   // 24
    CSpellLevelEntry m_spellTable9[kNineLevels];                  // 25: spell levels 1-9
    CSpellLevelEntry m_spellTable7[kSevenLevels];                 // 26: spell levels 1-7
    int32_t m_nKeptValues[16] = {};                               // 27: loaded as 0, kept by Clear
    int32_t m_nKeptValues2[3] = {};                               // 27
    CStatObjectList<CActiveEffect> m_effects28[2];                // 28
    CStatSpecifierList<CSpecifierValueRecord> m_toHitProtections; // 29: subtracted from a matching attacker's rolls
    CStatAttackEntryList m_attackProperties;                      // 30
    CStatRecordList<CConditionalBonus> m_conditionalBonuses;      // 31
    uint32_t m_dwStateBits[8] = {};                               // 32: bit n in word n / 32
    // Effects make the creature impossible to select while it is set.
    uint8_t m_bUnselectable = 0;
    // While set in the held world screen (interface state 0x1016E), every action of the creature
    // runs as an instant one.
    uint8_t m_bAllActionsInstant = 0;
    // Casting of each spell type forbidden by effects (wizard, priest, innate).
    uint8_t m_bWizardCastingDisabled = 0;
    uint8_t m_bPriestCastingDisabled = 0;
    uint8_t m_bInnateCastingDisabled = 0;
    // Roles the creature's update reads: its own period of the bored line (0: the engine's), a
    // full update on every stride, the party seeing it always, going on through a cinematic
    // freeze, and flag bits (kNoFootprint: it takes no stationary footprint).
    int32_t m_nBoredTime = 0;
    uint8_t m_bAlwaysUpdate = 0;
    uint8_t m_bAlwaysSeen = 0;
    uint8_t m_bFreezeExempt = 0;
    uint8_t m_nUpdateFlags = 0;
    static constexpr uint8_t kNoFootprint = 0x2;
    // A walker outside the party that may push standing creatures aside.
    static constexpr uint8_t kMayPushAside = 0x4;
    // Set by effects: slowing leaves the attacks per round alone, or halves them without the
    // extra half attack; proficiency attacks per round for every class; the sight range.
    uint8_t m_bSlowKeepsAttacks = 0;
    uint8_t m_bSlowHalvesEvenly = 0;
    uint8_t m_bProficiencyAttacks = 0;
    uint8_t m_nSightRange = 0;
    // The spell a bard's song casts (empty: the installation's song, else the built-in one) and the
    // built-in song's length in percent of a round.
    CResourceName m_bardSongSpell;
    int16_t m_nBardSongLength = 0;
    // Added to saving throws against effects of each school 0-11.
    int16_t m_nSchoolSaveBonus[12] = {};
    // Timers that effects give the block, stepped by the creature's state refresh.
    CTimerList m_timers;

private:
    void EmptyLists();
    void ResetSpellTables();
};

// The record offsets of the fields part, fixed by the wire format.
static_assert(sizeof(CCreatureStatFields) == CCreatureStats::kFieldsSize);
static_assert(offsetof(CCreatureStatFields, m_nMaxHitPoints) == 4);
static_assert(offsetof(CCreatureStatFields, m_nLevel1) == 70);
static_assert(offsetof(CCreatureStatFields, m_nStat43) == 92);
static_assert(offsetof(CCreatureStatFields, m_nExperience) == 96);
static_assert(offsetof(CCreatureStatFields, m_nStat48) == 124);
static_assert(offsetof(CCreatureStatFields, m_nStats135) == 128);
static_assert(offsetof(CCreatureStatFields, m_nDamageModifier) == 140);
static_assert(offsetof(CCreatureStatFields, m_nStats58) == 156);
static_assert(offsetof(CCreatureStatFields, m_nStat60) == 196);
static_assert(offsetof(CCreatureStatFields, m_nValue16) == 206);
static_assert(offsetof(CCreatureStatFields, m_nStats75) == 208);
static_assert(offsetof(CCreatureStatFields, m_nCastingTimeModifier) == 220);
static_assert(offsetof(CCreatureStatFields, m_nToHitBonusRight) == 240);
static_assert(offsetof(CCreatureStatFields, m_nStats86) == 248);
static_assert(offsetof(CCreatureStatFields, m_nStat138) == 444);
static_assert(offsetof(CCreatureStatFields, m_resources) == 476);
static_assert(offsetof(CCreatureStatFields, m_nStat147) == 492);
static_assert(offsetof(CCreatureStatFields, m_nHitModifier) == 512);
static_assert(offsetof(CCreatureStatFields, m_nBonusCounters) == 514);
static_assert(offsetof(CCreatureStatFields, m_nStat152) == 560);
static_assert(offsetof(CCreatureStatFields, m_nStats156) == 576);
static_assert(offsetof(CCreatureStatFields, m_nStats176) == 656);
static_assert(offsetof(CCreatureStatFields, m_nStats199) == 744);
static_assert(offsetof(CCreatureStatFields, m_nEngineMode3) == 756);
static_assert(sizeof(CSpellLevelEntry) == CSpellLevelEntry::kSize);

// Ten per-level flags: true when every one is 0.
bool LevelFlagsAllClear(std::span<const int32_t, 10> flags);
// Ten {flag, count} entries: true when every flag is 0; the counts are not read.
bool CountedLevelFlagsAllClear(std::span<const int32_t, 20> entries);
// Counter n of ten, n taken modulo 256 as scripts pass it: set when n is at most 9 and the
// counter is non-zero.
bool HasPerLevelEntry(std::span<const int32_t, 10> counters, int32_t n);

// Half-step values (the number of attacks): codes 0-5 mean 0-5, codes 6-10 mean 0.5-4.5, other
// magnitudes 0; a negative code means the negative of its magnitude's meaning.
double DecodeHalfStepValue(int16_t code);
int16_t EncodeHalfStepValue(double value);
