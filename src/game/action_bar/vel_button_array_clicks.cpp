// The action bar's answers to clicks and to the keyboard's toggles.
#include <algorithm>

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "creature/casting/usable_ability.h"
#include "creature/game_sprite.h"
#include "effects/active_effect.h"
#include "game/action_bar/vel_button_array.h"
#include "game/action_bar/vel_button_array_kinds.h"
#include "game/vel_game.h"
#include "media/sound/sound_sample.h"
#include "messages/creature/message_action_queue.h"
#include "messages/creature/message_add_effect.h"
#include "messages/message_router.h"
#include "rules/duskmantle.h"
#include "screens/base/vastel_engine.h"
#include "screens/world/screen_world.h"
#include "ui/menus/menu_stack.h"
#include "ui/script_calls/game_script_calls.h"
#include "ui/script_calls/ui_script_file.h"
#include "world/area/game_area.h"

using namespace action_bar;

namespace {

// Turns a press on one of the twelve buttons, or a keyboard toggle, into an order for the first
// selected creature, a change of the game's state or another state of the bar. The current bar
// state routes a press: list states pick an entry of the pop-up list, and states without a case of
// their own reach the standard kinds. A right click can open a list, leaving its slot in
// m_nPopupSlot for the left click that later picks from it. The button records are refilled
// afterwards, so that they show the changed state.
constexpr int kButtonSoundChannel = 6;
constexpr int16_t kActionModalSetUp = 83;
constexpr int16_t kActionHide = 18;
constexpr int32_t kOpcodeStealthEnd = 136;
constexpr int kFeedbackFindTraps = 52;
constexpr int32_t kDetailsTitle = 16189;
constexpr int kListPage = 10;
// States 113 and 114 page by this smaller step: one press forward from offset 0 leads to entry 9
// there and to entry 10 in the other lists.
constexpr int kSpellListPage = 9;
// The left-hand panel's buttons in the order of kinds 34 to 41; -1 the rest button.
constexpr int kLeftPanelButtons[8] = {7, -1, 6, 5, 4, 2, 1, 3};

// Null while the application object does not exist, so callers check the result before use.
CVelGame* BarGame() { return g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr; }

void PlayButtonSound(const char* name) {
    CSoundSample sound;
    sound.SetResource(CResourceName(name));
    // Without the channel the sound is dropped silently; the press itself still takes effect.
    if (!sound.SetChannel(kButtonSoundChannel, nullptr)) return;
    sound.SetFireAndForget(true);
    sound.Play(false);
}

// The creature's own id fills both id arguments: it gives the order to itself, by way of the
// router.
void InsertAtHead(CGameSprite& creature, const CScriptAction& action) {
    SendToRouter(new CMessageInsertAction(action, creature.m_id, creature.m_id));
}

// The two-caster classes whose first class leads pick their spells from two lists.
bool HasTwoSpellLists(const CGameSprite& creature) {
    // The comparison is strict: class 14 at levels 8 and 7 gets two lists, at 7 and 7 only one.
    // The answer selects state 113 over 103 for casting and 114 over 102 for filling a quick slot.
    const int classId = creature.m_objectSpecifier.GetClass();
    const CCreatureStats& stats = creature.GetActiveStats();
    return (classId == 14 || classId == 17) && stats.m_nLevel1 > stats.m_nLevel2;
}

// A spell's resource name as a script text.
CTextString SpellName(const CUsableAbility& record) { return record.m_ref.m_spellResRef.GetText(); }

}  // namespace

void CVelButtonArray::StartTargeting(int32_t kind, uint8_t mode) {
    CVelGame* game = BarGame();
    if (game == nullptr) return;
    // Pressing the button of a targeting that is already pending cancels it. Thieving counts as
    // pending under either of its two modes, whichever one this press would have asked for.
    const bool pending = game->m_nState == 2 && (game->m_nIconIndex == mode ||
                                                  (kind == kThieving && (game->m_nIconIndex == kModeThievingOther ||
                                                                         game->m_nIconIndex == kModeThievingClass5)));
    if (pending) {
        game->SetState(0, 0);
        m_nActiveKind = kEmptyKind;
        return;
    }
    game->SetState(2, 0);
    game->SetPendingMode(mode);
    m_nActiveKind = kind;
}

