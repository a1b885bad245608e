/*
 * Serves sound files as byte streams behind integer handles. Opening passes the name through a
 * filter, which decides whether the file is read raw or decoded; the first four bytes then choose
 * Vorbis or ACM. Reads and discards go through ReadSlot, which keeps the position in output bytes.
 * A decoded stream seeks forward by dropping output and backward by rebuilding its decoder from
 * the start of the file. AudioStreamInit closes the open streams and registers these functions
 * with the stream layer.
 */
#include "media/sound/audio_stream.h"

#include <SDL_log.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "core/types/byte_reader.h"
#include "resources/media/acm_decoder.h"
#include "media/sound/stream_functions.h"
#include "resources/media/vorbis_decoder.h"
#include "resources/catalog/mapped_file.h"

namespace {

constexpr int kInUse = 1;
constexpr int kDecoded = 2;
constexpr int kVorbis = 4;

// One open stream. It owns its file and at most one decoder through raw pointers, so CloseSlot has
// to release them. length and position count bytes as delivered, after decoding where there is
// any.
struct SStreamSlot {
    int flags = 0;
    CMappedStream* file = nullptr;
    SAcmDecoder* acm = nullptr;
    SVorbisDecoder* vorbis = nullptr;
    // How much of the prefix block has been delivered so far; equal to prefixLength once it is
    // used up.
    int prefixOffset = 0;
    int prefixLength = 0;
    std::unique_ptr<uint8_t[]> prefix;
    int64_t length = 0;
    int rate = 0;
    int channels = 0;
    int64_t position = 0;
};

// A handle is an index here plus one, and closed entries are reused. Opening a stream may grow the
// vector, so a slot pointer must not be kept across an open.
std::vector<SStreamSlot> g_slots;

}  // namespace

// Gives the name the extension .raw and answers false, which has the file read undecoded:
// "a/b.acm" becomes "a/b.raw". A dot before the last slash belongs to a directory, so "a.b/c"
// becomes "a.b/c.raw". A name with no room for the extension stays as it is.
bool AudioStreamRawFilter(char* name) {
    char* dot = std::strrchr(name, '.');
    char* slash = std::strrchr(name, '/');
    const size_t base = (dot && (!slash || dot > slash)) ? size_t(dot - name) : std::strlen(name);
    if (base + 4 <= size_t(kAudioStreamNameMax)) std::memcpy(name + base, ".raw", 5);
    return false;
}

