// The mouse cursor's kinds, the icon and tooltip cursors and the tooltip's texts, over an
// application object with a display (no window), its game object and world screen, and the sound
// mixer on OpenAL Soft's wave driver.
#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <memory>
#include <map>
#include <string>
#include <vector>

extern "C" {
#include <lua.h>
}

#include "core/app/hollin.h"
#include "core/settings/script_state.h"
#include "core/app/vastel_hollin.h"
#include "game/vel_game.h"
#include "media/gl_fixture.h"
#include "media/image/cell_frame_decoder.h"
#include "media/image/cell_image.h"
#include "media/video/display_mode.h"
#include "media/image/image_base.h"
#include "media/sound/sound_mixer.h"
#include "ui/cursor/vel_cursor.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/image/cell_animation.h"
#include "media/image/resource_texture_page.h"
#include "resources/image/texture_page_layout.h"
#include "support/local_resource.h"
#include "ui/menu_frames.h"
#include "ui/menus/menu_stack.h"
#include "ui/menus/menu_table.h"
#include "resources/text/string_table.h"
#include "screens/world/screen_world.h"
#include "media/sound_fixture.h"
#include "support/media_fixtures.h"
#include "support/temp_dir.h"
#include "support/wave_capture.h"
#include "writers/image_writers.h"
#include "writers/sound_writer.h"
#include "writers/string_table_writer.h"
#include "support/test_paths.h"

namespace test {
namespace {

// Checks the mouse cursor in two settings, both on small generated pictures. CursorTest builds a
// temporary installation, a script state, an application object and a sound device, then reads the
// state that the cursor leaves in CDisplayMode and in its own cells, without drawing. DrawnCursor
// draws into a GL frame or an SDL surface and compares pixels, so its pictures give each palette
// index a colour of its own. The last test reads the sample installation's files instead. Both
// fixtures change process-wide state, such as the working directory or the logical size, and their
// TearDown functions reset it.
constexpr uint32_t kHighlightFlags = 0xA0000;

// cycles cycles of frames frames each, 8 x 8 pictures of one colour centred at (4, 4).
std::vector<uint8_t> Cells(int cycles, int frames) {
    CCellAnimationSource s;
    // 256 entries of four bytes each. Entries 0 and 1 stay zero, and the loop below starts at 2.
    s.m_palette.assign(1024, 0);
    for (int i = 2; i < 256; ++i) s.m_palette[size_t(i) * 4 + 2] = uint8_t(i);
    for (int f = 0; f < frames; ++f) {
        CCellFrameSource frame;
        frame.m_nWidth = frame.m_nHeight = 8;
        frame.m_nCenterX = frame.m_nCenterY = 4;
        // Frame f is filled with index 10 + f, so the four frames of ICON1 use indexes 10 to 13
        // and differ from each other.
        frame.m_pixels.assign(64, uint8_t(10 + f));
        s.m_frames.push_back(frame);
    }
    // Each cycle plays the same frames in the same order, so the tests tell cycles apart by
    // GetSequence and not by their pictures.
    for (int c = 0; c < cycles; ++c) {
        std::vector<uint16_t> lookup;
        for (int f = 0; f < frames; ++f) lookup.push_back(uint16_t(f));
        s.m_cycles.push_back(lookup);
    }
    return WriteCellAnimation(s);
}

class CursorTest : public testing::Test {
protected:
    // The order counts: the wave configuration comes before the sound mixer opens a device, the
    // files before the resource system starts, and the game object before the cursor, whose
    // loading reads the game's options. A failed ASSERT leaves this function early, but TearDown
    // still runs.
    void SetUp() override {
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        // Stored before the directory changes, because TearDown returns to it.
        m_oldDirectory = cwd;
        ASSERT_EQ(chdir(m_install.path().c_str()), 0);
        m_wave = std::make_unique<WaveCapture>(m_install);
        L = CreateScriptState();
        ASSERT_NE(L, nullptr);
        // 54 sequences cover kinds 0 to 53. A pressed cursor uses the sequence after its kind, so
        // kind 52 needs sequence 53.
        Put("override/CURSORS.bam", Cells(54, 3));
        Put("override/CURSARW.bam", Cells(8, 2));
        Put("override/NOICON.bam", Cells(1, 1));
        // Four frames let a centred icon advance twice without reaching its end.
        Put("override/ICON1.bam", Cells(1, 4));
        Put("override/PAPER.wav", WriteRiffWave(Tone(440, 0.5), 1, 22050));
        Put("override/CURS2X.bam", Cells(54, 3));
        // The channels' base volumes (the mixer's start-up reads them).
        Put("override/SNDCHANN.2da", ReadBytes(test::SourcePath("/sample/override/SNDCHANN.2da")));
        // Entry 1 is the translated Ctrl prefix and entry 2 the tooltip text that later tests ask
        // for by number; entry 0 is left as constructed.
        std::vector<CStringTableSource> strings(3);
        strings[1].m_text = "Strg+";
        strings[2].m_text = "A hint";
        Put("dialog.tlk", WriteStringTable(strings));
        dimmInit();

        // The application takes arguments as main does, so the name is a writable array and the
        // list ends with a null pointer.
        char name[] = "velmora";
        char* argv[] = {name, nullptr};
        m_app = std::make_unique<CVastelHollin>(1, argv);
        // The display mode, game and world screen are put in by hand; this is how the tests get
        // their parts without a window.
        m_app->m_pDisplayMode = std::make_unique<CDisplayMode>();
        m_app->m_pGame = std::make_unique<CVelGame>();
        m_app->m_pEngineWorld = std::make_unique<CScreenWorld>();
        ASSERT_TRUE(m_app->GetStringTable().OpenTable(0, "install:/dialog.tlk"));
        CSoundMixer& mixer = *m_app->GetSoundMixer();
        mixer.Init(12, 21);
        ASSERT_TRUE(mixer.IsEnabled()) << "the wave device did not open";
        // Sets channels 0 to 20 to one volume, among them channel 6, on which the tooltip sound
        // plays.
        for (int c = 0; c <= 20; ++c) mixer.SetChannelVolume(c, 100);
        m_cursor = std::make_unique<CVelCursor>();
        m_cursor->LoadCursors();
    }

