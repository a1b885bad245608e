// The portrait commands and the pick-party panel.
#include <SDL_log.h>

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "core/types/random.h"
#include "creature/records/creature_file_header.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "ui/cursor/vel_cursor.h"
#include "media/sound/sound_sample.h"
#include "messages/creature/message_action_queue.h"
#include "messages/message_router.h"
#include "messages/session/multiplayer_messages.h"
#include "net/multiplayer_network.h"
#include "rules/duskmantle.h"
#include "screens/panels/screen_character.h"
#include "screens/world/screen_world.h"
#include "ui/menus/menu_stack.h"
#include "world/area/game_area.h"

namespace {

constexpr int32_t kStatePickParty = 2050;
constexpr int16_t kActionLeaveParty = 21;
constexpr int32_t kLeaderSwapRefusal = 0xF00723;
constexpr int kFarewellRange = 6000;

// True outside a session and for the session's host; a client gets false, so its pick-party
// buttons do nothing.
bool MayDecide() { return !IsApplicationSessionActive() || g_pHollin->IsHosting(); }

void SetCursorKind(int kind) {
    if (g_pVastelHollin != nullptr && g_pVastelHollin->GetCursor() != nullptr) g_pVastelHollin->GetCursor()->SetCursor(kind);
}

// The farewell of a companion by its index; five-way and three-way are the two draws.
const char* FarewellSound(int companion, int fiveWay, int threeWay) {
    // The draws index these tables without a check: fiveWay must be 0 to 4 and threeWay 0 to 2, as
    // PlayFarewell makes them.
    static constexpr const char* kFirst[5] = {"ANA456D", "ANA457B", "ANA457C", "ANA458A", "ANA458B"};
    static constexpr const char* kFourth[5] = {"NOR176", "NOR177", "NOR178", "NOR179", "MOR180"};
    static constexpr const char* kFifth[3] = {"VHA179", "VHA180", "VHA181"};
    static constexpr const char* kSixth[3] = {"MRT345", "MRT346", "MRT347"};
    switch (companion) {
    case 1: return kFirst[fiveWay];
    case 2: return "IGN150";
    case 3: return "FFG248";
    case 4: return kFourth[fiveWay];
    case 5: return kFifth[threeWay];
    case 6: return kSixth[threeWay];
    case 7: return "DAK112";
    default: return nullptr;
    }
}

void PlayFarewell(CGameSprite& creature) {
    int32_t ignored = 0;
    if (!creature.CanSpeak(false, ignored)) return;
    // Scales a draw of 0 to 32767 to 0 to 4: 6553 * 5 = 32765 gives 0, 6554 * 5 = 32770 gives 1,
    // and 32767 gives 4. Both draws are made before the companion is known, so the random sequence
    // moves on by the same two steps for each of them.
    const int fiveWay = ((EngineRand() & 0x7FFF) * 5) >> 15;
    // 10923 is just over a third of 32768, so the largest draw, 32767, still gives 2 and not 3.
    const int threeWay = (EngineRand() & 0x7FFF) / 10923;
    const char* name = FarewellSound(CDuskmantle::GetCompanionIndex(creature.m_scriptName.c_str()), fiveWay, threeWay);
    if (name == nullptr) return;
    CSoundSample sound;
    sound.SetResource(CResourceName(name));
    // The creature's own channel: its portrait place + 8.
    if (!sound.SetChannel(creature.GetSoundChannel(), nullptr)) return;
    sound.SetRange(kFarewellRange);
    sound.SetFireAndForget(true);
    sound.Play(false);
}

}  // namespace

void CScreenWorld::SwapPortraits(int a, int b) {
    CVelGame* game = Game();
    if (game == nullptr) return;
    // In mode three place 0 can't be swapped from either side. The refusal carries the leader's id
    // as speaker, so AddMessageText can show it as the leader's overhead text.
    if (g_nEngineMode == 3 && (a == 0 || b == 0)) {
        AddMessageText(CTextString(), FetchString(kLeaderSwapRefusal), 0xFFFFFF, 0xFFFFFF, -1, 0, 0, 0, 0,
                       game->GetLeaderId(), 0, 52);
        return;
    }
    game->SwapPortraitSlots(a, b);
}

