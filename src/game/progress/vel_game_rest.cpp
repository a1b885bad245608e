// Resting: whether the party may rest, the rest's entry (here, at the host, or a dream script's),
// and the rest itself: the rests counted, the hours passed, the healing, the dream or the movie.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "core/types/random.h"
#include "creature/game_sprite.h"
#include "effects/active_effect.h"
#include "effects/effect_block.h"
#include "effects/effect_list.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "messages/creature/message_action_queue.h"
#include "messages/creature/message_add_effect.h"
#include "messages/creature/message_creature_state.h"
#include "messages/display/message_display.h"
#include "messages/message_router.h"
#include "messages/world/message_add_trigger.h"
#include "resources/names/variable_hash.h"
#include "screens/front_end/screen_chapter.h"
#include "screens/front_end/vastel_projector.h"
#include "screens/panels/screen_store.h"
#include "ui/cursor/vel_cursor.h"
#include "messages/session/multiplayer_messages.h"
#include "messages/world/message_script_state.h"
#include "net/multiplayer_network.h"
#include "rules/creature_stats.h"
#include "screens/world/screen_world.h"
#include "script/compiled_script.h"
#include "world/area/game_area.h"

namespace {

constexpr int32_t kRestRefused = 0xF00372;
constexpr int32_t kRestApart = 0xF00377;
constexpr int32_t kRestNotPermitted = 0xF00492;
constexpr int32_t kRestAllowed = 0xF0039F;
// Members farther apart than this (squared distance, the vertical counting 4/3) rest apart.
constexpr int64_t kRestReachSquared = 262144;
// Eight game hours, at 4500 ticks an hour.
constexpr uint32_t kRestTicks = 36000;
constexpr int32_t kStoreRefused = 0xF00466;
constexpr int32_t kStoreApart = 0xF0036B;

// The save check's refusals as the rest's own.
int32_t TranslateSaveRefusal(int32_t reason) {
    // Four reasons pass through unchanged and two have a wording for resting; any other, including
    // the initial -1, becomes the general refusal.
    switch (reason) {
    case 0xF00373:
    case 0xF0073F:
    case 0xF00740:
    case 0xF00741: return reason;
    case 0xF0037D: return 0xF00375;
    case 0xF0037E: return 0xF00376;
    default: return kRestRefused;
    }
}

}  // namespace

namespace {

// Where the living party and its familiars stand, as the rest and store checks see it.
struct SPartyPlace {
    // The two flags are independent: a party can be apart before any living member has been seen,
    // and CanRest then looks at m_bNone first.
    bool m_bApart = false;
    bool m_bNone = true;
};

// store: distances do not count, and a living familiar in no area (or one of id -1) is apart too.
SPartyPlace FindPartyPlace(const CVelGame& game, bool store) {
    // The first living creature found in an area sets the reference area and point, and later ones
    // are compared with it, not with each other. The dead are passed over, but a portrait or
    // familiar whose creature is not found makes the party apart at once.
    SPartyPlace place;
    const CGameArea* area = nullptr;
    CPosition point;
    // Must be called only for a creature with an area. Areas are compared by name, not by pointer.
    const auto sameArea = [&](const CGameSprite& creature) {
        if (area == nullptr) {
            area = creature.m_pArea;
            point = creature.m_pos;
            return true;
        }
        return creature.m_pArea->m_resName == area->m_resName;
    };
    for (int slot = 0; slot < game.m_nCharacterCount && slot < CVelGame::kPortraitPlaces && !place.m_bApart; ++slot) {
        const int32_t id = game.m_aPortraitIds[slot];
        const CGameSprite* member = id != -1 ? FindCreatureById(id) : nullptr;
        if (member == nullptr) {
            place.m_bApart = true;
            break;
        }
        if (member->IsDead() || member->m_pArea == nullptr) continue;
        place.m_bNone = false;
        // Has to be read before sameArea sets the reference; for the first member, dx and dy are
        // measured from an unset point and must not count.
        const bool first = area == nullptr;
        // The limit is 512 squared. An offset of (400, 200) gives 160000 + 71111 = 231111 and is
        // near enough; (400, 300) gives 320000 and is apart.
        const int64_t dx = member->m_pos.x - point.x, dy = member->m_pos.y - point.y;
        if (!sameArea(*member) || (!store && !first && dx * dx + dy * dy * 16 / 9 > kRestReachSquared))
            place.m_bApart = true;
    }
    for (CPointerList::Position p = game.m_lstFamiliars.GetHeadPosition(); p != nullptr && !place.m_bApart;) {
        const int32_t id = EntryToId(game.m_lstFamiliars.GetNext(p));
        const CGameSprite* familiar = FindCreatureById(id);
        if (familiar == nullptr || (store && familiar->m_pArea == nullptr && !familiar->IsDead())) {
            place.m_bApart = true;
            break;
        }
        if (familiar->IsDead() || familiar->m_pArea == nullptr) continue;
        place.m_bNone = false;
        // Familiars must share the area, but their distance is not measured.
        if (!sameArea(*familiar)) place.m_bApart = true;
    }
    return place;
}

}  // namespace

