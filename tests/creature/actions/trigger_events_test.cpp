// A creature's own processing of its trigger events, on creatures made from written creature files
// in an area of the game: morale over runs of hits, deaths seen and kills, the charm an attack
// breaks, and what a kill by the party's side counts and pays.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/app/engine_mode.h"
#include "effects/active_effect.h"
#include "effects/effect_block.h"
#include "effects/effect_services.h"
#include "game/game_fixture.h"
#include "messages/creature/message_add_effect.h"
#include "messages/message_router.h"
#include "rules/creature_stats.h"
#include "world/area/game_area.h"
#include "writers/creature_writer.h"

namespace {

// These are the trigger ids that a creature's own processing looks at, apart from any script. They
// are written as numbers so that the tests do not depend on names in the code they check.
constexpr int16_t kAttacked = 2;
constexpr int16_t kHit = 32;
constexpr int16_t kDeathSeen = 74;
constexpr int16_t kKilled = 75;
constexpr int16_t kTheftNoticed = 93;
constexpr int16_t kValueSet = 204;

// The defaults give a neutral creature at 60 of 100 hit points. With a maximum of 100 the hit
// points read directly as percent, which the morale thresholds go by. A test names only the fields
// that matter to it.
struct SMade {
    int16_t hp = 60, maxHp = 100;
    uint8_t ea = 128, classId = 2, morale = 10;
    uint32_t killExperience = 0;
    int8_t reputationOnKill = 0;
    uint32_t name = 0;
};

// A test makes its creatures with Made or Member, queues events with Event, and lets Pass process
// them once. Results are read from the creature, from the game's reputation, or from the queue
// through Shares. Reputation and engine mode lie outside the creatures, so SetUp gives them known
// values.
class TriggerEventsTest : public test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // Every row alike: a reaction adds its column + 1 to the reputation, whatever it is now.
        std::string table = "2DA V1.0\n0\n K0 K1 K2 K3 K4 K5 K6 K7 K8 K9 K10 K11\n";
        for (int row = 1; row <= 20; ++row) table += "R" + std::to_string(row * 10) + " 1 2 3 4 5 6 7 8 9 10 11 12\n";
        // The table is put in place before Start, so that the game already finds it when it comes
        // up.
        Install("override/REPUTATI.2da", table);
        Start();
        m_area = NewArea(0, "AR0100");
        // With the difficulty bonus off the experience shares are plain divisions of the victim's
        // worth, such as 120 between two members giving 60 each.
        Game().m_options.m_bNoDifficultyXPBonus = 1;
        Game().m_nReputation = 100;
        // The engine mode is a global that outlives the test, so its old value is kept here and
        // put back in TearDown.
        m_nOldMode = g_nEngineMode;
        g_nEngineMode = 1;
    }
    void TearDown() override {
        // The queue is emptied while the game and its creatures are still there, before the base
        // class takes them down.
        m_app->GetMessageRouter().DeleteQueuedMessages();
        g_nEngineMode = m_nOldMode;
        GameTest::TearDown();
    }

    // The creature goes through a written file image, so it is set up by the same code that loads
    // one from a file. It is then placed in the area and the object lists are updated, so that it
    // can be found there. A second creature is given another x to stand apart.
    CGameSprite& Made(const SMade& m, int x = 100) {
        SCreatureFile file;
        file.HitPoints(m.hp, m.maxHp).Animation(0x7F3D).Identity(m.ea, 1, 1, m.classId, 0, 1, 0x11).Level(4, 10).Name(m.name);
        CCreatureBaseStats& s = file.m_header.m_storedStats;
        s.m_nMorale = m.morale;
        s.m_nXPValue = m.killExperience;
        s.m_nMurderIncrement = m.reputationOnKill;
        const std::vector<uint8_t> bytes = WriteCreatureFileImage(file);
        CGameSprite* creature = CGameSprite::Create(bytes, 0, CGameSprite::kNeverRemoved, 0, 0, 0xFFFFFF, -1, -1, 0, 0);
        EXPECT_NE(creature, nullptr);
        EXPECT_TRUE(creature->AddToArea(m_area, CPosition{x, 100}, 0, 0));
        m_area->UpdateObjectLists();
        // No script pass clears the events here: the creature's own processing is watched alone.
        creature->m_pendingTriggers.clear();
        return *creature;
    }
    // A member is an ordinary creature that joins afterwards. Without that step a creature of
    // allegiance 2 is on the party's side but gets no share of the experience.
    CGameSprite& Member(const SMade& m) {
        CGameSprite& creature = Made(m);
        EXPECT_EQ(Game().AddCharacterToParty(creature.m_id, -1), 1);
        return creature;
    }
    static void Event(CGameSprite& creature, int16_t id, const CObjectSpecifier& who, int32_t parameter = 0) {
        creature.AddTrigger(CScriptTrigger(id, who, parameter));
    }
    // The specifier is a copy with the instance id filled in. A test can change it, or delete the
    // creature, and the event still names who it was about.
    static CObjectSpecifier Of(const CGameSprite& creature) {
        CObjectSpecifier s = creature.m_objectSpecifier;
        s.m_instanceID = creature.m_id;
        return s;
    }
    // A pass of the creature's processing, then the events go as after a script pass.
    static void Pass(CGameSprite& creature) {
        creature.ProcessTriggers();
        creature.m_pendingTriggers.clear();
    }
    static int Morale(const CGameSprite& creature) { return creature.GetStoredMorale(); }
    // The experience shares on their way to the members, by target; the messages are then run.
    std::vector<std::pair<int32_t, int32_t>> Shares() {
        // The queue is read first and run afterwards, since running it empties it. The next call
        // then sees only the shares that came later. Messages of other kinds are passed over.
        std::vector<std::pair<int32_t, int32_t>> shares;
        CMessageRouter& router = m_app->GetMessageRouter();
        for (int i = 0; i < router.GetQueuedCount(); ++i) {
            const auto* message = dynamic_cast<const CMessageAddEffect*>(router.GetQueued(i));
            if (message != nullptr && message->m_effect && message->m_effect->m_body.m_nOpcode == 104)
                shares.emplace_back(message->m_targetId, message->m_effect->m_body.m_nParam1);
        }
        router.ProcessMessages();
        return shares;
    }

    CGameArea* m_area = nullptr;
    int m_nOldMode = 3;
};

