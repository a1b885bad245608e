// The world screen's key presses and releases: the three regimes of the interface state, the
// bound commands of the key ids, the spell keys, the fixed keys and the release commands.
#include <SDL_keyboard.h>
#include <SDL_keycode.h>

#include <algorithm>
#include <cstring>

#include "core/app/engine_mode.h"
#include "core/app/hollin.h"
#include "core/app/vastel_hollin.h"
#include "core/settings/options_store.h"
#include "creature/casting/creature_spells.h"
#include "creature/casting/usable_ability.h"
#include "creature/game_sprite.h"
#include "effects/effect_list.h"
#include "game/dialogue/dialogue_state.h"
#include "game/object_id_table.h"
#include "game/party/selected_group.h"
#include "game/action_bar/vel_button_array.h"
#include "game/vel_game.h"
#include "media/video/display_mode.h"
#include "messages/message_router.h"
#include "messages/world/message_add_trigger.h"
#include "messages/world/message_game_state.h"
#include "messages/world/message_script_state.h"
#include "net/multiplayer_network.h"
#include "rules/duskmantle.h"
#include "rules/item_instance.h"
#include "rules/rule_book.h"
#include "screens/base/saved_game_notices.h"
#include "screens/front_end/screen_load.h"
#include "screens/world/screen_world.h"
#include "script/script_trigger.h"
#include "ui/menus/item_press.h"
#include "ui/menus/menu_stack.h"
#include "ui/script_calls/game_script_calls.h"
#include "ui/script_calls/ui_script_file.h"
#include "world/area/game_area.h"
#include "world/objects/game_entity.h"

