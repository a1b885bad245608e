// The container and store messages against the independent encoder, and what they do where they
// arrive.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "resources/catalog/resource_catalog.h"
#include "game/vel_game.h"
#include "game_fixture.h"
#include "messages/element_vectors.h"
#include "messages/creature/message_transfer_items.h"
#include "messages/message_router.h"
#include "messages/world/message_container.h"
#include "messages/world/message_store.h"
#include "rules/item_instance.h"
#include "rules/shop.h"
#include "rules/store_file.h"
#include "net/multiplayer_network.h"
#include "support/log_capture.h"
#include "world/objects/game_container.h"
#include "writers/item_writer.h"

namespace {

// Covers two things that messages keep in step between machines: the contents and trap state of a
// container, and the stores that the host caches while they are in use. The base fixture has one
// chest and one creature, both reachable by local id and by their owner's reference; the derived
// one adds a bag store on disk and an open session as host or client. Packets are compared with
// vectors, then damaged or run, and the result is read from the chest, the cached store or the
// store file. In the host tests a demand has to come before removals, additions or replacements,
// since these act on the cached copy.
std::unique_ptr<CItemInstance> ContainerTestItem(const char* name, uint16_t usage0, uint32_t flags) {
    auto item = std::make_unique<CItemInstance>();
    // The argument before the flags is the expiry. Items made here get 0, and the expiry test
    // relies on such an item staying when the clock has moved on.
    item->ConstructFromRecord(CResourceName(name), usage0, 0, 0, 0, flags);
    return item;
}

class ContainerMessagesTest : public test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // One plain item file for each name the chest tests use, installed before Start.
        // InstallBag runs later and has to call dimmInit itself.
        for (const char* name : {"SWORD1", "MISC07", "GEM1", "GEM2", "GEM3", "GEM4"}) {
            const std::vector<uint8_t> bytes = WriteItemFile(SItemFile{});
            Install(std::string("override/") + name + ".itm", std::string(bytes.begin(), bytes.end()));
        }
        Start();
        GetObjectIdTable().Add(m_nChest, &m_chest);
        m_chest.m_ownerPlayerId = test::kOwner;
        m_chest.m_ownerObjectId = test::kRemote;
        Game().m_remoteIds.Add(test::kOwner, test::kRemote, m_nChest, false);
        m_pGiver = NewCreature();
        m_pGiver->m_ownerPlayerId = test::kOwner;
        // The chest holds kRemote, so the giver takes the next number to keep the two references
        // distinct.
        m_pGiver->m_ownerObjectId = test::kRemote + 1;
        Game().m_remoteIds.Add(test::kOwner, test::kRemote + 1, m_pGiver->m_id, false);
        m_vectors = test::LoadMessageVectors("container_message_vectors.py");
        // Keeps the loop over the vectors from passing on an incomplete file.
        ASSERT_EQ(m_vectors.size(), 8u);
    }
    void TearDown() override {
        m_app->GetMessageRouter().DeleteQueuedMessages();
        // m_chest is a member and the table only has its address, so the entry goes before the
        // fixture does.
        GetObjectIdTable().Remove(m_nChest);
        GameTest::TearDown();
    }
    std::unique_ptr<CEngineMessage> Build(const std::string& name) {
        // The list is rebuilt from scratch so the result does not depend on what the chest held.
        // The empty slot in the middle makes three slots but two occupied ones, which tests that
        // positions survive the wire.
        if (name == "container_items") {
            m_chest.m_items.clear();
            m_chest.m_items.push_back(ContainerTestItem("SWORD1", 1, 1));
            m_chest.m_items.push_back(nullptr);
            m_chest.m_items.push_back(ContainerTestItem("MISC07", 120, 1));
            return std::make_unique<CMessageContainerItems>(&m_chest, m_nChest, m_nChest);
        }
        // No container at all gives an empty list, yet the target id still names the chest, so a
        // payload is written.
        if (name == "container_items_empty") return std::make_unique<CMessageContainerItems>(nullptr, m_nChest, m_nChest);
        if (name == "container_trap_state")
            return std::make_unique<CMessageContainerTrapState>(0x09, 1, 1, m_nChest, m_nChest);
        // Store messages find their store by resource name, so sender and target stay -1.
        if (name == "demand_store") return std::make_unique<CMessageDemandStore>(CResourceName("BAG01"), -1, -1);
        if (name == "release_store") return std::make_unique<CMessageReleaseStore>(CResourceName("BAG01"), -1, -1);
        // Fills the first and third usage counts with different values and leaves the second as
        // constructed, so usage counts written in the wrong order would change the bytes.
        if (name == "store_add_item") {
            CStoredItemRecord record;
            record.m_name = CResourceName("GEM1");
            record.m_nExpiry = 300;
            record.m_nUsage[0] = 5;
            record.m_nUsage[2] = 2;
            record.m_dwFlags = 1;
            auto add = std::make_unique<CMessageStoreAddItem>(CResourceName("BAG01"), record, -1, -1);
            // The constructor takes no options, so the mark is set afterwards; the cache test
            // clears it again on the received copy.
            add->m_nAddOptions = CMessageStoreAddItem::kOptionMark;
            return add;
        }
        if (name == "transfer_items") return std::make_unique<CMessageTransferItems>(2, m_nChest, m_pGiver->m_id);
        if (name == "store_remove_item")
            return std::make_unique<CMessageStoreRemoveItem>(CResourceName("BAG01"), CResourceName("SWORD1"), 1, -1, -1);
        return nullptr;
    }

    CGameContainer m_chest;
    int32_t m_nChest = -1;
    // Comes from NewCreature, and TearDown does not delete it.
    CGameSprite* m_pGiver = nullptr;
    std::map<std::string, test::SMessageVector> m_vectors;
};

