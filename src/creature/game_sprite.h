#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "animation/animation_holder.h"
#include "core/types/text_string.h"
#include "creature/sprite_transfer_record.h"
#include "effects/effect_list.h"
#include "world/game_scripted_object.h"

class CActiveEffect;
class CCreatureStats;
class CItemInstance;
class CSpellFileRef;

// A creature placed in an area. So far what the variable tables hand their records to (its id,
// its position and its two effect lists), what the rules read of it (object specifier, stored
// statistics, kit, script name, colours) and its statistic blocks.
class CGameSprite : public CGameScriptedObject {
public:
    static constexpr int kTimedEffects = 1;
    static constexpr int kEquippedEffects = 2;
    static constexpr int kColorCount = 7;
    // The stored statistics record: the creature resource's bytes after its signature and version.
    static constexpr size_t kStoredStatsSize = 616;
    static constexpr uint32_t kStateDead = 0x800;
    static constexpr int kInventorySlots = 40;
    // The slots after the equipment where given items go first.
    static constexpr int kFirstBackpackSlot = 18;

    CGameSprite();
    ~CGameSprite() override;

    // Takes ownership of the effect and puts it on the timed (1) or equipped (2) list.
    void AddEffect(CActiveEffect* effect, int list, int checkMode, int refresh) override;

    // The working block while the stats-selection flag is set, the second block otherwise.
    CCreatureStats& GetActiveStats() { return m_bUseWorkingStats ? *m_pWorkingStats : *m_pSecondStats; }
    const CCreatureStats& GetActiveStats() const { return m_bUseWorkingStats ? *m_pWorkingStats : *m_pSecondStats; }

    // Puts the item (ownership passes) into the first empty backpack slot; with none free it is
    // dropped (kept in m_dropped until areas hold ground piles).
    void GiveItemInstance(CItemInstance* item);
    CItemInstance* GetItemInSlot(int slot) const;
    // Unequips and deletes the item in the slot, unless keep is set and the item is marked to
    // stay (flag 0x1000000).
    void DestroyItemInSlot(int slot, bool keep);
    // Held (state non-zero) during a conversation, with its value.
    void SetHoldState(int32_t state, int32_t value) {
        m_nHoldState = state;
        m_nHoldValue = value;
    }
    // The slot becomes the selected weapon slot, with the first ability of its item that exists.
    void SelectWeaponSlot(int slot);
    // Non-zero when the selected weapon keeps the off hand empty: flag bits 0x82, or a selected
    // ability of type 2 or 4 for any item but a shield (type 12).
    int HasTwoHandedOrRangedWeapon(int itemType) const;
    void SetSequence(uint8_t sequence) { m_nSequence = sequence; }
    // The channel of the creature's own sounds: its portrait place + 8 in the party, else 14.
    int GetSoundChannel() const;
    bool IsDead() const { return (GetStoredStateFlags() & kStateDead) != 0; }
    // The level the creature casts the spell at: wizard spells (type 1) at its arcane casting level,
    // at least 1; priest spells (type 2) at its priest casting level; others at its highest level.
    int GetCasterLevel(const CSpellFileRef& spell) const;
    // The effect pass at once: the working block from the stored record, the bonus block cleared
    // and added in.
    void RefreshState();

    // Fields of the stored statistics record.
    uint32_t GetStoredFlags() const { return StoredU32(0x08); }
    uint32_t GetStoredStateFlags() const { return StoredU32(0x18); }
    int16_t GetStoredHitPoints() const { return int16_t(StoredU32(0x1C)); }
    void SetStoredStateFlags(uint32_t flags) { SetStoredU32(0x18, flags); }
    void SetStoredFlags(uint32_t flags) { SetStoredU32(0x08, flags); }
    uint32_t GetStoredAnimationId() const { return StoredU32(0x20); }
    void SetStoredAnimationId(uint32_t id) { SetStoredU32(0x20, id); }
    // The id of the animation shown, else the stored one (its low 16 bits): bits 12-15 all set for
    // the game's own animation type, 2 in bits 8-11 for the robed figures.
    uint16_t GetAnimationId() const;

