// The messages that change what a creature or container carries (give, substitute, replace, set a
// slot, charges, the equipment of another machine) and the store's markups: their wire forms
// against the independent encoder both ways, the refusals of crafted packets, and what each Run
// does over writer-made creatures, containers and stores.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "creature/state/creature_inventory.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "game_fixture.h"
#include "messages/creature/message_creature_removals.h"
#include "messages/creature/message_give_item.h"
#include "messages/creature/message_inventory_items.h"
#include "messages/creature/message_sprite_equipment.h"
#include "messages/element_vectors.h"
#include "messages/message_router.h"
#include "messages/world/message_container.h"
#include "messages/world/message_door.h"
#include "messages/world/message_store.h"
#include "net/multiplayer_network.h"
#include "rules/item_instance.h"
#include "rules/shop.h"
#include "rules/store_file.h"
#include "screens/base/vastel_engine.h"
#include "screens/panels/screen_store.h"
#include "support/log_capture.h"
#include "world/objects/game_container.h"
#include "writers/item_writer.h"

namespace {

// Slots: head 0, belt 1, off hand 2, weapons 3-6, quiver 7-8, quick 9-10, pack 11-13, override 14,
// fists 15-16.
constexpr int kInvHead = 0, kInvWeapon = 3, kInvQuiver = 7, kInvPack = 11, kInvPackLast = 13, kInvFist = 15;
// The slots the rules' table gives every creature.
constexpr int kInvRuleSlots = 17;

class InventoryMessagesTest : public test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        m_nOldMode = g_nEngineMode;
        g_nEngineMode = 1;
        Install("override/ITMSLOTS.2da",
                "2DA V1.0\n-1\n GROUP SLOT LENGTH ALTINDEX KEY\n"
                "HEAD 0 0 1 0 0\nBELT 2 1 1 1 1\nOTHER 8 2 1 2 2\nWEAPONS 14 3 4 3 3\nQUIVER 10 7 2 7 7\n"
                "QUICK 11 9 2 9 9\nPACK 12 11 3 11 11\nOVERRIDE 13 14 1 14 14\nFISTS 9 15 2 15 -1\n");
        // Header flag bit 0 marks an item that must not be left behind, bit 2 one that may be dropped.
        struct SItemKind {
            const char* name;
            uint16_t maxStack;
            uint32_t flags;
        };
        for (const SItemKind& kind : {SItemKind{"TOKEN1", 20, 0x4}, SItemKind{"TOKEN2", 1, 0x4},
                                      SItemKind{"KEEPME", 1, 0x1}, SItemKind{"LOOSE", 1, 0x4},
                                      SItemKind{"PLAIN", 1, 0}, SItemKind{"FIST", 1, 0}}) {
            SItemFile file;
            file.m_header.m_nMaxStack = kind.maxStack;
            file.m_header.m_dwFlags = kind.flags;
            const std::vector<uint8_t> bytes = WriteItemFile(file);
            Install(std::string("override/") + kind.name + ".itm", std::string(bytes.begin(), bytes.end()));
        }
        // Charges that stay on the item when spent.
        SItemFile wand;
        CItemAbility zap;
        zap.m_nType = 1;
        zap.m_nCharges = 5;
        wand.m_abilities.push_back(zap);
        const std::vector<uint8_t> wandBytes = WriteItemFile(wand);
        Install("override/WAND.itm", std::string(wandBytes.begin(), wandBytes.end()));
        // A store sold from at 100 percent and buying at 50, and a bag.
        for (const char* name : {"LEDGER", "SATCHEL"}) {
            const bool bag = std::string(name) == "SATCHEL";
            CStoreFileContents contents = MakeStore(bag ? CShop::kContainerType : 0, 100, 50, 0);
            if (bag) {
                CStoreStockEntry tokens;
                tokens.m_name = CResourceName("TOKEN1");
                tokens.m_nCount = 2;
                contents.m_stock = {tokens};
            }
            const std::vector<uint8_t> store = WriteStoreFile(contents, true);
            Install(std::string("override/") + name + ".sto", std::string(store.begin(), store.end()));
        }
        SItemFile satchel;
        satchel.m_header.m_nItemType = CCreatureInventory::kItemTypeBag;
        const std::vector<uint8_t> satchelBytes = WriteItemFile(satchel);
        Install("override/SATCHEL.itm", std::string(satchelBytes.begin(), satchelBytes.end()));
        Start();
    }
    void TearDown() override {
        Router().DeleteQueuedMessages();
        for (int32_t id : m_containers) GetObjectIdTable().Remove(id);
    m_ownedContainers.clear();
        for (CGameSprite* creature : m_made) creature->RemoveAndDelete();
        g_nEngineMode = m_nOldMode;
        GameTest::TearDown();
    }
    CMessageRouter& Router() { return m_app->GetMessageRouter(); }
    CGameSprite& Made() {
        CGameSprite* creature = NewCreature();
        m_made.push_back(creature);
        return *creature;
    }
    static std::unique_ptr<CItemInstance> Item(const char* name, uint16_t count = 1, uint32_t flags = 0) {
        auto item = std::make_unique<CItemInstance>();
        item->ConstructFromRecord(CResourceName(name), count, 0, 0, 0, flags);
        return item;
    }
    // A session with the other player (kOwner) in slot 1 whose creature is known here.
    CGameSprite& TheirCreature() {
        OpenSession(true, 1, test::kOwner);
        Network().m_playerIds[1] = test::kOwner;
        CGameSprite& theirs = Made();
        theirs.m_ownerPlayerId = test::kOwner;
        theirs.m_ownerObjectId = test::kRemote;
        Game().m_remoteIds.Add(test::kOwner, test::kRemote, theirs.m_id, false);
        return theirs;
    }
    std::vector<uint8_t> Sent() {
        std::vector<uint8_t> sent;
        for (CPlayerMessageQueue& queue : Network().m_queues)
            for (const CMessageRecord& record : queue.m_outgoing) sent = record.m_data;
        return sent;
    }
    void ClearSent() {
        for (CPlayerMessageQueue& queue : Network().m_queues) queue.m_outgoing.clear();
    }
    int Queued(uint8_t subType) {
        int n = 0;
        for (int i = 0; i < Router().GetQueuedCount(); ++i) n += Router().GetQueued(i)->GetSubType() == subType;
        return n;
    }

    // Fills the pack (slots 11-13) with the items of those names.
    void FillPack(CGameSprite& creature, const std::vector<const char*>& names) {
        int slot = kInvPack;
        for (const char* name : names) creature.m_inventory[slot++] = Item(name);
    }
    std::vector<std::string> Pack(const CGameSprite& creature) {
        std::vector<std::string> names;
        for (int slot = kInvPack; slot <= kInvPackLast; ++slot)
            names.push_back(creature.m_inventory[slot] ? creature.m_inventory[slot]->GetResRef().GetText().c_str() : "");
        return names;
    }
    // What the creature dropped, by the ground pile's messages still queued or its own list.
    std::vector<std::string> Dropped(const CGameSprite& creature) {
        std::vector<std::string> names;
        for (const auto& item : creature.m_dropped) names.push_back(item->GetResRef().GetText().c_str());
        for (int i = 0; i < Router().GetQueuedCount(); ++i)
            if (const auto* set = dynamic_cast<const CMessageSetContainerItem*>(Router().GetQueued(i)))
                names.push_back(set->m_pItem->GetResRef().GetText().c_str());
        return names;
    }
    CGameContainer& NewContainer() {
        m_ownedContainers.push_back(std::make_unique<CGameContainer>());
        CGameContainer& container = *m_ownedContainers.back();
        int32_t id = -1;
        GetObjectIdTable().Add(id, &container);
        m_containers.push_back(id);
        return container;
    }

    std::vector<CGameSprite*> m_made;
    std::vector<int32_t> m_containers;
    std::vector<std::unique_ptr<CGameContainer>> m_ownedContainers;
    int m_nOldMode = 3;
};