TEST_F(ContainerMessagesTest, PayloadsMatchTheIndependentEncoderBothWaysAndTruncationsFail) {
    for (const auto& [name, vector] : m_vectors) {
        SCOPED_TRACE(name);
        std::unique_ptr<CEngineMessage> built = Build(name);
        ASSERT_NE(built, nullptr);
        EXPECT_EQ(built->GetSubType(), vector.subType);
        EXPECT_EQ(built->GetRoute(), FindMessageClass(vector.subType)->m_nRoute);
        std::vector<uint8_t> payload;
        built->Marshal(payload);
        EXPECT_EQ(payload, vector.payload);
        const std::vector<uint8_t> packet = test::MessagePacket(vector);
        std::unique_ptr<CEngineMessage> received(CreateEngineMessage(vector.subType));
        ASSERT_NE(received, nullptr) << "registered in the factory";
        ASSERT_TRUE(received->Unmarshal(packet));
        std::vector<uint8_t> again;
        // A container message writes nothing if its target has no live object, so equal bytes here
        // also show that the reference was mapped back to the chest.
        received->Marshal(again);
        EXPECT_EQ(again, vector.payload);
        // Each prefix, from no bytes to all but the last, must be refused by a message that has
        // read nothing before.
        for (size_t cut = 0; cut < packet.size(); ++cut) {
            std::unique_ptr<CEngineMessage> shorter(CreateEngineMessage(vector.subType));
            EXPECT_FALSE(shorter->Unmarshal(std::span(packet).first(cut))) << "cut at " << cut;
        }
    }
}

TEST_F(ContainerMessagesTest, ACountPastThePacketIsRefusedWithItsLogLineAndAnUnknownChestKeepsNone) {
    std::vector<uint8_t> packet = test::MessagePacket(m_vectors["container_items"]);
    packet[3 + 10] = 0xFF;  // the occupied count: 255 entries in a packet of two
    test::LogCapture log;
    CMessageContainerItems overlong;
    EXPECT_FALSE(overlong.Unmarshal(packet));
    // A refused list must not leave the entries read before the failure behind.
    EXPECT_TRUE(overlong.m_items.empty());
    EXPECT_TRUE(log.Contains("CMessageContainerItems")) << "names the message";
    EXPECT_TRUE(log.Contains("past the packet"));

    // A container this machine does not know: read, and the run finds nothing.
    packet = test::MessagePacket(m_vectors["container_items"]);
    // One flipped bit in the second half of the target reference makes it unknown here. Unlike a
    // bad count this is no error: the message still reads to its end.
    packet[3 + 4] ^= 0x40;
    CMessageContainerItems unknown;
    ASSERT_TRUE(unknown.Unmarshal(packet));
    EXPECT_EQ(unknown.m_targetId, -1);
    // Three, not two: the empty slot counts as an entry.
    EXPECT_EQ(unknown.m_items.size(), 3u);
    unknown.Run();
    packet = test::MessagePacket(m_vectors["container_trap_state"]);
    packet[3 + 4] ^= 0x40;
    CMessageContainerTrapState unknownTrap;
    ASSERT_TRUE(unknownTrap.Unmarshal(packet));
    EXPECT_EQ(unknownTrap.m_targetId, -1);
}

