// make_sample_monster_cells FOLDER STAMP: writes the sample monsters' cells and descriptions (the
// bristle hound's and the mire colossus's) into FOLDER, then touches STAMP.
#include <cstdio>
#include <fstream>
#include <string>

#include "writers/sample_colossus_cells.h"
#include "writers/sample_monster_cells.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_sample_monster_cells FOLDER STAMP\n");
        return 2;
    }
    const std::string folder = argv[1];
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files = MakeSampleMonsterCells();
    for (auto& file : MakeSampleColossusCells()) files.push_back(std::move(file));
    for (const auto& [name, bytes] : files) {
        std::ofstream out(folder + "/" + name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "make_sample_monster_cells: can't write %s into %s\n", name.c_str(), folder.c_str());
            return 1;
        }
    }
    std::ofstream stamp(argv[2], std::ios::trunc);
    return stamp ? 0 : 1;
}
