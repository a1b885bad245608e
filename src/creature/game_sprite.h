#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "animation/animation_holder.h"
#include "core/types/pointer_list.h"
#include "core/types/text_string.h"
#include "creature/records/creature_file_header.h"
#include "creature/state/creature_inventory.h"
#include "creature/records/saved_character_fields.h"
#include "creature/records/sprite_transfer_record.h"
#include "creature/casting/usable_ability.h"
#include "game/dialogue/dialogue.h"
#include "media/image/cell_image.h"
#include "media/image/color_range_record.h"
#include "media/sound/sound_sample.h"
#include "resources/names/resource_name.h"
#include "effects/deflected_effect_list.h"
#include "effects/effect_list.h"
#include "effects/effect_timer.h"
#include "world/objects/scripted/game_scripted_object.h"
#include "world/objects/selection_marker.h"

namespace gamefile {
struct SCharacterRecord;
}

class CActiveEffect;
class CVelGame;
class CCompiledScript;
struct CCreatureSpellSlots;
struct CCreatureSpell;
struct CCreatureMemorizedSpell;
class CCreatureStats;
class CDisplayMode;
class CItemInstance;
class CMissile;
class CMissileTravel;
class COverheadText;
class CPathSearchRequest;
class CSpellFileRef;
struct CItemAbility;
struct CProtectionRecord;
struct CSpellAbility;
struct CEffectBlock;
struct lua_State;
struct SSpriteActionEntry;
class CVariableHash;
class CStatWeighting;
struct CAreaActorRecord;
class CGameArea;
class CGameTrigger;
class CGameContainer;
struct SWideLineRequest;

// A state icon's cell animation and the sequence it shows.
struct CStateIconRecord {
    int32_t m_icon = 0;
    int32_t m_sequence = 0;
    CCellImage m_cell;
};

// One line of a creature's sound set: its subtitle and its sound, with the string reference they
// were fetched for (a changed reference fetches them again).
struct CSoundSetEntry {
    CTextString m_subtitle;
    CSoundSample m_sound;
    uint32_t m_nStrRef = 0;
};

// A creature placed in an area. So far what the variable tables hand their records to (its id,
// its position and its two effect lists), what the rules read of it (object specifier, stored
// statistics, kit, script name, colours) and its statistic blocks.
class CGameSprite : public CGameScriptedObject {
public:
    static constexpr int kTimedEffects = 1;
    static constexpr int kEquippedEffects = 2;
    static constexpr int kColorCount = 7;
    // The stored statistics record: the creature resource's bytes after its signature and version.
    static constexpr size_t kStoredStatsSize = CCreatureBaseStats::kSize;
    // Bits of the state word.
    static constexpr uint32_t kStateBerserk = 0x2;
    static constexpr uint32_t kStateInvisible = 0x10;
    static constexpr uint32_t kStateStill = 0x80;
    static constexpr uint32_t kStateDead = 0x800;
    static constexpr uint32_t kStateSilenced = 0x1000;
    // Two lasting states that freeze the creature: its sequence stays and it gains no hit points.
    static constexpr uint32_t kStateFrozen = 0x80 | 0x40;
    // The slot count without rules to size the inventory.
    static constexpr int kInventorySlots = 40;
    // The slots after the equipment where given items go first.
    static constexpr int kFirstBackpackSlot = 18;

    static constexpr size_t kTerrainTableSize = 16;
    // Terrain-class costs, 0xFF impassable: the engine's defaults for walking and for sight.
    static constexpr uint8_t kDefaultWalkTerrain[kTerrainTableSize] = {
        0xFF, 5, 5, 5, 5, 5, 5, 5, 0xFF, 5, 0xFF, 5, 0xFF, 0xFF, 0xFF, 5};
    static constexpr uint8_t kDefaultSightTerrain[kTerrainTableSize] = {
        0xFF, 5, 5, 5, 5, 5, 5, 5, 5, 5, 0xFF, 5, 5, 0xFF, 5, 5};
    static constexpr uint32_t kNeverRemoved = 0xFFFFFFFF;
    static constexpr int kPriestLevels = 7;
    static constexpr int kWizardLevels = 9;
    static constexpr int kMemorizationRecords = kPriestLevels + kWizardLevels + 1;
    // The types of a spell's header.
    static constexpr uint16_t kSpellTypeWizard = 1;
    static constexpr uint16_t kSpellTypePriest = 2;
    static constexpr uint16_t kSpellTypeInnate = 4;
    static constexpr int kSoundSetSize = 100;
    static constexpr int kOverlayCells = 6;
    static constexpr int kScriptSlots = 8;
    // Script slots.
    static constexpr int kScriptOverride = 0;
    static constexpr int kScriptArea = 1;
    static constexpr int kScriptSpecific = 2;
    static constexpr int kScriptClass = 4;
    static constexpr int kScriptRace = 5;
    static constexpr int kScriptGeneral = 6;
    static constexpr int kScriptDefault = 7;
    static constexpr uint16_t kSequencePause = 6;
    static constexpr uint16_t kSequenceDie = 5;
    // Script actions that several of the creature's files name.
    static constexpr int16_t kActionAttack = 3;
    static constexpr int16_t kActionMoveToPoint = 23;
    static constexpr int16_t kActionCastSpell = 31;
    static constexpr int16_t kActionCastSpellAtPoint = 95;

    // A creature without creature data, as the least users of a creature build one (no id).
    CGameSprite();
    ~CGameSprite() override;

    // A creature built from creature data (a whole creature file image), given an object id:
    // null when no id can be had or the data are damaged; the creator treats that as a failed
    // creation. The object-id table owns the creature. Creators without an area actor pass 0,
    // kNeverRemoved, 0, 0, all hours, -1, -1, a facing and 1.
    static CGameSprite* Create(std::span<const uint8_t> creatureData, int16_t areaCountFlag, uint32_t removalTime,
                               int16_t moveRestrictDistance, int16_t moveRestrictDistanceToObject,
                               uint32_t activeHours, int32_t startX, int32_t startY, int32_t facing, int loadScripts,
                               std::string_view resourceName = {});
    // An empty creature for temporary copies: no creature data, no id, the scripted object's kind.
    static std::unique_ptr<CGameSprite> CGameSpriteDefault();

    // The talk count, dialogue, scripts, script name and resource letter an area actor gives the
    // creature it places, right after construction.
    void ApplyAreaActorRecord(const CAreaActorRecord& record);
    // The five scripts the stored statistics name, into slots 0 and 4-7; slots 1 and 2 emptied.
    void LoadScripts();
    // 37: the slot's script replaced (the old one deleted), its name kept in the stored statistics
    // or as the specific script.
    void SetScript(int16_t slot, CCompiledScript* script) override;
    CCompiledScript* GetScript(int slot) const { return GetScriptAtPosition(ScriptPositionOfSlot(int16_t(slot))); }
    // 46: effects made the creature unselectable, or the interface is hidden.
    bool IsUnselectable() const;

    // Whether a creature with these active hours (bit h for hour h) is present at the game time;
    // the hour turns half an hour early, as the world clock's nearest hour does.
    static bool IsActiveAtTime(uint32_t activeHours, uint32_t gameTime);

    // ---- effects reaching the creature (game_sprite_add_effect.cpp) ----
    // Takes ownership of the effect: intercepted, tested for landing (checkMode set keeps one
    // that does not land), with refresh applied at once, then kept on the timed list (list 1)
    // or the equipped list (any other list, or timing 2), or deleted.
    void AddEffect(CActiveEffect* effect, int list, int checkMode, int refresh) override;
    // The "7EYES" rows, last first: the first whose state bit the creature has and one of whose
    // patterns fits the effect takes it: its line shown, its opcode-335 effects removed, the
    // effect replaced by an opcode-206 one. Answers the effect that goes on.
    CActiveEffect* InterceptEffect(CActiveEffect* effect);
    // Asked before an effect is built for the creature: no opcode 13 under statistic 83, only 212
    // while the creature is not present.
    bool AcceptsEffect(const CActiveEffect& effect) const;

    // The derived block in normal use; the second block while the state refresh rebuilds the first.
    CCreatureStats& GetActiveStats() { return m_bUseDerivedStats ? *m_derivedStats : *m_tempStats; }
    const CCreatureStats& GetActiveStats() const { return m_bUseDerivedStats ? *m_derivedStats : *m_tempStats; }

    // The first empty slot of the backpack group in group order (without the group in the rules,
    // from the first backpack slot on); -1 when full.
    int FirstEmptyBackpackSlot() const;
    CItemInstance* GetItemInSlot(int slot) const;
    // Unequips and deletes the item in the slot, unless keep is set and the item is marked to
    // stay (flag 0x1000000); the quick buttons of the slot's first three abilities are cleared
    // either way, and the action bar of this creature alone selected returns to its previous state.
    void DestroyItemInSlot(int slot, bool keep);
    // The quick buttons of the slot's abilities 0-2 emptied; the bar of this creature alone
    // selected back to its previous state unless it is choosing.
    void DestroyItemButtons(int slot);
    // The item of one slot put on again, in the first of the appearance groups that lists it.
    void UpdateSlotAppearance(int slot);
    // The effects of the item's ability, then of its launcher's first ability, then the creature's
    // ranged hit effects, each from the creature and aimed at (targetX, targetY), delivered by target
    // type: the projectile (may be null) carries types 2 and 9.
    void DeliverItemAbilityEffects(CMissile* projectile, CItemInstance* item, int ability, int32_t targetX,
                                   int32_t targetY);
    // Held (state non-zero) during a conversation, with its value; the party bar is told.
    void SetHoldState(int32_t state, int32_t value);
    // Asks the animation for the sequence, with the armour, death and looping sounds of the change.
    // The current id again changes nothing but the ready stance, which is always re-sent; while a
    // freezing state lasts the current one stays, an unset one (-1) becoming the die sequence. An
    // attack becomes the slash, backslash or jab that the selected weapon's percentages pick.
    // Answers the sequence now current.
    int16_t SetSequence(int16_t sequence);
    // The concrete attack of a roll (0-99) over the six 16-bit values of an ability's record that
    // begin with the slash, backslash and jab percentages: the first running sum above the roll
    // gives 11, 12 or 13, or 0 when it falls on the later three values; none gives the ready stance.
    static uint16_t PickAttackSequence(int32_t roll, std::span<const uint16_t, 6> values);
    // The attack of 0x7F3D by the roll: 11, 12, 13 by quarters, else the shot from cycle group 3
    // with split digit '3' (below 88) or group 4 with '4'.
    static uint16_t PickTwoShotAttack(int32_t roll, uint16_t& shootGroup, char& shootSuffix);
    // The six attack values of the selected weapon's ability: the fists selected and zeros when the
    // weapon slot is empty, zeros also for an item without that ability.
    void GetAttackValues(uint16_t values[6]);
    // Whether the creature's armour and looping sounds may play now.
    bool ArePartySoundsAllowed() const;
    // The sounds that go with the change from the current sequence to the id.
    void PlaySequenceChangeSounds(uint16_t sequence, bool allowed);
    // Samples of the armour sound (the one in use by its index), the death sound and the walking
    // loop of the animation.
    static constexpr int kArmorSounds = 2;
    CSoundSample m_armorSounds[kArmorSounds];
    uint8_t m_nArmorSound = 0;
    CSoundSample m_deathSound;
    CSoundSample m_loopingSound;
    // Set while m_sequence shows a sequence the swing announced by message before the animation
    // was told; the one the animation accepted is kept beside it.
    uint8_t m_bSequenceUnapplied = 0;
    int16_t m_nAppliedSequence = -1;
    // The portrait's damage pulse: set with its colour halves by a damage sequence.
    int32_t m_bDamagePulse = 0;
    uint32_t m_nDamagePulse = 0;
    // 51: the General of the live and the stored specifier becomes the second specifier's again.
    virtual void RestoreGeneral();
    // What a death releases: the relocation, the area's counts of the creature and, unless the
    // party ties are kept, its place among the allies or familiars (allegiance 128 then) and the
    // charges of the special ability.
    void ReleaseOnDeath(bool keep);
    // A storm's lightning picked the creature: inside the viewport it is struck by chance, 30
    // percent, 65 or 100 by the metal it wears (the first item of the armour group, unless its
    // appearance code's second letter is 'W').
    void OnWeatherStrike();
    // A dead familiar's script name moves from the game's name table to its area's.
    void RegisterNameInArea();
    // Charges of the special ability the game-specific rules give; a death empties them.
    int32_t m_nSpecialAbilityCharges = 0;
    // The channel of the creature's own sounds: its portrait place + 8 in the party, else 14.
    int GetSoundChannel() const;
    bool IsDead() const { return (GetStoredStateFlags() & kStateDead) != 0; }
    // Alive by the active statistic block (the stored record may lag behind it).
    bool IsNotDead() const;
    // Saving and resting: a living enemy outside the party refuses when asked about enemies, a
    // creature in the middle of what a saved game cannot hold refuses, and so does a disabled
    // party member.
    bool PermitsSaving(int32_t& refusalText, bool checkSituation, bool checkEnemies) override;
    // Stunned, asleep or the like, or panicking with an enemy in sight.
    bool IsDisabledForSaving() const;
    // The level the creature casts the spell at (at least 1): priest spells (type 2) at its priest
    // casting level, wizard spells (type 1) at its arcane casting level, with applyVariance a wild
    // mage's "LVLModWM" change held at the spell level's minimum, others at its average level.
    int16_t GetCasterLevel(const CSpellFileRef& spell, int applyVariance = 0) const;
    // ---- the state refresh (game_sprite_refresh.cpp) ----
    // Keeps the derived state in step with the stored record, the effects and the equipment: the
    // heavy part at the creature's own tick of every 15 (by id), or at once when something
    // changed. A call made while a refresh runs only counts (at most 5 more passes). Answers the
    // result of the last rebuild, 1 when nothing was rebuilt; checkSpells trims the memorized
    // spells at the end.
    int RefreshState(int checkSpells = 0);
    // One rebuild of the derived block from the stored record and both effect lists; 1 when
    // both lists processed without failure. Repeats while a list asks for it, at most
    // kMaxEffectReruns times.
    int RecomputeEffects();
    // Steps the creature's timers and those of its derived block; answers 1.
    int UpdateTimedObjects(int32_t ticks);
    // The memorized spells of each level trimmed to the level's slots, the last first.
    void TrimMemorizedSpells();
    static constexpr int kMaxPendingRefreshes = 5;
    static constexpr int kMaxEffectReruns = 8;
    static constexpr int kStateMarkerKinds = 14;
    // The visual state fields CMessageSpriteStateChange sets, by its kind: the look-ahead flag
    // (0), the overlay flags (1, 4-8), the shared effect byte (2, 9), state bytes 3, 10 and 11,
    // and the 16-bit state values 12 and 13.
    int32_t m_aStateMarkers[kStateMarkerKinds] = {};
    int16_t m_nPendingRefreshes = 0;
    // Forces the heavy part until the first full refresh.
    int32_t m_bFirstRefresh = 1;
    uint32_t m_nLastRegenTime = 0;
    int32_t m_nLastCarriedWeight = 0;
    // The quick-loot panel: the page of ground items shown (10 a page) and how many lie near.
    int32_t m_nGroundScroll = 0;
    int32_t m_nGroundItemCount = 0;
    // One item of a ground pile near the creature, as the last loot table listed it.
    struct SGroundLoot {
        int32_t m_nContainerId = -1;
        int32_t m_nSlot = 0;
        CResourceName m_resRef;
        CResourceName m_icon;
        uint32_t m_dwFlags = 0;
        int32_t m_nCount = 0;
    };
    // Identified items (flag bit 0) first, the others in the order found.
    std::vector<SGroundLoot> m_lootList;
    // Fills the script table `loot.groundItems` with the items of the ground piles within sight
    // and rebuilds the loot list; the ground page is kept within the list.
    void BuildLootTable();
    // Held by the game's exclusive-creature state.
    int32_t m_bExclusiveFrozen = 0;
    // The move scale and state word after the last rebuild, to see what changed.
    uint8_t m_nPrevMoveScale = 0;
    uint32_t m_nPrevStateFlags = 0;
    int32_t m_bSnapshotTaken = 0;
    // Read by the effects that announce visual states; only construction clears it.
    int32_t m_bResendMarker = 0;
    int32_t m_bBerserkEnabled = 0;
    int32_t m_bPanicEnded = 0;
    // The opcodes that last kept asking for a rebuild past kMaxEffectReruns (for the log).
    int32_t m_nRerunOverflows = 0;
    // The timers of the creature's own effects.
    CTimerList m_timers;
    // The refresh's own steps: one pass of the loop, the rebuild and its consequences, the
    // encumbrance applied, the markers whose cause is gone cleared.
    void RefreshPass(int& result, bool& listChanged);
    void Rebuild(int& result, bool& listChanged, int32_t allowance, int32_t weight, bool member);
    void ApplyEncumbrance(int32_t allowance, int32_t weight);
    void ClearOutlivedMarkers(const CCreatureStats& stats, bool mode3);
    // The live specifier and the second one become copies of the stored one; the second keeps its
    // own General.
    virtual void ResetObjectSpecifier();
    // The weight of everything in the inventory slots.
    int32_t GetCarriedWeight() const;
    // The quick-weapon buttons its class (or its companion place) gives it; 0 without rules.
    int32_t GetWeaponSlotCount() const;
    // The table-driven part of the rebuild (dexterity armour class, race thief skills, lore,
    // priest bonus slots, constitution hit points, experience cap, death by ability scores) and
    // then the weapon bonuses; nothing while m_bRefreshSuppressed is set.
    void RefreshDerivedValues();
    int32_t m_bRefreshSuppressed = 0;
    // Set once the level-up notice (feedback 21) was shown; cleared when the levels catch up.
    int32_t m_bLevelUpNoticed = 0;
    // What a level-up keeps on the creature (ReactivateDualClass: game_sprite_class_abilities.cpp).
    // Set while the generation screen levels the creature up.
    uint8_t m_bLevelUpInProgress = 0;
    // The hit points the rule book gave for the levels in m_anHitPointCacheLevels: a level-up
    // cancelled and started again gains the same, not a new roll.
    uint16_t m_anHitPointCacheLevels[3] = {};
    int32_t m_nHitPointCache = 0;
    // The former class of a dual class counts again (its level is passed): its spell books come
    // back and the state is refreshed.
    void ReactivateDualClass();
    // The highest current hit points the refresh has seen.
    int16_t m_nHighestHitPoints = 0;

