/*
 * Keeps the mixer's settings: per-channel modes and volumes, the listener position, the master
 * gain, and the song and music values. Init sizes the channel table, the setters and getters work
 * on it, and Close empties it. No sound is produced here; the service calls are empty and both the
 * enabled and the music-ready flags stay false. The highest channel number guards access to the
 * table, so the two must change together.
 */
#include "media/sound_mixer.h"

#include <vector>

#include "core/options_store.h"

namespace {

// The base volume is a percentage applied when a volume is set, and m_nVolume holds the result of
// that scaling. The duck amount is a percentage taken off when the volume is read.
struct SChannel {
    int m_nBaseVolume = 100;
    int m_nVolume = 100;
    int m_nMode = 0;
    bool m_bDucked = false;
    int m_nDuckAmount = 0;
};

}  // namespace

// A highest channel of -1 means there are no channels, and a song of -1 means none is current.
struct CSoundMixer::SState {
    bool m_bEnabled = false;
    bool m_bMusicReady = false;
    bool m_bQuiet = false;
    int m_nSongCount = 0;
    int m_nCurrentSong = -1;
    int m_nLastSong = -1;
    int m_nMaxVoices = 0;
    int m_nHighestChannel = -1;
    int m_nSoundLimit = 0;
    int m_nMasterGain = 100;
    int m_nMusicVolume = 0;
    int m_listener[3] = {};
    std::vector<SChannel> m_channels;
};

CSoundMixer::CSoundMixer() : m_pState(std::make_unique<SState>()) {}

CSoundMixer::~CSoundMixer() { Close(); }

void CSoundMixer::Init(int maxVoices, int highestChannel) {
    SState& s = *m_pState;
    s.m_nMaxVoices = maxVoices;
    s.m_bQuiet = false;
    // Channels run from 0 to highestChannel inclusive, so 7 makes eight entries and a negative
    // number makes none. Earlier channel settings are replaced by defaults.
    s.m_channels.assign(size_t(highestChannel >= 0 ? highestChannel + 1 : 0), SChannel());
    s.m_nHighestChannel = highestChannel;
    s.m_bEnabled = false;
    if (GetOptionInt("Program Options", "Disable Sound", 0) != 0) return;
    // No audio device is opened yet: the mixer stays disabled and the music module unready.
}

void CSoundMixer::Close() {
    SState& s = *m_pState;
    s.m_channels.clear();
    // With -1 the range checks in the channel methods reject every number, so the emptied table is
    // not indexed.
    s.m_nHighestChannel = -1;
    s.m_bMusicReady = false;
    s.m_nSongCount = 0;
    s.m_bQuiet = true;
    s.m_bEnabled = false;
}

bool CSoundMixer::IsEnabled() const { return m_pState->m_bEnabled; }

void CSoundMixer::SetChannelMode(int channel, int mode) {
    SState& s = *m_pState;
    // Channel 0 is refused here, unlike in the volume setters, and so keeps mode 0.
    if (channel < 1 || channel > s.m_nHighestChannel) return;
    s.m_channels[size_t(channel)].m_nMode = (mode >= 0 && mode <= 3) ? mode : 0;
}

void CSoundMixer::SetChannelBaseVolume(int channel, int value) {
    SState& s = *m_pState;
    if (channel < 0 || channel > s.m_nHighestChannel) return;
    SChannel& c = s.m_channels[size_t(channel)];
    c.m_nDuckAmount = 0;
    // A value outside 0..100 leaves the base as it was, though the duck amount has been cleared. A
    // new base does not rescale the stored volume; it counts from the next SetChannelVolume.
    if (value >= 0 && value <= 100) c.m_nBaseVolume = value;
}

void CSoundMixer::SetChannelVolume(int channel, int value) {
    SState& s = *m_pState;
    if (channel < 0 || channel > s.m_nHighestChannel) return;
    SChannel& c = s.m_channels[size_t(channel)];
    value = value < 0 ? 0 : (value > 100 ? 100 : value);
    c.m_nDuckAmount = 0;
    // Setting 50 on a channel with base 80 stores 40.
    c.m_nVolume = value * c.m_nBaseVolume / 100;
}

int CSoundMixer::GetChannelMode(int channel) const {
    const SState& s = *m_pState;
    if (!s.m_bEnabled || channel < 0 || channel > s.m_nHighestChannel) return 0;
    return s.m_channels[size_t(channel)].m_nMode;
}

int CSoundMixer::GetChannelVolume(int channel, bool isDucker) {
    SState& s = *m_pState;
    if (channel < 0 || channel > s.m_nHighestChannel) return 0;
    SChannel& c = s.m_channels[size_t(channel)];
    // Not const because the amount is stored on the channel. A ducked channel with volume 40 reads
    // as 30, or as 40 when the caller is the ducker itself. The setters for volume and base volume
    // reset the amount to 0.
    if (c.m_bDucked) c.m_nDuckAmount = isDucker ? 0 : 25;
    return int((float(100 - c.m_nDuckAmount) / 100.0f) * float(c.m_nVolume));
}

int CSoundMixer::GetChannelBaseVolume(int channel) const {
    const SState& s = *m_pState;
    if (channel < 0 || channel > s.m_nHighestChannel) return 0;
    return s.m_channels[size_t(channel)].m_nBaseVolume;
}

int CSoundMixer::GetHighestChannel() const { return m_pState->m_nHighestChannel; }
int CSoundMixer::GetMaxVoices() const { return m_pState->m_nMaxVoices; }
void CSoundMixer::SetSoundLimit(int limit) { m_pState->m_nSoundLimit = limit; }

void CSoundMixer::SetListenerPosition(int x, int y, int z) {
    SState& s = *m_pState;
    s.m_listener[0] = x;
    s.m_listener[1] = y;
    s.m_listener[2] = z;
}

void CSoundMixer::GetListenerPosition(int& x, int& y, int& z) const {
    const SState& s = *m_pState;
    x = s.m_listener[0];
    y = s.m_listener[1];
    z = s.m_listener[2];
}

// Stored for GetMasterGain; the channel volumes are not scaled by it.
void CSoundMixer::SetMasterGain(int percent) { m_pState->m_nMasterGain = percent; }
int CSoundMixer::GetMasterGain() const { return m_pState->m_nMasterGain; }

// No voices play without a device.
void CSoundMixer::ServiceVoices() {}

bool CSoundMixer::LoadSongList(int count, CTextStringList* names) {
    SState& s = *m_pState;
    if (!s.m_bMusicReady) return false;
    s.m_nSongCount = count;
    return true;
}

// Songs need the music module, which is never ready without a device.
bool CSoundMixer::StartSong(int song, int mode, bool fromStart) { return false; }

void CSoundMixer::StopSong(bool atOnce) {
    SState& s = *m_pState;
    if (!s.m_bMusicReady || s.m_nCurrentSong < 0) return;
    // The stopped song is remembered before the current one is cleared. A call with no current
    // song returns earlier and leaves the remembered one alone.
    s.m_nLastSong = s.m_nCurrentSong;
    s.m_nCurrentSong = -1;
}

int CSoundMixer::GetCurrentSong() const { return m_pState->m_nCurrentSong; }

void CSoundMixer::SetMusicVolume(int percent) { m_pState->m_nMusicVolume = percent; }
int CSoundMixer::GetMusicVolume() const { return m_pState->m_nMusicVolume; }

// The streaming layer has nothing to refill while no song plays.
void CSoundMixer::ServiceMusic() {}
