/*
 * Decodes a WebM movie held in memory, packet by packet, into pictures and 16-bit sound for a
 * sink. Open finds the tracks, drops those it cannot play and sizes the picture buffers; Next then
 * takes a packet of a chosen track, decodes it and calls the sink before returning. Pictures go
 * through libvpx and libyuv, sound through libvorbis, which the first audio packet starts. All
 * state lives in one SState, so Close or a new Open also frees the buffers that pictures handed
 * out point into.
 */
#include "media/movie/movie_decoder.h"

#include <libyuv.h>
#include <vorbis/codec.h>
#include <vpx/vp8dx.h>
#include <vpx/vpx_decoder.h>

#include <SDL_log.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/types/byte_reader.h"
#include "media/movie/webm_demuxer.h"

namespace {

constexpr long kDecodeDeadline = 200;
// Pictures are held whole in memory (and in a texture): larger headers are taken as crafted.
constexpr int64_t kMaxPixels = 4096 * 4096;

// A VP8 key frame names its picture size in its first ten bytes; libvpx sizes its buffers by it.
// Frames that are not key frames keep the size of the last one.
bool KeyFrameFits(const std::vector<uint8_t>& chunk, int width, int height) {
    // A clear lowest bit marks a key frame. Chunks too short to tell are left for libvpx to judge.
    if (chunk.size() < 3 || (chunk[0] & 1) != 0) return true;
    if (chunk.size() < 10 || chunk[3] != 0x9D || chunk[4] != 0x01 || chunk[5] != 0x2A) return false;
    // The low 14 bits are the size and the top two a scaling mode: bytes 0x80, 0x02 give 0x0280, a
    // width of 640.
    const int w = (chunk[6] | chunk[7] << 8) & 0x3FFF;
    const int h = (chunk[8] | chunk[9] << 8) & 0x3FFF;
    return w == width && h == height;
}

// The three Vorbis header packets, stored Xiph-laced in the track's codec data.
bool SplitVorbisHeaders(const std::vector<uint8_t>& data, std::span<const uint8_t> (&out)[3]) {
    CByteReader r(data, "Vorbis codec data");
    uint8_t count = 0;
    // Lacing stores the number of packets less one, so three headers are written as 2.
    if (!r.U8(count) || count != 2) return false;
    uint64_t sizes[2] = {0, 0};
    for (uint64_t& size : sizes) {
        uint8_t b = 255;
        // A byte of 255 means the size goes on: 255, 10 is 265, and exactly 255 is written as 255,
        // 0.
        while (b == 255) {
            if (!r.U8(b)) return false;
            size += b;
        }
    }
    // Comparing the second size with what the first leaves avoids a sum that could wrap. The third
    // header has no stored size and takes the rest.
    if (sizes[0] > r.Remaining() || sizes[1] > r.Remaining() - sizes[0]) return false;
    r.View(size_t(sizes[0]), out[0]);
    r.View(size_t(sizes[1]), out[1]);
    r.View(r.Remaining(), out[2]);
    return !r.Failed() && !out[2].empty();
}

}  // namespace

// Everything one open movie needs. The ready flags are set only after a library accepted its
// setup, and the destructor goes by them to free just what was started.
struct CMovieDecoder::SState {
    std::span<const uint8_t> bytes;
    SConfig config;
    CWebmDemuxer demuxer;
    int videoTrack = -1;
    int audioTrack = -1;
    int width = 0;
    int height = 0;
    bool alpha = false;
    vpx_codec_ctx_t video{};
    vpx_codec_ctx_t alphaCodec{};
    bool videoReady = false;
    bool alphaReady = false;
    int framesDecoded = 0;
    int64_t audioFrames = 0;
    int64_t packetMs = 0;
    std::vector<uint8_t> frame;
    std::vector<uint8_t> alphaFrame;

    int rate = 0;
    int channels = 0;
    // Set even when the headers turn out bad, so that starting is tried once and not again for
    // each packet.
    bool vorbisTried = false;
    bool vorbisReady = false;
    vorbis_info info{};
    vorbis_comment comment{};
    vorbis_dsp_state dsp{};
    vorbis_block block{};
    int64_t packetNumber = 0;
    std::vector<int16_t> pcm;

    ~SState() {
        if (videoReady) vpx_codec_destroy(&video);
        if (alphaReady) vpx_codec_destroy(&alphaCodec);
        ClearVorbis();
    }

