// Character generation of a cleric as a player sees it, read back from the real executable's
// screenshots of its frames: the buttons are framed and their text, like the rows of its lists,
// stands out from its ground by a contrast of at least 4.5 : 1 (relative luminance as WCAG computes
// it); a dialog darkens the page behind it, the greyed Accept as well; the portrait is drawn; the
// priest memorisation's presses reach their rows; each colour kind's choices are drawn side by
// side, and a click on one gives the swatch that colour; Return ends the one-line name field
// without adding a line.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "screens/sample_run.h"
#include "support/test_paths.h"

namespace {

// Stops the shared presses before the press of each named frame, prints the screen rectangles
// the test reads ("ITEM frame name x y w h" and "ROW frame list row x y w h"), asks for the
// engine's screenshot ("SHOT frame" in shot order), and goes on a few frames later. At the colours
// a click on the hair strip's middle comes between two screenshots.
constexpr const char* kChargenFramesHarness = R"lua(
local frames, wait, shotCount, taken = 0, 0, 0, {}
local runner = ChargenRunner()
-- The index of the nth press of the item (the first when n is not given).
local function at(item, n)
    local seen = 0
    for i, press in ipairs(runner.presses) do
        if press[2] == item then
            seen = seen + 1
            if seen == (n or 1) then return i end
        end
    end
end
local shots = {
    { index = 3, name = 'main', buttons = { 'chargenMenuButton', 'chargenBackButton', 'chargenCancelButton',
      'chargenLeaveButton', 'chargenAcceptButton' }, list = 'chargenStepList' },
    { index = 6, name = 'portrait', buttons = { 'chargenPortraitPrevious', 'chargenPortraitNext',
      'chargenPortraitDone', 'chargenPortraitCancel', 'chargenPortraitPicture', 'chargenAcceptButton' } },
    { index = 11, name = 'race', buttons = { 'chargenRaceChoice1', 'chargenRaceChoice2', 'chargenRaceChoice4',
      'chargenRaceChoice5', 'chargenRaceDone', 'chargenRaceCancel' } },
    { index = at('chargenProficienciesDone'), name = 'skills', buttons = { 'chargenProficienciesDone',
      'chargenProficienciesCancel' }, list = 'chargenProficiencyList' },
    { index = at('chargenMemorizePriestPlus2'), name = 'memorise', buttons = { 'chargenMemorizePriestPlus1',
      'chargenMemorizePriestMinus1', 'chargenMemorizePriestPlus3', 'chargenMemorizePriestMinus3',
      'chargenMemorizePriestCancel' }, texts = { 'chargenMemorizePriestTitle', 'chargenMemorizePriestLeft',
      'chargenMemorizePriestSpell1', 'chargenMemorizePriestSpell2', 'chargenMemorizePriestSpell3' } },
    { index = at('chargenMemorizePriestDone'), name = 'memorised', buttons = { 'chargenMemorizePriestDone' },
      texts = { 'chargenMemorizePriestLeft', 'chargenMemorizePriestSpell2', 'chargenMemorizePriestSpell3' } },
    { index = at('chargenColorDone'), name = 'colours', buttons = { 'chargenColorDone', 'chargenColorHairStrip', 'chargenColorHairSwatch',
      'chargenColorSkinStrip', 'chargenColorMajorStrip' }, click = 'chargenColorHairStrip' },
    { index = at('chargenAcceptButton'), name = 'complete', buttons = { 'chargenMenuButton', 'chargenBackButton', 'chargenAcceptButton' },
      list = 'chargenStepList' },
}
local current, phase = nil, nil
local function screenshot(name)
    print('SHOT ' .. name)
    cucumber_screenshot()
end
local function report(shot)
    print('NAME ' .. shot.name .. ' [' .. tostring(charNameEdit) .. ']')
    for _, name in ipairs(shot.buttons) do
        local x, y, w, h = Velmora_GetAreaScreen(name)
        print(string.format('ITEM %s %s %d %d %d %d', shot.name, name, x or -1, y or -1, w or -1, h or -1))
    end
    for _, name in ipairs(shot.texts or {}) do
        local x, y, w, h = Velmora_GetAreaScreen(name)
        print(string.format('TEXT %s %s %d %d %d %d', shot.name, name, x or -1, y or -1, w or -1, h or -1))
    end
    if shot.name == 'memorised' then
        for row = 1, 3 do print(string.format('SPELL row %d [%s]', row, chargenMemorizeText(row))) end
        print('SPELL ' .. chargenMemorizeLeft())
    end
    if shot.list ~= nil then
        local x, y, w = Velmora_GetAreaScreen(shot.list)
        local _, _, _, height = Velmora_GetArea(shot.list)
        local tops = (listMetaInfo[shot.list] or {}).rowPosY or {}
        for row, top in ipairs(tops) do
            if top < height then
                print(string.format('ROW %s %s %d %d %d %d %d', shot.name, shot.list, row, x, y + top, w,
                                    math.min(32, height - top)))
            end
        end
    end
end
function tick_cucumber()
    frames = frames + 1
    if frames > 20000 then print('FRAMES: gave up') Velmora_ShutdownGame() return end
    if frames < 4 or not NewGameStarted() and runner.index() == 1 then return end
    if current ~= nil then
        wait = wait + 1
        if phase == 'settle' and wait == 6 then
            report(current)
            screenshot(current.name)
            phase = current.click and 'click' or 'resume'
            wait = 0
        elseif phase == 'click' and wait == 6 then
            Velmora_ClickItem(Velmora_FindUIItemByName(current.click))
            phase, wait = 'clicked', 0
        elseif phase == 'clicked' and wait == 8 then
            screenshot(current.name .. '-picked')
            phase, wait = 'resume', 0
        elseif phase == 'resume' and wait == 6 then
            current = nil
        end
        return
    end
    for _, shot in ipairs(shots) do
        if not taken[shot.name] and runner.index() == shot.index and runner.ready() then
            taken[shot.name] = true
            current, phase, wait = shot, 'settle', 0
            return
        end
    end
    local result = runner.run()
    if result == 'done' then
        print('FRAMES: done')
        Velmora_ShutdownGame()
    elseif result ~= nil then
        print('FRAMES: gave up: ' .. result)
        Velmora_ShutdownGame()
    end
end
)lua";

