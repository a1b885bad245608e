// The creature's side of its creature file: loading every table it holds, writing it back, the
// difficulty modifiers the loader reconciles, and the identity record sent to other players.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"
#include "core/types/random.h"
#include "creature/casting/creature_spells.h"
#include "creature/game_sprite.h"
#include "effects/active_effect.h"
#include "game/vel_game.h"
#include "platform/engine_log.h"
#include "world/area_file/area_file.h"
#include "world/area/game_area.h"
#include "resources/text/text_table.h"
#include "resources/names/variable_hash.h"
#include "rules/creature_stats.h"
#include "rules/item_instance.h"
#include "rules/rule_book.h"
#include "rules/stored_item_record.h"
#include "rules/table_values.h"
#include "screens/panels/screen_inventory.h"
#include "animation/creature_animation.h"

namespace {

// The list a spell of this kind and 0-based level goes to; -1 when the creature has none.
int ListIndex(uint16_t kind, uint16_t level) {
    // The three kinds share one run of indexes: priest levels first, wizard levels after them, the
    // single innate list last. Wizard level 2, for example, gives kPriestLevels + 2. The same
    // index selects a known list, a memorized list and an entry of m_memorizationInfo, so the
    // order here must match the two getters below.
    switch (kind) {
    case CCreatureSpellSlots::kPriest: return level < CGameSprite::kPriestLevels ? level : -1;
    case CCreatureSpellSlots::kWizard: return level < CGameSprite::kWizardLevels ? CGameSprite::kPriestLevels + level : -1;
    case CCreatureSpellSlots::kInnate: return level == 0 ? CGameSprite::kPriestLevels + CGameSprite::kWizardLevels : -1;
    default: return -1;
    }
}

// Hit points of the difficulty modifiers, in 32 bits and held at 32767 so that large values do
// not wrap into negative ones.
int16_t HeldHitPoints(int32_t v) { return int16_t(std::clamp<int32_t>(v, -32768, 32767)); }

}  // namespace

// Takes an index in ListIndex's order. The index must not be negative: -1 would pass the first
// test and reach before the priest array, so callers check ListIndex's result first. Anything past
// the wizard levels gives the innate list.
CPointerList& CGameSprite::GetKnownList(int index) {
    if (index < kPriestLevels) return m_knownPriestSpells[index];
    if (index < kPriestLevels + kWizardLevels) return m_knownWizardSpells[index - kPriestLevels];
    return m_knownInnateSpells[0];
}

CPointerList& CGameSprite::GetMemorizedList(int index) {
    if (index < kPriestLevels) return m_memorizedPriestSpells[index];
    if (index < kPriestLevels + kWizardLevels) return m_memorizedWizardSpells[index - kPriestLevels];
    return m_memorizedInnateSpells[0];
}

// A spell already in its list is not added twice, and one whose kind or level has no list is
// dropped without a message. Level and kind are narrowed to 16 bits before the check, so a level
// of -1 becomes 65535 and is refused.
void CGameSprite::AppendKnownSpell(const CResourceName& resRef, int level, int kind) {
    const int index = ListIndex(uint16_t(kind), uint16_t(level));
    if (index < 0 || FindSpellInList(resRef, GetKnownList(index)) >= 0) return;
    auto* known = new CCreatureSpell();
    known->m_resRef = resRef;
    known->m_level = uint16_t(level);
    known->m_kind = uint16_t(kind);
    GetKnownList(index).AddTail(known);
}

// Replaces colour markers in the stored statistics with real colours. Values below 200 are taken
// as they are, 255 becomes 0, and 200 to 254 name a column of the random colour table. The result
// overwrites the marker, so the rolled colour is the one a later write of the creature carries.
void CGameSprite::ConvertStoredColors() {
    const CVelGame* game = Game();
    const CTextTable* table = game != nullptr ? &game->GetRuleBook().m_tabRandColr : nullptr;
    for (uint8_t& color : m_storedStats.m_colors) {
        if (color == 255) {
            color = 0;
            continue;
        }
        if (color < 200) continue;
        // The column is found by its label read as a number, not by its position: marker 203 looks
        // for the column labelled 203.
        int column = -1;
        if (table != nullptr)
            for (int c = 0; c < table->GetColumnCount(); ++c)
                if (TextToInt(table->GetColumnLabel(c)) == color) {
                    column = c;
                    break;
                }
        // A marker without a column takes the table's default value, or 0 when there is no game
        // and so no table.
        if (column < 0) {
            color = table != nullptr ? uint8_t(TextToInt(table->GetDefault())) : 0;
            continue;
        }
        // Scales a 15-bit random number to the rows 1 to count - 1, so row 0 is never drawn. With
        // 11 rows, 16384 gives (16384 * 10 >> 15) + 1 = 6, and the largest number, 32767, gives
        // 10.
        const int row = ((EngineRand() & 0x7FFF) * (table->GetRowCount() - 1) >> 15) + 1;
        color = uint8_t(table->GetIntAt(column, row));
    }
}

