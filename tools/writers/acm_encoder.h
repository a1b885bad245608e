#pragma once

#include <cstdint>
#include <span>
#include <vector>

// The engine's own ACM writer: no outside tool writes the format, so the sound fixtures and the
// sample installation's music are made here and checked as round trips through the decoder.

// Bits in the order the decoder takes them: least significant first, bytes filled from their low end.
class CAcmBitWriter {
public:
    void Put(uint32_t value, int bits);
    // The bytes so far, the last one padded with zero bits.
    std::vector<uint8_t> Finish();

private:
    std::vector<uint8_t> m_bytes;
    uint64_t m_buffer = 0;
    int m_count = 0;
};

struct SAcmEncodeOptions {
    int level = 0;   // 0..15; cols = 2^level
    int rows = 16;   // 1..4095
    int channels = 1;
    int rate = 22050;
    // Coefficient step of every block (the amplitude the fillers scale); 1 keeps the most detail.
    int amplitude = 1;
    // -1: each column takes the cheapest filler that holds its values; else this filler code for
    // every column (encoding fails when a column's values do not fit it).
    int forcedFiller = -1;
};

// Writes the header and the blocks for the interleaved 16-bit samples. Level 0 stores the samples
// exactly; higher levels store the sub-band coefficients of the decoder's synthesis, found by its
// exact (two-sided) inverse and rounded, so the decoded samples come within a few steps of the
// input. False for options outside the format.
bool AcmEncode(std::span<const int16_t> samples, const SAcmEncodeOptions& options, std::vector<uint8_t>& out);

// The 14-byte header alone (for hand-made streams).
void AcmWriteHeader(CAcmBitWriter& bits, uint32_t samples, int channels, int rate, int level, int rows);

// "SFAD", the block's length big-endian, the block, then the ACM stream.
std::vector<uint8_t> WriteSfad(std::span<const uint8_t> prefix, std::span<const uint8_t> acm);
// The WAVC sound container around an ACM stream: "WAVC" "V1.0", sizes, the data offset (28),
// channels, bits per sample and rate.
std::vector<uint8_t> WriteWavc(std::span<const uint8_t> acm, uint32_t uncompressedSize, int channels, int bits,
                               int rate);
