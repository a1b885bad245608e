// The application object: the options it applies and writes back, dropped files, the screens'
// portrait places and the left panel.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>

#include <lua.hpp>

#include "core/app_fixture.h"
#include "core/app/dropped_file.h"
#include "core/app/engine_mode.h"
#include "core/settings/options_store.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "media/video/display_mode.h"
#include "media/video/render.h"
#include "media/video/render_backend.h"
#include "media/sound/sound_mixer.h"
#include "messages/session/multiplayer_messages.h"
#include "resources/catalog/resource_catalog.h"
#include "screens/panels/screen_inventory.h"
#include "screens/panels/screen_map.h"
#include "screens/panels/screen_options.h"
#include "screens/world/screen_world.h"
#include "support/temp_dir.h"
#include "ui/bindings/script_package.h"
#include "ui/menus/menu_stack.h"
#include "ui/menus/menu_table.h"

using test::AppTest;

namespace {

// One row of the table below: the text put into the settings and the number expected in the
// options once they are applied. The pointer to member lets a single loop check a different field
// of CGameOptions for each row.
struct SClampCase {
    const char* section;
    const char* key;
    const char* value;
    int expected;
    int CGameOptions::*member;
};

}  // namespace

TEST_F(AppTest, ApplyOptionsClampsWhatTheSettingsHold) {
    // Out-of-range values are handled in two ways. Volumes and gamma move to the nearest bound, so
    // 101 becomes 100 and a gamma of 250 becomes 190. Tooltips, the string buffer and the
    // brightness correction fall back to a fixed value instead: 40000 gives 512, not 32767, and a
    // brightness of 6 gives 0, not 5. For tooltips 99 and INT_MAX are both kept, while 100 and -5
    // give 60.
    const SClampCase cases[] = {
        {"Program Options", "Tooltips", "100", 60, &CGameOptions::m_toolTips},
        {"Program Options", "Tooltips", "-5", 60, &CGameOptions::m_toolTips},
        {"Program Options", "Tooltips", "2147483647", INT_MAX, &CGameOptions::m_toolTips},
        {"Program Options", "Tooltips", "99", 99, &CGameOptions::m_toolTips},
        {"Program Options", "Volume Music", "-1", 0, &CGameOptions::m_soundMusicVolume},
        {"Program Options", "Volume Music", "101", 100, &CGameOptions::m_soundMusicVolume},
        {"Program Options", "Volume Music", "100", 100, &CGameOptions::m_soundMusicVolume},
        {"Program Options", "Volume SFX", "-40", 0, &CGameOptions::m_soundFXVolume},
        {"Program Options", "Volume Voices", "55", 55, &CGameOptions::m_soundDialogVolume},
        {"Program Options", "Volume Ambients", "300", 100, &CGameOptions::m_nVolumeAmbients},
        {"Program Options", "Volume Movie", "-100", 0, &CGameOptions::m_soundMovieVolume},
        {"Graphics", "Gamma", "10", 50, &CGameOptions::m_nGamma},
        {"Graphics", "Gamma", "250", 190, &CGameOptions::m_nGamma},
        {"Program Options", "String Buffer", "0", 512, &CGameOptions::m_nStringBuffer},
        {"Program Options", "String Buffer", "40000", 512, &CGameOptions::m_nStringBuffer},
        {"Program Options", "String Buffer", "32767", 32767, &CGameOptions::m_nStringBuffer},
        {"Program Options", "Brightness Correction", "6", 0, &CGameOptions::m_nBrightnessCorrection},
        {"Program Options", "Brightness Correction", "5", 5, &CGameOptions::m_nBrightnessCorrection},
    };
    // The application starts once and the rows are applied to it in turn, so each ApplyOptions has
    // to read the store again and replace what the row before left behind.
    Start();
    for (const SClampCase& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.value);
        SetOption(c.section, c.key, c.value);
        m_app->ApplyOptions();
        // The dot binds tighter than the pointer-to-member operator, so this reads the field that
        // c.member selects out of m_options.
        EXPECT_EQ(m_app->GetGame()->m_options.*c.member, c.expected);
    }
}

