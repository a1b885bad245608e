/*
 * Feeds one streaming voice from a chain of segment files and picks the next file at the moment
 * the current one runs out. Playlists are loaded in two passes into a transition table per song;
 * forceSong then opens a segment and creates a voice whose read function is MusicRead, so the
 * voice pulls the data from there on. The control calls mostly change targets in one shared state
 * object, which MusicRead consults at a boundary and VoiceEvent at the end of a fade. MusicInit
 * has to come before loading and playing, and MusicSetFolder before loading, since playlist paths
 * are built then.
 */
#include "media/sound/music.h"

#include <SDL_log.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/types/byte_reader.h"
#include "media/sound/audio_stream.h"
#include "media/sound/stream_voice.h"
#include "resources/catalog/mapped_file.h"
#include "resources/names/resource_helpers.h"

namespace {

constexpr int kNameField = 8;  // 7 characters and the terminator
constexpr int kLineMax = 255;
constexpr uint8_t kNoTransition = 0xFF;
// Segment numbers are stored in bytes, 0xFF meaning none.
constexpr int kMaxSegments = 255;
// The voice callbacks ignore the handle they are given, so one fixed value serves every open.
constexpr int kDummyHandle = 1;
constexpr int kFolderMax = 255;

using Name = std::array<char, kNameField>;

// A song whose playlist gave no segments keeps an empty transitions table, and HasTable relies on
// that to tell it from a playable one.
struct SSong {
    Name prefix{};
    std::string path;
    int segmentCount = 0;
    std::vector<Name> segmentNames;
    std::vector<Name> endings;
    // One row per segment, one column per song, each byte a segment index in the column's song.
    // With 5 songs, leaving segment 2 for song 3 is byte 2 * 5 + 3 = 13.
    std::vector<uint8_t> transitions;  // segmentCount x songCount
    std::vector<std::string> lines;    // the segment lines, for the second pass
};

struct SMusic {
    bool initialised = false;
    int pauseCount = 0;
    int musicVolume = kStreamMaxVolume;
    std::vector<SSong> songs;  // songCount entries and the no-song entry
    int songCount = 0;
    SStreamVoice* voice = nullptr;
    int segmentStream = -1;
    int currentSong = -1;
    // From 0 a segment index; -1 while an ending file plays; -2 once the music has ended and reads
    // give silence.
    int currentSegment = 0;
    // Where the next boundary leads. A value equal to songCount means leaving the song with
    // nothing after it.
    int targetSong = -1;
    int targetSegment = -1;
    int targetPosition = -1;
    // What the end of a fade triggers: a song from 0, -1 to stop, -3 for nothing pending.
    int pendingSong = -3;
    int pendingSegment = 0;
    int pendingPosition = 0;
    // Set afresh by each MusicRead: how many bytes at the end of the buffer belong to the segment
    // entered during that read, and at which offset of that segment they begin.
    int endingBytes = 0;
    int boundaryOffset = 0;
    std::string folder;
    std::string extension = "acm";
    MusicLogHook log = nullptr;

    // The program ends without closing the mixer: the segment file being read is let go here.
    ~SMusic() {
        if (segmentStream != -1) AudioStreamClose(segmentStream);
    }
};

void DefaultLog(const char* text) { SDL_Log("%s", text); }

// The default hook is set on the first call alone, so a null hook installed later stays null and
// keeps the log silent.
SMusic& M() {
    static SMusic music;
    static bool first = true;
    if (first) {
        first = false;
        music.log = DefaultLog;
    }
    return music;
}

void Log(const char* text) {
    if (M().log) M().log(text);
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Cuts to 7 characters, so the zero-filled array keeps its terminator and View can stop there:
// "ABCDEFGHI" becomes "abcdefg".
Name MakeName(std::string_view word) {
    Name n{};
    const size_t count = std::min(word.size(), size_t(kNameField - 1));
    for (size_t i = 0; i < count; ++i) n[i] = char(std::tolower(static_cast<unsigned char>(word[i])));
    return n;
}

std::string_view View(const Name& n) { return std::string_view(n.data()); }

// The words are views into the caller's line and go stale once that line changes or is destroyed.
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        size_t j = i;
        while (j < line.size() && !std::isspace(static_cast<unsigned char>(line[j]))) ++j;
        if (j > i) words.push_back(line.substr(i, j - i));
        i = j;
    }
    return words;
}

