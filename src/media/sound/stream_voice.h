#pragma once

// Streaming voices: long audio through one OpenAL source and a small ring of queued buffers. A
// voice pulls 16-bit stereo PCM through its read function, keeps its queue full when serviced,
// fades its volume over time and reports its end through an event function. Every operation
// answers one of the result codes below and keeps it as the layer's last error.

#include <cstdint>

struct SStreamVoice;

constexpr int kStreamOk = 0;
constexpr int kStreamNoContext = 1;
constexpr int kStreamNotInitialised = 21;
constexpr int kStreamNoVoice = 22;
constexpr int kStreamOpenFailed = 25;
constexpr int kStreamNotPlaying = 27;
constexpr int kStreamAlreadyPaused = 28;
constexpr int kStreamNotPaused = 29;
constexpr int kStreamNoMemory = 31;
constexpr int kStreamBadValue = 32;

// Mode flags given at creation.
constexpr int kStreamModeWhole = 1;         // the whole stream in one buffer
constexpr int kStreamModeStreaming = 2;     // refilled from the stream while it plays
constexpr int kStreamModeFreeWhenDone = 4;  // freed by the service once it has finished
constexpr int kStreamDataStreaming = 0x20;  // data flag a streaming creation carries

// Event codes.
constexpr int kStreamEventFinished = 1;
constexpr int kStreamEventFadeEnded = 0x4000;

constexpr int kStreamMaxVolume = 32767;

using StreamEventFunction = void (*)(SStreamVoice* voice, int event, void* data);

// What the reader of a voice's data says about the bytes its last read delivered, for the
// position map: the song and segment being read now, how many bytes at the end of the last read
// came from a file that followed a boundary and where in that file they started, and the sample
// rate of the data (0: the layer's default).
struct SStreamPositionReport {
    int song = -1;
    int segment = -1;
    int boundaryBytes = 0;
    int boundaryOffset = 0;
    int rate = 0;
};
using StreamPositionSource = void (*)(SStreamPositionReport& report);
// The music module installs its own; null reports nothing.
void StreamSetPositionSource(StreamPositionSource source);
// Receives the layer's trace lines ("Set Position %d\n"); null drops them.
void StreamSetTraceHook(void (*hook)(const char* text));
// The milliseconds fades run on; null is SDL's tick count. A test drives it from the samples its
// device has rendered, so fades follow the sound rather than the wall clock.
void StreamSetClock(uint32_t (*clock)());

// Needs a current OpenAL context (else 1).
int StreamInit(int bufferCount, int bufferSize, int rate);
void StreamShutdown();
bool StreamIsInitialised();
int StreamGetLastError();
int StreamVoiceCount();

// Null (last error 21) when the layer is not initialised.
SStreamVoice* StreamCreateVoice(int mode);
// Null arguments keep the current functions.
int StreamSetVoiceFunctions(SStreamVoice* voice, int (*open)(const char*, int), int (*close)(int),
                            int (*read)(int, void*, int), int (*unused)(int, const void*, int),
                            int (*seek)(int, int, int), int (*tell)(int), int (*length)(int));
int StreamSetEventFunction(SStreamVoice* voice, StreamEventFunction function, void* data);
int StreamSetBuffers(SStreamVoice* voice, int count, int size);
int StreamGetBufferSize(SStreamVoice* voice);
// Creates the source and buffers and opens the stream through the voice's open function.
int StreamOpen(SStreamVoice* voice, const char* name);
int StreamStart(SStreamVoice* voice);
int StreamStartAt(SStreamVoice* voice, int position);
// A streaming voice seeks to position rounded down to its buffer size and primes its queue again.
int StreamSetPosition(SStreamVoice* voice, int position);
int StreamPause(SStreamVoice* voice);
int StreamResume(SStreamVoice* voice);
int StreamStop(SStreamVoice* voice);
bool StreamIsPlaying(SStreamVoice* voice);
bool StreamIsPaused(SStreamVoice* voice);
// The voice's data ended: what is queued is the last of it.
bool StreamDataEnded(SStreamVoice* voice);
// 0..32767, scaled by the master volume.
int StreamSetVolume(SStreamVoice* voice, int volume);
// 32 for a volume above 32767.
int StreamSetMasterVolume(int volume);
int StreamGetVolume(SStreamVoice* voice);
int StreamByteOffset(SStreamVoice* voice);
// Fades the volume to target over durationMs (at least 1); mode 1 pauses the voice at the end.
int StreamAddFade(SStreamVoice* voice, int durationMs, int target, int mode);
void StreamCancelFades();
int StreamFadeCount();
// Song, segment and byte inside the segment of the sample now audible; -1 each when unknown.
void StreamGetPlayingPosition(SStreamVoice* voice, int& song, int& segment, int& offset);
// Ranges the voice's position map holds now (for tests).
int StreamPositionRangeCount(SStreamVoice* voice);
int StreamFreeVoice(SStreamVoice* voice);

// The per-frame service of the fades (the frame tick runs it).
void MusicService();
// Refills the queues of the playing voices and finishes the ones that have played out.
int StreamService();
