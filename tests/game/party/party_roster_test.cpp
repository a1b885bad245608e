// The party roster on a real game object with creatures in a real area: joining and leaving,
// allies and familiars, gold, shared experience, the reputation reaction and the slot look-ups.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <string>
#include <vector>

#include "game/game_fixture.h"
#include "effects/active_effect.h"
#include "game/object_id_table.h"
#include "world/paths/path_grid.h"
#include "messages/creature/message_add_effect.h"
#include "messages/world/message_add_party_gold.h"
#include "messages/display/message_display_text.h"
#include "messages/message_router.h"
#include "messages/world/message_script_state.h"
#include "creature/casting/creature_spells.h"
#include "rules/creature_stats.h"
#include "rules/item_instance.h"
#include "screens/world/screen_world.h"
#include "world/objects/game_container.h"

namespace {

// Runs the roster operations on a live game object, with creatures standing in an area that is
// made anew for each test. SetUp installs small replacement tables and a recording script function
// before Start, and the expected numbers further down are read off those tables. Tests build on
// two helpers: Placed puts a creature in the area, and Joined also takes it through
// AddCharacterToParty. Results are read from the game's own arrays and lists, or from the router's
// queue where a change travels as a message, so several tests empty or process that queue between
// steps. A test that opens a session clears the session flag again before it ends.
class PartyRosterTest : public test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // SLOT 18 with LENGTH 3 gives the pack the inventory slots 18, 19 and 20, which
        // SlotLookUps fills one by one.
        Install("override/ITMSLOTS.2da", "2DA V1.0\n-1\n GROUP SLOT LENGTH ALTINDEX KEY\nPACK 12 18 3 0 0\n");
        // The -9 is the default cell. Reputation 25 reads row 25 / 10 - 1 = 1, that is R20 with 4,
        // 5 and 6.
        Install("override/HAPPY.2da", "2DA V1.0\n-9\n GOOD NEUTRAL EVIL\nR10 -1 -2 -3\nR20 4 5 6\nR30 7 8 9\n");
        Install("override/REPUTATI.2da", "2DA V1.0\n7\n DONATE TAX\nR10 -1 2\nR20 3 4\nR30 0 5\n");
        Script("cleared = {} function clearCharacterSlot(slot, host) cleared[#cleared + 1] = tostring(slot) .. "
               "'/' .. tostring(host) end");
        Start();
        m_area = NewArea(0, "AR0100");
    }
    // A creature placed in the area.
    CGameSprite* Placed(int x = 100, int y = 100) {
        // The checks in this helper and in Joined are not fatal: a failed placement is reported
        // and the test goes on with the creature.
        CGameSprite* creature = NewCreature();
        EXPECT_TRUE(creature->AddToArea(m_area, CPosition{x, y}, 0, 0));
        return creature;
    }
    CGameSprite* Joined(int x = 100, int y = 100) {
        CGameSprite* creature = Placed(x, y);
        // A slot of -1 leaves the choice of the portrait place to the game. The answer must be 1,
        // so a test that expects a refusal has to call AddCharacterToParty itself.
        EXPECT_EQ(Game().AddCharacterToParty(creature->m_id, -1), 1);
        return creature;
    }
    // Sets the flag in the active stats only. A test of something that looks at the stored flags
    // has to set those as well, as the spell test does.
    static void Kill(CGameSprite& creature) { creature.GetActiveStats().m_dwStateFlags |= CGameSprite::kStateDead; }
    std::vector<int32_t> Portraits() { return {std::begin(Game().m_aPortraitIds), std::end(Game().m_aPortraitIds)}; }
    std::vector<int32_t> PartySlots() { return {std::begin(Game().m_aPartyIds), std::end(Game().m_aPartyIds)}; }
    // Joins the recorded calls with a space after each, for example "2/false 1/true ". Nothing is
    // reset, so the text grows over the whole test.
    std::string Cleared() {
        std::string all;
        lua_getglobal(L, "cleared");
        // Lua arrays count from 1. Each entry is popped inside the loop so that the table is back
        // at index -1 for the next turn, and the last pop takes the table itself off the stack.
        for (int i = 1; i <= int(lua_rawlen(L, -1)); ++i) {
            lua_rawgeti(L, -1, i);
            all += std::string(lua_tostring(L, -1)) + " ";
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        return all;
    }
    // Whether the roster's invariants hold: each id once in the portrait order, none both in the
    // party and among the allies or familiars, none in both of those lists.
    void ExpectInvariants() {
        CVelGame& g = Game();
        for (int i = 0; i < CVelGame::kPortraitPlaces; ++i) {
            const int32_t id = g.m_aPortraitIds[i];
            // Empty places all hold -1 and may repeat, so they are skipped before the comparison
            // for duplicates.
            if (id == -1) continue;
            for (int j = i + 1; j < CVelGame::kPortraitPlaces; ++j) EXPECT_NE(g.m_aPortraitIds[j], id);
            EXPECT_FALSE(g.IsAlly(id)) << id;
            EXPECT_FALSE(g.IsFamiliar(id)) << id;
        }
        // GetNext returns the entry and moves p on in one call, so it may be called only once a
        // turn.
        for (CPointerList::Position p = g.m_lstAllies.GetHeadPosition(); p;)
            EXPECT_EQ(g.m_lstFamiliars.Find(g.m_lstAllies.GetNext(p)), nullptr);
    }
    // The experience effects the router holds, by target, run as they are taken.
    // The experience effects on their way to the members, in portrait order. They are read from
    // the messages that carry them: a creature applies an arriving effect at once, and the
    // experience class has not landed yet.
    std::vector<std::pair<int32_t, int32_t>> RunExperience() {
        std::vector<std::pair<int32_t, int32_t>> shares;
        CMessageRouter& router = m_app->GetMessageRouter();
        // The portraits form the outer loop, so the shares come out in portrait order whatever the
        // order of the queue. A member without a share adds no pair.
        for (int32_t id : Game().m_aPortraitIds)
            for (int i = 0; i < router.GetQueuedCount(); ++i) {
                const auto* message = dynamic_cast<const CMessageAddEffect*>(router.GetQueued(i));
                if (message != nullptr && message->m_targetId == id && message->m_effect &&
                    message->m_effect->m_body.m_nOpcode == 104)
                    shares.emplace_back(id, message->m_effect->m_body.m_nParam1);
            }
        // The queue is processed only after it has been read, so that the shares of one case are
        // not counted again in the next.
        router.ProcessMessages();
        return shares;
    }

    CGameArea* m_area = nullptr;
};

