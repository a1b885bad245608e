/*
 * Turns a WebM file in memory into packets by running libwebm's callback parser in short steps.
 * Open feeds it until the first cluster, by which time the tracks are collected. Each later feed
 * fills one block in building; Finish moves it to ready and sets the reader's hold, which makes
 * the parser give control back at its next read. Next empties the queue first, then lifts the hold
 * and feeds again, so Open must succeed before Next can deliver.
 */
#include "media/movie/webm_demuxer.h"

#include <webm/callback.h>
#include <webm/reader.h>
#include <webm/status.h>
#include <webm/webm_parser.h>

#include <SDL_log.h>

#include <cstdint>
#include <cstring>
#include <deque>

namespace {

using webm::Status;

// Reads the bytes in memory. While a finished packet waits to be handed out it answers "would
// block", so the parser stops after each packet and resumes on the next feed.
class CMemoryReader : public webm::Reader {
public:
    // A view only; the bytes belong to the caller of Open.
    std::span<const uint8_t> m_data;
    uint64_t m_position = 0;
    // Set by Finish when a packet is queued, cleared by Next before it feeds the parser again.
    bool m_bHold = false;

    // A short read is a success: 10 bytes asked with 4 left gives 4 and kOkPartial, and the
    // following call gives kEndOfFile.
    Status Read(std::size_t count, std::uint8_t* buffer, std::uint64_t* done) override {
        *done = 0;
        // Tested before the end of the data, so the packet that ends the file pauses the parser
        // like the others.
        if (m_bHold) return Status(Status::kWouldBlock);
        // Cannot wrap below zero, because the position never advances by more than what is left.
        const uint64_t left = m_data.size() - m_position;
        if (left == 0) return Status(Status::kEndOfFile);
        const uint64_t n = count < left ? count : left;
        std::memcpy(buffer, m_data.data() + m_position, size_t(n));
        m_position += n;
        *done = n;
        return Status(n == count ? Status::kOkCompleted : Status::kOkPartial);
    }

    // Follows the same rules as Read, hold included, but moves the position without copying.
    Status Skip(std::uint64_t count, std::uint64_t* done) override {
        *done = 0;
        if (m_bHold) return Status(Status::kWouldBlock);
        const uint64_t left = m_data.size() - m_position;
        if (left == 0) return Status(Status::kEndOfFile);
        const uint64_t n = count < left ? count : left;
        m_position += n;
        *done = n;
        return Status(n == count ? Status::kOkCompleted : Status::kOkPartial);
    }

    std::uint64_t Position() const override { return m_position; }
};

}  // namespace

// The state is itself the parser's callback object, so what the parser finds is written straight
// into the fields Next and Tracks use.
struct CWebmDemuxer::SState : public webm::Callback {
    CMemoryReader reader;
    webm::WebmParser parser;
    std::vector<SWebmTrack> tracks;
    // A queue because the hold takes effect only at the parser's next read or skip, not at the
    // moment a packet is finished.
    std::deque<SWebmPacket> ready;
    SWebmPacket building;
    // True from the start of an accepted block until Finish; while false, frames are skipped and
    // block ends queue nothing.
    bool inBlock = false;
    bool stopAtCluster = false;
    bool sawCluster = false;
    // Nanoseconds per timecode tick; this default makes a tick one millisecond when the file gives
    // no positive scale.
    uint64_t timecodeScale = 1000000;
    uint64_t clusterTimecode = 0;
    // The parser has ended (the data's end or an error); the packets it left are still handed out.
    bool finished = false;
    bool failed = false;

    // Tracks that are neither video nor audio stay in the list but never match, so their blocks
    // are skipped. With a repeated number the first usable track wins.
    int TrackIndex(uint64_t number) const {
        for (size_t i = 0; i < tracks.size(); ++i)
            if (tracks[i].number == number && tracks[i].type >= 0) return int(i);
        return -1;
    }

