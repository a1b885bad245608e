// The container's finds and counts, its trap on opening, the owner's session rules and the area's
// announcements of container contents, over writer-made items.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "messages/message_router.h"
#include "messages/world/message_container.h"
#include "net/multiplayer_network.h"
#include "rules/item_instance.h"
#include "world/objects/game_container.h"
#include "world/scripted_fixture.h"
#include "writers/item_writer.h"

namespace test {
namespace {

class ContainerRulesTest : public ScriptedTest {
protected:
    void SetUp() override {
        ScriptedTest::SetUp();
        // GEMS stacks to 10 and carries header flags 0x06; CRIT carries 0x07 (bit 0 with them).
        SItemFile stack, plain, critical;
        stack.m_header.m_nMaxStack = 10;
        stack.m_header.m_dwFlags = 0x06;
        stack.m_header.m_nItemType = 34;
        plain.m_header.m_nMaxStack = 1;
        critical.m_header.m_dwFlags = 0x07;
        for (auto [name, file] : {std::pair{"GEMS", &stack}, {"RING", &plain}, {"CRIT", &critical}}) {
            const std::vector<uint8_t> bytes = WriteItemFile(*file);
            Install(std::string("override/") + name + ".itm", std::string(bytes.begin(), bytes.end()));
        }
        dimmInit();
    }
    static std::unique_ptr<CItemInstance> Make(const char* name, uint16_t usage0 = 1) {
        auto item = std::make_unique<CItemInstance>();
        item->ConstructFromRecord(CResourceName(name), usage0, 0, 0, 0, 0);
        return item;
    }
    CStepping<CGameContainer>& Chest(uint32_t flags = 0, int16_t trapped = 0) {
        auto& chest = Place(std::make_unique<CStepping<CGameContainer>>(), 100, 100, 1);
        chest.m_nContainerType = 2;
        chest.m_dwFlags = flags;
        chest.m_nTrapped = trapped;
        chest.m_nTrapDetected = 1;
        return chest;
    }
    // A session with this machine's player 1 and a second player 2 in slot 1.
    void OpenSession() {
        CMultiplayerNetwork& n = Network();
        n.m_bSessionActive = 1;
        n.m_bHosting = 1;
        n.m_nOwnPlayerId = 1;
        n.m_nOwnSlot = 0;
        n.m_nHostSlot = 0;
        for (int slot = 0; slot < 2; ++slot) {
            n.m_playerIds[slot] = slot + 1;
            n.m_playerConnected[slot] = 1;
            Game().m_multiplayerSettings.m_playerList[slot] = slot + 1;
        }
    }
    // The container-items packets queued for the other player, taken off the queue.
    int SentItemLists() {
        int count = 0;
        for (CPlayerMessageQueue& queue : Network().m_queues) {
            for (const CMessageRecord& record : queue.m_outgoing)
                if (record.m_data.size() > 2 && record.m_data[2] == CMessageContainerItems::kSubType) ++count;
            queue.m_outgoing.clear();
        }
        return count;
    }
    void Flush() { Router().ProcessMessages(); }
};

TEST_F(ContainerRulesTest, FindsAndCountsOverEmptyEntriesStacksAndFlags) {
    CGameContainer& chest = Chest();
    chest.m_items.push_back(nullptr);
    chest.m_items.push_back(Make("RING"));
    chest.m_items.push_back(Make("GEMS", 4));
    chest.m_items.push_back(Make("RING"));
    chest.m_items.push_back(Make("GEMS", 3));
    EXPECT_EQ(chest.FindItemByResRef(CResourceName("GEMS")), 2) << "empty entries count";
    EXPECT_EQ(chest.FindItemByResRef(CResourceName("CRIT")), -1);
    EXPECT_EQ(chest.CountItemByResRef(CResourceName("GEMS")), 7) << "stacks count their size";
    EXPECT_EQ(chest.CountItemByResRef(CResourceName("RING")), 2) << "one each";
    EXPECT_TRUE(chest.HasItemOfType(34));
    EXPECT_FALSE(chest.HasItemOfType(35));
    struct Case {
        uint32_t mask;
        bool skip;
        bool found;
    };
    const Case cases[] = {
        {0x06, false, true}, {0x07, false, false}, {0x0E, false, false}, {0x06, true, true},
    };
    for (const Case& c : cases) EXPECT_EQ(chest.HasItemWithFlags(c.mask, c.skip), c.found) << c.mask << c.skip;
    // Only the flagged item holds 0x07's bits, and skipping bit-0 items passes over it.
    chest.m_items.push_back(Make("CRIT"));
    EXPECT_TRUE(chest.HasItemWithFlags(0x07, false));
    EXPECT_FALSE(chest.HasItemWithFlags(0x07, true));
}

// A trapped container springs on the opener and disarms unless its trap resets; untrapped, the
// opening is recorded directly.
TEST_F(ContainerRulesTest, ATrapSpringsOnceUnlessItResets) {
    CGameSprite& opener = Creature(90, 100, 2);
    for (uint32_t flags : {0u, CGameContainer::kFlagResetTrap}) {
        SCOPED_TRACE(flags);
        CStepping<CGameContainer>& chest = Chest(flags | CGameContainer::kFlagLocked, 1);
        chest.SpringTrapOnOpen(opener.GetObjectSpecifier());
        EXPECT_TRUE(chest.m_added.empty()) << "the sprung trap travels as a message";
        Flush();
        ASSERT_EQ(chest.m_added.size(), 1u);
        EXPECT_EQ(chest.m_added[0].first, CGameContainer::kTriggerTrapSprung);
        EXPECT_EQ(chest.m_nTrapped, flags == 0 ? 0 : 1);
        EXPECT_EQ(chest.m_dwFlags, flags | CGameContainer::kFlagLocked) << "the flag word is kept";
        EXPECT_EQ(chest.m_nTrapDetected, 1);
        chest.m_added.clear();
        chest.SpringTrapOnOpen(opener.GetObjectSpecifier());
        Flush();
        ASSERT_EQ(chest.m_added.size(), 1u);
        EXPECT_EQ(chest.m_added[0].first,
                  flags == 0 ? CGameContainer::kTriggerOpened : CGameContainer::kTriggerTrapSprung);
    }
}

// In a session only the owner renumbers the slots, and every change the owner makes goes to the
// others as the whole list.
TEST_F(ContainerRulesTest, TheOwnerAnnouncesItsListAndAloneCompactsIt) {
    CGameContainer& mine = Chest();
    mine.m_items.push_back(Make("RING"));
    mine.m_items.push_back(nullptr);
    mine.CompactItems();
    EXPECT_EQ(mine.m_items.size(), 1u) << "outside a session";
    OpenSession();
    mine.m_ownerPlayerId = 1;
    mine.SetItem(0x7FFF, Make("GEMS"));
    Flush();
    EXPECT_EQ(SentItemLists(), 1);
    mine.SetItem(0, nullptr);
    mine.CompactItems();
    Flush();
    EXPECT_EQ(SentItemLists(), 2);
    ASSERT_EQ(mine.m_items.size(), 1u);

    CGameContainer& theirs = Chest();
    theirs.m_ownerPlayerId = 2;
    theirs.m_items.push_back(nullptr);
    theirs.m_items.push_back(Make("RING"));
    theirs.SetItem(0, Make("GEMS"));
    theirs.SetItem(0, nullptr);
    theirs.CompactItems();
    Flush();
    EXPECT_EQ(SentItemLists(), 0);
    EXPECT_EQ(theirs.m_items.size(), 2u) << "a copy keeps its owner's slot numbers";
}

// The host announces the containers its loading changed, one a tick, once the area has settled.
TEST_F(ContainerRulesTest, TheAreaAnnouncesOneChangedContainerATickAfterSettling) {
    OpenSession();
    CGameContainer& first = Chest();
    CGameContainer& second = Chest();
    first.m_ownerPlayerId = second.m_ownerPlayerId = 1;
    first.m_items.push_back(Make("RING"));
    m_area->m_lContainerSync.AddTail(reinterpret_cast<void*>(intptr_t(first.m_id)));
    m_area->m_lContainerSync.AddTail(reinterpret_cast<void*>(intptr_t(12345)));  // gone
    m_area->m_lContainerSync.AddTail(reinterpret_cast<void*>(intptr_t(second.m_id)));
    m_area->m_bLoaded = 1;
    m_area->m_bDormant = 0;
    m_area->m_nSettleTicks = 2;
    m_area->AIUpdate();
    Flush();
    EXPECT_EQ(SentItemLists(), 0);
    EXPECT_EQ(m_area->m_lContainerSync.GetCount(), 3);
    for (int expected : {1, 0, 1}) {
        m_area->m_nSettleTicks = 0;
        m_area->AIUpdate();
        Flush();
        EXPECT_EQ(SentItemLists(), expected);
    }
    EXPECT_TRUE(m_area->m_lContainerSync.IsEmpty());
}

// A pile made at run time: its box as given, used from the centre, in the back layer with an id,
// and hit while new and empty until its first update.
TEST_F(ContainerRulesTest, ANewEmptyPileIsHitUntilItsFirstUpdate) {
    CGameSprite& member = Creature(90, 100, 2);
    Game().m_aPartyIds[0] = member.m_id;
    Game().m_aPortraitIds[0] = member.m_id;
    Game().m_selectedGroup.InsertSorted(member.m_id);
    CGameContainer* pile = CGameContainer::CreatePile(m_area.get(), CRectangle{32, 36, 48, 48});
    ASSERT_NE(pile, nullptr);
    EXPECT_EQ(pile->m_nContainerType, CGameContainer::kTypePile);
    EXPECT_TRUE(pile->m_ptUse.EqualsXY(40, 42));
    EXPECT_EQ(pile->m_nDrawLayer, 1);
    EXPECT_EQ(pile->m_nLockpickString, 0xFFFFFFFFu);
    EXPECT_TRUE(pile->m_sName.empty());
    EXPECT_EQ(FindObjectById(pile->m_id), pile);
    EXPECT_TRUE(pile->IsOver(CPosition{40, 40}));
    EXPECT_FALSE(pile->IsOver(CPosition{48, 40})) << "right is outside";
    pile->AIUpdate();
    EXPECT_FALSE(pile->IsOver(CPosition{40, 40})) << "an old empty pile is not there to hit";
    pile->m_items.push_back(Make("RING"));
    EXPECT_TRUE(pile->IsOver(CPosition{40, 40}));
    pile->RemoveAndDelete();
}

}  // namespace
}  // namespace test
