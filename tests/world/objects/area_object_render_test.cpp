// Doors, containers, ground piles and regions drawn on the offscreen driver and read back: the
// outline colours by hover, targeting, flash and the highlight key, the state icons and where
// they stand, a pile's item icons; and the cursor each sets when hovered.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "media/gl_fixture.h"
#include "media/video/display_mode.h"
#include "rules/item_instance.h"
#include "screens/world/screen_world.h"
#include "ui/cursor/vel_cursor.h"
#include "world/area/game_area.h"
#include "world/area_file/region_record.h"
#include "world/objects/game_container.h"
#include "world/objects/game_door.h"
#include "world/objects/game_trigger.h"
#include "writers/image_writers.h"
#include "writers/item_writer.h"

namespace {

using test::Rgba;

// Frames are searched for pixels exactly equal to these, so a blended or dimmed pixel counts as
// none of them.
constexpr uint32_t kSignalCyan = Rgba(0, 255, 255), kSignalGreen = Rgba(0, 255, 0), kSignalRed = Rgba(255, 0, 0),
                   kSignalMagenta = Rgba(255, 0, 255), kSignalBlue = Rgba(0, 0, 255);

// The state icons of the test's cursor animation: a 6 x 6 square of one colour for each of these
// sequences, centred; every other sequence is empty.
struct SStateIconColour {
    int sequence;
    uint8_t r, g, b;
};
// An entry's place in this table fixes its palette index, which is place + 1: sequence 26 is drawn
// with index 1 and sequence 42 with index 5. Keep the colours distinct from each other, from the
// signal colours and from the grey of the ground icons, because the tests tell icons apart by
// exact colour.
constexpr SStateIconColour kStateIconColours[] = {
    {26, 200, 160, 40}, {30, 40, 120, 200}, {32, 60, 200, 60}, {38, 200, 40, 200}, {42, 240, 240, 240}};
// Gives 0 for a sequence that has no entry. The tests ask only for 26, 30, 32, 38 and 42, which
// all have one.
uint32_t StateIconRgba(int sequence) {
    for (const SStateIconColour& c : kStateIconColours)
        if (c.sequence == sequence) return Rgba(c.r, c.g, c.b);
    return 0;
}

// The palette has 256 entries of four bytes in the order blue, green, red, with the fourth byte
// left 0. For sequence 26, bytes 4 to 6 become 40, 160, 200. Index 0 stays black.
std::vector<uint8_t> StateIconPalette() {
    std::vector<uint8_t> p(1024, 0);
    for (size_t i = 0; i < std::size(kStateIconColours); ++i) {
        p[(i + 1) * 4] = kStateIconColours[i].b;
        p[(i + 1) * 4 + 1] = kStateIconColours[i].g;
        p[(i + 1) * 4 + 2] = kStateIconColours[i].r;
    }
    // Index 10 lies clear of the icon entries 1 to 5. The pile test reads this 100 back from the
    // red channel as its untinted value.
    p[10 * 4] = p[10 * 4 + 1] = p[10 * 4 + 2] = 100;
    return p;
}

// The centre is half the side, so a square of 6 has its centre at 3 and reaches three pixels
// before the drawing point and two after it. Its average then falls half a pixel short of the
// point, which is one reason the position checks allow a difference of 1.
CCellFrameSource IconSquare(int side, uint8_t index) {
    CCellFrameSource f;
    f.m_nWidth = f.m_nHeight = uint16_t(side);
    f.m_nCenterX = f.m_nCenterY = int16_t(side / 2);
    f.m_pixels.assign(size_t(side * side), index);
    return f;
}

std::vector<uint8_t> StateIconCells() {
    CCellAnimationSource s;
    s.m_palette = StateIconPalette();
    // Frame 0 is a single pixel of index 0. Sequences without a colour point here, so that they
    // still hold a valid frame.
    s.m_frames.push_back(IconSquare(1, 0));
    // The count must stay above the highest cursor number the tests use, which is 48. Coloured
    // frames are appended as their sequence comes up, so sequence 26 gets frame 1, 30 gets frame
    // 2, and so on up to 42 with frame 5.
    for (int sequence = 0; sequence < 50; ++sequence) {
        uint16_t frame = 0;
        for (size_t i = 0; i < std::size(kStateIconColours); ++i)
            if (kStateIconColours[i].sequence == sequence) {
                s.m_frames.push_back(IconSquare(6, uint8_t(i + 1)));
                frame = uint16_t(s.m_frames.size() - 1);
            }
        s.m_cycles.push_back({frame});
    }
    return WriteCellAnimation(s);
}

// Grey squares of the given side: the ground icons of the pile's items.
std::vector<uint8_t> GroundIconCell(int side) {
    CCellAnimationSource s;
    s.m_palette = StateIconPalette();
    s.m_frames.push_back(IconSquare(side, 10));
    s.m_cycles.push_back({0});
    return WriteCellAnimation(s);
}

// The fixture writes its resources into a test install, starts the display and builds an
// application with one visible area. Tests place objects in that area through Door, Chest or Own,
// set the hover, selection and key state by hand, and call Draw to render a single object and read
// the window back. No world loop runs, so nothing changes between two draws except what the test
// or the object's own Render does.
class AreaObjectRender : public test::GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        // The engine mode is a global shared by the whole test program, so it is saved here and
        // put back in TearDown.
        m_nOldMode = g_nEngineMode;
        g_nEngineMode = 3;
        Put("override/CURSICON.bam", StateIconCells());
        // GICON1..4 grow by 4 pixels each; BARE has no ground icon of its own.
        for (int i = 1; i <= 4; ++i) {
            // The sides come out as 4, 8, 12 and 16, so the size of the drawn pile tells which
            // icons were included.
            Put("override/GICON" + std::to_string(i) + ".bam", GroundIconCell(4 * i));
            SItemFile item;
            item.m_header.m_groundIcon = CResourceName(("GICON" + std::to_string(i)).c_str());
            Put("override/GITEM" + std::to_string(i) + ".itm", WriteItemFile(item));
        }
        // A default item record, in which no ground icon is set.
        Put("override/BARE.itm", WriteItemFile(SItemFile{}));
        ASSERT_TRUE(Start());
        MatchPixelLayout();

