/*
 * Turns a numeric bar state into one kind per button, then gives each button its picture, count,
 * tooltip and flags for the first selected creature. ApplyState takes the kinds from a fixed table
 * or, for popup states, has LayOutPopup choose them and build a list of usable abilities.
 * UpdateButtons must follow a change of kinds: it fills the buttons one by one, then lays the
 * list's records over the entry buttons. The list is static, so instances share it, and ApplyState
 * frees it before anything else. The slot methods at the end read, write and use the quick buttons
 * of that same creature.
 */
#include "game/action_bar/vel_button_array.h"

#include <algorithm>
#include <cstdio>

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "creature/casting/usable_ability.h"
#include "creature/game_sprite.h"
#include "game/vel_game.h"
#include "media/image/cell_image.h"
#include "resources/text/string_table.h"
#include "rules/duskmantle.h"
#include "rules/item_instance.h"
#include "rules/rule_book.h"
#include "creature/state/creature_inventory.h"
#include "rules/spell_file.h"
#include "ui/cursor/vel_tool_tip.h"
#include "ui/menus/menu_stack.h"
#include "ui/script_calls/game_script_calls.h"
#include "game/action_bar/vel_button_array_kinds.h"

// Null unless the current state has laid out a list, so readers test it first. Records taken from
// it die with it at the next ApplyState.
std::unique_ptr<CUsableAbilityList> CVelButtonArray::s_pPopupList;

using namespace action_bar;

