#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "writers/acm_encoder.h"
#include "core/types/byte_writer.h"
#include "resources/media/acm_decoder.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/objects/resource_factory.h"
#include "resources/media/resource_sound.h"
#include "support/media_fixtures.h"
#include "support/temp_dir.h"
#include "support/tool_run.h"

namespace {

// A sound made as a local value and demanded from bytes.
std::unique_ptr<CResourceSound> Load(const std::vector<uint8_t>& bytes) {
    auto sound = std::make_unique<CResourceSound>();
    std::vector<uint8_t> copy = bytes;
    dimmSetResourceData(sound.get(), copy.data(), int(copy.size()), true, false);
    sound->Demand();
    return sound;
}

std::vector<uint8_t> Decoded(const CResourceSound& s, bool* ok = nullptr) {
    std::vector<uint8_t> out(size_t(s.GetDataSize()), 0xAA);
    const bool good = s.Decode(out.data());
    if (ok) *ok = good;
    return out;
}

std::vector<int16_t> Ramp(size_t n) {
    std::vector<int16_t> s(n);
    for (size_t i = 0; i < n; ++i) s[i] = int16_t((i * 91) % 30000 - 15000);
    return s;
}

std::vector<uint8_t> AsBytes(const std::vector<int16_t>& s) {
    std::vector<uint8_t> b(s.size() * 2);
    std::memcpy(b.data(), s.data(), b.size());
    return b;
}

std::vector<uint8_t> Wavc(size_t samples, int channels, int rate) {
    SAcmEncodeOptions o;
    o.rows = 64;
    o.channels = channels;
    o.rate = rate;
    std::vector<uint8_t> acm;
    EXPECT_TRUE(AcmEncode(Ramp(samples), o, acm));
    return WriteWavc(acm, uint32_t(samples * 2), channels, 16, rate);
}

// A RIFF file of the given chunks, each {id, bytes}, with the RIFF size covering them.
std::vector<uint8_t> Riff(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& chunks) {
    CByteWriter w;
    w.Bytes("RIFF", 4);
    w.U32(0);
    w.Bytes("WAVE", 4);
    for (const auto& [id, bytes] : chunks) {
        w.Bytes(id.data(), 4);
        w.U32(uint32_t(bytes.size()));
        w.Bytes(bytes);
        if (bytes.size() & 1) w.U8(0);
    }
    w.PatchU32(4, uint32_t(w.Size() - 8));
    return w.Take();
}

std::vector<uint8_t> FormatChunk(const SWaveFormat& f, size_t size) {
    CByteWriter w;
    f.Write(w);
    std::vector<uint8_t> bytes = w.Take();
    bytes.resize(size);
    return bytes;
}

}  // namespace

TEST(ResourceSound, FactoryMakesSoundsForTypeFour) {
    std::unique_ptr<CResource> r(ResourceFactory().Create(4));
    EXPECT_NE(dynamic_cast<CResourceSound*>(r.get()), nullptr);
    EXPECT_EQ(r->m_nType, 4);
}

// A WAVC of 2 channels, 16 bits at 22,050 Hz: block align 4 and 88,200 bytes a second; its ACM
// data decodes through the ACM decoder to the samples it was made from.
TEST(ResourceSound, WavcDescribesAndDecodes) {
    auto s = Load(Wavc(3000, 2, 22050));
    ASSERT_TRUE(s->m_bParsed);
    EXPECT_TRUE(s->m_bAcm);
    const SWaveFormat* f = s->GetFormat();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->wFormatTag, 1);
    EXPECT_EQ(f->nChannels, 2);
    EXPECT_EQ(f->nSamplesPerSec, 22050u);
    EXPECT_EQ(f->nBlockAlign, 4);
    EXPECT_EQ(f->nAvgBytesPerSec, 88200u);
    EXPECT_EQ(f->wBitsPerSample, 16);
    EXPECT_EQ(s->GetDataSize(), 6000);
    bool ok = false;
    EXPECT_EQ(Decoded(*s, &ok), AsBytes(Ramp(3000)));
    EXPECT_TRUE(ok);
    EXPECT_EQ(AudioDecoderLiveCount(), 0);

    dimmReleaseData(s.get());
    EXPECT_EQ(s->GetFormat(), nullptr);
    EXPECT_EQ(s->GetDataSize(), 0);
}

