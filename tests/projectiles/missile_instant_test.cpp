// The projectile factory's order and the projectiles that act inside their launch.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>

#include "core/app/engine_mode.h"
#include "core/types/random.h"
#include "effects/active_effect.h"
#include "game/object_id_table.h"
#include "messages/creature/message_add_effect.h"
#include "messages/display/message_display.h"
#include "messages/message_router.h"
#include "messages/world/message_launch_projectile.h"
#include "messages/world/message_play_sound.h"
#include "net/multiplayer_network.h"
#include "projectiles/missile_bam.h"
#include "projectiles/missile_instant.h"
#include "projectiles/missile_strength.h"
#include "projectiles/missile_travel.h"
#include "projectiles/projectile_fixture.h"
#include "projectiles/special/missile_beams.h"
#include "projectiles/special/missile_bounce_bolt.h"
#include "projectiles/special/missile_charged_missiles.h"
#include "projectiles/special/missile_comet.h"
#include "projectiles/special/missile_dim_door.h"
#include "projectiles/special/missile_in_place_visuals.h"
#include "resources/names/variable_hash.h"
#include "rules/creature_stats.h"
#include "rules/rule_book.h"
#include "rules/spell_file.h"
#include "writers/creature_writer.h"
#include "writers/item_writer.h"
#include "resources/image/cell_animation.h"
#include "support/local_resource.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"
#include "support/tool_run.h"
#include "writers/projectile_writer.h"

namespace test {
namespace {

// A reference to a polymorphic object gives typeid its run-time class, so the tables below compare
// exact classes: a derived projectile does not pass for its base.
const std::type_info& TypeOf(const CMissile& missile) { return typeid(missile); }

// Shared ground for the factory and launch tests. A test places creatures with Made, launches at
// them, then calls RunMessages, because effects reach a creature through queued messages and not
// inside Launch. What arrived is read from m_received, what is still queued from QueuedOf, and the
// visuals a launch left behind from Pending or Fizzles. None of these is reset within a test, so
// later counts include the earlier ones.
class InstantMissileTest : public ProjectileTest {
protected:
    void SetUp() override {
        ProjectileTest::SetUp();
        StartRules();
    }
    void TearDown() override {
        // The router is reached through m_app, so the leftover messages must go before the base
        // class takes its part down. Tests such as the class list look at queued messages without
        // ever running them.
        m_app->GetMessageRouter().DeleteQueuedMessages();
        // The engine mode is a global that outlives the fixture; it is put back to 1 so that the
        // next test does not inherit a changed value.
        g_nEngineMode = 1;
        ProjectileTest::TearDown();
    }

    // A creature of the writer's file at the point: EA, General and class as given, refreshed once.
    RecordingCreature& Made(int x, int y, uint8_t general = 1, uint8_t classId = 2, uint8_t strength = 10,
                            uint8_t exceptional = 0) {
        auto creature = std::make_unique<RecordingCreature>();
        SCreatureFile file;
        file.HitPoints(30, 40).Identity(200, general, 1, classId, 0, 1, 0x11).Level(3, 12);
        file.m_header.m_storedStats.m_nArmorClass = 5;
        file.m_header.m_storedStats.m_nSTR = strength;
        file.m_header.m_storedStats.m_nSTRExtra = exceptional;
        // EXPECT and not ASSERT: a failing ASSERT returns without a value, which a function
        // returning a reference cannot do.
        EXPECT_TRUE(creature->LoadFromCreatureData(WriteCreatureFileImage(file), 0));
        // Ownership moves into Place here, so the local pointer is empty afterwards and everything
        // below must go through the returned reference.
        RecordingCreature& placed = Place(std::move(creature), x, y);
        // The id is taken from the placed creature, so this has to follow Place. The refresh comes
        // after the specifier and the changed flag are set, and the stats a test then reads or
        // alters are the refreshed ones.
        placed.m_objectSpecifier.m_instanceID = placed.m_id;
        placed.m_bEffectsChanged = 1;
        placed.RefreshState();
        placed.m_bActive = placed.m_bActiveInArea = 1;
        return placed;
    }
    // The fizzles waiting to join the area, by position.
    std::vector<CPosition> Fizzles() const {
        // A fizzle is told from other travelling visuals by two marks together: no visual name and
        // the sound MAGIC01. The order is that of the pending list, which the tests rely on when
        // they match positions to launches. Fizzles of earlier launches stay in the result.
        std::vector<CPosition> at;
        for (CMissileTravel* visual : Pending<CMissileTravel>(2))
            if (visual->m_sVisual.IsEmpty() && visual->m_travelSound == CResourceName("MAGIC01")) at.push_back(visual->m_pos);
        return at;
    }
    static bool SamePoint(const CPosition& a, const CPosition& b) { return a.x == b.x && a.y == b.y; }
    // The effects that reached the creature once the queued messages ran.
    static size_t Received(RecordingCreature& c) { return c.m_received.size(); }
    template <typename T>
    std::vector<const T*> QueuedOf() {
        // Looks at the queue without removing anything. The pointers still belong to the router,
        // so they have to be read while the messages are queued, before RunMessages. The
        // dynamic_cast also accepts classes derived from T.
        std::vector<const T*> found;
        CMessageRouter& router = m_app->GetMessageRouter();
        for (int i = 0; i < router.GetQueuedCount(); ++i)
            if (const auto* m = dynamic_cast<const T*>(router.GetQueued(i))) found.push_back(m);
        return found;
    }
    // Target state flag 0x20 makes every roll hit and a to-hit value of 100 every roll miss, but
    // for the natural 1 and 20: seed 2 draws neither in its first ten rolls.
    static void AlwaysHit(CGameSprite& target) { target.GetActiveStats().m_dwStateFlags |= 0x20; }
    // This works on the caster while AlwaysHit works on the target. The target's flag decides
    // first, so a target prepared with AlwaysHit must lose the flag again before a miss can be
    // staged.
    static void AlwaysMiss(CGameSprite& caster) { caster.GetActiveStats().SetStat(7, 100); }

