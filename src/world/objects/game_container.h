#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/types/rectangle.h"
#include "media/image/cell_image.h"
#include "resources/names/resource_name.h"
#include "rules/stored_item_record.h"
#include "world/area_file/area_record.h"
#include "world/area_file/container_record.h"
#include "world/objects/scripted/game_scripted_object.h"

class CGameSprite;
class CItemInstance;

// A container placed in an area (a chest, a shelf, a body) or a ground pile (type 4): its outline
// and box for clicks, the point creatures use it from, its items, a lock and a trap.
class CGameContainer : public CGameScriptedObject {
public:
    // The record's container type; 4 is a pile on the ground.
    static constexpr uint16_t kTypePile = 4;
    static constexpr uint32_t kFlagLocked = 0x01;
    static constexpr uint32_t kFlagResetTrap = 0x08;
    static constexpr uint32_t kFlagDisabled = 0x20;
    static constexpr uint32_t kFlagKeptPile = 0x40;
    static constexpr int32_t kTicksPerDay = 108000;
    static constexpr const char* kGoldItem = "MISC07";
    static constexpr int32_t kGoldStack = 50000;
    static constexpr uint16_t kItemTypeBag = 36;
    static constexpr int kPileIcons = 3;
    static constexpr int16_t kTriggerClicked = 112;

    CGameContainer();
    // Construction steps 1 to 6 (runs past the tables are dropped; "T2" names give a table's
    // rows); Create takes the id and places it.
    CGameContainer(CGameArea* area, const CContainerRecord& record, std::span<const CAreaVertex> vertices,
                   std::span<const CStoredItemRecord> items);
    ~CGameContainer() override;
    static CGameContainer* Create(CGameArea* area, const CContainerRecord& record, std::span<const CAreaVertex> vertices,
                                  std::span<const CStoredItemRecord> items);
    // A ground pile of the box (right and bottom outside it), used from its centre, with no
    // outline, name, script, lock or trap; new until its first update.
    explicit CGameContainer(const CRectangle& pileBox);
    // The pile with an id in the area's back layer; null (and nothing kept) when no id is free.
    static CGameContainer* CreatePile(CGameArea* area, const CRectangle& pileBox);

    // ---- the entity's operations ----
    void AIUpdate() override;
    bool PermitsSaving(int32_t& refusalText, bool checkSituation, bool checkBattle) override {
        return PermitsSavingAlways(refusalText, checkSituation, checkBattle);
    }
    bool PassTime(int32_t ticks) override;
    void DebugDump(const CTextString& text, bool print) override;
    bool IsOver(const CPosition& point) override;
    void RemoveFromArea() override { RemoveAndDelete(); }
    // The first selected creature walks to the use point and opens it; the others stop.
    void OnGroupOrder(const CPosition& point) override;
    // The outline, state icon and a pile's item icons.
    void Render(CGameArea* area, CDisplayMode* surface) override;
    void SetHoverCursor(const CPosition& point) override;
    // 30: the effects they act on take hold at once (area_object_effects.cpp); every effect is
    // deleted.
    void AddEffect(CActiveEffect* effect, int list, int checkMode, int refresh) override;
    CRectangle GetBoundingRect() const override { return m_rBox; }
    // 49, 50
    virtual const std::vector<CPosition>& GetOutline() const { return m_outline; }
    virtual uint16_t GetOutlineCount() const { return uint16_t(m_outline.size()); }

