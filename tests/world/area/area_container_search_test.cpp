// The area's searches for containers, regions, speaking objects and polygons, over real ids and a
// real game object (party members by portrait slot).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "animation/animation_holder.h"
#include "animation/creature_animation.h"
#include "core/settings/options_store.h"
#include "rules/creature_stats.h"
#include "rules/item_instance.h"
#include "rules/rule_book.h"
#include "support/log_capture.h"
#include "world/objects/game_container.h"
#include "world/objects/game_trigger.h"
#include "world/scripted_fixture.h"
#include "writers/area_writer.h"
#include "writers/item_writer.h"

namespace {

// Reports its creature as not emerged, which must keep that creature out of the polygon search
// even though it is active and inside the outline.
class CAwayAnimation : public CCreatureAnimation {
public:
    int32_t IsEmerged() override { return 0; }
};

class ContainerSearchTest : public test::ScriptedTest {
protected:
    void SetUp() override {
        ScriptedTest::SetUp();
        // The id table is reached through a global accessor, so it is emptied to give each test
        // ids of its own objects alone.
        GetObjectIdTable().Empty();
    }
    // The last argument of Place puts the container on the back layer, which the container
    // searches walk; Region does the same for triggers.
    CGameContainer& Container(int x, int y, const char* script = "") {
        CGameContainer& c = Place(std::make_unique<CGameContainer>(), x, y, 1);
        c.m_scriptName = CResourceName(script);
        return c;
    }
    CGameTrigger& Region(int x, int y, uint16_t kind, uint32_t flags, const char* destination = "") {
        CGameTrigger& r = Place(std::make_unique<CGameTrigger>(), x, y, 1);
        r.m_nKind = kind;
        r.m_dwFlags = flags;
        r.m_destinationArea = CResourceName(destination);
        return r;
    }
    CGameSprite& Member(int slot, int x, int y) {
        CGameSprite& c = Creature(x, y, 2);
        Game().m_aPortraitIds[slot] = c.m_id;
        return c;
    }
    const uint8_t* Walk() const { return m_area->m_terrainWalk; }
};

TEST_F(ContainerSearchTest, PolygonsTakeTheirOutlineAndLeaveOutWhatIsNotThere) {
    // A right triangle (100, 100), (200, 100), (100, 200) and its box.
    const std::vector<CPosition> triangle{{100, 100}, {200, 100}, {100, 200}};
    const CRectangle box{100, 100, 201, 201};
    CGameSprite& corner = Creature(100, 100, 255);
    // The slanted side is the line x + y = 300. This point adds up to exactly 300 and counts as
    // inside, while (160, 160) adds up to 320 and does not.
    CGameSprite& onHypotenuse = Creature(150, 150, 255);
    Creature(160, 160, 255);  // just outside the hypotenuse
    CGameSprite& friendly = Creature(110, 120, 2);
    Creature(120, 110, 255).m_bActive = 0;
    Creature(130, 110, 255).m_animation.m_pAnimation = std::make_unique<CAwayAnimation>();
    Scripted(0x00, 105, 105, 0);  // a plain object
    Scripted(0x40, 106, 106, 0);  // a marker layer
    CGameScriptedObject& sound = Scripted(0x10, 107, 107, 0);
    std::vector<int32_t> ids;
    // Asks for allegiance 255, the value given to corner and onHypotenuse. The friendly creature
    // has 2 and the sound is no creature, so both drop out when the specifier is applied.
    const CObjectSpecifier enemy(255, 0, 0, 0, 0, 0, 0, -1);
    m_area->GetObjectsInPolygon(box, triangle, enemy, ids);
    EXPECT_EQ(ids, (std::vector<int32_t>{corner.m_id, onHypotenuse.m_id})) << "engine mode 3: by the specifier";
    g_nEngineMode = 1;
    ids.clear();
    m_area->GetObjectsInPolygon(box, triangle, enemy, ids);
    // The ids come in order of y (100, 107, 120, 150), not of creation, since the sound was placed
    // after the friendly creature. The plain object, the marker, the inactive creature and the one
    // that has not emerged stay out in this mode too.
    EXPECT_EQ(ids, (std::vector<int32_t>{corner.m_id, sound.m_id, friendly.m_id, onHypotenuse.m_id}))
        << "the specifier counts only in engine mode 3";
    ids.clear();
    m_area->GetObjectsInPolygon(CRectangle{101, 101, 201, 201}, triangle, enemy, ids);
    EXPECT_EQ(ids.front(), sound.m_id) << "the box's left and top hold the corner out";

    CGameSprite& body = Creature(120, 120, 255, 2, 1);
    body.GetActiveStats().m_dwStateFlags = CGameSprite::kStateDead;
    CGameContainer& chest = Container(120, 130);
    Container(300, 300);
    ids.clear();
    m_area->GetBackObjectsInPolygon(box, triangle, ids);
    EXPECT_EQ(ids, std::vector<int32_t>{chest.m_id}) << "no dead creatures on the back layer";
}

// Flag 0x200 closes a region to creatures outside the party. The member therefore gets the region
// 10 pixels away, and the stranger has to pass over it for the one 50 away.
TEST_F(ContainerSearchTest, NearestTravelRegionKeepsPartyOnlyRegionsToTheParty) {
    CGameSprite& member = Member(0, 100, 100);
    CGameSprite& stranger = Creature(100, 102, 255);
    CGameTrigger& partyOnly = Region(110, 100, CGameTrigger::kKindTravel, 0x200);
    CGameTrigger& open = Region(150, 100, CGameTrigger::kKindTravel, 0);
    Region(105, 100, CGameTrigger::kKindInfo, 0);       // not a travel region
    Region(400, 100, CGameTrigger::kKindTravel, 0);     // beyond the radius
    CGameArea& area = *m_area;
    // The first flag asks for sight of the region; the second leaves out party-only regions
    // whoever asks.
    EXPECT_EQ(area.GetNearestRegion(member.m_id, 100, Walk(), false, false), partyOnly.m_id);
    EXPECT_EQ(area.GetNearestRegion(stranger.m_id, 100, Walk(), false, false), open.m_id);
    EXPECT_EQ(area.GetNearestRegion(member.m_id, 100, Walk(), false, true), open.m_id) << "excluded for all";
    // Within 20 there is just the party-only region, which the last flag rules out, and the open
    // one at 50 is too far, so nothing is found.
    EXPECT_EQ(area.GetNearestRegion(member.m_id, 20, Walk(), false, true), -1);
    EXPECT_EQ(area.GetNearestRegion(partyOnly.m_id, 100, Walk(), false, false), -1) << "only from the main layer";
    // No viewer has seen anything of this area yet.
    EXPECT_EQ(area.GetNearestRegion(member.m_id, 100, Walk(), true, false), -1);
}

TEST_F(ContainerSearchTest, SightedRegionSearchAsksTheSourcesGroundAndTheLine) {
    // A door's cell between (100, 100) and (150, 100).
    const CPosition door[] = {{8, 8}};
    // A search cell is 16 by 12 pixels, so cell (8, 8) covers x 128 to 143 and y 96 to 107. That
    // lies across the straight line at y 100 from the creatures to the region at x 150.
    m_area->m_cSearchMap.SetBlockingCells(door, true, true);
    CSightMap& sight = m_area->m_cSightMap;
    sight.Initialize(m_area.get());
    sight.m_nDefaultSightRadius = 14;
    // One bit per cell, rounded up to whole bytes. All bits set marks the whole area as explored
    // without any cell being in view at present.
    std::vector<uint8_t> mask((sight.GetCellCount() + 7) / 8, 0xFF);
    sight.ImportExplored(mask);
    CGameSprite& member = Member(0, 100, 100);
    CGameSprite& stranger = Creature(100, 101, 255);
    Region(150, 100, CGameTrigger::kKindTravel, 0);  // behind the wall
    CGameTrigger& open = Region(100, 150, CGameTrigger::kKindTravel, 0);
    CGameArea& area = *m_area;
    EXPECT_EQ(area.GetNearestRegion(stranger.m_id, 100, Walk(), true, false), open.m_id) << "explored is enough";
    EXPECT_EQ(area.GetNearestRegion(member.m_id, 100, Walk(), true, false), -1) << "a party member must see it now";
    // A viewer at the member's own position turns explored ground into ground seen now, which is
    // what the search wants from a party member.
    sight.AddViewer(member.m_pos, 7, CPathGrid::kSightTable, 14);
    EXPECT_EQ(area.GetNearestRegion(member.m_id, 100, Walk(), true, false), open.m_id);
    // Heights count 4/3, so the region 50 pixels below is about 67 away and the one 50 to the
    // right is nearer once the wall no longer matters.
    EXPECT_NE(area.GetNearestRegion(member.m_id, 100, Walk(), false, false), open.m_id) << "without sight the nearer";
}

TEST_F(ContainerSearchTest, BackObjectByResourceNameIsUnboundedAfterTheFirstMatch) {
    CGameSprite& source = Creature(100, 100, 2);
    // Listed in this order, 50 and 500 pixels away: after the first match any later one wins.
    Container(150, 100, "TALKBOX");
    CGameContainer& far = Container(600, 100, "TALKBOX");
    CGameArea& area = *m_area;
    // Written in lower case on purpose: resource names match whatever their letter case.
    const CResourceName talk("talkbox");
    EXPECT_EQ(area.FindBackObjectByResourceName(source.m_id, talk, 100), far.m_id);
    EXPECT_EQ(area.FindBackObjectByResourceName(source.m_id, CResourceName("OTHER"), 100), -1);

    // Beyond the limit before any match: nothing, unless the limit is none.
    RemoveObjects();
    CGameSprite& alone = Creature(100, 100, 2);
    CGameSprite& speaker = Creature(600, 100, 2);
    speaker.m_dialog = CResourceName("DOORTALK");  // creatures are not searched here
    CGameContainer& distant = Container(600, 100, "DOORTALK");
    EXPECT_EQ(area.FindBackObjectByResourceName(alone.m_id, CResourceName("DOORTALK"), 100), -1);
    EXPECT_EQ(area.FindBackObjectByResourceName(alone.m_id, CResourceName("DOORTALK"), -1), distant.m_id);
    CGameTrigger& region = Region(120, 100, CGameTrigger::kKindInfo, 0);
    region.m_dialogue = CResourceName("SIGNTALK");
    // Containers are matched by m_scriptName and regions by m_dialogue, so the same search covers
    // both kinds on the back layer.
    EXPECT_EQ(area.FindBackObjectByResourceName(alone.m_id, CResourceName("SIGNTALK"), 100), region.m_id);

    // The nearest creature by dialogue first; with none, the back layer.
    EXPECT_EQ(area.GetNearestObjectByResourceName(alone, CResourceName("DOORTALK"), -1), speaker.m_id);
    speaker.m_dialog = CResourceName();
    EXPECT_EQ(area.GetNearestObjectByResourceName(alone, CResourceName("DOORTALK"), -1), distant.m_id);
}

TEST_F(ContainerSearchTest, NearestContainerRanksAndFallsBackToTheLastFilledRank) {
    CGameContainer& near = Container(110, 100);
    CGameContainer& tieLater = Container(130, 100);
    CGameContainer& upLeft = Container(90, 80);  // 10 left and 20 up, which count as 27 up
    CGameContainer& equal = Container(70, 100);  // as far as tieLater, and later in the list
    Container(100, 300);                         // beyond the radius
    CGameArea& area = *m_area;
    struct Case {
        int n;
        int32_t id;
    };
    // Seen from (100, 100), near is 10 away, upLeft about 28.5 (the root of 10 squared plus 26.7
    // squared), and equal and tieLater 30 each. On a tie the later list entry takes the lower
    // rank. Ranks past the last filled one, such as 4 or 40, give that last one.
    const Case cases[] = {{0, near.m_id}, {1, upLeft.m_id}, {2, equal.m_id}, {3, tieLater.m_id},
                          {4, tieLater.m_id}, {40, tieLater.m_id}};
    for (const Case& c : cases) EXPECT_EQ(area.GetNearestContainer({100, 100}, 100, Walk(), false, 7, c.n), c.id) << c.n;
    // The fallback needs at least one filled rank. The nearest container is 10 away, outside the
    // radius of 5, so the answer is -1.
    EXPECT_EQ(area.GetNearestContainer({100, 100}, 5, Walk(), false, 0, 3), -1);
}

TEST_F(ContainerSearchTest, RegionToAreaMatchesTheDestinationWithoutCase) {
    CGameSprite& member = Member(0, 100, 100);
    CGameSprite& stranger = Creature(100, 101, 255);
    Region(100, 400, CGameTrigger::kKindTravel, 0, "AR0200");  // far below, listed first
    CGameTrigger& open = Region(160, 100, CGameTrigger::kKindTravel, 0, "AR0200");
    CGameTrigger& partyOnly = Region(130, 100, CGameTrigger::kKindTravel, 0x200, "AR0200");
    // The nearest region of all, but it leads elsewhere and must not stop the search.
    Region(101, 100, CGameTrigger::kKindTravel, 0, "AR0300");
    CGameArea& area = *m_area;
    EXPECT_EQ(area.GetNearestRegionToArea(member.m_id, "ar0200", 100), partyOnly.m_id);
    EXPECT_EQ(area.GetNearestRegionToArea(stranger.m_id, "Ar0200", 100), open.m_id)
        << "a region far off earlier in the list ends nothing";
    // This search does not ask for the travel kind, so an info region is found by its destination.
    // The wanted name is cut to the 8 characters of a resource name, which turns "area0500extra"
    // into "area0500".
    CGameTrigger& longName = Region(100, 120, CGameTrigger::kKindInfo, 0, "AREA0500");
    EXPECT_EQ(area.GetNearestRegionToArea(member.m_id, "area0500extra", 100), longName.m_id) << "8 characters";
    EXPECT_EQ(area.GetNearestRegionToArea(member.m_id, "AR0200", 10), -1);
}

// Script names must match in full but not in letter case. Both containers match here, so the
// result also shows which end of the list wins.
TEST_F(ContainerSearchTest, ContainersByScriptNameAndTheNamedAreaFallBack) {
    CGameContainer& first = Container(100, 100);
    first.m_sName = "Chest of Ledgers";
    CGameContainer& last = Container(300, 100);
    last.m_sName = "chest of ledgers";
    EXPECT_EQ(m_area->FindContainerByScriptName("CHEST OF LEDGERS"), &last) << "the last entry first";
    EXPECT_EQ(m_area->FindContainerByScriptName("Chest"), nullptr);

    // No box holds the point: only the named area takes the nearest container within 150.
    m_area->m_cSightMap.m_nDefaultSightRadius = 14;
    EXPECT_EQ(m_area->GetContainerAt({200, 100}), -1);
    // The option names the one area that gets the fallback. From (200, 100) both containers are
    // 100 away and the later wins; from (200, 400) both lie far beyond 150.
    SetOption("Game Options", CGameArea::kContainerFallbackKey, "ar0100");
    EXPECT_EQ(m_area->GetContainerAt({200, 100}), last.m_id) << "of two as far, the later one";
    EXPECT_EQ(m_area->GetContainerAt({290, 100}), last.m_id);
    EXPECT_EQ(m_area->GetContainerAt({200, 400}), -1);
    SetOption("Game Options", CGameArea::kContainerFallbackKey, "AR0999");
    EXPECT_EQ(m_area->GetContainerAt({290, 100}), -1);
    // Taken out again so that the setting does not carry over into another test.
    RemoveOption("Game Options", CGameArea::kContainerFallbackKey);
}

// Covers the ends of the 32-bit range, where squaring in 32 bits would overflow. With both legs at
// -2147483648 the true length is about 3.04 billion, which does not fit, so the result is held at
// 2147483647.
TEST_F(ContainerSearchTest, DistanceRoundsToTheNearest) {
    struct Case {
        int32_t dx, dy, distance;
    };
    // 1.41, 2.24, 2.83, 3.61 and 65534.66 round to the nearest.
    const Case cases[] = {{0, 0, 0}, {3, 4, 5}, {-3, -4, 5}, {1, 1, 1}, {1, 2, 2}, {2, 2, 3}, {3, 2, 4},
                          {46340, 46340, 65535}, {-2147483647, 0, 2147483647}, {-2147483647 - 1, -2147483647 - 1, 2147483647}};
    for (const Case& c : cases) EXPECT_EQ(CGameArea::Distance(c.dx, c.dy), c.distance) << c.dx << ", " << c.dy;
}

// Items that speak: the rules' "itemDial" names each one's dialogue in column "FILE".
class SpeakingItemTest : public ContainerSearchTest {
protected:
    void SetUp() override {
        ContainerSearchTest::SetUp();
        SItemFile item;
        item.m_header.m_nMaxStack = 1;
        item.m_header.m_dwFlags = CGameSprite::kItemFlagConversable;
        Install("override/TALKSWRD.itm", Text(WriteItemFile(item)));
        Install("override/TALKRING.itm", Text(WriteItemFile(item)));
        // The same record is written once more without the conversable flag, giving an item that
        // has a dialogue row but may not speak.
        item.m_header.m_dwFlags = 0;
        Install("override/MUTESWRD.itm", Text(WriteItemFile(item)));
        Install("override/ITEMDIAL.2da",
                "2DA V1.0\n*\n         FILE     LABEL\nTALKSWRD SWRDDLG  1\nMUTESWRD SWRDDLG  1\nTALKRING RINGDLG  2\n");
        // The item files and the table are installed before this call, and the rule book that
        // offers the table is made after it. Keep that order when adding files.
        dimmInit();
        Game().m_ruleTables = std::make_unique<CRuleBook>(&Game());
        SetActiveRuleBook(Game().m_ruleTables.get());
    }
    void TearDown() override {
        // The game owns the rule book, so the active pointer is cleared before the base class
        // tears the game down; otherwise it could outlive the book.
        SetActiveRuleBook(nullptr);
        ContainerSearchTest::TearDown();
    }
    // Copies by iterator range, so zero bytes in the binary image are kept.
    static std::string Text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }
    static void Hold(CGameSprite& c, int slot, const char* name) {
        auto item = std::make_unique<CItemInstance>();
        item->ConstructFromRecord(CResourceName(name), 1, 0, 0, 0, 0);
        c.m_inventory[slot] = std::move(item);
    }
};

