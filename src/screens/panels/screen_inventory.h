#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/types/rectangle.h"
#include "core/types/text_string.h"
#include "resources/names/resource_name.h"
#include "screens/base/vastel_engine.h"

class CGameSprite;
class CItemInstance;
struct CUsableAbilityList;
class CVelGame;

// The inventory: one party member's equipment, quick slots, backpack and the ground at its feet.
// The menu "INVENTORY" draws it and names every position by its screen slot (ITMSLOTS' ALTINDEX);
// the creature's item array is addressed by item slots, converted through GetSlotAltIndex.
class CScreenInventory : public CKeyedEngine<kDefaultKeyBindings> {
public:
    static constexpr int kGroundPiles = 6;
    // Item-slot groups as this screen uses them.
    static constexpr int kAmulet = 0, kArmor = 1, kBelt = 2, kBoots = 3, kCloak = 4, kGauntlets = 5, kHelmet = 6,
                         kRings = 7, kShield = 8, kFist = 9, kQuiver = 10, kPersonal = 11, kBackpack = 12,
                         kWeapons = 14, kHand = 15, kEarringRight = 16, kTattoo = 18, kWrist = 19, kEarringLeft = 20,
                         kChest = 21, kGround = 22;
    // Engine strings of the screen's notices.
    static constexpr int32_t kTextBackpackFull = 0xF0003A;
    static constexpr int32_t kTextRecharging = 0xF00085;
    static constexpr int32_t kTextPaused = 0xF001BB;
    static constexpr int32_t kTextReceiverDead = 0xF00382;
    static constexpr int32_t kTextOutOfReach = 0xF00383;
    static constexpr int32_t kTextItemReturned = 0xF003C6;
    static constexpr int32_t kTextPileLocked = 0xF0040D;
    static constexpr int32_t kTextPileTrapFound = 0xF0040E;
    static constexpr int32_t kTextPileTrapped = 0xF0040F;
    static constexpr int32_t kTextLearnFailedUnknown = 0xF0043F;
    static constexpr int32_t kTextAlreadyKnown = 0xF00440;
    static constexpr int32_t kTextKitForbids = 0xF00441;
    static constexpr int32_t kTextLevelFull = 0xF00442;
    static constexpr int32_t kTextLearned = 0xF00443;
    static constexpr int32_t kTextJournalRead = 0xF00463;
    static constexpr int32_t kTextLevelTooHigh = 0xF00757;
    static constexpr int32_t kAnySlot = 0x7FFF;

    CScreenInventory();
    ~CScreenInventory() override;

    // ---- the screen base's operations ----
    void EngineActivated() override;
    void EngineDeactivated() override;
    void OnGameStarted() override;
    void OnCtrl(int down) override { m_nModifiers = uint8_t(down); }
    int GetCtrl() override { return m_nModifiers; }
    int WantsMouseMove() override { return 1; }
    int WantsLButton() override { return 1; }
    int WantsRButton() override { return 1; }
    void OnMouseMove(int x, int y) override { KeepMousePoint(x, y); }
    void OnLButtonDblClk(int x, int y) override { KeepMousePoint(x, y); }
    void OnRButtonDown(int x, int y) override { KeepMousePoint(x, y); }
    void OnRButtonUp(int x, int y) override { KeepMousePoint(x, y); }
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnKeyDown(int count) override;
    void OnFrameUpdate() override;
    void OnFrameRender() override;
    void OnPortraitLClick(int index) override;
    void OnPortraitDblClick(int index, int flags) override { RefreshCharacterTable(); }
    // A held item goes back (its slot, the backpack, the ground, a plain item's place, else it is
    // deleted), and the ground piles are resynchronised.
    void OnLeaveEngine() override;
    // The selected member's record is refreshed when it is the creature that changed.
    void OnCharacterChanged(int32_t objectId) override;

    // Asked after the left panel switched here; the screen rebuilds its slots when it next
    // updates. Nothing in a multiplayer session.
    void Refresh();

