// A creature of the sample joins the party through her conversation and leaves it again, in the
// real executable, headless: a new game, then a click on Sefa, which sends the party's first
// member up to her and opens her conversation, her reply "Walk with us." picked from the replies
// the message box lists, and the party read back with a second portrait and her gold; the two
// banter at the sample's next beat, heard from the mixer; then her join dialogue's "Leave us
// here." and the party back to one member, Sefa standing in the hall with her post dialogue.
// Before the walk the harness reads the first member's record-sheet tables. Then the
// warden's reply that speaks well of the hall, clicked on the page her more button turns to, and
// its reputation notice; the dart's key, after a click selects the member who has the dart
// memorised, and a click on Sefa that casts it. Last the keeper's reply for the Reed Council, which
// brings Sevrin, the thief of the companions: a click on him and his reply, and he joins; the
// glade's reward brings him to his fifth level; selected by his portrait, his bar shows the three
// thief buttons, and his record's Level Up lists the "+1" of his lockpicking.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "screens/sample_run.h"
#include "support/temp_dir.h"
#include "support/wave_capture.h"
#include "writers/sample_area.h"

namespace {

constexpr const char* kPartyHarness = R"lua(
local frames, stage, wait = 0, 'start', 0
local goldBefore, joinedFrames = 0, 0
local function finish(text)
    print('PARTY: ' .. text)
    Velmora_ShutdownGame()
    stage = 'done'
end
-- The marker of the reply whose line holds the text, listed since the conversation opened.
local linesBefore = 0
local function replyMarker(text) return ListedReply(text, linesBefore) end
local function talk(name)
    linesBefore = #(dialogMessages or {})
    return cucumber_talk(name or 'Sefa')
end
local function portraits()
    local list = {select(3, cucumber_party())}
    return table.concat(list, ',')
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
    if wait == 30 then
        wait = 0
        local count, gold = cucumber_party()
        goldBefore = gold
        print(string.format('PARTY: before count %d portraits %s', count, portraits()))
        return 'record'
    end
end
-- The record sheet's tables as the character record reads them from the script state.
function stages.record()
    local classes, armour, hp, toHit, damage = cucumber_record_sheet(0)
    local level = recordSheet and recordSheet.classlevel
    if classes == nil or level == nil then return finish('gave up: no record sheet') end
    print(string.format('RECORD: level %s xp %s next %s second %s', tostring(level.level.current),
                        tostring(level.level.xp), tostring(level.level.nextLvlXp), tostring(level.second)))
    print('RECORD: details [' .. tostring(level.first.details) .. ']')
    print('RECORD: armour [' .. armour .. ']')
    print('RECORD: hp [' .. hp .. ']')
    print('RECORD: tohit [' .. toHit .. ']')
    print('RECORD: damage [' .. damage .. ']')
    return 'point'
end
-- The pointer rests on her feet (the ground circle the area tests) until she is the hovered
-- object; a click then sends the member to talk with her, and it walks up and opens her
-- conversation. The dart's aim clicks her the same way.
local function clickCreature(name, label, nextStage)
    wait = wait + 1
    local x, y = cucumber_creature(name)
    local id = select(11, cucumber_creature(name))
    if x == nil then return finish('gave up: no ' .. name) end
    if wait > 2 and cucumber_hover() == id then
        print(label .. ': over ' .. name .. ' cursor ' .. tostring(cucumber_cursor()))
        linesBefore = #(dialogMessages or {})
        if cucumber_click_world(x, y - 4) == nil then return finish('gave up: ' .. name .. ' outside the view') end
        wait = 0
        return nextStage
    end
    if cucumber_pointer_world(x, y - 4, 'move') == nil then return finish('gave up: ' .. name .. ' outside the view') end
    if wait > 300 then return finish('gave up: ' .. name .. ' never under the pointer') end
end
local function clickSefa(label, nextStage) return clickCreature('Sefa', label, nextStage) end
function stages.point() return clickSefa('PARTY', 'approach') end
-- The member walks up after the click and the conversation opens.
local function approach(line, nextStage)
    wait = wait + 1
    if cucumber_conversation() then
        print(line)
        wait = 0
        return nextStage
    end
    if wait > 1500 then return finish('gave up: the click opened no conversation') end
end
function stages.approach() return approach('PARTY: the click opened her conversation', 'offer') end
-- The reply picked once its line is listed.
local function pick(text, nextStage)
    wait = wait + 1
    local marker = replyMarker(text)
    if marker ~= nil then
        print('PARTY: picked ' .. text)
        cucumber_reply(marker)
        wait = 0
        return nextStage
    end
    if wait > 300 then
        local lines = {}
        for i = linesBefore + 1, #(dialogMessages or {}) do lines[#lines + 1] = dialogMessages[i].text end
        return finish('gave up: no reply "' .. text .. '" among ' .. table.concat(lines, ' / '))
    end
end
function stages.offer() return pick('Walk with us', 'joined') end
function stages.joined()
    wait = wait + 1
    local count, gold = cucumber_party()
    if count == 2 then joinedFrames = joinedFrames + 1 end
    -- Her gold arrives by the party's message a frame or two after she has joined.
    if count == 2 and (gold ~= goldBefore or joinedFrames > 30) then
        local dialog, place = cucumber_dialog('Sefa')
        print(string.format('PARTY: joined count %d gold grew %d portraits %s dialog %s place %d', count,
                            gold - goldBefore, portraits(), dialog, place))
        wait = 0
        return 'banter'
    end
    if wait > 600 then return finish('gave up: she does not join') end
end
-- Standing together in the hall, the two banter at the sample's next beat (its BANTTIMG table):
-- the speaker's line of the INTERACT cell and the listener's answer, heard from the mixer in that
-- order. (In engine mode 3 a sound-set line's subtitle goes to no message box line.)
local banterSeen, banterHeard = {}, {}
local banterLine = {SPCH1652 = true, SPCH1653 = true, SPCH4270 = true, SPCH4271 = true}
function stages.banter()
    wait = wait + 1
    -- The mixer lists the voices it plays now: each banter line is taken as it first appears.
    for name in string.gmatch(cucumber_voices() or '', '[^,]+') do
        if not banterSeen[name] then
            banterSeen[name] = true
            if wait > 1 and banterLine[name] then banterHeard[#banterHeard + 1] = name end
        end
    end
    -- Once the answer has been said to its end, her inventory remark has her voice to itself.
    if #banterHeard >= 2 and not select(2, cucumber_speech(0)) and not select(2, cucumber_speech(1)) then
        print('BANTER: heard [' .. table.concat(banterHeard, ',') .. ']')
        wait = 0
        return 'remark'
    end
    if wait > 400 then return finish('gave up: no banter heard, only [' .. table.concat(banterHeard, ',') .. ']') end
end
-- Her inventory from her portrait: her sword put into the pack, a click on her empty first weapon
-- slot says so with her remark as the engine's companion 2; the sword goes back and the leader's
-- portrait brings the world back.
local remarked = false
function stages.remark()
    wait = wait + 1
    if wait == 2 then Velmora_OnPortraitRClick(1) end
    -- Another banter may have begun meanwhile: the swap waits until both have fallen quiet.
    if wait >= 6 and not remarked and (select(2, cucumber_speech(0)) or select(2, cucumber_speech(1))) then
        if wait > 300 then return finish('gave up: the two never fell quiet') end
        return
    end
    if wait >= 6 and not remarked then
        remarked = true
        if e:GetActiveEngine() ~= inventoryScreen then return finish('gave up: no inventory for Sefa') end
        local took, put = Velmora_SwapSlot(10), Velmora_SwapSlot(21)
        local before = cucumber_voices() or ''
        local empty = Velmora_SwapSlot(10)
        print(string.format('REMARK: took %d put %d empty %d notice [%s]', took, put, empty, tostring(TEXT_inventoryError)))
        local after = cucumber_voices() or ''
        print('REMARK: started [' .. string.gsub(string.sub(after, #before + 1), '^,', '') .. ']')
        print(string.format('REMARK: back %d %d', Velmora_SwapSlot(21), Velmora_SwapSlot(10)))
        Velmora_OnPortraitRClick(0)
    end
    if wait > 6 and e:GetActiveEngine() == worldScreen then
        wait = 0
        return 'again'
    end
    if wait > 300 then return finish('gave up: the inventory never closed') end
end
-- Her join dialogue as soon as the first conversation has closed.
function stages.again()
    wait = wait + 1
    if talk() then
        wait = 0
        return 'release'
    end
    if wait > 600 then return finish('gave up: her join dialogue does not open') end
end
function stages.release() return pick('Leave us here', 'left') end
function stages.left()
    wait = wait + 1
    local count = cucumber_party()
    if count == 1 then
        local dialog, place = cucumber_dialog('Sefa')
        local x, y = cucumber_creature('Sefa')
        print(string.format('PARTY: left count %d portraits %s dialog %s place %d at %d,%d', count, portraits(),
                            dialog, place, x, y))
        wait = 0
        return 'warden'
    end
    if wait > 600 then return finish('gave up: she does not leave') end
end
-- The warden's reply that speaks well of the hall, clicked on the page the more button turns to:
-- the reputation rises by one point and the message box says so.
local reputationBefore, wardenAsked
function stages.warden()
    wait = wait + 1
    if not wardenAsked then wardenAsked = cucumber_talk('Hessa') end
    local shown, dialogue = cucumber_conversation()
    if shown and dialogue == 'VMWARD1' and dialogReplyText(1) ~= '' then
        if wait < 5 then return end
        for i = 1, 4 do
            if string.find(dialogReplyText(i), 'Speak well', 1, true) then
                reputationBefore = cucumber_progress()
                linesBefore = #(dialogMessages or {})
                Velmora_ClickItem(Velmora_FindUIItemByName('dialogReply' .. i))
                wait = 0
                return 'spoken'
            end
        end
        if wait % 5 == 0 then Velmora_ClickItem(Velmora_FindUIItemByName('dialogMoreReplies')) end
    end
    if wait > 600 then return finish('gave up: no reply speaking well of the hall') end
end
local changedFrames = 0
function stages.spoken()
    wait = wait + 1
    local reputation = cucumber_progress()
    -- The notice comes with the message the change sends, a frame or two later.
    if reputation ~= reputationBefore and not cucumber_conversation() then changedFrames = changedFrames + 1 end
    if changedFrames > 5 then
        local notice = ''
        for _, line in ipairs(combatLogLines or {}) do
            if string.find(tostring(line.text or line), 'Reputation', 1, true) then notice = dialogPlainText(tostring(line.text or line)) end
        end
        print(string.format('PARTY: reputation %d to %d notice [%s]', reputationBefore, reputation, notice))
        cucumber_screenshot()
        wait = 0
        return 'dart'
    end
    if wait > 600 then return finish('gave up: the reputation never changed') end
end
-- The dart's key: the member memorises the dart and is clicked to be the one selected; the key
-- 'x' (bound to the dart's name) goes down as the platform's key event and the member takes aim;
-- a click on Sefa casts it and spends the copy.
local pageFrames = 0
function stages.dart()
    -- The warden's reply began the next chapter, and the running world may bring its page first:
    -- the player closes it and goes on.
    if e:GetActiveEngine() == chapterScreen then
        pageFrames = pageFrames + 1
        if pageFrames % 10 == 0 then Velmora_ClickItem(Velmora_FindUIItemByName('chapterDone')) end
        if pageFrames > 900 then return finish('gave up: the chapter page stayed') end
        wait = 0
        return
    end
    wait = wait + 1
    if wait == 1 then
        cucumber_memorize(0, 'SPWI101', 1, 0)
        print('DART: before ' .. cucumber_buttons(0, 2))
    end
    if wait > 2 and select(2, cucumber_selection()) == 0 and cucumber_hover() ~= nil then
        cucumber_key('x', 'press')
        cucumber_key('x', 'release')
        wait = 0
        return 'aiming'
    end
    -- The member is clicked on its figure, where a player picks it out.
    local fx, fy = cucumber_figure(0)
    if fx == nil then return finish('gave up: the member not drawn') end
    if wait > 2 and cucumber_hover() ~= nil then cucumber_click_world(fx, fy)
    elseif cucumber_pointer_world(fx, fy, 'move') == nil then return finish('gave up: the member outside the view') end
    if wait > 300 then return finish('gave up: the member is never selected') end
end
function stages.aiming()
    wait = wait + 1
    if wait < 5 then return end
    print('DART: aiming cursor ' .. tostring(cucumber_cursor()))
    cucumber_screenshot()
    wait = 0
    return 'aim'
end
function stages.aim() return clickSefa('DART', 'cast') end
function stages.cast()
    wait = wait + 1
    local buttons = cucumber_buttons(0, 2)
    if not string.find(buttons, 'SPWI101:1', 1, true) then
        print('DART: after ' .. buttons)
        wait = 0
        return 'chapter'
    end
    if wait > 600 then return finish('gave up: the dart was never cast: ' .. buttons) end
end
-- The warden's reply began the next chapter: its page comes over the world, and its button goes
-- back to the world.
function stages.chapter()
    wait = wait + 1
    if e:GetActiveEngine() == chapterScreen and wait % 10 == 0 then
        print('SEVRIN: the chapter page closed')
        Velmora_ClickItem(Velmora_FindUIItemByName('chapterDone'))
    end
    if cucumber_global('VM_CHAPTER') == 2 and e:GetActiveEngine() == worldScreen and wait > 30 then
        wait = 0
        return 'keeper'
    end
    if wait > 900 then return finish('gave up: the chapter never came') end
end
-- The keeper's reply for the Reed Council sets the first faction variable and brings Sevrin, the
-- thief of the companions; his reply lets him join, and the glade's reward brings him to his fifth
-- level. Selected, his bar's button shows his skills after the weapons: the three thief buttons.
-- His record's Level Up shows his lockpicking's gain of one.
function stages.keeper()
    wait = wait + 1
    if wait == 1 then linesBefore = #(dialogMessages or {}) end
    if wait == 2 and not cucumber_talk('SampleKeeper') then return finish('gave up: the keeper does not talk') end
    if wait > 2 then return pick('Reed Council', 'council') end
end
-- The keeper's answer lists its own reply after the ones of her first line.
function stages.council()
    if wait == 0 then linesBefore = #(dialogMessages or {}) end
    return pick('We will', 'sevrin')
end
function stages.sevrin()
    wait = wait + 1
    if wait > 5 and not cucumber_conversation() and cucumber_creature('SEVRIN') ~= nil then
        print(string.format('SEVRIN: faction %s', tostring(cucumber_global('VM_FACTION_1'))))
        wait = 0
        return 'sevrinPoint'
    end
    if wait > 600 then return finish('gave up: Sevrin never came') end
end
function stages.sevrinPoint() return clickCreature('SEVRIN', 'SEVRIN', 'sevrinApproach') end
function stages.sevrinApproach() return approach('SEVRIN: the click opened his conversation', 'sevrinOffer') end
function stages.sevrinOffer() return pick('Walk with us', 'sevrinJoined') end
function stages.sevrinJoined()
    wait = wait + 1
    local count = cucumber_party()
    local level, xp = cucumber_member_level(1)
    if count == 2 and xp ~= nil and xp >= 10400 then
        print(string.format('SEVRIN: joined count %d level %d experience %d', count, level, xp))
        -- His portrait's click selects him alone.
        Velmora_OnPortraitLClick(1)
        wait = 0
        return 'skills'
    end
    if wait > 900 then return finish('gave up: no reward for Sevrin, count ' .. count .. ' xp ' .. tostring(xp)) end
end
local skillPresses = 0
function stages.skills()
    wait = wait + 1
    if wait % 10 ~= 0 then return end
    local state, _, _, _, kinds = cucumber_action_bar(1)
    if state == 118 then
        print(string.format('SEVRIN: bar %d selected %d kinds %s label %s', state, select(2, cucumber_selection()),
                            kinds, actionBarModeLabel()))
        cucumber_screenshot()
        wait = 0
        return 'sevrinRecord'
    end
    skillPresses = skillPresses + 1
    if skillPresses > 6 then return finish('gave up: the skills never shown, bar ' .. tostring(state)) end
    Velmora_ClickItem(Velmora_FindUIItemByName('actionbarShow'))
end
-- The record's key opens his record.
local recordAsked
function stages.sevrinRecord()
    wait = wait + 1
    if e:GetActiveEngine() == worldScreen and recordAsked == nil then
        recordAsked = wait
        cucumber_key('c', 'press')
    end
    if recordAsked ~= nil and wait == recordAsked + 2 then cucumber_key('c', 'release') end
    if recordAsked ~= nil and e:GetActiveEngine() == characterScreen and Velmora_IsMenuOnStack('CHARACTER') ~= nil then
        print('SEVRIN: level up ' .. tostring(characterScreen:IsLevelUpButtonClickable()))
        Velmora_ClickItem(Velmora_FindUIItemByName('recordLevelUp'))
        wait = 0
        return 'levelUp'
    end
    if wait > 600 then return finish('gave up: no record') end
end
local levelUpShot
function stages.levelUp()
    wait = wait + 1
    if levelUpShot ~= nil then
        if wait == levelUpShot + 6 then return finish('end') end
        return
    end
    -- The harness's own chargen steps hide the UI's global table of that name.
    local lines = _G.chargen and _G.chargen.levelInfo
    if Velmora_IsMenuOnStack('CHARGEN_PROFICIENCIES') ~= nil and lines ~= nil and lines ~= '' then
        print('SEVRIN: level-up [' .. string.gsub(lines, '\n', ' / ') .. ']')
        cucumber_screenshot()
        levelUpShot = wait
    end
    if wait > 300 then return finish('gave up: no level-up') end
end
function tick_cucumber()
    frames = frames + 1
    if frames > 9000 then return finish('gave up in stage ' .. stage) end
    local step = stages[stage]
    if step == nil then return end
    local nextStage = step()
    if nextStage ~= nil then stage = nextStage end
end
)lua";

// The number after the word in the line that starts with the prefix; -1 when missing.
int NumberAfter(const std::string& out, const std::string& prefix, const std::string& word) {
    const size_t line = out.find(prefix);
    if (line == std::string::npos) return -1;
    const size_t at = out.find(word + " ", line);
    return at == std::string::npos ? -1 : std::stoi(out.substr(at + word.size() + 1));
}

TEST(SampleParty, SefaJoinsThroughHerReplyWithHerGoldAndLeavesAgainForTheHall) {
    // The run's sound goes to OpenAL Soft's wave driver, so the mixer has voices to read back.
    test::TempDir output;
    test::WaveCapture wave(output);
    test::SampleRun run;
    // The sample's banter beat is 900 ticks, one try in two; the run shortens it to every 60 ticks
    // as a modder would, with a BANTTIMG table in the player's override folder.
    const std::filesystem::path override = std::filesystem::path(run.Home().path()) / "Documents" / "Velmora Sample" / "override";
    std::filesystem::create_directories(override);
    std::ofstream(override / "BANTTIMG.2da") << "2DA V1.0\n0\n VALUE\nFREQUENCY 60\nPROBABILITY 100\n";
    ASSERT_TRUE(run.Start(kPartyHarness));
    const int status = run.Wait();
    const std::string& out = run.Output();
    ASSERT_TRUE(WIFEXITED(status)) << out;
    EXPECT_EQ(WEXITSTATUS(status), 0) << out;
    ASSERT_EQ(out.find("PARTY: gave up"), std::string::npos) << out;
    ASSERT_NE(out.find("PARTY: end"), std::string::npos) << out;
    EXPECT_EQ(NumberAfter(out, "PARTY: before", "count"), 1) << out;
    // The created character's record sheet as the harness read it from the script state: its
    // class level, experience and the next level's, the class details and the four texts.
    EXPECT_NE(out.find("RECORD: level 7 xp 89000 next 134400 second nil\n"), std::string::npos) << out;
    EXPECT_NE(out.find("RECORD: details [Fighter\nLevel: 7\nExperience: 89000\nNext level: 134400]\n"),
              std::string::npos)
        << out;
    // The dexterity line that may follow depends on the rolled scores.
    EXPECT_NE(out.find("RECORD: armour [Base Armor Class: 10"), std::string::npos) << out;
    EXPECT_NE(out.find("RECORD: hp [\nCalling Hit Points: +"), std::string::npos) << out;
    EXPECT_NE(out.find("RECORD: tohit [THAC0: 14\n"), std::string::npos) << out;
    EXPECT_NE(out.find("RECORD: damage [Emberforged Shortsword: 1d6\n]\n"), std::string::npos) << out;
    // The talk cursor (18) over her, and the click's walk up and conversation.
    EXPECT_NE(out.find("PARTY: over Sefa cursor 18\n"), std::string::npos) << out;
    EXPECT_NE(out.find("PARTY: the click opened her conversation\n"), std::string::npos) << out;
    // A second portrait, hers, after the first member's.
    const size_t joined = out.find("PARTY: joined count 2 gold grew " + std::to_string(SampleArea::kSefaGold) +
                                   " portraits ");
    ASSERT_NE(joined, std::string::npos) << out;
    EXPECT_NE(out.find(",SMPLFRNL dialog VMSEFAJ place 1\n", joined), std::string::npos) << out;
    // Their banter at the sample's beat, the line and its answer in order: she asks and he
    // answers, or he asks and she does; nobody says a line twice.
    EXPECT_TRUE(out.find("BANTER: heard [SPCH4270,SPCH1653]\n") != std::string::npos ||
                out.find("BANTER: heard [SPCH1652,SPCH4271]\n") != std::string::npos)
        << out;
    // Her empty hand: the notice and her remark as the engine's companion 2, heard from the mixer.
    EXPECT_NE(out.find("REMARK: took 1 put 2 empty 0 notice [That hand is empty already.]\n"), std::string::npos) << out;
    EXPECT_NE(out.find("REMARK: started [SMRI2]\n"), std::string::npos) << out;
    EXPECT_NE(out.find("REMARK: back 1 2\n"), std::string::npos) << out;
    const size_t left = out.find("PARTY: left count 1 portraits ");
    ASSERT_NE(left, std::string::npos) << out;
    EXPECT_NE(out.find(" dialog VMSEFAP place -1 at ", left), std::string::npos) << out;
    // Standing inside the hall's walls (columns 4 to 15, rows 3 to 10 of 64-pixel tiles).
    const size_t at = out.find(" at ", left);
    ASSERT_NE(at, std::string::npos) << out;
    const int x = std::stoi(out.substr(at + 4));
    const int y = std::stoi(out.substr(out.find(',', at + 4) + 1));
    EXPECT_GT(x, 4 * 64) << out;
    EXPECT_LT(x, 15 * 64) << out;
    EXPECT_GT(y, 3 * 64) << out;
    EXPECT_LT(y, 10 * 64) << out;
    // The warden's reply clicked on the second page raises the reputation a point, and the notice
    // says so in the combat log.
    EXPECT_NE(out.find("PARTY: reputation 100 to 110 notice [Reputation: +1]\n"), std::string::npos) << out;
    // The dart's key takes aim with the dart the member holds memorised; the click on Sefa casts
    // it and spends the copy.
    EXPECT_NE(out.find("DART: before SPWI101:1#1654\n"), std::string::npos) << out;
    EXPECT_NE(out.find("DART: aiming cursor 20\n"), std::string::npos) << out;
    EXPECT_NE(out.find("DART: over Sefa cursor 20\n"), std::string::npos) << out;
    EXPECT_NE(out.find("DART: after SPWI101:0#1654!\n"), std::string::npos) << out;
    // The keeper's reply for the Reed Council sets the first faction variable to 6 and brings
    // Sevrin to the member's side, talkable; his reply lets him join and the glade's reward
    // reaches his fifth level's experience.
    EXPECT_NE(out.find("SEVRIN: faction 6\n"), std::string::npos) << out;
    EXPECT_NE(out.find("SEVRIN: over SEVRIN cursor 18\n"), std::string::npos) << out;
    EXPECT_NE(out.find("SEVRIN: the click opened his conversation\n"), std::string::npos) << out;
    EXPECT_NE(out.find("SEVRIN: joined count 2 level 4 experience 10600\n"), std::string::npos) << out;
    // Selected by his portrait, the bar's button shows his skills after the weapons: the three
    // thief buttons, the rest empty; the button names the row it shows.
    EXPECT_NE(out.find("SEVRIN: bar 118 selected 1 kinds 4 12 11 100 100 100 100 100 100 100 100 100 label Skills\n"),
              std::string::npos)
        << out;
    // His record's Level Up opens the level-up, which lists his lockpicking's gain of one.
    EXPECT_NE(out.find("SEVRIN: level up true\n"), std::string::npos) << out;
    EXPECT_NE(out.find("SEVRIN: level-up [+1 Lockpicking / "), std::string::npos) << out;
    // The notice over the leader, the aim, Sevrin's bar and his level-up, each shot.
    const std::vector<std::filesystem::path> shots = run.Screenshots();
    ASSERT_EQ(shots.size(), 4u) << out;
    // The bar's first three buttons carry the thief buttons' pictures: each differs from the
    // fourth, an empty button's face, where that one shows the bar's plain face again.
    const test::SShot bar = test::ReadShot(shots[2]);
    ASSERT_GT(bar.width, 0);
    const auto differs = [&](int button, int other) {
        double sum = 0;
        for (int y = 666; y < 690; ++y)
            for (int dx = 0; dx < 22; ++dx) {
                const size_t a = (size_t(y) * size_t(bar.width) + size_t(146 + 46 * button + dx)) * 4;
                const size_t b = (size_t(y) * size_t(bar.width) + size_t(146 + 46 * other + dx)) * 4;
                for (int c = 0; c < 3; ++c) sum += std::abs(int(bar.pixels[a + c]) - int(bar.pixels[b + c]));
            }
        return sum / (24 * 22);
    };
    for (int button = 0; button < 3; ++button) EXPECT_GT(differs(button, 3), 20.0) << "button " << button;
    EXPECT_LT(differs(4, 3), 2.0);
}

}  // namespace