    // Takes things down in the reverse order of their making: the cursor before the application,
    // the application before the resource system, the script state last. L is tested because SetUp
    // may have stopped before creating it.
    void TearDown() override {
        m_cursor.reset();
        m_app.reset();
        dimmShutdown();
        if (L != nullptr) lua_close(L);
        // The state has just been closed, so the global must not go on pointing at it.
        g_pScriptState = nullptr;
        (void)chdir(m_oldDirectory.c_str());
    }

    // A failed write is a fatal failure, yet the ASSERT returns from this helper alone, so SetUp
    // carries on with its next step.
    void Put(const std::string& relative, const std::vector<uint8_t>& bytes) {
        ASSERT_TRUE(WriteFile(m_install / relative, std::string(bytes.begin(), bytes.end()))) << relative;
    }

    CDisplayMode& Display() { return *m_app->GetDisplayMode(); }
    CVelGame& Game() { return *m_app->GetGame(); }

    // Declared first and therefore destroyed last, after the objects that work on files in this
    // directory.
    TempDir m_install;
    std::unique_ptr<WaveCapture> m_wave;
    lua_State* L = nullptr;
    std::unique_ptr<CVastelHollin> m_app;
    std::unique_ptr<CVelCursor> m_cursor;

private:
    std::string m_oldDirectory;
};

TEST_F(CursorTest, LoadingNamesTheCellsAndDoubleSizeTakesCurs2x) {
    EXPECT_EQ(m_cursor->m_bEnabled, 1);
    EXPECT_TRUE(m_cursor->m_normalCell.m_animation.GetName().EqualsText("CURSORS"));
    EXPECT_TRUE(m_cursor->m_scrollCell.m_animation.GetName().EqualsText("CURSARW"));
    // Loading fills the cells but chooses no cursor; the first SetCursor does that.
    EXPECT_EQ(m_cursor->GetCursor(), CVelCursor::kNone);
    // The option is read while the cells are loaded, so a second cursor object is loaded after the
    // change to see its effect.
    Game().m_options.m_bUseDoubleSizeCursors = 1;
    CVelCursor doubled;
    doubled.LoadCursors();
    EXPECT_TRUE(doubled.m_normalCell.m_animation.GetName().EqualsText("CURS2X"));
}

TEST_F(CursorTest, TheSameKindAndCountAgainOnlyResetsTheTint) {
    CDisplayMode& d = Display();
    EXPECT_EQ(m_cursor->SetCursor(4, false, 3), 4);
    EXPECT_EQ(d.m_pCursorCell, &m_cursor->m_normalCell);
    EXPECT_EQ(d.m_nCursorCount, 3);
    EXPECT_EQ(d.m_nCursorShown, 1);

    // What the second call would undo: a drawn cursor, a later frame, the highlight, a tooltip.
    m_app->m_bCursorDrawn = 1;
    m_cursor->m_normalCell.SetFrame(2);
    m_cursor->SetHighlight(true);
    d.m_pTooltip = &m_cursor->m_toolTip;
    // Same kind, same count and no force: the tint and the highlight flags are reset, while the
    // frame, the drawn mark and the tooltip stay as they were set above.
    EXPECT_EQ(m_cursor->SetCursor(4, false, 3), 4);
    EXPECT_EQ(m_cursor->m_normalCell.GetTintColor(), 0xFFFFFFu);
    EXPECT_EQ(d.m_nCursorBlitFlags & kHighlightFlags, 0);
    EXPECT_EQ(m_cursor->m_normalCell.GetFrame(), 2);
    EXPECT_EQ(m_app->m_bCursorDrawn, 1);
    EXPECT_EQ(d.m_pTooltip, &m_cursor->m_toolTip);

    // Forced, the tooltip picture goes; the normal cell with its count stays as it is.
    m_cursor->SetCursor(4, true, 3);
    EXPECT_EQ(d.m_pTooltip, nullptr);
    EXPECT_EQ(m_cursor->m_normalCell.GetFrame(), 2);

    // Another count starts the animation over and asks for a redraw.
    m_cursor->SetCursor(4, false, 5);
    EXPECT_EQ(d.m_nCursorCount, 5);
    // The animation had been left at frame 2, so frame 0 shows that the new count restarted it.
    EXPECT_EQ(m_cursor->m_normalCell.GetFrame(), 0);
    EXPECT_EQ(m_app->m_bCursorDrawn, 0);
}

TEST_F(CursorTest, UpdateShowsTheSequenceOfTheKind) {
    struct Case {
        int kind;
        bool pressed;
        bool shown;
        int sequence;
    };
    // A pressed pointer shows the sequence after its kind, 10 becoming 11. Kind 5, an odd number,
    // hides the pointer although a sequence 5 exists; so do -1, 54, 99 and 103, which lie outside
    // the 54 sequences.
    const Case cases[] = {{0, false, true, 0},   {10, false, true, 10}, {10, true, true, 11}, {52, true, true, 53},
                          {5, false, false, 0},  {-1, false, false, 0}, {54, false, false, 0}, {99, false, false, 0},
                          {103, false, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << (c.pressed ? " pressed" : ""));
        m_cursor->m_bPressed = c.pressed ? 1 : 0;
        // Forced, so that the normal cell is back on the display even when the case before ended
        // with the pointer hidden.
        m_cursor->SetCursor(c.kind, true, -1);
        ASSERT_EQ(Display().m_pCursorCell, &m_cursor->m_normalCell);
        m_cursor->m_normalCell.SetFrame(0);
        // Marks the pointer as drawn, so that the check for 0 below proves that Update asked for a
        // new drawing.
        m_app->m_bCursorDrawn = 1;
        m_cursor->Update();
        if (c.shown) {
            EXPECT_EQ(Display().m_pCursorCell, &m_cursor->m_normalCell);
            EXPECT_EQ(m_cursor->m_normalCell.GetSequence(), c.sequence);
            EXPECT_EQ(m_cursor->m_normalCell.GetFrame(), 1);
            EXPECT_EQ(m_app->m_bCursorDrawn, 0);
        } else {
            EXPECT_EQ(Display().m_pCursorCell, nullptr);
            EXPECT_EQ(Display().m_nCursorShown, 0);
        }
    }
}

TEST_F(CursorTest, ScrollDirectionsChooseTheirSequences) {
    // For directions 0 to 7 the sequence is 2 minus the direction, counted round 8: direction 1
    // gives 1, and direction 3 gives -1, which is 7. Directions 9 and -1 lie outside and take
    // sequence 3.
    const int sequences[][2] = {{0, 2}, {1, 1}, {2, 0}, {3, 7}, {4, 6}, {5, 5}, {6, 4}, {7, 3}, {9, 3}, {-1, 3}};
    for (const auto& [direction, sequence] : sequences) {
        SCOPED_TRACE(testing::Message() << "direction " << direction);
        m_cursor->m_nScrollDirection = direction;
        // The count of 7 is not taken over: a scroll cursor shows no count, which the display
        // holds as -1.
        m_cursor->SetCursor(CVelCursor::kScroll, false, 7);
        EXPECT_EQ(Display().m_pCursorCell, &m_cursor->m_scrollCell);
        EXPECT_EQ(Display().m_nCursorCount, -1);
        EXPECT_EQ(m_cursor->m_scrollCell.GetSequence(), sequence);
        // SetCursor has already chosen the sequence; putting it back to 0 shows that Update
        // chooses it again from the direction.
        m_cursor->m_scrollCell.SetSequence(0);
        // Each pass advances the frame by one, and changing the sequence does not reset it. Ten
        // directions therefore end at frame 10, though a sequence here has two frames: the counter
        // itself does not wrap.
        m_cursor->Update();
        EXPECT_EQ(m_cursor->m_scrollCell.GetSequence(), sequence);
    }
    // Shown already: the frame runs on.
    EXPECT_EQ(m_cursor->m_scrollCell.GetFrame(), 10);
}

TEST_F(CursorTest, HiddenWhileDisabledOrWhileTheWorldHidesIt) {
    m_cursor->m_bEnabled = 0;
    m_cursor->SetCursor(0, false, -1);
    // A disabled cursor is taken off the display by Update, which clears both the cell and the
    // shown flag.
    m_cursor->Update();
    EXPECT_EQ(Display().m_pCursorCell, nullptr);
    EXPECT_EQ(Display().m_nCursorShown, 0);

    // Enabled again, the engines ask for the same kind: it comes back although nothing changed.
    m_cursor->m_bEnabled = 1;
    // Kind and count are the same as before and nothing is forced, so SetCursor must also look at
    // whether its cell is still on the display.
    m_cursor->SetCursor(0, false, -1);
    EXPECT_EQ(Display().m_pCursorCell, &m_cursor->m_normalCell);
    EXPECT_EQ(Display().m_nCursorShown, 1);

    // The world screen's flag hides the pointer although the cursor itself is enabled.
    m_app->GetEngineWorld()->m_bHideCursor = true;
    m_cursor->Update();
    EXPECT_EQ(Display().m_pCursorCell, nullptr);
    m_app->GetEngineWorld()->m_bHideCursor = false;

    // Without a display nothing is touched.
    m_cursor->SetCursor(2, false, -1);
    // The display object is held here while the application has none. With the cursor disabled,
    // Update would normally clear the cell, so finding it still set shows that Update left early.
    std::unique_ptr<CDisplayMode> display = std::move(m_app->m_pDisplayMode);
    m_cursor->m_bEnabled = 0;
    m_cursor->Update();
    EXPECT_EQ(display->m_pCursorCell, &m_cursor->m_normalCell);
    // Goes back to the application, which owns it again for the teardown.
    m_app->m_pDisplayMode = std::move(display);
}

// A modal menu needs the pointer: its push brings the normal cursor back and each frame keeps it,
// although the cursor is disabled.
TEST_F(CursorTest, AModalMenuShowsTheCursorWhileItIsDisabled) {
    // The menu code finds the cursor through the application, so ownership moves there for this
    // test and m_cursor is null until the end.
    m_app->m_pCursor = std::move(m_cursor);
    CVelCursor& cursor = *m_app->m_pCursor;
    cursor.m_bEnabled = 0;
    cursor.SetCursor(4, false, -1);
    cursor.Update();
    EXPECT_EQ(Display().m_pCursorCell, nullptr);
    // A menu is described in the staging object, entered by UIFinishMenu and then pushed by its
    // name.
    g_uiStagingMenu.m_szName = "ASK";
    g_uiStagingMenu.m_pModal = UIValue{UIValue::kInteger, 1, {}};
    ASSERT_TRUE(UIFinishMenu());
    ASSERT_TRUE(UIPushMenu("ASK"));
    EXPECT_EQ(cursor.GetCursor(), CVelCursor::kNormal);
    EXPECT_EQ(Display().m_pCursorCell, &cursor.m_normalCell);
    EXPECT_EQ(Display().m_nCursorShown, 1);
    cursor.Update();
    EXPECT_EQ(Display().m_pCursorCell, &cursor.m_normalCell);
    // With the modal menu gone the disabled flag counts again, and the next Update hides the
    // pointer.
    UIPopMenu(nullptr);
    cursor.Update();
    EXPECT_EQ(Display().m_pCursorCell, nullptr);
    // Menus are kept outside the fixture, so the one made here has to be removed before the next
    // test.
    UIClearMenus();
    // Back in the fixture, so that TearDown destroys the cursor before the application.
    m_cursor = std::move(m_app->m_pCursor);
}

TEST_F(CursorTest, IconCursorsAndTheFallBackToNoIcon) {
    CDisplayMode& d = Display();
    m_cursor->SetCursor(6, false, -1);
    // SetIconCursor returns the kind that was set before it, here 6, whereas SetCursor in the
    // tests above returns the new kind.
    EXPECT_EQ(m_cursor->SetIconCursor(CResourceName("ICON1"), true, 2), 6);
    EXPECT_EQ(m_cursor->GetCursor(), CVelCursor::kIcon);
    EXPECT_EQ(d.m_pCursorCell, &m_cursor->m_iconCell);
    EXPECT_EQ(d.m_nCursorCount, 2);
    EXPECT_EQ(m_cursor->m_bIconCentred, 1);
    m_cursor->Update();
    m_cursor->Update();
    EXPECT_EQ(m_cursor->m_iconCell.GetFrame(), 2) << "a centred icon animates";
    // The same picture set again keeps its frame, so the 2 reached by the two updates is still
    // there to be held.
    m_cursor->SetIconCursor(CResourceName("ICON1"), false, 2);
    m_cursor->Update();
    EXPECT_EQ(m_cursor->m_iconCell.GetFrame(), 2) << "an icon not centred holds its frame";

    m_app->m_bCursorDrawn = 1;
    m_cursor->SetHighlight(true);
    // No file has this name, so the icon cell falls back to NOICON and the pointer becomes the
    // normal one. The requested count of 4 is dropped, the highlight goes and a redraw is asked
    // for. The returned kind is again the one before the call.
    EXPECT_EQ(m_cursor->SetIconCursor(CResourceName("GONE"), true, 4), CVelCursor::kIcon);
    EXPECT_TRUE(m_cursor->m_iconCell.m_animation.GetName().EqualsText("NOICON"));
    EXPECT_EQ(m_cursor->GetCursor(), CVelCursor::kNormal);
    EXPECT_EQ(d.m_pCursorCell, &m_cursor->m_normalCell);
    EXPECT_EQ(d.m_nCursorCount, -1);
    EXPECT_EQ(d.m_nCursorShown, 1);
    EXPECT_EQ(d.m_nCursorBlitFlags & kHighlightFlags, 0);
    EXPECT_EQ(m_cursor->m_iconCell.GetTintColor(), 0xFFFFFFu);
    EXPECT_EQ(m_app->m_bCursorDrawn, 0);
}

TEST_F(CursorTest, HighlightTintsTheCellOfTheKindAndSetsTheBlitFlags) {
    CDisplayMode& d = Display();
    // A bit set beforehand, to show that the highlight adds and removes its own bits alone: 0x1
    // with 0xA0000 gives 0xA0001, and switching off leaves 0x1.
    d.m_nCursorBlitFlags = 0x1;
    m_cursor->SetCursor(CVelCursor::kScroll, false, -1);
    m_cursor->SetHighlight(true);
    EXPECT_EQ(m_cursor->m_scrollCell.GetTintColor(), 0xB4B4B4u);
    // The tint goes to the cell of the current kind, so the normal cell keeps its full white while
    // the scroll cell is darkened.
    EXPECT_EQ(m_cursor->m_normalCell.GetTintColor(), 0xFFFFFFu);
    EXPECT_EQ(d.m_nCursorBlitFlags, 0xA0001);
    m_cursor->SetHighlight(false);
    EXPECT_EQ(m_cursor->m_scrollCell.GetTintColor(), 0xFFFFFFu);
    EXPECT_EQ(d.m_nCursorBlitFlags, 0x1);
}

TEST_F(CursorTest, TheTooltipCursorPlaysPaperOnTheInterfaceChannel) {
    // The text switches the game's temporary cursor to the tooltip unless the world highlights or
    // the touch interface is on.
    m_cursor->m_toolTip.m_bBox = 1;
    m_cursor->ShowToolTip(-1, CTextString());
    EXPECT_EQ(m_cursor->m_toolTip.m_bBox, 1) << "nothing to show";
    EXPECT_EQ(Game().m_nTempCursor, 4);
    m_app->GetEngineWorld()->m_bHighlight = true;
    m_cursor->ShowToolTip(-1, CTextString("Open the door"));
    // The text has been taken over and the box flag cleared even though the highlight keeps the
    // temporary cursor at 4. The two effects are separate.
    EXPECT_EQ(m_cursor->m_toolTip.m_bBox, 0);
    EXPECT_EQ(Game().m_nTempCursor, 4);
    m_app->GetEngineWorld()->m_bHighlight = false;
    m_app->m_bTouchUI = 1;
    m_cursor->ShowToolTip(-1, CTextString("Open the door"));
    EXPECT_EQ(Game().m_nTempCursor, 4);
    m_app->m_bTouchUI = 0;
    m_cursor->ShowToolTip(-1, CTextString("Open the door"));
    EXPECT_EQ(Game().m_nTempCursor, CVelCursor::kToolTip);
    EXPECT_STREQ(m_cursor->m_toolTip.m_sText.c_str(), "Open the door");

    // Puts the normal pointer on the display first, since the tooltip cursor leaves in place
    // whatever cell is there.
    m_cursor->SetCursor(0, false, -1);
    m_cursor->SetCursor(CVelCursor::kToolTip, false, -1);
    EXPECT_EQ(Display().m_pTooltip, &m_cursor->m_toolTip);
    EXPECT_EQ(Display().m_nCursorShown, 1);
    EXPECT_EQ(Display().m_pCursorCell, &m_cursor->m_normalCell) << "the pointer stays under the tooltip";
    EXPECT_EQ(m_cursor->m_toolTip.m_sound.GetChannel(), 6);
    EXPECT_TRUE(m_cursor->m_toolTip.m_sound.IsPlaying(false));
    EXPECT_TRUE(m_cursor->m_toolTip.m_sound.GetResourceName().EqualsText("PAPER"));
}

TEST_F(CursorTest, TooltipTextsJoinTheStringAndTheText) {
    struct Case {
        int32_t reference;
        const char* text;
        const char* expected;
    };
    // Reference 2 puts "A hint" before the text with a line break between them. References -1, 0
    // and 77 add nothing; 77 lies beyond the three strings of the table.
    const Case cases[] = {{-1, "Take", "Take"}, {2, "Take", "A hint\nTake"}, {2, "", "A hint"},
                          {77, "Take", "Take"}, {-1, "", ""},               {0, "Take", "Take"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.reference << " " << c.text);
        // Leftover text that SetText must replace in each case, not extend.
        m_cursor->m_toolTip.m_sText = "old";
        m_cursor->m_toolTip.SetText(c.reference, CTextString(c.text));
        EXPECT_STREQ(m_cursor->m_toolTip.m_sText.c_str(), c.expected);
    }
}

TEST_F(CursorTest, TooltipPrefixesNameTheBoundKey) {
    CVelGame& game = Game();
    // Binding 3 is a plain key, 4 a key with Ctrl, 5 the space bar and 6 has no key. The cases
    // below refer to these numbers.
    game.m_keyBindingCodes[3] = SDLK_a;
    game.m_keyBindingCodes[4] = SDLK_F5;
    game.m_keyBindingCtrl[4] = 1;
    game.m_keyBindingCodes[5] = SDLK_SPACE;
    game.m_keyBindingCodes[6] = 0;
    struct Case {
        const char* text;
        int first, second;
        const char* expected;
    };
    // The first binding with a nameable key wins: 3 before 4 gives A. Space, an unbound entry and
    // numbers out of range such as 500 or -1 are passed over for the second binding. With no key
    // left, the text itself becomes the prefix, as in "Map : ".
    const Case cases[] = {{"Map", 3, -1, "A : "},    {"Map", 5, 3, "A : "},       {"Map", 6, -1, "Map : "},
                          {"", -1, -1, ""},          {"Map", 4, -1, "CTRL-F5 : "}, {"Map", 500, 3, "A : "},
                          {"Map", 3, 4, "A : "},     {"Map", -1, 4, "CTRL-F5 : "}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " " << c.first << " " << c.second);
        EXPECT_STREQ(CVelToolTip::FormatTooltipPrefix(CTextString(c.text), c.first, c.second).c_str(), c.expected);
    }