        // The constructor takes its arguments as main does: writable strings and a closing null
        // pointer.
        char name[] = "velmora";
        char* argv[] = {name, nullptr};
        m_app = std::make_unique<CVastelHollin>(1, argv);
        m_app->m_pEngineWorld = std::make_unique<CScreenWorld>();
        m_app->m_pGame = std::make_unique<CVelGame>();
        m_app->m_pCursor = std::make_unique<CVelCursor>();
        m_area = std::make_unique<CGameArea>();
        // The game gets a plain pointer while the fixture keeps ownership, which is why TearDown
        // empties this slot before it destroys the area.
        Game().m_apAreas[0] = m_area.get();
        Game().m_nVisibleArea = 0;
        CVelmora& view = m_area->m_cViewport;
        view.m_pSurface = &m_display;
        view.m_nAreaWidth = 640;
        view.m_nAreaHeight = 480;
        // View and screen rectangles are equal and start at 0, so area coordinates can be read
        // directly as window pixels in all the checks.
        view.m_rView = view.m_rScreen = CRectangle{0, 0, kWidth, kHeight};
        m_area->m_cSightMap.Initialize(m_area.get());
        // Every cell starts explored with a count of 1. The door icon test later writes a bare 1
        // to take the explored bit away.
        Sight(CSightMap::kExplored | 1);

