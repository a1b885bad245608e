// make_sample_characters FOLDER: writes the sample installation's characters from outside a new
// game into FOLDER: the exported character SMPLIDRS (characters/, version "V2.0", with its
// biography) and SMPLBRIS of the old version "V1.0", a previous game's save (previous/Vastel.gam:
// two party members, one marked companion outside the party and three variables, of which
// override/VARIMPRT.2da names two) and two custom portraits for the user's portraits folder
// (custom-portraits/: one of a fitting size, one 1025 pixels wide).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/party/character_file.h"
#include "game/saves/game_file_layout.h"
#include "resources/names/variable_hash.h"
#include "writers/creature_writer.h"
#include "writers/game_file_writer.h"
#include "writers/image_writers.h"

namespace {

bool WriteFileBytes(const std::filesystem::path& path, const std::vector<uint8_t>& image) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
    if (out) return true;
    std::fprintf(stderr, "make_sample_characters: can't write %s\n", path.c_str());
    return false;
}

std::vector<uint8_t> Creature(int16_t hitPoints, uint8_t classId, uint8_t gender, const char* portrait,
                              uint32_t flags = 0, const char* scriptName = nullptr) {
    SCreatureFile creature;
    // A player's character: no name reference, the record's own name is shown.
    creature.Abilities(15, 13, 14, 10, 12, 11)
        .Name(uint32_t(-1))
        .HitPoints(hitPoints, hitPoints)
        .Identity(2, 1, 1, classId, 0, gender, 0x22)
        .Level(3, 14)
        .Portraits((std::string(portrait) + "M").c_str(), (std::string(portrait) + "L").c_str());
    creature.m_header.m_storedStats.m_nFlags = flags;
    // The name is the character file's or the party record's own text.
    creature.m_header.m_storedStats.m_nNameStrRef = uint32_t(-1);
    if (scriptName != nullptr) creature.m_header.SetScriptName(scriptName);
    return WriteCreatureFileImage(creature);
}

// A portrait of soft bands, so that the picture is plainly ours.
std::vector<uint8_t> Portrait(uint32_t width, uint32_t height) {
    CBitmapSource b;
    b.m_nBits = 24;
    b.m_nWidth = width, b.m_nHeight = height;
    const uint32_t stride = (width * 3 + 3) & ~3u;
    b.m_pixels.assign(size_t(stride) * height, 0);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            uint8_t* p = &b.m_pixels[size_t(y) * stride + size_t(x) * 3];
            p[0] = uint8_t(80 + (y * 120) / height);
            p[1] = uint8_t(60 + ((x + y) % 64));
            p[2] = uint8_t(140 - (y * 60) / height);
        }
    return WriteBitmap(b);
}

gamefile::SCharacter Member(const char* name, const char* resRef, std::vector<uint8_t> creature, bool party) {
    gamefile::SCharacter c;
    gamefile::SCharacterRecord& r = c.m_record;
    r.SetName(name);
    r.SetCreatureResRef(resRef);
    r.m_wPortraitSlot = party ? 0 : gamefile::kNoPortraitSlot;
    for (uint16_t& s : r.m_aQuickWeaponSlots) s = 0xFFFF;
    for (uint16_t& s : r.m_aQuickWeaponAbilities) s = 0xFFFF;
    for (uint16_t& s : r.m_aQuickItemSlots) s = 0xFFFF;
    for (uint16_t& s : r.m_aQuickItemAbilities) s = 0xFFFF;
    c.m_creatureData = std::move(creature);
    return c;
}

CVariableRecord Variable(const char* name, int32_t value) {
    CVariableRecord record;
    record.SetName(name);
    record.m_nValue = value;
    return record;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sample_characters FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];

    CCharacterFile idris;
    idris.SetName("Idris Fenwood");
    for (int16_t& s : idris.m_aWeaponSlots) s = -1;
    for (int16_t& s : idris.m_aWeaponAbilities) s = -1;
    for (int16_t& s : idris.m_aItemSlots) s = -1;
    for (int16_t& s : idris.m_aItemAbilities) s = -1;
    const std::string biography =
        "Idris kept the ferry at the ford until the river rose. She walked to Ashcrest with a pole, a "
        "lantern and a debt she means to pay.";
    bool ok = WriteFileBytes(folder / "characters/SMPLIDRS.chr", idris.Write(Creature(18, 2, 2, "SMPLFRN"))) &&
              WriteFileBytes(folder / "characters/SMPLIDRS.bio", std::vector<uint8_t>(biography.begin(), biography.end()));

    // A character file of the old version, whose import starts her levels again.
    CCharacterFile brisa;
    std::copy_n("V1.0", 4, brisa.m_version);
    brisa.SetName("Brisa Thornwell");
    for (int16_t& s : brisa.m_aWeaponSlots) s = -1;
    for (int16_t& s : brisa.m_aWeaponAbilities) s = -1;
    for (int16_t& s : brisa.m_aItemSlots) s = -1;
    for (int16_t& s : brisa.m_aItemAbilities) s = -1;
    ok = ok && WriteFileBytes(folder / "characters/SMPLBRIS.chr", brisa.Write(Creature(16, 2, 2, "SMPLFRN")));

    gamefile::CGameFileLayout previous;
    std::copy_n("V1.1", 4, previous.m_header.m_version);
    previous.m_header.m_nPartyGold = 240;
    previous.m_header.m_nReputation = 120;
    previous.m_bHasFamiliars = false;
    previous.m_party.push_back(Member("Maren Ashby", "*SMPLMAR", Creature(22, 2, 1, "SMPLDWN"), true));
    previous.m_party.push_back(Member("Corvin Hale", "*SMPLCOR", Creature(14, 1, 1, "SMPLEMB"), true));
    previous.m_party[1].m_record.m_wPortraitSlot = 1;
    previous.m_nonParty.push_back(Member("Old Brannoc", "*SMPLBRN", Creature(30, 2, 1, "SMPLEMB", 0x8000, "BRANNOC"), false));
    previous.m_variables = {Variable("HELPED_FERRYMAN", 1), Variable("LEDGER_DEBT", 40), Variable("SAW_COMET", 1)};
    ok = ok && WriteFileBytes(folder / "previous/Vastel.gam", WriteGameFile(previous));

    ok = ok && WriteFileBytes(folder / "custom-portraits/SMPLCUSL.bmp", Portrait(60, 90)) &&
         WriteFileBytes(folder / "custom-portraits/SMPLWIDL.bmp", Portrait(1025, 8));
    return ok ? 0 : 1;
}
