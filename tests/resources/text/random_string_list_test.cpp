/*
 * Checks a weighted list of string references: how many entries are taken from the data and which
 * one a random number picks. The stored count is only an upper limit, and weights are added into
 * running totals that the pick searches.
 */
#include <gtest/gtest.h>

#include "core/types/byte_writer.h"
#include "core/types/random.h"
#include "resources/text/random_string_list.h"

namespace {

std::vector<uint8_t> List(uint32_t count, std::initializer_list<std::pair<int32_t, int32_t>> entries) {
    CByteWriter w;
    w.U32(count);
    for (auto [reference, weight] : entries) {
        w.I32(reference);
        w.I32(weight);
    }
    return w.Take();
}

}  // namespace

TEST(RandomStringList, CountIsCutToTheWholeEntriesPresent) {
    CRandomStringList list;
    EXPECT_EQ(list.ParseData(List(5, {{10, 1}, {11, 2}, {12, 3}}), "A.SRC"), 3);
    EXPECT_EQ(list.GetTotalWeight(), 6);
    std::vector<uint8_t> ragged = List(2, {{10, 1}, {11, 2}});
    ragged.pop_back();  // the second entry is cut short
    // After the 4-byte count 15 bytes remain, which hold one whole 8-byte entry.
    EXPECT_EQ(list.ParseData(ragged, "B.SRC"), 1);
    EXPECT_EQ(list.ParseData(List(0xFFFFFFFF, {{1, 1}}), "C.SRC"), 1);
    const uint8_t shortData[] = {1, 0, 0};
    EXPECT_EQ(list.ParseData(shortData, "D.SRC"), 0);
    EXPECT_EQ(list.PickRandom(), -1);
}

TEST(RandomStringList, PicksByRunningTotal) {
    CRandomStringList list;
    list.ParseData(List(2, {{100, 1}, {200, 3}}), "A.SRC");
    // The roll is the number times (total + 1), shifted right by 15. With a total of 4, 0 gives
    // roll 0 and 0x7FFF gives roll 4, which falls to the second entry.
    EXPECT_EQ(list.PickFor(0), 100);
    EXPECT_EQ(list.PickFor(0x7FFF), 200);
    EXPECT_EQ(list.PickFor(0x18000), 100);  // only the low 15 bits count

    // Weights of 0 or less count as 1.
    list.ParseData(List(3, {{1, 0}, {2, -5}, {3, 1}}), "B.SRC");
    EXPECT_EQ(list.GetTotalWeight(), 3);
    EXPECT_EQ(list.GetEntry(1).m_nRunningTotal, 2);

    EngineSeed(1);  // 41, 18467, ...
    list.ParseData(List(2, {{100, 1}, {200, 3}}), "A.SRC");
    EXPECT_EQ(list.PickRandom(), 100);  // (5 * 41) >> 15 = 0
    EXPECT_EQ(list.PickRandom(), 200);  // (5 * 18467) >> 15 = 2
}

TEST(RandomStringList, LargeWeightsDoNotOverflow) {
    CRandomStringList list;
    list.ParseData(List(3, {{1, 0x7FFFFFFF}, {2, 0x7FFFFFFF}, {3, 0x7FFFFFFF}}), "BIG.SRC");
    EXPECT_EQ(list.GetTotalWeight(), 3 * int64_t(0x7FFFFFFF));
    EXPECT_EQ(list.PickFor(0), 1);
    EXPECT_EQ(list.PickFor(0x7FFF), 3);
    // Half the range gives roll 3221225471, between the running totals 2147483647 and 4294967294,
    // so the second entry is picked.
    EXPECT_EQ(list.PickFor(0x4000), 2);
}
