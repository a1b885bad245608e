// Scripts change creatures: dice and limited changes, a statistic changed by kind, and the
// actions that change a creature through messages, read back from the router.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/app/engine_mode.h"
#include "core/types/limited_change.h"
#include "core/types/random.h"
#include "creature/actions/sprite_fixture.h"
#include "creature/state/color_choices.h"
#include "effects/active_effect.h"
#include "game/vel_game.h"
#include "messages/creature/message_action_queue.h"
#include "messages/creature/message_add_effect.h"
#include "messages/creature/message_creature_changes.h"
#include "messages/message_router.h"
#include "messages/world/message_area_objects.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/names/variable_hash.h"
#include "rules/item_instance.h"
#include "rules/rule_book.h"
#include "script/script_compiler.h"
#include "support/test_paths.h"
#include "world/area/game_area.h"
#include "world/objects/overhead_text.h"
#include "writers/creature_writer.h"
#include "writers/sample_area.h"

namespace change_statistic_test {

// The roll of 0x2605 (count 2 in bits 12-15, sides 0x60 in bits 4-11, bonus 5) drawn from the
// generator as seeded, by hand.
int32_t RollOf2605(uint32_t seed) {
    // Seeding happens inside the helper, so a caller that seeds the generator again with the same
    // number and rolls at once draws the same two values. Anything drawn in between would break
    // the match.
    EngineSeed(seed);
    int32_t sum = 5;
    // Each die keeps 15 bits of the draw and scales them to 0-95 before adding 1. A draw of 0x4000
    // gives 16384 * 96 / 32768 = 48, so the die shows 49. With the bonus, the two dice span 7 to
    // 197.
    for (int i = 0; i < 2; ++i) sum += ((EngineRand() & 0x7FFF) * 0x60 >> 15) + 1;
    return sum;
}

TEST(DiceAndLimits, RollsLimitsAndTheirWidths) {
    // Both sides seed with 7 themselves, so the order in which the macro evaluates its arguments
    // does not matter.
    EXPECT_EQ([] { EngineSeed(7); return RollDice(0x2605); }(), RollOf2605(7));
    // Sides 0 rolls 1 per die; bits above 15 are ignored; no count is the bonus alone.
    EngineSeed(1);
    // 0x3003 is three dice with no sides and a bonus of 3, so 3 * 1 + 3 = 6.
    EXPECT_EQ(RollDice(0x3003), 6);
    // Without the bits above 15, 0x70005 is 0x0005: a count of 0 and a bonus of 5.
    EXPECT_EQ(RollDice(0x70005), 5);
    // An amount counts as dice once the count in bits 12-15 is not zero. 0x0FFF is therefore the
    // largest plain amount and 0x1000 the smallest dice amount, which matters to callers passing
    // large plain numbers.
    EXPECT_FALSE(IsDiceAmount(0x0FFF));
    EXPECT_TRUE(IsDiceAmount(0x1000));
    for (uint32_t seed : {1u, 2u, 99u}) {
        EngineSeed(seed);
        EXPECT_EQ(RandomBelowWide(1), 0);
    }

    struct SCase {
        int32_t current, amount, minimum, maximum, mode, stored;
    };
    // Mode 3 sets and mode 0 adds, and the limits apply to the signed result before it is stored.
    // In the second case 3 - 5 is -2, which is held at 0; wrapped to a byte first, it would be 254
    // and end at 20.
    const SCase u8Cases[] = {
        {3, 25, 0, 20, 3, 20}, {3, -5, 0, 20, 0, 0}, {10, 5, 0, 20, 0, 15}, {10, -50, 7, 20, 3, 7},
    };
    for (const SCase& c : u8Cases) {
        uint8_t place = uint8_t(c.current);
        ChangeUnsigned8WithLimits(place, c.amount, c.minimum, c.maximum, c.mode);
        EXPECT_EQ(place, c.stored) << c.current << " " << c.amount << " mode " << c.mode;
    }
    // The signed 16-bit form reads its place with its sign and answers the new value.
    int16_t signedPlace = -10;
    EXPECT_EQ(ChangeSigned16WithLimits(signedPlace, 4, -20, 20, 0), -6);
    // 0xFFF0 + 0x20 is 0x10010, above the maximum; a sum kept to 16 bits would be 0x0010 and pass
    // both limits.
    uint16_t wide = 0xFFF0;
    ChangeUnsigned16WithLimits(wide, 0x20, 1, 0xFFFF, 0);
    EXPECT_EQ(wide, 0xFFFF) << "the sum is formed in 32 bits before the maximum";
    // The sum of -200 is held at -150, which a signed byte cannot carry, so the place ends up
    // holding 106. The limits do not take the width of the field into account; that is left to the
    // caller.
    int8_t small = -100;
    ChangeSigned8WithLimits(small, -100, -150, 150, 0);
    EXPECT_EQ(small, int8_t(-150));
    // Here the maximum of 400 is wider than the byte, so 300 passes the limit and is stored as 300
    // - 256 = 44.
    uint8_t wrapped = 0;
    ChangeUnsigned8WithLimits(wrapped, 300, 0, 400, 3);
    EXPECT_EQ(wrapped, uint8_t(300)) << "the result is stored at the field's width";
}

// Gives the tests creatures built from written creature files, byte access to their stored
// records, and a way to run one script action at once and look at the messages it leaves in the
// router. Messages stay queued until a test processes or deletes them, so tests that count them
// empty the queue first.
class ChangeStatisticTest : public test::SpriteTest {
protected:
    void SetUp() override {
        SpriteTest::SetUp();
        // The experience table goes in before dimmInit and is loaded into the rule book after it.
        // The experience test computes its expected values from these rows, so changing a number
        // here changes those cases too.
        Install("override/XPLEVEL.2da",
                "2DA V1.0\n0\n 1 2 3 4\nMAGE 0 2500 5000 10000\nFIGHTER 0 1250 4000 8000\n");
        dimmInit();
        Game().GetRuleBook().m_tabXPLevel.Load("XPLEVEL");
        g_nEngineMode = 1;
    }
    void TearDown() override {
        // The queue is emptied while the objects its messages refer to still exist; only then are
        // the objects removed and the base fixture taken down.
        Router().DeleteQueuedMessages();
        RemoveObjects();
        SpriteTest::TearDown();
    }
    // A creature read from a creature file of the writer's.
    test::CTracedSprite& Creature(int16_t hitPoints = 30, int16_t maximum = 40, uint8_t classId = 2, int x = 200) {
        // The helper returns a reference, so its check is an EXPECT: gtest's ASSERT macros return
        // without a value and compile only in functions returning void. A failed load is reported,
        // and the test goes on with the creature as it is.
        test::CTracedSprite& c = Traced(x, 150);
        SCreatureFile file;
        file.HitPoints(hitPoints, maximum).Identity(128, 0, 1, classId, 0, 1, 0).Level(1, 10);
        EXPECT_TRUE(c.LoadFromCreatureData(WriteCreatureFileImage(file), 0));
        c.m_objectSpecifier.m_EA = c.m_secondSpecifier.m_EA = c.m_storedSpecifier.m_EA = 128;
        return c;
    }
    // The stored record's byte at a creature-file offset.
    static uint8_t StoredByte(const CGameSprite& c, size_t creOffset) { return c.m_storedStats.ToBytes()[creOffset - 8]; }
    // Offsets are those of the creature file, and the record starts 8 bytes into it, so 0x54 is
    // index 0x4C. An offset below 8 would wrap around and must not be passed.
    static void SetStoredByte(CGameSprite& c, size_t creOffset, uint8_t value) {
        // ToBytes hands out a copy, so the changed byte reaches the creature when FromBytes reads
        // the whole record back.
        auto bytes = c.m_storedStats.ToBytes();
        bytes[creOffset - 8] = value;
        uint8_t raw[CCreatureBaseStats::kSize];
        std::memcpy(raw, bytes.data(), sizeof raw);
        c.m_storedStats.FromBytes(raw);
    }
    // Collects the queued messages of one class in queue order, leaving them in the queue. The
    // pointers still belong to the router and dangle once the messages are processed or deleted,
    // so a test calls this again after either.
    template <class M>
    std::vector<const M*> Queued() {
        std::vector<const M*> found;
        for (int i = 0; i < Router().GetQueuedCount(); ++i)
            if (const auto* m = dynamic_cast<const M*>(Router().GetQueued(i))) found.push_back(m);
        return found;
    }
    // The actor runs one action aimed at the target.
    int16_t Run(CGameSprite& actor, const CGameSprite* target, int16_t id, int32_t p1 = 0, int32_t p2 = 0, int32_t p3 = 0) {
        // The specifier's own fields stay neutral and the target is found by its instance id. A
        // null target becomes 999999, an id meant to match no creature, which is how the tests
        // reach each action's answer for a missing target.
        CScriptAction action(id, CObjectSpecifier(0, 0, 0, 0, 0, 0, 0, -1), p1, p2, p3);
        action.m_targetSpecifier.m_instanceID = target != nullptr ? target->m_id : 999999;
        actor.SetCurrentAction(action);
        return actor.ExecuteAction();
    }
};

TEST_F(ChangeStatisticTest, KindsChangeTheirFieldsWithinTheirLimits) {
    // The answer is the signed amount asked for, not the change that took place. Kind 41 goes from
    // 10 to 25 yet answers 30, and lowering by 5 answers -5 even when the byte stops at 0.
    struct SCase {
        const char* what;
        int32_t kind, mode, amount;
        size_t creOffset;
        uint8_t before, after;
        int32_t answer, name;
    };
    // Modes here are 0 to add, 1 to subtract and 3 to set. The dice case has one side, so its roll
    // is fixed at 1 + 5 = 6 and needs no seed. Kinds 5 and 60 leave their byte alone but still
    // answer the signed amount and ask for a refresh.
    const SCase cases[] = {
        {"kind 9 set past its maximum", 9, 3, 25, 0x54, 3, 20, 25, -1},
        {"kind 9 lowered past 0", 9, 1, 5, 0x54, 3, 0, -5, -1},
        {"kind 14 a signed byte", 14, 1, 40, 0x59, 0, uint8_t(-40), -40, -1},
        // Bits above 15 play no part: 1 die of 1 side plus 5.
        {"kind 25 a dice amount with high bits", 25, 3, int32_t(0xFFFF1015u), 0x66, 0, 6, 6, -1},
        {"kind 36 raised", 36, 0, 3, 0x238, 10, 13, 3, 0xF00725},
        {"kind 41 held at 25", 41, 0, 30, 0x23D, 10, 25, 30, 0xF00729},
        {"kind 48 held at 10", 48, 3, 0, 0x44, 50, 10, 0, -1},
        {"kind 5 changes nothing", 5, 0, 9, 0x54, 3, 3, 9, -1},
        {"kind 60 changes nothing", 60, 1, 9, 0x54, 3, 3, -9, -1},
    };
    for (const SCase& c : cases) {
        CGameSprite& creature = Creature();
        SetStoredByte(creature, c.creOffset, c.before);
        // The odd starting value shows that the name is written in each case, with -1 for a kind
        // that has none.
        int32_t name = 12345;
        EXPECT_EQ(creature.ChangeStatistic(c.kind, c.mode, c.amount, &name), c.answer) << c.what;
        EXPECT_EQ(StoredByte(creature, c.creOffset), c.after) << c.what;
        EXPECT_EQ(name, c.name) << c.what;
        EXPECT_EQ(creature.m_bRefreshPending, 1) << c.what;
    }

    // Kind 1 moves the current hit points with the maximum.
    CGameSprite& hurt = Creature(30, 40);
    hurt.ChangeStatistic(1, 0, 10, nullptr);
    EXPECT_EQ(hurt.GetStoredHitPoints(), 40);
    EXPECT_EQ(hurt.GetStoredMaxHitPoints(), 50);
    CGameSprite& whole = Creature(40, 40);
    // 40 - 45 is -5, but both the maximum and the current hit points stop at 1, so this kind does
    // not kill a creature by lowering its maximum.
    whole.ChangeStatistic(1, 1, 45, nullptr);
    EXPECT_EQ(whole.GetStoredHitPoints(), 1);
    EXPECT_EQ(whole.GetStoredMaxHitPoints(), 1);

    // Kind 39's band moves the luck byte without limits.
    struct SBand {
        uint8_t before;
        int32_t mode, amount;
        int8_t luckAfter;
    };
    // The luck byte moves by the difference between the bands of the old and new values. From 17
    // to 18 is one band up, from 25 to 14 three down, and 15 to 17 stays within one band. The
    // second case starts from 0, so the byte must be able to go negative and is read with its
    // sign.
    for (const SBand& b : {SBand{17, 0, 1, 1}, SBand{25, 3, 14, -3}, SBand{15, 0, 2, 0}}) {
        CGameSprite& strong = Creature();
        SetStoredByte(strong, 0x23B, b.before);
        SetStoredByte(strong, 0x6D, 0);
        strong.ChangeStatistic(39, b.mode, b.amount, nullptr);
        EXPECT_EQ(int8_t(StoredByte(strong, 0x6D)), b.luckAfter) << int(b.before);
    }

    // A dice amount is rolled before the change.
    CGameSprite& rolled = Creature();
    // The expected roll is worked out first and the generator seeded again with 33, so
    // ChangeStatistic draws the same two numbers. The byte starts at 0, so it ends equal to the
    // roll.
    SetStoredByte(rolled, 0x23C, 0);
    const int32_t expected = RollOf2605(33);
    EngineSeed(33);
    EXPECT_EQ(rolled.ChangeStatistic(40, 0, 0x2605, nullptr), expected);
    EXPECT_EQ(StoredByte(rolled, 0x23C), expected);
}

TEST_F(ChangeStatisticTest, ExperienceToTheNextLevelTravelsAsAnEffect) {
    struct SCase {
        const char* what;
        uint8_t classId;
        uint32_t experience;
        uint32_t tripleClass;
        int32_t mode;
        int effects;
        int32_t value;
    };
    // For the fighter-mage the gaps are 5500 for the fighter and 7500 for the mage. The smaller
    // one counts, doubled because each class receives half of what is gained: 11000. Kept apart,
    // the fighter's gap is simply 1250 - 100 = 1150.
    const SCase cases[] = {
        {"a fighter at level 1", 2, 0, 0, 0, 1, 1250},
        // Each class counts half of 5000: fighter 8000 - 2500 (5000 passes 4000), mage 10000 - 2500.
        {"a fighter-mage", 7, 5000, 0, 0, 1, 2 * (8000 - 2500)},
        {"mode 3 changes nothing", 2, 0, 0, 3, 0, 0},
        {"a class without a table", 20, 0, 0, 0, 0, 0},
        {"kept apart, a fighter", 2, 100, 1, 0, 1, 1150},
        {"kept apart, a class outside 1-4", 5, 100, 1, 0, 0, 0},
    };
    for (const SCase& c : cases) {
        // The effects are counted per case, so what the previous case queued has to go first.
        Router().DeleteQueuedMessages();
        CGameSprite& creature = Creature(30, 40, c.classId);
        creature.m_storedStats.m_nXP = c.experience;
        creature.m_storedStats.m_nLevel1 = 1;
        creature.m_storedStats.m_nLevel2 = 1;
        creature.m_objectSpecifier.m_class = c.classId;
        // The flag on the next line lives in the derived stats, so these are loaded first; loading
        // them afterwards could replace the case's value.
        creature.LoadDerivedStats(true);
        creature.m_derivedStats->m_bTripleClass = c.tripleClass;
        // The amount passed is 0, so the value in the effect can come only from the table and the
        // stored experience.
        creature.ChangeStatistic(34, c.mode, 0, nullptr);
        const auto sent = Queued<CMessageAddEffect>();
        // This has to be an ASSERT, because the lines below index the first message.
        ASSERT_EQ(int(sent.size()), c.effects) << c.what;
        if (c.effects == 0) continue;
        EXPECT_EQ(sent[0]->m_targetId, creature.m_id) << c.what;
        EXPECT_EQ(sent[0]->m_sourceId, creature.m_id) << c.what;
        const CEffectBody& body = sent[0]->m_effect->m_body;
        EXPECT_EQ(body.m_nOpcode, 104) << c.what;
        EXPECT_EQ(body.m_nTiming, 1) << c.what;
        EXPECT_EQ(body.m_nParam1, c.value) << c.what;
    }
}

TEST_F(ChangeStatisticTest, ActionsChangeTheTargetThroughItsOwner) {
    CGameSprite& actor = Creature(30, 40, 2, 100);
    // 441: the proficiency moved by int2.
    CGameSprite& learner = Creature();
    learner.SetProficiency(89, 2, 1);
    // The state is refreshed before the action and again before the read, so that both work from
    // the current proficiency: 2 + 3 = 5.
    learner.RefreshState(1);
    EXPECT_EQ(Run(actor, &learner, 441, 89, 3), -1);
    learner.RefreshState(1);
    EXPECT_EQ(learner.GetProficiency(89), 5);

    // 442: a loss without feedback, a gain held at 255; none: -2.
    CGameSprite& keeper = Creature();
    keeper.SetStoredStatByte(3);
    // 3 - 5 is held at 0 and then 0 + 300 at 255, so the byte does not wrap in either direction.
    EXPECT_EQ(Run(actor, &keeper, 442, -5), -1);
    EXPECT_EQ(keeper.GetStoredStatByte(), 0);
    EXPECT_EQ(Run(actor, &keeper, 442, 300), -1);
    EXPECT_EQ(keeper.GetStoredStatByte(), 255);
    EXPECT_EQ(Run(actor, nullptr, 442, 1), -2);

    // 424: a plain amount is added as it stands, a dice amount is rolled (2 dice of 0x60 sides
    // plus 5: never 0x2605 itself), and a set never goes below 1.
    CGameSprite& patient = Creature(10, 40);
    // For 424 the first number is the mode and the second the amount. 25 is below 0x1000 and so is
    // plain: 10 + 25 = 35.
    EXPECT_EQ(Run(actor, &patient, 424, 0, 25), -1);
    EXPECT_EQ(patient.GetStoredHitPoints(), 35);
    EXPECT_EQ(Run(actor, &patient, 424, 3, 0x2605), -1);
    EXPECT_GE(patient.GetStoredHitPoints(), 7);
    // The upper bound is the highest roll, 197, and not the maximum of 40 hit points: a set by
    // dice is not checked against the maximum here.
    EXPECT_LE(patient.GetStoredHitPoints(), 2 * 0x60 + 5);
    EXPECT_EQ(Run(actor, &patient, 424, 3, 0), -1);
    EXPECT_EQ(patient.GetStoredHitPoints(), 1);
    EXPECT_EQ(Run(actor, &patient, 424, 1, 5), -1);
    EXPECT_EQ(patient.GetStoredHitPoints(), 1);

    // 306: half of 15 hit points, from the actor.
    Router().DeleteQueuedMessages();
    CGameSprite& victim = Creature(15, 40);
    // Half of 15 is 7.5, and the fraction is dropped to give 7. The second number of the action
    // passes unchanged into the effect's second parameter.
    EXPECT_EQ(Run(actor, &victim, 306, 50, 0x10000), -1);
    auto damage = Queued<CMessageAddEffect>();
    ASSERT_EQ(damage.size(), 1u);
    EXPECT_EQ(damage[0]->m_targetId, victim.m_id);
    EXPECT_EQ(damage[0]->m_sourceId, actor.m_id);
    EXPECT_EQ(damage[0]->m_effect->m_body.m_nOpcode, 12);
    EXPECT_EQ(damage[0]->m_effect->m_body.m_nParam1, 7);
    EXPECT_EQ(damage[0]->m_effect->m_body.m_nParam2, 0x10000);

    // 131: nothing for the dead; a living target gets a forced death of its own making.
    Router().DeleteQueuedMessages();
    test::CTracedSprite& dead = Creature();
    dead.SetState(0x800);
    // The answer is -1 for the dead target as for the living one, so the queue is what tells the
    // two apart.
    EXPECT_EQ(Run(actor, &dead, 131), -1);
    EXPECT_TRUE(Queued<CMessageAddEffect>().empty());
    CGameSprite& living = Creature();
    EXPECT_EQ(Run(actor, &living, 131), -1);
    auto death = Queued<CMessageAddEffect>();
    ASSERT_EQ(death.size(), 1u);
    EXPECT_EQ(death[0]->m_sourceId, living.m_id);
    EXPECT_EQ(death[0]->m_bAddEffectFlag, 1);
    EXPECT_EQ(death[0]->m_effect->m_body.m_nOpcode, 13);
    EXPECT_EQ(death[0]->m_effect->m_body.m_nParam2, 4);

    // 320 reports -2 with its message sent; 390 disables here first.
    Router().DeleteQueuedMessages();
    CGameSprite& singer = Creature();
    // The index 0x105 arrives in the message as 5. The answer is -2 both here and for a missing
    // target further down, so it cannot show whether anything was sent.
    EXPECT_EQ(Run(actor, &singer, 320, 0xF00100, 0x105), -2);
    auto entries = Queued<CMessageSetSoundSetEntry>();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]->m_nIndex, 5);
    EXPECT_EQ(entries[0]->m_nReference, 0xF00100);
    EXPECT_EQ(Run(actor, nullptr, 320, 1, 1), -2);
    EXPECT_EQ(Run(actor, &singer, 390, 1), -1);
    EXPECT_EQ(singer.m_noScripts2, 1);

    // 259 and 462: an opcode-104 effect that names the target as its own source, lasting.
    for (int16_t id : {int16_t(259), int16_t(462)}) {
        // The queue is emptied on each pass so that the single effect found belongs to this
        // action. 462 must stay last in the list, because the check after the loop reads the
        // action it leaves behind.
        Router().DeleteQueuedMessages();
        EXPECT_EQ(Run(actor, &singer, id, 40), -1);
        auto given = Queued<CMessageAddEffect>();
        ASSERT_EQ(given.size(), 1u) << id;
        EXPECT_EQ(given[0]->m_sourceId, singer.m_id) << id;
        EXPECT_EQ(given[0]->m_effect->m_body.m_nOpcode, 104) << id;
        EXPECT_EQ(given[0]->m_effect->m_body.m_nParam1, 40) << id;
        EXPECT_EQ(given[0]->m_effect->m_body.m_nTiming, 1) << id;
        EXPECT_EQ(given[0]->m_effect->m_nSourceId, -1) << id;
    }
    // 462 ran on as the view-centre sound.
    EXPECT_EQ(actor.GetCurrentAction().m_actionID, 457);
    EXPECT_STREQ(static_cast<const char*>(actor.GetCurrentAction().m_text1), "sptr_02");

    // 261: the actor remembers the point.
    CScriptAction remember(261, CPosition{321, 123}, 0, 0);
    actor.SetCurrentAction(remember);
    EXPECT_EQ(actor.ExecuteAction(), -1);
    EXPECT_EQ(actor.m_rememberedPoint.x, 321);
    EXPECT_EQ(actor.m_rememberedPoint.y, 123);

    // 443: the queue emptied, then a facing action with int1.
    Router().DeleteQueuedMessages();
    EXPECT_EQ(Run(actor, &singer, 443, 6), -1);
    // The order matters: the clearing message has to run before the insertion, or it would throw
    // away the facing action just added.
    ASSERT_EQ(Router().GetQueuedCount(), 2);
    EXPECT_NE(dynamic_cast<const CMessageClearActionQueue*>(Router().GetQueued(0)), nullptr);
    const auto* inserted = dynamic_cast<const CMessageInsertAction*>(Router().GetQueued(1));
    ASSERT_NE(inserted, nullptr);
    EXPECT_EQ(inserted->m_action.m_actionID, 84);
    EXPECT_EQ(inserted->m_action.m_parameter1, 6);
}