    // Launches at a creature by id and also passes its position, which is where a fizzle is
    // expected when the launch fails. Launch takes the projectile over: an instant one is already
    // gone when this returns, so the returned pointer must not be followed for those numbers.
    CMissile* Launched(uint16_t number, CGameSprite& caster, CGameEntity& target, uint16_t value = 1) {
        CMissile* missile = CMissile::Create(number, &caster, value);
        missile->AddEffect(Effect(17, 2));
        missile->Launch(m_area, caster.m_id, target.m_id, target.m_pos.x, target.m_pos.y, 0, 0);
        return missile;
    }
};

TEST_F(InstantMissileTest, HardCodedNumbersBuildTheirClasses) {
    struct Case {
        uint16_t number;
        // type_info cannot be copied, so the table holds references; the objects behind them live
        // as long as the program.
        const std::type_info& type;
    };
    const Case cases[] = {
        {1, typeid(CMissileInstant)},        {79, typeid(CMissileBam)},
        {204, typeid(CMissileTaunt)},        {221, typeid(CMissileIceKnife)},
        {223, typeid(CMissileStrengthBoost)}, {226, typeid(CMissileInstant)},
        {227, typeid(CMissileVisualShot)},   {228, typeid(CMissileStrengthRaise)},
        {263, typeid(CMissileRolledStrike)}, {281, typeid(CMissileVisualShot)},
        {287, typeid(CMissileStrengthDrain)}, {288, typeid(CMissileRolledTouch)},
        {289, typeid(CMissileCreatureTouch)},
        // The visuals shown in place, the beams, the comet, the bolts and the door.
        {45, typeid(CMissileTargetVisualSound)}, {66, typeid(CMissileFlameStrike)},
        {67, typeid(CMissileFlameStrike)},   {119, typeid(CMissileTargetVisual)},
        {130, typeid(CMissileTargetVisual)}, {142, typeid(CMissileTargetVisual)},
        {143, typeid(CMissileSpBoom)},       {145, typeid(CMissileSpBoom)},
        {146, typeid(CMissileFlameStrike)},  {147, typeid(CMissileFlameStrike)},
        {148, typeid(CMissileTargetVisual)}, {195, typeid(CMissileFlameStrike)},
        {196, typeid(CMissileTargetVisual)}, {203, typeid(CMissileTargetVisual)},
        {242, typeid(CMissileFlameStrike)},  {255, typeid(CMissileFlameStrike)},
        {81, typeid(CMissileBounceBolt)},    {91, typeid(CMissileBounceBolt)},
        {110, typeid(CMissileDimDoor)},      {189, typeid(CMissileComet)},
        {191, typeid(CMissileRay)},
        // Hard-coded numbers whose classes are not built yet, and numbers past the range, no list.
        {2, typeid(CMissileInstant)},        {250, typeid(CMissileInstant)},
        {302, typeid(CMissileInstant)},      {0, typeid(CMissileInstant)},
    };
    for (const Case& c : cases) {
        // These projectiles are never launched, so nothing takes them over and the test has to own
        // them. The null caster shows that choosing a class needs no creature.
        std::unique_ptr<CMissile> missile(CMissile::Create(c.number, nullptr, 7));
        ASSERT_NE(missile, nullptr);
        EXPECT_EQ(TypeOf(*missile), c.type) << c.number;
        // The stored id is one less than the number, in 16 bits: 302 gives 301, and 0 wraps to
        // 65535. The cast applies the same wrap to the expected value, which would otherwise be
        // -1.
        EXPECT_EQ(missile->m_nProjectileId, uint16_t(c.number - 1)) << c.number;
    }
    auto* raise = CMissile::Create(228, nullptr, 9);
    // The third argument of Create ends up as the caster level in the strength classes; the
    // earlier loop with 7 checks only class and id.
    EXPECT_EQ(static_cast<CMissileStrengthChange*>(raise)->m_nCasterLevel, 9);
    delete raise;

    // 226 carries its one effect: first parameter the value + 2, the caster's current spell.
    RecordingCreature& caster = Made(100, 100);
    SSpellFile spell;
    // The spell file is written before dimmInit, and the caster's reference to it is made after;
    // keep that order when adding resources.
    Install("override/VMCURSPL.spl", Text(WriteSpellFile(spell)));
    dimmInit();
    caster.m_pCastingSpell = std::make_unique<CSpellFileRef>(CResourceName("VMCURSPL"));
    std::unique_ptr<CMissile> carrier(CMissile::Create(226, &caster, 5));
    // An ASSERT, because the next line takes the head of the list and follows it; with an empty
    // list there would be nothing to read.
    ASSERT_EQ(carrier->m_lEffects.GetCount(), 1);
    const auto* effect = static_cast<CActiveEffect*>(carrier->m_lEffects.GetHead());
    EXPECT_EQ(effect->m_body.m_nOpcode, 383);
    EXPECT_EQ(effect->m_body.m_nParam1, 7);
    EXPECT_EQ(effect->m_body.m_nProbability1, 100);
    EXPECT_EQ(effect->m_nSourceId, caster.m_id);
    EXPECT_EQ(effect->m_body.m_sourceResource, CResourceName("VMCURSPL"));
}

TEST_F(InstantMissileTest, NumberFourteenIsNumberFour) {
    CProjectileFile bolt;
    bolt.m_nType = CProjectileFile::kTypeBam;
    bolt.m_nSpeed = 15;
    Install("override/VMFOURP.pro", Text(WriteProjectileFile(bolt)));
    // List keys are the number less one: number 4 looks up entry 3 and number 14 would look up
    // entry 13. Both name the same resource, so either lookup gives a BAM projectile of speed 15.
    Install("override/PROJECTL.IDS", "PROJECTL\n3 VMFOURP\n13 VMFOURP\n");
    dimmInit();
    Game().GetRuleBook().m_idsProjectl.Load("PROJECTL", false);
    std::unique_ptr<CMissile> four(CMissile::Create(4, nullptr, 1));
    std::unique_ptr<CMissile> fourteen(CMissile::Create(14, nullptr, 1));
    EXPECT_EQ(TypeOf(*four), typeid(CMissileBam));
    EXPECT_EQ(TypeOf(*fourteen), TypeOf(*four));
    // The line that proves the alias. With its own number the id would be 14 - 1 = 13; class and
    // speed would be the same either way.
    EXPECT_EQ(fourteen->m_nProjectileId, 3);
    EXPECT_EQ(fourteen->m_nSpeed, 15);
}

TEST_F(InstantMissileTest, ListsAndResourcesChooseTheClass) {
    CProjectileFile plain;
    plain.m_nType = CProjectileFile::kTypePlain;
    plain.m_nExtFlags = 0x100000;
    plain.m_nStringRef = 1701;
    CProjectileFile bam;
    bam.m_nType = CProjectileFile::kTypeBam;
    bam.m_nSpeed = 12;
    CProjectileFile column = bam;
    // Both flags are set on purpose: 0x80 comes before 0x20 in the order of choice, so number 403
    // has to become a column.
    column.m_nExtFlags = 0x80 | 0x20;
    // The first of 0x80, 0x400, 0x4000, 0x20 chooses: the column before the beam, the volley's
    // place (a BAM projectile until the curving classes come) before the beam.
    CProjectileFile columnBeam = bam;
    columnBeam.m_nExtFlags = 0x80 | 0x4000;
    CProjectileFile beam = bam;
    beam.m_nExtFlags = 0x4000;
    CProjectileFile volleyBeam = bam;
    volleyBeam.m_nExtFlags = 0x400 | 0x4000;
    CProjectileFile unknown = bam;
    // A type that is neither plain nor BAM: the file reads well but names no class to build, so
    // number 404 falls back to the instant projectile.
    unknown.m_nType = 7;
    Install("override/VMPLAINP.pro", Text(WriteProjectileFile(plain)));
    Install("override/VMBAMP.pro", Text(WriteProjectileFile(bam)));
    Install("override/VMCOLP.pro", Text(WriteProjectileFile(column)));
    Install("override/VMODDP.pro", Text(WriteProjectileFile(unknown)));
    // Only the first 8 bytes are kept, so the record cannot be read in full. This stands apart
    // from VMNONEP, which is listed but has no file at all; both end as the instant projectile.
    Install("override/VMSHORTP.pro", Text(WriteProjectileFile(bam)).substr(0, 8));
    Install("override/VMCOLBP.pro", Text(WriteProjectileFile(columnBeam)));
    Install("override/VMBEAMP.pro", Text(WriteProjectileFile(beam)));
    Install("override/VMVOLBP.pro", Text(WriteProjectileFile(volleyBeam)));
    // 400 stands in both lists: the visual list wins and the resource's string never shows.
    Install("override/PROJECTL.IDS",
            "PROJECTL\n399 VMPLAINP\n400 VMPLAINP\n401 VMBAMP\n402 VMCOLP\n403 VMODDP\n404 VMSHORTP\n405 VMNONEP\n"
            "406 VMCOLBP\n407 VMBEAMP\n408 VMVOLBP\n");
    Install("override/VEFPROJ.IDS", "VEFPROJ\n399 VMGLOWV\n");
    dimmInit();
    CRuleBook& rules = Game().GetRuleBook();
    // The lists are loaded by hand because the fixture started the rules before these files were
    // written.
    rules.m_idsProjectl.Load("PROJECTL", false);
    rules.m_idsVEFProj.Load("VEFPROJ", false);
    RecordingCreature& caster = Made(100, 100);

    struct Case {
        uint16_t number;
        const std::type_info& type;
    };
    // Number less one is the list key: 400 is in both lists, 404 has the unknown type, 405 the cut
    // file, 406 the missing file, and 410 stands in neither list. Number 401 is left out because
    // making it with a caster queues a display message, which would upset the check after the
    // loop.
    const Case cases[] = {
        {400, typeid(CMissileBam)},       {402, typeid(CMissileBam)},     {403, typeid(CMissileBamColumn)},
        {404, typeid(CMissileInstant)},   {405, typeid(CMissileInstant)}, {406, typeid(CMissileInstant)},
        {407, typeid(CMissileBamColumn)}, {408, typeid(CMissileBeam)},    {409, typeid(CMissileBam)},
        {410, typeid(CMissileInstant)},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CMissile> missile(CMissile::Create(c.number, &caster, 1));
        EXPECT_EQ(TypeOf(*missile), c.type) << c.number;
        EXPECT_EQ(missile->m_nProjectileId, c.number - 1) << c.number;
    }
    // The resource behind entry 399 has string 1701, and the loop made 400 with a caster. An empty
    // queue therefore shows that the visual list was taken before the resource was used.
    EXPECT_TRUE(QueuedOf<CMessageDisplayStringRef>().empty());
    std::unique_ptr<CMissile> visual(CMissile::Create(400, &caster, 1));
    EXPECT_EQ(std::string(static_cast<const char*>(visual->m_sVisual)), "VMGLOWV");
    std::unique_ptr<CMissile> bamMissile(CMissile::Create(402, &caster, 1));
    EXPECT_EQ(bamMissile->m_nSpeed, 12);

    // The resource of 401 shows its string over the creature that makes it, and only over one.
    std::unique_ptr<CMissile> shown(CMissile::Create(401, &caster, 1));
    EXPECT_EQ(TypeOf(*shown), typeid(CMissile));
    std::unique_ptr<CMissile> unseen(CMissile::Create(401, nullptr, 1));
    const auto lines = QueuedOf<CMessageDisplayStringRef>();
    // Two projectiles of 401 were made, one with a caster and one without, and only the first may
    // queue a line. ASSERT guards the indexing below.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]->m_nTextRef, 1701);
    EXPECT_EQ(lines[0]->m_nSpeaker, caster.GetNameStrRef());
    EXPECT_EQ(lines[0]->m_nTextColour, 0xBED7D7u);
    EXPECT_EQ(lines[0]->m_sourceId, caster.m_id);
    EXPECT_EQ(lines[0]->m_targetId, caster.m_id);
}

TEST_F(InstantMissileTest, InstantDeliversOnTheSameTickAndIsGone) {
    RecordingCreature& caster = Made(100, 100);
    RecordingCreature& target = Made(200, 100);
    // The game time is compared after the messages ran: delivery needs the message queue but no
    // step of the world's clock.
    const uint32_t tick = Game().GetGameTime();
    Launched(1, caster, target);
    RunMessages();
    EXPECT_EQ(Received(target), 1u);
    EXPECT_EQ(Game().GetGameTime(), tick);
    // At a point the effects have no object to go to; the projectile and its effects are gone
    // (the leak check sees any that stayed).
    CMissile* atPoint = CMissile::Create(1, &caster, 1);
    atPoint->AddEffect(Effect(17, 2));
    // Target id -1 means no creature, only the point 300, 100. The count of the earlier target
    // must stay at 1, and no fizzle is left, unlike the rolled kinds whose target is gone.
    atPoint->Launch(m_area, caster.m_id, -1, 300, 100, 0, 0);
    RunMessages();
    EXPECT_EQ(Received(target), 1u);
    EXPECT_TRUE(Fizzles().empty());
}

TEST_F(InstantMissileTest, RolledTouchAndStrike) {
    RecordingCreature& caster = Made(100, 100);
    RecordingCreature& target = Made(200, 100);
    RecordingCreature& refused = Made(260, 100, 4);
    AlwaysHit(target);
    AlwaysHit(refused);
    // AlwaysHit does not cover a natural 1, so the seed makes the hits certain. Launches added
    // before the next seeding use up more of the ten known rolls.
    EngineSeed(2);
    Launched(288, caster, target);
    Launched(263, caster, target);
    RunMessages();
    EXPECT_EQ(Received(target), 2u);
    // A hit at a creature of General 4 by the strike still hands nothing over.
    Launched(263, caster, refused);
    Launched(288, caster, refused);
    RunMessages();
    // Of the two launches at this creature only the touch, 288, delivers; the strike, 263, hits
    // and withholds its effect without a fizzle.
    EXPECT_EQ(Received(refused), 1u);
    EXPECT_TRUE(Fizzles().empty());

    // A miss fizzles at the launch point; so does a target that is gone.
    AlwaysMiss(caster);
    // Left set, this flag would turn the staged miss into a hit whatever the caster's to-hit
    // value. The seed is then set again so that the ten known rolls start afresh.
    target.GetActiveStats().m_dwStateFlags &= ~0x20u;
    EngineSeed(2);
    Launched(288, caster, target);
    CMissile* gone = CMissile::Create(263, &caster, 1);
    // No object has the id 0x7FFFFF, so the target counts as gone. The coordinates 150, 120 belong
    // to no creature here, which shows that the fizzle uses the launch arguments.
    gone->Launch(m_area, caster.m_id, 0x7FFFFF, 150, 120, 0, 0);
    RunMessages();
    EXPECT_EQ(Received(target), 2u);
    const std::vector<CPosition> at = Fizzles();
    ASSERT_EQ(at.size(), 2u);
    EXPECT_TRUE(SamePoint(at[0], target.m_pos));
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_TRUE(SamePoint(at[1], (CPosition{150, 120})));
}

TEST_F(InstantMissileTest, CreatureTouchQualifies) {
    RecordingCreature& caster = Made(100, 100);
    RecordingCreature& general4 = Made(200, 100, 4);
    RecordingCreature& flagged = Made(220, 100);
    // The flags go into the stored stats after Made has already refreshed the creature; the ASSERT
    // further down confirms that they count without another refresh.
    flagged.m_storedStats.m_nFlags |= CGameSprite::kProtagonistFlags;
    RecordingCreature& plain = Made(240, 100);
    // General 4 alone would qualify, as the first creature shows, so only the dead state can
    // account for a refusal here.
    RecordingCreature& dead = Made(260, 140, 4);
    dead.GetActiveStats().m_dwStateFlags |= CGameSprite::kStateDead;
    ASSERT_TRUE(flagged.HasProtagonistFlags());
    for (CGameSprite* t : {&general4, &flagged, &plain, &dead}) Launched(289, caster, *t);
    CMissile* gone = CMissile::Create(289, &caster, 1);
    // Three launches fail in this test but only two fizzles are expected: for 289 a missing target
    // ends without one, whereas 263 leaves one at the launch point.
    gone->Launch(m_area, caster.m_id, 0x7FFFFF, 10, 10, 0, 0);
    RunMessages();
    EXPECT_EQ(Received(general4), 1u);
    EXPECT_EQ(Received(flagged), 1u);
    EXPECT_EQ(Received(plain), 0u);
    EXPECT_EQ(Received(dead), 0u);
    const std::vector<CPosition> at = Fizzles();
    ASSERT_EQ(at.size(), 2u);
    EXPECT_TRUE(SamePoint(at[0], plain.m_pos));
    EXPECT_TRUE(SamePoint(at[1], dead.m_pos));
}

TEST_F(InstantMissileTest, TauntSpeaksAndOnlyAStrangerAnswers) {
    RecordingCreature& caster = Made(100, 100);
    caster.m_bTalkable = 1;
    RecordingCreature& stranger = Made(200, 100);
    RecordingCreature& guarded = Made(240, 100);
    guarded.m_bMinHitPoints = 1;
    RecordingCreature& general4 = Made(280, 100, 4);
    RecordingCreature& member = Made(320, 100);
    // Slot 0 of the portraits makes this creature a party member. It is cleared again before the
    // messages run and the launch is still refused, so membership is judged during Launch and not
    // on delivery.
    Game().m_aPortraitIds[0] = member.m_id;
    Launched(204, caster, stranger);
    Launched(204, caster, guarded);
    Launched(204, caster, general4);
    Launched(204, caster, member);
    Game().m_aPortraitIds[0] = -1;
    RunMessages();
    EXPECT_EQ(Received(stranger), 1u);
    EXPECT_EQ(Received(guarded), 0u);
    EXPECT_EQ(Received(general4), 0u);
    EXPECT_EQ(Received(member), 0u);
    std::vector<CPosition> at = Fizzles();
    ASSERT_EQ(at.size(), 3u);
    EXPECT_TRUE(SamePoint(at[0], guarded.m_pos));
    EXPECT_TRUE(SamePoint(at[1], general4.m_pos));
    EXPECT_TRUE(SamePoint(at[2], member.m_pos));

    // A caster that cannot speak fizzles at itself and the stranger gets nothing.
    caster.GetActiveStats().m_dwStateFlags |= 0x1000;
    Launched(204, caster, stranger);
    RunMessages();
    EXPECT_EQ(Received(stranger), 1u);
    at = Fizzles();
    ASSERT_EQ(at.size(), 4u);
    // When the caster is at fault the fizzle stands at the caster, not at the target as in the
    // three refusals above. The index is 3 because those earlier fizzles are still listed.
    EXPECT_TRUE(SamePoint(at[3], caster.m_pos));
}

TEST_F(InstantMissileTest, StrengthStepsThroughTheBrackets) {
    struct Case {
        int strength, exceptional, steps, sign, maximum;
        int wantStrength, wantExceptional;
        // Whether an exceptional value has to be sent along. It is also true when the value ends
        // at 0 after the steps touched 18: 17 raised to 21 needs it, 10 raised to 15 does not.
        bool wantRecord;
    };
    // Up to 18 a step is one point; at 18 each bracket is a step, with lower ends 1, 51, 76, 91
    // and 100. Traced for 20 less 3: 19, then 18 with 100, then 18 with 91. Traced for 18 with 1
    // less 2: 18 with 0, then 17.
    const Case cases[] = {
        {10, 0, 5, 1, 20, 15, 0, false},
        {17, 0, 3, 1, 25, 18, 51, true},    // 18, then two brackets up
        {18, 60, 1, 1, 25, 18, 81, true},   // 9 into 51..75 is 5 into 76..90
        {18, 100, 2, 1, 25, 20, 0, true},   // past the last bracket
        {17, 0, 10, 1, 21, 21, 0, true},    // capped by class
        {18, 1, 2, -1, 20, 17, 0, true},    // below the first bracket
        {20, 0, 3, -1, 20, 18, 91, true},   // down into the top bracket, then one lower
        {2, 0, 5, -1, 20, 1, 0, false},     // never below 1
        {18, 30, 0, 1, 20, 18, 30, false},
    };
    for (const Case& c : cases) {
        const auto r = CMissileStrengthChange::Step(c.strength, c.exceptional, c.steps, c.sign, 1, c.maximum);
        EXPECT_EQ(r.m_nStrength, c.wantStrength) << c.strength << "/" << c.exceptional << " x" << c.steps;
        EXPECT_EQ(r.m_nExceptional, c.wantExceptional) << c.strength << "/" << c.exceptional << " x" << c.steps;
        EXPECT_EQ(r.m_bExceptionalChanged, c.wantRecord) << c.strength << "/" << c.exceptional << " x" << c.steps;
    }
}

TEST_F(InstantMissileTest, StrengthClassesBuildTheirRecords) {
    RecordingCreature& caster = Made(100, 100);
    // Class 1 raises by 5..8 steps: 17 crosses 18 through the brackets, and 20 stops at the cap 21.
    RecordingCreature& fighter = Made(200, 100, 1, 1, 17);
    RecordingCreature& strong = Made(240, 100, 1, 1, 20);
    CMissile* raise = CMissile::Create(228, &caster, 4);
    // The coordinates are 0, 0 and the effects still arrive, so the strength classes find their
    // target by id.
    raise->Launch(m_area, caster.m_id, fighter.m_id, 0, 0, 0, 0);
    // Counted straight after Launch: the three visuals are already waiting to join the area before
    // a single message has run.
    EXPECT_EQ(Pending<CMissileTravel>(2).size(), 3u);
    CMissile* capped = CMissile::Create(228, &caster, 4);
    capped->Launch(m_area, caster.m_id, strong.m_id, 0, 0, 0, 0);
    RunMessages();
    // Three effects because the raise passes through 18: the strength itself, the exceptional
    // value and a third of opcode 9, in this order. The checks below index them by position.
    ASSERT_EQ(Received(fighter), 3u);
    const CEffectBody& strength = fighter.m_received[0]->m_body;
    EXPECT_EQ(strength.m_nOpcode, 44);
    EXPECT_EQ(strength.m_nTargetType, 2);
    EXPECT_EQ(strength.m_nParam2, 1);
    EXPECT_EQ(strength.m_nTiming, 0);
    EXPECT_EQ(strength.m_nResistanceFlags & 1, 1);
    EXPECT_EQ(strength.m_nDuration, 20);
    EXPECT_EQ(strength.m_sourceResource, CResourceName("SPWI406"));
    EXPECT_EQ(fighter.m_received[0]->m_nSourceId, caster.m_id);
    // From 17, five steps are 18, then the brackets 1, 51, 76 and 91, so the smallest raise ends
    // at 18 with 91. Six steps give 18 with 100, seven give 19 and eight give 20, hence the range
    // 18 to 20.
    EXPECT_GE(strength.m_nParam1, 18);
    EXPECT_LE(strength.m_nParam1, 20);
    const CEffectBody& exceptional = fighter.m_received[1]->m_body;
    EXPECT_EQ(exceptional.m_nOpcode, 97);
    // At 18 the value stands in one of the upper brackets; past 18 it is cleared.
    if (strength.m_nParam1 == 18)
        EXPECT_GE(exceptional.m_nParam1, 91);
    else
        EXPECT_EQ(exceptional.m_nParam1, 0);
    EXPECT_EQ(fighter.m_received[2]->m_body.m_nOpcode, 9);
    EXPECT_EQ(uint32_t(fighter.m_received[2]->m_body.m_nParam1), 0x1000B200u);
    EXPECT_EQ(fighter.m_received[2]->m_body.m_nParam2, 0x180018);
    // One effect fewer than the fighter: going from 20 to 21 never touches 18, so no exceptional
    // value is sent, and the strength is followed directly by the opcode 9 effect.
    ASSERT_EQ(Received(strong), 2u);
    EXPECT_EQ(strong.m_received[0]->m_body.m_nParam1, 21);

    // In the second special area the drain lowers, says "MAGIC02" at the caster and shows no visual.
    m_area->m_resName = CResourceName("AR0900");
    caster.m_localVariables = std::make_unique<CVariableHash>(16);
    caster.m_localVariables->SetInt("SPECIAL_AREA_B", 0x8000);
    RecordingCreature& mage = Made(300, 100, 1, 9, 12);
    CMissile* drain = CMissile::Create(287, &caster, 2);
    drain->Launch(m_area, caster.m_id, mage.m_id, 0, 0, 0, 0);
    // Read before RunMessages, while the sound is still in the queue; the expected count of one
    // also shows that the two raises left none there.
    const auto sounds = QueuedOf<CMessagePlaySound>();
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0]->m_sound, CResourceName("MAGIC02"));
    EXPECT_EQ(sounds[0]->m_targetId, caster.m_id);
    RunMessages();
    ASSERT_EQ(Received(mage), 2u);
    // The drain takes 2 to 9 points. Starting at 12, each step is a whole point and no bracket is
    // touched, so the result lies between 3 and 10 and only two effects arrive.
    EXPECT_GE(mage.m_received[0]->m_body.m_nParam1, 12 - 9);
    EXPECT_LE(mage.m_received[0]->m_body.m_nParam1, 12 - 2);
    EXPECT_EQ(mage.m_received[0]->m_body.m_nDuration, 300);
    EXPECT_EQ(mage.m_received[0]->m_body.m_sourceResource, CResourceName("SPWI219"));
    // Still the 3 + 3 visuals of the two raises; the drain in this area added none.
    EXPECT_EQ(Pending<CMissileTravel>(2).size(), 6u);

