// Resolving object specifiers for a scripted object, and the nearest match, in a real area with a
// real party, selection and script-name tables.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "world/area_fixture.h"
#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "game/vel_game.h"
#include "rules/creature_stats.h"
#include "script/object_specifier.h"

namespace {

// Places one scene of party members, allies, enemies, doors and script runners, then checks which
// object a specifier picks out for a given asker. SetUp builds the scene and fills the game's
// party, selection and memory entries from the ids of the placed objects. Resolve runs a copy of a
// pattern and Answer reduces the outcome to an id, kNothing or -1; other tests call GetLeaderId,
// FindNearestMatch and FindNearestMatchOfType directly. The positions, levels, hit points and
// sides in SetUp are the data behind the expected answers, so changing one object can change
// several cases.
constexpr int32_t kNothing = -2;  // the expected answer is the nothing specifier

// Functions are stored innermost first and applied from index 0: {1, 12} starts at the asker and
// then takes that object's nearest opponent. The loop does not check a bound, so the list must fit
// m_functions; the longest one used here has five entries.
CObjectSpecifier Pattern(std::initializer_list<uint8_t> functions, uint8_t ea = 0, const char* name = "") {
    CObjectSpecifier p(ea, 0, 0, 0, 0, 0, 0, -1);
    int i = 0;
    for (uint8_t f : functions) p.m_functions[i++] = f;
    p.m_name = name;
    return p;
}

// Fields left at 0 match anything, so only the specific value, and the id if one is given, narrows
// the search.
CObjectSpecifier SpecificOf(uint8_t value, int32_t id = -1) { return CObjectSpecifier(0, 0, 0, 0, value, 0, 0, id); }

// Two outcomes without an object are kept apart: the nothing specifier gives -2, while a pattern
// that found nobody but did not fail keeps its id of -1.
int32_t Answer(const CObjectSpecifier& resolved) {
    return resolved.EqualsTypeAndId(g_nothingSpecifier) ? kNothing : resolved.m_instanceID;
}

// The party's leader S among allies and enemies:
//   enemies (EA 255) at 50, 150 and 300 pixels, one out of sight range and one behind a wall;
//   a party member, an ally with S's specific value, five doors with and without excluded flags,
//   a container on the back layer, a static animation, and the two script runners.
class ResolveTest : public test::AreaTest {
protected:
    // The order matters: the application and its game must exist before Game() is used, and the
    // objects must be placed before their ids can go into the party, portrait and selection lists.
    void SetUp() override {
        AreaTest::SetUp();
        Build({{6, 14}});
        char name[] = "velmora";
        char* argv[] = {name, nullptr};
        m_app = std::make_unique<CVastelHollin>(1, argv);
        m_app->m_pGame = std::make_unique<CVelGame>();
        CVelGame& game = Game();
        game.m_apAreas[0] = m_area.get();

        // The two members differ in each value that a lowest or highest search compares: level 3
        // against 5, 20 against 8 of 20 hit points, armour class 5 against 2.
        s = &Member(100, 100, 2, 3, 20, 5);
        s->m_objectSpecifier.m_specific = 7;
        p2 = &Member(120, 130, 1, 5, 8, 2);
        ally = &Creature(300, 300, 3);
        ally->m_objectSpecifier.m_specific = 7;
        e1 = &Creature(150, 100, 255);
        e2 = &Creature(250, 100, 255);
        e3 = &Creature(400, 100, 255);
        e4 = &Creature(620, 470, 255);  // out of sight range
        e4->m_objectSpecifier.m_specific = 11;
        // e5 is 150 pixels from s, just as far as e2, so it is the wall and not the distance that
        // keeps it out of the searches from s.
        e5 = &Creature(100, 250, 255);  // behind the wall at cell (6, 14)
        e5->m_objectSpecifier.m_specific = 12;
        // The three doors closest to s, at 10, 12 and 14 pixels, each carry a flag that function
        // 76 rejects. The first one accepted is therefore trapped at 30 pixels, then plain at 100.
        Door(110, 100, CGameDoor::kFlagOpen);
        Door(112, 100, CGameDoor::kFlagLocked);
        Door(114, 100, CGameDoor::kFlagSecret);
        trapped = &Door(130, 100, 0x04);
        plain = &Door(200, 100, 0);
        // Doors and the statue take no side, so that the side searches pass them by.
        for (const std::unique_ptr<CGameEntity>& object : m_objects)
            if (object->GetObjectType() == CGameEntity::kTypeDoor) object->m_objectSpecifier.m_EA = 128;
        chest = &Scripted(0x11, 105, 105, 1);
        chest->m_objectSpecifier = CObjectSpecifier(0, 4, 0, 0, 9, 0, 0, chest->m_id);
        statue = &Place(std::make_unique<CGameEntity>(0x30), 102, 102, 0);
        statue->m_objectSpecifier.m_specific = 8;
        statue->m_objectSpecifier.m_EA = 128;
        areaRunner = &Scripted(CGameEntity::kTypeAreaScriptRunner, 0, 0, 1);
        // The fixture owns this runner and enters it in the id table by hand, because it is not
        // placed in an area. Without that entry it could not resolve even to itself.
        gameRunner = std::make_unique<CGameScriptedObject>(CGameEntity::kTypeGameScriptRunner);
        int32_t runnerId = -1;
        GetObjectIdTable().Add(runnerId, gameRunner.get());

        // Party slot 1 stays empty. Function 22 reads exactly that slot and gets nothing, while 71
        // counts occupied slots only and reaches p2. The portrait list has no such gap, so 87
        // finds p2 at index 1.
        game.m_aPartyIds[0] = s->m_id;
        game.m_aPartyIds[2] = p2->m_id;
        game.m_aPortraitIds[0] = s->m_id;
        game.m_aPortraitIds[1] = p2->m_id;
        game.m_nCharacterCount = 2;
        game.m_selectedGroup.m_lstMembers.AddTail(LayerEntry(p2->m_id));
        game.m_nScriptFlagB = 2;
        // Function 10 reads this entry, which is why the last attacker is e2 although e1 stands
        // nearer.
        s->m_rememberedObjects[0] = e2->m_objectSpecifier;
    }
    void TearDown() override {
        // The game deletes whatever is still in the id table when it goes.
        GetObjectIdTable().Remove(gameRunner->m_id);
        RemoveObjects();
        // The game only borrowed the area, which belongs to the base fixture, so the pointer is
        // dropped before the game is destroyed.
        Game().m_apAreas[0] = nullptr;
        m_app.reset();
        AreaTest::TearDown();
    }