        // This creature is never drawn. It is there so that Select has an id to put into the
        // selected group.
        m_member = std::make_unique<CGameSprite>();
        Register(m_member.get());
    }
    // The order matters. Ids leave the table before their objects die, so the table never holds a
    // dangling pointer. The objects go before the area they point to, and the area slot is cleared
    // while the application still exists, since Game() reaches through it.
    void TearDown() override {
        for (int32_t id : m_ids) GetObjectIdTable().Remove(id);
        m_objects.clear();
        m_member.reset();
        Game().m_apAreas[0] = nullptr;
        m_area.reset();
        m_app.reset();
        g_nEngineMode = m_nOldMode;
        GLTest::TearDown();
    }
    void Put(const std::string& relative, const std::vector<uint8_t>& bytes) {
        ASSERT_TRUE(test::WriteFile(m_install / relative, std::string(bytes.begin(), bytes.end())));
    }
    void Sight(uint16_t value) {
        CSightMap& sight = m_area->m_cSightMap;
        for (size_t i = 0; i < sight.GetCellCount(); ++i) sight.m_pCells[i] = value;
    }
    // Add writes the new id into its first argument, and the id is kept so that TearDown can
    // remove it. This is a void function because ASSERT_EQ may only be used in one, whereas Own
    // has to return a reference.
    void Register(CGameEntity* object) {
        int32_t id = -1;
        ASSERT_EQ(GetObjectIdTable().Add(id, object), CObjectIdTable::kDone);
        m_ids.push_back(id);
        object->m_pArea = m_area.get();
    }
    template <typename T>
    T& Own(std::unique_ptr<T> object) {
        // The reference is taken before the pointer is moved into the list. It stays valid as the
        // list grows, because only the owning pointers move and not the object itself.
        T& out = *object;
        Register(object.get());
        m_objects.push_back(std::move(object));
        return out;
    }
    // Corners run from the top left through top right and bottom right to bottom left.
    static std::vector<CPosition> Square(int l, int t, int r, int b) { return {{l, t}, {r, t}, {r, b}, {l, b}}; }
    // A closed door filling the middle of the window; its box middle is (32, 32).
    CGameDoor& Door(uint32_t flags) {
        auto door = std::make_unique<CGameDoor>();
        door->m_dwFlags = flags;
        door->m_closedOutline = Square(12, 12, 52, 52);
        door->m_rClosedBox = CRectangle{12, 12, 52, 52};
        door->m_pos = door->m_ptAccess1 = door->m_ptAccess2 = CPosition{32, 32};
        return Own(std::move(door));
    }
    // A strongbox-like chest, locked and trapped as asked; its box middle is (24, 24).
    CGameContainer& Chest(uint32_t flags, int16_t trapped, int16_t detected) {
        auto chest = std::make_unique<CGameContainer>();
        chest->m_nContainerType = 2;
        chest->m_dwFlags = flags;
        chest->m_nTrapped = trapped;
        chest->m_nTrapDetected = detected;
        chest->m_outline = Square(8, 8, 40, 40);
        chest->m_rBox = CRectangle{8, 8, 40, 40};
        chest->m_pos = CPosition{24, 24};
        return Own(std::move(chest));
    }
    void Select(bool on) {
        // The membership check keeps repeated calls, as from consecutive table rows, from
        // inserting the same id twice.
        if (on && !Game().m_selectedGroup.Contains(m_member->m_id)) Game().m_selectedGroup.InsertSorted(m_member->m_id);
        if (!on) Game().m_selectedGroup.RemoveId(m_member->m_id);
    }
    // Any countdown above 0 stands for the key being held. Nothing counts it down between draws,
    // so it lasts until it is set again.
    void HoldHighlight(bool on) { World().m_nHighlightCountdown = on ? 3 : 0; }
    // The tests rely on each returned frame holding this one draw alone: several expect a count of
    // 0 for a colour that the draw before had put on the window.
    std::vector<uint32_t> Draw(CGameEntity& object) {
        object.Render(m_area.get(), &m_display);
        return ReadFrame();
    }
    static int Count(const std::vector<uint32_t>& frame, uint32_t colour) {
        return int(std::count(frame.begin(), frame.end(), colour));
    }
    // The middle of the pixels of one colour; (-1, -1) when there are none.
    static CPosition Middle(const std::vector<uint32_t>& frame, uint32_t colour) {
        int n = 0, sx = 0, sy = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (At(frame, x, y) == colour) ++n, sx += x, sy += y;
        return n == 0 ? CPosition{-1, -1} : CPosition{sx / n, sy / n};
    }
    CVelGame& Game() { return *m_app->GetGame(); }
    CScreenWorld& World() { return *m_app->m_pEngineWorld; }
    CVelCursor& Cursor() { return *m_app->m_pCursor; }

    int m_nOldMode = 3;
    CDisplayMode m_display;
    std::unique_ptr<CVastelHollin> m_app;
    std::unique_ptr<CGameArea> m_area;
    std::unique_ptr<CGameSprite> m_member;
    // Owns the doors, containers and regions until TearDown. The creature is held apart in
    // m_member, though its id is in m_ids like the others.
    std::vector<std::unique_ptr<CGameEntity>> m_objects;
    std::vector<int32_t> m_ids;
};

