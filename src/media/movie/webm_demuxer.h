#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

// WebM demultiplexing over bytes in memory, one packet at a time, through libwebm. Every element's
// declared size is checked against the bytes before anything is read or allocated for it.

constexpr int kWebmVideoTrack = 0;
constexpr int kWebmAudioTrack = 1;

struct SWebmTrack {
    uint64_t number = 0;
    int type = -1;  // kWebmVideoTrack, kWebmAudioTrack or -1 for anything else
    std::string codec;
    std::vector<uint8_t> codecPrivate;
    int width = 0;
    int height = 0;
    int alphaMode = 0;
    double rate = 0;
    int channels = 0;
};

struct SWebmPacket {
    int track = -1;  // index into the tracks
    int64_t timestampNs = 0;
    // The block's frames (more than one when laced).
    std::vector<std::vector<uint8_t>> frames;
    // BlockAdditional with id 1 (the alpha plane of VP8 video), empty when absent.
    std::vector<uint8_t> additional;
};

class CWebmDemuxer {
public:
    enum class ENext { kPacket, kEnd, kError };

    CWebmDemuxer();
    ~CWebmDemuxer();
    CWebmDemuxer(const CWebmDemuxer&) = delete;
    CWebmDemuxer& operator=(const CWebmDemuxer&) = delete;

    // Parses the headers up to the first cluster; false when the bytes are not a WebM file with at
    // least one track. The bytes must outlive the demuxer.
    bool Open(std::span<const uint8_t> bytes);
    // The next block of a video or audio track; blocks of other tracks are skipped. kEnd at the end
    // of the data, kError for a malformed file.
    ENext Next(SWebmPacket& out);

    const std::vector<SWebmTrack>& Tracks() const;
    // Index of the first track of the type, -1 when there is none.
    int FindTrack(int type) const;

private:
    struct SState;
    std::unique_ptr<SState> m_pState;
};
