#include "game/vel_game.h"

#include "core/app/engine_mode.h"
#include "core/settings/options_store.h"
#include "core/types/text_string.h"
#include "media/sound/sound_mixer.h"
#include "resources/text/text_table.h"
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
