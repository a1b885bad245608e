// make_sample_scavenger_cells FOLDER STAMP: writes the reed scavenger's cells, its club's and its
// description 8100.ini into FOLDER, then touches STAMP.
#include <cstdio>
#include <fstream>
#include <string>

#include "writers/sample_scavenger_cells.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_sample_scavenger_cells FOLDER STAMP\n");
        return 2;
    }
    const std::string folder = argv[1];
    for (const auto& [name, bytes] : MakeSampleScavengerCells()) {
        std::ofstream out(folder + "/" + name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "make_sample_scavenger_cells: can't write %s into %s\n", name.c_str(), folder.c_str());
            return 1;
        }
    }
    std::ofstream stamp(argv[2], std::ios::trunc);
    return stamp ? 0 : 1;
}