namespace {

// The fixed layouts, and what the previous state becomes.
enum class EPrevious { kState, kOldCurrent, kItself };
// A row with fewer than four states has zeros in the spare places, which is why FindLayout turns
// state 0 away before it searches.
struct SLayout {
    int32_t states[4];
    int32_t kinds[CVelButtonArray::kButtons];
    EPrevious previous;
};
constexpr int32_t E = CVelButtonArray::kEmptyKind;
// One row can serve several states, and a state stands in one row only, since FindLayout stops at
// the first match. The kinds are in button order, from the first button to the last.
constexpr SLayout kLayouts[] = {
    {{1, 7, 11, 16}, {5, 29, 30, 26, 27, 28, 3, 14, 21, 22, 23, 10}, EPrevious::kState},
    {{2}, {5, 29, 30, 31, 32, 7, E, 14, 21, 22, 23, 10}, EPrevious::kState},
    {{3, 8, 14, 17}, {5, 29, 30, 13, 26, 27, 3, 14, 21, 22, 23, 10}, EPrevious::kState},
    {{4, 9}, {5, 29, 30, 4, 12, 11, E, 14, 21, 22, 23, 10}, EPrevious::kState},
    {{5}, {5, 29, 30, 2, 12, 26, 3, 14, 21, 22, 23, 10}, EPrevious::kState},
    {{6}, {5, 29, 30, 31, 7, 13, 3, 14, 21, 22, 23, 10}, EPrevious::kState},
    {{10, 13}, {5, 29, 30, 4, 12, 11, 3, 14, 21, 22, 23, 10}, EPrevious::kState},
    {{12}, {5, 29, 30, 31, 7, 11, 3, 14, 21, 22, 23, 10}, EPrevious::kState},
    {{15}, {5, 29, 30, 4, 13, 11, 3, 14, 21, 22, 23, 10}, EPrevious::kState},
    {{18}, {5, 29, 30, 13, 11, 26, 3, 14, 21, 22, 23, 10}, EPrevious::kState},
    {{20}, {5, 29, 30, 31, 7, 4, 11, 14, 21, 22, 23, 10}, EPrevious::kState},
    {{21}, {5, 29, 30, 2, 4, 26, 3, 14, 21, 22, 23, 10}, EPrevious::kState},
    {{107, 108}, {34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 56}, EPrevious::kOldCurrent},
    {{119}, {34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 56}, EPrevious::kItself},
    {{109}, {5, 8, 15, E, E, E, E, 16, 17, 18, 19, 20}, EPrevious::kState},
    {{110}, {E, E, E, E, E, E, E, E, E, E, E, E}, EPrevious::kOldCurrent},
    {{112}, {5, 8, E, 26, 27, 28, 3, 14, 21, 22, 23, 10}, EPrevious::kState},
    {{117}, {21, 22, 23, 24, 25, E, E, E, E, E, E, E}, EPrevious::kState},
    {{120}, {34, 35, 36, 37, 38, 39, 40, 41, E, E, E, E}, EPrevious::kState},
    {{121}, {34, 35, 36, 37, 38, 39, E, E, E, E, E, E}, EPrevious::kState},
};

const SLayout* FindLayout(int32_t state) {
    // Without this test 0 would match the spare places of the first row that has any, the row of
    // state 2, and an empty bar would get that row's buttons.
    if (state == 0) return nullptr;
    for (const SLayout& layout : kLayouts)
        for (int32_t s : layout.states)
            if (s == state) return &layout;
    return nullptr;
}

// Kind → index of the creature's button-disable flag (of its statistics); -1 always enabled.
int DisabledFlagIndex(int32_t kind) {
    // The index goes into m_nKeptValues of the active statistics, where a value other than 0
    // disables the kind. Kind 14, for example, reads index 8, while kind 7 has no index and so
    // cannot be disabled this way.
    switch (kind) {
    case 2: return 10;
    case 3: return 2;
    case 4: return 14;
    case 5: return 7;
    case 10: return 13;
    case 11: return 0;
    case 12: return 1;
    case 13: return 6;
    case 14: return 8;
    case 21: return 9;
    case 22: return 11;
    case 23: return 12;
    case 26: return 3;
    case 27: return 4;
    case 28: return 5;
    default: return -1;
    }
}

// The art frames (normal, active) and tooltip of the kinds drawn from the action art.
struct SArtKind {
    // Where normal and active are the same number, as 64 and 64 for kind 0, the button looks alike
    // in both conditions. A first key of -1 means that the tooltip names no key.
    int32_t kind, normal, active;
    uint32_t tooltip;
    int32_t firstKey;
};
constexpr SArtKind kArtKinds[] = {
    {0, 64, 64, kNoTooltip, -1},  {46, 64, 64, kNoTooltip, -1}, {1, 66, 66, kNoTooltip, -1},
    {47, 66, 66, kNoTooltip, -1}, {3, 12, 52, 0xF000D3, 12},    {5, 4, 6, 0xF000D5, 14},
    {8, 14, 16, 0xF000D1, 19},    {9, 40, 40, 0xF000DF, -1},    {10, 38, 54, 0xF000D9, -1},
    {13, 8, 10, 0xF000E3, 10},    {14, 18, 56, 0xF000E4, 13},   {15, 58, 58, 0xF000E1, 18},
    {67, 68, 68, 0xF000D8, -1},   {69, 70, 70, 0xF000D7, -1},
};

// The kinds that show a fixed icon of their own.
struct SIconKind {
    int32_t kind;
    const char* icon;
    uint32_t tooltip;
    int32_t firstKey;
};
constexpr SIconKind kIconKinds[] = {
    {4, "TACTRP", 0xF000D4, 17},
    {7, "TACGRD", 0xF000D6, -1},
    {11, "TACSTLTH", 0xF000E0, 16},
    {12, "TACPICK", 0xF000E2, 15},
};

bool HasKindFlag(int32_t kind) {
    switch (kind) {
    case 2: case 4: case 5: case 7: case 8: case 11: case 12: case 13: case 15: return true;
    default: return kind >= 16 && kind <= 33;
    }
}

// One entry that is not disabled and has a count above 0 is enough. A fresh list is built on each
// call, and FillButton calls this for the spells button and for each quick spell, so it is a
// costly test to add elsewhere.
bool HasCastableSpells(CGameSprite& creature) {
    const std::unique_ptr<CUsableAbilityList> list = creature.GetButtonList(kListSpells, false);
    for (int i = 0; i < list->GetCount(); ++i) {
        const CUsableAbility* record = list->GetAt(i);
        if (record->m_disabled == 0 && record->m_count > 0) return true;
    }
    return false;
}

// The weapon buttons a creature has: the rules' count, five for the companion of index 4.
int WeaponButtonCount(const CGameSprite& creature) {
    // The companion test comes first and so overrides the creature's own slot count, whatever that
    // is.
    if (CDuskmantle::GetCompanionIndex(creature.m_scriptName.c_str()) == 4) return 5;
    return creature.GetWeaponSlotCount();
}

// The fists (their slot group, or the fist item elsewhere) show the bare frame.
bool IsFistWeapon(const CGameSprite& creature, const CUsableAbility& record) {
    // A record without a slot and a slot without an item both count as fists, so a weapon button
    // with nothing behind it shows the bare frame instead of looking for a picture.
    if (record.m_ref.m_slot < 0) return true;
    const CRuleBook* rules = GetActiveRuleBook();
    if (rules != nullptr && rules->FindItemSlotPosition(CCreatureInventory::kGroupFists, record.m_ref.m_slot) >= 0)
        return true;
    const CItemInstance* item = creature.GetItemInSlot(record.m_ref.m_slot);
    return item == nullptr || item->GetResRef() == CResourceName("FIST");
}

// A weapon button's picture: the launcher of a shot, else the ability's own, else the item's.
CResourceName WeaponIcon(const CGameSprite& creature, const CUsableAbility& record) {
    if (record.m_launcherIcon.IsSet()) return record.m_launcherIcon;
    // An icon named NOICON counts as no icon at all, so the search goes on to the item's own
    // picture.
    if (record.m_icon.IsSet() && !(record.m_icon == CResourceName("NOICON"))) return record.m_icon;
    const CItemInstance* item = creature.GetItemInSlot(record.m_ref.m_slot);
    return item != nullptr ? item->GetIconResRef() : CResourceName();
}

// The frame of a list entry without an icon of its own.
const char* ListFrame(int32_t state) {
    switch (state) {
    case 101: return "STONWEAP";
    case 104: case 105: case 117: return "STONITEM";
    case 107: case 108: case 119: return "STONFORM";
    default: return "STONSPEL";
    }
}

CTextString FormationIcon(int32_t formation) {
    char name[16];
    // Formations from 10 on are lettered to keep the name's ending one character long: 9 gives
    // FORM9, 10 gives FORMA and 12 gives FORMC. Negative numbers must be kept out by the caller.
    if (formation >= 10) std::snprintf(name, sizeof name, "FORM%c", char('A' + (formation - 10)));
    else std::snprintf(name, sizeof name, "FORM%d", formation);
    return CTextString(name);
}

}  // namespace