// Each message the engine writes is the encoder's payload, and the encoder's payload reads back into
// the fields; every shorter packet and one byte more are refused.
TEST_F(InventoryMessagesTest, WireFormsMatchTheEncoderBothWaysAndEveryTruncationIsRefused) {
    CGameSprite& theirs = TheirCreature();
    const int32_t t = theirs.m_id;
    std::map<std::string, test::SMessageVector> vectors = test::LoadMessageVectors("inventory_message_vectors.py");
    auto token = [](const char* name, uint16_t count, uint16_t expiry, uint32_t flags) {
        auto item = std::make_unique<CItemInstance>();
        item->ConstructFromRecord(CResourceName(name), count, 0, 0, expiry, flags);
        return item;
    };
    struct Case {
        const char* vector;
        std::unique_ptr<CEngineMessage> message;
        bool exactLength;  // a byte past the payload is refused too
    };
    std::vector<Case> cases;
    cases.push_back({"give_item", std::make_unique<CMessageGiveItem>(*token("TOKEN2", 1, 0, 1), t, t), false});
    cases.push_back({"set_item_charges", std::make_unique<CMessageSetItemCharges>(11, 2, 1, t, t), false});
    cases.push_back({"substitute_item",
                     std::make_unique<CMessageSubstituteItem>(*token("TOKEN2", 3, 0, 0x9), CResourceName("TOKEN1"), t, t),
                     true});
    cases.push_back({"replace_item",
                     std::make_unique<CMessageReplaceItem>(*token("TOKEN2", 9, 9, 9), CResourceName("TOKEN1"), t, t), true});
    cases.push_back({"set_store_markups",
                     std::make_unique<CMessageSetStoreMarkups>(CResourceName("LEDGER"), 150, 40, -1, -1), true});
    cases.push_back({"remove_slot_item", std::make_unique<CMessageRemoveSlotItem>(11, t, t), true});
    for (Case& c : cases) {
        SCOPED_TRACE(c.vector);
        const test::SMessageVector& vector = vectors.at(c.vector);
        EXPECT_EQ(c.message->GetSubType(), vector.subType);
        std::vector<uint8_t> payload;
        c.message->Marshal(payload);
        EXPECT_EQ(payload, vector.payload);
        const std::vector<uint8_t> packet = test::MessagePacket(vector);
        std::unique_ptr<CEngineMessage> received(CreateEngineMessage(vector.subType));
        ASSERT_NE(received, nullptr);
        ASSERT_TRUE(received->Unmarshal(packet));
        received->m_sourceId = c.message->m_sourceId;
        std::vector<uint8_t> again;
        received->Marshal(again);
        EXPECT_EQ(again, vector.payload) << "read back and written again";
        for (size_t cut = 3; cut < packet.size(); ++cut) {
            test::LogCapture log;
            std::unique_ptr<CEngineMessage> shorter(CreateEngineMessage(vector.subType));
            EXPECT_FALSE(shorter->Unmarshal(std::span(packet).first(cut))) << cut;
            EXPECT_TRUE(log.Contains("byte offset")) << cut;
        }
        if (c.exactLength) {
            std::vector<uint8_t> longer = packet;
            longer.push_back(0);
            std::unique_ptr<CEngineMessage> refused(CreateEngineMessage(vector.subType));
            EXPECT_FALSE(refused->Unmarshal(longer));
        }
    }
    // The fields as read.
    CMessageSubstituteItem substitute;
    ASSERT_TRUE(substitute.Unmarshal(test::MessagePacket(vectors.at("substitute_item"))));
    EXPECT_EQ(substitute.m_targetId, t);
    EXPECT_EQ(substitute.m_item->GetResRef(), CResourceName("TOKEN2"));
    EXPECT_EQ(substitute.m_item->m_nUsage[0], 3);
    EXPECT_EQ(substitute.m_item->m_dwFlags, 0x9u);
    EXPECT_EQ(substitute.m_replace, CResourceName("TOKEN1"));
    CMessageReplaceItem replace;
    ASSERT_TRUE(replace.Unmarshal(test::MessagePacket(vectors.at("replace_item"))));
    EXPECT_EQ(replace.m_targetId, t);
    EXPECT_EQ(replace.m_newItem, CResourceName("TOKEN2"));
    EXPECT_EQ(replace.m_replace, CResourceName("TOKEN1"));
    CMessageSetStoreMarkups markups;
    ASSERT_TRUE(markups.Unmarshal(test::MessagePacket(vectors.at("set_store_markups"))));
    EXPECT_EQ(std::string(markups.m_storeName, 8), std::string("LEDGER\0\0", 8));
    EXPECT_EQ(markups.m_nSellMarkup, 150);
    EXPECT_EQ(markups.m_nBuyMarkup, 40);
    // A replacement for an object unknown here is kept with target -1 and runs on nothing.
    std::vector<uint8_t> stranger = test::MessagePacket(vectors.at("replace_item"));
    stranger[4] = 0x7E;
    CMessageReplaceItem unknown;
    EXPECT_TRUE(unknown.Unmarshal(stranger));
    EXPECT_EQ(unknown.m_targetId, -1);
    // The store name is taken as sent: lower case stays lower case.
    std::vector<uint8_t> lower = test::MessagePacket(vectors.at("set_store_markups"));
    lower[3] = 'l';
    ASSERT_TRUE(markups.Unmarshal(lower));
    EXPECT_EQ(markups.m_storeName[0], 'l');
}

