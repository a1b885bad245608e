#pragma once

#include <cstdint>
#include <span>

// The engine's ACM sound format: a 14-byte header and a bit stream of blocks. Each block holds
// cols x rows values (cols = 2^level), filled column by column through one of the filler codes and,
// for level > 0, rebuilt by a sub-band synthesis whose state runs on from block to block.

// Hands the decoder up to size bytes of the stream; answers how many it gave (0 at the end).
using AcmReadFunction = int (*)(void* userData, uint8_t* buffer, int size);

struct SAcmDecoder;

constexpr uint32_t kAcmSignature = 0x032897;
constexpr int kAcmVersion = 1;
constexpr int kAcmHeaderSize = 14;
// A block is decoded whole into memory: headers asking for more values than this are refused, so a
// crafted file cannot make the decoder allocate hundreds of megabytes.
constexpr int kAcmMaxBlockLength = 1 << 20;
// Larger sample counts would overflow the byte length of the decoded stream.
constexpr uint32_t kAcmMaxSamples = 0x3FFFFFFF;

struct SAcmHeader {
    uint32_t samples = 0;  // 16-bit samples, all channels together
    int channels = 0;
    int rate = 0;
    int level = 0;
    int rows = 0;
};

// Reads and checks the 14-byte header at the start of bytes. False for a short header, a wrong
// signature or version, no rows, or a block or sample count beyond the limits above.
bool AcmParseHeader(std::span<const uint8_t> bytes, SAcmHeader& out);
// The least number of bits a stream with this header takes: every block spends at least its
// amplitude fields and one filler code per column.
uint64_t AcmMinimumBits(const SAcmHeader& header);

// Reads the header through the reader. Null (and zeros in the outputs) when the header is refused
// or memory runs out.
SAcmDecoder* AcmDecoderCreate(AcmReadFunction reader, void* userData, int* channels, int* rate,
                              int* samples);
// Writes whole 16-bit little-endian samples, in stored order (channels interleaved as stored);
// answers the bytes written. Stops early at the end of the samples or at a block that fails.
int AcmDecoderRead(SAcmDecoder* decoder, uint8_t* buffer, int bytes);
void AcmDecoderFree(SAcmDecoder* decoder);

// Decoders alive, ACM and Vorbis together; the shared amplitude table lives while this is not 0.
int AudioDecoderLiveCount();
// Counting for the Vorbis decoders, which share the table's lifetime.
void AudioDecoderRetain();
void AudioDecoderRelease();
