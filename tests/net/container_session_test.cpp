// A chest's contents and trap between real ENet peers on 127.0.0.1: this process hosts the chest
// with the application's own network object, game and message router; a network driver joins,
// sends the item change a client makes and reports the lists and states the host sends back.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/process_runner.h"
#include "core/types/byte_writer.h"
#include "creature/game_sprite.h"
#include "game/game_fixture.h"
#include "game/object_id_table.h"
#include "messages/creature/message_give_item.h"
#include "messages/creature/message_sprite_equipment.h"
#include "messages/message_elements.h"
#include "messages/message_router.h"
#include "messages/session/multiplayer_messages.h"
#include "messages/world/message_container.h"
#include "messages/world/message_door.h"
#include "net/multiplayer_network.h"
#include "net/network_ui_fixture.h"
#include "messages/world/message_store.h"
#include "rules/item_instance.h"
#include "rules/shop.h"
#include "rules/store_file.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"
#include "world/objects/game_container.h"
#include "writers/item_writer.h"

namespace {

const std::string kChestNetworkDriver = test::BinaryDir() + "/tests/net/network_driver";

// The host takes the default port, so the suite holds the fixed-port lock.
class FixedPortChestSession : public test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        const std::vector<uint8_t> item = WriteItemFile(SItemFile{});
        for (const char* name : {"GEMA", "GEMB"}) Install(std::string("override/") + name + ".itm", std::string(item.begin(), item.end()));
        SItemFile droppable;
        droppable.m_header.m_dwFlags = 0x4;
        const std::vector<uint8_t> gem = WriteItemFile(droppable);
        Install("override/GEMD.itm", std::string(gem.begin(), gem.end()));
        CStoreFileContents bag = MakeStore(CShop::kContainerType, 100, 100, 0);
        CStoreStockEntry gems;
        gems.m_name = CResourceName("GEMA");
        gems.m_nCount = 3;
        bag.m_stock = {gems};
        bag.m_purchased = {0};
        const std::vector<uint8_t> store = WriteStoreFile(bag, true);
        Install("override/SATCH.sto", std::string(store.begin(), store.end()));
        // The sample's slot groups, which bound a requested slot.
        std::ifstream slots(test::SourceDir() + "/sample/override/ITMSLOTS.2da", std::ios::binary);
        Install("override/ITMSLOTS.2da", std::string(std::istreambuf_iterator<char>(slots), {}));
        ASSERT_TRUE(test::LoadNetworkUiFixture(L, test::SourceDir() + "/tests/net/network_ui_fixture.lua"));
        Start();
    }
    void TearDown() override {
        if (m_client) {
            m_client->Signal(SIGTERM);
            m_client->Wait(test::kWaitMs);
        }
        if (m_nChest != -1) GetObjectIdTable().Remove(m_nChest);
        if (m_app) {
            for (auto& cached : Game().m_apStoreCache) cached.reset();
            m_app->GetMessageRouter().DeleteQueuedMessages();
            Network().CloseSession();
        }
        GameTest::TearDown();
    }
    bool Host() { return test::HostOnDefaultPort(Network()); }
    // The host's frames (the network and the messages) until the driver's output shows the text.
    bool FramesUntil(const std::string& text) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(test::kWaitMs);
        while (std::chrono::steady_clock::now() < until) {
            Frame();
            if (m_client->WaitForOutput(text, 2)) return true;
        }
        return false;
    }
    template <typename Condition>
    bool HostFramesUntil(Condition done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(test::kWaitMs);
        while (std::chrono::steady_clock::now() < until) {
            Frame();
            if (done()) return true;
            m_client->WaitForOutput("\n@ never", 2);
        }
        return false;
    }
    void Frame() {
        Network().Update();
        Network().ConnectPendingPlayers();
        m_app->GetMessageRouter().ProcessMessages();
    }
    void Tell(const std::string& line) { std::ofstream(m_commands, std::ios::app) << line << "\n"; }
    // The payload the host sends for a message about the chest, as the driver prints it.
    void Send(const CEngineMessage& message) {
        std::vector<uint8_t> payload;
        message.Marshal(payload);
        Tell("packet Host C" + std::to_string(message.GetSubType()) + " " + test::HexBytes(payload));
    }
    static std::string Printed(const CEngineMessage& message) {
        std::vector<uint8_t> payload;
        message.Marshal(payload);
        return "C" + std::to_string(message.GetSubType()) + " hex" + test::HexBytes(payload) + "\n";
    }

    CGameContainer m_chest;
    int32_t m_nChest = -1;
    test::TempDir m_folder;
    std::string m_commands;
    std::unique_ptr<test::ChildProcess> m_client;
};