TEST_F(AppTest, ApplyOptionsReachesTheDisplayTheScriptAndTheMixer) {
    // These values are present from the start, so the limits must hold on the startup path too,
    // without a separate call to ApplyOptions.
    Start({"--set", "Graphics", "Gamma", "250", "--set", "Program Options", "String Buffer", "40000", "--set",
           "Program Options", "Volume SFX", "-3"});
    // The display holds gamma as a factor: 250 is first limited to 190, then divided by 100.
    EXPECT_FLOAT_EQ(m_app->GetDisplayMode()->m_fGamma, 1.9f);
    lua_getglobal(L, "numDialogTrimEntries");
    EXPECT_EQ(lua_tointeger(L, -1), 512);
    lua_getglobal(L, "cloudEnabled");
    EXPECT_EQ(lua_tointeger(L, -1), 0);
    // Two globals were pushed and each was read at the top of the stack, so both come off together
    // here.
    lua_pop(L, 2);
    // Silence, not full volume, on every effects channel.
    CSoundMixer& mixer = *m_app->GetSoundMixer();
    EXPECT_EQ(mixer.GetChannelVolume(2, false), 0);
    EXPECT_EQ(mixer.GetChannelVolume(6, false), 0);
    // Channels 0 and 1 do not follow the effects volume: they keep 100 and 40 although that
    // setting is -3.
    EXPECT_EQ(mixer.GetChannelVolume(0, false), 100);
    EXPECT_EQ(mixer.GetChannelVolume(1, false), 40);
    EXPECT_EQ(mixer.GetHighestChannel(), 21);
}

TEST_F(AppTest, AFontNameTurnsDropCapitalsOff) {
    // Drop capitals are asked for explicitly, which shows that the font name overrides the setting
    // and not just its default.
    Start({"--set", "Program Options", "Font Name", "DejaVu Sans", "--set", "Program Options", "Drop Capitals", "1"});
    EXPECT_EQ(m_app->m_bDropCapitals, 0);
    EXPECT_STREQ(m_app->m_szFontName, "DejaVu Sans");
}

TEST_F(AppTest, ProductAnswers) {
    Start();
    EXPECT_STREQ(m_app->GetProductShortName().c_str(), "Lnthr");
    EXPECT_EQ(m_app->GetSoundChannelCount(), 21);
    EXPECT_STREQ(m_app->GetArchiveIndexName().c_str(), "Hollin.key");
    EXPECT_STREQ(m_app->GetExpansionName().c_str(), "kv2zular");
    m_app->GetGame()->m_options.m_soundMovieVolume = 0;
    // The two ends of the scale: volume 0 answers -10000 and volume 100 answers 0, so a larger
    // result is louder.
    EXPECT_EQ(m_app->GetMovieAttenuation(), -10000);
    m_app->GetGame()->m_options.m_soundMovieVolume = 100;
    EXPECT_EQ(m_app->GetMovieAttenuation(), 0);
    const int channels[] = {0, 1, 2, 5, 6, 7, 15, 16, 17, 18, 20};
    // Read in step with the array above: entry i is the answer expected for channels[i], so a
    // channel added to one needs its answer at the same place in the other.
    const int environmental[] = {0, 0, 1, 1, 0, 1, 1, 0, 0, 1, 1};
    for (size_t i = 0; i < std::size(channels); ++i)
        EXPECT_EQ(m_app->IsEnvironmentalChannel(channels[i]), environmental[i]) << channels[i];
    SetOption("GameSpy", "Port", "27900");
    EXPECT_EQ(m_app->GetGameSpyPort(), 27900);
    // 65537 is 0x10001, whose low 16 bits are 1. The port is still answered, as it is for an
    // enabled setting; only the 0 below turns the answer into port 0.
    SetOption("GameSpy", "Enabled", "65537");  // 1 as a 16-bit value
    EXPECT_EQ(m_app->GetGameSpyPort(), 27900);
    SetOption("GameSpy", "Enabled", "0");
    EXPECT_EQ(m_app->GetGameSpyPort(), 0);
}

