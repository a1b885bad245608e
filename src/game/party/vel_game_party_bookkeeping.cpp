// The party's small bookkeeping (deferred deletions, the key-list table, the next area's variant,
// the spells restored), the input state, the creatures' status texts and the game-over sequence.
#include <algorithm>

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "creature/casting/creature_spells.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "media/video/display_mode.h"
#include "messages/message_router.h"
#include "messages/world/message_game_state.h"
#include "net/multiplayer_network.h"
#include "resources/names/variable_hash.h"
#include "rules/creature_stats.h"
#include "screens/world/screen_world.h"
#include "script/script_trigger.h"
#include "ui/cursor/vel_cursor.h"
#include "ui/menus/menu_stack.h"
#include "world/area/game_area.h"
#include "world/objects/game_floating_text.h"
#include "world/objects/scripted/game_scripted_object.h"

namespace {

// The trigger that SendPartyDeathTrigger gives to the area's script.
constexpr int16_t kTriggerPartyLost = 262;
// Counted in calls of UpdateDeathCountdown. This longer run applies in engine mode 3, where the
// fade starts near the end; with kCountdown it starts at once.
constexpr int32_t kEngineModeThreeCountdown = 150;
constexpr int32_t kCountdown = 90;
constexpr uint8_t kFadeSteps = 90;
constexpr uint8_t kInputModeHeld = 4;
constexpr int32_t kHeldQuiet = 0x3016E;
constexpr uint8_t kAreaNoGameOver = 0x10;
constexpr uint32_t kCreatureFlagNoStatus = 0x800000;
// Compared after masking the animation id with 0xF000, so 0x3000 to 0x3FFF all belong to it.
constexpr uint16_t kFamilyNoStatus = 0x3000;
constexpr uint8_t kNoStatusWhenInvisibleAbove = 14;
constexpr int32_t kStatusTextHeight = 0;
constexpr uint16_t kStatusTextFade = 0;

// Every scripted object of the area loses its actions and its walk.
void StopAreaObjects(CGameArea* area) {
    if (area == nullptr) return;
    for (CPointerList& layer : area->m_lLayer)
        for (CPointerList::Position p = layer.GetHeadPosition(); p != nullptr;) {
            // GetNext also advances p, which is why the loop has no step of its own and why p
            // already points past this entry when the object is changed.
            CGameEntity* object = FindObjectById(LayerId(layer.GetNext(p)));
            // Layers also hold objects without scripts, and the cast below is valid only for
            // scripted ones.
            if (object == nullptr || !object->IsScripted()) continue;
            auto* scripted = static_cast<CGameScriptedObject*>(object);
            scripted->ClearActionQueue(false);
            if (CGameSprite* creature = CGameScriptedObject::AsCreature(object)) creature->ClearPath();
        }
}

}  // namespace

// Takes the pointer out of the waiting list and deletes nothing itself. A 0 means the object was
// not waiting.
int CVelGame::UnqueueObjectForDeletion(CGameEntity* object) {
    if (object == nullptr) return 0;
    CPointerList::Position p = m_lstDeferredDeletes.Find(object);
    if (p == nullptr) return 0;
    m_lstDeferredDeletes.RemoveAt(p);
    return 1;
}

void CVelGame::RemoveCellTableEntry(int32_t first, int32_t second, int32_t row, int32_t column) {
    if (row < 0 || row > 8 || column < 0 || column > 8) return;
    // The table is 9 by 9, stored row after row: row 2, column 3 is entry 21. The pair must match
    // in order, and one match at most is erased.
    auto& list = m_cellTable[row * 9 + column];
    const auto found = std::find(list.begin(), list.end(), std::pair<int32_t, int32_t>(first, second));
    if (found != list.end()) list.erase(found);
}

// Name and number are replaced together, so a number meant for an earlier area cannot be applied
// to the new one.
void CVelGame::SetNextAreaVariant(const CResourceName& area) {
    m_nextAreaVariantName = area;
    m_nNextAreaVariant = 255;
}

void CVelGame::RestorePartySpells() {
    const bool session = IsApplicationSessionActive();
    for (int place = 0; place < m_nCharacterCount && place < kPortraitPlaces; ++place) {
        CGameSprite* member = FindCreatureById(m_aPortraitIds[place]);
        // The dead get nothing back, and in a session each machine restores only the members it
        // owns.
        if (member == nullptr || member->IsDead() || (session && !member->IsOwnedLocally())) continue;
        // Sets the ready bit and keeps the other flags, so spells that are already ready are
        // unaffected. Nothing is added: a member regains what its lists already hold.
        const auto ready = [](CPointerList& list) {
            for (CPointerList::Position p = list.GetHeadPosition(); p != nullptr;)
                static_cast<CCreatureMemorizedSpell*>(list.GetNext(p))->m_flags |= CCreatureMemorizedSpell::kReady;
        };
        for (CPointerList& list : member->m_memorizedPriestSpells) ready(list);
        for (CPointerList& list : member->m_memorizedWizardSpells) ready(list);
        for (CPointerList& list : member->m_memorizedInnateSpells) ready(list);
    }
}

