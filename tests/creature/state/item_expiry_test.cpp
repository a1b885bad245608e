// Items whose hour has come, and the items of one slot kind taken from another creature.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "creature/actions/sprite_fixture.h"
#include "messages/creature/message_creature_removals.h"
#include "messages/creature/message_give_item.h"
#include "messages/creature/message_transfer_items.h"
#include "messages/message_router.h"
#include "messages/world/message_add_trigger.h"
#include "rules/item_instance.h"
#include "rules/rule_book.h"
#include "screens/base/vastel_engine.h"
#include "writers/item_writer.h"

namespace item_expiry_test {

// Slots: other hand 0, weapons 0-3 (0 also the other hand), quick 4-5, pack 6-10, fist 11.
constexpr int kOffHand = 0, kWeapon = 1, kQuick = 4, kPack = 6, kFist = 11;
// One hour of game time. It serves both to turn an hour into m_gameTime and as the value the
// countdown must hold again after a check.
constexpr uint32_t kHour = 4500;

// The active screen, told about the creature at each hourly check.
class CToldScreen : public CVastelEngine {
public:
    // Ids are kept in call order, repeats included, so the vector shows both who was reported and
    // how many times.
    void OnCharacterChanged(int32_t id) override { m_told.push_back(id); }
    std::vector<int32_t> m_told;
};

class ItemExpiryTest : public test::SpriteTest {
protected:
    void SetUp() override {
        SpriteTest::SetUp();
        // A row's second and third numbers are its first slot and its length: PACK 6 5 covers
        // slots 6 to 10. OTHER and WEAPONS both start at 0, so slot 0 belongs to two groups, which
        // the kind 3 case below depends on.
        Install("override/ITMSLOTS.2da", "2DA V1.0\n-1\n GROUP SLOT LENGTH ALTINDEX KEY\n"
                                         "OTHER 8 0 1 0 0\nWEAPONS 14 0 4 0 0\nQUICK 11 4 2 4 4\n"
                                         "PACK 12 6 5 6 6\nFISTS 9 11 1 11 -1\n");
        Item("VMLAMP1", 0x4, "VMLAMP0", false);
        Item("VMLAMP0", 0x4, "", false);
        Item("VMTORCH", 0x4, "", true);
        // The only item here without flag 0x4. It stays with the giver in the taking test, while
        // VMLAMP0, which has the flag, goes from the same group of slots.
        Item("VMSTUCK", 0, "", false);
        // The fist carries 0x4 like the items that can be taken, so when it stays behind the
        // reason is its slot and not its flags.
        Item("VMFIST", 0x4, "", true);
        dimmInit();
        CRuleBook& rules = Game().GetRuleBook();
        rules.m_tabITMSLOTS.Load("ITMSLOTS");
        // The groups are cleared before they are filled, so that slots from an earlier load do not
        // mix with this table.
        for (auto& group : rules.m_itemSlotGroups) group.Reset();
        rules.LoadItemSlotGroups();
    }
    void TearDown() override {
        Router().DeleteQueuedMessages();
        SpriteTest::TearDown();
    }
    void Item(const char* name, uint32_t flags, const char* replacement, bool weapon) {
        SItemFile item = ItemRecord(weapon ? 20 : 1, flags, weapon);
        item.m_header.m_replacement = CResourceName(replacement);
        InstallItem(name, item);
    }
    // Writes straight into the slot and replaces whatever it held, sending no messages. An expiry
    // of 0 marks an item that does not expire.
    static void Put(CGameSprite& c, int slot, const char* name, uint16_t expiry = 0, uint32_t instanceFlags = 0) {
        auto item = std::make_unique<CItemInstance>();
        item->ConstructFromRecord(CResourceName(name), 1, 0, 0, 0, instanceFlags);
        // As stored: 255 + the hour it expires at.
        item->m_nExpiry = expiry;
        // For example, 256 is hour 1 and 255 alone is hour 0.
        c.m_inventory[slot] = std::move(item);
    }
    // An empty slot reads as an empty string, so expected slot contents can be written as plain
    // lists of names.
    static std::string In(const CGameSprite& c, int slot) {
        return c.m_inventory[slot] ? std::string(c.m_inventory[slot]->GetResRef().View()) : "";
    }
    // The texts of the item triggers the creature sent itself.
    std::vector<std::string> ItemTriggers(const CGameSprite& c) {
        // Other message types, other receivers and other trigger ids are passed over; the texts
        // come out in queue order.
        std::vector<std::string> texts;
        for (int i = 0; i < Router().GetQueuedCount(); ++i)
            if (const auto* m = dynamic_cast<const CMessageAddTrigger*>(Router().GetQueued(i));
                m != nullptr && m->m_targetId == c.m_id && m->m_trigger.m_triggerID == 9)
                texts.emplace_back(m->m_trigger.m_text1.c_str());
        return texts;
    }
};

TEST_F(ItemExpiryTest, ItemsExpireOnTheirHourTakingTheirReplacementOrVanishing) {
    test::CTracedSprite& c = Traced(200, 150);
    Put(c, kWeapon, "VMTORCH", 255 + 1);
    Put(c, kQuick, "VMLAMP1", 255 + 2);
    // Hour 9 lies one past the last step, so this lamp must still be there at hour 8.
    Put(c, kPack, "VMLAMP1", 255 + 9);
    Put(c, kFist, "VMFIST");
    c.m_inventory.m_selectedWeaponSlot = kWeapon;
    // Any value other than -1 would do; it lets the later check see the record being emptied.
    c.m_quickButtons.m_weapons[kWeapon].m_ref.m_kind = 2;
    CToldScreen screen;
    // The screen is a local object, so the former engine has to be put back before the test
    // returns or the application would keep a dangling pointer.
    CWarp* const active = m_app->m_pActiveEngine;
    m_app->m_pActiveEngine = &screen;
    struct Step {
        uint32_t hour;
        std::vector<std::string> slots;  // weapon, quick, pack
        std::vector<std::string> triggers;
    };
    // The steps build on each other, since one creature goes through all of them. An item that
    // vanishes is named in the trigger by its own name, a replaced one by the name of its
    // replacement.
    const Step steps[] = {
        {0, {"VMTORCH", "VMLAMP1", "VMLAMP1"}, {}},
        // The selected torch is gone and the fist takes over; its quick-weapon record empties.
        {1, {"", "VMLAMP1", "VMLAMP1"}, {"VMTORCH"}},
        // The lantern turns into the spent one, which expires no more.
        {2, {"", "VMLAMP0", "VMLAMP1"}, {"VMLAMP0"}},
        {8, {"", "VMLAMP0", "VMLAMP1"}, {}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.hour);
        // Seven units past the hour: hour 1 gives 4507, which still counts as hour 1.
        Game().m_worldTimer.m_gameTime = s.hour * kHour + 7;
        // A countdown of zero makes the next call do the hourly check instead of only counting
        // down.
        c.m_nItemExpiryCountdown = 0;
        c.UpdateItemExpiry();
        EXPECT_EQ(c.m_nItemExpiryCountdown, int32_t(kHour));
        EXPECT_EQ((std::vector<std::string>{In(c, kWeapon), In(c, kQuick), In(c, kPack)}), s.slots);
        EXPECT_EQ(ItemTriggers(c), s.triggers);
        // Dropped undelivered, so that each step sees only its own triggers.
        Router().DeleteQueuedMessages();
    }
    EXPECT_EQ(c.m_inventory.m_selectedWeaponSlot, kFist);
    EXPECT_EQ(c.m_quickButtons.m_weapons[kWeapon].m_ref.m_kind, -1);
    EXPECT_EQ(c.m_inventory[kQuick]->GetExpiry(), 0);
    // Between the hourly checks nothing is looked at.
    Game().m_worldTimer.m_gameTime = 20 * kHour;
    // Hour 20 is well past the pack lamp's hour 9, yet with 3 left on the countdown the call only
    // lowers it to 2 and the lamp stays.
    c.m_nItemExpiryCountdown = 3;
    c.UpdateItemExpiry();
    EXPECT_EQ(In(c, kPack), "VMLAMP1");
    EXPECT_EQ(c.m_nItemExpiryCountdown, 2);
    m_app->m_pActiveEngine = active;
    // Four steps give four reports; the extra call with the countdown running adds none.
    EXPECT_EQ(screen.m_told, std::vector<int32_t>(std::size(steps), c.m_id)) << "once an hour, not between";
}

TEST_F(ItemExpiryTest, TheExpiryTriggerReachesTheCreaturesScript) {
    test::CTracedSprite& c = Traced(200, 150);
    Put(c, kQuick, "VMLAMP1", 255);  // hour 0
    Put(c, kFist, "VMFIST");
    c.m_inventory.m_selectedWeaponSlot = kFist;
    c.m_nItemExpiryCountdown = 0;
    c.UpdateItemExpiry();
    // The trigger is only queued by the check; delivery puts it among the creature's pending
    // triggers.
    Router().ProcessMessages();
    bool seen = false;
    for (const auto& t : c.m_pendingTriggers)
        seen |= t->m_triggerID == 9 && std::string(t->m_text1.c_str()) == "VMLAMP0";
    EXPECT_TRUE(seen);
}

TEST_F(ItemExpiryTest, EachKindTakesItsSlotsAndNeverTheFistOrWhatMayNotBeDropped) {
    // The slots are listed in the order their removal messages are queued, as the comparison below
    // is order-sensitive.
    struct Case {
        int kind;
        std::vector<int> taken;
    };
    // The off-hand slot 0 is a weapon slot too: kind 3 leaves it.
    const Case cases[] = {
        {0, {kOffHand, kWeapon, kQuick, kPack}}, {1, {kPack}}, {2, {kOffHand, kWeapon, kQuick}},
        {3, {kWeapon}}, {4, {kQuick}}, {5, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.kind);
        test::CTracedSprite& giver = Traced(200, 150);
        test::CTracedSprite& taker = Traced(240, 150);
        Put(giver, kOffHand, "VMLAMP0");
        Put(giver, kWeapon, "VMTORCH");
        Put(giver, kQuick, "VMLAMP0");
        Put(giver, kPack, "VMLAMP0");
        Put(giver, kPack + 1, "VMSTUCK");
        // Same item as in the first pack slot, but the instance flag 0x8 holds it back. So kind 1
        // takes slot 6 and leaves 7 and 8.
        Put(giver, kPack + 2, "VMLAMP0", 0, 0x8);
        Put(giver, kFist, "VMFIST");
        giver.m_quickButtons.m_items[0].m_ref.m_kind = 2;
        giver.m_quickButtons.m_weapons[1].m_ref.m_kind = 2;
        // This only queues the removals and gifts; the inventories are compared after the messages
        // are processed.
        taker.TakeItemsFrom(giver, k.kind);
        std::vector<int> removed;
        int given = 0;
        for (int i = 0; i < Router().GetQueuedCount(); ++i) {
            if (const auto* m = dynamic_cast<const CMessageRemoveSlotItem*>(Router().GetQueued(i))) {
                EXPECT_EQ(m->m_targetId, giver.m_id);
                removed.push_back(m->m_nSlot);
            }
            if (const auto* m = dynamic_cast<const CMessageGiveItem*>(Router().GetQueued(i))) {
                EXPECT_EQ(m->m_targetId, taker.m_id);
                ++given;
            }
        }
        EXPECT_EQ(removed, k.taken);
        EXPECT_EQ(given, int(k.taken.size())) << "outside a session the items are given";
        const bool quickTaken = std::find(k.taken.begin(), k.taken.end(), kQuick) != k.taken.end();
        const bool weaponTaken = std::find(k.taken.begin(), k.taken.end(), kWeapon) != k.taken.end();
        // The giver's quick records are emptied at once, before any message is delivered. With
        // kind 3 the weapon record becomes -1 and the item record keeps its 2.
        EXPECT_EQ(giver.m_quickButtons.m_items[0].m_ref.m_kind, quickTaken ? -1 : 2);
        EXPECT_EQ(giver.m_quickButtons.m_weapons[1].m_ref.m_kind, weaponTaken ? -1 : 2);
        Router().ProcessMessages();
        for (int slot : k.taken) EXPECT_EQ(giver.m_inventory[slot], nullptr) << slot;
        EXPECT_NE(giver.m_inventory[kFist], nullptr);
        int carried = 0;
        // The taker starts with nothing put in its slots, so every item counted here came from the
        // giver, wherever it was placed.
        for (int slot = 0; slot < taker.m_inventory.GetSlotCount(); ++slot) carried += taker.m_inventory[slot] != nullptr;
        EXPECT_EQ(carried, int(k.taken.size()));
        // Both creatures go before the next kind, which starts with a freshly filled giver.
        RemoveObjects();
    }
}

// The transfer message with a creature as its receiver runs that creature's take.
TEST_F(ItemExpiryTest, TheTransferMessageToACreatureTakesTheItemsOfItsKind) {
    test::CTracedSprite& giver = Traced(200, 150);
    test::CTracedSprite& taker = Traced(240, 150);
    Put(giver, kQuick, "VMLAMP0");
    Put(giver, kPack, "VMLAMP0");
    Put(giver, kFist, "VMFIST");
    // The arguments are the kind, then the receiver, then the creature that gives.
    CMessageTransferItems message(4, taker.m_id, giver.m_id);
    // Run is called directly, without queuing the transfer itself; the removal and gift it causes
    // still need ProcessMessages.
    message.Run();
    Router().ProcessMessages();
    EXPECT_EQ(giver.m_inventory[kQuick], nullptr);
    EXPECT_NE(giver.m_inventory[kPack], nullptr) << "kind 4 takes the quick items alone";
    EXPECT_NE(taker.FindItemSlotByResRef(CResourceName("VMLAMP0"), 0, false, false), -1);
}

}  // namespace item_expiry_test