struct SShotRect {
    int x = 0, y = 0, w = 0, h = 0;
};

double ChannelLinear(int c) {
    const double v = c / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}
double WcagLuminance(const unsigned char* p) {
    return 0.2126 * ChannelLinear(p[0]) + 0.7152 * ChannelLinear(p[1]) + 0.0722 * ChannelLinear(p[2]);
}
double WcagContrast(double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); }

const unsigned char* ShotPixel(const test::SShot& shot, int x, int y) {
    return &shot.pixels[(size_t(y) * size_t(shot.width) + size_t(x)) * 4];
}
uint32_t PackedColour(const unsigned char* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16; }

// The ground of a rectangle (its most frequent colour), and the contrast with it of the pixel
// that stands out most (a glyph's solid core); the count of pixels that stand out at least 1.5 : 1
// tells that there is text at all.
struct STextContrast {
    double ratio = 0;
    int marked = 0;
};
STextContrast ShotTextContrast(const test::SShot& shot, const SShotRect& r) {
    std::map<uint32_t, int> counts;
    for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x) ++counts[PackedColour(ShotPixel(shot, x, y))];
    uint32_t ground = 0;
    int most = 0;
    for (const auto& [colour, count] : counts)
        if (count > most) most = count, ground = colour;
    const unsigned char g[3] = {uint8_t(ground), uint8_t(ground >> 8), uint8_t(ground >> 16)};
    const double groundLuminance = WcagLuminance(g);
    STextContrast result;
    for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x) {
            const double c = WcagContrast(WcagLuminance(ShotPixel(shot, x, y)), groundLuminance);
            result.ratio = std::max(result.ratio, c);
            if (c >= 1.5) ++result.marked;
        }
    return result;
}

