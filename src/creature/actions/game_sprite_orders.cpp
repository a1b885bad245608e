// Whether a creature takes the player's orders, its selection, and what the world view's mouse
// does on it: clicks, orders and the hover cursor.
#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "game/party/selected_group.h"
#include "game/vel_game.h"
#include "messages/display/message_dialogue.h"
#include "messages/message_router.h"
#include "platform/keyboard_state.h"
#include "resources/text/string_table.h"
#include "rules/creature_stats.h"
#include "rules/duskmantle.h"
#include "rules/spell_file.h"
#include "screens/world/screen_world.h"
#include "ui/cursor/vel_cursor.h"
#include "ui/menu_system.h"
#include "ui/menus/menu_stack.h"
#include "world/area/game_area.h"
#include "world/velmora_game.h"

namespace {

// States in which a creature cannot act on orders: dead, and the disabling states.
constexpr uint32_t kStateDeadBit = 0x800;
constexpr uint32_t kStatesDisabling = 0x80 | 0x40 | 0x20 | 0x8 | 0x4 | 0x1 | 0x100000 | 0x80000000u;

}  // namespace

bool CGameSprite::CanSpeak(bool ignoreDeath, int32_t& out) const {
    out = -1;
    if (!m_bActive || !m_bActiveInArea) return false;
    const uint32_t state = GetActiveStats().m_dwStateFlags;
    constexpr uint32_t kSilenced = 0x1000;
    constexpr uint32_t kHelpless = 0x80 | 0x40;
    constexpr uint32_t kStunned = 0x20;
    if ((state & (kSilenced | kStunned)) != 0) return false;
    if (!ignoreDeath && (state & (kStateDeadBit | kHelpless)) != 0) return false;
    return m_bTalkable != 0;
}

bool CGameSprite::CanReceiveOrders(bool force) const {
    if (!m_bActiveInArea || !m_bActive) return false;
    if (!force && !IsOwnedLocally()) return false;
    const CCreatureStats& stats = GetActiveStats();
    const uint32_t state = stats.m_dwStateFlags;
    if ((state & kStateDeadBit) != 0 || m_nScriptTimer > 0 || m_objectSpecifier.m_EA > CObjectSpecifier::kEAGoodCutoff ||
        m_bMoraleFailure != 0)
        return false;
    if ((state & kStatesDisabling) != 0 || ((state & kStateBerserk) != 0 && m_bEnemyInSight != 0)) return false;
    if ((state & kStateCharmed) != 0 && m_objectSpecifier.m_EA != 7 && m_objectSpecifier.m_EA != 5) return false;
    const CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    if (game != nullptr && game->m_nTimeStopTicks > 0 && game->m_nTimeStopActorId != m_id &&
        stats.GetStat(CCreatureStats::kStatTimeStopImmune) == 0)
        return false;
    return true;
}

void CGameSprite::Select() {
    m_bSelected = 1;
    m_bCommandSoundPending = 1;
    CVelGame* game = m_pArea != nullptr && m_pArea->m_pGame != nullptr ? m_pArea->m_pGame : Game();
    if (game != nullptr) game->m_selectedGroup.AddMember(*this);
    m_bSelectionSoundPending = 1;
    if (m_linkedObjectId != -1 && CanReceiveOrders(false))
        if (CGameSprite* linked = FindCreatureById(m_linkedObjectId)) linked->m_selectionMarker.UpdateStyleCount(0);
}

void CGameSprite::Unselect() {
    m_bSelected = 0;
    if (CVelGame* game = Game()) game->m_selectedGroup.RemoveMember(*this);
    if (m_linkedObjectId != -1)
        if (CGameSprite* linked = FindCreatureById(m_linkedObjectId)) linked->m_selectionMarker.UpdateStyleCount(1);
}