// The outline's edge is drawn opaque in the signal colour; more than a side's worth of pixels of
// it means the outline was filled in that colour.
constexpr int kOutlineEdge = 40;

TEST_F(AreaObjectRender, ADoorsOutlineFollowsHoverFlashAndTheHighlightKey) {
    constexpr uint32_t kSecret = CGameDoor::kFlagSecret, kSeen = CGameDoor::kFlagSecretDetected;
    struct Case {
        const char* what;
        uint32_t flags;
        int16_t trapped, detected, flash;
        bool hovered, selected, held;
        uint32_t colour;  // 0: nothing drawn
    };
    // The trap rows show that being found matters only to the key: an unfound trap is magenta
    // under the key but red when flashing, without hover or selection. A secret door that has not
    // been found stays undrawn under hover and key alike.
    const Case cases[] = {
        {"hovered with a creature selected", 0, 0, 0, 0, true, true, false, kSignalCyan},
        {"hovered with nobody selected", 0, 0, 0, 0, true, false, false, 0},
        {"the highlight key", 0, 0, 0, 0, false, false, true, kSignalMagenta},
        {"a found trap under the key", 0, 1, 1, 0, false, false, true, kSignalRed},
        {"an unfound trap under the key", 0, 1, 0, 0, false, false, true, kSignalMagenta},
        {"an unfound trap flashing", 0, 1, 0, 20, false, false, false, kSignalRed},
        {"an untrapped door flashing", 0, 0, 0, 20, false, false, false, kSignalMagenta},
        {"a hidden secret door hovered", kSecret, 0, 0, 0, true, true, false, 0},
        {"a hidden secret door under the key", kSecret, 0, 0, 0, false, false, true, 0},
        {"a found secret door hovered", kSecret | kSeen, 0, 0, 0, true, true, false, kSignalCyan},
    };
    for (const Case& c : cases) {
        // Each row gets a fresh door, so no state carries over from the row before. Earlier doors
        // stay registered but are not drawn again.
        CGameDoor& door = Door(c.flags);
        door.m_nTrapped = c.trapped;
        door.m_nTrapDetected = c.detected;
        door.m_nFlashCountdown = c.flash;
        m_area->m_iHoverObject = c.hovered ? door.m_id : -1;
        Select(c.selected);
        HoldHighlight(c.held);
        const std::vector<uint32_t> frame = Draw(door);
        // The colours that are not expected are checked as well, so an outline in the wrong colour
        // fails even if the right one is also there. With an expected colour of 0, all four must
        // be absent.
        for (uint32_t colour : {kSignalCyan, kSignalMagenta, kSignalRed, kSignalGreen})
            if (colour == c.colour)
                EXPECT_GT(Count(frame, colour), kOutlineEdge) << c.what;
            else
                EXPECT_EQ(Count(frame, colour), 0) << c.what << " " << std::hex << colour;
    }
}

TEST_F(AreaObjectRender, TargetingADoorOutlinesItGreenOnlyWhenTheOrderFits) {
    struct Case {
        uint8_t kind;
        uint32_t flags;
        int16_t trapped;
        uint32_t colour;
    };
    // Kind 36 accepts a lock or a trap, as its first two rows show, and refuses a door with
    // neither. Kind 12 needs the lock, so it gives no outline for the plain door.
    const Case cases[] = {{36, CGameDoor::kFlagLocked, 0, kSignalGreen}, {36, 0, 1, kSignalGreen}, {36, 0, 0, 0},
                          {12, CGameDoor::kFlagLocked, 0, kSignalGreen}, {12, 0, 0, 0}, {20, CGameDoor::kFlagLocked, 0, kSignalGreen}};
    // State 2 makes the game wait for a target, and m_nIconIndex then says what the order is.
    // Nobody is selected here, so the green outline does not depend on a selection.
    Game().m_nState = 2;
    for (const Case& c : cases) {
        CGameDoor& door = Door(c.flags);
        door.m_nTrapped = c.trapped;
        // Set even on untrapped doors, so the third row also shows that a detected mark without a
        // trap does not make kind 36 fit.
        door.m_nTrapDetected = 1;
        m_area->m_iHoverObject = door.m_id;
        Game().m_nIconIndex = c.kind;
        const std::vector<uint32_t> frame = Draw(door);
        // Two truth values are compared: rows with colour 0 pass when the green count is 40 or
        // less.
        EXPECT_EQ(Count(frame, kSignalGreen) > kOutlineEdge, c.colour == kSignalGreen) << int(c.kind) << " " << c.flags;
    }
}

