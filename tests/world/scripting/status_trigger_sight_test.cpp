// Status triggers of sight and place asked in a real area: seeing and what it remembers, regions,
// an object between two others, nearness by size, counts in sight and the view.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "world/scripting/status_trigger_fixture.h"
#include "animation/animation_holder.h"
#include "rules/creature_stats.h"
#include "world/area_file/region_record.h"
#include "world/objects/game_trigger.h"

namespace {

using test::IdOf;
using test::Trigger;

CObjectSpecifier SightPattern(uint8_t ea) { return CObjectSpecifier(ea, 0, 0, 0, 0, 0, 0, -1); }
const CObjectSpecifier kSightNobody = SightPattern(77);

// The fixture's creatures, and a creature far out of sight range to the right of S.
class SightTriggerTest : public test::StatusTriggerTest {
protected:
    void SetUp() override {
        StatusTriggerTest::SetUp();
        far = &Creature(600, 100, 3);  // 500 pixels: past the 448 of a visual range factor of 14
    }
    bool Ask(CGameScriptedObject& asking, int16_t id, int32_t p1, const CObjectSpecifier& specifier,
             const char* text1 = "") {
        return asking.EvaluateStatusTrigger(Trigger(id, p1, specifier, 0, 0, text1));
    }
    const CObjectSpecifier& Seen(const CGameScriptedObject& object) const { return object.m_rememberedObjects[8]; }
    static CObjectSpecifier Full(const CGameEntity& object) {
        CObjectSpecifier own = const_cast<CGameEntity&>(object).GetObjectSpecifier();
        own.m_instanceID = object.m_id;
        return own;
    }
    // A creature's search flag: whether it is unselectable (or the interface hidden).
    static void SetSearchFlag(CGameSprite& creature, bool flag) {
        creature.m_derivedStats->m_bUnselectable = flag ? 1 : 0;
        ASSERT_EQ(creature.GetSearchFlag(), flag ? 1 : 0);
    }
    // A proximity region of the inclusive box, with the outline when given, on the main layer.
    CGameTrigger& Region(uint16_t left, uint16_t top, uint16_t right, uint16_t bottom,
                         const std::vector<CAreaVertex>& outline = {}) {
        CRegionRecord r;
        r.SetField(CRegionRecord::kKindOffset, 2, CRegionRecord::kKindProximity);
        r.SetField(CRegionRecord::kBoxOffset, 2, left);
        r.SetField(CRegionRecord::kBoxOffset + 2, 2, top);
        r.SetField(CRegionRecord::kBoxOffset + 4, 2, right);
        r.SetField(CRegionRecord::kBoxOffset + 6, 2, bottom);
        r.SetRunCount(CRegionRecord::kOutline, uint32_t(outline.size()));
        return Place(std::make_unique<CGameTrigger>(m_area.get(), r, outline), (left + right) / 2, (top + bottom) / 2, 0);
    }

    // Another area, kept until the objects placed in it are gone.
    CGameSprite& Away(int x, int y) {
        CGameSprite& away = Place(std::make_unique<CGameSprite>(), x, y, 0, &m_elsewhere);
        away.m_objectSpecifier.m_EA = 3;
        return away;
    }

