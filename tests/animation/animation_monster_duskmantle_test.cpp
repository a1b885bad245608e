// The game-specific animation type over hand-written descriptions in a temporary catalog: the
// description and its slots, the RESDATA fallback, facings, the sequence table and the idle rule,
// the triggered sounds, walking sounds, colour effects, and that nothing is loaded after Initialize.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "animation/animation_monster_duskmantle.h"
#include "animation/animation_types.h"
#include "core/app/engine_mode.h"
#include "core/settings/options_store.h"
#include "core/types/random.h"
#include "game/game_options.h"
#include "media/image/cell_image.h"
#include "media/image/cell_image_luminance.h"
#include "media/image/cell_image_shared_luminance.h"
#include "media/image/cell_image_shared_palette.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/catalog_fixture.h"
#include "creature/game_sprite.h"
#include "support/tool_run.h"
#include "writers/image_writers.h"
#include "writers/ini_writer.h"
#include "writers/sample_creature_look.h"
#include "support/test_paths.h"

namespace {

using Duskmantle = CAnimationMonsterDuskmantle;
using test::Lcg;

// Each cycle of `frames` frames; frame f of cycle c is a 6 x 8 block of index 2 + 10 c + f with its
// centre at (3, 7).
std::vector<uint8_t> NumberedCells(int cycles, int frames) {
    // The palette has 256 entries of four bytes, and byte 2 of entry i is i itself, so a higher
    // index means a brighter red. Entries 0 and 1 stay zero and no block uses them, since the
    // lowest block index is 2. The index has to fit a byte: nine cycles of ten frames reach 2 + 80
    // + 9 = 91. With more than ten frames, neighbouring cycles would begin to share indices.
    CCellAnimationSource s;
    s.m_palette.assign(1024, 0);
    for (int i = 2; i < 256; ++i) s.m_palette[size_t(i) * 4 + 2] = uint8_t(i);
    for (int c = 0; c < cycles; ++c) {
        std::vector<uint16_t> lookup;
        for (int f = 0; f < frames; ++f) {
            CCellFrameSource frame;
            frame.m_nWidth = 6;
            frame.m_nHeight = 8;
            frame.m_nCenterX = 3;
            frame.m_nCenterY = 7;
            frame.m_pixels.assign(48, uint8_t(2 + 10 * c + f));
            // The index is taken before the push, so it names the frame about to be added. Cycle c
            // thus looks up c * frames onwards and no two cycles share a frame: with four frames,
            // cycle 2 holds 8 to 11.
            lookup.push_back(uint16_t(s.m_frames.size()));
            s.m_frames.push_back(frame);
        }
        s.m_cycles.push_back(lookup);
    }
    return WriteCellAnimation(s);
}

// The value a test description gives named slot n: "TS" and two digits.
std::string SlotValue(int slot) {
    // Slot 20 gives "TS20", five bytes with the terminator. The short name leaves room for the "B"
    // or "E" that the animation appends, because image names are cut at eight characters.
    char text[8];
    std::snprintf(text, sizeof text, "TS%02d", slot);
    return text;
}

// Writes a creature's look into the temporary catalog and makes the animation through the real
// factory. The order is Look or Describe, then dimmInit, then Make; MakeWith does these steps for
// a look that consists of slots alone. A test that needs another look in the same run first calls
// dimmShutdown and dimmInitRoots. The mirror switch and the engine mode are process-wide, so both
// are put back at the end.
class DuskmantleTest : public test::CatalogTest {
protected:
    static constexpr uint16_t kId = 0xF0A1;

    void SetUp() override {
        CatalogTest::SetUp();
        Script("options = {}");
        m_nOldMirror = g_nSpriteMirror;
        // Initialize turns this switch on for the whole process. Starting from 0 makes that change
        // visible to the tests, and without the restore in TearDown the value would leak into
        // whatever test runs next in the process.
        g_nSpriteMirror = 0;
    }
    void TearDown() override {
        g_nSpriteMirror = m_nOldMirror;
        g_nEngineMode = m_nOldMode;
        CatalogTest::TearDown();
    }

    // A description of the named slots (each with its cells: walk and run nine cycles, the others
    // five, of the given frames), further pairs of its own section and of [sounds].
    void Look(uint16_t id, const std::map<int, int>& slotFrames,
              std::vector<std::pair<std::string, std::string>> own = {},
              std::vector<std::pair<std::string, std::string>> sounds = {},
              std::vector<std::pair<std::string, std::string>> general = {}) {
        // The parameter is a copy, so the slot pairs are simply appended behind the caller's own
        // pairs. Sixteen-facing slots need nine cycles, for facings 0 to 8, and the others five,
        // for every second one of these; the remaining facings are drawn mirrored. Slot 5 with 16
        // facings becomes "TS05" in the description and TS05B.bam with nine cycles.
        for (const auto& [slot, frames] : slotFrames) {
            own.emplace_back(Duskmantle::SlotImageKey(slot), SlotValue(slot));
            const int cycles = Duskmantle::FacingsOfSlot(slot) == 16 ? 9 : 5;
            Install("override/" + SlotValue(slot) + "B.bam", test::Text(NumberedCells(cycles, frames)));
        }
        // The three sections are written even when they are empty, because a description that
        // lacks one of them is rejected as a whole and no slot gets an image.
        Describe(id, {{"general", general}, {"monster_duskmantle", own}, {"sounds", sounds}});
    }
    void Describe(uint16_t id, const std::vector<SIniSection>& sections) {
        Install(std::string("override/") + CCreatureAnimation::GetDescriptionName(id) + ".ini", WriteIniText(sections));
    }
    std::unique_ptr<Duskmantle> Make(uint16_t id = kId, int32_t facing = 0, void* record = nullptr,
                                     int32_t flag = 0) {
        // The factory answers the base type. An object of another type is deleted here and null
        // returned, so the null checks in the tests prove both that something was made and that it
        // is of the right type. The caller owns the result.
        CCreatureAnimation* made = CCreatureAnimation::Create(id, nullptr, facing, record, flag);
        auto* typed = dynamic_cast<Duskmantle*>(made);
        if (typed == nullptr) delete made;
        return std::unique_ptr<Duskmantle>(typed);
    }
    std::unique_ptr<Duskmantle> MakeWith(const std::map<int, int>& slotFrames) {
        Look(kId, slotFrames);
        dimmInit();
        return Make();
    }
    // The slot whose image object is the current one; -1 for none.
    static int ShownSlot(const Duskmantle& a) {
        for (int i = 0; i < Duskmantle::kSlotCount; ++i)
            if (a.m_slotImages[i] != nullptr && a.m_slotImages[i].get() == a.m_pCurrentImage) return i;
        return -1;
    }

