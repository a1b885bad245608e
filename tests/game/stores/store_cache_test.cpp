// The game's store cache and its bag stores over writer-made stores: demands and releases, items
// counted, put into bags up to their capacity (paid for), charges used inside a bag and items
// taken out, alone and as a session's host or client.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "game/game_fixture.h"
#include "core/types/byte_writer.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "messages/message_elements.h"
#include "messages/session/multiplayer_messages.h"
#include "messages/message_router.h"
#include "messages/world/message_door.h"
#include "messages/world/message_store.h"
#include "net/multiplayer_network.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/objects/resource.h"
#include "rules/item_file.h"
#include "rules/item_instance.h"
#include "rules/shop.h"
#include "rules/store_file.h"
#include "script/script_action.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"
#include "support/tool_run.h"
#include "world/objects/game_container.h"
#include "writers/item_writer.h"

namespace {

// Drives stores from demand to write-back in a real game, over item and store files that SetUp
// installs before Start. Alone, an edit shows in the store resource, which the tests load afresh
// or hand to an external reader. A host edits its cached copy under a use count and tells the
// others; a client sends demand, change and release, and its local copy becomes outdated. The
// remaining tests cover store data from the host, charges spent by the party, items given to a
// character and the panels' queries.
std::string ReadSampleFile(const std::string& relative) {
    std::ifstream in(test::SourceDir() + "/" + relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

constexpr uint16_t kGemType = 34, kArrowType = 5, kWandType = 35;

// A stock entry in short form: {"GEM", 9} is nine identified gems, not unlimited, with the usage
// counter at 0.
struct SStock {
    const char* item;
    uint32_t count;
    bool unlimited = false;
    uint32_t flags = 1;
    uint16_t usage0 = 0;
};

class StoreCacheTest : public test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        Install("override/ITMSLOTS.2da", ReadSampleFile("sample/override/ITMSLOTS.2da"));
        Install("override/NUMWSLOT.2da", "2DA V1.0\n4\n SLOTS\nFIGHTER 3\nMAGE 1\n");
        Item("GEM", kGemType, 1, 10);
        Item("ARROW", kArrowType, 40, 1);
        Item("WAND", kWandType, 1, 0);
        Item("TOKEN", kGemType, 1, 0);     // ITM flags 0: may not be carried
        Item("CHARM", kGemType, 1, 0, 1);  // may be
        Item("QUIVER", CCreatureInventory::kItemTypeBag, 1, 0);  // the bag item of the QUIVER store
        // One gem below its capacity, so the capacity test sees both a gem that fits and one that
        // does not.
        Store("SATCHEL", CShop::kContainerType, 10, {{"GEM", 9}});
        Store("SACK", CShop::kContainerType, 0, {});
        Store("STALL", 1, 0, {{"GEM", 1}});
        // Entry order matters to the tests that read by index: the arrows are entry 3. The gems
        // are split so that a count has to add up several entries and tell identified from
        // unidentified ones.
        Store("TROVE", CShop::kContainerType, 0,
              {{"GEM", 2, false, 0}, {"GEM", 0xFFFF, true}, {"GEM", 3, false, 1}, {"ARROW", 4}});
        Store("QUIVER", CShop::kContainerType, 0, {{"WAND", 1, false, 1, 3}});
        for (int i = 0; i < 13; ++i) Store(("CRATE" + std::to_string(i)).c_str(), CShop::kContainerType, 0, {});
        Start();
    }
    // Messages and stores are dropped while m_app and the game are still usable, and only then
    // does the base tear down. A test may therefore end with stores still demanded.
    void TearDown() override {
        m_app->GetMessageRouter().DeleteQueuedMessages();
        for (auto& store : Game().m_apStoreCache) store.reset();
        GameTest::TearDown();
    }
    // Encodes an item and installs it as an override file. With flags at the default 0 the item
    // may not be carried, which GiveItemToCharacter heeds; items placed straight into an inventory
    // or a store are unaffected.
    void Item(const char* name, uint16_t type, uint16_t maxStack, uint32_t price, uint32_t flags = 0) {
        SItemFile item;
        item.m_header.m_dwFlags = flags;
        item.m_header.m_nItemType = type;
        item.m_header.m_nMaxStack = maxStack;
        item.m_header.m_nPrice = price;
        item.m_header.m_nWeight = 3;
        item.m_header.m_nLoreToIdentify = 10;  // so that an unidentified entry stays unidentified
        if (type == kWandType) {
            item.m_abilities.resize(1);
            item.m_abilities[0].m_nCharges = 5;
            item.m_abilities[0].m_nType = 3;
        }
        const std::vector<uint8_t> bytes = WriteItemFile(item);
        Install(std::string("override/") + name + ".itm", std::string(bytes.begin(), bytes.end()));
    }
    void Store(const char* name, uint32_t type, uint16_t capacity, std::vector<SStock> stock) {
        CStoreFileContents store = MakeStore(type, 100, 50, 0);
        // The upper 16 bits hold the capacity, so 10 is written as 0x000A0000; 0 stands for a bag
        // without a limit.
        store.SetHeaderU32(store_file::kCapacityWord, uint32_t(capacity) << 16);
        store.m_purchased = {kGemType, kArrowType, kWandType};
        for (const SStock& s : stock) {
            CStoreStockEntry e;
            e.m_name = CResourceName(s.item);
            e.m_nCount = s.count;
            e.m_dwInfinite = s.unlimited ? 1 : 0;
            e.m_dwFlags = s.flags;
            e.m_nUsage[0] = s.usage0;
            store.m_stock.push_back(e);
        }
        // As shipped ("V1.0"): a client's untouched copy is current.
        const std::vector<uint8_t> bytes = WriteStoreFile(store, true);
        Install(std::string("override/") + name + ".sto", std::string(bytes.begin(), bytes.end()));
    }
    // Makes a lone item outside any store. usage0 is a stack's size or a wand's charges:
    // Made("ARROW", 12) is twelve arrows, Made("WAND", 5) a wand with five charges.
    static std::unique_ptr<CItemInstance> Made(const char* name, uint16_t usage0 = 1) {
        auto item = std::make_unique<CItemInstance>();
        item->ConstructFromRecord(CResourceName(name), usage0, 0, 0, 0, 1);
        return item;
    }
    // Loads the store anew and so reports the resource, not the cache. Where this differs from a
    // cached CShop, the change has not been written back yet.
    static uint32_t Stock(const char* store, const char* item) {
        CShop shop;
        shop.LoadFromResource(CResourceName(store));
        uint32_t total = 0;
        for (int i = 0; i < shop.GetStockEntryCount(); ++i)
            if (shop.GetItemResRef(i) == CResourceName(item)) total += shop.GetStockCount(i);
        return total;
    }
    // Looks the store up by name, since callers do not know its slot; free slots are null and are
    // skipped. 0 means that it is not cached.
    int Uses(const char* store) {
        for (int i = 0; i < CVelGame::kStoreCacheSlots; ++i)
            if (Game().m_apStoreCache[i] && Game().m_apStoreCache[i]->m_name == CResourceName(store))
                return Game().m_aStoreCacheUses[i];
        return 0;
    }
    // The subtypes this machine sent to the other players, emptied.
    std::vector<uint8_t> Sent() {
        // Byte 2 of an outgoing record is its subtype. The queues are emptied on the way, so two
        // calls in a row never report the same message. Router messages are dropped as well but
        // not reported.
        std::vector<uint8_t> subtypes;
        for (CPlayerMessageQueue& queue : Network().m_queues) {
            for (const CMessageRecord& record : queue.m_outgoing)
                if (record.m_data.size() > 2) subtypes.push_back(record.m_data[2]);
            queue.m_outgoing.clear();
        }
        m_app->GetMessageRouter().DeleteQueuedMessages();
        return subtypes;
    }
};

// Follows one gem count through cache and resource. Three demands take three uses, the last of
// them with a write-back. The cache then changes once more, so the final release has something new
// to write: 7 instead of 8.
TEST_F(StoreCacheTest, ADemandedStoreIsLoadedOnceCountedAndWrittenBackOnRequestAndAtItsLastRelease) {
    const CResourceName satchel("SATCHEL");
    CShop* cached = Game().DemandStore(satchel, false);
    ASSERT_NE(cached, nullptr);
    cached->MarkStockItem(0, false);  // 8 gems now, in the cache alone
    EXPECT_EQ(Game().DemandStore(satchel, false), cached);
    EXPECT_EQ(Uses("SATCHEL"), 2);
    EXPECT_EQ(cached->GetStockCount(0), 8u) << "not loaded again";
    EXPECT_EQ(Stock("SATCHEL", "GEM"), 9u);
    Game().DemandStore(satchel, true);
    EXPECT_EQ(Stock("SATCHEL", "GEM"), 8u) << "the resource matches the cache";
    cached->MarkStockItem(0, false);
    Game().ReleaseStore(satchel);
    Game().ReleaseStore(satchel);
    EXPECT_EQ(Uses("SATCHEL"), 1);
    Game().ReleaseStore(satchel);
    EXPECT_EQ(Game().FindCachedStore(satchel), nullptr);
    EXPECT_EQ(Stock("SATCHEL", "GEM"), 7u) << "the last release writes it back";

    // A store that does not load takes no slot; a thirteenth store is not cached.
    EXPECT_EQ(Game().DemandStore(CResourceName("NOSTORE"), false), nullptr);
    for (int i = 0; i < 12; ++i) EXPECT_NE(Game().DemandStore(CResourceName(("CRATE" + std::to_string(i)).c_str()), false), nullptr);
    EXPECT_EQ(Game().DemandStore(CResourceName("CRATE12"), false), nullptr);
    EXPECT_EQ(Game().FindCachedStore(CResourceName("CRATE12")), nullptr);
}

TEST_F(StoreCacheTest, BagsTakeItemsUpToTheirCapacityAndPayTheParty) {
    struct Case {
        const char* bag;
        const char* item;
        uint16_t usage0;
        bool taken;
        int32_t out;
    };
    // Order counts, as SATCHEL fills up along the way. Capacity is measured in pieces, not
    // entries: 9 gems and 2 arrows would make 11.
    const Case cases[] = {
        {"SATCHEL", "ARROW", 2, false, 0xF0033F},  // 9 of 10: a stack of 2 has no room
        {"SATCHEL", "GEM", 1, true, -1},           // the tenth
        {"SATCHEL", "GEM", 1, false, 0xF0033F},    // full
        {"STALL", "GEM", 1, false, 0xF00340},      // a merchant is no bag
        {"NOSTORE", "GEM", 1, false, 0xF00340},    // nor is a store that does not load
        {"SACK", "ARROW", 40, true, -1},           // no capacity: any number
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.bag) + " " + c.item);
        const int32_t gold = Game().m_nPartyGold;
        int32_t out = 0;
        EXPECT_EQ(Game().AddItemToBagStore(CResourceName(c.bag), *Made(c.item, c.usage0), out), c.taken);
        EXPECT_EQ(out, c.out);
        if (!c.taken) EXPECT_EQ(Game().m_nPartyGold, gold);
    }
    EXPECT_EQ(Stock("SATCHEL", "GEM"), 10u);
    EXPECT_EQ(Stock("SATCHEL", "ARROW"), 0u);
    EXPECT_EQ(Game().m_nPartyGold, 5) << "half the gem's price of 10; the arrows cost nothing";
    for (int i = 0; i < 30; ++i) {
        int32_t out = 0;
        ASSERT_TRUE(Game().AddItemToBagStore(CResourceName("SACK"), *Made("GEM"), out));
    }
    EXPECT_EQ(Stock("SACK", "GEM"), 30u);
}

