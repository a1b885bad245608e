// The spell casting actions tick by tick: the start, the casting time, the release and its
// effects, the waits and the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "creature/actions/sprite_fixture.h"
#include "animation/creature_animation.h"
#include "creature/casting/creature_spells.h"
#include "effects/active_effect.h"
#include "messages/creature/message_add_effect.h"
#include "media/sound/sound_mixer.h"
#include "messages/message_router.h"
#include "game/object_id_table.h"
#include "projectiles/missile_travel.h"
#include "projectiles/projectile_file.h"
#include "resources/catalog/resource_catalog.h"
#include "world/area/game_area.h"
#include "writers/image_writers.h"
#include "rules/creature_stats.h"
#include "rules/rule_book.h"
#include "world/objects/game_container.h"
#include "world/objects/game_door.h"
#include "world/paths/path_grid.h"
#include "writers/item_writer.h"
#include "writers/projectile_writer.h"
#include "support/loopback_device.h"
#include "support/tool_run.h"
#include "support/wave_capture.h"

namespace {

// Casts spells through a creature's action step, one tick at a time, and checks at which casting
// tick an action ends, with which result and with what effect on its target. Spell files,
// projectiles and animations are written to the override folder first, then dimmInit starts the
// game, and only then are creatures placed and given an order. A tick steps the caster and
// delivers the messages it sent; an action counts as ended once the caster's current action has
// another id. Results are read as -1 for done, -2 for failed and 1 for waiting. The message queue
// and the area are shared by the cases of a test, so a case drops its leftover messages before the
// next one.
constexpr int16_t kCastSpell = 31;
constexpr int16_t kCastSpellAtPoint = 95;
// The free actions need no memorised copy of the spell, which is why most tests cast with them
// without calling Memorize first.
constexpr int16_t kCastSpellFree = 191;
constexpr int16_t kCastSpellAtPointFree = 192;
// Set on the caster's active state flags, it makes a cast take about twice the ticks while its
// casting tick still ends at the same number.
constexpr uint32_t kStateSlowed = 0x8000;

// An animation that counts the frames it is told to skip.
class CFrameCountingAnimation : public CCreatureAnimation {
public:
    // It counts without running the base step, so the count is exactly the number of calls the
    // casting code made.
    void NextFrame() override { ++m_nFrames; }
    int m_nFrames = 0;
};

// The tests fill this by position, so the order of the fields matters: {18, 3, 0, 12, 5, 0} is
// opcode 18, kind 3, timing 0, duration 12, param1 5 and param2 0. A new field belongs at the end.
struct SEffectSpec {
    uint16_t opcode = 12;
    uint8_t kind = 2;
    uint16_t timing = 1;
    int32_t duration = 0;
    int32_t param1 = 0;
    int32_t param2 = 0;
};

class CastingActionsTest : public test::SpriteTest {
protected:
    void SetUp() override {
        SpriteTest::SetUp();
        // The expected ticks rest on this length: a casting time t is released at casting tick t x
        // 100 >> 3, so 2 gives 25, 5 gives 62 and 9 gives 112.
        Game().m_options.m_nRoundLength = 100;
    }
    // Writes a spell of one ability. Passing {} for the effects gives an ability without any, for
    // tests that look at the timing alone. Call it before dimmInit, as the tests here do.
    void Spell(const char* name, uint16_t type, uint16_t castingTime, uint8_t abilityTarget = 1,
               std::vector<SEffectSpec> effects = {{}}, uint16_t minLevel = 1, uint16_t projectile = 0) {
        SSpellFile spell;
        spell.m_header.m_nSpellType = type;
        spell.m_header.m_nLevel = 1;
        CSpellAbility ability;
        ability.m_nTargetType = abilityTarget;
        ability.m_nMinLevel = minLevel;
        ability.m_nRange = 30;
        ability.m_nCastingTime = castingTime;
        ability.m_nProjectile = projectile;
        // The count in the ability has to agree with the blocks pushed below, since both are
        // written to the same file.
        ability.m_nEffectCount = uint16_t(effects.size());
        spell.m_abilities.push_back(ability);
        std::vector<CEffectBlock> blocks;
        for (const SEffectSpec& e : effects) {
            CEffectBlock b;
            b.m_nOpcode = e.opcode;
            b.m_nTargetType = e.kind;
            b.m_nTiming = e.timing;
            b.m_nDuration = e.duration;
            b.m_nParam1 = e.param1;
            b.m_nParam2 = e.param2;
            blocks.push_back(b);
        }
        // The effect lists run parallel to the abilities: one list is pushed for the one ability,
        // even when it is empty.
        spell.m_abilityEffects.push_back(blocks);
        const std::vector<uint8_t> bytes = WriteSpellFile(spell);
        Install(std::string("override/") + name + ".spl", std::string(bytes.begin(), bytes.end()));
    }
    // Places a creature of level 5. A spell whose ability asks for level 9 therefore has no
    // ability for it, while the usual minimum of 1 fits.
    test::CTracedSprite& Creature(int x, int y) {
        test::CTracedSprite& c = Traced(x, y);
        c.m_bUseDerivedStats = 1;
        std::copy(std::begin(CPathGrid::kSightTable), std::end(CPathGrid::kSightTable), c.m_sightTerrain);
        c.m_objectSpecifier.m_class = 3;
        // The level is written to the active and to the derived statistics, so that it reads 5
        // whichever of the two the casting code looks at.
        c.GetActiveStats().m_nLevel1 = 5;
        c.m_derivedStats->m_nLevel1 = 5;
        return c;
    }
    // Adds a copy that is ready to cast. Spending it clears kReady and leaves the copy in the
    // list, so a test can still read its flags afterwards.
    static void Memorize(CGameSprite& c, int list, const char* name) {
        auto* copy = new CCreatureMemorizedSpell();
        copy->m_resRef = CResourceName(name);
        copy->m_flags = CCreatureMemorizedSpell::kReady;
        c.GetMemorizedList(list).AddTail(copy);
    }
    // The point stays at (-1, -1) for a cast at an object; Order then supplies the target. The
    // spell travels by name in the action's first text.
    static CScriptAction Cast(int16_t id, const char* spell, const CPosition& point = {-1, -1}) {
        CScriptAction action(id, point, 0, 0);
        action.m_text1 = spell;
        return action;
    }
    CMessageRouter& Router() { return m_app->GetMessageRouter(); }
    // One tick: the step with its action, then the messages it sent. Answers the action's result.
    int16_t Tick(CGameSprite& caster) {
        // The slowed count goes by the frame counter's parity.
        ++g_pHollin->m_nFrameCounter;
        // The result is taken before the messages are delivered, so it tells what the step itself
        // answered and not what the messages led to.
        const int16_t result = caster.StepAction(false);
        Router().ProcessMessages();
        return result;
    }
    // The executor resolves the target by the action's specifier: a Specific value of its own, with
    // byId also the target's id (the searches of a creature pass over invisible ones).
    // The caster faces its target already (turning is the creature update's).
    void Order(CGameSprite& caster, CScriptAction action, CGameEntity* target, bool byId = false) {
        // Without a target the caster faces the action's point, so a cast at a point must carry a
        // real one.
        caster.SetDirection(caster.GetDirectionTo(target != nullptr ? target->m_pos : action.m_point));
        if (target != nullptr) {
            // The value lies between 200 and 249, so it fits the byte and stays clear of the 0
            // used for an unset field. Ids 50 apart share a value: 7 and 57 both give 207.
            target->GetObjectSpecifier().m_specific = uint8_t(200 + target->m_id % 50);
            action.m_targetSpecifier = CObjectSpecifier(0, 0, 0, 0, target->GetObjectSpecifier().m_specific, 0, 0,
                                                        byId ? target->m_id : -1);
        }
        caster.SetCurrentAction(action);
    }
    // Ticks until the action ends (at most limit ticks): the casting tick it ended at, its result
    // and the ticks it took; the tick is -100 when it did not end.
    struct SEnd {
        // No real casting tick can be mistaken for this mark, as the counter starts from -1. The
        // tests' own loops use it as their sign to go on.
        int tick = -100;
        int result = 0;
        int ticks = 0;
    };
    SEnd RunToEnd(CGameSprite& caster, int16_t id, int limit) {
        SEnd end;
        for (int i = 0; i < limit; ++i) {
            const int16_t result = Tick(caster);
            // Only the action id is compared, and the casting tick is read after the step that
            // ended the action, so it is the tick the cast stopped at. Ticks count from 1 and
            // casting ticks from 0: a release at 112 takes 113 ticks.
            if (caster.GetCurrentAction().m_actionID != id) return {caster.m_nCastingTick, result, i + 1};
        }
        return end;
    }
};

TEST_F(CastingActionsTest, TheCastingTimeRunsToTheReleaseAtItsTick) {
    Spell("VMPR100", 2, 0, 1, {});
    Spell("VMPR109", 2, 9, 1, {});
    dimmInit();
    struct Case {
        const char* what;
        const char* spell;
        bool slowed;
        int tick;
        int minTicks;
        int maxTicks;
    };
    // The cast starts on the first tick.
    const Case cases[] = {
        {"casting time 0", "VMPR100", false, 0, 1, 1},
        {"casting time 9 of a round of 100", "VMPR109", false, 112, 113, 113},
        {"slowed", "VMPR109", true, 112, 2 * 112 - 2, 2 * 112 + 2},
    };
    for (const Case& c : cases) {
        // A new caster for each case keeps the casting counter, and the round that a cast opens,
        // from carrying over into the next case.
        auto& caster = Creature(100, 100);
        auto& target = Creature(200, 100);
        auto animation = std::make_unique<CFrameCountingAnimation>();
        // The pointer is taken before the move, because the creature's animation owns the object
        // afterwards. It stays good as long as the caster keeps that animation.
        CFrameCountingAnimation* frames = animation.get();
        caster.m_animation.m_pAnimation = std::move(animation);
        if (c.slowed) caster.GetActiveStats().m_dwStateFlags |= kStateSlowed;
        int stepTick = -1;
        Order(caster, Cast(kCastSpellFree, c.spell), &target);
        SEnd end;
        for (int i = 0; i < 400 && end.tick == -100; ++i) {
            const int16_t result = Tick(caster);
            // Remembers the casting tick of the first skipped frame. Were two frames skipped
            // within one tick, the count would pass 1 unseen and the check for tick 100 would
            // fail.
            if (frames->m_nFrames == 1 && stepTick == -1) stepTick = caster.m_nCastingTick;
            if (caster.GetCurrentAction().m_actionID != kCastSpellFree) end = {caster.m_nCastingTick, result, i + 1};
        }
        EXPECT_EQ(end.result, -1) << c.what;
        EXPECT_EQ(end.tick, c.tick) << c.what;
        EXPECT_GE(end.ticks, c.minTicks) << c.what;
        EXPECT_LE(end.ticks, c.maxTicks) << c.what;
        if (c.tick == 112) {
            EXPECT_EQ(caster.m_sequence, 3) << c.what;
            EXPECT_EQ(stepTick, 100) << c.what << ": the frame step 12 ticks before the release";
        }
        EXPECT_EQ(caster.m_nCastingTime, c.tick == 0 ? 0 : 9) << c.what;
        Router().DeleteQueuedMessages();
    }
}

TEST_F(CastingActionsTest, ASecondCastWaitsUntilARoundAfterTheFirstBegan) {
    Spell("VMPR100", 2, 0, 1, {});
    dimmInit();
    auto& caster = Creature(100, 100);
    auto& target = Creature(200, 100);
    Order(caster, Cast(kCastSpellFree, "VMPR100"), &target);
    // With casting time 0 the first cast begins and ends on the same tick, so whatever the second
    // one waits for is the round and not its own casting time.
    ASSERT_EQ(RunToEnd(caster, kCastSpellFree, 5).result, -1);
    Order(caster, Cast(kCastSpellFree, "VMPR100"), &target);
    std::vector<int> results;
    SEnd end;
    for (int i = 0; i < 200 && end.tick == -100; ++i) {
        const int16_t result = Tick(caster);
        if (caster.GetCurrentAction().m_actionID != kCastSpellFree) end = {caster.m_nCastingTick, result, i + 1};
        else results.push_back(result);
    }
    EXPECT_EQ(end.result, -1);
    // The first cast took tick 1. The second order's 100th step is tick 101, exactly 100 ticks
    // later, after 99 steps that answered 1.
    EXPECT_EQ(end.ticks, 100) << "released one round after the first cast began";
    EXPECT_EQ(std::count(results.begin(), results.end(), 1), int(results.size())) << "waiting gives way";
    Router().DeleteQueuedMessages();
}

TEST_F(CastingActionsTest, RefusalsEndTheCastWithFailure) {
    Spell("VMPR111", 2, 2, 1, {});
    Spell("SPPR502", 2, 2, 1, {});
    Spell("VMPR199", 2, 2, 1, {}, 9);
    dimmInit();
    struct Case {
        const char* what;
        int16_t action;
        const char* spell;
        bool deadTarget;
        uint32_t casterState;
        bool priestDisabled;
        bool memorized;
        bool atPoint;
        int result;
        // Last and with a default, so that only the row that needs a near target has to name one.
        int targetX = 200;
    };
    // The rows mostly come in pairs that differ in one condition: the same dead target is refused
    // for VMPR111 but not for SPPR502, and silence stops a cast at a point but not one at an
    // object.
    const Case cases[] = {
        {"a dead target refused", kCastSpellFree, "VMPR111", true, 0, false, false, false, -2},
        {"a dead target for SPPR502", kCastSpellFree, "SPPR502", true, 0, false, false, false, -1},
        {"priest casting disabled, spending", kCastSpell, "VMPR111", false, 0, true, true, false, -2},
        {"priest casting disabled, free", kCastSpellFree, "VMPR111", false, 0, true, false, false, -1},
        {"no memorised copy", kCastSpell, "VMPR111", false, 0, false, false, false, -2},
        {"a memorised copy", kCastSpell, "VMPR111", false, 0, false, true, false, -1},
        // Out of the range of no ability, it walks up first.
        {"no ability for the level", kCastSpellFree, "VMPR199", false, 0, false, false, false, -2, 110},
        {"silenced at a point", kCastSpellAtPointFree, "VMPR111", false, CGameSprite::kStateSilenced, false, false,
         true, -2},
        {"silenced at an object", kCastSpellFree, "VMPR111", false, CGameSprite::kStateSilenced, false, false, false,
         -1},
        {"no such spell", kCastSpellFree, "VMNOSPEL", false, 0, false, false, false, -2},
    };
    for (const Case& c : cases) {
        auto& caster = Creature(100, 100);
        auto& target = Creature(c.targetX, 100);
        // The state is set on both the derived and the temporary statistics, so that the target
        // counts as dead whichever of them is consulted.
        if (c.deadTarget) {
            target.m_derivedStats->m_dwStateFlags |= CGameSprite::kStateDead;
            target.m_tempStats->m_dwStateFlags |= CGameSprite::kStateDead;
        }
        caster.GetActiveStats().m_dwStateFlags |= c.casterState;
        caster.GetActiveStats().m_bPriestCastingDisabled = c.priestDisabled ? 1 : 0;
        if (c.memorized) Memorize(caster, 0, c.spell);
        if (c.atPoint) Order(caster, Cast(c.action, c.spell, CPosition{200, 100}), nullptr);
        else Order(caster, Cast(c.action, c.spell), &target);
        // Casting time 2 releases at casting tick 25, that is after 26 ticks, so 40 leaves room
        // for the casts that succeed.
        const SEnd end = RunToEnd(caster, c.action, 40);
        EXPECT_EQ(end.result, c.result) << c.what;
        // Only a cast that went through has to spend its copy. The row with priest casting
        // disabled also memorises one, but it ends with -2 and is not checked here.
        if (c.memorized && c.result == -1) {
            const auto* copy = static_cast<const CCreatureMemorizedSpell*>(caster.GetMemorizedList(0).GetHead());
            EXPECT_EQ(copy->m_flags & CCreatureMemorizedSpell::kReady, 0u) << c.what << ": the copy is spent";
        }
        if (std::string(c.spell) == "VMPR199") EXPECT_EQ(end.tick, 0) << "at the first casting tick";
        Router().DeleteQueuedMessages();
    }
}

TEST_F(CastingActionsTest, ALongCastingTimeStillEndsItsCast) {
    // 3,000 x 100 >> 3 lies beyond the counter's 32,767, where it stops.
    Spell("VMPR3K", 2, 3000, 1, {});
    dimmInit();
    auto& caster = Creature(100, 100);
    auto& target = Creature(200, 100);
    Order(caster, Cast(kCastSpellFree, "VMPR3K"), &target);
    // Counted from 0, the ceiling is reached on the 32,768th tick, so a limit of 40,000 is enough.
    // A cast that waited for 37,500 would never end, and the tick would come back as -100.
    const SEnd end = RunToEnd(caster, kCastSpellFree, 40000);
    EXPECT_EQ(end.result, -1);
    EXPECT_EQ(end.tick, 32767);
    Router().DeleteQueuedMessages();
}

TEST_F(CastingActionsTest, TheBlessingRaisesEveryMembersMaximumForItsDurationOnly) {
    // Twelve seconds of five more maximum hit points for the party.
    Spell("VMBLSTST", 2, 0, 5, {{18, 3, 0, 12, 5, 0}});
    dimmInit();
    auto& caster = Creature(100, 100);
    auto& member = Creature(200, 100);
    auto& stranger = Creature(300, 100);
    // The first two portrait slots and the count of 2 make up the party. The third creature gets
    // the same hit points but no slot, so it shows that the spell stops at the party.
    Game().m_aPortraitIds[0] = caster.m_id;
    Game().m_aPortraitIds[1] = member.m_id;
    Game().m_nCharacterCount = 2;
    for (CGameSprite* c : {static_cast<CGameSprite*>(&caster), static_cast<CGameSprite*>(&member),
                           static_cast<CGameSprite*>(&stranger)}) {
        c->m_storedStats.m_nMaxHitPoints = 20;
        c->m_storedStats.m_nHitPoints = 20;
        c->m_bEffectsChanged = 1;
        c->RefreshState();
    }
    // Read before the cast and used below as a percentage of the effect's twelve seconds.
    const int32_t duration = caster.m_derivedStats->GetStat(54);
    Order(caster, Cast(kCastSpellFree, "VMBLSTST"), &member);
    ASSERT_EQ(RunToEnd(caster, kCastSpellFree, 5).result, -1);
    Router().ProcessMessages();
    for (CGameSprite* c : {static_cast<CGameSprite*>(&caster), static_cast<CGameSprite*>(&member)}) {
        c->m_bEffectsChanged = 1;
        c->RefreshState();
        EXPECT_EQ(c->GetActiveStats().GetStat(1), duration > 0 ? 25 : 20) << c->m_id;
        // The bonus has to be worked out from the stored 20 each time. If a refresh built on the
        // last result, this second one would give 30.
        c->m_bEffectsChanged = 1;
        c->RefreshState();
        EXPECT_EQ(c->GetActiveStats().GetStat(1), duration > 0 ? 25 : 20) << "no piling up";
    }
    stranger.m_bEffectsChanged = 1;
    stranger.RefreshState();
    EXPECT_EQ(stranger.GetActiveStats().GetStat(1), 20) << "not in the party";
    // The checks above accept 20 when the statistic is 0, and this one makes sure that such a run
    // does not pass.
    ASSERT_GT(duration, 0) << "statistic 54 scales the duration";
    // Moves the clock one step beyond the end, at 15 steps a second: with a statistic of 100 that
    // is 12 x 15 x 100 / 100 + 1 = 181.
    Game().m_worldTimer.m_gameTime += uint32_t(12 * 15 * duration / 100 + 1);
    for (CGameSprite* c : {static_cast<CGameSprite*>(&caster), static_cast<CGameSprite*>(&member)}) {
        c->m_bEffectsChanged = 1;
        c->RefreshState();
        EXPECT_EQ(c->GetActiveStats().GetStat(1), 20) << "expired";
    }
    Router().DeleteQueuedMessages();
}

TEST_F(CastingActionsTest, TheBoltReachesItsTargetByItsProjectile) {
    // Projectile 1: a BAM projectile that starts at its target and arrives at once.
    CProjectileFile pro;
    pro.m_nType = CProjectileFile::kTypeBam;
    pro.m_nSpeed = 20;
    pro.m_nExtFlags = 0x8;
    const std::vector<uint8_t> proBytes = WriteProjectileFile(pro);
    Install("override/VMBOLTP.pro", std::string(proBytes.begin(), proBytes.end()));
    Install("override/PROJECTL.IDS", "PROJECTL\n1 VMBOLTP\n");
    // The effect carries 7 in its first parameter, which takes the target from 30 to 23. The last
    // argument is the projectile number that the list above ties to VMBOLTP.
    Spell("VMWITST", 1, 0, 1, {{12, 2, 1, 0, 7, 0}}, 1, 1);
    dimmInit();
    Game().GetRuleBook().m_idsProjectl.Load("PROJECTL", false);
    auto& caster = Creature(100, 100);
    auto& target = Creature(200, 100);
    target.m_storedStats.m_nMaxHitPoints = 30;
    target.m_storedStats.m_nHitPoints = 30;
    target.m_bEffectsChanged = 1;
    target.RefreshState();
    Order(caster, Cast(kCastSpellFree, "VMWITST"), &target);
    // This only shows that the spell was released. The damage comes with the projectile and is
    // checked after the messages have run.
    ASSERT_EQ(RunToEnd(caster, kCastSpellFree, 5).result, -1);
    EXPECT_EQ(caster.m_pSpellMissile, nullptr) << "the area owns the launched projectile";
    Router().ProcessMessages();
    EXPECT_EQ(target.GetStoredHitPoints(), 23);
    Router().DeleteQueuedMessages();
}

// A casting sound made by sox, heard through a loopback device that renders one tick (1/15 s)
// between the ticks.
TEST_F(CastingActionsTest, TheCastingSoundIsHeardWhenTheCastingTimeBegins) {
    const std::string tone = InstallPath("override/CHA_FP01.wav");
    ASSERT_TRUE(test::Run("sox -n -r 22050 -c 1 -b 16 " + test::Quote(tone) + " synth 0.2 sine 440 vol 0.5"));
    // Built by hand because Spell has no parameter for the casting graphics.
    SSpellFile spell;
    spell.m_header.m_nSpellType = 2;
    spell.m_header.m_nLevel = 1;
    spell.m_header.m_nCastingGraphics = 13;
    CSpellAbility ability;
    ability.m_nTargetType = 1;
    ability.m_nMinLevel = 1;
    ability.m_nRange = 30;
    ability.m_nCastingTime = 5;
    spell.m_abilities.push_back(ability);
    const std::vector<uint8_t> bytes = WriteSpellFile(spell);
    Install("override/VMPR113.spl", std::string(bytes.begin(), bytes.end()));
    test::LoopbackDevice device;
    device.ServeTheMixer();
    dimmInit();
    auto mixer = std::make_unique<CSoundMixer>();
    mixer->Init(12, 21);
    ASSERT_TRUE(mixer->IsEnabled());
    for (int c = 0; c <= 20; ++c) mixer->SetChannelVolume(c, 100);
    mixer->SetActiveOwner(m_area.get());
    // The listener is put where the caster will stand.
    mixer->SetListenerPosition(100, 100, 0);

    auto& caster = Creature(100, 100);
    auto& target = Creature(200, 100);
    caster.m_storedStats.m_nSex = 2;
    Order(caster, Cast(kCastSpellFree, "VMPR113"), &target);
    double began = -1;
    for (int i = 0; i < 20; ++i) {
        // The time is taken before the step, since a sound started during the step is first
        // rendered by the Render call after it.
        const double now = device.Seconds();
        Tick(caster);
        if (began < 0 && caster.m_bCastingAuraShown) began = now;
        // Renders exactly one tick of sound, which keeps the device's clock level with the game's.
        // The 20 ticks cover only the beginning of the cast, whose release would come at casting
        // tick 62.
        device.Render(test::LoopbackDevice::kRate / 15);
    }
    ASSERT_GE(began, 0);
    // Half a second more lets the tone of 0.2 seconds run out before the mixer is closed and the
    // recording written.
    device.Render(test::LoopbackDevice::kRate / 2);
    mixer->Close();
    device.Forget();
    const std::string output = m_install.path() + "/casting-output.wav";
    ASSERT_TRUE(device.Write(output));
    const std::vector<double> envelope = test::SoxEnvelope(output, 0.01);
    const double first = test::FirstAbove(envelope, 0.01, 0.05);
    ASSERT_GE(first, 0) << "no casting sound in " << output;
    // A tick lasts about 0.067 seconds, so a tolerance of 0.03 fails a sound that comes even one
    // tick early or late.
    EXPECT_NEAR(first, began, 0.03) << "heard at the tick the casting time began";
    // Measures from 0.05 to 0.15 seconds into the sound, well inside the 0.2 seconds of the tone,
    // so its edges do not disturb the frequency.
    const test::SSoxStat stat = test::SoxStat(output, first + 0.05, 0.1, 1);
    ASSERT_TRUE(stat.ok);
    EXPECT_NEAR(stat.frequency, 440, 30);
    Router().DeleteQueuedMessages();
}

TEST_F(CastingActionsTest, DisruptionFailureAndAnInvisibleTargetEndTheCast) {
    Spell("VMPR109", 2, 9, 1, {});
    dimmInit();
    struct Case {
        const char* what;
        int16_t action;
        int disruptAt;  // the casting tick at which the caster is disrupted; -1 never
        bool certainFailure;
        bool invisibleTarget;
        int result;
        int tick;
    };
    // The result alone does not tell a broken cast from a finished one: disrupted at tick 50 it
    // ends with -1, as a release does, but at the release tick 112 with -2. The tick has to be
    // compared too. Tick -1 for the invisible target means that the count never began.
    const Case cases[] = {
        {"disrupted while casting", kCastSpellFree, 50, false, false, -1, 50},
        {"disrupted at a point", kCastSpellAtPointFree, 50, false, false, -1, 50},
        {"disrupted at the release", kCastSpellFree, 112, false, false, -2, 112},
        {"a priest spell that fails", kCastSpellFree, -1, true, false, -2, 112},
        {"a wizard's failure spares priests", kCastSpellAtPointFree, -1, false, false, -1, 112},
        {"an invisible target", kCastSpellFree, -1, false, true, -2, -1},
    };
    for (const Case& c : cases) {
        auto& caster = Creature(100, 100);
        auto& target = Creature(200, 100);
        if (c.invisibleTarget) target.m_derivedStats->m_dwStateFlags |= 0x10;
        // Statistic 51 is at 100 in every case and must not touch this spell of type 2; statistic
        // 52 is the one that makes it fail. The failure shows only at the release, at tick 112.
        caster.m_derivedStats->SetStat(51, 100);
        caster.m_derivedStats->SetStat(52, c.certainFailure ? 100 : 0);
        if (c.action == kCastSpellAtPointFree) Order(caster, Cast(c.action, "VMPR109", target.m_pos), nullptr);
        else Order(caster, Cast(c.action, "VMPR109"), &target, c.invisibleTarget);
        SEnd end;
        for (int i = 0; i < 300 && end.tick == -100; ++i) {
            // The flag is raised before the step that brings the counter to the wanted tick: for
            // 50, while it still stands at 49. With -1 the comparison never holds, as the counter
            // does not go below -1.
            if (caster.m_nCastingTick + 1 == c.disruptAt) caster.m_bSpellDisrupted = 1;
            const int16_t result = Tick(caster);
            if (caster.GetCurrentAction().m_actionID != c.action) end = {caster.m_nCastingTick, result, i + 1};
        }
        EXPECT_EQ(end.result, c.result) << c.what;
        EXPECT_EQ(end.tick, c.tick) << c.what;
        EXPECT_EQ(caster.m_bSpellDisrupted, 0) << c.what << ": cleared after the action ran";
        if (c.invisibleTarget) {
            bool told = false;
            for (const auto& trigger : caster.m_pendingTriggers) told = told || trigger->m_triggerID == 38;
            EXPECT_TRUE(told) << "the caster learns its target is invisible";
        }
        Router().DeleteQueuedMessages();
    }
}

}  // namespace

