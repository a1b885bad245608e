// The message box, the conversation panel, the combat log and the chat, read back from the UI
// script state that the fixture's functions record into.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/app/engine_mode.h"
#include "creature/game_sprite.h"
#include "effects/active_effect.h"
#include "effects/effect_block.h"
#include "game/vel_game.h"
#include "resources/text/string_table.h"
#include "rules/duskmantle.h"
#include "writers/string_table_writer.h"
#include "world/area/game_area.h"
#include "world/objects/overhead_text.h"
#include "screens/world_fixture.h"

namespace test {

namespace {

// Builds the string a test expects for coloured text. The top byte is forced to FF, so 0x112233
// with "Tam" gives "^0xff112233Tam^-". The escape is 11 characters plus the terminator, which fits
// the 16-byte buffer.
std::string Coloured(uint32_t colour, const std::string& text) {
    char escape[16];
    std::snprintf(escape, sizeof escape, "^0x%08x", unsigned(colour | 0xFF000000u));
    return escape + text + "^-";
}

const std::string kWhiteName = Coloured(0xFFFFFF, "Tam");

}  // namespace

// Gives each test empty message globals and a short way to send a line. Tests read results in two
// ways: Eval for the text and counters held in script globals, Calls for the script functions the
// screen invoked.
class MessageBoxTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        Run("worldMessageBoxText = '' worldMessageBoxLength = 0 worldNPCDialogText = '' "
            "worldPlayerDialogChoices = {}");
    }
    void Converse(bool on) { World().m_bConversationShown = on ? 1 : 0; }
    // Name and text get different colours, so an expected string also shows which colour went to
    // which part. A marker of -1 stands for no marker, and the default speaker of -1 for no
    // speaker.
    int Message(const char* name, const char* text, int32_t marker, int32_t continuation, uint32_t flags,
                int32_t speaker = -1, int32_t centre = 0, int32_t duration = 0) {
        return World().AddMessageText(CTextString(name), CTextString(text), 0x112233, 0x445566, marker, 1, 0,
                                      continuation, flags, speaker, centre, duration);
    }
};

TEST_F(MessageBoxTest, ColourTextIsTheOpaqueEscape) {
    // The caller's top byte is replaced, not kept: 0x12345678 comes out as ff345678. Empty text
    // still gets both the opening escape and the closing "^-".
    EXPECT_STREQ(CScreenWorld::ColourText(0xAB, CTextString("x")).c_str(), "^0xff0000abx^-");
    EXPECT_STREQ(CScreenWorld::ColourText(0x12345678, CTextString("")).c_str(), "^0xff345678^-");
}

// Engine mode 3 with a visible area: which lines reach addDialogMessage, by flags, debug mode,
// conversation and continuation; the marker goes as nil for -1.
TEST_F(MessageBoxTest, EngineModeThreeSendsOnlyMessageBoxLinesToTheDialogPanel) {
    g_nEngineMode = 3;
    LoadedArea(0, "AR0100");
    struct SCase {
        uint32_t flags;
        bool debug;
        bool conversation;
        int32_t continuation;
        int32_t marker;
        bool shown;
    };
    // Flag 64 shows a line by itself, flag 128 only together with debug mode, and a continuation
    // only during a conversation. Debug mode or a conversation alone shows nothing.
    const SCase cases[] = {
        {0, false, false, 0, -1, false},  {0, true, false, 0, -1, false},   {64, false, false, 0, -1, true},
        {64, false, true, 0, 3, true},    {128, false, false, 0, -1, false}, {128, true, false, 0, -1, true},
        {0, false, true, 1, -1, true},    {0, false, false, 1, -1, false},   {0, false, true, 0, -1, false},
    };
    const std::string name = Coloured(0x112233, "Tam");
    const std::string text = Coloured(0x445566, "hello");
    for (const SCase& c : cases) {
        Game().m_options.m_bDebugMode = c.debug ? 1 : 0;
        Converse(c.conversation);
        EXPECT_EQ(Message("Tam", "hello", c.marker, c.continuation, c.flags), 0);
        std::string expected;
        // The marker also changes the layout: without one the name is followed by " - ", with one
        // the line is indented by four spaces and the name ends in ". ". Of the five spaces in the
        // second literal, the first only separates the function name from its arguments.
        if (c.shown)
            expected = c.marker == -1 ? "addDialogMessage " + name + " - " + text + "|nil|true"
                                      : "addDialogMessage     " + name + ". " + text + "|3|true";
        // Calls() returns what was recorded since it was last asked, so each row is compared with
        // its own message only.
        EXPECT_EQ(Calls(), expected) << c.flags << " " << c.debug << " " << c.conversation << " " << c.continuation;
        EXPECT_EQ(Eval("worldMessageBoxLength"), "0");
    }
    // Without a name the coloured text alone; with neither nothing.
    Message("", "hello", -1, 0, 64);
    // An empty name takes its separator with it, so no stray " - " precedes the text.
    EXPECT_EQ(Calls(), "addDialogMessage " + text + "|nil|true");
    Message("", "", -1, 0, 64);
    EXPECT_EQ(Calls(), "");
}

