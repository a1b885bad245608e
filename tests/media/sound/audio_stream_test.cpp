#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "writers/acm_encoder.h"
#include "resources/media/acm_decoder.h"
#include "media/sound/audio_stream.h"
#include "media/sound/stream_functions.h"
#include "support/log_capture.h"
#include "support/media_fixtures.h"
#include "support/temp_dir.h"

namespace {

bool DecodeEverything(char*) { return true; }

std::vector<uint8_t> ReadAll(int handle, int piece) {
    std::vector<uint8_t> out;
    std::vector<uint8_t> buffer(static_cast<size_t>(piece));
    for (;;) {
        const int n = AudioStreamRead(handle, buffer.data(), piece);
        if (n <= 0) break;
        out.insert(out.end(), buffer.begin(), buffer.begin() + n);
    }
    return out;
}

std::vector<uint8_t> Read(int handle, int count) {
    std::vector<uint8_t> buffer(static_cast<size_t>(count));
    const int n = AudioStreamRead(handle, buffer.data(), count);
    buffer.resize(n > 0 ? size_t(n) : 0);
    return buffer;
}

std::vector<uint8_t> Slice(const std::vector<uint8_t>& v, size_t from, size_t count) {
    from = std::min(from, v.size());
    return std::vector<uint8_t>(v.begin() + long(from), v.begin() + long(std::min(v.size(), from + count)));
}

std::vector<int16_t> Ramp(size_t n) {
    std::vector<int16_t> s(n);
    for (size_t i = 0; i < n; ++i) s[i] = int16_t((i * 37) % 20000 - 10000);
    return s;
}

std::vector<uint8_t> AsBytes(const std::vector<int16_t>& s) {
    std::vector<uint8_t> b(s.size() * 2);
    std::memcpy(b.data(), s.data(), b.size());
    return b;
}

class AudioStreamTest : public testing::Test {
protected:
    void SetUp() override { AudioStreamInit(DecodeEverything); }
    void TearDown() override {
        AudioStreamInit(nullptr);
        EXPECT_EQ(AudioStreamOpenCount(), 0);
        EXPECT_EQ(AudioDecoderLiveCount(), 0);
    }

    // An ACM file of the ramp (level 0 keeps it exact).
    std::string WriteAcm(const std::string& name, size_t samples, const std::vector<uint8_t>& sfad = {},
                         bool withSfad = false) {
        SAcmEncodeOptions o;
        o.rows = 100;
        o.rate = 11025;
        std::vector<uint8_t> acm;
        EXPECT_TRUE(AcmEncode(Ramp(samples), o, acm));
        if (withSfad) acm = WriteSfad(sfad, acm);
        const std::string path = m_dir / name;
        EXPECT_TRUE(test::WriteBytes(path, acm));
        return path;
    }

    test::TempDir m_dir;
};

}  // namespace

// Until the mixer installs its filter every stream is raw, read from the file of the same name
// with the extension "raw".
TEST_F(AudioStreamTest, FirstFilterReadsTheRawFile) {
    AudioStreamInit(AudioStreamRawFilter);
    ASSERT_TRUE(test::WriteFile(m_dir / "song.raw", "0123456789"));
    const int h = AudioStreamOpen((m_dir / "song.acm").c_str(), kAudioStreamBinary);
    ASSERT_EQ(h, 1);
    EXPECT_EQ(AudioStreamLength(h), 10);
    EXPECT_EQ(Read(h, 4), (std::vector<uint8_t>{'0', '1', '2', '3'}));
    EXPECT_EQ(AudioStreamTell(h), 4);
    // A raw seek answers the new position and keeps the stream's own in step.
    EXPECT_EQ(audioSeek(h, -3, 2), 7);
    EXPECT_EQ(AudioStreamTell(h), 7);
    EXPECT_EQ(Read(h, 10), (std::vector<uint8_t>{'7', '8', '9'}));
    EXPECT_EQ(AudioStreamClose(h), 0);

    char name[kAudioStreamNameMax + 1] = "dir.v2/music";
    EXPECT_FALSE(AudioStreamRawFilter(name));
    EXPECT_STREQ(name, "dir.v2/music.raw");
    // A null filter keeps the one in place.
    AudioStreamInit(nullptr);
    EXPECT_EQ(AudioStreamOpen((m_dir / "song.wav").c_str(), 0), 1);
}

TEST_F(AudioStreamTest, HandlesAreOneBasedSlots) {
    const std::string path = WriteAcm("a.acm", 500);
    EXPECT_EQ(AudioStreamOpen((m_dir / "missing.acm").c_str(), 0), -1);
    const int a = AudioStreamOpen(path.c_str(), kAudioStreamBinary);
    const int b = AudioStreamOpen(path.c_str(), kAudioStreamBinary);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(AudioStreamClose(a), 0);
    EXPECT_EQ(AudioStreamClose(a), -1);
    uint8_t buffer[8];
    EXPECT_EQ(AudioStreamRead(0, buffer, 8), 0);
    EXPECT_EQ(AudioStreamRead(a, buffer, 8), 0);
    EXPECT_EQ(AudioStreamRead(99, buffer, 8), 0);
    EXPECT_EQ(AudioStreamOpen(path.c_str(), 0), 1);
    EXPECT_EQ(AudioStreamOpenCount(), 2);
    // Starting the layer again closes what is open.
    AudioStreamInit(nullptr);
    EXPECT_EQ(AudioStreamOpenCount(), 0);
}