    // Builds the creature's stored statistics, animation, specifiers and script name from a whole
    // creature file image, placed at the facing (0-15). Damaged data (shorter than the header, or
    // another signature) change nothing and answer false after a log line naming the resource
    // and the byte offset.
    bool LoadFromCreatureData(std::span<const uint8_t> data, int32_t facing, std::string_view resourceName = {});
    // The creature as a creature file image (header and stored statistics, the constitution
    // bonus taken out of the hit points); facing gets the wanted facing. saving: the image goes
    // into a saved game or an area rather than an export.
    void WriteCreatureFile(std::vector<uint8_t>& data, int16_t& facing, int saving);
    // The record by which other players learn of the creature entering its area: the name part
    // (length byte and at most 8 bytes, or 0xFF with the owning player and remote id of a copy),
    // the area name (length byte, at most 8), the position and the EA.
    void BuildIdentityRecord(std::vector<uint8_t>& data) const;
    // The area's actor record of the creature and the creature image (written for a save) that
    // goes with it; the area fills in where the image lies.
    void BuildCreatureImage(CAreaActorRecord& record, std::vector<uint8_t>& image);
    // Turns the creature into the one the data describe as far as stored statistics, specifier,
    // script name, scripts and derived statistics go; its spells, items and effects are released
    // and not rebuilt. The constitution bonus is reconciled with the new statistics.
    void ReinitializeFromData(std::span<const uint8_t> data);
    // The difficulty modifiers on the stored statistics, and their inverse.
    void ApplyDifficultyModifiers();
    void RemoveDifficultyModifiers();
    // Into a known-spell list, before the first entry whose shown name is not less than the new
    // one's (byte order, no case folding), else at the tail. False when the spell does not open or
    // the list holds the name already. Only the kind's low byte is kept.
    bool AddSpellToList(const CResourceName& resRef, int level, CPointerList& list, int kind);
    // A 0-based level outside the book answers false.
    bool AddKnownPriestSpell(const CResourceName& resRef, int level);
    bool AddKnownWizardSpell(const CResourceName& resRef, int level);
    // Position of the first entry of that name, -1 when absent.
    static int32_t FindSpellInList(const CResourceName& resRef, const CPointerList& list);
    int32_t FindKnownPriestSpell(const CResourceName& resRef, int level);
    int32_t FindKnownWizardSpell(const CResourceName& resRef, int level);
    // The n-th entry of a list (levels 0-based, the innate list 0), null out of range.
    CCreatureSpell* GetKnownPriestSpell(int level, int n);
    CCreatureSpell* GetKnownWizardSpell(int level, int n);
    CCreatureSpell* GetKnownInnateSpell(int list, int n);
    CCreatureMemorizedSpell* GetMemorizedPriestSpell(int level, int n);
    CCreatureMemorizedSpell* GetMemorizedWizardSpell(int level, int n);
    CCreatureMemorizedSpell* GetMemorizedInnateSpell(int list, int n);
    // 1000 for a third character "P", 2000 for "W", else 3000, plus the number of characters 5-7.
    static int32_t GetSpellIdFromResRef(const CResourceName& resRef);
    // Whether a learn-spell effect (147) may teach its spell to this creature: a mage by class, the
    // kit not excluded, and for levels 1-9 the intelligence's level and count limits.
    bool CanLearnSpell(const CActiveEffect& effect);
    // The game's casting-check mode 0 always passes; otherwise a roll of 0-19 plus luck (mode bit
    // 0) or half constitution - 5 must beat the spell's level + 15 (bit 1) or m_nCastingDifficulty.
    bool PassesCastingCheck();
    int32_t m_nCastingDifficulty = 0;
    // A file's known spell at the tail of its list, once: no spell is opened, so an uninstalled one
    // survives.
    void AppendKnownSpell(const CResourceName& resRef, int level, int kind);
    // A Class 20 creature's fists by its level in every fist slot, the selected one equipped.
    void SetMonkFists();

    // ---- class abilities and spell books (game_sprite_class_abilities.cpp) ----
    // A spell into the book its header names; an innate ability gets one more slot and one more
    // ready copy each time. False when the spell does not load or its level has no book.
    bool AddKnownSpell(const CResourceName& spell, int showFeedback);
    // The class-ability table of a class (id as its table kind): "GA_" cells learnt, "AP_" cells
    // cast at the creature itself, for the last levelsGained levels (0xFFFF: every level).
    void GrantClassAbilities(int kind, uint16_t levelsGained, int showFeedback);
    // The abilities of the levels between the previous block and the active one, by class.
    void AddClassAbilities(const CCreatureStats& previous, int showFeedback);
    // The abilities of a class's last levels (-1: every level) taken away again.
    void RemoveClassLevelAbilities(int classId, int levels);
    void RemoveClassAbilities(const CCreatureStats& previous);
    // The druid, ranger and paladin innate powers are usable only while the creature counts as
    // that class.
    void UpdateClassAbilityFlags();
    void AddAllowedPriestSpells();
    // Forget: known and memorised spells; Clear: memorised spells only.
    void ForgetWizardSpells();
    void ForgetPriestSpells();
    void ForgetInnateSpells();
    void ClearWizardSpellLists();
    void ClearPriestSpellLists();
    // Rebuild: the book emptied and its slot records set from the class and levels.
    void RebuildWizardSpellLists();
    void RebuildPriestSpellLists();
    void RebuildInnateSpellList();
    // The alignment's innate powers kept, and the missing ones of each group drawn.
    void UpdateInnatePowers(int upgraded);
    // A copy of known entry knownIndex appended, not castable until the next rest; the derived
    // record's count limits every level but an innate one. outIndex takes the copy's index.
    int MemorizeFromList(int knownIndex, int* outIndex, CPointerList& known, CPointerList& memorized,
                         CCreatureSpellSlots* record, const CCreatureSpellSlots* derived);
    // MemorizeFromList on the lists of a 0-based level.
    bool MemorizeWizardSpell(int level, int knownIndex, int* outIndex = nullptr);
    bool MemorizePriestSpell(int level, int knownIndex, int* outIndex = nullptr);
    // The first known record of the name leaves the list (levels 0-based).
    static bool RemoveSpellFromList(const CResourceName& name, CPointerList& list);
    bool RemoveKnownPriestSpell(const CResourceName& name, int level);
    bool RemoveKnownWizardSpell(const CResourceName& name, int level);
    bool RemoveKnownInnateSpell(const CResourceName& name, int list);
    // The record of a 0-based level, made when missing, holding count copies.
    CCreatureSpellSlots* SetPriestSpellSlots(int level, uint16_t count);
    CCreatureSpellSlots* SetWizardSpellSlots(int level, uint16_t count);
    // One copy of the spell spent at its cast, or restored; the book-wide classes spend one copy
    // of every spell of the level.
    void SpendOrRestoreMemorizedSpell(const CSpellFileRef& spell, bool restore);
    // At most one copy of each name of a 1-based level changes: of the name alone (every name
    // when it is empty), or with otherNames of every other name. False when none changed.
    bool RestoreMemorizedPriestSpell(int level, const CResourceName& name, bool otherNames = false);
    bool RestoreMemorizedWizardSpell(int level, const CResourceName& name, bool otherNames = false);
    // Castable copies of the name at a 1-based level (every name when it is empty), in 8 bits.
    uint8_t CountCastablePriestSpells(int level, const CResourceName& name);
    uint8_t CountCastableWizardSpells(int level, const CResourceName& name);
    // The n-th copy, or every copy of the name, of a 0-based level removed, its count lowered.
    bool RemoveMemorizedPriestSpell(int level, int n);
    bool RemoveMemorizedWizardSpell(int level, int n);
    bool RemoveMemorizedInnateSpell(int list, int n);
    void RemoveMemorizedPriestCopies(int level, const CResourceName& name);
    void RemoveMemorizedWizardCopies(int level, const CResourceName& name);
    void RemoveMemorizedInnateCopies(int list, const CResourceName& name);
    // Every memorized list ascending by shown name, castable before used among equals.
    void SortMemorizedSpells();
    // After a rest: the first copies of each level up to its count castable, every innate copy.
    void RestoreMemorizedSpells();
    // Called on the target by the party's rest for each member as caster: the caster's healing
    // spells land on this creature before the rest heals it. 1 when a healing spell took effect.
    int CastRestSpellsOn(int32_t casterId, int32_t restHealing, int anySpell);
    // The spell's quick-button records gain or lose uses.
    void AdjustSpellButtons(const CResourceName& spell, int delta);
    // The first memorised copy of the name at a 0-based level taken out, its count lowered.
    bool RemoveMemorizedCopy(bool priest, int level, const CResourceName& spell);

private:
    void ForgetSpellBook(int firstIndex, int count, bool known);
    void SetSpellBookSlots(bool priest);

public:
    // Set while the creature is built from data.
    uint8_t m_bLoading = 0;
    // Clear while the creature is not present in its area; written as state flag 0x80000.
    int32_t m_bPresent = 1;
    // The creature a copy was made from.
    int32_t m_copiedCreatureId = -1;
    // 50: the live specifier and, as the flags say, the second and the stored copy.
    virtual void SetObjectSpecifierEx(const CObjectSpecifier& specifier, int setSecond, int setStored);

    // Fields of the stored statistics record.
    uint32_t GetStoredFlags() const { return m_storedStats.m_nFlags; }
    uint32_t GetStoredStateFlags() const { return m_storedStats.m_nStateFlags; }
    int16_t GetStoredHitPoints() const { return m_storedStats.m_nHitPoints; }
    int16_t GetStoredMaxHitPoints() const { return m_storedStats.m_nMaxHitPoints; }
    void SetStoredHitPoints(int16_t v) { m_storedStats.m_nHitPoints = v; }
    void SetStoredMaxHitPoints(int16_t v) { m_storedStats.m_nMaxHitPoints = v; }
    void SetStoredStateFlags(uint32_t flags) { m_storedStats.m_nStateFlags = flags; }
    void SetStoredFlags(uint32_t flags) { m_storedStats.m_nFlags = flags; }
    uint32_t GetStoredAnimationId() const { return m_storedStats.m_nAnimationId; }
    // Bytes of the stored record the scripts compare: the reputation the creature carries, its
    // morale, its faction and team, and the byte after the luck run.
    uint8_t GetStoredReputation() const { return m_storedStats.m_nReputation; }
    uint8_t GetStoredMorale() const { return m_storedStats.m_nMorale; }
    uint8_t GetStoredFaction() const { return m_storedStats.m_nFaction; }
    uint8_t GetStoredTeam() const { return m_storedStats.m_nTeam; }
    uint8_t GetStoredStatByte() const { return m_storedStats.m_nStoredStatByte; }
    // The kit field read as its two words, the first in the high half: the file keeps the halves
    // in the opposite order of a 32-bit read.
    uint32_t GetStoredValue32() const {
        const uint32_t kit = m_storedStats.m_nKit;
        return (kit & 0xFFFFu) << 16 | kit >> 16;
    }
    void SetStoredAnimationId(uint32_t id) { m_storedStats.m_nAnimationId = id; }
    // A statistic of the stored record by id, at the width the record stores it; false for ids the
    // record does not carry.
    bool GetStoredStat(int32_t id, int32_t& value) const;
    bool SetStoredStat(int32_t id, int32_t value);
    // The derived block from the stored statistics, with or without the memorization records: the
    // first step of every recompute of the effects.
    void LoadDerivedStats(bool withMemorization);
    // A script's change of a statistic by kind (game_sprite_change_statistic.cpp): mode 1
    // subtracts, 3 sets, others add; a dice amount is rolled first. Answers the amount used and
    // writes the engine string of the statistic's name (-1 for kinds without one).
    int32_t ChangeStatistic(int32_t kind, int32_t mode, int32_t amount, int32_t* nameReference);
    // Kind 34: the experience to the next level boundary, sent to the creature as an effect.
    void SendExperienceEffect(const uint8_t (&record)[CCreatureBaseStats::kSize], int32_t mode);
    // What a script's change of a statistic shows: a text over the creature in the visible area
    // (kept with its other texts, logged), and a line of the world message box.
    void FloatStatisticText(const CTextString& text, uint32_t colour) const;
    void AddStatisticLine(const CTextString& text) const;
    void SetStoredStatByte(uint8_t value) { m_storedStats.m_nStoredStatByte = value; }
    // Script action 370: stat id's stored field set (mode other than 1) or raised (mode 1) at its
    // width; -1 after a change, -2 for an id without a field.
    int16_t ChangeBaseStat(int32_t statId, int32_t value, int32_t mode);
    // Character creation's thief skills by kind; engine mode 3 orders them otherwise.
    void SetStoredSkill(uint8_t kind, uint8_t value);
    // Script action 389: the flag bits of the carried item the action's text names.
    int16_t ChangeItemFlags(CGameEntity* target);
    // The three colour-choice lists in hue order, after a game is loaded.
    static void SortColorChoiceLists();
    // The point a script asked the creature to remember.
    void SetRememberedPoint(const CPosition& point) { m_rememberedPoint = point; }
    CPosition m_rememberedPoint{-1, -1};
    // Set by CMessageSetMoraleFailure: while non-zero the creature takes no orders; the level of
    // the last one, 1-5.
    int32_t m_nForcedMorale = 0;
    int32_t m_nMoraleFailureLevel = 1;
    // One sound-set entry (100 entries; a higher index stores nothing), the loaded texts of the
    // swing and selection lines reloaded when they hold it.
    void SetSoundSetEntry(int index, int32_t reference);
    // The ready sequences (0 and 8) fitted to the selected weapon: 8 for an ability of type 2, 0
    // for another (in engine mode 3: 0 for any usable ability), 7 without a weapon or ability.
    void AdjustReadySequence(uint8_t& sequence) const;
    // The id of the animation shown, else the stored one (its low 16 bits): bits 12-15 all set for
    // the game's own animation type, 2 in bits 8-11 for the robed figures.
    uint16_t GetAnimationId() const;
    // The animation type (bits 12-15 of the id) of the creatures that burrow.
    static constexpr uint16_t kBurrowingType = 0x3000;

    // The kit as one value: the first kit field in the high half, the second in the low half.
    uint32_t GetKit() const { return (uint32_t(m_nKit[0]) << 16) | m_nKit[1]; }
    void SetKit(uint32_t kit) {
        m_nKit[0] = uint16_t(kit >> 16);
        m_nKit[1] = uint16_t(kit);
    }
    // The text of the long-name string reference, kept in m_name; without a reference (-1) the
    // name kept.
    const CTextString& GetName();
    // High nibble 1-3 lawful, neutral, chaotic; low nibble 1-3 good, neutral, evil: the
    // specifier's byte, except for an engine mode 3 protagonist, whose alignment follows the game
    // variables "Good" and "Law" (game_sprite_record_sheet.cpp).
    uint8_t GetAlignment(const CObjectSpecifier& specifier) const;

    // Identity and the values the creator hands over.
    CResourceName m_resRef;
    int16_t m_nAreaCountFlag = 0;
    uint32_t m_removalTime = kNeverRemoved;
    int16_t m_moveRestrictDistance = 0;
    int16_t m_moveRestrictDistanceToObject = 0;
    int32_t m_startPoint[2] = {-1, -1};
    uint32_t m_activeHours = 0xFFFFFF;
    int32_t m_talkCount = 0;
    CResourceName m_specificScript;
    // Written back with the area as the first letter of the resource name.
    uint8_t m_resRefLetter = '*';

    // Facing (0-15) and walking.
    // The facing at once, with the animation's; the low four bits count.
    void SetDirection(int16_t facing);
    int16_t m_nWantedFacing = 0;
    int16_t m_nFacing = 0;
    int16_t m_nTurnDir = 0;
    int16_t m_nTurnBoost = 0;
    std::unique_ptr<uint32_t[]> m_pathSteps;
    // 32-bit: a search may return more than 32,767 cells.
    int32_t m_nPathSteps = 0;
    int32_t m_nPathStep = 0;
    uint8_t m_bNewPath = 0;
    double m_glideSteps = 0;
    double m_glideStep = 1.0;
    int32_t m_glideCentre[2] = {0, 0};
    int32_t m_glideStart[2] = {0, 0};
    int16_t m_glideRadius = 0;
    int8_t m_glideMode = 0;
    int32_t m_footprintSize = 0;
    int32_t m_bFootprintSet = 0;
    // The sight circle is recast at the next per-tick update where the creature stands: a door
    // opened near the party, which a member standing still would otherwise never see past.
    uint8_t m_bRefreshSight = 0;
    uint8_t m_relocateCountdown = 0;
    int32_t m_relocateCell[2] = {-1, -1};
    uint8_t m_walkTerrain[kTerrainTableSize] = {};
    uint8_t m_sightTerrain[kTerrainTableSize] = {};
    uint8_t m_terrain3[kTerrainTableSize] = {};

    // Selection, hover and the timers of the update.
    int32_t m_bSelected = 0;
    int32_t m_bHovered = 0;
    uint8_t m_bCountedDarkSight = 0;
    int32_t m_orderDestination[2] = {-1, -1};
    int32_t m_bDestinationMarker = 0;
    int32_t m_bHostileSeen = 0;
    int32_t m_bAnimates = 0;
    int32_t m_bounceSpeed = 0;
    uint16_t m_bounceCount = 3;
    // Five rolls 1-20, two 0-99 and two 0-19, rolled anew every running update.
    uint8_t m_rolls[9] = {};
    int16_t m_flashTimer = 0;
    int16_t m_pulseTimer = 0;
    uint32_t m_pulseColor = 0x1E1EFF;
    int32_t m_bDeathFlash = 0;
    int32_t m_actionBarTimer = 0;
    int32_t m_refreshTimer = 0;
    int32_t m_cooldown = 0;
    int32_t m_shortTimer = 0;
    // The talk delay: the dialogue hold countdown that script processing counts down.
    int16_t m_dialogueTimer = 0;
    int16_t m_lastSentHitPoints = 0;
    int32_t m_bUpdatePending = 0;
    int32_t m_updateDelay = 0;
    int32_t m_bFirstUpdate = 1;
    int32_t m_bRefreshPending = 1;
    uint8_t m_bStateCheck = 0;
    uint8_t m_bLocal = 0;
    int32_t m_bSeenCheckDone = 0;
    int32_t m_bRemoveRequest = 0;
    int32_t m_bToMainLayer = 0;
    int32_t m_bToBackLayer = 0;
    // Set while the creature leaves for another area; the 0x52 message clears it on the other
    // machines.
    uint8_t m_bTransitionMark = 0;
    int32_t m_conHitPoints = 0;
    uint32_t m_creationTime = 0;
    uint8_t m_bIsClone = 0;
    int32_t m_bMinHitPoints = 0;
    int32_t m_linkedObjectId = -1;
    // In units of 32 pixels.
    uint8_t m_visualRangeFactor = 14;
    int32_t m_nMoveHoldCount = 0;
    uint8_t m_bTalkable = 1;
    uint8_t m_lastSeenPartyCount = 0;
    uint8_t m_bGlobal = 0;
    CResourceName m_globalAreaName;

