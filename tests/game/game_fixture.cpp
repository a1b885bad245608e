/*
 * Builds and takes down the game that the tests run in. GameTest splits this in two: SetUp only
 * prepares, and Start() creates the application after the test has installed its files, so helpers
 * that reach the game or network need Start() first. SampleGameTest does it all in SetUp. Both
 * save the global engine mode and empty the shared object-id table at either end, so that no test
 * sees another's state.
 */
#include "game/game_fixture.h"

#include <string>
#include <vector>

#include "game/object_id_table.h"
#include "core/app/engine_mode.h"
#include "resources/catalog/resource_catalog.h"
#include "screens/world/screen_world.h"
#include "writers/acm_encoder.h"
#include "writers/area_writer.h"
#include "writers/sample_area.h"

namespace test {

void GameTest::SetUp() {
    CatalogTest::SetUp();
    m_nOldEngineMode = g_nEngineMode;
    GetObjectIdTable().Empty();
}

// The application goes first and the base fixture last, in reverse of the setup. Resetting an
// application that was never started does nothing.
void GameTest::TearDown() {
    m_app.reset();
    GetObjectIdTable().Empty();
    g_nEngineMode = m_nOldEngineMode;
    CatalogTest::TearDown();
}

void GameTest::Start() {
    dimmInit();
    // A writable array, because argv holds pointers to non-const char.
    char name[] = "velmora";
    char* argv[] = {name, nullptr};
    m_app = std::make_unique<CVastelHollin>(1, argv);
    m_app->m_pEngineWorld = std::make_unique<CScreenWorld>();
    m_app->m_pGame = std::make_unique<CVelGame>();
}

void GameTest::OpenSession(bool host, int32_t ownId, int32_t otherId) {
    CMultiplayerNetwork& n = Network();
    n.m_bSessionActive = 1;
    n.m_bHosting = host ? 1 : 0;
    n.m_nOwnPlayerId = ownId;
    // Slot 0 is the host's in both cases. With the default ids, hosting gives {1, 2}; as a client
    // the slots hold {2, 1} and this machine sits in slot 1.
    n.m_playerIds[0] = host ? ownId : otherId;
    n.m_playerIds[1] = host ? otherId : ownId;
    n.m_playerConnected[0] = n.m_playerConnected[1] = 1;
    n.m_nHostSlot = 0;
}

void SampleGameTest::SetUp() {
    SampleInstallationTest::SetUp();
    m_nOldMode = g_nEngineMode;
    // Set before the application is built, so its constructor already runs in the wanted mode.
    g_nEngineMode = m_nEngineMode;
    GetObjectIdTable().Empty();
    char name[] = "velmora";
    char* argv[] = {name, nullptr};
    m_app = std::make_unique<CVastelHollin>(1, argv);
    m_app->m_pEngineWorld = std::make_unique<CScreenWorld>();
    m_app->m_pGame = std::make_unique<CVelGame>();
    m_app->LoadStrings();
}

void SampleGameTest::TearDown() {
    m_app.reset();
    GetObjectIdTable().Empty();
    g_nEngineMode = m_nOldMode;
    SampleInstallationTest::TearDown();
}

CGameSprite* GameTest::NewCreature() {
    auto* creature = new CGameSprite();
    // Average abilities: a score of 0 kills at the first refresh.
    CCreatureBaseStats& s = creature->m_storedStats;
    s.m_nSTR = s.m_nDEX = s.m_nCON = s.m_nINT = s.m_nWIS = s.m_nCHR = 10;
    int32_t id = -1;
    // A failed add is reported but doesn't stop the test; the creature is returned either way.
    EXPECT_EQ(GetObjectIdTable().Add(id, creature), CObjectIdTable::kDone);
    return creature;
}

CGameArea* GameTest::NewArea(int slot, const char* name) {
    auto* area = new CGameArea();
    area->m_resName = CResourceName(name);
    // The slot may hold an earlier area, which is freed here; pointers to it end with this call.
    // The slot isn't range-checked.
    delete Game().m_apAreas[slot];
    Game().m_apAreas[slot] = area;
    return area;
}

void GameTest::InstallAreas(std::initializer_list<const char*> names) {
    const auto text = [](const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); };
    const SSampleArea sample = MakeSampleArea();
    Install("override/SAMPLE.tis", text(sample.m_tileSet));
    Install("override/SAMPLE.wed", text(sample.m_tileMap));
    Install("override/SAMPLELM.bmp", text(sample.m_lightMap));
    Install("override/SAMPLEHT.bmp", text(sample.m_heightMap));
    Install("override/SAMPLESR.bmp", text(sample.m_searchMap));
    for (const char* name : names) {
        // Every area names the same SAMPLE maps, so the map files above are installed once.
        CAreaBuilder b("SAMPLE");
        b.AddEntrance("Gate", 200, 240, 4);
        Install(std::string("override/") + name + ".are", text(b.Write()));
    }
}

bool GameTest::InstallOneSegmentSongs(std::initializer_list<const char*> stems, CTextStringList& names) {
    SAcmEncodeOptions options;
    options.channels = 2;
    options.rate = 44100;
    options.rows = 2048;
    std::vector<uint8_t> segment;
    // Leaves before a file is installed or a name added.
    if (!AcmEncode(std::vector<int16_t>(8192, 100), options, segment)) return false;
    for (const char* stem : stems) {
        const std::string song(stem);
        // For the stem "abc" the list holds "abc", the count 1 and "one", and its segment is
        // music/abc/abcone.acm.
        Install("music/" + song + ".mus", song + "\n1\none\n");
        Install("music/" + song + "/" + song + "one.acm", std::string(segment.begin(), segment.end()));
        names.AddTailText((song + ".mus").c_str());
    }
    return true;
}

}  // namespace test