TEST_F(MessageBoxTest, EngineModeThreeDisplayTextShowsNothingAndConsoleLinesNeedDebugMode) {
    g_nEngineMode = 3;
    LoadedArea(0, "AR0100");
    World().DisplayText(CTextString("Tam"), CTextString("hi"), -1);
    EXPECT_EQ(Calls(), "");
    World().DisplayConsoleText(CTextString("Tam"), CTextString("hi"));
    EXPECT_EQ(Calls(), "");
    Game().m_options.m_bDebugMode = 1;
    World().DisplayConsoleText(CTextString("Tam"), CTextString("hi"));
    // Console lines are white in both parts, and their last argument is false where the
    // AddMessageText lines above pass true.
    EXPECT_EQ(Calls(), "addDialogMessage " + kWhiteName + " - " + Coloured(0xFFFFFF, "hi") + "|nil|false");
}

// A speaker's line goes to the combat log as an argument, so quotes and backslashes arrive as they
// are, and stands over the speaker; a centred one stands in the middle of the view and replaces.
TEST_F(MessageBoxTest, EngineModeThreeSpeakerLinesReachTheCombatLogAndTheOverheadTexts) {
    g_nEngineMode = 3;
    CGameArea* area = LoadedArea(0, "AR0100");
    // A view origin away from zero lets the anchor checks below prove that the position is in area
    // coordinates, not relative to the view.
    area->m_cViewport.SetViewPosition(100, 200, true);
    Game().m_worldTimer.m_gameTime = 1000;
    Message("Tam", "say \"hi\" \\ ]] '", -1, 0, 0, 77, 0, 30);
    // The log line carries plain text: the name, a colon and the message, without the colour
    // escapes the dialog panel gets.
    EXPECT_EQ(Calls(), "addCombatLogLine Tam: say \"hi\" \\ ]] '");
    ASSERT_EQ(area->m_lOverheadTexts.GetCount(), 1);
    const auto* over = static_cast<const COverheadText*>(area->m_lOverheadTexts.GetHead());
    EXPECT_EQ(over->GetOwnerId(), 77);
    EXPECT_EQ(over->GetKind(), 7);
    EXPECT_EQ(over->m_dwFlags, 0u);
    EXPECT_EQ(over->m_rgbColor, 0x445566u);
    // Expiry is the game time plus the duration: 1000 + 30.
    EXPECT_EQ(over->m_nExpiry, 1030u);

    // Two centred lines without a speaker, sent in a row, so that the second has one to replace.
    Message("", "abcdef", -1, 0, 0, -1, 1, 10);
    Message("", "abcd", -1, 0, 0, -1, 1, 10);
    EXPECT_EQ(Calls(), "addCombatLogLine abcdef,addCombatLogLine abcd");
    ASSERT_EQ(area->m_lOverheadTexts.GetCount(), 3);
    // Index 0 is still the speaker's line from above, index 1 the first centred line, and the tail
    // the second. Replacing marks the old line expired but leaves it in the list, hence the count
    // of 3.
    const auto* first = static_cast<const COverheadText*>(area->m_lOverheadTexts.GetAt(area->m_lOverheadTexts.FindIndex(1)));
    const auto* centred = static_cast<const COverheadText*>(area->m_lOverheadTexts.GetTail());
    EXPECT_TRUE(first->IsExpired());
    EXPECT_FALSE(centred->IsExpired());
    EXPECT_EQ(centred->GetOwnerId(), -1);
    EXPECT_EQ(centred->GetKind(), 23);
    EXPECT_EQ(centred->m_dwFlags, 1u);
    // Half of the 1,024-wide view is 512, and the 2 taken off matches half of the four characters
    // in "abcd". The vertical anchor is the plain middle, 384 of 768.
    EXPECT_EQ(centred->m_ptAnchor.x, 100 + 512 - 2);
    EXPECT_EQ(centred->m_ptAnchor.y, 200 + 384);

    // Neither in a conversation, nor without a speaker, nor without a duration.
    Converse(true);
    Message("Tam", "x", -1, 0, 0, 77, 0, 30);
    Converse(false);
    Message("Tam", "x", -1, 0, 0, -1, 0, 30);
    EXPECT_EQ(Calls(), "");
    // A zero duration suppresses only the overhead text; the combat log still gets the line.
    Message("Tam", "x", -1, 0, 0, 77, 0, 0);
    EXPECT_EQ(Calls(), "addCombatLogLine Tam: x");
    EXPECT_EQ(area->m_lOverheadTexts.GetCount(), 3);
}

