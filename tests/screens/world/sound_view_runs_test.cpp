// Where the view and text messages arrive: a pan switches to its area and centres only on a machine
// that shows another one, then sets up the glide; a string-table line with its speaker goes to the
// message window and floats over its target by the engine mode, the private conversation and the
// duplicate option.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/app/engine_mode.h"
#include "core/app/frame_rate.h"
#include "game/object_id_table.h"
#include "messages/display/message_pan_view.h"
#include "messages/world/message_door.h"
#include "resources/text/string_table.h"
#include "screens/world_fixture.h"
#include "support/tool_run.h"
#include "world/objects/game_floating_text.h"
#include "writers/string_table_writer.h"

namespace test {

namespace {

constexpr int32_t kSpeakerName = 1;
constexpr int32_t kLine = 2;
constexpr int32_t kMemberName = 3;

class SoundViewRunsTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(m_app->GetStringTable().OpenTable(0, "install:/dialog.tlk"));
        m_area = LoadedArea(0, "AR0100");
        Game().SetVisibleArea(0);
        Run("worldMessageBoxText = '' worldMessageBoxLength = 0");
    }
    void InstallFiles() override {
        InstallAreas({"AR0200"});
        std::vector<CStringTableSource> sources(4);
        sources[kSpeakerName].m_text = "Warden Oshe";
        sources[kLine].m_text = "The bolt will not move.";
        sources[kMemberName].m_text = "Tamsin Vell";
        Install("dialog.tlk", Text(WriteStringTable(sources)));
    }
    CVelmora& View() { return m_area->m_cViewport; }
    std::string MessageBox() { return Eval("worldMessageBoxText"); }
    // The floating text the object remembers, if it still exists.
    static const CGameFloatingText* Floating(int32_t id) {
        return id == -1 ? nullptr : dynamic_cast<const CGameFloatingText*>(FindObjectById(id));
    }

    CGameArea* m_area = nullptr;
};

// Only a pan to another area switches and centres; every pan only sets the glide's destination and
// speed, the view itself stays where it is.
TEST_F(SoundViewRunsTest, APanSwitchesAndCentresOnlyForAnotherAreaAndNeverMovesAtOnce) {
    g_nFrameRate = 30;
    CGameArea* hall = LoadedArea(1, "VMHALL");
    struct Case {
        const char* name;
        CGameArea* shown;  // the visible area after the run
        bool centred;
    } cases[] = {
        {"", m_area, false},
        {"NOWHERE", m_area, false},  // neither loaded nor an area file
        {"AR0100", m_area, false},   // already the visible one
        {"VMHALL", hall, true},      // loaded, not shown
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Game().SetVisibleArea(0);
        View().SetViewPosition(300, 200, true);
        hall->m_cViewport.SetViewPosition(0, 0, true);
        m_area->m_bFormationDrag = 1;
        CMessagePanView pan(nullptr, 700, 600, 1100, 800, 12, -1, -1);
        pan.m_area = CResourceName(c.name);
        pan.Run();
        ASSERT_EQ(Game().GetVisibleArea(), c.shown);
        CVelmora& view = c.shown->m_cViewport;
        EXPECT_EQ(view.GetViewPosition().x, c.centred ? 700 - 512 : 300);
        EXPECT_EQ(view.GetViewPosition().y, c.centred ? 600 - 384 : 200);
        EXPECT_EQ(view.m_ptScrollDestination.x, 1100 - 512);
        EXPECT_EQ(view.m_ptScrollDestination.y, 800 - 384);
        EXPECT_EQ(c.shown->m_nScrollDuration, 12 * 30 / 24);
        EXPECT_EQ(m_area->m_bFormationDrag, c.centred ? 0 : 1) << "the area left behind drops its drag";
    }
    // Speed 0 jumps when the area is next drawn, still not at once.
    CMessagePanView jump(nullptr, 0, 0, 1000, 1000, 0, -1, -1);
    jump.Run();
    EXPECT_EQ(hall->m_nScrollDuration, 0);
    EXPECT_EQ(hall->m_cViewport.m_ptScrollDestination.x, 1000 - 512);
    EXPECT_EQ(hall->m_cViewport.GetViewPosition().x, 700 - 512);
}

// An area file of that name that is not loaded yet is loaded and shown.
TEST_F(SoundViewRunsTest, APanToAnAreaNotLoadedLoadsItFromItsFile) {
    CMessagePanView pan(nullptr, 400, 300, 420, 320, 6, -1, -1);
    pan.m_area = CResourceName("AR0200");
    pan.Run();
    CGameArea* shown = Game().GetVisibleArea();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->m_resName, CResourceName("AR0200"));
    EXPECT_NE(shown, m_area);
    EXPECT_EQ(Game().GetAreaByResRef("AR0200"), shown);
    EXPECT_NE(shown->m_cViewport.m_ptScrollDestination.x, -1) << "the glide is set on the new area";
}

