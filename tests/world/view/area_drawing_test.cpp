// The area's frame drawn through CGameArea::Render on the offscreen driver and read back: the layer
// order around the tiles, the fog of war and its quarter gradient, the edge bands, the terrain
// outline of the area map, the colour fade and the white flash.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/app/engine_mode.h"
#include "game/object_id_table.h"
#include "media/gl_fixture.h"
#include "media/video/display_mode.h"
#include "media/video/render.h"
#include "media/video/render_backend.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/objects/resource_types.h"
#include "world/area_file/area_file.h"
#include "world/view/fog_drawing.h"
#include "world/area/game_area.h"
#include "world/objects/game_entity.h"
#include "world/objects/tile_group_switch.h"
#include "world/view/tile_texture_cache.h"
#include "writers/image_writers.h"
#include "writers/sample_area.h"
#include "writers/tile_map_writer.h"

namespace {

using test::B;
using test::G;
using test::R;
using test::Rgba;

constexpr uint8_t kGroundR = 30, kGroundG = 200, kGroundB = 30;

std::vector<uint8_t> GroundTileSet() {
    std::vector<uint8_t> palette(1024, 0);
    palette[4] = kGroundB, palette[5] = kGroundG, palette[6] = kGroundR;
    return WriteTileSet(MakePaletteTile(palette, std::vector<uint8_t>(64 * 64, 1)), 1, 5120);
}

// One 64 x 64 tile of ground: the whole window.
STileMapSource OneTile() {
    STileMapSource s;
    STileMapOverlaySource base;
    base.m_nWidth = base.m_nHeight = 1;
    base.m_tileSet = "TGROUND";
    base.m_lookup = {0};
    STileMapEntry e;
    e.m_nFirstLookup = 0;
    e.m_nLookupCount = 1;
    e.m_nAlternate = -1;
    base.m_entries = {e};
    s.m_overlays = {base};
    return s;
}

// A filled rectangle of one colour, drawn as its object's image.
struct Painter : CGameEntity {
    Painter(uint8_t kind, CRectangle rect, uint32_t colour) : CGameEntity(kind), m_rect(rect), m_colour(colour) {}
    void Render(CGameArea*, CDisplayMode* surface) override {
        if (surface != nullptr) surface->FillRectOpaque(m_colour, m_rect);
    }
    CRectangle m_rect;
    uint32_t m_colour;
};

class AreaDrawing : public test::GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        m_nOldMode = g_nEngineMode;
        g_nEngineMode = 3;
        Put("override/TGROUND.tis", GroundTileSet());
        // The search map: 8 x 8 cells, the left half class 1, the right half class 0.
        CBitmapSource terrain;
        terrain.m_nBits = 8;
        terrain.m_nWidth = terrain.m_nHeight = 8;
        terrain.m_palette.assign(256 * 4, 0);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) terrain.m_pixels.push_back(uint8_t(x < 4 ? 1 << 4 : 0));
        Put("override/THALFSR.bmp", WriteBitmap(terrain));
        InstallFiles();
        ASSERT_TRUE(Start());
        MatchPixelLayout();
        ASSERT_TRUE(m_cache.Create());

        const std::vector<uint8_t> bytes = WriteTileMap(OneTile());
        m_map = std::make_unique<CResourceTileMap>();
        void* copy = std::malloc(bytes.size());
        std::memcpy(copy, bytes.data(), bytes.size());
        dimmSetResourceData(m_map.get(), copy, int(bytes.size()), false, false);

        m_area = std::make_unique<CGameArea>();
        CVelmora& view = m_area->m_cViewport;
        ASSERT_TRUE(view.LoadTileSet(m_map.get(), 0x0400, 1));
        ASSERT_TRUE(view.SetTileTextureCache(&m_cache));
        ASSERT_TRUE(view.SetInitialScreenRect(CRectangle{0, 0, kWidth, kHeight}));
        m_area->m_cSightMap.Initialize(m_area.get());
        Sight(CSightMap::kExplored | 1);
        m_area->m_bLoaded = 1;
    }
    void TearDown() override {
        m_area.reset();
        for (int32_t id : m_ids) {
            CGameEntity* object = FindObjectById(id);
            GetObjectIdTable().Remove(id);
            delete object;
        }
        m_cache.Destroy();
        m_map.reset();
        g_nEngineMode = m_nOldMode;
        GLTest::TearDown();
    }
    virtual void InstallFiles() {}
    void Put(const std::string& relative, const std::vector<uint8_t>& bytes) {
        ASSERT_TRUE(test::WriteFile(m_install / relative, std::string(bytes.begin(), bytes.end())));
    }
    void Sight(uint16_t value) {
        CSightMap& sight = m_area->m_cSightMap;
        for (size_t i = 0; i < sight.GetCellCount(); ++i) sight.m_pCells[i] = value;
    }
    void Place(CGameEntity* object, int layer) {
        int32_t id = -1;
        ASSERT_EQ(GetObjectIdTable().Add(id, object), CObjectIdTable::kDone);
        m_ids.push_back(id);
        m_area->m_lLayer[layer].AddTail(LayerEntry(id));
    }
    std::vector<uint32_t> Draw() {
        m_area->Render(&m_display);
        return ReadFrame();
    }
    static constexpr uint32_t kGround = Rgba(kGroundR, kGroundG, kGroundB);

    CDisplayMode m_display;
    CTileTextureCache m_cache;
    std::unique_ptr<CResourceTileMap> m_map;
    std::unique_ptr<CGameArea> m_area;
    std::vector<int32_t> m_ids;
    int m_nOldMode = 0;
};

