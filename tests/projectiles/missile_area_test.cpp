// The area projectile: bursts, traps, cones, rays, rectangles, budgets and traps kept in areas.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/app/engine_mode.h"
#include "effects/active_effect.h"
#include "effects/effect_body.h"
#include "game/object_id_table.h"
#include "projectiles/missile_area.h"
#include "projectiles/missile_bam.h"
#include "projectiles/projectile_fixture.h"
#include "rules/rule_book.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"
#include "support/tool_run.h"
#include "world/area_file/area_file.h"
#include "writers/area_writer.h"
#include "writers/creature_writer.h"
#include "writers/projectile_writer.h"

namespace test {
namespace {

constexpr uint16_t kChildNumber = 1;  // the instant projectile

// Shared setup for the area projectile tests: they build file data, place creatures, land a
// projectile at its point and count what reaches each creature. Projectiles are looked up again by
// id after an update, because a finished one leaves the object table and a kept pointer could
// dangle.
class AreaMissileTest : public ProjectileTest {
protected:
    void TearDown() override {
        // The queue is emptied through m_app before the base class tears down, and the mode, a
        // global, goes back to 1 so that the next test does not inherit this one's value.
        m_app->GetMessageRouter().DeleteQueuedMessages();
        g_nEngineMode = 1;
        ProjectileTest::TearDown();
    }