// A hit costs 2 morale for each of the two thresholds that the hit points fell below since the
// last hit. The thresholds are half and a quarter, and standing exactly on one does not count: 50
// leaves morale at 10, 49 makes it 8, 25 keeps 8, and 24 makes it 6.
TEST_F(TriggerEventsTest, HitsLoseMoraleForEachThresholdCrossedSinceTheHitBefore) {
    struct Step {
        int16_t hp;
        int morale;
    };
    struct Case {
        const char* what;
        int16_t hp;
        uint8_t morale;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        // 60 % to 20 % crosses both thresholds; the next hit at 20 % crosses none.
        {"through both at once", 60, 10, {{20, 6}, {20, 6}, {15, 6}}},
        // Healed between hits: the fall counts from the hit points of the hit before.
        {"one at a time", 100, 10, {{90, 10}, {50, 10}, {49, 8}, {25, 8}, {24, 6}, {80, 6}, {30, 4}}},
        {"never below 0", 60, 3, {{10, 0}, {100, 0}, {5, 0}}},
        {"from a hit that heals", 20, 7, {{70, 7}, {60, 7}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CGameSprite& creature = Made({.hp = c.hp, .morale = c.morale});
        CGameSprite& attacker = Made({.ea = 255}, 140);
        for (const Step& step : c.steps) {
            creature.SetStoredHitPoints(step.hp);
            Event(creature, kHit, Of(attacker), 5);
            Pass(creature);
            EXPECT_EQ(Morale(creature), step.morale) << "at " << step.hp;
            // The hit points are noted after any hit, also one that costs nothing. Otherwise the
            // second hit at 20 would be measured from 60 again and cost another 4.
            EXPECT_EQ(creature.m_nPreviousHitPoints, step.hp);
        }
    }
}

// In mode 3 all three events leave the morale at 10, yet the hit points are still noted as 20. In
// mode 1 the same events give 10 - 4 - 1 + 2 = 7, so it is the mode that makes the difference.
TEST_F(TriggerEventsTest, ModeThreesPlayerCharactersKeepTheirMoraleAndTheirCountOfHitPoints) {
    g_nEngineMode = 3;
    CGameSprite& player = Made({.ea = 2});
    CGameSprite& other = Made({.ea = 2, .classId = 3}, 140);
    CGameSprite& enemy = Made({.ea = 255}, 180);
    player.SetStoredHitPoints(20);
    Event(player, kHit, Of(enemy));
    Event(player, kDeathSeen, Of(other));
    Event(player, kDeathSeen, Of(enemy));
    Pass(player);
    EXPECT_EQ(Morale(player), 10);
    EXPECT_EQ(player.m_nPreviousHitPoints, 20);
    // Outside mode 3 the same player character loses 4 and 1 and gains 2.
    g_nEngineMode = 1;
    CGameSprite& again = Made({.ea = 2});
    again.SetStoredHitPoints(20);
    Event(again, kHit, Of(enemy));
    Event(again, kDeathSeen, Of(other));
    Event(again, kDeathSeen, Of(enemy));
    Pass(again);
    EXPECT_EQ(Morale(again), 7);
}

TEST_F(TriggerEventsTest, ADeathSeenCostsAKinsOrComradesMoraleAndCheersTheOtherSide) {
    struct Case {
        const char* what;
        uint8_t ea, deadEa, deadClass;
        uint8_t morale;
        int after;
        uint8_t deadRace = 1, deadGender = 1;
    };
    // Kin means the same allegiance, race and class, with the gender left out, and costs 1. Two
    // player characters cost 1 whatever the class. A death on the opposite side adds 2 and goes
    // before kinship, as the pair 200 and 30 shows. The result stays within 0 and 20, so 19 + 2
    // gives 20.
    const Case cases[] = {
        {"one of its own kind", 128, 128, 2, 10, 9},
        {"its own kind of the other gender", 128, 128, 2, 10, 9, 1, 2},
        {"another class of the same allegiance", 128, 128, 3, 10, 10},
        {"another race of the same allegiance", 128, 128, 2, 10, 10, 5},
        {"two player characters", 2, 2, 3, 10, 9},
        {"an enemy of the party's side", 2, 255, 3, 10, 12},
        {"a party member seen by an enemy", 255, 2, 3, 19, 20},
        {"its own kind on the other side", 200, 30, 2, 0, 2},
        {"a neutral one", 2, 128, 3, 10, 10},
        {"its kind, its nerve already gone", 128, 128, 2, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CGameSprite& creature = Made({.ea = c.ea, .morale = c.morale});
        CGameSprite& dead = Made({.ea = c.deadEa, .classId = c.deadClass}, 140);
        // As the dead are announced: General 3.
        CObjectSpecifier announced = Of(dead);
        // The dead are announced with this general value, which the witness does not share.
        // Kinship must therefore not compare it, or no death would count as one of its own.
        announced.m_general = 3;
        announced.m_race = c.deadRace;
        announced.m_gender = c.deadGender;
        Event(creature, kDeathSeen, announced);
        Pass(creature);
        EXPECT_EQ(Morale(creature), c.after);
    }
}

TEST_F(TriggerEventsTest, EachEventIsTakenOnceAndKillsRaiseMoraleToTwentyAtMost) {
    CGameSprite& creature = Made({.ea = 255, .morale = 15});
    CGameSprite& victim = Made({.ea = 2}, 140);
    Event(creature, kKilled, Of(victim));
    // ProcessTriggers is called directly because Pass would clear the list. The event has to be
    // still pending and marked, so that the second call meets it again.
    creature.ProcessTriggers();
    EXPECT_EQ(Morale(creature), 18);
    ASSERT_EQ(creature.m_pendingTriggers.size(), 1u);
    EXPECT_NE(creature.m_pendingTriggers[0]->m_flags & CScriptTrigger::kFlagProcessedByCreature, 0);
    // Still pending on the next tick, it is not counted again.
    creature.ProcessTriggers();
    EXPECT_EQ(Morale(creature), 18);
    // Two more kills at 3 each would bring 18 to 24, and the morale stops at 20.
    Event(creature, kKilled, Of(victim));
    Event(creature, kKilled, Of(victim));
    Pass(creature);
    EXPECT_EQ(Morale(creature), 20);
    // An event that arrives marked as taken is left alone.
    CScriptTrigger taken(kKilled, Of(victim), 0);
    taken.m_flags = CScriptTrigger::kFlagProcessedByCreature;
    // The morale is lowered so that a kill wrongly counted would show as 7 and not vanish in the
    // upper limit.
    creature.m_storedStats.m_nMorale = 4;
    creature.AddTrigger(taken);
    Pass(creature);
    EXPECT_EQ(Morale(creature), 4);
    // A stored morale above the range comes back into it with the next change.
    creature.m_storedStats.m_nMorale = 40;
    // The creature is its own kin, so this death costs 1. The limit is applied after the change:
    // 40 - 1 is 39, which is brought down to 20.
    Event(creature, kDeathSeen, Of(creature));
    Pass(creature);
    EXPECT_EQ(Morale(creature), 20);
}

TEST_F(TriggerEventsTest, AttacksAndHitsEndTheDialogueWaitsAndEventTwoHundredFourSetsTheValue) {
    CGameSprite& creature = Made({});
    CGameSprite& other = Made({.ea = 255}, 140);
    // The two waits end at different values, 0 for the first and -1 for the second. They are set
    // anew in each round, so that each of the three events has to end them by itself.
    for (int16_t id : {kAttacked, kHit, kTheftNoticed}) {
        creature.m_nDialogueWait[0] = 7;
        creature.m_nDialogueWait[1] = 8;
        Event(creature, id, Of(other));
        Pass(creature);
        EXPECT_EQ(creature.m_nDialogueWait[0], 0) << id;
        EXPECT_EQ(creature.m_nDialogueWait[1], -1) << id;
    }
    creature.m_nDialogueWait[0] = 7;
    // This event carries its value in the parameter. It is not an attack, and the wait of 7 set
    // just before must be left as it was.
    Event(creature, kValueSet, Of(other), -12345);
    Pass(creature);
    EXPECT_EQ(creature.m_nEventValue, -12345);
    EXPECT_EQ(creature.m_nDialogueWait[0], 7);
}

TEST_F(TriggerEventsTest, AnAttackFromThePartysSideBreaksTheCharmOfACharmedCreatureOutsideTheParty) {
    struct Case {
        const char* what;
        int16_t event;
        bool charmed, member;
        uint8_t ea, attackerEa;
        bool turns;
    };
    // The charm breaks only when everything fits: an attack or a noticed theft, a charmed creature
    // outside the party with an allegiance on the party's side, and an attacker from that side.
    // Each of the later cases changes one of these and expects nothing to happen.
    const Case cases[] = {
        {"attacked by the party", kAttacked, true, false, 6, 2, true},
        {"a theft noticed", kTheftNoticed, true, false, 6, 2, true},
        {"not charmed", kAttacked, false, false, 6, 2, false},
        {"a party member", kAttacked, true, true, 2, 2, false},
        {"charmed by the other side", kAttacked, true, false, 255, 2, false},
        {"attacked by an enemy", kAttacked, true, false, 6, 200, false},
        {"a hit is no attack", kHit, true, false, 6, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CGameSprite& creature = c.member ? Member({.ea = c.ea}) : Made({.ea = c.ea});
        CGameSprite& attacker = Made({.ea = c.attackerEa}, 140);
        if (!c.member) Game().AddAlly(creature.m_id);
        // The charm effect is put into both lists, because it may sit in either, and one left
        // behind would keep the creature charmed after it has turned.
        for (CEffectList* list : {&creature.m_timedEffects, &creature.m_equippedEffects}) {
            CEffectBlock record;
            InitEffectRecord(record, 5);
            list->AddTail(CActiveEffect::Create(record, CPosition{-1, -1}, attacker.m_id, CPosition{-1, -1}, -1));
        }
        // The effects are only added to the lists and not applied, so the charmed state is set by
        // hand. Case by case this lets the state differ while the effects stay the same.
        if (c.charmed) creature.GetActiveStats().m_dwStateFlags |= CGameSprite::kStateCharmed;
        // The allegiance is kept in three specifiers. All start alike and all must turn to 255
        // together, or a later read of another copy would bring the old allegiance back.
        creature.m_secondSpecifier.m_EA = creature.m_storedSpecifier.m_EA = c.ea;
        Event(creature, c.event, Of(attacker));
        Pass(creature);
        const uint8_t ea = c.turns ? 255 : c.ea;
        EXPECT_EQ(creature.m_objectSpecifier.m_EA, ea);
        EXPECT_EQ(creature.m_secondSpecifier.m_EA, ea);
        EXPECT_EQ(creature.m_storedSpecifier.m_EA, ea);
        EXPECT_EQ(creature.m_timedEffects.ContainsOpcode(5), !c.turns);
        EXPECT_EQ(creature.m_equippedEffects.ContainsOpcode(5), !c.turns);
        if (!c.member) EXPECT_EQ(Game().IsAlly(creature.m_id), !c.turns);
    }
}

TEST_F(TriggerEventsTest, AKillByAPartyMemberCountsItPaysItsExperienceAndMovesTheReputation) {
    CGameSprite& killer = Member({.ea = 2});
    CGameSprite& friendOf = Member({.ea = 2});
    CGameSprite& victim = Made({.ea = 255, .classId = 155, .killExperience = 120, .name = 4242}, 140);
    Game().m_nReputation = 100;
    // The parameter of 999 differs from the victim's worth of 120 on purpose, so that the sums
    // below show which of the two was used.
    Event(killer, kKilled, Of(victim), 999);
    Pass(killer);
    EXPECT_EQ(Morale(killer), 13);
    // Class 155 calls for the first column: + 1.
    EXPECT_EQ(Game().m_nReputation, 101);
    // This is a reference to the killer's own statistics, so the later checks see the new counts
    // without fetching them again.
    const CPartyMemberStatistics& counted = killer.m_partyStatistics;
    EXPECT_EQ(counted.m_nChapterKills, 1u);
    EXPECT_EQ(counted.m_nGameKills, 1u);
    EXPECT_EQ(counted.m_nChapterKillsXP, 120u);
    EXPECT_EQ(counted.m_nGameKillsXP, 120u);
    EXPECT_EQ(counted.m_nStrongestFoe, 4242);
    EXPECT_EQ(counted.m_nStrongestFoeXP, 120u);
    // The victim's own kill experience, not the event's parameter, shared by the two members.
    EXPECT_EQ(Shares(), (std::vector<std::pair<int32_t, int32_t>>{{killer.m_id, 60}, {friendOf.m_id, 60}}));
    // The killer remembers its victim as the object it last killed.
    EXPECT_TRUE(killer.m_rememberedObjects[12].EqualsTypeAndId(Of(victim)));

    // A weaker foe adds to the counts and leaves the strongest one.
    CGameSprite& weaker = Made({.ea = 255, .killExperience = 30, .name = 77}, 180);
    Event(killer, kKilled, Of(weaker));
    Pass(killer);
    EXPECT_EQ(counted.m_nGameKills, 2u);
    EXPECT_EQ(counted.m_nGameKillsXP, 150u);
    EXPECT_EQ(counted.m_nStrongestFoe, 4242);
    EXPECT_EQ(Game().m_nReputation, 101) << "a class without a reaction and none before it in the pass";
    EXPECT_EQ(Shares(), (std::vector<std::pair<int32_t, int32_t>>{{killer.m_id, 15}, {friendOf.m_id, 15}}));

    // One worth exactly as much as the strongest does not take its place.
    CGameSprite& equal = Made({.ea = 255, .killExperience = 120, .name = 88}, 220);
    Event(killer, kKilled, Of(equal));
    Pass(killer);
    EXPECT_EQ(counted.m_nGameKills, 3u);
    // The strongest foe is replaced only by one worth strictly more, so at 120 against 120 the
    // earlier name stays.
    EXPECT_EQ(counted.m_nStrongestFoe, 4242);
    EXPECT_EQ(counted.GetBestEnemy(), 4242);
    EXPECT_EQ(counted.m_nStrongestFoeXP, 120u);
    // A new chapter counts its kills afresh; the game's stay.
    killer.m_partyStatistics.ResetChapterStatistics();
    EXPECT_EQ(counted.m_nChapterKills, 0u);
    EXPECT_EQ(counted.m_nChapterKillsXP, 0u);
    // The sum over the game is 120 + 30 + 120 = 270, and the reset of the chapter does not touch
    // it.
    EXPECT_EQ(counted.m_nGameKillsXP, 270u);
}

TEST_F(TriggerEventsTest, TheReputationComesFromTheVictimsOwnByteOrTheReactionOfItsClass) {
    struct Kill {
        uint8_t classId;
        int8_t reputationOnKill;
    };
    struct Case {
        const char* what;
        std::vector<Kill> kills;  // in one pass
        int16_t after;
    };
    // The victim's own byte decides when it is not 0: class 156 with -3 gives 97, though the class
    // alone would add 4. Otherwise the class picks a column of the table, and class 211 adds 10.
    const Case cases[] = {
        {"the victim's byte", {{156, -3}}, 97},
        {"a raising byte", {{2, 4}}, 104},
        {"class 156", {{156, 0}}, 104},
        {"class 211", {{211, 0}}, 110},
        {"class 212", {{212, 0}}, 111},
        {"class 213", {{213, 0}}, 112},
        {"no class of note", {{2, 0}}, 100},
        {"the reaction of the previous kill", {{211, 0}, {2, 0}}, 120},
        {"the byte still wins after a reaction", {{212, 0}, {2, -5}}, 106},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Game().m_nReputation = 100;
        // The killer has allegiance 4 and is not in the party. Being on the party's side is enough
        // for its kills to be counted and to move the reputation.
        CGameSprite& killer = Made({.ea = 4});
        for (const Kill& k : c.kills) {
            CGameSprite& victim = Made({.ea = 255, .classId = k.classId, .reputationOnKill = k.reputationOnKill}, 140);
            Event(killer, kKilled, Of(victim));
        }
        Pass(killer);
        EXPECT_EQ(Game().m_nReputation, c.after);
        EXPECT_EQ(killer.m_partyStatistics.m_nGameKills, c.kills.size());
        m_app->GetMessageRouter().DeleteQueuedMessages();
    }
}

TEST_F(TriggerEventsTest, AStaleVictimSharesTheEventsParameterAndAKillOutsideThePartysSideCountsNothing) {
    CGameSprite& killer = Member({.ea = 2});
    CGameSprite& gone = Made({.ea = 255, .classId = 211, .killExperience = 500}, 140);
    // The specifier is copied before the creature is deleted, because the reference must not be
    // used afterwards.
    const CObjectSpecifier was = Of(gone);
    gone.RemoveAndDelete();
    ASSERT_EQ(FindCreatureById(was.m_instanceID), nullptr);
    // The victim can no longer be looked up, so its 500 points and its class are out of reach. The
    // event's 250 is shared instead, nothing is counted, and the reputation keeps its 100 where
    // class 211 would have added 10. The morale still rises by 3.
    Event(killer, kKilled, was, 250);
    Pass(killer);
    EXPECT_EQ(Shares(), (std::vector<std::pair<int32_t, int32_t>>{{killer.m_id, 250}}));
    EXPECT_EQ(killer.m_partyStatistics.m_nGameKills, 0u);
    EXPECT_EQ(Game().m_nReputation, 100);
    EXPECT_EQ(Morale(killer), 13);

    // A stale id with nothing to share shares nothing.
    Event(killer, kKilled, was, 0);
    Pass(killer);
    EXPECT_TRUE(Shares().empty());

    // A party member killed by a charmed member is counted, but pays the party nothing.
    CGameSprite& member = Member({.ea = 2, .killExperience = 300});
    Event(killer, kKilled, Of(member));
    Pass(killer);
    EXPECT_EQ(killer.m_partyStatistics.m_nGameKills, 1u);
    EXPECT_TRUE(Shares().empty());

    // An enemy's kill only cheers it.
    CGameSprite& enemy = Made({.ea = 255});
    // Class 155 and 80 points would move the reputation and pay the party if the killer were on
    // its side. With an enemy as the killer, only the morale changes.
    CGameSprite& victim = Made({.ea = 2, .classId = 155, .killExperience = 80}, 180);
    Event(enemy, kKilled, Of(victim), 80);
    Pass(enemy);
    EXPECT_EQ(Morale(enemy), 13);
    EXPECT_EQ(enemy.m_partyStatistics.m_nGameKills, 0u);
    EXPECT_EQ(Game().m_nReputation, 100);
    EXPECT_TRUE(Shares().empty());
}

// The road of a kill: the death's bookkeeping tells the killer and everything within hearing, and
// each takes the event in its own next pass.
TEST_F(TriggerEventsTest, ADeathReachesTheKillerAndTheWitnessesThroughTheirEvents) {
    CGameSprite& killer = Member({.ea = 2});
    CGameSprite& victim = Made({.ea = 255, .killExperience = 90, .name = 31}, 140);
    CGameSprite& comrade = Made({.ea = 255}, 180);
    // The comrade stands 40 from the victim and this one 2260, which is beyond hearing. Its list
    // of events must stay empty.
    CGameSprite& faraway = Made({.ea = 255}, 2400);
    RecordCreatureDeath(victim, killer.m_id, false);
    // The death is told by messages, so the events arrive only when the queue is run.
    m_app->GetMessageRouter().ProcessMessages();
    const auto ids = [](const CGameSprite& c) {
        std::vector<int16_t> out;
        for (const auto& event : c.m_pendingTriggers) out.push_back(event->m_triggerID);
        return out;
    };
    // The order matters for the indexes below: the killer's own kill comes first, and as it stands
    // within hearing it also gets the death seen. The victim's worth travels as the parameter of
    // the kill.
    EXPECT_EQ(ids(killer), (std::vector<int16_t>{kKilled, kDeathSeen}));
    EXPECT_EQ(killer.m_pendingTriggers[0]->m_parameter1, 90);
    EXPECT_EQ(killer.m_pendingTriggers[0]->m_specifier.m_instanceID, victim.m_id);
    EXPECT_EQ(killer.m_pendingTriggers[0]->m_specifier.m_general, 3);
    EXPECT_EQ(ids(victim), (std::vector<int16_t>{37, kDeathSeen}));
    EXPECT_EQ(ids(comrade), (std::vector<int16_t>{kDeathSeen}));
    EXPECT_TRUE(ids(faraway).empty());
    Pass(killer);
    Pass(comrade);
    // The killer: +3 for the kill, +2 for an enemy's death seen.
    EXPECT_EQ(Morale(killer), 15);
    // The comrade shares allegiance, race and class with the victim, so the death costs it 1 of
    // its 10.
    EXPECT_EQ(Morale(comrade), 9);
    EXPECT_EQ(killer.m_partyStatistics.m_nGameKills, 1u);
    EXPECT_EQ(killer.m_partyStatistics.m_nStrongestFoe, 31);
    EXPECT_EQ(Shares(), (std::vector<std::pair<int32_t, int32_t>>{{killer.m_id, 90}}));
    EXPECT_EQ(killer.m_rememberedObjects[12].m_instanceID, victim.m_id);

    // A creature already dead is not killed again: no kill event, only its own.
    victim.m_storedStats.m_nStateFlags |= CGameSprite::kStateDead;
    // The killer's list is cleared by hand, so that what is found afterwards comes from the second
    // announcement alone.
    killer.m_pendingTriggers.clear();
    RecordCreatureDeath(victim, killer.m_id, false);
    m_app->GetMessageRouter().ProcessMessages();
    EXPECT_EQ(ids(killer), (std::vector<int16_t>{kDeathSeen}));
}

}  // namespace
