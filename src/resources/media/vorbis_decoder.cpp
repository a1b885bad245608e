/*
 * Decodes Ogg Vorbis to 16-bit PCM by putting vorbisfile on top of the caller's read, seek and
 * tell functions. Vorbisfile is given the decoder object as its user pointer, and the thunks pass
 * its calls on to the caller's functions with the caller's own file. Creation, reads and seeks
 * share the open flag, which tells whether the vorbisfile state still has to be cleared. A decoder
 * that was created must be freed once, even after a failed read, to balance the live count.
 */
#include "resources/media/vorbis_decoder.h"

#include <vorbis/vorbisfile.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "resources/media/acm_decoder.h"

// Vorbisfile keeps a pointer to this object for its callbacks, so it must stay at one address
// while open.
struct SVorbisDecoder {
    OggVorbis_File file;
    SVorbisIo io;
    void* source = nullptr;
    int frameBytes = 2;
    bool open = false;
};

namespace {

size_t ReadThunk(void* buffer, size_t size, size_t count, void* user) {
    auto* d = static_cast<SVorbisDecoder*>(user);
    return d->io.read ? d->io.read(buffer, size, count, d->source) : 0;
}

int SeekThunk(void* user, ogg_int64_t offset, int origin) {
    auto* d = static_cast<SVorbisDecoder*>(user);
    return d->io.seek ? d->io.seek(d->source, offset, origin) : -1;
}

long TellThunk(void* user) {
    auto* d = static_cast<SVorbisDecoder*>(user);
    return d->io.tell ? d->io.tell(d->source) : -1;
}

// Answers bytes, not items. A product of size and count that would overflow is taken as SIZE_MAX
// and then cut to what is left in the block.
size_t MemoryRead(void* buffer, size_t size, size_t count, void* file) {
    auto* m = static_cast<SAudioMemoryBlock*>(file);
    if (!m || !buffer || m->position < 0 || m->position >= m->size) return 0;
    const uint64_t wanted = (count && size > SIZE_MAX / count) ? SIZE_MAX : size * count;
    const uint64_t left = uint64_t(m->size - m->position);
    const size_t n = size_t(wanted < left ? wanted : left);
    std::memcpy(buffer, m->data + m->position, n);
    m->position += int64_t(n);
    return n;
}

// The end itself is a valid position: in a block of 100 bytes, origin 2 with offset 0 gives 100
// and with -30 gives 70, while offset 1 is refused.
int MemorySeek(void* file, int64_t offset, int origin) {
    auto* m = static_cast<SAudioMemoryBlock*>(file);
    if (!m) return -1;
    int64_t base = 0;
    if (origin == 1) base = m->position;
    else if (origin == 2) base = m->size;
    else if (origin != 0) return -1;
    // A position outside the block would make the next read's remaining length negative.
    if ((offset < 0 && -offset > base) || (offset > 0 && offset > m->size - base)) return -1;
    m->position = base + offset;
    return 0;
}

long MemoryTell(void* file) {
    auto* m = static_cast<SAudioMemoryBlock*>(file);
    return m ? long(m->position) : -1;
}

}  // namespace

const SVorbisIo& AudioMemoryIo() {
    static const SVorbisIo io{MemoryRead, MemorySeek, MemoryTell};
    return io;
}

SVorbisDecoder* VorbisDecoderCreate(void* file, const SVorbisIo& io, int* channels, int* rate, int64_t* pcmBytes) {
    if (channels) *channels = 0;
    if (rate) *rate = 0;
    if (pcmBytes) *pcmBytes = 0;
    // Owned by the smart pointer until release, so each early return frees it.
    std::unique_ptr<SVorbisDecoder> d(new (std::nothrow) SVorbisDecoder());
    if (!d) return nullptr;
    d->io = io;
    d->source = file;
    // No close callback: the stream that owns the file closes it.
    const ov_callbacks callbacks{ReadThunk, SeekThunk, nullptr, TellThunk};
    if (ov_open_callbacks(d.get(), &d->file, nullptr, 0, callbacks) != 0) return nullptr;
    d->open = true;
    const vorbis_info* info = ov_info(&d->file, -1);
    const ogg_int64_t frames = ov_pcm_total(&d->file, -1);
    // ov_pcm_total answers a negative code when it cannot tell the length. The upper limit keeps
    // frames * channels * 2 within 64 bits.
    if (!info || info->channels < 1 || frames < 0 || frames > INT64_MAX / (2 * info->channels)) {
        ov_clear(&d->file);
        return nullptr;
    }
    // Comes after the last refusal, so that only decoders handed to the caller are counted and
    // VorbisDecoderFree can release each one.
    AudioDecoderRetain();
    d->frameBytes = 2 * info->channels;
    if (channels) *channels = info->channels;
    if (rate) *rate = int(info->rate);
    if (pcmBytes) *pcmBytes = int64_t(frames) * info->channels * 2;
    return d.release();
}

int VorbisDecoderRead(SVorbisDecoder* d, uint8_t* buffer, int bytes) {
    if (!d || !d->open || !buffer) return 0;
    // vorbisfile refuses room for less than one frame as an error; such requests get nothing.
    bytes -= bytes % d->frameBytes;
    int written = 0;
    while (written < bytes) {
        int section = 0;
        // The 0, 2, 1 ask for little-endian, 16-bit, signed samples. One call may give less than
        // the room offered, hence the loop.
        const long n = ov_read(&d->file, reinterpret_cast<char*>(buffer + written), bytes - written, 0, 2, 1, &section);
        if (n == 0) break;
        // Bytes already written by this call are not reported; DecodeInto therefore overwrites
        // them with silence.
        if (n < 0) {
            ov_clear(&d->file);
            d->open = false;
            return -1;
        }
        written += int(n);
    }
    return written;
}

bool VorbisDecoderSeekFrame(SVorbisDecoder* d, int64_t frame) {
    if (!d || !d->open) return false;
    return ov_pcm_seek(&d->file, frame) == 0;
}

void VorbisDecoderFree(SVorbisDecoder* d) {
    if (!d) return;
    // A decoding error has already cleared the file, but the count taken at creation still has to
    // be released below.
    if (d->open) ov_clear(&d->file);
    delete d;
    AudioDecoderRelease();
}