    static CProjectileFile Pro(uint16_t areaFlags, uint16_t trigger, uint16_t explosion) {
        CProjectileFile pro;
        pro.m_nType = CProjectileFile::kTypeArea;
        pro.m_nSpeed = 20;
        pro.m_nAreaFlags = areaFlags;
        pro.m_nTriggerRadius = trigger;
        pro.m_nExplosionRadius = explosion;
        // The file stores a number one above the projectile it means: child 1 is stored as 2, and
        // the ray test stores 411 for 410.
        pro.m_nExplosionProjectile = kChildNumber + 1;
        // With a single trigger the projectile finishes at its first explosion; tests that need it
        // longer raise the count.
        pro.m_nTriggerCount = 1;
        pro.m_mainAnimation = CResourceName("PROANIM");
        return pro;
    }
    // An active creature of the EA at the point whose level the creature file gives.
    RecordingCreature& Standing(int x, int y, uint8_t ea, uint8_t level = 1) {
        auto creature = std::make_unique<RecordingCreature>();
        SCreatureFile file;
        file.HitPoints(30, 40).Identity(ea, 1, 1, 2, 0, 1, 0x11).Level(level, 12);
        // The creature is loaded from a written file image, so its side and level come in through
        // the normal loading code and not by setting fields.
        EXPECT_TRUE(creature->LoadFromCreatureData(WriteCreatureFileImage(file), 0));
        RecordingCreature& placed = Place(std::move(creature), x, y);
        placed.m_objectSpecifier.m_instanceID = placed.m_id;
        placed.m_bEffectsChanged = 1;
        placed.RefreshState();
        placed.m_bActive = placed.m_bActiveInArea = 1;
        return placed;
    }
    // The projectile launched by the source at the point and put in place there; its id.
    int32_t Landed(CMissileArea* missile, const CGameEntity& source, int x, int y) {
        // Every projectile landed here thus carries an effect with opcode 12, besides what the
        // test has added before. The trap record test counts on it when it expects two bodies.
        missile->AddEffect(Effect(12, 2));
        missile->Launch(m_area, source.m_id, -1, x, y, 0, 0);
        auto* placed = Area(missile->m_id);
        EXPECT_NE(placed, nullptr);
        // An ASSERT cannot leave a function that returns a value, so -1 tells the caller that the
        // launch failed.
        if (placed == nullptr) return -1;
        // Moving it straight to the point skips the flight. Arrive is called only if the launch
        // has not already put the projectile in place, so that it does not arrive twice.
        placed->SetPosition(x, y);
        if (!placed->m_bInPlace) placed->Arrive();
        return placed->m_id;
    }
    // Gives null for an id that is gone as well as for an object of another kind, which lets tests
    // check that a projectile has finished.
    static CMissileArea* Area(int32_t id) { return dynamic_cast<CMissileArea*>(FindObjectById(id)); }
    size_t Hits(RecordingCreature& c) {
        // Hits travel through the message queue, so it has to run before counting. The result is
        // the total so far, not the number since the last call.
        RunMessages();
        return c.m_received.size();
    }
};

TEST_F(AreaMissileTest, TrapWithTwoTriggersFinishesAfterTheSecondCatch) {
    RecordingCreature& caster = Standing(100, 100, 2);
    // Around (400, 300) the trap triggers within 40 and explodes within 60. The walker at (420,
    // 300) is 20 away and inside both; the caster at (100, 100) is outside both.
    CProjectileFile pro = Pro(CMissileArea::kAreaTrap, 40, 60);
    pro.m_nTriggerCount = 2;
    pro.m_nExplosionKind = 5;
    const int32_t id = Landed(new CMissileArea(pro, nullptr, CResourceName("VMTRAPP")), caster, 400, 300);
    ASSERT_NE(id, -1);
    // Nobody near: no trigger is spent, and no explosion spends the spreading kind.
    Area(id)->AIUpdate();
    EXPECT_EQ(Area(id)->m_nTriggersLeft, 2);
    EXPECT_EQ(Area(id)->m_nExplosionKind, 5);
    RecordingCreature& walker = Standing(420, 300, 255);
    Area(id)->AIUpdate();
    EXPECT_EQ(Area(id)->m_nTriggersLeft, 1);
    EXPECT_EQ(Area(id)->m_nExplosionKind, 0xFF) << "the spreading spell is made at the first explosion only";
    EXPECT_EQ(Hits(walker), 1u);
    EXPECT_EQ(Hits(caster), 0u) << "out of the explosion radius";
    // The walker has not moved and is caught again, which spends the last trigger. The trap is
    // gone after this update, yet its second hit still arrives, since Hits delivers the queued
    // message afterwards.
    Area(id)->AIUpdate();
    EXPECT_EQ(Area(id), nullptr);
    EXPECT_EQ(Hits(walker), 2u);
}

TEST_F(AreaMissileTest, OneSidedBurstOfAPartyCasterAffectsOnlyEnemies) {
    RecordingCreature& caster = Standing(100, 100, 2);
    CProjectileFile pro = Pro(CMissileArea::kAreaOneSide, 0, 150);
    CMissileArea* missile = new CMissileArea(pro, &caster, CResourceName("VMSIDEP"));
    // A caster of EA 2 gets 200 as the included side. The hits below show what that value takes
    // in: creatures of 200 and 255, but not of 2 or 128.
    EXPECT_EQ(missile->m_includeSpec.m_EA, 200);
    // All four stand within 20 pixels of the burst, far inside its radius of 150, so only their
    // side decides who is hit.
    RecordingCreature& friendly = Standing(410, 300, 2);
    RecordingCreature& neutral = Standing(420, 300, 128);
    RecordingCreature& enemy = Standing(390, 300, 200);
    RecordingCreature& monster = Standing(400, 320, 255);
    const int32_t id = Landed(missile, caster, 400, 300);
    Area(id)->AIUpdate();
    EXPECT_EQ(Hits(friendly), 0u);
    EXPECT_EQ(Hits(neutral), 0u);
    EXPECT_EQ(Hits(enemy), 1u);
    EXPECT_EQ(Hits(monster), 1u);
    EXPECT_EQ(Area(id), nullptr) << "one trigger";

    // The table of the side rule: (source EA, caster's side) -> included EA.
    struct SCase {
        uint8_t ea;
        bool casterSide;
        uint8_t included;
    };
    // Without the caster-side flag the sides swap: 30 gives 200 and 255 gives 30. With it the
    // source's side is kept: 2 gives 30 and 200 stays 200. Values between the two have results of
    // their own: 128 with the flag stays 128, and 100 without it gives 198.
    for (const SCase c : {SCase{2, true, 30}, SCase{200, true, 200}, SCase{128, true, 128}, SCase{30, false, 200},
                          SCase{255, false, 30}, SCase{100, false, 198}}) {
        RecordingCreature& source = Standing(50, 50, c.ea);
        const uint16_t flags = uint16_t(CMissileArea::kAreaOneSide | (c.casterSide ? CMissileArea::kAreaCasterSide : 0));
        // The included side is settled in the constructor, so this projectile needs neither a
        // launch nor an area and can live on the stack.
        CMissileArea side(Pro(flags, 0, 10), &source, CResourceName("VMSIDEP"));
        EXPECT_EQ(side.m_includeSpec.m_EA, c.included) << int(c.ea) << " " << c.casterSide;
    }
}

TEST_F(AreaMissileTest, ConeHitsAheadAndSparesARightAngle) {
    RecordingCreature& caster = Standing(200, 300, 2);
    CProjectileFile pro = Pro(CMissileArea::kAreaCone, 0, 200);
    pro.m_nConeWidth = 90;
    // Both creatures are within the radius of 200, at 120 and 90 pixels, so only the angle tells
    // them apart. The cone faces east toward (400, 300) with a width of 90, and the second
    // creature stands at a right angle to that.
    RecordingCreature& ahead = Standing(320, 300, 255);
    RecordingCreature& beside = Standing(200, 390, 255);
    CMissileArea* cone = new CMissileArea(pro, &caster, CResourceName("VMCONEP"));
    // Landed does not fit here, as it would move the projectile to the target point. A cone stays
    // at its caster, and the target only gives the direction.
    cone->AddEffect(Effect(12, 2));
    cone->Launch(m_area, caster.m_id, -1, 400, 300, 0, 0);
    ASSERT_NE(Area(cone->m_id), nullptr);
    EXPECT_EQ(cone->m_bInPlace, 1) << "a cone arrives at its launch";
    cone->SetPosition(200, 300);
    cone->AIUpdate();
    EXPECT_EQ(Hits(ahead), 1u);
    EXPECT_EQ(Hits(beside), 0u);
    EXPECT_EQ(Hits(caster), 0u) << "a cone spares its source";
}

TEST_F(AreaMissileTest, RaysAimAtTheTurnedCornersInOrder) {
    // The ray's child is a BAM projectile, so that its aim stays to be seen.
    CProjectileFile bolt;
    bolt.m_nType = CProjectileFile::kTypeBam;
    bolt.m_nSpeed = 10;
    bolt.m_mainAnimation = CResourceName("PROANIM");
    Install("override/VMRAYCP.pro", Text(WriteProjectileFile(bolt)));
    Install("override/PROJECTL.IDS", "PROJECTL\n410 VMRAYCP\n");
    // The override files are installed before this call and the id table is loaded after it, so
    // that child number 410 can be traced to VMRAYCP.
    dimmInit();
    Game().GetRuleBook().m_idsProjectl.Load("PROJECTL", false);

    RecordingCreature& caster = Standing(100, 100, 2);
    CProjectileFile pro = Pro(0, 30, 55);
    pro.m_nRayCount = 4;
    pro.m_nConeWidth = 90;
    pro.m_nExplosionProjectile = 411;  // child number 410
    CMissileArea* rays = new CMissileArea(pro, &caster, CResourceName("VMRAYP"));
    const int32_t id = Landed(rays, caster, 400, 300);
    std::vector<CMissileBam*> before = Pending<CMissileBam>();
    Area(id)->AIUpdate();
    std::vector<CPosition> aims;
    // The area projectile can turn up in this list too, so it is filtered out and only the ray
    // bolts remain.
    for (CMissileBam* bam : Pending<CMissileBam>())
        if (dynamic_cast<CMissileArea*>(bam) == nullptr) {
            aims.push_back(CPosition{bam->m_nTargetX, bam->m_nTargetY});
            // Integer division: the explosion radius 55 gives 55 / 20 + 1 = 2 + 1 = 3 ticks.
            EXPECT_EQ(bam->m_nTicksLeft, 55 / 20 + 1);
        }
    ASSERT_EQ(aims.size(), 4u);
    // The aims are the corners of a square reaching 30 pixels from (400, 300) on both axes, each a
    // quarter turn from the one before. They are compared by index, so the order in which the rays
    // are made matters.
    const CPosition want[4] = {{400 - 30, 300 + 30}, {400 - 30, 300 - 30}, {400 + 30, 300 - 30}, {400 + 30, 300 + 30}};
    // The turn keeps each end at its truncated distance, so a coordinate may fall a pixel short.
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(aims[size_t(i)].x, want[i].x, 1) << i;
        EXPECT_NEAR(aims[size_t(i)].y, want[i].y, 1) << i;
    }
}

TEST_F(AreaMissileTest, RectangleKeepsItsCornersWhenTheCasterMoves) {
    RecordingCreature& caster = Standing(400, 100, 2);
    CProjectileFile pro = Pro(0, 60, 20);
    pro.m_nExtFlags = CMissileArea::kExtRectangle;
    // Three triggers outlast the two updates below, so the projectile can still be looked up after
    // the second.
    pro.m_nTriggerCount = 3;
    // Along the line to the caster (north) and across it.
    RecordingCreature& along = Standing(400, 340, 255);
    // This creature is 50 pixels from the centre and the other 40, both less than the trigger
    // radius of 60. A circle of that size would take both; the rectangle is narrower across the
    // line than along it and takes only one.
    RecordingCreature& across = Standing(450, 300, 255);
    const int32_t id = Landed(new CMissileArea(pro, &caster, CResourceName("VMRECTP")), caster, 400, 300);
    Area(id)->AIUpdate();
    // The flag says that the corners have been worked out; the copy taken now is what the second
    // update is compared with.
    ASSERT_EQ(Area(id)->m_bCornersSet, 1);
    CPosition first[4];
    std::copy(std::begin(Area(id)->m_aCorners), std::end(Area(id)->m_aCorners), first);
    EXPECT_EQ(Hits(along), 1u);
    EXPECT_EQ(Hits(across), 0u);
    // The caster walks east of the burst: the rectangle does not turn.
    caster.m_pos = CPosition{700, 300};
    Area(id)->AIUpdate();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Area(id)->m_aCorners[i].x, first[i].x);
        EXPECT_EQ(Area(id)->m_aCorners[i].y, first[i].y);
    }
    // The counts are totals, so 2 means one more hit in the second update. Had the rectangle
    // turned toward the caster's new place, due east, its long side would lie along x and the two
    // creatures could change roles.
    EXPECT_EQ(Hits(along), 2u);
    EXPECT_EQ(Hits(across), 0u);
}