// The playlist's lines as a line reader of 256 bytes takes them: at most 255 characters each (a
// longer line goes on as the next one), end-of-line characters cut, leading white space removed.
std::vector<std::string> ReadLines(const char* path) {
    std::vector<std::string> lines;
    CMappedFile file;
    if (!file.Open(path)) return lines;
    CByteReader r(std::span<const uint8_t>(file.Data(), file.Size()), path);
    while (r.Remaining() > 0) {
        std::string line;
        uint8_t c = 0;
        // The length is tested before a byte is taken, so the byte after the 255th stays unread
        // and starts the next line.
        while (line.size() < size_t(kLineMax) && r.U8(c)) {
            line.push_back(char(c));
            if (c == '\n') break;
        }
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        size_t lead = 0;
        while (lead < line.size() && std::isspace(static_cast<unsigned char>(line[lead]))) ++lead;
        lines.push_back(line.substr(lead));
    }
    return lines;
}

bool IsComment(const std::string& line) { return !line.empty() && line[0] == '#'; }

// First pass: prefix, segment count and segment names.
void ReadSongHeader(SSong& song) {
    const std::vector<std::string> lines = ReadLines(song.path.c_str());
    size_t i = 0;
    // Gives the next line that is not a comment. Empty lines are passed over before the prefix and
    // the count but handed out among the segments, where they end the list.
    auto next = [&](bool skipEmpty, std::string& out) {
        while (i < lines.size()) {
            const std::string& line = lines[i++];
            if (IsComment(line) || (skipEmpty && line.empty())) continue;
            out = line;
            return true;
        }
        return false;
    };
    std::string line;
    if (!next(true, line)) return;
    const std::vector<std::string_view> prefix = Words(line);
    if (prefix.empty()) return;
    song.prefix = MakeName(prefix[0]);
    if (!next(true, line)) return;
    // Text that is not a number counts as 0 segments. The upper limit keeps the highest index at
    // 254, clear of the 0xFF marker.
    const int count = std::clamp(std::atoi(line.c_str()), 0, kMaxSegments);
    for (int s = 0; s < count; ++s) {
        if (!next(false, line) || line.empty()) break;
        // The line is not empty and its leading white space is gone, so there is a first word.
        song.segmentNames.push_back(MakeName(Words(line)[0]));
        song.lines.push_back(line);
    }
    // The names actually read decide the count: a playlist that promises 10 but lists 7 has 7
    // segments.
    song.segmentCount = int(song.segmentNames.size());
}

// The name is cut like the stored ones before comparing, so a longer spelling still matches. Of
// segments with equal names the first is found.
int FindSegment(const SSong& song, std::string_view name) {
    for (int s = 0; s < song.segmentCount; ++s)
        if (EqualNoCase(View(song.segmentNames[size_t(s)]), View(MakeName(name)))) return s;
    return -1;
}

// Second pass, once every prefix is known: transitions and endings.
void ReadSongTransitions(SMusic& m, int index) {
    SSong& song = m.songs[size_t(index)];
    const int n = m.songCount;
    if (song.segmentCount == 0) return;
    song.transitions.assign(size_t(song.segmentCount) * size_t(n), kNoTransition);
    song.endings.assign(size_t(song.segmentCount), Name{});
    for (int s = 0; s < song.segmentCount; ++s) {
        uint8_t* row = &song.transitions[size_t(s) * size_t(n)];
        // Without a pair for its own prefix a song plays in order and loops: with 3 segments, 0
        // goes to 1, 1 to 2 and 2 back to 0.
        row[index] = uint8_t(s + 1 < song.segmentCount ? s + 1 : 0);
        const std::vector<std::string_view> words = Words(song.lines[size_t(s)]);
        for (size_t w = 1; w + 1 < words.size(); w += 2) {
            const std::string_view first = words[w];
            const std::string_view second = words[w + 1];
            if (first.size() > 1 && first[0] == '@' && EqualNoCase(first.substr(1), "tag")) {
                song.endings[size_t(s)] = MakeName(second);
                // Removing the step within the song makes MusicRead look at the ending, and so
                // stop, even when no other song was asked for.
                if (EqualNoCase(View(song.endings[size_t(s)]), "end")) row[index] = kNoTransition;
                continue;
            }
            const Name target = MakeName(first);
            // The loop does not stop at the first match: songs sharing a prefix each get their
            // column set.
            for (int t = 0; t < n; ++t) {
                const SSong& other = m.songs[size_t(t)];
                if (other.prefix[0] == 0 || !EqualNoCase(View(other.prefix), View(target))) continue;
                const int segment = FindSegment(other, second);
                // A word that names no segment of the other song, such as "none", clears the
                // entry.
                row[t] = segment >= 0 ? uint8_t(segment) : kNoTransition;
            }
        }
    }
    song.lines.clear();
}

