#pragma once

#include <cstdint>
#include <memory>
#include <span>

// The decoding core of a WebM movie: demultiplexing, VP8 video (with its alpha stream) through
// libvpx and Vorbis audio through libvorbis, one packet at a time. Pictures come out laid out as
// the movie's texture takes them: on the shader path the Y plane (width x height) with the U and V
// planes side by side below it, one byte per texel (an odd width gets one column more, for the two
// rounded-up chroma planes to fit); otherwise 32-bit pixels.

// One picture ready for upload.
struct SMovieImage {
    const uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int bytesPerPixel = 0;
};

class CMovieDecoder {
public:
    struct SConfig {
        bool shaderPath = false;
        // Byte order of 32-bit pixels: blue, green, red, alpha when set, else red, green, blue, alpha.
        bool bgra = true;
    };

    // Receives what one packet decodes to.
    class ISink {
    public:
        virtual ~ISink() = default;
        // The alpha plane of a picture, as 32-bit pixels of width x height.
        virtual void OnAlphaImage(const SMovieImage& image) = 0;
        virtual void OnPicture(const SMovieImage& image) = 0;
        // Interleaved 16-bit samples.
        virtual void OnAudio(std::span<const int16_t> samples, int channels, int rate) = 0;
    };

    enum class EPacket { kVideo, kAudio, kEnd, kError };

    CMovieDecoder();
    ~CMovieDecoder();
    CMovieDecoder(const CMovieDecoder&) = delete;
    CMovieDecoder& operator=(const CMovieDecoder&) = delete;

    // Starts from the first byte; false when the bytes cannot be demultiplexed. The bytes must
    // outlive the decoder. A movie without a usable VP8 track or Vorbis track plays what it has.
    bool Open(std::span<const uint8_t> bytes, const SConfig& config);
    void Close();
    bool IsOpen() const;

    // Reads and decodes the next video or audio packet. kEnd after the last packet, kError when
    // the file turns out malformed.
    EPacket Next(ISink& sink);
    // Timestamp of the packet Next read last, in milliseconds.
    int64_t PacketTimeMs() const;

    bool HasVideo() const;
    bool HasAlpha() const;
    bool HasAudio() const;
    int Width() const;
    int Height() const;
    // The texture's size: the picture's, or on the shader path the planes' layout.
    int TextureWidth() const;
    int TextureHeight() const;
    int AudioRate() const;
    int AudioChannels() const;
    // Pictures decoded since Open.
    int FramesDecoded() const;
    // Sample frames of audio decoded since Open.
    int64_t AudioFramesDecoded() const;
    // The picture buffer as the last picture left it (zeros before the first).
    SMovieImage Frame() const;

private:
    struct SState;
    std::unique_ptr<SState> m_pState;
};
