/*
 * Streams a movie's sound through OpenAL in blocks of samples. Create must succeed first: until
 * then m_bActive makes queueing, gain and the state queries do nothing, so a movie without sound
 * output can still call them. m_nNext walks the buffers in the order they are queued, so the next
 * one to fill is the one used longest ago.
 */
#include "media/movie/movie_audio_queue.h"

#include <AL/al.h>
#include <AL/alc.h>

bool CMovieAudioQueue::Create() {
    Destroy();
    if (!alcGetCurrentContext()) return false;
    alGetError();
    alGenBuffers(kBuffers, m_buffers);
    if (alGetError() != AL_NO_ERROR) return false;
    alGenSources(1, &m_source);
    if (alGetError() != AL_NO_ERROR) {
        // m_bActive is still false, so Destroy would skip these buffers; they have to be freed
        // here.
        alDeleteBuffers(kBuffers, m_buffers);
        return false;
    }
    alSourcef(m_source, AL_PITCH, 1.0f);
    alSourcei(m_source, AL_LOOPING, AL_FALSE);
    m_nNext = 0;
    m_bActive = true;
    return true;
}

void CMovieAudioQueue::Destroy() {
    if (!m_bActive) return;
    alSourceStop(m_source);
    // OpenAL accepts this only on a source that is not playing or paused, and buffers still
    // attached to a source cannot be deleted.
    alSourcei(m_source, AL_BUFFER, 0);
    ALint queued = 0;
    alGetSourcei(m_source, AL_BUFFERS_QUEUED, &queued);
    for (ALint i = 0; i < queued; ++i) {
        ALuint b = 0;
        alSourceUnqueueBuffers(m_source, 1, &b);
    }
    alDeleteSources(1, &m_source);
    alDeleteBuffers(kBuffers, m_buffers);
    m_source = 0;
    m_bActive = false;
    m_nNext = 0;
}

void CMovieAudioQueue::Queue(std::span<const int16_t> samples, int channels, int rate) {
    if (!m_bActive || samples.empty() || (channels != 1 && channels != 2) || rate <= 0) return;
    ALint processed = 0;
    alGetSourcei(m_source, AL_BUFFERS_PROCESSED, &processed);
    while (processed-- > 0) {
        ALuint b = 0;
        alSourceUnqueueBuffers(m_source, 1, &b);
    }
    const ALuint buffer = m_buffers[m_nNext];
    m_nNext = (m_nNext + 1) % kBuffers;
    alBufferData(buffer, channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, samples.data(),
                 ALsizei(samples.size() * sizeof(int16_t)), rate);
    alSourceQueueBuffers(m_source, 1, &buffer);
    // A source stops by itself when it runs out of buffers, so late samples have to start it
    // again.
    if (!IsPlaying()) alSourcePlay(m_source);
    // With all 60 buffers queued, the next one to fill would still be in use; detaching them lets
    // the ring begin again at 0.
    if (QueuedBuffers() >= kBuffers) {
        alSourceStop(m_source);
        alSourcei(m_source, AL_BUFFER, 0);
        m_nNext = 0;
    }
}

void CMovieAudioQueue::SetGain(float gain) {
    if (m_bActive) alSourcef(m_source, AL_GAIN, gain);
}

int CMovieAudioQueue::QueuedBuffers() const {
    if (!m_bActive) return 0;
    ALint queued = 0;
    alGetSourcei(m_source, AL_BUFFERS_QUEUED, &queued);
    return queued;
}

bool CMovieAudioQueue::IsPlaying() const {
    if (!m_bActive) return false;
    ALint state = 0;
    alGetSourcei(m_source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}
