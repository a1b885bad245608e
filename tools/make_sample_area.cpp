// make_sample_area FOLDER: writes the sample installation's area into FOLDER: the tile set
// SAMPLE.tis of generated 64 x 64 tiles, the tile map SAMPLE.wed (20 x 16 tiles, a walled hall with
// two doors, a pond whose water is animated on overlay 1, line and polygon walls), the light,
// height and search maps SAMPLELM.bmp, SAMPLEHT.bmp and SAMPLESR.bmp, and the area file SAMPLE.are
// with its entrances, songs, variables, explored cells, one actor, the two doors and two regions;
// and the yard south of it, SMPLYARD.are with the tile set, tile map and maps of the stem SMYARD,
// the ford SMPLFORD.are and the market town AR0200.are over them.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "writers/sample_area.h"
#include "writers/sample_city.h"
#include "writers/sample_yard.h"

namespace {

bool Put(const std::string& folder, const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream out(folder + "/" + name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sample_area FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    const SSampleArea area = MakeSampleArea();
    const bool ok = !area.m_area.empty() && Put(folder, "SAMPLE.tis", area.m_tileSet) &&
                    Put(folder, "SAMPLE.wed", area.m_tileMap) && Put(folder, "SAMPLELM.bmp", area.m_lightMap) &&
                    Put(folder, "SAMPLEHT.bmp", area.m_heightMap) && Put(folder, "SAMPLESR.bmp", area.m_searchMap) &&
                    Put(folder, "SAMPLE.are", area.m_area) && Put(folder, "SMTORCH.bam", SampleArea::TorchCells()) &&
                    Put(folder, "SMWATER.bam", SampleArea::WaterCells()) &&
                    Put(folder, "SMPLHARE.cre", WriteCreatureFileImage(SampleArea::Hare())) &&
                    Put(folder, "SMPLWISP.cre", WriteCreatureFileImage(SampleArea::Wisp())) &&
                    Put(folder, "SMPLECHO.cre", WriteCreatureFileImage(SampleArea::KeeperEcho())) &&
                    Put(folder, "DIALOGMO.cre", WriteCreatureFileImage(SampleArea::StandIn()));
    const SSampleYard yard = MakeSampleYard();
    const bool yardOk = !yard.m_area.empty() && Put(folder, "SMYARD.tis", yard.m_tileSet) &&
                        Put(folder, "SMYARD.wed", yard.m_tileMap) && Put(folder, "SMYARDLM.bmp", yard.m_lightMap) &&
                        Put(folder, "SMYARDHT.bmp", yard.m_heightMap) && Put(folder, "SMYARDSR.bmp", yard.m_searchMap) &&
                        Put(folder, "SMPLYARD.are", yard.m_area) && Put(folder, "SMPLFORD.are", MakeSampleFord()) &&
                        Put(folder, "AR0200.are", MakeSampleCity());
    if (!ok || !yardOk) {
        std::fprintf(stderr, "make_sample_area: can't write into %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
