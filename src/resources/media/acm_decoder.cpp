#include "resources/media/acm_decoder.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "core/types/byte_reader.h"

namespace {

constexpr int kInputSize = 512;

// One table of amplitudes for all decoders, indexed -32768..32767 around its middle. Every block
// rewrites the part it uses before its fillers run, and decoding runs on one thread.
int g_nLiveDecoders = 0;
std::unique_ptr<int16_t[]> g_pAmplitudes;
// Entries each side of the middle that the last block filled (the rest are 0).
int g_nAmplitudeExtent = 0;

inline int16_t Wrap16(int64_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v)); }
// The synthesis works on 32-bit integers that wrap as the stored format's arithmetic does.
inline int32_t Add(int32_t a, int32_t b) { return static_cast<int32_t>(uint32_t(a) + uint32_t(b)); }
inline int32_t Sub(int32_t a, int32_t b) { return static_cast<int32_t>(uint32_t(a) - uint32_t(b)); }
inline int32_t Twice(int32_t a) { return static_cast<int32_t>(uint32_t(a) << 1); }

bool RetainTable() {
    if (g_nLiveDecoders == 0) {
        g_pAmplitudes.reset(new (std::nothrow) int16_t[65536]());
        if (!g_pAmplitudes) return false;
        g_nAmplitudeExtent = 0;
    }
    ++g_nLiveDecoders;
    return true;
}

void ReleaseTable() {
    if (g_nLiveDecoders > 0 && --g_nLiveDecoders == 0) g_pAmplitudes.reset();
}

bool HeaderAcceptable(uint32_t signature, uint32_t version, const SAcmHeader& h) {
    if (signature != kAcmSignature || version != uint32_t(kAcmVersion)) return false;
    if (h.rows < 1 || h.samples > kAcmMaxSamples) return false;
    return (int64_t(1) << h.level) * h.rows <= kAcmMaxBlockLength;
}

}  // namespace

struct SAcmDecoder {
    AcmReadFunction reader = nullptr;
    void* userData = nullptr;
    uint8_t input[kInputSize] = {};
    CByteReader in;
    uint32_t bits = 0;
    int bitCount = 0;

    int level = 0;
    int cols = 1;
    int rows = 0;
    int blockLength = 0;
    int stepRows = 1;
    // Synthesis state per level: the first level keeps 16-bit pairs, the others 32-bit pairs.
    std::unique_ptr<int16_t[]> wrapFirst;
    std::unique_ptr<int32_t[]> wrapRest;
    std::unique_ptr<int32_t[]> block;

    int channels = 0;
    int rate = 0;
    uint32_t samplesLeft = 0;
    int readPos = 0;
    int valuesLeft = 0;

    void AddByte() {
        if (in.Remaining() == 0) {
            int n = reader ? reader(userData, input, kInputSize) : 0;
            // At the end of the data decoding runs on over zeros; the sample count ends the stream.
            if (n <= 0) {
                std::memset(input, 0, kInputSize);
                n = kInputSize;
            }
            in = CByteReader(std::span<const uint8_t>(input, size_t(std::min(n, kInputSize))), "ACM stream");
        }
        uint8_t byte = 0;
        in.U8(byte);
        bits |= uint32_t(byte) << bitCount;
        bitCount += 8;
    }

    // n is at most 24, so the held bits never pass 31.
    uint32_t Get(int n) {
        while (bitCount < n) AddByte();
        const uint32_t v = bits & ((1u << n) - 1);
        bits >>= n;
        bitCount -= n;
        return v;
    }
    bool Bit() { return Get(1) != 0; }
};

bool AcmParseHeader(std::span<const uint8_t> bytes, SAcmHeader& out) {
    out = SAcmHeader();
    CByteReader r(bytes, "ACM header");
    uint8_t sig[3] = {};
    uint8_t version = 0;
    uint16_t channels = 0, rate = 0, packed = 0;
    SAcmHeader h;
    r.Bytes(sig, 3);
    r.U8(version);
    r.U32(h.samples);
    r.U16(channels);
    r.U16(rate);
    r.U16(packed);
    if (r.Failed()) return false;
    h.channels = channels;
    h.rate = rate;
    h.level = packed & 15;
    h.rows = packed >> 4;
    const uint32_t signature = sig[0] | uint32_t(sig[1]) << 8 | uint32_t(sig[2]) << 16;
    if (!HeaderAcceptable(signature, version, h)) return false;
    out = h;
    return true;
}

uint64_t AcmMinimumBits(const SAcmHeader& h) {
    const uint64_t blockLength = (uint64_t(1) << h.level) * uint64_t(h.rows);
    if (blockLength == 0) return 0;
    const uint64_t blocks = (uint64_t(h.samples) + blockLength - 1) / blockLength;
    return kAcmHeaderSize * 8 + blocks * (20 + 5 * (uint64_t(1) << h.level));
}

int AudioDecoderLiveCount() { return g_nLiveDecoders; }
void AudioDecoderRetain() { RetainTable(); }
void AudioDecoderRelease() { ReleaseTable(); }

