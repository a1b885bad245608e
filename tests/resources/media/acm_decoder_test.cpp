#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "writers/acm_encoder.h"
#include "resources/media/acm_decoder.h"

namespace {

struct SMemory {
    std::vector<uint8_t> bytes;
    size_t position = 0;
    // Largest piece handed out per call, to show the refill path.
    int piece = 1 << 30;
};

int MemoryReader(void* user, uint8_t* buffer, int size) {
    auto* m = static_cast<SMemory*>(user);
    const size_t n = std::min({size_t(size), size_t(m->piece), m->bytes.size() - m->position});
    if (n) std::memcpy(buffer, m->bytes.data() + m->position, n);
    m->position += n;
    return int(n);
}

std::vector<int16_t> ToSamples(const std::vector<uint8_t>& bytes) {
    std::vector<int16_t> s(bytes.size() / 2);
    for (size_t i = 0; i < s.size(); ++i) s[i] = int16_t(bytes[2 * i] | bytes[2 * i + 1] << 8);
    return s;
}

// Decodes a whole stream through reads of readSize bytes.
std::vector<int16_t> DecodeAll(const std::vector<uint8_t>& acm, int readSize = 4096, int* channels = nullptr,
                               int* rate = nullptr) {
    SMemory m{acm};
    int ch = 0, rt = 0, samples = 0;
    SAcmDecoder* d = AcmDecoderCreate(MemoryReader, &m, &ch, &rt, &samples);
    EXPECT_NE(d, nullptr);
    if (!d) return {};
    if (channels) *channels = ch;
    if (rate) *rate = rt;
    std::vector<uint8_t> out;
    std::vector<uint8_t> buffer(static_cast<size_t>(readSize));
    for (;;) {
        const int n = AcmDecoderRead(d, buffer.data(), readSize);
        if (n <= 0) break;
        out.insert(out.end(), buffer.begin(), buffer.begin() + n);
    }
    AcmDecoderFree(d);
    EXPECT_EQ(out.size(), size_t(samples) * 2);
    return ToSamples(out);
}

uint32_t g_seed = 12345;
int NextRandom(int lo, int hi) {
    g_seed = g_seed * 1103515245u + 12345u;
    return lo + int((g_seed >> 8) % uint32_t(hi - lo + 1));
}

// A mix of low and high tones, fading in after lead frames of silence.
std::vector<int16_t> Tone(size_t n, int channels, double amplitude, size_t lead = 0) {
    std::vector<int16_t> s(n * size_t(channels));
    for (size_t i = 0; i < n; ++i)
        for (int c = 0; c < channels; ++c) {
            const double t = double(i) / 22050.0;
            const double fade = i < lead ? 0.0 : std::min(1.0, double(i - lead) / 500.0);
            const double v = fade * amplitude * (0.6 * std::sin(2 * M_PI * (440.0 + 110 * c) * t) +
                                          0.3 * std::sin(2 * M_PI * 3150.0 * t) + 0.1 * std::sin(2 * M_PI * 9000.0 * t));
            s[i * size_t(channels) + size_t(c)] = int16_t(std::lround(v));
        }
    return s;
}

struct SFillerCase {
    int code;
    int lo, hi;  // amplitude indices the filler holds
};

}  // namespace

// Level 0 has no synthesis: every filler must give back exactly the indices it was given, scaled by
// the block amplitude. An odd row count makes the grouped fillers stop early and the two-zero codes
// meet the last row.
TEST(AcmDecoder, EveryFillerRoundTripsExactly) {
    const SFillerCase cases[] = {
        {0, 0, 0},   {17, -1, 1}, {18, -1, 1}, {19, -1, 1}, {20, -2, 2},  {21, -2, 2},      {22, -2, 2},
        {23, -3, 3}, {24, -3, 3}, {26, -4, 4}, {27, -4, 4}, {29, -5, 5},  {3, -4, 3},       {4, -8, 7},
        {7, -64, 63}, {12, -2048, 2047},       {15, -16384, 16383},       {16, -32767, 32767},
    };
    for (const SFillerCase& c : cases) {
        for (int amplitude : {1, 7}) {
            if ((c.hi + 1) * amplitude > 32767) continue;
            SCOPED_TRACE(testing::Message() << "filler " << c.code << " amplitude " << amplitude);
            std::vector<int16_t> in(300);
            for (size_t i = 0; i < in.size(); ++i) {
                // Runs of zeros so the two-zero codes are used as well as single zeros.
                const int v = (i % 11 < 3) ? 0 : NextRandom(c.lo, c.hi);
                in[i] = int16_t(v * amplitude);
            }
            SAcmEncodeOptions o;
            o.level = 0;
            o.rows = 37;
            o.amplitude = amplitude;
            o.forcedFiller = c.code;
            std::vector<uint8_t> acm;
            if (c.code == 0) std::fill(in.begin(), in.end(), 0);
            ASSERT_TRUE(AcmEncode(in, o, acm));
            EXPECT_EQ(DecodeAll(acm, 62), in);
        }
    }
    EXPECT_EQ(AudioDecoderLiveCount(), 0);
}

