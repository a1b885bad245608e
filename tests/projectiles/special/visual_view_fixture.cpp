/*
 * Sets up a small explored area with a view on an offscreen display, and supplies the cells and
 * colours with which drawn spell visuals are compared. SetUp writes the terrain and the test's
 * cells before the catalog starts, then sizes the area and fills its search and sight maps, and
 * only then attaches the display to the view. Tests place targets with Mark and hide ground with
 * Unexplore. TearDown empties the area before the marks, the area and the base fixture go, in that
 * order.
 */
#include "projectiles/special/visual_view_fixture.h"

#include <cstdlib>

#include "game/object_id_table.h"
#include "support/temp_dir.h"
#include "world/objects/game_entity.h"
#include "writers/image_writers.h"

namespace test {
namespace {

constexpr int kColumns = 64, kRows = 128;

}  // namespace

void VisualViewTest::SetUp() {
    GLTest::SetUp();
    m_pArea = std::make_unique<CGameArea>();
    CBitmapSource terrain;
    terrain.m_nBits = 8;
    terrain.m_nWidth = kColumns;
    terrain.m_nHeight = kRows;
    terrain.m_palette.assign(256 * 4, 0);
    // The palette is black throughout, so the terrain is told by the pixel value 16 alone and not
    // by a colour.
    terrain.m_pixels.assign(size_t(kColumns) * kRows, uint8_t(1 << 4));
    Put("override/TVIEWSR.bmp", WriteBitmap(terrain));
    InstallCells();
    ASSERT_TRUE(Start());
    MatchPixelLayout();
    m_pArea->m_cViewport.m_nAreaWidth = kColumns * 16;
    m_pArea->m_cViewport.m_nAreaHeight = kRows * 12;
    m_pArea->m_cSearchMap.Initialize(m_pArea.get(), "TVIEWSR");
    CSightMap& sight = m_pArea->m_cSightMap;
    sight.Initialize(m_pArea.get());
    for (size_t i = 0; i < sight.GetCellCount(); ++i) sight.m_pCells[i] = CSightMap::kExplored | 1;
    CVelmora& view = m_pArea->m_cViewport;
    view.m_pSurface = &m_display;
    view.m_rView = CRectangle{0, 0, kWidth, kHeight};
    view.m_ptDrawnOrigin = CPosition{0, 0};
}

void VisualViewTest::TearDown() {
    if (m_pArea) {
        // The ids are gathered first because removing an object changes the lists being walked.
        // Looking each id up again skips an object that an earlier removal has already taken
        // along.
        std::vector<int32_t> ids;
        for (int layer = 0; layer < CGameArea::kLayers; ++layer)
            for (CPointerList* list : {&m_pArea->m_lPendingAdd[layer], &m_pArea->m_lLayer[layer]})
                for (CPointerList::Position p = list->GetHeadPosition(); p;) ids.push_back(LayerId(list->GetNext(p)));
        for (int32_t id : ids)
            if (CGameEntity* object = FindObjectById(id)) object->RemoveAndDelete();
    }
    // The id table holds plain pointers, so each mark leaves it before being destroyed. The marks
    // also point at the area and therefore go before it.
    for (const auto& mark : m_marks) GetObjectIdTable().Remove(mark->m_id);
    m_marks.clear();
    m_pArea.reset();
    GLTest::TearDown();
}

void VisualViewTest::Put(const std::string& relative, const std::vector<uint8_t>& bytes) {
    ASSERT_TRUE(WriteFile(m_install / relative, std::string(bytes.begin(), bytes.end())));
}

CGameEntity& VisualViewTest::Mark(int x, int y, int height) {
    auto mark = std::make_unique<CGameEntity>(ObjectKind::kPlain);
    int32_t id = -1;
    EXPECT_EQ(GetObjectIdTable().Add(id, mark.get()), CObjectIdTable::kDone);
    mark->m_pArea = m_pArea.get();
    mark->m_pos = CPosition{x, y};
    mark->m_posZ = height;
    // The vector holds pointers, so the reference returned stays valid when later marks make it
    // grow.
    m_marks.push_back(std::move(mark));
    return *m_marks.back();
}

void VisualViewTest::Unexplore(int x, int y) {
    CSightMap& sight = m_pArea->m_cSightMap;
    sight.m_pCells[size_t(sight.GetCellIndex(CPosition{x, y}))] = 0;
}

std::vector<uint8_t> VisualViewTest::Cells(const std::vector<SFrame>& cycles) {
    CCellAnimationSource s;
    s.m_palette.assign(1024, 0);
    // Entries are stored as blue, green, red. Entry 0 stays black and is not used by the frames,
    // whose indexes start at 2.
    for (int i = 1; i < 256; ++i) {
        s.m_palette[size_t(i) * 4] = 90;
        s.m_palette[size_t(i) * 4 + 1] = 40;
        s.m_palette[size_t(i) * 4 + 2] = uint8_t(i);
    }
    for (size_t c = 0; c < cycles.size(); ++c) {
        const SFrame& f = cycles[c];
        CCellFrameSource frame;
        frame.m_nWidth = uint16_t(f.w);
        frame.m_nHeight = uint16_t(f.h);
        frame.m_nCenterX = int16_t(f.cx);
        frame.m_nCenterY = int16_t(f.cy);
        for (int y = 0; y < f.h; ++y)
            for (int x = 0; x < f.w; ++x) frame.m_pixels.push_back(uint8_t(Index(int(c), x, y)));
        // Read before the frame is appended, the size is the index that frame is about to get: 0
        // for the first cycle, 1 for the second.
        s.m_cycles.push_back({uint16_t(s.m_frames.size())});
        s.m_frames.push_back(frame);
    }
    return WriteCellAnimation(s);
}

bool VisualViewTest::Shows(uint32_t pixel, uint32_t colour) {
    // A tint of white scales each channel by 255 / 256.
    const auto near = [](int got, int want) { return std::abs(got - want) <= 1 || std::abs(got - want * 255 / 256) <= 1; };
    return near(R(pixel), R(colour)) && near(G(pixel), G(colour)) && near(B(pixel), B(colour));
}

}  // namespace test
