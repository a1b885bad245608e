/*
 * Plays long PCM streams through OpenAL, giving a voice one source and a queue of buffers, with
 * one static layer object holding the voices, the fades and the hooks. The order is StreamInit,
 * StreamCreateVoice, StreamOpen, then a start, with StreamService and MusicService called
 * repeatedly afterwards. Prime fills the queue at a start or a seek, and Refill tops it up as
 * buffers play out. Both note the origin of the bytes through Record, so an audible byte can be
 * traced back to its song and segment. Event functions run inside the two service calls and may
 * free voices, so those loops check that a voice still exists before going on with it.
 */
#include "media/sound/stream_voice.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <SDL_timer.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <vector>

#include "media/sound/stream_functions.h"
#include "media/sound/stream_position_map.h"

namespace {

// Kept in dataFlags beside kStreamDataStreaming, so the two values must not share a bit.
constexpr int kDataEnded = 0x80;
// This and the next three are bits of stateFlags. A paused voice keeps kStatePlaying as well, so
// pausing and resuming leave the layer's playing count alone.
constexpr int kStateFinished = 1;
constexpr int kStatePlaying = 2;
constexpr int kStateFading = 4;
constexpr int kStatePaused = 8;
// A whole-mode voice holds its stream in memory; larger streams are refused.
constexpr int kWholeLimit = 64 << 20;

}  // namespace

// Owned by the layer's voice list; callers hold bare pointers that the entry points look up before
// use. The source and buffers exist from StreamOpen until the voice is freed, while the read
// handle of a whole-mode voice is closed as soon as its data is uploaded.
struct SStreamVoice {
    SStreamFunctions functions;
    // -1 means no open stream; the close and seek calls are skipped then.
    int handle = -1;
    // Read target for Refill, sized by the first priming of a streaming voice and kept at
    // bufferSize by StreamSetBuffers.
    std::vector<uint8_t> scratch;
    ALuint source = 0;
    std::vector<ALuint> buffers;
    std::vector<int> bufferBytes;  // bytes each buffer holds now
    int dataFlags = 0;
    int stateFlags = 0;
    int mode = 0;
    int volume = kStreamMaxVolume;
    int length = 0;
    int startPosition = 0;
    // Byte inside the current segment where the next read begins. Record advances it and a seek
    // sets it.
    int runningOffset = 0;
    // Slot Prime fills next. Refill does not use it, since it reuses the very buffer it took off
    // the queue.
    int nextBuffer = 0;
    int bufferCount = 0;
    int bufferSize = 0;
    int frequency = 0;
    ALenum format = AL_FORMAT_STEREO16;
    StreamEventFunction event = nullptr;
    void* eventData = nullptr;
    CStreamPositionMap map;
    int64_t queuedBytes = 0;  // since the position was last set
    int64_t playedBytes = 0;  // of those, in buffers already taken off the queue
    // Set once a whole-mode voice has been through its upload, so that a later start replays the
    // buffer instead of reading from the closed handle.
    bool primedWhole = false;
};