TEST_F(StoreCacheTest, CountsChargesAndTakingOutsideASession) {
    // The last argument set to true leaves out unidentified entries, here the first with its 2
    // gems. The unlimited entry counts as 65535.
    EXPECT_EQ(Game().CountItemsInStore(CResourceName("TROVE"), CResourceName("GEM"), false), 2u + 65535u + 3u);
    EXPECT_EQ(Game().CountItemsInStore(CResourceName("TROVE"), CResourceName("GEM"), true), 65535u + 3u)
        << "the unidentified two left out";
    EXPECT_EQ(Game().CountItemsInStore(CResourceName("NOSTORE"), CResourceName("GEM"), false), 0u);

    struct Charges {
        int charges;
        uint16_t left;
    };
    // The second round works on what the first wrote: 3 - 1 = 2 charges, then 5 asked of 2 leaves
    // 1. The wand remains in stock rather than being used up.
    for (const Charges c : {Charges{1, 2}, Charges{5, 1}}) {
        SCOPED_TRACE(c.charges);
        ASSERT_EQ(Game().UseChargesFromBagItem(CResourceName("QUIVER"), CResourceName("WAND"), c.charges, 0), 1);
        CShop quiver;
        quiver.LoadFromResource(CResourceName("QUIVER"));
        int index = 0;
        while (index < quiver.GetStockEntryCount() && quiver.GetStockCount(index) == 0) ++index;
        ASSERT_LT(index, quiver.GetStockEntryCount());
        EXPECT_EQ(quiver.GetStockEntry(index)->m_nUsage[0], c.left);
        EXPECT_EQ(Stock("QUIVER", "WAND"), 1u);
    }
    EXPECT_EQ(Game().UseChargesFromBagItem(CResourceName("QUIVER"), CResourceName("GEM"), 1, 0), 0);

    std::unique_ptr<CItemInstance> taken = Game().TakeItemFromStore(CResourceName("SATCHEL"), CResourceName("GEM"));
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->GetResRef(), CResourceName("GEM"));
    EXPECT_EQ(Stock("SATCHEL", "GEM"), 8u);
    EXPECT_EQ(Game().TakeItemFromStore(CResourceName("SATCHEL"), CResourceName("WAND")), nullptr);
}