TEST_F(AreaMissileTest, LevelCostBudget) {
    // Even level 0 has a cost, so no creature in this range is free of charge to the budget; level
    // 9 gives -1 in place of a cost.
    EXPECT_EQ(AreaLevelCost(0), 1);
    EXPECT_EQ(AreaLevelCost(2), 2);
    EXPECT_EQ(AreaLevelCost(5), 10);
    EXPECT_EQ(AreaLevelCost(8), 20);
    EXPECT_EQ(AreaLevelCost(9), -1);

    RecordingCreature& caster = Standing(100, 100, 2);
    CProjectileFile pro = Pro(CMissileArea::kAreaLimitedTargets, 0, 100);
    pro.m_nExtAreaFlags = CMissileArea::kExtAreaLevelCost;
    // Nearest first along the layer: two of level 2, then one of level 0.
    RecordingCreature& first = Standing(400, 300, 255, 2);
    RecordingCreature& second = Standing(410, 310, 255, 2);
    RecordingCreature& third = Standing(420, 320, 255, 0);
    CMissileArea* burst = new CMissileArea(pro, &caster, CResourceName("VMCOSTP"));
    const int32_t id = Landed(burst, caster, 400, 300);
    // Set after landing, so that this value is the one in force at the explosion. One level-2
    // creature takes 2 and leaves 1, the other would need 2 and is passed over, and the level-0
    // creature then uses the last 1. Running short on one creature must not end the search.
    Area(id)->m_nTargetBudget = 3;
    Area(id)->AIUpdate();
    // The sum leaves open which of the two equal creatures is reached first.
    EXPECT_EQ(Hits(first) + Hits(second), 1u) << "2 + 2 is above 3";
    EXPECT_EQ(Hits(third), 1u) << "a level-0 creature still costs 1";
}

