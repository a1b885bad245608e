// The streaming voices: their result codes, the position map, fades and the end of the data,
// played through OpenAL Soft's loopback device and measured with sox.
#include <gtest/gtest.h>

#include <AL/al.h>
#include <AL/alc.h>

#include <cmath>
#include <cstring>

#include "media/sound/stream_position_map.h"
#include "media/sound/stream_voice.h"
#include "support/loopback_device.h"
#include "support/temp_dir.h"
#include "support/wave_capture.h"

namespace {

struct SMapCase {
    const char* what;
    std::vector<SStreamRange> inserts;
    std::vector<SStreamRange> expected;
};

bool Same(const SStreamRange& a, const SStreamRange& b) {
    return a.song == b.song && a.segment == b.segment && a.start == b.start && a.length == b.length &&
           a.offset == b.offset;
}

}  // namespace

TEST(StreamPositionMap, InsertsTrimSplitAndDrop) {
    const SMapCase cases[] = {
        {"apart", {{0, 1, 0, 10, 0}, {0, 2, 20, 10, 0}}, {{0, 1, 0, 10, 0}, {0, 2, 20, 10, 0}}},
        {"trims the tail", {{0, 1, 0, 10, 0}, {0, 2, 5, 10, 0}}, {{0, 1, 0, 5, 0}, {0, 2, 5, 10, 0}}},
        {"trims the head", {{0, 1, 5, 10, 3}, {0, 2, 0, 8, 0}}, {{0, 2, 0, 8, 0}, {0, 1, 8, 7, 6}}},
        {"splits", {{0, 1, 0, 30, 100}, {0, 2, 10, 5, 0}}, {{0, 1, 0, 10, 100}, {0, 2, 10, 5, 0}, {0, 1, 15, 15, 115}}},
        {"covers", {{0, 1, 10, 5, 0}, {0, 3, 16, 2, 0}, {0, 2, 0, 20, 0}}, {{0, 2, 0, 20, 0}}},
        {"empty ignored", {{0, 1, 0, 10, 0}, {0, 2, 5, 0, 0}}, {{0, 1, 0, 10, 0}}},
    };
    for (const SMapCase& c : cases) {
        SCOPED_TRACE(c.what);
        CStreamPositionMap map;
        for (const SStreamRange& r : c.inserts) map.Insert(r);
        ASSERT_EQ(map.Count(), c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i) EXPECT_TRUE(Same(map.Ranges()[i], c.expected[i])) << i;
    }
    CStreamPositionMap map;
    map.Insert({0, 4, 100, 50, 1000});
    EXPECT_EQ(map.SegmentAt(99), -1);
    EXPECT_EQ(map.SegmentAt(100), 4);
    EXPECT_EQ(map.OffsetAt(120), 1020);
    EXPECT_EQ(map.SegmentAt(150), -1);
    EXPECT_EQ(map.OffsetAt(150), -1);
    map.DropBefore(150);
    EXPECT_EQ(map.Count(), 0u);
}

TEST(StreamVoice, WithoutTheLayerEveryCallAnswersNotInitialised) {
    EXPECT_FALSE(StreamIsInitialised());
    EXPECT_EQ(StreamCreateVoice(kStreamModeStreaming), nullptr);
    EXPECT_EQ(StreamGetLastError(), kStreamNotInitialised);
    EXPECT_EQ(StreamStart(nullptr), kStreamNotInitialised);
    EXPECT_EQ(StreamAddFade(nullptr, 10, 0, 1), kStreamNotInitialised);
    EXPECT_EQ(StreamService(), kStreamNotInitialised);
    // Without a current OpenAL context the layer stays closed.
    EXPECT_EQ(StreamInit(4, 32768, 22050), kStreamNoContext);
    EXPECT_FALSE(StreamIsInitialised());
}

namespace {

// A loopback device, the layer over it, and a voice whose data is a tone made on the fly. Time is
// the sound rendered: the services run every 5 ms of it.
class StreamVoiceTest : public testing::Test {
protected:
    static constexpr int kRate = 88200;  // 352,800 bytes a second: the 512 KiB primed last 1.49 s

    void SetUp() override {
        m_device = m_loopback.Open();
        ASSERT_NE(m_device, nullptr);
        m_context = alcCreateContext(m_device, test::LoopbackDevice::Attributes());
        alcMakeContextCurrent(m_context);
        ASSERT_EQ(StreamInit(4, 32768, kRate), kStreamOk);
        s_nTotal = 0;
        s_nDelivered = 0;
        s_events.clear();
    }
    void TearDown() override {
        StreamShutdown();
        Close();
    }
    void Close() {
        if (!m_context) return;
        StreamShutdown();
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(m_context);
        m_loopback.Close();
        m_context = nullptr;
        EXPECT_TRUE(m_loopback.Write(Output()));
    }
    double Now() const { return m_loopback.Seconds(); }
    void ServiceUntil(double t) {
        while (Now() < t) {
            MusicService();
            StreamService();
            m_loopback.Render(test::LoopbackDevice::kRate / 200);
        }
    }
    std::string Output() const { return m_dir / "stream-output.wav"; }