    CGameArea m_elsewhere;
    CGameSprite* far = nullptr;
};

TEST_F(SightTriggerTest, SeeingByIdNeedsTheAreaTheRangeAndALineOfSight) {
    CGameScriptedObject outside(ObjectKind::kScripted);
    CGameSprite& away = Away(116, 100);
    CGameDoor& door = Door(132, 112, 0);
    struct Case {
        const char* what;
        CGameScriptedObject* asking;
        int16_t id;
        CObjectSpecifier specifier;
        bool holds;
    };
    const Case cases[] = {
        {"one cell away", s, 0x401C, IdOf(*oneCell), true},
        {"beside the wall", s, 0x401C, IdOf(*behindWall), true},
        {"the wall between", s, 0x401C, IdOf(*walled), false},
        {"the wall between, 0x4074", s, 0x4074, IdOf(*walled), false},
        {"out of range", s, 0x401C, IdOf(*far), false},
        {"out of range, 0x4074", s, 0x4074, IdOf(*far), false},
        {"in another area", s, 0x401C, IdOf(away), false},
        {"a door in sight", s, 0x401C, IdOf(door), true},
        {"nobody", s, 0x401C, kSightNobody, false},
        {"asked of an object in no area", &outside, 0x401C, IdOf(*oneCell), false},
        {"open pattern from no area", &outside, 0x4074, SightPattern(3), false},
        {"open pattern, nobody in sight", s, 0x401C, SightPattern(77), false},
    };
    for (const Case& c : cases) EXPECT_EQ(Ask(*c.asking, c.id, 0, c.specifier), c.holds) << c.what;
}

TEST_F(SightTriggerTest, TheRangeCountsCellsOfTheDefaultVisualRange) {
    // A range factor of 0 leaves 0 cells for the cell test, while the line test falls back to the
    // area's own range: only the object's own cell is seen.
    s->m_visualRangeFactor = 0;
    CGameSprite& sameCell = Creature(104, 104, 3);
    EXPECT_TRUE(Ask(*s, 0x401C, 0, IdOf(sameCell)));
    EXPECT_FALSE(Ask(*s, 0x401C, 0, IdOf(*oneCell)));
    s->m_visualRangeFactor = 1;  // 32 pixels
    EXPECT_TRUE(Ask(*s, 0x401C, 0, IdOf(*oneCell)));
    EXPECT_FALSE(Ask(*s, 0x401C, 0, IdOf(*behindWall))) << "60 pixels";
}

TEST_F(SightTriggerTest, AnInactiveCreatureIsNotSeen) {
    int32_t CGameSprite::*const flags[] = {&CGameSprite::m_bActiveBySchedule, &CGameSprite::m_bActive,
                                           &CGameSprite::m_bActiveInArea, &CGameSprite::m_bActive3};
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) oneCell->*flags[j] = j == i ? 0 : 1;
        EXPECT_EQ(oneCell->HasActiveFlags(), i != 1 && i != 3) << "flag " << i;
        for (int16_t id : {int16_t(0x401C), int16_t(0x4074)}) {
            EXPECT_FALSE(Ask(*s, id, 0, IdOf(*oneCell))) << std::hex << id << " by id, flag " << i;
            // The open pattern passes over it to the next creature.
            EXPECT_TRUE(Ask(*s, id, 0, SightPattern(3))) << std::hex << id << " open, flag " << i;
            EXPECT_EQ(Seen(*s).m_instanceID, twoCells->m_id) << std::hex << id << " open, flag " << i;
        }
    }
    for (int32_t CGameSprite::*flag : flags) oneCell->*flag = 1;
    EXPECT_TRUE(Ask(*s, 0x401C, 0, IdOf(*oneCell)));
}

TEST_F(SightTriggerTest, AnInvisibleCreatureIsSeenByTheSearchFlag) {
    CGameScriptedObject& post = Scripted(ObjectKind::kScripted, 100, 112, 0);  // search flag 1
    oneCell->GetActiveStats().m_dwStateFlags = 0x10;
    struct Case {
        const char* what;
        CGameScriptedObject* asking;
        bool searchFlag;
        int16_t id;
        CObjectSpecifier specifier;
        int32_t seen;  // slot 8's id afterwards for a true answer
        bool holds;
    };
    // A creature answers 0x401C by its own rule, whether it sees the invisible (the creature's
    // tests); its search flag still steers 0x4074 and the searches of the other rows.
    const Case cases[] = {
        {"0x4074 by id, flag 0: no such rule", s, false, 0x4074, IdOf(*oneCell), oneCell->m_id, true},
        {"0x4074 open, flag 0: searched with 1", s, false, 0x4074, SightPattern(3), oneCell->m_id, true},
        {"0x401C by id from an object (flag 1)", &post, false, 0x401C, IdOf(*oneCell), oneCell->m_id, true},
    };
    for (const Case& c : cases) {
        if (c.asking == s) SetSearchFlag(*s, c.searchFlag);
        c.asking->m_rememberedObjects[8] = g_nothingSpecifier;
        EXPECT_EQ(Ask(*c.asking, c.id, 0, c.specifier), c.holds) << c.what;
        if (c.holds) EXPECT_EQ(Seen(*c.asking).m_instanceID, c.seen) << c.what;
    }
    // Within one cell of S only while the search may find the invisible one.
    SetSearchFlag(*s, false);
    EXPECT_FALSE(Ask(*s, 0x4018, 0, SightPattern(3))) << "flag 0";
    SetSearchFlag(*s, true);
    EXPECT_TRUE(Ask(*s, 0x4018, 0, SightPattern(3))) << "flag 1";
    SetSearchFlag(*s, false);
    Game().m_nInterfaceState = CVelGame::kStateInterfaceHidden;
    EXPECT_TRUE(Ask(*s, 0x4018, 0, SightPattern(3))) << "any creature's search flag while the interface is hidden";
    Game().m_nInterfaceState = -1;
}