CVelButtonArray::CVelButtonArray() {
    for (int32_t& kind : m_kinds) kind = kEmptyKind;
    // State 0 runs the full update, so construction also creates both art images and writes a
    // blank tooltip for each button.
    SetState(0);
}

CVelButtonArray::~CVelButtonArray() = default;

// Null without an application, without a game or when no creature is found for the id, so the
// result has to be tested before use.
CGameSprite* CVelButtonArray::GetFirstSelected() {
    CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    return game != nullptr ? FindCreatureById(game->m_selectedGroup.GetFirstId()) : nullptr;
}

void CVelButtonArray::FreePopupList() { s_pPopupList.reset(); }

// Entering a popup state that is already current would make it its own previous state and lose the
// way back; RefreshState rebuilds the same state without that.
void CVelButtonArray::SetState(int32_t state) { ApplyState(state, false); }

void CVelButtonArray::ApplyState(int32_t state, bool refresh) {
    // Both images are made on the first call and kept for later states.
    if (m_barArt == nullptr) m_barArt = std::make_unique<CCellImage>(CResourceName("GUIWDBUT"));
    if (m_actionArt == nullptr) m_actionArt = std::make_unique<CCellImage>(CResourceName("GUIBTACT"));
    // Freed ahead of the branches, so that a fixed layout or a popup without a list does not leave
    // the last popup's records behind.
    FreePopupList();
    // Saved before the branches overwrite them: a popup needs the old current state as its way
    // back, and a refresh puts the old previous state and offset back.
    const int32_t oldCurrent = m_nCurrentState, oldPrevious = m_nPreviousState, oldOffset = m_nListOffset;
    if (state == 0) {
        std::fill(std::begin(m_kinds), std::end(m_kinds), kEmptyKind);
        m_nPreviousState = m_nCurrentState = 0;
    } else if (const SLayout* layout = FindLayout(state)) {
        std::copy(std::begin(layout->kinds), std::end(layout->kinds), m_kinds);
        m_nCurrentState = state;
        // Going from state 1 to 107 leaves 1 as the previous state, so RestorePreviousState
        // returns there. Going from 1 to 119 leaves 119 itself, as the other two values of
        // EPrevious both keep the new state.
        m_nPreviousState = layout->previous == EPrevious::kOldCurrent ? oldCurrent : state;
    } else if (IsPopupState(state)) {
        // These fields are set before LayOutPopup because it reads the previous state while it
        // chooses the kinds.
        m_nCurrentState = state;
        m_nPreviousState = oldCurrent;
        m_nListOffset = 0;
        LayOutPopup(state, GetFirstSelected(), refresh);
    } else {
        // Without a layout of its own the state keeps the kinds as they are.
        m_nCurrentState = state;
    }
    if (refresh) {
        // The same state again: its previous state and the page of its list stay.
        m_nPreviousState = oldPrevious;
        // The list may have shrunk since the page was chosen, so the offset is held to its last
        // entry: an old offset of 24 with 10 entries left becomes 9. Without a list it becomes 0.
        const int entries = s_pPopupList != nullptr ? s_pPopupList->GetCount() : 0;
        m_nListOffset = std::clamp(oldOffset, 0, std::max(entries - 1, 0));
    }
    // Comes last because FillListEntries reads the offset that a refresh has just put back.
    UpdateButtons();
}