void CScreenWorld::OnSelectionButtonClick() {
    CVelGame* game = Game();
    if (CGameArea* area = game != nullptr ? game->GetVisibleArea() : nullptr) area->SetSelectionMode(!area->m_bSelectionMode);
}

void CScreenWorld::StartPickParty() {
    CVelGame* game = Game();
    if (game == nullptr) return;
    game->m_nTempCursor = CVelGame::kTempCursorOwn;
    SetCursorKind(0);
    // A running world is stopped here; one already paused gets its interface brought back instead.
    // StopPickParty undoes the matching branch by looking at m_bSavedPause, so that field must
    // hold the state from before this call.
    if (!game->m_bPaused) {
        game->m_worldTimer.StopTime();
        game->m_bPaused = 1;
    } else {
        ++m_nHideSuspendCount;
        UnhideInterface();
    }
    game->m_nInterfaceState = kStatePickParty;
    BuildPickPartyList();
    m_bPickPartyOpen = 1;
    UIPopMenu("WORLD_ACTIONBAR");
    UIPushMenu("WORLD_PICKPARTY");
}

// The host opens the panel for every player ("qs"); a client runs this when that arrives.
void CScreenWorld::StartPickPartySynchronised() {
    if (g_pVastelHollin != nullptr) g_pVastelHollin->GetMultiplayerMessages().SendReformParty();
    const CVelGame* game = Game();
    // Read before StartPickParty, which pauses the game: afterwards the value would be 1 whatever
    // the state had been.
    m_bSavedPause = game != nullptr ? game->m_bPaused : 0;
    SelectEngine(this);
    StartPickParty();
}

// A count of -1 means that no list exists, and only then are candidates gathered: party members in
// portrait order without the leader, then those waiting. An existing list survives a reopened
// panel with its removals, but the selected candidate is cleared each time.
void CScreenWorld::BuildPickPartyList() {
    CVelGame* game = Game();
    if (game != nullptr && m_nPickPartyCount == -1) {
        m_nPickPartyCount = 0;
        const int32_t leader = game->GetLeaderId();
        int dropped = 0;
        const auto add = [&](int32_t id) {
            if (m_nPickPartyCount < kPickPartyCandidates)
                m_aPickPartyIds[m_nPickPartyCount++] = id;
            else
                ++dropped;
        };
        for (int place = 0; place < game->m_nCharacterCount && place < CVelGame::kPortraitPlaces; ++place)
            if (game->m_aPortraitIds[place] != leader) add(game->m_aPortraitIds[place]);
        // The pointer list holds plain ids in its pointers, so nothing is dereferenced here.
        for (CPointerList::Position pos = game->m_lstWaitingToJoin.GetHeadPosition(); pos != nullptr;)
            add(int32_t(reinterpret_cast<intptr_t>(game->m_lstWaitingToJoin.GetNext(pos))));
        // Five members and any number waiting can pass the panel's ten places.
        if (dropped > 0) SDL_Log("Pick party: %d candidates beyond the first %d left out", dropped, kPickPartyCandidates);
    }
    m_nPickPartyRemoveId = -1;
}

// An index outside the list gives -1, which the portrait button takes as no candidate.
int32_t CScreenWorld::GetPickPartyCharacterId(int index) const {
    return index >= 0 && index < m_nPickPartyCount && index < kPickPartyCandidates ? m_aPickPartyIds[index] : -1;
}

CTextString CScreenWorld::GetPickPartyPortrait(int index) const {
    const CGameSprite* creature = FindCreatureById(GetPickPartyCharacterId(index));
    if (creature == nullptr) return CTextString();
    const CCreatureBaseStats& stored = creature->m_storedStats;
    return (g_nEngineMode == 3 ? stored.m_resSmallPortrait : stored.m_resLargePortrait).GetText();
}

bool CScreenWorld::IsPickPartySpriteDead(int index) const {
    const CGameSprite* creature = FindCreatureById(GetPickPartyCharacterId(index));
    return creature != nullptr && creature->GetStoredHitPoints() < 1;
}

void CScreenWorld::OnPickPartyPortraitButtonClick(int index) {
    if (!MayDecide()) return;
    const int32_t id = GetPickPartyCharacterId(index);
    if (id == -1) return;
    // A second click on the selected portrait takes the selection back.
    m_nPickPartyRemoveId = m_nPickPartyRemoveId == id ? -1 : id;
}

