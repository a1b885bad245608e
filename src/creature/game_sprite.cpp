/*
 * Builds creatures from creature data, tears them down, and answers basic questions about them,
 * such as their name, sound channel and empty slots. Create gives a new creature its object id,
 * then ConstructFromData fills it in a fixed order: stored statistics, the scripts they name, name
 * and sound texts, then the constitution bonus and the death test that depends on it.
 * ApplyAreaActorRecord comes afterwards, and its empty names leave the creature's own dialogue and
 * scripts standing. Script, portrait and hit point changes are written back to the stored
 * statistics, and a changed hit point maximum goes to the derived block too.
 */
#include "creature/game_sprite.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"
#include "core/types/random.h"
#include "effects/active_effect.h"
#include "game/object_id_table.h"
#include "game/progress/timer_world.h"
#include "game/vel_game.h"
#include "net/multiplayer_network.h"
#include "platform/engine_log.h"
#include "projectiles/missile.h"
#include "projectiles/missile_travel.h"
#include "creature/actions/sprite_action_services.h"
#include "creature/casting/creature_spells.h"
#include "resources/names/variable_hash.h"
#include "screens/world/screen_world.h"
#include "script/compiled_script.h"
#include "world/area_file/area_file.h"
#include "animation/creature_animation.h"
#include "rules/creature_stats.h"
#include "rules/item_instance.h"
#include "rules/rule_book.h"
#include "rules/table_values.h"
#include "rules/spell_file.h"

namespace {

// The rules' count of all slots, and never less than any slot a group names, so that every slot
// number the rules hand out has its place; without rules the fixed slot count.
int InventorySlotCount() {
    const CRuleBook* rules = sprite_actions::GameRuleBook();
    int32_t total = rules != nullptr ? rules->GetItemSlotCount(CRuleBook::kAllItemSlotGroups) : 0;
    if (total <= 0) return CGameSprite::kInventorySlots;
    // A group may name a slot beyond the rules' own count: with a total of 38 and a group listing
    // slot 39, the total becomes 40, so that slot 39 can be indexed.
    for (const auto& group : rules->m_itemSlotGroups)
        for (int32_t slot : group.slots) total = std::max(total, slot + 1);
    return int(total);
}

// Entry i names the animation of m_overlayCells[i] when a creature is built, so the order here
// must match the use of those cells.
constexpr const char* kOverlayNames[CGameSprite::kOverlayCells] = {"Sanctry", "SPEntaCI", "MinorGlb",
                                                                    "SpShield", "GreaseD", "WebEntD"};

// The stored-statistics field that keeps the name of a script slot's script; 0 for none.
CResourceName CCreatureBaseStats::*StoredScriptField(int slot) {
    switch (slot) {
    case CGameSprite::kScriptOverride: return &CCreatureBaseStats::m_resOverrideScript;
    case CGameSprite::kScriptClass: return &CCreatureBaseStats::m_resClassScript;
    case CGameSprite::kScriptRace: return &CCreatureBaseStats::m_resRaceScript;
    case CGameSprite::kScriptGeneral: return &CCreatureBaseStats::m_resGeneralScript;
    case CGameSprite::kScriptDefault: return &CCreatureBaseStats::m_resDefaultScript;
    // The specific slot ends here too; SetScript keeps that name in m_specificScript instead of
    // the stored statistics.
    default: return nullptr;
    }
}

// Cuts the text at its first zero byte, then trims one side only: leading spaces with left set,
// otherwise trailing spaces and tabs. " AB " becomes "AB " in the first case and " AB" in the
// second. A text of blanks alone gives an empty name, which the callers skip.
CResourceName TrimmedName(std::string_view text, bool left) {
    const size_t end = text.find('\0');
    if (end != std::string_view::npos) text = text.substr(0, end);
    if (left)
        while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    else
        while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return CResourceName(text);
}

}  // namespace

