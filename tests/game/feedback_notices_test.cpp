// The game's notices as a table over their kinds: what each sends to the message router (read back
// from its queue, unrun) and which UI script functions it calls.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

extern "C" {
#include <lua.h>
}

#include "core/app/engine_mode.h"
#include "game/game_fixture.h"
#include "messages/display/message_display.h"
#include "messages/display/message_display_text.h"
#include "messages/message_router.h"
#include "messages/world/message_door.h"
#include "resources/text/string_table.h"
#include "world/objects/overhead_text.h"
#include "writers/string_table_writer.h"

namespace test {
namespace {

// Runs ShowFeedbackFlash for one notice after another and looks at three places where it can leave
// a trace: the router's queue, a Lua table that stub functions write to, and the area's list of
// overhead texts. SetUp builds a small string table, starts the game and puts a single party
// leader in an area. Sent() and Calls() turn the first two places into strings and clear them, so
// a check sees just what came after the previous one.
class FeedbackNoticesTest : public GameTest {
public:
    using GameTest::Game;
    using GameTest::OpenSession;
    void SetUp() override {
        GameTest::SetUp();
        // Entry 0 stays a default source. The remap starts as all zeros, so a reference that the
        // texts below don't name leads to entry 0 and not to another row's text.
        std::vector<CStringTableSource> sources(1);
        std::vector<int32_t> remap(0x100, 0);
        const std::pair<int32_t, const char*> texts[] = {
            {0xF00077, "Gold gained"}, {0xF00093, "Gold lost"},     {0xF00076, "Experience gained"},
            {0xF00089, "Time passes"}, {0xF00088, "Journal"},       {-1, "  Find the ledger.\nThe clerk keeps it."},
            {-1, ""},
        };
        for (const auto& [reference, text] : texts) {
            // The size is read before the push, so it is the index the text is about to get: "Gold
            // gained" maps to 1 and "Journal" to 5. Rows with -1 get no remap and are reached by
            // index alone.
            if (reference != -1) remap[size_t(reference - CStringTable::kEngineStringBase)] = int32_t(sources.size());
            sources.push_back({text, "", 0, 0, false});
        }
        // The default and seven texts make eight sources, so the journal entry is 6 and the empty
        // one 7. The cases expect these numbers literally, as in "highlight 6", and a text added
        // to the list shifts them.
        m_nEntry = int32_t(sources.size()) - 2;
        m_nEmptyEntry = int32_t(sources.size()) - 1;
        Install("lang/en_US/dialog.tlk", Text(WriteStringTable(sources)));
        Start();
        CStringTable& table = m_app->GetStringTable();
        ASSERT_TRUE(table.OpenTable(0, "install:/dialog.tlk"));
        table.SetRemap(CStringTable::kEngineStringBase, int(remap.size()), remap.data());
        // The stubs append their name and arguments to calls in the order they are called. The
        // flash's first argument, h, is left out of the record.
        Script("calls = {} "
               "function showTextFlash(h, r, d) calls[#calls + 1] = 'flash ' .. r .. ' ' .. d end "
               "function highlightJournalButton(r) calls[#calls + 1] = 'highlight ' .. r end");
        m_area = NewArea(0, "HALL");
        m_leader = NewCreature();
        ASSERT_TRUE(m_leader->AddToArea(m_area, CPosition{300, 300}, 0, 0));
        Game().m_aPartyIds[0] = Game().m_aPortraitIds[0] = m_leader->m_id;
        Game().m_nCharacterCount = 1;
    }
    // The queued messages, one word each, then emptied.
    std::string Sent() {
        // The expected strings follow this format: the message's fields in brackets, then a suffix
        // for each flag that is set, in a fixed order. A type not tested for reads "other", so an
        // unexpected message still breaks the comparison.
        CMessageRouter& router = m_app->GetMessageRouter();
        std::string out;
        for (int i = 0; i < router.GetQueuedCount(); ++i) {
            const CEngineMessage* m = router.GetQueued(i);
            std::string line;
            if (const auto* t = dynamic_cast<const CMessageDisplayText*>(m)) {
                line = "text[" + std::string(t->m_name.c_str()) + "|" + t->m_text.c_str() + "]" +
                       (t->m_bShowInPrivate ? "+always" : "") + (t->m_bOverObject ? "+second" : "");
            } else if (const auto* r = dynamic_cast<const CMessageDisplayStringRef*>(m)) {
                char hex[64];
                // The unsigned cast prints a speaker of -1 as FFFFFFFF.
                std::snprintf(hex, sizeof hex, "ref[%X|%X]", unsigned(r->m_nSpeaker), unsigned(r->m_nTextRef));
                line = std::string(hex) + (r->m_nFlag ? "+flag" : "") + (r->m_bShowInPrivate ? "+always" : "");
            } else if (const auto* a = dynamic_cast<const CMessageDisplayStringRefSound*>(m)) {
                char hex[64];
                std::snprintf(hex, sizeof hex, "at[%X]", unsigned(a->m_nText));
                // The suffix needs both ids to be the leader's; a message with just one of them
                // right reads as a bare "at[...]".
                line = hex + std::string(a->m_targetId == m_leader->m_id && a->m_sourceId == m_leader->m_id ? "@leader" : "");
            } else {
                line = "other";
            }
            out += (out.empty() ? "" : " ") + line;
        }
        router.DeleteQueuedMessages();
        return out;
    }
    std::string Calls() {
        // Joining and resetting happen in one script, so the next call starts from an empty list.
        // No calls give an empty string.
        Script("joined = table.concat(calls, ',') calls = {}");
        lua_getglobal(L, "joined");
        // Copied before the pop, because Lua keeps the characters alive only while the value is
        // still reachable.
        const std::string out = lua_tostring(L, -1);
        lua_pop(L, 1);
        return out;
    }
    int OverheadTexts() { return m_area->m_lOverheadTexts.GetCount(); }