// The owner's list replaces the copy's: slots keep their places, surplus slots are emptied.
TEST_F(ContainerMessagesTest, AReceivedListReplacesTheItemsAndEmptiesTheSurplus) {
    // One more item than the packet has slots, so there is a surplus to deal with.
    for (const char* name : {"GEM1", "GEM2", "GEM3", "GEM4"}) m_chest.m_items.push_back(ContainerTestItem(name, 1, 0));
    m_chest.m_bBusy = 1;
    CMessageContainerItems received;
    ASSERT_TRUE(received.Unmarshal(test::MessagePacket(m_vectors["container_items"])));
    received.Run();
    // The list does not shrink. GEM1 to GEM4 become SWORD1, empty, MISC07, empty: four slots, of
    // which CountItems counts two.
    ASSERT_EQ(m_chest.m_items.size(), 4u);
    ASSERT_NE(m_chest.m_items[0], nullptr);
    EXPECT_EQ(m_chest.m_items[0]->GetResRef(), CResourceName("SWORD1"));
    EXPECT_EQ(m_chest.m_items[1], nullptr);
    ASSERT_NE(m_chest.m_items[2], nullptr);
    // 120 is the usage Build gave MISC07, so the item's data arrived along with its name.
    EXPECT_EQ(m_chest.m_items[2]->GetRawUsage(0), 120);
    EXPECT_EQ(m_chest.m_items[3], nullptr) << "the old fourth item is gone";
    EXPECT_EQ(m_chest.CountItems(), 2);
    EXPECT_EQ(m_chest.m_bBusy, 0) << "the panel's transfer is answered";

    CMessageContainerTrapState trap;
    ASSERT_TRUE(trap.Unmarshal(test::MessagePacket(m_vectors["container_trap_state"])));
    // Run replaces flags and both trap values in one go; they are the values Build gave the
    // vector.
    trap.Run();
    EXPECT_EQ(m_chest.m_dwFlags, 0x09u);
    EXPECT_EQ(m_chest.m_nTrapped, 1);
    EXPECT_EQ(m_chest.m_nTrapDetected, 1);
}

// The list is read as the container gives its items: one that expired leaves before it is sent,
// and the item after it takes its slot.
TEST_F(ContainerMessagesTest, AnExpiredItemLeavesTheListBeforeItIsSent) {
    auto expiring = std::make_unique<CItemInstance>();
    // 300 is the expiry here, against 0 for the items from ContainerTestItem.
    expiring->ConstructFromRecord(CResourceName("GEM1"), 1, 0, 0, 300, 0);
    m_chest.m_items.push_back(std::move(expiring));
    m_chest.m_items.push_back(ContainerTestItem("GEM2", 1, 0));
    // The clock is set to 202500 before the message is built, because expiry is judged in the
    // constructor and not when the message is marshalled.
    Game().m_worldTimer.m_gameTime = 45 * 4500;
    // Building the message alters the chest: GEM1 is taken out and GEM2 moves from slot 1 to slot
    // 0, both in the message and in the chest.
    CMessageContainerItems list(&m_chest, m_nChest, m_nChest);
    ASSERT_EQ(list.m_items.size(), 1u);
    ASSERT_NE(list.m_items[0], nullptr);
    EXPECT_EQ(list.m_items[0]->GetResRef(), CResourceName("GEM2"));
    EXPECT_EQ(m_chest.m_items.size(), 1u);
}

TEST_F(ContainerMessagesTest, AGoneContainerSendsNothing) {
    CMessageContainerTrapState trap(1, 0, 0, m_nChest + 100, m_nChest + 100);
    // Starts with one byte in it, so an empty result shows that Marshal clears the buffer instead
    // of merely adding nothing.
    std::vector<uint8_t> payload{1};
    trap.Marshal(payload);
    EXPECT_TRUE(payload.empty());
    // Even with a live chest passed in, the id decides: no object is found under it, so nothing is
    // written.
    CMessageContainerItems items(&m_chest, m_nChest + 100, m_nChest + 100);
    payload = {1};
    items.Marshal(payload);
    EXPECT_TRUE(payload.empty());
}