// Recomputes m_derivedStats from the stored statistics, so it has to run again after a change to
// them that the derived ones should show. Without memorization the loader gets null in place of
// both tables.
void CGameSprite::LoadDerivedStats(bool withMemorization) {
    // Backing store for the serialized records: the priest and wizard tables point into it, so it
    // must outlive the LoadFromCreature call. A level without a record keeps a null pointer. The
    // innate record is not passed on.
    uint8_t records[kMemorizationRecords][CCreatureSpellSlots::kSize] = {};
    const uint8_t* wizard[kWizardLevels] = {};
    const uint8_t* priest[kPriestLevels] = {};
    if (withMemorization) {
        for (int i = 0; i < kPriestLevels + kWizardLevels; ++i) {
            if (!m_memorizationInfo[i]) continue;
            CByteWriter writer;
            m_memorizationInfo[i]->Write(writer);
            std::memcpy(records[i], writer.Data().data(), CCreatureSpellSlots::kSize);
            if (i < kPriestLevels) priest[i] = records[i];
            else wizard[i - kPriestLevels] = records[i];
        }
    }
    const auto bytes = m_storedStats.ToBytes();
    m_derivedStats->LoadFromCreature(bytes, withMemorization ? wizard : nullptr, withMemorization ? priest : nullptr);
}