// The checks run in a fixed order and the first that fails gives the reason: no living member in
// an area, saving refused, party apart, then the session permission. The reason is set on success
// as well.
bool CVelGame::CanRest(int32_t& reason, bool ignoreDelay) const {
    reason = kRestRefused;
    const SPartyPlace place = FindPartyPlace(*this, false);
    bool allowed = false;
    int32_t saveReason = -1;
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    if (place.m_bNone) {
        // No living member in an area: nothing else is asked.
    } else if (!CanSaveGame(saveReason, 1, ignoreDelay ? 1 : 0, 1)) {
        reason = TranslateSaveRefusal(saveReason);
    } else if (place.m_bApart) {
        reason = kRestApart;
    } else if (network != nullptr && network->IsSessionActive() &&
               !m_multiplayerSettings.GetPermission(network->m_nOwnSlot, 6)) {
        reason = kRestNotPermitted;
    } else {
        reason = kRestAllowed;
        allowed = true;
    }
    // A member's forbid-rest effect (rest alone, or rest and saving) has the last word.
    for (int slot = 0; slot < m_nCharacterCount && slot < kPortraitPlaces; ++slot) {
        const CGameSprite* member = m_aPortraitIds[slot] != -1 ? FindCreatureById(m_aPortraitIds[slot]) : nullptr;
        const CActiveEffect* forbid = member != nullptr ? FindForbidEffect(*member, kForbidRest) : nullptr;
        // This replaces even a reason found above. A first parameter other than -1 is the effect's
        // own refusal text.
        if (forbid != nullptr) {
            reason = forbid->m_body.m_nParam1 != -1 ? forbid->m_body.m_nParam1 : kRestRefused;
            return false;
        }
    }
    return allowed;
}

// Saving is checked before the party's places, so its refusal wins when both fail. Only m_bApart
// is used here, and the reason is -1 on success.
bool CVelGame::CanOpenStore(int32_t& reason) const {
    const SPartyPlace place = FindPartyPlace(*this, true);
    if (!CanSaveGame(reason, 1, 1, 1)) {
        reason = reason == 0xF00378 ? 0xF00369 : (reason == 0xF0037D ? 0xF0036A : kStoreRefused);
        return false;
    }
    if (place.m_bApart) {
        reason = kStoreApart;
        return false;
    }
    reason = -1;
    return true;
}

// Asks the members' dream scripts in slot order. The first with a response that holds actions has
// it queued, and later members are not asked; true tells RestParty that no ordinary rest follows.
bool CVelGame::RunDreamScripts() {
    for (int slot = 0; slot < kPortraitPlaces; ++slot) {
        CGameSprite* member = m_aPartyIds[slot] != -1 ? FindCreatureById(m_aPartyIds[slot]) : nullptr;
        if (member == nullptr || member->m_dreamScript == nullptr) continue;
        const CScriptTriggerList none;
        const std::unique_ptr<CScriptResponse> response = member->m_dreamScript->Evaluate(none, *member);
        if (response == nullptr || response->m_actions.empty()) continue;
        SendToRouter(new CMessageQueueResponse(*response, 0, 0, member->m_id, member->m_id));
        return true;
    }
    return false;
}

