/*
 * Plays a sound resource through OpenAL under a mixer that rules over voices, queues and channel
 * volumes. Play and PlayAt read the properties record, list a looping sound with the mixer and
 * pass through PlayOnChannel, which applies the channel mode, to Start, which draws the play
 * volume, obtains a voice and has CreateSource build buffer and source. Later gain refreshes enter
 * at UpdateGain, which adjusts or stops the source, or replays a looping sound that has none.
 * SState carries everything between these steps. SetChannel must come before SetPriority, because
 * it resets the priority.
 */
#include "media/sound/sound_sample.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <memory>
#include <new>
#include <span>

#include "core/types/byte_reader.h"
#include "core/app/hollin.h"
#include "core/types/random.h"
#include "media/video/display_mode.h"
#include "media/sound/sound_mixer.h"
#include "resources/objects/resource.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/media/resource_sound.h"

namespace {

constexpr int kSoundType = 4;
constexpr int kPropertiesType = 5;
constexpr int kChannelCount = 21;
constexpr int kInterfaceChannel = 6;

// Null also when the mixer exists but is disabled. Code that must clean up even then, such as the
// destructor and ReleaseDuck, asks CSoundMixer::Get() instead.
CSoundMixer* Mixer() {
    CSoundMixer* m = CSoundMixer::Get();
    return (m && m->IsEnabled()) ? m : nullptr;
}

int DefaultRange() { return std::max(768, int(g_nLogicalHeight)); }

// The audible share (0..100) of a sound at (x, y) heard from (lx, ly): full within half the
// range, falling linearly with the squared distance to nothing at the range.
int DistanceVolume(int64_t x, int64_t y, int64_t lx, int64_t ly, int64_t range, bool& inRange) {
    const int64_t q = range * range / 4;
    // Keeps full above q, so the divisor below stays positive even for range 0, where a sound
    // exactly at the listener still counts as in range.
    const int64_t full = std::max(range * range, q + 1);
    // Compared as squares, which saves the root; a difference above 46340 already has a square too
    // large for 32 bits, hence the 64-bit parameters.
    const int64_t d = (x - lx) * (x - lx) + (y - ly) * (y - ly);
    inRange = d < full;
    if (!inRange) return 0;
    if (d <= q) return 100;
    // For range 768, q is 147456 (distance 384) and full is 589824. At distance 576, d is 331776,
    // so the share is 258048 * 100 / 442368, cut to 58.
    return int(float(full - d) * 100.0f / float(full - q));
}

}  // namespace

struct CSoundSample::SState {
    CResourceSound* resource = nullptr;
    CResourceName name;
    CSoundSample* self = nullptr;
    bool positional = false;
    int dataSize = 0;
    int frequency = 0;
    int format = 0;
    int range = 768;
    // Share from DistanceVolume as of the last play or gain refresh. SetVolume reuses it, while
    // UpdateGain works it out again.
    int distanceVolume = 0;
    int x = 0, y = 0, z = 0;
    int volume = 100;
    // The volume of this play: the set volume, varied per play.
    int playVolume = 100;
    // Stays true after the source is released; until it is first set, SetPosition ignores its
    // input.
    bool sourceCreated = false;
    int channel = 0;
    int priority = INT_MAX;
    int looping = 0;
    int variationA = 0;
    // Half-width of the random spread around volume, in the same 0..100 units; 0 or less turns the
    // spread off.
    int volumeVariation = 0;
    bool is3D = false;
    ALuint source = 0;
    ALuint buffer = 0;
    bool fireAndForget = false;
    // Only compared with the mixer's active owner, never dereferenced here. Play accepts null,
    // PlayAt does not.
    void* owner = nullptr;
    uint32_t propertyFlags = 0;
    // True while this sound holds one request on the mixer's duck count, so that each request is
    // given back once.
    bool ducking = false;
    // Set while the sound plays itself: gain refreshes it sets off must not play it again.
    bool inPlay = false;
};

CSoundSample::CSoundSample() : m_pState(std::make_unique<SState>()) {
    m_pState->self = this;
    m_pState->range = DefaultRange();
}

