/*
 * Builds command lines for the sound and movie tools, runs them through Run or RunOutput, and
 * turns their exit status, printed numbers or raw output into results. File names pass through
 * Quote because the commands go through the shell. RunOutput answers an empty string for a failed
 * command, which the counting functions turn into -1 and the decoding ones into an empty vector.
 */
#include "support/media_fixtures.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "support/tool_run.h"

namespace test {

namespace {

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// %g drops trailing zeros and keeps six significant digits, so 0.5 is written as 0.5 and 2.0 as 2.
std::string Num(double v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", v);
    return buffer;
}

}  // namespace

bool MakeToneWav(const std::string& path, int rate, int channels, double seconds) {
    // A different tone per channel, so that channel order shows.
    std::string synth = " synth " + Num(seconds) + " sine 440";
    if (channels > 1) synth += " sine 660";
    // From the third channel on the pitch follows the index: c = 2 gives 1100 Hz and c = 3 gives
    // 1210 Hz.
    for (int c = 2; c < channels; ++c) synth += " sine " + std::to_string(880 + 110 * c);
    return Run("sox -n -r " + std::to_string(rate) + " -c " + std::to_string(channels) + " -b 16 " + Quote(path) + synth +
               " vol 0.6");
}

bool MakeOgg(const std::string& wav, const std::string& ogg) {
    return Run("oggenc -Q -o " + Quote(ogg) + " " + Quote(wav));
}

std::vector<uint8_t> OggDecodeRaw(const std::string& ogg) {
    const std::string raw = ogg + ".raw";
    // -R leaves out the WAV header; -e 0 and -s 1 ask for little-endian signed samples, so the
    // bytes compare directly with SoxRaw's.
    if (!Run("oggdec -Q -R -b 16 -e 0 -s 1 -o " + Quote(raw) + " " + Quote(ogg))) return {};
    std::vector<uint8_t> bytes = ReadBytes(raw);
    std::remove(raw.c_str());
    return bytes;
}

long SoxSampleFrames(const std::string& path) {
    const std::string out = RunOutput("soxi -s " + Quote(path));
    return out.empty() ? -1 : std::atol(out.c_str());
}

std::vector<uint8_t> SoxRaw(const std::string& wav) {
    return Bytes(RunOutput("sox " + Quote(wav) + " -t raw -e signed-integer -b 16 -L -"));
}

bool MakeWebm(const std::string& path, int width, int height, int fps, double seconds, bool withAudio, bool withAlpha) {
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    std::string video = "testsrc=size=" + size + ":rate=" + std::to_string(fps) + ":duration=" + Num(seconds);
    // Alpha rises from left to right.
    if (withAlpha) video += ",format=yuva420p,geq=lum='lum(X,Y)':cb='cb(X,Y)':cr='cr(X,Y)':a='255*X/W'";
    // -y overwrites an existing file, where ffmpeg would otherwise ask or refuse.
    std::string command = "ffmpeg -v error -y -f lavfi -i " + Quote(video);
    if (withAudio)
        command += " -f lavfi -i " + Quote("sine=frequency=440:sample_rate=22050:duration=" + Num(seconds));
    // libvpx does not encode transparency with automatic alternate reference frames, so they are
    // turned off for every movie.
    command += " -c:v libvpx -b:v 400k -auto-alt-ref 0";
    if (withAlpha) command += " -pix_fmt yuva420p";
    if (withAudio) command += " -c:a libvorbis -ac 2";
    return Run(command + " " + Quote(path));
}

long ProbeVideoFrames(const std::string& path) {
    const std::string out = RunOutput("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                      "stream=nb_read_frames -of csv=p=0 " + Quote(path));
    return out.empty() ? -1 : std::atol(out.c_str());
}

long ProbeAudioFrames(const std::string& path) {
    const std::string out = RunOutput("ffmpeg -v error -i " + Quote(path) + " -map 0:a:0 -ac 1 -f s16le - | wc -c");
    // The sound is mixed down to one channel of 2-byte samples, so half the byte count is the
    // number of frames: 88200 bytes are 44100 frames.
    return out.empty() ? -1 : std::atol(out.c_str()) / 2;
}

std::vector<uint8_t> DecodeI420(const std::string& path) {
    // A picture of even size takes width * height * 3 / 2 bytes, so 64x48 gives 4608; alpha is not
    // part of this format.
    return Bytes(RunOutput("ffmpeg -v error -i " + Quote(path) + " -map 0:v:0 -f rawvideo -pix_fmt yuv420p -"));
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
    // A file that cannot be opened yields an empty vector, the same as an empty file.
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

}  // namespace test
