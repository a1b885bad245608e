// The world of two machines between real ENet peers on 127.0.0.1: this process hosts with its
// game, world screen and message router; a network driver with a world (--world) joins as Wren
// and reports its hall's creatures, notes and screen. One run, stage by stage: what the host's
// scripts bring into the hall is built there too and takes its looks from the host's later
// messages; a copy announced by Wren is built here from the stand-in when its resource is missing,
// once, and cut or crafted announcements are refused; Wren's own member is built here; the host's
// leaving flag and overlay reach Wren's copies; Wren's map note comes back with the host's
// reference; Wren's purchase through the buy button counts the host's stock down; a creature
// linked to Wren's member passes to Wren; the host's chapter and world map open there; Wren's
// journey and region travel go through the host; and a load from the host's death screen ends
// with the host's closing notice, after which Wren holds no object of the old game. The host takes
// the default port, so the suite holds the fixed-port lock.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/process_runner.h"
#include "creature/game_sprite.h"
#include "game/game_fixture.h"
#include "game/object_id_table.h"
#include "game/remote_id_map.h"
#include "messages/message_router.h"
#include "messages/session/multiplayer_messages.h"
#include "net/multiplayer_network.h"
#include "net/network_ui_fixture.h"
#include "screens/front_end/screen_chapter.h"
#include "screens/front_end/screen_load.h"
#include "world/area_file/area_note_list.h"
#include "screens/world/screen_world.h"
#include "screens/world/screen_world_map.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"
#include "support/tool_run.h"
#include "world/objects/game_scripted_object.h"
#include "resources/text/string_overrides.h"
#include "resources/text/string_table.h"
#include "rules/creature_stats.h"
#include "rules/shop.h"
#include "rules/store_file.h"
#include "writers/area_writer.h"
#include "writers/creature_writer.h"
#include "writers/image_writers.h"
#include "writers/item_writer.h"
#include "world/objects/vef_object.h"

namespace world_session_test {

const std::string kWorldDriver = test::BinaryDir() + "/tests/net/network_driver";

void PutU32(std::vector<uint8_t>& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(value >> (8 * i)));
}

void PutShort(std::vector<uint8_t>& out, const std::string& text) {
    out.push_back(uint8_t(text.size()));
    out.insert(out.end(), text.begin(), text.end());
}

// Wren's announcement of a creature of the resource at (320, 240) in the hall, allegiance 40,
// under its pair (2, remote id); the last cut bytes left off.
std::vector<uint8_t> Announcement(const std::string& name, uint32_t remoteId, size_t cut = 0) {
    std::vector<uint8_t> fields;
    PutShort(fields, name);
    PutShort(fields, "HALL");
    PutU32(fields, 320);
    PutU32(fields, 240);
    fields.push_back(40);
    std::vector<uint8_t> bytes;
    PutU32(bytes, 2);
    PutU32(bytes, remoteId);
    bytes.push_back(0x31);
    PutU32(bytes, uint32_t(fields.size()));
    bytes.insert(bytes.end(), fields.begin(), fields.end());
    bytes.resize(bytes.size() - cut);
    return bytes;
}

