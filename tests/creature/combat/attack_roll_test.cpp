// The rolls of a strike: to hit over the seeded generator, and the damage with its modifiers.
#include <gtest/gtest.h>

#include "creature/combat/attack_fixture.h"
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>
#include "game/game_fixture.h"
#include "core/app/engine_mode.h"
#include "core/types/random.h"
#include "effects/active_effect.h"
#include "effects/effect_block.h"
#include "messages/creature/message_add_effect.h"
#include "messages/world/message_add_trigger.h"
#include "messages/display/message_display.h"
#include "messages/display/message_display_text.h"
#include "messages/message_router.h"
#include "rules/creature_stats.h"
#include "rules/item_instance.h"
#include "writers/generated_pictures.h"
#include "writers/image_writers.h"
#include "writers/item_writer.h"
#include "world/area/game_area.h"
#include "animation/creature_animation.h"

using namespace combat_test;

namespace {

// The natural die decides criticals and the lucky die decides hits. A critical needs 20 less the
// bonus: 18 is enough with bonus 2, and even a 1 with bonus 19. Luck 30 lifts a 15 to 20, which
// meets a need of 20 but is no critical.
TEST_F(AttackRollTest, TheD20DecidesByNeedLuckAndCriticalBonuses) {
    struct Case {
        const char* name;
        int roll, luck, criticalBonus, thac0, targetState;
        bool hit;
        int critical;
    };
    // A need of 60 is beyond any die, so a hit in those rows can only come from a critical or from
    // the target's helpless state 0x20.
    const Case cases[] = {
        {"a natural 20 hits whatever is needed", 20, 0, 0, 60, 0, true, 1},
        {"bonus 2 makes an 18 critical", 18, 0, 2, 60, 0, true, 1},
        {"an 18 without the bonus misses", 18, 0, 0, 60, 0, false, 0},
        {"a natural 1 misses at need 0", 1, 0, 0, 0, 0, false, 0},
        {"a 1 that is critical hits", 1, 0, 19, 60, 0, true, 1},
        {"luck lifts 15 only to 20", 15, 30, 0, 20, 0, true, 0},
        {"helpless target: hit at to-hit 0", 2, 0, 0, 60, 0x20, true, 0},
        {"a 10 against need 10 hits", 10, 0, 0, 10, 0, true, 0},
        {"a 9 against need 10 misses", 9, 0, 0, 10, 0, false, 0},
    };
    for (const Case& c : cases) {
        CCreatureStats& s = m_attacker->GetActiveStats();
        s.SetStat(7, c.thac0);
        s.SetStat(32, c.luck);
        // Clears the bonus of the case before. Otherwise the bonus 2 of the second case would turn
        // the plain 18 of the third into a critical.
        s.m_conditionalBonuses.DeleteAll();
        if (c.criticalBonus != 0) {
            auto* bonus = new CConditionalBonus;
            bonus->m_nAmount = c.criticalBonus;
            s.m_conditionalBonuses.Add(bonus);
        }
        m_target->GetActiveStats().m_dwStateFlags = uint32_t(c.targetState);
        // Starts at a value no case expects, so the check also proves that RollToHit writes the
        // result on a miss.
        int critical = -1;
        EXPECT_EQ(Roll(c.roll, critical), c.hit) << c.name;
        EXPECT_EQ(critical, c.critical) << c.name;
    }
}

TEST_F(AttackRollTest, LuckIsHeldBetweenOneAndTwenty) {
    struct Case {
        int roll, luck;
        const char* luckTerm;
    };
    // The term shows the luck that took effect, not the statistic: 18 + 5 stops at 20 and reports
    // 2, 3 - 5 stops at 1 and reports -2, and 10 + 3 stays in range and reports all 3.
    const Case cases[] = {{18, 5, " +Luck:2"}, {3, -5, " +Luck:-2"}, {10, 3, " +Luck:3"}};
    for (const Case& c : cases) {
        m_attacker->GetActiveStats().SetStat(32, c.luck);
        int critical = 0;
        Roll(c.roll, critical);
        const std::string text = m_attacker->m_lastToHitBreakdown.c_str();
        // A reverse search from position 0 can only match at the very start, which makes this a
        // prefix test; the rest of the breakdown is left open.
        EXPECT_EQ(text.rfind("Roll:" + std::to_string(c.roll) + c.luckTerm, 0), 0u) << text;
    }
}

// The distance compared is the squared number of cells less 1, so 3 cells give 9 - 1 = 8. The
// penalty is heaviest close up (-8), gone at 10 cells, and returns as -2 and -5 further out.
TEST_F(AttackRollTest, RangedAbilitiesLoseByDistanceBand) {
    Arm(*m_attacker, "SLING");
    struct Case {
        int dx;  // cells to the east
        const char* term;
    };
    // Personal spaces of 3 take 1 off d: 3 cells -> 8, 10 -> 99, 40 -> 1599, 80 -> 6399.
    for (CGameSprite* c : {m_attacker, m_target}) {
        // The plain roll fixture gives no personal space, and the distances worked out above
        // depend on it, so it is fixed here for both.
        c->m_animation.m_nFlags |= CAnimationHolder::kPersonalSpaceOverridden;
        c->m_animation.m_nPersonalSpace = 3;
    }
    const Case cases[] = {{3, " +Range:-8 "}, {10, " +Range:0 "}, {40, " +Range:-2 "}, {80, " +Range:-5 "}};
    for (const Case& c : cases) {
        // A cell is 16 points wide and the attacker stays at x 400: 10 cells put the target at
        // 560.
        m_target->m_pos = {400 + 16 * c.dx, 300};
        int critical = 0;
        Roll(10, critical);
        const std::string text = m_attacker->m_lastToHitBreakdown.c_str();
        EXPECT_NE(text.find(c.term), std::string::npos) << c.dx << ": " << text;
    }
}

TEST_F(AttackRollTest, AnImmuneTargetTurnsTheCriticalIntoAPlainHit) {
    Game().m_aPartyIds[0] = m_attacker->m_id;
    // The immunity comes from a worn item, so it belongs to the wearer alone; the last two checks
    // ask both creatures.
    Put(*m_target, kHeadSlot, "GUARDHLM");
    int critical = -1;
    // The natural 20 still hits. Only the critical flag is taken back, and the attacker is told so
    // by a text line.
    EXPECT_TRUE(Roll(20, critical));
    EXPECT_EQ(critical, 0);
    const std::vector<int32_t> refs = SentStrings();
    EXPECT_NE(std::find(refs.begin(), refs.end(), 0xF0006E), refs.end()) << "feedback 40";
    EXPECT_TRUE(m_target->IsImmuneToCriticalHits());
    EXPECT_FALSE(m_attacker->IsImmuneToCriticalHits());
}

TEST_F(AttackRollTest, QuietAttacksReportNothing) {
    m_attacker->m_currentAction.m_actionID = 98;
    const int before = m_attacker->m_nFeedbackCount;
    int critical = 0;
    // A critical hit and a certain miss are both tried, since each would report in its own way
    // under an ordinary attack.
    Roll(20, critical);
    Roll(1, critical);
    EXPECT_EQ(m_attacker->m_nFeedbackCount, before);
    m_attacker->m_currentAction.m_actionID = 3;
    Roll(20, critical);
    EXPECT_EQ(m_attacker->m_nFeedbackCount, before + 2) << "the critical and the roll";
}

// Every term gets a value that can be traced to its source: statistic 151 is HitMod 2, statistic
// 84 the hand's 3, state 0x2 the 2 for berserk, and the two invisible states 4 and -4. Terms
// without a cause are still printed, as 0.
TEST_F(AttackRollTest, TheBreakdownNamesEveryTermInOrder) {
    CCreatureStats& s = m_attacker->GetActiveStats();
    s.SetStat(32, 1);
    s.SetStat(151, 2);
    s.SetStat(84, 3);
    s.m_dwStateFlags = 0x2 | 0x10;  // berserk, invisible
    m_target->GetActiveStats().SetStat(6, 5);  // slashing armour: the blade's type 3
    m_target->GetActiveStats().m_dwStateFlags = 0x10;
    m_target->m_inventory[kWeaponSlot].reset();  // unarmed: an attack of opportunity
    Game().m_options.m_bExtraFeedback = 1;
    Game().m_nInterfaceState = 0;
    // The hand's lines as the weapon fold wrote them, on the breakdown's one row.
    m_attacker->m_thac0TextMain = "+Weapon Bonus 0\n+Melee bonus 0\n+Effects 3";
    // A text that must not show up: the strike is made with the main hand, so only that hand's
    // lines go in the brackets, with their line breaks turned into spaces.
    m_attacker->m_thac0TextOffHand = "+Effects 9";
    int critical = 0;
    Roll(12, critical);
    const char* expected =
        "Roll:12 +Luck:1 +SpecialAC:5  +HitMod:2  +Attack of Opportunity:4  +Berserk:2  +Right:3 (+Weapon Bonus 0 +Melee bonus 0 +Effects 3)"
        " +Invisible:4 "
        " +Invisible Target:-4  +Range:0  +Hated Race:0  +Fist of Iron:0  +Special Target:0  +Protections:0 ";
    EXPECT_STREQ(m_attacker->m_lastToHitBreakdown.c_str(), expected);
    CMessageRouter& r = m_app->GetMessageRouter();
    const CMessageDisplayText* line = nullptr;
    // Stops at the first text message; the queue may hold other kinds before it.
    for (int i = 0; i < r.GetQueuedCount() && line == nullptr; ++i)
        line = dynamic_cast<const CMessageDisplayText*>(r.GetQueued(i));
    ASSERT_NE(line, nullptr) << "the roll display sends the breakdown";
    EXPECT_STREQ(line->m_text.c_str(), expected);
    EXPECT_EQ(line->m_nNameColour, 0xBED7D7u);
    EXPECT_EQ(line->m_nTextColour, 0xBED7D7u);

    // The term is missing altogether in mode 3, not printed as 0. TearDown restores the mode, so
    // it need not be reset here.
    g_nEngineMode = 3;
    Roll(12, critical);
    EXPECT_EQ(std::string(m_attacker->m_lastToHitBreakdown.c_str()).find("Opportunity"), std::string::npos)
        << "engine mode 3 has no attack of opportunity";
}

// The kind entries the protection lists file: the attacker's opcode-178 bonus {Race 4} counts
// against a target of race 4 and not against one of race 1, the target's opcode-219 protection
// {Race 4} against an attacker of race 4; both as a recompute files them.
TEST_F(AttackRollTest, KindEntriesCountAgainstTheCreaturesTheyName) {
    Game().m_options.m_bExtraFeedback = 1;
    Game().m_nInterfaceState = 0;
    // Gives a creature a lasting effect aimed at a kind: the second parameter 4 picks race as the
    // field to compare and the first is the race wanted. The amount goes into the effect's body
    // after Create, as the record is not given it.
    const auto carry = [](CGameSprite& c, uint16_t opcode, int32_t param3) {
        CEffectBlock r;
        InitEffectRecord(r, opcode);
        r.m_nParam1 = 4;
        r.m_nParam2 = 4;  // race
        r.m_nDuration = 600;
        CActiveEffect* e = CActiveEffect::Create(r, CPosition{-1, -1}, -1, CPosition{-1, -1}, -1);
        e->m_body.m_nParam3 = param3;
        c.m_timedEffects.AddTail(e);
        // Raised before RefreshState, which is the step that files the kind entry the roll looks
        // up later. An effect merely added to the list would not be filed yet.
        c.m_bEffectsChanged = 1;
        c.RefreshState();
    };
    carry(*m_attacker, 178, 3);
    carry(*m_target, 219, 0);
    struct SCase {
        uint8_t targetRace, attackerRace;
        const char* special;
        const char* protections;
    };
    // The bonus looks at the target's race and the protection at the attacker's, so the two races
    // change separately. The protection costs 2 although its third parameter is 0. The blank after
    // each number keeps 3 from matching 30.
    const SCase cases[] = {
        {4, 1, "+Special Target:3 ", "+Protections:0 "},
        {1, 1, "+Special Target:0 ", "+Protections:0 "},
        {1, 4, "+Special Target:0 ", "+Protections:-2 "},
    };
    for (const SCase& c : cases) {
        m_target->m_objectSpecifier.m_race = c.targetRace;
        m_attacker->m_objectSpecifier.m_race = c.attackerRace;
        int critical = 0;
        Roll(10, critical);
        const std::string line = m_attacker->m_lastToHitBreakdown.c_str();
        EXPECT_NE(line.find(c.special), std::string::npos) << line;
        EXPECT_NE(line.find(c.protections), std::string::npos) << line;
    }
}

TEST_F(AttackRollTest, DamageFollowsDiceModifiersAndTheMinimum) {
    struct Case {
        const char* name;
        int ability;  // of DMGTABLE
        int luck, strength, handBonus, critical;
        int damage;
    };
    // Luck pushes the dice to an end of their range, so no seed is needed. Ability 2 rolls 1 - 10
    // = -9 and is raised to 1. Ability 5 rolls 8, adds 2 for strength, 3 for exceptional strength
    // and 1 for the hand, and doubles 14 to 28. Ability 1 stays at 0 even with strength 18 and a
    // hand bonus of 5.
    const Case cases[] = {
        {"no dice, a bonus: the bonus", 0, 0, 0, 0, 0, 3},
        {"neither: 0, no strength or hand bonus", 1, 0, 18, 5, 0, 0},
        {"a negative total rises to 1 with dice", 2, -99, 0, 0, 0, 1},
        {"luck above the die gives the maximum", 3, 10, 0, 0, 0, 18},
        {"luck far below gives ones", 4, -10, 0, 0, 0, 3},
        {"strength and hand add, then the critical doubles", 5, 10, 18, 1, 1, 2 * (8 + 2 + 3 + 1)},
    };
    Arm(*m_attacker, "DMGTABLE");
    for (const Case& c : cases) {
        CCreatureStats& s = m_attacker->GetActiveStats();
        s.SetStat(32, c.luck);
        s.SetStat(36, c.strength);
        // Exceptional strength 50 is set only along with strength, so rows without strength cannot
        // pick up the 3 from its table.
        s.SetStat(37, c.strength != 0 ? 50 : 0);
        s.SetStat(86, c.handBonus);
        const auto effect = Damage(c.critical, 0, 8, c.ability);
        ASSERT_NE(effect, nullptr) << c.name;
        // The damage travels as an effect of opcode 12, with the amount in the first parameter,
        // the weapon as parent resource and the struck creature's id as the target.
        EXPECT_EQ(effect->m_body.m_nOpcode, 12u) << c.name;
        EXPECT_EQ(effect->m_body.m_nParam1, c.damage) << c.name;
        EXPECT_EQ(std::string(effect->m_parentResource.GetText().c_str()), "DMGTABLE") << c.name;
        EXPECT_EQ(effect->m_nOriginTargetId, m_target->m_id) << c.name;
    }
}

TEST_F(AttackRollTest, TheDamageTypeFollowsTheAbilityAndTheLesserResistance) {
    struct Case {
        uint16_t type;
        int slashing, crushing, piercing;
        int32_t bits;
    };
    // Types 1 to 5 map straight to their bits, and crushing is 0. Type 6 chooses between piercing
    // and crushing, type 7 between piercing and slashing: with piercing 10 against crushing 50,
    // type 6 becomes piercing, 0x100000. Types 0 and 9 give 0.
    const Case cases[] = {
        {1, 0, 0, 0, 0x100000},   {2, 0, 0, 0, 0},          {3, 0, 0, 0, 0x1000000}, {4, 0, 0, 0, 0x800000},
        {5, 0, 0, 0, 0x8000000},  {6, 0, 50, 10, 0x100000}, {6, 0, 10, 50, 0},       {7, 10, 0, 50, 0x1000000},
        {7, 50, 0, 10, 0x100000}, {8, 10, 50, 0, 0},        {8, 50, 10, 0, 0x1000000},
        // Left open these would carry the minimum damage (1) and set the target's hit points.
        {0, 0, 0, 0, 0},          {9, 0, 0, 0, 0},
    };
    Arm(*m_attacker, "TYPES");
    for (const Case& c : cases) {
        CCreatureStats& t = m_target->GetActiveStats();
        // Set for every case, zeros included, so that a resistance from the row before cannot sway
        // the choice.
        t.SetStat(21, c.slashing);
        t.SetStat(22, c.crushing);
        t.SetStat(23, c.piercing);
        const auto effect = Damage(0, 0, 8, c.type);
        EXPECT_EQ(effect->m_body.m_nParam2, c.bits) << "type " << c.type;
    }
}

TEST_F(AttackRollTest, ABackstabFromBehindMultipliesThenTheCriticalDoubles) {
    struct Case {
        const char* name;
        const char* weapon;
        int16_t facing, direction;
        int statistic175, critical;
        int damage;
    };
    // Luck 10 makes the d6 a 6, and statistic 56 triples it to 18; the critical comes last, for
    // 36. Directions run round a circle of 16, so facing 15 and direction 1 are only 2 apart and
    // count as behind, while 4 and 12 are opposite and count as the front.
    const Case cases[] = {
        {"from behind, critical", "STABBER", 4, 6, 0, 1, 6 * 3 * 2},
        {"from behind", "STABBER", 4, 2, 0, 0, 18},
        {"across the wrap of directions", "STABBER", 15, 1, 0, 0, 18},
        {"from the front", "STABBER", 4, 12, 0, 0, 6},
        {"an immune target", "STABBER", 4, 4, 1, 0, 6},
        {"an unsuitable weapon", "BLUNTARM", 4, 4, 0, 0, 6},
    };
    for (const Case& c : cases) {
        Arm(*m_attacker, c.weapon);
        CCreatureStats& s = m_attacker->GetActiveStats();
        s.SetStat(32, 10);
        s.SetStat(56, 3);
        // State 0x10, invisible, is on in every case, so the rows that stay at 6 do so because of
        // direction, immunity or weapon and not for want of hiding.
        s.m_dwStateFlags = 0x10;
        // Written back to 0 in the other cases; left at 1 it would also explain the result of the
        // last row and hide what the weapon does.
        m_target->GetActiveStats().SetStat(175, c.statistic175);
        const auto effect = Damage(c.critical, c.facing, c.direction);
        EXPECT_EQ(effect->m_body.m_nParam1, c.damage) << c.name;
    }
}

TEST_F(AttackRollTest, TheDamageBreakdownNamesEveryTerm) {
    CCreatureStats& s = m_attacker->GetActiveStats();
    s.SetStat(32, 10);
    s.SetStat(50, 1);
    s.SetStat(86, 2);
    m_target->m_inventory[kWeaponSlot].reset();
    m_attacker->m_damageTextMain = "+Proficiency 0\n+Effects 2";
    m_attacker->m_damageTextOffHand = "+Effects 9";
    // The returned effect is freed at once; what is checked is the text left on the attacker. Luck
    // 10 makes the d8 an 8, and the missing weapon of the target adds the 4.
    Damage();
    EXPECT_STREQ(m_attacker->m_lastDamageBreakdown.c_str(),
                 "Roll:8  +DamageMod:1  +Hand bonus:2 (+Proficiency 0 +Effects 2) +Attack of Opportunity:4  *Backstab:0  +Berserk:0 "
                 " +Strength:0  +Hated Race:0  +Special Bonus:0  +Min Damage:1 ");
}

// The seeded generator's rates against the theory, judged by scipy.
TEST_F(AttackRollTest, CriticalRatesAndDamageSpreadMatchTheDice) {
    // The judging is done by an outside script, so the test is skipped, not failed, where the
    // library is not installed.
    if (std::system("/usr/bin/python3 -c 'import scipy' 2>/dev/null") != 0) GTEST_SKIP() << "no python3-scipy";
    constexpr int kSwings = 100000;
    CCreatureStats& s = m_attacker->GetActiveStats();
    auto* bonus = new CConditionalBonus;
    // With bonus 2 the rolls 18, 19 and 20 are critical, which is the 3 / 20 the script tests
    // against.
    bonus->m_nAmount = 2;
    s.m_conditionalBonuses.Add(bonus);
    Arm(*m_attacker, "TWOD6");
    m_attacker->m_currentAction.m_actionID = 98;  // no reports to pile up
    // A fixed seed makes the run repeatable: the p-values come out the same each time, so the test
    // does not fail by chance now and then.
    EngineSeed(1234);
    int criticals = 0;
    // Indexed by the damage itself: 2d6 gives 2 to 12, so 13 entries are needed and the first two
    // stay 0.
    std::vector<int> spread(13, 0);
    for (int i = 0; i < kSwings; ++i) {
        int critical = 0;
        m_attacker->RollToHit(m_target, Blade(), 0, critical, 0);
        criticals += critical;
        // Damage is rolled without the critical, whatever the swing gave, because a doubled total
        // would spoil the comparison with plain 2d6.
        const auto effect = Damage();
        ++spread[size_t(effect->m_body.m_nParam1)];
    }
    m_app->GetMessageRouter().DeleteQueuedMessages();
    const std::string file = InstallPath("rates.txt");
    {
        // The inner block closes the stream, so the figures are on disk before the script opens
        // the file.
        std::ofstream out(file);
        out << criticals << " " << kSwings << "\n";
        for (int v = 2; v <= 12; ++v) out << spread[size_t(v)] << " ";
        out << "\n";
    }
    // Exit code 1 stands for the critical rate and 2 for the damage spread. The number of ways to
    // roll a total rises to 6 at 7 and falls again: min(7 - 1, 13 - 7) = 6 of 36.
    const std::string script =
        "import sys\n"
        "from scipy import stats\n"
        "lines = open(sys.argv[1]).read().split('\\n')\n"
        "k, n = map(int, lines[0].split())\n"
        "if stats.binomtest(k, n, 3 / 20).pvalue < 0.001: sys.exit(1)\n"
        "seen = list(map(int, lines[1].split()))\n"
        "ways = [min(v - 1, 13 - v) for v in range(2, 13)]\n"
        "expected = [w / 36 * sum(seen) for w in ways]\n"
        "sys.exit(2 if stats.chisquare(seen, expected).pvalue < 0.001 else 0)\n";
    const std::string scriptFile = InstallPath("rates.py");
    std::ofstream(scriptFile) << script;
    const int status = std::system(("/usr/bin/python3 " + scriptFile + " " + file).c_str());
    EXPECT_EQ(status, 0) << criticals << " criticals of " << kSwings;
}


// The engine's trace (phase, sequence, strikes) against the schedules' pixels as PIL reads them.
TEST_F(AttackRoundTest, ThePhaseOfEveryTickIsTheSchedulesPixel) {
    if (std::system("/usr/bin/python3 -c 'import PIL' 2>/dev/null") != 0) GTEST_SKIP() << "no python3-pil";
    const std::string traceFile = InstallPath("trace.txt");
    {
        std::ofstream trace(traceFile);
        for (int attacks = 1; attacks <= 5; ++attacks) {
            m_attacker->GetActiveStats().SetStat(8, attacks);
            // Puts the creature between rounds, so that the next swing opens one with the new
            // number of attacks.
            m_attacker->m_nAttackRoundTick = -2;
            Tick();  // the round starts at this swing, at tick 0
            // Read after the opening swing, which settles the speed; it names the picture row for
            // the whole round.
            const int speed = m_attacker->m_nAttackSpeed;
            // Tick 0 went to the opening swing, so the trace covers ticks 1 to 50. The last call
            // brings the count back to -2.
            for (int tick = 1; tick < 51; ++tick) {
                const int before = m_attacker->m_nStrikes;
                Tick();
                trace << attacks << " " << speed << " " << tick << " " << int(m_attacker->m_nLastPhaseCode) << " "
                      << m_attacker->m_sequence << " " << m_attacker->m_nStrikes - before << "\n";
            }
        }
    }
    // For each traced tick the pixel at column tick, row speed must equal the phase code. Pixel 9
    // goes with exactly one strike and other pixels with none; at 6, 7 and 9 the sequence must
    // also be 0. The first line that disagrees is printed and ends the script with 1.
    const std::string script =
        "import sys\n"
        "from PIL import Image\n"
        "folder, trace = sys.argv[1], sys.argv[2]\n"
        "pictures = {n: Image.open(f'{folder}/RNDBASE{n}.bmp') for n in range(1, 6)}\n"
        "for line in open(trace):\n"
        "    n, speed, tick, code, sequence, strikes = map(int, line.split())\n"
        "    pixel = pictures[n].getpixel((tick, speed))\n"
        "    ok = code == pixel and strikes == (1 if pixel == 9 else 0)\n"
        "    ok = ok and (pixel not in (6, 7, 9) or sequence == 0)\n"
        "    if not ok:\n"
        "        print(line.strip(), 'pixel', pixel)\n"
        "        sys.exit(1)\n";
    const std::string scriptFile = InstallPath("trace.py");
    std::ofstream(scriptFile) << script;
    EXPECT_EQ(std::system(("/usr/bin/python3 " + scriptFile + " " + InstallPath("override") + " " + traceFile).c_str()), 0);
}

TEST_F(AttackRoundTest, HalfAttacksStrikeInEverySecondRound) {
    EXPECT_EQ(StrikesPerRound(6, 4), (std::vector<int>{1, 0, 1, 0}));
    // The count decides which round gets the extra strike. Resetting it makes code 7 start with
    // its fuller round, 2 before 1.
    m_attacker->m_nHalfAttackCount = 0;
    EXPECT_EQ(StrikesPerRound(7, 4), (std::vector<int>{2, 1, 2, 1}));
    EXPECT_EQ(StrikesPerRound(2, 2), (std::vector<int>{2, 2}));
}

TEST_F(AttackRoundTest, TheSpeedStaysBetweenZeroAndTen) {
    struct Case {
        const char* weapon;  // speed factor 0, 20 or 4
        int statistic78, luck, speed;
    };
    // Factor - statistic 78 (at least 0) + the luck-shifted 0..5, less 3.
    const Case cases[] = {{"BLADE", 5, -10, 2}, {"BLADE", 5, 10, 0}, {"SLOWARM", 0, -10, 10}, {"QUICKARM", 6, 10, 0}};
    // Worked through: BLADE has factor 0, held at 0 after taking off 5, and luck -10 adds 5, so 0
    // + 5 - 3 = 2. SLOWARM comes to 20 + 5 - 3 = 22 and is cut to 10. QUICKARM with luck 10 ends
    // at -3 and is raised to 0.
    m_attacker->GetActiveStats().SetStat(8, 1);
    for (const Case& c : cases) {
        Arm(*m_attacker, c.weapon);
        m_attacker->GetActiveStats().SetStat(78, c.statistic78);
        m_attacker->GetActiveStats().SetStat(32, c.luck);
        m_attacker->m_nAttackRoundTick = -1;
        // Called directly, past the target and distance checks of AttackAction, because only the
        // speed taken at the start of a round matters here.
        m_attacker->Swing(m_target);
        EXPECT_EQ(m_attacker->m_nAttackSpeed, c.speed) << c.weapon << " " << c.statistic78 << " " << c.luck;
        m_app->GetMessageRouter().DeleteQueuedMessages();
    }
}

TEST_F(AttackRoundTest, ReachWidensByOneCellInsideARound) {
    // Reach: range 1 + 1 + personal spaces 1 = 3 cells; four cells away is out of reach.
    m_target->m_pos = {164, 102};
    // Both flags are set by hand to compare the two reaches at one distance: x 100 is cell 6 and x
    // 164 cell 10, four apart, which is too far outside a round and just near enough inside one.
    m_attacker->m_bInAttackRound = 0;
    Tick();
    EXPECT_EQ(m_attacker->m_nLastAttackAction, 22) << "approaches";
    m_attacker->m_bInAttackRound = 1;
    Tick();
    EXPECT_EQ(m_attacker->m_nLastAttackAction, 3) << "swings";
    m_target->m_pos = {180, 102};
    // Set again before the swing, so that the approach at five cells is due to the distance and
    // not to a round that has ended.
    m_attacker->m_bInAttackRound = 1;
    Tick();
    EXPECT_EQ(m_attacker->m_nLastAttackAction, 22) << "five cells";
}

TEST_F(AttackRoundTest, TheActionEndsOnBadTargets) {
    EXPECT_EQ(m_attacker->AttackAction(m_attacker), -2) << "itself";
    CMessageRouter& r = m_app->GetMessageRouter();
    // Emptied so that the trigger sent for the missing target is the first message in the queue.
    r.DeleteQueuedMessages();
    EXPECT_EQ(m_attacker->AttackAction(nullptr), -2) << "gone";
    const auto* trigger = r.GetQueuedCount() > 0 ? dynamic_cast<const CMessageAddTrigger*>(r.GetQueued(0)) : nullptr;
    ASSERT_NE(trigger, nullptr);
    EXPECT_EQ(trigger->m_trigger.m_triggerID, 38);
    EXPECT_EQ(trigger->m_targetId, m_attacker->m_id);
    r.DeleteQueuedMessages();
    // A dead target ends the action with -1, as finished, while the other bad cases here give -2,
    // as failed.
    m_target->GetActiveStats().m_dwStateFlags = CGameSprite::kStateDead;
    EXPECT_EQ(m_attacker->AttackAction(m_target), -1) << "dead";
    // The target is made alive again first; otherwise its death would end the action before the
    // missing weapon could.
    m_target->GetActiveStats().m_dwStateFlags = 0;
    m_attacker->m_inventory[kWeaponSlot].reset();
    EXPECT_EQ(m_attacker->AttackAction(m_target), -2) << "no weapon";
    r.DeleteQueuedMessages();
}

TEST_F(AttackRoundTest, Action105EndsAfterItsFirstRoundAndQuietAttacksReportNothing) {
    m_attacker->GetActiveStats().SetStat(8, 1);
    // Counts the calls that let the action go on. The limit of 200 turns an action that never ends
    // into a failed check instead of a hang.
    int ticks = 0;
    int16_t result = 0;
    m_attacker->m_nAttackRoundTick = -1;
    while ((result = Tick(105)) >= 0 && ticks < 200) ++ticks;
    EXPECT_EQ(result, -1);
    EXPECT_EQ(ticks, 51) << "one round";

    Game().m_aPartyIds[0] = m_attacker->m_id;
    m_attacker->m_actionTicks = 0;
    const int before = m_attacker->m_nFeedbackCount;
    // 102 ticks are two full rounds, so the silence is checked across the start of a second round
    // as well.
    for (int t = 0; t < 102; ++t) Tick(98);
    EXPECT_EQ(m_attacker->m_nFeedbackCount, before);
    EXPECT_GT(m_attacker->m_nStrikes, 0);
}

}  // namespace