// The guard before a song's tables are indexed. It is false for the extra no-song entry, which is
// how playback comes to rest there.
bool HasTable(int song) {
    const SMusic& m = M();
    return song >= 0 && song < int(m.songs.size()) && !m.songs[size_t(song)].transitions.empty();
}

int Transition(int song, int segment, int target) {
    const SMusic& m = M();
    if (!HasTable(song) || target < 0 || target >= m.songCount) return -1;
    const SSong& s = m.songs[size_t(song)];
    if (segment < 0 || segment >= s.segmentCount) return -1;
    const uint8_t b = s.transitions[size_t(segment) * size_t(m.songCount) + size_t(target)];
    return b == kNoTransition ? -1 : b;
}

std::string_view Ending(int song, int segment) {
    const SMusic& m = M();
    if (!HasTable(song)) return {};
    const SSong& s = m.songs[size_t(song)];
    if (segment < 0 || segment >= int(s.endings.size())) return {};
    return View(s.endings[size_t(segment)]);
}

int OpenFile(int song, const char* name) {
    char path[512];
    if (!MusicSegmentFileName(song, name, path, sizeof path)) return -1;
    return AudioStreamOpen(path, kAudioStreamBinary);
}

int OpenSegment(int song, int segment) {
    if (!HasTable(song)) return -1;
    const SSong& s = M().songs[size_t(song)];
    if (segment < 0 || segment >= s.segmentCount) return -1;
    return OpenFile(song, s.segmentNames[size_t(segment)].data());
}

void CloseSegmentStream() {
    SMusic& m = M();
    if (m.segmentStream != -1) AudioStreamClose(m.segmentStream);
    m.segmentStream = -1;
}

// Rounds down to a whole number of the voice's buffers: with a buffer of 4096, position 10000
// becomes 8192. A negative position gives 0, and without a buffer size the position is kept.
int AlignDown(int position) {
    const int size = StreamGetBufferSize(M().voice);
    if (position < 0) return 0;
    return size > 0 ? position / size * size : position;
}

// A decoder failure (-1) is turned into 0 bytes, so MusicRead treats it as the end of the segment
// and moves on.
int ReadStream(void* buffer, int count) {
    SMusic& m = M();
    if (count <= 0 || m.segmentStream == -1) return 0;
    return std::max(AudioStreamRead(m.segmentStream, buffer, count), 0);
}

// The voice's other stream functions: the voice reads the module, not a file of its own.
int VoiceOpen(const char*, int) { return kDummyHandle; }
int VoiceClose(int) { return 0; }
// Moves inside the segment being read; it does not cross into another one.
int VoiceSeek(int, int offset, int origin) {
    const SMusic& m = M();
    return m.segmentStream != -1 ? audioSeek(m.segmentStream, offset, origin) : -1;
}
int VoiceTell(int) { return M().segmentStream != -1 ? AudioStreamTell(M().segmentStream) : 0; }
// The chain of segments has no length known beforehand, so the largest int is given.
int VoiceLength(int) { return INT_MAX; }

// Passes on what the latest read recorded, so that a position in the voice's data can be traced
// back to a song, a segment and an offset.
void Report(SStreamPositionReport& r) {
    const SMusic& m = M();
    r.song = m.currentSong;
    r.segment = m.currentSegment;
    r.boundaryBytes = m.endingBytes;
    r.boundaryOffset = m.boundaryOffset;
    r.rate = m.segmentStream != -1 ? AudioStreamRate(m.segmentStream) : 0;
}