namespace {

// OnKeyDown gives this trigger to the whole selected group for each key pressed while the party
// takes orders.
constexpr int16_t kKeyTrigger = 33;
constexpr int16_t kCutsceneSkipTrigger = 235;
// Key ids (binding slot + 1) with a command of their own.
constexpr int kBindChat = 27, kBindLocation = 28, kBindRest = 32, kBindPause = 33, kBindPortrait0 = 176,
              kBindPortrait5 = 181, kBindPair0 = 182, kBindPair2 = 184, kBindFirstTriple = 185,
              kBindSecondTriple = 186, kBindSelectAll = 187, kBindZoomIn = 188, kBindZoomOut = 189,
              kBindScrollUp = 190, kBindScrollRight = 191, kBindScrollDown = 192, kBindScrollLeft = 193,
              kBindAlwaysRun = 194, kBindLockScroll = 195, kBindFormations = 196, kBindHistory = 197,
              kBindQuickLoot = 198, kBindCombatLog = 199, kBindContextMenu = 200;
// Key ids acting on release.
constexpr int kBindQuickLoad = 24, kBindHideInterface = 25, kBindRightSidebar = 26, kBindQuickSave = 29,
              kBindToggleAI = 30, kBindLeftSidebar = 31;
constexpr float kZoomStep = 0.05f;
constexpr int kPermissionCheats = 6;

// Compares the whole state, not single bits; the two values differ only in bit 0x20000. Neither
// has a bit of 0x801, so TakesOrders is false for both, and OnKeyDown has to ask for the cutscene
// first or it would treat it as a conversation.
bool InCutscene(uint32_t state) { return state == 0x1016E || state == 0x3016E; }
// Either bit 0 or bit 11 is enough.
bool TakesOrders(uint32_t state) { return (state & 0x801) != 0; }

void RequestScreenshot() {
    CDisplayMode* display = g_pHollin != nullptr ? g_pHollin->GetDisplayMode() : nullptr;
    // Only marks the request on the display; without a display it is dropped.
    if (display != nullptr) display->m_bScreenshotPending = true;
}

// The order is fixed: the values index the two tables below, and the bound scroll ids 190 to 193
// are turned into them by subtraction.
enum EScroll { kUp, kRight, kDown, kLeft };

// Pressing a direction joins it to the scroll direction (1 up, then clockwise to 8); releasing
// takes it out. Unlisted combinations leave it as it is.
int32_t ScrollPressed(EScroll key, int32_t d) {
    // Each row lists the pairs of old and new direction for one key. With right held (3), pressing
    // up gives 2, the diagonal between them. Pressing down while the view scrolls up (1) is not
    // listed, so 1 stays.
    static constexpr int32_t kTable[4][3][2] = {{{0, 1}, {3, 2}, {7, 8}},
                                                {{0, 3}, {1, 2}, {5, 4}},
                                                {{0, 5}, {3, 4}, {7, 6}},
                                                {{0, 7}, {1, 8}, {5, 6}}};
    for (const auto& [from, to] : kTable[key])
        if (d == from) return to;
    return d;
}

int32_t ScrollReleased(EScroll key, int32_t d) {
    // The reverse of the table above: releasing up from the diagonal 2 leaves 3, so the view goes
    // on to the right. Releasing up while the direction is already 3 changes nothing.
    static constexpr int32_t kTable[4][3][2] = {{{1, 0}, {8, 7}, {2, 3}},
                                                {{3, 0}, {2, 1}, {4, 5}},
                                                {{5, 0}, {6, 7}, {4, 3}},
                                                {{7, 0}, {6, 5}, {8, 1}}};
    for (const auto& [from, to] : kTable[key])
        if (d == from) return to;
    return d;
}

bool ScrollKey(int key, EScroll& direction) {
    switch (key) {
    case SDLK_UP:
    case SDLK_KP_8: direction = kUp; return true;
    case SDLK_RIGHT:
    case SDLK_KP_6: direction = kRight; return true;
    case SDLK_DOWN:
    case SDLK_KP_2: direction = kDown; return true;
    case SDLK_LEFT:
    case SDLK_KP_4: direction = kLeft; return true;
    // The direction is left untouched for other keys, which is why the callers set it beforehand.
    default: return false;
    }
}

// Keypad 9, 3, 1 and 7 set the diagonals straight.
int32_t DiagonalOf(int key) {
    switch (key) {
    case SDLK_KP_9: return 2;
    case SDLK_KP_3: return 4;
    case SDLK_KP_1: return 6;
    case SDLK_KP_7: return 8;
    // Direction 0 means no scrolling, so it can also stand for a key that is no diagonal.
    default: return 0;
    }
}

// The highlight key lights the objects unless the pointer rests on a creature or a menu item, or
// lies outside the view.
bool HighlightKeyApplies(const CGameArea& area) {
    const CGameEntity* hovered = FindObjectById(area.m_iHoverObject);
    if (hovered != nullptr && hovered->GetObjectType() == ObjectKind::kCreature) return false;
    const CRectangle& view = area.m_cViewport.m_rView;
    if (!view.PtInRect(area.m_ptCursor.x, area.m_ptCursor.y)) return false;
    // The view test above uses the area's own cursor point, but the menus are asked about the
    // application's pointer, with the area's point as the fallback.
    const CPosition mouse = g_pHollin != nullptr ? g_pHollin->m_ptPointer : area.m_ptCursor;
    return !UIIsPointOverMenuItem(mouse.x, mouse.y);
}

bool ShiftHeld() { return (SDL_GetModState() & KMOD_SHIFT) != 0; }

// Stores the menu number under the same numbering that ShowContextMenu hands to the script, 115 to
// 118 in this code.
void Remember(int32_t menu) { UISetScriptInt("lastShownContextMenu", menu); }

void ShowContextMenu(int32_t menu) {
    // The action bar state is reset before the menu is shown, so the menu does not open on top of
    // a leftover state.
    UICallScriptFunction("actionbarResetState", {});
    UICallScriptFunction("showContextMenu", {menu});
}

// "Bar kind": the first enabled button of the kind pressed, right with Shift when allowed.
bool PressKind(CVelButtonArray& bar, int32_t kind, bool rightWithShift) {
    const int button = bar.FindButtonOfKind(kind);
    // The false result lets callers try something else: PressModeKind toggles the mode instead,
    // and key 16 tries a second kind.
    if (button == CVelButtonArray::kNoButton) return false;
    if (rightWithShift && ShiftHeld())
        bar.OnRButtonPressed(button);
    else
        bar.OnLButtonPressed(button);
    return true;
}

// The mode keys 16-18: a button of the kind pressed when the bar has one, else the mode toggled.
void PressModeKind(CVelGame& game, int32_t kind) {
    // Only a pressed button records menu 118 as the last shown; the plain toggle leaves that
    // record alone.
    CVelButtonArray& bar = game.m_actionBar;
    if (PressKind(bar, kind, false)) {
        Remember(118);
        return;
    }
    bar.ToggleModeByKey(kind, 1);
}

// Quick weapon n of the first selected creature (engine mode 3).
void UseQuickWeapon(CVelGame& game, CGameSprite& creature, int n) {
    CVelButtonArray& bar = game.m_actionBar;
    CUsableAbility ability;
    bar.GetSlotRecord(n, ability, CVelButtonArray::kSlotWeapon);
    const CRuleBook& rules = game.GetRuleBook();
    // The weapon slots' group: group 10 holds the quivers, whose arrows no key should wield.
    constexpr int kGroup = CCreatureInventory::kGroupWeapons;
    const int32_t slot = rules.GetItemSlot(kGroup, n);
    // A creature that cannot leave its selected weapon gets a feedback line, and the call ends
    // before any state changes. Choosing the slot that is already selected is still let through.
    if (!creature.CanSwitchFromSelectedWeapon() && slot != creature.m_inventory.m_selectedWeaponSlot) {
        creature.ShowFeedback(12, 0, 0, 0, 0, 0, CTextString());
        return;
    }
    // An item is equipped with the alternative index of its quick slot and its slot is then
    // selected. Anything else in the slot goes through the bar's own quick slot handling.
    if (ability.m_ref.m_kind == CUsableAbilityRef::kKindItem) {
        if (CItemInstance* item = creature.GetItemInSlot(slot)) {
            item->Equip(creature, rules.GetItemSlotAltIndex(kGroup, n), false);
            creature.SelectWeaponSlot(slot, 0, 1, 1);
        }
    } else {
        bar.UseQuickSlot(n, CVelButtonArray::kSlotWeapon);
    }
    // The state is set before the pending mode. Both also run when the slot held no item, so the
    // key still leads into state 2 with mode 12.
    game.SetState(2, 0);
    game.SetPendingMode(12);
    Remember(115);
}

// Portrait keys 176-181: a pending order goes to the character, else it is selected (or the view
// centres on it when it is the only one selected).
void PortraitKey(CScreenWorld& world, CVelGame& game, int n) {
    const int32_t id = game.GetCharacterListId(n);
    CGameArea* visible = game.GetVisibleArea();
    // With an order pending the key works as a click on the character and leaves the selection
    // alone. The character must stand in the visible area; otherwise the key does nothing and the
    // order stays pending.
    if (game.m_nState != 0) {
        CGameEntity* character = FindObjectById(id);
        if (character == nullptr || visible == nullptr || character->m_pArea != visible) return;
        // State 1 treats the character's position as a click on the ground, and the other pending
        // states give the order to the character itself.
        if (game.m_nState == 1)
            visible->OnGroundClick(character->m_pos);
        else
            character->OnGroupOrder(character->m_pos);
        return;
    }
    // Pressing the key of the only selected character centres the view on it, so a second press of
    // the same key finds the character.
    if (game.m_selectedGroup.GetCount() == 1 && game.m_selectedGroup.GetFirstId() == id && id != -1) {
        game.CenterViewOnPortrait(n);
        return;
    }
    if (id == -1) return;
    // With Ctrl or Shift held the old selection is kept and the character joins it; otherwise the
    // group is emptied first.
    if (world.m_nCtrlState == 0 && world.m_nShiftState == 0) {
        game.ValidateSelectedGroup();
        game.UnselectAll();
    }
    game.SwitchToCharacterArea(id, true);
    game.UpdateActionBarForSelection();
}

// Group keys 182-186: the group selected in portrait order, or the view centred on its first
// member when exactly the group is selected already.
void GroupKey(CScreenWorld& world, CVelGame& game, int first, int size) {
    const int c = game.m_nCharacterCount;
    if (c <= first) return;
    // The group is cut at the end of the party. For key 184, first is 4 and size is 2, so with
    // five characters m is 1. The return above makes sure that m is at least 1.
    const int m = std::min(size, c - first);
    const std::vector<int32_t> selected = game.m_selectedGroup.CopyIds();
    bool same = int(selected.size()) == m;
    // The order counts as well: the same members selected in another order are not the same group
    // and are selected again in portrait order.
    for (int i = 0; same && i < m; ++i) same = selected[size_t(i)] == game.GetCharacterListId(first + i);
    if (same) {
        game.CenterViewOnPortrait(first);
        return;
    }
    if (world.m_nCtrlState == 0 && world.m_nShiftState == 0) {
        game.ValidateSelectedGroup();
        game.UnselectAll();
    }
    // Only the first member is passed true; the others are added with false.
    for (int i = 0; i < m; ++i) game.SwitchToCharacterArea(game.GetCharacterListId(first + i), i == 0);
    game.UpdateActionBarForSelection();
}

void ZoomKey(CVelGame& game, float delta) {
    CGameArea* area = game.GetVisibleArea();
    if (area == nullptr || area->m_cViewport.m_bUserZoom == 0) return;
    CVelmora& view = area->m_cViewport;
    // The step is added first and brought back to the limits afterwards, so a key held at the end
    // of the range stays there. ApplyZoom comes last and works with the corrected value.
    view.AdjustZoom(delta);
    if (view.m_fZoom < g_fMinZoom) view.SetZoom(g_fMinZoom, false);
    if (view.m_fZoom > g_fMaxZoom) view.SetZoom(g_fMaxZoom, false);
    view.ApplyZoom();
}

void ScrollBound(CGameArea* area, EScroll direction, bool pressed) {
    if (area == nullptr) return;
    // Reads the current direction and joins or removes one key, so two held keys make a diagonal.
    // The press comes from RunKeyCommand and the release from RunKeyReleaseCommand; a press
    // without its release would leave the view scrolling.
    const int32_t d = area->m_nKeyScrollDirection;
    area->SetKeyScrollDirection(pressed ? ScrollPressed(direction, d) : ScrollReleased(direction, d));
}

// The name a spell key casts: the binding's display name through findKeyNameById, protected; an
// error gives reference 0.
CTextString KeyNameOf(int id) {
    char expression[48];
    // The longest result, with an eleven-character number, takes 29 bytes including the
    // terminator, so the buffer has room to spare.
    std::snprintf(expression, sizeof expression, "findKeyNameById(%d)", id);
    return FetchString(int32_t(UIEvalScriptNumber(expression)));
}

bool SameText(const CTextString& a, const CTextString& b) {
    // The lengths are compared first, so memcmp does not read past the shorter text. The
    // comparison is by bytes, which makes letter case count.
    return a.GetLength() == b.GetLength() && std::memcmp(a.c_str(), b.c_str(), size_t(a.GetLength())) == 0;
}

// A memorised entry of the spell that can be cast now, in every level list from the highest down.
bool HasCastableSpell(CGameSprite& creature, const CResourceName& spell) {
    // The getter is passed as a member pointer, so one search serves all three spell lists. A null
    // entry ends a level, and the search goes on with the next lower one.
    const auto search = [&](int levels, CCreatureMemorizedSpell* (CGameSprite::*get)(int, int)) {
        for (int level = levels - 1; level >= 0; --level)
            for (int i = 0;; ++i) {
                const CCreatureMemorizedSpell* entry = (creature.*get)(level, i);
                if (entry == nullptr) break;
                // An entry of the right spell without the ready flag does not count, and the
                // search continues, since another copy may still be ready.
                if ((entry->m_flags & CCreatureMemorizedSpell::kReady) != 0 && entry->m_resRef == spell) return true;
            }
        return false;
    };
    const CTextString name = spell.GetText();
    // The list is chosen by the marker in the resource name: SPWI304 is looked for among the
    // wizard spells only. Innate spells are searched on a single level, and a name with none of
    // the markers is never castable.
    if (name.FindText("SPWI") >= 0) return search(CGameSprite::kWizardLevels, &CGameSprite::GetMemorizedWizardSpell);
    if (name.FindText("SPPR") >= 0) return search(CGameSprite::kPriestLevels, &CGameSprite::GetMemorizedPriestSpell);
    if (name.FindText("SPIN") >= 0) return search(1, &CGameSprite::GetMemorizedInnateSpell);
    return false;
}

}  // namespace

