// The animation factory and the effect animations: the type of every family, the facing handed on,
// the built-in looks and their odds, the frame logic by group, the [effect] section, and drawing
// through the area view on the offscreen driver.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "animation/animation_effect.h"
#include "animation/animation_factory.h"
#include "animation/animation_types.h"
#include "core/types/random.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/catalog_fixture.h"
#include "support/tool_run.h"
#include "writers/image_writers.h"
#include "writers/ini_writer.h"
#include "support/test_paths.h"

namespace {

using test::Lcg;

// Cycles of the given frame counts; frame f of a cycle is a w x h block of index 2 + f with its
// centre at (cx, cy).
std::vector<uint8_t> Cells(const std::vector<int>& frameCounts, int w = 4, int h = 4, int cx = 2, int cy = 3) {
    // Each cycle gets frames of its own, numbered across the whole file: counts of {3, 1} give
    // cycle 0 the frames 0 to 2 and cycle 1 the frame 3.
    CCellAnimationSource s;
    s.m_palette.assign(1024, 0);
    for (int i = 2; i < 256; ++i) s.m_palette[size_t(i) * 4 + 2] = uint8_t(i);
    for (int count : frameCounts) {
        std::vector<uint16_t> lookup;
        for (int f = 0; f < count; ++f) {
            CCellFrameSource frame;
            frame.m_nWidth = uint16_t(w);
            frame.m_nHeight = uint16_t(h);
            frame.m_nCenterX = int16_t(cx);
            frame.m_nCenterY = int16_t(cy);
            frame.m_pixels.assign(size_t(w * h), uint8_t(2 + f));
            // The size is taken before the frame is added, so it is the index that frame is about
            // to get.
            lookup.push_back(uint16_t(s.m_frames.size()));
            s.m_frames.push_back(frame);
        }
        s.m_cycles.push_back(lookup);
    }
    return WriteCellAnimation(s);
}

// The caller owns the result. It is null when the factory makes nothing or makes something other
// than an effect, which is why tests check it before use.
std::unique_ptr<CAnimationEffect> MakeEffect(uint16_t id, int32_t facing = 0) {
    CCreatureAnimation* made = CCreatureAnimation::Create(id, nullptr, facing, nullptr, 0);
    return std::unique_ptr<CAnimationEffect>(dynamic_cast<CAnimationEffect*>(made));
}

TEST(AnimationFactory, EveryFamilyNamesItsType) {
    // For some families the first hexadecimal digit settles the type, but in others the lower
    // digits decide as well. The ids on both sides of such a border are listed in pairs, for
    // example 0x7001 and 0x7002, or 0x7B06 and 0x7B07.
    struct Case {
        uint16_t id;
        EAnimationType type;
    };
    using T = EAnimationType;
    const Case cases[] = {
        {0x0000, T::kEffect},          {0x0FFF, T::kEffect},           {0x1300, T::kMultiNew},
        {0x1100, T::kMonsterQuadrant}, {0x1000, T::kMonsterQuadrant},  {0x1200, T::kMonsterMulti},
        {0x1F00, T::kMonsterMulti},    {0x1400, T::kMonsterMulti},     {0x2000, T::kMonsterLayeredSpell},
        {0x3000, T::kMonsterAnkheg},   {0x4000, T::kTownStatic},       {0x6500, T::kCharacter},
        {0x5000, T::kCharacter},       {0x5300, T::kCharacter},        {0x6400, T::kCharacterOld},
        {0x560F, T::kCharacterOld},    {0x6F00, T::kCharacterOld},     {0x7001, T::kMonsterOld},
        {0x7002, T::kMonster},         {0x7702, T::kMonsterOld},       {0x7703, T::kMonster},
        {0x7B06, T::kMonsterOld},      {0x7B07, T::kMonster},          {0x7300, T::kMonster},
        {0x7F00, T::kMonster},         {0x7203, T::kMonsterOld},       {0x7204, T::kMonster},
        {0x760F, T::kMonsterOld},      {0x7D0F, T::kMonsterOld},       {0x7904, T::kMonsterOld},
        {0x7A05, T::kMonster},         {0x8000, T::kMonsterLayered},   {0x9000, T::kMonsterLarge},
        {0xA000, T::kMonsterLarge16},  {0xB000, T::kAmbientStatic},    {0xC000, T::kAmbient},
        {0xD000, T::kFlying},          {0xE000, T::kMonsterHarlow},    {0xF000, T::kMonsterDuskmantle},
    };
    for (const Case& c : cases) EXPECT_EQ(SelectAnimationType(c.id), c.type) << std::hex << c.id;
    EXPECT_STREQ(GetAnimationSection(T::kEffect), "effect");
    EXPECT_STREQ(GetAnimationSection(T::kMonsterLarge16), "monster_large16");
    EXPECT_STREQ(GetAnimationSection(T::kMonsterDuskmantle), "monster_duskmantle");
}

// Tests add their cells and descriptions through these helpers first and call dimmInit()
// afterwards, then create the animations.
class EffectTest : public test::CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        Script("options = {}");
    }
    void Cell(const char* name, const std::vector<int>& frames) {
        const std::vector<uint8_t> bytes = Cells(frames);
        Install(std::string("override/") + name + ".bam", std::string(bytes.begin(), bytes.end()));
    }
    // The file name comes from the same function that names the description of an id, so the two
    // cannot drift apart.
    void Describe(uint16_t id, const std::vector<SIniSection>& sections) {
        Install(std::string("override/") + CCreatureAnimation::GetDescriptionName(id) + ".ini", WriteIniText(sections));
    }
};

