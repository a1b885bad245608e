/*
 * Plays a movie by decoding one packet per Update and drawing the latest picture in Render. Parse
 * builds the decoder, sound queue and sink and makes the texture; Update then hands the sink to
 * the decoder, whose callbacks upload pictures to that texture and queue samples. Update and
 * Render meet only in members such as the texture slot and scroll offsets. With no renderer
 * installed, decoding and sound continue without a texture.
 */
#include "media/movie/resource_movie.h"

#include <SDL_timer.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>

#include "media/movie/movie_audio_queue.h"
#include "media/movie/movie_decoder.h"
#include "media/movie/movie_render_hooks.h"

namespace {

constexpr int kLinear = 0x2601;
constexpr int kBlend = 3042;
constexpr int kTexturing = 3553;

// Clearing the lowest set bit leaves zero only when there was one: 64 & 63 is 0, while 96 & 95 is
// 64.
bool PowerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }

// Rounding down also wraps negative scrolling: 1.25 gives 0.25 and -0.25 gives 0.75.
float WrapUnit(float v) { return v - std::floor(v); }

}  // namespace

class CResourceMovie::CSink : public CMovieDecoder::ISink {
public:
    explicit CSink(CResourceMovie& movie) : m_movie(movie) {}

    void OnAlphaImage(const SMovieImage& image) override {
        CMovieRenderer* r = MovieRenderer();
        if (!r || !m_movie.m_nTexture) return;
        r->BindTexture(m_movie.m_nTexture);
        r->TextureImage(image.width, image.height, image.pixels, true);
    }

    void OnPicture(const SMovieImage& image) override {
        // Counted even when nothing can be uploaded, because UpdateOnce reports a picture from
        // this number.
        ++m_nPictures;
        if (CMovieRenderer* r = MovieRenderer(); r && m_movie.m_nTexture) {
            r->BindTexture(m_movie.m_nTexture);
            r->TextureImage(image.width, image.height, image.pixels, false);
        }
        // Scrolling advances per decoded picture, not per drawn frame: a speed of 0.25 comes back
        // to its start after four pictures.
        m_movie.m_fScrollX = WrapUnit(m_movie.m_fScrollX + m_movie.m_fScrollSpeedX);
        m_movie.m_fScrollY = WrapUnit(m_movie.m_fScrollY + m_movie.m_fScrollSpeedY);
    }

    void OnAudio(std::span<const int16_t> samples, int channels, int rate) override {
        if (m_movie.m_pAudio) m_movie.m_pAudio->Queue(samples, channels, rate);
    }

    int m_nPictures = 0;

private:
    CResourceMovie& m_movie;
};

// Constructor and destructor are defined here because the types behind the unique_ptr members are
// incomplete in the header.
CResourceMovie::CResourceMovie() = default;

CResourceMovie::~CResourceMovie() { ReleaseParsed(); }

// The argument is only tested for null; Open takes the bytes from m_pData and m_nSize, so those
// must be set beforehand.
bool CResourceMovie::Parse(const uint8_t* data) {
    ReleaseParsed();
    m_pDecoder = std::make_unique<CMovieDecoder>();
    m_pAudio = std::make_unique<CMovieAudioQueue>();
    m_pSink = std::make_unique<CSink>(*this);
    CMovieRenderer* r = MovieRenderer();
    // Settled before Open, because the decoder's picture layout and the texture's format must both
    // follow the same choice.
    m_bShaderPath = r && r->HasShaders();
    if (data && Open() && r && m_pDecoder->HasVideo()) {
        const int w = m_pDecoder->Width(), h = m_pDecoder->Height();
        // Repeat is chosen only when both sides are powers of two: 256 x 128 repeats, 320 x 240
        // clamps.
        const int wrap = PowerOfTwo(w) && PowerOfTwo(h) ? 1 : 0;
        m_nTexture = r->CreateTexture(kLinear, m_bShaderPath, wrap, m_pDecoder->HasAlpha());
        if (m_nTexture) {
            const SMovieImage frame = m_pDecoder->Frame();  // the texture's size, still blank
            r->BindTexture(m_nTexture);
            r->TextureImage(frame.width, frame.height, frame.pixels, false);
        }
    }
    m_pAudio->Create();
    return true;
}

bool CResourceMovie::Open() {
    if (!m_pDecoder) return false;
    CMovieRenderer* r = MovieRenderer();
    CMovieDecoder::SConfig config;
    config.shaderPath = m_bShaderPath;
    config.bgra = r ? r->UseBgra() : true;
    // Makes the next packet set a new time origin, so a restarted movie is not timed against its
    // previous run.
    m_bFirstPacket = true;
    // The sound ring keeps its place: a looping movie's source may still hold queued buffers.
    return m_pDecoder->Open(std::span<const uint8_t>(m_pData, m_pData ? size_t(m_nSize) : 0), config);
}

