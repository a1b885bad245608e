// Overhead texts on a real area of a game: their lives, fading, rising and waiting for their place,
// the hovered kind, the replace rules and the party-death countdown.
#include <gtest/gtest.h>

#include <string>

#include "game/game_fixture.h"
#include "support/temp_dir.h"
#include "world/objects/overhead_text.h"

namespace {

// Builds a real area with one creature in it as the owner of the texts, and sets the world clock
// to 1000. No game loop runs here: a test calls Update() itself and moves the clock by hand, so
// each step of a text's life can be checked at an exact tick.
class OverheadTextTest : public test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // The font has to be in the override folder before Start(). InstallFont() is virtual so
        // that a derived fixture can leave it out.
        if (InstallFont())
            Install("override/BOOKMANI.ttf", test::ReadFile("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"));
        Start();
        m_area = NewArea(0, "AR0300");
        Game().m_nVisibleArea = 0;
        Game().m_worldTimer.m_gameTime = 1000;
        m_owner = NewCreature();
        ASSERT_TRUE(m_owner->AddToArea(m_area, CPosition{300, 300}, 0, 0));
    }
    virtual bool InstallFont() { return true; }
    // The default owner -2 stands for the fixture's creature, which leaves -1 free to mean no
    // owner. Returns nullptr when the area's list did not grow: the area has then discarded the
    // new object, so the pointer must not be used.
    COverheadText* Add(const char* words, uint32_t flags, int32_t kind, bool replace = false, int32_t owner = -2) {
        auto* text = new COverheadText(CTextString(words), -1, -1, owner == -2 ? m_owner->m_id : owner, 0xFFFFFF,
                                       flags, kind);
        const int count = m_area->m_lOverheadTexts.GetCount();
        EXPECT_EQ(m_area->AddOverheadText(text, replace, false), 0);
        return m_area->m_lOverheadTexts.GetCount() > count ? text : nullptr;
    }
    // One tick of the area's text ageing: update, then the clock moves on.
    void Tick(COverheadText* text) {
        text->Update();
        ++Game().m_worldTimer.m_gameTime;
    }
    uint32_t Now() { return Game().m_worldTimer.m_gameTime; }

    CGameArea* m_area = nullptr;
    CGameSprite* m_owner = nullptr;
};

TEST_F(OverheadTextTest, ALifeIsTheTextLengthAtLeastFifteenTicks) {
    for (const std::string& words : {std::string("abc"), std::string(40, 'x'), std::string()}) {
        const COverheadText text(CTextString(words.c_str()), 0, 0, -1, 0, 0, 0);
        // Lengths 3 and 0 both give 15 ticks, length 40 gives 40.
        EXPECT_EQ(text.m_nExpiry - Now(), words.size() < 15 ? 15u : uint32_t(words.size())) << words;
        EXPECT_GT(text.m_rBox.right, 0) << "the box is measured with the font";
    }
}

TEST_F(OverheadTextTest, FadingInThenOutOverAFortyTickLife) {
    COverheadText* text = Add(std::string(40, 'f').c_str(), COverheadText::kFadeIn | COverheadText::kFadeOut, 0);
    const uint32_t expiry = text->m_nExpiry;
    int update = 0, fadeOutStart = -1;
    while (Now() < expiry) {
        // Taken before Update(): update n sees 41 - n ticks left, so the first sees 40 and the
        // 26th sees 15.
        const uint32_t left = expiry - Now();
        ++update;
        const bool wasFadingOut = text->m_bFadingOut != 0;
        text->Update();
        if (update == 15) EXPECT_EQ(text->m_nTransparency, 0) << "opaque at the 15th update";
        // Fading in takes 17 off 255 at each update: 238 after the first, 17 after the 14th and 0
        // after the 15th, as 15 * 17 = 255.
        if (update < 15) EXPECT_EQ(text->m_nTransparency, 255 - 17 * update);
        if (!wasFadingOut && text->m_bFadingOut != 0) {
            fadeOutStart = update;
            EXPECT_EQ(left, 15u);
        }
        ++Game().m_worldTimer.m_gameTime;
    }
    EXPECT_EQ(fadeOutStart, 26);
    // 238 is 14 * 17, one step short of fully transparent, so the text ends before it would reach
    // 255.
    EXPECT_EQ(text->m_nTransparency, 238) << "at the last update before the expiry";
    text->Update();
    EXPECT_TRUE(text->IsExpired());
}

