// The rolls of a strike: to hit over the seeded generator, and the damage with its modifiers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../../game/game_fixture.h"
#include "core/app/engine_mode.h"
#include "core/types/random.h"
#include "effects/active_effect.h"
#include "effects/effect_block.h"
#include "messages/message_add_effect.h"
#include "messages/message_add_trigger.h"
#include "messages/message_display.h"
#include "messages/message_display_text.h"
#include "messages/message_router.h"
#include "rules/creature_stats.h"
#include "rules/item_instance.h"
#include "writers/generated_pictures.h"
#include "writers/image_writers.h"
#include "writers/item_writer.h"
#include "world/game_area.h"
#include "animation/creature_animation.h"

namespace {

// Slots: head 0, belt 1, other hand 2, weapons 3-6, quiver 7-8, quick 9-10, pack 11-13, override
// 14, fists 15-16.
constexpr int kWeaponSlot = 3;
constexpr int kHeadSlot = 0;
constexpr int kOtherHandSlot = 2;

class AttackRollTest : public test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        Install("override/ITMSLOTS.2da",
                "2DA V1.0\n-1\n GROUP SLOT LENGTH ALTINDEX KEY\n"
                "HEAD 0 0 1 0 0\nBELT 2 1 1 1 1\nOTHER 8 2 1 2 2\nWEAPONS 14 3 4 3 3\nQUIVER 10 7 2 7 7\n"
                "QUICK 11 9 2 9 9\nPACK 12 11 3 11 11\nOVERRIDE 13 14 1 14 14\nFISTS 9 15 2 15 -1\n");
        // Rows are read by index: strength 18 gives 2 damage, exceptional 50 gives 3, dexterity
        // 18 a DEXMOD column 2 of -4.
        Install("override/DEXMOD.2da", IndexedTable("A B C", 25, 18, "0 0 -4"));
        Install("override/STRMOD.2da", IndexedTable("HIT DAMAGE", 25, 18, "1 2"));
        Install("override/STRMODEX.2da", IndexedTable("HIT DAMAGE", 100, 50, "2 3"));
        m_nOldMode = g_nEngineMode;
        g_nEngineMode = 1;
        Weapon("BLADE", 20, {Melee(1, 8, 0, 3)});
        CItemAbility bow = Melee(1, 6, 0, 4);
        bow.m_nType = 2;
        Weapon("SLING", 18, {bow});
        CItemAbility strong = Melee(2, 4, 0, 2);
        strong.m_dwFlags = 0x1;
        CItemAbility bare = Melee(0, 0, 0, 2);
        bare.m_dwFlags = 0x1;
        Weapon("DMGTABLE", 20,
               {Melee(0, 0, 3, 2), bare, Melee(1, 4, -10, 2), Melee(3, 6, 0, 2), Melee(3, 6, 0, 2), strong});
        std::vector<CItemAbility> types;
        for (uint16_t type = 0; type <= 9; ++type) types.push_back(Melee(1, 4, 0, type));
        Weapon("TYPES", 20, types);
        Weapon("STABBER", 20, {Melee(1, 6, 0, 2)});
        Weapon("BLUNTARM", 20, {Melee(1, 6, 0, 2)}, 0x400000);
        Weapon("TWOD6", 20, {Melee(2, 6, 0, 2)});
        CItemAbility slow = Melee(1, 8, 0, 3), quick = Melee(1, 8, 0, 3);
        slow.m_nSpeedFactor = 20;
        quick.m_nSpeedFactor = 4;
        Weapon("SLOWARM", 20, {slow});
        Weapon("QUICKARM", 20, {quick});
        // The sample's combat-round schedules and an open search map of 32 x 32 cells.
        for (int n = 1; n <= 5; ++n) Install("override/RNDBASE" + std::to_string(n) + ".bmp", Bytes(WriteBitmap(Schedule(n))));
        CBitmapSource map;
        map.m_nWidth = map.m_nHeight = 32;
        map.m_palette.resize(1024);
        map.m_pixels.assign(32 * 32, 0x10);
        Install("override/ATTACKSR.bmp", Bytes(WriteBitmap(map)));
        SItemFile guard;
        guard.m_header.m_nItemType = 7;
        guard.m_header.m_dwFlags = 0x2000000;
        Install("override/GUARDHLM.itm", Bytes(WriteItemFile(guard)));
        Start();
        m_attacker = Creature();
        m_target = Creature();
        Arm(*m_attacker, "BLADE");
        // An armed target: no attack of opportunity unless a test takes the weapon away.
        Arm(*m_target, "BLADE");
    }
    void TearDown() override {
        m_app->GetMessageRouter().DeleteQueuedMessages();
        g_nEngineMode = m_nOldMode;
        GameTest::TearDown();
    }
    static constexpr int kScheduleTicks = 52;
    static CBitmapSource Schedule(int attacks) {
        CBitmapSource s;
        s.m_nWidth = kScheduleTicks;
        s.m_nHeight = 11;
        s.m_palette = MakeRampPalette();
        s.m_pixels = MakeAttackRoundSchedule(attacks, kScheduleTicks);
        return s;
    }
    // Rows 0..last, all zero but one.
    static std::string IndexedTable(const std::string& columns, int last, int row, const std::string& cells) {
        const int count = int(std::count(columns.begin(), columns.end(), ' ')) + 1;
        std::string zeros;
        for (int i = 0; i < count; ++i) zeros += " 0";
        std::string text = "2DA V1.0\n0\n " + columns + "\n";
        for (int r = 0; r <= last; ++r) text += std::to_string(r) + (r == row ? " " + cells : zeros) + "\n";
        return text;
    }
    static std::string Bytes(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }
    static CItemAbility Melee(uint8_t count, uint8_t sides, int16_t bonus, uint16_t damageType) {
        CItemAbility a;
        a.m_nType = 1;
        a.m_nRange = 1;
        a.m_nDiceThrown = count;
        a.m_nDiceSides = sides;
        a.m_nDamageBonus = bonus;
        a.m_nDamageType = damageType;
        return a;
    }
    // Installed before the catalog starts, which lists the files once.
    void Weapon(const std::string& name, uint16_t type, const std::vector<CItemAbility>& abilities,
                uint32_t usability = 0) {
        SItemFile item;
        item.m_header.m_nItemType = type;
        item.m_header.m_dwUsability = usability;
        item.m_abilities = abilities;
        Install("override/" + name + ".itm", Bytes(WriteItemFile(item)));
    }
    CGameSprite* Creature() {
        CGameSprite* c = NewCreature();
        c->m_pos = {400, 300};
        return c;
    }
    static void Put(CGameSprite& c, int slot, const char* name) {
        auto item = std::make_unique<CItemInstance>();
        item->ConstructFromRecord(CResourceName(name), 1, 1, 1, 0, 0);
        c.m_inventory[slot] = std::move(item);
    }
    static void Arm(CGameSprite& c, const char* name) {
        Put(c, kWeaponSlot, name);
        c.m_inventory.m_selectedWeaponSlot = kWeaponSlot;
        c.m_inventory.m_selectedAbility = 0;
    }
    CItemInstance* Blade() { return m_attacker->m_inventory[kWeaponSlot].get(); }
    // A seed whose first draw gives the d20 that value.
    static uint32_t SeedForRoll(int roll) {
        for (uint32_t seed = 1;; ++seed) {
            EngineSeed(seed);
            if (EngineRand() % 20 + 1 == roll) return seed;
        }
    }
    bool Roll(int roll, int& critical, int offhand = 0) {
        EngineSeed(SeedForRoll(roll));
        return m_attacker->RollToHit(m_target, Blade(), 0, critical, offhand);
    }
    // The string references of the lines the reports sent.
    std::vector<int32_t> SentStrings() {
        std::vector<int32_t> refs;
        CMessageRouter& r = m_app->GetMessageRouter();
        for (int i = 0; i < r.GetQueuedCount(); ++i)
            if (const auto* m = dynamic_cast<const CMessageDisplayStringRef*>(r.GetQueued(i))) refs.push_back(m->m_nTextRef);
        return refs;
    }
    std::unique_ptr<CActiveEffect> Damage(int critical = 0, int16_t facing = 0, int16_t direction = 8,
                                          int ability = 0) {
        return std::unique_ptr<CActiveEffect>(m_attacker->RollDamage(
            Blade(), nullptr, ability, critical, m_target->m_objectSpecifier, facing, direction, m_target, 0));
    }

    CGameSprite* m_attacker = nullptr;
    CGameSprite* m_target = nullptr;
    int m_nOldMode = 3;
};

