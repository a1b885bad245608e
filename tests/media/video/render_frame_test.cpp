// The frame model through a real context: batching, flushes, state changes, textures, the scratch
// packer and the projections, read back as pixels.
#include <gtest/gtest.h>

#include <cstring>

#include "core/types/rectangle.h"
#include "media/gl_fixture.h"
#include "media/video/gl_backend.h"
#include "media/video/render.h"
#include "media/video/render_backend.h"

namespace test {
namespace {

using FrameTest = RenderTest;

// Looks the backend up on each call, so a test reads the batches, flush count and state of
// whichever backend is active at that moment.
CRenderBackend& Frame() { return RenderActiveBackend(); }

// The right angle sits at (x, y) with legs of four pixels, so pixel (x + 1, y + 1) is covered: its
// centre is 1.5 from both legs, and 1.5 + 1.5 is less than 4. Colour-checking tests sample there.
void Triangle(int x, int y) {
    RenderBegin(kRenderTriangles);
    RenderVertex(x, y);
    RenderVertex(x + 4, y);
    RenderVertex(x, y + 4);
    RenderEnd();
}

// The corners go in zigzag order, because a strip forms its triangles from consecutive triples:
// vertices 0, 1, 2 cover the upper left half and 1, 2, 3 the lower right.
void Strip(int x, int y) {
    RenderBegin(kRenderTriangleStrip);
    RenderVertex(x, y);
    RenderVertex(x + 4, y);
    RenderVertex(x, y + 4);
    RenderVertex(x + 4, y + 4);
    RenderEnd();
}

// A plain TEST without the context fixture. The ids 2 and -1 both read back as OpenGL. The chosen
// id outlasts the calls that set it, so the last line puts OpenGL back for whatever runs next.
TEST(RenderBackendId, OnlyDirect3DKeepsItsIdAndItIsNotPartOfThisBuild) {
    RenderSelectBackend(2);
    EXPECT_EQ(RenderGetBackend(), kRenderBackendOpenGL);
    RenderSelectBackend(-1);
    EXPECT_EQ(RenderGetBackend(), kRenderBackendOpenGL);
    RenderSelectBackend(kRenderBackendDirect3D);
    EXPECT_EQ(RenderGetBackend(), kRenderBackendDirect3D);
    EXPECT_FALSE(RenderInit(nullptr));  // no fall-back to OpenGL
    RenderSelectBackend(kRenderBackendOpenGL);
}

// Counts batches after each step: two triangles share one batch of 6 vertices, two strips of equal
// state add one each (3), blending makes it 4 and the selection colour 5. A clear takes a batch of
// its own, marked by a count of -1, so the triangle after it lands in the seventh.
TEST_F(FrameTest, PrimitivesOfOneStateMergeButStripsAndClearsDoNot) {
    // Empties the batch list, so that the absolute counts and indices below start from zero.
    RenderPresent();
    RenderDisable(kRenderTexture2D);
    Triangle(0, 0);
    Triangle(8, 0);
    ASSERT_EQ(Frame().BatchCount(), 1);
    EXPECT_EQ(Frame().Batch(0).count, 6);

    Strip(0, 8);
    Strip(8, 8);
    EXPECT_EQ(Frame().BatchCount(), 3);

    RenderEnable(kRenderBlend);
    Triangle(16, 0);
    EXPECT_EQ(Frame().BatchCount(), 4);
    RenderSetSelectionColor(2);  // the second word counts as well
    Triangle(16, 8);
    EXPECT_EQ(Frame().BatchCount(), 5);

    RenderClear();
    Triangle(24, 0);
    ASSERT_EQ(Frame().BatchCount(), 7);
    EXPECT_EQ(Frame().Batch(5).count, -1);
    EXPECT_EQ(Frame().Batch(6).count, 3);
}

// The triangles stand ten pixels apart, and one pixel is sampled inside each. A merged batch that
// lost or regrouped vertices would leave at least one of the samples unpainted.
TEST_F(FrameTest, MergedBatchDrawsEveryPrimitive) {
    RenderSetColor(Rgba(255, 255, 0));
    RenderDisable(kRenderTexture2D);
    for (int i = 0; i < 4; ++i) {
        RenderBegin(kRenderTriangles);
        const int x = i * 10;
        RenderVertex(x, 0);
        RenderVertex(x + 8, 0);
        RenderVertex(x + 8, 8);
        RenderEnd();
    }
    EXPECT_EQ(Frame().BatchCount(), 1);
    const auto frame = ReadFrame();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(At(frame, i * 10 + 6, 2), Rgba(255, 255, 0)) << i;
}

// The stray fourth vertex has to be dropped when the primitive ends. If it stayed in the shared
// batch, the next triangle would be grouped as (40,40), (30,30), (34,30), and the count would be 7
// instead of 3 + 3 = 6.
TEST_F(FrameTest, IncompletePrimitiveVerticesDoNotShiftTheNextOnes) {
    RenderDisable(kRenderTexture2D);
    RenderSetColor(Rgba(0, 255, 0));
    RenderBegin(kRenderTriangles);
    RenderVertex(0, 0);
    RenderVertex(20, 0);
    RenderVertex(20, 20);
    RenderVertex(40, 40);  // a fourth vertex of no triangle
    RenderEnd();
    Triangle(30, 30);
    ASSERT_EQ(Frame().BatchCount(), 1);
    EXPECT_EQ(Frame().Batch(0).count, 6);
    const auto frame = ReadFrame();
    EXPECT_EQ(At(frame, 31, 31), Rgba(0, 255, 0));
}

// Present with nothing batched must leave everything pending. Scratch pixels written before any
// drawing would otherwise be cleared before the quad that uses them is added, and the packer would
// hand out their place again.
TEST_F(FrameTest, FlushWithoutBatchesChangesNothing) {
    RenderPresent();
    const int flushes = Frame().FlushCount();
    const uint32_t previous = Frame().PreviousFlushState();
    uint8_t* area = RenderAllocScratch(4, 4, kRenderNearest);
    ASSERT_NE(area, nullptr);
    area[0] = 77;
    RenderPresent();
    EXPECT_EQ(Frame().FlushCount(), flushes);
    EXPECT_EQ(Frame().PreviousFlushState(), previous);
    EXPECT_EQ(area[0], 77);  // not uploaded, so not cleared
    EXPECT_EQ(Frame().Scratch(0).nextX, 4);
}

TEST_F(FrameTest, FlushSendsStateThatChangedSinceThePreviousFlush) {
    FillRect(0, 0, 64, 64, Rgba(255, 0, 0));
    // Ends a first frame drawn without blending, so that enabling it next is a real change from
    // the previous flush.
    RenderPresent();
    // Blending on and drawn: blended.
    RenderEnable(kRenderBlend);
    RenderBlendFunc(kBlendSrcAlpha, kBlendOneMinusSrcAlpha);
    FillRect(0, 0, 64, 64, Rgba(255, 0, 0));
    FillRect(0, 0, 32, 64, Rgba(0, 0, 255, 128));
    auto frame = ReadFrame();
    // Alpha 128 of 255 keeps 127/255 of the red below and adds 128/255 of the blue, hence 127 and
    // 128 with one step allowed for rounding.
    EXPECT_NEAR(R(At(frame, 4, 4)), 127, 1);
    EXPECT_NEAR(B(At(frame, 4, 4)), 128, 1);
    // The next frame starts with blending off: the device must be told.
    RenderDisable(kRenderBlend);
    FillRect(0, 0, 64, 64, Rgba(255, 0, 0));
    FillRect(0, 0, 32, 64, Rgba(0, 0, 255, 128));
    frame = ReadFrame();
    // Unblended, the blue replaces the red outright. The mask drops the alpha byte, which is the
    // top one and is not under test.
    EXPECT_EQ(At(frame, 4, 4) & 0xFFFFFF, Rgba(0, 0, 255) & 0xFFFFFF);
}

TEST_F(FrameTest, BlendFactorsUseTheirCodes) {
    struct SCase {
        int source, destination;
        uint32_t expected;
    };
    // Expected values are for source (100, 100, 128) over destination (100, 0, 200). Additive blue
    // is 328, clamped to 255. Multiply gives 39, 0, 100. In the last case the source is scaled by
    // what the destination lacks: red is 100 + 60, green 0 + 100, blue 200 + 27.
    const SCase cases[] = {
        {kBlendOne, kBlendOne, Rgba(200, 100, 255)},                 // additive, clamped
        {kBlendZero, kBlendSrcColor, Rgba(100 * 100 / 255, 0, 200 * 128 / 255)},  // multiply
        {kBlendOneMinusDstColor, kBlendOne, Rgba(100 + 155 * 100 / 255, 100, 200 + 55 * 128 / 255)},
    };
    for (const SCase& c : cases) {
        // The background has to go down unblended, or it would mix with the previous case's result
        // and the destination would no longer be the known colour.
        RenderDisable(kRenderBlend);
        FillRect(0, 0, 8, 8, Rgba(100, 0, 200));
        RenderEnable(kRenderBlend);
        RenderBlendFunc(c.source, c.destination);
        FillRect(0, 0, 8, 8, Rgba(100, 100, 128));
        const auto frame = ReadFrame();
        const uint32_t got = At(frame, 2, 2);
        EXPECT_NEAR(R(got), R(c.expected), 1) << c.source << "," << c.destination;
        EXPECT_NEAR(G(got), G(c.expected), 1) << c.source << "," << c.destination;
        EXPECT_NEAR(B(got), B(c.expected), 1) << c.source << "," << c.destination;
    }
}

// The scissor counts rows from the bottom while the frame read back counts from the top. In the
// 64-pixel window its 16 rows are therefore frame rows 48 to 63: (4, 60) is inside, (4, 4) lies
// above it and (20, 60) to its right.
TEST_F(FrameTest, ScissorLimitsDrawingAndClearTurnsItOff) {
    FillRect(0, 0, 64, 64, Rgba(0, 0, 255));
    RenderSetScissorRect(0, 0, 16, 16);  // window pixels from the bottom
    RenderEnableScissor();
    FillRect(0, 0, 64, 64, Rgba(255, 0, 0));
    auto frame = ReadFrame();
    EXPECT_EQ(At(frame, 4, 60), Rgba(255, 0, 0));
    EXPECT_EQ(At(frame, 4, 4), Rgba(0, 0, 255));
    EXPECT_EQ(At(frame, 20, 60), Rgba(0, 0, 255));

    RenderEnableScissor();
    FillRect(0, 0, 64, 64, Rgba(255, 0, 0));
    RenderClear();  // clears the whole frame, scissor or not
    EXPECT_EQ(Frame().State() & render::kScissorBit, 0u);
    frame = ReadFrame();
    EXPECT_EQ(At(frame, 4, 60) & 0xFFFFFF, 0u);
}

// Two texels across 16 pixels make 8 pixels per texel, so samples at 2 and 10 fall in different
// texels. Pixel (26, 10) is the white texel of the second quad, so it shows the vertex colour
// itself.
TEST_F(FrameTest, TexturedQuadSamplesTexelsAndColorModulates) {
    const int slot = MakeTexture(2, 2, {Rgba(255, 0, 0), Rgba(0, 255, 0), Rgba(0, 0, 255), Rgba(255, 255, 255)});
    ASSERT_GT(slot, 0);
    RenderSetColor(Rgba(255, 255, 255));
    Quad(0, 0, 16, 16, 0, 0, 2, 2);
    RenderSetColor(Rgba(255, 128, 255));
    Quad(16, 0, 16, 16, 0, 0, 2, 2);
    const auto frame = ReadFrame();
    EXPECT_EQ(At(frame, 2, 2), Rgba(255, 0, 0));
    EXPECT_EQ(At(frame, 10, 2), Rgba(0, 255, 0));
    EXPECT_EQ(At(frame, 2, 10), Rgba(0, 0, 255));
    EXPECT_EQ(At(frame, 10, 10), Rgba(255, 255, 255));
    EXPECT_EQ(At(frame, 26, 10), Rgba(255, 128, 255));
}

// At 16 pixels per texel the border is at x = 16, and nearest sampling jumps from black at 14 to
// white at 17. Linear sampling at pixel 15 reads 15.5 / 16 = 0.97 texels, about 47% of the way
// between the texel centres, so near 119. The wide limits leave room for filter precision.
TEST_F(FrameTest, SubImageUpdatesAndFilterOverrideSwitchesSampling) {
    const int slot = MakeTexture(2, 1, {Rgba(0, 0, 0), Rgba(0, 0, 0)});
    const std::vector<uint8_t> white = Texels({Rgba(255, 255, 255)});
    RenderBindTexture(slot);
    RenderTextureSubImage(1, 0, 1, 1, white.data(), false);
    RenderSetColor(Rgba(255, 255, 255));
    Quad(0, 0, 32, 8, 0, 0, 2, 1);
    RenderSetFilterOverride(render::kFilterLinear);  // the same slot, sampled linearly
    Quad(0, 8, 32, 8, 0, 0, 2, 1);
    EXPECT_EQ(Frame().BatchCount(), 2);
    const auto frame = ReadFrame();
    EXPECT_EQ(At(frame, 14, 2), Rgba(0, 0, 0));
    EXPECT_EQ(At(frame, 17, 2), Rgba(255, 255, 255));
    const int mid = R(At(frame, 15, 12));
    EXPECT_GT(mid, 60);
    EXPECT_LT(mid, 200);
}

// Zero is the failure value that ends the loop. Deletion is deferred: slot 100 stays taken until
// present, since batches already added may still refer to it, and is then the one free slot.
TEST_F(FrameTest, SlotsAreHandedOutUntilFullAndFreedAtPresent) {
    std::vector<int> slots;
    for (int slot; (slot = RenderCreateTexture(kRenderNearest, false, kRenderClamp, false)) != 0;) slots.push_back(slot);
    EXPECT_EQ(slots.size(), 511u - 2u);  // the two scratch textures hold slots 1 and 2
    EXPECT_EQ(slots.front(), 3);
    EXPECT_EQ(slots.back(), 511);
    RenderDeleteTexture(100);
    EXPECT_EQ(RenderCreateTexture(kRenderNearest, false, kRenderClamp, false), 0);  // pending until present
    RenderPresent();
    EXPECT_FALSE(Frame().Slot(100).used);
    EXPECT_EQ(RenderCreateTexture(kRenderNearest, false, kRenderClamp, false), 100);
}

TEST_F(FrameTest, ASlotDeletedAndMadeAgainDrawsItsNewTexture) {
    const int first = MakeTexture(1, 1, {Rgba(255, 0, 0)});
    Quad(0, 0, 8, 8, 0, 0, 1, 1);
    RenderPresent();
    RenderDeleteTexture(first);
    RenderPresent();
    const int second = MakeTexture(1, 1, {Rgba(0, 255, 0)});
    // The test means something just when the slot number is reused: a binding remembered by number
    // from the first frame would then draw the old red texture.
    ASSERT_EQ(second, first);
    Quad(0, 0, 8, 8, 0, 0, 1, 1);
    const auto frame = ReadFrame();
    EXPECT_EQ(At(frame, 4, 4), Rgba(0, 255, 0));
}

// The pitch is 1024 texels of 4 bytes. After the 1000-wide area, 30 more would end at 1030, so the
// second starts a row at y = 10, below the first one's height. The third follows it at x = 30,
// which is 120 bytes further on.
TEST_F(FrameTest, ScratchAreasPackIntoRowsAndDrawFromTheirOrigin) {
    const int pitch = RenderGetScratchPitch();
    EXPECT_EQ(pitch, 4096);
    uint8_t* a = RenderAllocScratch(1000, 10, kRenderNearest);
    uint8_t* b = RenderAllocScratch(30, 5, kRenderNearest);  // does not fit the row: next row
    uint8_t* c = RenderAllocScratch(20, 3, kRenderNearest);
    const SScratchTexture& s = Frame().Scratch(0);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(b - a, 10 * pitch);
    EXPECT_EQ(c - b, 30 * 4);
    EXPECT_EQ(s.areaX, 30);
    EXPECT_EQ(s.areaY, 10);
    EXPECT_EQ(RenderAllocScratch(0, 7, kRenderNearest), c);  // an empty request: the last area again

    // The last area's pixels, addressed from its own origin.
    const std::vector<uint8_t> green = Texels({Rgba(0, 255, 0)});
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 20; ++x) std::memcpy(c + y * pitch + x * 4, green.data(), 4);
    RenderSetColor(Rgba(255, 255, 255));
    // Texture coordinates are relative to the last area allocated, so (0,0)-(20,3) reads the
    // texels at (30,10) without the caller adding the offset.
    Quad(0, 0, 20, 3, 0, 0, 20, 3);
    const auto frame = ReadFrame();
    EXPECT_EQ(At(frame, 0, 0), Rgba(0, 255, 0));
    EXPECT_EQ(At(frame, 19, 2), Rgba(0, 255, 0));
    // Uploaded at the flush, so the CPU copy and the packer are empty again.
    EXPECT_EQ(c[0], 0);
    EXPECT_EQ(s.rowY + s.rowHeight + s.nextX, 0);
}

TEST_F(FrameTest, FullScratchFlushesAndStartsAgainAtTheOrigin) {
    uint8_t* first = RenderAllocScratch(8, 8, kRenderNearest);
    // Needed because a flush without batches uploads nothing and leaves the packer where it was.
    FillRect(0, 0, 8, 8, Rgba(255, 0, 0));  // something to flush
    const int flushes = Frame().FlushCount();
    uint8_t* whole = RenderAllocScratch(1024, 1024, kRenderNearest);
    EXPECT_EQ(Frame().FlushCount(), flushes + 1);
    // The full-size request cannot fit beside the first area. It forces one flush, which empties
    // the packer, and gets the origin again, the same address as the first area.
    EXPECT_EQ(whole, first);
    EXPECT_EQ(RenderAllocScratch(1025, 1, kRenderNearest), nullptr);
    EXPECT_EQ(RenderAllocScratch(1, 1025, kRenderLinear), nullptr);

    // The whole area covers the white texel; untextured drawing must still find white.
    std::memset(whole, 0x40, size_t(1024) * 4096);
    RenderSetColor(Rgba(255, 255, 255));
    Quad(0, 0, 8, 8, 0, 0, 8, 8);
    FillRect(8, 0, 8, 8, Rgba(0, 200, 100));
    auto frame = ReadFrame();
    EXPECT_EQ(At(frame, 2, 2) & 0xFFFFFF, Rgba(0x40, 0x40, 0x40) & 0xFFFFFF);
    EXPECT_EQ(At(frame, 10, 2), Rgba(0, 200, 100));
    // Draws untextured again in a second frame, after the flush that uploaded the overwritten
    // scratch, to show that white is still found then.
    FillRect(8, 0, 8, 8, Rgba(0, 200, 100));
    frame = ReadFrame();
    EXPECT_EQ(At(frame, 10, 2), Rgba(0, 200, 100));
}

TEST_F(FrameTest, LinearScratchClearsTheRowUnderItsLastArea) {
    uint8_t* area = RenderAllocScratch(2, 1, kRenderLinear);
    ASSERT_NE(area, nullptr);
    std::memset(area + 4096, 0xFF, 8);  // under the area: must not reach the texture
    const std::vector<uint8_t> white = Texels({Rgba(255, 255, 255), Rgba(255, 255, 255)});
    std::memcpy(area, white.data(), 8);
    RenderEnable(kRenderBlend);
    RenderBlendFunc(kBlendSrcAlpha, kBlendOneMinusSrcAlpha);
    RenderSetColor(Rgba(255, 255, 255));
    // Eight pixels over two texel rows give four pixels per row. Pixel row 7 reads v = 7.5 / 4 =
    // 1.875, wholly below the one-row area, where the 0xFF bytes would show as white if they had
    // been uploaded.
    Quad(0, 0, 8, 8, 0, 0, 2, 2);  // the lower half samples the row under the area
    const auto frame = ReadFrame();
    EXPECT_EQ(At(frame, 4, 0), Rgba(255, 255, 255));
    EXPECT_EQ(At(frame, 4, 7) & 0xFFFFFF, 0u);
}

TEST_F(FrameTest, SortedBatchesDrawInStateOrderAndNeverRegrow) {
    FillRect(0, 0, 8, 8, Rgba(0, 0, 0));
    // Keeps the black background out of the sort, so that it stays the first batch and is drawn
    // under the other two.
    RenderMarkBatches();
    RenderEnable(kRenderBlend);
    RenderBlendFunc(kBlendOne, kBlendOne);
    FillRect(0, 0, 8, 8, Rgba(0, 0, 100));  // higher state word, added first
    RenderDisable(kRenderBlend);
    FillRect(0, 0, 8, 8, Rgba(100, 0, 0));
    RenderSortBatches();
    ASSERT_EQ(Frame().BatchCount(), 3);
    EXPECT_LT(int32_t(Frame().Batch(1).state), int32_t(Frame().Batch(2).state));
    // The last batch now ends before the newest vertices: a new primitive of its state starts a batch.
    RenderEnable(kRenderBlend);
    RenderBlendFunc(kBlendOne, kBlendOne);
    FillRect(8, 0, 8, 8, Rgba(0, 100, 0));
    EXPECT_EQ(Frame().BatchCount(), 4);
    const auto frame = ReadFrame();
    // In the order added, the opaque red would have replaced the blue and left (100, 0, 0).
    EXPECT_EQ(At(frame, 2, 2), Rgba(100, 0, 100));  // red drawn first, blue added on top
    EXPECT_EQ(At(frame, 10, 2), Rgba(0, 100, 0));
}

// Other tests rely on this when they read several frames in a row and expect undrawn pixels to be
// zero.
TEST_F(FrameTest, ReadPixelsClearsTheFrame) {
    FillRect(0, 0, 64, 64, Rgba(9, 9, 9));
    EXPECT_EQ(At(ReadFrame(), 1, 1), Rgba(9, 9, 9));
    EXPECT_EQ(At(ReadFrame(), 1, 1) & 0xFFFFFF, 0u);
}

// The alternating selection colour prevents merging. Filling the array costs one flush, and the 10
// primitives past the limit are what remains batched. The green triangle then shows that drawing
// still works after the early flush.
TEST_F(FrameTest, FullBatchArrayFlushesEarlyAndKeepsDrawing) {
    RenderDisable(kRenderTexture2D);
    const int flushes = Frame().FlushCount();
    for (int i = 0; i < render::kMaxBatches + 10; ++i) {
        RenderSetColor(i % 2 ? Rgba(255, 0, 0) : Rgba(0, 0, 255));
        RenderSetSelectionColor(i % 2);  // every primitive its own batch
        Triangle(i % 60, 0);
    }
    EXPECT_EQ(Frame().FlushCount(), flushes + 1);
    EXPECT_EQ(Frame().BatchCount(), 10);
    RenderSetColor(Rgba(0, 255, 0));
    Triangle(40, 40);
    const auto frame = ReadFrame();
    EXPECT_EQ(At(frame, 41, 41), Rgba(0, 255, 0));
}

TEST_F(FrameTest, FullVertexArrayFlushesWholePrimitivesAndGoesOn) {
    RenderDisable(kRenderTexture2D);
    RenderSetColor(Rgba(255, 255, 255));
    const int flushes = Frame().FlushCount();
    // One triangle primitive longer than the vertex array: degenerate triangles, then a visible one
    // that the end of the array cuts after its second vertex.
    RenderBegin(kRenderTriangles);
    const int degenerate = render::kMaxVertices - 2;
    // Keeps the cut where the test needs it: the degenerate vertices form whole triangles, and the
    // last two places take the first two vertices of the visible one.
    static_assert((render::kMaxVertices - 2) % 3 == 0);
    for (int i = 0; i < degenerate; ++i) RenderVertex(0, 0);
    RenderSetColor(Rgba(0, 255, 255));
    RenderVertex(10, 10);
    RenderVertex(30, 10);
    RenderVertex(10, 30);
    RenderEnd();
    EXPECT_EQ(Frame().FlushCount(), flushes + 1);
    // The two vertices cut off must be carried over to the emptied array and completed by the
    // third, so what is left is whole triangles.
    EXPECT_EQ(Frame().VertexCount() % 3, 0);
    auto frame = ReadFrame();
    EXPECT_EQ(At(frame, 12, 12), Rgba(0, 255, 255));

    // A strip goes on from its last two vertices.
    RenderSetColor(Rgba(255, 0, 255));
    RenderBegin(kRenderTriangleStrip);
    for (int i = 0; i < render::kMaxVertices - 2; ++i) RenderVertex(0, 0);
    RenderVertex(40, 40);
    RenderVertex(60, 40);
    RenderVertex(40, 60);
    RenderVertex(60, 60);
    RenderEnd();
    frame = ReadFrame();
    // This pixel lies in the strip's last triangle, (60,40), (40,60), (60,60), whose first vertex
    // was added before the array filled up. Without carrying it over the triangle could not be
    // formed.
    EXPECT_EQ(At(frame, 55, 55), Rgba(255, 0, 255));
}

TEST_F(FrameTest, StateStackNestsBeyondFourAndIgnoresExtraPops) {
    RenderSetDrawMode(0);
    uint32_t states[6];
    for (int i = 0; i < 6; ++i) {
        RenderBindTexture(10 + i);
        states[i] = Frame().State();
        RenderPushState();
    }
    // Gives the first pop something to undo; otherwise the state would already equal the last one
    // saved. The slots need no textures, as nothing is drawn.
    RenderBindTexture(99);
    for (int i = 5; i >= 0; --i) {
        RenderPopState();
        EXPECT_EQ(Frame().State(), states[i]) << i;
    }
    RenderPopState();
    EXPECT_EQ(Frame().State(), states[0]);
}

TEST_F(FrameTest, DrawModesSetProgramAndTone) {
    struct SCase {
        int mode, previousMode, program, tone;
    };
    // Mode 8 takes its tone from the mode before it: 1 and 2 carry over, while 5 gives 0. For 9,
    // 16 and 23 the program is 1 and the tone equals the low three bits of the mode, such as 23 &
    // 7 = 7.
    const SCase cases[] = {{0, 0, 0, 0}, {1, 0, 1, 1}, {2, 0, 1, 2}, {3, 0, 3, 3}, {4, 0, 4, 1}, {5, 0, 5, 5},
                           {6, 0, 6, 6}, {7, 0, 7, 7}, {8, 2, 8, 2}, {8, 1, 8, 1}, {8, 5, 8, 0}, {9, 0, 1, 1},
                           {16, 0, 1, 0}, {23, 0, 1, 7}};
    for (const SCase& c : cases) {
        RenderSetDrawMode(c.previousMode);
        RenderSetDrawMode(c.mode);
        EXPECT_EQ(render::ProgramOf(Frame().State()), c.program) << c.mode;
        EXPECT_EQ(render::ToneOf(Frame().State()), c.tone) << c.mode;
    }
}

TEST_F(FrameTest, ProjectionsMapLogicalUnits) {
    RenderSetOrtho(0, 32, 32, 0, 0);  // 32 logical units fill the 64-pixel window
    FillRect(8, 8, 8, 8, Rgba(255, 0, 0));
    auto frame = ReadFrame();
    // Two pixels per unit put the rectangle from 8 to 16 on pixels 16 to 31, so 31 is the last one
    // inside and 32 the first outside.
    EXPECT_EQ(At(frame, 16, 16), Rgba(255, 0, 0));
    EXPECT_EQ(At(frame, 31, 31), Rgba(255, 0, 0));
    EXPECT_EQ(At(frame, 32, 32) & 0xFFFFFF, 0u);

    // The area view: a world rectangle of half the screen's size fills the screen, scissored.
    SRenderViewport view = {0, 0, 32, 32, 0, 0, 16, 16, {}};
    RenderSetViewport(view);
    EXPECT_EQ(render::ProjectionOf(Frame().State()), 1);
    EXPECT_NE(Frame().State() & render::kScissorBit, 0u);
    // Opens the scissor to the whole window, so the pixels checked below depend on the projection
    // alone.
    RenderSetScissorRect(0, 0, 64, 64);
    FillRect(8, 8, 8, 8, Rgba(0, 255, 0));
    // Returns the current state to projection 0 before the flush. The rectangle already batched
    // must keep the area view: 16 world units over 64 pixels is four per unit, so 8 to 16 lands on
    // pixels 32 to 63.
    RenderComposeFrame();
    EXPECT_EQ(render::ProjectionOf(Frame().State()), 0);
    EXPECT_EQ(Frame().State() & render::kScissorBit, 0u);
    frame = ReadFrame();
    EXPECT_EQ(At(frame, 31, 31) & 0xFFFFFF, 0u);
    EXPECT_EQ(At(frame, 32, 32), Rgba(0, 255, 0));
    EXPECT_EQ(At(frame, 63, 63), Rgba(0, 255, 0));

    // Window pixels: slot 3 and the scale factors.
    RenderSetScreenSize(64, 64, 32, 32);
    RenderSetScreenProjection();
    EXPECT_EQ(render::ProjectionOf(Frame().State()), 3);
    EXPECT_FLOAT_EQ(RenderGetScaleX(10), 20);
    // In the 32-unit projection x = 60 would be off the window, so a hit at (62, 2) proves the
    // units are pixels.
    FillRect(60, 0, 4, 4, Rgba(0, 0, 255));
    frame = ReadFrame();
    EXPECT_EQ(At(frame, 62, 2), Rgba(0, 0, 255));
    RenderResetProjection();
    EXPECT_EQ(render::ProjectionOf(Frame().State()), 0);
    EXPECT_FLOAT_EQ(RenderGetScaleY(10), 10);
}

// Points convert in floating point, so 960 becomes 682.5. The rectangle is whole numbers and its
// expected edges are truncated: 19200 / 1365 gives 14 and 21600 / 768 gives 28.
TEST_F(FrameTest, ScaleOnlyConversions) {
    RenderSetScreenSize(1920, 1080, 1365, 768);
    EXPECT_FLOAT_EQ(WindowToLogicalX(960), 1365.0f * 960 / 1920);
    EXPECT_FLOAT_EQ(WindowToLogicalY(540), 384);
    EXPECT_FLOAT_EQ(LogicalToWindowX(1365), 1920);
    EXPECT_FLOAT_EQ(LogicalToWindowY(384), 540);
    const CRectangle r = LogicalToWindowRect({10, 20, 1365, 768});
    EXPECT_EQ(r.left, 1920 * 10 / 1365);
    EXPECT_EQ(r.top, 1080 * 20 / 768);
    EXPECT_EQ(r.right, 1920);
    EXPECT_EQ(r.bottom, 1080);
}

TEST_F(FrameTest, ColorAndAlphaReturnWhatWasThere) {
    RenderSetColor(Rgba(1, 2, 3, 4));
    // The alpha is taken from the top byte of the argument and the rest is ignored: the old alpha
    // 4 comes back in that same byte, and the colour bytes 1, 2, 3 survive, as the next call
    // shows.
    EXPECT_EQ(RenderSetAlpha(0x80FFFFFFu), 0x04000000u);
    EXPECT_EQ(RenderSetColor(0), Rgba(1, 2, 3, 0x80));
}

}  // namespace
}  // namespace test