    int m_nOldMirror = 0;
    // This initialiser runs when the fixture object is constructed, before SetUp, so it holds the
    // mode from before the base fixture's set-up.
    int m_nOldMode = g_nEngineMode;
};

// ---- construction and the description ----

TEST_F(DuskmantleTest, ConstructionReadsTheDescriptionIntoSlotsAndSounds) {
    // Slot 30 lies in the misc range, which gets no second copy, while the other three do. The
    // attack names five sounds, divided by the different separators, to show both the splitting
    // and the limit of four. The stand's sound is the placeholder, and the walk has a trigger
    // frame without a sound.
    Look(kId, {{Duskmantle::kSlotStand, 4}, {Duskmantle::kSlotWalk, 4}, {Duskmantle::kSlotAttack1, 4},
               {30, 4}},
         {{"runscale", "9.7"}, {"bestiary", "12"}},
         {{"at1sound", "SWING1, SWING2;SWING3 SWING4\tSWING5"}, {"at1frame", "3"}, {"stdsound", "XXXXXXXX"},
          {"wlkframe", "2"}},
         {{"move_scale", "5"}, {"ellipse", "20"}});
    dimmInit();
    const uint64_t loadsBefore = dimmGetLoadCount();
    // Facing 17 lies outside the sixteen directions and wraps: 17 - 16 = 1, which the facing check
    // below expects.
    std::unique_ptr<Duskmantle> a = Make(kId, 17);
    ASSERT_NE(a, nullptr);
    // The count has to rise here, because the slot images are demanded during construction. The
    // last performance test relies on the same counter standing still afterwards.
    EXPECT_GT(dimmGetLoadCount(), loadsBefore);
    EXPECT_EQ(a->m_nAnimationId, kId);
    // The process-wide switch is on; the settings keep whatever they held.
    EXPECT_EQ(g_nSpriteMirror, 1);
    // The default -7 comes back, so the key is absent from the options: Initialize changed the
    // global alone and wrote nothing into the settings.
    EXPECT_EQ(GetOptionInt("Program Options", "Sprite Mirror", -7), -7);
    EXPECT_EQ(a->m_nExtendDirection, 9);
    EXPECT_EQ(a->m_nFacing, 1);
    EXPECT_EQ(a->m_bInitializing, 0);
    EXPECT_EQ(a->m_nWeaponRange, -1);
    EXPECT_EQ(a->m_nPaletteSlot, 0xFFFF);

    // The stand is the idle slot, the next move to the stance passing through its transition.
    EXPECT_EQ(a->m_nCurrentSlot, Duskmantle::kSlotStand);
    EXPECT_EQ(a->m_pCurrentImage, a->m_slotImages[Duskmantle::kSlotStand].get());
    EXPECT_EQ(a->m_bToStance, 1);
    EXPECT_EQ(a->m_bToStand, 0);
    EXPECT_EQ(a->m_bCombatStance, 0);

    // The description has no walkscale of its own: move_scale 5 in [general] gives both the
    // walking scale as a double and the byte scale the creature starts with. The run scale keeps
    // its fraction here and is cut only when running begins.
    EXPECT_DOUBLE_EQ(a->m_fWalkScale, 5.0);
    EXPECT_DOUBLE_EQ(a->m_fRunScale, 9.7);
    EXPECT_EQ(a->m_nMoveScale, 5);
    EXPECT_EQ(a->m_nCurrentMoveScale, 5);
    EXPECT_EQ(a->m_nBestiaryEntry, 12);

    // Both copies of a low slot are images of their own over one resource; misc slots have none.
    for (int slot : {int(Duskmantle::kSlotStand), int(Duskmantle::kSlotWalk), int(Duskmantle::kSlotAttack1)}) {
        // The copy of slot n sits at n + 44. It is a separate image object, so it can stand on its
        // own cycle and frame, but both carry the same resource name.
        ASSERT_NE(a->m_slotImages[slot], nullptr) << slot;
        ASSERT_NE(a->m_slotImages[slot + 44], nullptr) << slot;
        EXPECT_NE(a->m_slotImages[slot].get(), a->m_slotImages[slot + 44].get());
        EXPECT_EQ(a->m_slotImages[slot]->m_animation.GetName(), CResourceName(SlotValue(slot) + "B"));
        EXPECT_EQ(a->m_slotImages[slot + 44]->m_animation.GetName(), a->m_slotImages[slot]->m_animation.GetName());
        // Demanded at once.
        EXPECT_TRUE(a->m_slotImages[slot]->m_animation.GetResource()->m_bParsed);
        // No east images exist because Initialize turns mirroring on before it reads the
        // description; with the switch on, the east facings are drawn from the west images.
        EXPECT_EQ(a->m_slotImagesEast[slot], nullptr);
    }
    ASSERT_NE(a->m_slotImages[30], nullptr);
    EXPECT_EQ(a->m_slotImages[Duskmantle::kSlotStance], nullptr);

    // Sounds: at most four names, the frame, and the same entry for the copy; "XXXXXXXX" is none.
    const CSlotSoundEntry& attack = a->m_slotSounds[0];
    EXPECT_EQ(attack.m_bHasSound, 1);
    ASSERT_EQ(attack.m_nCount, 4);
    EXPECT_STREQ(attack.m_names[0].GetText().c_str(), "SWING1");
    EXPECT_STREQ(attack.m_names[3].GetText().c_str(), "SWING4");
    EXPECT_EQ(attack.m_nTriggerFrame, 3);
    EXPECT_EQ(a->m_slotSounds[44].m_nCount, 4);
    EXPECT_EQ(a->m_slotSounds[44].m_nTriggerFrame, 3);
    EXPECT_EQ(a->m_slotSounds[Duskmantle::kSlotStand].m_bHasSound, 0);
    EXPECT_EQ(a->m_slotSounds[Duskmantle::kSlotWalk].m_bHasSound, 0);
    // The frame key is read even though the walk names no sound, so a trigger frame alone does not
    // mean that a sound will play. m_bHasSound decides that.
    EXPECT_EQ(a->m_slotSounds[Duskmantle::kSlotWalk].m_nTriggerFrame, 2);

    // The direction table, and the ellipse scaled twice (once in Initialize, once after it).
    const int16_t directions[16] = {0, 10, -10, 10, -10, 0, -10, -10, 0, -10, 10, -10, 10, 0, 10, 10};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(a->m_directionValues[i], directions[i]) << i;
    test::PlainAnimation twice;
    // The expected ellipse is computed rather than written down: a plain animation starts from the
    // described value 20 and is scaled twice by the same function. A single call would give other
    // bounds if the scaling changes them.
    twice.m_rEllipse.right = 20;
    twice.CalculateEllipse();
    twice.CalculateEllipse();
    EXPECT_EQ(a->m_rEllipse.left, twice.m_rEllipse.left);
    EXPECT_EQ(a->m_rEllipse.right, twice.m_rEllipse.right);
    EXPECT_EQ(a->m_rEllipse.bottom, twice.m_rEllipse.bottom);
}

TEST_F(DuskmantleTest, TheImageKindFollowsTheColourRangesAndTheLuminanceFlag) {
    struct Case {
        const char* clow;
        int32_t flag;
        const char* kind;
    };
    // The four cases combine two independent choices: clown selects the shared palette and a
    // non-zero low byte of the flag selects luminance. Flag 0x102 shows that the flag is cut to a
    // byte, since 0x102 is kept as 2.
    const Case cases[] = {{"0", 0, "plain"}, {"0", 2, "luminance"}, {"1", 0, "shared"}, {"1", 0x102, "shared luminance"}};
    for (const Case& c : cases) {
        Look(kId, {{Duskmantle::kSlotStand, 2}}, {{"clown", c.clow}});
        dimmInit();
        std::unique_ptr<Duskmantle> a = Make(kId, 0, nullptr, c.flag);
        ASSERT_NE(a, nullptr) << c.kind;
        CCellImage* image = a->m_slotImages[Duskmantle::kSlotStand].get();
        ASSERT_NE(image, nullptr) << c.kind;
        // The checks rest on the class tree. A shared luminance image also passes the cast to the
        // shared palette type, which is why that check compares the prefix "shared", but it does
        // not pass the cast to the plain luminance type.
        const bool luminance = dynamic_cast<CCellImageLuminance*>(image) != nullptr;
        const bool shared = dynamic_cast<CCellImageSharedPalette*>(image) != nullptr;
        const bool sharedLuminance = dynamic_cast<CCellImageSharedLuminance*>(image) != nullptr;
        EXPECT_EQ(a->m_bLuminanceImages, int32_t(uint8_t(c.flag))) << c.kind;
        EXPECT_EQ(a->UsesLuminanceImages(0), a->m_bLuminanceImages) << c.kind;
        EXPECT_EQ(a->HasFalseColor(), std::string(c.clow) == "1" ? 1 : 0) << c.kind;
        EXPECT_EQ(luminance, std::string(c.kind) == "luminance") << c.kind;
        EXPECT_EQ(shared, std::string(c.kind).find("shared") == 0) << c.kind;
        EXPECT_EQ(sharedLuminance, std::string(c.kind) == "shared luminance") << c.kind;
        if (sharedLuminance) {
            // Its table was built from the palette: the brightest red entry is the most opaque.
            const auto* s = static_cast<CCellImageSharedLuminance*>(image);
            // NumberedCells gives entry 2 a red of 2 and entry 255 a red of 255. Equal luminance
            // values at these two places would mean that the table was not built from this
            // palette.
            EXPECT_NE(s->m_luminance[2], s->m_luminance[255]);
        }
        // The next pass writes the same description name with other contents, so the catalog is
        // closed and its roots are set up again before dimmInit runs once more.
        dimmShutdown();
        dimmInitRoots();
    }
}

TEST_F(DuskmantleTest, SlotNamesAreCutToEightCharacters) {
    // The letter B is appended before the cut. "ABCDEFG" plus B is exactly eight characters and
    // stays whole, while "LONGNAMES" plus B is ten and loses both its last letter and the B, so
    // its image is LONGNAME.bam. The lower-case placeholder for the walk shows that its case does
    // not matter.
    Install("override/ABCDEFGB.bam", test::Text(NumberedCells(5, 1)));
    Install("override/LONGNAME.bam", test::Text(NumberedCells(5, 1)));
    Describe(kId, {{"general", {}}, {"monster_duskmantle", {{"stand", "ABCDEFG"}, {"stance", "LONGNAMES"}, {"walk", "xxxxxxxx"}, {"run", ""}}},
                   {"sounds", {}}});
    dimmInit();
    std::unique_ptr<Duskmantle> a = Make();
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a->m_slotImages[Duskmantle::kSlotStand]->m_animation.GetName().GetText().c_str(), "ABCDEFGB");
    EXPECT_STREQ(a->m_slotImages[Duskmantle::kSlotStance]->m_animation.GetName().GetText().c_str(), "LONGNAME");
    // The placeholder of an absent key, and an empty value, name no image.
    EXPECT_EQ(a->m_slotImages[Duskmantle::kSlotWalk], nullptr);
    EXPECT_EQ(a->m_slotImages[Duskmantle::kSlotRun], nullptr);
}

