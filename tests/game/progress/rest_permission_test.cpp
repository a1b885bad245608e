// Whether the party may rest: the members together in one area, and what the creatures of that
// area say about it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "animation/animation_types.h"
#include "core/app/engine_mode.h"
#include "creature/casting/creature_spells.h"
#include "effects/active_effect.h"
#include "game/game_fixture.h"
#include "game/object_id_table.h"
#include "rules/creature_stats.h"
#include "screens/world/screen_world.h"
#include "world/area/game_area.h"
#include "world/objects/game_floating_text.h"
#include "effects/effect_block.h"
#include "writers/item_writer.h"
#include "messages/creature/message_creature_state.h"
#include "messages/message_router.h"
#include "messages/world/message_script_state.h"
#include "script/compiled_script.h"
#include "script/script_compiler.h"
#include "messages/creature/message_action_queue.h"
#include "messages/creature/message_add_effect.h"
#include "messages/world/message_add_trigger.h"
#include "resources/names/variable_hash.h"
#include "screens/front_end/screen_chapter.h"
#include "screens/front_end/vastel_projector.h"

namespace test {
namespace {

// Sets up a small game with one loaded area, puts party members, creatures, effects and familiars
// into it, and checks what the game answers when asked to rest, open a store or save. The table
// tests build a new game for a row, let the row's arrange function change it, update the area's
// object lists and then compare the answer and its reason code. The later tests run the rest
// itself and read its results from the message router's queue, the world clock, the gold and the
// active screen. That queue is shared state, so the tests empty it before the step whose messages
// they count.
constexpr int32_t kMayRest = 0xF0039F;
// This code is the general refusal: the tables expect it for a forbid-rest effect without a text
// of its own, for a creature in a state no save keeps and for a party all dead.
constexpr int32_t kRefused = 0xF00372;
constexpr int32_t kEnemiesNear = 0xF00375;
constexpr int32_t kMemberDisabled = 0xF00376;
constexpr int32_t kApart = 0xF00377;

// The using lines make these members public here, because the arrange functions of the tables
// reach them through a RestPermissionTest reference and not through this.
class RestPermissionTest : public GameTest {
public:
    using GameTest::m_app;
    using GameTest::Game;
    using GameTest::NewCreature;
    // The engine mode is set after the base SetUp and before Start, so the game starts in mode 3;
    // a test that wants another mode changes it afterwards. The areas have to be installed before
    // LoadArea can find RESTAR. RESTBR is installed but not loaded, which leaves a second area for
    // the familiar that stands elsewhere.
    void SetUp() override {
        GameTest::SetUp();
        g_nEngineMode = 3;
        InstallAreas({"RESTAR", "RESTBR"});
        InstallSampleIdentifierLists();
        Start();
        m_app->SelectEngine(m_app->GetEngineWorld());
        m_area = Game().LoadArea(CResourceName("RESTAR"), 0);
        ASSERT_NE(m_area, nullptr);
        m_area->m_nCharactersPresent = 1;
    }
    // Makes a creature with 10 of 10 hit points and places it in m_area. The allegiance goes
    // straight into m_EA: the tests use 2 for members, 4 for a friend, 128 for neutral and 255 for
    // an enemy. The placement is only queued, so a test has to call UpdateObjectLists before the
    // area's lists hold the creature.
    CGameSprite* Creature(CPosition at, uint8_t allegiance) {
        CGameSprite* c = NewCreature();
        c->m_animation.m_pAnimation = std::make_unique<PlainAnimation>();
        c->m_objectSpecifier.m_EA = allegiance;
        c->SetStoredMaxHitPoints(10);
        // Hit points above 0 matter for the enemy cases, since an enemy with 0 hit points does not
        // stop a rest.
        c->SetStoredHitPoints(10);
        // Following nobody, as a creature read from its data starts.
        c->GetActiveStats().SetStat(138, -1);
        EXPECT_TRUE(c->AddToArea(m_area, at, 0, 0));
        return c;
    }
    // Makes a creature of allegiance 2 and gives it the next free party place. The count is read
    // before it goes up, so the first call fills place 0 and the second place 1. Both id arrays
    // get the same id, which keeps party order and portrait order alike; the order of the calls is
    // therefore the party order.
    CGameSprite* Member(CPosition at) {
        CGameSprite* c = Creature(at, 2);
        const int place = Game().m_nCharacterCount++;
        Game().m_aPartyIds[place] = Game().m_aPortraitIds[place] = c->m_id;
        return c;
    }
    // An effect of opcode 338 on the member: its text and what it forbids (0 rest, 1 saving, 2 both).
    static void Forbid(CGameSprite& member, int32_t text, int32_t what, bool equipped) {
        // The effect is put on the list by raw pointer and is not deleted here; the list chosen
        // below holds it from then on.
        auto* effect = new CActiveEffect();
        effect->m_body.m_nOpcode = 338;
        // A text of -1 stands for no text of its own, and the refusal then carries the general
        // code kRefused.
        effect->m_body.m_nParam1 = text;
        effect->m_body.m_nParam2 = what;
        (equipped ? member.m_equippedEffects : member.m_timedEffects).AddTail(effect);
    }
    CGameArea* m_area = nullptr;
};

// One row is one situation with the reason CanRest must give. The rows start from a single member
// at (300, 300), and a row's arrange function adds only what it is about, so a changed reason
// points to that one addition.
TEST_F(RestPermissionTest, TheCreaturesOfThePartysAreaAndTheMembersDistanceDecide) {
    using Arrange = std::function<void(RestPermissionTest&, CGameSprite& member)>;
    // This point lies 900 pixels east of the member, further than the distance at which a second
    // member counts as apart. An enemy here still forbids the rest, so closeness plays no part for
    // enemies.
    const CPosition far{1200, 300};
    struct Case {
        const char* what;
        Arrange arrange;
        int32_t reason;
    } cases[] = {
        {"the party alone", [](RestPermissionTest&, CGameSprite&) {}, kMayRest},
        {"a neutral creature standing by", [&](RestPermissionTest& t, CGameSprite&) { t.Creature(far, 128); }, kMayRest},
        {"a living enemy at the other end of the area",
         [&](RestPermissionTest& t, CGameSprite&) { t.Creature(far, 255); }, kEnemiesNear},
        {"a dead enemy",
         [&](RestPermissionTest& t, CGameSprite&) {
             // Only the dead flag of the active stats is set and the 10 hit points stay, so this
             // row shows that the flag alone is enough. The next row does the reverse, with 0 hit
             // points and no flag.
             t.Creature(far, 255)->GetActiveStats().m_dwStateFlags |= CGameSprite::kStateDead;
         },
         kMayRest},
        {"an enemy without hit points", [&](RestPermissionTest& t, CGameSprite&) { t.Creature(far, 255)->SetStoredHitPoints(0); },
         kMayRest},
        {"an enemy off its schedule",
         [&](RestPermissionTest& t, CGameSprite&) { t.Creature(far, 255)->m_bActiveBySchedule = 0; }, kMayRest},
        {"an enemy deactivated", [&](RestPermissionTest& t, CGameSprite&) { t.Creature(far, 255)->m_bActive = 0; },
         kMayRest},
        {"a neutral creature held in a state no save keeps",
         [&](RestPermissionTest& t, CGameSprite&) { t.Creature(far, 128)->m_nReportedActionId = 265; }, kRefused},
        {"a neutral creature following one outside the party",
         [&](RestPermissionTest& t, CGameSprite&) {
             // The stranger itself follows nobody, as stat 138 is -1 from Creature. The second
             // creature holds the stranger's id in that stat, and as the stranger is not in the
             // party, the second one causes the refusal.
             CGameSprite* stranger = t.Creature(far, 128);
             t.Creature(far, 128)->GetActiveStats().SetStat(138, stranger->m_id);
         },
         kRefused},
        {"a text floating over the area, which no save keeps",
         [&](RestPermissionTest& t, CGameSprite&) {
             // The assertion returns from this lambda only; the loop below would still go on to
             // ask CanRest.
             ASSERT_NE(CGameFloatingText::Create(t.m_area, far, 0, 100, 0, "Hush", true, -1, 0, 0xFFFFFF), nullptr);
         },
         kMayRest},
        {"a member's forbid-rest effect with its own text",
         [](RestPermissionTest& t, CGameSprite& m) { t.Forbid(m, 1234, 0, false); }, 1234},
        {"an equipped one forbidding both, without a text",
         [](RestPermissionTest& t, CGameSprite& m) { t.Forbid(m, -1, 2, true); }, kRefused},
        {"a forbid-saving effect, which lets the party rest",
         [](RestPermissionTest& t, CGameSprite& m) { t.Forbid(m, 1234, 1, false); }, kMayRest},
        {"a forbid-rest effect over a party apart",
         [](RestPermissionTest& t, CGameSprite& m) {
             // Two grounds apply at once here: the second member is 600 pixels away, which alone
             // gives kApart, and the first carries the effect. The expected 1234 fixes the order,
             // the effect's text ahead of the distance.
             t.Member(CPosition{900, 300});
             t.Forbid(m, 1234, 0, false);
         },
         1234},
        {"a member stunned", [](RestPermissionTest&, CGameSprite& m) { m.GetActiveStats().m_dwStateFlags |= 0x4; },
         kMemberDisabled},
        {"a member panicking with no enemy in sight",
         [](RestPermissionTest&, CGameSprite& m) { m.GetActiveStats().m_dwStateFlags |= 0x2; }, kMayRest},
        {"a second member 500 pixels east", [](RestPermissionTest& t, CGameSprite&) { t.Member(CPosition{800, 300}); },
         kMayRest},
        {"a second member 600 pixels east", [](RestPermissionTest& t, CGameSprite&) { t.Member(CPosition{900, 300}); },
         kApart},
        {"a second member 400 pixels south, which counts as 533",
         [](RestPermissionTest& t, CGameSprite&) { t.Member(CPosition{300, 700}); }, kApart},
    };
    // The two distance directions are weighed differently. East, 500 pixels are allowed and 600
    // are not; south, 400 pixels count as 400 * 4 / 3 = 533 and are already too far. The limit
    // these rows pin down therefore lies between 500 and 533.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The framework has already run SetUp once, so that game is taken down first. After the
        // last row its own TearDown matches the last SetUp, and creatures, effects and party
        // places do not carry over from one row to the next.
        TearDown();
        SetUp();
        CGameSprite* member = Member(CPosition{300, 300});
        c.arrange(*this, *member);
        // No row expects 7, so a reason that CanRest failed to write would show up in the
        // comparison below, also where resting is allowed and kMayRest must be written.
        int32_t reason = 7;
        // The placements join the area's lists with its next update.
        m_area->UpdateObjectLists();
        EXPECT_EQ(Game().CanRest(reason, false), c.reason == kMayRest);
        EXPECT_EQ(reason, c.reason);
    }
}

// The familiars count for resting and for the store, distance aside; a party all dead is refused
// before the save rules are asked; a forbid-rest effect stops resting and leaves saving alone.
TEST_F(RestPermissionTest, FamiliarsTheDeadAndAForbidRestEffectDecideRestAndStore) {
    // The store has reason codes of its own for the same two obstacles, a party apart and enemies
    // near. Where the store may be opened the expected reason is -1.
    constexpr int32_t kStoreApart = 0xF0036B, kStoreEnemies = 0xF0036A;
    using Arrange = std::function<void(RestPermissionTest&, CGameSprite& member)>;
    // Builds an arrange function that puts a familiar into the named area. It captures by value,
    // because the returned function runs long after these parameters are gone. RESTAR is already
    // loaded by SetUp and is found by name, while RESTBR is loaded at its first use.
    const auto familiarAt = [](const char* area, CPosition at) {
        return [=](RestPermissionTest& t, CGameSprite&) {
            CGameArea* where = t.Game().GetAreaByResRef(CTextString(area));
            if (where == nullptr) where = t.Game().LoadArea(CResourceName(area), 1);
            ASSERT_NE(where, nullptr);
            // The familiar is built here and not with Creature, which places into m_area only. It
            // also takes no party place: AddFamiliar is the one thing that ties it to the party.
            CGameSprite* familiar = t.NewCreature();
            familiar->m_animation.m_pAnimation = std::make_unique<PlainAnimation>();
            familiar->m_objectSpecifier.m_EA = 2;
            familiar->SetStoredMaxHitPoints(10);
            familiar->SetStoredHitPoints(10);
            familiar->GetActiveStats().SetStat(138, -1);
            ASSERT_TRUE(familiar->AddToArea(where, at, 0, 0));
            t.Game().AddFamiliar(familiar->m_id);
        };
    };
    // The rows hold three answers to one situation, since the three questions share only part of
    // their rules. A familiar in another area stops the rest and the store but not the save, and a
    // forbid-saving effect stops the save alone.
    struct Case {
        const char* what;
        Arrange arrange;
        int32_t rest, store;
        bool save;
    } cases[] = {
        {"a familiar in another area", familiarAt("RESTBR", {300, 300}), kApart, kStoreApart, true},
        {"a familiar at the far end of the party's area", familiarAt("RESTAR", {1900, 1400}), kMayRest, -1, true},
        {"a familiar of an id that no longer resolves",
         [](RestPermissionTest& t, CGameSprite&) { t.Game().AddFamiliar(123456); }, kApart, kStoreApart, true},
        {"a party all dead beside an enemy: the save rules are not asked",
         [](RestPermissionTest& t, CGameSprite& m) {
             // The enemy stands 100 pixels from the member. In the row of the living party it
             // gives kEnemiesNear, whereas the dead party gets kRefused, which shows that the
             // party's death is looked at first. The store still answers with its enemies code.
             t.Creature({400, 300}, 255);
             // The flag goes into the stored and the active stats, so the member is dead whichever
             // of the two is read.
             m.SetStoredStateFlags(m.GetStoredStateFlags() | CGameSprite::kStateDead);
             m.GetActiveStats().m_dwStateFlags |= CGameSprite::kStateDead;
         },
         kRefused, kStoreEnemies, false},
        {"a living party beside an enemy", [](RestPermissionTest& t, CGameSprite&) { t.Creature({400, 300}, 255); },
         kEnemiesNear, kStoreEnemies, false},
        {"a worn forbid-rest effect", [](RestPermissionTest& t, CGameSprite& m) { t.Forbid(m, 2587, 0, true); }, 2587, -1,
         true},
        {"a worn forbid-saving effect", [](RestPermissionTest& t, CGameSprite& m) { t.Forbid(m, 2587, 1, true); }, kMayRest,
         -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        CGameSprite* member = Member(CPosition{300, 300});
        c.arrange(*this, *member);
        // A familiar may have been placed in RESTBR, so the lists of the loaded areas are brought
        // up to date and not only those of m_area. Slots without an area are null and are skipped.
        for (CGameArea* area : Game().m_apAreas)
            if (area != nullptr) area->UpdateObjectLists();
        // Again 7 is a value that no row expects. For the save only the yes or no is compared; its
        // reason is merely printed, in hex, when the check fails.
        int32_t rest = 7, store = 7, save = 7;
        EXPECT_EQ(Game().CanRest(rest, false), c.rest == kMayRest);
        EXPECT_EQ(rest, c.rest);
        EXPECT_EQ(Game().CanOpenStore(store), c.store == -1);
        EXPECT_EQ(store, c.store);
        EXPECT_EQ(Game().CanSaveGame(save, 0, 1, 1), c.save) << std::hex << save;
    }
}

// The party's rest scripts: the first member whose script answers with actions has them queued on
// itself, and the rest is theirs, not the party's.
TEST_F(RestPermissionTest, TheFirstRestScriptThatAnswersTakesTheRestOver) {
    // Compiles a script text and returns it as an owned object. The errors are expected to be
    // empty, with the source shown if they are not. The release takes the script out of the
    // compiler, which is a local and ends with this call.
    const auto compile = [](const char* source) {
        CScriptCompiler compiler;
        compiler.CompileScriptText(source);
        EXPECT_EQ(std::string(compiler.m_errors.c_str()), "") << source;
        return std::unique_ptr<CCompiledScript>(compiler.m_script.release());
    };
    // The order of these calls is the party order, and the result below depends on it, because the
    // first script that answers wins.
    CGameSprite* first = Member({300, 300});
    CGameSprite* second = Member({320, 300});
    CGameSprite* third = Member({340, 300});
    EXPECT_FALSE(Game().RunDreamScripts()) << "nobody holds a rest script";
    // The first script has a condition that fails, so it gives no actions and is passed over. The
    // second and third would both answer, which lets the test tell the first that answers from the
    // last or from all of them.
    first->m_dreamScript = compile("IF\nFalse()\nTHEN\nRESPONSE #100\nEndAction()\nEND\n");
    second->m_dreamScript = compile("IF\nTrue()\nTHEN\nRESPONSE #100\nEndAction()\nEND\n");
    third->m_dreamScript = compile("IF\nTrue()\nTHEN\nRESPONSE #100\nEndAction()\nEND\n");
    CMessageRouter& router = m_app->GetMessageRouter();
    // The queue is emptied so that the count of 1 below covers only what RestParty sends.
    router.DeleteQueuedMessages();
    const uint32_t before = Game().m_worldTimer.m_gameTime;
    // A result of 0 means the scripts took the rest over, and the clock stands still with it. In
    // the last test of this fixture, where nobody holds a script, the same call returns 1.
    EXPECT_EQ(Game().RestParty(255, 1, 0, 0, 0), 0);
    EXPECT_EQ(Game().m_worldTimer.m_gameTime, before) << "no hours passed";
    ASSERT_EQ(router.GetQueuedCount(), 1);
    const auto* queued = dynamic_cast<const CMessageQueueResponse*>(router.GetQueued(0));
    ASSERT_NE(queued, nullptr);
    // Source and target are both the second member: its own script's response is queued on itself,
    // and nothing is queued for the third member although its script would answer too.
    EXPECT_EQ(queued->m_targetId, second->m_id);
    EXPECT_EQ(queued->m_sourceId, second->m_id);
    ASSERT_EQ(queued->m_response.m_actions.size(), 1u);
    EXPECT_EQ(queued->m_response.m_actions[0]->m_actionID, 1);
    router.DeleteQueuedMessages();
    // At an inn the dream also takes every member out of the store: their in-store marks cleared.
    for (CGameSprite* member : {first, second, third}) member->m_bInStore = 1;
    // The third argument is now 1, for an inn. The call above passed 0 and left a single message,
    // so the in-store messages belong to the inn alone.
    EXPECT_EQ(Game().RestParty(255, 1, 1, 0, 0), 0);
    std::vector<int32_t> cleared;
    // The script's response is in the queue as well, so the loop picks out the in-store messages
    // by type and collects their targets in the order sent, which must be the party order.
    for (int i = 0; i < router.GetQueuedCount(); ++i)
        if (const auto* mark = dynamic_cast<const CMessageSetInStore*>(router.GetQueued(i))) {
            EXPECT_EQ(mark->GetSubType(), 0x62);
            EXPECT_EQ(mark->m_nValue, 0);
            cleared.push_back(mark->m_targetId);
        }
    EXPECT_EQ(cleared, (std::vector<int32_t>{first->m_id, second->m_id, third->m_id}));
    // Until the messages are processed the members still carry the mark; this step delivers them
    // and the check after it sees the marks at 0.
    router.ProcessMessages();
    for (CGameSprite* member : {first, second, third}) EXPECT_EQ(member->m_bInStore, 0);
    router.DeleteQueuedMessages();
}

// What a rest sent: per target id the healing effects' amounts and second parameters, the
// actions and the triggers, in order.
struct SRestSent {
    // A line starts with the target id, for example "12 heal 30/4", "12 action 96" or "12 trigger
    // 147". Plain strings let a failed comparison show the whole sequence.
    std::vector<std::string> m_lines;
    // Walks the queue from its head without removing anything. Messages of kinds not named here
    // leave no line, so other traffic of a rest does not disturb the comparison.
    static SRestSent Of(CMessageRouter& router) {
        SRestSent out;
        for (int i = 0; i < router.GetQueuedCount(); ++i) {
            const CEngineMessage* m = router.GetQueued(i);
            const std::string to = std::to_string(m->m_targetId);
            // An add-effect message may hold no effect, so the pointer is tested before its opcode
            // is read; only opcode 17, the healing, is written down.
            if (const auto* e = dynamic_cast<const CMessageAddEffect*>(m); e != nullptr && e->m_effect != nullptr &&
                                                                          e->m_effect->m_body.m_nOpcode == 17)
                out.m_lines.push_back(to + " heal " + std::to_string(e->m_effect->m_body.m_nParam1) + "/" +
                                      std::to_string(e->m_effect->m_body.m_nParam2));
            else if (const auto* a = dynamic_cast<const CMessageInsertAction*>(m))
                out.m_lines.push_back(to + " action " + std::to_string(a->m_action.m_actionID));
            else if (const auto* t = dynamic_cast<const CMessageAddTrigger*>(m))
                out.m_lines.push_back(to + " trigger " + std::to_string(t->m_trigger.m_triggerID));
        }
        return out;
    }
};

// Outside a session the rests are counted by "Heal Party on Rest", the healing still needed and,
// at an inn, the gold for one more; each rest is 36,000 ticks and its healing the heal per rest.
TEST_F(RestPermissionTest, RestsAreCountedByTheHealingOptionTheWoundsAndTheGold) {
    struct SCase {
        const char* m_szName;
        int32_t m_bHealAll;
        int16_t m_nMissing;
        uint8_t m_bInn;
        int32_t m_nPrice;
        int32_t m_nGold;
        int32_t m_nRests;
        int32_t m_nGoldAfter;
    };
    // The heal per rest is 10. With 25 points lost, 10 and 20 are not enough and 30 is, hence 3
    // rests. At 5 gold a rest, 12 gold go to 7 and then to 2, which no longer pays another, hence
    // 2 rests although 100 points are lost. At 50 gold a rest, 20 gold buy the first rest and end
    // at 0, not at -30.
    const SCase cases[] = {
        {"off: one rest however hurt", 0, 25, 0, 0, 0, 1, 0},
        {"on: until healed, in the open", 1, 25, 0, 0, 0, 3, 0},
        {"on, unhurt: one rest", 1, 0, 0, 0, 0, 1, 0},
        {"on at an inn: while the gold pays one more", 1, 100, 1, 5, 12, 2, 2},
        {"at an inn the first rest is given, the gold not below 0", 1, 100, 1, 50, 20, 1, 0},
        {"off at an inn: one rest paid", 0, 100, 1, 5, 100, 1, 95},
    };
    CGameSprite* member = Member({100, 100});
    // The maximum is raised to 200, so that a member can lack 100 points and still be alive; the
    // loop sets its hit points to 200 less the wounds of the row.
    member->GetActiveStats().m_nMaxHitPoints = 200;
    CMessageRouter& router = m_app->GetMessageRouter();
    for (const SCase& c : cases) {
        // All rows share one game, so what a row depends on is set anew: queue, option, gold and
        // hit points. The healing messages are deleted without being processed, so the healing of
        // one row does not reach the next.
        router.DeleteQueuedMessages();
        Game().m_options.m_bRestHealParty = c.m_bHealAll;
        Game().m_nPartyGold = c.m_nGold;
        member->SetStoredHitPoints(int16_t(200 - c.m_nMissing));
        // The clock runs on from row to row, so the time is measured as a difference. One rest of
        // 36,000 ticks is 8 hours of 4,500 ticks.
        const uint32_t before = Game().GetGameTime();
        Game().RestPartyWork(255, 10, c.m_bInn, 0, c.m_nPrice);
        EXPECT_EQ(Game().GetGameTime() - before, uint32_t(c.m_nRests) * 36000) << c.m_szName;
        EXPECT_EQ(Game().m_nPartyGold, c.m_nGoldAfter) << c.m_szName;
        const std::string id = std::to_string(member->m_id);
        // The leader in engine mode 3: the second parameter 4.
        const std::vector<std::string> expected{id + " heal " + std::to_string(10 * c.m_nRests) + "/4", id + " action 96",
                                                id + " trigger 147"};
        std::vector<std::string> lines = SRestSent::Of(router).m_lines;
        // Only the first three lines are compared. The minimum keeps resize from adding empty
        // lines when fewer were sent.
        lines.resize(std::min<size_t>(lines.size(), 3));
        EXPECT_EQ(lines, expected) << c.m_szName;
    }
    router.DeleteQueuedMessages();
}

// The rest movie: engine mode 3 plays "TIME" in the open and nothing at an inn; the other modes
// the area's own day or night movie (26,999 is night, 27,000 day), else one by the area type.
TEST_F(RestPermissionTest, TheRestMovieFollowsTheModeTheTimeOfDayAndThePlace) {
    // The first argument tells whether the party is at an inn. In mode 3 an inn gives a name that
    // is not set, so there is no movie to play.
    EXPECT_EQ(Game().ChooseRestMovie(false, true), CResourceName("TIME"));
    EXPECT_FALSE(Game().ChooseRestMovie(true, true).IsSet());
    g_nEngineMode = 1;
    // The area is made the visible one before its own movies are asked for.
    Game().m_nVisibleArea = uint8_t(Game().GetAreaSlotOf(m_area));
    m_area->m_restMovieDay = CResourceName("VMDAYMV");
    m_area->m_restMovieNight = CResourceName("VMNITMV");
    // Sets the time of day, runs a rest with the movie asked for by the fourth argument, and
    // returns the movie the projector was last given. The five full days added show that only the
    // time within the day counts.
    auto restAt = [&](uint32_t timeOfDay) {
        Game().m_worldTimer.m_gameTime = 5 * 108000 + timeOfDay;
        CMessageRouter& router = m_app->GetMessageRouter();
        router.DeleteQueuedMessages();
        // The projector is asked for the movie; one that does not take the screen ends the rest.
        EXPECT_TRUE(Game().RestPartyWork(255, 1, 0, 1, 0));
        router.DeleteQueuedMessages();
        return m_app->GetEngineProjector()->m_lastStarted;
    };
    // The projector has to exist before restAt is called, because restAt reads the last started
    // movie from it.
    m_app->m_pEngineProjector = std::make_unique<CVastelProjector>();
    Member({100, 100});
    // The four times sit on both sides of the two changes: the day movie runs from 27,000 to
    // 94,499. The time at the start of the rest decides, for 94,499 gives the day movie although
    // 36,000 ticks later it is 22,499 of the next day, which is night.
    EXPECT_EQ(restAt(26999), CResourceName("VMNITMV"));
    EXPECT_EQ(restAt(27000), CResourceName("VMDAYMV"));
    EXPECT_EQ(restAt(94499), CResourceName("VMDAYMV"));
    EXPECT_EQ(restAt(94500), CResourceName("VMNITMV"));
    // With both names cleared the area has no movie of its own, and the choice falls to the place:
    // RESTINN at an inn, otherwise by the area type.
    m_area->m_restMovieDay = m_area->m_restMovieNight = CResourceName();
    EXPECT_EQ(Game().ChooseRestMovie(true, true), CResourceName("RESTINN"));
    const uint16_t type = m_area->GetAreaTypeFlags();
    struct SType {
        uint16_t m_nType;
        const char* m_szMovie;
    };
    // The row 0x21 has the bits of 0x20 and 0x01 together and gives RESTDUNG, so 0x20 is looked at
    // ahead of 0x01. Types with none of the bits 0x20, 0x10, 0x08 and 0x01 end at RESTINN even in
    // the open.
    for (const SType t : {SType{0x20, "RESTDUNG"}, SType{0x21, "RESTDUNG"}, SType{0x10, "REST"}, SType{0x08, "REST"},
                          SType{0x01, "REST"}, SType{0x00, "RESTINN"}, SType{0x40, "RESTINN"}}) {
        // The area type is two bytes in the header, the low one first. The types tried here fit in
        // the low byte, so the high byte is cleared; the lines after the loop put both bytes back.
        m_area->m_header[CGameArea::kAreaTypeField] = uint8_t(t.m_nType);
        m_area->m_header[CGameArea::kAreaTypeField + 1] = 0;
        EXPECT_EQ(Game().ChooseRestMovie(false, true), CResourceName(t.m_szMovie)) << t.m_nType;
    }
    m_area->m_header[CGameArea::kAreaTypeField] = uint8_t(type);
    m_area->m_header[CGameArea::kAreaTypeField + 1] = uint8_t(type >> 8);
}

// A dream of a chapter before the current one is chosen at once and replaces the movie; the
// same dream is not chosen twice.
TEST_F(RestPermissionTest, ADreamTextOfAnEarlierChapterReplacesTheRestMovie) {
    // SetUp has already started the game when this file is installed, so dimmInit is called again
    // after it.
    Install("override/DRMTXT1.2da", "2DA V1.0\n50\n        0        1\nSWITCH  DEFAULT  DEFAULT\nDEFAULT 3151     3150\n");
    dimmInit();
    m_app->m_pEngineChapter = std::make_unique<CScreenChapter>();
    m_app->m_pEngineProjector = std::make_unique<CVastelProjector>();
    Member({100, 100});
    // The current chapter is 2, which makes the dream of chapter 1 one of an earlier chapter.
    Game().m_globalVariables->SetInt("CHAPTER", 2);
    CMessageRouter& router = m_app->GetMessageRouter();
    // The movie is asked for, yet the result is false because the dream takes its place. The DREAM
    // variable keeps the number of the dream shown, and the chapter screen is now the active
    // engine.
    EXPECT_FALSE(Game().RestPartyWork(255, 10, 0, 1, 0));
    router.DeleteQueuedMessages();
    EXPECT_EQ(Game().m_globalVariables->GetInt("DREAM", 0), 1);
    EXPECT_EQ(Game().m_bDreamShown, 1);
    EXPECT_EQ(m_app->GetActiveEngine(), m_app->GetEngineChapter());
    EXPECT_EQ(m_app->GetEngineChapter()->m_nEngineState, CScreenChapter::kStateDream);
    EXPECT_FALSE(m_app->GetEngineProjector()->m_lastStarted.IsSet()) << "no movie beside the dream";
    // The next rest has no further dream: the movie.
    m_app->SelectEngine(m_app->GetEngineWorld());
    // The same call now gives true and the movie TIME. DREAM stays at 1, which shows that no dream
    // was chosen this time.
    EXPECT_TRUE(Game().RestPartyWork(255, 10, 0, 1, 0));
    router.DeleteQueuedMessages();
    EXPECT_EQ(Game().m_globalVariables->GetInt("DREAM", 0), 1);
    EXPECT_EQ(m_app->GetEngineProjector()->m_lastStarted, CResourceName("TIME"));
    // The number goes in and out through the same argument. From 0 the search finds dream 1,
    // although DREAM already holds 1, and from 1 it finds nothing further and gives -1.
    int32_t next = 0;
    m_app->GetEngineChapter()->FindNextDreamText(next);
    EXPECT_EQ(next, 1);
    m_app->GetEngineChapter()->FindNextDreamText(next);
    EXPECT_EQ(next, -1);
}

// The status texts: only creatures inside the view, in a cell the party sees, alive, without flag
// 0x800000 and not invisible to the party; each keeps one floating text, updated on later ticks.
TEST_F(RestPermissionTest, StatusTextsStandOverTheCreaturesThePartySeesInTheView) {
    // The view covers the area from (0, 0) to (640, 480), so the creature at x = 900 is outside it
    // and the others are inside.
    m_area->m_cViewport.m_rView = CRectangle{0, 0, 640, 480};
    m_area->m_cViewport.SetViewPosition(0, 0, true);
    struct SCase {
        const char* m_szName;
        CPosition m_at;
        uint8_t m_nAllegiance;
        int16_t m_nHitPoints;
        uint32_t m_nFlags;
        uint32_t m_nState;
        bool m_bShown;
    };
    // Next to the first row, which is shown, the others change one thing or two. The dead one has
    // 0 hit points and no dead flag. The last two differ in allegiance: invisibility hides an
    // enemy from the party but not a friend.
    const SCase cases[] = {
        {"seen", {300, 300}, 255, 5, 0, 0, true},
        {"outside the view", {900, 300}, 255, 5, 0, 0, false},
        {"dead", {320, 300}, 255, 0, 0, 0, false},
        {"flag 0x800000", {340, 300}, 255, 5, 0x800000, 0, false},
        {"invisible enemy", {360, 300}, 255, 5, 0, CGameSprite::kStateInvisible, false},
        {"invisible friend", {380, 300}, 4, 5, 0, CGameSprite::kStateInvisible, true},
    };
    std::vector<CGameSprite*> made;
    for (const SCase& c : cases) {
        CGameSprite* creature = Creature(c.m_at, c.m_nAllegiance);
        creature->SetStoredHitPoints(c.m_nHitPoints);
        creature->m_storedStats.m_nFlags |= c.m_nFlags;
        creature->GetActiveStats().m_dwStateFlags |= c.m_nState;
        // With both string references at 0xFFFFFFFF the creature has no text from the string
        // table, and the shown text begins with m_name. The check for "seen" further down relies
        // on this.
        creature->m_storedStats.m_nNameStrRef = creature->m_storedStats.m_nTooltipStrRef = 0xFFFFFFFF;
        creature->m_name = c.m_szName;
        made.push_back(creature);
    }
    // A viewer in the middle of the row of creatures lights the cells around it. The creature at
    // (600, 450) lies inside the view but stays dark, so it tests sight apart from the view.
    m_area->m_cSightMap.AddViewer(CPosition{340, 300}, made[0]->m_id, made[0]->GetSightTerrainTable(), 4);
    CGameSprite* unseen = Creature({600, 450}, 255);
    unseen->m_storedStats.m_nNameStrRef = unseen->m_storedStats.m_nTooltipStrRef = 0xFFFFFFFF;
    unseen->m_name = "in the dark";
    // If that cell were lit, the check that the creature gets no text would test something else,
    // so the test stops here in that case.
    ASSERT_FALSE(m_area->m_cSightMap.IsCellVisible(m_area->m_cSightMap.GetCellIndex(unseen->m_pos)));
    m_area->UpdateObjectLists();
    Game().ShowCreatureStatusTexts(30);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(Game().m_statusTextIds.count(made[i]->m_id), cases[i].m_bShown ? 1u : 0u) << cases[i].m_szName;
    EXPECT_EQ(Game().m_statusTextIds.count(unseen->m_id), 0u);
    // The map of creature id to text id is copied, and after the second call it must be equal. A
    // text made anew would have another id.
    const auto first = Game().m_statusTextIds;
    Game().ShowCreatureStatusTexts(30);
    EXPECT_EQ(Game().m_statusTextIds, first) << "the texts are updated, not made again";
    const auto* text = dynamic_cast<const CGameFloatingText*>(FindObjectById(first.at(made[0]->m_id)));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text->m_sText.c_str()).substr(0, 4), "seen");

