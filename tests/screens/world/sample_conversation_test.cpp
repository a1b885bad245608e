// The lamplighter's conversation in the running sample, opened by a click on her: it holds the world
// while it runs, and once the player takes leave of her a click on the hall's door walks the member
// there and opens it. Once the glade keeper beyond the door has greeted the member, a click on the
// gate warden opens hers: the errand's reply files its journal entry, gives experience and
// reputation and notes the keeper's door on the map; asked for shelter she hands over to the
// ledger clerk, whose reply writes the day into the ledger, a save. Then the reply that provokes
// her turns her hostile: her ground circle under the pointer goes from the neutral colour to the
// enemy's.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "screens/sample_run.h"

namespace {

// The script runs as a chain of stages. Each call to a stage function adds to the shared wait
// counter, and the stage returns the next stage's name once its condition holds, first setting
// wait for that stage, or ends in finish with a "gave up" reason. The warden's talk is entered
// three times, and errandDone, pagedTo and chapterSeen decide what each visit does: first the
// errand and the clerk, then the second page and the chapter, last the provoking reply that leads
// to the bolt. What the C++ test learns comes from the printed "TALK: " lines, the screenshots and
// the files left on disk.
constexpr const char* kConversationHarness = R"lua(
local run = SampleStages('TALK', 6000)
local stages, finish, wait = run.stages, run.finish, 0
local errandDone, before, settled = false, nil, nil
local pagedTo
function stages.world()
    if e:GetActiveEngine() ~= worldScreen or cucumber_area() == nil then return end
    wait = wait + 1
    if wait < 30 then return end
    wait = 0
    cucumber_set_allegiance('ReedScavenger', 128)
    cucumber_set_allegiance('BristleHound', 128)
    cucumber_set_allegiance('MarshGnawer', 128)
    return 'aim'
end
function stages.aim()
    wait = wait + 1
    local x, y = cucumber_creature('Lamplighter')
    if wait == 1 then cucumber_pointer_world(x, y - 4, 'move') end
    if wait == 5 then cucumber_pointer_world(x, y - 4, 'press') end
    if wait == 6 then cucumber_pointer_world(x, y - 4, 'release') end
    if wait > 5 and cucumber_conversation() then wait = 0 return 'talking' end
    if wait > 900 then return finish('gave up: no conversation') end
end
function stages.talking()
    wait = wait + 1
    if wait == 5 then
        print('TALK: shown ' .. tostring(cucumber_conversation() == true) .. ' paused ' .. tostring(worldScreen:CheckIfPaused()))
        print('TALK: panel ' .. tostring(Velmora_IsMenuOnStack('WORLD_DIALOG') ~= nil) .. ' portrait ' .. tostring(worldNPCDialogPortrait))
        print('TALK: words ' .. dialogPlainText(worldNPCDialogText))
        for i = 1, 5 do print('TALK: reply ' .. i .. ' ' .. dialogReplyText(i)) end
        cucumber_screenshot()
    end
    -- Her third reply takes leave of her.
    if wait == 7 then Velmora_ClickItem(Velmora_FindUIItemByName('dialogReply3')) end
    if wait > 7 and not cucumber_conversation() then wait = 0 return 'after' end
    if wait > 300 then return finish('gave up: the conversation never ended') end
end
function stages.after()
    wait = wait + 1
    if wait < 3 then return end
    if wait == 3 then
        print('TALK: ended, paused ' .. tostring(worldScreen:CheckIfPaused()) .. ' interface ' .. tostring(cucumber_interface()))
        cucumber_pointer_world(608, 672, 'move')
        return
    end
    if wait == 7 then cucumber_pointer_world(608, 672, 'press') end
    if wait == 8 then cucumber_pointer_world(608, 672, 'release') end
    if cucumber_door('SampleSouthDoor') ~= 0 then
        print('TALK: walked, door open')
        wait = 0
        return 'warden'
    end
    if wait > 900 then return finish('gave up: the door never opened') end
end
-- The pointer rests on the gate warden until she is the hovered object, her ground circle is shot,
-- and a click on her walks the member up to talk.
local function hoverShot(label, name)
    name = name or 'Hessa'
    wait = wait + 1
    local x, y = cucumber_creature(name)
    local id = select(11, cucumber_creature(name))
    if x == nil then return finish('gave up: no ' .. name) end
    if cucumber_pointer_world(x, y, 'move') == nil then return finish('gave up: ' .. name .. ' outside the view') end
    if cucumber_hover() == id then
        local sx, sy = cucumber_screen_point(x, y)
        print(string.format('TALK: %s shot at %d,%d allegiance %d', label, sx, sy, select(14, cucumber_creature(name))))
        if label == 'warden' or label == 'provoked' then cucumber_screenshot() end
        wait = 0
        return true
    end
    if wait > 300 then return finish('gave up: ' .. name .. ' is never under the pointer') end
end
-- Once she is under the pointer, a click on her walks the member up to talk.
local function clickWarden(next)
    if hoverShot('again') ~= true then return end
    local x, y = cucumber_creature('Hessa')
    cucumber_pointer_world(x, y, 'press')
    cucumber_pointer_world(x, y, 'release')
    return next
end
function stages.warden()
    if hoverShot('warden') ~= true then return end
    return 'greeted'
end
-- Through the open door the glade keeper sees the member and greets it: the warden's errand.
function stages.greeted()
    wait = wait + 1
    if cucumber_global('KEEPER_GREETED') == nil then
        if wait > 900 then return finish('gave up: the keeper never greeted') end
        return
    end
    wait = 0
    return 'errandWarden'
end
function stages.errandWarden() return clickWarden('wardenTalk') end
function stages.wardenTalk()
    wait = wait + 1
    local shown, dialogue = cucumber_conversation()
    if shown and dialogue == 'VMWARD1' and dialogReplyText(3) ~= '' then
        if wait < 5 then return end
        -- The replies shown before them depend on what the party carries.
        local provoking, errand
        for i = 1, 8 do
            if string.find(dialogReplyText(i), 'glade keeper has greeted', 1, true) then errand = i end
        end
        if not errandDone then
            if errand == nil then return finish('gave up: no errand reply') end
            before = { xp = select(2, cucumber_member_stats(0)), journal = cucumber_journal(), rep = cucumber_progress() }
            Velmora_ClickItem(Velmora_FindUIItemByName('dialogReply' .. errand))
            wait = 0
            return 'handOver'
        end
        -- More than four replies: the more button turns the page to the fifth and round again.
        if #worldPlayerDialogChoices > 4 and pagedTo == nil then
            pagedTo = dialogReplyText(5)
            Velmora_ClickItem(Velmora_FindUIItemByName('dialogMoreReplies'))
            wait = 0
            return 'morePage'
        end
        for i = 1, 6 do
            local text = dialogReplyText(i)
            if string.find(text, 'warden', 1, true) then print('TALK: warden reply ' .. string.gsub(text, '^%d+%. ', '')) end
            if string.find(text, 'Stand aside', 1, true) then provoking = i end
        end
        if provoking == nil then return finish('gave up: no provoking reply') end
        Velmora_ClickItem(Velmora_FindUIItemByName('dialogReply' .. provoking))
        wait = 0
        return 'provoked'
    end
    if wait > 900 then return finish('gave up: no conversation with the warden') end
end
local chapterSeen, chapterShot = false, false
function stages.morePage()
    wait = wait + 1
    if wait < 5 then return end
    if dialogReplyText(1) ~= pagedTo then return finish('gave up: the more button did not show the fifth reply') end
    print('TALK: the more button shows ' .. string.gsub(pagedTo, '^%d+%. ', ''))
    -- Asked to speak well of the hall, the warden ends the conversation and the next chapter begins.
    for i = 1, 4 do
        if not chapterSeen and string.find(dialogReplyText(i), 'Speak well', 1, true) then
            chapterSeen = true
            Velmora_ClickItem(Velmora_FindUIItemByName('dialogReply' .. i))
            wait = 0
            return 'chapter'
        end
    end
    if dialogReplyFirst ~= 0 then
        Velmora_ClickItem(Velmora_FindUIItemByName('dialogMoreReplies'))
        wait = 0
        return 'firstPage'
    end
end
function stages.firstPage()
    wait = wait + 1
    if wait < 5 then return end
    if dialogReplyFirst == 0 then wait = 5 return 'wardenTalk' end
    if wait % 5 == 0 then Velmora_ClickItem(Velmora_FindUIItemByName('dialogMoreReplies')) end
    if wait > 100 then return finish('gave up: the pages never came round') end
end
-- The errand's reply sends the party on to the ledger clerk, whose reply writes the day into his
-- ledger; once the conversation is over the warden's actions file the journal entry, give
-- experience and reputation and note the keeper's door on the hall's map.
function stages.handOver()
    wait = wait + 1
    if wait % 10 == 5 and dialogContinueShown() then Velmora_ClickItem(Velmora_FindUIItemByName('dialogContinue')) end
    local shown, dialogue = cucumber_conversation()
    if shown and dialogue == 'VMWARD2' then wait = 0 return 'clerkTalk' end
    if wait > 600 then return finish('gave up: the warden never handed over') end
end
function stages.clerkTalk()
    wait = wait + 1
    local shown, dialogue = cucumber_conversation()
    if shown and dialogue == 'VMWARD2' and dialogReplyText(2) ~= '' then
        if wait < 5 then return end
        for i = 1, 4 do
            if string.find(dialogReplyText(i), 'ledger for me', 1, true) then
                print('TALK: clerk reply ' .. string.gsub(dialogReplyText(i), '^%d+%. ', ''))
                Velmora_ClickItem(Velmora_FindUIItemByName('dialogReply' .. i))
                wait = 0
                return 'ledger'
            end
        end
        return finish('gave up: no ledger reply')
    end
    if wait > 900 then return finish('gave up: no conversation with the clerk') end
end
function stages.ledger()
    wait = wait + 1
    local entries = { cucumber_journal() }
    local filed = false
    for i = 2, #entries, 2 do filed = filed or entries[i] == 2470 end
    if cucumber_conversation() or not filed then
        if wait > 300 then
            return finish(string.format('gave up: the errand never filed its entry (talking %s, journal %d, xp %d, reputation %d)',
                                        tostring(cucumber_conversation()), entries[1], select(2, cucumber_member_stats(0)),
                                        cucumber_progress()))
        end
        return
    end
    -- The experience effects take hold over the next frames.
    settled = (settled or 0) + 1
    if settled < 5 then return end
    local rep, notes = cucumber_progress()
    print(string.format('TALK: errand journal %d to %d, xp %d to %d, reputation %d to %d, notes %d', before.journal,
                        entries[1], before.xp, select(2, cucumber_member_stats(0)), before.rep, rep, notes))
    print('TALK: ledger written')
    errandDone = true
    wait = 0
    return 'wardenAgain'
end
function stages.wardenAgain() return clickWarden('wardenTalk') end
-- The chapter text over the world: its paragraphs, its background number and a picture; Done goes
-- back to the world, and the warden is asked again.
function stages.chapter()
    wait = wait + 1
    if chapterShot and wait > 1006 and e:GetActiveEngine() == worldScreen then
        print('TALK: chapter done, back in the world')
        wait = 0
        return 'wardenAgain'
    end
    if e:GetActiveEngine() ~= chapterScreen then
        if wait > 600 and not chapterShot then return finish('gave up: no chapter after the warden spoke') end
        if wait > 1300 then return finish('gave up: Done did not end the chapter') end
        return
    end
    if wait == 1 or Velmora_IsMenuOnStack('CHAPTER') == nil then return end
    if wait < 1000 and not chapterShot then
        chapterShot = true
        print(string.format('TALK: chapter %d background %d text %s', cucumber_global('CHAPTER'), chapterBackgroundNumber,
                            string.gsub(text_CHAPTERSCROLL, '\n', '|')))
        cucumber_screenshot()
        wait = 1000
        return
    end
    if wait == 1005 then Velmora_ClickItem(Velmora_FindUIItemByName('chapterDone')) end
    if wait > 1300 then return finish('gave up: Done did not end the chapter') end
end
-- The reply's action runs in the warden's own next step once the conversation has ended.
function stages.provoked()
    wait = wait + 1
    if cucumber_conversation() or select(14, cucumber_creature('Hessa')) ~= 255 then
        if wait > 300 then return finish('gave up: the warden never turned') end
        return
    end
    wait = 0
    return 'hostile'
end
function stages.hostile()
    if hoverShot('provoked') == true then return 'shot' end
end
-- The shot is written at the end of its frame.
local hpBefore, casting
function stages.shot()
    wait = wait + 1
    if wait <= 5 then return end
    wait = 0
    hpBefore = cucumber_member_stats(0)
    return 'bolt'
end
-- Hostile, she casts her bolt at the member: her casting pose and glow first, then the hit.
function stages.bolt()
    wait = wait + 1
    local action, sequence = select(5, cucumber_creature('Hessa')), select(6, cucumber_creature('Hessa'))
    if casting == nil and action == 113 then
        casting = wait
        print(string.format('TALK: warden casts, sequence %d, member %d', sequence, cucumber_member_stats(0)))
    end
    if casting ~= nil and wait == casting + 6 then cucumber_screenshot() end
    local hp = cucumber_member_stats(0)
    if casting ~= nil and wait > casting + 6 and hp < hpBefore then
        print(string.format('TALK: bolt hit %d -> %d after %d', hpBefore, hp, wait - casting))
        return finish('end')
    end
    if wait > 900 then return finish('gave up: no bolt') end
end
)lua";