TEST_F(DuskmantleTest, AnIncompleteDescriptionFallsBackToResData) {
    // Each description lacks one of its three sections; the images of none are made.
    const std::vector<std::vector<SIniSection>> incomplete = {
        {{"monster_duskmantle", {{"stand", "TS20"}}}, {"sounds", {}}},
        {{"general", {{"move_scale", "3"}}}, {"sounds", {}}},
        {{"general", {}}, {"monster_duskmantle", {{"stand", "TS20"}}}},
    };
    // The stand's image really exists, so the empty slots below come from the rejected description
    // and not from a missing file.
    Install("override/TS20B.bam", test::Text(NumberedCells(5, 1)));
    Install("override/RESDATA.ini",
            WriteIniText({{"61522", {{"walkscale", "7.5"}, {"runscale", "11.25"}, {"bestiary", "33"}}},
                          {"61523", {{"runscale", "2"}}},
                          {"61524", {{"walkscale", "1e300"}, {"runscale", "nan"}}},
                          {"61525", {{"walkscale", "-1e300"}}},
                          {"61526", {{"walkscale", "300.9"}}}}));
    for (size_t n = 0; n < incomplete.size(); ++n) {
        // RESDATA sections are named by the animation id in decimal: 0xF052 is 61440 + 82 = 61522.
        // The five sections above therefore belong to 0xF052 up to 0xF056.
        Describe(0xF052, incomplete[n]);
        dimmInit();
        std::unique_ptr<Duskmantle> a = Make(0xF052);
        ASSERT_NE(a, nullptr) << n;
        for (int i = 0; i < Duskmantle::kSlotCount; ++i) ASSERT_EQ(a->m_slotImages[i], nullptr) << n << " " << i;
        EXPECT_DOUBLE_EQ(a->m_fWalkScale, 7.5) << n;
        EXPECT_DOUBLE_EQ(a->m_fRunScale, 11.25) << n;
        // The byte scale drops the fraction, so 7.5 moves at 7 while m_fWalkScale keeps the full
        // value.
        EXPECT_EQ(a->m_nMoveScale, 7) << n;
        EXPECT_EQ(a->m_nCurrentMoveScale, 7) << n;
        EXPECT_EQ(a->m_nBestiaryEntry, 33) << n;
        dimmShutdown();
        dimmInitRoots();
    }
    // Without a description the defaults stand for what the section does not hold.
    dimmInit();
    // Section 61523 holds a run scale alone, so walkscale takes its default 6 and bestiary its
    // default -1.
    std::unique_ptr<Duskmantle> b = Make(0xF053);
    ASSERT_NE(b, nullptr);
    EXPECT_DOUBLE_EQ(b->m_fWalkScale, 6.0);
    EXPECT_DOUBLE_EQ(b->m_fRunScale, 2.0);
    EXPECT_EQ(b->m_nMoveScale, 6);
    EXPECT_EQ(b->m_nBestiaryEntry, -1);
    // With neither stand nor stance, it idles in the stance slot without an image.
    EXPECT_EQ(b->m_nCurrentSlot, Duskmantle::kSlotStance);
    // The start flags mirror those of a creature that has a stand: idling in the stance, it owes
    // the move to the stand and not the one to the stance.
    EXPECT_EQ(b->m_bToStand, 1);
    EXPECT_EQ(b->m_bToStance, 0);
    // Scales beyond any byte: held at the 32-bit limits, then cut to the byte as any scale is.
    struct Scale {
        uint16_t id;
        uint8_t walk;
        uint8_t run;
    };
    // The scales go through a 32-bit integer to a byte. 1e300 is held at 0x7FFFFFFF, whose low
    // byte is 255; -1e300 is held at 0x80000000, whose low byte is 0; 300.9 becomes 300, and 300 -
    // 256 = 44. A nan run scale gives 0, and an absent one gives the default 8.
    for (const Scale& c : {Scale{0xF054, 255, 0}, Scale{0xF055, 0, 8}, Scale{0xF056, 44, 8}}) {
        std::unique_ptr<Duskmantle> s = Make(c.id);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->m_nMoveScale, c.walk) << std::hex << c.id;
        s->SetRunMode(1, 0);
        EXPECT_EQ(s->m_nMoveScale, c.run) << std::hex << c.id;
    }
}

TEST_F(DuskmantleTest, WithoutAnyImageEveryQueryAnswersEmpty) {
    dimmInit();
    // Neither a description nor a RESDATA section exists for this id, so the object has no image
    // at all. Construction still succeeds, and the queries have to cope with a null current image.
    std::unique_ptr<Duskmantle> a = Make(0xF077, 3);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->m_pCurrentImage, nullptr);
    // The outputs start with non-zero values so that the zeros found afterwards are known to have
    // been written by the call.
    CRectangle rect{1, 2, 3, 4};
    CPosition centre{5, 6};
    EXPECT_EQ(a->GetFrameExtent(rect, centre, 0), 0);
    EXPECT_TRUE(rect.left == 0 && rect.top == 0 && rect.right == 0 && rect.bottom == 0);
    EXPECT_TRUE(centre.x == 0 && centre.y == 0);
    EXPECT_EQ(a->GetMainFrame(), -1);
    CTextString name = "old";
    a->GetPartResRef(name, 0);
    EXPECT_TRUE(name.IsEmpty());
    // Without an image the animation counts as being on its first and on its last frame at once. A
    // caller that steps frames until the last one therefore stops immediately instead of looping
    // for ever.
    EXPECT_TRUE(a->IsLastFrame());
    EXPECT_TRUE(a->IsFirstFrame());
    a->NextFrame();
    a->PreviousFrame();
    a->SetDirection(11);
    // With no image at all the facing is still stored, unlike the case of a missing slot image
    // that is covered by the stand, where a turn is ignored. Facing 11 is an east facing, yet it
    // does not count as mirrored because nothing is drawn.
    EXPECT_EQ(a->m_nFacing, 11);
    EXPECT_EQ(a->IsMirroredDirection(), 0);
    // Ids 78 and 79 lie beyond the sequence table, so the loop also covers requests that the table
    // does not know.
    for (uint16_t id = 0; id < 80; ++id) a->SetSequence(id);
    EXPECT_EQ(a->m_pCurrentImage, nullptr);
    EXPECT_EQ(a->GetCurrentImage(), nullptr);
}

TEST_F(DuskmantleTest, TheFactoryHandsOverTheColourRecordAndTheLuminanceFlag) {
    Look(kId, {{Duskmantle::kSlotStand, 2}});
    dimmInit();
    // Three fields in different parts of the record are set, so a partial hand-over would show.
    // The animation has a record member of its own, and with a null record its entry count is 0.
    CColorRangeRecord record;
    record.m_nEntriesPerRange = 12;
    record.m_rangeRows[5] = 0xFFFD;
    record.m_colors[6] = 9;
    std::unique_ptr<Duskmantle> a = Make(kId, -1, &record, 2);
    ASSERT_NE(a, nullptr);
    // Facing -1 wraps to 15, as 17 wraps to 1 in the construction test.
    EXPECT_EQ(a->m_nFacing, 15);
    EXPECT_EQ(a->m_colorRecord.m_nEntriesPerRange, 12);
    EXPECT_EQ(a->m_colorRecord.m_rangeRows[5], 0xFFFD);
    EXPECT_EQ(a->m_colorRecord.m_colors[6], 9);
    EXPECT_EQ(a->m_bLuminanceImages, 2);
    // Id 0xFFFF has no look in this catalog, and the factory still answers the same type for it.
    std::unique_ptr<Duskmantle> b = Make(0xFFFF, 0, nullptr, 0);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->m_colorRecord.m_nEntriesPerRange, 0);
    EXPECT_EQ(b->m_bLuminanceImages, 0);
}

// ---- facings ----

