#pragma once

#include <cstddef>

// The music module: songs made of short segment files played one after another through one
// streaming voice. Each song's playlist names its segments and, per segment, which segment of which
// other song to continue with when the music is asked to change, and which ending to play when it
// leaves the song there; changes happen at segment boundaries.
//
// Playlist file (text; '#' starts a comment line; leading white space is ignored):
//   prefix                      first line: the song's prefix, up to 7 characters
//   count                       second line: the number of segments
//   name [prefix name]... [@tag ending]
//                               one line per segment: its name, then pairs: the segment of the
//                               song with that prefix to go on with ("none" or "end": none), and
//                               the ending file to leave through ("end": stop after it)
// A segment file is <folder><prefix>/<prefix><name>.<extension>, or <folder><name>.<extension>
// for names beginning with "SPC".

constexpr int kMusicOk = 0;
constexpr int kMusicNotInitialised = 1;
constexpr int kMusicNoPlaylists = 2;
constexpr int kMusicNoVoice = 3;
constexpr int kMusicBadSong = 5;

// Given a writable copy of a stream's file name; answers whether it is decoded.
using MusicNameFilter = bool (*)(char* name);
using MusicLogHook = void (*)(const char* text);

int MusicInit(MusicNameFilter nameFilter);
// Receives the module's trace lines; null drops them.
void MusicSetLogHook(MusicLogHook hook);
// The folder (a '/' is added when it ends in neither '/' nor '\\'; at most 255 characters) and the
// segment files' extension.
void MusicSetFolder(const char* folder, const char* extension);
// Song n is the playlist file names[n] (lower-cased) in the music folder. Names that are not plain
// file names, and files that do not open, give songs without segments.
int MusicLoadPlaylists(const char* const* names, int count);
void MusicShutdown();
bool MusicIsInitialised();

// Changes to the song at once; position is a byte offset into the segment.
int forceSong(int song, int segment, int position);
// Fades the music out over fadeMs, then forces the song (-1: stops).
int MusicPlay(int song, int segment, int position, int fadeMs);
// The song to go to at the next segment boundary, through the transitions.
int MusicQueue(int song, int segment, int position);
// Leaves the current song through its ending at the next boundary, with nothing after it.
int MusicQueueEnd();
int MusicStop();
int MusicPause();
int MusicResume();
// The song and segment are known and the segment's file opens.
bool MusicSegmentExists(int song, int segment, int position);
void MusicSetVolume(int volume);
int MusicGetVolume();
// The segment, and the byte offset inside it, of the sample now audible; -1 and 0 without voice.
int MusicGetPlayingSegment();
int MusicGetSegmentOffset();

// The file of segment (or ending) name of song; false when it has no safe name or does not fit.
bool MusicSegmentFileName(int song, const char* name, char* out, size_t size);
// The music voice's read function: n bytes of 16-bit PCM, continuing through the playlists.
int MusicRead(int handle, void* buffer, int count);

// What the module holds, for the mixer and for tests.
int MusicGetSongCount();
int MusicGetSegmentCount(int song);
const char* MusicGetPrefix(int song);
const char* MusicGetSegmentName(int song, int segment);
const char* MusicGetEnding(int song, int segment);
// The segment of target to continue with when leaving segment of song; -1 when none.
int MusicGetTransition(int song, int segment, int target);
int MusicGetCurrentSong();
int MusicGetCurrentSegment();
bool MusicHasVoice();
int MusicGetPauseCount();
