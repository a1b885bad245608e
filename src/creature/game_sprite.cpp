#include "creature/game_sprite.h"

#include <algorithm>

#include "core/app/vastel_hollin.h"
#include "effects/active_effect.h"
#include "game/object_id_table.h"
#include "game/timer_world.h"
#include "game/vel_game.h"
#include "animation/creature_animation.h"
#include "rules/creature_stats.h"
#include "rules/item_instance.h"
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
    const int32_t reference = int32_t(StoredU32(0x00));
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
