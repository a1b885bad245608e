#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <string>
#include <vector>

#include "media/movie/movie_decoder.h"
#include "media/movie/webm_demuxer.h"
#include "support/media_fixtures.h"
#include "support/temp_dir.h"

namespace {

// Keeps what a movie decodes to.
struct SRecorder : CMovieDecoder::ISink {
    std::vector<std::vector<uint8_t>> pictures;
    std::vector<std::vector<uint8_t>> alphas;
    std::vector<int16_t> audio;
    int channels = 0;
    int rate = 0;
    bool keepPictures = true;

    void OnAlphaImage(const SMovieImage& image) override {
        alphas.emplace_back(image.pixels, image.pixels + size_t(image.width) * image.height * 4);
    }
    void OnPicture(const SMovieImage& image) override {
        if (keepPictures)
            pictures.emplace_back(image.pixels,
                                  image.pixels + size_t(image.width) * image.height * size_t(image.bytesPerPixel));
        else
            pictures.emplace_back();
    }
    void OnAudio(std::span<const int16_t> samples, int c, int r) override {
        audio.insert(audio.end(), samples.begin(), samples.end());
        channels = c;
        rate = r;
    }
};

// Plays a whole movie; answers how it ended.
CMovieDecoder::EPacket PlayAll(CMovieDecoder& d, SRecorder& sink, int* packets = nullptr) {
    int n = 0;
    for (;;) {
        const CMovieDecoder::EPacket p = d.Next(sink);
        if (p == CMovieDecoder::EPacket::kEnd || p == CMovieDecoder::EPacket::kError) {
            if (packets) *packets = n;
            return p;
        }
        ++n;
    }
}

class MovieDecoderTest : public testing::Test {
protected:
    std::string Movie(const std::string& name, int w, int h, int fps, double seconds, bool audio, bool alpha) {
        const std::string path = m_dir / name;
        EXPECT_TRUE(test::MakeWebm(path, w, h, fps, seconds, audio, alpha));
        return path;
    }
    test::TempDir m_dir;
};

}  // namespace

// A movie with sound gives the pictures ffprobe counts and the sound ffmpeg decodes, with the
// track's shape.
TEST_F(MovieDecoderTest, CountsMatchFfprobe) {
    const std::string path = Movie("a.webm", 64, 48, 15, 2.0, true, false);
    const std::vector<uint8_t> bytes = test::ReadBytes(path);
    CMovieDecoder d;
    CMovieDecoder::SConfig config;
    ASSERT_TRUE(d.Open(bytes, config));
    EXPECT_TRUE(d.HasVideo());
    EXPECT_TRUE(d.HasAudio());
    EXPECT_FALSE(d.HasAlpha());
    EXPECT_EQ(d.Width(), 64);
    EXPECT_EQ(d.Height(), 48);
    EXPECT_EQ(d.AudioRate(), 22050);
    EXPECT_EQ(d.AudioChannels(), 2);
    SRecorder sink;
    sink.keepPictures = false;
    EXPECT_EQ(PlayAll(d, sink), CMovieDecoder::EPacket::kEnd);
    EXPECT_EQ(d.FramesDecoded(), test::ProbeVideoFrames(path));
    EXPECT_EQ(long(sink.pictures.size()), test::ProbeVideoFrames(path));
    EXPECT_EQ(d.AudioFramesDecoded(), test::ProbeAudioFrames(path));
    EXPECT_EQ(sink.audio.size(), size_t(d.AudioFramesDecoded()) * 2);
    EXPECT_EQ(sink.channels, 2);
    EXPECT_EQ(sink.rate, 22050);
    // Decoding ends with the last packet and stays ended.
    EXPECT_EQ(d.Next(sink), CMovieDecoder::EPacket::kEnd);
}