    // The record with its counts, the outline and the non-empty items; first indexes are the
    // writer's.
    void Marshal(CContainerRecord& out, std::vector<CAreaVertex>& vertices, std::vector<CStoredItemRecord>& items) const;
    // The area's name length and characters, the vertex and item counts (u16), the record, the
    // vertices and the items.
    void MarshalForNetwork(std::vector<uint8_t>& out) const;
    // The item at the index with its expiry checked: an expired item becomes its replacement, or
    // leaves the list (null). Null for an empty entry or beyond the list.
    CItemInstance* GetItem(int index);
    // The empty slots are taken out, the others keeping their order.
    void CompactItems();
    // Puts the item into the slot (its old item freed), or appends a non-null item when the list
    // is shorter; a pile's icons follow.
    void SetItem(int index, std::unique_ptr<CItemInstance> item);
    // With send set, a copy goes to the container's owner as CMessageSetContainerItem (slot
    // 0x7FFF appends) and the local item is freed; else it is appended here and the container
    // rebuilds. True.
    bool AddItem(std::unique_ptr<CItemInstance> item, uint8_t flag, int16_t slot, bool send);
    // Gold as "MISC07" stacks of at most 50,000, each sent to the owner's machine.
    void AddGold(uint32_t amount);
    // Removes every gold item and answers the sum of their stacks.
    int32_t TakeGold();
    int CountItems() const;
    // The index (empty entries counted) of the first item of the name; -1 when none.
    int FindItemByResRef(const CResourceName& name) const;
    // The giver's droppable items of the slots the kind admits (0 all, 1 the backpack, 2 all but
    // the backpack, 3 the off hand and weapon slots, 4 the quick items; any other kind nothing)
    // come here in slot order as messages: the copies only without a session or on the host, the
    // removals from every machine. Their quick-item and weapon buttons are emptied.
    void TakeCreatureItems(CGameSprite& giver, uint32_t kind);
    void SetFlashTimer(int16_t value);
    // The current hour of the game clock: ticks / 15 / 60 / 5.
    static int32_t CurrentHour();

    // ---- members, in the order of the design ----
    CRectangle m_rBox;
    std::vector<CPosition> m_outline;
    // The slots in order; an emptied slot holds null until the slots are compacted.
    std::vector<std::unique_ptr<CItemInstance>> m_items;
    uint16_t m_nContainerType = 0;
    CPosition m_ptUse;
    // The ground icons of a pile's first items, in item order.
    CCellImage m_aPileIcons[kPileIcons];
    uint8_t m_nPileIcons = 0;
    uint8_t m_bRemove = 0;
    CResourceName m_scriptName;
    int16_t m_nLockDifficulty = 0;
    uint32_t m_dwFlags = 0;
    int16_t m_nTrapDetection = 0;
    int16_t m_nTrapRemoval = 0;
    int16_t m_nTrapped = 0;
    int16_t m_nTrapDetected = 0;
    // The point the trap's spell is cast from, which projectiles aim at.
    int32_t m_nTrapLaunchX = 0;
    int32_t m_nTrapLaunchY = 0;
    int16_t m_nTriggerRange = 0;
    std::string m_sOwner;
    CResourceName m_key;
    uint32_t m_nBreakDifficulty = 0;
    // The outline flashes while the countdown is above 0.
    int16_t m_nFlashCountdown = 0;
    uint32_t m_nLockpickString = 0xFFFFFFFFu;
    int32_t m_bNewPile = 0;
    int32_t m_bRebuild = 0;
    std::string m_sName;
    // The conversation a script gave the container (not part of its record).
    void SetDialog(const CResourceName& name) { m_dialogue = name; }
    CResourceName m_dialogue;
    // Set on a ground pile that held items when the area's piles were flagged.
    uint8_t m_bPileMarked = 0;
    // A random-treasure item resolved while building: the host announces the contents.
    bool m_bChanged = false;
    // Set while one transfer of the container panel is under way: a second click waits for the
    // transfer's refresh message.
    uint8_t m_bBusy = 0;

    // The ground icons of the first items of a pile.
    void UpdatePileIcons();

    // ---- finds, counts, stores and the trap ----
    // Stack sizes for stackable items (maximum stack 2 or more), else one per item.
    int32_t CountItemByResRef(const CResourceName& name) const;
    bool HasItemOfType(uint16_t itemType) const;
    // An item whose header flags hold every bit of the mask; skipFlagged passes over items with
    // header flag bit 0.
    bool HasItemWithFlags(uint32_t mask, bool skipFlagged) const;
    void SetFlags(uint32_t flags) { m_dwFlags = flags; }
    void SetTrapped(int16_t trapped) { m_nTrapped = trapped; }
    void SetTrapDetected(int16_t detected) { m_nTrapDetected = detected; }
    // Opening: a trapped container springs on the opener (trigger 82, and disarms unless its
    // trap resets); an untrapped one records trigger 275.
    void SpringTrapOnOpen(const CObjectSpecifier& opener);
    static constexpr int16_t kTriggerTrapSprung = 82;
    static constexpr int16_t kTriggerOpened = 275;

private:
    // The item icons composed on the pile's point.
    void RenderPile(CGameArea& area);
    void AddItemsOfRecord(const CStoredItemRecord& record);
    // A bag's store (type 5): what carries item flag bit 0 goes into this pile, the store is
    // emptied and written back.
    void EmptyBag(const CItemInstance& bag);
};