TEST_F(AppTest, SafeZoneRectangle) {
    Start({"--set", "Program Options", "Safe Zone", "0.1"});
    // A tenth of a 1024 by 768 screen is cut from each side and the results are truncated: 102.4
    // gives 102, 76.8 gives 76, 921.6 gives 921 and 691.2 gives 691. The right edge comes from the
    // unrounded margin; 1024 less the truncated 102 would give 922.
    const CRectangle r = m_app->GetSafeZoneRect();
    EXPECT_EQ(r.left, 102);
    EXPECT_EQ(r.top, 76);
    EXPECT_EQ(r.right, 921);
    EXPECT_EQ(r.bottom, 691);
}

TEST_F(AppTest, SoundSuspendsAndResumesOnce) {
    Start();
    CSoundMixer& mixer = *m_app->GetSoundMixer();
    EXPECT_TRUE(m_app->SuspendSound());
    // The result tells whether the state changed, so a second suspend, like a second resume below,
    // answers false.
    EXPECT_FALSE(m_app->SuspendSound());
    // Suspending takes the channels away, hence -1. The resume has to set up the channels and the
    // voices again as well as the volumes.
    EXPECT_EQ(mixer.GetHighestChannel(), -1);
    EXPECT_TRUE(m_app->ResumeSound());
    EXPECT_FALSE(m_app->ResumeSound());
    EXPECT_EQ(mixer.GetHighestChannel(), 21);
    EXPECT_EQ(mixer.GetMaxVoices(), 8);
    EXPECT_EQ(mixer.GetChannelVolume(0, false), 100);  // the game's volumes again
    EXPECT_FALSE(mixer.IsEnabled());                    // no device: silent
}

TEST_F(AppTest, PortraitPlacesBeyondThePartyReset) {
    Start();
    CVelGame& game = *m_app->GetGame();
    game.m_nCharacterCount = 3;
    // The world screen answers from the selection; the base keeps the index it is given.
    CVastelEngine& world = *m_app->GetEngineInventory();
    // With three characters the valid places are 0 to 2. A selected place of 4 falls back to 0,
    // while a picked place of 3, just past the end, becomes -1 for none.
    world.SetSelectedCharacter(4);
    world.SetPickedCharacter(3);
    EXPECT_EQ(world.GetSelectedCharacter(), 0);
    // The field is read directly as well, to show that the reset is stored and not merely answered
    // by the getter.
    EXPECT_EQ(world.m_nSelectedCharacter, 0);
    EXPECT_EQ(world.GetPickedCharacter(), -1);
    world.SetSelectedCharacter(2);
    EXPECT_EQ(world.GetSelectedCharacter(), 2);
}

TEST_F(AppTest, TheLeftPanelSwitchesAndASecondClickReturnsToTheWorld) {
    Start();
    CVelGame& game = *m_app->GetGame();
    game.m_nCharacterCount = 4;
    m_app->SelectEngine(m_app->GetEngineWorld());
    // The world screen's selected portrait is that of the first selected creature.
    CGameSprite* members[3];
    for (int place = 0; place < 3; ++place) {
        members[place] = new CGameSprite();
        int32_t id = -1;
        // The id starts at -1 and is used below as the one the table assigned; the portrait and
        // party places refer to creatures by these ids, not by pointer.
        ASSERT_EQ(GetObjectIdTable().Add(id, members[place]), CObjectIdTable::kDone);
        game.m_aPortraitIds[place] = game.m_aPartyIds[place] = id;
    }
    // The list stores pointers, so the id itself travels as the pointer value, widened through
    // intptr_t first. Only the third creature is in the group, which makes portrait 2 the selected
    // one.
    game.m_selectedGroup.m_lstMembers.AddTail(reinterpret_cast<void*>(intptr_t(members[2]->m_id)));
    // Opening the inventory from the world carries the selected portrait across: place 2 arrives
    // in the inventory's own field, and a refresh is requested.
    m_app->GetEngineWorld()->OnLeftPanelButtonClick(3);
    EXPECT_EQ(m_app->GetActiveEngine(), m_app->GetEngineInventory());
    EXPECT_EQ(m_app->GetEngineInventory()->m_nSelectedCharacter, 2);
    EXPECT_TRUE(m_app->GetEngineInventory()->m_bRefreshPending);
    m_app->GetEngineInventory()->OnLeftPanelButtonClick(3);
    EXPECT_EQ(m_app->GetActiveEngine(), m_app->GetEngineWorld());
    // Button 0 pressed on the world screen leaves the world screen active.
    m_app->GetEngineWorld()->OnLeftPanelButtonClick(0);
    EXPECT_EQ(m_app->GetActiveEngine(), m_app->GetEngineWorld());
    // A value other than zero is planted so that the reset made when the options screen opens can
    // be seen.
    m_app->GetEngineOptions()->m_fPanelValue = 3.5f;
    m_app->GetEngineWorld()->OnLeftPanelButtonClick(7);
    EXPECT_EQ(m_app->GetActiveEngine(), m_app->GetEngineOptions());
    EXPECT_EQ(m_app->GetEngineOptions()->m_fPanelValue, 0.0f);
    EXPECT_EQ(m_app->GetEngineOptions()->m_pPreviousEngine, m_app->GetEngineWorld());
}