int ShotMaxChannel(const test::SShot& shot, const SShotRect& r) {
    int most = 0;
    for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x)
            for (int c = 0; c < 3; ++c) most = std::max(most, int(ShotPixel(shot, x, y)[c]));
    return most;
}

int ShotDistinctColours(const test::SShot& shot, const SShotRect& r) {
    std::set<uint32_t> colours;
    for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x) colours.insert(PackedColour(ShotPixel(shot, x, y)));
    return int(colours.size());
}

bool RectInShot(const test::SShot& shot, const SShotRect& r) {
    return r.w > 8 && r.h > 8 && r.x >= 0 && r.y >= 0 && r.x + r.w <= shot.width && r.y + r.h <= shot.height;
}

class ChargenFrames : public ::testing::Test {
protected:
    void SetUp() override {
        // The shared presses with a look at the next press, and the rectangles and shots read back.
        const std::string runner = R"lua(
local steps = assert(loadfile([==[)lua" + test::SourceDir() + R"lua(/tests/screens/chargen_steps.lua]==], 't'))()
function ChargenRunner()
    local r = steps.newRunner(nil, steps.clericPresses)
    function r.ready()
        local press = r.presses[r.index()]
        return press ~= nil and Velmora_IsMenuOnStack(press[1]) ~= nil
    end
    return r
end
)lua";
        ASSERT_TRUE(m_run.Start(runner + kChargenFramesHarness));
        const int status = m_run.Wait();
        const std::string& out = m_run.Output();
        ASSERT_TRUE(WIFEXITED(status)) << out;
        ASSERT_NE(out.find("LPRINT: FRAMES: done"), std::string::npos) << out;
        std::istringstream lines(out);
        std::vector<std::string> order;
        for (std::string line; std::getline(lines, line);) {
            const size_t at = line.find("LPRINT: ");
            if (at == std::string::npos) continue;
            std::istringstream words(line.substr(at + 8));
            std::string kind, frame, name;
            words >> kind >> frame;
            SShotRect r;
            if (kind == "SHOT") {
                order.push_back(frame);
            } else if (kind == "ITEM" && (words >> name >> r.x >> r.y >> r.w >> r.h)) {
                m_items[frame][name] = r;
            } else if (kind == "TEXT" && (words >> name >> r.x >> r.y >> r.w >> r.h)) {
                m_texts[frame][name] = r;
            } else if (kind == "ROW") {
                int row = 0;
                if (words >> name >> row >> r.x >> r.y >> r.w >> r.h) m_rows[frame].push_back(r);
            }
        }
        const auto files = m_run.Screenshots();
        ASSERT_EQ(files.size(), order.size()) << out;
        for (size_t i = 0; i < order.size(); ++i) {
            m_shots[order[i]] = test::ReadShot(files[i]);
            ASSERT_EQ(m_shots[order[i]].width, 1024) << order[i];
            ASSERT_EQ(m_shots[order[i]].height, 768) << order[i];
        }
    }

    const SShotRect& Item(const std::string& frame, const std::string& name) { return m_items[frame][name]; }

    // A framed button: its rim darker than the page it stands on by 3 : 1 all round, and its text
    // at least 4.5 : 1 against the button's fill.
    void ExpectFramedReadableButton(const std::string& frame, const std::string& name) {
        SCOPED_TRACE(frame + " " + name);
        const test::SShot& shot = m_shots[frame];
        const SShotRect& r = Item(frame, name);
        ASSERT_TRUE(RectInShot(shot, r));
        const double page = WcagLuminance(ShotPixel(shot, r.x - 3, r.y + r.h / 2));
        const int rim[4][2] = {{r.x, r.y + r.h / 2}, {r.x + r.w - 1, r.y + r.h / 2}, {r.x + r.w / 2, r.y},
                               {r.x + r.w / 2, r.y + r.h - 1}};
        for (const auto& p : rim)
            EXPECT_GE(WcagContrast(WcagLuminance(ShotPixel(shot, p[0], p[1])), page), 3.0) << "rim at " << p[0] << "," << p[1];
        const STextContrast text = ShotTextContrast(shot, SShotRect{r.x + 5, r.y + 5, r.w - 10, r.h - 10});
        EXPECT_GE(text.marked, 10) << "the button shows a text";
        EXPECT_GE(text.ratio, 4.5);
    }

    void ExpectReadableRows(const std::string& frame, size_t rows) {
        const test::SShot& shot = m_shots[frame];
        ASSERT_EQ(m_rows[frame].size(), rows) << frame;
        for (size_t i = 0; i < m_rows[frame].size(); ++i) {
            SCOPED_TRACE(frame + " row " + std::to_string(i + 1));
            const SShotRect& r = m_rows[frame][i];
            ASSERT_TRUE(RectInShot(shot, r));
            const STextContrast text = ShotTextContrast(shot, r);
            EXPECT_GE(text.marked, 10) << "the row shows a text";
            EXPECT_GE(text.ratio, 4.5);
        }
    }

    // A line of text: drawn, and at least 4.5 : 1 against its ground.
    void ExpectReadableText(const std::string& frame, const std::string& name) {
        SCOPED_TRACE(frame + " " + name);
        const test::SShot& shot = m_shots[frame];
        const SShotRect& r = m_texts[frame][name];
        ASSERT_TRUE(RectInShot(shot, r));
        const STextContrast text = ShotTextContrast(shot, r);
        EXPECT_GE(text.marked, 10) << "the line shows a text";
        EXPECT_GE(text.ratio, 4.5);
    }

    test::SampleRun m_run;
    std::map<std::string, std::map<std::string, SShotRect>> m_items;
    std::map<std::string, std::map<std::string, SShotRect>> m_texts;
    std::map<std::string, std::vector<SShotRect>> m_rows;
    std::map<std::string, test::SShot> m_shots;
};

