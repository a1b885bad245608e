#pragma once

#include <cstdint>
#include <memory>

#include "core/types/rectangle.h"
#include "resources/objects/resource.h"

class CMovieDecoder;
class CMovieAudioQueue;

// A WebM movie (type 1023) played from memory: VP8 video into one texture, Vorbis audio into the
// movie's own OpenAL queue, the current picture drawn into a rectangle. Its user calls Update each
// frame until IsFinished, and Render to draw.
class CResourceMovie : public CResource {
public:
    CResourceMovie();
    ~CResourceMovie() override;

    // Opens the movie and makes its texture, picture buffer and sound queue; always true (a movie
    // that cannot be demultiplexed decodes nothing and reports itself finished).
    bool Parse(const uint8_t* data) override;
    void ReleaseParsed() override;

    // Starts the movie from its first byte.
    bool Open();
    // Reads and decodes one packet; true when it gave a picture.
    bool Update();
    void Render();

    void SetLooping(bool looping) { m_bLooping = looping; }
    void SetRect(int left, int top, int right, int bottom);
    void SetDrawModeFlag(bool flag) { m_bDrawModeFlag = flag; }
    void SetGain(float gain);
    bool IsFinished() const { return m_bFinished; }
    int GetFramesDecoded() const;
    // Milliseconds until the current packet is due.
    int GetFrameDelay() const { return m_nFrameDelay; }
    void GetFrameSize(int& width, int& height) const;

    // Buffers queued on the movie's sound source (0 without sound).
    int GetQueuedAudioBuffers() const;

    uint32_t m_nFirstTick = 0;
    int m_nFrameDelay = 0;
    bool m_bFinished = false;
    bool m_bLooping = false;
    CRectangle m_rDestination;
    int m_nTexture = 0;
    bool m_bDrawModeFlag = false;
    bool m_bScroll = false;
    int m_nBlendMode = 0;
    bool m_bShaderPath = false;
    float m_fScrollSpeedX = 0;
    float m_fScrollSpeedY = 0;
    float m_fScrollX = 0;
    float m_fScrollY = 0;

private:
    class CSink;
    bool UpdateOnce(bool mayRestart);

    std::unique_ptr<CMovieDecoder> m_pDecoder;
    std::unique_ptr<CMovieAudioQueue> m_pAudio;
    std::unique_ptr<CSink> m_pSink;
    bool m_bFirstPacket = true;
};