// Chooses the kinds for a popup state and, for most of them, stores the list behind the entry
// buttons. Without a creature the list is empty, not null, and the entry buttons are still laid
// out. States 115 and 118 return early and leave no list, so their buttons are drawn by kind
// alone.
void CVelButtonArray::LayOutPopup(int32_t state, CGameSprite* creature, bool refresh) {
    std::fill(std::begin(m_kinds), std::end(m_kinds), kEmptyKind);
    auto list = std::make_unique<CUsableAbilityList>();
    switch (state) {
    case 101:
        if (creature != nullptr) {
            CUsableAbility weapon;
            // The popup slot is a weapon button number here; the record's own slot is the
            // inventory slot whose abilities are listed. A negative one leaves the list empty.
            creature->GetWeaponSlotAbility(m_nPopupSlot, weapon);
            if (weapon.m_ref.m_slot >= 0) list = creature->GetItemAbilityList(weapon.m_ref.m_slot, kLocationWeapon, -1);
        }
        break;
    case 102: case 103: case 105: case 111: case 113: case 114:
        if (creature != nullptr) list = creature->GetButtonList(state == 105 ? kListItems : kListSpells, false);
        break;
    case 104:
        if (creature != nullptr) {
            // The application needs no test of its own: the creature came from GetFirstSelected,
            // which gives one only when the application and its game exist.
            const CVelGame* game = g_pVastelHollin->GetGame();
            const bool slotAbilities = game != nullptr && game->m_options.m_bStupidQuickItemStuff != 0;
            // The popup slot also serves the weapon popup, so it is clamped before it indexes the
            // quick items.
            const int n = std::clamp(m_nPopupSlot, 0, CQuickButtons::kItems - 1);
            const int slot = creature->m_quickButtons.m_items[n].m_ref.m_slot;
            // With the option off the popup offers the creature's whole item list; with it on,
            // only the abilities of the item in the chosen quick slot, and none when that slot is
            // empty.
            if (!slotAbilities) list = creature->GetButtonList(kListItems, false);
            else if (slot >= 0) list = creature->GetItemAbilityList(slot, kLocationItem, -1);
        }
        break;
    case 106:
        if (creature != nullptr) list = creature->GetButtonList(kListInnate, false);
        break;
    case 115: {
        int next = 0;
        const int count = creature != nullptr ? std::min(WeaponButtonCount(*creature), 5) : 0;
        // The loop stops one button short of the end to leave a place for the guard button, which
        // follows the last weapon directly: two weapons put it third, and no creature puts it
        // first.
        for (int n = 0; n < count && next < kButtons - 1; ++n) m_kinds[next++] = kFirstWeapon + n;
        m_kinds[next] = kGuard;
        return;
    }
    case 116:
        // The rules' test of the caster closes the context bar (CDuskmantle::UpdateWorldContextBar);
        // the list is what the creature has memorised.
        if (g_nEngineMode == 3 && creature != nullptr) list = creature->GetButtonList(kListSpells, false);
        // The list shows on the context bar.
        if (!UIIsMenuOnStack("WORLD_CONTEXT_BAR")) UIPushMenu("WORLD_CONTEXT_BAR");
        break;
    case 118:
        // The rules object writes the kinds itself. Outside engine mode 3, or without that object,
        // the bar stays empty.
        if (g_nEngineMode == 3 && g_QRM != nullptr) g_QRM->FillCompanionActionBar(m_kinds);
        return;
    default: break;
    }
    // Ownership passes to the static here, after the early returns, so that UpdateButtons finds a
    // list only when entry buttons were laid out for it.
    s_pPopupList = std::move(list);
    const int entries = s_pPopupList->GetCount();
    int next = 0;
    if (state == 106 && m_nPreviousState == 15) m_kinds[next++] = kFindTraps;
    // A list that fits needs no paging. The entry kinds are laid out even beyond the list's
    // length, so with 3 entries the later buttons show just the frame. State 101 takes this path
    // at any length and so has no paging buttons.
    if (state == 101 || entries + next <= kButtons) {
        for (int32_t kind = kFirstEntry; kind <= kLastEntry && next < kButtons; ++kind) m_kinds[next++] = kind;
        if (next < kButtons) m_kinds[next] = kLastListEntry;
        return;
    }
    // A list too long for the bar gives up its first and last buttons to paging. With twelve
    // buttons, 13 entries show 10 at a time, or 9 when the spell list switch takes the second
    // button.
    m_kinds[next++] = kListBack;
    const bool spellSwitch = state == 113 || state == 114;
    if (spellSwitch) {
        // The switch goes back to 1 only when the state is newly entered; a refresh keeps the side
        // the player is on, and the kind below shows which one that is.
        if (!refresh) m_nSpellListToggle = 1;
        m_kinds[next++] = m_nSpellListToggle == 1 ? kSpellListA : kSpellListB;
        m_nSavedListOffset = s_pPopupList->m_nExtra;
    }
    for (int32_t kind = kFirstEntry; next < kButtons - 1; ++kind) m_kinds[next++] = kind;
    m_kinds[kButtons - 1] = kListForward;
}