TEST_F(ChangeStatisticTest, TheShownChangeFloatsItsSignedAmountInTheColourOfItsDirection) {
    CGameSprite& actor = Creature(30, 40, 2, 100);
    CGameSprite& target = Creature();
    // The colour does not simply follow the sign. Kind 2 lowered by 3 gets the same 0x00FA00 as
    // kinds 36 and 1 raised, while kind 36 lowered gets 0x0000FF.
    struct SCase {
        int32_t kind, mode, amount;
        const char* ending;
        uint32_t colour;
    };
    const SCase cases[] = {
        {36, 0, 2, " +2", 0x00FA00}, {36, 1, 1, " -1", 0x0000FF}, {2, 1, 3, " -3", 0x00FA00}, {1, 0, 4, " +4", 0x00FA00},
        // Kinds without a name and changes of nothing float no text.
        {9, 0, 2, nullptr, 0}, {36, 0, 0, nullptr, 0},
    };
    for (const SCase& c : cases) {
        // GetNext moves the position on before the text is deleted, so the walk does not step
        // through freed memory. The list holds bare pointers, so RemoveAll must follow to drop the
        // dead ones before the next action adds its text.
        for (CPointerList::Position p = m_area->m_lOverheadTexts.GetHeadPosition(); p != nullptr;)
            delete static_cast<COverheadText*>(m_area->m_lOverheadTexts.GetNext(p));
        m_area->m_lOverheadTexts.RemoveAll();
        EXPECT_EQ(Run(actor, &target, 430, c.kind, c.mode, c.amount), -1);
        std::vector<const COverheadText*> texts;
        for (CPointerList::Position p = m_area->m_lOverheadTexts.GetHeadPosition(); p != nullptr;)
            texts.push_back(static_cast<const COverheadText*>(m_area->m_lOverheadTexts.GetNext(p)));
        if (c.ending == nullptr) {
            EXPECT_TRUE(texts.empty()) << c.kind;
            continue;
        }
        ASSERT_EQ(texts.size(), 1u) << c.kind;
        const std::string text = texts[0]->GetText().c_str();
        // Just the ending is compared, since the words in front of the amount come from the kind's
        // name.
        EXPECT_EQ(text.substr(text.size() - std::strlen(c.ending)), c.ending) << c.kind;
        EXPECT_EQ(texts[0]->m_rgbColor, c.colour) << c.kind;
        EXPECT_EQ(texts[0]->GetOwnerId(), target.m_id) << c.kind;
    }
}