// The header's channel and bit counts are any 16-bit values: the block align is their product / 8
// cut to its 16-bit field, without overflow on the way.
TEST(ResourceSound, WavcBlockAlignFromTheLargestCounts) {
    SAcmEncodeOptions o;
    std::vector<uint8_t> acm;
    ASSERT_TRUE(AcmEncode(Ramp(100), o, acm));
    auto s = Load(WriteWavc(acm, 200, 65535, 65519, 22050));
    ASSERT_TRUE(s->m_bParsed);
    EXPECT_EQ(s->GetFormat()->nBlockAlign, 49154);  // 65535 x 65519 / 8 = 536,723,458
    EXPECT_EQ(s->GetFormat()->nAvgBytesPerSec, 22050u * 49154u);
}

// WAV files as sox writes them: the format comes from the "fmt " chunk and the data is copied.
TEST(ResourceSound, RiffFromSox) {
    test::TempDir dir;
    struct SCase {
        int rate, channels, bits;
    } cases[] = {{22050, 1, 16}, {44100, 2, 16}, {11025, 1, 8}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " " << c.channels << " " << c.bits);
        const std::string wav = dir / "s.wav";
        ASSERT_TRUE(test::Run("sox -n -r " + std::to_string(c.rate) + " -c " + std::to_string(c.channels) + " -b " +
                              std::to_string(c.bits) + " " + test::Quote(wav) + " synth 0.3 sine 500 vol 0.5"));
        auto s = Load(test::ReadBytes(wav));
        ASSERT_TRUE(s->m_bParsed);
        EXPECT_FALSE(s->m_bAcm || s->m_bVorbis);
        const SWaveFormat* f = s->GetFormat();
        EXPECT_EQ(f->nChannels, c.channels);
        EXPECT_EQ(f->nSamplesPerSec, uint32_t(c.rate));
        EXPECT_EQ(f->wBitsPerSample, c.bits);
        EXPECT_EQ(f->nBlockAlign, c.channels * c.bits / 8);
        EXPECT_EQ(s->GetDataSize(), test::SoxSampleFrames(wav) * f->nBlockAlign);
        EXPECT_EQ(s->m_nCompressedSize, s->GetDataSize());
        if (c.bits == 16) {
            EXPECT_EQ(Decoded(*s), test::SoxRaw(wav));
        }
    }
}

// An Ogg Vorbis sound decodes to what oggdec gives; its format is 16-bit PCM of the stream.
TEST(ResourceSound, OggMatchesOggdec) {
    test::TempDir dir;
    const std::string wav = dir / "o.wav", ogg = dir / "o.ogg";
    ASSERT_TRUE(test::MakeToneWav(wav, 22050, 2, 1.0));
    ASSERT_TRUE(test::MakeOgg(wav, ogg));
    const std::vector<uint8_t> expected = test::OggDecodeRaw(ogg);
    auto s = Load(test::ReadBytes(ogg));
    ASSERT_TRUE(s->m_bParsed);
    EXPECT_TRUE(s->m_bVorbis);
    EXPECT_EQ(s->GetFormat()->nChannels, 2);
    EXPECT_EQ(s->GetFormat()->nSamplesPerSec, 22050u);
    EXPECT_EQ(s->GetFormat()->nBlockAlign, 4);
    EXPECT_EQ(s->GetDataSize(), int(expected.size()));
    bool ok = false;
    EXPECT_EQ(Decoded(*s, &ok), expected);
    EXPECT_TRUE(ok);
}