// Demanding first pins the cached store: each operation takes and gives back a use of its own, and
// the pointer stays valid across them.
TEST_F(StoreCacheTest, TheHostChangesItsCacheOnceAndReleasesIt) {
    OpenSession(true);
    const CResourceName satchel("SATCHEL");
    CShop* cached = Game().DemandStore(satchel, false);  // a store screen holds it open
    int32_t out = 0;
    ASSERT_TRUE(Game().AddItemToBagStore(satchel, *Made("GEM"), out));
    EXPECT_EQ(cached->GetTotalStock(), 10u);
    std::unique_ptr<CItemInstance> taken = Game().TakeItemFromStore(satchel, CResourceName("GEM"));
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(cached->GetTotalStock(), 9u);
    EXPECT_EQ(Game().CountItemsInStore(satchel, CResourceName("GEM"), false), 9u);
    EXPECT_EQ(Uses("SATCHEL"), 1) << "each operation released its use";
    const std::vector<uint8_t> sent = Sent();
    // The gold goes through the session too (0x1F).
    EXPECT_EQ(sent, (std::vector<uint8_t>{0x1F, CMessageStoreAddItem::kSubType, CMessageStoreRemoveItem::kSubType}));
}

TEST_F(StoreCacheTest, AClientWithACurrentCopyDemandsChangesAndReleasesAndOneWithoutLeaves) {
    OpenSession(false);
    const CResourceName satchel("SATCHEL");
    int32_t out = 0;
    ASSERT_TRUE(Game().AddItemToBagStore(satchel, *Made("GEM"), out));
    // The client keeps no use of its own but frames the change with a demand and a release sent to
    // the host.
    EXPECT_EQ(Sent(), (std::vector<uint8_t>{0x1F, CMessageDemandStore::kSubType, CMessageStoreAddItem::kSubType,
                                            CMessageReleaseStore::kSubType}));
    EXPECT_EQ(Game().FindCachedStore(satchel), nullptr) << "a client keeps no cache";
    CShop local;
    local.LoadFromResource(satchel);
    // The number is the text STOR read as a little-endian word; a copy without it is one the
    // client no longer works from.
    EXPECT_NE(local.m_nSignature, 0x524F5453u) << "its copy is outdated";
    // The copy is stale and the host's cannot be had: the client leaves and answers nothing.
    EXPECT_EQ(Game().CountItemsInStore(satchel, CResourceName("GEM"), false), 0u);
    EXPECT_FALSE(Network().IsSessionActive());
    // Each failed attempt leaves the session, so the next operation gets a new one. The outdated
    // copy outlasts them.
    OpenSession(false);
    EXPECT_EQ(Game().TakeItemFromStore(satchel, CResourceName("GEM")), nullptr);
    EXPECT_FALSE(Network().IsSessionActive());
    OpenSession(false);
    EXPECT_FALSE(Game().AddItemToBagStore(satchel, *Made("GEM"), out));
    EXPECT_EQ(out, -1);
    EXPECT_FALSE(Network().IsSessionActive());
    EXPECT_TRUE(Sent().empty());
}

