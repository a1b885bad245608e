// The viewport's tile pass and world drawing primitives on the offscreen driver, read back: ground,
// an overlay's water showing through, a door's alternate tile, black cells, the tile range and the
// texture cache, a cell composition cut by a wall polygon, a concave polygon and a bolt.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/app/engine_mode.h"
#include "core/types/random.h"
#include "media/gl_fixture.h"
#include "media/image/cell_image.h"
#include "media/video/display_mode.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/objects/resource_types.h"
#include "world/view/tile_set.h"
#include "world/view/tile_texture_cache.h"
#include "world/view/velmora.h"
#include "writers/image_writers.h"
#include "writers/tile_map_writer.h"

namespace {

using test::R;
using test::Rgba;

struct SColour {
    uint8_t r, g, b;
};

// The tiles of the set: ground, door (open frame and closed alternate), three water frames.
enum : uint16_t { kRed, kGreen, kBlue, kDoorClosed, kWater0, kWater1, kWater2, kDoorOpen, kTiles };
constexpr std::array<SColour, kTiles> kColours{{{200, 30, 30},
                                                {30, 200, 30},
                                                {30, 30, 200},
                                                {220, 220, 40},
                                                {20, 180, 180},
                                                {40, 140, 220},
                                                {90, 90, 250},
                                                {200, 40, 200}}};

// A tile of one colour: palette entry 1 (blue, green, red order), every pixel 1.
std::vector<uint8_t> SolidTile(SColour c) {
    std::vector<uint8_t> palette(1024, 0);
    palette[4] = c.b, palette[5] = c.g, palette[6] = c.r;
    return MakePaletteTile(palette, std::vector<uint8_t>(64 * 64, 1));
}

std::vector<uint8_t> TileSetOf(const std::vector<SColour>& colours) {
    std::vector<uint8_t> tiles;
    for (const SColour& c : colours) {
        const std::vector<uint8_t> tile = SolidTile(c);
        tiles.insert(tiles.end(), tile.begin(), tile.end());
    }
    return WriteTileSet(tiles, uint32_t(colours.size()), 5120);
}

STileMapEntry Entry(uint16_t first, uint16_t count, uint8_t mask = 0, int16_t alternate = -1, uint16_t state = 0) {
    STileMapEntry e;
    e.m_nFirstLookup = first;
    e.m_nLookupCount = count;
    e.m_nAlternate = alternate;
    e.m_nOverlayMask = mask;
    e.m_nAnimationSpeed = 0;
    e.m_nState = state;
    return e;
}

// 2 x 2 cells: red ground; a door (open frame, closed alternate) in the given state; a cell with
// no base tile through which overlay 1's water shows; a cell with neither, drawn black.
STileMapSource FourCells(uint16_t doorState) {
    STileMapSource s;
    STileMapOverlaySource base;
    base.m_nWidth = base.m_nHeight = 2;
    base.m_tileSet = "TTILES";
    base.m_lookup = {kRed, kDoorOpen};
    base.m_entries = {Entry(0, 1), Entry(1, 1, 0, kDoorClosed, doorState), Entry(0, 0, 0x03), Entry(0, 0, 0x01)};
    STileMapOverlaySource water;
    water.m_nWidth = water.m_nHeight = 1;
    water.m_tileSet = "TTILES";
    // The animation starts at lookup 1, so a frame taken from the lookup's start shows red.
    water.m_lookup = {kRed, kWater0, kWater1, kWater2};
    water.m_entries = {Entry(1, 3)};
    s.m_overlays = {base, water};
    return s;
}

class TileDrawing : public test::GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        m_nOldMode = g_nEngineMode;
        g_nEngineMode = 3;
        Put("override/TTILES.tis", TileSetOf(std::vector<SColour>(kColours.begin(), kColours.end())));
        std::vector<SColour> many;
        for (int i = 0; i < 129; ++i) many.push_back(SColour{uint8_t(i), uint8_t(255 - i), uint8_t(60 + i / 2)});
        Put("override/TMANY.tis", TileSetOf(many));
        Put("override/TBLOB.bam", Blob());
        ASSERT_TRUE(Start());
        MatchPixelLayout();
        ASSERT_TRUE(m_cache.Create());
    }
    void TearDown() override {
        m_view.reset();
        m_cache.Destroy();
        m_maps.clear();
        g_nEngineMode = m_nOldMode;
        GLTest::TearDown();
    }
    void Put(const std::string& relative, const std::vector<uint8_t>& bytes) {
        ASSERT_TRUE(test::WriteFile(m_install / relative, std::string(bytes.begin(), bytes.end())));
    }
    // A 40 x 30 sprite of one colour, its hot spot at its middle bottom.
    static std::vector<uint8_t> Blob() {
        CCellAnimationSource s;
        s.m_palette.assign(1024, 0);
        s.m_palette[1] = 255;  // entry 0, the key
        s.m_palette[4 + 2] = 250, s.m_palette[4 + 1] = 120, s.m_palette[4 + 0] = 10;
        CCellFrameSource f;
        f.m_nWidth = 40, f.m_nHeight = 30, f.m_nCenterX = 20, f.m_nCenterY = 30;
        f.m_pixels.assign(40 * 30, 1);
        s.m_frames.push_back(f);
        s.m_cycles.push_back({0});
        return WriteCellAnimation(s);
    }
    CResourceTileMap* Map(const STileMapSource& source) {
        const std::vector<uint8_t> bytes = WriteTileMap(source);
        auto map = std::make_unique<CResourceTileMap>();
        void* copy = std::malloc(bytes.size());
        std::memcpy(copy, bytes.data(), bytes.size());
        dimmSetResourceData(map.get(), copy, int(bytes.size()), false, false);
        m_maps.push_back(std::move(map));
        return m_maps.back().get();
    }
    // A fresh view over the tile map, its 64 x 64 view rectangle at the window's corner.
    CVelmora& View(const STileMapSource& source) {
        m_view = std::make_unique<CVelmora>();
        EXPECT_TRUE(m_view->LoadTileSet(Map(source), 0, 1));
        EXPECT_TRUE(m_view->SetTileTextureCache(&m_cache));
        EXPECT_TRUE(m_view->SetInitialScreenRect(CRectangle{0, 0, kWidth, kHeight}));
        return *m_view;
    }
    std::vector<uint32_t> Frame(CVelmora& view) {
        EXPECT_EQ(view.Render(&m_display), 1);
        return ReadFrame();
    }
    static uint32_t Colour(SColour c) { return Rgba(c.r, c.g, c.b); }
    int UsedSlots() const {
        int used = 0;
        for (const CTileTextureCache::SSlot& slot : m_cache.m_slots) used += slot.m_nTile != -1;
        return used;
    }

    CDisplayMode m_display;
    CTileTextureCache m_cache;
    std::vector<std::unique_ptr<CResourceTileMap>> m_maps;
    std::unique_ptr<CVelmora> m_view;
    int m_nOldMode = 0;
};

