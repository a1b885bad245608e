// Instances of template items: made from the prototype, placed, moved and destroyed, and
// forgotten by the input state when freed.
#include <string>

#include "media/video/display_mode.h"
#include "ui/menus/menu_fixture.h"
#include "ui/menus/menu_input_state.h"
#include "ui/menus/menu_instances.h"
#include "ui/menus/menu_table.h"
#include "ui/menus/ui_menu.h"

namespace test {
namespace {

// Each test starts from one loaded menu, "MAP", whose list holds a label, a template and a button.
// The template's child is the prototype the instances are copied from. Tests add, move and destroy
// instances by template name and id, then compare the menu's item list, the coordinates or the
// input globals with what they expect. The logical screen size is a shared global, so it is saved
// before and put back after every test.
class MenuInstances : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        m_oldWidth = g_nLogicalWidth;
        m_oldHeight = g_nLogicalHeight;
        g_nLogicalWidth = 1024;
        g_nLogicalHeight = 768;
        // A centred 200 x 100 menu offset by (3, 4): its items start at (415, 338) on the screen.
        g_uiStagingItem.m_pText = Text("prototype text");
        g_uiStagingItem.m_nWidth = 11;
        g_uiStagingItem.m_nHeight = 12;
        g_uiStagingItem.m_szName = "note";
        m_prototype = UIFinishItem();
        // The prototype has to be finished first: its pointer goes into the staging item from
        // which the next call builds the template.
        g_uiStagingItem.m_pChild = m_prototype;
        m_template = Item(kUIItemTemplate, "TEMPLATE_note");
        g_uiStagingMenu.m_nHAlign = 2;
        g_uiStagingMenu.m_nVAlign = 2;
        // Centring gives (1024 - 200) / 2 + 3 = 415 and (768 - 100) / 2 + 4 = 338, the origin that
        // the screen points in the tests are measured from.
        g_uiStagingMenu.m_nWidth = 200;
        g_uiStagingMenu.m_nHeight = 100;
        g_uiStagingMenu.m_nOffsetX = 3;
        g_uiStagingMenu.m_nOffsetY = 4;
        Menu("MAP", {Item(kUIItemLabel, "before"), m_template, Item(kUIItemButton, "after")});
        Loaded();
    }
    void TearDown() override {
        g_nLogicalWidth = m_oldWidth;
        g_nLogicalHeight = m_oldHeight;
        MenuTest::TearDown();
    }
    // Walks the menu's list in link order and joins the entries with commas. An item with a
    // non-zero instance id shows as that id, any other by its name, so one string checks
    // membership and order together.
    std::string Instances() {
        std::string ids;
        for (const CUIMenuItem* item = Find("MAP").m_pItems; item != nullptr; item = item->m_pNext)
            ids += (ids.empty() ? "" : ",") +
                   (item->m_nInstanceId != 0 ? std::to_string(item->m_nInstanceId) : std::string(item->m_szName));
        return ids;
    }

    CUIMenuItem* m_prototype = nullptr;
    CUIMenuItem* m_template = nullptr;
    uint16_t m_oldWidth = 0, m_oldHeight = 0;
};

TEST_F(MenuInstances, AnInstanceIsTheWholePrototypePlacedAndAppended) {
    CUIMenuItem* absolute = UIInstanceTemplate("TEMPLATE_note", 5, 6, 0, 0, 1, true);
    ASSERT_NE(absolute, nullptr);
    EXPECT_EQ(absolute->m_nX, 5);
    EXPECT_EQ(absolute->m_nY, 6);
    // Both sizes were passed as 0, so the prototype's 11 by 12 stays.
    EXPECT_EQ(absolute->m_nWidth, 11);
    EXPECT_EQ(absolute->m_nHeight, 12);
    EXPECT_EQ(std::string(absolute->m_szName), "note");
    EXPECT_EQ(std::string(absolute->m_szTemplateName), "TEMPLATE_note");
    EXPECT_EQ(absolute->m_pMenu, &Find("MAP"));
    EXPECT_TRUE(UIIsLiveItem(absolute));
    // The copy's values are its own.
    ASSERT_TRUE(absolute->m_pText);
    absolute->m_pText->m_szText = "changed";
    EXPECT_EQ(std::string(m_prototype->m_pText->m_szText), "prototype text");

    // A screen point, made relative to the menu; one given size counts for both.
    CUIMenuItem* placed = UIInstanceTemplate("TEMPLATE_note", 420, 340, 7, 0, 2, false);
    ASSERT_NE(placed, nullptr);
    // 420 - 415 = 5 and 340 - 338 = 2.
    EXPECT_EQ(placed->m_nX, 5);
    EXPECT_EQ(placed->m_nY, 2);
    EXPECT_EQ(placed->m_nWidth, 7);
    EXPECT_EQ(placed->m_nHeight, 0);
    UIInstanceTemplate("TEMPLATE_note", 0, 0, 0, 0, 3, true);
    EXPECT_EQ(Instances(), "before,TEMPLATE_note,after,1,2,3");

    UIMoveInstance("TEMPLATE_note", 2, 430, 350);
    // 430 - 415 = 15 and 350 - 338 = 12; instance 1 shares the template but has another id, so it
    // keeps its place.
    EXPECT_EQ(placed->m_nX, 15);
    EXPECT_EQ(placed->m_nY, 12);
    EXPECT_EQ(absolute->m_nX, 5);

    EXPECT_EQ(UIInstanceTemplate("TEMPLATE_none", 0, 0, 0, 0, 4, true), nullptr);
    EXPECT_EQ(UIInstanceTemplate("before", 0, 0, 0, 0, 4, true), nullptr);  // nothing to copy
    // An unknown template name must leave the list as it was, for moving and destroying alike.
    UIMoveInstance("TEMPLATE_none", 2, 0, 0);
    UIDestroyInstances("TEMPLATE_none");
    EXPECT_EQ(Instances(), "before,TEMPLATE_note,after,1,2,3");
}