class FixedPortWorldSession : public test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        ASSERT_TRUE(test::LoadNetworkUiFixture(L, test::SourceDir() + "/tests/net/network_ui_fixture.lua"));
        SCreatureFile called;
        called.HitPoints(5, 5).Animation(0x7F01);
        const std::vector<uint8_t> bytes = WriteCreatureFileImage(called);
        Install("override/SPCALLED.cre", std::string(bytes.begin(), bytes.end()));
        SCreatureFile hurt;
        hurt.HitPoints(2, 9).Animation(0x7F01);
        const std::vector<uint8_t> hurtBytes = WriteCreatureFileImage(hurt);
        Install("override/NETHURT.cre", std::string(hurtBytes.begin(), hurtBytes.end()));
        SCreatureFile standIn;
        standIn.HitPoints(3, 3).Animation(0x7F02);
        const std::vector<uint8_t> standInBytes = WriteCreatureFileImage(standIn);
        Install("override/DIALOGMO.cre", std::string(standInBytes.begin(), standInBytes.end()));
        const std::vector<uint8_t> gem = WriteItemFile(SItemFile{});
        Install("override/GEMA.itm", std::string(gem.begin(), gem.end()));
        CStoreFileContents shop = MakeStore(0, 100, 50, 10, 20, 0x3);
        CStoreStockEntry gems;
        gems.m_name = CResourceName("GEMA");
        gems.m_nCount = 3;
        gems.m_nUsage[0] = 1;
        gems.m_dwFlags = 1;
        shop.m_stock = {gems};
        const std::vector<uint8_t> store = WriteStoreFile(shop);
        Install("override/SHOPA.sto", std::string(store.begin(), store.end()));
        // An overlay's picture: one sequence of one 4 x 4 frame.
        CCellAnimationSource glow;
        glow.m_palette.assign(256 * 4, 0xFF);
        CCellFrameSource frame;
        frame.m_nWidth = frame.m_nHeight = 4;
        frame.m_pixels.assign(16, 3);
        glow.m_frames = {frame};
        glow.m_cycles = {{0}};
        const std::vector<uint8_t> glowBytes = WriteCellAnimation(glow);
        Install("override/NETGLOW.bam", std::string(glowBytes.begin(), glowBytes.end()));
        // A chapter text of one paragraph for everybody.
        Install("override/CHPTXT1.2da", "2DA V1.0\n7\n         0        1        2\n"
                                        "SWITCH   DEFAULT  DEFAULT  DEFAULT\nDEFAULT  100      101      102\n");
        // The sample's slot groups: where a bought ware may go.
        std::ifstream slots(test::SourceDir() + "/sample/override/ITMSLOTS.2da", std::ios::binary);
        Install("override/ITMSLOTS.2da", std::string(std::istreambuf_iterator<char>(slots), {}));
        InstallAreas({"SMPLGLAD"});
        // The ford: its gate, and a travel region there into the glade.
        CAreaBuilder ford("SAMPLE");
        ford.AddEntrance("Gate", 200, 240, 4);
        ford.AddRegion("ToGlade", 2, {{150, 200}, {250, 200}, {250, 280}, {150, 280}}, "SMPLGLAD", "Gate");
        const std::vector<uint8_t> fordBytes = ford.Write();
        Install("override/SMPLFORD.are", std::string(fordBytes.begin(), fordBytes.end()));
        Start();
        m_app->GetStringTable().GetOverrides().Load();
        NewArea(0, "HALL");
        Game().m_bGameInProgress = 1;
        ASSERT_TRUE(test::HostOnDefaultPort(Network()));
    }
    void TearDown() override {
        if (m_wren) {
            m_wren->Signal(SIGTERM);
            m_wren->Wait(test::kWaitMs);
        }
        if (m_app) {
            m_app->GetMessageRouter().DeleteQueuedMessages();
            Network().CloseSession();
        }
        GameTest::TearDown();
    }
    bool JoinWren() {
        m_commands = m_install.path() + "/wren.cmd";
        std::ofstream(m_commands).flush();
        m_wren = std::make_unique<test::ChildProcess>();
        if (!m_wren->Start(kWorldDriver, {"join", "127.0.0.1", "Wren", "--world", "--commands", m_commands},
                           m_install.path(), {}))
            return false;
        if (!Sees("@ WORLD 1") || !Until([this] { return Network().m_playerConnected[1] != 0; })) return false;
        // Listed here, or nothing Wren sends gets past the set-up exchange.
        Game().m_multiplayerSettings.m_playerList[0] = Network().m_nOwnPlayerId;
        Game().m_multiplayerSettings.m_playerList[1] = Network().m_playerIds[1];
        return true;
    }
    void Tell(const std::string& line) { std::ofstream(m_commands, std::ios::app) << line << "\n"; }
    template <typename Condition>
    bool Until(Condition done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(test::kWaitMs);
        while (std::chrono::steady_clock::now() < until) {
            Frame();
            if (done()) return true;
            m_wren->WaitForOutput("\n@ never", 2);
        }
        return false;
    }
    bool Sees(const std::string& text) {
        return Until([&] { return m_wren->Output().find(text) != std::string::npos; });
    }
    void Frame() {
        Network().Update();
        Network().ConnectPendingPlayers();
        m_app->GetMessageRouter().ProcessMessages();
    }
    // Wren's last report of its hall.
    std::string WrenHall() {
        const std::string out = m_wren->Output();
        const size_t at = out.rfind("@ HALL");
        return at == std::string::npos ? "" : out.substr(at, out.find('\n', at) - at);
    }
    // The first of the host's creatures in the hall made from the resource, other than the one
    // given.
    CGameSprite* HostCreature(const char* resource, const CGameSprite* other = nullptr) {
        for (CGameSprite* c : AllCreatures())
            if (c != other && c->m_resRef == CResourceName(resource)) return c;
        return nullptr;
    }
    std::vector<CGameSprite*> AllCreatures() {
        std::vector<CGameSprite*> found;
        CGameArea* hall = Game().m_apAreas[0];
        for (int layer = 0; layer < CGameArea::kLayers; ++layer)
            for (CPointerList* list : {&hall->m_lLayer[layer], &hall->m_lPendingAdd[layer]})
                for (CPointerList::Position p = list->GetHeadPosition(); p != nullptr;)
                    if (CGameSprite* c = FindCreatureById(EntryToId(list->GetNext(p)))) found.push_back(c);
        return found;
    }

    std::string m_commands;
    std::unique_ptr<test::ChildProcess> m_wren;
};

