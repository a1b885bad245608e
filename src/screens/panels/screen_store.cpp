// The store screen: opening and closing a visit, the panel chooser, the customer and the marking
// of the four lists.
#include "screens/panels/screen_store.h"

extern "C" {
#include <lua.h>
}

#include "core/app/engine_mode.h"
#include <SDL_keycode.h>

#include "core/app/hollin.h"
#include "core/app/vastel_hollin.h"
#include "media/text/font.h"
#include "media/video/display_mode.h"
#include "core/settings/script_state.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "messages/creature/message_creature_state.h"
#include "messages/message_router.h"
#include "messages/session/multiplayer_messages.h"
#include "messages/world/message_store.h"
#include "net/multiplayer_network.h"
#include "platform/engine_log.h"
#include "resources/objects/resource.h"
#include "rules/item_instance.h"
#include "rules/shop.h"
#include "screens/world/screen_world.h"
#include "ui/menus/menu_input_state.h"
#include "ui/menus/menu_stack.h"
#include "ui/script_calls/game_script_calls.h"
#include "ui/script_calls/ui_script_file.h"

namespace {

// Ties a panel id to its menu, its sequence number and the text of its tooltip. BuildChooser and
// GetDefaultMenuId write the same ids as plain numbers, so a changed id has to change there too.
struct SStorePanel {
    int32_t m_nId;
    const char* m_szMenu;
    int m_nSequence;
    int32_t m_nToolTip;
};
constexpr SStorePanel kStorePanels[] = {
    {2, "STORE_BUYSELL", 0, 0xF00360}, {4, "STORE_IDENTIFY", 1, 0xF00401}, {5, "STORE_HEALING", 3, 0xF004AD},
    {7, "STORE_ROOMS", 6, 0xF00497},   {8, "STORE_DRINKS", 5, 0xF003C4},   {9, "STORE_DONATE", 4, 0xF003BC},
};

// Null for an id outside the table, which includes the -1 of a button without a panel.
const SStorePanel* FindStorePanel(int32_t id) {
    for (const SStorePanel& panel : kStorePanels)
        if (panel.m_nId == id) return &panel;
    return nullptr;
}

// Count becomes the smaller of the two as unsigned words, so a negative request gives the maximum;
// the value follows the count held, so the cart never prices a count it does not hold.
void HoldEntryCount(CScreenStore::SEntry& entry, int32_t count) {
    // With m_nMaxCount 5 a request of -1 reads as 4294967295 and is held at 5; at a unit price of
    // 20 the total is then 100. A request of 0 is held as 0.
    const uint32_t held = std::min(uint32_t(count), uint32_t(entry.m_nMaxCount));
    entry.m_nCount = int32_t(held);
    // Multiplied in 64 bits, since a large count times the price could overflow a signed 32-bit
    // product.
    entry.m_nTotal = int32_t(int64_t(held) * entry.m_nUnitPrice);
}

}  // namespace

// Expects the table on top of the Lua stack. The pushed value moves it to -2, and lua_setfield
// pops the value, so the table is on top again afterwards.
void SetStoreField(lua_State* L, const char* name, int64_t value) {
    lua_pushinteger(L, lua_Integer(value));
    lua_setfield(L, -2, name);
}

void SetStoreTextField(lua_State* L, const char* name, const CTextString& text) {
    lua_pushstring(L, text.c_str());
    lua_setfield(L, -2, name);
}

CTextString StoreTextField(lua_State* L, const char* name) {
    lua_getfield(L, -1, name);
    // Only a real string is taken; a number, nil or other type gives an empty text. The text is
    // built before the pop because Lua may free the string once it has left the stack.
    CTextString text = lua_type(L, -1) == LUA_TSTRING ? CTextString(lua_tostring(L, -1)) : CTextString();
    lua_pop(L, 1);
    return text;
}

CScreenStore::CScreenStore() {
    InitDefaultKeyBindings(m_keyTable.m_keys);
    // The fonts exist from the start but are empty; EngineActivated loads them through these
    // pointers without a null check.
    for (std::unique_ptr<CFont>& font : m_apFonts) font = std::make_unique<CFont>();
}

