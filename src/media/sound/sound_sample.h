#pragma once

#include <cstdint>
#include <memory>

#include "resources/names/resource_name.h"

class CResourceSound;

// A playable sound: a sound resource with its channel, priority, volume, range, looping and
// position, played through the sound mixer, which decides whether it gets a voice. It plays
// without position, or at a world position attenuated by the engine itself or, on channels that
// allow it with "Environmental Audio" on, by OpenAL as a 3-D source.
class CSoundSample {
public:
    // Bits of the flags word of a sound's properties record (resource type 5).
    static constexpr uint32_t kPropertyDuck = 1;
    static constexpr uint32_t kPropertyRange = 2;
    static constexpr uint32_t kPropertyVariationA = 4;
    static constexpr uint32_t kPropertyVolumeVariation = 8;
    static constexpr uint32_t kPropertyNever3D = 16;
    // Signature and version, radius, flags and the two variations.
    static constexpr int kPropertiesSize = 24;

    CSoundSample();
    // range 0 or less: the default range.
    CSoundSample(const CResourceName& name, int range, int channel, int looping, int priority);
    virtual ~CSoundSample();
    CSoundSample(const CSoundSample&) = delete;
    CSoundSample& operator=(const CSoundSample&) = delete;

    // A name without a registered sound resource leaves the sound without one (and nameless).
    void SetResource(const CResourceName& name);
    CResourceSound* GetResource() const;
    const CResourceName& GetResourceName() const;
    int GetDurationMs() const;

    // False when the mixer is off. Channels outside 0..20 become 20; a fire-and-forget sound may
    // not go to a queueing channel (it goes to 20 with priority 0, false).
    bool SetChannel(int channel, void* owner);
    void SetPriority(int fine);
    void SetRange(int range);
    void SetVolume(int volume);
    int GetVolume() const;
    bool SetLooping(int looping);
    bool IsLooping() const;
    // The sound plays on after the object is destroyed.
    bool SetFireAndForget(bool on);
    bool IsFireAndForget() const;
    void SetFrequency(int hz);
    void SetVariationA(int value);
    // The volume variation: each play draws the volume within +-value of the set volume.
    void SetVariationB(int value);
    void SetPosition(int x, int y, int z);

    int GetChannel() const;
    void* GetOwner() const;
    int GetPriority() const;
    int GetDistanceVolume() const;
    // The volume of the current play (the set volume varied).
    int GetPlayVolume() const;
    unsigned GetSource() const;
    unsigned GetBuffer() const;
    bool IsDucking() const;
    bool IsPositional() const;
    bool Is3D() const;
    int GetRange() const;
    void GetPosition(int& x, int& y, int& z) const;

    // restart plays a sound that is playing again from its start, past a channel queue.
    bool Play(bool restart);
    bool PlayAt(int x, int y, int z, bool restart);
    // Plays again as it was played last (at its position when it was positional).
    bool Replay();
    // Paused counts as not playing. Without keepDuck a sound that has stopped lets its request to
    // lower the other channels go.
    bool IsPlaying(bool keepDuck);
    bool Stop();

    // ---- for the mixer ----
    // Recomputes the gain of the source from the channel, volume and distance; a sound that falls
    // silent is stopped, a looping one without source restarts. 0 when the mixer is off.
    int UpdateGain();
    // Stops and deletes the source and buffer.
    void ReleaseSource();
    // Gives up the request to lower the other channels.
    void ReleaseDuck();
    // Hands source, buffer and duck request over to a voice that plays on without the sound.
    void HandOver(unsigned& source, unsigned& buffer, bool& ducking);
    // Takes the source of another sound of the same resource, which goes on without one.
    void TakeSourceFrom(CSoundSample& other);
    // Plays the head of a queueing channel: as the last play, without queueing again.
    bool PlayFromQueue();

private:
    struct SState;
    bool PlayOnChannel(bool restart, bool fromQueue);
    int Start(bool restart);
    void ReadProperties();
    void RequestDuck();
    bool CreateSource(int channelVolume);
    int StopSilently();
    std::unique_ptr<SState> m_pState;
};