TEST_F(OverheadTextTest, ASecondRisingTextWaitsUntilTheFirstHasRisenOutOfItsWay) {
    COverheadText* first = Add("rising one", COverheadText::kRising, 0);
    COverheadText* second = Add("rising two", COverheadText::kRising, 0);
    // The first outlives the wait.
    first->SetExpiry(500);
    const uint32_t secondExpiry = second->m_nExpiry;
    int waited = 0;
    // The limit of 200 ticks makes a text that never finds its place fail the assertion below
    // instead of looping forever.
    for (int tick = 0; tick < 200 && second->m_bPlaced == 0; ++tick) {
        // The first text moves before the second looks for room, so the second sees the rise of
        // the same tick.
        first->Update();
        second->Update();
        if (second->m_bPlaced == 0) ++waited;
        ++Game().m_worldTimer.m_gameTime;
    }
    ASSERT_EQ(second->m_bPlaced, 1);
    EXPECT_GT(waited, 10) << "the box is a line high and the first rises a pixel a tick";
    EXPECT_EQ(second->m_nExpiry, secondExpiry + uint32_t(waited)) << "waiting does not shorten the life";
    // The tick that places the second text is not counted in waited, but the first rose in it too,
    // hence the extra one.
    EXPECT_FLOAT_EQ(first->m_fRise, float(waited + 1));
    EXPECT_EQ(second->m_fRise, 1.0f) << "placed, it rises in the same update";
    // The second is let in as soon as the two boxes overlap by no more than one pixel.
    EXPECT_LE(first->GetZoomedRect().bottom, second->GetZoomedRect().top + 1);
    EXPECT_EQ(first->m_ptAnchor.x, 300) << "the texts follow their owner";

    // Another owner's rising text is not in the way.
    CGameSprite* other = NewCreature();
    ASSERT_TRUE(other->AddToArea(m_area, CPosition{300, 300}, 0, 0));
    COverheadText* third = Add("rising three", COverheadText::kRising, 0, false, other->m_id);
    third->Update();
    EXPECT_EQ(third->m_bPlaced, 1);
}

TEST_F(OverheadTextTest, AHoverTextLivesWhileItsOwnerIsHovered) {
    m_area->m_iHoverObject = m_owner->m_id;
    COverheadText* text = Add("hovered", 0, COverheadText::kKindHover);
    const uint32_t expiry = text->m_nExpiry;
    while (Now() < expiry + 30) Tick(text);
    EXPECT_FALSE(text->IsExpired()) << "long past its expiry";
    m_area->m_iHoverObject = -1;
    // The clock goes back to ten ticks before the expiry, so that age cannot be what ends the
    // text.
    Game().m_worldTimer.m_gameTime = expiry - 10;
    text->Update();
    EXPECT_TRUE(text->IsExpired()) << "the hover moved away, before the expiry";
}

TEST_F(OverheadTextTest, TheReplaceFlagRules) {
    m_area->m_iHoverObject = m_owner->m_id;
    COverheadText* hover = Add("name", 0, COverheadText::kKindHover);
    // The owner already has a hover text, so its words are changed in place and the list keeps its
    // single entry.
    EXPECT_EQ(Add("new name", 0, COverheadText::kKindHover, true), nullptr) << "the new object is discarded";
    EXPECT_STREQ(hover->m_text.c_str(), "new name");
    EXPECT_EQ(Add("under", 0, COverheadText::kKindUnderHover, true), nullptr);
    EXPECT_EQ(m_area->m_lOverheadTexts.GetCount(), 1);

    COverheadText* plain = Add("plain", 0, 0);
    ASSERT_NE(Add("plain again", 0, 2, false), nullptr) << "without the flag every text is appended";
    // A plain text with the flag is appended and ends the owner's earlier ones, except a hover
    // text whose owner is still hovered.
    COverheadText* last = Add("replacing", 0, 0, true);
    ASSERT_NE(last, nullptr);
    EXPECT_FALSE(hover->IsExpired()) << "the hovered kind 4 survives";
    EXPECT_TRUE(plain->IsExpired());
    EXPECT_FALSE(last->IsExpired());

    m_area->m_iHoverObject = -1;
    Add("again", 0, 0, true);
    EXPECT_TRUE(hover->IsExpired()) << "not hovered any more";
    // A null text is refused with 1, where the adds made through Add() return 0.
    EXPECT_EQ(m_area->AddOverheadText(nullptr, true, true), 1);
}

TEST_F(OverheadTextTest, ThePartyDeathCountdownTurnsFadingInToFadingOutAndStopsRising) {
    COverheadText* fading = Add("fading", 0x17, 0);
    // An owner of its own, so that neither text can stand in the other's way.
    COverheadText* rising = Add("rising", COverheadText::kRising, 0, false, NewCreature()->m_id);
    // The second owner is in the id table but nowhere in an area: it still resolves.
    for (int i = 0; i < 3; ++i) {
        fading->Update();
        rising->Update();
    }
    EXPECT_EQ(fading->m_nTransparency, 255 - 3 * 17);
    const float risen = rising->m_fRise;
    EXPECT_GT(risen, 0.0f);
    Game().m_nDeathCountdown = 50;
    fading->Update();
    rising->Update();
    // The whole flag word is replaced, not just the fade bit. A text that was not fading in, like
    // the rising one, is left with no flags and so does not start to fade out.
    EXPECT_EQ(fading->m_dwFlags, COverheadText::kFadeOut);
    // Three steps in had brought it to 204; the first step out adds 17 and gives 221, without a
    // jump to opaque.
    EXPECT_EQ(fading->m_nTransparency, 255 - 2 * 17) << "fading out from where it stood";
    EXPECT_EQ(rising->m_dwFlags, 0u);
    EXPECT_EQ(rising->m_fRise, risen);
    Game().m_nDeathCountdown = 0;
}