void CVelButtonArray::ToggleModal(CGameSprite& creature, uint8_t modal) {
    // Read before SetModalState, which changes the value compared here. A creature in modal state
    // 2 asked for 2 again gets 0 and leaves early, so switching off brings no sound, feedback or
    // action.
    const bool on = creature.m_savedFields.m_nModalState != modal;
    creature.SetModalState(on ? modal : 0, 1);
    if (!on) return;
    switch (modal) {
    case 1:
    case 5:
        PlayButtonSound(modal == 1 ? "ACT_01" : "ACT_15");
        InsertAtHead(creature, CScriptAction(kActionModalSetUp, 1));
        break;
    case 2: creature.ShowFeedback(kFeedbackFindTraps, 0, 0, 0, 0, 0, CTextString()); break;
    case 3: InsertAtHead(creature, CScriptAction(kActionHide, CPosition{-1, -1}, 0, 0)); break;
    case 4:
        PlayButtonSound("ACT_06");
        InsertAtHead(creature, CScriptAction(kActionModalSetUp, 1));
        break;
    default: break;
    }
}

void CVelButtonArray::PressStandardKind(int32_t kind, CGameSprite& creature) {
    CVelGame* game = BarGame();
    if (game == nullptr) return;
    // Class 5 has modal state 1 instead of 5 for the battle song, and a thieving mode of its own.
    const bool class5 = creature.m_objectSpecifier.GetClass() == 5;
    switch (kind) {
    case kBattleSong: ToggleModal(creature, class5 ? 1 : 5); break;
    case kSpells: {
        // The game's state is reset before the list opens, so no targeting stays pending behind
        // it. This is the game's SetState; the unqualified call on the next line changes the bar's
        // layout.
        game->SetState(0, 0);
        SetState(HasTwoSpellLists(creature) ? 113 : 103);
        return;
    }
    case kFindTraps: ToggleModal(creature, 2); break;
    case kAttack: StartTargeting(kind, kModeAttack); break;
    case kGuard: {
        // A second press leaves game state 3 again. The area's selection mode below is derived
        // from the state after this change, so the two must keep their order.
        game->SetState(game->m_nState == 3 ? 0 : 3, 0);
        // A touch screen has no drag to select with: the area's selection mode stands in for it.
        CGameArea* area = game->GetVisibleArea();
        if (g_pVastelHollin != nullptr && g_pVastelHollin->IsTouchUI() && area != nullptr)
            area->SetSelectionMode(game->m_nState == 3);
        break;
    }
    case kTalk: StartTargeting(kind, kModeTalk); break;
    case kInnate: SetState(106); return;
    case kStealth: {
        // Taken before ToggleModal, after which the old modal state can no longer be told. Only
        // leaving stealth sends the effect below.
        const bool on = creature.m_savedFields.m_nModalState != 3;
        ToggleModal(creature, 3);
        if (!on) {
            CEffectBody body;
            body.m_nOpcode = kOpcodeStealthEnd;
            body.m_nTargetType = 1;
            CActiveEffect* effect = CActiveEffect::CreateFromBody(body);
            SendToRouter(new CMessageAddEffect(effect, creature.m_id, creature.m_id));
        }
        break;
    }
    case kThieving: StartTargeting(kind, class5 ? kModeThievingClass5 : kModeThievingOther); break;
    case kTurnUndead: ToggleModal(creature, 4); break;
    case kItems: SetState(105); return;
    // Three things are reset: the game's pending state, the group's current action and the bar,
    // which returns to state 0.
    case kStop:
        game->SetState(0, 0);
        game->m_selectedGroup.CancelCurrentAction();
        SetState(0);
        return;
    // Does nothing here, because OnLButtonPressed passes this kind to g_QRM before it would call
    // this method.
    case kSpecialAbility:
        break;
    default:
        if (kind >= kFirstQuickItem && kind <= kLastQuickItem) {
            UseQuickSlot(kind - kFirstQuickItem, kSlotItem);
        } else if (kind >= kFirstQuickSpell && kind <= kLastQuickSpell) {
            // A quick spell with no uses left is ignored; quick items and weapons are passed on
            // without such a test.
            if (creature.m_quickButtons.m_spells[kind - kFirstQuickSpell].m_count > 0)
                UseQuickSlot(kind - kFirstQuickSpell, kSlotSpell);
        } else if (kind >= kFirstWeapon && kind <= kLastWeapon) {
            UseQuickSlot(kind - kFirstWeapon, kSlotWeapon);
        } else if (kind >= kFirstFormation && kind <= kLastFormation) {
            const int32_t formation = game->m_aQuickFormations[kind - kFirstFormation];
            // A negative entry marks a quick formation that is not set, and the current formation
            // then stays.
            if (formation >= 0) game->m_nFormation = int16_t(formation);
        }
        break;
    }
}

