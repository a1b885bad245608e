// The party member's voice in the running sample: each selection says the next of its selection
// lines, from the sample's "SPEECH" table and the voice its character generation template gives,
// on the member's own channel, with its subtitle in the message box.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <string>

#include "screens/sample_run.h"
#include "support/temp_dir.h"
#include "support/wave_capture.h"

namespace {

// Each selection prints a "VOICE:" line the test reads.
constexpr const char* kVoiceHarness = R"lua(
local frames, stage, wait, said = 0, 'start', 0, 0
local function finish(text)
    print('VOICE: ' .. text)
    Velmora_ShutdownGame()
    stage = 'done'
end
local stages = {}
function stages.start()
    if frames > 3 and NewGameStarted() then return 'chargen' end
end
function stages.chargen()
    if ChargenDone() then return 'world' end
end
function stages.world()
    if e:GetActiveEngine() ~= worldScreen or cucumber_area() == nil then return end
    wait = wait + 1
    if wait < 30 then return end
    wait = 0
    return 'select'
end
-- A selection, then the line it started, then its end.
function stages.select()
    wait = wait + 1
    if wait == 1 then
        if not cucumber_select(0) then return finish('gave up: no member') end
        local name, playing, channel, ticks, kind = cucumber_speech(0)
        print(string.format('VOICE: said %s playing %s channel %d ticks %d kind %d', name, tostring(playing),
                            channel, ticks, kind))
        if said == 2 then cucumber_screenshot() end
        return
    end
    -- The first selection line as loaded with the member, and how long a remark of it lasts.
    if wait == 2 and said == 0 then
        local subtitle, sound, frames = cucumber_sound_set_line(0, 2)
        print(string.format('VOICE: line 2 "%s" %s %d frames', tostring(subtitle), tostring(sound), frames or -1))
    end
    local _, playing = cucumber_speech(0)
    if not playing or wait > 600 then
        said, wait = said + 1, 0
        if said == 3 then return finish('end') end
    end
end
function tick_cucumber()
    frames = frames + 1
    if frames > 6000 then return finish('gave up in stage ' .. stage) end
    local step = stages[stage]
    if step == nil then return end
    local nextStage = step()
    if nextStage ~= nil then stage = nextStage end
end
)lua";

TEST(SampleVoice, EachSelectionSaysTheMembersNextSelectionLineOnItsChannel) {
    // The run's sound goes to OpenAL Soft's wave driver: a device the mixer opens.
    test::TempDir output;
    test::WaveCapture wave(output);
    test::SampleRun run;
    ASSERT_TRUE(run.Start(kVoiceHarness));
    const int status = run.Wait();
    const std::string& out = run.Output();
    ASSERT_TRUE(WIFEXITED(status)) << out;
    EXPECT_EQ(WEXITSTATUS(status), 0) << out;
    ASSERT_EQ(out.find("VOICE: gave up"), std::string::npos) << out;
    ASSERT_NE(out.find("VOICE: end"), std::string::npos) << out;
    // Portrait slot 0 speaks on channel 8; its lines last 0.4 to 0.8 seconds (6 to 12 ticks).
    for (const char* line : {"VOICE: said SPCH600 playing true channel 8 ticks 6 kind 20",
                             "VOICE: said SPCH601 playing true channel 8 ticks 6 kind 20",
                             "VOICE: said SPCH602 playing true channel 8 ticks 3 kind 20"})
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    // Its subtitle and sound loaded with the member; 0.4 seconds last 400 / 30 + 15 frames at 30
    // frames a second, 37 at the sample's 40.
    EXPECT_NE(out.find("VOICE: line 2 \"Ready when you are.\" SPCH600 37 frames"), std::string::npos) << out;
    EXPECT_EQ(run.Screenshots().size(), 1u);
}

}  // namespace