    CEffectList m_timedEffects;
    CEffectList m_equippedEffects;
    // Effects its protections stopped, worked off on the next update.
    CDeflectedEffectList m_deflectedEffects;
    // Asked for by effects as they come and go; the state refresh acts on them: a rebuild, the
    // seven colours again, the animation's parts released, the colours sent to the other players,
    // a new animation id.
    int32_t m_bEffectsChanged = 0;
    int32_t m_bColorsChanged = 0;
    int32_t m_bPartsChanged = 0;
    int32_t m_bAppearanceChanged = 0;
    int32_t m_bAnimationChanged = 0;
    // The state icon cells shown over the portrait.
    std::vector<int32_t> m_stateIconCells;
    void RemoveStateIconCell(int32_t cell);
    // The icon's cell cached and the icon among the shown ones, once.
    int32_t GetStateIconCell(int32_t icon);
    // A record for the icon unless one is cached: "StatDesc" "BAM_FILE" names its animation
    // (sequence 0); a default, empty or "****" cell shows "STATES" at sequence icon + 65.
    void CacheStateIconCell(int32_t icon);
    bool HasStateIcon(int32_t icon) const;
    // Kept for the creature's life.
    std::vector<std::unique_ptr<CStateIconRecord>> m_stateIconCache;
    // When the counts of the current block's two colour lists changed since they were last sent:
    // both lists on the animation, and to the other players.
    void SendColorListsWhenChanged();
    size_t m_nSentColorOverrides = 0;
    size_t m_nSentColorEffects = 0;
    // Takes the spell out of the known list of its kind and header level (clamped to the last
    // list) with every memorised copy of it; a castable copy lowers its record's memorised count,
    // and an innate copy the innate record's maximum. A spell that does not load removes nothing.
    void RemoveSpell(const CResourceName& spell);
    // The innate record (made when missing) with this maximum and current count.
    CCreatureSpellSlots* SetInnateSpellSlots(uint16_t count);
    // The hold countdown: set by the 0x28 message and the hold-countdown effect; while positive
    // the creature stands and faces m_nHoldObjectId.
    int32_t m_nHoldCountdown = 0;
    int32_t m_nHoldFlags = 0;
    // The three statistic blocks: the derived block the state refresh rebuilds, the second block
    // that stands in for it meanwhile, and the bonus block effects add to within a pass.
    std::unique_ptr<CCreatureStats> m_derivedStats;
    std::unique_ptr<CCreatureStats> m_tempStats;
    std::unique_ptr<CCreatureStats> m_bonusStats;
    int32_t m_bUseDerivedStats = 1;

    CCreatureBaseStats m_storedStats;
    // The specifier as the creature file gives it (m_objectSpecifier is the live one) and a
    // second copy that keeps the file's General when the creature is dead.
    CObjectSpecifier m_secondSpecifier;
    CObjectSpecifier m_storedSpecifier;
    CResourceName m_dialog;
    void SetDialogName(const CResourceName& name) { m_dialog = name; }
    CTextString m_scriptName;
    CTextString m_name;
    uint16_t m_nKit[2] = {0, 0x4000};
    uint8_t m_colors[kColorCount] = {};
    // The colour description handed to the game-specific animation type with the colours.
    CColorRangeRecord m_colorRangeRecord;
    // The record a new animation is made with: 32 entries per range and the cycling gradient 32,
    // no range described yet, and each colour the stored one where that is not 0 (else the
    // record's own is kept).
    void GetAppearanceColors(CColorRangeRecord& record) const;
    // The byte that spell protections compare with statistic 12.
    uint8_t m_nCreatureByte = 0;

    // The animation (may be null) with the creature's overrides of it.
    CAnimationHolder m_animation;
    // The animation replaced by one of the id, made from the creature's colours at its facing and
    // put into its current sequence; a dying or lying sequence (5, 16) starts again after a stop.
    void ReplaceAnimation(uint16_t animationId);
    // Every equipped item put on again in the fixed order of the worn groups, then the selected
    // weapon and the launcher its ability needs; skipEffects keeps the equipping effects as they
    // are (only the looks are taken again).
    void UpdateEquippedAppearance(bool skipEffects);
    // Takes off every equipped item in the worn groups' order, then the selected weapon and its
    // launcher, without a refresh per item; keepEffects resets only the looks. Run before the
    // animation is replaced, so the new one takes the items' looks again.
    void UnequipAllItems(bool keepEffects);
    // A look-alike of the model: its animation of the id (made at the model's facing), its colour
    // bytes, its name text and name reference, the items' looks taken again.
    void TakeLooksOf(CGameSprite& model, uint16_t animationId);
    // The slot's item is on: a worn group's slot, the selected weapon or the launcher it fires.
    bool IsSlotWorn(int slot) const;
    // The item of the slot taken off when it is on (a worn slot; the selected weapon gives way to
    // the fists) and deleted; a weapon slot's quick-weapon record is emptied and, in a session,
    // the equipment announced. False for an empty slot or none of the creature's.
    bool DeleteItemInSlot(int slot);
    // The launcher a ranged ability (type 2) needs by its launcher kind (1 bow, 2 crossbow,
    // 3 sling), the first of its item type in groups 14, 15, then 9; null (slot -1) when none.
    CItemInstance* GetLauncher(const CItemAbility* ability, int& slot) const;
    // Spell lists by level (of CCreatureSpell and CCreatureMemorizedSpell) and the
    // memorization records: priest levels 0-6, wizard 0-8, then the innate record.
    CPointerList m_knownPriestSpells[kPriestLevels];
    // The memorization records and the memorized lists in file order: priest, wizard, innate.
    CCreatureSpellSlots* GetMemorizationRecord(int index) const { return m_memorizationInfo[index].get(); }
    CPointerList& GetMemorizedList(int index);
    CPointerList& GetKnownList(int index);
    CPointerList m_knownWizardSpells[kWizardLevels];
    CPointerList m_knownInnateSpells[1];
    std::unique_ptr<CCreatureSpellSlots> m_memorizationInfo[kMemorizationRecords];
    CPointerList m_memorizedPriestSpells[kPriestLevels];
    CPointerList m_memorizedWizardSpells[kWizardLevels];
    CPointerList m_memorizedInnateSpells[1];
    CCreatureInventory m_inventory;
    std::vector<std::unique_ptr<CItemInstance>> m_dropped;
    // The selected weapon slot and ability when the creature was built, then whenever an action
    // other than 92 (select weapon) becomes current.
    uint8_t m_savedWeaponSlot = 0;
    uint8_t m_savedWeaponAbility = 0;
    CQuickButtons m_quickButtons;
    CUsableAbility m_buttonAbility;
    std::unique_ptr<CVariableHash> m_localVariables;
    CDialogue m_dialogue;
    CDialogue m_dialogueReply;
    // ---- conversations ----
    // Creature flags 0x08, 0x10 and 0x40 all set: the protagonist.
    bool HasProtagonistFlags() const { return (GetStoredFlags() & kProtagonistFlags) == kProtagonistFlags; }
    // The stored experience that counts for the creature: a protagonist keeps its class 1 and class 4
    // experience in the record's two words after the tracking byte, everything else in the record's
    // experience.
    uint32_t& GetStoredExperienceField();
    // The first line of a group (the game's "SPEECH" groups 0-49) and how many of its lines are
    // available. A group reaching past the 100 lines is empty.
    int GetSoundSetGroup(int group, int& first) const;
    // Whether the group has an available line.
    bool HasSoundSetLines(int group) const {
        int first = 0;
        return GetSoundSetGroup(group, first) > 0;
    }
    // Consecutive lines from first that exist, at most count: a reference of -1 or 0 is missing;
    // with a custom sound set a CSOUND suffix of "*" or a reference of -1.
    int CountAvailableSoundLines(int first, int count) const;
    // The line to say for a group; -1 (say nothing) for a group outside 0-49 unless line 0 exists,
    // which is then the answer.
    int ChooseRandomVoiceLine(int group);
    // How long a line (0-99) lasts, in frames at the "Maximum Frame Rate" in use.
    int GetSoundSetLineDuration(int line) const;
    // The rotations of ChooseRandomVoiceLine.
    int16_t m_lineRotation = 0;
    int16_t m_group22Run = 0;
    int16_t m_group23Position = 0;
    int16_t m_group22Total = 0;
    // The colour (0x00BBGGRR) the creature's name is shown in: the name colour table's row of its
    // main cloth colour.
    uint32_t GetNameColour() const;
    // The creature stands at the point at once (held inside its area), its search-map footprint
    // and, as a viewer of its area's visibility map, its sight circle moved with it.
    void JumpToPosition(const CPosition& point);
    static constexpr uint32_t kProtagonistFlags = 0x58;
    // Held as the conversation's speaker (hold value 1), or doing one of the conversation actions.
    bool IsInProtectedAction() const;
    // Whether the world screen shows a conversation this creature takes part in.
    bool IsInConversation() const;
    // Breaks off the conversation the world screen shows, when its dialogue asks for that (header
    // flags bits 0-2): the speaker ends it, unless flag is set first taking up the dialogue's
    // reaction (hostile, action 108 or 179); another participant is released from its hold and
    // leaves a conversation action it is busy with.
    void OnConversationInterrupted(bool flag);
    // The queue cleared and the action current, at no point.
    void TakeConversationReaction(int16_t action);
    // The creature's own voice for its dialogue lines, used while the flag is set.
    CSoundSample m_dialogueVoice;
    int32_t m_bDialogueVoice = 0;
    int32_t m_nSoundSetCount = kSoundSetSize;
    std::unique_ptr<CSoundSetEntry[]> m_soundSetCache;
    CCellImage m_portraitCell;
    CCellImage m_statesCell;
    CCellImage m_overlayCells[kOverlayCells];
    CSoundSample m_sndTurn[2];
    CSoundSample m_sndVoice[2];
    CSoundSample m_sndEffects[6];
    CSelectionMarker m_selectionMarker;
    CSelectionMarker m_destinationMarker;
    // Set by a morale failure (the second one with the state word's 0x2 bit); the selection
    // marker shows such a creature as uncontrolled.
    uint8_t m_bMoraleFailure = 0;
    uint8_t m_bMoraleFailureSecond = 0;
    // Equip re-entrancy: set while an item is being equipped; a nested request asks for another
    // appearance pass.
    bool m_bEquipping = false;
    bool m_bEquipAgain = false;

    // The activity flags: all four set, the creature is found by the area's searches. The first
    // follows the creature's hours, the others scripts and the area.
    int32_t m_bActiveBySchedule = 1;
    int32_t m_bActive = 1;
    int32_t m_bActiveInArea = 1;
    int32_t m_bActive3 = 1;
    // Present in its area and visible to searches; the sight triggers add the other two flags.
    bool HasActiveFlags() const { return m_bActive != 0 && m_bActive3 != 0; }

    // Bit 0x80000000: held by the cinematic freeze.
    uint32_t m_dwFlags = 0;
    // The sequence the animation accepted last; -1 before the first.
    int16_t m_sequence = -1;
    // Sounds of the animation asked for and not yet played: the battle cry and the selection sound.
    uint8_t m_bBattleCryPending = 0;
    uint8_t m_bSelectionSoundPending = 0;
    // The two target fields the freeze clears.
    int32_t m_nTargetIds[2] = {-1, -1};
    // The targets of a multi-target order the game handed over, in the order they were picked.
    std::vector<int32_t> m_orderTargetIds;
    std::vector<CPosition> m_orderTargetPoints;
    // The spell being cast, the missiles it has left and the casting field.
    int32_t m_nPendingSpellId = -1;
    int32_t m_nMissileCounter = 0;
    int32_t m_nCastingField = 0;
    int32_t m_nHoldState = 0;
    int32_t m_nHoldValue = -1;
    // Set when the host has taken the creature over from the player whose machine built it.
    bool m_bClaimed = false;
    // ---- character generation ----
    // The game variable "CharacterPoints" moved toward the requested value, as far as the
    // creature's abilities leave room for.
    void SetCharacterPoints(int32_t requested);
    // Appearance colour kind (1 minor, 2 major, 3 skin, 6 hair) from the picker index into the
    // kind's colour list, clamped to the list: stored, drawn unless a colour override holds the
    // range, and announced to the other machines.
    void SetAppearanceColor(int kind, int index);
    // Set for characters a player made or imported (the character generation marks them).
    uint8_t m_bPlayerCharacter = 0;
    CSpriteTransferRecord m_transferRecord;

    // 17: the creature leaves its area and stays alive; deleting it is its owner's business. Its
    // sight circle, footprint and the area's counts of it go with it.
    void RemoveFromArea() override;
    bool HasPath() const { return m_pathSteps != nullptr; }
    // The walking path is freed; the creature has none afterwards.
    void ClearPath() {
        m_pathSteps.reset();
        m_nPathSteps = 0;
        m_nPathStep = 0;
    }
    // Drops the pending path search: one queued or being served is marked abandoned and left to
    // the path-search service, any other deleted; the creature forgets it.
    void CancelPathSearch();
    // Its next update sends its state to the other players.
    int32_t m_bStateChanged = 0;

    // ---- what the world screen asks ----
    // Whether the creature takes the player's orders now; force leaves out whose machine owns it.
    bool CanReceiveOrders(bool force) const;
    // The creature joins the selected group of its area's game: the selection and command lines
    // become due, and the linked creature's selection circle counts a hide.
    void Select();
    // The creature leaves the selected group; the linked creature's circle counts a show.
    void Unselect();
    // ---- the world view's mouse on the creature (game_sprite_orders.cpp) ----
    // 14: placed at a position, and standing (draw layer 0) or asleep.
    bool IsInArea() const override;
    // 15: the select-button click on the creature, by the action bar's and the game's state.
    void OnGroupOrder(const CPosition& point) override;
    // 16: in engine mode 3 a living party member says its selection line; else the base click.
    void OnClick(const CPosition& point) override;
    // 21: the cursor (and the tooltip) while the pointer rests on the creature; the hover count
    // arrives in point.x.
    void SetHoverCursor(const CPosition& point) override;
    // The tooltip over the creature: its name string's text, then the hover text.
    CTextString GetHoverTooltipText();
    // Whether the creature may speak now: active, not silenced, not helpless or (unless
    // ignoreDeath) dead, else its talkable flag. out is -1 so far; the schedule, interaction and
    // freeze tests come with the creature's effects.
    bool CanSpeak(bool ignoreDeath, int32_t& out) const;
    // ---- the party bar's portraits (game_sprite_portrait.cpp) ----
    // The still portrait in its slot (position and size) with hit points, state icons and the
    // action's icon; pressed is the animated portrait's alone.
    void RenderPortrait(const CPosition& slot, const CPosition& size, bool pressed, bool outline, bool selectionColour,
                        const CRectangle& clip, bool frame);
    // Engine mode 3's animated portrait in the clip rectangle with its frame and modal outline.
    void RenderPortraitFrame(const CPosition& slot, const CPosition& size, bool pressed, bool outline,
                             bool selectionColour, const CRectangle& clip, bool frame);
    // The animated portrait's sequence chosen by the creature's state and stepped; 1 when its
    // sequence or frame changed.
    int UpdatePortraitAnimation();
    // The animated portrait's cell follows the large portrait's name.
    void SyncPortraitCell();
    // Injuries hidden: the stored flag 0x1000 or state bit 35.
    bool HidesHealth() const;
    // Fills, numbers and icons of another player's character only by the local permissions.
    bool ShowsPortraitDetails() const;
    uint32_t GetPortraitFrameColor(bool selectionColour, bool stillPortrait) const;
    static uint32_t GetPortraitHitPointColor(int32_t current, int32_t maximum);
    // The icon a queued or current action shows (portrait and action markers); false for none.
    bool GetActionIcon(const CScriptAction& action, bool current, CResourceName& icon, int& sequence, int& frame);
    // The hover tooltip: hit points for a party member, the health status line for others.
    void GetStatusTooltip();
    void GetStatusTooltipText(int32_t& reference, CTextString& text);
    int32_t GetHealthStatusRef() const;
    uint32_t m_nPortraitFrame = 0;
    // Ticks to the next idle variation and ticks the range's first sequence holds; -1 while one
    // plays.
    int32_t m_nPortraitIdleTicks = 0;
    int32_t m_nPortraitHoldTicks = 0;
    // Set by an effect: the hit-point fill turns grey where the visible area asks for it.
    uint32_t m_bPortraitGrey = 0;
    uint32_t m_bLevelUpAvailable = 0;
    // ---- the UI scripts' tables (game_sprite_character_table.cpp) ----
    // characters[id] made afresh: the record sheet, equipment and spell books, with a full
    // garbage collection after it.
    void BuildCharacterTable();
    // Into the creature's table on top of the script stack.
    void BuildEquipmentTable();
    void BuildSpellTables();
    void PushPartyStatistics(lua_State* L);
    // The record sheet's detail text; its entries go into `proficiencies` on the way.
    std::string BuildDetailText(lua_State* L);
    // "\n%s: %d%s%d%s" of the last damage effect (opcode 12) with its bonus; false without one.
    static bool FormatDamageLine(const char* label, const char* separator, std::span<const CEffectBlock> effects,
                                 std::string& out);
    // value x 100 / sum in 64 bits; 0 for an empty sum.
    static uint32_t GetPartyShare(uint32_t value, uint64_t sum);
    bool HasOffHandWeapon() const;
    bool HasEquippedEffect(int32_t opcode, int32_t parameter2) const;
    // Least forms: THAC0 is statistic 7, the damage range the weapon ability's dice.
    int32_t GetTHAC0() const;
    void GetWeaponDamageRange(bool offHand, int32_t& minimum, int32_t& maximum) const;
    // ---- the record sheet's data (game_sprite_record_sheet.cpp) ----
    // The class levels as text into out (also returned), and the table "classlevel" written
    // into the table on top of the script stack.
    CTextString& BuildClassLevelTable(CTextString& out);
    CTextString GetClassDetailsText(int classId);
    CTextString GetClassDescriptionText();
    CTextString GetPortraitTooltip();
    // The resistance statistics' description references; -1 for other ids.
    static int32_t GetStatDescriptionRef(int32_t id);
    // "%s %s" of the name and marks "+" for 1 to 19 marks, else empty and nothing pushed; with
    // push the entry's fields go onto the table on top of the script stack.
    CTextString& PushStatEntry(CTextString& out, int marks, int32_t nameRef, bool push);
    // Stored skill plus the race's modifiers, in the engine mode's index order.
    int32_t GetThiefSkillWithBonuses(int index, bool withoutRace);
    // The points the thief skills may still rise by, summed over the mode's skills.
    int32_t GetThiefSkillRoom();
    int32_t GetCharacterPoints() const;
    // The derived statistics and the four weapon entries weighted by "STATVAL" into entries;
    // the total.
    float GetComparisonStats(CStatWeighting& entries);
    // The cursor's item against the creature's: false when it cannot go into the slot.
    bool BuildItemComparisonTable(float& change, CTextString& text, int slot);
    // The chance to find a secret door: 5, 10 or 15 by class plus a racial bonus; 100 while searching.
    int32_t GetSecretDoorSearchChance() const;
    // 1 when the equipment averts critical hits.
    int32_t GetAvertCriticalValue();
    // ---- the record sheet's four explanatory texts (game_sprite_statistics_text.cpp) ----
    void BuildStatisticsText(CTextString& armour, CTextString& hitPoints, CTextString& toHit, CTextString& damage);
    // The inventory's best-upgrade mark on the portrait: the flag and its colour.
    uint8_t m_bPortraitHighlight = 0;
    uint32_t m_nPortraitHighlightColour = 0;