CSoundSample::CSoundSample(const CResourceName& name, int range, int channel, int looping, int priority)
    : CSoundSample() {
    SetResource(name);
    if (range > 0) m_pState->range = range;
    m_pState->channel = channel;
    m_pState->looping = looping;
    m_pState->priority = priority;
    m_pState->volume = m_pState->playVolume = 100;
}

// The order matters. A fire-and-forget sound is not stopped while the mixer is on, so ForgetSound
// still meets it with its source. HandOver zeroes source, buffer and duck flag, so whatever was
// handed over is left alone by the two releases at the end.
CSoundSample::~CSoundSample() {
    CSoundMixer* all = CSoundMixer::Get();
    CSoundMixer* mixer = Mixer();
    if (!(mixer && m_pState->fireAndForget)) Stop();
    // Out of every list and queue, so that nothing in the mixer points at the object any more.
    if (all) all->ForgetSound(this);
    ReleaseSource();
    ReleaseDuck();
}

// Resource and name are cleared before the lookup, so a failed lookup leaves neither. As the
// failed name is not kept, setting it again searches anew. A source that already exists is not
// touched.
void CSoundSample::SetResource(const CResourceName& name) {
    SState& s = *m_pState;
    if (name == s.name) return;
    s.resource = nullptr;
    s.name = CResourceName();
    if (!name.IsSet()) return;
    CResource* r = dimmFindResource(name, kSoundType, false);
    if (auto* sound = dynamic_cast<CResourceSound*>(r)) {
        s.resource = sound;
        s.name = name;
    }
}

CResourceSound* CSoundSample::GetResource() const { return m_pState->resource; }
const CResourceName& CSoundSample::GetResourceName() const { return m_pState->name; }

int CSoundSample::GetDurationMs() const {
    CResourceSound* r = m_pState->resource;
    if (!r || !r->Demand()) return 0;
    const SWaveFormat* f = r->GetFormat();
    const uint32_t perSecond = f ? f->nAvgBytesPerSec : 0;
    if (perSecond == 0) return 0;
    const uint32_t size = uint32_t(r->GetDataSize());
    // Multiplying first keeps milliseconds: 88200 bytes at 176400 per second give 500. Above
    // 4294966 bytes the product could pass 32 bits, so the division goes first and the result
    // drops to whole seconds: 10000000 bytes give 56000, not 56689.
    return int(size > 4294966u ? size / perSecond * 1000u : size * 1000u / perSecond);
}

bool CSoundSample::SetChannel(int channel, void* owner) {
    CSoundMixer* mixer = Mixer();
    if (!mixer) return false;
    SState& s = *m_pState;
    s.owner = owner;
    // Done before the mode check, so that the mixer is asked about a channel that exists.
    if (channel < 0 || channel >= mixer->GetHighestChannel()) channel = 20;
    if (s.fireAndForget && mixer->GetChannelMode(channel) == CSoundMixer::kModeQueue) {
        s.channel = 20;
        s.priority = 0;
        return false;
    }
    s.channel = channel;
    // Each channel owns a band of 100 priorities, lower channels higher up: channel 0 starts at
    // 2000, channel 6 at 1400, channel 20 at 0.
    s.priority = (kChannelCount - channel - 1) * 100;
    return true;
}

void CSoundSample::SetPriority(int fine) {
    // The cap of 99 keeps the value inside its channel's band: on channel 6 a fine value of 50
    // gives 1450, and 200 gives 1499. The mask makes negative values positive first, so -1 becomes
    // 255 and then 99.
    m_pState->priority = (kChannelCount - m_pState->channel - 1) * 100 + std::min(fine & 0xFF, 99);
}

void CSoundSample::SetRange(int range) { m_pState->range = range > 0 ? range : 1; }