TEST_F(PartyRosterTest, JoiningFillsThePortraitOrderAndTheFirstFreePartySlotUpToSix) {
    CGameSprite* first = Joined();
    Game().m_aPartyIds[1] = 777;  // a party slot already taken is passed over
    CGameSprite* second = Joined();
    EXPECT_EQ(Portraits(), (std::vector<int32_t>{first->m_id, second->m_id, -1, -1, -1, -1}));
    // The two orders part here: the second member has portrait place 1 but party slot 2, because
    // 777 holds slot 1.
    EXPECT_EQ(PartySlots(), (std::vector<int32_t>{first->m_id, 777, second->m_id, -1, -1, -1}));
    EXPECT_EQ(second->m_nSoundChannelGroup, 18);
    // With the foreign id gone, four party slots are free again, just enough for the four joins
    // below to make six.
    Game().m_aPartyIds[1] = -1;

    EXPECT_EQ(Game().AddCharacterToParty(first->m_id, -1), 0) << "already in the portrait order";
    for (int i = 0; i < 4; ++i) Joined();
    CGameSprite* seventh = Placed();
    // Copies taken before the refused join show that a seventh character leaves both orders
    // untouched, not merely the count.
    const std::vector<int32_t> portraits = Portraits(), slots = PartySlots();
    EXPECT_EQ(Game().AddCharacterToParty(seventh->m_id, -1), 0);
    EXPECT_EQ(Game().m_nCharacterCount, 6);
    EXPECT_EQ(Portraits(), portraits);
    EXPECT_EQ(PartySlots(), slots);
    ExpectInvariants();
}