CGameSprite::CGameSprite(uint8_t objectType)
    : CGameScriptedObject(objectType),
      m_derivedStats(std::make_unique<CCreatureStats>()),
      m_tempStats(std::make_unique<CCreatureStats>()),
      m_bonusStats(std::make_unique<CCreatureStats>()),
      m_inventory(InventorySlotCount()),
      m_soundSetCache(std::make_unique<CSoundSetEntry[]>(kSoundSetSize)),
      m_statesCell(CResourceName("STATES")) {
    // The first slot of group 9 starts as the selected weapon slot. The count is tested before the
    // slot is asked for; without rules, or with an empty group, the inventory's own starting value
    // stays.
    if (const CRuleBook* rules = sprite_actions::GameRuleBook(); rules != nullptr && rules->GetItemSlotCount(9) > 0)
        m_inventory.m_selectedWeaponSlot = int16_t(rules->GetItemSlot(9, 0));
    std::copy(std::begin(kDefaultWalkTerrain), std::end(kDefaultWalkTerrain), m_walkTerrain);
    std::copy(std::begin(kDefaultSightTerrain), std::end(kDefaultSightTerrain), m_sightTerrain);
    // The third table starts from the sight costs, not the walking costs.
    std::copy(std::begin(kDefaultSightTerrain), std::end(kDefaultSightTerrain), m_terrain3);
}

CGameSprite::CGameSprite() : CGameSprite(kTypeCreature) {}

std::unique_ptr<CGameSprite> CGameSprite::CGameSpriteDefault() {
    // A plain new is needed here because the constructor taking an object type is private, out of
    // reach of std::make_unique.
    return std::unique_ptr<CGameSprite>(new CGameSprite(ObjectKind::kScripted));
}

CGameSprite::~CGameSprite() {
    CancelPathSearch();
    m_pathSteps.reset();
    m_localVariables.reset();
    // Both dialogues are members and die with this creature. A world conversation pointer at
    // either of them is turned to the world's own dialogue, or it would dangle.
    if (CScreenWorld* world = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineWorld() : nullptr;
        world != nullptr && (world->m_pConversation == &m_dialogue || world->m_pConversation == &m_dialogueReply))
        world->m_pConversation = &world->m_dialogue;
    m_soundSetCache.reset();
    ClearAttachedProjectiles();
    ClearSpellsAndInventory(0);
    m_animation.m_pAnimation.reset();
}

void CGameSprite::SetConstructionDefaults(int32_t facing) {
    // The mask wraps a facing into 0 to 15: 17 becomes 1 and -1 becomes 15.
    m_nFacing = m_nWantedFacing = int16_t(facing & 15);
    m_glideStep = 1.0;
    m_currentAction = CScriptAction();
    m_objectSpecifier = m_secondSpecifier = m_storedSpecifier = g_defaultEntitySpecifier;
    m_destinationMarker.UpdateStyleCount(0);
    RollStoredDice();
}

CGameSprite* CGameSprite::Create(std::span<const uint8_t> creatureData, int16_t areaCountFlag, uint32_t removalTime,
                                 int16_t moveRestrictDistance, int16_t moveRestrictDistanceToObject,
                                 uint32_t activeHours, int32_t startX, int32_t startY, int32_t facing, int loadScripts,
                                 std::string_view resourceName) {
    auto* creature = new CGameSprite(kTypeCreature);
    creature->SetConstructionDefaults(facing);
    int32_t id = -1;
    // The table owns the creature once Add succeeds. Before that a plain delete is enough;
    // afterwards it would leave the id naming a dead object, so a failed construction goes through
    // RemoveAndDelete.
    if (GetObjectIdTable().Add(id, creature) != CObjectIdTable::kDone) {
        delete creature;
        return nullptr;
    }
    if (!creature->ConstructFromData(creatureData, areaCountFlag, removalTime, moveRestrictDistance,
                                     moveRestrictDistanceToObject, activeHours, startX, startY, facing, loadScripts,
                                     resourceName)) {
        creature->RemoveAndDelete();
        return nullptr;
    }
    return creature;
}