// On the shader path the picture is the three planes of ffmpeg's own decode, the Y plane on top
// and U beside V below it; an odd size rounds the chroma planes up.
TEST_F(MovieDecoderTest, PlanesMatchFfmpeg) {
    for (auto [w, h] : {std::pair{64, 48}, std::pair{65, 37}}) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        const std::string path = Movie("p.webm", w, h, 10, 1.0, false, false);
        const std::vector<uint8_t> expected = test::DecodeI420(path);
        const int cw = (w + 1) / 2, ch = (h + 1) / 2;
        const size_t frameSize = size_t(w) * h + 2 * size_t(cw) * ch;
        ASSERT_EQ(expected.size() % frameSize, 0u);

        const std::vector<uint8_t> bytes = test::ReadBytes(path);
        CMovieDecoder d;
        CMovieDecoder::SConfig config;
        config.shaderPath = true;
        ASSERT_TRUE(d.Open(bytes, config));
        const int pitch = 2 * cw;
        EXPECT_EQ(d.TextureWidth(), pitch);
        EXPECT_EQ(d.TextureHeight(), h + ch);
        SRecorder sink;
        PlayAll(d, sink);
        ASSERT_EQ(sink.pictures.size(), expected.size() / frameSize);
        for (size_t f = 0; f < sink.pictures.size(); ++f) {
            const uint8_t* y = expected.data() + f * frameSize;
            const uint8_t* u = y + size_t(w) * h;
            const uint8_t* v = u + size_t(cw) * ch;
            const std::vector<uint8_t>& got = sink.pictures[f];
            ASSERT_EQ(got.size(), size_t(pitch) * size_t(h + ch));
            for (int row = 0; row < h; ++row)
                EXPECT_EQ(std::memcmp(got.data() + size_t(row) * pitch, y + size_t(row) * w, size_t(w)), 0)
                    << "Y row " << row << " of frame " << f;
            for (int row = 0; row < ch; ++row) {
                const uint8_t* line = got.data() + size_t(h + row) * pitch;
                EXPECT_EQ(std::memcmp(line, u + size_t(row) * cw, size_t(cw)), 0) << "U row " << row;
                EXPECT_EQ(std::memcmp(line + cw, v + size_t(row) * cw, size_t(cw)), 0) << "V row " << row;
            }
        }
    }
}

// Without shaders pictures are 32-bit pixels; the BGRA setting only swaps red and blue.
TEST_F(MovieDecoderTest, PixelOrderFollowsTheBgraSetting) {
    const std::vector<uint8_t> bytes = test::ReadBytes(Movie("c.webm", 32, 32, 5, 0.4, false, false));
    std::vector<std::vector<uint8_t>> frames[2];
    for (int bgra = 0; bgra < 2; ++bgra) {
        CMovieDecoder d;
        CMovieDecoder::SConfig config;
        config.bgra = bgra == 1;
        ASSERT_TRUE(d.Open(bytes, config));
        SRecorder sink;
        PlayAll(d, sink);
        frames[bgra] = sink.pictures;
    }
    ASSERT_FALSE(frames[0].empty());
    ASSERT_EQ(frames[0].size(), frames[1].size());
    const std::vector<uint8_t>& rgba = frames[0][0];
    const std::vector<uint8_t>& bgra = frames[1][0];
    ASSERT_EQ(rgba.size(), 32u * 32u * 4u);
    bool colourful = false;
    for (size_t i = 0; i < rgba.size(); i += 4) {
        EXPECT_EQ(rgba[i], bgra[i + 2]);
        EXPECT_EQ(rgba[i + 1], bgra[i + 1]);
        EXPECT_EQ(rgba[i + 2], bgra[i]);
        EXPECT_EQ(rgba[i + 3], 255);
        colourful |= rgba[i] != rgba[i + 2];
    }
    EXPECT_TRUE(colourful);
}

// The alpha stream decodes with every picture: the fixture's alpha rises from left to right.
TEST_F(MovieDecoderTest, AlphaStream) {
    const std::string path = Movie("alpha.webm", 64, 32, 10, 1.0, true, true);
    const std::vector<uint8_t> bytes = test::ReadBytes(path);
    CMovieDecoder d;
    ASSERT_TRUE(d.Open(bytes, CMovieDecoder::SConfig()));
    EXPECT_TRUE(d.HasAlpha());
    SRecorder sink;
    sink.keepPictures = false;
    EXPECT_EQ(PlayAll(d, sink), CMovieDecoder::EPacket::kEnd);
    EXPECT_EQ(long(sink.pictures.size()), test::ProbeVideoFrames(path));
    ASSERT_EQ(sink.alphas.size(), sink.pictures.size());
    for (const std::vector<uint8_t>& a : sink.alphas) {
        const size_t row = 16 * 64 * 4;
        EXPECT_LT(a[row + 1 * 4 + 1], 40);
        EXPECT_GT(a[row + 62 * 4 + 1], 215);
        EXPECT_LT(a[row + 20 * 4 + 1], a[row + 44 * 4 + 1]);
    }
    EXPECT_EQ(d.AudioFramesDecoded(), test::ProbeAudioFrames(path));
}