// The store resource's bytes as this machine holds them.
std::string StoreBytes(const char* name) {
    // A resource that is not found and one that does not load both give an empty string. The bytes
    // are copied by size, because a store contains zero bytes.
    CResource* resource = dimmFindResource(CResourceName(name), CStoreFileRef::kType, false);
    const uint8_t* data = resource != nullptr ? dimmLoadRaw(resource) : nullptr;
    return data != nullptr ? std::string(reinterpret_cast<const char*>(data), size_t(resource->m_nSize)) : "";
}

// The stock lines of an independent reader of the store format.
std::vector<std::string> ReadBack(const test::TempDir& dir, const char* store) {
    // The store goes through a file so that a separate program can read it. The checks are EXPECT
    // ones because ASSERT cannot be used in a function that returns a value.
    const std::string file = dir / (std::string(store) + ".sto");
    EXPECT_TRUE(test::WriteFile(file, StoreBytes(store)));
    std::string report;
    EXPECT_EQ(test::RunCommand("python3 " + test::SourcePath("/tests/game/stores/store_reader.py dump ") + file, report), 0)
        << report;
    std::vector<std::string> lines;
    size_t at = 0;
    // Cuts at each newline; what follows the last one counts as a line only if it is not empty, so
    // a report ending in a newline gives no empty last line.
    for (size_t end; (end = report.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(report.substr(at, end - at));
    if (at < report.size()) lines.push_back(report.substr(at));
    return lines;
}

TEST_F(StoreCacheTest, ScriptEditsOfStoresAndBagsAloneAreWrittenBackAsTheFormatSays) {
    if (!test::HavePython()) GTEST_SKIP() << "python3 missing";
    test::TempDir dir;
    // The last two arguments are the count and the entry flags, as the lines read back show:
    // STALL's new entry has flags 1, SACK's has flags 0.
    EXPECT_EQ(Game().AddItemToStore(CResourceName("STALL"), CResourceName("ARROW"), 0, 1), 1);
    EXPECT_EQ(Game().AddItemToStore(CResourceName("SACK"), CResourceName("WAND"), 3, 0), 1);
    EXPECT_EQ(Game().ReplaceItemInStore(CResourceName("TROVE"), CResourceName("ARROW"), CResourceName("WAND")), 1);
    EXPECT_EQ(Game().ReplaceItemInStore(CResourceName("TROVE"), CResourceName("BOLT"), CResourceName("WAND")), 0);
    EXPECT_EQ(ReadBack(dir, "STALL"),
              (std::vector<std::string>{"store type=1 signature=STOR version=V1.1",
                                        "entry 0 name=GEM count=1 infinite=0 flags=1 usage=0,0,0 expiry=0",
                                        "entry 1 name=ARROW count=1 infinite=1 flags=1 usage=1,0,0 expiry=0"}))
        << "count 0: an unlimited entry";
    // The first line describes the store, so entry n stands at index n + 1. SACK was empty and now
    // has one entry, which makes two lines.
    const std::vector<std::string> sack = ReadBack(dir, "SACK");
    ASSERT_EQ(sack.size(), 2u);
    EXPECT_EQ(sack[1], "entry 0 name=WAND count=1 infinite=0 flags=0 usage=3,0,0 expiry=0")
        << "a limited entry; three charges of its one ability make one wand";
    const std::vector<std::string> trove = ReadBack(dir, "TROVE");
    ASSERT_EQ(trove.size(), 5u);
    EXPECT_EQ(trove[4], "entry 3 name=WAND count=4 infinite=0 flags=1 usage=0,0,0 expiry=0")
        << "the name replaced, its count and flags kept";
    EXPECT_EQ(trove[1].substr(0, 21), "entry 0 name=GEM coun");
}

// The script's store actions on a creature: 362 takes int1 items (all of them at 0 or less) out of
// a store, 363 adds an entry (count 0 unlimited); a missing store or item, or a negative count to
// add, ends -2 with nothing changed.
TEST_F(StoreCacheTest, TheStoreActionsTakeAndAddThroughTheGame) {
    CGameSprite* actor = NewCreature();
    // Runs one action at once on the creature: the texts carry store and item, first carries the
    // count. The result is -1 when done and -2 on an error.
    const auto act = [&](int16_t id, const char* store, const char* item, int32_t first, int32_t second = 0) {
        CScriptAction action(id);
        action.m_text1 = store;
        action.m_text2 = item;
        action.m_parameter1 = first;
        action.m_parameter2 = second;
        actor->SetCurrentAction(action);
        return actor->ExecuteAction();
    };
    const auto count = [this](const char* store, const char* item) {
        return Game().CountItemsInStore(CResourceName(store), CResourceName(item), false);
    };
    // checked and left name the store to count afterwards and the number to find there. The rows
    // build on each other: SATCHEL drops from 9 to 7, then to 0, and the failing row after it must
    // find that 0 unchanged.
    const struct {
        int16_t id;
        const char* store;
        const char* item;
        int32_t first;
        int16_t result;
        const char* checked;
        uint32_t left;
    } cases[] = {
        {362, "SATCHEL", "GEM", 2, -1, "SATCHEL", 7},
        {362, "SATCHEL", "GEM", 0, -1, "SATCHEL", 0},    // all of them
        {362, "NOSTORE", "GEM", 1, -2, "SATCHEL", 0},
        {362, "STALL", "NOITEM", 1, -2, "STALL", 1},
        {363, "STALL", "ARROW", 0, -1, "STALL", 0xFFFF},  // unlimited
        {363, "SACK", "WAND", -1, -2, "SACK", 0},
        {363, "SACK", "NOITEM", 1, -2, "SACK", 0},
        {363, "SACK", "GEM", 3, -1, "SACK", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " " + c.store + " " + c.item + " " + std::to_string(c.first));
        EXPECT_EQ(act(c.id, c.store, c.item, c.first, 1), c.result);
        // An add is judged by the item it names. Takes, and adds of the unknown NOITEM, are judged
        // by the gems, whose number a failed row must leave as it was.
        EXPECT_EQ(count(c.checked, c.id == 363 && std::string(c.item) != "NOITEM" ? c.item : "GEM"), c.left);
    }
}

// The demand at the start keeps the store open, so the cached pointer shows each edit as it is
// made. An operation may take uses of its own but has to end with the count back at 1.
TEST_F(StoreCacheTest, TheHostEditsItsCacheOnceAndGivesBackEveryUseItTook) {
    OpenSession(true);
    const CResourceName trove("TROVE");
    CShop* cached = Game().DemandStore(trove, false);
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(Game().ReplaceItemInStore(trove, CResourceName("BOLT"), CResourceName("WAND")), 0);
    EXPECT_EQ(Uses("TROVE"), 1) << "a miss leaves the use count as it was";
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(Game().ReplaceItemInStore(trove, CResourceName("ARROW"), CResourceName("WAND")), 1);
    // Entry 3 held the arrows. Its name changes, while its place and its count of 4 stay.
    EXPECT_EQ(cached->GetItemResRef(3), CResourceName("WAND"));
    EXPECT_EQ(cached->GetStockCount(3), 4u);
    EXPECT_EQ(Game().AddItemToStore(trove, CResourceName("ARROW"), 0, 1), 1);
    // The old ARROW entry is now a WAND, so the search can only hit the new entry.
    const int unlimited = cached->FindItemIndex(CResourceName("ARROW"), false, false);
    ASSERT_NE(unlimited, CShop::kNotFound);
    EXPECT_TRUE(cached->GetStockEntry(unlimited)->IsInfinite());
    std::vector<std::vector<uint8_t>> records;
    for (CPlayerMessageQueue& queue : Network().m_queues)
        for (const CMessageRecord& record : queue.m_outgoing) records.push_back(record.m_data);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0][2], CMessageStoreReplaceItem::kSubType);
    EXPECT_EQ(records[1][2], CMessageStoreAddItem::kSubType);
    // Keeps end() - 4 inside the record. The last four bytes form one little-endian word, expected
    // to be 3.
    ASSERT_GE(records[1].size(), 4u);
    EXPECT_EQ(std::vector<uint8_t>(records[1].end() - 4, records[1].end()), (std::vector<uint8_t>{3, 0, 0, 0}))
        << "count 0 goes as an unlimited add";
    Sent();

    // Removals: each sent; 0xFFFF takes the whole entries.
    EXPECT_EQ(Game().RemoveItemsFromStore(trove, CResourceName("GEM"), 2), 2u);
    EXPECT_EQ(Sent(), (std::vector<uint8_t>{CMessageStoreRemoveItem::kSubType, CMessageStoreRemoveItem::kSubType}));
    // Asks for more than there is; the answer is the number really taken, the 4 that the replaced
    // arrows left.
    EXPECT_EQ(Game().RemoveItemsFromStore(trove, CResourceName("WAND"), 0xFFFF), 4u);
    EXPECT_EQ(cached->FindItemIndex(CResourceName("WAND"), false, false), CShop::kNotFound);
    EXPECT_EQ(Uses("TROVE"), 1);
    // The demand at the top was the last use, so this writes the store back and frees its slot.
    Game().ReleaseStore(trove);
    EXPECT_EQ(Game().FindCachedStore(trove), nullptr);
    EXPECT_EQ(Stock("TROVE", "WAND"), 0u) << "written back at the last release";
}