CScreenStore::~CScreenStore() = default;

// ---- opening and closing ----

void CScreenStore::ClearStore() {
    // Drops the store without writing it back or releasing it; CloseStore does that first. The
    // customer, the proprietor, the panel ids and m_bOpen are left to the caller.
    m_pStore.reset();
    m_store = CResourceName();
    m_storeItems.clear();
    m_groupItems.clear();
    m_spellItems.clear();
    m_identifyItems.clear();
    m_nStoreTotal = m_nGroupTotal = m_nSpellTotal = m_nIdentifyTotal = 0;
    m_nRoomType = 0;
}

// Begins a visit: loads the store, announces the customer as being in it, picks the charisma and
// builds the chooser. A store still held is dropped without being written, so a running visit has
// to go through CloseStore first.
void CScreenStore::SetStore(const CResourceName& store, int32_t proprietorId, int32_t customerId) {
    CloseBag(true);
    ClearStore();
    m_store = store;
    m_nProprietorId = proprietorId;
    m_nCustomerId = customerId;
    m_anDialogueStates[0] = m_anDialogueStates[1] = -1;
    CVelGame* game = Game();
    m_pStore = std::make_unique<CShop>();
    // A failed load returns before the in-store message and before m_bOpen is set, so no visit is
    // announced that CloseStore would have to take back.
    if (!LoadSessionStore(*m_pStore, store)) {
        ClearStore();
        return;
    }
    SendToRouter(new CMessageSetInStore(1, customerId, customerId));
    if (game != nullptr) {
        const int slot = game->FindCharacterSlot(customerId);
        // A customer outside the party leaves the earlier selection as it was.
        if (slot >= 0) m_nSelectedCharacter = slot;
    }
    // The value used when no member qualifies. Otherwise the first match in portrait order
    // decides, not the best charisma in the party.
    m_nCharisma = 9;
    for (int portrait = 0; game != nullptr && portrait < game->GetPartyCount(); ++portrait) {
        // In a session or with a container only the customer's own charisma counts.
        // IsCharacterSelectable reads the store and the proprietor, so both have to be set before
        // this loop.
        const bool customerOnly = IsApplicationSessionActive() || m_pStore->GetStoreType() == kContainer;
        CGameSprite* member = FindCreatureById(game->GetPartyId(portrait));
        if (member == nullptr) continue;
        if (customerOnly ? member->m_id == customerId : IsCharacterSelectable(portrait)) {
            m_nCharisma = member->m_storedStats.m_nCHR;
            break;
        }
    }
    m_pStore->Restock();
    BuildChooser();
    m_bOpen = 1;
}

// The untouched copy of the game data: "STOR" "V1.0".
static bool IsUnchangedStoreCopy(const CShop& shop) {
    // The words hold their text low byte first: 0x524F5453 is 53 54 4F 52 in memory, "STOR", and
    // 0x302E3156 is 56 31 2E 30, "V1.0".
    return shop.m_nSignature == 0x524F5453u && shop.m_nVersion == 0x302E3156u;
}

// False only for a client whose copy from the host did not come; the shop is cleared then.
bool CScreenStore::LoadSessionStore(CShop& shop, const CResourceName& name) {
    CVelGame* game = Game();
    if (!IsApplicationSessionActive()) {
        shop.LoadFromResource(name);
        return true;
    }
    if (IsApplicationSessionHost()) {
        // The host enters itself as a user of the store; ReleaseSessionStore gives that up again
        // with ReleaseStore.
        if (game != nullptr) game->DemandStore(name, false);
        shop.LoadFromResource(name);
        return true;
    }
    // A client: the host caches the untouched copy for it. Any other copy may be behind the
    // host's (a copy this client changed was tagged and no longer reads): the host's current one
    // is fetched, the host counting this client as one of its users meanwhile.
    shop.LoadFromResource(name);
    if (IsUnchangedStoreCopy(shop)) {
        // The copy at hand is good enough, so the host is only told of the new user.
        // CMessageReleaseStore is the counterpart at closing.
        SendToRouter(new CMessageDemandStore(name, m_nCustomerId, m_nCustomerId));
        return true;
    }
    CVastelHollin* app = g_pVastelHollin;
    if (app == nullptr || !app->GetMultiplayerMessages().RequestResourceFromHost(name, CStoreFileRef::kType, true, true)) {
        EngineLog("Store %s: the host's copy did not come; leaving the session", name.GetText().c_str());
        if (CMultiplayerNetwork* network = GetApplicationNetwork()) network->Disconnect(true);
        shop.Clear();
        return false;
    }
    // Read a second time, because the first load took the old copy from before the transfer.
    shop.LoadFromResource(name);
    return true;
}

