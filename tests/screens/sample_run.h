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
    // NewGameStarted(), true while the start screen is active, and ChargenDone(), which makes
    // one press of the shared character-generation presses through the sample menus' buttons,
    // from the start screen's new game (true once the character is accepted; a press that cannot
    // be made prints a "CHARGEN: gave up" line and nothing more is pressed).
    bool Start(const std::string& harness, const std::vector<std::string>& extra = {});
    // The wait status of the run, which may last up to four minutes on a loaded machine; a run of
    // many stages may be given longer, below the five minutes ctest gives a test.
    int Wait(int milliseconds = 240000) { return m_child.Wait(milliseconds); }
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