// The host keeps a demanded store cached while any machine uses it, applies the others' removals
// to that copy and writes it back when the last user releases it; a client only marks its own copy
// outdated.
class StoreCacheMessagesTest : public ContainerMessagesTest {
protected:
    // Can be called again to put the full store back after a test has written over it.
    void InstallBag() {
        CStoreFileContents store = MakeStore(CShop::kContainerType, 100, 100, 0);
        CStoreStockEntry limited, unlimited;
        limited.m_name = CResourceName("SWORD1");
        // Three pieces of the limited entry let a single removal show as 2 rather than as a
        // vanished entry.
        limited.m_nCount = 3;
        unlimited.m_name = CResourceName("GEM1");
        // The unlimited entry has both the count 0xFFFF and the infinite mark; tests read the
        // count back to see whether it was touched.
        unlimited.m_nCount = 0xFFFF;
        unlimited.m_dwInfinite = 1;
        store.m_stock = {limited, unlimited};
        const std::vector<uint8_t> bytes = WriteStoreFile(store);
        Install("override/BAG01.sto", std::string(bytes.begin(), bytes.end()));
        // The file is installed after Start, so the resources have to be indexed again before the
        // store can be loaded.
        dimmInit();
    }
    // An absent entry reads as 0, the same as a count of zero, so tests that care about pruning
    // also look at the number of entries.
    static uint32_t StockOf(const CShop& store, const char* item) {
        const int index = store.FindItemIndex(CResourceName(item), false, false);
        return index == CShop::kNotFound ? 0 : store.GetStockEntry(index)->m_nCount;
    }
};

TEST_F(StoreCacheMessagesTest, TheHostCachesUntilTheLastReleaseAndAppliesRemovals) {
    InstallBag();
    OpenSession(true);
    const CResourceName bag("BAG01");
    CMessageDemandStore(bag, -1, -1).Run();
    // Two demands stand for two users, so the copy has to outlive the first release.
    CMessageDemandStore(bag, -1, -1).Run();
    CShop* cached = Game().FindCachedStore(bag);
    ASSERT_NE(cached, nullptr);
    // With 0 as the last value before the ids one piece is taken, 3 to 2. With 1, as for GEM1
    // below, the whole entry goes.
    CMessageStoreRemoveItem(bag, CResourceName("SWORD1"), 0, -1, -1).Run();
    EXPECT_EQ(StockOf(*cached, "SWORD1"), 2u) << "a limited entry counts down";
    CMessageStoreRemoveItem(bag, CResourceName("GEM1"), 1, -1, -1).Run();
    EXPECT_EQ(StockOf(*cached, "GEM1"), 0u) << "the unlimited entry is exhausted and pruned";
    CMessageStoreRemoveItem(bag, CResourceName("NOSUCH"), 0, -1, -1).Run();  // changes nothing
    CMessageReleaseStore(bag, -1, -1).Run();
    // The same address is expected, not just some copy: a reload would lose the removals made so
    // far.
    ASSERT_EQ(Game().FindCachedStore(bag), cached) << "one user is left";
    // The last release writes the store and drops the cached copy, so the pointer taken above must
    // not be used from here on.
    CMessageReleaseStore(bag, -1, -1).Run();
    EXPECT_EQ(Game().FindCachedStore(bag), nullptr);
    CShop written;
    written.LoadFromResource(bag);
    // Two entries were installed and GEM1 was pruned, which leaves one. Loading into a new shop
    // shows that the change reached the resource.
    EXPECT_EQ(written.GetStockEntryCount(), 1);
    EXPECT_EQ(StockOf(written, "SWORD1"), 2u);
    // A store whose resource does not load is not cached.
    CMessageDemandStore(CResourceName("NOBAG"), -1, -1).Run();
    EXPECT_EQ(Game().FindCachedStore(CResourceName("NOBAG")), nullptr);
}