TEST_F(AttackRollTest, TheD20DecidesByNeedLuckAndCriticalBonuses) {
    struct Case {
        const char* name;
        int roll, luck, criticalBonus, thac0, targetState;
        bool hit;
        int critical;
    };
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
        s.m_conditionalBonuses.DeleteAll();
        if (c.criticalBonus != 0) {
            auto* bonus = new CConditionalBonus;
            bonus->m_nAmount = c.criticalBonus;
            s.m_conditionalBonuses.Add(bonus);
        }
        m_target->GetActiveStats().m_dwStateFlags = uint32_t(c.targetState);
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
    const Case cases[] = {{18, 5, " +Luck:2"}, {3, -5, " +Luck:-2"}, {10, 3, " +Luck:3"}};
    for (const Case& c : cases) {
        m_attacker->GetActiveStats().SetStat(32, c.luck);
        int critical = 0;
        Roll(c.roll, critical);
        const std::string text = m_attacker->m_lastToHitBreakdown.c_str();
        EXPECT_EQ(text.rfind("Roll:" + std::to_string(c.roll) + c.luckTerm, 0), 0u) << text;
    }
}

TEST_F(AttackRollTest, RangedAbilitiesLoseByDistanceBand) {
    Arm(*m_attacker, "SLING");
    struct Case {
        int dx;  // cells to the east
        const char* term;
    };
    // Personal spaces of 3 take 1 off d: 3 cells -> 8, 10 -> 99, 40 -> 1599, 80 -> 6399.
    for (CGameSprite* c : {m_attacker, m_target}) {
        c->m_animation.m_nFlags |= CAnimationHolder::kPersonalSpaceOverridden;
        c->m_animation.m_nPersonalSpace = 3;
    }
    const Case cases[] = {{3, " +Range:-8 "}, {10, " +Range:0 "}, {40, " +Range:-2 "}, {80, " +Range:-5 "}};
    for (const Case& c : cases) {
        m_target->m_pos = {400 + 16 * c.dx, 300};
        int critical = 0;
        Roll(10, critical);
        const std::string text = m_attacker->m_lastToHitBreakdown.c_str();
        EXPECT_NE(text.find(c.term), std::string::npos) << c.dx << ": " << text;
    }
}