    void ClearVorbis() {
        // The decoding state refers to info, so it is cleared before info is.
        if (vorbisReady) {
            vorbis_block_clear(&block);
            vorbis_dsp_clear(&dsp);
        }
        if (vorbisTried) {
            vorbis_comment_clear(&comment);
            vorbis_info_clear(&info);
        }
        vorbisReady = false;
        vorbisTried = false;
    }

    // The shader path puts the chroma rows under the luma rows, half as many rounded up: a height
    // of 481 needs 481 + 241 = 722.
    int TextureHeight() const { return config.shaderPath ? height + (height + 1) / 2 : height; }
    // Odd widths take one column more on the shader path, so that U and V fit side by side.
    int TextureWidth() const { return config.shaderPath ? 2 * ((width + 1) / 2) : width; }

    // Feeds the three header packets to libvorbis in their stored order, as it requires. The rate
    // and channel count it reports replace those Open took from the container.
    bool StartVorbis() {
        vorbisTried = true;
        vorbis_info_init(&info);
        vorbis_comment_init(&comment);
        std::span<const uint8_t> headers[3];
        if (!SplitVorbisHeaders(demuxer.Tracks()[size_t(audioTrack)].codecPrivate, headers)) return false;
        for (int i = 0; i < 3; ++i) {
            ogg_packet p{};
            p.packet = const_cast<unsigned char*>(headers[i].data());
            p.bytes = long(headers[i].size());
            p.b_o_s = i == 0;
            p.packetno = i;
            if (vorbis_synthesis_headerin(&info, &comment, &p) != 0) return false;
        }
        if (vorbis_synthesis_init(&dsp, &info) != 0) {
            // vorbisReady is still false, so ClearVorbis would not release this partly built
            // state.
            vorbis_dsp_clear(&dsp);
            return false;
        }
        vorbis_block_init(&dsp, &block);
        vorbisReady = true;
        rate = int(info.rate);
        channels = info.channels;
        packetNumber = 3;
        return true;
    }

    void DecodeAudio(const SWebmPacket& packet, ISink& sink) {
        if (!vorbisTried && !StartVorbis()) SDL_Log("movie: the Vorbis headers do not decode");
        if (!vorbisReady) return;
        for (const std::vector<uint8_t>& chunk : packet.frames) {
            ogg_packet p{};
            p.packet = const_cast<unsigned char*>(chunk.data());
            p.bytes = long(chunk.size());
            p.granulepos = -1;
            p.packetno = packetNumber++;
            if (vorbis_synthesis(&block, &p) != 0) continue;
            vorbis_synthesis_blockin(&dsp, &block);
            float** samples = nullptr;
            int n = 0;
            // One packet can give several runs of samples. vorbis_synthesis_read must report each
            // as used, or pcmout would return the same samples without end.
            while ((n = vorbis_synthesis_pcmout(&dsp, &samples)) > 0) {
                pcm.resize(size_t(n) * size_t(channels));
                for (int c = 0; c < channels; ++c)
                    for (int i = 0; i < n; ++i) {
                        // Damaged streams decode to any float, NaN included: clamp before converting.
                        const float scaled = samples[c][i] * 32767.0f;
                        // NaN is not equal to itself and becomes 0. A sample of 1.5 scales to
                        // 49150.5 and is held at 32767.
                        const float v = scaled == scaled ? std::clamp(std::floor(scaled), -32768.0f, 32767.0f) : 0.0f;
                        pcm[size_t(i) * size_t(channels) + size_t(c)] = int16_t(v);
                    }
                vorbis_synthesis_read(&dsp, n);
                audioFrames += n;
                sink.OnAudio(pcm, channels, rate);
            }
        }
    }