bool CScreenWorld::IsPickPartyRemoveButtonClickable() const { return MayDecide() && m_nPickPartyRemoveId != -1; }

bool CScreenWorld::IsPickPartyDoneButtonClickable() const {
    const CVelGame* game = Game();
    return MayDecide() && game != nullptr && game->m_nOverflowCount <= 0;
}

void CScreenWorld::RemoveCharacterFromParty() {
    CVelGame* game = Game();
    if (game == nullptr || m_nPickPartyRemoveId == -1) return;
    const int32_t id = m_nPickPartyRemoveId;
    if (g_pVastelHollin != nullptr)
        g_pVastelHollin->GetMessageRouter().SendMessage(new CMessageInsertAction(CScriptAction(kActionLeaveParty), id, id),
                                                        false);
    // One removal settles one surplus member; the Done button becomes clickable when the count
    // reaches 0.
    if (game->m_nOverflowCount > 0) --game->m_nOverflowCount;
    RemovePickCandidate(id);
    m_nPickPartyRemoveId = -1;
    if (g_nEngineMode == 3)
        if (CGameSprite* creature = FindCreatureById(id)) PlayFarewell(*creature);
}

void CScreenWorld::RemovePickCandidate(int32_t id) {
    for (int i = 0; i < m_nPickPartyCount && i < kPickPartyCandidates; ++i) {
        if (m_aPickPartyIds[i] != id) continue;
        // Later ids move up so the list has no gaps: 7, 9, 12 without 9 becomes 7, 12, and the
        // freed last place is set to -1.
        for (int j = i; j + 1 < m_nPickPartyCount && j + 1 < kPickPartyCandidates; ++j) m_aPickPartyIds[j] = m_aPickPartyIds[j + 1];
        m_aPickPartyIds[--m_nPickPartyCount] = -1;
        return;
    }
}

// The host's panel closes on every machine ("pP"); the clock runs again there too unless it stays
// stopped here.
void CScreenWorld::StopPickParty() {
    CVelGame* game = Game();
    if (game == nullptr) return;
    // The flag says whether the clock stays stopped, and it is worked out before the code below
    // changes the pause.
    if (IsApplicationSessionActive() && g_pHollin->IsHosting() && g_pVastelHollin != nullptr)
        g_pVastelHollin->GetMultiplayerMessages().SendPickPartyClosed(m_bSavedPause != 0 || game->m_nOverflowCount > 0);
    // While members are still over the limit, or on a client, the list and the pause are kept, yet
    // the panel closes all the same. Otherwise the count goes back to -1, so that the next opening
    // gathers a new list.
    if (MayDecide() && game->m_nOverflowCount <= 0) {
        m_nPickPartyCount = -1;
        if (m_bSavedPause) {
            // Takes back the step StartPickParty added for a world that was already paused, then
            // applies the hiding again.
            if (m_nHideSuspendCount > 0) --m_nHideSuspendCount;
            ApplyInterfaceHiding();
        } else {
            game->m_worldTimer.StartTime();
            game->m_bPaused = 0;
        }
    }
    game->m_nTempCursor = CVelGame::kTempCursorOwn;
    game->m_nInterfaceState = kStateFree;
    m_bPickPartyOpen = 0;
    UIPopMenu("WORLD_PICKPARTY");
    UIPushMenu("WORLD_ACTIONBAR");
}

bool CScreenWorld::SelectedReadyToLevelUp() const {
    const CVelGame* game = Game();
    CScreenCharacter* record = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineCharacter() : nullptr;
    if (game == nullptr || record == nullptr) return false;
    const CGameSprite* member = FindCreatureById(game->GetCharacterListId(m_nSelectedCharacter));
    if (member == nullptr) return false;
    // The record answers for the member it shows: it follows the world's portrait, as it does
    // when it opens.
    if (g_pVastelHollin->GetActiveEngine() != record) {
        // Although this method is const, it changes the character screen's selection. It does so
        // only while that screen isn't the active engine; an open one keeps the member it shows,
        // and the question is then put to it for the world's selected member.
        record->SetSelectedCharacter(m_nSelectedCharacter);
        record->UpdateModifiable();
    }
    return record->CanLevelUp(*member);
}