TEST_F(MenuInstances, DestroyingKeepsTheTemplateAndTheOtherItemsInOrder) {
    for (int id = 1; id <= 4; ++id) UIInstanceTemplate("TEMPLATE_note", 0, 0, 0, 0, id, true);
    // Instances follow "after" in the list, so three steps from the template pass "after" and
    // instance 1 and reach instance 2.
    CUIMenuItem* second = m_template->m_pNext->m_pNext->m_pNext;
    UIDestroyInstanceById("TEMPLATE_note", 2);
    EXPECT_EQ(Instances(), "before,TEMPLATE_note,after,1,3,4");
    // The item is already destroyed here, so the pointer is only passed to the lookup and not read
    // through by the test.
    EXPECT_FALSE(UIIsLiveItem(second));
    // No instance has id 9, so nothing is removed.
    UIDestroyInstanceById("TEMPLATE_note", 9);
    EXPECT_EQ(Instances(), "before,TEMPLATE_note,after,1,3,4");
    UIDestroyInstances("TEMPLATE_note");
    EXPECT_EQ(Instances(), "before,TEMPLATE_note,after");
    EXPECT_TRUE(UIIsLiveItem(m_prototype));
    EXPECT_TRUE(UIIsLiveItem(m_template));

    // An instance at the head of the list moves the head on.
    CUIMenu& map = Find("MAP");
    CUIMenuItem* head = UIInstanceTemplate("TEMPLATE_note", 0, 0, 0, 0, 5, true);
    CUIMenuItem* oldHead = map.m_pItems;
    map.m_pItems = head;
    head->m_pNext = oldHead;
    // Instance 5 was appended behind "after" and now also leads the list. Without cutting this
    // link the list would run in a circle and a walk to the null end would not finish.
    m_template->m_pNext->m_pNext = nullptr;
    UIDestroyInstances("TEMPLATE_note");
    EXPECT_EQ(map.m_pItems, oldHead);
    EXPECT_EQ(Instances(), "before,TEMPLATE_note,after");
}

TEST_F(MenuInstances, AFreedInstanceLeavesNoPointerToItBehind) {
    CUIMenuItem* item = UIInstanceTemplate("TEMPLATE_note", 0, 0, 0, 0, 8, true);
    CUIMenuItem* kept = UIInstanceTemplate("TEMPLATE_note", 0, 0, 0, 0, 9, true);
    // The chunk writes to the log when it runs, so the empty log checked below shows that neither
    // the destruction nor the reset ran it.
    item->m_nActionExit = Chunk("record('exit')");
    g_pfnUiCapture = [](CUIMenu*, const UIRect&, const SDL_Event&) { return true; };
    g_pUiCapturedItem = item;
    g_pUiCaptureMenu = item->m_pMenu;
    g_pfnUiDrag = g_pfnUiCapture;
    // One item fills every input role at once, so a single destruction has to clear them all.
    g_pUiDragItem = item;
    g_pUiHoveredItem = item;
    g_pUiActiveItem = item;
    g_pUiNavItem = item;
    UIDestroyInstanceById("TEMPLATE_note", 8);
    EXPECT_EQ(g_pfnUiCapture, nullptr);
    EXPECT_EQ(g_pUiCapturedItem, nullptr);
    EXPECT_EQ(g_pfnUiDrag, nullptr);
    EXPECT_EQ(g_pUiDragItem, nullptr);
    EXPECT_EQ(g_pUiHoveredItem, nullptr);
    EXPECT_EQ(g_pUiActiveItem, nullptr);
    EXPECT_EQ(g_pUiNavItem, nullptr);
    // The next reset has no exit action of a freed item to run.
    UIResetInputState();
    EXPECT_EQ(TakeLog(), "");

    // References to other items stay.
    g_pUiHoveredItem = kept;
    g_pUiNavItem = m_template;
    UIDestroyInstances("TEMPLATE_note");
    // The hovered item was instance 9, which went with the rest; the template is not an instance,
    // so the navigation pointer to it remains.
    EXPECT_EQ(g_pUiHoveredItem, nullptr);
    EXPECT_EQ(g_pUiNavItem, m_template);
}

}  // namespace
}  // namespace test