    // The kit as one value: the first kit field in the high half, the second in the low half.
    uint32_t GetKit() const { return (uint32_t(m_nKit[0]) << 16) | m_nKit[1]; }
    void SetKit(uint32_t kit) {
        m_nKit[0] = uint16_t(kit >> 16);
        m_nKit[1] = uint16_t(kit);
    }
    uint32_t GetKitUsabilityMask() const { return m_dwKitUsabilityMask; }
    // The text of the long-name string reference, kept in m_name; without a reference (-1) the
    // name kept.
    const CTextString& GetName();
    // High nibble 1-3 lawful, neutral, chaotic; low nibble 1-3 good, neutral, evil.
    uint8_t GetAlignment() const { return m_objectSpecifier.m_alignment; }

    CEffectList m_timedEffects;
    CEffectList m_equippedEffects;
    // The three statistic blocks: the working block the effect pass rebuilds, the second block
    // that receives copies of it, and the bonus block effects add to within a pass.
    std::unique_ptr<CCreatureStats> m_pWorkingStats;
    std::unique_ptr<CCreatureStats> m_pSecondStats;
    std::unique_ptr<CCreatureStats> m_pBonusStats;
    uint8_t m_bUseWorkingStats = 1;

    uint8_t m_storedStats[kStoredStatsSize] = {};
    CTextString m_scriptName;
    CTextString m_name;
    uint16_t m_nKit[2] = {0, 0x4000};
    uint32_t m_dwKitUsabilityMask = 0;
    uint8_t m_colors[kColorCount] = {};
    // The byte that spell protections compare with statistic 12.
    uint8_t m_nCreatureByte = 0;

    // The animation (may be null) with the creature's overrides of it.
    CAnimationHolder m_animation;
    // The inventory by slot number, null where empty.
    std::unique_ptr<CItemInstance> m_inventory[kInventorySlots];
    std::vector<std::unique_ptr<CItemInstance>> m_dropped;
    int16_t m_nSelectedWeaponSlot = -1;
    int16_t m_nSelectedWeaponAbility = 0;
    // Equip re-entrancy: set while an item is being equipped; a nested request asks for another
    // appearance pass.
    bool m_bEquipping = false;
    bool m_bEquipAgain = false;
    bool m_bEffectsChanged = false;

    // The activity flags: all four set, the creature is found by the area's searches. The first
    // follows the creature's hours, the others scripts and the area.
    int32_t m_bActiveBySchedule = 1;
    int32_t m_bActive = 1;
    int32_t m_bActiveInArea = 1;
    int32_t m_bActive3 = 1;

    // Bit 0x80000000: held by the cinematic freeze.
    uint32_t m_dwFlags = 0;
    uint8_t m_nSequence = 0;
    // Sounds of the animation asked for and not yet played: the battle cry and the selection sound.
    uint8_t m_bBattleCryPending = 0;
    uint8_t m_bSelectionSoundPending = 0;
    // The two target fields the freeze clears.
    int32_t m_nTargetIds[2] = {-1, -1};
    // The spell being cast, the missiles it has left and the casting field.
    int32_t m_nPendingSpellId = -1;
    int32_t m_nMissileCounter = 0;
    int32_t m_nCastingField = 0;
    int32_t m_nHoldState = 0;
    int32_t m_nHoldValue = -1;
    // Set when the host has taken the creature over from the player whose machine built it.
    bool m_bClaimed = false;
    CSpriteTransferRecord m_transferRecord;

private:
    uint32_t StoredU32(size_t offset) const {
        return uint32_t(m_storedStats[offset]) | (uint32_t(m_storedStats[offset + 1]) << 8) |
               (uint32_t(m_storedStats[offset + 2]) << 16) | (uint32_t(m_storedStats[offset + 3]) << 24);
    }
    void SetStoredU32(size_t offset, uint32_t v) {
        for (int i = 0; i < 4; ++i) m_storedStats[offset + size_t(i)] = uint8_t(v >> (8 * i));
    }
};

// The creature an object id names in the object-id table; null when the id is stale or names
// something else.
CGameSprite* FindCreatureById(int32_t id);