TEST_F(DuskmantleTest, FacingsChooseTheCycleAndTheMirror) {
    std::unique_ptr<Duskmantle> a = MakeWith({{Duskmantle::kSlotStand, 6}, {Duskmantle::kSlotWalk, 6}});
    ASSERT_NE(a, nullptr);
    struct Case {
        int facing;
        int walkCycle;
        int standCycle;
        bool mirrored;
    };
    // West facings 0 to 8 use their own cycle, and an east facing f uses that of 16 - f, mirrored.
    // Facing 9 walks with cycle 16 - 9 = 7. The stand has half as many cycles, so the number is
    // halved and rounded down: 7 / 2 = 3. Facing 15 becomes 1 for the walk and 0 for the stand.
    const Case cases[] = {{0, 0, 0, false}, {1, 1, 0, false}, {4, 4, 2, false},  {7, 7, 3, false},
                          {8, 8, 4, false}, {9, 7, 3, true},  {12, 4, 2, true},  {15, 1, 0, true}};
    for (const Case& c : cases) {
        a->SetSequence(CCreatureAnimation::SEQ_WALK);
        // Frame 3 is set before the turn because a creature that turns while walking must go on in
        // the same step. A turn that restarted the cycle would show frame 0.
        a->m_pCurrentImage->SetFrame(3);
        a->SetDirection(int16_t(c.facing));
        EXPECT_EQ(a->m_pCurrentImage, a->m_slotImages[Duskmantle::kSlotWalk].get()) << c.facing;
        EXPECT_EQ(a->m_pCurrentImage->GetSequence(), c.walkCycle) << c.facing;
        EXPECT_EQ(a->m_pCurrentImage->GetFrame(), 3) << c.facing;  // the frame number is kept
        EXPECT_EQ(a->IsMirroredDirection(), c.mirrored ? 1 : 0) << c.facing;
        EXPECT_EQ(a->m_nFacing, c.facing);

        a->SetSequence(CCreatureAnimation::SEQ_READY);
        EXPECT_EQ(a->m_pCurrentImage, a->m_slotImages[Duskmantle::kSlotStand].get()) << c.facing;
        EXPECT_EQ(a->m_pCurrentImage->GetSequence(), c.standCycle) << c.facing;
        EXPECT_EQ(a->IsMirroredDirection(), c.mirrored ? 1 : 0) << c.facing;
    }

    // The bounding rectangle flips around the position with the mirror.
    CRectangle r;
    a->SetDirection(4);
    // Unmirrored, the left edge is 100 - 3 = 97 and the right edge 97 + 10 = 107; the top is 200 -
    // 7 + 5 = 198 and the bottom 198 + 20 = 218. Mirrored, the centre is measured from the right
    // edge instead: right is 100 + 3 = 103 and left 103 - 10 = 93. The vertical edges stay the
    // same.
    a->GetBoundingRect(r, CPosition{100, 200}, CPosition{3, 7}, 5, 10, 20);
    EXPECT_TRUE(r.left == 97 && r.top == 198 && r.right == 107 && r.bottom == 218);
    a->SetDirection(12);
    a->GetBoundingRect(r, CPosition{100, 200}, CPosition{3, 7}, 5, 10, 20);
    EXPECT_TRUE(r.left == 93 && r.top == 198 && r.right == 103 && r.bottom == 218);

    // A slot without an image shows the stand, and the facing stays where it was.
    a->SetDirection(2);
    a->SetSequence(3);  // spell1: no image
    EXPECT_EQ(a->m_nCurrentSlot, Duskmantle::kSlotSpell1);
    EXPECT_EQ(a->m_pCurrentImage, a->m_slotImages[Duskmantle::kSlotStand].get());
    // The turn is refused while the stand covers for the missing slot. Cycle 1 belongs to facing
    // 2; facing 6 would have shown cycle 3.
    a->SetDirection(6);
    EXPECT_EQ(a->m_nFacing, 2);
    EXPECT_EQ(a->m_pCurrentImage->GetSequence(), 1);
}

TEST_F(DuskmantleTest, EastImagesServeTheEastFacingsOnlyWhileTheOptionIsClear) {
    Look(kId, {{Duskmantle::kSlotStand, 2}, {Duskmantle::kSlotWalk, 2}});
    // Look writes west images alone, so the east files are added by hand, with the same number of
    // cycles as their west partners.
    Install("override/TS20E.bam", test::Text(NumberedCells(5, 2)));
    Install("override/TS05E.bam", test::Text(NumberedCells(9, 2)));
    dimmInit();
    std::unique_ptr<Duskmantle> a = Make();
    ASSERT_NE(a, nullptr);
    // Options applied again after Initialize: the east facings have no east image and are drawn
    // mirrored from the west image.
    g_nSpriteMirror = 0;
    a->SetDirection(12);
    EXPECT_EQ(a->m_pCurrentImage, a->m_slotImages[Duskmantle::kSlotStand].get());
    EXPECT_EQ(a->m_pCurrentImage->GetSequence(), 2);
    EXPECT_EQ(a->IsMirroredDirection(), 1);
    CRectangle r;
    // The left edge 93 is the mirrored position worked out in the facing test, so clearing the
    // option does not change the drawing as long as no east image exists.
    a->GetBoundingRect(r, CPosition{100, 200}, CPosition{3, 7}, 0, 10, 20);
    EXPECT_EQ(r.left, 93);

    // Read while the option is clear, a description also gives east images, which are shown as
    // they are: cycles (facing - 10) / 2 toward zero, or facing - 9.
    ASSERT_TRUE(a->ReadIniDescription(CCreatureAnimation::GetDescriptionName(kId)));
    a->m_nCurrentSlot = Duskmantle::kSlotStand;
    ASSERT_NE(a->m_slotImagesEast[Duskmantle::kSlotStand], nullptr);
    ASSERT_NE(a->m_slotImagesEast[Duskmantle::kSlotStand + 44], nullptr);
    EXPECT_EQ(a->m_slotImagesEast[Duskmantle::kSlotStand]->m_animation.GetName(), CResourceName("TS20E"));
    struct Case {
        int facing;
        int standCycle;
        int walkCycle;
    };
    // Worked numbers for the stand: (9 - 10) / 2 is 0 toward zero, (12 - 10) / 2 is 1 and (15 -
    // 10) / 2 is 2. For the walk, 12 - 9 is 3 and 15 - 9 is 6. These images already look east, so
    // mirroring them as well would turn the creature round.
    for (const Case& c : {Case{9, 0, 0}, Case{10, 0, 1}, Case{12, 1, 3}, Case{15, 2, 6}}) {
        a->SetSequence(CCreatureAnimation::SEQ_READY);
        a->SetDirection(int16_t(c.facing));
        EXPECT_EQ(a->m_pCurrentImage, a->m_slotImagesEast[Duskmantle::kSlotStand].get()) << c.facing;
        EXPECT_EQ(a->m_pCurrentImage->GetSequence(), c.standCycle) << c.facing;
        EXPECT_EQ(a->IsMirroredDirection(), 0) << c.facing;
        a->SetSequence(CCreatureAnimation::SEQ_WALK);
        EXPECT_EQ(a->m_pCurrentImage, a->m_slotImagesEast[Duskmantle::kSlotWalk].get()) << c.facing;
        EXPECT_EQ(a->m_pCurrentImage->GetSequence(), c.walkCycle) << c.facing;
    }
    // West facings keep the west images.
    a->SetDirection(3);
    EXPECT_EQ(a->m_pCurrentImage, a->m_slotImages[Duskmantle::kSlotWalk].get());
    EXPECT_EQ(a->m_pCurrentImage->GetSequence(), 3);
    // A slot without images falls back on the stand's east image.
    a->SetDirection(12);
    a->SetSequence(3);
    // The fallback also follows the facing: the stand's west image, mirrored, would be the answer
    // if the east image did not exist.
    EXPECT_EQ(a->m_pCurrentImage, a->m_slotImagesEast[Duskmantle::kSlotStand].get());
}

// ---- sequences ----

struct SSequenceCase {
    // Printed with a failing check, since the cases run in one loop and the line number would not
    // tell them apart.
    const char* name;
    std::vector<int> slots;  // the slots the description names
    uint16_t sequence;
    int expectedSlot;  // -1: the current slot stays
    // The id that SetSequence answers. It tells what really plays, which may differ from the
    // request: sequence 24 with slots 16 and 19 falls back to slot 16 and answers 23, the id of
    // that fidget.
    int expectedAnswer;
};