    // ---- slot numbering ----
    // The item slot of a screen slot, -1 none; unless raw, the first weapon entry stands for the
    // first fist slot while no weapon slot holds an item.
    int GetSlotAltIndex(int screenSlot, bool raw) const;
    // "weapon0", "ring1", ...; empty when the slot is in none of the screen's groups.
    CTextString GetSlotName(int screenSlot) const;
    // The item a slot shows (the first weapon slot falls back to another weapon, then the fist;
    // a ground slot shows the pile's item at the page offset). Null for none.
    CItemInstance* GetSlotItem(int screenSlot) const;
    // The screen slot of a group's entry, -1 outside it.
    static int ScreenSlotOf(int group, int entry);
    // The group (and entry) holding a screen slot among the given groups, -1 none.
    static int FindScreenSlotGroup(int screenSlot, const int* groups, int count, int* entry = nullptr);

    // ---- where the held item goes ----
    // The screen slot the held item would go to by its type; 0 with nothing held.
    int GetTargetSlotForItem();
    bool CanHeldItemGoToSlot(int screenSlot) const;
    // The first empty entry's screen slot, the last entry's when all are filled, -1 for an empty
    // group.
    int FindFreeSlotInGroup(int group) const;

    // ---- which slots exist ----
    bool IsSlotAvailable(int screenSlot) const;
    // Engine mode 3: bit (screen slot mod 32) for each jewellery, hand, wrist, chest and tattoo
    // slot the member's companion index allows.
    uint32_t GetCompanionSlotMask() const;

    // ---- highlight states and ability choices ----
    int GetSlotState(int screenSlot);
    int GetWeaponSlotState(int screenSlot);
    int GetEquipSlotState(int screenSlot);
    bool HasAbilityChoice(int screenSlot);
    std::unique_ptr<CUsableAbilityList> GetSlotAbilityList(int screenSlot);
    void SelectItemAbility(int ability, int ammunitionSlot, int screenSlot);

    // ---- Use and identification ----
    int GetItemUseKind(int screenSlot);
    bool CanUseItemInSlot(int screenSlot, int useKind);
    CTextString GetUseButtonText(int screenSlot, int useKind) const;
    void OnUseButtonClick(int screenSlot, int useKind);
    void UseItem(int screenSlot);
    void UseItemOnSelf(int itemSlot, int32_t memberId, int ability, CItemInstance& item);
    void LearnSpellFromScroll(int screenSlot);
    void ReadScrollIntoJournal(int screenSlot);
    void CheckItemIdentify(int screenSlot);
    bool GetScrollIdentifyEnabled(int screenSlot);
    void OnScrollIdentify(int screenSlot);
    bool GetSpellIdentifyEnabled(int screenSlot);
    void OnSpellIdentify(int screenSlot);

    // ---- the ground ----
    int32_t GetGroundPileId(int portrait, bool force);
    void ResetGroundState();
    // The container-item resync for every cached pile; the cache is cleared.
    void FlushGroundPiles();
    int GetGroundPageSize() const;
    int GetCurrentGroundPage() const;
    int GetMaxGroundPage();
    void OnGroundPage(int delta);

    // ---- moving items ----
    // The one drag and drop: picks up, puts down, swaps, equips and moves to the ground; amount
    // 0xFFFF is the whole stack. True when something moved.
    bool MoveItem(int screenSlot, bool interactive, uint16_t amount, bool mergeStacks);

    // ---- giving the held item ----
    bool GiveHeldItemTo(int portrait, bool interactive);
    bool CanReachHeldItemOwner(int portrait) const;
    // The reach of a held item: dx^2 + 16 dy^2 / 9 within 512 pixels.
    static bool IsWithinReach(int dx, int dy);