TEST_F(StoreCacheTest, AClientEditsThroughTheHostAndFetchesACopyTheGameWrote) {
    OpenSession(false);
    const CResourceName trove("TROVE");
    // TROVE is still as shipped, so the client may edit it. No gold changes hands, hence no 0x1F
    // in the list.
    EXPECT_EQ(Game().ReplaceItemInStore(trove, CResourceName("ARROW"), CResourceName("WAND")), 1);
    EXPECT_EQ(Sent(), (std::vector<uint8_t>{CMessageDemandStore::kSubType, CMessageStoreReplaceItem::kSubType,
                                            CMessageReleaseStore::kSubType}));
    CShop local;
    local.LoadFromResource(trove);
    EXPECT_NE(local.m_nSignature, 0x524F5453u) << "its copy is outdated";
    // A copy the game wrote ("V1.1") is no shipped one: the host's is needed, and it cannot be had.
    CShop written;
    // Loading SATCHEL and writing it back is enough to turn it into a V1.1 copy, though its stock
    // is not altered.
    written.ConstructFromResRef(CResourceName("SATCHEL"));
    ASSERT_TRUE(written.WriteToResource());
    EXPECT_EQ(Game().AddItemToStore(CResourceName("SATCHEL"), CResourceName("GEM"), 0, 1), 0);
    EXPECT_FALSE(Network().IsSessionActive());
    EXPECT_TRUE(Sent().empty());
    OpenSession(false);
    EXPECT_EQ(Game().RemoveItemsFromStore(CResourceName("SATCHEL"), CResourceName("GEM"), 1), 0u);
    EXPECT_FALSE(Network().IsSessionActive());
}