    // The saved game's character record (its portrait slot is the game's to fill) and the
    // creature image that goes with it.
    void FillSavedCharacterRecord(gamefile::SCharacterRecord& record, int flag, std::vector<uint8_t>& image);
    // Restores what the record keeps; with place, the creature goes into the record's area (loaded
    // through the game) at its position with its view, selected when the record says so, unless
    // the record stands in no area.
    void ApplySavedCharacterRecord(const gamefile::SCharacterRecord& record, bool place, bool showProgress);
    // Sets the resource name; its first character, unless '*', becomes the resource letter.
    void SetResRef(const CResourceName& name);
    // A copy with its own id and no area, built from the creature's file image: without keepItems
    // it has no gold and none of the items outside the weapon slots that may not be handed on;
    // with markItems the rest are marked so. Null when the copy cannot be built.
    CGameSprite* Clone(bool markItems, bool keepItems, int imageFlag, int loadScripts);
    CPartyMemberStatistics m_partyStatistics;
    CSavedCharacterFields m_savedFields;
    CResourceName m_interactionDialog;

    // ---- conversations and stores started by action (game_sprite_conversation.cpp) ----
    // 8 and 265: the creature opens its own dialogue with the other creature, walking into range
    // first or, when it cannot get there but sees it, from where it stands; 265 never waits for
    // the other player's screens.
    int16_t StartDialogueAction(CGameEntity* target);
    // 139: the creature walks up to the target and opens the target's dialogue.
    int16_t ConverseAction(CGameEntity* target);
    // 137, 198, 266, 267, 293, 294, 334: a dialogue of the creature's with the target, from any
    // distance; 266, 267 and 294 never wait for the target's player.
    int16_t TalkToTargetAction(CGameEntity* target);
    // 168: the creature's interaction dialogue with the target.
    int16_t StartInteractionAction(CGameEntity* target);
    // 138: the dialogue becomes the first text.
    int16_t SetDialogueAction(CGameEntity* target);
    // 150: the store of the first text for a party member; anyone else is told it is not served.
    int16_t StartStoreAction(CGameEntity* target);
    // Once a conversation opened: the other creature's dialogue action ends, both talk counters
    // advance (not a player character's, neither for a charmed speaker) and both hear trigger 7
    // naming the other. Answers -1.
    int16_t HandOverConversation(CGameSprite& other);
    // The conversation reach in search-map cells: ((a - 1) >> 1) + ((t - 1) >> 1) - 1 in 8 signed
    // bits over both personal spaces (in engine mode 3 at least the record's byte), with 16 more
    // for an animation 0xE00E listener where farReach asks for it.
    int32_t GetConversationReach(CGameSprite& other, bool farReach);
    bool IsInConversationRange(CGameSprite& other, bool farReach);
    // The line from the other creature to this one, as this one sees.
    bool HasConversationLine(const CGameSprite& other);
    // The approach of 8 and 139: 1 or the walk's own result while walking (arrived counts as
    // walking on, so that the range is tested again), -2 when no way leads there or, arrived
    // within range, there is still no line.
    int16_t ApproachToTalk(CGameSprite& other, bool inRange);
    // Who last talked with the creature.
    CObjectSpecifier m_lastTalker;

    // ---- the creature's own trigger events (sprite_trigger_events.cpp) ----
    // 44: the scripted object's processing, then each event the creature has not taken yet:
    // attacks and hits clear the dialogue waits, an attack by the party's side breaks a charm,
    // hits, deaths seen and kills move the morale, kills count for the party.
    void ProcessTriggers() override;
    // Allegiance 255 in all three specifiers, the charms gone from both effect lists, out of the
    // game's allies and familiars.
    void BecomeEnemy();
    // The stored morale byte moved by delta and kept within 0..20.
    void AdjustMorale(int delta);

private:
    // One event; reactionColumn carries the reputation reaction of the previous kill of the pass.
    void ProcessCreatureEvent(const CScriptTrigger& event, int& reactionColumn);
    // A kill by a creature on the party's side: reputation, the killer's count and the experience.
    void CountKillForParty(const CScriptTrigger& event, int& reactionColumn);

public:

    // ---- joining and leaving the party (game_sprite_party.cpp) ----
    // Joins the party, or parks in the game's pick-party list when it is full: -1; -2 without an
    // area or when a member already (which only takes its join dialogue again). The flag goes to
    // RegisterScriptName.
    int16_t JoinParty(int flag);
    // A parked creature given a party place: seen, selected, its in-party clock started.
    void FinishJoinParty();
    // Out of the party, the pick-party list or the allies and familiars: -1.
    int16_t LeaveParty();
    // 19 and 382 (the script name replacing an older holder), 21.
    int16_t JoinPartyAction(CGameEntity* target);
    int16_t JoinPartyKeepNameAction(CGameEntity* target);
    int16_t LeavePartyAction(CGameEntity* target);
    // Takes the equipping effects and looks of the slot's item off: a worn slot always; a weapon,
    // quiver or backpack slot only as the selected weapon (its launcher too, the fists taking
    // over); a selected fist only with flag 1. It never puts anything on.
    void EquipItemInSlot(int slot, int flag);
    // Set while the creature is a party member or parked in the pick-party list.
    uint8_t m_bPartyMember = 0;
    uint32_t m_nLastRestTime = 0;
    // Read when the party rests; replaced on joining from the party dialogue table.
    std::unique_ptr<CCompiledScript> m_dreamScript;

    // ---- the party and the player's group orders ----
    // The name reference of the stored statistics; without one (-1) the encoded character slot,
    // -2 - slot (slot 0 outside the party).
    int32_t GetNameStrRef() const;
    // Party members' sounds go to channel 18, everybody else's to 19.
    void SetSoundChannels();
    // Each list of known spells in name order.
    void SortKnownSpells();
    // The path steps a leader handed down are dropped.
    void ClearPathSegments();
    // The creature's footprint of that personal space on its area's search map at its cell, set
    // once until cleared: on the hard counter while it holds its stationary footprint (kind 1 in
    // m_footprintSize), else on the soft one. A creature of allegiance 255 takes none.
    void SetSearchMapFootprint(int32_t size);
    void ClearSearchMapFootprint(int32_t size);
    // ---- the sound set (game_sprite_sound_set.cpp) ----
    // Says the line of a kind: chooses the index, the channel and whether it plays at the
    // creature, keeps the speaking time and subtitles it in the message box. Force non-zero plays
    // selection and command lines whatever their frequency options say. The kind is kept.
    void PlaySoundSetEntry(int kind, int showText, int setSpeechTime, int force);
    // Called on the creature that opens a conversation: the listener says its start line.
    void PlayDialogueStartSound(CGameSprite& listener);
    // One index's line said directly; above 99 nothing. With the float flag the text also floats
    // over the creature.
    void PlaySoundSetIndex(int index, bool floatText);
    // Fetches the cache's entries for the groups of kinds 12 and 21.
    void LoadSoundSetTexts();
    // The cache's entry for an index, fetched again when the sound set names another reference.
    CSoundSetEntry& SoundSetCacheEntry(int index);
    // The line's sound, through the custom sound set when the creature has one.
    CResourceName SoundSetSoundName(int index, const CResourceName& tableSound) const;
    // The sample that plays the lines; it never restarts its own sound.
    CSoundSample m_speechSound;
    int16_t m_nSelectLineIndex = 0;
    int16_t m_nSelectStreak = 0;
    int16_t m_nAnnoyedLineIndex = 0;
    int16_t m_nCommandLineIndex = 0;
    // Set by a selection; a command line at command frequency 2 waits for it.
    int32_t m_bCommandSoundPending = 0;
    int16_t m_nKind11Cooldown = 0;
    // Ticks the creature goes on speaking its last line.
    int32_t m_nSpeechTicks = 0;
    int16_t m_nAttitude = 0;
    // A combat or status report by feedback id; the last id and the count of reports are kept
    // for the message log.
    void ShowFeedback(int feedbackId, int a, int b, int c, int d, int e, const CTextString& text);
    // ---- feedback (game_sprite_feedback.cpp) ----
    // A feedback line in the message log, the creature's name (speakerRef -1) or that string as
    // the speaker.
    void DisplayFeedbackString(int32_t speakerRef, const CTextString& text, uint32_t nameColour,
                               uint32_t textColour);
    // A report kept while the game's mode value is 386 or 1282.
    struct SQueuedFeedback {
        int16_t m_nId;
        int32_t m_values[5];
        CTextString m_text;
    };
    std::vector<SQueuedFeedback> m_feedbackQueue;
    // Reports that showed something (the gates and the audience let them through).
    int32_t m_nFeedbackShown = 0;
    // Set by the report of id 23: the creature's action voice waits that many ticks.
    int32_t m_nActionVoiceDelay = 0;
    void PlayFeedbackSound(const char* name);
    // ---- item, inventory and rest actions (game_sprite_item_actions.cpp, game_sprite_rest.cpp) ----
    // The item of an inventory slot into the container at the point: (-1, -1) the creature's own
    // ground pile, else the container over the point or a new pile round it. -1 done, or nothing
    // dropped (a fist slot, an empty slot, an item that may not be dropped); -2 no container.
    int16_t DropItemAtPoint(int slot, int32_t x, int32_t y);
    // The same for an item held by no slot; it is deleted unless the container took it.
    int16_t DropItemObject(std::unique_ptr<CItemInstance> item, int32_t x, int32_t y);
    // The container a drop at the point goes into, null when none can be had.
    CGameContainer* GetDropContainer(int32_t x, int32_t y);
    // The first item of the name taken out of the bags, null when none holds it.
    std::unique_ptr<CItemInstance> TakeItemOutOfBags(const CResourceName& name);
    // The slot's item, whatever its flags, taken off and into the ground pile at the creature.
    void DropSlotToGround(int slot);
    // 9, 11, 15, 92, 119, 96, 243, 147, 174, 224, 257.
    int16_t DropItemAction(CGameEntity* target);
    int16_t EquipItemAction(CGameEntity* target);
    int16_t GiveItemAction(CGameEntity* target);
    int16_t SelectWeaponAction(CGameEntity* target);
    int16_t DropInventoryAction(CGameEntity* target);
    int16_t RestAction(CGameEntity* target);
    int16_t RestWithoutSpellsAction(CGameEntity* target);
    int16_t SpendMemorizedSpellAction(CGameEntity* target);
    int16_t SelectRangedWeaponAction(CGameEntity* target);
    int16_t GiveInventoryToPartyAction(CGameEntity* target);
    int16_t TakeItemFromContainerAction(CGameEntity* target);
    // RestoreMemorized*Spell's counterparts: castable copies of a 1-based level spent, their
    // buttons lowered and the action bar refreshed.
    bool SpendMemorizedWizardSpell(int level, const CResourceName& spell, bool otherNames = false);
    bool SpendMemorizedPriestSpell(int level, const CResourceName& spell, bool otherNames = false);
    bool SpendReadyCopy(CPointerList& list, const CResourceName& spell);
    // Fatigue cleared; with restoreSpells the memorised spells ready again; the abilities that
    // rest recharges recharged, in bags too. -1.
    int16_t Rest(int32_t restoreSpells, int32_t secondFlag);
    // A level's book emptied and filled again from its known spells, each as many times as the
    // level has slots.
    void RebuildMemorizedLevel(bool priest, int level);
    // The first ready (negative: every) copies of the list made ready, their buttons counted.
    void RestoreMemorizedLevel(CPointerList& list, int ready);
    void RestoreRestCharges();
    uint8_t m_nSoundChannelGroup = 19;
    int32_t m_nLastSoundSetLine = -1;
    int32_t m_nLastFeedback = -1;
    int32_t m_nFeedbackCount = 0;
    // The node of the selected group's list that holds this creature's id.
    CPointerList::Position m_posSelectionNode = nullptr;
    // Set to 75 by an order and counted down each running tick: while positive the creature's
    // scripts leave its queue alone, and above 73 it marks the first ticks after the order.
    int16_t m_nOrderCountdown = 0;
    // The object the last order named; orders reset it to none.
    int32_t m_nOrderObjectId = -1;
    int32_t m_bOrdered = 0;
    // Who walks behind this creature in a follow order, and the signal that lets it go.
    int32_t m_nWaitPartnerId = -1;
    int32_t m_bWaitSignal = 0;
    // Path steps handed down by the leader, each with its length.
    std::vector<std::vector<int32_t>> m_pathSegments;
    std::vector<int16_t> m_pathSegmentLengths;

    // ---- attached travelling projectiles (spell visuals that stay with the creature) ----
    static constexpr int kAttachedProjectiles = 10;
    // Takes the projectile (hidden until its update shows it): one of a kind already attached
    // replaces that one; with all slots taken the first finished one gives way, and with none
    // finished the new one is ended and deleted (the answer is false).
    bool AttachProjectile(CMissileTravel* projectile);
    // Each attached projectile's tick; the slots of those that are done are freed, the last one
    // moving into the gap.
    void UpdateAttachedProjectiles();
    // Each attached projectile placed on the creature (bounds: the animation's bounding rectangle)
    // and, when shown, drawn: the behind pass draws those with a cell option from sequence base 1,
    // the front pass every shown one from base 0.
    void RenderAttachedProjectiles(CGameArea* area, CDisplayMode* surface, const CRectangle& bounds, bool behind);
    // Every attached projectile deleted.
    void ClearAttachedProjectiles();
    // Whether the state behind an attached projectile's kind still lasts: kinds 0 and 14 while
    // counter C is above 0, 1 and 15 while aura bit 0x1 is set, 2 while bit 0x2 is, 3 and 16 while
    // flag A is set, 4 while flag B is, 7 while counter D is above 0; the other kinds always.
    bool IsAttachedKindActive(uint8_t kind) const;
    std::unique_ptr<CMissileTravel> m_attachedProjectiles[kAttachedProjectiles];
    uint8_t m_nAttachedProjectiles = 0;
    // How many of them are shown; an attached visual waits for its turn while five are.
    uint8_t m_nShownAttachedVisuals = 0;
    // The aura state the attached kinds test, set by effects (the aura bits are the stored
    // statistics' m_nAuraFlags).
    uint8_t m_nAuraFlagA = 0;
    uint8_t m_nAuraFlagB = 0;
    int16_t m_nAuraCounterC = 0;
    int16_t m_nAuraCounterD = 0;

    // ---- what the damage, death and hit-point effects read and set ----
    // Set: damage effects wait in the list and try again at the next pass.
    uint8_t m_bDamageDeferred = 0;
    uint8_t m_bWasHitShown = 0;
    // Set by real damage, with the two wait counters it clears.
    uint8_t m_bHit = 0;
    int16_t m_nHitWait[2] = {0, 0};
    // A poisoned creature cries out again only once this has run down.
    int16_t m_nPoisonCryCountdown = 0;
    // The images that take hits in the creature's place (opcode 159 keeps the count); the render
    // draws them by the same member.
    uint8_t m_nMirrorImages = 0;
    // Skin layers, each taking one hit (a byte), and the third protection byte the guard visual
    // tests.
    uint8_t m_nSkinLayers = 0;
    uint8_t m_nProtectionByte3 = 0;
    // The pools that soak up damage: the first (opcode 348) lowers it, the second (opcode 351)
    // only counts it.
    int32_t m_nAbsorbPool[2] = {0, 0};
    // The hit flash's colour and the hit marker the next draw shows.
    uint32_t m_nHitFlashColor = 0;
    uint8_t m_bHitMarker = 0;
    // A death is under way, with the direction of the fall.
    uint8_t m_bDying = 0;
    int16_t m_nFallDirection = 0;
    // The death sets these: the draw takes the creature's new look, the rest counter starts over.
    uint8_t m_bVisualUpdate = 0;
    int32_t m_nRestCounter = 0;
    // The idle value a dead creature takes.
    int16_t m_nIdleValue = 0;
    // The hit visuals last asked for (blood kind, damage visual kind and its value), kept until the
    // visual effects play them.
    int32_t m_nLastBloodKind = -1;
    int32_t m_nLastDamageVisual = -1;
    int32_t m_nLastDamageVisualValue = 0;
    // The creature's own repeating timers of its effects.
    CTimerList m_effectTimers;
    // The hostile events reported by the hook, as bits, until the auto-pause reads them.
    uint32_t m_nHostileEvents = 0;
    // Whether the creature cannot drop below 1 hit point.
    bool HasMinHitPointsGuard() const { return m_bMinHitPoints != 0; }
    // The timed list holds an opcode-382 effect and the animation's low 12 bits are 50.
    bool HasOpcode382AndAnimation50() const;
    // The hit visual of a kind (3, 4, 5, 9, 10..17) in a direction.
    void PlayBloodEffect(int32_t unused, int16_t direction, int32_t kind);
    // A damage visual of a kind (1 fire, 2 electricity, 3 cold, 4 acid) and its value.
    void PlayDamageVisual(int32_t kind, int32_t value, int32_t size);
    // Raises the game variables of the creature's death, once (stored extra flag 0x40000000).
    void IncrementDeathVariables();
    // Every droppable item (and the gold, as "MISC07") into the ground pile at the creature: the
    // fists and group 13 stay, with keep also groups 11 and 12; party members keep items of flag
    // 0x1. Nothing for the first character of the list or outside an area. -1, or -2 when no pile
    // can be had.
    int16_t DropInventory(int32_t flag, int32_t keep);


