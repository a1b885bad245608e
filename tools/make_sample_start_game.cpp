// make_sample_start_game FOLDER: writes the sample installation's start game file VASTEL.GAM into
// FOLDER through the engine's game-file layout: a start clock, no party and no visible area, a
// few global variables and a familiar block.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "game/game_file_layout.h"
#include "resources/variable_hash.h"
#include "writers/game_file_writer.h"

namespace {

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
    // Eight in the morning of the first day, in game seconds.
    layout.m_header.m_nGameSeconds = 8 * 3600;
    layout.m_header.m_nPartyGold = 50;
    layout.m_variables = {Variable("SAMPLE_ROAD_OPEN", 1), Variable("SAMPLE_BELL_RUNG", 0), Variable("SAMPLE_VISITS", 3)};
    layout.m_familiars.m_aDefaults[0] = CResourceName("WISPLG");
    layout.m_familiars.m_aDefaults[8] = CResourceName("WISPCE");
    const std::vector<uint8_t> image = WriteGameFile(layout);
    const std::string path = std::string(argv[1]) + "/VASTEL.GAM";
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
    if (!out) {
        std::fprintf(stderr, "make_sample_start_game: can't write %s\n", path.c_str());
        return 1;
    }
    return 0;
}