TEST_F(AttackRollTest, AnImmuneTargetTurnsTheCriticalIntoAPlainHit) {
    Game().m_aPartyIds[0] = m_attacker->m_id;
    Put(*m_target, kHeadSlot, "GUARDHLM");
    int critical = -1;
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
    Roll(20, critical);
    Roll(1, critical);
    EXPECT_EQ(m_attacker->m_nFeedbackCount, before);
    m_attacker->m_currentAction.m_actionID = 3;
    Roll(20, critical);
    EXPECT_EQ(m_attacker->m_nFeedbackCount, before + 2) << "the critical and the roll";
}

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
    int critical = 0;
    Roll(12, critical);
    const char* expected =
        "Roll:12 +Luck:1 +SpecialAC:5  +HitMod:2  +Attack of Opportunity:4  +Berserk:2  +Right:3 () +Invisible:4 "
        " +Invisible Target:-4  +Range:0  +Hated Race:0  +Fist of Iron:0  +Special Target:0  +Protections:0 ";
    EXPECT_STREQ(m_attacker->m_lastToHitBreakdown.c_str(), expected);
    CMessageRouter& r = m_app->GetMessageRouter();
    const CMessageDisplayText* line = nullptr;
    for (int i = 0; i < r.GetQueuedCount() && line == nullptr; ++i)
        line = dynamic_cast<const CMessageDisplayText*>(r.GetQueued(i));
    ASSERT_NE(line, nullptr) << "the roll display sends the breakdown";
    EXPECT_STREQ(line->m_text.c_str(), expected);
    EXPECT_EQ(line->m_nNameColour, 0xBED7D7u);
    EXPECT_EQ(line->m_nTextColour, 0xBED7D7u);

    g_nEngineMode = 3;
    Roll(12, critical);
    EXPECT_EQ(std::string(m_attacker->m_lastToHitBreakdown.c_str()).find("Opportunity"), std::string::npos)
        << "engine mode 3 has no attack of opportunity";
}

