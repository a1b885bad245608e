// The leader's appearance over a real game object: a creature from the writer with animation
// 0xF032 stands in one of the leader's appearance areas, with an axe, a fist and a "VEILCOAT"; its
// armour and weapon codes choose its animation id, and the two alternative appearances are taken
// and left again through the game variable "Appearance".
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/game_fixture.h"
#include "animation/animation_monster_duskmantle.h"
#include "core/app/engine_mode.h"
#include "creature/game_sprite.h"
#include "game/game_options.h"
#include "game/object_id_table.h"
#include "messages/message_router.h"
#include "resources/names/variable_hash.h"
#include "rules/duskmantle.h"
#include "rules/item_instance.h"
#include "screens/panels/screen_inventory.h"
#include "screens/world/screen_world.h"
#include "world/area/game_area.h"
#include "world/objects/game_container.h"
#include "writers/creature_writer.h"
#include "writers/image_writers.h"
#include "writers/ini_writer.h"
#include "writers/item_writer.h"

namespace {

using Duskmantle = CAnimationMonsterDuskmantle;

// Slots: weapons 0-1, the fist 2, the robe slot 3 (group 21), the backpack 4-5.
constexpr int kAxeSlot = 0;
// Slot numbers used throughout the tests. They must agree with the ITMSLOTS table that SetUp
// writes: its FISTS row starts at slot 2, its ROBE row at 3, and its PACK row covers slots 4 and
// 5.
constexpr int kFistSlot = 2;
constexpr int kRobeSlot = 3;
constexpr int kFirstBackpack = 4;

// A minimal animation file of five cycles with one 2 x 2 frame each. A cycle's frame number is
// taken before its frame is added, so cycle c lists frame c. The content is the same for each
// file; the tests tell images apart by name alone.
std::vector<uint8_t> Cells() {
    CCellAnimationSource s;
    s.m_palette.assign(1024, 0);
    for (int c = 0; c < 5; ++c) {
        CCellFrameSource f;
        f.m_nWidth = f.m_nHeight = 2;
        f.m_pixels.assign(4, 7);
        s.m_cycles.push_back({uint16_t(s.m_frames.size())});
        s.m_frames.push_back(f);
    }
    return WriteCellAnimation(s);
}

// Builds an item record whose two-character animation code reaches the creature when the item is
// equipped. An empty code yields two zero bytes, and the second character is then not read, since
// it would lie past the end of the string.
SItemFile Item(uint16_t type, const char* animation, bool ability) {
    SItemFile item;
    item.m_header.m_nItemType = type;
    item.m_header.m_animation[0] = animation[0];
    item.m_header.m_animation[1] = animation[0] ? animation[1] : 0;
    if (ability) {
        CItemAbility melee;
        melee.m_nType = 1;
        item.m_abilities.push_back(melee);
    }
    return item;
}

// Each test starts from the same state: the leader stands in an appearance area with the axe
// selected and the axe's id showing, the robe worn, both backpack slots empty and "Appearance" at
// 0. Tests that expect a different weapon or a full backpack arrange it themselves.
class AppearanceTest : public test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        m_nOldMirror = g_nSpriteMirror;
        g_nEngineMode = 3;
        Install("override/ITMSLOTS.2da", "2DA V1.0\n-1\n GROUP SLOT LENGTH ALTINDEX KEY\nWEAPONS 14 0 2 0 0\n"
                                         "FISTS 9 2 1 2 -1\nROBE 21 3 1 3 3\nPACK 12 4 2 4 4\n");
        Bytes("override/AXE01.itm", WriteItemFile(Item(25, "AX", true)));
        Bytes("override/SWORD01.itm", WriteItemFile(Item(20, "SW", true)));
        Bytes("override/FIST01.itm", WriteItemFile(Item(28, "", true)));
        Bytes("override/VEILCOAT.itm", WriteItemFile(Item(2, "2A", false)));
        Bytes("override/STONE01.itm", WriteItemFile(Item(0, "", false)));
        // Each appearance its own stand, so that the image shown names the id.
        for (const char* id : {"f02f", "f032", "f052", "f05d"}) {
            // The id becomes part of the file name: f052 gives the stand "STf052" and the file
            // "STf052B.bam", which Shown() reports as "STF052B". A test can therefore see that the
            // images were really changed and not just the id number.
            const std::string stand = std::string("ST") + id;
            Bytes("override/" + stand + "B.bam", Cells());
            Install(std::string("override/") + id + ".ini",
                    WriteIniText({{"general", {}}, {"monster_duskmantle", {{"stand", stand}}}, {"sounds", {}}}));
        }
        Start();
        // One area from the leader's appearance group and one outside it. The two differ in this
        // respect only through their names, which is what the test with m_elsewhere relies on.
        m_area = NewArea(0, CDuskmantle::kLeaderAppearanceAreas[1]);
        m_elsewhere = NewArea(1, "SAMPLE");