// Builds the whole creature from file data. The data are parsed into local tables first, so a
// failed read returns false before anything in the sprite has changed. After that, bad single
// records are logged or skipped and the load goes on.
bool CGameSprite::LoadFromCreatureData(std::span<const uint8_t> data, int32_t facing, std::string_view resourceName) {
    // The name serves only the log messages: the caller's name first, then the creature's own
    // resource name, then a general phrase.
    const std::string name = !resourceName.empty() ? std::string(resourceName)
                             : m_resRef.IsSet()    ? std::string(m_resRef.View()) + ".CRE"
                                                   : std::string("creature data");
    CCreatureFileTables file;
    std::string error;
    if (!file.Read(data, name, error)) {
        EngineLog("%s", error.c_str());
        return false;
    }
    const CCreatureFileHeader& header = file.m_header;
    m_bLoading = 1;
    ClearSpellsAndInventory(0);
    CreateMemorizationRecords();
    m_storedStats = header.m_storedStats;

    // A reference to the member, not a copy: the corrections below change the live statistics,
    // while header keeps the values as they were read.
    CCreatureBaseStats& s = m_storedStats;
    // The no-cursor-item flag wins over the cursor-item flag. This must come before the inventory
    // is unmarshalled, which is told from the latter flag whether an item is on the cursor.
    if (s.m_nFlags & CreatureStored::kFlagNoCursorItem) s.m_nFlags &= ~CreatureStored::kFlagCursorItem;
    if (s.m_nFacingTestValue == 0) s.m_nFacingTestValue = 4;
    if (g_nEngineMode == 3 && (s.m_nExtraFlags & CreatureStored::kExtraMinHitPoints) != 0) m_bMinHitPoints = 1;
    // Markers must be resolved before the colours are copied to m_colors, because the appearance
    // and the animation are built from that copy. In mode 3 the stored bytes are used unconverted.
    if (g_nEngineMode != 3) ConvertStoredColors();
    std::memcpy(m_colors, s.m_colors, kColorCount);
    GetAppearanceColors(m_colorRangeRecord);

    m_animation.m_pAnimation.reset(CCreatureAnimation::Create(uint16_t(s.m_nAnimationId), m_colors, facing,
                                                              &m_colorRangeRecord, int32_t(s.m_nExtraFlags & 2)));
    if (CCreatureAnimation* animation = m_animation.m_pAnimation.get(); animation && animation->GetListType() == 2) {
        // Rounds the facing to the nearest multiple of 4 within 16 directions, with halves going
        // up: 5 gives 4, 6 gives 8, and 14 gives 16, which wraps to 0.
        const int16_t rounded = int16_t(((facing + 2) & ~3) % 16);
        m_nFacing = m_nWantedFacing = rounded;
        animation->SetDirection(rounded);
    }

    // Needs m_storedStats already in place, since it reads the state flags to see whether the
    // creature is dead.
    ApplyFileIdentity(header);

    // Records that name a level without a list are skipped; the header table is 724 bytes in.
    const auto recordOffset = [](uint32_t tableOffset, size_t index, size_t size) {
        // Widened to 64 bits before the multiplication and sum, so that a large offset in a bad
        // file is reported as it is and does not wrap.
        return uint64_t(tableOffset) + uint64_t(index) * size;
    };
    for (size_t i = 0; i < file.m_knownSpells.size(); ++i) {
        const CCreatureSpell& spell = file.m_knownSpells[i];
        // A kind beyond kInnate is passed over silently. Only a known kind with a level out of
        // range is worth a message.
        if (spell.m_kind > CCreatureSpellSlots::kInnate) continue;
        if (ListIndex(spell.m_kind, spell.m_level) < 0) {
            EngineLog("%s: known spell of level %u has no list at byte offset %llu; skipped", name.c_str(),
                    unsigned(spell.m_level),
                    static_cast<unsigned long long>(recordOffset(header.m_knownSpellsOffset, i, CCreatureSpell::kSize)));
            continue;
        }
        AppendKnownSpell(spell.m_resRef, spell.m_level, spell.m_kind);
    }
    for (size_t i = 0; i < file.m_memorization.size(); ++i) {
        const CCreatureSpellSlots& read = file.m_memorization[i];
        const unsigned long long at = recordOffset(header.m_memorizationOffset, i, CCreatureSpellSlots::kSize);
        const int index = ListIndex(read.m_kind, read.m_level);
        if (index < 0) {
            EngineLog("%s: memorization record of kind %u level %u has no list at byte offset %llu; skipped",
                    name.c_str(), unsigned(read.m_kind), unsigned(read.m_level), at);
            continue;
        }
        auto record = std::make_unique<CCreatureSpellSlots>(read);
        // Start and count are added in 64 bits. In 32 bits a start of 0xFFFFFFFF with a count of 1
        // would wrap to 0 and pass the range check.
        const uint64_t first = record->m_firstMemorized;
        const uint64_t count = record->m_memorizedCount;
        if (first + count > file.m_memorized.size()) {
            EngineLog("%s: memorization record at byte offset %llu names copies outside the memorized table; "
                    "none read", name.c_str(), at);
        } else {
            CPointerList& list = GetMemorizedList(index);
            for (uint64_t k = first; k < first + count; ++k) list.AddTail(new CCreatureMemorizedSpell(file.m_memorized[size_t(k)]));
        }
        // The record is kept even when its range of copies was refused, so the level keeps its
        // other slot data. Its start and count are computed afresh from the list when the creature
        // is written.
        m_memorizationInfo[index] = std::move(record);
    }

    // A first derivation, so that the effects and items loaded next find derived statistics of
    // this creature and not of the previous one.
    LoadDerivedStats(true);
    if (!file.m_effects.empty()) m_timedEffects.UnmarshalBodies(file.m_effects, this, file.m_bEffectBodies);

    // A count of 0 gets the default before the inventory is read. Afterwards the byte is set to
    // the number of slots the inventory really has, so the two agree.
    if (s.m_nItemSlotCount == 0) s.m_nItemSlotCount = CCreatureFileHeader::kDefaultItemSlotCount;
    m_inventory.Unmarshal(file.m_slots, file.m_items, *this, (s.m_nFlags & CreatureStored::kFlagCursorItem) != 0);
    s.m_nItemSlotCount = uint8_t(m_inventory.GetSlotCount());

    m_bLoading = 0;
    if (const CVelGame* game = Game(); game != nullptr && game->m_options.m_bNightmareMode) {
        const uint8_t ea = header.m_EA;
        // EA 5 and everything above 6 qualify. The others qualify only with an experience value of
        // 0, except EA 2, which never does: EA 4 worth 0 qualifies, EA 4 worth 100 does not. The
        // no-difficulty flag overrules all of this.
        const bool qualifies = (s.m_nFlags & CreatureStored::kFlagNoDifficulty) == 0 &&
                               (ea > 6 || ea == 5 || (s.m_nXPValue == 0 && ea != 2));
        // Creatures without hit points are left alone. The applied byte is part of the stored
        // record, so a creature saved with the modifiers does not get them a second time on
        // loading. With the mode off neither branch runs.
        if (s.m_nHitPoints > 0) {
            if (s.m_bDifficultyApplied && !qualifies) RemoveDifficultyModifiers();
            else if (!s.m_bDifficultyApplied && qualifies) ApplyDifficultyModifiers();
        }
    }

    m_dialog = header.m_dialogue;
    // Derived a second time because the difficulty modifiers may have changed hit points, THAC0,
    // saves, attacks and levels since the first pass. The working copy in m_tempStats must start
    // from these final values.
    LoadDerivedStats(true);
    m_tempStats->Assign(*m_derivedStats);
    m_bonusStats->Clear();
    // New data count as a new creature: the refresh rebuilds in full.
    m_bFirstRefresh = 1;
    RefreshState();
    // The morale thresholds of the first hit are measured from here.
    m_nPreviousHitPoints = s.m_nHitPoints;
    return true;
}

void CGameSprite::ApplyFileIdentity(const CCreatureFileHeader& header) {
    // One byte longer than the field and zero filled, so a name that uses the whole field still
    // ends in a NUL.
    char scriptName[CCreatureFileHeader::kScriptNameSize + 1] = {};
    std::memcpy(scriptName, header.m_scriptName, CCreatureFileHeader::kScriptNameSize);
    // The specifier gets this sprite's own m_id, not the instance number stored in the file.
    SetObjectSpecifierEx(CObjectSpecifier::CObjectSpecifierWithName(header.m_EA, header.m_general, header.m_race,
                                                                     header.m_class, header.m_specific,
                                                                     header.m_gender, header.m_alignment, m_id,
                                                                     header.m_functions, CTextString(scriptName)),
                         1, 1);
    // A dead creature is of General 3 to the live and stored specifier; the second keeps the file's.
    if (m_storedStats.m_nStateFlags & kStateDead) {
        m_objectSpecifier.m_general = 3;
        m_storedSpecifier.m_general = 3;
    }
    m_scriptName = scriptName;
}