// Answers false only when the creature data are refused. By then the hours, start point and
// overlay names are already set, so the caller must discard the object. The steps after the load,
// such as LoadScripts and GetName, read the stored statistics and would find only the blank record
// if moved ahead of it.
bool CGameSprite::ConstructFromData(std::span<const uint8_t> data, int16_t areaCountFlag, uint32_t removalTime,
                                    int16_t moveRestrictDistance, int16_t moveRestrictDistanceToObject,
                                    uint32_t activeHours, int32_t startX, int32_t startY, int32_t facing,
                                    int loadScripts, std::string_view resourceName) {
    CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    const uint32_t now = game != nullptr ? game->GetGameTime() : 0;

    m_bounceCount = 3;
    for (int i = 0; i < kOverlayCells; ++i) m_overlayCells[i].m_animation.SetName(CResourceName(kOverlayNames[i]));
    m_nAreaCountFlag = areaCountFlag;
    m_removalTime = removalTime;
    m_moveRestrictDistance = moveRestrictDistance;
    m_moveRestrictDistanceToObject = moveRestrictDistanceToObject;
    m_startPoint[0] = startX;
    m_startPoint[1] = startY;
    m_activeHours = activeHours;
    m_bActiveBySchedule = IsActiveAtTime(activeHours, now) ? 1 : 0;
    m_bActive = m_bActiveInArea = m_bActive3 = 1;
    m_storedStats = CCreatureBaseStats();
    CreateMemorizationRecords();
    m_creationTime = now;
    // Regeneration counts from the creature's making: from 0, the first refresh of a creature made
    // late in a game (a loaded party member, a stored area's creature) would heal it in full.
    m_nLastRegenTime = now;
    // No bonus counts as given yet, so ApplyConstitutionHitPoints further down adds the whole of
    // it.
    m_conHitPoints = 0;
    m_localVariables = std::make_unique<CVariableHash>(16);
    m_linkedObjectId = -1;
    m_visualRangeFactor = 14;

    if (!LoadFromCreatureData(data, facing, resourceName)) return false;
    if (loadScripts) LoadScripts();

    // Called for its side effect: it fills m_name from the string reference.
    GetName();
    LoadSoundSetTexts();
    for (CSoundSample& sound : m_sndTurn) sound.SetVariationA(15);
    m_sndVoice[0].SetVariationA(15);

    // Set when any of bits 12 to 15 of the stored id is set: 0x6000 gives 1, 0x0123 gives 0.
    m_bAnimates = (GetStoredAnimationId() & 0xF000) != 0 ? 1 : 0;
    m_bRefreshPending = 1;
    m_savedWeaponSlot = uint8_t(m_inventory.m_selectedWeaponSlot);
    m_savedWeaponAbility = uint8_t(m_inventory.m_selectedAbility);
    SetSequence(kSequencePause);
    ApplyStoredStateSequence();
    m_bLocal = IsOwnedLocally() ? 1 : 0;
    m_actionBarTimer = 0;
    SetStoredFlags(GetStoredFlags() & ~CreatureStored::kFlagTopBit);

    // Must come before the death test below, which looks at the hit points with the bonus in them.
    // Stored points of -2 with a bonus of 4 become 2, and the creature lives.
    ApplyConstitutionHitPoints();
    CCreatureStats& active = GetActiveStats();
    const int averageLevel = m_derivedStats->GetAverageLevel(m_objectSpecifier.GetClass());
    // The derived maximum is never left below one point per average level: a maximum of 3 at
    // average level 5 becomes 5. The stored maximum is not touched.
    if (m_derivedStats->m_nMaxHitPoints < averageLevel) m_derivedStats->m_nMaxHitPoints = int16_t(averageLevel);
    if (GetStoredHitPoints() <= 0 && (active.m_dwStateFlags & (kStateDead | kStateFrozen)) == 0) {
        // The dead bit goes into both the stored record and the derived block, so that IsDead,
        // which reads the stored flags, agrees with readers of the derived ones.
        SetStoredStateFlags(GetStoredStateFlags() | kStateDead);
        m_derivedStats->m_dwStateFlags |= kStateDead;
    }
    m_nPreviousHitPoints = GetStoredHitPoints();

    if (g_nEngineMode == 3) {
        const CResourceName large = m_storedStats.m_resLargePortrait;
        m_portraitCell.m_animation.SetName(large);
        if (large.IsSet()) {
            m_portraitCell.SetSequence(0);
            m_portraitCell.SetFrame(0);
            // For draws that are not negative, the hold lasts 0 to 60 ticks and the idle wait 300
            // to 900, so portraits built together need not move in step.
            m_nPortraitHoldTicks = EngineRand() % 61;
            m_nPortraitIdleTicks = 300 + EngineRand() % 601;
        }
    }
    ReplacePortraitForLeader();
    return true;
}

