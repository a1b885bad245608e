#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/types/text_string.h"
#include "resources/names/resource_name.h"
#include "screens/base/vastel_engine.h"

class CFont;
class CGameSprite;
class CItemInstance;
class CShop;
struct lua_State;

// Fields of the script table on top of the stack, as the store's panels fill `store`; a text
// field that holds no text reads empty.
void SetStoreField(lua_State* L, const char* name, int64_t value);
void SetStoreTextField(lua_State* L, const char* name, const CTextString& text);
CTextString StoreTextField(lua_State* L, const char* name);

// Stores, temples and inns: one party member (the customer) deals with a store a proprietor runs.
// The screen keeps a working copy of the store, four lists of entries the menus mark and four
// running totals, and hands its lists to the menus in the script table `store`.
class CScreenStore : public CKeyedEngine<kDefaultKeyBindings> {
public:
    static constexpr int kPanelButtons = 4;
    // Store types and flag bits as the screen reads them.
    static constexpr uint32_t kTavern = 1, kInn = 2, kTemple = 3, kContainer = 5;
    static constexpr uint32_t kFlagBuy = 0x1, kFlagSell = 0x2, kFlagIdentify = 0x4, kFlagSteal = 0x8,
                              kFlagCures = 0x20, kFlagDrinks = 0x40, kFlagNoDonations = 0x100, kFlagStolen = 0x1000;
    // Engine strings of the refusals and reports.
    static constexpr int32_t kTextDrinkGold = 0xF00361, kTextIdentifyGold = 0xF00362, kTextBuyGold = 0xF00363,
                             kTextRoomGold = 0xF00364, kTextSpellGold = 0xF00365, kTextStolen = 0xF00381,
                             kTextDonationThanks = 0xF003BD, kTextDonationSmall = 0xF003BE,
                             kTextTooDrunk = 0xF00408, kTextRestQuestion = 0xF0039F, kTextRested = 0xF00482;
    static constexpr int32_t kRoomTexts[4] = {0xF001BD, 0xF001AE, 0xF001B7, 0xF001C6};

    // One entry of the four lists: a ware, a good of the customer, an item to identify or a cure.
    struct SEntry {
        std::unique_ptr<CItemInstance> m_pOwned;  // store, identify and bag entries own a copy
        CItemInstance* m_pItem = nullptr;         // group entries point at the character's item
        CResourceName m_name;                     // a cure's spell
        int m_bSelected = 0;
        int m_bValid = 1;
        int m_nIndex = 0;
        int32_t m_nTotal = 0;
        int32_t m_nUnitPrice = 0;
        int32_t m_nCount = 1;
        int32_t m_nMaxCount = 1;
        uint32_t m_nStockCount = 1;
    };

    CScreenStore();
    ~CScreenStore() override;

    // ---- opening and closing ----
    // The visit the screen serves, from SetStore to CloseStore: the store's name, the proprietor
    // and the customer.
    void SetStore(const CResourceName& store, int32_t proprietorId, int32_t customerId);
    void CloseStore();
    bool IsOpen() const { return m_bOpen != 0; }
    int GetDefaultMenuId() const;
    void SetDefaultMenu(int menuId);
    void EngineActivated() override;
    void EngineDeactivated() override;
    void OnPortraitLClick(int index) override;
    void OnFrameUpdate() override;
    void OnKeyDown(int count) override;
    void OnCtrl(int down) override { m_nCtrlState = uint8_t(down); }
    int GetCtrl() override { return m_nCtrlState; }

    // ---- the panel chooser ----
    static const char* GetMenuName(int panelId);
    int GetPanelButtonId(int panelId) const;
    int GetPanelButtonPanelId(int button) const;
    int GetPanelButtonEnabled(int button) const;
    int GetPanelButtonSequence(int button) const;
    int32_t GetPanelButtonToolTip(int button) const;

    // ---- the customer ----
    CGameSprite* GetSelectedMember() const;
    CGameSprite* GetProprietor() const;
    CTextString GetCharacterName() const;
    bool IsCharacterSelectable(int portrait) const;
    bool IsSelectedCharacterControllable(int portrait) const;
    bool CanSelectedCharacterSteal() const;

    // ---- marking ----
    void SelectStoreItem(int index, bool marked);
    void SelectGroupItem(int index, bool marked);
    void SelectIdentifyItem(int index, bool marked);
    void SelectSpellItem(int index, bool marked);
    void SetStoreItemCount(int index, int32_t count);
    void SetGroupItemCount(int index, int32_t count);
    // The store total (marked wares) and the group total (marked goods, count x unit price with a
    // bag open); ComputeGroupTotal is the name the store messages use for the latter.
    uint32_t ComputeStoreTotal() const;
    uint32_t ComputeCartTotal() const;
    uint32_t ComputeGroupTotal() const { return ComputeCartTotal(); }