namespace {

// In force until AudioStreamInit is given another; passing null there keeps the current one.
AudioStreamNameFilter g_filter = AudioStreamRawFilter;

// The mapped-file streams are the stream files; they are read-only whatever the mode.
size_t FileRead(void* buffer, size_t size, size_t count, void* file) {
    return CMappedStream::Read(buffer, size, count, static_cast<CMappedStream*>(file));
}
int FileSeek(void* file, int64_t offset, int origin) {
    return CMappedStream::Seek(static_cast<CMappedStream*>(file), offset, origin);
}
long FileTell(void* file) { return CMappedStream::Tell(static_cast<CMappedStream*>(file)); }

const SVorbisIo kFileIo{FileRead, FileSeek, FileTell};

// Measures by seeking to the end, then restores the position, so it can be called in the middle of
// parsing.
int64_t FileLength(CMappedStream* file) {
    const long here = CMappedStream::Tell(file);
    CMappedStream::Seek(file, 0, 2);
    const long end = CMappedStream::Tell(file);
    CMappedStream::Seek(file, here, 0);
    return end;
}

int AcmReader(void* user, uint8_t* buffer, int size) {
    return int(CMappedStream::Read(buffer, 1, size_t(size), static_cast<CMappedStream*>(user)));
}

// Answers null for zero, negative, too large or closed handles; the public functions rely on it as
// their handle check.
SStreamSlot* Slot(int handle) {
    if (handle < 1 || handle > int(g_slots.size())) return nullptr;
    SStreamSlot& s = g_slots[size_t(handle - 1)];
    return (s.flags & kInUse) ? &s : nullptr;
}

// Leaves the file open, since audioSeek builds a new decoder on it.
void FreeDecoder(SStreamSlot& s) {
    VorbisDecoderFree(s.vorbis);
    s.vorbis = nullptr;
    AcmDecoderFree(s.acm);
    s.acm = nullptr;
}

// The "SFAD" length and block that follow the signature. The length must fit in what is left of
// the file: it comes from the file and sizes an allocation.
bool ReadPrefix(SStreamSlot& s) {
    // Expects the file at offset 4, where Recognise leaves it after reading the signature.
    uint8_t raw[4] = {};
    if (CMappedStream::Read(raw, 1, 4, s.file) != 4) return false;
    CByteReader r(raw, "SFAD length");
    uint8_t b[4] = {};
    r.Bytes(b, 4);
    // The length is stored high byte first: 00 00 01 02 means 258.
    const uint32_t length = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
    const int64_t left = FileLength(s.file) - CMappedStream::Tell(s.file);
    if (int64_t(length) > left) {
        SDL_Log("audio stream: SFAD block of %u bytes at offset 8 passes the end of the file", length);
        return false;
    }
    // A seek reads the block again and reuses a buffer that is large enough. At least one byte is
    // allocated, so a null pointer means failure even for an empty block.
    if (!s.prefix || s.prefixLength < int(length)) s.prefix.reset(new (std::nothrow) uint8_t[length ? length : 1]);
    if (!s.prefix) return false;
    s.prefixLength = int(length);
    // Starting over here makes the block replace the first output bytes again after a rewind.
    s.prefixOffset = 0;
    return CMappedStream::Read(s.prefix.get(), 1, length, s.file) == length;
}

void DropPrefix(SStreamSlot& s) {
    s.prefix.reset();
    s.prefixLength = 0;
    s.prefixOffset = 0;
}

// Decoding starts at the file's current position, so callers first place it at 0 or just past the
// SFAD block. Samples take two bytes each: 1000 samples give a length of 2000.
void CreateAcm(SStreamSlot& s) {
    int channels = 0, rate = 0, samples = 0;
    s.acm = AcmDecoderCreate(AcmReader, s.file, &channels, &rate, &samples);
    s.channels = channels;
    s.rate = rate;
    s.length = int64_t(samples) * 2;
}

void CreateVorbis(SStreamSlot& s) {
    int channels = 0, rate = 0;
    int64_t bytes = 0;
    s.vorbis = VorbisDecoderCreate(s.file, kFileIo, &channels, &rate, &bytes);
    s.channels = channels;
    s.rate = rate;
    s.length = bytes;
}

// Reads the first four bytes from the start of the file; 1 Vorbis, 2 SFAD, 0 anything else.
int Recognise(SStreamSlot& s) {
    // Leaves the position at 4 when the read succeeds: ReadPrefix continues from there, and the
    // other formats must seek back to 0.
    CMappedStream::Seek(s.file, 0, 0);
    uint8_t magic[4] = {};
    if (CMappedStream::Read(magic, 1, 4, s.file) != 4) return 0;
    if (std::memcmp(magic, "OggS", 4) == 0) return 1;
    if (std::memcmp(magic, "SFAD", 4) == 0) return 2;
    return 0;
}

int ReadSlot(SStreamSlot& s, void* buffer, int count) {
    int r = 0;
    if (s.flags & kDecoded) {
        if (s.vorbis) r = VorbisDecoderRead(s.vorbis, static_cast<uint8_t*>(buffer), count);
        else if (s.acm) r = AcmDecoderRead(s.acm, static_cast<uint8_t*>(buffer), count);
        // Once per read, so that the first prefixLength bytes of the output are the block.
        if (s.prefixOffset < s.prefixLength) {
            // The block overwrites decoded bytes rather than going in front of them, so the stream
            // gets no longer. With a 10-byte block and full reads of 8, the first call replaces 8
            // bytes and the second 2.
            const int k = std::min(count, s.prefixLength - s.prefixOffset);
            std::memcpy(buffer, s.prefix.get() + s.prefixOffset, size_t(k));
            s.prefixOffset += k;
        }
    } else {
        r = int(CMappedStream::Read(buffer, 1, size_t(count), s.file));
    }
    if (r > 0) s.position += r;
    return r;
}

// Decodes and drops bytes up to the target, through the ordinary read so that the position and
// the prefix stay in step; stops early when the stream delivers nothing more.
void Discard(SStreamSlot& s, int64_t target, int piece) {
    std::vector<uint8_t> scratch(static_cast<size_t>(piece));
    while (s.position < target) {
        // The last piece is cut to land on the target: going from 1000 to 3500 in pieces of 1024
        // reads 1024, 1024 and 452.
        const int n = int(std::min<int64_t>(piece, target - s.position));
        if (ReadSlot(s, scratch.data(), n) <= 0) break;
    }
}

void CloseSlot(SStreamSlot& s) {
    // vorbisfile may still touch its file while it is freed; the ACM decoder never does.
    VorbisDecoderFree(s.vorbis);
    s.vorbis = nullptr;
    CMappedStream::Close(s.file);
    s.file = nullptr;
    AcmDecoderFree(s.acm);
    s.acm = nullptr;
    // Clears kInUse and frees the prefix, which makes the slot available to the next open.
    s = SStreamSlot();
}

}  // namespace

void AudioStreamInit(AudioStreamNameFilter filter) {
    // Must precede the clear, because a slot has no destructor that would release its file and
    // decoder.
    for (SStreamSlot& s : g_slots)
        if (s.flags & kInUse) CloseSlot(s);
    g_slots.clear();
    if (filter) g_filter = filter;
    StreamRegisterFunctions(AudioStreamOpen, AudioStreamClose, AudioStreamRead, nullptr, audioSeek, AudioStreamTell,
                            AudioStreamLength);
}