        SCreatureFile file;
        file.HitPoints(10, 10).Animation(Duskmantle::kAppearanceOrdinary);
        const std::vector<uint8_t> bytes = WriteCreatureFileImage(file);
        m_leader = CGameSprite::Create(bytes, 0, CGameSprite::kNeverRemoved, 0, 0, 0xFFFFFF, -1, -1, 0, 1);
        ASSERT_NE(m_leader, nullptr);
        ASSERT_TRUE(m_leader->AddToArea(m_area, CPosition{100, 100}, 0, 0));
        ASSERT_EQ(Game().AddCharacterToParty(m_leader->m_id, -1), 1);
        // Checked before any weapon is given, so that the axe's id below is known to come from
        // equipping the axe and not from the creature file.
        ASSERT_EQ(Animation().m_nAnimationId, Duskmantle::kAppearanceOrdinary);
        // The axe in the selected weapon slot chooses its id.
        Give(kAxeSlot, "AXE01", true);
        m_leader->m_inventory.m_selectedWeaponSlot = kAxeSlot;
        // The fist is only laid in its slot, not equipped, so its empty code does not replace the
        // axe's id.
        Give(kFistSlot, "FIST01", false);
        Give(kRobeSlot, "VEILCOAT", true);
        // The robe was equipped last, with the code "2A". These checks show that putting it on
        // neither replaces the axe's id nor starts an alternative appearance.
        ASSERT_EQ(Animation().m_nAnimationId, Duskmantle::kAppearanceAxe);
        ASSERT_EQ(Appearance(), 0);
    }
    void TearDown() override {
        g_nSpriteMirror = m_nOldMirror;
        GameTest::TearDown();
    }
    void Bytes(const std::string& relative, const std::vector<uint8_t>& bytes) {
        Install(relative, std::string(bytes.begin(), bytes.end()));
    }
    // Puts a new item into a slot, which takes ownership and drops whatever was there before. The
    // item is in its slot before Equip runs; without equip the leader's animation hears nothing of
    // it.
    void Give(int slot, const char* name, bool equip) {
        auto* item = new CItemInstance();
        item->ConstructFromRecord(CResourceName(name), 1, 0, 0, 0, 0);
        m_leader->m_inventory[slot].reset(item);
        if (equip) item->Equip(*m_leader, slot, false);
    }
    // Valid only while the leader's animation is of this type, since the result of the cast is
    // dereferenced unchecked. It is looked up again on each call, so no test holds a reference
    // across a change of appearance.
    Duskmantle& Animation() { return *dynamic_cast<Duskmantle*>(m_leader->m_animation.m_pAnimation.get()); }
    // The fallback -99 is a value no test expects, so a missing variable cannot pass for the
    // ordinary appearance's 0.
    int32_t Appearance() { return Game().m_globalVariables->GetInt("Appearance", -99); }
    std::string Shown() { return Animation().m_pCurrentImage ? Animation().m_pCurrentImage->m_animation.GetName().GetText().c_str() : ""; }
    // Gives "" for an empty slot, which the tests use to see that the robe has left it.
    std::string InSlot(int slot) {
        const CItemInstance* item = m_leader->GetItemInSlot(slot);
        return item ? item->GetResRef().GetText().c_str() : "";
    }
    // Queues an action as a marker. If Idle() is true afterwards, something has emptied the queue,
    // and the tests take that as the sign that the clear-actions message was sent. A test must
    // call Busy() again after each clearing.
    void Busy() { m_leader->AddAction(CScriptAction(3)); }
    bool Idle() { return m_leader->GetActionQueue().empty(); }

    CGameSprite* m_leader = nullptr;
    CGameArea* m_area = nullptr;
    CGameArea* m_elsewhere = nullptr;
    int m_nOldMirror = 0;
};