TEST_F(AttackRollTest, DamageFollowsDiceModifiersAndTheMinimum) {
    struct Case {
        const char* name;
        int ability;  // of DMGTABLE
        int luck, strength, handBonus, critical;
        int damage;
    };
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
        s.SetStat(37, c.strength != 0 ? 50 : 0);
        s.SetStat(86, c.handBonus);
        const auto effect = Damage(c.critical, 0, 8, c.ability);
        ASSERT_NE(effect, nullptr) << c.name;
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
        s.m_dwStateFlags = 0x10;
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
    Damage();
    EXPECT_STREQ(m_attacker->m_lastDamageBreakdown.c_str(),
                 "Roll:8  +DamageMod:1  +Hand bonus:2 () +Attack of Opportunity:4  *Backstab:0  +Berserk:0 "
                 " +Strength:0  +Hated Race:0  +Special Bonus:0  +Min Damage:1 ");
}

// The seeded generator's rates against the theory, judged by scipy.
TEST_F(AttackRollTest, CriticalRatesAndDamageSpreadMatchTheDice) {
    if (std::system("/usr/bin/python3 -c 'import scipy' 2>/dev/null") != 0) GTEST_SKIP() << "no python3-scipy";
    constexpr int kSwings = 100000;
    CCreatureStats& s = m_attacker->GetActiveStats();
    auto* bonus = new CConditionalBonus;
    bonus->m_nAmount = 2;
    s.m_conditionalBonuses.Add(bonus);
    Arm(*m_attacker, "TWOD6");
    m_attacker->m_currentAction.m_actionID = 98;  // no reports to pile up
    EngineSeed(1234);
    int criticals = 0;
    std::vector<int> spread(13, 0);
    for (int i = 0; i < kSwings; ++i) {
        int critical = 0;
        m_attacker->RollToHit(m_target, Blade(), 0, critical, 0);
        criticals += critical;
        const auto effect = Damage();
        ++spread[size_t(effect->m_body.m_nParam1)];
    }
    m_app->GetMessageRouter().DeleteQueuedMessages();
    const std::string file = InstallPath("rates.txt");
    {
        std::ofstream out(file);
        out << criticals << " " << kSwings << "\n";
        for (int v = 2; v <= 12; ++v) out << spread[size_t(v)] << " ";
        out << "\n";
    }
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

// The round: an animation of the base class reads the schedules; both creatures stand in an
// open area.
class RoundAnimation : public CCreatureAnimation {};

class AttackRoundTest : public AttackRollTest {
protected:
    void SetUp() override {
        AttackRollTest::SetUp();
        Game().m_options.m_nRoundLength = 51;
        m_area = NewArea(0, "AR0600");
        m_area->m_cSearchMap.Initialize(m_area, "ATTACKSR");
        for (CGameSprite* c : {m_attacker, m_target}) {
            c->m_pArea = m_area;
            c->m_animation.m_pAnimation = std::make_unique<RoundAnimation>();
            c->m_animation.m_nFlags |= CAnimationHolder::kPersonalSpaceOverridden;
            c->m_animation.m_nPersonalSpace = 3;
        }
        m_attacker->m_pos = {100, 102};
        m_target->m_pos = {132, 102};  // two cells east: in reach of a melee weapon
        m_attacker->m_currentAction.m_actionID = 3;
    }
    // One tick as the executor and the per-tick step run it: the swing, then the round's count.
    int16_t Tick(int16_t actionId = 3) {
        m_attacker->m_currentAction.m_actionID = actionId;
        const int16_t result = m_attacker->AttackAction(m_target);
        ++m_attacker->m_actionTicks;
        int16_t& tick = m_attacker->m_nAttackRoundTick;
        if (tick >= -1 && ++tick >= 51) tick = -2;
        m_app->GetMessageRouter().DeleteQueuedMessages();
        return result;
    }
    // Strikes rolled in each of the rounds.
    std::vector<int> StrikesPerRound(int attacks, int rounds) {
        m_attacker->GetActiveStats().SetStat(8, attacks);
        std::vector<int> counts;
        for (int r = 0; r < rounds; ++r) {
            const int before = m_attacker->m_nStrikes;
            for (int t = 0; t < 51; ++t) Tick();
            counts.push_back(m_attacker->m_nStrikes - before);
        }
        return counts;
    }
    CGameArea* m_area = nullptr;
};

// The engine's trace (phase, sequence, strikes) against the schedules' pixels as PIL reads them.
TEST_F(AttackRoundTest, ThePhaseOfEveryTickIsTheSchedulesPixel) {
    if (std::system("/usr/bin/python3 -c 'import PIL' 2>/dev/null") != 0) GTEST_SKIP() << "no python3-pil";
    const std::string traceFile = InstallPath("trace.txt");
    {
        std::ofstream trace(traceFile);
        for (int attacks = 1; attacks <= 5; ++attacks) {
            m_attacker->GetActiveStats().SetStat(8, attacks);
            m_attacker->m_nAttackRoundTick = -2;
            Tick();  // the round starts at this swing, at tick 0
            const int speed = m_attacker->m_nAttackSpeed;
            for (int tick = 1; tick < 51; ++tick) {
                const int before = m_attacker->m_nStrikes;
                Tick();
                trace << attacks << " " << speed << " " << tick << " " << int(m_attacker->m_nLastPhaseCode) << " "
                      << m_attacker->m_sequence << " " << m_attacker->m_nStrikes - before << "\n";
            }
        }
    }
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
    m_attacker->GetActiveStats().SetStat(8, 1);
    for (const Case& c : cases) {
        Arm(*m_attacker, c.weapon);
        m_attacker->GetActiveStats().SetStat(78, c.statistic78);
        m_attacker->GetActiveStats().SetStat(32, c.luck);
        m_attacker->m_nAttackRoundTick = -1;
        m_attacker->Swing(m_target);
        EXPECT_EQ(m_attacker->m_nAttackSpeed, c.speed) << c.weapon << " " << c.statistic78 << " " << c.luck;
        m_app->GetMessageRouter().DeleteQueuedMessages();
    }
}

TEST_F(AttackRoundTest, ReachWidensByOneCellInsideARound) {
    // Reach: range 1 + 1 + personal spaces 1 = 3 cells; four cells away is out of reach.
    m_target->m_pos = {164, 102};
    m_attacker->m_bInAttackRound = 0;
    Tick();
    EXPECT_EQ(m_attacker->m_nLastAttackAction, 22) << "approaches";
    m_attacker->m_bInAttackRound = 1;
    Tick();
    EXPECT_EQ(m_attacker->m_nLastAttackAction, 3) << "swings";
    m_target->m_pos = {180, 102};
    m_attacker->m_bInAttackRound = 1;
    Tick();
    EXPECT_EQ(m_attacker->m_nLastAttackAction, 22) << "five cells";
}

TEST_F(AttackRoundTest, TheActionEndsOnBadTargets) {
    EXPECT_EQ(m_attacker->AttackAction(m_attacker), -2) << "itself";
    CMessageRouter& r = m_app->GetMessageRouter();
    r.DeleteQueuedMessages();
    EXPECT_EQ(m_attacker->AttackAction(nullptr), -2) << "gone";
    const auto* trigger = r.GetQueuedCount() > 0 ? dynamic_cast<const CMessageAddTrigger*>(r.GetQueued(0)) : nullptr;
    ASSERT_NE(trigger, nullptr);
    EXPECT_EQ(trigger->m_trigger.m_triggerID, 38);
    EXPECT_EQ(trigger->m_targetId, m_attacker->m_id);
    r.DeleteQueuedMessages();
    m_target->GetActiveStats().m_dwStateFlags = CGameSprite::kStateDead;
    EXPECT_EQ(m_attacker->AttackAction(m_target), -1) << "dead";
    m_target->GetActiveStats().m_dwStateFlags = 0;
    m_attacker->m_inventory[kWeaponSlot].reset();
    EXPECT_EQ(m_attacker->AttackAction(m_target), -2) << "no weapon";
    r.DeleteQueuedMessages();
}

TEST_F(AttackRoundTest, Action105EndsAfterItsFirstRoundAndQuietAttacksReportNothing) {
    m_attacker->GetActiveStats().SetStat(8, 1);
    int ticks = 0;
    int16_t result = 0;
    m_attacker->m_nAttackRoundTick = -1;
    while ((result = Tick(105)) >= 0 && ticks < 200) ++ticks;
    EXPECT_EQ(result, -1);
    EXPECT_EQ(ticks, 51) << "one round";

    Game().m_aPartyIds[0] = m_attacker->m_id;
    m_attacker->m_actionTicks = 0;
    const int before = m_attacker->m_nFeedbackCount;
    for (int t = 0; t < 102; ++t) Tick(98);
    EXPECT_EQ(m_attacker->m_nFeedbackCount, before);
    EXPECT_GT(m_attacker->m_nStrikes, 0);
}

}  // namespace

