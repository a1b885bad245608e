#pragma once

// Audio streams: a sound file read as 16-bit PCM bytes through 1-based integer handles, in the
// style of file descriptors. Files are recognised by their first four bytes: "OggS" is Ogg Vorbis,
// "SFAD" an ACM stream with a block of bytes laid over the start of its output, anything else ACM.
// Streams whose name the filter declines are read raw.

// Given a writable copy of the file name (room for kAudioStreamNameMax characters and a NUL);
// answers whether the stream is decoded. It may rewrite the name.
using AudioStreamNameFilter = bool (*)(char* name);
constexpr int kAudioStreamNameMax = 259;

// Open flags, with the meaning of the C library's descriptor flags.
constexpr int kAudioStreamWrite = 1;
constexpr int kAudioStreamUpdate = 2;
constexpr int kAudioStreamText = 0x4000;
constexpr int kAudioStreamBinary = 0x8000;

// The filter in place at start: the name takes the extension "raw" and the stream is read raw.
bool AudioStreamRawFilter(char* name);

// Closes every open stream, installs the filter (null keeps the current one) and registers the
// stream functions as the streaming voices' defaults.
void AudioStreamInit(AudioStreamNameFilter filter);
// A handle from 1, or -1 when the file does not open.
int AudioStreamOpen(const char* name, int flags);
// Bytes delivered: 0 for a handle that is not open and at the end; -1 when the Vorbis decoder
// fails (the stream then delivers nothing more).
int AudioStreamRead(int handle, void* buffer, int count);
// origin 0 from the start, 1 from the position, 2 from the end; answers the new position (-1 for a
// handle that is not open). Decoded streams decode forward to the target; backwards they start
// again from the beginning of the file.
int audioSeek(int handle, int offset, int origin);
int AudioStreamTell(int handle);
// PCM bytes the stream holds (raw streams: the file's length).
int AudioStreamLength(int handle);
int AudioStreamRate(int handle);
int AudioStreamClose(int handle);
// Streams open now, for tests and leak checks.
int AudioStreamOpenCount();