    // The Ctrl prefix has a string of its own; an empty one counts as missing.
    std::vector<int32_t> remap(0x3A4, 0);
    // The last entry of a table of 0x3A4 entries; it leads the engine's string for the Ctrl prefix
    // to entry 1 of the string table.
    remap[0x3A3] = 1;
    m_app->GetStringTable().SetRemap(CStringTable::kEngineStringBase, int(remap.size()), remap.data());
    EXPECT_STREQ(CVelToolTip::FormatTooltipPrefix(CTextString("Map"), 4, -1).c_str(), "Strg+F5 : ");
    remap[0x3A3] = 0;
    m_app->GetStringTable().SetRemap(CStringTable::kEngineStringBase, int(remap.size()), remap.data());
    EXPECT_STREQ(CVelToolTip::FormatTooltipPrefix(CTextString("Map"), 4, -1).c_str(), "CTRL-F5 : ");

    // With the option off the key is no longer named, although binding 3 still has one.
    game.m_options.m_bHotkeysOnToolTips = 0;
    EXPECT_STREQ(CVelToolTip::FormatTooltipPrefix(CTextString("Map"), 3, -1).c_str(), "");
}


// ---- the cursor the display draws ----

// Palette entry i (from 2) is red i, green 255 - i, blue i x 37.
std::vector<uint8_t> DrawPalette() {
    std::vector<uint8_t> p(1024, 0);
    for (int i = 2; i < 256; ++i) {
        // Multiplying by an odd number modulo 256 repeats no value, so blue differs from entry to
        // entry too. Entry 47 gives 47 x 37 = 1739, whose low byte is 203.
        p[size_t(i) * 4] = uint8_t((i * 37) & 0xFF);
        p[size_t(i) * 4 + 1] = uint8_t(255 - i);
        p[size_t(i) * 4 + 2] = uint8_t(i);
    }
    return p;
}

// Must follow the same formula as DrawPalette, since the pixel checks compare what was drawn with
// this value. For index 47 it is red 47, green 208, blue 203.
uint32_t DrawPaletteColour(int i) { return Rgba(i, 255 - i, (i * 37) & 0xFF); }

// A 6 x 5 cursor centred at (2, 2): a transparent top row and left column, index 40 + x + 6y elsewhere.
std::vector<uint8_t> CursorCells() {
    CCellAnimationSource s;
    s.m_palette = DrawPalette();
    CCellFrameSource f;
    f.m_nWidth = 6;
    f.m_nHeight = 5;
    f.m_nCenterX = f.m_nCenterY = 2;
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) f.m_pixels.push_back(x == 0 || y == 0 ? 0 : uint8_t(40 + x + 6 * y));
    s.m_frames.push_back(f);
    // One sequence holding the one frame, because the drawing tests never advance it.
    s.m_cycles.push_back({0});
    return WriteCellAnimation(s);
}

