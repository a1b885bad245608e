// Resting: whether the party may rest, the rest's entry and the rest itself in its least form
// (eight hours, the heal per rest and each member's own rest; the dreams, the rest movies and the
// healing spells come with the game's full rest).
#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "effects/active_effect.h"
#include "effects/effect_list.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "messages/session/multiplayer_messages.h"
#include "net/multiplayer_network.h"
#include "rules/creature_stats.h"
#include "screens/world/screen_world.h"
#include "world/area/game_area.h"

namespace {

constexpr int32_t kRestRefused = 0xF00372;
constexpr int32_t kRestApart = 0xF00377;
constexpr int32_t kRestNotPermitted = 0xF00492;
constexpr int32_t kRestAllowed = 0xF0039F;
// Members farther apart than this (squared distance, the vertical counting 4/3) rest apart.
constexpr int64_t kRestReachSquared = 262144;
constexpr uint32_t kRestTicks = 36000;
constexpr int kForbidOpcode = 338;
constexpr int kForbidRest = 0;
constexpr int kForbidBoth = 2;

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

bool CVelGame::CanRest(int32_t& reason, bool ignoreDelay) const {
    reason = kRestRefused;
    bool apart = false;
    bool none = true;
    const CGameArea* area = nullptr;
    CPosition point;
    for (int place = 0; place < m_nCharacterCount && place < kPortraitPlaces && !apart; ++place) {
        const CGameSprite* member = m_aPortraitIds[place] != -1 ? FindCreatureById(m_aPortraitIds[place]) : nullptr;
        if (member == nullptr) {
            apart = true;
            break;
        }
        if (member->IsDead() || member->m_pArea == nullptr) continue;
        none = false;
        if (area == nullptr) {
            area = member->m_pArea;
            point = member->m_pos;
            continue;
        }
        const int64_t dx = member->m_pos.x - point.x, dy = member->m_pos.y - point.y;
        if (!(member->m_pArea->m_resName == area->m_resName) || dx * dx + dy * dy * 16 / 9 > kRestReachSquared) apart = true;
    }
    bool allowed = false;
    int32_t saveReason = -1;
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    if (none) {
        // No living member in an area: nothing else is asked.
    } else if (!CanSaveGame(saveReason, 1, ignoreDelay ? 1 : 0, 1)) {
        reason = TranslateSaveRefusal(saveReason);
    } else if (apart) {
        reason = kRestApart;
    } else if (network != nullptr && network->IsSessionActive() &&
               m_multiplayerSettings.GetPermission(network->m_nOwnSlot, 6) == 0) {
        reason = kRestNotPermitted;
    } else {
        reason = kRestAllowed;
        allowed = true;
    }
    // A member's forbid-rest effect (rest alone, or rest and saving) has the last word.
    for (int place = 0; place < m_nCharacterCount && place < kPortraitPlaces; ++place) {
        const CGameSprite* member = m_aPortraitIds[place] != -1 ? FindCreatureById(m_aPortraitIds[place]) : nullptr;
        if (member == nullptr) continue;
        const CActiveEffect* forbid = nullptr;
        for (int what : {kForbidRest, kForbidBoth})
            for (const CEffectList* list : {&member->m_timedEffects, &member->m_equippedEffects})
                if (forbid == nullptr) forbid = list->FindByOpcode(kForbidOpcode, what);
        if (forbid != nullptr) {
            reason = forbid->m_body.m_nParam1 != -1 ? forbid->m_body.m_nParam1 : kRestRefused;
            return false;
        }
    }
    return allowed;
}

int CVelGame::RestParty(uint8_t dream, int32_t healPerRest, uint8_t atInn, uint8_t show, int32_t pricePerRest) {
    CScreenWorld* world = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineWorld() : nullptr;
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    const bool session = network != nullptr && network->IsSessionActive();
    if (world != nullptr && atInn == 0 && m_bPaused && (!session || network->IsHost()))
        world->TogglePauseGame(0, true, 0, false, 0);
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
    if (noRefresh == 0)
        for (const int32_t id : casters)
            if (CGameSprite* member = FindCreatureById(id); member != nullptr && !member->IsDead() && member->IsOwnedLocally())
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