// A door or a container is cast at by its id, as a player's order names its target; the find-traps
// effect reaches it through a flying projectile and through a projectile number nothing lists.
TEST_F(CastingActionsTest, AFindTrapsSpellReachesADoorOrAContainerItIsCastAt) {
    CProjectileFile pro;
    pro.m_nType = CProjectileFile::kTypeBam;
    pro.m_nSpeed = 20;
    pro.m_nExtFlags = 0x8;
    const std::vector<uint8_t> proBytes = WriteProjectileFile(pro);
    Install("override/VMBOLTP.pro", std::string(proBytes.begin(), proBytes.end()));
    Install("override/PROJECTL.IDS", "PROJECTL\n1 VMBOLTP\n");
    Spell("VMFTRBAM", 1, 0, 1, {{150, 2, 1, 0, 0, 0}}, 1, 1);
    // Number 7 is not in the PROJECTL list above, which holds only 1, so this spell takes the path
    // without a projectile file.
    Spell("VMFTRNON", 1, 0, 1, {{150, 2, 1, 0, 0, 0}}, 1, 7);
    dimmInit();
    Game().GetRuleBook().m_idsProjectl.Load("PROJECTL", false);
    struct Case {
        const char* what;
        bool door;
        const char* spell;
    };
    const Case cases[] = {
        {"a door, a flying projectile", true, "VMFTRBAM"},
        {"a door, an unlisted projectile", true, "VMFTRNON"},
        {"a container, a flying projectile", false, "VMFTRBAM"},
        {"a container, an unlisted projectile", false, "VMFTRNON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto& caster = Creature(100, 100);
        CGameScriptedObject* object = nullptr;
        // Points at the detection field of whichever object the case places, so the wait and the
        // check below serve doors and containers alike.
        int16_t* detected = nullptr;
        if (c.door) {
            CGameDoor& door = Door(200, 100, CGameDoor::kFlagTrapDetectable);
            door.m_nTrapped = 1;
            door.m_nTrapDetection = 25;
            object = &door;
            detected = &door.m_nTrapDetected;
        } else {
            CGameContainer& box = Place(std::make_unique<CGameContainer>(), 200, 100);
            box.m_nTrapped = 1;
            box.m_nTrapDetection = 25;
            object = &box;
            detected = &box.m_nTrapDetected;
        }
        // This test uses the action that spends a copy, so a ready one has to be in the list or
        // the cast ends with -2.
        Memorize(caster, CGameSprite::kPriestLevels, c.spell);
        caster.SetDirection(caster.GetDirectionTo(object->m_pos));
        // Order is not used here, because it would also tag the target with a Specific value. This
        // specifier names the object by its id and leaves the rest 0, and the caster is turned to
        // it by hand.
        CScriptAction order(kCastSpell, CObjectSpecifier(0, 0, 0, 0, 0, 0, 0, object->m_id), 0, 0, 0);
        order.m_text1 = c.spell;
        caster.SetCurrentAction(order);
        ASSERT_EQ(RunToEnd(caster, kCastSpell, 40).result, -1);
        // The cast ending with -1 does not mean that the effect has arrived. A projectile moves
        // with the area's update, so up to five updates are run, stopping as soon as the trap is
        // found.
        for (int i = 0; i < 5 && *detected == 0; ++i) {
            m_area->AIUpdate();
            Router().ProcessMessages();
        }
        EXPECT_EQ(*detected, 1);
        Router().DeleteQueuedMessages();
    }
}

// Engine mode 3's long casts show their cast visuals at the frames of the conjuring pose: a spin
// whose loop fills the cast beyond its start and end phases at frame 0 above 7, a pause at frame
// 11 for 4 to 7.
TEST_F(CastingActionsTest, TheLongCastsOfEngineMode3ShowTheirCastVisuals) {
    // The spin's three phases: a start of 4 frames, a loop of 2 and an end of 5.
    Install("override/A010SPIN.bam", test::Text(WritePlainCellAnimation(5, {{0, 1, 2, 3}, {0, 1}, {0, 1, 2, 3, 4}})));
    Install("override/E001PAUS.bam", test::Text(WritePlainCellAnimation(3, {{0, 1, 2}})));
    dimmInit();
    struct Case {
        const char* what;
        int16_t castingTime;
        int32_t frame;
        int spins, pauses;
    } const cases[] = {
        {"casting time 9 at frame 0", 9, 0, 1, 0}, {"casting time 9 at frame 11", 9, 11, 0, 0},
        {"casting time 8 at frame 0", 8, 0, 1, 0}, {"casting time 7 at frame 11", 7, 11, 0, 1},
        {"casting time 4 at frame 11", 4, 11, 0, 1}, {"casting time 5 at frame 0", 5, 0, 0, 0},
        {"casting time 3 at frame 11", 3, 11, 0, 0},
    };
    for (const Case& c : cases) {
        test::CTracedSprite& caster = Creature(100, 100);
        // Set directly, since no cast is running: PlayCastVisual is called on its own with the
        // frame of the case.
        caster.m_nCastingTime = c.castingTime;
        CGameArea* area = caster.m_pArea;
        ASSERT_NE(area, nullptr);
        // Placing the caster and the earlier cases may have left entries waiting here. Emptying
        // the lists first makes the counts below those of this one call.
        for (CPointerList& layer : area->m_lPendingAdd) layer.RemoveAll();
        caster.PlayCastVisual(c.frame);
        int spins = 0, pauses = 0;
        for (CPointerList::Position p = area->m_lPendingAdd[2].GetHeadPosition(); p;) {
            // The list holds object ids stored as pointers, not addresses, so each entry is turned
            // back into a number and looked up. GetNext also moves the position on, which is why
            // the loop has no step of its own.
            const auto* visual = dynamic_cast<const CMissileTravel*>(
                FindObjectById(int32_t(reinterpret_cast<intptr_t>(area->m_lPendingAdd[2].GetNext(p)))));
            if (visual == nullptr) continue;
            // The sound tells the two visuals apart; any other travelling visual in this list is
            // counted as a pause.
            if (visual->m_travelSound == CResourceName("AURA_11A")) {
                ++spins;
                // casting time x 100 / 8 frames less the start and the end, in loops of 2.
                EXPECT_EQ(visual->m_nRepeatLeft, (c.castingTime * 100 / 8 - 5 - 4) / 2) << c.what;
                EXPECT_EQ(visual->m_nPlayMode, CMissileTravel::kPlayPhases) << c.what;
            } else {
                ++pauses;
                EXPECT_EQ(visual->m_nPlayMode, CMissileTravel::kPlayOnce) << c.what;
            }
            EXPECT_EQ(visual->m_pos.x, 100) << c.what;
        }
        EXPECT_EQ(spins, c.spins) << c.what;
        EXPECT_EQ(pauses, c.pauses) << c.what;
    }
}