bool CResourceMovie::Update() { return UpdateOnce(true); }

// mayRestart is false on the inner call, which limits the recursion to one restart per Update.
bool CResourceMovie::UpdateOnce(bool mayRestart) {
    if (!m_pDecoder || !m_pDecoder->IsOpen()) {
        m_bFinished = true;
        return false;
    }
    // Cleared before each packet so that the result tells about this packet alone.
    m_pSink->m_nPictures = 0;
    const CMovieDecoder::EPacket p = m_pDecoder->Next(*m_pSink);
    if (p == CMovieDecoder::EPacket::kEnd || p == CMovieDecoder::EPacket::kError) {
        // A looping movie starts again once; a movie that ends again at once (or is broken) ends.
        if (p == CMovieDecoder::EPacket::kEnd && m_bLooping && mayRestart) {
            m_pDecoder->Close();
            if (Open()) return UpdateOnce(false);
        }
        m_bFinished = true;
        return false;
    }
    const uint32_t now = SDL_GetTicks();
    if (m_bFirstPacket) {
        m_nFirstTick = now;
        m_nFrameDelay = 0;
        m_bFirstPacket = false;
    } else {
        // With a first tick of 1000, a packet stamped 500 ms read at tick 1400 is due in 100 ms;
        // read at 1600 it is late and the delay is clamped to 0.
        const int64_t due = m_pDecoder->PacketTimeMs() + int64_t(m_nFirstTick) - int64_t(now);
        m_nFrameDelay = int(std::clamp<int64_t>(due, 0, INT32_MAX));
    }
    // An audio packet also answers false, so the end of the movie has to be told from m_bFinished.
    return m_pSink->m_nPictures > 0;
}

void CResourceMovie::Render() {
    CMovieRenderer* r = MovieRenderer();
    // A nonzero count also proves that m_pDecoder exists, which the calls below rely on.
    if (!r || !m_nTexture || GetFramesDecoded() == 0) return;
    r->PushState();
    r->BindTexture(m_nTexture);
    const uint32_t colour = r->SetColor(0xFFFFFFFF);
    r->Enable(kBlend);
    r->Enable(kTexturing);
    if (m_bShaderPath) r->SetDrawMode(m_bDrawModeFlag ? 4 : 3);
    // An alpha stream takes precedence over m_nBlendMode; without one, a mode other than 1 or 2
    // draws with blending off.
    if (m_pDecoder->HasAlpha()) r->BlendFunc(6, 7);
    else if (m_nBlendMode == 1) r->BlendFunc(4, 1);
    else if (m_nBlendMode == 2) r->BlendFunc(3, 1);
    else r->Disable(kBlend);
    CRectangle texels;
    if (m_bScroll) {
        const int w = m_rDestination.right - m_rDestination.left;
        const int h = m_rDestination.bottom - m_rDestination.top;
        // The source rectangle keeps the destination's size and only moves: 200 wide at scroll
        // 0.25 reads texels 50 to 250.
        texels.left = int(m_fScrollX * float(w));
        texels.top = int(m_fScrollY * float(h));
        texels.right = texels.left + w;
        texels.bottom = texels.top + h;
    } else {
        texels = {0, 1, m_pDecoder->Width() - 1, m_pDecoder->Height() - 1};
    }
    r->DrawTexturedQuad(m_rDestination, texels);
    r->SetColor(colour);
    r->PopState();
}

void CResourceMovie::SetRect(int left, int top, int right, int bottom) { m_rDestination = {left, top, right, bottom}; }

void CResourceMovie::SetGain(float gain) {
    if (m_pDecoder && m_pDecoder->IsOpen() && m_pAudio) m_pAudio->SetGain(gain);
}

int CResourceMovie::GetFramesDecoded() const { return m_pDecoder ? m_pDecoder->FramesDecoded() : 0; }

void CResourceMovie::GetFrameSize(int& width, int& height) const {
    width = m_pDecoder ? m_pDecoder->Width() : 0;
    height = m_pDecoder ? m_pDecoder->Height() : 0;
}

int CResourceMovie::GetQueuedAudioBuffers() const { return m_pAudio ? m_pAudio->QueuedBuffers() : 0; }

// Works on a movie that was never parsed and can be repeated, since each step checks or resets its
// own member.
void CResourceMovie::ReleaseParsed() {
    if (m_pAudio) m_pAudio->Destroy();
    m_pAudio.reset();
    m_pDecoder.reset();
    m_pSink.reset();
    if (m_nTexture)
        if (CMovieRenderer* r = MovieRenderer()) r->DeleteTexture(m_nTexture);
    m_nTexture = 0;
    m_bParsed = false;
    m_bFinished = false;
}