    // ---- the per-tick step (the owner's script schedule and action step) ----
    static constexpr uint32_t kStateLyingDown = 0x1;
    static constexpr uint32_t kStateCharmed = 0x2000;
    static constexpr uint32_t kStateHelpless = 0x80 | 0x40;
    static constexpr uint32_t kStateRepeatedCast = 0x400000;
    // Record flags bit 31: a player's order waits until the current action gives way.
    static constexpr uint32_t kFlagOrderPending = 0x80000000u;
    // The interface states of a store or rest screen (the game's mode value); the held world
    // screen's is kInterfaceCutscene.
    static constexpr int32_t kModeStore = 1282;
    static constexpr int32_t kModeRest = 386;

    // 35: the creature's per-tick step on every machine; scripts and actions only on the owner's.
    // runNow asks for a script evaluation this tick.
    void ProcessScripts(bool runNow = false) override;
    // One executor step of the current action with its counters and what its result asks for.
    int16_t StepAction(bool idle);
    // Steps the current action while it is instant; a non-instant one, with takeNext, gives way
    // to the next queued action.
    void RunInstantActions(bool takeNext);
    // Whether the scripts are evaluated this tick, and the evaluation.
    void ScheduleScripts();
    // The first of the creature's own virtual operations: the gates of an evaluation, the
    // instant actions, then the scripted object's pass.
    virtual void RunScriptsStep(bool partyOnly);
    void TakeNextActionIfIdle();
    // The dead creature's sequence, countdown and refresh; 1 when the step ends there.
    int UpdateDeadState();
    void CheckWakeUpTriggers();
    void BroadcastStateIfDue();
    // The hit points over a party member's head ("?/?" when hidden), as the options allow.
    void ShowHitPointsText(bool forced, int32_t lifetime, int32_t unused);
    // The creature's own overhead text in its area, renewed when it is still there; the text
    // stands for lifetime ticks.
    using CGameScriptedObject::ShowOverheadText;
    void ShowOverheadText(const CTextString& text, int32_t lifetime, int32_t unused);
    // In the visible area and within the world screen's view of it.
    bool IsOnScreen() const;
    // Whether the creature's scripts may act now: no cut-scene, not held, not lying down.
    bool CanActNow() const;
    // Whether the id is instant for this step (110 never is in a session).
    bool IsInstantHere(int16_t actionId) const;
    // The facing (0-15) toward the point; the wanted facing for the creature's own position.
    int16_t GetDirectionTo(const CPosition& point) const;
    // The least wild surge: the surging cast is taken over and only recorded, until the creature
    // has its surge table.
    struct SWildSurgeCall {
        CResourceName m_spell;
        int32_t m_nTargetId = -1;
        CPosition m_point;
        int32_t m_nSurgeStat = 0;
    };
    void HandleWildSurge(const CResourceName& spell, CGameEntity* target, const CPosition& point, int32_t surgeStat) {
        m_wildSurges.push_back({spell, target != nullptr ? target->m_id : -1, point, surgeStat});
    }
    std::vector<SWildSurgeCall> m_wildSurges;

    // ---- the action executor ----
    // 33: one step of the current action: 178 hands over first, the creature's own ids run
    // their handler after the executor's pre-steps, every other id the scripted object's
    // executor. Answers the result's 16 bits, also kept in m_lastActionResult.
    int16_t ExecuteAction() override;
    // The executor's own cases.
    int16_t EmptyAction(CGameEntity* target);
    int16_t EndAction(CGameEntity* target);
    int16_t HoldTargetAction(CGameEntity* target);
    int16_t HoldAction(CGameEntity* target);
    int16_t ResolveTargetAction(CGameEntity* target);
    // 99: the wait of a follower: ends when the wait signal has come, taking it.
    int16_t ClearPendingPointerAction(CGameEntity* target);
    // The executor's value-setting cases (sprite_executor_cases.cpp); each ends at once unless
    // its comment says otherwise.
    int16_t SelectNearestTargetAction(CGameEntity* target);
    int16_t DebugCycleAppearanceAction(CGameEntity* target);
    // 86: parameter 0 holds pending orders off (record flags bit 31), anything else lets them in.
    int16_t SetInterruptibleAction(CGameEntity* target);
    // 102, 103, 104: an opcode-23 effect with the parameter (104: negated) to the target creature.
    int16_t ApplyEffect23Action(CGameEntity* target);
    int16_t ClearActionsDeferredAction(CGameEntity* target);
    int16_t SetWorldScreenCreatureAction(CGameEntity* target);
    int16_t ApplyEffect53Action(CGameEntity* target);
    int16_t RememberTargetSpecifierAction(CGameEntity* target);
    int16_t SetScriptValueAction(CGameEntity* target);
    int16_t SetPostDialogueAction(CGameEntity* target);
    int16_t SetByte179Action(CGameEntity* target);
    int16_t SetScriptTimerAction(CGameEntity* target);
    // 221 stores, 222 adds; both keep the counter within 1..5.
    int16_t SetCounter221Action(CGameEntity* target);
    // 223 every item, 280 the items whose flags hold the parameter's bits and not bit 0; the fist
    // slots keep theirs.
    int16_t DestroyItemsAction(CGameEntity* target);
    // 225: the second text's visual at the creature, then the move to the first text's area.
    int16_t MoveToAreaAction(CGameEntity* target);
    int16_t TakeGoldAction(CGameEntity* target);
    // 356: the creature's own item replaced, as every scripted object's ReplaceOwnItem does it.
    int16_t ReplaceOwnItemAction(CGameEntity* target);
    // 274 and 289 (without taking the old abilities away first).
    int16_t SetKitAction(CGameEntity* target);
    int16_t AddKnownSpellAction(CGameEntity* target);
    // 281, 282: creature flag 0x200 or 0x400 set, with the abilities refreshed and feedback 16.
    int16_t SetFallenFlagAction(CGameEntity* target);
    // 283, 284: the flag cleared while the party reputation is at least 10; below, the reputation
    // becomes 10 and 284 keeps running so that the next tick clears it.
    int16_t ClearFallenFlagAction(CGameEntity* target);
    int16_t SetNameAction(CGameEntity* target);
    int16_t ExpireTimedEffectsAction(CGameEntity* target);
    int16_t SetCreatureFlag8000Action(CGameEntity* target);
    // 336 and 383 (which replaces an older holder of the name).
    int16_t RegisterScriptNameAction(CGameEntity* target);
    int16_t PlaySequenceAction(CGameEntity* target);
    // 358: -2 without a target object, else the jump's result.
    int16_t JumpToTargetAction(CGameEntity* target);
    // 453: the target creature's PlaySequenceAndWait result; -1 without one.
    int16_t PlaySequenceOnTargetAction(CGameEntity* target);
    // 470: 0 while the creature's own sound plays.
    int16_t WaitForSoundAction(CGameEntity* target);
    int16_t PlaySoundAction(CGameEntity* target);

    // The nearest object the current action's target specifier matches, remembered as the target
    // (an open instance takes its id); a creature only when present and not protected against
    // this creature. Null (the target released) when nothing matches.
    CGameEntity* FindNearestTarget();
    // Registers the creature once under its script name in the game's name table; replace takes
    // the name from an older holder that still exists.
    // announce: the owner tells the other players (not when their message runs it here).
    void RegisterScriptName(int replace, bool announce = true);
    // The quick buttons as the saved record keeps them (slot and ability, or the spell's name),
    // and rebuilt from it.
    void StoreQuickButtons();
    void RebuildQuickButtons();
    // The large portrait "...L" gives way to "...M" when only the medium picture exists.
    static void PreferExistingPortrait(CResourceName& portrait);
    // One slot's equip effects and looks off: worn items at once, the weapon in the hand with its
    // launcher (the first fist taking its place), a fist only with fist set.
    void UnequipItemInSlot(int slot, int fist);
    // The selected weapon off and the launcher its ability needs; skipWornLauncher spares one
    // that came off with the worn groups.
    void UnequipSelectedWeapon(bool refresh, bool keepEffects, bool skipWornLauncher);
    // Every bag the creature carries deleted (a character from a previous game).
    void RemoveBags();
    // The timed and equipped effects of that source removed.
    void RemoveEffectsBySource(const CResourceName& source);
    // Creature flag that keeps its portraits at registration.
    static constexpr uint32_t kFlagKeepsPortraits = 0x8000;
    void ReplaceLeadersPortraits(CVelGame& game);
    // The sound plays on the creature's channel, stopping its own sound (bound), or once at its
    // position on channel 15; the other machines are told.
    void PlaySound(const CResourceName& sound, int bound);
    // Asks the animation for the sequence on the first call and answers 1 until it has played
    // through, then -1.
    int16_t PlaySequenceAndWait(int16_t sequence);
    // The awaited sequence is no longer current, or its last frame (the first, for the lying
    // sequences 1 and 10 of a lying creature) is showing.
    bool IsSequenceFinished() const;
    int32_t m_bWaitingForSequence = 0;
    int16_t m_nAwaitedSequence = -1;

    // ---- the walking actions (game_sprite_move_actions.cpp) ----
    // 23, 90, 207, 239, 297, 395, 398, 403, 447: the walk to the action's point, retried a few
    // times after short waits when a walk ends short of it.
    int16_t MoveToPointAction(CGameEntity* target);
    // 48: the jump, with the familiars when the leader jumps.
    int16_t JumpToPoint(CGameEntity* target);
    // 27: the walk back to the guarded point when farther than the first parameter / 16 cells,
    // or (no enemy near) more than 2 cells.
    int16_t GuardPointAction(CGameEntity* target);
    // ---- re-targeting, protecting and fleeing (game_sprite_retarget_flee.cpp) ----
    // 134: the attack on a description, re-resolved while approaching; the nearest match takes
    // over a lost target.
    int16_t AttackReevaluateAction(CGameEntity* target);
    // 87: stays near the object and fights whoever struck it or the protector, by alignment.
    int16_t ProtectObjectAction(CGameEntity* target);
    // 29, 184, 354, 355: runs from the object for the first parameter's ticks, fighting the
    // nearest enemy when cornered unless the second parameter forbids it.
    int16_t RunAwayAction(CGameEntity* target);
    // The flight's destination: the first point in sight of 120 away from the threat, 240 with
    // one axis turned at random, 120 towards it; false when none is in sight.
    bool ChooseFlightPoint(const CPosition& threat, CPosition& point);
    // 84, 206 (game_sprite_facing.cpp): the turn toward the facing in the first parameter; ends
    // at once, the creature turning step by step afterwards.
    int16_t FaceAction(CGameEntity* target);
    // A queued maze action at the head of the queue is taken off.
    void DropQueuedMazeAction();
    // Ticks spent walking to the same point, and where the last walk ended.
    int32_t m_nStuckTicks = 0;
    CPosition m_lastWalkEnd{-1, -1};

    // ---- the action lifecycle ----
    // 36: the action becomes current, the outgoing one told it was interrupted when it had run.
    void SetCurrentAction(const CScriptAction& action) override;
    // 31: the queue and the pending events emptied and the empty action current; with
    // resetSequence a standing creature pauses.
    void ClearAllActions(int resetSequence = 0) override;
    // 28: the object the current action targets (-1 none), with the selection markers' counts.
    void SetTargetObject(int32_t targetId) override;
    // 47
    void OnActionInterrupted(const CScriptAction& action) override;
    // The destination marker from the action and the queued actions after queuePosition (the
    // index of the queue entry that follows the action; the queue's size for none).
    void UpdateDestinationMarker(const CScriptAction& action, size_t queuePosition);
    // The per-tick form: the marker unless the group placed it, and the target released for a
    // walk or a guard.
    void RefreshDestinationMarker(const CScriptAction& action, size_t queuePosition);
    // A dialogue-starting action ends and the creature stops.
    void EndDialogAction();
    // The next queued action becomes current.
    void MakeNextActionCurrent();

    // ---- the per-tick update (the area's call each frame) ----
    // 19: the stride of the update mask, then the choice between a full and a light update
    // (m_updatePhase); true once the mask lets the creature through.
    bool IsUpdateDue(bool clockRunning, uint32_t frameCounter) override;
    // 3: the heartbeat: dice, timers, schedule, removal, sight, scripts, footprint, animation.
    void AIUpdate() override;
    // What a sighting renews m_nKindTimer to.
    static constexpr int16_t kSeenCountdown = 32;
    // Whether one of the area's viewers sees the creature now; a sighting renews m_nKindTimer.
    void CheckSeenByParty();
    // Whether the creature should hold its stationary footprint now.
    bool HoldsFootprint() const;
    // Whether the creature counts for the area's dark-sight count.
    bool SeesInDark() const;
    // The sight check's stagger by id over the game time, or the party's presence changed.
    bool IsSightCheckDue() const;
    // Walking waits: a hold count while talkable, for a creature that is not an enemy.
    bool IsWalkingHeld() const;
    // The pulse colour of the application's frame counter (0x00BBGGRR), repeating every 20.
    static uint32_t PulseColorAt(uint32_t frameCounter);
    // One update of the animation by m_sequence: the running branch's table, or the paused one's
    // few sequences.
    void StepSequence();
    void StepSequencePaused();
    // Sequences 20-22 and 36-77: one frame, or at the end the twitch (66) or the ready stance.
    void StepSpecialSequence(bool last, bool& switched);
    // The end of the twitch after death: dead party members but the leader leave (the view
    // follows the leader when none is left), others only when their record flags say so.
    void EndOfDeath();
    // At the end of a stand or ready cycle of the game's own animation class: idle variations
    // alone, alert turns among others.
    void LookForCreaturesAround();
    // The frame sound of the game's own animation class, run here and never sent.
    void PlayFrameSound(bool starRule);
    // The bounce of a creature in the air, one update.
    void StepBounce();
    // The schedule step of a running update: leaving or entering the scene by the hour.
    void UpdateSchedule();
    // The selection bounds (lifted by the height offset) meet the view's world rectangle; a
    // creature without bounds by its point alone.
    bool IsOnScreenForUpdate() const;
    // Set by IsUpdateDue when a light update should still check the party's sight.
    uint8_t m_bSeenCheckRequest = 0;
    // Frame sounds played, for the debug dump.
    uint32_t m_nFrameSoundsPlayed = 0;
    uint8_t m_bDamageSequenceDone = 0;
    int16_t m_twitchCount = 0;
    uint8_t m_bFootprintCleared = 0;
    uint8_t m_bWalkingBlocked = 0;
    // The seen trigger has been sent since the party last lost sight of the creature.
    uint8_t m_bSeenForMessages = 0;

    // ---- walking, facing and presence ----
    // Starts a walk to the point: the straight line when the animation smooths paths (value 1)
    // and nothing stands in the way, else a new path search (sequence 7 while it waits). With
    // delay the search waits 0-14 frames before it is queued.
    virtual void MoveAlongPath(const CPosition& target, bool delay);
    // The request (ownership passes) becomes the creature's search, or its straight line is
    // walked at once; keepPath leaves the current path to be walked meanwhile.
    void SetPath(CPathSearchRequest* request, bool delay, bool keepPath);
    // Installs a ready path of search-map cell indices (ownership passes) and starts walking it.
    void SetPathCells(std::unique_ptr<uint32_t[]> cells, int32_t count);
    // The cell of one of a path's search-map cell indices.
    static CPosition PathStepCell(uint32_t index);
    // The path-less movement: straight along the facing (curved 0) or round a circle beside it.
    void StartFreeMovement(uint8_t curved, int8_t sign, int16_t distance);
    // Sets the wanted facing and the way the turning steps go.
    void TurnToward(int16_t direction);
    // The draw layer of a creature lying down.
    static constexpr uint8_t kBackLayer = 2;
    // Lying down (back layer) and standing up (main layer); 1 when moved or nothing was needed.
    int32_t MoveToBackLayer();
    int32_t MoveToMainLayer();
    void SetPresentInArea(int32_t flag);
    // The on-schedule flag for the hour of the game time.
    void UpdateScheduleFlag();
    void SetActiveOnMap(int32_t flag);
    void SetPortraitValue(int32_t value);
    // The mixer channels of the six sound objects, by party membership.
    void UpdateSoundChannels();
    // Whether the straight line from the position to the target may be walked without a search
    // (smoothNeeded 1: the animation's path smoothing must be 1, else any non-zero value).
    bool TryStraightWalk(const CPosition& target, bool toPoint, bool delay, int32_t smoothNeeded);
    // The two-cell path to the target, the walking sound, the group's hook and the waiting
    // creature's notice.
    void StartStraightWalk(const CPosition& target);
    // A new request's terrain, delay, layer flag, smoothing, searcher and node limit.
    bool FillPathRequest(CPathSearchRequest& request, bool delay);
    // Leaving (rejoining) the area's marker layers and search map as the draw layer says.
    void ChangePresence(bool present);
    // The party bar is told of the creature's portrait slot.
    void NotifyPartyBar();
    // The search request pending for this creature (deleted by it, or abandoned to the queue).
    CPathSearchRequest* m_pPathRequest = nullptr;
    // The pixel centre of the cell walked to.
    CPosition m_ptStepTarget{0, 0};
    int32_t m_bShortPath = 0;
    int32_t m_bPathFailed = 0;
    int16_t m_nPendingMainMoves = 0;
    int16_t m_nPendingBackMoves = 0;
    int32_t m_nPortraitValue = 0;
    // The path-less movement's start angle (its tick count is m_glideSteps).
    double m_glideAngle = 0.0;
    // Set by a group order: the first path found goes to the selected group, with the value.
    int32_t m_bGroupMove = 0;
    int32_t m_nGroupMoveValue = 0;
    CPosition m_ptGroupOrder{-1, -1};
    // The walking sound is chosen for the terrain under the creature at the next step.
    int32_t m_bWalkSoundPending = 0;
    // The mixer channel of each of the six sound objects.
    uint8_t m_soundChannels[6] = {};