TEST_F(OverheadTextTest, AFixedTextNeverMovesAndAnOwnerThatGoesAwayLeavesItsTextStanding) {
    // Explicit coordinates and owner -1 make the text fixed: flags 0x07 neither fade it nor lift
    // it during the five ticks.
    auto* fixed = new COverheadText(CTextString("here"), 50, 60, -1, 0, 0x07, 0);
    m_area->AddOverheadText(fixed, false, false);
    for (int i = 0; i < 5; ++i) Tick(fixed);
    EXPECT_EQ(fixed->m_nTransparency, 0);
    EXPECT_EQ(fixed->m_fRise, 0.0f);
    EXPECT_EQ(fixed->m_ptAnchor.x, 50);

    // Unresolved while waiting: ended at once.
    COverheadText* orphan = Add("orphan", 0, 0, false, 123456);
    orphan->Update();
    EXPECT_TRUE(orphan->IsExpired());

    CGameSprite* walker = NewCreature();
    ASSERT_TRUE(walker->AddToArea(m_area, CPosition{400, 420}, 0, 0));
    COverheadText* text = Add("walker", 0, 0, false, walker->m_id);
    // This first update places the text. That is the difference from the orphan above: once
    // placed, a text outlives the loss of its owner and keeps the last anchor, here (410, 430).
    text->Update();
    walker->m_pos = CPosition{410, 430};
    text->Update();
    EXPECT_EQ(text->m_ptAnchor.x, 410);
    // The owner's id goes stale.
    text->m_iOwner = 987654;
    text->Update();
    EXPECT_FALSE(text->IsExpired());
    EXPECT_EQ(text->m_ptAnchor.y, 430);
}

TEST_F(OverheadTextTest, ClearingAnOwnersTextsEndsThemAll) {
    COverheadText* a = Add("one", 0, 0);
    // Another kind than the first, since clearing goes by owner and not by kind.
    COverheadText* b = Add("two", 0, 3);
    CGameSprite* other = NewCreature();
    ASSERT_TRUE(other->AddToArea(m_area, CPosition{100, 100}, 0, 0));
    COverheadText* c = Add("three", 0, 0, false, other->m_id);
    m_owner->ClearOverheadTexts();
    EXPECT_TRUE(a->IsExpired());
    EXPECT_TRUE(b->IsExpired());
    EXPECT_FALSE(c->IsExpired());
}

TEST_F(OverheadTextTest, TheRectanglesStandAroundTheAnchor) {
    auto* text = new COverheadText(CTextString("box"), 200, 100, -1, 0, 0, 0);
    // An odd width shows the rounding: half of 41 is cut to 20, so the box runs from 200 - 20 =
    // 180 to 180 + 41 = 221.
    text->m_rBox = CRectangle{0, 0, 41, 20};
    text->m_fRise = 10.7f;
    m_area->m_cViewport.m_fZoom = 2.0f;
    const CRectangle box = text->GetBoxRect(), raised = text->GetRaisedRect(), zoomed = text->GetZoomedRect();
    EXPECT_EQ(box.left, 180);
    EXPECT_EQ(box.right, 221);
    EXPECT_EQ(box.top, 100);
    EXPECT_EQ(raised.top, 100 - 100);
    EXPECT_EQ(raised.bottom, 120 - 100);
    // The zoomed rectangle is the raised one divided by the zoom of 2 and cut to whole pixels: 180
    // gives 90, 221 gives 110, 20 gives 10.
    EXPECT_EQ(zoomed.left, 90);
    EXPECT_EQ(zoomed.right, 110);
    EXPECT_EQ(zoomed.bottom, 10);
    // The text was never handed to an area, so the test still owns it.
    delete text;
}

// Without the font a text never finds its place: it is neither drawn nor aged.
class OverheadTextWithoutFont : public OverheadTextTest {
protected:
    bool InstallFont() override { return false; }
};

TEST_F(OverheadTextWithoutFont, AnOwnedTextIsNeverPlaced) {
    COverheadText* text = Add("lost", 0, 0);
    const uint32_t expiry = text->m_nExpiry;
    // Forty ticks go well past the 15 that a four-letter text is given.
    for (int i = 0; i < 40; ++i) Tick(text);
    EXPECT_EQ(text->m_bPlaced, 0);
    EXPECT_FALSE(text->IsExpired());
    // The expiry is not moved on either, unlike that of a rising text waiting for room.
    EXPECT_EQ(text->m_nExpiry, expiry);
}

}  // namespace