void CSoundSample::SetVolume(int volume) {
    SState& s = *m_pState;
    // Overwrites the play volume too, so a random variation drawn for the current play is lost.
    s.volume = s.playVolume = volume;
    CSoundMixer* mixer = Mixer();
    if (!mixer) return;
    const int cv = mixer->GetChannelVolume(s.channel, s.ducking);
    if (!s.source) {
        // A looping sound that was silenced and lost its source starts again once it can be heard.
        // The inPlay test stops a refresh set off by a play from starting another.
        if (s.looping && volume > 0 && cv > 0 && !s.inPlay) Replay();
        return;
    }
    if (volume == 0 || cv == 0) {
        StopSilently();
        return;
    }
    // Without a position there is no distance to apply, and for a 3-D source OpenAL attenuates by
    // itself, so the distance share is left out.
    if (!s.positional || s.is3D) {
        alSourcef(s.source, AL_GAIN, float(int64_t(cv) * volume / 100) / 100.0f);
        return;
    }
    if (!s.owner) return;
    int lx = 0, ly = 0, lz = 0;
    mixer->GetListenerPosition(lx, ly, lz);
    // A negative x means there is no listener position to measure from; PlayAt, PlayFromQueue and
    // UpdateGain read it the same way.
    if (lx < 0) {
        StopSilently();
        return;
    }
    alSourcef(s.source, AL_GAIN, float(int64_t(cv) * volume / 100 * s.distanceVolume / 100) / 100.0f);
}

int CSoundSample::GetVolume() const { return m_pState->volume; }

bool CSoundSample::SetLooping(int looping) {
    // Looping and fire-and-forget exclude each other, since a looping sound left to play on would
    // have no end; SetFireAndForget refuses the opposite order.
    if ((looping != 0 && looping != 1) || m_pState->fireAndForget) return false;
    m_pState->looping = looping;
    return true;
}

bool CSoundSample::IsLooping() const { return m_pState->looping != 0; }

bool CSoundSample::SetFireAndForget(bool on) {
    CSoundMixer* mixer = Mixer();
    if (!mixer) return false;
    SState& s = *m_pState;
    if (on && (s.looping || mixer->GetChannelMode(s.channel) == CSoundMixer::kModeQueue)) return false;
    s.fireAndForget = on;
    return true;
}

bool CSoundSample::IsFireAndForget() const { return m_pState->fireAndForget; }

void CSoundSample::SetFrequency(int hz) {
    SState& s = *m_pState;
    s.frequency = hz;
    if (s.buffer && alcGetCurrentContext() && !alIsBuffer(s.buffer)) std::printf("omg\n");
}

void CSoundSample::SetVariationA(int value) { m_pState->variationA = value; }
void CSoundSample::SetVariationB(int value) { m_pState->volumeVariation = value; }

void CSoundSample::SetPosition(int x, int y, int z) {
    SState& s = *m_pState;
    if (!s.sourceCreated) return;
    s.x = x;
    s.y = y;
    s.z = z;
    if (!s.is3D || !s.positional) {
        // The engine sets this loudness by distance, so a move takes effect through new gains and
        // not through the source position.
        if (CSoundMixer* mixer = Mixer()) mixer->RefreshGains();
        return;
    }
    if (IsPlaying(true))
        alSource3f(s.source, AL_POSITION, float(x), float(y), float(z));
    else
        ReleaseDuck();
}

int CSoundSample::GetChannel() const { return m_pState->channel; }
void* CSoundSample::GetOwner() const { return m_pState->owner; }
int CSoundSample::GetPriority() const { return m_pState->priority; }
int CSoundSample::GetDistanceVolume() const { return m_pState->distanceVolume; }
int CSoundSample::GetPlayVolume() const { return m_pState->playVolume; }
unsigned CSoundSample::GetSource() const { return m_pState->source; }
unsigned CSoundSample::GetBuffer() const { return m_pState->buffer; }
bool CSoundSample::IsDucking() const { return m_pState->ducking; }
bool CSoundSample::IsPositional() const { return m_pState->positional; }
bool CSoundSample::Is3D() const { return m_pState->is3D; }
int CSoundSample::GetRange() const { return m_pState->range; }

void CSoundSample::GetPosition(int& x, int& y, int& z) const {
    x = m_pState->x;
    y = m_pState->y;
    z = m_pState->z;
}