// Meant for a running session only: whoever is not the host is taken for a client and sends a
// message. CloseStore makes that check before calling.
void CScreenStore::ReleaseSessionStore(const CResourceName& name) {
    if (IsApplicationSessionHost()) {
        if (Game() != nullptr) Game()->ReleaseStore(name);
    } else {
        SendToRouter(new CMessageReleaseStore(name, m_nCustomerId, m_nCustomerId));
    }
}

// The order matters: the store is written or released while m_pStore and m_store still hold it,
// and the message goes out before the customer id becomes -1.
void CScreenStore::CloseStore() {
    CloseBag(true);
    if (m_pStore != nullptr) {
        if (!IsApplicationSessionActive()) m_pStore->WriteToResource();
        else ReleaseSessionStore(m_store);
    }
    // m_bOpen is set at the end of a successful SetStore, so this message goes out only for a
    // visit that was announced.
    if (m_bOpen) SendToRouter(new CMessageSetInStore(0, m_nCustomerId, m_nCustomerId));
    ClearStore();
    for (int32_t& id : m_anPanelIds) id = -1;
    m_nProprietorId = m_nCustomerId = -1;
    m_bOpen = 0;
}

// Derives two things from the store's type and flags: the key list "storeChooserButtons" for the
// scripts and the panel ids of the buttons. m_pStore must be set.
void CScreenStore::BuildChooser() {
    for (int32_t& id : m_anPanelIds) id = -1;
    const uint32_t type = m_pStore->GetStoreType();
    const uint32_t flags = m_pStore->GetFlags();
    const bool rooms = (m_pStore->GetRoomFlags() & 0xF) != 0;
    const bool trade = (flags & (kFlagBuy | kFlagSell)) != 0;
    // "steal" takes a key of the chooser but no panel button.
    const bool steal = (flags & kFlagSteal) != 0 && g_nEngineMode == 3;
    std::vector<std::pair<const char*, int32_t>> keys;
    // The order of the calls is the order of the buttons. A tavern that trades, identifies and has
    // rooms gives the ids 8, 2, 4 and 7.
    const auto add = [&keys](bool when, const char* key, int32_t id) {
        if (when) keys.emplace_back(key, id);
    };
    switch (type) {
    case 0:
    case 4:
        add(true, "buysell", 2);
        add(flags & kFlagIdentify, "identify", 4);
        add(steal, "steal", -1);
        add(flags & kFlagCures, "buyspell", 5);
        add(rooms, "rentroom", 7);
        break;
    case kTavern:
        add(true, "buydrinks", 8);
        add(trade, "buysell", 2);
        add(steal, "steal", -1);
        add(flags & kFlagIdentify, "identify", 4);
        add(rooms, "rentroom", 7);
        break;
    case kInn:
        add(true, "rentroom", 7);
        add(trade, "buysell", 2);
        add(flags & kFlagDrinks, "buydrinks", 8);
        break;
    case kTemple:
        add(true, "buyspell", 5);
        // GetDefaultMenuId repeats this test, so that a temple never opens on a donation panel its
        // chooser lacks. Change both together.
        add(!(flags & kFlagNoDonations) && g_nEngineMode != 3, "donate", 9);
        add(trade, "buysell", 2);
        add(steal, "steal", -1);
        add(flags & kFlagIdentify, "identify", 4);
        add(rooms, "rentroom", 7);
        break;
    case kContainer:
        add(true, "buysell", 2);
        add(flags & kFlagIdentify, "identify", 4);
        add(flags & kFlagCures, "buyspell", 5);
        break;
    default: break;
    }
    if (lua_State* L = g_pScriptState) {
        lua_newtable(L);
        int n = 0;
        for (const auto& [key, id] : keys) {
            // Lua lists count from 1, hence the increment before use.
            lua_pushstring(L, key);
            lua_rawseti(L, -2, ++n);
        }
        UISetScriptGlobal(L, "storeChooserButtons");
    }
    // The chooser never names more than its four buttons.
    int button = 0;
    // Skipping -1 closes the gap "steal" leaves: the keys buysell, identify, steal and buyspell
    // give the ids 2, 4, 5 and -1. Script positions and button indexes can therefore differ, and
    // ids past the last button are dropped.
    for (const auto& [key, id] : keys)
        if (id != -1 && button < kPanelButtons) m_anPanelIds[button++] = id;
}