    static int Open(const char*, int) { return 7; }
    // A 600 Hz tone, s_nTotal bytes of it.
    static int Read(int, void* buffer, int count) {
        const int n = std::max(0, std::min<int>(count, int(s_nTotal - s_nDelivered)));
        auto* out = static_cast<int16_t*>(buffer);
        for (int i = 0; i < n / 4; ++i) {
            const int64_t frame = (s_nDelivered / 4) + i;
            const int16_t v = int16_t(8000 * std::sin(2 * 3.14159265 * 600.0 * double(frame) / kRate));
            out[2 * i] = out[2 * i + 1] = v;
        }
        s_nDelivered += n;
        return n;
    }
    static int Length(int) { return 0x7FFFFFFF; }
    static void Event(SStreamVoice*, int event, void*) { s_events.push_back(event); }

    SStreamVoice* MakeVoice(int64_t total, int mode = kStreamDataStreaming | kStreamModeStreaming) {
        s_nTotal = total;
        SStreamVoice* v = StreamCreateVoice(mode);
        EXPECT_NE(v, nullptr);
        StreamSetVoiceFunctions(v, Open, nullptr, Read, nullptr, nullptr, nullptr, Length);
        StreamSetEventFunction(v, Event, nullptr);
        EXPECT_EQ(StreamOpen(v, "tone"), kStreamOk);
        return v;
    }

    test::TempDir m_dir;
    test::LoopbackDevice m_loopback;
    ALCdevice* m_device = nullptr;
    ALCcontext* m_context = nullptr;
    static int64_t s_nTotal;
    static int64_t s_nDelivered;
    static std::vector<int> s_events;
};

int64_t StreamVoiceTest::s_nTotal = 0;
int64_t StreamVoiceTest::s_nDelivered = 0;
std::vector<int> StreamVoiceTest::s_events;

}  // namespace

TEST_F(StreamVoiceTest, ResultCodes) {
    EXPECT_EQ(StreamSetMasterVolume(40000), kStreamBadValue);
    EXPECT_EQ(StreamSetMasterVolume(32767), kStreamOk);
    SStreamVoice* v = MakeVoice(1 << 20);
    EXPECT_EQ(StreamPause(v), kStreamNotPlaying);
    EXPECT_EQ(StreamStop(v), kStreamNotPlaying);
    EXPECT_EQ(StreamResume(v), kStreamNotPaused);
    EXPECT_EQ(StreamStart(v), kStreamOk);
    EXPECT_TRUE(StreamIsPlaying(v));
    EXPECT_EQ(StreamResume(v), kStreamNotPaused);
    EXPECT_EQ(StreamPause(v), kStreamOk);
    EXPECT_EQ(StreamPause(v), kStreamAlreadyPaused);
    EXPECT_TRUE(StreamIsPaused(v));
    EXPECT_TRUE(StreamIsPlaying(v));  // a paused voice stays playing
    EXPECT_EQ(StreamResume(v), kStreamOk);
    EXPECT_EQ(StreamSetVolume(v, 16384), kStreamOk);
    EXPECT_EQ(StreamGetVolume(v), 16384);
    EXPECT_EQ(StreamStop(v), kStreamOk);
    EXPECT_EQ(StreamFreeVoice(v), kStreamOk);
    EXPECT_EQ(StreamFreeVoice(v), kStreamNoVoice);
    EXPECT_EQ(StreamGetLastError(), kStreamNoVoice);
    EXPECT_EQ(StreamVoiceCount(), 0);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
}

// Priming fills four buffers of the whole ring's size; a later read that falls short ends the data,
// and the voice finishes only once the source has played out everything it still holds.
TEST_F(StreamVoiceTest, AShortReadEndsTheVoiceOnlyWhenItsQueueHasPlayed) {
    const int64_t primed = 4 * 131072;
    SStreamVoice* v = MakeVoice(primed + 20000, kStreamDataStreaming | kStreamModeStreaming | kStreamModeFreeWhenDone);
    ServiceUntil(0.2);
    const double started = Now();
    ASSERT_EQ(StreamStart(v), kStreamOk);
    EXPECT_EQ(s_nDelivered, primed);
    EXPECT_FALSE(StreamDataEnded(v));
    // The first buffer plays out after 0.37 s: its refill reads the last 20,000 bytes.
    while (!StreamDataEnded(v) && Now() < started + 1.0) ServiceUntil(Now() + 0.01);
    ASSERT_TRUE(StreamDataEnded(v));
    const double ended = Now();
    EXPECT_LT(ended - started, 0.6);
    ServiceUntil(Now() + 0.05);
    EXPECT_TRUE(s_events.empty()) << "finished with a second of sound still queued";
    EXPECT_EQ(StreamVoiceCount(), 1);
    ServiceUntil(started + 2.0);
    ASSERT_EQ(s_events, std::vector<int>{kStreamEventFinished});
    EXPECT_EQ(StreamVoiceCount(), 0);  // mode 4: freed once finished
    Close();

    // Everything that was read is heard: 544,288 bytes are 1.543 s of sound.
    const std::vector<double> envelope = test::SoxEnvelope(Output(), 0.01);
    const double first = test::FirstAbove(envelope, 0.01, 0.05);
    const double last = test::LastAbove(envelope, 0.01, 0.05);
    ASSERT_GE(first, 0);
    EXPECT_NEAR(last - first, double(primed + 20000) / (kRate * 4), 0.06);
}

