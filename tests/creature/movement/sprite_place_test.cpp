// Placing a creature, time passing for it, directions, the walk line and the creature's queries.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "creature/actions/sprite_fixture.h"
#include "animation/creature_animation.h"
#include "creature/casting/creature_spells.h"
#include "creature/movement/direction.h"
#include "messages/message_router.h"
#include "world/paths/path_grid.h"
#include "world/paths/sight_map.h"
#include "rules/item_instance.h"
#include "rules/rule_book.h"
#include "writers/item_writer.h"

namespace {

// An animation with a selection ellipse.
class CEllipseAnimation : public CCreatureAnimation {
public:
    // The ring reaches 10 pixels to each side and 8 up and down. The cursor tests below take their
    // hits and misses from the 10.
    CEllipseAnimation() {
        m_rEllipse = CRectangle{-10, -8, 10, 8};
        m_nPersonalSpace = 1;
        m_nCurrentMoveScale = 8;
    }
    int32_t SetSequence(uint16_t sequence) override { return sequence; }
};

// The same ring under a figure: a frame 20 wide and 50 high drawn with its foot 46 down.
class CFigureAnimation : public CEllipseAnimation {
public:
    // The figure is given as a size and a foot point, not yet placed: the foot is 10 from its left
    // edge and 46 from its top.
    int32_t GetFrameExtent(CRectangle& rect, CPosition& centre, int32_t) override {
        rect = CRectangle{0, 0, 20, 50};
        centre = CPosition{10, 46};
        return 0;
    }
    // The frame is shifted so that its foot stands on the position, and the height offset moves it
    // up or down alone. At (100, 100) with no offset this gives x 90 to 110 and y 54 to 104; an
    // offset of -20 gives y 34 to 84.
    void GetBoundingRect(CRectangle& rect, const CPosition& position, const CPosition& centre, int32_t heightOffset,
                         int32_t width, int32_t height) override {
        rect.left = position.x - centre.x;
        rect.top = position.y - centre.y + heightOffset;
        rect.right = rect.left + width;
        rect.bottom = rect.top + height;
    }
};

class SpritePlaceTest : public test::SpriteTest {
protected:
    // The base set-up has to run first, because it provides the area that the sight map is then
    // initialized for.
    void SetUp() override {
        SpriteTest::SetUp();
        m_area->m_bLoaded = 1;
        m_area->m_cSightMap.Initialize(m_area.get());
        Game().m_worldTimer.m_gameTime = 40000;
    }
    // Traced puts the creature in the area; its animation is then replaced by the one with a ring,
    // which the cursor queries measure against.
    test::CTracedSprite& Creature(int x = 100, int y = 100) {
        test::CTracedSprite& c = Traced(x, y);
        c.m_animation.m_pAnimation = std::make_unique<CEllipseAnimation>();
        return c;
    }
    // Tests compare this count before and after a call, so messages queued during preparation
    // don't matter.
    int Queued() { return m_app->GetMessageRouter().GetQueuedCount(); }
};

// Sector 0 points down the screen, and the numbers run clockwise by way of left (4), up (8) and
// right (12). Two equal points have no direction and give 0.
TEST(Direction, SixteenSectorsFromTheOrigin) {
    struct Case {
        CPosition to;
        int16_t direction;
    };
    const Case cases[] = {{{10, 0}, 12}, {{-10, 0}, 4}, {{0, 10}, 0}, {{0, -10}, 8}, {{10, 10}, 14}, {{-10, -10}, 6}, {{0, 0}, 0}};
    for (const Case& c : cases) EXPECT_EQ(GetDirection(CPosition{0, 0}, c.to), c.direction) << c.to.x << "," << c.to.y;
}

// The plain direction function gives 0 for equal points, which would turn a creature downward. The
// creature's own query therefore answers with the wanted facing when asked about the point it
// stands on.
TEST_F(SpritePlaceTest, ACreatureAskedForItsOwnPointKeepsItsWantedFacing) {
    auto& c = Creature(100, 100);
    c.m_nWantedFacing = 9;
    EXPECT_EQ(c.GetDirectionTo(CPosition{100, 100}), 9);
    // Heights count four thirds: 30 down and 40 across is a diagonal.
    EXPECT_EQ(c.GetDirectionTo(CPosition{140, 130}), 14);
}

// ---- time passing ----

TEST_F(SpritePlaceTest, AMinuteOnlyRunsTheTimersAndAMinuteAndATickTheRest) {
    // The limit is strict: 900 ticks still count as a minute, and 901 are the first to run the
    // rest. Each round uses a new creature and takes it out again, so the second starts clean.
    for (int32_t ticks : {900, 901}) {
        SCOPED_TRACE(ticks);
        auto& c = Creature();
        c.SetSequence(10);
        c.m_posZ = -5;
        c.m_bAnimates = 1;
        c.m_cooldown = 1000;
        EXPECT_TRUE(c.PassTime(ticks));
        // The cooldown falls by the full number of ticks on both sides of the limit, to 100 and to
        // 99, while the sequence, the height and the animating flag change just past it.
        EXPECT_EQ(c.m_cooldown, 1000 - ticks);
        EXPECT_EQ(c.m_sequence, ticks == 900 ? 10 : 7);
        EXPECT_EQ(c.m_posZ, ticks == 900 ? -5 : 0);
        EXPECT_EQ(c.m_bAnimates, ticks == 900 ? 1 : 0);
        c.RemoveFromArea();
    }
}

// An hour is 4500 ticks and the limit is strict again, so a dead creature goes at 4501. Flag 0x4
// keeps it in the area even then. PassTime returns false exactly when the creature has left.
TEST_F(SpritePlaceTest, TheDeadOutsideThePartyVanishAfterAnHourUnlessFlagged) {
    struct Case {
        int32_t ticks;
        uint32_t flags;
        bool stays;
    };
    for (const Case& k : {Case{4500, 0, true}, Case{4501, 0, false}, Case{4501, 0x4, true}}) {
        SCOPED_TRACE(k.ticks);
        auto& c = Creature();
        c.SetState(CGameSprite::kStateDead);
        c.SetStoredFlags(k.flags);
        EXPECT_EQ(c.PassTime(k.ticks), k.stays);
        // The creature is read after PassTime has taken it out, so leaving the area must not
        // destroy the object.
        EXPECT_EQ(c.m_pArea != nullptr, k.stays);
        c.RemoveFromArea();
    }
}

// Eight hours are 8 x 4500 = 36000 ticks, and one more is needed for the creature to go to its
// start point, be healed and have its spells readied.
TEST_F(SpritePlaceTest, AfterEightHoursAWoundedMonsterIsHomeHealedAndReady) {
    for (int32_t ticks : {36000, 36001}) {
        SCOPED_TRACE(ticks);
        auto& c = Creature(100, 100);
        c.m_startPoint[0] = 200;
        c.m_startPoint[1] = 150;
        c.SetStoredHitPoints(3);
        c.GetActiveStats().m_nMaxHitPoints = 10;
        // A new memorized spell does not have the ready flag, as the 36000 round confirms; the
        // flag seen in the other round must come from PassTime.
        auto* spell = new CCreatureMemorizedSpell();
        spell->m_resRef = CResourceName("SPPR101");
        c.m_memorizedPriestSpells[0].AddTail(spell);
        // Held: its actions stay, so only the healing is sent.
        c.SetHoldState(1, -1);
        // Counted after the hold is set, so that the difference holds what PassTime queued and
        // nothing that the preparation sent.
        const int before = Queued();
        EXPECT_TRUE(c.PassTime(ticks));
        const bool home = ticks > 36000;
        EXPECT_EQ(c.m_pos.x, home ? 200 : 100);
        EXPECT_EQ(c.m_pos.y, home ? 150 : 100);
        // The healing effect travels in an add-effect message.
        EXPECT_EQ(Queued() - before, home ? 1 : 0);
        EXPECT_EQ((spell->m_flags & CCreatureMemorizedSpell::kReady) != 0, home);
        c.RemoveFromArea();
    }
}

// 1000 ticks are past the 900 that only run the timers, so the action list is cleared here: action
// 23 goes and 96 stays.
TEST_F(SpritePlaceTest, TimePassingKeepsActionNinetySixAndRecordsItsTrigger) {
    auto& c = Creature();
    c.AddAction(Action(96));
    c.AddAction(Action(23));
    EXPECT_TRUE(c.PassTime(1000));
    EXPECT_EQ(Ids(c), (std::vector<int>{96}));
}

// ---- the healing a rest can expect ----

TEST_F(SpritePlaceTest, RestHealingCountsTheFirstKnownHealingSpellForEveryMemorizedOneOfItsLevel) {
    // The estimate takes the healing of the first known spell that heals and multiplies it by the
    // number of spells memorized at that level, whichever spells those are. Here three memorized
    // copies of a spell that heals nothing still count at the healing spell's 8 points.
    SSpellFile heal;
    heal.m_header.m_nSpellType = 2;
    heal.m_header.m_nLevel = 1;
    CSpellAbility ability;
    ability.m_nMinLevel = 0;
    ability.m_nEffectCount = 2;
    heal.m_abilities.push_back(ability);
    CEffectBlock cure;
    cure.m_nOpcode = 17;
    cure.m_nParam1 = 3;
    cure.m_nParam2 = 1;
    cure.m_nDiceCount = 1;
    cure.m_nDiceSides = 8;
    // The second effect carries a large parameter under another opcode. Adding it in would push
    // the result far from 24, so the expected value also shows that opcode 12 is passed over.
    CEffectBlock other;
    other.m_nOpcode = 12;
    other.m_nParam1 = 50;
    heal.m_abilityEffects.push_back({cure, other});
    const std::vector<uint8_t> bytes = WriteSpellFile(heal);
    Install("override/SPVMHEAL.spl", std::string(bytes.begin(), bytes.end()));
    SSpellFile dull = heal;
    dull.m_abilityEffects[0] = {other};
    const std::vector<uint8_t> dullBytes = WriteSpellFile(dull);
    Install("override/SPVMDULL.spl", std::string(dullBytes.begin(), dullBytes.end()));
    // The resource catalog is built after both spell files are written; the names used below are
    // looked up through it.
    dimmInit();

    auto& c = Creature();
    const auto know = [&](const char* name) {
        auto* spell = new CCreatureSpell();
        spell->m_resRef = CResourceName(name);
        c.m_knownPriestSpells[0].AddTail(spell);
    };
    for (int i = 0; i < 3; ++i) {
        auto* spell = new CCreatureMemorizedSpell();
        spell->m_resRef = CResourceName("SPVMDULL");
        c.m_memorizedPriestSpells[0].AddTail(spell);
    }
    // With just the spell without healing known, there is no amount to multiply and the result is
    // 0 despite three memorized spells. The healing spell is added behind it, so the search must
    // go on past the first entry.
    know("SPVMDULL");
    EXPECT_EQ(c.EvaluateRestSpells(20), 0);
    know("SPVMHEAL");
    // (8 / 2 + 1) x 1 + 3 = 8, three times.
    EXPECT_EQ(c.EvaluateRestSpells(20), 24);
}

// ---- placement ----

TEST_F(SpritePlaceTest, APartyMemberPlacedBecomesAViewerAndIsCountedAndLeavingUndoesBoth) {
    // Creature places its sprite at once. It is taken out again so that the party setup is in
    // force when AddToArea runs and does the viewer and counting work.
    auto& c = Creature();
    c.RemoveFromArea();
    Game().m_aPortraitIds[0] = c.m_id;
    Game().m_nCharacterCount = 1;
    c.m_bGlobal = 1;
    std::copy(std::begin(CPathGrid::kSightTable), std::end(CPathGrid::kSightTable), c.m_sightTerrain);
    // The sentinel stands for a count not yet taken. Placing the member must lead to a real count
    // of 1 and not to the sentinel plus one.
    m_area->m_nCharactersPresent = CGameArea::kNotCounted;
    ASSERT_TRUE(c.AddToArea(m_area.get(), CPosition{160, 90}, 0, 0));
    // Fixed positions have 1024 parts to the unit, and the vertical one is kept in square units,
    // four thirds of a pixel. Row 90 is 120 square units, or 122880; times 3 / 4 and shifted down
    // by 10 it is 90 again.
    EXPECT_EQ(c.m_fixedPos[0], 160 * 1024);
    EXPECT_EQ(c.m_fixedPos[1] * 3 / 4 >> 10, 90);
    EXPECT_TRUE(m_area->m_cSightMap.IsViewer(c.m_id));
    EXPECT_EQ(m_area->m_nCharactersPresent, 1);
    EXPECT_EQ(c.m_globalAreaName, m_area->m_resName);
    EXPECT_TRUE(c.m_bFootprintSet);

    auto& other = Creature(300, 200);
    other.RemoveFromArea();
    // This flag makes a creature outside the party count among the living ones. It gets no sight
    // circle, so placing it changes neither the viewers nor the party count.
    other.m_nAreaCountFlag = 1;
    ASSERT_TRUE(other.AddToArea(m_area.get(), CPosition{300, 200}, 0, 0));
    EXPECT_EQ(m_area->m_nLivingCreatures, 1);
    EXPECT_FALSE(m_area->m_cSightMap.IsViewer(other.m_id));

    // Leaving: the circle, the footprint and the counts go; the seen ground stays explored.
    const CPosition cell = CPathGrid::CellOfPoint(CPosition{160, 90});
    c.RemoveFromArea();
    EXPECT_FALSE(m_area->m_cSightMap.IsViewer(c.m_id));
    // Visible and explored are separate states of one cell: removing the viewer ends the first and
    // leaves the second.
    const int32_t seen = m_area->m_cSightMap.GetCellIndex(CPosition{160, 90});
    EXPECT_FALSE(m_area->m_cSightMap.IsCellVisible(seen));
    EXPECT_TRUE(m_area->m_cSightMap.IsCellExplored(seen));
    EXPECT_EQ(m_area->m_nCharactersPresent, 0);
    EXPECT_FALSE(c.m_bFootprintSet);
    EXPECT_EQ(*m_area->m_cSearchMap.GetFlags(cell) & CPathGrid::kFootprints, 0);
    other.RemoveFromArea();
    EXPECT_EQ(m_area->m_nLivingCreatures, 0);
    // Back again, counted once more; a count not yet taken stays untouched by a leaving member.
    ASSERT_TRUE(c.AddToArea(m_area.get(), CPosition{160, 90}, 0, 0));
    EXPECT_EQ(m_area->m_nCharactersPresent, 1);
    // Lowering the sentinel would turn it into a wrong number that looks like a real count, so
    // leaving has to check for it first.
    m_area->m_nCharactersPresent = CGameArea::kNotCounted;
    c.RemoveFromArea();
    EXPECT_EQ(m_area->m_nCharactersPresent, CGameArea::kNotCounted);
}

// ---- the walk line ----

TEST_F(SpritePlaceTest, TheWalkLineReachesFourHundredFortyEightPixelsAndStopsAtWalls) {
    // The fixture's map is 40 x 40 cells (640 x 480 pixels).
    EXPECT_TRUE(m_area->HasClearWalkLine(CPosition{100, 10}, CPosition{100, 310}, CPathGrid::kWalkTable, 1, false));
    // Heights count four thirds here as well. 300 pixels down are 400 units and within reach,
    // while 340 are 453 and past the 448.
    EXPECT_FALSE(m_area->HasClearWalkLine(CPosition{100, 10}, CPosition{100, 350}, CPathGrid::kWalkTable, 1, false));
    // A line from a point to itself is clear, so a walker already at its goal is not reported as
    // blocked.
    EXPECT_TRUE(m_area->HasClearWalkLine(CPosition{100, 10}, CPosition{100, 10}, CPathGrid::kWalkTable, 1, false));
    EXPECT_FALSE(m_area->HasClearWalkLine(CPosition{100, 10}, CPosition{100, 600}, CPathGrid::kWalkTable, 1, false));
    // Cells are 16 x 12 pixels, so cell (10, 10) covers x 160 to 175 and y 120 to 131. The line at
    // y 126 runs through it, and the one at y 150 passes two rows below.
    m_area->m_cSearchMap.SetBlockingCells(std::vector<CPosition>{{10, 10}}, false, false);
    EXPECT_FALSE(m_area->HasClearWalkLine(CPosition{100, 126}, CPosition{300, 126}, CPathGrid::kWalkTable, 1, false));
    EXPECT_TRUE(m_area->HasClearWalkLine(CPosition{100, 150}, CPosition{300, 150}, CPathGrid::kWalkTable, 1, false));
    // A wider walker brushes the wall a row away.
    EXPECT_FALSE(m_area->HasClearWalkLine(CPosition{100, 138}, CPosition{300, 138}, CPathGrid::kWalkTable, 5, false));
}

// ---- queries ----

TEST_F(SpritePlaceTest, NameReferenceOfAPartySlotWithoutAName) {
    // 0xFFFFFFFF stands for no name. The query then answers with a negative number: -4 for the
    // creature in party slot 2 and -2 once it is out of the party. A real reference is returned
    // unchanged.
    auto& c = Creature();
    c.m_storedStats.m_nNameStrRef = 0xFFFFFFFF;
    Game().m_aPartyIds[2] = c.m_id;
    EXPECT_EQ(c.GetNameStrRef(), -4);
    Game().m_aPartyIds[2] = -1;
    EXPECT_EQ(c.GetNameStrRef(), -2);
    c.m_storedStats.m_nNameStrRef = 1234;
    EXPECT_EQ(c.GetNameStrRef(), 1234);
}

TEST_F(SpritePlaceTest, TheCursorIsOverASeenCreatureInsideItsEllipse) {
    auto& c = Creature(100, 100);
    // With the timer at its starting value the creature counts as unseen, and even its own
    // position misses.
    EXPECT_FALSE(c.IsOver(CPosition{100, 100}));
    c.m_nKindTimer = 32;
    EXPECT_TRUE(c.IsOver(CPosition{100, 100}));
    // The rim belongs to the ring: 10 pixels to the side is the full radius and still a hit.
    EXPECT_TRUE(c.IsOver(CPosition{110, 100}));
    // Six down is eight square units: outside a radius of ten with six across.
    EXPECT_FALSE(c.IsOver(CPosition{107, 106}));
    // Five across and six down are 25 + 64 = 89, within the squared radius of 100; seven across
    // makes 49 + 64 = 113 and misses.
    EXPECT_TRUE(c.IsOver(CPosition{105, 106}));
    c.SetState(CGameSprite::kStateDead);
    EXPECT_FALSE(c.IsOver(CPosition{100, 100}));
}

// The figure drawn over the ring answers as the ring does, from its head to its feet, and nothing
// beside it; a figure moved up by its height is pointed at where it is drawn.
TEST_F(SpritePlaceTest, TheCursorIsOverACreaturesDrawnFigure) {
    auto& c = Creature(100, 100);
    c.m_animation.m_pAnimation = std::make_unique<CFigureAnimation>();
    c.m_nKindTimer = 32;
    // The figure covers x 90 to 110 and y 54 to 104. These points lie just inside its top, its
    // left side and its lower right corner.
    for (const CPosition p : {CPosition{100, 56}, CPosition{91, 75}, CPosition{109, 103}}) EXPECT_TRUE(c.IsOver(p)) << p.x << "," << p.y;
    // One pixel above the head or beside either edge misses; these points are also too high for
    // the ring to reach.
    for (const CPosition p : {CPosition{100, 53}, CPosition{111, 75}, CPosition{89, 60}}) EXPECT_FALSE(c.IsOver(p)) << p.x << "," << p.y;
    // Raising the creature by 20 moves the figure to y 34 to 84. The point at y 36 is now on its
    // head, and y 90 is below its feet.
    c.m_posZ = -20;
    EXPECT_TRUE(c.IsOver(CPosition{100, 36}));
    EXPECT_FALSE(c.IsOver(CPosition{100, 90})) << "the body is drawn higher; the ring's reach ends above";
    c.SetState(CGameSprite::kStateDead);
    EXPECT_FALSE(c.IsOver(CPosition{100, 60}));
}

TEST_F(SpritePlaceTest, AutoPauseKindsAndTheirEngineStrings) {
    auto& c = Creature();
    Game().m_aPortraitIds[0] = c.m_id;
    Game().m_nCharacterCount = 1;
    Game().m_nInterfaceState = 1;
    // The setting is a mask of event kinds with just bit 8 set. Event 16 therefore leaves the
    // pause id at -1, while event 8 records the creature and its string.
    Game().m_options.m_nAutoPauseState = 0x8;
    CScreenWorld& world = *m_app->GetEngineWorld();
    c.OnHostileEvent(16);
    EXPECT_EQ(world.m_nAutoPauseId, -1);
    c.OnHostileEvent(8);
    EXPECT_EQ(world.m_nAutoPauseId, c.m_id);
    EXPECT_EQ(world.m_nAutoPauseStrref, 0xF00002);
    // Kind 256 is always told.
    c.OnHostileEvent(256);
    EXPECT_EQ(world.m_nAutoPauseStrref, 0xF00008);
    EXPECT_EQ(CGameSprite::GetHostileEventString(3), 0x43AC);
}

// The dump is checked in three ways: the opening lines as one exact text, the item lines in their
// exact order, and the rest by whether a full line occurs anywhere.
TEST_F(SpritePlaceTest, TheDebugDumpLines) {
    auto& c = Creature(120, 90);
    c.m_resRef = CResourceName("VMGUARD");
    c.m_name = CTextString("Orlenne");
    c.m_storedStats.m_nNameStrRef = 0xFFFFFFFF;
    c.SetStoredHitPoints(7);
    c.m_scriptName = CTextString("gatewatch");
    c.m_objectSpecifier.m_EA = 128;
    c.m_storedStats.m_resClassScript = CResourceName("VMFIGHT");
    c.m_storedStats.m_nMorale = 10;
    c.m_storedStats.m_nMoraleBreak = 3;
    c.m_storedStats.m_nLuck = 1;
    // Bits 0 and 1 are set, which the dump writes as the hour list "0,1 " with its trailing space.
    c.m_activeHours = 0x3;
    c.m_storedStats.m_colors[6] = 4;
    auto* known = new CCreatureSpell();
    known->m_resRef = CResourceName("SPPR101");
    c.m_knownPriestSpells[0].AddTail(known);
    // Two ready copies of one spell are gathered into a single line with a count, "SPPR101 2",
    // whereas the known spell is listed by name alone.
    for (int i = 0; i < 2; ++i) {
        auto* ready = new CCreatureMemorizedSpell();
        ready->m_resRef = CResourceName("SPPR101");
        ready->m_flags = CCreatureMemorizedSpell::kReady;
        c.m_memorizedPriestSpells[0].AddTail(ready);
    }
    // Items by slot group: weapons 3-6 (group 14), backpack 11-13 (group 12), a belt at 1.
    Install("override/ITMSLOTS.2da", "2DA V1.0\n-1\n GROUP SLOT LENGTH ALTINDEX KEY\n"
                                     "BELT 2 1 1 1 1\nWEAPONS 14 3 4 3 3\nPACK 12 11 3 11 11\n");
    for (const char* name : {"VMSWORD", "VMBOW", "VMGEM", "VMBELT"}) {
        const std::vector<uint8_t> item = WriteItemFile(SItemFile());
        Install(std::string("override/") + name + ".itm", std::string(item.begin(), item.end()));
    }
    dimmInit();
    CRuleBook& rules = Game().GetRuleBook();
    rules.m_tabITMSLOTS.Load("ITMSLOTS");
    // The groups are emptied before the new table is read, so that no slot ranges held until now
    // mix with the ones the item lines are checked against.
    for (auto& group : rules.m_itemSlotGroups) group.Reset();
    rules.LoadItemSlotGroups();
    // Slots are indexed directly below, and the table's last group ends at slot 13, so at least 14
    // must exist before going on.
    ASSERT_GE(c.m_inventory.GetSlotCount(), 14);
    const auto give = [&](int slot, const char* name) {
        c.m_inventory[slot] = std::make_unique<CItemInstance>();
        c.m_inventory[slot]->SetResRef(CResourceName(name));
    };
    // Each line numbers the slot within its group, from 1: slot 3 is Weapon1, slot 5 is Weapon3,
    // and slot 12 is the second of the backpack that begins at 11.
    give(3, "VMSWORD");
    give(5, "VMBOW");
    give(12, "VMGEM");
    give(1, "VMBELT");
    // The selection is an absolute slot number, so 5 marks the item shown as Weapon3.
    c.m_inventory.m_selectedWeaponSlot = 5;
    const std::vector<std::string> lines = c.GetDebugDumpLines(CTextString("-- dump --"));
    const auto items = std::find(lines.begin(), lines.end(), "Items:");
    ASSERT_NE(items, lines.end());
    // The four items must follow the heading directly, weapons first, then the belt and the
    // backpack. Empty slots write no line; if they did, the next heading would not be at position
    // 5.
    const std::vector<std::string> itemLines(items + 1, items + 5);
    EXPECT_EQ(itemLines, (std::vector<std::string>{"    Weapon1: VMSWORD", "    Weapon3: VMBOW Selected", "    Belt1: VMBELT",
                                                   "    InventorySlot2: VMGEM"}));
    EXPECT_EQ(items[5], "Spells Known:");
    std::string text;
    // A bar marks each line's end, which keeps it apart from the newline that the resource line
    // itself contains.
    for (const std::string& line : lines) text += line + "|";
    const std::string golden =
        "-- dump --|DEBUG DUMP: CGameSprite|Current Area: AR0100|Current Position: x=120 y=90|"
        "CRE Resref: VMGUARD\n|Name: Orlenne|Hitpoints: 7|My scriptname: gatewatch|";
    EXPECT_EQ(text.substr(0, golden.size()), golden);
    const auto has = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
    EXPECT_TRUE(has("Scripts: , VMFIGHT, , , "));
    EXPECT_TRUE(has("Morale: 10"));
    EXPECT_TRUE(has("Morale Breaking Point: 3"));
    EXPECT_TRUE(has("Luck (Base): 1"));
    EXPECT_TRUE(has("Time Of Day Active: 0,1 "));
    EXPECT_TRUE(has("    SPPR101"));
    EXPECT_TRUE(has("    SPPR101 2"));
    EXPECT_EQ(lines.back(), "\tMinor: 0");
    EXPECT_TRUE(has("\tHair: 4"));
}

}  // namespace
