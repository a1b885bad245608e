/*
 * Has OpenAL Soft write its mix to a WAV file and measures sound files with sox. The constructor
 * only writes a configuration and points ALSOFT_CONF at it, so it must run before OpenAL reads its
 * settings. SoxEnvelope gives one loudness value per window; FirstAbove and LastAbove need the
 * same window length to turn an index back into seconds.
 */
#include "support/wave_capture.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "support/temp_dir.h"
#include "support/tool_run.h"

namespace test {

WaveCapture::WaveCapture(const TempDir& dir, int frequency) : m_path(dir / "mixer-output.wav") {
    const std::string conf = dir / "alsoft-wave.conf";
    // Without a positive frequency the line is left out and OpenAL Soft picks the rate.
    const std::string rate = frequency > 0 ? "frequency=" + std::to_string(frequency) + "\n" : "";
    WriteFile(conf, "[general]\ndrivers=wave\n" + rate + "[wave]\nfile=" + m_path + "\n");
    setenv("ALSOFT_CONF", conf.c_str(), 1);
}

namespace {

// NAN marks a missing field, because 0 is a valid measurement.
double Field(const std::string& text, const char* label) {
    const size_t at = text.find(label);
    if (at == std::string::npos) return NAN;
    const size_t colon = text.find(':', at);
    return colon == std::string::npos ? NAN : std::atof(text.c_str() + colon + 1);
}

}  // namespace

SSoxStat SoxStat(const std::string& path, double start, double seconds, int channel) {
    std::ostringstream command;
    command << "sox " << Quote(path) << " -n";
    if (channel > 0) command << " remix " << channel;
    // sox prints the stat report on standard error, and RunOutput collects only standard output.
    command << " trim " << start << " " << seconds << " stat 2>&1";
    const std::string out = RunOutput(command.str());
    SSoxStat s;
    // The labels carry sox's own padding, so their runs of spaces must stay.
    s.rms = Field(out, "RMS     amplitude");
    s.mean = Field(out, "Mean    amplitude");
    s.maximum = Field(out, "Maximum amplitude");
    s.frequency = Field(out, "Rough   frequency");
    s.ok = !std::isnan(s.rms) && !std::isnan(s.mean);
    return s;
}

std::vector<double> SoxEnvelope(const std::string& path, double window) {
    const std::string raw =
        RunOutput("sox " + Quote(path) + " -t raw -e signed-integer -b 16 -L -c 1 -r 44100 - 2>/dev/null");
    // A window of 0.5 s is 22050 samples; one shorter than a sample gives an empty envelope.
    const size_t per = size_t(window * 44100);
    std::vector<double> out;
    if (per == 0) return out;
    const size_t count = raw.size() / 2;
    // A last stretch shorter than a window is dropped.
    for (size_t from = 0; from + per <= count; from += per) {
        double sum = 0;
        for (size_t i = from; i < from + per; ++i) {
            int16_t v;
            std::memcpy(&v, raw.data() + i * 2, 2);
            sum += double(v) * double(v);
        }
        // Root mean square as a share of full scale: a constant 16384 gives 0.5.
        out.push_back(std::sqrt(sum / double(per)) / 32768.0);
    }
    return out;
}

double FirstAbove(const std::vector<double>& envelope, double window, double threshold) {
    for (size_t i = 0; i < envelope.size(); ++i)
        if (envelope[i] > threshold) return double(i) * window;
    return -1;
}

double LastAbove(const std::vector<double>& envelope, double window, double threshold) {
    // Counts down without wrapping below zero, even when empty. The answer is the start of the
    // window found: index 3 at 0.5 s gives 1.5.
    for (size_t i = envelope.size(); i-- > 0;)
        if (envelope[i] > threshold) return double(i) * window;
    return -1;
}

}  // namespace test
