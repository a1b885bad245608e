// Floating texts on an area of a game: how long they last, their fade, the owners they follow, the
// kind that stands alone in engine mode 3 and their counting while the clock stands.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/app/engine_mode.h"
#include "game/game_fixture.h"
#include "game/object_id_table.h"
#include "media/text/font.h"
#include "support/temp_dir.h"
#include "world/objects/game_floating_text.h"
#include "world/scripting/script_runner.h"

namespace {

// Runs floating texts tick by tick on an area of a started game and checks them from creation to
// removal. The fixture installs two fonts before the game starts, sets the global engine mode anew
// for each test and makes area 0. Make creates a text on that area, the tests then drive it by
// calling AIUpdate themselves, and Gone asks the object id table whether it still exists. A text
// that has not ended by itself is taken out with RemoveFromArea.
class FloatingTextTest : public test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        Install("override/FLOATTXT.ttf", test::ReadFile("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"));
        Install("override/BOOKMANI.ttf", test::ReadFile("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"));
        Start();
        g_nEngineMode = 1;
        m_area = NewArea(0, "AR0400");
        Game().m_nVisibleArea = 0;
    }
    CGameFloatingText* Make(const char* words, int32_t duration, uint16_t fade, bool keep, int32_t owner = -1,
                            uint8_t kind = 0) {
        CGameFloatingText* text = CGameFloatingText::Create(m_area, CPosition{200, 200}, 0, duration, fade,
                                                            CTextString(words), keep, owner, kind, 0xFFFFFF);
        // EXPECT and not ASSERT, because the ASSERT macros return without a value and so cannot
        // stand in a function that returns a pointer.
        EXPECT_NE(text, nullptr);
        return text;
    }
    // Asks by id, since the pointer must not be followed once the text has ended. Callers
    // therefore copy m_id before the update that may end it.
    static bool Gone(int32_t id) { return FindObjectById(id) == nullptr; }

    CGameArea* m_area = nullptr;
};

// The count is duration * (lines + 1): three lines at 30 give 30 * 4 = 120 and one line gives 30 *
// 2 = 60. A kept text takes the 30 as it is, however many lines it has.
TEST_F(FloatingTextTest, ADurationIsMultipliedByOneMoreThanTheLinesUnlessKept) {
    struct Case {
        const char* words;
        bool keep;
        int32_t ticks;
    };
    for (const Case c : {Case{"one\ntwo\nthree", false, 120}, Case{"one", false, 60}, Case{"one\ntwo\nthree", true, 30}}) {
        SCOPED_TRACE(c.words);
        CGameFloatingText* text = Make(c.words, 30, 0, c.keep);
        EXPECT_EQ(text->m_nTicksLeft, c.ticks);
        text->RemoveFromArea();
    }
    // The font is drawn at the game's font zoom.
    Game().m_options.m_nZoom = 150;
    CGameFloatingText* text = Make("one", 30, 0, false);
    EXPECT_EQ(text->m_font->m_nScale, 150);
    text->RemoveFromArea();
}

TEST_F(FloatingTextTest, TheLastTicksFadeToGreyAndTheTextGoesWhenTheTimeIsUp) {
    struct Case {
        uint16_t fade;
        // One grey for each update, read after the count has gone down. With 12 ticks and a fade
        // of 10, the first two updates leave 11 and 10 and stay at 255. With 9 left it is 239,
        // which fits 100 + 155 * 9 / 10 rounded down, and with 0 left it is 100.
        std::vector<uint32_t> greys;
    };
    // A fade of no ticks leaves the text white to its end (and divides by nothing).
    for (const Case& c : {Case{10, {255, 255, 239, 224, 208, 193, 177, 162, 146, 131, 115, 100}},
                          Case{0, std::vector<uint32_t>(12, 255)}}) {
        SCOPED_TRACE(c.fade);
        CGameFloatingText* text = Make("fading", 12, c.fade, true);
        std::vector<uint32_t> greys;
        for (int tick = 0; tick < 12; ++tick) {
            text->AIUpdate();
            const uint32_t colour = text->m_font->GetColor();
            // The product copies the low byte into all three channels, so 0xEF must come back as
            // 0xEFEFEF. A tint or a set top byte would break the equality.
            EXPECT_EQ(colour, (colour & 0xFF) * 0x010101u) << "grey";
            greys.push_back(colour & 0xFF);
        }
        EXPECT_EQ(greys, c.greys);
        const int32_t id = text->m_id;
        // The twelfth update left 0 ticks with the text still standing; it is the thirteenth that
        // removes it.
        text->AIUpdate();
        EXPECT_TRUE(Gone(id));
    }
}