TEST_F(ChangeStatisticTest, SpecifierBytesChangeInAllThreeCopies) {
    CGameSprite& actor = Creature(30, 40, 2, 100);
    CGameSprite& target = Creature();
    // The number is wider than the byte it goes into, and each of the three copies ends at 255.
    // They are checked separately because a change to one does not show in the others.
    EXPECT_EQ(Run(actor, &target, 153, 0x1FF), -1);
    EXPECT_EQ(target.GetObjectSpecifier().m_EA, 255);
    EXPECT_EQ(target.m_secondSpecifier.m_EA, 255);
    EXPECT_EQ(target.m_storedSpecifier.m_EA, 255);
    EXPECT_EQ(Run(actor, &target, 159, 0x22), -1);
    EXPECT_EQ(target.GetObjectSpecifier().m_alignment, 0x22);
    EXPECT_EQ(target.m_storedSpecifier.m_alignment, 0x22);
    EXPECT_EQ(target.GetObjectSpecifier().m_EA, 255) << "the other bytes stay";
    // A missing target is answered with -1 here, unlike 442 and 370, which answer -2.
    EXPECT_EQ(Run(actor, nullptr, 155, 3), -1);
}

// The sample's gate warden, badly hurt, binds her wounds by a roll of 1d8 + 5 once and floats the
// gain of her second statistic change over herself.
TEST_F(ChangeStatisticTest, TheWardenBindsHerWoundsOnceWhenBadlyHurt) {
    InstallSampleIdentifierLists(".ids");  // over the fixture's own short lists
    // The catalog is built again because the identifier lists were installed after the fixture's
    // own dimmInit, and the compiler needs them for the names in the script.
    dimmInit();
    std::ifstream in(test::SourcePath("/sample/ai") + "/VMHESSA.baf", std::ios::binary);
    const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    CScriptCompiler compiler;
    compiler.CompileScriptText(source);
    ASSERT_TRUE(compiler.m_errors.IsEmpty()) << compiler.m_errors.c_str();
    // The script must have a block before the first one is taken by index. The trigger check that
    // follows pins down which block that is, so placing another block ahead of it in the script
    // stops the test here.
    ASSERT_FALSE(compiler.m_script->m_blocks.empty());
    CScriptBlock& mending = *compiler.m_script->m_blocks[0];
    ASSERT_EQ(mending.m_condition.m_triggers.front()->m_triggerID, 0x4012);

    test::CTracedSprite& warden = Traced(300, 150);
    SCreatureFile file = SampleArea::Warden();
    // The warden's own file is used with just her hit points changed, to 8 of 20, low enough to
    // meet the block's condition.
    file.HitPoints(8, 20);
    ASSERT_TRUE(warden.LoadFromCreatureData(WriteCreatureFileImage(file), 0));
    // The block remembers through a local variable that it has run, so the warden needs a variable
    // table before the condition is first evaluated.
    if (warden.m_localVariables == nullptr) warden.m_localVariables = std::make_unique<CVariableHash>(16);
    ASSERT_NE(mending.m_condition.Evaluate(CScriptTriggerList(), warden), 0);

    std::vector<int16_t> hitPoints;
    // The response's actions are run by hand in their order, and the hit points are noted after
    // each one, so a wrong step shows by its position in the list.
    for (const auto& action : mending.m_responseSet.m_responses.front()->m_actions) {
        warden.SetCurrentAction(*action);
        EXPECT_EQ(warden.ExecuteAction(), -1) << action->m_actionID;
        hitPoints.push_back(warden.GetStoredHitPoints());
    }
    // 307, 424 by the roll of 1d8 + 5 (6 to 13), 430 raising the maximum and the current by 5.
    ASSERT_EQ(hitPoints.size(), 3u);
    EXPECT_EQ(hitPoints[0], 8);
    // The lowest roll is 1 + 5 = 6 and the highest 8 + 5 = 13, giving 14 to 21 hit points. The top
    // lies above her maximum of 20, so the maximum does not cut the roll.
    EXPECT_GE(hitPoints[1], 8 + 6);
    EXPECT_LE(hitPoints[1], 8 + 13);
    EXPECT_EQ(hitPoints[2], hitPoints[1] + 5);
    std::vector<std::string> floated;
    for (CPointerList::Position p = m_area->m_lOverheadTexts.GetHeadPosition(); p != nullptr;) {
        const auto* text = static_cast<const COverheadText*>(m_area->m_lOverheadTexts.GetNext(p));
        // Filtering by owner and colour picks out the shown change, leaving aside other texts that
        // may float in the area.
        if (text->GetOwnerId() == warden.m_id && text->m_rgbColor == 0x00FA00) floated.push_back(text->GetText().c_str());
    }
    ASSERT_EQ(floated.size(), 1u);
    EXPECT_EQ(floated[0].substr(floated[0].size() - 3), " +5");
    // Still below ten is no second mending: the local variable holds it back.
    warden.m_storedStats.m_nHitPoints = 8;
    // Her hit points are the same as at the first evaluation, so the different answer comes from
    // what the actions left behind.
    EXPECT_EQ(mending.m_condition.Evaluate(CScriptTriggerList(), warden), 0);
}

