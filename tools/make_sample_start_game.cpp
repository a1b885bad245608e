// make_sample_start_game FOLDER: writes what a new game of the sample installation reads into
// FOLDER: the start game file VASTEL.GAM through the engine's game-file layout (a start clock, no
// party and no visible area, a few global variables and a familiar block), and the world map
// WORLDMAP.wmp with the sample's areas, the hall's yard, the ford on the road and the market town.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "game/saves/game_file_layout.h"
#include "resources/names/variable_hash.h"
#include "writers/game_file_writer.h"
#include "writers/sample_city.h"
#include "writers/world_map_writer.h"

namespace {

bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& image) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
    if (out) return true;
    std::fprintf(stderr, "make_sample_start_game: can't write %s\n", path.c_str());
    return false;
}

CVariableRecord Variable(const char* name, int32_t value) {
    CVariableRecord record;
    std::strncpy(record.m_name, name, sizeof(record.m_name));
    record.m_nValue = value;
    return record;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sample_start_game FOLDER\n");
        return 2;
    }
    gamefile::CGameFileLayout layout;
    // Eight in the morning of the first day, in game seconds: a game hour is 300 of them (4,500
    // ticks at 15 a second); 8 x 3,600 would be the fourth midnight.
    layout.m_header.m_nGameSeconds = 8 * 300;
    layout.m_header.m_nPartyGold = 50;
    // The cove of "XNewArea" joins the world map when the game file is read.
    layout.m_header.m_nCampaignState = 3;
    // The protagonist starts sworn to the Lamplit, the first of the factions; the Reedmen's
    // membership value is not that of a member.
    layout.m_variables = {Variable("SAMPLE_ROAD_OPEN", 1), Variable("SAMPLE_BELL_RUNG", 0), Variable("SAMPLE_VISITS", 3),
                          Variable("Join_Lamplit", 1), Variable("Join_Reedmen", 0),
                          // The game starts in chapter 2, so the first rest dreams the hall's dream (DRMTXT1).
                          Variable("CHAPTER", 2),
                          // The game's end plays the finale movie before the credits.
                          Variable("End_Movie_1", 3)};
    layout.m_familiars.m_aDefaults[0] = CResourceName("WISPLG");
    layout.m_familiars.m_aDefaults[8] = CResourceName("WISPCE");
    if (!WriteFileBytes(std::string(argv[1]) + "/VASTEL.GAM", WriteGameFile(layout))) return 1;
    // The sample area is shown and open to travel (bits 0 and 2); the hill beside it may be
    // revealed from it (bit 1); the wild road is only met on the way there.
    SWorldMapSketch map;
    SWorldMapAreaSketch sample{.m_name = "SAMPLE", .m_secondName = "SAMPLE", .m_nFlags = 0x5, .m_nX = 160, .m_nY = 220};
    SWorldMapAreaSketch hill{.m_name = "SMPLHILL", .m_nFlags = 0x2, .m_nX = 300, .m_nY = 120};
    SWorldMapAreaSketch wild{.m_name = "SMPLWILD", .m_nX = 230, .m_nY = 170};
    sample.m_nNameRef = sample.m_nTooltipRef = 2206;
    hill.m_nNameRef = hill.m_nTooltipRef = 2207;
    wild.m_nNameRef = wild.m_nTooltipRef = 2208;
    sample.m_groups[0].push_back({.m_nDestination = 1, .m_entrance = "Gate", .m_nTravelTime = 6,
                                  .m_encounters = {"SMPLWILD"}, .m_nProbability = 0});
    hill.m_groups[0].push_back({.m_nDestination = 0, .m_entrance = "Gate", .m_nTravelTime = 6,
                                .m_encounters = {"SMPLWILD"}, .m_nProbability = 0});
    map.m_areas = {sample, hill, wild};
    // The yard and the ford: out of the hall's west edge the yard is four hours' walk
    // (one unit); from the yard the road to the hill (two units, out of its west edge, so that the
    // yard's west road shows the hill) is waylaid once for certain at the ford (probability 150),
    // then half the time.
    map.m_background = "WMSAMPLE";
    map.m_icons = "WMSMICON";
    map.m_nMapFlags = 0x2;  // the icons keep their own colours
    SWorldMapAreaSketch yard{.m_name = "SMPLYARD", .m_secondName = "SMPLYARD", .m_nFlags = 0x5, .m_nX = 210, .m_nY = 330,
                             .m_nScreenValue = 2};
    SWorldMapAreaSketch ford{.m_name = "SMPLFORD", .m_nX = 340, .m_nY = 400, .m_nScreenValue = 1};
    yard.m_nNameRef = yard.m_nTooltipRef = 2316;
    ford.m_nNameRef = ford.m_nTooltipRef = 2317;
    map.m_areas[0].m_groups[3].push_back({.m_nDestination = 3, .m_entrance = "FromWest", .m_nTravelTime = 1, .m_nSecond = 0x8});
    yard.m_groups[0].push_back({.m_nDestination = 0, .m_entrance = "Entry1", .m_nTravelTime = 1, .m_nSecond = 0x1});
    yard.m_groups[3].push_back({.m_nDestination = 1, .m_entrance = "Gate", .m_nTravelTime = 2,
                                .m_encounters = {"SMPLFORD"}, .m_nProbability = 150});
    map.m_areas.push_back(yard);
    map.m_areas.push_back(ford);
    // The market town AR0200 east of the hall, a unit's walk each way and never waylaid; its first
    // visit plays the city movie.
    SWorldMapAreaSketch city{.m_name = SampleCity::kAreaName, .m_secondName = SampleCity::kAreaName, .m_nFlags = 0x5,
                             .m_nX = 470, .m_nY = 300};
    city.m_nNameRef = city.m_nTooltipRef = SampleCity::kNameStrref;
    map.m_areas[0].m_groups[1].push_back(
        {.m_nDestination = uint32_t(map.m_areas.size()), .m_entrance = SampleCity::kEntrance, .m_nTravelTime = 1});
    city.m_groups[3].push_back({.m_nDestination = 0, .m_entrance = "Entry1", .m_nTravelTime = 1});
    map.m_areas.push_back(city);
    if (!WriteFileBytes(std::string(argv[1]) + "/WORLDMAP.wmp", WriteWorldMap({map}))) return 1;
    return 0;
}