TEST_F(EffectTest, TheFactoryHandsOnTheFacingAndReadsTheSounds) {
    Describe(0x0002, {{"general", {}}, {"effect", {{"resref", "TRING"}}}, {"sounds", {{"ready", "hum"}}}});
    dimmInit();
    struct Case {
        int32_t facing;
        int16_t expected;
    };
    // Only the low four bits of the facing are kept: 17 becomes 1, -1 becomes 15 and 0x10003
    // becomes 3.
    for (const Case& c : {Case{17, 1}, Case{-1, 15}, Case{16, 0}, Case{0x10003, 3}, Case{12, 12}}) {
        std::unique_ptr<CAnimationEffect> a = MakeEffect(0x0002, c.facing);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->m_nFacing, c.expected) << c.facing;
        EXPECT_EQ(a->m_nAnimationId, 0x0002);
        // The "ready" key of the [sounds] section fills slot 7 of the sequence sounds with a
        // single entry.
        ASSERT_EQ(a->m_sequenceSounds[7].m_entries.size(), 1u);
        EXPECT_STREQ(a->m_sequenceSounds[7].m_entries[0].m_name.GetText().c_str(), "HUM");
    }
    // Types whose classes come later are not made yet.
    for (uint16_t id : {0x3000, 0x9000, 0xE000})
        EXPECT_EQ(CCreatureAnimation::Create(id, nullptr, 0, nullptr, 0), nullptr) << std::hex << id;
}

TEST_F(EffectTest, DefaultsOfTheTypeAndItsFixedAnswers) {
    dimmInit();
    std::unique_ptr<CAnimationEffect> a = MakeEffect(0x0001, 3);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->m_nColorChunks, 255);
    EXPECT_STREQ(a->m_pDeathSound, "");
    // Nothing describes this id, so its picture, sound and light come from the built-in table.
    EXPECT_STREQ(a->m_body.m_animation.GetName().GetText().c_str(), "SPFLAMES");
    EXPECT_STREQ(a->m_soundRef.GetText().c_str(), "SPFL");
    EXPECT_EQ(a->m_bLightSource, 1);
    EXPECT_EQ(a->m_pCurrentImage, &a->m_body);
    EXPECT_EQ(a->m_pShadowImage, nullptr);
    EXPECT_FALSE(a->IsDetectedByInfravision());
    EXPECT_TRUE(a->CanLieDown());
    a->SetListType(2);
    EXPECT_EQ(a->GetListType(), 2);
    a->SetVisible(false);
    EXPECT_EQ(a->m_bVisible, 0);
    // Any sequence answers ready and changes nothing.
    a->m_body.SetFrame(1);
    // The frame was moved to 1 beforehand so that a restart of the cycle would show. The sequence
    // stays at 3, the facing it was made with.
    for (uint16_t s = 0; s < 20; ++s) {
        EXPECT_EQ(a->SetSequence(s), CCreatureAnimation::SEQ_READY);
        EXPECT_EQ(a->m_body.GetSequence(), 3);
        EXPECT_EQ(a->m_body.GetFrame(), 1);
    }
    std::unique_ptr<CAnimationEffect> shadowed = MakeEffect(0x0100);
    // The pointer refers to a member of the same object, so it is valid only as long as the
    // animation is. A null pointer, as in the first animation, means that no shadow is drawn.
    EXPECT_EQ(shadowed->m_pShadowImage, &shadowed->m_shadow);
    EXPECT_STREQ(shadowed->m_shadow.m_animation.GetName().GetText().c_str(), "SPSHADOW");
    std::unique_ptr<CAnimationEffect> nothing = MakeEffect(0x0720);
    EXPECT_FALSE(nothing->m_body.m_animation.GetName().IsSet()) << "a row the table does not name";
}