TEST_F(TileDrawing, GroundWaterDoorAndBlackCellsReadBackAsTheTileSetHoldsThem) {
    struct Case {
        uint16_t doorState;
        uint16_t doorTile;
    };
    // State 2 shows the alternate (closed) tile, state 1 the cell's own animation.
    for (const Case& c : {Case{2, kDoorClosed}, Case{1, kDoorOpen}}) {
        CVelmora& view = View(FourCells(c.doorState));
        // At (32, 32) the window's quarters show the four cells.
        view.m_ptViewPosition = CPosition{32, 32};
        const std::vector<uint32_t> frame = Frame(view);
        EXPECT_EQ(At(frame, 16, 16), Colour(kColours[kRed])) << c.doorState;
        EXPECT_EQ(At(frame, 48, 16), Colour(kColours[c.doorTile])) << c.doorState;
        // The world timer stands at 0: the water's first frame, lookup[first + 0].
        EXPECT_EQ(At(frame, 16, 48), Colour(kColours[kWater0])) << c.doorState;
        EXPECT_EQ(At(frame, 48, 48), Rgba(0, 0, 0)) << c.doorState;
        // Cell edges land where the view position puts them.
        EXPECT_EQ(At(frame, 31, 31), Colour(kColours[kRed]));
        EXPECT_EQ(At(frame, 32, 31), Colour(kColours[c.doorTile]));
    }
}