// Applies the sound's optional properties record. Each value counts only if its flag bit is set:
// flags of 10 change range and volume variation alone. With no record, or one that is too short,
// earlier settings stay. It has to run before DistanceVolume, which uses the range, and before
// CreateSource, which tests the stored flags.
void CSoundSample::ReadProperties() {
    SState& s = *m_pState;
    if (!s.name.IsSet()) return;
    CResource* r = dimmFindResource(s.name, kPropertiesType, false);
    const uint8_t* data = r ? r->Demand() : nullptr;
    if (!data || r->m_nSize < kPropertiesSize) return;
    CByteReader reader(std::span<const uint8_t>(data, size_t(r->m_nSize)), "sound properties");
    uint32_t radius = 0, flags = 0, variationA = 0, variation = 0;
    // Skips signature and version; the four words that follow bring the record to 24 bytes.
    reader.Skip(8);
    reader.U32(radius);
    reader.U32(flags);
    reader.U32(variationA);
    reader.U32(variation);
    if (reader.Failed()) return;
    if (flags & kPropertyRange) s.range = int(std::clamp<uint32_t>(radius, 1, INT_MAX));
    if (flags & kPropertyVariationA) s.variationA = int(variationA);
    if (flags & kPropertyVolumeVariation) s.volumeVariation = int(std::min<uint32_t>(variation, INT_MAX));
    if (flags & kPropertyDuck) RequestDuck();
    s.propertyFlags = flags;
}

void CSoundSample::RequestDuck() {
    SState& s = *m_pState;
    if (s.ducking) return;
    CSoundMixer* mixer = Mixer();
    if (!mixer) return;
    // Set before the mixer is called, so that a nested call finds the request already made.
    s.ducking = true;
    mixer->Duck(true);
}

void CSoundSample::ReleaseDuck() {
    SState& s = *m_pState;
    if (!s.ducking) return;
    s.ducking = false;
    // Uses Get() and not Mixer(), so the count is given back even if the mixer was disabled after
    // the request.
    if (CSoundMixer* mixer = CSoundMixer::Get()) mixer->Duck(false);
}

bool CSoundSample::Play(bool restart) {
    CSoundMixer* mixer = Mixer();
    SState& s = *m_pState;
    if (!mixer || (s.owner && s.owner != mixer->GetActiveOwner())) return false;
    // The old value is put back at the end, so an inner play does not clear the guard of an outer
    // one.
    const bool wasInPlay = s.inPlay;
    s.inPlay = true;
    s.positional = false;
    // A request this sound still holds from an earlier play is its one request: it is kept when
    // this play ducks too and given up otherwise, so the count stays true.
    const bool held = s.ducking;
    // Cleared so that RequestDuck can make a fresh request. It is made before the old one is
    // dropped, so with this sound alone the count goes 1, 2, 1 and does not touch zero.
    s.ducking = false;
    ReadProperties();
    if (s.channel == kInterfaceChannel && g_pHollin && g_pHollin->IsInterfaceHidden()) RequestDuck();
    if (held && s.ducking) {
        mixer->Duck(false);
    } else if (held) {
        // ReleaseDuck does nothing while the flag is false, so it is set again for the old request
        // to be given back.
        s.ducking = true;
        ReleaseDuck();
    }
    // Listed before the attempt to play, so a looping sound that gets no voice now can still be
    // restarted by a later refresh.
    if (s.looping) mixer->AddLooping(this);
    const bool played = PlayOnChannel(restart, false);
    s.inPlay = wasInPlay;
    return played;
}

// Being out of range, or having no listener, is no failure: the result is true though nothing
// starts. A looping sound is on the mixer's list by then and can start when the listener comes
// near.
bool CSoundSample::PlayAt(int x, int y, int z, bool restart) {
    CSoundMixer* mixer = Mixer();
    SState& s = *m_pState;
    if (!mixer || !s.owner || s.owner != mixer->GetActiveOwner()) return false;
    const bool wasInPlay = s.inPlay;
    s.inPlay = true;
    ReadProperties();
    s.x = x;
    s.y = y;
    s.z = z;
    s.positional = true;
    if (s.looping) mixer->AddLooping(this);
    bool played = true;
    int lx = 0, ly = 0, lz = 0;
    mixer->GetListenerPosition(lx, ly, lz);
    bool inRange = false;
    if (lx < 0) {
        s.distanceVolume = 0;
    } else {
        s.distanceVolume = DistanceVolume(x, y, lx, ly, s.range, inRange);
        if (inRange) played = PlayOnChannel(restart, false);
    }
    s.inPlay = wasInPlay;
    return played;
}

bool CSoundSample::Replay() {
    const SState& s = *m_pState;
    return s.positional ? PlayAt(s.x, s.y, s.z, false) : Play(false);
}