TEST_F(EffectTest, FacingsChooseCyclesOnlyForTheDirectionalGroups) {
    dimmInit();
    // Directional groups hold nine cycles each, one for each of the facings 0 to 8, and the cycle
    // is group x 9 + facing. Facing 12 is first mirrored to 4, so group 1 would use cycle 13. In
    // the other groups the group number is the cycle itself.
    struct Case {
        uint16_t id;
        bool directional;
    };
    for (const Case& c : {Case{0x0000, true}, Case{0x0B01, true}, Case{0x0F02, true}, Case{0x0F03, true},
                          Case{0x0B00, false}, Case{0x0F01, false}, Case{0x0700, false}, Case{0x0300, false}}) {
        std::unique_ptr<CAnimationEffect> a = MakeEffect(c.id, 12);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->IsMirroredDirection(), 1) << std::hex << c.id;
        // The group is read from the animation, so the check is on the relation between group and
        // cycle and not on which group the look starts with.
        const int group = a->m_nCycleGroup;
        EXPECT_EQ(a->m_body.GetSequence(), c.directional ? group * 9 + 4 : group) << std::hex << c.id;
        a->SetDirection(5);
        EXPECT_EQ(a->m_body.GetSequence(), c.directional ? group * 9 + 5 : group) << std::hex << c.id;
        EXPECT_EQ(a->IsMirroredDirection(), 0);
        a->SetDirection(8);
        EXPECT_EQ(a->IsMirroredDirection(), 0) << "8 is the last facing drawn as it is";
    }
}

TEST_F(EffectTest, TheRingPlaysItsFirstGroupOnceThenLoopsTheSecond) {
    // Ten cycles: group 0 of facing 0 is cycle 0 (three frames), group 1 is cycle 9 (four).
    Cell("SPRING", {3, 1, 1, 1, 1, 1, 1, 1, 1, 4});
    dimmInit();
    // The engine and lcg start from the same seed and must draw in step. An additional draw inside
    // the constructor would shift all the expected values, so the seeding comes right before the
    // animation is made.
    EngineSeed(3);
    Lcg lcg(3);
    std::unique_ptr<CAnimationEffect> a = MakeEffect(0x0000);
    ASSERT_NE(a, nullptr);
    // Scales a 15-bit draw to the three frames of cycle 0: a draw of 20000 gives 60000 >> 15 = 1.
    EXPECT_EQ(a->m_body.GetFrame(), (lcg.Next() * 3) >> 15) << "a random start frame";
    std::vector<int> frames;
    for (int tick = 0; tick < 12; ++tick) {
        a->NextFrame();
        // Cycle and frame are packed into one number: 902 is frame 2 of cycle 9.
        frames.push_back(a->m_body.GetSequence() * 100 + a->m_body.GetFrame());
    }
    int first = 0;
    while (frames[size_t(first)] < 900) ++first;
    // From the first tick on cycle 9, the four frames follow each other and wrap: 900, 901, 902,
    // 903, 900.
    for (int i = first; i < 12; ++i) EXPECT_EQ(frames[size_t(i)], 900 + (i - first) % 4) << i;
    // Group 0 has just three frames, so cycle 9 has to be reached by the fourth tick at the
    // latest, whatever the start frame was.
    EXPECT_LE(first, 3);
}