TEST_F(SightTriggerTest, SeeingRemembersTheIdOrTheWholeSpecifier) {
    oneCell->m_objectSpecifier.m_class = 5;
    // An open pattern stores the any specifier with only the id.
    ASSERT_TRUE(Ask(*s, 0x401C, 0, SightPattern(3)));
    CObjectSpecifier anyWithId = g_anySpecifier;
    anyWithId.m_instanceID = oneCell->m_id;
    EXPECT_TRUE(Seen(*s).EqualsTypeAndId(anyWithId));
    // A named object stores its own specifier whole.
    ASSERT_TRUE(Ask(*s, 0x401C, 0, IdOf(*oneCell)));
    EXPECT_TRUE(Seen(*s).EqualsTypeAndId(Full(*oneCell)));
    EXPECT_EQ(Seen(*s).m_class, 5);
    // The open pattern finds the id it already holds: the whole specifier stays.
    ASSERT_TRUE(Ask(*s, 0x4074, 0, SightPattern(3)));
    EXPECT_TRUE(Seen(*s).EqualsTypeAndId(Full(*oneCell)));
    // Another object replaces it; a false answer leaves the slot.
    ASSERT_TRUE(Ask(*s, 0x401C, 0, IdOf(*behindWall)));
    EXPECT_TRUE(Seen(*s).EqualsTypeAndId(Full(*behindWall)));
    ASSERT_FALSE(Ask(*s, 0x401C, 0, IdOf(*walled)));
    EXPECT_TRUE(Seen(*s).EqualsTypeAndId(Full(*behindWall)));
    // The names the scripts use for slot 8 read what seeing stored.
    CObjectSpecifier lastSeen = g_anySpecifier;
    const uint8_t functions[CObjectSpecifier::kFunctionCount] = {18, 0, 0, 0, 0};
    lastSeen.SetObjectFunctions(functions);
    lastSeen.Resolve(*s);
    EXPECT_EQ(lastSeen.m_instanceID, behindWall->m_id);
}

TEST_F(SightTriggerTest, SeeingAPartyMemberRenewsTheCountdown) {
    Game().m_aPortraitIds[0] = oneCell->m_id;
    Game().m_nCharacterCount = 1;
    // An open pattern renews it on every sighting, even when slot 8 already holds the id.
    for (int pass = 0; pass < 2; ++pass) {
        s->m_nKindTimer = 0;
        ASSERT_TRUE(Ask(*s, 0x401C, 0, SightPattern(3)));
        EXPECT_EQ(s->m_nKindTimer, 32) << "open pattern, pass " << pass;
    }
    // A named party member renews it when slot 8 takes the specifier, not when it already holds it.
    s->m_nKindTimer = 0;
    ASSERT_TRUE(Ask(*s, 0x4074, 0, IdOf(*oneCell)));
    EXPECT_EQ(s->m_nKindTimer, 32);
    s->m_nKindTimer = 0;
    ASSERT_TRUE(Ask(*s, 0x401C, 0, IdOf(*oneCell)));
    EXPECT_EQ(s->m_nKindTimer, 0) << "slot 8 unchanged";
    // Someone outside the party, and a party member not seen, leave it.
    ASSERT_TRUE(Ask(*s, 0x401C, 0, IdOf(*twoCells)));
    EXPECT_EQ(s->m_nKindTimer, 0);
    Game().m_aPortraitIds[0] = walled->m_id;
    ASSERT_FALSE(Ask(*s, 0x401C, 0, IdOf(*walled)));
    EXPECT_EQ(s->m_nKindTimer, 0);
    Game().m_aPortraitIds[0] = -1;
    Game().m_nCharacterCount = 0;
}