bool CScreenWorld::CanShowActionBar() const {
    // The Escape key uses this as a switch: when the answer is no, it closes what is in the way
    // instead of acting on the bar or a pending order.
    return !m_bContainerPanelOpen && !m_bCheatConsoleOpen && !m_bPickPartyOpen && !m_bDeathScreenOpen &&
           !UIIsTextEditFocused();
}

void CScreenWorld::OpenCheatConsole() {
    UIFocusEditItemByName("luaEditArea");
    UIPopMenu("WORLD_ACTIONBAR");
    UIPushMenu("cheatConsole");
    m_bCheatConsoleOpen = 1;
}

void CScreenWorld::CloseCheatConsole() {
    // The toggle is cleared here too, because Escape closes the console without going through Ctrl
    // and Space. If it stayed set, the next Ctrl and Space would flip it back to 0 and open
    // nothing.
    m_nCheatConsoleToggle = 0;
    UIPushMenu("WORLD_ACTIONBAR");
    UIPopMenu("cheatConsole");
    m_bCheatConsoleOpen = 0;
}

void CScreenWorld::SetKeypadRepeat(uint8_t delay, uint8_t rate) {
    // SDL numbers keypad 1 to 9 without gaps, so a range test finds them; keypad 0 lies outside it
    // and keeps its repeat.
    for (CKeyBinding& key : m_keyTable.m_keys)
        if (key.m_nKey >= SDLK_KP_1 && key.m_nKey <= SDLK_KP_9) key.SetRepeat(delay, rate);
}

