// The scripts' spell actions tick by tick in both casting forms, from a creature, a door and a
// region: the turn, the casting and release sequences, the cast's tick and what it sends.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "creature/actions/sprite_fixture.h"
#include "animation/creature_animation.h"
#include "core/app/engine_mode.h"
#include "effects/active_effect.h"
#include "messages/creature/message_add_effect.h"
#include "messages/creature/message_creature_state.h"
#include "messages/message_router.h"
#include "messages/world/message_add_trigger.h"
#include "messages/world/message_launch_projectile.h"
#include "rules/creature_stats.h"
#include "rules/spell_file.h"
#include "world/objects/game_door.h"
#include "world/paths/path_grid.h"
#include "world/scripting/spell_numbers.h"

namespace {

constexpr uint32_t kStateDead = 0x800;

// An animation with a cast frame of its own.
class CCastFrameAnimation : public CCreatureAnimation {
public:
    explicit CCastFrameAnimation(int16_t frame) : m_frame(frame) {}
    int16_t GetCastFrame() override { return m_frame; }
    void NextFrame() override { ++m_nFrames; }
    int16_t m_frame;
    int m_nFrames = 0;
};

// Written as a brace list in member order: {5, 0, 1, {{1, 5}}} is minimum level 5, casting time 0,
// target type 1 and one effect of target type 1 with parameter 5. An empty {} keeps the defaults,
// so that ability has casting time 5. Moving a member would silently change the meaning of the
// tables below.
struct SAbilitySpec {
    uint16_t minLevel = 1;
    uint16_t castingTime = 5;
    uint8_t targetType = 1;
    // Effects: target type and first parameter (opcode 12 each).
    std::vector<std::pair<uint8_t, int32_t>> effects = {{1, 1}};
};

// What one tick of an action did.
struct STick {
    // An action still running returns 0, so the default reads as "not finished". The tests expect
    // -1 for an ended action and -2 for a failed one.
    int16_t result = 0;
    int faces = 0;
    int sequences = 0;
    int launches = 0;
    int addEffects = 0;
    // Trigger and parameter lists keep queue order. Tests that don't care about the order sort or
    // count them first.
    std::vector<int16_t> triggers;
    std::vector<int32_t> effectParams;
};

class SpellActionsTest : public test::SpriteTest {
protected:
    void SetUp() override {
        SpriteTest::SetUp();
        // The expected cast ticks depend on the round length. A test that changes it inside a loop
        // has to set it for each row, as the mode 3 rows do with 51.
        Game().m_options.m_nRoundLength = 100;
    }
    // Builds the spell in memory, serialises it and installs it as an override resource. The tests
    // install their spells first and call dimmInit() afterwards, before the first cast.
    void Spell(const char* name, uint16_t type, uint16_t level, std::vector<SAbilitySpec> abilities) {
        SSpellFile spell;
        spell.m_header.m_nSpellType = type;
        spell.m_header.m_nLevel = level;
        for (const SAbilitySpec& a : abilities) {
            CSpellAbility ability;
            ability.m_nTargetType = a.targetType;
            ability.m_nMinLevel = a.minLevel;
            ability.m_nRange = 30;
            ability.m_nCastingTime = a.castingTime;
            // The count must match the block list pushed for the same ability below, since the
            // file writer gets the two separately.
            ability.m_nEffectCount = uint16_t(a.effects.size());
            // Abilities and their effect lists are parallel vectors: entry i of m_abilityEffects
            // belongs to ability i. Both get exactly one entry per pass, even for an ability
            // without effects.
            spell.m_abilities.push_back(ability);
            std::vector<CEffectBlock> blocks;
            for (const auto& [kind, param] : a.effects) {
                CEffectBlock b;
                b.m_nOpcode = 12;
                b.m_nTargetType = kind;
                b.m_nTiming = 1;
                b.m_nParam1 = param;
                blocks.push_back(b);
            }
            spell.m_abilityEffects.push_back(blocks);
        }
        const std::vector<uint8_t> bytes = WriteSpellFile(spell);
        Install(std::string("override/") + name + ".spl", std::string(bytes.begin(), bytes.end()));
    }
    // The level goes into the active and the derived statistics alike, so a cast finds the same
    // level whichever record it reads. It is narrowed to a byte, so pass 0 to 255.
    test::CTracedSprite& Creature(int x, int y, int level = 5) {
        test::CTracedSprite& c = Traced(x, y);
        c.m_bUseDerivedStats = 1;
        std::copy(std::begin(CPathGrid::kSightTable), std::end(CPathGrid::kSightTable), c.m_sightTerrain);
        c.m_objectSpecifier.m_class = 3;
        c.GetActiveStats().m_nLevel1 = uint8_t(level);
        c.m_derivedStats->m_nLevel1 = uint8_t(level);
        return c;
    }
    CMessageRouter& Router() { return m_app->GetMessageRouter(); }
    // Aims the action at the target by a Specific value of its own.
    static void Aim(CScriptAction& action, CGameEntity& target) {
        // The value lies in 200 to 249: id 57 gives 207. Two targets whose ids differ by a
        // multiple of 50 would share it, and a creature left over from an earlier row could then
        // match too. The specifier's remaining fields are 0 and its instance id is -1, so the
        // search rests on this value. The target itself is changed by the call.
        target.GetObjectSpecifier().m_specific = uint8_t(200 + target.m_id % 50);
        action.m_targetSpecifier =
            CObjectSpecifier(0, 0, 0, 0, target.GetObjectSpecifier().m_specific, 0, 0, -1);
    }
    // One step of the caster's current action and what it queued; the messages then run.
    STick Tick(CGameScriptedObject& caster) {
        // The action runs before the tick count rises, so its first call sees the count it was set
        // with. The queue is then read before ProcessMessages() empties it, which makes the counts
        // show what the action itself sent and not what handling those messages brings about.
        STick tick;
        tick.result = caster.ExecuteAction();
        ++caster.m_actionTicks;
        for (int i = 0; i < Router().GetQueuedCount(); ++i) {
            const CEngineMessage* m = Router().GetQueued(i);
            if (dynamic_cast<const CMessageFacePoint*>(m) != nullptr) ++tick.faces;
            if (dynamic_cast<const CMessageSetSequence*>(m) != nullptr) ++tick.sequences;
            if (dynamic_cast<const CMessageLaunchProjectile*>(m) != nullptr) ++tick.launches;
            if (const auto* add = dynamic_cast<const CMessageAddEffect*>(m)) {
                // Counted even when the message carries no effect, whereas effectParams gets an
                // entry just for those that do. The two can therefore differ.
                ++tick.addEffects;
                if (add->m_effect) tick.effectParams.push_back(add->m_effect->m_body.m_nParam1);
            }
            if (const auto* t = dynamic_cast<const CMessageAddTrigger*>(m)) tick.triggers.push_back(t->m_trigger.m_triggerID);
        }
        Router().ProcessMessages();
        return tick;
    }
    // Ticks until the action ends: every tick's result and, for a creature, its sequence.
    std::vector<STick> Run(CGameScriptedObject& caster, int limit, std::vector<int>* sequences = nullptr) {
        // The last element is the tick that ended the action, or a tick with result 0 if the limit
        // came first. Callers check back().result to tell the two apart. A sequence list may be
        // passed for creatures alone, because the caster is then cast to CGameSprite without a
        // check.
        std::vector<STick> ticks;
        for (int i = 0; i < limit; ++i) {
            ticks.push_back(Tick(caster));
            if (sequences != nullptr) sequences->push_back(static_cast<CGameSprite&>(caster).m_sequence);
            if (ticks.back().result != 0) break;
        }
        return ticks;
    }
};

// Traces one spell of casting time 5 through the action ids in both engine modes. With round
// length 100 the cast falls on tick 50; the animation's cast frame 4 puts the release sequence on
// tick 46, four ticks earlier, so tick 45 is the last one of sequence 3.
TEST_F(SpellActionsTest, TheCastWaitsOutTurnCastingAndReleaseByMode) {
    Spell("VMWI105", 1, 1, {{}});
    dimmInit();
    struct Case {
        const char* what;
        int mode;
        int16_t id;
        int roundLength;
        bool facingAway;
        int castTick;
        int lastCastingTick;  // the last tick of sequence 3 (standard casting)
    };
    // A castTick of 0 means the very first call casts and ends the action. A lastCastingTick of -1
    // skips the sequence checks, as for the spells cast on the spot and for mode 3.
    const Case cases[] = {
        {"113 standard", 0, 113, 100, false, 50, 45},
        {"466 standard is 113", 0, 466, 100, false, 50, 45},
        {"113 standard turning", 0, 113, 100, true, 50, 45},
        {"240 standard casts on the spot", 0, 240, 100, false, 0, -1},
        {"181 standard casts on the spot", 0, 181, 100, true, 0, -1},
        {"114 standard", 0, 114, 100, false, 50, 45},
        {"337 standard", 0, 337, 100, false, 50, 45},
        {"113 mode 3", 3, 113, 51, false, 31, -1},
        {"114 mode 3", 3, 114, 51, false, 31, -1},
        {"181 mode 3", 3, 181, 51, false, 0, -1},
    };
    for (const Case& c : cases) {
        // This is a global and keeps its value after the loop, so each test that casts sets it
        // again before its own casts.
        g_nEngineMode = c.mode;
        Game().m_options.m_nRoundLength = c.roundLength;
        auto& caster = Creature(100, 100);
        auto& target = Creature(200, 100);
        caster.m_animation.m_pAnimation = std::make_unique<CCastFrameAnimation>(4);
        // Starting out already facing the target means no turn is asked for, and the ticks counted
        // are those of the casting alone.
        caster.SetDirection(caster.GetDirectionTo(target.m_pos));
        // There are 16 directions, so 8 steps make a half turn: facing 12 becomes (12 + 8) % 16 =
        // 4.
        if (c.facingAway) caster.SetDirection(int16_t((caster.m_nFacing + 8) % 16));
        CScriptAction action(c.id, target.m_pos, 0, 0);
        action.m_text1 = "VMWI105";
        Aim(action, target);
        caster.SetCurrentAction(action);
        std::vector<int> sequences;
        std::vector<STick> ticks;
        if (c.facingAway) {
            // The turn is the creature update's; the action only asks for it.
            ticks.push_back(Tick(caster));
            // Keeps the sequence list in step with the tick list, so that index t means the same
            // tick in both even though this one was run outside Run().
            sequences.push_back(caster.m_sequence);
            // No creature update runs here, so the test completes the turn by hand. Otherwise the
            // caster would still face away on the next tick.
            caster.SetDirection(caster.GetDirectionTo(target.m_pos));
        }
        // Spell 181 in standard casting already ends on the turning tick. Running it again would
        // add a second entry and break the expected count of one.
        if (!c.facingAway || ticks.back().result == 0)
            for (const STick& t : Run(caster, 120, &sequences)) ticks.push_back(t);
        // Ticks are numbered from 0, so a cast on tick 50 makes 51 entries. The check is an ASSERT
        // because the code below indexes both lists up to that tick.
        ASSERT_EQ(int(ticks.size()), c.castTick + 1) << c.what;
        EXPECT_EQ(ticks.back().result, -1) << c.what;
        // The turn request is sent on the first tick even by 181, which casts without waiting for
        // it.
        EXPECT_EQ(ticks.front().faces, c.facingAway && c.mode == 0 ? 1 : 0) << c.what;
        for (int t = 0; t < c.castTick; ++t) EXPECT_EQ(ticks[size_t(t)].result, 0) << c.what << " tick " << t;
        if (c.lastCastingTick >= 0) {
            EXPECT_EQ(sequences[size_t(c.lastCastingTick)], 3) << c.what;
            EXPECT_EQ(sequences[size_t(c.lastCastingTick + 1)], 2) << c.what;
            // Matches the casting time the ability gets from the default SAbilitySpec.
            EXPECT_EQ(caster.m_nCastingTime, 5) << c.what;
        }
        // Standard casting launches by message and raises the cast triggers; mode 3 does neither.
        const STick& cast = ticks.back();
        EXPECT_EQ(cast.launches, c.mode == 0 ? 1 : 0) << c.what;
        const bool wizardTrigger = std::count(cast.triggers.begin(), cast.triggers.end(), 145) > 0;
        EXPECT_EQ(wizardTrigger, c.mode == 0) << c.what;
        // 114 and 337 cast at a point, so there is no target object to receive trigger 161.
        // Trigger 145 is expected from them all the same.
        const bool atObject = c.id != 114 && c.id != 337;
        EXPECT_EQ(std::count(cast.triggers.begin(), cast.triggers.end(), 161), c.mode == 0 && atObject ? 1 : 0)
            << c.what;
        // Tick() has already run the cast's messages. This drops whatever handling them may have
        // queued, so the next row's first tick doesn't count it.
        Router().DeleteQueuedMessages();
    }
}

TEST_F(SpellActionsTest, TheLevelComesFromTheTextOrTheNumber) {
    // The ability of level 1 gives its caster effect parameter 1, that of level 5 parameter 5.
    const std::vector<SAbilitySpec> abilities = {{1, 0, 1, {{1, 1}}}, {5, 0, 1, {{1, 5}}}};
    // Innate, so that the caster level is the creature's level.
    Spell("VMWI112", 3, 1, abilities);
    // The same abilities under a second name: the rows without a text reach it by number, 2112
    // standing for SPWI112.
    Spell("SPWI112", 3, 1, abilities);
    dimmInit();
    struct Case {
        const char* what;
        int mode;
        int16_t id;
        const char* text;
        int32_t p1, p2;
        int casterLevel;
        int32_t expected;
    };
    // The two abilities have minimum levels 1 and 5, so the effect parameter received tells which
    // was chosen. Own level 7 picks the level 5 ability and gives 5. A first integer of 5 beside a
    // text, or a second integer of 5 beside a number, picks it for a level 1 caster as well.
    const Case cases[] = {
        {"text, p1 0: own level 1", 0, 240, "VMWI112", 0, 0, 1, 1},
        {"text, p1 0: own level 7", 0, 240, "VMWI112", 0, 0, 7, 5},
        {"text, p1 5", 0, 240, "VMWI112", 5, 0, 1, 5},
        {"number, p2 5", 0, 240, "", 2112, 5, 1, 5},
        {"number at a point: the caster level, whatever p2", 0, 337, "", 2112, 5, 1, 1},
        {"number at a point in mode 3: statistic 34", 3, 337, "", 2112, 1, 5, 5},
    };
    for (const Case& c : cases) {
        g_nEngineMode = c.mode;
        Game().m_options.m_nRoundLength = 100;
        auto& caster = Creature(100, 100, c.casterLevel);
        auto& target = Creature(200, 100);
        caster.SetDirection(caster.GetDirectionTo(target.m_pos));
        CScriptAction action(c.id, target.m_pos, c.p1, c.p2);
        action.m_text1 = c.text;
        Aim(action, target);
        caster.SetCurrentAction(action);
        // The abilities have casting time 0, so ten ticks are ample. An action that went on longer
        // would leave result 0 and fail the next check.
        const std::vector<STick> ticks = Run(caster, 10);
        ASSERT_EQ(ticks.back().result, -1) << c.what;
        // Each ability holds a single effect, so exactly one parameter shows that a single ability
        // was applied. It also guards the index below.
        ASSERT_EQ(ticks.back().effectParams.size(), 1u) << c.what;
        EXPECT_EQ(ticks.back().effectParams[0], c.expected) << c.what;
        Router().DeleteQueuedMessages();
    }
}

TEST_F(SpellActionsTest, RefusalsAndOtherCasters) {
    Spell("VMWI105", 1, 1, {{1, 0, 1, {{1, 1}}}});
    // Its one ability needs level 9, so the level 1 caster below finds none to use, although the
    // spell itself loads.
    Spell("VMWI109", 1, 1, {{9, 0, 1, {{1, 1}}}});
    dimmInit();
    g_nEngineMode = 0;
    {
        SCOPED_TRACE("181 from a dead caster fails in standard casting only");
        for (int mode : {0, 3}) {
            g_nEngineMode = mode;
            auto& caster = Creature(100, 100);
            auto& target = Creature(200, 100);
            // The dead bit is put into the derived and the active statistics, so the caster counts
            // as dead whichever of them the action looks at.
            caster.m_derivedStats->m_dwStateFlags |= kStateDead;
            caster.GetActiveStats().m_dwStateFlags |= kStateDead;
            CScriptAction action(181, target.m_pos, 0, 0);
            action.m_text1 = "VMWI105";
            Aim(action, target);
            caster.SetCurrentAction(action);
            EXPECT_EQ(Tick(caster).result, mode == 0 ? -2 : -1) << mode;
            Router().DeleteQueuedMessages();
        }
    }
    g_nEngineMode = 0;
    {
        SCOPED_TRACE("no ability of the level, no spell, no target");
        auto& caster = Creature(100, 100, 1);
        auto& target = Creature(200, 100);
        // The first name is a spell with no ability for level 1, the second was never installed.
        // Both must end in -2 on the first tick rather than wait.
        for (const char* spell : {"VMWI109", "VMNONE"}) {
            CScriptAction action(240, target.m_pos, 0, 0);
            action.m_text1 = spell;
            Aim(action, target);
            caster.SetCurrentAction(action);
            EXPECT_EQ(Tick(caster).result, -2) << spell;
        }
        CScriptAction lost(113, target.m_pos, 0, 0);
        lost.m_text1 = "VMWI105";
        // No creature here has Specific 99, since Aim() gives out 200 and above, and the instance
        // id is -1. The spell is valid, so the failure comes from the target alone.
        lost.m_targetSpecifier = CObjectSpecifier(0, 0, 0, 0, 99, 0, 0, -1);
        caster.SetCurrentAction(lost);
        EXPECT_EQ(Tick(caster).result, -2);
    }
    {
        SCOPED_TRACE("a door and a region cast at once with level 1");
        auto& target = Creature(200, 100);
        for (uint8_t type : {CGameEntity::kTypeDoor, uint8_t(0x41)}) {
            // The cast to the common base gives both branches one type, so that the conditional
            // yields a reference to the object made and not a copy.
            CGameScriptedObject& caster = type == CGameEntity::kTypeDoor
                                              ? static_cast<CGameScriptedObject&>(Door(120, 100, 0))
                                              : Scripted(type, 120, 100, 0);
            // A creature would need 50 ticks for 113 with a spell of casting time 5. This one has
            // casting time 0 and the caster is no creature, so a single tick must both launch and
            // finish.
            CScriptAction action(113, target.m_pos, 0, 0);
            action.m_text1 = "VMWI105";
            Aim(action, target);
            caster.SetCurrentAction(action);
            const STick tick = Tick(caster);
            EXPECT_EQ(tick.result, -1) << int(type);
            EXPECT_EQ(tick.launches, 1) << int(type);
            EXPECT_EQ(tick.effectParams, std::vector<int32_t>{1}) << int(type);
            Router().DeleteQueuedMessages();
        }
    }
}

TEST_F(SpellActionsTest, ApplySpellAtOnceDeliversTheFirstAbilityByMessage) {
    // The first ability whatever the caster's level: types 1 and 9 to the actor, 2 to the target,
    // 7 to the target's group.
    Spell("VMBLESS", 2, 1, {{9, 0, 1, {{1, 11}, {9, 19}, {2, 12}, {7, 17}}}, {10, 0, 1, {{1, 99}}}});
    dimmInit();
    for (int mode : {0, 3}) {
        g_nEngineMode = mode;
        auto& actor = Creature(100, 100, 20);
        auto& target = Creature(200, 100);
        // Gives the target a Specific value of its own in each pass, 210 and then 213. The group
        // effect of type 7 then reaches this target and not the one left in the area by the pass
        // before.
        target.GetObjectSpecifier().m_specific = uint8_t(210 + mode);
        CScriptAction action(160, target.m_pos, 0, 0);
        action.m_text1 = "VMBLESS";
        // Only the instance id finds the target.
        action.m_targetSpecifier = CObjectSpecifier(0, 0, 0, 0, 99, 0, 0, target.m_id);
        actor.SetCurrentAction(action);
        const STick tick = Tick(actor);
        EXPECT_EQ(tick.result, -1) << mode;
        EXPECT_EQ(tick.launches, 0) << mode;
        EXPECT_TRUE(tick.triggers.empty()) << mode;
        // Sorted because the test fixes which effects are sent, not their order.
        std::vector<int32_t> params = tick.effectParams;
        std::sort(params.begin(), params.end());
        // 11 and 19 are the actor's, 12 the target's and 17 the group's. 99 must be missing: the
        // actor's level 20 would qualify for the second ability, but the level isn't consulted.
        EXPECT_EQ(params, (std::vector<int32_t>{11, 12, 17, 19})) << mode;
        Router().DeleteQueuedMessages();
    }
}

TEST_F(SpellActionsTest, SpellNumbersOfNames) {
    struct Case {
        const char* name;
        int32_t level;
        int32_t expected;
    };
    // The prefix gives the thousands and the digits are added: SPPR502 is 1000 + 502, and lower
    // case is accepted. A name of another form counts as 4000 plus 100 times the level, so VMBOLTX
    // at level 2 gives 4200. In the rows with digits the level agrees with the first of them.
    for (const Case& c : {Case{"SPWI104", 1, 2104}, Case{"spin310", 3, 3310}, Case{"SPPR502", 5, 1502},
                          Case{"SPCL212", 2, 4212}, Case{"VMBOLTX", 2, 4200}, Case{"VMBOLT", 0, 4000}})
        EXPECT_EQ(SpellResourceNameToId(CResourceName(c.name), c.level), c.expected) << c.name;
}

}  // namespace