// Decides who carries out the rest. Without a session it is done here; a host passes it to the
// world screen; a client sends a request unless the host has already ordered this rest. It returns
// 0 when a dream script took over or when a dream text or movie now holds the screen, otherwise 1.
int CVelGame::RestParty(uint8_t dream, int32_t healPerRest, uint8_t atInn, uint8_t show, int32_t pricePerRest) {
    CScreenWorld* world = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineWorld() : nullptr;
    const bool session = IsApplicationSessionActive();
    if (world != nullptr && atInn == 0 && m_bPaused && !IsApplicationClient()) world->TogglePauseGame(0, true, 0, false, 0);
    // A party member's dream script may take the rest over.
    if (RunDreamScripts()) {
        // Since the ordinary rest is skipped, the members' in-store state is cleared here before
        // the world screen is selected.
        if (atInn != 0)
            for (int place = 0; place < m_nCharacterCount && place < kPortraitPlaces; ++place)
                if (m_aPortraitIds[place] != -1)
                    SendToRouter(new CMessageSetInStore(0, m_aPortraitIds[place], m_aPortraitIds[place]));
        if (world != nullptr) g_pVastelHollin->SelectEngine(world);
        return 0;
    }
    if (session && !IsApplicationClient()) {
        if (world == nullptr) return 1;
        // In these states the rest's values are handed to SetRestState instead of starting the
        // sequence at once.
        if (world->m_bHardPaused || m_multiplayerSettings.m_bSessionRequest || m_nInterfaceState == 386 ||
            m_nInterfaceState == 1282)
            world->SetRestState(healPerRest, atInn, show, pricePerRest);
        else
            world->StartRestSequence(healPerRest, atInn, show, pricePerRest);
        return 1;
    }
    // Without this test a client would do the rest's work on its own request as well as on the
    // host's order.
    if (session && (g_pVastelHollin == nullptr || !g_pVastelHollin->GetMultiplayerMessages().m_bRestFromHost)) {
        if (g_pVastelHollin != nullptr)
            g_pVastelHollin->GetMultiplayerMessages().SendRestRequest(healPerRest, atInn, show, pricePerRest);
        return 1;
    }
    return RestPartyWork(dream, healPerRest, atInn, show, pricePerRest) ? 1 : 0;
}

namespace {

constexpr uint32_t kDay = 108000;
constexpr uint32_t kDawn = 27000;
// Nightfall is the start of dusk, so for the movie dusk counts as night and dawn as day.
constexpr uint32_t kNightfall = 94500;
constexpr int16_t kActionRest = 96;
constexpr int16_t kTriggerRested = 147;
constexpr uint16_t kOpcodeHealing = 17;
constexpr int32_t kHealedSpells = 0xF00493;
constexpr int32_t kCastSpells = 0xF00490;
constexpr uint32_t kRestNoticeColour = 0xC8FFC8;
constexpr uint32_t kRestNoticeBit = 0x10;
constexpr uint16_t kAreaOutdoor = 0x01, kAreaCity = 0x08, kAreaForest = 0x10, kAreaDungeon = 0x20;

// The heal's effect, the rest action at the head of the queue and the rest trigger for one
// member or familiar.
void SendRestTo(int32_t id, int32_t amount, int32_t param2) {
    CEffectBlock record;
    InitEffectRecord(record, kOpcodeHealing);
    record.m_nParam1 = amount;
    record.m_nParam2 = param2;
    record.m_nTiming = 1;
    // If no effect is created, only the healing is left out; the action and the trigger still go.
    if (CActiveEffect* effect = CActiveEffect::Create(record, CPosition{-1, -1}, -1, CPosition{-1, -1}, -1))
        SendToRouter(new CMessageAddEffect(effect, id, id));
    SendToRouter(new CMessageInsertAction(CScriptAction(kActionRest), id, id));
    SendToRouter(new CMessageAddTrigger(CScriptTrigger(kTriggerRested, 0), id, id));
}

}  // namespace

// Engine mode 3 has one movie in the open and none at an inn. Elsewhere the area's own movie for
// day or night comes first, even at an inn, and the general ones follow.
CResourceName CVelGame::ChooseRestMovie(bool atInn, bool daytime) const {
    if (g_nEngineMode == 3) return atInn ? CResourceName() : CResourceName("TIME");
    const CGameArea* area = GetVisibleArea();
    if (area != nullptr) {
        const CResourceName& own = daytime ? area->m_restMovieDay : area->m_restMovieNight;
        if (own.IsSet()) return own;
    }
    // Without a visible area the type is 0, which leads to the inn movie, as does an area with
    // none of the four flags.
    const uint16_t type = area != nullptr ? area->GetAreaTypeFlags() : 0;
    if (atInn || (type & (kAreaDungeon | kAreaForest | kAreaCity | kAreaOutdoor)) == 0) return CResourceName("RESTINN");
    // The dungeon flag is tested first, so an area marked both dungeon and forest plays the
    // dungeon movie.
    return CResourceName((type & kAreaDungeon) != 0 ? "RESTDUNG" : "REST");
}