// Runs each case on a fresh animation with just the slots it lists, so the result depends on the
// missing images and not on what an earlier case played.
TEST_F(DuskmantleTest, TheSequenceTableChoosesSlotsAndAnswers) {
    using D = Duskmantle;
    const int stand = D::kSlotStand;
    // Most rows follow simple offsets. Sequences 36 to 55 play slot n - 12, and so do 56 to 65,
    // which land on the copies: 56 gives slot 44. Sequence 66 stands for three dying slots, so the
    // copies after it shift to n - 10: 67 gives 57 and 77 gives 67. A missing image leads either
    // to a related slot, to the idle slot with answer 7, or to no change with the requested id as
    // the answer.
    const std::vector<SSequenceCase> cases = {
        {"no attack image", {stand}, 0, -1, 0},
        {"no attack image, shoot", {stand}, 8, -1, 8},
        {"spell2 for cast", {stand, D::kSlotSpell2}, 2, D::kSlotSpell2, 2},
        {"spell2 for 32", {stand, D::kSlotSpell2}, 32, D::kSlotSpell2, 2},
        {"spell1 for conjure", {stand, D::kSlotSpell1}, 3, D::kSlotSpell1, 3},
        {"spell2 for 33", {stand, D::kSlotSpell2}, 33, D::kSlotSpell2, 3},
        {"spell3 for 34", {stand, D::kSlotSpell3}, 34, D::kSlotSpell3, 3},
        {"gethit", {stand, D::kSlotGetHit}, 4, D::kSlotGetHit, 4},
        {"die forward first", {stand, 10, 11, 12}, 5, 10, 5},
        {"die backward next", {stand, 11, 12}, 1, 11, 5},
        {"die collapse last", {stand}, 5, 12, 5},
        {"walk", {stand, D::kSlotWalk, D::kSlotRun}, 10, D::kSlotWalk, 10},
        {"emerge to stand", {stand, D::kSlotStance}, 14, stand, 7},
        {"hide without a stand", {D::kSlotStance}, 15, D::kSlotStance, 7},
        {"combat stance", {stand, D::kSlotStance}, 17, D::kSlotStance, 7},
        {"combat stance without its image", {stand}, 17, stand, 7},
        {"talk1", {stand, 13}, 20, 13, 20},
        {"talk3 from talk1 only", {stand, 13}, 22, 13, 20},
        {"talk3 from talk2", {stand, 13, 14}, 22, 14, 21},
        {"talk2 without talks", {stand}, 21, -1, 21},
        {"fidget 23", {stand, 16, 18}, 23, 16, 23},
        {"fidget 23 from the stance's", {stand, 18}, 23, 18, 25},
        {"fidget 24", {stand, 17, 16}, 24, 17, 24},
        {"fidget 24 from standfidget1", {stand, 16, 19}, 24, 16, 23},
        {"fidget 24 from stancefidget2", {stand, 19, 18}, 24, 19, 26},
        {"fidget 24 from stancefidget1", {stand, 18}, 24, 18, 25},
        {"fidget 25 without it", {stand, 16}, 25, -1, 25},
        {"fidget 26 from stancefidget1", {stand, 18}, 26, 18, 25},
        {"stand to stance", {stand, 23}, 27, 23, 27},
        {"stand to stance without it", {stand, D::kSlotStance}, 27, D::kSlotStance, 7},
        {"stand to stance without a stance", {stand}, 27, stand, 7},
        {"stance to stand", {stand, 22}, 28, 22, 28},
        {"stance to stand without it", {D::kSlotStance}, 28, D::kSlotStance, 7},
        {"get up", {stand, D::kSlotGetUp}, 35, D::kSlotGetUp, 35},
        {"get up without it", {stand}, 35, -1, 35},
        {"misc1", {stand, 24}, 36, 24, 36},
        {"misc20", {stand, 43}, 55, 43, 55},
        {"misc20 without it", {stand}, 55, -1, 55},
        {"second attack1", {stand, 0}, 56, 44, 56},
        {"second get up", {stand, 9}, 65, 53, 65},
        {"66 with all three dying slots", {stand, 10, 11, 12}, 66, 56, 66},
        {"66 with the first two", {stand, 10, 11}, 66, 55, 66},
        {"66 with dieforward only", {stand, 10}, 66, 54, 66},
        {"66 with none", {stand}, 66, -1, 66},
        {"second talk1", {stand, 13}, 67, 57, 67},
        {"second stand2stance", {stand, 23}, 77, 67, 77},
        {"sleep", {stand, 16}, 16, -1, 16},
        {"18", {stand}, 18, -1, 18},
        {"19", {stand}, 19, -1, 19},
        {"beyond the table", {stand, 0}, 78, -1, 78},
        {"far beyond", {stand, 0}, 0xFFFF, -1, 0xFFFF},
    };
    for (const SSequenceCase& c : cases) {
        std::map<int, int> slots;
        for (int s : c.slots) slots[s] = 4;
        Look(kId, slots);
        dimmInit();
        std::unique_ptr<Duskmantle> a = Make();
        ASSERT_NE(a, nullptr) << c.name;
        // Taken after construction, because the starting slot depends on the images: the stand if
        // it has one, otherwise the stance.
        const uint16_t before = a->m_nCurrentSlot;
        EXPECT_EQ(a->SetSequence(c.sequence), c.expectedAnswer) << c.name;
        const int wanted = c.expectedSlot == -1 ? before : c.expectedSlot;
        EXPECT_EQ(a->m_nCurrentSlot, wanted) << c.name;
        // Some cases choose a slot that has no image, such as collapse with the stand alone. The
        // shown image is then not that of the slot, so it is compared only where one exists.
        if (a->m_slotImages[wanted] != nullptr) {
            EXPECT_EQ(a->m_pCurrentImage, a->m_slotImages[wanted].get()) << c.name;
        }
        dimmShutdown();
        dimmInitRoots();
    }
}

TEST_F(DuskmantleTest, AttacksFallBackToTheFirstAttackAndEnterTheStance) {
    std::unique_ptr<Duskmantle> a =
        MakeWith({{Duskmantle::kSlotStand, 4}, {Duskmantle::kSlotStance, 4}, {Duskmantle::kSlotAttack1, 4}});
    ASSERT_NE(a, nullptr);
    // Every draw of the three attacks ends on attack1, the only one there.
    std::set<int> draws;
    EngineSeed(5);
    // This generator gets the same seed as the engine's, so it runs through the same numbers and
    // lets the test know each draw in advance. That holds as long as one request costs exactly one
    // draw and nothing else draws in between.
    Lcg lcg(5);
    for (int n = 0; n < 8; ++n) {
        for (uint16_t id : {0, 8, 11, 12, 13}) {
            // A 15-bit number times 3, shifted right by 15, gives 0, 1 or 2: 10922 still gives 0
            // and 10923 gives 1.
            draws.insert((lcg.Next() * 3) >> 15);
            // The flags are set to the opposite of what an attack leaves behind; otherwise the
            // checks below could pass on values from the previous round.
            a->m_bCombatStance = 0;
            a->m_bToStance = 1;
            a->m_bToStand = 0;
            EXPECT_EQ(a->SetSequence(id), 0) << id;
            EXPECT_EQ(a->m_nCurrentSlot, Duskmantle::kSlotAttack1);
            EXPECT_EQ(a->m_bCombatStance, 1);
            EXPECT_EQ(a->m_bToStance, 0);
            EXPECT_EQ(a->m_bToStand, 1);
        }
    }
    EXPECT_EQ(draws.size(), 3u);  // all three choices were drawn
    // With attack2 there too, the draw decides: r = 2 falls back through attack3 to attack2.
    dimmShutdown();
    dimmInitRoots();
    std::unique_ptr<Duskmantle> b = MakeWith({{Duskmantle::kSlotStand, 4}, {0, 4}, {1, 4}});
    ASSERT_NE(b, nullptr);
    EngineSeed(9);
    Lcg second(9);
    std::set<int> slots;
    for (int n = 0; n < 40; ++n) {
        // Slots 0 and 1 have images and slot 2 has none, so a draw of 0 plays slot 0 while 1 and 2
        // both end on slot 1.
        const int r = (second.Next() * 3) >> 15;
        EXPECT_EQ(b->SetSequence(0), 0);
        EXPECT_EQ(b->m_nCurrentSlot, r == 0 ? 0 : 1) << n;
        slots.insert(b->m_nCurrentSlot);
    }
    EXPECT_EQ(slots.size(), 2u);
    // 29 to 31 play their own attack when present and enter the stance either way.
    b->m_bCombatStance = 0;
    EXPECT_EQ(b->SetSequence(30), 0);
    EXPECT_EQ(b->m_nCurrentSlot, 1);
    b->SetCombatStance(0);
    EXPECT_EQ(b->GetCombatStance(), 0);
    // Slot and stance are set back first, so that the next checks can tell that 31 leaves the slot
    // alone, having no image, but still turns the stance on.
    b->m_nCurrentSlot = Duskmantle::kSlotStand;
    EXPECT_EQ(b->SetSequence(31), 31);
    EXPECT_EQ(b->m_nCurrentSlot, Duskmantle::kSlotStand);
    EXPECT_EQ(b->GetCombatStance(), 1);
}

