/*
 * Checks the save entries handed to the Lua menus, the folders in which saves are kept, and the
 * names a save may not take. A script-facing test fills a CSaveSummary by hand, lets
 * PushSaveSlotInfo leave a table on the Lua stack, and reads fields back through Check, which
 * evaluates a Lua expression against that table. The entry therefore has to stay on top of the
 * stack between checks, and the test clears the stack afterwards. Where the engine mode matters it
 * is set before Start.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern "C" {
#include <lua.h>
}

#include "core/app/engine_mode.h"
#include "game/save_summary.h"
#include "rules/duskmantle.h"
#include "rules/rule_book.h"
#include "game_fixture.h"
#include "net/multiplayer_network.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/text/string_table.h"
#include "ui/bitmap_holders.h"
#include "writers/string_table_writer.h"

namespace {

class SaveListTest : public test::GameTest {
protected:
    // Runs a check over the pushed table, which the script sees as `entry`; the script's answer.
    std::string Check(const char* expression) {
        // lua_setglobal pops the value it stores, so a copy is pushed first and the entry itself
        // stays on top for the next Check.
        lua_pushvalue(L, -1);
        lua_setglobal(L, "entry");
        // tostring makes nil and numbers into text as well, so an absent field can be compared as
        // "nil" and a number as its digits.
        Script((std::string("answer = tostring(") + expression + ")").c_str());
        lua_getglobal(L, "answer");
        std::string answer = lua_tostring(L, -1);
        lua_pop(L, 1);
        return answer;
    }
};

TEST_F(SaveListTest, EveryFieldOfTheEntryWithPicturesLiveWhileTheSummaryLives) {
    g_nEngineMode = 1;
    Start();
    // Declared outside the block so that the address can still be looked up after the summary is
    // destroyed; it is compared, not read through.
    const void* screenshot = nullptr;
    {
        CSaveSummary summary;
        summary.m_sFileName = "000000001-Before the Gate";
        summary.m_sSlotName = "Before the Gate";
        summary.m_sLeaderName = "Wanderer";
        summary.m_sChapterText = "Chapter Two";
        uint8_t picture[4] = {'B', 'M', 0, 0};
        // Three of the six portraits get bytes and the rest stay empty, so both values of the
        // hasPortrait flags are seen.
        for (int i = 0; i < 3; ++i) dimmSetResourceData(&summary.m_portraits[i], picture, 4, true, false);
        Game().PushSaveSlotInfo(summary, 4);
        ASSERT_TRUE(lua_istable(L, -1));
        EXPECT_EQ(lua_gettop(L), 1);
        EXPECT_EQ(Check("entry.fileName"), "000000001-Before the Gate");
        EXPECT_EQ(Check("entry.slotName"), "Before the Gate");
        EXPECT_EQ(Check("entry.sName"), "Wanderer");
        EXPECT_EQ(Check("entry.chapter"), "Chapter Two");
        EXPECT_EQ(Check("entry.slotIndex"), "4");
        EXPECT_EQ(Check("entry.fileTime"), "-1") << "no such save";
        EXPECT_EQ(Check("type(entry.time)"), "string");
        // No screenshot file: the holder is there all the same, marked empty.
        EXPECT_EQ(Check("type(entry.screenshot)"), "userdata");
        EXPECT_EQ(Check("entry.hasScreenShot"), "0");
        // The Lua operator joins the three flags into one text, so 1, 1 and 1 read "111".
        EXPECT_EQ(Check("entry.hasPortrait0 .. entry.hasPortrait1 .. entry.hasPortrait2"), "111");
        EXPECT_EQ(Check("entry.hasPortrait3 .. entry.hasPortrait4 .. entry.hasPortrait5"), "000");
        EXPECT_EQ(Check("entry.areaName"), "nil") << "engine mode 3 only";
        // The comma expression pushes the field first and then yields -1, so lua_touserdata looks
        // at the value just pushed.
        screenshot = lua_touserdata(L, (lua_getfield(L, -1, "portrait5"), -1));
        lua_pop(L, 1);
        EXPECT_EQ(screenshot, &summary.m_portraits[5]);
        EXPECT_TRUE(UIIsLiveBitmapHolder(screenshot));
        EXPECT_TRUE(UIIsLiveBitmapHolder(&summary.m_screenshot));
    }
    // Once the summary is gone its holders no longer count as live, which is how an address kept
    // by a script can be told from a usable one.
    EXPECT_FALSE(UIIsLiveBitmapHolder(screenshot));
    lua_settop(L, 0);
}

TEST_F(SaveListTest, SaveFoldersByKindAndTheFileTimeOfASavesGameFile) {
    Install("override/CAMPAIGN.2da", "2DA V1.0\n*\n         SAVE_DIR\nLONGROAD LONGSAVE\nSTRAYED  ../out\n");
    Start();
    CVelGame& g = Game();
    const auto folder = [&](int kind) { return std::string(g.GetSaveFolder(kind).c_str()); };
    EXPECT_EQ(folder(0), "home:/save");
    EXPECT_EQ(folder(3), "home:/arenas");
    EXPECT_EQ(folder(6), "") << "the sibling folders are a campaign's";
    // The flags are added one at a time to show which wins: the campaign flag selects xjsave, a
    // session puts mp in front, and the game mode flag overrides both with the arenas folder.
    g.m_nCampaignFlags = 1;
    EXPECT_EQ(folder(0), "home:/xjsave");
    OpenSession(true);
    EXPECT_EQ(folder(0), "home:/mpxjsave");
    g.m_nGameModeFlags = 1;
    EXPECT_EQ(folder(0), "home:/arenas");
    g.m_nCampaignFlags = 0;
    g.m_nGameModeFlags = 0;
    EXPECT_EQ(folder(0), "home:/mpsave");
    Network().m_bSessionActive = 0;

    g.m_bCampaignSet = 1;
    g.m_sCampaign = "LONGROAD";
    EXPECT_EQ(folder(0), "home:/LONGSAVE");
    EXPECT_EQ(folder(5), "home:/mpLONGSAVE");
    EXPECT_EQ(folder(3), "");
    EXPECT_EQ(folder(7), "home:/../Vastelkeep - Ashcrest/mpsave");
    g.m_sCampaign = "STRAYED";
    EXPECT_EQ(folder(1), "") << "a SAVE_DIR that is no plain name gives no folder";
    g.m_bCampaignSet = 0;

    // Seconds since 1970 as the calendar shows them; UTC keeps the comparison exact.
    const char* oldZone = std::getenv("TZ");
    // Copied before setenv runs, because the pointer from getenv may not survive a change to the
    // environment.
    const std::string savedZone = oldZone != nullptr ? oldZone : "";
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    const std::filesystem::path save = std::filesystem::path(dimmResolvePath("home:/save")) / "000000002-By the Ford";
    std::filesystem::create_directories(save);
    const int64_t before = int64_t(std::time(nullptr));
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // time is read.
    std::ofstream(save / "VASTEL.gam") << "GAME";  // found whatever the letter case
    const int64_t after = int64_t(std::time(nullptr));
    const int64_t time = g.GetSaveFileTime("000000002-By the Ford");
    // One second of slack on either side allows for the file time and the clock being cut to whole
    // seconds differently.
    EXPECT_GE(time, before - 1);
    EXPECT_LE(time, after + 1);
    EXPECT_EQ(g.GetSaveFileTime("000000003-Elsewhere"), -1);
    EXPECT_EQ(g.GetSaveFileTime("../save/000000002-By the Ford"), -1) << "not a plain name";
    {
        CSaveSummary summary;
        summary.m_sFileName = "000000002-By the Ford";
        g.PushSaveSlotInfo(summary, 0);
        EXPECT_EQ(Check("entry.fileTime"), std::to_string(time));
        lua_settop(L, 0);
    }
    if (oldZone != nullptr) ::setenv("TZ", savedZone.c_str(), 1);
    else ::unsetenv("TZ");
    ::tzset();
}

TEST_F(SaveListTest, EngineModeThreeAddsTheCharacterFields) {
    g_nEngineMode = 3;
    Start();
    std::unique_ptr<CDuskmantle> rules(CreateGameRules(&Game().GetRuleBook()));
    CSaveSummary summary;
    summary.m_sAreaText = "Harbour";
    // Alignment 0x31 has digits 3 and 1 and is expected as frame 6, which fits (3 - 1) * 3 + (1 -
    // 1); the faction at index 1 is expected as frame 2.
    summary.m_nAlignment = 0x31;
    summary.m_aFactions[1] = 1;
    Game().PushSaveSlotInfo(summary, 0);
    EXPECT_EQ(Check("entry.areaName"), "Harbour");
    EXPECT_EQ(Check("entry.alignmentFrame"), "6");
    EXPECT_EQ(Check("entry.factionFrame"), "2");
    EXPECT_EQ(Check("type(entry.class)"), "number");
    lua_settop(L, 0);
}

TEST_F(SaveListTest, ReservedNamesMatchByteForByte) {
    // Entry 0 stays empty so that the STRREF values 1 and 2 in SAVENAME line up with the two
    // texts.
    std::vector<CStringTableSource> sources(3);
    sources[1].m_text = "Quick-Save";
    sources[2].m_text = "Auto-Save";
    Install("lang/en_US/dialog.tlk", test::Text(WriteStringTable(sources)));
    Install("override/SAVENAME.2da", "2DA V1.0\n0\n      STRREF\nQUICK 1\nAUTO  2\n");
    Start();
    ASSERT_TRUE(m_app->GetStringTable().OpenTable(0, "install:/dialog.tlk"));
    // A reserved name is found in two steps, from a SAVENAME row to a string number and from there
    // to the words, so both tables must be in place before the question is asked.
    Game().m_pStringTable = &m_app->GetStringTable();
    Game().GetRuleBook().m_tabSAVENAME.Load("SAVENAME");
    // The refused cases differ from a reserved name by letter case, by a trailing space, by being
    // just its beginning, or by being empty.
    struct {
        const char* name;
        bool reserved;
    } cases[] = {{"Quick-Save", true}, {"Auto-Save", true}, {"quick-save", false}, {"Quick-Save ", false},
                 {"Quick", false},     {"", false}};
    for (const auto& c : cases) EXPECT_EQ(Game().IsReservedSaveName(CTextString(c.name)), c.reserved) << c.name;
}

}  // namespace