TEST_F(PartyRosterTest, AnAllyOrFamiliarThatJoinsLeavesItsListFirstAndSlotNineMeansTheCount) {
    Joined();
    CGameSprite* ally = Placed();
    CGameSprite* familiar = Placed();
    EXPECT_EQ(Game().AddAlly(ally->m_id), 1);
    EXPECT_EQ(Game().AddFamiliar(familiar->m_id), 1);
    EXPECT_EQ(Game().AddFamiliar(ally->m_id), 0) << "an ally is no familiar too";
    // The creature is also put on the global list, so that joining can be seen to take it off that
    // list too.
    Game().m_lstGlobalCreatures.AddTail(IdToEntry(ally->m_id));

    // One member is in the party, so slot 9 stands for the count of 1 and the ally lands in
    // portrait place 1.
    EXPECT_EQ(Game().AddCharacterToParty(ally->m_id, 9), 1);
    EXPECT_TRUE(ally->m_bGlobal);
    EXPECT_FALSE(Game().IsAlly(ally->m_id));
    EXPECT_TRUE(Game().m_lstGlobalCreatures.IsEmpty());
    EXPECT_EQ(Game().m_aPortraitIds[1], ally->m_id);
    // An explicit slot is used as given: the familiar goes to place 4 although nobody stands in
    // places 2 and 3.
    EXPECT_EQ(Game().AddCharacterToParty(familiar->m_id, 4), 1);
    EXPECT_FALSE(Game().IsFamiliar(familiar->m_id));
    EXPECT_EQ(Game().m_aPortraitIds[4], familiar->m_id);
    EXPECT_EQ(Game().AddAlly(familiar->m_id), 0) << "a party member is no ally";
    ExpectInvariants();

    // A stale id leaves the allies and then is refused.
    Game().m_lstAllies.AddTail(IdToEntry(0x7FFF0001));
    EXPECT_EQ(Game().AddCharacterToParty(0x7FFF0001, -1), 0);
    EXPECT_TRUE(Game().m_lstAllies.IsEmpty());
    // The same id is listed as an ally although it answers 0.
    EXPECT_EQ(Game().AddAlly(0x7FFF0001), 0);
    EXPECT_TRUE(Game().IsAlly(0x7FFF0001));
}

TEST_F(PartyRosterTest, RemovingASlotClosesThePortraitsUpAndTakesTheCharacterOutOfItsArea) {
    CGameSprite* a = Joined();
    CGameSprite* b = Joined(200, 100);
    CGameSprite* c = Joined();
    // The member in the middle is entered in the sight map, the selected group and the global
    // list, so that each of these can be checked for leftovers once it is gone.
    m_area->m_cSightMap.AddViewer(b->m_pos, b->m_id, CPathGrid::kSightTable, 100);
    Game().m_selectedGroup.AddMember(*b);
    Game().m_lstGlobalCreatures.AddTail(IdToEntry(b->m_id));

    struct Case {
        uint8_t before, after;
    };
    // The area's count is a byte. 3 drops to 2, but 0 stays 0 instead of wrapping round to 255,
    // and 255 is left as it is.
    for (const Case& k : {Case{3, 2}, Case{0, 0}, Case{255, 255}}) {
        SCOPED_TRACE(int(k.before));
        m_area->m_nCharactersPresent = k.before;
        // Only the first case takes out b. The later ones bring in a newcomer and remove it again,
        // so a and c remain for the checks after the loop.
        if (k.before != 3) {
            CGameSprite* d = Joined();
            EXPECT_EQ(Game().RemoveCharacterFromSlot(Game().FindCharacterSlot(d->m_id)), 1);
        } else {
            EXPECT_EQ(Game().RemoveCharacterFromSlot(1), 1);
        }
        EXPECT_EQ(m_area->m_nCharactersPresent, k.after);
    }
    EXPECT_EQ(Portraits(), (std::vector<int32_t>{a->m_id, c->m_id, -1, -1, -1, -1}));
    // The party slot is merely emptied and keeps its place; only the portraits close up.
    EXPECT_EQ(Game().m_aPartyIds[1], -1);
    EXPECT_EQ(Game().m_nCharacterCount, 2);
    EXPECT_EQ(b->m_pArea, nullptr);
    EXPECT_FALSE(m_area->m_cSightMap.IsViewer(b->m_id));
    EXPECT_FALSE(Game().m_selectedGroup.Contains(b->m_id));
    EXPECT_TRUE(Game().m_lstGlobalCreatures.IsEmpty());
    // Three removals were made: b and the two newcomers.
    EXPECT_EQ(Game().m_lstRemovedMembers.GetCount(), 3);
    // The slot reported is the portrait place that falls empty at the end after closing up, not
    // the one that was asked for. Each removal leaves two members, so it is place 2 every time.
    EXPECT_EQ(Cleared(), "2/false 2/false 2/false ");
    EXPECT_EQ(Game().RemoveCharacterFromSlot(1), 0) << "nothing there";

    OpenSession(true);
    // Removing a leaves c alone in place 0, so place 1 is cleared, and the second argument is now
    // true because the session is hosted.
    EXPECT_EQ(Game().RemoveCharacterFromSlot(0), 1);
    EXPECT_EQ(Cleared(), "2/false 2/false 2/false 1/true ");
    Network().m_bSessionActive = 0;
}

