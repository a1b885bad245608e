#include <gtest/gtest.h>

#include <AL/al.h>
#include <AL/alc.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "media/movie/movie_audio_queue.h"
#include "support/temp_dir.h"

namespace {

// An OpenAL Soft device that writes a WAV file instead of playing.
class WaveDevice {
public:
    explicit WaveDevice(const test::TempDir& dir) {
        const std::string conf = dir / "alsoft.conf";
        test::WriteFile(conf, "[general]\ndrivers=wave\n[wave]\nfile=" + (dir / "out.wav") + "\n");
        setenv("ALSOFT_CONF", conf.c_str(), 1);
        m_device = alcOpenDevice(nullptr);
        if (m_device) m_context = alcCreateContext(m_device, nullptr);
        if (m_context) alcMakeContextCurrent(m_context);
    }
    ~WaveDevice() {
        alcMakeContextCurrent(nullptr);
        if (m_context) alcDestroyContext(m_context);
        if (m_device) alcCloseDevice(m_device);
        unsetenv("ALSOFT_CONF");
    }
    bool Ready() const { return m_context != nullptr; }

private:
    ALCdevice* m_device = nullptr;
    ALCcontext* m_context = nullptr;
};

}  // namespace

TEST(MovieAudioQueue, SilentWithoutAContext) {
    CMovieAudioQueue q;
    EXPECT_FALSE(q.Create());
    EXPECT_FALSE(q.IsActive());
    const std::vector<int16_t> samples(2048, 100);
    q.Queue(samples, 2, 22050);
    EXPECT_EQ(q.QueuedBuffers(), 0);
    EXPECT_FALSE(q.IsPlaying());
}

// Buffers go round the ring and the source starts with the first; a ring filled to its last
// buffer means the sound ran too far ahead: it is stopped and emptied, and filling starts over.
TEST(MovieAudioQueue, RingOfSixtyBuffers) {
    test::TempDir dir;
    WaveDevice device(dir);
    ASSERT_TRUE(device.Ready());
    CMovieAudioQueue q;
    ASSERT_TRUE(q.Create());
    // Long buffers, so none is played out while the test fills the ring.
    const std::vector<int16_t> samples(22050 * 2, 1000);
    q.Queue(samples, 2, 22050);
    EXPECT_TRUE(q.IsPlaying());
    EXPECT_EQ(q.NextBuffer(), 1);
    for (int i = 1; i < CMovieAudioQueue::kBuffers - 1; ++i) q.Queue(samples, 2, 22050);
    EXPECT_EQ(q.QueuedBuffers(), CMovieAudioQueue::kBuffers - 1);
    EXPECT_EQ(q.NextBuffer(), CMovieAudioQueue::kBuffers - 1);
    q.Queue(samples, 2, 22050);
    EXPECT_EQ(q.QueuedBuffers(), 0);
    EXPECT_EQ(q.NextBuffer(), 0);
    EXPECT_FALSE(q.IsPlaying());
    // Mono plays too; other channel counts are not queued.
    q.Queue(std::vector<int16_t>(1000, 5), 1, 22050);
    EXPECT_EQ(q.QueuedBuffers(), 1);
    q.Queue(std::vector<int16_t>(1200, 5), 6, 22050);
    EXPECT_EQ(q.QueuedBuffers(), 1);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    q.Destroy();
    EXPECT_FALSE(q.IsActive());
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
}
