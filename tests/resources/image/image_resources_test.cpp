/*
 * Builds small picture files in memory with the writer helpers, loads them through the picture
 * resources or their layout readers, and compares what comes back with the source. Most formats
 * also get damaged copies, each of which must be refused with a given piece of text in the log or
 * error string. Tests that look resources up by name run on the catalog fixture, where a resource
 * has to be created or installed before the code under test can find it. The last tests read
 * sample files and check which class the factory makes for a type number.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "media/media_resource_types.h"
#include "resources/byte_patch.h"
#include "resources/catalog_fixture.h"
#include "core/types/byte_writer.h"
#include "resources/image/dxt_decode.h"
#include "resources/catalog/archive_index.h"
#include "resources/image/cell_animation.h"
#include "resources/image/mosaic_layout.h"
#include "resources/image/png_decode.h"
#include "media/image/resource_bitmap.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/objects/resource_factory.h"
#include "media/image/resource_mosaic.h"
#include "media/image/resource_paperdoll.h"
#include "media/image/resource_png.h"
#include "media/image/resource_texture_page.h"
#include "media/image/resource_tiles.h"
#include "resources/image/texture_page_layout.h"
#include "support/local_resource.h"
#include "support/temp_dir.h"
#include "support/log_capture.h"
#include "writers/generated_pictures.h"
#include "writers/image_writers.h"
#include "support/test_paths.h"

namespace {

using test::LoadLocal;

// Expands a cell frame's run-length stream the way the frame decoder reads it.
std::vector<uint8_t> ExpandCell(std::span<const uint8_t> stream, size_t pixels, uint8_t r) {
    // Colour r is followed by a count of further repeats, while any other byte is one pixel: with
    // r = 5 the bytes 5, 3, 7, 7 give four 5s and two 7s. The loop ends on the pixel count and not
    // on the stream's end, so the stream must cover the whole frame.
    std::vector<uint8_t> out;
    for (size_t at = 0; out.size() < pixels;) {
        if (stream[at] == r) {
            out.insert(out.end(), size_t(stream[at + 1]) + 1, r);
            at += 2;
        } else {
            out.push_back(stream[at++]);
        }
    }
    // A run may cross the end of the frame; the surplus is cut so the result compares directly
    // with the source pixels.
    out.resize(pixels);
    return out;
}

// Three frames (a numbered one coded, a plain one, an empty one) and three cycles, one with a
// missing frame and one empty.
CCellAnimationSource NumberedCells() {
    // The background index 0 is also the compressed colour, so the blank areas around the circle
    // and the number become runs. The two drawn frames differ in centre, circle index and number,
    // so mixing them up shows in every comparison.
    CCellAnimationSource s;
    s.m_palette = MakeRampPalette();
    s.m_nCompressedColor = 0;
    for (int n = 0; n < 2; ++n) {
        CCellFrameSource f;
        f.m_nWidth = 23;
        f.m_nHeight = 9;
        f.m_nCenterX = int16_t(11 - n);
        f.m_nCenterY = -4;
        f.m_pixels.assign(23 * 9, 0);
        FillCircle(f.m_pixels, 23, 9, 4, 4, 3, uint8_t(40 + n));
        DrawNumber(f.m_pixels, 23, 9, 10, 2, 17 + n, 200);
        f.m_bRunLength = n == 0;
        s.m_frames.push_back(f);
    }
    // Frame 2 has no size and no pixels, yet it counts as a frame: lookups may name it and the
    // frame count is 3.
    s.m_frames.push_back(CCellFrameSource{});
    // Cycle 0 lists frames 0, 1, 2; cycle 1 lists 1, a missing one, 0; cycle 2 lists nothing.
    // Several tests depend on these six lookup entries and their order.
    s.m_cycles = {{0, 1, 2}, {1, 0xFFFF, 0}, {}};
    return s;
}

// ---- animation cells ----

TEST(CellAnimation, FirstVersionRoundTrip) {
    const CCellAnimationSource source = NumberedCells();
    CCellAnimation cell;
    cell.m_pszName = "NUMBERS";
    ASSERT_TRUE(LoadLocal(cell, WriteCellAnimation(source)));
    const CCellAnimationLayout& l = cell.Layout();
    EXPECT_EQ(l.Version(), 1);
    EXPECT_EQ(l.FrameCount(), 3);
    EXPECT_EQ(l.CycleCount(), 3);
    // The palette is 256 entries of four bytes, 1024 in all.
    EXPECT_EQ(std::memcmp(cell.GetPalette(), source.m_palette.data(), 1024), 0);
    for (int i = 0; i < 2; ++i) {
        const SCellFrame* f = cell.GetFrame(0, i);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->m_nWidth, 23);
        EXPECT_EQ(f->m_nCenterX, 11 - i);
        EXPECT_EQ(f->m_nCenterY, -4);
        EXPECT_EQ(cell.IsFrameCompressed(f), i == 0);
        // Frame 0 is stored as runs and has to be expanded before comparing, while frame 1 is
        // plain and its first 23 * 9 = 207 bytes are the pixels themselves.
        const std::span<const uint8_t> bytes = cell.GetFrameBytes(f);
        EXPECT_EQ(cell.GetFrameData(f), bytes.data());
        const std::vector<uint8_t> pixels =
            i == 0 ? ExpandCell(bytes, 23 * 9, 0) : std::vector<uint8_t>(bytes.begin(), bytes.begin() + 23 * 9);
        EXPECT_EQ(pixels, source.m_frames[size_t(i)].m_pixels) << i;
    }
    EXPECT_FALSE(cell.IsFrameCompressed(nullptr));
    EXPECT_EQ(cell.GetFrameData(nullptr), nullptr);
    // Both cycles name the same frame through the lookup table, so the very same entry must come
    // back, not an equal copy: position 0 of cycle 1 is frame 1, as is position 1 of cycle 0.
    EXPECT_EQ(cell.GetFrame(1, 0), cell.GetFrame(0, 1));
    EXPECT_EQ(cell.GetFrame(1, 2), cell.GetFrame(0, 0));
}

TEST(CellAnimation, FrameLookupGivesNullWhereThereIsNoFrame) {
    CCellAnimationSource source = NumberedCells();
    std::vector<uint8_t> bytes = WriteCellAnimation(source);
    CCellAnimation cell;
    ASSERT_TRUE(LoadLocal(cell, bytes));
    EXPECT_EQ(cell.GetFrame(1, 1), nullptr) << "lookup value 0xFFFF";
    EXPECT_EQ(cell.GetFrame(2, 0), nullptr) << "a cycle without frames";
    EXPECT_EQ(cell.GetFrame(0, 3), nullptr) << "past the cycle's frames";
    EXPECT_EQ(cell.GetFrame(0, -1), nullptr);
    // The file has cycles 0 to 2, so 3 is the first number past them.
    EXPECT_EQ(cell.GetFrame(3, 0), nullptr) << "no such cycle";
    // A cycle whose first index is 0xFFFF has no frames either.
    const size_t cycles = CCellAnimationLayout::kV1HeaderSize + 1024 + 3 * SCellFrame::kSize;
    // A cycle entry starts with its 16-bit frame count, followed by its first lookup index. Cycle
    // 0 keeps its count of 3 here, so the index alone must make it empty.
    PutU16(bytes, cycles + 2, 0xFFFF);
    CCellAnimation other;
    ASSERT_TRUE(LoadLocal(other, bytes));
    EXPECT_EQ(other.GetFrame(0, 0), nullptr);
    // The damage is confined to one entry; cycle 1 still finds its frames.
    EXPECT_NE(other.GetFrame(1, 0), nullptr);
}

TEST(CellAnimation, CompressedFileParsesLikeThePlainOne) {
    const std::vector<uint8_t> plain = WriteCellAnimation(NumberedCells());
    CCellAnimation a, b;
    ASSERT_TRUE(LoadLocal(a, plain));
    const std::vector<uint8_t> packed = WriteCompressedImage("BAM", plain);
    // The fourth letter marks the compressed form; the loader has to recognise it, inflate the
    // content and parse the result as an ordinary animation.
    EXPECT_EQ(std::string(packed.begin(), packed.begin() + 4), "BAMC");
    ASSERT_TRUE(LoadLocal(b, packed));
    ASSERT_EQ(b.Layout().Data().size(), plain.size());
    EXPECT_TRUE(std::equal(plain.begin(), plain.end(), b.Layout().Data().begin()));
    for (int i = 0; i < 2; ++i) {
        const SCellFrame *fa = a.GetFrame(0, i), *fb = b.GetFrame(0, i);
        ASSERT_TRUE(fa && fb);
        // Data offsets count from the start of the inflated file, so they equal those of the plain
        // one.
        EXPECT_EQ(fa->m_nData, fb->m_nData);
        EXPECT_TRUE(std::ranges::equal(a.GetFrameBytes(fa), b.GetFrameBytes(fb)));
    }
    // Released, the inflated copy is gone and the frames with it.
    dimmReleaseData(&b);
    // The layout reads from the inflated copy, so after a release a lookup must give null and not
    // a pointer into freed memory.
    EXPECT_EQ(b.GetFrame(0, 0), nullptr);

    // An uncompressed size of 1,000 (a second-version file: a first-version palette alone is larger).
    CCellAnimationV2Source v2;
    // One cycle of three frames starting at frame 0; the width of 77 marks the last frame, so
    // finding it proves that the small file was parsed to the end of its tables.
    v2.m_frames.resize(3);
    v2.m_frames[2].m_nWidth = 77;
    v2.m_cycles = {{3, 0}};
    std::vector<uint8_t> small = WriteCellAnimationV2(v2);
    // The filler brings the content to exactly 1000 bytes and belongs to no table, so the parser
    // must accept trailing bytes.
    small.resize(1000, 0xEE);
    CCellAnimation c;
    ASSERT_TRUE(LoadLocal(c, WriteCompressedImage("BAM", small, "V2  ")));
    EXPECT_EQ(c.Layout().Data().size(), 1000u);
    ASSERT_NE(c.GetFrame(0, 2), nullptr);
    EXPECT_EQ(c.GetFrame(0, 2)->m_nWidth, 77);
}

TEST(CellAnimation, SecondVersionRoundTrip) {
    CCellAnimationV2Source s;
    for (int i = 0; i < 4; ++i) {
        SCellFrame f;
        f.m_nWidth = uint16_t(10 + i);
        f.m_nHeight = 8;
        // In the second version this field holds the first piece in its low 16 bits and the number
        // of pieces in its high 16 bits, so frame i is drawn from the single piece i.
        f.m_nData = uint32_t(i) | (1u << 16);
        s.m_frames.push_back(f);
    }
    // Each pair is a frame count and a first frame, with no lookup table between. Cycle 0 covers
    // frames 1 to 3, so its position 2 is frame 3 with width 10 + 3 = 13; cycle 1 is frame 0
    // alone.
    s.m_cycles = {{3, 1}, {1, 0}};
    // The piece's number shows in its values: piece 3 lies on page 1 with source x 48, which the
    // checks below read back.
    for (int i = 0; i < 4; ++i) s.m_pieces.push_back({i % 2, 16 * i, 0, 10 + i, 8, 0, 0});
    CCellAnimation cell;
    ASSERT_TRUE(LoadLocal(cell, WriteCellAnimationV2(s)));
    EXPECT_EQ(cell.Layout().Version(), 2);
    ASSERT_NE(cell.GetFrame(0, 2), nullptr);
    EXPECT_EQ(cell.GetFrame(0, 2)->m_nWidth, 13);
    EXPECT_EQ(cell.GetFrame(1, 0)->m_nWidth, 10);
    EXPECT_EQ(cell.GetFrame(0, 3), nullptr);
    // Second-version frames point at pieces of texture pages, so there is neither a palette nor
    // pixel data to hand out.
    EXPECT_EQ(cell.GetPalette(), nullptr);
    EXPECT_EQ(cell.GetFrameData(cell.GetFrame(0, 0)), nullptr);
    STexturePiece piece;
    ASSERT_TRUE(cell.Layout().GetPiece(cell.GetFrame(0, 2)->FirstPiece(), piece));
    EXPECT_EQ(piece.m_nSourceX, 48);
    EXPECT_EQ(piece.m_nPage, 1);
    // Four pieces are numbered 0 to 3, so 4 is refused.
    EXPECT_FALSE(cell.Layout().GetPiece(4, piece));
}

TEST(CellAnimation, DamagedFilesAreRefusedWithTheirReason) {
    const std::vector<uint8_t> good = WriteCellAnimation(NumberedCells());
    // The palette follows the header and the frame entries follow the palette. An entry is 12
    // bytes with its data field at byte 8, so frames + 12 + 8 is the data field of frame 1.
    const size_t frames = CCellAnimationLayout::kV1HeaderSize + 1024;
    // The lookup table comes after three frame and three cycle entries. Writing 3 at lookup + 2
    // changes its second entry to a frame one past the last, since frames are 0 to 2.
    const size_t lookup = frames + 3 * SCellFrame::kSize + 3 * SCellCycle::kSize;
    CCellAnimationV2Source v2;
    v2.m_frames.resize(2);
    // Frame 1 uses one piece starting at piece 1, the last of the two, so the undamaged file is
    // just valid. Raising its count to 2 asks for piece 2 and must fail.
    v2.m_frames[1].m_nData = 1u | (1u << 16);
    v2.m_cycles = {{2, 0}};
    v2.m_pieces.resize(2);
    const std::vector<uint8_t> good2 = WriteCellAnimationV2(v2);
    // Each case damages a fresh copy of a good file when its function is called, and names a piece
    // of the message expected for it. The good files are captured by reference and must outlive
    // the loop below.
    struct SCase {
        const char* name;
        std::function<std::vector<uint8_t>()> make;
        const char* logged;
    } cases[] = {
        {"cut header", [&] { return std::vector<uint8_t>(good.begin(), good.begin() + 20); }, "past the end"},
        {"unknown version", [&] { auto b = good; b[5] = '3'; return b; }, "known version"},
        {"frame table past the end", [&] { auto b = good; PutU32(b, 12, uint32_t(b.size()) - 10); return b; },
         "frame and cycle entries"},
        {"palette past the end", [&] { auto b = good; PutU32(b, 16, uint32_t(b.size()) - 1000); return b; }, "palette"},
        {"lookup past the end", [&] { auto b = good; PutU32(b, 20, uint32_t(b.size()) - 2); return b; }, "frame lookup table"},
        {"lookup names a missing frame", [&] { auto b = good; PutU16(b, lookup + 2, 3); return b; }, "names frame 3 of 3"},
        {"frame data outside", [&] { auto b = good; PutU32(b, frames + 8, 1u << 30); return b; }, "data offset"},
        {"plain frame pixels past the end",
         [&] { auto b = good; PutU32(b, frames + 12 + 8, SCellFrame::kPlainBit | (uint32_t(b.size()) - 100)); return b; },
         "frame 1 pixels"},
        {"run-length data leaves the data",
         [&] {
             auto b = good;
             const uint32_t at = uint32_t(b.size()) - 3;
             // The plain bit stays clear, so frame 0 is still read as runs. From here it finds one
             // literal pixel and a run of one, 2 of its 207 pixels, before the data ends.
             PutU32(b, frames + 8, at);
             b[at] = 1;
             b[at + 1] = 0;  // a run of the compressed colour whose count byte is the last
             b[at + 2] = 0;
             return b;
         },
         "run-length data leaves the data"},
        {"second version: cycle past the frames", [&] { auto b = good2; PutU16(b, 32 + 24, 3); return b; },
         "runs past the 2 frames"},
        {"second version: pieces past the table", [&] { auto b = good2; PutU32(b, 32 + 12 + 8, 1u | (2u << 16)); return b; },
         "names pieces past"},
        {"second version: piece table past the end", [&] { auto b = good2; PutU32(b, 16, 99); return b; }, "texture pieces"},
        {"compressed: broken stream", [&] { auto b = WriteCompressedImage("BAM", good); b[14] ^= 0x55; b[20] ^= 0x55; return b; },
         "zlib"},
        {"compressed: stream larger than it says",
         [&] { auto b = WriteCompressedImage("BAM", good); PutU32(b, 8, 100); return b; }, "yields more than 100"},
        {"compressed: cut header", [&] { return std::vector<uint8_t>{'B', 'A', 'M', 'C', 'V', '1', ' ', ' ', 1}; },
         "compressed header"},
        {"compressed: size over the limit", [&] { auto b = WriteCompressedImage("BAM", good); PutU32(b, 8, 0xFFFFFFFF); return b; },
         "over the limit"},
    };
    for (const SCase& c : cases) {
        // A new capture for each case keeps a message logged for an earlier one from satisfying
        // this check.
        test::LogCapture log;
        CCellAnimation cell;
        cell.m_pszName = "BROKEN";
        EXPECT_FALSE(LoadLocal(cell, c.make())) << c.name;
        EXPECT_TRUE(log.Contains(c.logged)) << c.name << ": " << (log.Lines().empty() ? "" : log.Lines().back());
        // The log must also name the resource with the extension of its type, so that a user can
        // find the broken file.
        EXPECT_TRUE(log.Contains("BROKEN.bam")) << c.name;
    }
}

TEST(CellAnimation, RunLengthSizeCountsRunsAcrossRows) {
    // Bytes R, 3, 7, 7 of a 6-pixel frame: four transparent pixels, then two of index 7.
    const uint8_t stream[] = {5, 3, 7, 7, 99};
    // The result is the number of stream bytes used for the wanted pixels: six pixels take the run
    // and both 7s, 4 bytes, and a seventh takes the 99 as well. An eighth has no data left, hence
    // -1.
    EXPECT_EQ(CCellAnimationLayout::RunLengthSize(stream, 6, 5), 4);
    EXPECT_EQ(CCellAnimationLayout::RunLengthSize(stream, 7, 5), 5);
    EXPECT_EQ(CCellAnimationLayout::RunLengthSize(stream, 8, 5), -1);
    EXPECT_EQ(ExpandCell(stream, 6, 5), (std::vector<uint8_t>{5, 5, 5, 5, 7, 7}));
    // A count byte reaches 255, which stands for 256 pixels, so 300 pixels need a second run of
    // the remaining 44, stored as 43.
    EXPECT_EQ(RunLengthEncodeCell(std::vector<uint8_t>(300, 5), 5), (std::vector<uint8_t>{5, 255, 5, 43}));
}

// ---- mosaics ----

// A 6 x 5 mosaic of 4-pixel blocks (2 x 2, the right and lower ones partial); block 0's palette
// has the key at 0, the others not.
CMosaicSource TwoByTwoMosaic() {
    CMosaicSource s;
    s.m_nWidth = 6;
    s.m_nHeight = 5;
    s.m_nBlockSize = 4;
    // With a width of 6, every third pixel falls on columns 0 and 3, so index 0 occurs in the two
    // left blocks, 0 and 2, and not in the narrow right ones.
    for (int i = 0; i < 30; ++i) s.m_pixels.push_back(uint8_t(i % 3 == 0 ? 0 : i));
    for (int b = 0; b < 4; ++b) {
        std::vector<uint8_t> p(1024);
        for (int i = 0; i < 256; ++i) {
            // Blue and red depend on the block number, so a pixel drawn with another block's
            // palette gets a visibly wrong colour. Values wrap at 256 through the cast.
            p[size_t(i) * 4] = uint8_t(i + b);       // blue
            p[size_t(i) * 4 + 1] = uint8_t(2 * i);   // green
            p[size_t(i) * 4 + 2] = uint8_t(50 * b);  // red
        }
        // Pure green in entry 0 is the key that makes index 0 transparent. Block 2 also uses index
        // 0 but has an ordinary colour there, so it must stay opaque.
        if (b == 0) p[0] = 0, p[1] = 255, p[2] = 0;
        s.m_palettes.push_back(p);
    }
    return s;
}

TEST(Mosaic, FirstVersionPixelsWithTransparentKeyBlocks) {
    const CMosaicSource s = TwoByTwoMosaic();
    const std::vector<uint8_t> bytes = WriteMosaic(s);
    CMosaicLayout l;
    std::string error;
    ASSERT_TRUE(l.Read(bytes, "m.mos", error)) << error;
    EXPECT_EQ(l.Width(), 6);
    EXPECT_EQ(l.Height(), 5);
    // The fill value is none of the expected colours, so a pixel left unwritten is caught.
    std::vector<uint32_t> pixels(30, 0xDEADBEEF);
    // The last three arguments match the bit positions of red, green and blue in the expected
    // values below.
    l.BuildPixels(pixels.data(), 0, 8, 16);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) {
            // Blocks are numbered row by row: pixel 5,4 lies in block 1 * 2 + 1 = 3.
            const int block = (y / 4) * 2 + x / 4;
            const uint8_t index = s.m_pixels[size_t(y * 6 + x)];
            const uint8_t* e = s.m_palettes[size_t(block)].data() + index * 4;
            // Palette entries are stored blue, green, red, so they are turned round here. Pixel
            // 0,4 has index 0 in block 2, whose entry is blue 2, green 0, red 100, and is expected
            // as 0xFF020064.
            const uint32_t want = (block == 0 && index == 0) ? 0u : (e[2] | e[1] << 8 | e[0] << 16 | 0xFF000000u);
            EXPECT_EQ(pixels[size_t(y * 6 + x)], want) << x << "," << y;
        }
    // The resource parses the same bytes; without a started back end it has no texture.
    CResourceMosaic m;
    ASSERT_TRUE(LoadLocal(m, bytes));
    EXPECT_EQ(m.GetWidth(), 6);
    EXPECT_EQ(m.m_nTexture, 0);
    CResourceMosaic packed;
    // The compressed form has to lead to the same parsed mosaic.
    ASSERT_TRUE(LoadLocal(packed, WriteCompressedImage("MOS", bytes)));
    EXPECT_EQ(packed.GetHeight(), 5);
}

TEST(Mosaic, SecondVersionSizesAndPieces) {
    // The values are page, source x and y, width, height, target x and y. The pieces stand side by
    // side, 64 + 36 = 100 pixels, and so fill the mosaic's width.
    const STexturePiece pieces[] = {{3, 0, 0, 64, 64, 0, 0}, {4, 64, 0, 36, 64, 64, 0}};
    CResourceMosaic m;
    // 0x10064 has a bit set above the low 16; dropping it leaves 0x64 = 100.
    ASSERT_TRUE(LoadLocal(m, WriteMosaicV2(0x10064, 64, pieces)));
    EXPECT_EQ(m.GetWidth(), 100) << "low 16 bits";
    EXPECT_EQ(m.GetHeight(), 64);
    ASSERT_EQ(m.Layout().PieceCount(), 2u);
    STexturePiece p;
    ASSERT_TRUE(m.Layout().GetPiece(1, p));
    EXPECT_EQ(p.m_nPage, 4);
    EXPECT_EQ(p.m_nTargetX, 64);
    // A mosaic that was never loaded answers with size 0.
    CResourceMosaic none;
    EXPECT_EQ(none.GetWidth(), 0);
}

TEST(Mosaic, DamagedFilesAreRefused) {
    const std::vector<uint8_t> good = WriteMosaic(TwoByTwoMosaic());
    // The block offsets follow the 24-byte header and four palettes. Entry 1, four bytes in, is
    // set to 28 by a case below: block 1 has 2 x 4 = 8 pixels, and 28 + 8 runs past the 30 pixel
    // bytes.
    const size_t offsets = 24 + 4 * 1024;
    // The two table cases move the palettes so that different checks fail: at the file's end no
    // palette fits, while 4 * 1024 + 8 bytes before it the palettes fit but 8 bytes remain for
    // four 4-byte offsets.
    struct SCase {
        const char* name;
        std::function<std::vector<uint8_t>()> make;
        const char* logged;
    } cases[] = {
        {"unknown version", [&] { auto b = good; b[5] = '9'; return b; }, "known version"},
        {"blocks that do not cover", [&] { auto b = good; PutU16(b, 12, 1); return b; }, "do not cover"},
        {"palettes past the end", [&] { auto b = good; PutU32(b, 20, uint32_t(b.size())); return b; }, "block palettes"},
        {"offsets past the end", [&] { auto b = good; PutU32(b, 20, uint32_t(b.size()) - 4 * 1024 - 8); return b; },
         "block offsets"},
        {"block pixels outside", [&] { auto b = good; PutU32(b, offsets + 4, 28); return b; }, "pixels of block 0,1"},
        {"too large", [&] { auto b = good; PutU16(b, 8, 0xFFFF); PutU16(b, 10, 0xFFFF); return b; }, "too large"},
        {"second version: pieces past the end",
         [&] {
             auto b = WriteMosaicV2(10, 10, std::vector<STexturePiece>(2));
             // One byte less cuts into the second piece, so a table that nearly fits must still be
             // refused.
             b.resize(b.size() - 1);
             return b;
         },
         "texture pieces"},
        {"compressed: cut stream",
         [&] {
             auto b = WriteCompressedImage("MOS", good);
             // Half of the stream keeps a valid header, so the failure has to come from the
             // inflation itself.
             b.resize(b.size() / 2);
             return b;
         },
         "ends early"},
    };
    for (const SCase& c : cases) {
        test::LogCapture log;
        CResourceMosaic m;
        m.m_pszName = "BROKEN";
        EXPECT_FALSE(LoadLocal(m, c.make())) << c.name;
        EXPECT_TRUE(log.Contains(c.logged)) << c.name << ": " << (log.Lines().empty() ? "" : log.Lines().back());
        EXPECT_TRUE(log.Contains("BROKEN.mos")) << c.name;
    }
}

// ---- tile sets ----

using TileSets = test::CatalogTest;

TEST_F(TileSets, LooseTileSetsMovePastTheirHeader) {
    std::vector<uint8_t> tiles;
    std::vector<uint8_t> palette = MakeRampPalette();
    for (int t = 0; t < 3; ++t) {
        // A palette tile is 1024 palette bytes and 64 x 64 = 4096 pixel indices, 5120 together.
        // Tile t is filled with t + 7, which tells the tiles apart.
        const std::vector<uint8_t> tile = MakePaletteTile(palette, std::vector<uint8_t>(4096, uint8_t(t + 7)));
        tiles.insert(tiles.end(), tile.begin(), tile.end());
    }
    CResourceTiles set;
    ASSERT_TRUE(LoadLocal(set, WriteTileSet(tiles, 3, 5120)));
    EXPECT_EQ(set.GetTileSize(), 5120);
    EXPECT_EQ(set.GetTileCount(), 3);
    ASSERT_NE(set.GetTileData(2), nullptr);
    // Byte 1024 is the first pixel after the palette, and tile 2 is filled with 2 + 7 = 9. If the
    // file header were still counted in, this byte would belong to a palette.
    EXPECT_EQ(set.GetTileData(2)[1024], 9);
    EXPECT_EQ(std::memcmp(set.GetTileData(1), palette.data(), 1024), 0);
    // Tiles are 0 to 2; both neighbours of that range give null.
    EXPECT_EQ(set.GetTileData(3), nullptr);
    EXPECT_EQ(set.GetTileData(-1), nullptr);
    CTileRef ref;
    set.GetTilePage(ref, 1);
    EXPECT_EQ(ref.m_pTiles, &set);
    EXPECT_EQ(ref.m_nTile, 1);
    EXPECT_EQ(ref.m_pPage, nullptr) << "palette tiles have no page";
    // Release frees the block from its start (AddressSanitizer checks the pointer).
    dimmReleaseData(&set);
    EXPECT_EQ(set.m_pData, nullptr);
}

TEST_F(TileSets, PageTilesNameTheirTexturePage) {
    // The last argument asks the catalog to create the resource. It has to exist before
    // GetTilePage runs, and its name ties page 5 to the set named AR1000 below.
    CResource* page = dimmFindResource(CResourceName("A100005"), CResourceTexturePage::kType, true);
    std::vector<uint8_t> tiles = MakePageTile(5, 64, 128);
    // A page number of -1 stands for a tile without a texture page.
    const std::vector<uint8_t> second = MakePageTile(-1, 0, 0);
    tiles.insert(tiles.end(), second.begin(), second.end());
    CResourceTiles set;
    // The set's own name goes into the page name that is looked up, so it must be set before the
    // first GetTilePage.
    set.m_pszName = "AR1000";
    ASSERT_TRUE(LoadLocal(set, WriteTileSet(tiles, 2, 12)));
    CTileRef ref;
    set.GetTilePage(ref, 0);
    // The same resource object must come back, not another one for the same page.
    ASSERT_EQ(ref.m_pPage, page);
    // Looking the page up through a tile also leaves its filter set to nearest.
    EXPECT_EQ(ref.m_pPage->m_nFilter, CResourceTexturePage::kFilterNearest);
    int32_t number = 0, x = 0, y = 0;
    ASSERT_TRUE(set.GetPageEntry(0, number, x, y));
    EXPECT_EQ(x, 64);
    EXPECT_EQ(y, 128);
    // The reference still holds the page of tile 0, so this call must overwrite it with null, and
    // so must the next one past the set.
    set.GetTilePage(ref, 1);
    EXPECT_EQ(ref.m_pPage, nullptr) << "a negative page number";
    set.GetTilePage(ref, 2);
    EXPECT_EQ(ref.m_pPage, nullptr) << "past the set";
}

TEST_F(TileSets, ArchiveTileSetsHaveNoHeader) {
    CArchiveWriter writer;
    const std::vector<uint8_t> tiles = MakePageTile(7, 1, 2);
    std::vector<uint8_t> two = tiles;
    two.insert(two.end(), tiles.begin(), tiles.end());
    // Two tiles of 12 bytes each. With no header in the archive's data, the count and the tile
    // size have to come from this entry.
    writer.AddTileSet(two, 2, 12, 1003);
    CArchiveIndex index;
    index.m_archives.push_back({0, "data/tiles.bif", 0});
    // The name and the type given here are the ones the lookup below uses; the archive is entry 0
    // of the list above.
    index.m_resources = {{CResourceName("AR2000"), 1003, MakeLocator(0, 1, 0)}};
    CByteWriter key;
    index.Write(key);
    Install("data/tiles.bif", test::Text(writer.Write()));
    Install("hollin.key", test::Text(key.Data()));
    // Both the archive and the key file must be in place before the catalog starts, since the
    // start is what makes AR2000 known to it.
    dimmInit();
    auto* set = dynamic_cast<CResourceTiles*>(dimmFindResource(CResourceName("AR2000"), 1003, false));
    ASSERT_NE(set, nullptr);
    // The lookup gives the resource object; Demand is what brings in its bytes, and the tile calls
    // after it rely on them.
    ASSERT_NE(set->Demand(), nullptr);
    EXPECT_EQ(set->GetTileCount(), 2);
    int32_t page = 0, x = 0, y = 0;
    EXPECT_TRUE(set->GetPageEntry(1, page, x, y));
    EXPECT_EQ(page, 7);
    EXPECT_FALSE(set->GetPageEntry(2, page, x, y));
}

TEST_F(TileSets, MosaicPagesAreLookedUpByNumberAndRemembered) {
    // Asked for before the page exists. The miss must not be kept, or the next lookup would go on
    // giving null.
    EXPECT_EQ(GetMosaicPage(3), nullptr);
    CResource* three = dimmFindResource(CResourceName("mos0003"), CResourceTexturePage::kType, true);
    EXPECT_EQ(GetMosaicPage(3), three) << "a miss is looked up again";
    // Page numbers are padded to four digits, so 100 is MOS0100; the capital letters here show
    // that names match without regard to case.
    CResource* far = dimmFindResource(CResourceName("MOS0100"), CResourceTexturePage::kType, true);
    EXPECT_EQ(GetMosaicPage(100), far);
    // Asking for page 100 in between must not disturb what is kept for page 3.
    EXPECT_EQ(GetMosaicPage(3), three);
    EXPECT_EQ(GetMosaicPage(-1), nullptr);
    // Five digits are written out in full, as four is the least width and not a limit.
    CResource* big = dimmFindResource(CResourceName("mos12345"), CResourceTexturePage::kType, true);
    EXPECT_EQ(GetMosaicPage(12345), big) << "found, though not remembered";
}

TEST(TileSet, DamagedLooseFilesAreRefused) {
    // A valid set of two 12-byte tiles, 24 bytes after the header. Byte 8 of the file holds the
    // tile count and byte 12 the tile size, so a count of 3 would need 36 bytes.
    const std::vector<uint8_t> good = WriteTileSet(std::vector<uint8_t>(24, 1), 2, 12);
    struct SCase {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* logged;
    } cases[] = {
        {"no signature", [&] { auto b = good; b[0] = 'X'; return b; }(), "not a tile set"},
        {"tiles past the end", [&] { auto b = good; PutU32(b, 8, 3); return b; }(), "tiles"},
        {"tile size 0", [&] { auto b = good; PutU32(b, 12, 0); return b; }(), "tile size 0"},
        {"cut header", std::vector<uint8_t>(good.begin(), good.begin() + 12), "past the end"},
    };
    for (const SCase& c : cases) {
        test::LogCapture log;
        CResourceTiles set;
        EXPECT_FALSE(LoadLocal(set, c.bytes)) << c.name;
        EXPECT_TRUE(log.Contains(c.logged)) << c.name;
    }
}

// ---- texture pages ----

// A picture of four solid quadrants in colours that 5-6-5 keeps exactly.
std::vector<uint8_t> Quadrants(int w, int h) {
    // Top left is red, top right green, bottom left blue and bottom right white. Channels of 0 and
    // 255 survive the cut to 5 or 6 bits and the expansion back.
    std::vector<uint8_t> rgba(size_t(w) * h * 4);
    const uint8_t colors[4][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) std::memcpy(&rgba[(size_t(y) * w + x) * 4], colors[(y >= h / 2) * 2 + (x >= w / 2)], 4);
    return rgba;
}

TEST(TexturePage, RoundTripOfEachKind) {
    // The same number serves as the header's pixel format and as the kind given to the DXT
    // decoder.
    for (int kind : {7, 9, 11}) {
        // The quadrants are 8 x 4 and so line up with the 4 x 4 blocks. Each block then has a
        // single colour, and the lossy formats give the picture back exactly.
        const std::vector<uint8_t> rgba = Quadrants(16, 8);
        CTexturePageLayout page;
        std::string error;
        ASSERT_TRUE(page.Read(WriteTexturePage(kind, 16, 8, rgba), "p.pvrz", error)) << kind << error;
        EXPECT_EQ(page.m_header.m_nPixelFormat, uint32_t(kind));
        EXPECT_EQ(page.m_header.m_nWidth, 16u);
        EXPECT_EQ(page.m_header.m_nHeight, 8u);
        ASSERT_EQ(page.m_image.size(), DxtImageSize(kind, 16, 8));
        std::vector<uint8_t> back(rgba.size());
        ASSERT_TRUE(DecodeDxtImage(kind, 16, 8, page.m_image, back.data()));
        EXPECT_EQ(back, rgba) << kind;
    }
    // Metadata moves the image data on.
    const std::vector<uint8_t> image(8, 0x5A), metadata(12, 1);
    CTexturePageLayout page;
    std::string error;
    ASSERT_TRUE(page.Read(WriteTexturePageData(7, 4, 4, image, metadata), "p.pvrz", error)) << error;
    EXPECT_EQ(std::vector<uint8_t>(page.m_image.begin(), page.m_image.end()), image);
}

TEST(TexturePage, DamagedPagesAreRefused) {
    // Four blocks are exactly an 8 x 8 picture of kind 7. The case with format 8 therefore fails
    // for its format alone, and the 16 x 8 case, which needs eight blocks or 64 bytes, fails for
    // its length alone.
    const std::vector<uint8_t> blocks(8 * 4, 0);
    struct SCase {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* why;
    } cases[] = {
        {"unknown pixel format", WriteTexturePageData(8, 8, 8, blocks), "not DXT1"},
        {"image data short of its blocks", WriteTexturePageData(7, 16, 8, blocks), "short of 64"},
        {"metadata past the end", WriteTexturePageData(7, 4, 4, {}, std::vector<uint8_t>(4)), "short of 8"},
        {"empty size", WriteTexturePageData(7, 0, 4, blocks), "is not used"},
        {"huge size", WriteTexturePageData(7, 1 << 20, 4, blocks), "is not used"},
        {"cut size", {1, 2}, "past the end"},
        {"size over the limit",
         [] {
             auto b = WriteTexturePageData(7, 4, 4, std::vector<uint8_t>(8));
             // The file starts with the size of its inflated content. A huge value must be refused
             // by the limit before it is used as a size for memory.
             PutU32(b, 0, 0x7FFFFFFF);
             return b;
         }(),
         "over the limit"},
        {"stream larger than it says",
         [] {
             auto b = WriteTexturePageData(7, 4, 4, std::vector<uint8_t>(8));
             // The stated size is now smaller than what the stream holds, and inflation must stop
             // there with an error.
             PutU32(b, 0, 20);
             return b;
         }(),
         "yields more than 20"},
    };
    for (const SCase& c : cases) {
        CTexturePageLayout page;
        // The page layout is read here without a resource around it, so the reason arrives in this
        // string and not in the log.
        std::string error;
        EXPECT_FALSE(page.Read(c.bytes, "bad.pvrz", error)) << c.name;
        EXPECT_NE(error.find(c.why), std::string::npos) << c.name << ": " << error;
        EXPECT_NE(error.find("bad.pvrz"), std::string::npos) << c.name;
    }
}

// ---- bitmaps ----

CBitmapSource Indexed(int bits, uint32_t w, uint32_t h, int colors) {
    CBitmapSource s;
    s.m_nBits = bits;
    s.m_nWidth = w;
    s.m_nHeight = h;
    // Entry i is blue i, green 2i, red 3i, each cut to 8 bits: entry 100 is 100, 200, 44. The
    // tests work the expected colours out from the index with the same rule.
    for (int i = 0; i < colors; ++i) s.m_palette.insert(s.m_palette.end(), {uint8_t(i), uint8_t(2 * i), uint8_t(3 * i), 0});
    // The term i / w shifts the pattern from row to row, so reading the wrong row or using a wrong
    // stride gives other indices. The width must not be 0.
    for (uint32_t i = 0; i < w * h; ++i) s.m_pixels.push_back(uint8_t((i * 7 + i / w) % uint32_t(colors)));
    return s;
}

TEST(Bitmap, StridesAndPixelsOfEachDepth) {
    // The stride is counted in 4-byte words, with rows padded up to a whole word: 9 pixels of 4
    // bits are 5 bytes or 2 words, and 5 pixels of 24 bits are 15 bytes or 4 words.
    struct SCase {
        int bits;
        uint32_t width;
        int stride;
    } cases[] = {{4, 9, 2}, {4, 8, 1}, {8, 5, 2}, {24, 5, 4}, {24, 3, 3}, {32, 3, 3}};
    for (const SCase& c : cases) {
        CBitmapSource s = c.bits <= 8 ? Indexed(c.bits, c.width, 3, c.bits == 4 ? 16 : 200) : CBitmapSource{};
        if (c.bits > 8) {
            s.m_nBits = c.bits;
            s.m_nWidth = c.width;
            s.m_nHeight = 3;
            // Pictures without a palette get one running value per byte, so each channel can be
            // checked by itself.
            for (uint32_t i = 0; i < c.width * 3 * uint32_t(c.bits / 8); ++i) s.m_pixels.push_back(uint8_t(i * 13));
        }
        CResourceBitmap b;
        ASSERT_TRUE(LoadLocal(b, WriteBitmap(s))) << c.bits << " " << c.width;
        EXPECT_EQ(b.GetStride(), c.stride) << c.bits << " " << c.width;
        EXPECT_EQ(b.GetBitsPerPixel(), c.bits);
        int w = 0, h = 0;
        b.GetSize(w, h);
        EXPECT_EQ(w, int(c.width));
        EXPECT_EQ(h, 3);
        for (uint32_t y = 0; y < 3; ++y)
            for (uint32_t x = 0; x < c.width; ++x) {
                uint32_t color = 0;
                if (c.bits <= 8) {
                    // The source keeps one index per byte even at 4 bits, where the file packs two
                    // pixels into a byte.
                    const uint8_t index = s.m_pixels[y * c.width + x];
                    EXPECT_EQ(b.GetPixelIndex(int(x), int(y)), index) << c.bits << " " << x << "," << y;
                    ASSERT_TRUE(b.GetPixel(int(x), int(y), color));
                    // Colours come back with blue in the lowest byte: index 100 gives 100 | 200 <<
                    // 8 | 44 << 16.
                    EXPECT_EQ(color, uint32_t(index | (2 * index & 0xFF) << 8 | (3 * index & 0xFF) << 16));
                } else if (c.bits == 24) {
                    const uint8_t* p = &s.m_pixels[(y * c.width + x) * 3];
                    ASSERT_TRUE(b.GetPixel(int(x), int(y), color));
                    EXPECT_EQ(color, uint32_t(p[0] | p[1] << 8 | p[2] << 16));
                    // A picture without a palette has no indices, and the call answers 0.
                    EXPECT_EQ(b.GetPixelIndex(int(x), int(y)), 0);
                } else {
                    // GetPixel does not serve 32-bit pictures, even for positions inside them.
                    EXPECT_FALSE(b.GetPixel(int(x), int(y), color));
                }
            }
        uint32_t color = 0;
        // The first column past the right edge and the row before the first are both outside, and
        // GetPixelIndex answers 0 there.
        EXPECT_FALSE(b.GetPixel(int(c.width), 0, color));
        EXPECT_FALSE(b.GetPixel(0, -1, color));
        EXPECT_EQ(b.GetPixelIndex(-1, 0), 0);
        EXPECT_EQ(b.GetPalette() != nullptr, c.bits <= 8);
        EXPECT_EQ(b.GetColorCount(), c.bits <= 8 ? (c.bits == 4 ? 16 : 200) : -1);
    }
}

TEST(Bitmap, ColorCountsAndPaletteIndexes) {
    CBitmapSource s = Indexed(8, 4, 2, 256);
    std::vector<uint8_t> bytes = WriteBitmap(s);
    // Byte 46 of a bitmap holds the number of colours used, where 0 means as many as the depth
    // allows: 256 for 8 bits and 16 for 4 bits.
    PutU32(bytes, 46, 0);
    CResourceBitmap b;
    ASSERT_TRUE(LoadLocal(b, bytes));
    EXPECT_EQ(b.GetColorCount(), 256);
    // A 4-bit picture saying 0 colours has 16.
    bytes = WriteBitmap(Indexed(4, 5, 2, 16));
    PutU32(bytes, 46, 0);
    CResourceBitmap four;
    ASSERT_TRUE(LoadLocal(four, bytes));
    EXPECT_EQ(four.GetColorCount(), 16);
    // An index past a short palette has no colour.
    CBitmapSource shortPalette = Indexed(8, 4, 1, 2);
    // The palette has entries 0 and 1, so pixel 2 with index 5 has no colour to give. The index
    // itself can still be read.
    shortPalette.m_pixels = {0, 1, 5, 1};
    CResourceBitmap sp;
    ASSERT_TRUE(LoadLocal(sp, WriteBitmap(shortPalette)));
    uint32_t color = 0;
    EXPECT_TRUE(sp.GetPixel(1, 0, color));
    EXPECT_FALSE(sp.GetPixel(2, 0, color));
    EXPECT_EQ(sp.GetPixelIndex(2, 0), 5);
}

TEST(Bitmap, UnparsedAccessorsGiveTheirDefaults) {
    CResourceBitmap b;
    // The sizes start at 5 so that the checks see GetSize write zeros, not leave its arguments
    // alone.
    int w = 5, h = 5;
    b.GetSize(w, h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(b.GetBitsPerPixel(), -1);
    EXPECT_EQ(b.GetColorCount(), -1);
    EXPECT_EQ(b.GetPalette(), nullptr);
    EXPECT_EQ(b.GetPixels(), nullptr);
    EXPECT_EQ(b.GetPixelIndex(0, 0), 0);
    uint32_t color = 0;
    EXPECT_FALSE(b.GetPixel(0, 0, color));
    ASSERT_TRUE(LoadLocal(b, WriteBitmap(Indexed(8, 2, 2, 4))));
    // Clear drops the parsed state but keeps the file's bytes, which is why Demand can parse them
    // again below.
    b.Clear();
    EXPECT_EQ(b.GetBitsPerPixel(), -1);
    EXPECT_NE(b.Demand(), nullptr) << "cleared, the bytes parse again";
    EXPECT_EQ(b.GetBitsPerPixel(), 8);
}

// An 8-bit bitmap of the given RLE8 codes.
std::vector<uint8_t> Rle8Bitmap(uint32_t w, uint32_t h, std::vector<uint8_t> codes) {
    // A 1 x 1 bitmap with a full palette serves as the frame, and its header is patched to the
    // wanted size.
    CBitmapSource s = Indexed(8, 1, 1, 256);
    std::vector<uint8_t> bytes = WriteBitmap(s);
    // Cuts the single pixel row and leaves 54 header bytes and 1024 palette bytes, so the codes
    // added below begin where the header says the pixels do.
    bytes.resize(54 + 1024);
    PutU32(bytes, 18, w);
    PutU32(bytes, 22, h);
    // Byte 30 is the compression field, where 1 stands for RLE8.
    PutU32(bytes, 30, 1);
    bytes.insert(bytes.end(), codes.begin(), codes.end());
    return bytes;
}

TEST(Bitmap, Rle8IsExpandedToPaletteEntriesWithRedAlpha) {
    // The expected pixel holds blue, green and red from the low byte up, with red repeated as
    // alpha: index 9 gives 9, 18, 27, 27 or 0x1B1B1209.
    auto entry = [](uint32_t i) { return uint32_t(i | (2 * i & 0xFF) << 8 | (3 * i & 0xFF) << 16 | (3 * i & 0xFF) << 24); };
    // Codes traced by hand: 3, 9 repeats index 9 three times; 0, 0 ends a line; 0, 1 ends the
    // picture. A literal 0, 3, 1, 2, 3 takes a padding byte to stay on an even length. The delta
    // 0, 2, 1, 1 moves one right and one up, so the next pixel in a picture 4 wide is number 5.
    struct SCase {
        const char* name;
        uint32_t w, h;
        std::vector<uint8_t> codes;
        std::vector<int> pixels;  // rows bottom-up; -1 untouched (0)
    } cases[] = {
        {"repeat and end of line", 3, 2, {3, 9, 0, 0, 2, 4, 0, 1}, {9, 9, 9, 4, 4, -1}},
        {"literal run of three is padded", 4, 2, {0, 3, 1, 2, 3, 0, 1, 5, 0, 0, 4, 6, 0, 1}, {1, 2, 3, 5, 6, 6, 6, 6}},
        {"literal run of four is not", 4, 2, {0, 4, 1, 2, 3, 4, 0, 0, 1, 7, 0, 1}, {1, 2, 3, 4, 7, -1, -1, -1}},
        {"delta moves along and up", 4, 3, {0, 2, 1, 1, 1, 8, 0, 1}, {-1, -1, -1, -1, -1, 8, -1, -1, -1, -1, -1, -1}},
        {"stops at the end of the picture", 2, 2, {200, 3, 9, 9, 0, 4, 1, 1, 1, 1}, {3, 3, 3, 3}},
        {"stops at the end of the data", 3, 1, {0, 5, 1, 2}, {1, 2, -1}},
    };
    for (const SCase& c : cases) {
        CResourceBitmap b;
        ASSERT_TRUE(LoadLocal(b, Rle8Bitmap(c.w, c.h, c.codes))) << c.name;
        // Loading replaces the codes with 32-bit pixels, so the depth, palette and colour count
        // describe the expanded picture, not the file.
        EXPECT_EQ(b.GetBitsPerPixel(), 32) << c.name;
        EXPECT_EQ(b.GetPalette(), nullptr) << c.name;
        EXPECT_EQ(b.GetColorCount(), -1) << c.name;
        // Each pixel is one 4-byte word now, so the stride equals the width.
        EXPECT_EQ(b.GetStride(), int(c.w)) << c.name;
        std::vector<uint32_t> got(c.w * c.h);
        // Copying the bytes into words avoids asking for an aligned pixel pointer.
        std::memcpy(got.data(), b.GetPixels(), got.size() * 4);
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_EQ(got[i], c.pixels[i] < 0 ? 0u : entry(uint32_t(c.pixels[i]))) << c.name << " pixel " << i;
    }
}

TEST(Bitmap, DamagedFilesAreRefused) {
    // Three rows of 5 pixels, padded to 8 bytes each, make 24 pixel bytes; a stated height of 4
    // would need 32.
    const std::vector<uint8_t> good = WriteBitmap(Indexed(8, 5, 3, 16));
    // The copies are patched at fixed header places: 10 is the pixel offset, 22 the height, 28 the
    // bits per pixel. A negative height marks top-down rows, which are refused, and 8192 x 8192
    // pixels would expand to 256 MB.
    struct SCase {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* logged;
    } cases[] = {
        {"not BM", [&] { auto b = good; b[1] = 'X'; return b; }(), "not a bitmap"},
        {"16 bits", [&] { auto b = good; PutU16(b, 28, 16); return b; }(), "16 bits per pixel"},
        {"rows past the end", [&] { auto b = good; PutU32(b, 22, 4); return b; }(), "pixel rows"},
        {"palette past the end", [&] { auto b = good; b.resize(60); return b; }(), "palette"},
        {"top-down rows", [&] { auto b = good; PutU32(b, 22, uint32_t(-3)); return b; }(), "top-down"},
        {"cut header", std::vector<uint8_t>(good.begin(), good.begin() + 30), "past the end"},
        {"RLE8 too large", Rle8Bitmap(8192, 8192, {0, 1}), "too large"},
        {"RLE8 pixels outside", [] { auto b = Rle8Bitmap(2, 2, {0, 1}); PutU32(b, 10, 5000); return b; }(), "pixel offset"},
    };
    for (const SCase& c : cases) {
        test::LogCapture log;
        CResourceBitmap b;
        b.m_pszName = "BROKEN";
        EXPECT_FALSE(LoadLocal(b, c.bytes)) << c.name;
        EXPECT_TRUE(log.Contains(c.logged)) << c.name << ": " << (log.Lines().empty() ? "" : log.Lines().back());
        EXPECT_TRUE(log.Contains("BROKEN.bmp")) << c.name;
    }
}

// ---- paper dolls ----

using Paperdolls = test::CatalogTest;

TEST_F(Paperdolls, BitmapsInTheCreaturesColours) {
    // The palette bitmap: 24 bits, column c of row v holds (c, v, c ^ v).
    CBitmapSource palette;
    // Green holds the row and blue the column, so any colour taken from this bitmap tells where it
    // was read.
    palette.m_nBits = 24;
    palette.m_nWidth = 256;
    palette.m_nHeight = 8;
    for (int v = 0; v < 8; ++v)
        for (int c = 0; c < 256; ++c) palette.m_pixels.insert(palette.m_pixels.end(), {uint8_t(c), uint8_t(v), uint8_t(c ^ v)});
    // MakeBitmap looks this bitmap up by name, so it has to be created and filled before the doll
    // is used.
    CResource* mpal = dimmFindResource(CResourceName("MPAL256"), 1, true);
    ASSERT_TRUE(LoadLocal(*mpal, WriteBitmap(palette)));

    const uint32_t w = 5, h = 2;
    std::vector<uint8_t> pairs;
    // Each pixel is a colour column and a range number. Ranges run from 0 to 8 here, so two of
    // them, 7 and 8, lie past the seven the creature has colours for.
    for (uint32_t i = 0; i < w * h; ++i) pairs.insert(pairs.end(), {uint8_t(10 + i), uint8_t(i % 9)});
    CResourcePaperdoll doll;
    ASSERT_TRUE(LoadLocal(doll, WritePaperdoll(w, h, pairs)));
    // Seven different rows, one for each creature colour, so that mixing up two ranges cannot go
    // unseen.
    const uint8_t values[7] = {1, 2, 3, 4, 5, 6, 7};
    ASSERT_TRUE(doll.MakeBitmap(CResourceName("DOLL1"), false, values));

    auto* made = dynamic_cast<CResourceBitmap*>(dimmFindResource(CResourceName("DOLL1"), 1, false));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->m_nFolder, dimmGetSaveSetStamp()) << "in the save set";
    ASSERT_NE(made->Demand(), nullptr);
    // The term w % 4 is the row padding, as 3w + w is a multiple of 4. For w = 5 a row is 15 + 1 =
    // 16 bytes, and the file has 54 + 2 * 16 = 86.
    EXPECT_EQ(made->m_nSize, int(54 + h * (w * 3 + w % 4)));
    // Maps a pixel's range to its place in values, which are in another order. Pixel 0 has column
    // 10 and range 0, takes values[3] = 4 as its row, and is expected as blue 10, green 4, red 10
    // ^ 4 = 14.
    const int table[7] = {3, 6, 0, 5, 4, 1, 2};
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const uint8_t c = pairs[(y * w + x) * 2], k = pairs[(y * w + x) * 2 + 1];
            // Ranges from 7 up have no creature colour and are expected black.
            uint32_t want = 0;
            if (k < 7) {
                const int v = values[table[k]];
                want = uint32_t(c | v << 8 | (c ^ v) << 16);
            }
            uint32_t got = 0;
            // Row r of the bitmap is row r of the doll: stored bottom-up, so h - 1 - r from the top.
            ASSERT_TRUE(made->GetPixel(int(x), int(h - 1 - y), got));
            EXPECT_EQ(got, want) << x << "," << y << " range " << int(k);
        }
    ASSERT_TRUE(doll.MakeBitmap(CResourceName("DOLL2"), true, values));
    // The second argument decides where the bitmap is kept: true leaves it out of the save set,
    // with folder -1.
    EXPECT_EQ(dimmFindResource(CResourceName("DOLL2"), 1, false)->m_nFolder, -1);
}

TEST_F(Paperdolls, WithoutThePaletteBitmapNothingIsMade) {
    CResourcePaperdoll doll;
    // The doll itself is valid, so the missing MPAL256 bitmap is the one reason left to fail.
    ASSERT_TRUE(LoadLocal(doll, WritePaperdoll(1, 1, std::vector<uint8_t>{1, 1})));
    const uint8_t values[7] = {};
    EXPECT_FALSE(doll.MakeBitmap(CResourceName("DOLL3"), false, values));
    // A failed call must not leave an empty resource behind under the new name; the lookup does
    // not create one itself.
    EXPECT_EQ(dimmFindResource(CResourceName("DOLL3"), 1, false), nullptr);
}

TEST(Paperdoll, ShortOrForeignDataIsRefused) {
    test::LogCapture log;
    CResourcePaperdoll doll;
    // A 3 x 2 doll needs 6 pairs or 12 bytes, one more than given. The pixels come last in the
    // file, so adding a single byte below makes it complete.
    std::vector<uint8_t> bytes = WritePaperdoll(3, 2, std::vector<uint8_t>(11));
    EXPECT_FALSE(LoadLocal(doll, bytes));
    EXPECT_TRUE(log.Contains("pixels"));
    bytes.push_back(0);
    EXPECT_TRUE(LoadLocal(doll, bytes));
    // Changes the signature of a file that was just accepted, so nothing else can be the cause of
    // the refusal.
    bytes[3] = 'X';
    EXPECT_FALSE(LoadLocal(doll, bytes));
    EXPECT_TRUE(log.Contains("not a paper doll"));
}

// ---- PNG pictures ----

TEST(Png, DecodesToFourChannels) {
    std::vector<uint8_t> rgba = Quadrants(7, 5);
    // A nearly transparent red pixel must keep its full 255 of red, which shows that colours are
    // not scaled by alpha.
    rgba[3] = 10;
    std::vector<uint8_t> back;
    int w = 0, h = 0;
    std::string error;
    ASSERT_TRUE(DecodePng(WritePng(7, 5, rgba), back, w, h, error)) << error;
    EXPECT_EQ(w, 7);
    EXPECT_EQ(h, 5);
    EXPECT_EQ(back, rgba);
    CResourcePng png;
    ASSERT_TRUE(LoadLocal(png, WritePng(7, 5, rgba)));
    EXPECT_EQ(png.m_nWidth, 7);
    EXPECT_EQ(png.m_nTexture, 0) << "no back end started";
}

TEST(Png, DamagedPicturesAreRefused) {
    const std::vector<uint8_t> good = WritePng(7, 5, Quadrants(7, 5));
    // The cuts fall inside the 8-byte signature, inside the header chunk, which ends at byte 33,
    // and 20 bytes before the end, which removes the 12-byte end chunk and the tail of the data
    // before it.
    for (size_t cut : {size_t(4), size_t(30), good.size() - 20}) {
        std::vector<uint8_t> back;
        int w = 0, h = 0;
        std::string error;
        EXPECT_FALSE(DecodePng({good.data(), cut}, back, w, h, error)) << cut;
        EXPECT_FALSE(error.empty());
    }
    test::LogCapture log;
    CResourcePng png;
    png.m_pszName = "BROKEN";
    EXPECT_FALSE(LoadLocal(png, std::vector<uint8_t>(good.begin(), good.begin() + 30)));
    EXPECT_TRUE(log.Contains("BROKEN.png"));
    struct SCase {
        const char* name;
        // PNG numbers have their high byte first. The first chunk after the header begins at byte
        // 33 with its length, and the value written there reads as 0x7FFFFFF0. Bytes 16 and 20 are
        // the high bytes of the width and the height.
        std::function<void(std::vector<uint8_t>&)> damage;
        const char* why;
    } cases[] = {
        // The decoder would allocate what a data chunk states before reading it.
        {"a chunk past the end", [](std::vector<uint8_t>& b) { PutU32(b, 33, 0xF0FFFF7F); }, "runs past the end"},
        // The decoder would allocate the picture before finding its data short.
        {"a picture its data cannot hold", [](std::vector<uint8_t>& b) { b[16] = 0x1F; b[20] = 0x1F; }, "cannot hold"},
        {"too wide", [](std::vector<uint8_t>& b) { b[16] = 0x40; }, "cannot hold"},
    };
    for (const SCase& c : cases) {
        std::vector<uint8_t> bytes = good;
        c.damage(bytes);
        std::vector<uint8_t> back;
        int w = 0, h = 0;
        std::string error;
        EXPECT_FALSE(DecodePng(bytes, back, w, h, error)) << c.name;
        EXPECT_NE(error.find(c.why), std::string::npos) << c.name << ": " << error;
    }
}

TEST(Png, ImageMagickPicturesDecodeToItsPixels) {
    test::TempDir dir;
    // The picture has a ramp in each direction and a blue pattern, so swapped axes or channels
    // show. The program must be installed at this path for the test to pass.
    const std::string source = "/usr/bin/convert -size 33x21 xc: -channel R -fx i/w -channel G -fx j/h "
                               "-channel B -fx '(i*j%5)/5' +channel ";
    // One picture for each way of storing pixels: with alpha, with a palette, gray, interlaced,
    // and 16 bits per channel.
    const char* options[] = {"-depth 8 PNG32:", "-type palette PNG8:", "-colorspace gray -depth 8 PNG:", "-interlace PNG PNG24:",
                             "-alpha set -channel A -fx 'i/w' +channel -depth 16 PNG64:"};
    for (const char* o : options) {
        const std::string png = dir / "x.png", rgba = dir / "x.rgba";
        ASSERT_EQ(std::system((source + o + "'" + png + "'").c_str()), 0) << o;
        // The same program decodes its own PNG to raw 8-bit RGBA, which serves as the reference.
        ASSERT_EQ(std::system(("/usr/bin/convert '" + png + "' -depth 8 rgba:'" + rgba + "'").c_str()), 0) << o;
        const std::string file = test::ReadFile(png), want = test::ReadFile(rgba);
        std::vector<uint8_t> got;
        int w = 0, h = 0;
        std::string error;
        ASSERT_TRUE(DecodePng({reinterpret_cast<const uint8_t*>(file.data()), file.size()}, got, w, h, error)) << o << error;
        EXPECT_EQ(w, 33);
        EXPECT_EQ(h, 21);
        ASSERT_EQ(got.size(), want.size()) << o;
        int off = 0;
        // Keeps the largest difference of any byte, so one wrong pixel is enough to fail the
        // check.
        for (size_t i = 0; i < got.size(); ++i) off = std::max(off, std::abs(int(got[i]) - int(uint8_t(want[i]))));
        // 16-bit channels come down to 8 bits by truncation in one and rounding in the other.
        EXPECT_LE(off, std::string(o).find("16") != std::string::npos ? 1 : 0) << o;
    }
}

TEST(ImageResources, SamplePicturesParse) {
    const std::string folder = test::BinaryPath("/sample/override/");
    for (const char* name : {"MPALETTE.bmp", "MPAL256.bmp"}) {
        CResourceBitmap b;
        ASSERT_TRUE(LoadLocal(b, test::ReadFile(folder + name))) << name;
        int w = 0, h = 0;
        b.GetSize(w, h);
        EXPECT_EQ(b.GetBitsPerPixel(), 24) << name;
        // The colour ranges have a row for every colour index the appearance lists name.
        EXPECT_EQ(w, std::string(name) == "MPALETTE.bmp" ? 12 : 256) << name;
        EXPECT_EQ(h, std::string(name) == "MPALETTE.bmp" ? 256 : 64) << name;
    }
    CCellAnimation numbers;
    ASSERT_TRUE(LoadLocal(numbers, test::ReadFile(folder + "NUMBERS.bam")));
    EXPECT_EQ(numbers.Layout().CycleCount(), 2);
    // The second cycle runs through the ten frames of the first in reverse, so position 0 must be
    // the same entry as position 9 there.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(numbers.GetFrame(1, i), numbers.GetFrame(0, 9 - i)) << i;
}

TEST(ImageResources, FactoryMakesEachPictureClass) {
    CResourceFactory factory;
    // The factory knows the picture types once they are registered, so this comes before the first
    // Create.
    RegisterMediaResourceTypes(factory);
    struct SCase {
        int type;
        // The checks capture nothing and so convert to plain function pointers. A failed cast or a
        // null resource both give false.
        bool (*is)(CResource*);
    } cases[] = {
        {1, [](CResource* r) { return dynamic_cast<CResourceBitmap*>(r) != nullptr; }},
        {6, [](CResource* r) { return dynamic_cast<CResourcePaperdoll*>(r) != nullptr; }},
        {1000, [](CResource* r) { return dynamic_cast<CCellAnimation*>(r) != nullptr; }},
        {1003, [](CResource* r) { return dynamic_cast<CResourceTiles*>(r) != nullptr; }},
        {1004, [](CResource* r) { return dynamic_cast<CResourceMosaic*>(r) != nullptr; }},
        {1028, [](CResource* r) { return dynamic_cast<CResourceTexturePage*>(r) != nullptr; }},
        {1035, [](CResource* r) { return dynamic_cast<CResourcePng*>(r) != nullptr; }},
    };
    for (const SCase& c : cases) {
        CResource* r = factory.Create(c.type);
        EXPECT_TRUE(c.is(r)) << c.type;
        // The created resource belongs to the caller.
        delete r;
    }
}

}  // namespace