namespace {

TEST_F(SpellActionsTest, AWildSurgeTakesTheCastsPlaceUnlessItIsHeldOff) {
    Spell("VMWI105", 1, 1, {{1, 0, 1, {{1, 1}}}});
    dimmInit();
    g_nEngineMode = 0;
    struct Case {
        const char* what;
        bool forced;
        uint32_t stat153;
        uint32_t stat189;
        int32_t p2;
        bool surges;
    };
    // 240 casts on its first tick, so one Tick() per row shows the whole outcome. The suppressing
    // row is forced as well, which proves that a second integer of 4 wins over the debug keys.
    const Case cases[] = {
        {"forced by the debug keys", true, 0, 0, 0, true},
        {"statistic 153", false, 3, 0, 0, true},
        {"statistic 189 holds it off", false, 3, 2, 0, false},
        {"a second integer suppresses the test", true, 0, 0, 4, false},
        {"no cause", false, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        auto& caster = Creature(100, 100);
        auto& target = Creature(200, 100);
        caster.SetDirection(caster.GetDirectionTo(target.m_pos));
        // Written in both directions, because the value belongs to the game and not to the caster.
        // A forced row would otherwise carry over into the next one.
        Game().m_nForcedSurge = c.forced ? 1 : 0;
        caster.GetActiveStats().m_nStat153 = c.stat153;
        caster.GetActiveStats().m_nStat189 = c.stat189;
        CScriptAction action(240, target.m_pos, 0, c.p2);
        action.m_text1 = "VMWI105";
        Aim(action, target);
        caster.SetCurrentAction(action);
        const STick tick = Tick(caster);
        EXPECT_EQ(tick.result, -1) << c.what;
        // The size is checked before entry 0 is read below. A caster that doesn't surge must have
        // recorded nothing at all.
        EXPECT_EQ(caster.m_wildSurges.size(), c.surges ? 1u : 0u) << c.what;
        EXPECT_EQ(tick.launches, c.surges ? 0 : 1) << c.what << ": the surge discards the projectile";
        if (c.surges) {
            EXPECT_EQ(caster.m_wildSurges[0].m_nTargetId, target.m_id) << c.what;
            // The recorded value is statistic 153 as it stood at the cast: 3 in the second row, 0
            // when the surge was forced.
            EXPECT_EQ(caster.m_wildSurges[0].m_nSurgeStat, int32_t(c.stat153)) << c.what;
        }
        Router().DeleteQueuedMessages();
    }
    Game().m_nForcedSurge = 0;
}

TEST_F(SpellActionsTest, PartyItemsAreAskedOfTheCharacterListInOrder) {
    InstallItem("VMKEY", ItemRecord(0, 0, false));
    dimmInit();
    auto& first = Creature(100, 100);
    auto& second = Creature(140, 100);
    // The item goes to the second member alone, so a true answer proves that the search went on
    // past the first.
    PutItem(second, 15, "VMKEY");
    struct Case {
        const char* what;
        int32_t firstId;
        bool expected;
    };
    const Case cases[] = {
        {"the second member holds it", first.m_id, true},
        {"a first entry that names no object ends the walk", 9999, false},
    };
    // The slots hold ids, not pointers. With 9999 in front the holder is still listed behind it,
    // yet the answer must be false, since the walk stops at an id that can't be resolved.
    for (const Case& c : cases) {
        Game().m_aPortraitIds[0] = c.firstId;
        Game().m_aPortraitIds[1] = second.m_id;
        Game().m_nCharacterCount = 2;
        EXPECT_EQ(Game().PartyHasItem(CResourceName("VMKEY")), c.expected) << c.what;
        EXPECT_FALSE(Game().PartyHasItem(CResourceName("VMNONE"))) << c.what;
    }
    // Puts the character list back to no members, so that the game keeps no ids of this test's
    // creatures.
    Game().m_aPortraitIds[0] = Game().m_aPortraitIds[1] = -1;
    Game().m_nCharacterCount = 0;
}

}  // namespace

#include "messages/display/message_display.h"
#include "screens/create_char/screen_create_char.h"
#include "writers/item_writer.h"

namespace {

// What a cast queued: the add-effect messages by their target, the launches and triggers.
struct SSent {
    std::vector<int32_t> effectTargets;
    int launches = 0;
    int refusals = 0;
    std::vector<int16_t> triggers;
    // Stays 0xFFFF when nothing was launched. With several launches the last one's number is kept.
    uint16_t projectile = 0xFFFF;
};

class CastOperationsTest : public SpellActionsTest {
protected:
    // Reads the queue and then deletes it without running it, so the effects are recorded but not
    // delivered by this call. Call it once per cast: a second call finds nothing, and a cast whose
    // messages were not collected would be counted with the next.
    SSent Sent() {
        SSent sent;
        for (int i = 0; i < Router().GetQueuedCount(); ++i) {
            const CEngineMessage* m = Router().GetQueued(i);
            if (dynamic_cast<const CMessageAddEffect*>(m) != nullptr) sent.effectTargets.push_back(m->m_targetId);
            if (const auto* l = dynamic_cast<const CMessageLaunchProjectile*>(m)) {
                ++sent.launches;
                sent.projectile = l->m_nProjectile;
            }
            if (dynamic_cast<const CMessageDisplayStringRef*>(m) != nullptr) ++sent.refusals;
            if (const auto* t = dynamic_cast<const CMessageAddTrigger*>(m)) sent.triggers.push_back(t->m_trigger.m_triggerID);
        }
        Router().DeleteQueuedMessages();
        return sent;
    }
};

TEST_F(CastOperationsTest, EffectsGoWhereTheirTargetTypeSendsThem) {
    // One spell per target type, each with a single effect, so every target listed in a row comes
    // from that type alone.
    for (uint8_t kind = 1; kind <= 10; ++kind) {
        const std::string name = "VMTT" + std::to_string(kind);
        Spell(name.c_str(), 1, 1, {{1, 0, 1, {{kind, 1}}}});
    }
    dimmInit();
    g_nEngineMode = 0;
    auto& caster = Creature(100, 100);
    auto& target = Creature(200, 100);
    auto& member = Creature(300, 100);
    // The target is the one creature here with Specific 7; caster and member are set to 0 below.
    // The group of type 7 is therefore the target by itself.
    target.GetObjectSpecifier().m_specific = 7;
    // The member is made part of the character list, which types 3, 4, 6 and 8 reach. The caster
    // is left out of it so that the two can be told apart.
    Game().m_aPortraitIds[0] = member.m_id;
    Game().m_nCharacterCount = 1;
    const int32_t c = caster.m_id, t = target.m_id, m = member.m_id;
    struct Case {
        uint8_t kind;
        std::vector<int32_t> atObject;
        std::vector<int32_t> atPoint;
    };
    // The instant projectile hands types 2 and 9 on as it is launched at an object; 7 at a point
    // has no group to reach.
    const Case cases[] = {
        {1, {c}, {c}},          {2, {t}, {}},   {3, {m}, {m}},       {4, {c, t, m}, {c, t, m}},
        {5, {c, t}, {c, t}},    {6, {c, m}, {c, m}}, {7, {t}, {}},  {8, {t, m}, {t, m}},
        {9, {c}, {}},           {10, {}, {}},
    };
    caster.GetObjectSpecifier().m_specific = 0;
    member.GetObjectSpecifier().m_specific = 0;
    for (const Case& k : cases) {
        const CResourceName name(("VMTT" + std::to_string(k.kind)).c_str());
        // The cast methods are called directly and not through an action, so there are no turn and
        // casting ticks, and everything sent is in the queue on return.
        ASSERT_EQ(caster.CastSpellAtObject(name, &target, false, -1, nullptr, false, false), -1) << int(k.kind);
        SSent sent = Sent();
        std::sort(sent.effectTargets.begin(), sent.effectTargets.end());
        // Both sides are sorted because ids follow creation order and the effects may be sent in
        // another.
        std::vector<int32_t> expected = k.atObject;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(sent.effectTargets, expected) << "at an object, type " << int(k.kind);
        EXPECT_EQ(sent.launches, 1);
        EXPECT_EQ(std::count(sent.triggers.begin(), sent.triggers.end(), 161), 1);

        ASSERT_EQ(caster.CastSpellAtPoint(name, CPosition{400, 300}, false, -1, nullptr, false, false), -1);
        sent = Sent();
        std::sort(sent.effectTargets.begin(), sent.effectTargets.end());
        expected = k.atPoint;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(sent.effectTargets, expected) << "at a point, type " << int(k.kind);
        // A point has no object to tell of the cast, while the cast trigger 145 is still raised.
        EXPECT_EQ(std::count(sent.triggers.begin(), sent.triggers.end(), 161), 0);
        EXPECT_GT(std::count(sent.triggers.begin(), sent.triggers.end(), 145), 0);
    }
    Game().m_aPortraitIds[0] = -1;
    Game().m_nCharacterCount = 0;
}

// Spells of type 5 last the caster's own duration percentage, the word of its block that opcode
// 99's form 2 writes; wizard spells their statistic 53 (form 0).
TEST_F(CastOperationsTest, TheDurationPercentageOfOpcode99ScalesTheCastsEffects) {
    // Makes a spell with one timed effect of duration 20, which any percentage but 100 changes
    // visibly.
    const auto lasting = [&](const char* name, uint16_t type) {
        SSpellFile spell;
        spell.m_header.m_nSpellType = type;
        spell.m_header.m_nLevel = 1;
        CSpellAbility ability;
        ability.m_nTargetType = 1;
        ability.m_nMinLevel = 1;
        ability.m_nRange = 30;
        ability.m_nEffectCount = 1;
        spell.m_abilities.push_back(ability);
        CEffectBlock effect;
        effect.m_nOpcode = 32;
        effect.m_nTargetType = 1;
        effect.m_nTiming = 0;
        effect.m_nDuration = 20;
        spell.m_abilityEffects.push_back({effect});
        const std::vector<uint8_t> bytes = WriteSpellFile(spell);
        Install(std::string("override/") + name + ".spl", std::string(bytes.begin(), bytes.end()));
    };
    lasting("VMINNATE", 5);
    lasting("VMARCANE", 1);
    dimmInit();
    g_nEngineMode = 0;
    struct Case {
        const char* spell;
        int32_t form, percent, duration;
    };
    // Each spell type is tried with its own form and with the other. VMINNATE with form 2 at 50
    // gives 20 * 50 / 100 = 10, VMARCANE with form 0 at 150 gives 30, and the crossed pairs stay
    // at 20.
    for (const Case& k : {Case{"VMINNATE", 2, 50, 10}, Case{"VMINNATE", 0, 50, 20}, Case{"VMARCANE", 0, 150, 30},
                          Case{"VMARCANE", 2, 50, 20}}) {
        SCOPED_TRACE(std::string(k.spell) + " form " + std::to_string(k.form));
        auto& caster = Creature(100, 100);
        auto& target = Creature(200, 100);
        CEffectBlock r;
        InitEffectRecord(r, 99);
        r.m_nParam1 = k.percent;
        r.m_nParam2 = k.form;
        r.m_nTiming = 9;
        caster.AddEffect(CActiveEffect::Create(r, CActiveEffect::kNoPoint, -1, CActiveEffect::kNoPoint, -1),
                         CGameSprite::kTimedEffects, 0, 1);
        // The effect has to be worked into the creature's state before the cast reads the
        // percentage, so the change is flagged first and the refresh follows.
        caster.m_bEffectsChanged = 1;
        caster.RefreshState();
        // Clears what adding the effect and refreshing queued, since the search below would accept
        // any add-effect message.
        Router().DeleteQueuedMessages();
        ASSERT_EQ(caster.CastSpellAtObject(CResourceName(k.spell), &target, false, -1, nullptr, false, true), -1);
        const CMessageAddEffect* sent = nullptr;
        for (int i = 0; i < Router().GetQueuedCount(); ++i)
            if (const auto* m = dynamic_cast<const CMessageAddEffect*>(Router().GetQueued(i))) sent = m;
        ASSERT_NE(sent, nullptr);
        EXPECT_EQ(sent->m_effect->m_body.m_nDuration, k.duration);
        Router().DeleteQueuedMessages();
    }
}

TEST_F(CastOperationsTest, ModifiersScreensRangesAndItems) {
    Spell("VMSELF", 1, 1, {{1, 0, 1, {{1, 1}}}});
    SItemFile wand = ItemRecord(35, 0, false);
    CItemAbility zap;
    zap.m_nType = 3;
    // Unlimited range, which the last block expects to replace projectile 5 by projectile 1.
    zap.m_nRange = 0xFFFF;
    zap.m_nProjectile = 5;
    wand.m_abilities = {zap};
    InstallItem("VMWAND", wand);
    dimmInit();
    g_nEngineMode = 0;
    auto& caster = Creature(100, 100);
    auto& target = Creature(200, 100);
    const CResourceName self("VMSELF");
    {
        SCOPED_TRACE("no effects made: the projectile still flies and the triggers are raised");
        SpellCastModifiers none;
        none.m_bApplyEffects = 0;
        ASSERT_EQ(caster.CastSpellAtObject(self, &target, false, -1, &none, false, false), -1);
        const SSent sent = Sent();
        EXPECT_TRUE(sent.effectTargets.empty());
        EXPECT_EQ(sent.launches, 1);
        EXPECT_GT(std::count(sent.triggers.begin(), sent.triggers.end(), 145), 0);
    }
    {
        SCOPED_TRACE("caster effects carried by the projectile");
        SpellCastModifiers carry;
        carry.m_bCarryCasterEffects = 1;
        ASSERT_EQ(caster.CastSpellAtObject(self, &target, false, -1, &carry, false, false), -1);
        // The effect is of target type 1 and would normally go to the caster. Carried by the
        // projectile, it is sent to whoever is hit.
        EXPECT_EQ(Sent().effectTargets, std::vector<int32_t>{target.m_id});
    }
    {
        SCOPED_TRACE("the character generation screen applies the caster's own effect at once");
        if (m_app->GetEngineCreateChar() == nullptr) m_app->m_pEngineCreateChar = std::make_unique<CScreenCreateChar>();
        m_app->m_pActiveEngine = m_app->GetEngineCreateChar();
        ASSERT_EQ(caster.CastSpellAtObject(self, &target, false, -1, nullptr, false, true), -1);
        // The effect is put on the caster directly, so no message is left to find. The same spell
        // cast at a point, below, still sends one.
        EXPECT_TRUE(Sent().effectTargets.empty());
        // At a point there is no such exception.
        ASSERT_EQ(caster.CastSpellAtPoint(self, target.m_pos, false, -1, nullptr, false, true), -1);
        EXPECT_EQ(Sent().effectTargets, std::vector<int32_t>{caster.m_id});
        // The active screen changes how later casts deliver effects, so it is cleared before the
        // next block.
        m_app->m_pActiveEngine = nullptr;
    }
    {
        SCOPED_TRACE("range 30 cells: exactly there casts, a cell beyond refuses with its text");
        // A cell is 16 pixels wide: 30 cells are 480 pixels, which puts this creature at x 580,
        // and the one beyond at 596. Both share the caster's row, so the distance is purely
        // horizontal.
        auto& near = Creature(100 + 30 * 16, 100);
        auto& far = Creature(100 + 31 * 16, 100);
        EXPECT_EQ(caster.CastSpellAtObject(self, &near, true, 1950, nullptr, false, true), -1);
        EXPECT_EQ(Sent().refusals, 0);
        EXPECT_EQ(caster.CastSpellAtObject(self, &far, true, 1950, nullptr, false, true), -2);
        SSent sent = Sent();
        EXPECT_EQ(sent.refusals, 1);
        EXPECT_EQ(sent.launches, 0);
        // With -1 in place of a text number the refusal is silent, but the result is still -2.
        EXPECT_EQ(caster.CastSpellAtPoint(self, far.m_pos, true, -1, nullptr, false, true), -2);
        EXPECT_EQ(Sent().refusals, 0);
        EXPECT_EQ(caster.CastSpellAtPoint(self, near.m_pos, true, -1, nullptr, false, true), -1);
        // Called just to empty the queue for the next block.
        Sent();
    }
    {
        SCOPED_TRACE("an item ability of unlimited range flies as projectile 1");
        PutItem(caster, 15, "VMWAND");
        CItemInstance* item = caster.m_inventory[15].get();
        EXPECT_EQ(caster.UseItemAbilityAtObject(item, 0, nullptr), -2);
        // The wand has one ability, so index 3 is out of range and must be refused even with a
        // valid target.
        EXPECT_EQ(caster.UseItemAbilityAtObject(item, 3, &target), -2);
        EXPECT_EQ(caster.UseItemAbilityAtObject(item, 0, &target), -1);
        const SSent sent = Sent();
        // The queue holds the output of all three calls, so a count of one also shows that the two
        // refused uses launched nothing.
        EXPECT_EQ(sent.launches, 1);
        EXPECT_EQ(sent.projectile, 1) << "the instant projectile";
        // Using an item raises none of the triggers that a spell cast does.
        EXPECT_TRUE(sent.triggers.empty());
    }
}

}  // namespace
