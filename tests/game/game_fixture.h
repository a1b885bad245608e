#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>

#include "resources/catalog_fixture.h"
#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "game/vel_game.h"
#include "core/types/text_string_list.h"
#include "net/multiplayer_network.h"
#include "world/area/game_area.h"

namespace test {

// An installation of the test's files, the application object without its window, its game
// object and world screen. The object-id table starts empty.
class GameTest : public CatalogTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the catalog over the files installed so far and builds the application and game.
    void Start();
    CVelGame& Game() { return *m_app->GetGame(); }
    CMultiplayerNetwork& Network() { return m_app->GetNetwork(); }
    // A session with this machine's player in slot 0 (the host's slot when hosting) and a second
    // connected player in slot 1.
    void OpenSession(bool host, int32_t ownId = 1, int32_t otherId = 2);
    // A creature of average abilities in the object-id table, which owns it.
    CGameSprite* NewCreature();
    // An area the game owns, in a slot.
    CGameArea* NewArea(int slot, const char* name);
    // Area files of those names over the sample area's maps, each with the entrance "Gate" at
    // (200, 240) facing 4, for the game's area loading to find (before Start()).
    void InstallAreas(std::initializer_list<const char*> names);
    // Songs of one short stereo segment each, "music/<stem>.mus" (before Start()); their playlist
    // names are appended to names, in order. False when the segment cannot be encoded.
    bool InstallOneSegmentSongs(std::initializer_list<const char*> stems, CTextStringList& names);

    std::unique_ptr<CVastelHollin> m_app;
    int m_nOldEngineMode = 3;
};

// The built sample installation with the application, its game object, world screen and strings,
// in the engine mode given (the old one is restored afterwards). The object-id table starts empty.
class SampleGameTest : public SampleInstallationTest {
protected:
    explicit SampleGameTest(int engineMode = 3) : m_nEngineMode(engineMode) {}
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<CVastelHollin> m_app;
    int m_nEngineMode = 3;
    int m_nOldMode = 3;
};

}  // namespace test