TEST_F(AppearanceTest, TheFirstAlternativeTakesTheFistAndPacksTheRobe) {
    Busy();
    const int feedback = m_leader->m_nFeedbackCount;
    // The arguments are the variant, whether to send the clear-actions message, and whether to
    // pack the robe. Both requests are made here, so the robe must move and the queue must empty.
    Animation().SetAppearanceVariant(1, 1, 1);
    EXPECT_EQ(Appearance(), 1);
    EXPECT_EQ(m_leader->m_inventory.m_selectedWeaponSlot, kFistSlot);
    EXPECT_EQ(m_leader->m_inventory.m_selectedAbility, 0);
    EXPECT_EQ(Animation().m_nAnimationId, Duskmantle::kAppearanceFirst);
    EXPECT_EQ(Shown(), "STF052B");
    // The robe went into the first empty backpack slot; nothing was reported.
    EXPECT_EQ(InSlot(kRobeSlot), "");
    EXPECT_EQ(InSlot(kFirstBackpack), "VEILCOAT");
    EXPECT_EQ(m_leader->m_nFeedbackCount, feedback);
    EXPECT_TRUE(Idle());
}

TEST_F(AppearanceTest, ArmourLettersChooseTheVariantWithoutPackingTheRobe) {
    struct Case {
        char letter;
        int appearance;
        uint16_t id;
    };
    // The cases run in order on one leader, each starting from the state the last one left. The
    // first 'z' selects the fist, so both returns to 0 give the ordinary id and not the axe's.
    // Letter case matters: 'z' takes the first alternative, while 'Z' leads back to the ordinary
    // appearance.
    const Case cases[] = {{'z', 1, Duskmantle::kAppearanceFirst},
                          {'d', 2, Duskmantle::kAppearanceSecond},
                          {'1', 0, Duskmantle::kAppearanceOrdinary},  // the fist is the selected weapon now
                          {'d', 2, Duskmantle::kAppearanceSecond},
                          {'Z', 0, Duskmantle::kAppearanceOrdinary}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.letter));
        Busy();
        Animation().SetArmorCode(c.letter, m_leader->m_colors);
        EXPECT_EQ(Appearance(), c.appearance);
        EXPECT_EQ(Animation().m_nAnimationId, c.id);
        EXPECT_EQ(InSlot(kRobeSlot), "VEILCOAT");
        // Every change sends the clear-actions message.
        EXPECT_TRUE(Idle());
    }
}