// One run of the executable for every frame looked at.
TEST_F(ChargenFrames, EveryStepShowsItsChoicesFramedReadableAndDrawn) {
    for (const char* name : {"chargenMenuButton", "chargenBackButton", "chargenCancelButton", "chargenLeaveButton",
                             "chargenAcceptButton"})
        ExpectFramedReadableButton("main", name);
    ExpectReadableRows("main", 11);
    for (const char* name : {"chargenPortraitPrevious", "chargenPortraitNext", "chargenPortraitDone",
                             "chargenPortraitCancel"})
        ExpectFramedReadableButton("portrait", name);
    for (const char* name : {"chargenRaceChoice1", "chargenRaceChoice2", "chargenRaceChoice4", "chargenRaceChoice5",
                             "chargenRaceDone", "chargenRaceCancel"})
        ExpectFramedReadableButton("race", name);
    for (const char* name : {"chargenProficienciesDone", "chargenProficienciesCancel"})
        ExpectFramedReadableButton("skills", name);
    ExpectReadableRows("skills", 1);
    // The cleric's priest memorisation: framed row buttons, readable lines; the presses on the
    // second row's plus twice and the third's once reached their rows and used the three slots.
    for (const char* name : {"chargenMemorizePriestPlus1", "chargenMemorizePriestMinus1", "chargenMemorizePriestPlus3",
                             "chargenMemorizePriestMinus3", "chargenMemorizePriestCancel"})
        ExpectFramedReadableButton("memorise", name);
    for (const char* name : {"chargenMemorizePriestTitle", "chargenMemorizePriestLeft", "chargenMemorizePriestSpell1",
                             "chargenMemorizePriestSpell2", "chargenMemorizePriestSpell3"})
        ExpectReadableText("memorise", name);
    ExpectFramedReadableButton("memorised", "chargenMemorizePriestDone");
    for (const char* name : {"chargenMemorizePriestLeft", "chargenMemorizePriestSpell2", "chargenMemorizePriestSpell3"})
        ExpectReadableText("memorised", name);
    const std::string& out = m_run.Output();
    for (const char* line : {"SPELL row 1 [Brass Hide   x 0]", "SPELL row 2 [Mending Touch   x 2]",
                             "SPELL row 3 [Quickened Step   x 1]", "SPELL Memorisations left 0"})
        EXPECT_NE(out.find(std::string("LPRINT: ") + line), std::string::npos) << line << "\n" << out;

    ExpectFramedReadableButton("colours", "chargenColorDone");
    for (const char* name : {"chargenMenuButton", "chargenBackButton", "chargenAcceptButton"})
        ExpectFramedReadableButton("complete", name);
    ExpectReadableRows("complete", 11);

    // The name typed and ended with Return, as the presses do, is the name alone.
    EXPECT_NE(m_run.Output().find("LPRINT: NAME complete [Merel]"), std::string::npos) << m_run.Output();

    // Behind the portrait's dialog the page is darkened, the greyed Accept with it.
    const SShotRect& accept = Item("main", "chargenAcceptButton");
    EXPECT_LT(ShotMaxChannel(m_shots["portrait"], accept) * 2, ShotMaxChannel(m_shots["main"], accept));

    // The portrait fills its place with a picture of its own, not the page.
    const test::SShot& portrait = m_shots["portrait"];
    const SShotRect& picture = Item("portrait", "chargenPortraitPicture");
    ASSERT_TRUE(RectInShot(portrait, picture));
    const uint32_t page = PackedColour(ShotPixel(portrait, picture.x - 4, picture.y + picture.h / 2));
    int pageColoured = 0;
    for (int y = picture.y; y < picture.y + picture.h; ++y)
        for (int x = picture.x; x < picture.x + picture.w; ++x) pageColoured += PackedColour(ShotPixel(portrait, x, y)) == page;
    EXPECT_LT(pageColoured, picture.w * picture.h / 20);
    EXPECT_GT(ShotDistinctColours(portrait, picture), 20);

    // The strips below their 14-pixel bands: the hair's 32 colours, the skin's 52, the clothing's 126.
    const test::SShot& colours = m_shots["colours"];
    const struct {
        const char* strip;
        int least;
    } strips[] = {{"chargenColorHairStrip", 20}, {"chargenColorSkinStrip", 30}, {"chargenColorMajorStrip", 60}};
    for (const auto& s : strips) {
        const SShotRect& r = Item("colours", s.strip);
        ASSERT_TRUE(RectInShot(colours, r)) << s.strip;
        EXPECT_GE(ShotDistinctColours(colours, SShotRect{r.x + 1, r.y + 15, r.w - 2, r.h - 16}), s.least) << s.strip;
    }
    // The click on the hair strip's middle picks its colour there: the swatch's middle entry (the
    // gradient's middle, as the strip shows each colour) takes it.
    const SShotRect& strip = Item("colours", "chargenColorHairStrip");
    const SShotRect& swatch = Item("colours", "chargenColorHairSwatch");
    const test::SShot& picked = m_shots["colours-picked"];
    const uint32_t chosen = PackedColour(ShotPixel(colours, strip.x + strip.w / 2, strip.y + 14 + (strip.h - 14) / 2));
    // The swatch's 36 inner columns hold its 12 entries; entry 6 lies 20 to 22 columns in from its
    // left edge (the cell is 40 wide, drawn centred and 2 to the right as it rests).
    const int swatchLeft = swatch.x + (swatch.w - 40) / 2 + 2, middle = swatch.y + swatch.h / 2;
    const uint32_t before = PackedColour(ShotPixel(colours, swatchLeft + 21, middle));
    const uint32_t after = PackedColour(ShotPixel(picked, swatchLeft + 21, middle));
    EXPECT_NE(before, after) << "the swatch changed";
    EXPECT_EQ(after, chosen) << std::hex << after << " " << chosen;
}

}  // namespace