namespace {

// Sends one effect per target type and compares who receives it, in order. Attacker and member
// share the specific value 5 and the target has 7, so type 6 reaches the first two and type 7 only
// the target. Types 0 and 10 reach nobody.
TEST_F(AttackRoundTest, AbilityEffectsGoWhereTheirTargetTypeSends) {
    CGameSprite* member = Creature();
    member->m_pArea = m_area;
    Game().m_aPartyIds[0] = Game().m_aPortraitIds[0] = member->m_id;
    Game().m_nCharacterCount = 1;
    m_attacker->m_objectSpecifier.m_specific = 5;
    member->m_objectSpecifier.m_specific = 5;
    m_target->m_objectSpecifier.m_specific = 7;
    // The layer holds ids, not object pointers. They are added in the order attacker, target,
    // member, and the expected lists rely on that order.
    for (CGameSprite* c : {m_attacker, m_target, member})
        m_area->m_lLayer[0].AddTail(reinterpret_cast<void*>(static_cast<intptr_t>(c->m_id)));
    const int32_t a = m_attacker->m_id, t = m_target->m_id, m = member->m_id;
    struct Case {
        int type;
        std::vector<int32_t> to;
        bool copies;
    };
    const Case cases[] = {
        {1, {a}, false}, {9, {a}, false},        {2, {t}, false},    {3, {m}, true},    {4, {a, t, m}, true},
        {5, {a, t}, true}, {6, {a, m}, true},    {7, {t}, true},     {8, {t, m}, true}, {0, {}, false},
        {10, {}, false},
    };
    CMessageRouter& r = m_app->GetMessageRouter();
    for (const Case& c : cases) {
        CEffectBlock record;
        InitEffectRecord(record, 12);
        record.m_nTargetType = uint8_t(c.type);
        // A new effect for every case, since delivery may hand it to a message that is deleted
        // before the next one.
        CActiveEffect* effect = CActiveEffect::Create(record, m_attacker->m_pos, a, m_target->m_pos, -1);
        ASSERT_NE(effect, nullptr);
        r.DeleteQueuedMessages();
        m_attacker->DeliverByTargetType(effect, m_target);
        std::vector<int32_t> to;
        for (int i = 0; i < r.GetQueuedCount(); ++i) {
            const auto* sent = dynamic_cast<const CMessageAddEffect*>(r.GetQueued(i));
            ASSERT_NE(sent, nullptr);
            to.push_back(sent->m_targetId);
            // Only the address is compared, as the effect may no longer belong to this test after
            // delivery. Types 1, 2 and 9 send the effect itself; the group types send copies,
            // marked by source flag 0x4.
            EXPECT_EQ(sent->m_effect.get() != effect, c.copies) << "type " << c.type;
            EXPECT_EQ((sent->m_effect->m_body.m_nSourceFlags & 0x4) != 0, c.copies) << "type " << c.type;
        }
        EXPECT_EQ(to, c.to) << "type " << c.type;
    }
    r.DeleteQueuedMessages();
    // Takes the ids out of the layer again before the fixture is torn down.
    m_area->m_lLayer[0].RemoveAll();
}

}  // namespace