TEST_F(DuskmantleTest, DyingOnItsLastFrameAndWalkingAtItsScale) {
    Look(kId, {{Duskmantle::kSlotStand, 4}, {Duskmantle::kSlotDieBackward, 7}, {Duskmantle::kSlotWalk, 4},
               {Duskmantle::kSlotRun, 4}},
         {{"runscale", "9.9"}}, {}, {{"move_scale", "4"}});
    dimmInit();
    std::unique_ptr<Duskmantle> a = Make();
    ASSERT_NE(a, nullptr);
    // The twitch uses the dying slot but jumps to its last frame, number 6 of seven, so a body
    // that is already down does not fall again. The die request afterwards starts the same slot
    // from frame 0.
    EXPECT_EQ(a->SetSequence(CCreatureAnimation::SEQ_TWITCH), 5);
    EXPECT_EQ(a->m_nCurrentSlot, Duskmantle::kSlotDieBackward);
    EXPECT_EQ(a->m_pCurrentImage->GetFrame(), 6);
    EXPECT_EQ(a->SetSequence(CCreatureAnimation::SEQ_DIE), 5);
    EXPECT_EQ(a->m_pCurrentImage->GetFrame(), 0);

    EXPECT_EQ(a->IsRunning(), 0);
    EXPECT_EQ(a->SetSequence(CCreatureAnimation::SEQ_WALK), 10);
    EXPECT_EQ(a->m_nCurrentSlot, Duskmantle::kSlotWalk);
    EXPECT_EQ(a->m_nMoveScale, 4);
    a->SetRunMode(1, 0);
    EXPECT_EQ(a->IsRunning(), 1);
    // The run scale 9.9 is cut to 9, not rounded. SetRunMode applies it at once, before any new
    // walk request.
    EXPECT_EQ(a->m_nMoveScale, 9);
    EXPECT_EQ(a->m_nCurrentMoveScale, 9);
    // Both scales are cleared to show that the walk request sets them by itself and does not
    // depend on an earlier SetRunMode call.
    a->m_nMoveScale = a->m_nCurrentMoveScale = 0;
    EXPECT_EQ(a->SetSequence(CCreatureAnimation::SEQ_WALK), 10);
    EXPECT_EQ(a->m_nCurrentSlot, Duskmantle::kSlotRun);
    EXPECT_EQ(a->m_nMoveScale, 9);
    a->SetRunMode(0, 0);
    EXPECT_EQ(a->m_nMoveScale, 4);
    // Running without a run image walks at the running scale.
    a->SetSequence(CCreatureAnimation::SEQ_READY);
    // The ready request above has made the stand current. m_pCurrentImage is a plain pointer that
    // owns nothing, so it must not point at the run image when that is freed.
    a->m_slotImages[Duskmantle::kSlotRun].reset();
    a->SetRunMode(1, 1);
    EXPECT_EQ(a->SetSequence(CCreatureAnimation::SEQ_WALK), 10);
    EXPECT_EQ(a->m_nCurrentSlot, Duskmantle::kSlotWalk);
    EXPECT_EQ(a->m_nCurrentMoveScale, 9);
}

// ---- the idle rule ----

TEST_F(DuskmantleTest, AFidgetRunsToItsEndBeforeTheIdleRule) {
    // The fidget is longer than the stand, so its frame numbers cannot be mistaken for those of
    // the idle slot.
    std::unique_ptr<Duskmantle> a = MakeWith({{Duskmantle::kSlotStand, 4}, {Duskmantle::kSlotStandFidget1, 10}});
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->SetSequence(23), 23);
    ASSERT_EQ(a->m_nCurrentSlot, Duskmantle::kSlotStandFidget1);
    a->NextFrame();
    a->NextFrame();
    EXPECT_EQ(a->GetMainFrame(), 2);
    // A pause request in the middle of a fidget is answered with the id of the fidget and changes
    // neither slot nor frame. Callers may therefore ask again and again without cutting the
    // movement short.
    EXPECT_EQ(a->SetSequence(CCreatureAnimation::SEQ_PAUSE), 23);
    EXPECT_EQ(a->m_nCurrentSlot, Duskmantle::kSlotStandFidget1);
    EXPECT_EQ(a->GetMainFrame(), 2);
    EXPECT_EQ(a->m_pCurrentImage, a->m_slotImages[Duskmantle::kSlotStandFidget1].get());
    while (!a->IsLastFrame()) a->NextFrame();
    EXPECT_EQ(a->GetMainFrame(), 9);
    // On the last frame the same request goes through: the stand begins at frame 0 and the answer
    // is 7, the id of the idle sequence.
    EXPECT_EQ(a->SetSequence(CCreatureAnimation::SEQ_PAUSE), 7);
    EXPECT_EQ(a->m_nCurrentSlot, Duskmantle::kSlotStand);
    EXPECT_EQ(a->GetMainFrame(), 0);
    // Already in the stand: nothing changes, the id asked for is answered.
    a->NextFrame();
    EXPECT_EQ(a->SetSequence(CCreatureAnimation::SEQ_PAUSE), 6);
    EXPECT_EQ(a->GetMainFrame(), 1);
}

TEST_F(DuskmantleTest, TheTransitionsLeadBetweenStandAndStance) {
    std::unique_ptr<Duskmantle> a =
        MakeWith({{Duskmantle::kSlotStand, 4}, {Duskmantle::kSlotStance, 4}, {Duskmantle::kSlotStanceToStand, 5},
                  {Duskmantle::kSlotStandToStance, 3}});
    ASSERT_NE(a, nullptr);
    // Steps the current image to its last frame, the point from which the idle rule may leave a
    // transition. It would not end for an image that could not reach a last frame.
    const auto finish = [&] {
        while (!a->IsLastFrame()) a->NextFrame();
    };
    // With the stance flag 0 and m_bToStand 1, the ready request passes through stance2stand.
    a->m_bCombatStance = 0;
    a->m_bToStand = 1;
    a->m_bToStance = 0;
    EXPECT_EQ(a->SetSequence(CCreatureAnimation::SEQ_READY), 28);
    EXPECT_EQ(a->m_nCurrentSlot, Duskmantle::kSlotStanceToStand);
    // The flags turn over when the transition starts, not when it ends. The next idle request
    // after it then finds nothing owed and moves on to the stand, instead of playing the
    // transition again.
    EXPECT_EQ(a->m_bToStand, 0);
    EXPECT_EQ(a->m_bToStance, 1);
    EXPECT_EQ(a->SetSequence(CCreatureAnimation::SEQ_READY), 28);  // still running
    finish();
    EXPECT_EQ(a->SetSequence(CCreatureAnimation::SEQ_READY), 7);
    EXPECT_EQ(a->m_nCurrentSlot, Duskmantle::kSlotStand);
    EXPECT_EQ(a->m_bToStance, 1);

    // Into the stance through stand2stance, then the stance itself, then it stays.
    a->SetCombatStance(1);
    // SetCombatStance sets the mode without touching the image. The movement comes with the next
    // idle request, which finds m_bToStance still 1 and plays stand2stance.
    EXPECT_EQ(a->SetSequence(CCreatureAnimation::SEQ_READY), 27);
    EXPECT_EQ(a->m_nCurrentSlot, Duskmantle::kSlotStandToStance);
    EXPECT_EQ(a->m_bToStance, 0);
    EXPECT_EQ(a->m_bToStand, 1);
    finish();
    EXPECT_EQ(a->SetSequence(CCreatureAnimation::SEQ_READY), 7);
    EXPECT_EQ(a->m_nCurrentSlot, Duskmantle::kSlotStance);
    a->NextFrame();
    EXPECT_EQ(a->SetSequence(CCreatureAnimation::SEQ_PAUSE), 6);
    EXPECT_EQ(a->GetMainFrame(), 1);

    // A hit enters the stance mode directly; the first idle after the fight plays stance2stand.
    a->SetCombatStance(0);
    EXPECT_EQ(a->SetSequence(CCreatureAnimation::SEQ_READY), 28);
    finish();
    EXPECT_EQ(a->SetSequence(CCreatureAnimation::SEQ_READY), 7);
    // A hit without its image: the gethit slot shows the stand, and the stance mode begins.
    EXPECT_EQ(a->SetSequence(CCreatureAnimation::SEQ_DAMAGE), 4);
    EXPECT_EQ(a->m_pCurrentImage, a->m_slotImages[Duskmantle::kSlotStand].get());
    EXPECT_EQ(a->m_bCombatStance, 1);
    // Because the hit has already begun the stance mode, the idle request goes straight to the
    // stance and answers 7 instead of 27. The way back is still owed, so leaving the mode plays
    // stance2stand, which the last check here expects.
    EXPECT_EQ(a->SetSequence(CCreatureAnimation::SEQ_READY), 7);
    EXPECT_EQ(a->m_nCurrentSlot, Duskmantle::kSlotStance);  // no transition
    a->SetCombatStance(0);
    EXPECT_EQ(a->SetSequence(CCreatureAnimation::SEQ_READY), 28);
}