// With the filler chosen per column, a stereo stream decodes in stored order with the header's
// channels and rate, through reads of any size and a reader that delivers a few bytes at a time.
TEST(AcmDecoder, StereoLevelZeroWithChosenFillers) {
    const std::vector<int16_t> in = Tone(5000, 2, 12000);
    SAcmEncodeOptions o;
    o.level = 0;
    o.rows = 512;
    o.channels = 2;
    o.rate = 44100;
    std::vector<uint8_t> acm;
    ASSERT_TRUE(AcmEncode(in, o, acm));
    int channels = 0, rate = 0;
    EXPECT_EQ(DecodeAll(acm, 4096, &channels, &rate), in);
    EXPECT_EQ(channels, 2);
    EXPECT_EQ(rate, 44100);
    EXPECT_EQ(DecodeAll(acm, 3), in);

    SMemory m{acm};
    m.piece = 5;
    SAcmDecoder* d = AcmDecoderCreate(MemoryReader, &m, nullptr, nullptr, nullptr);
    ASSERT_NE(d, nullptr);
    std::vector<uint8_t> out(in.size() * 2 + 100);
    EXPECT_EQ(AcmDecoderRead(d, out.data(), int(out.size())), int(in.size() * 2));
    AcmDecoderFree(d);
    out.resize(in.size() * 2);
    EXPECT_EQ(ToSamples(out), in);
}

// Higher levels go through the sub-band synthesis: the encoder computes the coefficients by the
// exact inverse of the synthesis, so a decoder whose reconstruction differs anywhere (pair order,
// the +1 of the first level, the wrap state across strips and blocks) misses the input by far. The
// rounding of the coefficients costs a few steps; a quiet lead-in covers the first pairs of each
// sub-band, which a zero start state cannot reproduce exactly.
TEST(AcmDecoder, SynthesisRoundTripsAtEveryLevel) {
    struct SCase {
        int level, rows, channels;
        int tolerance;  // largest step off allowed: the low levels come back exactly
    } cases[] = {{1, 16, 1, 2}, {2, 33, 1, 2}, {3, 7, 2, 3},    {4, 64, 1, 3},  {5, 40, 2, 4},
                 {7, 40, 1, 8}, {7, 2048, 2, 8}, {8, 3, 2, 8}, {10, 2, 1, 12}, {12, 1, 1, 16}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << " rows " << c.rows);
        const size_t lead = size_t(8) << c.level;
        const std::vector<int16_t> in = Tone(lead + 6000, c.channels, 9000, lead);
        SAcmEncodeOptions o;
        o.level = c.level;
        o.rows = c.rows;
        o.channels = c.channels;
        std::vector<uint8_t> acm;
        ASSERT_TRUE(AcmEncode(in, o, acm));
        const std::vector<int16_t> out = DecodeAll(acm, 1000);
        ASSERT_EQ(out.size(), in.size());
        int worst = 0;
        double energy = 0, noise = 0, bias = 0;
        for (size_t i = 0; i < in.size(); ++i) {
            worst = std::max(worst, std::abs(out[i] - in[i]));
            bias += out[i] - in[i];
            energy += double(in[i]) * in[i];
            noise += double(out[i] - in[i]) * (out[i] - in[i]);
        }
        EXPECT_LE(worst, c.tolerance);
        // Rounding errors cancel out; a lost +1 at the low levels would not.
        EXPECT_LT(std::abs(bias / double(in.size())), 0.15);
        EXPECT_GT(10 * std::log10(energy / std::max(noise, 1.0)), 50.0);
    }
    EXPECT_EQ(AudioDecoderLiveCount(), 0);
}