TEST_F(SightTriggerTest, TheMainLayerIsWalkedFromTheNodeOtherLayersAroundThePoint) {
    // Two creatures 16 pixels from S on either side. Walking out from S's node keeps the first one
    // met; the search around a point keeps the last one of the list at the same distance.
    CGameSprite& left = Creature(84, 100, 3);
    CGameScriptedObject& above = Scripted(ObjectKind::kScripted, 100, 100, 1);
    ASSERT_TRUE(Ask(*s, 0x401C, 0, SightPattern(3)));
    EXPECT_EQ(Seen(*s).m_instanceID, oneCell->m_id);
    ASSERT_TRUE(Ask(above, 0x401C, 0, SightPattern(3)));
    EXPECT_EQ(Seen(above).m_instanceID, left.m_id);
    // Off the main layer the walk does not skip the asker's own kind either: S stands on the point.
    ASSERT_TRUE(Ask(above, 0x4074, 0, SightPattern(2)));
    EXPECT_EQ(Seen(above).m_instanceID, s->m_id);
    EXPECT_FALSE(Ask(*s, 0x4074, 0, SightPattern(2))) << "from the node S itself is not visited";
}

TEST_F(SightTriggerTest, RegionsHoldWhatStandsInsideAndRememberIt) {
    CGameSprite& away = Away(100, 100);
    CGameTrigger& box = Region(90, 90, 129, 119);  // the box's right and bottom are 130 and 120
    // A triangle over the box's left half: (110, 100) lies in the box but not in the triangle.
    CGameTrigger& triangle = Region(90, 90, 129, 119, {{90, 90}, {110, 90}, {90, 120}});
    CGameSprite& mover = Creature(90, 90, 4);
    struct Case {
        const char* what;
        CGameScriptedObject* asking;
        CPosition at;
        CObjectSpecifier specifier;
        bool holds;
    };
    const Case cases[] = {
        {"the left and top edge are inside", &box, {90, 90}, IdOf(mover), true},
        {"the last column and row", &box, {129, 119}, IdOf(mover), true},
        {"the right edge is outside", &box, {130, 100}, IdOf(mover), false},
        {"the bottom edge is outside", &box, {100, 120}, IdOf(mover), false},
        {"inside the outline", &triangle, {92, 92}, IdOf(mover), true},
        {"in the box, outside the outline", &triangle, {115, 100}, IdOf(mover), false},
        {"an open pattern, searched from the region", &box, {100, 100}, SightPattern(4), true},
        {"an open pattern, nobody of it", &box, {100, 100}, kSightNobody, false},
        {"the same point in another area", &box, {100, 100}, IdOf(away), false},
        {"asked of a creature", s, {100, 100}, IdOf(mover), false},
    };
    for (const Case& c : cases) {
        mover.m_pos = c.at;
        c.asking->m_rememberedObjects[7] = g_nothingSpecifier;
        EXPECT_EQ(Ask(*c.asking, 0x407D, 0, c.specifier), c.holds) << c.what;
        if (c.holds) EXPECT_TRUE(c.asking->m_rememberedObjects[7].EqualsTypeAndId(Full(mover))) << c.what;
        else EXPECT_TRUE(c.asking->m_rememberedObjects[7].EqualsTypeAndId(g_nothingSpecifier)) << c.what;
    }
    CGameTrigger loose;
    loose.m_rBox = CRectangle{0, 0, 640, 480};
    EXPECT_FALSE(Ask(loose, 0x407D, 0, IdOf(mover))) << "a region in no area";
}