    // Converts a decoded picture into the buffer; false when it is not the track's shape.
    bool Convert(const vpx_image_t& img, std::vector<uint8_t>& out, bool packPlanes) const {
        // Open sized the buffers for the track's width and height, so a larger picture would be
        // written past their end.
        if (img.fmt != VPX_IMG_FMT_I420 || int(img.d_w) != width || int(img.d_h) != height) return false;
        const int cw = (width + 1) / 2, ch = (height + 1) / 2;
        if (packPlanes) {
            uint8_t* base = out.data();
            // U starts below Y, and V lies beside U in the same rows. For 640 x 480, Y begins at
            // 0, U at 307200 and V at 307520.
            const int pitch = TextureWidth();
            libyuv::CopyPlane(img.planes[0], img.stride[0], base, pitch, width, height);
            libyuv::CopyPlane(img.planes[1], img.stride[1], base + size_t(pitch) * height, pitch, cw, ch);
            libyuv::CopyPlane(img.planes[2], img.stride[2], base + size_t(pitch) * height + cw, pitch, cw, ch);
        } else if (config.bgra) {
            // libyuv names formats by the little-endian word, so its ARGB is B, G, R, A in memory
            // and its ABGR is R, G, B, A.
            libyuv::I420ToARGB(img.planes[0], img.stride[0], img.planes[1], img.stride[1], img.planes[2], img.stride[2],
                               out.data(), width * 4, width, height);
        } else {
            libyuv::I420ToABGR(img.planes[0], img.stride[0], img.planes[1], img.stride[1], img.planes[2], img.stride[2],
                               out.data(), width * 4, width, height);
        }
        return true;
    }

    void DecodeVideo(const SWebmPacket& packet, ISink& sink) {
        // Alpha is a VP8 stream of its own, carried beside the main one. It is decoded first, so
        // the sink has it before the picture it belongs to, and it is converted to four bytes a
        // pixel even on the shader path.
        if (alphaReady && !packet.additional.empty() && KeyFrameFits(packet.additional, width, height) &&
            vpx_codec_decode(&alphaCodec, packet.additional.data(), unsigned(packet.additional.size()), nullptr,
                             kDecodeDeadline) == VPX_CODEC_OK) {
            vpx_codec_iter_t it = nullptr;
            while (const vpx_image_t* img = vpx_codec_get_frame(&alphaCodec, &it))
                if (Convert(*img, alphaFrame, false)) sink.OnAlphaImage({alphaFrame.data(), width, height, 4});
        }
        if (!videoReady) return;
        for (const std::vector<uint8_t>& chunk : packet.frames) {
            if (!KeyFrameFits(chunk, width, height)) {
                SDL_Log("movie: a key frame's size differs from the track's %dx%d", width, height);
                continue;
            }
            if (vpx_codec_decode(&video, chunk.data(), unsigned(chunk.size()), nullptr, kDecodeDeadline) != VPX_CODEC_OK)
                continue;
            vpx_codec_iter_t it = nullptr;
            while (const vpx_image_t* img = vpx_codec_get_frame(&video, &it)) {
                if (!Convert(*img, frame, config.shaderPath)) continue;
                ++framesDecoded;
                // The sink gets a pointer into a buffer that the next picture overwrites, so it
                // has to use or copy the pixels before then.
                sink.OnPicture({frame.data(), TextureWidth(), TextureHeight(), config.shaderPath ? 1 : 4});
            }
        }
    }
};

CMovieDecoder::CMovieDecoder() = default;
CMovieDecoder::~CMovieDecoder() = default;