// Samples are the block values shifted down by the level and cut to 16 bits, without clamping;
// amplitudes are (index x v) cut to 16 bits.
TEST(AcmDecoder, ValuesWrapToSixteenBits) {
    CAcmBitWriter w;
    AcmWriteHeader(w, 2, 1, 22050, 0, 2);
    w.Put(15, 4);
    w.Put(300, 16);
    w.Put(16, 5);
    w.Put(200 + 32768, 16);   // 200 x 300 = 60000 -> -5536
    w.Put(32768 - 100, 16);   // -100 x 300 = -30000
    EXPECT_EQ(DecodeAll(w.Finish()), (std::vector<int16_t>{-5536, -30000}));
}

// A filler may index past its block's amplitudes: what a wider block left there (earlier in the
// stream, or in another decoder alive meanwhile) reads as 0, so a stream decodes the same whatever
// was decoded before it.
TEST(AcmDecoder, EntriesPastTheBlockRangeReadAsZero) {
    auto block = [](CAcmBitWriter& w, int p, int index) {
        w.Put(uint32_t(p), 4);
        w.Put(3, 16);
        w.Put(16, 5);  // linear over 16 bits: A[u - 32768]
        w.Put(uint32_t(index + 32768), 16);
    };
    CAcmBitWriter narrow;
    AcmWriteHeader(narrow, 1, 1, 22050, 0, 1);
    block(narrow, 0, 1000);
    const std::vector<uint8_t> narrowBytes = narrow.Finish();
    EXPECT_EQ(DecodeAll(narrowBytes), (std::vector<int16_t>{0}));

    CAcmBitWriter wideThenNarrow;
    AcmWriteHeader(wideThenNarrow, 4, 1, 22050, 0, 1);
    block(wideThenNarrow, 15, 1000);
    block(wideThenNarrow, 0, 1000);
    block(wideThenNarrow, 15, -2000);
    block(wideThenNarrow, 0, -2000);
    EXPECT_EQ(DecodeAll(wideThenNarrow.Finish()), (std::vector<int16_t>{3000, 0, -6000, 0}));

    // A wide block decoded by a decoder that stays alive, then the narrow stream.
    CAcmBitWriter wide;
    AcmWriteHeader(wide, 1, 1, 22050, 0, 1);
    block(wide, 15, 1000);
    SMemory m{wide.Finish()};
    SAcmDecoder* d = AcmDecoderCreate(MemoryReader, &m, nullptr, nullptr, nullptr);
    ASSERT_NE(d, nullptr);
    uint8_t out[2] = {};
    ASSERT_EQ(AcmDecoderRead(d, out, 2), 2);
    EXPECT_EQ(DecodeAll(narrowBytes), (std::vector<int16_t>{0}));
    AcmDecoderFree(d);
}

// Codes past the last combination of the grouped fillers decode as all digits 0.
TEST(AcmDecoder, GroupedCodesBeyondTheLastCombination) {
    struct SCase {
        int filler, bits, code, rows;
        std::vector<int16_t> expected;
    } cases[] = {
        {19, 5, 31, 3, {-1, -1, -1}},
        {19, 5, 26, 3, {1, 1, 1}},
        {22, 7, 127, 3, {-2, -2, -2}},
        {22, 7, 124, 3, {2, 2, 2}},
        {29, 7, 121, 2, {-5, -5}},
        {29, 7, 120, 2, {5, 5}},
        {29, 7, 120, 1, {5}},  // the group stops at the last row
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "filler " << c.filler << " code " << c.code);
        CAcmBitWriter w;
        AcmWriteHeader(w, uint32_t(c.rows), 1, 22050, 0, c.rows);
        w.Put(3, 4);
        w.Put(1, 16);
        w.Put(uint32_t(c.filler), 5);
        w.Put(uint32_t(c.code), c.bits);
        EXPECT_EQ(DecodeAll(w.Finish()), c.expected);
    }
}