// Works with the difference between the bonus due now and the one already counted in
// m_conHitPoints, so it can be called again at any time. Going from 4 to 6 adds 2, and a second
// call with nothing changed adds 0. Without rules nothing changes, the counted bonus included.
void CGameSprite::ApplyConstitutionHitPoints() {
    const CRuleBook* rules = sprite_actions::GameRuleBook();
    if (rules == nullptr) return;
    CCreatureStats& active = GetActiveStats();
    const int32_t total = rules->GetConHitPointTotal(m_objectSpecifier, active, active.GetStat(41));
    const int32_t difference = total - m_conHitPoints;
    // The written data hold the hit points without the bonus (the writer took it off, a negative
    // one too): it comes back onto the current hit points whatever its sign, or a member of low
    // constitution would come back above its maximum and be cut to it, its wounds gone. A living
    // creature keeps at least one: the engine's own data never hold less than that, and the bonus
    // of hand-made data does not kill.
    const bool down = (active.m_dwStateFlags & (kStateDead | kStateFrozen)) != 0;
    if (difference > 0) {
        SetStoredHitPoints(down ? int16_t(0) : int16_t(std::min<int32_t>(GetStoredHitPoints() + difference, INT16_MAX)));
    } else if (difference < 0 && !down && GetStoredHitPoints() > 0) {
        // With 9 points and a difference of -12 the sum is -3, and the creature keeps 1.
        SetStoredHitPoints(int16_t(std::max<int32_t>(GetStoredHitPoints() + difference, 1)));
    }
    if (difference != 0) {
        // The maximum moves by the full difference in both blocks, also for a dead or frozen
        // creature, and without the floor that guards the current points.
        m_derivedStats->m_nMaxHitPoints = int16_t(m_derivedStats->m_nMaxHitPoints + difference);
        SetStoredMaxHitPoints(int16_t(GetStoredMaxHitPoints() + difference));
    }
    m_conHitPoints = total;
}

void CGameSprite::ReplacePortraitForLeader() {
    CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    if (game == nullptr || g_nEngineMode == 2 || g_pVastelHollin->GetNetwork().IsSessionActive()) return;
    const CGameSprite* leader = FindCreatureById(game->GetLeaderId());
    if (leader == nullptr) return;
    const CResourceName leaderPortrait = leader->m_storedStats.m_resLargePortrait;
    const std::string_view leaderName = leaderPortrait.View();
    const CResourceName own = m_storedStats.m_resLargePortrait;
    const std::string_view ownName = own.View();
    // An empty leader portrait compares nothing: without this an empty portrait of the creature
    // would take the table's default value.
    const int n = int(std::min<size_t>(leaderName.size(), 8)) - 1;
    // For a leader portrait "ABCDEL", n is 5: the creature's name must also have 6 characters and
    // share the first 5. The last character is not compared, so an identical name passes as well.
    if (n < 0 || n != int(ownName.size()) - 1 || leaderName.substr(0, size_t(n)) != ownName.substr(0, size_t(n))) return;
    const CTextString replacement =
        game->GetRuleBook().m_tabPortrait.GetAt(CTextString("REPLACEMENT"), CTextString(std::string(leaderName).c_str()));
    const CResourceName name(replacement);
    // The large and the small portrait both take the one replacement name.
    m_storedStats.m_resLargePortrait = name;
    m_storedStats.m_resSmallPortrait = name;
}