TEST_F(AppearanceTest, TheSecondAlternativeKeepsTheWeaponAndTurnsSequence36IntoReady) {
    // Set directly so that the change of variant meets it. The new sequence 7 must reach both the
    // creature and the sequence requested of its animation.
    m_leader->m_sequence = 36;
    Busy();
    Animation().SetAppearanceVariant(2, 0, 1);
    EXPECT_EQ(Appearance(), 2);
    EXPECT_EQ(m_leader->m_sequence, 7);
    EXPECT_EQ(m_leader->m_animation.m_nRequestedSequence, 7);
    EXPECT_EQ(Animation().m_nAnimationId, Duskmantle::kAppearanceSecond);
    EXPECT_EQ(Shown(), "STF05DB");
    EXPECT_EQ(m_leader->m_inventory.m_selectedWeaponSlot, kAxeSlot);
    // Not a change that packs the robe; no message asked for.
    EXPECT_EQ(InSlot(kRobeSlot), "VEILCOAT");
    EXPECT_FALSE(Idle());

    // Back to the ordinary appearance through the game: the axe put on again chooses the id, the
    // change is reported once, and now the robe is packed and the message sent.
    const int feedback = m_leader->m_nFeedbackCount;
    // The action queued before the second alternative is still waiting, because that change sent
    // no message. This call is what empties the queue.
    EXPECT_EQ(Game().ResetLeaderAnimation(0, 1), 1);
    EXPECT_EQ(Appearance(), 0);
    EXPECT_EQ(Animation().m_nAnimationId, Duskmantle::kAppearanceAxe);
    EXPECT_EQ(Shown(), "STF02FB");
    EXPECT_EQ(m_leader->m_nFeedbackCount, feedback + 1);
    EXPECT_EQ(m_leader->m_nLastFeedback, 84);
    EXPECT_EQ(InSlot(kFirstBackpack), "VEILCOAT");
    EXPECT_TRUE(Idle());
    // Already ordinary: nothing more, not even the message.
    Busy();
    // The result is 1 even when there is nothing to undo, so the return value does not tell
    // whether the appearance changed. The unchanged count and the waiting action do.
    EXPECT_EQ(Game().ResetLeaderAnimation(0, 1), 1);
    EXPECT_EQ(m_leader->m_nFeedbackCount, feedback + 1);
    EXPECT_FALSE(Idle());
}

TEST_F(AppearanceTest, WithAFullBackpackTheRobeLiesAtTheLeadersFeet) {
    // The backpack has just two slots, so two stones fill it and leave the robe no place there.
    Give(kFirstBackpack, "STONE01", false);
    Give(kFirstBackpack + 1, "STONE01", false);
    const int feedback = m_leader->m_nFeedbackCount;
    Animation().SetAppearanceVariant(1, 0, 1);
    EXPECT_EQ(InSlot(kRobeSlot), "");
    // Into the ground pile at the leader's feet, which waits to join the area.
    m_app->GetMessageRouter().ProcessMessages();
    ASSERT_EQ(m_area->m_lPendingAdd[1].GetCount(), 1);
    auto* pile = dynamic_cast<CGameContainer*>(FindObjectById(LayerId(m_area->m_lPendingAdd[1].GetHead())));
    ASSERT_NE(pile, nullptr);
    ASSERT_NE(pile->GetItem(0), nullptr);
    EXPECT_EQ(pile->GetItem(0)->GetResRef(), CResourceName("VEILCOAT"));
    EXPECT_EQ(m_leader->m_nFeedbackCount, feedback + 1);
    // The same number is reported when the ordinary appearance returns, so it does not tell the
    // two events apart. The checks of the variable and the id below do.
    EXPECT_EQ(m_leader->m_nLastFeedback, 84);
    // Taking the robe off did not bring the ordinary appearance back.
    EXPECT_EQ(Appearance(), 1);
    EXPECT_EQ(Animation().m_nAnimationId, Duskmantle::kAppearanceFirst);
}

