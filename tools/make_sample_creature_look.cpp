// make_sample_creature_look FOLDER: writes the look of the sample creature SMPLWALK into FOLDER:
// its description f100.ini, one generated cell animation per slot it names (SMWSTDB.bam ...), the
// gradient bitmaps of its colour ranges (pal32.bmp, pal32c.bmp) and its synthesised attack sound
// SMWSWNG.wav.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "writers/sample_creature_look.h"

namespace {

bool Put(const std::string& folder, const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream out(folder + "/" + name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sample_creature_look FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    const SSampleCreatureLook look = MakeSampleCreatureLook();
    bool ok = Put(folder, "f100.ini", std::vector<uint8_t>(look.m_description.begin(), look.m_description.end()));
    for (const auto& [name, bytes] : look.m_cells) ok = ok && Put(folder, name, bytes);
    for (const auto& [name, bytes] : look.m_gradients) ok = ok && Put(folder, name, bytes);
    ok = ok && Put(folder, std::string(SampleCreatureLook::kAttackSound) + ".wav", look.m_attackSound);
    if (!ok) {
        std::fprintf(stderr, "make_sample_creature_look: can't write into %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