namespace {

// A voice has at most one entry, because StreamAddFade reuses the one it finds. The pointer does
// not own the voice, so freeing a voice must also remove its entry.
struct SFadeEntry {
    SStreamVoice* voice = nullptr;
    uint32_t end = 0;
    int target = 0;
    int start = 0;
    int duration = 1;
    int mode = 0;
};

// State shared by every voice. Nothing here takes a lock, so the calls must not overlap between
// threads.
struct SLayer {
    bool initialised = false;
    int bufferCount = 4;
    int bufferSize = 32768;
    int defaultRate = 22050;
    int masterVolume = kStreamMaxVolume;
    // Voices with kStatePlaying set, paused ones included. StreamStartAt raises it when the flag
    // goes on and MarkStopped lowers it when the flag goes off.
    int playing = 0;
    int lastError = 0;
    std::vector<std::unique_ptr<SStreamVoice>> voices;  // newest first
    std::vector<SFadeEntry> fades;                       // newest first
    StreamPositionSource positionSource = nullptr;
    void (*trace)(const char*) = nullptr;
    uint32_t (*clock)() = nullptr;
};

SLayer& Layer() {
    static SLayer layer;
    return layer;
}

uint32_t Ticks() {
    const SLayer& l = Layer();
    return l.clock ? l.clock() : SDL_GetTicks();
}

// Stores the code and hands it back, so a caller can record and return in one expression. Success
// is stored too and replaces an earlier error.
int Result(int code) {
    Layer().lastError = code;
    return code;
}

// Compares addresses without reading through the pointer, so it may be asked about a voice that
// has already been freed.
bool Alive(const SStreamVoice* voice) {
    for (const auto& v : Layer().voices)
        if (v.get() == voice) return true;
    return false;
}

// 21 when the layer is closed, 22 for a voice it does not hold.
int Check(const SStreamVoice* voice) {
    if (!Layer().initialised) return kStreamNotInitialised;
    if (!voice || !Alive(voice)) return kStreamNoVoice;
    return kStreamOk;
}

// Lines longer than 63 characters are cut to fit the buffer.
void Trace(const char* format, int value) {
    if (!Layer().trace) return;
    char line[64];
    std::snprintf(line, sizeof line, format, value);
    Layer().trace(line);
}

// Starts from a fresh report, so without a source, or for fields the source leaves alone, the
// result reads as unknown song and segment, no boundary and no rate.
SStreamPositionReport Report() {
    SStreamPositionReport r;
    if (Layer().positionSource) Layer().positionSource(r);
    return r;
}

// Scales the voice volume by the master: 16384 under a master of 16384 gives 8192, a gain of about
// 0.25. The product is taken in 64 bits because StreamSetVolume stores whatever int it is given. A
// product outside 0..32767 plays at full level.
void ApplyGain(SStreamVoice& v) {
    if (!v.source) return;
    const int64_t product = int64_t(v.volume) * Layer().masterVolume / kStreamMaxVolume;
    const int64_t level = (product < 0 || product > kStreamMaxVolume) ? kStreamMaxVolume : product;
    alSourcef(v.source, AL_GAIN, float(level) / float(kStreamMaxVolume));
}

void RemoveFade(const SStreamVoice* voice) {
    auto& f = Layer().fades;
    f.erase(std::remove_if(f.begin(), f.end(), [voice](const SFadeEntry& e) { return e.voice == voice; }), f.end());
}

// A voice that was not opened has source 0 and reads as 0, so Refill's loop does not run for it.
ALint SourceInt(ALuint source, ALenum what) {
    ALint value = 0;
    if (source) alGetSourcei(source, what, &value);
    return value;
}

// OpenAL refuses to change AL_BUFFER on a playing or paused source, so the stop comes first.
// Setting it to 0 releases the whole queue, played or not, after which the buffers may be filled
// again or deleted.
void DetachQueue(SStreamVoice& v) {
    if (!v.source) return;
    alSourceStop(v.source);
    alSourcei(v.source, AL_BUFFER, 0);
    std::fill(v.bufferBytes.begin(), v.bufferBytes.end(), 0);
}

// Uploads bytes into a buffer as 16-bit stereo: whole frames only, or OpenAL refuses the data.
bool Upload(SStreamVoice& v, ALuint buffer, const uint8_t* bytes, int count, int& uploaded) {
    // A frame is 4 bytes: a read of 4099 uploads 4096, and a read of 3 uploads nothing and returns
    // false.
    uploaded = count - count % 4;
    if (uploaded <= 0) return false;
    alBufferData(buffer, v.format, bytes, uploaded, v.frequency);
    return true;
}

// Records where the bytes of one read came from: before is what the reader reported before the
// read, after what it reported once the read was done.
void Record(SStreamVoice& v, const SStreamPositionReport& before, const SStreamPositionReport& after, int count) {
    // Callers add count to queuedBytes after this call, so here it is still the position of the
    // first new byte.
    const int64_t at = v.queuedBytes;
    // A boundary longer than the data actually uploaded is treated as no boundary.
    const int boundary = (after.boundaryBytes > 0 && after.boundaryBytes <= count) ? after.boundaryBytes : 0;
    if (boundary > 0) {
        // With 5000 bytes queued, a count of 1000, 300 boundary bytes and a boundary offset of 44,
        // the old segment gets 700 bytes at 5000, the new one gets 300 at 5700 starting from its
        // byte 44, and the next read continues at byte 344.
        v.map.Insert({before.song, before.segment, at, count - boundary, v.runningOffset});
        v.map.Insert({after.song, after.segment, at + count - boundary, boundary, after.boundaryOffset});
        v.runningOffset = after.boundaryOffset + boundary;
    } else {
        v.map.Insert({before.song, before.segment, at, count, v.runningOffset});
        // A changed song or segment without a boundary means the switch fell exactly at the end of
        // this read, so the next read is counted from byte 0 of the new segment.
        const bool same = before.song == after.song && before.segment == after.segment;
        v.runningOffset = same ? v.runningOffset + count : 0;
    }
}

// Fills an empty queue from the reader's present position. The caller must have detached the old
// queue and reset the counters and nextBuffer, since OpenAL rejects new data for a buffer still
// attached to a source. It does not start playback.
void Prime(SStreamVoice& v) {
    const SStreamFunctions& f = v.functions;
    const int length = (f.length && v.handle != -1) ? f.length(v.handle) : 0;
    v.length = length;
    int64_t block = 0;
    if (v.mode & kStreamModeStreaming) {
        const int64_t ring = int64_t(v.bufferCount) * v.bufferSize;
        block = std::min<int64_t>(std::max(length, 0), ring);
        // A stream shorter than the ring is rounded up to whole buffers: 100000 bytes with four
        // buffers of 32768 becomes 131072. The read then comes back short, which marks the end of
        // the data.
        if (length < ring && v.bufferSize > 0) block = (block + v.bufferSize - 1) / v.bufferSize * v.bufferSize;
    } else {
        // A voice created with neither mode flag becomes a whole-mode one here, and the tests on
        // mode after this rely on it.
        v.mode |= kStreamModeWhole;
        block = std::max(length, 0);
    }
    if (block <= 0 || block > kWholeLimit || !f.read) {
        v.dataFlags |= kDataEnded;
        return;
    }
    // The nothrow form turns a failed allocation into a result code instead of an exception.
    std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[size_t(block)]);
    if (!bytes) {
        v.dataFlags |= kDataEnded;
        Result(kStreamNoMemory);
        return;
    }
    const int buffers = (v.mode & kStreamModeStreaming) ? v.bufferCount : 1;
    for (int i = 0; i < buffers; ++i) {
        const SStreamPositionReport before = Report();
        const int r = f.read(v.handle, bytes.get(), int(block));
        // A negative error result counts as no data; as it also differs from block, it ends the
        // stream below.
        const int n = std::clamp(r, 0, int(block));
        const SStreamPositionReport after = Report();
        // The rate comes from the report after the read, then the one before it, then the layer's
        // default. Refill keeps using the rate settled here.
        v.frequency = after.rate > 0 ? after.rate : (before.rate > 0 ? before.rate : Layer().defaultRate);
        const size_t index = size_t(v.nextBuffer);
        int uploaded = 0;
        if (index < v.buffers.size() && Upload(v, v.buffers[index], bytes.get(), n, uploaded)) {
            Record(v, before, after, uploaded);
            v.queuedBytes += uploaded;
            v.bufferBytes[index] = uploaded;
            alSourceQueueBuffers(v.source, 1, &v.buffers[index]);
            v.nextBuffer = (v.nextBuffer + 1) % int(v.buffers.size());
        }
        // A short read is the end of the data: nothing more to prime.
        if (r != block) {
            v.dataFlags |= kDataEnded;
            break;
        }
    }
    if (v.mode & kStreamModeWhole) {
        // OpenAL holds its own copy of the data now, so a whole-mode voice has no more use for the
        // stream.
        if (f.close && v.handle != -1) f.close(v.handle);
        v.handle = -1;
        v.primedWhole = true;
    } else if (v.scratch.empty()) {
        v.scratch.resize(size_t(std::max(v.bufferSize, 4)));
    }
}

