/*
 * Runs the built game headless on a copy of the sample and reads its screenshots back as pixels.
 * Start fills two temporary folders, one with the installation and one with a Lua script made of
 * the shared steps and the caller's harness, and names a third as the child's home. After the run
 * Screenshots searches that home, ReadShot decodes one image and Brightness averages a square of
 * it.
 */
#include "screens/sample_run.h"

#include <algorithm>
#include <system_error>

#include "support/mesa_modules.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image.h>
#include "support/test_paths.h"
#pragma GCC diagnostic pop

namespace test {

namespace fs = std::filesystem;

namespace {


// The shared presses of character generation (every harness that makes a character runs them),
// and the shared walk to the meadow north of the hall.
const std::string kNewGameSteps = "local chargen = assert(loadfile([==[" + test::SourceDir() + "/tests/screens/chargen_steps.lua]==], 't'))()\n"
    "local meadow = assert(loadfile([==[" + test::SourceDir() + "/tests/screens/meadow_steps.lua]==], 't'))()\n" R"lua(
local chargenRunner, chargenFailed = chargen.newRunner(), false
function NewGameStarted()
    return e:GetActiveEngine() == startEngine
end
-- The marker of the listed reply whose line holds the text, among the message box's lines after
-- the first 'from'; nil while none is. The sample's engine mode lists a conversation's replies
-- among the message box's lines, each with its marker.
function ListedReply(text, from)
    for i = from + 1, #(dialogMessages or {}) do
        local line = dialogMessages[i]
        if line.reference ~= nil and string.find(line.text, text, 1, true) then return line.reference end
    end
end
function ChargenDone()
    if chargenFailed then return false end
    local result = chargenRunner.run()
    if result == 'done' then return true end
    if result ~= nil then
        chargenFailed = true
        print('CHARGEN: gave up: ' .. result)
    end
    return false
end
-- The stage loop of a harness: the start menu and character generation, then the harness's own
-- stages from 'world', one step a frame; finish prints the harness's last line under its prefix
-- and ends the game, as does a run past the frame limit.
function SampleStages(prefix, limit)
    local run = { stages = {}, stage = 'start', frames = 0 }
    function run.finish(text)
        print(prefix .. ': ' .. text)
        Velmora_ShutdownGame()
        run.stage = 'done'
    end
    function run.stages.start()
        if run.frames > 3 and NewGameStarted() then return 'chargen' end
    end
    function run.stages.chargen()
        if ChargenDone() then return 'world' end
    end
    function tick_cucumber()
        run.frames = run.frames + 1
        if run.frames > limit then return run.finish('gave up in stage ' .. run.stage) end
        local step = run.stages[run.stage]
        if step == nil then return end
        local nextStage = step()
        if nextStage ~= nil then run.stage = nextStage end
    end
    return run
end
)lua";

}  // namespace

bool SampleRun::Start(const std::string& harness, const std::vector<std::string>& extra) {
    std::error_code ec;
    fs::copy(test::BinaryDir() + "/sample", m_install.path(), fs::copy_options::recursive, ec);
    // The shared steps come first in the same Lua chunk, so the harness can call SampleStages at
    // its top level and use the local "meadow". A failed copy returns before the script is
    // written.
    if (ec || !WriteFile(m_harness / "cucumber.lua", kNewGameSteps + harness)) return false;
    std::vector<std::string> environment = {
        "HOME=" + m_home.path(), "XDG_DOCUMENTS_DIR", "WAYLAND_DISPLAY", "DISPLAY", "SDL_AUDIODRIVER=dummy",
        "SDL_VIDEODRIVER=offscreen", "CUCUMBER_TEST_ROOT=" + m_harness.path(), "LD_PRELOAD=" + MesaPreload()};
    environment.insert(environment.end(), extra.begin(), extra.end());
    // The result speaks only for the launch; how the run ended comes from Wait.
    return m_child.Start(test::BinaryDir() + "/velmora", test::HarnessArguments(),
                         m_install.path(), environment);
}

std::vector<fs::path> SampleRun::Screenshots() const {
    std::error_code ec;
    fs::path folder;
    // The walk doesn't stop at a match, so the last "ScrnShot" folder it meets is used.
    for (const auto& entry : fs::recursive_directory_iterator(m_home.path(), ec))
        if (entry.is_directory() && entry.path().filename() == "ScrnShot") folder = entry.path();
    std::vector<fs::path> shots;
    if (folder.empty()) return shots;
    for (const auto& entry : fs::directory_iterator(folder, ec)) shots.push_back(entry.path());
    // Directory iteration has no fixed order. The sort is by path text, so the shots are in order
    // of age only while their names sort that way.
    std::sort(shots.begin(), shots.end());
    return shots;
}

// A file that can't be decoded gives a shot with empty pixels; check those before using the shot.
SShot ReadShot(const fs::path& path) {
    SShot shot;
    int channels = 0;
    // The final 4 makes stb deliver red, green, blue and alpha whatever the file holds.
    stbi_uc* pixels = stbi_load(path.c_str(), &shot.width, &shot.height, &channels, 4);
    if (pixels == nullptr) return shot;
    shot.pixels.assign(pixels, pixels + size_t(shot.width) * size_t(shot.height) * 4);
    stbi_image_free(pixels);
    return shot;
}

// The square runs from cx - half up to but not including cx + half: half 2 at 10 covers 8 to 11.
// Parts outside the shot are left out of the mean, which lies between 0 and 765.
double Brightness(const SShot& shot, int cx, int cy, int half) {
    double sum = 0;
    int count = 0;
    for (int y = std::max(0, cy - half); y < std::min(shot.height, cy + half); ++y)
        for (int x = std::max(0, cx - half); x < std::min(shot.width, cx + half); ++x) {
            const unsigned char* p = &shot.pixels[(size_t(y) * size_t(shot.width) + size_t(x)) * 4];
            sum += p[0] + p[1] + p[2];
            ++count;
        }
    // A square wholly outside the shot counts no pixels and reads as 0, like a black one.
    return count != 0 ? sum / count : 0;
}

}  // namespace test