TEST_F(PartyRosterTest, OverflowCharactersLeaveThroughTheOverflowList) {
    CGameSprite* spare = Placed();
    EXPECT_EQ(Game().AddToOverflow(spare->m_id), 1);
    // No object answers to this id, yet the overflow list takes it. Only the removal notices that
    // it is stale.
    EXPECT_EQ(Game().AddToOverflow(0x7FFF0002), 1);
    int overflow = -1;
    EXPECT_EQ(Game().RemoveCharacterFromParty(0x7FFF0002, overflow), 0) << "stale";
    EXPECT_EQ(Game().RemoveCharacterFromParty(spare->m_id, overflow), 1);
    EXPECT_EQ(overflow, 1);
    // The refused stale id still counts: two were added and only the spare has left.
    EXPECT_EQ(Game().m_nOverflowCount, 1);
    EXPECT_EQ(Game().RemoveCharacterFromParty(-1, overflow), 0);
    // The out value is written on a refusal too; it still held 1 from the call before.
    EXPECT_EQ(overflow, 0);
}

TEST_F(PartyRosterTest, TruncatingFromZeroEmptiesBothOrdersAndForgetsTheLeader) {
    Joined();
    Joined();
    // The leader is a member about to be cut, so a leader id that survived would point at nobody
    // in the party.
    Game().m_nStoredLeaderId = Game().m_aPortraitIds[0];
    Game().TruncateParty(0);
    EXPECT_EQ(Portraits(), std::vector<int32_t>(6, -1));
    EXPECT_EQ(PartySlots(), std::vector<int32_t>(6, -1));
    EXPECT_EQ(Game().m_nStoredLeaderId, -1);
    EXPECT_EQ(Game().m_nCharacterCount, 0);
}

TEST_F(PartyRosterTest, GoldNeverGoesBelowZeroAndInASessionWaitsForTheMessage) {
    struct Case {
        int32_t gold, amount, after;
    };
    // 300 - 500 would be -200 and is held at 0, while 800 - 500 leaves 300.
    for (const Case& c : {Case{300, -500, 0}, Case{800, -500, 300}, Case{10, 25, 35}, Case{10, 0, 10}}) {
        Game().m_nPartyGold = c.gold;
        Game().AddPartyGold(c.amount);
        EXPECT_EQ(Game().m_nPartyGold, c.after) << c.gold << " " << c.amount;
    }
    OpenSession(true);
    Game().m_nPartyGold = 300;
    Game().AddPartyGold(-500);
    // In a session the change is only queued, so the gold stands at 300 until the router runs the
    // message.
    EXPECT_EQ(Game().m_nPartyGold, 300);
    m_app->GetMessageRouter().ProcessMessages();
    EXPECT_EQ(Game().m_nPartyGold, 0);
    Network().m_bSessionActive = 0;
}