// For when the creature's abilities have changed under an open bar: the list is built anew, while
// the way back and the page stay, the page held within the new length.
void CVelButtonArray::RefreshState() { ApplyState(m_nCurrentState, true); }

void CVelButtonArray::RestorePreviousState() {
    // A previous state of 0 would empty the bar, so the current state is entered again instead.
    SetState(m_nPreviousState != 0 ? m_nPreviousState : m_nCurrentState);
    m_bRedraw = 1;
}

// Skips the buttons in front of the first entry: 0 for a list that fits, 1 after the back button,
// 2 when a spell list switch follows it.
int CVelButtonArray::FirstListButton() const {
    if (m_kinds[0] != kListBack && m_kinds[0] != kFindTraps) return 0;
    if (m_kinds[0] == kFindTraps) return m_kinds[1] == kListBack ? 2 : 1;
    return m_kinds[1] == kSpellListA || m_kinds[1] == kSpellListB ? 2 : 1;
}

// The pointer belongs to the popup list, so it must not be held across a state change or a
// refresh. Null also answers a button that is not a list entry.
const CUsableAbility* CVelButtonArray::ListEntryOf(int button) const {
    if (s_pPopupList == nullptr || button < 0 || button >= kButtons || !IsListEntryKind(m_kinds[button])) return nullptr;
    // Counts the entry buttons before this one, in step with FillListEntries. On a paged list at
    // offset 10, button 3 has entries at 1 and 2 before it, so it reads record 12.
    int position = 0;
    for (int i = FirstListButton(); i < button; ++i)
        if (IsListEntryKind(m_kinds[i])) ++position;
    return s_pPopupList->GetAt(m_nListOffset + position);
}

void CVelButtonArray::UpdateButtons() {
    ++m_nButtonUpdates;
    m_bRedraw = 1;
    CGameSprite* creature = GetFirstSelected();
    // This loop resets each button, so the list records have to be laid over the buttons after it,
    // not before.
    for (int i = 0; i < kButtons; ++i) FillButton(i, creature);
    if (s_pPopupList != nullptr) FillListEntries();
}