TEST_F(SpeakingItemTest, TheSlotOfTheFirstItemThatSpeaksTheDialogue) {
    CGameSprite& c = Creature(100, 100, 2);
    // The test writes slots 0, 2 and 3 directly, so it stops here if the inventory is smaller.
    ASSERT_GE(c.m_inventory.GetSlotCount(), 4);
    Hold(c, 0, "MUTESWRD");  // its row names the dialogue, but it may not be talked to
    Hold(c, 2, "TALKRING");
    Hold(c, 3, "TALKSWRD");
    // Slot 0 fails on the flag, slot 1 is empty and slot 2 speaks another dialogue, so the search
    // has to pass three slots to reach 3.
    EXPECT_EQ(c.FindConversableItemSlot(CResourceName("swrddlg")), 3);
    EXPECT_EQ(c.FindConversableItemSlot(CResourceName("RINGDLG")), 2);
    EXPECT_EQ(c.FindConversableItemSlot(CResourceName("NODLG")), -1);
    EXPECT_EQ(c.FindConversableItemSlot(CResourceName("*")), -1) << "the table's default names nothing";
}

TEST_F(SpeakingItemTest, NearestHolderOfTheSpeakingItem) {
    CGameSprite& source = Creature(100, 100, 2);
    CGameSprite& near = Creature(100, 160, 2);
    CGameSprite& far = Creature(100, 40, 2);
    CGameSprite& inactive = Creature(100, 110, 2);
    Hold(near, 1, "TALKSWRD");
    Hold(far, 1, "TALKSWRD");
    Hold(inactive, 1, "TALKSWRD");
    // At 10 pixels this would be the nearest holder, so the results below depend on the cleared
    // flag keeping it out.
    inactive.m_bActive3 = 0;
    CGameArea& area = *m_area;
    // Starts at a value the search would not give, to show that it is overwritten. The call
    // reports -1 here although the holder carries the sword in slot 1.
    int32_t slot = 7;
    EXPECT_EQ(area.FindNearestConversationItemHolder(source.m_id, CResourceName("SWRDDLG"), 100, slot), far.m_id)
        << "as far as the one below: the backward step comes first";
    EXPECT_EQ(slot, -1);
    near.m_pos.y = 150;  // the list order stays; only the distance changes
    EXPECT_EQ(area.FindNearestConversationItemHolder(source.m_id, CResourceName("SWRDDLG"), 100, slot), near.m_id);
    // The holder is 50 pixels below, but heights count 4/3, which makes about 67 and puts it
    // outside a limit of 50.
    EXPECT_EQ(area.FindNearestConversationItemHolder(source.m_id, CResourceName("SWRDDLG"), 50, slot), -1);
    EXPECT_EQ(area.FindNearestConversationItemHolder(source.m_id, CResourceName("RINGDLG"), -1, slot), -1);
    Hold(far, 2, "TALKRING");
    EXPECT_EQ(area.FindNearestConversationItemHolder(source.m_id, CResourceName("RINGDLG"), -1, slot), far.m_id);
    // From the back layer: around the source's position.
    CGameScriptedObject& sign = Scripted(0x41, 100, 155, 1);
    EXPECT_EQ(area.FindNearestConversationItemHolder(sign.m_id, CResourceName("SWRDDLG"), 100, slot), near.m_id);
}

