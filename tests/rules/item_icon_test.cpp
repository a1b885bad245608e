// Where an item icon shows in its slot: centred whole when it fits, else cut to a centred
// rectangle that fits the slot less 4 a side with the icon's proportions.
#include <gtest/gtest.h>

#include "rules/item_icon.h"

namespace {

TEST(ItemIcon, TheIconIsCentredAndCutToTheRoomWithItsProportions) {
    struct SCase {
        const char* what;
        int32_t w, h;
        CRectangle expected;
    };
    // A 40 x 40 slot at (100, 200): the room is 36 x 36.
    const CRectangle slot{100, 200, 140, 240};
    const SCase cases[] = {
        {"smaller: centred whole", 20, 10, {110, 215, 130, 225}},
        {"exactly the room", 36, 36, {102, 202, 138, 238}},
        {"too wide: width to the room, height in proportion", 72, 36, {102, 211, 138, 229}},
        {"too tall: height to the room, width in proportion", 18, 72, {115, 202, 124, 238}},
        {"too wide and still too tall", 72, 144, {111, 202, 129, 238}},
    };
    for (const SCase& c : cases) {
        const CRectangle r = ItemIconRect(slot, slot, c.w, c.h);
        EXPECT_EQ(r.left, c.expected.left) << c.what;
        EXPECT_EQ(r.top, c.expected.top) << c.what;
        EXPECT_EQ(r.right, c.expected.right) << c.what;
        EXPECT_EQ(r.bottom, c.expected.bottom) << c.what;
    }
}

}  // namespace