// Paging, the spell-list switch and the entries' use of the list states.
void CVelButtonArray::PressListKind(int button, int32_t kind, int step) {
    // Without a list the count is 0, so paging forward does nothing.
    const int entries = s_pPopupList != nullptr ? s_pPopupList->GetCount() : 0;
    switch (kind) {
    case kListBack:
        // The offset stops at the start of the list: from 4, a step of 10 back gives 0, not -6.
        m_nListOffset = std::max(m_nListOffset - step, 0);
        UpdateButtons();
        return;
    case kListForward:
        // Moves only if the next page has at least one entry. With 23 entries and a step of 10 the
        // offsets are 0, 10 and 20; with exactly 20 entries it stops at 10, so no empty page is
        // shown.
        if (m_nListOffset + step < entries) m_nListOffset += step;
        UpdateButtons();
        return;
    case kSpellListA:
    case kSpellListB:
        m_nSpellListToggle = m_nSpellListToggle == 1 ? 0 : 1;
        // The button takes the other kind, so the next press switches back. The change has to be
        // made before UpdateButtons, which fills the records from the kinds.
        m_kinds[button] = kind == kSpellListA ? kSpellListB : kSpellListA;
        // Toggle value 1 starts its list at the top, while 0 continues from the saved offset.
        m_nListOffset = m_nSpellListToggle == 1 ? 0 : m_nSavedListOffset;
        UpdateButtons();
        return;
    default: break;
    }
    const CUsableAbility* record = ListEntryOf(button);
    // A button past the end of the list chooses nothing: the active mark is cleared and the
    // current state applied again.
    if (record == nullptr) {
        m_nActiveKind = kEmptyKind;
        RefreshState();
        return;
    }
    // A copy, because the record belongs to the pop-up list, which is freed at a state change; the
    // choice stays valid whatever the calls below do to the bar.
    const CUsableAbility chosen = *record;
    switch (m_nCurrentState) {
    case 102:
    case 114:
        // The choice is stored in the quick slot first and then used from there, so the slot keeps
        // it for later presses.
        SetSlotRecord(chosen, m_nPopupSlot, kSlotSpell);
        UseQuickSlot(m_nPopupSlot, kSlotSpell);
        break;
    case 104:
        // An entry with no uses left empties the quick-item slot instead of being stored, and
        // nothing is used.
        if (chosen.m_count == 0) {
            SetSlotRecord(CUsableAbility(), m_nPopupSlot, kSlotItem);
        } else {
            SetSlotRecord(chosen, m_nPopupSlot, kSlotItem);
            UseQuickSlot(m_nPopupSlot, kSlotItem);
        }
        break;
    case 105: UseButtonRecord(chosen, true); break;
    default: UseButtonRecord(chosen, false); break;
    }
}