void CGameSprite::ClearSpellsAndInventory(int flag) {
    // Each pointer stands for a whole array of lists, one per level, so the known and the
    // memorized book of a class share one inner loop.
    for (CPointerList* lists : {m_knownPriestSpells, m_memorizedPriestSpells})
        for (int i = 0; i < kPriestLevels; ++i) lists[i].DeleteAllObjects();
    for (CPointerList* lists : {m_knownWizardSpells, m_memorizedWizardSpells})
        for (int i = 0; i < kWizardLevels; ++i) lists[i].DeleteAllObjects();
    m_knownInnateSpells[0].DeleteAllObjects();
    m_memorizedInnateSpells[0].DeleteAllObjects();
    // The record pointers are null from here on; CreateMemorizationRecords has to run again before
    // anything reads a record through them.
    for (std::unique_ptr<CCreatureSpellSlots>& record : m_memorizationInfo) record.reset();
    m_inventory.Clear(flag);
    m_dropped.clear();
    m_timedEffects.DeleteAll();
    m_equippedEffects.DeleteAll();
}

void CGameSprite::SetScript(int16_t slot, CCompiledScript* script) {
    // The name is taken while the script is still in hand, before the base class receives it. A
    // null script clears the kept name. A slot without a position keeps no name, but the call
    // still reaches the base class.
    if (ScriptPositionOfSlot(slot) >= 0) {
        const CResourceName name = script != nullptr ? script->m_resourceName : CResourceName();
        if (slot == kScriptSpecific) m_specificScript = name;
        else if (const auto field = StoredScriptField(slot); field != nullptr)
            m_storedStats.*field = name;
    }
    CGameScriptedObject::SetScript(slot, script);
}

void CGameSprite::LoadScripts() {
    // Writes m_scripts directly instead of calling SetScript, so a script that cannot be used
    // leaves its name in the stored statistics untouched.
    m_scripts[ScriptPositionOfSlot(1)].reset();
    m_scripts[ScriptPositionOfSlot(kScriptSpecific)].reset();
    m_scripts[ScriptPositionOfSlot(kScriptClass)].reset();
    for (int slot : {kScriptOverride, kScriptClass, kScriptRace, kScriptGeneral, kScriptDefault}) {
        const auto field = StoredScriptField(slot);
        const CResourceName name = TrimmedName((m_storedStats.*field).View(), false);
        // Emptied before the name is tested, so that a slot without a name, or with an unusable
        // script, ends up empty and does not keep its former script.
        m_scripts[ScriptPositionOfSlot(int16_t(slot))].reset();
        if (!name.IsSet()) continue;
        auto script = std::make_unique<CCompiledScript>();
        script->m_resourceName = name;
        script->Read(name, slot == kScriptClass);
        // A class script is read again the other way; an empty one named "none" stays.
        if (slot == kScriptClass && script->m_blocks.empty()) script->Read(name, false);
        if (script->m_blocks.empty() && !(slot == kScriptClass && name.EqualsText("NONE"))) continue;
        m_scripts[ScriptPositionOfSlot(int16_t(slot))] = std::move(script);
    }
}

