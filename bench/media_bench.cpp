// Decoding against the reference tools on the same files, in one run: a one-minute Ogg Vorbis file
// through the audio streams against oggdec, and a 30-second VP8 movie with Vorbis sound through the
// movie decoder against "ffmpeg -f null". The inputs are made at start by sox, oggenc and ffmpeg.
// After the table, each engine time is printed as a multiple of the tool's (wall-clock times; the
// tools' times include starting their process).
#include <benchmark/benchmark.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "media/sound/audio_stream.h"
#include "media/movie/movie_decoder.h"

namespace {

// Times six benchmarks over one set of inputs, then divides engine times by tool times. MakeInputs
// has to succeed first, since it fills the paths and the movie bytes that the benchmarks read from
// these globals. Engine code runs in this process, while the tools run as child processes through
// Run. CRatioReporter keeps the time of each benchmark under its bare name as the table is
// printed, and PrintRatios pairs those names up afterwards.
std::string g_dir;
std::string g_ogg;
std::string g_movie;
std::vector<uint8_t> g_movieBytes;

// True only when the command ran and exited with 0. The result of system is a wait status: -1
// means no child was started, and a child killed by a signal has no exit code, so WIFEXITED is
// asked before WEXITSTATUS.
bool Run(const std::string& command) {
    const int status = std::system(command.c_str());
    return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool MakeInputs() {
    // mkdtemp writes the chosen name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/velmora-bench-XXXXXX";
    if (!mkdtemp(pattern)) return false;
    g_dir = pattern;
    const std::string wav = g_dir + "/minute.wav";
    g_ogg = g_dir + "/minute.ogg";
    g_movie = g_dir + "/movie.webm";
    std::printf("making a one-minute Ogg file and a 30-second VP8 movie in %s\n", g_dir.c_str());
    std::fflush(stdout);
    if (!Run("sox -n -r 44100 -c 2 -b 16 " + wav + " synth 60 sine 220-880 pinknoise vol 0.5")) return false;
    if (!Run("oggenc -Q -q 5 -o " + g_ogg + " " + wav)) return false;
    if (!Run("ffmpeg -v error -y -f lavfi -i testsrc2=size=640x360:rate=30:duration=30 -f lavfi -i "
             "sine=frequency=440:sample_rate=44100:duration=30 -c:v libvpx -b:v 1500k -deadline realtime "
             "-cpu-used 8 -c:a libvorbis -ac 2 " + g_movie))
        return false;
    std::ifstream in(g_movie, std::ios::binary);
    g_movieBytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !g_movieBytes.empty();
}

bool DecodeEverything(char*) { return true; }

void Ogg_AudioStream(benchmark::State& state) {
    AudioStreamInit(DecodeEverything);
    std::vector<uint8_t> buffer(32768);
    int64_t bytes = 0;
    for (auto _ : state) {
        const int h = AudioStreamOpen(g_ogg.c_str(), kAudioStreamBinary);
        if (h < 0) {
            state.SkipWithError("the Ogg file does not open");
            // SkipWithError does not leave the loop body, so the break is what keeps a negative
            // handle away from the reads below.
            break;
        }
        // A result of 0 or less ends the reading, so end and failure look alike here. The byte
        // count runs on over all iterations, because SetBytesProcessed takes the total of the run.
        int n = 0;
        while ((n = AudioStreamRead(h, buffer.data(), int(buffer.size()))) > 0) bytes += n;
        AudioStreamClose(h);
    }
    state.SetBytesProcessed(bytes);
}

void Ogg_Oggdec(benchmark::State& state) {
    for (auto _ : state)
        if (!Run("oggdec -Q -R -o /dev/null " + g_ogg)) state.SkipWithError("oggdec failed");
}

// Reads a little of each result and sums it, so the decoded data is used at almost no cost. An
// image must have at least one pixel, as pixels[0] is read unchecked.
struct SNullSink : CMovieDecoder::ISink {
    int64_t work = 0;
    void OnAlphaImage(const SMovieImage& image) override { work += image.pixels[0]; }
    void OnPicture(const SMovieImage& image) override { work += image.pixels[0]; }
    void OnAudio(std::span<const int16_t> samples, int, int) override { work += int64_t(samples.size()); }
};

void Movie(benchmark::State& state, bool shaderPath) {
    for (auto _ : state) {
        // A new decoder in each iteration puts opening inside the measured time. The movie comes
        // from memory, so reading the file is not part of it.
        CMovieDecoder d;
        CMovieDecoder::SConfig config;
        config.shaderPath = shaderPath;
        if (!d.Open(g_movieBytes, config)) {
            state.SkipWithError("the movie does not open");
            break;
        }
        SNullSink sink;
        CMovieDecoder::EPacket p;
        while ((p = d.Next(sink)) == CMovieDecoder::EPacket::kVideo || p == CMovieDecoder::EPacket::kAudio) {
        }
        benchmark::DoNotOptimize(sink.work);
        // Overwritten in each iteration, so it shows the frames of one movie and not a sum. The
        // generator hands the encoder 30 x 30 = 900 pictures.
        state.counters["frames"] = d.FramesDecoded();
    }
}

void Movie_DecoderPlanes(benchmark::State& state) { Movie(state, true); }
void Movie_DecoderPixels(benchmark::State& state) { Movie(state, false); }

void Movie_FfmpegNull(benchmark::State& state) {
    for (auto _ : state)
        if (!Run("ffmpeg -v error -i " + g_movie + " -f null -")) state.SkipWithError("ffmpeg failed");
}

void Movie_FfmpegNullOneThread(benchmark::State& state) {
    for (auto _ : state)
        if (!Run("ffmpeg -v error -threads 1 -i " + g_movie + " -f null -")) state.SkipWithError("ffmpeg failed");
}

class CRatioReporter : public benchmark::ConsoleReporter {
public:
    CRatioReporter() : ConsoleReporter(OO_Tabular) {}

    // Inside this class Run is the library's result type, which hides the function of the same
    // name above.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        // Names carry their options ("Ogg_Oggdec/iterations:3/real_time"): keep the first part.
        for (const Run& run : runs) {
            const std::string name = run.benchmark_name();
            m_times[name.substr(0, name.find('/'))] = run.GetAdjustedRealTime();
        }
    }

    void PrintRatios() const {
        const char* pairs[][3] = {
            {"Ogg, audio stream / oggdec", "Ogg_AudioStream", "Ogg_Oggdec"},
            {"VP8, planes / ffmpeg -f null", "Movie_DecoderPlanes", "Movie_FfmpegNull"},
            {"VP8, 32-bit pixels / ffmpeg -f null", "Movie_DecoderPixels", "Movie_FfmpegNull"},
            {"VP8, planes / ffmpeg -threads 1 -f null", "Movie_DecoderPlanes", "Movie_FfmpegNullOneThread"},
        };
        std::printf("\nengine time / tool time (below 1: the engine is faster)\n");
        for (const auto& pair : pairs) {
            auto engine = m_times.find(pair[1]);
            auto tool = m_times.find(pair[2]);
            // A benchmark left out by a filter has no entry, and a tool time of 0 cannot be a
            // divisor, so such rows are skipped. An engine time of 120 ms against 200 ms for the
            // tool prints 0.60.
            if (engine == m_times.end() || tool == m_times.end() || tool->second <= 0) continue;
            std::printf("  %-42s %6.2f\n", pair[0], engine->second / tool->second);
        }
    }

private:
    std::map<std::string, double> m_times;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Checked before the inputs are made, so a mistyped option does not cost the encoding time.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (!MakeInputs()) {
        std::fprintf(stderr, "could not make the inputs (sox, oggenc and ffmpeg are needed)\n");
        return 1;
    }
    for (auto [name, fn] : {std::pair{"Ogg_AudioStream", &Ogg_AudioStream}, std::pair{"Ogg_Oggdec", &Ogg_Oggdec},
                            std::pair{"Movie_DecoderPlanes", &Movie_DecoderPlanes},
                            std::pair{"Movie_DecoderPixels", &Movie_DecoderPixels},
                            std::pair{"Movie_FfmpegNull", &Movie_FfmpegNull},
                            std::pair{"Movie_FfmpegNullOneThread", &Movie_FfmpegNullOneThread}})
        benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
    CRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    std::error_code ec;
    // This overload reports file errors through ec instead of throwing, so leftovers in the
    // directory do not change the exit status.
    std::filesystem::remove_all(g_dir, ec);
    return 0;
}