TEST_F(PartyRosterTest, ExperienceTakesTheDifficultyBonusAndIsSharedAmongTheLiving) {
    CGameSprite* a = Joined();
    CGameSprite* dead = Joined();
    CGameSprite* b = Joined();
    CGameSprite* c = Joined();
    Kill(*dead);
    CGameOptions& o = Game().m_options;
    struct Case {
        int32_t multiplier;
        int32_t noBonus;
        int32_t total;
    };
    // Either sign of the multiplier raises 100 to 150, unless the option forbids the bonus or the
    // multiplier is 0.
    for (const Case& k : {Case{-25, 0, 150}, Case{50, 0, 150}, Case{50, 1, 100}, Case{0, 0, 100}}) {
        SCOPED_TRACE(k.multiplier);
        o.m_nDifficultyMultiplier = k.multiplier;
        o.m_bNoDifficultyXPBonus = k.noBonus;
        // Effects left by the case before are cleared so that each case starts with none.
        for (int32_t id : Game().m_aPortraitIds)
            if (CGameSprite* m = FindCreatureById(id)) m->m_timedEffects.DeleteAll();
        // The answer counts the members, the dead one included, whereas the shares below go to the
        // three living ones.
        EXPECT_EQ(Game().AddExperienceToParty(100), 4);
        // What the division leaves over goes out one point at a time from the front: 100 among
        // three is 33 with 1 over, so 34, 33 and 33. 150 gives 50 each.
        const int32_t share = k.total / 3, rest = k.total % 3;
        EXPECT_EQ(RunExperience(), (std::vector<std::pair<int32_t, int32_t>>{
                                       {a->m_id, share + (rest > 0)}, {b->m_id, share + (rest > 1)}, {c->m_id, share}}));
    }
}

TEST_F(PartyRosterTest, ExperienceOverAnEmptyOrDeadPartyStillReportsTheTotal) {
    EXPECT_EQ(Game().AddExperienceToParty(100), 0);
    EXPECT_TRUE(RunExperience().empty());
    Kill(*Joined());
    // The dead member is counted in the answer but there is no living one to divide among, so no
    // effect is sent.
    EXPECT_EQ(Game().AddExperienceToParty(100), 1);
    EXPECT_TRUE(RunExperience().empty());
}

TEST_F(PartyRosterTest, TheReputationReactionReadsTheRowOfTheReputationOrTheDefaultCell) {
    struct Case {
        int16_t reputation;
        int column;
        int16_t after;
    };
    // Row r = reputation / 10 - 1; the default cell is 7. The tables keep an unlabelled last
    // column, so the first column beyond is 3.
    for (const Case& c : {Case{25, 0, 28}, Case{25, 1, 29}, Case{15, 0, 14}, Case{35, 0, 35}, Case{5, 0, 12},
                          Case{25, 3, 32}, Case{25, -1, 32}, Case{45, 0, 52}}) {
        // Reputation 25 reads row 1, where column 0 holds 3, giving 28. Reputation 5 gives row -1
        // and 45 gives row 3, both outside the table, so the default 7 is added: 12 and 52.
        Game().m_nReputation = c.reputation;
        Game().ApplyReputationReaction(c.column);
        EXPECT_EQ(Game().m_nReputation, c.after) << c.reputation << " column " << c.column;
    }
}

TEST_F(PartyRosterTest, ReputationStaysWithinTenAndTwoHundredAndAReceivedChangeIsAdded) {
    struct Case {
        int16_t before;
        int32_t value;
        bool set;
        int16_t after;
    };
    // With set the value replaces the reputation, otherwise it is added, and the limits apply to
    // both: 250 is held at 200, 190 + 30 at 200 and 15 - 30 at 10.
    for (const Case& c : {Case{100, 250, true, 200}, Case{100, 0, true, 10}, Case{100, -20, false, 80},
                          Case{190, 30, false, 200}, Case{15, -30, false, 10}}) {
        Game().m_nReputation = c.before;
        Game().ChangeReputation(c.value, c.set);
        EXPECT_EQ(Game().m_nReputation, c.after) << c.before << " " << c.value << " " << c.set;
    }
    Game().m_nReputation = 100;
    CMessageChangeReputation(-30, -1, -1).Run();
    EXPECT_EQ(Game().m_nReputation, 70);
    // The marker for a change being applied must be down again once Run has returned.
    EXPECT_FALSE(CMessageChangeReputation::IsApplying());
}