bool CSoundSample::PlayFromQueue() {
    CSoundMixer* mixer = Mixer();
    SState& s = *m_pState;
    if (!mixer || (s.owner && s.owner != mixer->GetActiveOwner())) return false;
    const bool wasInPlay = s.inPlay;
    s.inPlay = true;
    bool played = true;
    if (s.positional) {
        int lx = 0, ly = 0, lz = 0;
        mixer->GetListenerPosition(lx, ly, lz);
        bool inRange = false;
        // Measured again because the listener may have moved while the sound waited. The
        // properties are not read again; Play or PlayAt did that before queueing.
        s.distanceVolume = lx < 0 ? 0 : DistanceVolume(s.x, s.y, lx, ly, s.range, inRange);
        if (inRange) played = PlayOnChannel(false, true);
    } else {
        played = PlayOnChannel(false, true);
    }
    s.inPlay = wasInPlay;
    return played;
}

// A busy skip channel reports success without playing. On a queue channel, restart and fromQueue
// go straight to Start; without fromQueue the head of the queue would be queued again. If
// QueueSound refuses, the sound also starts directly.
bool CSoundSample::PlayOnChannel(bool restart, bool fromQueue) {
    CSoundMixer* mixer = Mixer();
    if (!mixer) return false;
    const int channel = m_pState->channel;
    const int mode = mixer->GetChannelMode(channel);
    if (mode == CSoundMixer::kModeSkip && mixer->ChannelBusy(channel)) return true;
    if (mode == CSoundMixer::kModeStop) mixer->StopChannel(channel);
    if (mode == CSoundMixer::kModeQueue && !restart && !fromQueue && mixer->QueueSound(this)) {
        mixer->ServiceQueues();
        return true;
    }
    return Start(restart) != 0;
}

// Returns 0 if the mixer or resource is missing, no voice is free or the source cannot be built.
// Silent, covered and already playing sounds, and data that fails to load, give 1.
int CSoundSample::Start(bool restart) {
    CSoundMixer* mixer = Mixer();
    SState& s = *m_pState;
    if (!mixer || !s.resource) return 0;
    s.playVolume = s.volume;
    if (s.volumeVariation > 0) {
        // Each play varies the set volume; the set volume itself stays.
        const int64_t v = s.volumeVariation;
        // The 15-bit random number scales to 0..2v-1 and is shifted down by v. With v = 10 the
        // delta runs from -10 to 9, so volume 50 plays at 40 to 59. The clamp to 1 keeps the draw
        // from silencing a play.
        const int64_t delta = ((int64_t(EngineRand() & 0x7FFF) * v * 2) >> 15) - v;
        s.playVolume = int(std::clamp<int64_t>(s.volume + delta, 1, 100));
    }
    if (s.playVolume <= 0 || mixer->GetChannelVolume(s.channel, false) <= 0) return 1;
    const int found = mixer->FindVoiceFor(this);
    if (found == CSoundMixer::kCoveredVoice) return 1;
    if (found == CSoundMixer::kOwnVoice) {
        if (IsPlaying(true) && !restart) return 1;
        // Reusing its own voice skips CreateSource, so the newly drawn play volume has to reach
        // the source here.
        UpdateGain();
    } else {
        // Loaded before a voice is requested, so that missing data does not take one away from
        // another sound.
        if (!s.resource->Demand()) return 1;
        if (!mixer->AllocateVoice(s.priority)) return 0;
        const int cv = mixer->GetChannelVolume(s.channel, s.ducking);
        if (!CreateSource(cv)) {
            // CreateSource may fail with the buffer, or both objects, already made; this frees
            // them.
            ReleaseSource();
            return 0;
        }
        mixer->AddPlayingVoice(this);
    }
    if (!s.source) return 1;
    alSourcei(s.source, AL_LOOPING, s.looping ? AL_TRUE : AL_FALSE);
    alSourcePlay(s.source);
    mixer->RemoveSuspended(this);
    return 1;
}