// Events from a voice other than the current one are ignored, so they cannot disturb its state.
void VoiceEvent(SStreamVoice* voice, int event, void*) {
    SMusic& m = M();
    if (voice != m.voice) return;
    if (event == kStreamEventFadeEnded) {
        // Copied first because forceSong resets pendingSong to -3.
        const int pending = m.pendingSong;
        if (pending >= 0) {
            forceSong(pending, m.pendingSegment, m.pendingPosition);
            // forceSong sets the volume of a voice it creates, but when it returns early the old
            // voice is still there at the level the fade left.
            if (m.voice) StreamSetVolume(m.voice, m.musicVolume);
        } else if (pending == -1) {
            MusicStop();
        }
        m.pendingSong = -3;
    } else if (event == kStreamEventFinished) {
        // The layer frees the voice once this returns.
        m.voice = nullptr;
        m.currentSong = -1;
        m.pendingSong = -3;
    }
}

void FreeVoice() {
    SMusic& m = M();
    if (m.voice) StreamFreeVoice(m.voice);
    m.voice = nullptr;
}

}  // namespace

int MusicInit(MusicNameFilter nameFilter) {
    SMusic& m = M();
    AudioStreamInit(nameFilter);
    StreamSetPositionSource(Report);
    m.initialised = true;
    m.pauseCount = 0;
    m.currentSong = -1;
    m.voice = nullptr;
    // AudioStreamInit has already closed every stream, so the handle is just forgotten.
    m.segmentStream = -1;
    return kMusicOk;
}

void MusicSetLogHook(MusicLogHook hook) { M().log = hook; }

void MusicSetFolder(const char* folder, const char* extension) {
    SMusic& m = M();
    m.folder.assign(folder ? folder : "");
    if (m.folder.size() > size_t(kFolderMax)) m.folder.resize(size_t(kFolderMax));
    if (m.folder.empty() || (m.folder.back() != '/' && m.folder.back() != '\\')) {
        // Makes room for the separator: 255 characters without one become 254 and the '/'.
        if (m.folder.size() == size_t(kFolderMax)) m.folder.pop_back();
        m.folder.push_back('/');
    }
    m.extension.assign(extension ? extension : "");
}

// Loading stops the music first, because the voice reads through the song tables that are replaced
// here.
int MusicLoadPlaylists(const char* const* names, int count) {
    SMusic& m = M();
    if (!m.initialised) return kMusicNotInitialised;
    FreeVoice();
    CloseSegmentStream();
    m.currentSong = -1;
    m.songs.clear();
    m.songCount = 0;
    if (!names || count <= 0) return kMusicOk;
    m.songCount = count;
    // The additional last entry stays empty. Index songCount can thus be used as "no song" without
    // running past the vector.
    m.songs.assign(size_t(count) + 1, SSong());
    for (int i = 0; i < count; ++i) {
        std::string name = names[i] ? names[i] : "";
        for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
        // The name comes from a table of the game: it must stay a file inside the music folder.
        if (!IsSafeFileName(name)) continue;
        SSong& song = m.songs[size_t(i)];
        song.path = m.folder + name;
        ReadSongHeader(song);
    }
    // Runs after every header is read, since a line may name the prefix of a song that comes later
    // in the list.
    for (int i = 0; i < count; ++i) ReadSongTransitions(m, i);
    return kMusicOk;
}

void MusicShutdown() {
    SMusic& m = M();
    if (!m.initialised) return;
    // The voice goes first, as its read function uses the segment stream and the songs released
    // next.
    FreeVoice();
    CloseSegmentStream();
    m.songs.clear();
    m.songCount = 0;
    m.currentSong = -1;
    m.pendingSong = -3;
    StreamSetPositionSource(nullptr);
    m.initialised = false;
}

bool MusicIsInitialised() { return M().initialised; }