bool CVelButtonArray::OnLButtonPressed(int button) {
    if (button < 0 || button >= kButtons) return false;
    // A disabled button still counts as handled, but it leaves the last button and the last order
    // point untouched.
    if (m_buttons[button].m_bDisabled != 0) return true;
    m_nLastButton = button;
    CVelGame* game = BarGame();
    if (game != nullptr) game->ForgetLastOrderPoint();
    // Fetched before any state change, since a new layout can give the button another kind.
    const int32_t kind = m_kinds[button];
    switch (m_nCurrentState) {
    case 101: {
        bool chose = false;
        if (const CUsableAbility* record = ListEntryOf(button)) {
            SetSlotRecord(*record, m_nPopupSlot, kSlotWeapon);
            UseQuickSlot(m_nPopupSlot, kSlotWeapon);
            chose = true;
        }
        // The list is freed only after the record pointing into it has been used. The bar then
        // goes back to its previous state, whether or not a weapon ability was chosen.
        FreePopupList();
        if (!chose) m_nActiveKind = kEmptyKind;
        RestorePreviousState();
        return true;
    }
    case 102: case 103: case 104: case 105: case 111: case 113: case 114: case 116:
        PressListKind(button, kind, m_nCurrentState == 113 || m_nCurrentState == 114 ? kSpellListPage : kListPage);
        return true;
    case 106:
        if (kind == kThieving) {
            // In this state class 5 gets no mode of its own, unlike in PressStandardKind.
            StartTargeting(kind, kModeThievingOther);
            RestorePreviousState();
        } else {
            PressListKind(button, kind, kListPage);
        }
        return true;
    case 107:
    case 108:
    case 119:
        if (game != nullptr && IsListEntryKind(kind)) {
            // In state 107 the choice also goes into the quick formation that was right-clicked.
            // Button 7 with slot 2 sets quick formation 2 and the current formation to 7; states
            // 108 and 119 set only the current one.
            if (m_nCurrentState == 107 && m_nPopupSlot >= 0 && m_nPopupSlot < 5)
                game->m_aQuickFormations[m_nPopupSlot] = int16_t(button);
            game->m_nFormation = int16_t(button);
        }
        // State 119 stays open for further choices, while 107 and 108 close even if the pressed
        // button was no list entry.
        if (m_nCurrentState == 119) UpdateButtons();
        else RestorePreviousState();
        return true;
    case 109:
        if (kind == kFormationList) {
            SetState(108);
            return true;
        }
        // Only the kinds shared with the standard layouts are passed on. If no selected creature
        // can be looked up, stop still works for the group through the branch below, which leaves
        // the bar in this state.
        if (CGameSprite* creature = GetFirstSelected();
            creature != nullptr && (kind == kAttack || kind == kGuard || kind == kTalk || kind == kStop ||
                                    (kind >= kFirstFormation && kind <= kLastFormation)))
            PressStandardKind(kind, *creature);
        else if (kind == kStop && game != nullptr) {
            game->SetState(0, 0);
            game->m_selectedGroup.CancelCurrentAction();
        }
        UpdateButtons();
        return true;
    case 120:
        if (kind >= kFirstEntry && kind < kFirstEntry + 8 && g_pVastelHollin != nullptr) {
            auto* active = dynamic_cast<CVastelEngine*>(g_pVastelHollin->GetActiveEngine());
            // Kind 34 gives panel button 7 and kind 35 gives -1, the rest button.
            const int panel = kLeftPanelButtons[kind - kFirstEntry];
            if (active != nullptr) {
                if (panel < 0) active->OnRestButtonClick();
                else active->OnLeftPanelButtonClick(panel);
            }
        }
        return true;
    case 121: {
        CScreenWorld* world = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineWorld() : nullptr;
        switch (kind) {
        case 34:
            if (world != nullptr) world->OnQuickSaveButtonClick(false);
            break;
        case 35:
            if (world != nullptr) world->OnSelectionButtonClick();
            break;
        case 36:
            if (world != nullptr) world->SetHighlightEnabled(!world->HighlightEnabled());
            break;
        case 37:
            if (game != nullptr) game->m_options.m_bAlwaysRun = game->m_options.m_bAlwaysRun != 0 ? 0 : 1;
            break;
        case 38: UIRunScriptText("hadQuickLoot = not IsQuicklootActive()", true); break;
        case 39:
            if (UIIsMenuOnStack("WORLD_COMBATLOG")) UIPopMenu("WORLD_COMBATLOG");
            else UIPushMenu("WORLD_COMBATLOG");
            break;
        default: break;
        }
        // Refills the records after the switches above, so a toggled option can show at once.
        UpdateButtons();
        return true;
    }
    default: break;
    }
    // The states without a case above arrive here, and their kinds need a creature to act on.
    CGameSprite* creature = GetFirstSelected();
    if (creature == nullptr) return true;
    if (kind == kSpecialAbility) {
        if (g_QRM != nullptr) g_QRM->OnActionButtonClick(*this, button, button);
        return true;
    }
    PressStandardKind(kind, *creature);
    UpdateButtons();
    return true;
}