SAcmDecoder* AcmDecoderCreate(AcmReadFunction reader, void* userData, int* channels, int* rate, int* samples) {
    if (channels) *channels = 0;
    if (rate) *rate = 0;
    if (samples) *samples = 0;
    std::unique_ptr<SAcmDecoder> d(new (std::nothrow) SAcmDecoder());
    if (!d) return nullptr;
    d->reader = reader;
    d->userData = userData;

    // The header is 14 whole bytes at the start of the bit stream.
    uint8_t header[kAcmHeaderSize];
    for (uint8_t& b : header) b = uint8_t(d->Get(8));
    SAcmHeader h;
    if (!AcmParseHeader(header, h)) return nullptr;

    d->level = h.level;
    d->cols = 1 << h.level;
    d->rows = h.rows;
    d->blockLength = d->cols * d->rows;
    d->stepRows = std::max(2048 / d->cols - 2, 1);
    if (h.level > 0) {
        d->wrapFirst.reset(new (std::nothrow) int16_t[size_t(d->cols)]());
        d->wrapRest.reset(new (std::nothrow) int32_t[size_t(d->cols)]());
        if (!d->wrapFirst || !d->wrapRest) return nullptr;
    }
    d->block.reset(new (std::nothrow) int32_t[size_t(d->blockLength)]());
    if (!d->block) return nullptr;
    if (!RetainTable()) return nullptr;

    d->channels = h.channels;
    d->rate = h.rate;
    d->samplesLeft = h.samples;
    if (channels) *channels = h.channels;
    if (rate) *rate = h.rate;
    if (samples) *samples = int(h.samples);
    return d.release();
}

void AcmDecoderFree(SAcmDecoder* decoder) {
    if (!decoder) return;
    delete decoder;
    ReleaseTable();
}