// A slot change for a creature another player owns has no wire form of its own: it is not sent,
// runs nowhere and names the creature; the owner's machine runs it as before.
TEST_F(InventoryMessagesTest, ASlotChangeForACreatureOwnedElsewhereIsNeverSentAsAReplacement) {
    CGameSprite& theirs = TheirCreature();
    theirs.m_scriptName = "Warden";
    ClearSent();
    test::LogCapture log;
    EXPECT_EQ(Router().SendMessage(new CMessageSetInventorySlot(kInvPack, CResourceName("TOKEN1"), 2, 0, 0, -1,
                                                                theirs.m_id),
                                   false),
              0);
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(Router().GetQueuedCount(), 0);
    EXPECT_TRUE(log.Contains("CMessageSetInventorySlot")) << (log.Lines().empty() ? "" : log.Lines().back());
    EXPECT_TRUE(log.Contains(theirs.GetName().c_str())) << (log.Lines().empty() ? "" : log.Lines().back());
    EXPECT_EQ(theirs.m_inventory[kInvPack], nullptr);

    CGameSprite& ours = Made();
    ours.m_ownerPlayerId = 1;
    Router().SendMessage(new CMessageSetInventorySlot(kInvPack, CResourceName("TOKEN1"), 2, 0, 0, -1, ours.m_id), false);
    Router().ProcessMessages();
    ASSERT_NE(ours.m_inventory[kInvPack], nullptr);
    EXPECT_EQ(ours.m_inventory[kInvPack]->GetResRef(), CResourceName("TOKEN1"));
    EXPECT_EQ(ours.m_inventory[kInvPack]->m_nUsage[0], 2);
}

