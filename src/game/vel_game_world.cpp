// The game object's share of the per-frame world update.
#include <cmath>
#include <string>
#include <string_view>
#include <utility>

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "media/sound/sound_mixer.h"
#include "media/video/display_mode.h"
#include "resources/names/resource_helpers.h"
#include "messages/display/message_dialogue.h"
#include "messages/message_router.h"
#include "rules/creature_stats.h"
#include "screens/world/screen_world.h"
#include "ui/cursor/vel_cursor.h"
#include "world/area/game_area.h"
#include "world/area/game_area.h"

namespace {

// A member whose state flags hold this bit does not count as active in IsAnyPartyMemberActive.
constexpr uint32_t kStateUnable = 0x2000;
// The line a member says on becoming the party's first.
constexpr uint8_t kLeaderLine = 7;
// m_fSoundFade drops by one a frame and is divided by this, so a full fade starts with the counter
// at 20.
constexpr float kSoundFadeFrames = 20.0f;

}  // namespace

// Three jobs run here in a fixed order: the sound fade takes one step, a pending save gets its
// pictures, and the objects queued for deletion during the frame are freed. The deletions come
// last, so the save pictures are written while the queued objects still exist.
void CVelGame::OnFrameEnd() {
    CVastelHollin* app = g_pVastelHollin;
    // The sound fades over its frames: out after a travel away, in after an area load.
    const float fadeBefore = m_fSoundFade;
    // The step is taken before the factor is worked out, and the test uses the value from before
    // it. A counter of 20 becomes 19 and gives a part of 0.95: factor 0.95 when fading out, 0.05
    // when fading in. A counter of 1 becomes 0 and is still applied, so the fade ends at exactly
    // silence or full volume.
    m_fSoundFade -= 1.0f;
    if (fadeBefore > 0.0f) {
        const float part = m_fSoundFade / float(kSoundFadeFrames);
        const float factor = m_bSoundFadeOut ? part : 1.0f - part;
        if (CSoundMixer* mixer = app != nullptr ? app->GetSoundMixer() : nullptr) {
            mixer->SetMusicVolume(int(std::lround(float(m_options.m_soundMusicVolume) * factor)));
            const int effects = int(std::lround(float(m_options.m_soundFXVolume) * factor));
            for (int channel : {1, 17, 16}) mixer->SetChannelVolume(channel, effects);
            mixer->RefreshGains();
        }
    } else {
        // The subtraction above runs even with no fade under way; without this reset the idle
        // counter would sink further below zero each frame.
        m_fSoundFade = 0.0f;
    }
    if (m_bPendingScreenshot) {
        CGameArea* area = GetAreaByResRef(m_screenshotArea.GetText());
        // When the named area is not found, the visible one takes its place and its name is
        // recorded before the pictures are written. With neither, only the portraits are written.
        if (area == nullptr && (area = GetVisibleArea()) != nullptr) m_screenshotArea = area->m_resName;
        // Cleared before the work starts, so one request is carried out once.
        m_bPendingScreenshot = 0;
        // Taken before a quit after the save can end the game and its session.
        const std::string folder = GetSaveFolder(0).c_str();
        const CTextString saveName = m_sSaveName;
        const std::string saved = folder + "/" + saveName.c_str();
        // The name becomes part of a path, so an empty one or one that IsSafeFileName turns down
        // gets no pictures. The steps after this block still run, and the wait state does not hang
        // on a rejected name.
        if (!saveName.IsEmpty() && IsSafeFileName(std::string_view(saveName.c_str(), size_t(saveName.GetLength())))) {
            // The autosave's screenshot was taken while it was saved.
            if (area != nullptr && !IsAutoSaveName(saveName)) WriteSaveScreenshot(*area, saved);
            WriteSavePortraits(saved);
            if (CDisplayMode* display = app != nullptr ? app->GetDisplayMode() : nullptr) display->ResetViewport();
        }
        if (app != nullptr) app->m_waitState.Clear();
        m_screenshotArea = CResourceName();
        FinishQuitAfterSave();
        if (m_options.m_bCloudSavesEnabled && !saveName.IsEmpty()) WriteCloudCopy(folder, saveName.c_str());
    }
    while (!m_lstDeferredDeletes.IsEmpty()) delete static_cast<CGameEntity*>(m_lstDeferredDeletes.RemoveHead());
    FreeDeferredItems();
}