TEST_F(EffectTest, FallingVisualsStartHiddenAndDropFromTheirHeight) {
    // Three groups of 2, 3 and 2 frames: one before the fall, one during it and one after landing.
    Cell("SPMetSwm", {2, 3, 2});
    dimmInit();
    // Hidden two times in three: the first draw decides.
    int hidden = 0, expected = 0;
    for (uint32_t n = 1; n <= 600; ++n) {
        const uint32_t seed = n * 2654435761u;  // spread: the first draws of small seeds are all small
        EngineSeed(seed);
        std::unique_ptr<CAnimationEffect> a = MakeEffect(0x0910);
        hidden += a->m_bVisible == 0;
        // A draw times 3 reaches 32768 from 10923 upwards, which is two thirds of the range. The
        // same draw decides in the engine, so the two counts must agree exactly and not just on
        // average.
        expected += (Lcg(seed).Next() * 3) >= 32768;
    }
    EXPECT_EQ(hidden, expected);
    EXPECT_NEAR(hidden, 400, 40);

    EngineSeed(11);
    std::unique_ptr<CAnimationEffect> a = MakeEffect(0x0910);
    EXPECT_EQ(a->m_nDeltaZ, 20);
    // The wait until it appears depends on chance, so the guard ends the loop after 2000 ticks if
    // it stays hidden.
    int guard = 0;
    while (!a->m_bVisible && guard++ < 2000) a->NextFrame();
    ASSERT_EQ(a->m_bVisible, 1);
    EXPECT_EQ(a->m_nFallHeight, 200);
    EXPECT_EQ(a->m_nCycleGroup, 0);
    a->NextFrame();  // group 0, frame 1: its last
    a->NextFrame();
    EXPECT_EQ(a->m_nCycleGroup, 1);
    // Each tick takes m_nDeltaZ off the height, so 200 falls to 20 in nine ticks and the tenth
    // reaches 0. The three frames of group 1 play through three times on the way.
    for (int height = 180; height >= 20; height -= 20) {
        const int frame = a->m_body.GetFrame();
        a->NextFrame();
        EXPECT_EQ(a->m_nFallHeight, height);
        EXPECT_EQ(a->m_body.GetFrame(), (frame + 1) % 3) << "group 1 loops while it falls";
    }
    a->NextFrame();
    // Landing and the change to group 2 happen in the same tick.
    EXPECT_EQ(a->m_nFallHeight, 0);
    EXPECT_EQ(a->m_nCycleGroup, 2);
    a->NextFrame();
    EXPECT_EQ(a->m_bVisible, 1);
    a->NextFrame();
    EXPECT_EQ(a->m_bVisible, 0) << "group 2 plays once, then it hides";
}

TEST_F(EffectTest, TheLastStormGroupHoldsAndThePartResourceResetsTheGroup) {
    Describe(0x0F01, {{"general", {}}, {"effect", {{"resref", "tstorm"}, {"delta_z", "10"}}}});
    Cell("TSTORM", {2, 2, 2});
    Cell("TONE", {3});
    dimmInit();
    std::unique_ptr<CAnimationEffect> a = MakeEffect(0x0F01);
    std::vector<int> seen;
    for (int tick = 0; tick < 8; ++tick) {
        a->NextFrame();
        seen.push_back(a->m_nCycleGroup * 10 + a->m_body.GetFrame());
    }
    // Two-digit numbers are group and frame. Groups 0 and 1 each play their two frames once, then
    // group 2 repeats without hiding the animation.
    EXPECT_EQ(seen, (std::vector<int>{1, 10, 11, 20, 21, 20, 21, 20})) << "bit 0 set, bit 4 clear: the groups in turn";
    EXPECT_EQ(a->m_bVisible, 1);

    // A resource with fewer cycles than the group: back to group 0, frame 0.
    a->SetPartResource(CResourceName("TONE"), 0, 0);
    // The animation stood in group 2, but TONE has a single cycle, so keeping the group would
    // point past the end.
    EXPECT_EQ(a->m_nCycleGroup, 0);
    EXPECT_EQ(a->m_body.GetSequence(), 0);
    EXPECT_EQ(a->m_body.GetFrame(), 0);
    CTextString part;
    a->GetPartResRef(part, 0);
    EXPECT_STREQ(part.c_str(), "TONE");

    // The bounding rectangle: a height of 0 means the fall height; mirrored facings lie the other
    // way from the position.
    a->m_nFallHeight = 30;
    CRectangle r;
    // The centre is subtracted from the position, and then the height: left is 100 - 5 = 95 and
    // top is 200 - 7 - 30 = 163. Right and bottom add the size of 20 x 12.
    a->GetBoundingRect(r, CPosition{100, 200}, CPosition{5, 7}, 0, 20, 12);
    EXPECT_EQ(r.left, 95);
    EXPECT_EQ(r.top, 200 - 7 - 30);
    EXPECT_EQ(r.right, 115);
    EXPECT_EQ(r.bottom, 200 - 7 - 30 + 12);
    a->SetDirection(9);
    // A mirrored facing measures from the other side of the centre, so left is 100 + 5 - 20 = 85.
    // The height of -4 is not 0, so it is used as given and the fall height of 30 plays no part.
    a->GetBoundingRect(r, CPosition{100, 200}, CPosition{5, 7}, -4, 20, 12);
    EXPECT_EQ(r.left, 100 + 5 - 20);
    EXPECT_EQ(r.top, 200 - 7 - 4);
}

