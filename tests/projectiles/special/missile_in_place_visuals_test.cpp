// The visuals shown in place: the factory's rows, the target visual one pixel below its target
// having delivered at once, its sound variant at the point, the flame column's lifetime and
// following, the BAM column's lifetime, the boom that never delivers; drawn on Mesa and read back,
// the target visual below its target and the column's sequences one above the other from the
// ground line up to the first cell never explored.
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

#include "creature/game_sprite.h"
#include "effects/active_effect.h"
#include "effects/effects_fixture.h"
#include "game/object_id_table.h"
#include "projectiles/projectile_fixture.h"
#include "projectiles/special/missile_in_place_visuals.h"
#include "projectiles/special/visual_view_fixture.h"
#include "writers/image_writers.h"

namespace test {
namespace {

// Adds to the projectile fixture the bitmaps and cell animations that the factory rows look up by
// name. The three cycles have 2, 3 and 3 frames, and the update counts expected below rest on
// cycle 0 having two.
class InPlaceVisualsTest : public ProjectileTest {
protected:
    void InstallFiles() override {
        ProjectileTest::InstallFiles();
        // A gradient of 90 rows, so that colour ranges take their rows.
        CBitmapSource gradient;
        // The second byte of each pixel holds its row number, so no two rows are alike and a range
        // taken from the wrong row gives other colours. The boom rows checked below go up to 69,
        // inside the 90.
        gradient.m_nBits = 24;
        gradient.m_nWidth = 12;
        gradient.m_nHeight = 90;
        for (int y = 0; y < 90; ++y)
            for (int x = 0; x < 12; ++x) gradient.m_pixels.insert(gradient.m_pixels.end(), {0, uint8_t(y), 200});
        Install("override/MPALETTE.bmp", Text(WriteBitmap(gradient)));
        // Every visual and palette bitmap the rows name (a holder keeps only names the catalog
        // has); the visuals with cycles of 2, 3 and 3 frames.
        const std::string cells = Text(WritePlainCellAnimation(8, {{0, 1}, {2, 3, 4}, {5, 6, 7}}));
        for (const char* name : {"SHAir", "SHEarth", "SHWater", "SHAREA", "Spsmkjet", "HLYMITE", "FlmStrk", "SPHOLYMT",
                                 "SPgenHLa", "SPBOOM"})
            Install(std::string("override/") + name + ".bam", cells);
        CBitmapSource palette;
        palette.m_nWidth = palette.m_nHeight = 2;
        palette.m_palette.assign(256 * 4, 0);
        palette.m_pixels.assign(4, 0);
        const std::string bitmap = Text(WriteBitmap(palette));
        // Four elements by seven digits make 28 bitmaps, which covers the palette names in the
        // rows below, such as SHAir7 for 148 and 140.
        for (const char* element : {"SHAir", "SHEarth", "SHWater", "SHAREA"})
            for (char digit = '1'; digit <= '7'; ++digit)
                Install(std::string("override/") + element + digit + ".bmp", bitmap);
    }
};

TEST_F(InPlaceVisualsTest, FactoryRowsBuildTheirVisuals) {
    struct SVisual {
        uint16_t number;
        const char* visual;
        const char* palette;
        bool sound;
    };
    std::vector<SVisual> visuals = {{119, "SHAir", "", false},    {120, "SHEarth", "", false}, {121, "SHWater", "", false},
                                    {148, "SHAir", "SHAir7", false}, {196, "SHAREA", "", false}, {198, "SHAREA", "", false},
                                    {197, "SHAREA", "SHAREA1", false}, {199, "SHAREA", "SHAREA3", false},
                                    {200, "SHAREA", "SHAREA4", false}, {201, "SHAREA", "SHAREA5", false},
                                    {202, "SHAREA", "SHAREA6", false}, {203, "SHAREA", "SHAREA2", false},
                                    {45, "Spsmkjet", "", true}};
    // 122 + 3k .. 124 + 3k: the three elements with the palette bitmap of digit k + 1.
    const char* elements[] = {"SHAir", "SHEarth", "SHWater"};
    // The rows keep only a char pointer into these strings, so the strings must outlive the loop
    // and must not move. The reserve of 21 (7 digits by 3 elements) prevents a reallocation, which
    // would leave earlier rows pointing at freed memory. Being static, the vector is cleared first
    // in case the test is run again in one process.
    static std::vector<std::string> palettes;
    palettes.clear();
    palettes.reserve(21);
    // For k = 0 this gives 122 to 124 with digit 1, and for k = 6 it gives 140 to 142 with digit
    // 7; 142, for example, is SHWater with SHWater7.
    for (int k = 0; k < 7; ++k)
        for (int e = 0; e < 3; ++e) {
            palettes.push_back(std::string(elements[e]) + char('1' + k));
            visuals.push_back({uint16_t(122 + 3 * k + e), elements[e], palettes.back().c_str(), false});
        }
    for (const SVisual& v : visuals) {
        SCOPED_TRACE(v.number);
        std::unique_ptr<CMissile> missile(CMissile::Create(v.number, nullptr, 1));
        // The exact type is compared because the cast below also succeeds for the sound class, so
        // the cast alone could not tell row 45 from the others.
        EXPECT_EQ(typeid(*missile), v.sound ? typeid(CMissileTargetVisualSound) : typeid(CMissileTargetVisual));
        auto* visual = dynamic_cast<CMissileTargetVisual*>(missile.get());
        ASSERT_NE(visual, nullptr);
        // The stored id is one less than the number given to the factory: 119 is kept as 118.
        EXPECT_EQ(visual->m_nProjectileId, v.number - 1);
        EXPECT_EQ(visual->m_image.m_animation.GetName(), CResourceName(v.visual));
        // A row without a palette bitmap must leave the flag at 0 as well as the name empty; both
        // are checked because they are separate fields.
        EXPECT_EQ(visual->m_bHasPaletteBitmap, v.palette[0] != 0 ? 1 : 0);
        EXPECT_EQ(visual->m_paletteBitmap.GetName(), CResourceName(v.palette));
        EXPECT_EQ(visual->m_nBlendFlags, 8u);
        EXPECT_EQ(visual->m_nDrawParam, 0);
        EXPECT_EQ(visual->m_bFromCasterHeight, 1);
        EXPECT_FALSE(visual->m_travelSound.IsSet());
        EXPECT_FALSE(visual->m_arrivalSound.IsSet());
    }

    struct SColumn {
        uint16_t number;
        const char* visual;
        bool brighten;
        int ticks;
        const char* sound;
        uint32_t tint;
    };
    // Taken from a fresh image instead of written as a number, so the rows that set no tint are
    // compared with whatever the default is.
    const uint32_t plain = CCellImage().GetTintColor();
    // Two rows stand out: 195 alone has a tint, and 255 lives 29 ticks where the others live 30.
    const SColumn columns[] = {{66, "HLYMITE", true, 30, "", plain},        {147, "HLYMITE", true, 30, "", plain},
                               {67, "FlmStrk", false, 30, "", plain},       {146, "FlmStrk", false, 30, "", plain},
                               {195, "HLYMITE", true, 30, "EFF_M10", 0x0000FF}, {242, "SPHOLYMT", true, 30, "EFF_P78", plain},
                               {255, "SPgenHLa", true, 29, "", plain}};
    for (const SColumn& c : columns) {
        SCOPED_TRACE(c.number);
        std::unique_ptr<CMissile> missile(CMissile::Create(c.number, nullptr, 1));
        auto* column = dynamic_cast<CMissileFlameStrike*>(missile.get());
        ASSERT_NE(column, nullptr);
        EXPECT_EQ(column->m_nProjectileId, c.number - 1);
        EXPECT_EQ(column->m_image.m_animation.GetName(), CResourceName(c.visual));
        EXPECT_EQ(column->m_bBrighten, c.brighten ? 1 : 0);
        EXPECT_EQ(column->m_nTicksToLive, c.ticks);
        EXPECT_EQ(column->m_travelSound, CResourceName(c.sound));
        EXPECT_FALSE(column->m_arrivalSound.IsSet());
        EXPECT_EQ(column->m_image.GetTintColor(), c.tint);
        EXPECT_EQ(column->m_image.m_bCustomPalette, 0) << "colour 255: no palette of its own";
    }

    // Each pair is a factory number and the gradient row its first colour range must take. The
    // three numbers share the SPBOOM animation and differ here only in that row: 67, 65 and 69.
    for (const auto& [number, row] : {std::pair<uint16_t, int>{143, 67}, {144, 65}, {145, 69}}) {
        SCOPED_TRACE(number);
        std::unique_ptr<CMissile> missile(CMissile::Create(number, nullptr, 1));
        auto* boom = dynamic_cast<CMissileSpBoom*>(missile.get());
        ASSERT_NE(boom, nullptr);
        EXPECT_EQ(boom->m_pImage->m_animation.GetName(), CResourceName("SPBOOM"));
        EXPECT_EQ(boom->m_palette.m_rangeValues[0], row);
        EXPECT_EQ(boom->m_nDirectionCount, 1);
        // The four flags are added up so that one check covers them; a single flag set makes the
        // sum differ from 0.
        EXPECT_EQ(boom->m_bGlowTint + boom->m_bLightSpot + boom->m_bHasShadow + boom->m_bFollowGround, 0);
        EXPECT_FALSE(boom->m_travelSound.IsSet());
    }
}

TEST_F(InPlaceVisualsTest, TargetVisualStandsBelowItsTargetHavingDeliveredAndPlaysOnce) {
    RecordingCreature& caster = Creature(100, 100);
    RecordingCreature& target = Creature(200, 150);
    CMissile* visual = CMissile::Create(122, &caster, 1);
    visual->AddEffect(Effect(17, 2));
    // The point passed here is (0, 0), while the position checked below comes from the target. The
    // effects have left the visual when Launch returns, but the target gets them only once
    // RunMessages has worked off the queue.
    visual->Launch(m_area, caster.m_id, target.m_id, 0, 0, 35, 0);
    ASSERT_TRUE(visual->m_lEffects.IsEmpty()) << "delivered before the first tick";
    RunMessages();
    EXPECT_EQ(target.m_received.size(), 1u);
    EXPECT_EQ(visual->m_pos.x, 200);
    // The target's y of 150 plus one pixel; the height of 35 is kept apart in m_posZ and does not
    // change y.
    EXPECT_EQ(visual->m_pos.y, 151);
    EXPECT_EQ(visual->m_posZ, 35);
    // The id is copied while the object still exists. The visual removes itself during an update,
    // and from then on only the id may be used to ask whether it is alive.
    const int32_t id = visual->m_id;
    // Held by somebody else's time stop, it waits on its frame.
    Game().m_nTimeStopTicks = 3;
    // The time stop belongs to the caster and not to the visual, so the update must leave frame 0
    // in place. If it moved on, the two updates counted below would end the visual one update too
    // early.
    Game().m_nTimeStopActorId = caster.m_id;
    visual->AIUpdate();
    EXPECT_EQ(static_cast<CMissileTargetVisual*>(visual)->m_image.GetFrame(), 0);
    Game().m_nTimeStopTicks = 0;
    // Two frames: the second update finds the last one and ends it.
    visual->AIUpdate();
    ASSERT_EQ(Live(id), visual);
    visual->AIUpdate();
    EXPECT_EQ(Live(id), nullptr);

    // A target that is gone leaves it at the area's corner; the sound variant stands at the point.
    CMissile* lost = CMissile::Create(119, &caster, 1);
    // Adding 0x10000 to the id gives one under which the target is not found. The position falls
    // back to (0, 0), and the one pixel downwards is still added, hence y = 1.
    lost->Launch(m_area, caster.m_id, target.m_id + 0x10000, 0, 0, 0, 0);
    EXPECT_EQ(lost->m_pos.x, 0);
    EXPECT_EQ(lost->m_pos.y, 1);
    CMissile* smoke = CMissile::Create(45, &caster, 1);
    // Both a living target at (200, 150) and a point are given. The result is exactly (300, 220),
    // so this class ignores the target's position and adds no pixel below it.
    smoke->Launch(m_area, caster.m_id, target.m_id, 300, 220, 0, 0);
    EXPECT_EQ(smoke->m_pos.x, 300);
    EXPECT_EQ(smoke->m_pos.y, 220);
}

TEST_F(InPlaceVisualsTest, FlameColumnFollowsItsTargetForItsTicks) {
    RecordingCreature& caster = Creature(100, 100);
    RecordingCreature& target = Creature(200, 150);
    CMissile* column = CMissile::Create(67, &caster, 1);
    column->AddEffect(Effect(12, 2));
    column->Launch(m_area, caster.m_id, target.m_id, 0, 0, 0, 0);
    RunMessages();
    EXPECT_EQ(target.m_received.size(), 1u) << "delivered at once";
    // The column stands 13 pixels below its target: 150 + 13 = 163.
    EXPECT_EQ(column->m_pos.y, 163);
    const int32_t id = column->m_id;
    // Moved after the launch, so that the x seen at the first update can only come from reading
    // the target again.
    target.m_pos = CPosition{220, 170};
    int updates = 0;
    // The liveness check comes before each use of the pointer, because the last update deletes the
    // column. The limit of 100 turns a column that never ends into a failed count instead of an
    // endless loop. With 30 ticks at the start, update 1 finds 30 left and update 30 finds 1.
    while (Live(id) != nullptr && updates < 100) {
        column->AIUpdate();
        ++updates;
        if (updates == 1) EXPECT_EQ(column->m_pos.x, 220) << "it follows the target";
    }
    EXPECT_EQ(updates, 30) << "the update that finds 1 left removes it";

    // A target that leaves the area ends it at the next update; one already gone never shows it.
    CMissile* second = CMissile::Create(66, &caster, 1);
    second->Launch(m_area, caster.m_id, target.m_id, 0, 0, 0, 0);
    const int32_t secondId = second->m_id;
    CGameArea elsewhere;
    // The target still exists and can still be found by its id; only its area differs, and that
    // alone must end the column, long before its 30 ticks are over.
    target.m_pArea = &elsewhere;
    second->AIUpdate();
    EXPECT_EQ(Live(secondId), nullptr);
    // Put back before the next launches, so that the target no longer points at the local area,
    // which is destroyed at the end of the test.
    target.m_pArea = m_area;
    // The number of waiting columns is compared before and after, because the launched object
    // itself may not be touched: a launch at a lost target leaves nothing behind to look at.
    const size_t before = Pending<CMissileFlameStrike>().size();
    CMissile::Create(67, &caster, 1)->Launch(m_area, caster.m_id, target.m_id + 0x10000, 0, 0, 0, 0);
    EXPECT_EQ(Pending<CMissileFlameStrike>().size(), before);

    // A column at a point stands there for its ticks.
    CMissile* atPoint = CMissile::Create(67, &caster, 1);
    // An id of -1 means that no target was asked for, so the column is shown at the point, without
    // the 13 pixels added below a target. That differs from an id that is not found, as above,
    // where nothing is shown.
    atPoint->Launch(m_area, caster.m_id, -1, 300, 200, 0, 0);
    const int32_t pointId = atPoint->m_id;
    // 29 updates use up all but the last of the 30 ticks, so the column must still be alive here
    // and go with the next one.
    for (int i = 0; i < 29; ++i) atPoint->AIUpdate();
    ASSERT_EQ(Live(pointId), atPoint);
    EXPECT_EQ(atPoint->m_pos.x, 300);
    EXPECT_EQ(atPoint->m_pos.y, 200);
    atPoint->AIUpdate();
    EXPECT_EQ(Live(pointId), nullptr);
}

TEST_F(InPlaceVisualsTest, BamColumnLivesItsFramesAndTheBoomNeverDelivers) {
    CProjectileFile pro;
    pro.m_nType = CProjectileFile::kTypeBam;
    pro.m_mainAnimation = CResourceName("PROANIM");
    pro.m_nExtFlags = 0x80;
    struct SCase {
        uint32_t ext;
        uint8_t sequence;
        int ticks;
    } cases[] = {{0x80, 0, 1}, {0x80, 1, 2}, {0x80 | 0x20000, 0, 45}};
    for (const SCase& c : cases) {
        pro.m_nExtFlags = c.ext;
        pro.m_nMainSequence = c.sequence;
        CMissileBamColumn column(pro);
        EXPECT_EQ(column.m_nTicksLeft, c.ticks) << c.ext << " sequence " << int(c.sequence);
    }

    RecordingCreature& caster = Creature(100, 100);
    RecordingCreature& target = Creature(200, 150);
    CMissile* boom = CMissile::Create(143, &caster, 1);
    boom->AddEffect(Effect(12, 2));
    // Two different effects are attached, so that neither kind slips through to the target or the
    // caster.
    boom->AddEffect(Effect(17, 9));
    boom->Launch(m_area, caster.m_id, target.m_id, 0, 0, 0, 0);
    const int32_t id = boom->m_id;
    ASSERT_EQ(Live(id), boom);
    // One update is enough here, whereas the target visual above, also with two frames, stays
    // alive through its first update and goes with the second.
    boom->AIUpdate();
    EXPECT_EQ(Live(id), nullptr) << "two frames: gone when the second shows";
    // The queue is run after the boom has gone, so a message posted by its launch, update or
    // removal would have reached one of the creatures by the time they are checked.
    RunMessages();
    EXPECT_TRUE(target.m_received.empty());
    EXPECT_TRUE(caster.m_received.empty());

    auto* shown = new CMissileSpBoom();
    // ShowAt needs neither the factory nor a launch: it places the boom exactly at the given point
    // and enters the area.
    shown->ShowAt(m_area, 250, 260);
    EXPECT_EQ(shown->m_pos.x, 250);
    EXPECT_EQ(shown->m_pos.y, 260);
    EXPECT_EQ(shown->m_pArea, m_area);
}

// ---- drawn and read back ----

class InPlaceDrawing : public VisualViewTest {
protected:
    // Width, height and centre. In each of these frames the centre lies on the bottom row (height
    // minus 1), so a frame drawn at y covers the rows from y - height + 1 to y.
    static constexpr SFrame kBurst{6, 5, 2, 4};
    static constexpr SFrame kColumn[] = {{4, 6, 2, 5}, {4, 8, 2, 7}, {4, 5, 2, 4}};
    void InstallCells() override {
        Put("override/TBURST.bam", Cells({kBurst}));
        Put("override/TCOLUMN.bam", Cells({kColumn[0], kColumn[1], kColumn[2]}));
    }
    // The pixels where the frame of the cycle stands with its centre at the point, and black
    // everywhere else within the rows from top to bottom: the count of those that differ.
    static int Differences(const std::vector<uint32_t>& frame, const std::vector<std::pair<int, CPosition>>& shown,
                           const std::vector<SFrame>& frames) {
        int bad = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                // Zero can stand for nothing shown, because each colour made from an index has
                // green 40 and blue 90. Where two shown frames overlap, the later one in the list
                // wins.
                uint32_t want = 0;
                for (const auto& [cycle, at] : shown) {
                    const SFrame& f = frames[size_t(cycle)];
                    // Screen position back to frame pixel: for the burst at (30, 31) with centre
                    // (2, 4), the screen pixel (28, 27) gives fx = 28 - 30 + 2 = 0 and fy = 27 -
                    // 31 + 4 = 0, its top left corner.
                    const int fx = x - at.x + f.cx, fy = y - at.y + f.cy;
                    if (fx >= 0 && fy >= 0 && fx < f.w && fy < f.h) want = Colour(Index(cycle, fx, fy));
                }
                const uint32_t got = At(frame, x, y);
                // For black the top byte is masked off, so only the three colour channels count.
                const bool same = want == 0 ? (got & 0xFFFFFF) == 0 : Shows(got, want);
                // Every wrong pixel is counted, but only the first four are printed, so that a
                // shifted frame does not flood the log.
                if (!same && bad++ < 4) ADD_FAILURE() << x << "," << y << ": " << std::hex << got << " != " << want;
            }
        return bad;
    }
};

TEST_F(InPlaceDrawing, TargetVisualStandsOnePixelBelowItsTargetCreatureRaisedByItsHeight) {
    CGameSprite creature;
    int32_t creatureId = -1;
    // The table is given the address of a local object, so the entry has to be removed again
    // before the test returns.
    ASSERT_EQ(GetObjectIdTable().Add(creatureId, &creature), CObjectIdTable::kDone);
    creature.m_pArea = m_pArea.get();
    creature.m_pos = CPosition{30, 40};
    auto* visual = new CMissileTargetVisual(CResourceName("TBURST"), CResourceName(), CResourceName(), 8, 0);
    visual->AddEffect(EffectsTest::Make(EffectsTest::Record(12)));
    visual->Launch(m_pArea.get(), -1, creatureId, 0, 0, 10, 0);
    EXPECT_TRUE(visual->m_lEffects.IsEmpty()) << "delivered before its first tick";
    ASSERT_EQ(visual->m_pos.y, 41);
    visual->Render(m_pArea.get(), &m_display);
    // The flag 8 from the constructor is joined by 0x80 once the visual has been launched and
    // drawn.
    EXPECT_EQ(visual->m_nBlendFlags, 0x88u);
    // The visual stands at y = 41 and is raised by its height of 10, so the frame's centre is
    // drawn at 31 and the burst fills the rows 27 to 31.
    EXPECT_EQ(Differences(ReadFrame(), {{0, CPosition{30, 31}}}, {kBurst}), 0);

    // Over a cell never explored it shows nothing.
    Unexplore(30, 41);
    visual->Render(m_pArea.get(), &m_display);
    EXPECT_EQ(Differences(ReadFrame(), {}, {kBurst}), 0);
    creature.m_pArea = nullptr;
    GetObjectIdTable().Remove(creatureId);
}

TEST_F(InPlaceDrawing, ColumnStandsSequenceOnSequenceUpToTheFirstCellNeverExplored) {
    CGameEntity& target = Mark(20, 26);
    // 255 is the colour number that gives the image no palette of its own, so the pixels can be
    // compared with the animation's colours.
    auto* column = new CMissileFlameStrike(CResourceName("TCOLUMN"), CResourceName(), 255, 0, 30);
    column->Launch(m_pArea.get(), -1, target.m_id, 0, 0, 0, 0);
    ASSERT_EQ(column->m_pos.y, 39);
    // A single call draws all three sequences, and no update is needed before it. Each one starts
    // where the one below ends: 39 - 6 = 33, then 33 - 8 = 25.
    column->Render(m_pArea.get(), &m_display);
    const std::vector<SFrame> frames(std::begin(kColumn), std::end(kColumn));
    // The ground line 13 below the target, each frame's centre on the top of the one below.
    EXPECT_EQ(Differences(ReadFrame(), {{0, CPosition{20, 39}}, {1, CPosition{20, 33}}, {2, CPosition{20, 25}}}, frames), 0);
    EXPECT_EQ(column->m_image.GetSequence(), 0) << "the sequence is put back";

    // The third frame's ground line (25) lies in the sight row above 32, never explored: the
    // column ends below it.
    Unexplore(20, 10);
    column->Render(m_pArea.get(), &m_display);
    EXPECT_EQ(Differences(ReadFrame(), {{0, CPosition{20, 39}}, {1, CPosition{20, 33}}}, frames), 0);
}

}  // namespace
}  // namespace test