void CScreenWorld::ResetKeypadRepeat() { SetKeypadRepeat(0, 0); }
void CScreenWorld::SetFastKeypadRepeat() { SetKeypadRepeat(1, 1); }

// A spell key is bound to a name rather than a spell: the name shown for the key is compared with
// the names of the first selected creature's abilities, then in engine mode 3 with the companion
// action bar.
void CScreenWorld::CastSpellByKey(int id) {
    CVelGame* game = Game();
    CGameSprite* creature = CVelButtonArray::GetFirstSelected();
    if (game == nullptr || creature == nullptr) return;
    {
        // The list belongs to this block and is freed before the companion bar is looked at.
        const std::unique_ptr<CUsableAbilityList> list = creature->GetButtonList(2, false);
        if (list != nullptr && !list->IsEmpty()) {
            const CTextString name = KeyNameOf(id);
            for (int i = 0; i < list->GetCount(); ++i) {
                const CUsableAbility* record = list->GetAt(i);
                if (!SameText(FetchString(int32_t(record->m_nameRef)), name)) continue;
                // The same name can appear on an ability that is spent, so the search goes on
                // until one has a ready memorised spell behind it.
                if (!HasCastableSpell(*creature, record->m_ref.m_spellResRef)) continue;
                // The modal state is cleared before the ability is used. The loop then ends, so
                // one key press casts one spell from this list.
                creature->SetModalState(0, 1);
                creature->UseButton(*record, 0);
                Remember(116);
                break;
            }
        }
    }
    if (g_nEngineMode != 3 || g_QRM == nullptr) return;
    int32_t kinds[CDuskmantle::kActionButtons];
    // The count that comes back is capped at the size of the array, so the loop below cannot run
    // past the buttons.
    const int filled = std::min(g_QRM->FillCompanionActionBar(kinds, creature), CDuskmantle::kActionButtons);
    const CTextString name = KeyNameOf(id);
    for (int i = 0; i < filled; ++i) {
        const CUsableAbility& record = g_QRM->m_actionButtons[i];
        if (!SameText(FetchString(int32_t(record.m_nameRef)), name)) continue;
        creature->SetModalState(0, 1);
        creature->UseButton(record, 0);
        Remember(118);
    }
}