TEST_F(StoreCacheMessagesTest, AddedItemsReachTheHostsCacheAndARecordNamingNoResourceIsRefused) {
    InstallBag();
    OpenSession(true);
    const CResourceName bag("BAG01");
    // Without a demand there is no cached copy for the additions to reach.
    CMessageDemandStore(bag, -1, -1).Run();
    std::unique_ptr<CEngineMessage> add(CreateEngineMessage(CMessageStoreAddItem::kSubType));
    std::vector<uint8_t> packet = test::MessagePacket(m_vectors["store_add_item"]);
    ASSERT_TRUE(add->Unmarshal(packet));
    // The cast holds because the factory built the object from this very subtype. The vector
    // carries the mark option, which is cleared to get a plain addition.
    static_cast<CMessageStoreAddItem&>(*add).m_nAddOptions = 0;  // a plain add: one more
    add->Run();
    EXPECT_EQ(StockOf(*Game().FindCachedStore(bag), "GEM1"), 0xFFFFu) << "the unlimited entry stays so";
    CStoredItemRecord sword;
    sword.m_name = CResourceName("SWORD1");
    // The total is taken after the GEM1 addition, so the one more expected below is the sword
    // alone.
    const uint32_t before = Game().FindCachedStore(bag)->GetTotalStock();
    CMessageStoreAddItem(bag, sword, -1, -1).Run();
    EXPECT_EQ(Game().FindCachedStore(bag)->GetTotalStock(), before + 1);
    CMessageStoreAddItem(CResourceName("NOBAG"), sword, -1, -1).Run();  // not cached: nothing

    // A backslash, a slash and a control character, each of which makes the name unusable as a
    // resource.
    for (const char* name : {"..\\X", "A/B", "GEM\x01"}) {
        SCOPED_TRACE(name);
        std::vector<uint8_t> crafted = packet;
        // The record begins after the header and the eight-byte store name, at 3 + 8 = 11. Its
        // name field is zeroed first, or the short A/B would keep the last character of GEM1.
        std::fill_n(crafted.begin() + 3 + 8, 8, uint8_t(0));
        std::copy_n(name, std::strlen(name), crafted.begin() + 3 + 8);
        test::LogCapture log;
        CMessageStoreAddItem refused;
        EXPECT_FALSE(refused.Unmarshal(crafted));
        EXPECT_TRUE(log.Contains("store-add-item message")) << "names the message";
        EXPECT_TRUE(log.Contains("at byte offset 11")) << "and where the record starts";
    }
    // Done after the loop, because each crafted packet starts as a copy of the intact one.
    packet.push_back(0);
    CMessageStoreAddItem longer;
    EXPECT_FALSE(longer.Unmarshal(packet)) << "a byte past the payload";
}

TEST_F(StoreCacheMessagesTest, AReplacedEntryKeepsItsCountAndANewNameNamingNoResourceIsRefused) {
    InstallBag();
    OpenSession(true);
    const CResourceName bag("BAG01");
    CMessageDemandStore(bag, -1, -1).Run();
    std::vector<uint8_t> payload;
    CMessageStoreReplaceItem(bag, CResourceName("SWORD1"), CResourceName("SWORD2"), -1, -1).Marshal(payload);
    // Three names of eight bytes: the store, the old item and the new one.
    ASSERT_EQ(payload.size(), 24u);
    // There is no vector for this message, so the three header bytes are put in front of the
    // payload by hand.
    std::vector<uint8_t> packet = {CEngineMessage::kPacketMark, CEngineMessage::kTypeEngine,
                                   CMessageStoreReplaceItem::kSubType};
    packet.insert(packet.end(), payload.begin(), payload.end());
    std::unique_ptr<CEngineMessage> replace(CreateEngineMessage(CMessageStoreReplaceItem::kSubType));
    ASSERT_TRUE(replace->Unmarshal(packet));
    replace->Run();
    // The entry is renamed in place: all three pieces go over to SWORD2 and none remain under
    // SWORD1.
    EXPECT_EQ(StockOf(*Game().FindCachedStore(bag), "SWORD2"), 3u);
    EXPECT_EQ(StockOf(*Game().FindCachedStore(bag), "SWORD1"), 0u);
    replace->Run();  // nothing of the old name left: nothing changes
    EXPECT_EQ(StockOf(*Game().FindCachedStore(bag), "SWORD2"), 3u);

    for (const char* name : {"..\\X", "A/B"}) {
        SCOPED_TRACE(name);
        std::vector<uint8_t> crafted = packet;
        // The new name comes after the header and two names, 3 + 16 = 19, which is also the offset
        // the log has to give.
        std::fill_n(crafted.begin() + 3 + 16, 8, uint8_t(0));
        std::copy_n(name, std::strlen(name), crafted.begin() + 3 + 16);
        test::LogCapture log;
        CMessageStoreReplaceItem refused;
        EXPECT_FALSE(refused.Unmarshal(crafted));
        EXPECT_TRUE(log.Contains("store-replace-item message"));
        EXPECT_TRUE(log.Contains("at byte offset 19")) << "where the new name starts";
    }
    packet.push_back(0);
    CMessageStoreReplaceItem longer;
    EXPECT_FALSE(longer.Unmarshal(packet)) << "a byte past the payload";
}

