#include "creature/game_sprite.h"

#include <SDL_log.h>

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
#include "game/timer_world.h"
#include "game/vel_game.h"
#include "animation/creature_animation.h"
#include "rules/creature_stats.h"
#include "rules/item_instance.h"
#include "rules/rule_book.h"
#include "rules/table_values.h"
#include "rules/spell_file.h"

CGameSprite::CGameSprite()
    : CGameScriptedObject(kTypeCreature),
      m_derivedStats(std::make_unique<CCreatureStats>()),
      m_tempStats(std::make_unique<CCreatureStats>()),
      m_bonusStats(std::make_unique<CCreatureStats>()) {
    std::copy(std::begin(kDefaultWalkTerrain), std::end(kDefaultWalkTerrain), m_walkTerrain);
    std::copy(std::begin(kDefaultSightTerrain), std::end(kDefaultSightTerrain), m_sightTerrain);
    std::copy(std::begin(kDefaultSightTerrain), std::end(kDefaultSightTerrain), m_terrain3);
}
CGameSprite::~CGameSprite() = default;

bool CGameSprite::IsActiveAtTime(uint32_t activeHours, uint32_t gameTime) {
    return (activeHours >> CTimerWorld::HourOfDayAt(gameTime) & 1) != 0;
}

void CGameSprite::AddEffect(CActiveEffect* effect, int list, int, int) {
    (list == kEquippedEffects ? m_equippedEffects : m_timedEffects).AddTail(effect);
}

uint16_t CGameSprite::GetAnimationId() const {
    if (m_animation.m_pAnimation) return m_animation.m_pAnimation->m_nAnimationId;
    return uint16_t(GetStoredAnimationId());
}

int CGameSprite::GetSoundChannel() const {
    const CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    const int slot = game != nullptr ? game->GetPortraitSlotOfId(m_id) : -1;
    return slot >= 0 ? slot + 8 : 14;
}

const CTextString& CGameSprite::GetName() {
    const int32_t reference = int32_t(StoredU32(CreatureStored::kNameStrRef));
    if (reference != -1) m_name = FetchString(reference);
    return m_name;
}

CGameSprite* FindCreatureById(int32_t id) {
    CGameEntity* object = FindObjectById(id);
    if (object == nullptr || object->GetObjectType() != CGameEntity::kTypeCreature) return nullptr;
    return static_cast<CGameSprite*>(object);
}

void CGameSprite::GiveItemInstance(CItemInstance* item) {
    if (!item) return;
    for (int slot = kFirstBackpackSlot; slot < kInventorySlots; ++slot)
        if (!m_inventory[slot]) {
            m_inventory[slot].reset(item);
            return;
        }
    m_dropped.emplace_back(item);
}

CItemInstance* CGameSprite::GetItemInSlot(int slot) const {
    return slot >= 0 && slot < kInventorySlots ? m_inventory[slot].get() : nullptr;
}

void CGameSprite::DestroyItemInSlot(int slot, bool keep) {
    CItemInstance* item = GetItemInSlot(slot);
    if (item == nullptr || (keep && (item->GetFlags() & 0x1000000) != 0)) return;
    item->Unequip(*this, slot, true, false);
    m_inventory[slot].reset();
}

void CGameSprite::SelectWeaponSlot(int slot) {
    m_nSelectedWeaponSlot = int16_t(slot);
    m_nSelectedWeaponAbility = 0;
    if (CItemInstance* item = GetItemInSlot(slot))
        for (int i = 0; i < item->GetAbilityCount(); ++i)
            if (item->GetAbility(i)) {
                m_nSelectedWeaponAbility = int16_t(i);
                break;
            }
}

int CGameSprite::HasTwoHandedOrRangedWeapon(int itemType) const {
    const CItemInstance* weapon = GetItemInSlot(m_nSelectedWeaponSlot);
    if (!weapon || !weapon->IsValid()) return 0;
    if (weapon->GetFlags() & 0x82) return 1;
    if (itemType == 12) return 0;
    const uint8_t* ability = weapon->GetAbility(m_nSelectedWeaponAbility);
    return ability && (ability[0] == 2 || ability[0] == 4) ? 1 : 0;
}

void CGameSprite::RefreshState() {
    m_derivedStats->LoadFromCreature(std::span<const uint8_t>(m_storedStats, kStoredStatsSize), nullptr, nullptr);
    m_bonusStats->Clear();
    m_derivedStats->AddBonuses(*m_bonusStats);
    m_bEffectsChanged = false;
}

int CGameSprite::GetCasterLevel(const CSpellFileRef& spell) const {
    const CCreatureStats& stats = GetActiveStats();
    const int classId = m_objectSpecifier.GetClass();
    switch (spell.GetSpellType()) {
    case 1: return std::max(1, stats.GetArcaneCastingLevel(classId));
    case 2: return stats.GetPriestCasterLevel(classId);
    default: return stats.GetHighestLevel(classId);
    }
}

void CGameSprite::RemoveStateIconCell(int32_t cell) {
    std::erase(m_stateIconCells, cell);
}

void CGameSprite::RemoveSpell(const CResourceName&) {}

CResourceName CGameSprite::GetStoredResRef(size_t offset) const {
    return CResourceName(std::string_view(reinterpret_cast<const char*>(m_storedStats + offset), CResourceName::kLength));
}

