/*
 * Tests how saves are found, described and offered to the menu scripts. Most of them write real
 * save folders under the home path with the game-file writer, then ask the game object for lists,
 * summaries, times or names and compare the answers. The table for the scripts is checked through
 * Lua itself, with each field read back as text. Engine mode is set before Start(), while tests
 * that use SAVENAME install their tables first and then open the string table and load the rule
 * table by hand after Start().
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <chrono>
#include <vector>

extern "C" {
#include <lua.h>
}

#include "core/app/engine_mode.h"
#include "core/settings/options_store.h"
#include "resources/names/variable_hash.h"
#include "game/saves/save_summary.h"
#include "rules/duskmantle.h"
#include "rules/rule_book.h"
#include "game/game_fixture.h"
#include "net/multiplayer_network.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/text/string_table.h"
#include "ui/bitmap_holders.h"
#include "writers/creature_writer.h"
#include "writers/game_file_writer.h"
#include "writers/image_writers.h"
#include "writers/string_table_writer.h"

namespace {

class SaveListTest : public test::GameTest {
protected:
    // Runs a check over the pushed table, which the script sees as `entry`; the script's answer.
    std::string Check(const char* expression) {
        // lua_setglobal pops what it stores, so a copy is pushed first. The entry thus stays on
        // top of the stack and Check() can be called again and again on it.
        lua_pushvalue(L, -1);
        lua_setglobal(L, "entry");
        // tostring makes every answer text, so numbers compare as "4" and a field that is absent
        // reads "nil" instead of raising an error.
        Script((std::string("answer = tostring(") + expression + ")").c_str());
        lua_getglobal(L, "answer");
        // Copied into a std::string before the pop, as the characters belong to Lua.
        std::string answer = lua_tostring(L, -1);
        lua_pop(L, 1);
        return answer;
    }
};

TEST_F(SaveListTest, EveryFieldOfTheEntryWithPicturesLiveWhileTheSummaryLives) {
    g_nEngineMode = 1;
    Start();
    // Outlives the summary below on purpose. It takes the address of portrait5, so that the last
    // check can ask about a holder that is gone.
    const void* screenshot = nullptr;
    {
        CSaveSummary summary;
        summary.m_sFileName = "000000001-Before the Gate";
        summary.m_sSlotName = "Before the Gate";
        summary.m_sLeaderName = "Wanderer";
        summary.m_sChapterText = "Chapter Two";
        // Four bytes are no complete bitmap, but the entry's flags only tell whether a holder has
        // data. Three of the six portraits get some, hence "111" and "000" below.
        uint8_t picture[4] = {'B', 'M', 0, 0};
        for (int i = 0; i < 3; ++i) dimmSetResourceData(&summary.m_portraits[i], picture, 4, true, false);
        Game().PushSaveSlotInfo(summary, 4);
        ASSERT_TRUE(lua_istable(L, -1));
        // Exactly one value may be pushed. A leftover on the stack would shift what later calls
        // see.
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
        EXPECT_EQ(Check("entry.hasPortrait0 .. entry.hasPortrait1 .. entry.hasPortrait2"), "111");
        EXPECT_EQ(Check("entry.hasPortrait3 .. entry.hasPortrait4 .. entry.hasPortrait5"), "000");
        EXPECT_EQ(Check("entry.areaName"), "nil") << "engine mode 3 only";
        // The comma expression pushes the field first and then gives -1 as the index to read, so
        // the call gets the value just pushed. The pop below takes it off again.
        screenshot = lua_touserdata(L, (lua_getfield(L, -1, "portrait5"), -1));
        lua_pop(L, 1);
        // The script gets the address of the summary's own holder, not a copy. A script that keeps
        // it past the summary's life holds a dead address.
        EXPECT_EQ(screenshot, &summary.m_portraits[5]);
        EXPECT_TRUE(UIIsLiveBitmapHolder(screenshot));
        EXPECT_TRUE(UIIsLiveBitmapHolder(&summary.m_screenshot));
    }
    // The summary is destroyed by now, and its holders must have left the set of live ones. The
    // old address is only asked about here, not read through.
    EXPECT_FALSE(UIIsLiveBitmapHolder(screenshot));
    lua_settop(L, 0);
}

TEST_F(SaveListTest, SaveFoldersByKindAndTheFileTimeOfASavesGameFile) {
    // One campaign has a plain folder name and the other a path that climbs out of the home
    // folder, which must be turned down.
    Install("override/CAMPAIGN.2da", "2DA V1.0\n*\n         SAVE_DIR\nLONGROAD LONGSAVE\nSTRAYED  ../out\n");
    Start();
    CVelGame& g = Game();
    const auto folder = [&](int kind) { return std::string(g.GetSaveFolder(kind).c_str()); };
    EXPECT_EQ(folder(0), "home:/save");
    EXPECT_EQ(folder(3), "home:/arenas");
    EXPECT_EQ(folder(6), "") << "the sibling folders are a campaign's";
    // The steps from here change one setting at a time and lean on those before. The campaign flag
    // gives xjsave, an open session puts mp in front, and the game mode flag then overrides both
    // with arenas.
    g.m_nCampaignFlags = 1;
    EXPECT_EQ(folder(0), "home:/xjsave");
    OpenSession(true);
    EXPECT_EQ(folder(0), "home:/mpxjsave");
    g.m_nGameModeFlags = 1;
    EXPECT_EQ(folder(0), "home:/arenas");
    // Both flags are cleared while the session is still open, which leaves the plain folder with
    // its mp prefix.
    g.m_nCampaignFlags = 0;
    g.m_nGameModeFlags = 0;
    EXPECT_EQ(folder(0), "home:/mpsave");
    // Ended before the campaign part, so that kind 0 is read there without a session.
    Network().m_bSessionActive = 0;

    g.m_bCampaignSet = 1;
    g.m_sCampaign = "LONGROAD";
    EXPECT_EQ(folder(0), "home:/LONGSAVE");
    // Kind 5 gives the multiplayer folder of the campaign although no session is open, and kind 3
    // has no folder within a campaign.
    EXPECT_EQ(folder(5), "home:/mpLONGSAVE");
    EXPECT_EQ(folder(3), "");
    EXPECT_EQ(folder(7), "home:/../Vastelkeep - Ashcrest/mpsave");
    g.m_sCampaign = "STRAYED";
    EXPECT_EQ(folder(1), "") << "a SAVE_DIR that is no plain name gives no folder";
    g.m_bCampaignSet = 0;

    // Seconds since 1970 as the calendar shows them; UTC keeps the comparison exact.
    const char* oldZone = std::getenv("TZ");
    // Copied because the pointer from getenv need not survive the setenv below. The null check on
    // oldZone is kept for the end, where a zone that was unset must be unset again and not left
    // empty.
    const std::string savedZone = oldZone != nullptr ? oldZone : "";
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    const std::filesystem::path save = std::filesystem::path(dimmResolvePath("home:/save")) / "000000002-By the Ford";
    std::filesystem::create_directories(save);
    // The clock is read on both sides of the write, and the file time must fall between the two.
    // One second of slack on each side covers rounding.
    const int64_t before = int64_t(std::time(nullptr));
    std::ofstream(save / "VASTEL.gam") << "GAME";  // found whatever the letter case
    const int64_t after = int64_t(std::time(nullptr));
    const int64_t time = g.GetSaveFileTime("000000002-By the Ford");
    EXPECT_GE(time, before - 1);
    EXPECT_LE(time, after + 1);
    EXPECT_EQ(g.GetSaveFileTime("000000003-Elsewhere"), -1);
    // The path would lead to the very save just found, so it is the form of the name that is
    // refused and not a missing file.
    EXPECT_EQ(g.GetSaveFileTime("../save/000000002-By the Ford"), -1) << "not a plain name";
    {
        CSaveSummary summary;
        summary.m_sFileName = "000000002-By the Ford";
        g.PushSaveSlotInfo(summary, 0);
        // The pushed entry finds the time through m_sFileName alone, as nothing else in this
        // summary is filled in.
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
    // CreateGameRules hands over a raw pointer, and the unique_ptr frees it at the end of the
    // test.
    std::unique_ptr<CDuskmantle> rules(CreateGameRules(&Game().GetRuleBook()));
    CSaveSummary summary;
    summary.m_sAreaText = "Harbour";
    // The high digit stands for the LAW variable and the low digit for GOOD, each from 1 to 3. The
    // summary test below shows how they are worked out.
    summary.m_nAlignment = 0x31;
    summary.m_aFactions[1] = 1;
    Game().PushSaveSlotInfo(summary, 0);
    EXPECT_EQ(Check("entry.areaName"), "Harbour");
    EXPECT_EQ(Check("entry.alignmentFrame"), "6");
    EXPECT_EQ(Check("entry.factionFrame"), "2");
    // Only the type is checked, since this summary sets no class to compare with.
    EXPECT_EQ(Check("type(entry.class)"), "number");
    lua_settop(L, 0);
}

TEST_F(SaveListTest, ReservedNamesMatchByteForByte) {
    // Entry 0 stays empty, so the STRREF values 1 and 2 of the table below point at the two names.
    std::vector<CStringTableSource> sources(3);
    sources[1].m_text = "Quick-Save";
    sources[2].m_text = "Auto-Save";
    Install("lang/en_US/dialog.tlk", test::Text(WriteStringTable(sources)));
    Install("override/SAVENAME.2da", "2DA V1.0\n0\n      STRREF\nQUICK 1\nAUTO  2\n");
    Start();
    // The file is installed in the language folder but opened by its plain name. The assertion
    // ends the test here if it isn't found, before the name checks could fail for the wrong
    // reason.
    ASSERT_TRUE(m_app->GetStringTable().OpenTable(0, "install:/dialog.tlk"));
    Game().m_pStringTable = &m_app->GetStringTable();
    Game().GetRuleBook().m_tabSAVENAME.Load("SAVENAME");
    struct {
        // The false cases each miss by a little: another case, a space at the end, only the first
        // part of a name, and nothing at all.
        const char* name;
        bool reserved;
    } cases[] = {{"Quick-Save", true}, {"Auto-Save", true}, {"quick-save", false}, {"Quick-Save ", false},
                 {"Quick", false},     {"", false}};
    for (const auto& c : cases) EXPECT_EQ(Game().IsReservedSaveName(CTextString(c.name)), c.reserved) << c.name;
}

// A save folder of the project's game-file writer, with the leader named in its record.
class SaveFolderTest : public SaveListTest {
protected:
    // Makes the folder if needed and replaces a game file already there, so a test can write the
    // same save again with other content.
    void WriteGame(const std::string& folder, gamefile::CGameFileLayout layout) {
        std::filesystem::create_directories(HomePath(folder));
        const std::vector<uint8_t> image = WriteGameFile(layout);
        std::ofstream(HomePath(folder + "/VASTEL.gam"), std::ios::binary)
            .write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
    }
    static gamefile::CGameFileLayout Layout(std::initializer_list<std::pair<const char*, int32_t>> variables) {
        gamefile::CGameFileLayout layout = MakeFixtureGameFile(7, 2, 0);
        SCreatureFile leader;
        // The name reference is set to all ones and the visible name goes into the party record,
        // so a summary showing "Wanderer" must have read the record.
        leader.Name(0xFFFFFFFFu).Portraits("PORTSMAL", "PORTLARG");
        layout.m_party[0].m_creatureData = WriteCreatureFileImage(leader);
        layout.m_party[0].m_record.SetName("Wanderer");
        // The join time is in seconds and the header's game time counts units of fifteen, so the
        // summary's time comes to 1000 * 15 - 150 = 14850.
        layout.m_party[0].m_record.m_statistics.m_nJoinTime = 150;
        layout.m_header.m_nGameSeconds = 1000;
        layout.m_variables.clear();
        for (const auto& [name, value] : variables) {
            CVariableRecord record;
            record.SetName(name);
            record.m_nValue = value;
            layout.m_variables.push_back(record);
        }
        return layout;
    }
    static std::string Picture() {
        CBitmapSource source;
        source.m_nBits = 24;
        source.m_nWidth = 2;
        source.m_nHeight = 2;
        // Two by two pixels of three bytes each make 12 bytes.
        source.m_pixels.assign(12, 0x40);
        return test::Text(WriteBitmap(source));
    }
};

TEST_F(SaveFolderTest, ListsAscendAheadOfReservedNamesAndFilterTheExpansionMarker) {
    std::vector<CStringTableSource> sources(2);
    sources[1].m_text = "Auto-Save";
    Install("lang/en_US/dialog.tlk", test::Text(WriteStringTable(sources)));
    Install("override/SAVENAME.2da", "2DA V1.0\n0\n      STRREF\nAUTO  1\n");
    Start();
    ASSERT_TRUE(m_app->GetStringTable().OpenTable(0, "install:/dialog.tlk"));
    Game().m_pStringTable = &m_app->GetStringTable();
    Game().GetRuleBook().m_tabSAVENAME.Load("SAVENAME");
    // Written out of order, so the ascending lists below can't come from the order of creation.
    // The folder .saving has a game file too and still appears in no list.
    for (const char* name : {"b", "Auto-Save", "a", "c", ".saving"}) WriteGame(std::string("save/") + name, Layout({}));
    std::filesystem::create_directories(HomePath("save/no game file"));
    // This file marks a save as one of the expansion. Only c has it, so the filters below differ
    // in c alone.
    std::ofstream(HomePath("save/c/ZULTEMP.BMP")) << Picture();
    const auto joined = [](const std::vector<CTextString>& list) {
        std::string text;
        for (const CTextString& entry : list) text += (text.empty() ? "" : ",") + std::string(entry.c_str());
        return text;
    };
    CVelGame& g = Game();
    EXPECT_EQ(joined(g.GetSaveGameList(false, false, true, false, false, false)), "a,b,c,Auto-Save");
    // The fourth argument leaves marked saves out, and the fifth in the next line keeps nothing
    // but them.
    EXPECT_EQ(joined(g.GetSaveGameList(false, false, true, true, false, false)), "a,b,Auto-Save");
    EXPECT_EQ(joined(g.GetSaveGameList(false, false, true, false, true, false)), "c");
    // The first argument turns names into full paths.
    EXPECT_EQ(joined(g.GetSaveGameList(true, false, true, false, true, false)), "home:/save/c");
    // With the option off the fifth argument no longer filters, and the full list comes back.
    SetOption("Game Options", "Filter Games", "0");
    EXPECT_EQ(joined(g.GetSaveGameList(false, false, true, false, true, false)), "a,b,c,Auto-Save");
    // The import list: in engine mode 3 only with a campaign or the expansion start.
    EXPECT_TRUE(g.ListSaveGames().empty());
    g.m_nExpansionFlags = 1;
    // The import list gives paths and still leaves out the marked c, although the filter option is
    // off at this point.
    EXPECT_EQ(joined(g.ListSaveGames()), "home:/save/a,home:/save/b,home:/save/Auto-Save");

    EXPECT_TRUE(g.SavedGameExists("a", 0));
    EXPECT_FALSE(g.SavedGameExists("no game file", 0));
    EXPECT_FALSE(g.SavedGameExists("../save/a", 0));
    // The path leads to a save that exists. The next deletion returns 1, which shows that this one
    // left it in place.
    EXPECT_EQ(g.DeleteSaveGame("../save/a"), 0);
    EXPECT_EQ(g.DeleteSaveGame("a"), 1);
    EXPECT_FALSE(std::filesystem::exists(HomePath("save/a")));
    EXPECT_FALSE(std::filesystem::exists(HomePath("cloudsave"))) << "cloud saves are off";
}

TEST_F(SaveFolderTest, TheSummaryOfAWrittenSave) {
    g_nEngineMode = 3;
    Start();
    CVelGame& g = Game();
    WriteGame("save/000000012-Before the Gate", Layout({{"CHAPTER", 3}, {"GOOD", 20}, {"LAW", -30}}));
    std::ofstream(HomePath("save/000000012-Before the Gate/VASTEL.bmp")) << Picture();
    std::ofstream(HomePath("save/000000012-Before the Gate/PORTRT0.bmp")) << Picture();
    // It starts like a bitmap and then breaks off, so reading it has to fail without costing the
    // rest of the summary.
    std::ofstream(HomePath("save/000000012-Before the Gate/PORTRT1.bmp")) << "BM but nothing after";
    std::unique_ptr<CSaveSummary> s =
        g.ReadSaveSummary("000000012-Before the Gate", "home:/save/000000012-Before the Gate", false);
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s->m_sFileName.c_str(), "000000012-Before the Gate");
    // The number and the dash in front are cut from the folder name to get the name shown.
    EXPECT_STREQ(s->m_sSlotName.c_str(), "Before the Gate");
    EXPECT_STREQ(s->m_sLeaderName.c_str(), "Wanderer");
    EXPECT_EQ(s->m_leaderPortrait, CResourceName("PORTSMAL"));
    EXPECT_EQ(s->m_nTime, 1000 * 15 - 150);
    EXPECT_EQ(s->m_nChapter, 3);
    // LAW -30 gives 3 as the high digit and GOOD 20 gives 1 as the low digit, so 0x31.
    EXPECT_EQ(s->m_nAlignment, 0x31);
    EXPECT_NE(s->m_screenshot.m_pData, nullptr);
    EXPECT_NE(s->m_portraits[0].m_pData, nullptr);
    EXPECT_EQ(s->m_portraits[1].m_pData, nullptr) << "a damaged picture stays empty";
    EXPECT_EQ(s->m_portraits[2].m_pData, nullptr);

    struct SCase {
        const char* name;
        int32_t good;
        int32_t law;
        uint8_t alignment;
    };
    // These values sit at the edges. LAW 15 is enough for 1 and GOOD -21 for 3, which gives 0x13.
    // GOOD 14 and LAW -20 both still fall in the middle, which gives 0x22.
    for (const SCase& c : {SCase{"1-x", -21, 15, 0x13}, SCase{"2x", 14, -20, 0x22}}) {
        WriteGame(std::string("save/") + c.name, Layout({{"GOOD", c.good}, {"LAW", c.law}}));
        s = g.ReadSaveSummary(c.name, CTextString((std::string("home:/save/") + c.name).c_str()), true);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->m_nAlignment, c.alignment) << c.name;
        EXPECT_EQ(s->m_nChapter, 0) << "no CHAPTER";
        // Only a number followed by a dash is cut off. "1-x" becomes "x", while "2x" has no dash
        // and stays whole.
        EXPECT_STREQ(s->m_sSlotName.c_str(), c.name[1] == '-' ? "x" : c.name);
        EXPECT_STREQ(s->m_sFileName.c_str(), (std::string("home:/save/") + c.name).c_str()) << "the path";
    }

    // Another version, a truncated file: no summary. No game file: names only.
    gamefile::CGameFileLayout old = Layout({});
    // Just the four version characters are replaced and the layout stays as it was, so the version
    // alone makes the summary null.
    std::memcpy(old.m_header.m_version, "V1.1", 4);
    WriteGame("save/old", old);
    EXPECT_EQ(g.ReadSaveSummary("old", "home:/save/old", false), nullptr);
    WriteGame("save/torn", Layout({}));
    // At 200 bytes the file is shorter than a single party record of 352, so the leader can't be
    // read whole.
    std::filesystem::resize_file(HomePath("save/torn/VASTEL.gam"), 200);
    EXPECT_EQ(g.ReadSaveSummary("torn", "home:/save/torn", false), nullptr);
    // A folder without a game file still gives a summary, with no leader and a time of 0. Null is
    // kept for a game file that can't be used.
    std::filesystem::create_directories(HomePath("save/bare"));
    s = g.ReadSaveSummary("bare", "home:/save/bare", false);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->m_nTime, 0);
    EXPECT_TRUE(s->m_sLeaderName.IsEmpty());
}

TEST_F(SaveFolderTest, SaveNameGroupsPickTheOldestSaveToWriteAndTheNewestToLoad) {
    std::vector<CStringTableSource> sources(6);
    const char* texts[] = {"", "Quick-Save", "Slot-A", "Slot-B", "Slot-C", "Fallback"};
    for (size_t i = 0; i < sources.size(); ++i) sources[i].m_text = texts[i];
    Install("lang/en_US/dialog.tlk", test::Text(WriteStringTable(sources)));
    // FIRST 2 and COUNT 3 make the QUICK row a group of rows 2 to 4, whose texts are Slot-A,
    // Slot-B and Slot-C. The table's default of 5 points at "Fallback".
    Install("override/SAVENAME.2da", "2DA V1.0\n5\n  STRREF FIRST COUNT\nAUTO 1\nQUICK 1 2 3\nA 2\nB 3\nC 4\n");
    Start();
    ASSERT_TRUE(m_app->GetStringTable().OpenTable(0, "install:/dialog.tlk"));
    Game().m_pStringTable = &m_app->GetStringTable();
    Game().GetRuleBook().m_tabSAVENAME.Load("SAVENAME");
    CVelGame& g = Game();
    // Variant 1 asks for the name to write to and variant 2 for the name to load.
    const auto text = [&](int row, int variant) {
        CTextString out;
        g.GetRuleTableText(out, row, variant);
        return std::string(out.c_str());
    };
    EXPECT_EQ(text(1, 1), "Slot-A") << "no save at all: the first row";
    // Slot-C's game file made in a later second than Slot-A's; Slot-B has none.
    WriteGame("save/Slot-A", Layout({}));
    // File times count whole seconds. The loop waits for the clock to reach the next one, as two
    // saves made within the same second would tie and leave no newest.
    const std::time_t made = std::time(nullptr);
    while (std::time(nullptr) == made) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    WriteGame("save/Slot-C", Layout({}));
    ASSERT_LT(g.GetSaveFileTime("Slot-A"), g.GetSaveFileTime("Slot-C"));
    // Slot-B has no game file and so a time of -1, which is below any real one. An unused slot is
    // thus filled before an old save is overwritten.
    EXPECT_EQ(text(1, 1), "Slot-B") << "the missing save is the oldest";
    EXPECT_EQ(text(1, 2), "Slot-C") << "the newest";
    EXPECT_EQ(text(1, 0), "Quick-Save") << "other variants use the row as it stands";
    // The AUTO row gives neither FIRST nor COUNT, so it is no group and variant 1 falls back to
    // its own STRREF 1.
    EXPECT_EQ(text(0, 1), "Quick-Save");
    EXPECT_EQ(text(9, 1), "Fallback") << "outside the table: the default";
}

TEST_F(SaveFolderTest, TheSavedWorldMapNameComesFromTheCurrentSavesGameFile) {
    Start();
    CVelGame& g = Game();
    struct {
        const char* what;
        const char* map;
        // Used only when the header names no map. Progress 5 then picks ZOREZU25, and 3 stays with
        // WORLDMAP.
        uint32_t state;
        const char* name;
    } cases[] = {{"named", "OTHERMAP", 0, "OTHERMAP"}, {"empty, progress 5", "", 5, "ZOREZU25"},
                 {"empty", "", 3, "WORLDMAP"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        gamefile::CGameFileLayout layout = Layout({});
        layout.m_header.m_worldMapName = CResourceName(c.map);
        layout.m_header.m_nCampaignState = c.state;
        // Each case writes over the same save, so the name has to be read from the file anew on
        // every call.
        WriteGame("save/MAPPED", layout);
        g.m_sSaveName = "MAPPED";
        EXPECT_EQ(g.GetSavedWorldMapName(), CResourceName(c.name));
    }
    // With no game file to read, the answer is the same default as for an empty name, not an empty
    // resource name.
    g.m_sSaveName = "MISSING";
    EXPECT_EQ(g.GetSavedWorldMapName(), CResourceName("WORLDMAP"));
    g.m_sSaveName = "../MAPPED";
    EXPECT_EQ(g.GetSavedWorldMapName(), CResourceName("WORLDMAP")) << "no plain name";
}

}  // namespace