    // ---- drawing in the world ----
    void Render(CGameArea* area, CDisplayMode* surface) override;
    void RenderOffscreenArrow(CGameArea* area, CDisplayMode* surface);
    // The locator arrow of a party member outside the visible view, by "Locator Feedback Level",
    // in screen coordinates clear of the sidebar buttons and the quick-loot bar.
    void RenderClampedOverlay(CGameArea* area, CDisplayMode* surface);
    bool IsLocatorShown(CGameArea* area);
    // The arrow cell's sequence and world point for a creature off the visible view (less the
    // sidebars, or the bottom bar); false when it is inside or nothing can be drawn.
    bool GetArrowPlacement(CGameArea& area, bool bottomBar, int& sequence, CPosition& point);
    static void MoveArrowClearOfMenus(CPosition& screen);
    void RenderActionMarkers();
    void RenderMirrorImage(int index, const CRectangle& frame, const CPosition& centre, uint32_t flags, uint32_t tint,
                           int32_t seeThrough, CGameArea* area, CDisplayMode* surface);
    void RenderStateVisual(CDisplayMode* surface, CCellImage& cell, uint32_t flags, bool styleSwitch,
                           int32_t translucency, bool clip, int32_t seeThrough);
    void RenderHitOverlay(CDisplayMode* surface, bool clip, int32_t seeThrough);
    void RenderSelectionMarkers(CDisplayMode* surface);
    void RenderHealthBar(CDisplayMode* surface);
    void RenderAreaMapMarker(const CRectangle& rect, const CPosition& point);
    // The selection ellipse and the destination marker at the feedback level (1-6).
    void GetSelectionMarkerRule(int level, bool centred, bool& ellipse, bool& destination) const;
    // The lit health segments (1-5) and the bar's colour before any pulse.
    int32_t GetHealthSegments() const;
    uint32_t GetHealthBarColor(bool highlighted) const;
    // Highlighted under the cursor by the rule of the body draw.
    bool IsHighlighted() const;
    // The sight map answers for the creature's clamped position.
    bool IsPositionExplored(const CPosition& point) const;
    // The body's tint and flags for the light at the position, before dimming.
    void GetLightTint(CGameArea& area, uint32_t& flags, uint32_t& tint) const;
    static uint32_t InfravisionTint(uint32_t light, uint32_t reference, bool& glows);
    // The lines the path line and the action markers draw, in view coordinates.
    void GetPathLines(std::vector<SWideLineRequest>& out) const;
    void GetActionMarkerLines(std::vector<SWideLineRequest>& out) const;
    // The icons the markers show at a point of the view (beside it, or centred on it).
    struct SMarkerIcon {
        CResourceName m_name;
        int m_sequence = 0;
        int m_frame = 0;
        CPosition m_at;
        bool m_bCentred = false;
    };
    void GetActionMarkerIcons(std::vector<SMarkerIcon>& out) const;
    CCellImage m_slotCell;
    // The arrow's sequence (0 right, counter-clockwise to 7 bottom right) for a body rectangle
    // outside the visible rectangle; -1 when it lies inside.
    static int GetOffscreenArrowSequence(const CRectangle& visible, const CRectangle& body);
    bool IsHealthBarShown() const;
    // The one-segment pulse: every channel raised by up to 200 with the clock.
    static uint32_t PulseHealthColor(uint32_t color, uint32_t milliseconds);
    int32_t m_nLastArrowSequence = -1;
    int32_t m_bLastEllipseDrawn = 0;
    int32_t m_bLastDestinationDrawn = 0;
    int32_t m_nLastHealthSegments = 0;
    uint32_t m_nLastHealthColor = 0;
    uint32_t m_bAreaLight = 1;
    uint8_t m_bBlur = 0;
    uint8_t m_bInvisibleShimmer = 0;
    uint8_t m_bSanctuaryVisual = 0;
    uint8_t m_bEntangleVisual = 0;
    uint8_t m_bMinorGlobeVisual = 0;
    uint8_t m_bShieldVisual = 0;
    uint8_t m_bGreaseVisual = 0;
    uint8_t m_bWebVisual = 0;
    // The on/off byte of the overlay a CMessageSpriteStateChange kind switches (1 entangle, 4
    // sanctuary, 5 minor globe, 6 shield, 7 web, 8 grease); null for the other kinds.
    uint8_t* OverlayVisualOfKind(int kind);
    int32_t m_nOffscreenArrowTicks = 0;
    // What the last render drew, for the area's markers and the tests: the body's flags, tint,
    // translucency and the draws it made (bodies and copies).
    uint32_t m_nLastRenderFlags = 0;
    uint32_t m_nLastRenderTint = 0;
    int32_t m_nLastTranslucency = 0;
    int32_t m_nLastBodyDraws = 0;

    // ---- the per-tick adjustments (game_sprite_tick_adjustments.cpp) ----
    // Allegiance of party members, hub gathering, the held item and the one-time grants.
    void UpdateAllegianceAndGrants();
    void UpdateDreamScript();
    void CheckModeRemoval();
    void UpdateSeparateSides();
    void UpdateLinkedCreature();
    void UpdateMoveScaleForMode();
    void ApplySpeedFighting();
    void UpdateContingencies();
    // The fine step toward the step target for the move scale: 1024 per pixel, y by 4 / 3.
    void RecomputeFineStep(int32_t scale);
    // The game modes the adjustments name by number.
    static constexpr int32_t kModeGameOver = 65902;
    int32_t m_bOneTimeSetupDone = 0;
    int32_t m_bRemovedFromPlay = 0;
    int32_t m_nSavedMoveScale = 0;
    int32_t m_bMoveScaleSaved = 0;
    CPosition m_fineStep{0, 0};
    CPosition m_stepTarget{-1, -1};
    int32_t m_nContingencyDelay = 0;
    // Shown on the linked creature: its link state went out to the other players.
    uint8_t m_bStateShown = 0;
    // Morale: false when the creature breaks (its break value reaches its morale); the stored
    // morale drifts back to 10 by the recovery time.
    bool CheckMorale();
    // ---- morale, involuntary behaviour and happiness (game_sprite_morale.cpp) ----
    // Panics once per break; every call is counted, for the harness that watches the step.
    void StartPanic();
    uint32_t m_nPanicRequests = 0;
    void EndPanic();
    // 1 when the involuntary behaviour took the creature this tick.
    int UpdateInvoluntaryActions();
    void UpdateLyingDown();
    void CheckHappiness();
    // A remark of the sound-set group for the world screen's reaction list; with walk, refused
    // when the creature has one queued or a coin flip per queued remark says so.
    void QueueRemark(int group, int32_t delay, bool walk, int16_t trigger);
    // Replaces whatever the creature does by the action: queue cleared, path dropped, interrupt.
    void ForceAction(const CScriptAction& action);
    // Set while involuntary behaviour forces the creature's actions.
    int32_t m_bInvoluntaryControl = 0;
    // Set by the happiness message with the value it replaced.
    int16_t m_nPreviousHappiness = 0;
    uint8_t m_bHappinessChanged = 0;
    void UpdateSightRange() {}
    // ---- state checks (game_sprite_state_checks.cpp) ----
    void ResetStatesForCutscene();
    bool IsFreeForDialogue();
    int32_t m_bEnemyInSight = 0;
    int32_t m_bCutsceneStatesReset = 0;
    // Set when a reset cleared a statistic that holds the creature still: it settles afresh.
    int32_t m_bSettlePending = 0;
    void UpdateEnemyInSight();
    // Party members' fatigue by the hours since their last rest (one check in 2051 ticks, by
    // id): the fatigue effect, its luck, the fatigue notice and, from 7 on, the rest request.
    void UpdateFatigue();
    // The game's modes in which fatigue shows neither its icon's notice nor asks for rest.
    static bool IsFatigueQuietMode(int32_t mode);
    // The rest request comes with the rest screens; until then the requests are counted.
    void SendRestRequest() { ++m_nRestRequests; }
    uint32_t m_nRestRequests = 0;
    // The feedback queued on the creature while a store or rest screen showed, oldest first,
    // once the game has left those modes.
    void ShowQueuedFeedback();
    void UpdateAuraVisuals() {}
    // When this creature alone is selected, the action bar returns to its previous state: with
    // 255 unless it is picking a spell or ability (101-106, 111), else only from the given state.
    void RefreshActionBar(int state);
    // Placing the creature at a point of its area at once, on the nearest open cell (its corner
    // unless that is the asked one; statistic 75 skips the search map): path, footprint, sight,
    // walking sound and the other players kept in step. -2 without an area, else -1.
    int16_t JumpToPosition(int32_t x, int32_t y, int32_t sendUpdate, int32_t keepWalking, int32_t clearDisplacement);
    // Into a loaded area it is not in, at the centre of the nearest open cell, facing that way;
    // its script name goes into the area's name table.
    void EnterArea(CGameArea* area, const CPosition& point, int16_t facing);
    // A creature not travelling with the party's loading display into another area: by message
    // when its script name is registered, at once, or through the game's transfer queues. -1,
    // or -2 without an area when it may not arrive from nowhere.
    int16_t MoveToArea(const CTextString& area, const CPosition& point, int32_t facing, int16_t delay = 0,
                       int32_t arriveOnly = 0, CPosition from = CPosition{-1, -1});
    // The modal state (0 none, 1-5) kept with the saved fields: leaving and entering it are
    // reported, and with refresh the action bar is refilled when the creature is the first
    // selected.
    void SetModalState(uint8_t state, int32_t refresh);

    // ---- fields of the per-tick step ----
    // The second order countdown, counted with m_nOrderCountdown.
    int16_t m_nSecondOrderCountdown = 0;
    // Four countdowns of the step that later topics set.
    int32_t m_aUpkeepCountdowns[2] = {0, 0};
    int16_t m_nOrderFlagCountdown = 0;
    int32_t m_nRunningCountdown = 0;
    // Set: a dead creature has one script evaluation left.
    int32_t m_bEvaluateWhileDead = 1;
    // The object a held creature faces.
    int32_t m_nHoldObjectId = -1;
    // The player of the creature is in a store or resting.
    int32_t m_bInStore = 0;
    // A dead creature plays the twitch once; the countdown of its death.
    int32_t m_bDieSequencePending = 0;
    int32_t m_nDeathCountdown = 0;
    // Calls of the executor that found the empty action.
    int32_t m_nIdleTicks = 0;
    // Bits 0-2 set: the creature reacts to something and its scripts take the party member's way.
    uint8_t m_nReactionFlags = 0;

    // ---- values the creature's scripts set and test ----
    // 24: 0x401C and the 25 ids of creature-only state (game_sprite_status_triggers.cpp); every
    // other id goes to the scripted object's switch. 0x40E7 answers the flag word it reads.
    int32_t EvaluateStatusTrigger(const CScriptTrigger& trigger) override;
    // A ranged weapon the creature could change to and use now; a selected weapon that will not
    // leave the hand is identified and answers false.
    bool HasUsableRangedWeapon();
    // which: bit 1 the selected weapon's selected ability, bit 2 the first off-hand melee item
    // (not beside a weapon with item flag 0x2000). True when one of them gets through: the target
    // resists its damage type below 100, or no weapon protection of the target covers it.
    bool IsTargetVulnerableToWeapon(const CGameSprite& target, int32_t which) const;
    bool IsTargetNotProtectedFromWeapon(const CGameSprite& target, int32_t which) const;
    // The spell (resource type 1006) is in the known list of its book and level.
    bool KnowsSpell(const CResourceName& spell);
    // The script value (0x4039-0x403B) is the talk counter, m_talkCount.
    static constexpr int kScriptCounters = 22;
    int32_t m_scriptCounters[kScriptCounters] = {};
    // Ticks, set by action 182 with its companion value; compared by 0x406D-0x406F.
    int32_t m_nScriptTimer = 0;
    int32_t m_nScriptTimerData = 0;
    // The first parameter of the latest trigger event 204.
    int32_t m_nEventValue = 0;
    // A point the creature keeps (action 448); x <= 0 or y < 1 is none.
    CPosition m_storedPosition{-1, -1};
    int16_t m_storedFacing = 0;
    // Current hit points at the latest event 32, for the morale thresholds.
    int32_t m_nPreviousHitPoints = 0;
    // Actions 221 and 222 keep it within 1..5.
    int32_t m_nCounter221 = 0;
    uint8_t m_byte179 = 0;
    // Ticks of the present flight; kept between flights, reset when one ends and when made.
    int16_t m_nFleeTicks = 0;

    // ---- fields of the action lifecycle ----
    int32_t m_targetId = -1;
    // The action id every machine knows (for saving and the protected-action tests).
    int16_t m_nReportedActionId = 0;
    // The creature's next AI update clears every action.
    int32_t m_bClearActionsDeferred = 0;
    // The per-action scratch state of the handlers, reset by SetCurrentAction: walking ...
    CPosition m_lastPathTarget{-1, -1};
    int16_t m_nPathThrottle = 0;
    int32_t m_bPathRequested = 0;
    // ... the attack round and swing (the round tick runs on across actions) ...
    int16_t m_nAttackRoundTick = -2;
    uint8_t m_bSwingNow = 0;
    int32_t m_bOffhandSwing = 0;
    int32_t m_bInAttackRound = 0;
    int16_t m_nApproachFailures = 0;
    int32_t m_nNoAreaTicks = 0;
    std::unique_ptr<CMissile> m_pReadyMissile;
    // ... casting and item use (the casting tick runs on across actions) ...
    int16_t m_nCastingTick = -1;
    int32_t m_bCastingStarted = 0;
    int32_t m_bCastingAuraShown = 0;
    int32_t m_bSpellDisrupted = 0;
    std::unique_ptr<CSpellFileRef> m_pCastingSpell;
    std::unique_ptr<CMissile> m_pSpellMissile;
    CItemInstance* m_pUsedItem = nullptr;
    int16_t m_nUsedItemSlot = -1;
    int16_t m_nUsedAbility = 0;
    int32_t m_bUseInRange = 0;
    // ... the dialogue (its state: 0 idle, 1 waiting for the host, 2 accepted, 3 refused; and the
    // two wait fields that events clear) ...
    static constexpr int32_t kDialogueIdle = 0;
    static constexpr int32_t kDialogueWaiting = 1;
    static constexpr int32_t kDialogueAccepted = 2;
    static constexpr int32_t kDialogueRefused = 3;
    int32_t m_nDialogueState = kDialogueIdle;
    int32_t m_nDialogueWait[2] = {0, 0};
    // Ticks an approach to talk has not moved the creature, and where it stood.
    int16_t m_nTalkApproachStalls = 0;
    CPosition m_ptTalkApproachLast{-1, -1};
    // ... and the two values the attack's feedback keeps between its ticks.
    int32_t m_aFeedbackPair[2] = {0, 0};

    // ---- the attack: to-hit and damage rolls, the attack action and the swing
    // (game_sprite_to_hit.cpp, game_sprite_damage_roll.cpp, game_sprite_attack.cpp) ----
    // One strike's d20 against the target with every modifier; critical is set to 1 for a
    // critical hit the target does not resist. offhand is the swing's off-hand flag.
    bool RollToHit(CGameSprite* target, CItemInstance* weapon, int abilityIndex, int& critical, int offhand);
    // The damage effect (opcode 12) of a hit, owned by the caller; never null.
    CActiveEffect* RollDamage(CItemInstance* weapon, CItemInstance* launcher, int abilityIndex, int critical,
                              const CObjectSpecifier& targetSpecifier, int16_t targetFacing,
                              int16_t directionToTarget, CGameSprite* target, int offhand);
    // Handler of actions 3, 98, 105, 400 and 401.
    int16_t AttackAction(CGameSprite* target);
    // One tick of the round while in reach: 1 idle, over or burrowed; 0 a strike step; -2 the
    // target is burrowed or the ability is a launcher's.
    int16_t Swing(CGameSprite* target);
    void PlayWeaponSwingSound(CItemInstance* weapon, CItemInstance* launcher);
    // The area's battle song at an attack, as the option that limits it allows.
    void PlayBattleMusic(const CGameSprite& target);
    // The sound set's battle cry to itself, as the battle-cry option allows.
    void SendBattleCry();
    // The ability reaches the target (its range and the launcher's, both sizes, one cell more
    // inside a round) and the creature sees it.
    bool IsInAttackReach(const CItemAbility& ability, const CGameSprite& target);
    bool IsImmuneToCriticalHits();
    // Every critical spell of the kind (0 hit, 1 miss) whose keys fit is cast at other.
    void CastHitSpells(CGameSprite* other, int offhand, int32_t itemType, int32_t abilityType, int kind);
    // Sees invisible creatures: statistic 81 of the first block.
    virtual bool CanSeeInvisible() const;

