// The chapter, movies, party-creation and load screens through their bound classes, in the
// engine's own script state over the real screens and a running game.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "game/vel_game.h"
#include "net/multiplayer_network.h"
#include "net/player_message_queue.h"
#include "messages/message_router.h"
#include "messages/creature/message_action_queue.h"
#include "messages/creature/message_creature_state.h"
#include "script/script_action.h"
#include "messages/session/multiplayer_messages.h"
#include "screens/front_end/screen_chapter.h"
#include "screens/create_char/screen_create_char.h"
#include "screens/create_char/screen_create_party.h"
#include "screens/front_end/screen_load.h"
#include "screens/front_end/screen_movies.h"
#include "screens/panels/screen_options.h"
#include "screens/front_end/screen_start.h"
#include "screens/panels/screen_store.h"
#include "screens/front_end/vastel_projector.h"
#include "support/log_capture.h"
#include "writers/string_table_writer.h"
#include "writers/sound_writer.h"
#include "media/sound/sound_sample.h"
#include "resources/names/variable_hash.h"
#include "ui/bindings/script_binding_runtime.h"
#include "ui/bindings/script_package.h"
#include "ui/menus/menu_stack.h"
#include "ui/menus/menu_table.h"
#include "screens/world_fixture.h"

namespace test {
namespace {

// Drives the chapter, movies, party-creation, load and world death screens by running short Lua
// calls on their bound objects, then reads the result back from the C++ side: the active engine,
// the menu stack, the outgoing messages and the screens' own fields. The first fixture builds the
// screens over the world that WorldTest provides, and the second adds a string table, text tables
// and narration sounds so that chapter texts have content. Application, script state and engine
// mode are shared by the steps inside a test, so many steps first put a marker value or clear a
// queue to make the next change visible.
class FrontEndScreens : public WorldTest {
protected:
    void SetUp() override {
        // The base goes first because the lines below already use the application it sets up.
        WorldTest::SetUp();
        m_app->m_pEngineChapter = std::make_unique<CScreenChapter>();
        m_app->m_pEngineMovies = std::make_unique<CScreenMovies>();
        m_app->m_pEngineCreateParty = std::make_unique<CScreenCreateParty>();
        m_app->m_pEngineCreateChar = std::make_unique<CScreenCreateChar>();
        m_app->m_pEngineStart = std::make_unique<CScreenStart>();
        m_app->m_pEngineStore = std::make_unique<CScreenStore>();
        m_app->m_pEngineOptions = std::make_unique<CScreenOptions>();
        m_app->m_pEngineLoad = std::make_unique<CScreenLoad>();
        m_app->m_pEngineProjector = std::make_unique<CVastelProjector>();
        // A menu is made from the staging menu by giving it a name and finishing it. These two
        // carry nothing but their names, which is enough for pushing them and asking whether they
        // are on the stack. A failed assertion here ends SetUp, and gtest then skips the test
        // body.
        for (const char* name : {"CHAPTER", "EPILOGUE"}) {
            g_uiStagingMenu.m_szName = name;
            ASSERT_TRUE(UIFinishMenu());
        }
        OpenScriptPackage(L);
        // The helper fails turns a script error into a returned string, so a test can compare the
        // message instead of stopping at it. The empty sortSaves gives that global name something
        // callable.
        Run("function fails(f, ...) local ok, e = pcall(f, ...) if ok then return 'ok' end return e end "
            "function sortSaves() end");
    }
    CWarp* Active() { return m_app->GetActiveEngine(); }
    // The number of functions the class table holds of its own.
    std::string FunctionCount(const char* className) {
        // Walks the class table with pairs, which does not follow __index, so inherited methods
        // are not counted. Names that begin with two underscores or a dot are left out as well.
        // The number comes back as text because Eval returns a string.
        return Eval(std::string("(function() local n = 0 for k, v in pairs(") + className +
                    ") do if type(v) == 'function' and k:sub(1, 2) ~= '__' and k:sub(1, 1) ~= '.' then n = n + 1 "
                    "end end return n end)()");
    }
};

TEST_F(FrontEndScreens, TheClassesRegisterTheirMethods) {
    // The count is text to match FunctionCount, and the methods are one string of names separated
    // by spaces.
    struct Class {
        const char* name;
        const char* count;
        const char* methods;
    };
    // For the first five classes the list names as many methods as the count, so the two checks
    // together fix the exact set. CScreenStart names only 3 of its 21, so there a renamed method
    // outside the list would go unnoticed.
    const Class classes[] = {
        {"CScreenChapter", "5",
         "IsDoneButtonClickable OnDoneButtonClick IsReplayButtonClickable OnReplayButtonClick StartTextScreen"},
        {"CScreenMovies", "5", "OnMovieItemSelect IsPlayButtonClickable OnPlayButtonClick OnCreditsButtonClick OnDoneButtonClick"},
        {"CScreenCreateParty", "4", "OnDoneButtonClick OnBackButtonClick OnCreateDeleteButtonClick OnPortraitButtonClick"},
        {"CScreenLoad", "4", "StartLoad LoadGame DeleteGame OnMainCancelButtonClick"},
        {"CScreenSave", "5", "DeleteGame SaveGame OnMainCancelButtonClick RefreshGameSlots SetDefaultSaveName"},
        {"CScreenStart", "21", "OnNewGameButtonClick GetCampaign SetEngineState"},
    };
    for (const Class& c : classes) {
        EXPECT_EQ(FunctionCount(c.name), c.count) << c.name;
        // The Lua pattern %S+ cuts the list at its spaces, and rawget skips the metatable, so a
        // method that is merely inherited fails. The name is passed to assert as its message and
        // shows which one is absent.
        Run(std::string("for name in ('") + c.methods + "'):gmatch('%S+') do assert(rawget(" + c.name +
            ", name), name) end");
    }
}

TEST_F(FrontEndScreens, ChapterDoneGoesWhereTheEngineStateSays) {
    CScreenChapter& chapter = *m_app->GetEngineChapter();
    struct Case {
        int state;
        CWarp* next;
    };
    // States 0, 1 and 5 lead back to the world, 2 to the store, 3 to the start screen and 4 to the
    // movies screen.
    const Case cases[] = {
        {0, m_app->GetEngineWorld()},  {1, m_app->GetEngineWorld()},  {2, m_app->GetEngineStore()},
        {3, m_app->GetEngineStart()},  {4, m_app->GetEngineMovies()}, {5, m_app->GetEngineWorld()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        m_app->SelectEngine(&chapter);
        // Set after the engine is selected, so the case's value stands whatever the selection did
        // to the state.
        chapter.m_nEngineState = c.state;
        // The 7 is a marker: only state 3 may replace it, with 0, and the other states must leave
        // the start screen's state alone.
        m_app->GetEngineStart()->m_nEngineState = 7;
        // Both menus are pushed in each case, so Done has to take down both and not just the one
        // that belongs to its state.
        UIPushMenu("CHAPTER");
        UIPushMenu("EPILOGUE");
        EXPECT_EQ(Eval("chapterScreen:IsDoneButtonClickable()"), "true");
        Run("chapterScreen:OnDoneButtonClick()");
        EXPECT_FALSE(UIIsMenuOnStack("CHAPTER"));
        EXPECT_FALSE(UIIsMenuOnStack("EPILOGUE"));
        EXPECT_EQ(Active(), c.next);
        EXPECT_EQ(m_app->GetEngineStart()->m_nEngineState, c.state == 3 ? 0 : 7);
    }
    // The text's name picks the state; a credits name is longer than a resource name.
    const std::pair<const char*, int> texts[] = {{"25ecred", 3}, {"25ecredNORM", 4}, {"CHPTXT2", 5}};
    for (const auto& [name, state] : texts) {
        Run(std::string("chapterScreen:StartTextScreen('") + name + "')");
        EXPECT_EQ(chapter.m_nEngineState, state) << name;
    }
    EXPECT_EQ(Eval("chapterScreen:IsReplayButtonClickable()"), "true");
    // Replay is offered only outside a session. The flag is set by hand here and put back
    // afterwards.
    m_app->GetNetwork().m_bSessionActive = 1;
    EXPECT_EQ(Eval("chapterScreen:IsReplayButtonClickable()"), "false");
    m_app->GetNetwork().m_bSessionActive = 0;
}

// The chapter screen over text tables and a string table of the test's own: every text's
// paragraphs as the rules choose them for the party, its background number and its menu.
class ChapterTexts : public FrontEndScreens {
protected:
    void InstallFiles() override {
        // Makes the string numbers 0 to 109 exist, of which only 100 to 102 are filled. The
        // tables' DEFAULT row refers to those three, and the second field of 101 and 102 names the
        // narration sound installed below.
        std::vector<CStringTableSource> strings(110);
        strings[100] = {"Title, never shown", "", 0, 0, false};
        strings[101] = {"The reeds bend.", "NARRONE", 0, 0, false};
        strings[102] = {"The lamps go out, <GABBER>.", "NARRTWO", 0, 0, true};
        const std::vector<uint8_t> table = WriteStringTable(strings);
        Install("dialog.tlk", std::string(table.begin(), table.end()));
        // Three columns for everybody; the song row names song 12.
        const std::string body = "         0        1        2\nSWITCH   DEFAULT  DEFAULT  DEFAULT\n"
                                 "DEFAULT  100      101      102\nSONG     12\n";
        // The second line of a table is its default value, and here it says which background to
        // use. A chapter table's 7 must not show up in the results, because a chapter takes its
        // background from the CHAPTER variable instead.
        Install("override/CHPTEST.2da", "2DA V1.0\n7\n" + body);
        Install("override/CHPTXT1.2da", "2DA V1.0\n7\n" + body);
        // A dream's plain number is raised by 50: the 4 here is expected as background 54, and the
        // credits table's 1 as 51.
        Install("override/DRMTEST.2da", "2DA V1.0\n4\n" + body);
        // A star before the default value marks a picture name instead of a number. The name
        // without its star is what ends up in the script global.
        Install("override/DRMPIC.2da", "2DA V1.0\n*PICMOS\n" + body);
        Install("override/EPITEST.2da", "2DA V1.0\n*PICMOS\n" + body);
        // No picture of this name is installed, which shows that the epilogue hands on the name
        // from the table and not a fixed one.
        Install("override/EPIOTHER.2da", "2DA V1.0\n*NOSUCH\n" + body);
        Install("override/25ECRED.2da", "2DA V1.0\n1\n" + body);
        // Its one column ends the walk at once: nothing is selected.
        Install("override/DRMNONE.2da", "2DA V1.0\n3\n         0\nSWITCH   NONE\nDEFAULT  101\n");
        // Eight bytes of signature and version with no image behind them. The tests look only at
        // the picture's name.
        Install("override/PICMOS.mos", "MOS V1  ");
        const std::vector<uint8_t> wave = WriteRiffWave(SynthTone(440, 0.05, 22050, 1, 0.2), 1, 22050);
        // The file names match the sound names of strings 101 and 102, so the narration can find a
        // sound for both shown paragraphs.
        for (const char* name : {"override/NARRONE.wav", "override/NARRTWO.wav"})
            Install(name, std::string(wave.begin(), wave.end()));
    }
    void SetUp() override {
        FrontEndScreens::SetUp();
        // Opened after the base SetUp, since the string table belongs to the application made
        // there. Without it the paragraph numbers in the tables would have no text.
        ASSERT_TRUE(m_app->GetStringTable().OpenTable(0, "install:/dialog.tlk"));
        // Takes the place of the menu script's function and keeps its argument in a global, which
        // is how the tests learn the background number that was chosen.
        Run("function setChapterBackground(n) background = n end");
        // The menu a host sees while it waits for the other players. Only the session test needs
        // it.
        for (const char* name : {"CHAPTER_WAITING_FOR_PROVIDER"}) {
            g_uiStagingMenu.m_szName = name;
            ASSERT_TRUE(UIFinishMenu());
        }
    }
    CScreenChapter& Chapter() { return *m_app->GetEngineChapter(); }
    void SetGlobal(const char* name, int value) { Game().m_globalVariables->SetInt(name, value); }
};

TEST_F(ChapterTexts, TheTextsBackgroundsAndMenus) {
    CScreenChapter& chapter = Chapter();
    // The value that replaces <GABBER> in string 102, which gives the "warden" in the expected
    // text.
    m_app->GetStringTable().GetTokens().GetOrAdd("GABBER") = "warden";
    struct Case {
        const char* what;
        int chapterVariable;  // -1: absent
        // ShowTextScreen reports whether it showed something, while the other two starts have
        // their lambdas return 1, so one check serves all the cases.
        std::function<int()> start;
        const char* background;
        const char* menu;
        const char* picture;  // the global it names, then its value
    };
    // The variable 40 is held down to background 31 and an absent one gives 0. For the other cases
    // the variable is 2 and must have no effect, since their backgrounds come from the table or
    // the kind of text. The credits stand last because the state is checked after the loop.
    const Case cases[] = {
        {"a chapter past 31", 40, [&] { chapter.StartChapterText(CTextString("CHPTEST")); return 1; }, "31", "CHAPTER", nullptr},
        {"no chapter variable", -1, [&] { chapter.StartChapterText(CTextString("CHPTEST")); return 1; }, "0", "CHAPTER", nullptr},
        {"a dream's number", 2, [&] { return chapter.ShowTextScreen(false, CTextString("DRMTEST")); }, "54", "CHAPTER", nullptr},
        {"a dream over a mosaic", 2, [&] { return chapter.ShowTextScreen(false, CTextString("DRMPIC")); }, "62", "CHAPTER",
         "chapterBackground"},
        {"an epilogue", 2, [&] { chapter.StartTextScreen(CTextString("EPITEST")); return 1; }, "63", "EPILOGUE",
         "epilogueImage"},
        {"an epilogue of another picture", 2, [&] { chapter.StartTextScreen(CTextString("EPIOTHER")); return 1; }, "63",
         "EPILOGUE", "epilogueImage"},
        {"the credits in capitals", 2, [&] { chapter.StartTextScreen(CTextString("25ECRED")); return 1; }, "51",
         "CHAPTER", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared so that the case without a chapter variable really has none and does not see the
        // 40 of the case before.
        Game().m_globalVariables->ClearAll();
        if (c.chapterVariable >= 0) SetGlobal("CHAPTER", c.chapterVariable);
        // Reset to nil so that a value from the previous case cannot pass for this one's.
        Run("background = nil text_CHAPTERSCROLL = nil chapterBackground = nil epilogueImage = nil");
        // Both menus are taken off, whichever the last case opened, so the check below sees only
        // this case's push.
        for (const char* menu : {"CHAPTER", "EPILOGUE"})
            if (UIIsMenuOnStack(menu)) UIPopMenu(menu);
        EXPECT_EQ(c.start(), 1);
        EXPECT_EQ(Eval("background"), c.background);
        EXPECT_TRUE(UIIsMenuOnStack(c.menu));
        // The first paragraph is never shown; the others with their tokens.
        EXPECT_EQ(Eval("text_CHAPTERSCROLL"), "The reeds bend.\n\nThe lamps go out, warden.");
        EXPECT_EQ(Eval("text_CHAPTERSCROLL_auto"), "1");
        if (c.picture != nullptr)
            EXPECT_EQ(Eval(c.picture), std::string(c.what) == "an epilogue of another picture" ? "NOSUCH" : "PICMOS");
    }
    // Left over from the last case, the credits in capitals, which shows that the name is matched
    // without regard to letter case.
    EXPECT_EQ(chapter.m_nEngineState, CScreenChapter::kStateEndCredits);
    // Read from the SONG row, which the tables of these cases have in common.
    EXPECT_EQ(chapter.m_nSong, 12);

    // A dream table that selects nothing shows nothing.
    Run("background = nil");
    // The return value 0 tells the caller that no text was selected, and the background function
    // must not have been called either.
    EXPECT_EQ(chapter.ShowTextScreen(false, CTextString("DRMNONE")), 0);
    EXPECT_EQ(Eval("background"), "nil");
    // Nor does a dream number without a table.
    SetGlobal("DREAM", 9);
    // With an empty name the dream is looked up from the DREAM variable, and 9 has no table here.
    // The state still changes to the inn dream although nothing is shown.
    EXPECT_EQ(chapter.ShowTextScreen(true, CTextString()), 0);
    EXPECT_EQ(chapter.m_nEngineState, CScreenChapter::kStateInnDream);
}

TEST_F(ChapterTexts, TheNarrationPlaysTheParagraphsInOrderAfterTheFirstFrame) {
    CScreenChapter& chapter = Chapter();
    chapter.StartChapterText(CTextString("CHPTEST"));
    // The title paragraph stays in the selection even though it is neither shown nor narrated, so
    // the count is three and not two.
    ASSERT_EQ(chapter.m_selection.size(), 3u);
    // An update before the first render must start no sound. The render that follows is what lets
    // the narration begin.
    chapter.OnFrameUpdate();
    EXPECT_FALSE(chapter.m_pNarration->GetResourceName().IsSet()) << "narrated before the first frame was drawn";
    chapter.OnFrameRender();
    std::vector<std::string> narrated;
    // Four updates leave room for both sounds and for the end of the list. A name is noted only
    // when it differs from the last one, so the list records the order and not how many frames a
    // sound lasted.
    for (int frame = 0; frame < 4; ++frame) {
        chapter.OnFrameUpdate();
        const std::string name(chapter.m_pNarration->GetResourceName().View());
        if (!name.empty() && (narrated.empty() || narrated.back() != name)) narrated.push_back(name);
    }
    EXPECT_EQ(narrated, (std::vector<std::string>{"NARRONE", "NARRTWO"}));
    EXPECT_EQ(chapter.m_pNarration->GetChannel(), 0);
    // The value -1 means that no paragraph is left to narrate.
    EXPECT_EQ(chapter.m_nNarration, -1);
    // Done ends it and goes back to the world.
    m_app->SelectEngine(&chapter);
    Run("chapterScreen:OnDoneButtonClick()");
    EXPECT_EQ(Active(), m_app->GetEngineWorld());
    // Done also empties the selection, so no paragraph stays behind for the next text.
    EXPECT_TRUE(chapter.m_selection.empty());
}

TEST_F(ChapterTexts, TheCreditsDoneOpensTheStartScreenInStateZero) {
    m_app->SelectEngine(&Chapter());
    // Mixed letters on purpose: the credits are recognised in any letter case.
    Run("chapterScreen:StartTextScreen('25eCrEd')");
    EXPECT_EQ(Chapter().m_nEngineState, CScreenChapter::kStateEndCredits);
    // A value other than 0, so that the reset by Done can be seen.
    m_app->GetEngineStart()->m_nEngineState = 3;
    Run("chapterScreen:OnDoneButtonClick()");
    EXPECT_EQ(Active(), m_app->GetEngineStart());
    EXPECT_EQ(m_app->GetEngineStart()->m_nEngineState, 0);
}

// A session's client takes the chapter only from the host and only with a plain table name; its
// own movie asks the host and plays nothing here; its Done tells the host it has read the text.
TEST_F(ChapterTexts, AClientTakesTheHostsChapterAndAsksTheHostForItsMovie) {
    // Opens the session as a client. The host sits in slot 0 and this player in slot 1, which is
    // why messages to the host are looked for in queue 0.
    OpenSession(false, 2, 1);
    Network().m_playerNames[0] = "Host";
    Network().m_playerNames[1] = "Guest";
    CMultiplayerMessages& messages = m_app->GetMultiplayerMessages();
    m_app->SelectEngine(&World());
    // Builds the bytes 0xFF, 'J', 'a', the chapter, the name's length and the name. The bias
    // changes only the length byte: "CHPTEST" with a bias of 5 announces 12 characters where 7
    // follow.
    const auto packet = [](uint8_t chapter, const std::string& name, int lengthBias = 0) {
        std::vector<uint8_t> p{0xFF, 'J', 'a', chapter, uint8_t(int(name.size()) + lengthBias)};
        p.insert(p.end(), name.begin(), name.end());
        return p;
    };
    LogCapture log;
    struct Case {
        const char* what;
        int slot;
        std::vector<uint8_t> bytes;
        // Null where the case makes no demand on the log.
        const char* logged;
    };
    // "CHPTEST12" has 9 characters, one more than a resource name holds. The offset 4 in the
    // messages is the length byte's place, after the marker, the two letters and the chapter.
    const Case refused[] = {
        {"from a player who is not the host", 1, packet(4, "CHPTEST"), nullptr},
        {"a name longer than a resource name", 0, packet(4, "CHPTEST12"), "Ja from the host: not a plain resource name at offset 4"},
        {"a name that climbs out", 0, packet(4, "../x"), "Ja from the host: not a plain resource name at offset 4"},
        {"a length past the end", 0, packet(4, "CHPTEST", 5), "Ja from the host: "},
        {"no length byte", 0, {0xFF, 'J', 'a', 4}, "Ja from the host: "},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        // Emptied for each case, so a message from an earlier refusal cannot satisfy this one.
        log.Clear();
        EXPECT_FALSE(messages.OnChapter(c.slot, c.bytes));
        // A refused packet must leave the player in the world, not on a half-opened chapter
        // screen.
        EXPECT_EQ(Active(), &World());
        if (c.logged != nullptr) EXPECT_TRUE(log.Contains(c.logged));
    }
    EXPECT_TRUE(messages.OnChapter(0, packet(4, "CHPTEST")));
    EXPECT_EQ(Active(), &Chapter());
    // The host's chapter number becomes the client's own CHAPTER variable, and the background
    // follows from it.
    EXPECT_EQ(Game().m_globalVariables->GetInt("CHAPTER", 0), 4);
    EXPECT_EQ(Eval("background"), "4");

    // Done on the client: the sync signal 'S' 49 goes to the host, then the world.
    Network().m_queues[0].m_outgoing.clear();
    Run("chapterScreen:OnDoneButtonClick()");
    EXPECT_EQ(Active(), &World());
    // Returns the first message to the host that carries the two letters, or an empty vector, so a
    // missing message shows up as a failed comparison. The size is tested first because bytes 1
    // and 2 are read.
    const auto sent = [&](const char* code) {
        for (const CMessageRecord& record : Network().m_queues[0].m_outgoing)
            if (record.m_data.size() >= 3 && record.m_data[1] == uint8_t(code[0]) && record.m_data[2] == uint8_t(code[1]))
                return record.m_data;
        return std::vector<uint8_t>();
    };
    // The first two letters are the message's code, and the 'S' and 49 after them are the signal
    // itself.
    EXPECT_EQ(sent("SS"), (std::vector<uint8_t>{0xFF, 'S', 'S', 'S', 49}));

    // The client's own movie is asked of the host and plays nothing here.
    EXPECT_FALSE(World().PlayGameMovie(CResourceName("LOGO"), false, false));
    EXPECT_FALSE(m_app->GetEngineProjector()->m_lastStarted.IsSet());
    // The code is followed by the length 4 and the four letters of the name.
    EXPECT_EQ(sent("NR"), (std::vector<uint8_t>{0xFF, 'N', 'R', 4, 'L', 'O', 'G', 'O'}));
}

// The host's text screen in a session: its Done waits under "CHAPTER_WAITING_FOR_PROVIDER" until
// the client's 'S' 49 has come, then "tc" goes out and the world is back; a client waits for the
// host's "tc" from the queue.
TEST_F(ChapterTexts, InASessionDoneWaitsForEveryPlayer) {
    OpenSession(true, 1, 2);
    Network().m_playerNames[0] = "Host";
    Network().m_playerNames[1] = "Guest";
    CMultiplayerMessages& messages = m_app->GetMultiplayerMessages();
    m_app->SelectEngine(&World());
    ASSERT_TRUE(Chapter().RequestTextScreen(CTextString("DRMTEST")));
    EXPECT_EQ(Active(), &Chapter());
    Run("chapterScreen:OnDoneButtonClick()");
    EXPECT_TRUE(UIIsMenuOnStack("CHAPTER_WAITING_FOR_PROVIDER"));
    EXPECT_EQ(Chapter().m_bWaiting, 1);
    // The wait is looked at again on each render, so these frames would let the host go on if it
    // did not depend on the client's signal.
    for (int frame = 0; frame < 3; ++frame) Chapter().OnFrameRender();
    EXPECT_EQ(Active(), &Chapter()) << "the host went on before the client had read the text";
    // Emptied so that a "tc" found later must have been sent after the client's signal.
    Network().m_queues[1].m_outgoing.clear();
    // Puts the signal in as if the player in slot 1 had sent it. One render is then enough to end
    // the wait.
    messages.AppendSyncRecord(1, 'S', 49);
    Chapter().OnFrameRender();
    EXPECT_EQ(Active(), &World());
    EXPECT_FALSE(UIIsMenuOnStack("CHAPTER_WAITING_FOR_PROVIDER"));
    bool continued = false;
    // The continue message is exactly three bytes, the marker and its two letters, with nothing
    // behind them.
    for (const CMessageRecord& record : Network().m_queues[1].m_outgoing)
        continued = continued || (record.m_data.size() == 3 && record.m_data[1] == 't' && record.m_data[2] == 'c');
    EXPECT_TRUE(continued) << "no \"tc\" to the client";
    // The pause has to be lifted on the way back, or the host would return to a world that stands
    // still.
    EXPECT_EQ(World().m_bHardPaused, 0);

    // The client's side: waiting until the host's "tc" is taken from the queue.
    OpenSession(false, 2, 1);
    m_app->SelectEngine(&Chapter());
    // The state is set directly, without starting a text, because only Done and the wait after it
    // matter here.
    Chapter().m_nEngineState = CScreenChapter::kStateChapter;
    Run("chapterScreen:OnDoneButtonClick()");
    Chapter().OnFrameRender();
    EXPECT_EQ(Active(), &Chapter());
    const std::vector<uint8_t> tc{0xFF, 't', 'c'};
    ASSERT_TRUE(Network().ReceivePacket(1, tc));
    // Two frames are given for the packet to be taken from the queue and acted on. Only the state
    // after the second is checked.
    Chapter().OnFrameRender();
    Chapter().OnFrameRender();
    EXPECT_EQ(Active(), &World());
}

// The console's and the host's smaller commands: the chapter screen for the console, the selected
// creatures sent to an area and given an experience, and the pending chapter's numbers.
TEST_F(ChapterTexts, TheConsoleAndPendingCommands) {
    m_app->SelectEngine(&World());
    World().OpenScreenForConsole(1);
    EXPECT_EQ(Active(), &Chapter());
    // The console's chapter 1 is turned into a table name, CHPTXT1, which is why the fixture
    // installs a table under it.
    EXPECT_EQ(Chapter().m_sTable.View(), "CHPTXT1");
    EXPECT_EQ(Chapter().m_nEngineState, CScreenChapter::kStatePlay);

    CGameArea* area = LoadedArea(0, "AR0100");
    CGameSprite* first = Member(0, area);
    CGameSprite* second = Member(1, area, {600, 500});
    Game().m_selectedGroup.AddMember(*first);
    Game().m_selectedGroup.AddMember(*second);
    // Mode 3 queues action 110 alone, while mode 1 puts action 83 behind it. In both the area name
    // travels in the first action's text.
    for (const int mode : {3, 1}) {
        SCOPED_TRACE(mode);
        g_nEngineMode = mode;
        // Without this the second mode would find the first mode's actions still queued.
        for (CGameSprite* c : {first, second}) c->ClearActionQueue();
        World().MovePartyToArea(CResourceName("AR0200"));
        // The orders are sent as messages and reach the creatures' queues only when the router
        // processes them.
        m_app->GetMessageRouter().ProcessMessages();
        for (CGameSprite* c : {first, second}) {
            std::vector<int> ids;
            for (const CScriptAction& a : c->GetActionQueue()) ids.push_back(a.m_actionID);
            EXPECT_EQ(ids, (mode == 3 ? std::vector<int>{110} : std::vector<int>{110, 83}));
            // Stops the test before front() is called on an empty queue.
            ASSERT_FALSE(c->GetActionQueue().empty());
            EXPECT_EQ(std::string(c->GetActionQueue().front().m_text1.c_str()), "AR0200");
        }
    }
    // The loop ended in mode 1. The mode is global, so it is put back by hand.
    g_nEngineMode = 3;
    World().SetSelectedExperience(2500);
    EXPECT_EQ(first->m_storedStats.m_nXP, 2500u);
    EXPECT_EQ(second->m_storedStats.m_nXP, 2500u);

    // Numbers from 0 to 30 are kept as they are. 31 and -1 fall outside and become 255, which
    // stands for no pending chapter and leaves the flag at 0.
    const std::pair<int, int> pending[] = {{0, 0}, {30, 30}, {31, 255}, {-1, 255}};
    for (const auto& [number, kept] : pending) {
        World().SetPendingChapter(number, CTextString("CHPTXT1"));
        EXPECT_EQ(World().m_nPendingChapter, kept) << number;
        EXPECT_EQ(World().m_bPendingChapter, kept != 255 ? 1 : 0) << number;
    }
}

// A fallen party whose game is over ("Game_Over") meets the death screen with time stopped; its
// load button opens the load screen in state 2 and its quit button the start screen in state 3,
// each with the game destroyed.
TEST_F(FrontEndScreens, TheFallenPartyMeetsTheDeathScreenAndItsButtons) {
    g_uiStagingMenu.m_szName = "WORLD_DEATH";
    ASSERT_TRUE(UIFinishMenu());
    struct Case {
        const char* button;
        uint32_t tutorial;
        CWarp* next;
        int state;
    };
    // Quitting normally opens the start screen in state 3, but with the tutorial state at 1 it
    // opens in state 0.
    const Case cases[] = {{"OnDeathLoad", 0, m_app->GetEngineLoad(), 2},
                          {"OnDeathQuit", 0, m_app->GetEngineStart(), 3},
                          {"OnDeathQuit", 1, m_app->GetEngineStart(), 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // Built anew in each round because the button at the end of the round before has destroyed
        // the game.
        CGameArea* area = LoadedArea(0, "AR0100");
        Member(0, area);
        Game().m_bGameInProgress = 1;
        m_app->SelectEngine(&World());
        // Started so that the stopped timer below is the death screen's doing and not the state it
        // began in.
        Game().m_worldTimer.StartTime();
        Game().m_globalVariables->SetInt("Game_Over", 1);
        // The flag only asks for the screen. It is the next frame that opens it.
        World().m_bDeathScreenPending = 1;
        Frame();
        EXPECT_TRUE(UIIsMenuOnStack("WORLD_DEATH"));
        EXPECT_EQ(Game().m_worldTimer.m_bActive, 0);
        EXPECT_EQ(Game().m_nInterfaceState, 0x1000);
        EXPECT_EQ(World().m_nDeathStrref, 0xF0072D);
        // The script sees the number in decimal, so 0xF0072D is compared as 15730477.
        EXPECT_EQ(Eval("worldDeathStr"), std::to_string(0xF0072D));
        // Neither 0 nor 3, so a button that failed to set the state would be noticed.
        m_app->GetEngineStart()->m_nEngineState = 7;
        Game().m_options.m_nTutorialState = c.tutorial;
        Run(std::string("worldScreen:") + c.button + "()");
        EXPECT_EQ(Active(), c.next);
        EXPECT_FALSE(UIIsMenuOnStack("WORLD_DEATH"));
        EXPECT_EQ(World().m_bDeathScreenOpen, 0);
        if (c.next == m_app->GetEngineLoad()) EXPECT_EQ(m_app->GetEngineLoad()->GetEngineState(), c.state);
        else EXPECT_EQ(m_app->GetEngineStart()->m_nEngineState, c.state);
        EXPECT_EQ(Game().m_bGameInProgress, 0) << "the game was not destroyed";
    }
}

// A party that falls without a game over takes the leader's last walk in engine mode 3 (and in an
// area with flag 0x10 and no death text in any mode): the party carried to the death place, the
// leader's actions there in order, the screen suspended; otherwise the death screen opens at once,
// and without a leader nothing happens.
TEST_F(FrontEndScreens, AFallWithoutAGameOverWalksTheLeaderToTheDeathPlace) {
    g_uiStagingMenu.m_szName = "WORLD_DEATH";
    ASSERT_TRUE(UIFinishMenu());
    struct Case {
        int mode;
        uint32_t areaFlags;
        int32_t deathText;
        bool leader;
        // At most one of the two is true. Both are false for the party without a leader.
        bool walks, screen;
    } cases[] = {
        {3, 0, -1, true, true, false},       {2, 0x10, -1, true, true, false}, {2, 0, -1, true, false, true},
        {2, 0x10, 0xF0072D, true, false, true}, {3, 0, -1, false, false, false},
    };
    CMessageRouter& router = m_app->GetMessageRouter();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.areaFlags << " " << c.deathText << " " << c.leader);
        g_nEngineMode = c.mode;
        CGameArea* area = LoadedArea(0, "AR0100");
        area->m_nAreaFlags = c.areaFlags;
        CGameSprite* leader = Member(0, area, {500, 500});
        CGameSprite* second = Member(1, area, {600, 500});
        // The creature still exists, but the first party place no longer refers to it, and that
        // place decides who leads.
        if (!c.leader) Game().m_aPartyIds[0] = -1;
        // The value -1 means no death text. With a text, even an area with flag 0x10 gets the
        // death screen in mode 2.
        World().m_nDeathStrref = c.deathText;
        // The cases share one world and game, so the marks a walk leaves behind are cleared before
        // the next fall.
        World().m_bSuspended = 0;
        World().m_bDeathScreenOpen = 0;
        Game().m_bPartyTransferring = 0;
        router.DeleteQueuedMessages();
        World().StartDeathSequence();
        EXPECT_EQ(World().m_bDeathScreenOpen, c.screen ? 1 : 0);
        EXPECT_EQ(World().m_bSuspended, c.walks ? 1 : 0);
        EXPECT_EQ(Game().m_bPartyTransferring, c.walks ? 1 : 0);
        std::vector<std::string> sent;
        // The messages are read where they wait and are not processed, so the list shows the order
        // in which they were sent.
        for (int i = 0; i < router.GetQueuedCount(); ++i) {
            const CEngineMessage* m = router.GetQueued(i);
            const std::string who = m->m_targetId == leader->m_id ? "leader " : m->m_targetId == second->m_id ? "second " : "? ";
            // Only queued actions and sequence changes are written down. A message of another kind
            // is passed over and does not fail the comparison.
            if (const auto* a = dynamic_cast<const CMessageQueueAction*>(m)) {
                const CScriptAction& action = a->m_action;
                // Number, text, point and first parameter in one line, as in "leader 110 AR0202
                // 1476,2356 0". An empty text leaves two spaces in a row, which the expected lines
                // repeat.
                std::string line = who + std::to_string(action.m_actionID) + " " + action.m_text1.c_str() + " " +
                                   std::to_string(action.m_point.x) + "," + std::to_string(action.m_point.y) + " " +
                                   std::to_string(action.m_parameter1);
                sent.push_back(line);
            } else if (const auto* q = dynamic_cast<const CMessageSetSequence*>(m)) {
                sent.push_back(who + "sequence " + std::to_string(q->m_nSequence));
            }
        }
        // Both members are sent to AR0202, each to a point of its own, before the leader's
        // remaining orders. The 36 appears twice, as the sequence and as the parameter of the last
        // action.
        const std::vector<std::string> walk = {"leader 110 AR0202 1476,2356 0", "second 110 AR0202 1400,2400 0",
                                               "leader 49  1476,2356 0",      "leader 203  -1,-1 0",
                                               "leader sequence 36",          "leader 345  -1,-1 36"};
        EXPECT_EQ(sent, c.walks ? walk : std::vector<std::string>{});
        router.DeleteQueuedMessages();
        // Closes an open death screen through its own load button, so its menu is not left on the
        // stack for the next case.
        if (World().m_bDeathScreenOpen) World().OnDeathLoad();
    }
    g_nEngineMode = 3;
}

// The host's party transfer gathers every member standing elsewhere where the leader
// stands, at the transfer's point, with its orders cleared; one that takes no orders stays.
TEST_F(FrontEndScreens, ThePartyTransferGathersTheMembersWhereTheLeaderStands) {
    CGameArea* here = LoadedArea(0, "AR0200");
    CGameArea* there = LoadedArea(1, "AR0100");
    // Area slot 0, where the leader stands, is the one on view, while the two others wait in slot
    // 1.
    Game().SetVisibleArea(0);
    CGameSprite* leader = Member(0, here, {500, 500});
    CGameSprite* away = Member(1, there, {600, 500});
    CGameSprite* asleep = Member(2, there, {700, 500});
    // This flag makes the member one that takes no orders, and so the one to be left behind.
    asleep->SetStoredStateFlags(asleep->GetStoredStateFlags() | CGameSprite::kStateDead);
    away->m_bGlobal = 1;
    // Gives the member an order to lose, so that the empty queue below proves the clearing.
    away->AddAction(CScriptAction(83, CPosition{-1, -1}, 10, 0));
    // The name passed is AR0300, which is neither loaded area. The member must still arrive in
    // AR0200, because the leader's place decides.
    World().GatherPartyToArea(CPosition{400, 420}, 0, CTextString("AR0300"), CTextString(""));
    EXPECT_EQ(leader->m_pArea, here);
    EXPECT_EQ(away->m_pArea, here) << "not gathered where the leader stands";
    // On the search map's cell of the point.
    EXPECT_LE(std::abs(away->m_pos.x - 400) + std::abs(away->m_pos.y - 420), 16);
    EXPECT_TRUE(away->GetActionQueue().empty());
    EXPECT_EQ(asleep->m_pArea, there) << "a member that takes no orders was moved";
}

TEST_F(FrontEndScreens, TheMovieListPlaysOnlyAListedNameAndTheCredits) {
    CScreenMovies& movies = *m_app->GetEngineMovies();
    CVastelProjector& projector = *m_app->GetEngineProjector();
    // Filled by hand, so the list does not depend on which movies are installed.
    movies.m_aMovies = {CTextString("INTRO"), CTextString("ASHFALL")};
    Run("moviesScreen:OnMovieItemSelect('intro')");
    EXPECT_EQ(Eval("moviesScreen:IsPlayButtonClickable()"), "false") << "letter case counts";
    Run("moviesScreen:OnPlayButtonClick()");
    // With no valid selection the play button must do nothing even when it is called directly.
    EXPECT_TRUE(projector.m_lastStarted.View().empty());
    Run("moviesScreen:OnMovieItemSelect('ASHFALL')");
    EXPECT_EQ(Eval("moviesScreen:IsPlayButtonClickable()"), "true");
    Run("moviesScreen:OnPlayButtonClick()");
    EXPECT_EQ(projector.m_lastStarted.View(), "ASHFALL");

    struct Credits {
        int mode;
        int expansion;
        const char* movie;
    };
    // Modes 2 and 3 play CREDITS, and mode 1 without the expansion plays ENDCRDIT.
    for (const Credits c : {Credits{2, 1, "CREDITS"}, Credits{3, 0, "CREDITS"}, Credits{1, 0, "ENDCRDIT"}}) {
        g_nEngineMode = c.mode;
        Game().m_bExpansionActive = c.expansion;
        Run("moviesScreen:OnCreditsButtonClick()");
        EXPECT_EQ(projector.m_lastStarted.View(), c.movie) << c.mode;
    }
    // With the expansion active in mode 1 the credits are a text, not a movie: the chapter screen
    // opens in state 4, the one that "25ecredNORM" picks.
    g_nEngineMode = 1;
    Game().m_bExpansionActive = 1;
    Run("moviesScreen:OnCreditsButtonClick()");
    EXPECT_EQ(Active(), m_app->GetEngineChapter());
    EXPECT_EQ(m_app->GetEngineChapter()->m_nEngineState, 4);
    Run("moviesScreen:OnDoneButtonClick()");
    EXPECT_EQ(Active(), m_app->GetEngineOptions());
}

TEST_F(FrontEndScreens, PartyCreationsBackButtonAndItsRefusedSlots) {
    CScreenCreateChar& chargen = *m_app->GetEngineCreateChar();
    // Slot 0 holds the party's leader, made by the player: character generation takes it back,
    // complete.
    CGameSprite* leader = Member(0, nullptr);
    ASSERT_NE(leader, nullptr);
    Game().m_aPartyIds[0] = leader->m_id;
    leader->m_storedStats.m_nFlags |= CScreenCreateParty::kPlayerMadeFlag;
    // A different value beforehand, so that the change to state 1 is seen.
    chargen.m_nEngineState = 5;
    Run("createPartyScreen:OnBackButtonClick()");
    EXPECT_EQ(Active(), &chargen);
    EXPECT_EQ(chargen.m_nCharacterId, leader->m_id);
    // Generation resumes at step 18 with the existing character and does not begin a new one.
    EXPECT_EQ(chargen.m_nCurrentStep, 18);
    EXPECT_EQ(chargen.m_nEngineState, 1);

    // The alternative game mode ends the game instead.
    Game().m_nCampaignFlags = 1;
    Run("createPartyScreen:OnBackButtonClick()");
    EXPECT_EQ(Active(), m_app->GetEngineStart());
    Game().m_nCampaignFlags = 0;

    // Slots outside 0-5 do nothing; an empty slot opens character generation for it.
    m_app->SelectEngine(m_app->GetEngineCreateParty());
    for (const char* call : {"OnCreateDeleteButtonClick(6)", "OnPortraitButtonClick(-1)", "OnCreateDeleteButtonClick(-1)"})
        Run(std::string("createPartyScreen:") + call);
    EXPECT_EQ(Active(), m_app->GetEngineCreateParty());
    Run("createPartyScreen:OnCreateDeleteButtonClick(2)");
    EXPECT_EQ(Active(), &chargen);
    EXPECT_EQ(chargen.m_nEngineState, CScreenCreateChar::kStatePartySlot);
    EXPECT_EQ(chargen.m_nCharacterSlot, 2);
    // The object itself counts as argument 1, so the wrong slot is reported as argument 2.
    Run("message = fails(createPartyScreen.OnPortraitButtonClick, createPartyScreen, 'one')");
    EXPECT_NE(Eval("message").find("argument 2"), std::string::npos) << Eval("message");
}

TEST_F(FrontEndScreens, TheLoadKindIsADwordAndNilStartsNothing) {
    CScreenLoad& load = *m_app->GetEngineLoad();
    uint32_t kind = 2;
    // The script gets a pointer to the local variable and not its value, so the later assignment
    // to kind changes what the script passes without another push. The variable has to live as
    // long as the script uses it.
    BindPushPointer(L, &kind, "DWORD");
    lua_setglobal(L, "kind");
    Run("loadScreen:StartLoad(kind)");
    EXPECT_EQ(load.GetEngineState(), 2);
    kind = 0xFFFFFFFFu;
    Run("loadScreen:StartLoad(kind)");
    // 0xFFFFFFFF arrives as -1 in the signed state, so no bits are cut off on the way.
    EXPECT_EQ(load.GetEngineState(), -1) << "all 32 bits pass";
    {
        test::LogCapture log;
        // Nil raises no script error: the call is logged under its method name and the state keeps
        // its -1.
        Run("loadScreen:StartLoad(nil)");
        EXPECT_EQ(load.GetEngineState(), -1);
        EXPECT_TRUE(log.Contains("CScreenLoad.StartLoad"));
    }
    // A plain Lua number is refused, since the method wants a pointer of the type DWORD.
    Run("message = fails(loadScreen.StartLoad, loadScreen, 3)");
    EXPECT_NE(Eval("message").find("expected DWORD"), std::string::npos) << Eval("message");
    // Called through the class with nil in place of the object. The message is compared whole, so
    // it must not carry a script position in front.
    Run("message = fails(CScreenLoad.StartLoad, nil, kind)");
    EXPECT_EQ(Eval("message"), "invalid 'self' in function 'StartLoad'");
}

}  // namespace
}  // namespace test