// Chunk order does not matter; a format record shorter than the 16 bytes that hold the PCM shape
// fails (the record would be read past its chunk), and so does a file without both chunks.
TEST(ResourceSound, RiffChunks) {
    const SWaveFormat pcm = SWaveFormat::Pcm(1, 8000, 16);
    const std::vector<uint8_t> pcmBytes = {1, 2, 3, 4, 5, 6};
    struct SCase {
        const char* what;
        std::vector<std::pair<std::string, std::vector<uint8_t>>> chunks;
        bool parses;
    } cases[] = {
        {"data before fmt", {{"LIST", {1, 2, 3}}, {"data", pcmBytes}, {"fmt ", FormatChunk(pcm, 16)}}, true},
        {"18-byte fmt", {{"fmt ", FormatChunk(pcm, 18)}, {"data", pcmBytes}}, true},
        {"2-byte fmt", {{"fmt ", FormatChunk(pcm, 2)}, {"data", pcmBytes}}, false},
        {"14-byte fmt", {{"fmt ", FormatChunk(pcm, 14)}, {"data", pcmBytes}}, false},
        {"no data", {{"fmt ", FormatChunk(pcm, 16)}}, false},
        {"no fmt", {{"data", pcmBytes}}, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto s = Load(Riff(c.chunks));
        EXPECT_EQ(s->m_bParsed, c.parses);
        if (!c.parses) continue;
        EXPECT_EQ(s->GetFormat()->nSamplesPerSec, 8000u);
        EXPECT_EQ(Decoded(*s), pcmBytes);
    }
}

// Sizes and offsets from the file are checked against the file: truncated files, a RIFF size or
// chunk size past the end, a WAVC data offset or size past the end, a WAVC claiming more PCM than
// its stream holds or an ACM stream too short for its sample count. None may parse or read out of
// bounds.
TEST(ResourceSound, TruncatedAndCraftedFilesAreRefused) {
    test::TempDir dir;
    const std::string wav = dir / "t.wav", ogg = dir / "t.ogg";
    ASSERT_TRUE(test::MakeToneWav(wav, 8000, 1, 0.1));
    ASSERT_TRUE(test::MakeOgg(wav, ogg));
    const std::vector<uint8_t> riff = test::ReadBytes(wav);
    const std::vector<uint8_t> wavc = Wavc(500, 1, 8000);
    const std::vector<uint8_t> vorbis = test::ReadBytes(ogg);

    for (size_t n = 0; n < riff.size(); n += 7) {
        SCOPED_TRACE(n);
        EXPECT_FALSE(Load(std::vector<uint8_t>(riff.begin(), riff.begin() + long(n)))->m_bParsed);
    }
    for (size_t n = 0; n < wavc.size(); n += 3) {
        SCOPED_TRACE(n);
        EXPECT_FALSE(Load(std::vector<uint8_t>(wavc.begin(), wavc.begin() + long(n)))->m_bParsed);
    }
    // Cut inside the Vorbis headers the stream does not open.
    for (size_t n = 0; n < 200; n += 5) {
        SCOPED_TRACE(n);
        EXPECT_FALSE(Load(std::vector<uint8_t>(vorbis.begin(), vorbis.begin() + long(n)))->m_bParsed);
    }

    auto patched = [](std::vector<uint8_t> bytes, size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = uint8_t(value >> (8 * i));
        return bytes;
    };
    std::vector<uint8_t> shortAcm = wavc;
    shortAcm.resize(40);
    shortAcm = patched(shortAcm, 12, uint32_t(shortAcm.size() - 28));
    const std::vector<uint8_t> crafted[] = {
        patched(riff, 40, 0x7FFFFFF0),           // data chunk size
        patched(riff, 16, 0xFFFFFFF0),           // fmt chunk size
        patched(wavc, 16, 0x10000000),           // data offset
        patched(wavc, 12, 0xFFFFFF00),           // compressed size
        patched(wavc, 8, 500 * 2 + 2),           // more PCM than the stream holds
        shortAcm,                                // the stream's samples cannot fit its bytes
        {'W', 'A', 'V', 'C', 'V', '2', '.', '0'},
        {'M', 'T', 'h', 'd', 0, 0, 0, 6},
    };
    for (const std::vector<uint8_t>& bytes : crafted) EXPECT_FALSE(Load(bytes)->m_bParsed);
    EXPECT_TRUE(Load(riff)->m_bParsed);
    EXPECT_TRUE(Load(wavc)->m_bParsed);
}

// An ACM stream that fails inside its data decodes what it can, leaves the rest silent and says so.
TEST(ResourceSound, BrokenAcmDataReportsFailure) {
    CAcmBitWriter w;
    AcmWriteHeader(w, 8, 1, 8000, 0, 4);
    w.Put(4, 4);
    w.Put(1, 16);
    w.Put(5, 5);
    for (int v : {1, 2, 3, 4}) w.Put(uint32_t(v + 16), 5);
    w.Put(0, 4);
    w.Put(1, 16);
    w.Put(31, 5);  // an invalid filler, and nothing but invalid blocks after it
    w.Put(0xFFFFFFFF, 32);
    w.Put(0xFFFFFFFF, 32);
    auto s = Load(WriteWavc(w.Finish(), 16, 1, 16, 8000));
    ASSERT_TRUE(s->m_bParsed);
    bool ok = true;
    const std::vector<uint8_t> out = Decoded(*s, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(out, (std::vector<uint8_t>{1, 0, 2, 0, 3, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}