TEST_F(FixedPortChestSession, AClientsItemReachesTheOwnerAndTheListAndTrapComeBack) {
    ASSERT_TRUE(Host());
    m_commands = m_folder.path() + "/wren.cmd";
    std::ofstream(m_commands).flush();
    m_client = std::make_unique<test::ChildProcess>();
    ASSERT_TRUE(m_client->Start(kChestNetworkDriver, {"join", "127.0.0.1", "Wren", "--commands", m_commands},
                                m_install.path(), {}));
    ASSERT_TRUE(FramesUntil("@ SLOTS 1:Host* 2:Wren+")) << m_client->Output();
    ASSERT_TRUE(HostFramesUntil([this] { return Network().m_playerConnected[1] != 0; }));

    const int32_t own = Network().m_nOwnPlayerId;
    // Listed, the host takes the engine messages of the game.
    Game().m_multiplayerSettings.SetPlayerListed(own, true, false);
    ASSERT_EQ(GetObjectIdTable().Add(m_nChest, &m_chest), CObjectIdTable::kDone);
    m_chest.m_ownerPlayerId = own;
    m_chest.m_ownerObjectId = m_nChest;
    m_chest.m_nTrapped = 1;
    m_chest.m_nTrapDetected = 1;
    Game().m_remoteIds.Add(own, m_nChest, m_nChest, false);
    auto held = std::make_unique<CItemInstance>();
    held->ConstructFromRecord(CResourceName("GEMA"), 2, 0, 0, 0, 0);
    m_chest.m_items.push_back(std::move(held));

    // The client's item change: the set-item message to the chest's owner, by the chest's
    // reference there.
    CItemInstance given;
    given.ConstructFromRecord(CResourceName("GEMB"), 5, 0, 0, 0, 0);
    const CMessageSetContainerItem change(given, CMessageSetContainerItem::kAppend, 0, m_nChest, m_nChest);
    std::vector<uint8_t> payload;
    change.Marshal(payload);
    ASSERT_FALSE(payload.empty());
    Tell("packet Host C12 " + test::HexBytes(payload));
    ASSERT_TRUE(HostFramesUntil([this] { return m_chest.m_items.size() == 2; })) << m_client->Output();
    ASSERT_NE(m_chest.m_items[1], nullptr);
    EXPECT_EQ(m_chest.m_items[1]->GetResRef(), CResourceName("GEMB"));
    EXPECT_EQ(m_chest.m_items[1]->GetRawUsage(0), 5);
    // The owner's whole list goes back: the client holds what the host holds.
    const std::string list = Printed(CMessageContainerItems(&m_chest, m_nChest, m_nChest));
    EXPECT_TRUE(FramesUntil(list)) << list << m_client->Output();

    m_chest.SpringTrapOnOpen(CObjectSpecifier());
    const std::string trap = Printed(CMessageContainerTrapState(m_chest.m_dwFlags, 0, 1, m_nChest, m_nChest));
    EXPECT_TRUE(FramesUntil(trap)) << trap << m_client->Output();
    EXPECT_EQ(m_chest.m_nTrapped, 0);

    // The client's thief picks the chest's lock: the lock word goes to the owner, which stores it
    // and announces the chest's state to the players.
    m_chest.m_dwFlags = CGameContainer::kFlagLocked | CGameContainer::kFlagResetTrap;
    Send(CMessageSetLockFlags(CGameContainer::kFlagResetTrap, m_nChest, m_nChest));
    ASSERT_TRUE(HostFramesUntil([this] { return m_chest.m_dwFlags == CGameContainer::kFlagResetTrap; }))
        << m_client->Output();
    const std::string unlocked =
        Printed(CMessageContainerTrapState(CGameContainer::kFlagResetTrap, 0, 1, m_nChest, m_nChest));
    EXPECT_TRUE(FramesUntil(unlocked)) << unlocked << m_client->Output();

    // The client's item requests, as a client's drops send them: a 'G' drop into the chest's third
    // slot is placed by the host; a 'G' whose object is no container and a 'P' onto the host's
    // party member with a slot of 9999 are refused with nothing changed.
    CGameSprite* member = NewCreature();
    member->m_ownerPlayerId = own;
    member->m_ownerObjectId = member->m_id;
    Game().m_remoteIds.Add(own, member->m_id, member->m_id, false);
    Game().m_aPortraitIds[0] = Game().m_aPartyIds[0] = member->m_id;
    Game().m_nCharacterCount = 1;
    constexpr int32_t kNoObject = 4242;
    Game().m_remoteIds.Add(own, kNoObject, kNoObject, false);
    const auto request = [&](char operation, int32_t remoteId, int16_t slot) {
        CByteWriter w;
        w.U8(uint8_t(operation));
        w.U32(uint32_t(own));
        w.I32(remoteId);
        w.I16(slot);
        w.I16(-1);  // the whole stack
        w.U8(1);
        CItemInstance held;
        held.ConstructFromRecord(CResourceName("GEMA"), 1, 0, 0, 0, 0);
        WriteItemRecord(w, held);
        Tell("packet Host IR " + test::HexBytes(w.Data()));
    };
    const auto reply = [](uint8_t result, int32_t value) {
        return "I114 hex" + test::HexBytes(CMultiplayerMessages::WriteItemReply(result, nullptr, value)) + "\n";
    };
    request('G', m_nChest, 2);
    ASSERT_TRUE(FramesUntil(reply(1, -1))) << m_client->Output();
    ASSERT_TRUE(HostFramesUntil([this] { return m_chest.m_items.size() == 3; })) << m_client->Output();
    ASSERT_NE(m_chest.m_items[2], nullptr);
    EXPECT_EQ(m_chest.m_items[2]->GetResRef(), CResourceName("GEMA"));

    request('G', kNoObject, 0);
    ASSERT_TRUE(FramesUntil(reply(0, -1))) << m_client->Output();
    request('P', member->m_id, 9999);
    ASSERT_TRUE(FramesUntil(reply(0, 0xF00028))) << m_client->Output();
    // Cut short after its operation: answered, refused, so that the sender does not wait.
    const auto refusals = [&] {
        const std::string out = m_client->Output(), refused = reply(0, -1);
        size_t n = 0;
        for (size_t at = out.find(refused); at != std::string::npos; at = out.find(refused, at + 1)) ++n;
        return n;
    };
    Tell("packet Host IR 47");
    EXPECT_TRUE(HostFramesUntil([&] { return refusals() == 2; })) << m_client->Output();
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_EQ(m_chest.m_items.size(), 3u);
    for (int slot = 0; slot < member->m_inventory.GetSlotCount(); ++slot)
        EXPECT_EQ(member->m_inventory[slot], nullptr) << slot;
    Game().m_aPortraitIds[0] = Game().m_aPartyIds[0] = -1;
    Game().m_nCharacterCount = 0;

    // An item the host's script gives to the client's creature goes to the client once; the host's
    // copy of the creature changes only when the client's equipment message brings the slot back.
    const int32_t wren = Network().m_playerIds[1];
    constexpr int32_t kWrensCreature = 77;
    constexpr int kFirstPackSlot = 20;
    CGameSprite* scout = NewCreature();
    scout->m_ownerPlayerId = wren;
    scout->m_ownerObjectId = kWrensCreature;
    Game().m_remoteIds.Add(wren, kWrensCreature, scout->m_id, false);
    CItemInstance token;
    token.ConstructFromRecord(CResourceName("GEMB"), 1, 0, 0, 0, 0);
    const std::string give = Printed(CMessageGiveItem(token, -1, scout->m_id));
    SendToRouter(new CMessageGiveItem(token, -1, scout->m_id));
    ASSERT_TRUE(FramesUntil(give)) << give << m_client->Output();
    for (int i = 0; i < 10; ++i) Frame();
    const std::string out = m_client->Output();
    EXPECT_EQ(out.find(give), out.rfind(give)) << "sent once";
    for (int slot = 0; slot < scout->m_inventory.GetSlotCount(); ++slot)
        EXPECT_TRUE(scout->m_inventory[slot] == nullptr) << "the owner places it, not the host: " << slot;
    CByteWriter equipment;
    equipment.U32(uint32_t(wren));
    equipment.I32(kWrensCreature);
    equipment.U16(1);
    equipment.U8(37);  // the fists
    equipment.I16(0);
    equipment.U16(kFirstPackSlot);
    WriteItemRecord(equipment, token);
    Tell("packet Host C" + std::to_string(CMessageSpriteEquipment::kSubType) + " " + test::HexBytes(equipment.Data()));
    ASSERT_TRUE(HostFramesUntil([&] { return scout->m_inventory[kFirstPackSlot] != nullptr; })) << m_client->Output();
    EXPECT_EQ(scout->m_inventory[kFirstPackSlot]->GetResRef(), CResourceName("GEMB"));
    int occupied = 0;
    for (int slot = 0; slot < scout->m_inventory.GetSlotCount(); ++slot) occupied += scout->m_inventory[slot] != nullptr;
    EXPECT_EQ(occupied, 1);

    // A script's transfer of the host's creature's items to the client's creature: the host hands
    // each item of the kind over (once, to its owner), and takes it out of the giver. The sample's
    // slots: the other hand 9, a weapon 10, a quiver 14, a quick item 17, the backpack 20 and 21,
    // the fists 37; the item in 21 may not be dropped.
    CGameSprite* giver = NewCreature();
    giver->m_ownerPlayerId = own;
    giver->m_ownerObjectId = giver->m_id;
    Game().m_remoteIds.Add(own, giver->m_id, giver->m_id, false);
    const int slots[] = {9, 10, 14, 17, 20, 21, 37};
    // Told apart on the wire by their usage: the kind and the slot.
    const auto gem = [](int kind, int slot) {
        auto item = std::make_unique<CItemInstance>();
        item->ConstructFromRecord(CResourceName("GEMD"), uint16_t(kind * 100 + slot), 0, 0, 0, slot == 21 ? 0x8 : 0);
        return item;
    };
    struct STransfer {
        int kind;
        std::vector<int> taken;
    };
    const STransfer transfers[] = {
        {0, {9, 10, 14, 17, 20}}, {1, {20}}, {2, {9, 10, 14, 17}}, {3, {10}}, {4, {17}}};
    for (const STransfer& t : transfers) {
        for (int slot : slots) giver->m_inventory[slot] = gem(t.kind, slot);
        const std::string before = m_client->Output();
        scout->TakeItemsFrom(*giver, t.kind);
        for (int slot : t.taken) {
            const std::string handed = Printed(CMessageGiveItem(*gem(t.kind, slot), giver->m_id, scout->m_id));
            EXPECT_TRUE(FramesUntil(handed)) << "kind " << t.kind << " slot " << slot << "\n" << m_client->Output();
        }
        for (int i = 0; i < 10; ++i) Frame();
        for (int slot : slots) {
            const bool taken = std::find(t.taken.begin(), t.taken.end(), slot) != t.taken.end();
            EXPECT_EQ(giver->m_inventory[slot] == nullptr, taken) << "kind " << t.kind << " slot " << slot;
            const std::string handed = Printed(CMessageGiveItem(*gem(t.kind, slot), giver->m_id, scout->m_id));
            const std::string now = m_client->Output().substr(before.size());
            size_t sent = 0;
            for (size_t at = now.find(handed); at != std::string::npos; at = now.find(handed, at + 1)) ++sent;
            EXPECT_EQ(sent, taken ? 1u : 0u) << "kind " << t.kind << " slot " << slot;
        }
        for (int slot : slots) giver->m_inventory[slot].reset();
    }
}