// Outside engine mode 3 the journal button opens and closes the JOURNAL menu while a journal may be
// opened (the world or the map screen is active), and a switch of screens closes it once it may not.
TEST_F(AppTest, TheJournalButtonTogglesTheJournalMenu) {
    Start();
    // The staging menu is filled in and then finished, which registers it under this name; without
    // it there would be no JOURNAL menu for the button to open.
    g_uiStagingMenu.m_szName = "JOURNAL";
    ASSERT_TRUE(UIFinishMenu());
    const int mode = g_nEngineMode;
    g_nEngineMode = 1;
    CScreenWorld& world = *m_app->GetEngineWorld();
    // Reads the script's own flag and pops it again, so repeated calls leave the Lua stack as they
    // found it.
    const auto shown = [&] {
        lua_getglobal(L, "showJournal");
        const int value = int(lua_tointeger(L, -1));
        lua_pop(L, 1);
        return value;
    };
    // The world screen is not active yet, so the click below must open nothing even though it is
    // sent to that screen.
    ASSERT_NE(m_app->GetActiveEngine(), &world);
    world.OnLeftPanelButtonClick(2);
    EXPECT_FALSE(UIIsMenuOnStack("JOURNAL"));
    m_app->GetActiveEngine()->SelectEngine(&world);
    ASSERT_EQ(m_app->GetActiveEngine(), &world);
    world.OnLeftPanelButtonClick(2);
    EXPECT_TRUE(UIIsMenuOnStack("JOURNAL"));
    EXPECT_EQ(shown(), 1);
    world.OnLeftPanelButtonClick(2);
    EXPECT_FALSE(UIIsMenuOnStack("JOURNAL"));
    EXPECT_EQ(shown(), 0);
    // Opened a third time so that the switch to the inventory, where no journal may be opened, has
    // something to close. The menu and the script's flag must go together.
    world.OnLeftPanelButtonClick(2);
    world.SelectEngine(m_app->GetEngineInventory());
    EXPECT_FALSE(UIIsMenuOnStack("JOURNAL"));
    EXPECT_EQ(shown(), 0);
    g_nEngineMode = mode;
}

TEST_F(AppTest, ShowMessageWritesToTheWorldMessageBox) {
    Start();
    const int mode = g_nEngineMode;
    g_nEngineMode = 1;
    m_app->GetGame()->m_bGameInProgress = 1;
    m_app->ShowMessage("%s %d", "cloud sync", 3);
    lua_getglobal(L, "worldMessageBoxText");
    // The arguments are formatted first, giving "cloud sync 3", and the result is then put between
    // the opening ^0xffffffff and the closing ^-.
    EXPECT_STREQ(lua_tostring(L, -1), "^0xffffffffcloud sync 3^-");
    lua_pop(L, 1);
    m_app->GetGame()->m_bGameInProgress = 0;
    g_nEngineMode = mode;
}