// Digits 0-9 of 3 x 5, each of index 20 + its value, their top-left corner as the centre.
std::vector<uint8_t> DigitCells() {
    CCellAnimationSource s;
    s.m_palette = DrawPalette();
    std::vector<uint16_t> cycle;
    // Frame number and digit are the same, so the colour found at a pixel tells which digit was
    // drawn there: index 21 is "1".
    for (int d = 0; d < 10; ++d) {
        CCellFrameSource f;
        f.m_nWidth = 3;
        f.m_nHeight = 5;
        f.m_pixels.assign(15, uint8_t(20 + d));
        s.m_frames.push_back(f);
        cycle.push_back(uint16_t(d));
    }
    s.m_cycles.push_back(cycle);
    return WriteCellAnimation(s);
}

class DrawnCursor : public GLTest {
protected:
    // Red is 0 here and at least 2 in the palette's used entries, so the background cannot be
    // mistaken for a drawn pixel.
    static constexpr uint32_t kBackground = Rgba(0, 0, 200);

    // The picture files have to be in place before Start. The logical size is set to the frame's
    // own size, so that one logical unit is one pixel and the expected positions can be counted
    // directly.
    void SetUp() override {
        GLTest::SetUp();
        for (auto [name, bytes] : {std::pair{"CURSORS", CursorCells()}, {"NUMBER", DigitCells()}})
            ASSERT_TRUE(WriteFile(m_install / ("override/" + std::string(name) + ".bam"),
                                  std::string(bytes.begin(), bytes.end())));
        ASSERT_TRUE(Start());
        MatchPixelLayout();
        g_nLogicalWidth = kWidth;
        g_nLogicalHeight = kHeight;
        FillRect(0, 0, kWidth, kHeight, kBackground);
        char name[] = "velmora";
        char* argv[] = {name, nullptr};
        m_app = std::make_unique<CHollin>(1, argv);
        // With the picture's centre at (2, 2), a pointer at (20, 30) puts its top-left corner at
        // (18, 28), the base of the positions checked below.
        m_app->m_nLastMouseX = 20;
        m_app->m_nLastMouseY = 30;
    }
    // Texture pages and the image display state are dropped before the GL fixture ends. The
    // logical size goes back to 1024 x 768, because it is a global that other tests in the process
    // share.
    void TearDown() override {
        m_app.reset();
        ReleaseAllTexturePages();
        g_imageDisplay = CImageDisplay();
        g_nLogicalWidth = 1024;
        g_nLogicalHeight = 768;
        GLTest::TearDown();
    }