namespace {

inline int32_t Amp(int index) { return g_pAmplitudes[size_t(index + 32768)]; }

constexpr int kPairs2[4] = {-2, -1, 1, 2};
constexpr int kPairs3[4] = {-3, -2, 2, 3};
constexpr int kQuads4[8] = {-4, -3, -2, -1, 1, 2, 3, 4};

// Fills one column (rows values, cols apart) by filler k. False for the codes that mean nothing.
bool FillColumn(SAcmDecoder& d, int k, int32_t* col) {
    const int rows = d.rows;
    const int stride = d.cols;
    auto put = [&](int& r, int32_t v) { col[size_t(r++) * size_t(stride)] = v; };
    // Two zeros: this row and the next one, when there is one.
    auto zeros2 = [&](int& r) {
        put(r, 0);
        if (r < rows) put(r, 0);
    };
    int r = 0;
    switch (k) {
    case 0:
        while (r < rows) put(r, 0);
        return true;
    case 17:  // k13
        while (r < rows) {
            if (!d.Bit()) zeros2(r);
            else if (!d.Bit()) put(r, 0);
            else put(r, d.Bit() ? Amp(1) : Amp(-1));
        }
        return true;
    case 18:  // k12
        while (r < rows) {
            if (!d.Bit()) put(r, 0);
            else put(r, d.Bit() ? Amp(1) : Amp(-1));
        }
        return true;
    case 19:  // t15: three base-3 digits in 5 bits
        while (r < rows) {
            uint32_t code = d.Get(5);
            if (code >= 27) code = 0;
            for (int n = 0; n < 3 && r < rows; ++n, code /= 3) put(r, Amp(int(code % 3) - 1));
        }
        return true;
    case 20:  // k24
        while (r < rows) {
            if (!d.Bit()) zeros2(r);
            else if (!d.Bit()) put(r, 0);
            else put(r, Amp(kPairs2[d.Get(2)]));
        }
        return true;
    case 21:  // k23
        while (r < rows) {
            if (!d.Bit()) put(r, 0);
            else put(r, Amp(kPairs2[d.Get(2)]));
        }
        return true;
    case 22:  // t27: three base-5 digits in 7 bits
        while (r < rows) {
            uint32_t code = d.Get(7);
            if (code >= 125) code = 0;
            for (int n = 0; n < 3 && r < rows; ++n, code /= 5) put(r, Amp(int(code % 5) - 2));
        }
        return true;
    case 23:  // k35
        while (r < rows) {
            if (!d.Bit()) zeros2(r);
            else if (!d.Bit()) put(r, 0);
            else if (!d.Bit()) put(r, d.Bit() ? Amp(1) : Amp(-1));
            else put(r, Amp(kPairs3[d.Get(2)]));
        }
        return true;
    case 24:  // k34
        while (r < rows) {
            if (!d.Bit()) put(r, 0);
            else if (!d.Bit()) put(r, d.Bit() ? Amp(1) : Amp(-1));
            else put(r, Amp(kPairs3[d.Get(2)]));
        }
        return true;
    case 26:  // k45
        while (r < rows) {
            if (!d.Bit()) zeros2(r);
            else if (!d.Bit()) put(r, 0);
            else put(r, Amp(kQuads4[d.Get(3)]));
        }
        return true;
    case 27:  // k44
        while (r < rows) {
            if (!d.Bit()) put(r, 0);
            else put(r, Amp(kQuads4[d.Get(3)]));
        }
        return true;
    case 29:  // t37: two base-11 digits in 7 bits
        while (r < rows) {
            uint32_t code = d.Get(7);
            if (code >= 121) code = 0;
            for (int n = 0; n < 2 && r < rows; ++n, code /= 11) put(r, Amp(int(code % 11) - 5));
        }
        return true;
    default:
        if (k >= 3 && k <= 16) {
            const int bias = 1 << (k - 1);
            while (r < rows) put(r, Amp(int(d.Get(k)) - bias));
            return true;
        }
        return false;
    }
}

// One synthesis level over a strip: for each of sub interleaved sequences, values are taken in
// pairs (x, y) and rebuilt from the pair before them, which runs on in the wrap state.
template <typename TWrap>
void PairStep(int32_t* strip, int sub, int count, TWrap* wrap) {
    for (int i = 0; i < sub; ++i) {
        int32_t r0 = wrap[2 * i];
        int32_t r1 = wrap[2 * i + 1];
        int32_t* p = strip + i;
        for (int j = 0; j < count; j += 2) {
            const int32_t x = p[0];
            const int32_t y = p[sub];
            p[0] = Add(Add(r0, Twice(r1)), x);
            p[sub] = Sub(Sub(Twice(x), r1), y);
            r0 = x;
            r1 = y;
            p += 2 * sub;
        }
        if constexpr (sizeof(TWrap) == 2) {
            wrap[2 * i] = Wrap16(r0);
            wrap[2 * i + 1] = Wrap16(r1);
        } else {
            wrap[2 * i] = r0;
            wrap[2 * i + 1] = r1;
        }
    }
}

void Reconstruct(SAcmDecoder& d) {
    for (int row = 0; row < d.rows; row += d.stepRows) {
        const int stripRows = std::min(d.stepRows, d.rows - row);
        int32_t* strip = d.block.get() + size_t(row) * size_t(d.cols);
        int sub = d.cols / 2;
        int count = 2 * stripRows;
        PairStep(strip, sub, count, d.wrapFirst.get());
        for (int j = 0; j < count; ++j) strip[size_t(j) * size_t(sub)] = Add(strip[size_t(j) * size_t(sub)], 1);
        int32_t* wrap = d.wrapRest.get();
        while (sub > 1) {
            sub /= 2;
            count *= 2;
            PairStep(strip, sub, count, wrap);
            wrap += 2 * sub;
        }
    }
}

bool DecodeBlock(SAcmDecoder& d) {
    const int p = int(d.Get(4));
    const int32_t v = Wrap16(d.Get(16));
    const int n = 1 << p;
    for (int i = 0; i < n; ++i) g_pAmplitudes[size_t(32768 + i)] = Wrap16(int64_t(i) * v);
    for (int i = 1; i <= n; ++i) g_pAmplitudes[size_t(32768 - i)] = Wrap16(-int64_t(i) * v);
    // A filler may index past this block's range. What a wider block (of this stream or of another
    // decoder) left there reads as 0, as in a fresh table, so a stream decodes the same whatever was
    // decoded before it.
    for (int i = n; i < g_nAmplitudeExtent; ++i) g_pAmplitudes[size_t(32768 + i)] = 0;
    for (int i = n + 1; i <= g_nAmplitudeExtent; ++i) g_pAmplitudes[size_t(32768 - i)] = 0;
    g_nAmplitudeExtent = n;
    for (int c = 0; c < d.cols; ++c)
        if (!FillColumn(d, int(d.Get(5)), d.block.get() + c)) return false;
    if (d.level > 0) Reconstruct(d);
    return true;
}

}  // namespace

int AcmDecoderRead(SAcmDecoder* d, uint8_t* buffer, int bytes) {
    if (!d || !buffer) return 0;
    int written = 0;
    while (bytes - written >= 2) {
        if (d->valuesLeft == 0) {
            if (d->samplesLeft == 0 || !DecodeBlock(*d)) break;
            const uint32_t length = uint32_t(d->blockLength);
            d->valuesLeft = int(std::min(length, d->samplesLeft));
            d->samplesLeft = d->samplesLeft > length ? d->samplesLeft - length : 0;
            d->readPos = 0;
        }
        const int n = std::min(d->valuesLeft, (bytes - written) / 2);
        const int32_t* src = d->block.get() + d->readPos;
        uint8_t* out = buffer + written;
        for (int i = 0; i < n; ++i) {
            const uint16_t s = uint16_t(src[i] >> d->level);
            out[2 * i] = uint8_t(s);
            out[2 * i + 1] = uint8_t(s >> 8);
        }
        d->readPos += n;
        d->valuesLeft -= n;
        written += 2 * n;
    }
    return written;
}