void CVelButtonArray::FillButton(int i, CGameSprite* creature) {
    SActionBarButton& b = m_buttons[i];
    const int32_t kind = m_kinds[i];
    // Starts from a blank button, so nothing of the last kind stays. A kind that no branch below
    // takes, such as a quick item without a creature, is left not present.
    b = SActionBarButton();
    // The empty kind is ruled out because the active kind may itself be empty, which would light
    // the unused buttons.
    b.m_bActive = kind != kEmptyKind && kind == m_nActiveKind ? 1 : 0;
    b.m_bKindFlag = HasKindFlag(kind) ? 1 : 0;
    uint32_t tooltip = kNoTooltip;
    int32_t firstKey = -1, fallbackKey = -1;
    const uint8_t modal = creature != nullptr ? creature->m_savedFields.m_nModalState : 0;
    const CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    const auto art = [&](int32_t normal, int32_t active) {
        b.m_bPresent = b.m_bArt = 1;
        b.m_nNormalFrame = normal;
        b.m_nActiveFrame = active;
    };
    const auto icon = [&](const CResourceName& frame, const CResourceName& picture) {
        b.m_bPresent = b.m_bOwnIcon = 1;
        b.m_frame = frame;
        b.m_icon = picture;
    };
    if (kind == kBattleSong) {
        const bool song = m_nCurrentState == 21;
        // State 21 has its own pair of frames and its own tooltip for the same kind.
        art(song ? 72 : 22, song ? 74 : 24);
        if (modal == 1 || modal == 5) b.m_bActive = 1;
        tooltip = song ? 0xF000DE : 0xF000D2;
        firstKey = 11;
    } else if (const SArtKind* a = std::find_if(std::begin(kArtKinds), std::end(kArtKinds),
                                                [&](const SArtKind& k) { return k.kind == kind; });
               a != std::end(kArtKinds)) {
        art(a->normal, a->active);
        tooltip = a->tooltip;
        firstKey = a->firstKey;
        if (kind == kTurnUndead && modal == 4) b.m_bActive = 1;
    } else if (const SIconKind* c = std::find_if(std::begin(kIconKinds), std::end(kIconKinds),
                                                 [&](const SIconKind& k) { return k.kind == kind; });
               c != std::end(kIconKinds)) {
        icon(CResourceName(), CResourceName(c->icon));
        tooltip = c->tooltip;
        firstKey = c->firstKey;
        // These kinds show a running mode by the highlight, whereas the kinds with art frames use
        // the active flag and its second frame.
        if ((kind == kFindTraps && modal == 2) || (kind == kStealth && modal == 3)) b.m_bHighlight = 1;
    } else if (kind >= kFirstFormation && kind <= kLastFormation) {
        const int n = kind - kFirstFormation;
        // Without a game the formation is -1, which leaves the bare frame without a picture and
        // keeps FormationIcon from seeing a negative number.
        const int32_t formation = game != nullptr ? game->m_aQuickFormations[n] : -1;
        icon(CResourceName("STONFORM"), formation >= 0 ? CResourceName(FormationIcon(formation)) : CResourceName());
        if (game != nullptr && formation >= 0 && formation == game->m_nFormation) b.m_bActive = 1;
        tooltip = 0xF000DA;
        firstKey = kind + 29;
    } else if (kind >= kFirstQuickItem && kind <= kLastQuickItem && creature != nullptr) {
        const int n = kind - kFirstQuickItem;
        // Has to run before the record is read, so that the picture and count drawn are the
        // updated ones; GetSlotRecord keeps the same order.
        creature->UpdateQuickItemButton(n);
        const CUsableAbility& record = creature->m_quickButtons.m_items[n];
        icon(CResourceName("STONITEM"), record.m_icon);
        b.m_nCount = record.m_count;
        // The item's own name is used only when the slot is filled and the name is set; otherwise
        // the tooltip is the general one for the kind.
        tooltip = record.m_ref.m_slot >= 0 && record.m_nameRef != kNoTooltip ? record.m_nameRef : 0xF000DB;
        firstKey = kind + 19;
    } else if (kind >= kFirstQuickSpell && kind <= kLastQuickSpell && creature != nullptr) {
        const CUsableAbility& record = creature->m_quickButtons.m_spells[kind - kFirstQuickSpell];
        icon(CResourceName("STONSPEL"), record.m_icon);
        b.m_nCount = record.m_count;
        tooltip = record.m_ref.m_spellResRef.IsSet() && record.m_nameRef != kNoTooltip ? record.m_nameRef : 0xF000DC;
        firstKey = 0;
        fallbackKey = kind + 7;
        const CTextString name = record.m_ref.m_spellResRef.GetText();
        // When the script answers that a key exists for this spell, both key numbers are dropped
        // and the tooltip gets no key from here.
        if (record.m_ref.m_spellResRef.IsSet() && UICallScriptNumber("keyExists", {name.c_str(), 3}, 0) != 0)
            firstKey = fallbackKey = -1;
        // An empty quick spell is not blocked by type, so on a creature with something castable it
        // stays enabled.
        if (!HasCastableSpells(*creature) || IsSpellTypeBlocked(record.m_ref.m_spellResRef, *creature) != 0)
            b.m_bDisabled = 1;
    } else if (kind >= kFirstWeapon && kind <= kLastWeapon && creature != nullptr) {
        const int n = kind - kFirstWeapon;
        // Weapon kinds beyond the creature's count are left not present, although the layout still
        // holds a place for them.
        if (n < WeaponButtonCount(*creature)) {
            CUsableAbility record;
            creature->GetWeaponSlotAbility(n, record);
            const bool fist = IsFistWeapon(*creature, record);
            icon(CResourceName("STONWEAP"), fist ? CResourceName() : WeaponIcon(*creature, record));
            b.m_nCount = record.m_count;
            // The weapon held by its name (a shot by its launcher's), as the quick items are.
            const uint32_t name = record.m_launcherNameRef != kNoTooltip ? record.m_launcherNameRef : record.m_nameRef;
            // The fists come first because their record may carry no usable name. After them the
            // launcher's or the weapon's name is taken, and the general text only when neither is
            // set.
            tooltip = fist ? 0xF0047C : name != kNoTooltip ? name : 0xF000DD;
            firstKey = kind + 7;
        }
    } else if (IsListEntryKind(kind)) {
        // Until a list fills it the entry is its list's frame; the formation lists show the
        // formation of each place.
        const bool formations = m_nCurrentState == 107 || m_nCurrentState == 108 || m_nCurrentState == 119;
        icon(CResourceName(ListFrame(m_nCurrentState)), formations ? CResourceName(FormationIcon(i)) : CResourceName());
    } else if (kind == kSpecialAbility && g_QRM != nullptr) {
        g_QRM->FillActionButton(b, i, tooltip);
    }
    // From here on the tests only ever set the disabled flag and do not clear it, so one reason is
    // enough to disable a button and a new test can be added at any place among them.
    if (kind == kStealth && creature != nullptr && creature->m_nStealthCountdown > 0) b.m_bDisabled = 1;
    if (kind == kTurnUndead && creature != nullptr && creature->m_storedStats.m_nTurnUndeadLevel < 1) b.m_bDisabled = 1;
    if (kind == kPriestLevelSeven && creature != nullptr &&
        creature->GetActiveStats().GetPriestLevel(creature->m_objectSpecifier.GetClass()) < 7)
        b.m_bDisabled = 1;
    if (kind == kSpells && creature != nullptr && !HasCastableSpells(*creature)) b.m_bDisabled = 1;
    // State 15 skips the test, so there the innate button stays enabled even with an empty list.
    if (kind == kInnate && creature != nullptr && m_nCurrentState != 15) {
        const std::unique_ptr<CUsableAbilityList> innate = creature->GetButtonList(kListInnate, true);
        if (innate->IsEmpty()) b.m_bDisabled = 1;
    }
    // The tooltip is cleared, not skipped: SetTooltip still runs and wipes the text an earlier
    // kind left at this button.
    if (kind == kEmptyKind || kind == 0 || kind == 1 || kind == kListBack || kind == kListForward) tooltip = kNoTooltip;
    char number[8];
    std::snprintf(number, sizeof number, "%d", i + 1);
    SetTooltip(CTextString(number), tooltip, firstKey, fallbackKey, i);
    if (b.m_bPresent != 0 && !IsButtonKindEnabled(kind)) b.m_bDisabled = 1;
}