// Returns true when the rest has ended here and the next screen is selected, false when the dream
// text or a movie has taken the screen.
bool CVelGame::RestPartyWork(uint8_t dream, int32_t healPerRest, uint8_t atInn, uint8_t show, int32_t pricePerRest) {
    // Includes the application pointer, so the session and client branches below can use it
    // without a test.
    const bool session = IsApplicationSessionActive() && g_pVastelHollin != nullptr;
    const bool client = session && IsApplicationClient();
    // 1
    const uint32_t timeOfDay = m_worldTimer.m_gameTime % kDay;
    const bool daytime = timeOfDay >= kDawn && timeOfDay < kNightfall;
    // 2: the dream is chosen where the rest starts; a client takes the host's.
    int32_t chosen = dream == 255 ? -1 : int32_t(dream);
    CVariableHash* globals = m_globalVariables.get();
    const int32_t current = globals != nullptr ? globals->GetInt("DREAM", 0) : 0;
    if (!client) {
        const int32_t chapter = globals != nullptr ? globals->GetInt("CHAPTER", 0) : 0;
        int32_t next = current;
        if (CScreenChapter* screen = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineChapter() : nullptr)
            screen->FindNextDreamText(next);
        else
            next = -1;
        // The current dream means nothing new to show; the test further down compares the two.
        chosen = current;
        // A dream numbered below the chapter is shown at once. One of the current chapter needs a
        // rest without a dream before it and a draw of at most 10922, since 3 * 10922 = 32766. One
        // of a later chapter waits.
        if (next >= 0 && next < chapter) chosen = next;
        else if (next >= 0 && next == chapter && m_bDreamShown == 0 && 3 * EngineRand() < 32768) chosen = next;
        // Cleared only after the test above has used it; it is set again below if this rest brings
        // a dream.
        m_bDreamShown = 0;
        if (session)
            g_pVastelHollin->GetMultiplayerMessages().SendRest(chosen < 0 ? 255 : uint8_t(chosen), healPerRest, atInn,
                                                              show, pricePerRest);
    }
    // 3-4: how many rests.
    std::vector<int32_t> resting;
    for (int place = 0; place < m_nCharacterCount && place < kPortraitPlaces; ++place)
        if (m_aPortraitIds[place] != -1) resting.push_back(m_aPortraitIds[place]);
    // Marks where the members end and the familiars begin in the list, for the sums and the two
    // sending loops below.
    const size_t members = resting.size();
    for (CPointerList::Position p = m_lstFamiliars.GetHeadPosition(); p;) resting.push_back(EntryToId(m_lstFamiliars.GetNext(p)));
    const bool healAll = m_options.m_bRestHealParty != 0;
    int32_t rests = 0;
    bool spellsCast = false;
    int64_t price = 0, missing = 0, healing = 0;
    // A heal per rest below 1 could never heal anybody whole.
    const int32_t step = std::max(healPerRest, 1);
    if (!session) {
        // The threshold is what the rests alone will have healed by the end of this round. Spells
        // are cast for those missing more, and m_bRestFlag reports whether somebody still does. As
        // the threshold grows every round, it finally covers the largest gap.
        int64_t threshold = step;
        bool more = true;
        while (more) {
            if (CastRestSpells(int32_t(std::min<int64_t>(threshold, INT32_MAX)), rests == 0 ? 1 : 0)) spellsCast = true;
            ++rests;
            threshold += step;
            price += pricePerRest;
            // The next rest must leave some gold over. With 100 gold and a price of 40, the first
            // rest leads to a second because 100 > 80, but not to a third because 100 is not above
            // 120.
            more = healAll && m_bRestFlag != 0 && (atInn == 0 || m_nPartyGold > price + pricePerRest);
        }
    } else {
        // In a session the number of rests is estimated from the missing hit points and from what
        // the spells are expected to heal. No spells are cast in this branch, so spellsCast stays
        // false.
        int32_t largest = 0;
        for (const int32_t id : resting)
            if (const CGameSprite* c = FindCreatureById(id)) {
                const int32_t gap = std::max(0, c->GetActiveStats().m_nMaxHitPoints - c->GetStoredHitPoints());
                missing += gap;
                largest = std::max(largest, gap);
            }
        // At least 1, because step is at least 1 and negative spell estimates count as 0;
        // otherwise the loop below might not end.
        int64_t further = step;
        if (healAll)
            for (const int32_t id : resting)
                if (CGameSprite* c = FindCreatureById(id)) further += std::max(0, c->EvaluateRestSpells(largest));
        rests = 1;
        // The first rest counts plain healing only, later ones add the spells. With two members, a
        // step of 8, 40 points missing and spells worth 12, healing goes 16, 36, 56 and the party
        // rests three times.
        healing = int64_t(members) * step;
        price = pricePerRest;
        while (healAll && healing < missing && (atInn == 0 || m_nPartyGold > price + pricePerRest)) {
            ++rests;
            healing += further;
            price += pricePerRest;
        }
    }
    // 5
    if (rests > 0) {
        const uint32_t ticks = uint32_t(rests) * kRestTicks;
        if (client) {
            // The host's rest is already on the host's clock: a client's step request would have
            // the host add the night a second time.
            m_worldTimer.m_gameTime += ticks;
            m_worldTimer.UpdateDayNight();
        } else {
            // AddTime also brings the area's ambience up to date and, on a host, sends the new
            // time.
            m_worldTimer.AddTime(ticks);
        }
        ShowFeedbackFlash(7, int32_t(ticks));
        // The price already covers all the rests counted above. It is cut to the 32-bit range
        // before it is made negative.
        if (atInn != 0 && pricePerRest > 0) AddPartyGold(int32_t(-std::min<int64_t>(price, INT32_MAX)));
        // Two rests of 8 heal 16 for each creature. Here healPerRest itself counts, not the step
        // raised to 1.
        int32_t amount = int32_t(std::min<int64_t>(int64_t(healPerRest) * rests, INT32_MAX));
        if (session && healAll)
            amount = healing >= missing ? 1000 : int32_t(healing / int64_t(std::max<size_t>(members, 1)));
        const int32_t leader = GetLeaderId();
        for (size_t i = 0; i < members; ++i)
            SendRestTo(resting[i], amount, g_nEngineMode == 3 && resting[i] == leader ? 4 : 0);
        // The area's script and the game script runner get the trigger alone, between the members
        // and the familiars.
        const CScriptTrigger rested(kTriggerRested, 0);
        if (CGameArea* area = GetVisibleArea(); area != nullptr && area->m_iAreaScript != -1)
            SendToRouter(new CMessageAddTrigger(rested, area->m_iAreaScript, area->m_iAreaScript));
        if (m_nGameScriptRunnerId > 0) SendToRouter(new CMessageAddTrigger(rested, m_nGameScriptRunnerId, m_nGameScriptRunnerId));
        for (size_t i = members; i < resting.size(); ++i) SendRestTo(resting[i], amount, 0);
    }
    // 6
    if ((m_options.m_nEffectTextLevel & kRestNoticeBit) != 0 && spellsCast)
        SendToRouter(new CMessageDisplayStringRef(-1, healAll ? kHealedSpells : kCastSpells, 0, kRestNoticeColour, -1, -1, -1));
    CScreenStore* store = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineStore() : nullptr;
    const bool storeOpen = store != nullptr && store->GetVisitedStore() != nullptr;
    CScreenWorld* world = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineWorld() : nullptr;
    // A screen already shown stays as it is: a new selection would stop the clock a tick.
    const auto select = [&](CWarp* screen) {
        if (screen != nullptr && g_pVastelHollin != nullptr && g_pVastelHollin->GetActiveEngine() != screen)
            g_pVastelHollin->SelectEngine(screen);
    };
    // An inn's rest goes back to the store only while one is being visited, otherwise to the world
    // screen.
    CWarp* after = atInn != 0 && storeOpen ? static_cast<CWarp*>(store) : static_cast<CWarp*>(world);
    // 7
    if (chosen >= 0 && chosen != current) {
        if (!client) m_bDreamShown = 1;
        // DREAM keeps the new number, so the next rest starts its search from it.
        if (globals != nullptr) globals->SetInt("DREAM", chosen);
        CScreenChapter* chapter = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineChapter() : nullptr;
        const bool fromStore = store != nullptr && g_pVastelHollin->GetActiveEngine() == store;
        if (chapter != nullptr && chapter->ShowTextScreen(fromStore, CTextString()) != 0) {
            select(chapter);
            return false;
        }
    } else if (show != 0 && (g_pVastelHollin == nullptr || g_pVastelHollin->m_bDisableMovies == 0)) {
        // 8: the movie for the place; engine mode 3 at an inn shows the cursor again and none.
        select(after);
        CVelCursor* cursor = g_pVastelHollin != nullptr ? g_pVastelHollin->GetCursor() : nullptr;
        if (cursor != nullptr) cursor->m_bEnabled = 0;
        const CResourceName movie = ChooseRestMovie(atInn != 0, daytime);
        CVastelProjector* projector = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineProjector() : nullptr;
        if (movie.IsSet() && projector != nullptr) {
            projector->PlayMovie(movie.GetText().c_str());
            // The projector being active shows that the movie did start; the rest then does not
            // finish here.
            if (g_pVastelHollin->GetActiveEngine() == projector) return false;
        }
        // No movie took the screen (none for the place, or none that plays): the rest ends as one
        // without, or nobody would show the cursor again or report a client's rest done.
        if (cursor != nullptr) cursor->m_bEnabled = 1;
    }
    // 9
    if (client && atInn == 0) {
        g_pVastelHollin->GetMultiplayerMessages().SendSyncSignal('S', '1');
        select(world);
        return true;
    }
    select(after);
    return true;
}