TEST_F(TileDrawing, TheVisibleRangeFollowsTheViewPosition) {
    CVelmora& view = View(FourCells(1));
    // View -10: column -1 is the origin, 10 pixels of it show, the first tile 54 pixels left.
    view.m_ptViewPosition = CPosition{-10, 0};
    std::vector<uint32_t> frame = Frame(view);
    EXPECT_EQ(view.m_ptOriginTile.x, -1);
    EXPECT_EQ(view.m_ptFirstTileOffset.x, 10);
    EXPECT_EQ(view.m_ptDrawnOrigin.x, -10);
    // Column -1 lies outside the map and draws nothing; column 0 begins at -54 + 64.
    EXPECT_EQ(At(frame, 5, 20), Rgba(0, 0, 0));
    EXPECT_EQ(At(frame, 10, 20), Colour(kColours[kRed]));
    EXPECT_EQ(At(frame, 63, 20), Colour(kColours[kRed]));

    // 640 wide at 0: the first-tile offset is a whole tile and (640 - 64) / 64 + 2 columns show.
    STileMapSource wide = FourCells(1);
    wide.m_overlays[0].m_nWidth = 20;
    wide.m_overlays[0].m_nHeight = 2;
    wide.m_overlays[0].m_entries.assign(40, Entry(0, 1));
    CVelmora& big = View(wide);
    big.m_rView = CRectangle{0, 0, 640, 64};
    Frame(big);
    EXPECT_EQ(big.m_ptFirstTileOffset.x, 64);
    EXPECT_EQ(big.m_nVisibleColumns, 11);
    EXPECT_EQ(big.m_rVisibleTiles.right, 10);

    // The same range again takes and gives back nothing.
    std::vector<CTileTextureCache::SSlot> before = m_cache.m_slots;
    big.SetVisibleTileRange(0, 0, 10, 1);
    big.SetVisibleTileRange(0, 0, 10, 1);
    for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(m_cache.m_slots[i].m_nRefCount, before[i].m_nRefCount) << i;
    // Every cell holds one reference of the one tile; all of it given back leaves the cache empty.
    EXPECT_EQ(UsedSlots(), 1);
    EXPECT_EQ(m_cache.m_slots[0].m_nRefCount, 22);
    EXPECT_TRUE(big.ReleaseVisibleTiles());
    EXPECT_EQ(UsedSlots(), 0);
    EXPECT_FALSE(big.ReleaseVisibleTiles());
}

TEST_F(TileDrawing, TheTileBeyondTheCachesSlotsIsDrawnThroughTheTemporaryTexture) {
    STileMapSource s;
    STileMapOverlaySource base;
    base.m_nWidth = 129, base.m_nHeight = 1;
    base.m_tileSet = "TMANY";
    for (uint16_t i = 0; i < 129; ++i) {
        base.m_lookup.push_back(i);
        base.m_entries.push_back(Entry(i, 1));
    }
    s.m_overlays = {base};
    CVelmora& view = View(s);
    // A view 129 tiles wide whose last tile lands in the window.
    view.m_rView = CRectangle{-128 * 64, 0, kWidth, kHeight};
    const std::vector<uint32_t> frame = Frame(view);
    ASSERT_EQ(m_cache.m_slots.size(), 128u);
    EXPECT_EQ(UsedSlots(), 128);
    const CTileSet& set = *view.m_apTileSets[0];
    EXPECT_EQ(set.m_entries[127].m_nSlot, 127);
    EXPECT_EQ(set.m_entries[128].m_nSlot, -1);
    EXPECT_EQ(At(frame, 32, 32), Rgba(128, 127, 124));
    // A second frame draws it the same way.
    EXPECT_EQ(At(Frame(view), 32, 32), Rgba(128, 127, 124));
}

