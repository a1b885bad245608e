#pragma once

#include <cstdint>
#include <span>

// A movie's own sound: one OpenAL source fed through a fixed ring of buffers. It plays on the
// OpenAL context that is current when it is created; without one it stays silent.
class CMovieAudioQueue {
public:
    static constexpr int kBuffers = 60;

    CMovieAudioQueue() = default;
    ~CMovieAudioQueue() { Destroy(); }
    CMovieAudioQueue(const CMovieAudioQueue&) = delete;
    CMovieAudioQueue& operator=(const CMovieAudioQueue&) = delete;

    // The buffers and the source (pitch 1, not looping); false without a current context.
    bool Create();
    // Stops the source, takes its buffers off and deletes it and them.
    void Destroy();
    bool IsActive() const { return m_bActive; }

    // Takes the played buffers off the queue, fills the next buffer of the ring with the samples
    // (mono or stereo 16-bit) and queues it, starting the source when it is not playing. A queue
    // that fills the whole ring is stopped and emptied: the sound has run too far ahead.
    void Queue(std::span<const int16_t> samples, int channels, int rate);
    void SetGain(float gain);

    int QueuedBuffers() const;
    bool IsPlaying() const;
    int NextBuffer() const { return m_nNext; }

private:
    unsigned m_source = 0;
    unsigned m_buffers[kBuffers] = {};
    int m_nNext = 0;
    bool m_bActive = false;
};