// Takes the played buffers off the queue and refills them from the stream.
void Refill(SStreamVoice& v) {
    ALint processed = SourceInt(v.source, AL_BUFFERS_PROCESSED);
    while (processed-- > 0) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(v.source, 1, &buffer);
        const auto it = std::find(v.buffers.begin(), v.buffers.end(), buffer);
        const size_t index = size_t(it - v.buffers.begin());
        if (it != v.buffers.end()) {
            // Must use the size the buffer had when it was queued, before the refill overwrites
            // it. Sizes differ between buffers, so bufferSize would not do.
            v.playedBytes += v.bufferBytes[index];
            v.bufferBytes[index] = 0;
        }
        v.map.DropBefore(v.playedBytes);
        // Once the data has ended the loop still unqueues. AL_BYTE_OFFSET counts from the head of
        // the queue, so playedBytes has to move along with each removal.
        if ((v.dataFlags & kDataEnded) || it == v.buffers.end() || !v.functions.read) continue;
        const SStreamPositionReport before = Report();
        const int r = v.functions.read(v.handle, v.scratch.data(), v.bufferSize);
        const int n = std::clamp(r, 0, v.bufferSize);
        const SStreamPositionReport after = Report();
        int uploaded = 0;
        // A buffer that received no whole frame stays off the queue.
        if (Upload(v, buffer, v.scratch.data(), n, uploaded)) {
            Record(v, before, after, uploaded);
            v.queuedBytes += uploaded;
            v.bufferBytes[index] = uploaded;
            alSourceQueueBuffers(v.source, 1, &buffer);
        }
        // A short read is still queued above; the flag just stops further reading.
        if (r != v.bufferSize) v.dataFlags |= kDataEnded;
    }
    // Recovery after a starvation: the source stopped with buffers still to play.
    if (SourceInt(v.source, AL_SOURCE_STATE) != AL_PLAYING && SourceInt(v.source, AL_BUFFERS_QUEUED) >
                                                                  SourceInt(v.source, AL_BUFFERS_PROCESSED))
        alSourcePlay(v.source);
}