TEST_F(AreaMissileTest, AwayForLongerThan900TicksOnlyArmedTrapsStay) {
    RecordingCreature& caster = Standing(100, 100, 2);
    const int32_t burst = Landed(new CMissileArea(Pro(0, 0, 50), &caster, CResourceName("VMBURSTP")), caster, 300, 300);
    const int32_t trap = Landed(new CMissileArea(Pro(CMissileArea::kAreaTrap, 20, 50), &caster, CResourceName("VMTRAPP")),
                                caster, 500, 300);
    EXPECT_TRUE(Area(burst)->PassTime(900));
    EXPECT_NE(Area(burst), nullptr);
    // 900 ticks are still allowed and 901 are not. The call that returns false also removes the
    // projectile, so its pointer must not be used afterwards.
    EXPECT_FALSE(Area(burst)->PassTime(901));
    EXPECT_EQ(Area(burst), nullptr);
    EXPECT_TRUE(Area(trap)->PassTime(901));
    EXPECT_NE(Area(trap), nullptr);
    // Starting from 0 shows that the -1 checked below was written by the call.
    int32_t refusal = 0;
    EXPECT_TRUE(Area(trap)->PermitsSaving(refusal, false, false));
    EXPECT_EQ(refusal, -1);
}

TEST_F(AreaMissileTest, AreaEffectsSetRadiusAndTriggersAndAreNeverCarried) {
    // Made from an animation name alone, without projectile data, so the next three checks see the
    // constructor's defaults.
    CMissileArea missile(CResourceName("PROANIM"));
    EXPECT_EQ(missile.m_nChildProjectile, 100);
    EXPECT_EQ(missile.m_nFragmentAnimation, 1024);
    EXPECT_EQ(missile.m_nOwner, 255);
    // The second parameter picks the field that takes the first: 0 sets the radius to 70, 1 sets
    // the triggers to 71, and 2, with 72, changes neither. AddEffect uses these effects up at
    // once, so the list stays empty.
    for (int32_t second : {0, 1, 2}) {
        CEffectBlock record = Record(364);
        record.m_nParam1 = 70 + second;
        record.m_nParam2 = second;
        missile.AddEffect(Make(record));
    }
    EXPECT_EQ(missile.m_nExplosionRadius, 70);
    EXPECT_EQ(missile.m_nTriggersLeft, 71);
    EXPECT_EQ(missile.m_lEffects.GetCount(), 0);
}

