#pragma once

#include <cstddef>
#include <cstdint>

// Ogg Vorbis through vorbisfile, reading its file through the caller's functions (C-library
// meaning: read answers the bytes read; seek answers 0 or -1; origin 0 start, 1 current, 2 end).
// The decoder never closes the file: its owner does.
struct SVorbisIo {
    size_t (*read)(void* buffer, size_t size, size_t count, void* file) = nullptr;
    int (*seek)(void* file, int64_t offset, int origin) = nullptr;
    long (*tell)(void* file) = nullptr;
};

struct SVorbisDecoder;

// Null when the bytes are not an Ogg Vorbis stream vorbisfile can open; pcmBytes is the 16-bit PCM
// the stream holds (frames x channels x 2).
SVorbisDecoder* VorbisDecoderCreate(void* file, const SVorbisIo& io, int* channels, int* rate, int64_t* pcmBytes);
// 16-bit signed little-endian samples, channels interleaved, in whole frames. Answers the bytes
// written, 0 at the end; -1 on a decoding error, after which the decoder is closed and reads
// answer 0.
int VorbisDecoderRead(SVorbisDecoder* decoder, uint8_t* buffer, int bytes);
// Positions the decoder at a PCM frame (sample-exact); false when it cannot seek.
bool VorbisDecoderSeekFrame(SVorbisDecoder* decoder, int64_t frame);
void VorbisDecoderFree(SVorbisDecoder* decoder);

// A block of bytes in memory read through SVorbisIo: reads stop at its end and seeks outside it
// are refused.
struct SAudioMemoryBlock {
    const uint8_t* data = nullptr;
    int64_t position = 0;
    int64_t size = 0;
};
const SVorbisIo& AudioMemoryIo();
