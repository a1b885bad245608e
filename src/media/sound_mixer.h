#pragma once

#include <memory>

class CTextStringList;

// The engine's one sound mixer: numbered channels with volume and mode, the master gain, the
// listener and the music controls. The application owns it.
//
// Only the channel set and the controls' state exist so far: no audio device is opened, so the
// mixer stays disabled, every sound operation does nothing and the program runs silently, as it
// does on a machine without sound.
class CSoundMixer {
public:
    CSoundMixer();
    ~CSoundMixer();
    CSoundMixer(const CSoundMixer&) = delete;
    CSoundMixer& operator=(const CSoundMixer&) = delete;

    // Channel records 0..highestChannel at their defaults; then the device (none yet).
    void Init(int maxVoices, int highestChannel);
    void Close();
    bool IsEnabled() const;

    // Only channels 1..highest take a mode; a mode outside 0..3 becomes 0.
    void SetChannelMode(int channel, int mode);
    // Stored when 0..100.
    void SetChannelBaseVolume(int channel, int value);
    // Clamped to 0..100, scaled by the base volume.
    void SetChannelVolume(int channel, int value);
    int GetChannelMode(int channel) const;
    int GetChannelVolume(int channel, bool isDucker);
    int GetChannelBaseVolume(int channel) const;
    int GetHighestChannel() const;
    int GetMaxVoices() const;
    void SetSoundLimit(int limit);

    void SetListenerPosition(int x, int y, int z);
    void GetListenerPosition(int& x, int& y, int& z) const;
    void SetMasterGain(int percent);
    int GetMasterGain() const;
    void ServiceVoices();

    // Music: nothing happens while the music module is not ready.
    bool LoadSongList(int count, CTextStringList* names);
    bool StartSong(int song, int mode, bool fromStart);
    void StopSong(bool atOnce);
    int GetCurrentSong() const;
    void SetMusicVolume(int percent);
    int GetMusicVolume() const;
    void ServiceMusic();

private:
    struct SState;
    std::unique_ptr<SState> m_pState;
};