void CScreenWorld::RunKeyCommand(int id, bool barShown) {
    CVelGame* game = Game();
    if (game == nullptr) return;
    CVelButtonArray& bar = game->m_actionBar;
    CGameArea* area = game->GetVisibleArea();
    CGameSprite* first = CVelButtonArray::GetFirstSelected();
    auto* active =
        g_pVastelHollin != nullptr ? dynamic_cast<CVastelEngine*>(g_pVastelHollin->GetActiveEngine()) : nullptr;
    // Panel buttons go to the engine in front, which may be another screen. This screen takes them
    // when there is none or when it is not a CVastelEngine.
    if (active == nullptr) active = this;
    if (const int button = PanelButtonOfKeyId(id); button >= 0) {
        active->OnLeftPanelButtonClick(button);
        return;
    }
    if (id >= kBindPortrait0 && id <= kBindPortrait5) {
        PortraitKey(*this, *game, id - kBindPortrait0);
        return;
    }
    if (id >= kBindPair0 && id <= kBindPair2) {
        // The ids 182, 183 and 184 become the first places 0, 2 and 4, two characters each.
        GroupKey(*this, *game, (id - kBindPair0) * 2, 2);
        return;
    }
    switch (id) {
    case 9:
        if (g_pHollin != nullptr && g_pHollin->IsMultiplayer()) active->OnLeftPanelButtonClick(8);
        return;
    case 10:
        if (!barShown || first == nullptr) return;
        // The key works as a switch: a second press in state 3 goes back to state 0. The modal
        // state is cleared either way.
        if (game->m_nState == 3) {
            game->SetState(0, 0);
        } else {
            game->SetState(3, 0);
            Remember(115);
        }
        first->SetModalState(0, 0);
        return;
    case 11:
        if (barShown) PressKind(bar, 13, false);
        return;
    case 12:
        if (barShown) PressKind(bar, 2, false);
        return;
    case 13:
        if (CDuskmantle::SpellContextClickable()) ShowContextMenu(116);
        return;
    case 14: ShowContextMenu(117); return;
    case 15:
        UICallScriptFunction("Velmora_PopMenu", {"WORLD_CONTEXT_BAR"});
        // A second press is recognised by icon 18 together with state 2 and cancels the mode; any
        // other combination enters it.
        if (game->m_nIconIndex == 18 && game->m_nState == 2) {
            game->SetState(0, 0);
            game->SetPendingMode(0);
        } else {
            game->SetState(2, 0);
            game->SetPendingMode(18);
        }
        return;
    case 16:
        // Engine mode 3 allows this key even when the action bar is not on the menu stack; the
        // other modes need the bar.
        if (g_nEngineMode != 3 && !barShown) return;
        if (PressKind(bar, 12, false)) {
            // If kind 12 is not on the bar, pressing kind 10 may bring it up, so it is looked for
            // again. If it still is not there, the bar is rebuilt for the selection. Only when
            // neither kind exists is the mode toggled directly.
            Remember(118);
        } else if (PressKind(bar, 10, false)) {
            if (PressKind(bar, 12, false))
                Remember(118);
            else
                game->UpdateActionBarForSelection();
        } else {
            bar.ToggleModeByKey(12, 1);
        }
        return;
    case 17:
    case 18:
        if (g_nEngineMode == 3 || barShown) PressModeKind(*game, id == 17 ? 11 : 4);
        return;
    case 19:
        if (!barShown) return;
        // The bar is put into state 109 first, because the button of this kind is then looked up
        // among the buttons of that state. Key 20 does the same for its own kind.
        bar.SetState(109);
        PressKind(bar, 15, true);
        return;
    case 20:
        if (!barShown) return;
        UIPopMenu("WORLD_CONTEXT_BAR");
        bar.SetState(109);
        PressKind(bar, 8, true);
        return;
    case 21:
        if (CDuskmantle::SpecialAbilitiesContextClickable()) ShowContextMenu(118);
        return;
    case 22:
    case 23:
        if (!barShown || first == nullptr || bar.FindButtonOfKind(29) == CVelButtonArray::kNoButton) return;
        if (id == 22 || first->SelectRangedWeaponAction(nullptr) == -2) first->ComputeWeaponDamageRanges();
        return;
    case kBindChat: UIFocusEditItemByName("mpChatWorldArea"); return;
    case kBindLocation:
        if (area != nullptr && g_pHollin != nullptr) {
            // The pointer is converted in two steps, from window to view and from view to world,
            // because the location message needs world coordinates.
            const CPosition point = area->m_cViewport.ScreenToWorld(area->m_cViewport.WindowPointToView(g_pHollin->m_ptPointer));
            GenerateLocationMessage(point.x, point.y);
        }
        return;
    case kBindRest: OnRestButtonClick(); return;
    case kBindPause:
        // Without an active world timer the key does nothing.
        if (game->m_worldTimer.m_bActive) TogglePauseGame(1, true, 0, true, 0);
        return;
    case kBindFirstTriple: GroupKey(*this, *game, 0, 3); return;
    case kBindSecondTriple: GroupKey(*this, *game, 3, 3); return;
    case kBindSelectAll:
        // When SelectAll reports false, the key centres on the group leader instead.
        if (!game->SelectAll(true)) game->CenterOnGroupLeader();
        return;
    case kBindZoomIn: ZoomKey(*game, -kZoomStep); return;
    case kBindZoomOut: ZoomKey(*game, kZoomStep); return;
    case kBindScrollUp:
    case kBindScrollRight:
    case kBindScrollDown:
    // The ids run in the order of EScroll: 192 minus 190 is 2, which is kDown.
    case kBindScrollLeft: ScrollBound(area, EScroll(id - kBindScrollUp), true); return;
    case kBindAlwaysRun: game->m_options.m_bAlwaysRun = game->m_options.m_bAlwaysRun == 1 ? 0 : 1; return;
    case kBindLockScroll: LockScrollSelected(); return;
    case kBindFormations: UICallScriptFunction("toggleFormationsMenu", {}); return;
    case kBindHistory:
        // The view mode is set before StartDialogHistory pushes the dialog menu, so the menu
        // already finds it when it opens.
        UIRunScriptText("dialogViewMode = 1");
        StartDialogHistory();
        return;
    case kBindQuickLoot:
        if (UIIsMenuOnStack("WORLD_QUICKLOOT"))
            StopGroundItems();
        else
            StartGroundItems();
        return;
    case kBindCombatLog:
        if (UIIsMenuOnStack("WORLD_COMBATLOG")) {
            // The script variable is changed together with the menu stack, so that the two agree
            // on whether the log is showing.
            UISetScriptInt("combatLogToggle", 0);
            UIPopMenu("WORLD_COMBATLOG");
        } else {
            UISetScriptInt("combatLogToggle", 1);
            UIPushMenu("WORLD_COMBATLOG");
        }
        return;
    case kBindContextMenu: ShowContextMenu(115); return;
    default: break;
    }
    if (id >= 34 && id <= 36) {
        // The ids 34 to 36 become the button kinds 26 to 28, and holding Shift presses the button
        // as with the right mouse button.
        if (barShown) PressKind(bar, id - 8, true);
    } else if (id >= 37 && id <= 40) {
        if (g_nEngineMode == 3) {
            // In engine mode 3 the ids 37 to 40 are the weapon slots 0 to 3. In the other modes
            // they become the kinds 29 to 32 on the bar.
            if (first != nullptr) UseQuickWeapon(*game, *first, id - 37);
        } else if (barShown) {
            PressKind(bar, id - 8, true);
        }
    } else if (id >= 41 && id <= 45) {
        if (!barShown) return;
        if (g_nEngineMode == 3) {
            // In engine mode 3 the ids 41 to 45 use the item slots 0 to 4 directly; otherwise they
            // press the kinds 21 to 25.
            bar.UseQuickSlot(id - 41, CVelButtonArray::kSlotItem);
            Remember(117);
        } else {
            PressKind(bar, id - 20, true);
        }
    } else if (id >= 46 && id <= 50) {
        // The ids 46 to 50 become the kinds 16 to 20.
        if (barShown) PressKind(bar, id - 30, true);
    } else {
        // Any id not taken above ends up here as a spell key. CastSpellByKey does nothing unless
        // the name of the key matches an ability, so other ids pass through without effect.
        CastSpellByKey(id);
    }
}