// The queue is detached and the source deleted before the buffers, because OpenAL will not delete
// a buffer that is attached to a source.
void DeleteAl(SStreamVoice& v) {
    if (v.source) {
        DetachQueue(v);
        alDeleteSources(1, &v.source);
        v.source = 0;
    }
    if (!v.buffers.empty()) alDeleteBuffers(ALsizei(v.buffers.size()), v.buffers.data());
    v.buffers.clear();
    v.bufferBytes.clear();
}

// Does nothing for a voice that is not playing, so repeated calls cannot lower the count twice.
void MarkStopped(SStreamVoice& v) {
    if (v.stateFlags & kStatePlaying) {
        v.stateFlags &= ~(kStatePlaying | kStatePaused);
        --Layer().playing;
    }
}

// The voice must be in the layer's list, as the erase at the end relies on finding it. That erase
// destroys the object, so it comes last and neither voice nor v may be used afterwards.
void FreeVoiceNow(SStreamVoice* voice) {
    SLayer& l = Layer();
    SStreamVoice& v = *voice;
    if (v.source) alSourceStop(v.source);
    MarkStopped(v);
    if (v.functions.close && v.handle != -1) v.functions.close(v.handle);
    v.handle = -1;
    DeleteAl(v);
    RemoveFade(voice);
    l.voices.erase(std::find_if(l.voices.begin(), l.voices.end(), [voice](const auto& p) { return p.get() == voice; }));
}

}  // namespace

void StreamSetPositionSource(StreamPositionSource source) { Layer().positionSource = source; }
void StreamSetTraceHook(void (*hook)(const char*)) { Layer().trace = hook; }
void StreamSetClock(uint32_t (*clock)()) { Layer().clock = clock; }

int StreamInit(int bufferCount, int bufferSize, int rate) {
    SLayer& l = Layer();
    l.bufferCount = std::max(bufferCount, 1);
    // Whole stereo frames.
    l.bufferSize = std::max(bufferSize - bufferSize % 4, 4);
    l.defaultRate = rate > 0 ? rate : 22050;
    while (!l.voices.empty()) FreeVoiceNow(l.voices.front().get());
    l.fades.clear();
    l.playing = 0;
    // Voices left from an earlier init have been freed by this point, whether or not a context is
    // found.
    l.initialised = alcGetCurrentContext() != nullptr;
    if (!l.initialised) return Result(kStreamNoContext);
    l.masterVolume = kStreamMaxVolume;
    return Result(kStreamOk);
}