// For the store types BuildChooser knows, this is a panel it adds whatever the other flags say.
// Without a store the answer is 2.
int CScreenStore::GetDefaultMenuId() const {
    switch (m_pStore != nullptr ? m_pStore->GetStoreType() : 0) {
    case kTavern: return 8;
    case kInn: return 7;
    case kTemple: return (m_pStore->GetFlags() & kFlagNoDonations) || g_nEngineMode == 3 ? 5 : 9;
    default: return 2;
    }
}

// menuId goes only into "storeCurMenuId". "storeDefaultMenu" follows from the store's type, so the
// two may name different panels.
void CScreenStore::SetDefaultMenu(int menuId) {
    CloseBag(true);
    RebuildStoreItems();
    UISetScriptInt("storeCurMenuId", menuId);
    lua_State* L = g_pScriptState;
    if (L == nullptr) return;
    const uint32_t type = m_pStore != nullptr ? m_pStore->GetStoreType() : 0;
    const char* name = nullptr;
    switch (type) {
    case kTavern: name = "buydrinks"; break;
    case kInn: name = "rentroom"; break;
    case kTemple: name = GetDefaultMenuId() == 5 ? "buyspell" : "donate"; break;
    case 0:
    case 4:
    case kContainer: name = "buysell"; break;
    default: break;
    }
    // A type without a default sets nil, which clears the name a previous store left behind.
    if (name != nullptr) lua_pushstring(L, name);
    else lua_pushnil(L);
    UISetScriptGlobal(L, "storeDefaultMenu");
}

void CScreenStore::EngineActivated() {
    static constexpr const char* kFonts[kFontCount] = {"STONEBIG", "STONESML", "TOOLFONT"};
    for (int i = 0; i < kFontCount; ++i) m_apFonts[i]->Load(g_nEngineMode == 3 ? "BOOKMANI" : kFonts[i]);
    const char* icon = "";
    // Without a store 99 is used instead of 0, so the icon stays empty and a plain shop's is not
    // shown.
    switch (m_pStore != nullptr ? m_pStore->GetStoreType() : 99) {
    case 0:
    case 4: icon = "STORSTOR"; break;
    case kTavern: icon = "STORTVRN"; break;
    case kInn: icon = "STORINN"; break;
    case kTemple: icon = "STORTMPL"; break;
    case kContainer: icon = "STORBAG"; break;
    default: break;
    }
    if (lua_State* L = g_pScriptState) {
        // PushStoreTable leaves the table on the Lua stack; the pop after the icon is set restores
        // the height.
        PushStoreTable(L);
        lua_pushstring(L, icon);
        lua_setfield(L, -2, "icon");
        lua_pop(L, 1);
    }
    // A bag opened from the inventory holds the world still, as the inventory did.
    CVelGame* game = Game();
    if (game != nullptr && !IsApplicationSessionActive() && m_pStore != nullptr && m_pStore->GetStoreType() == kContainer) {
        // Remembered before the pause is forced, so that EngineDeactivated can return to it.
        m_bPausedOnEntry = game->m_bPaused;
        game->m_worldTimer.StopTime();
        game->m_bPaused = 1;
    }
    UpdateCursor(0);
    UIPushMenu("STORE_CHOOSER");
}