// Targets gathered for the previous state must not carry over into the new one, so both pending
// lists are emptied on each change, even when the state stays the same.
void CVelGame::SetState(int32_t state, int32_t value) {
    if (g_nEngineMode == 3) UIPopMenu("WORLD_CONTEXT_BAR");
    m_nStateValue = value;
    m_nState = int16_t(state);
    m_lstPendingTargets.RemoveAll();
    m_lstPendingTargetPoints.DeleteAllObjects();
}

// Unlike SetState, this keeps the state value and the pending lists. The action bar is restored
// last, after the state is back to 0 and the area has been activated.
void CVelGame::LeaveSpecialState(int32_t) {
    m_nState = 0;
    m_actionBar.m_nActiveKind = CVelButtonArray::kEmptyKind;
    if (CGameArea* area = GetVisibleArea()) area->OnActivate();
    m_actionBar.RestorePreviousState();
}

void CVelGame::ResetVisibleAreaInput() {
    if (CGameArea* area = GetVisibleArea()) area->ResetInputState();
}

// Gives each visible creature in view a floating text with its status. It can be called
// repeatedly: m_statusTextIds remembers which text belongs to which creature, so a text still
// present is refreshed rather than doubled.
void CVelGame::ShowCreatureStatusTexts(int32_t duration) {
    CGameArea* area = GetVisibleArea();
    if (area == nullptr || m_nCutsceneState != 0) return;
    const CVelmora& view = area->m_cViewport;
    const CPosition at = view.GetViewPosition();
    const int32_t right = at.x + view.GetViewWidth(), bottom = at.y + view.GetViewHeight();
    CVelCursor* cursor = g_pVastelHollin != nullptr ? g_pVastelHollin->GetCursor() : nullptr;
    for (CPointerList& layer : area->m_lLayer)
        for (CPointerList::Position p = layer.GetHeadPosition(); p != nullptr;) {
            CGameSprite* creature = CGameScriptedObject::AsCreature(FindObjectById(LayerId(layer.GetNext(p))));
            if (creature == nullptr || creature->GetObjectType() != ObjectKind::kCreature) continue;
            const CPosition& pos = creature->m_pos;
            // The right and bottom edges lie outside: a view at x 100 and 800 wide takes in 100 to
            // 899.
            if (pos.x < at.x || pos.x >= right || pos.y < at.y || pos.y >= bottom) continue;
            if (!area->m_cSightMap.IsCellVisible(area->m_cSightMap.GetCellIndex(pos))) continue;
            // Creatures of this animation family are passed over unless they are in the party.
            if ((creature->GetAnimationId() & 0xF000) == kFamilyNoStatus && GetPortraitSlotOfId(creature->m_id) < 0) continue;
            if (creature->GetStoredHitPoints() < 1) continue;
            if ((creature->GetStoredFlags() & kCreatureFlagNoStatus) != 0) continue;
            // Invisibility hides the status only above the limit: a creature whose m_EA is 14
            // still shows it, one with 15 does not.
            if ((creature->GetActiveStats().m_dwStateFlags & CGameSprite::kStateInvisible) != 0 &&
                creature->m_objectSpecifier.m_EA > kNoStatusWhenInvisibleAbove)
                continue;
            CTextString text;
            if (cursor != nullptr) {
                // With a cursor present the text is read back from the cursor's tooltip, so the
                // call must come before the read. Without one the text is requested directly.
                creature->GetStatusTooltip();
                text = cursor->m_toolTip.m_sText;
            } else {
                int32_t reference = -1;
                creature->GetStatusTooltipText(reference, text);
            }
            if (text.IsEmpty()) continue;
            auto shown = m_statusTextIds.find(creature->m_id);
            // The remembered text may have gone since the last call. The lookup then gives null,
            // as does the cast if the id names another kind of object, and a new text replaces the
            // stale entry.
            auto* existing = shown != m_statusTextIds.end()
                                 ? dynamic_cast<CGameFloatingText*>(FindObjectById(shown->second))
                                 : nullptr;
            if (existing != nullptr) {
                existing->SetText(pos, kStatusTextHeight, duration, kStatusTextFade, text, false);
            } else if (CGameFloatingText* made = CGameFloatingText::Create(area, pos, kStatusTextHeight, duration,
                                                                           kStatusTextFade, text, false, creature->m_id,
                                                                           0, 0)) {
                m_statusTextIds[creature->m_id] = made->m_id;
            }
        }
}