TEST_F(DuskmantleTest, WithoutTransitionsTheIdleRuleGoesStraightToTheSlot) {
    std::unique_ptr<Duskmantle> a = MakeWith({{Duskmantle::kSlotStand, 4}, {Duskmantle::kSlotStance, 4}});
    ASSERT_NE(a, nullptr);
    a->SetCombatStance(1);
    EXPECT_EQ(a->SetSequence(CCreatureAnimation::SEQ_READY), 7);
    EXPECT_EQ(a->m_nCurrentSlot, Duskmantle::kSlotStance);
    // The flags change as they would with a transition image, so the creature does not owe a move
    // that it has already made by going directly to the slot.
    EXPECT_EQ(a->m_bToStance, 0);
    EXPECT_EQ(a->m_bToStand, 1);
    a->SetCombatStance(0);
    EXPECT_EQ(a->SetSequence(CCreatureAnimation::SEQ_READY), 7);
    EXPECT_EQ(a->m_nCurrentSlot, Duskmantle::kSlotStand);
    EXPECT_EQ(a->m_bToStand, 0);
    EXPECT_EQ(a->m_bToStance, 1);
    // Without a stance image the combat stance idles in the stand, which stays as it is.
    a->m_slotImages[Duskmantle::kSlotStance].reset();
    // The creature stands at this point, so the stance image freed above was not the current one.
    // The request for the stance is met by the stand, and the frame stays at 1 because the slot
    // does not change.
    a->SetCombatStance(1);
    a->NextFrame();
    EXPECT_EQ(a->SetSequence(CCreatureAnimation::SEQ_READY), 7);
    EXPECT_EQ(a->m_nCurrentSlot, Duskmantle::kSlotStand);
    EXPECT_EQ(a->GetMainFrame(), 1);
}

// ---- sounds ----

TEST_F(DuskmantleTest, EachSlotBringsItsTriggeredSound) {
    Look(kId, {{Duskmantle::kSlotStand, 4}, {Duskmantle::kSlotAttack1, 6}, {Duskmantle::kSlotGetHit, 3}},
         {}, {{"at1sound", "A1,A2,A3,A4,A5,A6"}, {"at1frame", "4"}, {"hitsound", "OUCH"}});
    dimmInit();
    std::unique_ptr<Duskmantle> a = Make();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->HasTriggeredSound(), 0);
    EXPECT_EQ(a->GetSoundTriggerFrame(), 0);
    a->SetSequence(0);
    // The sound is taken over together with the slot in SetSequence: flag, trigger frame and up to
    // four names. Reaching another slot, as the later requests do, replaces the three of them, so
    // nothing of an earlier attack remains.
    EXPECT_EQ(a->HasTriggeredSound(), 1);
    EXPECT_EQ(a->GetSoundTriggerFrame(), 4);
    EXPECT_EQ(a->m_nSoundListCount, 4);
    EXPECT_STREQ(a->m_soundList[3].GetText().c_str(), "A4");
    a->SetSequence(56);  // the copy of attack1
    EXPECT_EQ(a->m_nCurrentSlot, 44);
    EXPECT_EQ(a->HasTriggeredSound(), 1);
    EXPECT_EQ(a->GetSoundTriggerFrame(), 4);
    a->SetSequence(CCreatureAnimation::SEQ_DAMAGE);
    EXPECT_EQ(a->m_nSoundListCount, 1);
    EXPECT_EQ(a->GetSoundTriggerFrame(), 0);  // no frame key
    CResourceName picked;
    for (int i = 0; i < 5; ++i) {
        // With a single name each pick after the first repeats the last one. The pick has to give
        // up avoiding the repeat after a few draws, or this loop would not end.
        a->PickRandomResRef(picked);
        EXPECT_STREQ(picked.GetText().c_str(), "OUCH");
    }
    a->SetSequence(CCreatureAnimation::SEQ_READY);
    EXPECT_EQ(a->HasTriggeredSound(), 0);
    EXPECT_EQ(a->m_nSoundListCount, 0);

    // The list takes at most four names, and none for a count of 0 or less.
    CResourceName six[6] = {CResourceName("S1"), CResourceName("S2"), CResourceName("S3"),
                            CResourceName("S4"), CResourceName("S5"), CResourceName("S6")};
    // Six names are offered and four are kept, in their order. A negative count empties the list,
    // so it is not used as a length.
    a->SetResRefList(six, 6);
    EXPECT_EQ(a->m_nSoundListCount, 4);
    EXPECT_EQ(a->m_soundList[3], six[3]);
    a->SetResRefList(six, -2);
    EXPECT_EQ(a->m_nSoundListCount, 0);
    a->SetHasTriggeredSound(1);
    a->SetSoundTriggerFrame(9);
    EXPECT_EQ(a->HasTriggeredSound(), 1);
    EXPECT_EQ(a->GetSoundTriggerFrame(), 9);
}

TEST_F(DuskmantleTest, APickRepeatsTheLastNameOnlyAfterFourHitsInARow) {
    dimmInit();
    // This id has no look, which is enough here: picking works on the list given by SetResRefList
    // and needs no image.
    std::unique_ptr<Duskmantle> a = Make(0xF0F0);
    ASSERT_NE(a, nullptr);
    const CResourceName names[2] = {CResourceName("FIRST"), CResourceName("SECOND")};
    a->SetResRefList(names, 2);
    EngineSeed(7);
    Lcg lcg(7);
    // Starts empty and so equals neither name, which means that the first prediction accepts its
    // first draw.
    CResourceName last;
    int repeats = 0;
    for (int n = 0; n < 2000; ++n) {
        // Predicted from the generator: up to four draws while they hit the last name.
        int k = (lcg.Next() * 2) >> 15;
        // One draw and at most three more, as long as they hit the last name. The fourth draw
        // stands whatever it is, so a repeat takes four hits in a row.
        for (int again = 0; again < 3 && names[k] == last; ++again) k = (lcg.Next() * 2) >> 15;
        CResourceName picked;
        a->PickRandomResRef(picked);
        ASSERT_EQ(picked, names[k]) << n;
        repeats += picked == last;
        last = picked;
    }
    // One in sixteen repeats: the cases exist, and are rare.
    EXPECT_GT(repeats, 60);
    EXPECT_LT(repeats, 250);
}

TEST_F(DuskmantleTest, WalkingSoundsComeFromTheTypesTerrainTable) {
    dimmInit();
    std::unique_ptr<Duskmantle> a = Make(0xF0F0);
    ASSERT_NE(a, nullptr);
    struct Case {
        int32_t terrain;
        const char* family;  // null: no sound
    };
    // Terrains outside the table and those without a family give no sound. 0x10002 sounds like
    // terrain 2, so the value is cut to its low 16 bits before the lookup.
    const Case cases[] = {{0, nullptr},      {1, "WAL_04"},  {2, "WAL_01"},  {3, "WAL_02"}, {4, "WAL_05"},
                          {5, "WAL_06"},     {6, "WAL_01"},  {7, "WAL_03"},  {8, nullptr},  {9, "WAL_02"},
                          {10, nullptr},     {14, nullptr},  {15, "WAL_04"}, {16, nullptr}, {-1, nullptr},
                          {0x10002, "WAL_01"}, {0xFFFF, nullptr}};
    EngineSeed(1);
    for (const Case& c : cases) {
        std::set<std::string> seen;
        // A family has four variants, the bare name and the letters A to C. 64 draws are plenty to
        // see them all, and the fixed seed makes the outcome the same on every run.
        for (int n = 0; n < 64; ++n) {
            // The old text shows that a terrain without a sound clears the name instead of leaving
            // it as it was.
            CResourceName name("OLD");
            a->GetWalkSound(name, c.terrain);
            seen.insert(name.GetText().c_str());
        }
        if (c.family == nullptr) {
            EXPECT_EQ(seen, std::set<std::string>{""}) << c.terrain;
            continue;
        }
        const std::string f = c.family;
        EXPECT_EQ(seen, (std::set<std::string>{f + "A", f + "B", f + "C", f})) << c.terrain;
    }
}

// ---- frames and colour effects ----

TEST_F(DuskmantleTest, TheFrameExtentIsKeptAndTheHeightLeftAlone) {
    std::unique_ptr<Duskmantle> a = MakeWith({{Duskmantle::kSlotStand, 3}});
    ASSERT_NE(a, nullptr);
    // Zero is set first, so a height written by GetFrameExtent would be noticed.
    a->m_nHeight = 0;
    CRectangle rect;
    CPosition centre;
    // The answer is the margin around the frame: 6 with an outline and 1 without. The right edge
    // checked below grows by twice that number, 6 + 12 or 6 + 2, while the cached extent keeps the
    // bare 6 x 8 cell and its centre.
    EXPECT_EQ(a->GetFrameExtent(rect, centre, 0), a->m_bOutline ? 6 : 1);
    EXPECT_EQ(a->m_nHeight, 0);
    CPosition size, cached;
    EXPECT_EQ(a->GetCachedFrameExtent(size, cached), 1);
    EXPECT_TRUE(size.x == 6 && size.y == 8);
    EXPECT_TRUE(cached.x == 3 && cached.y == 7);
    EXPECT_EQ(rect.right, 6 + (a->m_bOutline ? 12 : 2));
    CTextString name;
    a->GetPartResRef(name, 3);
    EXPECT_STREQ(name.c_str(), "TS20B");
    EXPECT_EQ(a->GetCurrentSlot(), Duskmantle::kSlotStand);
    EXPECT_EQ(a->IsInitializing(), 0);
    EXPECT_EQ(a->GetWeaponRange(), -1);
    // Frames step on the current image and back.
    a->NextFrame();
    a->NextFrame();
    EXPECT_EQ(a->GetMainFrame(), 2);
    // The stand has three frames, so two steps reach frame 2, the last one.
    EXPECT_TRUE(a->IsLastFrame());
    a->PreviousFrame();
    EXPECT_EQ(a->GetMainFrame(), 1);
    EXPECT_FALSE(a->IsFirstFrame());
}