TEST_F(AreaObjectRender, ADoorsStateIconShowsOnlyOnTheTouchInterface) {
    CGameDoor& door = Door(CGameDoor::kFlagLocked);
    HoldHighlight(true);
    // The key is held and the door is locked, so only the touch setting is holding the icon back.
    EXPECT_EQ(Count(Draw(door), StateIconRgba(26)), 0);
    m_app->m_bTouchUI = 1;
    std::vector<uint32_t> frame = Draw(door);
    // An icon has 36 pixels. Asking for more than 20 proves it was drawn while leaving room for
    // lost edge pixels.
    EXPECT_GT(Count(frame, StateIconRgba(26)), 20);
    // Box middle (32, 32), 4 right and 12 up.
    const CPosition at = Middle(frame, StateIconRgba(26));
    EXPECT_NEAR(at.x, 36, 1);
    EXPECT_NEAR(at.y, 20, 1);
    door.m_dwFlags = 0;
    EXPECT_GT(Count(Draw(door), StateIconRgba(30)), 20);
    // A secret door that has not been found must not give itself away by its icon.
    door.m_dwFlags = CGameDoor::kFlagSecret;
    EXPECT_EQ(Count(Draw(door), StateIconRgba(30)), 0);
    // Not while unexplored.
    door.m_dwFlags = 0;
    Sight(1);
    EXPECT_EQ(Count(Draw(door), StateIconRgba(30)), 0);
}

TEST_F(AreaObjectRender, TheHighlightKeyShowsATrappedChestWithItsLockThenItsFoundTrap) {
    // Locked and trapped, but the trap is not found yet, so the chest must look merely locked. The
    // touch setting stays off: unlike a door, a container shows its icon without it.
    CGameContainer& chest = Chest(CGameContainer::kFlagLocked, 1, 0);
    HoldHighlight(true);
    std::vector<uint32_t> frame = Draw(chest);
    EXPECT_GT(Count(frame, kSignalCyan), kOutlineEdge);
    EXPECT_GT(Count(frame, StateIconRgba(26)), 20);
    EXPECT_EQ(Count(frame, StateIconRgba(38)), 0);
    // Box middle (24, 24), 4 right and 4 down.
    const CPosition at = Middle(frame, StateIconRgba(26));
    EXPECT_NEAR(at.x, 28, 1);
    EXPECT_NEAR(at.y, 28, 1);
    // The chest is still locked, yet icon 38 now replaces 26: a found trap takes precedence and
    // only one icon is shown.
    chest.m_nTrapDetected = 1;
    frame = Draw(chest);
    EXPECT_GT(Count(frame, StateIconRgba(38)), 20);
    EXPECT_EQ(Count(frame, StateIconRgba(26)), 0);
    // With neither lock nor trap the icon becomes 32.
    chest.m_dwFlags = 0;
    chest.m_nTrapped = 0;
    EXPECT_GT(Count(Draw(chest), StateIconRgba(32)), 20);
    // Without the key nothing shows; a hovered chest only with a selection.
    HoldHighlight(false);
    EXPECT_EQ(Count(Draw(chest), kSignalCyan), 0);
    m_area->m_iHoverObject = chest.m_id;
    EXPECT_EQ(Count(Draw(chest), kSignalCyan), 0);
    Select(true);
    frame = Draw(chest);
    EXPECT_GT(Count(frame, kSignalCyan), kOutlineEdge);
    // Hovering brings back the outline but not the icon, which needs the key.
    EXPECT_EQ(Count(frame, StateIconRgba(32)), 0);
}

TEST_F(AreaObjectRender, ADisabledContainerShowsOnlyItsFlash) {
    // The lock is set so that icon 26 would be due if the container were not disabled. Key, hover
    // and selection are then all applied together to show that none of them gets through.
    CGameContainer& chest = Chest(CGameContainer::kFlagDisabled | CGameContainer::kFlagLocked, 0, 0);
    HoldHighlight(true);
    m_area->m_iHoverObject = chest.m_id;
    Select(true);
    std::vector<uint32_t> frame = Draw(chest);
    EXPECT_EQ(Count(frame, kSignalCyan), 0);
    EXPECT_EQ(Count(frame, StateIconRgba(26)), 0);
    chest.m_nFlashCountdown = 5;
    // The flash is red although the chest has no trap, whereas an untrapped door flashes magenta.
    EXPECT_GT(Count(Draw(chest), kSignalRed), kOutlineEdge);
}