    CVelGame& Game() { return *m_app->GetGame(); }

    // A male party creature of a class at a level, with maximum and current hit points and an
    // armour class.
    CGameSprite& Member(int x, int y, uint8_t classId, int level, int hitPoints, int armor) {
        CGameSprite& c = Creature(x, y, 2, classId);
        c.m_objectSpecifier.m_gender = 1;
        CCreatureStats& stats = c.GetActiveStats();
        stats.m_nLevel1 = uint16_t(level);
        stats.m_nMaxHitPoints = 20;
        stats.m_nArmorClass[0] = int16_t(armor);
        // The cast through a byte keeps only the low eight bits, so hit points from 0 to 255 pass
        // unchanged.
        c.m_storedStats.m_nHitPoints = int16_t(uint8_t(hitPoints));
        return c;
    }

    // Taken by value because CObjectSpecifier::Resolve overwrites the pattern in place. Without an
    // asker it resolves for s.
    int32_t Resolve(CObjectSpecifier pattern, CGameScriptedObject* who = nullptr) {
        pattern.Resolve(who ? *who : *s);
        return Answer(pattern);
    }

    std::unique_ptr<CVastelHollin> m_app;
    CGameSprite *s = nullptr, *p2 = nullptr, *ally = nullptr, *e1 = nullptr, *e2 = nullptr, *e3 = nullptr,
                *e4 = nullptr, *e5 = nullptr;
    CGameDoor *trapped = nullptr, *plain = nullptr;
    CGameScriptedObject *chest = nullptr, *areaRunner = nullptr;
    CGameEntity* statue = nullptr;
    std::unique_ptr<CGameScriptedObject> gameRunner;
};

TEST_F(ResolveTest, EveryFunctionFamilyResolvesForTheObjectThatAsks) {
    struct Case {
        const char* what;
        CObjectSpecifier pattern;
        int32_t expected;
    };
    // A chain hands each found object to the next function. For {1, 12, 12} that is s, then e1 at
    // 50 pixels, then p2, which at about 42 pixels is closer to e1 than s is. Two more steps of 12
    // go to e1 and back to p2, hence the same answer for five functions. Running out of matches
    // differs by family: 31 and 78 fall back to the nearest, while 72 and 88 give nothing.
    const Case cases[] = {
        {"myself", Pattern({1}), s->m_id},
        {"party slot 1", Pattern({2}), s->m_id},
        {"party slot 1 again", Pattern({21}), s->m_id},
        {"an empty party slot", Pattern({22}), kNothing},
        {"party slot 3", Pattern({23}), p2->m_id},
        {"lowest level", Pattern({4}), s->m_id},
        {"highest level", Pattern({5}), p2->m_id},
        {"most damaged", Pattern({6}), p2->m_id},
        {"least damaged", Pattern({7}), s->m_id},
        {"the first male fighter", Pattern({28}), s->m_id},
        {"highest armour class", Pattern({47}), s->m_id},
        {"lowest armour class", Pattern({48}), p2->m_id},
        {"the leader", Pattern({27}), s->m_id},
        {"character list 1", Pattern({86}), s->m_id},
        {"character list 2", Pattern({87}), p2->m_id},
        {"past the character list", Pattern({88}), kNothing},
        {"the first occupied slot", Pattern({70}), s->m_id},
        {"the second, past the empty slot", Pattern({71}), p2->m_id},
        {"a third there is not", Pattern({72}), kNothing},
        {"the last attacker", Pattern({10}), e2->m_id},
        {"a remembered slot never filled", Pattern({13}), kNothing},
        {"the nearest opponent", Pattern({1, 12}), e1->m_id},
        {"the second nearest", Pattern({1, 29}), e2->m_id},
        {"the third nearest", Pattern({1, 30}), e3->m_id},
        {"a fourth in sight there is not: the nearest", Pattern({1, 31}), e1->m_id},
        {"the nearest opponent once more", Pattern({1, 95}), e1->m_id},
        {"and the second", Pattern({1, 96}), e2->m_id},
        {"the second nearest of the pattern's own type", Pattern({38}, 255), e2->m_id},
        {"the third", Pattern({39}, 255), e3->m_id},
        {"the nearest enemy of a PC", Pattern({50}), e1->m_id},
        {"the second", Pattern({51}), e2->m_id},
        {"the nearest of my specific value", Pattern({60}), ally->m_id},
        {"the farthest opponent in sight", Pattern({1, 105}), e3->m_id},
        {"the second farthest", Pattern({1, 106}), e2->m_id},
        {"the nearest door that is shut, unlocked and known", Pattern({76}), trapped->m_id},
        {"the second", Pattern({77}), plain->m_id},
        {"past the doors there are: the nearest in range", Pattern({78}), trapped->m_id},
        {"the first selected", Pattern({92}), p2->m_id},
        {"the familiar's master", Pattern({93}), p2->m_id},
        {"myself as I describe myself", Pattern({3}), s->m_id},
        {"the same for any function from 115", Pattern({200}), s->m_id},
        {"a five-function chain", Pattern({1, 12, 12, 12, 12}), p2->m_id},
        {"resolves like the shorter one", Pattern({1, 12, 12}), p2->m_id},
    };
    for (const Case& c : cases) EXPECT_EQ(Resolve(c.pattern), c.expected) << c.what;

    EXPECT_EQ(Resolve(Pattern({76}), chest), -1) << "no door seen from the back layer: no object, but no failure";

    // Resolving replaces the pattern with the types of the object found and clears the functions,
    // so {1, 12} begins with 0 afterwards.
    CObjectSpecifier nearest = Pattern({1, 12});
    nearest.Resolve(*s);
    EXPECT_TRUE(nearest.EqualsTypes(e1->m_objectSpecifier)) << "the object's own specifier";
    EXPECT_EQ(nearest.m_functions[0], 0);
}

// An id already set ends the matter; otherwise a name is looked up, and the functions come last. A
// name in neither table gives nothing even where function 1 would have succeeded, but a table
// entry of -1 lets the functions run.
TEST_F(ResolveTest, NamesIdsAndSelectionDecideBeforeTheFunctions) {
    m_area->m_cObjectNames.SetInt("WARDEN", ally->m_id);
    m_area->m_cObjectNames.SetInt("GHOST", -1);
    Game().m_namedCreatures->SetInt("HERALD", e3->m_id);
    // s remembers e2 in the same slot, so the answer e3 for function 10 proves that the look-up
    // began at the named ally.
    ally->m_rememberedObjects[0] = e3->m_objectSpecifier;

    CObjectSpecifier warden = Pattern({}, 0, "warden");
    warden.Resolve(*s);
    EXPECT_EQ(warden.m_instanceID, ally->m_id);
    EXPECT_STREQ(warden.m_name, "WARDEN");
    EXPECT_EQ(warden.m_EA, 3);
    EXPECT_EQ(Resolve(Pattern({}, 0, "Herald")), e3->m_id) << "from the game's table";
    EXPECT_EQ(Resolve(Pattern({1}, 0, "Nobody")), kNothing);
    EXPECT_EQ(Resolve(Pattern({1}, 0, "ghost")), s->m_id) << "a negative id: as if unnamed";
    EXPECT_EQ(Resolve(Pattern({10}, 0, "WARDEN")), e3->m_id) << "the named object is the current one";

    CObjectSpecifier set = Pattern({1, 12});
    set.m_instanceID = e3->m_id;
    set.Resolve(*s);
    EXPECT_EQ(set.m_instanceID, e3->m_id) << "an id already set stays";
    EXPECT_EQ(set.m_functions[1], 12);

    Game().m_selectedGroup.m_lstMembers.RemoveAll();
    EXPECT_EQ(Resolve(Pattern({92})), kNothing);
    EXPECT_EQ(Resolve(Pattern({93})), kNothing);

    // This object is never added to the id table, so not even function 1 can give an id for it.
    CGameScriptedObject unregistered(0x01);
    EXPECT_EQ(Resolve(Pattern({1}), &unregistered), kNothing);
}

// In engine mode 2 a stored leader who is dead gets replaced: s is dead and the second slot is
// empty, so p2 in the third slot takes over and its id is stored. p2 then remains leader after s
// lives again, since a living stored leader is kept.
TEST_F(ResolveTest, TheLeaderIsPartySlotOneOrInEngineModeTwoTheFirstLivingMember) {
    CVelGame& game = Game();
    s->GetActiveStats().m_dwStateFlags = CGameSprite::kStateDead;
    EXPECT_EQ(game.GetLeaderId(), s->m_id) << "engine mode 3: whoever stands in slot 1";
    // The mode is a global that outlives the fixture, so it is saved here and put back at the end;
    // later tests would otherwise run in mode 2.
    const int oldMode = g_nEngineMode;
    g_nEngineMode = 2;
    game.m_nStoredLeaderId = s->m_id;
    EXPECT_EQ(game.GetLeaderId(), p2->m_id) << "the remembered leader is dead";
    EXPECT_EQ(game.m_nStoredLeaderId, p2->m_id);
    s->GetActiveStats().m_dwStateFlags = 0;
    EXPECT_EQ(game.GetLeaderId(), p2->m_id) << "the remembered leader lives";
    g_nEngineMode = oldMode;
}

TEST_F(ResolveTest, TheGameRunnerHasNoAreaButTheVisibleOnesNames) {
    m_area->m_cObjectNames.SetInt("WARDEN", ally->m_id);
    CGameScriptedObject& runner = *gameRunner;
    EXPECT_EQ(Resolve(Pattern({}, 0, "Warden"), &runner), ally->m_id);
    EXPECT_EQ(Resolve(Pattern({1}), &runner), runner.m_id);
    EXPECT_EQ(Resolve(Pattern({2}), &runner), s->m_id) << "party look-ups need no area";
    // These three patterns search the asker's surroundings, and the runner has no area to search.
    EXPECT_EQ(Resolve(Pattern({1, 12}), &runner), kNothing);
    EXPECT_EQ(Resolve(Pattern({38}, 255), &runner), kNothing);
    EXPECT_EQ(Resolve(Pattern({76}), &runner), kNothing);
    Game().m_apAreas[0] = nullptr;
    EXPECT_EQ(Resolve(Pattern({}, 0, "Warden"), &runner), kNothing) << "no visible area";
}

// The first flag adds the back layer to the search, the second lifts the limits of range and
// sight. The area runner needs neither flag to reach e4 and e5.
TEST_F(ResolveTest, TheNearestMatchKeepsToRangeSightAndType) {
    EXPECT_EQ(SpecificOf(11).FindNearestMatch(*s, false, false), nullptr) << "out of range";
    EXPECT_EQ(SpecificOf(11).FindNearestMatch(*s, false, true), e4);
    EXPECT_EQ(SpecificOf(12).FindNearestMatch(*s, false, false), nullptr) << "out of sight";
    EXPECT_EQ(SpecificOf(12).FindNearestMatch(*s, false, true), e5);
    EXPECT_EQ(SpecificOf(11).FindNearestMatch(*areaRunner, false, false), e4) << "the area runner sees the whole area";
    EXPECT_EQ(SpecificOf(12).FindNearestMatch(*areaRunner, false, false), e5);
    EXPECT_EQ(SpecificOf(9).FindNearestMatch(*s, false, false), nullptr);
    EXPECT_EQ(SpecificOf(9).FindNearestMatch(*s, true, false), chest) << "the back layer after the main one";
    EXPECT_EQ(CObjectSpecifier(0, 3, 0, 0, 0, 0, 0, e1->m_id).FindNearestMatch(*s, false, false), nullptr)
        << "the general value must agree";
    // With an id given, the remaining fields still have to agree, but 0 agrees with anything; the
    // general value 3 just above was enough to reject the same creature.
    EXPECT_EQ(CObjectSpecifier(0, 0, 0, 0, 0, 0, 0, e1->m_id).FindNearestMatch(*s, false, false), e1);
    EXPECT_EQ(CObjectSpecifier(0, 4, 0, 0, 0, 0, 0, chest->m_id).FindNearestMatch(*gameRunner, false, false), chest)
        << "a known id needs no area";
    EXPECT_EQ(SpecificOf(9).FindNearestMatch(*gameRunner, true, false), nullptr);
    EXPECT_EQ(g_nothingSpecifier.FindNearestMatch(*s, true, true), nullptr);

    // Type 0 sets no limit, 1 takes scripted objects such as the creature ally but not the plain
    // CGameEntity statue, and a value such as 0x30 asks for that object type.
    EXPECT_EQ(SpecificOf(8).FindNearestMatchOfType(*s, 0, false), statue);
    EXPECT_EQ(SpecificOf(8).FindNearestMatchOfType(*s, 1, false), nullptr) << "not a scripted object";
    EXPECT_EQ(SpecificOf(8).FindNearestMatchOfType(*s, 0x30, false), statue);
    // s has the specific value 7 as well, yet ally is returned: the search passes over the asker
    // itself.
    EXPECT_EQ(SpecificOf(7).FindNearestMatchOfType(*s, 1, false), ally);
    EXPECT_EQ(SpecificOf(7).FindNearestMatchOfType(*s, CGameEntity::kTypeCreature, false), ally);
    EXPECT_EQ(SpecificOf(7).FindNearestMatchOfType(*s, CGameEntity::kTypeDoor, false), nullptr);
}

}  // namespace