// The new state is built aside and stored at the end, so a file the demuxer rejects leaves the
// decoder closed. An unusable track does not fail the call: its index becomes -1 and the rest can
// still play.
bool CMovieDecoder::Open(std::span<const uint8_t> bytes, const SConfig& config) {
    Close();
    auto s = std::make_unique<SState>();
    s->bytes = bytes;
    s->config = config;
    if (!s->demuxer.Open(bytes)) return false;
    s->videoTrack = s->demuxer.FindTrack(kWebmVideoTrack);
    s->audioTrack = s->demuxer.FindTrack(kWebmAudioTrack);
    if (s->videoTrack >= 0) {
        const SWebmTrack& t = s->demuxer.Tracks()[size_t(s->videoTrack)];
        if (t.codec == "V_VP8" && t.width > 0 && t.height > 0 && int64_t(t.width) * t.height <= kMaxPixels) {
            s->width = t.width;
            s->height = t.height;
            s->alpha = t.alphaMode != 0;
            vpx_codec_dec_cfg_t cfg{};
            cfg.threads = 1;
            cfg.w = unsigned(t.width);
            cfg.h = unsigned(t.height);
            s->videoReady = vpx_codec_dec_init(&s->video, vpx_codec_vp8_dx(), &cfg, 0) == VPX_CODEC_OK;
            if (s->alpha)
                s->alphaReady = vpx_codec_dec_init(&s->alphaCodec, vpx_codec_vp8_dx(), &cfg, 0) == VPX_CODEC_OK;
            const size_t texels = size_t(s->TextureWidth()) * size_t(s->TextureHeight());
            // One byte a texel on the shader path, four a pixel otherwise: 640 x 480 takes 640 *
            // 720 = 460800 or 1228800 bytes. The zeros are what Frame shows before the first
            // picture.
            s->frame.assign(config.shaderPath ? texels : size_t(s->width) * size_t(s->height) * 4, 0);
            if (s->alpha) s->alphaFrame.assign(size_t(s->width) * size_t(s->height) * 4, 0);
        } else {
            SDL_Log("movie: video track %s of %dx%d is not VP8 that can be shown", t.codec.c_str(), t.width, t.height);
            s->videoTrack = -1;
        }
    }
    if (s->audioTrack >= 0) {
        const SWebmTrack& t = s->demuxer.Tracks()[size_t(s->audioTrack)];
        // The range test is negated as a whole so that a NaN rate, which fails both comparisons,
        // is refused too.
        if (t.codec == "A_VORBIS" && !(t.rate >= 1.0 && t.rate <= 384000.0)) {
            // A damaged header can state any rate; one that no int or device holds is refused.
            SDL_Log("movie: audio track rate %g cannot be played", t.rate);
            s->audioTrack = -1;
        } else if (t.codec == "A_VORBIS") {
            s->rate = int(t.rate);
            s->channels = t.channels;
        } else {
            SDL_Log("movie: audio track %s is not Vorbis", t.codec.c_str());
            s->audioTrack = -1;
        }
    }
    m_pState = std::move(s);
    return true;
}

void CMovieDecoder::Close() { m_pState.reset(); }
bool CMovieDecoder::IsOpen() const { return m_pState != nullptr; }

// Packets of other tracks are passed over in the loop. kVideo and kAudio tell which track the
// packet came from, not that the sink received anything: a damaged packet may give no output.
CMovieDecoder::EPacket CMovieDecoder::Next(ISink& sink) {
    if (!m_pState) return EPacket::kError;
    SState& s = *m_pState;
    for (;;) {
        SWebmPacket packet;
        const CWebmDemuxer::ENext n = s.demuxer.Next(packet);
        if (n == CWebmDemuxer::ENext::kEnd) return EPacket::kEnd;
        if (n == CWebmDemuxer::ENext::kError) return EPacket::kError;
        if (packet.track != s.videoTrack && packet.track != s.audioTrack) continue;
        s.packetMs = packet.timestampNs / 1000000;
        if (packet.track == s.videoTrack) {
            s.DecodeVideo(packet, sink);
            return EPacket::kVideo;
        }
        s.DecodeAudio(packet, sink);
        return EPacket::kAudio;
    }
}

int64_t CMovieDecoder::PacketTimeMs() const { return m_pState ? m_pState->packetMs : 0; }
bool CMovieDecoder::HasVideo() const { return m_pState && m_pState->videoTrack >= 0; }
bool CMovieDecoder::HasAlpha() const { return HasVideo() && m_pState->alpha; }
bool CMovieDecoder::HasAudio() const { return m_pState && m_pState->audioTrack >= 0; }
int CMovieDecoder::Width() const { return m_pState ? m_pState->width : 0; }
int CMovieDecoder::Height() const { return m_pState ? m_pState->height : 0; }
int CMovieDecoder::TextureWidth() const { return m_pState ? m_pState->TextureWidth() : 0; }
int CMovieDecoder::TextureHeight() const { return m_pState ? m_pState->TextureHeight() : 0; }
int CMovieDecoder::AudioRate() const { return m_pState ? m_pState->rate : 0; }
int CMovieDecoder::AudioChannels() const { return m_pState ? m_pState->channels : 0; }
int CMovieDecoder::FramesDecoded() const { return m_pState ? m_pState->framesDecoded : 0; }
// Counts samples per channel, so dividing by AudioRate gives the seconds of sound decoded so far.
int64_t CMovieDecoder::AudioFramesDecoded() const { return m_pState ? m_pState->audioFrames : 0; }

// Points into the decoder's own buffer: the next picture changes it and Close frees it.
SMovieImage CMovieDecoder::Frame() const {
    if (!m_pState || !HasVideo()) return {};
    const SState& s = *m_pState;
    return {s.frame.data(), s.TextureWidth(), s.TextureHeight(), s.config.shaderPath ? 1 : 4};
}