namespace {

// Targeting kinds of the game's state 2 (the game's icon index) and the cursors they show: attack,
// talk, a spell or item (20 and 255), and the two kinds that pick a creature's pocket.
constexpr uint8_t kKindAttack = 12;
constexpr uint8_t kKindTalk = 18;
constexpr uint8_t kKindSpell = 20;
constexpr uint8_t kKindPocket = 36;
constexpr uint8_t kKindPocketAlt = 40;
constexpr uint8_t kKindItem = 255;
constexpr int kCursorPlain = 0;
constexpr int kCursorArrange = 16;
constexpr int kCursorOtherPlayerMode3 = 34;
constexpr int kCursorOtherPlayer = 46;
// Script actions the orders choose.
constexpr int16_t kActionNone = 0;
constexpr int16_t kActionPickPocket = 25;
constexpr int16_t kActionProtect = 87;
constexpr int16_t kActionConverse = 139;
constexpr int16_t kActionMoveToObject = 180;
constexpr int kSelectLine = 20;
constexpr int kTalkButton = 5;
constexpr int32_t kTalkWaitTicks = 150;
constexpr int kFeedbackSpellTarget = 70;
constexpr int kFeedbackAttackTarget = 71;
constexpr uint8_t kEAHostile = 200;
constexpr uint8_t kEANeutralHostile = 28;
constexpr uint8_t kEAAllyOrders = 30;
constexpr uint8_t kEAAllyHover = 15;

// In the portrait array, the allies or the familiars, tested in that order.
bool InPartyLists(const CVelGame& game, int32_t id) {
    return game.GetPortraitSlotOfId(id) >= 0 || game.IsAlly(id) || game.IsFamiliar(id);
}

bool IsHostileEA(uint8_t ea) { return ea >= kEAHostile || ea == kEANeutralHostile; }

// Party-like: in the party's lists, or a creature of the party's side by statistic 138 and its
// allegiance (orders allow up to 30 but not 28, the hover up to 15).
bool IsPartyLikeFor(const CVelGame& game, CGameSprite& creature, bool forHover) {
    if (InPartyLists(game, creature.m_id)) return true;
    if (creature.GetActiveStats().GetStat(138) == -1) return false;
    const uint8_t ea = creature.m_objectSpecifier.m_EA;
    return forHover ? ea <= kEAAllyHover : ea <= kEAAllyOrders && ea != kEANeutralHostile;
}

// In a session, a creature another player's machine owns.
bool OwnedByOtherPlayer(const CGameEntity& creature) { return velmora::SessionActive() && !creature.IsOwnedLocally(); }

// The bar with nothing selected. In engine mode 3 the bar's state follows the context bar, which
// stays at 0 while a character is selected, so there the selection itself tells.
bool BarShowsNoSelection(const CVelGame& game) {
    return game.m_actionBar.m_nCurrentState == 0 && (g_nEngineMode != 3 || game.m_selectedGroup.GetCount() == 0);
}

// The first selected creature is a party member or a familiar and its talk button is on.
bool FirstMayTalk(const CVelGame& game) {
    return game.m_selectedGroup.FirstIsPartyMember() && game.m_actionBar.IsButtonEnabled(kTalkButton);
}

bool CtrlOrShiftHeld() {
    const CScreenWorld* world = velmora::WorldScreen();
    return world != nullptr && (world->m_nCtrlState != 0 || world->m_nShiftState != 0);
}

// Selects or toggles a creature of the party as a click on it does: the old selection goes
// unless a key adds to it.
void SelectByClick(CVelGame& game, CGameSprite& creature, bool adding) {
    // The selection line is said when the click selects a creature that was not selected before.
    const bool wasUnselected = creature.m_bSelected == 0;
    if (!adding) {
        game.ValidateSelectedGroup();
        game.UnselectAll();
    }
    game.SwitchToCharacterArea(creature.m_id, wasUnselected);
    game.UpdateActionBarForSelection();
}

void EndTargeting(CVelGame& game) {
    game.SetState(0, 0);
    game.m_actionBar.m_nCurrentState = CVelButtonArray::kDefaultState;
    game.m_actionBar.RefreshState();
}

// The order's report by the first selected creature, only with "Extra Feedback" while paused.
void ShowOrderFeedback(CVelGame& game, int feedbackId, CGameSprite& clicked) {
    if (game.m_options.m_bExtraFeedback == 0 || game.m_bPaused == 0) return;
    CGameSprite* first = FindCreatureById(game.m_selectedGroup.GetFirstId());
    if (first == nullptr) return;
    if (feedbackId == kFeedbackAttackTarget) {
        first->ShowFeedback(feedbackId, 1, 0, 0, clicked.GetNameStrRef(), 0, CTextString());
    } else {
        const int32_t spellName = first->m_pCastingSpell != nullptr ? first->m_pCastingSpell->GetNameStrref() : -1;
        first->ShowFeedback(feedbackId, 1, 0, 0, spellName, 0, clicked.GetName());
    }
}

}  // namespace

bool CGameSprite::IsInArea() const {
    return m_pArea != nullptr && m_pos.x >= 0 && m_pos.y >= 0 &&
           (m_nDrawLayer == 0 || (GetActiveStats().m_dwStateFlags & 1) != 0);
}