    // ---- weapon bonuses folded into the derived block (game_sprite_weapon_bonuses.cpp) ----
    // The bonuses of the current weapons, the fighting style and the attacks per round, with
    // their breakdown lines in the four texts below.
    void ApplyWeaponStyleBonuses();
    // One hand's to-hit (84 or 85), damage (86 or 87) and attack-count changes, and its lines.
    void BuildAttackBonusText(const CItemInstance* item, bool offHand);
    // Statistic 8 of a slowed creature, unless an effect fixes the attacks per round.
    void HalveAttacksWhenSlowed();
    // The fighting style (111-114) the selected weapons fight in, 0 for none; its bonuses as text
    // lines, and how many of them are not 0.
    int GetWeaponStyle() const;
    CTextString BuildWeaponStyleText(int style, int value) const;
    int32_t GetWeaponStyleBonusCount() const;
    int32_t GetMaxWeaponDamage(bool offHand);
    int32_t GetMinWeaponDamage(bool offHand);
    // The dice of the first damage effect (opcode 12) among the ability's first count effects,
    // searched from the last; its first parameter goes onto bonus.
    bool FindDamageEffectDice(const CItemInstance& item, int ability, int count, int32_t& bonus, int32_t& diceCount,
                              int32_t& diceSize) const;
    // The THAC0 the record sheet shows for the selected weapon; 0 without one.
    int32_t GetDisplayThac0();
    // The equipped effect of opcode 1 with parameter 2 = 3 that fixes the attacks per round.
    const CActiveEffect* FindFixedAttacksEffect() const;
    // ---- condition checks and small queries (game_sprite_condition_checks.cpp) ----
    // The sequence, frame and colours the stored state word demands: lying dead, asleep on its
    // last frame, petrified or frozen in their colours.
    void ApplyStoredStateSequence();
    static constexpr int16_t kSequenceLyingDead = 9;
    static constexpr int16_t kSequenceAsleep = 16;
    static constexpr int kMaxFrameSteps = 256;
    // A death effect (opcode 13, parameter 2 = 4) from the source, through AddEffect.
    void AddDeathEffect(int32_t sourceId);
    // Engine mode 3: the sight range follows the protagonist's level value.
    void UpdateSightRangeForMode();
    // The old range back; a party member's sight circle is redrawn with the new one at once.
    uint8_t SetSightRangeFactor(uint8_t factor);
    // A paladin or ranger whose reputation (0xFFFF: its own) dropped below 70 falls from grace.
    void CheckFallenStatus(int32_t reputation);
    // Character creation marks the chosen memorized spells castable.
    void MarkInnateSpellsCastable();
    void MarkWizardSpellsCastable();
    void MarkPriestSpellsCastable();
    // The portrait's selection colour by allegiance and selection (red in the low byte), pulsing
    // over 20 frames while the portrait is picked.
    uint32_t GetPortraitSelectionColor() const;
    static constexpr uint32_t kDefaultSelectionColor = 0x8000;
    // Another player's colours for a creature of this machine.
    uint8_t m_bAlternateSelectionColor = 0;
    // The light at the creature as a signed percentage around the area's middle brightness.
    int32_t GetLightLevel() const;
    // The area tints what it shows with the display's global tint.
    static bool AreaTakesGlobalTint(const CGameArea& area);
    bool IsDetectedByInfravision() const;
    int32_t GetPaladinDoubleLevel() const;
    uint8_t GetBloodColorByte() const;
    static constexpr uint32_t kKitBitsMask = 0x3FC0;
    static constexpr uint32_t kKitBit31 = 0x80000000u;
    static constexpr int kClassChampion = 6;
    bool HasKitBits() const;
    bool KitMatchesKind(int32_t kind) const;
    int32_t GetBackstabMultiplier() const;
    int32_t GetTurnUndeadLevel() const;
    bool IsScriptIdle() const;
    // Breakdown lines, one per line ("\n" between them).
    CTextString m_thac0TextOffHand;
    CTextString m_thac0TextMain;
    CTextString m_damageTextOffHand;
    CTextString m_damageTextMain;
    int16_t m_nAttackSpeed = 0;
    int32_t m_nHalfAttackCount = 0;
    int16_t m_nLastAttackAction = 0;
    // The breakdown lines of the last rolls (also sent when the roll display is on).
    CTextString m_lastToHitBreakdown;
    CTextString m_lastDamageBreakdown;
    // The executor's handler: the resolved target as a creature.
    int16_t AttackTargetAction(CGameEntity* target);
    // The sequence by message, and at once for the rest of this tick's swing.
    void PlayAttackSequence(int16_t sequence);
    // The melee hit's further effects: the hit-effect list, the ability's effects and retaliation.
    void DeliverHitEffects(CGameSprite* target, CItemInstance* weapon, int slot, int abilityIndex,
                           const CItemAbility& ability);
    // The ability effect by its target type (ownership taken: sent, or copied and deleted).
    void DeliverByTargetType(CActiveEffect* effect, CGameSprite* target);
    void PlaySwing(const CResourceName& sound, int channel);
    void PlaySoundSetSwing();
    // What the round did last, for the message log and the tests: the phase code, the strikes
    // rolled, the swing sound and its channel.
    uint8_t m_nLastPhaseCode = 0;
    int32_t m_nStrikes = 0;
    CResourceName m_lastSwingSound;
    int32_t m_nLastSwingChannel = -1;
    CSoundSample m_swingSound;
    // ---- the ranged strike, spent charges and the attack's interruptions
    // (game_sprite_ranged_strike.cpp, game_sprite_item_charge.cpp) ----
    // Code 9 of a ranged round: rolls, loads the ready projectile and fires it.
    void StrikeRanged(CGameSprite* target, CItemInstance* weapon, CItemInstance* launcher, int abilityIndex,
                      const CItemAbility& ability, const CProtectionRecord& weaponValues, int offhand);
    // The ability's effects, then the launcher's, aimed at the target; those for the projectile's
    // target and for the attacker by way of it ride in the projectile, the rest go by target type.
    void AddAbilityEffectsToMissile(CMissile* missile, CItemInstance* item, int abilityIndex, CItemInstance* launcher,
                                    CGameSprite* target);
    // A target in a conversation or a protected action hears of the attack (attackers up to 30).
    void InterruptTargetByAttack(CGameSprite* target);
    // After a use lowered the slot's usage count: a spent item vanishes or is replaced; 1 when the
    // call handled a spent, missing or unusable ability, 0 while charges remain.
    int UseItemCharge(int slot, int abilityIndex);
    // New ammunition for a launcher whose ammunition is gone; -1.
    int RearmLauncher(CItemInstance* launcher, CResourceName name);
    // Once a game hour (its countdown kept in m_nItemExpiryCountdown): items whose hour has come
    // take their replacement or vanish, with trigger 9 naming what is left.
    void UpdateItemExpiry();
    int32_t m_nItemExpiryCountdown = 0;
    // The giver's droppable items of the slot kind (0 all, 1 the backpack, 2 all but the
    // backpack, 3 the weapon slots outside the off hand, 4 the quick items) come to this
    // creature: given by the host (or outside a session), taken out of the giver's slots.
    void TakeItemsFrom(CGameSprite& giver, int kind);
    // The slot of the launcher that the item ability of the slot needs, -1 none.
    int GetLauncherSlot(int slot, int abilityIndex) const;
    // "EFF_M02" where a single item was used up.
    void PlaySpentItemSound();
    static constexpr int kSpentItemChannel = 15;
    CSoundSample m_spentItemSound;
    // ---- casting checks, aura and the casting actions (game_sprite_caster_level.cpp,
    // game_sprite_cast_aura.cpp, game_sprite_casting.cpp) ----
    // The lowest level a caster of that kind (1 wizard, 2 priest) casts a spell of the level at.
    static int16_t GetMinimumCasterLevel(int spellLevel, int kind);
    // The spell's ability the caster level reaches: the last whose minimum level is at most the
    // level, the walk stopping at the first above it; -1 none.
    static int FindSpellAbility(const CSpellFileRef& spell, int casterLevel);
    // 1 when the point lies within the range (in search-map cells, 65535 unlimited) of the ability
    // the caster level chooses.
    int IsPointInSpellRange(const CSpellFileRef& spell, const CPosition& point);
    // 1 when the creature may cast the spell now: not silenced (unless the spell allows it), its
    // type not forbidden, a castable memorised copy.
    int CanCastSpell(const CResourceName& spell);
    // The memorised list a spell of that type and level is cast from.
    CPointerList& GetMemorizedListForSpell(uint16_t type, int level);
    // The casting voice and sound, the school's aura as an effect and the spell's casting effects.
    void ShowCastingAura(const CSpellFileRef* spell, const CSpellAbility* ability, const CPosition& point,
                         CGameEntity* target);
    // The spell's completion sound at its release.
    void PlayCastingSound(const CSpellFileRef* spell, const CSpellAbility* ability);
    // Actions 31 and 191 (at an object) and 95 and 192 (at the action's point), engine mode 3.
    int16_t CastSpellAction(CGameEntity* target);
    int16_t CastSpellAtPointAction(CGameEntity* target);
    // The spell's fizzle at the creature, for a miscast spell or item.
    void PlayFizzle();
    // ---- item use (game_sprite_item_use.cpp) ----
    // Actions 34 (at an object) and 97 (at the action's point).
    int16_t UseItemAction(CGameEntity* target);
    int16_t UseItemAtPointAction(CGameEntity* target);
    // One tick of either use.
    int16_t UseItemStep(CGameEntity* target, bool atPoint);
    // The action's item (its name, else its slot, with the second name when checkSecondName) with
    // the action's ability; its slot and ability kept. Null when there is none.
    CItemInstance* FindUsedItem(bool checkSecondName);
    // The ability's effects delivered by their target kinds, those for the projectile launched
    // with it from the creature at the object (null: the point). Nothing is spent.
    void ReleaseItemAbility(CItemInstance& item, int abilityIndex, CGameEntity* target, const CPosition& point);
    // Further targets of a multi-target use, served after the first and emptied.
    std::vector<int32_t> m_extraTargets;
    // ---- the action bar's buttons (game_sprite_buttons.cpp; the stored ones in
    // game_sprite_casting.cpp) ----
    // Copies a record into weapon button index (its low byte), ignored beyond their count.
    void SetUsableAbilityAt(int index, const CUsableAbility& record);
    // For a global creature or a familiar: the stored buttons that invoke exactly the reference
    // change their count by delta (held at 0). The first matching weapon and item button is reset
    // below 1 or with clear; every matching spell button is reset with clear, or below 1 with
    // clearSpellsAtZero.
    void AdjustQuickButtonCount(const CUsableAbilityRef& ability, int delta, int clear, int clearSpellsAtZero);
    // The buttons of a kind: 2 memorized spells (priest first, their number in m_nExtra), 3 item
    // abilities, 4 innate abilities; any other kind none. stopAtFirst: at most one record.
    std::unique_ptr<CUsableAbilityList> GetButtonList(int kind, bool stopAtFirst);
    // The buttons of the slot's item for an ability location (1 weapon, 3 item); ability -1 all.
    // A launcher gives one button per fitting ammunition; an empty slot at location 1 the fists'.
    std::unique_ptr<CUsableAbilityList> GetItemAbilityList(int slot, int location, int ability);
    // The record of weapon button n: the override weapon's, else the stored one, else filled
    // (and stored) from the n-th weapon slot or the fists.
    void GetWeaponSlotAbility(int n, CUsableAbility& out);
    // The button of a memorized spell with its ready copies; untouched for an empty name or a
    // spell without an ability for the caster level.
    void FillSpellButton(const CResourceName& spell, CUsableAbility& out);
    // The button of one item ability; answers the ability's type (0 when nothing was filled).
    int FillItemButton(int slot, int ability, CUsableAbility& out);
    // "NOICON" on the fists, or the saved selected weapon's ability when it still stands.
    void FillDefaultWeaponButton(CUsableAbility& out);
    // Copies of the choice buttons an effect left; empty without any.
    std::unique_ptr<CUsableAbilityList> CopyChoiceButtons() const;
    // Item button index takes its item's current name.
    void UpdateQuickItemButton(int index);
    // After the item in an inventory slot changed: the quick weapon or quick item bound to it.
    void RefreshQuickSlotButton(int slot);
    // Attack modes 0 and 8 follow the selected weapon's ability: 8 ranged, 0 otherwise, 7 with
    // none (engine mode 3: 0 with one, 7 without).
    void NormalizeAttackMode(uint8_t& mode);
    // ---- the action bar's use of the quick buttons (game_sprite_quick_use.cpp) ----
    // Waits for the player to pick the target m_currentButton wants: 1 when the game now waits
    // (or the target type is unknown), 0 when the ability needs none.
    int BeginButtonTargeting();
    // Quick weapon n becomes the selected weapon; the one already selected starts attack targeting.
    void UseQuickWeapon(int n);
    // A spell or ability record (UseButton) or an item ability record (UseItemButton) becomes the
    // current button and its targeting begins; noAction set: nothing is queued for no target.
    void UseButton(const CUsableAbility& record, uint8_t noAction);
    void UseItemButton(const CUsableAbility& record, uint8_t noAction);
    // Quick spell n (0-2) and quick item n (0-4) used as their records.
    void UseQuickSpell(int n, uint8_t noAction);
    void UseQuickItem(int n, uint8_t noAction);
    // The spell of the last spell button: 1000, 2000 or 3000 by the name's third letter, plus the
    // number its fifth to seventh letters start with.
    int32_t m_nUsedSpellId = 0;
    // Kept by the projectile overrides of engine mode 3; a spell button starts it again.
    int32_t m_nOverrideProjectileState = 0;
    // An order queued straight from a button: no target remembered, the wait before the creature
    // may be given another, and the order's state.
    int32_t m_nDirectOrderTarget = 0;
    int32_t m_nDirectOrderTicks = 0;
    int32_t m_nDirectOrderState = 0;
    void SetDirectOrderState() {
        m_nDirectOrderTarget = -1;
        m_nDirectOrderTicks = 75;
        m_nDirectOrderState = 1;
    }
    // Positive while hiding again is not allowed; the bar's stealth button is disabled meanwhile.
    int32_t m_nStealthCountdown = 0;
    // The buttons an effect offers the action bar; null when none.
    std::unique_ptr<CUsableAbilityList> m_pChoiceButtons;
    // The creature's current action-button record; the cast at an object empties its name.
    CUsableAbilityRef m_currentButton;
    // The casting time of the ability being cast, written by every cast (the creature's own and
    // the scripts') and read by the casting animation.
    uint16_t m_nCastingTime = 0;

    // ---- the walking step, placement, time passing and the creature's queries ----
    // One tick of the walk: the pending request's result, then the move along the path.
    void WalkStep();
    void GlideStep();
    void StepTurn();
    // The walk sound of sound object 0 for the terrain under the creature; the footstep count
    // and channel start again.
    void ResetWalkSound();
    // The footstep of this tick on the two alternating walk channels.
    void PlayFootsteps();
    // The glide centre becomes the point one move step behind the facing.
    void SetStepBackPoint();
    // Standing creatures in the way of the footprint at the needed cell are moved aside; true
    // when every needed cell is then free.
    bool PushAsideBlockers(const CPosition& fromCell, const CPosition& toCell);
    // The footprint of that kind, once, when onlyIfCleared is 0 or it had been cleared.
    void SetSearchMapFootprint(int32_t size, int32_t kind, bool onlyIfCleared);
    // Volume 0-99 of a sound at the creature for the listener of the sound mixer.
    int32_t GetListenerVolume() const;
    // Whether the walk and turn sounds may play now.
    bool MayPlayWalkSounds() const;
    bool AddToArea(CGameArea* area, const CPosition& point, int32_t height, uint8_t layer) override;
    // The layer a new creature is placed on: a dead one whose animation can lie down on 1, any
    // other on its animation's.
    uint8_t GetPlacementLayer() const;
    // Another player's placement, already listed on its side: area, point, height, layer, the list
    // node and the ready flag taken as they come, then the rest of the placement as AddToArea does.
    void PlaceFromRemoteData(CGameArea* area, int32_t x, int32_t y, int32_t height, uint8_t layer,
                             CPointerList::Position node, uint8_t ready);
    // What follows the listing of a placement: the fixed-point position, the sight check, the
    // footprint by layer, the sounds, the bookkeeping, the other players told, a refresh asked.
    void FinishPlacement(CGameArea& area, uint8_t layer);
    uint8_t m_bPlacementReady = 0;
    bool PassTime(int32_t ticks) override;
    bool IsOver(const CPosition& point) override;
    // The world rectangle the body's frame is drawn in now; false without an animation or frame.
    bool GetDrawnBodyRect(CRectangle& out);
    bool IntersectsRect(const CRectangle& rect) override;
    void GetDestination(CPosition& out) const override;
    int32_t GetLinkedObjectId() const override { return m_linkedObjectId; }
    // With full, the lines of GetDebugDumpLines go to the world screen's message box.
    void DebugDump(const CTextString& header, bool full) override;
    std::vector<std::string> GetDebugDumpLines(const CTextString& header);
    int32_t GetDefaultVisualRange() const override { return int32_t(m_visualRangeFactor) * 32; }
    int32_t GetVisualRange() const override;
    const uint8_t* GetSightTerrainTable() const override { return m_sightTerrain; }
    // 46: the searches find creatures in state 0x10 only for an unselectable creature (and while
    // the interface is hidden); other objects always find them.
    int GetSearchFlag() const override { return IsUnselectable() ? 1 : 0; }
    const uint8_t* GetTerrainTable() const override { return m_walkTerrain; }
    void OnHostileEvent(int32_t kind) override;
    bool IsHoverObject() const;
    CTextString GetHoverText(int32_t& strRef);
    // The engine string of an auto-pause kind.
    static int32_t GetHostileEventString(int32_t kind);
    // The expected healing of the ready spells for a party rest: innate abilities each with their
    // own, then per wizard and priest level the first known healing spell once for every spell
    // memorized at that level.
    int32_t EvaluateRestSpells(int32_t value);
    // Queues effect 215 (a visual on the target) naming the resource for the creature itself.
    void PlayVisualEffectOnSelf(const CResourceName& name);
    // The velocity (1/1024 pixel a tick, y in square units) and the position in 1/1024 pixel
    // (y in square units); the cell walked to is m_ptStepTarget.
    int32_t m_velocity[2] = {0, 0};
    int32_t m_fixedPos[2] = {0, 0};
    int32_t m_viewerPos[2] = {-1, -1};

