#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "media/gl_fixture.h"
#include "media/video/display_mode.h"
#include "world/area/game_area.h"

class CGameEntity;

namespace test {

// An area's view on the offscreen driver, for the spell visuals' drawing read back: 64 x 128
// search-map cells of open ground (1024 x 1536 pixels), every sight cell explored and seen, the
// 64 x 64 view showing the world from (0, 0). The test's cells are written by InstallCells before
// the catalog starts. What launches leave in the area goes at the end.
class VisualViewTest : public GLTest {
protected:
    void SetUp() override;
    void TearDown() override;
    virtual void InstallCells() {}

    void Put(const std::string& relative, const std::vector<uint8_t>& bytes);
    // A plain object with an id at the point and height, for a visual to aim at; the area does not
    // list it. Kept until the test ends.
    CGameEntity& Mark(int x, int y, int height = 0);
    // The sight cell under the point, marked never explored.
    void Unexplore(int x, int y);

    // A cell animation: cycle c one frame of w x h pixels with the centre (cx, cy), pixel (x, y)
    // of palette index Index(c, x, y); entry i is red i, green 40, blue 90.
    struct SFrame {
        int w, h, cx, cy;
    };
    static std::vector<uint8_t> Cells(const std::vector<SFrame>& cycles);
    static int Index(int cycle, int x, int y) { return 2 + cycle * 40 + x * 3 + (y % 3); }
    static uint32_t Colour(int index) { return Rgba(index, 40, 90); }
    // Whether the pixel shows the colour within a step of rounding.
    static bool Shows(uint32_t pixel, uint32_t colour);

    CDisplayMode m_display;
    std::unique_ptr<CGameArea> m_pArea;

private:
    std::vector<std::unique_ptr<CGameEntity>> m_marks;
};

}  // namespace test