// Entrances of an area file that is not loaded, read from the catalog.
class EntryPointTest : public test::CatalogTest {};

// The lookup is a static call that takes a resource name, so no area object is made. It must find
// an entrance by name in a sound file and refuse one whose table does not fit, leaving a log
// entry.
TEST_F(EntryPointTest, EntrancesOfAnUnloadedAreaAndACraftedTableRefused) {
    CAreaBuilder builder("AR0400");
    builder.AddEntrance("North Gate", 320, 48, 8);
    builder.AddEntrance("Cellar", 40, 600, 2);
    std::vector<uint8_t> image = builder.Write();
    ASSERT_FALSE(image.empty());
    Install("override/AR0400.are", std::string(image.begin(), image.end()));
    // The same file with its entrance table pointing past the end.
    std::vector<uint8_t> crafted = image;
    const size_t offsetField = kAreaSections[size_t(EAreaSection::kEntrances)].m_nOffsetField;
    // The offset itself still lies inside the file, 50 bytes before its end, but the two entrances
    // would run on past it. A check of the start alone would let this through.
    const uint32_t past = uint32_t(crafted.size() - 50);
    // Stores the offset in four bytes, lowest first, as the area file keeps it.
    for (int i = 0; i < 4; ++i) crafted[offsetField + size_t(i)] = uint8_t(past >> (8 * i));
    Install("override/AR0401.are", std::string(crafted.begin(), crafted.end()));
    dimmInit();

    CPosition point;
    int16_t facing = -1;
    ASSERT_TRUE(CGameArea::GetEntryPointFromResource(CResourceName("AR0400"), CTextString("CELLAR"), point, facing));
    EXPECT_EQ(point.x, 40);
    EXPECT_EQ(point.y, 600);
    EXPECT_EQ(facing, 2);
    // A part of the name is not enough, though letter case is ignored above. An area that is not
    // installed gives the same plain false.
    EXPECT_FALSE(CGameArea::GetEntryPointFromResource(CResourceName("AR0400"), CTextString("Cella"), point, facing));
    EXPECT_FALSE(CGameArea::GetEntryPointFromResource(CResourceName("AR0499"), CTextString("Cellar"), point, facing));

    test::LogCapture log;
    EXPECT_FALSE(CGameArea::GetEntryPointFromResource(CResourceName("AR0401"), CTextString("Cellar"), point, facing));
    // The log names the file, the table and the offset, so a broken area can be found from the
    // message.
    EXPECT_TRUE(log.Contains("AR0401.are: entrances"));
    EXPECT_TRUE(log.Contains("at byte offset " + std::to_string(past)));
}

}  // namespace