void CGameSprite::OnGroupOrder(const CPosition& point) {
    CVelGame* game = Game();
    if (game == nullptr) return;
    if (GetStoredHitPoints() < 1 && int16_t(game->m_nStateValue) == 0) {
        CGameEntity::OnGroupOrder(point);
        return;
    }
    CSelectedGroup& group = game->m_selectedGroup;
    if (BarShowsNoSelection(*game)) {
        if (game->m_nState != 0 || !InPartyLists(*game, m_id) || OwnedByOtherPlayer(*this)) return;
        game->ForgetLastOrderPoint();
        if (m_bMoraleFailure == 0) SelectByClick(*game, *this, CtrlOrShiftHeld());
        return;
    }
    CObjectSpecifier target;
    target.m_EA = target.m_general = target.m_race = target.m_class = target.m_specific = target.m_gender =
        target.m_alignment = 0;
    target.m_instanceID = m_id;
    const int32_t firstId = group.GetFirstId();
    const bool anySelected = group.GetCount() > 0;
    switch (game->m_nState) {
    case 3:
        if (m_pArea != nullptr) {
            if (anySelected) m_pArea->ApplyRunMode();
            game->ForgetLastOrderPoint();
            group.AddActionToAll(CScriptAction(kActionProtect, target, 0, 0, 0), true, nullptr);
            m_pArea->m_bFormationDrag = 0;
        }
        EndTargeting(*game);
        return;
    case 2: {
        if (anySelected && m_pArea != nullptr) m_pArea->ApplyRunMode();
        game->ForgetLastOrderPoint();
        const bool onlySelf = m_bSelected != 0 && group.GetCount() == 1;
        bool ends = true;
        switch (game->m_nIconIndex) {
        case kKindAttack:
            if (onlySelf) {
                ends = false;
                break;
            }
            group.AttackObject(m_id);
            ShowOrderFeedback(*game, kFeedbackAttackTarget, *this);
            break;
        case kKindTalk:
            if (m_id == game->GetLeaderId() || !group.FirstIsPartyMember()) {
                ends = false;
                break;
            }
            SendToRouter(new CMessageSetTalkWait(kTalkWaitTicks, firstId, m_id, m_id));
            {
                const CScriptAction lead(kActionConverse, target, 0, 0, 0);
                group.AddActionToAll(CScriptAction(), true, &lead);
            }
            break;
        case kKindSpell:
        case kKindItem:
            // The rules of engine mode 3 may take the click over; else the pending order takes
            // the target.
            if (g_nEngineMode == 3 && g_QRM != nullptr && g_QRM->CreateOverrideMissile(*this, firstId)) break;
            ends = game->AddPendingTargetObject(m_id) == 0 || !game->IsPendingOrderPicking();
            ShowOrderFeedback(*game, kFeedbackSpellTarget, *this);
            break;
        case kKindPocket:
        case kKindPocketAlt:
            if (m_bSelected != 0) {
                ends = false;
                break;
            }
            {
                const CScriptAction lead(kActionPickPocket, target, 0, 0, 0);
                group.AddActionToAll(CScriptAction(), true, &lead);
            }
            break;
        default: break;
        }
        if (ends) EndTargeting(*game);
        return;
    }
    case 0: break;
    default: return;
    }

    // State 0 with the bar active. In arena mode another player's creature is no party.
    const bool partyLike = IsPartyLikeFor(*game, *this, false) && !(game->m_bArenaMode != 0 && !IsOwnedLocally());
    if (partyLike) {
        if (OwnedByOtherPlayer(*this)) {
            if (!anySelected || m_pArea != game->GetVisibleArea()) {
                game->ValidateSelectedGroup();
                game->UnselectAll();
                if (m_pArea != nullptr) {
                    const int slot = game->GetAreaSlotOf(m_pArea);
                    if (slot >= 0) {
                        m_pArea->ResetInputState();
                        game->SetVisibleArea(uint8_t(slot));
                        m_pArea->OnActivate();
                    }
                }
            } else {
                group.AddActionToAll(CScriptAction(kActionMoveToObject, target, 0, 0, 0), true, nullptr);
            }
            return;
        }
        game->ForgetLastOrderPoint();
        if (m_bMoraleFailure == 0) SelectByClick(*game, *this, CtrlOrShiftHeld() || PlatformSystemKeyHeld());
        return;
    }
    if (anySelected && m_pArea != nullptr) m_pArea->ApplyRunMode();
    if (!anySelected) {
        game->ForgetLastOrderPoint();
        PlaySoundSetEntry(kSelectLine, 1, 0, 0);
        return;
    }
    const uint8_t ea = m_objectSpecifier.m_EA;
    // The same hostile again is no new order until the group changes.
    if (group.m_bChanged == 0 && game->m_pendingTarget[2] == m_id && ea >= kEAHostile) return;
    if (!IsHostileEA(ea)) {
        if (!FirstMayTalk(*game)) return;
        SendToRouter(new CMessageSetTalkWait(kTalkWaitTicks, firstId, m_id, m_id));
        const CScriptAction lead(kActionConverse, target, 0, 0, 0);
        group.AddActionToAll(CScriptAction(kActionNone, CPosition{-1, -1}, 0, -1), true, &lead);
        return;
    }
    group.m_bChanged = 0;
    game->SetLastOrderTarget(m_id);
    group.AttackObject(m_id);
    ShowOrderFeedback(*game, kFeedbackAttackTarget, *this);
}