// An invalid filler abandons the block: the read returns what it had, and the next read tries the
// next block from where the bits stand.
TEST(AcmDecoder, InvalidFillerEndsTheRead) {
    for (int bad : {1, 2, 25, 28, 30, 31}) {
        SCOPED_TRACE(bad);
        CAcmBitWriter w;
        AcmWriteHeader(w, 8, 1, 22050, 0, 2);
        auto block = [&](int a, int b) {
            w.Put(4, 4);
            w.Put(1, 16);
            w.Put(5, 5);
            w.Put(uint32_t(a + 16), 5);
            w.Put(uint32_t(b + 16), 5);
        };
        block(3, -4);
        w.Put(0, 4);
        w.Put(1, 16);
        w.Put(uint32_t(bad), 5);
        block(7, 8);
        SMemory m{w.Finish()};
        SAcmDecoder* d = AcmDecoderCreate(MemoryReader, &m, nullptr, nullptr, nullptr);
        ASSERT_NE(d, nullptr);
        uint8_t out[16] = {};
        ASSERT_EQ(AcmDecoderRead(d, out, 16), 4);
        EXPECT_EQ(ToSamples(std::vector<uint8_t>(out, out + 4)), (std::vector<int16_t>{3, -4}));
        // The next block, then silence from the end of the data up to the sample count.
        ASSERT_EQ(AcmDecoderRead(d, out, 16), 12);
        EXPECT_EQ(ToSamples(std::vector<uint8_t>(out, out + 12)), (std::vector<int16_t>{7, 8, 0, 0, 0, 0}));
        AcmDecoderFree(d);
    }
}

// A stream that ends before its sample count decodes on over zero bytes: the count ends it.
TEST(AcmDecoder, TruncatedDataDecodesSilence) {
    std::vector<int16_t> in(100);
    for (size_t i = 0; i < in.size(); ++i) in[i] = int16_t(i * 100 - 5000);
    SAcmEncodeOptions o;
    o.rows = 10;
    o.forcedFiller = 16;
    std::vector<uint8_t> acm;
    ASSERT_TRUE(AcmEncode(in, o, acm));
    // Header, then the first block (4 + 16 + 5 + 10 x 16 bits) and part of the second.
    acm.resize(14 + 23 + 10);
    const std::vector<int16_t> out = DecodeAll(acm);
    ASSERT_EQ(out.size(), in.size());
    EXPECT_TRUE(std::equal(in.begin(), in.begin() + 10, out.begin()));
    EXPECT_TRUE(std::all_of(out.begin() + 20, out.end(), [](int16_t v) { return v == 0; }));
}

// Headers are refused for a wrong signature or version, no rows, a block that would be too large
// to decode in memory, or a short header; a refused decoder leaves nothing behind.
TEST(AcmDecoder, RefusedHeaders) {
    struct SCase {
        const char* what;
        uint32_t signature;
        int version, level, rows;
        size_t keep;
    } cases[] = {
        {"version 2", 0x032897, 2, 0, 16, 14},
        {"signature", 0x032898, 1, 0, 16, 14},
        {"no rows", 0x032897, 1, 3, 0, 14},
        {"huge block", 0x032897, 1, 15, 4095, 14},
        {"short header", 0x032897, 1, 0, 16, 9},
        {"empty", 0x032897, 1, 0, 16, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CAcmBitWriter w;
        w.Put(c.signature, 24);
        w.Put(uint32_t(c.version), 8);
        w.Put(1000, 32);
        w.Put(1, 16);
        w.Put(22050, 16);
        w.Put(uint32_t(c.level), 4);
        w.Put(uint32_t(c.rows), 12);
        std::vector<uint8_t> bytes = w.Finish();
        bytes.resize(c.keep);
        SMemory m{bytes};
        int channels = -1, rate = -1, samples = -1;
        EXPECT_EQ(AcmDecoderCreate(MemoryReader, &m, &channels, &rate, &samples), nullptr);
        EXPECT_EQ(channels, 0);
        EXPECT_EQ(rate, 0);
        EXPECT_EQ(samples, 0);
        SAcmHeader h;
        EXPECT_FALSE(AcmParseHeader(bytes, h));
        EXPECT_EQ(AudioDecoderLiveCount(), 0);
    }
}

TEST(AcmDecoder, HeaderFieldsAndMinimumBits) {
    CAcmBitWriter w;
    AcmWriteHeader(w, 70000, 2, 44100, 7, 40);
    SAcmHeader h;
    ASSERT_TRUE(AcmParseHeader(w.Finish(), h));
    EXPECT_EQ(h.samples, 70000u);
    EXPECT_EQ(h.channels, 2);
    EXPECT_EQ(h.rate, 44100);
    EXPECT_EQ(h.level, 7);
    EXPECT_EQ(h.rows, 40);
    // 70,000 samples in blocks of 128 x 40 = 5,120 values: 14 blocks of at least 20 + 5 x 128 bits.
    EXPECT_EQ(AcmMinimumBits(h), 14u * 8 + 14u * (20 + 5 * 128));
}
