// The flags, markers and settings of 240-383 on creatures made by the writer, through AddEffect
// and the state refresh: the one-line rows, the hit-point boost over two passes, the footprint of
// the personal-space override, the swap of hit points, the state flags, the hold countdown and the
// marker whose end resets a game variable.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "animation/animation_types.h"
#include "core/app/engine_mode.h"
#include "creature/game_sprite.h"
#include "effects/effect_list.h"
#include "effects/effects_fixture.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "messages/message_router.h"
#include "resources/names/variable_hash.h"
#include "rules/creature_stats.h"
#include "world/objects/scripted/game_scripted_object.h"
#include "writers/creature_writer.h"
#include "writers/image_writers.h"

namespace test::markers {
namespace {

// Its own personal space of 1, unlike any override the tests give.
class SmallAnimation : public PlainAnimation {
public:
    uint8_t GetPersonalSpace() override { return 1; }
};

class FlagsAndMarkers : public EffectsTest {
protected:
    void InstallFiles() override {
        // An open search map of 32 x 32 cells.
        CBitmapSource b;
        b.m_nBits = 8;
        b.m_nWidth = b.m_nHeight = 32;
        b.m_palette.resize(1024);
        b.m_pixels.assign(32 * 32, 0x10);
        Install("override/MARKSR.bmp", Text(WriteBitmap(b)));
    }
    void SetUp() override {
        EffectsTest::SetUp();
        m_nSavedMode = g_nEngineMode;
        g_nEngineMode = 1;
        Game().m_worldTimer.m_bActive = 0;
    }
    void TearDown() override {
        g_nEngineMode = m_nSavedMode;
        m_app->GetMessageRouter().DeleteQueuedMessages();
        EffectsTest::TearDown();
    }
    CGameSprite& Made(int16_t hp = 30, int16_t maxHp = 40) {
        CGameSprite& c = *NewCreature();
        SCreatureFile file;
        file.HitPoints(hp, maxHp).Identity(128, 1, 1, 2, 0, 1, 0x11).Level(3, 10);
        EXPECT_TRUE(c.LoadFromCreatureData(WriteCreatureFileImage(file), 0));
        c.m_animation.m_pAnimation.reset(new SmallAnimation);
        Recompute(c);
        return c;
    }
    static void Recompute(CGameSprite& c) {
        c.m_bEffectsChanged = 1;
        c.RefreshState();
    }
    static CEffectBlock Of(uint16_t opcode, int32_t param1 = 0, int32_t param2 = 0, uint16_t timing = 0) {
        CEffectBlock r = Record(opcode, timing, 600);
        r.m_nParam1 = param1;
        r.m_nParam2 = param2;
        return r;
    }
    static void Add(CGameSprite& c, CEffectBlock r, int32_t sourceId = -1) {
        c.AddEffect(CActiveEffect::Create(r, kNone, sourceId, kNone, -1), CGameSprite::kTimedEffects, 0, 1);
    }
    static int Count(const CGameSprite& c, int opcode) {
        int n = 0;
        for (const CEffectList* list : {&c.m_timedEffects, &c.m_equippedEffects})
            for (const CActiveEffect* e : list->GetEffects()) n += e->m_body.m_nOpcode == opcode;
        return n;
    }
    static int32_t Stat(const CGameSprite& c, int id) { return c.m_derivedStats->GetStat(id); }
    int m_nSavedMode = 1;
};

// Each row writes its statistic from the parameter it names, lasts while listed, and leaves the
// statistic at its own value once the recompute runs without it.
TEST_F(FlagsAndMarkers, TheOneLineRowsSetTheirStatisticWhileListed) {
    struct SRow {
        uint16_t opcode;
        int statistic;
        int32_t param1, param2, expected;
    };
    const SRow rows[] = {
        {245, 142, 9, 5, 5},  {268, 148, 9, 5, 1},  {287, 169, 9, 5, 1},  {291, 174, 9, 5, 5},  {292, 175, 9, 5, 5},
        {293, 183, 9, 5, 5},  {294, 184, 9, 5, 9},  {295, 186, 9, 5, 5},  {297, 187, 9, 5, 5},  {300, 190, 9, 5, 5},
        {302, 191, 9, 5, 5},  {303, 192, 9, 5, 5},  {308, 195, 9, 5, 5},  {310, 197, 9, 5, 5},  {312, 198, 9, 5, 5},
        {315, 201, 9, 5, 5},  {367, 202, 9, 5, 5},  {299, 189, 9, 1, 9},  {247, 144, 9, 5, 5},
    };
    for (const SRow& row : rows) {
        SCOPED_TRACE(row.opcode);
        CGameSprite& c = Made();
        const int32_t before = Stat(c, row.statistic);
        Add(c, Of(row.opcode, row.param1, row.param2));
        Recompute(c);
        EXPECT_EQ(Stat(c, row.statistic), row.expected);
        EXPECT_EQ(Count(c, row.opcode), 1);
        if (row.opcode == 292) EXPECT_TRUE(c.m_derivedStats->TestStateBit(40));
        if (row.opcode == 247) EXPECT_NE(c.m_derivedStats->m_dwStateFlags & 0x2, 0u);
        c.m_timedEffects.RemoveMatching(&c, row.opcode, nullptr, -1, CResourceName());
        Recompute(c);
        EXPECT_EQ(Stat(c, row.statistic), before);
    }
    // The icon of 299 waits for a value above 0.
    CGameSprite& c = Made();
    Add(c, Of(299, 0, 1));
    EXPECT_EQ(Stat(c, 189), 0);
    EXPECT_TRUE(c.m_stateIconCells.empty());
    Add(c, Of(299, 2, 0));
    EXPECT_EQ(c.m_stateIconCells, std::vector<int32_t>{163});
    // A state bit by number with special set; without, the fixed table knows only 0-9.
    CEffectBlock bit = Of(328, 0, 70);
    bit.m_nSpecial = 1;
    Add(c, bit);
    Add(c, Of(328, 0, 70));
    EXPECT_TRUE(c.m_derivedStats->TestStateBit(70));
    EXPECT_EQ(Count(c, 328), 2);
    // The two resource names of the block.
    CEffectBlock first = Of(251), second = Of(340);
    first.m_resource = CResourceName("MKFIRST");
    second.m_resource = CResourceName("MKSECOND");
    Add(c, first);
    Add(c, second);
    Recompute(c);
    EXPECT_EQ(c.m_derivedStats->m_resources[0], CResourceName("MKFIRST"));
    EXPECT_EQ(c.m_derivedStats->m_resources[1], CResourceName("MKSECOND"));
}

TEST_F(FlagsAndMarkers, TheHitPointBoostRaisesTheCurrentOnceAndTheMaximumEveryPass) {
    CGameSprite& c = Made(30, 40);
    const int32_t s50 = Stat(c, 50), s7 = Stat(c, 7);
    Add(c, Of(246, 0, 6));
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        Recompute(c);
        EXPECT_EQ(c.GetStoredHitPoints(), 45);
        EXPECT_EQ(Stat(c, 1), 55);
        EXPECT_EQ(Stat(c, 50), s50 + 1);
        EXPECT_EQ(Stat(c, 7), s7 - 1);
        EXPECT_EQ(Stat(c, 143), 6);
    }
    EXPECT_EQ(c.m_stateIconCells, std::vector<int32_t>{4});
}

TEST_F(FlagsAndMarkers, TheStoneRecolourEndsOnTheDeadAndAtZero) {
    CGameSprite& dead = Made();
    dead.SetStoredStateFlags(dead.GetStoredStateFlags() | 0x800);
    Add(dead, Of(314, 3));
    EXPECT_EQ(Count(dead, 314), 0);
    EXPECT_EQ(Stat(dead, 199), 0);
    EXPECT_TRUE(dead.m_stateIconCells.empty());
    CGameSprite& c = Made();
    Add(c, Of(314, 3));
    EXPECT_EQ(Stat(c, 199), 3);
    EXPECT_EQ(Count(c, 314), 1);
    Add(c, Of(314, 0));
    EXPECT_EQ(Stat(c, 199), 0);
    EXPECT_EQ(Count(c, 314), 1) << "the one of 3 stays, the one of 0 is consumed";
}

// The footprint on the area's search map: the animation's own, the override's after the first
// apply only, the animation's again once the effect is removed.
TEST_F(FlagsAndMarkers, ThePersonalSpaceOverrideMovesTheFootprintOnItsFirstApplyOnly) {
    CGameArea* area = NewArea(0, "AR0400");
    area->m_cSearchMap.Initialize(area, "MARKSR");
    ASSERT_EQ(area->m_cSearchMap.m_nGridWidth, 32);
    const auto flags = [&] {
        const uint8_t* f = area->m_cSearchMap.m_pDynamicFlags.get();
        return std::vector<uint8_t>(f, f + 32 * 32);
    };
    const std::vector<uint8_t> empty = flags();
    CGameSprite& c = Made();
    c.m_pArea = area;
    c.m_pos = CPosition{160, 180};
    c.SetSearchMapFootprint(5);
    const std::vector<uint8_t> wide = flags();
    c.ClearSearchMapFootprint(5);
    c.SetSearchMapFootprint(1);
    const std::vector<uint8_t> own = flags();
    ASSERT_NE(own, wide);

    Add(c, Of(342, 5, 4));
    EXPECT_EQ(flags(), wide);
    EXPECT_EQ(CCreatureAnimation::GetAnimationSizeValue(c.m_animation), 5);
    // Taken off by hand, it is not marked again by a later pass, which only sets the override.
    c.ClearSearchMapFootprint(5);
    Recompute(c);
    EXPECT_EQ(flags(), empty);
    EXPECT_EQ(CCreatureAnimation::GetAnimationSizeValue(c.m_animation), 5);
    c.SetSearchMapFootprint(5);
    c.m_timedEffects.RemoveMatching(&c, 342, nullptr, -1, CResourceName());
    EXPECT_EQ(flags(), own);
    Recompute(c);
    EXPECT_EQ(CCreatureAnimation::GetAnimationSizeValue(c.m_animation), 1);
    c.ClearSearchMapFootprint(1);
    EXPECT_EQ(flags(), empty);

    // Infravision and blood colour: overridden while listed.
    Add(c, Of(342, 3, 2));
    Add(c, Of(342, 1, 1));
    Recompute(c);
    EXPECT_EQ(c.m_animation.m_nFlags, CAnimationHolder::kColorOverridden | CAnimationHolder::kInfravisionOverridden);
    EXPECT_EQ(c.m_animation.m_nColor, 3);
    EXPECT_EQ(c.m_animation.m_nInfravision, 1);
    c.m_pArea = nullptr;
}

TEST_F(FlagsAndMarkers, HitPointsSwapByModeAndOnlyBetweenTheLiving) {
    struct SCase {
        int16_t target, source;
        int32_t mode;
        bool swaps;
    };
    for (const SCase& s : {SCase{20, 10, 0, false}, SCase{20, 10, 1, true}, SCase{10, 20, 0, true},
                           SCase{20, 0, 1, false}}) {
        SCOPED_TRACE(testing::Message() << s.target << " " << s.source << " " << s.mode);
        CGameSprite& target = Made(s.target, 40);
        CGameSprite& source = Made(s.source, 40);
        Add(target, Of(343, 0, s.mode), source.m_id);
        EXPECT_EQ(target.GetStoredHitPoints(), s.swaps ? s.source : s.target);
        EXPECT_EQ(source.GetStoredHitPoints(), s.swaps ? s.target : s.source);
        EXPECT_EQ(Count(target, 343), 0);
    }
    // Its own source swaps nothing and is consumed all the same.
    CGameSprite& self = Made(20, 40);
    Add(self, Of(343, 0, 1), self.m_id);
    EXPECT_EQ(self.GetStoredHitPoints(), 20);
    EXPECT_EQ(Count(self, 343), 0);
}

TEST_F(FlagsAndMarkers, StateFlagsChangeStoredOrDerivedByTiming) {
    constexpr uint32_t kBits = 0x1000 | 0x40000;
    // Permanent clearing: the stored flags at once, the derived ones only at the next recompute.
    CGameSprite& c = Made();
    c.SetStoredStateFlags(c.GetStoredStateFlags() | kBits);
    Recompute(c);
    ASSERT_EQ(c.m_derivedStats->m_dwStateFlags & kBits, kBits);
    Add(c, Of(357, -1, int32_t(kBits), 1));
    EXPECT_EQ(c.GetStoredStateFlags() & kBits, 0u);
    EXPECT_EQ(Count(c, 357), 0);
    // A timed clearing stays and clears the derived flags on every pass.
    c.SetStoredStateFlags(c.GetStoredStateFlags() | kBits);
    Add(c, Of(357, -1, int32_t(kBits)));
    Recompute(c);
    EXPECT_EQ(c.m_derivedStats->m_dwStateFlags & kBits, 0u);
    EXPECT_EQ(c.GetStoredStateFlags() & kBits, kBits);
    EXPECT_EQ(Count(c, 357), 1);
    // Permanent setting: both, consumed; the bits outlive it.
    CGameSprite& d = Made();
    Add(d, Of(357, 1, 0x1000, 1));
    EXPECT_EQ(Count(d, 357), 0);
    Recompute(d);
    EXPECT_NE(d.m_derivedStats->m_dwStateFlags & 0x1000, 0u);
    EXPECT_NE(d.GetStoredStateFlags() & 0x1000, 0u);
}

TEST_F(FlagsAndMarkers, TheHoldCountdownAndItsFlagsLastWhileTheEffectDoes) {
    CGameSprite& c = Made();
    CEffectBlock r = Of(365, 1, 1, 1);
    r.m_nSpecial = 1;
    Add(c, r);
    EXPECT_EQ(c.m_nHoldCountdown, 0x7FFFFFFF);
    EXPECT_EQ(c.m_nHoldFlags, 7);
    CGameSprite& d = Made();
    SetTime(300);
    // Ten seconds from now, in the ticks the countdown counts by fifteens.
    Add(d, Of(365, 0, 1, 0));
    const CActiveEffect* e = d.m_timedEffects.FindByOpcode(365);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(d.m_nHoldCountdown, int32_t((uint32_t(e->m_body.m_nDuration) - 300) / 15));
    EXPECT_EQ(d.m_nHoldFlags, 1);
    d.m_timedEffects.RemoveMatching(&d, 365, nullptr, -1, CResourceName());
    EXPECT_EQ(d.m_nHoldCountdown, 0);
    EXPECT_EQ(d.m_nHoldFlags, 0);
}

// The marker stays while listed; deleted, it sets the global "Speak_with_Dead" to 0 through the
// shown area's script runner.
TEST_F(FlagsAndMarkers, TheDeadSpeakersMarkerResetsTheVariableWhenItGoes) {
    CGameArea* area = NewArea(0, "AR0401");
    Game().SetVisibleArea(0);
    auto* runner = new CGameScriptedObject(0x61);
    int32_t runnerId = -1;
    GetObjectIdTable().Add(runnerId, runner);
    area->m_iAreaScript = runnerId;
    CVariableHash* globals = runner->GetVariableTable("GLOBAL");
    ASSERT_NE(globals, nullptr);
    globals->SetInt("Speak_with_Dead", 1);
    CGameSprite& c = Made();
    Add(c, Of(377));
    Recompute(c);
    EXPECT_EQ(Count(c, 377), 1);
    EXPECT_EQ(globals->GetInt("Speak_with_Dead", -1), 1);
    EXPECT_EQ(c.m_timedEffects.FindByOpcode(377)->Copy(), nullptr);
    c.m_timedEffects.RemoveMatching(&c, 377, nullptr, -1, CResourceName());
    EXPECT_EQ(globals->GetInt("Speak_with_Dead", -1), 0);
    // The other marker leaves only with its bearer's death.
    Add(c, Of(382));
    EXPECT_EQ(Count(c, 382), 1);
    c.SetStoredStateFlags(c.GetStoredStateFlags() | 0x800);
    Recompute(c);
    EXPECT_EQ(Count(c, 382), 0);
}

}  // namespace
}  // namespace test::markers
