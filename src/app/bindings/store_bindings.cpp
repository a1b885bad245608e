// The store screen as the script class CScreenStore: the class's one registration. Each method
// checks its arguments, runs one operation of the screen or reads its state, and pushes the result.
#include <cctype>
#include <iterator>
#include <string>

extern "C" {
#include <lua.h>
}

#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "net/multiplayer_network.h"
#include "rules/shop.h"
#include "screens/panels/screen_store.h"
#include "ui/bindings/class_bindings.h"
#include "ui/bindings/script_binding_runtime.h"

namespace {

// Exposes the store screen to scripts: prices, button states, click handlers, selection marks and
// panel refreshes. Most wrappers are generated by macros, grouped by the arguments they read and
// the result they push, with the expression or statement to run pasted into the body. Wrappers
// with special needs, such as nil results or name conversion, are written out. Some methods read
// screen fields directly while others call members, and store data goes through a null test on
// m_pStore. All wrappers end up in kStoreFunctions, used for registration and by
// StoreScreenFunctions.
constexpr const char* kStoreClass = "CScreenStore";

// The object check shared by the macros for methods without arguments; it supplies the class name,
// so they pass just the method name.
CScreenStore* PlainStore(lua_State* L, const char* name) { return BindPlainSelf<CScreenStore>(L, kStoreClass, name); }

// A method of no argument beyond the object.
#define STORE_NUMBER(Name, expression)                         \
    int Store##Name(lua_State* L) {                            \
        CScreenStore* self = PlainStore(L, #Name);             \
        lua_pushinteger(L, lua_Integer(expression));           \
        return 1;                                              \
    }
// The expression is pasted where self is in scope, so it has to use that exact name. The
// parentheses keep a pasted expression whole in front of the conditional operator.
#define STORE_BOOLEAN(Name, expression)                        \
    int Store##Name(lua_State* L) {                            \
        CScreenStore* self = PlainStore(L, #Name);             \
        lua_pushboolean(L, (expression) ? 1 : 0);              \
        return 1;                                              \
    }
// Takes a statement instead of an expression and pushes nothing. A method with no work beyond the
// object check passes (void)self, which keeps the local from being reported as unused.
#define STORE_ACTION(Name, statement)                          \
    int Store##Name(lua_State* L) {                            \
        CScreenStore* self = PlainStore(L, #Name);             \
        statement;                                             \
        return 0;                                              \
    }
// A method of one integer argument.
#define STORE_INT_NUMBER(Name, expression)                     \
    int Store##Name(lua_State* L) {                            \
        CBindCall call(L, #Name);                              \
        CScreenStore* self = call.Self<CScreenStore>(kStoreClass); \
        const int32_t value = call.Integer();                  \
        call.End();                                            \
        call.RequireSelf(self);                                \
        lua_pushinteger(L, lua_Integer(expression));           \
        return 1;                                              \
    }
// A method of an index and a truth value, or of an index and a count.
#define STORE_MARK(Name)                                       \
    int Store##Name(lua_State* L) {                            \
        CBindCall call(L, #Name);                              \
        CScreenStore* self = call.Self<CScreenStore>(kStoreClass); \
        const int32_t index = call.Integer();                  \
        const bool marked = call.Boolean();                    \
        call.End();                                            \
        call.RequireSelf(self);                                \
        self->Name(index, marked);                             \
        return 0;                                              \
    }
// Differs from STORE_MARK in its second argument, an integer count in place of a truth value. Both
// numbers go to the member as read, with no range test here.
#define STORE_COUNT(Name)                                      \
    int Store##Name(lua_State* L) {                            \
        CBindCall call(L, #Name);                              \
        CScreenStore* self = call.Self<CScreenStore>(kStoreClass); \
        const int32_t index = call.Integer();                  \
        const int32_t count = call.Integer();                  \
        call.End();                                            \
        call.RequireSelf(self);                                \
        self->Name(index, count);                              \
        return 0;                                              \
    }

// Reads one 32-bit value from the store through whichever const CShop getter is passed in, and
// gives 0 when no store is set. Callers can therefore test flags or the store type without a null
// check of their own, but they cannot tell a missing store from a real 0.
uint32_t StoreHeader(const CScreenStore* self, uint32_t (CShop::*read)() const) {
    // get() supplies the raw pointer on which ->* can call the chosen getter.
    return self->m_pStore != nullptr ? (self->m_pStore.get()->*read)() : 0;
}

// The three steps in order, stopping at the first that fails: a member this player controls,
// one that may steal, a store that allows it.
bool IsStealEnabled(const CScreenStore* self) {
    // Asks about the member selected at this moment, so the answer can change when the selection
    // does.
    if (!self->IsSelectedCharacterControllable(self->m_nSelectedCharacter)) return false;
    if (!self->CanSelectedCharacterSteal()) return false;
    // Masks out the steal flag and turns it into a boolean. With no store StoreHeader gives 0, and
    // 0 & kFlagSteal is 0, so stealing is reported as disabled.
    return (StoreHeader(self, &CShop::GetFlags) & CScreenStore::kFlagSteal) != 0;
}

int StoreGetCharacterName(lua_State* L) {
    // Kept in a named local so that the characters behind c_str() still exist when they are pushed
    // on the next line.
    const CTextString name = PlainStore(L, "GetCharacterName")->GetCharacterName();
    // Lua makes its own copy of the string, so the script's value does not depend on name after
    // the return.
    lua_pushstring(L, name.c_str());
    return 1;
}
// These two read running totals straight from the screen's fields; nothing is recalculated when
// the script asks.
STORE_NUMBER(GetGroupCost, self->m_nGroupTotal)
STORE_NUMBER(GetIdentifyCost, self->m_nIdentifyTotal)

int StoreGetMenuName(lua_State* L) {
    CBindCall call(L, "GetMenuName");
    CScreenStore* self = call.Self<CScreenStore>(kStoreClass);
    const int32_t id = call.Integer();
    call.End();
    // GetMenuName is called below without an object, yet the script must still call it on a store
    // screen, as with the other methods.
    call.RequireSelf(self);
    // An id for which GetMenuName returns null gives the script nil, so a script can tell it from
    // a real menu name with a plain truth test.
    if (const char* menu = CScreenStore::GetMenuName(id)) lua_pushstring(L, menu);
    else lua_pushnil(L);
    return 1;
}
// In the panel button group, value is the integer that STORE_INT_NUMBER has read. The plain
// getters after it either read a field, such as m_nSpellTotal, or call a member. GetStoreName
// tests m_pStore before using it and yields a number, not text. Among the button tests, the
// close-bag button depends on an open bag, m_pBag, and the main cancel and main done buttons share
// one member, so their states cannot differ.
STORE_INT_NUMBER(GetPanelButtonEnabled, self->GetPanelButtonEnabled(value))
STORE_INT_NUMBER(GetPanelButtonId, self->GetPanelButtonId(value))
STORE_INT_NUMBER(GetPanelButtonPanelId, self->GetPanelButtonPanelId(value))
STORE_INT_NUMBER(GetPanelButtonSequence, self->GetPanelButtonSequence(value))
STORE_INT_NUMBER(GetPanelButtonToolTip, self->GetPanelButtonToolTip(value))
STORE_NUMBER(GetRoomCost, self->GetRoomCost())
STORE_NUMBER(GetRoomType, self->m_nRoomType)
STORE_NUMBER(GetSpellCost, self->m_nSpellTotal)
STORE_NUMBER(GetStoreCost, self->m_nStoreTotal)
STORE_NUMBER(GetStoreName, self->m_pStore != nullptr ? self->m_pStore->GetNameText() : -1)
STORE_BOOLEAN(IsBuyItemButtonClickable, self->IsBuyItemButtonClickable())
STORE_BOOLEAN(IsBuySpellButtonClickable, self->IsBuySpellButtonClickable())
STORE_BOOLEAN(IsCloseBagButtonClickable, self->m_pBag != nullptr)
STORE_BOOLEAN(IsContainer, StoreHeader(self, &CShop::GetStoreType) == CScreenStore::kContainer)
STORE_BOOLEAN(IsDonateButtonClickable, self->IsDonateButtonClickable())
STORE_BOOLEAN(IsDoneButtonClickable, self != nullptr)
STORE_BOOLEAN(IsIdentifyItemButtonClickable, self->IsIdentifyItemButtonClickable())
STORE_BOOLEAN(IsMainCancelButtonClickable, self->IsMainDoneButtonClickable())
STORE_BOOLEAN(IsMainDoneButtonClickable, self->IsMainDoneButtonClickable())
STORE_BOOLEAN(IsRentRoomButtonClickable, self->IsRentRoomButtonClickable())

int StoreIsRoomTypeClickable(lua_State* L) {
    CBindCall call(L, "IsRoomTypeClickable");
    CScreenStore* self = call.Self<CScreenStore>(kStoreClass);
    // Written out because the integer macro pushes a number, while this method has to push a
    // boolean.
    const int32_t kind = call.Integer();
    call.End();
    call.RequireSelf(self);
    lua_pushboolean(L, self->IsRoomTypeClickable(kind) ? 1 : 0);
    return 1;
}
// The steal entry calls the free function IsStealEnabled above, not a member of the screen. It is
// a separate test from IsStealItemButtonClickable, which the screen answers itself.
STORE_BOOLEAN(IsSellItemButtonClickable, self->IsSellItemButtonClickable())
STORE_BOOLEAN(IsStealEnabled, IsStealEnabled(self))
STORE_BOOLEAN(IsStealItemButtonClickable, self->IsStealItemButtonClickable())

int StoreOnBuyDrinkButtonClick(lua_State* L) {
    // The drink index is read by the shared helper, and its return value goes back to Lua as the
    // number of results.
    return BindIntegerMethod<CScreenStore, &CScreenStore::OnBuyDrinkButtonClick>(L, kStoreClass, "OnBuyDrinkButtonClick");
}
// Click handlers hand control to the member of the same name and push nothing. A script that needs
// the outcome has to ask again through the cost or clickable methods.
STORE_ACTION(OnBuyItemButtonClick, self->OnBuyItemButtonClick())
STORE_ACTION(OnBuySpellButtonClick, self->OnBuySpellButtonClick())
STORE_ACTION(OnCloseBagButtonClick, self->OnCloseBagButtonClick())
STORE_ACTION(OnDonateButtonClick, self->OnDonateButtonClick())
STORE_ACTION(OnIdentifyItemButtonClick, self->OnIdentifyItemButtonClick())
STORE_ACTION(OnMainDoneButtonClick, self->OnMainDoneButtonClick())
STORE_ACTION(OnRentRoomButtonClick, self->OnRentRoomButtonClick())
STORE_ACTION(OnSellItemButtonClick, self->OnSellItemButtonClick())
STORE_ACTION(OnStealItemButtonClick, self->OnStealItemButtonClick())

// The text as a resource name: at most 8 characters, upper-cased.
int StoreOpenBag(lua_State* L) {
    CBindCall call(L, "OpenBag");
    CScreenStore* self = call.Self<CScreenStore>(kStoreClass);
    std::string name = call.Text();
    call.End();
    call.RequireSelf(self);
    // Cuts the local copy, not the script's own string. A ten-letter "storebag01" becomes
    // "storebag", and a name of 8 characters or fewer is left as it is.
    if (name.size() > 8) name.resize(8);
    // The cast matters because std::toupper is undefined for negative values other than EOF, which
    // a plain char above 127 can be. After this loop "storebag" is "STOREBAG".
    for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
    self->OpenBag(CResourceName(name.c_str()));
    return 0;
}
// The Select methods take an index and a truth value, the SetGroupItemCount method an index and a
// count. Each member named here must accept exactly that pair, since the macros call it by the
// script's name.
STORE_ACTION(RestParty, self->RestParty())
STORE_MARK(SelectGroupItem)
STORE_MARK(SelectIdentifyItem)
STORE_MARK(SelectSpellItem)
STORE_MARK(SelectStoreItem)
STORE_COUNT(SetGroupItemCount)

// Any kind is stored; only the four kinds ever reach the store's room prices.
int StoreSetRoomType(lua_State* L) {
    CBindCall call(L, "SetRoomType");
    CScreenStore* self = call.Self<CScreenStore>(kStoreClass);
    const int32_t kind = call.Integer();
    call.End();
    call.RequireSelf(self);
    // Set before the refresh below, so the panel update runs with the new kind in place.
    // GetRoomType reads this same field.
    self->m_nRoomType = kind;
    self->UpdateRentRoomPanel();
    return 0;
}
// The Update methods let a script ask for a panel refresh directly. The donate and steal entries
// pass (void)self, so calling them checks the object and changes nothing on the screen.
STORE_COUNT(SetStoreItemCount)
STORE_ACTION(UpdateBuyDrinksPanel, self->UpdateBuyDrinksPanel())
STORE_ACTION(UpdateBuySellPanel, self->UpdateBuySellPanel())
STORE_ACTION(UpdateBuySpellPanel, self->UpdateBuySpellPanel())
STORE_ACTION(UpdateDonatePanel, (void)self)
STORE_ACTION(UpdateIdentifyPanel, self->UpdateIdentifyPanel())
STORE_ACTION(UpdateRentRoomPanel, self->UpdateRentRoomPanel())
STORE_ACTION(UpdateStealPanel, (void)self)

#define STORE_ENTRY(Name) {#Name, Store##Name}
constexpr SBindFunction kStoreFunctions[] = {
    STORE_ENTRY(GetCharacterName),
    STORE_ENTRY(GetGroupCost),
    STORE_ENTRY(GetIdentifyCost),
    STORE_ENTRY(GetMenuName),
    STORE_ENTRY(GetPanelButtonEnabled),
    STORE_ENTRY(GetPanelButtonId),
    STORE_ENTRY(GetPanelButtonPanelId),
    STORE_ENTRY(GetPanelButtonSequence),
    STORE_ENTRY(GetPanelButtonToolTip),
    STORE_ENTRY(GetRoomCost),
    STORE_ENTRY(GetRoomType),
    STORE_ENTRY(GetSpellCost),
    STORE_ENTRY(GetStoreCost),
    STORE_ENTRY(GetStoreName),
    STORE_ENTRY(IsBuyItemButtonClickable),
    STORE_ENTRY(IsBuySpellButtonClickable),
    STORE_ENTRY(IsCloseBagButtonClickable),
    STORE_ENTRY(IsContainer),
    STORE_ENTRY(IsDonateButtonClickable),
    STORE_ENTRY(IsDoneButtonClickable),
    STORE_ENTRY(IsIdentifyItemButtonClickable),
    STORE_ENTRY(IsMainCancelButtonClickable),
    STORE_ENTRY(IsMainDoneButtonClickable),
    STORE_ENTRY(IsRentRoomButtonClickable),
    STORE_ENTRY(IsRoomTypeClickable),
    STORE_ENTRY(IsSellItemButtonClickable),
    STORE_ENTRY(IsStealEnabled),
    STORE_ENTRY(IsStealItemButtonClickable),
    STORE_ENTRY(OnBuyDrinkButtonClick),
    STORE_ENTRY(OnBuyItemButtonClick),
    STORE_ENTRY(OnBuySpellButtonClick),
    STORE_ENTRY(OnCloseBagButtonClick),
    STORE_ENTRY(OnDonateButtonClick),
    STORE_ENTRY(OnIdentifyItemButtonClick),
    STORE_ENTRY(OnMainDoneButtonClick),
    STORE_ENTRY(OnRentRoomButtonClick),
    STORE_ENTRY(OnSellItemButtonClick),
    STORE_ENTRY(OnStealItemButtonClick),
    STORE_ENTRY(OpenBag),
    STORE_ENTRY(RestParty),
    STORE_ENTRY(SelectGroupItem),
    STORE_ENTRY(SelectIdentifyItem),
    STORE_ENTRY(SelectSpellItem),
    STORE_ENTRY(SelectStoreItem),
    STORE_ENTRY(SetGroupItemCount),
    STORE_ENTRY(SetRoomType),
    STORE_ENTRY(SetStoreItemCount),
    STORE_ENTRY(UpdateBuyDrinksPanel),
    STORE_ENTRY(UpdateBuySellPanel),
    STORE_ENTRY(UpdateBuySpellPanel),
    STORE_ENTRY(UpdateDonatePanel),
    STORE_ENTRY(UpdateIdentifyPanel),
    STORE_ENTRY(UpdateRentRoomPanel),
    STORE_ENTRY(UpdateStealPanel),
};
// Guards against a wrapper being added or removed without its count. It does not catch a wrapper
// that was defined but left out of the table.
static_assert(std::size(kStoreFunctions) == 54);

}  // namespace

// Registration uses the same class-name constant as the object checks, so the name scripts see and
// the name the wrappers test for cannot drift apart.
void BindStoreScreenClass(lua_State* L) { BindAddClass(L, kStoreClass, "CVastelEngine", kStoreFunctions); }
// A view of static data: callers may keep it, and have nothing to free.
std::span<const SBindFunction> StoreScreenFunctions() { return kStoreFunctions; }