    // ---- sounds, notices, the member ----
    // Each given item's sound once: the put-down item's drop sound, the picked-up item's take
    // sound.
    static void PlayItemMoveSounds(const CItemInstance* putDown, const CItemInstance* pickedUp);
    // The item's take sound then its drop sound.
    static void PlayItemMoveSounds(const CItemInstance& item);
    static void PlayItemTakeSound(const CItemInstance& item);
    static void PlayItemDropSound(const CItemInstance& item);
    // The sound name for the item: the type's ITEMTYPE column, else the built-in one.
    static CTextString GetItemMoveSound(const CItemInstance& item, bool take);
    // TEXT_inventoryError = the reference's text, its sound on channel 0; 0 and -1 clear it.
    void ShowInventoryError(int32_t reference);
    void ShowInventoryErrorWithSound(int32_t reference, const CTextString& sound);
    void ShowPauseNotice();
    void RefreshCharacterTable();
    // The scripts' `currentID` (-1 without a member), the member's character table and the
    // script's "updateAttrTable()".
    void RefreshAttributes(int flag);
    void ClearPortraitHighlights();
    // The held item's better wearers: members refusing it in dark red, those it raises most in
    // light blue.
    void HighlightUpgradeMembers();
    // Engine mode 3: the selected member's remark on the held item it cannot take.
    void PlayRefusedItemRemark() const;
    void UpdateMultiPlayerViewable();
    bool IsMultiPlayerViewable() const { return m_bMultiPlayerViewable != 0; }
    bool IsSpriteOrderable();
    // The selected member, null when it cannot be looked up.
    CGameSprite* GetSelectedMember() const;
    CGameSprite* GetMember(int portrait) const;

    // The weight box of the menu's weight item.
    void DrawEncumbrance(const CRectangle& rect);
    // Draws the weight box of that weight against that limit into the rectangle.
    static void DrawWeightBox(const CRectangle& rect, int32_t weight, int32_t maximum, bool backpackFull);
    // One cell the weight box draws: a frame of a cell resource into a rectangle.
    struct SWeightCell {
        CTextString m_name;
        int m_nFrame = 0;
        CRectangle m_rect;
        uint32_t m_nFlags = 0;
    };
    // Where the weight box puts its background, the carried weight (with its unit mark) and the
    // limit, given each cell frame's size.
    using FrameSizeOf = bool (*)(const CTextString& name, int frame, int& width, int& height);
    static std::vector<SWeightCell> LayoutEncumbrance(const CRectangle& rect, int32_t weight, int32_t maximum,
                                                      bool backpackFull, FrameSizeOf sizeOf);

    bool m_bRefreshPending = false;
    // The item held by the cursor (the screen owns it), where it came from (portrait and screen
    // slot, -1 none).
    std::unique_ptr<CItemInstance> m_pTempItem;
    int m_nTempItemOwner = -1;
    int m_nTempItemSlot = -1;
    int m_nGroundOffset = 0;
    int32_t m_anGroundPileId[kGroundPiles] = {-1, -1, -1, -1, -1, -1};
    uint8_t m_abGroundPileValid[kGroundPiles] = {};
    int m_nMouseX = 0;
    int m_nMouseY = 0;
    uint8_t m_nModifiers = 0;
    int32_t m_bMultiPlayerViewable = 0;
    uint8_t m_bPausedOnEntry = 0;
    uint8_t m_bItemReturned = 0;
    // A notice left by the effect code for the next successful move, 0 none.
    int32_t m_nPendingNotice = 0;
    // The learn-spell popup.
    CResourceName m_cLearnSpellResRef;
    int m_nPopupCountdown = 0;
    uint8_t m_bPopupSuppressed = 0;
    uint8_t m_bLearnFailed = 0;
    int32_t m_nLearnFailText = -1;
    // Read at game start and kept; nothing consults it.
    int32_t m_bInventoryPauseWarning = 0;

private:
    void KeepMousePoint(int x, int y) {
        m_nMouseX = x;
        m_nMouseY = y;
    }
    void UpdateLearnSpellPopup();
    void IdentifyItem(CGameSprite& member, int itemSlot, CItemInstance& item);
    // A learn check's reference (0 none) for the spell against the member.
    int32_t CheckLearnSpell(CGameSprite& member, const CResourceName& spell) const;
    bool PassesTargetCheck(int screenSlot) const;
    int OverflowCheck(int group, int result) const;
    void SendPileResync(int32_t pileId) const;
};