void CVelButtonArray::ShowDescription(int button) {
    const CUsableAbility* record = ListEntryOf(button);
    if (g_nEngineMode == 3 && g_QRM != nullptr) {
        // The rules describe their record of the button: a list's entry takes that place (the
        // special abilities' records are only the bar's in state 118, which fills them anew).
        if (record != nullptr) g_QRM->m_actionButtons[button] = *record;
        g_QRM->ShowSpellDescription(button);
        return;
    }
    // Outside engine mode 3 there is nothing to describe without a list entry; in mode 3 the
    // rules' own record of the button is used instead.
    if (record == nullptr) return;
    const CTextString name = SpellName(*record);
    UICallScriptFunction("popupDetails", {kDetailsTitle, int32_t(record->m_nameRef), int32_t(record->m_ref.m_tooltipRef),
                                          name.c_str()});
}

bool CVelButtonArray::OnRButtonPressed(int button) {
    if (button < 0 || button >= kButtons) return false;
    const int32_t state = m_nCurrentState;
    // States 103 and 106 let disabled buttons through, so a spell or ability that cannot be used
    // now can still be described.
    if (m_buttons[button].m_bDisabled != 0 && state != 103 && state != 106) return true;
    const int32_t kind = m_kinds[button];
    switch (state) {
    case 101:
    case 107: return true;
    case 103: case 106: case 113: case 116: case 118:
        if (IsListEntryKind(kind)) {
            ShowDescription(button);
        } else if (kind == kSpecialAbility) {
            if (g_QRM != nullptr) g_QRM->ShowSpellDescription(button);
        } else if (g_nEngineMode == 3 && (kind == kFindTraps || kind == kStealth || kind == kThieving) &&
                   g_QRM != nullptr) {
            g_QRM->ShowSpellDescription(button);
        }
        return true;
    case 109:
        if (kind >= kFirstFormation && kind <= kLastFormation) {
            // The slot must be set before SetState, because the choice made in state 107 is
            // written to it.
            m_nPopupSlot = kind - kFirstFormation;
            SetState(107);
        }
        return true;
    case 115:
    case 117: {
        CUsableAbility record;
        if (kind >= kFirstWeapon && kind <= kLastWeapon) GetSlotRecord(kind - kFirstWeapon, record, kSlotWeapon);
        else if (kind >= kFirstQuickItem && kind <= kLastQuickItem) GetSlotRecord(kind - kFirstQuickItem, record, kSlotItem);
        else return true;
        const CGameSprite* creature = GetFirstSelected();
        // An empty slot has a negative number and is never looked up; no item means no
        // description.
        const CItemInstance* item =
            creature != nullptr && record.m_ref.m_slot >= 0 ? creature->GetItemInSlot(record.m_ref.m_slot) : nullptr;
        if (item != nullptr) UICallScriptFunction("showItemDescription", {int32_t(record.m_ref.m_slot)});
        return true;
    }
    case 121:
        if (kind == 34)
            if (CScreenWorld* world = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineWorld() : nullptr)
                world->OnQuickSaveButtonClick(true);
        return true;
    default: break;
    }
    CGameSprite* creature = GetFirstSelected();
    if (creature == nullptr) return true;
    if (kind == kSpecialAbility) {
        if (g_QRM != nullptr) g_QRM->ShowSpellDescription(button);
        return true;
    }
    // The branches below test only upper bounds, so they rely on quick items, quick spells and
    // weapons being numbered in this order without gaps.
    if (kind < kFirstQuickItem || kind > kLastWeapon) return true;
    CVelGame* game = BarGame();
    // Pending targeting and the modal state end even if no list opens afterwards.
    if (game != nullptr) game->SetState(0, 0);
    m_nActiveKind = kEmptyKind;
    creature->SetModalState(0, 0);
    if (kind <= kLastQuickItem) {
        const int n = kind - kFirstQuickItem;
        const int slot = creature->m_quickButtons.m_items[n].m_ref.m_slot;
        const std::unique_ptr<CUsableAbilityList> abilities =
            slot >= 0 ? creature->GetItemAbilityList(slot, kLocationItem, -1) : nullptr;
        // A list opens only if there is a choice to make, that is, from two abilities on. This
        // local list serves just for the count.
        if (abilities != nullptr && abilities->GetCount() > 1) {
            m_nPopupSlot = n;
            SetState(104);
            return true;
        }
    } else if (kind <= kLastQuickSpell) {
        // Quick spells open their list without counting entries, so an empty slot can be filled
        // this way.
        m_nPopupSlot = kind - kFirstQuickSpell;
        SetState(HasTwoSpellLists(*creature) ? 114 : 102);
        return true;
    } else {
        const int n = kind - kFirstWeapon;
        CUsableAbility weapon;
        creature->GetWeaponSlotAbility(n, weapon);
        const std::unique_ptr<CUsableAbilityList> abilities =
            weapon.m_ref.m_slot >= 0 ? creature->GetItemAbilityList(weapon.m_ref.m_slot, kLocationWeapon, -1) : nullptr;
        if (abilities != nullptr && abilities->GetCount() > 1) {
            m_nPopupSlot = n;
            SetState(101);
            return true;
        }
    }
    // Reached only when no list was opened; the branches that open one leave the refill to
    // SetState.
    UpdateButtons();
    return true;
}