TEST_F(FixedPortWorldSession, TheOtherMachineFollowsTheHostsHallStoresScreensAndJourneys) {
    ASSERT_TRUE(JoinWren()) << m_wren->Output();
    CGameArea* hall = Game().m_apAreas[0];
    CGameSprite* caller = NewCreature();
    CGameSprite* model = NewCreature();
    caller->AddToArea(hall, CPosition{600, 400}, 0, 0);
    model->AddToArea(hall, CPosition{640, 420}, 0, 0);
    const uint8_t colors[CGameSprite::kColorCount] = {41, 42, 43, 44, 45, 46, 47};
    std::copy(std::begin(colors), std::end(colors), model->m_colors);
    model->m_storedStats.m_nAnimationId = 0x7F3E;

    // A creature the host's script calls with the flash: built there from its resource at the
    // host's cell, under the host's pair.
    CScriptAction flash(CGameScriptedObject::kActionSpawnCreatureWithFlash, CObjectSpecifier(), 0, 0, 0);
    flash.m_text1 = CTextString("SPCALLED");
    flash.m_point = CPosition{700, 480};
    caller->SetCurrentAction(flash);
    ASSERT_EQ(caller->ExecuteAction(), -1);
    m_app->GetMessageRouter().ProcessMessages();
    CGameSprite* called = HostCreature("SPCALLED");
    ASSERT_NE(called, nullptr);
    const std::string own = std::to_string(Network().m_nOwnPlayerId);
    char expected[96];
    std::snprintf(expected, sizeof expected, " SPCALLED@%d,%d/%s:%d 7f01 0,0,0,0,0,0,0", called->m_pos.x,
                  called->m_pos.y, own.c_str(), called->m_id);
    ASSERT_TRUE(Until([&] { return WrenHall().find(expected) != std::string::npos; })) << expected << "\n"
                                                                                        << m_wren->Output();
    // The caller and the model, of no resource, stand in there as "DIALOGMO" at their cells.
    EXPECT_NE(WrenHall().find(" DIALOGMO@592,396/" + own + ":" + std::to_string(caller->m_id) + " 7f02"),
              std::string::npos)
        << WrenHall();

    // A look-alike: built there, then the model's animation and colours reach the copy.
    CObjectSpecifier who;
    who.m_instanceID = model->m_id;
    CScriptAction alike(CGameScriptedObject::kActionSpawnLookAlike, who, 0, 0, 0);
    alike.m_text1 = CTextString("SPCALLED");
    caller->SetCurrentAction(alike);
    ASSERT_EQ(caller->ExecuteAction(), -1);
    m_app->GetMessageRouter().ProcessMessages();
    CGameSprite* lookAlike = HostCreature("SPCALLED", called);
    ASSERT_NE(lookAlike, nullptr);
    std::snprintf(expected, sizeof expected, " SPCALLED@%d,%d/%s:%d 7f3e 41,42,43,44,45,46,47", lookAlike->m_pos.x,
                  lookAlike->m_pos.y, own.c_str(), lookAlike->m_id);
    ASSERT_TRUE(Until([&] { return WrenHall().find(expected) != std::string::npos; })) << expected << "\n"
                                                                                        << m_wren->Output();

    // Wren announces a creature whose resource this machine lacks: the stand-in at the nearest
    // open cell, mapped under Wren's pair, once however often it comes.
    const std::vector<uint8_t> packet = Announcement("NOSUCH", 77);
    Tell("packet Host OA " + test::HexBytes(packet));
    Tell("packet Host OA " + test::HexBytes(packet));
    int32_t mapped = -1;
    ASSERT_TRUE(Until([&] { return Game().m_remoteIds.Lookup(2, 77, mapped); })) << m_wren->Output();
    const CGameSprite* standIn = FindCreatureById(mapped);
    ASSERT_NE(standIn, nullptr);
    EXPECT_EQ(standIn->m_resRef, CResourceName("DIALOGMO"));
    EXPECT_EQ(standIn->m_pArea, hall);
    EXPECT_EQ(standIn->m_pos.x, 320);
    EXPECT_EQ(standIn->m_pos.y, 240);
    EXPECT_EQ(standIn->m_ownerPlayerId, 2);
    EXPECT_EQ(standIn->m_ownerObjectId, 77);
    EXPECT_EQ(standIn->m_objectSpecifier.m_EA, 40);

    // Cut and crafted announcements are refused with the byte offset; the second copy above built
    // nothing.
    struct SCrafted {
        std::vector<uint8_t> m_bytes;
        const char* m_szLog;
    };
    std::vector<uint8_t> fromSix = Announcement("NOSUCH", 78);
    fromSix.resize(6);
    std::vector<uint8_t> noAllegiance = Announcement("NOSUCH", 78, 1);
    noAllegiance[9] = uint8_t(noAllegiance[9] - 1);
    std::vector<uint8_t> otherOwner = Announcement("NOSUCH", 78);
    otherOwner[0] = 3;
    const SCrafted crafted[] = {
        {otherOwner, "OA: the owner at byte offset 3 is not the sender; dropped"},
        {fromSix, "OA: read of 4 bytes past the end (size 9) at byte offset 7; dropped"},
        {Announcement("NOSUCH", 78, 1), "OA: the data's size 21 at byte offset 12 is not the 20 bytes after it; dropped"},
        {noAllegiance, "OA: read of 1 bytes past the end (size 36) at byte offset 36; dropped"},
        {Announcement("NINELONGS", 78), "OA: creature resource name longer than 8 bytes at byte offset 17; dropped"},
        {Announcement("../X", 78), "OA: not a plain resource name at byte offset 21; dropped"},
    };
    for (const SCrafted& c : crafted) {
        test::LogCapture log;
        Tell("packet Host OA " + test::HexBytes(c.m_bytes));
        ASSERT_TRUE(Until([&] { return log.Contains(c.m_szLog); })) << c.m_szLog;
        EXPECT_FALSE(Game().m_remoteIds.Lookup(2, 78, mapped) || Game().m_remoteIds.Lookup(3, 78, mapped)) << c.m_szLog;
    }
    size_t standIns = 0;
    for (CGameSprite* c : AllCreatures()) standIns += c->m_resRef == CResourceName("DIALOGMO") ? 1 : 0;
    EXPECT_EQ(standIns, 1u);

    // Wren's own party member placed in its hall: built here under Wren's pair at Wren's point.
    Tell("place NETHURT 400 300");
    ASSERT_TRUE(Sees("@ PLACED ")) << m_wren->Output();
    const std::string out = m_wren->Output();
    const int32_t wrensId = std::atoi(out.c_str() + out.find("@ PLACED ") + 9);
    ASSERT_TRUE(Until([&] { return Game().m_remoteIds.Lookup(2, wrensId, mapped); })) << m_wren->Output();
    const CGameSprite* wrens = FindCreatureById(mapped);
    ASSERT_NE(wrens, nullptr);
    EXPECT_EQ(wrens->m_resRef, CResourceName("NETHURT"));
    EXPECT_EQ(wrens->m_pos.x, 400);
    EXPECT_EQ(wrens->m_pos.y, 300);

    // The called creature leaves the hall on the host: its leaving flag reaches Wren's copy, which
    // is no longer free for a conversation there.
    const std::string calledThere = " SPCALLED@" + std::to_string(called->m_pos.x) + "," +
                                    std::to_string(called->m_pos.y) + "/" + own + ":" + std::to_string(called->m_id) +
                                    " 7f01 0,0,0,0,0,0,0";
    ASSERT_NE(WrenHall().find(calledThere + " SPCALLED"), std::string::npos) << "free before: " << WrenHall();
    called->SetCurrentAction(CScriptAction(176, CObjectSpecifier(), 5, 0, 0));
    called->ExecuteAction();
    m_app->GetMessageRouter().ProcessMessages();
    EXPECT_EQ(called->m_bTransitionMark, 1);
    ASSERT_TRUE(Until([&] { return WrenHall().find(calledThere + " busy") != std::string::npos; })) << WrenHall();

    // An overlay attached on the host, the owner, appears on Wren's copy, and goes there when the
    // host's effect ends without being renewed.
    called->AttachVisualEffect(CResourceName("NETGLOW"));
    m_app->GetMessageRouter().ProcessMessages();
    auto* overlays = dynamic_cast<CVEFObject*>(FindObjectById(called->m_overlayObjectId));
    ASSERT_NE(overlays, nullptr);
    ASSERT_EQ(overlays->m_lActiveCells.GetCount(), 1);
    ASSERT_TRUE(Until([&] { return WrenHall().find(calledThere + " busy overlays 1") != std::string::npos; }))
        << WrenHall();
    overlays->MarkAllComponentsEnded();
    overlays->AIUpdate();
    m_app->GetMessageRouter().ProcessMessages();
    EXPECT_EQ(overlays->m_lActiveCells.GetCount(), 0);
    ASSERT_TRUE(Until([&] { return WrenHall().find(calledThere + " busy SPCALLED") != std::string::npos; }))
        << WrenHall();

    // Wren's map note goes to the host, takes a new reference there and comes back with it.
    Tell("mapnote 200 150 Gate ward");
    CAreaNoteList& notes = hall->m_notes;
    ASSERT_TRUE(Until([&] { return notes.GetCount() == 1; })) << m_wren->Output();
    const int32_t reference = map_note::Text(*notes.GetRecord(0));
    EXPECT_NE(reference, -1);
    EXPECT_EQ(map_note::X(*notes.GetRecord(0)), 200);
    EXPECT_EQ(map_note::Y(*notes.GetRecord(0)), 150);
    CTextString noteText;
    EXPECT_TRUE(m_app->GetStringTable().GetOverrides().Get(reference, noteText));
    EXPECT_STREQ(noteText.c_str(), "Gate ward");
    ASSERT_TRUE(Sees("@ NOTES 200,150:" + std::to_string(reference) + ":")) << m_wren->Output();

    // Wren buys a gem through the store screen's buy button: the host's cached store has one fewer
    // (the gem is identified, and its flag word once emptied the host's whole entry).
    CShop* cached = Game().DemandStore(CResourceName("SHOPA"), false);
    ASSERT_NE(cached, nullptr);
    const int gemIndex = cached->FindItemIndex(CResourceName("GEMA"), false, false);
    ASSERT_NE(gemIndex, CShop::kNotFound);
    ASSERT_EQ(cached->GetStockCount(gemIndex), 3u);
    Tell("buy SHOPA GEMA");
    ASSERT_TRUE(Sees("@ BUY 1 ")) << m_wren->Output();
    EXPECT_EQ(m_wren->Output().find("@ BUY 1 100 -1"), std::string::npos) << "the gem is in the pack";
    ASSERT_TRUE(Until([&] { return cached->GetTotalStock() != 3; })) << m_wren->Output();
    for (int i = 0; i < 20; ++i) Frame();
    EXPECT_EQ(cached->GetTotalStock(), 2u) << "one identified gem bought, not the whole entry";

    // A creature of the host's linked to Wren's member passes to the member's player: Wren is told,
    // takes it through the host, and both machines then name Wren its owner.
    ASSERT_EQ(Game().AddCharacterToParty(wrens->m_id, -1), 1);
    lookAlike->GetActiveStats().SetStat(138, wrens->m_id);
    lookAlike->GetActiveStats().SetStat(139, 2);
    lookAlike->UpdateLinkedCreature();
    ASSERT_TRUE(Until([&] { return lookAlike->m_ownerPlayerId == 2; })) << m_wren->Output();
    ASSERT_TRUE(Until([&] { return WrenHall().find(" SPCALLED@640,420/2:") != std::string::npos; })) << WrenHall();
    int32_t wrenSide = -1;
    EXPECT_TRUE(Game().m_remoteIds.Lookup(2, lookAlike->m_ownerObjectId, wrenSide));
    EXPECT_EQ(wrenSide, lookAlike->m_id);

    // The host's chapter shows on both machines; Wren's Done tells the host it has read it.
    ASSERT_TRUE(Sees("@ SCREEN world")) << m_wren->Output();
    if (m_app->GetEngineChapter() == nullptr) m_app->m_pEngineChapter = std::make_unique<CScreenChapter>();
    m_app->SelectEngine(m_app->GetEngineWorld());
    ASSERT_TRUE(m_app->GetEngineChapter()->StartChapter(1, CTextString("CHPTXT1")));
    EXPECT_EQ(m_app->GetActiveEngine(), m_app->GetEngineChapter());
    ASSERT_TRUE(Sees("@ SCREEN chapter")) << m_wren->Output();
    EXPECT_FALSE(m_app->GetMultiplayerMessages().HaveAllPlayersSynced('S', '1'));
    Tell("chapterdone");
    ASSERT_TRUE(Until([&] { return m_app->GetMultiplayerMessages().HaveAllPlayersSynced('S', '1'); }))
        << m_wren->Output();
    m_app->SelectEngine(m_app->GetEngineWorld());

    // The host opens the world map for Wren's journey: it opens on both machines, and only Wren
    // may choose where the party goes.
    if (m_app->GetEngineWorldMap() == nullptr) m_app->m_pEngineWorldMap = std::make_unique<CScreenWorldMap>();
    m_app->SelectEngine(m_app->GetEngineWorld());
    m_app->GetEngineWorld()->OpenWorldMapForPlayer(2, 4);
    EXPECT_EQ(m_app->GetActiveEngine(), m_app->GetEngineWorldMap());
    EXPECT_FALSE(m_app->GetEngineWorldMap()->IsTravelEnabled());
    ASSERT_TRUE(Sees("@ SCREEN map travel")) << m_wren->Output();
    m_app->SelectEngine(m_app->GetEngineWorld());

    // Wren, who may travel, asks for the world map's journey: the host makes it, and both arrive
    // in the new area.
    Game().m_multiplayerSettings.m_slotPermissions[1].m_permissions[1] = 1;
    ASSERT_EQ(Game().AddCharacterToParty(called->m_id, -1), 1);
    Tell("travel SMPLFORD Gate");
    ASSERT_TRUE(Until([&] {
        return Game().GetVisibleArea() != nullptr && Game().GetVisibleArea()->m_resName == CResourceName("SMPLFORD");
    })) << m_wren->Output();
    ASSERT_TRUE(Sees(" in SMPLFORD")) << m_wren->Output();

    // Wren's member asks to travel through the ford's region: Wren waits (2) until the host's
    // answer comes, and takes that answer once. Both machines built the ford themselves, and the
    // host's claim of it told Wren the host's ids of its objects, so the host knows the region
    // Wren names: it agrees, and the party arrives in the glade on both machines.
    Tell("regiontravel ToGlade SMPLGLAD");
    ASSERT_TRUE(Sees("@ REGIONTRAVEL 2")) << m_wren->Output();
    const std::string travelled = m_wren->Output();
    const size_t answerAt = travelled.find("@ REGIONTRAVEL 2") + 16;
    EXPECT_EQ(travelled.substr(answerAt, 2), "1\n") << travelled.substr(answerAt - 16, 24);
    ASSERT_TRUE(Until([&] {
        return Game().GetVisibleArea() != nullptr && Game().GetVisibleArea()->m_resName == CResourceName("SMPLGLAD");
    })) << m_wren->Output();
    ASSERT_TRUE(Sees(" in SMPLGLAD")) << m_wren->Output();

    // The party falls and the host's player loads from the death screen: the load screen in its
    // session state, and the host's closing notice leaves no object of the old game with Wren.
    if (m_app->GetEngineLoad() == nullptr) m_app->m_pEngineLoad = std::make_unique<CScreenLoad>();
    ASSERT_NE(WrenHall(), "@ HALL");
    m_app->GetEngineWorld()->OnDeathLoad();
    EXPECT_EQ(m_app->GetActiveEngine(), m_app->GetEngineLoad());
    EXPECT_EQ(m_app->GetEngineLoad()->GetEngineState(), 3);
    EXPECT_EQ(Game().m_multiplayerSettings.m_bLobbyFlag, 0);
    EXPECT_EQ(Game().m_bGameInProgress, 0);
    ASSERT_TRUE(Until([&] { return WrenHall() == "@ HALL"; })) << m_wren->Output();
}