TEST_F(SightTriggerTest, BetweenMeansNearlyOnTheLineToTheNamedObject) {
    // S stands at (100, 100); B is named "POST" and A is the object the specifier names.
    struct Case {
        const char* what;
        CPosition a, b;
        bool holds;
    };
    const Case cases[] = {
        {"on the line", {200, 100}, {400, 100}, true},
        {"1.7 degrees off", {200, 103}, {400, 100}, true},
        {"5.1 degrees off: the limit is about 3, not 30", {200, 109}, {400, 100}, false},
        {"A beyond B", {420, 100}, {400, 100}, false},
        {"equally far, far apart", {132, 100}, {100, 132}, false},
        {"A on B", {400, 100}, {400, 100}, true},
        {"collinear, the quotient rounded past 1", {108, 108}, {164, 164}, true},
        {"A on the object", {100, 100}, {400, 100}, false},
        {"both on the object", {100, 100}, {100, 100}, false},
    };
    CGameSprite& a = Creature(0, 0, 3);
    CGameSprite& b = Creature(0, 0, 3);
    m_area->m_cObjectNames.SetInt("POST", b.m_id);
    for (const Case& c : cases) {
        a.m_pos = c.a;
        b.m_pos = c.b;
        EXPECT_EQ(Ask(*s, 0x4092, 0, IdOf(a), "post"), c.holds) << c.what;
    }
    a.m_pos = CPosition{200, 100};
    b.m_pos = CPosition{400, 100};
    EXPECT_FALSE(Ask(*s, 0x4092, 0, IdOf(a), "NOSUCH")) << "no B";
    EXPECT_FALSE(Ask(*s, 0x4092, 0, kSightNobody, "POST")) << "no A";
}

TEST_F(SightTriggerTest, NearnessBySizeCountsCellsAlongTheLongerAxis) {
    CGameDoor& door = Door(116, 112, 0);  // cell (7, 9): one cell diagonally from S
    const auto setSize = [](CGameEntity& object, uint8_t size) {
        if (CGameSprite* creature = CGameScriptedObject::AsCreature(&object)) {
            creature->m_animation.m_nFlags = size != 0 ? CAnimationHolder::kPersonalSpaceOverridden : 0;
            creature->m_animation.m_nPersonalSpace = size;
        }
    };
    struct Case {
        const char* what;
        uint8_t askingSize, otherSize;  // personal spaces; 0 leaves the creature without one
        CGameEntity* other;
        int32_t p1;
        bool holds;
    };
    const Case cases[] = {
        {"3 and 3: s 1, one cell", 3, 3, oneCell, 0, true},
        {"3 and 3: two cells", 3, 3, twoCells, 0, false},
        {"3 and 3: two cells, P1 1", 3, 3, twoCells, 1, true},
        {"5 and 5: s 3", 5, 5, twoCells, 0, true},
        {"1 and 1: s 0 stays 0", 1, 1, oneCell, 0, false},
        {"2 and 2: halves of 1 are 0", 2, 2, oneCell, 0, false},
        {"1 and 1, P1 1", 1, 1, oneCell, 1, true},
        {"3 across and 4 down", 3, 3, walled, 2, false},
        {"3 across and 4 down, P1 3", 3, 3, walled, 3, true},
        {"a door has no size: 5 alone", 5, 0, &door, 0, true},
        {"a door has no size: 3 alone", 3, 0, &door, 0, false},
        {"no size at all wraps the 8-bit s", 0, 0, far, 0, true},
    };
    for (const Case& c : cases) {
        setSize(*s, c.askingSize);
        setSize(*c.other, c.otherSize);
        EXPECT_EQ(Ask(*s, 0x40B3, c.p1, IdOf(*c.other)), c.holds) << c.what;
    }
    // Asked of an object without a size: only the creature's half counts.
    setSize(*twoCells, 7);  // 3, less 1: 2
    CGameScriptedObject& post = Scripted(ObjectKind::kScripted, 100, 100, 1);
    EXPECT_TRUE(Ask(post, 0x40B3, 0, IdOf(*twoCells)));
    EXPECT_FALSE(Ask(post, 0x40B3, -1, IdOf(*twoCells)));
    EXPECT_FALSE(Ask(*s, 0x40B3, 100, kSightNobody)) << "nobody";
}