TEST_F(StoreCacheTest, AStoreFromTheHostIsCheckedBeforeItReplacesTheLocalCopy) {
    OpenSession(false);
    // Lays out a resource message: a zeroed envelope, the name, the resource type, the length and
    // the bytes. The length is taken from the bytes given, so a cut store is wrong inside and not
    // in its declared length.
    const auto packet = [](const char* name, const std::string& bytes) {
        CByteWriter writer;
        for (size_t i = 0; i < CMultiplayerMessages::kEnvelopeSize; ++i) writer.U8(0);
        WriteShortText(writer, CTextString(name));
        writer.I32(CStoreFileRef::kType);
        writer.I32(int32_t(bytes.size()));
        writer.Bytes(bytes.data(), bytes.size());
        return writer.Take();
    };
    CMultiplayerMessages& messages = m_app->GetMultiplayerMessages();
    // TROVE's content is sent under SATCHEL's name: its arrows, which SATCHEL lacks, show later
    // which of the two is in place.
    const std::string whole = StoreBytes("TROVE");
    // Has to exist before the packet is handled, or the message would be missed.
    test::LogCapture log;
    // Cut inside the stock: the header promises four entries.
    EXPECT_FALSE(messages.OnResourceData(0, packet("SATCHEL", whole.substr(0, whole.size() - 10))));
    EXPECT_TRUE(log.Contains("SATCHEL")) << "the store named";
    // Both words have to occur on one line, so that the offset belongs to the store named.
    bool offset = false;
    for (const std::string& line : log.Lines()) offset |= line.find("SATCHEL") != std::string::npos && line.find("offset") != std::string::npos;
    EXPECT_TRUE(offset) << "and the byte offset";
    EXPECT_EQ(Stock("SATCHEL", "GEM"), 9u) << "the local copy untouched";
    EXPECT_TRUE(messages.OnResourceData(0, packet("SATCHEL", whole)));
    EXPECT_EQ(Stock("SATCHEL", "ARROW"), 4u);
}