TEST_F(TileDrawing, CraftedLookupsDrawNothingInsteadOfReadingPastTheirTable) {
    STileMapSource s = FourCells(1);
    // A zero-frame animation, a frame past the lookup table and a tile past the tile set.
    s.m_overlays[0].m_lookup = {kRed, 500};
    s.m_overlays[0].m_entries = {Entry(0, 0), Entry(40000, 2), Entry(1, 1), Entry(0, 1, 0, 900, 2)};
    CVelmora& view = View(s);
    view.m_ptViewPosition = CPosition{32, 32};
    const std::vector<uint32_t> frame = Frame(view);
    for (int y : {16, 48})
        for (int x : {16, 48}) EXPECT_EQ(At(frame, x, y), Rgba(0, 0, 0)) << x << "," << y;
    EXPECT_EQ(UsedSlots(), 0);
}

// ---- world drawing ----

class WorldDrawing : public TileDrawing {
protected:
    void SetUp() override {
        TileDrawing::SetUp();
        m_blob = std::make_unique<CCellImage>(CResourceName("TBLOB"));
        m_blob->GetAnimation();
        m_blob->SetSequence(0);
        m_blob->SetFrame(0);
    }
    void TearDown() override {
        m_blob.reset();
        TileDrawing::TearDown();
    }
    // Walls over a 2 x 2 tile area, drawn through an empty tile set: only what is drawn shows.
    CVelmora& Walls(std::vector<SWallPolygonSource> walls, uint16_t width = 2, CPosition at = {}) {
        STileMapSource s;
        STileMapOverlaySource base;
        base.m_nWidth = width, base.m_nHeight = 2;
        base.m_tileSet = "TNONE";
        base.m_entries.assign(size_t(width) * 2, Entry(0, 0));
        s.m_overlays = {base};
        s.m_walls = std::move(walls);
        CVelmora& view = View(s);
        view.m_ptViewPosition = at;
        Frame(view);
        return view;
    }
    // The blob composed with its foot at the world point, walls cut, and put on screen.
    std::vector<uint32_t> Compose(CVelmora& view, CPosition foot, uint32_t flags = 0, int32_t mode = 0) {
        const CRectangle frame{0, 0, 40, 30};
        const CPosition hot{20, 30};
        const CRectangle world{foot.x - 20, foot.y - 30, foot.x + 20, foot.y};
        EXPECT_TRUE(view.BeginCellDraw(frame, flags | 0x80, foot, hot));
        EXPECT_TRUE(view.SetDrawClip(frame, flags | 0x80));
        view.DrawCell(*m_blob, 20, 30, flags, 0);
        m_cut = view.DrawCellClipped(foot.x, foot.y, 0, CPosition{-20, -30}, world, mode, flags);
        view.EndCellDraw(flags, nullptr, CPosition{});
        view.DrawImage(foot.x - 20, foot.y - 30, 40, 30, flags);
        return ReadFrame();
    }
    static SWallPolygonSource Box(int left, int top, int right, int bottom, uint8_t flags = 0) {
        SWallPolygonSource p;
        p.m_nFlags = flags;
        p.m_points = {{uint16_t(left), uint16_t(top)},
                      {uint16_t(right), uint16_t(top)},
                      {uint16_t(right), uint16_t(bottom)},
                      {uint16_t(left), uint16_t(bottom)}};
        return p;
    }
    static constexpr uint32_t kBlob = test::Rgba(250, 120, 10);

    std::unique_ptr<CCellImage> m_blob;
    bool m_cut = false;
};

TEST_F(WorldDrawing, AWallPolygonCutsTheComposedCellBehindIt) {
    // A wall over the right half of the sprite's box.
    CVelmora& view = Walls({Box(32, 0, 63, 63)});
    const std::vector<uint32_t> frame = Compose(view, CPosition{32, 40});
    EXPECT_TRUE(m_cut);
    EXPECT_EQ(At(frame, 20, 25), kBlob);
    EXPECT_EQ(At(frame, 44, 25), Rgba(0, 0, 0));

    // Without walls (or with the pass switched off) the whole sprite shows.
    view.m_bWallOcclusion = 0;
    const std::vector<uint32_t> whole = Compose(view, CPosition{32, 40});
    EXPECT_FALSE(m_cut);
    EXPECT_EQ(At(whole, 44, 25), kBlob);
}