TEST_F(AudioStreamTest, RegistersTheStreamingFunctions) {
    const SStreamFunctions& f = StreamDefaultFunctions();
    EXPECT_EQ(f.open, &AudioStreamOpen);
    EXPECT_EQ(f.close, &AudioStreamClose);
    EXPECT_EQ(f.read, &AudioStreamRead);
    EXPECT_EQ(f.seek, &audioSeek);
    EXPECT_EQ(f.tell, &AudioStreamTell);
    EXPECT_EQ(f.length, &AudioStreamLength);
    EXPECT_NE(f.unused, nullptr);
}

TEST_F(AudioStreamTest, AcmStreamDecodes) {
    const std::string path = WriteAcm("b.acm", 3333);
    const int h = AudioStreamOpen(path.c_str(), kAudioStreamBinary);
    ASSERT_GT(h, 0);
    EXPECT_EQ(AudioStreamLength(h), 3333 * 2);
    EXPECT_EQ(AudioStreamRate(h), 11025);
    EXPECT_EQ(ReadAll(h, 1000), AsBytes(Ramp(3333)));
    EXPECT_EQ(AudioStreamTell(h), 3333 * 2);
    AudioStreamClose(h);
}

// Whatever its name, a file that begins "OggS" is Vorbis; it decodes to what oggdec gives.
TEST_F(AudioStreamTest, OggByContentMatchesOggdec) {
    const std::string wav = m_dir / "tone.wav", ogg = m_dir / "tone.acm";
    ASSERT_TRUE(test::MakeToneWav(wav, 22050, 2, 1.5));
    ASSERT_TRUE(test::MakeOgg(wav, ogg));
    const std::vector<uint8_t> expected = test::OggDecodeRaw(ogg);
    ASSERT_FALSE(expected.empty());
    const int h = AudioStreamOpen(ogg.c_str(), kAudioStreamBinary);
    ASSERT_GT(h, 0);
    EXPECT_EQ(AudioStreamRate(h), 22050);
    EXPECT_EQ(AudioStreamLength(h), int(expected.size()));
    EXPECT_EQ(size_t(AudioStreamLength(h)), size_t(test::SoxSampleFrames(wav)) * 4);
    EXPECT_EQ(ReadAll(h, 3000), expected);
    AudioStreamClose(h);
}

// Seeks on an ACM stream: forwards decode and drop the difference, backwards start over from the
// file's beginning; every origin lands where a straight read would (odd targets on the sample
// before them, since the decoder delivers whole samples).
TEST_F(AudioStreamTest, AcmSeeks) {
    const std::string path = WriteAcm("c.acm", 4000);
    const std::vector<uint8_t> all = AsBytes(Ramp(4000));
    const int h = AudioStreamOpen(path.c_str(), 0);
    ASSERT_GT(h, 0);
    test::LogCapture log;
    struct SCase {
        int offset, origin, expected;
    } cases[] = {{3000, 0, 3000}, {100, 1, 3100 + 8}, {-2000, 2, 6000}, {10, 0, 10}, {-6, 1, 12}, {7999, 0, 7998},
                 {0, 0, 0},       {9000, 0, 8000}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset << " from " << c.origin);
        EXPECT_EQ(audioSeek(h, c.offset, c.origin), c.expected);
        EXPECT_EQ(AudioStreamTell(h), c.expected);
        EXPECT_EQ(Read(h, 8), Slice(all, size_t(c.expected), 8));
    }
    EXPECT_TRUE(log.Contains("audioSeek: 1 3000 0"));
    EXPECT_TRUE(log.Contains("audioSeek: 1 -2000 2"));
    EXPECT_EQ(audioSeek(5, 0, 0), -1);
    AudioStreamClose(h);
}

// A backward seek in a Vorbis stream goes to the target, not back to the start; targets land on
// the frame that holds them.
TEST_F(AudioStreamTest, VorbisSeeksBothWays) {
    const std::string wav = m_dir / "v.wav", ogg = m_dir / "v.ogg";
    ASSERT_TRUE(test::MakeToneWav(wav, 22050, 2, 2.0));
    ASSERT_TRUE(test::MakeOgg(wav, ogg));
    const std::vector<uint8_t> all = test::OggDecodeRaw(ogg);
    const int h = AudioStreamOpen(ogg.c_str(), 0);
    ASSERT_GT(h, 0);
    for (int target : {50000, 1002, 30001, 0, 177, 4}) {
        SCOPED_TRACE(target);
        Read(h, 5000);
        const int frame = target - target % 4;
        EXPECT_EQ(audioSeek(h, target, 0), frame);
        EXPECT_EQ(AudioStreamTell(h), frame);
        EXPECT_EQ(Read(h, 64), Slice(all, size_t(frame), 64));
    }
    // Less room than a frame delivers nothing and keeps the stream going.
    uint8_t three[3];
    EXPECT_EQ(AudioStreamRead(h, three, 3), 0);
    EXPECT_EQ(Read(h, 8), Slice(all, 4 + 64, 8));
    EXPECT_EQ(audioSeek(h, -400, 2), int(all.size()) - 400);
    EXPECT_EQ(ReadAll(h, 100), Slice(all, all.size() - 400, 400));
    AudioStreamClose(h);
}