    std::unique_ptr<CHollin> m_app;
};

TEST_F(DrawnCursor, TheCellAtThePointerWithTheCountInItsLowerRight) {
    CDisplayMode display;
    // With the system cursor ruled out, DrawCursor paints the pointer into the frame, where it can
    // be read back.
    display.m_bHardwareCursorAllowed = false;
    CCellImage cell(CResourceName("CURSORS"));
    display.SetCursorCell(&cell, 10);
    display.m_nCursorShown = 1;
    ASSERT_TRUE(display.DrawCursor());
    EXPECT_EQ(m_app->m_bCursorDrawn, 1);
    // The frame's rectangle, reaching 16 right of and below the pointer for the count.
    EXPECT_EQ(display.m_rCursor.left, 18);
    EXPECT_EQ(display.m_rCursor.top, 28);
    // The 6 x 5 picture alone would end at 24 and 33. The count needs more room, so the rectangle
    // reaches 20 + 16 = 36 and 30 + 16 = 46.
    EXPECT_EQ(display.m_rCursor.right, 36);
    EXPECT_EQ(display.m_rCursor.bottom, 46);
    auto frame = ReadFrame();
    // This is the picture's own corner, which has the transparent index 0, so the background shows
    // through.
    EXPECT_EQ(At(frame, 18, 28), kBackground);
    EXPECT_EQ(At(frame, 19, 29), DrawPaletteColour(40 + 1 + 6));
    // The picture's last pixel, x = 5 and y = 4, has index 40 + 5 + 24 = 69.
    EXPECT_EQ(At(frame, 23, 32), DrawPaletteColour(40 + 5 + 24));
    // Over a frame raised to 32 x 32: "0" ends 2 left of its right edge, "1" before it, both with
    // their bottoms 2 above its bottom.
    EXPECT_EQ(At(frame, 18 + 27, 28 + 25), DrawPaletteColour(20));
    // The last pixel of "0": it covers columns 27 to 29 and rows 25 to 29 of the 32 x 32 area, and
    // "1" covers columns 24 to 26.
    EXPECT_EQ(At(frame, 18 + 29, 28 + 29), DrawPaletteColour(20));
    EXPECT_EQ(At(frame, 18 + 30, 28 + 27), kBackground);
    EXPECT_EQ(At(frame, 18 + 26, 28 + 27), DrawPaletteColour(21));
    EXPECT_EQ(At(frame, 18 + 24, 28 + 27), DrawPaletteColour(21));
    EXPECT_EQ(At(frame, 18 + 23, 28 + 27), kBackground);
    EXPECT_EQ(At(frame, 18 + 27, 28 + 24), kBackground);

    // Drawn once a frame.
    EXPECT_FALSE(display.DrawCursor());

    // No count, no digits; the touch interface draws no pointer.
    FillRect(0, 0, kWidth, kHeight, kBackground);
    display.SetCursorCell(&cell, 0);
    // Cleared by hand, because the flag left by the first drawing would make DrawCursor return at
    // once.
    m_app->m_bCursorDrawn = 0;
    ASSERT_TRUE(display.DrawCursor());
    frame = ReadFrame();
    EXPECT_EQ(At(frame, 19, 29), DrawPaletteColour(47));
    EXPECT_EQ(At(frame, 18 + 27, 28 + 27), kBackground);
    FillRect(0, 0, kWidth, kHeight, kBackground);
    m_app->m_bTouchUI = 1;
    m_app->m_bCursorDrawn = 0;
    // Reports success although nothing was painted, unlike the case of a cursor that is not shown,
    // which gives false.
    EXPECT_TRUE(display.DrawCursor());
    EXPECT_EQ(At(ReadFrame(), 19, 29), kBackground);

    // Nothing to show.
    display.m_nCursorShown = 0;
    // Cleared so that the refusal below comes from the shown flag and not from an earlier drawing.
    m_app->m_bCursorDrawn = 0;
    EXPECT_FALSE(display.DrawCursor());
}

