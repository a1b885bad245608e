// Spawn points, ambient sounds, static animations and tiled objects built from writer-made area
// files over the sample area's maps.
#include <gtest/gtest.h>

#include <string>

#include "animation/animation_factory.h"
#include "animation/animation_types.h"
#include "core/app/engine_mode.h"
#include "core/types/random.h"
#include "game/game_fixture.h"
#include "game/object_id_table.h"
#include "media/image/cell_image.h"
#include "resources/objects/resource_types.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"
#include "world/area_file/area_file.h"
#include "world/objects/scenery/game_ambient_sound.h"
#include "world/objects/scenery/game_spawn_point.h"
#include "world/objects/scenery/game_static_animation.h"
#include "world/objects/scripted/game_scripted_object.h"
#include "world/objects/scenery/game_tiled_object.h"
#include "script/script_action.h"
#include "world/objects/tile_group_switch.h"
#include "world/paths/path_grid.h"
#include "writers/area_writer.h"
#include "writers/creature_writer.h"
#include "writers/image_writers.h"
#include "writers/sample_area.h"

namespace test {
namespace {

// Copies the bytes by range, so zero bytes inside a binary image are kept and do not end the
// string.
std::string Str(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The animation id written into the test creatures. SetUp() swaps the maker behind it, so they
// need no animation files.
constexpr uint16_t kSpawnAnimation = 0x7F01;
// One bit for each of the 24 hours.
constexpr uint32_t kEveryHour = 0xFFFFFF;

// An animation of two sequences of four 8 x 8 frames, each frame one colour.
std::vector<uint8_t> FourFrameCells() {
    CCellAnimationSource source;
    source.m_palette.assign(1024, 0);
    // Entry 0 stays all zero. Each other entry holds its own index in its third byte, so a colour
    // tells which pixel value it came from.
    for (int i = 1; i < 256; ++i) {
        source.m_palette[size_t(i) * 4 + 2] = uint8_t(i);
        source.m_palette[size_t(i) * 4 + 3] = 255;
    }
    for (int f = 0; f < 8; ++f) {
        CCellFrameSource frame;
        frame.m_nWidth = frame.m_nHeight = 8;
        frame.m_nCenterX = frame.m_nCenterY = 4;
        // Pixel values 10, 30, 50 up to 150: no two frames share a colour.
        frame.m_pixels.assign(64, uint8_t(10 + 20 * f));
        source.m_frames.push_back(frame);
    }
    // Frames 0 to 3 form sequence 0 and frames 4 to 7 sequence 1, so frame 3 is the last one of
    // either sequence.
    source.m_cycles = {{0, 1, 2, 3}, {4, 5, 6, 7}};
    return WriteCellAnimation(source);
}

// Prepares what the scenery tests share: the sample area, a small animation, a cheap and a dear
// creature and a table of spawn groups. A test describes its objects with a CAreaBuilder, turns
// them into a live area with Load() and fetches them with Named(). It then sets the clock, often
// through Phase(), and calls the update methods directly. The resources and the animation maker
// must be in place before Start().
class SceneryTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        InstallAreas({});
        Install("override/SCNCELLS.bam", Str(FourFrameCells()));
        // The two creatures differ in their experience value, 5 against 500. That is what a spawn
        // point sets against its budget.
        for (auto [name, xp] : {std::pair{"SPCHEAP", 5u}, std::pair{"SPDEAR", 500u}}) {
            SCreatureFile c;
            c.HitPoints(10, 10).Animation(kSpawnAnimation).Identity(255, 0, 0, 2, 0, 1, 0);
            c.m_header.m_storedStats.m_nXPValue = xp;
            Install(std::string("override/") + name + ".cre", Str(WriteCreatureFileImage(c)));
        }
        // RDPAIR is a group of difficulty 3 with SPCHEAP in two rows. RDFREE has difficulty 0 and
        // names SPDEAR, so a test would notice if its row were used as a group after all.
        Install("override/SPAWNGRP.2da", "2DA V1.0\n*\n           RDPAIR RDFREE\nDifficulty 3      0\n1 SPCHEAP SPDEAR\n"
                                         "2 SPCHEAP *\n3 * *\n");
        // The maker is set through a free function and so outlives the test; the old one is kept
        // for TearDown().
        m_oldMaker = SetAnimationTypeMaker(EAnimationType::kMonster, [](uint16_t id, const uint8_t*, uint16_t) {
            return static_cast<CCreatureAnimation*>(new PlainAnimation(id));
        });
        Start();
    }
    void TearDown() override {
        GameTest::TearDown();
        // Put back after the base class has taken the game down, so that later tests do not get
        // PlainAnimation.
        SetAnimationTypeMaker(EAnimationType::kMonster, m_oldMaker);
    }
    // Writes the builder's records to an area image and loads that, so the objects come from file
    // bytes and not from the builder. Changes made to the builder afterwards do not reach the
    // area.
    CGameArea* Load(const CAreaBuilder& b) {
        CGameArea* area = NewArea(0, "SAMPLE");
        EXPECT_TRUE(area->LoadFromResource(b.Write(), "SAMPLE"));
        return area;
    }
    template <class T>
    T* Named(CGameArea* area, const char* name) {
        // An object of another type gives nullptr from the cast, so one check of the result covers
        // both the name and the type.
        CGameEntity* object = FindObjectById(area->m_cObjectNames.GetInt(name, -1));
        return dynamic_cast<T*>(object);
    }
    // A party member of the given level standing in the area.
    CGameSprite* Member(CGameArea* area, int x, int y) {
        CGameSprite* member = NewCreature();
        // The member always takes party slot 0, so a second call replaces the first member.
        Game().m_aPartyIds[0] = Game().m_aPortraitIds[0] = member->m_id;
        Game().m_nCharacterCount = 1;
        // Area and position are written straight into the creature, without AddToArea(), so the
        // member takes no part in the area's pending lists through this call.
        member->m_pArea = area;
        member->m_pos = CPosition{x, y};
        return member;
    }
    // The creatures of the area's pending lists made from the resource.
    static int CountMade(CGameArea* area, const char* resource) {
        int count = 0;
        // The loop header has no step because GetNext() moves p on while it returns the entry.
        for (int layer = 0; layer < 4; ++layer)
            for (CPointerList::Position p = area->m_lPendingAdd[layer].GetHeadPosition(); p != nullptr;) {
                auto* c = dynamic_cast<CGameSprite*>(FindObjectById(LayerId(area->m_lPendingAdd[layer].GetNext(p))));
                if (c != nullptr && c->m_resRef == CResourceName(resource)) ++count;
            }
        return count;
    }
    // The game time at which the object of the id has its phase of the period.
    static uint32_t Phase(int32_t id, uint32_t period, uint32_t day = 0) {
        // Starts from 36000, rounds it down to a multiple of the period and adds the id's
        // remainder. For id 7 and period 60 that is 36000 + 7; period 690 does not divide 36000,
        // so the base becomes 52 * 690 = 35880. Objects with different ids thus come due on
        // different ticks.
        return day * 108000 + 36000 / period * period + uint32_t(id) % period;
    }