TEST_F(MessageBoxTest, DisabledDisplayTextShowsNothing) {
    for (int mode : {3, 1}) {
        g_nEngineMode = mode;
        LoadedArea(0, "AR0100");
        Game().m_options.m_bDisableDisplayText = 1;
        // Flag 64 would bring this line to the dialog panel in mode 3, and mode 1 would add it to
        // the message box, so the empty results come from the option alone.
        Message("Tam", "x", -1, 0, 64, 77, 0, 30);
        EXPECT_EQ(Calls(), "");
        EXPECT_EQ(Eval("worldMessageBoxLength"), "0");
    }
}

TEST_F(MessageBoxTest, OtherModesFillTheMessageBoxAndTheSpeakerPanel) {
    g_nEngineMode = 1;
    const std::string name = Coloured(0x112233, "Tam");
    const std::string a = Coloured(0x445566, "a");
    Message("Tam", "a", -1, 0, 0);
    EXPECT_EQ(Eval("worldMessageBoxText"), name + ": " + a);
    // Two values joined: a length of 1, then the scroll flag set to 1.
    EXPECT_EQ(Eval("worldMessageBoxLength .. chatboxScrollToBottom"), "11");
    EXPECT_EQ(Calls(), "");

    // In a conversation: a new speaker text replaces the panel; the first continuation joins
    // after a blank line, the next after a line feed.
    Converse(true);
    Message("Tam", "a", -1, 0, 0);
    EXPECT_EQ(Eval("worldNPCDialogText"), name + "\n" + a);
    Message("Tam", "b", -1, 1, 0);
    Message("", "c", -1, 1, 0);
    // The continuation that has a name puts it on the same line as its text, followed by a space,
    // while the opening line puts a line feed after the name.
    EXPECT_EQ(Eval("worldNPCDialogText"),
              name + "\n" + a + "\n\n" + name + " " + Coloured(0x445566, "b") + "\n" + Coloured(0x445566, "c"));
    EXPECT_EQ(Calls(), "resizeDialog,resizeDialog,resizeDialog");
    // Conversation lines go to the message box as well as the panel: one line from before the
    // conversation and three during it make 4.
    EXPECT_EQ(Eval("worldMessageBoxLength"), "4");

    // Replies go into the choices; an empty one adds nothing.
    Message("Tam", "r", 5, 0, 0);
    Message("", "", 6, 0, 0);
    // One choice in the table, then its marker 5. The empty reply with marker 6 left no entry and,
    // as the single resizeDialog below shows, caused no resize.
    EXPECT_EQ(Eval("#worldPlayerDialogChoices .. worldPlayerDialogChoices[1].marker"), "15");
    EXPECT_EQ(Eval("worldPlayerDialogChoices[1].text"), name + ": " + Coloured(0x445566, "r"));
    EXPECT_EQ(Calls(), "resizeDialog");
    // A choices global that is no table is a script error that adds nothing.
    Run("worldPlayerDialogChoices = 4");
    Message("Tam", "r", 5, 0, 0);
    EXPECT_EQ(Eval("worldPlayerDialogChoices"), "4");
}

