/*
 * Tests a little-endian byte writer and a reader that checks its bounds. Nothing in the data marks
 * types, so values must be read in the order and widths they were written. A read that does not
 * fit consumes nothing and leaves the reader failed, so the range checks take a new reader after
 * an expected failure.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"

TEST(ByteIo, RoundTripOfEveryWidth) {
    CByteWriter w;
    w.U8(0xAB);
    w.U16(0xBEEF);
    w.U32(0xDEADBEEF);
    w.U64(0x0123456789ABCDEFull);
    w.I16(-2);
    w.I32(-123456);
    w.F32(1.5f);
    w.Text("AREA01", 8);
    // The fields are packed without padding, 33 bytes in all; the six letters of the text still
    // fill their 8.
    ASSERT_EQ(w.Size(), 1u + 2 + 4 + 8 + 2 + 4 + 4 + 8);
    // Little-endian on the wire.
    EXPECT_EQ(w.Data()[1], 0xEF);
    EXPECT_EQ(w.Data()[2], 0xBE);

    CByteReader r(w.Data(), "fixture");
    uint8_t u8;
    uint16_t u16;
    uint32_t u32;
    uint64_t u64;
    int16_t i16;
    int32_t i32;
    float f;
    char text[9];
    ASSERT_TRUE(r.U8(u8) && r.U16(u16) && r.U32(u32) && r.U64(u64) && r.I16(i16) && r.I32(i32) &&
                r.F32(f) && r.Text(text, 8));
    EXPECT_EQ(u8, 0xAB);
    EXPECT_EQ(u16, 0xBEEF);
    EXPECT_EQ(u32, 0xDEADBEEFu);
    EXPECT_EQ(u64, 0x0123456789ABCDEFull);
    EXPECT_EQ(i16, -2);
    EXPECT_EQ(i32, -123456);
    EXPECT_EQ(f, 1.5f);
    EXPECT_STREQ(text, "AREA01");
    EXPECT_EQ(r.Remaining(), 0u);
    EXPECT_FALSE(r.Failed());
}

TEST(ByteIo, ReadPastTheEndFailsNamesTheOffsetAndStaysFailed) {
    const uint8_t bytes[] = {1, 2, 3};
    CByteReader r(bytes, "TEST.ARE");
    uint16_t a;
    uint32_t b;
    ASSERT_TRUE(r.U16(a));
    EXPECT_FALSE(r.U32(b));
    EXPECT_TRUE(r.Failed());
    EXPECT_EQ(r.Offset(), 2u);  // nothing consumed by the failed read
    EXPECT_NE(r.Error().find("TEST.ARE"), std::string::npos);
    EXPECT_NE(r.Error().find("offset 2"), std::string::npos);
    uint8_t c;
    EXPECT_FALSE(r.U8(c));  // sticky, even though one byte is left
}

TEST(ByteIo, FullTextFieldIsTerminatedAndShortFieldStopsAtNul) {
    const uint8_t bytes[] = {'A', 'B', 'C', 'D', 'X', 0, 'Y', 'Z'};
    CByteReader r(bytes);
    // One byte more than the field, for the terminator that follows a full four letters.
    char out[5];
    ASSERT_TRUE(r.Text(out, 4));
    EXPECT_STREQ(out, "ABCD");
    ASSERT_TRUE(r.Text(out, 4));
    EXPECT_STREQ(out, "X");
}

TEST(ByteIo, TablesAndBlocksAreCheckedAgainstTheData) {
    std::vector<uint8_t> bytes(100);
    // An empty table may start at the end, 100, but not at 101. In the last case
    // 0x4000000000000001 times 4 wraps to 4 in 64 bits, which would seem to fit.
    struct Case {
        size_t offset;
        uint64_t count;
        size_t record;
        bool inside;
    } cases[] = {
        {0, 10, 10, true},   {90, 1, 10, true},  {100, 0, 10, true}, {91, 1, 10, false},
        {101, 0, 1, false},  {0, 11, 10, false}, {8, 0xFFFFFFFFFFFFFFFFull, 16, false},
        {4, 0x4000000000000001ull, 4, false},
    };
    for (const Case& c : cases) {
        CByteReader r(bytes, "table");
        EXPECT_EQ(r.CheckTable(c.offset, c.count, c.record, "entries"), c.inside)
            << c.offset << " " << c.count << " " << c.record;
        EXPECT_EQ(r.Failed(), !c.inside);
    }
    CByteReader r(bytes);
    CByteReader sub;
    EXPECT_TRUE(r.Sub(50, 50, sub));
    EXPECT_EQ(sub.Size(), 50u);
    EXPECT_FALSE(r.Sub(51, 50, sub));
    CByteReader r2(bytes);
    // SIZE_MAX + 2 wraps to 1, so a plain sum would pass as inside.
    EXPECT_FALSE(r2.Sub(SIZE_MAX, 2, sub));
    CByteReader r3(bytes);
    // The end itself is a valid position.
    EXPECT_TRUE(r3.Seek(100));
    EXPECT_FALSE(r3.Seek(101));
}