// The world map's journey asked by a peer of the system's ENet that speaks the wire format
// itself: the host travels and orders it with "ma", holds the close until the peer's arrival
// ("SS" 'S' '3', sent a while after the order) and only then closes with 'C' '4'; the capture,
// read by the decoder from the packet tables alone, shows the request, the order, the arrival and
// the close in that order.
TEST_F(FixedPortWorldSession, TheHostClosesAJourneyOnlyAfterThePeersArrival) {
    const std::string capture = m_install.path() + "/travel.cap";
    m_wren = std::make_unique<test::ChildProcess>();
    ASSERT_TRUE(m_wren->Start(test::BinaryDir() + "/tests/net/session_probe",
                              {"travel", std::to_string(CMultiplayerNetwork::kDirectPort), capture}, m_install.path(), {}));
    ASSERT_TRUE(Until([this] { return Network().m_playerConnected[1] != 0; })) << m_wren->Output();
    Game().m_multiplayerSettings.m_playerList[0] = Network().m_nOwnPlayerId;
    Game().m_multiplayerSettings.m_playerList[1] = Network().m_playerIds[1];
    Game().m_multiplayerSettings.m_slotPermissions[1].m_permissions[1] = 1;
    m_app->m_pEngineWorldMap = std::make_unique<CScreenWorldMap>();
    m_app->SelectEngine(m_app->GetEngineWorld());
    CGameSprite* member = NewCreature();
    member->AddToArea(Game().m_apAreas[0], CPosition{300, 200}, 0, 0);
    ASSERT_EQ(Game().AddCharacterToParty(member->m_id, -1), 1);
    const uint8_t go[] = {'g', 'o'};
    ASSERT_TRUE(Network().SendEngineMessage(Network().GetPlayerName(1), CMultiplayerNetwork::kSendReliable, 'T', 'x', go));
    ASSERT_TRUE(Until([&] { return m_wren->Output().find("@ STATUS") != std::string::npos; })) << m_wren->Output();
    EXPECT_NE(m_wren->Output().find("@ CLOSED 1\n@ STATUS 0"), std::string::npos) << m_wren->Output();
    ASSERT_NE(Game().GetVisibleArea(), nullptr);
    EXPECT_EQ(Game().GetVisibleArea()->m_resName, CResourceName("SMPLFORD"));
    EXPECT_EQ(member->m_pArea, Game().GetVisibleArea());

    std::string decoded;
    EXPECT_EQ(test::RunCommand("python3 " + test::Quote(test::SourceDir() + "/tests/net/decode_session_capture.py") + " " +
                                   test::Quote(capture) + " --from host 2>&1",
                               decoded),
              0)
        << decoded;
    const size_t asked = decoded.find("SENT WORLD_MAP_REQUEST SMPLFORD -1 Gate 0 0 0\n");
    const size_t ordered = decoded.find(" WORLD_MAP_TRAVEL SMPLFORD -1 Gate 0 0 0\n");
    const size_t arrived = decoded.find("SENT SYNC S 3\n");
    const size_t closed = decoded.find(" SYNC C 4\n");
    ASSERT_NE(asked, std::string::npos) << decoded;
    ASSERT_NE(ordered, std::string::npos) << decoded;
    ASSERT_NE(arrived, std::string::npos) << decoded;
    ASSERT_NE(closed, std::string::npos) << decoded;
    EXPECT_LT(asked, ordered);
    EXPECT_LT(ordered, arrived);
    EXPECT_LT(arrived, closed) << "the host closed before the peer arrived";
}

}  // namespace world_session_test