void CScreenStore::EngineDeactivated() {
    UIResetInputState();
    CVelGame* game = Game();
    if (game != nullptr && !IsApplicationSessionActive()) {
        // The store's type is read here, so the store must still be held when the screen is left.
        // A container restores the pause found on entry; leaving any other store outside a session
        // sets the world running.
        const bool container = m_pStore != nullptr && m_pStore->GetStoreType() == kContainer;
        game->m_bPaused = container ? m_bPausedOnEntry : 0;
        if (game->m_bPaused == 0) game->m_worldTimer.StartTime();
    }
    UIPopMenu("STORE_CHOOSER");
}

void CScreenStore::OnPortraitLClick(int index) {
    // A member who can't be served leaves the selection, the open bag and the panels untouched.
    if (!IsCharacterSelectable(index)) return;
    m_nSelectedCharacter = index;
    CloseBag(true);
    UpdateBuySellPanel();
    UpdateIdentifyPanel();
    UpdateBuySpellPanel();
}

// The world goes on behind the store.
void CScreenStore::OnFrameUpdate() {
    if (CScreenWorld* world = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineWorld() : nullptr)
        world->UpdateGameWorld(false);
    UpdateCursor(0);
}

void CScreenStore::OnKeyDown(int count) {
    constexpr int kChatBinding = 26;
    constexpr int kFirstPortraitBinding = 175;
    const CVelGame* game = Game();
    const int* keys = GetVirtualKeyBuffer();
    // Never reads past the key buffer, even if count is larger.
    const int n = std::min(count, int(GetNumVirtualKeys()));
    for (int i = 0; i < n; ++i) {
        const int key = keys[i];
        if (key == SDLK_PRINTSCREEN) {
            // Only marks the screenshot as pending. The key is then done with and is not compared
            // with the bindings.
            if (CDisplayMode* display = g_pHollin != nullptr ? g_pHollin->GetDisplayMode() : nullptr)
                display->m_bScreenshotPending = true;
            continue;
        }
        const auto bound = [&](int binding) {
            // The key and the Ctrl state must both match, so a binding with Ctrl doesn't answer to
            // the bare key.
            return game != nullptr && game->m_keyBindingCodes[binding] == key && game->m_keyBindingCtrl[binding] == m_nCtrlState;
        };
        // The session's chat comes up on the store's button bar.
        if (bound(kChatBinding) && IsApplicationSessionActive()) UIPushMenu("mpChatStoreButtonBar");
        // Bindings 175 to 180 belong to portraits 0 to 5, so 178 picks portrait 3.
        // OnPortraitLClick still refuses a member who can't be selected.
        for (int portrait = 0; portrait < 6; ++portrait)
            if (bound(kFirstPortraitBinding + portrait)) OnPortraitLClick(portrait);
    }
}

// ---- the panel chooser ----

const char* CScreenStore::GetMenuName(int panelId) {
    const SStorePanel* panel = FindStorePanel(panelId);
    return panel != nullptr ? panel->m_szMenu : nullptr;
}

// The reverse of GetPanelButtonPanelId. Asked for -1, it finds the first button without a panel.
int CScreenStore::GetPanelButtonId(int panelId) const {
    for (int button = 0; button < kPanelButtons; ++button)
        if (m_anPanelIds[button] == panelId) return button;
    return -1;
}

// A button index outside the four answers as a button without a panel.
int CScreenStore::GetPanelButtonPanelId(int button) const { return IsValidButton(button) ? m_anPanelIds[button] : -1; }

int CScreenStore::GetPanelButtonEnabled(int button) const {
    return IsValidButton(button) && m_anPanelIds[button] != -1 ? 1 : 0;
}

int CScreenStore::GetPanelButtonSequence(int button) const {
    const SStorePanel* panel = IsValidButton(button) ? FindStorePanel(m_anPanelIds[button]) : nullptr;
    // 0 is also the sequence of "STORE_BUYSELL"; GetPanelButtonEnabled tells an empty button from
    // that one.
    return panel != nullptr ? panel->m_nSequence : 0;
}

