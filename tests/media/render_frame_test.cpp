/*
 * Draws one untextured rectangle and checks its colour and extent from pixels read back.
 */
#include <gtest/gtest.h>

#include "gl_fixture.h"
#include "media/gl_backend.h"
#include "media/render.h"
#include "media/render_backend.h"

namespace test {
namespace {

using FrameTest = RenderTest;

TEST_F(FrameTest, UntexturedFillDrawsThePureVertexColor) {
    FillRect(8, 8, 16, 16, Rgba(10, 200, 30));
    const auto frame = ReadFrame();
    EXPECT_EQ(At(frame, 8, 8), Rgba(10, 200, 30));
    // 8 + 16 = 24, so 23 is the last covered pixel and 24 the first outside.
    EXPECT_EQ(At(frame, 23, 23), Rgba(10, 200, 30));
    EXPECT_EQ(At(frame, 24, 24) & 0xFFFFFF, 0u);
}

}  // namespace
}  // namespace test
