// The sample's effects seen in play, one run of the real executable for every family of effects:
// the campaign's ready-made party sets out (the start menu's Create Party, Set Out, a difficulty),
// then each stage file of tests/screens/world/sample_effects runs in the order of its name, with
// its own steps and expectations, and reports "EFFECTS <family>: ok" or what failed.
//
// To add a stage: put a file NN_<family>.lua into that folder (NN two digits, the order it runs
// in). It returns a function that takes the shared helpers (helpers.lua beside it, whose top says
// what they offer) and answers the stage's list of steps; nothing here changes, the folder is read
// when the test runs. The stages of one decade (1x, 2x, ...) share one run of the executable, to
// keep CI's time, and each decade is a test of its own, so that no run outgrows the time a run may
// take on a loaded machine: a stage leaves the party in the world as it found it (stores and
// inventories closed) for the next stage of its decade.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "screens/sample_run.h"
#include "support/test_paths.h"

namespace {

namespace fs = std::filesystem;

struct SStageFile {
    std::string family;
    std::string path;
};

std::vector<SStageFile> StageFiles(char decade) {
    const fs::path folder = fs::path(test::SourceDir()) / "tests/screens/world/sample_effects";
    static const std::regex kName(R"(^\d\d_([a-z0-9_]+)\.lua$)");
    std::vector<SStageFile> stages;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        std::smatch match;
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file() && std::regex_match(name, match, kName) && name[0] == decade)
            stages.push_back({match[1].str(), entry.path().string()});
    }
    std::sort(stages.begin(), stages.end(), [](const SStageFile& a, const SStageFile& b) { return a.path < b.path; });
    return stages;
}

// The harness: the party sets out through the menus' buttons, then the stage runner of
// helpers.lua takes over the frames.
std::string Harness(const std::vector<SStageFile>& stages) {
    std::string list;
    for (const SStageFile& stage : stages) list += "  {family = '" + stage.family + "', path = [==[" + stage.path + "]==]},\n";
    return "local fx = assert(loadfile([==[" + test::SourceDir() +
           "/tests/screens/world/sample_effects/helpers.lua]==], 't'))()\n"
           "local stageFiles = {\n" + list + "}\n" R"lua(
-- The campaign's four presets fill the party screen; Set Out and a difficulty start the game.
local setOut = chargen.newRunner(nil, {
    { 'START', 'startCreateParty' },
    { 'IMPORTPARTY', 'partyDone' },
    { 'CHARGEN_DIFFICULTY', 'chargenDifficulty3' },
})
local frames, phase, wait, runner = 0, 'start', 0, nil
function tick_cucumber()
    frames = frames + 1
    if phase == 'done' then return end
    if frames > 40000 then
        print('EFFECTS: gave up in ' .. phase .. (runner and (' at ' .. runner.where()) or ''))
        phase = 'done'
        return Velmora_ShutdownGame()
    end
    if phase == 'start' then
        if frames > 3 and NewGameStarted() then phase = 'setOut' end
    elseif phase == 'setOut' then
        local result = setOut.run()
        if result == 'done' then phase = 'world'
        elseif result ~= nil then
            print('EFFECTS: gave up: ' .. result)
            phase = 'done'
            Velmora_ShutdownGame()
        end
    elseif phase == 'world' then
        if e:GetActiveEngine() ~= worldScreen or cucumber_area() == nil then return end
        wait = wait + 1
        if wait < 30 then return end
        runner = fx.newStageRunner(stageFiles)
        phase = 'stages'
    elseif phase == 'stages' then
        if runner.tick() then
            print('EFFECTS: end')
            phase = 'done'
            Velmora_ShutdownGame()
        end
    end
end
)lua";
}

// The decades that hold a stage, read when the tests are listed.
std::vector<char> Decades() {
    std::vector<char> decades;
    for (char decade = '0'; decade <= '9'; ++decade)
        if (!StageFiles(decade).empty()) decades.push_back(decade);
    return decades;
}

class SampleEffects : public testing::TestWithParam<char> {};

TEST_P(SampleEffects, EveryStageOfTheFolderReportsOk) {
    const std::vector<SStageFile> stages = StageFiles(GetParam());
    ASSERT_FALSE(stages.empty());
    test::SampleRun run;
    ASSERT_TRUE(run.Start(Harness(stages)));
    // A decade of several stages runs longer than one sample run.
    const int status = run.Wait(290000);
    const std::string& out = run.Output();
    // The stages' own lines, for the log of a run that passes too.
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        if (line.find("EFFECTS") != std::string::npos) std::printf("%s\n", line.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << out;
    EXPECT_EQ(WEXITSTATUS(status), 0) << out;
    EXPECT_EQ(out.find("EFFECTS: gave up"), std::string::npos) << out;
    EXPECT_NE(out.find("EFFECTS: end\n"), std::string::npos) << out;
    for (const SStageFile& stage : stages)
        EXPECT_NE(out.find("EFFECTS " + stage.family + ": ok\n"), std::string::npos) << stage.path << "\n" << out;
}

INSTANTIATE_TEST_SUITE_P(Decades, SampleEffects, testing::ValuesIn(Decades()),
                         [](const testing::TestParamInfo<char>& info) { return std::string("Stages") + info.param + "x"; });

}  // namespace
