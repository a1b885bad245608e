// The world of two machines between real ENet peers on 127.0.0.1: this process hosts with its
// game, world screen and message router; a network driver with a world that draws (--draw) joins
// as Wren, reports its hall's creatures, notes and screen, and reads back what it draws. One run,
// stage by stage: what the host's scripts bring into the hall is built there too and takes its
// looks from the host's later messages, and Wren draws the look-alike, and the creature that took
// the model's looks, in the model's colours; a copy announced by Wren is built here from the
// stand-in when its resource is missing, once, and cut or crafted announcements are refused; Wren's
// own member is built here; the host's leaving flag, overlay and invisibility reach Wren's copies; Wren's map
// note comes back with the host's reference; Wren's purchase through the buy button counts the
// host's stock down; a creature linked to Wren's member passes to Wren; the host's chapter and
// world map open there; Wren's journey and region travel go through the host; Wren's chest is
// built here; the ford's region heals Wren's member there; the host's text screen ends on both
// once Wren is done; Wren's movie plays through the host; and a load from the host's death screen
// ends with the host's closing notice, after which Wren holds no object of the old game. The host
// takes the default port, so the suite holds the fixed-port lock.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/app/engine_mode.h"
#include "core/process_runner.h"
#include "effects/active_effect.h"
#include "effects/effect_block.h"
#include "creature/game_sprite.h"
#include "game/game_fixture.h"
#include "game/object_id_table.h"
#include "game/session/remote_id_map.h"
#include "messages/message_router.h"
#include "messages/session/multiplayer_messages.h"
#include "net/multiplayer_network.h"
#include "net/network_fixture.h"
#include "net/network_ui_fixture.h"
#include "screens/front_end/screen_chapter.h"
#include "screens/front_end/screen_load.h"
#include "screens/front_end/vastel_projector.h"
#include "world/area_file/area_note_list.h"
#include "screens/world/screen_world.h"
#include "screens/world/screen_world_map.h"
#include "support/log_capture.h"
#include "support/mesa_modules.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"
#include "support/tool_run.h"
#include "world/objects/game_container.h"
#include "world/objects/game_trigger.h"
#include "world/objects/scripted/game_scripted_object.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/objects/resource.h"
#include "resources/names/variable_hash.h"
#include "resources/text/string_overrides.h"
#include "resources/text/string_table.h"
#include "rules/creature_stats.h"
#include "rules/item_instance.h"
#include "rules/shop.h"
#include "rules/store_file.h"
#include "writers/area_writer.h"
#include "writers/creature_writer.h"
#include "writers/image_writers.h"
#include "writers/item_writer.h"
#include "writers/sample_monster_cells.h"
#include "world/objects/visuals/vef_object.h"
#include "world/objects/visuals/vef_vid_cell.h"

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