TEST_F(WorldDrawing, LineWallsDisabledPolygonsAndPolygonsListedInTwoBlocks) {
    // A line wall at y 300 (flag 0x01), its outline after the first two vertices (0x04).
    SWallPolygonSource line;
    line.m_nFlags = 0x01 | 0x04;
    line.m_points = {{0, 300}, {120, 300}, {0, 270}, {120, 270}, {120, 300}, {0, 300}};
    struct Case {
        int footY;
        uint32_t flags;
        bool cut;
    };
    CVelmora& view = Walls({line}, 2);
    view.m_nAreaHeight = 640;
    for (const Case& c : {Case{299, 0, true}, Case{300, 0, false}, Case{299, 0x400, false}}) {
        const CRectangle world{40, c.footY - 30, 80, c.footY};
        ASSERT_TRUE(view.BeginCellDraw(CRectangle{0, 0, 40, 30}, 0x80, CPosition{60, c.footY}, CPosition{20, 30}));
        ASSERT_TRUE(view.SetDrawClip(CRectangle{0, 0, 40, 30}, 0x80));
        EXPECT_EQ(view.DrawCellClipped(60, c.footY, 0, CPosition{-20, -30}, world, 0, c.flags), c.cut)
            << c.footY << " " << c.flags;
        view.EndCellDraw(0, nullptr, CPosition{});
    }

    // A disabled polygon (0x02) never hides anything.
    CVelmora& off = Walls({Box(0, 0, 127, 127, 0x02)});
    Compose(off, CPosition{32, 40});
    EXPECT_FALSE(m_cut);

    // A polygon across the 640 line is listed in both blocks; it is cut once. Made see-through
    // (mode 2, alpha halved per fill), a second cut would darken it again: it must look as the
    // same sprite behind a polygon listed in one block.
    CVelmora& one = Walls({Box(0, 0, 100, 63)});
    const uint32_t once = At(Compose(one, CPosition{32, 40}, 0, 1), 32, 25);
    EXPECT_TRUE(m_cut);
    CVelmora& two = Walls({Box(600, 0, 700, 63)}, 12, CPosition{608, 0});
    EXPECT_EQ(two.m_pTileMap->GetWallBlockColumns(), 2);
    SWallGroup left, right;
    ASSERT_TRUE(two.m_pTileMap->GetWallGroup(0, left));
    ASSERT_TRUE(two.m_pTileMap->GetWallGroup(1, right));
    EXPECT_EQ(left.m_nCount, 1);
    EXPECT_EQ(right.m_nCount, 1);
    const uint32_t across = At(Compose(two, CPosition{640, 40}, 0, 1), 32, 25);
    EXPECT_TRUE(m_cut);
    EXPECT_NE(once, kBlob);  // see-through, not whole
    EXPECT_NEAR(R(across), R(once), 1);
    EXPECT_NEAR(test::G(across), test::G(once), 1);
}