// A client's bag work reaches the host's cached store once each: it demands the store, puts an
// item in, takes one out and releases it; the host's own use keeps the store cached. Then the
// client's game takes one as a purchase does: the host's cached copy has one fewer and the
// client's own copy is tagged; opening the store on the client's store screen fetches the host's
// copy, which offers what the host holds, and the client's use is given back at the close.
TEST_F(FixedPortChestSession, AClientsBagChangesReachTheHostsCachedStoreOnce) {
    ASSERT_TRUE(Host());
    m_commands = m_folder.path() + "/wren.cmd";
    std::ofstream(m_commands).flush();
    m_client = std::make_unique<test::ChildProcess>();
    ASSERT_TRUE(m_client->Start(kChestNetworkDriver, {"join", "127.0.0.1", "Wren", "--commands", m_commands, "--world"},
                                m_install.path(), {}));
    ASSERT_TRUE(FramesUntil("@ SLOTS 1:Host* 2:Wren+")) << m_client->Output();
    ASSERT_TRUE(HostFramesUntil([this] { return Network().m_playerConnected[1] != 0; }));
    Game().m_multiplayerSettings.SetPlayerListed(Network().m_nOwnPlayerId, true, false);

    const CResourceName satch("SATCH");
    CShop* cached = Game().DemandStore(satch, false);  // the host's own store screen
    ASSERT_NE(cached, nullptr);
    auto uses = [this] {
        for (int i = 0; i < CVelGame::kStoreCacheSlots; ++i)
            if (Game().m_apStoreCache[i] && Game().m_apStoreCache[i]->m_name == CResourceName("SATCH"))
                return int(Game().m_aStoreCacheUses[i]);
        return 0;
    };
    Send(CMessageDemandStore(satch, -1, -1));
    ASSERT_TRUE(HostFramesUntil([&] { return uses() == 2; })) << m_client->Output();
    CStoredItemRecord added;
    added.m_name = CResourceName("GEMB");
    added.m_nUsage[0] = 1;
    Send(CMessageStoreAddItem(satch, added, -1, -1));
    ASSERT_TRUE(HostFramesUntil([&] { return cached->GetTotalStock() == 4; })) << m_client->Output();
    Send(CMessageStoreRemoveItem(satch, CResourceName("GEMA"), 0, -1, -1));
    ASSERT_TRUE(HostFramesUntil([&] { return cached->GetTotalStock() == 3; })) << m_client->Output();
    Send(CMessageReleaseStore(satch, -1, -1));
    ASSERT_TRUE(HostFramesUntil([&] { return uses() == 1; })) << m_client->Output();
    // A few more frames: nothing arrives twice.
    for (int i = 0; i < 20; ++i) Frame();
    EXPECT_EQ(cached->GetTotalStock(), 3u);
    EXPECT_NE(cached->FindItemIndex(CResourceName("GEMB"), false, false), CShop::kNotFound);
    EXPECT_EQ(cached->GetStockCount(cached->FindItemIndex(CResourceName("GEMA"), false, false)), 2u);
    EXPECT_EQ(uses(), 1);

    Tell("take SATCH GEMA");
    ASSERT_TRUE(FramesUntil("@ TAKE GEMA STOO\n")) << m_client->Output();
    ASSERT_TRUE(HostFramesUntil([&] { return cached->GetTotalStock() == 2; })) << m_client->Output();
    EXPECT_EQ(uses(), 1) << "the take's use given back";
    Tell("shop SATCH GEMA");
    ASSERT_TRUE(FramesUntil("@ SHOP 1 1\n")) << "the host's copy, not the one the client had: " << m_client->Output();
    ASSERT_TRUE(HostFramesUntil([&] { return uses() == 1; })) << m_client->Output();
    for (int i = 0; i < 20; ++i) Frame();
    EXPECT_EQ(uses(), 1);
    EXPECT_EQ(cached->GetTotalStock(), 2u);
}

}  // namespace