TEST_F(FloatingTextTest, ANegativeDurationNeverEndsNorFadesButItsOwnersDeathEndsIt) {
    CGameSprite* owner = NewCreature();
    ASSERT_TRUE(owner->AddToArea(m_area, CPosition{300, 320}, 0, 0));
    CGameFloatingText* text = Make("forever", -1, 10, true, owner->m_id);
    const int32_t id = text->m_id;
    for (int tick = 0; tick < 500; ++tick) text->AIUpdate();
    ASSERT_FALSE(Gone(id));
    EXPECT_EQ(text->m_nTicksLeft, -1);
    // -1 is below the fade of 10, so a bare comparison of the two would have greyed the text.
    EXPECT_EQ(text->m_font->GetColor(), 0xFFFFFFu);
    // It follows its owner.
    owner->m_pos = CPosition{340, 360};
    text->AIUpdate();
    EXPECT_EQ(text->m_pos.x, 340);
    EXPECT_EQ(text->m_pos.y, 360);
    // The owner is gone: so is the text at its next update.
    owner->RemoveAndDelete();
    ASSERT_FALSE(Gone(id));
    text->AIUpdate();
    EXPECT_TRUE(Gone(id));
}

TEST_F(FloatingTextTest, AScriptRunnerOwnerLeavesTheTextWhereItStands) {
    CScriptRunner* runner = CScriptRunner::CScriptRunnerForArea();
    ASSERT_NE(runner, nullptr);
    ASSERT_TRUE(runner->AddToArea(m_area, CPosition{10, 10}, 0, 0));
    CGameFloatingText* text = Make("stirs", 30, 0, true, runner->m_id);
    EXPECT_EQ(text->m_pos.x, 200) << "its own point, not the runner's";
    // The runner moves before the update, so a text that followed this kind of owner would land on
    // 50, 60.
    runner->m_pos = CPosition{50, 60};
    text->AIUpdate();
    EXPECT_EQ(text->m_pos.x, 200);
    EXPECT_EQ(text->m_pos.y, 200);
    EXPECT_FALSE(Gone(text->m_id));
    text->RemoveFromArea();
    runner->RemoveAndDelete();
}

// Creating a kind-1 text in mode 3 only records its id in s_nCurrentUniqueId. The older text finds
// itself replaced in its own AIUpdate, so for a while both exist.
TEST_F(FloatingTextTest, InModeThreeASecondKindOneTextEndsTheFirstAtItsNextUpdate) {
    g_nEngineMode = 3;
    CGameFloatingText* first = Make("first", 30, 0, true, -1, 1);
    EXPECT_EQ(CGameFloatingText::s_nCurrentUniqueId, first->m_id);
    const int32_t firstId = first->m_id;
    CGameFloatingText* second = Make("second", 30, 0, true, -1, 1);
    EXPECT_EQ(CGameFloatingText::s_nCurrentUniqueId, second->m_id);
    // A text of another kind takes nothing's place.
    CGameFloatingText* plain = Make("plain", 30, 0, true, -1, 0);
    EXPECT_EQ(CGameFloatingText::s_nCurrentUniqueId, second->m_id);
    ASSERT_FALSE(Gone(firstId)) << "still there until it updates";
    first->AIUpdate();
    EXPECT_TRUE(Gone(firstId));
    second->AIUpdate();
    plain->AIUpdate();
    // Down from 30 to 29: both were counted and neither was ended, the second because it is the
    // current one, the plain one because its kind is 0.
    EXPECT_EQ(second->m_nTicksLeft, 29);
    EXPECT_EQ(plain->m_nTicksLeft, 29);
    // The current one gone, none is current.
    second->RemoveFromArea();
    EXPECT_EQ(CGameFloatingText::s_nCurrentUniqueId, -1);
    plain->RemoveFromArea();

    // Outside engine mode 3 kind 1 is a kind like any other.
    g_nEngineMode = 1;
    CGameFloatingText* a = Make("a", 30, 0, true, -1, 1);
    CGameFloatingText* b = Make("b", 30, 0, true, -1, 1);
    a->AIUpdate();
    EXPECT_EQ(a->m_nTicksLeft, 29);
    a->RemoveFromArea();
    b->RemoveFromArea();
    EXPECT_EQ(CGameFloatingText::s_nCurrentUniqueId, -1);
}

TEST_F(FloatingTextTest, WhileTheClockStandsItCountsOnEverySecondFrame) {
    CGameFloatingText* text = Make("paused", 30, 0, true);
    int updates = 0;
    // Ten frames with the clock stopped let five updates through, so the count goes from 30 to 25.
    for (uint32_t frame = 0; frame < 10; ++frame)
        if (text->IsUpdateDue(false, frame)) {
            text->AIUpdate();
            ++updates;
        }
    EXPECT_EQ(updates, 5);
    EXPECT_EQ(text->m_nTicksLeft, 25);
    text->RemoveFromArea();
}

}  // namespace