TEST_F(DrawnCursor, TheSystemCursorPictureHoldsTheFrameAndTheCount) {
    CDisplayMode display;
    EXPECT_TRUE(display.SetHardwareCursor(nullptr, 0)) << "no cursor needs no drawing";
    CCellImage cell(CResourceName("CURSORS"));
    display.m_bHardwareCursorAllowed = false;
    // A cell is there but the system cursor is not allowed, so the answer is false and the pointer
    // has to be drawn instead.
    EXPECT_FALSE(display.SetHardwareCursor(&cell, 12));
    display.m_bHardwareCursorAllowed = true;
    // Whether the platform can make a cursor depends on the machine, so the result is kept and not
    // asserted. The picture is expected in either case.
    const bool made = display.SetHardwareCursor(&cell, 12);
    SDL_Surface* surface = display.m_pCursorSurface;
    ASSERT_NE(surface, nullptr);
    ASSERT_GE(surface->w, 32);
    ASSERT_GE(surface->h, 32);
    auto colour = [&](int x, int y) {
        // The pitch is a row's length in bytes, so dividing by 4 gives the step in 32-bit pixels.
        // It may be larger than the width.
        const uint32_t pixel = static_cast<const uint32_t*>(surface->pixels)[y * surface->pitch / 4 + x];
        uint8_t r = 0, g = 0, b = 0, a = 0;
        SDL_GetRGBA(pixel, surface->format, &r, &g, &b, &a);
        return Rgba(r, g, b, a);
    };
    // The frame with its centre at its own centre point: its top-left corner at (0, 0).
    EXPECT_EQ(A(colour(0, 0)), 0);
    EXPECT_EQ(colour(1, 1), DrawPaletteColour(47));
    // Column 6 is the first one right of the 6 wide picture, and it must have stayed transparent.
    EXPECT_EQ(A(colour(6, 1)), 0);
    // "2" ends 2 left of the right edge, "1" before it.
    EXPECT_EQ(colour(27, 25), DrawPaletteColour(22));
    // The lower left pixel of "1", which has index 21. The columns just outside the digits, 23 and
    // 30, are checked next and must be transparent.
    EXPECT_EQ(colour(24, 29), DrawPaletteColour(21));
    EXPECT_EQ(A(colour(23, 27)), 0);
    EXPECT_EQ(A(colour(30, 27)), 0);
    if (made) EXPECT_TRUE(display.SetHardwareCursor(&cell, 12)) << "unchanged: the cursor made last stands";
}