TEST_F(EffectTest, StormsAdvanceOnAboutFourTicksInFive) {
    // The body is chosen at random, so both candidates get the same seven frames and the outcome
    // does not depend on the choice. With more than one frame a step always changes the frame
    // number, even when it wraps.
    Cell("SPSTRMVA", {7});
    Cell("SPSTRMVB", {7});
    dimmInit();
    EngineSeed(21);
    Lcg lcg(21);
    std::unique_ptr<CAnimationEffect> a = MakeEffect(0x0C00);
    // The constructor has used up one draw, so lcg has to skip one too or the comparison below
    // would be off by a tick.
    lcg.Next();  // the body's choice
    int moved = 0, expected = 0;
    for (int tick = 0; tick < 5000; ++tick) {
        const int before = a->m_body.GetFrame();
        a->NextFrame();
        moved += a->m_body.GetFrame() != before;
        // A draw times 5 reaches 32768 from 6554 upwards, which is four fifths of the range, or
        // about 4000 of the 5000 ticks.
        expected += lcg.Next() * 5 >= 32768;
    }
    EXPECT_EQ(moved, expected);
    EXPECT_NEAR(moved, 4000, 100);
}

TEST_F(EffectTest, TheEffectSectionIsReadAndWritten) {
    Describe(0x0301, {{"general", {{"light_source", "1"}}},
                      {"effect",
                       {{"resref", "tpuff"},
                        {"shadow", "tshad"},
                        {"translucent", "1"},
                        {"delta_z", "15"},
                        {"random_render", "0"},
                        {"new_palette", "tpal"},
                        {"alt_palette", "tother"},
                        {"palletized", "0"}}}});
    // The four cycles hold 1, 2, 3 and 4 frames, so group g has g + 1 of them. The check of the
    // start frame below relies on this.
    Cell("TPUFF", {1, 2, 3, 4});
    dimmInit();
    EngineSeed(9);
    Lcg lcg(9);
    std::unique_ptr<CAnimationEffect> a = MakeEffect(0x0301);
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a->m_body.m_animation.GetName().GetText().c_str(), "TPUFF");
    EXPECT_STREQ(a->m_shadow.m_animation.GetName().GetText().c_str(), "TSHAD");
    EXPECT_EQ(a->m_pShadowImage, nullptr) << "a described shadow is not drawn";
    EXPECT_EQ(a->m_bTranslucent, 1);
    EXPECT_EQ(a->m_nDeltaZ, 15);
    EXPECT_EQ(a->m_bLightSource, 1);
    EXPECT_EQ(a->m_bNewPalette, 0);
    // The name kept is the one given as new_palette, not the one given as alt_palette, although it
    // is written out under alt_palette further down.
    EXPECT_STREQ(a->m_newPalette.m_bitmap.GetName().GetText().c_str(), "TPAL");
    // random_render with any value: a random group, then a random frame of it.
    const int group = (lcg.Next() * 4) >> 15;
    EXPECT_EQ(a->m_nCycleGroup, group);
    // The group is drawn before the frame, and lcg has to follow in that order, since the range of
    // the second draw depends on the first.
    EXPECT_EQ(a->m_body.GetFrame(), (lcg.Next() * (group + 1)) >> 15);

    std::unique_ptr<char[]> text;
    size_t length = 0;
    a->WriteIniDescription(text, length);
    const std::string written(text.get(), length);
    // Searching with the three line ends in front also checks that two empty lines separate
    // [effect] from the section before it.
    EXPECT_NE(written.find("\n\n\n[effect]\nresref=TPUFF\nshadow=TSHAD\npalletized=1\ntranslucent=1\n"
                           "random_render=0\ndelta_z=15\nalt_palette=TPAL\n"),
              std::string::npos)
        << written;
    Install("written.ini", written);
    const std::string parsed = test::RunOutput("python3 " + test::Quote(test::SourcePath("/tests/animation/read_description.py")) +
                                               " " + test::Quote(InstallPath("written.ini")));
    // Each line is looked up together with its line end, so delta_z=15 could not be satisfied by a
    // longer number such as 150.
    for (const char* line : {"effect.resref=TPUFF", "effect.shadow=TSHAD", "effect.translucent=1", "effect.delta_z=15",
                             "effect.alt_palette=TPAL", "effect.random_render=0", "general.light_source=1"})
        EXPECT_NE(parsed.find(std::string(line) + "\n"), std::string::npos) << line << "\n" << parsed;
}

}  // namespace
