#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Sound and movie fixtures made at test time by the real tools (sox, oggenc, oggdec, ffmpeg,
// ffprobe), with what those tools report about them.
namespace test {

// A 16-bit WAV of a tone mix (sox synth); false when sox fails.
bool MakeToneWav(const std::string& path, int rate, int channels, double seconds);
// Encodes a WAV to Ogg Vorbis (oggenc).
bool MakeOgg(const std::string& wav, const std::string& ogg);
// The 16-bit signed little-endian PCM oggdec decodes from an Ogg file; empty on failure.
std::vector<uint8_t> OggDecodeRaw(const std::string& ogg);
// The sample frames sox counts in a sound file; -1 on failure.
long SoxSampleFrames(const std::string& path);
// The raw sample data of a WAV as sox converts it (16-bit signed little endian).
std::vector<uint8_t> SoxRaw(const std::string& wav);

// A WebM movie of a moving test picture (VP8 through libvpx) with a tone (Vorbis through
// libvorbis) when withAudio is set; withAlpha adds a VP8 alpha stream.
bool MakeWebm(const std::string& path, int width, int height, int fps, double seconds, bool withAudio, bool withAlpha);
// Video frames ffprobe counts by decoding the stream; -1 on failure.
long ProbeVideoFrames(const std::string& path);
// Audio sample frames ffmpeg decodes from the file's audio stream; -1 on failure.
long ProbeAudioFrames(const std::string& path);
// The planar I420 pictures ffmpeg decodes from the video stream, one after the other.
std::vector<uint8_t> DecodeI420(const std::string& path);

std::vector<uint8_t> ReadBytes(const std::string& path);
bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace test