void StreamShutdown() {
    SLayer& l = Layer();
    while (!l.voices.empty()) FreeVoiceNow(l.voices.front().get());
    l.fades.clear();
    l.playing = 0;
    l.initialised = false;
}

bool StreamIsInitialised() { return Layer().initialised; }
int StreamGetLastError() { return Layer().lastError; }
int StreamVoiceCount() { return int(Layer().voices.size()); }

SStreamVoice* StreamCreateVoice(int mode) {
    SLayer& l = Layer();
    if (!l.initialised) {
        Result(kStreamNotInitialised);
        return nullptr;
    }
    // The voice copies the layer's sizes and rate but gets no source yet; StreamStartAt refuses it
    // until StreamOpen has made one.
    auto voice = std::make_unique<SStreamVoice>();
    voice->functions = StreamDefaultFunctions();
    voice->mode = mode & (kStreamModeWhole | kStreamModeStreaming | kStreamModeFreeWhenDone);
    if (mode & kStreamDataStreaming) voice->dataFlags |= kStreamDataStreaming;
    voice->bufferCount = l.bufferCount;
    voice->bufferSize = l.bufferSize;
    voice->frequency = l.defaultRate;
    // The pointer stays good as the list grows, because the list moves the owners and not the
    // voices.
    SStreamVoice* raw = voice.get();
    l.voices.insert(l.voices.begin(), std::move(voice));
    Result(kStreamOk);
    return raw;
}

int StreamSetVoiceFunctions(SStreamVoice* voice, int (*open)(const char*, int), int (*close)(int),
                            int (*read)(int, void*, int), int (*unused)(int, const void*, int),
                            int (*seek)(int, int, int), int (*tell)(int), int (*length)(int)) {
    if (const int e = Check(voice)) return Result(e);
    SStreamFunctions& f = voice->functions;
    if (open) f.open = open;
    if (close) f.close = close;
    if (read) f.read = read;
    if (unused) f.unused = unused;
    if (seek) f.seek = seek;
    if (tell) f.tell = tell;
    if (length) f.length = length;
    return Result(kStreamOk);
}

int StreamSetEventFunction(SStreamVoice* voice, StreamEventFunction function, void* data) {
    if (const int e = Check(voice)) return Result(e);
    voice->event = function;
    voice->eventData = data;
    return Result(kStreamOk);
}

int StreamSetBuffers(SStreamVoice* voice, int count, int size) {
    if (const int e = Check(voice)) return Result(e);
    if (count < 1 || size < 4) return Result(kStreamBadValue);
    voice->bufferCount = count;
    voice->bufferSize = size - size % 4;
    // A voice that has not been opened has no buffers yet; StreamOpen will create them with the
    // new count.
    if (!voice->buffers.empty()) {
        // New buffers for an open voice; what was queued is dropped.
        DetachQueue(*voice);
        alDeleteBuffers(ALsizei(voice->buffers.size()), voice->buffers.data());
        voice->buffers.assign(size_t(count), 0);
        voice->bufferBytes.assign(size_t(count), 0);
        alGenBuffers(count, voice->buffers.data());
        voice->nextBuffer = 0;
    }
    if (!voice->scratch.empty()) voice->scratch.resize(size_t(voice->bufferSize));
    return Result(kStreamOk);
}

int StreamGetBufferSize(SStreamVoice* voice) { return Check(voice) == kStreamOk ? voice->bufferSize : 0; }