TEST_F(AreaDrawing, LayerThreeLiesUnderTheTilesAndLayerTwoOverTheMainLayer) {
    Place(new Painter(ObjectKind::kPlain, CRectangle{0, 0, 64, 64}, 0x0000FF), 3);
    Place(new Painter(ObjectKind::kPlain, CRectangle{0, 0, 40, 40}, 0x00FFFF), 0);
    Place(new Painter(ObjectKind::kPlain, CRectangle{20, 20, 64, 64}, 0xFF0000), 2);
    const std::vector<uint32_t> frame = Draw();
    EXPECT_EQ(At(frame, 50, 10), kGround);  // the tiles cover layer 3
    EXPECT_EQ(At(frame, 10, 10), Rgba(255, 255, 0));
    EXPECT_EQ(At(frame, 30, 30), Rgba(0, 0, 255));
    EXPECT_EQ(At(frame, 10, 50), kGround);
}

TEST_F(AreaDrawing, FogCoversUnexploredAndHalvesUnseenGround) {
    struct Case {
        uint16_t cells;
        bool enabled;
        int green;  // at the tile's middle, within 2
    };
    // Opaque fog is 0x030103; half fog blends it at alpha 0x80.
    const Case cases[] = {{0, true, 1},
                          {CSightMap::kExplored, true, (1 * 128 + kGroundG * 127) / 255},
                          {CSightMap::kExplored | 4, true, kGroundG},
                          {0, false, kGroundG}};
    for (const Case& c : cases) {
        Sight(c.cells);
        m_area->m_cViewport.SetFogOfWarEnabled(c.enabled);
        const std::vector<uint32_t> frame = Draw();
        for (int at : {8, 40})
            EXPECT_NEAR(G(At(frame, at, at)), c.green, 2) << std::hex << c.cells << " " << c.enabled << " " << at;
    }
    EXPECT_EQ(g_rgbFogOpaque, 0xFF030103u);
    EXPECT_EQ(g_rgbFogHalf, 0x80030103u);
    EXPECT_EQ(g_rgbFogClear, 0x00030103u);

    // A quiet frame (a harness run's frame that no screenshot waits for) builds no fog quads; the
    // drawn frame after it is fogged as before.
    Sight(0);
    m_area->m_cViewport.SetFogOfWarEnabled(true);
    for (bool quiet : {false, true}) {
        RenderSetQuiet(quiet);
        const int before = RenderActiveBackend().VertexCount();
        m_area->m_cViewport.DrawFogOfWar(&m_display, m_area->m_cSightMap);
        const int built = RenderActiveBackend().VertexCount() - before;
        RenderSetQuiet(false);
        if (quiet) EXPECT_EQ(built, 0);
        else EXPECT_GT(built, 0);
        RenderClear();
    }
    EXPECT_NEAR(G(At(Draw(), 8, 8)), 1, 2);
}

