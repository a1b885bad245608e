// The game-specific rules object of engine mode 3: angles, companions, bestiary, the cinematic
// freeze and the combat hooks, over creatures and areas of the engine's own classes.
#include <gtest/gtest.h>

#include <cmath>

extern "C" {
#include <lua.h>
}

#include "animation/creature_animation.h"
#include "core/app/engine_mode.h"
#include "core/types/random.h"
#include "rules/creature_fixture.h"
#include "rules/duskmantle_fixture.h"
#include "rules/items_fixture.h"
#include "game/object_id_table.h"
#include "projectiles/special/missile_charged_missiles.h"
#include "resources/text/ini_reader.h"
#include "resources/names/variable_hash.h"
#include "rules/duskmantle.h"
#include "rules/item_instance.h"
#include "ui/bindings/script_package.h"
#include "world/area/game_area.h"

namespace {

// An animation with the base's answers.
class PlainAnimation : public CCreatureAnimation {};

using test::ItemsTest;
using test::RegisteredCreature;

// Drives the rules object of engine mode 3 with chosen dice rolls and hand-made creatures. A test
// puts its tables in place first, builds the object with Make(), calls it directly, then reads its
// fields, the creatures and the game fixture. Creatures are RegisteredCreature locals, so an id
// resolves while its creature is in scope and goes stale once it is destroyed.
class DuskmantleTest : public test::DuskmantleTestBase {
protected:
    // A seed whose first roll of 1..20 is the one wanted.
    static void SeedForRoll(int roll) {
        // Tries seeds in turn until the first draw gives the wanted face: a draw of 26 gives 26 %
        // 20 + 1 = 7. The test draw uses up that number, so the same seed is set again before
        // returning; without that the code under test would get the second number.
        for (uint32_t seed = 1; seed < 100000; ++seed) {
            EngineSeed(seed);
            if (EngineRand() % 20 + 1 == roll) {
                EngineSeed(seed);
                return;
            }
        }
        // FAIL() returns from this helper alone. The calling test goes on with whatever state the
        // last seed left, so later roll expectations may fail as well.
        FAIL() << "no seed";
    }
    // Both directions have to be set: the layer holds the creature's id, which a walk over the
    // area finds, and the creature points back at its area.
    void Place(CGameArea& area, RegisteredCreature& c) {
        area.m_lLayer[0].AddTail(LayerEntry(c.creature.m_id));
        c.creature.m_pArea = &area;
    }
};

TEST_F(DuskmantleTest, MadeOnlyInEngineModeThree) {
    g_nEngineMode = 1;
    CRuleBook& rules = BuildActive();
    EXPECT_EQ(CreateGameRules(&rules), nullptr);
    g_nEngineMode = 3;
    std::unique_ptr<CDuskmantle> rulesObject(CreateGameRules(&rules));
    ASSERT_NE(rulesObject, nullptr);
    // Creation also registers the object in the global, and destruction clears it again, so no
    // pointer to a freed object stays behind for the code that goes through g_QRM.
    EXPECT_EQ(g_QRM, rulesObject.get());
    EXPECT_EQ(rulesObject->m_nFreezeOwner, -1);
    EXPECT_EQ(rulesObject->m_bestiaryKnown[255], -1);
    EXPECT_EQ(rulesObject->m_actionButtons[11].m_ref.m_abilityIndex, -1);
    EXPECT_EQ(rulesObject->m_actionButtons[0].m_showCount, 1);
    rulesObject.reset();
    EXPECT_EQ(g_QRM, nullptr);
}

TEST_F(DuskmantleTest, AngleTablesWrapAround) {
    // Angles outside 0..359 wrap by full turns: -90 becomes 270, 719 becomes 359 and 450 becomes
    // 90.
    const CDuskmantle& q = Make();
    EXPECT_EQ(q.CosDegrees(-90), q.CosDegrees(270));
    EXPECT_EQ(q.CosDegrees(719), q.CosDegrees(359));
    EXPECT_EQ(q.SinScaledDegrees(-360), q.SinScaledDegrees(0));
    // The comparison is exact, with no tolerance. The factor differs from pi/180 from about the
    // twelfth decimal on, so filling the tables with a more precise constant would break these
    // lines.
    EXPECT_EQ(q.m_sinTable[30], std::sin(30 * 0.017453292519444445));
    EXPECT_EQ(q.SinScaledDegrees(450), std::sin(90 * 0.017453292519444445) * 0.25 * 3);
    EXPECT_EQ(q.m_cosTableScaled[60], std::cos(60 * 0.017453292519444445) * 0.25 * 3);
}

TEST_F(DuskmantleTest, CompanionsAndSmallQueries) {
    Table("QRMCHAR", "0", "RACE", {"SEVRIN 3"});
    Table("NUMWSLOT", "0", "SLOTS", {"FIGHTER 3"});
    CDuskmantle& q = Make();
    // Names match regardless of case, and an unknown or empty name gives -1 for both index and
    // text. The creatures are of class 2, whose FIGHTER row allows 3 slots; that number appears
    // just for the two names that are not companions, so a companion's own count wins over the
    // table.
    struct SCase {
        const char* name;
        int index;
        int32_t text;
        int32_t slots;
    } cases[] = {{"warden", 0, 38787, 4}, {"Sevrin", 1, 39424, 2}, {"SEFA", 2, 39427, 2}, {"BRANNOCK", 3, 39426, 2},
                 {"veyra", 4, 39428, 4},  {"CORVIN", 5, 39429, 4}, {"TOMAS", 6, 39423, 2}, {"ODALYS", 7, 39425, 1},
                 {"STRANGER", -1, -1, 3}, {"", -1, -1, 3}};
    for (const SCase& c : cases) {
        EXPECT_EQ(CDuskmantle::GetCompanionIndex(c.name), c.index) << c.name;
        RegisteredCreature creature(2);
        creature.creature.m_scriptName = c.name;
        EXPECT_EQ(CDuskmantle::GetCompanionTextStrref(creature.creature), c.text) << c.name;
        EXPECT_EQ(m_rules->GetWeaponSlotCount(2, 0x4000, creature.creature), c.slots) << c.name;
    }
    RegisteredCreature nobody(0);
    EXPECT_EQ(m_rules->GetWeaponSlotCount(0, 0, nobody.creature), 4);  // no row name
    // The high digit picks a row of three frames and the low digit the place in it: 0x23 gives (2
    // - 1) * 3 + (3 - 1) = 5. The value 0x00 has no place in that grid and falls back to frame 0.
    const std::pair<uint8_t, int> frames[] = {{0x11, 0}, {0x12, 1}, {0x13, 2}, {0x21, 3}, {0x22, 4},
                                              {0x23, 5}, {0x31, 6}, {0x32, 7}, {0x33, 8}, {0x00, 0}};
    for (auto [alignment, frame] : frames) EXPECT_EQ(CDuskmantle::GetAlignmentFrame(alignment), frame);
    // WARDEN has the skills as class 4 and loses them as class 2, while SEVRIN has them with class
    // 2. Class 4 without a companion's name is not enough.
    RegisteredCreature hero(4), thiefCompanion(2), other(4);
    hero.creature.m_scriptName = "WARDEN";
    thiefCompanion.creature.m_scriptName = "SEVRIN";
    EXPECT_TRUE(CDuskmantle::HasThiefSkills(hero.creature));
    hero.creature.m_objectSpecifier.m_class = 2;
    EXPECT_FALSE(CDuskmantle::HasThiefSkills(hero.creature));
    EXPECT_TRUE(CDuskmantle::HasThiefSkills(thiefCompanion.creature));
    EXPECT_FALSE(CDuskmantle::HasThiefSkills(other.creature));
    EXPECT_EQ(q.GetCharacterRace(thiefCompanion.creature), 3);

    // Before the party is set the value is 14. With WARDEN in the party at level 6 it becomes 14 +
    // 6 = 20.
    EXPECT_EQ(q.GetProtagonistLevelValue(), 14);
    hero.Levels(6);
    m_game.m_party = {hero.creature.m_id, thiefCompanion.creature.m_id};
    EXPECT_EQ(q.GetProtagonistLevelValue(), 20);
    // The argument is a companion index from the table above: 1 is SEVRIN, who was just added, and
    // 5 is CORVIN, who was not.
    EXPECT_TRUE(q.IsCompanionInParty(1));
    EXPECT_FALSE(q.IsCompanionInParty(5));

    CObjectSpecifier byId;
    byId.m_instanceID = thiefCompanion.creature.m_id;
    EXPECT_TRUE(q.MatchesLivingPartyMember(byId));
    // The 0x800 state flag marks a creature as dead, so a specifier that names it by id stops
    // matching although it is still in the party.
    thiefCompanion.Stats().m_dwStateFlags |= 0x800;
    EXPECT_FALSE(q.MatchesLivingPartyMember(byId));
    // Two party members have class 2 by now, because the hero was changed from class 4 further up.
    // SEVRIN is already dead, so the match rests on the hero until he gets the flag too.
    CObjectSpecifier fighters;
    fighters.m_class = 2;
    EXPECT_TRUE(q.MatchesLivingPartyMember(fighters));  // the hero
    hero.Stats().m_dwStateFlags |= 0x800;
    EXPECT_FALSE(q.MatchesLivingPartyMember(fighters));
    // With both party members dead, a living creature from the second list is enough for a match,
    // so that list is searched along with the party.
    RegisteredCreature summoned(2);
    m_game.m_secondCreatures = {summoned.creature.m_id};
    EXPECT_TRUE(q.MatchesLivingPartyMember(fighters));
}

TEST_F(DuskmantleTest, TheBestiaryIsAskedOncePerEntry) {
    CDuskmantle& q = Make();
    m_globals.SetInt("BESTIARY_KNOWN_4", 1);
    EXPECT_TRUE(q.GetBestiaryKnown(4));
    EXPECT_FALSE(q.GetBestiaryKnown(5));
    // Both globals are swapped behind the cache's back. The old answers must persist until
    // ResetBestiaryCache(), so code that changes these globals directly has to reset the cache for
    // the change to show.
    m_globals.SetInt("BESTIARY_KNOWN_4", 0);
    m_globals.SetInt("BESTIARY_KNOWN_5", 1);
    EXPECT_TRUE(q.GetBestiaryKnown(4));   // cached
    EXPECT_FALSE(q.GetBestiaryKnown(5));  // cached as not known
    q.ResetBestiaryCache();
    EXPECT_FALSE(q.GetBestiaryKnown(4));
    EXPECT_TRUE(q.GetBestiaryKnown(5));
    m_globals.SetInt("BESTIARY_KNOWN_300", 1);
    EXPECT_TRUE(q.GetBestiaryKnown(300));  // no cache slot: asked every time
    m_globals.SetInt("BESTIARY_KNOWN_300", 0);
    EXPECT_FALSE(q.GetBestiaryKnown(300));

    q.SetBestiaryKnown(9);  // nobody selected: nothing sent
    EXPECT_EQ(m_globals.Find("BESTIARY_KNOWN_9"), nullptr);
    RegisteredCreature selected(2);
    // The update goes out through the first selected creature. It writes the global and also the
    // cache slot, so entry 9 reads as known afterwards without a reset.
    m_game.m_nFirstSelected = selected.creature.m_id;
    q.SetBestiaryKnown(9);
    ASSERT_NE(m_globals.Find("BESTIARY_KNOWN_9"), nullptr);
    EXPECT_EQ(m_globals.Find("BESTIARY_KNOWN_9")->m_nValue, 1);
    EXPECT_EQ(q.m_bestiaryKnown[9], 1);

    // The UI scripts reach the same cache through the bound rules object.
    OpenScriptPackage(L);
    // Entry 4 is false here because its global went back to 0 and the answer was fetched again
    // after the reset.
    Script("assert(g_QRM:GetBestiaryKnown(9) == true) assert(g_QRM:GetBestiaryKnown(4) == false)");
    Script("assert(qrm == g_QRM)");
    // pcall needs the function and its self argument passed separately. A wrong argument type has
    // to surface as a Lua error that a script can catch.
    Script("assert(not pcall(g_QRM.GetBestiaryKnown, g_QRM, 'not a number'))");
    lua_settop(L, 0);
}

// Sets up an area with one creature for each way a freeze treats its objects: one whose action is
// replaced, one whose spell must go on, and one that is dead. Make() runs in SetUp, so the tests
// reach the rules object through m_object.
class FreezeTest : public DuskmantleTest {
protected:
    void SetUp() override {
        DuskmantleTest::SetUp();
        Make();
        Place(m_area, m_walker);
        Place(m_area, m_caster);
        Place(m_area, m_dead);
        m_walker.creature.SetCurrentAction(CScriptAction(23, 5));  // an ordinary move
        // The queued action and the 0x10 flag give the freeze something to clear and something to
        // preserve.
        m_walker.creature.AddAction(CScriptAction(3));
        m_walker.creature.m_dwFlags = 0x10;
        m_caster.creature.SetCurrentAction(CScriptAction(31, 7));  // a spell: uninterruptible
        m_dead.creature.SetStoredStateFlags(0x800);
        m_dead.creature.SetCurrentAction(CScriptAction(40));
        m_area.m_nFreezeValue = 9;
        // This entry resolves to no object. A freeze has to skip it, which is why three objects
        // are recorded later and not four.
        m_area.m_lLayer[1].AddTail(LayerEntry(int32_t(0x7FFE0000)));  // an id that is not there
    }
    CGameArea m_area;
    RegisteredCreature m_walker{2}, m_caster{1}, m_dead{2};
};

TEST_F(FreezeTest, AFreezeHoldsEveryObjectAndItsOwnerEndsIt) {
    CDuskmantle& q = *m_object;
    RegisteredCreature first(2), second(2), third(2);  // owners are objects of the game
    const int32_t owner = first.creature.m_id;
    // A nonzero value starts a freeze and zero asks for its end. The last argument is the owner,
    // whose id is compared when the end is requested.
    q.SetCinematicFreeze(&m_area, 5, true, owner);
    EXPECT_EQ(q.m_nFreezeValue, 5);
    EXPECT_EQ(q.m_nFreezeOwner, owner);
    EXPECT_TRUE(m_game.m_bMusicPaused);
    EXPECT_TRUE(m_game.m_bInterfaceHidden);
    EXPECT_EQ(m_game.m_nFreezeByte, 4);
    // The area's own value was 9 and is cleared when the freeze takes hold.
    EXPECT_EQ(m_area.m_nFreezeValue, 0);
    ASSERT_EQ(q.m_frozenObjects.size(), 3u);
    CGameSprite& walker = m_walker.creature;
    // The mark 0x80000000 is added to the flags already there: 0x10 | 0x80000000 = 0x80000010.
    // Ending the freeze takes away the mark and leaves 0x10.
    EXPECT_EQ(walker.m_dwFlags, 0x80000010u);
    EXPECT_EQ(walker.GetCurrentAction().m_actionID, 63);
    // The wait carries the largest signed 32-bit value, so it does not run out by itself in
    // practice; the end of the freeze puts the old action back.
    EXPECT_EQ(walker.GetCurrentAction().m_parameter1, 0x7fffffff);
    EXPECT_TRUE(walker.GetActionQueue().empty());
    EXPECT_EQ(walker.m_sequence, 7);
    CGameSprite& caster = m_caster.creature;
    EXPECT_EQ(caster.GetCurrentAction().m_actionID, 31);  // keeps its spell, then waits
    // A fatal check, because front() and back() on an empty queue would be undefined behaviour.
    ASSERT_EQ(caster.GetActionQueue().size(), 2u);
    EXPECT_EQ(caster.GetActionQueue().front().m_actionID, 63);
    EXPECT_EQ(caster.GetActionQueue().back().m_actionID, 133);
    EXPECT_EQ(m_dead.creature.m_dwFlags, 0u);  // the dead are not marked
    EXPECT_EQ(m_dead.creature.GetCurrentAction().m_actionID, 63);

    // A second start, and an end from a third owner, change nothing.
    q.SetCinematicFreeze(&m_area, 9, false, second.creature.m_id);
    EXPECT_EQ(q.m_nFreezeValue, 5);
    EXPECT_EQ(q.m_frozenObjects.size(), 3u);
    q.SetCinematicFreeze(&m_area, 0, true, third.creature.m_id);
    EXPECT_EQ(q.m_bFreezeActive, 1);

    // The owner's call undoes the whole freeze. The walker gets action 23 back with its parameter
    // 5, the caster loses just the two entries added behind its spell, and the dead creature
    // returns to action 40.
    q.SetCinematicFreeze(&m_area, 0, true, owner);
    EXPECT_EQ(q.m_bFreezeActive, 0);
    EXPECT_EQ(q.m_nFreezeOwner, -1);
    EXPECT_FALSE(m_game.m_bMusicPaused);
    EXPECT_FALSE(m_game.m_bInterfaceHidden);
    EXPECT_EQ(m_game.m_nInterfaceFlags, -1);
    EXPECT_TRUE(q.m_frozenObjects.empty());
    EXPECT_EQ(walker.m_dwFlags, 0x10u);
    EXPECT_EQ(walker.GetCurrentAction().m_actionID, 23);
    EXPECT_EQ(walker.GetCurrentAction().m_parameter1, 5);
    EXPECT_EQ(caster.GetCurrentAction().m_actionID, 31);
    EXPECT_TRUE(caster.GetActionQueue().empty());
    EXPECT_EQ(m_dead.creature.GetCurrentAction().m_actionID, 40);
}

TEST_F(FreezeTest, PausedRefusedAndResetFreezes) {
    CDuskmantle& q = *m_object;
    m_game.m_bPaused = true;
    // A leftover owner shows that a call made while the game is paused does more than return: it
    // clears the owner to -1 and starts nothing.
    q.m_nFreezeOwner = 12;
    q.SetCinematicFreeze(&m_area, 5, false, 77);
    EXPECT_EQ(q.m_nFreezeOwner, -1);
    EXPECT_EQ(q.m_bFreezeActive, 0);
    m_game.m_bPaused = false;
    m_game.m_nInterfaceState = 0x1016E;
    q.SetCinematicFreeze(&m_area, 5, false, 77);
    EXPECT_EQ(q.m_bFreezeActive, 0);
    m_game.m_nInterfaceState = 0;
    q.SetCinematicFreeze(nullptr, 5, false, 77);  // no area
    EXPECT_EQ(q.m_bFreezeActive, 0);
    // A refused freeze still has an effect, since it sends the game to state 2 with pending mode
    // 20 and no pending id. The flag must be cleared again before the following calls can start a
    // freeze.
    q.m_bFreezeRefused = 1;
    q.SetCinematicFreeze(&m_area, 5, false, 77);
    EXPECT_EQ(q.m_bFreezeActive, 0);
    EXPECT_EQ(m_game.m_nGameState, 2);
    EXPECT_EQ(m_game.m_nPendingMode, 20);
    EXPECT_EQ(m_game.m_nPendingId, -1);
    q.m_bFreezeRefused = 0;
    q.SetCinematicFreeze(&m_area, 5, false, -1);
    EXPECT_EQ(q.m_bFreezeActive, 1);
    q.SetCinematicFreeze(&m_area, 0, false, 1234);  // an unowned freeze ends for anyone
    EXPECT_EQ(q.m_bFreezeActive, 0);
    q.SetCinematicFreeze(&m_area, 5, false, 77);
    // The reset drops the list of frozen objects, so what they were doing before can no longer be
    // put back. Ending the freeze through SetCinematicFreeze is the way that restores them.
    q.ResetCinematicState();
    EXPECT_EQ(q.m_bFreezeActive, 0);
    EXPECT_TRUE(q.m_frozenObjects.empty());
    EXPECT_EQ(m_walker.creature.m_dwFlags, 0x80000010u);  // reset forgets, it does not restore
}

TEST_F(FreezeTest, AFreezeWhoseOwnerIsGoneIsReleased) {
    CDuskmantle& q = *m_object;
    // The owner lives on the heap so that it can be destroyed in the middle of the test, while the
    // area and its creatures live on.
    auto owner = std::make_unique<RegisteredCreature>(2);
    const int32_t ownerId = owner->creature.m_id;
    q.SetCinematicFreeze(&m_area, 5, false, ownerId);
    q.ReleaseOrphanedFreeze(&m_area);
    EXPECT_EQ(q.m_bFreezeActive, 1);  // the owner is still there
    owner.reset();                    // gone without ending its freeze
    q.ReleaseOrphanedFreeze(&m_area);
    EXPECT_EQ(q.m_bFreezeActive, 0);
    EXPECT_EQ(m_walker.creature.m_dwFlags, 0x10u);
    EXPECT_EQ(m_walker.creature.GetCurrentAction().m_actionID, 23);
    // And a new freeze is not blocked by an owner that has gone.
    auto second = std::make_unique<RegisteredCreature>(2);
    // Starting a freeze checks for a vanished owner by itself, without ReleaseOrphanedFreeze being
    // called first. While the owner is alive a second start is ignored; here value 6 and owner 99
    // take over.
    q.SetCinematicFreeze(&m_area, 5, false, second->creature.m_id);
    second.reset();
    q.SetCinematicFreeze(&m_area, 6, false, 99);
    EXPECT_EQ(q.m_nFreezeValue, 6);
    EXPECT_EQ(q.m_nFreezeOwner, 99);
}

TEST_F(DuskmantleTest, AttackRollsOfSpecialProjectiles) {
    // Rows by score from 0, as the tables list them.
    std::vector<std::string> strength, dexterity;
    // Rows are added in score order, so row number and score agree. Strength 18 gives +1 to hit
    // and dexterity 16 gives +2 for missiles; the other scores give 0.
    for (int score = 0; score <= 18; ++score) {
        strength.push_back(std::to_string(score) + (score == 18 ? " 1 2" : " 0 0"));
        dexterity.push_back(std::to_string(score) + (score == 16 ? " 0 2 -2" : " 0 0 0"));
    }
    Table("STRMOD", "0", "TOHIT DAMAGE", strength);
    Table("DEXMOD", "0", "REACTION MISSILE AC", dexterity);
    // Group 20 gets one slot, number 3, which is where the amulet is placed below.
    Table("ITMSLOTS", "*", "GROUP SLOT LENGTH ALTINDEX KEY", {"0 20 3 1 3 0"});
    Item("AMULET", Simple(1));
    CDuskmantle& q = Make();
    RegisteredCreature archer(2), target(2), dead(2), guarded(2), corvin(2);
    archer.Stats().m_nStat7 = 15;  // to-hit value
    archer.Stats().m_nStat36 = 18;
    archer.Stats().m_nStats38[2] = 16;
    target.Stats().m_nArmorClass[0] = 5;
    dead.Stats().m_dwStateFlags = 0x800;
    guarded.Stats().m_dwStateFlags = 0x8000;
    corvin.creature.m_scriptName = "CORVIN";
    auto* amulet = new CItemInstance();
    amulet->ConstructFromRecord(CResourceName("AMULET"), 1, 0, 0, 0, 0);
    // The inventory slot takes ownership of the raw pointer, so the test must not delete it.
    corvin.creature.m_inventory[3].reset(amulet);
    // Starting at -1 shows that the call writes the result even when there is no critical hit.
    int32_t critical = -1;
    // A dead target is hit even on a 1. Otherwise a 20 hits despite a bonus of -30, and a 1 misses
    // despite +40. The guarded creature and CORVIN with his amulet are hit by a 20, but it does
    // not count as critical.
    struct SCase {
        int roll;
        CGameSprite* target;
        int16_t bonus;
        int hit;
        int32_t critical;
    } cases[] = {
        {5, &dead.creature, 0, 1, 0},      {1, &dead.creature, 0, 1, 0},
        {20, &target.creature, -30, 1, 1}, {20, &guarded.creature, 0, 1, 0}, {20, &corvin.creature, 0, 1, 0},
        {1, &target.creature, 40, 0, 0},
        {6, &target.creature, 0, 0, 0},    // 6 + 1 + 2 = 9 against 15 - 5 = 10
        {7, &target.creature, 0, 1, 0},
    };
    for (const SCase& c : cases) {
        // Each call uses up random numbers, so the seed is set anew for each case.
        SeedForRoll(c.roll);
        EXPECT_EQ(q.ResolveAttackRoll(&archer.creature, c.target, critical, c.bonus, -127, false), c.hit) << c.roll;
        EXPECT_EQ(critical, c.critical) << c.roll;
    }
    // A source that is no creature needs the base, or the option's default.
    CGameEntity trap(0x11);
    SeedForRoll(8);
    EXPECT_EQ(q.ResolveAttackRoll(&trap, &target.creature, critical, 0, 3, false), 1);  // 8 >= 3 - 5
    // The base -127 stands for none given, so the default applies: 13 - 2 = 11, less armour class
    // 5, leaves 6. A 5 misses and a 6 hits.
    m_game.m_nToHitOption = 50;  // default base 13 - 2
    SeedForRoll(5);
    EXPECT_EQ(q.ResolveAttackRoll(&trap, &target.creature, critical, 0, -127, false), 0);
    SeedForRoll(6);
    EXPECT_EQ(q.ResolveAttackRoll(&trap, &target.creature, critical, 0, -127, false), 1);

    // The record names both sides by id, and they are looked up when the hit is rolled. An id that
    // no longer resolves gives a miss, even straight after the same record has hit.
    CDuskmantle::SProjectileHit record{archer.creature.m_id, target.creature.m_id, 0, false};
    SeedForRoll(20);
    EXPECT_EQ(q.RollProjectileHit(record, critical), 1);
    record.m_nTargetId = 0x12340000;  // stale
    EXPECT_EQ(q.RollProjectileHit(record, critical), 0);
    EXPECT_EQ(q.RollProjectileHitDefault(record, critical), 0);
}

TEST_F(DuskmantleTest, HitTriggersSoundsAndTargetConditions) {
    CIniReader armour;
    armour.ParseText("[1]\narmor=2\n[2]\narmor=11\n");
    m_game.m_pArmorIni = &armour;
    CDuskmantle& q = Make();
    RegisteredCreature source(2), target(2);
    target.creature.m_pendingTriggers.clear();  // its own creation event
    q.SendHitTriggers(source.creature.m_id, target.creature.m_id);
    // One hit queues two triggers in this order, 32 before 2, and the first names the source. A
    // fatal check guards the indexing that follows.
    ASSERT_EQ(target.creature.m_pendingTriggers.size(), 2u);
    EXPECT_EQ(target.creature.m_pendingTriggers[0]->m_triggerID, 32);
    EXPECT_EQ(target.creature.m_pendingTriggers[1]->m_triggerID, 2);
    EXPECT_EQ(target.creature.m_pendingTriggers[0]->m_specifier.m_instanceID, source.creature.m_id);
    // Two ways to send nothing: the game's switch, and a source id that resolves to no object. The
    // count stays at 2 after both calls.
    m_game.m_bNoHitTriggers = true;
    q.SendHitTriggers(source.creature.m_id, target.creature.m_id);
    m_game.m_bNoHitTriggers = false;
    q.SendHitTriggers(0x12340000, target.creature.m_id);
    EXPECT_EQ(target.creature.m_pendingTriggers.size(), 2u);

    // The animation leads to a section of the armour file and the damage bits choose the number in
    // the name. 0x200000 has no sound, nor has armour value 11, nor has 0xF003, which has no
    // section.
    struct SCase {
        uint16_t animation;
        uint32_t damage;
        const char* sound;
    } sounds[] = {{0xF001, 0x100000, "HIT_02C"}, {0xF001, 0, "HIT_03C"},       {0xF001, 0x800000, "HIT_04C"},
                  {0xF001, 0x1000000, "HIT_01C"}, {0xF001, 0x200000, nullptr}, {0xF002, 0, nullptr},
                  {0xF003, 0, nullptr}};
    for (const SCase& c : sounds) {
        target.creature.SetStoredAnimationId(c.animation);
        CResourceName sound;
        EXPECT_EQ(q.GetArmorHitSound(c.damage, target.creature, sound), c.sound != nullptr) << c.damage;
        if (c.sound) EXPECT_STREQ(sound.GetText().c_str(), c.sound);
    }

    target.creature.m_objectSpecifier.m_EA = 255;
    target.creature.m_objectSpecifier.m_general = 1;
    target.creature.m_objectSpecifier.m_class = 9;
    target.creature.SetKit(0x00010004);
    // Kind 2 compares m_EA, 3 m_general, 5 the class and 9 the kit. For classes, 205 is a group
    // that takes in class 9 and 202 is one that does not. A kit is compared in full, so 4 does not
    // match 0x00010004. Kind 1 is not handled and gives false.
    struct SKind {
        int kind;
        int32_t value;
        bool result;
    } kinds[] = {{2, 255, true}, {2, 2, false}, {3, 1, true}, {4, 1, true}, {5, 205, true}, {5, 202, false},
                 {5, 9, true},   {9, 0x00010004, true}, {9, 4, false}, {1, 0, false}};
    for (const SKind& k : kinds)
        EXPECT_EQ(CDuskmantle::MatchesTargetIds(k.kind, &target.creature, k.value), k.result) << k.kind << " " << k.value;
    EXPECT_FALSE(CDuskmantle::MatchesTargetIds(2, nullptr, 255));
    for (int id : {270, 290, 298}) EXPECT_TRUE(CDuskmantle::IsSpecialProjectile(id));
    // The ids do not form one unbroken range: 289 is left out although 270 and 290 both count.
    for (int id : {269, 289, 299, 0}) EXPECT_FALSE(CDuskmantle::IsSpecialProjectile(id));
}

TEST_F(DuskmantleTest, DarknessByAreaTimeAndLight) {
    CDuskmantle& q = Make();
    CGameArea area;
    RegisteredCreature creature(2);
    creature.creature.m_pArea = &area;
    area.m_nAmbientLight = 0x505050;
    // In mode 3 the area needs flag 0x400 and the hour must be dark: times 0 and 99000 are, 27000
    // is not. Blue is the top byte of the light, so 0xC86464 holds 200 and 0xC96464 holds 201.
    // Mode 1 goes by flags 0x002 and 0x020 instead.
    struct SCase {
        int mode;
        uint16_t flags;
        uint32_t time;
        uint32_t light;
        bool dark;
    } cases[] = {
        {3, 0x400, 0, 0x505050, true},     {3, 0x000, 0, 0x505050, false},  // not an area that darkens
        {3, 0x400, 27000, 0x505050, false}, {3, 0x400, 99000, 0x505050, true},
        {3, 0x400, 0, 0xC86464, true},      {3, 0x400, 0, 0xC96464, false},  // blue 200 holds, 201 does not
        {1, 0x002, 0, 0x505050, true},      {1, 0x020, 50000, 0x505050, true},  // outdoors at any hour
        {1, 0x000, 0, 0x505050, false},
    };
    for (const SCase& c : cases) {
        g_nEngineMode = c.mode;
        area.m_wFlags = c.flags;
        area.m_nAmbientLight = c.light;
        m_game.m_nGameTime = c.time;
        EXPECT_EQ(q.IsInDarkness(creature.creature), c.dark) << c.mode << " " << c.flags << " " << c.light;
    }
}

// The projectiles an area holds queued for its main layer, in launch order.
std::vector<CMissile*> LaunchedInto(CGameArea& area) {
    std::vector<CMissile*> missiles;
    // The list holds ids, so each one is looked up. dynamic_cast turns both a failed lookup and an
    // object of another class into null, and such entries are skipped. GetNext moves the position
    // on, which is why the loop has no step of its own.
    for (CPointerList::Position p = area.m_lPendingAdd[0].GetHeadPosition(); p;)
        if (auto* missile = dynamic_cast<CMissile*>(FindObjectById(LayerId(area.m_lPendingAdd[0].GetNext(p)))))
            missiles.push_back(missile);
    return missiles;
}

TEST_F(DuskmantleTest, OverrideMissilesReplaceTheCastersShot) {
    CDuskmantle& q = Make();
    CGameArea area;
    RegisteredCreature caster(1), target(2), stranger(1);
    caster.creature.m_pArea = &area;
    caster.creature.m_pos = CPosition{100, 100};
    target.creature.m_pArea = &area;
    target.creature.m_pos = CPosition{300, 120};
    target.creature.m_animation.m_pAnimation = std::make_unique<PlainAnimation>();
    m_game.m_party = {caster.creature.m_id};
    // The pending spell id chooses the projectile and the counter holds the shots left. A launch
    // takes the counter from 2 to 1, sets sequence 2 and clears the casting field.
    caster.creature.m_nPendingSpellId = 2207;
    caster.creature.m_nMissileCounter = 2;
    caster.creature.m_nCastingField = 5;
    EXPECT_TRUE(q.CreateOverrideMissile(target.creature, caster.creature.m_id));
    std::vector<CMissile*> launched = LaunchedInto(area);
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_NE(dynamic_cast<CMissileIceKnife*>(launched[0]), nullptr);
    EXPECT_EQ(launched[0]->m_nTargetId, target.creature.m_id);
    EXPECT_EQ(launched[0]->m_nSourceId, caster.creature.m_id);
    EXPECT_EQ(launched[0]->m_pos.x, 100);  // from the caster's position
    EXPECT_EQ(launched[0]->m_nTargetX, 300);
    EXPECT_EQ(caster.creature.m_nMissileCounter, 1);
    EXPECT_EQ(caster.creature.m_sequence, 2);
    EXPECT_EQ(caster.creature.m_nCastingField, 0);
    // A nonzero state makes the change visible: firing the last shot puts the game state back to
    // 0.
    m_game.m_nGameState = 7;
    caster.creature.m_nPendingSpellId = 2410;
    EXPECT_TRUE(q.CreateOverrideMissile(target.creature, caster.creature.m_id));
    launched = LaunchedInto(area);
    // The area is not updated between the calls, so the first missile is still queued and the new
    // one is at index 1.
    ASSERT_EQ(launched.size(), 2u);
    EXPECT_NE(dynamic_cast<CMissileVisualShot*>(launched[1]), nullptr);
    EXPECT_EQ(m_game.m_nGameState, 0);  // the last missile
    EXPECT_FALSE(q.CreateOverrideMissile(target.creature, caster.creature.m_id));  // none left
    // This spell launches nothing. The call succeeds, stores the target's id plus one in the
    // counter, and the queue stays at two missiles.
    caster.creature.m_nPendingSpellId = 2113;
    caster.creature.m_nMissileCounter = 1;
    EXPECT_TRUE(q.CreateOverrideMissile(target.creature, caster.creature.m_id));
    EXPECT_EQ(caster.creature.m_nMissileCounter, target.creature.m_id + 1);
    EXPECT_EQ(LaunchedInto(area).size(), 2u);
    caster.creature.m_nPendingSpellId = 1000;
    EXPECT_FALSE(q.CreateOverrideMissile(target.creature, caster.creature.m_id));
    // The stranger has a valid spell and shots left, so being outside the party is what causes the
    // refusal.
    stranger.creature.m_nPendingSpellId = 2207;
    stranger.creature.m_nMissileCounter = 2;
    EXPECT_FALSE(q.CreateOverrideMissile(target.creature, stranger.creature.m_id));  // not in the party

    // A caster out of any area: the projectile has nowhere to go and is deleted (ASan would see
    // it leak otherwise).
    caster.creature.m_pArea = nullptr;
    caster.creature.m_nPendingSpellId = 2207;
    caster.creature.m_nMissileCounter = 1;
    EXPECT_TRUE(q.CreateOverrideMissile(target.creature, caster.creature.m_id));
    EXPECT_EQ(LaunchedInto(area).size(), 2u);
    // The missiles are collected into a vector before the loop starts, so finishing one cannot
    // disturb the walk even if it changes the area's list.
    for (CMissile* missile : LaunchedInto(area)) missile->Finish();
    caster.creature.m_pArea = target.creature.m_pArea = nullptr;
}

}  // namespace