// Works on the change from the stored state to the new one: the keypad, interface hiding, cursor
// and zoom each react to what is left and what is entered. Setting the state already in force has
// no side effect. The new value is stored last, because the tests and calls before it rely on the
// old one.
void CVelGame::SetInterfaceFlags(int32_t value) {
    constexpr int32_t kStateHeldQuiet = 0x3016E;
    const int32_t old = m_nInterfaceState;
    CScreenWorld* world = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineWorld() : nullptr;
    // Two states count as held. Going straight from one to the other is neither an entry nor an
    // exit, so the hide count and the cursor stay as they are.
    const auto held = [](int32_t state) { return state == kStateInterfaceHidden || state == kStateHeldQuiet; };
    CVelCursor* cursor = g_pVastelHollin != nullptr ? g_pVastelHollin->GetCursor() : nullptr;
    CGameArea* visible = GetVisibleArea();
    const auto conversation = [](int32_t state) { return state == 386 || state == 1282; };
    if (world != nullptr && old != value) {
        // Conversations take the keypad's digits one press at a time.
        if (conversation(value))
            world->ResetKeypadRepeat();
        else if (conversation(old))
            world->SetFastKeypadRepeat();
        // Entering a held state adds one to the suspend count and leaving it takes one off, so the
        // two must stay paired. The test for a count above zero keeps an exit without a counted
        // entry from pushing it negative.
        if (held(value) && !held(old)) {
            ++world->m_nHideSuspendCount;
            world->ApplyInterfaceHiding();
        } else if (held(old) && !held(value) && world->m_nHideSuspendCount > 0) {
            --world->m_nHideSuspendCount;
            world->UnhideInterface();
        }
    }
    if (old != value && held(value) && !held(old) && cursor != nullptr) cursor->SetCursor(0, true);
    // On leaving a held state the cursor is set here only while an engine other than the world
    // screen is active.
    if (old != value && held(old) && !held(value) && cursor != nullptr && g_pVastelHollin->GetActiveEngine() != world)
        cursor->SetCursor(1);
    // A cut-scene's view keeps the default zoom; the player's own comes back after it.
    if (visible != nullptr && value == kStateInterfaceHidden && old != value && g_nEngineMode != 3)
        visible->m_cViewport.EnableUserZoom(false);
    // Only kStateInterfaceHidden touches the zoom, not the other held state. Giving the zoom back
    // does not depend on the engine mode, unlike taking it away.
    if (visible != nullptr && old == kStateInterfaceHidden && value != old) visible->m_cViewport.EnableUserZoom(true);
    m_nInterfaceState = value;
}

// The options are told whether the visible area is being scrolled by key; without a visible area
// the answer is the speed for no key scrolling.
uint32_t CVelGame::GetScrollSpeed() {
    const CGameArea* area = GetVisibleArea();
    return m_options.ScrollSpeed(area != nullptr && area->m_nKeyScrollDirection != 0);
}

// A portrait click means one of two things. With no order target pending in the visible area it
// selects the member, or moves the view to one that is not owned locally. With a target pending,
// the click gives the order at the member's position. A slot outside the party yields no member,
// and nothing is selected or ordered.
void CVelGame::SelectPortraitCharacter(int slot) {
    CGameArea* visible = GetVisibleArea();
    CGameSprite* member = slot >= 0 && slot < m_nCharacterCount ? FindCreatureById(GetPartyId(slot)) : nullptr;
    if (visible == nullptr || visible->m_iPendingOrderTarget == -1) {
        // This return comes before UnselectAll, so clicking a member who has no area or no hit
        // points left keeps the present selection.
        if (member == nullptr || member->m_pArea == nullptr || member->GetStoredHitPoints() <= 0) return;
        if (!member->IsOwnedLocally()) {
            UnselectAll();
            if (visible != nullptr) {
                visible->m_iPendingOrderTarget = -1;
                visible->ResetInputState();
            }
            if (const int areaSlot = GetAreaSlotOf(member->m_pArea); areaSlot >= 0) {
                // The member belongs to another player's control, so it is not selected: its area
                // is made the visible one and activated, provided that area holds a slot in the
                // game.
                SetVisibleArea(uint8_t(areaSlot));
                member->m_pArea->OnActivate();
            }
            return;
        }
        if (g_pVastelHollin == nullptr || !g_pVastelHollin->IsTouchUI() || visible == nullptr) {
            const CScreenWorld* world = EngineWorld();
            // With either modifier held the member joins the selection; otherwise it replaces it.
            const bool adding = world != nullptr && (world->m_nCtrlState != 0 || world->m_nShiftState != 0);
            if (!adding) UnselectAll();
            SelectCharacter(member->m_id, true);
            UpdateActionBarForSelection();
            return;
        }
        // A touch makes the member the target the next order is given at.
        visible->m_iPendingOrderTarget = member->m_id;
    }
    // The visible area is set on every path that gets here: without one, the branch above has
    // already returned. After a touch the pending target is the member itself, so target and
    // position belong to the same creature.
    CGameEntity* target = FindObjectById(visible->m_iPendingOrderTarget);
    if (target == nullptr || member == nullptr) return;
    // In state 1 the order is handled as a click on the ground where the member stands; in other
    // states the pending target receives it.
    if (m_nState == 1) visible->OnGroundClick(member->m_pos);
    else target->OnGroupOrder(member->m_pos);
}