// Works on the stored statistics only, so the caller has to derive the others again. Each step has
// its inverse in RemoveDifficultyModifiers, and a change to one must be made in both.
void CGameSprite::ApplyDifficultyModifiers() {
    CCreatureBaseStats& s = m_storedStats;
    const CVelGame* game = Game();
    const bool bonusXP = game != nullptr && game->m_options.m_bNightmareBonusXP;
    const bool bonusGold = game != nullptr && game->m_options.m_bNightmareBonusGold;
    s.m_bDifficultyApplied = 1;
    // An experience value of 0 stays 0. Otherwise 500 becomes 2000, and the removal turns 2000 / 2
    // - 500 back into 500.
    if (bonusXP && s.m_nXPValue != 0) s.m_nXPValue = s.m_nXPValue * 2 + 1000;
    s.m_nTHAC0 = int8_t(s.m_nTHAC0 - 5);
    ++s.m_nNumberOfAttacks;
    for (uint8_t* save : {&s.m_nSaveVsDeath, &s.m_nSaveVsWands, &s.m_nSaveVsPolymorph, &s.m_nSaveVsBreath,
                          &s.m_nSaveVsSpell})
        ++*save;
    // EA below 7 gives (hp + 10) * 2, the rest hp * 3 + 80: 20 hit points become 60 or 140. The
    // removal makes the same choice from the same specifier, so EA must not change between the
    // two.
    const bool lowEA = m_storedSpecifier.m_EA < 7;
    for (int16_t* hp : {&s.m_nHitPoints, &s.m_nMaxHitPoints})
        *hp = HeldHitPoints(lowEA ? (int32_t(*hp) + 10) * 2 : int32_t(*hp) * 3 + 80);
    if (bonusGold && s.m_nGold != 0) s.m_nGold += 75;
    // A level of 0 stays 0, so no unused level comes to life; 10 becomes 22. The lowest raised
    // level is therefore 13, which is why the removal touches only levels above 12.
    for (uint8_t* level : {&s.m_nLevel1, &s.m_nLevel2, &s.m_nLevel3})
        if (*level != 0) *level = uint8_t(*level + 12);
}

void CGameSprite::RemoveDifficultyModifiers() {
    CCreatureBaseStats& s = m_storedStats;
    const CVelGame* game = Game();
    const bool bonusXP = game != nullptr && game->m_options.m_bNightmareBonusXP;
    const bool bonusGold = game != nullptr && game->m_options.m_bNightmareBonusGold;
    s.m_bDifficultyApplied = 0;
    // The smallest raised value is 1 * 2 + 1000 = 1002. The bound also keeps the unsigned
    // subtraction from going below zero.
    if (bonusXP && s.m_nXPValue > 500) s.m_nXPValue = s.m_nXPValue / 2 - 500;
    s.m_nTHAC0 = int8_t(s.m_nTHAC0 + 5);
    --s.m_nNumberOfAttacks;
    for (uint8_t* save : {&s.m_nSaveVsDeath, &s.m_nSaveVsWands, &s.m_nSaveVsPolymorph, &s.m_nSaveVsBreath,
                          &s.m_nSaveVsSpell})
        --*save;
    const bool lowEA = m_storedSpecifier.m_EA < 7;
    // Solves the two formulas for the old value: (60 - 20) / 2 and (140 - 80) / 3 both give back
    // 20.
    for (int16_t* hp : {&s.m_nHitPoints, &s.m_nMaxHitPoints})
        *hp = HeldHitPoints(lowEA ? (int32_t(*hp) - 20) / 2 : (int32_t(*hp) - 80) / 3);
    if (bonusGold && s.m_nGold > 75) s.m_nGold -= 75;
    for (uint8_t* level : {&s.m_nLevel1, &s.m_nLevel2, &s.m_nLevel3})
        if (*level > 12) *level = uint8_t(*level - 12);
}

