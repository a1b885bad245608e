// The action bar's buttons drawn on the offscreen driver and read back: the frame of the action art
// by the active and pressed flags, the bar art for an active button, the tint of a disabled one and
// the outline of a highlighted button in engine mode 3.
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/app/engine_mode.h"
#include "core/types/rectangle.h"
#include "game/action_bar/vel_button_array.h"
#include "media/gl_fixture.h"
#include "media/image/image_base.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/image/cell_animation.h"
#include "support/local_resource.h"
#include "writers/image_writers.h"

namespace test {
namespace {

// Black lets an undrawn pixel be told from the frame colours, whose blue is 40, or 9 once tinted
// by 60/255.
constexpr uint32_t kBarGround = Rgba(0, 0, 0);

// Frame f of the arts is 8 x 8 of palette entry 2 + f; entry i is (3i, 250 - 2i, 40).
uint32_t FrameColour(int frame) { return Rgba(3 * (frame + 2), 250 - 2 * (frame + 2), 40); }

// hollow: the frames' outermost pixels are the key, as a button frame's rim.
void PutCells(const char* name, int frames, int size, bool hollow = false) {
    // The palette is 256 entries of four bytes in the order blue, green, red and a fourth left at
    // zero, so index 1 is the green byte of entry 0. Entry 6, used by frame 4, becomes red 18,
    // green 238, blue 40, as FrameColour(4) gives. Red wraps past 255 from entry 86 on, so an art
    // may have at most 84 frames for FrameColour to hold.
    CCellAnimationSource source;
    source.m_palette.assign(1024, 0);
    source.m_palette[1] = 255;  // entry 0: the key
    for (int i = 2; i < 256; ++i) {
        source.m_palette[size_t(i) * 4] = 40;
        source.m_palette[size_t(i) * 4 + 1] = uint8_t(250 - 2 * i);
        source.m_palette[size_t(i) * 4 + 2] = uint8_t(3 * i);
    }
    std::vector<uint16_t> lookup;
    for (int f = 0; f < frames; ++f) {
        CCellFrameSource frame;
        frame.m_nWidth = frame.m_nHeight = uint16_t(size);
        // Pixels go in as plain palette indices, one byte each, row by row.
        frame.m_bRunLength = false;
        frame.m_pixels.assign(size_t(size * size), uint8_t(2 + f));
        // With hollow false the condition fails at once and the frame stays a solid square.
        for (int y = 0; y < size && hollow; ++y)
            for (int x = 0; x < size; ++x)
                if (x == 0 || y == 0 || x == size - 1 || y == size - 1) frame.m_pixels[size_t(y * size + x)] = 0;
        source.m_frames.push_back(frame);
        lookup.push_back(uint16_t(f));
    }
    // The single cycle lists the frames in order, so a position in it equals the frame's own
    // index.
    source.m_cycles.push_back(lookup);
    // A failed assertion leaves only this function; SetUp would carry on without the art.
    CResource* r = dimmFindResource(CResourceName(name), CCellAnimation::kType, true);
    ASSERT_NE(r, nullptr);
    ASSERT_TRUE(LoadLocal(*r, WriteCellAnimation(source)));
}

// The scale dims the expected colour before comparing: frame 4 at 60 becomes (4, 56, 9). Each
// channel may be off by 3, and alpha is not compared.
bool NearScaled(uint32_t got, uint32_t want, int scale = 255) {
    return std::abs(R(got) - R(want) * scale / 255) <= 3 && std::abs(G(got) - G(want) * scale / 255) <= 3 &&
           std::abs(B(got) - B(want) * scale / 255) <= 3;
}

struct ActionBarDraw : RenderTest {
    void SetUp() override {
        RenderTest::SetUp();
        MatchPixelLayout();
        // Saved before a test changes the global mode, so that TearDown can put it back for later
        // tests.
        m_nOldMode = g_nEngineMode;
        PutCells("GUIBTACT", 80, 8);
        PutCells("GUIWDBUT", 50, 8);
        PutCells("STONSPEL", 1, 20, true);
        FillRect(0, 0, kWidth, kHeight, kBarGround);
        m_bar = std::make_unique<CVelButtonArray>();
    }
    void TearDown() override {
        // The bar goes first, while the render state set up by the base fixture still exists.
        m_bar.reset();
        g_nEngineMode = m_nOldMode;
        g_imageDisplay = CImageDisplay();
        RenderTest::TearDown();
    }
    // Marks the button present with art frames of its own and returns it, so that a test can add
    // the active or disabled flag in the same statement.
    SActionBarButton& Art(int button, int normal, int active) {
        SActionBarButton& b = m_bar->m_buttons[button];
        b.m_bPresent = b.m_bArt = 1;
        b.m_nNormalFrame = normal;
        b.m_nActiveFrame = active;
        return b;
    }
    // Clips to the whole frame and passes on the result of DrawButton, which the tests expect to
    // be false when nothing is drawn.
    bool Draw(int button, int x, int y, bool pressed) {
        return m_bar->DrawButton(CPosition{x, y}, CRectangle{0, 0, kWidth, kHeight}, pressed, button);
    }