    CGameArea* m_area = nullptr;
    CGameSprite* m_leader = nullptr;
    int32_t m_nEntry = 0;
    int32_t m_nEmptyEntry = 0;
};

TEST_F(FeedbackNoticesTest, EachKindSendsItsNoticeAndTheJournalKindsLightTheButton) {
    // The value is a function because the leader's id and the entry numbers are set anew by the
    // SetUp that runs for each row. It is called after arrange.
    struct Case {
        const char* what;
        std::function<void(FeedbackNoticesTest&)> arrange;
        int16_t kind;
        std::function<int32_t(FeedbackNoticesTest&)> value;
        const char* sent;
        const char* calls;
    };
    const auto none = [](FeedbackNoticesTest&) {};
    const auto fixed = [](int32_t v) { return [v](FeedbackNoticesTest&) { return v; }; };
    const auto entry = [](FeedbackNoticesTest& t) { return t.m_nEntry; };
    const auto leader = [](FeedbackNoticesTest& t) { return t.m_leader->m_id; };
    // Neighbouring rows pin the limits: 4499 is silent and 4500 speaks. The entry's text is cut at
    // its newline after the blanks are dropped. 0x2F is 0x3F without bit 0x10, so the last row
    // turns off that one bit and keeps the five others.
    const Case cases[] = {
        {"gold gained", none, 1, fixed(40), "text[|Gold gained: 40]+always", ""},
        {"gold lost", none, 1, fixed(-250), "text[|Gold lost: 250]+always", ""},
        {"no gold", none, 1, fixed(0), "", ""},
        {"experience, with the second flag", none, 2, fixed(100), "text[|Experience gained: 100]+always+second", ""},
        {"experience lost without a text: the number alone", none, 2, fixed(-5), "text[|5]+always+second", ""},
        {"kind 3", none, 3, fixed(0), "ref[FFFFFFFF|4B38]+flag", ""},
        {"kind 4 outside engine mode 3", none, 4, fixed(0), "ref[FFFFFFFF|F00094]+flag", ""},
        {"kind 5 says nothing", none, 5, fixed(0), "", ""},
        {"a time short of an hour", none, 6, fixed(4499), "", ""},
        {"an hour", none, 6, fixed(4500), "text[|Time passes]+always", ""},
        {"a creature's notice", none, 8, leader,
         "ref[FFFFFFFF|F00084]+flag", ""},
        {"kind 10", none, 10, fixed(0), "ref[FFFFFFFF|F000CD]+flag", ""},
        {"kind 11, bound to the object", none, 11, leader, "at[F000CC]@leader", ""},
        {"kind 12", none, 12, leader, "at[F000A5]@leader", ""},
        {"kind 14 is no kind", none, 14, fixed(1), "", ""},
        {"a journal entry: its first line without leading blanks, flashed", none, 9, entry,
         "text[Journal|Find the ledger.]+always", "flash 6 4000,highlight 6"},
        {"without journal pop-ups no flash", [](FeedbackNoticesTest& t) { t.Game().m_options.m_bJournalPopups = 0; }, 9,
         entry, "text[Journal|Find the ledger.]+always", "highlight 6"},
        {"kind 13 never flashes", none, 13, entry, "text[Journal|Find the ledger.]+always", "highlight 6"},
        {"an entry without text: the two references", none, 13, [](FeedbackNoticesTest& t) { return t.m_nEmptyEntry; },
         "ref[F00088|F00087]+always", "highlight 7"},
        {"no leader: nothing at all", [](FeedbackNoticesTest& t) { t.Game().m_aPartyIds[0] = -1; }, 9, entry, "", ""},
        {"a session client logs nothing but lights the button",
         [](FeedbackNoticesTest& t) { t.OpenSession(false); }, 9, entry, "", "flash 6 4000,highlight 6"},
        {"bit 0x10 clear: no journal notice", [](FeedbackNoticesTest& t) { t.Game().m_options.m_nEffectTextLevel = 0x2F; },
         9, entry, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The framework has already run SetUp once, so each round starts by undoing it, and the
        // last round's SetUp is left for the framework's own TearDown. Without a fresh game, a
        // changed option, a lost leader or an open session would leak into the next row.
        TearDown();
        SetUp();
        // Set after SetUp, which saves the current mode for TearDown to restore. Set earlier, 1
        // would be saved as the old mode.
        g_nEngineMode = 1;
        c.arrange(*this);
        Game().ShowFeedbackFlash(c.kind, c.value(*this));
        EXPECT_EQ(Sent(), c.sent);
        EXPECT_EQ(Calls(), c.calls);
        EXPECT_EQ(OverheadTexts(), 0);
    }
    // With bit 0x10 clear no kind sends or calls anything.
    Game().m_options.m_nEffectTextLevel &= ~0x10u;
    // The last row left the leader in the party, so the silence comes from the option. Kind 8 gets
    // a creature's id as in its row above; the others get 6, a nonzero amount for the gold and
    // experience kinds.
    for (int16_t kind = 1; kind <= 13; ++kind) Game().ShowFeedbackFlash(kind, kind == 8 ? m_leader->m_id : m_nEntry);
    EXPECT_EQ(Sent(), "");
    EXPECT_EQ(Calls(), "");
}

// Engine mode 3: the journal notice is the leader's overhead text alone.
TEST_F(FeedbackNoticesTest, EngineModeThreeAddsTheLeadersOverheadTextOnly) {
    g_nEngineMode = 3;
    Game().ShowFeedbackFlash(9, m_nEntry);
    EXPECT_EQ(Sent(), "");
    EXPECT_EQ(Calls(), "");
    // Fatal on failure, since the next lines read the list's head.
    ASSERT_EQ(OverheadTexts(), 1);
    const auto* line = static_cast<const COverheadText*>(m_area->m_lOverheadTexts.GetHead());
    EXPECT_EQ(line->GetOwnerId(), m_leader->m_id);
    EXPECT_EQ(line->m_rgbColor, 0xBED7D7u);
    EXPECT_EQ(line->m_dwFlags, 7u);
    // Kind 4 takes the mode's own reference.
    Game().ShowFeedbackFlash(4, 0);
    // In mode 1 the same kind sends F00094, as the table above shows.
    EXPECT_EQ(Sent(), "ref[FFFFFFFF|4B3A]+flag");
}

}  // namespace
}  // namespace test