// Serializes the creature into data, replacing what it held. The stored statistics are adjusted in
// place for the header and the hit points are put back at the end. The cursor and presence flags,
// the effect version and the start and count of the memorization records keep their new values.
void CGameSprite::WriteCreatureFile(std::vector<uint8_t>& data, int16_t& facing, int saving) {
    CCreatureBaseStats& s = m_storedStats;
    CVelGame* game = Game();

    // The cursor item is written from whichever side holds it; neither is changed by a write.
    const CItemInstance* cursor = nullptr;
    // The inventory screen's item counts only when this creature has a portrait and is the
    // character selected there. Otherwise the inventory's own cursor item, if there is one, is
    // written.
    CScreenInventory* screen = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineInventory() : nullptr;
    const int portrait = game != nullptr ? game->GetPortraitSlotOfId(m_id) : -1;
    if (screen != nullptr && screen->m_pTempItem && portrait >= 0 && screen->m_nSelectedCharacter == portrait)
        cursor = screen->m_pTempItem.get();
    else if (m_inventory.m_pCursorItem)
        cursor = m_inventory.m_pCursorItem.get();
    if (cursor != nullptr) s.m_nFlags |= CreatureStored::kFlagCursorItem;
    else s.m_nFlags &= ~CreatureStored::kFlagCursorItem;

    if (m_bPresent) s.m_nStateFlags &= ~CreatureStored::kStateNotPresent;
    else s.m_nStateFlags |= CreatureStored::kStateNotPresent;

    // The file holds hit points without the constitution bonus: 45 with a bonus of 10 is written
    // as 35. The three subtractions are undone after the data are built, so no return may be
    // placed between the two groups.
    s.m_nHitPoints = int16_t(s.m_nHitPoints - m_conHitPoints);
    s.m_nMaxHitPoints = int16_t(s.m_nMaxHitPoints - m_conHitPoints);
    m_derivedStats->m_nMaxHitPoints = int16_t(m_derivedStats->m_nMaxHitPoints - m_conHitPoints);
    s.m_nEffectVersion = 1;

    std::vector<const CCreatureSpell*> known;
    for (int i = 0; i < kMemorizationRecords; ++i) {
        CPointerList& list = GetKnownList(i);
        for (CPointerList::Position p = list.GetHeadPosition(); p;) known.push_back(static_cast<const CCreatureSpell*>(list.GetNext(p)));
    }
    std::vector<const CCreatureSpellSlots*> records;
    std::vector<const CCreatureMemorizedSpell*> memorized;
    for (int i = 0; i < kMemorizationRecords; ++i) {
        CCreatureSpellSlots* record = m_memorizationInfo[i].get();
        // A list without a record is left out whole, because memorized spells are found only
        // through a record's start and count.
        if (record == nullptr) continue;
        CPointerList& list = GetMemorizedList(i);
        // All lists are joined into one table, and a record points at its own run. A first list of
        // 3 spells gets start 0, count 3; a following one of 2 gets start 3, count 2.
        record->m_firstMemorized = uint32_t(memorized.size());
        record->m_memorizedCount = uint32_t(list.GetCount());
        for (CPointerList::Position p = list.GetHeadPosition(); p;)
            memorized.push_back(static_cast<const CCreatureMemorizedSpell*>(list.GetNext(p)));
        records.push_back(record);
    }

    if (portrait >= 0)
        for (int slot = 0; slot < m_inventory.GetSlotCount(); ++slot)
            if (m_inventory[slot] && m_inventory[slot]->GetResRef().EqualsText("FIREELEM")) {
                // These items are taken from party members for good, not just left out of the
                // data. It must happen before the inventory is marshalled, and the item is
                // unequipped while it still exists.
                m_inventory[slot]->Unequip(*this, slot, false, false);
                m_inventory[slot].reset();
            }

    CCreatureItemSlotTable slots;
    // One entry fewer than the inventory has slots, all empty to begin with. The lower bound of 1
    // keeps an inventory without slots from turning -1 into a huge size.
    slots.m_entries.assign(size_t(std::max(m_inventory.GetSlotCount(), 1) - 1), CCreatureItemSlotTable::kEmpty);
    std::vector<CStoredItemRecord> items;
    m_inventory.Marshal(slots, items, saving != 0, cursor);

    const CRuleBook* rules = game != nullptr ? &game->GetRuleBook() : nullptr;
    std::vector<uint8_t> effects;
    // The exact value matters here: the inventory above treats every nonzero value alike, but only
    // 1 turns the local variables into effects. That has to come before the effect bodies are
    // written, or the variables would be missing from them.
    if (saving == 1) {
        if (m_localVariables) m_localVariables->ApplyAsEffects(this);
        effects = m_timedEffects.WriteBodies(false, true);
    } else {
        if (rules != nullptr)
            for (int i = 0; i < rules->GetItemSlotCount(CCreatureInventory::kGroupOverrideWeapons); ++i) {
                const int32_t position = rules->GetItemSlotKey(CCreatureInventory::kGroupOverrideWeapons, i);
                // Only the slot's reference is blanked; the list of item records stays as
                // marshalled. Positions outside the table are passed over.
                if (position >= 0 && size_t(position) < slots.m_entries.size())
                    slots.m_entries[size_t(position)] = CCreatureItemSlotTable::kEmpty;
            }
        effects = m_timedEffects.WriteBodies(true, false);
    }

    CCreatureFileHeader header;
    // Copied only now, after the flags and hit points above have been adjusted. Later changes to s
    // do not reach the file.
    header.m_storedStats = s;
    header.m_EA = m_storedSpecifier.m_EA;
    // Taken from the second specifier because the live and stored ones hold 3 for a dead creature.
    // The file thus keeps the general value it was loaded with.
    header.m_general = m_secondSpecifier.m_general;
    header.m_race = m_storedSpecifier.m_race;
    header.m_class = m_storedSpecifier.GetClass();
    header.m_specific = m_storedSpecifier.m_specific;
    header.m_gender = m_storedSpecifier.m_gender;
    if (!IsOwnedLocally() && rules != nullptr && (header.m_gender == 1 || header.m_gender == 2))
        for (int i = 0; i < rules->GetItemSlotCount(CCreatureInventory::kGroupBelt); ++i)
            if (const CItemInstance* item = GetItemInSlot(rules->GetItemSlot(CCreatureInventory::kGroupBelt, i));
                item != nullptr && item->GetResRef().EqualsText("BELT05")) {
                // Swaps 1 and 2, as 3 - 1 = 2 and 3 - 2 = 1. The loop stops at the first match,
                // since a second one would swap the value back.
                header.m_gender = uint8_t(3 - header.m_gender);
                break;
            }
    header.m_alignment = m_objectSpecifier.m_alignment;
    header.m_instanceID = m_storedSpecifier.m_instanceID;
    std::memcpy(header.m_functions, m_storedSpecifier.m_functions, CCreatureFileHeader::kFunctionCount);
    header.SetScriptName(m_scriptName.c_str());
    header.m_dialogue = m_dialog;

    // Offsets are handed out in the order in which the tables are written below: known spells,
    // memorization records, memorized spells, item slots, items, effects. The two sequences must
    // stay the same, or the header would point into the wrong table. An empty table leaves its
    // header fields at their defaults.
    uint32_t at = uint32_t(CCreatureFileHeader::kSize);
    if (!known.empty()) {
        header.m_knownSpellsOffset = at;
        header.m_knownSpellsCount = uint32_t(known.size());
        at += uint32_t(known.size() * CCreatureSpell::kSize);
    }
    if (!records.empty()) {
        header.m_memorizationOffset = at;
        header.m_memorizationCount = uint32_t(records.size());
        at += uint32_t(records.size() * CCreatureSpellSlots::kSize);
        if (!memorized.empty()) {
            header.m_memorizedOffset = at;
            header.m_memorizedCount = uint32_t(memorized.size());
            at += uint32_t(memorized.size() * CCreatureMemorizedSpell::kSize);
        }
    }
    // The slot table is written in every case, even without entries, so its offset is always set.
    header.m_itemSlotsOffset = at;
    at += uint32_t(CCreatureItemSlotTable::Size(slots.m_entries.size()));
    if (!items.empty()) {
        header.m_itemsOffset = at;
        header.m_itemsCount = uint32_t(items.size());
        at += uint32_t(items.size() * CStoredItemRecord::kSize);
    }
    if (!effects.empty()) {
        header.m_effectsOffset = at;
        // The bodies come as one run of bytes, 264 to an effect, so the count is the length
        // divided by that.
        header.m_effectsCount = uint32_t(effects.size() / 264);
    }

    CByteWriter writer;
    header.Write(writer);
    for (const CCreatureSpell* spell : known) spell->Write(writer);
    for (const CCreatureSpellSlots* record : records) record->Write(writer);
    for (const CCreatureMemorizedSpell* spell : memorized) spell->Write(writer);
    slots.Write(writer);
    for (const CStoredItemRecord& item : items) item.Write(writer);
    writer.Bytes(effects);
    data = writer.Take();

    s.m_nHitPoints = int16_t(s.m_nHitPoints + m_conHitPoints);
    s.m_nMaxHitPoints = int16_t(s.m_nMaxHitPoints + m_conHitPoints);
    m_derivedStats->m_nMaxHitPoints = int16_t(m_derivedStats->m_nMaxHitPoints + m_conHitPoints);

    const CResourceName none;
    // Done only after the effect bodies have been serialized, so these removals do not affect the
    // data just built.
    m_equippedEffects.RemoveMatching(this, 186, m_equippedEffects.m_posCurrent, -1, none);
    m_timedEffects.RemoveMatching(this, 186, m_timedEffects.m_posCurrent, -1, none);
    facing = m_nWantedFacing;
}