// ---- dropped files ----

namespace {

// An archive made by the catalog's own ZIP writer from one file.
std::string MakeArchive(const test::TempDir& dir, const std::string& archive, const std::string& entry,
                        const std::string& text) {
    const std::string source = dir / "source";
    // Tests make several archives in one temporary folder. Clearing the source keeps the entry of
    // an earlier archive out of the next one, since the "*" below takes in whatever is there.
    std::filesystem::remove_all(source);
    EXPECT_TRUE(test::WriteFile(source + "/" + entry, text));
    const std::string path = dir / archive;
    EXPECT_TRUE(dimmZipFolder(source.c_str(), path.c_str(), nullptr, "*", 8, 6, nullptr));
    return path;
}

void PushDrop(const std::string& path) {
    SDL_Event e{};
    e.type = SDL_DROPFILE;
    // SDL hands the receiver of a drop event a string to release with SDL_free, so the path must
    // be a copy made by SDL's own allocator.
    e.drop.file = SDL_strdup(path.c_str());
    ASSERT_EQ(SDL_PushEvent(&e), 1);
}

}  // namespace

TEST_F(AppTest, DroppedArchivesUnpackAndTheDroppedFileStays) {
    Start();
    test::TempDir downloads;
    const std::string character = MakeArchive(downloads, "hero.kv1character", "HERO.CHR", "character");
    PushDrop(character);
    Pump();
    EXPECT_EQ(test::ReadFile(m_homeFolder + "/characters/HERO.CHR"), "character");
    EXPECT_TRUE(test::FileExists(character)) << "the user's file is never deleted";

    // The extension is in capitals here: the kind of file is recognised whatever its case, and it
    // chooses the portraits folder instead of characters.
    const std::string portrait = MakeArchive(downloads, "face.KV2PORTRAIT", "FACE.BMP", "portrait");
    PushDrop(portrait);
    Pump();
    EXPECT_EQ(test::ReadFile(m_homeFolder + "/portraits/FACE.BMP"), "portrait");
}

TEST_F(AppTest, DroppedSavesGoIntoTheNextFreeNumberedFolder) {
    Start();
    test::TempDir downloads;
    // Takes the first number, 100000000, for the name x. The dropped save must move on to
    // 100000001 and leave this folder untouched.
    ASSERT_TRUE(test::WriteFile(m_homeFolder + "/save/100000000-x/keep", "old save"));
    const std::string save = MakeArchive(downloads, "x.kv1save", "VASTEL.GAM", "new save");
    PushDrop(save);
    Pump();
    EXPECT_EQ(test::ReadFile(m_homeFolder + "/save/100000001-x/VASTEL.GAM"), "new save");
    EXPECT_EQ(test::ReadFile(m_homeFolder + "/save/100000000-x/keep"), "old save");
    EXPECT_FALSE(test::FileExists(m_homeFolder + "/save/100000000-x/VASTEL.GAM"));
    EXPECT_TRUE(test::FileExists(save));

    // This kind of save has a folder of its own, so its numbering begins at 100000000 again
    // despite the saves above.
    const std::string mp = MakeArchive(downloads, "y.kv2mpxjsave", "VASTEL.GAM", "mp");
    PushDrop(mp);
    Pump();
    EXPECT_EQ(test::ReadFile(m_homeFolder + "/mpxjsave/100000000-y/VASTEL.GAM"), "mp");
}

TEST_F(AppTest, DroppedFilesOfOtherKindsAreLeftAlone) {
    Start();
    test::TempDir downloads;
    // A real archive, so it is the extension alone that keeps it from being unpacked. The two
    // paths after it lack a dot and a folder part; the last is ignored although its extension is a
    // known one.
    const std::string other = MakeArchive(downloads, "notes.txt", "A.TXT", "a");
    PushDrop(other);
    PushDrop("nodot/folder");
    PushDrop("nodirectory.kv1save");
    Pump();
    EXPECT_TRUE(test::FileExists(other));
    EXPECT_FALSE(test::FileExists(m_homeFolder + "/save"));
}