TEST_F(MessageBoxTest, WithoutAGameOtherModesShowNothing) {
    g_nEngineMode = 1;
    Game().m_bGameInProgress = 0;
    // Flag 64 does not override the missing game.
    Message("Tam", "a", -1, 0, 64);
    EXPECT_EQ(Eval("worldMessageBoxLength"), "0");
}

// At the limit every new line drops the oldest and the count stays, for coloured lines and for
// chat lines without a colour escape alike.
TEST_F(MessageBoxTest, TheLineLimitDropsTheOldestLine) {
    g_nEngineMode = 1;
    Game().m_options.m_nStringBuffer = 3;
    // Five lines against a limit of 3: "d" pushes out "a" and "e" pushes out "b", leaving "c", "d"
    // and "e".
    for (const char* text : {"a", "b", "c", "d", "e"}) World().DisplayText(CTextString(), CTextString(text), -1);
    EXPECT_EQ(Eval("worldMessageBoxLength"), "3");
    EXPECT_EQ(Eval("worldMessageBoxText"), Coloured(0xFFFFFF, "c") + "\n" + Coloured(0xFFFFFF, "d") + "\n" +
                                               Coloured(0xFFFFFF, "e"));

    // Both texts and both counters are cleared because a chat line is counted in the chat and in
    // the message box; lines left from above would spoil the second count.
    Run("mpChatText = '' mpChatLength = 0 worldMessageBoxText = '' worldMessageBoxLength = 0");
    for (const char* text : {"p1: a", "p2: b", "p1: c", "p2: d"}) World().AppendChatText(CTextString(text));
    EXPECT_EQ(Eval("mpChatText"), "p2: b\np1: c\np2: d");
    EXPECT_EQ(Eval("mpChatLength .. worldMessageBoxLength"), "33");
    EXPECT_EQ(Eval("mpChatboxScrollToBottom .. chatboxScrollToBottom"), "11");
    // The preview is told of each line as it arrives, including "p1: a", which the limit later
    // drops from the text.
    EXPECT_EQ(Calls(), "updateMPChatPreview p1: a,updateChatViewed,updateMPChatPreview p2: b,updateChatViewed,"
                       "updateMPChatPreview p1: c,updateChatViewed,updateMPChatPreview p2: d,updateChatViewed");

    World().m_nChatCount = 4;
    Run("mpChatTable = {1}");
    World().ClearChat();
    // Reads "00" only if the text is empty and both the length and the table size are zero.
    EXPECT_EQ(Eval("mpChatText .. mpChatLength .. #mpChatTable"), "00");
    EXPECT_EQ(World().m_nChatCount, 0);
}