    // The store being visited and the open bag (a container item's contents as a store): null when
    // none.
    CShop* GetVisitedStore() const { return m_pStore.get(); }
    CShop* GetOpenBag() const { return m_pBag.get(); }

    // ---- trade ----
    void RebuildStoreItems();
    void RebuildGroupItems();
    bool IsBuyItemButtonClickable() const;
    void OnBuyItemButtonClick();
    bool IsSellItemButtonClickable() const;
    void OnSellItemButtonClick();
    bool IsStealItemButtonClickable() const;
    void OnStealItemButtonClick();
    void OpenBag(const CResourceName& bag);
    void CloseBag(bool save);
    void OnCloseBagButtonClick();

    // ---- services ----
    bool IsIdentifyItemButtonClickable() const;
    void OnIdentifyItemButtonClick();
    bool IsBuySpellButtonClickable() const;
    void OnBuySpellButtonClick();
    void RebuildSpellItems();
    bool IsSpellUseful(int portrait, const CResourceName& spell) const;
    int32_t GetDonationAmount() const;
    void SetDonationAmount(int32_t amount);
    bool IsDonateButtonClickable() const;
    void OnDonateButtonClick();
    void OnBuyDrinkButtonClick(int drink);
    uint32_t GetRoomCost() const;
    bool IsRoomTypeClickable(int kind) const;
    bool IsRentRoomButtonClickable() const { return m_nRoomType != 0; }
    void OnRentRoomButtonClick();
    void RestParty();

    // ---- leaving ----
    bool IsMainDoneButtonClickable() const;
    void OnMainDoneButtonClick();

    // ---- the panels' script fields ----
    void UpdateBuySellPanel();
    void UpdateIdentifyPanel();
    void UpdateBuySpellPanel();
    void UpdateBuyDrinksPanel();
    void UpdateRentRoomPanel();

    uint8_t m_nCtrlState = 0;
    // The world's pause when a bag's store took the screen.
    uint8_t m_bPausedOnEntry = 0;
    CResourceName m_store;
    int32_t m_nProprietorId = -1;
    int32_t m_nCustomerId = -1;
    // The positions in the tavern and temple rumour dialogues, fresh at every opening.
    int32_t m_anDialogueStates[2] = {-1, -1};
    uint8_t m_bOpen = 0;
    std::unique_ptr<CShop> m_pStore;
    std::unique_ptr<CShop> m_pBag;
    std::vector<SEntry> m_storeItems;
    std::vector<SEntry> m_groupItems;
    std::vector<SEntry> m_spellItems;
    std::vector<SEntry> m_identifyItems;
    int32_t m_anPanelIds[kPanelButtons] = {-1, -1, -1, -1};
    uint32_t m_nStoreTotal = 0;
    uint32_t m_nGroupTotal = 0;
    uint32_t m_nSpellTotal = 0;
    uint32_t m_nIdentifyTotal = 0;
    int32_t m_nRoomType = 0;
    uint8_t m_nCharisma = 9;
    // The title, text and tool-tip fonts, loaded at every activation.
    static constexpr int kFontCount = 3;
    std::unique_ptr<CFont> m_apFonts[kFontCount];
    int32_t m_nHiddenContainers = 0;

private:
    bool HasStoreName() const { return m_pStore != nullptr && m_store.IsSet(); }
    bool IsValidButton(int button) const { return button >= 0 && button < kPanelButtons && HasStoreName(); }
    void ClearStore();
    void CaughtStealing(CGameSprite& thief);
    // A store or bag loaded, and let go, the way the session has it: the host's cache holds a use of
    // it meanwhile.
    // False when a client could not fetch the host's copy: it has left the session, and the shop
    // holds nothing.
    bool LoadSessionStore(CShop& shop, const CResourceName& name);
    void ReleaseSessionStore(const CResourceName& name);
    // A session's bookkeeping of a ware put into or taken out of a store or bag: the other machines
    // are told, the host's cached copy follows, a client marks its own resource stale.
    void NoteStoreAdd(const CShop& store, const CItemInstance& item) const;
    void NoteStoreRemove(const CShop& store, const CItemInstance& item, uint32_t flags, bool byIdentified) const;
    // A rumour of the dialogue the header names, with its blank line, when one holds.
    void AppendRumour(size_t dialogueField, int32_t& state, CTextString& text);
    void BuildChooser();
    int32_t PartyGold() const;
    // True, with the refusal's text popped up, when the party's gold is below the price.
    bool RefusedForGold(int64_t price, int32_t refusal) const;
    int32_t Reputation() const;
    // Slots a marked ware needs in the pack, the stacks it joins not counted.
    bool MarkedWaresFit(bool onlyOne) const;
    // The script table `store` on top of the stack (made when missing).
    static void PushStoreTable(lua_State* L);
    void PushCapacityFields(lua_State* L) const;
};