TEST_F(WorldDrawing, AConcavePolygonIsFilledBlockByBlockAndItsNotchStaysEmpty) {
    CVelmora& view = Walls({});
    // Polygons darken what lies under them: a grey ground shows it.
    const CRectangle all{0, 0, kWidth, kHeight};
    const uint32_t grey = Rgba(128, 128, 128);
    // An L: the right-hand upper quarter is the notch.
    const CPosition l[] = {{4, 4}, {30, 4}, {30, 34}, {60, 34}, {60, 60}, {4, 60}};
    m_display.FillRectOpaque(grey, all);
    EXPECT_TRUE(view.DrawWorldPolygon(l, 6, 0));
    std::vector<uint32_t> frame = ReadFrame();
    EXPECT_EQ(At(frame, 46, 16), grey);  // the notch
    EXPECT_LT(R(At(frame, 16, 16)), 128);  // the upright arm
    EXPECT_LT(R(At(frame, 46, 48)), 128);  // the foot
    EXPECT_EQ(At(frame, 62, 62), grey);
    // A convex one goes to the back end at once, the same darkening.
    const CPosition triangle[] = {{4, 4}, {60, 4}, {4, 60}};
    m_display.FillRectOpaque(grey, all);
    EXPECT_TRUE(view.DrawWorldPolygon(triangle, 3, 0));
    frame = ReadFrame();
    EXPECT_LT(R(At(frame, 16, 16)), 128);
    EXPECT_EQ(At(frame, 50, 50), grey);
    // Fewer than two points draw nothing.
    EXPECT_FALSE(view.DrawWorldPolygon(l, 1, 0));
}

TEST_F(WorldDrawing, ABoltShowsItsOuterMiddleAndCoreColours) {
    CVelmora& view = Walls({});
    EngineSeed(7);
    // Blue core, green middle, red outer band (0x00BBGGRR), told apart by the strongest channel.
    const uint32_t core = 0xFF0000, middle = 0x00FF00, outer = 0x0000FF;
    EXPECT_TRUE(view.DrawWorldPolyline(CRectangle{0, 0, kWidth, kHeight}, 4, 30, 60, 34, core, middle, outer));
    const std::vector<uint32_t> frame = ReadFrame();
    int seen[3] = {0, 0, 0};  // core, middle, outer
    for (uint32_t pixel : frame) {
        const int r = R(pixel), g = test::G(pixel), b = test::B(pixel);
        if (b > 60 && b > r && b > g) ++seen[0];
        if (g > 60 && g > r && g > b) ++seen[1];
        if (r > 60 && r > g && r > b) ++seen[2];
    }
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[1], 0);
    EXPECT_GT(seen[2], 0);
    // The outer band is the widest and the core the narrowest.
    EXPECT_GT(seen[2], seen[0]);
    // A bolt shorter than four pixels each way has no room to jag: nothing.
    EXPECT_FALSE(view.DrawWorldPolyline(CRectangle{0, 0, kWidth, kHeight}, 4, 30, 6, 32, core, middle, outer));
}

TEST(ColourStates, GreyAndSepiaTintsAndTheGroundGlowsThreshold) {
    // Sepia of white: L = 765 / 4 = 191, so (212, 191, 159); grey (191, 191, 191).
    EXPECT_EQ(CVelmora::ColourStateTint(0xFFFFFF, false, true), 212u | 191u << 8 | 159u << 16);
    EXPECT_EQ(CVelmora::ColourStateTint(0xFFFFFF, true, false), 191u | 191u << 8 | 191u << 16);
    // Dark tints keep blue at 0 and red above L.
    EXPECT_EQ(CVelmora::ColourStateTint(0x000010, false, true), 25u | 4u << 8);
    EXPECT_EQ(CVelmora::ColourStateTint(0x123456, false, false), 0x123456u);
    struct Case {
        uint32_t glow, colour, light, counted;
    };
    for (const Case& c : {
             Case{0x000000, 0x000000, 0xFFFFFF, 0},         // no glow at all
             Case{0x202020, 0xFFFFFF, 0xFFFFFF, 0},         // every channel ends at 32
             Case{0x404040, 0xFFFFFF, 0xFFFFFF, 0},         // 64 is not above 64
             Case{0x000041, 0xFFFFFF, 0xFFFFFF, 0x41},      // only red counts
             Case{0x000010, 0x000000, 0xFFFFFF, 0x7F7F8F},  // a black colour adds 127 to each
             // The light darkens the colour first: red 0xFF x 0x80 >> 8 = 0x7F, so 1 + 64 = 65.
             Case{0x000001, 0x0000FF, 0x000080, 0x7F7F41},
         })
        EXPECT_EQ(CVelmora::GroundGlowColour(c.glow, c.colour, c.light), c.counted) << std::hex << c.glow;
}

}  // namespace