void CScreenWorld::OnKeyDown(int count) {
    CVelGame* game = Game();
    if (game == nullptr) return;
    const int* keys = GetVirtualKeyBuffer();
    // The count is limited to the size of the key buffer, so a larger count cannot read past its
    // end.
    const int n = std::min(count, int(GetNumVirtualKeys()));
    CGameArea* area = game->GetVisibleArea();
    const uint32_t state = game->GetInterfaceState();
    // The modifier state of the keyboard itself: a release while another screen was in front
    // still counts.
    const SDL_Keymod mods = SDL_GetModState();
    m_nCtrlState = (mods & KMOD_CTRL) != 0 ? 1 : 0;
    m_nShiftState = (mods & KMOD_SHIFT) != 0 ? 1 : 0;
    // Asked once for the whole batch: a key that removes the bar does not change what the later
    // keys of the same call see.
    const bool barShown = UIIsMenuOnStack("WORLD_ACTIONBAR");

    if (InCutscene(state)) {
        const bool escape = std::find(keys, keys + n, int(SDLK_ESCAPE)) != keys + n;
        if (game->m_bCutsceneSkip != 0 && escape && area != nullptr) {
            const int32_t script = area->m_iAreaScript;
            // The trigger goes out ahead of the forced script pass that is meant to see it, and
            // cutscene mode is ended last. All three are addressed to the area script, and the
            // player's zoom is allowed again afterwards.
            SendToRouter(new CMessageAddTrigger(CScriptTrigger(kCutsceneSkipTrigger, 0), script, script));
            SendToRouter(new CMessageForceScriptPass(1, script, script));
            SendToRouter(new CMessageCutsceneMode(0, script, script));
            area->m_cViewport.EnableUserZoom(true);
        }
        // Runs on each key press during a cutscene, skipped or not, so keys cannot scroll the
        // view.
        if (area != nullptr) area->m_nKeyScrollDirection = 0;
        return;
    }

    if (!TakesOrders(state)) {
        // The script is asked once before the loop, so a key that steps the conversation does not
        // change the answer for the later keys of the same batch.
        const bool clickable = UICallScriptBool("getDialogButtonClickable");
        const bool pickable = UICallScriptBool("getResponsePickable");
        for (int i = 0; i < n; ++i) {
            const int key = keys[i];
            if (key == SDLK_TAB) continue;
            if (key == SDLK_PRINTSCREEN) {
                RequestScreenshot();
            } else if (key == SDLK_RETURN || key == SDLK_KP_ENTER || key == SDLK_ESCAPE) {
                if (clickable) StepDialog();
            } else if (key == SDLK_SPACE) {
                // The space bar works here only when the option is set, and its default is off.
                if (clickable && GetOptionInt("Game Options", "Allow Spacebar In Dialog", 0) != 0)
                    UICallScriptFunction("onDialogButtonClick", {});
            } else if (game->m_keyBindingCodes[kBindChat - 1] == key && game->m_keyBindingCtrl[kBindChat - 1] == m_nCtrlState) {
                UIFocusEditItemByName("mpChatWorldArea");
            } else {
                int digit = -1;
                if (key >= '1' && key <= '9') digit = key - '0';
                // Keypad digits follow one another in SDL, so keypad 5 gives 5, the same as the 5
                // in the top row.
                if (key >= SDLK_KP_1 && key <= SDLK_KP_9) digit = key - SDLK_KP_1 + 1;
                if (digit < 0 || pickable || !m_bConversationShown || m_pConversation == nullptr) continue;
                const CDialogueState* current = m_pConversation->GetState(m_pConversation->m_nCurrentState);
                if (current == nullptr) continue;
                // The digit is compared with the reply number stored in the transition, not with
                // its place in the list. If the transition at index 3 carries number 2, pressing 2
                // chooses index 3. The first match wins.
                for (int r = 0; r < current->GetSize(); ++r)
                    if (static_cast<const CDialogueTransition*>(current->GetAt(r))->m_nReplyNumber == digit) {
                        OnDialogReplyClick(r);
                        break;
                    }
            }
        }
        return;
    }

    for (int i = 0; i < n; ++i) {
        const int key = keys[i];
        // Clearing bit 0x20 turns a small letter into its capital, so a (0x61) reaches the scripts
        // as A (0x41). The bit is cleared for other keys as well. The trigger is added before the
        // key is used for anything else.
        game->m_selectedGroup.AddTriggerToAll(CScriptTrigger(kKeyTrigger, key & ~0x20));
        // Debug mode switches the cheat keys on first, and a session without the permission
        // switches them off after that, so the permission has the last word.
        if (m_bCheatKeys == 0 && game->m_options.m_bDebugMode != 0) m_bCheatKeys = 1;
        if (const CMultiplayerNetwork* network = GetApplicationNetwork(); network != nullptr && network->IsSessionActive())
            if (!game->m_multiplayerSettings.GetPermission(network->m_nOwnSlot, kPermissionCheats)) m_bCheatKeys = 0;
        // Ctrl with the cheat keys on is a debug command and nothing else.
        if (m_bCheatKeys != 0 && m_nCtrlState != 0) {
            RunDebugCommand(key);
            continue;
        }
        // A bound key wins over the fixed keys below: binding Tab or Space to a command takes away
        // its fixed meaning.
        if (const int id = FindBoundKeyId(key, m_nCtrlState); id != 0) {
            RunKeyCommand(id, barShown);
            continue;
        }
        EScroll direction = kUp;
        if (key == SDLK_TAB) {
            if (area != nullptr) {
                if (HighlightKeyApplies(*area)) SetHighlightEnabled(true);
                // The tooltip delay is set even when the highlight does not apply, for instance
                // while the pointer rests on a creature.
                area->m_nHoverTicks = game->m_options.m_toolTips;
            }
        } else if (key == SDLK_RETURN) {
            if (m_bConversationShown) StepDialog();
        } else if (key == SDLK_ESCAPE) {
            // Escape works from the top layer down: open panels first, then a pending order, then
            // the state of the action bar, and only with nothing left to undo does it press panel
            // button 7.
            if (!CanShowActionBar()) {
                if (m_bCheatConsoleOpen) CloseCheatConsole();
                if (m_bConversationShown) StepDialog();
                if (m_bContainerPanelOpen) StopContainer();
            } else if (game->m_nState == 0) {
                CVelButtonArray& bar = game->m_actionBar;
                // Equal current and previous states mean that the bar has nowhere to go back to.
                if (bar.m_nCurrentState == bar.m_nPreviousState) {
                    OnLeftPanelButtonClick(7);
                } else {
                    bar.m_nActiveKind = CVelButtonArray::kEmptyKind;
                    bar.RestorePreviousState();
                    if (CGameSprite* first = CVelButtonArray::GetFirstSelected()) {
                        // Leaving the bar state also takes effect 280 off the first selected
                        // creature, from both of its effect lists, and marks the effects as
                        // changed.
                        first->m_timedEffects.RemoveMatchingEffect(first, 280, nullptr, 1, CResourceName());
                        first->m_equippedEffects.RemoveMatchingEffect(first, 280, nullptr, 1, CResourceName());
                        first->m_bEffectsChanged = 1;
                    }
                }
            } else {
                CancelPendingAction();
            }
        } else if (key == SDLK_SPACE) {
            const bool cheats = game->m_options.m_bCheatsEnabled != 0 || game->m_options.m_bDebugMode != 0;
            if (m_nCtrlState != 0 && cheats) {
                if (!UIIsInterfaceHidden()) {
                    // Flips between 0 and 255, so any value other than 0 stands for open.
                    m_nCheatConsoleToggle = uint8_t(~m_nCheatConsoleToggle);
                    if (m_nCheatConsoleToggle != 0) {
                        OpenCheatConsole();
                        UISetScriptLightUserData("luaEditObjectId", reinterpret_cast<void*>(intptr_t(-1)));
                        UISetScriptInt("luaEditDebugDump", 0);
                        // The text from the last use stays in the console unless Shift is held as
                        // well.
                        if (m_nShiftState != 0) UIRunScriptText("luaEdit = ''");
                    } else if (m_bCheatConsoleOpen) {
                        CloseCheatConsole();
                    }
                }
            } else if (!UIIsMenuOnStack("WORLD_CONTAINER") && !UIIsMenuOnStack("WORLD_PICKPARTY") &&
                       !UIIsMenuOnStack("WORLD_BOTTOM_MESSAGE")) {
                // Reached also with Ctrl held when cheats are off. The pause is left alone while
                // one of the three menus is up.
                TogglePauseGame(1, true, 0, true, 0);
            }
        } else if (key >= SDLK_F1 && key <= SDLK_F12) {
            if (barShown && (mods & KMOD_ALT) == 0 && UIIsMenuOnStack("WORLD_CONTEXT_BAR")) {
                // F1 to F12 become the buttons 0 to 11. They work only with both the action bar
                // and the context bar on the stack and without Alt.
                const int button = key - SDLK_F1;
                if (m_nShiftState != 0)
                    game->m_actionBar.OnRButtonPressed(button);
                else
                    game->m_actionBar.OnLButtonPressed(button);
            }
        } else if (key == SDLK_PRINTSCREEN) {
            RequestScreenshot();
        } else if (area != nullptr && ScrollKey(key, direction)) {
            area->SetKeyScrollDirection(ScrollPressed(direction, area->m_nKeyScrollDirection));
        } else if (area != nullptr && DiagonalOf(key) != 0) {
            area->SetKeyScrollDirection(DiagonalOf(key));
        }
    }
}

