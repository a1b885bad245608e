/*
 * Tests how the game's options travel between the settings store, the members of the game objects,
 * the script globals and the saved settings file. Most tests start a game, set a member or a
 * stored key, run one read or write call and check the other side, while the later ones drive the
 * difficulty modes, the host's flags message and the display page directly. The store keeps what
 * earlier steps put into it, so within a test the order of cases matters. Tests that depend on the
 * role open a session as host or client first, because the same call may then do nothing.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sstream>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "support/temp_dir.h"
#include "core/settings/options_store.h"
#include "game/game_fixture.h"
#include "game/session/multiplayer_settings.h"
#include "messages/session/multiplayer_messages.h"
#include "resources/names/variable_hash.h"
#include "ui/script_calls/game_script_calls.h"
#include "ui/script_calls/global_script_functions.h"
#include "ui/script_calls/ui_script_file.h"
#include "support/test_paths.h"

namespace {

// Adds two ways to look at results from outside the options object: the game's global variables,
// and the settings file as a separate Lua process sees it.
class GameOptionsTest : public test::GameTest {
protected:
    // A global variable of the game, -99 when it is missing.
    int32_t Variable(const char* name) {
        // The -99 keeps a missing variable from crashing the test; it matches no value the tests
        // expect, so the comparison fails instead.
        const CVariableRecord* v = Game().m_globalVariables->Find(name);
        return v != nullptr ? v->m_nValue : -99;
    }
    // The settings file as a stock interpreter reads it back: "section|key" -> value.
    std::map<std::string, std::string> SavedSettings() {
        // Saves the store, then runs the saved file in a separate interpreter where
        // SetPrivateProfileString is replaced by a collector. What comes back is the whole store,
        // including keys that the game's writer never touched, so a key's presence here does not
        // prove that WriteOptions wrote it.
        RegisterGlobalScriptFunctions();
        const std::string script = test::SourceDir() + "/sample/scripts/includes.lua";
        EXPECT_EQ(luaL_dofile(L, script.c_str()), LUA_OK) << lua_tostring(L, -1);
        // This entry ends up in each map returned from here and stays in the store, so a test that
        // counts entries has to leave it out.
        SetOption("Program Options", "Marker", "1");
        SaveOptionsFile();
        const std::string dump = HomePath("dump.lua");
        // The collector must be defined before dofile runs the settings file, since that file's
        // calls land in it. A key set twice keeps its last value. Inside the script, arg[1] is the
        // first argument after the script's own name, here the path of the saved file.
        EXPECT_TRUE(test::WriteFile(dump,
                                    "options = {}\n"
                                    "function SetPrivateProfileString(s, k, v)\n"
                                    "  if options[s] == nil then options[s] = {} end\n"
                                    "  options[s][k] = v\n"
                                    "end\n"
                                    "dofile(arg[1])\n"
                                    "for s, t in pairs(options) do for k, v in pairs(t) do\n"
                                    "  io.write(s, '|', k, '=', v, '\\n')\n"
                                    "end end\n"));
        std::string out;
        // The paths are wrapped in single quotes for the shell, so spaces in them are harmless but
        // a single quote would break the command. On failure the captured output is printed with
        // the assertion.
        EXPECT_EQ(test::RunCommand("lua5.2 '" + dump + "' '" + HomePath("Vastel.lua") + "'", out), 0) << out;
        std::map<std::string, std::string> settings;
        std::istringstream lines(out);
        for (std::string line; std::getline(lines, line);) {
            // The line is cut at its first equals sign: "Graphics|Backend=0" gives the key
            // "Graphics|Backend" and the value "0". A value may hold further equals signs, a key
            // may not, and lines with none are dropped.
            const size_t equals = line.find('=');
            if (equals != std::string::npos) settings[line.substr(0, equals)] = line.substr(equals + 1);
        }
        return settings;
    }
};

TEST_F(GameOptionsTest, EveryOptionIsWrittenInItsSectionWithNarrowMembersWidened) {
    Start();
    CGameOptions& o = Game().GetOptions();
    // The values sit at the edges of narrow types: 250, 200 and 0x85 are above 127, so a member
    // sign-extended from one byte would come out negative. 0x85 has to be written as 133.
    o.m_nAreaEffectsDensity = 250;
    o.m_nTilesPrecachePercent = 200;
    o.m_nHealthBarSettings = 0x85;
    o.m_nDifficultyLevel = 5;
    // This member is stored under the key "Memory Level", which is where the 3 is looked for
    // below.
    o.m_gore = 3;
    // With all 32 bits set, this is written as the signed number -1, the same text that the
    // reading test turns back into 4294967295.
    o.m_nBoredTime = 0xFFFFFFFF;
    o.m_bAlwaysRun = 1;
    o.m_bDisableBanters = 1;
    // The message box values live in script globals rather than in the options object, so they are
    // set through a script. The same script empties the options table before the write.
    Script("worldMessageBoxTop = 7 worldMessageBoxClickedOnce = 1 options = {}");
    Game().WriteOptions();
    auto s = SavedSettings();
    EXPECT_EQ(s["Game Options|Area Effects Density"], "250");
    EXPECT_EQ(s["Game Options|Tiles Precache Percent"], "200");
    EXPECT_EQ(s["Game Options|Health Bar Settings"], "133");
    EXPECT_EQ(s["Game Options|Difficulty Level"], "5");
    EXPECT_EQ(s["Game Options|Memory Level"], "3");
    EXPECT_EQ(s["Game Options|Bored Timeout"], "-1");
    EXPECT_EQ(s["Game Options|Always Run"], "1");
    EXPECT_EQ(s["Multiplayer|Disable Banters"], "1");
    EXPECT_EQ(s["Game Options|Message Box Top"], "7");
    EXPECT_EQ(s["Game Options|Show Message Box Hint"], "1");
    EXPECT_EQ(s["Program Options|Use Touch Actionbar"], "0");
    EXPECT_EQ(s["Graphics|Backend"], "0");
    // WriteOptions leaves the permissions to WriteMultiplayerPermissions. Absence is checked with
    // count because indexing the map would insert an empty entry and raise the total counted
    // below.
    EXPECT_EQ(s.count("Multiplayer|Default Permissions"), 0u);
    EXPECT_EQ(s["Game Options|Render Path"], "0");
    EXPECT_EQ(s["Game Options|Faster Blur"], "0");
    int written = 0;
    for (const auto& [key, value] : s) written += key != "Program Options|Marker";
    EXPECT_EQ(s["Game Options|Disable Foot Steps During Combat"], "0");
    EXPECT_EQ(s["Game Options|Show Date On Pause"], "0");
    EXPECT_EQ(s["Game Options|Debug Action Queue"], "0");
    // The total without the marker. Adding or removing a written option changes this number.
    EXPECT_EQ(written, 78);
    // The script stack is left as found.
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(GameOptionsTest, WritingKeepsStoredValuesTheGameNeverChanged) {
    // Both keys are stored before the game starts, and the write then has to give them back
    // unchanged rather than replace them with defaults.
    SetOption("Game Options", "Always Run", "1");
    SetOption("Graphics", "Zoom Lock", "1");
    Start();
    Game().WriteOptions();
    auto s = SavedSettings();
    EXPECT_EQ(s["Game Options|Always Run"], "1");
    EXPECT_EQ(s["Graphics|Zoom Lock"], "1");
}

// Reading takes only what each key accepts; the keys read but never written are read too.
TEST_F(GameOptionsTest, ReadingKeepsEachKeyInsideItsRange) {
    Start();
    CGameOptions& o = Game().GetOptions();
    // The members have different types and widths, so each case reads its own through a function
    // that widens it to 64 bits. The lambdas hold references, which makes them see the value after
    // the read, not the one at the time the table is built.
    struct Case {
        const char* key;
        const char* value;
        std::function<int64_t()> member;
        int64_t expected;
    };
    // Values outside a key's range are replaced by a fallback, not clamped to the nearest limit: a
    // mouse scroll speed of 81 becomes 40, and a keyboard scroll speed of 17 becomes 36. Zero is
    // judged per key: it is kept for the mouse scroll speed, but gives 5 for the GUI feedback
    // level and 3000 for the bored timeout.
    const Case cases[] = {
        {"Mouse Scroll Speed", "81", [&] { return o.m_scrollSpeed; }, 40},
        {"Mouse Scroll Speed", "0", [&] { return o.m_scrollSpeed; }, 0},
        {"GUI Feedback Level", "6", [&] { return o.m_guiFeedBackLevel; }, 6},
        {"GUI Feedback Level", "0", [&] { return o.m_guiFeedBackLevel; }, 5},
        {"Bored Timeout", "0", [&] { return o.m_nBoredTime; }, 3000},
        {"Bored Timeout", "-1", [&] { return o.m_nBoredTime; }, 4294967295},
        {"Command Sounds Frequency", "4", [&] { return o.m_nCommandSoundsFrequency; }, 2},
        {"Keyboard Scroll Speed", "17", [&] { return o.m_nKeyBoardScrollAmount; }, 36},
        {"Keyboard Scroll Speed", "150", [&] { return o.m_nKeyBoardScrollAmount; }, 150},
        {"Tutorial State", "2", [&] { return o.m_nTutorialState; }, 1},
        {"Attack Sounds", "0", [&] { return o.m_nAttackSounds; }, 0},
        {"Quick Item Mapping", "-1", [&] { return o.m_bStupidQuickItemStuff; }, 1},
        {"Area Effects Density", "251", [&] { return o.m_nAreaEffectsDensity; }, 100},
        {"Area Effects Density", "25", [&] { return o.m_nAreaEffectsDensity; }, 25},
        {"Area Effects Refresh Probability", "24", [&] { return o.m_nAreaEffectsRefreshProb; }, 100},
        {"Area Effects Refresh Probability", "250", [&] { return o.m_nAreaEffectsRefreshProb; }, 250},
        {"Cheats", "1", [&] { return o.m_bCheatsEnabled; }, 1},
        {"Low End Machine 2", "1", [&] { return o.m_bVeryLowPerformance; }, 1},
        {"Extra Combat Info", "1", [&] { return o.m_bDisplayExtraCombatInfo; }, 1},
        {"Disable Casting Glows", "1", [&] { return o.m_bDisableCastingGlows; }, 1},
        {"Low Mem Sounds 2", "1", [&] { return o.m_bLowMemSounds2; }, 1},
        {"Disable VEFVidCells", "1", [&] { return o.m_bDisableVEFVidCells; }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << " = " << c.value);
        SetOption("Game Options", c.key, c.value);
        // Cleared before each read so that the 1 expected afterwards can only come from that read.
        o.m_bUse3dAnimations = 0;
        Game().ReadWrittenOptions();
        EXPECT_EQ(c.member(), c.expected);
        EXPECT_EQ(o.m_bUse3dAnimations, 1);
    }
    SetOption("Graphics", "Render Frame Times", "1");
    Game().ReadWrittenOptions();
    EXPECT_EQ(o.m_bRenderFrameTimes, 1);
    // The read-only keys stay out of the settings the writer makes.
    Game().WriteOptions();
    auto s = SavedSettings();
    EXPECT_EQ(s["Game Options|Cheats"], "1");
    // Clearing the member and writing again leaves the stored "1" from the case table in place,
    // which shows that the writer passes this key over.
    o.m_bCheatsEnabled = 0;
    Game().WriteOptions();
    EXPECT_EQ(SavedSettings()["Game Options|Cheats"], "1");
}

TEST_F(GameOptionsTest, MemoryLevelIsTheHostsOnAClientAndNeverWrittenWithoutMemoryAccess) {
    // A null expected value means that the key must be missing from the saved settings, not that
    // it is empty.
    struct SCase {
        const char* what;
        bool session, host;
        const char* memoryAccess;
        const char* expected;
    } cases[] = {
        {"single player", false, false, "1", "2"},
        {"host", true, true, "1", "2"},
        {"client keeps the old value", true, false, "1", "4"},
        {"no memory access", false, false, "0", nullptr},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        Script("options = {}");
        SetOption("Game Options", "Memory Access", c.memoryAccess);
        // The earlier cases leave a level of 4 in the store, so the key has to be removed here;
        // otherwise it would be found even though the writer skipped it.
        if (c.expected == nullptr) RemoveOption("Game Options", "Memory Level");
        else SetOption("Game Options", "Memory Level", "4");
        // Each case gets a new game, so no session or option member carries over from the case
        // before. The stored options do outlast the reset, which is why they can be set ahead of
        // it.
        m_app.reset();
        Start();
        if (c.session) OpenSession(c.host);
        // The member differs from the stored 4, so the result tells who wrote: 2 means the writer
        // replaced the value, 4 means it left the old one alone.
        Game().GetOptions().m_gore = 2;
        Game().WriteOptions();
        auto s = SavedSettings();
        if (c.expected == nullptr) EXPECT_EQ(s.count("Game Options|Memory Level"), 0u);
        else EXPECT_EQ(s["Game Options|Memory Level"], c.expected);
    }
}

TEST_F(GameOptionsTest, TheHostWritesTheEmptySlotsDefaultPermissions) {
    Start();
    // Outside a session and as a client the call must leave the key unset, which GetOption reports
    // as a null pointer. Both checks come before the host's write, since that write creates the
    // key.
    Game().WriteMultiplayerPermissions();
    EXPECT_EQ(GetOption("Multiplayer", "Default Permissions"), nullptr) << "not in a session";
    OpenSession(false);
    Game().WriteMultiplayerPermissions();
    EXPECT_EQ(GetOption("Multiplayer", "Default Permissions"), nullptr) << "a client";
    OpenSession(true);
    CMultiplayerSettings& settings = Game().m_multiplayerSettings;
    for (uint8_t& p : settings.m_defaultPermissions.m_permissions) p = 1;
    settings.m_nImportSetting = 2;
    Game().GetOptions().m_bForceDialogPause = 1;
    Game().WriteMultiplayerPermissions();
    auto s = SavedSettings();
    EXPECT_EQ(s["Multiplayer|Default Permissions"], "11111111");
    EXPECT_EQ(s["Multiplayer|Pausing Dialog"], "1");
    EXPECT_EQ(s["Multiplayer|Import Character"], "2");
    // Each character stands for one array entry in order, so clearing index 2 changes the third
    // character: "11111111" becomes "11011111".
    settings.m_defaultPermissions.m_permissions[2] = 0;
    Game().WriteMultiplayerPermissions();
    EXPECT_STREQ(GetOption("Multiplayer", "Default Permissions"), "11011111");
}

// The reading's ranges and rules at their edges, over the settings store.
TEST_F(GameOptionsTest, TheReadingsEdgesOverTheSettingsStore) {
    Start();
    CGameOptions& o = Game().GetOptions();
    struct Case {
        const char* section;
        const char* key;
        const char* value;
        std::function<int64_t()> member;
        int64_t expected;
    };
    // The rows run in order against one store and one game, so a row can depend on the one before.
    // The limits show in neighbouring values: a client timeout of 30 falls back to 200 while 31 is
    // kept, and a keyboard scroll speed of 150 is kept while 151 falls back to 36. A stored
    // difficulty of 2 gives a multiplier of -25 and a level of 2, checked together as -25 * 10 + 2
    // = -248. The difficulty of 9 sets no level, so the 2 from the row before remains.
    const Case cases[] = {
        {"Game Options", "Keyboard Scroll Speed", "151", [&] { return o.m_nKeyBoardScrollAmount; }, 36},
        {"Game Options", "Keyboard Scroll Speed", "18", [&] { return o.m_nKeyBoardScrollAmount; }, 18},
        {"Game Options", "Keyboard Scroll Speed", "150", [&] { return o.m_nKeyBoardScrollAmount; }, 150},
        {"Game Options", "Mouse Scroll Speed", "80", [&] { return o.m_scrollSpeed; }, 80},
        {"Game Options", "Mouse Scroll Speed", "-1", [&] { return o.m_scrollSpeed; }, 40},
        {"Game Options", "Tutorial State", "5", [&] { return o.m_nTutorialState; }, 1},
        {"Game Options", "Tutorial State", "-1", [&] { return o.m_nTutorialState; }, 1},
        {"Game Options", "Locator Feedback Level", "7", [&] { return o.m_nLocatorFeedbackLevel; }, 3},
        {"Game Options", "Selection Sounds Frequency", "0", [&] { return o.m_nSelectionSoundsFrequency; }, 3},
        {"Game Options", "Tiles Precache Percent", "200", [&] { return o.m_nTilesPrecachePercent; }, 100},
        {"Game Options", "Enhanced Path Finding", "1", [&] { return o.m_bEnhancedPathSearch; }, 1},
        {"Graphics", "Backend", "2", [&] { return o.m_nBackend; }, 0},
        {"Game Options", "Difficulty Level", "2", [&] { return Variable("GameDifficulty"); }, 3},
        {"Game Options", "Difficulty Level", "2", [&] { return o.m_nDifficultyMultiplier * 10 + o.GetDifficultyLevel(); }, -248},
        {"Game Options", "Difficulty Level", "9", [&] { return o.m_nDifficultyLevel; }, 2},
        {"Game Options", "Message Box Top", "40", [&] { return UIGetScriptGlobalInt("worldMessageBoxTop", -1); }, 40},
        {"Multiplayer", "Client Timeout", "30", [&] { return m_app->GetMultiplayerMessages().m_nClientTimeout; }, 200},
        {"Multiplayer", "Client Timeout", "31", [&] { return m_app->GetMultiplayerMessages().m_nClientTimeout; }, 31},
        {"Multiplayer", "Client Timeout", "10000", [&] { return m_app->GetMultiplayerMessages().m_nClientTimeout; }, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << " = " << c.value);
        SetOption(c.section, c.key, c.value);
        Game().ReadWrittenOptions();
        EXPECT_EQ(c.member(), c.expected);
    }
    // A kind that sets no level leaves level 3 where the level is no level.
    o.m_nDifficultyLevel = 0;
    // The store still holds the difficulty of 9 from the table, so this read again sets no level
    // and finds the 0 put in just above.
    Game().ReadWrittenOptions();
    EXPECT_EQ(o.m_nDifficultyLevel, 3);
    // No memory access: no gore, whatever the memory level.
    SetOption("Game Options", "Memory Level", "2");
    SetOption("Game Options", "Memory Access", "0");
    Game().ReadWrittenOptions();
    // The stored level of 2 is only masked, not lost: once access is given back, the next read
    // yields 2 again.
    EXPECT_EQ(o.m_gore, 0u);
    SetOption("Game Options", "Memory Access", "1");
    Game().ReadWrittenOptions();
    EXPECT_EQ(o.m_gore, 2u);
    // A session's client keeps the host's nightmare bonuses.
    SetOption("Game Options", "Nightmare Bonus XP", "1");
    OpenSession(false);
    Game().ReadWrittenOptions();
    EXPECT_EQ(o.m_bNightmareBonusXP, 0);
}

TEST_F(GameOptionsTest, TheHostTakesDefaultPermissionsOfExactlyEightCharacters) {
    Start();
    CMultiplayerSettings& settings = Game().m_multiplayerSettings;
    // Turns the permission array into text, one digit per entry, so that it compares directly with
    // the stored form.
    const auto permissions = [&] {
        std::string text;
        for (uint8_t stored : settings.m_defaultPermissions.m_permissions) text += char('0' + stored);
        return text;
    };
    SetOption("Multiplayer", "Default Permissions", "10100101");
    Game().ReadMultiplayerPermissions();
    EXPECT_EQ(permissions(), "00000001") << "outside a session";
    OpenSession(false);
    Game().ReadMultiplayerPermissions();
    EXPECT_EQ(permissions(), "00000001") << "a client";
    OpenSession(true);
    // Seven and nine characters, one short and one over. A string of the wrong length is refused
    // as a whole, and the permissions keep their earlier values instead of being partly filled.
    for (const char* refused : {"1010010", "101001011"}) {
        SetOption("Multiplayer", "Default Permissions", refused);
        Game().ReadMultiplayerPermissions();
        EXPECT_EQ(permissions(), "00000001") << refused;
    }
    // The length is right, so the string is accepted, and the x, which is neither digit, reads as
    // 0: "10100x01" becomes "10100001". The later write stores this cleaned form, not the original
    // text.
    SetOption("Multiplayer", "Default Permissions", "10100x01");
    SetOption("Multiplayer", "Pausing Dialog", "1");
    SetOption("Multiplayer", "Import Character", "3");
    Game().ReadMultiplayerPermissions();
    EXPECT_EQ(permissions(), "10100001");
    EXPECT_EQ(Game().GetOptions().m_bForceDialogPause, 1);
    EXPECT_EQ(settings.m_nImportSetting, 3);
    // And the writer stores what was read.
    Game().WriteMultiplayerPermissions();
    EXPECT_STREQ(GetOption("Multiplayer", "Default Permissions"), "10100001");
}

TEST_F(GameOptionsTest, TheModesHoldTheMultiplierAndLevelWhateverKindIsSet) {
    Start();
    CGameOptions& o = Game().GetOptions();
    o.SetStoryMode(1);
    EXPECT_EQ(Variable("QF_STORY_MODE"), 1);
    // Without the second argument SetDifficulty leaves the modes alone, so story mode keeps the
    // multiplier at -50 and the level at 1 for each kind. The kind itself is still recorded in
    // GameDifficulty.
    for (int kind = 1; kind <= 7; ++kind) {
        SCOPED_TRACE(kind);
        o.SetDifficulty(kind);
        EXPECT_EQ(o.m_nDifficultyMultiplier, -50);
        EXPECT_EQ(o.GetDifficultyLevel(), 1);
        EXPECT_EQ(Variable("GameDifficulty"), kind);
    }
    // Passing 1 looks past the modes to the level stored for the kind. The loop ended with kind 7,
    // whose level is 5.
    EXPECT_EQ(o.GetDifficultyLevel(1), 5) << "the stored level of kind 7";
    o.SetStoryMode(0);
    Script("function t(key) return 'label ' .. key end");
    o.SetDifficulty(2);
    EXPECT_EQ(o.m_sDifficultyLabel, CTextString("label DIFFICULTY_LABEL_EASY_MIXED"));

    // Kind 7 with its modes turns legacy mode on; kind 3 with the modes later leaves it on.
    o.SetDifficulty(7, 1);
    o.SetDifficulty(3, 1);
    EXPECT_EQ(o.m_bNightmareMode, 1);
    EXPECT_EQ(Variable("QF_NIGHTMARE_MODE"), 1);
    EXPECT_EQ(o.m_nDifficultyMultiplier, 100);
    // Nightmare mode holds the effective level at 5 and the multiplier at 100, while the level
    // stored for kind 3 is 2.
    EXPECT_EQ(o.GetDifficultyLevel(), 5);
    EXPECT_EQ(o.GetDifficultyLevel(1), 2);
    EXPECT_EQ(Variable("GameDifficulty"), 3);
    // A re-application without a kind keeps the recorded kind.
    o.SetDifficulty(-1, 1);
    EXPECT_EQ(Variable("GameDifficulty"), 3);
    // With legacy mode off the modes follow the kind again.
    o.SetLegacyMode(0);
    // Kind 1 turns story mode on and kind 5 turns it off again. With no mode in force, kind 5's
    // own multiplier of 50 shows, in the multiplayer multiplier too.
    o.SetDifficulty(1, 1);
    EXPECT_EQ(o.m_bStoryMode, 1);
    o.SetDifficulty(5, 1);
    EXPECT_EQ(o.m_bStoryMode, 0);
    EXPECT_EQ(o.m_nDifficultyMultiplier, 50);
    EXPECT_EQ(o.m_nMPDifficultyMultiplier, 50);
}

// A client takes the host's game-option flags, from the host only and with exactly their byte.
TEST_F(GameOptionsTest, AClientTakesTheHostsGameOptionFlags) {
    Start();
    OpenSession(false);
    CGameOptions& o = Game().GetOptions();
    CMultiplayerMessages& messages = m_app->GetMultiplayerMessages();
    // The last byte carries the flags. 0x0B is binary 1011, so one of the low four bits is clear,
    // matching the four flags checked below: three come out as 1 and the gold bonus as 0.
    const uint8_t flags[] = {0xFF, 'M', 'N', 0x0B};
    const uint8_t longer[] = {0xFF, 'M', 'N', 0x0B, 0};
    EXPECT_FALSE(messages.OnGameOptionFlags(1, flags)) << "not the host's slot";
    EXPECT_FALSE(messages.OnGameOptionFlags(0, longer));
    // A sum of zero shows that the two refused messages, one from slot 1 and one a byte too long,
    // changed none of these flags.
    EXPECT_EQ(o.m_bNightmareMode + o.m_bStoryMode + o.m_bNightmareBonusXP, 0);
    EXPECT_TRUE(messages.OnGameOptionFlags(0, flags));
    EXPECT_EQ(o.m_bNightmareMode, 1);
    EXPECT_EQ(o.m_bStoryMode, 1);
    EXPECT_EQ(o.m_bNightmareBonusGold, 0);
    EXPECT_EQ(o.m_bNightmareBonusXP, 1);
    const CVariableRecord* story = Game().m_globalVariables->Find("QF_STORY_MODE");
    // Stops the test here when the variable is missing, because the next line dereferences the
    // pointer.
    ASSERT_NE(story, nullptr);
    EXPECT_EQ(story->m_nValue, 1);
    // Story and nightmare mode are both on at this point, and the story level of 1 wins over
    // nightmare's 5.
    EXPECT_EQ(o.GetDifficultyLevel(), 1);
}

// The display page's zoom lock holds the visible area's view at the UI scale's zoom; the touch
// interface's zoom starts 50 higher and steps through its own table.
TEST_F(GameOptionsTest, TheDisplayPageHoldsTheViewAndTheTouchZoom) {
    Start();
    CGameArea* area = NewArea(0, "LOCKED");
    // The lock acts on the visible area, so the new area in slot 0 is made visible before the
    // option changes.
    Game().m_nVisibleArea = 0;
    CGameOptions& o = Game().GetOptions();
    // The view starts 0.3 away from the UI scale, so the equality checked after locking can only
    // hold if the lock moved it.
    area->m_cViewport.SetZoom(o.GetUIScaleFactor() + 0.3f, true);
    o.ChangeOption(36, 1, 6);
    EXPECT_EQ(o.GetOption(36, 6), 1);
    EXPECT_FLOAT_EQ(area->m_cViewport.m_fZoom, o.GetUIScaleFactor());
    // User zoom is switched off by hand first, so the 1 seen after unlocking must come from the
    // option change itself.
    area->m_cViewport.EnableUserZoom(false);
    o.ChangeOption(36, 0, 6);
    EXPECT_EQ(area->m_cViewport.m_bUserZoom, 1);

    m_app->m_bTouchUI = 1;
    m_app->ApplyOptions();
    EXPECT_EQ(o.GetTouchZoomBonus(), 50);
    // The touch bonus of 50 is part of this figure: 164 - 50 = 114.
    EXPECT_EQ(o.m_nZoom, 164);
    EXPECT_EQ(o.GetOption(22, 6), 3) << "164 is no step of the touch table";
    // Choosing entry 4 sets a zoom of 160, which is a step of the touch table, so reading the
    // option back gives the same 4.
    o.ChangeOption(22, 4, 6);
    EXPECT_EQ(o.m_nZoom, 160);
    EXPECT_EQ(o.GetOption(22, 6), 4);
    m_app->m_bTouchUI = 0;
}

}  // namespace