bool CVelButtonArray::ToggleModeByKey(int32_t kind, int32_t refresh) {
    CGameSprite* creature = GetFirstSelected();
    CVelGame* game = BarGame();
    if (creature == nullptr || game == nullptr || !CDuskmantle::CanCommandCreature(*creature)) return true;
    switch (kind) {
    case kFindTraps:
    case kStealth: {
        const uint8_t modal = kind == kFindTraps ? 2 : 3;
        const bool on = creature->m_savedFields.m_nModalState != modal;
        // Sets the modal state directly, so the keyboard path plays none of ToggleModal's sounds
        // and gives no feedback; entering stealth still inserts the hide action.
        creature->SetModalState(on ? modal : 0, 1);
        if (on && kind == kStealth) InsertAtHead(*creature, CScriptAction(kActionHide, CPosition{-1, -1}, 0, 0));
        game->SetState(0, 0);
        m_nActiveKind = on ? kind : kEmptyKind;
        break;
    }
    case kThieving: {
        // Only kModeThievingOther counts as already on. With the class 5 mode pending, the key
        // switches to this mode instead of cancelling.
        const bool on = !(game->m_nState == 2 && game->m_nIconIndex == kModeThievingOther);
        if (on) {
            game->SetState(2, 0);
            game->SetPendingMode(kModeThievingOther);
        } else {
            game->SetState(0, 0);
        }
        creature->SetModalState(0, 1);
        m_nActiveKind = on ? kind : kEmptyKind;
        break;
    }
    default: return true;
    }
    // With a negative refresh the new active kind is stored, but the records keep their old look
    // until the next refill.
    if (refresh >= 0) UpdateButtons();
    return true;
}
