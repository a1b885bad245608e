#pragma once

#include <string>
#include <vector>

#include "game/game_fixture.h"
#include "messages/message_router.h"
#include "screens/world/screen_world.h"

struct lua_State;

namespace test {

// The world screen over a real game with a real script state that has loaded the UI fixture
// (world_ui.lua), and the menus the screen pushes. A game is in progress at 40 frames a second.
class WorldTest : public GameTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Installs the test's files, before the catalog starts over them.
    virtual void InstallFiles() {}

    CScreenWorld& World() { return *m_app->GetEngineWorld(); }
    // Installs override/<name>.bmp, a 64 x 64 search map of open ground, for an area's search map.
    void InstallOpenSearchMap(const std::string& name);
    // A loaded 2,000 x 1,500 area in the slot, its view at (0, 0, 1024, 768).
    CGameArea* LoadedArea(int slot, const char* name);
    // A party member at the portrait place, standing in the area (none: outside every area).
    CGameSprite* Member(int place, CGameArea* area, CPosition point = {500, 500});
    // One frame: the frame counter advances and the world updates.
    void Frame(bool active = true);
    void Frames(int count, bool active = true);
    void Run(const std::string& text);
    std::string Eval(const std::string& expression);
    // The recorded script calls since the last Calls, joined by commas.
    std::string Calls();
    // The world screen's script class as the package registers it, this screen in `worldScreen`.
    void BindWorldScreenScript();
    // The messages of the class waiting in the router, oldest first.
    template <class T>
    std::vector<const T*> Queued() {
        CMessageRouter& router = m_app->GetMessageRouter();
        std::vector<const T*> found;
        for (int i = 0; i < router.GetQueuedCount(); ++i)
            if (const auto* m = dynamic_cast<const T*>(router.GetQueued(i))) found.push_back(m);
        return found;
    }
    // The stacked menus' names, bottom first, joined by commas.
    static std::string Stack();
    // The application's mixer opened (12 voices, channels 0..21) with every channel at full volume,
    // as the sample's channel table would set them; false when no device opened.
    bool OpenFullVolumeMixer();

    lua_State* L = nullptr;
    unsigned m_nOldFrameRate = 0;
};

}  // namespace test