// The notice shows the change in whole points, signed; less than a point, or a client, shows none.
TEST_F(PartyRosterTest, AReputationChangeShowsItsNoticeInWholePoints) {
    struct Case {
        int32_t change;
        bool client;
        const char* shown;
    };
    CMessageRouter& router = m_app->GetMessageRouter();
    Game().m_options.m_nEffectTextLevel = 0x10;
    // Ten units make one point and the division drops the rest toward zero: -25 shows as -2, and 5
    // comes to 0 and shows nothing.
    for (const Case& c : {Case{30, false, "+3"}, Case{-25, false, "-2"}, Case{5, false, ""}, Case{-30, true, ""}}) {
        Game().m_nReputation = 100;
        // A client is a running session that this machine does not host.
        Network().m_bSessionActive = c.client ? 1 : 0;
        Network().m_bHosting = 0;
        // Emptied before each change so that the loop below finds only this case's notice.
        router.DeleteQueuedMessages();
        Game().ChangeReputation(c.change, false);
        std::string shown;
        for (int i = 0; i < router.GetQueuedCount(); ++i)
            if (const auto* text = dynamic_cast<const CMessageDisplayText*>(router.GetQueued(i)))
                shown += text->m_text.c_str();
        EXPECT_EQ(shown, c.shown) << c.change;
    }
    Network().m_bSessionActive = 0;
}

// Each member gets its cell of the happiness table (row reputation / 10 - 1, column by the moral
// half of the alignment, the default outside) and the reputation effect of the new value.
TEST_F(PartyRosterTest, AReputationChangeGivesEachMemberItsHappinessAndTheReputationEffect) {
    struct Member {
        uint8_t m_nAlignment;
        int16_t m_nHappiness;
    };
    // The first three alignments pick columns 0, 1 and 2 of row R20. 0x00 names no column and gets
    // the table's default of -9.
    const Member members[] = {{0x11, 4}, {0x22, 5}, {0x33, 6}, {0x00, -9}};
    std::vector<int32_t> ids;
    for (const Member& m : members) {
        CGameSprite* c = Joined();
        c->m_objectSpecifier.m_alignment = m.m_nAlignment;
        ids.push_back(c->m_id);
    }
    CMessageRouter& router = m_app->GetMessageRouter();
    router.DeleteQueuedMessages();
    Game().m_nReputation = 100;
    Game().ChangeReputation(250, true);
    EXPECT_EQ(Game().m_nReputation, 200);
    // The change to 200 was made for its clamping alone. Its messages are dropped so that only
    // those of the change to 25 are compared.
    router.DeleteQueuedMessages();
    Game().ChangeReputation(25, true);
    EXPECT_EQ(Game().m_nReputation, 25);
    std::vector<std::string> seen, expected;
    // The order counts as well: for each member in turn the happiness comes first, then effect 108
    // carrying the new reputation, 25.
    for (size_t i = 0; i < ids.size(); ++i) {
        expected.push_back(std::to_string(ids[i]) + " happiness " + std::to_string(members[i].m_nHappiness));
        expected.push_back(std::to_string(ids[i]) + " effect 108 25/1 timing 1");
    }
    for (int i = 0; i < router.GetQueuedCount(); ++i) {
        const CEngineMessage* m = router.GetQueued(i);
        // Messages of other kinds are passed over, so the comparison covers these two alone.
        if (const auto* h = dynamic_cast<const CMessageSetHappiness*>(m))
            seen.push_back(std::to_string(h->m_targetId) + " happiness " + std::to_string(h->m_value));
        else if (const auto* e = dynamic_cast<const CMessageAddEffect*>(m); e != nullptr && e->m_effect != nullptr)
            seen.push_back(std::to_string(e->m_targetId) + " effect " + std::to_string(e->m_effect->m_body.m_nOpcode) + " " +
                           std::to_string(e->m_effect->m_body.m_nParam1) + "/" + std::to_string(e->m_effect->m_body.m_nParam2) +
                           " timing " + std::to_string(e->m_effect->m_body.m_nTiming));
    }
    EXPECT_EQ(seen, expected);
    // The happiness message sets the creature's happiness and keeps the value it replaced.
    CGameSprite* first = FindCreatureById(ids[0]);
    // A known old value, so that the one kept as the previous happiness can be told from the new
    // one.
    first->m_savedFields.m_nHappiness = 2;
    CMessageSetHappiness(4, ids[0], ids[0]).Run();
    EXPECT_EQ(first->m_savedFields.m_nHappiness, 4);
    EXPECT_EQ(first->m_nPreviousHappiness, 2);
    EXPECT_EQ(first->m_bHappinessChanged, 1);
    router.DeleteQueuedMessages();
}