// Returns whether the id has a release command, which is also true for a quick load that found
// nothing to load.
bool CScreenWorld::RunKeyReleaseCommand(int id) {
    CVelGame* game = Game();
    if (game == nullptr) return false;
    CGameArea* area = game->GetVisibleArea();
    switch (id) {
    case kBindQuickLoad: {
        // A quick load needs a game outside a session and an existing save under the campaign's
        // name. Otherwise only the two timer calls at the end run.
        if (!IsApplicationSessionActive()) {
            CTextString name;
            game->GetRuleTableText(name, game->m_bExpansionCampaign != 0 ? 4 : 1, 2);
            if (!name.IsEmpty() && game->SavedGameExists(name, 0)) {
                // The end of the old game pauses the world; a game that ran at the key runs on
                // once loaded, as the load screen's way back to the world leaves it.
                const bool wasPaused = CheckIfPaused();
                // Kept because the save name is overwritten before the load. If the load is
                // refused with nothing changed, the running game has to get its own name back.
                const CTextString running = game->m_sSaveName;
                game->m_sSaveName = name;
                if (game->LoadGame(true, false)) {
                    SelectEngine(this);
                    // The pause is lifted only when the game was running at the key press, so a
                    // player who loads from a paused game finds the new one paused.
                    if (!wasPaused && CheckIfPaused()) TogglePauseGame(0, false, 0, false, 0);
                } else if (game->m_bLoadChangedNothing) {
                    // Refused before anything ended: the game plays on and the player reads why.
                    game->m_sSaveName = running;
                    const CTextString text =
                        SavedGameNoticeText(ESavedGameNotice::kLoadRefused, game->m_sLoadFailure, true);
                    AddMessageText(CTextString(), text, 0, 255, -1, 0, 0, 1, 0, game->GetLeaderId(), 1, 52);
                } else if (CScreenLoad* load = g_pVastelHollin->GetEngineLoad()) {
                    // The old game is gone and the saved one did not come: the saved games, to load
                    // another or go back to the start screen and quit.
                    load->StartLoad(2);
                    SelectEngine(load);
                    ShowSavedGameNotice(ESavedGameNotice::kLoadFailed, game->m_sLoadFailure);
                    // Leaves before the timer calls below, since no game is running any more whose
                    // clock could be moved.
                    return true;
                }
            }
        }
        // Moves the clock on by one and only then updates day and night, so the update works with
        // the new time.
        game->m_worldTimer.AddTime(1);
        game->m_worldTimer.UpdateDayNight();
        return true;
    }
    case kBindHideInterface:
        // An explicit key press overrides the suspensions that conversations have counted up, so
        // the count starts again from 0.
        m_nHideSuspendCount = 0;
        if (UIIsInterfaceHidden())
            UnhideInterface();
        else
            ApplyInterfaceHiding();
        return true;
    case kBindRightSidebar: UICallScriptFunction("toggleSidebar", {"RIGHT"}); return true;
    case kBindQuickSave: OnQuickSaveButtonClick(false); return true;
    case kBindToggleAI: game->ToggleAI(); return true;
    case kBindLeftSidebar: UICallScriptFunction("toggleSidebar", {"LEFT"}); return true;
    case kBindScrollUp:
    case kBindScrollRight:
    case kBindScrollDown:
    // Counterpart of the same ids in RunKeyCommand: the released direction is taken out of the
    // current one.
    case kBindScrollLeft: ScrollBound(area, EScroll(id - kBindScrollUp), false); return true;
    default: return false;
    }
}