// A stack joins only while the sum stays strictly below the maximum; a full pack gives up an item
// by the header flags, drops it and tells the party.
TEST_F(InventoryMessagesTest, AGivenItemStacksBelowTheMaximumOrDisplacesByItsFlags) {
    struct Case {
        const char* what;
        std::vector<const char*> pack;
        uint16_t held;  // the count of a TOKEN1 stack in the first pack slot
        const char* given;
        uint16_t count;
        std::vector<std::string> after;
        std::vector<std::string> dropped;
    };
    const Case cases[] = {
        {"15 + 4 of 20 stacks", {"TOKEN1"}, 15, "TOKEN1", 4, {"TOKEN1", "", ""}, {}},
        {"15 + 5 of 20 takes the next slot", {"TOKEN1"}, 15, "TOKEN1", 5, {"TOKEN1", "TOKEN1", ""}, {}},
        {"a kept item displaces the first droppable one that is not kept", {"KEEPME", "LOOSE", "PLAIN"}, 0,
         "KEEPME", 1, {"KEEPME", "KEEPME", "PLAIN"}, {"LOOSE"}},
        {"any item displaces the first droppable one", {"PLAIN", "KEEPME", "LOOSE"}, 0, "PLAIN", 1,
         {"PLAIN", "KEEPME", "PLAIN"}, {"LOOSE"}},
        {"with nothing droppable the last slot gives way", {"KEEPME", "PLAIN", "KEEPME"}, 0, "KEEPME", 1,
         {"KEEPME", "PLAIN", "KEEPME"}, {"KEEPME"}},
    };
    // The active screen hears of every give, taken or displacing.
    struct CInventoryScreen : CVastelEngine {
        void OnInventoryChanged(int32_t id) override { m_told.push_back(id); }
        std::vector<int32_t> m_told;
    } screen;
    CWarp* const active = m_app->m_pActiveEngine;
    m_app->m_pActiveEngine = &screen;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CGameSprite& creature = Made();
        FillPack(creature, c.pack);
        if (c.held != 0) creature.m_inventory[kInvPack]->m_nUsage[0] = c.held;
        Game().m_aPortraitIds[0] = creature.m_id;
        screen.m_told.clear();
        CMessageGiveItem(*Item(c.given, c.count), -1, creature.m_id).Run();
        EXPECT_EQ(screen.m_told, std::vector<int32_t>{creature.m_id});
        EXPECT_EQ(Pack(creature), c.after);
        if (c.held != 0) EXPECT_EQ(creature.m_inventory[kInvPack]->m_nUsage[0], c.count == 4 ? 19 : 15);
        EXPECT_EQ(Dropped(creature), c.dropped);
        // A party member with a full pack says so: sound-set line 40.
        const bool full = !c.dropped.empty();
        EXPECT_EQ(Queued(CMessagePlaySoundSetEntry::kSubType), full ? 1 : 0);
        EXPECT_EQ(Queued(CMessageSpriteEquipment::kSubType), 0) << "announced to others only, never queued here";
        Router().DeleteQueuedMessages();
        Game().m_aPortraitIds[0] = -1;
    }
    m_app->m_pActiveEngine = active;
}

TEST_F(InventoryMessagesTest, AnItemGivenToAFamiliarAlsoReachesTheLeader) {
    CGameSprite& leader = Made();
    CGameSprite& familiar = Made();
    Game().m_aPartyIds[0] = leader.m_id;
    Game().AddFamiliar(familiar.m_id);
    CMessageGiveItem(*Item("TOKEN2"), -1, familiar.m_id).Run();
    EXPECT_EQ(Pack(familiar), (std::vector<std::string>{"TOKEN2", "", ""}));
    Router().ProcessMessages();
    EXPECT_EQ(Pack(leader), (std::vector<std::string>{"TOKEN2", "", ""}));
    Game().m_aPartyIds[0] = -1;
}