TEST_F(ChangeStatisticTest, TheSearchVisibleFlagFollowsTheActionAfterTheHoursAreRead) {
    CGameSprite& actor = Creature(30, 40, 2, 100);
    CGameSprite& target = Creature();
    Router().DeleteQueuedMessages();
    // Without a target the action still answers -1 but queues nothing.
    EXPECT_EQ(Run(actor, nullptr, 467, 0), -1);
    EXPECT_TRUE(Queued<CMessageSetSearchVisible>().empty());
    // Clearing the schedule flag first gives the later check its meaning: it can be 1 again only
    // because the hours were read anew.
    target.m_bActiveBySchedule = 0;
    EXPECT_EQ(Run(actor, &target, 467, 0), -1);
    auto sent = Queued<CMessageSetSearchVisible>();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]->m_sourceId, actor.m_id);
    EXPECT_EQ(sent[0]->m_targetId, target.m_id);
    EXPECT_EQ(sent[0]->m_nValue, 0);
    EXPECT_EQ(target.m_bActive3, 1) << "changed only when the message runs";
    Router().ProcessMessages();
    EXPECT_EQ(target.m_bActive3, 0);
    EXPECT_EQ(target.m_bActiveBySchedule, 1) << "the hours were read first";
    EXPECT_EQ(target.m_bActiveInArea, 1) << "presence is the object-active message's";
    // One cleared flag is enough: the schedule and area flags are both 1 here, and the creature
    // still does not count as active.
    EXPECT_FALSE(target.HasActiveFlags());
    EXPECT_EQ(Run(actor, &target, 467, 1), -1);
    Router().ProcessMessages();
    EXPECT_EQ(target.m_bActive3, 1);
}

}  // namespace change_statistic_test