    // The area's tick shows them while the world screen's highlight is held over the view.
    for (const auto& [creature, textId] : first)
        if (CGameEntity* shown = FindObjectById(textId)) shown->RemoveFromArea();
    // The texts made by the direct calls are removed from the area and the map is emptied, so that
    // an entry found below can only come from the area's own tick.
    Game().m_statusTextIds.clear();
    Game().m_nVisibleArea = uint8_t(Game().GetAreaSlotOf(m_area));
    // The cursor is put in the middle of the view, and the area is made visible and not dormant.
    // With all this in place the first AIUpdate still makes no text, so the highlight is the one
    // condition left.
    m_area->m_ptCursor = CPosition{320, 240};
    m_area->m_bDormant = 0;
    m_area->AIUpdate();
    EXPECT_EQ(Game().m_statusTextIds.count(made[0]->m_id), 0u) << "no highlight held";
    m_app->GetEngineWorld()->SetHighlightEnabled(true);
    m_area->AIUpdate();
    EXPECT_EQ(Game().m_statusTextIds.count(made[0]->m_id), 1u);
    m_app->GetEngineWorld()->SetHighlightEnabled(false);
}

// Before the rest heals, a member's healing spell lands on a hurt member and its copy is spent;
// the members' own rest makes it castable again.
TEST_F(RestPermissionTest, ThePartysRestCastsTheMembersHealingSpellsOnTheHurtFirst) {
    const SSpellFile mend = MakeHealingSpell(2, 1, 2, 8);
    const std::vector<uint8_t> bytes = WriteSpellFile(mend);
    Install("override/VMMEND.spl", std::string(bytes.begin(), bytes.end()));
    dimmInit();
    CGameSprite* priest = Member({100, 100});
    CGameSprite* hurt = Member({140, 100});
    priest->m_objectSpecifier.m_class = 3;
    // The priest has class 3 and level 3, knows the spell and has one slot for it. Its 20 of 20
    // hit points leave the other member, with 2 of 30, as the only one in need of healing.
    priest->GetActiveStats().m_nLevel1 = 3;
    priest->GetActiveStats().m_nMaxHitPoints = 20;
    priest->SetStoredHitPoints(20);
    ASSERT_TRUE(priest->AddKnownPriestSpell(CResourceName("VMMEND"), 0));
    ASSERT_NE(priest->SetPriestSpellSlots(0, 1), nullptr);
    // The copy is added by raw pointer and the test keeps that pointer, to read the same object's
    // flag after the casting and again after the rest.
    auto* copy = new CCreatureMemorizedSpell();
    copy->m_resRef = CResourceName("VMMEND");
    copy->m_flags = CCreatureMemorizedSpell::kReady;
    priest->m_memorizedPriestSpells[0].AddTail(copy);
    hurt->SetStoredHitPoints(2);
    hurt->GetActiveStats().m_nMaxHitPoints = 30;
    // The priest must be able to take orders; otherwise a failed cast below would say nothing
    // about the choice of spell and target.
    ASSERT_TRUE(priest->CanReceiveOrders(false));
    EXPECT_TRUE(Game().CastRestSpells(3, 1));
    // The copy stays on the list and only loses its ready flag, which is why the pointer can still
    // be read.
    EXPECT_EQ(copy->m_flags & CCreatureMemorizedSpell::kReady, 0u);
    // Nobody else is hurt enough; the spent copy is ready again after the rest.
    EXPECT_FALSE(Game().CastRestSpells(30, 1));
    m_app->GetMessageRouter().DeleteQueuedMessages();
    // Nobody holds a rest script, so the party itself rests and the result is 1.
    EXPECT_EQ(Game().RestParty(255, 3, 0, 0, 0), 1);
    // The rest action at the head of the member's queue rests it.
    m_app->GetMessageRouter().ProcessMessages();
    ASSERT_FALSE(priest->GetActionQueue().empty());
    EXPECT_EQ(priest->GetActionQueue().front().m_actionID, 96);
    // No area tick runs here that would carry out the queued action, so it is called by hand after
    // the check that it stands at the head of the queue.
    priest->RestAction(nullptr);
    EXPECT_EQ(copy->m_flags & CCreatureMemorizedSpell::kReady, CCreatureMemorizedSpell::kReady);
}

}  // namespace
}  // namespace test
