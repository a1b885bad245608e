// The world map over writer-made resources: read and written back byte for byte (checked by an
// independent reader), malformed resources refused, routes, areas added with their links and from
// tables, and the look-ups of engine mode 3.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "game/game_fixture.h"
#include "core/app/engine_mode.h"
#include "game/world_map/travel_map.h"
#include "screens/world/screen_world_map.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"
#include "support/tool_run.h"
#include "writers/world_map_writer.h"

namespace {

using Groups = std::array<std::vector<SWorldMapLinkSketch>, 4>;

// Fields not named here keep the defaults of SWorldMapLinkSketch, so a plain link has no entrance
// text, and RevealsEntriesAndEncounterProbabilities has to fill in the first encounter itself.
SWorldMapLinkSketch Link(uint32_t to, uint32_t time = 1) { return {.m_nDestination = to, .m_nTravelTime = time}; }

// The y position is always half of x, rounded toward zero: x 20 gives y 10. The test of two areas
// on one spot and the test of scaled positions both count on it. The four groups are given in the
// order A, B, C, D, which is not the order in which their links are stored.
SWorldMapAreaSketch Area(const char* name, uint32_t flags, int32_t x, Groups groups = {}) {
    return {.m_name = name, .m_nFlags = flags, .m_nX = x, .m_nY = x / 2, .m_groups = std::move(groups)};
}

// Builds the image with the independent writer and parses it with the code under test. A failed
// read is reported by EXPECT_TRUE, since ASSERT cannot be used in a function that returns a value,
// so the caller still gets a map and may fail again on its contents.
CTravelMap Read(const std::vector<SWorldMapSketch>& maps) {
    CTravelMap map;
    std::string error;
    EXPECT_TRUE(map.ReadImage(WriteWorldMap(maps), "TEST.WMP", error)) << error;
    map.m_resName = CResourceName("TEST");
    return map;
}

// Two maps with links in every group and every carried range filled with a pattern.
std::vector<SWorldMapSketch> TwoMaps() {
    // Every field gets a value of its own, and the third encounter is left empty between filled
    // ones, so a reader that skips empty names would show ENC4 in the wrong slot.
    SWorldMapLinkSketch full{.m_nDestination = 1, .m_entrance = "Riverside Gate", .m_nTravelTime = 7,
                             .m_nSecond = 3, .m_encounters = {"ENC1", "ENC2", "", "ENC4", "ENC5"},
                             .m_nProbability = 25};
    // Area 0 has 1, 1, 2 and 1 links in groups A to D and area 1 has one each in A and D, so the
    // map holds 7 links. Stored in the order A, D, C, B, area 0 takes link 0 for A, 1 for D, 2 and
    // 3 for C and 4 for B, which is what the dump test expects as A=0+1 B=4+1 C=2+2 D=1+1.
    SWorldMapSketch first{.m_areas = {Area("AR0100", 7, 10, {{{full}, {Link(1)}, {Link(1), Link(1)}, {Link(1)}}}),
                                      Area("AR0200", 5, 40, {{{Link(0)}, {}, {}, {Link(0, 9)}}})},
                          .m_nWidth = 900, .m_nHeight = 700, .m_nPattern = 0x40};
    // The second name differs from the first, and 11, 12 and 13 differ from each other, so two
    // swapped fields show up in the dump.
    first.m_areas[0].m_secondName = "AR0100B";
    first.m_areas[0].m_nNameRef = 11;
    first.m_areas[0].m_nTooltipRef = 12;
    first.m_areas[0].m_nScreenValue = 13;
    // Width and height are left at the writer's defaults, which the dump test expects as 640 x
    // 480.
    SWorldMapSketch second{.m_areas = {Area("AR0900", 1, 5, {{{Link(0)}, {}, {}, {}}})}, .m_nPattern = 0x91};
    return {first, second};
}

// Writes the image to a file and returns what the Python reader prints about it. Failures are only
// recorded, so the report comes back even when the command fails and the comparison in the caller
// still shows it.
std::string PythonDump(const test::TempDir& dir, const char* file, const std::vector<uint8_t>& image) {
    const std::string path = dir / file;
    EXPECT_TRUE(test::WriteFile(path, std::string(image.begin(), image.end())));
    std::string report;
    EXPECT_EQ(test::RunCommand("python3 " + test::SourcePath("/tests/game/world_map/world_map_reader.py dump ") + path, report), 0)
        << report;
    return report;
}

// The byte comparison proves that nothing is lost between ReadImage and WriteImage, but a mistake
// shared by the C++ reader and writer could pass it. The Python dump therefore checks the meaning
// of the fields as well.
TEST(TravelMapTest, TwoMapsComeBackByteForByteAndDecodeIndependently) {
    const std::vector<uint8_t> image = WriteWorldMap(TwoMaps());
    CTravelMap map = Read(TwoMaps());
    ASSERT_EQ(map.GetMapCount(), 2);
    EXPECT_EQ(map.GetAreaCount(0), 2);
    EXPECT_EQ(map.GetMapEntry(0)->Width(), 900u);
    EXPECT_EQ(map.GetAreaEntry(0, 0)->GetSecondName(), CResourceName("AR0100B"));
    EXPECT_EQ(map.GetLinkEntry(0, 0)->Encounter(4), CResourceName("ENC5"));
    EXPECT_EQ(map.WriteImage(), image);

    // The skip comes after the byte comparison, so a machine without Python still runs the first
    // half. GTEST_SKIP returns from the test, and nothing below it is run.
    if (!test::HavePython()) GTEST_SKIP() << "python3 missing";
    test::TempDir dir;
    const std::string written = PythonDump(dir, "written.wmp", map.WriteImage());
    EXPECT_EQ(PythonDump(dir, "writer.wmp", image), written);
    // The offset 864 of map 1's areas is 16 for the header, 2 x 184 for the map entries and 2 x
    // 240 for the areas of map 0.
    for (const char* line : {"header WMAP V1.0 maps=2 at=16\n", "map 1 width=640 height=480 areas=1 at=864 links=1",
                             "area 0.0 AR0100/AR0100B long=AR0100 flags=7 value=13 x=10 y=5 strings=11,12 "
                             "A=0+1 B=4+1 C=2+2 D=1+1",
                             "link 0.0 to=1 entrance=Riverside Gate time=7 second=3 encounters=ENC1,ENC2,,ENC4,ENC5 "
                             "probability=25 carried=",
                             "link 1.0 to=0"})
        EXPECT_NE(written.find(line), std::string::npos) << line << "\n" << written;
    EXPECT_NE(written.find("carried=5051525354555657,"), std::string::npos) << "the pattern survives";
}

TEST(TravelMapTest, MalformedResourcesAreRefusedWholeAtTheirOffset) {
    const std::vector<uint8_t> good = WriteWorldMap(TwoMaps());
    // Returns a copy of the good image with four bytes replaced, lowest byte first: patched(8, 9)
    // would write 9, 0, 0, 0 at offsets 8 to 11. The offset must leave room for all four bytes, as
    // nothing checks it.
    const auto patched = [&](size_t offset, uint32_t value) {
        std::vector<uint8_t> image = good;
        for (size_t i = 0; i < 4; ++i) image[offset + i] = uint8_t(value >> (8 * i));
        return image;
    };
    // Map 0's areas start at 16 + 2 x 184 = 384, its links at 384 + 3 x 240 = 1104.
    struct {
        const char* what;
        // 200 bytes hold the header and just one of the two map entries (16 + 184). Map 0 has 7
        // links, so a group C start of 8 is refused although that group is empty. The count 9 is
        // written at 384 + 84, but the error names 464, where the start and count pair of the
        // group begins.
        std::vector<uint8_t> image;
        // Searched for as a part of the message, so a case can check the offset, the kind of entry
        // or both.
        const char* error;
    } cases[] = {
        {"a header cut short", std::vector<uint8_t>(good.begin(), good.begin() + 12), "at byte offset 12"},
        {"map entries past the end", std::vector<uint8_t>(good.begin(), good.begin() + 200), "map entries"},
        {"the last link cut short", std::vector<uint8_t>(good.begin(), good.end() - 1), "link entries"},
        {"a map count that overflows the table", patched(8, 0xFFFFFFFFu), "map entries"},
        {"group C of area 1 past the links", patched(384 + 240 + 96, 8), "link group past the map's links at byte offset 720"},
        {"a group count past the links", patched(384 + 84, 9), "at byte offset 464"},
        {"a link into area 2 of two", patched(1104 + 216, 2), "link destination past the map's areas at byte offset 1320"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The map is filled with good data first. Otherwise a count of 0 after the refused read
        // would not show that the old contents were dropped too.
        CTravelMap map = Read(TwoMaps());
        std::string error;
        EXPECT_FALSE(map.ReadImage(c.image, "BAD.WMP", error));
        EXPECT_NE(error.find("BAD.WMP"), std::string::npos) << error;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_EQ(map.GetMapCount(), 0) << "nothing kept";
    }
}

TEST(TravelMapTest, RoutesFollowTheShortestTravelTime) {
    // Flag 1 means shown and flag 4 open to travel. The destination needs both, as the cases with
    // only 1 or only 4 end without a route.
    constexpr uint32_t kOpen = 5;
    struct {
        const char* what;
        std::vector<SWorldMapAreaSketch> areas;
        int from, to;
        // A route lists link indices within the map, not areas, in the order they are travelled.
        // An empty list means the traveller is already there, while nullopt means there is no way.
        std::optional<std::vector<int>> route;
    } cases[] = {
        {"an area to itself", {Area("A", kOpen, 0, {{{Link(1)}}}), Area("B", kOpen, 1)}, 0, 0, std::vector<int>{}},
        {"to an area not open to travel", {Area("A", kOpen, 0, {{{Link(1)}}}), Area("B", 1, 1)}, 0, 1, std::nullopt},
        {"to an area not shown", {Area("A", kOpen, 0, {{{Link(1)}}}), Area("B", 4, 1)}, 0, 1, std::nullopt},
        {"no link leads there", {Area("A", kOpen, 0), Area("B", kOpen, 1)}, 0, 1, std::nullopt},
        {"equal distances: the later queued goes first",
         {Area("A", kOpen, 0, {{{Link(1, 5), Link(2, 5)}}}), Area("B", kOpen, 1, {{{Link(3, 5)}}}),
          Area("C", kOpen, 2, {{{Link(3, 5)}}}), Area("D", kOpen, 3)},
         0, 3, std::vector<int>{1, 3}},
        {"cheaper through more links",
         {Area("A", kOpen, 0, {{{Link(2, 10), Link(1, 3)}}}), Area("B", kOpen, 1, {{{Link(2, 3)}}}), Area("C", kOpen, 2)},
         0, 2, std::vector<int>{1, 2}},
        {"group B is listed before group D, stored before it",
         {Area("A", kOpen, 0, {{{}, {Link(1, 2)}, {}, {Link(1, 2)}}}), Area("B", kOpen, 1)}, 0, 1, std::vector<int>{1}},
        // The sums are 64-bit: 0xFFFFFFF0 + 0x20 is longer than 0xFFFFFFFF, not 0x10.
        {"a detour past 32 bits loses to the direct link",
         {Area("A", kOpen, 0, {{{Link(2, 0xFFFFFFFFu), Link(1, 0xFFFFFFF0u)}}}), Area("B", kOpen, 1, {{{Link(2, 0x20)}}}),
          Area("C", kOpen, 2)},
         0, 2, std::vector<int>{0}},
        {"two links of the largest time still lead there",
         {Area("A", kOpen, 0, {{{Link(1, 0xFFFFFFFFu)}}}), Area("B", kOpen, 1, {{{Link(2, 0xFFFFFFFFu)}}}), Area("C", kOpen, 2)},
         0, 2, std::vector<int>{0, 1}},
        {"a detour shorter in 64 bits wins over the largest link",
         {Area("A", kOpen, 0, {{{Link(2, 0xFFFFFFFFu), Link(1, 0x7FFFFFFFu)}}}),
          Area("B", kOpen, 1, {{{Link(2, 0x7FFFFFFFu)}}}), Area("C", kOpen, 2)},
         0, 2, std::vector<int>{1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Link indices count through the areas in order and, within an area, through the groups as
        // stored. In the cheaper case area A owns links 0 and 1 and area B link 2, so the route 1,
        // 2 costs 3 + 3 = 6 against 10 for link 0. In the largest-link case the detour costs 2 x
        // 0x7FFFFFFF = 0xFFFFFFFE, one less than the direct link.
        const CTravelMap map = Read({{.m_areas = c.areas}});
        EXPECT_EQ(map.FindRoute(0, c.from, c.to), c.route);
    }
}

// A map of two areas with one link in each group, stored A, D, C, B as added areas are.
CTravelMap TwoLinkedAreas() {
    // Area 0 owns links 0 to 3, all leading to area 1, and area 1 owns links 4 to 7, all leading
    // back. Each group holds exactly one link, which is why group[0] below is valid.
    const Groups groups = {{{Link(1)}, {Link(1)}, {Link(1)}, {Link(1)}}};
    Groups back = groups;
    for (std::vector<SWorldMapLinkSketch>& group : back) group[0].m_nDestination = 0;
    return Read({{.m_areas = {Area("AR0100", 5, 10, groups), Area("AR0200", 5, 20, back)}}});
}

// Fills the raw entry at its byte offsets: the first name at 0, x at 56 and y at 60. The group
// start of 0 is only a placeholder that AddArea replaces with the real position, while the count
// says how many of the links passed along belong to group A. The flags stay unset, so the area is
// not open to travel.
CTravelMap::SArea NewArea(const char* name, int32_t x, uint32_t groupA) {
    CTravelMap::SArea area;
    area.SetText(0, 8, name);
    area.SetU32(56, uint32_t(x));
    area.SetU32(60, uint32_t(x / 2));
    area.SetGroup(CTravelMap::kGroupA, 0, groupA);
    return area;
}

// An extra link is a link that an existing area gets toward the new one. Until AddArea takes it,
// its destination field names the owning area and the first byte of the fifth encounter name
// (offset 4 x 8 = 32) holds the group as an ASCII digit. AddArea then writes the new area's index
// as destination and clears the digit.
CTravelMap::SLink ExtraLink(uint32_t owner, char digit) {
    CTravelMap::SLink link;
    link.SetDestination(owner);
    link.m_bytes[CTravelMap::SLink::kEncounterOffset + 32] = uint8_t(digit);
    return link;
}

// "start+count" of groups A, D, C, B.
std::string Groups4(const CTravelMap::SArea& area) {
    std::string text;
    // Printed in the stored order, so in a well-packed area each start equals the previous start
    // plus its count, as in "0+2 2+1 3+1 4+1".
    for (const int g : {CTravelMap::kGroupA, CTravelMap::kGroupD, CTravelMap::kGroupC, CTravelMap::kGroupB})
        text += (text.empty() ? "" : " ") + std::to_string(area.GroupStart(g)) + "+" + std::to_string(area.GroupCount(g));
    return text;
}

// Digits 0 to 3 choose the groups in stored order, so 1 is D and 3 is B. The extra link goes in at
// the front of its group: for digit 2 group C starts at 2, the new link becomes link 2 and the old
// one moves to 3, giving 2+2, and group B moves on to 4.
TEST(TravelMapTest, AddedAreasPlaceTheirLinksAndTheExtraLinksByGroupDigit) {
    struct {
        char digit;
        const char* firstArea;
        int inserted;
    } cases[] = {{'0', "0+2 2+1 3+1 4+1", 0}, {'1', "0+1 1+2 3+1 4+1", 1}, {'2', "0+1 1+1 2+2 4+1", 2},
                 {'3', "0+1 1+1 2+1 3+2", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.digit);
        CTravelMap map = TwoLinkedAreas();
        CTravelMap::SLink own;
        own.SetDestination(1);
        const CTravelMap::SLink extra = ExtraLink(0, c.digit);
        ASSERT_TRUE(map.AddArea(0, NewArea("AR0300", 30, 1), {&own, 1}, {&extra, 1}, 1));
        ASSERT_EQ(map.GetAreaCount(0), 3);
        EXPECT_EQ(Groups4(*map.GetAreaEntry(0, 0)), c.firstArea);
        EXPECT_EQ(Groups4(*map.GetAreaEntry(0, 1)), "5+1 6+1 7+1 8+1") << "every later start moved";
        // There are 8 old links and one extra, so the new area's own link lands at 9, and its
        // empty groups all start at 10, the end of the list.
        EXPECT_EQ(Groups4(*map.GetAreaEntry(0, 2)), "9+1 10+0 10+0 10+0");
        EXPECT_EQ(map.GetLinkEntry(0, c.inserted)->Destination(), 2u);
        EXPECT_EQ(map.GetLinkEntry(0, c.inserted)->m_bytes[CTravelMap::SLink::kEncounterOffset + 32], 0) << "digit cleared";
        EXPECT_EQ(map.GetLinkEntry(0, 9)->Destination(), 1u);
        EXPECT_EQ(map.FindRoute(0, 0, 2), std::optional<std::vector<int>>()) << "the new area is not open yet";
        // Reading the result back runs the bounds checks of ReadImage over the moved group starts
        // and the rewritten destinations.
        std::string error;
        CTravelMap back;
        EXPECT_TRUE(back.ReadImage(map.WriteImage(), "ADDED.WMP", error)) << error;
    }

    CTravelMap map = TwoLinkedAreas();
    EXPECT_FALSE(map.AddArea(0, NewArea("AR0300", 20, 0), {}, {}, 0)) << "an area stands at x 20, y 10";
    EXPECT_EQ(map.GetAreaCount(0), 2);

    test::LogCapture log;
    // The first link has a digit outside 0 to 3, the second an owner the map does not have. Each
    // is dropped on its own without stopping the area from being added. The log prints the digit
    // as its character code, 55 for 7 and 48 for 0.
    const CTravelMap::SLink bad[] = {ExtraLink(0, '7'), ExtraLink(5, '0')};
    EXPECT_TRUE(map.AddArea(0, NewArea("AR0300", 30, 0), {}, bad, 2));
    EXPECT_EQ(map.GetAreaCount(0), 3) << "the area itself is added";
    EXPECT_EQ(map.GetAreaLinkList(0, 0).size(), 4u);
    EXPECT_TRUE(log.Contains("extra link 0 of the added area is left out (group digit 55"));
    EXPECT_TRUE(log.Contains("extra link 1 of the added area is left out (group digit 48, area 5)"));

    // With no areas and no links in the map there is no earlier entry to place the new links
    // after.
    CTravelMap empty = Read({{}});
    CTravelMap::SLink own;
    ASSERT_TRUE(empty.AddArea(0, NewArea("AR0100", 30, 1), {&own, 1}, {}, 0));
    EXPECT_EQ(Groups4(*empty.GetAreaEntry(0, 0)), "0+1 1+0 1+0 1+0") << "the first area starts at link 0";
}

// Flag 2 lets an area be revealed and flag 8 marks it as entered. Revealing adds 1 and 4, so 2
// becomes 7, but 10 (8 + 2) stays as it is. Entering AR0300 turns 10 into 15. The lower-case name
// shows that names are compared without regard to case.
TEST(TravelMapTest, RevealsEntriesAndEncounterProbabilities) {
    // AR0100's group A leads to AR0200 (may be revealed), group B to AR0300 (entered already).
    SWorldMapLinkSketch encounter = Link(1);
    encounter.m_encounters[0] = "ENC1";
    CTravelMap map = Read({{.m_areas = {Area("AR0100", 5, 0, {{{encounter, Link(1)}, {Link(2)}}}), Area("AR0200", 2, 1),
                                        Area("AR0300", 10, 2)}}});
    map.RevealLinkedAreas(0, CResourceName("AR0100"), CTravelMap::kGroupB);
    EXPECT_EQ(map.GetAreaEntry(0, 2)->Flags(), 10u) << "entered: left alone";
    map.RevealLinkedAreas(0, CResourceName("AR0100"), CTravelMap::kGroupC);
    EXPECT_EQ(map.GetAreaEntry(0, 1)->Flags(), 2u) << "no link of group C leads there";
    map.RevealLinkedAreas(0, CResourceName("ar0100"), CTravelMap::kGroupA);
    EXPECT_EQ(map.GetAreaEntry(0, 1)->Flags(), 7u);
    EXPECT_TRUE(map.MarkAreaEntered(0, CResourceName("AR0300")));
    EXPECT_EQ(map.GetAreaEntry(0, 2)->Flags(), 15u);
    EXPECT_FALSE(map.MarkAreaEntered(0, CResourceName("AR0400")));

    // Both links of group A lead to AR0200, but only link 0 has a first encounter area, so only
    // link 0 takes the probability.
    map.SetEncounterProbability(CResourceName("AR0100"), CResourceName("AR0200"), 40);
    EXPECT_EQ(map.GetLinkEntry(0, 0)->Probability(), 40u);
    EXPECT_EQ(map.GetLinkEntry(0, 1)->Probability(), 0u) << "no first encounter area";
    // Links 0 and 1 are group A and link 2 is group B, because D and C are empty. Index 3 is one
    // past the last link and belongs to no area.
    EXPECT_EQ(map.FindAreaOfLink(0, 2), 0);
    EXPECT_EQ(map.FindAreaOfLink(0, 3), -1);
    EXPECT_EQ(map.FindLinkTo(0, 0, 2), 2);
    EXPECT_EQ(map.FindLinkTo(0, 1, 0), -1);
}

class TravelMapGameTest : public test::GameTest {};

// In mode 3 the result is the number from the table, not a position in the map, so 4 and 7 are
// valid for a map of two areas. AR02* matches AR0299 but not the bare AR02, and a value that is
// not a number counts as not found. In mode 2 the map's own first and second names are searched.
TEST_F(TravelMapGameTest, ModeThreeFindsAreasThroughTheLayoutTableAndScalesPositions) {
    Install("override/WMAPLAY.2da", "2DA V1.0\n-1\n         MAP_AREA\nAR0100   4\nAR02*    7\nWORD     x\n");
    Start();
    Game().GetRuleBook().m_tabWMAPLAY.Load("WMAPLAY");
    CTravelMap map = Read({{.m_areas = {Area("AR0100", 5, 100), Area("AR0200", 5, 40)}, .m_nWidth = 640, .m_nHeight = 480}});
    // Bytes 8 to 15 hold the second name, which only the mode 2 look-up is expected to find.
    map.m_maps[0].m_areas[0].SetText(8, 8, "OTHER");
    struct {
        int mode;
        const char* name;
        int index;
    } cases[] = {{3, "AR0100", 4}, {3, "AR0299", 7}, {3, "AR02", -1}, {3, "WORD", -1}, {3, "OTHER", -1},
                 {2, "OTHER", 0}, {2, "AR0200", 1},  {2, "AR0299", -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " in mode " + std::to_string(c.mode));
        g_nEngineMode = c.mode;
        // Starting from 99 shows that FindArea also writes -1 on a miss instead of leaving the
        // caller's value alone.
        int index = 99;
        EXPECT_EQ(map.FindArea(0, CResourceName(c.name), index), c.index != -1);
        EXPECT_EQ(index, c.index);
    }
    EXPECT_EQ(map.FindAreaIndex(0, CResourceName("OTHER")), -1) << "the first name only";
    EXPECT_EQ(map.FindAreaIndex(0, CResourceName("ar0200")), 1);

    int32_t x = 0, y = 0;
    g_nEngineMode = 3;
    map.GetAreaPosition(*map.GetAreaEntry(0, 0), x, y);
    EXPECT_EQ(x, 100) << "no world-map screen";
    // Scaling needs mode 3, a world-map screen and a background size; without any one of them the
    // stored position is returned. The division drops the fraction: 46.875 becomes 46 and 10.4
    // becomes 10.
    m_app->m_pEngineWorldMap = std::make_unique<CScreenWorldMap>();
    map.GetAreaPosition(*map.GetAreaEntry(0, 0), x, y);
    EXPECT_EQ(x, 100) << "no picture yet";
    m_app->GetEngineWorldMap()->m_nBackgroundWidth = 300;
    m_app->GetEngineWorldMap()->m_nBackgroundHeight = 100;
    map.GetAreaPosition(*map.GetAreaEntry(0, 0), x, y);
    EXPECT_EQ(x, 46) << "100 x 300 / 640";
    EXPECT_EQ(y, 10) << "50 x 100 / 480";
    g_nEngineMode = 2;
    map.GetAreaPosition(*map.GetAreaEntry(0, 0), x, y);
    EXPECT_EQ(x, 100);
}

// An area row takes its own links from the top of its link table, as many as A, D, C and B add up
// to, and the next EXTRA rows as extra links. Row 0 so uses link row 0 for itself and rows 1 and 2
// as extras. In an own link AREA names the destination, in an extra one the owner, with the group
// digit in E5.
TEST_F(TravelMapGameTest, TableRowsAddAreasWithTheirLinksAndTheExtraLinksTheyGive) {
    Install("override/XTESTNEW.2da",
            "2DA V1.0\n*\n  AREA   LONG   FLAGS VALUE X  Y  STRREF TIP LINKS A D C B EXTRA\n"
            "0 AR0300 Cove   5     2     70 30 21     22  XLINKS 1 0 0 0 2\n"
            "1 AR0400 *      5     0     90 30 0      0   XLINKS 9 0 0 0 0\n");
    Install("override/XLINKS.2da",
            "2DA V1.0\n*\n  AREA   SECOND ENTRANCE TIME PERCENT E1   E2 E3 E4 UNUSED E5\n"
            "0 AR0100 4      Shore    6    10      ENC1 *  *  *  *      *\n"
            "1 AR0200 0      *        2    0       *    *  *  *  *      2\n"
            "2 AR0200 0      *        2    0       *    *  *  *  *      x\n");
    Start();
    CVelGame& game = Game();
    game.m_worldMap = Read({{.m_areas = {Area("AR0100", 5, 10, {{{Link(1)}}}), Area("AR0200", 5, 20, {{{Link(0)}}})}}});
    test::LogCapture log;
    game.AddWorldMapAreasFromTable(0, "XTESTNEW");
    EXPECT_EQ(game.m_bWorldMapAdditions, 1);
    CTravelMap& map = game.m_worldMap;
    ASSERT_EQ(map.GetAreaCount(0), 4);
    const CTravelMap::SArea& cove = *map.GetAreaEntry(0, 2);
    EXPECT_EQ(cove.Text(16, 32), "Cove");
    EXPECT_EQ(cove.U32(52), 2u);
    EXPECT_EQ(cove.U32(64), 21u);
    const CTravelMap::SLink& shore = *map.GetLinkEntry(0, cove.GroupStart(CTravelMap::kGroupA));
    EXPECT_EQ(shore.Destination(), 0u);
    EXPECT_EQ(shore.Text(4, 32), "Shore");
    EXPECT_EQ(shore.U32(40), 4u);
    EXPECT_EQ(shore.TravelTime(), 6u);
    EXPECT_EQ(shore.Probability(), 10u);
    EXPECT_EQ(shore.Encounter(0), CResourceName("ENC1"));
    EXPECT_FALSE(shore.Encounter(1).IsSet()) << "\"*\" is no name";
    const CTravelMap::SArea& second = *map.GetAreaEntry(0, 1);
    EXPECT_EQ(second.GroupCount(CTravelMap::kGroupC), 1u) << "digit 2: group C";
    EXPECT_EQ(map.GetLinkEntry(0, second.GroupStart(CTravelMap::kGroupC))->Destination(), 2u);
    EXPECT_TRUE(log.Contains("world map table XTESTNEW row 0: extra link row 2 names no area or no group"));
    EXPECT_TRUE(log.Contains("world map table XTESTNEW row 1: the link counts do not fit its link table"));
    // The row asks for 9 links from a table of 3, so the area is added without links. Its groups
    // start at 4, after the 2 original links, the one accepted extra and the one of Cove.
    EXPECT_EQ(Groups4(*map.GetAreaEntry(0, 3)), "4+0 4+0 4+0 4+0") << "counts past the table taken as none";
    std::string error;
    CTravelMap back;
    EXPECT_TRUE(back.ReadImage(map.WriteImage(), "ADDED.WMP", error)) << error;
}

}  // namespace