TEST_F(AreaObjectRender, APileShowsTheIconsOfItsFirstThreeItemsAndNoneWithoutGroundIcons) {
    const auto lit = [](const std::vector<uint32_t>& frame) {
        // The box starts inside out so that the first lit pixel sets all four sides. Right and
        // bottom are one past the last lit pixel, so right minus left is the width. If nothing is
        // lit the box stays inverted, which the last check expects to count as empty.
        CRectangle box{kWidth, kHeight, -1, -1};
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if ((At(frame, x, y) & 0xFFFFFF) != 0) {
                    box.left = std::min(box.left, int32_t(x));
                    box.top = std::min(box.top, int32_t(y));
                    box.right = std::max(box.right, int32_t(x + 1));
                    box.bottom = std::max(box.bottom, int32_t(y + 1));
                }
        return box;
    };
    CGameContainer* pile = CGameContainer::CreatePile(m_area.get(), CRectangle{24, 24, 40, 40});
    ASSERT_NE(pile, nullptr);
    // CreatePile hands back a pile that already has its id, so it does not go through Own. Its id
    // and ownership are noted by hand to let TearDown handle it like the rest.
    m_ids.push_back(pile->m_id);
    m_objects.emplace_back(pile);
    pile->m_pos = CPosition{32, 32};
    for (const char* name : {"GITEM1", "GITEM2", "GITEM3", "GITEM4"}) {
        auto item = std::make_unique<CItemInstance>();
        item->ConstructFromRecord(CResourceName(name), 1, 0, 0, 0, 0);
        // Using the current item count as the slot appends, so the items keep the order of the
        // names.
        pile->SetItem(pile->CountItems(), std::move(item));
    }
    EXPECT_EQ(pile->m_nPileIcons, 3);
    // The largest of the three is 12 pixels square round the pile's point; the fourth, 16 wide,
    // is not drawn.
    const CRectangle shown = lit(Draw(*pile));
    // A side of 12 centred on 32 runs from 26 to 38. Had the fourth icon been drawn, the box would
    // be 16 wide and start at 24.
    EXPECT_EQ(shown.right - shown.left, 12);
    EXPECT_EQ(shown.bottom - shown.top, 12);
    EXPECT_EQ(shown.left, 26);
    EXPECT_EQ(shown.top, 26);

    // Hovered with a selection it glows; in engine mode 3 it takes the hover tint instead.
    const auto middle = [&] { return At(Draw(*pile), 32, 32); };
    EXPECT_NEAR(test::R(middle()), 100, 2);
    m_area->m_iHoverObject = pile->m_id;
    Select(true);
    EXPECT_EQ(test::R(middle()), 0);
    EXPECT_GT(test::B(middle()), 100);
    g_nEngineMode = 1;
    // Outside mode 3 the hover brightens the grey by half, from 100 to 150, and leaves the hue
    // alone. Without a selection it falls back to 100.
    EXPECT_NEAR(test::R(middle()), 150, 2);
    Select(false);
    EXPECT_NEAR(test::R(middle()), 100, 2);
    // Mode and hover are put back so that the empty pile below is drawn without any highlight.
    g_nEngineMode = 3;
    m_area->m_iHoverObject = -1;

    pile->m_items.clear();
    for (int i = 0; i < 4; ++i) {
        auto item = std::make_unique<CItemInstance>();
        item->ConstructFromRecord(CResourceName("BARE"), 1, 0, 0, 0, 0);
        pile->SetItem(pile->CountItems(), std::move(item));
    }
    EXPECT_TRUE(lit(Draw(*pile)).IsEmpty());
}