// Casts healing spells on each creature that is missing more than margin, the amount the rests
// will heal by themselves. It returns whether any spell was cast and leaves in m_bRestFlag whether
// a further rest is needed.
bool CVelGame::CastRestSpells(int32_t margin, int firstRest) {
    // Cleared in every round, since RestPartyWork reads it after each call and would otherwise act
    // on the previous round's result.
    m_bRestFlag = 0;
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    const bool session = network != nullptr && network->IsSessionActive();
    // The same list serves twice, as patients in the outer loop and as casters in the inner one,
    // so a creature can also heal itself or a familiar.
    std::vector<int32_t> casters;
    for (int place = 0; place < m_nCharacterCount && place < kPortraitPlaces; ++place) casters.push_back(m_aPortraitIds[place]);
    for (CPointerList::Position p = m_lstFamiliars.GetHeadPosition(); p;)
        casters.push_back(EntryToId(m_lstFamiliars.GetNext(p)));
    // The party members get their spells back; the familiars keep theirs.
    if (firstRest == 0)
        for (int place = 0; place < m_nCharacterCount && place < kPortraitPlaces; ++place)
            if (CGameSprite* member = FindCreatureById(m_aPortraitIds[place]);
                member != nullptr && !member->IsDead() && member->IsOwnedLocally())
                member->RestoreMemorizedSpells();
    bool cast = false;
    // Each patient in turn; one nobody could help ends the casting.
    for (const int32_t id : casters) {
        CGameSprite* patient = FindCreatureById(id);
        // In a session each machine treats only the creatures it owns.
        if (patient == nullptr || patient->IsDead() || (session && !patient->IsOwnedLocally())) continue;
        // Worked out anew at each call, because the spells cast in between change the stored hit
        // points.
        const auto missing = [&] { return patient->GetActiveStats().m_nMaxHitPoints - patient->GetStoredHitPoints(); };
        // With a margin of 8, a patient missing 8 is left to the rest, while one missing 9 gets
        // spells.
        if (missing() <= margin) continue;
        bool any = false;
        for (const int32_t caster : casters)
            if (patient->CastRestSpellsOn(caster, margin, 0) != 0) any = true;
        cast = cast || any;
        // Set before the break below, so a patient nobody could help still asks for another rest,
        // in which the margin is larger. In a session it stays 0.
        if (!session && missing() > margin) m_bRestFlag = 1;
        if (!any) break;
    }
    return cast;
}