void CGameSprite::SetObjectSpecifierEx(const CObjectSpecifier& specifier, int setSecond, int setStored) {
    SetObjectSpecifier(specifier);
    if (setSecond) m_secondSpecifier = specifier;
    if (setStored) m_storedSpecifier = specifier;
}

void CGameSprite::ConvertStoredColors() {
    const CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    const CTextTable* table = game != nullptr ? &game->GetRuleBook().m_tabRandColr : nullptr;
    for (int i = 0; i < kColorCount; ++i) {
        uint8_t& color = m_storedStats[CreatureStored::kColors + size_t(i)];
        if (color == 255) {
            color = 0;
            continue;
        }
        if (color < 200) continue;
        int column = -1;
        if (table != nullptr)
            for (int c = 0; c < table->GetColumnCount(); ++c)
                if (TextToInt(table->GetColumnLabel(c)) == color) {
                    column = c;
                    break;
                }
        if (column < 0) {
            color = table != nullptr ? uint8_t(TextToInt(table->GetDefault())) : 0;
            continue;
        }
        const int row = ((EngineRand() & 0x7FFF) * (table->GetRowCount() - 1) >> 15) + 1;
        color = uint8_t(table->GetIntAt(column, row));
    }
}

bool CGameSprite::LoadFromCreatureData(std::span<const uint8_t> data, int32_t facing, std::string_view resourceName) {
    const std::string name = !resourceName.empty() ? std::string(resourceName)
                             : m_resRef.IsSet()    ? std::string(m_resRef.View()) + ".CRE"
                                                   : std::string("creature data");
    CByteReader reader(data, name);
    CCreatureFileHeader header;
    if (!header.Read(reader)) {
        SDL_Log("%s", reader.Error().c_str());
        return false;
    }
    std::memcpy(m_storedStats, header.m_storedStats, kStoredStatsSize);

    uint32_t flags = GetStoredFlags();
    if (flags & CreatureStored::kFlagNoCursorItem) SetStoredFlags(flags & ~CreatureStored::kFlagCursorItem);
    if (m_storedStats[CreatureStored::kFacingTestValue] == 0) m_storedStats[CreatureStored::kFacingTestValue] = 4;
    const uint32_t extraFlags = StoredU32(CreatureStored::kExtraFlags);
    if (g_nEngineMode == 3 && (extraFlags & CreatureStored::kExtraMinHitPoints) != 0) m_bMinHitPoints = 1;
    if (g_nEngineMode != 3) ConvertStoredColors();
    std::memcpy(m_colors, m_storedStats + CreatureStored::kColors, kColorCount);

    m_animation.m_pAnimation.reset(CCreatureAnimation::Create(uint16_t(GetStoredAnimationId()), m_colors, facing,
                                                              nullptr, int32_t(extraFlags & 2)));
    if (CCreatureAnimation* animation = m_animation.m_pAnimation.get(); animation && animation->GetListType() == 2) {
        const int16_t rounded = int16_t(((facing + 2) & ~3) % 16);
        m_nFacing = m_nWantedFacing = rounded;
        animation->SetDirection(rounded);
    }

    char scriptName[CCreatureFileHeader::kScriptNameSize + 1] = {};
    std::memcpy(scriptName, header.m_scriptName, CCreatureFileHeader::kScriptNameSize);
    const CObjectSpecifier specifier = CObjectSpecifier::CObjectSpecifierWithName(
        header.m_EA, header.m_general, header.m_race, header.m_class, header.m_specific, header.m_gender,
        header.m_alignment, m_id, header.m_functions, CTextString(scriptName));
    SetObjectSpecifierEx(specifier, 1, 1);
    if (GetStoredStateFlags() & kStateDead) {
        m_objectSpecifier.m_general = 3;
        m_storedSpecifier.m_general = 3;
    }
    m_scriptName = scriptName;
    m_dialog = header.m_dialogue;

    m_bonusStats->Clear();
    RefreshState();
    m_tempStats->Assign(*m_derivedStats);
    return true;
}

void CGameSprite::WriteCreatureFile(std::vector<uint8_t>& data, int16_t& facing, int) {
    CCreatureFileHeader header;
    std::memcpy(header.m_storedStats, m_storedStats, kStoredStatsSize);
    // The constitution bonus is the engine's own addition, never part of an image.
    header.SetStoredU16(CreatureStored::kHitPoints, uint16_t(GetStoredHitPoints() - m_conHitPoints));
    header.SetStoredU16(CreatureStored::kMaxHitPoints, uint16_t(GetStoredMaxHitPoints() - m_conHitPoints));
    header.SetStoredU8(CreatureStored::kEffectVersion, 1);
    header.m_EA = m_storedSpecifier.m_EA;
    header.m_general = m_secondSpecifier.m_general;
    header.m_race = m_storedSpecifier.m_race;
    header.m_class = m_storedSpecifier.GetClass();
    header.m_specific = m_storedSpecifier.m_specific;
    header.m_gender = m_storedSpecifier.m_gender;
    header.m_alignment = GetAlignment();
    header.m_instanceID = m_storedSpecifier.m_instanceID;
    std::memcpy(header.m_functions, m_storedSpecifier.m_functions, CCreatureFileHeader::kFunctionCount);
    header.SetScriptName(m_scriptName.c_str());
    header.m_dialogue = m_dialog;
    CByteWriter writer;
    header.Write(writer);
    data = writer.Take();
    facing = m_nWantedFacing;
}