void CGameSprite::OnClick(const CPosition& point) {
    CVelGame* game = Game();
    if (g_nEngineMode == 3 && game != nullptr && GetStoredHitPoints() > 0) {
        for (int slot = 0; slot < 6; ++slot) {
            if (game->GetCharacterIdBySlot(slot) != m_id) continue;
            PlaySoundSetEntry(kSelectLine, 1, 0, 1);
            return;
        }
    }
    CGameEntity::OnClick(point);
}

CTextString CGameSprite::GetHoverTooltipText() {
    int32_t reference = -1;
    const CTextString hover = GetHoverText(reference);
    CTextString text = reference != -1 ? FetchString(reference) : CTextString();
    if (hover.IsEmpty()) return text;
    if (!text.IsEmpty()) text += "\n";
    text += hover;
    return text;
}

void CGameSprite::SetHoverCursor(const CPosition& point) {
    CVelGame* game = Game();
    if (game == nullptr) return;
    if (GetStoredHitPoints() < 1 && int16_t(game->m_nStateValue) == 0) {
        CGameEntity::SetHoverCursor(point);
        return;
    }
    if (UIIsTopMenuModal()) return;
    CVelCursor* cursor = velmora::Cursor();
    const auto set = [&](int kind, int32_t parameter, bool grey) {
        if (cursor == nullptr) return;
        cursor->SetCursor(kind, false, parameter);
        if (grey) cursor->SetHighlight(true);
    };
    const uint32_t hoverCount = uint32_t(point.x);
    const int32_t delay = game->m_options.m_toolTips;
    const bool tooltipDue = hoverCount != 0 && delay != 99 && hoverCount >= uint32_t(delay);
    CSelectedGroup& group = game->m_selectedGroup;
    if (BarShowsNoSelection(*game)) {
        if (game->m_nState == 0 && tooltipDue) {
            UISetCharacterTooltip(GetHoverTooltipText(), m_id);
            return;
        }
        // The pointer left (a count of 0): its tooltip goes with it, or it would stand over the next
        // creature the pointer rests on.
        if (hoverCount == 0) UIClearCharacterTooltipOf(m_id);
        set(kCursorPlain, -1, false);
        return;
    }
    const uint8_t kind = game->m_nIconIndex;
    const int32_t parameter = game->m_nStateItem;
    switch (game->m_nState) {
    case 0: {
        const CTextString text = tooltipDue ? GetHoverTooltipText() : CTextString();
        UISetCharacterTooltip(text, text.IsEmpty() ? 0 : m_id);
        if (group.GetCount() == 0) {
            set(kCursorPlain, -1, false);
            return;
        }
        const bool local = IsOwnedLocally();
        if (!IsPartyLikeFor(*game, *this, true) || (game->m_bArenaMode != 0 && !local)) {
            if (IsHostileEA(m_objectSpecifier.m_EA)) set(kKindAttack, -1, false);
            else if (FirstMayTalk(*game)) set(kKindTalk, -1, false);
            else set(kCursorPlain, -1, false);
        } else if (local) {
            set(kCursorPlain, -1, false);
        } else {
            set(g_nEngineMode == 3 ? kCursorOtherPlayerMode3 : kCursorOtherPlayer, -1, false);
        }
        return;
    }
    case 1: set(kind == kKindItem ? kKindSpell : kind, parameter, false); return;
    case 2:
        switch (kind) {
        case kKindAttack: set(kKindAttack, -1, m_bSelected != 0 && group.GetCount() == 1); return;
        case kKindTalk: set(kKindTalk, -1, !group.FirstIsPartyMember()); return;
        case kKindPocket:
        case kKindPocketAlt: set(kKindPocketAlt, -1, m_bSelected != 0); return;
        case kKindItem: set(kKindSpell, parameter, false); return;
        default: set(kind, parameter, false); return;
        }
    case 3: set(kCursorArrange, -1, false); return;
    default: return;
    }
}
