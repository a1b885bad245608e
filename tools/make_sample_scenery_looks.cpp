// make_sample_scenery_looks FOLDER: writes the looks of the sample's townsperson, thistlecat and
// brindlewing into FOLDER: their descriptions (4410.ini, c050.ini, d050.ini) and generated cells
// (TWNLMP.bam, AMTHG1.bam, AMTHG1E.bam, ABRDG1.bam).
#include <cstdio>
#include <fstream>
#include <string>

#include "writers/sample_scenery_looks.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sample_scenery_looks FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    for (const auto& [name, bytes] : MakeSampleSceneryLooks()) {
        std::ofstream out(folder + "/" + name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "make_sample_scenery_looks: can't write %s into %s\n", name.c_str(), folder.c_str());
            return 1;
        }
    }
    return 0;
}