// Adds projectile files for a trap and a plain burst. A saved record names its projectile only by
// resource, so the object can be rebuilt only if that file is installed.
class AreaTrapRecordTest : public AreaMissileTest {
protected:
    void InstallFiles() override {
        AreaMissileTest::InstallFiles();
        CProjectileFile pro = Pro(CMissileArea::kAreaTrap, 40, 60);
        pro.m_nTriggerCount = 2;
        Install("override/VMTRAPP.pro", Text(WriteProjectileFile(pro)));
        Install("override/VMBURSTP.pro", Text(WriteProjectileFile(Pro(0, 0, 60))));
    }
};

TEST_F(AreaTrapRecordTest, WrittenRecordReadsBackIntoTheSameTrap) {
    dimmInit();
    RecordingCreature& caster = Standing(100, 100, 2);
    CProjectileFile pro = Pro(CMissileArea::kAreaTrap, 40, 60);
    pro.m_nTriggerCount = 2;
    CMissileArea* trap = new CMissileArea(pro, nullptr, CResourceName("VMTRAPP"));
    // Written to the record as 420, one above the projectile number; reading takes the one off
    // again.
    trap->m_nProjectileId = 419;
    trap->m_includeSpec.m_EA = 200;
    trap->AddEffect(Effect(25, 2));
    const int32_t id = Landed(trap, caster, 400, 300);
    // The projectile file says two triggers, so reading back 1 proves that the record's value wins
    // over the file's.
    Area(id)->m_nTriggersLeft = 1;
    Area(id)->m_nDelayLeft = 7;

    CAreaFile file;
    SAreaTrap& kept = file.m_traps.emplace_back();
    // The reference points at the entry inside the area data, so filling it also fills what is
    // written to bytes below.
    Area(id)->WriteTrapRecord(kept);
    ASSERT_EQ(kept.m_effectData.size(), CEffectBody::kSize * 2) << "both carried effects";
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteAreaFile(file, bytes));

    // The independent reader of the record and its bodies.
    TempDir dir;
    const std::string path = dir / "VMTRAPA.are";
    ASSERT_TRUE(WriteFile(path, std::string(bytes.begin(), bytes.end())));
    std::string decoded;
    // The tool's error output is joined to its normal output, so that a failure message can show
    // it.
    ASSERT_EQ(RunCommand("python3 " + Quote(SourcePath("/tests/world/are_tool.py")) + " traps " + Quote(path) + " 2>&1", decoded), 0)
        << decoded;
    EXPECT_NE(decoded.find("VMTRAPP x=400 y=300 height=0 delay=7 triggers=1 side=200 owner=255 number=420"),
              std::string::npos)
        << decoded;
    EXPECT_NE(decoded.find("effect opcode=12"), std::string::npos) << decoded;
    EXPECT_NE(decoded.find("effect opcode=25"), std::string::npos) << decoded;

    CAreaFile read;
    ASSERT_TRUE(ReadAreaFile(bytes, "VMTRAPA", read));
    ASSERT_EQ(read.m_traps.size(), 1u);
    const SAreaTrap& back = read.m_traps[0];
    // Ten ticks count as elapsed here, yet the delay comes back as 7: it is taken over as
    // recorded, not reduced by the absence.
    CMissileArea* again = CMissileArea::CreateAreaTrapMissile(m_area, back.m_record, back.m_effectData,
                                                              back.m_record.m_nDataSize, 10);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->IsArmedTrap());
    EXPECT_EQ(again->m_nTriggersLeft, 1);
    EXPECT_EQ(again->m_nDelayLeft, 7);
    EXPECT_EQ(again->m_includeSpec.m_EA, 200);
    EXPECT_EQ(again->m_nProjectileId, 419);
    EXPECT_EQ(again->m_pos.x, 400);
    EXPECT_EQ(again->m_pos.y, 300);
    EXPECT_EQ(again->m_lEffects.GetCount(), 2);
    // Without an owner (255) it has no source: its stings start from the trap itself, not from
    // whatever object holds id 0.
    EXPECT_EQ(again->m_nSourceId, -1);
    SAreaTrap rewritten;
    again->WriteTrapRecord(rewritten);
    // Writing the rebuilt trap gives the same effect bytes, so repeated saving and loading does
    // not alter them.
    EXPECT_EQ(rewritten.m_effectData, kept.m_effectData);
    EXPECT_EQ(rewritten.m_record.m_nTriggersLeft, kept.m_record.m_nTriggersLeft);
}