TEST_F(AreaObjectRender, ATravelRegionWithCursorThirtyShowsIconFortyTwoThirtyPixelsBelowItsMiddle) {
    CRegionRecord record;
    record.SetField(CRegionRecord::kKindOffset, 2, CGameTrigger::kKindTravel);
    // The box is four two-byte fields in the order left, top, right, bottom. The outline set below
    // covers the same area but is written with 48 and 20 as its far edges.
    record.SetField(CRegionRecord::kBoxOffset, 2, 16);
    record.SetField(CRegionRecord::kBoxOffset + 2, 2, 0);
    record.SetField(CRegionRecord::kBoxOffset + 4, 2, 47);
    record.SetField(CRegionRecord::kBoxOffset + 6, 2, 19);
    record.SetField(CRegionRecord::kCursorOffset, 4, 30);
    // No vertices are passed in, so the outline has to be assigned after construction.
    auto region = std::make_unique<CGameTrigger>(nullptr, record, std::span<const CAreaVertex>());
    region->m_outline = Square(16, 0, 48, 20);
    region->m_pos = CPosition{32, 10};
    CGameTrigger& travel = Own(std::move(region));
    HoldHighlight(true);
    std::vector<uint32_t> frame = Draw(travel);
    const CPosition at = Middle(frame, StateIconRgba(42));
    EXPECT_NEAR(at.x, 36, 1);  // 4 right of the middle
    EXPECT_NEAR(at.y, 40, 1);  // the box middle 10, 30 lower
    // The key alone brings up the icon and not the outline of a region.
    EXPECT_EQ(Count(frame, kSignalBlue), 0);
    // The game's show-all flag outlines it in the region colour; an inert region shows nothing.
    Game().m_bShowAllRegions = 1;
    EXPECT_GT(Count(Draw(travel), kSignalBlue), kOutlineEdge);
    // The key and the show-all flag are both still on, so the closed-door flag must override the
    // two of them.
    travel.m_dwFlags = CGameTrigger::kFlagDoorClosed;
    frame = Draw(travel);
    EXPECT_EQ(Count(frame, kSignalBlue), 0);
    EXPECT_EQ(Count(frame, StateIconRgba(42)), 0);
}

TEST_F(AreaObjectRender, APortalAsksForASparkleEverySixStepsAndAGlowEveryThirty) {
    CRegionRecord record;
    record.SetField(CRegionRecord::kKindOffset, 2, CGameTrigger::kKindTravel);
    record.SetField(CRegionRecord::kBoxOffset + 4, 2, 40);
    record.SetField(CRegionRecord::kBoxOffset + 6, 2, 40);
    record.SetField(CRegionRecord::kCursorOffset, 4, 48);
    // The value 2 has bit 1 set, which is what lights the portal. The end of the test changes it
    // to 1, where that bit is clear.
    record.SetField(CRegionRecord::kTrappedOffset, 2, 2);
    auto made = std::make_unique<CGameTrigger>(nullptr, record, std::span<const CAreaVertex>());
    made->m_outline = Square(0, 0, 40, 40);
    CGameTrigger& portal = Own(std::move(made));
    std::vector<int> sparkles, glows;
    // Steps 0 to 30 are 31 draws, just enough to see the second glow.
    for (int step = 0; step < 31; ++step) {
        portal.Render(m_area.get(), &m_display);
        if (portal.m_bSparkleRequest) sparkles.push_back(step);
        if (portal.m_bGlowRequest) glows.push_back(step);
        // Render only raises the requests. Without clearing them here, as the update would, each
        // later step would find them still set and be recorded too.
        portal.m_bSparkleRequest = portal.m_bGlowRequest = 0;
    }
    EXPECT_EQ(sparkles, (std::vector<int>{0, 6, 12, 18, 24, 30}));
    EXPECT_EQ(glows, (std::vector<int>{0, 30}));
    // Its update plays them and clears them; it never asks for the scripted update.
    const auto pending = [&] {
        int n = 0;
        // The area keeps several lists of objects waiting to be added, so the total is taken over
        // all of them.
        for (const CPointerList& list : m_area->m_lPendingAdd) n += list.GetCount();
        return n;
    };
    const int before = pending();
    // A counter of 0 is a step on which both sparkle and glow are asked for, as step 0 showed
    // above, hence the two new pending objects expected below.
    portal.m_nPortalCounter = 0;
    portal.Render(m_area.get(), &m_display);
    // The call is made for its side effect as much as its result: it returns false but clears the
    // request and queues the effects.
    EXPECT_FALSE(portal.IsUpdateDue(true, 0));
    EXPECT_EQ(portal.m_bSparkleRequest, 0);
    EXPECT_EQ(pending(), before + 2);
    // Without bit 1 of its trapped value the portal is dark.
    portal.m_nTrapped = 1;
    portal.m_nPortalCounter = 0;
    portal.Render(m_area.get(), &m_display);
    EXPECT_EQ(portal.m_bSparkleRequest, 0);
}