TEST_F(SightTriggerTest, ADialogueNearAPartyMemberNearAndTheAreas) {
    CGameSprite& away = Away(100, 100);
    CGameScriptedObject outside(ObjectKind::kScripted);
    oneCell->m_dialog = CResourceName("KEEPTALK");
    CGameSprite& distant = Creature(630, 470, 3);  // about 724 pixels with y counted 4/3
    distant.m_dialog = CResourceName("FARTALK");
    Game().m_aPortraitIds[0] = oneCell->m_id;
    Game().m_aPortraitIds[1] = away.m_id;
    struct Case {
        const char* what;
        CGameScriptedObject* asking;
        int16_t id;
        CObjectSpecifier specifier;
        const char* text1;
        bool holds;
    };
    const Case cases[] = {
        {"0x4107 a creature of the dialogue", s, 0x4107, kSightNobody, "KEEPTALK", true},
        {"0x4107 past 700 pixels", s, 0x4107, kSightNobody, "FARTALK", false},
        {"0x4107 no such dialogue", s, 0x4107, kSightNobody, "NOTALK", false},
        {"0x4107 from no area", &outside, 0x4107, kSightNobody, "KEEPTALK", false},
        {"0x40A8 a party member near", s, 0x40A8, IdOf(*oneCell), "", true},
        {"0x40A8 not a party member", s, 0x40A8, IdOf(*twoCells), "", false},
        {"0x40A8 a party member in another area", s, 0x40A8, IdOf(away), "", false},
        {"0x40A8 nobody", s, 0x40A8, kSightNobody, "", false},
        {"0x40A0 in the visible area", s, 0x40A0, IdOf(*oneCell), "", true},
        {"0x40A0 in another area", s, 0x40A0, IdOf(away), "", false},
        {"0x40A0 nobody", s, 0x40A0, kSightNobody, "", false},
        {"0x40CB in the object's area", s, 0x40CB, IdOf(*twoCells), "", true},
        {"0x40CB in another area", s, 0x40CB, IdOf(away), "", false},
        {"0x40CB asked of an object in no area", &outside, 0x40CB, IdOf(*twoCells), "", false},
    };
    for (const Case& c : cases) EXPECT_EQ(Ask(*c.asking, c.id, 0, c.specifier, c.text1), c.holds) << c.what;
    Game().SetVisibleArea(1);
    EXPECT_FALSE(Ask(*s, 0x40A0, 0, IdOf(*oneCell))) << "no visible area";
    Game().SetVisibleArea(0);
    Game().m_aPortraitIds[0] = Game().m_aPortraitIds[1] = -1;
}