    // A dead target gets nothing.
    RecordingCreature& dead = Made(340, 100);
    dead.GetActiveStats().m_dwStateFlags |= CGameSprite::kStateDead;
    CMissile* boost = CMissile::Create(223, &caster, 2);
    boost->Launch(m_area, caster.m_id, dead.m_id, 0, 0, 0, 0);
    RunMessages();
    EXPECT_EQ(Received(dead), 0u);
}

// The sample's bolt and arrow: listed at entries 1 and 2, BAM projectiles of sixteen directions
// whose cells face sixteen ways, read alike by the engine and the independent reader; the fizzle
// plays one sequence.
TEST(SampleProjectiles, TheListedResourcesAndTheirCells) {
    const std::string folder = BinaryPath("/sample/override/");
    const std::string list = ReadFile(folder + "PROJECTL.IDS");
    // The line breaks on both sides are part of the search: without the leading one an entry such
    // as 21 would also match the text for entry 1.
    EXPECT_NE(list.find("\n1 VMBOLTP\n"), std::string::npos) << list;
    EXPECT_NE(list.find("\n2 VMARROWP\n"), std::string::npos) << list;
    const struct {
        const char* pro;
        const char* cells;
        const char* travel;
    } cases[] = {{"VMBOLTP.pro", "VMBOLTB", "VMBOLTS"}, {"VMARROWP.pro", "VMARROWB", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pro);
        const std::string bytes = ReadFile(folder + c.pro);
        CProjectileFile record;
        ASSERT_TRUE(record.Read(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())));
        EXPECT_EQ(record.m_nType, CProjectileFile::kTypeBam);
        EXPECT_EQ(record.m_nDirectionCount, 16);
        EXPECT_EQ(record.m_mainAnimation, CResourceName(c.cells));
        // The Python reader prints each field as an offset and a value on its own line. Checking
        // its output beside the engine's Read catches a wrong offset that the engine's writer and
        // reader might share. The closing line break keeps 16 from matching 160.
        const std::string fields = RunOutput("python3 " + Quote(SourceDir() + "/tests/projectiles/pro_reader.py") + " " + Quote(folder + c.pro));
        EXPECT_NE(fields.find("0x8 2\n"), std::string::npos) << fields;
        EXPECT_NE(fields.find("0x104 " + std::string(c.cells) + "\n"), std::string::npos) << fields;
        EXPECT_NE(fields.find("0x10 " + std::string(c.travel) + "\n"), std::string::npos) << fields;
        EXPECT_NE(fields.find("0x133 16\n"), std::string::npos) << fields;
        CCellAnimation animation;
        ASSERT_TRUE(LoadLocal(animation, ReadFile(folder + c.cells + ".bam")));
        EXPECT_EQ(animation.Layout().CycleCount(), 16);
    }
    // The spell visuals' resources of ours: the beam (entry 7, extended flag 0x4000, five
    // directions), the pillar (entry 8, the column of 0x80 standing at its target for 45 ticks of
    // three phases) and the leaping bolt's bolt (entry 22, the magic missile's sixteen directions).
    const struct {
        const char* entry;
        const char* pro;
        const char* cells;
        uint32_t ext;
        int directions;
        // Kept apart from the directions because cycles need not stand for directions: the pillar
        // has one direction but six sequences.
        int sequences;
    } visuals[] = {{"\n7 VMBEAMP\n", "VMBEAMP.pro", "VMBEAMB", 0x4000, 5, 5},
                   {"\n8 VMPILLP\n", "VMPILLP.pro", "VMPILLB", 0x80 | 0x8 | 0x20000, 1, 6},
                   {"\n22 VMLEAPP\n", "VMLEAPP.pro", "SPMAGMIS", 0, 16, 16}};
    for (const auto& v : visuals) {
        SCOPED_TRACE(v.pro);
        EXPECT_NE(list.find(v.entry), std::string::npos) << list;
        const std::string fields = RunOutput("python3 " + Quote(SourceDir() + "/tests/projectiles/pro_reader.py") + " " + Quote(folder + v.pro));
        EXPECT_NE(fields.find("0x8 2\n"), std::string::npos) << fields;
        // The reader prints this field in decimal, so the flags are compared as such: 0x4000 is
        // 16384, and 0x80, 0x8 and 0x20000 together are 131208.
        EXPECT_NE(fields.find("0x2C " + std::to_string(v.ext) + "\n"), std::string::npos) << fields;
        EXPECT_NE(fields.find("0x104 " + std::string(v.cells) + "\n"), std::string::npos) << fields;
        EXPECT_NE(fields.find("0x133 " + std::to_string(v.directions) + "\n"), std::string::npos) << fields;
        CCellAnimation animation;
        ASSERT_TRUE(LoadLocal(animation, ReadFile(folder + v.cells + ".bam")));
        EXPECT_EQ(animation.Layout().CycleCount(), v.sequences);
    }
    // The hard-coded visuals' cells: the flame column's three pieces, the ray's five directions
    // (frame 0 sets its speed), the door's two animations.
    for (const auto& [cells, sequences] : {std::pair<const char*, int>{"FlmStrk", 3}, {"spscoric", 5}, {"SHAir", 1},
                                           {"ACOWG1", 1}, {"SPDimDr1", 1}, {"SPDimDr2", 1}, {"SPBOOM", 1}}) {
        CCellAnimation animation;
        ASSERT_TRUE(LoadLocal(animation, ReadFile(folder + cells + ".bam"))) << cells;
        EXPECT_EQ(animation.Layout().CycleCount(), sequences) << cells;
    }
    CCellAnimation fizzle;
    ASSERT_TRUE(LoadLocal(fizzle, ReadFile(folder + "SE10FIZZ.bam")));
    EXPECT_EQ(fizzle.Layout().CycleCount(), 1);
    // More than one frame is required because a fizzle of a single frame would stand still instead
    // of playing.
    EXPECT_GT(fizzle.Layout().GetCycle(0)->m_nFrameCount, 1);
}

}  // namespace
// The launch message copies the projectile only on a machine of a session that does not own the
// launcher (its owner launched the real one); alone, or on the owner, it makes nothing.
TEST_F(InstantMissileTest, ALaunchMessageCopiesTheProjectileOnlyWhereTheLauncherIsNotOwned) {
    RecordingCreature& caster = Made(100, 100);
    RecordingCreature& target = Made(200, 100);
    // Counts BAM projectiles over all four layers, so the result does not depend on the layer a
    // copy is put into. The test compares against a count taken beforehand, not against zero.
    const auto copies = [&] {
        size_t n = 0;
        for (uint8_t layer = 0; layer < 4; ++layer) n += Pending<CMissileBam>(layer).size();
        return n;
    };
    const size_t before = copies();
    // The message is built on the spot and run directly, not through the router, so its result can
    // be counted at once. 78 is the stored id of number 79, which the first test shows to be a BAM
    // projectile, the class that copies counts.
    const auto launch = [&] { CMessageLaunchProjectile(78, target.m_id, 200, 100, 0, caster.m_id, caster.m_id).Run(); };
    launch();
    EXPECT_EQ(copies(), before) << "alone";
    OpenSession(true, 1, 2);
    // This machine plays as player 1, so owner 1 is the local case and owner 2 below the remote
    // one. Only the owner changes between the two launches.
    caster.m_ownerPlayerId = 1;
    launch();
    EXPECT_EQ(copies(), before) << "owned here";
    caster.m_ownerPlayerId = 2;
    launch();
    EXPECT_EQ(copies(), before + 1) << "the other player's launcher";
    caster.m_ownerPlayerId = 1;
    // The session is switched off again so that the teardown runs as it does for a single machine.
    Network().m_bSessionActive = 0;
}

}  // namespace test