void CVelButtonArray::FillListEntries() {
    const char* frame = ListFrame(m_nCurrentState);
    // Moves on only for entry buttons, so paging buttons in between do not use up a record.
    int entry = m_nListOffset;
    for (int i = 0; i < kButtons; ++i) {
        if (!IsListEntryKind(m_kinds[i])) continue;
        SActionBarButton& b = m_buttons[i];
        const CUsableAbility* record = s_pPopupList->GetAt(entry++);
        b.m_frame = CResourceName(frame);
        b.m_bPresent = b.m_bOwnIcon = 1;
        uint32_t tooltip = kNoTooltip;
        // Past the end of the list the button keeps the frame alone, with no picture or count and
        // a blank tooltip.
        if (record != nullptr) {
            b.m_icon = record->m_icon;
            b.m_nCount = record->m_showCount != 0 ? record->m_count : 0;
            // Replaces what FillButton decided, so for a list entry the record alone says whether
            // it is disabled.
            b.m_bDisabled = record->m_disabled;
            tooltip = record->m_nameRef;
        }
        char number[8];
        std::snprintf(number, sizeof number, "%d", i + 1);
        SetTooltip(CTextString(number), tooltip, -1, -1, i);
    }
}

bool CVelButtonArray::IsButtonKindEnabled(int32_t kind) const {
    const int index = DisabledFlagIndex(kind);
    // Kinds without a flag are answered before the creature is looked up. With no creature
    // selected the flagged kinds count as enabled too.
    if (index < 0) return true;
    // The flags effects set in the creature's statistics, rebuilt on every recompute.
    const CGameSprite* creature = GetFirstSelected();
    return creature == nullptr || creature->GetActiveStats().m_nKeptValues[index] == 0;
}

// Not 0 when casting of the spell's type is disabled for the creature. An unset name, a file that
// is not valid and other spell types all answer 0, so a doubtful spell is left usable.
int32_t CVelButtonArray::IsSpellTypeBlocked(const CResourceName& spell, const CGameSprite& creature) {
    if (!spell.IsSet()) return 0;
    const CSpellFileRef file(spell);
    if (!file.IsValid()) return 0;
    const CCreatureStats& stats = creature.GetActiveStats();
    switch (file.GetSpellType()) {
    case CGameSprite::kSpellTypePriest: return stats.m_bPriestCastingDisabled;
    case CGameSprite::kSpellTypeWizard: return stats.m_bWizardCastingDisabled;
    case CGameSprite::kSpellTypeInnate: return stats.m_bInnateCastingDisabled;
    default: return 0;
    }
}