TEST_F(AreaDrawing, AQuarterWithOneFoggedCornerFadesTowardItsCentre) {
    // Only the first visibility cell is unexplored: the top-left quarter's corner 0.
    Sight(CSightMap::kExplored | 1);
    m_area->m_cSightMap.m_pCells[0] = 0;
    const std::vector<uint32_t> frame = Draw();
    int last = -1;
    for (int d : {1, 5, 10, 15}) {
        const int green = G(At(frame, d, d));
        EXPECT_GT(green, last) << d;
        last = green;
    }
    EXPECT_LT(G(At(frame, 1, 1)), 30);
    EXPECT_NEAR(G(At(frame, 16, 16)), kGroundG, 3);  // the centre is clear
    EXPECT_EQ(At(frame, 48, 16), kGround);
    // Along the quarter's top edge the fog thins from the corner to the clear top-right corner.
    EXPECT_LT(G(At(frame, 4, 0)), G(At(frame, 28, 0)));

    // Over white: one corner fans around a clear centre; two corners draw straight across, so
    // the centre is half dark.
    struct Quarter {
        uint8_t mask;
        int centre, left, right;  // grey levels within 8
    };
    for (const Quarter& q : {Quarter{0x01, 255, 128, 255}, Quarter{0x03, 128, 0, 255}, Quarter{0x0F, 0, 0, 0}}) {
        FillRect(0, 0, 32, 32, Rgba(255, 255, 255));
        RenderDisable(kRenderTexture2D);
        RenderEnable(kRenderBlend);
        RenderBlendFunc(kBlendSrcAlpha, kBlendOneMinusSrcAlpha);
        DrawFogQuarter(CRectangle{0, 0, 32, 32}, 0xFF000000u, 0x00000000u, q.mask);
        const std::vector<uint32_t> quarter = ReadFrame();
        EXPECT_NEAR(G(At(quarter, 16, 16)), q.centre, 8) << int(q.mask);
        EXPECT_NEAR(G(At(quarter, 0, 16)), q.left, 8) << int(q.mask);
        EXPECT_NEAR(G(At(quarter, 31, 16)), q.right, 8) << int(q.mask);
    }
}

TEST_F(AreaDrawing, EdgeBandsDarkenTheAreasBorderOnlyWhereAsked) {
    struct Case {
        bool blackSpace, bottom;
        bool top, left, right, low;
    };
    const Case cases[] = {{true, false, true, true, true, true},
                          {false, true, false, false, false, true},
                          {false, false, false, false, false, false}};
    for (const Case& c : cases) {
        m_area->Render(&m_display);
        m_area->m_cViewport.DrawBorderBands(&m_display, c.blackSpace, c.bottom);
        const std::vector<uint32_t> frame = ReadFrame();
        const auto dark = [&](int x, int y) { return G(At(frame, x, y)) < 40; };
        EXPECT_EQ(dark(32, 0), c.top) << c.blackSpace << c.bottom;
        EXPECT_EQ(dark(0, 32), c.left) << c.blackSpace << c.bottom;
        EXPECT_EQ(dark(63, 32), c.right) << c.blackSpace << c.bottom;
        EXPECT_EQ(dark(32, 63), c.low) << c.blackSpace << c.bottom;
        // 16 pixels in, the bands have faded out.
        EXPECT_EQ(At(frame, 32, 20), kGround);
        EXPECT_EQ(At(frame, 32, 44), kGround);
        if (c.low) EXPECT_GT(G(At(frame, 32, 56)), G(At(frame, 32, 62)));
    }
}

TEST_F(AreaDrawing, TheTerrainOutlineFillsOutlinedClassesInTheModesColour) {
    struct Case {
        int mode;
        uint32_t colour;  // 0xBBGGRR at alpha 0xA0 over black
    };
    for (const Case& c : {Case{3, 0xEA7D9B}, Case{1, 0x8F8716}}) {
        g_nEngineMode = c.mode;
        m_area->m_cSearchMap.Initialize(m_area.get(), "THALFSR");
        ASSERT_EQ(m_area->m_cSearchMap.m_nGridWidth, 8);
        RenderClear();
        m_area->DrawTerrainOutline(&m_display, CRectangle{0, 0, 64, 64});
        const std::vector<uint32_t> frame = ReadFrame();
        const auto scaled = [](uint32_t channel) { return int(channel * 160 / 255); };
        const uint32_t inside = At(frame, 10, 30);
        EXPECT_NEAR(R(inside), scaled(c.colour & 0xFF), 2) << c.mode;
        EXPECT_NEAR(G(inside), scaled(c.colour >> 8 & 0xFF), 2) << c.mode;
        EXPECT_NEAR(B(inside), scaled(c.colour >> 16 & 0xFF), 2) << c.mode;
        // Class 0 is not outlined: the boundary runs half-way between cells 3 and 4 (x 28).
        EXPECT_EQ(At(frame, 40, 30) & 0xFFFFFF, 0u) << c.mode;
        EXPECT_EQ(At(frame, 26, 30), inside) << c.mode;
    }
    // Without a search map there is nothing to outline.
    m_area->m_cSearchMap.ReleaseFlags();
    m_area->m_cSearchMap.m_nGridWidth = m_area->m_cSearchMap.m_nGridHeight = 0;
    RenderClear();
    m_area->DrawTerrainOutline(&m_display, CRectangle{0, 0, 64, 64});
    EXPECT_EQ(At(ReadFrame(), 10, 30) & 0xFFFFFF, 0u);
}