namespace change_statistic_test {

TEST_F(ChangeStatisticTest, BaseStatsSkillsItemFlagsAndColourHuesByTheirTables) {
    CGameSprite& actor = Creature(30, 40);
    CGameSprite& c = Creature(10, 40);
    // 250 and 0xFFFFFFF0 lie just below the top of their fields, so small additions wrap: 250 + 10
    // = 260 is stored as 4, and 0xFFFFFFF0 + 0x20 as 0x10.
    c.m_storedStats.m_nSTRExtra = 250;
    c.m_storedStats.m_nMaxHitPoints = 40;
    c.m_storedStats.m_nXP = 0xFFFFFFF0u;
    struct SCase {
        int32_t stat, value, mode;
        int16_t result;
        int32_t (*read)(const CCreatureBaseStats&);
        int32_t expected;
    };
    // The modes differ from ChangeStatistic's: here 0 sets and 1 adds. The cases share one
    // creature and build on each other: -10 is added to the 7 left by the case before it, giving
    // -3, and the last case expects the 75 set by the second. Reordering them changes the expected
    // values.
    const SCase cases[] = {
        // 8-bit fields wrap at 256, 16-bit ones at 65536, 32-bit ones take the value whole.
        {37, 10, 1, -1, [](const CCreatureBaseStats& s) { return int32_t(s.m_nSTRExtra); }, 4},
        {37, 75, 0, -1, [](const CCreatureBaseStats& s) { return int32_t(s.m_nSTRExtra); }, 75},
        {1, 65536 + 7, 0, -1, [](const CCreatureBaseStats& s) { return int32_t(s.m_nMaxHitPoints); }, 7},
        {1, -10, 1, -1, [](const CCreatureBaseStats& s) { return int32_t(s.m_nMaxHitPoints); }, -3},
        {44, 0x20, 1, -1, [](const CCreatureBaseStats& s) { return int32_t(s.m_nXP); }, 0x10},
        {69, 3, 2, -1, [](const CCreatureBaseStats& s) { return int32_t(s.m_nLevel3); }, 3},
        // An id without a field changes nothing.
        {50, 9, 1, -2, [](const CCreatureBaseStats& s) { return int32_t(s.m_nSTRExtra); }, 75},
    };
    for (const SCase& k : cases) {
        c.m_bStateChanged = 0;
        EXPECT_EQ(c.ChangeBaseStat(k.stat, k.value, k.mode), k.result) << k.stat;
        EXPECT_EQ(k.read(c.m_storedStats), k.expected) << k.stat;
    }
    // Action 370 is the same change on the target; without one -2.
    EXPECT_EQ(Run(actor, &c, 370, 36, 17, 0), -1);
    // Stat 36 is the strength field, and mode 0 sets it whole.
    EXPECT_EQ(c.m_storedStats.m_nSTR, 17);
    EXPECT_EQ(Run(actor, nullptr, 370, 36, 1, 1), -2);

    // Skill kinds by the engine mode's column.
    const int oldMode = g_nEngineMode;
    for (const int mode : {3, 1}) {
        g_nEngineMode = mode;
        // Cleared for each mode, or a value from the first pass would still be there in the second
        // and hide a skill written to the wrong field.
        c.m_storedStats.m_nMoveSilently = c.m_storedStats.m_nPickPockets = c.m_storedStats.m_nSetTraps = 0;
        c.SetStoredSkill(0, 40);
        c.SetStoredSkill(6, 9);
        EXPECT_EQ(c.m_storedStats.m_nMoveSilently, mode == 3 ? 40 : 0) << mode;
        EXPECT_EQ(c.m_storedStats.m_nPickPockets, mode == 3 ? 0 : 40) << mode;
        EXPECT_EQ(c.m_storedStats.m_nSetTraps, mode == 3 ? 0 : 9) << mode;
    }
    // The mode is global, so it is put back before the rest of the test runs.
    g_nEngineMode = oldMode;

    // 389: the carried item named by the text gains or loses the bits; none named: -2.
    InstallItem("TONIC01", SItemFile());
    // The item was installed after the fixture's dimmInit, so the catalog is built again before
    // PutItem asks for it.
    dimmInit();
    PutItem(c, 20, "TONIC01");
    // The bits and the set-or-clear choice are written to the two parameters explicitly, since the
    // text form of the constructor is not relied on to place them.
    const auto flags = [&](int32_t bits, int32_t set, const char* item) {
        CScriptAction action(389, CTextString(item), 0, 0, bits);
        action.m_parameter1 = bits;
        action.m_parameter2 = set;
        c.SetCurrentAction(action);
        return c.ExecuteAction();
    };
    EXPECT_EQ(flags(0x30, 1, "TONIC01"), -1);
    EXPECT_EQ(c.GetItemInSlot(20)->m_dwFlags & 0x30, 0x30u);
    EXPECT_EQ(flags(0x10, 0, "TONIC01"), -1);
    // Clearing 0x10 out of 0x30 leaves 0x20, so the other bit is untouched. The mask keeps any
    // further flags of the item out of the comparison.
    EXPECT_EQ(c.GetItemInSlot(20)->m_dwFlags & 0x30, 0x20u);
    EXPECT_EQ(flags(0x10, 1, "NOSUCH"), -2);

    // Hues by the usual rule; a grey (no chroma) is 0 rather than a division by nothing.
    EXPECT_DOUBLE_EQ(ColorHue(0x0000FF), 0.0);
    // Colours carry red in the low byte, so 0x0000FF is red at 0 degrees and 0xFF0000 is blue at
    // 240.
    EXPECT_DOUBLE_EQ(ColorHue(0x00FF00), 120.0);
    EXPECT_DOUBLE_EQ(ColorHue(0xFF0000), 240.0);
    EXPECT_DOUBLE_EQ(ColorHue(0xFF00FF), 300.0);
    EXPECT_DOUBLE_EQ(ColorHue(0x808080), 0.0);
    // The list holds indices into the colour table, fetched through the callback. Their hues are
    // 240, 120, 0 and 0, so the result is 3, 4, 2, 1. The grey and the red tie at 0 and keep the
    // order they had in the list.
    int32_t list[] = {1, 2, 3, 4};
    const uint32_t colours[] = {0, 0xFF0000, 0x00FF00, 0x7B7B7B, 0x0000FF};
    SortColorChoicesByHue(list, [](int32_t i, const void* table) { return static_cast<const uint32_t*>(table)[i]; },
                          colours);
    EXPECT_EQ(std::vector<int32_t>(std::begin(list), std::end(list)), (std::vector<int32_t>{3, 4, 2, 1}));
}

}  // namespace change_statistic_test