// Replaces the music without waiting for a boundary. Targets are reset to the song itself, so that
// it then follows its own row, and a pending fade action is dropped.
int forceSong(int song, int segment, int position) {
    SMusic& m = M();
    m.endingBytes = 0;
    m.boundaryOffset = 0;
    m.pendingSong = -3;
    char line[64];
    std::snprintf(line, sizeof line, "forceSong(%d, %d, %d)\n", song, segment, position);
    Log(line);
    if (!m.initialised) return kMusicNotInitialised;
    if (song < 0 || song >= m.songCount) return kMusicBadSong;
    // The segment stream is replaced whether or not a voice plays: a stream left from a song that
    // ended would otherwise be read as the new song's first segment.
    m.currentSegment = segment;
    m.currentSong = m.targetSong = song;
    m.targetSegment = m.targetPosition = -1;
    CloseSegmentStream();
    m.segmentStream = OpenSegment(song, segment);
    // An early return here leaves an existing voice in place; its next read tries to open the
    // segment again.
    if (m.segmentStream == -1) return kMusicBadSong;

    FreeVoice();
    SStreamVoice* voice = StreamCreateVoice(kStreamDataStreaming | kStreamModeStreaming | kStreamModeFreeWhenDone);
    // A null voice has two causes, told apart by whether the stream layer is running.
    if (!voice) return StreamIsInitialised() ? kMusicBadSong : kMusicNotInitialised;
    StreamSetVoiceFunctions(voice, VoiceOpen, VoiceClose, MusicRead, nullptr, VoiceSeek, VoiceTell, VoiceLength);
    StreamSetEventFunction(voice, VoiceEvent, nullptr);
    if (StreamOpen(voice, "music") != kStreamOk) {
        StreamFreeVoice(voice);
        return kMusicBadSong;
    }
    m.voice = voice;
    m.targetSong = m.currentSong = song;
    m.currentSegment = segment;
    StreamSetVolume(voice, m.musicVolume);
    // m.voice must be set by now, because AlignDown takes the buffer size from it.
    StreamStartAt(voice, AlignDown(position));
    return kMusicOk;
}

// Without a voice there is nothing to fade, so the song starts at once. Otherwise the request is
// stored and VoiceEvent carries it out when the fade ends.
int MusicPlay(int song, int segment, int position, int fadeMs) {
    SMusic& m = M();
    if (!m.initialised) return kMusicNotInitialised;
    if (!m.voice) return forceSong(song, segment, position);
    m.pendingSong = song;
    // The target changes too, so a boundary reached during the fade already heads for the new
    // song. For -1 the old target stays.
    if (song != -1) m.targetSong = song;
    m.pendingSegment = segment;
    m.pendingPosition = position;
    StreamAddFade(m.voice, fadeMs, 0, 1);
    return kMusicOk;
}

// Records the target for MusicRead. Segment and position count only when the song is reached
// through an ending file; a direct transition takes its segment from the table. Numbers out of
// range are pulled to 0 or songCount.
int MusicQueue(int song, int segment, int position) {
    SMusic& m = M();
    if (!m.initialised) return kMusicNotInitialised;
    if (song < 0) {
        song = 0;
        segment = position = -1;
    } else if (song > m.songCount) {
        song = m.songCount;
        segment = position = -1;
    }
    m.targetSong = song;
    m.targetSegment = segment;
    m.targetPosition = position;
    // With no voice there is no boundary to wait for, so the song starts from its first segment.
    if (!m.voice) forceSong(m.targetSong, 0, 0);
    return kMusicOk;
}

int MusicQueueEnd() { return MusicQueue(M().songCount, 0, 0); }

// Returns kMusicNoVoice and changes nothing when no voice exists.
int MusicStop() {
    SMusic& m = M();
    if (!m.initialised) return kMusicNotInitialised;
    if (!m.voice) return kMusicNoVoice;
    CloseSegmentStream();
    m.pendingSong = -3;
    StreamPause(m.voice);
    FreeVoice();
    m.currentSong = -1;
    m.currentSegment = 0;
    m.targetSong = 0;
    m.targetSegment = m.targetPosition = -1;
    return kMusicOk;
}

// Pauses are counted, so two calls need two MusicResume calls before the sound returns.
int MusicPause() {
    SMusic& m = M();
    if (!m.initialised) return kMusicNotInitialised;
    if (!m.voice) return kMusicNoVoice;
    StreamPause(m.voice);
    ++m.pauseCount;
    return kMusicOk;
}

int MusicResume() {
    SMusic& m = M();
    if (!m.initialised) return kMusicNotInitialised;
    if (!m.voice) return kMusicNoVoice;
    if (m.pauseCount > 0 && --m.pauseCount == 0) StreamResume(m.voice);
    return kMusicOk;
}

