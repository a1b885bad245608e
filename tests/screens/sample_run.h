#pragma once

// The sample installation run headless by the real executable, driven by a harness script: the
// launching, and the engine's screenshots read back.
#include <filesystem>
#include <string>
#include <vector>

#include "core/process_runner.h"
#include "support/temp_dir.h"

namespace test {

class SampleRun {
public:
    // Copies the sample installation, writes the harness and starts the executable in test mode
    // under the offscreen video driver; extra entries join the environment. The harness may call
    // NewGameStarted(), which asks the start screen for a new game (true once asked), and
    // ChargenDone(), which runs one step of character generation through the screen's own calls
    // (true once the character is accepted).
    bool Start(const std::string& harness, const std::vector<std::string>& extra = {});
    // The wait status of the run, which may last up to four minutes on a loaded machine.
    int Wait() { return m_child.Wait(240000); }
    const std::string& Output() const { return m_child.Output(); }
    const TempDir& Home() const { return m_home; }
    // The engine's screenshots, oldest first.
    std::vector<std::filesystem::path> Screenshots() const;

private:
    TempDir m_install, m_home, m_harness;
    ChildProcess m_child;
};

struct SShot {
    int width = 0, height = 0;
    std::vector<unsigned char> pixels;
};

SShot ReadShot(const std::filesystem::path& path);
// The mean brightness (sum of red, green and blue) of a square of the shot around a window pixel.
double Brightness(const SShot& shot, int cx, int cy, int half);

}  // namespace test