// Two forms share the first byte. 0xFF announces a copied creature, followed by the original's two
// owner numbers; any other value is the length of the resource name that follows. A name has at
// most CResourceName::kLength bytes, so its length cannot be mistaken for the marker.
void CGameSprite::BuildIdentityRecord(std::vector<uint8_t>& data) const {
    CByteWriter writer;
    std::string_view resRef = m_resRef.View();
    const bool copied = m_bIsClone != 0 && !resRef.empty() && resRef.front() == '*';
    if (copied) {
        writer.U8(0xFF);
        const CGameSprite* original = FindCreatureById(m_copiedCreatureId);
        // When the original can no longer be found, the copy's own owner numbers stand in, so the
        // record keeps its layout.
        if (original == nullptr) original = this;
        writer.I32(original->m_ownerPlayerId);
        writer.I32(original->m_ownerObjectId);
    } else {
        std::string name(resRef.substr(0, CResourceName::kLength));
        // The star in front of a name replaces its first letter, which is kept apart in
        // m_resRefLetter. The real name is put together again here.
        if (!name.empty() && name.front() == '*') name.front() = char(m_resRefLetter);
        writer.U8(uint8_t(name.size()));
        writer.Bytes(name.data(), name.size());
    }
    // A creature outside any area sends a length of 0 and no name bytes.
    const std::string_view area = m_pArea != nullptr ? m_pArea->m_resName.View() : std::string_view();
    const std::string_view areaPart = area.substr(0, std::min<size_t>(area.size(), CResourceName::kLength));
    writer.U8(uint8_t(areaPart.size()));
    writer.Bytes(areaPart.data(), areaPart.size());
    writer.I32(m_pos.x);
    writer.I32(m_pos.y);
    writer.U8(m_storedSpecifier.m_EA);
    data = writer.Take();
}

