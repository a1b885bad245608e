// make_sample_party FOLDER: writes the sample campaign's preset party into FOLDER (the override
// folder): four characters SMPLPRT1..SMPLPRT4 that the preset-party table KXJPARTY names, each with
// its name, biography and portraits (the fourth's, SMPLASH, come from make_sample_pictures).
// The files carry no creature flag 0x800; party creation prepares them as new characters, which
// gives it to them, and the campaign's starting experience (START_XP, 89000): each preset stands
// at the level that experience gives its class in XPLEVEL, with the hit points, THAC0 and saving
// throws of that level in the sample's class tables, so its first level-up is the next level.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "writers/creature_writer.h"
#include "writers/sample_area.h"

namespace {

bool Put(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (out) return true;
    std::fprintf(stderr, "make_sample_party: can't write %s\n", path.c_str());
    return false;
}

constexpr uint32_t kStartExperience = 89000;
constexpr uint8_t kClassCleric = 3;

struct SPreset {
    const char* m_resRef;
    uint32_t m_name, m_biography;
    uint8_t m_class, m_gender, m_alignment;
    uint8_t m_level;
    int16_t m_hitPoints;
    int8_t m_thac0;
    // Death, wands, polymorph, breath, spell.
    uint8_t m_saves[5];
    const char* m_portrait;
    uint8_t m_colors[7];
};

// Names and biographies are the strings 3760-3767. 89000 makes a fighter and a cleric level 7, a
// thief and a mage level 8; their saves are SAVEWAR, SAVEPRS, SAVEROG and SAVEWIZ at that level,
// their hit points within the level's dice (constitution 14 adds nothing).
constexpr SPreset kPresets[] = {
    {"SMPLPRT1", 3760, 3764, 2, 2, 0x11, 7, 46, 14, {11, 13, 12, 14, 14}, "SMPLFRN", {210, 116, 128, 68, 118, 210, 164}},
    {"SMPLPRT2", 3761, 3765, 3, 1, 0x12, 7, 38, 16, {8, 12, 11, 14, 13}, "SMPLEMB", {200, 96, 144, 68, 112, 200, 116}},
    {"SMPLPRT3", 3762, 3766, 4, 2, 0x22, 8, 30, 17, {12, 13, 11, 15, 14}, "SMPLDWN", {208, 208, 96, 68, 118, 208, 164}},
    {"SMPLPRT4", 3763, 3767, 1, 1, 0x22, 8, 20, 18, {13, 10, 12, 14, 11}, "SMPLASH", {116, 96, 210, 68, 112, 116, 200}},
};

std::vector<uint8_t> PresetCreature(const SPreset& p) {
    SCreatureFile c;
    c.Name(p.m_name).HitPoints(p.m_hitPoints, p.m_hitPoints).Animation(SampleArea::kAnimationId).Level(p.m_level, 14);
    c.Abilities(14, 14, 14, 12, 12, 11);
    c.Identity(2, 1, 1, p.m_class, 0, p.m_gender, p.m_alignment);
    c.Portraits((std::string(p.m_portrait) + "M").c_str(), (std::string(p.m_portrait) + "L").c_str());
    c.m_header.SetScriptName(p.m_resRef);
    CCreatureBaseStats& stats = c.m_header.m_storedStats;
    stats.m_nItemSlotCount = 38;
    stats.m_nEffectVersion = 1;
    stats.m_nFacingTestValue = 4;
    stats.m_nNumberOfAttacks = 1;
    stats.m_nGold = 20;
    stats.m_nXP = kStartExperience;
    stats.m_nTHAC0 = p.m_thac0;
    uint8_t* saves[] = {&stats.m_nSaveVsDeath, &stats.m_nSaveVsWands, &stats.m_nSaveVsPolymorph, &stats.m_nSaveVsBreath,
                        &stats.m_nSaveVsSpell};
    for (int i = 0; i < 5; ++i) *saves[i] = p.m_saves[i];
    stats.m_soundSet[CCreatureBaseStats::kBiographyEntry] = p.m_biography;
    std::copy(std::begin(p.m_colors), std::end(p.m_colors), stats.m_colors);
    // The cleric comes with the sample's mending known and twice memorised, so a party has a
    // priest who heals on a rest.
    if (p.m_class == kClassCleric) c.KnownSpell("VMMEND", 0, 0).Memorization(0, 0, 2, {"VMMEND", "VMMEND"});
    return WriteCreatureFileImage(c);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sample_party FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    bool ok = true;
    for (const SPreset& p : kPresets) ok = ok && Put(folder + "/" + p.m_resRef + ".cre", PresetCreature(p));
    return ok ? 0 : 1;
}