int AudioStreamOpen(const char* name, int flags) {
    if (!name) return -1;
    char copy[kAudioStreamNameMax + 1] = {};
    // The array is zeroed and one byte longer than the copy limit, so even a name cut short stays
    // terminated. The filter edits this copy, never the caller's string.
    std::strncpy(copy, name, kAudioStreamNameMax);
    const bool decoded = g_filter && g_filter(copy);

    // The stream files are the catalog's mapped streams, which only read: the write and update
    // flags open nothing different.
    CMappedStream* file = CMappedStream::Open(copy);
    // Tested before a slot is taken, so a failed open leaves the table unchanged.
    if (!file) return -1;

    // Takes the lowest free slot: with handles 1 and 3 open, the new stream gets 2.
    size_t index = 0;
    while (index < g_slots.size() && (g_slots[index].flags & kInUse)) ++index;
    if (index == g_slots.size()) g_slots.emplace_back();
    SStreamSlot& s = g_slots[index];
    s = SStreamSlot();
    s.flags = kInUse;
    s.file = file;

    if (decoded) {
        const int kind = Recognise(s);
        if (kind == 1) {
            CMappedStream::Seek(file, 0, 0);
            s.flags |= kDecoded | kVorbis;
            CreateVorbis(s);
        } else {
            // Whatever is not Vorbis is given to the ACM decoder, with or without an SFAD block in
            // front.
            s.flags |= kDecoded;
            bool good = true;
            if (kind == 2) {
                good = ReadPrefix(s);
                if (!good) DropPrefix(s);
            } else {
                CMappedStream::Seek(file, 0, 0);
            }
            // After a bad SFAD block the handle still opens, but with no decoder its length is 0
            // and reads deliver nothing.
            if (good) CreateAcm(s);
        }
    } else {
        s.length = FileLength(file);
    }
    s.position = 0;
    return int(index) + 1;
}

int AudioStreamRead(int handle, void* buffer, int count) {
    SStreamSlot* s = Slot(handle);
    if (!s || !buffer || count <= 0) return 0;
    return ReadSlot(*s, buffer, count);
}

int audioSeek(int handle, int offset, int origin) {
    SDL_Log("audioSeek: %d %d %d", handle, offset, origin);
    SStreamSlot* ps = Slot(handle);
    if (!ps) return -1;
    SStreamSlot& s = *ps;
    int64_t target = offset;
    // Origin 1 counts from the current position and 2 from the end; other values count from the
    // start.
    if (origin == 1) target = s.position + offset;
    else if (origin == 2) target = s.length + offset;

    if (!(s.flags & kDecoded)) {
        // Raw bytes need no decoding, so the file does the seek itself and the position is read
        // back from it.
        CMappedStream::Seek(s.file, offset, origin);
        s.position = CMappedStream::Tell(s.file);
        return int(s.position);
    }
    if (target > s.position) {
        Discard(s, target, 1024);
        return int(s.position);
    }

    // The target is at or before the current position, and the decoder is rebuilt from the start
    // of the file to reach it.
    FreeDecoder(s);
    const int kind = Recognise(s);
    // Must be reset before Discard, which measures the remaining distance from it.
    s.position = 0;
    if (kind == 1) {
        CMappedStream::Seek(s.file, 0, 0);
        DropPrefix(s);
        CreateVorbis(s);
        // Straight to the frame, then the bytes within it.
        const int frameBytes = std::max(s.channels, 1) * 2;
        // With 4-byte frames, target 4003 seeks to frame 1000, sets the position to 4000 and
        // leaves 3 bytes to discard. If the seek fails the position stays 0 and Discard works from
        // there.
        if (target > 0 && s.vorbis && VorbisDecoderSeekFrame(s.vorbis, target / frameBytes))
            s.position = target - target % frameBytes;
        Discard(s, target, 4096);
        return int(s.position);
    }
    bool good = true;
    if (kind == 2) {
        good = ReadPrefix(s);
        if (!good) DropPrefix(s);
    } else {
        DropPrefix(s);
        CMappedStream::Seek(s.file, 0, 0);
    }
    if (good) CreateAcm(s);
    else s.length = 0;
    if (target > 0) Discard(s, target, 4096);
    // The position actually reached: short of the target when the stream ran out, 0 when the
    // target was negative.
    return int(s.position);
}

int AudioStreamTell(int handle) {
    const SStreamSlot* s = Slot(handle);
    return s ? int(s->position) : 0;
}

int AudioStreamLength(int handle) {
    const SStreamSlot* s = Slot(handle);
    // Lengths are kept in 64 bits and capped here to fit the int result.
    return s ? int(std::min<int64_t>(s->length, 0x7FFFFFFF)) : 0;
}

int AudioStreamRate(int handle) {
    const SStreamSlot* s = Slot(handle);
    return s ? s->rate : 0;
}

int AudioStreamClose(int handle) {
    SStreamSlot* s = Slot(handle);
    if (!s) return -1;
    CloseSlot(*s);
    return 0;
}

int AudioStreamOpenCount() {
    // Counts flags rather than taking the table's size, because closed slots stay in it.
    return int(std::count_if(g_slots.begin(), g_slots.end(), [](const SStreamSlot& s) { return s.flags & kInUse; }));
}