TEST_F(AreaDrawing, AColourFadeStartsPlainThenLetsTheSceneThrough) {
    m_area->StartColorFade(30, 30, 0x0000FF);
    std::vector<uint32_t> frame = Draw();
    EXPECT_EQ(At(frame, 32, 32), Rgba(255, 0, 0));
    // Value 255 - 28 x 255 / 30 = 17: the red at 238 of 255.
    frame = Draw();
    EXPECT_NEAR(R(At(frame, 32, 32)), (255 * 238 + kGroundR * 17) / 255, 2);
    EXPECT_NEAR(G(At(frame, 32, 32)), kGroundG * 17 / 255, 2);

    // Ticks 10 of 30 fade at once: value 179, the red at 76.
    m_area->StartColorFade(10, 30, 0x0000FF);
    frame = Draw();
    EXPECT_EQ(m_area->m_nFadeTicks, 9);
    EXPECT_NEAR(R(At(frame, 32, 32)), (255 * 76 + kGroundR * 179) / 255, 2);
    EXPECT_NEAR(G(At(frame, 32, 32)), kGroundG * 179 / 255, 2);
    // The last frame (ticks 0, value 255) shows the scene alone.
    m_area->m_nFadeTicks = 1;
    EXPECT_EQ(At(Draw(), 32, 32), kGround);
}

TEST_F(AreaDrawing, TheWhiteFlashFillsTheViewForItsFrames) {
    m_area->m_cViewport.m_nWhiteFlashFrames = 1;
    EXPECT_EQ(At(Draw(), 20, 20), Rgba(255, 255, 255));
    EXPECT_EQ(m_area->m_cViewport.m_nWhiteFlashFrames, 0);
    EXPECT_EQ(At(Draw(), 20, 20), kGround);
    EXPECT_FALSE(m_area->m_cViewport.RenderWeather(nullptr));
}

// The sample installation's own tiles and search map behind the same objects.
class SampleAreaDrawing : public AreaDrawing {
protected:
    void InstallFiles() override {
        const SSampleArea sample = MakeSampleArea();
        Put("override/SAMPLE.tis", sample.m_tileSet);
        Put("override/SAMPLE.wed", sample.m_tileMap);
        Put("override/SAMPLESR.bmp", sample.m_searchMap);
    }
    // The sample's tile map in a new area, seen and explored everywhere.
    void LoadSample() {
        CResource* resource = dimmFindResource(CResourceName("SAMPLE"), 1001, false);
        ASSERT_NE(resource, nullptr);
        ASSERT_TRUE(resource->Demand());
        m_sampleMap = static_cast<CResourceTileMap*>(resource);
        m_area = std::make_unique<CGameArea>();
        CVelmora& view = m_area->m_cViewport;
        ASSERT_TRUE(view.LoadTileSet(m_sampleMap, 0x0400, 1));
        ASSERT_TRUE(view.SetTileTextureCache(&m_cache));
        ASSERT_TRUE(view.SetInitialScreenRect(CRectangle{0, 0, kWidth, kHeight}));
        EXPECT_EQ(view.m_nAreaWidth, SampleArea::kColumns * 64);
        m_area->m_cSearchMap.Initialize(m_area.get(), "SAMPLESR");
        m_area->m_cSightMap.Initialize(m_area.get());
        ASSERT_EQ(m_area->m_cSightMap.m_nWidth, SampleArea::kSightColumns);
        Sight(CSightMap::kExplored | 1);
        m_area->m_bLoaded = 1;
    }
    // The frame with the view's top-left corner at the world point.
    std::vector<uint32_t> DrawAt(int x, int y) {
        m_area->m_cViewport.SetViewPosition(x, y, true);
        return Draw();
    }
    CResourceTileMap* m_sampleMap = nullptr;
};