namespace change_statistic_test {

TEST_F(ChangeStatisticTest, TheStrengthAllowanceBoundsTheCharacterPoints) {
    // The points are kept in a global variable of the game, so its table must exist before
    // anything is set.
    if (Game().m_globalVariables == nullptr) Game().m_globalVariables = std::make_unique<CVariableHash>(16);
    CGameSprite& c = Creature(10, 40);
    CCreatureBaseStats& s = c.m_storedStats;
    // The other five abilities stand at 25 and so leave no room of their own; what is left comes
    // from strength: 25 - 18 = 7 plus the allowance, or 25 - 17 = 8 plus 5. 18/99 adds 1 to reach
    // 8.
    s.m_nINT = s.m_nWIS = s.m_nDEX = s.m_nCON = s.m_nCHR = 25;
    struct SCase {
        uint8_t strength, extra;
        int32_t points;
    };
    // The pool limit is the allowance here: 18/75 adds nothing to 25 - 18, 18/30 adds 4, 17 adds 5.
    for (const SCase& k : {SCase{18, 75, 7}, SCase{18, 30, 11}, SCase{17, 0, 13}, SCase{18, 99, 8}}) {
        s.m_nSTR = k.strength;
        s.m_nSTRExtra = k.extra;
        // Zeroed before each case so that a limit left by the previous one cannot pass for this
        // one's result.
        Game().m_globalVariables->SetInt("CharacterPoints", 0);
        // 50 is more than any case allows, so what is stored is the limit and not the request.
        c.SetCharacterPoints(50);
        EXPECT_EQ(Game().m_globalVariables->GetInt("CharacterPoints", -1), k.points) << int(k.strength) << "/" << int(k.extra);
    }
}

}  // namespace change_statistic_test