// The cursor over each kind by cursor state and pending kind; -2 leaves the cursor as it was.
TEST_F(AreaObjectRender, TheHoverCursorFollowsStateKindAndWhatTheObjectHides) {
    // Cursor 4 is what appears when the object hides itself or has nothing to offer a selected
    // creature. The value -2 exists only in this table and is never handed to the cursor.
    constexpr int kEntityMove = 4, kUnchanged = -2;
    CGameDoor& door = Door(CGameDoor::kFlagLocked);
    door.m_nCursor = 30;
    CGameDoor& secret = Door(CGameDoor::kFlagSecret);
    secret.m_nCursor = 30;
    CGameContainer& chest = Chest(0, 1, 1);
    auto info = std::make_unique<CGameTrigger>();
    info->m_nKind = CGameTrigger::kKindInfo;
    info->m_nCursor = 22;
    CGameTrigger& region = Own(std::move(info));
    auto proximity = std::make_unique<CGameTrigger>();
    // The kind is left at its default, so this region stands for a found trap with no cursor of
    // its own.
    proximity->m_nTrapped = proximity->m_nTrapDetected = 1;
    CGameTrigger& trap = Own(std::move(proximity));
    auto inert = std::make_unique<CGameTrigger>();
    inert->m_nKind = CGameTrigger::kKindTravel;
    inert->m_nCursor = 22;
    inert->m_dwFlags = CGameTrigger::kFlagInactive;
    CGameTrigger& off = Own(std::move(inert));
    struct Case {
        CGameEntity* over;
        int16_t state;
        uint8_t kind;
        bool selected;
        int cursor;
    };
    // The same pending kind gives different cursors by object: 36 turns into 26 over the locked
    // door, 38 over the found traps of chest and region, and stays 36 over the info region. Over
    // the door, kind 7 fits nothing and leaves the cursor alone.
    const Case cases[] = {
        {&door, 0, 255, true, 30},       {&door, 0, 255, false, 0},       {&door, 2, 12, true, 12},
        {&door, 2, 36, true, 26},        {&door, 2, 20, true, 20},        {&door, 2, 7, true, kUnchanged},
        {&door, 3, 255, true, 16},
        {&secret, 0, 255, true, kEntityMove},                              {&chest, 0, 255, true, 2},
        {&chest, 0, 255, false, 0},      {&chest, 2, 36, true, 38},       {&chest, 2, 12, true, 12},
        {&chest, 2, 18, true, 18},       {&chest, 1, 255, true, 20},      {&region, 0, 255, true, 22},
        {&region, 2, 36, true, 36},      {&trap, 0, 255, true, kEntityMove}, {&trap, 2, 36, true, 38},
        {&off, 0, 255, true, kEntityMove}, {&region, 5, 255, true, kUnchanged},
    };
    chest.m_dwFlags = 0;
    for (const Case& c : cases) {
        Game().m_nState = c.state;
        Game().m_nIconIndex = c.kind;
        Select(c.selected);
        // No row expects 44, so finding it afterwards proves the call set nothing.
        Cursor().SetCursor(44);
        // The chest's lock only for its kind-12 row.
        chest.m_dwFlags = c.over == &chest && c.kind == 12 ? CGameContainer::kFlagLocked : 0;
        c.over->SetHoverCursor(CPosition{0, 0});
        const int expected = c.cursor == kUnchanged ? 44 : c.cursor;
        EXPECT_EQ(Cursor().GetCursor(), expected) << "type " << std::hex << int(c.over->GetObjectType()) << std::dec
                                                  << " state " << c.state << " kind " << int(c.kind);
    }
    // A game that takes no orders shows the entity's cursor over a door.
    Game().m_nState = 0;
    Select(true);
    // State, selection and door match the first row, which gave 30, so this flag alone accounts
    // for the change to 4. It needs no resetting because each test builds its own game.
    Game().m_bTakesOrders = 0;
    door.SetHoverCursor(CPosition{0, 0});
    EXPECT_EQ(Cursor().GetCursor(), kEntityMove);
}

}  // namespace