// The sample installation's cursors, digits and frame pages have what the cursor and the menus ask for.
TEST(SampleCursorPictures, TheCellsHaveTheirSequencesAndThePagesTheirSizes) {
    const std::string folder = test::BinaryPath("/sample/override/");
    const std::pair<const char*, int> cells[] = {
        {"CURSORS.bam", 54}, {"CURS2X.bam", 54}, {"CURSARW.bam", 8}, {"NOICON.bam", 1}, {"NUMBER.bam", 1}};
    for (const auto& [name, cycles] : cells) {
        SCOPED_TRACE(name);
        CCellAnimation animation;
        ASSERT_TRUE(LoadLocal(animation, ReadFile(folder + name)));
        ASSERT_EQ(animation.Layout().CycleCount(), cycles);
        // Having the right number of sequences is not enough: an empty one would leave the pointer
        // without a picture, so the first frame of each is asked for.
        for (int c = 0; c < cycles; ++c) EXPECT_NE(animation.Layout().GetFrame(c, 0), nullptr) << c;
    }
    // The world's hover cursors each draw a shape of their own, 32 pixels square (64 doubled), so
    // that a player tells at a glance what a click there does; the two travel kinds share one.
    for (const auto& [name, side] : {std::pair{"CURSORS.bam", 32}, {"CURS2X.bam", 64}}) {
        SCOPED_TRACE(name);
        CCellAnimation animation;
        ASSERT_TRUE(LoadLocal(animation, ReadFile(folder + name)));
        // Keyed by the full pixel content, so a second kind with the same picture finds its place
        // taken. The map starts empty for each file, and the two sizes are not compared with each
        // other.
        std::map<std::vector<uint8_t>, int> shapes;
        // Kind 42 is left out because it shares its picture with 34, which would fail the test for
        // distinct shapes; the pair is compared after the loop.
        for (const int kind : {0, 2, 4, 6, 12, 16, 18, 20, 22, 26, 28, 30, 34, 38, 40}) {
            const SCellFrame* f = animation.Layout().GetFrame(kind, 0);
            ASSERT_NE(f, nullptr) << kind;
            EXPECT_EQ(f->m_nWidth, side) << kind;
            EXPECT_EQ(f->m_nHeight, side) << kind;
            SCellFrameSource source;
            ASSERT_TRUE(source.From(animation, *f)) << kind;
            // The expanded frame takes one byte for each pixel, and the buffer must have its full
            // size before ExpandCellFrame writes to it.
            std::vector<uint8_t> pixels(size_t(source.m_nWidth) * size_t(source.m_nHeight));
            ExpandCellFrame(source, pixels.data());
            // When the pixels are already in the map nothing is inserted: fresh is false and at
            // points to the earlier kind, which the message names.
            const auto [at, fresh] = shapes.emplace(pixels, kind);
            EXPECT_TRUE(fresh) << "kind " << kind << " draws kind " << at->second << "'s shape";
        }
        SCellFrameSource a, b;
        ASSERT_TRUE(a.From(animation, *animation.Layout().GetFrame(34, 0)) &&
                    b.From(animation, *animation.Layout().GetFrame(42, 0)));
        std::vector<uint8_t> pa(size_t(a.m_nWidth * a.m_nHeight)), pb(size_t(b.m_nWidth * b.m_nHeight));
        ExpandCellFrame(a, pa.data());
        ExpandCellFrame(b, pb.data());
        EXPECT_EQ(pa, pb) << "the travel kinds";
    }
    // The count's digits and the weight's unit mark: eleven frames large enough to read in the weight
    // box and small enough for a cursor's corner.
    CCellAnimation digits;
    ASSERT_TRUE(LoadLocal(digits, ReadFile(folder + "NUMBER.bam")));
    // Ten digits and the unit mark after them, all in sequence 0.
    ASSERT_EQ(digits.Layout().GetCycle(0)->m_nFrameCount, 11);
    for (int d = 0; d < 11; ++d) {
        const SCellFrame* f = digits.Layout().GetFrame(0, d);
        ASSERT_NE(f, nullptr);
        EXPECT_GE(f->m_nHeight, 12);
        EXPECT_LE(f->m_nWidth, 12);
        EXPECT_LE(f->m_nHeight, 16);
    }
    // Each frame style names a texture page and states its size. The page's header must give the
    // same width and height, so a changed picture needs its table entry changed with it.
    for (int style = 0; style < kFrameStyleCount; ++style) {
        const SFrameStyle& s = UIGetFrameStyle(style);
        SCOPED_TRACE(s.m_pszTexture);
        const std::string bytes = ReadFile(folder + s.m_pszTexture + ".pvrz");
        CTexturePageLayout page;
        std::string error;
        // Read is given a view of bytes, not a string of its own, so bytes is declared outside the
        // call and lives until the end of the pass.
        ASSERT_TRUE(page.Read({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, s.m_pszTexture, error))
            << error;
        EXPECT_EQ(int(page.m_header.m_nWidth), s.m_nWidth);
        EXPECT_EQ(int(page.m_header.m_nHeight), s.m_nHeight);
    }
}

}  // namespace
}  // namespace test