TEST_F(SampleAreaDrawing, TheSampleAreaDrawsItsObjectsInLayerOrderUnderItsFog) {
    ASSERT_NO_FATAL_FAILURE(LoadSample());
    CVelmora& view = m_area->m_cViewport;
    view.m_ptViewPosition = CPosition{5 * 64 + 16, 5 * 64 + 16};
    const std::vector<uint32_t> ground = Draw();

    Place(new Painter(ObjectKind::kPlain, CRectangle{0, 0, 64, 64}, 0x0000FF), 3);
    Place(new Painter(ObjectKind::kPlain, CRectangle{0, 0, 40, 40}, 0x00FFFF), 0);
    Place(new Painter(ObjectKind::kPlain, CRectangle{20, 20, 64, 64}, 0xFF0000), 2);
    const std::vector<uint32_t> frame = Draw();
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) ASSERT_NE(At(frame, x, y), Rgba(255, 0, 0)) << x << "," << y;
    EXPECT_EQ(At(frame, 10, 10), Rgba(255, 255, 0));
    EXPECT_EQ(At(frame, 30, 30), Rgba(0, 0, 255));
    EXPECT_EQ(At(frame, 50, 10), At(ground, 50, 10));
    EXPECT_EQ(At(frame, 10, 50), At(ground, 10, 50));

    // Unexplored, the fog covers the objects drawn before it as much as the tiles.
    Sight(0);
    const std::vector<uint32_t> fogged = Draw();
    for (CPosition p : {CPosition{10, 10}, CPosition{30, 30}, CPosition{50, 10}})
        EXPECT_EQ(At(fogged, p.x, p.y), Rgba(3, 1, 3)) << p.x << "," << p.y;
}

// The south door's two pictures through its tile group's switch, read back: closed, planks fill the
// doorway and the hall's floor north of it is bare; open, the doorway is a bare threshold and the
// leaf lies on that floor, the changed pixels filling the door's open outline and nothing beyond.
TEST_F(SampleAreaDrawing, TheSouthDoorLooksOpenWhenOpenAndItsLeafIsItsOpenOutline) {
    using namespace SampleArea;
    ASSERT_NO_FATAL_FAILURE(LoadSample());
    CTileGroupSwitch door;
    door.Init(m_sampleMap, CResourceName("DOORS1"), nullptr, CTileGroupSwitch::kStateClosed);
    ASSERT_GE(door.m_nGroupIndex, 0);
    const CPosition doorway{kSouthDoorColumn * 64, kHallBottomRow * 64}, leafCell{doorway.x, doorway.y - 64};
    auto drawn = [&](int16_t state, const CPosition& cell) {
        door.m_nRequestedState = state;
        door.ApplyState(m_area->m_cViewport);
        return DrawAt(cell.x, cell.y);
    };
    const std::vector<uint32_t> closedDoorway = drawn(CTileGroupSwitch::kStateClosed, doorway);
    const std::vector<uint32_t> closedLeaf = drawn(CTileGroupSwitch::kStateClosed, leafCell);
    const std::vector<uint32_t> openDoorway = drawn(CTileGroupSwitch::kStateOpen, doorway);
    const std::vector<uint32_t> openLeaf = drawn(CTileGroupSwitch::kStateOpen, leafCell);
    // Closed, the leaf's cell is the hall's floor as the cell west of it shows it.
    EXPECT_EQ(closedLeaf, DrawAt(leafCell.x - 64, leafCell.y));

    int doorwayChanged = 0;
    CRectangle changed{kWidth, kHeight, -1, -1};
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            if (At(openDoorway, x, y) != At(closedDoorway, x, y)) ++doorwayChanged;
            if (At(openLeaf, x, y) == At(closedLeaf, x, y)) continue;
            changed = CRectangle{std::min(changed.left, x), std::min(changed.top, y), std::max(changed.right, x),
                                 std::max(changed.bottom, y)};
        }
    EXPECT_GT(doorwayChanged, kWidth * kHeight * 9 / 10) << "the open doorway looks like the closed one";
    ASSERT_GE(changed.right, 0) << "no leaf drawn";

    // The open outline the loader gives the door: its vertices' box, right and bottom inclusive.
    const SSampleArea sample = MakeSampleArea();
    CAreaFile area;
    ASSERT_TRUE(ReadAreaFile(sample.m_area, "SAMPLE.ARE", area));
    ASSERT_FALSE(area.m_doors.empty());
    ASSERT_EQ(std::memcmp(area.m_doors[0].m_record.m_bytes.data() + CDoorRecord::kDoorIdOffset, "DOORS1", 6), 0);
    CRectangle outline{1 << 20, 1 << 20, -1, -1};
    for (const CAreaVertex& v : area.m_doors[0].m_runs[0])
        outline = CRectangle{std::min(outline.left, int32_t(v.m_nX)), std::min(outline.top, int32_t(v.m_nY)),
                             std::max(outline.right, int32_t(v.m_nX)), std::max(outline.bottom, int32_t(v.m_nY))};
    EXPECT_EQ(leafCell.x + changed.left, outline.left);
    EXPECT_EQ(leafCell.y + changed.top, outline.top);
    EXPECT_EQ(leafCell.x + changed.right, outline.right);
    EXPECT_EQ(leafCell.y + changed.bottom, outline.bottom);
}

}  // namespace