TEST_F(StoreCacheMessagesTest, AClientOnlyMarksItsCopyOutdated) {
    InstallBag();
    // False opens the session as a client, so the same messages take the other path.
    OpenSession(false);
    const CResourceName bag("BAG01");
    CMessageDemandStore(bag, -1, -1).Run();
    // A demand run on a client leaves its cache empty; only the host holds the shared copy.
    EXPECT_EQ(Game().FindCachedStore(bag), nullptr);
    CMessageStoreRemoveItem(bag, CResourceName("SWORD1"), 0, -1, -1).Run();
    CShop local;
    local.LoadFromResource(bag);
    // Marking works through the stored resource: once it is marked, a load no longer finds the
    // usual signature.
    EXPECT_NE(local.m_nSignature, 0x524F5453u) << "read afresh from the host next time";
}

// A day-old pile on the host empties its bag through the store cache and tells the others each
// removal; a client whose copy is outdated and cannot fetch the host's skips the bag.
TEST_F(StoreCacheMessagesTest, ADayOldPileEmptiesItsBagThroughTheHostsCacheAndAClientSkipsAStaleBag) {
    SItemFile bagItem;
    bagItem.m_header.m_nItemType = CGameContainer::kItemTypeBag;
    const std::vector<uint8_t> bytes = WriteItemFile(bagItem);
    // The item file makes BAG01 a bag and the store file of the same name holds what is in it. It
    // is installed first so that the indexing in InstallBag picks up both.
    Install("override/BAG01.itm", std::string(bytes.begin(), bytes.end()));
    InstallBag();
    for (bool host : {true, false}) {
        SCOPED_TRACE(host);
        // The host's pass writes the store back empty, so the client's pass needs the full one
        // again.
        InstallBag();
        OpenSession(host);
        // Marks the client's copy as outdated before time passes.
        if (!host) CShop::TagStoreResource(CResourceName("BAG01"));
        CGameContainer pile;
        int32_t id = -1;
        GetObjectIdTable().Add(id, &pile);
        pile.m_nContainerType = CGameContainer::kTypePile;
        pile.m_ownerPlayerId = 1;
        pile.m_items.push_back(ContainerTestItem("BAG01", 1, 1));
        // One tick more than a day takes the pile past the limit.
        EXPECT_TRUE(pile.PassTime(CGameContainer::kTicksPerDay + 1));
        std::vector<uint8_t> subtypes;
        for (CPlayerMessageQueue& queue : Network().m_queues) {
            // The third byte of a packet, after mark and type, is its subtype; records too short
            // to have one are left out.
            for (const CMessageRecord& record : queue.m_outgoing)
                if (record.m_data.size() > 2) subtypes.push_back(record.m_data[2]);
            // Otherwise the host's removals would still be there when the client's pass expects no
            // messages.
            queue.m_outgoing.clear();
        }
        m_app->GetMessageRouter().DeleteQueuedMessages();
        CShop written;
        written.LoadFromResource(CResourceName("BAG01"));
        if (host) {
            // One removal per stock entry, not per piece: SWORD1 with its three pieces and the
            // unlimited GEM1 make two.
            EXPECT_EQ(std::count(subtypes.begin(), subtypes.end(), CMessageStoreRemoveItem::kSubType), 2);
            EXPECT_EQ(Game().FindCachedStore(CResourceName("BAG01")), nullptr) << "released";
            EXPECT_EQ(written.GetStockEntryCount(), 0) << "written back empty";
        } else {
            EXPECT_TRUE(subtypes.empty()) << "the bag is skipped";
        }
        // The pile lives for one pass of the loop only, so its entry must go before it does.
        GetObjectIdTable().Remove(id);
    }
}

}  // namespace