// A container list with fewer slots than the container empties the rest; the old items wait for the
// frame's end.
TEST_F(InventoryMessagesTest, AShorterContainerListEmptiesTheSurplusAndQueuesTheOldItems) {
    CGameContainer& chest = NewContainer();
    for (const char* name : {"PLAIN", "LOOSE", "KEEPME"}) chest.m_items.push_back(Item(name));
    CItemInstance* loose = chest.m_items[1].get();
    CMessageContainerItems list;
    list.m_targetId = chest.m_id;
    list.m_items.push_back(Item("TOKEN2"));
    const size_t before = Game().m_deferredItems.size();
    list.Run();
    ASSERT_EQ(chest.m_items.size(), 3u);
    EXPECT_EQ(chest.m_items[0]->GetResRef(), CResourceName("TOKEN2"));
    EXPECT_EQ(chest.m_items[1], nullptr);
    EXPECT_EQ(chest.m_items[2], nullptr);
    EXPECT_EQ(Game().m_deferredItems.size(), before + 3);
    EXPECT_NE(std::find(Game().m_deferredItems.begin(), Game().m_deferredItems.end(), loose),
              Game().m_deferredItems.end());
    // An empty name with the compact flag empties one slot and closes the gap.
    chest.m_items[1] = Item("LOOSE");
    chest.m_items[2] = Item("PLAIN");
    CItemInstance none;
    CMessageSetContainerItem(none, 1, 1, chest.m_id, chest.m_id).Run();
    ASSERT_EQ(chest.m_items.size(), 2u);
    EXPECT_EQ(chest.m_items[1]->GetResRef(), CResourceName("PLAIN"));
}

TEST_F(InventoryMessagesTest, ChargesNeverGoBelowZeroAndASlotOutsideTheCreatureIsIgnored) {
    CGameSprite& creature = Made();
    creature.m_inventory[kInvPack] = Item("WAND", 3);
    CMessageSetItemCharges(kInvPack, 7, 0, -1, creature.m_id).Run();
    ASSERT_NE(creature.m_inventory[kInvPack], nullptr) << "spent charges leave this item where it is";
    EXPECT_EQ(creature.m_inventory[kInvPack]->m_nUsage[0], 0);
    CMessageSetItemCharges(int16_t(creature.m_inventory.GetSlotCount()), 1, 0, -1, creature.m_id).Run();
    CMessageSetItemCharges(-1, 1, 0, -1, creature.m_id).Run();
    EXPECT_EQ(creature.m_inventory[kInvPack]->m_nUsage[0], 0);
}

// A replacement keeps the old item's counts and flags and starts without expiry, in a creature's
// slot and in a container; a name found nowhere changes nothing.
TEST_F(InventoryMessagesTest, AReplacementKeepsCountsAndFlagsAndResetsTheExpiry) {
    CGameSprite& creature = Made();
    auto old = Item("TOKEN1", 7, 0x21);
    old->m_nExpiry = 500;
    old->m_nUsage[2] = 3;
    creature.m_inventory[kInvPack + 1] = std::move(old);
    CItemInstance wanted;
    wanted.ConstructFromRecord(CResourceName("TOKEN2"), 1, 1, 1, 0, 0);
    CMessageReplaceItem(wanted, CResourceName("TOKEN1"), -1, creature.m_id).Run();
    const CItemInstance& made = *creature.m_inventory[kInvPack + 1];
    EXPECT_EQ(made.GetResRef(), CResourceName("TOKEN2"));
    EXPECT_EQ(made.m_nUsage[0], 7);
    EXPECT_EQ(made.m_nUsage[2], 3);
    EXPECT_EQ(made.m_nExpiry, 0);
    EXPECT_EQ(made.m_dwFlags & 0x21u, 0x21u);

    CGameContainer& chest = NewContainer();
    chest.m_items.push_back(Item("PLAIN"));
    auto held = Item("TOKEN1", 4, 0x20);
    held->m_nExpiry = 900;
    chest.m_items.push_back(std::move(held));
    CMessageReplaceItem(wanted, CResourceName("TOKEN1"), -1, chest.m_id).Run();
    EXPECT_EQ(chest.m_items[1]->GetResRef(), CResourceName("TOKEN2"));
    EXPECT_EQ(chest.m_items[1]->m_nUsage[0], 4);
    EXPECT_EQ(chest.m_items[1]->m_nExpiry, 0);
    CMessageReplaceItem(wanted, CResourceName("NOWHERE"), -1, chest.m_id).Run();
    EXPECT_EQ(chest.m_items[0]->GetResRef(), CResourceName("PLAIN"));
}