    Status OnElementBegin(const webm::ElementMetadata& m, webm::Action* action) override {
        *action = webm::Action::kRead;
        // The segment and its clusters may be cut short or of unknown size: their children are
        // checked one by one. Everything else must fit in the bytes before it is read.
        if (m.id == webm::Id::kSegment || m.id == webm::Id::kCluster) return Status(Status::kOkCompleted);
        const uint64_t size = m.size;
        const uint64_t total = reader.m_data.size();
        // The bounds are subtracted step by step, each test guarding the next, because adding
        // values from the file could wrap. In a 100-byte file, an element at 40 with an 8-byte
        // header may hold at most 52 bytes.
        if (size == webm::kUnknownElementSize || m.position == webm::kUnknownElementPosition ||
            m.position > total || m.header_size > total - m.position || size > total - m.position - m.header_size) {
            SDL_Log("movie: element 0x%X at offset %llu with %llu bytes passes the end of the file", unsigned(m.id),
                    (unsigned long long)m.position, (unsigned long long)size);
            // This status ends the feed: Open then answers false, and Next answers kError once its
            // queue is empty.
            return Status(Status::kInvalidElementSize);
        }
        return Status(Status::kOkCompleted);
    }

    Status OnInfo(const webm::ElementMetadata&, const webm::Info& info) override {
        // A scale of zero is ignored, as it would turn every timestamp into 0.
        if (info.timecode_scale.is_present() && info.timecode_scale.value() > 0)
            timecodeScale = info.timecode_scale.value();
        return Status(Status::kOkCompleted);
    }

    Status OnTrackEntry(const webm::ElementMetadata&, const webm::TrackEntry& e) override {
        SWebmTrack t;
        t.number = e.track_number.value();
        t.codec = e.codec_id.value();
        t.codecPrivate = e.codec_private.value();
        if (e.track_type.value() == webm::TrackType::kVideo && e.video.is_present()) {
            t.type = kWebmVideoTrack;
            const webm::Video& v = e.video.value();
            // VP8 frames are at most 16,383 pixels a side; anything else is not a picture size.
            const uint64_t w = v.pixel_width.value(), h = v.pixel_height.value();
            t.width = w <= 16383 ? int(w) : 0;
            t.height = h <= 16383 ? int(h) : 0;
            t.alphaMode = v.alpha_mode.value() != 0 ? 1 : 0;
        } else if (e.track_type.value() == webm::TrackType::kAudio && e.audio.is_present()) {
            t.type = kWebmAudioTrack;
            const webm::Audio& a = e.audio.value();
            t.rate = a.sampling_frequency.value();
            const uint64_t c = a.channels.value();
            t.channels = c <= 255 ? int(c) : 0;
        }
        // Tracks of other types are stored too, so a packet's track index counts all entries in
        // file order.
        tracks.push_back(std::move(t));
        return Status(Status::kOkCompleted);
    }

    Status OnClusterBegin(const webm::ElementMetadata&, const webm::Cluster& cluster, webm::Action* action) override {
        *action = webm::Action::kRead;
        // Opening stops here, with the tracks known; the parser asks again when it resumes.
        if (stopAtCluster) {
            // Cleared before returning, otherwise the repeated call on resuming would stop here
            // again and never take the timecode.
            stopAtCluster = false;
            sawCluster = true;
            return Status(Status::kWouldBlock);
        }
        // Kept for the blocks that follow, whose own timecodes are relative to it.
        clusterTimecode = cluster.timecode.value();
        return Status(Status::kOkCompleted);
    }

    Status BeginBlock(const webm::Block& block, webm::Action* action) {
        const int index = TrackIndex(block.track_number);
        if (index < 0) {
            *action = webm::Action::kSkip;
            inBlock = false;
            return Status(Status::kOkCompleted);
        }
        *action = webm::Action::kRead;
        building = SWebmPacket();
        building.track = index;
        // Timecodes and the scale come from the file: a product past 64 bits saturates.
        int64_t ticks = 0, ns = 0;
        // Cluster 5000 plus block 33 is tick 5033, which at the default scale becomes
        // 5,033,000,000 ns. On overflow the sign picks the limit.
        if (__builtin_add_overflow(int64_t(clusterTimecode), int64_t(block.timecode), &ticks))
            ticks = block.timecode < 0 ? INT64_MIN : INT64_MAX;
        if (__builtin_mul_overflow(ticks, int64_t(timecodeScale), &ns) || timecodeScale > uint64_t(INT64_MAX))
            ns = ticks < 0 ? INT64_MIN : INT64_MAX;
        building.timestampNs = ns;
        inBlock = true;
        return Status(Status::kOkCompleted);
    }

    Status OnSimpleBlockBegin(const webm::ElementMetadata&, const webm::SimpleBlock& b, webm::Action* a) override {
        return BeginBlock(b, a);
    }
    Status OnBlockBegin(const webm::ElementMetadata&, const webm::Block& b, webm::Action* a) override {
        return BeginBlock(b, a);
    }