TEST_F(AppearanceTest, TheReportWaitsForTheInventoryScreenAndTheScreenSwitch) {
    const int feedback = m_leader->m_nFeedbackCount;
    // Only the return to variant 0 is reported, so each part of this test first takes the
    // alternative and then leaves it under the condition being tried.
    Animation().SetAppearanceVariant(1, 0, 0);
    m_app->GetEngineWorld()->m_bScreenSwitch = 1;
    Animation().SetAppearanceVariant(0, 0, 0);
    EXPECT_EQ(Appearance(), 0);
    EXPECT_EQ(m_leader->m_nFeedbackCount, feedback);
    m_app->GetEngineWorld()->m_bScreenSwitch = 0;

    m_app->m_pEngineInventory = std::make_unique<CScreenInventory>();
    // The inventory screen only has to be the active engine; it is never opened or drawn. The
    // world screen is made active again before the last part, which needs the report to come
    // through.
    m_app->m_pActiveEngine = m_app->m_pEngineInventory.get();
    Animation().SetAppearanceVariant(1, 0, 0);
    Animation().SetAppearanceVariant(0, 0, 0);
    EXPECT_EQ(m_leader->m_nFeedbackCount, feedback);
    m_app->m_pActiveEngine = m_app->GetEngineWorld();

    Animation().SetAppearanceVariant(1, 0, 0);
    Animation().SetAppearanceVariant(0, 0, 0);
    // Three returns to the ordinary appearance have raised the count by one. The two silent ones
    // are dropped, not made up later.
    EXPECT_EQ(m_leader->m_nFeedbackCount, feedback + 1);
}

TEST_F(AppearanceTest, WeaponsAndRunningByOrderBringTheOrdinaryAppearanceBack) {
    Animation().SetAppearanceVariant(1, 0, 0);
    ASSERT_EQ(Animation().m_nAnimationId, Duskmantle::kAppearanceFirst);
    // Running, but not by order: nothing.
    Animation().SetRunMode(1, 0);
    EXPECT_EQ(Appearance(), 1);
    EXPECT_EQ(Animation().m_bRunning, 1);
    // By order: the ordinary appearance first (the fist's own id), then the run.
    Animation().SetRunMode(1, 1);
    EXPECT_EQ(Appearance(), 0);
    EXPECT_EQ(Animation().m_nAnimationId, Duskmantle::kAppearanceOrdinary);
    EXPECT_EQ(Animation().m_bRunning, 1);
    // The move scale is a byte, so the run scale is compared after the same cast, which drops any
    // fraction.
    EXPECT_EQ(Animation().m_nMoveScale, uint8_t(Animation().m_fRunScale));

    // A weapon that changes the id leaves the alternative first.
    Animation().SetAppearanceVariant(2, 0, 0);
    ASSERT_EQ(Appearance(), 2);
    const int feedback = m_leader->m_nFeedbackCount;
    // The axe has been in its slot since SetUp, and equipping it again sends its code once more.
    // The fist was still selected from the first alternative, so the axe's id can only come from
    // this call.
    m_leader->m_inventory[kAxeSlot]->Equip(*m_leader, kAxeSlot, true);
    EXPECT_EQ(Appearance(), 0);
    EXPECT_EQ(Animation().m_nAnimationId, Duskmantle::kAppearanceAxe);
    EXPECT_EQ(m_leader->m_nFeedbackCount, feedback + 1);
}

TEST_F(AppearanceTest, NothingChangesOutsideTheAreasWithoutALeaderOrForOtherIds) {
    // The check of Idle() needs the one action queued below to survive the whole test. If any step
    // sent the clear-actions message, that step and all later ones would fail here.
    const auto unchanged = [&](const char* what) {
        SCOPED_TRACE(what);
        EXPECT_EQ(Appearance(), 0);
        EXPECT_EQ(Animation().m_nAnimationId, Duskmantle::kAppearanceAxe);
        EXPECT_EQ(InSlot(kRobeSlot), "VEILCOAT");
        EXPECT_FALSE(Idle());
    };
    Busy();
    // Outside the area group: armour 'z' and 'd' change nothing.
    m_leader->RemoveFromArea();
    ASSERT_TRUE(m_leader->AddToArea(m_elsewhere, CPosition{50, 50}, 0, 0));
    Animation().SetArmorCode('z', m_leader->m_colors);
    Animation().SetArmorCode('d', m_leader->m_colors);
    unchanged("outside the areas");
    m_leader->RemoveFromArea();
    Animation().SetAppearanceVariant(1, 1, 1);
    unchanged("in no area");
    // The leader goes back into the right area so that the next case can fail to change anything
    // only because of the stale id. The id is restored below for the same reason.
    ASSERT_TRUE(m_leader->AddToArea(m_area, CPosition{50, 50}, 0, 0));

    // A stale leader id.
    const int32_t id = m_leader->m_id;
    Game().m_aPortraitIds[0] = id + 0x10000;
    ASSERT_EQ(FindCreatureById(Game().m_aPortraitIds[0]), nullptr);
    Animation().SetArmorCode('z', m_leader->m_colors);
    unchanged("a stale leader");
    Game().m_aPortraitIds[0] = id;

    // An id that is not an appearance id.
    CColorRangeRecord record;
    std::unique_ptr<CCreatureAnimation> other(CCreatureAnimation::Create(0xF010, nullptr, 0, &record, 0));
    ASSERT_NE(other, nullptr);
    other->SetArmorCode('z', m_leader->m_colors);
    other->SetAppearanceVariant(1, 1, 1);
    unchanged("another id");
    EXPECT_EQ(other->m_nAnimationId, 0xF010);
}

