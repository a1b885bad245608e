#pragma once

#include <string>
#include <vector>

namespace test {

class TempDir;

// Makes the default OpenAL device one that writes a WAV file instead of playing (OpenAL Soft's
// wave driver). OpenAL Soft reads its configuration once per process, at its first call, so this
// must come before any: every test runs in a process of its own. Without it the test main's
// configuration names no driver, and there is no device at all.
class WaveCapture {
public:
    // A frequency above 0 sets the device's output rate (a low one for runs that only need the
    // mixer to play, not the sound measured).
    explicit WaveCapture(const TempDir& dir, int frequency = 0);
    // The file the device writes; complete once the device is closed.
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

// What sox's "stat" effect reports about a stretch of a sound file (channel 0: the channels
// mixed, else that channel alone).
struct SSoxStat {
    bool ok = false;
    double rms = 0;
    double mean = 0;
    double maximum = 0;
    double frequency = 0;
};
SSoxStat SoxStat(const std::string& path, double start, double seconds, int channel = 0);

// The RMS level of the mix in windows of the given length, from the samples sox converts the file
// to.
std::vector<double> SoxEnvelope(const std::string& path, double window);
// The first and last window (as times in seconds) whose level passes threshold; -1 when none.
double FirstAbove(const std::vector<double>& envelope, double window, double threshold);
double LastAbove(const std::vector<double>& envelope, double window, double threshold);

}  // namespace test