    // Called once per frame, so a laced block adds several entries to the same packet.
    Status OnFrame(const webm::FrameMetadata&, webm::Reader* r, std::uint64_t* remaining) override {
        if (!inBlock) return Skip(r, remaining);
        // Must come before the vector is made, because the remaining count sizes the allocation.
        if (*remaining > reader.m_data.size() - reader.m_position) return Status(Status::kInvalidElementSize);
        std::vector<uint8_t> frame(static_cast<size_t>(*remaining));
        size_t at = 0;
        while (*remaining > 0) {
            uint64_t n = 0;
            const Status s = r->Read(size_t(*remaining), frame.data() + at, &n);
            at += size_t(n);
            *remaining -= n;
            // A partial read goes round the loop for the rest; any other status drops the frame
            // and is passed to the parser.
            if (!s.completed_ok() && s.code != Status::kOkPartial) return s;
        }
        building.frames.push_back(std::move(frame));
        return Status(Status::kOkCompleted);
    }

    void Finish() {
        if (!inBlock) return;
        inBlock = false;
        ready.push_back(std::move(building));
        // The moved-from packet is replaced so that nothing of it reaches the next block.
        building = SWebmPacket();
        reader.m_bHold = true;
    }

    Status OnSimpleBlockEnd(const webm::ElementMetadata&, const webm::SimpleBlock&) override {
        Finish();
        return Status(Status::kOkCompleted);
    }

    // A block inside a group is finished here rather than at its own end, because its additions
    // are known only with the whole group.
    Status OnBlockGroupEnd(const webm::ElementMetadata&, const webm::BlockGroup& group) override {
        if (inBlock && group.additions.is_present())
            for (const auto& more : group.additions.value().block_mores)
                if (more.value().id.value() == 1) building.additional = more.value().data.value();
        Finish();
        return Status(Status::kOkCompleted);
    }
};

CWebmDemuxer::CWebmDemuxer() = default;
CWebmDemuxer::~CWebmDemuxer() = default;

bool CWebmDemuxer::Open(std::span<const uint8_t> bytes) {
    m_pState = std::make_unique<SState>();
    m_pState->reader.m_data = bytes;
    m_pState->stopAtCluster = true;
    const Status s = m_pState->parser.Feed(m_pState.get(), &m_pState->reader);
    // Data that ends before the first cluster is a movie without packets.
    const bool stopped = s.code == Status::kWouldBlock && m_pState->sawCluster;
    if (!stopped && !s.completed_ok() && s.code != Status::kEndOfFile) {
        // Dropping the state makes later Next calls answer kError and Tracks answer an empty list.
        m_pState.reset();
        return false;
    }
    // If parsing already ended without a cluster, Next answers kEnd without feeding again.
    m_pState->finished = !stopped;
    if (m_pState->tracks.empty()) {
        m_pState.reset();
        return false;
    }
    return true;
}

CWebmDemuxer::ENext CWebmDemuxer::Next(SWebmPacket& out) {
    if (!m_pState) return ENext::kError;
    SState& s = *m_pState;
    // Each turn either queues a packet or sets finished, so the loop ends. Packets queued before
    // an error are handed out before it is reported.
    while (s.ready.empty()) {
        if (s.finished) return s.failed ? ENext::kError : ENext::kEnd;
        s.reader.m_bHold = false;
        const Status status = s.parser.Feed(&s, &s.reader);
        // The parser must not be fed again once it has ended: resumed after the end of the data
        // it asserts on its own state.
        if (status.code != Status::kWouldBlock) {
            s.finished = true;
            s.failed = !status.completed_ok() && status.code != Status::kEndOfFile;
        }
    }
    out = std::move(s.ready.front());
    s.ready.pop_front();
    return ENext::kPacket;
}

// Answers a reference, so a shared empty list stands in while nothing is open. A reference from an
// open demuxer lasts only until the next Open.
const std::vector<SWebmTrack>& CWebmDemuxer::Tracks() const {
    static const std::vector<SWebmTrack> none;
    return m_pState ? m_pState->tracks : none;
}

int CWebmDemuxer::FindTrack(int type) const {
    const std::vector<SWebmTrack>& t = Tracks();
    for (size_t i = 0; i < t.size(); ++i)
        if (t[i].type == type) return int(i);
    return -1;
}