int StreamOpen(SStreamVoice* voice, const char* name) {
    if (const int e = Check(voice)) return Result(e);
    SStreamVoice& v = *voice;
    if (!v.source) {
        // Clears an older error, so the checks below see only what these calls raised.
        alGetError();
        alGenSources(1, &v.source);
        if (alGetError() != AL_NO_ERROR) {
            v.source = 0;
            return Result(kStreamNoVoice);
        }
        // Position zero relative to the listener keeps the voice unaffected by listener movement.
        alSourcei(v.source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(v.source, AL_POSITION, 0.0f, 0.0f, 0.0f);
        v.buffers.assign(size_t(v.bufferCount), 0);
        v.bufferBytes.assign(size_t(v.bufferCount), 0);
        alGenBuffers(v.bufferCount, v.buffers.data());
        if (alGetError() != AL_NO_ERROR) {
            // The names were filled with 0, which OpenAL ignores on deletion, so cleaning up after
            // a failed generation works.
            DeleteAl(v);
            return Result(kStreamNoVoice);
        }
    }
    v.handle = v.functions.open ? v.functions.open(name, 0x8000) : -1;
    // The source and buffers are kept, and a later StreamOpen reuses them.
    if (v.handle == -1) return Result(kStreamOpenFailed);
    return Result(kStreamOk);
}

int StreamStart(SStreamVoice* voice) { return StreamStartAt(voice, 0); }

int StreamStartAt(SStreamVoice* voice, int position) {
    if (const int e = Check(voice)) return Result(e);
    SStreamVoice& v = *voice;
    if (!v.source) return Result(kStreamNoVoice);
    v.stateFlags &= ~kStateFinished;
    // A whole-mode voice is primed here, once. A streaming voice is primed by StreamSetPosition
    // below, which runs on each start.
    if (!(v.mode & kStreamModeStreaming) && !v.primedWhole) {
        DetachQueue(v);
        v.map.Clear();
        v.queuedBytes = v.playedBytes = 0;
        v.nextBuffer = 0;
        v.dataFlags &= ~kDataEnded;
        Prime(v);
    }
    StreamSetPosition(voice, position < 0 ? 0 : position);
    ApplyGain(v);
    alSourcePlay(v.source);
    if (!(v.stateFlags & kStatePlaying)) ++Layer().playing;
    v.stateFlags |= kStatePlaying;
    v.stateFlags &= ~kStatePaused;
    return Result(kStreamOk);
}

int StreamSetPosition(SStreamVoice* voice, int position) {
    if (const int e = Check(voice)) return Result(e);
    SStreamVoice& v = *voice;
    if (position < 0) position = 0;
    if (!(v.mode & kStreamModeStreaming)) {
        // The data is in one buffer already, so a seek just moves the play cursor.
        if (v.source) alSourcei(v.source, AL_BYTE_OFFSET, position);
        return Result(kStreamOk);
    }
    Trace("Set Position %d\n", position);
    // With buffers of 32768, position 100000 becomes 98304.
    const int aligned = v.bufferSize > 0 ? position / v.bufferSize * v.bufferSize : position;
    if (v.functions.seek && v.handle != -1) v.functions.seek(v.handle, aligned, 0);
    // Cleared before priming, so a voice that had reached its end can read again; Prime sets it
    // anew on a short read.
    v.dataFlags &= ~kDataEnded;
    v.map.Clear();
    DetachQueue(v);
    // The counters and the map share one origin and must be reset together, or lookups would land
    // in the wrong range. The source is left stopped, and StreamStartAt plays it.
    v.queuedBytes = v.playedBytes = 0;
    v.nextBuffer = 0;
    v.startPosition = aligned;
    v.runningOffset = aligned;
    Prime(v);
    return Result(kStreamOk);
}

int StreamPause(SStreamVoice* voice) {
    if (const int e = Check(voice)) return Result(e);
    if (!(voice->stateFlags & kStatePlaying)) return Result(kStreamNotPlaying);
    if (voice->stateFlags & kStatePaused) return Result(kStreamAlreadyPaused);
    alSourcePause(voice->source);
    voice->stateFlags |= kStatePaused;
    return Result(kStreamOk);
}

int StreamResume(SStreamVoice* voice) {
    if (const int e = Check(voice)) return Result(e);
    if (!(voice->stateFlags & kStatePlaying) || !(voice->stateFlags & kStatePaused)) return Result(kStreamNotPaused);
    alSourcePlay(voice->source);
    voice->stateFlags &= ~kStatePaused;
    return Result(kStreamOk);
}

int StreamStop(SStreamVoice* voice) {
    if (const int e = Check(voice)) return Result(e);
    // A paused voice passes this test, so it can be stopped without being resumed first.
    if (!(voice->stateFlags & kStatePlaying)) return Result(kStreamNotPlaying);
    alSourceStop(voice->source);
    MarkStopped(*voice);
    return Result(kStreamOk);
}

bool StreamIsPlaying(SStreamVoice* voice) { return Check(voice) == kStreamOk && (voice->stateFlags & kStatePlaying); }
bool StreamIsPaused(SStreamVoice* voice) { return Check(voice) == kStreamOk && (voice->stateFlags & kStatePaused); }
bool StreamDataEnded(SStreamVoice* voice) { return Check(voice) == kStreamOk && (voice->dataFlags & kDataEnded); }

int StreamSetVolume(SStreamVoice* voice, int volume) {
    if (const int e = Check(voice)) return Result(e);
    voice->volume = volume;
    ApplyGain(*voice);
    return Result(kStreamOk);
}

int StreamSetMasterVolume(int volume) {
    if (volume > kStreamMaxVolume) return Result(kStreamBadValue);
    Layer().masterVolume = volume;
    for (const auto& v : Layer().voices) ApplyGain(*v);
    return Result(kStreamOk);
}

int StreamGetVolume(SStreamVoice* voice) {
    if (Check(voice) != kStreamOk || !voice->source) return 0;
    ALfloat gain = 0;
    alGetSourcef(voice->source, AL_GAIN, &gain);
    const int fromGain = int(gain * float(kStreamMaxVolume));
    // The gain is a float, so the conversion back may be slightly off; within 20 steps the stored
    // volume is returned. A larger gap means the master volume is at work, and the level in effect
    // is returned: volume 32767 under a master of 16384 reads as about 16384.
    return std::abs(fromGain - voice->volume) <= 20 ? voice->volume : fromGain;
}

int StreamByteOffset(SStreamVoice* voice) {
    if (Check(voice) != kStreamOk) return 0;
    return SourceInt(voice->source, AL_BYTE_OFFSET);
}

int StreamAddFade(SStreamVoice* voice, int durationMs, int target, int mode) {
    SLayer& l = Layer();
    if (!l.initialised) return Result(kStreamNotInitialised);
    if (!voice || !Alive(voice)) return Result(kStreamNoVoice);
    SFadeEntry* entry = nullptr;
    for (SFadeEntry& e : l.fades)
        if (e.voice == voice) entry = &e;
    if (!entry) {
        l.fades.insert(l.fades.begin(), SFadeEntry());
        entry = &l.fades.front();
    }
    entry->voice = voice;
    entry->target = target;
    // Must come before the fade touches the volume: it is the level the fade starts from and the
    // one restored after a fade to silence.
    entry->start = StreamGetVolume(voice);
    entry->mode = mode;
    entry->duration = std::max(durationMs, 1);
    entry->end = Ticks() + uint32_t(entry->duration);
    voice->stateFlags |= kStateFading;
    // A paused voice counts as playing, so it gets the fade but is not resumed.
    if (!(voice->stateFlags & kStatePlaying)) StreamStart(voice);
    return Result(kStreamOk);
}

// The volumes stay where the fades had brought them, and no fade event is sent.
void StreamCancelFades() {
    for (SFadeEntry& e : Layer().fades)
        if (Alive(e.voice)) e.voice->stateFlags &= ~kStateFading;
    Layer().fades.clear();
}

int StreamFadeCount() { return int(Layer().fades.size()); }

void StreamGetPlayingPosition(SStreamVoice* voice, int& song, int& segment, int& offset) {
    song = segment = offset = -1;
    if (Check(voice) != kStreamOk || !voice->source) return;
    // With 65536 bytes played and taken off, an offset of 1000 is position 66536. In a range that
    // starts at 60000 with offset 500, that is byte 7036 of the segment.
    const int64_t at = voice->playedBytes + SourceInt(voice->source, AL_BYTE_OFFSET);
    if (const SStreamRange* r = voice->map.Find(at)) {
        song = r->song;
        segment = r->segment;
        offset = int(at - r->start) + r->offset;
    }
}

int StreamPositionRangeCount(SStreamVoice* voice) { return Check(voice) == kStreamOk ? int(voice->map.Count()) : 0; }

int StreamFreeVoice(SStreamVoice* voice) {
    if (const int e = Check(voice)) return Result(e);
    FreeVoiceNow(voice);
    return Result(kStreamOk);
}

void MusicService() {
    SLayer& l = Layer();
    if (!l.initialised) return;
    const uint32_t now = Ticks();
    // An event may force a new song, which frees voices and adds fades: each entry is taken off the
    // list before its event runs, and the walk starts over after every event.
    bool again = true;
    while (again) {
        again = false;
        for (size_t i = 0; i < l.fades.size(); ++i) {
            SFadeEntry& e = l.fades[i];
            // The signed difference survives a wrap of the tick counter: an end of 10 seen at
            // 4294967290 leaves 16 ms.
            const int32_t remaining = int32_t(e.end - now);
            if (remaining > 0) {
                const float part = float(remaining) / float(e.duration);
                StreamSetVolume(e.voice, int(part * float(e.start - e.target)));
                continue;
            }
            // A copy is needed because the erase invalidates e.
            const SFadeEntry done = e;
            l.fades.erase(l.fades.begin() + long(i));
            SStreamVoice* v = done.voice;
            if (!Alive(v)) {
                again = true;
                break;
            }
            v->stateFlags &= ~kStateFading;
            // A fade to silence pauses first and then restores the starting volume, so the
            // restored level is not heard and a later resume plays at it.
            if (done.target == 0) {
                StreamPause(v);
                StreamSetVolume(v, done.start);
            }
            if (v->event) v->event(v, kStreamEventFadeEnded, v->eventData);
            again = true;
            break;
        }
    }
}

int StreamService() {
    SLayer& l = Layer();
    if (!l.initialised) return Result(kStreamNotInitialised);
    // Keeps the last condition met in the walk, so a paused or finished voice gives a non-zero
    // code though the other voices were serviced.
    int result = kStreamOk;
    // The finish event may free voices: walk a copy and skip the ones that are gone.
    std::vector<SStreamVoice*> voices;
    for (const auto& v : l.voices) voices.push_back(v.get());
    for (SStreamVoice* voice : voices) {
        if (!Alive(voice)) continue;
        SStreamVoice& v = *voice;
        if (!v.source) {
            result = kStreamNoVoice;
            continue;
        }
        if (v.stateFlags & kStateFinished) {
            result = kStreamBadValue;
            continue;
        }
        if (!(v.stateFlags & kStatePlaying) || (v.stateFlags & kStatePaused)) {
            result = kStreamNotPlaying;
            continue;
        }
        if (!(v.dataFlags & kDataEnded) && (v.mode & kStreamModeStreaming)) Refill(v);
        // A whole-mode voice that read its full length does not carry kDataEnded, so its mode is
        // tested as well.
        if (!(v.dataFlags & kDataEnded) && !(v.mode & kStreamModeWhole)) continue;
        // The data has ended: the voice finishes once the source has played out what it holds.
        if (v.mode & kStreamModeStreaming) Refill(v);
        if (SourceInt(v.source, AL_SOURCE_STATE) == AL_PLAYING) continue;
        const StreamEventFunction event = v.event;
        // Cleared before the call, so the finish is reported once and the handler can install a
        // new function. A voice that is started again needs its event function set again.
        v.event = nullptr;
        if (event) event(voice, kStreamEventFinished, v.eventData);
        // The handler may have freed the voice, and v would then refer to a destroyed object.
        if (!Alive(voice)) continue;
        if (v.mode & kStreamModeFreeWhenDone) {
            StreamFreeVoice(voice);
        } else {
            // Later service calls pass over the voice until StreamStartAt clears this flag.
            v.stateFlags |= kStateFinished;
            alSourceStop(v.source);
            MarkStopped(v);
        }
    }
    return Result(result);
}