// Tries the file through a stream of its own, leaving the one being played untouched.
bool MusicSegmentExists(int song, int segment, int position) {
    const SMusic& m = M();
    if (!m.initialised || song < 0 || song >= m.songCount || !HasTable(song)) return false;
    const int handle = OpenSegment(song, segment);
    if (handle == -1) return false;
    AudioStreamClose(handle);
    return true;
}

// The level is remembered for voices created later and restored after a fade.
void MusicSetVolume(int volume) {
    SMusic& m = M();
    m.musicVolume = volume;
    if (m.voice) StreamSetVolume(m.voice, volume);
}

int MusicGetVolume() { return M().musicVolume; }

// Asks the voice rather than returning currentSegment, which belongs to the data last read and can
// be ahead of what is heard.
int MusicGetPlayingSegment() {
    if (!M().voice) return -1;
    int song = -1, segment = -1, offset = -1;
    StreamGetPlayingPosition(M().voice, song, segment, offset);
    return segment;
}

int MusicGetSegmentOffset() {
    if (!M().voice) return 0;
    int song = -1, segment = -1, offset = -1;
    StreamGetPlayingPosition(M().voice, song, segment, offset);
    return offset;
}

// With folder "music/", prefix "abc" and extension "acm", name "a1" gives "music/abc/abca1.acm",
// while "spc01" gives "music/spc01.acm". On failure out holds an empty string, provided it has
// room.
bool MusicSegmentFileName(int song, const char* name, char* out, size_t size) {
    const SMusic& m = M();
    if (!out || size == 0) return false;
    out[0] = 0;
    if (!name || song < 0 || song >= int(m.songs.size())) return false;
    const SSong& s = m.songs[size_t(song)];
    // Names and prefixes come from the playlist files: they must stay plain file names.
    if (!IsSafeFileName(name)) return false;
    int written = 0;
    if (EqualNoCase(std::string_view(name).substr(0, 3), "spc")) {
        written = std::snprintf(out, size, "%s%s.%s", m.folder.c_str(), name, m.extension.c_str());
    } else {
        if (!IsSafeFileName(s.prefix.data())) return false;
        written = std::snprintf(out, size, "%s%s/%s%s.%s", m.folder.c_str(), s.prefix.data(), s.prefix.data(), name,
                                m.extension.c_str());
    }
    // snprintf answers the full length without the terminator, so a result equal to size has
    // already been cut.
    if (written < 0 || size_t(written) >= size) {
        out[0] = 0;
        return false;
    }
    return true;
}