// ---- the ids ----

TEST(AppearanceIds, TheLeadersIdsAreTheAppearanceIds) {
    // The counter is an int because a uint16_t would wrap from 0xFFFF to 0 and the loop would not
    // end. All 65536 ids are tried: 0xF052 is listed, while 0xE052 has the same low digits but the
    // wrong top one.
    for (int id = 0; id <= 0xFFFF; ++id) {
        const int low = id & 0xFFF;
        const bool listed = (id & 0xF000) == 0xF000 && ((low >= 0x2F && low <= 0x33) || low == 0x51 || low == 0x52 || low == 0x5D);
        ASSERT_EQ(Duskmantle::IsAppearanceId(uint16_t(id)), listed) << std::hex << id;
    }
}

TEST_F(AppearanceTest, WeaponCodesChooseTheIdAndReinitialiseOnlyOnAChange) {
    struct Case {
        uint16_t from;
        const char* code;
        uint16_t to;
    };
    // A known code picks its own id, in either letter case. An empty or unknown code falls back to
    // 0xF032 even from 0xF052, but 0xF051 keeps its id on an unknown code and gives way only to a
    // known one. 0xF010 is no appearance id and ignores even "AX".
    const Case cases[] = {
        {0xF032, "AX", 0xF02F}, {0xF032, "CL", 0xF030}, {0xF032, "DD", 0xF031}, {0xF032, "WH", 0xF033},
        {0xF02F, "SW", 0xF032}, {0xF02F, "", 0xF032},   {0xF052, "XY", 0xF032}, {0xF051, "XY", 0xF051},
        {0xF051, "AX", 0xF02F}, {0xF010, "AX", 0xF010}, {0xF032, "ax", 0xF02F},
    };
    const uint16_t values[6] = {};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.code) + " on " + std::to_string(c.from));
        CColorRangeRecord record;
        std::unique_ptr<Duskmantle> a(dynamic_cast<Duskmantle*>(CCreatureAnimation::Create(c.from, nullptr, 0, &record, 0)));
        ASSERT_NE(a, nullptr);
        // May be null, because SetUp writes descriptions and stands for only four of the ids. The
        // pointer is kept for comparison alone and must not be followed after the weapon code is
        // set, since a re-initialisation may have replaced the image.
        const CCellImage* before = a->m_slotImages[Duskmantle::kSlotStand].get();
        a->SetWeaponCode(c.code, nullptr, 0, values);
        EXPECT_EQ(a->m_nAnimationId, c.to);
        // The same id keeps its images: no re-initialisation.
        if (c.to == c.from && before != nullptr) EXPECT_EQ(a->m_slotImages[Duskmantle::kSlotStand].get(), before);
        if (c.to != c.from && c.to == 0xF02F) EXPECT_EQ(a->m_pCurrentImage->m_animation.GetName(), CResourceName("STF02FB"));
    }
}

}  // namespace
