#include "game/vel_game.h"

#include "core/app/engine_mode.h"
#include "core/settings/options_store.h"
#include "core/types/text_string.h"
#include "creature/game_sprite.h"
#include "media/sound/sound_mixer.h"
#include "resources/text/text_table.h"
#include "rules/creature_stats.h"
#include "rules/rule_book.h"

CVelGame::CVelGame(CStringTable* strings) {
    m_options.m_bEnvironmentalAudio = GetOptionInt("Game Options", "Environmental Audio", 1);
    m_options.m_bHotkeysOnToolTips = GetOptionInt("Game Options", "Hotkeys On Tooltips", 1);
    m_nMaximumHP = GetOptionInt("Game Options", "Maximum HP", g_nEngineMode == 3 ? 0 : 1);
    m_pStringTable = strings;
    m_pRuleBook = std::make_unique<CRuleBook>(this);
    SetActiveRuleBook(m_pRuleBook.get());
}

CVelGame::~CVelGame() {
    if (GetActiveRuleBook() == m_pRuleBook.get()) SetActiveRuleBook(nullptr);
}

void CVelGame::ApplyVolumes(CSoundMixer& mixer, float factor) {
    const CGameOptions& o = m_options;
    auto scaled = [factor](int volume) { return int(float(volume) * factor); };
    mixer.SetMusicVolume(scaled(o.m_nVolumeMusic));
    for (int c : {0, 7, 8, 9, 10, 11, 12, 13}) mixer.SetChannelVolume(c, scaled(o.m_nVolumeVoices));
    for (int c : {2, 3, 4, 5, 14, 15, 18, 19, 20}) mixer.SetChannelVolume(c, scaled(o.m_nVolumeSFX));
    mixer.SetChannelVolume(6, int(float(o.m_nVolumeSFX) * 0.75f * factor));
    for (int c : {1, 16, 17}) mixer.SetChannelVolume(c, scaled(o.m_nVolumeAmbients));
    mixer.ServiceVoices();
}

void CVelGame::WriteOptions() {
    CTextString value;
    value.Format("%d", m_options.m_bEnvironmentalAudio);
    SetOption("Game Options", "Environmental Audio", value.c_str());
    value.Format("%d", m_options.m_bHotkeysOnToolTips);
    SetOption("Game Options", "Hotkeys On Tooltips", value.c_str());
    value.Format("%d", m_options.m_bUseDoubleSizeCursors);
    SetOption("Graphics", "Use Double Size Cursors", value.c_str());
}

int CVelGame::GetPortraitSlotOfId(int32_t id) const {
    if (id == -1) return -1;
    for (int place = 0; place < m_nPartySize && place < kPortraitPlaces; ++place)
        if (m_partyIds[place] == id) return place;
    return -1;
}

int CVelGame::IsEnvironmentalChannel(int channel) const {
    return (channel >= 2 && channel <= 5) || (channel >= 7 && channel <= 15) || (channel >= 18 && channel <= 20);
}

// ---- the party as the scripts' object functions read it ----

namespace {

bool IsLiving(const CGameSprite& creature) { return (creature.GetActiveStats().m_dwStateFlags & CGameSprite::kStateDead) == 0; }

bool IsFighterType(const CGameSprite& creature) {
    const int c = creature.m_objectSpecifier.GetClass();
    return c == 2 || c == 6 || c == 12;
}

}  // namespace

int32_t CVelGame::GetCharacterIdBySlot(int slot) const {
    return slot >= 0 && slot < kPortraitPlaces ? m_aPartyIds[slot] : -1;
}

int32_t CVelGame::GetCharacterListId(int index) const {
    return index >= 0 && index < m_nPartySize && index < kPortraitPlaces ? m_partyIds[index] : -1;
}

int32_t CVelGame::GetLeaderId() {
    if (g_nEngineMode != 2) return m_aPartyIds[0];
    if (const CGameSprite* leader = FindCreatureById(m_nStoredLeaderId); leader && IsLiving(*leader))
        return m_nStoredLeaderId;
    for (int32_t id : m_aPartyIds) {
        const CGameSprite* member = FindCreatureById(id);
        if (!member || !IsLiving(*member)) continue;
        m_nStoredLeaderId = id;
        return id;
    }
    return -1;
}

int32_t CVelGame::PickPartyMember(int criterion) const {
    if (criterion < 1 || criterion > 7) return -1;
    int32_t best = 0;
    switch (criterion) {
    case 1: case 4: best = 0x7FFF; break;
    case 6: best = -20; break;
    case 7: best = 20; break;
    default: break;
    }
    int kept = -1;
    bool keptFighter = false;
    for (int i = 0; i < m_nPartySize && i < kPortraitPlaces; ++i) {
        const CGameSprite* member = FindCreatureById(GetCharacterListId(i));
        if (!member || !IsLiving(*member)) continue;
        const CCreatureStats& stats = member->GetActiveStats();
        const int32_t level = stats.m_nLevel1;
        const int32_t damage = int32_t(stats.m_nMaxHitPoints) - member->GetStoredHitPoints();
        const int32_t armor = stats.m_nArmorClass[0];
        const bool fighter = IsFighterType(*member);
        bool take = false;
        int32_t value = 0;
        switch (criterion) {
        case 1:
            value = level;
            take = level < best || (kept >= 0 && level == best && !fighter && keptFighter);
            break;
        case 2:
            value = level;
            take = level > best || (kept >= 0 && level == best && fighter && !keptFighter);
            break;
        case 3: value = damage; take = damage > best; break;
        case 4: value = damage; take = damage < best; break;
        case 5:
            value = level;
            if (member->m_objectSpecifier.m_gender != 1) break;
            take = keptFighter ? fighter && level > best : fighter || level > best;
            break;
        case 6: value = armor; take = armor > best; break;
        case 7: value = armor; take = armor < best; break;
        }
        if (!take) continue;
        kept = i;
        best = value;
        keptFighter = fighter;
    }
    return kept >= 0 ? GetCharacterListId(kept) : -1;
}
