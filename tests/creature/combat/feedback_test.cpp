// The creature's combat and status reports: gates, ways, the queue of the store and rest modes.
#include <gtest/gtest.h>

#include <set>

#include "game/game_fixture.h"
#include "core/app/engine_mode.h"
#include "creature/drawing/feedback_table.h"
#include "messages/display/message_display.h"
#include "messages/message_router.h"

namespace {

// Each test starts a game with one creature in the first party slot, triggers reports through
// ShowFeedback and reads the result from the router's queue. Nothing here processes the messages,
// so they stay there for inspection until Drop deletes them.
class FeedbackTest : public test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        Start();
        m_creature = NewCreature();
        // Party membership is what lets this creature's reports through; a creature in neither the
        // party nor the second list queues no message.
        Game().m_aPartyIds[0] = m_creature->m_id;
    }
    CMessageRouter& Router() { return m_app->GetMessageRouter(); }
    // Emptying the queue between steps keeps index 0 and the queued count tied to the latest
    // report.
    void Drop() { Router().DeleteQueuedMessages(); }
    // Gives null when the message at the index is of another type, so callers assert on it before
    // reading fields. The pointer must not be used after Drop.
    template <class T>
    const T* Sent(int index) { return dynamic_cast<const T*>(Router().GetQueued(index)); }
    // Every id of the table and a few without an entry, once each; answers those that showed.
    std::set<int> ShownIds() {
        std::set<int> shown;
        for (int id = 0; id <= 90; ++id) Show(id, shown);
        Show(0xF000CA, shown);
        return shown;
    }
    // Detects a shown report by the change in the creature's counter, not by the queue, so
    // messages piled up by earlier ids do not disturb the answer.
    void Show(int id, std::set<int>& shown) {
        const int before = m_creature->m_nFeedbackShown;
        m_creature->ShowFeedback(id, 0, 0, 0, 0, 0, CTextString());
        if (m_creature->m_nFeedbackShown != before) shown.insert(id);
    }
    CGameSprite* m_creature = nullptr;
};

TEST_F(FeedbackTest, WithEveryOptionBitClearOnlyTheUngatedIdsShow) {
    Game().m_options.m_nEffectTextLevel = 0;
    // The sets are compared whole, so an id that shows unexpectedly fails the test just as a
    // missing one does.
    const std::set<int> ungated = {16, 21, 22, 38, 51, 63, 66, 67, 68, 69, 72, 73, 75, 76, 78, 79, 80};
    EXPECT_EQ(ShownIds(), ungated);  // 36 is ungated too, but only another screen than the world shows it
    Drop();
}

TEST_F(FeedbackTest, EachGateBitOpensItsIds) {
    struct Case {
        uint32_t bits;
        std::set<int> opened;
    };
    const Case cases[] = {
        {feedback::kGateToHit, {4}},
        {feedback::kGateActions, {5, 7, 70}},  // 6 and 71 stay closed in engine mode 3
        {feedback::kGateCombat, {1, 2, 3, 28, 37, 40, 64, 81, 82, 83, 85, 86}},
    };
    for (const Case& c : cases) {
        Game().m_options.m_nEffectTextLevel = 0;
        // The baseline with no bits set is subtracted from the second sweep, which leaves only
        // what the bit opened. With kGateToHit the sweep gives the ungated ids plus 4, and 4
        // remains.
        const std::set<int> base = ShownIds();
        Game().m_options.m_nEffectTextLevel = c.bits;
        std::set<int> added;
        for (int id : ShownIds())
            if (!base.contains(id)) added.insert(id);
        EXPECT_EQ(added, c.opened) << "bits " << c.bits;
        Drop();
    }
}