    std::unique_ptr<CVelButtonArray> m_bar;
    int m_nOldMode = 3;
};

// Each button gets its own 8 x 8 slot, so the slots do not overlap and one read at a slot's centre
// is enough.
TEST_F(ActionBarDraw, ArtButtonsShowTheirFrameByActiveAndPressedAndADisabledOneIsTinted) {
    Art(0, 4, 6);
    Art(1, 4, 6).m_bActive = 1;
    Art(2, 4, 6).m_bDisabled = 1;
    // A button without art frames draws the bar art's frame 24 + 2 x index only while active.
    m_bar->m_buttons[3].m_bPresent = 1;
    m_bar->m_buttons[4].m_bPresent = m_bar->m_buttons[4].m_bActive = 1;
    EXPECT_TRUE(Draw(0, 0, 0, false));
    EXPECT_TRUE(Draw(0, 8, 0, true));
    EXPECT_TRUE(Draw(1, 16, 0, false));
    EXPECT_TRUE(Draw(1, 24, 0, true));
    EXPECT_TRUE(Draw(2, 32, 0, false));
    EXPECT_FALSE(Draw(3, 40, 0, false)) << "not active: the menu's own slot shows";
    EXPECT_TRUE(Draw(4, 48, 0, false));
    EXPECT_TRUE(Draw(4, 56, 0, true));
    EXPECT_FALSE(Draw(5, 0, 8, false)) << "absent";
    EXPECT_FALSE(Draw(12, 8, 8, false));
    const auto frame = ReadFrame();
    // Pressing adds one to the frame: 4 becomes 5, and 6 becomes 7 when active. Button 4 has no
    // art frames, so it expects 24 + 2 x 4 = 32, and 33 pressed. The disabled button keeps frame 4
    // at 60/255 of its brightness.
    const struct {
        int x;
        int artFrame;
        int scale;
    } cases[] = {{0, 4, 255}, {8, 5, 255}, {16, 6, 255}, {24, 7, 255}, {32, 4, 60}, {48, 32, 255}, {56, 33, 255}};
    for (const auto& c : cases)
        EXPECT_TRUE(NearScaled(At(frame, c.x + 4, 4), FrameColour(c.artFrame), c.scale))
            << c.x << ": " << std::hex << At(frame, c.x + 4, 4);
    // The slots of buttons 3 and 5, whose draws returned false, still show the ground.
    EXPECT_EQ(At(frame, 44, 4), kBarGround);
    EXPECT_EQ(At(frame, 4, 12), kBarGround);
}

TEST_F(ActionBarDraw, AHighlightedButtonOfEngineModeThreeIsOutlinedUnlessActive) {
    g_nEngineMode = 3;
    // Both buttons are set up alike, so the active flag on button 1 is the only difference between
    // them.
    for (int button : {0, 1}) {
        SActionBarButton& b = m_bar->m_buttons[button];
        b.m_bPresent = b.m_bOwnIcon = b.m_bHighlight = 1;
        b.m_frame = CResourceName("STONSPEL");
    }
    m_bar->m_buttons[1].m_bActive = 1;
    const CRectangle clip{0, 0, kWidth, kHeight};
    m_bar->DrawSpellButton(CPosition{2, 2}, clip, false, 0);
    m_bar->DrawSpellButton(CPosition{30, 30}, clip, false, 1);
    const auto frame = ReadFrame();
    const uint32_t green = Rgba(0, 255, 0);
    // The 20 x 20 frame at (2, 2) spans pixels 2 to 21, so these points lie on its rim. The rim is
    // made of key pixels, which leaves the outline as the source of the green.
    for (const auto& [x, y] : {std::pair{2, 2}, std::pair{21, 2}, std::pair{2, 21}, std::pair{21, 21}, std::pair{12, 2}})
        EXPECT_EQ(At(frame, x, y), green) << x << "," << y;
    EXPECT_TRUE(NearScaled(At(frame, 12, 12), FrameColour(0))) << "the frame inside: " << std::hex << At(frame, 12, 12);
    EXPECT_EQ(At(frame, 1, 1), kBarGround);
    // The key is green in the palette too, so ground here also shows that key pixels are not
    // painted.
    EXPECT_EQ(At(frame, 30, 30), kBarGround) << "an active button has no outline";
    // One pixel in from the corner the art begins, so the active button itself was drawn.
    EXPECT_TRUE(NearScaled(At(frame, 31, 31), FrameColour(0)));
}

}  // namespace
}  // namespace test