TEST_F(AreaTrapRecordTest, CraftedRecordsAreRefusedWithTheirOffset) {
    dimmInit();
    CAreaTrapRecord record;
    record.m_projectile = CResourceName("VMTRAPP");
    record.m_nTriggersLeft = 1;
    // One body of zeros, 264 bytes long; the rows below claim sizes that do or do not agree with
    // it.
    const std::vector<uint8_t> bodies(CEffectBody::kSize, 0);
    struct SCase {
        const char* what;
        CResourceName name;
        size_t size;
        int32_t elapsed;
        const char* log;
    };
    // The two size rows fail for different reasons: 100 is no multiple of 264, while 528 is one
    // but exceeds the 264 bytes present. The burst row has a plain name and a valid size, so only
    // its 901 elapsed ticks refuse it; its null log means that no message is checked.
    const SCase cases[] = {
        {"not whole bodies", CResourceName("VMTRAPP"), 100, 0, "offset 84: its 100 bytes"},
        {"past the data", CResourceName("VMTRAPP"), CEffectBody::kSize * 2, 0, "offset 84: its 528 bytes"},
        {"no plain name", CResourceName("../VMTR"), CEffectBody::kSize, 0, "offset 84 names no plain resource"},
        {"a burst left long ago", CResourceName("VMBURSTP"), CEffectBody::kSize, 901, nullptr},
    };
    for (const SCase& c : cases) {
        record.m_projectile = c.name;
        LogCapture log;
        // The final 84 is the record's offset, passed in only to be named in the messages, which
        // is why the expected texts repeat it.
        EXPECT_EQ(CMissileArea::CreateAreaTrapMissile(m_area, record, bodies, c.size, c.elapsed, 84), nullptr) << c.what;
        if (c.log != nullptr) EXPECT_TRUE(log.Contains(c.log)) << c.what;
    }
    // The trap itself stays after a long absence: its resource keeps traps.
    record.m_projectile = CResourceName("VMTRAPP");
    // Size and data match the refused burst row, so the kind of projectile alone makes the
    // difference, even at 5000 ticks.
    EXPECT_NE(CMissileArea::CreateAreaTrapMissile(m_area, record, bodies, CEffectBody::kSize, 5000, 84), nullptr);
}

}  // namespace
}  // namespace test