// The first L bytes of an "SFAD" stream are its stored block, read in pieces smaller than the
// block and again after a backward seek.
TEST_F(AudioStreamTest, SfadPrefixOverlaysTheStart) {
    const std::string text = "SFAD-PREFIX-BLOCK:0123456789";
    const std::vector<uint8_t> prefix(text.begin(), text.end());
    const std::string path = WriteAcm("d.acm", 1000, prefix, true);
    std::vector<uint8_t> expected = AsBytes(Ramp(1000));
    std::copy(prefix.begin(), prefix.end(), expected.begin());

    const int h = AudioStreamOpen(path.c_str(), 0);
    ASSERT_GT(h, 0);
    EXPECT_EQ(AudioStreamLength(h), 2000);
    EXPECT_EQ(ReadAll(h, 6), expected);
    EXPECT_EQ(audioSeek(h, 0, 0), 0);
    EXPECT_EQ(ReadAll(h, 500), expected);
    EXPECT_EQ(audioSeek(h, 10, 0), 10);
    EXPECT_EQ(Read(h, 30), Slice(expected, 10, 30));
    EXPECT_EQ(audioSeek(h, 4, 0), 4);
    EXPECT_EQ(Read(h, 8), Slice(expected, 4, 8));
    AudioStreamClose(h);
}

// Crafted and truncated files open but deliver nothing: an "SFAD" length past the end of the file
// (which would size an allocation), a truncated Ogg, an ACM header with a wrong version.
TEST_F(AudioStreamTest, BrokenFilesDeliverNothing) {
    std::vector<uint8_t> acm;
    ASSERT_TRUE(AcmEncode(Ramp(100), SAcmEncodeOptions(), acm));
    std::vector<uint8_t> sfad = WriteSfad(std::vector<uint8_t>(16, 'x'), acm);
    sfad[4] = 0x7F;  // length 0x7F000010
    std::vector<uint8_t> badVersion = acm;
    badVersion[3] = 2;

    const std::string wav = m_dir / "t.wav", ogg = m_dir / "t.ogg";
    ASSERT_TRUE(test::MakeToneWav(wav, 22050, 1, 0.5));
    ASSERT_TRUE(test::MakeOgg(wav, ogg));
    std::vector<uint8_t> cut = test::ReadBytes(ogg);
    cut.resize(100);

    struct SCase {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {{"sfad", sfad}, {"version", badVersion}, {"cut.ogg", cut}, {"empty", {}}, {"tiny", {'S', 'F'}}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(test::WriteBytes(m_dir / c.name, c.bytes));
        const int h = AudioStreamOpen((m_dir / c.name).c_str(), 0);
        ASSERT_GT(h, 0);
        EXPECT_EQ(AudioStreamLength(h), 0);
        uint8_t buffer[64];
        EXPECT_EQ(AudioStreamRead(h, buffer, 64), 0);
        EXPECT_EQ(audioSeek(h, 100, 0), 0);
        EXPECT_EQ(audioSeek(h, 0, 0), 0);
        AudioStreamClose(h);
    }
}

// A hole in a Vorbis stream is a decoding error: the read answers -1 once, the position keeps what
// was delivered, and the stream delivers nothing more.
TEST_F(AudioStreamTest, VorbisHoleEndsTheStream) {
    const std::string wav = m_dir / "h.wav", ogg = m_dir / "h.ogg";
    ASSERT_TRUE(test::MakeToneWav(wav, 22050, 1, 10.0));
    ASSERT_TRUE(test::MakeOgg(wav, ogg));
    std::vector<uint8_t> bytes = test::ReadBytes(ogg);
    std::vector<size_t> pages;
    for (size_t i = 0; i + 4 <= bytes.size(); ++i)
        if (std::memcmp(bytes.data() + i, "OggS", 4) == 0) pages.push_back(i);
    ASSERT_GE(pages.size(), 5u);
    const size_t drop = pages.size() - 2;  // an audio page with audio pages on both sides
    bytes.erase(bytes.begin() + long(pages[drop]), bytes.begin() + long(pages[drop + 1]));
    ASSERT_TRUE(test::WriteBytes(ogg, bytes));

    const int h = AudioStreamOpen(ogg.c_str(), 0);
    ASSERT_GT(h, 0);
    std::vector<uint8_t> buffer(4096);
    int total = 0, n = 0;
    while ((n = AudioStreamRead(h, buffer.data(), 4096)) > 0) total += n;
    EXPECT_EQ(n, -1);
    EXPECT_GT(total, 0);
    EXPECT_EQ(AudioStreamTell(h), total);
    EXPECT_EQ(AudioStreamRead(h, buffer.data(), 4096), 0);
    AudioStreamClose(h);
}