// Fills the buffer from the current segment and crosses at most one boundary per call. For 4096
// bytes with 1000 left, the next segment supplies 3096, which becomes endingBytes; if it holds
// only 500, the result is 1500.
int MusicRead(int, void* buffer, int count) {
    SMusic& m = M();
    m.endingBytes = 0;
    m.boundaryOffset = 0;
    if (!buffer || count <= 0) return 0;
    uint8_t* bytes = static_cast<uint8_t*>(buffer);
    if (m.currentSegment == -2) {
        std::memset(bytes, 0, size_t(count));
        // One more than asked, a value no ordinary read gives; still only count bytes are written.
        return count + 1;
    }
    // Reached when the segment could not be opened at the last boundary. It is tried again on each
    // read, with silence meanwhile.
    if (m.segmentStream == -1) {
        if (!HasTable(m.currentSong)) return 0;
        m.segmentStream = OpenSegment(m.currentSong, m.currentSegment);
        if (m.segmentStream == -1) {
            std::memset(bytes, 0, size_t(count));
            return count;
        }
    }
    const int read = ReadStream(bytes, count);
    // A segment that ends exactly with the buffer is noticed on the next call, which reads 0 bytes
    // and then moves on.
    if (read == count) return count;

    // The segment ended: on to the next one, or through an ending.
    CloseSegmentStream();
    // This is how music stops after an ending with nothing queued: currentSong is then songCount,
    // which has no table.
    if (!HasTable(m.currentSong)) return read;
    const int d = m.currentSegment;
    // A target out of range is treated as no song.
    const int t = (m.targetSong >= 0 && m.targetSong <= m.songCount) ? m.targetSong : m.songCount;
    const int rest = count - read;
    int next = -1;
    bool fromEnding = false;
    // An ending file has finished, so the queued song starts at the queued segment, or at 0 when
    // none was given.
    if (d == -1) {
        m.currentSong = t;
        next = std::max(m.targetSegment, 0);
        fromEnding = true;
    } else if (t == m.songCount || Transition(m.currentSong, d, t) < 0) {
        const std::string_view ending = Ending(m.currentSong, d);
        if (EqualNoCase(ending, "end")) {
            m.currentSong = m.songCount;
            m.currentSegment = -2;
            // The rest is silenced but not counted, so the voice gets a short read.
            std::memset(bytes + read, 0, size_t(rest));
            return read;
        }
        if (!ending.empty() && !EqualNoCase(ending, "none")) {
            const std::string name(ending);
            // The file is opened before currentSong changes, because its folder and prefix are
            // those of the song being left.
            m.segmentStream = OpenFile(m.currentSong, name.c_str());
            m.currentSegment = -1;
            m.currentSong = t;
            StreamCancelFades();
            // A fade cut short would leave the music at whatever level it had reached.
            if (m.voice) StreamSetVolume(m.voice, m.musicVolume);
            m.endingBytes = ReadStream(bytes + read, rest);
            return read + m.endingBytes;
        }
        // The ending "none" moves to the target's first segment with no file in between.
        if (!ending.empty()) {
            m.currentSong = t;
            next = 0;
        } else {
            // With neither a transition nor an ending the song cannot be left here: it goes on by
            // its own row and the target waits for a later boundary.
            next = Transition(m.currentSong, d, m.currentSong);
        }
    } else {
        // The lookup needs the old song, so currentSong changes after it.
        next = Transition(m.currentSong, d, t);
        m.currentSong = t;
    }
    // A segment that goes nowhere ends the music.
    if (next < 0) {
        m.currentSegment = -2;
        std::memset(bytes + read, 0, size_t(rest));
        return read;
    }
    m.currentSegment = next;
    m.segmentStream = OpenSegment(m.currentSong, next);
    if (fromEnding && m.targetPosition >= 0) {
        // The queued song goes on from where it was asked to start.
        const int position = AlignDown(m.targetPosition);
        if (m.segmentStream != -1 && position > 0) audioSeek(m.segmentStream, position, 0);
        // The new segment's bytes start at this offset, not at 0, and the position report has to
        // say so.
        m.boundaryOffset = position;
    }
    m.endingBytes = ReadStream(bytes + read, rest);
    return read + m.endingBytes;
}

int MusicGetSongCount() { return M().songCount; }

int MusicGetSegmentCount(int song) {
    const SMusic& m = M();
    return (song >= 0 && song < int(m.songs.size())) ? m.songs[size_t(song)].segmentCount : 0;
}

// The pointer refers to the song table and holds until playlists are loaded again or the module
// shuts down. The same goes for segment names and endings.
const char* MusicGetPrefix(int song) {
    const SMusic& m = M();
    return (song >= 0 && song < int(m.songs.size())) ? m.songs[size_t(song)].prefix.data() : "";
}

const char* MusicGetSegmentName(int song, int segment) {
    const SMusic& m = M();
    if (song < 0 || song >= int(m.songs.size())) return "";
    const SSong& s = m.songs[size_t(song)];
    return (segment >= 0 && segment < s.segmentCount) ? s.segmentNames[size_t(segment)].data() : "";
}

const char* MusicGetEnding(int song, int segment) {
    const SMusic& m = M();
    if (!HasTable(song)) return "";
    const SSong& s = m.songs[size_t(song)];
    return (segment >= 0 && segment < int(s.endings.size())) ? s.endings[size_t(segment)].data() : "";
}

int MusicGetTransition(int song, int segment, int target) { return Transition(song, segment, target); }
int MusicGetCurrentSong() { return M().currentSong; }
// Can also be -1 during an ending file or -2 after the end, so check it before using it as an
// index.
int MusicGetCurrentSegment() { return M().currentSegment; }
bool MusicHasVoice() { return M().voice != nullptr; }
int MusicGetPauseCount() { return M().pauseCount; }