namespace {

TEST_F(AttackRoundTest, AbilityEffectsGoWhereTheirTargetTypeSends) {
    CGameSprite* member = Creature();
    member->m_pArea = m_area;
    Game().m_aPartyIds[0] = Game().m_aPortraitIds[0] = member->m_id;
    Game().m_nCharacterCount = 1;
    m_attacker->m_objectSpecifier.m_specific = 5;
    member->m_objectSpecifier.m_specific = 5;
    m_target->m_objectSpecifier.m_specific = 7;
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
        CActiveEffect* effect = CActiveEffect::Create(record, m_attacker->m_pos, a, m_target->m_pos, -1);
        ASSERT_NE(effect, nullptr);
        r.DeleteQueuedMessages();
        m_attacker->DeliverByTargetType(effect, m_target);
        std::vector<int32_t> to;
        for (int i = 0; i < r.GetQueuedCount(); ++i) {
            const auto* sent = dynamic_cast<const CMessageAddEffect*>(r.GetQueued(i));
            ASSERT_NE(sent, nullptr);
            to.push_back(sent->m_targetId);
            EXPECT_EQ(sent->m_effect.get() != effect, c.copies) << "type " << c.type;
            EXPECT_EQ((sent->m_effect->m_body.m_nSourceFlags & 0x4) != 0, c.copies) << "type " << c.type;
        }
        EXPECT_EQ(to, c.to) << "type " << c.type;
    }
    r.DeleteQueuedMessages();
    m_area->m_lLayer[0].RemoveAll();
}

}  // namespace