TEST_F(DuskmantleTest, ColourEffectsReachEverySlotImage) {
    std::unique_ptr<Duskmantle> a = MakeWith({{Duskmantle::kSlotStand, 2}, {Duskmantle::kSlotWalk, 2}, {30, 2}});
    ASSERT_NE(a, nullptr);
    std::vector<CCellImage*> images;
    for (auto& image : a->m_slotImages)
        if (image) images.push_back(image.get());
    // Stand and walk each count twice because of their copies at slot + 44, and slot 30 counts
    // once: 2 + 2 + 1 = 5. An effect that missed the copies would show when one of them plays.
    ASSERT_EQ(images.size(), 5u);
    // Effect 0 is the tint. It reaches the whole image even though a single colour range is named.
    a->SetColorEffect(0, 0x25, 0x112233, 0);  // the range is not used
    for (CCellImage* image : images) EXPECT_EQ(image->GetTintColor(), 0x112233u);
    // Effect 1 creates a lighten effect with period 3 and sets the lowest bit of the glow mask.
    a->SetColorEffectAll(1, 0x445566, 3);
    for (CCellImage* image : images) {
        EXPECT_NE(image->m_pLightenEffects[0], nullptr);
        EXPECT_EQ(image->m_lightenPeriods[0], 3);
        EXPECT_EQ(image->m_nGlowMask & 1, 1);
    }
    // Clearing takes back both kinds of effect at once: the tint returns to white, and the lighten
    // effect, its period and its glow bit are gone.
    a->ClearColorEffect(4);
    for (CCellImage* image : images) {
        EXPECT_EQ(image->GetTintColor(), 0xFFFFFFu);
        EXPECT_EQ(image->m_pLightenEffects[0], nullptr);
        EXPECT_EQ(image->m_lightenPeriods[0], 0);
        EXPECT_EQ(image->m_nGlowMask & 1, 0);
    }
}

// ---- performance: everything is loaded by Initialize ----

TEST_F(DuskmantleTest, NothingIsLoadedAfterInitialize) {
    std::map<int, int> slots;
    // The choice mixes present and missing slots, so the loop also goes through the fallbacks,
    // where a late load would be easiest to overlook.
    for (int s : {0, 1, 3, 4, 5, 6, 9, 10, 13, 16, 18, 20, 21, 22, 23, 24, 43}) slots[s] = 3;
    Look(kId, slots, {}, {{"at1sound", "SW1,SW2"}, {"at1frame", "1"}});
    dimmInit();
    std::unique_ptr<Duskmantle> a = Make();
    ASSERT_NE(a, nullptr);
    // The count is read after construction, so the loads of Initialize are already in it and any
    // later one makes the final check fail.
    const uint64_t loads = dimmGetLoadCount();
    CRectangle rect;
    CPosition centre;
    for (uint16_t id = 0; id <= 80; ++id) {
        // Steps of 3 give facings 0, 3, 6, 9, 12 and 15, which lie on both the west and the
        // mirrored side.
        for (int16_t facing = 0; facing < 16; facing += 3) {
            a->SetSequence(id);
            a->SetDirection(facing);
            // Four steps on images of three frames go past the last frame, so running over the end
            // of a cycle is covered too.
            for (int n = 0; n < 4; ++n) a->NextFrame();
            a->IsLastFrame();
            a->GetFrameExtent(rect, centre, 0);
        }
    }
    EXPECT_EQ(dimmGetLoadCount(), loads);
}

// ---- the sample installation ----

class SampleCreatureLookTest : public test::SampleInstallationTest {
protected:
    void SetUp() override {
        SampleInstallationTest::SetUp();
        m_nOldMirror = g_nSpriteMirror;
    }
    void TearDown() override {
        g_nSpriteMirror = m_nOldMirror;
        SampleInstallationTest::TearDown();
    }
    int m_nOldMirror = 0;
};

TEST_F(SampleCreatureLookTest, TheSampleCreatureWearsItsGeneratedLook) {
    namespace look = SampleCreatureLook;
    CResource* resource = dimmFindResource(CResourceName("SMPLWALK"), 1009, false);
    ASSERT_NE(resource, nullptr);
    // Demand has to come first: the data pointer and the size are read from the resource two lines
    // below.
    ASSERT_NE(resource->Demand(), nullptr);
    CGameSprite creature;
    ASSERT_TRUE(creature.LoadFromCreatureData({resource->m_pData, size_t(resource->m_nSize)}, 4, "SMPLWALK.CRE"));
    auto* a = dynamic_cast<Duskmantle*>(creature.m_animation.m_pAnimation.get());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->m_nAnimationId, look::kAnimationId);
    EXPECT_EQ(a->m_nCurrentSlot, Duskmantle::kSlotStand);
    EXPECT_EQ(a->m_nMoveScale, look::kMoveScale);
    EXPECT_EQ(a->m_bLuminanceImages, 0);

    // Every slot of the look, with its cycles (facings 0 to 8) and frames.
    int named = 0;
    for (size_t s = 0; s < look::Slots().size(); ++s) {
        const look::SSlot& slot = look::Slots()[s];
        int index = -1;
        // The generated look knows its slots by description key, so the index is found by
        // comparing keys. It stays -1 for an unknown key, which the assertion catches before it is
        // used as an index.
        for (int i = 0; i < Duskmantle::kNamedSlots; ++i)
            if (std::string(Duskmantle::SlotImageKey(i)) == slot.m_key) index = i;
        ASSERT_GE(index, 0) << slot.m_key;
        ASSERT_NE(a->m_slotImages[index], nullptr) << slot.m_key;
        CCellImage& image = *a->m_slotImages[index];
        EXPECT_EQ(image.GetSequenceCount(), slot.m_nFacings == 16 ? 9 : 5) << slot.m_key;
        for (int c = 0; c < image.GetSequenceCount(); ++c)
            EXPECT_EQ(image.GetSequenceFrameCount(c), slot.m_nFrames) << slot.m_key << " " << c;
        EXPECT_EQ(Duskmantle::FacingsOfSlot(index), slot.m_nFacings) << slot.m_key;
        ++named;
    }
    // The loop above would pass on an empty list as well, so the number of slots is checked on its
    // own.
    EXPECT_EQ(named, 10);
    // Walking north-east shows the walk's cycle 3, mirrored.
    EXPECT_EQ(a->SetSequence(CCreatureAnimation::SEQ_WALK), 10);
    // Facing 13 is an east facing and takes the cycle 16 - 13 = 3.
    a->SetDirection(13);
    EXPECT_EQ(a->m_pCurrentImage, a->m_slotImages[Duskmantle::kSlotWalk].get());
    EXPECT_EQ(a->m_pCurrentImage->GetSequence(), 3);
    EXPECT_EQ(a->IsMirroredDirection(), 1);
    // The attack plays its swing at its frame.
    EXPECT_EQ(a->SetSequence(CCreatureAnimation::SEQ_ATTACK), 0);
    EXPECT_EQ(a->HasTriggeredSound(), 1);
    EXPECT_EQ(a->GetSoundTriggerFrame(), look::kAttackSoundFrame);
    CResourceName swing;
    // The pick is random, but the list holds one name, so the result is certain.
    a->PickRandomResRef(swing);
    EXPECT_EQ(swing, CResourceName(look::kAttackSound));
    EXPECT_TRUE(dimmResourceExists(look::kAttackSound, 4));

    // The description as Python's own INI parser reads it.
    const std::string parsed = test::RunOutput("python3 " + test::Quote(test::SourcePath("/tests/animation/read_description.py")) +
                                               " " + test::Quote(test::BinaryPath("/sample/override/f100.ini")));
    // The line end belongs to the text searched for; without it a longer value that merely begins
    // with the expected one would match too.
    for (const look::SSlot& slot : look::Slots())
        EXPECT_NE(parsed.find("monster_duskmantle." + std::string(slot.m_key) + "=" + slot.m_value + "\n"),
                  std::string::npos)
            << slot.m_key << "\n" << parsed;
    EXPECT_NE(parsed.find("sounds.at1sound=SMWSWNG\n"), std::string::npos) << parsed;
    EXPECT_NE(parsed.find("general.move_scale=5\n"), std::string::npos) << parsed;
}

}  // namespace
