#pragma once

#include <AL/alc.h>

#include <memory>
#include <string>
#include <vector>

class CSoundSample;
class CTextStringList;

// The engine's one sound mixer: it owns the OpenAL device and context, numbered channels with
// volume, mode and ducking, the voices (sounds that hold a source) with their limit and
// priorities, the listener, the active owner whose sounds may play, and the music controls that
// drive the music module. The application owns it.
//
// Without a device (none present, or "Disable Sound" set) it stays disabled: every sound operation
// does nothing and the program runs silently.
class CSoundMixer {
public:
    // Channel modes.
    static constexpr int kModeFree = 0;
    static constexpr int kModeQueue = 1;   // one sound at a time, the others wait in order
    static constexpr int kModeSkip = 2;    // a new sound is skipped while the channel plays
    static constexpr int kModeStop = 3;    // a new sound stops the channel's others
    // What FindVoiceFor found.
    static constexpr int kNoVoice = 0;
    static constexpr int kOwnVoice = 1;
    static constexpr int kCoveredVoice = 2;  // another sound of the same resource holds the voice

    CSoundMixer();
    ~CSoundMixer();
    CSoundMixer(const CSoundMixer&) = delete;
    CSoundMixer& operator=(const CSoundMixer&) = delete;

    // The mixer every sound plays through: the one made last and not yet destroyed.
    static CSoundMixer* Get();

    // Opens the device Init plays through and names the attributes of its context (null: the
    // defaults). Null restores the system's default device; tests render through one of their own.
    using DeviceOpener = ALCdevice* (*)(const ALCint** attributes);
    static void SetDeviceOpener(DeviceOpener opener);

    // Channels 0..highestChannel at their defaults, then the device, the music module and the
    // listener. With the music ready, the application loads its song list and channel table.
    void Init(int maxVoices, int highestChannel);
    bool LoadSongList(int count, CTextStringList* names);
    void Close();
    bool IsEnabled() const;
    bool IsMusicReady() const;

    // Only channels 1..highest take a mode; a mode outside 0..3 becomes 0.
    void SetChannelMode(int channel, int mode);
    // Stored when 0..100.
    void SetChannelBaseVolume(int channel, int value);
    // Clamped to 0..100, scaled by the base volume; the channel's voices follow.
    void SetChannelVolume(int channel, int value);
    int GetChannelMode(int channel) const;
    // The volume a sound of the channel plays at: lowered while the channel is ducked, unless the
    // sound itself asked for the ducking.
    int GetChannelVolume(int channel, bool isDucker);
    int GetChannelBaseVolume(int channel) const;
    bool IsChannelDucked(int channel) const;
    int GetHighestChannel() const;
    int GetMaxVoices() const;
    void SetSoundLimit(int limit);
    int GetSoundLimit() const;

    // The OpenAL listener goes to (x, y, -200); every gain follows.
    void SetListenerPosition(int x, int y, int z);
    void GetListenerPosition(int& x, int& y, int& z) const;
    void SetMasterGain(int percent);
    int GetMasterGain() const;
    // While an owner is active only sounds without owner or with that owner hold voices.
    void SetActiveOwner(void* owner);
    void* GetActiveOwner() const;

    // ---- voices, for the sounds ----
    // Makes room for a sound of this priority: false when the voices are all taken by sounds of
    // at least its priority.
    bool AllocateVoice(int priority);
    void AddPlayingVoice(CSoundSample* sound);
    int FindVoiceFor(CSoundSample* sound);
    bool ChannelBusy(int channel);
    void StopChannel(int channel);
    // Appends to the channel's queue; true when another sound was waiting there already.
    bool QueueSound(CSoundSample* sound);
    void ServiceQueues();
    void AddLooping(CSoundSample* sound);
    void RemoveLooping(CSoundSample* sound);
    bool IsLooping(CSoundSample* sound) const;
    bool IsSuspended(CSoundSample* sound) const;
    void RemoveSuspended(CSoundSample* sound);
    // The sound's voice plays on without it and frees its source when it ends.
    void OrphanVoice(CSoundSample* sound);
    // A sound object goes away: out of every list and queue; its voice is orphaned when it is
    // fire-and-forget, else destroyed.
    void ForgetSound(CSoundSample* sound);
    void Duck(bool on);
    int GetDuckCount() const;

    // Drops finished voices and those of other owners, keeps the limit, recomputes the looping
    // sounds and resumes suspended ones while voices are free.
    void ServiceVoices();
    void RefreshGains();
    bool StopAllSounds();
    // Per frame: channels no longer ducked come back up.
    void UpdateDucking();
    bool SetEnvironmentByName(const char* name);
    int GetPlayingVoiceCount() const;
    // The voices in order of start: the sound resource each plays and its channel.
    struct SVoiceRecord {
        std::string m_name;
        int m_nChannel = -1;
    };
    std::vector<SVoiceRecord> GetVoiceRecords() const;
    int GetSuspendedCount() const;
    int GetLoopingCount() const;

    // ---- music: nothing happens while the music module is not ready ----
    // mode: 1 at once, 2 at the end of the current segment, 3 a fade of 1.5 s, 4 and 6 of 15 s,
    // 5 of 200 ms, 7 of 10 ms. Song -1 stops the music.
    bool StartSong(int song, int mode, bool fromStart);
    void StopSong(bool atOnce);
    int GetCurrentSong() const;
    int GetLastSong() const;
    // The transition (StartSong's mode) of the last change of song that took place; 0 before any.
    int GetLastTransition() const;
    // Where a song stopped last: false when nothing is remembered.
    bool GetSongPosition(int song, int& segment, int& position) const;
    void SetMusicVolume(int percent);
    int GetMusicVolume() const;
    // Lowers the music to 35 % (on) or restores it (off).
    void DimMusic(bool on);
    bool IsMusicDimmed() const;
    void ServiceMusic();

private:
    struct SState;
    std::unique_ptr<SState> m_pState;
};