// A member whose object is gone leaves the portrait order as well: the count drops and a later
// join lands in the freed place; the answer is still 0.
TEST_F(PartyRosterTest, RemovingAMemberWhoseObjectIsGoneClosesThePortraitsUp) {
    CGameSprite* a = Joined();
    CGameSprite* b = Joined();
    CGameSprite* c = Joined();
    // The id is kept apart because b must not be touched once OnFrameEnd has worked off the
    // deletions.
    const int32_t gone = b->m_id;
    b->RemoveFromArea();
    GetObjectIdTable().Remove(gone);
    Game().QueueObjectForDeletion(b);
    Game().OnFrameEnd();
    // Starts at a value the call would not give, which proves that it writes 0 even when it
    // answers 0.
    int overflow = 5;
    EXPECT_EQ(Game().RemoveCharacterFromParty(gone, overflow), 0);
    EXPECT_EQ(overflow, 0);
    EXPECT_EQ(Game().m_nCharacterCount, 2);
    EXPECT_EQ(Portraits(), (std::vector<int32_t>{a->m_id, c->m_id, -1, -1, -1, -1}));
    // The party slots do not close up: slot 1 stays empty while c keeps slot 2.
    EXPECT_EQ(PartySlots(), (std::vector<int32_t>{a->m_id, -1, c->m_id, -1, -1, -1}));
    CGameSprite* d = Joined();
    EXPECT_EQ(Portraits(), (std::vector<int32_t>{a->m_id, c->m_id, d->m_id, -1, -1, -1}));
}

// The small bookkeeping: a deferred deletion taken back, the key-list table's first equal entry,
// the party's memorised spells all ready again.
TEST_F(PartyRosterTest, TheSmallBookkeepingOperations) {
    CGameSprite* doomed = Placed();
    EXPECT_EQ(Game().UnqueueObjectForDeletion(nullptr), 0);
    // Only a queued object can be taken back; null and an object that was never queued both answer
    // 0.
    EXPECT_EQ(Game().UnqueueObjectForDeletion(doomed), 0);
    Game().QueueObjectForDeletion(doomed);
    EXPECT_EQ(Game().UnqueueObjectForDeletion(doomed), 1);
    EXPECT_TRUE(Game().m_lstDeferredDeletes.IsEmpty());

    // The table lies row after row with nine columns each, so row 2, column 7 is entry 25.
    auto& list = Game().m_cellTable[2 * 9 + 7];
    list = {{1, 2}, {3, 4}, {1, 2}};
    // Columns run from 0 to 8. Taken unchecked, column 9 of row 2 would reach entry 27, which is
    // row 3, column 0.
    Game().RemoveCellTableEntry(1, 2, 2, 9);
    // The key 1, 4 shares its first word with one entry and its second with another, but both
    // words must match the same entry.
    Game().RemoveCellTableEntry(1, 4, 2, 7);
    EXPECT_EQ(list.size(), 3u) << "column 9 and a key with one word equal change nothing";
    Game().RemoveCellTableEntry(1, 2, 2, 7);
    // Only the first of the two equal entries goes; the later one stays and the order is kept.
    EXPECT_EQ(list, (std::vector<std::pair<int32_t, int32_t>>{{3, 4}, {1, 2}}));

    CGameSprite* living = Joined();
    CGameSprite* dead = Joined();
    Kill(*dead);
    // This member is marked dead in both the active and the stored flags.
    dead->SetStoredStateFlags(dead->GetStoredStateFlags() | CGameSprite::kStateDead);
    // Adds a copy without the ready flag and hands back its pointer, so the flag can be read again
    // after the restore.
    auto spent = [](CPointerList& list) {
        auto* copy = new CCreatureMemorizedSpell();
        copy->m_resRef = CResourceName("VMWI101");
        copy->m_flags = 0;
        list.AddTail(copy);
        return copy;
    };
    // The three copies lie in different kinds of list and at different indexes, so a restore that
    // stopped at the first list of a kind would miss two of them.
    CCreatureMemorizedSpell* priest = spent(living->m_memorizedPriestSpells[6]);
    CCreatureMemorizedSpell* wizard = spent(living->m_memorizedWizardSpells[8]);
    CCreatureMemorizedSpell* innate = spent(living->m_memorizedInnateSpells[0]);
    CCreatureMemorizedSpell* theDead = spent(dead->m_memorizedWizardSpells[0]);
    Game().RestorePartySpells();
    for (const CCreatureMemorizedSpell* copy : {priest, wizard, innate})
        EXPECT_EQ(copy->m_flags & CCreatureMemorizedSpell::kReady, CCreatureMemorizedSpell::kReady);
    // The dead member's copy stays spent.
    EXPECT_EQ(theDead->m_flags & CCreatureMemorizedSpell::kReady, 0u);
}