// Fills an area actor record and the creature data that go with it. It also changes the sprite:
// the position may be reset or clamped, the top flag is cleared, and the changes WriteCreatureFile
// makes apply as well.
void CGameSprite::BuildCreatureImage(CAreaActorRecord& record, std::vector<uint8_t>& image) {
    CVelGame* game = Game();
    const CGameArea* area = m_pArea;
    // Without an area the position has no meaning, so it becomes 0, 0 and the visible area, if
    // there is one, supplies the bounds.
    if (area == nullptr) {
        area = game != nullptr ? game->GetVisibleArea() : nullptr;
        m_pos = {0, 0};
    }
    m_storedStats.m_nFlags &= ~CreatureStored::kFlagTopBit;
    record = CAreaActorRecord();
    // The first letter is stored on its own and a star takes its place in the name: GUARD becomes
    // the letter G and *UARD.
    record.m_cResourceLetter = m_resRef.IsSet() ? uint8_t(m_resRef.Bytes()[0]) : 0;
    char name[CResourceName::kLength + 1] = {};
    std::memcpy(name, m_resRef.Bytes(), CResourceName::kLength);
    name[0] = '*';
    record.m_creature.Assign(CResourceName(std::string_view(name, ::strnlen(name, CResourceName::kLength))));
    if (area != nullptr) {
        const int32_t width = area->m_cViewport.m_nAreaWidth, height = area->m_cViewport.m_nAreaHeight;
        const CPosition before = m_pos;
        // Keeps the creature within 100 units of the area's edges: with a width of 640, x = 900
        // becomes 740. The glide counters are touched only when this really moved it.
        m_pos.x = std::clamp(m_pos.x, -100, width + 100);
        m_pos.y = std::clamp(m_pos.y, -100, height + 100);
        if (m_pos.x != before.x || m_pos.y != before.y) {
            m_glideStep = 1.0;
            m_glideSteps = 0.0;
        }
    }
    CPosition destination;
    GetDestination(destination);
    record.m_nX = int16_t(m_pos.x);
    record.m_nY = int16_t(m_pos.y);
    record.m_nDestX = int16_t(destination.x);
    record.m_nDestY = int16_t(destination.y);
    record.m_nAreaCount = uint16_t(m_nAreaCountFlag);
    record.m_nRemovalTime = int32_t(m_removalTime);
    record.m_nMoveRestriction = uint16_t(m_moveRestrictDistance);
    record.m_nMoveRestrictionToObject = uint16_t(m_moveRestrictDistanceToObject);
    // The record's writer stores the hours rotated right by one within 24 bits.
    record.m_dwActiveHours = m_activeHours & 0xFFFFFF;
    int16_t facing = 0;
    // Written as a save, so local variables are included. The facing and the data size are known
    // only after this call.
    WriteCreatureFile(image, facing, 1);
    record.m_nFacing = uint16_t(facing);
    record.m_nDataSize = uint32_t(image.size());
    if (m_specificScript.IsSet()) record.m_sixthScript = m_specificScript;
    record.m_nTalkCount = uint32_t(m_talkCount);
    record.SetName(std::string_view(m_scriptName.c_str()));
}