    AnimationTypeMaker m_oldMaker = nullptr;
};

TEST_F(SceneryTest, LoadingBuildsTheFourKindsByNameOnTheirLayers) {
    CAreaBuilder b("SAMPLE");
    // The first cell list belongs to the first state, the second list to the second state.
    b.AddTiledObject("Gate", "DOORS1", 1, {{36, 53}}, {{37, 53}, {38, 53}});
    b.AddSpawnPoint("GladeSpawn", 600, 900, {"SPCHEAP"});
    b.AddAmbientSound("HallHum", 600, 400, {"SMHUM"}, 0, CGameAmbientSound::kFlagEnabled | CGameAmbientSound::kFlagLooping, 300);
    b.AddStaticAnimation("Torch", 300, 200, "SCNCELLS", 0, CGameStaticAnimation::kFlagEnabled);
    CGameArea* area = Load(b);
    auto* gate = Named<CGameTiledObject>(area, "Gate");
    ASSERT_NE(gate, nullptr);
    EXPECT_EQ(gate->GetObjectType(), ObjectKind::kTiledObject);
    EXPECT_EQ(area->m_lTiledObjects.GetCount(), 1);
    auto* spawn = Named<CGameSpawnPoint>(area, "GladeSpawn");
    ASSERT_NE(spawn, nullptr);
    EXPECT_EQ(spawn->m_nDrawLayer, 1);
    auto* hum = Named<CGameAmbientSound>(area, "HallHum");
    ASSERT_NE(hum, nullptr);
    EXPECT_EQ(hum->m_nDrawLayer, 1);
    // Enabled, looping and with a single sound, it has its loop object right after loading.
    EXPECT_NE(hum->m_pLoop, nullptr);
    auto* torch = Named<CGameStaticAnimation>(area, "Torch");
    ASSERT_NE(torch, nullptr);
    EXPECT_EQ(torch->m_nDrawLayer, 0);  // mode 3's main layer
    EXPECT_EQ(torch->GetCell()->GetSequenceFrameCount(0), 4);
    // None of them stands in the way of a save.
    int32_t refusal = 0;
    for (CGameEntity* object : std::initializer_list<CGameEntity*>{gate, spawn, hum, torch}) {
        EXPECT_TRUE(object->PermitsSaving(refusal, true, true));
        EXPECT_EQ(refusal, -1);
    }
    EXPECT_TRUE(area->PermitsSaving(refusal, false, false));
}

// ---- spawn points ----

TEST_F(SceneryTest, SpawnPointDifficultyFormulas) {
    // The first seven columns are the inputs, the last four the expected results. Unscaled, the
    // budget is 20 * 50 / 100 = 10. A multiplier of 100 doubles budget, count or chance (10 to 20,
    // 3 to 6, 40 to 80) and halves the pause (100 to 50). At the ends, the count, the chance and
    // the pause stay at least 1, the chance at most 100, and the budget may fall to 0.
    struct Case {
        uint16_t flags;
        int32_t multiplier, sum, factor, count, chance, pause;
        int32_t budget, creatures, probability, pauseLength;
    } cases[] = {
        {0, 100, 20, 50, 3, 40, 100, 10, 3, 40, 100},
        {CGameSpawnPoint::kFlagScaledBudget, 100, 20, 50, 3, 40, 100, 20, 6, 40, 100},
        {CGameSpawnPoint::kFlagScaledBudget, -100, 20, 50, 3, 40, 100, 0, 1, 40, 100},
        {CGameSpawnPoint::kFlagScaledChance, 100, 20, 50, 3, 40, 100, 10, 3, 80, 100},
        {CGameSpawnPoint::kFlagScaledChance, 200, 20, 50, 3, 40, 100, 10, 3, 100, 100},
        {CGameSpawnPoint::kFlagScaledChance, -100, 20, 50, 3, 40, 100, 10, 3, 1, 100},
        {CGameSpawnPoint::kFlagScaledPause, 100, 20, 50, 3, 40, 100, 10, 3, 40, 50},
        {CGameSpawnPoint::kFlagScaledPause, 200, 20, 50, 3, 40, 1, 10, 3, 40, 1},
    };
    for (const Case& c : cases) {
        Game().m_options.m_nDifficultyMultiplier = c.multiplier;
        CAreaBuilder b("SAMPLE");
        CSpawnPointRecord& r = b.AddSpawnPoint("P", 10, 10, {"SPCHEAP"});
        r.SetField(CGameSpawnPoint::kFlagsOffset, 2, c.flags);
        r.SetField(CGameSpawnPoint::kLevelFactorOffset, 2, uint32_t(c.factor));
        r.SetField(CGameSpawnPoint::kCreatureCountOffset, 2, uint32_t(c.count));
        r.SetField(CGameSpawnPoint::kDayChanceOffset, 2, uint32_t(c.chance));
        r.SetField(CGameSpawnPoint::kPauseOffset, 4, uint32_t(c.pause));
        // The formulas work from the record and the game options, so the point needs no area here.
        CGameSpawnPoint point(nullptr, r);
        SCOPED_TRACE(testing::Message() << "flags " << c.flags << " multiplier " << c.multiplier);
        EXPECT_EQ(point.GetLevelBudget(c.sum), c.budget);
        EXPECT_EQ(point.GetCreatureCount(), c.creatures);
        EXPECT_EQ(point.GetProbability(false), c.probability);
        EXPECT_EQ(point.GetPauseLength(), c.pauseLength);
    }
    // A probability of 0 is read as 100; the entry count is held to the record's ten fields.
    CAreaBuilder b("SAMPLE");
    CSpawnPointRecord& r = b.AddSpawnPoint("P", 10, 10, {"SPCHEAP"});
    r.SetField(CGameSpawnPoint::kCountOffset, 2, 40);
    CGameSpawnPoint point(nullptr, r);
    EXPECT_EQ(point.GetProbability(true), 100);
    EXPECT_EQ(point.GetProbability(false), 100);
    EXPECT_EQ(point.GetEntryCount(), 10u);
    CSpawnPointRecord out;
    point.Marshal(out);
    // The limit of ten applies when the count is used; the stored 40 is written back unchanged, so
    // saving does not alter the record.
    EXPECT_EQ(out.GetField(CGameSpawnPoint::kCountOffset, 2), 40u);
}

TEST_F(SceneryTest, EachSpawnMakesTheNextRarerUntilTheLimit) {
    // Entries that make no creature: each spawn rests, and wakes at once with nothing living.
    for (auto [start, grown] : {std::pair{30, std::vector<int>{46, 70, 106}}, std::pair{4369, std::vector<int>{4369}},
                                std::pair{0, std::vector<int>{1, 2}}}) {
        CAreaBuilder b("SAMPLE");
        CSpawnPointRecord& r = b.AddSpawnPoint("Rarer", 600, 900, {"NOCRE"});
        r.SetField(CGameSpawnPoint::kFrequencyOffset, 2, uint32_t(start));
        CGameArea* area = Load(b);
        // The spawn needs a party member near the point, here 400 above it.
        Member(area, 600, 500);
        auto* point = Named<CGameSpawnPoint>(area, "Rarer");
        ASSERT_NE(point, nullptr);
        Game().m_worldTimer.m_bActive = 1;
        for (int expected : grown) {
            // The update period is 15 ticks for each unit of frequency. Frequency 0 counts as 1,
            // which also keeps Phase() from dividing by zero.
            const uint32_t period = uint32_t(std::max<int>(point->GetFrequency(), 1)) * 15;
            Game().m_worldTimer.m_gameTime = Phase(point->m_id, period);
            // The call does the spawning itself and still returns false, so the result does not
            // tell whether a spawn took place.
            EXPECT_FALSE(point->IsUpdateDue(true, uint32_t(point->m_id)));
            // Each spawn takes the frequency to one and a half times its value plus 1, cut to a
            // whole number: 30 gives 46, then 70, then 106, and 0 gives 1, then 2. At 4369 it
            // stays, where the period is 4369 * 15 = 65535, the largest 16-bit value.
            EXPECT_EQ(point->GetFrequency(), expected) << "from " << start;
            EXPECT_TRUE(point->IsResting());
        }
        // Off its phase nothing happens.
        const uint16_t before = point->GetFrequency();
        Game().m_worldTimer.m_gameTime = Phase(point->m_id, uint32_t(std::max<int>(before, 1)) * 15) + 1;
        point->IsUpdateDue(true, uint32_t(point->m_id));
        EXPECT_EQ(point->GetFrequency(), before);
    }
}

// Each case but the good ones breaks one condition. Vertical distance weighs 4/3 as much as
// horizontal, and the squared sum must be below 640000, that is 800 squared. From y 301 it is
// 599^2 * 16 / 9, about 637868, and the spawn goes ahead; 600 gives exactly the limit and is
// refused. The member 900 to the side gives 810000 and is too far.
TEST_F(SceneryTest, SpawnsOnlyWithThePartyNearAndTheSpotUnseenInItsHours) {
    struct Case {
        const char* what;
        int memberX, memberY;
        uint32_t schedule;
        bool seen;
        bool made;
    } cases[] = {
        {"near", 600, 500, kEveryHour, false, true},
        {"the scaled vertical at the limit", 600, 300, kEveryHour, false, false},  // 16 x 600^2 / 9 = 640000
        {"the scaled vertical inside", 600, 301, kEveryHour, false, true},
        {"too far", 1500, 900, kEveryHour, false, false},
        {"every hour cleared", 600, 500, 0, false, false},
        {"in sight", 600, 500, kEveryHour, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CAreaBuilder b("SAMPLE");
        CSpawnPointRecord& r = b.AddSpawnPoint("Glade", 600, 900, {"SPCHEAP"});
        r.SetField(CGameSpawnPoint::kScheduleOffset, 4, c.schedule);
        // A generous level factor, so that the budget is not what decides these cases.
        r.SetField(CGameSpawnPoint::kLevelFactorOffset, 2, 1000);
        CGameArea* area = Load(b);
        Member(area, c.memberX, c.memberY);
        auto* point = Named<CGameSpawnPoint>(area, "Glade");
        ASSERT_NE(point, nullptr);
        // A viewer on the spot itself makes it visible, though the member stands at the same
        // distance as in the first case.
        if (c.seen) area->m_cSightMap.AddViewer(point->m_pos, 777, CGameSprite::kDefaultSightTerrain, 4);
        Game().m_worldTimer.m_bActive = 1;
        // The record leaves the frequency at 0, which counts as 1, so the period is 15.
        Game().m_worldTimer.m_gameTime = Phase(point->m_id, 15);
        point->IsUpdateDue(true, uint32_t(point->m_id));
        EXPECT_EQ(CountMade(area, "SPCHEAP"), c.made ? 1 : 0);
        // The area's count of living creatures goes up with the spawn; a resting point looks at it
        // before it wakes.
        EXPECT_EQ(area->m_nLivingCreatures, c.made ? 1 : 0);
    }
}

// An SPCHEAP uses 5 of the budget, so 10 pays for two and 20 for four, although five are allowed.
// A group uses its difficulty of 3: a budget of 6 takes two groups, four creatures, while 5 takes
// one, since the second would bring the total to 6. Entry 0 gets its first creature even over the
// budget, so a spawn is not empty merely because the party is weak.
TEST_F(SceneryTest, TheBudgetChoosesTheCreatures) {
    struct Case {
        const char* what;
        std::initializer_list<std::string_view> entries;
        uint16_t flags;
        uint8_t weights[2];
        int32_t levelSum, count;
        int cheap, dear;
    } cases[] = {
        // Level factor 100: the budget is the level sum.
        {"entry 0's first creature over the budget is made", {"SPDEAR", "SPCHEAP"}, CGameSpawnPoint::kFlagWeighted, {1, 0}, 10, 3, 0, 1},
        {"a costlier first choice falls back to entry 0", {"SPCHEAP", "SPDEAR"}, CGameSpawnPoint::kFlagWeighted, {0, 1}, 10, 1, 1, 0},
        {"budget 10 takes two of 5", {"SPCHEAP"}, 0, {1, 0}, 10, 5, 2, 0},
        {"budget 20 takes four of 5", {"SPCHEAP"}, 0, {1, 0}, 20, 5, 4, 0},
        {"groups of difficulty 3 until the budget is reached", {"RDPAIR"}, 0, {1, 0}, 6, 5, 4, 0},
        {"a second group over the budget stops the spawn", {"RDPAIR"}, 0, {1, 0}, 5, 5, 2, 0},
        {"a group of difficulty 0 is one creature of that name", {"RDFREE"}, 0, {1, 0}, 20, 5, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CAreaBuilder b("SAMPLE");
        CSpawnPointRecord& r = b.AddSpawnPoint("Glade", 600, 900, c.entries);
        r.SetField(CGameSpawnPoint::kFlagsOffset, 2, c.flags);
        r.SetField(CGameSpawnPoint::kCreatureCountOffset, 2, uint32_t(c.count));
        // With weights {1, 0} or {0, 1} the weighted choice has one possible outcome, which takes
        // chance out of the test.
        r.m_bytes[CGameSpawnPoint::kWeightsOffset] = c.weights[0];
        r.m_bytes[CGameSpawnPoint::kWeightsOffset + 1] = c.weights[1];
        CGameArea* area = Load(b);
        auto* point = Named<CGameSpawnPoint>(area, "Glade");
        ASSERT_NE(point, nullptr);
        // Called directly, so neither the clock, the schedule nor the distance to the party
        // matters here.
        point->ChooseCreatures(CPosition{600, 500}, c.levelSum);
        EXPECT_EQ(CountMade(area, "SPCHEAP"), c.cheap);
        EXPECT_EQ(CountMade(area, "SPDEAR"), c.dear);
        // The point rests whatever came of the choice, even after RDFREE, which adds to neither
        // counter.
        EXPECT_TRUE(point->IsResting());
        EXPECT_EQ(point->GetPauseCountdown(), CGameSpawnPoint::kDefaultRest);
    }
}

TEST_F(SceneryTest, ARestingPointWakesByItsFlagAndTheLivingCount) {
    // An early wake needs both a living count of 0 and kFlagRestFull off; the three cases are the
    // good one and one failure of each condition.
    struct Case {
        uint16_t flags;
        uint16_t living;
        bool wakes;
    } cases[] = {{0, 0, true}, {0, 1, false}, {CGameSpawnPoint::kFlagRestFull, 0, false}};
    for (const Case& c : cases) {
        CAreaBuilder b("SAMPLE");
        CSpawnPointRecord& r = b.AddSpawnPoint("Glade", 600, 900, {"NOCRE"});
        r.SetField(CGameSpawnPoint::kFlagsOffset, 2, c.flags | CGameSpawnPoint::kFlagResting);
        r.SetField(CGameSpawnPoint::kCountdownOffset, 4, 500);
        CGameArea* area = Load(b);
        auto* point = Named<CGameSpawnPoint>(area, "Glade");
        ASSERT_NE(point, nullptr);
        // Set by hand in place of real creatures, as the point asks the area's count.
        area->m_nLivingCreatures = c.living;
        Game().m_worldTimer.m_bActive = 1;
        point->IsUpdateDue(true, uint32_t(point->m_id));
        EXPECT_EQ(!point->IsResting(), c.wakes) << c.flags << " " << c.living;
        // The countdown drops by one, from 500 to 499, whether the point woke or not.
        EXPECT_EQ(point->GetPauseCountdown(), 499u);
        // Time passed in one step ends any rest.
        EXPECT_TRUE(point->PassTime(1000));
        EXPECT_FALSE(point->IsResting());
        // The 1000 ticks are more than the 499 left; the countdown stops at 0 and does not wrap
        // round below it.
        EXPECT_EQ(point->GetPauseCountdown(), 0u);
    }
}

// ---- ambient sounds ----

TEST_F(SceneryTest, TheActiveHoursMask) {
    // Schedule bit (h + 23) mod 24 stands for hour h.
    EXPECT_EQ(CGameAmbientSound::ActiveHoursMask(0x800000), 0x1u);
    // Bit 0 is hour 1 in the schedule but bit 1 in the result, where the bit number is the hour
    // itself.
    EXPECT_EQ(CGameAmbientSound::ActiveHoursMask(0x1), 0x2u);
    // The shifted constant has bits 5 to 16, which are hours 6 to 17. This daytime schedule is
    // stretched and not just converted: it drops hour 6 and runs on to 21.
    EXPECT_EQ(CGameAmbientSound::ActiveHoursMask(0x0003FFC0 >> 1), 0x003FFF80u);  // hours 6-17 play 7-21
    // The matching night schedule plays from 22 to 6, so the two together cover the 24 hours
    // without an overlap.
    EXPECT_EQ(CGameAmbientSound::ActiveHoursMask(0xFFFE001F), 0xFFC0007Fu);  // hours 18-5 play 22-6
    // The same run of twelve bits one hour later, hours 7 to 18, is converted plainly to result
    // bits 7 to 18. The stretching belongs to the exact daytime pattern, not to any twelve-hour
    // run.
    EXPECT_EQ(CGameAmbientSound::ActiveHoursMask(0x0003FFC0), 0x0007FF80u);
}

TEST_F(SceneryTest, AmbientConstructionClampsAndDropsTheLoopOfSeveralSounds) {
    CAreaBuilder b("SAMPLE");
    // The interval is 10, which bounds the deviation below: 9 is cut to half the interval, 5.
    CAmbientSoundRecord& two = b.AddAmbientSound("Two", 10, 10, {"SNDA", "SNDB"}, 10, CGameAmbientSound::kFlagLooping);
    two.SetField(CGameAmbientSound::kVolumeOffset, 2, 250);
    two.SetField(CGameAmbientSound::kDeviationOffset, 4, 9);
    CGameAmbientSound ambient(nullptr, two);
    // Two sounds in the record make the loop flag void, and no loop object is made.
    EXPECT_FALSE(ambient.IsLooping());
    EXPECT_EQ(ambient.m_pLoop, nullptr);
    CAmbientSoundRecord out;
    ambient.Marshal(out);
    // The limited volume and deviation are what gets written back, unlike the sound count further
    // down, which keeps its stored value.
    EXPECT_EQ(out.GetField(CGameAmbientSound::kVolumeOffset, 2), 100u);
    EXPECT_EQ(out.GetField(CGameAmbientSound::kDeviationOffset, 4), 5u);
    // The interval is drawn between 10 - 5 and 10 + 5 and multiplied by 15, which gives 75 to 225.
    // The value is random, so the test checks the range.
    EXPECT_GE(ambient.m_nInterval, 5 * 15);
    EXPECT_LE(ambient.m_nInterval, 15 * 15);
    // A count beyond the ten fields is held to ten for use and kept in the record.
    CAmbientSoundRecord& many = b.AddAmbientSound("Many", 10, 10, {"SNDA"}, 10, 0);
    many.SetField(CGameAmbientSound::kCountOffset, 2, 60000);
    CGameAmbientSound clamped(nullptr, many);
    EXPECT_EQ(clamped.GetSoundCount(), 10u);
    clamped.Marshal(out);
    EXPECT_EQ(out.GetField(CGameAmbientSound::kCountOffset, 2), 60000u);
}

TEST_F(SceneryTest, OccasionalSoundsTakeTurnsAndNoSoundsPlayNothing) {
    CAreaBuilder b("SAMPLE");
    b.AddAmbientSound("Turns", 600, 900, {"SNDA", "SNDB"}, 0, CGameAmbientSound::kFlagEnabled);
    b.AddAmbientSound("Empty", 600, 900, {}, 0, CGameAmbientSound::kFlagEnabled);
    CGameArea* area = Load(b);
    auto* turns = Named<CGameAmbientSound>(area, "Turns");
    auto* empty = Named<CGameAmbientSound>(area, "Empty");
    ASSERT_NE(turns, nullptr);
    ASSERT_NE(empty, nullptr);
    std::vector<int> order;
    for (int i = 0; i < 3; ++i) {
        // Interval 0: every due call plays.
        turns->IsUpdateDue(true, uint32_t(turns->m_id));
        order.push_back(turns->m_nLastIndex);
        // With no sounds there is no index to choose, and the object is never due.
        EXPECT_FALSE(empty->IsUpdateDue(true, uint32_t(empty->m_id)));
    }
    // The index moves on before a sound is played, so the first play uses entry 1 and then wraps
    // round to entry 0.
    EXPECT_EQ(order, (std::vector<int>{1, 0, 1}));
    // Outside its hours a turn does not advance.
    turns->m_dwActiveHours = 0;
    turns->IsUpdateDue(true, uint32_t(turns->m_id));
    // The index stays at 1, so the sequence goes on where it stopped when the hours return.
    EXPECT_EQ(turns->m_nLastIndex, 1);
}

TEST_F(SceneryTest, TheLoopFollowsItsHoursTheSwitchAndTheCombatSilencer) {
    CAreaBuilder b("SAMPLE");
    b.AddAmbientSound("Hum", 600, 400, {"SMHUM"}, 0, CGameAmbientSound::kFlagEnabled | CGameAmbientSound::kFlagLooping, 300);
    CGameArea* area = Load(b);
    auto* hum = Named<CGameAmbientSound>(area, "Hum");
    ASSERT_NE(hum, nullptr);
    const auto update = [&] { hum->IsUpdateDue(true, uint32_t(hum->m_id)); };
    // Bit 10 alone: the loop may play in hour 10 and in no other.
    hum->m_dwActiveHours = 1u << 10;
    // An hour is 4500 ticks, so this is the start of hour 10.
    Game().m_worldTimer.m_gameTime = 10 * 4500;
    // The combat option keeps a new loop from starting while the area fights.
    Game().m_options.m_bDisablePlacedSoundsDuringCombat = 1;
    area->m_nBattleTimer = 20;
    update();
    EXPECT_EQ(hum->m_bPlaying, 0);
    area->m_nBattleTimer = 0;
    // Nothing but the battle timer has changed since the refused update, so the start is due to
    // the end of the fight.
    update();
    EXPECT_EQ(hum->m_bPlaying, 1);
    // A loop already playing keeps playing through a fight.
    area->m_nBattleTimer = 20;
    update();
    EXPECT_EQ(hum->m_bPlaying, 1);
    area->m_nBattleTimer = 0;
    // Outside its hours it stops.
    Game().m_worldTimer.m_gameTime = 11 * 4500;
    // Hour 11 has no bit in the mask, and the loop stops at this update, not when the clock is
    // set.
    update();
    EXPECT_EQ(hum->m_bPlaying, 0);
    Game().m_worldTimer.m_gameTime = 10 * 4500;
    update();
    EXPECT_EQ(hum->m_bPlaying, 1);
    // Off stops it at once; on starts it at the next due update.
    hum->SetActive(false);
    EXPECT_EQ(hum->m_bPlaying, 0);
    EXPECT_EQ(hum->GetFlags() & CGameAmbientSound::kFlagEnabled, 0u);
    // The hour is still right and no fight is on, so it is the cleared flag that keeps the loop
    // silent.
    update();
    EXPECT_EQ(hum->m_bPlaying, 0);
    hum->SetActive(true);
    update();
    EXPECT_EQ(hum->m_bPlaying, 1);
}

// ---- static animations ----

TEST_F(SceneryTest, AStaticAnimationStandsRaisedByItsHeightAndWritesItsPointBack) {
    CAreaBuilder b("SAMPLE");
    CStaticAnimationRecord& r = b.AddStaticAnimation("Sign", 200, 300, "SCNCELLS", 0, CGameStaticAnimation::kFlagEnabled);
    // The object stands at the record's y plus the height, 300 + 20 = 320, and is drawn raised by
    // the same 20.
    r.SetField(CGameStaticAnimation::kHeightOffset, 2, 20);
    CGameArea* area = Load(b);
    auto* sign = Named<CGameStaticAnimation>(area, "Sign");
    ASSERT_NE(sign, nullptr);
    EXPECT_EQ(sign->m_pos.y, 320);
    EXPECT_EQ(sign->m_posZ, 20);
    CStaticAnimationRecord out;
    sign->Marshal(out);
    // Marshal() takes the height off again. Without that, each save and load would move the
    // animation 20 further down.
    EXPECT_EQ(out.GetField(CGameStaticAnimation::kYOffset, 2), 300u);
    // Loop probability 0 is read as 100.
    EXPECT_EQ(out.GetField(CGameStaticAnimation::kLoopChanceOffset, 1), 100u);
    // An empty palette name turns the palette off and keeps the stored name.
    sign->SetPalette("SMPAL");
    EXPECT_NE(sign->GetFlags() & CGameStaticAnimation::kFlagPalette, 0u);
    sign->SetPalette("");
    EXPECT_EQ(sign->GetFlags() & CGameStaticAnimation::kFlagPalette, 0u);
    EXPECT_EQ(sign->m_bPaletteOn, 0);
    // The stored name survives in the record, so the cleared flag alone says that the palette is
    // off.
    EXPECT_EQ(sign->m_record.GetText(CGameStaticAnimation::kPaletteOffset, 8), "SMPAL");
}

TEST_F(SceneryTest, SkipCyclesGiveRestartChancesOnTheIdsPhase) {
    CAreaBuilder b("SAMPLE");
    CStaticAnimationRecord& r = b.AddStaticAnimation("Water", 200, 300, "SCNCELLS", 0,
                                                     CGameStaticAnimation::kFlagEnabled | CGameStaticAnimation::kFlagFirstFrame);
    // A skip of 4 gives a period of 4 * 15 = 60 ticks.
    r.m_bytes[CGameStaticAnimation::kSkipOffset] = 4;
    // A loop chance of 0 is read as 100, so the restart below is certain and needs no luck.
    r.m_bytes[CGameStaticAnimation::kLoopChanceOffset] = 0;
    CGameArea* area = Load(b);
    auto* water = Named<CGameStaticAnimation>(area, "Water");
    ASSERT_NE(water, nullptr);
    int chances = 0;
    for (uint32_t t = 36000; t < 36000 + 240; ++t) {
        Game().m_worldTimer.m_gameTime = t;
        if (water->OnSkipPhase()) {
            ++chances;
            // The chance falls on the tick whose remainder equals that of the id, so two
            // animations with the same skip need not restart together.
            EXPECT_EQ(t % 60, uint32_t(water->m_id) % 60);
        }
    }
    // The loop covers 240 ticks, four periods of 60.
    EXPECT_EQ(chances, 4);
    // On the last frame, off the phase it waits; on the phase it restarts (probability 100).
    water->m_bPlaying = 1;
    // Frame 3 is the last of the sequence, and that is where the animation waits for its chance.
    water->SetFrame(3);
    Game().m_worldTimer.m_gameTime = Phase(water->m_id, 60) + 1;
    water->AIUpdate();
    EXPECT_EQ(water->GetFrame(), 3);
    Game().m_worldTimer.m_gameTime = Phase(water->m_id, 60);
    water->AIUpdate();
    EXPECT_EQ(water->GetFrame(), 0);
    // Between the first and the last frame it steps at every update; the restart itself took one
    // update to show frame 0.
    water->AIUpdate();
    EXPECT_EQ(water->GetFrame(), 1);
}

TEST_F(SceneryTest, ModeThreeStartsOnThePhaseWhateverItsChanceAndSyncGroupsStepTogether) {
    CAreaBuilder b("SAMPLE");
    for (const char* name : {"Lead", "Follow"}) {
        CStaticAnimationRecord& r = b.AddStaticAnimation(name, 200, 300, "SCNCELLS", 0,
                                                         CGameStaticAnimation::kFlagEnabled | CGameStaticAnimation::kFlagSync);
        // A chance of 1 makes it very unlikely that both would start by luck, so m_bPlaying below
        // shows that the chance is passed over.
        r.m_bytes[CGameStaticAnimation::kLoopChanceOffset] = 1;
    }
    // Rewrites the flags of the first record alone. The two then differ in kFlagLowEnd and still
    // form one group.
    b.Area().m_staticAnimations[0].SetField(CGameStaticAnimation::kFlagsOffset, 4,
                                            CGameStaticAnimation::kFlagEnabled | CGameStaticAnimation::kFlagSync |
                                                CGameStaticAnimation::kFlagLowEnd);
    CGameArea* area = Load(b);
    auto* lead = Named<CGameStaticAnimation>(area, "Lead");
    auto* follow = Named<CGameStaticAnimation>(area, "Follow");
    ASSERT_NE(lead, nullptr);
    ASSERT_NE(follow, nullptr);
    EXPECT_EQ(lead->m_bPlaying, 1);
    EXPECT_EQ(follow->m_bPlaying, 1);
    EXPECT_EQ(follow->m_bFollower, 1);
    // The animation loaded first leads and keeps the ids of its followers; a follower just carries
    // a mark.
    EXPECT_EQ(lead->m_followers, (std::vector<int32_t>{follow->m_id}));
    // A follower is never due on its own, as its frame is moved by the leader's AIUpdate().
    EXPECT_FALSE(follow->IsUpdateDue(true, uint32_t(follow->m_id)));
    lead->SetFrame(0);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_TRUE(lead->IsUpdateDue(true, uint32_t(lead->m_id)));
        lead->AIUpdate();
        // Were it to step too, it would run ahead of the leader.
        follow->AIUpdate();  // a follower does nothing itself
        EXPECT_EQ(lead->GetFrame(), i);
        EXPECT_EQ(follow->GetFrame(), i);
    }
}

// ---- tiled objects ----

TEST_F(SceneryTest, ATiledObjectStartsInItsStateAndSwitchesTilesAndCells) {
    CAreaBuilder b("SAMPLE");
    // The flag starts the gate in its second state, so cells (37, 53) and (38, 53) are solid and
    // (36, 53) is open.
    b.AddTiledObject("Gate", "DOORS1", CGameTiledObject::kFlagSecondState, {{36, 53}}, {{37, 53}, {38, 53}});
    CGameArea* area = Load(b);
    auto* gate = Named<CGameTiledObject>(area, "Gate");
    ASSERT_NE(gate, nullptr);
    // The positions are cells of the search map, not points of the area.
    const auto solid = [&](int x, int y) { return (*area->m_cSearchMap.GetFlags(CPosition{x, y}) & CPathGrid::kSolid) != 0; };
    EXPECT_TRUE(solid(37, 53));
    EXPECT_TRUE(solid(38, 53));
    EXPECT_FALSE(solid(36, 53));
    // The first frame shows the closed tiles.
    STileMapDoor group;
    ASSERT_TRUE(area->m_pTileMap->GetDoorRecord(0, group));
    int bytes = 0;
    const uint8_t* cells = area->m_pTileMap->GetDoorTileCells(&bytes);
    // The cell list holds 16-bit numbers with the low byte first, hence the factor 2 on the index.
    const int cell = cells[group.m_nFirstCell * 2] | (cells[group.m_nFirstCell * 2 + 1] << 8);
    const auto tileState = [&] {
        STileMapEntry entry;
        EXPECT_TRUE(area->m_pTileMap->GetTileEntryRecord(0, cell, entry));
        return entry.m_nState;
    };
    // The tile map follows the gate only when ApplyState() runs, so the test calls it before each
    // look at the tile state.
    gate->m_tileGroup.ApplyState(area->m_cViewport);
    EXPECT_EQ(tileState(), CTileGroupSwitch::kStateClosed);
    // Two switches within one frame change nothing.
    gate->SwitchTileGroup();
    gate->SwitchTileGroup();
    gate->m_tileGroup.ApplyState(area->m_cViewport);
    EXPECT_EQ(tileState(), CTileGroupSwitch::kStateClosed);
    gate->ToggleState();
    EXPECT_FALSE(gate->IsSecondState());
    // The search map changes at once, before ApplyState(), so creatures can be blocked or let
    // through before the picture follows.
    EXPECT_TRUE(solid(36, 53));
    EXPECT_FALSE(solid(37, 53));
    gate->m_tileGroup.ApplyState(area->m_cViewport);
    EXPECT_EQ(tileState(), CTileGroupSwitch::kStateOpen);
    // The script action puts it into the state its int1 names and leaves it there.
    auto* runner = new CGameScriptedObject(ObjectKind::kScripted);
    int32_t runnerId = -1;
    // The runner is given its id before it enters the area.
    ASSERT_EQ(GetObjectIdTable().Add(runnerId, runner), CObjectIdTable::kDone);
    ASSERT_TRUE(runner->AddToArea(area, CPosition{600, 600}, 0, 0));
    // Each value runs twice in a row: 0 asks for the second state and 1 for the first. A plain
    // toggle would fail on the repeat.
    for (auto [wanted, second] : {std::pair{0, true}, std::pair{0, true}, std::pair{1, false}, std::pair{1, false}}) {
        CScriptAction action(CGameScriptedObject::kActionSetTiledObjectState, wanted);
        action.m_targetSpecifier.m_name = CTextString("Gate");
        runner->SetCurrentAction(action);
        EXPECT_EQ(runner->ExecuteAction(), -1);
        EXPECT_EQ(gate->IsSecondState(), second) << "int1 " << wanted;
    }
    // A new action without a target name, so there is no gate to find. The result is -2 and not
    // the -1 of the runs above.
    runner->SetCurrentAction(CScriptAction(CGameScriptedObject::kActionSetTiledObjectState, 1));
    EXPECT_EQ(runner->ExecuteAction(), -2) << "no tiled object named";
    // Removal takes the switch out of the area's list.
    EXPECT_EQ(area->m_lTiledObjects.GetCount(), 1);
    gate->RemoveFromArea();
    EXPECT_EQ(area->m_lTiledObjects.GetCount(), 0);
}

TEST_F(SceneryTest, BarrierCellsLeaveThePartysSightAlone) {
    for (uint32_t flags : {0u, CGameTiledObject::kFlagBarrier}) {
        CAreaBuilder b("SAMPLE");
        b.AddTiledObject("Bars", "NOGROUP", flags, {{20, 20}}, {{21, 20}});
        CGameArea* area = Load(b);
        CGameSprite* member = Member(area, 300, 300);
        auto* bars = Named<CGameTiledObject>(area, "Bars");
        ASSERT_NE(bars, nullptr);
        // The sample map has no group of this name, so there are no tiles to switch. The cells
        // still change, as the checks below show.
        EXPECT_EQ(bars->m_tileGroup.m_nGroupIndex, -1);
        // The barrier flag chooses which bit the object sets in its cells; everything else about
        // the switch is the same.
        const uint8_t bit = flags != 0 ? CPathGrid::kBarrier : CPathGrid::kSolid;
        EXPECT_NE(*area->m_cSearchMap.GetFlags(CPosition{20, 20}) & bit, 0);
        // Cleared first, so that a 1 afterwards can come from the switch alone.
        member->m_bRefreshSight = 0;
        bars->SwitchTileGroup();
        EXPECT_EQ(*area->m_cSearchMap.GetFlags(CPosition{20, 20}) & bit, 0);
        EXPECT_NE(*area->m_cSearchMap.GetFlags(CPosition{21, 20}) & bit, 0);
        // Solid cells change what the party can see, so the member has to look again. Barrier
        // cells leave the sight as it was and need no refresh.
        EXPECT_EQ(member->m_bRefreshSight, flags != 0 ? 0 : 1);
    }
}

// ---- the records written back ----

TEST_F(SceneryTest, TheIndependentToolDecodesWhatTheObjectsWriteBack) {
    CAreaBuilder b("SAMPLE");
    CSpawnPointRecord& sp = b.AddSpawnPoint("GladeSpawn", 600, 900, {"SPCHEAP", "RDPAIR"});
    sp.SetField(CGameSpawnPoint::kFrequencyOffset, 2, 30);
    sp.SetField(CGameSpawnPoint::kPauseOffset, 4, 77);
    sp.m_bytes[0xA2] = 0x5A;  // reserved bytes come back as they were
    // The deviation of 30 is more than half the interval of 20, so the dump below shows 10.
    b.AddAmbientSound("GladeBirds", 610, 880, {"SNDA", "SNDB"}, 20, CGameAmbientSound::kFlagEnabled, 250)
        .SetField(CGameAmbientSound::kDeviationOffset, 4, 30);
    // Sequence 1, so that the value in the dump cannot be mistaken for a default of 0.
    CStaticAnimationRecord& st = b.AddStaticAnimation("Torch", 200, 300, "SCNCELLS", 1, CGameStaticAnimation::kFlagEnabled);
    st.SetField(CGameStaticAnimation::kHeightOffset, 2, 20);
    CGameArea* area = Load(b);
    auto* spawn = Named<CGameSpawnPoint>(area, "GladeSpawn");
    ASSERT_NE(spawn, nullptr);
    spawn->ChooseCreatures(CPosition{600, 500}, 10);  // live: resting, frequency kept, countdown set
    CAreaFile file;
    file.m_header.SetTileMapName(CResourceName("SAMPLE"));
    // Marshal() fills an empty record, so what is written comes from the live object and not from
    // the builder.
    Named<CGameSpawnPoint>(area, "GladeSpawn")->Marshal(file.m_spawnPoints.emplace_back());
    Named<CGameAmbientSound>(area, "GladeBirds")->Marshal(file.m_ambientSounds.emplace_back());
    Named<CGameStaticAnimation>(area, "Torch")->Marshal(file.m_staticAnimations.emplace_back());
    std::vector<uint8_t> image;
    ASSERT_TRUE(WriteAreaFile(file, image));
    test::TempDir dir;
    ASSERT_TRUE(test::WriteFile(dir / "scenery.are", Str(image)));
    std::string json;
    // The dump comes from a separate Python script. A mistake made alike by the C++ reader and
    // writer would cancel out in a round trip but shows up here.
    ASSERT_EQ(test::RunCommand(std::string("python3 ") + test::SourceDir() + "/tests/world/are_tool.py dump " +
                                   dir / "scenery.are",
                               json),
              0);
    // The values are a mix of kept and live ones. The frequency is still 30 because
    // ChooseCreatures() was called directly, the flags and the countdown of 72000 come from the
    // rest it began, and the torch is back at y 300 although it stands at 320 in the area.
    for (const char* field :
         {"\"name\": \"GladeSpawn\"", "\"entries\": [\"SPCHEAP\", \"RDPAIR\", \"\"", "\"entry_count\": 2",
          "\"frequency\": 30", "\"flags\": 4", "\"pause_countdown\": 72000", "\"day_probability\": 100",
          "\"pause_length\": 77", "\"reserved\": \"5a00", "\"name\": \"GladeBirds\"", "\"sounds\": [\"SNDA\", \"SNDB\"",
          "\"sound_count\": 2", "\"deviation\": 10", "\"radius\": 250", "\"position\": [610, 880]",
          "\"name\": \"Torch\"", "\"position\": [200, 300]", "\"height\": 20", "\"animation\": \"SCNCELLS\"",
          "\"sequence\": 1", "\"loop_probability\": 100"})
        EXPECT_NE(json.find(field), std::string::npos) << field << "\n" << json;
}

}  // namespace
}  // namespace test