void CVelButtonArray::SetTooltip(const CTextString& number, uint32_t reference, int32_t firstKey, int32_t fallbackKey,
                                 int button) {
    (void)number;
    CTextString text;
    // When a test fails the text stays empty but is still written below, which is how an old
    // tooltip is removed. State 0 blanks the whole bar this way.
    if (m_nCurrentState != 0 && reference != kNoTooltip && g_pVastelHollin != nullptr) {
        CStringFetchResult fetched;
        if (g_pVastelHollin->GetStringTable().Fetch(int32_t(reference), fetched)) {
            // 0xFFFF stands for -1 too: the tables keep the numbers in 16 bits.
            const auto key = [](int32_t k) { return (k & 0xFFFF) == 0xFFFF ? -1 : k; };
            text = CVelToolTip::FormatTooltipPrefix(CTextString(), key(firstKey), key(fallbackKey));
            text += fetched.m_text;
        }
    }
    UISetScriptTableIndexText("actionBarTooltip", button, text.c_str());
}

// A disabled button is passed over, so kNoButton can also mean that the kind is on the bar but
// cannot be used now.
int CVelButtonArray::FindButtonOfKind(int32_t kind) const {
    for (int i = 0; i < kButtons; ++i)
        if (m_kinds[i] == kind && m_buttons[i].m_bDisabled == 0) return i;
    return kNoButton;
}

// The place after the last button present, not a count of filled ones: with only buttons 0 and 5
// present the answer is 6.
int CVelButtonArray::GetNumberOccupiedSlots() const {
    for (int i = kButtons - 1; i >= 0; --i)
        if (m_kinds[i] != kEmptyKind && m_buttons[i].m_bPresent != 0) return i + 1;
    return 0;
}

void CVelButtonArray::GetSlotRecord(int slot, CUsableAbility& out, int kind) const {
    CGameSprite* creature = GetFirstSelected();
    // On this return, as for a spell or item slot out of range or an unknown kind, the caller's
    // record is left untouched, so it should be in a known condition before the call.
    if (creature == nullptr || slot < 0) return;
    CQuickButtons& quick = creature->m_quickButtons;
    switch (kind) {
    case kSlotWeapon: creature->GetWeaponSlotAbility(slot, out); break;
    case kSlotSpell:
        if (slot < CQuickButtons::kSpells) out.Assign(quick.m_spells[slot]);
        break;
    case kSlotItem:
        if (slot < CQuickButtons::kItems) {
            creature->UpdateQuickItemButton(slot);
            out.Assign(quick.m_items[slot]);
        }
        break;
    default: break;
    }
}

void CVelButtonArray::SetSlotRecord(const CUsableAbility& record, int slot, int kind) {
    CGameSprite* creature = GetFirstSelected();
    if (creature == nullptr || slot < 0) return;
    CQuickButtons& quick = creature->m_quickButtons;
    switch (kind) {
    case kSlotWeapon:
        // A write has to fit both the number of slots this creature has and the size of the array;
        // otherwise it is dropped without notice. The same double test guards spells and items.
        if (slot < quick.m_nWeapons && slot < CQuickButtons::kWeapons) creature->SetUsableAbilityAt(slot, record);
        break;
    case kSlotSpell:
        if (slot < quick.m_nSpells && slot < CQuickButtons::kSpells) quick.m_spells[slot].Assign(record);
        break;
    case kSlotItem:
        if (slot < quick.m_nItems && slot < CQuickButtons::kItems) quick.m_items[slot].Assign(record);
        break;
    default: break;
    }
}

// Here spell and item slots are checked against the array size alone, while the weapon slot is
// passed on as it is for the creature to judge.
void CVelButtonArray::UseQuickSlot(int slot, int kind) {
    CGameSprite* creature = GetFirstSelected();
    if (creature == nullptr || slot < 0) return;
    switch (kind) {
    case kSlotWeapon: creature->UseQuickWeapon(slot); break;
    case kSlotSpell:
        if (slot < CQuickButtons::kSpells) creature->UseButton(creature->m_quickButtons.m_spells[slot], 0);
        break;
    case kSlotItem:
        if (slot < CQuickButtons::kItems) creature->UseItemButton(creature->m_quickButtons.m_items[slot], 0);
        break;
    default: break;
    }
}

// True says only that a creature was there to take the record, not that the use succeeded. The
// item flag picks the creature's item path over its general one.
bool CVelButtonArray::UseButtonRecord(const CUsableAbility& record, bool item) {
    CGameSprite* creature = GetFirstSelected();
    if (creature == nullptr) return false;
    if (item) creature->UseItemButton(record, 0);
    else creature->UseButton(record, 0);
    return true;
}