// Gives an existing sprite new statistics and identity. Unlike LoadFromCreatureData it uses only
// the header: spells and items are cleared and not refilled, and the file's effects are not read
// in. Data that cannot be read leave the sprite as it was.
void CGameSprite::ReinitializeFromData(std::span<const uint8_t> data) {
    CCreatureFileTables file;
    std::string error;
    const std::string name = m_resRef.IsSet() ? std::string(m_resRef.View()) + ".CRE" : std::string("creature data");
    if (!file.Read(data, name, error)) {
        EngineLog("%s", error.c_str());
        return;
    }
    const CCreatureFileHeader& header = file.m_header;
    m_resRef = CResourceName();
    m_nPathSteps = m_nPathStep = 0;
    m_pathSteps.reset();
    m_currentAction = CScriptAction();
    m_quickButtons = CQuickButtons();
    // The counters the saved character record keeps start again with the new data.
    std::fill(std::begin(m_scriptCounters), std::end(m_scriptCounters), 0);
    RollStoredDice();
    const CVelGame* game = Game();
    m_bActiveBySchedule = IsActiveAtTime(m_activeHours, game != nullptr ? game->GetGameTime() : 0) ? 1 : 0;

    m_bLoading = 1;
    // Items are unequipped before they go; the selection falls back to the first fist slot.
    for (int slot = 0; slot < m_inventory.GetSlotCount(); ++slot)
        if (m_inventory[slot]) m_inventory[slot]->Unequip(*this, slot, false, false);
    // Clearing comes after the unequipping and before the new statistics are copied in, so the
    // items are taken off the old creature and not the new one.
    ClearSpellsAndInventory(0);
    // The value that remains when no rule book or no fist slot is available.
    m_inventory.m_selectedWeaponSlot = -1;
    if (const CRuleBook* rules = game != nullptr ? &game->GetRuleBook() : nullptr;
        rules != nullptr && rules->GetItemSlotCount(CCreatureInventory::kGroupFists) > 0)
        m_inventory.m_selectedWeaponSlot = int16_t(rules->GetItemSlot(CCreatureInventory::kGroupFists, 0));
    m_inventory.m_selectedAbility = 0;
    m_storedStats = header.m_storedStats;
    if (g_nEngineMode != 3) ConvertStoredColors();
    std::memcpy(m_colors, m_storedStats.m_colors, kColorCount);

    ApplyFileIdentity(header);
    m_bLoading = 0;
    // The memorization records are not filled from this file, so the derived statistics are
    // computed without them.
    LoadDerivedStats(false);
    LoadScripts();
    GetName();

    // The constitution bonus of the new statistics replaces the one the hit points held.
    const CRuleBook* rules = game != nullptr ? &game->GetRuleBook() : nullptr;
    const int32_t j = rules != nullptr ? rules->GetConHitPointTotal(m_objectSpecifier, *m_derivedStats,
                                                                     m_derivedStats->GetStat(41))
                                       : 0;
    const int32_t k = m_conHitPoints;
    CCreatureBaseStats& s = m_storedStats;
    // A larger bonus raises current and maximum hit points by the difference: from 5 to 12, 30 of
    // 40 becomes 37 of 47. A dead or frozen creature gets 0 current hit points, so that the gain
    // does not revive it.
    if (k < j) {
        const bool down = (s.m_nStateFlags & (kStateDead | kStateFrozen)) != 0;
        s.m_nHitPoints = down ? 0 : HeldHitPoints(j + s.m_nHitPoints - k);
        s.m_nMaxHitPoints = HeldHitPoints(s.m_nMaxHitPoints + j - k);
        m_derivedStats->m_nMaxHitPoints = HeldHitPoints(m_derivedStats->m_nMaxHitPoints + j - k);
    } else if (j < k) {
        // A smaller bonus lowers only the maxima, stored and derived; current hit points are not
        // reduced here.
        s.m_nMaxHitPoints = HeldHitPoints(s.m_nMaxHitPoints - (k - j));
        m_derivedStats->m_nMaxHitPoints = HeldHitPoints(m_derivedStats->m_nMaxHitPoints - (k - j));
    }
    m_conHitPoints = j;
    m_derivedStats->ClampToLimits();
    // Checked after the bonus has been settled, since the gain may lift a creature above 0. The
    // dead flag goes into both the stored and the derived flags, so the two agree without another
    // derivation.
    if (s.m_nHitPoints < 1 && (s.m_nStateFlags & (kStateDead | kStateFrozen)) == 0) {
        s.m_nStateFlags |= kStateDead;
        m_derivedStats->m_dwStateFlags |= kStateDead;
    }
}

// The field is read or written in place where the record has it as one field; the record's
// bytes are the road for anything else.
bool CGameSprite::GetStoredStat(int32_t id, int32_t& value) const {
    size_t offset = 0, width = 0;
    bool isSigned = false;
    uint32_t raw = 0;
    if (CCreatureStats::GetRecordStatPlace(id, offset, width, isSigned) &&
        m_storedStats.ReadFieldAt(offset, width, raw)) {
        // A raw byte of 0xFB is -5 for a signed statistic and 251 for an unsigned one.
        value = isSigned ? int32_t(int8_t(uint8_t(raw))) : int32_t(raw);
        return true;
    }
    CByteWriter writer;
    m_storedStats.Write(writer);
    return CCreatureStats::GetRecordStat(writer.Data(), id, value);
}

// Changes the stored statistics only; the derived ones do not follow until they are loaded again.
// The value is cut to the field's width, so -5 goes into a one-byte field as 0xFB.
bool CGameSprite::SetStoredStat(int32_t id, int32_t value) {
    size_t offset = 0, width = 0;
    bool isSigned = false;
    if (CCreatureStats::GetRecordStatPlace(id, offset, width, isSigned) &&
        m_storedStats.WriteFieldAt(offset, width, uint32_t(value)))
        return true;
    CByteWriter writer;
    writer.Reserve(CCreatureBaseStats::kSize);
    m_storedStats.Write(writer);
    std::vector<uint8_t> record = writer.Take();
    // The change is made on a copy of the bytes, so a statistic that is refused leaves the record
    // untouched.
    if (!CCreatureStats::SetRecordStat(record, id, value)) return false;
    CByteReader reader(record, "creature statistics");
    return m_storedStats.Read(reader);
}
