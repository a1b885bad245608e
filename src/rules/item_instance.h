#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "core/types/pointer_list.h"
#include "core/types/rectangle.h"
#include "core/types/text_string.h"
#include "resources/objects/resource.h"
#include "rules/stored_item_record.h"

class CActiveEffect;
class CByteReader;
class CByteWriter;
class CGameEntity;
class CGameSprite;
class CResourceItem;
class CSoundSample;
struct CItemFileHeader;
struct lua_State;

using CItemFileRef = CResourceHolder<1005>;

// One item as the world holds it: its ITM resource and what the file cannot hold (three usage
// counts, the expiry, the flags whose bit 0 marks it identified). Everything else is read from the
// item file on demand; an empty name or an unknown resource is the empty item, for which every
// accessor answers its zero value.
struct CEffectBlock;

class CItemInstance {
public:
    static constexpr uint32_t kIdentified = 0x1;

    CItemInstance();
    virtual ~CItemInstance();
    CItemInstance(const CItemInstance&) = delete;
    CItemInstance& operator=(const CItemInstance&) = delete;

    // ---- construction ----
    void ConstructFromRecord(const CResourceName& name, uint16_t usage0, uint16_t usage1, uint16_t usage2,
                             uint16_t expiry, uint32_t flags);
    // From a received 20-byte record; false (the empty item) when fewer bytes arrived.
    bool ConstructFromMessage(std::span<const uint8_t> record);
    void ConstructCopy(const CItemInstance& other);
    // The usability list emptied, the two sounds made anew, the resource let go; usages 1, 1, 1,
    // expiry 0; flags kept.
    void Clear();
    void SetResRef(const CResourceName& name);
    bool IsValid() const;
    const CResourceName& GetResRef() const { return m_resource.GetName(); }

    // ---- per-copy state ----
    int GetUsageCount(int n) const;
    void SetUsageCount(int n, int value);
    // 1-255: days from now, stored as the game hour then plus 255 (16 bits); other values as given.
    void SetExpiry(int value);
    uint16_t GetExpiry() const { return m_nExpiry; }
    uint16_t GetRawUsage(int n) const { return m_nUsage[n]; }
    void SetRawUsage(int n, uint16_t value) { m_nUsage[n] = value; }
    void ToStoredRecord(uint8_t out[CStoredItemRecord::kSize]) const;
    CStoredItemRecord ToStoredRecord() const;
    bool IsIdentified() const { return (m_dwFlags & kIdentified) != 0; }

    // ---- the item file ----
    int32_t GetNameStrref() const;
    int32_t GetDescriptionStrref() const;
    CResourceName GetReplacementResRef() const;
    uint32_t GetFlags() const;
    uint16_t GetItemType() const;
    uint32_t GetUsabilityFlags() const;
    uint16_t GetAnimationCode() const;
    uint8_t GetMinLevel() const;
    uint8_t GetMinStrength() const;
    uint8_t GetMinStrengthBonus() const;
    uint8_t GetMinIntelligence() const;
    uint8_t GetMinDexterity() const;
    uint8_t GetMinWisdom() const;
    uint8_t GetMinConstitution() const;
    uint8_t GetMinCharisma() const;
    uint32_t GetKitUsability() const;
    uint8_t GetProficiency() const;
    uint32_t GetPrice() const;
    uint16_t GetMaxStack() const;
    bool IsStackable() const { return GetMaxStack() > 1; }
    CResourceName GetIconResRef() const;
    uint16_t GetLoreToIdentify() const;
    CResourceName GetGroundIcon() const;
    uint32_t GetWeight() const;
    CResourceName GetDescriptionIcon() const;
    struct STypeFlagsAndEnchantment {
        int32_t m_nType = 0;
        int32_t m_nFlags = 0;
        int32_t m_nZero = 0;
        int32_t m_nEnchantment = 0;
    };
    void GetTypeFlagsAndEnchantment(STypeFlagsAndEnchantment& out) const;
    int GetAbilityCount() const;
    // The 56-byte record, null when out of range or of type 0.
    const uint8_t* GetAbility(int n) const;
    int GetAbilityMaxCharges(int n) const;
    int GetHeaderEffectCount() const;
    // The i-th equipping effect as a record; false when there is none.
    bool GetHeaderEffectBlock(int i, CEffectBlock& out) const;
    // The effects of ability a as records: their count, and the i-th (false when none).
    int GetAbilityEffectCount(int a) const;
    bool GetAbilityEffectBlock(int a, int i, CEffectBlock& out) const;

    // ---- effects and wearing ----
    CActiveEffect* CreateAbilityEffect(int ability, int index, const CGameEntity* user) const;
    // 0 when worn; non-zero when an off-hand item is refused beside a blocking weapon.
    int Equip(CGameSprite& creature, int slot, bool skipEffects);
    void Unequip(CGameSprite& creature, int slot, bool refresh, bool skipEffects);
    // 0 none, 1 armour, 2 headgear, 3 shield, 4 weapon; code: at most two characters.
    int GetEquipKind(CTextString& code, const CGameSprite* creature) const;
    int32_t GetInventoryScreenSlot() const;
    // The creature item slot the item's type goes to: the first entry of its ITEMTYPE SLOT group;
    // -1 when the type names no group with entries.
    int32_t GetTargetItemSlot() const;
    void RebuildUsabilityEffects();
    const CPointerList& GetUsabilityEffects() const { return m_usabilityEffects; }

    // ---- descriptions for the scripts ----
    // A new table with the item's fields on top of the stack.
    void PushItemTable(lua_State* L) const;
    CTextString BuildDescription() const;

    // The item's own drop and take sounds; no sound unless given one (the item file names none).
    CSoundSample& GetDropSound() const { return *m_pDropSound; }
    CSoundSample& GetTakeSound() const { return *m_pTakeSound; }
    uint16_t m_nUsage[3] = {1, 1, 1};
    uint16_t m_nExpiry = 0;
    uint32_t m_dwFlags = 0;

private:
    void ResolveRandomTreasure(const CResourceName& name);
    // The parsed item, null for the empty item.
    const CResourceItem* Item() const;
    bool Header(CItemFileHeader& header) const;
    void DeleteUsabilityEffects();

    void MakeSounds();

    CItemFileRef m_resource;
    std::unique_ptr<CSoundSample> m_pDropSound;
    std::unique_ptr<CSoundSample> m_pTakeSound;
    mutable int m_nAbilityCount = 0;
    CPointerList m_usabilityEffects{10};
};