int32_t CScreenStore::GetPanelButtonToolTip(int button) const {
    const SStorePanel* panel = IsValidButton(button) ? FindStorePanel(m_anPanelIds[button]) : nullptr;
    return panel != nullptr ? panel->m_nToolTip : -1;
}

// ---- the customer ----

CGameSprite* CScreenStore::GetSelectedMember() const {
    const CVelGame* game = Game();
    return game != nullptr ? FindCreatureById(game->GetPartyId(m_nSelectedCharacter)) : nullptr;
}

CGameSprite* CScreenStore::GetProprietor() const { return FindCreatureById(m_nProprietorId); }

CTextString CScreenStore::GetCharacterName() const {
    CGameSprite* member = GetSelectedMember();
    return member != nullptr ? member->GetName() : CTextString();
}

// Every store needs a proprietor who can be found. A container serves only the customer who opened
// it; other stores serve members in the proprietor's area.
bool CScreenStore::IsCharacterSelectable(int portrait) const {
    const CVelGame* game = Game();
    const CGameSprite* proprietor = GetProprietor();
    const CGameSprite* member = game != nullptr ? FindCreatureById(game->GetPartyId(portrait)) : nullptr;
    if (proprietor == nullptr || member == nullptr) return false;
    if (m_pStore != nullptr && m_pStore->GetStoreType() == kContainer) return member->m_id == m_nCustomerId;
    if (member->m_pArea != nullptr && member->m_pArea == proprietor->m_pArea) return true;
    // Lets a member with no hit points left be chosen from another area, but only while the
    // healing menu is on the stack.
    return UIIsMenuOnStack("STORE_HEALING") && member->GetStoredHitPoints() < 1;
}

bool CScreenStore::IsSelectedCharacterControllable(int) const {
    const CGameSprite* member = GetSelectedMember();
    // Outside a session every member found counts as controllable; in one, only those owned
    // locally.
    return member != nullptr && (!IsApplicationSessionActive() || member->IsOwnedLocally());
}

bool CScreenStore::CanSelectedCharacterSteal() const {
    const CGameSprite* member = GetSelectedMember();
    if (member == nullptr) return false;
    switch (member->m_objectSpecifier.GetClass()) {
    case 4:
    case 5:
    case 9:
    case 10:
    case 13:
    // Both tests must pass: the class is one of those listed, and HasClass confirms 4 or 5. Class
    // 9 alone is not enough.
    case 15: return member->m_objectSpecifier.HasClass(4) || member->m_objectSpecifier.HasClass(5);
    default: return false;
    }
}

int32_t CScreenStore::PartyGold() const { return Game() != nullptr ? Game()->m_nPartyGold : 0; }

// True means refused, with the popup already shown. Gold equal to the price is enough: 100 gold
// pays 100. Comparing in 64 bits keeps large unsigned totals from turning negative.
bool CScreenStore::RefusedForGold(int64_t price, int32_t refusal) const {
    if (int64_t(PartyGold()) >= price) return false;
    UICallScriptFunction("popupInfo", {refusal});
    return true;
}

int32_t CScreenStore::Reputation() const { return Game() != nullptr ? Game()->m_nReputation : 100; }

// ---- marking ----

uint32_t CScreenStore::ComputeStoreTotal() const {
    uint32_t total = 0;
    for (const SEntry& e : m_storeItems)
        if (e.m_bSelected) total += uint32_t(e.m_nTotal);
    return total;
}

uint32_t CScreenStore::ComputeCartTotal() const {
    // With a bag open each marked entry counts as count times unit price, so 3 at 10 add 30
    // whatever m_nTotal holds. Otherwise m_nTotal is added as it stands.
    uint32_t total = 0;
    for (const SEntry& e : m_groupItems)
        if (e.m_bSelected) total += m_pBag != nullptr ? uint32_t(e.m_nCount) * uint32_t(e.m_nUnitPrice) : uint32_t(e.m_nTotal);
    return total;
}