// The party's charges (a door's key): the first member carrying the item spends them, from its slot
// by a message from the source object, else from a bag it carries; none, or a member gone, is false.
TEST_F(StoreCacheTest, ThePartysChargesComeFromTheFirstCarrierSlotFirstThenItsBags) {
    CGameSprite* first = NewCreature();
    CGameSprite* second = NewCreature();
    const CRuleBook& rules = Game().GetRuleBook();
    const int pack = rules.GetItemSlot(12, 0), bagSlot = rules.GetItemSlot(12, 1);
    Game().m_aPartyIds[0] = first->m_id;
    Game().m_aPartyIds[1] = second->m_id;
    // The bag item and its store share the name QUIVER, which is how the search gets from the
    // carried bag to the wand with 3 charges inside it.
    first->m_inventory[bagSlot] = Made("QUIVER");
    second->m_inventory[pack] = Made("WAND", 5);
    // Finds the first queued charge message, or null. The queue still owns it, so the pointer must
    // not be used after DeleteQueuedMessages.
    const auto sent = [&]() -> const CMessageSetItemCharges* {
        CMessageRouter& router = m_app->GetMessageRouter();
        for (int i = 0; i < router.GetQueuedCount(); ++i)
            if (const auto* m = dynamic_cast<const CMessageSetItemCharges*>(router.GetQueued(i))) return m;
        return nullptr;
    };

    // The first member's bag holds a wand: its charge goes before the second member's slot.
    ASSERT_TRUE(Game().ConsumePartyItemCharges(CResourceName("WAND"), 1, 0, 77));
    EXPECT_EQ(sent(), nullptr) << "a bag's charge is the store's, no slot message";
    CShop quiver;
    quiver.LoadFromResource(CResourceName("QUIVER"));
    EXPECT_EQ(quiver.GetStockEntry(0)->m_nUsage[0], 2);

    // Without the bag the second member's slot: a message from the source to that member.
    first->m_inventory[bagSlot].reset();
    ASSERT_TRUE(Game().ConsumePartyItemCharges(CResourceName("WAND"), 2, 0, 77));
    const CMessageSetItemCharges* m = sent();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->m_nSlot, pack);
    EXPECT_EQ(m->m_nAmount, 2);
    EXPECT_EQ(m->m_sourceId, 77);
    EXPECT_EQ(m->m_targetId, second->m_id);
    // Without this the null check further down would find the old message.
    m_app->GetMessageRouter().DeleteQueuedMessages();

    EXPECT_FALSE(Game().ConsumePartyItemCharges(CResourceName("GEM"), 1, 0, 77)) << "nobody carries it";
    // The second member still carries a wand, so false can only come from the search stopping at
    // the first.
    Game().m_aPartyIds[0] = first->m_id + 0x100;
    EXPECT_FALSE(Game().ConsumePartyItemCharges(CResourceName("WAND"), 1, 0, 77)) << "a member gone ends the search";
    EXPECT_EQ(sent(), nullptr);
    Game().m_aPartyIds[0] = Game().m_aPartyIds[1] = -1;
    EXPECT_FALSE(Game().ConsumePartyItemCharges(CResourceName("WAND"), 1, 0, 77)) << "no party";
}

TEST_F(StoreCacheTest, GivenItemsFillTheBackpackAndOnlyCarriableOnesEnter) {
    CGameSprite* member = NewCreature();
    const CRuleBook& rules = Game().GetRuleBook();
    const int backpack = rules.GetItemSlotCount(12);
    ASSERT_GT(backpack, 1);
    const int first = rules.GetItemSlot(12, 0), last = rules.GetItemSlot(12, backpack - 1);

    // release() hands the item over: from here on it is the game's to keep, even where it does not
    // enter the backpack.
    CItemInstance* token = Made("TOKEN").release();
    Game().GiveItemToCharacter(token, member->m_id);
    EXPECT_EQ(member->m_inventory[first], nullptr) << "not carriable: deferred instead";
    // Kept as a plain pointer to compare identities: this very item must land in the first free
    // place, not a copy.
    CItemInstance* charm = Made("CHARM").release();
    Game().GiveItemToCharacter(charm, member->m_id);
    EXPECT_EQ(member->m_inventory[first].get(), charm);
    Game().GiveItemToCharacter(Made("CHARM").release(), member->m_id + 0x100);  // no such creature

    // Full: the last backpack item that may not be carried makes room.
    for (int i = 1; i < backpack; ++i) member->m_inventory[rules.GetItemSlot(12, i)] = Made(i == backpack - 1 ? "CHARM" : "TOKEN");
    // The charm in the last place may be carried, so it stays, and the TOKEN one place before it
    // is the one pushed out.
    CItemInstance* second = Made("CHARM").release();
    Game().GiveItemToCharacter(second, member->m_id);
    EXPECT_EQ(member->m_inventory[rules.GetItemSlot(12, backpack - 2)].get(), second);
    EXPECT_EQ(member->m_inventory[last]->GetResRef(), CResourceName("CHARM"));
    // Charms everywhere leave nothing to push out. The previous items are destroyed here, so charm
    // and second must not be used any more.
    for (int i = 0; i < backpack; ++i) member->m_inventory[rules.GetItemSlot(12, i)] = Made("CHARM");
    Game().GiveItemToCharacter(Made("CHARM").release(), member->m_id);  // no room: deferred
    Game().OnFrameEnd();
}

