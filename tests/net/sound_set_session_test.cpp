// A conversation's start line in a session between real ENet peers on 127.0.0.1: this process
// hosts with the application's own network object and its game, a network driver joins; the
// opener's start line goes out as the sound-set message whatever its attitude, with the listener's
// reference, the kind and the two flags, and is said here as well. A look-alike a script makes
// here reaches the other player as its new animation and the model's colours, and the arrival
// flash as the effect in the same area at the same point.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>

#include "core/process_runner.h"
#include "game/game_options.h"
#include "creature/game_sprite.h"
#include "game/game_fixture.h"
#include "messages/message_router.h"
#include "net/multiplayer_network.h"
#include "net/network_ui_fixture.h"
#include "support/test_paths.h"
#include "world/objects/scripted/game_scripted_object.h"
#include "writers/creature_writer.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace {

const std::string kSessionNetworkDriver = test::BinaryDir() + "/tests/net/network_driver";

std::string Hex(uint32_t value) {
    char text[9];
    for (int i = 0; i < 4; ++i) std::snprintf(text + 2 * i, 3, "%02x", unsigned((value >> (8 * i)) & 0xFF));
    return text;
}

// A message text as the driver writes it: its 16-bit length, then its bytes, in hexadecimal.
std::string TextHex(const std::string& text) {
    std::string hex = Hex(uint32_t(text.size())).substr(0, 4);
    for (unsigned char c : text) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02x", c);
        hex += digits;
    }
    return hex;
}

// The host takes the default port, so the suite holds the fixed-port lock.
class FixedPortSoundSetSession : public test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        ASSERT_TRUE(test::LoadNetworkUiFixture(L, test::SourceDir() + "/tests/net/network_ui_fixture.lua"));
        SCreatureFile called;
        called.HitPoints(5, 5).Animation(0x7F01);
        const std::vector<uint8_t> bytes = WriteCreatureFileImage(called);
        Install("override/SPCALLED.cre", std::string(bytes.begin(), bytes.end()));
        Start();
    }
    void TearDown() override {
        if (m_client) {
            m_client->Signal(SIGTERM);
            m_client->Wait(test::kWaitMs);
        }
        if (m_app) Network().CloseSession();
        GameTest::TearDown();
    }
    bool Host() { return test::HostOnDefaultPort(Network()); }
    // The host's frames until the driver's output shows the text, as long as the other session
    // tests wait for a driver.
    bool FramesUntil(const std::string& text) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(test::kWaitMs);
        while (std::chrono::steady_clock::now() < until) {
            Network().Update();
            Network().ConnectPendingPlayers();
            // Reads what the driver wrote meanwhile, waiting up to 2 ms.
            if (m_client->WaitForOutput(text, 2)) return true;
        }
        return false;
    }

    template <typename Condition>
    bool HostFramesUntil(Condition done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(test::kWaitMs);
        while (std::chrono::steady_clock::now() < until) {
            Network().Update();
            Network().ConnectPendingPlayers();
            if (done()) return true;
            m_client->WaitForOutput("\n@ never", 2);
        }
        return false;
    }

    std::unique_ptr<test::ChildProcess> m_client;
};

TEST_F(FixedPortSoundSetSession, TheStartLineTravelsToTheOtherPlayerWithItsFlagsWhateverTheAttitude) {
    ASSERT_TRUE(Host());
    m_client = std::make_unique<test::ChildProcess>();
    ASSERT_TRUE(m_client->Start(kSessionNetworkDriver, {"join", "127.0.0.1", "Wren"}, m_install.path(), {}));
    ASSERT_TRUE(FramesUntil("@ CREATE 0 2")) << m_client->Output();
    ASSERT_TRUE(FramesUntil("@ SLOTS 1:Host* 2:Wren+")) << m_client->Output();
    // And seated and connected here, or a message to every player reaches nobody.
    ASSERT_TRUE(HostFramesUntil([this] { return Network().m_playerIds[1] == 2 && Network().m_playerConnected[1] != 0; }));

    CGameArea* area = NewArea(0, "SOUNDS");
    CGameSprite* opener = NewCreature();
    CGameSprite* listener = NewCreature();
    for (CGameSprite* c : {opener, listener}) {
        c->AddToArea(area, CPosition{600, 400}, 0, 0);
        c->m_ownerPlayerId = Network().m_nOwnPlayerId;
        c->m_ownerObjectId = c->m_id;
    }
    opener->m_nAttitude = -300;
    listener->m_talkCount = 0;
    opener->PlayDialogueStartSound(*listener);
    m_app->GetMessageRouter().ProcessMessages();
    // Run here: the listener asked for its start line (kind 1).
    EXPECT_EQ(listener->m_nLastSoundSetLine, 1);
    EXPECT_EQ(opener->m_nLastSoundSetLine, -1);
    // There: the listener's reference (this player, its id), kind 1, show text 0, speech time 1.
    const std::string expected =
        "@ MESSAGE 0 1 C32 hex" + Hex(uint32_t(Network().m_nOwnPlayerId)) + Hex(uint32_t(listener->m_id)) + "010001\n";
    EXPECT_TRUE(FramesUntil(expected)) << expected << m_client->Output();

    // The host's difficulty reaches the other player as its variable each time it is set, and
    // as the notice of a changed difficulty once.
    Game().m_aPartyIds[0] = listener->m_id;
    ASSERT_EQ(luaL_dostring(L, "function t(key) return 'label ' .. key end"), LUA_OK);
    Game().GetOptions().SetDifficulty(5, 1);
    Game().GetOptions().SetDifficulty(5, 1);
    m_app->GetMessageRouter().ProcessMessages();
    const std::string variable = TextHex("GameDifficulty") + TextHex("GLOBAL") + "0500000000\n";
    const std::string label = TextHex("label DIFFICULTY_LABEL_HARD_MIXED") + "d7d7be00d7d7be00";
    const auto count = [this](const std::string& text) {
        const std::string out = m_client->Output();
        size_t n = 0;
        for (size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + 1)) ++n;
        return n;
    };
    // The channel keeps the order: once the second variable is there, every notice sent is too.
    EXPECT_TRUE(HostFramesUntil([&] { return count(variable) == 2; })) << m_client->Output();
    EXPECT_EQ(count(label), 1u) << m_client->Output();

    // Story mode turned on by the host's options screen: the flags (bit 1) and its notice.
    Game().GetOptions().ChangeOption(65, 1, 8);
    m_app->GetMessageRouter().ProcessMessages();
    EXPECT_TRUE(FramesUntil("@ MESSAGE 0 1 M78 hex02\n")) << m_client->Output();
    EXPECT_TRUE(FramesUntil(TextHex("label DIFFICULTY_LABEL_STORYMODE_MIXED") + "d7d7be00")) << m_client->Output();
}