bool CSoundSample::CreateSource(int channelVolume) {
    SState& s = *m_pState;
    const SWaveFormat* f = s.resource->GetFormat();
    if (!f) return false;
    ALenum format = 0;
    if (f->nChannels == 2)
        format = f->wBitsPerSample == 8 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16;
    else if (f->nChannels == 1)
        format = f->wBitsPerSample == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16;
    // Other shapes would be read as data of the wrong width.
    const int frame = f->nChannels * (f->wBitsPerSample == 8 ? 1 : 2);
    // Must precede the remainder below, as zero channels make frame 0. It also turns away widths
    // such as 24 bits, which the choice above would label as 16.
    if (!format || (f->wBitsPerSample != 8 && f->wBitsPerSample != 16) || f->nSamplesPerSec == 0) return false;
    const int size = s.resource->GetDataSize();
    // OpenAL takes whole frames only: 10 bytes of 16-bit stereo, 4 per frame, are cut to 8. The
    // decode buffer keeps the full size, because Decode is not told a length.
    const int whole = size - size % frame;
    if (whole <= 0) return false;
    std::unique_ptr<uint8_t[]> pcm(new (std::nothrow) uint8_t[size_t(size)]);
    if (!pcm) return false;
    s.resource->Decode(pcm.get());

    // Clears an error left by earlier calls, which the next check would otherwise take for its
    // own.
    alGetError();
    if (!s.buffer) alGenBuffers(1, &s.buffer);
    if (alGetError() != AL_NO_ERROR) {
        s.buffer = 0;
        return false;
    }
    // OpenAL copies the samples, so pcm can be freed on return.
    alBufferData(s.buffer, format, pcm.get(), whole, ALsizei(f->nSamplesPerSec));
    if (alGetError() != AL_NO_ERROR) return false;
    s.dataSize = whole;
    s.format = format;
    s.frequency = int(f->nSamplesPerSec);

    if (!s.source) alGenSources(1, &s.source);
    if (alGetError() != AL_NO_ERROR) {
        s.source = 0;
        return false;
    }
    s.sourceCreated = true;
    const bool use3D = g_pHollin && g_pHollin->IsEnvironmentalAudioOn() &&
                       g_pHollin->IsEnvironmentalChannel(s.channel) && !(s.propertyFlags & kPropertyNever3D);
    const int64_t percent = int64_t(channelVolume) * s.playVolume / 100;
    if (!use3D) {
        // Channel volume 80 and play volume 50 make 40 percent; a distance share of 50 brings it
        // to 20, a gain of 0.2.
        const int64_t p = s.positional ? percent * s.distanceVolume / 100 : percent;
        alSourcef(s.source, AL_GAIN, float(p) / 100.0f);
        // Relative to the listener at the origin, the source stays put as the listener moves, so
        // OpenAL adds no distance effect of its own.
        alSourcei(s.source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(s.source, AL_POSITION, 0.0f, 0.0f, 0.0f);
        s.is3D = false;
    } else {
        s.is3D = true;
        alSourcef(s.source, AL_GAIN, float(percent) / 100.0f);
        if (s.positional) {
            alSourcei(s.source, AL_SOURCE_RELATIVE, AL_FALSE);
            alSource3f(s.source, AL_POSITION, float(s.x), float(s.y), float(s.z));
        } else {
            alSourcei(s.source, AL_SOURCE_RELATIVE, AL_TRUE);
            alSource3f(s.source, AL_POSITION, 0.0f, 0.0f, 0.0f);
            // Without a position the sound counts as not 3-D, so later gain and position updates
            // take the plain path.
            s.is3D = false;
        }
        alSource3f(s.source, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
        alSourcef(s.source, AL_REFERENCE_DISTANCE, 128.0f);
    }
    alSourcei(s.source, AL_BUFFER, ALint(s.buffer));
    // OpenAL holds the first error until it is read, so this one check covers every call since the
    // source was generated.
    return alGetError() == AL_NO_ERROR;
}

int CSoundSample::UpdateGain() {
    CSoundMixer* mixer = Mixer();
    if (!mixer) return 0;
    SState& s = *m_pState;
    const int cv = mixer->GetChannelVolume(s.channel, s.ducking);
    if (!s.source) {
        if (s.looping && s.playVolume > 0 && cv > 0 && !s.inPlay) Replay();
        return 1;
    }
    if (s.playVolume == 0 || cv == 0) return StopSilently();
    if (!s.positional || s.is3D) {
        alSourcef(s.source, AL_GAIN, float(int64_t(cv) * s.playVolume) / 10000.0f);
        return 1;
    }
    if (!s.owner) return 0;
    int lx = 0, ly = 0, lz = 0;
    mixer->GetListenerPosition(lx, ly, lz);
    if (lx < 0) return StopSilently();
    bool inRange = false;
    const int dv = DistanceVolume(s.x, s.y, lx, ly, s.range, inRange);
    if (inRange) {
        s.distanceVolume = dv;
        // Three percentages multiply to at most 1000000, hence the divisor: 80 * 50 * 50 gives
        // 0.2. Dividing once in float keeps fractions that SetVolume's integer steps drop.
        alSourcef(s.source, AL_GAIN, float(int64_t(cv) * s.playVolume * dv) / 1000000.0f);
        return 1;
    }
    // A share of 0 means the sound was already out of range, so it is not stopped again at each
    // refresh.
    if (s.distanceVolume == 0) return 1;
    s.distanceVolume = 0;
    return StopSilently();
}

// A gain refresh stops a sound without taking it off the looping list: it comes back when it can
// be heard again.
int CSoundSample::StopSilently() {
    CSoundMixer* mixer = Mixer();
    if (!mixer) return 0;
    mixer->RemoveSuspended(this);
    if (m_pState->source) alSourceStop(m_pState->source);
    mixer->ServiceVoices();
    return 1;
}

// The state starts at 0, which is no OpenAL source state, so a missing source or context reads as
// not playing. Calls from within this class pass true, to keep the query from dropping the duck
// request.
bool CSoundSample::IsPlaying(bool keepDuck) {
    SState& s = *m_pState;
    ALint state = 0;
    if (s.source && alcGetCurrentContext()) alGetSourcei(s.source, AL_SOURCE_STATE, &state);
    const bool playing = state == AL_PLAYING;
    if (!playing && !keepDuck) ReleaseDuck();
    return playing;
}

bool CSoundSample::Stop() {
    CSoundMixer* all = CSoundMixer::Get();
    CSoundMixer* mixer = Mixer();
    if (!mixer) {
        // Even with the mixer disabled the sound leaves the looping list, or a later refresh could
        // start it again.
        if (all) all->RemoveLooping(this);
        return false;
    }
    mixer->RemoveLooping(this);
    mixer->RemoveSuspended(this);
    if (m_pState->source) {
        alSourceStop(m_pState->source);
        mixer->ServiceVoices();
    }
    return true;
}

void CSoundSample::ReleaseSource() {
    SState& s = *m_pState;
    const bool context = alcGetCurrentContext() != nullptr;
    if (s.source && context) {
        alSourceStop(s.source);
        // A buffer still attached to a source cannot be deleted, so it is detached first.
        alSourcei(s.source, AL_BUFFER, 0);
        alDeleteSources(1, &s.source);
    }
    if (s.buffer && context) alDeleteBuffers(1, &s.buffer);
    // Cleared without a context too, so that the old ids are not used later.
    s.source = 0;
    s.buffer = 0;
}

void CSoundSample::HandOver(unsigned& source, unsigned& buffer, bool& ducking) {
    SState& s = *m_pState;
    source = s.source;
    buffer = s.buffer;
    ducking = s.ducking;
    s.source = s.buffer = 0;
    s.ducking = false;
}

// The buffer moves along because it is attached to the source. The other sound must not be this
// one, as ReleaseSource would delete what is about to be taken. Looping and position are set to
// this sound's own; the gain and duck request are not carried over.
void CSoundSample::TakeSourceFrom(CSoundSample& other) {
    SState& s = *m_pState;
    SState& o = *other.m_pState;
    ReleaseSource();
    s.source = o.source;
    s.buffer = o.buffer;
    s.dataSize = o.dataSize;
    s.frequency = o.frequency;
    s.format = o.format;
    s.is3D = o.is3D && s.positional;
    s.sourceCreated = true;
    o.source = o.buffer = 0;
    if (!s.source) return;
    alSourcei(s.source, AL_LOOPING, s.looping ? AL_TRUE : AL_FALSE);
    if (s.is3D) alSource3f(s.source, AL_POSITION, float(s.x), float(s.y), float(s.z));
}