// One run of the script feeds all the checks. The test waits for the process to end, then searches
// its output for marker lines, reads numbers out of some of them with sscanf, walks the run's home
// for the save and counts coloured pixels in two of the screenshots. ASSERT guards what later
// steps build on, such as a found offset or the number of shots, while EXPECT lets the remaining
// checks report as well.
TEST(SampleConversation, TheWorldStopsForItAndAClickOnTheDoorOpensItOnceItEnds) {
    test::SampleRun run;
    // The script goes in unchanged, with no coordinates to fill in as in the chest test: it asks
    // for each creature's position while it runs, and only the hall door's point (608, 672) is
    // written into it.
    ASSERT_TRUE(run.Start(kConversationHarness));
    const int status = run.Wait();
    const std::string& out = run.Output();
    // The status is in the form wait gives, so the exit code on the next line has a meaning only
    // after WIFEXITED has held; a run killed by a signal stops the test here with its output
    // shown.
    ASSERT_TRUE(WIFEXITED(status)) << out;
    EXPECT_EQ(WEXITSTATUS(status), 0) << out;
    // A stage that runs out of its allowed calls prints its reason and the stages after it never
    // run. Stopping here makes that reason the message, rather than a long list of missing lines
    // from later stages.
    ASSERT_EQ(out.find("TALK: gave up"), std::string::npos) << out;
    // Both values come from the fifth call after the panel opened, so they show the state while
    // the talk is up. The same pause query is printed again after the farewell and must then read
    // false.
    EXPECT_NE(out.find("TALK: shown true paused true"), std::string::npos) << out;
    EXPECT_NE(out.find("TALK: ended, paused false"), std::string::npos) << out;
    // The script presses on the door at its seventh call after the talk and releases at the
    // eighth, then polls the door's state. This line is printed when that state is no longer 0, so
    // it covers the walk as well as the opening.
    EXPECT_NE(out.find("TALK: walked, door open"), std::string::npos) << out;
    // The panel: her portrait, her words and her four replies as buttons, the third clicked.
    EXPECT_NE(out.find("TALK: panel true portrait \n"), std::string::npos) << out;
    // There is no newline at the end of this text, so the line may go on after "friend." and still
    // match.
    EXPECT_NE(out.find("TALK: words Lamplighter Ysolde - Mind the wick, friend."), std::string::npos) << out;
    // The first 1 is the script's loop index and the second belongs to the reply's own text, so
    // the check covers the numbering shown to the player too.
    EXPECT_NE(out.find("TALK: reply 1 1. Who are you?"), std::string::npos) << out;
    EXPECT_NE(out.find("TALK: reply 3 3. Nothing, thank you."), std::string::npos) << out;
    EXPECT_NE(out.find("TALK: reply 4 4. Have you anything for sale?"), std::string::npos) << out;
    // She has four replies, so the fifth text must be empty. The newline right after the space is
    // what proves it: without it the search would also match a reply with words in it.
    EXPECT_NE(out.find("TALK: reply 5 \n"), std::string::npos) << out;
    // This marker is printed by the bolt stage, the last in the chain, once the member has lost
    // hit points. Everything below relies on lines and shots from late stages, so the test goes no
    // further without it.
    ASSERT_NE(out.find("TALK: end"), std::string::npos) << out;

    // The errand: the keeper's greeting lets the warden's reply file the journal entry, give the
    // party experience and reputation and note the keeper's door; the clerk's reply saves the game.
    int j0 = 0, j1 = 0, x0 = 0, x1 = 0, r0 = 0, r1 = 0, notes = 0;
    // The offset is checked before it is added to the text's pointer, since npos would point far
    // outside the buffer. Starting sscanf at the marker is needed too, because its literal text
    // must match from the first character.
    const size_t errand = out.find("TALK: errand journal ");
    ASSERT_NE(errand, std::string::npos) << out;
    ASSERT_EQ(std::sscanf(out.c_str() + errand, "TALK: errand journal %d to %d, xp %d to %d, reputation %d to %d, notes %d",
                          &j0, &j1, &x0, &x1, &r0, &r1, &notes), 7);
    // The first number is the journal's count just before the errand reply was clicked, the second
    // its count after the talks had ended. Exactly one more is asked for, so filing the entry
    // twice (j0 + 2) fails as well as not filing it.
    EXPECT_EQ(j1, j0 + 1);
    // Only the direction is checked, so the size of the award can change without breaking the
    // test.
    EXPECT_GT(x1, x0);
    // The errand adds 10 and reputation stops at 200: a party at 100 must end at 110, and one at
    // 195 at 200, not 205.
    EXPECT_EQ(r1, std::min(r0 + 10, 200));
    // The hall's own note by the entrance and the errand's.
    EXPECT_EQ(notes, 2);
    // The script strips the leading number and dot before printing, so this holds wherever the
    // reply stands among the four it looks through. The newline pins the whole sentence.
    EXPECT_NE(out.find("TALK: clerk reply Write the day into the ledger for me.\n"), std::string::npos) << out;
    // The script prints this once the conversation is over and entry 2470 is in the journal. It
    // does not look at the save itself, which is why the loop below searches the disk.
    ASSERT_NE(out.find("TALK: ledger written"), std::string::npos) << out;
    bool saved = false;
    // A file counts only if it has the right name and its own folder's name contains "Auto-Save",
    // so a VASTEL.gam lying elsewhere under the home is not taken for the clerk's save. Once one
    // is found, the || skips the tests for the remaining entries.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(run.Home().path()))
        saved = saved || (entry.is_regular_file() && entry.path().filename() == "VASTEL.gam" &&
                          entry.path().parent_path().filename().string().find("Auto-Save") != std::string::npos);
    EXPECT_TRUE(saved) << "no save folder of the ledger's row";

    // The warden's two new replies; the provoking one leaves her hostile (255).
    EXPECT_NE(out.find("TALK: warden reply Stand aside, warden, or I will cut my own way through.\n"), std::string::npos)
        << out;
    // The script prints those of the first six replies that contain "warden" in lower case, before
    // it clicks the provoking one, so both lines come from the same page.
    EXPECT_NE(out.find("TALK: warden reply Bless me for the road, warden.\n"), std::string::npos) << out;
    // The prefix is enough here, because the script has already compared the texts: it gives up
    // unless the first reply on the new page is the one that stood fifth before the button was
    // clicked.
    EXPECT_NE(out.find("TALK: the more button shows "), std::string::npos) << out;
    int bx = 0, by = 0, ba = 0, ax = 0, ay = 0, aa = 0;
    // Both markers come from the same hover function and differ only in its label. Its third
    // label, "again", is used for the clicks that open the warden's talk, and these searches do
    // not match it.
    const size_t before = out.find("TALK: warden shot at ");
    const size_t after = out.find("TALK: provoked shot at ");
    ASSERT_NE(before, std::string::npos) << out;
    ASSERT_NE(after, std::string::npos) << out;
    // These points are the warden's position on the screen in the frame of each shot, and the
    // pixel counts at the end are centred on them, so a line that does not parse ends the test.
    ASSERT_EQ(std::sscanf(out.c_str() + before, "TALK: warden shot at %d,%d allegiance %d", &bx, &by, &ba), 3);
    ASSERT_EQ(std::sscanf(out.c_str() + after, "TALK: provoked shot at %d,%d allegiance %d", &ax, &ay, &aa), 3);
    // 128 is also the value the script gives three other creatures at the start. The script moves
    // on to the second shot only once the warden's value has become 255.
    EXPECT_EQ(ba, 128) << out;
    EXPECT_EQ(aa, 255) << out;
    // Hostile, she casts her bolt at the member (in her casting pose, sequence 3), and it hurts.
    int cs = 0, cm = 0, h0 = 0, h1 = 0, after_ = 0;
    // This is printed once, at the first call that sees her action at 113, with the member's hit
    // points at that moment. The shot of the bolt follows six calls later, and a hit is reported
    // only after that, so the shot always precedes the hit line.
    const size_t cast = out.find("TALK: warden casts, sequence ");
    const size_t hit = out.find("TALK: bolt hit ");
    ASSERT_NE(cast, std::string::npos) << out;
    ASSERT_NE(hit, std::string::npos) << out;
    ASSERT_EQ(std::sscanf(out.c_str() + cast, "TALK: warden casts, sequence %d, member %d", &cs, &cm), 2);
    ASSERT_EQ(std::sscanf(out.c_str() + hit, "TALK: bolt hit %d -> %d after %d", &h0, &h1, &after_), 3);
    EXPECT_LT(h1, h0) << out;
    // h0 was read just before the bolt stage began and cm when the cast was first seen. If they
    // are equal, the loss came after the cast started; with 10 before and 8 at the cast, something
    // else would have struck her first.
    EXPECT_EQ(cm, h0) << "the member was hurt before the cast";
    // Asked to speak well of the hall, the warden ends the conversation and the chapter text
    // follows: chapter 3 (its background number), the two paragraphs after the heading.
    EXPECT_NE(out.find("TALK: chapter 3 background 3 text The warden's word goes ahead of you down the road: at Ashcrest "
                       "they will remember the traveller who spoke well of the hall.||Beyond the ford the reeds grow "
                       "tall, and the road turns north toward the hills.\n"),
              std::string::npos)
        << out;
    // After its shot the chapter stage sets wait to 1000, clicks Done at 1005 and prints this only
    // past 1006 with the world screen active again, so the line cannot come from the time before
    // the chapter opened.
    EXPECT_NE(out.find("TALK: chapter done, back in the world\n"), std::string::npos) << out;
    // The shots are used by index, so the order of the stages matters: a screenshot added earlier
    // in the script would shift the ones read below. Hovering for the "again" clicks takes none,
    // which keeps the provoked warden at index 3.
    const auto shots = run.Screenshots();
    // The shots: before the warden, the warden, the chapter text, the provoked warden, the bolt.
    ASSERT_EQ(shots.size(), 5u) << out;
    // The circle's pixels round her feet: the neutral circle is yellow, the enemy's red.
    const auto count = [](const test::SShot& shot, int cx, int cy, bool red) {
        int n = 0;
        // The box reaches 20 rows above and below the point and 40 columns to each side, 81 by 41
        // pixels at most, and is clipped to the image. With cx at 10 the columns start at 0 rather
        // than -30, so no index falls before the buffer.
        for (int py = std::max(0, cy - 20); py <= cy + 20 && py < shot.height; ++py)
            for (int px = std::max(0, cx - 40); px <= cx + 40 && px < shot.width; ++px) {
                // Pixels lie row by row, four bytes each: in a shot 1024 wide, row 2 and column 5
                // start at byte (2 * 1024 + 5) * 4 = 8212.
                const uint8_t* p = &shot.pixels[(size_t(py) * size_t(shot.width) + size_t(px)) * 4];
                // The green channel keeps the colours apart, above 200 for yellow and below 80 for
                // red, so no pixel can count as both. (255, 255, 0) adds to the yellow count only,
                // (255, 0, 0) to the red only, and (255, 128, 0) to neither.
                n += red ? (p[0] > 200 && p[1] < 80 && p[2] < 80) : (p[0] > 200 && p[1] > 200 && p[2] < 120);
            }
        return n;
    };
    const test::SShot neutral = test::ReadShot(shots[1]);
    const test::SShot hostile = test::ReadShot(shots[3]);
    // Each shot is counted round its own point, since the warden need not stand at the same place
    // on the screen in both. More than 20 of the box's 3321 pixels must match, which leaves room
    // for a few stray ones of that colour.
    EXPECT_GT(count(neutral, bx, by, false), 20) << "no neutral circle under the warden";
    EXPECT_GT(count(hostile, ax, ay, true), 20) << "no enemy circle under the warden";
    // Some yellow may remain from the scene round her, but less than a quarter of what the neutral
    // circle gave: from 100 pixels at most 24 may be left. The division drops the remainder, so 21
    // pixels give a limit of 5 and at most 4 may remain.
    EXPECT_LT(count(hostile, ax, ay, false), count(neutral, bx, by, false) / 4);
}

}  // namespace