void CScreenWorld::OnKeyUp(int count) {
    CVelGame* game = Game();
    CGameArea* area = game != nullptr ? game->GetVisibleArea() : nullptr;
    const int* keys = GetVirtualKeyBuffer();
    const int n = std::min(count, int(GetNumVirtualKeys()));
    if (game != nullptr && InCutscene(game->GetInterfaceState())) {
        if (area != nullptr) area->m_nKeyScrollDirection = 0;
        // During a cutscene only the first key of the batch is looked at. The highlight is
        // switched off even here, so it does not stay lit when Tab was pressed before the cutscene
        // began.
        if (n > 0 && keys[0] == SDLK_TAB) SetHighlightEnabled(false);
        return;
    }
    for (int i = 0; i < n; ++i) {
        const int key = keys[i];
        EScroll direction = kUp;
        if (key == SDLK_TAB) {
            SetHighlightEnabled(false);
        } else if (ScrollKey(key, direction)) {
            // The scroll keys are handled without the checks further down, so opening a panel
            // while an arrow is held cannot leave the view scrolling.
            if (area != nullptr) area->SetKeyScrollDirection(ScrollReleased(direction, area->m_nKeyScrollDirection));
        } else if (const int32_t diagonal = DiagonalOf(key); diagonal != 0) {
            // Clears only its own direction. If keypad 3 was pressed while 9 was held, the
            // direction is 4, and releasing 9 leaves it.
            if (area != nullptr && area->m_nKeyScrollDirection == diagonal) area->SetKeyScrollDirection(0);
        } else if (game != nullptr) {
            // An open container panel lets release commands through whatever else is up; the cheat
            // console is still ruled out below.
            const bool gate = m_bContainerPanelOpen != 0 ||
                              (!m_bCheatConsoleOpen && !m_bPickPartyOpen && !m_bDeathScreenOpen && !UIIsTextEditFocused());
            CTextString text;
            int transfer = 0;
            GetTransferState(text, transfer);
            // A transfer in progress holds back the release commands, among them quick save and
            // quick load.
            if (!gate || transfer != 0) continue;
            // Release commands need each bit of the interface state set, which is stricter than
            // the test for taking orders in OnKeyDown.
            if (m_bCheatConsoleOpen || game->GetInterfaceState() != 0xFFFFFFFFu) continue;
            // The Ctrl state is the one stored by the last key press and is not read again here,
            // so letting go of Ctrl just before the key still finds the same binding.
            if (const int id = FindBoundKeyId(key, m_nCtrlState); id != 0) RunKeyReleaseCommand(id);
        }
    }
}

// The debug commands of the cheat keys. Of them only the rules object's two stand so far: with
// Shift every spell for the hovered creature, without it the companions at the leader.
void CScreenWorld::RunDebugCommand(int key) {
    // Both letter cases are accepted, since Shift chooses between the two commands. Outside engine
    // mode 3, or without the rules object, the key is swallowed without effect.
    if ((key == 'z' || key == 'Z') && g_nEngineMode == 3 && g_QRM != nullptr) {
        if (m_nShiftState != 0)
            g_QRM->GrantAllSpells();
        else
            g_QRM->SummonCompanions();
    }
}