TEST_F(AppTest, NoFreeSaveNumberFailsRatherThanMixingSaves) {
    Start();
    ASSERT_TRUE(test::WriteFile(m_homeFolder + "/save/7-x/keep", ""));
    ASSERT_TRUE(test::WriteFile(m_homeFolder + "/save/8-x", "a file takes the name too"));
    CTextString folder;
    // The upper bound is not tried itself. With 7 and 8 taken, a bound of 10 still leaves 9,
    // whereas the bound of 9 below leaves nothing and the search fails.
    EXPECT_TRUE(FindFreeNumberedFolder("home:/save", 7, 10, "x", folder));
    EXPECT_STREQ(folder.c_str(), "home:/save/9-x");
    EXPECT_FALSE(FindFreeNumberedFolder("home:/save", 7, 9, "x", folder));
}

TEST_F(AppTest, PlayerSlotPacketsWithASlotOutside0To5ChangeNothing) {
    Start();
    CMultiplayerMessages& messages = m_app->GetMultiplayerMessages();
    // The slots run from 0 to 5, so these are the first number past the end, a negative one and
    // one far outside. Each must be refused before it is used as an index.
    for (int16_t bad : {int16_t(6), int16_t(-1), int16_t(300)}) {
        EXPECT_FALSE(messages.OnPlayerSlotState(*m_app, bad, 1, 2, 3, 4, 5, 6));
    }
    for (const CPlayerSlotStates::SSlot& slot : m_app->m_playerSlots.m_slots) EXPECT_EQ(slot.m_nFirst, 0);
    m_app->m_playerSlots.m_nLocalSlot = 2;
    // The slot's fields take 10, 20, 1 and 30 in that order. The last two arguments go elsewhere:
    // 9 to the application's own byte and 4 to the local slot, which was 2 before the call.
    EXPECT_TRUE(messages.OnPlayerSlotState(*m_app, 2, 10, 20, 1, 30, 9, 4));
    const CPlayerSlotStates::SSlot& slot = m_app->m_playerSlots.m_slots[2];
    EXPECT_EQ(slot.m_nFirst, 10);
    EXPECT_EQ(slot.m_nSecond, 20);
    EXPECT_EQ(slot.m_nFlag, 1);
    EXPECT_EQ(slot.m_nThird, 30);
    EXPECT_EQ(m_app->m_nLocalPlayerByte, 9);
    EXPECT_EQ(m_app->m_playerSlots.m_nLocalSlot, 4);
}

// A size change letterboxes the logical screen: aspect clamped to 4/3 .. 2.6, the logical screen
// 768 high when the window is small or the UI scales, else the drawable size; the back end gets
// the sizes and the picture is centred.
TEST_F(AppTest, ResizingLetterboxesTheLogicalScreen) {
    Start();
    CDisplayMode* d = m_app->GetDisplayMode();
    ASSERT_NE(d, nullptr);
    // A 1000 by 1000 window has aspect 1, raised to 4/3: the picture is 750 high with (1000 - 750)
    // / 2 = 125 above it. At 3000 by 1000 the aspect 3 is cut to 2.6, leaving 200 on each side,
    // and the scaled logical width is 768 * 2.6 = 1996.8, truncated to 1996.
    struct SCase {
        int width, height;
        const char* scaleUi;
        int drawableWidth, drawableHeight, logicalWidth, logicalHeight, offsetX, offsetY;
    } cases[] = {
        {1000, 1000, "1", 1000, 750, 1024, 768, 0, 125},   {1000, 1000, "0", 1000, 750, 1024, 768, 0, 125},
        {3000, 1000, "1", 2600, 1000, 1996, 768, 200, 0},  {3000, 1000, "0", 2600, 1000, 2600, 1000, 200, 0},
        {1920, 1080, "0", 1920, 1080, 1920, 1080, 0, 0},   {1920, 1080, "1", 1920, 1080, 1365, 768, 0, 0},
        {800, 600, "0", 800, 600, 1024, 768, 0, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " scale " << c.scaleUi);
        SetOption("Graphics", "Scale UI", c.scaleUi);
        // The window takes the same size as the one passed to the handler, so the two agree
        // whichever is consulted.
        SDL_SetWindowSize(d->GetWindow(), c.width, c.height);
        m_app->OnResolutionChanged(c.width, c.height);
        EXPECT_EQ(d->m_nDrawableWidth, c.drawableWidth);
        EXPECT_EQ(d->m_nDrawableHeight, c.drawableHeight);
        EXPECT_EQ(g_nLogicalWidth, c.logicalWidth);
        EXPECT_EQ(g_nLogicalHeight, c.logicalHeight);
        EXPECT_EQ(d->m_nViewportOffsetX, c.offsetX);
        EXPECT_EQ(d->m_nViewportOffsetY, c.offsetY);
        EXPECT_EQ(RenderActiveBackend().DrawableWidth(), c.drawableWidth);
        EXPECT_EQ(RenderActiveBackend().LogicalHeight(), c.logicalHeight);
    }
}