void PutU16(std::vector<uint8_t>& out, uint16_t value) {
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

// Wren's announcement of its chest "WREN CHEST" at (500, 300) in the area: a box of (480, 280) -
// (520, 320), the square outline of its four corners and one gem, under its pair (2, remote id); the
// counts of vertices and items as given, the last cut bytes left off.
std::vector<uint8_t> ContainerAnnouncement(const std::string& area, uint32_t remoteId, uint16_t vertices = 4,
                                           uint16_t items = 1, size_t cut = 0) {
    std::vector<uint8_t> record(192, 0);
    const std::string name = "WREN CHEST";
    std::copy(name.begin(), name.end(), record.begin());
    const auto field = [&](size_t offset, uint32_t value, int width) {
        for (int i = 0; i < width; ++i) record[offset + size_t(i)] = uint8_t(value >> (8 * i));
    };
    field(0x20, 500, 2), field(0x22, 300, 2), field(0x24, 1, 2);
    field(0x38, 480, 2), field(0x3A, 280, 2), field(0x3C, 520, 2), field(0x3E, 320, 2);
    field(0x40, 0, 4), field(0x44, 1, 4);  // the item run
    field(0x50, 0, 4), field(0x54, 4, 2);  // the outline's run
    std::vector<uint8_t> fields;
    PutShort(fields, area);
    PutU16(fields, vertices);
    PutU16(fields, items);
    fields.insert(fields.end(), record.begin(), record.end());
    for (const auto& [x, y] : {std::pair{480, 280}, {520, 280}, {520, 320}, {480, 320}}) {
        PutU16(fields, uint16_t(x));
        PutU16(fields, uint16_t(y));
    }
    const char gem[8] = {'G', 'E', 'M', 'A'};
    fields.insert(fields.end(), gem, gem + 8);
    for (int i = 0; i < 12; ++i) fields.push_back(i == 2 ? 1 : 0);  // expiry, usages (1, 0, 0), flags
    std::vector<uint8_t> bytes;
    PutU32(bytes, 2);
    PutU32(bytes, remoteId);
    bytes.push_back(0x11);
    PutU32(bytes, uint32_t(fields.size() - cut));
    bytes.insert(bytes.end(), fields.begin(), fields.end() - long(cut));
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
        // A model of the sample hound's look (false colours) in colours of its own, and a colour
        // gradient of a row per colour, for the pictures Wren draws.
        for (const auto& [file, fileBytes] : MakeSampleMonsterCells())
            Install("override/" + file, std::string(fileBytes.begin(), fileBytes.end()));
        CBitmapSource gradient;
        gradient.m_nBits = 24;
        gradient.m_nWidth = 12;
        gradient.m_nHeight = 64;
        for (int row = 0; row < 64; ++row)
            for (int column = 0; column < 12; ++column)
                gradient.m_pixels.insert(gradient.m_pixels.end(), {uint8_t(255 - 3 * row), uint8_t(20 * column), uint8_t(4 * row)});
        const std::vector<uint8_t> gradientBytes = WriteBitmap(gradient);
        Install("override/MPALETTE.bmp", std::string(gradientBytes.begin(), gradientBytes.end()));
        SCreatureFile model;
        model.HitPoints(4, 4).Animation(SampleMonsterCells::kHoundAnimation);
        const uint8_t colors[CGameSprite::kColorCount] = {41, 42, 43, 44, 45, 46, 47};
        std::copy(std::begin(colors), std::end(colors), model.m_header.m_storedStats.m_colors);
        const std::vector<uint8_t> modelBytes = WriteCreatureFileImage(model);
        Install("override/NETMODEL.cre", std::string(modelBytes.begin(), modelBytes.end()));
        // A creature whose death counts for the "GOOD" of the game, and a summoning table of one row
        // of the called creature.
        SCreatureFile good;
        good.HitPoints(3, 3).Animation(0x7F01);
        good.m_header.m_storedStats.m_nGoodIncrement = 2;
        const std::vector<uint8_t> goodBytes = WriteCreatureFileImage(good);
        Install("override/NETGOOD.cre", std::string(goodBytes.begin(), goodBytes.end()));
        Install("override/NETSUMT.2da", "2DA V1.0\n*\n   CREATURE VISUAL OTHER\n0  SPCALLED SPDIMNDR *\n");
        // A spell of a minor globe (opcode 155) on its target.
        SSpellFile globeSpell = MakeHealingSpell(1, 1, 2, 0);
        CEffectBlock& globeEffect = globeSpell.m_abilityEffects[0][0];
        InitEffectRecord(globeEffect, 155);
        globeEffect.m_nTargetType = 2;
        globeEffect.m_nTiming = 0;
        globeEffect.m_nDuration = 600;
        const std::vector<uint8_t> globeSpellBytes = WriteSpellFile(globeSpell);
        Install("override/NETGLOBE.spl", std::string(globeSpellBytes.begin(), globeSpellBytes.end()));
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
        // The arrival flash, and the minor globe every creature draws around itself while it lasts:
        // a large frame, so that it shows in a picture.
        Install("override/SPDIMNDR.bam", std::string(glowBytes.begin(), glowBytes.end()));
        CCellAnimationSource globe = glow;
        globe.m_palette.assign(256 * 4, 0);
        for (int i = 0; i < 256; ++i) globe.m_palette[size_t(i) * 4] = 0xF0;  // blue
        globe.m_frames[0].m_nWidth = globe.m_frames[0].m_nHeight = 40;
        globe.m_frames[0].m_pixels.assign(40 * 40, 3);
        const std::vector<uint8_t> globeBytes = WriteCellAnimation(globe);
        Install("override/MinorGlb.bam", std::string(globeBytes.begin(), globeBytes.end()));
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
        ASSERT_TRUE(test::InstallDrawingFiles(m_install.path()));
        Start();
        m_app->GetStringTable().GetOverrides().Load();
        NewArea(0, "HALL");
        Game().m_bGameInProgress = 1;
        ASSERT_TRUE(test::HostOnDefaultPort(Network()));
        // The host lists its own player as the lobby does; Wren asks to be listed itself.
        Game().m_multiplayerSettings.SetPlayerListed(Network().m_nOwnPlayerId, true, false);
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
        if (!m_wren->Start(kWorldDriver, {"join", "127.0.0.1", "Wren", "--draw", "--commands", m_commands},
                           m_install.path(), {"LD_PRELOAD=" + test::MesaPreload()}))
            return false;
        // Listed by the host's settings block, or nothing Wren is sent gets past the set-up exchange.
        return Sees("@ WORLD 1") && Until([this] { return Network().m_playerConnected[1] != 0; });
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
    // Wren's answer to a command: the rest of the first line of the kind that comes after it.
    std::string Ask(const std::string& command, const std::string& kind) {
        const size_t from = m_wren->Output().size();
        Tell(command);
        if (!Until([&] { return m_wren->Output().find("@ " + kind, from) != std::string::npos; })) return "";
        const std::string out = m_wren->Output();
        const size_t at = out.find("@ " + kind, from) + kind.size() + 2;
        return out.substr(at, out.find('\n', at) - at);
    }
    // Wren's picture of the host's creature drawn alone: "box lit brightness hash".
    std::string WrenLook(const CGameSprite* c) {
        const std::string pair = std::to_string(Network().m_nOwnPlayerId) + " " + std::to_string(c->m_id);
        return Ask("look " + pair, "LOOK " + pair + " ");
    }
    // The distinct colours of a picture.
    static std::string Colours(const std::string& picture) { return picture.substr(picture.rfind(' ') + 1); }
    // Wren's last report of its hall.
    std::string WrenHall() {
        const std::string out = m_wren->Output();
        const size_t at = out.rfind("@ HALL");
        return at == std::string::npos ? "" : out.substr(at, out.find('\n', at) - at);
    }
    // What Wren's last hall report says of the host's creature after its animation id: its colours,
    // then its marks, up to the next creature's name.
    std::string WrenEntry(const CGameSprite* c) {
        const std::string hall = WrenHall();
        const std::string pair = "/" + std::to_string(Network().m_nOwnPlayerId) + ":" + std::to_string(c->m_id) + " ";
        const size_t at = hall.find(pair);
        if (at == std::string::npos) return "";
        const size_t next = hall.find('@', at + pair.size());
        return hall.substr(at + pair.size(), next == std::string::npos ? std::string::npos : next - at - pair.size());
    }
    // A creature of the resource placed in the hall at the point, as a script would make it (which
    // announces it); null when it cannot be built.
    CGameSprite* PlaceFromFile(const char* resource, const CPosition& at) {
        CCreatureFileRef file;
        file.SetName(CResourceName(resource));
        if (file.GetData() == nullptr) return nullptr;
        CGameSprite* c = CGameSprite::Create(std::span<const uint8_t>(file.GetData(), size_t(file.GetDataSize())), 0,
                                             CGameSprite::kNeverRemoved, 0, 0, 0x7FFFFFFF, at.x, at.y, 0, 1, resource);
        if (c == nullptr) return nullptr;
        c->SetResRef(CResourceName(resource));
        c->AddToArea(Game().m_apAreas[0], at, 0, 0);
        return c;
    }
    // The effect of the opcode given to the host's creature as a spell's effect would be.
    void GiveEffect(CGameSprite* c, uint16_t opcode) {
        CEffectBlock record;
        InitEffectRecord(record, opcode);
        record.m_nTiming = 0;
        record.m_nDuration = 600;
        c->AddEffect(CActiveEffect::Create(record, c->m_pos, c->m_id, c->m_pos, -1), CGameSprite::kTimedEffects, 1, 1);
        m_app->GetMessageRouter().ProcessMessages();
    }
    // The first of the host's creatures in the hall made from the resource, other than the one
    // given.
    CGameSprite* HostCreature(const char* resource, const CGameSprite* other = nullptr) {
        for (CGameSprite* c : AllCreatures())
            if (c != other && c->m_resRef == CResourceName(resource)) return c;
        return nullptr;
    }
    std::vector<CGameSprite*> AllCreatures() { return AllCreaturesOf(Game().m_apAreas[0]); }
    std::vector<CGameSprite*> AllCreaturesOf(CGameArea* hall) {
        std::vector<CGameSprite*> found;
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
    caller->AddToArea(hall, CPosition{600, 400}, 0, 0);
    CGameSprite* model = PlaceFromFile("NETMODEL", CPosition{640, 420});
    ASSERT_NE(model, nullptr);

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
    // Its arrival flash plays in the hall on both machines.
    const auto flashes = [](const CGameArea* area) {
        int found = 0;
        for (int layer = 0; layer < CGameArea::kLayers; ++layer)
            for (const CPointerList* list : {&area->m_lLayer[layer], &area->m_lPendingAdd[layer]})
                for (CPointerList::Position p = list->GetHeadPosition(); p != nullptr;)
                    if (const auto* cell = dynamic_cast<const CVEFVidCell*>(FindObjectById(EntryToId(list->GetNext(p)))))
                        found += cell->m_record.m_main == CResourceName("SPDIMNDR") ? 1 : 0;
        return found;
    };
    EXPECT_EQ(flashes(hall), 1);
    ASSERT_TRUE(Until([&] { return WrenHall().find(" cell SPDIMNDR") != std::string::npos; })) << WrenHall();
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
    std::snprintf(expected, sizeof expected, " SPCALLED@%d,%d/%s:%d 7f50 41,42,43,44,45,46,47", lookAlike->m_pos.x,
                  lookAlike->m_pos.y, own.c_str(), lookAlike->m_id);
    ASSERT_TRUE(Until([&] { return WrenHall().find(expected) != std::string::npos; })) << expected << "\n"
                                                                                        << m_wren->Output();
    // Wren draws the look-alike in the colours it draws the model in, built there from the model's
    // own file; the first called creature, of an animation without pictures, draws nothing.
    const std::string modelPicture = WrenLook(model);
    int lit = 0;
    ASSERT_EQ(std::sscanf(modelPicture.c_str(), "%*d,%*d,%*d,%*d %d", &lit), 1) << m_wren->Output();
    EXPECT_GT(lit, 100) << modelPicture;
    EXPECT_EQ(Colours(WrenLook(lookAlike)), Colours(modelPicture));
    EXPECT_EQ(WrenLook(called).substr(0, 12), "-1,-1,-1,-1 ");

    // The caller takes the model's looks on the host (action 270): Wren's stand-in of it turns into
    // the hound and is drawn in the model's colours.
    EXPECT_EQ(WrenLook(caller).substr(0, 12), "-1,-1,-1,-1 ");
    caller->SetCurrentAction(CScriptAction(270, who, 0, 0, 0));
    caller->ExecuteAction();
    m_app->GetMessageRouter().ProcessMessages();
    const std::string changed = " DIALOGMO@592,396/" + own + ":" + std::to_string(caller->m_id) + " 7f50 41,42,43,44,45,46,47";
    ASSERT_TRUE(Until([&] { return WrenHall().find(changed) != std::string::npos; })) << changed << "\n" << WrenHall();
    EXPECT_EQ(Colours(WrenLook(caller)), Colours(modelPicture));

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

    // A minor globe (opcode 155, its own overlay) on the host's creature shows on Wren's copy, and
    // Wren draws the globe around it.
    const std::string plain = WrenLook(model);
    ASSERT_EQ(WrenEntry(model).find(" overlay 5"), std::string::npos) << WrenEntry(model);
    GiveEffect(model, 155);
    EXPECT_EQ(model->m_aStateMarkers[5], 1);
    EXPECT_EQ(model->m_bMinorGlobeVisual, 1);
    ASSERT_TRUE(Until([&] { return WrenEntry(model).find(" overlay 5") != std::string::npos; })) << WrenHall();
    const std::string globed = WrenLook(model);
    EXPECT_NE(Colours(globed), Colours(plain)) << plain << " / " << globed;

    // Invisible on the host (opcode 20), its copy turns invisible on Wren by the announcement;
    // when the invisibility ends (opcode 136) the host's refresh tells Wren, whose copy shows again.
    ASSERT_EQ(WrenEntry(model).find(" invisible"), std::string::npos) << WrenEntry(model);
    GiveEffect(model, 20);
    EXPECT_NE(model->GetActiveStats().m_dwStateFlags & 0x10, 0u);
    EXPECT_EQ(model->m_aStateMarkers[2], 1);
    ASSERT_TRUE(Until([&] { return WrenEntry(model).find(" invisible") != std::string::npos; })) << WrenHall();
    GiveEffect(model, 136);
    model->m_bEffectsChanged = 1;
    model->RefreshState();
    m_app->GetMessageRouter().ProcessMessages();
    EXPECT_EQ(model->GetActiveStats().m_dwStateFlags & 0x10, 0u);
    EXPECT_EQ(model->m_aStateMarkers[2], 0);
    ASSERT_TRUE(Until([&] { return WrenEntry(model).find(" invisible") == std::string::npos; })) << WrenHall();

    // The host turns it to stone (opcode 134): Wren's copy is stone too, held there as here, and
    // Wren still draws the statue where it stands; the stone's end (opcode 43) reaches Wren the
    // same way, and Wren draws it as before.
    ASSERT_EQ(WrenEntry(model).find(" stone"), std::string::npos) << WrenEntry(model);
    GiveEffect(model, 134);
    EXPECT_NE(model->GetStoredStateFlags() & 0x80, 0u);
    EXPECT_EQ(model->m_bActiveMarker, 0);
    EXPECT_EQ(model->m_bActive, 1);
    ASSERT_TRUE(Until([&] { return WrenEntry(model).find(" stone") != std::string::npos; })) << WrenHall();
    const std::string statue = WrenLook(model);
    EXPECT_NE(statue.substr(0, 12), "-1,-1,-1,-1 ") << statue;
    GiveEffect(model, 43);
    EXPECT_EQ(model->GetStoredStateFlags() & 0x80, 0u);
    ASSERT_TRUE(Until([&] { return WrenEntry(model).find(" stone") == std::string::npos; })) << WrenHall();
    const std::string flesh = WrenLook(model);
    ASSERT_EQ(std::sscanf(flesh.c_str(), "%*d,%*d,%*d,%*d %d", &lit), 1) << m_wren->Output();
    EXPECT_GT(lit, 1000) << flesh << ", with its globe: " << globed;

    // The speed-fighting rule by id parity, on both machines: each takes the creature on the frame
    // whose parity is that of its own id for it, once in two frames, and every frame when its
    // control byte is set.
    EXPECT_EQ(test::SpeedFightFrames(*model), (model->m_id & 1) != 0 ? " 0 1" : " 1 0");
    const std::string modelPair = own + " " + std::to_string(model->m_id);
    const std::string there = Ask("speedfight " + modelPair, "SPEEDFIGHT " + modelPair + " ");
    int copyId = 0, even = -1, odd = -1;
    ASSERT_EQ(std::sscanf(there.c_str(), "%d %d %d", &copyId, &even, &odd), 3) << m_wren->Output();
    EXPECT_EQ(even + odd, 1) << there;
    EXPECT_EQ(odd, copyId & 1) << there;
    model->m_kindByte = 1;
    EXPECT_EQ(test::SpeedFightFrames(*model), " 1 1");
    model->m_kindByte = 0;

    // A death on the host (opcode 13) counts in the game's "GOOD" there and on Wren.
    CGameSprite* victim = PlaceFromFile("NETGOOD", CPosition{520, 360});
    ASSERT_NE(victim, nullptr);
    ASSERT_EQ(Ask("global GOOD", "GLOBAL GOOD "), "-");
    GiveEffect(victim, 13);
    const CVariableRecord* counted = Game().m_globalVariables->Find("GOOD");
    ASSERT_NE(counted, nullptr);
    EXPECT_EQ(counted->m_nValue, 2);
    std::string wrensGood;
    ASSERT_TRUE(Until([&] { return (wrensGood = Ask("global GOOD", "GLOBAL GOOD ")) == "2"; })) << wrensGood;

    // An effect that casts a spell (opcode 146, at once): the called creature casts the globe at
    // itself on the host, and Wren's copy shows it.
    {
        CEffectBlock cast;
        InitEffectRecord(cast, 146);
        cast.m_nParam1 = 1;
        cast.m_nParam2 = 2;
        cast.m_nTiming = 1;
        cast.m_resource = CResourceName("NETGLOBE");
        called->AddEffect(CActiveEffect::Create(cast, called->m_pos, called->m_id, called->m_pos, -1),
                          CGameSprite::kTimedEffects, 1, 1);
        m_app->GetMessageRouter().ProcessMessages();
        ASSERT_TRUE(Until([&] { return called->m_bMinorGlobeVisual == 1; }));
        ASSERT_TRUE(Until([&] { return WrenEntry(called).find(" overlay 5") != std::string::npos; })) << WrenHall();
    }

    // A copy of a creature whose name begins with '*' is announced as a copy of its source: Wren
    // copies its own copy of the source (the hound in the model's colours), where the name with
    // its resource letter ("XETMODEL", no such file) would have built the stand-in.
    {
        CGameSprite* original = PlaceFromFile("NETMODEL", CPosition{700, 300});
        ASSERT_NE(original, nullptr);
        const std::string originalThere = "/" + own + ":" + std::to_string(original->m_id) + " 7f50 ";
        ASSERT_TRUE(Until([&] { return WrenHall().find(originalThere) != std::string::npos; })) << WrenHall();
        original->SetResRef(CResourceName("*ETMODEL"));
        original->m_resRefLetter = 'X';
        CGameSprite* copy = original->Clone(false, true, 0, 1);
        ASSERT_NE(copy, nullptr);
        ASSERT_TRUE(copy->AddToArea(hall, CPosition{740, 300}, 0, 0));
        const std::string copyThere = "/" + own + ":" + std::to_string(copy->m_id) + " 7f50 41,42,43,44,45,46,47";
        ASSERT_TRUE(Until([&] { return WrenHall().find(copyThere) != std::string::npos; })) << WrenHall();
    }

    // Wren drops something on the hall's floor: the pile it makes is announced and built here.
    Tell("pile 360 300");
    ASSERT_TRUE(Sees("@ PILE ")) << m_wren->Output();
    const std::string piled = m_wren->Output();
    const int32_t pileId = std::atoi(piled.c_str() + piled.find("@ PILE ") + 7);
    ASSERT_NE(pileId, -1);
    ASSERT_TRUE(Until([&] { return Game().m_remoteIds.Lookup(2, pileId, mapped); })) << m_wren->Output();
    const auto* pile = dynamic_cast<const CGameContainer*>(FindObjectById(mapped));
    ASSERT_NE(pile, nullptr);
    EXPECT_EQ(pile->m_pArea, hall);
    EXPECT_EQ(pile->m_nContainerType, CGameContainer::kTypePile);
    EXPECT_TRUE(pile->m_rBox.PtInRect(360, 300));
    EXPECT_EQ(pile->m_ownerPlayerId, 2);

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

    // A creature of the host's linked by opcode 237 to Wren's member, whose character Wren controls,
    // passes to the member's player: the link's apply asks at once, Wren is told, takes it through
    // the host, and both machines then name Wren its owner.
    ASSERT_EQ(Game().AddCharacterToParty(wrens->m_id, -1), 1);
    const int wrensPlace = Game().GetCharacterSlotOfId(wrens->m_id);
    ASSERT_NE(wrensPlace, -1);
    Game().m_multiplayerSettings.StoreCharacterOwner(wrensPlace, 2);
    {
        CEffectBlock link;
        InitEffectRecord(link, 237);
        link.m_nParam1 = wrensPlace;
        link.m_nParam2 = 2;
        link.m_nDuration = 600;
        lookAlike->AddEffect(CActiveEffect::Create(link, lookAlike->m_pos, -1, lookAlike->m_pos, -1),
                             CGameSprite::kTimedEffects, 1, 1);
    }
    EXPECT_EQ(lookAlike->GetActiveStats().GetStat(138), wrens->m_id);
    EXPECT_EQ(m_app->GetMultiplayerMessages().m_nLastOwnerPlayer, 2);
    EXPECT_EQ(m_app->GetMultiplayerMessages().m_nLastOwnedObject, lookAlike->m_id);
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
    Game().m_multiplayerSettings.SetPermission(1, 1, true, true);
    ASSERT_EQ(Game().AddCharacterToParty(called->m_id, -1), 1);
    Tell("travel SMPLFORD Gate");
    ASSERT_TRUE(Until([&] {
        return Game().GetVisibleArea() != nullptr && Game().GetVisibleArea()->m_resName == CResourceName("SMPLFORD");
    })) << m_wren->Output();
    ASSERT_TRUE(Sees(" in SMPLFORD")) << m_wren->Output();

    // Wren's chest: built here in the ford from its record, outline and items, under Wren's pair,
    // once however often it comes; one for an area this machine has not loaded builds nothing; cut
    // and crafted counts are refused with the byte offset.
    CGameArea* ford = Game().GetVisibleArea();
    const std::vector<uint8_t> chest = ContainerAnnouncement("SMPLFORD", 90);
    Tell("packet Host OA " + test::HexBytes(chest));
    Tell("packet Host OA " + test::HexBytes(chest));
    ASSERT_TRUE(Until([&] { return Game().m_remoteIds.Lookup(2, 90, mapped); })) << m_wren->Output();
    const auto* container = dynamic_cast<const CGameContainer*>(FindObjectById(mapped));
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container->m_pArea, ford);
    EXPECT_EQ(container->m_sName, "WREN CHEST");
    EXPECT_EQ(container->m_ownerPlayerId, 2);
    EXPECT_EQ(container->m_ownerObjectId, 90);
    EXPECT_EQ(container->GetOutlineCount(), 4);
    EXPECT_TRUE(container->m_rBox.PtInRect(500, 300));
    ASSERT_EQ(container->m_items.size(), 1u);
    EXPECT_EQ(container->m_items[0]->GetResRef(), CResourceName("GEMA"));
    EXPECT_EQ(ford->m_cObjectNames.GetInt("WREN CHEST", -1), mapped);
    const SCrafted craftedChests[] = {
        {ContainerAnnouncement("SMPLFORD", 91, 4, 9), "OA: vertex and item counts past the end at byte offset 221; dropped"},
        {ContainerAnnouncement("SMPLFORD", 91, 4, 1, 60), "OA: read of 192 bytes past the end (size 197) at byte offset 29; dropped"},
        {ContainerAnnouncement("SMPLFORD", 91, 4, 0), "OA: bytes after the items at byte offset 237; dropped"},
    };
    for (const SCrafted& c : craftedChests) {
        test::LogCapture log;
        Tell("packet Host OA " + test::HexBytes(c.m_bytes));
        ASSERT_TRUE(Until([&] { return log.Contains(c.m_szLog); })) << c.m_szLog;
        EXPECT_FALSE(Game().m_remoteIds.Lookup(2, 91, mapped)) << c.m_szLog;
    }
    Tell("packet Host OA " + test::HexBytes(ContainerAnnouncement("ELSEWHER", 92)));
    Tell("packet Host OA " + test::HexBytes(ContainerAnnouncement("SMPLFORD", 93)));
    ASSERT_TRUE(Until([&] { return Game().m_remoteIds.Lookup(2, 93, mapped); })) << m_wren->Output();
    EXPECT_FALSE(Game().m_remoteIds.Lookup(2, 92, mapped));
    size_t chests = 0;
    for (int layer = 0; layer < CGameArea::kLayers; ++layer)
        for (CPointerList* list : {&ford->m_lLayer[layer], &ford->m_lPendingAdd[layer]})
            for (CPointerList::Position p = list->GetHeadPosition(); p != nullptr;)
                if (const auto* c = dynamic_cast<const CGameContainer*>(FindObjectById(EntryToId(list->GetNext(p)))))
                    chests += c->m_ownerObjectId == 90 ? 1 : 0;
    EXPECT_EQ(chests, 1u);

    // The ford's region casts a healing spell at Wren's member (action 113, at once): the effect
    // rides the cast's projectile (one that arrives at its launch) here, reaches Wren as the effect
    // message and heals the member there; the spell-cast trigger reaches the ford's area script.
    // The caster is an object both machines know, as the effect message names its source: one made
    // on the host alone brought no effect there.
    {
        const SSpellFile healing = MakeHealingSpell(1, 1, 2, 3);
        const std::vector<uint8_t> spellBytes = WriteSpellFile(healing);
        Install("override/NETHEAL.spl", std::string(spellBytes.begin(), spellBytes.end()));
        dimmInit();
        ASSERT_TRUE(Game().m_remoteIds.Lookup(2, wrensId, mapped));
        CGameSprite* member = FindCreatureById(mapped);
        ASSERT_NE(member, nullptr);
        CGameArea* area = member->m_pArea;
        ASSERT_NE(area, nullptr);
        const std::string hurt = Ask("hp " + std::to_string(wrensId), "HP " + std::to_string(wrensId) + " ");
        ASSERT_EQ(hurt, "2 0") << m_wren->Output();
        // The ford's own region, which both machines loaded from the area's file.
        CGameTrigger* trap = nullptr;
        for (CPointerList::Position p = area->m_lLayer[1].GetHeadPosition(); p != nullptr && trap == nullptr;)
            trap = dynamic_cast<CGameTrigger*>(FindObjectById(EntryToId(area->m_lLayer[1].GetNext(p))));
        ASSERT_NE(trap, nullptr);
        CScriptAction cast(113, member->m_pos, 0, 0);
        cast.m_text1 = CTextString("NETHEAL");
        cast.m_targetSpecifier.m_instanceID = member->m_id;
        trap->SetCurrentAction(cast);
        // The standard casting, which raises the spell-cast triggers.
        const int mode = g_nEngineMode;
        g_nEngineMode = 0;
        EXPECT_EQ(trap->ExecuteAction(), -1);
        g_nEngineMode = mode;
        m_app->GetMessageRouter().ProcessMessages();
        const auto* areaScript = dynamic_cast<const CGameScriptedObject*>(FindObjectById(area->m_iAreaScript));
        ASSERT_NE(areaScript, nullptr);
        EXPECT_TRUE(std::any_of(areaScript->m_pendingTriggers.begin(), areaScript->m_pendingTriggers.end(),
                                [](const std::unique_ptr<CScriptTrigger>& t) { return t->m_triggerID == 145; }));
        const std::string healed = "@ HP " + std::to_string(wrensId) + " 5 ";
        int frames = 0;
        ASSERT_TRUE(Until([&] {
            if (++frames % 10 == 0) Tell("hp " + std::to_string(wrensId));
            return m_wren->Output().find(healed) != std::string::npos;
        })) << m_wren->Output();

        // The same region casts a minor globe (opcode 155, the member's own overlay) at the member:
        // the effect applies on Wren, the member's owner, whose switch shows the globe there and on
        // the host's copy of it (the hall's stage above reads the globe's pixels).
        cast.m_text1 = CTextString("NETGLOBE");
        trap->SetCurrentAction(cast);
        g_nEngineMode = 0;
        EXPECT_EQ(trap->ExecuteAction(), -1);
        g_nEngineMode = mode;
        m_app->GetMessageRouter().ProcessMessages();
        const std::string shown = "@ HP " + std::to_string(wrensId) + " 5 ";
        frames = 0;
        ASSERT_TRUE(Until([&] {
            if (++frames % 10 == 0) Tell("hp " + std::to_string(wrensId));
            const std::string out = m_wren->Output();
            const size_t at = out.rfind(shown);
            return at != std::string::npos && out.substr(at, out.find('\n', at) - at).find(" overlay 5") != std::string::npos;
        })) << m_wren->Output();
        ASSERT_TRUE(Until([&] { return member->m_bMinorGlobeVisual == 1; }));
    }

    // An effect that summons from a table (opcode 127), given to the ford's region: the creature
    // it makes here is built on Wren under the host's pair.
    {
        CGameArea* area = Game().GetVisibleArea();
        CGameTrigger* region = nullptr;
        for (CPointerList::Position p = area->m_lLayer[1].GetHeadPosition(); p != nullptr && region == nullptr;)
            region = dynamic_cast<CGameTrigger*>(FindObjectById(EntryToId(area->m_lLayer[1].GetNext(p))));
        ASSERT_NE(region, nullptr);
        std::vector<int32_t> before;
        for (CGameSprite* c : AllCreaturesOf(area)) before.push_back(c->m_id);
        CEffectBlock summon;
        InitEffectRecord(summon, 127);
        summon.m_nParam1 = 1;
        summon.m_nTiming = 1;
        summon.m_resource = CResourceName("NETSUMT");
        region->AddEffect(CActiveEffect::Create(summon, region->m_pos, region->m_id, CPosition{200, 240}, -1),
                          CGameSprite::kTimedEffects, 1, 1);
        m_app->GetMessageRouter().ProcessMessages();
        CGameSprite* summoned = nullptr;
        for (CGameSprite* c : AllCreaturesOf(area))
            if (std::find(before.begin(), before.end(), c->m_id) == before.end()) summoned = c;
        ASSERT_NE(summoned, nullptr);
        EXPECT_EQ(summoned->m_resRef, CResourceName("SPCALLED"));
        const std::string pair = own + " " + std::to_string(summoned->m_id);
        std::string seen;
        ASSERT_TRUE(Until([&] { return (seen = Ask("look " + pair, "LOOK " + pair + " ")) != "none"; })) << seen;
    }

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

    // The host's text screen shows on both machines. The host's Done waits on its waiting menu
    // until Wren's Done has sent 'S' 49; then the host's "tc" brings both back to the world.
    CScreenChapter& chapter = *m_app->GetEngineChapter();
    const auto chapterFrames = [&](auto done) {
        return Until([&] {
            if (m_app->GetActiveEngine() == &chapter) chapter.OnFrameRender();
            return done();
        });
    };
    size_t from = m_wren->Output().size();
    ASSERT_TRUE(chapter.RequestTextScreen(CTextString("CHPTXT1")));
    EXPECT_EQ(chapter.m_nEngineState, CScreenChapter::kStateChapter);
    ASSERT_TRUE(Until([&] { return m_wren->Output().find("@ SCREEN chapter", from) != std::string::npos; }))
        << m_wren->Output();
    chapter.OnDoneButtonClick();
    EXPECT_EQ(chapter.m_bWaiting, 1);
    for (int frame = 0; frame < 20; ++frame) {
        Frame();
        chapter.OnFrameRender();
    }
    EXPECT_EQ(m_app->GetActiveEngine(), &chapter) << "the host waits for Wren";
    from = m_wren->Output().size();
    Tell("chapterdone");
    ASSERT_TRUE(chapterFrames([&] { return m_app->GetActiveEngine() == m_app->GetEngineWorld(); }))
        << m_wren->Output();
    ASSERT_TRUE(Until([&] { return m_wren->Output().find("@ SCREEN world", from) != std::string::npos; }))
        << m_wren->Output();

    // Wren's movie plays nothing there: it asks the host, who starts it for both.
    if (m_app->GetEngineProjector() == nullptr) m_app->m_pEngineProjector = std::make_unique<CVastelProjector>();
    from = m_wren->Output().size();
    Tell("movie NETFILM");
    ASSERT_TRUE(Until([&] { return m_wren->Output().find("@ MOVIE NETFILM", from) != std::string::npos; }))
        << m_wren->Output();
    const size_t asked = m_wren->Output().find("@ MOVIEREQUEST ", from);
    ASSERT_NE(asked, std::string::npos) << m_wren->Output();
    EXPECT_EQ(m_wren->Output().compare(asked, 18, "@ MOVIEREQUEST 0 \n"), 0) << m_wren->Output().substr(asked, 40);
    EXPECT_LT(asked, m_wren->Output().find("@ MOVIE NETFILM", from));
    EXPECT_EQ(m_app->GetEngineProjector()->m_lastStarted, CResourceName("NETFILM"));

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
    // The peer may travel.
    Game().m_multiplayerSettings.SetPermission(1, 1, true);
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