TEST_F(PartyRosterTest, SlotLookUps) {
    CGameSprite* a = Joined();
    // Empty slots hold -1, so looking for -1 finds the first free one, here the slot after a.
    EXPECT_EQ(Game().FindCharacterSlot(-1), 1) << "the first empty party slot";
    EXPECT_EQ(Game().FindCharacterSlot(a->m_id), 0);
    EXPECT_EQ(Game().GetPartyMemberId(0), a->m_id);
    // 6 is the first index past the end, and both ends answer -1 rather than reading outside the
    // array.
    EXPECT_EQ(Game().GetPartyMemberId(6), -1);
    EXPECT_EQ(Game().GetPartyMemberId(-1), -1);
    EXPECT_EQ(Game().GetCharacterListId(1), -1);
    // Unlike FindCharacterSlot, this look-up does not take -1 as a search for an empty place.
    EXPECT_EQ(Game().GetPortraitSlotOfId(-1), -1);

    EXPECT_EQ(Game().FindEmptyInventorySlot(0), 18);
    a->m_inventory[18] = std::make_unique<CItemInstance>();
    a->m_inventory[19] = std::make_unique<CItemInstance>();
    EXPECT_EQ(Game().FindEmptyInventorySlot(0), 20);
    a->m_inventory[20] = std::make_unique<CItemInstance>();
    // Slots 18 to 20 are all taken, and the search does not run on past the pack.
    EXPECT_EQ(Game().FindEmptyInventorySlot(0), -1);
    EXPECT_EQ(Game().FindEmptyInventorySlot(1), -1) << "beyond the count";
}

TEST_F(PartyRosterTest, TheAverageLevelOfSixLevelFiftyCharactersIsFifty) {
    EXPECT_EQ(Game().GetPartyAverageLevel(), 1) << "an empty party";
    for (int i = 0; i < 6; ++i) Joined()->GetActiveStats().m_nLevel1 = 50;
    // The six levels add up to 300. A sum kept in 8 bits would wrap to 44 and give an average of
    // 7.
    EXPECT_EQ(Game().GetPartyAverageLevel(), 50);
}

TEST_F(PartyRosterTest, ObjectsQueuedForDeletionAndContainersCompactedById) {
    auto* container = new CGameContainer();
    int32_t id = -1;
    // Add writes the id it assigns into the variable, and the container is then reached by that id
    // alone.
    ASSERT_EQ(GetObjectIdTable().Add(id, container), CObjectIdTable::kDone);
    container->m_items.push_back(nullptr);
    container->m_items.push_back(std::make_unique<CItemInstance>());
    container->m_items.push_back(nullptr);
    Game().CompactContainerById(id);
    // The two null entries are dropped and the one real item is kept.
    EXPECT_EQ(container->m_items.size(), 1u);

    Game().QueueObjectForDeletion(static_cast<CGameEntity*>(nullptr));
    // A null object is ignored, so no empty entry waits for the end of the frame.
    EXPECT_TRUE(Game().m_lstDeferredDeletes.IsEmpty());
    CGameSprite* doomed = Placed();
    // The creature leaves its area and the id table before it is queued, so neither still refers
    // to it when the end of the frame empties the list.
    doomed->RemoveFromArea();
    GetObjectIdTable().Remove(doomed->m_id);
    Game().QueueObjectForDeletion(doomed);
    EXPECT_EQ(Game().m_lstDeferredDeletes.GetCount(), 1);
    Game().OnFrameEnd();
    EXPECT_TRUE(Game().m_lstDeferredDeletes.IsEmpty());
}

}  // namespace