// The panels' look at one slot: a container's entries and a character's inventory, the selected
// character's load; ids and slots that lead nowhere leave the answer empty.
TEST_F(StoreCacheTest, SlotAndContainerQueriesAnswerEmptyWhereNothingResolves) {
    // Made with new and owned by the test. At the end it is removed from the id table before it is
    // deleted, so that no lookup can reach a dead object.
    CGameContainer* chest = new CGameContainer();
    int32_t chestId = -1;
    ASSERT_EQ(GetObjectIdTable().Add(chestId, chest), CObjectIdTable::kDone);
    chest->m_items.push_back(Made("GEM"));
    chest->m_items.push_back(nullptr);
    chest->m_items.push_back(Made("ARROW", 12));
    EXPECT_EQ(Game().GetContainerItemCountById(chestId), 3);
    EXPECT_EQ(Game().GetContainerItemCountById(chestId + 0x100), 0);
    const SSlotItemInfo arrows = Game().GetContainerSlotItemInfo(chestId, 2);
    EXPECT_EQ(arrows.m_pItem, chest->m_items[2].get());
    EXPECT_EQ(arrows.m_name, CResourceName("ARROW"));
    EXPECT_EQ(arrows.m_nCount, 12) << "a stack shows its size";
    EXPECT_EQ(Game().GetContainerSlotItemInfo(chestId, 0).m_nCount, 0) << "a single item no count";
    // Three ways to miss: the null entry, an index equal to the entry count, and an id of -1.
    for (const SSlotItemInfo& none : {Game().GetContainerSlotItemInfo(chestId, 1), Game().GetContainerSlotItemInfo(chestId, 3),
                                      Game().GetContainerSlotItemInfo(-1, 0)}) {
        EXPECT_EQ(none.m_pItem, nullptr);
        EXPECT_EQ(none.m_nNameStrref, -1);
        EXPECT_FALSE(none.m_name.IsSet());
    }

    CGameSprite* member = NewCreature();
    Game().m_aPortraitIds[0] = member->m_id;
    Game().m_nCharacterCount = 1;
    const int slots = Game().GetRuleBook().GetItemSlotCount(CRuleBook::kAllItemSlotGroups);
    ASSERT_GT(slots, 20);
    member->m_inventory[20] = Made("GEM");
    EXPECT_EQ(Game().GetSlotItemInfo(0, 20).m_name, CResourceName("GEM"));
    EXPECT_EQ(Game().GetSlotItemInfo(0, slots).m_pItem, nullptr);
    EXPECT_EQ(Game().GetSlotItemInfo(1, 20).m_pItem, nullptr) << "beyond the party";
    // The load queries need an active engine to find the selected character; once it is null they
    // return 0.
    m_app->m_pActiveEngine = m_app->GetEngineWorld();
    EXPECT_EQ(Game().GetSelectedCarried(), member->GetCarriedWeight());
    EXPECT_EQ(Game().GetSelectedMaxEncumbrance(), member->GetMaxEncumbrance());
    EXPECT_GT(Game().GetSelectedCarried(), 0);
    m_app->m_pActiveEngine = nullptr;
    EXPECT_EQ(Game().GetSelectedCarried(), 0);
    EXPECT_EQ(Game().GetSelectedMaxEncumbrance(), 0);

    // The weapon buttons: the class's row, a companion's own count, the table's default, and 0
    // for a place without a character.
    const struct {
        uint8_t classId;
        const char* script;
        int32_t buttons;
    } weaponCases[] = {{2, "", 3}, {1, "", 1}, {4, "", 4}, {1, "SEVRIN", 2}, {1, "ODALYS", 1}, {1, "WARDEN", 4}};
    // With no script name the table decides: class 2 has 3 buttons, class 1 has 1, and class 4
    // falls to the default of 4. In the last three rows the class stays 1 while the count is 2, 1
    // and 4, so the script name comes first.
    for (const auto& c : weaponCases) {
        SCOPED_TRACE(std::to_string(c.classId) + " " + c.script);
        // Both fields are set each time, as the creature is reused and an old script name would
        // override the class.
        member->m_objectSpecifier.m_class = c.classId;
        member->m_scriptName = c.script;
        EXPECT_EQ(Game().GetCharacterWeaponSlotCount(0), c.buttons);
    }
    EXPECT_EQ(Game().GetCharacterWeaponSlotCount(1), 0);
    EXPECT_EQ(Game().GetCharacterWeaponSlotCount(-1), 0);
    GetObjectIdTable().Remove(chestId);
    delete chest;
}

}  // namespace