void CVelGame::SwapPortraitSlots(int a, int b) {
    // Both places must lie within the party and within the portrait places, since they index
    // m_aPortraitIds directly.
    if (a < 0 || b < 0 || a >= m_nCharacterCount || b >= m_nCharacterCount || a >= kPortraitPlaces ||
        b >= kPortraitPlaces || a == b)
        return;
    // Swapped first, because the voice texts, the leader's line and the sorting below all read the
    // new order.
    std::swap(m_aPortraitIds[a], m_aPortraitIds[b]);
    // A member's voice channel follows its portrait place.
    if (CGameSprite* moved = FindCreatureById(m_aPortraitIds[b])) {
        moved->LoadSoundSetTexts();
        if (CGameSprite* other = FindCreatureById(m_aPortraitIds[a])) other->LoadSoundSetTexts();
    }
    // The line is spoken only when the first place changed hands, by the member now standing
    // there.
    if (a == 0 || b == 0)
        if (const CGameSprite* leader = FindCreatureById(m_aPortraitIds[0]))
            SendToRouter(new CMessagePlaySoundSetEntry(kLeaderLine, 1, 0, -1, leader->m_id, leader->m_id));
    // The selection is kept in portrait order.
    CPointerList& members = m_selectedGroup.m_lstMembers;
    if (members.IsEmpty()) return;
    CPointerList sorted;
    // Builds the new order by walking the portraits and picking the selected ids. With portraits
    // 5, 7, 9 and a selection of 9, 40, 5, this loop gives 5, 9. The ids themselves are stored in
    // the pointer list, so nothing is owned by it.
    for (int place = 0; place < m_nCharacterCount && place < kPortraitPlaces; ++place)
        if (m_selectedGroup.Contains(m_aPortraitIds[place]))
            sorted.AddTail(reinterpret_cast<void*>(static_cast<intptr_t>(m_aPortraitIds[place])));
    // Selected ids without a portrait follow in their old order, so the example ends as 5, 9, 40
    // and no one drops out of the selection.
    for (CPointerList::Position pos = members.GetHeadPosition(); pos != nullptr;) {
        void* entry = members.GetNext(pos);
        if (GetPortraitSlotOfId(int32_t(reinterpret_cast<intptr_t>(entry))) < 0) sorted.AddTail(entry);
    }
    members.RemoveAll();
    for (CPointerList::Position pos = sorted.GetHeadPosition(); pos != nullptr;) members.AddTail(sorted.GetNext(pos));
    m_selectedGroup.m_bChanged = 1;
}

// Does nothing unless the member stands in the visible area; the view never changes area here.
void CVelGame::CenterViewOnPortrait(int slot) {
    const CGameSprite* member = FindCreatureById(GetPartyId(slot));
    CGameArea* area = GetVisibleArea();
    if (member == nullptr || area == nullptr || member->m_pArea != area) return;
    CVelmora& view = area->m_cViewport;
    // The view is placed by its top left corner, so half its size is taken off: a member at x 1000
    // in a view 800 wide puts the left edge at 600.
    view.SetViewPosition(member->m_pos.x - view.GetViewWidth() / 2, member->m_pos.y - view.GetViewHeight() / 2, true);
}

// Asks whether at least one member in a portrait place is active, carries the active marker and is
// neither dead nor under kStateUnable. Ids that name no creature are passed over, and an empty
// party gives false.
bool CVelGame::IsAnyPartyMemberActive() const {
    for (int place = 0; place < m_nCharacterCount && place < kPortraitPlaces; ++place) {
        const CGameSprite* member = FindCreatureById(m_aPortraitIds[place]);
        if (member == nullptr || !member->m_bActive || !member->m_bActiveMarker) continue;
        if ((member->GetActiveStats().m_dwStateFlags & (CGameSprite::kStateDead | kStateUnable)) == 0) return true;
    }
    return false;
}