// Steps 4 and 5 by engine mode, interface state, float flag and the duplicate option; the speaker
// by portrait slot or string reference.
TEST_F(SoundViewRunsTest, ALineWithItsSpeakerGoesToTheWindowAndFloatsByTheRules) {
    CGameSprite* member = Member(0, m_area, CPosition{600, 500});
    member->m_storedStats.m_nNameStrRef = kMemberName;
    CGameSprite* listener = Member(1, m_area, CPosition{640, 520});
    struct Case {
        const char* what;
        int mode;
        int32_t interface;
        int32_t speaker;
        uint8_t floatFlag;
        uint8_t duplicate;
        const char* window;  // a piece of the message box, "" for nothing there
        bool floats;
    } cases[] = {
        {"a plain line", 0, -1, kSpeakerName, 0, 0, "Warden Oshe", false},
        {"speaker -2: the first portrait slot", 0, -1, -2, 0, 0, "Tamsin Vell", false},
        {"a gone party slot names nobody", 0, -1, -7, 0, 0, "The bolt will not move.", false},
        {"floating only", 0, -1, kSpeakerName, 1, 0, "", true},
        {"floating and duplicated", 0, -1, kSpeakerName, 1, 1, "The bolt will not move.", true},
        {"a private conversation hides it", 0, 1282, kSpeakerName, 0, 0, "", false},
        {"in private it still floats", 0, 1282, kSpeakerName, 1, 1, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_nEngineMode = c.mode;
        Game().m_nInterfaceState = c.interface;
        Game().m_options.m_bDuplicateFloatingText = c.duplicate;
        Run("worldMessageBoxText = ''");
        listener->m_nFloatingTextId = -1;
        CMessageDisplayStringRefSound line(c.speaker, kLine, 0x4F7DA2, 0xD7C8A0, member->m_id, listener->m_id);
        line.m_bFloat = c.floatFlag;
        line.Run();
        const std::string box = MessageBox();
        if (*c.window == '\0')
            EXPECT_EQ(box, "");
        else
            EXPECT_NE(box.find(c.window), std::string::npos) << box;
        if (c.speaker == -7) EXPECT_EQ(box.find(": "), std::string::npos) << "no name in front: " << box;
        const CGameFloatingText* floating = Floating(listener->m_nFloatingTextId);
        EXPECT_EQ(floating != nullptr, c.floats);
        if (floating != nullptr) {
            EXPECT_EQ(floating->m_sText, CTextString("The bolt will not move."));
            EXPECT_EQ(floating->m_nTicksLeft, 20);
            EXPECT_EQ(floating->m_nOwnerId, listener->m_id);
            EXPECT_EQ(floating->m_pArea, m_area);
        }
    }
    Game().m_nInterfaceState = -1;

    // A second line reuses the text that still floats there.
    g_nEngineMode = 0;
    CMessageDisplayStringRefSound first(kSpeakerName, kLine, 0, 0, -1, listener->m_id);
    first.m_bFloat = 1;
    first.Run();
    const int32_t id = listener->m_nFloatingTextId;
    CMessageDisplayStringRefSound second(kSpeakerName, kSpeakerName, 0, 0, -1, listener->m_id);
    second.m_bFloat = 1;
    second.Run();
    EXPECT_EQ(listener->m_nFloatingTextId, id);
    EXPECT_EQ(Floating(id)->m_sText, CTextString("Warden Oshe"));

    // Engine mode 3 floats nothing of its own: the line reaches the window, which there shows it
    // over the target and in the combat log.
    g_nEngineMode = 3;
    listener->m_nFloatingTextId = -1;
    Calls();
    const int overheads = m_area->m_lOverheadTexts.GetCount();
    CMessageDisplayStringRefSound modeThree(kSpeakerName, kLine, 0, 0, -1, listener->m_id);
    modeThree.m_bFloat = 1;
    modeThree.Run();
    EXPECT_EQ(listener->m_nFloatingTextId, -1);
    EXPECT_EQ(m_area->m_lOverheadTexts.GetCount(), overheads + 1);
    EXPECT_NE(Calls().find("addCombatLogLine Warden Oshe: The bolt will not move."), std::string::npos);
}

// Without a target nothing floats, and the line still reaches the window.
TEST_F(SoundViewRunsTest, ALineForAGoneTargetIsOnlyPrinted) {
    g_nEngineMode = 0;
    CMessageDisplayStringRefSound line(kSpeakerName, kLine, 0, 0, -1, -1);
    line.m_bFloat = 1;
    Game().m_options.m_bDuplicateFloatingText = 1;
    line.Run();
    EXPECT_NE(MessageBox().find("Warden Oshe"), std::string::npos);
}

}  // namespace

}  // namespace test