void CScreenStore::SelectStoreItem(int index, bool marked) {
    if (index >= 0 && size_t(index) < m_storeItems.size()) {
        SEntry& e = m_storeItems[size_t(index)];
        e.m_bSelected = marked ? 1 : 0;
        // Unmarking puts the entry back to one piece at the unit price, so marking it again
        // doesn't bring back an old count.
        if (!marked) {
            e.m_nCount = 1;
            e.m_nTotal = e.m_nUnitPrice;
        }
        // Summed anew from the marked entries, so marking the same one twice doesn't charge it
        // twice.
        m_nStoreTotal = ComputeStoreTotal();
    }
    UpdateBuySellPanel();
}

void CScreenStore::SelectGroupItem(int index, bool marked) {
    if (index >= 0 && size_t(index) < m_groupItems.size()) {
        SEntry& e = m_groupItems[size_t(index)];
        e.m_bSelected = marked ? 1 : 0;
        if (!marked) {
            e.m_nCount = 1;
            e.m_nTotal = e.m_nUnitPrice;
        }
        // Needs the reset above to be done first, as the sum reads the counts and totals of the
        // entries.
        m_nGroupTotal = ComputeCartTotal();
    }
    UpdateBuySellPanel();
}

void CScreenStore::SelectIdentifyItem(int index, bool marked) {
    if (index >= 0 && size_t(index) < m_identifyItems.size()) {
        m_identifyItems[size_t(index)].m_bSelected = marked ? 1 : 0;
        // Starts from zero each time; an index outside the list leaves the total alone and only
        // refreshes the panel.
        m_nIdentifyTotal = 0;
        for (const SEntry& e : m_identifyItems)
            if (e.m_bSelected) m_nIdentifyTotal += uint32_t(e.m_nTotal);
    }
    UpdateIdentifyPanel();
}

void CScreenStore::SelectSpellItem(int index, bool marked) {
    if (index >= 0 && size_t(index) < m_spellItems.size()) {
        // At most one spell is marked at a time. Unmarking any valid index therefore clears the
        // whole list.
        for (SEntry& e : m_spellItems) e.m_bSelected = 0;
        m_spellItems[size_t(index)].m_bSelected = marked ? 1 : 0;
    }
    UpdateBuySpellPanel();
}

void CScreenStore::SetStoreItemCount(int index, int32_t count) {
    // A count above the maximum is cut down without notice; the refresh after it lets the panel
    // show the count really held.
    if (index >= 0 && size_t(index) < m_storeItems.size()) HoldEntryCount(m_storeItems[size_t(index)], count);
    UpdateBuySellPanel();
}

void CScreenStore::SetGroupItemCount(int index, int32_t count) {
    if (index >= 0 && size_t(index) < m_groupItems.size()) HoldEntryCount(m_groupItems[size_t(index)], count);
    UpdateBuySellPanel();
}

// ---- leaving ----

bool CScreenStore::IsMainDoneButtonClickable() const {
    // Only a visit marked as the player's own in m_bStoreVisitOwn can be ended with the button.
    const CScreenWorld* world = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineWorld() : nullptr;
    return world != nullptr && world->m_bStoreVisitOwn != 0;
}

void CScreenStore::OnMainDoneButtonClick() {
    // Passing this test also proves that the application and the world screen exist, which the
    // lines below use without checking.
    if (!IsMainDoneButtonClickable()) return;
    CScreenWorld* world = g_pVastelHollin->GetEngineWorld();
    // A bag returns to the inventory, other stores to the world. The casts give both branches one
    // common pointer type.
    CWarp* next = m_pStore != nullptr && m_pStore->GetStoreType() == kContainer
                      ? static_cast<CWarp*>(g_pVastelHollin->GetEngineInventory())
                      : static_cast<CWarp*>(world);
    // Switched only if this screen is the active one, and before the store is closed, because
    // EngineDeactivated still reads the store's type to settle the pause.
    if (g_pVastelHollin->GetActiveEngine() == this && next != nullptr) g_pVastelHollin->SelectEngine(next);
    world->CloseStore();
}
