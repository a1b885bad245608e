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

#include "game_fixture.h"
#include "game/object_id_table.h"
#include "messages/message_router.h"
#include "messages/world/message_store.h"
#include "net/multiplayer_network.h"
#include "rules/item_file.h"
#include "rules/item_instance.h"
#include "rules/shop.h"
#include "rules/store_file.h"
#include "support/test_paths.h"
#include "world/objects/game_container.h"
#include "writers/item_writer.h"

namespace {

// Checks how the game opens, counts, changes and releases stores, using items and stores that
// SetUp writes as override files before the game starts. The helpers give three views: the cache's
// use counts, the store resource loaded afresh, which shows only what was written back, and the
// messages queued for other players. The tests run the operations alone, as host and as client,
// then turn to the panels' slot queries. The sample slot table is read whole, as binary, and comes
// back empty if the file cannot be opened.
std::string ReadSampleFile(const std::string& relative) {
    std::ifstream in(test::SourceDir() + "/" + relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Item types as the item headers carry them; each test store lists all three as bought. kWandType
// alone makes Item add an ability with charges.
constexpr uint16_t kGemType = 34, kArrowType = 5, kWandType = 35;

// One stock line of a test store. The defaults give a limited, identified entry; flags 0 makes it
// unidentified, and usage0 fills the first usage counter, which holds a wand's charges.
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
        // The second line is the table's default, 4, for classes without a row. The weapon button
        // checks in the last test rest on it and on the rows 3 and 1.
        Install("override/NUMWSLOT.2da", "2DA V1.0\n4\n SLOTS\nFIGHTER 3\nMAGE 1\n");
        Item("GEM", kGemType, 1, 10);
        Item("ARROW", kArrowType, 40, 1);
        Item("WAND", kWandType, 1, 0);
        Store("SATCHEL", CShop::kContainerType, 10, {{"GEM", 9}});
        Store("SACK", CShop::kContainerType, 0, {});
        Store("STALL", 1, 0, {{"GEM", 1}});
        // Gems in three entries: unidentified, unlimited and identified. A count has to add them
        // up, 2 + 65535 + 3, and the identified-only count drops the first.
        Store("TROVE", CShop::kContainerType, 0,
              {{"GEM", 2, false, 0}, {"GEM", 0xFFFF, true}, {"GEM", 3, false, 1}, {"ARROW", 4}});
        Store("QUIVER", CShop::kContainerType, 0, {{"WAND", 1, false, 1, 3}});
        // One more store than the twelve the cache takes.
        for (int i = 0; i < 13; ++i) Store(("CRATE" + std::to_string(i)).c_str(), CShop::kContainerType, 0, {});
        Start();
    }
    // Runs before the base teardown because it still needs m_app and the game. Queued messages and
    // stores that a test left demanded are dropped here.
    void TearDown() override {
        m_app->GetMessageRouter().DeleteQueuedMessages();
        for (auto& store : Game().m_apStoreCache) store.reset();
        GameTest::TearDown();
    }
    void Item(const char* name, uint16_t type, uint16_t maxStack, uint32_t price) {
        SItemFile item;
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
        // The capacity sits in the upper half of the 32-bit word: 10 becomes 0x000A0000. Zero
        // means no limit.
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
    // usage0 is a counter whose meaning depends on the item: the stack size for arrows, the
    // charges for wands. The caller owns the result.
    static std::unique_ptr<CItemInstance> Made(const char* name, uint16_t usage0 = 1) {
        auto item = std::make_unique<CItemInstance>();
        item->ConstructFromRecord(CResourceName(name), usage0, 0, 0, 0, 1);
        return item;
    }
    // Reads a fresh CShop from the resource, past the cache, so a cached change shows only after a
    // write-back. Entries of the same item are added up.
    static uint32_t Stock(const char* store, const char* item) {
        CShop shop;
        shop.LoadFromResource(CResourceName(store));
        uint32_t total = 0;
        for (int i = 0; i < shop.GetStockEntryCount(); ++i)
            if (shop.GetItemResRef(i) == CResourceName(item)) total += shop.GetStockCount(i);
        return total;
    }
    // The null test comes first because free cache slots hold no store. 0 is the answer for a
    // store that is not cached.
    int Uses(const char* store) {
        for (int i = 0; i < CVelGame::kStoreCacheSlots; ++i)
            if (Game().m_apStoreCache[i] && Game().m_apStoreCache[i]->m_name == CResourceName(store))
                return Game().m_aStoreCacheUses[i];
        return 0;
    }
    // The subtypes this machine sent to the other players, emptied.
    std::vector<uint8_t> Sent() {
        std::vector<uint8_t> subtypes;
        for (CPlayerMessageQueue& queue : Network().m_queues) {
            // The subtype is the third byte, so shorter records are skipped. Clearing each queue
            // lets the next call report only later messages.
            for (const CMessageRecord& record : queue.m_outgoing)
                if (record.m_data.size() > 2) subtypes.push_back(record.m_data[2]);
            queue.m_outgoing.clear();
        }
        m_app->GetMessageRouter().DeleteQueuedMessages();
        return subtypes;
    }
};

// The gems trace the two copies: 9 in both at first, then 8 in the cache, 8 in both after the
// writing demand, 7 in the cache, and 7 in the resource after the last release.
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
    // All twelve slots are free here: SATCHEL gave its slot back and the failed NOSTORE demand
    // took none.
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
    // The cases share one game and run in order: the first gem brings SATCHEL from 9 to 10, which
    // is why the next is turned away. out is -1 for a taken item, else the number of the refusal.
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
    EXPECT_EQ(Game().CountItemsInStore(CResourceName("TROVE"), CResourceName("GEM"), false), 2u + 65535u + 3u);
    EXPECT_EQ(Game().CountItemsInStore(CResourceName("TROVE"), CResourceName("GEM"), true), 65535u + 3u)
        << "the unidentified two left out";
    EXPECT_EQ(Game().CountItemsInStore(CResourceName("NOSTORE"), CResourceName("GEM"), false), 0u);

    // The wand starts with 3 charges. Using 1 leaves 2; asking for 5 of those 2 leaves 1 and keeps
    // the wand in stock, so the counter neither reaches 0 nor wraps.
    struct Charges {
        int charges;
        uint16_t left;
    };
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

// The first demand keeps the cached object alive through the operations, so the same pointer shows
// 10 gems after the add and 9 after the take.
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
    // Read after the counting, so the list also shows that counting sends nothing, and that a host
    // sends no demand or release for its own uses.
    const std::vector<uint8_t> sent = Sent();
    // The gold goes through the session too (0x1F).
    EXPECT_EQ(sent, (std::vector<uint8_t>{0x1F, CMessageStoreAddItem::kSubType, CMessageStoreRemoveItem::kSubType}));
}

TEST_F(StoreCacheTest, AClientWithACurrentCopyDemandsChangesAndReleasesAndOneWithoutLeaves) {
    OpenSession(false);
    const CResourceName satchel("SATCHEL");
    int32_t out = 0;
    ASSERT_TRUE(Game().AddItemToBagStore(satchel, *Made("GEM"), out));
    // Payment goes first, then the change, framed by a demand and a release.
    EXPECT_EQ(Sent(), (std::vector<uint8_t>{0x1F, CMessageDemandStore::kSubType, CMessageStoreAddItem::kSubType,
                                            CMessageReleaseStore::kSubType}));
    EXPECT_EQ(Game().FindCachedStore(satchel), nullptr) << "a client keeps no cache";
    // A fresh load shows the local resource. 0x524F5453 is the text STOR as a little-endian word,
    // which an outdated copy no longer carries.
    CShop local;
    local.LoadFromResource(satchel);
    EXPECT_NE(local.m_nSignature, 0x524F5453u) << "its copy is outdated";
    // The copy is stale and the host's cannot be had: the client leaves and answers nothing.
    EXPECT_EQ(Game().CountItemsInStore(satchel, CResourceName("GEM"), false), 0u);
    EXPECT_FALSE(Network().IsSessionActive());
    // A failed operation ends the session, so each of the three needs a new one. The outdated copy
    // stays as it is throughout.
    OpenSession(false);
    EXPECT_EQ(Game().TakeItemFromStore(satchel, CResourceName("GEM")), nullptr);
    EXPECT_FALSE(Network().IsSessionActive());
    OpenSession(false);
    EXPECT_FALSE(Game().AddItemToBagStore(satchel, *Made("GEM"), out));
    // The same -1 as for a taken item, so only the return value tells this failure from success.
    EXPECT_EQ(out, -1);
    EXPECT_FALSE(Network().IsSessionActive());
    EXPECT_TRUE(Sent().empty());
}

// The panels' look at one slot: a container's entries and a character's inventory, the selected
// character's load; ids and slots that lead nowhere leave the answer empty.
TEST_F(StoreCacheTest, SlotAndContainerQueriesAnswerEmptyWhereNothingResolves) {
    // Made with new, so the test owns it. At the end it leaves the id table before it is deleted,
    // and the table never points to a dead object.
    CGameContainer* chest = new CGameContainer();
    int32_t chestId = -1;
    ASSERT_EQ(GetObjectIdTable().Add(chestId, chest), CObjectIdTable::kDone);
    // Three entries with a hole at index 1; the item count includes the hole.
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
    // The three dead ends: an empty entry, an index one past the last, and an id without an
    // object.
    for (const SSlotItemInfo& none : {Game().GetContainerSlotItemInfo(chestId, 1), Game().GetContainerSlotItemInfo(chestId, 3),
                                      Game().GetContainerSlotItemInfo(-1, 0)}) {
        EXPECT_EQ(none.m_pItem, nullptr);
        EXPECT_EQ(none.m_nNameStrref, -1);
        EXPECT_FALSE(none.m_name.IsSet());
    }

    // Slot queries go by portrait place, so the id and the character count are both set; place 1
    // then lies beyond the party.
    CGameSprite* member = NewCreature();
    Game().m_aPortraitIds[0] = member->m_id;
    Game().m_nCharacterCount = 1;
    const int slots = Game().GetRuleBook().GetItemSlotCount(CRuleBook::kAllItemSlotGroups);
    ASSERT_GT(slots, 20);
    member->m_inventory[20] = Made("GEM");
    EXPECT_EQ(Game().GetSlotItemInfo(0, 20).m_name, CResourceName("GEM"));
    EXPECT_EQ(Game().GetSlotItemInfo(0, slots).m_pItem, nullptr);
    EXPECT_EQ(Game().GetSlotItemInfo(1, 20).m_pItem, nullptr) << "beyond the party";
    // The load queries answer for the selected character while the world engine is active; with no
    // engine both give 0.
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
    // Without a script name the table decides: class 2 gets 3, class 1 gets 1, and class 4 has no
    // row and gets the default 4. With one, class 1 gives way to it: SEVRIN has 2 and WARDEN 4.
    for (const auto& c : weaponCases) {
        SCOPED_TRACE(std::to_string(c.classId) + " " + c.script);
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
