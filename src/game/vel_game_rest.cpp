// Resting: whether the party may rest, the rest's entry and the rest itself in its least form
// (eight hours, the heal per rest and each member's own rest; the dreams, the rest movies and the
// healing spells come with the game's full rest).
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "effects/active_effect.h"
#include "effects/effect_list.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "messages/message_router.h"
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
constexpr uint32_t kRestTicks = 36000;
constexpr int32_t kStoreRefused = 0xF00466;
constexpr int32_t kStoreApart = 0xF0036B;

// The save check's refusals as the rest's own.
int32_t TranslateSaveRefusal(int32_t reason) {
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
    bool m_bApart = false;
    bool m_bNone = true;
};

// store: distances do not count, and a living familiar in no area (or one of id -1) is apart too.
SPartyPlace FindPartyPlace(const CVelGame& game, bool store) {
    SPartyPlace place;
    const CGameArea* area = nullptr;
    CPosition point;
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
        const bool first = area == nullptr;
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
        if (!sameArea(*familiar)) place.m_bApart = true;
    }
    return place;
}

}  // namespace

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
               m_multiplayerSettings.GetPermission(network->m_nOwnSlot, 6) == 0) {
        reason = kRestNotPermitted;
    } else {
        reason = kRestAllowed;
        allowed = true;
    }
    // A member's forbid-rest effect (rest alone, or rest and saving) has the last word.
    for (int slot = 0; slot < m_nCharacterCount && slot < kPortraitPlaces; ++slot) {
        const CGameSprite* member = m_aPortraitIds[slot] != -1 ? FindCreatureById(m_aPortraitIds[slot]) : nullptr;
        const CActiveEffect* forbid = member != nullptr ? FindForbidEffect(*member, kForbidRest) : nullptr;
        if (forbid != nullptr) {
            reason = forbid->m_body.m_nParam1 != -1 ? forbid->m_body.m_nParam1 : kRestRefused;
            return false;
        }
    }
    return allowed;
}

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

bool CVelGame::RunPartyRestScripts() {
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

int CVelGame::RestParty(uint8_t dream, int32_t healPerRest, uint8_t atInn, uint8_t show, int32_t pricePerRest) {
    CScreenWorld* world = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineWorld() : nullptr;
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    const bool session = network != nullptr && network->IsSessionActive();
    if (world != nullptr && atInn == 0 && m_bPaused && (!session || network->IsHost()))
        world->TogglePauseGame(0, true, 0, false, 0);
    // A party member's rest script may take the rest over.
    if (RunPartyRestScripts()) {
        if (world != nullptr) g_pVastelHollin->SelectEngine(world);
        return 0;
    }
    if (session && world != nullptr && network->IsHost()) {
        if (world->m_bHardPaused || m_nInterfaceState == 386 || m_nInterfaceState == 1282)
            world->SetRestState(healPerRest, atInn, show, pricePerRest);
        else
            world->StartRestSequence(healPerRest, atInn, show, pricePerRest);
        return 1;
    }
    // A client rests only the host's rest; its own request to the host comes with the session's
    // rest request.
    if (session && !g_pVastelHollin->GetMultiplayerMessages().m_bRestFromHost) return 1;
    return RestPartyWork(dream, healPerRest, atInn, show, pricePerRest) ? 1 : 0;
}

bool CVelGame::RestPartyWork(uint8_t dream, int32_t healPerRest, uint8_t atInn, uint8_t show, int32_t pricePerRest) {
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    const bool session = network != nullptr && network->IsSessionActive() && g_pVastelHollin != nullptr;
    // Every machine rests the host's rest.
    if (session && network->IsHost())
        g_pVastelHollin->GetMultiplayerMessages().SendRest(dream, healPerRest, atInn, show, pricePerRest);
    m_worldTimer.AddTime(kRestTicks);
    if (atInn != 0 && pricePerRest > 0) AddPartyGold(-pricePerRest);
    // The spent copies come back with the members' own rest below.
    CastRestHealing(healPerRest, 1);
    for (int place = 0; place < m_nCharacterCount && place < kPortraitPlaces; ++place) {
        CGameSprite* member = FindCreatureById(m_aPortraitIds[place]);
        if (member == nullptr || member->IsDead()) continue;
        // The heal may come from the host's packet: summed wide, so that no value overflows.
        const int64_t healed = int64_t(member->GetStoredHitPoints()) + healPerRest;
        // The bonuses count: the maximum is the current block's, not the creature data's.
        const int64_t maximum = member->GetActiveStats().m_nMaxHitPoints;
        // A rest heals; it never takes away what a member has above its maximum.
        const int64_t current = member->GetStoredHitPoints();
        member->SetStoredHitPoints(int16_t(std::clamp<int64_t>(std::max(current, std::min(healed, maximum)), INT16_MIN, INT16_MAX)));
        // Spells memorised again, fatigue gone, charges that rest brings back restored.
        member->Rest(1, 0);
    }
    // The host's stop waits for every client's rest to end.
    if (session && !network->IsHost() && atInn == 0) g_pVastelHollin->GetMultiplayerMessages().SendSyncSignal('S', '1');
    if (CScreenWorld* world = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineWorld() : nullptr)
        g_pVastelHollin->SelectEngine(world);
    return true;
}

bool CVelGame::CastRestHealing(int32_t margin, int noRefresh) {
    m_bRestFlag = 0;
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    const bool session = network != nullptr && network->IsSessionActive();
    std::vector<int32_t> casters;
    for (int place = 0; place < m_nCharacterCount && place < kPortraitPlaces; ++place) casters.push_back(m_aPortraitIds[place]);
    for (CPointerList::Position p = m_lstFamiliars.GetHeadPosition(); p;)
        casters.push_back(EntryToId(m_lstFamiliars.GetNext(p)));
    // The party members get their spells back; the familiars keep theirs.
    if (noRefresh == 0)
        for (int place = 0; place < m_nCharacterCount && place < kPortraitPlaces; ++place)
            if (CGameSprite* member = FindCreatureById(m_aPortraitIds[place]);
                member != nullptr && !member->IsDead() && member->IsOwnedLocally())
                member->RestoreMemorizedSpells();
    bool cast = false;
    // Each patient in turn; one nobody could help ends the casting.
    for (const int32_t id : casters) {
        CGameSprite* patient = FindCreatureById(id);
        if (patient == nullptr || patient->IsDead() || (session && !patient->IsOwnedLocally())) continue;
        const auto missing = [&] { return patient->GetActiveStats().m_nMaxHitPoints - patient->GetStoredHitPoints(); };
        if (missing() <= margin) continue;
        bool any = false;
        for (const int32_t caster : casters)
            if (patient->CastRestSpellsOn(caster, margin, 0) != 0) any = true;
        cast = cast || any;
        if (!session && missing() > margin) m_bRestFlag = 1;
        if (!any) break;
    }
    return cast;
}