TEST_F(InventoryMessagesTest, ASubstituteTakesTheNamedSlotOrDisplacesTheLastPackSlotOfAFullPack) {
    CGameSprite& creature = Made();
    FillPack(creature, {"PLAIN", "TOKEN1", "LOOSE"});
    CMessageSubstituteItem(*Item("TOKEN2"), CResourceName("TOKEN1"), -1, creature.m_id).Run();
    EXPECT_EQ(Pack(creature), (std::vector<std::string>{"PLAIN", "TOKEN2", "LOOSE"}));
    EXPECT_TRUE(Dropped(creature).empty());
    // Not carried: the pack is full and the carried item is not kept, so the last slot gives way.
    CMessageSubstituteItem(*Item("PLAIN"), CResourceName("NOWHERE"), -1, creature.m_id).Run();
    EXPECT_EQ(Pack(creature), (std::vector<std::string>{"PLAIN", "TOKEN2", "PLAIN"}));
    EXPECT_EQ(Dropped(creature), (std::vector<std::string>{"LOOSE"}));
}

TEST_F(InventoryMessagesTest, ASlotSetIntoAWeaponSlotSelectsIt) {
    CGameSprite& creature = Made();
    creature.m_inventory[kInvFist] = Item("FIST");
    creature.SelectWeaponSlot(kInvFist, 0, 0, 0);
    // A weapon (an item with a melee ability) into the second weapon slot.
    CMessageSetInventorySlot(kInvWeapon + 1, CResourceName("WAND"), 1, 0, 0, -1, creature.m_id).Run();
    ASSERT_NE(creature.m_inventory[kInvWeapon + 1], nullptr);
    EXPECT_EQ(creature.m_inventory.m_selectedWeaponSlot, kInvWeapon + 1);
    // A slot outside the creature changes nothing (and reaches no memory past its slots).
    CMessageSetInventorySlot(creature.m_inventory.GetSlotCount(), CResourceName("PLAIN"), 1, 0, 0, -1, creature.m_id)
        .Run();
    EXPECT_EQ(creature.m_inventory.m_selectedWeaponSlot, kInvWeapon + 1);
}

// Another machine's view of its creature's slots: equal items keep the creature's own, the others
// are exchanged, and the weapon selection changes only where it differs.
TEST_F(InventoryMessagesTest, TheEquipmentOfTheOwnerReplacesOnlyWhatDiffers) {
    CGameSprite& theirs = TheirCreature();
    theirs.m_inventory[kInvFist] = Item("FIST");
    theirs.m_inventory[kInvHead] = Item("PLAIN");
    theirs.m_inventory[kInvPack] = Item("TOKEN2");
    theirs.m_inventory[kInvPack + 1] = Item("LOOSE");
    theirs.m_inventory.m_selectedWeaponSlot = kInvFist;
    CItemInstance* head = theirs.m_inventory[kInvHead].get();
    // The owner's view: the same head and fists, the token moved on, a kept item in the pack.
    CGameSprite& owner = Made();
    owner.m_inventory[kInvFist] = Item("FIST");
    owner.m_inventory[kInvHead] = Item("PLAIN");
    owner.m_inventory[kInvPack] = Item("TOKEN2");
    owner.m_inventory[kInvPack + 2] = Item("KEEPME");
    owner.m_inventory.m_selectedWeaponSlot = kInvFist;
    owner.m_ownerPlayerId = test::kOwner;
    owner.m_ownerObjectId = test::kRemote;
    std::vector<uint8_t> payload;
    CMessageSpriteEquipment(&owner, owner.m_id, owner.m_id).Marshal(payload);
    ASSERT_FALSE(payload.empty());
    std::vector<uint8_t> packet = {0xFF, 'C', CMessageSpriteEquipment::kSubType};
    packet.insert(packet.end(), payload.begin(), payload.end());
    // The owner's reference maps to their creature here.
    std::copy_n(std::vector<uint8_t>{5, 0, 0, 0, 1, 0, 3, 0}.begin(), 8, packet.begin() + 3);
    CMessageSpriteEquipment received;
    ASSERT_TRUE(received.Unmarshal(packet));
    EXPECT_EQ(received.m_targetId, theirs.m_id);
    const size_t before = Game().m_deferredItems.size();
    received.Run();
    EXPECT_EQ(theirs.m_inventory[kInvHead].get(), head) << "an equal item stays the creature's own";
    EXPECT_EQ(Pack(theirs), (std::vector<std::string>{"TOKEN2", "", "KEEPME"}));
    EXPECT_EQ(theirs.m_inventory.m_selectedWeaponSlot, kInvFist);
    // Copies of the three equal items and the creature's displaced LOOSE wait for the frame's end.
    EXPECT_EQ(Game().m_deferredItems.size(), before + 4);

    // A creature with an empty weapon slot takes the first fist slot before the slots compare.
    theirs.m_inventory.m_selectedWeaponSlot = kInvWeapon;
    ASSERT_TRUE(received.Unmarshal(packet));
    received.Run();
    EXPECT_EQ(theirs.m_inventory.m_selectedWeaponSlot, kInvFist);
}