TEST_F(StreamVoiceTest, AFadeRampsDownPausesAndRestoresTheVolume) {
    SStreamVoice* v = MakeVoice(int64_t(1) << 30);
    ASSERT_EQ(StreamStart(v), kStreamOk);
    ServiceUntil(0.5);
    const double fadeStart = Now();
    ASSERT_EQ(StreamAddFade(v, 800, 0, 1), kStreamOk);
    EXPECT_EQ(StreamFadeCount(), 1);
    ServiceUntil(fadeStart + 0.4);
    const int halfway = StreamGetVolume(v);
    EXPECT_NEAR(halfway, 32767 / 2, 2500);
    ServiceUntil(fadeStart + 1.0);
    EXPECT_EQ(s_events, std::vector<int>{kStreamEventFadeEnded});
    EXPECT_TRUE(StreamIsPaused(v));
    EXPECT_EQ(StreamGetVolume(v), 32767);
    EXPECT_EQ(StreamFadeCount(), 0);
    // A fade of no length lasts one millisecond.
    ASSERT_EQ(StreamResume(v), kStreamOk);
    ASSERT_EQ(StreamAddFade(v, 0, 0, 1), kStreamOk);
    m_loopback.Render(test::LoopbackDevice::kRate / 200);
    MusicService();
    EXPECT_EQ(s_events.size(), 2u);
    Close();

    // Full level before, a straight fall to half way and on to silence.
    const double level = test::SoxStat(Output(), fadeStart - 0.3, 0.2).rms;
    ASSERT_GT(level, 0.05);
    const double quarter = test::SoxStat(Output(), fadeStart + 0.18, 0.04).rms;
    const double half = test::SoxStat(Output(), fadeStart + 0.38, 0.04).rms;
    const double late = test::SoxStat(Output(), fadeStart + 0.68, 0.04).rms;
    EXPECT_NEAR(quarter / level, 0.75, 0.1);
    EXPECT_NEAR(half / level, 0.5, 0.1);
    EXPECT_NEAR(late / level, 0.15, 0.1);
    EXPECT_LT(test::SoxStat(Output(), fadeStart + 0.85, 0.1).rms, 0.01);
}

namespace {

// Reports segment k for the k-th 100,000 bytes, with the boundaries inside reads.
int64_t g_read = 0;
int g_segment = 0;
int g_boundary = 0;

void SegmentsReport(SStreamPositionReport& r) {
    r.song = 3;
    r.segment = g_segment;
    r.boundaryBytes = g_boundary;
    r.boundaryOffset = 0;
}

int SegmentsRead(int, void* buffer, int count) {
    std::memset(buffer, 0, size_t(count));
    const int64_t from = g_read, to = g_read + count;
    g_read = to;
    g_boundary = 0;
    if (from / 100000 != (to - 1) / 100000) {
        g_segment = int((to - 1) / 100000);
        g_boundary = int(to - g_segment * int64_t(100000));
    }
    return count;
}

}  // namespace

// Refills keep mapping positions: a byte far beyond the primed data still knows its segment.
TEST_F(StreamVoiceTest, RefillsExtendThePositionMap) {
    g_read = 0;
    g_segment = 0;
    g_boundary = 0;
    StreamSetPositionSource(SegmentsReport);
    SStreamVoice* v = StreamCreateVoice(kStreamDataStreaming | kStreamModeStreaming);
    StreamSetVoiceFunctions(v, Open, nullptr, SegmentsRead, nullptr, nullptr, nullptr, Length);
    ASSERT_EQ(StreamOpen(v, "segments"), kStreamOk);
    ASSERT_EQ(StreamStart(v), kStreamOk);
    const double started = Now();
    int song = 0, segment = 0, offset = 0;
    StreamGetPlayingPosition(v, song, segment, offset);
    EXPECT_EQ(song, 3);
    EXPECT_EQ(segment, 0);
    ServiceUntil(started + 2.2);  // 776,160 bytes: past the 524,288 primed
    StreamGetPlayingPosition(v, song, segment, offset);
    const int64_t at = int64_t(segment) * 100000 + offset;
    EXPECT_GE(segment, 6);
    EXPECT_NEAR(double(at), (Now() - started) * kRate * 4, 40000.0);
    EXPECT_LT(StreamPositionRangeCount(v), 12);  // played ranges are let go
    StreamSetPositionSource(nullptr);
}