void CGameSprite::ApplyAreaActorRecord(const CAreaActorRecord& record) {
    m_talkCount = int32_t(record.m_nTalkCount);
    if (record.m_dialog.IsSet()) m_dialog = record.m_dialog;
    // Record scripts 1-6 by slot: override, general, class, race, default, then the specific one.
    static constexpr int16_t kRecordSlots[CAreaActorRecord::kScriptNames + 1] = {
        kScriptOverride, kScriptGeneral, kScriptClass, kScriptRace, kScriptDefault, kScriptSpecific};
    // Runs one step past the name array, because the sixth script sits in a field of its own.
    // Record script 2 (i = 1), for example, goes to the general slot, 6.
    for (int i = 0; i <= CAreaActorRecord::kScriptNames; ++i) {
        const CResourceName& stored = i < CAreaActorRecord::kScriptNames ? record.m_scripts[i] : record.m_sixthScript;
        const CResourceName name = TrimmedName(stored.View(), true);
        // An empty name is skipped and not passed on as null, which would wipe the script and the
        // name that came with the creature data.
        if (!name.IsSet()) continue;
        // The release hands ownership to the slot. SetScript also puts the new name into the
        // stored statistics, or into m_specificScript for the last one.
        SetScript(kRecordSlots[i], CCompiledScript::CCompiledScriptFromResource(name).release());
    }
    if (record.m_dwFlags & CAreaActorRecord::kFlagUseName) {
        const CTextString name(std::string(record.GetName()).c_str());
        // The live, second and stored specifiers take the same name, so a later reset of one from
        // another does not bring back the old name.
        m_scriptName = name;
        m_objectSpecifier.m_name = name;
        m_secondSpecifier.m_name = name;
        m_storedSpecifier.m_name = name;
    }
    m_resRefLetter = record.m_cResourceLetter;
}

bool CGameSprite::IsUnselectable() const {
    const CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    return m_derivedStats->m_bUnselectable != 0 ||
           (game != nullptr && game->m_nInterfaceState == CVelGame::kStateInterfaceHidden);
}

bool CGameSprite::IsActiveAtTime(uint32_t activeHours, uint32_t gameTime) {
    // The shift binds before the mask, so this reads bit h for hour h. With hours 0xF00 (8 to 11),
    // hour 9 gives 7 & 1 = 1 and hour 12 gives 0.
    return (activeHours >> CTimerWorld::HourOfDayAt(gameTime) & 1) != 0;
}

uint16_t CGameSprite::GetAnimationId() const {
    if (m_animation.m_pAnimation) return m_animation.m_pAnimation->m_nAnimationId;
    return uint16_t(GetStoredAnimationId());
}

int CGameSprite::GetSoundChannel() const {
    const CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    const int slot = game != nullptr ? game->GetPortraitSlotOfId(m_id) : -1;
    // Portrait slot 2 gives channel 10; a creature without a slot gets 14.
    return slot >= 0 ? slot + 8 : 14;
}

const CTextString& CGameSprite::GetName() {
    const int32_t reference = int32_t(m_storedStats.m_nNameStrRef);
    // The stored reference is unsigned, so the cast is what lets 0xFFFFFFFF compare as -1. The
    // text is fetched anew on each call with a reference, and the returned name is the member
    // itself, which a later call may change.
    if (reference != -1) m_name = FetchString(reference);
    return m_name;
}

CGameSprite* FindCreatureById(int32_t id) {
    CGameEntity* object = FindObjectById(id);
    // This type test is what makes the cast below valid, since an id can name other kinds of
    // object.
    if (object == nullptr || object->GetObjectType() != CGameEntity::kTypeCreature) return nullptr;
    return static_cast<CGameSprite*>(object);
}

int CGameSprite::FirstEmptyBackpackSlot() const {
    const CRuleBook* rules = sprite_actions::GameRuleBook();
    const int packSlots = rules != nullptr ? rules->GetItemSlotCount(CCreatureInventory::kGroupBackpack) : 0;
    // Without rules the count is 0, so the loop body never touches the null pointer.
    for (int i = 0; i < packSlots; ++i)
        if (const int slot = rules->GetItemSlot(CCreatureInventory::kGroupBackpack, i);
            m_inventory.IsSlot(slot) && !m_inventory[slot])
            return slot;
    // Runs only when the rules list no backpack slots. A backpack that the rules do list but that
    // is full goes straight to -1.
    for (int slot = kFirstBackpackSlot; packSlots == 0 && slot < m_inventory.GetSlotCount(); ++slot)
        if (!m_inventory[slot]) return slot;
    return -1;
}

CItemInstance* CGameSprite::GetItemInSlot(int slot) const {
    // The inventory keeps ownership; a slot number outside it answers null, as an empty slot does.
    return m_inventory.IsSlot(slot) ? m_inventory[slot].get() : nullptr;
}