TEST_F(FixedPortSoundSetSession, ALookAlikeAndItsFlashReachTheOtherPlayer) {
    ASSERT_TRUE(Host());
    m_client = std::make_unique<test::ChildProcess>();
    ASSERT_TRUE(m_client->Start(kSessionNetworkDriver, {"join", "127.0.0.1", "Wren"}, m_install.path(), {}));
    ASSERT_TRUE(FramesUntil("@ SLOTS 1:Host* 2:Wren+")) << m_client->Output();
    ASSERT_TRUE(HostFramesUntil([this] { return Network().m_playerIds[1] == 2 && Network().m_playerConnected[1] != 0; }));

    CGameArea* area = NewArea(0, "SMPLHALL");
    CGameSprite* caller = NewCreature();
    CGameSprite* model = NewCreature();
    caller->AddToArea(area, CPosition{600, 400}, 0, 0);
    model->AddToArea(area, CPosition{640, 420}, 0, 0);
    const uint8_t colors[CGameSprite::kColorCount] = {41, 42, 43, 44, 45, 46, 47};
    std::copy(std::begin(colors), std::end(colors), model->m_colors);
    model->m_storedStats.m_nAnimationId = 0x7F3E;

    CObjectSpecifier who;
    who.m_instanceID = model->m_id;
    CScriptAction alike(CGameScriptedObject::kActionSpawnLookAlike, who, 0, 0, 0);
    alike.m_text1 = CTextString("SPCALLED");
    caller->SetCurrentAction(alike);
    ASSERT_EQ(caller->ExecuteAction(), -1);
    CScriptAction flash(CGameScriptedObject::kActionSpawnCreatureWithFlash, CObjectSpecifier(), 0, 0, 0);
    flash.m_text1 = CTextString("SPCALLED");
    flash.m_point = CPosition{700, 480};
    caller->SetCurrentAction(flash);
    ASSERT_EQ(caller->ExecuteAction(), -1);
    m_app->GetMessageRouter().ProcessMessages();

    // Both to the look-alike, as this player's object: the model's animation id, then its seven
    // colours and the apply flag.
    const std::string own = Hex(uint32_t(Network().m_nOwnPlayerId));
    const std::string animation = "@ MESSAGE 0 1 C3 hex" + own;
    EXPECT_TRUE(FramesUntil(animation)) << m_client->Output();
    const std::string out = m_client->Output();
    const size_t at = out.find(animation);
    ASSERT_NE(at, std::string::npos) << out;
    const std::string newId = out.substr(at + animation.size(), 8);
    EXPECT_EQ(out.substr(at + animation.size() + 8, 5), "3e7f\n") << out;
    EXPECT_TRUE(FramesUntil("@ MESSAGE 0 1 C9 hex" + own + newId + "292a2b2c2d2e2f01\n")) << m_client->Output();

    // The flash: the caller's reference, "SPDIMNDR" and the area's name as short texts, the point
    // twice and options 0.
    const std::string texts = "08" + std::string("5350") + "44494d4e4452" + "08" + "534d504c48414c4c";
    const std::string points = Hex(700) + Hex(480) + Hex(700) + Hex(480) + "0000";
    EXPECT_TRUE(FramesUntil("@ MESSAGE 0 1 C86 hex" + own + Hex(uint32_t(caller->m_id)) + texts + points + "\n"))
        << m_client->Output();
}

}  // namespace