TEST_F(InventoryMessagesTest, EquipmentWithASlotOutsideTheCreatureTwiceOrALongNameIsRefused) {
    CGameSprite& theirs = TheirCreature();
    std::map<std::string, test::SMessageVector> vectors = test::LoadMessageVectors("inventory_message_vectors.py");
    const std::vector<uint8_t> packet = test::MessagePacket(vectors.at("sprite_equipment"));
    CMessageSpriteEquipment accepted;
    ASSERT_TRUE(accepted.Unmarshal(packet));
    EXPECT_EQ(accepted.m_targetId, theirs.m_id);
    ASSERT_NE(accepted.m_items[kInvQuiver], nullptr);
    EXPECT_EQ(accepted.m_items[kInvQuiver]->m_nUsage[0], 20);
    std::vector<uint8_t> payload;
    accepted.Marshal(payload);
    EXPECT_EQ(payload, vectors.at("sprite_equipment").payload) << "written again as read";
    // The second record's slot is at packet byte 3 + 13 + 15 + 6.
    const size_t second = 3 + 13 + 21;
    auto with = [&](size_t at, std::vector<uint8_t> bytes) {
        std::vector<uint8_t> changed = packet;
        std::copy(bytes.begin(), bytes.end(), changed.begin() + std::ptrdiff_t(at));
        return changed;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> packet;
        const char* logged;
    };
    const Case cases[] = {
        {"a slot past the creature's", with(second, {kInvRuleSlots, 0}), "outside the creature's slots"},
        {"a slot given twice", with(second, {kInvWeapon, 0}), "given twice"},
        {"a name of nine characters", with(3 + 15, {9}), "longer than 8"},
        {"a count past the records", with(3 + 8, {3, 0}), "CMessageSpriteEquipment"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::LogCapture log;
        CMessageSpriteEquipment refused;
        EXPECT_FALSE(refused.Unmarshal(c.packet));
        EXPECT_TRUE(log.Contains("CMessageSpriteEquipment")) << (log.Lines().empty() ? "" : log.Lines().back());
        EXPECT_TRUE(log.Contains(c.logged)) << (log.Lines().empty() ? "" : log.Lines().back());
    }
    for (size_t cut = 3; cut < packet.size(); ++cut) {
        CMessageSpriteEquipment shorter;
        EXPECT_FALSE(shorter.Unmarshal(std::span(packet).first(cut))) << cut;
    }
}

// Container lists and slots from a peer name slots the container has, once each.
TEST_F(InventoryMessagesTest, ContainerSlotsFromAPeerAreCheckedAndADuplicateEntryRefused) {
    OpenSession(true, 1, test::kOwner);
    CGameContainer& chest = NewContainer();
    chest.m_items.push_back(Item("PLAIN"));
    chest.m_ownerPlayerId = test::kOwner;
    chest.m_ownerObjectId = test::kRemote;
    Game().m_remoteIds.Add(test::kOwner, test::kRemote, chest.m_id, false);
    std::map<std::string, test::SMessageVector> vectors = test::LoadMessageVectors("inventory_message_vectors.py");
    const std::vector<uint8_t> append = test::MessagePacket(vectors.at("set_container_item"));
    CMessageSetContainerItem accepted;
    ASSERT_TRUE(accepted.Unmarshal(append));
    EXPECT_EQ(accepted.m_nSlot, CMessageSetContainerItem::kAppend);
    std::vector<uint8_t> intoFirst = append;
    intoFirst[11] = 0;
    intoFirst[12] = 0;
    EXPECT_TRUE(accepted.Unmarshal(intoFirst));
    for (const std::vector<uint8_t>& slot : {std::vector<uint8_t>{1, 0}, std::vector<uint8_t>{0xFF, 0xFF}}) {
        std::vector<uint8_t> outside = append;
        std::copy(slot.begin(), slot.end(), outside.begin() + 11);
        test::LogCapture log;
        CMessageSetContainerItem refused;
        EXPECT_FALSE(refused.Unmarshal(outside));
        EXPECT_TRUE(log.Contains("CMessageSetContainerItem"));
        EXPECT_TRUE(log.Contains("byte offset 11"));
    }
    // Two entries for slot 2 of a list of three.
    std::vector<uint8_t> twice = {0xFF, 'C', CMessageContainerItems::kSubType, 5, 0, 0, 0, 1, 0, 3, 0, 3, 0, 2, 0};
    for (int n = 0; n < 2; ++n) {
        twice.insert(twice.end(), {2, 0, 5, 'P', 'L', 'A', 'I', 'N', 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    }
    test::LogCapture log;
    CMessageContainerItems refused;
    EXPECT_FALSE(refused.Unmarshal(twice));
    EXPECT_TRUE(refused.m_items.empty());
    EXPECT_TRUE(log.Contains("a second entry for the same slot"));
}

// New markups reach the host's cached copy and whichever of the screen's store and bag has the
// name, byte for byte as sent.
TEST_F(InventoryMessagesTest, MarkupsReachTheCachedStoreAndTheShownStoreOrBag) {
    OpenSession(true, 1, test::kOwner);
    CShop* cached = Game().DemandStore(CResourceName("LEDGER"), false);
    ASSERT_NE(cached, nullptr);
    if (m_app->GetEngineStore() == nullptr) m_app->m_pEngineStore = std::make_unique<CScreenStore>();
    CScreenStore& screen = *m_app->GetEngineStore();
    screen.m_pStore = std::make_unique<CShop>();
    screen.m_pStore->LoadFromResource(CResourceName("LEDGER"));
    screen.m_pBag = std::make_unique<CShop>();
    screen.m_pBag->LoadFromResource(CResourceName("SATCHEL"));
    auto markups = [](const CShop& store) {
        return std::pair(store.GetHeader(store_file::kSellMarkup), store.GetHeader(store_file::kBuyMarkup));
    };
    using Markups = std::pair<uint32_t, uint32_t>;

    CMessageSetStoreMarkups(CResourceName("LEDGER"), 150, 40, -1, -1).Run();
    EXPECT_EQ(markups(*cached), Markups(150, 40));
    EXPECT_EQ(markups(*screen.m_pStore), Markups(150, 40));
    EXPECT_EQ(markups(*screen.m_pBag), Markups(100, 50));

    CMessageSetStoreMarkups(CResourceName("SATCHEL"), 120, 30, -1, -1).Run();
    EXPECT_EQ(markups(*screen.m_pBag), Markups(120, 30));
    EXPECT_EQ(markups(*screen.m_pStore), Markups(150, 40));

    // Received in lower case: no copy has that name.
    std::vector<uint8_t> packet = {0xFF, 'C', CMessageSetStoreMarkups::kSubType, 'l', 'e', 'd', 'g', 'e', 'r', 0, 0,
                                   90, 0, 0, 0, 10, 0, 0, 0};
    CMessageSetStoreMarkups lower;
    ASSERT_TRUE(lower.Unmarshal(packet));
    lower.Run();
    EXPECT_EQ(markups(*cached), Markups(150, 40));
    EXPECT_EQ(markups(*screen.m_pStore), Markups(150, 40));

    // No visit on screen: the cached copy alone changes.
    screen.m_pStore.reset();
    CMessageSetStoreMarkups(CResourceName("LEDGER"), 200, 20, -1, -1).Run();
    EXPECT_EQ(markups(*cached), Markups(200, 20));
    Game().ReleaseStore(CResourceName("LEDGER"));
}

// A name found in a bag is exchanged inside that bag's store, by both messages.
TEST_F(InventoryMessagesTest, ABagHoldingTheNameTakesTheSubstituteAndTheReplacement) {
    auto inSatchel = [this](const char* name) {
        int index = -1;
        return Game().StoreFindItem(CResourceName("SATCHEL"), CResourceName(name), index);
    };
    CGameSprite& creature = Made();
    creature.m_inventory[kInvPack] = Item("SATCHEL");
    ASSERT_TRUE(inSatchel("TOKEN1"));
    CMessageReplaceItem(*Item("LOOSE"), CResourceName("TOKEN1"), -1, creature.m_id).Run();
    EXPECT_FALSE(inSatchel("TOKEN1"));
    EXPECT_TRUE(inSatchel("LOOSE"));
    CMessageSubstituteItem(*Item("TOKEN2"), CResourceName("LOOSE"), -1, creature.m_id).Run();
    EXPECT_FALSE(inSatchel("LOOSE"));
    EXPECT_TRUE(inSatchel("TOKEN2"));
    EXPECT_EQ(Pack(creature), (std::vector<std::string>{"SATCHEL", "", ""})) << "the pack itself is untouched";
}

}  // namespace