// Truncated files end early or fail, bytes flipped anywhere never make the decoder read or write
// out of bounds, and an element whose size passes the end of the file is refused before it is read.
TEST_F(MovieDecoderTest, TruncatedAndCraftedMovies) {
    const std::vector<uint8_t> good = test::ReadBytes(Movie("t.webm", 48, 32, 10, 1.0, true, true));
    ASSERT_GT(good.size(), 400u);
    // Every cut inside the first cluster's head too: the parser then ends inside an element
    // before any packet, and must not be fed again.
    std::vector<size_t> cuts;
    for (size_t n = 0; n < good.size(); n += good.size() / 60 + 1) cuts.push_back(n);
    const uint8_t cluster[] = {0x1F, 0x43, 0xB6, 0x75};
    const auto first = std::search(good.begin(), good.end(), std::begin(cluster), std::end(cluster));
    ASSERT_NE(first, good.end());
    for (size_t n = size_t(first - good.begin()); n < size_t(first - good.begin()) + 16; ++n) cuts.push_back(n);
    for (size_t n : cuts) {
        SCOPED_TRACE(n);
        const std::vector<uint8_t> cut(good.begin(), good.begin() + long(n));
        CMovieDecoder d;
        if (!d.Open(cut, CMovieDecoder::SConfig())) continue;
        SRecorder sink;
        PlayAll(d, sink);
        EXPECT_LE(sink.pictures.size(), 10u);
    }
    // A cues element closing the file whose last child's four-byte ID has only three bytes left in
    // it: the parser ends inside the element and must not be fed again.
    std::vector<uint8_t> open = std::vector<uint8_t>(good.begin(), first);
    for (uint8_t b : {0x1C, 0x53, 0xBB, 0x6B, 0x83, 0x13, 0x7B, 0x33}) open.push_back(b);
    {
        CMovieDecoder d;
        ASSERT_TRUE(d.Open(open, CMovieDecoder::SConfig()));
        SRecorder sink;
        PlayAll(d, sink);
        EXPECT_TRUE(sink.pictures.empty());
    }
    uint32_t seed = 7;
    for (int round = 0; round < 150; ++round) {
        std::vector<uint8_t> bad = good;
        for (int k = 0; k < 4; ++k) {
            seed = seed * 1103515245u + 12345u;
            bad[(seed >> 8) % bad.size()] ^= uint8_t(1u << (seed % 8));
        }
        CMovieDecoder d;
        CMovieDecoder::SConfig config;
        config.shaderPath = round % 2 == 0;
        if (!d.Open(bad, config)) continue;
        SRecorder sink;
        sink.keepPictures = false;
        PlayAll(d, sink);
    }

    // The track's codec data (element 0x63A2) with a size far past the end of the file.
    std::vector<uint8_t> crafted = good;
    bool patched = false;
    for (size_t i = 0; i + 3 < crafted.size() && !patched; ++i)
        if (crafted[i] == 0x63 && crafted[i + 1] == 0xA2 && (crafted[i + 2] & 0x80) == 0 && (crafted[i + 2] & 0x40)) {
            // A two-byte size 0x4xxx: make it the largest such size.
            crafted[i + 2] = 0x7F;
            crafted[i + 3] = 0xFE;
            patched = true;
        }
    ASSERT_TRUE(patched);
    CMovieDecoder d;
    EXPECT_FALSE(d.Open(crafted, CMovieDecoder::SConfig()));
    EXPECT_FALSE(d.Open(std::vector<uint8_t>{'O', 'g', 'g', 'S'}, CMovieDecoder::SConfig()));
}

TEST_F(MovieDecoderTest, DemuxerKeepsTimestampsAndAlphaData) {
    const std::vector<uint8_t> bytes = test::ReadBytes(Movie("d.webm", 32, 32, 10, 1.0, false, true));
    CWebmDemuxer demuxer;
    ASSERT_TRUE(demuxer.Open(bytes));
    const int video = demuxer.FindTrack(kWebmVideoTrack);
    ASSERT_GE(video, 0);
    EXPECT_EQ(demuxer.FindTrack(kWebmAudioTrack), -1);
    EXPECT_EQ(demuxer.Tracks()[size_t(video)].codec, "V_VP8");
    EXPECT_EQ(demuxer.Tracks()[size_t(video)].alphaMode, 1);
    SWebmPacket p;
    std::vector<int64_t> times;
    while (demuxer.Next(p) == CWebmDemuxer::ENext::kPacket) {
        EXPECT_EQ(p.track, video);
        EXPECT_FALSE(p.frames.empty());
        EXPECT_FALSE(p.additional.empty());
        times.push_back(p.timestampNs / 1000000);
    }
    ASSERT_EQ(times.size(), 10u);
    for (size_t i = 0; i < times.size(); ++i) EXPECT_EQ(times[i], int64_t(i) * 100);
}