// Drawn over the whole logical screen, a square window shows the picture between two bars.
TEST_F(AppTest, ASquareWindowShowsThePictureBetweenBars) {
    // The size is set before the start because the window is opened during it.
    SetOption("Window", "w", "400");
    SetOption("Window", "h", "400");
    Start();
    CDisplayMode* d = m_app->GetDisplayMode();
    // At 4/3 a width of 400 gives a picture 300 high, so (400 - 300) / 2 = 50 rows stay free above
    // and below.
    ASSERT_EQ(d->m_nViewportOffsetY, 50);
    ASSERT_EQ(g_nLogicalWidth, 1024);
    d->FillRectOpaque(0xFFFFFFFFu, {0, 0, 1024, 768});
    std::vector<uint8_t> frame(400 * 400 * 4);
    ASSERT_TRUE(RenderReadPixels(0, 0, 400, 400, frame.data()));
    // Samples the first byte of the middle pixel in every row: rows 50 to 349 are white and the
    // bars outside them black.
    for (int y = 0; y < 400; ++y)
        ASSERT_EQ(frame[size_t(y * 400 + 200) * 4], (y >= 50 && y < 350) ? 255 : 0) << y;
}

// "Full Screen" defaults to 1: the window opens full screen.
TEST_F(AppTest, TheWindowOpensFullScreenByDefault) {
    // With the entry gone from the store, the default has to decide, and it is also what reads
    // back afterwards.
    RemoveOption("Window", "Full Screen");
    Start();
    EXPECT_TRUE(m_app->GetDisplayMode()->IsFullScreen());
    EXPECT_STREQ(GetOption("Window", "Full Screen"), "1");
}

#include "core/app/engine_mode.h"
#include "core/settings/script_state.h"
#include "rules/duskmantle.h"
#include "rules/rule_book.h"

namespace {

TEST_F(AppTest, TheGameObjectBuildsTheRulesAndModeThreeItsOwnRulesObject) {
    const int mode = g_nEngineMode;
    // The mode must be set before the start, as the game object that builds the rules is created
    // there.
    g_nEngineMode = 3;
    Start();
    CVelGame& game = *m_app->GetGame();
    EXPECT_EQ(GetActiveRuleBook(), &game.GetRuleBook());
    EXPECT_EQ(game.GetRuleBook().GetGame(), &game);
    ASSERT_NE(g_QRM, nullptr);
    OpenScriptPackage(g_pScriptState);
    lua_getglobal(g_pScriptState, "g_QRM");
    EXPECT_TRUE(lua_isuserdata(g_pScriptState, -1));
    lua_pop(g_pScriptState, 1);
    // Destroying the application has to clear both globals, or they would go on pointing at
    // objects that no longer exist.
    m_app.reset();
    EXPECT_EQ(g_QRM, nullptr);
    EXPECT_EQ(GetActiveRuleBook(), nullptr);
    g_nEngineMode = mode;
}

}  // namespace