TEST_F(SightTriggerTest, APartyMemberNearCountsTheFirstBlocksStatesAndTheRangeInCells) {
    Game().m_aPortraitIds[0] = oneCell->m_id;
    CCreatureStats& first = *oneCell->m_derivedStats;
    CCreatureStats& second = *oneCell->m_tempStats;
    struct Case {
        const char* what;
        uint32_t firstState, secondState;
        bool firstActive;
        bool holds;
    };
    const Case cases[] = {
        {"no state", 0, 0, true, true},
        {"dead", 0x800, 0, true, false},
        {"bit 0x80000000", 0x80000000u, 0, true, false},
        {"bit 0x100000", 0x100000, 0, true, false},
        {"bit 0x10 is not among them", 0x10, 0, true, true},
        {"bit 0x20000 is not among them", 0x20000, 0, true, true},
        {"the first block while the second is active", 0x800, 0, false, false},
        {"the second block's state does not count", 0, 0x800, false, true},
    };
    for (const Case& c : cases) {
        first.m_dwStateFlags = c.firstState;
        second.m_dwStateFlags = c.secondState;
        oneCell->m_bUseDerivedStats = c.firstActive ? 1 : 0;
        EXPECT_EQ(Ask(*s, 0x40A8, 0, IdOf(*oneCell)), c.holds) << c.what;
    }
    oneCell->m_bUseDerivedStats = 1;
    first.m_dwStateFlags = second.m_dwStateFlags = 0;
    s->m_visualRangeFactor = 0;  // 0 cells
    EXPECT_FALSE(Ask(*s, 0x40A8, 0, IdOf(*oneCell)));
    s->m_visualRangeFactor = 1;  // 32 cells: far off, no line needed
    Game().m_aPortraitIds[0] = walled->m_id;
    EXPECT_TRUE(Ask(*s, 0x40A8, 0, IdOf(*walled)));
    Game().m_aPortraitIds[0] = -1;
}

TEST_F(SightTriggerTest, CountsInSightWithAndWithoutTheCharacters) {
    // From S, of allegiance 3: one and two cells away and beside the wall in sight; behind the wall
    // and out of range not.
    CGameScriptedObject outside(ObjectKind::kScripted);
    Game().m_nCharacterCount = 1;
    struct Case {
        int16_t id;
        int32_t p1;
        bool holds;
    };
    const Case cases[] = {
        {0x4028, 3, true},  {0x4028, 4, false}, {0x4028, 2, false}, {0x402A, 2, true},  {0x402A, 3, false},
        {0x4029, 4, true},  {0x4029, 3, false}, {0x4080, 2, true},  {0x4080, 3, false}, {0x4081, 3, true},
        {0x4081, 2, false}, {0x4082, 1, true},  {0x4082, 2, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Ask(*s, c.id, c.p1, SightPattern(3)), c.holds) << std::hex << c.id << std::dec << " P1 " << c.p1;
    twoCells->m_bActive3 = 0;
    EXPECT_TRUE(Ask(*s, 0x4028, 2, SightPattern(3))) << "an inactive creature does not count";
    EXPECT_TRUE(Ask(*s, 0x4080, -1, SightPattern(77))) << "none, less one character";
    for (int16_t id : {int16_t(0x4028), int16_t(0x4080)})
        EXPECT_FALSE(Ask(outside, id, 0, SightPattern(77))) << std::hex << id << " from no area";
    Game().m_nCharacterCount = 0;
}

TEST_F(SightTriggerTest, OnScreenIsTheViewportMovedByTheViewPosition) {
    CVelmora& view = m_area->m_cViewport;
    CGameSprite& away = Away(116, 100);
    struct Case {
        const char* what;
        CRectangle viewport;
        CPosition origin;
        CObjectSpecifier specifier;
        bool holds;
    };
    const Case cases[] = {
        {"inside", {0, 0, 200, 150}, {0, 0}, IdOf(*oneCell), true},
        {"the view's left edge is inside", {0, 0, 200, 150}, {116, 0}, IdOf(*oneCell), true},
        {"left of the view", {0, 0, 200, 150}, {117, 0}, IdOf(*oneCell), false},
        {"the right edge is outside", {0, 0, 116, 150}, {0, 0}, IdOf(*oneCell), false},
        {"the bottom edge is outside", {0, 0, 200, 100}, {0, 0}, IdOf(*oneCell), false},
        {"the viewport's corner moves it", {20, 0, 220, 150}, {100, 0}, IdOf(*oneCell), false},
        {"in another area", {0, 0, 200, 150}, {0, 0}, IdOf(away), false},
        {"nobody", {0, 0, 200, 150}, {0, 0}, kSightNobody, false},
    };
    for (const Case& c : cases) {
        view.m_rView = c.viewport;
        view.m_ptViewPosition = c.origin;
        EXPECT_EQ(Ask(*s, 0x409F, 0, c.specifier), c.holds) << c.what;
    }
}

}  // namespace