// The flag is set only after the trigger has been delivered. If the leader, its area or the area's
// script cannot be found, nothing is recorded, and UpdateDeathCountdown tries again on its next
// call.
void CVelGame::SendPartyDeathTrigger() {
    if (m_bDeathTriggerSent) return;
    const CGameEntity* leader = FindObjectById(GetLeaderId());
    if (leader == nullptr || leader->m_pArea == nullptr) return;
    CGameEntity* runner = FindObjectById(leader->m_pArea->m_iAreaScript);
    if (runner == nullptr || !runner->IsScripted()) return;
    static_cast<CGameScriptedObject*>(runner)->AddTrigger(CScriptTrigger(kTriggerPartyLost, CObjectSpecifier(), 0));
    m_bDeathTriggerSent = 1;
}

// Starts the game-over sequence: input is held, the countdown begins and the area's script is
// told. UpdateDeathCountdown then carries it on, and OnPartyDeathEnd finishes it.
void CVelGame::OnPartyDeath() {
    if (m_bDeathSuppressed) return;
    CVelCursor* cursor = g_pVastelHollin != nullptr ? g_pVastelHollin->GetCursor() : nullptr;
    CGameArea* visible = GetVisibleArea();
    if (g_nEngineMode == 3) {
        // Every machine enters the held state through the message's run.
        const int32_t leader = GetLeaderId();
        if (g_pVastelHollin != nullptr)
            g_pVastelHollin->GetMessageRouter().SendMessage(new CMessageCutsceneMode(1, leader, leader), false);
        if (cursor != nullptr) cursor->SetCursor(0);
        m_nState = kInputModeHeld;
        StopAreaObjects(visible);
    } else {
        // An area with this flag stops the sequence before any state has been touched, so no
        // countdown starts. Keep the test ahead of the assignments. Engine mode 3 does not look at
        // the flag.
        if (visible != nullptr && (visible->m_nFlagsByte & kAreaNoGameOver) != 0) return;
        m_bWorldStop = 1;
        SetInterfaceFlags(kStateInterfaceHidden);
        m_nCutsceneState = 1;
        m_nCutsceneCountdown = CMessageCutsceneMode::kEnterCountdown;
        if (cursor != nullptr) cursor->SetCursor(0);
        m_nState = kInputModeHeld;
    }
    m_bPartyLost = 1;
    // A countdown already running is left alone, so a second call neither prolongs it nor restarts
    // the fade.
    if (m_nDeathCountdown <= 0) {
        if (g_nEngineMode == 3) {
            m_nDeathCountdown = kEngineModeThreeCountdown;
        } else {
            m_nDeathCountdown = kCountdown;
            if (CDisplayMode* display = g_pHollin != nullptr ? g_pHollin->GetDisplayMode() : nullptr)
                display->StartFade(true, kFadeSteps);
        }
    }
    // Cleared before the call, since SendPartyDeathTrigger does nothing while the flag is set.
    m_bDeathTriggerSent = 0;
    SendPartyDeathTrigger();
}

void CVelGame::OnPartyDeathEnd() {
    // The interface is released only if it is still in one of these two held states; a state set
    // by something else in the meantime is kept.
    if (m_nInterfaceState == kStateInterfaceHidden || m_nInterfaceState == kHeldQuiet) SetInterfaceFlags(-1);
    m_nCutsceneState = 0;
    CScreenWorld* world = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineWorld() : nullptr;
    if (world != nullptr && g_pVastelHollin->GetActiveEngine() != world) g_pVastelHollin->SelectEngine(world);
    // A missing variable counts as 0, so the first defeat stores 1.
    if (m_globalVariables != nullptr) m_globalVariables->SetInt("Death", m_globalVariables->GetInt("Death", 0) + 1);
    StopAreaObjects(GetVisibleArea());
    if (world != nullptr) world->m_bDeathScreenPending = 1;
}

// Does nothing unless OnPartyDeath has set a countdown. The caller's flag is only ever raised
// here, so it has to be false beforehand to be meaningful.
void CVelGame::UpdateDeathCountdown(bool& ended) {
    if (m_nDeathCountdown <= 0) return;
    SendPartyDeathTrigger();
    --m_nDeathCountdown;
    // The test follows the decrement: starting from 150, the fade begins on the 119th call, with
    // 31 left.
    if (g_nEngineMode == 3 && m_nDeathCountdown == 31) {
        if (CDisplayMode* display = g_pHollin != nullptr ? g_pHollin->GetDisplayMode() : nullptr) display->StartFade(true, 30);
    }
    // The end comes at 1, not 0: on the 89th call from 90 or the 149th from 150. One more call
    // brings the count to 0 and stops it. A client counts down as well but does not run the ending
    // here.
    if (m_nDeathCountdown == 1 && !IsApplicationClient()) {
        ended = true;
        OnPartyDeathEnd();
    }
}