void CGameSprite::GetAppearanceColors(CColorRangeRecord& record) const {
    record.m_nEntriesPerRange = 32;
    record.m_nCyclingGradient = 32;
    record.m_nMixWidth = 0;
    for (int i = 0; i < CColorRangeRecord::kRanges; ++i) {
        record.m_rangeFlags[i] = 0;
        record.m_rangeRows[i] = 0;
        if (m_storedStats.m_colors[i] != 0) record.m_colors[i] = m_storedStats.m_colors[i];
    }
}

void CGameSprite::RemoveStateIconCell(int32_t cell) {
    // Takes out every entry equal to the cell, and does nothing when there is none.
    std::erase(m_stateIconCells, cell);
}


void CGameSprite::SetObjectSpecifierEx(const CObjectSpecifier& specifier, int setSecond, int setStored) {
    SetObjectSpecifier(specifier);
    if (setSecond) m_secondSpecifier = specifier;
    if (setStored) m_storedSpecifier = specifier;
}

void CGameSprite::SetMonkFists() {
    const CRuleBook* rules = sprite_actions::GameRuleBook();
    if (rules == nullptr) return;
    const int level = GetActiveStats().GetClassLevel(m_objectSpecifier.GetClass(), 20);
    for (int i = 0; i < rules->GetItemSlotCount(CCreatureInventory::kGroupFists); ++i) {
        const int slot = rules->GetItemSlot(CCreatureInventory::kGroupFists, i);
        if (!m_inventory.IsSlot(slot)) continue;
        const bool selected = slot == m_inventory.m_selectedWeaponSlot;
        // The old fist is taken off while it still exists: the assignment below destroys it, and
        // its equipping effects could no longer be undone through it. The new one can be equipped
        // only once it lies in the slot.
        if (selected && m_inventory[slot]) m_inventory[slot]->Unequip(*this, slot, true, false);
        auto fist = std::make_unique<CItemInstance>();
        fist->ConstructFromRecord(rules->GetMonkFist(level), 0, 0, 0, 0, 0);
        m_inventory[slot] = std::move(fist);
        if (selected) m_inventory[slot]->Equip(*this, slot, false);
    }
    m_storedStats.m_nNumberOfAttacks = 1;
    // Integer division gives one point per three full levels: level 10 gives -3, level 2 gives 0.
    // The value is set, not added, so repeated calls do not pile up.
    m_storedStats.m_nACMissileMod = int16_t(-(level / 3));
}

void CGameSprite::CreateMemorizationRecords() {
    for (int i = 0; i < kMemorizationRecords; ++i) {
        auto record = std::make_unique<CCreatureSpellSlots>();
        // Index order is fixed: 0 to 6 are priest levels 0 to 6, 7 to 15 wizard levels 0 to 8, and
        // 16 the innate record, whose level stays at its default. Index 9, for example, is wizard
        // level 2.
        if (i < kPriestLevels) {
            record->m_level = uint16_t(i);
            record->m_kind = CCreatureSpellSlots::kPriest;
        } else if (i < kPriestLevels + kWizardLevels) {
            record->m_level = uint16_t(i - kPriestLevels);
            record->m_kind = CCreatureSpellSlots::kWizard;
        } else {
            record->m_kind = CCreatureSpellSlots::kInnate;
        }
        m_memorizationInfo[i] = std::move(record);
    }
}

void CGameSprite::RollStoredDice() {
    // The mask holds the draw to 0 to 32767, which bounds the result: 16384 gives 10 + 1 = 11, and
    // 32767 gives 19 + 1 = 20.
    for (int i = 0; i < 5; ++i) m_rolls[i] = uint8_t(((EngineRand() & 0x7FFF) * 20 >> 15) + 1);
    // Without the added 1 the range starts at 0: here 32767 gives 99, and in the last pair 19.
    for (int i = 5; i < 7; ++i) m_rolls[i] = uint8_t((EngineRand() & 0x7FFF) * 100 >> 15);
    for (int i = 7; i < 9; ++i) m_rolls[i] = uint8_t((EngineRand() & 0x7FFF) * 20 >> 15);
}