TEST_F(MessageBoxTest, TheLocationMessageStandsAtItsPoint) {
    CGameArea* area = LoadedArea(0, "AR0100");
    World().GenerateLocationMessage(300, 400);
    ASSERT_EQ(area->m_lOverheadTexts.GetCount(), 1);
    const auto* text = static_cast<const COverheadText*>(area->m_lOverheadTexts.GetHead());
    EXPECT_STREQ(text->m_text.c_str(), "AR0100: x=300, y=400");
    EXPECT_EQ(text->m_rgbColor, 0x20D764u);
    EXPECT_EQ(text->GetKind(), 8);
    // Flag 1 with owner -1 is the same pairing as the centred line's: the text is held at a point,
    // where a speaker's line has flag 0 and an owner.
    EXPECT_EQ(text->m_dwFlags, 1u);
    EXPECT_EQ(text->GetOwnerId(), -1);
    EXPECT_EQ(text->m_ptAnchor.x, 300);
    EXPECT_EQ(text->m_ptAnchor.y, 400);
}


// A companion's permanent ability change tells the player in its own raise or lower line, by
// the sign of the amount; a temporary change tells nothing.
class AbilityLineTest : public MessageBoxTest {
protected:
    void InstallFiles() override {
        std::vector<CStringTableSource> sources = {{"", "", 0, 0, false}, {"hale", "", 0, 0, false},
                                                   {"frail", "", 0, 0, false}};
        m_raise = CDuskmantle::GetCompanionFeedbackStrref("SEVRIN", 5);
        m_lower = CDuskmantle::GetCompanionFeedbackStrref("SEVRIN", 62);
        // Maps the low 16 bits of a string reference to an entry of the small table. If those were
        // 5 and 9, the map would have ten entries, with 1 and 2 at those two places and the blank
        // entry 0 elsewhere.
        m_remap.assign(size_t(std::max(m_raise, m_lower) & 0xFFFF) + 1, 0);
        m_remap[size_t(m_raise & 0xFFFF)] = 1;
        m_remap[size_t(m_lower & 0xFFFF)] = 2;
        const std::vector<uint8_t> table = WriteStringTable(sources);
        Install("dialog.tlk", std::string(table.begin(), table.end()));
    }
    // Both kinds of change carry the same duration of 60, so only the timing tells them apart: 1
    // is the permanent one, 0 the temporary one.
    void Give(CGameSprite& c, int32_t amount, uint16_t timing) {
        CEffectBlock r;
        InitEffectRecord(r, 10);
        r.m_nTiming = timing;
        r.m_nDuration = 60;
        r.m_nParam1 = amount;
        c.AddEffect(CActiveEffect::Create(r, {-1, -1}, -1, {-1, -1}, -1), CGameSprite::kTimedEffects, 0, 1);
    }
    int32_t m_raise = -1, m_lower = -1;
    std::vector<int32_t> m_remap;
};

TEST_F(AbilityLineTest, APermanentAbilityChangeShowsItsRaiseOrLowerLine) {
    ASSERT_GT(m_raise, 0);
    ASSERT_TRUE(m_app->GetStringTable().OpenTable(0, "install:/dialog.tlk"));
    // Without the remap the large engine string references would not lead to the three entries of
    // the installed table.
    m_app->GetStringTable().SetRemap(CStringTable::kEngineStringBase, int(m_remap.size()), m_remap.data());
    g_nEngineMode = 3;
    CGameArea* area = LoadedArea(0, "AR0100");
    CGameSprite* member = Member(0, area);
    // Must be the same name InstallFiles used to look up the two references, or other lines would
    // be asked for.
    member->m_scriptName = "SEVRIN";
    const std::string name = member->GetName().c_str();
    const auto line = [&](const std::string& text) { return "addCombatLogLine " + (name.empty() ? text : name + ": " + text); };
    // Discards whatever the setup recorded, so the next check sees only the effect's line.
    Calls();
    Give(*member, 2, 1);
    EXPECT_EQ(Calls(), line("hale"));
    Give(*member, -3, 1);
    EXPECT_EQ(Calls(), line("frail"));
    Give(*member, 4, 0);
    EXPECT_EQ(Calls(), "");
    // The mode is a global that outlives the fixture object, so it is put back to 0 here.
    g_nEngineMode = 0;
}

}  // namespace test
