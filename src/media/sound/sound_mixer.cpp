/*
 * Plays sounds over OpenAL with a limited number of voices and steers the music module beside
 * them. AllocateVoice makes room, AddPlayingVoice then ties a sound to a voice, and the service
 * methods later drop, suspend or resume what has ended or may not play. They have to be called
 * repeatedly, because nothing here advances by itself. The state is shared through SState, and
 * calls into sounds can lead back into the mixer, so loops work on copies, ids or fresh scans
 * while flags stop re-entry. Init has to succeed before sounds are granted voices, and Close
 * releases the sources before the context and device go.
 */
#include "media/sound/sound_mixer.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/app/hollin.h"
#include "core/settings/options_store.h"
#include "core/types/text_string_list.h"
#include "media/sound/music.h"
#include "media/sound/sound_sample.h"
#include "media/sound/stream_voice.h"

namespace {

// Percent taken off a channel's volume, whereas kDimPercent is the share that dimmed music keeps:
// 25 here leaves 75 percent, 35 there leaves 35.
constexpr int kDuckAmount = 25;
constexpr int kDimPercent = 35;
constexpr int kListenerHeight = -200;

struct SChannel {
    std::vector<CSoundSample*> queue;  // mode 1: the head plays, the others wait
    int baseVolume = 100;
    // Already scaled by baseVolume. SetChannelVolume computes it, so a new base volume counts only
    // from the next such call.
    int volume = 100;
    int mode = 0;
    bool ducked = false;
    // Percent currently taken off. It outlasts the ducked flag and is counted down by
    // UpdateDucking, which makes the volume return gradually.
    int duckAmount = 0;
};

// Where a song was when it last gave way. Both segment and position are -1 if no segment was
// playing at that moment; StartSong reads that as the beginning.
struct SSongPosition {
    int song = 0;
    int segment = 0;
    int position = 0;
};

CSoundMixer* g_pMixer = nullptr;

bool DecodeEveryStream(char*) { return true; }
void DiscardText(const char*) {}

template <typename T>
bool Contains(const std::vector<T*>& list, const T* item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

template <typename T>
void Remove(std::vector<T*>& list, const T* item) {
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

// A sound that holds an OpenAL source. Once its sound object is gone (fire-and-forget), the voice
// plays on with the copies it keeps and frees the source and buffer itself.
class CMixerVoice {
public:
    CMixerVoice(CSoundMixer& mixer, uint64_t id) : m_mixer(mixer), m_nId(id) {}
    // While the sound object is attached it owns the source, so it is asked to release it, and its
    // ducking too. An orphaned voice cleans up by itself, and its OpenAL calls are skipped when no
    // context is current.
    virtual ~CMixerVoice() {
        if (m_pSound) {
            m_pSound->ReleaseSource();
            m_pSound->ReleaseDuck();
            return;
        }
        if (alcGetCurrentContext()) {
            if (m_source) {
                alSourceStop(m_source);
                // The buffer has to be detached first, since OpenAL refuses to delete a buffer
                // that a source still uses.
                alSourcei(m_source, AL_BUFFER, 0);
                alDeleteSources(1, &m_source);
            }
            if (m_buffer) alDeleteBuffers(1, &m_buffer);
        }
        // Gives back the ducking taken over from the sound in OrphanVoice; without this the duck
        // count would never return to zero and the channels would stay lowered.
        if (m_bDucks) m_mixer.Duck(false);
    }
    CMixerVoice(const CMixerVoice&) = delete;
    CMixerVoice& operator=(const CMixerVoice&) = delete;

    // Copies what the voice must still know once the sound is gone. While the sound is attached,
    // the getters below ask it directly, so later changes to its channel or priority count at
    // once.
    void Attach(CSoundSample* sound) {
        m_pSound = sound;
        m_nChannel = sound->GetChannel();
        m_nPriority = sound->GetPriority();
        m_source = sound->GetSource();
        m_bLooping = sound->IsLooping();
        m_name = sound->GetResourceName().GetText().c_str();
    }
    int GetChannel() const { return m_pSound ? m_pSound->GetChannel() : m_nChannel; }
    int GetPriority() const { return m_pSound ? m_pSound->GetPriority() : m_nPriority; }
    bool IsLooping() const { return m_pSound ? m_pSound->IsLooping() : m_bLooping; }
    bool IsPlaying() const {
        if (m_pSound) return m_pSound->IsPlaying(true);
        ALint state = 0;
        if (m_source && alcGetCurrentContext()) alGetSourcei(m_source, AL_SOURCE_STATE, &state);
        // A paused source counts as playing, so that a pause does not cost the voice its place.
        // Without a source or a current context the state stays 0 and the voice counts as
        // finished.
        return state == AL_PLAYING || state == AL_PAUSED;
    }

    CSoundMixer& m_mixer;
    uint64_t m_nId;
    CSoundSample* m_pSound = nullptr;
    ALuint m_source = 0;
    ALuint m_buffer = 0;
    int m_nChannel = -1;
    int m_nPriority = INT_MAX;
    bool m_bDucks = false;
    bool m_bLooping = false;
    // Kept past the sound object, so an orphaned voice still says what it plays.
    std::string m_name;
};

}  // namespace

struct CSoundMixer::SState {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    bool enabled = false;
    bool musicReady = false;
    // Set during RefreshGains and after Close. It keeps Duck and RefreshGains from recomputing
    // gains and ServiceVoices from dropping voices while either is at work.
    bool quiet = false;
    bool inService = false;
    bool inAllocate = false;
    bool inStopAll = false;
    bool inQueues = false;
    int songCount = 0;
    int currentSong = -1;
    int lastSong = -1;
    // The transition of the last change of song that took place.
    int lastTransition = 0;
    // Zero means not dimmed; otherwise the full volume to restore when the dimming ends.
    int dimmedMusicVolume = 0;
    int musicPercent = 100;
    void* activeOwner = nullptr;
    int duckCount = 0;
    int maxVoices = 0;
    int highestChannel = -1;
    int soundLimit = 0;
    int masterGain = 100;
    std::vector<std::unique_ptr<CMixerVoice>> voices;  // in order of start
    // Counts up and is not reset by Init, so the id of a destroyed voice finds nothing instead of
    // a newer voice that happens to lie at the same address.
    uint64_t nextVoiceId = 1;
    // Looping sounds that lost their voice to the limit, a higher priority or another owner.
    // ServiceVoices replays them when there is room.
    std::vector<CSoundSample*> suspended;
    std::vector<CSoundSample*> looping;
    std::vector<SChannel> channels;
    int listener[3] = {};
    std::vector<SSongPosition> songPositions;

    CMixerVoice* FindVoice(uint64_t id) const {
        for (const auto& v : voices)
            if (v->m_nId == id) return v.get();
        return nullptr;
    }
    // A snapshot for loops that call into sounds: such a call may add or destroy voices, which
    // would break an iteration over the list itself. Each id is looked up again with FindVoice
    // before use.
    std::vector<uint64_t> VoiceIds() const {
        std::vector<uint64_t> ids;
        for (const auto& v : voices) ids.push_back(v->m_nId);
        return ids;
    }
    // Off the list first, then destroyed: the destructor may call back into the mixer.
    void DestroyVoice(CMixerVoice* voice) {
        auto it = std::find_if(voices.begin(), voices.end(), [voice](const auto& p) { return p.get() == voice; });
        if (it == voices.end()) return;
        std::unique_ptr<CMixerVoice> taken = std::move(*it);
        voices.erase(it);
        taken.reset();
    }
    void Suspend(CSoundSample* sound) {
        if (sound && !Contains(suspended, sound)) suspended.push_back(sound);
    }
    // Ownerless sounds and orphaned voices are never foreign, so they play on whichever owner is
    // active. With no active owner nothing is foreign.
    bool Foreign(const CMixerVoice& v) const {
        return activeOwner && v.m_pSound && v.m_pSound->GetOwner() && v.m_pSound->GetOwner() != activeOwner;
    }
    bool MayPlay(const CSoundSample* sound) const {
        return !activeOwner || !sound->GetOwner() || sound->GetOwner() == activeOwner;
    }
    // Removes finished voices and voices of other owners (their looping sounds wait suspended).
    void DropFinishedAndForeign() {
        // Searches again from the start after each removal, because destroying a voice calls into
        // its sound and may change the list.
        for (;;) {
            CMixerVoice* drop = nullptr;
            for (const auto& v : voices) {
                if (!v->IsPlaying() || Foreign(*v)) {
                    drop = v.get();
                    break;
                }
            }
            if (!drop) return;
            // Only a looping sound that was still playing waits for its return; one that had
            // already ended is simply dropped.
            if (drop->IsPlaying() && drop->m_pSound && drop->m_pSound->IsLooping()) Suspend(drop->m_pSound);
            DestroyVoice(drop);
        }
    }
};

CSoundMixer::CSoundMixer() : m_pState(std::make_unique<SState>()) { g_pMixer = this; }

CSoundMixer::~CSoundMixer() {
    Close();
    // A mixer made later has put itself here, and the end of an older one must not unregister it.
    if (g_pMixer == this) g_pMixer = nullptr;
}

CSoundMixer* CSoundMixer::Get() { return g_pMixer; }

namespace {
CSoundMixer::DeviceOpener g_deviceOpener = nullptr;
}

void CSoundMixer::SetDeviceOpener(DeviceOpener opener) { g_deviceOpener = opener; }

void CSoundMixer::Init(int maxVoices, int highestChannel) {
    SState& s = *m_pState;
    s.highestChannel = -1;
    s.maxVoices = maxVoices;
    s.quiet = s.inService = s.inAllocate = s.inStopAll = s.inQueues = false;
    s.activeOwner = nullptr;
    // The table needs one entry more than the highest number, since channel 0 exists too: a
    // highest channel of 20 gives 21 entries, and -1 gives none. It is built before the sound
    // option is checked, so channel settings work even when the mixer stays disabled.
    s.channels.assign(size_t(highestChannel >= 0 ? highestChannel + 1 : 0), SChannel());
    s.highestChannel = highestChannel;
    s.enabled = false;
    if (GetOptionInt("Program Options", "Disable Sound", 0) != 0) return;
    // A device left open by an earlier Init is kept and used again.
    if (!s.device) {
        const ALCint* attributes = nullptr;
        s.device = g_deviceOpener ? g_deviceOpener(&attributes) : alcOpenDevice(nullptr);
        if (s.device) {
            s.context = alcCreateContext(s.device, attributes);
            if (s.context) alcMakeContextCurrent(s.context);
        }
    }
    // A device without a context is of no use, so it is closed again and the mixer stays disabled.
    if (!s.device || !s.context) {
        if (s.device) alcCloseDevice(s.device);
        s.device = nullptr;
        return;
    }
    s.enabled = true;
    // Started again over an open device: the music starts afresh too.
    if (s.musicReady) {
        MusicShutdown();
        StreamShutdown();
    }
    s.musicReady = false;
    if (StreamInit(4, 32768, 22050) == kStreamOk && MusicInit(DecodeEveryStream) == kMusicOk) {
        MusicSetLogHook(DiscardText);
        StreamSetTraceHook(DiscardText);
        s.musicReady = true;
    }
    // Comes after musicReady is set, because the mixer's own LoadSongList refuses to work before
    // that.
    if (s.musicReady && g_pHollin) g_pHollin->LoadSongList();

    const ALfloat orientation[6] = {0.0f, 0.0f, -1.0f, 0.0f, 1.0f, 0.0f};
    alListener3f(AL_POSITION, 0.0f, 0.0f, 0.0f);
    alListener3f(AL_VELOCITY, 0.0f, 0.0f, 0.0f);
    alListenerfv(AL_ORIENTATION, orientation);
    alListenerf(AL_GAIN, float(s.masterGain) / 100.0f);
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
}

bool CSoundMixer::LoadSongList(int count, CTextStringList* names) {
    SState& s = *m_pState;
    if (!s.musicReady) return false;
    MusicSetFolder("install:/music/", "acm");
    std::vector<CTextString> texts;
    if (names)
        for (auto p = names->GetHeadPosition(); p && int(texts.size()) < count;)
            texts.push_back(names->GetNext(p));
    std::vector<const char*> pointers;
    // Collected only when texts is complete: a growing vector moves its strings, which could leave
    // earlier pointers dangling. texts must also outlive the call that reads them.
    for (const CTextString& t : texts) pointers.push_back(t.c_str());
    MusicLoadPlaylists(pointers.data(), int(pointers.size()));
    s.songCount = count;
    return true;
}

void CSoundMixer::Close() {
    SState& s = *m_pState;
    s.channels.clear();
    s.highestChannel = -1;
    if (s.musicReady) {
        MusicShutdown();
        StreamShutdown();
    }
    s.musicReady = false;
    s.songCount = 0;
    if (!s.inService && !s.quiet) {
        // Set before the voices go, so that a voice giving back its ducking does not recompute the
        // gains of sounds that are being shut down.
        s.quiet = true;
        while (!s.voices.empty()) s.DestroyVoice(s.voices.front().get());
        for (CSoundSample* sound : s.suspended) sound->ReleaseSource();
        for (CSoundSample* sound : s.looping) sound->ReleaseSource();
        s.suspended.clear();
        s.looping.clear();
    }
    s.quiet = true;
    s.enabled = false;
    // Sources and buffers belong to the context, so it goes only after the voices have released
    // theirs. It is made non-current first, as a current context must not be destroyed, and the
    // device closes last.
    if (s.context) {
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(s.context);
        s.context = nullptr;
    }
    if (s.device) {
        alcCloseDevice(s.device);
        s.device = nullptr;
    }
}

bool CSoundMixer::IsEnabled() const { return m_pState->enabled; }
bool CSoundMixer::IsMusicReady() const { return m_pState->musicReady; }

void CSoundMixer::SetChannelMode(int channel, int mode) {
    SState& s = *m_pState;
    if (channel < 1 || channel > s.highestChannel) return;
    s.channels[size_t(channel)].mode = (mode >= 0 && mode <= 3) ? mode : 0;
}

void CSoundMixer::SetChannelBaseVolume(int channel, int value) {
    SState& s = *m_pState;
    if (channel < 0 || channel > s.highestChannel) return;
    SChannel& c = s.channels[size_t(channel)];
    c.duckAmount = 0;
    if (value >= 0 && value <= 100) c.baseVolume = value;
}

// The value is a percentage of the base volume: 50 on a base of 80 stores 40. Any remaining
// ducking amount is cleared, and the attached sounds of the channel recompute their gain; orphaned
// voices keep theirs.
void CSoundMixer::SetChannelVolume(int channel, int value) {
    SState& s = *m_pState;
    if (channel < 0 || channel > s.highestChannel) return;
    SChannel& c = s.channels[size_t(channel)];
    value = std::clamp(value, 0, 100);
    c.duckAmount = 0;
    c.volume = value * c.baseVolume / 100;
    for (uint64_t id : s.VoiceIds()) {
        CMixerVoice* v = s.FindVoice(id);
        if (v && v->m_pSound && v->GetChannel() == channel) v->m_pSound->UpdateGain();
    }
}

int CSoundMixer::GetChannelMode(int channel) const {
    const SState& s = *m_pState;
    if (!s.enabled || channel < 0 || channel > s.highestChannel) return 0;
    return s.channels[size_t(channel)].mode;
}

// Not a plain getter: on a ducked channel it also sets the amount. A channel at volume 80 gives 60
// to an ordinary sound (75 percent of 80) and 80 to the sound that ducks. Once the ducking is
// over, whatever amount is left still counts until UpdateDucking has worn it down.
int CSoundMixer::GetChannelVolume(int channel, bool isDucker) {
    SState& s = *m_pState;
    if (channel < 0 || channel > s.highestChannel) return 0;
    SChannel& c = s.channels[size_t(channel)];
    if (c.ducked) c.duckAmount = isDucker ? 0 : kDuckAmount;
    return int((float(100 - c.duckAmount) / 100.0f) * float(c.volume));
}

int CSoundMixer::GetChannelBaseVolume(int channel) const {
    const SState& s = *m_pState;
    if (channel < 0 || channel > s.highestChannel) return 0;
    return s.channels[size_t(channel)].baseVolume;
}

bool CSoundMixer::IsChannelDucked(int channel) const {
    const SState& s = *m_pState;
    return channel >= 0 && channel <= s.highestChannel && s.channels[size_t(channel)].ducked;
}

int CSoundMixer::GetHighestChannel() const { return m_pState->highestChannel; }
int CSoundMixer::GetMaxVoices() const { return m_pState->maxVoices; }
void CSoundMixer::SetSoundLimit(int limit) { m_pState->soundLimit = limit; }
int CSoundMixer::GetSoundLimit() const { return m_pState->soundLimit; }

void CSoundMixer::SetListenerPosition(int x, int y, int z) {
    SState& s = *m_pState;
    s.listener[0] = x;
    s.listener[1] = y;
    s.listener[2] = z;
    if (!s.enabled) return;
    // The z passed in is only kept for GetListenerPosition; OpenAL gets the fixed height.
    alListener3f(AL_POSITION, float(x), float(y), float(kListenerHeight));
    RefreshGains();
}

void CSoundMixer::GetListenerPosition(int& x, int& y, int& z) const {
    const SState& s = *m_pState;
    x = s.listener[0];
    y = s.listener[1];
    z = s.listener[2];
}

void CSoundMixer::SetMasterGain(int percent) {
    SState& s = *m_pState;
    // Kept even while disabled; Init applies it when the device opens.
    s.masterGain = percent;
    if (s.enabled) alListenerf(AL_GAIN, float(percent) / 100.0f);
}

int CSoundMixer::GetMasterGain() const { return m_pState->masterGain; }

void CSoundMixer::SetActiveOwner(void* owner) {
    m_pState->activeOwner = owner;
    // Applies the change at once: voices of other owners go, and suspended sounds that may now
    // play get the free places.
    ServiceVoices();
}

void* CSoundMixer::GetActiveOwner() const { return m_pState->activeOwner; }

// Only makes room; the voice itself appears with AddPlayingVoice. With a limit of 3 and voices of
// priority 5, 3 and 3, a sound of priority 4 displaces the first 3, while one of priority 3 is
// refused, since equal priority does not displace. Below the limit no voice is displaced, whatever
// the priorities. A nested call is refused.
bool CSoundMixer::AllocateVoice(int priority) {
    SState& s = *m_pState;
    if (!s.enabled || s.inAllocate) return false;
    s.inAllocate = true;
    s.DropFinishedAndForeign();
    // The first of the voices with the lowest priority below the new sound's gives way.
    CMixerVoice* victim = nullptr;
    int lowest = priority;
    for (const auto& v : s.voices) {
        if (v->GetPriority() < lowest) {
            lowest = v->GetPriority();
            victim = v.get();
        }
    }
    bool granted = true;
    if (int(s.voices.size()) >= s.maxVoices) {
        if (!victim) {
            granted = false;
        } else {
            // A looping sound that is displaced waits to be resumed; any other is lost for good.
            if (victim->m_pSound && victim->m_pSound->IsLooping()) s.Suspend(victim->m_pSound);
            s.DestroyVoice(victim);
        }
    }
    s.inAllocate = false;
    return granted;
}

void CSoundMixer::AddPlayingVoice(CSoundSample* sound) {
    SState& s = *m_pState;
    if (!sound) return;
    auto voice = std::make_unique<CMixerVoice>(*this, s.nextVoiceId++);
    voice->Attach(sound);
    s.voices.push_back(std::move(voice));
}

// The sound's own voice is looked for first, on any channel. The sharing of a voice by name
// applies only to channels 16 and 17 and only to sounds with a resource name set.
int CSoundMixer::FindVoiceFor(CSoundSample* sound) {
    SState& s = *m_pState;
    for (const auto& v : s.voices)
        if (v->m_pSound == sound) return kOwnVoice;
    for (const auto& v : s.voices) {
        CSoundSample* other = v->m_pSound;
        const int channel = v->GetChannel();
        if (!other || other == sound || (channel != 16 && channel != 17)) continue;
        if (!sound->GetResourceName().IsSet() || !(other->GetResourceName() == sound->GetResourceName())) continue;
        // One ambient of a name plays at a time; the nearest sound of that name holds the voice.
        if (other->GetDistanceVolume() < sound->GetDistanceVolume()) {
            sound->TakeSourceFrom(*other);
            v->Attach(sound);
            sound->UpdateGain();
            return kOwnVoice;
        }
        return kCoveredVoice;
    }
    return kNoVoice;
}

bool CSoundMixer::ChannelBusy(int channel) {
    for (const auto& v : m_pState->voices)
        if (v->GetChannel() == channel && v->IsPlaying()) return true;
    return false;
}

// Orphaned voices of the channel are stopped too, as they remember their channel. Each round scans
// anew, because destroying a voice changes the list.
void CSoundMixer::StopChannel(int channel) {
    SState& s = *m_pState;
    for (;;) {
        CMixerVoice* found = nullptr;
        for (const auto& v : s.voices)
            if (v->GetChannel() == channel) found = v.get();
        if (!found) return;
        s.DestroyVoice(found);
    }
}

// False means either that the sound is now the head or that the channel is out of range. A head
// has to be started before the next ServiceQueues, which takes a silent head for a finished one
// and removes it.
bool CSoundMixer::QueueSound(CSoundSample* sound) {
    SState& s = *m_pState;
    const int channel = sound->GetChannel();
    if (channel < 0 || channel > s.highestChannel) return false;
    std::vector<CSoundSample*>& queue = s.channels[size_t(channel)].queue;
    const bool waiting = !queue.empty();
    queue.push_back(sound);
    return waiting;
}

// Moves each queue on by at most one sound per call: with A, B and C queued and A finished, A is
// removed, B starts and C waits. The flag ignores a nested call that starting a sound might cause.
void CSoundMixer::ServiceQueues() {
    SState& s = *m_pState;
    if (s.inQueues) return;
    s.inQueues = true;
    for (size_t c = 0; c < s.channels.size(); ++c) {
        if (s.channels[c].mode != kModeQueue || s.channels[c].queue.empty()) continue;
        CSoundSample* head = s.channels[c].queue.front();
        if (head->IsPlaying(true)) continue;
        s.channels[c].queue.erase(s.channels[c].queue.begin());
        if (!s.channels[c].queue.empty()) s.channels[c].queue.front()->PlayFromQueue();
    }
    s.inQueues = false;
}

void CSoundMixer::AddLooping(CSoundSample* sound) {
    SState& s = *m_pState;
    if (sound && !Contains(s.looping, sound)) s.looping.push_back(sound);
}

void CSoundMixer::RemoveLooping(CSoundSample* sound) { Remove(m_pState->looping, sound); }
bool CSoundMixer::IsLooping(CSoundSample* sound) const { return Contains(m_pState->looping, sound); }
bool CSoundMixer::IsSuspended(CSoundSample* sound) const { return Contains(m_pState->suspended, sound); }
void CSoundMixer::RemoveSuspended(CSoundSample* sound) { Remove(m_pState->suspended, sound); }

// Ownership of source, buffer and ducking passes from the sound to the voice. Clearing m_pSound is
// what switches the voice to its own copies and makes its destructor free them. It is marked as
// not looping, so it counts as a sound that ends. If the sound has no voice, nothing is handed
// over.
void CSoundMixer::OrphanVoice(CSoundSample* sound) {
    for (const auto& v : m_pState->voices) {
        if (v->m_pSound != sound) continue;
        unsigned source = 0, buffer = 0;
        bool ducks = false;
        sound->HandOver(source, buffer, ducks);
        v->m_source = source;
        v->m_buffer = buffer;
        v->m_bDucks = ducks;
        v->m_bLooping = false;
        v->m_pSound = nullptr;
        return;
    }
}

// The sound must still be usable here, because destroying its voice calls ReleaseSource and
// ReleaseDuck on it. Afterwards no list of the mixer holds its pointer.
void CSoundMixer::ForgetSound(CSoundSample* sound) {
    SState& s = *m_pState;
    for (SChannel& c : s.channels) Remove(c.queue, sound);
    Remove(s.suspended, sound);
    Remove(s.looping, sound);
    if (s.enabled && sound->IsFireAndForget()) {
        OrphanVoice(sound);
        return;
    }
    for (;;) {
        CMixerVoice* found = nullptr;
        for (const auto& v : s.voices)
            if (v->m_pSound == sound) found = v.get();
        if (!found) return;
        s.DestroyVoice(found);
    }
}

// Counts the sounds that ask for ducking, so overlapping ones do not cancel each other: on, on,
// off, off gives 1, 2, 1, 0, and only the first and last calls change the flags. An off at zero is
// ignored.
void CSoundMixer::Duck(bool on) {
    SState& s = *m_pState;
    bool transition = false;
    if (on) {
        transition = s.duckCount == 0;
        ++s.duckCount;
    } else {
        if (s.duckCount == 0) return;
        --s.duckCount;
        transition = s.duckCount == 0;
    }
    if (!transition) return;
    for (int c = 0; c < s.highestChannel && c < int(s.channels.size()); ++c) s.channels[size_t(c)].ducked = on;
    if (!s.quiet) RefreshGains();
}

int CSoundMixer::GetDuckCount() const { return m_pState->duckCount; }

void CSoundMixer::ServiceVoices() {
    SState& s = *m_pState;
    if (s.inService || !s.enabled) return;
    s.inService = true;
    if (!s.quiet) {
        s.DropFinishedAndForeign();
        // The oldest voices go first: with a limit of 8 and 10 voices, the first two are removed,
        // and looping ones among them wait suspended.
        while (int(s.voices.size()) > s.maxVoices && !s.voices.empty()) {
            CMixerVoice* first = s.voices.front().get();
            if (first->m_pSound && first->m_pSound->IsLooping()) s.Suspend(first->m_pSound);
            s.DestroyVoice(first);
        }
        const std::vector<CSoundSample*> looping = s.looping;
        for (CSoundSample* sound : looping)
            if (Contains(s.looping, sound) && s.MayPlay(sound)) sound->UpdateGain();
    }
    const std::vector<CSoundSample*> suspended = s.suspended;
    for (CSoundSample* sound : suspended) {
        if (int(s.voices.size()) >= s.maxVoices) break;
        if (!Contains(s.suspended, sound)) continue;
        if (s.MayPlay(sound)) {
            // Replaying may take up a voice, hence the limit is checked again before each sound.
            // One that may not play keeps waiting if it loops; otherwise it leaves the list and
            // gives up its source.
            sound->Replay();
        } else if (!sound->IsLooping()) {
            Remove(s.suspended, sound);
            sound->ReleaseSource();
        }
    }
    s.inService = false;
}

void CSoundMixer::RefreshGains() {
    SState& s = *m_pState;
    if (s.quiet || !s.enabled) return;
    // Stops a change of ducking during UpdateGain from starting this refresh again, and
    // ServiceVoices from dropping voices in the middle of it.
    s.quiet = true;
    const std::vector<CSoundSample*> looping = s.looping;
    for (CSoundSample* sound : looping)
        if (Contains(s.looping, sound)) sound->UpdateGain();
    for (uint64_t id : s.VoiceIds()) {
        CMixerVoice* v = s.FindVoice(id);
        // Looping sounds are left to the loop above, which also reaches those without a voice.
        if (v && v->m_pSound && !v->m_pSound->IsLooping()) v->m_pSound->UpdateGain();
    }
    s.quiet = false;
}

bool CSoundMixer::StopAllSounds() {
    SState& s = *m_pState;
    if (s.inStopAll) return false;
    s.inStopAll = true;
    for (SChannel& c : s.channels) {
        if (c.mode != kModeQueue) continue;
        while (!c.queue.empty()) {
            CSoundSample* sound = c.queue.front();
            // Taken off before Stop, so the loop ends whatever Stop does and the stopped sound is
            // no longer the head of its queue.
            c.queue.erase(c.queue.begin());
            sound->Stop();
        }
    }
    for (uint64_t id : s.VoiceIds()) {
        CMixerVoice* v = s.FindVoice(id);
        if (!v) continue;
        if (v->m_pSound)
            v->m_pSound->Stop();
        else if (v->m_source && alcGetCurrentContext())
            alSourceStop(v->m_source);
    }
    const std::vector<CSoundSample*> suspended = s.suspended;
    for (CSoundSample* sound : suspended)
        if (Contains(s.suspended, sound)) sound->Stop();
    const std::vector<CSoundSample*> looping = s.looping;
    for (CSoundSample* sound : looping)
        if (Contains(s.looping, sound)) sound->Stop();
    s.inStopAll = false;
    return true;
}

// Takes one percent point off per call, so a full amount of 25 needs 25 calls to vanish. Gains are
// not recomputed here; the new amount shows when a sound next asks for the channel volume.
void CSoundMixer::UpdateDucking() {
    for (SChannel& c : m_pState->channels)
        if (!c.ducked && c.duckAmount > 0) --c.duckAmount;
}

bool CSoundMixer::SetEnvironmentByName(const char*) { return false; }

// Includes voices that have finished but have not been dropped yet.
int CSoundMixer::GetPlayingVoiceCount() const { return int(m_pState->voices.size()); }
std::vector<CSoundMixer::SVoiceRecord> CSoundMixer::GetVoiceRecords() const {
    std::vector<SVoiceRecord> records;
    for (const auto& v : m_pState->voices) records.push_back({v->m_name, v->GetChannel()});
    return records;
}
int CSoundMixer::GetSuspendedCount() const { return int(m_pState->suspended.size()); }
int CSoundMixer::GetLoopingCount() const { return int(m_pState->looping.size()); }

namespace {

// Has to run before the music module is told to change or stop, as it asks the module for the
// place playing now. Each song has one entry, overwritten in place.
void RememberPosition(std::vector<SSongPosition>& positions, int song) {
    if (song < 0) return;
    const int segment = MusicGetPlayingSegment();
    const int offset = segment >= 0 ? MusicGetSegmentOffset() : -1;
    for (SSongPosition& p : positions) {
        if (p.song == song) {
            p.segment = segment;
            p.position = offset;
            return;
        }
    }
    positions.push_back({song, segment, offset});
}

}  // namespace

// Returns false and changes nothing in the playing music if the song is already current, the music
// volume is 0 or the requested place does not exist. Song -1 counts as current when nothing plays,
// so stopping twice returns false the second time.
bool CSoundMixer::StartSong(int song, int mode, bool fromStart) {
    SState& s = *m_pState;
    if (!s.musicReady || MusicGetVolume() == 0 || song == s.currentSong) return false;
    if (song == -1) {
        switch (mode) {
        case 1:
            StopSong(true);
            break;
        case 4:
        case 6:
        case 5:
        case 7:
            RememberPosition(s.songPositions, s.currentSong);
            // Fading modes fade to silence by playing song -1. As this bypasses StopSong, the
            // position is remembered here.
            MusicPlay(-1, 0, 0, mode == 5 ? 200 : (mode == 7 ? 10 : 15000));
            break;
        default:
            StopSong(false);
            break;
        }
        // Also clears the last song, which StopSong on its own would have kept.
        s.currentSong = s.lastSong = -1;
        s.lastTransition = mode;
        return true;
    }
    int segment = 0, position = 0;
    if (!fromStart) {
        auto it = std::find_if(s.songPositions.begin(), s.songPositions.end(),
                               [song](const SSongPosition& p) { return p.song == song; });
        if (it == s.songPositions.end()) {
            s.songPositions.push_back({song, 0, 0});
        } else {
            segment = it->segment;
            position = it->position;
        }
        // A place remembered as -1 was taken while no segment played, so the song starts from its
        // beginning.
        if (segment < 0) segment = position = 0;
        if (position < 0) position = 0;
    }
    // Checked before the current song's place is recorded or the module is told anything, so a
    // failure leaves the playing song as it is.
    if (!MusicSegmentExists(song, segment, position)) return false;
    // The song that gives way is remembered where it is now, so that it can go on from there.
    RememberPosition(s.songPositions, s.currentSong);
    switch (mode) {
    case 1:
        forceSong(song, segment, position);
        break;
    case 2:
        MusicQueue(song, segment, position);
        break;
    case 3:
        MusicPlay(song, segment, position, 1500);
        break;
    case 4:
    case 6:
        MusicPlay(song, segment, position, 15000);
        break;
    case 5:
        MusicPlay(song, segment, position, 200);
        break;
    case 7:
        MusicPlay(song, segment, position, 10);
        break;
    default:
        break;
    }
    s.currentSong = s.lastSong = song;
    s.lastTransition = mode;
    return true;
}

// The current song becomes -1 right away, even when the end is only queued, so StartSong will
// accept the same song again. Its number stays available as the last song.
void CSoundMixer::StopSong(bool atOnce) {
    SState& s = *m_pState;
    if (!s.musicReady || s.currentSong < 0) return;
    RememberPosition(s.songPositions, s.currentSong);
    if (atOnce)
        MusicStop();
    else
        MusicQueueEnd();
    s.lastSong = s.currentSong;
    s.currentSong = -1;
}

int CSoundMixer::GetCurrentSong() const { return m_pState->currentSong; }
int CSoundMixer::GetLastSong() const { return m_pState->lastSong; }
int CSoundMixer::GetLastTransition() const { return m_pState->lastTransition; }

bool CSoundMixer::GetSongPosition(int song, int& segment, int& position) const {
    for (const SSongPosition& p : m_pState->songPositions) {
        if (p.song != song) continue;
        segment = p.segment;
        position = p.position;
        return true;
    }
    return false;
}

void CSoundMixer::SetMusicVolume(int percent) {
    SState& s = *m_pState;
    s.musicPercent = std::clamp(percent, 0, 100);
    if (!s.musicReady) return;
    const int volume = s.musicPercent * kStreamMaxVolume / 100;
    // While dimmed, the new volume replaces the one to be restored, and the music plays at 35
    // percent of it. Turning the dimming off then brings back the new volume, not the old.
    if (s.dimmedMusicVolume != 0) {
        s.dimmedMusicVolume = volume;
        MusicSetVolume(volume * kDimPercent / 100);
    } else {
        MusicSetVolume(volume);
    }
}

int CSoundMixer::GetMusicVolume() const { return m_pState->musicPercent; }

void CSoundMixer::DimMusic(bool on) {
    SState& s = *m_pState;
    if (!s.musicReady) return;
    const int volume = MusicGetVolume();
    if (on) {
        // A second call with on must not dim again, or the lowered volume would be stored as the
        // one to restore: 100 would become 35 and then 12. Silent music is not dimmed, since a
        // stored 0 means not dimmed.
        if (s.dimmedMusicVolume == 0 && volume != 0) {
            s.dimmedMusicVolume = volume;
            MusicSetVolume(volume * kDimPercent / 100);
        }
    } else if (s.dimmedMusicVolume != 0) {
        MusicSetVolume(s.dimmedMusicVolume);
        s.dimmedMusicVolume = 0;
    }
    if (MusicGetVolume() != 0) ServiceMusic();
}

bool CSoundMixer::IsMusicDimmed() const { return m_pState->dimmedMusicVolume != 0; }

void CSoundMixer::ServiceMusic() {
    // With the volume at 0 the streams are not serviced at all.
    if (m_pState->musicReady && MusicGetVolume() != 0) StreamService();
}