TEST_F(FeedbackTest, TheToHitLineShowsTheRollTheModifierAndTheTotal) {
    Game().m_options.m_nEffectTextLevel = feedback::kGateToHit;
    struct Case {
        int total, hit, roll;
        const char* sum;
    };
    // The printed modifier is the total less the roll: 17 - 12 gives "+ 5", 9 - 12 gives "- 3",
    // and a zero difference keeps the plus sign.
    const Case cases[] = {{14, 1, 14, "14 + 0 = 14"}, {17, 1, 12, "12 + 5 = 17"}, {9, 0, 12, "12 - 3 = 9"}};
    for (const Case& c : cases) {
        m_creature->ShowFeedback(feedback::kToHitRoll, c.total, c.hit, c.roll, 0, 0, CTextString());
        const auto* text = Sent<CMessageDisplayText>(0);
        ASSERT_NE(text, nullptr);
        EXPECT_NE(std::string(text->m_text.c_str()).find(c.sum), std::string::npos) << text->m_text.c_str();
        EXPECT_EQ(text->m_nFlag5, 0) << "does not float";
        EXPECT_EQ(text->m_nTextColour, feedback::kTextColour);
        EXPECT_EQ(text->m_targetId, m_creature->m_id);
        Drop();
    }
}

TEST_F(FeedbackTest, MessagesCarryTheKindsStringAndThePlayerSeesOnlyPartyAndSecondList) {
    m_creature->ShowFeedback(63, 0, 0, 0, 0, 0, CTextString());
    const auto* line = Sent<CMessageDisplayStringRef>(0);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->m_nTextRef, 0xF000B2);
    EXPECT_EQ(line->m_nTextColour, feedback::kTextColour);
    EXPECT_EQ(Router().GetQueuedCount(), 1) << "no sound-set line in engine mode 3";
    Drop();

    CGameSprite* stranger = NewCreature();
    stranger->ShowFeedback(63, 0, 0, 0, 0, 0, CTextString());
    EXPECT_EQ(Router().GetQueuedCount(), 0);
    // The same call now queues a message, with list membership the only thing changed.
    Game().m_secondCreatures.push_back(stranger->m_id);
    stranger->ShowFeedback(63, 0, 0, 0, 0, 0, CTextString());
    EXPECT_EQ(Router().GetQueuedCount(), 1);
    Drop();
}

TEST_F(FeedbackTest, StoreAndRestModesQueueWhatLaterReplaysInOrder) {
    CGameSprite* stranger = NewCreature();
    Game().m_nInterfaceState = CGameSprite::kModeStore;
    // Queuing does not depend on list membership: the stranger's reports are kept although it is
    // in neither list. The 0xF00001 passed here comes back as the text reference of the first
    // replayed message.
    stranger->ShowFeedback(16, 0, 0, 0, 0xF00001, 0, CTextString());
    stranger->ShowFeedback(50, 7, 0, 0, 0, 0, CTextString());  // never queued
    stranger->ShowFeedback(22, 0, 0, 0, 0, 0, CTextString());
    EXPECT_EQ(Router().GetQueuedCount(), 0) << "a stranger shows nothing";
    ASSERT_EQ(stranger->m_feedbackQueue.size(), 2u);
    stranger->ShowQueuedFeedback();
    EXPECT_EQ(stranger->m_feedbackQueue.size(), 2u) << "kept while the mode lasts";

    Game().m_secondCreatures.push_back(stranger->m_id);
    // The mode has to end before the replay, since ShowQueuedFeedback leaves the queue untouched
    // while it lasts.
    Game().m_nInterfaceState = 0;
    stranger->ShowQueuedFeedback();
    EXPECT_TRUE(stranger->m_feedbackQueue.empty());
    ASSERT_EQ(Router().GetQueuedCount(), 2);
    EXPECT_EQ(Sent<CMessageDisplayStringRef>(0)->m_nTextRef, 0xF00001);
    EXPECT_EQ(Sent<CMessageDisplayStringRef>(1)->m_nTextRef, 0xF000B5);
    Drop();
}

TEST_F(FeedbackTest, SoundSetLinesPlayOutsideEngineModeThree) {
    g_nEngineMode = 2;
    // The same report queues one message in engine mode 3; the second one here is the sound-set
    // line.
    m_creature->ShowFeedback(63, 0, 0, 0, 0, 0, CTextString());
    EXPECT_EQ(Router().GetQueuedCount(), 2);
    Drop();
}

}  // namespace
