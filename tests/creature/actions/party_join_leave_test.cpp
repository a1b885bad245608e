// Joining and leaving the party over creatures the creature writer made, standing in a real area
// of a real game: the scripts, dialogues and allegiance a join and a leave give, the gold handed
// over, the seventh joiner parked until a place frees up, the dying member laid beside the leader,
// and engine mode 3, which keeps the scripts and the items.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/app/engine_mode.h"
#include "creature/actions/sprite_fixture.h"
#include "game/vel_game.h"
#include "messages/engine_message.h"
#include "messages/message_router.h"
#include "messages/world/message_add_trigger.h"
#include "resources/names/variable_hash.h"
#include "rules/creature_stats.h"
#include "rules/item_instance.h"
#include "rules/rule_book.h"
#include "script/compiled_script.h"
#include "writers/creature_writer.h"
#include "writers/item_writer.h"

namespace {

using test::CTracedSprite;

// Weapons 0-1, fists 2, backpack 3-5.
constexpr const char* kPartySlotTable =
    "2DA V1.0\n-1\n GROUP SLOT LENGTH ALTINDEX KEY\n"
    "WEAPONS 14 0 2 0 0\nFISTS 9 2 1 2 -1\nPACK 12 3 3 3 3\n";
// Must stay the first slot of the PACK row above, which gives the backpack slots 3 to 5: the item
// test fills slots 3 and 4 and searches all three.
constexpr int kPartyPackSlot = 3;
constexpr int16_t kJoinPartyAction = 19, kLeavePartyAction = 21;
constexpr uint8_t kGiveItemSubType = 0x02, kRemoveSlotItemSubType = 0x22;

// Copies by iterator pair, so zero bytes inside a binary image are kept; a construction from a
// bare char pointer would stop at the first of them.
std::string PartyText(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Each test makes its creatures with Made and drives them through Join or LeaveParty. Effects that
// travel as messages show in the game after ProcessMessages; Queued and TriggerTargets look at the
// queue instead and must be called before it runs.
class PartyJoinLeaveTest : public test::SpriteTest {
protected:
    // The tables and items are installed before dimmInit and the rule book is made after it. A
    // test that adds files of its own calls dimmInit again, as the portrait test does.
    void SetUp() override {
        SpriteTest::SetUp();
        Install("override/ITMSLOTS.2da", kPartySlotTable);
        // Rows are found by the creature's script name. Made's default name MARSHKIN has a row
        // here and in PARTYAI, while STRANGER has none and so brings out the fallbacks.
        Install("override/PDIALOG.2da", "2DA V1.0\n*\n JOIN_DIALOG_FILE POST_DIALOG_FILE DREAM_SCRIPT_FILE\n"
                                        "MARSHKIN MARSHJ MARSHP MARSHD\n");
        Install("override/PARTYAI.2da", "2DA V1.0\n*\n AI_SCRIPT\nMARSHKIN MARSHAI\n");
        // The charm is the party's (item flag bit 0), the stone its carrier's own.
        for (const auto& [name, flags] : {std::pair{"CHARM", 0x1u}, std::pair{"STONE", 0x0u}}) {
            SItemFile item;
            item.m_header.m_nItemType = 20;
            item.m_header.m_nMaxStack = 1;
            item.m_header.m_dwFlags = flags;
            Install(std::string("override/") + name + ".itm", PartyText(WriteItemFile(item)));
        }
        dimmInit();
        // The game owns the rule book and the active one is a plain pointer to it, so the game's
        // pointer has to be filled first.
        Game().m_ruleTables = std::make_unique<CRuleBook>(&Game());
        SetActiveRuleBook(Game().m_ruleTables.get());
        // A join stamps this time on the joiner, so tests that don't move the clock expect 900 as
        // join time and last rest time.
        Game().m_worldTimer.m_gameTime = 900;
        // The fixture's engine mode 3 keeps the scripts; the tests of it ask for it.
        g_nEngineMode = 0;
    }
    void TearDown() override {
        g_nEngineMode = m_savedMode;
        Router().DeleteQueuedMessages();
        SpriteTest::TearDown();
    }

    // Writes a creature file image and loads it back, so the creature starts with scripts, gold
    // and hit points read from a file. Its 12 hit points keep it out of the dying range, so a
    // leave does not move it unless a test lowers them.
    CTracedSprite& Made(int x = 100, int y = 100, const char* scriptName = "MARSHKIN", uint8_t ea = 128) {
        CTracedSprite& c = Traced(x, y);
        SCreatureFile file;
        file.HitPoints(12, 12).Identity(ea, 1, 1, 2, 0, 1, 0x11).Level(3, 10);
        file.m_header.m_storedStats.m_nGold = 50;
        file.m_header.SetScriptName(scriptName);
        file.Scripts("OWNOVER", "OWNCLASS", "OWNRACE", "OWNGEN", "OWNDEF");
        // An EXPECT and not an ASSERT, because gtest's fatal assertions return without a value and
        // this method has to return a reference.
        EXPECT_TRUE(c.LoadFromCreatureData(WriteCreatureFileImage(file), 0));
        c.m_objectSpecifier.m_EA = c.m_secondSpecifier.m_EA = c.m_storedSpecifier.m_EA = ea;
        // Gold stands in two places, the stored stats and active stat 45. Both hold 50 here, so
        // the join test can see both cleared while the party gains 50 and not 100.
        c.GetActiveStats().SetStat(45, 50);
        return c;
    }
    static std::string ScriptIn(const CGameSprite& c, int slot) {
        const CCompiledScript* script = c.GetScript(slot);
        return script != nullptr ? std::string(script->m_resourceName.View()) : "<none>";
    }
    // Joins slots 1, 2, 4, 5, 6 and 7 with bars and leaves slot 3 out. "||MARSHAI|||DPLAYER2"
    // therefore reads: 1 and 2 empty, 4 MARSHAI, 5 and 6 empty, 7 DPLAYER2.
    static std::string Scripts(const CGameSprite& c) {
        std::string text;
        for (int slot : {1, 2, 4, 5, 6, 7}) text += (slot == 1 ? "" : "|") + ScriptIn(c, slot);
        return text;
    }
    // Counts without taking anything out of the queue; once ProcessMessages has run there is
    // nothing left for it to find.
    int Queued(uint8_t subType, int32_t targetId) {
        int n = 0;
        for (int i = 0; i < Router().GetQueuedCount(); ++i)
            if (Router().GetQueued(i)->GetSubType() == subType && Router().GetQueued(i)->m_targetId == targetId) ++n;
        return n;
    }
    // The ids the queued triggers of that id go to, in order.
    std::vector<int32_t> TriggerTargets(int16_t triggerId) {
        std::vector<int32_t> targets;
        for (int i = 0; i < Router().GetQueuedCount(); ++i)
            if (const auto* m = dynamic_cast<const CMessageAddTrigger*>(Router().GetQueued(i));
                m != nullptr && m->m_trigger.m_triggerID == triggerId)
                targets.push_back(m->m_targetId);
        return targets;
    }
    // Puts the item straight into the slot, replacing what was there, and queues no message of its
    // own that would disturb the counts of a test.
    static void Hold(CGameSprite& c, int slot, const char* name) {
        auto item = std::make_unique<CItemInstance>();
        item->ConstructFromRecord(CResourceName(name), 1, 0, 0, 0, 0);
        c.m_inventory[slot] = std::move(item);
    }
    // Joined through its script action, the messages run.
    int16_t Join(CTracedSprite& c) {
        // The result is the action's own, taken before the messages run. Since the queue is worked
        // off here, a test that wants to see what a join queued has to execute the action itself.
        c.SetCurrentAction(Action(kJoinPartyAction));
        const int16_t result = c.ExecuteAction();
        Router().ProcessMessages();
        return result;
    }

    // Read when the fixture object is built, which gtest does before SetUp, so TearDown can put
    // back the mode from before SetUp changed it.
    int m_savedMode = g_nEngineMode;
};

TEST_F(PartyJoinLeaveTest, AJoinerTakesThePartysScriptsDialogueAllegianceAndHandsItsGoldOver) {
    CTracedSprite& c = Made();
    // These three start at values a join must change: fatigue 7 becomes 0, reputation 40 becomes
    // 100 and the strongest foe 0 becomes -1. Left at their end values, the checks below would
    // pass without a join doing anything.
    c.m_storedStats.m_nFatigue = 7;
    c.m_storedStats.m_nReputation = 40;
    c.m_partyStatistics.m_nStrongestFoe = 0;
    const int32_t goldBefore = Game().m_nPartyGold;
    EXPECT_EQ(Join(c), -1);
    EXPECT_EQ(Game().GetPortraitSlotOfId(c.m_id), 0);
    EXPECT_EQ(Scripts(c), "||MARSHAI|||DPLAYER2") << "slots 1, 2, 4, 5, 6 and 7";
    EXPECT_EQ(c.m_dialog.View(), "MARSHJ");
    ASSERT_NE(c.m_dreamScript, nullptr);
    EXPECT_EQ(c.m_dreamScript->m_resourceName.View(), "MARSHD");
    EXPECT_EQ(c.m_objectSpecifier.m_EA, 2);
    EXPECT_EQ(c.m_secondSpecifier.m_EA, 2);
    EXPECT_EQ(c.m_storedSpecifier.m_EA, 2);
    EXPECT_EQ(Game().m_nPartyGold, goldBefore + 50);
    EXPECT_EQ(c.m_storedStats.m_nGold, 0u);
    EXPECT_EQ(c.GetActiveStats().GetStat(45), 0);
    EXPECT_EQ(c.m_storedStats.m_nFatigue, 0);
    EXPECT_EQ(c.m_storedStats.m_nReputation, 100);
    EXPECT_NE(c.m_storedStats.m_nFlags & 0x8000u, 0u);
    EXPECT_EQ(c.m_nLastRestTime, 900u);
    EXPECT_EQ(c.m_partyStatistics.m_nStrongestFoe, -1);
    EXPECT_EQ(c.m_partyStatistics.m_bInParty, 1);
    EXPECT_EQ(c.m_partyStatistics.m_nJoinTime, 900u);
    EXPECT_EQ(c.m_bPartyMember, 1);
    EXPECT_EQ(c.m_localVariables->GetInt("HasBeenInParty", 0), 1);
    EXPECT_TRUE(Game().m_selectedGroup.Contains(c.m_id));
    EXPECT_TRUE(m_area->m_cSightMap.IsViewer(c.m_id));

    // A member joining again only takes its join dialogue again.
    c.m_dialog = CResourceName("OTHER");
    EXPECT_EQ(c.JoinParty(0), -2);
    EXPECT_EQ(c.m_dialog.View(), "MARSHJ");
    EXPECT_EQ(Game().m_nCharacterCount, 1);

    // The override flag picks the other default script; no row of PARTYAI gives "DEFAULT".
    CTracedSprite& d = Made(200, 100, "STRANGER");
    d.m_storedStats.m_nFlags |= 0x800;
    EXPECT_EQ(Join(d), -1);
    EXPECT_EQ(ScriptIn(d, 4), "DEFAULT");
    EXPECT_EQ(ScriptIn(d, 7), "DPLAYER3");
}

TEST_F(PartyJoinLeaveTest, AMemberWhoLeavesAndRejoinsKeepsTheTimeOfBothStays) {
    CTracedSprite& c = Made();
    EXPECT_EQ(Join(c), -1);  // at 900
    // A reference and not a copy, so the checks below follow the member through its leave and its
    // second join.
    const CPartyMemberStatistics& s = c.m_partyStatistics;
    // The running stay counts too: joined at 900 and asked at 1000, it gives 100 although nothing
    // has been stopped yet.
    EXPECT_EQ(s.GetTimeInParty(1000), 100u);
    Game().m_worldTimer.m_gameTime = 1500;
    c.LeaveParty();
    Router().ProcessMessages();
    EXPECT_EQ(s.m_bInParty, 0);
    // The first stay is 1500 - 900 = 600 and is asked for at 4000, long after the leave.
    EXPECT_EQ(s.GetTimeInParty(4000), 600u) << "the time away does not count";
    c.m_partyStatistics.StopTimeInParty(5000);
    EXPECT_EQ(s.GetTimeInParty(5000), 600u) << "a second stop adds nothing";
    Game().m_worldTimer.m_gameTime = 4000;
    EXPECT_EQ(Join(c), -1);
    EXPECT_EQ(s.m_nJoinTime, 4000u);
    // The finished stay of 600 plus the running one, 4100 - 4000 = 100.
    EXPECT_EQ(s.GetTimeInParty(4100), 700u);
}

TEST_F(PartyJoinLeaveTest, WithoutARowOfThePartyDialoguesTheMultiplayerDialoguesServe) {
    CTracedSprite& c = Made(100, 100, "STRANGER");
    EXPECT_EQ(Join(c), -1);
    EXPECT_EQ(c.m_dialog.View(), "MULTIG");
    EXPECT_EQ(c.LeaveParty(), -1);
    Router().ProcessMessages();
    EXPECT_EQ(c.m_dialog.View(), "MULTIJ");
    EXPECT_EQ(Game().m_nCharacterCount, 0);
    EXPECT_EQ(c.m_bPartyMember, 0);
    // Slots 1, 2, 4 and 5 are empty and slot 6 holds WTASIGHT, so the leave also takes away the
    // script the join put into slot 4.
    EXPECT_EQ(Scripts(c), "||||WTASIGHT|DPLAYER2") << "slot 7 stays";
    EXPECT_EQ(c.m_objectSpecifier.m_EA, 128);
    EXPECT_FALSE(m_area->m_cSightMap.IsViewer(c.m_id));
    // What stays after leaving.
    EXPECT_NE(c.m_storedStats.m_nFlags & 0x8000u, 0u);
    EXPECT_EQ(c.m_localVariables->GetInt("HasBeenInParty", 0), 1);

    // A row gives its post dialogue.
    CTracedSprite& k = Made(200, 100);
    Join(k);
    k.SetCurrentAction(Action(kLeavePartyAction));
    EXPECT_EQ(k.ExecuteAction(), -1);
    // Checked without running the messages: the dialogue is changed by the leave itself and not by
    // a queued message.
    EXPECT_EQ(k.m_dialog.View(), "MARSHP");
}

TEST_F(PartyJoinLeaveTest, ASeventhJoinerIsParkedUntilAMemberLeaves) {
    std::vector<CTracedSprite*> members;
    for (int i = 0; i < 6; ++i) {
        members.push_back(&Made(100 + 40 * i, 100));
        ASSERT_EQ(Join(*members.back()), -1);
    }
    CTracedSprite& seventh = Made(100, 200);
    // The clock differs at the parking (1200) and at the later promotion (1500), so the join time
    // shows which of the two started the stay.
    Game().m_worldTimer.m_gameTime = 1200;
    const int32_t gold = Game().m_nPartyGold;
    EXPECT_EQ(Join(seventh), -1);
    EXPECT_EQ(Game().GetPortraitSlotOfId(seventh.m_id), -1);
    EXPECT_EQ(Game().m_nOverflowCount, 1);
    // Two flags part ways here: a parked joiner already counts as a party member, with allegiance
    // 2, but m_bInParty stays 0 and its time in the party does not run.
    EXPECT_EQ(seventh.m_bPartyMember, 1);
    EXPECT_EQ(seventh.m_objectSpecifier.m_EA, 2);
    EXPECT_EQ(Scripts(seventh), "|||||DPLAYER2") << "the party scripts empty, slot 7 set";
    EXPECT_EQ(seventh.m_dialog.View(), "MARSHJ");
    EXPECT_EQ(seventh.m_storedStats.m_nGold, 50u) << "its gold stays with it";
    EXPECT_EQ(Game().m_nPartyGold, gold);
    EXPECT_EQ(seventh.m_partyStatistics.m_bInParty, 0);
    EXPECT_FALSE(m_area->m_cSightMap.IsViewer(seventh.m_id));

    Game().m_worldTimer.m_gameTime = 1500;
    EXPECT_EQ(members[2]->LeaveParty(), -1);
    Router().ProcessMessages();
    // Slots count from 0, so this is the last of six. The parked joiner goes to the end of the
    // order although the third member was the one that left.
    EXPECT_EQ(Game().GetPortraitSlotOfId(seventh.m_id), 5);
    EXPECT_EQ(Game().m_nOverflowCount, 0);
    EXPECT_EQ(Game().m_nCharacterCount, 6);
    EXPECT_EQ(seventh.m_partyStatistics.m_bInParty, 1);
    EXPECT_EQ(seventh.m_partyStatistics.m_nJoinTime, 1500u);
    EXPECT_TRUE(m_area->m_cSightMap.IsViewer(seventh.m_id));

    // A parked joiner that leaves is only taken out of the list.
    CTracedSprite& eighth = Made(140, 200);
    Join(eighth);
    ASSERT_EQ(Game().m_nOverflowCount, 1);
    EXPECT_EQ(eighth.LeaveParty(), -1);
    EXPECT_EQ(Game().m_nOverflowCount, 0);
    EXPECT_EQ(Game().m_nCharacterCount, 6);
    EXPECT_EQ(eighth.m_bPartyMember, 0);
}

TEST_F(PartyJoinLeaveTest, OnlyAMemberDyingAtMinusNineToZeroIsLaidBesideTheLeader) {
    struct Case {
        int16_t hitPoints;
        bool moved;
    };
    // -10 and 1 lie just outside the dying range, -5 and 0 inside it. The hit points are set after
    // the join, so the leave is what reads them.
    for (const Case& k : {Case{-10, false}, Case{-5, true}, Case{0, true}, Case{1, false}}) {
        // The leader joins first and so leads. It stands 300 by 200 points from the member, a
        // squared distance of 130000, far over the 4096 allowed below, so a member left in place
        // cannot pass as moved.
        CTracedSprite& leader = Made(400, 300);
        CTracedSprite& c = Made(100, 100);
        Join(leader);
        Join(c);
        c.m_storedStats.m_nHitPoints = k.hitPoints;
        EXPECT_EQ(c.LeaveParty(), -1);
        const int dx = c.m_pos.x - leader.m_pos.x, dy = c.m_pos.y - leader.m_pos.y;
        EXPECT_EQ(dx * dx + dy * dy < 64 * 64, k.moved) << k.hitPoints << " hit points: at " << c.m_pos.x << "," << c.m_pos.y;
        if (k.moved) {
            // Cells are 16 by 12, so a centre leaves remainders 8 and 6. The member's old place
            // (100, 100) leaves 4 and 4 and the leader's (400, 300) leaves 0 and 0, so neither
            // would pass.
            EXPECT_EQ(c.m_pos.x % 16, 8) << "a cell's centre";
            EXPECT_EQ(c.m_pos.y % 12, 6);
            EXPECT_EQ(c.m_nWantedFacing, c.GetDirectionTo(leader.m_pos));
        }
        // Empties the party for the next case; a leader left over would keep the first slot and
        // the new one would not lead.
        leader.LeaveParty();
        Router().DeleteQueuedMessages();
    }
}

TEST_F(PartyJoinLeaveTest, ALeaverOfAllegiance253TurnsHostileAndKeepsItsScriptsAndDialogue) {
    CTracedSprite& c = Made(100, 100, "MARSHKIN", 253);
    Join(c);
    // The join has turned the allegiances to 2. Setting the stored one alone back to 253 shows
    // that the leave decides by the stored specifier, not by the other two.
    c.m_storedSpecifier.m_EA = 253;
    // A name found in no table, so any dialogue the leave set would show.
    c.SetDialogName(CResourceName("OWNTALK"));
    const std::string scripts = Scripts(c);
    EXPECT_EQ(c.LeaveParty(), -1);
    EXPECT_EQ(c.m_objectSpecifier.m_EA, 255);
    EXPECT_EQ(c.m_secondSpecifier.m_EA, 255);
    EXPECT_EQ(c.m_storedSpecifier.m_EA, 255);
    EXPECT_EQ(Scripts(c), scripts);
    EXPECT_EQ(c.m_dialog.View(), "OWNTALK");
    EXPECT_EQ(Game().m_nCharacterCount, 0);
}

TEST_F(PartyJoinLeaveTest, ThePartysItemsGoToTheLeaderExceptInEngineModeThree) {
    for (const int mode : {0, 3}) {
        // Set before the joins, because a join depends on the mode as well: it leaves the scripts
        // alone in mode 3.
        g_nEngineMode = mode;
        CTracedSprite& leader = Made(400, 300);
        CTracedSprite& c = Made(100, 100);
        Join(leader);
        const std::string before = Scripts(c);
        Join(c);
        if (mode == 3)
            EXPECT_EQ(Scripts(c), before) << "no scripts set in mode 3";
        else
            EXPECT_NE(Scripts(c), before);
        EXPECT_EQ(c.m_dialog.View(), "MARSHJ") << "the dialogue changes in every mode";
        Hold(c, kPartyPackSlot, "CHARM");
        Hold(c, kPartyPackSlot + 1, "STONE");
        EXPECT_EQ(c.LeaveParty(), -1);
        // The handover is two messages, one giving the item to the leader and one emptying the
        // leaver's slot. They are counted before the router runs them, and the slots are checked
        // afterwards.
        EXPECT_EQ(Queued(kGiveItemSubType, leader.m_id), mode == 3 ? 0 : 1) << "mode " << mode;
        EXPECT_EQ(Queued(kRemoveSlotItemSubType, c.m_id), mode == 3 ? 0 : 1) << "mode " << mode;
        Router().ProcessMessages();
        EXPECT_EQ(c.GetItemInSlot(kPartyPackSlot) == nullptr, mode != 3);
        EXPECT_NE(c.GetItemInSlot(kPartyPackSlot + 1), nullptr) << "its own item stays";
        // Searches the whole backpack, so the check does not depend on which slot the charm lands
        // in.
        bool leaderHasIt = false;
        for (int slot = kPartyPackSlot; slot < kPartyPackSlot + 3; ++slot)
            leaderHasIt = leaderHasIt || leader.GetItemInSlot(slot) != nullptr;
        EXPECT_EQ(leaderHasIt, mode != 3);
        leader.LeaveParty();
        Router().DeleteQueuedMessages();
    }
}

TEST_F(PartyJoinLeaveTest, TheMembersHearOfAJoinAndALeaveAndTheReputationMoves) {
    CTracedSprite& leader = Made(400, 300);
    CTracedSprite& c = Made(100, 100);
    Join(leader);
    c.m_storedStats.m_nJoinReputation = 5;
    // The field is an unsigned byte, so -3 is stored as 253 and has to be read as signed: the
    // reputation goes from 105 to 102, not up by 253.
    c.m_storedStats.m_nLeaveReputation = uint8_t(-3);
    // Set after the leader's join, so whatever that did to the reputation does not count.
    Game().m_nReputation = 100;
    // Not done through Join, which would run the queued triggers before they could be read.
    c.SetCurrentAction(Action(kJoinPartyAction));
    EXPECT_EQ(c.ExecuteAction(), -1);
    EXPECT_EQ(TriggerTargets(4), (std::vector<int32_t>{leader.m_id, c.m_id})) << "the joiner too";
    EXPECT_EQ(Game().m_nReputation, 105);
    // Drops the join's triggers unrun, so the queue read next holds what the leave adds.
    Router().DeleteQueuedMessages();
    EXPECT_EQ(c.LeaveParty(), -1);
    EXPECT_EQ(TriggerTargets(5), (std::vector<int32_t>{leader.m_id})) << "the members that stay";
    EXPECT_EQ(Game().m_nReputation, 102);
}

TEST_F(PartyJoinLeaveTest, TheLargePortraitTakesTheMediumPictureOnlyWhenItsOwnIsMissing) {
    // Two bytes are no real picture; the test rests on the files being found, not on their
    // content.
    Install("override/ONLYM.bmp", "BM");
    Install("override/BOTHL.bmp", "BM");
    Install("override/BOTHM.bmp", "BM");
    dimmInit();
    struct Case {
        const char* portrait;
        const char* becomes;
    };
    // ONLYL has no picture but ONLYM has, so the name changes. BOTHL has its own, and NONEL has
    // neither, so both stay. ONLYX stays although ONLYM exists, as its name does not end in L.
    for (const Case& k : {Case{"ONLYL", "ONLYM"}, Case{"BOTHL", "BOTHL"}, Case{"NONEL", "NONEL"}, Case{"ONLYX", "ONLYX"}}) {
        CTracedSprite& c = Made();
        c.m_storedStats.m_resLargePortrait = CResourceName(k.portrait);
        Join(c);
        EXPECT_EQ(c.m_storedStats.m_resLargePortrait.View(), k.becomes) << k.portrait;
        c.LeaveParty();
    }
}

}  // namespace