    // ---- what trigger regions remember of the creature (game_sprite_door_actions.cpp) ----
    // Where it entered a region and a trap region last, the region it entered last, and the
    // travel region it was ordered to use; -1 none.
    CPosition m_ptRegionEntry{-1, -1};
    CPosition m_ptTrapEntry{-1, -1};
    int32_t m_nLastRegionId = -1;
    int32_t m_nTravelRegionId = -1;
    // ---- item searches (game_sprite_item_searches.cpp) ----
    // The slot of the n-th further item of the name (n 0 or less: the first), in slot order;
    // skipBackpack leaves out groups 12 and 13, skipQuickWeapons the weapon slots (group 14) but
    // the selected one. -1 none.
    int FindItemSlotByResRef(const CResourceName& name, int n, bool skipBackpack, bool skipQuickWeapons) const;
    // A copy of the first item of the name inside a bag (bags in slot order), null when none;
    // nothing is taken out.
    std::unique_ptr<CItemInstance> FindItemInBags(const CResourceName& name) const;
    // Locates, takes nothing: over the bags in slot order, the slot of the bag at which the
    // number of items of the name reaches max(count, 1); -1 when the bags hold fewer.
    int RemoveItemFromBags(const CResourceName& name, int count, bool identifiedOnly);
    // Takes up to count items of the name out of the bag in the slot (every bag for -1): the
    // number taken out.
    int RemoveItemsFromBagSlot(const CResourceName& name, int count, int bagSlot);
    // Into the store of the bag in the slot (-1: the first bag that takes it); false when none did.
    bool AddItemToBags(const CItemInstance& item, int bagSlot);
    // The game replaces the old item by the new one in the bag's store; false when the slot
    // holds no bag or the bag no such item.
    bool ReplaceItemInBag(const CResourceName& oldName, const CResourceName& newName, int bagSlot);
    // The first of the bags holding the item has amount charges of usage index taken there
    // (at least 1 left); false when no bag held it.
    bool ConsumeItemChargesInBags(const CResourceName& name, int amount, int usageIndex);
    // Whether the bag in the slot (any bag for -1) holds an item of the name.
    bool HasItemInBags(const CResourceName& name, int slot) const;
    // Whether some bag holds the item, tested against the identified flag when checkIdentified.
    bool BagsContainItem(const CResourceName& name, bool checkIdentified, bool identified) const;
    // The slot of the usable item, with a first charge left, that ITEMSPEC lists first among its
    // rows marked to identify; -1 none.
    int FindIdentifyItemSlot() const;
    // Whether a weapon slot (group 14) holds an item of the type.
    bool HasQuickWeaponOfType(int itemType) const;
    // The backpack's slots (group 12) and how many of them hold an item.
    void CountUsedInventorySlots(int& used, int& total) const;
    // The weight the creature carries unhindered: STRMOD's fourth column at its strength plus
    // STRMODEX's at its exceptional strength, a row outside either reading the table's default.
    int32_t GetMaxEncumbrance() const;
    // A slot holds an item of the type; equipped only: the backpack left out, and the weapon groups
    // (9, 13, 14) counted at the selected weapon slot alone.
    bool HasItemOfCategory(int itemType, bool equippedOnly) const;
    // A slot holds an item whose header flags have every bit of the mask; skipFlagged leaves out
    // items whose header flags have bit 0.
    bool HasItemWithFlags(uint32_t mask, bool skipFlagged) const;
    // The items of the name in the slots: a stackable item counts its stack (usage 0), any other
    // 1; the sum wraps in 16 bits.
    uint16_t CountItems(const CResourceName& name) const;
    // The items of the name inside the bags (item type 36) in the slots, each bag's store counted;
    // identifiedOnly counts only those that come out identified.
    uint32_t CountItemsInBags(const CResourceName& name, bool identifiedOnly = false) const;
    // ---- items that speak (game_sprite_conversable_item.cpp) ----
    // The first slot whose item may be talked to (header flag 0x800) and whose "itemDial" row
    // names the dialogue in its "FILE" column; -1 when none.
    int FindConversableItemSlot(const CResourceName& dialogue) const;
    static constexpr uint32_t kItemFlagConversable = 0x800;
    // Party order 142: opens or closes the door of the first parameter's id.
    int16_t OpenDoorAction(CGameEntity* target);
    int16_t OpenContainerAction(CGameEntity* target);
    // The recast that m_bRefreshSight asks for, then the flag cleared.
    void RefreshSightIfAsked();
    int32_t m_bViewerPlaced = 0;
    int32_t m_nBumpCount = 0;
    int32_t m_bWalkBackwards = 0;
    int32_t m_bWalkBackwardsAuto = 0;
    int32_t m_nWalkSoundTicks = 0;
    // The footsteps alternate between sound objects 0 and 1.
    int32_t m_nWalkChannel = 0;
    // The last placement: position and facing.
    CPosition m_lastPlacement{-1, -1};
    int16_t m_nLastPlacementFacing = 0;

    // ---- approach, weapon selection and proficiencies (game_sprite_approach.cpp,
    // game_sprite_weapons.cpp, game_sprite_proficiency.cpp) ----
    // Walks into reach of the object through throttled path requests: -2 failure, -1 arrived
    // (1 for action 180), otherwise 1 while walking (0 for action 208).
    int16_t MoveToObject(CGameEntity* target);
    // Walks to the point: -1 already in its cell, -2 failure, 1 walking.
    int16_t MoveToPoint(const CPosition& point);
    // Cuts the path back from its end by three times the distance (in cells, the larger of |dx|
    // and |dy|); answers the new end's corner point, also written to point. reached is set when
    // too few cells remain and the point was extrapolated instead.
    CPosition TrimPathEnd(CPosition& point, uint32_t* path, int32_t& count, int32_t distance, int32_t& reached) const;
    int32_t GetAudibleRange() const override;
    // Walks to the travel region leading to the area and goes through it once inside; -2 when no
    // region leads there.
    int16_t WalkToRegionArea(const CResourceName& areaName);
    // The handlers of 22, 180, 208, 386, 396, 397 and 149.
    int16_t MoveToObjectAction(CGameEntity* target);
    int16_t ComputeWeaponDamageRangesAction(CGameEntity* target);
    // Where the creature stood when an approach arrived.
    CPosition m_ptActionLastPoint{-1, -1};

    // The selected weapon slot and ability change, checking locks, launchers and ammunition; a
    // failure falls back to the fists (and a failing retry to the previous selection).
    bool SelectWeaponSlot(int slot, int ability, int checkLocked, int isRetry);
    // False (the item then identified) while the selected weapon cannot be unequipped.
    bool CanSwitchFromSelectedWeapon();
    // Selects the best melee weapon of the quick slots: -1 done, -2 not possible.
    int16_t ComputeWeaponDamageRanges();
    int16_t GetItemProficiencyLevel(const CItemInstance& item) const;
    // The fighting-style proficiency id (111-114) or -1, value its level.
    int32_t GetWeaponStyle(int32_t& value);
    // The resistance statistic of the creature for the ability's damage type; 0 without one.
    static int32_t GetResistanceForAbility(const CGameSprite* creature, const CItemAbility& ability);
    // With a launcher: whether it is of the type the ability's launcher kind wants. Without: kind
    // 0, or a fitting item in the quick weapon slots (crossbows also in the fist slots).
    bool HasLauncherFor(const CItemAbility& ability, const CItemInstance* launcher) const;
    // True when the selected weapon (or the launcher of its ability) is two-handed (flags 0x82),
    // or, unless itemType is a shield (12), its selected ability is ranged or a launcher.
    bool HasTwoHandedOrRangedWeapon(int itemType) const;

    // Proficiencies: the low three bits (and bits 3-5) of statistics 89-134, the older bytes of
    // the stored record for ids 0-7; changes only through opcode-233 effects of timing 9.
    int32_t GetProficiency(int32_t id) const;
    int32_t GetProficiencySecondary(int32_t id) const;
    void SetProficiency(int32_t id, int32_t value, int32_t applyNow);
    void SetProficiencySecondary(int32_t id, int32_t value, int32_t applyNow);
    void SwapProficiencyValues();
    // The two halves of a proficiency statistic merged into the first: the larger of both.
    void MergeProficiency(int32_t id);
    // The older ids 2, 5, 1, 0, 6, 4, 7, 3, then the weapon proficiencies.
    void MergeAllProficiencies();
    // Rebuilds the to-hit breakdown texts; they come with the attack rolls.
    void BuildToHitBreakdown() {}
    // How deep the fallbacks of one weapon selection have nested.
    int32_t m_nWeaponSelectionDepth = 0;
    // 1: opcode-233 effects of the timed list raise the reported proficiency.
    uint8_t m_bProficiencyBoost = 0;
    // 0 in engine mode 3; otherwise the kit value, or for a "KitList" kit its column 6.
    uint32_t GetKitUsabilityMask() const;
    // The kit value, or for a "KitList" kit its column 8 without bit 0x4000.
    uint32_t GetKitTableValue() const;

protected:
    // The scripted object's executor for the ids the creature does not handle; it does not hand
    // a 178 over again.
    virtual int16_t ExecuteBaseAction();

private:
    // Run mode, destination marker, the id rewrites of mode 3 and the first-tick resets.
    void RunActionPreSteps(const SSpriteActionEntry& entry);
    // The step while the game clock stands: markers, a pending order, the dialogue's step and
    // an instant action.
    void RunPausedStep();
    // The tick counter and the object clock, slowed and hasted as the state says.
    void AdvanceClocks();
    // The hold countdown keeps the creature standing this tick.
    bool IsHeldStill() const;
    bool IsDeadNow() const;
    // Stepping on would only repeat the empty action.
    bool IsIdleWithNothingQueued() const;
    bool TakesPartInDialogue() const;
    // IsInstantHere, and every action while the held world screen lets the creature act at once.
    bool IsInstantForRun(int16_t actionId) const;

    explicit CGameSprite(uint8_t objectType);
    // The values a new creature starts from before it has an id.
    void SetConstructionDefaults(int32_t facing);
    // Everything after the id: the creation values, the data, scripts, name and hit points.
    bool ConstructFromData(std::span<const uint8_t> data, int16_t areaCountFlag, uint32_t removalTime,
                           int16_t moveRestrictDistance, int16_t moveRestrictDistanceToObject, uint32_t activeHours,
                           int32_t startX, int32_t startY, int32_t facing, int loadScripts,
                           std::string_view resourceName);
    void ApplyConstitutionHitPoints();
    // Outside multiplayer and engine mode 2: a portrait that differs from the leader's only in
    // its last character takes the PORTRAIT table's replacement.
    void ReplacePortraitForLeader();
    // Releases the spell lists, memorization records and items.
    void ClearSpellsAndInventory(int flag);
    // Outside engine mode 3: colour 255 becomes 0, 200-254 a random entry of its column of the
    // random-colour table.
    void ConvertStoredColors();
    // An empty record for every priest and wizard level and the innate one.
    void CreateMemorizationRecords();
    // Five rolls 1-20, two 0-99 and two 0-19.
    void RollStoredDice();
    // The specifiers and script name from a file's identity bytes.
    void ApplyFileIdentity(const CCreatureFileHeader& header);

public:
    // ---- overlay animations ----
    // Adds the named VVC cell (else animation cell) to the creature's overlay container, made on
    // first use; the other machines are told when the creature is owned here.
    void AttachVisualEffect(const CResourceName& name);
    // The container's first cell of the name goes (kind 1 by VVC name, 2 by animation name).
    void RemoveAttachedVisualEffect(const CResourceName& name, uint8_t kind);
    // Mode 3's conjuring visuals of a long cast, by the frame the cast sequence shows.
    void PlayCastVisual(int32_t frame);
    // The id of the container of its overlay animations; -1 none.
    int32_t m_overlayObjectId = -1;

public:
    // ---- travel between areas (game_sprite_travel.cpp, game_sprite_region_travel.cpp) ----
    // To a point of another area with the loading display (a jump within its own): -1 done, 0
    // waiting for the host or the area, -2 error.
    int16_t TravelToArea(const CTextString& area, int32_t x, int32_t y, int16_t facing, const CTextString& loadingScreen,
                         int32_t noHandshake);
    // 110 and 350 (an entrance of the Entries table, in formation).
    int16_t TravelToAreaAction(CGameEntity* target);
    int16_t TravelToEntryAction(CGameEntity* target);
    // What the move-to-area message runs on the owning machine.
    void ChangeArea(const CTextString& area, const CPosition& point);
    // Through the region to its destination entrance, after the delay in frames.
    int16_t TravelThroughRegion(CGameTrigger* region, int16_t delay);
    // Through the region leading to the area, after a delay that stands for the walk there.
    int16_t TravelToRegionArea(const CResourceName& areaName);
    // 93: the party (or those sent to the region) to the region's destination entrance; a travel
    // region with the world-map flag opens the world map instead.
    int16_t LeaveAreaThroughRegion(CGameEntity* target);
    int16_t OpenWorldMapThroughRegion(const CGameTrigger& region);
    // 91: the world map opens when the party is gathered at the area's edge.
    int16_t OpenWorldMapAction(CGameEntity* target);
    // The travel region that leads to the area: the remembered one, else the nearest within 5,120
    // pixels (remembered then); null when none.
    CGameTrigger* FindRegionTo(const CResourceName& areaName);
    // Whether the entrance of the area resource (loaded or not) is known: its point and facing.
    static bool FindEntrance(const CResourceName& area, const CTextString& entrance, CPosition& point, int16_t& facing);
    // Set while an accepted transfer waits for its area; 1 once the creature left its old area.
    int32_t m_bTransferPending = 0;
    int32_t m_bTravelled = 0;
    // 0 while the creature is taken out of its area by a move, else 1.
    int32_t m_bLeavingArea = 1;
    // The area a message moved it to that is not loaded here.
    CResourceName m_pendingAreaName;
    // The position EnterArea placed it at.
    int32_t m_savedPos[2] = {-1, -1};
    // The travel region FindRegionTo found last.
    int32_t m_nRememberedRegionId = -1;

    // ---- thief work and modal states (game_sprite_door_actions.cpp, game_sprite_stealth.cpp,
    // game_sprite_modal_state.cpp) ----
    // 148: forces the lock of the target door or container by strength; a forced door opens.
    int16_t ForceOpenAction(CGameEntity* target);
    // 145: picks the lock of the target door or container.
    int16_t PickLockAction(CGameEntity* target);
    // 28: disarms the trap of the target door, container or region.
    int16_t RemoveTrapAction(CGameEntity* target);
    // 18 and 25.
    int16_t HideAction(CGameEntity* target);
    int16_t PickPocketAction(CGameEntity* target);
    // An invisible creature becomes visible (opcode 136 on itself).
    void DropInvisibility();
    // The party's experience for a lock (row 0) or trap (row 1), for allegiances of 15 or below.
    void AddThiefExperience(int row);
    // 1 when the undead target was turned, destroyed or controlled.
    int32_t TryTurnUndead(CGameSprite& target);
    // The round's work of the modal state, once per round staggered by id.
    void UpdateModalState();
    // The light value at the creature's position; 0 until the area's light map is read.
    int8_t GetLightValue() const { return 0; }
    // Rounds the modal update ran; stealth works every third.
    uint32_t m_nModalRounds = 0;
    // Set while the creature stays hidden between stealth rounds.
    int32_t m_bHidden = 0;
    // The three companions whose own items may not be stolen from them, by display name; the
    // installation names them (none by default).
    static inline CTextString s_companionNames[3];
    // ---- the small actions: following, wandering, sequences, sides and leaving ----
    // (game_sprite_follow_actions.cpp) 47: after the object the specifier finds, offset by the
    // action's point in cells; 215: into the formation slot of the first parameter behind it.
    int16_t FollowTargetAction(CGameEntity* target);
    int16_t FollowInFormationAction(CGameEntity* target);
    // 88: the walk, then the wait of the first parameter; 107: a walk by the point in cells.
    int16_t MoveToPointAndWaitAction(CGameEntity* target);
    int16_t MoveRelativeAction(CGameEntity* target);
    // 89: the stored path segments walked one after the other.
    int16_t MoveAlongPathAction(CGameEntity* target);
    // 94: one attack on the target, then this action again.
    int16_t AttackOneRoundAction(CGameEntity* target);
    // 448 keeps the position and facing; 449 and 460 walk (run) back to them and turn.
    int16_t StorePositionAction(CGameEntity* target);
    int16_t ReturnToStoredPositionAction(CGameEntity* target);
    // 100: a jump 128 to 1023 pixels away into one of five sectors around the facing, again and
    // again.
    int16_t RandomTeleportAction(CGameEntity* target);
    // A path to the aim on every eighth call (the throttle counts the others); false when no
    // request could be made.
    bool RequestThrottledPath(const CPosition& aim);
    int32_t m_nWaitAfterMove = 0;
    int32_t m_bWaitAfterMove = 0;
    // (game_sprite_random_walk.cpp) 85, 399, 410, 130: a walk to a random open point or a pause;
    // 200, 402, 411: a walk without pauses. Each puts a copy of itself behind the step.
    int16_t RandomWalkAction(CGameEntity* target);
    int16_t RandomWanderAction(CGameEntity* target);
    // A random point the creature can stand on, within the wander radius of its centre when one
    // is set; false when twenty passes found none to accept (out: the last candidate).
    bool ChooseRandomWalkPoint(CPosition& out);
    // (game_sprite_sequence_actions.cpp) the sequences, sounds, facings and colours.
    int16_t PlaySequenceAndWaitAction(CGameEntity* target);
    int16_t WaitForSequenceAction(CGameEntity* target);
    int16_t AnimationStateAction(CGameEntity* target);
    int16_t FaceTargetAction(CGameEntity* target);
    int16_t PlaySoundSetLineAction(CGameEntity* target);
    int16_t SetColorRangeAction(CGameEntity* target);
    int16_t PlayHitVisualOnTargetAction(CGameEntity* target);
    int16_t PlaySequenceUntilReadyAction(CGameEntity* target);
    int16_t HoldSequence4Action(CGameEntity* target);
    int16_t StopAndQueueFollowUpAction(CGameEntity* target);
    int16_t CosmeticAttackAction(CGameEntity* target);
    int16_t CopyAppearanceAction(CGameEntity* target);
    int32_t m_bTimedSequence = 0;
    uint32_t m_nTimedSequenceStart = 0;
    // (game_sprite_allegiance_actions.cpp) the sides, modal starts, alerts and the changing creature.
    int16_t BecomeEnemyAction(CGameEntity* target);
    int16_t BecomeAllyAction(CGameEntity* target);
    int16_t StartModalStateAction(CGameEntity* target);
    int16_t AlertNearbyAction(CGameEntity* target);
    int16_t Action124(CGameEntity* target);
    int16_t ChangeCreatureAction(CGameEntity* target);
    int16_t SetPartyAiScriptAction(CGameEntity* target);
    // (game_sprite_leave_area.cpp) 108, 176, 276, 277: out of view, then to the named area or out
    // of the game.
    int16_t LeaveAreaAction(CGameEntity* target);
    // The spells a level-up left to choose, per spell level index 0-9: the record's Level Up goes
    // on with the first level that has any.
    uint8_t m_aPendingSpellPicks[10] = {};
    // Cleared while the creature is held (stone among the holds): its per-tick step then only
    // refreshes it. Kept apart from the activity flags, so a held creature or a statue stays in
    // its area, drawn and found.
    int32_t m_bActiveMarker = 1;
};

// A screen row in 1/1024 square units (y x 4 / 3), rounded up so that it converts back.
int32_t FixedSquareY(int32_t y);

// The creature an object id names in the object-id table; null when the id is stale or names
// something else.
CGameSprite* FindCreatureById(int32_t id);
