// The campaign's start values, the protagonist's tokens and the party-slot bookkeeping a new game
// relies on.
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "game/vel_game.h"
#include "net/multiplayer_network.h"
#include "resources/text/string_table.h"
#include "resources/text/text_table.h"
#include "rules/rule_book.h"

namespace {

// A cell scanned as a decimal number: false, leaving the value, when it does not start with one
// (after blanks and a sign). A number past the int range is held at its limit.
bool ScanDecimal(const CTextString& text, int32_t& value) {
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const long long scanned = std::strtoll(begin, &end, 10);
    if (end == begin) return false;
    if (scanned > INT32_MAX) value = INT32_MAX;
    else if (scanned < INT32_MIN) value = INT32_MIN;
    else value = int32_t(scanned);
    return true;
}

}  // namespace

void CVelGame::LoadCampaignStartValues(const CTextString& tableName) {
    CTextString name = tableName.Left(int(CResourceName::kLength));
    name.MakeUpper();
    CTextTable& table = m_ruleTables->m_tabSTARTARE;
    table.Load(name.c_str());
    const auto cell = [&](const char* row) { return table.GetAt(CTextString("VALUE"), CTextString(row)); };
    ScanDecimal(cell("START_XP"), m_nStartXP);
    ScanDecimal(cell("START_XP_CAP"), m_nStartXPCap);
    // The expansion values keep what they had when their cells read 0.
    int32_t mpXP = 0;
    int32_t mpXPCap = 0;
    ScanDecimal(cell("START_MP_XP"), mpXP);
    ScanDecimal(cell("START_MP_XP_CAP"), mpXPCap);
    if (mpXP != 0) m_nStartMPXP = mpXP;
    if (mpXPCap != 0) m_nStartMPXPCap = mpXPCap;
}

void CVelGame::LoadStartPartyTable(const CTextString& tableName) {
    if (!m_startPartyTable) m_startPartyTable = std::make_unique<CTextTable>();
    m_startPartyTable->Load(tableName.c_str());
}

void CVelGame::SetProtagonist(int32_t id) {
    if (id == -1) return;
    CGameSprite* creature = FindCreatureById(id);
    if (creature == nullptr) return;
    SetProtagonistTokens(*creature);
    m_nStoredLeaderId = id;
}

void CVelGame::SetProtagonistWithHistory(int32_t id) {
    if (FindCreatureById(id) == nullptr) return;
    const int32_t previous = m_nStoredLeaderId;
    SetProtagonist(id);
    if (previous == id || previous == -1) return;
    m_recentProtagonists.insert(m_recentProtagonists.begin(), previous);
    if (m_recentProtagonists.size() > size_t(kPortraitPlaces)) m_recentProtagonists.resize(size_t(kPortraitPlaces));
}

void CVelGame::SetToken(const CTextString& name, const CTextString& value) {
    if (g_pVastelHollin == nullptr) return;
    g_pVastelHollin->GetStringTable().GetTokens().GetOrAdd(name) = value;
}

void CVelGame::SetReputation(int32_t value, bool clamp) {
    int32_t reputation = value * 10;
    if (clamp) reputation = reputation < 10 ? 10 : reputation > 200 ? 200 : reputation;
    m_nReputation = int16_t(reputation);
}

int CVelGame::SetPartyOrderSlot(int slot, int32_t id) {
    if (slot < 0 || slot >= kPortraitPlaces || m_aPartyIds[slot] != -1) return 0;
    m_aPartyIds[slot] = id;
    return 1;
}

void CVelGame::RebuildPartySlots() {
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    const bool session = network != nullptr && network->IsSessionActive();
    const bool host = session && network->IsHost();
    CMultiplayerSettings& settings = m_multiplayerSettings;
    int count = 0;
    for (int slot = 0; slot < kPortraitPlaces; ++slot) {
        const int32_t id = m_aPartyIds[slot];
        if (id == -1) continue;
        if (session && settings.GetCharacterStatus(slot) != 1) continue;
        // A stale id counts as an empty slot: stopping here would leave moved ids in two slots.
        CGameSprite* member = FindCreatureById(id);
        if (member == nullptr) continue;
        // count never passes slot, so slot's settings are read before position count is written.
        const int32_t owner = settings.m_characterOwners[slot];
        const bool taken = settings.GetCharacterStatus(slot) == 1;
        m_aPartyIds[count] = id;
        m_aPortraitIds[count] = id;
        if (host) {
            settings.StoreCharacterOwner(count, owner);
            settings.SetCharacterStatus(count, taken ? 11 : 12, true, false);
            settings.m_characterReady[count] = 1;
        }
        // A party member belongs to the game, not to the area it stands in.
        member->m_bGlobal = 1;
        member->m_partyStatistics.StartTimeInParty(m_worldTimer.m_gameTime);
        UpdatePortraitOnScreens(count, true);
        ++count;
    }
    for (int place = count; place < kPortraitPlaces; ++place) {
        m_aPartyIds[place] = -1;
        m_aPortraitIds[place] = -1;
        if (host) {
            settings.StoreCharacterOwner(place, 0);
            settings.SetCharacterStatus(place, 12, true, false);
            settings.m_characterReady[place] = 0;
        }
    }
    m_nCharacterCount = int16_t(count);
}
